// The 10-byte lesson container header and the compressed-SWF header the store puts in its place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace store {

inline constexpr std::size_t kContainerHeaderSize = 10;
inline constexpr std::size_t kContainerMagicSize = 6;
inline constexpr char kContainerMagic[kContainerMagicSize + 1] = "QEVKOJ";

// The movie version and zlib header bytes every rebuilt movie gets.
inline constexpr std::uint8_t kMovieVersion = 6;
inline constexpr std::uint8_t kZlibCmf = 0x78;
inline constexpr std::uint8_t kZlibFlg = 0x9C;

// True when the data starts with the magic, byte for byte and case-sensitive, and holds a whole
// header. Reads nothing past `size`.
inline bool isLessonContainer(const std::uint8_t *data, std::size_t size) {
    return size >= kContainerHeaderSize && std::memcmp(data, kContainerMagic, kContainerMagicSize) == 0;
}

// Turns the container header at `header` (10 bytes) into a compressed-SWF header in place: "CWS",
// version 6, the movie length from container bytes 6-9 unchanged, zlib header 0x78 0x9C.
inline void rewriteAsMovieHeader(std::uint8_t *header) {
    std::uint8_t length[4];
    std::memcpy(length, header + 6, 4);
    header[0] = 'C';
    header[1] = 'W';
    header[2] = 'S';
    header[3] = kMovieVersion;
    std::memcpy(header + 4, length, 4);
    header[8] = kZlibCmf;
    header[9] = kZlibFlg;
}

} // namespace store
