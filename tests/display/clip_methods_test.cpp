// MovieClip methods that read or change the display list: hitTest against bounds and against
// drawn fills, swapDepths and getDepth, and the text a field takes from objects.
#include "fixtures/avm1_assembler.h"
#include "fixtures/movie_builder.h"
#include "loaded_movie.h"

#include <gtest/gtest.h>

#include <functional>

using fixtures::Avm1Assembler;
using fixtures::MovieBuilder;
using Code = swf::format::ActionCode;

namespace {

// name.method(args...) with the arguments pushed by `args`, its result traced.
void traceCall(Avm1Assembler &a, const char *name, const char *method, int count,
               const std::function<void(Avm1Assembler &)> &args) {
    args(a);
    a.pushInt(count).push(name).op(Code::GetVariable).push(method).op(Code::CallMethod).op(Code::Trace);
}

void callMethod(Avm1Assembler &a, const char *name, const char *method, int count,
                const std::function<void(Avm1Assembler &)> &args) {
    args(a);
    a.pushInt(count).push(name).op(Code::GetVariable).push(method).op(Code::CallMethod).op(Code::Pop);
}

// A square from (x0, y0) to (x1, y1) filled in clip `name`.
void square(Avm1Assembler &a, const char *name, double x0, double y0, double x1, double y1) {
    callMethod(a, name, "beginFill", 1, [](Avm1Assembler &a) { a.pushInt(0xFF0000); });
    callMethod(a, name, "moveTo", 2, [&](Avm1Assembler &a) { a.push(y0).push(x0); });
    for (auto [x, y] : {std::pair{x0, y1}, std::pair{x1, y1}, std::pair{x1, y0}, std::pair{x0, y0}})
        callMethod(a, name, "lineTo", 2, [x = x, y = y](Avm1Assembler &a) { a.push(y).push(x); });
    callMethod(a, name, "endFill", 0, [](Avm1Assembler &) {});
}

} // namespace

TEST(ClipMethods, HitTestAgainstBoundsAndDrawnFills) {
    struct Case {
        double x, y;
        bool shape;
        const char *hit;
    };
    // A filled square 10..50 inside a clip, and a second one 30..70 in a clip of its own.
    const Case cases[] = {
        {5, 5, true, "false"},  {10, 10, true, "false"}, {15, 15, true, "true"},  {10, 10, false, "true"},
        {5, 5, false, "false"}, {49, 30, true, "true"},  {60, 60, true, "false"},
    };
    for (const Case &c : cases) {
        const auto traces = scriptTraces(6, [&](Avm1Assembler &a) {
            emptyClip(a, "a", 1);
            square(a, "a", 10, 10, 50, 50);
            traceCall(a, "a", "hitTest", 3,
                      [&](Avm1Assembler &a) { a.pushBool(c.shape).push(c.y).push(c.x); });
        });
        EXPECT_EQ(traces, std::vector<std::string>{c.hit}) << c.x << "," << c.y << " shape " << c.shape;
    }
    // Another clip by reference overlaps by bounds; a target path is not taken for one.
    const auto traces = scriptTraces(6, [](Avm1Assembler &a) {
        emptyClip(a, "a", 1);
        square(a, "a", 10, 10, 50, 50);
        emptyClip(a, "b", 2);
        square(a, "b", 30, 30, 70, 70);
        traceCall(a, "a", "hitTest", 1, [](Avm1Assembler &a) { a.push("b").op(Code::GetVariable); });
        traceCall(a, "a", "hitTest", 1, [](Avm1Assembler &a) { a.push("b"); });
    });
    EXPECT_EQ(traces, (std::vector<std::string>{"true", "false"}));
}

