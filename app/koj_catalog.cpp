// The Open panel's tree click and lesson-name field.
#include "app/koj.h"

#if TOVALY_HAVE_CATALOG
#include "catalog/catalogtree.h"
#endif

void TForm1::TreeView1Click(QObject *) {
#if TOVALY_HAVE_CATALOG
    if (const std::optional<QString> text = catalog::fieldTextAfterClick(*TreeView1))
        Edit3->SetText(*text);
#endif
}

void TForm1::Edit3Change(QObject *) {
#if TOVALY_HAVE_CATALOG
    SpeedButton10->setEnabled(catalog::okEnabledFor(Edit3->Text()));
#else
    const QString text = Edit3->Text();
    SpeedButton10->setEnabled(text != QStringLiteral("*.QEV") && text != QStringLiteral("*.*"));
#endif
}
