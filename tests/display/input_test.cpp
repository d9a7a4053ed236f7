// The user's input reaching a movie: buttons under the pointer and their events, clips acting
// as buttons, mouse and key listeners, dragging, the Tab order and typing into fields.
#include "fixtures/avm1_assembler.h"
#include "fixtures/movie_builder.h"
#include "loaded_movie.h"

#include <gtest/gtest.h>

using fixtures::Avm1Assembler;
using fixtures::MovieBuilder;
using fixtures::SpriteBuilder;
using Code = swf::format::ActionCode;
using swf::display::KeyInput;
using swf::display::MouseButton;
using swf::display::TextCommand;
namespace sf = swf::format;
namespace bc = swf::format::buttoncond;

namespace {

// Assembles an action block whose only effect is tracing s; each button condition gets one, so the
// expected trace lists in these tests are exactly the strings given in ButtonMovie's table.
std::vector<std::uint8_t> traceBytes(const std::string &s) {
    Avm1Assembler a;
    a.trace(s);
    return a.bytes();
}

// A button whose hit frame is a circle of radius 50 px at (100, 100) on a 400 x 300 stage,
// tracing each of its transitions, and whose up state is a square of 150 px that it draws
// wider than its hit area (what lies outside the hit frame takes no clicks).
struct ButtonMovie {
    MovieBuilder mb{6};
    // Holds the character id given to the button by the constructor; it stays 0 until the button
    // is defined.
    std::uint16_t button = 0;
    // An empty frameScript adds no DoAction, while a non-empty one runs in the same frame the
    // button is placed in, so a script there can already address "b".
    explicit ButtonMovie(std::vector<std::uint8_t> frameScript = {}) {
        // Units are twips, 20 to a pixel: the square spans -1500..1500, which is 3000 twips or 150
        // px, and the circle's radius of 1000 is 50 px.
        const std::uint16_t square =
            mb.rectangle({-1500, 1500, -1500, 1500}, fixtures::solidFill(fixtures::rgb(0x3366cc)));
        const std::uint16_t disc = mb.circle(0, 0, 1000, fixtures::solidFill(fixtures::rgb(0xcc3333)));
        sf::DefineButton2 b;
        b.id = mb.nextId();
        button = b.id;
        sf::ButtonRecord up;
        up.stateUp = true;
        up.characterId = square;
        up.depth = 1;
        // The down record is a copy of up moved to the over and down states and showing the disc,
        // at the same depth 1, so over and down both draw the disc and only idle draws the square.
        sf::ButtonRecord down = up;
        down.stateUp = false;
        down.stateOver = down.stateDown = true;
        down.characterId = disc;
        // The hit record sits at depth 2 and only in the hit-test state, so it decides where the
        // pointer counts without ever being drawn.
        sf::ButtonRecord hit;
        hit.stateHitTest = true;
        hit.characterId = disc;
        hit.depth = 2;
        b.records = {up, down, hit};
        // Key-press conditions put a character code above kKeyPressShift in the same flag word as
        // the transitions: 'x' for a typed letter and 13 for Enter.
        const std::pair<std::uint16_t, const char *> conditions[] = {
            {bc::kIdleToOverUp, "rollOver"},
            {bc::kOverUpToIdle, "rollOut"},
            {bc::kOverUpToOverDown, "press"},
            {bc::kOverDownToOverUp, "release"},
            {bc::kOverDownToOutDown, "dragOut"},
            {bc::kOutDownToOverDown, "dragOver"},
            {bc::kOutDownToIdle, "releaseOutside"},
            {std::uint16_t('x' << bc::kKeyPressShift), "keyPress x"},
            {std::uint16_t(13 << bc::kKeyPressShift), "keyPress enter"},
        };
        // Every condition gets its own action record, so a single event traces one line.
        for (auto [cond, what] : conditions)
            b.actions.push_back({cond, traceBytes(what)});
        mb.define(b);
        // The offset 2000, 2000 twips is (100, 100) px, so the disc covers pointers within 50 px
        // of (100, 100) and the square covers 25..175 px on both axes.
        mb.place(1, button, fixtures::scaled(1.0, 2000, 2000), "b");
        if (!frameScript.empty())
            mb.doAction(frameScript);
        mb.showFrame();
    }
};

} // namespace

