// lessonc: compiles lesson sources into SWF 6 lesson movies.
#include "tools/lessonc/compiler.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Every usage error in main returns this status 2.
int usage() {
    std::fprintf(stderr,
                 "usage: lessonc [--font NAME|FILE] [--assets DIR]... SOURCE -o MOVIE.swf\n"
                 "       lessonc [--font NAME|FILE] [--assets DIR]... --out-dir DIR SOURCE...\n"
                 "The second form writes DIR/ttkoj<number>.swf for every source.\n"
                 "--start-page N makes the page clip open on page N (to preview a page in any player).\n");
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv); // image format plug-ins
    lessonc::CompileOptions options;
    std::string output, outDir;
    std::vector<std::string> sources;
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the argument after the option and advances i past it; an option at the end of the
        // command line ends the program with status 2.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "lessonc: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "-o")
            output = value();
        else if (a == "--out-dir")
            outDir = value();
        else if (a == "--font")
            options.font = value();
        else if (a == "--assets")
            options.assetDirs.push_back(value());
        else if (a == "--start-page")
            options.startPage = std::atoi(value().c_str());
        else if (a == "-v" || a == "--verbose")
            verbose = true;
        else if (a == "-h" || a == "--help")
            return usage();
        else if (!a.empty() && a[0] == '-')
            return usage();
        else
            sources.push_back(a);
    }
    // Exactly one of -o and --out-dir must be given, and -o allows only a single source.
    if (sources.empty() || output.empty() == outDir.empty() || (!output.empty() && sources.size() != 1))
        return usage();
    int failed = 0;
    // Each source is parsed, compiled and written on its own; an error is printed and counted, and
    // the next source is still tried.
    for (const std::string &source : sources) {
        try {
            lessonc::Lesson lesson = lessonc::parseLessonFile(source);
            lessonc::CompiledLesson movie = lessonc::compileLesson(lesson, options);
            std::string path =
                !output.empty() ? output : outDir + "/ttkoj" + std::to_string(*lesson.number) + ".swf";
            lessonc::writeFileAtomically(path, movie.swf);
            if (verbose)
                std::printf("%s: %d pages, %d glyphs, %zu bytes\n", path.c_str(), movie.pages, movie.glyphs,
                            movie.swf.size());
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s\n", e.what());
            ++failed;
        }
    }
    // Status 1 when any source failed, even if others were written.
    return failed ? 1 : 0;
}
