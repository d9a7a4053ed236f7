// The Open panel and Instructions/About panel toggles and the control-bar state they share.
#include "app/koj.h"

namespace {

// One toggle: flips the panel and both control-bar buttons; the opening sender saves and disables the
// pager and its hint area, every other sender gives them back.
void toggle(TForm1 &form, QWidget *panel, QObject *sender, QObject *openingSender, TTabSheet *firstPage) {
    panel->setVisible(panel->isHidden());
    form.SpeedButton2->setEnabled(!form.SpeedButton2->isEnabled());
    form.SpeedButton4->setEnabled(!form.SpeedButton4->isEnabled());
    if (sender == openingSender) {
        if (firstPage)
            form.PageControl1->SetActivePage(firstPage);
        PagerWasEnabled = form.ScrollBar1->isEnabled();
        form.ScrollBar1->setEnabled(false);
        form.Image2->setEnabled(false);
    } else {
        form.ScrollBar1->setEnabled(PagerWasEnabled);
        if (form.ScrollBar1->isEnabled())
            form.ScrollBar1->setFocus();
        form.Image2->setEnabled(true);
    }
}

} // namespace

void TForm1::SpeedButton2Click(QObject *Sender) {
    toggle(*this, Panel8, Sender, SpeedButton2, nullptr);
}

void TForm1::SpeedButton4Click(QObject *Sender) {
    toggle(*this, PageControl1, Sender, SpeedButton4, TabSheet1);
}
