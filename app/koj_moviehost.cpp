/*
 * Constructs the movie player on its parent, which owns it, with fixed geometry and cursor.
 */
#include "app/koj_moviehost.h"

TMoviePlayer *CreateMoviePlayer(QWidget *parent) {
    auto *player = new TMoviePlayer(parent);
    player->setGeometry(0, 0, 800, 600);
    player->setCursor(Qt::ArrowCursor);
    return player;
}
