// swfplay: the movie engine on its own.
//
//   swfplay [--size WxH | --native] [movie.swf]   the player window (see playerwindow.h)
//   swfplay --lesson FILE                          the lesson preview of a SWF or a lesson container
//   swfplay --frames N [--trace] [--goto TARGET:FRAME]... [--get VAR]... [--png OUT.png]
//           [--clock frames|real] [--size WxH | --native] movie.swf
//   swfplay --version
//
// The picture is 800x600 unless --size gives another, or --native asks for the movie's own stage
// size at scale 1; in the window --size sets the stage area (the movie fitted into it) and
// --native shows the movie at 100 %.
//
// --input FILE replays recorded input (a JSON array of events, see inputreplay.h) while the N
// frames play: the events between two waits arrive before the next frame.
//
// --allow-local lets the movie load files from its own folder (loadMovie, loadVariables,
// LoadVars, XML); without it the movie loads nothing.
//
// --codepage NAME (windows-1252, GBK, 936, SHIFT_JIS ...) is the code page of the system the
// movie is played as if on: the text of SWF 5 movies is read in it. Without it, the code page of
// the locale (GBK on a zh_CN one, windows-1252 on a Western one). The lesson preview is the
// reader's own control and reads as the reader does. trace() output is UTF-8 whatever the movie.
//
// Headless: runs N frames at full speed, printing trace() output one line per call; then applies
// the gotos in order (frames counted from 0, the frame's scripts run); then prints VAR=value per
// --get. getTimer follows the frames played at the movie's rate, or with --clock real the wall
// clock as in the window. Exit code 0 when the movie loaded whole, 3 when it was truncated or had
// tags that could not be read (what was read plays, with a warning on standard error), 1 when it
// could not be loaded at all, 2 for a usage error.
#include "moviehost/localfolder.h"
#include "moviehost/scenebuilder.h"
#include "swf/display/player.h"
#include "swf/format/strings.h"
#include "swf/render/renderer.h"
#include "tools/swfplay/codepage.h"
#include "tools/swfplay/inputreplay.h"
#include "tools/swfplay/loadreport.h"
#include "tools/swfplay/stageinput.h"
#include "tools/swfplay/windows.h"

#include <QGuiApplication>
#include <QImage>

#include <algorithm>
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
        << "usage: swfplay [--size WxH | --native] [--allow-local] [--codepage NAME] [movie.swf]\n"
           "       swfplay --lesson MOVIE.swf|LESSON.qev\n"
           "       swfplay [--allow-local] [--codepage NAME] --frames N [--trace] [--goto TARGET:FRAME]... "
           "[--get VAR]... [--input EVENTS.json] [--png OUT.png] "
           "[--clock frames|real] [--size WxH | --native] movie.swf\n"
           "       swfplay --version\n";
    return 2;
}

bool readFile(const std::string &path, std::vector<std::uint8_t> &out) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// "WxH" with both sides from 1 to 16384 pixels.
bool parseSize(const std::string &v, QSize &out) {
    char *end = nullptr;
    const long w = std::strtol(v.c_str(), &end, 10);
    if (!end || (*end != 'x' && *end != 'X'))
        return false;
    const char *h0 = end + 1;
    const long h = std::strtol(h0, &end, 10);
    if (end == h0 || *end)
        return false;
    if (w < 1 || h < 1 || w > 16384 || h > 16384)
        return false;
    out = QSize(int(w), int(h));
    return true;
}

// The stage at scale 1: twips to whole pixels, at least one.
QSize nativeSize(const swf::display::Player &player) {
    const auto *movie = player.movie();
    if (!movie)
        return QSize(800, 600);
    const auto &r = movie->frameSize;
    auto px = [](long twips) { return int(std::clamp((twips + 19) / 20, 1L, 16384L)); };
    return QSize(px(long(r.xMax) - r.xMin), px(long(r.yMax) - r.yMin));
}

} // namespace

// Headless exit codes.
constexpr int kExitDamaged = 3;

