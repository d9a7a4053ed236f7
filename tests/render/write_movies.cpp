// Writes the renderer test movies and the batch lists for the reference renderer:
//   render_write_movies OUTDIR   ->  OUTDIR/NAME.swf, OUTDIR/batch-{none,sans,song}.tsv
#include "render/movies.h"

#include <QGuiApplication>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    // Exit code 2 signals wrong usage.
    if (argc != 2) {
        std::fprintf(stderr, "usage: render_write_movies OUTDIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    // The names array follows the enum order None, Sans, Song, so RefFonts(i) for i in 0..2 pairs
    // each list with its file.
    std::map<render_test::RefFonts, std::ofstream> lists;
    const char *names[] = {"none", "sans", "song"};
    for (int i = 0; i < 3; ++i)
        lists[render_test::RefFonts(i)].open(dir + "/batch-" + names[i] + ".tsv");
    for (const auto &c : render_test::movieCases()) {
        const auto bytes = c.build();
        std::ofstream out(dir + "/" + c.name + ".swf", std::ios::binary);
        out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
        // Each movie is listed only in the batch of its fonts, as tab-separated fields: movie
        // path, picture path, and the frame to show.
        lists[c.fonts] << dir << "/" << c.name << ".swf\t" << dir << "/" << c.name
                       << ".png\tframes=" << c.frame << "\n";
        std::printf("%s.swf %zu bytes\n", c.name.c_str(), bytes.size());
    }
    return 0;
}
