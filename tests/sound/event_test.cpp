// Event sounds (StartSound with SOUNDINFO, written and read back) and Sound-object control,
// checked on the mix the player renders.
#include "sound/sound_fixtures.h"
#include "swf/sound/player.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace soundtest;
namespace ss = swf::sound;

namespace {

// Length in samples of the ramp and of most flat test sounds; at 44.1 kHz, 1000 samples last about
// 22.7 ms.
constexpr std::size_t kLength = 1000;

// 44.1 kHz mono, every sample different.
std::vector<std::int16_t> ramp() {
    // Sample i is 10*i - 5000, so the values run from -5000 to 4990 in steps of 10. No two samples
    // are equal, so any dropped, repeated or shifted sample changes the comparison.
    std::vector<std::int16_t> s(kLength);
    for (std::size_t i = 0; i < kLength; ++i)
        s[i] = std::int16_t(int(i) * 10 - 5000);
    return s;
}

// Builds an uncompressed 16-bit sound whose data comes from pcmBytes. Rate code 3 is the 44.1 kHz
// default and 2 gives the 22.05 kHz sound used below. sampleCount counts frames, so 1000
// interleaved stereo values give 500.
sf::DefineSound pcmSound(std::uint16_t id, const std::vector<std::int16_t> &samples, int rateCode = 3,
                         bool stereo = false) {
    sf::DefineSound s;
    s.id = id;
    s.format = 3;
    s.rate = std::uint8_t(rateCode);
    s.is16Bit = true;
    s.stereo = stereo;
    s.sampleCount = std::uint32_t(samples.size() / (stereo ? 2 : 1));
    s.data = pcmBytes(samples, true);
    return s;
}

// A movie with the sound and one StartSound per info, as read back from our writer.
struct Written {
    // The sound as parsed back from the written movie, so each test also covers the DefineSound
    // round trip.
    sf::DefineSound sound;
    // One entry per StartSound tag, in tag order, so infos[n] is the n-th info passed to
    // written().
    std::vector<sf::SoundInfo> infos;
};
// Builds a one-frame movie and round-trips it through writtenAndRead, which throws if the bytes do
// not parse. The DefineSound read back is dereferenced at once, so it must be present in the
// parsed tags.
Written written(const sf::DefineSound &sound, const std::vector<sf::SoundInfo> &infos) {
    fixtures::MovieBuilder movie;
    movie.define(sound);
    for (const auto &info : infos)
        movie.add(sf::StartSound{sound.id, info});
    movie.showFrame();
    const auto tags = writtenAndRead(movie);
    Written w{*find<sf::DefineSound>(tags), {}};
    for (const auto &tag : tags)
        if (const auto *s = std::get_if<sf::StartSound>(&tag))
            w.infos.push_back(s->info);
    return w;
}

// Takes the even indices of the interleaved stereo mix. Widening to int lets results be compared
// with played() and doubled without overflow; right() takes the odd indices the same way.
std::vector<int> left(const std::vector<std::int16_t> &mix) {
    std::vector<int> l;
    for (std::size_t i = 0; i < mix.size(); i += 2)
        l.push_back(mix[i]);
    return l;
}
std::vector<int> right(const std::vector<std::int16_t> &mix) {
    std::vector<int> r;
    for (std::size_t i = 1; i < mix.size(); i += 2)
        r.push_back(mix[i]);
    return r;
}

// The parts [begin, end) of the ramp, played loops times, then silence up to frames.
std::vector<int> played(std::size_t begin, std::size_t end, int loops, std::size_t frames) {
    const auto r = ramp();
    std::vector<int> out;
    for (int n = 0; n < loops; ++n)
        out.insert(out.end(), r.begin() + std::ptrdiff_t(begin), r.begin() + std::ptrdiff_t(end));
    // Pads with zeros up to frames, or cuts off anything longer. For example, played(100, 300, 3,
    // 2500) gives 600 ramp samples followed by 1900 zeros.
    out.resize(frames, 0);
    return out;
}

// An empty optional leaves that field unset, so no in point, out point or loop count is written
// for it.
sf::SoundInfo info(std::optional<std::uint32_t> in, std::optional<std::uint32_t> out,
                   std::optional<std::uint16_t> loops) {
    sf::SoundInfo i;
    i.inPoint = in;
    i.outPoint = out;
    i.loopCount = loops;
    return i;
}

} // namespace

