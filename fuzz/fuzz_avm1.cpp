// AVM1 execution: the input is the second frame's action block of a stage with a few clips (a
// sprite "a" holding "b", an empty clip and a text field made by the first frame), run for a
// few frames and queried as a host would.
#include "fixtures/avm1_assembler.h"
#include "fixtures/movie_builder.h"
#include "swf/display/player.h"

#include <cstdint>
#include <string>

namespace {

std::vector<std::uint8_t> stageWith(std::span<const std::uint8_t> actions) {
    using namespace fixtures;
    using Code = swf::format::ActionCode;
    MovieBuilder mb(8);
    std::uint16_t box = mb.rectangle({0, 400, 0, 400}, solidFill(rgb(0x3366cc)));
    SpriteBuilder inner;
    inner.place(1, box).showFrame().showFrame();
    std::uint16_t b = mb.sprite(inner);
    SpriteBuilder outer;
    outer.place(1, b, {}, "b").showFrame();
    std::uint16_t a = mb.sprite(outer);
    EditTextOptions text;
    text.variableName = "v";
    text.initialText = "t";
    std::uint16_t field = mb.editText(text);
    Avm1Assembler first;
    first.pushInt(5).push("e").pushInt(2).push("_root").op(Code::GetVariable);
    first.push("createEmptyMovieClip").op(Code::CallMethod).op(Code::Pop);
    mb.place(1, a, {}, "a").place(2, field, {}, "f").doAction(first.bytes()).showFrame();
    mb.doAction(std::vector<std::uint8_t>(actions.begin(), actions.end())).showFrame();
    return mb.bytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    swf::display::Player player;
    player.limits.secondsPerTick = 0.5;
    player.fixedTickMs = 1000.0 / 12;
    std::string error;
    if (!player.load(stageWith({data, size}), error))
        return 0;
    for (int i = 0; i < 4; ++i)
        player.advance();
    player.getVariable("_root.a.b._x");
    player.getProperty("a", 5);
    player.gotoFrame("", 1);
    return 0;
}
