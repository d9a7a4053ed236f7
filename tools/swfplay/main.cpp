// swfplay: the movie engine on its own.
//
//   swfplay movie.swf                       plays the movie in a window
//   swfplay --frames N [--trace] [--goto TARGET:FRAME]... [--get VAR]... [--png OUT.png] movie.swf
//
// Headless: runs N frames at full speed, printing trace() output one line per call; then applies
// the gotos in order (frames counted from 0, the frame's scripts run); then prints VAR=value per
// --get. Exit code 0 when the movie loaded.
#include "moviehost/scenebuilder.h"
#include "moviehost/soundbridge.h"
#include "swf/display/player.h"
#include "swf/format/strings.h"
#include "swf/render/renderer.h"
#include "swf/sound/player.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

int usage(const char *msg = nullptr) {
    if (msg)
        std::cerr << "swfplay: " << msg << "\n";
    std::cerr
        << "usage: swfplay movie.swf\n"
           "       swfplay --frames N [--trace] [--goto TARGET:FRAME]... [--get VAR]... [--png OUT.png] "
           "movie.swf\n";
    return 2;
}

bool readFile(const std::string &path, std::vector<std::uint8_t> &out) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

class MovieWindow : public QWidget {
public:
    explicit MovieWindow(swf::display::Player &player) : m_player(player), m_library(player.version()) {
        if (player.parsedMovie())
            m_library.addMovie(*player.parsedMovie());
        resize(800, 600);
        setWindowTitle(QStringLiteral("swfplay"));
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_player.advance();
            if (m_player.takeChanged())
                update();
        });
        double fps = m_player.frameRate();
        m_timer.start(static_cast<int>(1000.0 / (fps > 0 ? fps : 12)));
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        swf::render::render(p, moviehost::BuildScene(m_player, m_library), QRectF(rect()));
    }

private:
    swf::display::Player &m_player;
    swf::render::Library m_library;
    QTimer m_timer;
};

} // namespace

int main(int argc, char **argv) {
    long frames = -1;
    bool trace = false;
    std::vector<std::string> gotos, gets;
    std::string png, movie;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char *opt) -> const char * {
            if (i + 1 >= argc) {
                usage((std::string(opt) + " needs a value").c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--frames") {
            std::string v = value("--frames");
            char *end = nullptr;
            frames = std::strtol(v.c_str(), &end, 10);
            if (!end || *end || frames < 0)
                return usage("--frames needs a number of frames");
        } else if (a == "--trace") {
            trace = true;
        } else if (a == "--goto") {
            gotos.push_back(value("--goto"));
        } else if (a == "--get") {
            gets.push_back(value("--get"));
        } else if (a == "--png") {
            png = value("--png");
        } else if (a == "--help" || a == "-h") {
            usage();
            return 0;
        } else if (!a.empty() && a[0] == '-' && a != "-") {
            return usage(("unknown option " + a).c_str());
        } else if (movie.empty()) {
            movie = a;
        } else {
            return usage("more than one movie given");
        }
    }
    if (movie.empty())
        return usage("no movie given");

    std::vector<std::uint8_t> bytes;
    if (!readFile(movie, bytes)) {
        std::cerr << "swfplay: cannot read " << movie << "\n";
        return 1;
    }
    swf::display::Player player;
    // The player's log writes the text of a SWF 5 movie in the movie's code page, byte for byte.
    if (trace)
        player.setTraceHandler([&player](const std::string &line) {
            if (player.version() >= swf::format::kUtf8Version) {
                std::cout << line << '\n';
                return;
            }
            std::vector<std::uint8_t> out = swf::format::encodeString(line, player.version());
            std::cout.write(reinterpret_cast<const char *>(out.data()),
                            static_cast<std::streamsize>(out.size()))
                << '\n';
        });
    if (std::getenv("SWFPLAY_LOG"))
        player.setLogHandler([](const std::string &line) { std::cerr << "log: " << line << '\n'; });
    // Authors must learn that the engine stopped their scripts, with or without the log.
    player.setStopHandler([](const std::string &why) { std::cerr << "swfplay: " << why << '\n'; });
    std::string error;
    // The first frame runs while loading.
    if (!player.load(bytes, error)) {
        std::cerr << "swfplay: " << movie << ": " << error << "\n";
        return 1;
    }

    if (frames < 0) {
        QApplication app(argc, argv);
        // The window plays sound; headless runs are silent and follow the frame count only.
        swf::sound::SoundPlayer sound;
        moviehost::SoundBridge sink(sound);
        player.setSoundSink(&sink);
        player.load(bytes, error); // again, so that the first frame's sounds play
        MovieWindow w(player);
        w.show();
        const int rc = app.exec();
        player.unload();
        player.setSoundSink(nullptr);
        return rc;
    }

    for (long f = 1; f < frames; ++f)
        player.advance();
    for (const std::string &g : gotos) {
        std::size_t colon = g.rfind(':');
        if (colon == std::string::npos) {
            std::cerr << "swfplay: --goto needs TARGET:FRAME, got " << g << "\n";
            return 2;
        }
        int frame = std::atoi(g.c_str() + colon + 1);
        player.gotoFrame(g.substr(0, colon), frame);
    }
    for (const std::string &v : gets)
        std::cout << v << '=' << player.getVariable(v).value_or("") << '\n';
    std::cout.flush();
    if (!png.empty()) {
        // Text needs a GUI application; no window is shown.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication gui(argc, argv);
        swf::render::Library library(player.version());
        if (player.parsedMovie())
            library.addMovie(*player.parsedMovie());
        const QImage image =
            swf::render::renderImage(moviehost::BuildScene(player, library), QSize(800, 600));
        if (!image.save(QString::fromStdString(png), "PNG")) {
            std::cerr << "swfplay: cannot write " << png << "\n";
            return 1;
        }
    }
    return 0;
}
