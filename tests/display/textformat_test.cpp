// TextFormat as scripts see it: what each member makes of the values stored in it, and the
// accessors its prototype gets from the first construction on.
#include "fixtures/avm1_assembler.h"
#include "fixtures/movie_builder.h"
#include "loaded_movie.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using fixtures::Avm1Assembler;
using fixtures::MovieBuilder;
using Code = swf::format::ActionCode;

namespace {

// Builds a one-frame movie of `version` whose only action block is the script, loads it, and
// returns the trace lines in order. The default is SWF 6.
std::vector<std::string> run(const std::function<void(Avm1Assembler &)> &script, int version = 6) {
    MovieBuilder mb(version);
    Avm1Assembler a;
    script(a);
    mb.doAction(a.bytes()).showFrame();
    LoadedMovie m(mb.bytes());
    return m.traces;
}

void newFormat(Avm1Assembler &a) {
    // f = new TextFormat() with no arguments. "f" is pushed first so SetVariable finds the name
    // under the new object.
    a.push("f").pushInt(0).push("TextFormat").op(Code::NewObject).op(Code::SetVariable);
}

} // namespace

TEST(TextFormat, MembersConvertWhatIsStored) {
    struct Case {
        const char *member;
        std::function<void(Avm1Assembler &)> value;
        std::string read;
    };
    // Each helper returns a pusher for the value to be stored. `null` pushes null directly.
    auto num = [](double n) { return [n](Avm1Assembler &a) { a.push(n); }; };
    auto str = [](const char *s) { return [s](Avm1Assembler &a) { a.push(s); }; };
    auto boolean = [](bool b) { return [b](Avm1Assembler &a) { a.pushBool(b); }; };
    auto null = [](Avm1Assembler &a) { a.pushNull(); };
    // Worked examples. 52.5 and -52.5 are cut toward zero, to 52 and -52. An indent of -1 is
    // raised to 0. A leading of -2147483650 wraps by 2^32 to 2147483646. A color of -1 reads as
    // the unsigned 4294967295. bold takes "1" and 0.5 as true and "Hello" as false. align is
    // lowercased and rejects "middle". display turns any value other than "inline" into "block".
    // tabStops rejects a number and makes "abc" into three zeros.
    const Case cases[] = {
        {"size", num(52.5), "52"},         {"size", num(-52.5), "-52"},
        {"indent", num(-1), "0"},          {"leading", num(-2147483650.0), "2147483646"},
        {"color", num(-1), "4294967295"},  {"color", boolean(true), "1"},
        {"bold", str("1"), "true"},        {"bold", str("Hello"), "false"},
        {"bold", num(0.5), "true"},        {"bold", null, "null"},
        {"font", num(-1), "-1"},           {"align", str("LEFT"), "left"},
        {"align", str("middle"), "null"},  {"display", str("inline"), "inline"},
        {"display", str("left"), "block"}, {"tabStops", num(4), "null"},
        {"tabStops", str("abc"), "0,0,0"}, {"url", null, "null"},
    };
    // Each case runs in a fresh movie, so one case's stored value cannot affect the next.
    for (const Case &c : cases) {
        const auto traces = run([&](Avm1Assembler &a) {
            newFormat(a);
            // SetMember pops the value, then the member name, then the object. They are therefore
            // pushed object first, name second, value last.
            a.push("f").op(Code::GetVariable).push(c.member);
            c.value(a);
            a.op(Code::SetMember);
            a.push("f").op(Code::GetVariable).push(c.member).op(Code::GetMember).op(Code::Trace);
        });
        // The message names the member and the expected reading, so a failure shows which row
        // failed.
        EXPECT_EQ(traces, std::vector<std::string>{c.read}) << c.member << " -> " << c.read;
    }
    // From SWF 7 a string is true when it is not empty, as everywhere else.
    const auto traces = run(
        [&](Avm1Assembler &a) {
            newFormat(a);
            // In SWF 7, "Hello" and "false" both read true and only the empty string reads false.
            for (const char *s : {"Hello", "false", ""}) {
                a.push("f").op(Code::GetVariable).push("italic").push(s).op(Code::SetMember);
                a.push("f").op(Code::GetVariable).push("italic").op(Code::GetMember).op(Code::Trace);
            }
        },
        7);
    EXPECT_EQ(traces, (std::vector<std::string>{"true", "true", "false"}));
}

