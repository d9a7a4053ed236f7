// AVM1 rules that need a running movie: object conversion through valueOf/toString, equality of
// objects, `this` and `super` in functions, Object.watch, Math argument conversion, and cyclic
// prototype chains; each case is one frame script of a movie of the given SWF version.
#include "fixtures/avm1_assembler.h"
#include "fixtures/movie_builder.h"
#include "swf/display/player.h"

#include <gtest/gtest.h>

#include <functional>

using fixtures::Avm1Assembler;
using fixtures::MovieBuilder;
using Code = swf::format::ActionCode;
using F2 = swf::format::op::DefineFunction2;

namespace {

// load runs the single frame, so the traces gathered during load are the result. A failed load is
// reported through EXPECT_TRUE rather than stopping the test, and whatever was traced is still
// returned.
std::vector<std::string> run(int version, const std::function<void(Avm1Assembler &)> &script) {
    MovieBuilder mb(version);
    Avm1Assembler a;
    script(a);
    mb.doAction(a.bytes());
    mb.showFrame();
    swf::display::Player player;
    std::vector<std::string> traces;
    player.setTraceHandler([&](const std::string &s) { traces.push_back(s); });
    std::string error;
    EXPECT_TRUE(player.load(mb.bytes(), error)) << error;
    return traces;
}

// obj = {}; obj.valueOf = function () { trace(tag); return result } (result pushed by `value`).
void methodReturning(Avm1Assembler &a, const char *method, const char *tag,
                     const std::function<void(Avm1Assembler &)> &value) {
    // Always targets the variable "obj", whatever object it currently holds. `value` must push the
    // result before Return, or the function returns whatever is left on its stack.
    a.push("obj").op(Code::GetVariable).push(method);
    a.beginFunction("", {}).trace(tag);
    value(a);
    a.op(Code::Return).endFunction().op(Code::SetMember);
}

void newObject(Avm1Assembler &a, const char *name) {
    // InitObject with a count of 0 makes an empty object, which SetVariable stores under name.
    a.push(name).pushInt(0).op(Code::InitObject).op(Code::SetVariable);
}

void returnsObject(Avm1Assembler &a) {
    // Leaves a new empty object on the stack, which makes a method return an object instead of a
    // primitive.
    a.pushInt(0).op(Code::InitObject);
}

void traceVar(Avm1Assembler &a, const char *name) {
    a.push(name).op(Code::GetVariable).op(Code::Trace);
}

// `what` labels a failing case, and `traces` is the exact ordered trace list that run must
// produce.
struct Case {
    const char *what;
    int version;
    std::function<void(Avm1Assembler &)> script;
    std::vector<std::string> traces;
};

TEST(ScriptRules, ConversionsAndEqualityOfObjects) {
    const Case cases[] = {
        {"valueOf giving an object: SWF 5 adds the object's string form",
         5,
         [](Avm1Assembler &a) {
             newObject(a, "obj");
             methodReturning(a, "valueOf", "valueOf", returnsObject);
             methodReturning(a, "toString", "toString", [](Avm1Assembler &b) { b.push("S"); });
             // "" + obj calls valueOf first. Its object result makes SWF 5 call toString, so the
             // trace is "" joined with "S".
             a.push("").push("obj").op(Code::GetVariable).op(Code::Add2).op(Code::Trace);
         },
         {"valueOf", "toString", "S"}},
        {"toString that is no function leaves the type name",
         5,
         [](Avm1Assembler &a) {
             newObject(a, "obj");
             // Replaces toString with the number 1, so converting obj cannot call it.
             a.push("obj").op(Code::GetVariable).push("toString").pushInt(1).op(Code::SetMember);
             traceVar(a, "obj");
         },
         {"[type Object]"}},
        {"valueOf that is no function converts to undefined",
         6,
         [](Avm1Assembler &a) {
             newObject(a, "obj");
             a.push("obj").op(Code::GetVariable).push("valueOf").pushUndefined().op(Code::SetMember);
             // With valueOf undefined, obj converts to undefined, and obj == undefined traces
             // "true".
             a.push("obj").op(Code::GetVariable).pushUndefined().op(Code::Equals2).op(Code::Trace);
         },
         {"true"}},
        {"Add converts the deeper operand first",
         5,
         [](Avm1Assembler &a) {
             newObject(a, "obj");
             methodReturning(a, "valueOf", "first", [](Avm1Assembler &b) { b.pushInt(1); });
             newObject(a, "o2");
             a.push("o2").op(Code::GetVariable).push("valueOf");
             a.beginFunction("", {})
                 .trace("second")
                 .pushInt(2)
                 .op(Code::Return)
                 .endFunction()
                 .op(Code::SetMember);
             // obj is pushed first and so lies deeper. Add converts it first, tracing "first" and
             // then "second", and 1 + 2 traces "3".
             a.push("obj")
                 .op(Code::GetVariable)
                 .push("o2")
                 .op(Code::GetVariable)
                 .op(Code::Add)
                 .op(Code::Trace);
         },
         {"first", "second", "3"}},
        {"two boxed numbers are equal by value in SWF 5",
         5,
         [](Avm1Assembler &a) {
             // Calls Object(1) as a function with one argument, twice, and compares the two boxed
             // results with Equals2.
             a.pushInt(1).pushInt(1).push("Object").op(Code::CallFunction);
             a.pushInt(1).pushInt(1).push("Object").op(Code::CallFunction).op(Code::Equals2).op(Code::Trace);
         },
         {"true"}},
        {"two boxed numbers are different objects in SWF 6",
         6,
         [](Avm1Assembler &a) {
             a.pushInt(1).pushInt(1).push("Object").op(Code::CallFunction);
             a.pushInt(1).pushInt(1).push("Object").op(Code::CallFunction).op(Code::Equals2).op(Code::Trace);
         },
         {"false"}},
        {"NaN equals NaN, a string that is no number does not",
         5,
         [](Avm1Assembler &a) {
             a.push("NaN")
                 .op(Code::GetVariable)
                 .push("NaN")
                 .op(Code::GetVariable)
                 .op(Code::Equals2)
                 .op(Code::Trace);
             // The string "NaN" is compared with the global NaN; the string does not equal it, and
             // the trace is "false".
             a.push("NaN").push("NaN").op(Code::GetVariable).op(Code::Equals2).op(Code::Trace);
         },
         {"true", "false"}},
        {"_global has no valueOf and compares as undefined",
         6,
         [](Avm1Assembler &a) {
             a.push("_global").op(Code::GetVariable).pushNull().op(Code::Equals2).op(Code::Trace);
             // true and _global are compared with Greater; the expected "true" follows from
             // _global converting as undefined, as the case's title says.
             a.pushBool(true).push("_global").op(Code::GetVariable).op(Code::Greater).op(Code::Trace);
         },
         {"true", "true"}},
        {"Math converts its first two arguments, in order",
         6,
         [](Avm1Assembler &a) {
             // The one variable "obj" gets a fresh object on each pass, and methodReturning
             // attaches to that new object. va, vb and vc therefore each hold their own object,
             // whose valueOf traces its letter and returns 2.
             for (const char *n : {"a", "b", "c"}) {
                 newObject(a, "obj");
                 methodReturning(a, "valueOf", n, [](Avm1Assembler &b) { b.pushInt(2); });
                 a.push(std::string("v") + n).push("obj").op(Code::GetVariable).op(Code::SetVariable);
             }
             // Pushing vc, vb, va leaves va on top as the first argument, so Math.abs(va, vb, vc)
             // converts va then vb, tracing "a", "b", and never touches vc.
             a.push("vc")
                 .op(Code::GetVariable)
                 .push("vb")
                 .op(Code::GetVariable)
                 .push("va")
                 .op(Code::GetVariable);
             a.pushInt(3).push("Math").op(Code::GetVariable).push("abs").op(Code::CallMethod).op(Code::Trace);
             // Math.pow with the single argument 1 traces "1".
             a.pushInt(1)
                 .pushInt(1)
                 .push("Math")
                 .op(Code::GetVariable)
                 .push("pow")
                 .op(Code::CallMethod)
                 .op(Code::Trace);
         },
         {"a", "b", "2", "1"}},
        {"a cyclic prototype chain stops the script",
         6,
         [](Avm1Assembler &a) {
             newObject(a, "obj");
             // Sets obj.__proto__ = obj, so looking up a missing member runs around the chain. The
             // expected list is empty, so even the first trace never runs.
             a.push("obj")
                 .op(Code::GetVariable)
                 .push("__proto__")
                 .push("obj")
                 .op(Code::GetVariable)
                 .op(Code::SetMember);
             a.push("obj").op(Code::GetVariable).push("missing").op(Code::GetMember).op(Code::Trace);
             a.trace("not reached");
         },
         {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(run(c.version, c.script), c.traces) << c.what;
}

TEST(ScriptRules, ThisSuperAndWatch) {
    const Case cases[] = {
        // function f() { trace(this) } with `this` preloaded into r1: the name finds the outer
        // `this` from SWF 6 and nothing before.
        {"`this` by name in a DefineFunction2 that preloads it, SWF 5",
         5,
         [](Avm1Assembler &a) {
             // f is called as a plain function, not through `new`; in SWF 5 `this` by name stays
             // undefined despite the preload.
             a.beginFunction2("f", 2, F2::PreloadThis, {})
                 .push("this")
                 .op(Code::GetVariable)
                 .op(Code::Trace)
                 .endFunction();
             a.pushInt(0).push("f").op(Code::CallFunction).op(Code::Pop);
         },
         {"undefined"}},
        {"`this` by name in a DefineFunction2 that preloads it, SWF 6",
         6,
         [](Avm1Assembler &a) {
             a.beginFunction2("f", 2, F2::PreloadThis, {})
                 .push("this")
                 .op(Code::GetVariable)
                 .op(Code::Trace)
                 .endFunction();
             // Here f is reached through NewObject, and the Pop throws away the object it builds;
             // the trace shows `this` by name resolving to _level0.
             a.pushInt(0).push("f").op(Code::NewObject).op(Code::Pop);
         },
         {"_level0"}},
        {"a function found in another function's locals runs on them",
         6,
         [](Avm1Assembler &a) {
             a.beginFunction("outer", {});
             // Both v and inner are defined inside outer. Calling inner by name finds it among
             // outer's locals, and it runs with those locals as `this`, so this.v reads "local".
             a.push("v").push("local").op(Code::DefineLocal);
             a.beginFunction("inner", {})
                 .push("this")
                 .op(Code::GetVariable)
                 .push("v")
                 .op(Code::GetMember)
                 .op(Code::Trace)
                 .endFunction();
             a.pushInt(0).push("inner").op(Code::CallFunction).op(Code::Pop);
             a.endFunction();
             a.pushInt(0).push("outer").op(Code::CallFunction).op(Code::Pop);
         },
         {"local"}},
        {"super() runs the constructor above the prototype and keeps `this`",
         6,
         [](Avm1Assembler &a) {
             // function Base() { this.tag = "base" }  function Sub() { super() }  Sub.prototype = new Base()
             a.beginFunction("Base", {})
                 .push("this")
                 .op(Code::GetVariable)
                 .push("tag")
                 .push("base")
                 .op(Code::SetMember)
                 .endFunction();
             // Sub calls super() with no arguments; because Sub.prototype is a Base, super reaches
             // Base's constructor.
             a.beginFunction("Sub", {})
                 .pushInt(0)
                 .push("super")
                 .op(Code::CallFunction)
                 .op(Code::Pop)
                 .endFunction();
             a.push("Sub")
                 .op(Code::GetVariable)
                 .push("prototype")
                 .pushInt(0)
                 .push("Base")
                 .op(Code::NewObject)
                 .op(Code::SetMember);
             // s.tag reads "base", and hasOwnProperty("tag") is true, so Base wrote onto s itself,
             // not only onto the prototype.
             a.push("s").pushInt(0).push("Sub").op(Code::NewObject).op(Code::SetVariable);
             a.push("s").op(Code::GetVariable).push("tag").op(Code::GetMember).op(Code::Trace);
             a.push("tag")
                 .pushInt(1)
                 .push("s")
                 .op(Code::GetVariable)
                 .push("hasOwnProperty")
                 .op(Code::CallMethod)
                 .op(Code::Trace);
         },
         {"base", "true"}},
        {"watch gets name, old and new value and its result is stored; unwatch ends it",
         6,
         [](Avm1Assembler &a) {
             newObject(a, "obj");
             a.push("obj").op(Code::GetVariable).push("p").pushInt(1).op(Code::SetMember);
             a.beginFunction("cb", {"n", "o", "v"});
             for (const char *n : {"n", "o", "v"})
                 traceVar(a, n);
             a.push("kept").op(Code::Return).endFunction();
             // Arguments are pushed last first: obj.watch("p", cb), which traces "true". The
             // setting of 2 then calls cb with "p", 1 and 2, and stores its "kept". After unwatch,
             // 3 is stored as written.
             a.push("cb")
                 .op(Code::GetVariable)
                 .push("p")
                 .pushInt(2)
                 .push("obj")
                 .op(Code::GetVariable)
                 .push("watch")
                 .op(Code::CallMethod)
                 .op(Code::Trace);
             a.push("obj").op(Code::GetVariable).push("p").pushInt(2).op(Code::SetMember);
             a.push("obj").op(Code::GetVariable).push("p").op(Code::GetMember).op(Code::Trace);
             a.push("p")
                 .pushInt(1)
                 .push("obj")
                 .op(Code::GetVariable)
                 .push("unwatch")
                 .op(Code::CallMethod)
                 .op(Code::Trace);
             a.push("obj").op(Code::GetVariable).push("p").pushInt(3).op(Code::SetMember);
             a.push("obj").op(Code::GetVariable).push("p").op(Code::GetMember).op(Code::Trace);
         },
         {"true", "p", "1", "2", "kept", "true", "3"}},
        {"a property the watch callback deletes stays deleted",
         6,
         [](Avm1Assembler &a) {
             newObject(a, "obj");
             a.push("obj").op(Code::GetVariable).push("p").pushInt(1).op(Code::SetMember);
             a.beginFunction("cb", {"n", "o", "v"});
             // this[n] is deleted inside the callback, and v is returned. The returned value is
             // still not stored, since hasOwnProperty then traces "false".
             a.push("this")
                 .op(Code::GetVariable)
                 .push("n")
                 .op(Code::GetVariable)
                 .op(Code::Delete)
                 .op(Code::Pop);
             a.push("v").op(Code::GetVariable).op(Code::Return).endFunction();
             a.push("cb").op(Code::GetVariable).push("p").pushInt(2).push("obj").op(Code::GetVariable);
             a.push("watch").op(Code::CallMethod).op(Code::Pop);
             a.push("obj").op(Code::GetVariable).push("p").pushInt(2).op(Code::SetMember);
             a.push("p").pushInt(1).push("obj").op(Code::GetVariable).push("hasOwnProperty");
             a.op(Code::CallMethod).op(Code::Trace);
         },
         {"false"}},
        {"a write through a setter stays the property's value for its watch; an accessor keeps its watch",
         6,
         [](Avm1Assembler &a) {
             newObject(a, "obj");
             a.beginFunction("cb", {"n", "o", "v"});
             traceVar(a, "o");
             a.push("v").op(Code::GetVariable).op(Code::Return).endFunction();
             a.beginFunction("set", {"v"}).endFunction();
             a.beginFunction("get", {}).push("got").op(Code::Return).endFunction();
             // addProperty("p", get, set), whose setter discards its value and whose getter always
             // returns "got".
             a.push("set").op(Code::GetVariable).push("get").op(Code::GetVariable).push("p").pushInt(3);
             a.push("obj").op(Code::GetVariable).push("addProperty").op(Code::CallMethod).op(Code::Pop);
             a.push("obj").op(Code::GetVariable).push("p").pushInt(1).op(Code::SetMember);
             a.push("cb").op(Code::GetVariable).push("p").pushInt(2).push("obj").op(Code::GetVariable);
             a.push("watch").op(Code::CallMethod).op(Code::Pop);
             // cb traces the old value "1", the last value written through the setter. unwatch
             // then traces "false", the watch remains, and writing 3 calls cb again with old value
             // "2".
             a.push("obj").op(Code::GetVariable).push("p").pushInt(2).op(Code::SetMember);
             a.push("p").pushInt(1).push("obj").op(Code::GetVariable).push("unwatch");
             a.op(Code::CallMethod).op(Code::Trace);
             a.push("obj").op(Code::GetVariable).push("p").pushInt(3).op(Code::SetMember);
         },
         {"1", "false", "2"}},
        {"names without case beyond ASCII",
         6,
         [](Avm1Assembler &a) {
             // Written under one spelling and read under another; the expected "found" shows that
             // the lookup matched.
             a.push("\xC3\x84"
                    "\xC7\xB2")
                 .push("found")
                 .op(Code::SetVariable); // Ä, Dz
             traceVar(a, "\xC3\xA4"
                         "\xC7\xB3"); // ä, dz
         },
         {"found"}},
        {"a timeline variable named like a level hides the level until deleted; _global's does not",
         6,
         [](Avm1Assembler &a) {
             // A timeline variable _level0 hides the level until Delete2 removes it. A member of
             // _global with the same name does not hide it, so the last read gets the level again.
             a.push("_level0").push("hi").op(Code::SetVariable);
             traceVar(a, "_level0");
             a.push("_level0").op(Code::Delete2).op(Code::Pop);
             traceVar(a, "_level0");
             a.push("_global").op(Code::GetVariable).push("_level0").push("g").op(Code::SetMember);
             traceVar(a, "_level0");
         },
         {"hi", "_level0", "_level0"}},
        {"a clip named like a level does not hide it",
         6,
         [](Avm1Assembler &a) {
             // createEmptyMovieClip("_level0", 1); reading _level0 afterwards still gives the
             // level.
             a.pushInt(1).push("_level0").pushInt(2).push("createEmptyMovieClip").op(Code::CallFunction);
             a.op(Code::Pop);
             traceVar(a, "_level0");
         },
         {"_level0"}},
        {"getSWFVersion: the movie's version for display objects, -1 for other objects",
         6,
         [](Avm1Assembler &a) {
             // this.getSWFVersion() gives the movie's 6. The same function copied onto a plain
             // object o and called as o.f() gives -1.
             a.pushInt(0).push("this").op(Code::GetVariable).push("getSWFVersion").op(Code::CallMethod);
             a.op(Code::Trace);
             a.push("o").pushInt(0).op(Code::InitObject).op(Code::SetVariable);
             a.push("o").op(Code::GetVariable).push("f").push("this").op(Code::GetVariable);
             a.push("getSWFVersion").op(Code::GetMember).op(Code::SetMember);
             a.pushInt(0).push("o").op(Code::GetVariable).push("f").op(Code::CallMethod).op(Code::Trace);
         },
         {"6", "-1"}},
        {"references to removed clips compare by the clip their placed name reaches now",
         6,
         [](Avm1Assembler &a) {
             // Each helper call stores createEmptyMovieClip(name, depth) under var, keeping a
             // reference after the clip is removed.
             auto create = [&](const char *var, const char *name, int depth) {
                 a.push(var).pushInt(depth).push(name).pushInt(2).push("createEmptyMovieClip");
                 a.op(Code::CallFunction).op(Code::SetVariable);
             };
             auto remove = [&](const char *name) {
                 a.pushInt(0).push(name).op(Code::GetVariable).push("removeMovieClip").op(Code::CallMethod);
                 a.op(Code::Pop);
             };
             auto equals = [&](const char *x, const char *y) {
                 a.push(x)
                     .op(Code::GetVariable)
                     .push(y)
                     .op(Code::GetVariable)
                     .op(Code::Equals2)
                     .op(Code::Trace);
             };
             create("ra", "a", 1);
             remove("a");
             create("rb", "b", 2);
             remove("b");
             create("nb", "b", 3);
             create("rc", "c", 4);
             // Renaming c to d makes remove("d") remove it. nd, created next as d, is not what rc
             // reaches, since rc was placed as c.
             a.push("rc").op(Code::GetVariable).push("_name").push("d").op(Code::SetMember);
             remove("d");
             create("nd", "d", 5);
             equals("ra", "nothing"); // a clip is never undefined
             equals("rb", "nb");      // found again by its name
             equals("rc", "nd");      // placed as c: it reaches nothing
             equals("rc", "ra");      // two that reach nothing
             a.push("rb").op(Code::GetVariable).push("nb").op(Code::GetVariable).op(Code::StrictEquals);
             a.op(Code::Trace);
         },
         {"false", "true", "false", "true", "true"}},
        {"localToGlobal moves a point of two own numbers only, taken as whole twips that wrap",
         6,
         [](Avm1Assembler &a) {
             // InitObject with 2 builds { x: pushX(), y: pushY() } and stores it under name.
             auto point = [&](const char *name, auto pushX, auto pushY) {
                 a.push(name).push("x");
                 pushX();
                 a.push("y");
                 pushY();
                 a.pushInt(2).op(Code::InitObject).op(Code::SetVariable);
             };
             // Calls this.localToGlobal(point) and traces point.x to show whether the point was
             // moved.
             auto move = [&](const char *name) {
                 a.push(name).op(Code::GetVariable).pushInt(1).push("this").op(Code::GetVariable);
                 a.push("localToGlobal").op(Code::CallMethod).op(Code::Pop);
                 a.push(name).op(Code::GetVariable).push("x").op(Code::GetMember).op(Code::Trace);
             };
             a.push("this").op(Code::GetVariable).push("_x").pushInt(50).op(Code::SetMember);
             // x at 2147483647 wraps as whole twips, and the trace is "-1".
             point(
                 "p", [&] { a.push(2147483647.0); }, [&] { a.pushInt(0); });
             move("p");
             // q's x is the string "1", not a number, so q is not moved and traces "1".
             point(
                 "q", [&] { a.push("1"); }, [&] { a.pushInt(0); });
             move("q");
             // r has no own x or y; its __proto__ is p. It is not moved, and r.x reads p's "-1"
             // through the chain.
             a.push("r").push("__proto__").push("p").op(Code::GetVariable).pushInt(1).op(Code::InitObject);
             a.op(Code::SetVariable);
             move("r");
         },
         {"-1", "1", "-1"}},
        {"removeMovieClip removes a text field too",
         6,
         [](Avm1Assembler &a) {
             // this.createTextField("t", 3, 0, 0, 10, 10): six arguments pushed last first under
             // the count.
             a.pushInt(10).pushInt(10).pushInt(0).pushInt(0).pushInt(3).push("t").pushInt(6);
             a.push("this").op(Code::GetVariable).push("createTextField").op(Code::CallMethod).op(Code::Pop);
             // Copies MovieClip.prototype.removeMovieClip onto t as f; calling t.f() removes the
             // field, and typeof t traces "undefined".
             a.push("t").op(Code::GetVariable).push("f").push("MovieClip").op(Code::GetVariable);
             a.push("prototype")
                 .op(Code::GetMember)
                 .push("removeMovieClip")
                 .op(Code::GetMember)
                 .op(Code::SetMember);
             a.pushInt(0).push("t").op(Code::GetVariable).push("f").op(Code::CallMethod).op(Code::Pop);
             a.push("t").op(Code::GetVariable).op(Code::TypeOf).op(Code::Trace);
         },
         {"undefined"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(run(c.version, c.script), c.traces) << c.what;
}

} // namespace
