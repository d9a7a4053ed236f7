// Clip properties written by SetProperty with values of every kind, variable-bound text fields,
// text measures and the TextSnapshot class.
#include "fixtures/avm1_assembler.h"
#include "fixtures/movie_builder.h"
#include "loaded_movie.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using fixtures::Avm1Assembler;
using fixtures::MovieBuilder;
using fixtures::SpriteBuilder;
using Code = swf::format::ActionCode;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Builds a one-frame movie of the given SWF version around the code, loads it and joins the traces
// with "|"; the separator depends on out being empty, so an empty first trace puts no "|" before
// the second.
std::string runScript(int version, const Avm1Assembler &code) {
    MovieBuilder mb(version);
    mb.doAction(code.bytes());
    mb.showFrame();
    LoadedMovie m(mb.bytes());
    std::string out;
    for (const std::string &t : m.traces)
        out += (out.empty() ? "" : "|") + t;
    return out;
}

// trace(t.member) of the field t.
void traceField(Avm1Assembler &a, const char *member) {
    a.push("t").op(Code::GetVariable).push(member).op(Code::GetMember).op(Code::Trace);
}

// t.member = the value `value` pushes.
void setField(Avm1Assembler &a, const char *member, const std::function<void(Avm1Assembler &)> &value) {
    // The object and member name go on the stack before the value, so SetMember finds them beneath
    // it; value may push any code, such as a NewObject sequence.
    a.push("t").op(Code::GetVariable).push(member);
    value(a);
    a.op(Code::SetMember);
}

} // namespace

// Each case first stores before, then the value, and traces the property read back, so a case
// whose value is not applied shows before; indices 0 and 1 are positions, and the others are
// labelled in the cases.
TEST(Properties, SetPropertyConvertsPerProperty) {
    using Push = std::function<void(Avm1Assembler &)>;
    auto number = [](double n) -> Push { return [n](Avm1Assembler &a) { a.push(n); }; };
    auto text = [](const char *s) -> Push { return [s](Avm1Assembler &a) { a.push(s); }; };
    Push object = [](Avm1Assembler &a) { a.push(0.0).push("Object").op(Code::NewObject); };
    struct Case {
        int version;
        int index;
        double before;
        Push value;
        const char *expected;
    };
    // Positions are kept in twentieths: 0.99 is 19.8 twips, cut toward zero to 19, reading 0.95;
    // -1.04 is -20.8, cut to -20, reading -1; in SWF 6, 1.06 becomes 21 twips, reading 1.05.
    const Case cases[] = {
        {5, 0, 0, number(kInf), "-107374182.4"}, // twips out of range: the integer indefinite
        {5, 1, 0, number(-kInf), "-107374182.4"},
        {5, 0, 3, text("abc"), "3"},     // NaN leaves it
        {5, 0, 0, number(0.99), "0.95"}, // a position drops the part of a twip toward zero
        {5, 1, 0, number(-1.04), "-1"},
        {6, 0, 0, number(1.06), "1.05"},
        {5, 6, 50, number(kInf), "0"}, // alpha keeps the low 16 bits of 8.8
        {5, 6, 50, number(25), "25"},
        {5, 7, 1, text("abc"), "true"}, // _visible is a number: NaN leaves it
        {5, 7, 1, number(0), "false"},
        {5, 7, 0, number(-kInf), "true"},
        {5, 7, 1, object, "true"},
        {6, 7, 1, text("0"), "false"},
        {5, 13, 0, number(2), "2"},    // _name
        {5, 16, 1, number(kInf), "2"}, // _highquality
        {5, 16, 1, number(-5), "1"},
        {5, 16, 1, number(0), "0"},
        {5, 16, 0, text("10x"), "0"},
        {5, 17, 1, number(0), "0"}, // _focusrect
        {5, 17, 1, object, "0"},
        {5, 17, 0, number(-5), "1"},
        {5, 18, 0, number(1.5), "1"}, // _soundbuftime
        {5, 18, 0, number(kInf), "-2147483648"},
        {5, 18, 7, text("z"), "7"},
    };
    for (const Case &c : cases) {
        Avm1Assembler a;
        // The target "" is the clip running the script, here the root.
        a.push("").push(double(c.index)).push(c.before).op(Code::SetProperty);
        a.push("").push(double(c.index));
        c.value(a);
        a.op(Code::SetProperty);
        a.push("").push(double(c.index)).op(Code::GetProperty).op(Code::Trace);
        EXPECT_EQ(runScript(c.version, a), c.expected) << "SWF " << c.version << " property " << c.index;
    }
}

