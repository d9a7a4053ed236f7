// The order of clip events against frame scripts and init actions, for clips the timeline places
// and copies scripts make; and the stage-wide settings scripts read back (Stage, Mouse).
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

// trace(this + ": <what> " + _root.x)
std::vector<std::uint8_t> traceEvent(const std::string &what) {
    // Handler body for the clip events: this + ": " + what + " " + _root.x. The trace shows which
    // clip ran it and whether the init action that sets x to 42 had run yet; before it, x shows as
    // empty text.
    Avm1Assembler a;
    a.push("this").op(Code::GetVariable).push(": " + what + " ").op(Code::Add2);
    a.push("_root").op(Code::GetVariable).push("x").op(Code::GetMember).op(Code::Add2).op(Code::Trace);
    return a.bytes();
}

// Places a sprite at the given depth and name with three clip actions, initialize, construct and
// load, each tracing through traceEvent.
sf::PlaceObject2 placeWithEvents(std::uint16_t depth, std::uint16_t characterId, const std::string &name) {
    sf::PlaceObject2 p;
    p.depth = depth;
    p.characterId = characterId;
    p.matrix = sf::Matrix{};
    p.name = name;
    sf::ClipActions actions;
    for (auto [flag, what] :
         {std::pair{clipevent::kInitialize, "init"}, std::pair{clipevent::kConstruct, "construct"},
          std::pair{clipevent::kLoad, "load"}}) {
        // Each record takes the event flag, 0 and the handler bytes; allEventFlags collects the
        // union of the record flags as they are pushed.
        actions.records.push_back({flag, 0, traceEvent(what)});
        actions.allEventFlags |= flag;
    }
    p.clipActions = actions;
    return p;
}

} // namespace

TEST(ClipEvents, InitializeConstructAndLoadAgainstInitActionsAndScripts) {
    // None only plays the frame. Duplicate copies the movie clip with duplicateMovieClip, and
    // CloneSprite copies it with the CloneSprite action.
    enum class Script { None, Duplicate, CloneSprite };
    struct Case {
        const char *what;
        Script script;
        std::vector<std::string> traces;
    };
    const Case cases[] = {
        // Initialize runs before the frame's init actions, construct after them; the frame's
        // script and then the load event follow.
        {"placed",
         Script::None,
         {"_level0.movie: init ", "_level0.movie: construct 42", "script", "_level0.movie: load 42"}},
        // A copy constructs inside the call that makes it, initializes after the script.
        {"duplicated",
         Script::Duplicate,
         {"_level0.movie: init ", "_level0.movie: construct 42", "script", "_level0.foo: construct 42",
          "done", "40", "_level0.foo: init 42", "_level0.movie: load 42", "_level0.foo: load 42"}},
        // CloneSprite takes the depth as the file counts it.
        {"cloned",
         Script::CloneSprite,
         {"_level0.movie: init ", "_level0.movie: construct 42", "script", "_level0.foo: construct 42",
          "done", "40", "_level0.foo: init 42", "_level0.movie: load 42", "_level0.foo: load 42"}},
    };
    for (const Case &c : cases) {
        MovieBuilder mb(6);
        SpriteBuilder empty;
        empty.showFrame();
        const std::uint16_t sprite = mb.sprite(empty);
        Avm1Assembler s;
        s.trace("script");
        // CallMethod pops the name, the object movie and the count 2, then "foo" and 40, which
        // makes movie.duplicateMovieClip("foo", 40); the returned value is popped.
        if (c.script == Script::Duplicate)
            s.pushInt(40)
                .push("foo")
                .pushInt(2)
                .push("movie")
                .op(Code::GetVariable)
                .push("duplicateMovieClip")
                .op(Code::CallMethod)
                .op(Code::Pop);
        // CloneSprite pops the depth, the new name and the source. The depth is passed 16384
        // higher, and getDepth later reads back 40.
        if (c.script == Script::CloneSprite)
            s.push("movie").push("foo").pushInt(40 + 16384).op(Code::CloneSprite);
        // The done trace marks where the copying call returned: the expected traces show foo
        // constructed before it and initialized only after the script.
        if (c.script != Script::None) {
            s.trace("done");
            s.pushInt(0)
                .push("foo")
                .op(Code::GetVariable)
                .push("getDepth")
                .op(Code::CallMethod)
                .op(Code::Trace);
        }
        // The frame script is added before the placement and the init action, yet the expected
        // traces run initialize and construct before it.
        mb.doAction(s.bytes());
        mb.add(placeWithEvents(1, sprite, "movie"));
        Avm1Assembler init;
        init.push("_root").op(Code::GetVariable).push("x").pushInt(42).op(Code::SetMember);
        // The init action belongs to the placed sprite's character and sets _root.x to 42, so
        // initialize traces nothing after the colon and construct traces 42.
        mb.add(sf::DoInitAction{sprite, init.bytes()});
        mb.showFrame();
        LoadedMovie m(mb.bytes());
        m.advance(1);
        EXPECT_EQ(m.traces, c.traces) << c.what;
    }
}