TEST(TextFormat, Swf8MembersAndTheirWholeNumbers) {
    // From SWF 8 the whole-number members take a number cut to an integer as the machine does it:
    // NaN, the infinities and numbers past 32 bits become -2147483648, and negatives stay; the
    // margins first raise a negative to 0 and keep 0 for NaN. kerning and letterSpacing come with
    // SWF 8.
    struct Case {
        const char *member;
        double stored;
        const char *swf7;
        const char *swf8;
    };
    // Infinity and NaN test how the whole-number members handle values that have no 32-bit
    // integer.
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Worked examples. 3e9 is past 32 bits and reads -2147483648 in SWF 8. -0.5 cuts to 0 in both
    // versions. A leftMargin of -inf reads 0 in SWF 8 because negatives are raised to 0 first.
    // kerning keeps NaN as a plain number in SWF 7 but reads it as the boolean false in SWF 8.
    const Case cases[] = {
        {"size", -1, "-1", "-1"},
        {"size", inf, "0", "-2147483648"},
        {"size", nan, "0", "-2147483648"},
        {"size", 12.7, "12", "12"},
        {"indent", -1, "0", "-1"},
        {"indent", -0.5, "0", "0"},
        {"indent", -inf, "0", "-2147483648"},
        {"blockIndent", 3e9, "0", "-2147483648"},
        {"leading", nan, "0", "-2147483648"},
        {"leftMargin", -1, "0", "0"},
        {"leftMargin", inf, "0", "-2147483648"},
        {"leftMargin", -inf, "0", "0"},
        {"rightMargin", nan, "0", "0"},
        {"rightMargin", 5.5, "5", "5"},
        {"letterSpacing", -0.5, "-0.5", "-0.5"},
        {"kerning", nan, "NaN", "false"},
        {"kerning", -1, "-1", "true"},
    };
    for (const Case &c : cases) {
        // Each row runs as SWF 7 and as SWF 8. The version picks which expected column is
        // compared.
        for (int version : {7, 8}) {
            const auto traces = run(
                [&](Avm1Assembler &a) {
                    newFormat(a);
                    a.push("f").op(Code::GetVariable).push(c.member).push(c.stored).op(Code::SetMember);
                    a.push("f").op(Code::GetVariable).push(c.member).op(Code::GetMember).op(Code::Trace);
                },
                version);
            EXPECT_EQ(traces, std::vector<std::string>{version == 8 ? c.swf8 : c.swf7})
                << c.member << " = " << c.stored << " in SWF " << version;
        }
    }
    // A stored object is converted to a number twice: SWF 8 keeps the second number for its
    // whole numbers and letterSpacing, the first for the colour; SWF 7 always the first.
    // o = {n: 0, valueOf: function () { return ++this.n; }}; f[member] = o; trace(f[member])
    const struct {
        const char *member;
        const char *swf7, *swf8;
    } twice[] = {{"size", "1", "2"},
                 {"leftMargin", "1", "2"},
                 {"letterSpacing", "[object Object]", "2"},
                 {"color", "1", "1"}};
    for (const auto &c : twice) {
        for (int version : {7, 8}) {
            const auto traces = run(
                [&](Avm1Assembler &a) {
                    newFormat(a);
                    // o = {}, then o.n = 0, so the counter starts at zero for each run.
                    a.push("o").pushInt(0).op(Code::InitObject).op(Code::SetVariable);
                    a.push("o").op(Code::GetVariable).push("n").pushInt(0).op(Code::SetMember);
                    a.push("o").op(Code::GetVariable).push("valueOf");
                    // An anonymous function with no parameters: it sets this.n to this.n + 1 and
                    // returns the new value. The first conversion of o gives 1 and the second
                    // gives 2.
                    a.beginFunction("", {});
                    a.push("this").op(Code::GetVariable).push("n");
                    a.push("this").op(Code::GetVariable).push("n").op(Code::GetMember).op(Code::Increment);
                    a.op(Code::SetMember);
                    a.push("this").op(Code::GetVariable).push("n").op(Code::GetMember).op(Code::Return);
                    a.endFunction().op(Code::SetMember);
                    // Storing o triggers the conversions, and reading the member back shows which
                    // number was kept. In SWF 7, letterSpacing keeps the object itself, which
                    // traces as "[object Object]".
                    a.push("f").op(Code::GetVariable).push(c.member).push("o").op(Code::GetVariable);
                    a.op(Code::SetMember);
                    a.push("f").op(Code::GetVariable).push(c.member).op(Code::GetMember).op(Code::Trace);
                },
                version);
            EXPECT_EQ(traces, std::vector<std::string>{version == 8 ? c.swf8 : c.swf7})
                << c.member << version;
        }
    }
    // A new format has them, null, in SWF 8 only.
    for (int version : {7, 8}) {
        const auto traces = run(
            [](Avm1Assembler &a) {
                newFormat(a);
                a.push("f").op(Code::GetVariable).push("kerning").op(Code::GetMember).op(Code::Trace);
                a.push("f").op(Code::GetVariable).push("letterSpacing").op(Code::GetMember).op(Code::Trace);
            },
            version);
        EXPECT_EQ(traces, version == 8 ? (std::vector<std::string>{"null", "null"})
                                       : (std::vector<std::string>{"undefined", "undefined"}));
    }
}

