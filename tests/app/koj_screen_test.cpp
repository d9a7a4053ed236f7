// The main window as the X server shows it: outline, bevels, lights, screen, caption line and buttons.
#include "form_fixture.h"

#include <QGuiApplication>
#include <QScreen>

using namespace platform::colors;

namespace {

// The outline test treats any pixel of this colour as outside the window, so the window must never
// paint it itself.
const QColor kBackdrop{255, 0, 255};

struct ScreenFixture : FormFixture {
    void SetUp() override {
        FormFixture::SetUp();
        // A magenta backdrop under the window shows where the outline cuts it off.
        backdrop.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        QPalette p = backdrop.palette();
        p.setColor(QPalette::Window, kBackdrop);
        backdrop.setPalette(p);
        backdrop.setAutoFillBackground(true);
        // The backdrop covers the whole primary screen, so every point cut off by the mask shows
        // magenta.
        backdrop.setGeometry(QGuiApplication::primaryScreen()->geometry());
        backdrop.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&backdrop));
        // The form is raised and reactivated because the backdrop, shown after it, may now lie on
        // top.
        form->raise();
        form->activateWindow();
        settle();
    }
    // Five rounds of event processing with 40 ms waits, about 200 ms in all, let the window system
    // repaint before the grab. grabWindow(0) grabs the whole screen.
    void settle() {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QTest::qWait(40);
        }
        shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    }
    // The shot is in screen coordinates, so the form's position is added. With the form at (60,
    // 40), window point (1, 1) reads pixel (61, 41).
    QColor at(QPoint windowPoint) const { return shot.pixelColor(windowPoint + form->pos()); }
    void save(const char *name) const {
        // A file is written only when TOVALY_SCREENSHOT_DIR is set. The image is the window plus a
        // 10-pixel margin on each side.
        const QString dir = qEnvironmentVariable("TOVALY_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            shot.copy(QRect(form->pos() - QPoint(10, 10), form->size() + QSize(20, 20)))
                .save(dir + "/" + name + ".png");
    }
    // Both edges of the rect are inclusive, so a 3 by 3 rect checks nine pixels.
    int count(QRect windowRect, const std::function<bool(QColor)> &test) const {
        int n = 0;
        for (int y = windowRect.top(); y <= windowRect.bottom(); ++y)
            for (int x = windowRect.left(); x <= windowRect.right(); ++x)
                n += test(at({x, y})) ? 1 : 0;
        return n;
    }
    QWidget backdrop;
    QImage shot;
};

// Thresholds that take in the edges of smoothed glyphs.
bool dark(QColor c) {
    return c.red() < 150 && c.green() < 150 && c.blue() < 150;
}
bool whiteish(QColor c) {
    return c.red() > 100 && c.green() > 100 && c.blue() > 100;
}

} // namespace

// Each point is paired with whether the mask keeps it. Pairs a pixel or two apart, such as (1,
// 689) and (1, 690), pin the edges of the outline's steps.
TEST_F(ScreenFixture, OutlineCutsTheWindowWithItsTabSteps) {
    save("window");
    const struct {
        QPoint p;
        bool inside;
    } cases[] = {
        {{1, 1}, true},      {{843, 1}, true},    {{843, 689}, true},  {{844, 300}, false},
        {{1, 689}, true},    {{1, 690}, false},   {{219, 695}, false}, {{221, 695}, true},
        {{628, 692}, true},  {{631, 692}, false}, {{230, 712}, false}, {{240, 712}, true},
        {{620, 712}, false}, {{610, 712}, true},  {{254, 720}, false}, {{256, 720}, true},
        {{594, 720}, true},  {{596, 720}, false}, {{190, 733}, false}, {{192, 733}, true},
        {{659, 733}, true},  {{661, 733}, false}, {{400, 737}, true},  {{100, 700}, false},
        {{700, 700}, false}, {{200, 725}, false}, {{650, 725}, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(at(c.p) != kBackdrop, c.inside) << c.p.x() << "," << c.p.y();
    // The window's right edge is straight: the frame's shadow runs down its last column.
    EXPECT_EQ(at({843, 300}), clBtnShadow);
    // The left column is the frame's highlight, the mirror of the shadow column on the right.
    EXPECT_EQ(at({0, 300}), clBtnHighlight);
}

TEST_F(ScreenFixture, BevelLinesLieOnTheControlBar) {
    // Searching a 3 by 3 square around p lets a bevel line one pixel off still count.
    const auto shadowNear = [&](QPoint p) {
        return count(QRect(p - QPoint(1, 1), QSize(3, 3)), [](QColor c) { return c == clBtnShadow; }) > 0;
    };
    EXPECT_TRUE(shadowNear({230, 708}));
    EXPECT_TRUE(shadowNear({620, 708}));
    EXPECT_EQ(at({235, 703}), clBtnFace);
}

TEST_F(ScreenFixture, LightsScreenCaptionLineAndButtons) {
    // These points lie on Shape1 to Shape4, which start yellow.
    const QPoint lights[] = {{275, 682}, {373, 682}, {471, 682}, {569, 682}};
    for (QPoint p : lights)
        EXPECT_EQ(at(p), clYellow) << p.x();
    for (QPoint p : {QPoint(23, 26), QPoint(400, 300), QPoint(820, 620), QPoint(30, 660)})
        EXPECT_EQ(at(p), clBlack) << p.x() << "," << p.y();

    // The welcome text: one line of white characters at the top of the caption line, centred.
    EXPECT_GT(count(QRect(330, 624, 184, 18), whiteish), 40);
    // The strip left of the text and the rows below it must hold no white, so there is exactly one
    // centred line of text.
    EXPECT_EQ(count(QRect(22, 624, 300, 18), whiteish), 0);
    EXPECT_EQ(count(QRect(22, 644, 800, 20), whiteish), 0); // down to the screen's lower bevel

    // Captions on the buttons, nothing dark between them.
    EXPECT_GT(count(QRect(256, 691, 38, 20), dark), 15);
    EXPECT_GT(count(QRect(453, 691, 38, 20), dark), 15);
    EXPECT_GT(count(QRect(544, 691, 50, 20), dark), 20);
    // These strips lie between the button rects checked in ControlsLieWhereTheFormPutsThem, so
    // dark pixels there would be captions drawn outside their buttons.
    EXPECT_EQ(count(QRect(296, 691, 10, 20), dark), 0);
    EXPECT_EQ(count(QRect(500, 691, 40, 20), dark), 0);

    // Coming in from the bar background onto SpeedButton2 must light only the first light.
    moveTo({235, 695});
    moveTo({275, 701});
    settle();
    save("open-lit");
    EXPECT_EQ(at(lights[0]), clLime);
    EXPECT_EQ(at(lights[1]), clYellow);
}

TEST_F(ScreenFixture, PanelsShowOverTheScreen) {
    click({275, 701});
    settle();
    save("open-panel");
    EXPECT_EQ(at({300, 170}), clHighlight); // the Open panel's title bar
    EXPECT_EQ(at({184, 300}), clBtnHighlight);
    // Panel8 is closed by its cancel button before the instructions open, so only PageControl1 is
    // on screen for the next shot.
    click(form->SpeedButton11->mapTo(form.get(), form->SpeedButton11->rect().center()));
    click({569, 701});
    settle();
    save("instructions");
    // This counts green pixels inside PageControl1's area, which starts at x 282 in window
    // coordinates, beginning 20 pixels in from its left edge.
    EXPECT_GT(count(QRect(282 + 20, 240, 200, 160), [](QColor c) { return c == clGreen; }), 50);
}
