// Decoders for the sound formats of SWF: uncompressed PCM, ADPCM, MP3; Nellymoser and Speex are
// not decoded (silence of the declared length, with a note).
#pragma once

#include "swf/format/records.h"
#include "swf/sound/pcm.h"

#include <cstdint>
#include <span>
#include <string>

namespace swf::sound {

// SoundFormat / StreamSoundCompression codes.
namespace codec {
inline constexpr int kPcmNative = 0, kAdpcm = 1, kMp3 = 2, kPcmLittleEndian = 3, kNellymoser16k = 4,
                     kNellymoser8k = 5, kNellymoser = 6, kSpeex = 11;
}

// Longest decoded sound accepted (per channel); longer sounds are cut, bounding memory on
// hostile input.
inline constexpr std::size_t kMaxDecodedFrames = std::size_t(44100) * 60 * 20;

// Sample rate of the 2-bit SoundRate field: 5512.5, 11025, 22050, 44100 Hz.
double sampleRate(int rateCode);

struct DecodeResult {
    Pcm pcm;
    // Empty when everything decoded; otherwise what was wrong or skipped (pcm holds what could be
    // decoded, or silence for a codec without a decoder).
    std::string note;
};

// The samples of a DefineSound, cut to its SoundSampleCount (MP3: after SeekSamples).
DecodeResult decodeSound(const format::DefineSound &sound);

// Uncompressed samples (formats 0 and 3; both little-endian): 8-bit unsigned or 16-bit signed.
Pcm decodeUncompressed(std::span<const std::uint8_t> data, double rate, bool is16Bit, bool stereo);

// One self-contained ADPCM stream (DefineSound data or one SoundStreamBlock). Stops at the end of
// the data; note says when the data ended inside a packet header.
DecodeResult decodeAdpcm(std::span<const std::uint8_t> data, double rate, bool stereo);

} // namespace swf::sound
