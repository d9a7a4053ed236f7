#pragma once

#include "swf/display/player.h"
#include "swf/render/scene.h"

namespace moviehost {

// What the renderer draws of the player's display list now. `library` must hold the movie's
// definitions (Library::addMovie of the player's parsed movie).
swf::render::Scene BuildScene(const swf::display::Player &player, const swf::render::Library &library);

} // namespace moviehost
