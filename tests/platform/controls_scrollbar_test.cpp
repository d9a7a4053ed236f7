/*
 * Tests TScrollBar's range, position and input: its defaults, exceptions on inverted ranges,
 * clamping of the position when the range or position changes, key steps, clicks on the arrows and
 * track, thumb dragging, auto-repeat and the disabled state. The fixture shows a 116 x 17 bar in a
 * window, gives it focus so keys reach it, and records Position() at each onChange. `part` asks
 * the current style where a sub-control lies, so clicks land on the arrows, track or thumb
 * whatever style is in use.
 */
#include "platform/ctl_scrollbar.h"
#include "platform/exceptions.h"

#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <climits>
#include <gtest/gtest.h>
#include <vector>

using platform::EInvalidOperation;
using platform::TScrollBar;

namespace {

struct ScrollBarFixture : ::testing::Test {
    void SetUp() override {
        bar.setGeometry(10, 10, 116, 17);
        QObject::connect(&bar, &TScrollBar::onChange, [this] { changes.push_back(bar.Position()); });
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        bar.setFocus();
    }
    // Mirrors the bar's current range and position into a style option; call it after SetParams,
    // since the thumb and track rectangles move with them.
    QRect part(QStyle::SubControl sc) {
        QStyleOptionSlider opt;
        opt.initFrom(&bar);
        opt.orientation = Qt::Horizontal;
        opt.minimum = bar.minimum();
        opt.maximum = bar.maximum();
        opt.sliderPosition = bar.sliderPosition();
        opt.sliderValue = bar.value();
        opt.singleStep = bar.singleStep();
        opt.pageStep = bar.pageStep();
        opt.upsideDown = false;
        opt.subControls = QStyle::SC_All;
        return bar.style()->subControlRect(QStyle::CC_ScrollBar, &opt, sc, &bar);
    }
    QWidget window;
    TScrollBar bar{&window};
    std::vector<int> changes;
};

} // namespace

TEST_F(ScrollBarFixture, StartsWithTheDefaults) {
    EXPECT_EQ(bar.Min(), 0);
    EXPECT_EQ(bar.Max(), 100);
    EXPECT_EQ(bar.Position(), 0);
    EXPECT_EQ(bar.singleStep(), 1);
    EXPECT_EQ(bar.pageStep(), 1);
}

TEST_F(ScrollBarFixture, ARangeTheWrongWayRoundRaisesAndChangesNothing) {
    // Set first and then clear changes, so only the calls under test are recorded.
    bar.SetParams(5, 1, 9);
    changes.clear();
    // Each would leave min above max: 0 below min 1, 10 above max 9, a 9..1 range, and INT_MIN
    // below 1. Each must throw and keep 1..9 at 5 with no change reported.
    const std::function<void()> wrong[] = {
        [&] { bar.SetMax(0); },
        [&] { bar.SetMin(10); },
        [&] { bar.SetParams(5, 9, 1); },
        [&] { bar.SetMax(INT_MIN); },
    };
    for (const auto &f : wrong) {
        EXPECT_THROW(f(), EInvalidOperation);
        EXPECT_EQ(bar.Min(), 1);
        EXPECT_EQ(bar.Max(), 9);
        EXPECT_EQ(bar.Position(), 5);
    }
    EXPECT_TRUE(changes.empty());
}

// A position outside the new range moves to the nearer end with one change, e.g. 50 under
// SetMax(4) becomes 4; one still inside, like 20 under SetMin(1), stays with no change. The
// INT_MIN..INT_MAX case checks the extremes.
TEST_F(ScrollBarFixture, ANewRangeMovesThePositionToItsNearestEndWithOneChange) {
    const struct {
        int position, min, max;
        std::function<void()> set;
        int expected;
        std::vector<int> changes;
    } cases[] = {
        {50, 0, 100, [&] { bar.SetMax(4); }, 4, {4}},
        {2, 0, 100, [&] { bar.SetMin(7); }, 7, {7}},
        {20, 0, 100, [&] { bar.SetMin(1); }, 20, {}},
        {20, 1, 100, [&] { bar.SetParams(1, 1, 4); }, 1, {1}},
        {3, 1, 9, [&] { bar.SetPosition(3); }, 3, {}},
        {3, 1, 9, [&] { bar.SetPosition(40); }, 9, {9}},
        {3, 1, 9, [&] { bar.SetPosition(-40); }, 1, {1}},
        {0, INT_MIN, INT_MAX, [&] { bar.SetPosition(INT_MAX); }, INT_MAX, {INT_MAX}},
    };
    for (const auto &c : cases) {
        // SetParams runs before the clear, so its own changes are not counted.
        bar.SetParams(c.position, c.min, c.max);
        changes.clear();
        c.set();
        EXPECT_EQ(bar.Position(), c.expected);
        EXPECT_EQ(changes, c.changes);
    }
}

