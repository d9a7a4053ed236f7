// Loading for authors: what a movie asks to load arrives at the start of the next frame, through
// the fetch the host installs; without one nothing loads.
#include "fixtures/avm1_assembler.h"
#include "fixtures/movie_builder.h"
#include "loaded_movie.h"

#include <gtest/gtest.h>

#include <map>

using fixtures::Avm1Assembler;
using fixtures::MovieBuilder;
using fixtures::SpriteBuilder;
using Code = swf::format::ActionCode;

namespace {

// GetURL2 with the url and target on the stack.
Avm1Assembler &getUrl2(Avm1Assembler &a, const std::string &url, const std::string &target,
                       std::uint8_t flags) {
    return a.push(url).push(target).raw({0x9A, 0x01, 0x00, flags});
}

std::vector<std::uint8_t> childMovie() {
    MovieBuilder mb(6);
    mb.doAction(Avm1Assembler().trace("child frame 1").setVar("fromChild", "yes").bytes()).showFrame();
    mb.doAction(Avm1Assembler().op(Code::Stop).bytes()).showFrame();
    return mb.bytes();
}

std::vector<std::uint8_t> text(const std::string &s) {
    return {s.begin(), s.end()};
}

struct Files {
    std::map<std::string, std::vector<std::uint8_t>> files;
    std::vector<std::string> asked;
    swf::display::Player::Fetch fetch() {
        return [this](std::string_view url) -> std::optional<std::vector<std::uint8_t>> {
            asked.emplace_back(url);
            auto it = files.find(std::string(url));
            if (it == files.end())
                return std::nullopt;
            return it->second;
        };
    }
};

// Frame 1 asks for the loads and traces; frame 2 traces what arrived, and stops.
std::vector<std::uint8_t> loaderMovie(const std::vector<std::string> &report) {
    MovieBuilder mb(6);
    SpriteBuilder empty;
    empty.showFrame();
    const std::uint16_t sprite = mb.sprite(empty);
    mb.place(1, sprite, {}, "c").place(2, sprite, {}, "d");
    Avm1Assembler first;
    first.push("c").op(Code::GetVariable).push("onData");
    first.beginFunction("", {}).trace("onData").endFunction().op(Code::SetMember);
    getUrl2(first, "vars.txt", "c", 0xC0);
    getUrl2(first, "child.swf", "d", 0x40);
    getUrl2(first, "child.swf", "_level1", 0x00);
    getUrl2(first, "missing.swf", "_root", 0x40);
    first.push("lv").push(0.0).push("LoadVars").op(Code::NewObject).op(Code::SetVariable);
    first.push("lv").op(Code::GetVariable).push("onLoad");
    first.beginFunction("", {"ok"})
        .push("onLoad ")
        .push("ok")
        .op(Code::GetVariable)
        .op(Code::Add2)
        .op(Code::Trace);
    first.endFunction().op(Code::SetMember);
    first.push("lv.txt")
        .push(1.0)
        .push("lv")
        .op(Code::GetVariable)
        .push("load")
        .op(Code::CallMethod)
        .op(Code::Trace);
    first.push("c.a").op(Code::GetVariable).op(Code::Trace);
    mb.doAction(first.bytes()).showFrame();
    Avm1Assembler second;
    for (const std::string &path : report)
        second.push(path).op(Code::GetVariable).op(Code::Trace);
    second.op(Code::Stop);
    mb.doAction(second.bytes()).showFrame();
    return mb.bytes();
}

const std::vector<std::string> kReport{
    "c.a", "c.b", "d.fromChild", "d._totalframes", "_level1.fromChild", "lv.x", "lv.loaded"};

} // namespace

TEST(Loading, LoadsCompleteAtTheStartOfTheNextFrame) {
    Files files;
    files.files["vars.txt"] = text("a=1&b=two+words%21");
    files.files["child.swf"] = childMovie();
    files.files["lv.txt"] = text("x=%41");
    swf::display::Player player;
    std::vector<std::string> traces;
    player.setTraceHandler([&](const std::string &s) { traces.push_back(s); });
    player.setFetch(files.fetch());
    std::string error;
    ASSERT_TRUE(player.load(loaderMovie(kReport), error)) << error;
    EXPECT_EQ(traces, (std::vector<std::string>{"true", "undefined"}));
    EXPECT_TRUE(files.asked.empty());
    traces.clear();
    player.advance();
    EXPECT_EQ(files.asked,
              (std::vector<std::string>{"vars.txt", "child.swf", "child.swf", "missing.swf", "lv.txt"}));
    // A failed load leaves its target as it was: the root still plays its own frame 2.
    EXPECT_EQ(traces, (std::vector<std::string>{"onData", "child frame 1", "child frame 1", "onLoad true",
                                                "1", "two words!", "yes", "2", "yes", "A", "true"}));
}