TEST(TextFormat, ConstructionGivesThePrototypeItsAccessors) {
    const auto traces = run([](Avm1Assembler &a) {
        auto hasSize = [&a] {
            // Traces TextFormat.prototype.hasOwnProperty("size"). The single argument and its
            // count go on the stack before the object and the method name.
            a.push("size")
                .pushInt(1)
                .push("TextFormat")
                .op(Code::GetVariable)
                .push("prototype")
                .op(Code::GetMember);
            a.push("hasOwnProperty").op(Code::CallMethod).op(Code::Trace);
        };
        // The traces read false before any TextFormat exists and true after the first one is
        // constructed.
        hasSize();
        newFormat(a);
        hasSize();
        // A new prototype has none until the next construction.
        a.push("TextFormat").op(Code::GetVariable).push("prototype").pushInt(0).op(Code::InitObject);
        a.op(Code::SetMember);
        hasSize();
        newFormat(a);
        hasSize();
        // Arguments in the constructor's order: font, size, colour, bold ...
        a.push("g").pushBool(true).pushInt(255).pushInt(14).push("Arial").pushInt(4).push("TextFormat");
        a.op(Code::NewObject).op(Code::SetVariable);
        for (const char *m : {"font", "size", "color", "bold", "italic"})
            a.push("g").op(Code::GetVariable).push(m).op(Code::GetMember).op(Code::Trace);
    });
    EXPECT_EQ(traces, (std::vector<std::string>{"false", "true", "false", "true", "Arial", "14", "255",
                                                "true", "null"}));
}

TEST(TextFormat, EmptyTabStopListsLeaveAFormatWithoutStopsWithout) {
    using Push = std::function<void(Avm1Assembler &)>;
    // The steps run in order on one format. After "ab" gives f two stops, the number 5 and the
    // empty array read as an empty list. Before that, the same kinds of value left tabStops null.
    const std::pair<Push, const char *> steps[] = {
        {[](Avm1Assembler &a) { a.push(""); }, "null"},
        {[](Avm1Assembler &a) { a.pushInt(0).op(Code::InitArray); }, "null"},
        {[](Avm1Assembler &a) { a.push(0.0).push("Object").op(Code::NewObject); }, "null"},
        {[](Avm1Assembler &a) { a.push("ab"); }, "0,0"},
        {[](Avm1Assembler &a) { a.push(5.0); }, ""},
        {[](Avm1Assembler &a) { a.pushInt(0).op(Code::InitArray); }, ""},
        {[](Avm1Assembler &a) { a.pushNull(); }, "null"},
        {[](Avm1Assembler &a) { a.pushBool(true); }, "null"},
    };
    const auto traces = run([&](Avm1Assembler &a) {
        newFormat(a);
        // One movie runs every step, and each store is followed by its read, so the traces line up
        // one to one with the steps.
        for (const auto &[value, expected] : steps) {
            a.push("f").op(Code::GetVariable).push("tabStops");
            value(a);
            a.op(Code::SetMember);
            a.push("f").op(Code::GetVariable).push("tabStops").op(Code::GetMember).op(Code::Trace);
        }
    });
    std::vector<std::string> expected;
    // Builds the expected list from the second member of each step, in step order.
    for (const auto &step : steps)
        expected.push_back(step.second);
    EXPECT_EQ(traces, expected);
}

