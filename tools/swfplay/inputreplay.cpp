/*
 * Turns a recorded JSON array of input events into InputEvent values and plays them against a
 * player. parseInput reads each element's type, pointer position and button, and maps keys through
 * keyFromValue, keyFromName and keyFromChar to the player's key codes and characters. An element
 * of an unknown type, or with an unreadable key, character or command, is dropped rather than
 * failing the whole array. replayInput binds the player's clipboard to the caller's string,
 * delivers the events in order and advances one frame at each Wait, then plays out the remaining
 * frames.
 */
#include "tools/swfplay/inputreplay.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <map>

namespace swfplay {

using swf::display::KeyInput;
using swf::display::MouseButton;
using swf::display::TextCommand;

namespace {

// The player's key codes for the keys that have names.
const std::map<QString, int> &namedKeys() {
    // Left and right variants share the generic key's code, so "LeftShift" and "Shift" both give
    // 16. Names are matched exactly, case included.
    static const std::map<QString, int> keys = {
        {"Backspace", 8},  {"Tab", 9},          {"Enter", 13},        {"LeftShift", 16}, {"RightShift", 16},
        {"Shift", 16},     {"LeftControl", 17}, {"RightControl", 17}, {"Control", 17},   {"LeftAlt", 18},
        {"RightAlt", 18},  {"Alt", 18},         {"Pause", 19},        {"CapsLock", 20},  {"Escape", 27},
        {"Space", 32},     {"PageUp", 33},      {"PageDown", 34},     {"End", 35},       {"Home", 36},
        {"ArrowLeft", 37}, {"ArrowUp", 38},     {"ArrowRight", 39},   {"ArrowDown", 40}, {"Insert", 45},
        {"Delete", 46},    {"NumLock", 144},    {"ScrollLock", 145},  {"F1", 112},       {"F2", 113},
        {"F3", 114},       {"F4", 115},         {"F5", 116},          {"F6", 117},       {"F7", 118},
        {"F8", 119},       {"F9", 120},         {"F10", 121},         {"F11", 122},      {"F12", 123},
    };
    return keys;
}

// Command names missing from this map make parseInput skip the event.
const std::map<QString, TextCommand> &textCommands() {
    static const std::map<QString, TextCommand> commands = {
        {"MoveLeft", TextCommand::MoveLeft},
        {"MoveRight", TextCommand::MoveRight},
        {"MoveUp", TextCommand::MoveUp},
        {"MoveDown", TextCommand::MoveDown},
        {"MoveLineStart", TextCommand::MoveLineStart},
        {"MoveLineEnd", TextCommand::MoveLineEnd},
        {"MoveTextStart", TextCommand::MoveTextStart},
        {"MoveTextEnd", TextCommand::MoveTextEnd},
        {"SelectLeft", TextCommand::SelectLeft},
        {"SelectRight", TextCommand::SelectRight},
        {"SelectLineStart", TextCommand::SelectLineStart},
        {"SelectLineEnd", TextCommand::SelectLineEnd},
        {"SelectAll", TextCommand::SelectAll},
        {"Copy", TextCommand::Copy},
        {"Cut", TextCommand::Cut},
        {"Paste", TextCommand::Paste},
        {"Backspace", TextCommand::Backspace},
        {"Delete", TextCommand::Delete},
        {"Enter", TextCommand::Enter},
    };
    return commands;
}

// A string is a key name. An object must hold exactly one character under "Numpad", or else under
// "Char"; "Numpad" wins when both are present. Anything else, such as {"Char": "ab"} or a bare
// number, yields nullopt.
std::optional<KeyInput> keyFromValue(const QJsonValue &v) {
    if (v.isString())
        return keyFromName(v.toString());
    const QJsonObject o = v.toObject();
    const bool numpad = o.contains("Numpad");
    const QString s = (numpad ? o.value("Numpad") : o.value("Char")).toString();
    const std::u32string chars = s.toStdU32String();
    if (chars.size() != 1)
        return std::nullopt;
    return keyFromChar(chars[0], numpad);
}

} // namespace

// ascii carries the character itself when it fits in 16 bits, else 0. On the numpad, digits get 96
// plus the digit ('7' gives 103) and the five operators get their own codes; any other character
// is rejected. Off the numpad, letters take their upper-case code ('q' gives 81), and digits,
// capitals and space keep their own. Symbols typed with shift share their key's code, so '!' and
// '1' both give 49. Unknown characters keep code 0 but are still returned.
std::optional<KeyInput> keyFromChar(char32_t c, bool numpad) {
    KeyInput k;
    k.ascii = c < 0x10000 ? char16_t(c) : 0;
    if (numpad) {
        static const std::map<char32_t, int> pad = {
            {'*', 106}, {'+', 107}, {'-', 109}, {'.', 110}, {'/', 111}};
        if (c >= '0' && c <= '9')
            k.code = 96 + int(c - '0');
        else if (auto it = pad.find(c); it != pad.end())
            k.code = it->second;
        else
            return std::nullopt;
        return k;
    }
    if (c >= 'a' && c <= 'z')
        k.code = int(c - 'a' + 'A');
    else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ')
        k.code = int(c);
    else {
        // The keys of a US keyboard, shifted or not.
        static const std::map<char32_t, int> punct = {
            {';', 186},  {':', 186}, {'=', 187}, {'+', 187}, {',', 188},  {'<', 188}, {'-', 189}, {'_', 189},
            {'.', 190},  {'>', 190}, {'/', 191}, {'?', 191}, {'`', 192},  {'~', 192}, {'[', 219}, {'{', 219},
            {'\\', 220}, {'|', 220}, {']', 221}, {'}', 221}, {'\'', 222}, {'"', 222}, {'!', 49},  {'@', 50},
            {'#', 51},   {'$', 52},  {'%', 53},  {'^', 54},  {'&', 55},   {'*', 56},  {'(', 57},  {')', 48},
        };
        auto it = punct.find(c);
        k.code = it == punct.end() ? 0 : it->second;
    }
    return k;
}

// Named keys that type a character also set ascii: Backspace, Tab, Enter, Escape and Space their
// own code, and Delete 127. Other named keys leave ascii as KeyInput sets it. Failing a name,
// "Numpad" plus exactly one character, such as "Numpad5", goes through the numpad rules, so
// "Numpad10" fails.
std::optional<KeyInput> keyFromName(const QString &name) {
    auto it = namedKeys().find(name);
    if (it != namedKeys().end()) {
        KeyInput k;
        k.code = it->second;
        if (k.code == 8 || k.code == 9 || k.code == 13 || k.code == 27 || k.code == 32)
            k.ascii = char16_t(k.code);
        else if (k.code == 46)
            k.ascii = 127;
        return k;
    }
    if (name.startsWith("Numpad") && name.size() == 7)
        return keyFromChar(name.at(6).unicode(), true);
    return std::nullopt;
}

// A parse error is reported with its offset, and valid JSON that is not an array is an error too.
// Elements that are not objects read as empty objects and, having no type, are dropped.
std::optional<std::vector<InputEvent>> parseInput(const QByteArray &json, QString &error) {
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
    if (pe.error != QJsonParseError::NoError) {
        error = QStringLiteral("not JSON at offset %1: %2").arg(pe.offset).arg(pe.errorString());
        return std::nullopt;
    }
    if (!doc.isArray()) {
        error = QStringLiteral("not an array of events");
        return std::nullopt;
    }
    std::vector<InputEvent> out;
    for (const QJsonValue &v : doc.array()) {
        const QJsonObject o = v.toObject();
        const QString type = o.value("type").toString();
        InputEvent e;
        // Position and button are read for every kind. A missing or short "pos" gives 0, and any
        // button other than "Right" or "Middle" means Left.
        const QJsonArray pos = o.value("pos").toArray();
        e.x = pos.size() > 0 ? pos.at(0).toDouble() : 0;
        e.y = pos.size() > 1 ? pos.at(1).toDouble() : 0;
        const QString btn = o.value("btn").toString();
        e.button = btn == "Right"    ? MouseButton::Right
                   : btn == "Middle" ? MouseButton::Middle
                                     : MouseButton::Left;
        if (type == "Wait") {
            e.kind = InputEvent::Wait;
        } else if (type == "MouseMove") {
            e.kind = InputEvent::MouseMove;
        } else if (type == "MouseDown" || type == "MouseUp") {
            e.kind = type == "MouseDown" ? InputEvent::MouseDown : InputEvent::MouseUp;
        } else if (type == "MouseWheel") {
            // For example, {"lines": -2} gives -6 and {"pixels": 40} gives 40. "lines" wins when
            // both are present, and fractions are truncated toward zero, so 1.5 lines gives 4.
            e.kind = InputEvent::Wheel;
            // A line is three units of the player's delta; pixels count as they come.
            e.wheel = o.contains("lines") ? int(o.value("lines").toDouble() * 3)
                                          : int(o.value("pixels").toDouble());
        } else if (type == "KeyDown" || type == "KeyUp") {
            auto key = keyFromValue(o.value("key"));
            if (!key)
                continue;
            e.kind = type == "KeyDown" ? InputEvent::KeyDown : InputEvent::KeyUp;
            e.key = *key;
        } else if (type == "TextInput") {
            // Converted to UTF-32 first, so a surrogate pair counts as one character; an empty or
            // longer string skips the event.
            const std::u32string c = o.value("codepoint").toString().toStdU32String();
            if (c.size() != 1)
                continue;
            e.kind = InputEvent::Text;
            e.codepoint = c[0];
        } else if (type == "TextControl") {
            auto it = textCommands().find(o.value("code").toString());
            if (it == textCommands().end())
                continue;
            e.kind = InputEvent::Command;
            e.command = it->second;
        } else if (type == "SetClipboardText") {
            // A clipboard event calls nothing on the player; it only replaces the stored string
            // when replayed, for the movie's next paste to read.
            e.kind = InputEvent::Clipboard;
            e.text = o.value("text").toString().toStdString();
        } else if (type == "FocusGained" || type == "FocusLost") {
            e.kind = InputEvent::Focus;
            e.gained = type == "FocusGained";
        } else {
            continue;
        }
        out.push_back(std::move(e));
    }
    return out;
}

void replayInput(swf::display::Player &player, const std::vector<InputEvent> &events, long frames,
                 std::string &clipboard) {
    // The player's clipboard reads and writes go to `clipboard` through the reference captures,
    // and the same string is what SetClipboardText events overwrite, so the caller sees the final
    // contents.
    player.setClipboard([&clipboard] { return clipboard; },
                        [&clipboard](const std::string &t) { clipboard = t; });
    // Starts at 1 because the first frame ran on loading. Waits beyond the frame budget advance
    // nothing, but the input after them is still delivered. Example: with frames = 3 and five
    // Waits, only the first two advance.
    long played = 1;
    for (const InputEvent &e : events) {
        switch (e.kind) {
        case InputEvent::Wait:
            if (played < frames) {
                player.advance();
                ++played;
            }
            break;
        case InputEvent::MouseMove:
            player.mouseMove(e.x, e.y);
            break;
        case InputEvent::MouseDown:
        case InputEvent::MouseUp:
            player.mouseButton(e.x, e.y, e.button, e.kind == InputEvent::MouseDown);
            break;
        case InputEvent::Wheel:
            player.mouseWheel(e.wheel);
            break;
        case InputEvent::KeyDown:
        case InputEvent::KeyUp:
            player.keyEvent(e.key, e.kind == InputEvent::KeyDown);
            break;
        case InputEvent::Text:
            player.textInput(e.codepoint);
            break;
        case InputEvent::Command:
            player.textCommand(e.command);
            break;
        case InputEvent::Clipboard:
            clipboard = e.text;
            break;
        case InputEvent::Focus:
            player.windowFocus(e.gained);
            break;
        }
    }
    // Frames the Waits did not use are played after the last event, so frames - 1 advances happen
    // in all (none when frames is 1 or less).
    for (; played < frames; ++played)
        player.advance();
}

} // namespace swfplay
