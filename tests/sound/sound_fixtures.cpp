/*
 * Test helpers for the sound tests. They make input signals (sine tones, PCM bytes, bit strings
 * from text, ADPCM with the encoder's own reconstruction) and load data files. They also split MP3
 * data into frames and per-movie-frame stream blocks, and round-trip a built movie through the
 * parser. Three helpers measure rendered output: RMS level, frequency from rising zero crossings,
 * and a count of loud frames. The ADPCM encoder updates its predictor and step index as a decoder
 * would, so its reconstruction is the output a matching decoder should give. mp3StreamBlocks
 * builds on mp3Frames for frame boundaries.
 */
#include "sound/sound_fixtures.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace soundtest {

// Makes interleaved samples, frames per channel. amp is a fraction of full scale, so amp 0.5 peaks
// near 16384. The right channel, with its own frequency and amplitude, is only written when
// channels is 2.
std::vector<std::int16_t> tone(double rate, std::size_t frames, int channels, double freq, double amp,
                               double freqRight, double ampRight) {
    std::vector<std::int16_t> out;
    out.reserve(frames * std::size_t(channels));
    for (std::size_t i = 0; i < frames; ++i) {
        out.push_back(std::int16_t(std::lround(32767 * amp * std::sin(2 * M_PI * freq * double(i) / rate))));
        if (channels == 2)
            out.push_back(std::int16_t(
                std::lround(32767 * ampRight * std::sin(2 * M_PI * freqRight * double(i) / rate))));
    }
    return out;
}

// 16-bit samples are written little-endian, low byte first. 8-bit output keeps the high byte
// shifted to unsigned, so -32768 becomes 0, 0 becomes 128 and 32767 becomes 255.
std::vector<std::uint8_t> pcmBytes(const std::vector<std::int16_t> &samples, bool is16Bit) {
    std::vector<std::uint8_t> out;
    for (const std::int16_t s : samples) {
        if (is16Bit) {
            out.push_back(std::uint8_t(std::uint16_t(s) & 0xff));
            out.push_back(std::uint8_t(std::uint16_t(s) >> 8));
        } else {
            out.push_back(std::uint8_t((s >> 8) + 128));
        }
    }
    return out;
}

// Characters other than '0' and '1' are skipped, so spaces can group bits. Bits fill each byte
// from the top and the last byte is padded with zeros; "1 01" gives 0xA0.
std::vector<std::uint8_t> bits(const std::string &text) {
    std::vector<std::uint8_t> out;
    int n = 0;
    for (const char c : text) {
        if (c != '0' && c != '1')
            continue;
        if (n % 8 == 0)
            out.push_back(0);
        if (c == '1')
            out.back() |= std::uint8_t(0x80 >> (n % 8));
        ++n;
    }
    return out;
}

namespace {

// Step sizes indexed by a channel's step index, which the encoder keeps within 0..88.
constexpr std::array<int, 89> kStep = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// Row bitsPerCode - 2 gives the step index change for a code without its sign bit. Each row has
// 2^(bitsPerCode-1) entries.
const std::vector<std::vector<int>> kIndexAdj = {{-1, 2},
                                                 {-1, -1, 2, 4},
                                                 {-1, -1, -1, -1, 2, 4, 6, 8},
                                                 {-1, -1, -1, -1, -1, -1, -1, -1, 1, 2, 4, 6, 8, 10, 13, 16}};

class BitWriter {
public:
    // Writes the low count bits of value, highest first, starting a new zero byte whenever the bit
    // count reaches a multiple of 8.
    void put(std::uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            if (m_bits % 8 == 0)
                m_out.push_back(0);
            if ((value >> i) & 1)
                m_out.back() |= std::uint8_t(0x80 >> (m_bits % 8));
            ++m_bits;
        }
    }
    std::vector<std::uint8_t> take() { return std::move(m_out); }

private:
    std::vector<std::uint8_t> m_out;
    std::size_t m_bits = 0;
};

} // namespace

