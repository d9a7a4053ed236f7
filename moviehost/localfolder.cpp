/*
 * Resolves a path requested by a movie to a file below a fixed folder and reads the whole file.
 * components() rejects absolute, colon-bearing, backslashed or parent-escaping paths and splits
 * the rest. read() then opens each component with openat, refusing symlinks, and accepts only
 * regular files of at most kMaxBytes.
 */
#include "moviehost/localfolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace moviehost {

namespace {

// The path's components when it is relative and stays below its folder.
std::optional<std::vector<std::string>> components(std::string_view url) {
    // A query or fragment names the same file.
    if (std::size_t cut = url.find_first_of("?#"); cut != std::string_view::npos)
        url = url.substr(0, cut);
    // Rejects absolute paths, any colon, backslashes and embedded NULs before splitting.
    if (url.empty() || url.front() == '/' || url.find(':') != std::string_view::npos ||
        url.find('\\') != std::string_view::npos || url.find('\0') != std::string_view::npos)
        return std::nullopt;
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Uses <= so the segment after a trailing slash is still visited: "a/b/" yields a, b and an
    // empty part that is dropped. Empty parts and "." in "a//./b" are dropped the same way.
    while (start <= url.size()) {
        std::size_t end = url.find('/', start);
        if (end == std::string_view::npos)
            end = url.size();
        std::string_view part = url.substr(start, end - start);
        if (part == "..")
            return std::nullopt;
        if (!part.empty() && part != ".")
            parts.emplace_back(part);
        start = end + 1;
    }
    if (parts.empty())
        return std::nullopt;
    return parts;
}

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

// "dir/movie.swf" gives "dir", "/movie.swf" gives "/" rather than an empty path, and "movie.swf"
// gives ".".
LocalFolder LocalFolder::ofMovie(std::string_view moviePath) {
    std::size_t slash = moviePath.rfind('/');
    if (slash == std::string_view::npos)
        return LocalFolder(".");
    return LocalFolder(std::string(slash == 0 ? "/" : moviePath.substr(0, slash)));
}

std::optional<std::vector<std::uint8_t>> LocalFolder::read(std::string_view url) const {
    const auto parts = components(url);
    if (!parts)
        return std::nullopt;
    Fd dir{::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.fd < 0)
        return std::nullopt;
    // Component by component, so that no symlink is followed anywhere below the folder.
    for (std::size_t i = 0; i + 1 < parts->size(); ++i) {
        Fd next{::openat(dir.fd, (*parts)[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
        if (next.fd < 0)
            return std::nullopt;
        // The swap hands the old directory to next, whose destructor closes it, so only the newest
        // directory descriptor stays open.
        std::swap(dir.fd, next.fd);
    }
    // O_NONBLOCK keeps the open of a FIFO or device from blocking before fstat rejects anything
    // that is not a regular file.
    Fd file{::openat(dir.fd, parts->back().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    if (file.fd < 0)
        return std::nullopt;
    struct stat st {};
    if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uint64_t>(st.st_size) > kMaxBytes)
        return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < bytes.size()) {
        ssize_t n = ::read(file.fd, bytes.data() + got, bytes.size() - got);
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    // A file that shrank after fstat ends early when read returns 0; the buffer is cut to what
    // actually arrived.
    bytes.resize(got);
    return bytes;
}

} // namespace moviehost
