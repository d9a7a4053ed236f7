// Placing over a taken depth, moving to an empty one, and what removal keeps: clips that unload
// with script stay reachable, below every depth, until their handlers have run.
#include "fixtures/avm1_assembler.h"
#include "fixtures/movie_builder.h"
#include "loaded_movie.h"

#include <gtest/gtest.h>

using fixtures::Avm1Assembler;
using fixtures::MovieBuilder;
using fixtures::SpriteBuilder;
using Code = swf::format::ActionCode;
namespace sf = swf::format;
namespace clipevent = swf::format::clipevent;

namespace {

// trace(_root._currentframe + ": <what> " + this)
std::vector<std::uint8_t> traceEvent(const std::string &what) {
    // Builds the text left to right with two Add2 steps: the frame number is joined to the label
    // string, then the clip's path read from `this` is added. A load on frame 2 of instance2
    // therefore traces "2: load _level0.instance2", the form the expected lists use.
    Avm1Assembler a;
    a.push("_root").op(Code::GetVariable).push("_currentframe").op(Code::GetMember);
    a.push(": " + what + " ").op(Code::Add2);
    a.push("this").op(Code::GetVariable).op(Code::Add2).op(Code::Trace);
    return a.bytes();
}

// An empty characterId makes a placement with no character, and move set marks a change to
// whatever already sits at the depth. Every call attaches the same three handlers, so each case
// can tell which of its clips initialised, loaded or unloaded, and on which frame.
sf::PlaceObject2 placeWithEvents(std::uint16_t depth, std::optional<std::uint16_t> characterId, bool move) {
    sf::PlaceObject2 p;
    p.depth = depth;
    p.move = move;
    p.characterId = characterId;
    p.matrix = sf::Matrix{};
    sf::ClipActions actions;
    // Each event gets its own record tracing its own label, and allEventFlags gathers the flag of
    // every record, so the placement declares all three events it handles.
    for (auto [flag, what] : {std::pair{clipevent::kInitialize, "init"}, std::pair{clipevent::kLoad, "load"},
                              std::pair{clipevent::kUnload, "unload"}}) {
        actions.records.push_back({flag, 0, traceEvent(what)});
        actions.allEventFlags |= flag;
    }
    p.clipActions = actions;
    return p;
}

// Pushes the FSCommand target and an empty argument string, then appends raw action bytes that use
// them. Whether the movie halts depends on player.quitOnFsCommand, which
// QuitEndsAStandAloneMovieOnly checks both ways.
std::vector<std::uint8_t> quit() {
    return Avm1Assembler().push("FSCommand:quit").push("").raw({0x9A, 0x01, 0x00, 0x00}).bytes();
}

} // namespace

// Each case places the event sprite at depth 1 on frame 1, changes depth 1 on frame 2 in the way
// `second` names, and quits on frame 3, so the traces show what the second placement did to the
// first clip.
TEST(Removal, PlacementsOverTakenOrEmptyDepths) {
    enum class Second {
        PlaceAgain,
        RemoveThenPlace,
        RemoveThenMoveWithCharacter,
        RemoveThenPlaceButton,
        RemoveThenPlaceNothing
    };
    struct Case {
        Second second;
        std::vector<std::string> traces;
        int onlyVersion = 0; // 0: both
    };
    // Every case starts with the first clip's init and load on frame 1; `with` appends that case's
    // later traces after them.
    const std::vector<std::string> first{"1: init _level0.instance1", "1: load _level0.instance1"};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> all = first;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    // In SWF 6, placing again over the taken depth adds nothing beyond the first clip's own
    // traces.
    const Case cases[] = {
        {Second::PlaceAgain, first, 6},
        // In SWF 5 the second instance joins the first at its depth.
        {Second::PlaceAgain, with({"2: init _level0.instance2", "2: load _level0.instance2"}), 5},
        // A placement of no character ends the frame: the timeline stays on frame 1.
        {Second::RemoveThenPlaceNothing, with({"1: unload _level0.instance1"})},
        // The new clip initialises before the old one unloads, and loads after.
        {Second::RemoveThenPlace,
         with({"2: init _level0.instance2", "2: unload _level0.instance1", "2: load _level0.instance2"})},
        {Second::RemoveThenMoveWithCharacter, with({"2: unload _level0.instance1"})},
        // Clip actions belong to sprites; a button placed with them runs none.
        {Second::RemoveThenPlaceButton, with({"2: unload _level0.instance1"})},
    };
    for (int version : {5, 6})
        for (const Case &c : cases) {
            // A zero onlyVersion runs the case in both versions; any other value runs it only in
            // that version.
            if (c.onlyVersion && c.onlyVersion != version)
                continue;
            MovieBuilder mb(version);
            SpriteBuilder empty;
            empty.showFrame();
            const std::uint16_t sprite = mb.sprite(empty);
            // The red rectangle serves only as the button's up and hit state, so that a real
            // button character exists for RemoveThenPlaceButton.
            const std::uint16_t shape =
                mb.rectangle({0, 200, 0, 200}, fixtures::solidFill(fixtures::rgb(0xFF0000)));
            sf::DefineButton2 button;
            // The button takes the next free id and is defined in every case, even when only one
            // case places it.
            button.id = mb.nextId();
            sf::ButtonRecord up;
            up.stateUp = up.stateHitTest = true;
            up.characterId = shape;
            up.depth = 1;
            button.records.push_back(up);
            mb.define(button);
            mb.add(placeWithEvents(1, sprite, false)).showFrame();
            // Every case but PlaceAgain empties depth 1 first, so the second placement lands on an
            // empty depth.
            if (c.second != Second::PlaceAgain)
                mb.remove(1);
            // RemoveThenMoveWithCharacter places the sprite with the move flag on the now empty
            // depth; the other kinds place a button, nothing, or the sprite as a new clip.
            if (c.second == Second::RemoveThenPlaceButton)
                mb.add(placeWithEvents(1, button.id, false));
            else if (c.second == Second::RemoveThenPlaceNothing)
                mb.add(placeWithEvents(1, std::nullopt, false));
            else
                mb.add(placeWithEvents(1, sprite, c.second == Second::RemoveThenMoveWithCharacter));
            mb.showFrame();
            mb.doAction(quit()).showFrame();
            LoadedMovie m(mb.bytes());
            // Without quitting, advance(10) would loop the three-frame timeline and repeat the
            // traces; QuitEndsAStandAloneMovieOnly shows that repeat.
            m.player.quitOnFsCommand = true;
            m.advance(10);
            EXPECT_EQ(m.traces, c.traces) << "SWF " << version << ", case " << int(c.second);
        }
}

