// Streaming sound of the root and of sprites, written and read back: blocks play in frame
// order, the timeline follows the sound, gotos stop it and resume at the target's block.
#include "sound/sound_fixtures.h"
#include "swf/sound/player.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace soundtest;
namespace ss = swf::sound;

namespace {

constexpr std::size_t kSpf = 441; // samples per frame of the 44.1 kHz test streams
constexpr int kBlocks = 10;       // frames 1..10 carry blocks, 11 and 12 do not
constexpr ss::TimelineId kTimeline = 3;

sf::SoundStreamHead head(int compression, int rateCode, bool stereo, std::uint16_t perFrame) {
    sf::SoundStreamHead h;
    h.version = 2;
    h.playbackRate = h.streamRate = std::uint8_t(rateCode);
    h.playback16Bit = h.stream16Bit = true;
    h.playbackStereo = h.streamStereo = stereo;
    h.compression = std::uint8_t(compression);
    h.sampleCount = perFrame;
    if (compression == 2)
        h.latencySeek = 0;
    return h;
}

// Frame f's block holds kSpf samples of value f * 100, so the mix tells which block plays.
std::vector<sf::Tag> markerTimeline() {
    std::vector<sf::Tag> tags{head(3, 3, false, kSpf)};
    for (int f = 1; f <= kBlocks + 2; ++f) {
        if (f <= kBlocks)
            tags.push_back(
                sf::SoundStreamBlock{pcmBytes(std::vector<std::int16_t>(kSpf, std::int16_t(f * 100)), true)});
        tags.push_back(sf::ShowFrame{});
    }
    return tags;
}

// The stream of a timeline after our writer and parser, on the root or in a sprite.
std::shared_ptr<const ss::StreamSound> writtenStream(const std::vector<sf::Tag> &timeline, bool inSprite) {
    fixtures::MovieBuilder movie;
    if (inSprite) {
        fixtures::SpriteBuilder sprite;
        for (const auto &tag : timeline)
            sprite.add(tag);
        movie.sprite(sprite);
        movie.showFrame();
        const auto tags = writtenAndRead(movie);
        return ss::StreamSound::fromTags(find<sf::DefineSprite>(tags)->tags);
    }
    for (const auto &tag : timeline)
        movie.add(tag);
    return ss::StreamSound::fromTags(writtenAndRead(movie));
}

std::vector<int> left(const std::vector<std::int16_t> &mix) {
    std::vector<int> l;
    for (std::size_t i = 0; i < mix.size(); i += 2)
        l.push_back(mix[i]);
    return l;
}

// Marker values of frames first, first + 1, ... for `frames` samples, silence after kBlocks.
std::vector<int> markers(int first, std::size_t skip, std::size_t frames) {
    std::vector<int> out;
    for (std::size_t k = skip; k < skip + frames; ++k) {
        const int f = first + int(k / kSpf);
        out.push_back(f <= kBlocks ? f * 100 : 0);
    }
    return out;
}

// The engine's side of the sync: a playing timeline advances to the frame being heard.
struct Timeline {
    ss::SoundPlayer &player;
    std::shared_ptr<const ss::StreamSound> stream;
    ss::TimelineId id = kTimeline;
    int frame = 1;

    void enter(int f) {
        frame = f;
        player.streamEnterFrame(id, stream, f);
    }
    void tick() {
        if (const auto heard = player.streamSyncFrame(id)) {
            while (frame < *heard)
                enter(frame + 1);
        } else if (frame < kBlocks + 2) {
            enter(frame + 1);
        }
    }
};

} // namespace

TEST(StreamTest, TimelineFollowsItsSoundOnRootAndInSprites) {
    for (bool inSprite : {false, true}) {
        SCOPED_TRACE(inSprite ? "sprite" : "root");
        const auto stream = writtenStream(markerTimeline(), inSprite);
        ASSERT_TRUE(stream);
        ss::SoundPlayer player(ss::SoundPlayer::Output::Pull);
        Timeline t{player, stream};
        t.enter(1);
        std::vector<int> mix;
        std::vector<int> framesSeen;
        // Ticks a third of a frame apart; the frame shown is the one whose block is heard.
        for (int tick = 0; tick < 3 * kBlocks + 3; ++tick) {
            const auto part = left(player.render(kSpf / 3));
            mix.insert(mix.end(), part.begin(), part.end());
            t.tick();
            framesSeen.push_back(t.frame);
        }
        EXPECT_EQ(mix, markers(1, 0, mix.size())); // one continuous stream, never restarted
        std::vector<int> expected;
        for (int tick = 0; tick < 3 * kBlocks + 3; ++tick) {
            const std::size_t heard = std::size_t(tick + 1) * (kSpf / 3), end = kSpf * kBlocks;
            // After the last block the timeline runs on its own clock again, one frame a tick.
            expected.push_back(heard < end
                                   ? int(heard / kSpf) + 1
                                   : std::min(kBlocks + 2, kBlocks + 1 + int((heard - end) / (kSpf / 3))));
        }
        EXPECT_EQ(framesSeen, expected);
        EXPECT_FALSE(player.streamSyncFrame(kTimeline));
    }
}

