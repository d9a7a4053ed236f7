/*
 * Gives each new form the application title as its native window title and icon text, when an
 * application object exists.
 */
#include "platform/forms.h"

#include "platform/application.h"

namespace platform {

TForm::TForm(QWidget *parent) : QWidget(parent) {
    if (Application)
        ShowApplicationTitle(Application->Title());
}

void TForm::ShowApplicationTitle(const QString &title) {
    setWindowTitle(title);
    setWindowIconText(title);
}

} // namespace platform
