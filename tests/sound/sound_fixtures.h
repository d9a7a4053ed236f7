// Test sounds: tones, the PCM and ADPCM encodings of the SWF format (an encoder written for the
// tests), the committed MP3 files, SWF round trips through our writer, and level/frequency measures.
#pragma once

#include "fixtures/movie_builder.h"
#include "swf/format/movie.h"
#include "swf/format/records.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace soundtest {

namespace sf = swf::format;

// Interleaved 16-bit tone; amplitudes are fractions of full scale; the right channel (if
// channels == 2) has its own frequency and amplitude.
std::vector<std::int16_t> tone(double rate, std::size_t frames, int channels, double freq, double amp,
                               double freqRight = 0, double ampRight = 0);

// Uncompressed SWF sound data: 16-bit little-endian signed, or 8-bit unsigned (top byte).
std::vector<std::uint8_t> pcmBytes(const std::vector<std::int16_t> &samples, bool is16Bit);

// "01 1100": whitespace-separated bit groups, MSB first, zero-padded to whole bytes.
std::vector<std::uint8_t> bits(const std::string &text);

struct Adpcm {
    std::vector<std::uint8_t> bytes;
    std::vector<std::int16_t> reconstruction; // what a decoder following the format must produce
};
// SWF ADPCM with 2..5-bit codes and 4096-sample packets.
Adpcm encodeAdpcm(const std::vector<std::int16_t> &samples, int channels, int bits);

// A file from tests/sound/data.
std::vector<std::uint8_t> testData(const std::string &name);

struct Mp3Frame {
    std::size_t offset = 0, size = 0;
    std::size_t samples = 0; // per channel
    int rate = 0, channels = 0;
};
// The frames of a bare MP3 stream (Layer III headers only).
std::vector<Mp3Frame> mp3Frames(std::span<const std::uint8_t> bytes);

// SoundStreamBlocks of an MP3 stream for frames of samplesPerFrame samples: each block holds
// the MP3 frames that end inside its frame, SampleCount their samples, SeekSamples how far the
// first of them reaches back before the frame's start.
std::vector<sf::SoundStreamBlock> mp3StreamBlocks(std::span<const std::uint8_t> mp3,
                                                  std::size_t samplesPerFrame);

// The movie's tags after writing it with our writer and parsing the bytes back.
std::vector<sf::Tag> writtenAndRead(const fixtures::MovieBuilder &movie);
// The first tag of type T in tags (sprites not searched).
template <class T> const T *find(const std::vector<sf::Tag> &tags) {
    for (const auto &tag : tags)
        if (const T *t = std::get_if<T>(&tag))
            return t;
    return nullptr;
}

// Level and pitch of one channel of interleaved samples, from frame `from` on.
double rms(std::span<const std::int16_t> samples, int channels, int channel, std::size_t from = 0,
           std::size_t count = SIZE_MAX);
double frequency(std::span<const std::int16_t> samples, int channels, int channel, double rate,
                 std::size_t from = 0, std::size_t count = SIZE_MAX);
// Frames of a stereo mix whose absolute sample on either channel exceeds threshold.
std::size_t loudFrames(std::span<const std::int16_t> stereo, int threshold = 64);

} // namespace soundtest
