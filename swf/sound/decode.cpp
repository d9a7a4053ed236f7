/*
 * Turns DefineSound data into interleaved 16-bit PCM. decodeSound picks a decoder by the format
 * code: uncompressed samples are converted one by one, ADPCM is read bit by bit through BitReader
 * with a predicted sample and step index per channel, and MP3 goes to decodeMp3 after its two-byte
 * seek count. Codecs without a decoder give zeroed samples sized from the declared count and the
 * data length, with a note. The uncompressed and ADPCM decoders stop at kMaxDecodedFrames, and
 * decodeSound then cuts the decoded formats to the declared sample count.
 */
#include "swf/sound/decode.h"

#include "swf/sound/mp3.h"

#include <algorithm>
#include <array>

namespace swf::sound {

namespace {

// Step sizes for ADPCM, indexed by the per-channel index that decodeAdpcm keeps in 0..88. Each
// code adds parts of the current step to the sample, then kIndexAdj moves the index.
constexpr std::array<int, 89> kStep = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// Index adjustment by code size (2..5 bits), indexed by the magnitude bits.
constexpr int kIndexAdj2[] = {-1, 2};
constexpr int kIndexAdj3[] = {-1, -1, 2, 4};
constexpr int kIndexAdj4[] = {-1, -1, -1, -1, 2, 4, 6, 8};
constexpr int kIndexAdj5[] = {-1, -1, -1, -1, -1, -1, -1, -1, 1, 2, 4, 6, 8, 10, 13, 16};
// Indexed by code size minus 2; the 2-bit size field gives 0..3, so each size has a table. Each
// table has one entry per magnitude value, 2^(bits-1) entries: 2, 4, 8 and 16.
constexpr const int *kIndexAdj[] = {kIndexAdj2, kIndexAdj3, kIndexAdj4, kIndexAdj5};

// Reads bits most significant first across bytes; m_pos counts bits from the start of the span.
// read() indexes the span directly, so callers compare remaining() with the bits they need before
// reading.
class BitReader {
public:
    explicit BitReader(std::span<const std::uint8_t> data) : m_data(data) {}
    std::size_t remaining() const { return m_data.size() * 8 - m_pos; }
    std::uint32_t read(int bits) {
        std::uint32_t v = 0;
        for (int i = 0; i < bits; ++i, ++m_pos)
            v = (v << 1) | ((m_data[m_pos >> 3] >> (7 - (m_pos & 7))) & 1);
        return v;
    }
    // Two's complement value of a bits-wide field: flipping the sign bit and subtracting it maps
    // 0..2^bits-1 onto -2^(bits-1)..2^(bits-1)-1. For example, 16-bit 0xFFFF gives 0x7FFF - 0x8000
    // = -1.
    std::int32_t readSigned(int bits) {
        const std::uint32_t v = read(bits);
        return std::int32_t(v ^ (1u << (bits - 1))) - std::int32_t(1u << (bits - 1));
    }

private:
    std::span<const std::uint8_t> m_data;
    std::size_t m_pos = 0;
};

// Drops whole frames of all channels beyond `frames`; shorter sounds are left as they are.
void cut(Pcm &pcm, std::size_t frames) {
    if (pcm.frames() > frames)
        pcm.samples.resize(frames * std::size_t(pcm.channels));
}

} // namespace

// Only the low two bits count, so every code maps to one of the four rates.
double sampleRate(int rateCode) {
    switch (rateCode & 3) {
    case 0:
        return 5512.5;
    case 1:
        return 11025;
    case 2:
        return 22050;
    default:
        return 44100;
    }
}

Pcm decodeUncompressed(std::span<const std::uint8_t> data, double rate, bool is16Bit, bool stereo) {
    Pcm pcm;
    pcm.rate = rate;
    pcm.channels = stereo ? 2 : 1;
    const std::size_t bytesPerFrame = (is16Bit ? 2 : 1) * std::size_t(pcm.channels);
    // Only whole frames count: a trailing partial frame is dropped. For example, 7 bytes of 16-bit
    // stereo at 4 bytes a frame give 1 frame.
    const std::size_t frames = std::min(data.size() / bytesPerFrame, kMaxDecodedFrames);
    const std::size_t count = frames * std::size_t(pcm.channels);
    pcm.samples.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        // 16-bit samples are little-endian signed. 8-bit samples are unsigned with 128 as zero,
        // scaled by 256, so 0 gives -32768 and 255 gives 32512.
        if (is16Bit)
            pcm.samples[i] = std::int16_t(std::uint16_t(data[2 * i] | (data[2 * i + 1] << 8)));
        else
            pcm.samples[i] = std::int16_t((int(data[i]) - 128) * 256);
    }
    return pcm;
}

