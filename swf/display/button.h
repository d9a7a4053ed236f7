// A button, drawn in its up state.
#pragma once

#include "swf/display/movieclip.h"

namespace swf::display {

// A button: drawn in its up state, whose characters are its children (sprites in it play).
class Button : public MovieClip {
public:
    Button(Player &player, const Character *character, avm1::Object *proto);
    std::string_view className() const override { return "Button"; }
    void enterFirstFrame() override; // places the up state's characters
};

} // namespace swf::display
