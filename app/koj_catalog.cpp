// The Open panel's tree click and lesson-name field.
#include "app/koj.h"

#include "catalog/catalogtree.h"

void TForm1::TreeView1Click(QObject *) {
    if (const std::optional<QString> text = catalog::fieldTextAfterClick(*TreeView1))
        Edit3->SetText(*text);
}

void TForm1::Edit3Change(QObject *) {
    SpeedButton10->setEnabled(catalog::okEnabledFor(Edit3->Text()));
}