// With pageStep 1, PageUp and PageDown move one step like the arrows; Home and End jump to 1 and
// 11. Pressed at an end, nothing moves and no change is reported.
TEST_F(ScrollBarFixture, KeysStepOneAndStopAtTheEnds) {
    const struct {
        Qt::Key key;
        int from, to;
    } cases[] = {
        {Qt::Key_Left, 5, 4},       {Qt::Key_Up, 5, 4},       {Qt::Key_Right, 5, 6}, {Qt::Key_Down, 5, 6},
        {Qt::Key_PageUp, 5, 4},     {Qt::Key_PageDown, 5, 6}, {Qt::Key_Home, 7, 1},  {Qt::Key_End, 7, 11},
        {Qt::Key_Left, 1, 1},       {Qt::Key_PageUp, 1, 1},   {Qt::Key_Home, 1, 1},  {Qt::Key_Right, 11, 11},
        {Qt::Key_PageDown, 11, 11}, {Qt::Key_End, 11, 11},
    };
    for (const auto &c : cases) {
        bar.SetParams(c.from, 1, 11);
        changes.clear();
        QTest::keyClick(&bar, c.key);
        EXPECT_EQ(bar.Position(), c.to) << "key " << c.key << " from " << c.from;
        EXPECT_EQ(changes.size(), c.from == c.to ? 0u : 1u);
    }
}

// Page clicks on the track also step one, because pageStep is 1.
TEST_F(ScrollBarFixture, ArrowsAndTrackStepOne) {
    const struct {
        const char *what;
        QStyle::SubControl part;
        int from, to;
    } cases[] = {
        {"left arrow", QStyle::SC_ScrollBarSubLine, 5, 4},
        {"right arrow", QStyle::SC_ScrollBarAddLine, 5, 6},
        {"track left of the thumb", QStyle::SC_ScrollBarSubPage, 5, 4},
        {"track right of the thumb", QStyle::SC_ScrollBarAddPage, 5, 6},
        {"left arrow on the first page", QStyle::SC_ScrollBarSubLine, 1, 1},
        {"right arrow on the last page", QStyle::SC_ScrollBarAddLine, 11, 11},
    };
    for (const auto &c : cases) {
        bar.SetParams(c.from, 1, 11);
        const QPoint p = part(c.part).center();
        QTest::mouseClick(&bar, Qt::LeftButton, {}, p);
        EXPECT_EQ(bar.Position(), c.to) << c.what;
        // Right and middle buttons do nothing.
        QTest::mouseClick(&bar, Qt::RightButton, {}, p);
        QTest::mouseClick(&bar, Qt::MiddleButton, {}, p);
        EXPECT_EQ(bar.Position(), c.to) << c.what;
    }
}

TEST_F(ScrollBarFixture, DraggingTheThumbReachesEveryPosition) {
    bar.SetParams(1, 1, 11);
    changes.clear();
    QPoint p = part(QStyle::SC_ScrollBarSlider).center();
    // A few pixels past the left edge of the right arrow, so the drag carries the thumb to its far
    // end.
    const int end = part(QStyle::SC_ScrollBarAddLine).left() + 4;
    QTest::mousePress(&bar, Qt::LeftButton, {}, p);
    while (p.x() < end) {
        p.rx() += 1;
        QTest::mouseMove(&bar, p);
    }
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, p);
    // Each position from 2 to 11 is reported once, in order, none skipped.
    EXPECT_EQ(changes, (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

TEST_F(ScrollBarFixture, HoldingAnArrowRepeatsTheStep) {
    // A range of 1..1000 so repeating cannot reach the end during the wait.
    bar.SetParams(1, 1, 1000);
    QTest::mousePress(&bar, Qt::LeftButton, {}, part(QStyle::SC_ScrollBarAddLine).center());
    // However slowly a loaded machine repeats.
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar.Position() > 3; }, 60000));
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, part(QStyle::SC_ScrollBarAddLine).center());
    EXPECT_GT(bar.Position(), 3);
}

TEST_F(ScrollBarFixture, ADisabledScrollBarTakesNoInput) {
    bar.SetParams(5, 1, 11);
    bar.setEnabled(false);
    changes.clear();
    QTest::keyClick(&bar, Qt::Key_Right);
    // Clicked through the window handle, so Qt's hit-testing applies; with
    // WA_TransparentForMouseEvents the click passes the bar.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                      bar.mapTo(&window, part(QStyle::SC_ScrollBarAddLine).center()));
    EXPECT_EQ(bar.Position(), 5);
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(bar.testAttribute(Qt::WA_TransparentForMouseEvents));
}
