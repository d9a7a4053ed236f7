// Every lesson the reader carries, opened through the window on a real X display: "上课", a click on
// the lesson in the tree, "确 定". Each shows a page that is not blank and its caption, without a box
// and without leaving a file behind.
#include "app/koj.h"
#include "catalog/catalog.h"
#include "platform/files.h"
#include "platform/messages.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace platform;

namespace {

struct LibraryTest : ::testing::Test {
    void SetUp() override {
        SetDriveBaseForTests(tmp.path() + "/private");
        form = std::make_unique<TForm1>();
        form->move(20, 20);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    void TearDown() override {
        form.reset();
        SetDriveBaseForTests({});
    }
    void click(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
    void clickNode(int index) {
        auto *tree = form->TreeView1;
        QTreeWidgetItem *node = tree->nodeAt(index);
        if (node->parent() && !node->parent()->isExpanded())
            clickNode(tree->absoluteIndex(node->parent()));
        tree->scrollToItem(node);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->labelRect(node).center());
    }
    // What the page draws over its background in the lower half of the screen, as the X server shows
    // it: the pixels that stand out from the most common colour of their row (backgrounds run in
    // rows; the cover of a lesson shows nothing there). Reading back the whole screen from the server
    // would cost most of the test's time. With TOVALY_SCREENSHOT_DIR set, each picture is saved there
    // as <lesson>.png.
    int drawnPixels(const QString &lesson) {
        QWidget *screen = form->ShockwaveFlash1;
        screen->repaint();
        const QPoint at = screen->mapToGlobal(QPoint(0, screen->height() / 2));
        const QImage shot = QGuiApplication::primaryScreen()
                                ->grabWindow(0, at.x(), at.y(), screen->width(), screen->height() / 2)
                                .toImage()
                                .convertToFormat(QImage::Format_RGB32);
        if (const QString dir = qEnvironmentVariable("TOVALY_SCREENSHOT_DIR"); !dir.isEmpty())
            shot.save(dir + "/" + lesson + ".png");
        const auto differs = [](QRgb a, QRgb b) {
            return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                       std::abs(qBlue(a) - qBlue(b)) >
                   24;
        };
        constexpr int kSamples = 16;
        int drawn = 0;
        for (int y = 0; y < shot.height(); ++y) {
            const QRgb *line = reinterpret_cast<const QRgb *>(shot.constScanLine(y));
            // The row's background: the commonest of a few samples across it.
            QRgb mode = line[0];
            int best = 0;
            for (int i = 0; i < kSamples; ++i) {
                const QRgb c = line[i * shot.width() / kSamples];
                int n = 0;
                for (int j = 0; j < kSamples; ++j)
                    n += line[j * shot.width() / kSamples] == c ? 1 : 0;
                if (n > best) {
                    best = n;
                    mode = c;
                }
            }
            for (int x = 0; x < shot.width(); ++x)
                drawn += differs(line[x], mode) ? 1 : 0;
        }
        return drawn;
    }

    QTemporaryDir tmp;
    ScriptedMessageBoxes boxes;
    MessageBoxScope scope{boxes};
    std::unique_ptr<TForm1> form;
};

} // namespace

TEST_F(LibraryTest, EveryLessonOpensOnItsFirstPage) {
    const QDir privateDir(DriveRootDirectory());
    // The 293 lesson entries of the catalog; the third demonstration lesson is lesson 155's movie.
    int opened = 0;
    QSet<QString> lessons;
    for (int index = 0; index < form->TreeView1->nodeCount(); ++index) {
        const std::optional<QString> name = catalog::LessonResourceName(index);
        if (!name)
            continue;
        SCOPED_TRACE(name->toStdString());
        click(form->SpeedButton2);
        clickNode(index);
        ASSERT_TRUE(form->SpeedButton10->isEnabled());
        click(form->SpeedButton10);
        ++opened;
        lessons.insert(name->toLower());

        ASSERT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text.toStdString();
        EXPECT_TRUE(form->ScrollBar1->isEnabled());
        EXPECT_EQ(form->ScrollBar1->Position(), 1);
        EXPECT_GE(form->ScrollBar1->Max(), 5); // a title page and at least four content pages
        // The title page's caption starts with the lesson's own caption in the catalog.
        const int number = name->mid(5).toInt();
        const QString first = form->RichEdit1->Text().section(u'\n', 0, 0);
        EXPECT_EQ(first, form->TreeView1->nodeAt(number)->text(0));
        EXPECT_GT(drawnPixels(*name), 40); // the cover draws none; the emptiest first page about 140
        EXPECT_TRUE(privateDir.entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
    EXPECT_EQ(opened, 293);
    EXPECT_EQ(lessons.size(), 292);
    EXPECT_EQ(MovieCounter, 293);
}
