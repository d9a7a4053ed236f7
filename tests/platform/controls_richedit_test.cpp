#include "platform/controls.h"
#include "platform/ctl_richedit.h"

#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using platform::TRichEdit;

namespace {

struct RichEditFixture : ::testing::Test {
    void SetUp() override {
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

} // namespace

TEST_F(RichEditFixture, CountsLinesAsLaidOutAtItsWidth) {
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
    for (const auto &c : cases) {
        edit.Clear();
        for (const QString &line : c.added)
            edit.Add(line);
        QCoreApplication::processEvents();
        EXPECT_EQ(edit.LineCount(), c.lines) << c.added.join('|').toStdString();
        EXPECT_EQ(edit.verticalScrollBar()->isVisible(), c.scrollBar) << c.added.join('|').toStdString();
    }
}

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
    QTest::keyClicks(&edit, "xyz");
    EXPECT_EQ(edit.Text(), QStringLiteral("abc\n"));
    EXPECT_TRUE(edit.isReadOnly());
    EXPECT_EQ(edit.document()->defaultTextOption().alignment(), Qt::AlignHCenter);
}
