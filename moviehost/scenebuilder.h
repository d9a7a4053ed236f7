#pragma once

#include "swf/display/player.h"
#include "swf/render/scene.h"

namespace moviehost {

// What the renderer draws of the player's display list now. `library` must hold the movie's
// definitions (Library::addMovie of the player's parsed movie).
swf::render::Scene BuildScene(const swf::display::Player &player, const swf::render::Library &library);

// The renderer's measure of device text, for the player's text fields, so that the engine can
// measure with the fonts it draws with. Needs a GUI application when called.
swf::display::Player::TextMeasure deviceTextMeasure();
swf::display::Player::LineHeight deviceLineHeight();

} // namespace moviehost
