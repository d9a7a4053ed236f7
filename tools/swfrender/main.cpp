// swfrender: draws one frame of a movie's root timeline (placements only, no scripts) to a PNG.
#include "swf/render/renderer.h"
#include "swf/render/timeline.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

int usage() {
    std::fprintf(stderr, "usage: swfrender IN.swf OUT.png [--frame N] [--width W] [--height H] [--dpr D]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    // Defaults to the offscreen platform so it runs without a display; a platform already set in
    // the environment is kept.
    if (!std::getenv("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::vector<std::string> positional;
    int frame = 1, width = 800, height = 600;
    double dpr = 1;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Consumes the next argument; at the end of the list it yields nullptr, so a trailing flag
        // without a value falls through to usage.
        auto value = [&]() -> const char * { return i + 1 < argc ? argv[++i] : nullptr; };
        const char *v = nullptr;
        // Values go through atoi/atof, so a non-numeric width or height reads as 0 and is rejected
        // below.
        if (a == "--frame" && (v = value()))
            frame = std::atoi(v);
        else if (a == "--width" && (v = value()))
            width = std::atoi(v);
        else if (a == "--height" && (v = value()))
            height = std::atoi(v);
        else if (a == "--dpr" && (v = value()))
            dpr = std::atof(v);
        else if (!a.starts_with("--"))
            positional.push_back(a);
        else
            return usage();
    }
    // Exactly an input and an output path, sizes 1 to 16384 and a ratio in (0, 8] are accepted;
    // anything else exits with 2.
    if (positional.size() != 2 || width <= 0 || height <= 0 || width > 16384 || height > 16384 || dpr <= 0 ||
        dpr > 8)
        return usage();
    std::ifstream in(positional[0], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "swfrender: cannot read %s\n", positional[0].c_str());
        return 1;
    }
    // The whole file is read into memory before parsing.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    swf::format::ParseOptions options;
    options.lenient = true;
    auto movie = swf::format::parseMovie(bytes, options);
    // The parse error names the failing tag code and byte offset, exiting with 1.
    if (!movie.ok()) {
        std::fprintf(stderr, "swfrender: %s: %s (tag %d, offset %zu)\n", positional[0].c_str(),
                     movie.error().what.c_str(), movie.error().tagCode, movie.error().offset);
        return 1;
    }
    swf::render::Library library;
    library.addMovie(*movie);
    // The library is filled with the movie's characters first, since the scene at the chosen frame
    // is built from them.
    const swf::render::Scene scene = swf::render::sceneAtFrame(*movie, library, frame);
    QImage image = swf::render::renderImage(scene, QSize(width, height), dpr);
    // Exit codes are 0 on success, 1 when reading, parsing or writing fails, and 2 for bad
    // arguments.
    if (!image.save(QString::fromStdString(positional[1]), "PNG")) {
        std::fprintf(stderr, "swfrender: cannot write %s\n", positional[1].c_str());
        return 1;
    }
    return 0;
}
