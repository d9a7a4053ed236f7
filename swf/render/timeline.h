// A plain placement walk for tools and tests: the scene of a movie at a root frame, with every
// sprite playing from the frame it was placed (no scripts). The engine builds its own scenes.
#pragma once

#include "swf/render/scene.h"

namespace swf::render {

// frame is 1-based; frames past the end show the last frame. The library must hold the movie's
// definitions (Library::addMovie).
Scene sceneAtFrame(const format::Movie &movie, const Library &library, int frame);

} // namespace swf::render
