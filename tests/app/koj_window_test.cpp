/*
 * Checks the main window through FormFixture: where each control lies, the settings it starts
 * with, the lights that go lime under the pointer, which surfaces start a window move, the two
 * titles, and closing. The named points are window coordinates inside one control each. Events
 * sent there go through the window, so whichever widget is on top at that point receives them.
 * Window moves go to the fixture's recorder, except in the last test, which clears it to watch the
 * window follow the pointer itself.
 */
#include "form_fixture.h"

#include <QScreen>

using platform::colors::clLime;
using platform::colors::clYellow;

namespace {

// Points in window coordinates.
const QPoint kFrame{8, 300};           // Panel3
const QPoint kUpperStrip{400, 724};    // Panel4, below the control bar
const QPoint kLowestStrip{400, 734};   // Panel5
const QPoint kBarBackground{235, 695}; // Image1
const QPoint kTovaly{100, 678};        // SpeedButton1, disabled: the frame under it takes the pointer
const QPoint kOpen{275, 701};          // SpeedButton2
const QPoint kExit{472, 701};          // SpeedButton3
const QPoint kInstructions{569, 701};  // SpeedButton4
const QPoint kPager{374, 701};         // ScrollBar1
const QPoint kPagerHintArea{312, 715}; // Image2 outside the pager
const QPoint kLight1{275, 682};        // Shape1
const QPoint kLight3{471, 682};        // Shape3
const QPoint kScreen{400, 300};        // ShockwaveFlash1
const QPoint kCaptionLine{422, 640};   // RichEdit1

} // namespace