int main(int argc, char **argv) {
    long frames = -1;
    bool realClock = false;
    bool trace = false;
    bool allowLocal = false;
    std::vector<std::string> gotos, gets;
    std::string png, movie, lesson, input;
    QSize size(800, 600);
    bool native = false, sized = false;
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
        } else if (a == "--allow-local") {
            allowLocal = true;
        } else if (a == "--trace") {
            trace = true;
        } else if (a == "--goto") {
            gotos.push_back(value("--goto"));
        } else if (a == "--get") {
            gets.push_back(value("--get"));
        } else if (a == "--input") {
            input = value("--input");
        } else if (a == "--png") {
            png = value("--png");
        } else if (a == "--size") {
            if (!parseSize(value("--size"), size))
                return usage("--size needs WxH, e.g. 640x480");
            sized = true;
        } else if (a == "--native") {
            native = true;
        } else if (a == "--lesson") {
            lesson = value("--lesson");
        } else if (a == "--clock") {
            const std::string v = value("--clock");
            if (v != "frames" && v != "real")
                return usage("--clock takes frames or real");
            realClock = v == "real";
        } else if (a == "--version") {
            std::cout << "swfplay " << SWFPLAY_VERSION << "\n";
            return 0;
        } else if (a == "--codepage") {
            const std::string name = value("--codepage");
            const auto cp = swf::format::CodePage::named(name);
            if (!cp)
                return usage(("unknown code page " + name).c_str());
            swfplay::setCodePage(*cp);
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
    if (!lesson.empty()) {
        if (frames >= 0 || !movie.empty())
            return usage("--lesson takes no other movie and no --frames");
        return swfplay::runLessonPreview(argc, argv, QString::fromStdString(lesson));
    }
    if (native && sized)
        return usage("--size and --native exclude each other");
    if (frames < 0) {
        const auto stage = native  ? swfplay::StageChoice::Native
                           : sized ? swfplay::StageChoice::Sized
                                   : swfplay::StageChoice::Default;
        return swfplay::runPlayerWindow(argc, argv, QString::fromStdString(movie), stage, size, allowLocal);
    }
    if (movie.empty())
        return usage("no movie given");

    std::vector<std::uint8_t> bytes;
    if (!readFile(movie, bytes)) {
        std::cerr << "swfplay: cannot read " << movie << "\n";
        return 1;
    }
    std::vector<swfplay::InputEvent> events;
    if (!input.empty()) {
        std::vector<std::uint8_t> json;
        if (!readFile(input, json)) {
            std::cerr << "swfplay: cannot read " << input << "\n";
            return 1;
        }
        QString why;
        auto parsed = swfplay::parseInput(
            QByteArray(reinterpret_cast<const char *>(json.data()), qsizetype(json.size())), why);
        if (!parsed) {
            std::cerr << "swfplay: " << input << ": " << why.toStdString() << "\n";
            return 1;
        }
        events = std::move(*parsed);
    }
    // Text fields measure and draw with the system's fonts, which need a GUI application; no
    // window is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication gui(argc, argv);
    swf::display::Player player;
    player.codePage = swfplay::codePage();
    player.setTextMeasure(moviehost::deviceTextMeasure());
    player.setLineHeight(moviehost::deviceLineHeight());
    player.quitOnFsCommand = true;
    // The movie's own file name, which it may load again from its folder.
    player.movieUrl = movie.substr(movie.rfind('/') + 1);
    player.frameClock = !realClock;
    if (allowLocal)
        player.setFetch([folder = moviehost::LocalFolder::ofMovie(movie)](std::string_view url) {
            return folder.read(url);
        });
    // The player's log is UTF-8 text whatever the movie's version.
    if (trace)
        player.setTraceHandler([](const std::string &line) { std::cout << line << '\n'; });
    if (std::getenv("SWFPLAY_LOG"))
        player.setLogHandler([](const std::string &line) { std::cerr << "log: " << line << '\n'; });
    // Authors must learn that the engine stopped their scripts, with or without the log.
    player.setStopHandler([](const std::string &why) { std::cerr << "swfplay: " << why << '\n'; });
    std::string error;
    // The first frame runs while loading.
    if (!player.load(bytes, error)) {
        std::cerr << "swfplay: " << movie << ": " << error << "\n";
        if (bytes.size() >= 6 && std::equal(bytes.begin(), bytes.begin() + 6, "QEVKOJ"))
            std::cerr << "swfplay: " << movie << " is a lesson container; swfplay --lesson " << movie
                      << " previews it\n";
        return 1;
    }

    // What was read plays; the author learns what was not.
    const std::string damage = swfplay::describeDamage(player);
    if (!damage.empty())
        std::cerr << "swfplay: " << movie << ": warning: " << damage << "\n";

    // Shapes take the pointer where they are filled, as the renderer draws them.
    swf::render::Library hitLibrary(player.version());
    if (player.parsedMovie())
        hitLibrary.addMovie(*player.parsedMovie());
    swfplay::installHitTest(player, hitLibrary);
    std::string clipboard;
    swfplay::replayInput(player, events, frames, clipboard);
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
        swf::render::Library library(player.version(), player.codePage);
        if (player.parsedMovie())
            library.addMovie(*player.parsedMovie());
        const QImage image = swf::render::renderImage(moviehost::BuildScene(player, library),
                                                      native ? nativeSize(player) : size);
        if (!image.save(QString::fromStdString(png), "PNG")) {
            std::cerr << "swfplay: cannot write " << png << "\n";
            return 1;
        }
    }
    return damage.empty() ? 0 : kExitDamaged;
}