TEST(ClipEvents, AClassRegisteredByTheFrameThatPlacesTheClip) {
    // The clip takes the class after its initialize event and the frame's init actions: construct
    // sees the class's prototype, and the constructor runs after it, before the frame's script.
    MovieBuilder mb(6);
    SpriteBuilder empty;
    empty.showFrame();
    const std::uint16_t sprite = mb.sprite(empty);
    // Exports the sprite as linked so registerClass can tie it to a class.
    mb.add(sf::ExportAssets{{{sprite, "linked"}}});
    // Traces the label followed by whether this.__proto__ equals _root.Ctor.prototype: Equals2
    // leaves a boolean, and Add2 appends it to the label.
    auto isClass = [](const std::string &what) {
        Avm1Assembler a;
        a.push(what).push("this").op(Code::GetVariable).push("__proto__").op(Code::GetMember);
        a.push("_root")
            .op(Code::GetVariable)
            .push("Ctor")
            .op(Code::GetMember)
            .push("prototype")
            .op(Code::GetMember);
        a.op(Code::Equals2).op(Code::Add2).op(Code::Trace);
        return a.bytes();
    };
    Avm1Assembler init;
    // Stores an anonymous constructor in _root.Ctor; the constructor traces "constructor " plus
    // this.
    init.push("_root").op(Code::GetVariable).push("Ctor");
    init.beginFunction("", {});
    init.push("constructor ").push("this").op(Code::GetVariable).op(Code::Add2).op(Code::Trace).endFunction();
    init.op(Code::SetMember);
    // Object.registerClass("linked", _root.Ctor), with the arguments pushed last-first and the
    // result popped.
    init.push("_root").op(Code::GetVariable).push("Ctor").op(Code::GetMember).push("linked").pushInt(2);
    init.push("Object").op(Code::GetVariable).push("registerClass").op(Code::CallMethod).op(Code::Pop);
    sf::PlaceObject2 p;
    p.depth = 1;
    p.characterId = sprite;
    p.matrix = sf::Matrix{};
    p.name = "movie";
    sf::ClipActions actions;
    actions.records.push_back({clipevent::kInitialize, 0, isClass("initialize ")});
    actions.records.push_back({clipevent::kConstruct, 0, isClass("construct ")});
    actions.allEventFlags = clipevent::kInitialize | clipevent::kConstruct;
    p.clipActions = actions;
    // The init action and the placement share the frame with the script. initialize reads false
    // because the class is attached only after it.
    mb.add(sf::DoInitAction{sprite, init.bytes()});
    mb.add(p);
    mb.doAction(Avm1Assembler().trace("script").bytes());
    mb.showFrame();
    LoadedMovie m(mb.bytes());
    m.advance(1);
    EXPECT_EQ(m.traces, (std::vector<std::string>{"initialize false", "construct true",
                                                  "constructor _level0.movie", "script"}));
}

