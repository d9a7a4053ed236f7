// Plays sound through the default audio output for the audible check (audible_check.sh):
//   sound_audible_check                 a movie written by our writer whose root timeline streams
//                                       an MP3 tone, its frames following the sound, to its end
//   sound_audible_check MOVIE PAGE      a lesson page through the movie player control, until its
//                                       narration has been heard to its end
//   sound_audible_check --loud MP3      prints how long the MP3 is loud (first to last loud
//                                       sample), the length the recording is judged against
// Each sound plays until it has been heard whole, within a time limit generous enough for a loaded
// machine: a slow machine takes longer, it does not hear less.
// Not a test by itself: the script records what a PulseAudio null sink heard and checks the level.
#include "sound/sound_fixtures.h"

#include "moviehost/tshockwaveflash.h"
#include "swf/sound/mp3.h"
#include "swf/sound/player.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace soundtest;
namespace ss = swf::sound;

namespace {

// Far beyond any sound played here; reached only when something is wrong.
constexpr qint64 kLimitMs = 60000;
// What the script counts as loud, on the same scale.
constexpr int kLoud = 1000;

int printLoudLength(const char *path) {
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return 2;
    }
    const QByteArray bytes = file.readAll();
    const auto decoded = ss::decodeMp3(
        {reinterpret_cast<const std::uint8_t *>(bytes.constData()), std::size_t(bytes.size())}, 1u << 26);
    const ss::Pcm &pcm = decoded.pcm;
    std::size_t first = pcm.frames(), last = 0;
    for (std::size_t i = 0; i < pcm.frames(); ++i)
        if (std::abs(pcm.samples[i * std::size_t(pcm.channels)]) > kLoud) {
            first = std::min(first, i);
            last = i;
        }
    if (first >= last || pcm.rate <= 0) {
        std::fprintf(stderr, "%s: nothing loud decoded %s\n", path, decoded.note.c_str());
        return 2;
    }
    std::printf("%.3f\n", double(last - first) / pcm.rate);
    return 0;
}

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
    // The frame loop at 15 fps; the timeline follows its sound to its end.
    bool ended = false;
    while (clock.elapsed() < kLimitMs) {
        QCoreApplication::processEvents();
        QThread::msleep(1000 / 15);
        const auto heard = player.streamSyncFrame(1);
        if (!heard) {
            ended = true;
            break;
        }
        while (frame < *heard)
            player.streamEnterFrame(1, stream, ++frame);
    }
    std::printf("frames %d in %lld ms\n", frame, static_cast<long long>(clock.elapsed()));
    if (!ended) {
        std::fprintf(stderr, "the tone was not heard to its end within %lld ms\n",
                     static_cast<long long>(kLimitMs));
        return 3;
    }
    return 0;
}

int playPage(QApplication &app, const QString &movie, int page) {
    TShockwaveFlash control;
    control.SetMovie(movie);
    control.TGotoFrame(QStringLiteral("koj2"), page);
    const bool started = control.engine().soundPlaying();
    if (!started) {
        std::printf("page %d: narration did not start\n", page);
        return 3;
    }
    // The narration's stream ends once its last sample has been heard, not just mixed.
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (!control.engine().soundPlaying() || clock.elapsed() >= kLimitMs)
            app.quit();
    });
    poll.start(20);
    app.exec();
    const bool ended = !control.engine().soundPlaying();
    std::printf("page %d: narration %s after %lld ms\n", page, ended ? "heard to its end" : "still playing",
                static_cast<long long>(clock.elapsed()));
    return ended ? 0 : 3;
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 3 && std::strcmp(argv[1], "--loud") == 0)
        return printLoudLength(argv[2]);
    QApplication app(argc, argv);
    if (argc >= 3)
        return playPage(app, QString::fromLocal8Bit(argv[1]), std::atoi(argv[2]));
    return playTone();
}
