/*
 * Cuts an MP3 file into the head and per-frame blocks of a SWF streaming sound. readFrame parses
 * one MPEG audio frame header into its offset, byte size, sample count, rate and channel mode.
 * streamNarration skips a leading ID3v2 tag, reads frames back to back until one fails to parse,
 * checks that they share one format and that only an ID3v1 tag may follow, then deals them out to
 * movie frames by sample count.
 */
#include "tools/lessonc/narration.h"

#include <string>

namespace lessonc {

namespace {

// One MPEG frame: where it starts in the file, its length in bytes and the number of PCM samples
// it decodes to.
struct Frame {
    std::size_t offset = 0, size = 0, samples = 0;
    int rate = 0;
    bool stereo = false;
};

// The MPEG audio frame header at b[at], if it is one of Layer III.
bool readFrame(std::span<const std::uint8_t> b, std::size_t at, Frame &f) {
    static const int kBitrate1[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static const int kBitrate2[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
    static const int kRate[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};
    // Needs four header bytes inside the buffer and the 11 set sync bits.
    if (at + 4 > b.size() || b[at] != 0xff || (b[at + 1] & 0xe0) != 0xe0)
        return false;
    const int version = (b[at + 1] >> 3) & 3; // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    const int layer = (b[at + 1] >> 1) & 3;   // 1 Layer III
    const int bitrateIndex = b[at + 2] >> 4, rateIndex = (b[at + 2] >> 2) & 3;
    // Version 1 is reserved; bitrate indexes 0 (free format) and 15 and rate index 3 are invalid.
    if (version == 1 || layer != 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return false;
    // Row of kRate: 0 for MPEG-1, 1 for MPEG-2, 2 for MPEG-2.5; the latter two share the kBitrate2
    // table.
    const int v = version == 3 ? 0 : version == 2 ? 1 : 2;
    const int bitrate = (v == 0 ? kBitrate1 : kBitrate2)[bitrateIndex] * 1000;
    f.offset = at;
    f.rate = kRate[v][rateIndex];
    f.samples = v == 0 ? 1152 : 576;
    // At 128 kbit/s and 44100 Hz an MPEG-1 frame is 144 * 128000 / 44100 = 417 bytes, 418 when the
    // padding bit is set.
    f.size = std::size_t((v == 0 ? 144 : 72) * bitrate / f.rate + ((b[at + 2] >> 1) & 1));
    // Channel mode 3 is mono; every other mode is treated as stereo.
    f.stereo = (b[at + 3] >> 6) != 3;
    // A frame that would run past the buffer is refused, which ends the scan.
    return at + f.size <= b.size();
}

} // namespace

Narration streamNarration(std::span<const std::uint8_t> b, int fps) {
    std::size_t at = 0;
    // An ID3v2 tag in front: 10-byte header, size in 7-bit bytes.
    if (b.size() >= 10 && b[0] == 'I' && b[1] == 'D' && b[2] == '3')
        at = 10 + (std::size_t(b[6] & 0x7f) << 21 | std::size_t(b[7] & 0x7f) << 14 |
                   std::size_t(b[8] & 0x7f) << 7 | std::size_t(b[9] & 0x7f));
    std::vector<Frame> frames;
    // The scan stops at the first offset that holds no complete Layer III frame; everything after
    // it is checked below.
    for (Frame f; readFrame(b, at, f); at += f.size) {
        if (!frames.empty() && (f.rate != frames[0].rate || f.stereo != frames[0].stereo))
            throw std::runtime_error("its MP3 frames change sample rate or channels");
        frames.push_back(f);
    }
    // An ID3v1 tag begins with TAG and is the only trailing data accepted.
    const bool trailingTag = b.size() >= at + 3 && b[at] == 'T' && b[at + 1] == 'A' && b[at + 2] == 'G';
    if (frames.empty())
        throw std::runtime_error("it holds no MPEG Layer III audio");
    if (at != b.size() && !trailingTag)
        throw std::runtime_error("it has data that is no MP3 frame at byte " + std::to_string(at));
    const int rate = frames[0].rate;
    // Rate codes of the SWF sound format: 11025 Hz is 1, 22050 Hz 2, 44100 Hz 3.
    const int rateCode = rate == 11025 ? 1 : rate == 22050 ? 2 : rate == 44100 ? 3 : -1;
    if (rateCode < 0)
        throw std::runtime_error("its sample rate is " + std::to_string(rate) +
                                 " Hz; SWF streams MP3 at 11025, 22050 or 44100 Hz");

    Narration n;
    n.head.version = 2;
    n.head.playbackRate = n.head.streamRate = std::uint8_t(rateCode);
    n.head.playback16Bit = n.head.stream16Bit = true;
    n.head.playbackStereo = n.head.streamStereo = frames[0].stereo;
    // Compression 2 marks the stream as MP3.
    n.head.compression = 2;
    // Samples per movie frame, rounded to nearest: 22050 Hz at 12 fps gives (22050 + 6) / 12 =
    // 1838.
    n.head.sampleCount = std::uint16_t((rate + fps / 2) / fps);
    n.head.latencySeek = 0;
    // Each block holds the MP3 frames that end within its movie frame; SeekSamples says how far
    // the first of them starts before the movie frame does.
    std::size_t start = 0, j = 0;
    for (std::size_t k = 0; j < frames.size(); ++k) {
        // Integer division keeps the frame boundaries from drifting: at 22050 Hz and 12 fps frame
        // 0 covers samples 0..1837 and frame 1 covers 1837..3675.
        const std::size_t frameStart = k * std::size_t(rate) / std::size_t(fps);
        const std::size_t frameEnd = (k + 1) * std::size_t(rate) / std::size_t(fps);
        // The first four bytes are reserved for the sample count and seek, written little-endian
        // below.
        std::vector<std::uint8_t> data(4);
        const std::size_t seek = start < frameStart ? frameStart - start : 0;
        std::size_t count = 0;
        // A frame whose samples would end past frameEnd waits for a later block, so a block can
        // hold no frames and a count of 0.
        while (j < frames.size() && start + frames[j].samples <= frameEnd) {
            data.insert(data.end(), b.begin() + std::ptrdiff_t(frames[j].offset),
                        b.begin() + std::ptrdiff_t(frames[j].offset + frames[j].size));
            start += frames[j].samples;
            count += frames[j].samples;
            ++j;
        }
        data[0] = std::uint8_t(count & 0xff);
        data[1] = std::uint8_t(count >> 8);
        data[2] = std::uint8_t(seek & 0xff);
        data[3] = std::uint8_t(seek >> 8);
        n.blocks.push_back({std::move(data)});
        // More than 16000 blocks are refused; at 12 frames per second that is about 22 minutes.
        if (n.blocks.size() > 16000)
            throw std::runtime_error("it is too long");
    }
    return n;
}

} // namespace lessonc