// Frame 1 traces "1" and frame 2 quits. When standalone, the movie halts there and "1" appears
// once; otherwise, within three advances the timeline loops back to frame 1 and traces "1" again.
TEST(Removal, QuitEndsAStandAloneMovieOnly) {
    for (bool standalone : {false, true}) {
        MovieBuilder mb(6);
        mb.doAction(Avm1Assembler().trace("1").bytes()).showFrame();
        mb.doAction(quit()).showFrame();
        LoadedMovie m(mb.bytes());
        m.player.quitOnFsCommand = standalone;
        m.advance(3);
        EXPECT_EQ(m.player.halted(), standalone);
        const std::vector<std::string> expected =
            standalone ? std::vector<std::string>{"1"} : std::vector<std::string>{"1", "1"};
        EXPECT_EQ(m.traces, expected);
    }
}

TEST(Removal, AQuitInTheFirstFrameEndsTheMovieAfterTheNextFrameWithoutTimers) {
    MovieBuilder mb(6);
    Avm1Assembler first;
    first.beginFunction("tick", {}).trace("timer").endFunction();
    // Arguments go on the stack last first, with the count 2 on top of tick and 1, so this calls
    // setInterval(tick, 1). The Pop drops the interval id.
    first.pushInt(1).push("tick").op(Code::GetVariable).pushInt(2).push("setInterval").op(Code::CallFunction);
    first.op(Code::Pop);
    mb.doAction(first.bytes()).doAction(quit()).showFrame();
    mb.doAction(Avm1Assembler().trace("2").bytes()).showFrame();
    mb.doAction(Avm1Assembler().trace("3").bytes()).showFrame();
    // Player is driven directly here. load already runs frame 1, so the interval is set and the
    // quit requested before the first advance.
    swf::display::Player player;
    std::vector<std::string> traces;
    player.setTraceHandler([&](const std::string &s) { traces.push_back(s); });
    player.quitOnFsCommand = true;
    std::string error;
    ASSERT_TRUE(player.load(mb.bytes(), error)) << error;
    // Four advances give frame 3 and the interval room to run. The expected list holds only frame
    // 2's trace: the movie halts after that frame, and the timer never fires.
    for (int i = 0; i < 4; ++i)
        player.advance();
    EXPECT_TRUE(player.halted());
    EXPECT_EQ(traces, std::vector<std::string>{"2"});
}