// Both versions read null for c's own _focusrect until it is set, and setting c's to false leaves
// the root's reading true.
TEST(Properties, FromSwf6AClipMayOverrideTheFocusRectangle) {
    struct Case {
        int version;
        const char *expected; // c's, then after c._focusrect = false c's and the stage's
    };
    const Case cases[] = {{6, "null|false|true"}, {7, "null|false|true"}};
    for (const Case &c : cases) {
        const auto traces = scriptTraces(c.version, [](Avm1Assembler &a) {
            emptyClip(a, "c", 1);
            auto show = [&a](const char *target) {
                a.push(target).op(Code::GetVariable).push("_focusrect").op(Code::GetMember).op(Code::Trace);
            };
            show("c");
            a.push("c").op(Code::GetVariable).push("_focusrect").pushBool(false).op(Code::SetMember);
            show("c");
            show("_root");
        });
        std::string joined;
        for (const std::string &t : traces)
            joined += (joined.empty() ? "" : "|") + t;
        EXPECT_EQ(joined, c.expected) << "SWF " << c.version;
    }
}

// Property 19, set by name on the root, reads back through property 16 of the child clip as 2, and
// 16 set to 0 on the root reads back through 19 as "LOW"; an unrecognised name leaves it at "LOW",
// so both indices share one stage setting.
TEST(Properties, QualityIsOneSettingForTheStage) {
    Avm1Assembler a;
    a.push("").push(19.0).push("best").op(Code::SetProperty);
    a.push("_root.c").push(16.0).op(Code::GetProperty).op(Code::Trace);
    a.push("").push(16.0).push(0.0).op(Code::SetProperty);
    a.push("").push(19.0).op(Code::GetProperty).op(Code::Trace);
    a.push("").push(19.0).push("unknown").op(Code::SetProperty);
    a.push("").push(19.0).op(Code::GetProperty).op(Code::Trace);
    MovieBuilder mb(6);
    SpriteBuilder empty;
    empty.showFrame();
    // The clip is placed in the script's own frame, so _root.c exists when the script runs.
    mb.place(1, mb.sprite(empty), {}, "c");
    mb.doAction(a.bytes());
    mb.showFrame();
    LoadedMovie m(mb.bytes());
    EXPECT_EQ(m.traces, (std::vector<std::string>{"2", "LOW", "LOW"}));
}

