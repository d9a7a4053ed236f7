/*
 * Drives the main window's two overlays through real clicks and keys on FormFixture's window:
 * Panel8, opened by SpeedButton2, and the tabbed PageControl1, opened by SpeedButton4. After each
 * step it checks the control bar's state. stateOf takes a snapshot of six visibility and enabled
 * flags, and describe turns it into one string, so a failing comparison prints the whole state
 * instead of a single flag. openLesson puts the pager in the state an open lesson leaves it. The
 * tests then expect an overlay to disable the pager and its closing to restore it, at the same
 * position and focused, or to leave it disabled if it was disabled before.
 */
#include "form_fixture.h"

#include <QScrollBar>
#include <QTabBar>

using platform::colors::clLime;
using platform::colors::clYellow;

namespace {

// These points have the same values as the constants of the same names in koj_window_test.cpp,
// where they lie on SpeedButton2, SpeedButton4, ScrollBar1, Image2 outside the pager, and Image1.
// They are used where a test must hit a spot rather than a widget.
const QPoint kOpen{275, 701};
const QPoint kInstructions{569, 701};
const QPoint kPager{374, 701};
const QPoint kPagerHintArea{312, 715};
const QPoint kBarBackground{235, 695};

// The field order is the order of the brace lists in the state-table test. For example, idle
// {false, false, true, true, false, true} reads: both panels hidden, both openers enabled, pager
// disabled, Image2 enabled.
struct State {
    bool openPanel, instructionsPanel, openButton, instructionsButton, pager, hintArea;
};

// isHidden reports an explicit hide, so the two panel flags do not depend on whether the form
// itself is on screen. The buttons, the pager and the hint area go by isEnabled.
State stateOf(const TForm1 &f) {
    return {!f.Panel8->isHidden(),       !f.PageControl1->isHidden(), f.SpeedButton2->isEnabled(),
            f.SpeedButton4->isEnabled(), f.ScrollBar1->isEnabled(),   f.Image2->isEnabled()};
}

// Comparing these strings instead of State values names every flag in a failure message, and State
// has no operator== of its own.
std::string describe(const State &s) {
    return std::string("open panel ") + (s.openPanel ? "shown" : "hidden") + ", instructions " +
           (s.instructionsPanel ? "shown" : "hidden") + ", 上课 " + (s.openButton ? "on" : "off") +
           ", 说明书 " + (s.instructionsButton ? "on" : "off") + ", pager " + (s.pager ? "on" : "off") +
           ", Image2 " + (s.hintArea ? "on" : "off");
}

// The pager as an open lesson leaves it.
void openLesson(TForm1 &f, int position) {
    // The pager is enabled after SetParams. The overlay tests expect an opener to disable it and
    // the matching closer to bring it back at the same position.
    f.ScrollBar1->SetParams(position, 1, 11);
    f.ScrollBar1->setEnabled(true);
}

// The tab's centre is mapped from the tab bar to window coordinates, so the click reaches
// PageControl1 through the window the way a real pointer would.
void clickTab(FormFixture &t, int index) {
    QTabBar *bar = t.form->PageControl1->tabBar();
    t.click(bar->mapTo(t.form.get(), bar->tabRect(index).center()));
}

} // namespace

