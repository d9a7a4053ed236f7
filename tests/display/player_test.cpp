// The engine's face on movies built by our writer: loading, variables by path, gotos that run
// the target frame's scripts, clip properties, frame script order, and the limits.
#include "fixtures/avm1_assembler.h"
#include "fixtures/movie_builder.h"
#include "swf/display/player.h"

#include <gtest/gtest.h>

#include <random>

using fixtures::Avm1Assembler;
using fixtures::MovieBuilder;
using fixtures::SpriteBuilder;
using Code = swf::format::ActionCode;

namespace {

struct Loaded {
    swf::display::Player player;
    std::vector<std::string> traces, logs;
    explicit Loaded(const std::vector<std::uint8_t> &bytes, swf::avm1::Limits limits = {}) {
        // The limits must be set before load, because the first frame's scripts already run while
        // loading: the endless-loop test finds scripts disabled right after construction.
        player.limits = limits;
        // Both handlers capture this, so the lines always land in this object's vectors.
        player.setTraceHandler([this](const std::string &s) { traces.push_back(s); });
        player.setLogHandler([this](const std::string &s) { logs.push_back(s); });
        std::string error;
        ok = player.load(bytes, error);
        EXPECT_TRUE(ok) << error;
    }
    bool ok = false;
};

// A lesson: marker koj1, page clip koj2 whose pages set tt through three kinds of path.
std::vector<std::uint8_t> lessonMovie(bool compress) {
    MovieBuilder mb(6);
    SpriteBuilder pages;
    // Frame 0 writes the root's tt and a variable v inside the page clip itself, which the path
    // tests later read as koj2:v; every page stops, so a goto leaves the sprite on the page it
    // chose.
    pages.doAction(Avm1Assembler().setVar("_root.tt", "cover").setVar("v", "inner").op(Code::Stop).bytes())
        .showFrame();
    pages.doAction(Avm1Assembler().setVar("_root.tt", "Page 1").op(Code::Stop).bytes()).showFrame();
    // _parent from inside koj2 is the root, so pages 1 to 3 reach the same tt through dot, _parent
    // and slash-colon paths.
    pages.doAction(Avm1Assembler().setVar("_parent.tt", "Page 2").op(Code::Stop).bytes()).showFrame();
    pages.doAction(Avm1Assembler().setVar("/:tt", "Page 3").op(Code::Stop).bytes()).showFrame();
    std::uint16_t id = mb.sprite(pages);
    mb.place(1, id, {}, "koj2");
    mb.doAction(Avm1Assembler().setVar("koj1", "1").setVar("r", "root").bytes());
    mb.showFrame();
    return mb.bytes(compress);
}

TEST(Player, LessonOperations) {
    for (bool compress : {false, true}) {
        Loaded m(lessonMovie(compress));
        swf::display::Player &p = m.player;
        EXPECT_EQ(p.getVariable("koj1"), "1");
        EXPECT_EQ(p.getVariable("tt"), "cover");
        // Property 5 reads "4", the page sprite's four frames.
        EXPECT_EQ(p.getProperty("koj2", 5), "4");
        // The steps jump back and forth, back to 0 included, so each caption can only come from
        // the target frame's script; gotoFrame counts from 0 while property 4 counts from 1, so
        // frame 3 reads "4".
        const std::pair<int, const char *> steps[] = {
            {1, "Page 1"}, {3, "Page 3"}, {2, "Page 2"}, {0, "cover"}, {3, "Page 3"}};
        for (const auto &[frame, caption] : steps) {
            EXPECT_TRUE(p.gotoFrame("koj2", frame));
            EXPECT_EQ(p.getVariable("tt"), caption) << "frame " << frame;
            EXPECT_EQ(p.getProperty("koj2", 4), std::to_string(frame + 1));
        }
        // An unknown variable on an existing target reads as an empty string, while an unknown
        // target gives no value at all and a goto to it fails.
        EXPECT_EQ(p.getVariable("nothing"), "");
        EXPECT_FALSE(p.getProperty("nope", 5));
        EXPECT_FALSE(p.gotoFrame("nope", 1));
        p.unload();
        EXPECT_FALSE(p.getVariable("koj1"));
    }
}

TEST(Player, TargetPaths) {
    Loaded m(lessonMovie(false));
    // Slash, colon and dot forms, _level0 and _root, and .. and _parent all reach the same
    // variables; naming a clip alone yields its dotted path under _level0, and _target gives the
    // slash form.
    const std::pair<const char *, const char *> cases[] = {
        {"koj2:v", "inner"},
        {"/koj2:v", "inner"},
        {"_root.koj2.v", "inner"},
        {"_level0.koj2.v", "inner"},
        {"koj2.v", "inner"},
        {"/koj2/:v", "inner"},
        {"r", "root"},
        {"/:r", "root"},
        {"_root.r", "root"},
        {"koj2/../:r", "root"},
        {"koj2._parent.r", "root"},
        {"koj2", "_level0.koj2"},
        {"/koj2", "_level0.koj2"},
        {"missing.v", ""},
        {"koj2._name", "koj2"},
        {"koj2._target", "/koj2"},
    };
    for (const auto &[path, value] : cases)
        EXPECT_EQ(m.player.getVariable(path), value) << path;
}

TEST(Player, NotAMovieIsRefusedAndTheOldMovieStays) {
    Loaded m(lessonMovie(false));
    std::string error;
    // Three byte strings that are not loadable movies: each load fails with a message, and the
    // movie loaded before keeps its variables.
    const std::vector<std::vector<std::uint8_t>> bad = {
        {}, {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0}, {'C', 'W', 'S', 6, 9, 0, 0, 0, 1, 2}};
    for (const auto &b : bad) {
        EXPECT_FALSE(m.player.load(b, error));
        EXPECT_FALSE(error.empty());
    }
    EXPECT_EQ(m.player.getVariable("koj1"), "1");
}

TEST(Player, FrameScriptsRunParentFirstThenChildrenNewestFirst) {
    MovieBuilder mb(6);
    SpriteBuilder child;
    child.doAction(Avm1Assembler().trace("child 1").bytes()).showFrame();
    child.doAction(Avm1Assembler().trace("child 2").op(Code::Stop).bytes()).showFrame();
    std::uint16_t id = mb.sprite(child);
    mb.doAction(Avm1Assembler().trace("root 1").bytes());
    mb.place(1, id, {}, "c");
    mb.showFrame();
    mb.doAction(Avm1Assembler().trace("root 2").op(Code::Stop).bytes());
    mb.showFrame();
    Loaded m(mb.bytes());
    m.player.advance();
    m.player.advance();
    // Load and two ticks give this order: the root's script before its new child's, and the
    // child's second frame before the root's second.
    EXPECT_EQ(m.traces, (std::vector<std::string>{"root 1", "child 1", "child 2", "root 2"}));
}

TEST(Player, TimersDueInOneTickFireInTheOrderOfTheirTimes) {
    // setTimeout(f, 300, "late"), setTimeout(f, 100, "early"); both come due in the same tick.
    MovieBuilder mb(6);
    Avm1Assembler a;
    a.beginFunction("f", {"what"}).push("what").op(Code::GetVariable).op(Code::Trace).endFunction();
    for (auto [ms, what] : {std::pair{300, "late"}, std::pair{100, "early"}}) {
        // Arguments go on the stack last first, then their count 3 and the function name, so this
        // is setTimeout(f, ms, what).
        a.push(what).pushInt(ms).push("f").op(Code::GetVariable).pushInt(3).push("setTimeout");
        a.op(Code::CallFunction).op(Code::Pop);
    }
    a.op(Code::Stop);
    mb.doAction(a.bytes());
    mb.showFrame();
    Loaded m(mb.bytes());
    // With 1000 ms per tick the 100 and 300 ms delays fall due in the same tick, and "early",
    // registered second, still traces first.
    m.player.fixedTickMs = 1000;
    m.player.advance();
    m.player.advance();
    EXPECT_EQ(m.traces, (std::vector<std::string>{"early", "late"}));
}

TEST(Player, GotoRunsOnlyTheTargetFramesScripts) {
    MovieBuilder mb(6);
    for (int f = 1; f <= 4; ++f) {
        Avm1Assembler a;
        a.trace("frame " + std::to_string(f));
        if (f == 1)
            a.op(Code::Stop);
        mb.doAction(a.bytes());
        mb.showFrame();
    }
    Loaded m(mb.bytes());
    // Frames count from 0 and both "" and "/" name the root: going to 3 runs only frame 4's script
    // and going to 1 only frame 2's, skipping frame 3's.
    m.player.gotoFrame("", 3);
    m.player.gotoFrame("/", 1);
    m.player.gotoFrame("", 1); // the current frame: nothing runs
    EXPECT_EQ(m.traces, (std::vector<std::string>{"frame 1", "frame 4", "frame 2"}));
}

TEST(Player, EndlessLoopIsStoppedAndScriptsAreDisabled) {
    MovieBuilder mb(6);
    mb.doAction(Avm1Assembler().label("top").jump("top").bytes());
    mb.showFrame();
    mb.doAction(Avm1Assembler().trace("never").bytes());
    mb.showFrame();
    swf::avm1::Limits limits;
    // A fifth of a second per tick bounds the loop in frame 1, which runs during load.
    limits.secondsPerTick = 0.2;
    Loaded m(mb.bytes(), limits);
    EXPECT_TRUE(m.player.scriptsDisabled());
    // With scripts disabled the tick runs no script, so "never" is not traced, while something has
    // been logged.
    m.player.advance();
    EXPECT_TRUE(m.traces.empty());
    EXPECT_FALSE(m.logs.empty());
    EXPECT_EQ(m.player.getProperty("", 5), "2");
}

TEST(Player, RecursionLimitAbortsTheActionList) {
    MovieBuilder mb(6);
    Avm1Assembler a;
    // f calls itself with no arguments and no end, so the recursion limit stops it; the whole
    // action list is abandoned and "after" is never traced, yet the next frame's script runs on
    // the next tick.
    a.beginFunction("f", {}).pushInt(0).push("f").op(Code::CallFunction).op(Code::Pop).endFunction();
    a.pushInt(0).push("f").op(Code::CallFunction).op(Code::Pop).trace("after");
    mb.doAction(a.bytes());
    mb.showFrame();
    mb.doAction(Avm1Assembler().trace("next frame").op(Code::Stop).bytes());
    mb.showFrame();
    Loaded m(mb.bytes());
    m.player.advance();
    EXPECT_EQ(m.traces, (std::vector<std::string>{"next frame"}));
}

TEST(Player, ControlFlowWithFunctionsTryAndWith) {
    MovieBuilder mb(6);
    Avm1Assembler a;
    // function add(x, y) { return x + y }  trace(add(2, 3))
    a.beginFunction("add", {"x", "y"})
        .push("x")
        .op(Code::GetVariable)
        .push("y")
        .op(Code::GetVariable)
        .op(Code::Add2)
        .op(Code::Return)
        .endFunction();
    // Pushed 3 then 2 with count 2, the call is add(2, 3), tracing "5".
    a.pushInt(3).pushInt(2).pushInt(2).push("add").op(Code::CallFunction).op(Code::Trace);
    // try { throw "boom" } catch (e) { trace(e) } finally { trace("finally") }
    a.beginTry("e", true)
        .push("boom")
        .op(Code::Throw)
        .catchPart()
        .push("e")
        .op(Code::GetVariable)
        .op(Code::Trace)
        .finallyPart()
        .trace("finally")
        .endTry();
    // with ({k: "in with"}) trace(k)
    a.push("k")
        .push("in with")
        .pushInt(1)
        .op(Code::InitObject)
        .beginWith()
        .push("k")
        .op(Code::GetVariable)
        .op(Code::Trace)
        .endWith();
    // for (i = 0; i < 3; i++) trace(i)
    a.setVar("i", 0)
        .label("loop")
        .push("i")
        .op(Code::GetVariable)
        .pushInt(3)
        .op(Code::Less2)
        .op(Code::Not)
        .branchIf("done");
    // i = i + 1: the name is pushed twice, once as the SetVariable target and once to read the
    // current value.
    a.push("i")
        .op(Code::GetVariable)
        .op(Code::Trace)
        .push("i")
        .push("i")
        .op(Code::GetVariable)
        .op(Code::Increment)
        .op(Code::SetVariable)
        .jump("loop")
        .label("done");
    mb.doAction(a.bytes());
    mb.showFrame();
    Loaded m(mb.bytes());
    EXPECT_EQ(m.traces, (std::vector<std::string>{"5", "boom", "finally", "in with", "0", "1", "2"}));
}

TEST(Player, MalformedBytecodeNeverCrashes) {
    // A fixed seed makes the sixty random movies the same on every run; versions alternate between
    // 5 and 6, and the junk is 0 to 63 bytes, run after three valid pushes in frame 1 and alone in
    // frame 2.
    std::mt19937 rng(3);
    for (int i = 0; i < 60; ++i) {
        MovieBuilder mb(i % 2 ? 6 : 5);
        std::vector<std::uint8_t> junk(rng() % 64);
        for (auto &b : junk)
            b = static_cast<std::uint8_t>(rng());
        // Valid pushes first so junk operates on values.
        Avm1Assembler a;
        a.push("x").pushInt(4).push(1.5).raw(junk);
        mb.doAction(a.bytes());
        mb.showFrame();
        mb.doAction(Avm1Assembler().raw(junk).bytes());
        mb.showFrame();
        swf::avm1::Limits limits;
        // A short time limit quickly ends any loop the junk forms.
        limits.secondsPerTick = 0.05;
        Loaded m(mb.bytes(), limits);
        m.player.advance();
        m.player.advance();
        // An unknown variable of an existing target still reads as empty, so this checks that the
        // player still answers for the root after the junk ran.
        EXPECT_TRUE(m.player.getVariable("x").has_value());
    }
}

} // namespace
