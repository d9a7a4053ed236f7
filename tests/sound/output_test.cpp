// The player with its real output: the default audio device, or none (as in CI), where sound is
// decoded and dropped in step with the clock. Either way sounds run, complete and stop.
#include "sound/sound_fixtures.h"
#include "swf/sound/player.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

using namespace soundtest;
namespace ss = swf::sound;

namespace {

sf::DefineSound flatSound(std::size_t frames) {
    sf::DefineSound s;
    s.id = 1;
    s.format = 3;
    s.rate = 3;
    s.is16Bit = true;
    s.sampleCount = std::uint32_t(frames);
    s.data = pcmBytes(std::vector<std::int16_t>(frames, 1000), true);
    return s;
}

// Runs the event loop until done() or a minute passes (a limit for a loaded machine, never reached
// when things work).
template <class F> bool waitFor(F done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 60000) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    return done();
}

} // namespace

TEST(OutputTest, SoundsPlayInRealTimeWithOrWithoutADevice) {
    std::vector<std::string> log;
    ss::SoundPlayer player(ss::SoundPlayer::Output::Device, [&](const std::string &l) { log.push_back(l); });
    if (!player.hasDevice()) {
        EXPECT_FALSE(log.empty()); // says that sound is dropped
    }
    const auto sound = flatSound(44100 / 5); // 200 ms
    QElapsedTimer t;
    t.start();
    const auto id = player.startEventSound(1, sound, {});
    std::vector<ss::FinishedSound> finished;
    EXPECT_TRUE(waitFor([&] {
        auto f = player.takeFinished();
        finished.insert(finished.end(), f.begin(), f.end());
        return !finished.empty();
    }));
    EXPECT_EQ(finished, (std::vector<ss::FinishedSound>{{id, ss::kNoTimeline, 1}}));
    EXPECT_GE(t.elapsed(), 150); // played, not skipped

    // A stream's frames advance with the sound heard.
    std::vector<sf::Tag> tags{sf::SoundStreamHead{2, 3, true, false, 3, 3, true, false, 4410, {}}};
    for (int f = 0; f < 3; ++f) {
        tags.push_back(sf::SoundStreamBlock{pcmBytes(std::vector<std::int16_t>(4410, 500), true)});
        tags.push_back(sf::ShowFrame{});
    }
    const auto stream = ss::StreamSound::fromTags(tags);
    player.streamEnterFrame(9, stream, 1);
    EXPECT_TRUE(waitFor([&] { return player.streamSyncFrame(9).value_or(0) >= 2; }));
}

TEST(OutputTest, StopAllAndClosingSilenceAtOnce) {
    auto player =
        std::make_unique<ss::SoundPlayer>(ss::SoundPlayer::Output::Device, [](const std::string &) {});
    const auto sound = flatSound(44100);
    player->startSound(ss::kNoTimeline, 1, sound, 0, 100);
    const auto started = player->renderedFrames();
    EXPECT_TRUE(waitFor([&] { return player->renderedFrames() > started + 4410; })); // mixing goes on
    player->stopAll();
    EXPECT_TRUE(player->idle());
    EXPECT_FALSE(player->soundPlaying(1));
    // Closing with a sound playing.
    player->startSound(ss::kNoTimeline, 1, sound, 0, 100);
    player.reset();
}