// The steps build on one another, so their order is the scenario. After each step the test checks
// the whole state, the active page and SpeedButton3. Instructions always open on TabSheet1, and
// closing them leaves the active page where it was. That is why TabSheet2 stays active after
// closing from the second tab, and TabSheet1 stays active through the following opening of Panel8.
TEST_F(FormFixture, TogglesGoThroughTheStateTable) {
    const State idle{false, false, true, true, false, true};
    const State choosing{true, false, false, false, false, false};
    const State reading{false, true, false, false, false, false};
    const struct {
        const char *action;
        std::function<void()> act;
        State expected;
        // This page is checked after every step, even while PageControl1 is hidden.
        TTabSheet *activePage;
    } steps[] = {
        {"上课", [&] { click(on(form->SpeedButton2)); }, choosing, form->TabSheet2},
        {"取 消", [&] { click(on(form->SpeedButton11)); }, idle, form->TabSheet2},
        {"说明书", [&] { click(on(form->SpeedButton4)); }, reading, form->TabSheet1},
        {"second tab", [&] { clickTab(*this, 1); }, reading, form->TabSheet2},
        {"关 闭 on the second tab", [&] { click(on(form->SpeedButton8)); }, idle, form->TabSheet2},
        {"说明书 again", [&] { click(on(form->SpeedButton4)); }, reading, form->TabSheet1},
        {"关 闭 on the first tab", [&] { click(on(form->SpeedButton5)); }, idle, form->TabSheet1},
        {"上课 again", [&] { click(on(form->SpeedButton2)); }, choosing, form->TabSheet1},
        {"确 定 as the opening passes it", [&] { form->SpeedButton2Click(form->SpeedButton10); }, idle,
         form->TabSheet1},
    };
    // Before any step TabSheet2 is active, so the first instructions step shows the switch to
    // TabSheet1.
    EXPECT_EQ(form->PageControl1->ActivePage(), form->TabSheet2);
    for (const auto &s : steps) {
        s.act();
        EXPECT_EQ(describe(stateOf(*form)), describe(s.expected)) << "after " << s.action;
        EXPECT_EQ(form->PageControl1->ActivePage(), s.activePage) << "after " << s.action;
        // SpeedButton3 stays enabled in every state, unlike SpeedButton2 and SpeedButton4, which
        // each overlay disables.
        EXPECT_TRUE(form->SpeedButton3->isEnabled()) << "下课 after " << s.action;
    }
    // ScriptedMessageBoxes keeps each box it was asked to show, so an empty list means no step
    // raised one.
    EXPECT_TRUE(boxes.boxes.empty());
}

// The fixture starts with the pager disabled. Each overlay's open and close must keep it that way
// and must not hand it keyboard focus.
TEST_F(FormFixture, APagerThatWasDisabledStaysDisabledAndGetsNoFocus) {
    QWidget *focusBefore = QApplication::focusWidget();
    // Panel8 has two ways to close. One is a click on SpeedButton11; the other calls
    // SpeedButton2Click with SpeedButton10 as the sender.
    const std::function<void()> closers[] = {
        [&] { click(on(form->SpeedButton11)); },
        [&] { form->SpeedButton2Click(form->SpeedButton10); },
    };
    for (const auto &close : closers) {
        click(on(form->SpeedButton2));
        close();
        EXPECT_FALSE(form->ScrollBar1->isEnabled());
        EXPECT_FALSE(form->ScrollBar1->hasFocus());
        // Focus must end where it was before any overlay opened, not just off the pager.
        EXPECT_EQ(QApplication::focusWidget(), focusBefore);
    }
    for (TSpeedButton *closeButton : {form->SpeedButton5, form->SpeedButton8}) {
        click(on(form->SpeedButton4));
        // The close button's parent is taken as its tab sheet, so SpeedButton5 closes from
        // TabSheet1 and SpeedButton8 from TabSheet2. The page is set directly instead of by
        // clicking a tab.
        form->PageControl1->SetActivePage(qobject_cast<TTabSheet *>(closeButton->parentWidget()));
        click(on(closeButton));
        EXPECT_FALSE(form->ScrollBar1->isEnabled());
        EXPECT_FALSE(form->ScrollBar1->hasFocus());
    }
}

