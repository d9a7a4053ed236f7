// qevpack: lesson containers for the people who make lessons.
//   qevpack wrap movie.swf lesson.qev       an FWS movie is compressed first
//   qevpack unwrap lesson.qev movie.swf     the movie the reader rebuilds (CWS, version 6)
//   qevpack check lesson.qev...             one line a file; exit status 1 when any is bad
#include "store/container.h"
#include "store/contract.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

// Exit status 2 marks a wrong command line; file and conversion failures return 1.
int usage() {
    std::fprintf(stderr, "usage: qevpack wrap MOVIE.swf LESSON.qev\n"
                         "       qevpack unwrap LESSON.qev MOVIE.swf\n"
                         "       qevpack check LESSON.qev...\n");
    return 2;
}

// Reads the whole file as bytes; on failure, error is set to the errno message when the file won't
// open, or to "read error" when reading fails.
std::optional<std::vector<std::uint8_t>> readFile(const std::string &path, std::string &error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    // Reading to the end sets eof and fail, so only bad() marks a real read failure; the extra
    // parentheses keep this a variable rather than a function declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = "read error";
        return std::nullopt;
    }
    return bytes;
}

// Truncates the target. The write is skipped when opening fails, and the stream is tested after
// close so that a failed open, write or flush all report. Unlike readFile, it prints its own
// message.
bool writeFile(const std::string &path, const std::vector<std::uint8_t> &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out)
        out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "qevpack: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

// Shared by wrap and unwrap. Warnings are printed even when the conversion fails, and the output
// is written only on success.
int convert(const std::string &from, const std::string &to, bool wrap) {
    std::string error;
    const auto in = readFile(from, error);
    if (!in) {
        std::fprintf(stderr, "qevpack: cannot read %s: %s\n", from.c_str(), error.c_str());
        return 1;
    }
    const store::WrapResult r = wrap ? store::wrapMovie(*in) : store::unwrapContainer(*in);
    for (const std::string &w : r.warnings)
        std::fprintf(stderr, "qevpack: %s: warning: %s\n", from.c_str(), w.c_str());
    if (!r.ok()) {
        std::fprintf(stderr, "qevpack: %s: %s\n", from.c_str(), r.error.c_str());
        return 1;
    }
    return writeFile(to, r.container) ? 0 : 1;
}

// Goes on past bad files, printing one line each on stdout; an unreadable file counts as bad
// without being checked.
int check(const std::vector<std::string> &files) {
    int bad = 0;
    for (const std::string &file : files) {
        std::string error;
        const auto in = readFile(file, error);
        if (!in) {
            std::printf("%s: bad: cannot read: %s\n", file.c_str(), error.c_str());
            ++bad;
            continue;
        }
        const store::LessonCheck lesson = store::checkLesson(*in);
        std::printf("%s: %s\n", file.c_str(), store::verdictLine(lesson, in->size()).c_str());
        if (!lesson.ok())
            ++bad;
    }
    return bad > 0 ? 1 : 0;
}

} // namespace

// Wrap and unwrap need exactly two paths and check at least one; anything else prints the usage.
int main(int argc, char **argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "wrap")
        return convert(args[1], args[2], true);
    if (args.size() == 3 && args[0] == "unwrap")
        return convert(args[1], args[2], false);
    if (args.size() >= 2 && args[0] == "check")
        return check({args.begin() + 1, args.end()});
    return usage();
}
