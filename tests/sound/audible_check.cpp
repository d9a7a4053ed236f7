// Plays a page with narration through the default audio output: a movie written by our writer
// whose root timeline streams an MP3 tone, its frames following the sound. Not part of the test
// run: audible_check.sh runs it against a PulseAudio null sink and measures what was recorded.
#include "sound/sound_fixtures.h"
#include "swf/sound/player.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cstdio>

using namespace soundtest;
namespace ss = swf::sound;

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const auto mp3 = testData("tone22k_mono.mp3");
    constexpr std::size_t kPerFrame = 1470; // 22.05 kHz at 15 frames a second
    sf::SoundStreamHead head{2, 2, true, false, 2, 2, true, false, kPerFrame, 0};
    fixtures::MovieBuilder movie(6, 400, 300, 15);
    movie.add(head);
    for (const auto &block : mp3StreamBlocks(mp3, kPerFrame)) {
        movie.add(block);
        movie.showFrame();
    }
    const auto stream = ss::StreamSound::fromTags(writtenAndRead(movie));

    ss::SoundPlayer player(ss::SoundPlayer::Output::Device,
                           [](const std::string &line) { std::fprintf(stderr, "%s\n", line.c_str()); });
    if (!player.hasDevice()) {
        std::fprintf(stderr, "no audio device\n");
        return 2;
    }
    int frame = 1;
    player.streamEnterFrame(1, stream, frame);
    QElapsedTimer clock;
    clock.start();
    // The frame loop at 15 fps; the timeline follows its sound.
    while (clock.elapsed() < 3000) {
        QCoreApplication::processEvents();
        QThread::msleep(1000 / 15);
        const auto heard = player.streamSyncFrame(1);
        if (!heard)
            break;
        while (frame < *heard)
            player.streamEnterFrame(1, stream, ++frame);
    }
    std::printf("frames %d in %lld ms\n", frame, static_cast<long long>(clock.elapsed()));
    QThread::msleep(300);
    return 0;
}
