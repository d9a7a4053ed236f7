// Recorded input for a headless run: a JSON array of events (pointer moves and buttons, the
// wheel, keys, typed text, editing commands, the clipboard, the window's focus), played against
// the frames of a movie. The events between two waits arrive before the next frame.
#pragma once

#include "swf/display/player.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace swfplay {

struct InputEvent {
    enum Kind { Wait, MouseMove, MouseDown, MouseUp, Wheel, KeyDown, KeyUp, Text, Command, Clipboard, Focus };
    Kind kind = Wait;
    double x = 0, y = 0;
    swf::display::MouseButton button = swf::display::MouseButton::Left;
    int wheel = 0;                       // lines, positive away from the user
    swf::display::KeyInput key;          // KeyDown, KeyUp
    char32_t codepoint = 0;              // Text
    swf::display::TextCommand command{}; // Command
    std::string text;                    // Clipboard (UTF-8)
    bool gained = false;                 // Focus
};

// The events of `json`; nullopt and `error` for text that is not such an array. Events of a
// kind this player does not know, and unknown keys, are skipped.
std::optional<std::vector<InputEvent>> parseInput(const QByteArray &json, QString &error);

// The key a recorded name stands for ("Enter", "ArrowLeft", {"Char": "a"}, {"Numpad": "1"}).
std::optional<swf::display::KeyInput> keyFromName(const QString &name);
std::optional<swf::display::KeyInput> keyFromChar(char32_t c, bool numpad);

// Plays `frames` frames (the first already ran on loading), delivering the events in order:
// each Wait ends the input of one frame. A clipboard the events fill is kept in `clipboard`.
void replayInput(swf::display::Player &player, const std::vector<InputEvent> &events, long frames,
                 std::string &clipboard);

} // namespace swfplay