// The stream starts with 2 bits holding bitsPerCode - 2. Each channel keeps its own predictor and
// index. A trailing partial frame is dropped by the integer division below.
Adpcm encodeAdpcm(const std::vector<std::int16_t> &samples, int channels, int bitsPerCode) {
    Adpcm result;
    BitWriter w;
    w.put(std::uint32_t(bitsPerCode - 2), 2);
    const std::size_t frames = samples.size() / std::size_t(channels);
    const int signBit = 1 << (bitsPerCode - 1);
    std::array<int, 2> predicted{}, index{};
    for (std::size_t f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            const int x = samples[f * std::size_t(channels) + std::size_t(c)];
            // Every 4096th frame writes each channel's raw sample (16 bits) and current index (6
            // bits), and resets the predictor to the exact sample. The index carries on unchanged.
            if (f % 4096 == 0) {
                predicted[c] = x;
                w.put(std::uint16_t(std::int16_t(x)), 16);
                w.put(std::uint32_t(index[c]), 6);
            } else {
                int diff = x - predicted[c];
                int code = 0;
                if (diff < 0) {
                    code = signBit;
                    diff = -diff;
                }
                int step = kStep[index[c]];
                int delta = 0;
                // Each magnitude bit tests diff against a step halved per bit. Example with 4
                // bits, index 0 (step 7) and diff 10: mask 4 takes 7 (diff 3), mask 2 takes 3
                // (diff 0), mask 1 fails. That gives code 6 and delta 10.
                for (int mask = signBit >> 1; mask; mask >>= 1, step >>= 1) {
                    if (diff >= step) {
                        code |= mask;
                        diff -= step;
                        delta += step;
                    }
                }
                // Adds the leftover halved step, 0 in the example, to the rebuilt delta.
                delta += step;
                predicted[c] =
                    std::clamp(code & signBit ? predicted[c] - delta : predicted[c] + delta, -32768, 32767);
                // In the example, row 2 entry 6 is +6, so the index moves from 0 to 6. The clamp
                // keeps it within kStep's range.
                index[c] = std::clamp(index[c] + kIndexAdj[bitsPerCode - 2][code & (signBit - 1)], 0, 88);
                w.put(std::uint32_t(code), bitsPerCode);
            }
            // Records the value a decoder would produce, including the exact raw samples at header
            // frames.
            result.reconstruction.push_back(std::int16_t(predicted[c]));
        }
    }
    result.bytes = w.take();
    return result;
}

std::vector<std::uint8_t> testData(const std::string &name) {
    // Files are looked up under TOVALY_SOURCE_DIR, or under the current directory when it is
    // unset. A file that cannot be opened throws with its name.
    const char *root = std::getenv("TOVALY_SOURCE_DIR");
    QFile file(QString::fromUtf8(root ? root : ".") + "/tests/sound/data/" + QString::fromStdString(name));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing test data " + name);
    const QByteArray data = file.readAll();
    return {data.begin(), data.end()};
}