TEST(EventSoundTest, SoundInfoPointsAndLoops) {
    struct Case {
        const char *what;
        sf::SoundInfo info;
        std::vector<int> expected;
    };
    // Longer than two full plays (2000 samples), so every case ends in silence and idle() can be
    // checked afterwards.
    const std::size_t frames = 2500;
    // An out point before the in point plays nothing, loop count 0 plays once, and an out point
    // past the end stops at the sound's last sample.
    const Case cases[] = {
        {"whole sound", {}, played(0, kLength, 1, frames)},
        {"in point", info(100, {}, {}), played(100, kLength, 1, frames)},
        {"out point", info({}, 300, {}), played(0, 300, 1, frames)},
        {"in..out three times", info(100, 300, 3), played(100, 300, 3, frames)},
        {"two loops", info({}, {}, 2), played(0, kLength, 2, frames)},
        {"loop count 0 plays once", info({}, {}, 0), played(0, kLength, 1, frames)},
        {"out point before in point", info(500, 400, 2), played(0, 0, 1, frames)},
        {"points past the end", info(900, 5000, {}), played(900, kLength, 1, frames)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Written w = written(pcmSound(1, ramp()), {c.info});
        ss::SoundPlayer player(ss::SoundPlayer::Output::Pull);
        // A nonzero instance id means the sound was started.
        EXPECT_NE(player.startEventSound(1, w.sound, w.infos[0]), 0u);
        const auto mix = player.render(frames);
        EXPECT_EQ(left(mix), c.expected);
        EXPECT_EQ(right(mix), c.expected);
        EXPECT_TRUE(player.idle());
    }
}

TEST(EventSoundTest, PointsCountSamplesAt44kHzForEveryRate) {
    // A 22.05 kHz sound: in point 200 is its sample 100; each of its samples spans two output
    // samples, the second interpolated halfway to the next.
    const auto source = ramp();
    const Written w = written(pcmSound(1, source, 2), {info(200, 600, {})});
    ss::SoundPlayer player(ss::SoundPlayer::Output::Pull);
    player.startEventSound(1, w.sound, w.infos[0]);
    const auto l = left(player.render(500));
    for (std::size_t k = 0; k < 400; ++k) {
        // The clamp to 299 keeps b at the last sample before out point 600, which is source sample
        // 300. At k = 399 the value is therefore source[299] itself, not an interpolation past the
        // out point.
        const double a = source[100 + k / 2], b = source[std::min<std::size_t>(100 + k / 2 + 1, 299)];
        ASSERT_NEAR(l[k], k % 2 ? (a + b) / 2 : a, 1) << k;
    }
    // 400 output samples cover source samples 100 to 299, so the last 100 of the 500 rendered must
    // be silent.
    EXPECT_EQ(std::vector<int>(l.begin() + 400, l.end()), std::vector<int>(100, 0));
}

TEST(EventSoundTest, EnvelopeShapesEachChannel) {
    // Constant 10000; left fades out and right fades in over 1000 samples at 44.1 kHz.
    const std::vector<std::int16_t> flat(2000, 10000);
    sf::SoundInfo fade;
    // Each point is a position followed by left and right levels, with 32768 as full level: left
    // goes from full to 0 and right from 0 to full across samples 0 to 1000.
    fade.envelope = std::vector<sf::SoundEnvelopePoint>{{0, 32768, 0}, {1000, 0, 32768}};
    sf::SoundInfo fadeFromIn = fade;
    fadeFromIn.inPoint = 500;
    const Written w = written(pcmSound(1, flat), {fade, fadeFromIn});
    for (int n = 0; n < 2; ++n) {
        SCOPED_TRACE(n ? "from in point 500" : "from the start");
        ss::SoundPlayer player(ss::SoundPlayer::Output::Pull);
        player.startEventSound(1, w.sound, w.infos[n]);
        const auto mix = player.render(1200);
        const std::size_t offset = n ? 500 : 0; // the envelope counts from the sound's start
        for (std::size_t k = 0; k < 1200; ++k) {
            // For the in-point case, k = 0 gives t = 0.5, so both channels start at 5000. Past
            // envelope position 1000, t stays at 1, leaving left silent and right at 10000.
            const double t = std::min(1.0, double(k + offset) / 1000);
            ASSERT_NEAR(mix[2 * k], 10000 * (1 - t), 1) << k;
            ASSERT_NEAR(mix[2 * k + 1], 10000 * t, 1) << k;
        }
    }
}

TEST(EventSoundTest, SyncStopAndNoMultiple) {
    sf::SoundInfo plain, noMultiple, stop;
    noMultiple.syncNoMultiple = true;
    stop.syncStop = true;
    const Written w = written(pcmSound(1, ramp()), {plain, noMultiple, stop});
    const auto once = played(0, kLength, 1, 1200);

    ss::SoundPlayer player(ss::SoundPlayer::Output::Pull);
    player.startEventSound(1, w.sound, w.infos[0]);
    EXPECT_EQ(player.startEventSound(1, w.sound, w.infos[1]), 0u); // already playing
    EXPECT_EQ(left(player.render(1200)), once);
    EXPECT_NE(player.startEventSound(1, w.sound, w.infos[1]), 0u); // not any more

    // Clears the first part's sound so the next check starts from silence.
    player.stopAll();
    player.startEventSound(1, w.sound, w.infos[0]);
    // Two plain starts of the same sound both play and add, so each left sample doubles. The
    // ramp's ±5000 becomes at most ±10000, still within int16.
    player.startEventSound(1, w.sound, w.infos[0]);
    auto twice = once;
    for (auto &v : twice)
        v *= 2;
    EXPECT_EQ(left(player.render(1200)), twice);

    player.startEventSound(1, w.sound, w.infos[0]);
    player.startEventSound(1, w.sound, w.infos[0]);
    player.render(100);
    // A syncStop start returns no instance and stops every playing copy of sound 1, here both
    // copies 100 samples into play.
    EXPECT_EQ(player.startEventSound(1, w.sound, w.infos[2]), 0u);
    EXPECT_FALSE(player.soundPlaying(1));
    EXPECT_EQ(loudFrames(player.render(1000), 0), 0u);
}

TEST(SoundObjectTest, VolumePanAndTransform) {
    constexpr ss::TimelineId kClip = 7;
    const std::vector<std::int16_t> mono(500, 8000);
    std::vector<std::int16_t> stereo;
    for (int i = 0; i < 500; ++i)
        stereo.insert(stereo.end(), {1000, -2000});
    const Written m = written(pcmSound(1, mono), {});
    const Written s = written(pcmSound(2, stereo, 3, true), {});

    struct Case {
        const char *what;
        std::function<void(ss::SoundPlayer &)> set;
        const Written *sound;
        // Expected left and right output samples for the case.
        int l, r;
    };
    // The mono source is 8000. Clip and global volume multiply (50% of 50% gives 2000), and
    // panning lowers only the opposite channel (pan 50 halves left). The stereo transform values
    // act here as left-from-left, left-from-right, right-from-right, right-from-left, as the
    // swapped and both-to-left mixes show (1000 - 2000 = -1000).
    const Case cases[] = {
        {"clip volume 50", [](auto &p) { p.setVolume(kClip, 50); }, &m, 4000, 4000},
        {"global and clip volume 50",
         [](auto &p) {
             p.setVolume(kClip, 50);
             p.setVolume(ss::kNoTimeline, 50);
         },
         &m, 2000, 2000},
        {"pan left", [](auto &p) { p.setPan(kClip, -100); }, &m, 8000, 0},
        {"pan 50 right", [](auto &p) { p.setPan(kClip, 50); }, &m, 4000, 8000},
        {"other clip's volume", [](auto &p) { p.setVolume(kClip + 1, 0); }, &m, 8000, 8000},
        {"output at a quarter", [](auto &p) { p.setOutputVolume(0.25); }, &m, 2000, 2000},
        {"output muted", [](auto &p) { p.setOutputVolume(0); }, &m, 0, 0},
        {"output and clip volume",
         [](auto &p) {
             p.setOutputVolume(0.5);
             p.setVolume(kClip, 50);
         },
         &m, 2000, 2000},
        {"output volume out of range", [](auto &p) { p.setOutputVolume(7); }, &m, 8000, 8000},
        {"stereo as is", [](auto &) {}, &s, 1000, -2000},
        {"channels swapped",
         [](auto &p) {
             p.setTransform(kClip, {0, 100, 0, 100});
         },
         &s, -2000, 1000},
        {"both to left",
         [](auto &p) {
             p.setTransform(kClip, {100, 100, 0, 0});
         },
         &s, -1000, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ss::SoundPlayer player(ss::SoundPlayer::Output::Pull);
        player.startSound(kClip, c.sound->sound.id, c.sound->sound);
        player.render(10);
        c.set(player); // acts on a playing sound
        const auto mix = player.render(10);
        // Indices 18 and 19 are the left and right of the tenth and last frame of the second
        // render, after set() has taken effect.
        EXPECT_NEAR(mix[18], c.l, 1);
        EXPECT_NEAR(mix[19], c.r, 1);
    }

    ss::SoundPlayer player(ss::SoundPlayer::Output::Pull);
    player.setPan(kClip, 30);
    player.setVolume(kClip, 80);
    EXPECT_EQ(player.pan(kClip), 30);
    EXPECT_EQ(player.volume(kClip), 80);
    // Pan 30 shows up only in the transform, lowering left-from-left to 70. The clip volume of 80
    // is not folded into it.
    EXPECT_EQ(player.transform(kClip), (ss::SoundTransform{70, 0, 100, 0}));
    // A clip with no settings reads at full volume.
    EXPECT_EQ(player.volume(kClip + 1), 100);
    // The listener's volume is no movie's: scripts read their own settings.
    player.setOutputVolume(0.3);
    EXPECT_DOUBLE_EQ(player.outputVolume(), 0.3);
    EXPECT_EQ(player.volume(ss::kNoTimeline), 100);
}

TEST(SoundObjectTest, StartStopPositionAndCompletion) {
    constexpr ss::TimelineId kA = 1, kB = 2;
    const Written w = written(pcmSound(1, ramp()), {});
    const Written other = written(pcmSound(2, std::vector<std::int16_t>(kLength, 100)), {});
    ss::SoundPlayer player(ss::SoundPlayer::Output::Pull);

    // start(secondOffset, loops): every loop starts at the offset (441 samples = 10 ms).
    const auto a = player.startSound(kA, 1, w.sound, 0.01, 2);
    auto mix = left(player.render(1000));
    EXPECT_DOUBLE_EQ(*player.positionMs(a), (441 + 441) * 1000.0 / 44100); // 441 into the second loop
    const auto rest = left(player.render(200));
    mix.insert(mix.end(), rest.begin(), rest.end());
    // Both loops start at sample 441, giving 559 samples each (1118 in all), then zeros up to
    // 1200.
    EXPECT_EQ(mix, played(441, kLength, 2, 1200));
    // A completed sound is reported once with its instance, clip and sound id. After that its
    // position is gone.
    EXPECT_EQ(player.takeFinished(), (std::vector<ss::FinishedSound>{{a, kA, 1}}));
    EXPECT_FALSE(player.positionMs(a));
    // 1000 samples at 44100 Hz, about 22.68 ms.
    EXPECT_EQ(player.durationMs(w.sound), kLength * 1000.0 / 44100);

    // stop() of one clip, stop(linkage) of every clip, stopped sounds are not "complete".
    const auto a1 = player.startSound(kA, 1, w.sound);
    const auto b1 = player.startSound(kB, 1, w.sound);
    const auto b2 = player.startSound(kB, 2, other.sound);
    player.stopSounds(kA);
    EXPECT_FALSE(player.instancePlaying(a1));
    EXPECT_TRUE(player.instancePlaying(b1));
    // kNoTimeline with sound id 1 stops that sound on every clip, while b2 (sound 2) keeps
    // playing.
    player.stopSounds(ss::kNoTimeline, 1);
    EXPECT_FALSE(player.instancePlaying(b1));
    EXPECT_TRUE(player.instancePlaying(b2));
    // Only b2's flat sound is left, so the first sample is exactly its value of 100.
    EXPECT_EQ(left(player.render(1)), std::vector<int>{100});
    player.render(2000);
    // a1 and b1 were stopped, so only b2 shows up as finished.
    EXPECT_EQ(player.takeFinished(), (std::vector<ss::FinishedSound>{{b2, kB, 2}}));

    // A removed clip's Sound-object sounds stop; its event sounds play on at full volume.
    player.setVolume(kA, 0);
    const auto event = player.startEventSound(2, other.sound, {}, kA);
    const auto object = player.startSound(kA, 2, other.sound);
    player.timelineRemoved(kA);
    EXPECT_TRUE(player.instancePlaying(event));
    EXPECT_FALSE(player.instancePlaying(object));
    // The event sound is heard at 100, not at the removed clip's volume of 0.
    EXPECT_EQ(left(player.render(1)), std::vector<int>{100});
}

TEST(SoundObjectTest, VoicesAreBoundedOldestDropped) {
    const Written w = written(pcmSound(1, std::vector<std::int16_t>(kLength, 10)), {});
    ss::SoundPlayer player(ss::SoundPlayer::Output::Pull);
    std::vector<ss::InstanceId> ids;
    for (int i = 0; i < 40; ++i)
        ids.push_back(player.startSound(ss::kNoTimeline, 1, w.sound));
    // Each voice adds 10, so the sum shows exactly kMaxVoices voices mixing.
    EXPECT_EQ(left(player.render(1)), std::vector<int>{10 * int(ss::Mixer::kMaxVoices)});
    EXPECT_FALSE(player.instancePlaying(ids.front()));
    EXPECT_TRUE(player.instancePlaying(ids.back()));
}

TEST(SoundObjectTest, StopAllAndResetForAnotherMovie) {
    const Written first = written(pcmSound(1, std::vector<std::int16_t>(kLength, 300)), {});
    const Written second = written(pcmSound(1, std::vector<std::int16_t>(kLength, -700)), {});
    ss::SoundPlayer player(ss::SoundPlayer::Output::Pull);
    player.startEventSound(1, first.sound, {});
    // 100 loops at clip volume 10, so without stopAll this sound would still be audible.
    player.startSound(5, 1, first.sound, 0, 100);
    player.setVolume(5, 10);
    player.render(10);
    player.stopAll();
    EXPECT_TRUE(player.idle());
    EXPECT_EQ(loudFrames(player.render(100), 0), 0u);

    player.reset();
    // reset() returns clip settings to their default of 100.
    EXPECT_EQ(player.volume(5), 100);
    // The same sound id now carries -700 samples, so hearing -700 shows that none of the first
    // movie's decoded data is reused.
    player.startSound(5, 1, second.sound); // same id, another movie's sound
    EXPECT_EQ(left(player.render(1)), std::vector<int>{-700});
}

// Decoded sounds are kept within the cache's byte limit, whether they play one after another or
// all at once, and a sound dropped from the cache plays the same when it is started again.
TEST(SoundObjectTest, DecodedSoundsStayWithinTheCacheLimit) {
    std::vector<Written> sounds;
    for (int i = 0; i < 6; ++i)
        sounds.push_back(
            written(pcmSound(1, std::vector<std::int16_t>(kLength, std::int16_t(100 * (i + 1)))), {}));
    ss::SoundPlayer player(ss::SoundPlayer::Output::Pull);
    // One decoded sound takes 2000 bytes (1000 samples of 16 bits).
    const std::size_t oneSound = kLength * sizeof(std::int16_t);
    player.setCacheLimit(3 * oneSound);
    for (int i = 0; i < 6; ++i) {
        player.startEventSound(std::uint16_t(i + 1), sounds[i].sound, {});
        // Each sound's first sample, 100*(i+1), shows that the right data was decoded even after
        // others were dropped from the cache.
        EXPECT_EQ(left(player.render(1)), std::vector<int>{100 * (i + 1)}) << i;
        // 8000 samples is far more than one play, so every sound has finished before the cache is
        // checked.
        player.render(kLength * 8);
        EXPECT_LE(player.cachedBytes(), 3 * oneSound) << i;
    }
    for (int i = 0; i < 6; ++i)
        player.startEventSound(std::uint16_t(i + 1), sounds[i].sound, {});
    // All six sounds play together: 100 + 200 + ... + 600 = 2100.
    EXPECT_EQ(left(player.render(1)), std::vector<int>{2100});
    EXPECT_LE(player.cachedBytes(), 3 * oneSound);
}