TEST(Loading, WithoutAFetchNothingLoads) {
    LoadedMovie m(loaderMovie(kReport));
    m.advance(1);
    EXPECT_EQ(m.traces, (std::vector<std::string>{"false", "undefined", "undefined", "undefined", "undefined",
                                                  "1", "undefined", "undefined", "undefined"}));
}

TEST(Loading, UnloadMovieEmptiesTheClipOnTheNextFrame) {
    Files files;
    files.files["child.swf"] = childMovie();
    MovieBuilder mb(6);
    SpriteBuilder empty;
    empty.showFrame();
    mb.place(1, mb.sprite(empty), {}, "d");
    Avm1Assembler first;
    getUrl2(first, "child.swf", "d", 0x40);
    mb.doAction(first.bytes()).showFrame();
    Avm1Assembler second;
    second.push("d._totalframes").op(Code::GetVariable).op(Code::Trace);
    getUrl2(second, "", "d", 0x40);
    mb.doAction(second.bytes()).showFrame();
    mb.doAction(
        Avm1Assembler().push("d._totalframes").op(Code::GetVariable).op(Code::Trace).op(Code::Stop).bytes());
    mb.showFrame();
    swf::display::Player player;
    std::vector<std::string> traces;
    player.setTraceHandler([&](const std::string &s) { traces.push_back(s); });
    player.setFetch(files.fetch());
    std::string error;
    ASSERT_TRUE(player.load(mb.bytes(), error)) << error;
    player.advance();
    player.advance();
    EXPECT_EQ(traces, (std::vector<std::string>{"child frame 1", "2", "1"}));
    EXPECT_EQ(player.getVariable("d._name"), std::optional<std::string>("d"));
}

TEST(Loading, ALoadedMovieWhoseClipLocksTheRootIsItsOwnRoot) {
    // The loaded movie traces _root._name; only the clip that holds it and has _lockroot set is
    // its _root. A clip holding no loaded movie is no root whatever its _lockroot.
    Files files;
    MovieBuilder child(6);
    child.doAction(Avm1Assembler()
                       .push("_root")
                       .op(Code::GetVariable)
                       .push("_name")
                       .op(Code::GetMember)
                       .op(Code::Trace)
                       .op(Code::Stop)
                       .bytes());
    child.showFrame();
    files.files["child.swf"] = child.bytes();
    MovieBuilder mb(6);
    SpriteBuilder empty;
    empty.showFrame();
    const std::uint16_t sprite = mb.sprite(empty);
    mb.place(1, sprite, {}, "plain").place(2, sprite, {}, "locked");
    Avm1Assembler first;
    first.push("locked").op(Code::GetVariable).push("_lockroot").push(true).op(Code::SetMember);
    first.push("plain").op(Code::GetVariable).push("_lockroot").op(Code::GetMember).op(Code::Trace);
    getUrl2(first, "child.swf", "plain", 0x40);
    getUrl2(first, "child.swf", "locked", 0x40);
    first.pushInt(3).push("e").pushInt(2).push("createEmptyMovieClip").op(Code::CallFunction).op(Code::Pop);
    first.push("e").op(Code::GetVariable).push("_lockroot").push(true).op(Code::SetMember);
    first.push("e").op(Code::GetVariable).push("_root").op(Code::GetMember).push("_name").op(Code::GetMember);
    first.op(Code::Trace).op(Code::Stop);
    mb.doAction(first.bytes()).showFrame();
    swf::display::Player player;
    std::vector<std::string> traces;
    player.setTraceHandler([&](const std::string &s) { traces.push_back(s); });
    player.setFetch(files.fetch());
    std::string error;
    ASSERT_TRUE(player.load(mb.bytes(), error)) << error;
    player.advance();
    EXPECT_EQ(traces, (std::vector<std::string>{"false", "", "", "locked"}));
}