TEST(Input, ButtonTransitionsFollowThePointerOverTheHitFrame) {
    struct Step {
        enum Kind { Move, Down, Up } kind;
        double x, y;
    };
    struct Case {
        const char *what;
        std::vector<Step> steps;
        std::vector<std::string> traces;
    };
    // (40, 40) lies inside the drawn square but about 85 px from the disc's centre, so it takes no
    // events; in the last case the press starts off the button, so moving onto it while held
    // traces nothing.
    const Case cases[] = {
        {"click",
         {{Step::Move, 100, 100}, {Step::Down, 100, 100}, {Step::Up, 100, 100}},
         {"rollOver", "press", "release"}},
        {"the drawn square outside the hit frame", {{Step::Move, 40, 40}, {Step::Down, 40, 40}}, {}},
        {"leave", {{Step::Move, 100, 100}, {Step::Move, 300, 250}}, {"rollOver", "rollOut"}},
        {"drag out and back",
         {{Step::Move, 100, 100},
          {Step::Down, 100, 100},
          {Step::Move, 300, 250},
          {Step::Move, 110, 100},
          {Step::Up, 110, 100}},
         {"rollOver", "press", "dragOut", "dragOver", "release"}},
        {"release outside",
         {{Step::Move, 100, 100}, {Step::Down, 100, 100}, {Step::Move, 300, 250}, {Step::Up, 300, 250}},
         {"rollOver", "press", "dragOut", "releaseOutside"}},
        {"press outside, then move over",
         {{Step::Move, 300, 250}, {Step::Down, 300, 250}, {Step::Move, 100, 100}},
         {}},
    };
    // A new movie for every case keeps button state and traces from leaking between cases.
    for (const Case &c : cases) {
        ButtonMovie bm;
        LoadedMovie m(bm.mb.bytes());
        for (const Step &s : c.steps) {
            if (s.kind == Step::Move)
                m.player.mouseMove(s.x, s.y);
            else
                m.player.mouseButton(s.x, s.y, MouseButton::Left, s.kind == Step::Down);
        }
        // The case name is printed on failure, which tells you which sequence broke.
        EXPECT_EQ(m.traces, c.traces) << c.what;
    }
}

TEST(Input, ButtonShowsItsStatesAndTheHandCursor) {
    ButtonMovie bm;
    LoadedMovie m(bm.mb.bytes());
    // The button is the root's child at depth 1, and its own depth 1 child is whatever its current
    // state shows.
    auto *button = dynamic_cast<swf::display::MovieClip *>(m.player.root()->childAt(1));
    ASSERT_NE(button, nullptr);
    // Returns 0 when the button shows nothing at depth 1, which keeps it from matching the
    // square's id.
    auto shown = [&] {
        const swf::display::DisplayObject *o = button->childAt(1);
        return o ? o->characterId() : 0;
    };
    // The square is read while idle so the later checks can tell whether the up state came back.
    const std::uint16_t square = shown();
    EXPECT_EQ(m.player.cursor(), swf::display::Cursor::Arrow);
    m.player.mouseMove(100, 100);
    EXPECT_NE(shown(), square) << "over state";
    EXPECT_EQ(m.player.cursor(), swf::display::Cursor::Hand);
    m.player.mouseButton(100, 100, MouseButton::Left, true);
    EXPECT_NE(shown(), square) << "down state";
    // Moving off and releasing goes through dragOut and releaseOutside to idle, which restores the
    // square and the arrow.
    m.player.mouseMove(300, 250);
    m.player.mouseButton(300, 250, MouseButton::Left, false);
    EXPECT_EQ(shown(), square) << "back to up";
    EXPECT_EQ(m.player.cursor(), swf::display::Cursor::Arrow);
}

