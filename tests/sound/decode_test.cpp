// Decoding DefineSound data written by our writer: uncompressed PCM exactly, ADPCM as the
// format defines it (and close to what was encoded), MP3 by level and pitch.
#include "sound/sound_fixtures.h"
#include "swf/sound/decode.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace soundtest;
namespace ss = swf::sound;

namespace {

// The DefineSound as it comes back from a movie made by our writer.
sf::DefineSound written(sf::DefineSound sound) {
    // The sound goes through a whole write and read cycle, so the tests check the writer's
    // encoding too. Throwing when the tag does not come back makes the calling test fail instead
    // of decoding nothing.
    fixtures::MovieBuilder movie;
    movie.define(sound);
    movie.showFrame();
    const auto tags = writtenAndRead(movie);
    const auto *back = find<sf::DefineSound>(tags);
    if (!back)
        throw std::runtime_error("DefineSound lost in writing");
    return *back;
}

// As the tests use them, format 0 and 3 are uncompressed, 1 is ADPCM, 2 is MP3, 6 is Nellymoser
// and 11 is Speex. rate is the 2-bit code that indexes 5512.5, 11025, 22050 and 44100 Hz. The id
// is always 1.
sf::DefineSound soundOf(int format, int rate, bool is16Bit, bool stereo, std::uint32_t count,
                        std::vector<std::uint8_t> data) {
    sf::DefineSound s;
    s.id = 1;
    s.format = std::uint8_t(format);
    s.rate = std::uint8_t(rate);
    s.is16Bit = is16Bit;
    s.stereo = stereo;
    s.sampleCount = count;
    s.data = std::move(data);
    return s;
}

// MP3 sound data starts with a little-endian 16-bit seek count. For example, 1105 = 0x0451 gives
// the bytes 0x51, 0x04.
std::vector<std::uint8_t> withSeek(int seek, const std::vector<std::uint8_t> &mp3) {
    std::vector<std::uint8_t> data = {std::uint8_t(seek & 0xff), std::uint8_t((seek >> 8) & 0xff)};
    data.insert(data.end(), mp3.begin(), mp3.end());
    return data;
}

} // namespace

// 2 formats x 4 rates x 2 widths x 2 channel layouts give 32 cases of 300 frames each.
TEST(DecodeTest, UncompressedSamplesComeBackExactly) {
    const double rates[] = {5512.5, 11025, 22050, 44100};
    for (int format : {0, 3})
        for (int rate = 0; rate < 4; ++rate)
            for (bool is16Bit : {false, true})
                for (bool stereo : {false, true}) {
                    SCOPED_TRACE(testing::Message() << "format " << format << " rate " << rate << " 16-bit "
                                                    << is16Bit << " stereo " << stereo);
                    const int channels = stereo ? 2 : 1;
                    std::vector<std::int16_t> samples = tone(rates[rate], 300, channels, 440, 0.9, 1000, 0.5);
                    if (!is16Bit)
                        for (auto &s : samples)
                            s = std::int16_t((s >> 8) * 256); // what 8 bits can hold
                    const auto sound =
                        written(soundOf(format, rate, is16Bit, stereo, 300, pcmBytes(samples, is16Bit)));
                    const ss::DecodeResult r = ss::decodeSound(sound);
                    EXPECT_EQ(r.note, "");
                    // The comparison is exact on a double, which holds because 5512.5 and the
                    // other rates are exactly representable.
                    EXPECT_EQ(r.pcm.rate, rates[rate]);
                    EXPECT_EQ(r.pcm.channels, channels);
                    EXPECT_EQ(r.pcm.samples, samples);
                }
}

TEST(DecodeTest, EightBitSamplesAreUnsigned) {
    // 8-bit samples are unsigned with 128 as silence, each becoming (b - 128) * 256. So 0 gives
    // -32768, 255 gives 32512 and 129 gives 256. This sound is decoded directly, without going
    // through the writer.
    const auto r = ss::decodeSound(soundOf(3, 3, false, false, 4, {0, 128, 255, 129}));
    EXPECT_EQ(r.pcm.samples, (std::vector<std::int16_t>{-32768, 0, 32512, 256}));
}

