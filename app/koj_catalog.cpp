// The Open panel's tree click and lesson-name field.
#include "app/koj.h"

#include "catalog/catalogtree.h"

void TForm1::TreeView1Click(QObject *) {
    if (const std::optional<QString> text = catalog::fieldTextAfterClick(*TreeView1))
        Edit3->SetText(*text);
}

// The keyboard's way through the Open panel: Enter takes the selected node as a click does and, for a
// lesson, answers as "确 定"; Escape answers as "取 消".
void TForm1::TreeView1KeyDown(QObject *Sender, int &Key, TShiftState) {
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
        Key = 0;
        TreeView1Click(Sender);
        if (SpeedButton10->isEnabled())
            SpeedButton10Click(SpeedButton10);
    } else if (Key == Qt::Key_Escape) {
        Key = 0;
        SpeedButton2Click(SpeedButton11);
    }
}

void TForm1::Edit3Change(QObject *) {
    SpeedButton10->setEnabled(catalog::okEnabledFor(Edit3->Text()));
}
