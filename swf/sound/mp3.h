// MP3 (MPEG 1, 2 and 2.5 Layer III) through libmpg123, fed in pieces: SWF streams spread one
// MP3 stream over many SoundStreamBlocks, and frames may use the bit reservoir across blocks.
#pragma once

#include "swf/sound/pcm.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace swf::sound {

class Mp3Decoder {
public:
    Mp3Decoder();
    ~Mp3Decoder();
    Mp3Decoder(const Mp3Decoder &) = delete;
    Mp3Decoder &operator=(const Mp3Decoder &) = delete;

    // Feeds bytes and appends every sample that can be decoded so far to out (interleaved at
    // rate()/channels()). Returns false after a decoder error (error() says which); the decoder
    // then ignores further input.
    bool decode(std::span<const std::uint8_t> bytes, std::vector<std::int16_t> &out);

    // Known after the first decoded frame; 0 before.
    double rate() const { return m_rate; }
    int channels() const { return m_channels; }
    const std::string &error() const { return m_error; }

private:
    struct Handle;
    std::unique_ptr<Handle> m_handle;
    double m_rate = 0;
    int m_channels = 0;
    std::string m_error;
};

// A whole MP3 stream (bare frames); note is set on a decoder error or when nothing decoded.
struct Mp3Result {
    Pcm pcm;
    std::string note;
};
Mp3Result decodeMp3(std::span<const std::uint8_t> bytes, std::size_t maxFrames);

} // namespace swf::sound
