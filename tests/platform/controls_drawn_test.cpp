/*
 * Tests the platform's hand-drawn controls through Qt: the pixel colours of a panel's bevels,
 * mouse events passing a disabled button, when a speed button clicks, when an edit reports a
 * change, and how a label sizes itself. Each test builds its control directly, drives it with
 * setters or QTest mouse calls, and then checks pixels, counters fed by the control's signals, or
 * its size.
 */
#include "platform/controls.h"

#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

using namespace platform;

TEST(Panel, DrawsItsBevelsAsTheFormDescribes) {
    TPanel panel;
    panel.resize(12, 12);
    panel.SetBevelOuter(TBevelCut::bvRaised);
    panel.SetBevelInner(TBevelCut::bvLowered);
    panel.SetBevelWidth(2);
    panel.SetColor(colors::clBlack);
    const QImage image = panel.grab().toImage();
    // Outer ring, pixels 0-1 from each edge, is raised: highlight on the top and left, shadow on
    // the right and bottom, with the top-right and bottom-left corners in shadow. The inner ring,
    // pixels 2-3 from each edge, is lowered, so the two colours swap sides, e.g. (9,5) is
    // highlight. Everything inside is the panel colour.
    const struct {
        QPoint p;
        QColor c;
    } cases[] = {
        {{0, 0}, colors::clBtnHighlight}, {{1, 5}, colors::clBtnHighlight}, {{11, 0}, colors::clBtnShadow},
        {{0, 11}, colors::clBtnShadow},   {{11, 11}, colors::clBtnShadow},  {{10, 5}, colors::clBtnShadow},
        {{2, 5}, colors::clBtnShadow},    {{3, 3}, colors::clBtnShadow},    {{9, 5}, colors::clBtnHighlight},
        {{5, 9}, colors::clBtnHighlight}, {{5, 5}, colors::clBlack},
    };
    for (const auto &c : cases)
        EXPECT_EQ(image.pixelColor(c.p), c.c) << c.p.x() << "," << c.p.y();
}

// The button lies over the image, which fills the window. While enabled it takes the press and
// move at (20,20) and the image sees nothing; once disabled, the same kind of events must reach
// the image instead.
TEST(DrawnControls, ADisabledOneLetsThePointerThroughToWhatLiesUnderIt) {
    QWidget window;
    window.resize(100, 60);
    TImage under(&window);
    under.setGeometry(0, 0, 100, 60);
    TSpeedButton button(&window);
    button.setGeometry(10, 10, 40, 20);
    button.SetCaption(QStringLiteral("上课"));
    int underPresses = 0, underMoves = 0, clicks = 0;
    QObject::connect(&under, &TControl::onMouseDown,
                     [&](TMouseButton, TShiftState, int, int) { ++underPresses; });
    QObject::connect(&under, &TControl::onMouseMove, [&](TShiftState, int, int) { ++underMoves; });
    QObject::connect(&button, &TSpeedButton::onClick, [&] { ++clicks; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Events go to the window handle, not to a widget, so Qt's own hit-testing decides which child
    // receives them.
    QTest::mouseMove(window.windowHandle(), {20, 20});
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, {20, 20});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(underPresses, 0);
    EXPECT_EQ(underMoves, 0);

    button.setEnabled(false);
    // A point other than the last one, so the pointer really moves and a move event is produced.
    QTest::mouseMove(window.windowHandle(), {22, 20});
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, {22, 20});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(underPresses, 1);
    // At least one, since the move and the click together may deliver more than one move.
    EXPECT_GE(underMoves, 1);
}

// A right or middle click never clicks, and a left press released at (60,5), outside the 40-pixel
// width, does not click either; only a left press and release inside counts.
TEST(SpeedButton, ClicksOnALeftPressReleasedInsideIt) {
    TSpeedButton button;
    button.resize(40, 20);
    int clicks = 0;
    QObject::connect(&button, &TSpeedButton::onClick, [&] { ++clicks; });
    QTest::mouseClick(&button, Qt::RightButton, {}, {5, 5});
    QTest::mouseClick(&button, Qt::MiddleButton, {}, {5, 5});
    EXPECT_EQ(clicks, 0);
    QTest::mousePress(&button, Qt::LeftButton, {}, {5, 5});
    QTest::mouseMove(&button, {60, 5});
    QTest::mouseRelease(&button, Qt::LeftButton, {}, {60, 5});
    EXPECT_EQ(clicks, 0);
    QTest::mouseClick(&button, Qt::LeftButton, {}, {5, 5});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(button.focusPolicy(), Qt::NoFocus);
}

// Setting the same text twice counts once: "*.QEV" gives 1, again 1, new text 2, same again 2,
// back to "*.QEV" 3.
TEST(Edit, ChangeRunsOnlyOnARealChange) {
    TEdit edit;
    int changes = 0;
    QObject::connect(&edit, &TEdit::onChange, [&] { ++changes; });
    const struct {
        const char *text;
        int changes;
    } steps[] = {{"*.QEV", 1}, {"*.QEV", 1}, {"第一讲 数一数", 2}, {"第一讲 数一数", 2}, {"*.QEV", 3}};
    for (const auto &s : steps) {
        edit.SetText(QString::fromUtf8(s.text));
        EXPECT_EQ(changes, s.changes) << s.text;
    }
}

// The label's size is the caption's advance width by the font's line height, measured with the
// font the label actually holds.
TEST(Label, TakesTheSizeOfItsText) {
    TLabel label;
    label.setFont(FormFont(QStringLiteral("宋体"), 13, true));
    label.SetCaption(QStringLiteral("1、软件说明："));
    const QFontMetrics fm(label.font());
    EXPECT_EQ(label.size(), QSize(fm.horizontalAdvance(label.Caption()), fm.height()));
    // FormFont does not keep the requested family name; it sets a different family in its place.
    EXPECT_EQ(label.font().family(), QStringLiteral("AR PL UMing CN"));
}
