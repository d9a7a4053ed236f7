// What a host passes the engine of the user's pointer and keyboard, and what the engine keeps of
// it between events: the pointer, the buttons under it, keys held, dragging and the clipboard.
#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace swf::display {

class DisplayObject;
struct MovieDef;
struct ButtonTransition;

enum class MouseButton : std::uint8_t { Left, Middle, Right };

// A key as scripts see it: Key.getCode's virtual key code and Key.getAscii's character (0: none).
struct KeyInput {
    int code = 0;
    char16_t ascii = 0;
};

// Editing commands of the focused text field, as the host's platform names its shortcuts.
enum class TextCommand : std::uint8_t {
    MoveLeft,
    MoveRight,
    MoveUp,
    MoveDown,
    MoveLineStart,
    MoveLineEnd,
    MoveTextStart,
    MoveTextEnd,
    SelectLeft,
    SelectRight,
    SelectLineStart,
    SelectLineEnd,
    SelectAll,
    Copy,
    Cut,
    Paste,
    Backspace,
    Delete,
    Enter,
};

// The pointer the movie asks for where it is now.
enum class Cursor : std::uint8_t { Arrow, Hand, IBeam, Hidden };

// Whether the drawn area of a character holds a point in its own twips; the host answers from
// what it draws. nullopt: it cannot tell (the engine then takes the character's bounds).
using CharacterHitTest = std::function<std::optional<bool>(const MovieDef *movie, std::uint16_t id,
                                                           std::uint16_t ratio, double x, double y)>;

struct InputState {
    double x = 0, y = 0; // the pointer, stage twips
    bool pointerIn = false;
    bool buttonDown = false;
    DisplayObject *over = nullptr;    // the button the pointer is over (or pressed on)
    DisplayObject *pressed = nullptr; // the button pressed, while the mouse button is down
    bool pressedInside = false;
    bool windowFocused = true;
    std::bitset<256> keys, toggled;
    int lastCode = 0;
    char16_t lastAscii = 0;
    // startDrag: the clip, its offset from the pointer (parent twips), its bounds.
    DisplayObject *dragged = nullptr;
    DisplayObject *lastDragged = nullptr;
    double dragDx = 0, dragDy = 0;
    bool dragBounded = false;
    double dragX0 = 0, dragY0 = 0, dragX1 = 0, dragY1 = 0;
    std::string dropTarget;
    // The focus moved by the keyboard shows its rectangle.
    bool focusByKey = false;
    std::function<std::string()> readClipboard;
    std::function<void(const std::string &)> writeClipboard;
    CharacterHitTest hitTest;
};

} // namespace swf::display