TEST(ClipEvents, AttachMovieRunsTheRegisteredClassOnTheClipsFirstFrame) {
    // The class registered for the symbol runs (not what its prototype names as constructor,
    // which `extends` leaves to the superclass) once the first frame's children are placed; a
    // goto in it moves the new clip on at once.
    MovieBuilder mb(6);
    SpriteBuilder empty;
    empty.showFrame();
    const std::uint16_t inner = mb.sprite(empty);
    SpriteBuilder linked;
    // The linked sprite holds inner on frame 1 and removes it on frame 2, so this.inner tells
    // which frame the clip is on.
    linked.place(1, inner, {}, std::string("inner")).showFrame();
    linked.remove(1).showFrame();
    const std::uint16_t sprite = mb.sprite(linked);
    mb.add(sf::ExportAssets{{{sprite, "linked"}}});
    Avm1Assembler a;
    // C traces inner, calls this.gotoAndStop(2), then traces inner again. The second trace is
    // expected to be undefined because the goto moves the clip at once.
    a.beginFunction("C", {});
    a.push("this").op(Code::GetVariable).push("inner").op(Code::GetMember).op(Code::Trace);
    a.pushInt(2)
        .pushInt(1)
        .push("this")
        .op(Code::GetVariable)
        .push("gotoAndStop")
        .op(Code::CallMethod)
        .op(Code::Pop);
    a.push("this").op(Code::GetVariable).push("inner").op(Code::GetMember).op(Code::Trace);
    a.endFunction();
    // C extends MovieClip; it is C, the class registered below, that runs on the new clip.
    a.push("C").op(Code::GetVariable).push("MovieClip").op(Code::GetVariable).op(Code::Extends);
    a.push("C").op(Code::GetVariable).push("linked").pushInt(2);
    a.push("Object").op(Code::GetVariable).push("registerClass").op(Code::CallMethod).op(Code::Pop);
    // attachMovie("linked", "m", 1) on the root. C's first trace shows _level0.m.inner, which was
    // placed before C ran.
    a.pushInt(1).push("m").push("linked").pushInt(3).push("attachMovie").op(Code::CallFunction).op(Code::Pop);
    // Read right after attachMovie returns: frame 2, from the goto inside C.
    a.push("m._currentframe").op(Code::GetVariable).op(Code::Trace);
    mb.doAction(a.bytes());
    mb.showFrame();
    LoadedMovie m(mb.bytes());
    EXPECT_EQ(m.traces, (std::vector<std::string>{"_level0.m.inner", "undefined", "2"}));
}

TEST(ClipEvents, TheRootLoadsAfterItsFirstFrame) {
    MovieBuilder mb(6);
    Avm1Assembler a;
    a.trace("start");
    a.push("_root").op(Code::GetVariable).push("onLoad").beginFunction("", {}).trace("onLoad").endFunction();
    a.op(Code::SetMember);
    mb.doAction(a.bytes()).showFrame();
    LoadedMovie m(mb.bytes());
    // onLoad is set by the root's own first-frame script and still runs after it, so the root's
    // load event follows that script.
    m.advance(2);
    EXPECT_EQ(m.traces, (std::vector<std::string>{"start", "onLoad"}));
}