TEST(StreamTest, GotoStopsTheStreamAndResumesAtTheTargetBlock) {
    const auto stream = writtenStream(markerTimeline(), false);
    ss::SoundPlayer player(ss::SoundPlayer::Output::Pull);
    player.streamEnterFrame(kTimeline, stream, 1);
    player.streamEnterFrame(kTimeline, stream, 2);
    player.streamEnterFrame(kTimeline, stream, 3);
    EXPECT_EQ(left(player.render(2 * kSpf + 200)), markers(1, 0, 2 * kSpf + 200));
    EXPECT_EQ(player.streamSyncFrame(kTimeline), 3);

    struct Step {
        const char *what;
        std::function<void()> act;
        std::optional<int> syncFrame; // right after the step
        std::vector<int> heard;       // the next 300 samples
    };
    const Step steps[] = {
        {"gotoAndPlay(7)",
         [&] {
             player.stopStream(kTimeline);
             player.streamEnterFrame(kTimeline, stream, 7);
         },
         7, markers(7, 0, 300)},
        {"wrap to frame 1", [&] { player.streamEnterFrame(kTimeline, stream, 1); }, 1, markers(1, 0, 300)},
        {"next frame keeps playing", [&] { player.streamEnterFrame(kTimeline, stream, 2); }, 1,
         markers(1, 300, 300)},
        {"gotoAndStop(5)", [&] { player.stopStream(kTimeline); }, std::nullopt, std::vector<int>(300, 0)},
        {"playing into frame 11 (no block)", [&] { player.streamEnterFrame(kTimeline, stream, 11); },
         std::nullopt, std::vector<int>(300, 0)},
        {"gotoAndPlay(10)",
         [&] {
             player.stopStream(kTimeline);
             player.streamEnterFrame(kTimeline, stream, 10);
         },
         10, markers(10, 0, 300)},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(player.streamSyncFrame(kTimeline), s.syncFrame);
        EXPECT_EQ(left(player.render(300)), s.heard);
    }
    // The last block plays out; then the stream is over.
    EXPECT_EQ(left(player.render(200)), markers(10, 300, 200));
    EXPECT_FALSE(player.streamSyncFrame(kTimeline));
}

TEST(StreamTest, StreamsOfTimelinesMixAndStopWithThem) {
    const auto stream = writtenStream(markerTimeline(), true);
    ss::SoundPlayer player(ss::SoundPlayer::Output::Pull);
    player.streamEnterFrame(1, stream, 1);
    player.streamEnterFrame(2, stream, 4);
    player.setVolume(2, 50);
    EXPECT_EQ(left(player.render(1)), std::vector<int>{100 + 200});
    EXPECT_EQ(player.streamSyncFrame(1), 1);
    EXPECT_EQ(player.streamSyncFrame(2), 4);
    player.timelineRemoved(2);
    EXPECT_EQ(left(player.render(1)), std::vector<int>{100});
    player.streamEnterFrame(2, stream, 4);
    player.stopAll(); // unloading the movie
    EXPECT_FALSE(player.streamSyncFrame(1));
    EXPECT_FALSE(player.streamSyncFrame(2));
    EXPECT_EQ(loudFrames(player.render(kSpf), 0), 0u);
}

TEST(StreamTest, AdpcmBlocksDecodeEachOnTheirOwn) {
    const auto source = tone(44100, kSpf * kBlocks, 2, 440, 0.5, 660, 0.3);
    std::vector<sf::Tag> tags{head(1, 3, true, kSpf)};
    std::vector<std::int16_t> expected;
    for (int f = 0; f < kBlocks; ++f) {
        const std::vector<std::int16_t> part(source.begin() + f * kSpf * 2,
                                             source.begin() + (f + 1) * kSpf * 2);
        const Adpcm enc = encodeAdpcm(part, 2, 4);
        expected.insert(expected.end(), enc.reconstruction.begin(), enc.reconstruction.end());
        tags.push_back(sf::SoundStreamBlock{enc.bytes});
        tags.push_back(sf::ShowFrame{});
    }
    ss::SoundPlayer player(ss::SoundPlayer::Output::Pull);
    player.streamEnterFrame(kTimeline, writtenStream(tags, false), 1);
    EXPECT_EQ(player.render(kSpf * kBlocks), expected);
}

