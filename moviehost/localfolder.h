// Files a movie may load when its author allows it (swfplay --allow-local): plain names or
// relative paths below the movie's own folder, no symlink on the way, at most kMaxBytes. The
// reader's movie player control never installs one, so lesson movies load nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace moviehost {

class LocalFolder {
public:
    static constexpr std::size_t kMaxBytes = 16 * 1024 * 1024;
    explicit LocalFolder(std::string folder) : m_folder(std::move(folder)) {}
    // The folder of a movie file ("." for a bare name).
    static LocalFolder ofMovie(std::string_view moviePath);
    // The file's bytes; nullopt for anything else, as for a file that is not there.
    std::optional<std::vector<std::uint8_t>> read(std::string_view url) const;

private:
    std::string m_folder;
};

} // namespace moviehost
