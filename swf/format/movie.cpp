/*
 * Reads and writes whole SWF files. parseMovie hands an FWS file straight to parseUncompressed.
 * Any other file first goes through uncompressMovie, which checks the signature and inflates a CWS
 * body under a size cap, passing a truncated-stream warning along. parseUncompressed reads the
 * header fields, parses the root tag list, and records a Truncation when End is missing and the
 * data shows a cut. writeMovie builds the same layout, taking the length from the uncompressed
 * body and deflating only afterwards.
 */
#include "swf/format/movie.h"

#include "swf/format/bitmaps.h"
#include "swf/format/bytes.h"
#include "swf/format/detail.h"

#include <algorithm>

namespace swf::format {

ParseResult<std::vector<std::uint8_t>>
uncompressMovie(std::span<const std::uint8_t> file, std::vector<ParseError> *warnings, std::size_t maxSize) {
    if (file.size() < 8)
        return ParseError{"file too short for a SWF header", kNoTag, 0};
    if (file[1] != 'W' || file[2] != 'S' || (file[0] != 'F' && file[0] != 'C' && file[0] != 'Z'))
        return ParseError{"not a SWF file (bad signature)", kNoTag, 0};
    if (file[0] == 'Z')
        return ParseError{"LZMA-compressed SWF (ZWS) is not supported", kNoTag, 0};
    // An FWS file is copied whole, with no check against its declared length.
    if (file[0] == 'F')
        return std::vector<std::uint8_t>(file.begin(), file.end());
    std::uint32_t declared =
        static_cast<std::uint32_t>(file[4]) | (static_cast<std::uint32_t>(file[5]) << 8) |
        (static_cast<std::uint32_t>(file[6]) << 16) | (static_cast<std::uint32_t>(file[7]) << 24);
    // The declared length counts the 8-byte header, so both cap and hint leave it out: with a
    // declared 1000 bytes, the hint is 992. A declared length of 8 or less gives a hint of 0.
    std::size_t cap = maxSize > 8 ? maxSize - 8 : 0;
    std::size_t hint = std::min<std::size_t>(declared > 8 ? declared - 8 : 0, cap);
    // The header keeps version and declared length, with the signature's first byte set to 'F', so
    // the uncompressed file reads as FWS.
    const std::uint8_t header[8] = {'F', file[1], file[2], file[3], file[4], file[5], file[6], file[7]};
    Inflated body = inflateZlibPartial(file.subspan(8), cap, hint, header);
    if (body.overflow)
        return ParseError{"uncompressed movie larger than " + std::to_string(maxSize) + " bytes", kNoTag, 8};
    // A cut stream is not an error: the inflated part is returned, and this warning is what later
    // lets parseUncompressed mark the movie as cut.
    if (body.truncated && warnings)
        warnings->push_back(ParseError{"zlib stream truncated or corrupt; using what inflated", kNoTag, 8});
    return std::move(body.data);
}

namespace {

// Whether the root's tag list stops inside a tag: a header or a body cut by the end of the data.
bool tagsCut(std::span<const std::uint8_t> data) {
    std::size_t pos = 0;
    while (pos < data.size()) {
        if (data.size() - pos < 2)
            return true;
        // Little-endian 16 bits, with the code in the upper 10 bits and the length in the lower 6;
        // a length of 0x3F means a 32-bit length follows. Bytes 0x40 0x00 give code 1, length 0.
        const std::size_t h = data[pos] | (data[pos + 1] << 8);
        std::size_t len = h & 0x3F;
        pos += 2;
        if (len == 0x3F) {
            if (data.size() - pos < 4)
                return true;
            len = static_cast<std::size_t>(data[pos]) | (static_cast<std::size_t>(data[pos + 1]) << 8) |
                  (static_cast<std::size_t>(data[pos + 2]) << 16) |
                  (static_cast<std::size_t>(data[pos + 3]) << 24);
            pos += 4;
        }
        // Code 0 is End, and nothing after it is checked; the long length is read first, so a
        // long-form End header that is cut short still counts as cut.
        if ((h >> 6) == 0)
            return false;
        // Comparing against the remaining bytes keeps a huge 32-bit length from overflowing pos.
        if (len > data.size() - pos)
            return true;
        pos += len;
    }
    return false;
}

ParseResult<Movie> parseUncompressed(std::span<const std::uint8_t> file, Compression compression,
                                     const ParseOptions &options, std::vector<ParseError> warnings) {
    // Only uncompressMovie's truncated-stream warning can arrive here, so any incoming warning
    // means the zlib stream was cut.
    const bool streamCut = !warnings.empty();
    Movie m;
    m.warnings = std::move(warnings);
    m.header.compression = compression;
    m.header.version = file[3];
    m.header.fileLength = static_cast<std::uint32_t>(file[4]) | (static_cast<std::uint32_t>(file[5]) << 8) |
                          (static_cast<std::uint32_t>(file[6]) << 16) |
                          (static_cast<std::uint32_t>(file[7]) << 24);
    // The reader starts at 0 and skips the header, so its offsets, and the errors that carry them,
    // are positions in the uncompressed file.
    Reader r(file, 0, m.header.version, &options.codePage);
    r.skip(8);
    try {
        m.header.frameSize = r.rect();
        m.header.frameRate = r.u16();
        m.header.frameCount = r.u16();
    } catch (const ReadError &e) {
        return ParseError{"truncated movie header: " + e.what, kNoTag, e.offset};
    }
    TagContext ctx;
    ctx.version = m.header.version;
    ctx.offset = r.absPos();
    ctx.lenient = options.lenient;
    ctx.codePage = &options.codePage;
    const auto body = r.rest();
    auto tags = parseTags(body, ctx, &m.warnings);
    // A tag error that parseTags does not tolerate fails the whole movie, and the header already
    // read is lost.
    if (!tags)
        return tags.error();
    m.tags = std::move(*tags);
    const bool hasEnd = !m.tags.empty() && std::holds_alternative<End>(m.tags.back());
    // A movie without End is an authoring habit when the file is as long as it says.
    if (!hasEnd && (streamCut || file.size() < m.header.fileLength || tagsCut(body))) {
        Truncation cut;
        cut.bytesRead = file.size();
        cut.declaredLength = m.header.fileLength;
        // Counts the ShowFrame tags of the root list, each one a completed frame.
        cut.framesRead = static_cast<int>(std::count_if(
            m.tags.begin(), m.tags.end(), [](const Tag &t) { return std::holds_alternative<ShowFrame>(t); }));
        m.truncation = cut;
    }
    return m;
}

} // namespace

ParseResult<Movie> parseMovie(std::span<const std::uint8_t> file, const ParseOptions &options) {
    std::vector<ParseError> warnings;
    // FWS files skip the copy that uncompressMovie would make; files under 8 bytes and every other
    // signature go through it and are checked there.
    if (file.size() >= 8 && file[0] == 'F' && file[1] == 'W' && file[2] == 'S')
        return parseUncompressed(file, Compression::None, options, {});
    auto raw = uncompressMovie(file, &warnings, options.maxUncompressedSize);
    if (!raw)
        return raw.error();
    return parseUncompressed(*raw, Compression::Zlib, options, std::move(warnings));
}

std::vector<std::uint8_t> writeMovie(const Movie &movie, bool compress, const CodePage &codePage) {
    Writer w(movie.header.version, &codePage);
    w.rect(movie.header.frameSize);
    w.u16(movie.header.frameRate);
    w.u16(movie.header.frameCount);
    std::vector<std::uint8_t> body = w.take();
    for (const auto &t : movie.tags) {
        std::uint16_t code = tagCode(t);
        appendTag(body, code, writeTagBody(t, movie.header.version, codePage),
                  detail::prefersLongHeader(code));
    }
    // The uncompressed size including the 8-byte header, written little-endian even for CWS;
    // uncompressMovie reads the same value back as the declared length. header.fileLength and
    // header.compression are not consulted.
    std::uint32_t length = static_cast<std::uint32_t>(body.size() + 8);
    std::vector<std::uint8_t> out = {static_cast<std::uint8_t>(compress ? 'C' : 'F'), 'W', 'S',
                                     movie.header.version};
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
    if (compress) {
        auto z = deflateZlib(body);
        out.insert(out.end(), z.begin(), z.end());
    } else {
        out.insert(out.end(), body.begin(), body.end());
    }
    return out;
}

} // namespace swf::format