TEST(StageSettings, SizeAlignScaleModeAndPointer) {
    struct Case {
        const char *member;
        std::optional<std::string> set; // a string stored before reading
        std::string read;
    };
    // align takes the letters L, T, R and B in any case and ignores others, reading them back in
    // LTRB order: BtRl gives LTRB and rxb gives RB. scaleMode names match in any case, and an
    // unknown one reads back as showAll.
    const Case cases[] = {
        {"width", {}, "400"},
        {"height", "10", "300"}, // read-only
        {"align", {}, ""},
        {"align", "BtRl", "LTRB"},
        {"align", "rxb", "RB"},
        {"scaleMode", {}, "showAll"},
        {"scaleMode", "NOSCALE", "noScale"},
        {"scaleMode", "exactfit", "exactFit"},
        {"scaleMode", "nothing", "showAll"},
    };
    // Each case runs for SWF 5 and 6 against the same expected value.
    for (int version : {5, 6})
        for (const Case &c : cases) {
            // A 400 by 300 stage, which width and height read back.
            MovieBuilder mb(version, 400, 300);
            Avm1Assembler a;
            if (c.set)
                a.push("Stage").op(Code::GetVariable).push(c.member).push(*c.set).op(Code::SetMember);
            a.push("Stage").op(Code::GetVariable).push(c.member).op(Code::GetMember).op(Code::Trace);
            mb.doAction(a.bytes()).showFrame();
            LoadedMovie m(mb.bytes());
            EXPECT_EQ(m.traces, std::vector<std::string>{c.read}) << "SWF " << version << " " << c.member;
        }
    // The Stage's accessors are natives of table 666; a setter given no value changes nothing.
    {
        MovieBuilder mb(5);
        Avm1Assembler a;
        // Pushes ASnative(666, index). The index goes in first and 666 after it, so 666 is the
        // first argument.
        auto native = [&](int index) {
            a.pushInt(index).pushInt(666).pushInt(2).push("ASnative").op(Code::CallFunction);
        };
        native(2);
        // StackSwap puts the name under the function value, the order SetVariable pops them in.
        a.push("set").op(Code::StackSwap).op(Code::SetVariable);
        // Calls the index 2 function with "exactfit"; the scaleMode read after it expects
        // exactFit.
        a.push("exactfit").pushInt(1).push("set").op(Code::CallFunction).op(Code::Pop);
        // The same function with no argument, which the expected trace shows leaves exactFit in
        // place.
        a.pushInt(0).push("set").op(Code::CallFunction).op(Code::Pop);
        a.push("Stage").op(Code::GetVariable).push("scaleMode").op(Code::GetMember).op(Code::Trace);
        native(1);
        a.push("get").op(Code::StackSwap).op(Code::SetVariable);
        // The index 1 function, called with nothing, is expected to return the current scaleMode.
        a.pushInt(0).push("get").op(Code::CallFunction).op(Code::Trace);
        native(9);
        // Index 9 of the table is expected to be undefined.
        a.op(Code::TypeOf).op(Code::Trace);
        mb.doAction(a.bytes()).showFrame();
        LoadedMovie m(mb.bytes());
        EXPECT_EQ(m.traces, (std::vector<std::string>{"exactFit", "exactFit", "undefined"}));
    }
    // Mouse.hide and show say whether the pointer was shown.
    MovieBuilder mb(6);
    Avm1Assembler a;
    // hide and show return 1 if the pointer was shown before the call: the first hide gives 1, the
    // second 0, the first show 0 and the second show 1.
    for (const char *method : {"hide", "hide", "show", "show"})
        a.pushInt(0).push("Mouse").op(Code::GetVariable).push(method).op(Code::CallMethod).op(Code::Trace);
    mb.doAction(a.bytes()).showFrame();
    LoadedMovie m(mb.bytes());
    EXPECT_EQ(m.traces, (std::vector<std::string>{"1", "0", "0", "1"}));
    // After the last show the host sees the pointer shown.
    EXPECT_TRUE(m.player.pointerShown);
}