TEST(Input, ClipWithPressHandlerActsAsButtonAndMouseEventsReachEveryClip) {
    // A drawn clip with onPress and onRelease; a second clip and a Mouse listener hear every
    // press; _xmouse is the pointer in the clip's own pixels.
    MovieBuilder mb(6);
    // 0..2000 twips is a 100 px square; "clip" is placed at (200, 100) px and "other" at (10, 10)
    // px, so (205, 110) is over "clip" only.
    const std::uint16_t square =
        mb.rectangle({0, 2000, 0, 2000}, fixtures::solidFill(fixtures::rgb(0x00aa00)));
    SpriteBuilder inner;
    inner.place(1, square).showFrame();
    const std::uint16_t sprite = mb.sprite(inner);
    mb.place(1, sprite, fixtures::scaled(1.0, 4000, 2000), "clip");
    mb.place(2, sprite, fixtures::scaled(1.0, 200, 200), "other");
    Avm1Assembler a;
    // Builds target.event = function () { trace(text) }, adding " " + this._xmouse when withMouse
    // is set; target and name are pushed before the function so SetMember finds them beneath it.
    auto handler = [&](const char *target, const char *event, const std::string &text, bool withMouse) {
        a.push(target).op(Code::GetVariable).push(event).beginFunction("", {});
        a.push(text);
        if (withMouse)
            a.push(" ")
                .op(Code::Add2)
                .push("this")
                .op(Code::GetVariable)
                .push("_xmouse")
                .op(Code::GetMember)
                .op(Code::Add2);
        a.op(Code::Trace).endFunction().op(Code::SetMember);
    };
    handler("clip", "onPress", "press", true);
    handler("clip", "onRelease", "release", false);
    handler("other", "onMouseDown", "other mouseDown", false);
    // listener = {}: InitObject with 0 properties, then DefineLocal binds it.
    a.push("listener").pushInt(0).op(Code::InitObject).op(Code::DefineLocal);
    a.push("listener")
        .op(Code::GetVariable)
        .push("onMouseDown")
        .beginFunction("", {})
        .trace("listener mouseDown")
        .endFunction()
        .op(Code::SetMember);
    // Mouse.addListener(listener): arguments and their count 1 go on the stack first, then the
    // object and method name; Pop drops the unused result.
    a.push("listener")
        .op(Code::GetVariable)
        .pushInt(1)
        .push("Mouse")
        .op(Code::GetVariable)
        .push("addListener")
        .op(Code::CallMethod)
        .op(Code::Pop);
    mb.doAction(a.bytes()).showFrame();
    LoadedMovie m(mb.bytes());
    // The pointer must be over "clip" before the press for it to act as a button.
    m.player.mouseMove(205, 110);
    m.player.mouseButton(205, 110, MouseButton::Left, true);
    m.player.mouseButton(205, 110, MouseButton::Left, false);
    // "other" hears onMouseDown though the pointer is not over it, and "press 5" is 205 - 200, the
    // pointer in clip's own pixels.
    const std::vector<std::string> expected = {"other mouseDown", "listener mouseDown", "press 5", "release"};
    EXPECT_EQ(m.traces, expected);
}

TEST(Input, DraggingMovesTheClipWithinItsBounds) {
    MovieBuilder mb(6);
    // The 400-twip square is 20 px, and the clip starts at (100, 100) px.
    const std::uint16_t square = mb.rectangle({0, 400, 0, 400}, fixtures::solidFill(fixtures::rgb(0x0000aa)));
    SpriteBuilder inner;
    inner.place(1, square).showFrame();
    mb.place(1, mb.sprite(inner), fixtures::scaled(1.0, 2000, 2000), "clip");
    // Arguments go on the stack in reverse order with their count 5 on top, giving lockCenter
    // false and bounds left 50, top 50, right 150, bottom 120.
    Avm1Assembler a;
    // clip.startDrag(false, 50, 50, 150, 120)
    a.pushInt(120).pushInt(150).pushInt(50).pushInt(50).pushBool(false).pushInt(5).push("clip").op(
        Code::GetVariable);
    a.push("startDrag").op(Code::CallMethod).op(Code::Pop);
    mb.doAction(a.bytes()).showFrame();
    LoadedMovie m(mb.bytes());
    // Property indices 0 and 1 are _x and _y in AVM1's numbering.
    auto position = [&] { return *m.player.getProperty("clip", 0) + "," + *m.player.getProperty("clip", 1); };
    // Pointer (0, 0) against the clip at (100, 100) sets an offset of 100, 100, so moving to (30,
    // 10) puts the clip at (130, 110).
    m.player.mouseMove(0, 0); // the drag keeps the offset from where the pointer was
    const std::string start = position();
    m.player.mouseMove(30, 10);
    EXPECT_EQ(position(), "130,110") << "from " << start;
    // (500, 500) would give (600, 600), which the bounds clamp to the right and bottom edges,
    // (150, 120).
    m.player.mouseMove(500, 500);
    EXPECT_EQ(position(), "150,120");
    m.player.stopDrag();
    // After stopDrag, moving the pointer leaves the clip where it was.
    m.player.mouseMove(0, 0);
    EXPECT_EQ(position(), "150,120");
}

