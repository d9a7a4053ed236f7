// Writes the placeholder lesson library: TTKOJ<n>.qev for every lesson number into a directory.
//   make_placeholders DIR
//   make_placeholders --one NUMBER FILLER_BYTES FILE    one lesson padded with incompressible bytes
#include "lessons/library.h"
#include "lessons/placeholder.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Writes to a ".part" file and then renames it, so an interrupted run never leaves a truncated
// container under the final name.
void writeFile(const std::filesystem::path &path, const std::vector<std::uint8_t> &bytes) {
    const std::filesystem::path tmp = path.string() + ".part";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.close();
        // The stream state is checked after close(), so a failed flush is caught as well.
        if (!out)
            throw std::runtime_error("cannot write " + tmp.string());
    }
    std::filesystem::rename(tmp, path);
}

} // namespace

int main(int argc, char **argv) {
    try {
        // argv[2] is the lesson number and argv[3] the filler byte count; stoi and stoul throw on
        // non-numbers, which the catch below reports with exit code 1.
        if (argc == 5 && std::string(argv[1]) == "--one") {
            lessons::PlaceholderLesson l = lessons::placeholderLesson(std::stoi(argv[2]));
            l.fillerBytes = std::stoul(argv[3]);
            writeFile(argv[4], lessons::placeholderContainer(l));
            return 0;
        }
        if (argc != 2) {
            std::fprintf(stderr, "usage: make_placeholders DIR | --one NUMBER FILLER_BYTES FILE\n");
            return 2;
        }
        const std::filesystem::path dir = argv[1];
        // Creates the directory and its parents if needed; each container is then written through
        // writeFile's rename.
        std::filesystem::create_directories(dir);
        for (int n : lessons::lessonNumbers())
            writeFile(dir / lessons::containerFileName(n),
                      lessons::placeholderContainer(lessons::placeholderLesson(n)));
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "make_placeholders: %s\n", e.what());
        return 1;
    }
}
