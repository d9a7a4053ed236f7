// What the window gives the movie: the renderer's hit tests for the engine, and Qt's keys,
// editing shortcuts and pointer shapes in the engine's terms.
#pragma once

#include "swf/display/player.h"
#include "swf/render/scene.h"

#include <Qt>

#include <optional>

class QKeyEvent;

namespace swfplay {

// The engine asks `library` (the movie's characters as drawn) whether a shape, text or bitmap
// covers a point. The library must outlive the player's use of it or be replaced.
void installHitTest(swf::display::Player &player, const swf::render::Library &library);

// The player's key for a Qt key event; nullopt for keys it has no code for.
std::optional<swf::display::KeyInput> keyFromQt(const QKeyEvent &event);
// The editing command a key event stands for in a text field, if any.
std::optional<swf::display::TextCommand> textCommandFromQt(const QKeyEvent &event);
Qt::CursorShape cursorShape(swf::display::Cursor cursor);

} // namespace swfplay
