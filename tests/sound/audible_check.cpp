// Plays sound through the default audio output for the audible check (audible_check.sh):
//   sound_audible_check                 a movie written by our writer whose root timeline streams
//                                       an MP3 tone, its frames following the sound
//   sound_audible_check MOVIE PAGE      a lesson page through the movie player control, for a few
//                                       seconds of its narration
// Not a test by itself: the script records what a PulseAudio null sink heard and checks the level.
#include "sound/sound_fixtures.h"

#include "moviehost/tshockwaveflash.h"
#include "swf/sound/player.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

using namespace soundtest;
namespace ss = swf::sound;

namespace {

int playTone() {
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

int playPage(QApplication &app, const QString &movie, int page) {
    TShockwaveFlash control;
    control.SetMovie(movie);
    control.TGotoFrame(QStringLiteral("koj2"), page);
    const bool started = control.engine().soundPlaying();
    QTimer::singleShot(3000, &app, &QApplication::quit);
    app.exec();
    std::printf("page %d: narration %s\n", page, started ? "started" : "did not start");
    return started ? 0 : 3;
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    if (argc >= 3)
        return playPage(app, QString::fromLocal8Bit(argv[1]), std::atoi(argv[2]));
    return playTone();
}
