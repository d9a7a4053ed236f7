// The library's answers for the engine (kinds, bounds, hit tests) and robustness against bad
// definitions: nothing drawn, no crash.
#include "fixtures/movie_builder.h"
#include "swf/render/detail.h"
#include "swf/render/renderer.h"
#include "swf/render/timeline.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

using namespace swf::format;
using swf::render::ItemKind;

// A 200x200 px square ring (hole 100x100 in the middle) at the origin, drawn from fill sides.
DefineShape ring() {
    DefineShape s;
    s.version = 1;
    s.id = 1;
    s.bounds = {0, 4000, 0, 4000};
    s.shape.styles.fillStyles = {FillStyle{}};
    auto move = [](std::int32_t x, std::int32_t y, std::optional<std::uint32_t> f0,
                   std::optional<std::uint32_t> f1) {
        StyleChangeRecord r;
        r.moveX = x;
        r.moveY = y;
        r.fillStyle0 = f0;
        r.fillStyle1 = f1;
        return r;
    };
    auto &rec = s.shape.records;
    rec.push_back(move(0, 0, std::nullopt, 1));
    for (auto [dx, dy] : {std::pair{4000, 0}, {0, 4000}, {-4000, 0}, {0, -4000}})
        rec.emplace_back(std::in_place_type<StraightEdgeRecord>, dx, dy);
    rec.push_back(move(1000, 1000, 1, 0));
    for (auto [dx, dy] : {std::pair{2000, 0}, {0, 2000}, {-2000, 0}, {0, -2000}})
        rec.emplace_back(std::in_place_type<StraightEdgeRecord>, dx, dy);
    return s;
}

TEST(Library, HitTestFollowsFillSides) {
    swf::render::Library lib;
    ASSERT_TRUE(lib.add(ring()));
    EXPECT_EQ(lib.kindOf(1), ItemKind::Shape);
    EXPECT_EQ(lib.bounds(1), QRectF(0, 0, 4000, 4000));
    struct Case {
        QPointF at;
        bool hit;
    };
    for (const Case &c : {Case{{500, 500}, true}, Case{{2000, 2000}, false}, Case{{3500, 2000}, true},
                          Case{{4500, 2000}, false}})
        EXPECT_EQ(lib.hitTest(1, c.at), c.hit) << c.at.x() << "," << c.at.y();
}