namespace {

// t = a field of a SWF `version` movie; `body` then runs with it.
std::vector<std::string> runWithField(int version, const std::function<void(Avm1Assembler &)> &body) {
    MovieBuilder mb(version);
    Avm1Assembler a;
    // createTextField("t", 1, 0, 0, 100, 100) on the main timeline, with its six arguments pushed
    // last first. Pop discards the result so the stack is left empty for `body`.
    a.push(100.0).push(100.0).push(0.0).push(0.0).push(1.0).push("t").push(6.0).push("createTextField");
    a.op(Code::CallFunction).op(Code::Pop);
    body(a);
    mb.doAction(a.bytes()).showFrame();
    LoadedMovie m(mb.bytes());
    return m.traces;
}

void setField(Avm1Assembler &a, const char *member, const std::function<void(Avm1Assembler &)> &value) {
    // Stores value in t[member]. `value` must push exactly one value.
    a.push("t").op(Code::GetVariable).push(member);
    value(a);
    a.op(Code::SetMember);
}

void traceField(Avm1Assembler &a, const char *member) {
    // Traces t[member] and adds one line per call.
    a.push("t").op(Code::GetVariable).push(member).op(Code::GetMember).op(Code::Trace);
}

// trace(t.getTextFormat(args...)[member]); `args` pushes the arguments in reverse and their count.
void traceFormat(Avm1Assembler &a, const std::function<void(Avm1Assembler &)> &args, const char *member) {
    args(a);
    a.push("t").op(Code::GetVariable).push("getTextFormat").op(Code::CallMethod);
    a.push(member).op(Code::GetMember).op(Code::Trace);
}

} // namespace

TEST(TextFieldFormats, MarkupGivesEachStretchItsFormatAndReadsBack) {
    const auto traces = runWithField(6, [](Avm1Assembler &a) {
        setField(a, "html", [](Avm1Assembler &a) { a.pushBool(true); });
        setField(a, "htmlText",
                 [](Avm1Assembler &a) { a.push("<p align='right'>a<b>b</b></p>c<font size='20'>d&amp;"); });
        traceField(a, "text");
        traceFormat(
            a, [](Avm1Assembler &a) { a.pushInt(1).pushInt(1); }, "bold"); // b
        traceFormat(
            a, [](Avm1Assembler &a) { a.pushInt(2).pushInt(0).pushInt(2); }, "bold"); // ab
        traceFormat(
            a, [](Avm1Assembler &a) { a.pushInt(2).pushInt(0).pushInt(2); }, "align"); // one paragraph
        traceFormat(
            a, [](Avm1Assembler &a) { a.pushInt(99).pushInt(-5).pushInt(2); }, "size"); // mixed
        traceFormat(
            a, [](Avm1Assembler &a) { a.pushInt(-1).pushInt(1); }, "font"); // nothing
        traceFormat(
            a, [](Avm1Assembler &a) { a.pushInt(4).pushInt(1); }, "size");
        // Text a script adds takes the format the markup left open.
        setField(a, "text", [](Avm1Assembler &a) { a.push("x"); });
        traceFormat(
            a, [](Avm1Assembler &a) { a.pushInt(0); }, "size");
        traceField(a, "htmlText");
    });
    const std::vector<std::string> expected = {
        "ab\rcd&",
        "true",
        "null",
        "right",
        "null",
        "null",
        "20",
        "20",
        "<P ALIGN=\"LEFT\"><FONT FACE=\"Times New Roman\" SIZE=\"20\" COLOR=\"#000000\" LETTERSPACING=\"0\" "
        "KERNING=\"0\">x</FONT></P>",
    };
    EXPECT_EQ(traces, expected);
}

TEST(TextFieldFormats, HtmlTextWritesParagraphsWithNestedFontsAndStyles) {
    const auto traces = runWithField(6, [](Avm1Assembler &a) {
        setField(a, "html", [](Avm1Assembler &a) { a.pushBool(true); });
        setField(a, "htmlText", [](Avm1Assembler &a) {
            // The expected output shows several rules at work. Each paragraph is wrapped in a full
            // default FONT tag. A nested FONT writes only the attributes it sets, with the colour
            // in upper case. Bold is written outside underline. <br> starts a new paragraph. The
            // trailing "<" is dropped.
            a.push("a<font size='1' color='#ff0000'>b<font size='2'>c</font></font><u>d<b>e</b></u><br>f<");
        });
        traceField(a, "htmlText");
    });
    const std::string font =
        "<FONT FACE=\"Times New Roman\" SIZE=\"12\" COLOR=\"#000000\" LETTERSPACING=\"0\" "
        "KERNING=\"0\">";
    EXPECT_EQ(traces,
              std::vector<std::string>{"<P ALIGN=\"LEFT\">" + font +
                                       "a<FONT SIZE=\"1\" COLOR=\"#FF0000\">b<FONT SIZE=\"2\">c</FONT></"
                                       "FONT><U>d</U><B><U>e</U></B></FONT></P><P ALIGN=\"LEFT\">" +
                                       font + "f</FONT></P>"});
}