TEST(Timers, ATimeoutRunsOnTheFirstTickPastItsTime) {
    MovieBuilder mb(6);
    Avm1Assembler a;
    // n counts onEnterFrame runs, so the traced value tells which frame the timeout followed.
    a.push("n").pushInt(0).op(Code::SetVariable);
    a.push("onEnterFrame")
        .beginFunction("", {})
        .push("n")
        .push("n")
        .op(Code::GetVariable)
        .op(Code::Increment);
    a.op(Code::SetVariable).endFunction().op(Code::SetVariable);
    // setTimeout(function, 100). The function is pushed after 100, so it becomes the first
    // argument.
    a.pushInt(100).beginFunction("", {}).push("fired at ").push("n").op(Code::GetVariable).op(Code::Add2);
    a.op(Code::Trace).endFunction().pushInt(2).push("setTimeout").op(Code::CallFunction).op(Code::Pop);
    mb.doAction(a.bytes()).showFrame();
    swf::display::Player player;
    // Each advance moves the clock a fixed 50 ms, so five advances span 250 ms, and the one-shot
    // timeout traces once.
    player.fixedTickMs = 50;
    std::vector<std::string> traces;
    player.setTraceHandler([&](const std::string &s) { traces.push_back(s); });
    std::string error;
    ASSERT_TRUE(player.load(mb.bytes(), error)) << error;
    for (int i = 0; i < 5; ++i)
        player.advance();
    // Due at 100 ms: not on the tick at 100 ms itself but after the frame of the next one.
    EXPECT_EQ(traces, (std::vector<std::string>{"fired at 3"}));
}

TEST(Focus, MovingItTellsTheLoserTheWinnerAndThenTheListeners) {
    Avm1Assembler a;
    int depth = 1;
    // createEmptyMovieClip("a", 1) and createEmptyMovieClip("b", 2) on the root.
    for (const char *name : {"a", "b"})
        a.pushInt(depth++)
            .push(name)
            .pushInt(2)
            .push("createEmptyMovieClip")
            .op(Code::CallFunction)
            .op(Code::Pop);
    // handler(object, event, prefix): trace(prefix + arg0 [+ ">" + arg1])
    auto handler = [&a](const char *object, const char *event, const char *prefix, bool two) {
        // Sets object[event] to a function (x, y) that traces prefix + x, and when two is set,
        // also ">" + y.
        a.push(object).op(Code::GetVariable).push(event);
        a.beginFunction("", {"x", "y"});
        a.push(prefix).push("x").op(Code::GetVariable).op(Code::Add2);
        if (two)
            a.push(">").op(Code::Add2).push("y").op(Code::GetVariable).op(Code::Add2);
        a.op(Code::Trace);
        a.endFunction();
        a.op(Code::SetMember);
    };
    // o = {} as a local; InitObject with count 0 makes an empty object.
    a.push("o").pushInt(0).op(Code::InitObject).op(Code::DefineLocal);
    handler("a", "onKillFocus", "a loses to ", false);
    handler("b", "onSetFocus", "b takes from ", false);
    // As a Selection listener, o's onSetFocus receives the old focus, then the new one.
    handler("o", "onSetFocus", "moved ", true);
    a.push("o").op(Code::GetVariable).pushInt(1).push("Selection").op(Code::GetVariable);
    a.push("addListener").op(Code::CallMethod).op(Code::Pop);
    // target pushes the new focus, which Selection.setFocus then takes as its single argument.
    auto focus = [&a](const std::function<void()> &target) {
        target();
        a.pushInt(1)
            .push("Selection")
            .op(Code::GetVariable)
            .push("setFocus")
            .op(Code::CallMethod)
            .op(Code::Pop);
    };
    focus([&a] { a.push("a").op(Code::GetVariable); });
    focus([&a] { a.push("b").op(Code::GetVariable); });
    focus([&a] { a.push("b").op(Code::GetVariable); }); // already there: nothing happens
    // Focus moves to null. b has no onKillFocus, so only the listener traces.
    focus([&a] { a.pushNull(); });
    MovieBuilder mb(6);
    mb.doAction(a.bytes()).showFrame();
    LoadedMovie m(mb.bytes());
    // For the move from a to b, the order is a's onKillFocus with the winner, then b's onSetFocus
    // with the loser, then the listener with both.
    EXPECT_EQ(m.traces, (std::vector<std::string>{"moved null>_level0.a", "a loses to _level0.b",
                                                  "b takes from _level0.a", "moved _level0.a>_level0.b",
                                                  "moved _level0.b>null"}));
}
