// Narration of a lesson page: an MP3 file cut into the SoundStreamBlocks of a streaming sound,
// one block per frame of the movie's frame rate.
#pragma once

#include "swf/format/records.h"

#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace lessonc {

struct Narration {
    swf::format::SoundStreamHead head;
    std::vector<swf::format::SoundStreamBlock> blocks; // frame 1, 2, ...
};

// Throws std::runtime_error saying what is wrong with the file (no MPEG Layer III frames, a
// sample rate SWF cannot stream, frames of different formats).
Narration streamNarration(std::span<const std::uint8_t> mp3, int framesPerSecond);

} // namespace lessonc