TEST(ClipMethods, SwapDepthsAndGetDepth) {
    struct Case {
        int version;
        std::function<void(Avm1Assembler &)> script;
        std::vector<std::string> traces;
    };
    auto depthOf = [](Avm1Assembler &a, const char *name) {
        traceCall(a, name, "getDepth", 0, [](Avm1Assembler &) {});
    };
    const Case cases[] = {
        // Without a depth nothing moves.
        {6,
         [&](Avm1Assembler &a) {
             emptyClip(a, "a", 1);
             callMethod(a, "a", "swapDepths", 0, [](Avm1Assembler &) {});
             depthOf(a, "a");
         },
         {"1"}},
        {6,
         [&](Avm1Assembler &a) {
             emptyClip(a, "a", 1);
             emptyClip(a, "b", 2);
             callMethod(a, "a", "swapDepths", 1, [](Avm1Assembler &a) { a.push("b").op(Code::GetVariable); });
             depthOf(a, "a");
             depthOf(a, "b");
         },
         {"2", "1"}},
        // A level's root has a depth from SWF 6 on, and takes the one it is given.
        {6,
         [&](Avm1Assembler &a) {
             depthOf(a, "this");
             callMethod(a, "this", "swapDepths", 1, [](Avm1Assembler &a) { a.pushInt(2); });
             depthOf(a, "this");
         },
         {"-16384", "2"}},
        {5, [&](Avm1Assembler &a) { depthOf(a, "this"); }, {"undefined"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(scriptTraces(c.version, c.script), c.traces) << "SWF " << c.version;
}

TEST(ClipMethods, FieldsTakeAnObjectsTextFromItsToString) {
    struct Case {
        std::function<void(Avm1Assembler &)> toStringResult;
        const char *text;
    };
    const Case cases[] = {
        {[](Avm1Assembler &a) { a.push("abc"); }, "abc"},
        {[](Avm1Assembler &a) { a.pushNull(); }, "[type Object]"},
        {[](Avm1Assembler &a) { a.pushInt(7); }, "[type Object]"},
    };
    for (const Case &c : cases) {
        const auto traces = scriptTraces(6, [&](Avm1Assembler &a) {
            a.push(20.0).push(100.0).pushInt(0).pushInt(0).pushInt(1).push("t").pushInt(6).push("this");
            a.op(Code::GetVariable).push("createTextField").op(Code::CallMethod).op(Code::Pop);
            a.push("o").pushInt(0).op(Code::InitObject).op(Code::SetVariable);
            a.push("o").op(Code::GetVariable).push("toString").beginFunction("", {});
            c.toStringResult(a);
            a.op(Code::Return).endFunction().op(Code::SetMember);
            a.push("t")
                .op(Code::GetVariable)
                .push("text")
                .push("o")
                .op(Code::GetVariable)
                .op(Code::SetMember);
            a.push("t").op(Code::GetVariable).push("text").op(Code::GetMember).op(Code::Trace);
        });
        EXPECT_EQ(traces, std::vector<std::string>{c.text});
    }
}

TEST(ClipMethods, SizingAClipWithNothingInItScalesItToNothing) {
    for (bool drawnFirst : {false, true}) {
        const auto traces = scriptTraces(6, [&](Avm1Assembler &a) {
            emptyClip(a, "a", 1);
            if (drawnFirst)
                square(a, "a", 0, 0, 100, 100);
            a.push("a").op(Code::GetVariable).push("_width").pushInt(200).op(Code::SetMember);
            if (!drawnFirst)
                square(a, "a", 0, 0, 100, 100);
            for (const char *p : {"_width", "_xscale"})
                a.push("a").op(Code::GetVariable).push(p).op(Code::GetMember).op(Code::Trace);
        });
        const std::vector<std::string> expected =
            drawnFirst ? std::vector<std::string>{"200", "200"} : std::vector<std::string>{"0", "0"};
        EXPECT_EQ(traces, expected) << (drawnFirst ? "drawn first" : "sized first");
    }
}

TEST(ClipMethods, FieldsMeasureTheirLinesWithTheHostsMeasure) {
    MovieBuilder mb(6);
    Avm1Assembler a;
    a.push(20.0).push(30.0).pushInt(0).pushInt(0).pushInt(1).push("t").pushInt(6).push("this");
    a.op(Code::GetVariable).push("createTextField").op(Code::CallMethod).op(Code::Pop);
    mb.doAction(a.bytes()).showFrame();
    LoadedMovie m(mb.bytes());
    std::vector<std::string> faces;
    m.player.setTextMeasure([&faces](const std::string &face, double sizePx, std::u16string_view line) {
        faces.push_back(face + " " + std::to_string(int(sizePx)));
        return 7.0 * double(line.size());
    });
    m.player.setVariable("t.text", "abc\rdefgh");
    EXPECT_EQ(m.player.getVariable("t.textWidth"), "35"); // the widest line
    EXPECT_EQ(m.player.getVariable("t.maxhscroll"), "9"); // past the field's 30 px less its gutters
    ASSERT_FALSE(faces.empty());
    EXPECT_EQ(faces.front(), "Times New Roman 12");
}

// textHeight is the height of the laid-out lines, with the field's leading between them: a line
// of device text is as high as the host's face is at that size, one of an embedded font as its
// layout's ascent and descent. The field's font names its text format's face.
TEST(ClipMethods, FieldsMeasureTheirTextHeightInTheirFont) {
    struct Case {
        bool embedded;
        const char *text;
        const char *height;
    };
    const Case cases[] = {
        {false, "abc", "18"}, {false, "a\rb", "38"}, {false, "", "0"},
        {true, "abc", "12"},  {true, "a\rb", "26"},  {true, "a\rb\rc", "40"},
    };
    for (const Case &c : cases) {
        MovieBuilder mb(6);
        const std::uint16_t font =
            c.embedded ? mb.embeddedFont("Lesson Sans", u"abc") : mb.deviceFont("_sans");
        fixtures::EditTextOptions o;
        o.fontId = font;
        o.fontHeight = 240; // 12 px
        o.multiline = true;
        o.useOutlines = c.embedded;
        const std::uint16_t field = mb.editText(o);
        Avm1Assembler a;
        a.pushInt(0).push("t").op(Code::GetVariable).push("getTextFormat").op(Code::CallMethod);
        a.push("font").op(Code::GetMember).op(Code::Trace);
        mb.place(1, field, {}, std::string("t")).doAction(a.bytes()).showFrame();
        LoadedMovie m(mb.bytes());
        EXPECT_EQ(m.traces, std::vector<std::string>{c.embedded ? "Lesson Sans" : "_sans"});
        std::vector<std::string> faces;
        m.player.setLineHeight([&faces](const std::string &face, double sizePx) {
            faces.push_back(face);
            return 1.5 * sizePx;
        });
        m.player.setVariable("t.text", c.text);
        EXPECT_EQ(m.player.getVariable("t.textHeight"), c.height)
            << c.text << (c.embedded ? " embedded" : "");
        if (!c.embedded && *c.text) {
            ASSERT_FALSE(faces.empty());
            EXPECT_EQ(faces.front(), "_sans");
        }
    }
}

// The display classes' methods of later players are there in older movies, hidden by the flag of
// their version: typeof gives undefined until ASSetPropFlags clears the flag, and then they work.
TEST(ClipMethods, MethodsOfLaterVersionsAreHiddenByTheirVersionFlag) {
    struct Case {
        int version;
        const char *klass, *method;
        int flag; // the version flag to clear
        const char *before, *after;
    };
    const Case cases[] = {
        {5, "MovieClip", "createEmptyMovieClip", 0x80, "undefined", "function"},
        {5, "MovieClip", "lineTo", 0x80, "undefined", "function"},
        {6, "MovieClip", "createEmptyMovieClip", 0x80, "function", "function"},
        {6, "MovieClip", "getNextHighestDepth", 0x400, "undefined", "function"},
        {7, "MovieClip", "getNextHighestDepth", 0x400, "function", "function"},
        {5, "Sound", "loadSound", 0x80, "undefined", "function"},
        {6, "Sound", "areSoundsInaccessible", 0x2000, "undefined", "function"},
        {6, "TextField", "replaceText", 0x400, "undefined", "function"},
        {7, "TextField", "replaceText", 0x400, "function", "function"},
        {6, "MovieClip", "play", 0x80, "function", "function"},
        // The button settings a clip inherits are there for every version.
        {5, "MovieClip", "enabled", 0x80, "boolean", "boolean"},
        {5, "MovieClip", "useHandCursor", 0x80, "boolean", "boolean"},
    };
    for (const Case &c : cases) {
        const auto traces = scriptTraces(c.version, [&](Avm1Assembler &a) {
            auto typeOfMethod = [&] {
                a.push(c.klass).op(Code::GetVariable).push("prototype").op(Code::GetMember);
                a.push(c.method).op(Code::GetMember).op(Code::TypeOf).op(Code::Trace);
            };
            typeOfMethod();
            a.pushInt(c.flag).pushInt(0).push(c.method);
            a.push(c.klass).op(Code::GetVariable).push("prototype").op(Code::GetMember);
            a.pushInt(4).push("ASSetPropFlags").op(Code::CallFunction).op(Code::Pop);
            typeOfMethod();
        });
        EXPECT_EQ(traces, (std::vector<std::string>{c.before, c.after}))
            << c.klass << "." << c.method << " in SWF " << c.version;
    }
    // An SWF 5 movie that shows itself the method can use it.
    const auto traces = scriptTraces(5, [](Avm1Assembler &a) {
        a.pushInt(0x80).pushInt(0).push("createEmptyMovieClip");
        a.push("MovieClip").op(Code::GetVariable).push("prototype").op(Code::GetMember);
        a.pushInt(4).push("ASSetPropFlags").op(Code::CallFunction).op(Code::Pop);
        emptyClip(a, "made", 1);
        a.push("made").op(Code::GetVariable).op(Code::TypeOf).op(Code::Trace);
    });
    EXPECT_EQ(traces, std::vector<std::string>{"movieclip"});
}

TEST(ClipMethods, WrappedFieldsBreakAWordWiderThanALineWhereItOverflows) {
    MovieBuilder mb(6);
    Avm1Assembler a;
    a.push(20.0).push(30.0).pushInt(0).pushInt(0).pushInt(1).push("t").pushInt(6).push("this");
    a.op(Code::GetVariable).push("createTextField").op(Code::CallMethod).op(Code::Pop);
    a.push("t").op(Code::GetVariable).push("wordWrap").pushBool(true).op(Code::SetMember);
    mb.doAction(a.bytes()).showFrame();
    LoadedMovie m(mb.bytes());
    // 7 px a character: three of them fit in the 26 px between the gutters; one line is shown.
    m.player.setTextMeasure(
        [](const std::string &, double, std::u16string_view line) { return 7.0 * double(line.size()); });
    const struct {
        const char *text;
        const char *maxscroll;
    } cases[] = {
        {"abc de", "2"},      // words that fit
        {"abcdefgh ij", "4"}, // abc|def|gh|ij: the next word does not fit after the last piece
        {"abcdefg h", "3"},   // abc|def|g h: it does
        {"ab cdefgh", "3"},   // ab|cde|fgh: the long word starts a line of its own
    };
    for (const auto &c : cases) {
        m.player.setVariable("t.text", c.text);
        EXPECT_EQ(m.player.getVariable("t.maxscroll"), c.maxscroll) << c.text;
    }
}

TEST(ClipMethods, GetBoundsInTheClipsOwnOrAnotherClipsCoordinates) {
    // A 2-pixel line from (0, 0) to (10, 0) reaches a pixel past its ends; the clip sits at
    // (30, 10) at twice the width. A clip with nothing in it has the same far corner everywhere.
    const auto traces = scriptTraces(6, [&](Avm1Assembler &a) {
        emptyClip(a, "a", 1);
        emptyClip(a, "e", 2);
        callMethod(a, "a", "lineStyle", 1, [](Avm1Assembler &a) { a.pushInt(2); });
        callMethod(a, "a", "moveTo", 2, [](Avm1Assembler &a) { a.pushInt(0).pushInt(0); });
        callMethod(a, "a", "lineTo", 2, [](Avm1Assembler &a) { a.pushInt(0).pushInt(10); });
        a.push("a").op(Code::GetVariable).push("_x").pushInt(30).op(Code::SetMember);
        a.push("a").op(Code::GetVariable).push("_y").pushInt(10).op(Code::SetMember);
        a.push("a").op(Code::GetVariable).push("_xscale").pushInt(200).op(Code::SetMember);
        auto bounds = [&](const char *clip, const char *space) {
            a.push("b");
            if (space)
                a.push(space).op(Code::GetVariable);
            a.pushInt(space ? 1 : 0).push(clip).op(Code::GetVariable).push("getBounds").op(Code::CallMethod);
            a.op(Code::SetVariable);
            for (const char *edge : {"xMin", "xMax", "yMin", "yMax"})
                a.push("b").op(Code::GetVariable).push(edge).op(Code::GetMember).op(Code::Trace);
        };
        bounds("a", nullptr);
        bounds("a", "_root");
        bounds("a", "a");
        bounds("e", "_root");
        a.push("a").op(Code::GetVariable).push("_width").op(Code::GetMember).op(Code::Trace);
    });
    const std::vector<std::string> expected = {
        "-1", "11", "-1", "1",          "28",         "52",         "9",          "11", "-1",
        "11", "-1", "1",  "6710886.35", "6710886.35", "6710886.35", "6710886.35", "24"};
    EXPECT_EQ(traces, expected);
}

TEST(ClipMethods, SizesAreWholeTwipsAndSizingARotatedClipScalesByTheBoxItShows) {
    const auto traces = scriptTraces(6, [&](Avm1Assembler &a) {
        emptyClip(a, "a", 1);
        square(a, "a", 0, 0, 100, 50);
        auto set = [&](const char *p, double v) {
            a.push("a").op(Code::GetVariable).push(p).push(v).op(Code::SetMember);
        };
        auto show = [&](const char *p) {
            a.push("a").op(Code::GetVariable).push(p).op(Code::GetMember).op(Code::Trace);
        };
        // Turned by 30 degrees the box is 111.60254 by 93.30127 pixels: whole twips read back.
        set("_rotation", 30);
        show("_width");
        show("_height");
        // Turned by 90 degrees the box is 50 wide: twice that doubles the clip's own width, which
        // the parent sees as height.
        set("_rotation", 90);
        set("_width", 100);
        for (const char *p : {"_xscale", "_yscale", "_width", "_height"})
            show(p);
        // A flipped clip sized again keeps the size it was given.
        set("_rotation", 0);
        set("_xscale", -100);
        set("_width", 50);
        show("_width");
    });
    EXPECT_EQ(traces, (std::vector<std::string>{"111.6", "93.3", "200", "100", "50", "200", "50"}));
}

TEST(ClipMethods, DrawnBoundsFollowCurvesAndIgnoreAMoveAlone) {
    const auto traces = scriptTraces(6, [&](Avm1Assembler &a) {
        emptyClip(a, "a", 1);
        emptyClip(a, "b", 2);
        // A curve from (0, 0) to (100, 0) pulled towards (50, 100) rises to 50.
        callMethod(a, "a", "moveTo", 2, [](Avm1Assembler &a) { a.pushInt(0).pushInt(0); });
        callMethod(a, "a", "curveTo", 4,
                   [](Avm1Assembler &a) { a.pushInt(0).pushInt(100).pushInt(100).pushInt(50); });
        callMethod(a, "b", "moveTo", 2, [](Avm1Assembler &a) { a.pushInt(5).pushInt(5); });
        for (const char *clip : {"a", "b"}) {
            a.push("r").pushInt(0).push(clip).op(Code::GetVariable).push("getBounds").op(Code::CallMethod);
            a.op(Code::SetVariable);
            for (const char *edge : {"yMin", "yMax"})
                a.push("r").op(Code::GetVariable).push(edge).op(Code::GetMember).op(Code::Trace);
        }
    });
    EXPECT_EQ(traces, (std::vector<std::string>{"0", "50", "6710886.35", "6710886.35"}));
}

TEST(ClipMethods, GetInstanceAtDepthTakesANumber) {
    // a at depth 0 and e at depth -1; getInstanceAtDepth(x) for x of each kind.
    struct Case {
        std::function<void(Avm1Assembler &)> depth;
        const char *found;
    };
    const Case cases[] = {
        {[](Avm1Assembler &a) { a.pushUndefined(); }, "undefined"},
        {[](Avm1Assembler &a) { a.pushNull(); }, "_level0.a"},
        {[](Avm1Assembler &a) { a.pushBool(false); }, "_level0.a"},
        {[](Avm1Assembler &a) { a.pushBool(true); }, "undefined"},
        {[](Avm1Assembler &a) { a.push(-0.5); }, "_level0.a"},
        {[](Avm1Assembler &a) { a.push(-1.0); }, "_level0.e"},
        {[](Avm1Assembler &a) { a.push("Hello"); }, "_level0.a"},
    };
    for (const Case &c : cases) {
        const auto traces = scriptTraces(7, [&](Avm1Assembler &a) {
            emptyClip(a, "a", 0);
            emptyClip(a, "e", -1);
            traceCall(a, "this", "getInstanceAtDepth", 1, c.depth);
        });
        EXPECT_EQ(traces, std::vector<std::string>{c.found});
    }
}