// Each control's origin is mapped to the form, so a change in any parent's geometry also shows up
// here.
TEST_F(FormFixture, ControlsLieWhereTheFormPutsThem) {
    const struct {
        QWidget *control;
        QRect onWindow;
    } cases[] = {
        {form->Panel1, {0, 0, 844, 738}},           {form->Panel4, {255, 710, 340, 25}},
        {form->Panel2, {220, 676, 410, 41}},        {form->Image1, {222, 678, 406, 37}},
        {form->Image2, {308, 686, 132, 35}},        {form->SpeedButton2, {256, 691, 38, 20}},
        {form->SpeedButton3, {453, 691, 38, 20}},   {form->SpeedButton4, {544, 691, 50, 20}},
        {form->ScrollBar1, {316, 693, 116, 17}},    {form->Panel3, {2, 2, 840, 688}},
        {form->SpeedButton1, {67, 670, 87, 17}},    {form->Shape1, {272, 679, 6, 6}},
        {form->Shape2, {370, 679, 6, 6}},           {form->Shape3, {468, 679, 6, 6}},
        {form->Shape4, {566, 679, 6, 6}},           {form->Panel6, {17, 20, 810, 650}},
        {form->Panel10, {22, 25, 800, 602}},        {form->ShockwaveFlash1, {22, 25, 800, 600}},
        {form->Panel11, {22, 624, 800, 41}},        {form->RichEdit1, {22, 624, 800, 41}},
        {form->PageControl1, {282, 214, 289, 242}}, {form->Panel5, {192, 731, 468, 8}},
        {form->Panel8, {184, 160, 489, 337}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QRect(c.control->mapTo(form.get(), QPoint(0, 0)), c.control->size()), c.onWindow)
            << c.control->objectName().toStdString();
}

TEST_F(FormFixture, StartsWithTheFormsSettings) {
    for (TShape *light : {form->Shape1, form->Shape2, form->Shape3, form->Shape4})
        EXPECT_EQ(light->PenColor(), clYellow);
    EXPECT_FALSE(form->ScrollBar1->isEnabled());
    EXPECT_EQ(form->ScrollBar1->Min(), 0);
    EXPECT_EQ(form->ScrollBar1->Max(), 100);
    EXPECT_EQ(form->ScrollBar1->Position(), 0);
    EXPECT_TRUE(form->Panel8->isHidden());
    EXPECT_TRUE(form->PageControl1->isHidden());
    EXPECT_EQ(form->RichEdit1->Text(), QStringLiteral("Tovaly欢迎您！\n"));
    EXPECT_EQ(form->RichEdit1->LineCount(), 1);
    EXPECT_TRUE(form->Panel11->isEnabled());
    EXPECT_FALSE(form->Panel10->isEnabled());
    EXPECT_EQ(form->SpeedButton2->Caption(), QStringLiteral("上课"));
    EXPECT_EQ(form->SpeedButton3->Caption(), QStringLiteral("下课"));
    EXPECT_EQ(form->SpeedButton4->Caption(), QStringLiteral("说明书"));
    // Tooltips only where hints are shown and there is a hint.
    EXPECT_EQ(form->SpeedButton2->toolTip(), QStringLiteral("打开电子教程"));
    EXPECT_EQ(form->SpeedButton3->toolTip(), QStringLiteral("退出系统"));
    EXPECT_EQ(form->SpeedButton4->toolTip(), QString());
    EXPECT_EQ(form->Image2->toolTip(), QStringLiteral("前后翻页"));
    EXPECT_EQ(form->ScrollBar1->toolTip(), QStringLiteral("前后翻页"));
    EXPECT_EQ(form->SpeedButton1->toolTip(), QString());
    EXPECT_EQ(form->SpeedButton2->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(form->ScrollBar1->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(form->font().family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(form->font().pixelSize(), 11);
    EXPECT_EQ(form->SpeedButton2->font().family(), QStringLiteral("AR PL UMing CN"));
    EXPECT_EQ(form->SpeedButton2->font().pixelSize(), 12);
    EXPECT_EQ(form->RichEdit1->font().pixelSize(), 13);
    // The mask is WindowRegion's 18 points filled odd-even.
    EXPECT_EQ(form->mask(), QRegion(WindowRegion, Qt::OddEvenFill));
    EXPECT_EQ(WindowRegion.size(), 18);
}

// For each control every reset surface is tried, both before entering and after leaving. Each
// surface must reset all four lights and must light none.
TEST_F(FormFixture, LightsGoLimeOverTheirControlAndBackToYellowOnTheBackground) {
    const struct {
        QPoint over;
        TShape *light;
    } cases[] = {
        {kOpen, form->Shape1}, {kPagerHintArea, form->Shape2}, {kPager, form->Shape2},
        {kExit, form->Shape3}, {kInstructions, form->Shape4},
    };
    const QPoint resets[] = {kBarBackground, kFrame, kUpperStrip, kLowestStrip};
    for (const auto &c : cases) {
        for (QPoint reset : resets) {
            // Starting from the reset surface makes the move onto c.over an entry, and moving back
            // then checks the reset.
            moveTo(reset);
            moveTo(c.over);
            for (TShape *light : {form->Shape1, form->Shape2, form->Shape3, form->Shape4})
                EXPECT_EQ(light->PenColor(), light == c.light ? clLime : clYellow)
                    << light->objectName().toStdString() << " with the pointer at " << c.over.x() << ","
                    << c.over.y();
            moveTo(reset);
            for (TShape *light : {form->Shape1, form->Shape2, form->Shape3, form->Shape4})
                EXPECT_EQ(light->PenColor(), clYellow);
        }
    }
}

// The lights do not reset one another: moving from one control to the next keeps every earlier
// light lime until a reset surface is entered.
TEST_F(FormFixture, SeveralLightsStayLimeUntilTheBackgroundResetsThem) {
    moveTo(kOpen);
    moveTo(kPagerHintArea);
    moveTo(kExit);
    EXPECT_EQ(form->Shape1->PenColor(), clLime);
    EXPECT_EQ(form->Shape2->PenColor(), clLime);
    EXPECT_EQ(form->Shape3->PenColor(), clLime);
    EXPECT_EQ(form->Shape4->PenColor(), clYellow);
    moveTo(kBarBackground);
    for (TShape *light : {form->Shape1, form->Shape2, form->Shape3, form->Shape4})
        EXPECT_EQ(light->PenColor(), clYellow);
}

TEST_F(FormFixture, AnyButtonOnADragSurfaceMovesTheWindowAndNothingElseDoes) {
    const struct {
        const char *what;
        QPoint at;
        bool moves;
    } cases[] = {
        {"frame", kFrame, true},
        {"upper strip", kUpperStrip, true},
        {"lowest strip", kLowestStrip, true},
        {"control bar background", kBarBackground, true},
        {"disabled SpeedButton1 on the frame", kTovaly, true},
        {"上课", kOpen, false},
        {"下课", kExit, false},
        {"说明书", kInstructions, false},
        {"disabled pager over its hint area", kPager, false},
        {"pager hint area", kPagerHintArea, false},
        {"light 1", kLight1, false},
        {"light 3", kLight3, false},
        {"screen", kScreen, false},
        {"caption line", kCaptionLine, false},
    };
    for (const auto &c : cases) {
        // All three buttons are tried, because a drag surface must start a move for any of them.
        for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
            moves.clear();
            moveTo(c.at);
            QTest::mousePress(window(), button, {}, c.at);
            QTest::mouseRelease(window(), button, {}, c.at);
            // Back to idle: a left click on a control-bar button did its work.
            if (!form->isVisible())
                form->show();
            if (!form->Panel8->isHidden())
                form->SpeedButton2Click(form->SpeedButton11);
            if (!form->PageControl1->isHidden())
                form->SpeedButton4Click(form->SpeedButton5);
            // A press on a drag surface must record exactly one move, and a press anywhere else
            // none.
            EXPECT_EQ(moves.size(), c.moves ? 1u : 0u) << c.what << ", button " << int(button);
            if (!moves.empty()) {
                // The window asked to move is the form itself, not the child widget under the
                // pointer.
                EXPECT_EQ(moves.front(), form.get());
            }
        }
    }
}

TEST_F(FormFixture, TheWindowTextStaysForm1WhileTheTaskBarShowsTheApplicationTitle) {
    EXPECT_EQ(form->Caption(), QStringLiteral("Form1"));
    // The window system takes the native title for the task-bar entry.
    EXPECT_EQ(window()->title(), QStringLiteral("Tovaly"));
    // The native title follows later changes of the application title, while the form's caption
    // keeps its own text.
    application.SetTitle(QStringLiteral("Other title"));
    EXPECT_EQ(window()->title(), QStringLiteral("Other title"));
    EXPECT_EQ(form->Caption(), QStringLiteral("Form1"));
}

TEST_F(FormFixture, ExitClosesTheWindow) {
    // SpeedButton3 hides the window without asking first: no message box appears.
    click(kExit);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(FormFixture, WithoutAMoveOfItsOwnTheWindowFollowsThePointer) {
    platform::SetWindowMoveForTests({});
    // When startSystemMove succeeds, the window system takes over the drag and the simulated moves
    // below would not move the window, so the test is skipped.
    if (form->windowHandle()->startSystemMove())
        GTEST_SKIP() << "the window system moves windows itself";
    const QPoint start = form->pos();
    moveTo(kFrame);
    QTest::mousePress(window(), Qt::RightButton, {}, kFrame);
    QTest::mouseMove(window(), kFrame + QPoint(30, 20));
    // A right-button press on the frame drags the window: a pointer move of (30, 20) moves the
    // window by the same amount.
    EXPECT_EQ(form->pos(), start + QPoint(30, 20));
    // Positions are the window's own, so the pointer is at kFrame again after the move.
    QTest::mouseRelease(window(), Qt::RightButton, {}, kFrame);
    QTest::mouseMove(window(), kFrame + QPoint(50, 50));
    // After the release, further pointer motion must leave the window where the drag put it.
    EXPECT_EQ(form->pos(), start + QPoint(30, 20));
}