TEST(Library, BadDefinitionsDrawNothing) {
    swf::render::Library lib;
    lib.add(DefineBitsJpeg2{2, {0xFF, 0xD8, 0x01, 0x02}});
    DefineBitsLossless lossless;
    lossless.id = 3;
    lossless.width = 100;
    lossless.height = 100;
    lossless.zlibData = {1, 2, 3};
    lib.add(lossless);
    DefineShape s = ring();
    s.id = 4;
    FillStyle bitmapFill;
    bitmapFill.type = FillStyle::ClippedBitmap;
    bitmapFill.bitmapId = 2;
    s.shape.styles.fillStyles = {bitmapFill};
    lib.add(s);
    EXPECT_FALSE(lib.add(ShowFrame{}));

    swf::render::Scene scene;
    scene.library = &lib;
    scene.frameSize = {0, 4000, 0, 4000};
    for (std::uint16_t id : {2, 3, 4, 99}) {
        swf::render::DisplayItem item;
        item.kind = id == 4 ? ItemKind::Shape : ItemKind::Bitmap;
        item.characterId = id;
        scene.items.push_back(item);
    }
    const QImage img = swf::render::renderImage(scene, QSize(200, 200));
    for (int y = 0; y < 200; y += 10)
        for (int x = 0; x < 200; x += 10)
            ASSERT_EQ(img.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
}

TEST(Library, ImageBytesAreDecodedOnlyInTheFormatTheTagDeclares) {
    // An SVG document (which may name files to draw) in every JPEG tag: no plug-in but the
    // declared format's may read it, so nothing is drawn.
    const std::string svg = "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\" "
                            "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"200\" height=\"200\">"
                            "<rect width=\"200\" height=\"200\" fill=\"red\"/>"
                            "<image xlink:href=\"file:///etc/hostname\" width=\"10\" height=\"10\"/></svg>";
    const std::vector<std::uint8_t> bytes(svg.begin(), svg.end());
    swf::render::Library lib;
    lib.add(DefineBitsJpeg2{2, bytes});
    lib.add(DefineBitsJpeg3{3, bytes, {}});
    lib.add(JpegTables{{0xFF, 0xD8, 0xFF, 0xD9}});
    lib.add(DefineBits{4, bytes});
    swf::render::Scene scene;
    scene.library = &lib;
    scene.frameSize = {0, 4000, 0, 4000};
    for (std::uint16_t id : {2, 3, 4}) {
        EXPECT_TRUE(lib.bounds(id).isEmpty()) << id;
        swf::render::DisplayItem item;
        item.kind = ItemKind::Bitmap;
        item.characterId = id;
        scene.items.push_back(item);
    }
    const QImage img = swf::render::renderImage(scene, QSize(200, 200));
    for (int y = 0; y < 200; y += 10)
        for (int x = 0; x < 200; x += 10)
            ASSERT_EQ(img.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
}

TEST(Scene, ViewIsShowAllCentredOnBlack) {
    swf::render::Library lib;
    swf::render::Scene scene;
    scene.library = &lib;
    scene.frameSize = {0, 8000, 0, 4000}; // 400 x 200 px
    scene.background = {0, 0, 255, 255};
    // Into 200x200 logical pixels at device pixel ratio 2: stage 200x100 centred, bars above and below.
    const QImage img = swf::render::renderImage(scene, QSize(200, 200), 2.0);
    ASSERT_EQ(img.size(), QSize(400, 400));
    struct Case {
        int x, y;
        QRgb colour;
    };
    for (const Case &c :
         {Case{200, 10, qRgb(0, 0, 0)}, Case{200, 98, qRgb(0, 0, 0)}, Case{200, 102, qRgb(0, 0, 255)},
          Case{2, 200, qRgb(0, 0, 255)}, Case{200, 297, qRgb(0, 0, 255)}, Case{200, 390, qRgb(0, 0, 0)}})
        EXPECT_EQ(img.pixel(c.x, c.y), c.colour) << c.x << "," << c.y;
}

// Lines lie half a pixel right of and below their path, as the player drew them: the 10 px side of
// an outline on x = 100 covers columns 96 to 104 and half of 95 and 105; a hairline on y = 50 is
// row 50. The outline of a rectangle of no width on x = 190, there and back, is as wide as one
// line.
TEST(Library, LinesSitHalfAPixelRightAndBelowTheirPath) {
    fixtures::MovieBuilder b(6, 200, 100);
    b.background(fixtures::rgb(0xFFFFFF));
    const std::uint16_t wide =
        b.rectangle({2000, 3400, 400, 1600}, std::nullopt, fixtures::line(200, fixtures::rgb(0x000000)));
    const std::uint16_t hair =
        b.rectangle({0, 4000, 1000, 1000}, std::nullopt, fixtures::line(0, fixtures::rgb(0x000000)));
    const std::uint16_t flat =
        b.rectangle({3800, 3800, 400, 1600}, std::nullopt, fixtures::line(200, fixtures::rgb(0x000000)));
    b.place(1, wide).place(2, hair).place(3, flat).showFrame();
    auto movie = parseMovie(b.bytes());
    ASSERT_TRUE(movie.ok());
    swf::render::Library lib;
    lib.addMovie(*movie);
    const QImage img = swf::render::renderImage(swf::render::sceneAtFrame(*movie, lib, 1), QSize(200, 100))
                           .convertToFormat(QImage::Format_RGB32);
    auto grey = [&](int x, int y) { return qGray(img.pixel(x, y)); };
    struct Case {
        int x, y, lo, hi;
    };
    for (const Case &c :
         {Case{94, 30, 250, 255}, Case{95, 30, 80, 180}, Case{96, 30, 0, 5}, Case{104, 30, 0, 5},
          Case{105, 30, 80, 180}, Case{106, 30, 250, 255}, Case{20, 49, 250, 255}, Case{20, 50, 0, 5},
          Case{20, 51, 250, 255}, Case{184, 40, 250, 255}, Case{185, 40, 80, 180}, Case{186, 40, 0, 5},
          Case{194, 40, 0, 5}, Case{195, 40, 80, 180}, Case{196, 40, 250, 255}}) {
        EXPECT_GE(grey(c.x, c.y), c.lo) << c.x << "," << c.y;
        EXPECT_LE(grey(c.x, c.y), c.hi) << c.x << "," << c.y;
    }
}

// Decoded and tinted bitmaps share one budget: drawing more bitmaps than it holds keeps the cache
// within it, and a bitmap dropped from it is decoded again, unchanged, when it is drawn next.
TEST(Library, DecodedBitmapsStayWithinTheImageBudget) {
    fixtures::MovieBuilder b(6, 512, 512);
    for (std::uint32_t i = 0; i < 6; ++i)
        b.bitmap(512, 512, std::vector<std::uint32_t>(512 * 512, 0xFF000000u | (i * 40) << 16));
    b.showFrame();
    auto movie = parseMovie(b.bytes());
    ASSERT_TRUE(movie.ok());
    swf::render::Library lib;
    lib.addMovie(*movie);
    lib.impl().imageBudget = std::size_t(3) << 20; // three of these bitmaps
    auto draw = [&](std::uint16_t id, bool tint) {
        swf::render::Scene scene;
        scene.library = &lib;
        scene.frameSize = {0, 512 * 20, 0, 512 * 20};
        swf::render::DisplayItem item;
        item.kind = ItemKind::Bitmap;
        item.characterId = id;
        if (tint)
            item.colorTransform.gAdd = 255;
        scene.items.push_back(item);
        return swf::render::renderImage(scene, QSize(64, 64)).pixel(32, 32);
    };
    for (std::uint16_t id = 1; id <= 6; ++id) {
        EXPECT_EQ(draw(id, false), qRgb((id - 1) * 40, 0, 0)) << id;
        EXPECT_EQ(draw(id, true), qRgb((id - 1) * 40, 255, 0)) << id;
        EXPECT_LE(lib.impl().imageBytes, lib.impl().imageBudget) << id;
    }
    EXPECT_EQ(draw(1, false), qRgb(0, 0, 0));
    EXPECT_EQ(draw(2, true), qRgb(40, 255, 0));
    EXPECT_LE(lib.impl().imageBytes, lib.impl().imageBudget);
}

} // namespace

namespace {

// Device text advances by the widths the fonts' own hinting gives at the pixel size, in whole
// pixels, as the system text of the player's time did: in DejaVu Sans at 12 px "e" and "o" take
// 8 px (7.4 and 7.3 by design) and "W" 11 (11.9).
TEST(Library, DeviceTextAdvancesByHintedWidths) {
    EXPECT_EQ(swf::render::deviceLineWidth("_sans", 12, false, false, u"e"), 8);
    EXPECT_EQ(swf::render::deviceLineWidth("_sans", 12, false, false, u"o"), 8);
    EXPECT_EQ(swf::render::deviceLineWidth("_sans", 12, false, false, u"W"), 11);
    EXPECT_EQ(swf::render::deviceLineWidth("_sans", 12, false, false, u"Hello World"), 70);
    // Times New Roman is measured in a face of its metrics: its digits are half an em.
    EXPECT_EQ(swf::render::deviceLineWidth("Times New Roman", 12, false, false, u"0123456789"), 60);
    // Whole pixels at every size.
    for (double size : {9.0, 10.5, 14.0, 18.0, 30.0}) {
        const double w = swf::render::deviceLineWidth("_sans", size, false, false, u"quick brown fox");
        EXPECT_EQ(w, std::round(w)) << size;
        EXPECT_GT(w, 0) << size;
    }
}

} // namespace

namespace {

// Device text in fields of 100 px, left, right and centred: it is drawn on whole pixels in hinted
// outlines (the upright stem of "H" is one dark column), and a right or centred line leaves one
// pixel more at its right than the room between the 2 px gutters.
TEST(Library, DeviceTextAlignsOnWholePixelsAndLeavesAPixelAtTheRight) {
    fixtures::MovieBuilder b(6, 300, 100);
    b.background(fixtures::rgb(0xFFFFFF));
    DefineFont2 font;
    font.id = b.nextId();
    font.name = "_sans";
    b.add(font);
    for (std::uint8_t align = 0; align < 3; ++align) {
        DefineEditText e;
        e.id = b.nextId();
        e.bounds = {0, 2000, 0, 400};
        e.fontId = font.id;
        e.fontHeight = 240;
        e.textColor = Rgba{0, 0, 0, 255};
        e.readOnly = e.noSelect = true;
        e.layout = DefineEditText::Layout{align, 0, 0, 0, 0};
        e.initialText = "Hello";
        b.add(e);
        b.place(std::uint16_t(1 + align), e.id, Matrix::translation(0, align * 600));
    }
    b.showFrame();
    auto movie = parseMovie(b.bytes());
    ASSERT_TRUE(movie.ok());
    swf::render::Library lib;
    lib.addMovie(*movie);
    const QImage img = swf::render::renderImage(swf::render::sceneAtFrame(*movie, lib, 1), QSize(300, 100))
                           .convertToFormat(QImage::Format_RGB32);
    // The first inked column of each field and how dark the darkest pixel there is.
    auto firstInk = [&](int top) {
        for (int x = 0; x < 100; ++x) {
            int darkest = 255;
            for (int y = top; y < top + 20; ++y)
                darkest = std::min(darkest, qGray(img.pixel(x, y)));
            if (darkest < 160)
                return std::pair{x, darkest};
        }
        return std::pair{-1, 255};
    };
    const double width = swf::render::deviceLineWidth("_sans", 12, false, false, u"Hello");
    ASSERT_GT(width, 20);
    const int free = 100 - 4 - int(width) - 1;
    const auto [left, leftDark] = firstInk(0);
    ASSERT_GE(left, 2);
    EXPECT_LT(leftDark, 40); // a whole dark column, not two grey ones
    EXPECT_EQ(firstInk(30).first, left + free);
    EXPECT_EQ(firstInk(60).first, left + (free + 1) / 2);
}

} // namespace

namespace {

// Device text under scales from nothing to ten thousand, on either axis, is drawn (or not) without
// failing; a field scaled to nothing shows no glyphs.
TEST(Library, DeviceTextUnderExtremeScalesIsDrawnWithoutFailing) {
    for (auto [sx, sy] : {std::pair{0.0, 0.0},
                          {1.0, 0.0},
                          {0.0, 1.0},
                          {1e-4, 1e-4},
                          {1e4, 1.0},
                          {1.0, 1e4},
                          {1e4, 1e4},
                          {0.001, 3.0}}) {
        fixtures::MovieBuilder b(6, 200, 100);
        b.background(fixtures::rgb(0xFFFFFF));
        DefineFont2 font;
        font.id = b.nextId();
        font.name = "_sans";
        b.add(font);
        DefineEditText e;
        e.id = b.nextId();
        e.bounds = {0, 2000, 0, 400};
        e.fontId = font.id;
        e.fontHeight = 240;
        e.textColor = Rgba{0, 0, 0, 255};
        e.readOnly = e.noSelect = e.wordWrap = e.multiline = true;
        e.initialText = "Hello wide world of text";
        b.add(e);
        Matrix m;
        m.scaleX = std::int32_t(std::clamp(sx * 65536, -2e9, 2e9));
        m.scaleY = std::int32_t(std::clamp(sy * 65536, -2e9, 2e9));
        b.place(1, e.id, m).showFrame();
        auto movie = parseMovie(b.bytes());
        ASSERT_TRUE(movie.ok());
        swf::render::Library lib;
        lib.addMovie(*movie);
        const QImage img =
            swf::render::renderImage(swf::render::sceneAtFrame(*movie, lib, 1), QSize(200, 100));
        EXPECT_EQ(img.size(), QSize(200, 100)) << sx << " x " << sy;
    }
}

} // namespace