// Frame 1 places the clip mc and the field f bound to _root.mc.v; frame 2 removes mc and then sets
// f.text to "kept"; frame 3 places a new mc and stops.
TEST(TextFields, BoundFieldsKeepTheirTextWhileTheVariablesClipIsGone) {
    MovieBuilder mb(6);
    SpriteBuilder empty;
    empty.showFrame();
    std::uint16_t clip = mb.sprite(empty);
    fixtures::EditTextOptions options;
    options.variableName = "_root.mc.v";
    options.initialText = "Hi";
    std::uint16_t field = mb.editText(options);
    mb.place(1, clip, {}, "mc");
    mb.place(2, field, {}, "f");
    mb.showFrame();
    mb.remove(1);
    mb.doAction(Avm1Assembler().setVar("f.text", "kept").bytes());
    mb.showFrame();
    mb.place(1, clip, {}, "mc");
    mb.doAction(Avm1Assembler().op(Code::Stop).bytes());
    mb.showFrame();
    LoadedMovie m(mb.bytes());
    swf::display::Player &p = m.player;
    EXPECT_EQ(p.getVariable("mc.v"), "Hi"); // the field's text initialises an undefined variable
    // While mc exists, writing the variable updates the field's text.
    p.setVariable("mc.v", "A");
    EXPECT_EQ(p.getVariable("f.text"), "A");
    p.advance(); // the clip is removed; the field takes its own text
    EXPECT_EQ(p.getVariable("f.text"), "kept");
    p.advance(); // a new clip without the variable: the field keeps its text
    EXPECT_EQ(p.getVariable("mc.v"), "");
    EXPECT_EQ(p.getVariable("f.text"), "kept");
    // The binding resumes once the new clip gets the variable.
    p.setVariable("mc.v", "B");
    EXPECT_EQ(p.getVariable("f.text"), "B");
    p.setVariable("f.variable", "w"); // a new binding starts from the initial text
    EXPECT_EQ(p.getVariable("f.text"), "Hi");
    EXPECT_EQ(p.getVariable("w"), "Hi");
}

// The plain object o is made in frame 1 and the field bound to o.v appears in frame 2, so the
// field reads o.v when the tick places it; later writes to o.v do not reach the field, while
// writes to the field's text do reach o.v.
TEST(TextFields, FieldsBoundToAPlainObjectTakeItsValueOnlyWhenBound) {
    MovieBuilder mb(6);
    fixtures::EditTextOptions options;
    options.variableName = "o.v";
    std::uint16_t field = mb.editText(options);
    Avm1Assembler a;
    // InitObject with one pair makes {v: "first"}, and DefineLocal stores it as o in the root.
    a.push("o").push("v").push("first").push(1.0).op(Code::InitObject).op(Code::DefineLocal);
    mb.doAction(a.bytes());
    mb.showFrame();
    mb.place(1, field, {}, "f");
    mb.doAction(Avm1Assembler().op(Code::Stop).bytes());
    mb.showFrame();
    LoadedMovie m(mb.bytes());
    swf::display::Player &p = m.player;
    p.advance();
    EXPECT_EQ(p.getVariable("f.text"), "first");
    p.setVariable("o.v", "second");
    EXPECT_EQ(p.getVariable("f.text"), "first");
    p.setVariable("f.text", "third");
    EXPECT_EQ(p.getVariable("o.v"), "third");
}

TEST(TextFields, HorizontalScrollStaysWithinWhatTheTextLeaves) {
    Avm1Assembler a;
    // Arguments last first give createTextField("t", 1, 0, 0, 10, 20), a field 10 wide and 20
    // high, called as a method with count 6, then the object and the method name.
    a.push(20.0).push(10.0).push(0.0).push(0.0).push(1.0).push("t").push(6.0).push("this");
    a.op(Code::GetVariable).push("createTextField").op(Code::CallMethod).op(Code::Pop);
    MovieBuilder mb(6);
    mb.doAction(a.bytes());
    mb.showFrame();
    LoadedMovie m(mb.bytes());
    swf::display::Player &p = m.player;
    p.setVariable("t.text", "1");
    // Text that fits gives a maximum of 0, so hscroll 5 comes back as 0.
    EXPECT_EQ(p.getVariable("t.maxhscroll"), "0");
    p.setVariable("t.hscroll", "5");
    EXPECT_EQ(p.getVariable("t.hscroll"), "0");
    p.setVariable("t.text", "a line much wider than its field");
    int max = std::stoi(*p.getVariable("t.maxhscroll"));
    EXPECT_GT(max, 100);
    EXPECT_GT(std::stoi(*p.getVariable("t.textWidth")), max);
    // Values are cut to whole numbers and held between 0 and maxhscroll: "1.5" gives 1, "-10" and
    // the non-number "x" give 0, and "99999" gives max.
    const std::pair<const char *, int> cases[] = {{"3", 3}, {"-10", 0}, {"1.5", 1}, {"99999", max}, {"x", 0}};
    for (const auto &[value, expected] : cases) {
        p.setVariable("t.hscroll", value);
        EXPECT_EQ(p.getVariable("t.hscroll"), std::to_string(expected)) << value;
    }
}

