// Timelines as the player ran them: when a clip loops, buttons and the clips inside them, and
// which clip SetTarget and gotos reach.
#include "fixtures/avm1_assembler.h"
#include "fixtures/movie_builder.h"
#include "loaded_movie.h"

#include <gtest/gtest.h>

using fixtures::Avm1Assembler;
using fixtures::MovieBuilder;
using fixtures::SpriteBuilder;
using Code = swf::format::ActionCode;
namespace sf = swf::format;

namespace {

// gotoAndStop(frame expression), frames counted from 1.
Avm1Assembler &gotoAndStop(Avm1Assembler &a) {
    // Appends the bytes as given and returns the same assembler, so it chains like the other
    // calls. The frame it goes to is the value pushed just before it, as the missing-clip test
    // does by pushing 3.0 first.
    return a.raw({0x9F, 0x01, 0x00, 0x00});
}

// Assembles a program that only traces text. The tests compare these strings with
// LoadedMovie::traces to see which frame's code ran, and in what order.
std::vector<std::uint8_t> traceCode(const std::string &text) {
    return Avm1Assembler().trace(text).bytes();
}

// A sprite body: frames tracing "f1", "f2" ..., then what follows the last ShowFrame.
enum class Ending { ShowFrameThenEnd, TagsAfterLastShowFrame, NoEnd };

// Each frame is a DoAction followed by its ShowFrame. So spriteBody(2,
// Ending::TagsAfterLastShowFrame) gives f1, ShowFrame, f2, ShowFrame, tail, End: six tags, with
// the tail action in no complete frame. NoEnd leaves the End tag out.
std::vector<sf::Tag> spriteBody(int frames, Ending ending) {
    std::vector<sf::Tag> tags;
    for (int f = 1; f <= frames; ++f) {
        tags.emplace_back(sf::DoAction{traceCode("f" + std::to_string(f))});
        tags.emplace_back(sf::ShowFrame{});
    }
    if (ending == Ending::TagsAfterLastShowFrame)
        tags.emplace_back(sf::DoAction{traceCode("tail")});
    if (ending != Ending::NoEnd)
        tags.emplace_back(sf::End{});
    return tags;
}

} // namespace

TEST(Timeline, ClipsLoopOnlyOnceTheirBodyIsComplete) {
    struct Case {
        int frames;
        Ending ending;
        std::uint16_t declared;
        std::vector<std::string> traces; // over the first frame and four more ticks
    };
    // The constructor plays frame one and advance(4) plays four more, so a two-frame clip that
    // loops traces f1, f2, f1, f2, f1. The declared count never changes that. A trailing action or
    // a missing End makes the clip play its frames once, with no further traces.
    const Case cases[] = {
        {2, Ending::ShowFrameThenEnd, 2, {"f1", "f2", "f1", "f2", "f1"}},
        {2,
         Ending::ShowFrameThenEnd,
         1,
         {"f1", "f2", "f1", "f2", "f1"}}, // frames past the declared count play
        {2, Ending::ShowFrameThenEnd, 5, {"f1", "f2", "f1", "f2", "f1"}}, // and missing ones do not
        {1, Ending::TagsAfterLastShowFrame, 1, {"f1", "tail"}},
        {2, Ending::TagsAfterLastShowFrame, 2, {"f1", "f2", "tail"}},
        {2, Ending::NoEnd, 2, {"f1", "f2"}},
        {1, Ending::ShowFrameThenEnd, 1, {"f1"}},
    };
    for (const Case &c : cases) {
        MovieBuilder mb(5);
        sf::DefineSprite sprite;
        sprite.id = mb.nextId();
        sprite.frameCount = c.declared;
        sprite.tags = spriteBody(c.frames, c.ending);
        mb.define(sprite);
        mb.place(1, sprite.id, {}, "clip");
        mb.showFrame();
        LoadedMovie m(mb.bytes());
        // With a five-frame root that has only one ShowFrame, every trace after the first frame
        // comes from the clip, not from the root.
        m.advance(4);
        EXPECT_EQ(m.traces, c.traces)
            << c.frames << " frames, ending " << int(c.ending) << ", declared " << c.declared;
    }
}

// On load the children trace in placement order, a1 then b1. On each later tick the later-placed
// child at depth 2 runs first, giving b2, a2 and then b1, a1.
TEST(Timeline, LoopingChildrenRunNewestFirstEachTick) {
    MovieBuilder mb(5);
    std::vector<std::uint16_t> ids;
    for (const char *name : {"a", "b"}) {
        SpriteBuilder s;
        s.doAction(traceCode(std::string(name) + "1")).showFrame();
        s.doAction(traceCode(std::string(name) + "2")).showFrame();
        ids.push_back(mb.sprite(s));
    }
    mb.place(1, ids[0]);
    mb.place(2, ids[1]);
    mb.showFrame();
    LoadedMovie m(mb.bytes());
    m.advance(2);
    EXPECT_EQ(m.traces, (std::vector<std::string>{"a1", "b1", "b2", "a2", "b1", "a1"}));
}

