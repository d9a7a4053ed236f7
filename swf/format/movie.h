// Whole movies and single tags: parse and write (mirror images).
#pragma once

#include "swf/format/codepage.h"
#include "swf/format/records.h"
#include "swf/format/types.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace swf::format {

enum class Compression : std::uint8_t { None, Zlib, Lzma }; // FWS, CWS, ZWS

struct Header {
    Compression compression = Compression::None;
    std::uint8_t version = 6;
    std::uint32_t fileLength = 0;      // as declared in the file; the writer computes its own
    Rect frameSize;                    // twips
    std::uint16_t frameRate = 12 << 8; // 8.8 fixed
    std::uint16_t frameCount = 1;

    double frameRateFps() const { return frameRate / 256.0; }
    bool operator==(const Header &) const = default;
};

// How much of a file that ends before its movie does was there.
struct Truncation {
    std::size_t bytesRead = 0;      // of the movie uncompressed, its header included
    std::size_t declaredLength = 0; // the header's file length
    int framesRead = 0;             // root frames read up to their ShowFrame
    bool operator==(const Truncation &) const = default;
};

struct Movie {
    Header header;
    std::vector<Tag> tags; // root timeline, End included when present
    // Tolerated defects (missing End, truncated zlib stream, last tag overrunning the file ...).
    std::vector<ParseError> warnings;
    // Set when the file ends inside the movie: no End, and the data stops inside a tag, short of
    // the declared length or inside the zlib stream.
    std::optional<Truncation> truncation;
};

struct ParseOptions {
    // Keep a tag whose body fails to parse as MalformedTag (plus a warning) and go on, instead
    // of failing the whole movie.
    bool lenient = false;
    // Cap on the uncompressed size of a CWS movie.
    std::size_t maxUncompressedSize = std::size_t(256) << 20;
    // The code page the strings of SWF 5 and older movies are read in.
    CodePage codePage;
};

// Limits that keep hostile input bounded.
inline constexpr int kMaxSpriteNesting = 8;
// Tags of one timeline: a tag record is a few hundred bytes, and a small compressed movie can hold
// millions of two-byte tags. Far above any authored movie.
inline constexpr std::size_t kMaxTagsPerTimeline = std::size_t(1) << 19;

ParseResult<Movie> parseMovie(std::span<const std::uint8_t> file, const ParseOptions &options = {});
std::vector<std::uint8_t> writeMovie(const Movie &movie, bool compress, const CodePage &codePage = {});

// The uncompressed file (FWS signature, body inflated) of an FWS or CWS file; warnings are
// appended for a truncated zlib stream. ZWS is refused.
ParseResult<std::vector<std::uint8_t>> uncompressMovie(std::span<const std::uint8_t> file,
                                                       std::vector<ParseError> *warnings = nullptr,
                                                       std::size_t maxSize = std::size_t(256) << 20);

struct TagContext {
    int version = 6;        // SWF version of the movie
    std::size_t offset = 0; // absolute offset of the body, for errors
    int spriteDepth = 0;    // nesting level of DefineSprite
    bool lenient = false;
    const CodePage *codePage = nullptr; // strings before SWF 6; nullptr: windows-1252
};

// One tag body (without its RECORDHEADER). Unknown codes give UnknownTag. Tolerated defects
// inside sprites are appended to warnings when given.
ParseResult<Tag> parseTag(std::uint16_t code, std::span<const std::uint8_t> body, const TagContext &context,
                          std::vector<ParseError> *warnings = nullptr);
// A tag list as found in a movie or sprite body; stops after End. Appends tolerated defects to
// warnings when given.
ParseResult<std::vector<Tag>> parseTags(std::span<const std::uint8_t> data, const TagContext &context,
                                        std::vector<ParseError> *warnings = nullptr);

std::uint16_t tagCode(const Tag &tag);
std::vector<std::uint8_t> writeTagBody(const Tag &tag, int version, const CodePage &codePage = {});
// RECORDHEADER + body; long form when the body has 63 bytes or more, or when forced.
void appendTag(std::vector<std::uint8_t> &out, std::uint16_t code, std::span<const std::uint8_t> body,
               bool longForm = false);
std::vector<std::uint8_t> writeTag(const Tag &tag, int version, const CodePage &codePage = {});

// Records used outside tags (font glyphs, morph edges, bitmap fills): parse and write alone.
// shapeVersion is 1-4 (DefineShape .. DefineShape4); glyph shapes use 1.
ParseResult<Shape> parseShape(std::span<const std::uint8_t> data, int shapeVersion = 1);
std::vector<std::uint8_t> writeShape(const Shape &shape, int shapeVersion = 1);
ParseResult<ShapeWithStyle> parseShapeWithStyle(std::span<const std::uint8_t> data, int shapeVersion);
std::vector<std::uint8_t> writeShapeWithStyle(const ShapeWithStyle &shape, int shapeVersion);

} // namespace swf::format
