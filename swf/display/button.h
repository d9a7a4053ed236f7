// A button, drawn in its up state.
#pragma once

#include "swf/display/movieclip.h"

namespace swf::display {

enum class ButtonState : std::uint8_t { Up, Over, Down };

// A button: drawn in its state, whose characters are its children (sprites in it play).
class Button : public MovieClip {
public:
    Button(Player &player, const Character *character, avm1::Object *proto);
    std::string_view className() const override { return "Button"; }
    void enterFirstFrame() override; // places the up state's characters
    // Shows the characters of a state; those the state shares with the one before stay as they are.
    void showState(ButtonState s);
    ButtonState state() const { return m_state; }
    // tabIndex, kept here because Button.prototype holds its accessor.
    avm1::Value tabIndex;
    void markChildren(avm1::Heap &heap) override;

private:
    void placeState(ButtonState s);
    ButtonState m_state = ButtonState::Up;
};

} // namespace swf::display