// The up record shifts the inner sprite 1440 twips right, which property 0 of the current clip
// reads back as 72. The hit-test record reuses the same sprite at depth 2, yet only one set of
// five traces appears, so only the up state runs as a child.
TEST(Timeline, ButtonsHoldTheirUpStateAsChildren) {
    struct Case {
        int version;
        std::vector<std::string> traces;
    };
    // Before SWF 6 a button is no script object: `_parent` and the button's name give its clip.
    const Case cases[] = {
        {5, {"_level0.b.instance1", "72", "_level0", "movieclip", "_level0"}},
        {6, {"_level0.b.instance1", "72", "_level0.b", "object", "_level0.b"}},
    };
    for (const Case &c : cases) {
        MovieBuilder mb(c.version);
        SpriteBuilder inner;
        Avm1Assembler a;
        a.push("this").op(Code::GetVariable).op(Code::Trace);
        a.push("").push(0.0).op(Code::GetProperty).op(Code::Trace);
        a.push("_parent").op(Code::GetVariable).op(Code::Trace);
        a.push("_parent").op(Code::GetVariable).op(Code::TypeOf).op(Code::Trace);
        a.push("_root").op(Code::GetVariable).push("b").op(Code::GetMember).op(Code::Trace);
        inner.doAction(a.bytes()).showFrame();
        std::uint16_t spriteId = mb.sprite(inner);
        sf::DefineButton2 button;
        button.id = mb.nextId();
        sf::ButtonRecord up;
        up.stateUp = true;
        up.characterId = spriteId;
        up.depth = 1;
        up.matrix = sf::Matrix::translation(1440, 0);
        button.records.push_back(up);
        sf::ButtonRecord hit = up;
        hit.stateUp = false;
        hit.stateHitTest = true;
        hit.depth = 2;
        button.records.push_back(hit);
        mb.define(button);
        mb.place(1, button.id, {}, "b");
        mb.showFrame();
        LoadedMovie m(mb.bytes());
        EXPECT_EQ(m.traces, c.traces) << "SWF " << c.version;
    }
}

TEST(Timeline, SetTargetToAClipReferenceFindsTheClipByItsPath) {
    MovieBuilder mb(6);
    SpriteBuilder empty;
    empty.showFrame();
    std::uint16_t id = mb.sprite(empty);
    mb.place(2, id, {}, "c");
    // In frame one the single clip named c is at depth 2, and kept stores a reference to it.
    mb.doAction(Avm1Assembler().push("kept").push("c").op(Code::GetVariable).op(Code::DefineLocal).bytes());
    mb.showFrame();
    mb.place(1, id, {}, "c"); // the same name at a lower depth
    Avm1Assembler a;
    // Two clips are now named c. Reading x through the old reference kept gives the value just set
    // through c.x. So the reference is looked up again by its path and reaches the clip that path
    // now names, not the depth-2 clip it came from.
    a.setVar("c.x", "lower");
    a.push("kept").op(Code::GetVariable).op(Code::SetTarget2);
    a.push("x").op(Code::GetVariable).op(Code::Trace);
    a.setTarget("");
    a.op(Code::Stop);
    mb.doAction(a.bytes());
    mb.showFrame();
    LoadedMovie m(mb.bytes());
    m.advance(1);
    EXPECT_EQ(m.traces, (std::vector<std::string>{"lower"}));
}

// The child's frame one retargets to a clip that does not exist, so gotoAndStop(3) moves the root
// instead. Only root 3 is traced, and the root's property 4 reads 3. All of this happens during
// construction, without any advance. The child's Stop after setTarget("") keeps child 2 from ever
// tracing.
TEST(Timeline, GotoAfterSetTargetToAMissingClipActsOnTheRoot) {
    MovieBuilder mb(6);
    SpriteBuilder child;
    Avm1Assembler a;
    a.setTarget("nothing");
    a.push(3.0);
    gotoAndStop(a);
    a.setTarget("");
    a.op(Code::Stop);
    child.doAction(a.bytes()).showFrame();
    child.doAction(traceCode("child 2")).showFrame();
    std::uint16_t id = mb.sprite(child);
    mb.doAction(Avm1Assembler().op(Code::Stop).bytes());
    mb.place(1, id, {}, "c");
    mb.showFrame();
    mb.doAction(traceCode("root 2")).showFrame();
    mb.doAction(traceCode("root 3")).showFrame();
    LoadedMovie m(mb.bytes());
    EXPECT_EQ(m.traces, (std::vector<std::string>{"root 3"}));
    EXPECT_EQ(m.player.getProperty("", 4), "3");
}

// gotoFrame counts from zero, so 4 is the fifth frame. Jumping from frame one past the place, move
// and remove frames creates k, still on stage at frame five, but never creates g, whose _name then
// reads as an empty string. The root's own action traces before the new child's first frame.
TEST(Timeline, ForwardJumpsMakeNoClipThatALaterFrameOfTheJumpRemoves) {
    MovieBuilder mb(6);
    std::uint16_t gone, kept;
    {
        SpriteBuilder s;
        s.doAction(traceCode("gone")).showFrame();
        gone = mb.sprite(s);
    }
    {
        SpriteBuilder s;
        s.doAction(traceCode("kept")).showFrame();
        kept = mb.sprite(s);
    }
    mb.doAction(Avm1Assembler().op(Code::Stop).bytes()).showFrame();
    mb.place(5, gone, {}, "g").place(6, kept, {}, "k").showFrame();
    mb.move(5, sf::Matrix::translation(200, 0)).showFrame();
    mb.remove(5).showFrame();
    mb.doAction(traceCode("at 5")).showFrame();
    LoadedMovie m(mb.bytes());
    ASSERT_TRUE(m.player.gotoFrame("", 4)); // frames counted from 0
    EXPECT_EQ(m.traces, (std::vector<std::string>{"at 5", "kept"}));
    EXPECT_EQ(m.player.getVariable("k._name"), std::optional<std::string>("k"));
    EXPECT_EQ(m.player.getVariable("g._name"), std::optional<std::string>(""));
}