// Called as a function with no object; in SWF 5 typeof t reads movieclip and the value written to
// t.text also reads back as this.text, while in SWF 6 t is an object and this.text stays
// undefined.
TEST(TextFields, BeforeSwf6AFieldsNameReachesTheClipHoldingIt) {
    struct Case {
        int version;
        const char *expected; // typeof t | t.text | the clip's own text
    };
    const Case cases[] = {{5, "movieclip|a|a"}, {6, "object|a|undefined"}};
    for (const Case &c : cases) {
        Avm1Assembler a;
        a.push(20.0).push(10.0).push(0.0).push(0.0).push(1.0).push("t").push(6.0).push("createTextField");
        a.op(Code::CallFunction).op(Code::Pop);
        a.push("t").op(Code::GetVariable).op(Code::TypeOf).op(Code::Trace);
        a.push("t").op(Code::GetVariable).push("text").push("a").op(Code::SetMember);
        a.push("t").op(Code::GetVariable).push("text").op(Code::GetMember).op(Code::Trace);
        a.push("this").op(Code::GetVariable).push("text").op(Code::GetMember).op(Code::Trace);
        EXPECT_EQ(runScript(c.version, a), c.expected) << "SWF " << c.version;
    }
}

TEST(TextFields, OnlySwf8MoviesGetTheNewFieldBack) {
    struct Case {
        int version;
        const char *expected; // typeof what createTextField gives | typeof t
    };
    // createTextField returns the field only in SWF 8; typeof t reads movieclip in SWF 5 and
    // object from SWF 7.
    const Case cases[] = {{5, "undefined|movieclip"}, {7, "undefined|object"}, {8, "object|object"}};
    for (const Case &c : cases) {
        Avm1Assembler a;
        a.push(20.0).push(10.0).push(0.0).push(0.0).push(1.0).push("t").push(6.0).push("createTextField");
        a.op(Code::CallFunction).op(Code::TypeOf).op(Code::Trace);
        a.push("t").op(Code::GetVariable).op(Code::TypeOf).op(Code::Trace);
        EXPECT_EQ(runScript(c.version, a), c.expected) << "SWF " << c.version;
    }
}

TEST(TextFields, ARemovedFieldIsWhatItsPathNamesNow) {
    Avm1Assembler a;
    auto create = [&a] {
        a.push(20.0).push(10.0).push(0.0).push(0.0).push(1.0).push("t").push(6.0).push("createTextField");
        a.op(Code::CallFunction).op(Code::Pop);
    };
    auto typeOfHeld = [&a] { a.push("held").op(Code::GetVariable).op(Code::TypeOf).op(Code::Trace); };
    create();
    // held keeps the value t names at this point, so the later reads show what that reference
    // resolves to after removal.
    a.push("held").push("t").op(Code::GetVariable).op(Code::DefineLocal);
    typeOfHeld();
    a.pushInt(0).push("t").op(Code::GetVariable).push("removeTextField").op(Code::CallMethod).op(Code::Pop);
    typeOfHeld(); // naming nothing, it counts as a clip
    create();
    // A new field named t in the same place makes held read as an object again, so the reference
    // follows the name rather than the removed field.
    typeOfHeld();
    EXPECT_EQ(runScript(6, a), "object|movieclip|object");
}

