// How code runs: blocks decoded once and run many times, jumps that land inside a record, and the
// locals and `arguments` of calls, which the interpreter reuses where nothing kept them.
#include "display/loaded_movie.h"
#include "fixtures/avm1_assembler.h"
#include "fixtures/movie_builder.h"

#include <gtest/gtest.h>

#include <functional>

using fixtures::Avm1Assembler;
using fixtures::MovieBuilder;
using Code = swf::format::ActionCode;

namespace {

using Script = std::function<void(Avm1Assembler &)>;

struct Case {
    const char *what;
    Script script;
    std::vector<std::string> traces;
    int version = 6;
};

std::vector<std::string> run(int version, const Script &script, int frames = 1) {
    MovieBuilder mb(version);
    Avm1Assembler a;
    script(a);
    mb.doAction(a.bytes());
    mb.showFrame();
    LoadedMovie m(mb.bytes());
    m.advance(frames - 1);
    return m.traces;
}

Avm1Assembler &get(Avm1Assembler &a, const char *name) {
    return a.push(name).op(Code::GetVariable);
}

// name(args...) with numbers as arguments, last pushed first.
Avm1Assembler &callNumbers(Avm1Assembler &a, const char *name, std::vector<double> args) {
    for (auto it = args.rbegin(); it != args.rend(); ++it)
        a.push(*it);
    return a.pushInt(static_cast<int>(args.size())).push(name).op(Code::CallFunction);
}

TEST(Execution, CallsAndTheirLocals) {
    // A DefineFunction2 of `count` registers stores "r" in registers 0 to 4 and reads them back.
    auto registers = [](std::uint8_t count) {
        return [count](Avm1Assembler &a) {
            a.beginFunction2("f", count, 0, {}).push("r");
            for (std::uint8_t r = 0; r < 5; ++r)
                a.storeRegister(r);
            a.op(Code::Pop);
            for (std::uint8_t r = 0; r < 5; ++r)
                a.pushRegister(r).op(Code::Trace);
            a.endFunction();
            a.pushInt(0).push("f").op(Code::CallFunction).op(Code::Pop);
        };
    };
    const std::vector<Case> cases = {
        {"a function of no registers uses the four global ones",
         registers(0),
         {"r", "r", "r", "r", "undefined"}},
        {"a function with registers has those alone",
         registers(2),
         {"r", "r", "undefined", "undefined", "undefined"}},
        {"arguments has the values passed, more than the parameters",
         [](Avm1Assembler &a) {
             a.beginFunction("f", {"x"});
             get(a, "arguments").push("length").op(Code::GetMember).op(Code::Trace);
             get(a, "arguments").pushInt(2).op(Code::GetMember).op(Code::Trace);
             a.endFunction();
             callNumbers(a, "f", {1, 2, 3}).op(Code::Pop);
         },
         {"3", "3"}},
        {"arguments.callee is the function, arguments.caller the calling function or null",
         [](Avm1Assembler &a) {
             a.beginFunction("f", {});
             get(a, "arguments").push("callee").op(Code::GetMember);
             get(a, "f").op(Code::StrictEquals).op(Code::Trace);
             get(a, "arguments").push("caller").op(Code::GetMember).op(Code::Trace);
             a.endFunction();
             a.beginFunction("g", {});
             a.pushInt(0).push("f").op(Code::CallFunction).op(Code::Pop);
             a.endFunction();
             callNumbers(a, "f", {}).op(Code::Pop);
             a.pushInt(0).push("g").op(Code::CallFunction).op(Code::Pop);
         },
         {"true", "null", "true", "[type Function]"}},
        {"a parameter named arguments hides the array",
         [](Avm1Assembler &a) {
             a.beginFunction("f", {"arguments"});
             get(a, "arguments").op(Code::Trace);
             a.endFunction();
             callNumbers(a, "f", {5}).op(Code::Pop);
         },
         {"5"}},
        {"each call starts with fresh locals",
         [](Avm1Assembler &a) {
             a.beginFunction("f", {"v"});
             get(a, "x").op(Code::TypeOf).op(Code::Trace);
             a.push("x");
             get(a, "v").op(Code::DefineLocal);
             a.endFunction();
             callNumbers(a, "f", {1}).op(Code::Pop);
             callNumbers(a, "f", {2}).op(Code::Pop);
         },
         {"undefined", "undefined"}},
        {"recursion keeps each level's locals",
         [](Avm1Assembler &a) {
             // function fact(n) { if (n <= 1) return 1; return n * fact(n - 1); }
             a.beginFunction("fact", {"n"});
             get(a, "n").pushInt(1).op(Code::Greater).branchIf("more");
             a.pushInt(1).op(Code::Return);
             a.label("more");
             get(a, "n");
             get(a, "n").pushInt(1).op(Code::Subtract).pushInt(1).push("fact").op(Code::CallFunction);
             a.op(Code::Multiply).op(Code::Return);
             a.endFunction();
             callNumbers(a, "fact", {6}).op(Code::Trace);
         },
         {"720"}},
        {"closures keep the locals of calls that returned",
         [](Avm1Assembler &a) {
             // function make(n) { return function () { return n; }; }
             a.beginFunction("make", {"n"});
             a.beginFunction("", {});
             get(a, "n").op(Code::Return);
             a.endFunction();
             a.op(Code::Return);
             a.endFunction();
             a.push("one");
             callNumbers(a, "make", {1}).op(Code::SetVariable);
             a.push("two");
             callNumbers(a, "make", {2}).op(Code::SetVariable);
             for (int i = 0; i < 3; ++i)
                 callNumbers(a, "make", {9}).op(Code::Pop);
             a.pushInt(0).push("one").op(Code::CallFunction).op(Code::Trace);
             a.pushInt(0).push("two").op(Code::CallFunction).op(Code::Trace);
         },
         {"1", "2"}},
        {"a local function runs with the locals as this, which it may keep",
         [](Avm1Assembler &a) {
             // function outer(v) { var keep = v; function inner() { return this; } return inner(); }
             a.beginFunction("outer", {"v"});
             a.push("keep");
             get(a, "v").op(Code::DefineLocal);
             a.beginFunction("inner", {});
             get(a, "this").op(Code::Return);
             a.endFunction();
             a.pushInt(0).push("inner").op(Code::CallFunction).op(Code::Return);
             a.endFunction();
             a.push("a");
             callNumbers(a, "outer", {1}).op(Code::SetVariable);
             a.push("b");
             callNumbers(a, "outer", {2}).op(Code::SetVariable);
             get(a, "a").push("keep").op(Code::GetMember).op(Code::Trace);
             get(a, "b").push("keep").op(Code::GetMember).op(Code::Trace);
         },
         {"1", "2"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(run(c.version, c.script), c.traces) << c.what;
}

TEST(Execution, CodeRunsTheSameEachTime) {
    // The frame's code (with its constant pool) runs again on every loop of the timeline.
    MovieBuilder mb(6);
    Avm1Assembler a;
    a.constants({"count", "seen "});
    a.pushConstant(0).pushConstant(0).op(Code::GetVariable).pushInt(1).op(Code::Add2).op(Code::SetVariable);
    a.pushConstant(1).pushConstant(0).op(Code::GetVariable).op(Code::Add2).op(Code::Trace);
    mb.doAction(a.bytes());
    mb.showFrame();
    mb.showFrame();
    LoadedMovie m(mb.bytes());
    m.advance(4); // frames 2, 1, 2, 1
    EXPECT_EQ(m.traces, (std::vector<std::string>{"seen 1", "seen 2", "seen 3"}));
}

TEST(Execution, JumpIntoTheMiddleOfARecord) {
    // Push 0x26 as an integer: its first byte is the Trace opcode, the next one End. A jump onto
    // that byte runs it as an action, as the player reads whatever the jump reaches.
    const auto traces = run(6, [](Avm1Assembler &a) {
        a.push("reached");
        a.raw({0x99, 0x02, 0x00, 0x04, 0x00});                   // Jump +4
        a.raw({0x96, 0x05, 0x00, 0x07, 0x26, 0x00, 0x00, 0x00}); // Push 38
        a.trace("after the push");
    });
    EXPECT_EQ(traces, std::vector<std::string>{"reached"});
}

TEST(Execution, MalformedRecordEndsTheBlock) {
    MovieBuilder mb(6);
    Avm1Assembler a;
    a.trace("before");
    a.raw({0x96, 0x40, 0x00, 0x00, 'x'}); // a Push longer than the block
    mb.doAction(a.bytes());
    mb.showFrame();
    LoadedMovie m(mb.bytes());
    EXPECT_EQ(m.traces, std::vector<std::string>{"before"});
    ASSERT_FALSE(m.logs.empty());
    EXPECT_NE(m.logs.back().find("malformed action"), std::string::npos);
}

TEST(Execution, BlocksLeftByJumpsAndTheirFlags) {
    const std::vector<Case> cases = {
        {"a jump out of a catch block leaves the statement; its finally block does not run",
         [](Avm1Assembler &a) {
             a.beginTry("e", true);
             a.push("x").op(Code::Throw);
             a.catchPart();
             a.jump("out");
             a.finallyPart();
             a.trace("finally");
             a.endTry();
             a.trace("after the statement");
             a.label("out");
             a.trace("out");
         },
         {"out"}},
        {"a jump out of a with block leaves it",
         [](Avm1Assembler &a) {
             a.push("o").pushInt(0).op(Code::InitObject).op(Code::SetVariable);
             get(a, "o").beginWith();
             a.jump("out");
             a.trace("inside");
             a.endWith();
             a.label("out");
             a.trace("out");
         },
         {"out"}},
        {"without the catch flag the finally block is read where the catch block starts",
         [](Avm1Assembler &a) {
             a.beginTry("e", false);
             a.beginTry("", true);
             a.push("try").op(Code::Throw);
             a.catchPart();
             a.push("catch").op(Code::Throw);
             a.finallyPart();
             a.push("finally").op(Code::Throw);
             a.endTry();
             a.catchPart();
             get(a, "e").op(Code::Trace);
             a.endTry();
         },
         {"catch"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(run(c.version, c.script), c.traces) << c.what;
}

TEST(Execution, SuperPerVersion) {
    // function foo() { trace(typeof super); trace(super); } o = new Object(); o.foo = foo; o.foo();
    const Script script = [](Avm1Assembler &a) {
        a.beginFunction("foo", {});
        get(a, "super").op(Code::TypeOf).op(Code::Trace);
        get(a, "super").op(Code::Trace);
        a.endFunction();
        a.push("o").pushInt(0).push("Object").op(Code::NewObject).op(Code::SetVariable);
        get(a, "o").push("foo");
        get(a, "foo").op(Code::SetMember);
        a.pushInt(0);
        get(a, "o").push("foo").op(Code::CallMethod).op(Code::Pop);
    };
    EXPECT_EQ(run(5, script), (std::vector<std::string>{"undefined", "undefined"}));
    EXPECT_EQ(run(6, script), (std::vector<std::string>{"object", "[object Object]"}));
}

TEST(Execution, VariablesAndTargets) {
    auto makeClip = [](Avm1Assembler &a, const char *name) {
        a.pushInt(0).push(name).pushInt(2).push("createEmptyMovieClip").op(Code::CallFunction).op(Code::Pop);
    };
    const std::vector<Case> cases = {
        {"var in timeline code after SetTarget goes to the target",
         [&](Avm1Assembler &a) {
             makeClip(a, "movie");
             a.setTarget("movie");
             a.push("bla").pushInt(42).op(Code::DefineLocal);
             a.setTarget("");
             get(a, "bla").op(Code::Trace);
             get(a, "movie").push("bla").op(Code::GetMember).op(Code::Trace);
         },
         {"undefined", "42"}},
        {"a variable a function sets after SetTarget goes to the target",
         [&](Avm1Assembler &a) {
             a.beginFunction("foo", {});
             a.setTarget("movie");
             a.push("bla").pushInt(42).op(Code::SetVariable);
             a.endFunction();
             makeClip(a, "movie");
             a.pushInt(0).push("foo").op(Code::CallFunction).op(Code::Pop);
             get(a, "bla").op(Code::Trace);
             get(a, "movie").push("bla").op(Code::GetMember).op(Code::Trace);
         },
         {"undefined", "42"}},
        {"a function defined after SetTarget belongs to the clip whose code defines it",
         [&](Avm1Assembler &a) {
             makeClip(a, "movie");
             a.setTarget("movie");
             a.push("foo").beginFunction("", {}).push("_target").op(Code::GetVariable).op(Code::Trace);
             a.endFunction().op(Code::SetVariable);
             a.setTarget("");
             a.pushInt(0);
             get(a, "movie").push("foo").op(Code::CallMethod).op(Code::Pop);
         },
         {"/"}},
        {"paths with an empty name",
         [&](Avm1Assembler &a) {
             makeClip(a, "a");
             a.push("a").pushInt(842).op(Code::SetVariable);
             for (const char *path : {"//", ":a", "/:a", "/"}) {
                 a.push(path).op(Code::GetVariable).op(Code::Trace);
             }
         },
         {"undefined", "undefined", "842", "_level0"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(run(c.version, c.script), c.traces) << c.what;
}

} // namespace
