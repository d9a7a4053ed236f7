/*
 * Tests the rich edit used as a one-line caption: that its first line is not clipped vertically,
 * how many lines it counts at its width, when it signals a change, and that it is read-only and
 * centred. The fixture puts an 800 x 41 edit with the 13-pixel form font in a shown window and
 * counts every onChange. Tests call processEvents before measuring so layout and painting have
 * happened.
 */
#include "platform/controls.h"
#include "platform/ctl_richedit.h"

#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using platform::TRichEdit;

namespace {

struct RichEditFixture : ::testing::Test {
    void SetUp() override {
        // Only 41 pixels high, so a line drawn too low or too high would be cut off, which is what
        // TheFirstLineShowsWhole checks.
        edit.setGeometry(0, 0, 800, 41);
        edit.setFont(platform::FormFont(QStringLiteral("宋体"), 13));
        QObject::connect(&edit, &TRichEdit::onChange, [this] { ++changes; });
        window.resize(800, 41);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    QWidget window;
    TRichEdit edit{&window};
    int changes = 0;
};

// The rows of an image that hold light pixels (white text on black), first and last; -1, -1 for none.
std::pair<int, int> inkRows(const QImage &image) {
    // Each row is scanned left to right and left at its first light pixel; a gray level above 60
    // counts as ink against the black background.
    int first = -1, last = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) > 60) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
    return {first, last};
}

} // namespace

TEST_F(RichEditFixture, TheFirstLineShowsWhole) {
    // White on black, as the caption line is.
    QPalette p = edit.palette();
    p.setColor(QPalette::All, QPalette::Base, Qt::black);
    p.setColor(QPalette::All, QPalette::Text, Qt::white);
    edit.setPalette(p);
    const QString captions[] = {
        QStringLiteral("Tovaly欢迎您！"),
        QStringLiteral("第十讲 除数是整数的小数除法（2）"),
        QStringLiteral("《小学数学(三年级)》电子课件 共70讲"),
        QStringLiteral("ÅÉÎ |Tg"),
    };
    for (const QString &caption : captions) {
        SCOPED_TRACE(caption.toStdString());
        edit.Clear();
        edit.Add(caption);
        QCoreApplication::processEvents();
        // Vertical extent of ink as the edit shows it.
        const auto shown = inkRows(edit.grab().toImage());
        // The same text drawn with room all round.
        QImage free(edit.width(), 80, QImage::Format_RGB32);
        free.fill(Qt::black);
        {
            QPainter painter(&free);
            painter.setFont(edit.font());
            painter.setPen(Qt::white);
            // Baseline at 40 in an 80-pixel image leaves space above and below, so no glyph is
            // clipped here.
            painter.drawText(QPointF(10, 40), caption);
        }
        const auto whole = inkRows(free);
        ASSERT_GE(whole.first, 0);
        ASSERT_GE(shown.first, 0);
        // Equal heights of ink mean nothing was cut from the top or the bottom; the offset of the
        // rows is allowed to differ.
        EXPECT_EQ(shown.second - shown.first, whole.second - whole.first) << "rows of ink shown";
    }
}

TEST_F(RichEditFixture, CountsLinesAsLaidOutAtItsWidth) {
    // 120 x 13 = 1560 pixels, so the line wraps once at 800 and counts as 2.
    const QString wide = QString(120, QChar(0x5B57)); // 120 characters of 13 pixels: wider than 800
    const struct {
        QStringList added;
        int lines;
        bool scrollBar;
    } cases[] = {
        {{}, 0, false},
        {{QStringLiteral("Tovaly欢迎您！")}, 1, false},
        {{QString()}, 1, false},
        {{QStringLiteral("一\n二")}, 2, false},
        {{QStringLiteral("一\r\n二")}, 2, false},
        {{QStringLiteral("一\r二")}, 2, false},
        {{QStringLiteral("一"), QStringLiteral("二")}, 2, false},
        {{QStringLiteral("一\n二\n三\n四")}, 4, true},
        {{wide}, 2, false},
    };
    // "\n", "\r\n" and "\r" each break exactly one line; an empty Add still makes one line; four
    // lines do not fit in 41 pixels and bring up the scroll bar.
    for (const auto &c : cases) {
        edit.Clear();
        for (const QString &line : c.added)
            edit.Add(line);
        QCoreApplication::processEvents();
        EXPECT_EQ(edit.LineCount(), c.lines) << c.added.join('|').toStdString();
        EXPECT_EQ(edit.verticalScrollBar()->isVisible(), c.scrollBar) << c.added.join('|').toStdString();
    }
}

// Clear on an already empty edit emits nothing, while Add of an empty string is still a change,
// since each Add appends a line ending, giving "\n".
TEST_F(RichEditFixture, ChangeRunsOnEveryChangeOfTheText) {
    edit.Add(QStringLiteral("a"));
    EXPECT_EQ(changes, 1);
    edit.Clear();
    EXPECT_EQ(changes, 2);
    edit.Clear();
    EXPECT_EQ(changes, 2);
    edit.Add(QString());
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(edit.Text(), QStringLiteral("\n"));
}

TEST_F(RichEditFixture, IsReadOnlyAndCentred) {
    edit.Add(QStringLiteral("abc"));
    edit.setFocus();
    // Typed keys with focus are ignored; the text stays as added.
    QTest::keyClicks(&edit, "xyz");
    EXPECT_EQ(edit.Text(), QStringLiteral("abc\n"));
    EXPECT_TRUE(edit.isReadOnly());
    EXPECT_EQ(edit.document()->defaultTextOption().alignment(), Qt::AlignHCenter);
}