// removeTextField removes text fields only: a clip that borrows it stays.
TEST(TextFields, RemoveTextFieldLeavesClipsThatBorrowIt) {
    Avm1Assembler a;
    // Arguments last first: createEmptyMovieClip("c", 10); the next three lines copy
    // TextField.prototype.removeTextField onto c before it is called on c with no arguments.
    a.push(10.0).push("c").push(2.0).push("createEmptyMovieClip").op(Code::CallFunction).op(Code::Pop);
    a.push("c").op(Code::GetVariable).push("removeTextField");
    a.push("TextField").op(Code::GetVariable).push("prototype").op(Code::GetMember);
    a.push("removeTextField").op(Code::GetMember).op(Code::SetMember);
    a.pushInt(0).push("c").op(Code::GetVariable).push("removeTextField").op(Code::CallMethod).op(Code::Pop);
    a.push("c").op(Code::GetVariable).push("_name").op(Code::GetMember).op(Code::Trace);
    EXPECT_EQ(runScript(6, a), "c");
}

TEST(TextFields, MembersConvertWhatIsStored) {
    using Push = std::function<void(Avm1Assembler &)>;
    auto text = [](const char *s) -> Push { return [s](Avm1Assembler &a) { a.push(s); }; };
    auto number = [](double n) -> Push { return [n](Avm1Assembler &a) { a.push(n); }; };
    auto boolean = [](bool b) -> Push { return [b](Avm1Assembler &a) { a.pushBool(b); }; };
    Push object = [](Avm1Assembler &a) { a.push(0.0).push("Object").op(Code::NewObject); };
    struct Case {
        const char *member;
        std::vector<Push> values; // stored in turn; the last one is read back
        const char *expected;
    };
    // autoSize takes true as "left" and its names in any case, while an unknown name such as
    // "middle" or the number 1 gives "none"; type changes for "dynamic" and "input" but ignores
    // "static"; maxChars cuts 7.9 to 7 and turns an object into null; an empty restrict reads null
    // on a new field but "" after "abc", and a number is kept as its text "-0.5".
    const Case cases[] = {
        {"autoSize", {boolean(true)}, "left"},
        {"autoSize", {text("center")}, "center"},
        {"autoSize", {text("center"), text("middle")}, "none"},
        {"autoSize", {number(1)}, "none"},
        {"autoSize", {text("Right")}, "right"}, // the names in any case
        {"condenseWhite", {text("1")}, "true"},
        {"condenseWhite", {text("yes")}, "false"},
        {"mouseWheelEnabled", {object}, "true"},
        {"embedFonts", {number(0.5)}, "true"},
        {"restrict", {text("")}, "null"}, // no characters leave no restriction
        {"restrict", {text("abc"), text("")}, ""},
        {"restrict", {number(-0.5)}, "-0.5"},
        {"type", {text("input")}, "input"},
        {"type", {text("input"), text("static")}, "input"},
        {"type", {text("input"), text("dynamic")}, "dynamic"},
        {"type", {text("INPUT")}, "input"},
        {"styleSheet", {object, number(3)}, "undefined"},
        {"maxChars", {object}, "null"},
        {"maxChars", {number(7.9)}, "7"},
        {"variable", {text("")}, "null"},
    };
    // Each case builds its own movie and field, so no stored value carries over from an earlier
    // case.
    for (const Case &c : cases) {
        Avm1Assembler a;
        a.push(20.0).push(10.0).push(0.0).push(0.0).push(1.0).push("t").push(6.0).push("createTextField");
        a.op(Code::CallFunction).op(Code::Pop);
        for (const Push &value : c.values) {
            a.push("t").op(Code::GetVariable).push(c.member);
            value(a);
            a.op(Code::SetMember);
        }
        a.push("t").op(Code::GetVariable).push(c.member).op(Code::GetMember).op(Code::Trace);
        EXPECT_EQ(runScript(6, a), c.expected) << c.member << " -> " << c.expected;
    }
}

