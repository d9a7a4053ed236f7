#pragma once

#include <cstdint>
#include <vector>

namespace testdata {

// Tag offsets: SetBackgroundColor 0x14, DefineShape 0x19, DefineFont2 0x3A, DefineEditText 0x48,
// DefineSprite 0x6F, PlaceObject2 0x11D/0x128/0x133, ShowFrame 0x140, End 0x142.
const std::vector<std::uint8_t> &exampleMovie();

} // namespace testdata
