// The Open panel and Instructions/About panel toggles and the control-bar state they share.
#include "app/koj.h"

#include <QApplication>
#include <QPointer>

namespace {

// Where the keyboard focus was when a panel took it, given back when the panel closes.
QPointer<QWidget> g_focusBeforeOpening;

// One toggle: flips the panel and both control-bar buttons; the opening sender saves and disables the
// pager and its hint area, every other sender gives them back.
// The panel's first control takes the keyboard focus on opening, so that the panel can be used
// from the keyboard at once.
void toggle(TForm1 &form, QWidget *panel, QObject *sender, QObject *openingSender, TTabSheet *firstPage,
            QWidget *focusOnOpening) {
    const bool focusInPanel = panel->isAncestorOf(QApplication::focusWidget());
    panel->setVisible(panel->isHidden());
    form.SpeedButton2->setEnabled(!form.SpeedButton2->isEnabled());
    form.SpeedButton4->setEnabled(!form.SpeedButton4->isEnabled());
    if (sender == openingSender) {
        if (firstPage)
            form.PageControl1->SetActivePage(firstPage);
        PagerWasEnabled = form.ScrollBar1->isEnabled();
        form.ScrollBar1->setEnabled(false);
        form.Image2->setEnabled(false);
        if (focusOnOpening) {
            g_focusBeforeOpening = QApplication::focusWidget();
            focusOnOpening->setFocus();
        }
    } else {
        form.ScrollBar1->setEnabled(PagerWasEnabled);
        if (form.ScrollBar1->isEnabled())
            form.ScrollBar1->setFocus();
        else if (focusInPanel && g_focusBeforeOpening)
            g_focusBeforeOpening->setFocus();
        else if (QWidget *focus = QApplication::focusWidget(); focusInPanel && focus)
            focus->clearFocus();
        form.Image2->setEnabled(true);
    }
}

} // namespace

void TForm1::SpeedButton2Click(QObject *Sender) {
    toggle(*this, Panel8, Sender, SpeedButton2, nullptr, TreeView1);
}

void TForm1::SpeedButton4Click(QObject *Sender) {
    toggle(*this, PageControl1, Sender, SpeedButton4, TabSheet1, nullptr);
}
