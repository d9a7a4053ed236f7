/*
 * Converts between SWF movies and lesson containers and checks containers, using zlib. A container
 * is the magic, a little-endian length field at offset 6, then a raw deflate body followed by the
 * big-endian Adler-32 of the inflated data. The length field counts the uncompressed movie
 * including its 8-byte SWF header. wrapMovie builds a container from a CWS movie by keeping its
 * zlib stream, or from an FWS movie by compressing the body first. checkContainer goes the other
 * way: it inflates the body, checks it against the trailer and the length field, and rebuilds an
 * FWS movie.
 */
#include "store/container.h"

#include "store/header.h"

#include <algorithm>
#include <cstdio>
#include <zlib.h>

namespace store {

namespace {

std::uint32_t readLe32(const std::uint8_t *p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

// The Adler-32 trailer after the deflate data is big-endian, as zlib writes it, while the SWF and
// container length fields are little-endian.
std::uint32_t readBe32(const std::uint8_t *p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
           std::uint32_t(p[3]);
}

void writeLe32(std::uint8_t *p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Example: 0x1A2B gives "0x00001A2B".
std::string hex32(std::uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(v));
    return buf;
}

struct Inflated {
    std::vector<std::uint8_t> data;
    std::size_t consumed = 0; // input bytes up to the end of the stream
    std::string error;        // empty when the stream ended cleanly
};

// Inflates a zlib stream (windowBits 15) or a raw deflate stream (-15) up to its end.
Inflated inflateStream(std::span<const std::uint8_t> in, int windowBits, std::size_t maxSize) {
    Inflated out;
    z_stream zs{};
    if (inflateInit2(&zs, windowBits) != Z_OK) {
        out.error = "zlib could not be initialised";
        return out;
    }
    zs.next_in = const_cast<Bytef *>(in.data());
    // avail_in is a uInt, so input past UINT32_MAX bytes is never fed; the stream then fails to
    // end and reports a truncated body.
    zs.avail_in = static_cast<uInt>(std::min<std::size_t>(in.size(), UINT32_MAX));
    std::uint8_t buf[65536];
    int rc;
    // Each round drains at most 64 KiB of output. inflate returns Z_OK while it makes progress,
    // Z_STREAM_END at the stream's end, and Z_BUF_ERROR when the input runs out first.
    do {
        zs.next_out = buf;
        zs.avail_out = sizeof buf;
        rc = inflate(&zs, Z_NO_FLUSH);
        const std::size_t got = sizeof buf - zs.avail_out;
        // Checked before appending, so data never grows past maxSize.
        if (out.data.size() + got > maxSize) {
            out.error = "the movie inflates to more than " + std::to_string(maxSize) + " bytes";
            break;
        }
        out.data.insert(out.data.end(), buf, buf + got);
    } while (rc == Z_OK);
    if (out.error.empty() && rc != Z_STREAM_END) {
        if (rc == Z_BUF_ERROR)
            out.error = "the compressed body is truncated (the deflate stream does not end)";
        else if (rc == Z_NEED_DICT)
            out.error = "the zlib stream needs a preset dictionary";
        else
            out.error = std::string("the compressed body is no deflate stream (") +
                        (zs.msg ? zs.msg : "zlib error " + std::to_string(rc)) + ")";
    }
    // total_in stops at the stream's end even when input remains, so callers compare it with the
    // input size to find trailing bytes.
    out.consumed = zs.total_in;
    inflateEnd(&zs);
    return out;
}

std::vector<std::uint8_t> containerFromZlib(std::uint32_t movieLength,
                                            std::span<const std::uint8_t> zlibStream) {
    // Example: a 100-byte zlib stream gives the header plus 98 bytes. The 2-byte zlib header is
    // dropped; the deflate data and its Adler-32 trailer are kept.
    std::vector<std::uint8_t> c(kContainerHeaderSize + zlibStream.size() - 2);
    std::copy_n(kContainerMagic, kContainerMagicSize, c.begin());
    writeLe32(c.data() + 6, movieLength);
    std::copy(zlibStream.begin() + 2, zlibStream.end(), c.begin() + kContainerHeaderSize);
    return c;
}

} // namespace

WrapResult wrapMovie(std::span<const std::uint8_t> movie) {
    WrapResult r;
    if (movie.size() < 8 || movie[1] != 'W' || movie[2] != 'S' ||
        (movie[0] != 'F' && movie[0] != 'C' && movie[0] != 'Z')) {
        r.error = "no SWF movie (it does not start with FWS or CWS)";
        return r;
    }
    if (movie[0] == 'Z') {
        r.error = "an LZMA-compressed (ZWS) movie cannot be wrapped; save it as CWS or FWS";
        return r;
    }
    // A different SWF version is accepted with a warning only.
    if (movie[3] != kMovieVersion)
        r.warnings.push_back("SWF version " + std::to_string(movie[3]) +
                             "; the reader plays every lesson as version 6");
    const std::uint32_t declared = readLe32(movie.data() + 4);

    if (movie[0] == 'F') {
        const std::span<const std::uint8_t> body = movie.subspan(8);
        if (body.size() > kMaxMovieSize) {
            r.error = "the movie is larger than " + std::to_string(kMaxMovieSize >> 20) + " MiB";
            return r;
        }
        // For FWS the container gets the file's real size, header included, whatever the header
        // declared; a 1000-byte file with a 992-byte body gets 1000.
        const auto length = static_cast<std::uint32_t>(movie.size());
        if (declared != length)
            r.warnings.push_back("the header's file length " + std::to_string(declared) +
                                 " is not the file's " + std::to_string(length) +
                                 " bytes; the container gets " + std::to_string(length));
        // compress2 writes a whole zlib stream (header, deflate data, Adler-32), which is the
        // shape containerFromZlib expects.
        uLongf zsize = compressBound(static_cast<uLong>(body.size()));
        std::vector<std::uint8_t> z(zsize);
        if (compress2(z.data(), &zsize, body.data(), static_cast<uLong>(body.size()), Z_BEST_COMPRESSION) !=
            Z_OK) {
            r.error = "zlib could not compress the movie";
            return r;
        }
        z.resize(zsize);
        r.container = containerFromZlib(length, z);
        return r;
    }

    if (movie.size() < kContainerHeaderSize + 4) {
        r.error = "the compressed movie is truncated";
        return r;
    }
    const std::span<const std::uint8_t> stream = movie.subspan(8);
    // With windowBits 15 zlib itself checks the stream's header and its Adler-32 trailer.
    const Inflated inflated = inflateStream(stream, 15, kMaxMovieSize);
    if (!inflated.error.empty()) {
        r.error = inflated.error;
        return r;
    }
    if (inflated.consumed != stream.size()) {
        r.error =
            std::to_string(stream.size() - inflated.consumed) + " bytes follow the end of the zlib stream";
        return r;
    }
    // The 8 header bytes are not in the stream, so they are added: 992 inflated bytes give a
    // length of 1000.
    const auto length = static_cast<std::uint32_t>(8 + inflated.data.size());
    if (declared != length)
        r.warnings.push_back("the header's file length " + std::to_string(declared) +
                             " is not the inflated " + std::to_string(length) +
                             " bytes; the container gets " + std::to_string(length));
    // The movie's own stream is reused without recompressing.
    r.container = containerFromZlib(length, stream);
    return r;
}

WrapResult unwrapContainer(std::span<const std::uint8_t> container) {
    WrapResult r;
    if (!isLessonContainer(container.data(), container.size())) {
        r.error = container.size() < kContainerHeaderSize
                      ? "too short for a lesson container"
                      : "no lesson container (the magic QEVKOJ is missing)";
        return r;
    }
    r.container.assign(container.begin(), container.end());
    rewriteAsMovieHeader(r.container.data());
    return r;
}

ContainerCheck checkContainer(std::span<const std::uint8_t> container, std::size_t maxMovieSize) {
    ContainerCheck c;
    // The magic is tested before the size, so short data without the magic reports the missing
    // magic.
    if (container.size() < kContainerMagicSize ||
        !std::equal(container.begin(), container.begin() + kContainerMagicSize, kContainerMagic)) {
        c.problems.push_back("the magic QEVKOJ is missing");
        return c;
    }
    if (container.size() < kContainerHeaderSize + 4) {
        c.problems.push_back("too short for a lesson container (" + std::to_string(container.size()) +
                             " bytes)");
        return c;
    }
    // Filled before inflating, so callers see the field even when the body fails.
    c.lengthField = readLe32(container.data() + 6);

    const std::span<const std::uint8_t> body = container.subspan(kContainerHeaderSize);
    // Raw deflate (-15) because the container has no zlib header; zlib then checks no Adler-32,
    // which is done by hand below.
    const Inflated inflated = inflateStream(body, -15, maxMovieSize);
    if (!inflated.error.empty()) {
        c.problems.push_back(inflated.error);
        return c;
    }
    // The bytes left after the deflate data should be exactly the 4-byte check value.
    const std::size_t after = body.size() - inflated.consumed;
    if (after < 4) {
        c.problems.push_back("the Adler-32 check value after the compressed body is missing");
    } else {
        const std::uint32_t stored = readBe32(body.data() + inflated.consumed);
        // adler32(0, nullptr, 0) yields the checksum's initial value, so this is the checksum of
        // the whole inflated movie.
        const auto computed = static_cast<std::uint32_t>(
            adler32(adler32(0, nullptr, 0), inflated.data.data(), static_cast<uInt>(inflated.data.size())));
        if (stored != computed)
            c.problems.push_back("the Adler-32 check value " + hex32(stored) +
                                 " is not the inflated movie's " + hex32(computed));
        if (after > 4)
            c.problems.push_back(std::to_string(after - 4) + " bytes follow the check value");
    }
    // Computed in 64 bits, so 8 plus a large inflated size cannot wrap before the comparison.
    const std::uint64_t length = 8 + std::uint64_t(inflated.data.size());
    if (c.lengthField != length)
        c.problems.push_back("the length field " + std::to_string(c.lengthField) + " is not the movie's " +
                             std::to_string(length) + " bytes");

    // The FWS movie is rebuilt whenever the body inflated, even if other problems were found, and
    // always carries its real length.
    c.movie.reserve(8 + inflated.data.size());
    c.movie.insert(c.movie.end(), {'F', 'W', 'S', kMovieVersion, 0, 0, 0, 0});
    writeLe32(c.movie.data() + 4, static_cast<std::uint32_t>(length));
    c.movie.insert(c.movie.end(), inflated.data.begin(), inflated.data.end());
    return c;
}

} // namespace store