TEST(StreamTest, Mp3StreamAcrossBlocksAndGotos) {
    // 440 Hz at half scale for 1 s, then 880 Hz at quarter scale; 22.05 kHz, 15 frames a second.
    auto mp3 = testData("tone22k_mono.mp3");
    const auto second = testData("tone22k_880.mp3");
    mp3.insert(mp3.end(), second.begin(), second.end());
    constexpr std::size_t kPerFrame = 1470;
    std::vector<sf::Tag> tags{head(2, 2, false, kPerFrame)};
    const auto blocks = mp3StreamBlocks(mp3, kPerFrame);
    for (const auto &b : blocks) {
        tags.push_back(b);
        tags.push_back(sf::ShowFrame{});
    }
    const int frames = int(blocks.size());
    ASSERT_GE(frames, 23);
    const auto stream = writtenStream(tags, false);

    ss::SoundPlayer player(ss::SoundPlayer::Output::Pull);
    Timeline t{player, stream};
    t.enter(1);
    std::vector<std::int16_t> mix;
    int ticks = 0;
    while (player.streamSyncFrame(kTimeline) && ticks++ < 200) {
        const auto part = player.render(2940); // one frame at 15 fps
        mix.insert(mix.end(), part.begin(), part.end());
        t.tick();
    }
    EXPECT_GE(t.frame, frames); // the timeline followed the sound to its end
    // Output frames: the first tone until about 46000, the second until about 68000.
    EXPECT_NEAR(frequency(mix, 2, 0, 44100, 4096, 40000), 440, 4.4);
    EXPECT_NEAR(rms(mix, 2, 0, 4096, 40000), 0.5 / M_SQRT2, 0.5 / M_SQRT2 * 0.08);
    EXPECT_NEAR(frequency(mix, 2, 0, 44100, 50000, 14000), 880, 8.8);
    EXPECT_NEAR(rms(mix, 2, 1, 50000, 14000), 0.25 / M_SQRT2, 0.25 / M_SQRT2 * 0.08);
    EXPECT_NEAR(double(loudFrames(mix)), (22050 + 11025) * 2.0, 2 * 1152 * 2);

    // A goto into the second tone resumes there.
    player.stopStream(kTimeline);
    player.streamEnterFrame(kTimeline, stream, 18);
    EXPECT_EQ(player.streamSyncFrame(kTimeline), 18);
    const auto resumed = player.render(8000);
    EXPECT_NEAR(frequency(resumed, 2, 0, 44100, 2000), 880, 8.8);
    EXPECT_NEAR(rms(resumed, 2, 0, 2000), 0.25 / M_SQRT2, 0.25 / M_SQRT2 * 0.08);
    // 4000 samples of the stream heard: the frame by the blocks' SampleCounts from frame 18 on.
    int expected = 18;
    for (std::size_t heard = 4000;
         heard >= std::size_t(blocks[expected - 1].data[0] | blocks[expected - 1].data[1] << 8); ++expected)
        heard -= std::size_t(blocks[expected - 1].data[0] | blocks[expected - 1].data[1] << 8);
    EXPECT_EQ(player.streamSyncFrame(kTimeline), expected);
}

TEST(StreamTest, StreamFromTags) {
    struct Case {
        const char *what;
        std::vector<sf::Tag> tags;
        bool hasStream;
        std::vector<std::pair<int, int>> runEnds; // frame -> last frame of its run
    };
    const sf::Tag block = sf::SoundStreamBlock{pcmBytes({1, 2}, true)};
    const sf::Tag show = sf::ShowFrame{};
    const Case cases[] = {
        {"no head", {block, show, block, show}, false, {}},
        {"head, no block", {head(3, 3, false, 2), show}, false, {}},
        {"blocks in frames 1, 2 and 4",
         {head(3, 3, false, 2), block, show, block, show, show, block, show},
         true,
         {{1, 2}, {2, 2}, {3, 2}, {4, 4}, {5, 4}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto stream = ss::StreamSound::fromTags(c.tags);
        ASSERT_EQ(bool(stream), c.hasStream);
        for (const auto &[frame, end] : c.runEnds)
            EXPECT_EQ(stream->runEnd(frame), end) << frame;
    }
}
