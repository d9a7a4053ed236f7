#include "app/koj_moviehost.h"

#include "platform/controls.h"

TMoviePlayer *CreateMoviePlayer(QWidget *parent) {
    auto *player = new TMoviePlayer(parent);
    player->setAutoFillBackground(true);
    QPalette palette = player->palette();
    palette.setColor(QPalette::All, QPalette::Window, platform::colors::clBlack);
    player->setPalette(palette);
    player->setGeometry(0, 0, 800, 600);
    player->setCursor(Qt::ArrowCursor);
    return player;
}