TEST(TextFields, CreatedInWholePixelsAndSizedWithoutScaling) {
    // createTextField("t", 1, 1.7, 2.2, 100.9, 20.5): the box is whole pixels. A width given to
    // the field is its own; at twice the width scale it sees twice that.
    Avm1Assembler a;
    a.push(20.5).push(100.9).push(2.2).push(1.7).push(1.0).push("t").push(6.0).push("createTextField");
    a.op(Code::CallFunction).op(Code::Pop);
    auto show = [&](const char *p) { traceField(a, p); };
    auto set = [&](const char *p, double v) { setField(a, p, [v](Avm1Assembler &b) { b.push(v); }); };
    for (const char *p : {"_x", "_y", "_width", "_height"})
        show(p);
    set("_width", 50);
    show("_width");
    show("_xscale");
    set("_xscale", 200);
    show("_width");
    set("_height", 30);
    show("_height");
    show("_yscale");
    // The box rounds 1.7, 2.2, 100.9 and 20.5 down to 1, 2, 100 and 20; setting _width to 50
    // leaves _xscale at 100, at _xscale 200 the width reads 100, twice 50, and _height 30 likewise
    // leaves _yscale at 100.
    EXPECT_EQ(runScript(6, a), "1|2|100|20|50|100|100|30|100");
}

TEST(TextFields, ScrollStaysWithinTheLinesAndAnAutosizedFieldScrollsBackWhenLaidOut) {
    Avm1Assembler a;
    a.push(25.0).push(50.0).push(0.0).push(0.0).push(1.0).push("t").push(6.0).push("createTextField");
    a.op(Code::CallFunction).op(Code::Pop);
    auto set = [&a](const char *member, const std::function<void(Avm1Assembler &)> &value) {
        setField(a, member, value);
    };
    auto trace = [&a](const char *member) { traceField(a, member); };
    set("wordWrap", [](Avm1Assembler &a) { a.pushBool(true); });
    set("text", [](Avm1Assembler &a) { a.push("Hello World"); }); // two lines, one shown
    // maxscroll reads 2, the wrapped text's two lines in a field 50 wide and 25 high.
    trace("maxscroll");
    set("scroll", [](Avm1Assembler &a) { a.push(5.0); });
    // Scroll 5 is held to the last line, 2, bottomScroll is 2 as one line is shown, and scroll 0
    // is then raised to 1.
    trace("scroll");
    trace("bottomScroll");
    set("scroll", [](Avm1Assembler &a) { a.push(0.0); });
    trace("scroll");
    set("scroll", [](Avm1Assembler &a) { a.push(2.0); });
    set("wordWrap", [](Avm1Assembler &a) { a.pushBool(false); });
    set("autoSize", [](Avm1Assembler &a) { a.pushBool(true); });
    trace("scroll"); // not laid out yet
    // Reading _x, traced as 0, lays the autosized unwrapped text out on one line, after which
    // scroll falls back to 1.
    trace("_x");
    trace("scroll");
    EXPECT_EQ(runScript(6, a), "2|2|2|1|2|0|1");
}

TEST(TextFields, TheLayoutIsKeptUntilTheTextOrItsFormatChanges) {
    Avm1Assembler a;
    a.push(25.0).push(50.0).push(0.0).push(0.0).push(1.0).push("t").push(6.0).push("createTextField");
    a.op(Code::CallFunction).op(Code::Pop);
    auto set = [&a](const char *member, const std::function<void(Avm1Assembler &)> &value) {
        setField(a, member, value);
    };
    auto trace = [&a](const char *member) { traceField(a, member); };
    auto wrap = [&set](bool on) { set("wordWrap", [on](Avm1Assembler &a) { a.pushBool(on); }); };
    auto text = [&set](const char *s) { set("text", [s](Avm1Assembler &a) { a.push(s); }); };
    wrap(true);
    text("Hello World");
    set("scroll", [](Avm1Assembler &a) { a.push(2.0); });
    wrap(false);
    trace("maxscroll"); // still the wrapped lines
    text("Hello World");
    // Storing the same text again lays it out afresh on one unwrapped line, so maxscroll drops to
    // 1.
    trace("maxscroll");
    trace("scroll"); // new text keeps it within its lines
    wrap(true);
    // An empty TextFormat applied with setTextFormat counts as a format change and re-lays the
    // wrapped text, giving maxscroll 2.
    a.push(0.0).push("TextFormat").op(Code::NewObject).pushInt(1).push("t").op(Code::GetVariable);
    a.push("setTextFormat").op(Code::CallMethod).op(Code::Pop);
    trace("maxscroll");
    wrap(false);
    text("a line much wider than its field, by far");
    set("hscroll", [](Avm1Assembler &a) { a.push(5.0); });
    wrap(true);
    trace("hscroll"); // kept while nothing is laid out
    trace("maxhscroll");
    // New text lays out again, and hscroll falls to 0, within the maxhscroll of 0 read just
    // before.
    text("again");
    trace("hscroll");
    EXPECT_EQ(runScript(6, a), "2|1|1|2|5|0|0");
}