// In the bit string, spaces only separate fields: a 2-bit code size (00 means 2-bit codes), a
// 16-bit initial sample, a 6-bit step index, then the codes, whose top bit is the sign.
TEST(DecodeTest, AdpcmPacketDecodesAsTheFormatDefines) {
    // 2-bit codes; initial sample 1000 at index 0; codes +1, -1, +0.
    //   +1: step 7, diff 7 + 3 = 10 -> 1010, index 2
    //   -1: step 9, diff 9 + 4 = 13 -> 997, index 4
    //   +0: step 11, diff 11 >> 1 = 5 -> 1002, index 3
    const auto data = bits("00  0000001111101000 000000  01 11 00");
    const auto r = ss::decodeSound(written(soundOf(1, 1, true, false, 4, data)));
    EXPECT_EQ(r.note, "");
    // Rate code 1 is 11025 Hz.
    EXPECT_EQ(r.pcm.rate, 11025);
    EXPECT_EQ(r.pcm.samples, (std::vector<std::int16_t>{1000, 1010, 997, 1002}));

    // 5-bit stereo at index 63 (step 3024), both channels with magnitude 15:
    //   diff = 3024 + 1512 + 756 + 378 + 189 = 5859; left -32760 - 5859 clamps at -32768.
    const auto stereo = bits("11  1000000000001000 111111  0000000000000000 111111  11111 01111");
    const auto s = ss::decodeSound(soundOf(1, 3, true, true, 2, stereo));
    EXPECT_EQ(s.pcm.samples, (std::vector<std::int16_t>{-32760, 0, -32768, 5859}));
}

// The decoder must reproduce the encoder's own reconstruction sample for sample. The SNR floor
// then checks that the encoding is close to the tone, rising with the code width.
TEST(DecodeTest, AdpcmMatchesTheEncoderAcrossPackets) {
    struct Case {
        int bits;
        bool stereo;
        double minSnrDb; // of the decoded tone against the original
    };
    const Case cases[] = {{2, false, 3}, {3, false, 12}, {4, true, 18}, {5, false, 24}, {5, true, 24}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, stereo " << c.stereo);
        const int channels = c.stereo ? 2 : 1;
        const std::size_t frames = 9000; // three packets, the last one short
        const auto original = tone(22050, frames, channels, 440, 0.5, 700, 0.3);
        const Adpcm enc = encodeAdpcm(original, channels, c.bits);
        const auto r = ss::decodeSound(written(soundOf(1, 2, true, c.stereo, frames, enc.bytes)));
        EXPECT_EQ(r.note, "");
        ASSERT_EQ(r.pcm.frames(), frames);
        EXPECT_EQ(r.pcm.samples, enc.reconstruction);
        for (int ch = 0; ch < channels; ++ch) {
            double signal = 0, noise = 0;
            for (std::size_t i = 0; i < frames; ++i) {
                const double o = original[i * channels + ch], d = r.pcm.samples[i * channels + ch];
                signal += o * o;
                noise += (o - d) * (o - d);
            }
            // SNR in dB is 10 log10 of signal energy over error energy. For example, error energy
            // at 1/100 of the signal gives 20 dB.
            EXPECT_GE(10 * std::log10(signal / noise), c.minSnrDb) << "channel " << ch;
        }
    }
}