TEST(Input, KeysReachListenersButtonsAndTheKeyObject) {
    Avm1Assembler a;
    a.push("listener").pushInt(0).op(Code::InitObject).op(Code::DefineLocal);
    // The handler traces "down " + Key.getCode() + " " + Key.getAscii() + " " + Key.isDown(65);
    // each call pushes its arguments and count before the object and method name.
    a.push("listener").op(Code::GetVariable).push("onKeyDown").beginFunction("", {});
    a.push("down ").pushInt(0).push("Key").op(Code::GetVariable).push("getCode");
    a.op(Code::CallMethod).op(Code::Add2).push(" ").op(Code::Add2);
    a.pushInt(0).push("Key").op(Code::GetVariable).push("getAscii").op(Code::CallMethod).op(Code::Add2);
    a.push(" ").op(Code::Add2).pushInt(65).pushInt(1).push("Key").op(Code::GetVariable).push("isDown");
    a.op(Code::CallMethod).op(Code::Add2).op(Code::Trace).endFunction().op(Code::SetMember);
    a.push("listener")
        .op(Code::GetVariable)
        .pushInt(1)
        .push("Key")
        .op(Code::GetVariable)
        .push("addListener")
        .op(Code::CallMethod)
        .op(Code::Pop);
    // The script rides on the button's frame, so the key listener and the button are both live
    // from the first event.
    ButtonMovie bm(a.bytes());
    LoadedMovie m(bm.mb.bytes());
    m.player.keyEvent(KeyInput{65, u'a'}, true);
    // textInput 'x' matches the button's keyPress condition and traces "keyPress x" without going
    // through the key listener.
    m.player.textInput(U'x'); // the button takes the character it waits for
    m.player.keyEvent(KeyInput{65, u'a'}, false);
    // Key 65 was released just before, which is why this press traces isDown(65) as false.
    m.player.keyEvent(KeyInput{13, 13}, true);
    const std::vector<std::string> expected = {"down 65 97 true", "keyPress x", "down 13 13 false",
                                               "keyPress enter"};
    EXPECT_EQ(m.traces, expected);
}

TEST(Input, TabMovesTheFocusInStageOrderAndFieldsTakeTyping) {
    // Three input fields placed out of reading order; Tab visits them by rows.
    MovieBuilder mb(6);
    fixtures::EditTextOptions o;
    o.readOnly = false;
    o.fontId = mb.deviceFont("_sans");
    const std::uint16_t field = mb.editText(o);
    // Stage positions are c (200, 150), a (10, 10) and b (200, 10) px, so reading by rows gives a,
    // b, c despite depth order c, a, b.
    mb.place(1, field, fixtures::scaled(1.0, 4000, 3000), "c");
    mb.place(2, field, fixtures::scaled(1.0, 200, 200), "a");
    mb.place(3, field, fixtures::scaled(1.0, 4000, 200), "b");
    Avm1Assembler a;
    a.push("listener").pushInt(0).op(Code::InitObject).op(Code::DefineLocal);
    // onSetFocus receives the old and new focus as o and n; only n is traced, as its target path.
    a.push("listener").op(Code::GetVariable).push("onSetFocus").beginFunction("", {"o", "n"});
    a.push("focus ")
        .push("n")
        .op(Code::GetVariable)
        .op(Code::Add2)
        .op(Code::Trace)
        .endFunction()
        .op(Code::SetMember);
    a.push("listener")
        .op(Code::GetVariable)
        .pushInt(1)
        .push("Selection")
        .op(Code::GetVariable)
        .push("addListener")
        .op(Code::CallMethod)
        .op(Code::Pop);
    a.push("b").op(Code::GetVariable).push("onChanged").beginFunction("", {"f"});
    a.push("changed ")
        .push("f")
        .op(Code::GetVariable)
        .push("text")
        .op(Code::GetMember)
        .op(Code::Add2)
        .op(Code::Trace);
    a.endFunction().op(Code::SetMember);
    // With restrict a-z and maxChars 3, typing "aB1cd" gives a, then B taken as b, 1 dropped, c
    // added, and d refused for length, so onChanged fires three times.
    a.push("b").op(Code::GetVariable).push("restrict").push("a-z").op(Code::SetMember);
    a.push("b").op(Code::GetVariable).push("maxChars").pushInt(3).op(Code::SetMember);
    mb.doAction(a.bytes()).showFrame();
    LoadedMovie m(mb.bytes());
    const KeyInput tab{9, 9};
    // Two Tab presses move focus to a and then to b, where the typing goes.
    for (int i = 0; i < 2; ++i) {
        m.player.keyEvent(tab, true);
        m.player.keyEvent(tab, false);
    }
    // The U"" array includes its terminating zero, which the if skips.
    for (char32_t c : U"aB1cd")
        if (c)
            m.player.textInput(c);
    // Backspace removes c and fires onChanged once more with "ab".
    m.player.textCommand(TextCommand::Backspace);
    m.player.keyEvent(tab, true);
    const std::vector<std::string> expected = {"focus _level0.a", "focus _level0.b", "changed a",
                                               "changed ab",      "changed abc",     "changed ab",
                                               "focus _level0.c"};
    EXPECT_EQ(m.traces, expected);
    EXPECT_EQ(m.player.getVariable("b.text"), "ab");
}