DecodeResult decodeAdpcm(std::span<const std::uint8_t> data, double rate, bool stereo) {
    DecodeResult result;
    Pcm &pcm = result.pcm;
    pcm.rate = rate;
    pcm.channels = stereo ? 2 : 1;
    const int channels = pcm.channels;
    BitReader in(data);
    // The data must at least hold the 2-bit code-size field.
    if (in.remaining() < 2) {
        result.note = "ADPCM data is empty";
        return result;
    }
    const int bits = int(in.read(2)) + 2;
    const int *indexAdj = kIndexAdj[bits - 2];
    const std::uint32_t signBit = 1u << (bits - 1);
    // Per channel, a packet header holds a 16-bit starting sample and a 6-bit step index (22
    // bits). Each following frame takes one code of `bits` per channel.
    const std::size_t headerBits = std::size_t(22) * std::size_t(channels);
    const std::size_t frameBits = std::size_t(bits) * std::size_t(channels);
    std::size_t frames = 0;

    std::array<int, 2> sample{}, index{};
    // A packet's header sample is output as its first frame, then up to 4095 coded frames follow,
    // so a full packet holds 4096 frames. Decoding stops when a whole header no longer fits or the
    // frame cap is reached.
    while (in.remaining() >= headerBits && frames < kMaxDecodedFrames) {
        for (int c = 0; c < channels; ++c) {
            sample[c] = in.readSigned(16);
            index[c] = int(in.read(6));
            index[c] = std::min(index[c], 88);
            pcm.samples.push_back(std::int16_t(sample[c]));
        }
        ++frames;
        for (int n = 0; n < 4095 && in.remaining() >= frameBits && frames < kMaxDecodedFrames;
             ++n, ++frames) {
            for (int c = 0; c < channels; ++c) {
                const std::uint32_t code = in.read(bits);
                // The top bit of the code is the sign and the rest is the magnitude.
                const std::uint32_t magnitude = code & (signBit - 1);
                int step = kStep[index[c]];
                int diff = 0;
                // Each set magnitude bit, from the top down, adds the step halved once more per
                // bit, and a final term adds the step halved once more. For example, with 4-bit
                // codes, step 16 and magnitude 5 (101): mask 4 adds 16, mask 2 skips 8, mask 1
                // adds 4, then 2 is added, so diff is 22.
                for (std::uint32_t mask = signBit >> 1; mask; mask >>= 1, step >>= 1)
                    if (magnitude & mask)
                        diff += step;
                diff += step;
                // The sample is clamped to the 16-bit range. The index moves by the entry for the
                // magnitude and is kept in 0..88 so kStep stays in range.
                sample[c] = std::clamp(code & signBit ? sample[c] - diff : sample[c] + diff, -32768, 32767);
                index[c] = std::clamp(index[c] + indexAdj[magnitude], 0, 88);
                pcm.samples.push_back(std::int16_t(sample[c]));
            }
        }
    }
    // Fewer bits than a packet header left over is the normal padding of the last byte; more
    // means the data ends inside a header.
    if (in.remaining() >= 8 && frames < kMaxDecodedFrames)
        result.note = "ADPCM data ends inside a packet header";
    // pcm holds every frame decoded before the stop, even when a note is set.
    return result;
}

DecodeResult decodeSound(const format::DefineSound &sound) {
    DecodeResult result;
    const double rate = sampleRate(sound.rate);
    // SoundSampleCount 0 is taken as unknown rather than as an empty sound.
    const std::size_t declared = sound.sampleCount > 0
                                     ? std::min<std::size_t>(sound.sampleCount, kMaxDecodedFrames)
                                     : kMaxDecodedFrames;
    switch (sound.format) {
    case codec::kPcmNative:
    case codec::kPcmLittleEndian:
        result.pcm = decodeUncompressed(sound.data, rate, sound.is16Bit, sound.stereo);
        break;
    case codec::kAdpcm:
        result = decodeAdpcm(sound.data, rate, sound.stereo);
        break;
    case codec::kMp3: {
        if (sound.data.size() < 2) {
            result.pcm.rate = rate;
            result.pcm.channels = sound.stereo ? 2 : 1;
            result.note = "MP3 sound without data";
            return result;
        }
        // The first two bytes of MP3 data are a signed little-endian count of samples to skip; a
        // negative count skips nothing. The decoder is asked for declared + skip frames, so that
        // `declared` remain after the skip. For example, seek 576 with 1000 declared asks for 1576
        // and keeps frames 576..1575.
        const int seek = std::int16_t(std::uint16_t(sound.data[0] | (sound.data[1] << 8)));
        const std::size_t skip = seek > 0 ? std::size_t(seek) : 0;
        Mp3Result mp3 = decodeMp3(std::span(sound.data).subspan(2), declared + skip);
        result.pcm = std::move(mp3.pcm);
        result.note = std::move(mp3.note);
        // The skip removes whole frames (skip times channels samples), never more than were
        // decoded.
        const std::size_t drop = std::min(skip, result.pcm.frames()) * std::size_t(result.pcm.channels);
        result.pcm.samples.erase(result.pcm.samples.begin(),
                                 result.pcm.samples.begin() + std::ptrdiff_t(drop));
        break;
    }
    default: {
        // Codes 4..6 are named Nellymoser and 11 Speex; any other code is reported as unknown.
        const char *name = sound.format == codec::kSpeex ? "Speex" : "Nellymoser";
        if (sound.format != codec::kSpeex &&
            (sound.format < codec::kNellymoser16k || sound.format > codec::kNellymoser))
            name = "unknown";
        // The 16 kHz and 8 kHz Nellymoser codes fix the rate; other codes use the SoundRate field.
        result.pcm.rate = sound.format == codec::kNellymoser16k  ? 16000
                          : sound.format == codec::kNellymoser8k ? 8000
                                                                 : rate;
        result.pcm.channels = sound.stereo ? 2 : 1;
        // The silence lasts as long as the sound would, but no longer than its data could hold
        // (these codecs take more than a byte per 16 samples): a few bytes declaring hours of
        // sound get no hours of silence.
        const std::size_t silence = std::min(sound.sampleCount > 0 ? declared : 0, sound.data.size() * 16);
        // Zeroed samples, silence frames times channels. For example, 100 data bytes declaring
        // 1,000,000 samples give 1600 frames; here a declared count of 0 gives none.
        result.pcm.samples.assign(silence * std::size_t(result.pcm.channels), 0);
        result.note = std::string(name) + " sound (format " + std::to_string(sound.format) +
                      ") is not decoded; playing silence";
        return result;
    }
    }
    // Decoded formats are cut to the declared count, which is kMaxDecodedFrames when the tag
    // declares 0.
    cut(result.pcm, declared);
    return result;
}

} // namespace swf::sound