// _root.a with children a (0), b (1), c (2); `handlers` names those given an onUnload that traces
// this; then a.removeMovieClip() and a listing of what is left, by path and depth.
TEST(Removal, ClipsThatUnloadWithScriptStayUntilTheyHaveUnloaded) {
    struct Case {
        int version;
        std::vector<std::string> handlers;
        std::vector<std::string> traces;
    };
    // -32769 is the depth where a removed clip waits for its unload handlers. A clip listed as
    // "undefined" was removed at once.
    const Case cases[] = {
        // Only a handler below: the clip stays for its sake, with just the children that have one.
        {6, {"a.b"}, {"_level0.a -32769", "undefined", "_level0.a.b 1", "undefined", "===", "_level0.a.b"}},
        // Its own handler keeps the whole clip, children too; children unload first.
        {6,
         {"a", "a.a"},
         {"_level0.a -32769", "_level0.a.a 0", "_level0.a.b 1", "_level0.a.c 2", "===", "_level0.a.a",
          "_level0.a"}},
        {6, {}, {"undefined", "undefined", "undefined", "undefined", "==="}},
        // Before SWF 6 there are no event methods: nothing holds the clip.
        {5, {"a"}, {"undefined", "undefined", "undefined", "undefined", "==="}},
    };
    for (const Case &c : cases) {
        MovieBuilder mb(c.version);
        Avm1Assembler a;
        // Calls createEmptyMovieClip("a", 0) on the timeline; depth and name are pushed first,
        // before the argument count.
        a.push(0.0).push("a").push(2.0).push("createEmptyMovieClip").op(Code::CallFunction).op(Code::Pop);
        const char *children[] = {"a", "b", "c"};
        for (int i = 0; i < 3; ++i) {
            // Calls a.createEmptyMovieClip(children[i], i), so child a sits at depth 0, b at 1 and
            // c at 2.
            a.push(double(i)).push(children[i]).push(2.0).push("a").op(Code::GetVariable);
            a.push("createEmptyMovieClip").op(Code::CallMethod).op(Code::Pop);
        }
        for (const std::string &h : c.handlers) {
            // SetMember pops the function, then the name, then the object, so each path named in
            // handlers gets path.onUnload = function () { trace(this) }.
            a.push(h).op(Code::GetVariable).push("onUnload");
            a.beginFunction("", {}).push("this").op(Code::GetVariable).op(Code::Trace).endFunction();
            a.op(Code::SetMember);
        }
        // a.removeMovieClip() with no arguments; the listing that follows runs before any unload
        // handler, which is why the handlers' traces come after "===".
        a.push(0.0)
            .push("a")
            .op(Code::GetVariable)
            .push("removeMovieClip")
            .op(Code::CallMethod)
            .op(Code::Pop);
        for (const char *path : {"a", "a.a", "a.b", "a.c"}) {
            // typeof path == "movieclip" ? path + " " + path.getDepth() : "undefined"
            const std::string p = path;
            // Comparing typeof strictly with "movieclip" makes paths that no longer resolve take
            // the "undefined" branch rather than fail on getDepth.
            a.push(p).op(Code::GetVariable).op(Code::TypeOf).push("movieclip").op(Code::StrictEquals);
            a.branchIf("has" + p);
            a.trace("undefined").jump("next" + p);
            a.label("has" + p);
            a.push(p).op(Code::GetVariable).push(" ").op(Code::Add2);
            a.push(0.0).push(p).op(Code::GetVariable).push("getDepth").op(Code::CallMethod).op(Code::Add2);
            a.op(Code::Trace);
            a.label("next" + p);
        }
        a.trace("===");
        mb.doAction(a.bytes()).showFrame();
        // Frame 2 stops the timeline, so frame 1 never runs again within advance(2), and the
        // unload traces are not followed by a second round.
        mb.doAction(Avm1Assembler().op(Code::Stop).bytes()).showFrame();
        LoadedMovie m(mb.bytes());
        m.advance(2);
        EXPECT_EQ(m.traces, c.traces) << "SWF " << c.version << ", " << c.handlers.size() << " handlers";
        // Once its handlers have run, "a" no longer resolves; the player reads it back as an empty
        // string.
        EXPECT_EQ(m.player.getVariable("a"), std::optional<std::string>("")) << "gone once unloaded";
    }
}

// Frame 1 creates four clips on its first run. The empty frame 2 then loops back to frame 1, where
// they are listed: clips at depths -1 and -16384 were removed by the rewind, while depth 0 and
// depth -16385 kept theirs.
TEST(Removal, RewindingRemovesScriptClipsAmongTheTimelineDepths) {
    MovieBuilder mb(6);
    Avm1Assembler first;
    // On the first run "made" is unset, so Not sends control to "make". On the second run it is
    // set, so the listing and Stop run and the jump skips creating the clips again.
    first.push("made").op(Code::GetVariable).op(Code::Not).branchIf("make");
    for (const char *name : {"p0", "m1", "m16384", "m16385"})
        first.push(name).op(Code::GetVariable).op(Code::Trace);
    // Stop ends the loop after the listing, so the traces appear once.
    first.op(Code::Stop).jump("end");
    first.label("make").setVar("made", 1.0);
    // The names give each clip's depth without its sign, so m16385 lives at -16385.
    const std::pair<double, const char *> clips[] = {
        {0, "p0"}, {-1, "m1"}, {-16384, "m16384"}, {-16385, "m16385"}};
    for (auto [depth, name] : clips)
        first.push(depth)
            .push(name)
            .push(2.0)
            .push("createEmptyMovieClip")
            .op(Code::CallFunction)
            .op(Code::Pop);
    first.label("end");
    mb.doAction(first.bytes()).showFrame();
    mb.showFrame();
    LoadedMovie m(mb.bytes());
    m.advance(2);
    EXPECT_EQ(m.traces, (std::vector<std::string>{"_level0.p0", "undefined", "undefined", "_level0.m16385"}));
}
