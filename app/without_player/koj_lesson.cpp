// The lesson handlers of the main window while the build has no lesson player: OK only closes the Open
// panel, the pager turns no page, and the caption line's panel follows its line count.
#include "app/koj.h"

void TForm1::SpeedButton10Click(QObject *) {
    SpeedButton2Click(SpeedButton10);
}

void TForm1::ScrollBar1Change(QObject *) {}

void TForm1::RichEdit1Change(QObject *) {
    Panel11->setEnabled(RichEdit1->LineCount() >= 2);
}

void TForm1::RejectLesson() {}