TEST(TextFieldFormats, SetTextFormatChangesItsRangeAndParagraphMembersTheirParagraphs) {
    const auto traces = runWithField(6, [](Avm1Assembler &a) {
        // The text has two paragraphs, and "d" is at index 4.
        setField(a, "text", [](Avm1Assembler &a) { a.push("abc\rdef"); });
        newFormat(a);
        a.push("f").op(Code::GetVariable).push("italic").pushBool(true).op(Code::SetMember);
        a.push("f").op(Code::GetVariable).push("align").push("center").op(Code::SetMember);
        // Pushes f, then 2 and 1, then the count 3, making setTextFormat(1, 2, f). Italic
        // therefore changes only index 1, but center changes the whole first paragraph, while
        // index 4 in the second stays left.
        a.push("f").op(Code::GetVariable).pushInt(2).pushInt(1).pushInt(3);
        a.push("t").op(Code::GetVariable).push("setTextFormat").op(Code::CallMethod).op(Code::Pop);
        for (int i : {0, 1, 2, 4})
            traceFormat(
                a, [i](Avm1Assembler &a) { a.pushInt(i).pushInt(1); }, "italic");
        for (int i : {0, 4})
            traceFormat(
                a, [i](Avm1Assembler &a) { a.pushInt(i).pushInt(1); }, "align");
    });
    EXPECT_EQ(traces, (std::vector<std::string>{"false", "true", "false", "false", "center", "left"}));
}

TEST(TextFieldFormats, ReplaceTextComesWithSwf7) {
    for (int version : {6, 7}) {
        const auto traces = runWithField(version, [](Avm1Assembler &a) {
            setField(a, "text", [](Avm1Assembler &a) { a.push("Hello world"); });
            // replaceText(0, 5, "Yo") makes "Yo world". Then (7, 99, "!") replaces the last
            // character, because 99 is cut to the length of 8, giving "Yo worl!". In SWF 6 the
            // method is missing and the text stays "Hello world".
            a.push("Yo").pushInt(5).pushInt(0).pushInt(3);
            a.push("t").op(Code::GetVariable).push("replaceText").op(Code::CallMethod).op(Code::Pop);
            a.push("!").pushInt(99).pushInt(7).pushInt(3); // the end stops at the text's end
            a.push("t").op(Code::GetVariable).push("replaceText").op(Code::CallMethod).op(Code::Pop);
            a.push("?").pushInt(1).pushInt(2).pushInt(3); // an end before the start changes nothing
            a.push("t").op(Code::GetVariable).push("replaceText").op(Code::CallMethod).op(Code::Pop);
            traceField(a, "text");
        });
        EXPECT_EQ(traces, std::vector<std::string>{version >= 7 ? "Yo worl!" : "Hello world"}) << version;
    }
}

