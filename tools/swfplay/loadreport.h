// One line on what is wrong with a loaded movie, for the window's status line and headless
// runs' standard error alike.
#pragma once

#include <string>

namespace swf::display {
class Player;
}

namespace swfplay {

// "truncated: ..." or "malformed: ..." with how much was read; empty for a whole movie.
std::string describeDamage(const swf::display::Player &player);

} // namespace swfplay
