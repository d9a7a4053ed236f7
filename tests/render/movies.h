// The table of renderer test movies: one per feature and some combinations, written with the
// format library's writer. The same table drives the reference pictures and the comparison.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace render_test {

// Which fonts the reference renderer gets for device text.
enum class RefFonts { None, Sans, Song };

struct MovieCase {
    std::string name;
    std::vector<std::uint8_t> (*build)();
    int frame = 1; // root frame to show (1-based)
    RefFonts fonts = RefFonts::None;
    // Allowed share of pixels that differ by more than the tolerance. Raised only where the
    // reference renderer is known to draw differently; the reason is given in the table.
    double maxBadShare = 0.005;
};

const std::vector<MovieCase> &movieCases();

// For the benchmarks: the lesson page with a decoration of a few thousand edges, and a 60-frame
// animation (a morph tween and rotating, fading shapes).
std::vector<std::uint8_t> busyLessonPage();
std::vector<std::uint8_t> animatedMovie();

// For test names in failure messages.
inline void PrintTo(const MovieCase &c, std::ostream *os) {
    *os << c.name;
}

// Comparison: a pixel is bad when any channel differs by more than this.
inline constexpr int kChannelTolerance = 24;

} // namespace render_test