TEST(TextFieldFormats, MarkupLinesAndWhiteSpace) {
    // Each case sets html, condenseWhite and the markup on a fresh field. It then reads back the
    // text and each character's bullet flag.
    struct Case {
        const char *markup;
        bool condenseWhite;
        const char *text;    // as t.text reads it
        const char *bullets; // t.getTextFormat(i).bullet of each character, as 0/1
    };
    const Case cases[] = {
        {"a<p>b<p>c</p>d</p>e", false, "abc\rde", "000000"},              // a paragraph closes all open ones
        {"a<li>b<li>c</li>d</li>e", false, "a\rb\rc\rd\re", "001111110"}, // an item starts a line
        {"a<p>b<li>c</p>d", false, "ab\rc\rd", "000111"},                 // the item outlives the paragraph
        {"a<p>b<u>c</p>d", false, "abc\rd", "00000"},
        {"a<tab>b<br>c", false, "a\tb\rc", "00000"},
        {" a \t b <b> </b>", true, " a b ", "00000"}, // white space condensed, in each stretch
        {"a\nb", false, "a\rb", "000"},
        {"a\rb", false, "ab", "000"},
        {"a<b> \t </b>b <i>c</i>", false, "ab c",
         "0000"}, // only white space between tags is dropped // a return breaks the line but is no character
                  // of the text
        {"a<p>b<li>c</p>d", false, "ab\rc\rd", "000111"},
    };
    for (const Case &c : cases) {
        // condenseWhite is set before htmlText, because the markup is processed when it is stored.
        const auto traces = runWithField(6, [&c](Avm1Assembler &a) {
            setField(a, "html", [](Avm1Assembler &a) { a.pushBool(true); });
            setField(a, "condenseWhite", [&c](Avm1Assembler &a) { a.pushBool(c.condenseWhite); });
            setField(a, "htmlText", [&c](Avm1Assembler &a) { a.push(c.markup); });
            traceField(a, "text");
            // One trace per character of `bullets`. The cast fits pushInt's 32-bit argument.
            for (std::size_t i = 0; i < std::string_view(c.bullets).size(); ++i)
                traceFormat(
                    a, [i](Avm1Assembler &a) { a.pushInt(static_cast<std::int32_t>(i)).pushInt(1); },
                    "bullet");
        });
        std::vector<std::string> expected{c.text};
        // The expected list is the text followed by "true" or "false" for each digit of `bullets`.
        for (char b : std::string_view(c.bullets))
            expected.push_back(b == '1' ? "true" : "false");
        EXPECT_EQ(traces, expected) << c.markup;
    }
}

TEST(TextFieldFormats, AnEmptyFieldHasNoMarkupAndPlainTextEndsLinesWithReturns) {
    const auto traces = runWithField(6, [](Avm1Assembler &a) {
        setField(a, "html", [](Avm1Assembler &a) { a.pushBool(true); });
        traceField(a, "htmlText");
        // A plain "\n" reads back as "\r", and an empty html field gives an empty htmlText.
        setField(a, "text", [](Avm1Assembler &a) { a.push("a\nb"); });
        traceField(a, "text");
    });
    EXPECT_EQ(traces, (std::vector<std::string>{"", "a\rb"}));
}

TEST(TextFieldFormats, HostileMarkupStaysBounded) {
    // Within what one push holds.
    std::string markup(20000, '&');
    for (int i = 0; i < 1500; ++i)
        markup += "<font size='2'><b><p>x\r";
    markup += "<a href='";
    const auto traces = runWithField(6, [&markup](Avm1Assembler &a) {
        setField(a, "html", [](Avm1Assembler &a) { a.pushBool(true); });
        setField(a, "htmlText", [&markup](Avm1Assembler &a) { a.push(markup); });
        traceField(a, "length");
        a.push("t").op(Code::GetVariable).push("htmlText").op(Code::GetMember).push("length");
        a.op(Code::GetMember).op(Code::Trace);
    });
    // ASSERT stops the test here if the count is wrong, so traces[1] is never read out of range.
    ASSERT_EQ(traces.size(), 2u);
    EXPECT_EQ(traces[0], "23000");
    // htmlText carries the tags as well, so its length must be greater than that of the text.
    EXPECT_GT(std::stoi(traces[1]), 23000);
}

namespace {

// s = new TextField.StyleSheet(); then the script; in SWF `version`.
std::vector<std::string> withSheet(const std::function<void(Avm1Assembler &)> &script, int version = 7) {
    return run(
        [&](Avm1Assembler &a) {
            // NewMethod with a count of 0 constructs TextField.StyleSheet with no arguments. The
            // default of SWF 7 is the first version that has it.
            a.push("s").pushInt(0).push("TextField").op(Code::GetVariable).push("StyleSheet");
            a.op(Code::NewMethod).op(Code::SetVariable);
            script(a);
        },
        version);
}

// trace(s.method(text))
void traceSheetCall(Avm1Assembler &a, const char *method, const std::string &text) {
    // Calls s.method with one argument, text, and traces the result.
    a.push(text).pushInt(1).push("s").op(Code::GetVariable).push(method).op(Code::CallMethod).op(Code::Trace);
}

// trace(s.getStyle(selector)[name])
void traceStyle(Avm1Assembler &a, const char *selector, const char *name) {
    // Pushes the selector and a count of 1 for getStyle, then reads `name` from the style object
    // it returns.
    a.push(selector).pushInt(1).push("s").op(Code::GetVariable).push("getStyle").op(Code::CallMethod);
    a.push(name).op(Code::GetMember).op(Code::Trace);
}

} // namespace

