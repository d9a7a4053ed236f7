/*
 * Translates between Qt and the engine for the stage: installHitTest hooks the render library's
 * shape tests into the player, keyFromQt and textCommandFromQt turn one Qt key event into a player
 * key and an editing command, and cursorShape turns the pointer the movie asks for into a Qt
 * shape. StageView calls the key and cursor functions on each event it forwards, so a single key
 * press can yield both a key code and typed text or a command.
 */
#include "tools/swfplay/stageinput.h"

#include "tools/swfplay/inputreplay.h"

#include <QKeyEvent>
#include <QKeySequence>

namespace swfplay {

using swf::display::Cursor;
using swf::display::KeyInput;
using swf::display::TextCommand;

void installHitTest(swf::display::Player &player, const swf::render::Library &library) {
    // The root is read once, when the hook is installed, so only that movie's characters are
    // tested against the library.
    const swf::display::MovieDef *root = player.movie();
    player.setHitTest([&library, root](const swf::display::MovieDef *movie, std::uint16_t id,
                                       std::uint16_t ratio, double x, double y) -> std::optional<bool> {
        // The library holds the player's own movie; movies loaded later count by their bounds.
        if (movie != root || !library.kindOf(id))
            return std::nullopt;
        // The library answers with the drawn outline of a character it knows; an unknown id or
        // another movie falls back to the engine through nullopt.
        return library.hitTest(id, QPointF(x, y), ratio);
    });
}

std::optional<KeyInput> keyFromQt(const QKeyEvent &event) {
    const int key = event.key();
    struct Named {
        int qt, code;
    };
    // Searched front to back, first match wins; Tab and Backtab share a code, so Shift+Tab arrives
    // as Tab with the Shift key reported on its own.
    static constexpr Named kNamed[] = {
        {Qt::Key_Backspace, 8}, {Qt::Key_Tab, 9},       {Qt::Key_Backtab, 9},   {Qt::Key_Return, 13},
        {Qt::Key_Enter, 13},    {Qt::Key_Shift, 16},    {Qt::Key_Control, 17},  {Qt::Key_Alt, 18},
        {Qt::Key_Pause, 19},    {Qt::Key_CapsLock, 20}, {Qt::Key_Escape, 27},   {Qt::Key_Space, 32},
        {Qt::Key_PageUp, 33},   {Qt::Key_PageDown, 34}, {Qt::Key_End, 35},      {Qt::Key_Home, 36},
        {Qt::Key_Left, 37},     {Qt::Key_Up, 38},       {Qt::Key_Right, 39},    {Qt::Key_Down, 40},
        {Qt::Key_Insert, 45},   {Qt::Key_Delete, 46},   {Qt::Key_NumLock, 144}, {Qt::Key_ScrollLock, 145},
    };
    // The event's text is read once, for the named keys' character and for the printable fallback
    // below.
    const std::u32string text = event.text().toStdU32String();
    for (const Named &n : kNamed)
        if (n.qt == key) {
            KeyInput k;
            k.code = n.code;
            // The character is kept only when the event produced exactly one character that fits a
            // char16_t; otherwise ascii keeps its default.
            if (text.size() == 1 && text[0] < 0x10000)
                k.ascii = char16_t(text[0]);
            return k;
        }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) {
        KeyInput k;
        // Qt's F1 to F12 are consecutive, so F1 gives 112 and F5 gives 116.
        k.code = 112 + (key - Qt::Key_F1);
        return k;
    }
    const bool numpad = event.modifiers() & Qt::KeypadModifier;
    // Reached only for keys not in the table, so Space (text 32) is already handled above; any
    // other single printable character goes to keyFromChar with whether it came from the keypad.
    if (text.size() == 1 && text[0] >= 32)
        return keyFromChar(text[0], numpad);
    // Letters land here when their text is empty or a control character, as with Ctrl held (Ctrl+A
    // gives text 1, below 32).
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        KeyInput k;
        k.code = key; // Qt's letters are the player's codes
        return k;
    }
    // Keys such as Meta or media keys, which have no table entry, text or letter, give nothing.
    return std::nullopt;
}

std::optional<TextCommand> textCommandFromQt(const QKeyEvent &event) {
    struct Shortcut {
        QKeySequence::StandardKey key;
        TextCommand command;
    };
    // Tested in this order against the platform's bindings, so the select variants come before the
    // plain moves that share arrow or Home/End keys.
    static const Shortcut kShortcuts[] = {
        {QKeySequence::SelectAll, TextCommand::SelectAll},
        {QKeySequence::Copy, TextCommand::Copy},
        {QKeySequence::Cut, TextCommand::Cut},
        {QKeySequence::Paste, TextCommand::Paste},
        {QKeySequence::SelectPreviousChar, TextCommand::SelectLeft},
        {QKeySequence::SelectNextChar, TextCommand::SelectRight},
        {QKeySequence::SelectStartOfLine, TextCommand::SelectLineStart},
        {QKeySequence::SelectEndOfLine, TextCommand::SelectLineEnd},
        {QKeySequence::MoveToPreviousChar, TextCommand::MoveLeft},
        {QKeySequence::MoveToNextChar, TextCommand::MoveRight},
        {QKeySequence::MoveToPreviousLine, TextCommand::MoveUp},
        {QKeySequence::MoveToNextLine, TextCommand::MoveDown},
        {QKeySequence::MoveToStartOfLine, TextCommand::MoveLineStart},
        {QKeySequence::MoveToEndOfLine, TextCommand::MoveLineEnd},
        {QKeySequence::MoveToStartOfDocument, TextCommand::MoveTextStart},
        {QKeySequence::MoveToEndOfDocument, TextCommand::MoveTextEnd},
        {QKeySequence::Delete, TextCommand::Delete},
    };
    for (const Shortcut &s : kShortcuts)
        if (event.matches(s.key))
            return s.command;
    // Backspace and Enter are tested only after the shortcuts, so a platform binding on them wins.
    if (event.key() == Qt::Key_Backspace)
        return TextCommand::Backspace;
    if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter)
        return TextCommand::Enter;
    return std::nullopt;
}

// Arrow and any other value end up as the plain arrow.
Qt::CursorShape cursorShape(Cursor cursor) {
    switch (cursor) {
    case Cursor::Hand:
        return Qt::PointingHandCursor;
    case Cursor::IBeam:
        return Qt::IBeamCursor;
    case Cursor::Hidden:
        return Qt::BlankCursor;
    case Cursor::Arrow:
        break;
    }
    return Qt::ArrowCursor;
}

} // namespace swfplay
