// What the scene builder and renderer draw of a playing movie: stage colour, script drawing,
// masks set by script, fields made by script, depth clashes. Movies come from our writer; each
// is played for a few frames and drawn at its own size (200 x 150).
#include "fixtures/avm1_assembler.h"
#include "fixtures/movie_builder.h"

#include "scene_play.h"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

using fixtures::Avm1Assembler;
using Code = swf::format::ActionCode;

namespace {

using Arg = std::variant<double, std::string>;

// obj.method(args...), the result dropped; obj is a variable path ("this", "_root.a").
Avm1Assembler &call(Avm1Assembler &a, const std::string &obj, const std::string &method,
                    std::vector<Arg> args = {}) {
    // Arguments go on in reverse, so the first one is nearest the top when CallMethod pops them
    // after the method name, the object and the count.
    for (auto it = args.rbegin(); it != args.rend(); ++it)
        std::visit([&](const auto &v) { a.push(v); }, *it);
    // The count, then the object and the method name; the call's result is popped.
    a.push(double(args.size()))
        .push(obj)
        .op(Code::GetVariable)
        .push(method)
        .op(Code::CallMethod)
        .op(Code::Pop);
    return a;
}

// obj.name = value.
Avm1Assembler &set(Avm1Assembler &a, const std::string &obj, const std::string &name, Arg value) {
    // SetMember pops the value, then the name, then the object, so they are pushed in that order.
    a.push(obj).op(Code::GetVariable).push(name);
    std::visit([&](const auto &v) { a.push(v); }, value);
    a.op(Code::SetMember);
    return a;
}

// A filled square drawn by script into the clip obj, in its own pixels.
Avm1Assembler &square(Avm1Assembler &a, const std::string &obj, double x, double y, double size, double rgb) {
    // Three lineTo calls only: endFill closes the path back to the moveTo point.
    call(a, obj, "beginFill", {rgb});
    call(a, obj, "moveTo", {x, y});
    call(a, obj, "lineTo", {x + size, y});
    call(a, obj, "lineTo", {x + size, y + size});
    call(a, obj, "lineTo", {x, y + size});
    return call(a, obj, "endFill");
}

// Opaque ARGB values; near compares only the red, green and blue channels.
constexpr QRgb kWhite = 0xFFFFFFFF, kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kGreen = 0xFF00FF00;

// The background is set three times: once for the movie, once in a sprite's first frame and once
// in the root's second frame. play(m, 2) reaches that second frame, and the stage is still the
// first colour, blue.
TEST(SceneTest, StageKeepsTheFirstBackgroundColour) {
    fixtures::MovieBuilder m(6, 200, 150, 12);
    m.background(fixtures::rgb(0x0000FF));
    fixtures::SpriteBuilder s;
    s.add(swf::format::SetBackgroundColor{fixtures::rgb(0xFF0000)}).showFrame();
    m.place(1, m.sprite(s));
    m.showFrame();
    m.add(swf::format::SetBackgroundColor{fixtures::rgb(0x00FF00)}).showFrame();
    EXPECT_TRUE(near(play(m, 2), 100, 75, kBlue));
}

TEST(SceneTest, ScriptDrawingLiesBelowChildrenAndLaterFillsOverEarlierLines) {
    fixtures::MovieBuilder m(6, 200, 150, 12);
    m.background(fixtures::rgb(0xFFFFFF));
    const auto green = m.rectangle({0, 400, 0, 400}, fixtures::solidFill(fixtures::rgb(0x00FF00)));
    Avm1Assembler a;
    // A 10 px green outline is drawn around both squares that follow.
    call(a, "this", "lineStyle", {10.0, double(0x00FF00)});
    square(a, "this", 0, 0, 100, 0x0000FF);
    // The red square spans 50..150 and overlaps the blue one, so at (100, 75) its fill lies over
    // the blue square's right outline.
    square(a, "this", 50, 50, 100, 0xFF0000);
    m.doAction(a.bytes());
    // Translated 1200 twips = 60 px, 400 twips = 20 px wide: the child spans 60..80 px, over both
    // fills.
    m.place(1, green, fixtures::scaled(1.0, 20 * 60, 20 * 60)); // a 20 px child over both fills
    m.showFrame();
    const QImage image = play(m);
    EXPECT_TRUE(near(image, 20, 20, kBlue));
    EXPECT_TRUE(near(image, 130, 130, kRed));
    EXPECT_TRUE(near(image, 100, 75, kRed)) << "the second fill covers the first one's line";
    EXPECT_TRUE(near(image, 65, 65, kGreen)) << "the placed child is over the drawing";
    // (0, 148) lies below the blue square (0..100) and left of the red one (50..150).
    EXPECT_TRUE(near(image, 0, 148, kWhite));
}

// beginFill without a colour (none given, or undefined) ends the fill and begins none: the
// square's outline is drawn, its inside is not.
// A line drawn outside any fill shows from its first segment on, a lone segment too.
TEST(SceneTest, ALoneLineSegmentIsDrawnWithItsStyle) {
    fixtures::MovieBuilder m(6, 200, 150, 12);
    m.background(fixtures::rgb(0xFFFFFF));
    Avm1Assembler a;
    // Thickness 4, red, alpha 100; no beginFill, so only lines are drawn.
    call(a, "this", "lineStyle", {4.0, double(0xFF0000), 100.0});
    call(a, "this", "moveTo", {20.0, 50.0});
    call(a, "this", "lineTo", {180.0, 50.0});
    // One segment at y 50 and two at y 100; the checks sample the lone one and each half of the
    // pair.
    call(a, "this", "moveTo", {20.0, 100.0});
    call(a, "this", "lineTo", {100.0, 100.0});
    call(a, "this", "lineTo", {180.0, 100.0});
    m.doAction(a.bytes()).showFrame();
    const QImage image = play(m);
    EXPECT_TRUE(near(image, 100, 50, kRed));
    EXPECT_TRUE(near(image, 60, 100, kRed));
    EXPECT_TRUE(near(image, 140, 100, kRed));
}

TEST(SceneTest, BeginFillWithoutAColourFillsNothing) {
    struct Case {
        const char *what;
        void (*begin)(Avm1Assembler &);
        QRgb inside;
    } cases[] = {
        {"no argument", [](Avm1Assembler &a) { call(a, "this", "beginFill"); }, kWhite},
        {"undefined colour",
         [](Avm1Assembler &a) {
             // beginFill(undefined, 50): the count 2 takes undefined first as the colour, then 50.
             a.push(50.0).pushUndefined().push(2.0).push("this").op(Code::GetVariable).push("beginFill");
             a.op(Code::CallMethod).op(Code::Pop);
         },
         kWhite},
        {"colour 0", [](Avm1Assembler &a) { call(a, "this", "beginFill", {0.0}); }, 0xFF000000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fixtures::MovieBuilder m(6, 200, 150, 12);
        m.background(fixtures::rgb(0xFFFFFF));
        Avm1Assembler a;
        // The red fill left open must neither fill the square nor carry over into the case's own
        // beginFill.
        call(a, "this", "beginFill", {double(0xFF0000)}); // a fill left open before
        call(a, "this", "lineStyle", {4.0, double(0x0000FF)});
        c.begin(a);
        call(a, "this", "moveTo", {20.0, 20.0});
        call(a, "this", "lineTo", {120.0, 20.0});
        call(a, "this", "lineTo", {120.0, 120.0});
        call(a, "this", "lineTo", {20.0, 120.0});
        call(a, "this", "lineTo", {20.0, 20.0});
        call(a, "this", "endFill");
        m.doAction(a.bytes()).showFrame();
        const QImage image = play(m);
        // The square's inside at (70, 70) and its top outline at (70, 20), 4 px thick.
        EXPECT_TRUE(near(image, 70, 70, c.inside));
        EXPECT_TRUE(near(image, 70, 20, kBlue));
    }
}

// beginGradientFill(type, colors, alphas, ratios, matrix) fills with the gradient the matrix
// places: a box {matrixType: "box", x, y, w, h, r} or the 3x3 form whose unit square is the
// gradient's; an unknown type or a missing array begins no fill.
TEST(SceneTest, BeginGradientFillDrawsTheGradientItsMatrixPlaces) {
    // colors [red, blue], alphas [100, 100], ratios [0, 255] over the square 20..120.
    auto gradientSquare = [](Avm1Assembler &a, const std::string &type, bool box, bool withRatios) {
        // A box object with six pairs: a gradient over 20..120 px both ways, not rotated.
        if (box) {
            a.push("matrixType").push("box").push("x").push(20.0).push("y").push(20.0);
            a.push("w").push(100.0).push("h").push(100.0).push("r").push(0.0).push(6.0).op(Code::InitObject);
        } else {
            // The 3x3 form scales the unit square by 100 and centres it at (70, 70); the
            // gradient's square -0.5..0.5 then spans 20..120, the same as the box.
            a.push("a").push(100.0).push("b").push(0.0).push("d").push(0.0).push("e").push(100.0);
            a.push("g").push(70.0).push("h").push(70.0).push(6.0).op(Code::InitObject);
        }
        // Ratios [0, 255], pushed in reverse; without them an undefined argument takes their
        // place.
        if (withRatios)
            a.push(255.0).push(0.0).push(2.0).op(Code::InitArray);
        else
            a.pushUndefined();
        a.push(100.0).push(100.0).push(2.0).op(Code::InitArray);
        // Blue goes on first so that element 0 is red, and red is the colour at ratio 0.
        a.push(double(0x0000FF)).push(double(0xFF0000)).push(2.0).op(Code::InitArray);
        // Pushed last, the type is the first argument, then colors, alphas, ratios and the matrix.
        a.push(type).push(5.0).push("this").op(Code::GetVariable).push("beginGradientFill");
        a.op(Code::CallMethod).op(Code::Pop);
        call(a, "this", "moveTo", {20.0, 20.0});
        call(a, "this", "lineTo", {120.0, 20.0});
        call(a, "this", "lineTo", {120.0, 120.0});
        call(a, "this", "lineTo", {20.0, 120.0});
        call(a, "this", "endFill");
    };
    struct Case {
        const char *what;
        std::string type;
        bool box, withRatios;
        // At y 70, x 20 is the gradient's start and x 119 its end; a radial one is at ratio 255 on
        // both sides, 50 px from the centre.
        QRgb left, right; // at x 20 and 119
    } cases[] = {
        {"linear, box", "linear", true, true, kRed, kBlue},
        {"linear, 3x3 matrix", "linear", false, true, kRed, kBlue},
        {"radial: the same colour either side", "radial", true, true, kBlue, kBlue},
        {"unknown type", "conic", true, true, kWhite, kWhite},
        {"no ratios", "linear", true, false, kWhite, kWhite},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fixtures::MovieBuilder m(6, 200, 150, 12);
        m.background(fixtures::rgb(0xFFFFFF));
        Avm1Assembler a;
        gradientSquare(a, c.type, c.box, c.withRatios);
        m.doAction(a.bytes()).showFrame();
        const QImage image = play(m);
        EXPECT_TRUE(near(image, 20, 70, c.left));
        EXPECT_TRUE(near(image, 119, 70, c.right));
        // At x 70, halfway across, red and blue are each about 128, give or take 12.
        if (c.type == "linear" && c.withRatios) {
            const QRgb mid = image.pixel(70, 70);
            EXPECT_NEAR(qRed(mid), 128, 12);
            EXPECT_NEAR(qBlue(mid), 128, 12);
        }
    }
}

// The player reads each stop's colour, alpha and ratio in turn into one value, so an element an
// array does not have leaves the value before it; colours count only as numbers, an alpha that is
// no number is 0, a ratio outside 0..255 begins no fill, a ratio below the one before stands at it,
// and no stops at all fill solid black. A linear box gradient over 20..120 px, left to right.
TEST(SceneTest, BeginGradientFillReadsEachStopsValuesInTurn) {
    using El = std::variant<std::monostate, double, std::string>; // monostate: undefined
    struct List {
        std::vector<El> elements;
        // An object whose length is set but which has no elements, so reading any element gives
        // nothing.
        int lengthOnly = -1; // >= 0: an object {length: n} without elements
    };
    auto push = [](Avm1Assembler &a, const List &l) {
        if (l.lengthOnly >= 0) {
            // InitObject with one pair: {length: n}.
            a.push("length").push(double(l.lengthOnly)).push(1.0).op(Code::InitObject);
            return;
        }
        for (auto it = l.elements.rbegin(); it != l.elements.rend(); ++it) {
            if (std::holds_alternative<double>(*it))
                a.push(std::get<double>(*it));
            else if (std::holds_alternative<std::string>(*it))
                a.push(std::get<std::string>(*it));
            else
                a.pushUndefined();
        }
        a.push(double(l.elements.size())).op(Code::InitArray);
    };
    const double blue = 0x0000FF, red = 0xFF0000, green = 0x00FF00;
    // Colour 0x000040 at 64 % over white gives red 255 × 0.36 ≈ 92 and blue 64 × 0.64 + 255 × 0.36
    // ≈ 133, which is kFaintNavy.
    const QRgb kBlack = 0xFF000000, kFaintNavy = qRgb(92, 92, 133);
    struct Case {
        const char *what;
        List colors, alphas, ratios;
        // A middle of 0 leaves that point unchecked. With ratios (100, 100) or (200, then 100
        // standing at 200), x 50 at ratio 30 / 100 × 255 ≈ 76 is still in the first stop, blue.
        QRgb left, middle, right; // at x 20, 50 and 119
    } cases[] = {
        {"plain arrays", {{blue, green}}, {{100.0, 100.0}}, {{0.0, 255.0}}, kBlue, 0, kGreen},
        {"absent alphas take the colours' values: 0x40 is 64 %",
         {{64.0, red}},
         {{}, 2},
         {{0.0, 255.0}},
         kFaintNavy,
         0,
         kRed},
        {"absent ratios take the alphas' values",
         {{blue, green}},
         {{100.0, 100.0}},
         {{}, 2},
         kBlue,
         kBlue,
         kGreen},
        {"a colour that is no number is black",
         {{std::string("255"), green}},
         {{100.0, 100.0}},
         {{0.0, 255.0}},
         kBlack,
         0,
         kGreen},
        {"an undefined alpha is transparent",
         {{blue, green}},
         {{std::monostate{}, 100.0}},
         {{0.0, 255.0}},
         kWhite,
         0,
         kGreen},
        {"a ratio past 255 begins no fill",
         {{blue, green}},
         {{100.0, 100.0}},
         {{0.0, 256.0}},
         kWhite,
         kWhite,
         kWhite},
        {"a ratio below 0 begins no fill",
         {{blue, green}},
         {{100.0, 100.0}},
         {{-1.0, 255.0}},
         kWhite,
         kWhite,
         kWhite},
        {"a fraction of a ratio is dropped",
         {{blue, green}},
         {{100.0, 100.0}},
         {{0.0, 255.8}},
         kBlue,
         0,
         kGreen},
        {"a ratio below the one before stands at it",
         {{blue, green}},
         {{100.0, 100.0}},
         {{200.0, 100.0}},
         kBlue,
         kBlue,
         kGreen},
        {"no stops: solid black", {{}}, {{}}, {{}}, kBlack, kBlack, kBlack},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fixtures::MovieBuilder m(6, 200, 150, 12);
        m.background(fixtures::rgb(0xFFFFFF));
        Avm1Assembler a;
        // The box matrix, then ratios, alphas and colours, so that colours come right after the
        // type.
        a.push("matrixType").push("box").push("x").push(20.0).push("y").push(20.0);
        a.push("w").push(100.0).push("h").push(100.0).push("r").push(0.0).push(6.0).op(Code::InitObject);
        push(a, c.ratios);
        push(a, c.alphas);
        push(a, c.colors);
        a.push("linear").push(5.0).push("this").op(Code::GetVariable).push("beginGradientFill");
        a.op(Code::CallMethod).op(Code::Pop);
        call(a, "this", "moveTo", {20.0, 20.0});
        call(a, "this", "lineTo", {120.0, 20.0});
        call(a, "this", "lineTo", {120.0, 120.0});
        call(a, "this", "lineTo", {20.0, 120.0});
        call(a, "this", "endFill");
        m.doAction(a.bytes()).showFrame();
        const QImage image = play(m);
        EXPECT_TRUE(near(image, 20, 70, c.left));
        if (c.middle) {
            EXPECT_TRUE(near(image, 50, 70, c.middle));
        }
        EXPECT_TRUE(near(image, 119, 70, c.right));
    }
}

// A SWF 5 movie has no drawing methods, so the square's calls draw nothing and the stage stays
// white.
TEST(SceneTest, Swf5MoviesHaveNoDrawingMethods) {
    fixtures::MovieBuilder m(5, 200, 150, 12);
    m.background(fixtures::rgb(0xFFFFFF));
    Avm1Assembler a;
    square(a, "this", 0, 0, 100, 0xFF0000);
    m.doAction(a.bytes()).showFrame();
    EXPECT_TRUE(near(play(m), 50, 50, kWhite));
}

// a: a red square (20..120 px); m: a blue square (50..80 px), a's mask when set.
Avm1Assembler maskedPair() {
    Avm1Assembler a;
    call(a, "this", "createEmptyMovieClip", {std::string("a"), 1.0});
    call(a, "this", "createEmptyMovieClip", {std::string("m"), 2.0});
    // a is at depth 1 and m at depth 2, above it; without masking, m's blue would cover a's red at
    // (60, 60).
    square(a, "a", 20, 20, 100, 0xFF0000);
    square(a, "m", 50, 50, 30, 0x0000FF);
    return a;
}

TEST(SceneTest, SetMaskShowsTheMaskeeThroughTheMaskWhichIsNotDrawn) {
    struct Case {
        const char *what;
        void (*after)(Avm1Assembler &);
        QRgb inside, outside; // at (60, 60) and (30, 30)
    } cases[] = {
        {"masked", [](Avm1Assembler &) {}, kRed, kWhite},
        {"mask removed", [](Avm1Assembler &a) { call(a, "m", "removeMovieClip"); }, kRed, kRed},
        {"maskee removed", [](Avm1Assembler &a) { call(a, "a", "removeMovieClip"); }, kBlue, kWhite},
        {"mask cleared",
         [](Avm1Assembler &a) {
             // a.setMask(null), with one argument.
             a.pushNull()
                 .push(1.0)
                 .push("a")
                 .op(Code::GetVariable)
                 .push("setMask")
                 .op(Code::CallMethod)
                 .op(Code::Pop);
         },
         kBlue, kRed},
    };
    for (const Case &c : cases) {
        fixtures::MovieBuilder m(6, 200, 150, 12);
        m.background(fixtures::rgb(0xFFFFFF));
        Avm1Assembler a = maskedPair();
        // a.setMask(m): the clip m itself is passed, not its name.
        a.push("m").op(Code::GetVariable).push(1.0).push("a").op(Code::GetVariable).push("setMask");
        a.op(Code::CallMethod).op(Code::Pop);
        c.after(a);
        m.doAction(a.bytes()).showFrame();
        const QImage image = play(m);
        EXPECT_TRUE(near(image, 60, 60, c.inside)) << c.what;
        EXPECT_TRUE(near(image, 30, 30, c.outside)) << c.what;
    }
}

// Clip c, at depth 1 with clipDepth 5, masks the big red square at depth 2. Red lies above c, so
// at (15, 15) red covers c's blue either way; at (50, 50), outside c's 30 px square, red shows
// only once setMask(null) has ended the clipping.
TEST(SceneTest, SetMaskEndsMaskingByClipDepth) {
    fixtures::MovieBuilder m(6, 200, 150, 12);
    m.background(fixtures::rgb(0xFFFFFF));
    const auto small = m.rectangle({0, 600, 0, 600}, fixtures::solidFill(fixtures::rgb(0x0000FF)));
    const auto big = m.rectangle({0, 2000, 0, 2000}, fixtures::solidFill(fixtures::rgb(0xFF0000)));
    fixtures::SpriteBuilder s;
    s.place(1, small).showFrame();
    const auto maskClip = m.sprite(s);
    swf::format::PlaceObject2 mask;
    mask.depth = 1;
    mask.characterId = maskClip;
    mask.clipDepth = 5;
    mask.name = "c";
    m.add(mask);
    m.place(2, big);
    Avm1Assembler a;
    a.pushNull().push(1.0).push("c").op(Code::GetVariable).push("setMask").op(Code::CallMethod).op(Code::Pop);
    m.doAction(a.bytes()).showFrame();
    const QImage image = play(m);
    EXPECT_TRUE(near(image, 15, 15, kRed)) << "the red square is no longer clipped to c";
    EXPECT_TRUE(near(image, 50, 50, kRed));
}

TEST(SceneTest, FieldsMadeByScriptDrawTheirBackgroundUnlessMirrored) {
    struct Case {
        const char *what;
        double xscale, yscale;
        QRgb inside;
    } cases[] = {
        {"plain", 100, 100, kBlue},
        {"scaled", 200, 50, kBlue},
        {"mirrored across", -100, 100, kWhite},
        {"mirrored down", 100, -100, kWhite},
    };
    for (const Case &c : cases) {
        fixtures::MovieBuilder m(6, 200, 150, 12);
        m.background(fixtures::rgb(0xFFFFFF));
        Avm1Assembler a;
        // createTextField(name, depth, x, y, width, height): t spans 50..90 px both ways.
        call(a, "this", "createTextField", {std::string("t"), 1.0, 50.0, 50.0, 40.0, 40.0});
        set(a, "t", "background", 1.0);
        set(a, "t", "backgroundColor", double(0x0000FF));
        set(a, "t", "_xscale", c.xscale);
        set(a, "t", "_yscale", c.yscale);
        m.doAction(a.bytes()).showFrame();
        const QImage image = play(m);
        EXPECT_TRUE(near(image, 55, 55, c.inside)) << c.what;
    }
}

// Alpha does not reach a field of system-font text, its background included: with _alpha 30 on
// the field, and on its parent, it is drawn opaque; a drawing beside it fades.
TEST(SceneTest, SystemFontFieldsIgnoreAlpha) {
    // First the field is faded, then the root that holds it and the drawing.
    for (const char *faded : {"t", "_root"}) {
        SCOPED_TRACE(faded);
        fixtures::MovieBuilder m(6, 200, 150, 12);
        m.background(fixtures::rgb(0xFFFFFF));
        Avm1Assembler a;
        call(a, "this", "createTextField", {std::string("t"), 1.0, 50.0, 50.0, 40.0, 40.0});
        set(a, "t", "background", 1.0);
        set(a, "t", "backgroundColor", double(0x0000FF));
        square(a, "this", 120, 50, 40, 0x0000FF);
        set(a, faded, "_alpha", 30.0);
        m.doAction(a.bytes()).showFrame();
        const QImage image = play(m);
        EXPECT_TRUE(near(image, 70, 70, kBlue));
        // At _alpha 30, blue over white gives red and green 255 × 0.7 ≈ 178 = 0xB2 and blue 255,
        // which is 0xB2B2FF. Fading only t leaves the drawing blue.
        EXPECT_TRUE(near(image, 140, 70, std::string(faded) == "t" ? kBlue : 0xFFB2B2FF));
    }
}

// A field given markup by script draws each stretch in the colour and font the markup gave it:
// a face the markup names is the movie's embedded font of that name.
TEST(SceneTest, MarkupFieldsDrawEachStretchInItsFormatAndFont) {
    fixtures::MovieBuilder m(6, 200, 150, 12);
    m.background(fixtures::rgb(0xFFFFFF));
    // Each font has a single glyph: "a" in Lesson Sans, "b" in Other.
    const std::uint16_t own = m.embeddedFont("Lesson Sans", u"a");
    m.embeddedFont("Other", u"b");
    fixtures::EditTextOptions o;
    o.fontId = own;
    o.fontHeight = 800; // 40 px: glyph boxes 23 px wide, 27 px apart
    o.html = true;
    o.useOutlines = true;
    o.widthTwips = 3800;
    o.heightTwips = 1000;
    m.place(1, m.editText(o), {}, std::string("t"));
    Avm1Assembler a;
    set(a, "t", "htmlText",
        std::string("a<font color='#ff0000'>a</font><font face='Other' color='#0000ff'>b</font>"));
    m.doAction(a.bytes()).showFrame();
    const QImage image = play(m);
    // The three glyphs' boxes sit 27 px apart: the unstyled "a" at x 15 in the default black, the
    // red "a" at x 42 and the "b" from Other at x 69.
    EXPECT_TRUE(near(image, 15, 20, 0xFF000000));
    EXPECT_TRUE(near(image, 42, 20, kRed));
    EXPECT_TRUE(near(image, 69, 20, kBlue));
}

// A field of the movie's own that a script gives another width draws its box that wide.
TEST(SceneTest, AResizedFieldDrawsItsBoxOfNow) {
    for (double width : {100.0, 180.0}) {
        fixtures::MovieBuilder m(6, 200, 150, 12);
        m.background(fixtures::rgb(0x0000FF));
        fixtures::EditTextOptions o;
        // A 100 x 30 px field; _width 180 stretches its white box past x 150, while _width 100
        // leaves the blue stage showing there.
        o.fontId = m.deviceFont("_sans");
        o.widthTwips = 2000;
        o.heightTwips = 600;
        o.border = true; // and a white background
        m.place(1, m.editText(o), {}, std::string("t"));
        Avm1Assembler a;
        set(a, "t", "_width", width);
        m.doAction(a.bytes()).showFrame();
        const QImage image = play(m);
        EXPECT_TRUE(near(image, 50, 15, kWhite)) << width;
        EXPECT_TRUE(near(image, 150, 15, width > 150 ? kWhite : kBlue)) << width;
    }
}

TEST(SceneTest, RootColourTransformTintsTheStage) {
    fixtures::MovieBuilder m(6, 200, 150, 12);
    m.background(fixtures::rgb(0xFFFFFF));
    // 4000 x 3000 twips covers the whole 200 x 150 px stage in blue.
    const auto blue = m.rectangle({0, 4000, 0, 3000}, fixtures::solidFill(fixtures::rgb(0x0000FF)));
    m.place(1, blue);
    Avm1Assembler a;
    // new Color(this).setTransform({rb: 255, bb: -255})
    a.push("c")
        .push("this")
        .op(Code::GetVariable)
        .push(1.0)
        .push("Color")
        .op(Code::NewObject)
        .op(Code::DefineLocal);
    // {rb: 255, bb: -255}: red is raised to full and blue removed, so the blue stage reads as red.
    a.push("rb").push(255.0).push("bb").push(-255.0).push(2.0).op(Code::InitObject);
    a.push(1.0).push("c").op(Code::GetVariable).push("setTransform").op(Code::CallMethod).op(Code::Pop);
    m.doAction(a.bytes()).showFrame();
    EXPECT_TRUE(near(play(m), 100, 75, kRed));
}

TEST(SceneTest, PlacingOnATakenDepthKeepsTheFirstFromSwf6) {
    {
        fixtures::MovieBuilder m(6, 200, 150, 12);
        m.background(fixtures::rgb(0xFFFFFF));
        const auto red = m.rectangle({0, 1000, 0, 1000}, fixtures::solidFill(fixtures::rgb(0xFF0000)));
        const auto blue = m.rectangle({0, 1000, 0, 1000}, fixtures::solidFill(fixtures::rgb(0x0000FF)));
        // Frame 2 places blue at depth 1, which red already holds; from SWF 6 red stays there.
        m.place(1, red).showFrame();
        m.place(1, blue).showFrame();
        // Stop in frame 3, so that play(m, 3) ends on it rather than looping back to frame 1.
        m.doAction(Avm1Assembler().op(Code::Stop).bytes()).showFrame();
        const QImage image = play(m, 3);
        EXPECT_TRUE(near(image, 25, 25, kRed));
    }
}

TEST(SceneTest, TheFocusedClipIsFramedInYellowWhileFocusRectIsOn) {
    constexpr QRgb kYellow = 0xFFFFFF00;
    for (bool focusRect : {true, false}) {
        fixtures::MovieBuilder m(6, 200, 150, 12);
        Avm1Assembler a;
        call(a, "this", "createEmptyMovieClip", {std::string("a"), 1.0});
        // a's square spans 50..100 px; the frame's samples fall just inside its left and right
        // edges.
        square(a, "a", 50, 50, 50, double(0x0000FF));
        if (!focusRect)
            set(a, "this", "_focusrect", 0.0);
        // Selection.setFocus(a), with the clip itself as the one argument.
        a.push("a").op(Code::GetVariable).push(1.0).push("Selection").op(Code::GetVariable);
        a.push("setFocus").op(Code::CallMethod).op(Code::Pop);
        m.doAction(a.bytes()).showFrame();
        const QImage image = play(m);
        EXPECT_TRUE(near(image, 51, 75, focusRect ? kYellow : kBlue)) << focusRect;
        EXPECT_TRUE(near(image, 98, 75, focusRect ? kYellow : kBlue)) << focusRect;
        EXPECT_TRUE(near(image, 60, 75, kBlue));
    }
}

} // namespace
