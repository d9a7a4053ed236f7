// The window's outline and bevel lines, dragging, the indicator lights and the exit button.
#include "app/koj.h"

#include <QRegion>

using platform::colors::clBtnShadow;
using platform::colors::clLime;
using platform::colors::clYellow;

void TForm1::makeWindowRegion(const QPolygon &outline) {
    WindowRegion = outline;
    // The region of the polygon as the window system fills it (alternate rule); the part beyond the
    // window's right edge is simply not there.
    setMask(QRegion(WindowRegion, Qt::OddEvenFill));
    update();
}

void TForm1::drawBevelLines() {
    platform::TCanvas &canvas = Image1->Canvas();
    canvas.penColor = clBtnShadow;
    canvas.penWidth = 2;
    canvas.MoveTo(0, 24);
    canvas.LineTo(16, 37);
    canvas.MoveTo(406, 23);
    canvas.LineTo(389, 37);
}

void TForm1::Panel3MouseDown(QObject *Sender, TMouseButton, TShiftState, int X, int Y) {
    platform::ReleaseCapture();
    const auto *surface = static_cast<QWidget *>(Sender);
    platform::StartWindowMove(this, surface->mapToGlobal(QPoint(X, Y)));
}

void TForm1::Panel3MouseMove(QObject *, TShiftState, int, int) {
    Shape1->SetPenColor(clYellow);
    Shape2->SetPenColor(clYellow);
    Shape3->SetPenColor(clYellow);
    Shape4->SetPenColor(clYellow);
}

void TForm1::SpeedButton2MouseMove(QObject *, TShiftState, int, int) {
    Shape1->SetPenColor(clLime);
}
void TForm1::Image2MouseMove(QObject *, TShiftState, int, int) {
    Shape2->SetPenColor(clLime);
}
void TForm1::SpeedButton3MouseMove(QObject *, TShiftState, int, int) {
    Shape3->SetPenColor(clLime);
}
void TForm1::SpeedButton4MouseMove(QObject *, TShiftState, int, int) {
    Shape4->SetPenColor(clLime);
}

void TForm1::SpeedButton3Click(QObject *) {
    close();
}