// In each case the pager is enabled at a position, then an overlay is opened and closed. While the
// overlay is shown, the pager must be disabled and must ignore keys. Afterwards it must be
// enabled, focused and at the same position.
TEST_F(FormFixture, AnEnabledPagerComesBackAtItsPositionFocusedAndTakesArrowKeysAtOnce) {
    const struct {
        const char *panel;
        TSpeedButton *opener;
        std::function<void()> close;
    } cases[] = {
        {"Open panel, 取 消", form->SpeedButton2, [&] { click(on(form->SpeedButton11)); }},
        {"Open panel, 确 定", form->SpeedButton2, [&] { form->SpeedButton2Click(form->SpeedButton10); }},
        {"Instructions, first tab", form->SpeedButton4, [&] { click(on(form->SpeedButton5)); }},
        {"Instructions, second tab", form->SpeedButton4,
         [&] {
             clickTab(*this, 1);
             click(on(form->SpeedButton8));
         }},
    };
    // The position starts at 3 and steps by 2, so the four cases use 3, 5, 7 and 9. A position
    // left over from the previous case therefore cannot pass as the right one.
    int position = 3;
    for (const auto &c : cases) {
        openLesson(*form, position);
        click(on(c.opener));
        EXPECT_FALSE(form->ScrollBar1->isEnabled()) << c.panel;
        // The opener must have recorded in PagerWasEnabled that the pager was enabled when it
        // disabled it.
        EXPECT_TRUE(PagerWasEnabled) << c.panel;
        key(Qt::Key_Right); // a disabled pager takes no keys
        EXPECT_EQ(form->ScrollBar1->Position(), position) << c.panel;
        c.close();
        EXPECT_TRUE(form->ScrollBar1->isEnabled()) << c.panel;
        EXPECT_EQ(form->ScrollBar1->Position(), position) << c.panel;
        // Focus on the pager is what lets the next arrow key move it at once, without a click
        // first.
        EXPECT_TRUE(form->ScrollBar1->hasFocus()) << c.panel;
        key(Qt::Key_Right);
        EXPECT_EQ(form->ScrollBar1->Position(), position + 1) << c.panel;
        key(Qt::Key_Left);
        key(Qt::Key_Left);
        // One right and two lefts take the first case from 3 to 4 and then down to 2, which is
        // position - 1.
        EXPECT_EQ(form->ScrollBar1->Position(), position - 1) << c.panel;
        position += 2;
    }
}

// Each round closes from TabSheet2 and leaves it active, so the second round proves that opening
// switches back to the first tab every time, not just the first time.
TEST_F(FormFixture, InstructionsAlwaysOpenOnTheFirstTab) {
    for (int round = 0; round < 2; ++round) {
        click(on(form->SpeedButton4));
        EXPECT_EQ(form->PageControl1->ActivePage(), form->TabSheet1);
        // currentIndex is checked as well, so that the tab widget's own index agrees with
        // ActivePage.
        EXPECT_EQ(form->PageControl1->currentIndex(), 0);
        clickTab(*this, 1);
        EXPECT_EQ(form->PageControl1->ActivePage(), form->TabSheet2);
        click(on(form->SpeedButton8));
        EXPECT_EQ(form->PageControl1->ActivePage(), form->TabSheet2);
    }
}

// With either overlay shown, the bar's buttons, the pager and its hint area must act like the
// Image1 background. Clicks there start a window move, and pointer entry resets the lights.
TEST_F(FormFixture, WhileAPanelIsShownTheControlBarButtonsDoNotReactAndThePointerReachesTheBackground) {
    for (TSpeedButton *opener : {form->SpeedButton2, form->SpeedButton4}) {
        openLesson(*form, 2);
        click(on(opener));
        const State shown = stateOf(*form);
        for (QPoint p : {kOpen, kInstructions}) {
            // The recorder is cleared before each click, so exactly one entry means this press
            // alone asked for a move.
            moves.clear();
            click(p);
            EXPECT_EQ(describe(stateOf(*form)), describe(shown)) << "click at " << p.x() << "," << p.y();
            // The press went to Image1, which moves the window.
            EXPECT_EQ(moves.size(), 1u);
        }
        // Over the disabled buttons, the pager and its hint area the pointer is on Image1: lights reset.
        for (QPoint p : {kOpen, kPager, kPagerHintArea, kInstructions}) {
            // The lights are set lime by hand so that a reset to yellow can be seen. Moving to
            // kBarBackground first makes the move to p an entry from elsewhere.
            form->Shape1->SetPenColor(clLime);
            form->Shape2->SetPenColor(clLime);
            form->Shape4->SetPenColor(clLime);
            moveTo(kBarBackground);
            moveTo(p);
            EXPECT_EQ(form->Shape1->PenColor(), clYellow);
            EXPECT_EQ(form->Shape2->PenColor(), clYellow);
            EXPECT_EQ(form->Shape4->PenColor(), clYellow);
        }
        // A press and release on the pager's spot must leave the position set by openLesson at 2.
        QTest::mousePress(window(), Qt::LeftButton, {}, kPager);
        QTest::mouseRelease(window(), Qt::LeftButton, {}, kPager);
        EXPECT_EQ(form->ScrollBar1->Position(), 2);
        if (opener == form->SpeedButton2)
            click(on(form->SpeedButton11));
        else
            click(on(form->SpeedButton5));
        // Idle again: the hint area answers the pointer.
        moveTo(kBarBackground);
        moveTo(kPagerHintArea);
        // Once the overlay is closed, entering the hint area lights Shape2 again, unlike while the
        // overlay was shown.
        EXPECT_EQ(form->Shape2->PenColor(), clLime);
    }
}