std::vector<Mp3Frame> mp3Frames(std::span<const std::uint8_t> b) {
    static const int kBitrate1[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static const int kBitrate2[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
    static const int kRate[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};
    std::vector<Mp3Frame> frames;
    std::size_t at = 0;
    // Walks frames back to back from the start and stops at the first position without a frame
    // sync.
    while (at + 4 <= b.size() && b[at] == 0xff && (b[at + 1] & 0xe0) == 0xe0) {
        const int version = (b[at + 1] >> 3) & 3; // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
        const int v = version == 3 ? 0 : version == 2 ? 1 : 2;
        const int index = b[at + 2] >> 4;
        const int *table = v == 0 ? kBitrate1 : kBitrate2;
        const int bitrate = table[index] * 1000;
        const int rate = kRate[v][(b[at + 2] >> 2) & 3];
        const int padding = (b[at + 2] >> 1) & 1;
        Mp3Frame f;
        f.offset = at;
        f.rate = rate;
        f.samples = v == 0 ? 1152 : 576;
        // For example, MPEG-1 at 128 kbps and 44100 Hz with no padding: 144*128000/44100 gives 417
        // bytes. A bitrate index of 0 or 15 gives bitrate 0 and a size below 4, which ends the
        // walk.
        f.size = std::size_t((v == 0 ? 144 : 72) * bitrate / rate + padding);
        // Channel mode 3 is mono; every other mode counts as two channels.
        f.channels = (b[at + 3] >> 6) == 3 ? 1 : 2;
        if (f.size < 4 || at + f.size > b.size())
            break;
        frames.push_back(f);
        at += f.size;
    }
    return frames;
}

std::vector<sf::SoundStreamBlock> mp3StreamBlocks(std::span<const std::uint8_t> mp3,
                                                  std::size_t samplesPerFrame) {
    const std::vector<Mp3Frame> frames = mp3Frames(mp3);
    std::vector<sf::SoundStreamBlock> blocks;
    std::size_t start = 0; // first sample of frames[j]
    std::size_t j = 0;
    // Makes one block per movie frame of samplesPerFrame samples, until every MP3 frame has been
    // placed. Each MP3 frame goes into the block of the movie frame in which it ends.
    // samplesPerFrame must be nonzero, or no frame ever fits.
    for (std::size_t k = 0; j < frames.size(); ++k) {
        const std::size_t frameStart = k * samplesPerFrame, frameEnd = frameStart + samplesPerFrame;
        std::vector<std::uint8_t> data(4);
        // Seek is how many samples of the next MP3 frame fall before this movie frame. With 1000
        // samples per frame and 1152-sample MP3 frames: block 0 is empty, block 1 has seek 1000
        // and one frame, and block 2 has seek 848 and the next frame.
        const std::size_t seek = start < frameStart ? frameStart - start : 0;
        std::size_t count = 0;
        while (j < frames.size() && start + frames[j].samples <= frameEnd) {
            data.insert(data.end(), mp3.begin() + std::ptrdiff_t(frames[j].offset),
                        mp3.begin() + std::ptrdiff_t(frames[j].offset + frames[j].size));
            start += frames[j].samples;
            count += frames[j].samples;
            ++j;
        }
        // The 4-byte header holds the sample count and then the seek, each 16 bits little-endian.
        data[0] = std::uint8_t(count & 0xff);
        data[1] = std::uint8_t(count >> 8);
        data[2] = std::uint8_t(seek & 0xff);
        data[3] = std::uint8_t(seek >> 8);
        blocks.push_back({std::move(data)});
    }
    return blocks;
}

// Throws with the parser's message if the bytes do not parse; otherwise returns the tags in file
// order.
std::vector<sf::Tag> writtenAndRead(const fixtures::MovieBuilder &movie) {
    const std::vector<std::uint8_t> bytes = movie.bytes();
    auto parsed = sf::parseMovie(bytes);
    if (!parsed)
        throw std::runtime_error("our movie does not parse: " + parsed.error().what);
    return parsed->tags;
}

// Samples are scaled by 1/32768, so a constant 16384 gives 0.5. A count of SIZE_MAX means up to
// the end, the range is clamped to the available frames, and an empty range gives 0.
double rms(std::span<const std::int16_t> s, int channels, int channel, std::size_t from, std::size_t count) {
    const std::size_t frames = s.size() / std::size_t(channels);
    const std::size_t end = std::min(frames, count == SIZE_MAX ? frames : from + count);
    double sum = 0;
    for (std::size_t i = from; i < end; ++i) {
        const double v = s[i * std::size_t(channels) + std::size_t(channel)] / 32768.0;
        sum += v * v;
    }
    return end > from ? std::sqrt(sum / double(end - from)) : 0;
}

// A rising crossing is counted only after the signal has been below -256 and then goes above 256.
// The result is the number of whole cycles between the first and last crossing over their
// distance: a 441 Hz tone at 44100 Hz crosses every 100 samples, so 10 crossings over 900 samples
// give 9*44100/900 = 441. Fewer than two crossings give 0.
double frequency(std::span<const std::int16_t> s, int channels, int channel, double rate, std::size_t from,
                 std::size_t count) {
    const std::size_t frames = s.size() / std::size_t(channels);
    const std::size_t end = std::min(frames, count == SIZE_MAX ? frames : from + count);
    // Rising crossings of zero, with hysteresis against noise.
    std::size_t first = 0, last = 0, rises = 0;
    bool low = false;
    for (std::size_t i = from; i < end; ++i) {
        const int v = s[i * std::size_t(channels) + std::size_t(channel)];
        if (v < -256)
            low = true;
        else if (low && v > 256) {
            low = false;
            if (rises == 0)
                first = i;
            last = i;
            ++rises;
        }
    }
    return rises > 1 ? double(rises - 1) * rate / double(last - first) : 0;
}

// Counts stereo frames where either channel's magnitude is above threshold, so a threshold of 0
// counts every frame that is not silent. A trailing odd sample is ignored.
std::size_t loudFrames(std::span<const std::int16_t> stereo, int threshold) {
    std::size_t n = 0;
    for (std::size_t i = 0; i + 1 < stereo.size(); i += 2)
        if (std::abs(stereo[i]) > threshold || std::abs(stereo[i + 1]) > threshold)
            ++n;
    return n;
}

} // namespace soundtest