TEST(Input, RestrictAllowsRangesExclusionsAndTheOtherCase) {
    struct Case {
        const char *restrict, *typed, *text;
    };
    // A letter outside the set is kept in its other case when that is allowed; a leading dash lets
    // through everything up to c, so '-' and 'Z' pass; "b-a" keeps b and drops a; an escaped dash
    // is literal; after ^ the listed characters are excluded.
    const Case cases[] = {
        {"", "aZ-", "aZ-"},          {"a-z", "aZ-", "az"},  {"^a-c", "abcdA", "ABCdA"},
        {"-c", "ab-z", "ab-Z"},      {"b-a", "ab", "b"},    {"a\\-z", "a-zq", "a-z"},
        {"a-zA-Z^bC", "bCd", "Bcd"}, {"^\\^", "a^b", "ab"}, {"0-9", "12ab3", "123"},
    };
    for (const Case &c : cases) {
        MovieBuilder mb(6);
        fixtures::EditTextOptions o;
        o.readOnly = false;
        mb.place(1, mb.editText(o), {}, "f");
        Avm1Assembler a;
        // Restrict is set and the field focused by Selection.setFocus("f") before any typing, so
        // every character goes through the filter.
        a.push("f").op(Code::GetVariable).push("restrict").push(c.restrict).op(Code::SetMember);
        a.push("f")
            .pushInt(1)
            .push("Selection")
            .op(Code::GetVariable)
            .push("setFocus")
            .op(Code::CallMethod)
            .op(Code::Pop);
        mb.doAction(a.bytes()).showFrame();
        LoadedMovie m(mb.bytes());
        for (const char *p = c.typed; *p; ++p)
            m.player.textInput(char32_t(*p));
        EXPECT_EQ(m.player.getVariable("f.text"), c.text) << c.restrict;
    }
}

TEST(Input, PasteTakesTheClipboardAndPasswordFieldsKeepTheirText) {
    // Paste fills the field in both modes; only Copy differs, which the clipboard check shows.
    for (bool password : {false, true}) {
        MovieBuilder mb(6);
        fixtures::EditTextOptions o;
        o.readOnly = false;
        mb.place(1, mb.editText(o), {}, "f");
        Avm1Assembler a;
        a.push("f").op(Code::GetVariable).push("password").pushBool(password).op(Code::SetMember);
        a.push("f")
            .pushInt(1)
            .push("Selection")
            .op(Code::GetVariable)
            .push("setFocus")
            .op(Code::CallMethod)
            .op(Code::Pop);
        mb.doAction(a.bytes()).showFrame();
        LoadedMovie m(mb.bytes());
        std::string clipboard = "secret";
        // The reader and writer capture the local clipboard string, so Copy is seen by reading it
        // afterwards.
        m.player.setClipboard([&] { return clipboard; }, [&](const std::string &t) { clipboard = t; });
        m.player.textCommand(TextCommand::Paste);
        // Clearing first means an empty clipboard after Copy shows that the password field wrote
        // nothing.
        clipboard.clear();
        m.player.textCommand(TextCommand::SelectAll);
        m.player.textCommand(TextCommand::Copy);
        EXPECT_EQ(m.player.getVariable("f.text"), "secret");
        EXPECT_EQ(clipboard, password ? "" : "secret") << "password " << password;
    }
}

TEST(Input, BrokenInputIsHarmless) {
    // Events before a movie, far outside the stage and with odd keys do nothing and break nothing.
    swf::display::Player empty;
    empty.mouseMove(1e300, -1e300);
    empty.mouseButton(0, 0, MouseButton::Left, true);
    empty.keyEvent(KeyInput{-5, 0}, true);
    empty.textInput(0x10FFFF);
    empty.textCommand(TextCommand::Paste);
    ButtonMovie bm;
    LoadedMovie m(bm.mb.bytes());
    m.player.mouseMove(std::nan(""), std::nan(""));
    // A press and release at 1e300 lie far outside the hit disc, so the button traces nothing.
    m.player.mouseButton(1e300, 1e300, MouseButton::Left, true);
    m.player.mouseButton(1e300, 1e300, MouseButton::Left, false);
    m.player.keyEvent(KeyInput{100000, 0}, true);
    m.player.mouseWheel(-1000000);
    m.player.textCommand(TextCommand::Delete);
    m.player.windowFocus(false);
    EXPECT_TRUE(m.traces.empty());
}
