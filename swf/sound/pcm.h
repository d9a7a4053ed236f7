// Decoded sound: 16-bit signed samples, channels interleaved, at the sound's own rate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace swf::sound {

struct Pcm {
    double rate = 44100; // Hz; the SWF 5.5 kHz class is 5512.5 (an eighth of 44.1 kHz)
    int channels = 1;    // 1 or 2
    std::vector<std::int16_t> samples;

    std::size_t frames() const { return channels > 0 ? samples.size() / std::size_t(channels) : 0; }
    double durationMs() const { return rate > 0 ? frames() * 1000.0 / rate : 0; }
};

// Where the library reports what it skipped or could not decode (one line, no newline).
using LogFunction = std::function<void(const std::string &)>;

} // namespace swf::sound
