// TextFormat as scripts see it: what each member makes of the values stored in it, and the
// accessors its prototype gets from the first construction on.
#include "fixtures/avm1_assembler.h"
#include "fixtures/movie_builder.h"
#include "loaded_movie.h"

#include <gtest/gtest.h>

#include <functional>

using fixtures::Avm1Assembler;
using fixtures::MovieBuilder;
using Code = swf::format::ActionCode;

namespace {

std::vector<std::string> run(const std::function<void(Avm1Assembler &)> &script) {
    MovieBuilder mb(6);
    Avm1Assembler a;
    script(a);
    mb.doAction(a.bytes()).showFrame();
    LoadedMovie m(mb.bytes());
    return m.traces;
}

void newFormat(Avm1Assembler &a) {
    a.push("f").pushInt(0).push("TextFormat").op(Code::NewObject).op(Code::SetVariable);
}

} // namespace

TEST(TextFormat, MembersConvertWhatIsStored) {
    struct Case {
        const char *member;
        std::function<void(Avm1Assembler &)> value;
        std::string read;
    };
    auto num = [](double n) { return [n](Avm1Assembler &a) { a.push(n); }; };
    auto str = [](const char *s) { return [s](Avm1Assembler &a) { a.push(s); }; };
    auto boolean = [](bool b) { return [b](Avm1Assembler &a) { a.pushBool(b); }; };
    auto null = [](Avm1Assembler &a) { a.pushNull(); };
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
    for (const Case &c : cases) {
        const auto traces = run([&](Avm1Assembler &a) {
            newFormat(a);
            a.push("f").op(Code::GetVariable).push(c.member);
            c.value(a);
            a.op(Code::SetMember);
            a.push("f").op(Code::GetVariable).push(c.member).op(Code::GetMember).op(Code::Trace);
        });
        EXPECT_EQ(traces, std::vector<std::string>{c.read}) << c.member << " -> " << c.read;
    }
}

TEST(TextFormat, ConstructionGivesThePrototypeItsAccessors) {
    const auto traces = run([](Avm1Assembler &a) {
        auto hasSize = [&a] {
            a.push("size")
                .pushInt(1)
                .push("TextFormat")
                .op(Code::GetVariable)
                .push("prototype")
                .op(Code::GetMember);
            a.push("hasOwnProperty").op(Code::CallMethod).op(Code::Trace);
        };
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
        for (const auto &[value, expected] : steps) {
            a.push("f").op(Code::GetVariable).push("tabStops");
            value(a);
            a.op(Code::SetMember);
            a.push("f").op(Code::GetVariable).push("tabStops").op(Code::GetMember).op(Code::Trace);
        }
    });
    std::vector<std::string> expected;
    for (const auto &step : steps)
        expected.push_back(step.second);
    EXPECT_EQ(traces, expected);
}
