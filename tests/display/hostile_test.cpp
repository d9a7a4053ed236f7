// Movies written to break the player: unbounded recursion in scripts and in the display list,
// argument counts and depths at the ends of int32, strings that double, log floods and failures
// inside natives. Each must leave the player running, answering queries, with the reason logged.
#include "fixtures/avm1_assembler.h"
#include "fixtures/movie_builder.h"
#include "loaded_movie.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>

using fixtures::Avm1Assembler;
using fixtures::MovieBuilder;
using fixtures::SpriteBuilder;
using Code = swf::format::ActionCode;

namespace {

// What one play produced: traces, log lines and stop lines as the handlers received them, whether
// scripts ended disabled, and the host's read of alive afterwards.
struct Outcome {
    std::vector<std::string> traces, logs, stops;
    bool disabled = false;
    std::string alive; // the variable `alive` read back by the host afterwards
};

// Loads the bytes into a fresh player whose handlers append to out, lets tune change settings
// first, advances ticks times and reads back the state. A failed load is reported, but the
// advances still run.
Outcome play(const std::vector<std::uint8_t> &bytes, int ticks,
             const std::function<void(swf::display::Player &)> &tune = {}) {
    swf::display::Player player;
    Outcome out;
    player.setTraceHandler([&](const std::string &s) { out.traces.push_back(s); });
    player.setLogHandler([&](const std::string &s) { out.logs.push_back(s); });
    player.setStopHandler([&](const std::string &s) { out.stops.push_back(s); });
    // Applied before load, so the limits are in place from loading on.
    if (tune)
        tune(player);
    std::string error;
    EXPECT_TRUE(player.load(bytes, error)) << error;
    for (int i = 0; i < ticks; ++i)
        player.advance();
    out.disabled = player.scriptsDisabled();
    // <no movie> marks a player that has no value for alive; it differs from the "yes" the script
    // sets.
    out.alive = player.getVariable("alive").value_or("<no movie>");
    return out;
}

// A one-frame movie whose script sets alive to "yes" before anything else. A later read of "yes"
// shows the player kept the movie's variables through what followed.
std::vector<std::uint8_t> oneFrame(const std::function<void(Avm1Assembler &)> &script, int version = 6) {
    MovieBuilder mb(version);
    Avm1Assembler a;
    a.setVar("alive", "yes");
    script(a);
    mb.doAction(a.bytes());
    mb.showFrame();
    return mb.bytes();
}

// Substring match, since log and stop lines carry more text than the fragment checked.
bool anyContains(const std::vector<std::string> &lines, const std::string &what) {
    for (const std::string &l : lines)
        if (l.find(what) != std::string::npos)
            return true;
    return false;
}

// f = function () { ... }
void defineFunction(Avm1Assembler &a, const char *name, const std::function<void(Avm1Assembler &)> &body) {
    // The name goes first, so SetVariable pops the function value and then the name: name =
    // function.
    a.push(name);
    a.beginFunction("", {});
    body(a);
    a.endFunction().op(Code::SetVariable);
}

struct RecursionCase {
    const char *what;
    std::function<void(Avm1Assembler &)> script;
};

// Each case recurses without end in its own way. The player must log the 256-level limit and keep
// the movie, and the try case must never reach its innermost trace.
TEST(HostileMovies, UnboundedScriptRecursionStopsAtTheLevelLimit) {
    const RecursionCase cases[] = {
        {"a frame that calls itself", [](Avm1Assembler &a) { a.push("1").op(Code::Call); }},
        {"a function that calls itself",
         [](Avm1Assembler &a) {
             // f calls f with no arguments, so each call nests one level deeper.
             defineFunction(a, "f", [](Avm1Assembler &b) { b.pushInt(0).push("f").op(Code::CallFunction); });
             a.pushInt(0).push("f").op(Code::CallFunction).op(Code::Pop);
         }},
        {"super through a prototype chain that loops",
         [](Avm1Assembler &a) {
             defineFunction(a, "A", [](Avm1Assembler &) {});
             // P = A.prototype.
             a.push("P")
                 .push("A")
                 .op(Code::GetVariable)
                 .push("prototype")
                 .op(Code::GetMember)
                 .op(Code::SetVariable);
             // P.__proto__ = P, so the prototype chain loops back on itself.
             a.push("P")
                 .op(Code::GetVariable)
                 .push("__proto__")
                 .push("P")
                 .op(Code::GetVariable)
                 .op(Code::SetMember);
             a.push("P").op(Code::GetVariable).push("m");
             a.beginFunction("", {});
             // m calls super.m, and with P's prototype being P, that reaches m again.
             a.pushInt(0).push("super").op(Code::GetVariable).push("m").op(Code::CallMethod).op(Code::Pop);
             a.endFunction().op(Code::SetMember);
             // o = new A(), so o.m is P.m.
             a.push("o").pushInt(0).push("A").op(Code::NewObject).op(Code::SetVariable);
             a.pushInt(0).push("o").op(Code::GetVariable).push("m").op(Code::CallMethod).op(Code::Pop);
         }},
        {"a getter that reads itself",
         [](Avm1Assembler &a) {
             a.push("o").pushInt(0).op(Code::InitObject).op(Code::SetVariable);
             // addProperty's setter argument, null, is pushed first so it is taken last.
             a.pushNull();
             // The getter returns o.p, which runs the getter again.
             a.beginFunction("", {})
                 .push("o")
                 .op(Code::GetVariable)
                 .push("p")
                 .op(Code::GetMember)
                 .op(Code::Return);
             a.endFunction();
             // o.addProperty("p", getter, null); the read of o.p after it starts the recursion.
             a.push("p").pushInt(3).push("o").op(Code::GetVariable).push("addProperty").op(Code::CallMethod);
             a.op(Code::Pop).push("o").op(Code::GetVariable).push("p").op(Code::GetMember).op(Code::Pop);
         }},
        {"valueOf that converts itself",
         [](Avm1Assembler &a) {
             a.push("o").pushInt(0).op(Code::InitObject).op(Code::SetVariable);
             a.push("o").op(Code::GetVariable).push("valueOf");
             // valueOf returns 1 + o, and Add2 converts o with valueOf again.
             a.beginFunction("", {})
                 .pushInt(1)
                 .push("o")
                 .op(Code::GetVariable)
                 .op(Code::Add2)
                 .op(Code::Return);
             a.endFunction().op(Code::SetMember);
             // The first conversion, 1 + o, starts the recursion.
             a.pushInt(1).push("o").op(Code::GetVariable).op(Code::Add2).op(Code::Pop);
         }},
        {"try blocks nested four thousand deep",
         [](Avm1Assembler &a) {
             // 4000 nested try blocks, far past 256 levels, each catching into e.
             for (int i = 0; i < 4000; ++i)
                 a.beginTry("e", false);
             a.trace("innermost");
             for (int i = 0; i < 4000; ++i)
                 a.catchPart().endTry();
         }},
    };
    for (const RecursionCase &c : cases) {
        Outcome out = play(oneFrame(c.script), 2);
        EXPECT_TRUE(anyContains(out.logs, "256 levels"))
            << c.what << ": " << (out.logs.empty() ? "" : out.logs[0]);
        EXPECT_EQ(out.alive, "yes") << c.what;
        EXPECT_FALSE(anyContains(out.traces, "innermost")) << c.what;
    }
}

TEST(HostileMovies, ArgumentCountsAreBoundedByTheStack) {
    // 2^30 arguments for a call, a constructor and a method: the stack holds two values.
    Outcome out =
        play(oneFrame([](Avm1Assembler &a) {
                 defineFunction(a, "f", [](Avm1Assembler &b) {
                     b.push("arguments").op(Code::GetVariable).push("length").op(Code::GetMember);
                     b.op(Code::Trace);
                 });
                 // The count claims 2^30 arguments, but only "a" and "b" lie under it, so
                 // arguments.length traces 2.
                 a.push("a").push("b").pushInt(1 << 30).push("f").op(Code::CallFunction).op(Code::Pop);
                 // new f with only "a" under the count traces 1.
                 a.push("a").pushInt(1 << 30).push("f").op(Code::NewObject).op(Code::Pop);
                 // CallMethod pops the name f, the object _root and the count 0x7fffffff, with
                 // nothing under it, so f traces 0.
                 a.pushInt(0x7fffffff).push("_root").op(Code::GetVariable).push("f");
                 a.op(Code::CallMethod).op(Code::Pop);
                 a.trace("done");
             }),
             1);
    EXPECT_EQ(out.traces, (std::vector<std::string>{"2", "1", "0", "done"}));
}

TEST(HostileMovies, StartPlusCountDoesNotOverflow) {
    Outcome out = play(oneFrame([](Avm1Assembler &a) {
                           for (Code c : {Code::StringExtract, Code::MBStringExtract}) {
                               // Start 2 plus count 0x7fffffff passes the int32 maximum, yet the
                               // result is expected to be the rest of the string, bc.
                               a.push("abc").pushInt(2).pushInt(0x7fffffff).op(c).op(Code::Trace);
                               // A start past the end with the largest count gives the empty
                               // string.
                               a.push("abc").pushInt(0x7fffffff).pushInt(0x7fffffff).op(c).op(Code::Trace);
                           }
                       }),
                       1);
    EXPECT_EQ(out.traces, (std::vector<std::string>{"bc", "", "bc", ""}));
}

// a = [o, 2, 3] where o.valueOf and o.toString empty the array, then `call` traces something of a.
void arrayEmptiedByItsElement(Avm1Assembler &a) {
    // o = {}; both of its conversion methods are replaced below.
    a.push("o").pushInt(0).op(Code::InitObject).op(Code::SetVariable);
    for (const char *m : {"valueOf", "toString"}) {
        a.push("o").op(Code::GetVariable).push(m);
        // Each method sets a.length = 0 and returns "1", so any conversion of o empties the array
        // that holds it.
        a.beginFunction("", {}).push("a").op(Code::GetVariable).push("length").pushInt(0).op(Code::SetMember);
        a.push("1").op(Code::Return).endFunction().op(Code::SetMember);
    }
    // InitArray pops the count, then the elements first to last, so pushing 3, 2 and then o gives
    // [o, 2, 3].
    a.push("a").pushInt(3).pushInt(2).push("o").op(Code::GetVariable).pushInt(3).op(Code::InitArray);
    a.op(Code::SetVariable);
}

// Pushes the arguments last-first, then the count n, the array a and the method name; the result
// stays on the stack for the caller.
void callOnA(Avm1Assembler &a, const char *method, const std::function<void(Avm1Assembler &)> &args, int n) {
    args(a);
    a.pushInt(n).push("a").op(Code::GetVariable).push(method).op(Code::CallMethod);
}

// Traces the value at a path such as a.length.
void traceExpr(Avm1Assembler &a, const char *path) {
    a.push(path).op(Code::GetVariable).op(Code::Trace);
}

TEST(HostileMovies, CallbacksThatChangeTheArrayANativeWorksOn) {
    const struct {
        const char *what;
        std::function<void(Avm1Assembler &)> script;
        std::vector<std::string> traces;
    } cases[] = {
        {"join converting an element that empties the array",
         [](Avm1Assembler &a) {
             // join converts o to "1", which empties a, so the result is only "1", with no
             // separator and no other element.
             arrayEmptiedByItsElement(a);
             callOnA(
                 a, "join", [](Avm1Assembler &b) { b.push("-"); }, 1);
             a.op(Code::Trace);
         },
         {"1"}},
        {"sort whose comparator empties the array",
         [](Avm1Assembler &a) {
             // The count 3 is popped first, then 2, 3 and 1 in element order, so a = [2, 3, 1].
             a.push("a")
                 .pushInt(1)
                 .pushInt(3)
                 .pushInt(2)
                 .pushInt(3)
                 .op(Code::InitArray)
                 .op(Code::SetVariable);
             // The comparator empties a on each call and returns x - y, which sorts in ascending
             // order.
             a.beginFunction("", {"x", "y"});
             a.push("a").op(Code::GetVariable).push("length").pushInt(0).op(Code::SetMember);
             a.push("x").op(Code::GetVariable).push("y").op(Code::GetVariable).op(Code::Subtract);
             a.op(Code::Return).endFunction();
             // a.sort(comparator) with one argument; the result is popped.
             a.pushInt(1).push("a").op(Code::GetVariable).push("sort").op(Code::CallMethod).op(Code::Pop);
             callOnA(
                 a, "join", [](Avm1Assembler &) {}, 0);
             // Expected 1,2,3: the sort still writes the three sorted values back after the
             // comparator emptied the array.
             a.op(Code::Trace);
         },
         {"1,2,3"}},
        {"sort converting elements that empty the array writes back only the elements it moved",
         [](Avm1Assembler &a) {
             arrayEmptiedByItsElement(a);
             callOnA(
                 a, "sort", [](Avm1Assembler &) {}, 0);
             // The default sort compares strings, and o gives "1", so [o, 2, 3] is already in
             // order. Nothing moves and nothing is written back, so a stays at length 0.
             a.op(Code::Pop);
             traceExpr(a, "a.length");
         },
         {"0"}},
        {"sortOn converting fields that empty the array",
         [](Avm1Assembler &a) {
             arrayEmptiedByItsElement(a);
             // o.x = o, so sortOn("x") converts o through its own field and empties a.
             a.push("o").op(Code::GetVariable).push("x").push("o").op(Code::GetVariable).op(Code::SetMember);
             callOnA(
                 a, "sortOn", [](Avm1Assembler &b) { b.push("x"); }, 1);
             a.op(Code::Pop);
             // Unlike sort, a is expected to hold three elements afterwards.
             traceExpr(a, "a.length");
         },
         {"3"}},
        {"splice whose start empties the array",
         [](Avm1Assembler &a) {
             arrayEmptiedByItsElement(a);
             callOnA(
                 a, "splice", [](Avm1Assembler &b) { b.pushInt(5).push("o").op(Code::GetVariable); }, 2);
             a.push("length").op(Code::GetMember).op(Code::Trace);
             traceExpr(a, "a.length");
         },
         {"0", "0"}},
        {"slice whose start empties the array",
         [](Avm1Assembler &a) {
             arrayEmptiedByItsElement(a);
             callOnA(
                 a, "slice", [](Avm1Assembler &b) { b.push("o").op(Code::GetVariable); }, 1);
             // a.slice(o) is expected to return an empty array once o has emptied a.
             a.push("length").op(Code::GetMember).op(Code::Trace);
         },
         {"0"}},
    };
    for (const auto &c : cases) {
        Outcome out = play(oneFrame(c.script), 1);
        EXPECT_EQ(out.traces, c.traces) << c.what;
        EXPECT_EQ(out.alive, "yes") << c.what;
    }
}

TEST(HostileMovies, ArraysAndStringsGrownByNativesStopAtTheirCaps) {
    const struct {
        const char *what;
        std::function<void(Avm1Assembler &)> script;
        const char *stop;
    } cases[] = {
        {"push in a loop",
         [](Avm1Assembler &a) {
             // a = [], then a.push(1, 2) forever, so a grows by two each pass until the
             // 1000-element cap stops it.
             a.push("a").pushInt(0).op(Code::InitArray).op(Code::SetVariable);
             a.label("loop");
             callOnA(
                 a, "push", [](Avm1Assembler &b) { b.pushInt(1).pushInt(2); }, 2);
             a.op(Code::Pop).jump("loop");
         },
         "1000 elements"},
        {"concat of an array with itself",
         [](Avm1Assembler &a) {
             // a = [7], then a = a.concat(a) forever: 1, 2, 4 and so on, passing 1000 after ten
             // doublings at 1024.
             a.push("a").pushInt(7).pushInt(1).op(Code::InitArray).op(Code::SetVariable);
             a.label("loop");
             a.push("a");
             callOnA(
                 a, "concat", [](Avm1Assembler &b) { b.push("a").op(Code::GetVariable); }, 1);
             a.op(Code::SetVariable).jump("loop");
         },
         "1000 elements"},
        {"split of a long string into characters",
         [](Avm1Assembler &a) {
             // Splitting 1500 x's with "" gives 1500 one-character elements, over the 1000 cap.
             a.push("").pushInt(1).push(std::string(1500, 'x')).push("split").op(Code::CallMethod);
         },
         "1000 elements"},
        {"join of an array of long strings",
         [](Avm1Assembler &a) {
             // new Array(900) has 900 elements, and joining them with a 3000-character separator
             // makes 899 × 3000 = 2,697,000 characters, over 1 << 20 = 1048576.
             a.push("a").pushInt(900).pushInt(1).push("Array").op(Code::NewObject).op(Code::SetVariable);
             callOnA(
                 a, "join", [](Avm1Assembler &b) { b.push(std::string(3000, 'y')); }, 1);
             a.op(Code::Pop);
         },
         "1048576 characters"},
    };
    for (const auto &c : cases) {
        // Both caps are lowered so each case reaches them within one tick.
        Outcome out = play(oneFrame(c.script), 1, [](swf::display::Player &p) {
            p.limits.maxArrayLength = 1000;
            p.limits.maxStringLength = 1 << 20;
        });
        // Hitting a cap disables scripts and sends a single stop line naming it, while alive stays
        // readable.
        EXPECT_TRUE(out.disabled) << c.what;
        ASSERT_EQ(out.stops.size(), 1u) << c.what;
        EXPECT_NE(out.stops[0].find(c.stop), std::string::npos) << c.what << ": " << out.stops[0];
        EXPECT_EQ(out.alive, "yes") << c.what;
    }
}

TEST(HostileMovies, SpritesThatContainThemselvesAreNotPlacedInsideThemselves) {
    // Sprite 1 places itself; sprites 2 and 3 place each other.
    MovieBuilder mb(6);
    SpriteBuilder self;
    // Sprite 1 places character 1, itself, as inner.
    self.place(1, 1, {}, "inner").showFrame();
    // Ids come out in the order the sprites are added, so the ids placed inside them must match
    // these asserted values.
    ASSERT_EQ(mb.sprite(self), 1);
    SpriteBuilder a, b;
    a.place(1, 3, {}, "b").showFrame();
    b.place(1, 2, {}, "a").showFrame();
    ASSERT_EQ(mb.sprite(a), 2);
    ASSERT_EQ(mb.sprite(b), 3);
    // The root places sprite 1 as s and sprite 2 as a.
    mb.place(1, 1, {}, "s").place(2, 2, {}, "a");
    Avm1Assembler code;
    code.setVar("alive", "yes");
    // Expected undefined, because s.inner would be sprite 1 inside itself.
    code.push("s.inner").op(Code::GetVariable).op(Code::TypeOf).op(Code::Trace);
    code.push("a.b").op(Code::GetVariable).op(Code::TypeOf).op(Code::Trace);
    // a.b, sprite 3 inside sprite 2, is placed, but a.b.a would put sprite 2 inside its own copy
    // and is expected to be absent.
    code.push("a.b.a").op(Code::GetVariable).op(Code::TypeOf).op(Code::Trace);
    mb.doAction(code.bytes()).showFrame();
    Outcome out = play(mb.bytes(), 3);
    EXPECT_EQ(out.traces, (std::vector<std::string>{"undefined", "movieclip", "undefined"}));
    EXPECT_EQ(out.alive, "yes");
}

TEST(HostileMovies, ClipsNestedByScriptStopAtTheNestingLimit) {
    // c = c.createEmptyMovieClip("c", 1) a thousand times, then the whole chain is removed.
    Outcome out =
        play(oneFrame([](Avm1Assembler &a) {
                 a.push("c").push("_root").op(Code::GetVariable).op(Code::SetVariable);
                 a.push("n").pushInt(0).op(Code::SetVariable);
                 a.label("loop");
                 // c = c.createEmptyMovieClip("c", 1). The variable name goes first, then the
                 // arguments last-first, the count 2, the object c and the method name.
                 a.push("c").pushInt(1).push("c").pushInt(2).push("c").op(Code::GetVariable);
                 a.push("createEmptyMovieClip").op(Code::CallMethod).op(Code::SetVariable);
                 a.push("n").push("n").op(Code::GetVariable).op(Code::Increment).op(Code::SetVariable);
                 // Loops while n < 1000.
                 a.push("n").op(Code::GetVariable).pushInt(1000).op(Code::Less2).branchIf("loop");
                 // Expected undefined: past the nesting limit the call yields undefined, and c
                 // holds it from then on.
                 a.push("c").op(Code::GetVariable).op(Code::TypeOf).op(Code::Trace);
                 // Removing the outermost clip takes the chain below it away as well.
                 a.pushInt(0).push("_root.c").op(Code::GetVariable).push("removeMovieClip");
                 a.op(Code::CallMethod).op(Code::Pop);
             }),
             2);
    EXPECT_EQ(out.traces, (std::vector<std::string>{"undefined"}));
    EXPECT_EQ(out.alive, "yes");
}

TEST(HostileMovies, DepthsAtTheEndsOfInt32StayInRange) {
    Outcome out = play(oneFrame([](Avm1Assembler &a) {
                           // The int32 maximum and minimum. The minimum is written as -0x7fffffff
                           // - 1 because the literal 0x80000000 is unsigned.
                           for (std::int32_t d : {0x7fffffff, -0x7fffffff - 1}) {
                               // createEmptyMovieClip("m", d), followed by the other depth calls
                               // with the same extreme.
                               a.pushInt(d).push("m").pushInt(2).push("_root").op(Code::GetVariable);
                               a.push("createEmptyMovieClip").op(Code::CallMethod).op(Code::Pop);
                               a.pushInt(d).pushInt(1).push("_root").op(Code::GetVariable);
                               a.push("getInstanceAtDepth").op(Code::CallMethod).op(Code::Pop);
                               a.pushInt(d).push("copy").pushInt(2).push("m").op(Code::GetVariable);
                               a.push("duplicateMovieClip").op(Code::CallMethod).op(Code::Pop);
                               a.pushInt(d).pushInt(1).push("m").op(Code::GetVariable);
                               a.push("swapDepths").op(Code::CallMethod).op(Code::Pop);
                               // Two traces for each depth, four in all; only their count is
                               // checked, not the depths they read.
                               a.pushInt(0).push("_root").op(Code::GetVariable);
                               a.push("getNextHighestDepth").op(Code::CallMethod).op(Code::Trace);
                               a.pushInt(0).push("m").op(Code::GetVariable);
                               a.push("getDepth").op(Code::CallMethod).op(Code::Trace);
                           }
                       }),
                       1);
    EXPECT_EQ(out.traces.size(), 4u);
    EXPECT_EQ(out.alive, "yes");
}

TEST(HostileMovies, StringsThatDoubleStopTheMovieAtTheLengthCap) {
    Outcome out = play(oneFrame([](Avm1Assembler &a) {
                           a.setVar("s", "x");
                           a.label("loop");
                           // s = s + s doubles the length each pass, 1, 2, 4 and so on, reaching 1
                           // << 20 = 1048576 characters after twenty passes.
                           a.push("s").push("s").op(Code::GetVariable).push("s").op(Code::GetVariable);
                           a.op(Code::Add2).op(Code::SetVariable);
                           // A pushed true makes the branch unconditional.
                           a.pushBool(true).branchIf("loop");
                       }),
                       2, [](swf::display::Player &p) { p.limits.maxStringLength = 1 << 20; });
    // The cap is expected both as the stop line and as a log line.
    EXPECT_TRUE(out.disabled);
    ASSERT_EQ(out.stops.size(), 1u);
    EXPECT_NE(out.stops[0].find("1048576 characters"), std::string::npos) << out.stops[0];
    EXPECT_TRUE(anyContains(out.logs, "1048576 characters"));
    EXPECT_EQ(out.alive, "yes");
}

TEST(HostileMovies, EndlessLoopsAreStoppedWithOneLine) {
    // A jump to itself under a 0.05 s budget for each tick; three ticks must still give one stop
    // line, not one for each tick.
    Outcome out = play(oneFrame([](Avm1Assembler &a) { a.label("loop").jump("loop"); }), 3,
                       [](swf::display::Player &p) { p.limits.secondsPerTick = 0.05; });
    EXPECT_TRUE(out.disabled);
    ASSERT_EQ(out.stops.size(), 1u);
    EXPECT_NE(out.stops[0].find("run slowly"), std::string::npos);
}

TEST(HostileMovies, ObjectsPastTheBudgetStopTheMovie) {
    // {} in an endless loop, each kept in an array.
    Outcome out = play(oneFrame([](Avm1Assembler &a) {
                           a.push("keep").pushInt(0).op(Code::InitArray).op(Code::SetVariable);
                           a.label("loop");
                           // keep.push({}). Each new object stays reachable, so the count only
                           // grows until the 20000 budget stops the movie.
                           a.pushInt(0).op(Code::InitObject).pushInt(1).push("keep").op(Code::GetVariable);
                           a.push("push").op(Code::CallMethod).op(Code::Pop);
                           a.jump("loop");
                       }),
                       2, [](swf::display::Player &p) {
                           p.limits.maxObjects = 20000;
                           p.limits.secondsPerTick = 60; // sanitizer builds on a busy machine are slow
                       });
    EXPECT_TRUE(out.disabled);
    ASSERT_EQ(out.stops.size(), 1u);
    EXPECT_NE(out.stops[0].find("20000 objects"), std::string::npos) << out.stops[0];
    EXPECT_EQ(out.alive, "yes");
}

TEST(HostileMovies, IntervalStormsAreCapped) {
    // setInterval(f, 1) twelve thousand times; each run of f counts.
    Outcome out =
        play(oneFrame([](Avm1Assembler &a) {
                 defineFunction(a, "f", [](Avm1Assembler &b) {
                     b.push("_root.runs").push("_root.runs").op(Code::GetVariable);
                     b.op(Code::Increment).op(Code::SetVariable);
                 });
                 a.push("runs").pushInt(0).op(Code::SetVariable);
                 a.push("n").pushInt(0).op(Code::SetVariable);
                 a.label("loop");
                 // setInterval(f, 1). The 1 is pushed first, so f is the first argument.
                 a.pushInt(1).push("f").op(Code::GetVariable).pushInt(2).push("setInterval");
                 a.op(Code::CallFunction).op(Code::Pop);
                 a.push("n").push("n").op(Code::GetVariable).op(Code::Increment).op(Code::SetVariable);
                 // 12000 registrations, 2000 past the 10000 the log names.
                 a.push("n").op(Code::GetVariable).pushInt(12000).op(Code::Less2).branchIf("loop");
             }),
             2, [](swf::display::Player &p) {
                 p.fixedTickMs = 100;
                 p.limits.secondsPerTick = 60;
             });
    EXPECT_TRUE(anyContains(out.logs, "10000 intervals"));
    // This cap is logged but leaves scripts enabled.
    EXPECT_FALSE(out.disabled);
    EXPECT_EQ(out.alive, "yes");
}

TEST(HostileMovies, LogFloodsAreCutShortAndRateLimited) {
    std::string longUrl(2000, 'u');
    Outcome out =
        play(oneFrame([&](Avm1Assembler &a) {
                 a.push("n").pushInt(0).op(Code::SetVariable);
                 a.label("loop");
                 // 5000 GetURL2 actions with a 2000-character URL run in one tick. The log is
                 // expected to keep 10 to 60 lines, each under 400 characters.
                 a.push(longUrl).push("_self").raw({0x9A, 1, 0, 0}); // GetURL2
                 a.push("n").push("n").op(Code::GetVariable).op(Code::Increment).op(Code::SetVariable);
                 a.push("n").op(Code::GetVariable).pushInt(5000).op(Code::Less2).branchIf("loop");
             }),
             1, [](swf::display::Player &p) { p.limits.secondsPerTick = 60; });
    EXPECT_LE(out.logs.size(), 60u);
    EXPECT_GE(out.logs.size(), 10u);
    for (const std::string &l : out.logs)
        EXPECT_LT(l.size(), 400u);
    EXPECT_EQ(out.alive, "yes");
}

TEST(HostileMovies, AFailureInsideANativeStopsTheScriptsAtTheEnginesFace) {
    // Frame 2 calls a native that runs out of memory; load, gotos, queries and ticks go on.
    MovieBuilder mb(6);
    Avm1Assembler first;
    // Frame 1 stops, so frame 2's script runs only when the host goes to it.
    first.setVar("alive", "yes").op(Code::Stop);
    mb.doAction(first.bytes()).showFrame();
    Avm1Assembler second;
    second.pushInt(0).push("exhaust").op(Code::CallFunction).op(Code::Pop).trace("after");
    mb.doAction(second.bytes()).showFrame();
    LoadedMovie m(mb.bytes());
    std::vector<std::string> stops;
    m.player.setStopHandler([&](const std::string &s) { stops.push_back(s); });
    // exhaust is set on the global object after load and before frame 2 calls it.
    swf::avm1::Interpreter &vm = *m.player.vm();
    vm.setMethod(vm.global(), "exhaust",
                 [](swf::avm1::Interpreter &, const swf::avm1::Value &, swf::avm1::Args) {
                     // The native throws std::bad_alloc. The player is expected to catch it, stop
                     // scripts with an out of memory line and skip the after trace.
                     throw std::bad_alloc();
                     return swf::avm1::Value();
                 });
    // Frame index 1 is the second frame, whose script calls exhaust; the exception must not reach
    // the host.
    EXPECT_NO_THROW(m.player.gotoFrame("", 1));
    EXPECT_TRUE(m.player.scriptsDisabled());
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_NE(stops[0].find("out of memory"), std::string::npos) << stops[0];
    EXPECT_TRUE(m.traces.empty());
    // After the stop the movie still advances and answers queries, and property 4 is expected to
    // read 2.
    m.advance(2);
    EXPECT_EQ(m.player.getVariable("alive"), "yes");
    EXPECT_EQ(m.player.getProperty("", 4), "2");
}

} // namespace