// Checks the page count, the tab texts, and each label's text, parent sheet, position and font,
// then Memo2 and the two close buttons.
TEST_F(FormFixture, TheInstructionsPanelHoldsItsTexts) {
    EXPECT_EQ(form->PageControl1->PageCount(), 2);
    EXPECT_EQ(form->PageControl1->tabText(0), QStringLiteral("          软件使用说明         "));
    EXPECT_EQ(form->PageControl1->tabText(1), QStringLiteral("          关于Tovaly         "));
    const struct {
        TLabel *label;
        QWidget *sheet;
        QPoint at;
        const char *text;
        bool bold;
    } labels[] = {
        {form->Label2, form->TabSheet1, {14, 14}, "1、软件说明：", true},
        {form->Label3, form->TabSheet1, {14, 36}, "   本软件是Tovaly电子课件阅读器。", false},
        {form->Label4, form->TabSheet1, {14, 58}, "2、使用说明：", true},
        {form->Label5, form->TabSheet1, {14, 80}, "   上课按钮------打开相应电子课件。", false},
        {form->Label6, form->TabSheet1, {14, 102}, "   滚动按钮------前后翻页。", false},
        {form->Label7, form->TabSheet1, {14, 124}, "   下课按钮------退出系统。", false},
        {form->Label10, form->TabSheet1, {10, 157}, "   (具体电子课件请与Tovaly联系索取)", false},
        {form->Label1, form->TabSheet2, {35, 13}, "感谢您使用Tovaly产品（单机版）", true},
    };
    for (const auto &l : labels) {
        EXPECT_EQ(l.label->Caption(), QString::fromUtf8(l.text));
        EXPECT_EQ(l.label->parentWidget(), l.sheet);
        EXPECT_EQ(l.label->pos(), l.at);
        EXPECT_EQ(l.label->font().bold(), l.bold);
        EXPECT_EQ(l.label->font().pixelSize(), 13);
        // A label's width must equal its caption's advance in its own font, so each label is sized
        // to its text.
        EXPECT_EQ(l.label->width(), QFontMetrics(l.label->font()).horizontalAdvance(l.label->Caption()));
    }
    const QStringList memo = {QStringLiteral("         "),    "", "", "", "", "",
                              QStringLiteral("2.限制说明："), "", ""};
    // The whole list is compared, so a missing or extra empty line fails as well as changed text.
    EXPECT_EQ(form->Memo2->Lines(), memo);
    EXPECT_TRUE(form->Memo2->isReadOnly());
    EXPECT_EQ(form->Memo2->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(form->Memo2->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(form->Memo2->geometry(), QRect(4, 100, 272, 77));
    EXPECT_EQ(form->Memo2->font().pixelSize(), 12);
    EXPECT_EQ(form->Memo2->palette().color(QPalette::Base), platform::colors::clBtnFace);
    // SpeedButton5 and SpeedButton8 sit on different sheets but share caption, geometry and
    // cursor.
    for (TSpeedButton *b : {form->SpeedButton5, form->SpeedButton8}) {
        EXPECT_EQ(b->Caption(), QStringLiteral("关 闭"));
        EXPECT_EQ(b->geometry(), QRect(116, 182, 48, 25));
        EXPECT_EQ(b->cursor().shape(), Qt::PointingHandCursor);
    }
}