TEST(TextFields, TextSetByScriptGoesToTheBoundVariable) {
    Avm1Assembler a;
    a.push(20.0).push(10.0).push(0.0).push(0.0).push(1.0).push("t").push(6.0).push("createTextField");
    a.op(Code::CallFunction).op(Code::Pop);
    a.setVar("v", "1");
    a.push("t").op(Code::GetVariable).push("variable").push("v").op(Code::SetMember);
    a.setVar("v", "2");
    // Text written through the field goes to the bound v, so after v had held "2" both traces read
    // "3".
    a.push("t").op(Code::GetVariable).push("text").push("3").op(Code::SetMember);
    a.push("v").op(Code::GetVariable).op(Code::Trace);
    a.push("t").op(Code::GetVariable).push("text").op(Code::GetMember).op(Code::Trace);
    EXPECT_EQ(runScript(6, a), "3|3");
}

// In both versions new TextSnapshot() enumerates nine members, yet SWF 5 reads getCount and
// findText as undefined until ASSetPropFlags makes getCount visible to it as well.
TEST(TextSnapshot, MethodsExistFromSwf6AndEnumerateInEveryVersion) {
    for (int version : {5, 6}) {
        Avm1Assembler a;
        a.push("TextSnapshot.prototype.getCount").op(Code::GetVariable).op(Code::TypeOf).op(Code::Trace);
        a.push("s").push(0.0).push("TextSnapshot").op(Code::NewObject).op(Code::DefineLocal);
        a.push("s")
            .op(Code::GetVariable)
            .push("findText")
            .op(Code::GetMember)
            .op(Code::TypeOf)
            .op(Code::Trace);
        a.push("n").push(0.0).op(Code::DefineLocal);
        a.push("s").op(Code::GetVariable).op(Code::Enumerate2);
        // Enumerate2 leaves the names on the stack above a null that ends them; each is compared
        // with null, which consumes it, so the loop only counts names into n.
        a.label("next").storeRegister(0).pushNull().op(Code::Equals2).branchIf("done");
        a.push("n").push("n").op(Code::GetVariable).op(Code::Increment).op(Code::SetVariable);
        a.jump("next");
        a.label("done").push("n").op(Code::GetVariable).op(Code::Trace);
        // Clearing the version flag shows SWF 5 movies the method.
        a.pushInt(128).pushInt(0).push("getCount").push("TextSnapshot").op(Code::GetVariable);
        // Arguments last first: ASSetPropFlags(TextSnapshot.prototype, "getCount", 0, 128), called
        // with count 4 and its result dropped.
        a.push("prototype").op(Code::GetMember).pushInt(4).push("ASSetPropFlags").op(Code::CallFunction);
        a.op(Code::Pop);
        a.push("TextSnapshot.prototype.getCount").op(Code::GetVariable).op(Code::TypeOf).op(Code::Trace);
        const char *expected =
            version >= 6 ? "function|function|9|function" : "undefined|undefined|9|function";
        EXPECT_EQ(runScript(version, a), expected) << "SWF " << version;
    }
}