TEST(StyleSheet, ComesWithSwf7) {
    for (int version : {6, 7, 8}) {
        const auto traces = run(
            [](Avm1Assembler &a) {
                a.push("TextField").op(Code::GetVariable).push("StyleSheet").op(Code::GetMember);
                a.op(Code::TypeOf).op(Code::Trace);
            },
            version);
        EXPECT_EQ(traces, std::vector<std::string>{version >= 7 ? "function" : "undefined"}) << version;
    }
    // parse is parseCSS; the natives have no prototype, the methods written in script have one.
    EXPECT_EQ(withSheet([](Avm1Assembler &a) {
                  // StrictEquals shows that parse and parseCSS are the same function. The typeof
                  // traces show that setStyle has a prototype object and parseColor has none.
                  a.push("s").op(Code::GetVariable).push("parse").op(Code::GetMember);
                  a.push("s").op(Code::GetVariable).push("parseCSS").op(Code::GetMember);
                  a.op(Code::StrictEquals).op(Code::Trace);
                  for (const char *m : {"setStyle", "parseColor"}) {
                      a.push("s")
                          .op(Code::GetVariable)
                          .push(m)
                          .op(Code::GetMember)
                          .push("prototype")
                          .op(Code::GetMember);
                      a.op(Code::TypeOf).op(Code::Trace);
                  }
              }),
              (std::vector<std::string>{"true", "object", "undefined"}));
}

TEST(StyleSheet, ParsesCssIntoStylesAndFormats) {
    struct Case {
        const char *what;
        std::string css;
        int version;
        std::vector<std::string> traces; // parse's result, then h1's fontSize and color, p's color
    };
    // Each case traces parse's result, then h1's fontSize and color, then p's color. A failed
    // parse, as in every row reading false, leaves no styles at all. A value keeps its inner
    // spaces, so "3 " keeps its trailing space and an empty value reads "".
    const Case cases[] = {
        {"two selectors share a block; dashed names in camel case",
         "h1, p { font-size: 12px; color: #ff0000; }",
         7,
         {"true", "12px", "#ff0000", "#ff0000"}},
        {"a value runs to the semicolon or the brace, spaces and all",
         "h1{font-size:3 ;color:x}p{color:}",
         7,
         {"true", "3 ", "x", ""}},
        {"two names without a comma",
         "h1 p { color: red; }",
         7,
         {"false", "undefined", "undefined", "undefined"}},
        {"a block may stay open at the end",
         "h1 { color: red;",
         7,
         {"true", "undefined", "red", "undefined"}},
        {"a value without its end", "h1 { color: red", 7, {"false", "undefined", "undefined", "undefined"}},
        {"a declaration without a colon",
         "h1 { color; }",
         7,
         {"false", "undefined", "undefined", "undefined"}},
        {"a block of white space before SWF 8",
         "h1 { }",
         7,
         {"false", "undefined", "undefined", "undefined"}},
        {"a block of white space in SWF 8", "h1 { }", 8, {"true", "undefined", "undefined", "undefined"}},
        {"an empty block", "h1 {}", 7, {"true", "undefined", "undefined", "undefined"}},
        {"no CSS at all", "", 7, {"true", "undefined", "undefined", "undefined"}},
    };
    for (const Case &c : cases) {
        const auto traces = withSheet(
            [&](Avm1Assembler &a) {
                // Each case starts with a fresh sheet from withSheet, so no earlier style
                // survives.
                traceSheetCall(a, "parseCSS", c.css);
                traceStyle(a, "h1", "fontSize");
                traceStyle(a, "h1", "color");
                traceStyle(a, "p", "color");
            },
            c.version);
        EXPECT_EQ(traces, c.traces) << c.what;
    }
    // Each style is also kept as a TextFormat, in _styles.
    EXPECT_EQ(withSheet([](Avm1Assembler &a) {
                  // From this block, 14px gives size 14 and #00ff00 gives 65280, which is
                  // 0x00FF00. serif becomes _serif and text-decoration none becomes underline
                  // false. italic is not set and reads null, and the stored style is a TextFormat
                  // instance.
                  traceSheetCall(
                      a, "parseCSS",
                      ".a { font-size: 14px; color: #00ff00; font-weight: bold; text-align: right; "
                      "font-family: serif; text-decoration: none; }");
                  for (const char *m : {"size", "color", "bold", "align", "font", "underline", "italic"}) {
                      a.push("s")
                          .op(Code::GetVariable)
                          .push("_styles")
                          .op(Code::GetMember)
                          .push(".a")
                          .op(Code::GetMember);
                      a.push(m).op(Code::GetMember).op(Code::Trace);
                  }
                  a.push("s")
                      .op(Code::GetVariable)
                      .push("_styles")
                      .op(Code::GetMember)
                      .push(".a")
                      .op(Code::GetMember);
                  a.push("TextFormat").op(Code::GetVariable).op(Code::InstanceOf).op(Code::Trace);
              }),
              (std::vector<std::string>{"true", "14", "65280", "true", "right", "_serif", "false", "null",
                                        "true"}));
}

