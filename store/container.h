// Lesson containers as files: wrapping a SWF movie, unwrapping one, checking one. std + zlib only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace store {

// A movie's inflated size is capped when checking, so a hostile container cannot exhaust memory.
inline constexpr std::size_t kMaxMovieSize = std::size_t(256) << 20;

struct WrapResult {
    std::vector<std::uint8_t> container; // empty on error
    std::string error;                   // why the movie was refused
    std::vector<std::string> warnings;   // what was accepted but is worth knowing
    bool ok() const { return error.empty(); }
};

// A compressed (CWS) or uncompressed (FWS, compressed first) SWF movie into a container. Refuses
// anything else, LZMA movies and zlib streams that do not inflate cleanly to their end.
WrapResult wrapMovie(std::span<const std::uint8_t> movie);

// A container into the movie the store rebuilds from it ("CWS", version 6, zlib header 0x78 0x9C).
// The body is not looked at; refuses data without the magic or shorter than the header.
WrapResult unwrapContainer(std::span<const std::uint8_t> container);

struct ContainerCheck {
    std::vector<std::string> problems; // empty: a sound container
    std::uint32_t lengthField = 0;
    // The uncompressed movie ("FWS", version 6, its real length) when the body inflated.
    std::vector<std::uint8_t> movie;
    bool ok() const { return problems.empty(); }
};

// Magic, raw deflate body, the Adler-32 check value after it and the length field against the
// inflated size.
ContainerCheck checkContainer(std::span<const std::uint8_t> container,
                              std::size_t maxMovieSize = kMaxMovieSize);

} // namespace store