TEST(DecodeTest, Mp3ComesBackAtItsLevelAndPitch) {
    struct Case {
        const char *file;
        int rateCode;
        double rate;
        int channels;
        std::uint32_t frames;
        // The RMS of a sine of amplitude A is A/sqrt 2, so a half-scale tone gives 0.5/sqrt 2,
        // about 0.354.
        double freq[2], level[2]; // per channel: Hz, RMS of full scale
    };
    const Case cases[] = {
        {"tone22k_mono.mp3", 2, 22050, 1, 22050, {440, 0}, {0.5 / M_SQRT2, 0}},
        {"tone44k_stereo.mp3", 3, 44100, 2, 22050, {440, 1000}, {0.5 / M_SQRT2, 0.25 / M_SQRT2}},
        {"tone11k_mono.mp3", 1, 11025, 1, 11025, {300, 0}, {0.5 / M_SQRT2, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        // withSeek(0, ...) supplies the seek prefix that MP3 DefineSound data begins with, so the
        // file itself starts right after it.
        const auto r = ss::decodeSound(
            written(soundOf(2, c.rateCode, true, c.channels == 2, c.frames, withSeek(0, testData(c.file)))));
        EXPECT_EQ(r.note, "");
        EXPECT_EQ(r.pcm.rate, c.rate);
        ASSERT_EQ(r.pcm.channels, c.channels);
        EXPECT_EQ(r.pcm.frames(), c.frames); // the encoder's padding is cut at SoundSampleCount
        // The first 2048 frames are left out of the measurements. Frequency is allowed a 1% error
        // and level 8%.
        const std::size_t settle = 2048;     // encoder and decoder delay
        for (int ch = 0; ch < c.channels; ++ch) {
            EXPECT_NEAR(frequency(r.pcm.samples, c.channels, ch, c.rate, settle), c.freq[ch],
                        c.freq[ch] * 0.01);
            EXPECT_NEAR(rms(r.pcm.samples, c.channels, ch, settle, c.frames / 2), c.level[ch],
                        c.level[ch] * 0.08);
        }
    }
}

// Both decodes use the same sample count of 0 and differ only in the seek. The mono tone has one
// sample per frame, so skipping 1105 frames means dropping the first 1105 samples.
TEST(DecodeTest, Mp3SeekSamplesSkipTheStart) {
    const auto mp3 = testData("tone22k_mono.mp3");
    const auto whole = ss::decodeSound(soundOf(2, 2, true, false, 0, withSeek(0, mp3)));
    const auto skipped = ss::decodeSound(soundOf(2, 2, true, false, 0, withSeek(1105, mp3)));
    ASSERT_GT(whole.pcm.frames(), 1105u);
    EXPECT_EQ(skipped.pcm.samples,
              std::vector<std::int16_t>(whole.pcm.samples.begin() + 1105, whole.pcm.samples.end()));
}

// Every case must produce a note and only zero samples. frames is the silence that still plays.
// For the last case, 52920000 frames at 44.1 kHz is the declared 20 minutes, yet only 160 frames
// are expected, so the declared count is not taken on trust.
TEST(DecodeTest, BadOrUnsupportedDataGivesANoteNotACrash) {
    struct Case {
        const char *what;
        sf::DefineSound sound;
        std::size_t frames; // what still plays (silence for codecs without a decoder)
    };
    std::vector<std::uint8_t> garbage(3000);
    // A fixed byte pattern keeps the garbage the same on every run.
    for (std::size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = std::uint8_t(i * 7 + 3);
    auto truncatedMp3 = testData("tone22k_mono.mp3");
    // One third of the one-second tone file is kept.
    truncatedMp3.resize(truncatedMp3.size() / 3);
    // In the ADPCM header case, stereo with 3-bit codes, the left header is complete but the right
    // one is cut after two bits.
    const Case cases[] = {
        {"MP3 without data", soundOf(2, 2, true, false, 100, {}), 0},
        {"MP3 of garbage", soundOf(2, 2, true, false, 100, withSeek(0, garbage)), 0},
        {"ADPCM without data", soundOf(1, 2, true, false, 100, {}), 0},
        {"ADPCM ending inside a header",
         soundOf(1, 2, true, true, 100, bits("01 0000000000000001 000001 00")), 0},
        {"Nellymoser", soundOf(6, 2, true, false, 500, garbage), 500},
        {"Speex", soundOf(11, 1, true, false, 200, garbage), 200},
        {"Nellymoser of 10 bytes declaring 20 minutes",
         soundOf(6, 3, true, true, 52920000, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), 160},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = ss::decodeSound(c.sound);
        EXPECT_NE(r.note, "");
        EXPECT_EQ(r.pcm.frames(), c.frames);
        for (auto s : r.pcm.samples)
            ASSERT_EQ(s, 0);
    }
    // A cut MP3 decodes what is there.
    const auto cut = ss::decodeSound(soundOf(2, 2, true, false, 22050, withSeek(0, truncatedMp3)));
    EXPECT_GT(cut.pcm.frames(), 5000u);
    EXPECT_LT(cut.pcm.frames(), 9000u);
}
