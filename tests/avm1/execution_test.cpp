// How code runs: blocks decoded once and run many times, jumps that land inside a record, and the
// locals and `arguments` of calls, which the interpreter reuses where nothing kept them.
#include "display/loaded_movie.h"
#include "fixtures/avm1_assembler.h"
#include "fixtures/movie_builder.h"
#include "swf/avm1/interpreter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using fixtures::Avm1Assembler;
using fixtures::MovieBuilder;
using Code = swf::format::ActionCode;

namespace {

using Script = std::function<void(Avm1Assembler &)>;

// One scripted run: the label printed on failure, the code to assemble, every line that must be
// traced in order, and the SWF version, which is 6 unless given.
struct Case {
    const char *what;
    Script script;
    std::vector<std::string> traces;
    int version = 6;
};

// Wraps the script in one DoAction on a one-frame movie. Loading the movie already runs the first
// frame, as MalformedRecordEndsTheBlock relies on, so advance covers only the remaining frames;
// with the default of 1 it advances by 0.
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

// Pushes the name and reads it as a variable, returning the assembler so that more actions can be
// chained on.
Avm1Assembler &get(Avm1Assembler &a, const char *name) {
    return a.push(name).op(Code::GetVariable);
}

// name(args...) with numbers as arguments, last pushed first.
Avm1Assembler &callNumbers(Avm1Assembler &a, const char *name, std::vector<double> args) {
    // Pushing in reverse leaves the first argument nearest the top, just under the count and the
    // name. E.g. {1, 2, 3} pushes 3, 2, 1, then the count 3, then the name.
    for (auto it = args.rbegin(); it != args.rend(); ++it)
        a.push(*it);
    return a.pushInt(static_cast<int>(args.size())).push(name).op(Code::CallFunction);
}

TEST(Execution, CallsAndTheirLocals) {
    // A DefineFunction2 of `count` registers stores "r" in registers 0 to 4 and reads them back.
    auto registers = [](std::uint8_t count) {
        // StoreRegister leaves its value on the stack, so the single "r" is written to all five
        // registers and popped once afterwards; the traces then read registers 0 to 4. With count
        // 0 the writes go to the global registers, which are four, so register 4 reads undefined.
        // With count 2 only registers 0 and 1 exist.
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
             // arguments keeps all three values even though f names one parameter. Index 2 is the
             // third argument, 3.
             a.beginFunction("f", {"x"});
             get(a, "arguments").push("length").op(Code::GetMember).op(Code::Trace);
             get(a, "arguments").pushInt(2).op(Code::GetMember).op(Code::Trace);
             a.endFunction();
             callNumbers(a, "f", {1, 2, 3}).op(Code::Pop);
         },
         {"3", "3"}},
        {"arguments.callee is the function, arguments.caller the calling function or null",
         [](Avm1Assembler &a) {
             // f runs twice. Called from the top level, its caller is null; called from g, its
             // caller is g, traced as [type Function]. Each call first traces whether callee is f.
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
             // The parameter takes precedence over the arguments array, so the trace shows the
             // passed 5.
             a.beginFunction("f", {"arguments"});
             get(a, "arguments").op(Code::Trace);
             a.endFunction();
             callNumbers(a, "f", {5}).op(Code::Pop);
         },
         {"5"}},
        {"each call starts with fresh locals",
         [](Avm1Assembler &a) {
             // The first call defines x as a local. The second call's typeof x is still undefined,
             // so that local did not survive the return.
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
             // Greater pops 1 and then n and tests n > 1, so only n <= 1 falls through to return
             // 1.
             a.pushInt(1).op(Code::Return);
             a.label("more");
             get(a, "n");
             get(a, "n").pushInt(1).op(Code::Subtract).pushInt(1).push("fact").op(Code::CallFunction);
             // Each level multiplies its own n, read before the recursive call, by that call's
             // result: 6*5*4*3*2*1 = 720. This needs every level's locals intact while deeper
             // calls run.
             a.op(Code::Multiply).op(Code::Return);
             a.endFunction();
             callNumbers(a, "fact", {6}).op(Code::Trace);
         },
         {"720"}},
        {"closures keep the locals of calls that returned",
         [](Avm1Assembler &a) {
             // function make(n) { return function () { return n; }; }
             a.beginFunction("make", {"n"});
             // The inner function's n is resolved through the scope of the make call that created
             // it.
             a.beginFunction("", {});
             get(a, "n").op(Code::Return);
             a.endFunction();
             a.op(Code::Return);
             a.endFunction();
             a.push("one");
             callNumbers(a, "make", {1}).op(Code::SetVariable);
             a.push("two");
             callNumbers(a, "make", {2}).op(Code::SetVariable);
             // These three extra calls come after one and two are stored, so the interpreter has
             // calls whose locals it could reuse. one and two must still return 1 and 2.
             for (int i = 0; i < 3; ++i)
                 callNumbers(a, "make", {9}).op(Code::Pop);
             a.pushInt(0).push("one").op(Code::CallFunction).op(Code::Trace);
             a.pushInt(0).push("two").op(Code::CallFunction).op(Code::Trace);
         },
         {"1", "2"}},
        {"a DefineFunction2 with registers has only those; one that asks for none uses the "
         "movie's four",
         [](Avm1Assembler &a) {
             // The first pass defines a function of no registers, the second a function of one
             // register. Each is kept in global register 1 and called from there. The first writes
             // "in" to global registers 0 and 1 and traces it. In the second, register 1 lies
             // beyond its single register, so it traces undefined, and global register 1 still
             // holds the second function when it is traced at the end.
             for (std::uint8_t count : {0, 1}) {
                 a.beginFunction2("", count, 0, {});
                 a.push("in").storeRegister(0).storeRegister(1).op(Code::Pop);
                 a.pushRegister(1).op(Code::Trace);
                 a.endFunction();
                 a.storeRegister(1).op(Code::Pop);
                 a.pushInt(0).pushRegister(1).op(Code::CallFunction).op(Code::Pop);
             }
             a.pushRegister(1).op(Code::Trace);
         },
         {"in", "undefined", "[type Function]"}},
        {"a function defined after SetTarget belongs to the clip of the code that defines it",
         [](Avm1Assembler &a) {
             // Arguments are pushed last first, so this calls createEmptyMovieClip("m", 0) and
             // pops the result.
             a.pushInt(0)
                 .push("m")
                 .pushInt(2)
                 .push("createEmptyMovieClip")
                 .op(Code::CallFunction)
                 .op(Code::Pop);
             // The function is defined while m is the target, yet when called as m.f it traces the
             // root's target "/".
             a.setTarget("m");
             a.push("f");
             a.beginFunction("", {});
             get(a, "_target").op(Code::Trace);
             a.endFunction();
             a.op(Code::SetVariable);
             a.setTarget("");
             a.pushInt(0);
             get(a, "m").push("f").op(Code::CallMethod).op(Code::Pop);
         },
         {"/"}},
        {"a local function runs with the locals as this, which it may keep",
         [](Avm1Assembler &a) {
             // function outer(v) { var keep = v; function inner() { return this; } return inner(); }
             a.beginFunction("outer", {"v"});
             // keep is a local of outer. inner, called as a plain function, returns its this,
             // which is that locals object, and outer returns it in turn.
             a.push("keep");
             get(a, "v").op(Code::DefineLocal);
             a.beginFunction("inner", {});
             get(a, "this").op(Code::Return);
             a.endFunction();
             a.pushInt(0).push("inner").op(Code::CallFunction).op(Code::Return);
             a.endFunction();
             // a and b each keep one call's locals object, so a.keep is 1 and b.keep is 2. The
             // second call must not reuse the object the first call left in a.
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
    // The pool gives index 0 "count" and index 1 "seen ". The block is decoded once, so the pool
    // must be applied again on each run.
    a.constants({"count", "seen "});
    // Runs count = count + 1. undefined reads as 0 in SWF 6, so the first run sets count to 1.
    a.pushConstant(0).pushConstant(0).op(Code::GetVariable).pushInt(1).op(Code::Add2).op(Code::SetVariable);
    a.pushConstant(1).pushConstant(0).op(Code::GetVariable).op(Code::Add2).op(Code::Trace);
    mb.doAction(a.bytes());
    mb.showFrame();
    mb.showFrame();
    LoadedMovie m(mb.bytes());
    // Loading ran frame 1 once, and the four frames advanced reach frame 1 twice more, giving
    // three traces in all.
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
    // Only the first trace appears: execution ends at the bytes the jump reaches, and the trace
    // written after the push never runs.
    EXPECT_EQ(traces, std::vector<std::string>{"reached"});
}

TEST(Execution, MalformedRecordEndsTheBlock) {
    MovieBuilder mb(6);
    Avm1Assembler a;
    a.trace("before");
    // The record's length runs past the end of the block, so decoding this record fails.
    a.raw({0x96, 0x40, 0x00, 0x00, 'x'}); // a Push longer than the block
    mb.doAction(a.bytes());
    mb.showFrame();
    LoadedMovie m(mb.bytes());
    // The trace before the bad record has already run by then, and the log's last line reports the
    // failure.
    EXPECT_EQ(m.traces, std::vector<std::string>{"before"});
    // The ASSERT keeps logs.back() from being called on an empty log.
    ASSERT_FALSE(m.logs.empty());
    EXPECT_NE(m.logs.back().find("malformed action"), std::string::npos);
}

TEST(Execution, BlocksLeftByJumpsAndTheirFlags) {
    const std::vector<Case> cases = {
        {"a jump out of a catch block leaves the statement; its finally block does not run",
         [](Avm1Assembler &a) {
             // Only "out" is traced: the jump skips both the finally code and the trace after the
             // statement.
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
             // InitObject with a count of 0 makes an empty object, stored in o.
             a.push("o").pushInt(0).op(Code::InitObject).op(Code::SetVariable);
             get(a, "o").beginWith();
             a.jump("out");
             a.trace("inside");
             a.endWith();
             a.label("out");
             a.trace("out");
         },
         {"out"}},
        {"a branch right after a with block that goes back into it carries on inside it",
         [](Avm1Assembler &a) {
             // o is {x: "o"}, while x and n are timeline variables. The loop runs while n < 3.
             a.setVar("x", "outer").setVar("n", 0.0);
             a.push("o").push("x").push("o").pushInt(1).op(Code::InitObject).op(Code::SetVariable);
             get(a, "o").beginWith();
             a.label("in");
             get(a, "x").op(Code::Trace);
             a.push("n");
             get(a, "n").op(Code::Increment).op(Code::SetVariable);
             get(a, "n").pushInt(3).op(Code::Less2);
             a.endWith();
             // This branch directly follows endWith, so going back to "in" keeps o's scope: x
             // reads "o" three times, and only falling through reaches the timeline's x.
             a.branchIf("in");
             get(a, "x").op(Code::Trace);
         },
         {"o", "o", "o", "outer"}},
        {"an action after a with block that is no branch leaves the block before a branch back",
         [](Avm1Assembler &a) {
             a.setVar("x", "outer").setVar("n", 0.0);
             a.push("o").push("x").push("o").pushInt(1).op(Code::InitObject).op(Code::SetVariable);
             get(a, "o").beginWith();
             a.label("in");
             get(a, "x").op(Code::Trace);
             a.push("n");
             get(a, "n").op(Code::Increment).op(Code::SetVariable);
             get(a, "n").pushInt(2).op(Code::Less2);
             a.endWith();
             // Any action between endWith and the branch ends the with scope first. The branch
             // back to "in" then traces the timeline's "outer", n becomes 2 and the loop ends.
             a.push("p").op(Code::Pop);
             a.branchIf("in");
         },
         {"o", "outer"}},
        {"a jump out of a with block to a jump back into it stays in the block",
         [](Avm1Assembler &a) {
             a.setVar("x", "outer").setVar("n", 0.0);
             a.push("o").push("x").push("o").pushInt(1).op(Code::InitObject).op(Code::SetVariable);
             get(a, "o").beginWith();
             a.label("in");
             get(a, "x").op(Code::Trace);
             a.push("n");
             get(a, "n").op(Code::Increment).op(Code::SetVariable);
             get(a, "n").pushInt(2).op(Code::Less2).op(Code::Not);
             // Not turns n < 2 into the exit test. Otherwise the jump leaves past endWith to
             // "back" and at once returns to "in", which keeps the with scope, so the second trace
             // is still "o". Leaving at n = 2 through "done" traces "outer".
             a.branchIf("done");
             a.jump("back");
             a.endWith();
             a.label("back");
             a.jump("in");
             a.label("done");
             get(a, "x").op(Code::Trace);
         },
         {"o", "o", "outer"}},
        {"without the catch flag the finally block is read where the catch block starts",
         [](Avm1Assembler &a) {
             // The outer statement catches into e and has no finally; the inner one gives an empty
             // catch name. The inner catch code runs as the finally block, so the throw of "try"
             // is replaced by the throw of "catch", which is what the outer catch sees.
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
        {"a return from the finally block of a throw returns, and the caller's try block then "
         "catches a throw without a value",
         [](Avm1Assembler &a) {
             // f's finally block returns "returned", so the call yields that value and the caller
             // carries on. The catch of the caller's try still runs afterwards, with e undefined.
             a.beginFunction("f", {});
             a.beginTry("", true);
             a.push("thrown").op(Code::Throw);
             a.finallyPart();
             a.push("returned").op(Code::Return);
             a.endTry();
             a.endFunction();
             a.beginTry("e", false);
             a.pushInt(0).push("f").op(Code::CallFunction).op(Code::Trace);
             a.trace("after the call");
             a.catchPart();
             get(a, "e").op(Code::TypeOf).op(Code::Trace);
             a.endTry();
         },
         {"returned", "after the call", "undefined"}},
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
    // In SWF 5 both typeof super and super itself are undefined.
    EXPECT_EQ(run(5, script), (std::vector<std::string>{"undefined", "undefined"}));
    // From SWF 6 super is the prototype above Object.prototype here: nothing, without toString.
    EXPECT_EQ(run(6, script), (std::vector<std::string>{"object", "[type Object]"}));
}

TEST(Execution, ThisByName) {
    // function f(this) { trace(this); } f(84), as DefineFunction and DefineFunction2, and a
    // DefineFunction2 that preloads and suppresses `this`: r1 stays undefined, the name finds the
    // `this` of the code that defined the function.
    auto withParam = [](bool function2) {
        // With function2 the parameter is given register 0. In DefineFunction2 that leaves it a
        // named local, like DefineFunction's parameter.
        return [function2](Avm1Assembler &a) {
            if (function2)
                a.beginFunction2("f", 0, 0, {{0, "this"}});
            else
                a.beginFunction("f", {"this"});
            get(a, "this").op(Code::Trace);
            a.endFunction();
            callNumbers(a, "f", {84}).op(Code::Pop);
        };
    };
    const Script suppressed = [](Avm1Assembler &a) {
        a.beginFunction2("f", 2, 0x03, {});
        a.pushRegister(1).op(Code::Trace);
        get(a, "this").op(Code::Trace);
        a.endFunction();
        callNumbers(a, "f", {}).op(Code::Pop);
    };
    // Preloading and suppressing `arguments` still preloads it: r1 is the empty arguments array.
    const Script arguments = [](Avm1Assembler &a) {
        a.beginFunction2("f", 2, 0x0C, {});
        a.pushRegister(1).op(Code::Trace);
        get(a, "arguments").op(Code::Trace);
        a.endFunction();
        callNumbers(a, "f", {}).op(Code::Pop);
    };
    // SWF 6 and 7 must give the same traces for all four scripts.
    for (int version : {6, 7}) {
        EXPECT_EQ(run(version, arguments), (std::vector<std::string>{"", "undefined"})) << version;
        EXPECT_EQ(run(version, withParam(false)), (std::vector<std::string>{"84"})) << version;
        EXPECT_EQ(run(version, withParam(true)), (std::vector<std::string>{"84"})) << version;
        EXPECT_EQ(run(version, suppressed), (std::vector<std::string>{"undefined", "_level0"})) << version;
    }
}

TEST(Execution, NewGivesTheObjectItsConstructorUpToSwf6) {
    // function Base() {} function Sub() {} Sub extends Base; obj = new Sub();
    // trace(obj.constructor == Sub); trace(obj.constructor == Base);
    const Script script = [](Avm1Assembler &a) {
        a.beginFunction("Base", {}).endFunction();
        a.beginFunction("Sub", {}).endFunction();
        get(a, "Sub");
        get(a, "Base").op(Code::Extends);
        // new Sub() runs after Sub extends Base. The loop then compares obj.constructor with Sub
        // and then with Base.
        a.push("obj").pushInt(0).push("Sub").op(Code::NewObject).op(Code::SetVariable);
        for (const char *ctor : {"Sub", "Base"}) {
            get(a, "obj").push("constructor").op(Code::GetMember);
            get(a, ctor).op(Code::Equals2).op(Code::Trace);
        }
    };
    // Up to SWF 6 the object has `constructor` of its own; from SWF 7 only __constructor__, and
    // `constructor` is what the prototypes give.
    EXPECT_EQ(run(6, script), (std::vector<std::string>{"true", "false"}));
    // In SWF 7 obj.constructor is looked up through the prototypes, and there it is Base, not Sub.
    EXPECT_EQ(run(7, script), (std::vector<std::string>{"false", "true"}));
    // The same for the native classes: o = new Object(); a = new Array(); o.hasOwnProperty("constructor")
    const Script natives = [](Avm1Assembler &a) {
        for (const char *cls : {"Object", "Array"}) {
            a.push("o").pushInt(0).push(cls).op(Code::NewObject).op(Code::SetVariable);
            // Calls hasOwnProperty("constructor") on the new object: one argument, pushed below
            // the count and the method call.
            a.push("constructor").pushInt(1);
            get(a, "o").push("hasOwnProperty").op(Code::CallMethod).op(Code::Trace);
        }
    };
    EXPECT_EQ(run(6, natives), (std::vector<std::string>{"true", "true"}));
    EXPECT_EQ(run(7, natives), (std::vector<std::string>{"false", "false"}));
    EXPECT_EQ(run(8, natives), (std::vector<std::string>{"false", "false"}));
}

TEST(Execution, SuperIsTwoLevelsAboveThis) {
    // function A() {} A.prototype.who = function () { trace("A"); };
    // function B() {} B extends A; function C() {} C extends B; x = new C();
    auto classes = [](Avm1Assembler &a) {
        // A, B and C are empty functions. After the two Extends, x = new C() has the chain
        // C.prototype, B.prototype, A.prototype, and A.prototype's who traces "A".
        for (const char *name : {"A", "B", "C"}) {
            a.beginFunction(name, {});
            a.endFunction();
        }
        get(a, "B");
        get(a, "A").op(Code::Extends);
        get(a, "C");
        get(a, "B").op(Code::Extends);
        get(a, "A").push("prototype").op(Code::GetMember).push("who");
        a.beginFunction("", {});
        a.trace("A");
        a.endFunction();
        a.op(Code::SetMember);
        a.push("x").pushInt(0).push("C").op(Code::NewObject).op(Code::SetVariable);
    };
    // A method that calls super.who() and then says its name.
    auto superCaller = [](Avm1Assembler &a, const char *name) {
        // Each such method calls super.who() and then traces its own name, so the traces read from
        // the top of the chain downward.
        a.beginFunction("", {});
        a.pushInt(0);
        get(a, "super").push("who").op(Code::CallMethod).op(Code::Pop);
        a.trace(name);
        a.endFunction();
    };
    const std::vector<Case> cases = {
        {"a method on the object itself has the prototype above the object's prototype as super",
         [&](Avm1Assembler &a) {
             // x.who is x's own method, so its super is B.prototype, the one above x's prototype
             // C.prototype, and C's method is skipped. B's method calls A's who, giving "A", "B",
             // "own".
             classes(a);
             get(a, "C").push("prototype").op(Code::GetMember).push("who");
             superCaller(a, "C");
             a.op(Code::SetMember);
             get(a, "B").push("prototype").op(Code::GetMember).push("who");
             superCaller(a, "B");
             a.op(Code::SetMember);
             get(a, "x").push("who");
             superCaller(a, "own");
             a.op(Code::SetMember);
             a.pushInt(0);
             get(a, "x").push("who").op(Code::CallMethod).op(Code::Pop);
         },
         {"A", "B", "own"}},
        {"super.m() found further up runs one level above the caller, so a method inherited by "
         "the levels between runs once per level",
         [&](Avm1Assembler &a) {
             // Here A's who is also a super caller, and B.prototype has none. x.who runs C's
             // method, whose super.who is found on A.prototype but runs with super one level above
             // B.prototype, that is A.prototype. That call finds A's who once more one level
             // higher, where super has no who. So A's method runs twice before C traces.
             classes(a);
             get(a, "A").push("prototype").op(Code::GetMember).push("who");
             superCaller(a, "A");
             a.op(Code::SetMember);
             get(a, "C").push("prototype").op(Code::GetMember).push("who");
             superCaller(a, "C");
             a.op(Code::SetMember);
             a.pushInt(0);
             get(a, "x").push("who").op(Code::CallMethod).op(Code::Pop);
         },
         {"A", "A", "C"}},
        {"a method called through call has the same super; one called by name has none",
         [&](Avm1Assembler &a) {
             // f.call(x) gives f the super it would have as x's own method, B.prototype, whose
             // inherited who traces "A". Called by name, f has no super, and only "f" is traced.
             classes(a);
             a.push("f");
             superCaller(a, "f");
             a.op(Code::SetVariable);
             get(a, "x");
             a.pushInt(1);
             get(a, "f").push("call").op(Code::CallMethod).op(Code::Pop);
             a.pushInt(0).push("f").op(Code::CallFunction).op(Code::Pop);
         },
         {"A", "f", "f"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(run(c.version, c.script), c.traces) << c.what;
}

TEST(Execution, OperatorConversions) {
    // o = {}; o.valueOf = function () { trace(name); return result; } with result given by push.
    auto object = [](Avm1Assembler &a, const char *var, const char *name, bool returnsItself) {
        // Makes var an empty object whose valueOf traces name and returns either the object itself
        // or 1.
        a.push(var).pushInt(0).op(Code::InitObject).op(Code::SetVariable);
        get(a, var).push("valueOf");
        a.beginFunction("", {});
        a.trace(name);
        if (returnsItself)
            get(a, "this").op(Code::Return);
        else
            a.pushInt(1).op(Code::Return);
        a.endFunction();
        a.op(Code::SetMember);
    };
    const std::vector<Case> cases = {
        {"Add2 converts the operand on top of the stack first",
         [&](Avm1Assembler &a) {
             // Both valueOf calls return 1. y, pushed last, is converted first, and the sum is 2.
             object(a, "x", "x", false);
             object(a, "y", "y", false);
             get(a, "x");
             get(a, "y").op(Code::Add2).op(Code::Trace);
         },
         {"y", "x", "2"}},
        {"an object that valueOf leaves an object adds as NaN, valueOf running again",
         [&](Avm1Assembler &a) {
             // valueOf returns x itself, which is no primitive. x is traced twice, and the sum
             // with undefined is NaN.
             object(a, "x", "x", true);
             a.pushUndefined();
             get(a, "x").op(Code::Add2).op(Code::Trace);
         },
         {"x", "x", "NaN"}},
        {"such an object is not less than anything, and the other operand is left alone",
         [&](Avm1Assembler &a) {
             // x's valueOf runs once and yields no primitive, so Less2 gives false without ever
             // calling y's valueOf.
             object(a, "x", "x", true);
             object(a, "y", "y", false);
             get(a, "x");
             get(a, "y").op(Code::Less2).op(Code::Trace);
         },
         {"x", "false"}},
        {"Less2 orders the empty string after the others",
         [](Avm1Assembler &a) {
             // Less2 tests whether the value pushed first is less than the one on top. "" < "a" is
             // false and "a" < "" is true, while "a" < "b" is true as usual.
             a.push("").push("a").op(Code::Less2).op(Code::Trace);
             a.push("a").push("").op(Code::Less2).op(Code::Trace);
             a.push("a").push("b").op(Code::Less2).op(Code::Trace);
         },
         {"false", "true", "true"}},
        {"NaN is strictly equal to NaN",
         [](Avm1Assembler &a) {
             get(a, "NaN");
             get(a, "NaN").op(Code::StrictEquals).op(Code::Trace);
         },
         {"true"}},
        {"before SWF 6 such an object is compared as a number, NaN, equal to nothing",
         [&](Avm1Assembler &a) {
             // In SWF 5 x's valueOf is tried twice and the object compares as NaN, so even against
             // NaN the result is false.
             object(a, "x", "x", true);
             get(a, "NaN");
             get(a, "x").op(Code::Equals2).op(Code::Trace);
         },
         {"x", "x", "false"},
         5},
        {"from SWF 6 such an object against a primitive is unequal, valueOf running once",
         [&](Avm1Assembler &a) {
             object(a, "x", "x", true);
             a.pushUndefined();
             get(a, "x").op(Code::Equals2).op(Code::Trace);
         },
         {"x", "false"}},
        {"Object called as a function makes an object without a prototype; so does a "
         "constructor without one",
         [](Avm1Assembler &a) {
             // Object(undefined) and new Math.floor() both trace [type Object], the form an object
             // without toString takes.
             a.pushUndefined().pushInt(1).push("Object").op(Code::CallFunction).op(Code::Trace);
             a.pushInt(0);
             get(a, "Math").push("floor").op(Code::NewMethod).op(Code::Trace);
         },
         {"[type Object]", "[type Object]"}},
        {"a toString that gives no string leaves the type name",
         [](Avm1Assembler &a) {
             // This toString returns the number 5. ToString does not use it and gives the type
             // name instead.
             a.push("o").pushInt(0).op(Code::InitObject).op(Code::SetVariable);
             get(a, "o").push("toString");
             a.beginFunction("", {});
             a.pushInt(5).op(Code::Return);
             a.endFunction();
             a.op(Code::SetMember);
             get(a, "o").op(Code::ToString).op(Code::Trace);
         },
         {"[type Object]"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(run(c.version, c.script), c.traces) << c.what;
}

// Names compare without case up to SWF 6 and with it from SWF 7, whether they come from the code
// (pushed, pooled, parameters) or are made by the script.
TEST(Execution, NamesAndTheirCase) {
    // o = {} and o[name] = 1 with the name from the constant pool.
    auto objectWith = [](Avm1Assembler &a, const char *name) {
        // The name reaches SetMember as a constant pool entry, so the member is created by a
        // pooled name.
        a.constants({"o", name});
        a.pushConstant(0).pushInt(0).op(Code::InitObject).op(Code::SetVariable);
        get(a, "o").pushConstant(1).pushInt(1).op(Code::SetMember);
    };
    // trace(o[left + right]), a name the script makes.
    auto traceMade = [](Avm1Assembler &a, const char *left, const char *right) {
        get(a, "o").push(left).push(right).op(Code::Add2).op(Code::GetMember).op(Code::Trace);
    };
    // The names of o in for..in order.
    auto traceKeys = [](Avm1Assembler &a) {
        get(a, "o").op(Code::Enumerate2);
        // Enumerate2 leaves a terminator below the names. StoreRegister keeps each name on the
        // stack for the comparison with null, which ends the loop at the terminator, while
        // register 0 hands the name to Trace.
        a.label("next").storeRegister(0).pushNull().op(Code::Equals2).branchIf("done");
        a.pushRegister(0).op(Code::Trace).jump("next").label("done");
    };
    auto manySlots = [](Avm1Assembler &a) {
        a.push("o").pushInt(0).op(Code::InitObject).op(Code::SetVariable);
        // Creates twelve members, Slot0 to Slot11, each set to its own index.
        for (int i = 0; i < 12; ++i)
            get(a, "o").push("Slot" + std::to_string(i)).pushInt(i).op(Code::SetMember);
    };
    auto param = [](Avm1Assembler &a) {
        // f's parameter is Arg but is read as arg. The call passes 3.
        a.beginFunction("f", {"Arg"});
        get(a, "arg").op(Code::Trace).endFunction();
        a.pushInt(3).pushInt(1).push("f").op(Code::CallFunction).op(Code::Pop);
    };
    auto respelled = [&](Avm1Assembler &a) {
        // Foo is created from the pool and then written as FOO. The script then traces o["f" +
        // "oo"] and every name o has.
        objectWith(a, "Foo");
        get(a, "o").push("FOO").pushInt(2).op(Code::SetMember);
        traceMade(a, "f", "oo");
        traceKeys(a);
    };
    const std::vector<Case> cases = {
        {"a pooled name and a pushed one of other case: the same name in SWF 6",
         [&](Avm1Assembler &a) {
             objectWith(a, "Foo");
             get(a, "o").push("fOO").op(Code::GetMember).op(Code::Trace);
             get(a, "o").push("Foo").op(Code::GetMember).op(Code::Trace);
         },
         {"1", "1"}},
        {"a pooled name and a pushed one of other case: two names in SWF 7",
         [&](Avm1Assembler &a) {
             objectWith(a, "Foo");
             get(a, "o").push("fOO").op(Code::GetMember).op(Code::Trace);
             get(a, "o").push("Foo").op(Code::GetMember).op(Code::Trace);
         },
         {"undefined", "1"},
         7},
        {"a name made by the script finds the slot a pooled name made (SWF 6)",
         [&](Avm1Assembler &a) {
             objectWith(a, "p1");
             traceMade(a, "p", "1");
             traceMade(a, "P", "1");
         },
         {"1", "1"}},
        {"a name made by the script finds the slot a pooled name made (SWF 7)",
         [&](Avm1Assembler &a) {
             objectWith(a, "p1");
             traceMade(a, "p", "1");
             traceMade(a, "P", "1");
         },
         {"1", "undefined"},
         7},
        {"letters beyond ASCII fold in SWF 6",
         [&](Avm1Assembler &a) {
             // Ä created from the pool and ä built by Add2 must fold to one name in SWF 6.
             objectWith(a, "x\xC3\x84");
             traceMade(a, "x", "\xC3\xA4");
         },
         {"1"}},
        {"letters beyond ASCII keep their case in SWF 7",
         [&](Avm1Assembler &a) {
             objectWith(a, "x\xC3\x84");
             traceMade(a, "x", "\xC3\xA4");
             traceMade(a, "x", "\xC3\x84");
         },
         {"undefined", "1"},
         7},
        {"a slot keeps the spelling of the name that made it when another case writes it",
         respelled,
         {"2", "Foo"}},
        {"the same names are two slots in SWF 7", respelled, {"undefined", "FOO", "Foo"}, 7},
        {"an object with many slots finds them by names of any case (SWF 6)",
         [&](Avm1Assembler &a) {
             // Names built by Add2 and pushed names both reach members in any case.
             manySlots(a);
             traceMade(a, "slot", "7");
             get(a, "o").push("SLOT11").op(Code::GetMember).op(Code::Trace);
         },
         {"7", "11"}},
        {"an object with many slots finds them by names of their case (SWF 7)",
         [&](Avm1Assembler &a) {
             manySlots(a);
             // In SWF 7 only "Slot7" matches; "slot7" and "SLOT11" do not.
             traceMade(a, "slot", "7");
             traceMade(a, "Slot", "7");
             get(a, "o").push("SLOT11").op(Code::GetMember).op(Code::Trace);
         },
         {"undefined", "7", "undefined"},
         7},
        {"a parameter is read by its name in another case in SWF 6", param, {"3"}},
        {"a parameter is read by its name in its own case only in SWF 7", param, {"undefined"}, 7},
    };
    for (const Case &c : cases)
        EXPECT_EQ(run(c.version, c.script), c.traces) << c.what;
}

// A movie that makes ever new names keeps in its table only the names something still uses.
TEST(Execution, NamesNoLongerUsedLeaveTheTable) {
    // For i below n: o["n" + i] = i, then deleted; a local "v" + i in a call; a read of "q" + i.
    auto namesAfter = [](int n) {
        // For n passes the loop sets and deletes o["n" + i], calls f(i), which defines the local
        // "v" + i, and reads the missing o["q" + i]. Each pass makes three names that nothing
        // keeps. The result is the size of the name table after the frame has run.
        MovieBuilder mb(6);
        Avm1Assembler a;
        a.push("o").pushInt(0).op(Code::InitObject).op(Code::SetVariable);
        a.beginFunction("f", {"k"});
        a.push("v");
        get(a, "k").op(Code::Add2).pushInt(1).op(Code::DefineLocal);
        a.endFunction();
        a.setVar("i", 0);
        a.label("loop");
        get(a, "i").pushInt(n).op(Code::Less2).op(Code::Not).branchIf("done");
        get(a, "o").push("n");
        get(a, "i").op(Code::Add2);
        get(a, "i").op(Code::SetMember);
        get(a, "o").push("n");
        get(a, "i").op(Code::Add2).op(Code::Delete).op(Code::Pop);
        get(a, "i").pushInt(1).push("f").op(Code::CallFunction).op(Code::Pop);
        get(a, "o").push("q");
        get(a, "i").op(Code::Add2).op(Code::GetMember).op(Code::Pop);
        a.push("i");
        get(a, "i").op(Code::Increment).op(Code::SetVariable);
        a.jump("loop");
        a.label("done");
        a.trace("done");
        mb.doAction(a.bytes());
        mb.showFrame();
        LoadedMovie m(mb.bytes());
        EXPECT_EQ(m.traces, std::vector<std::string>{"done"});
        // The size is read through the player's VM heap once the movie has run its only frame.
        return m.player.vm()->heap().names().size();
    };
    const std::size_t few = namesAfter(10);
    const std::size_t many = namesAfter(3000);
    EXPECT_GT(few, 0u);
    // 3000 passes may leave at most 16 more names than 10 passes, so nearly every name the loop
    // made must have left the table.
    EXPECT_LE(many, few + 16);
}

// Thousands of names made, half of them deleted in between, the rest found again; then all gone.
TEST(Execution, ManyNamesComeAndGo) {
    // for (i = from; i < to; i += step) body
    auto loop = [](Avm1Assembler &a, const std::string &label, int from, int to, int step,
                   const std::function<void()> &body) {
        // Both labels are built from label, so every loop needs a name of its own. The body lambda
        // emits its code between the test and the step.
        a.setVar("i", from);
        a.label(label);
        get(a, "i").pushInt(to).op(Code::Less2).op(Code::Not).branchIf(label + " done");
        body();
        a.push("i");
        get(a, "i").pushInt(step).op(Code::Add2).op(Code::SetVariable);
        a.jump(label).label(label + " done");
    };
    // Leaves o and the name "n" + i on the stack, ready for SetMember, Delete or GetMember.
    auto name = [](Avm1Assembler &a) -> Avm1Assembler & {
        get(a, "o").push("n");
        return get(a, "i").op(Code::Add2);
    };
    auto namesAfter = [&](bool deleteAll) {
        MovieBuilder mb(6);
        Avm1Assembler a;
        a.push("o").pushInt(0).op(Code::InitObject).op(Code::SetVariable);
        a.setVar("sum", 0);
        // Sets o.n0 to o.n599 to their own indices.
        loop(a, "make", 0, 600, 1, [&] {
            name(a);
            get(a, "i").op(Code::SetMember);
        });
        // Deletes the odd names, so only the 300 even ones remain.
        loop(a, "odd", 1, 600, 2, [&] { name(a).op(Code::Delete).op(Code::Pop); });
        // sum collects the even values: 0 + 2 + ... + 598 = 89700. n599 has been deleted and reads
        // undefined.
        loop(a, "even", 0, 600, 2, [&] {
            a.push("sum");
            get(a, "sum");
            name(a).op(Code::GetMember).op(Code::Add2).op(Code::SetVariable);
        });
        get(a, "sum").op(Code::Trace);
        get(a, "o").push("n599").op(Code::GetMember).op(Code::Trace);
        // With deleteAll the even names are deleted as well.
        if (deleteAll)
            loop(a, "rest", 0, 600, 2, [&] { name(a).op(Code::Delete).op(Code::Pop); });
        mb.doAction(a.bytes());
        mb.showFrame();
        LoadedMovie m(mb.bytes());
        EXPECT_EQ(m.traces, (std::vector<std::string>{"89700", "undefined"}));
        return m.player.vm()->heap().names().size();
    };
    // Deleting the remaining 300 names must shrink the table by at least 250 entries.
    EXPECT_LE(namesAfter(true) + 250, namesAfter(false));
}

TEST(Execution, VariablesAndTargets) {
    auto makeClip = [](Avm1Assembler &a, const char *name) {
        // Arguments are pushed last first, so this calls createEmptyMovieClip(name, 0).
        a.pushInt(0).push(name).pushInt(2).push("createEmptyMovieClip").op(Code::CallFunction).op(Code::Pop);
    };
    const std::vector<Case> cases = {
        {"var in timeline code after SetTarget goes to the target",
         [&](Avm1Assembler &a) {
             makeClip(a, "movie");
             a.setTarget("movie");
             // DefineLocal after SetTarget puts bla on clip movie, so the root's bla stays
             // undefined.
             a.push("bla").pushInt(42).op(Code::DefineLocal);
             a.setTarget("");
             get(a, "bla").op(Code::Trace);
             get(a, "movie").push("bla").op(Code::GetMember).op(Code::Trace);
         },
         {"undefined", "42"}},
        {"a variable a function sets after SetTarget goes to the target",
         [&](Avm1Assembler &a) {
             a.beginFunction("foo", {});
             // The SetTarget runs inside foo, which is defined before movie exists and called
             // after it is created.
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
             // Of these paths, only /:a reaches the root's variable a, 842, and only / reaches the
             // root itself.
             for (const char *path : {"//", ":a", "/:a", "/"}) {
                 a.push(path).op(Code::GetVariable).op(Code::Trace);
             }
         },
         {"undefined", "undefined", "842", "_level0"}},
        {"the syntax of variable paths: one separator between names, no dots after slash syntax, "
         "\"..\" only between separators",
         [&](Avm1Assembler &a) {
             makeClip(a, "a");
             // Calls a.createEmptyMovieClip("a", 0) to make the clip _level0.a.a. GetVariable
             // first turns the second "a" into clip a.
             a.pushInt(0).push("a").pushInt(2).push("a");
             a.op(Code::GetVariable).push("createEmptyMovieClip").op(Code::CallMethod).op(Code::Pop);
             get(a, "a").push("v").pushInt(1).op(Code::SetMember);
             // The first seven forms, with mixed separators, all resolve to a.v, 1. Doubled
             // separators, dots after slash syntax and ".." outside a pair of separators give
             // undefined. a/a names the inner clip, while a/.. and a//a reach nothing.
             for (const char *path : {"a:v", "a/:v", "a/.v", "a.:v", "a::v", "a/a/..:v", "a.a/..:v", "a//:v",
                                      "a/a/.:v", "a..:v", "a/...v", ".a:v", "a:::v", "a/a", "a/..", "a//a"})
                 get(a, path).op(Code::Trace);
         },
         {"1", "1", "1", "1", "1", "1", "1", "undefined", "undefined", "undefined", "undefined", "undefined",
          "undefined", "_level0.a.a", "undefined", "undefined"}},
        {"a slash path that names no clip is a variable of that literal name",
         [&](Avm1Assembler &a) {
             a.push("o").pushInt(0).op(Code::InitObject).op(Code::SetVariable);
             // o is a plain object, not a clip, so "o/x" is set and read as a single name on this.
             a.push("o/x").pushInt(5).op(Code::SetVariable);
             get(a, "o/x").op(Code::Trace);
             get(a, "this").push("o/x").op(Code::GetMember).op(Code::Trace);
         },
         {"5", "5"}},
        {"an assignment in a with block passes over an object that only inherits the name",
         [&](Avm1Assembler &a) {
             // p is {v: 1} and becomes o's prototype, so o has v only by inheritance.
             a.push("p").push("v").pushInt(1).pushInt(1).op(Code::InitObject).op(Code::SetVariable);
             a.push("o").pushInt(0).op(Code::InitObject).op(Code::SetVariable);
             get(a, "o").push("__proto__");
             get(a, "p").op(Code::SetMember);
             get(a, "o").beginWith();
             // The assignment passes over o and sets the timeline's v to 2, while o.v still reads
             // 1 from p.
             a.push("v").pushInt(2).op(Code::SetVariable);
             a.endWith();
             get(a, "o").push("v").op(Code::GetMember).op(Code::Trace);
             get(a, "v").op(Code::Trace);
         },
         {"1", "2"}},
        {"from SWF 7 this, _root, _parent, _global, _levelN and a string's or array's length need their "
         "exact spelling",
         [&](Avm1Assembler &a) {
             // In SWF 7 only exact spellings work: of the seven names, only _root.c._parent
             // reaches a clip. A string's length is found as length but not as LENGTH. The clip
             // property _X still reads 0 despite its case, and an array's Length is undefined.
             makeClip(a, "c");
             for (const char *name :
                  {"THIS", "_Root", "_GLOBAL", "_Level0", "c._PARENT", "_ROOT.c", "_root.c._parent"})
                 get(a, name).op(Code::Trace);
             a.push("abc").push("LENGTH").op(Code::GetMember).op(Code::Trace);
             a.push("abc").push("length").op(Code::GetMember).op(Code::Trace);
             get(a, "c").push("_X").op(Code::GetMember).op(Code::Trace);
             // InitArray pops a count of 2 and then two elements, making an array of length 2.
             a.pushInt(2)
                 .pushInt(1)
                 .pushInt(2)
                 .op(Code::InitArray)
                 .push("Length")
                 .op(Code::GetMember)
                 .op(Code::Trace);
         },
         {"undefined", "undefined", "undefined", "undefined", "undefined", "undefined", "_level0",
          "undefined", "3", "0", "undefined"},
         7},
        {"up to SWF 6 those names are found in any case",
         [&](Avm1Assembler &a) {
             // Up to SWF 6 every spelling is found: the five names give the root or c, LENGTH
             // gives 3 and Length gives 2.
             makeClip(a, "c");
             for (const char *name : {"THIS", "_Root", "_Level0", "c._PARENT", "_ROOT.c"})
                 get(a, name).op(Code::Trace);
             a.push("abc").push("LENGTH").op(Code::GetMember).op(Code::Trace);
             a.pushInt(2)
                 .pushInt(1)
                 .pushInt(2)
                 .op(Code::InitArray)
                 .push("Length")
                 .op(Code::GetMember)
                 .op(Code::Trace);
         },
         {"_level0", "_level0", "_level0", "_level0", "_level0.c", "3", "2"}},
        {"a removed clip kept in a variable of its own name reaches nothing",
         [&](Avm1Assembler &a) {
             // Sets c to the clip that createEmptyMovieClip("c", 1) returns; the clip then gets v
             // = 1.
             a.push("c").pushInt(1).push("c").pushInt(2).push("createEmptyMovieClip").op(Code::CallFunction);
             a.op(Code::SetVariable);
             get(a, "c").push("v").pushInt(1).op(Code::SetMember);
             // After removeMovieClip the variable still holds the clip, so typeof gives movieclip,
             // but _name and v read undefined.
             a.pushInt(0)
                 .push("c")
                 .op(Code::GetVariable)
                 .push("removeMovieClip")
                 .op(Code::CallMethod)
                 .op(Code::Pop);
             get(a, "c").push("_name").op(Code::GetMember).op(Code::Trace);
             get(a, "c").push("v").op(Code::GetMember).op(Code::Trace);
             get(a, "c").op(Code::TypeOf).op(Code::Trace);
         },
         {"undefined", "undefined", "movieclip"}},
        {"a clip given to with takes only the variables and properties it has; others go to the timeline",
         [&](Avm1Assembler &a) {
             makeClip(a, "c");
             get(a, "c").push("own").pushInt(1).op(Code::SetMember);
             get(a, "c").beginWith();
             // own exists on c and is set there. fresh is new, so it goes to the timeline. _y is a
             // clip property, so it sets c's _y and leaves the timeline's _y at 0.
             a.push("own").pushInt(2).op(Code::SetVariable);
             a.push("fresh").pushInt(3).op(Code::SetVariable);
             a.push("_y").pushInt(4).op(Code::SetVariable);
             a.endWith();
             get(a, "c").push("own").op(Code::GetMember).op(Code::Trace);
             get(a, "c").push("fresh").op(Code::GetMember).op(Code::TypeOf).op(Code::Trace);
             get(a, "fresh").op(Code::Trace);
             get(a, "c").push("_y").op(Code::GetMember).op(Code::Trace);
             get(a, "_y").op(Code::Trace);
         },
         {"2", "undefined", "3", "4", "0"}},
        {"delete in a with block removes the name from the first scope that holds it itself",
         [&](Avm1Assembler &a) {
             // The timeline holds v = 0 itself, while o only inherits v = 1 from p. Delete2
             // removes the timeline's v and reports true. After that, v inside the with block
             // reads o's inherited 1, and outside the block this.v is gone.
             a.setVar("v", 0);
             a.push("p").push("v").pushInt(1).pushInt(1).op(Code::InitObject).op(Code::SetVariable);
             a.push("o").pushInt(0).op(Code::InitObject).op(Code::SetVariable);
             get(a, "o").push("__proto__");
             get(a, "p").op(Code::SetMember);
             get(a, "o").beginWith();
             a.push("v").op(Code::Delete2).op(Code::Trace);
             get(a, "v").op(Code::Trace);
             a.endWith();
             get(a, "this").push("v").op(Code::GetMember).op(Code::TypeOf).op(Code::Trace);
         },
         {"true", "1", "undefined"}},
        {"a variable no scope holds goes to the __resolve of the innermost scope with one",
         [&](Avm1Assembler &a) {
             // o.__resolve returns "resolved " followed by the name that was asked for.
             a.push("o").pushInt(0).op(Code::InitObject).op(Code::SetVariable);
             get(a, "o").push("__resolve");
             a.beginFunction("", {"n"});
             a.push("resolved ");
             get(a, "n").op(Code::Add2).op(Code::Return);
             a.endFunction();
             a.op(Code::SetMember);
             // here is found on the timeline without __resolve. missing is found nowhere, so o's
             // __resolve answers it inside the with block; outside the block nothing does, and
             // missing is undefined.
             a.setVar("here", "root");
             get(a, "o").beginWith();
             get(a, "here").op(Code::Trace);
             get(a, "missing").op(Code::Trace);
             a.endWith();
             get(a, "missing").op(Code::TypeOf).op(Code::Trace);
         },
         {"root", "resolved missing", "undefined"}},
        {"var in timeline code sets the variable of a with object that has it",
         [&](Avm1Assembler &a) {
             // o is {v: 1}. var v sets o's v to 2, because o has it, while var w, which o lacks,
             // goes to the timeline.
             a.setVar("v", 0);
             a.push("o").push("v").pushInt(1).pushInt(1).op(Code::InitObject).op(Code::SetVariable);
             get(a, "o").beginWith();
             a.push("v").pushInt(2).op(Code::DefineLocal);
             a.push("w").pushInt(3).op(Code::DefineLocal);
             a.endWith();
             get(a, "o").push("v").op(Code::GetMember).op(Code::Trace);
             get(a, "v").op(Code::Trace);
             get(a, "w").op(Code::Trace);
         },
         {"2", "0", "3"}},
        {"the clip of a path:variable is found from the with object; a plain path from the target",
         [&](Avm1Assembler &a) {
             // Clip a gets x = 1 and its child a.a gets x = 2. With a as the with object, both a:x
             // and a resolve through it, reading 2 and the inner clip _level0.a.a.
             makeClip(a, "a");
             a.pushInt(0).push("a").pushInt(2).push("a");
             a.op(Code::GetVariable).push("createEmptyMovieClip").op(Code::CallMethod).op(Code::Pop);
             get(a, "a").push("x").pushInt(1).op(Code::SetMember);
             get(a, "a").push("a").op(Code::GetMember).push("x").pushInt(2).op(Code::SetMember);
             get(a, "a").beginWith();
             get(a, "a:x").op(Code::Trace);
             get(a, "a").op(Code::Trace);
             a.endWith();
         },
         {"2", "_level0.a.a"}},
        {"a name in a path is read into 127 characters, the rest of it names the next clip",
         [&](Avm1Assembler &a) {
             // A clip named by 127 n's gets m = {v: 7}. In the path, that name is followed by m
             // and then :v, and the trace is 7.
             const std::string name127(127, 'n');
             makeClip(a, name127.c_str());
             get(a, name127.c_str()).push("m").push("v").pushInt(7).pushInt(1).op(Code::InitObject);
             a.op(Code::SetMember);
             get(a, (name127 + "m:v").c_str()).op(Code::Trace);
         },
         {"7"}},
        {"after the target clip is removed, variables are those of the root",
         [&](Avm1Assembler &a) {
             // The root has v = "root". After SetTarget a, variables are a's, so v reads "clip"
             // until a is removed; after that, variables fall back to the root's.
             a.setVar("v", "root");
             makeClip(a, "a");
             a.setTarget("a");
             get(a, "_root").push("a").op(Code::GetMember).push("v").push("clip").op(Code::SetMember);
             get(a, "v").op(Code::Trace);
             get(a, "_root").push("a").op(Code::GetMember).op(Code::RemoveSprite);
             get(a, "v").op(Code::Trace);
         },
         {"clip", "root"}},
        {"a clip is its own primitive: a variable named valueOf on it is not called",
         [&](Avm1Assembler &a) {
             // The root gets a variable named valueof. In SWF 5 names compare without case, yet it
             // is not called: "is " + this gives "is _level0" and 1 + this gives NaN.
             a.push("valueof").pushInt(0).op(Code::InitObject).op(Code::SetVariable);
             a.push("is ");
             get(a, "this").op(Code::Add2).op(Code::Trace);
             a.pushInt(1);
             get(a, "this").op(Code::Add2).op(Code::Trace);
         },
         {"is _level0", "NaN"},
         5},
        {"the global object's hidden members: o is null, clearTimeout is clearInterval, "
         "enableDebugConsole has no prototype",
         [](Avm1Assembler &a) {
             get(a, "o").op(Code::Trace);
             get(a, "clearTimeout");
             get(a, "clearInterval").op(Code::StrictEquals).op(Code::Trace);
             get(a, "enableDebugConsole")
                 .push("__proto__")
                 .op(Code::GetMember)
                 .op(Code::TypeOf)
                 .op(Code::Trace);
             get(a, "AsSetupError").push("prototype").op(Code::GetMember).op(Code::TypeOf).op(Code::Trace);
             get(a, "showRedrawRegions").op(Code::TypeOf).op(Code::Trace);
         },
         {"null", "true", "undefined", "object", "function"}},
        {"the root has the player's version in $version",
         [&](Avm1Assembler &a) { get(a, "$version").op(Code::TypeOf).op(Code::Trace); },
         {"string"}},
    };
    // Each case builds and runs a movie of its own, so no variable carries over from one case to
    // the next.
    for (const Case &c : cases)
        EXPECT_EQ(run(c.version, c.script), c.traces) << c.what;
}

} // namespace