TEST(StyleSheet, StylesAreCopiesAndNamesAreListed) {
    EXPECT_EQ(
        withSheet([](Avm1Assembler &a) {
            // o = {color: "#000001"}; s.setStyle("x", o); o.color = "changed"; s.setStyle("y", 5);
            a.push("o").push("color").push("#000001").pushInt(1).op(Code::InitObject).op(Code::SetVariable);
            // Pushes o, then "x", then the count 2, making setStyle("x", o). Changing o afterwards
            // leaves the stored color at "#000001", so the style is a copy.
            a.push("o").op(Code::GetVariable).push("x").pushInt(2).push("s").op(Code::GetVariable);
            a.push("setStyle").op(Code::CallMethod).op(Code::Pop);
            a.push("o").op(Code::GetVariable).push("color").push("changed").op(Code::SetMember);
            traceStyle(a, "x", "color");
            // setStyle("y", 5): a number is no style object, and getStyle("y") then reads null. y
            // is still listed by getStyleNames, newest first as "y,x".
            a.pushInt(5)
                .push("y")
                .pushInt(2)
                .push("s")
                .op(Code::GetVariable)
                .push("setStyle")
                .op(Code::CallMethod);
            a.op(Code::Pop);
            a.push("y").pushInt(1).push("s").op(Code::GetVariable).push("getStyle").op(Code::CallMethod);
            a.op(Code::Trace);
            a.pushInt(0).push("s").op(Code::GetVariable).push("getStyleNames").op(Code::CallMethod);
            a.op(Code::Trace);
            // clear() forgets them all.
            a.pushInt(0).push("s").op(Code::GetVariable).push("clear").op(Code::CallMethod).op(Code::Pop);
            a.pushInt(0).push("s").op(Code::GetVariable).push("getStyleNames").op(Code::CallMethod);
            a.push("length").op(Code::GetMember).op(Code::Trace);
        }),
        (std::vector<std::string>{"#000001", "null", "y,x", "0"}));
}

TEST(StyleSheet, ColoursAndFontFamilies) {
    struct Case {
        const char *method;
        const char *in;
        const char *out;
    };
    // Worked examples. "#ff0000" is 0xFF0000 = 16711680 and "#0x1234" gives 0x1234 = 4660. A
    // missing "#", seven digits or non-hex characters give null, while leading spaces and a minus
    // sign are accepted. Font families map case-insensitively to _typewriter, _sans and _serif,
    // but "serif " with its trailing space and unknown names pass through unchanged.
    const Case cases[] = {
        {"parseColor", "#ff0000", "16711680"},
        {"parseColor", "#FFFFFF", "16777215"},
        {"parseColor", "#0x1234", "4660"},
        {"parseColor", "#-00001", "-1"},
        {"parseColor", "ff0000", "null"},
        {"parseColor", "#ff00001", "null"},
        {"parseColor", "#ff00zz", "null"},
        {"parseColor", "#     1", "1"},
        {"parseCSSFontFamily", "mono", "_typewriter"},
        {"parseCSSFontFamily", "SANS-SERIF", "_sans"},
        {"parseCSSFontFamily", "Serif", "_serif"},
        {"parseCSSFontFamily", "serif ", "serif "},
        {"parseCSSFontFamily", "Arial", "Arial"},
    };
    // Each row gets a fresh sheet and one trace. The message shows the call that failed.
    for (const Case &c : cases)
        EXPECT_EQ(withSheet([&](Avm1Assembler &a) { traceSheetCall(a, c.method, c.in); }),
                  std::vector<std::string>{c.out})
            << c.method << "(" << c.in << ")";
}
