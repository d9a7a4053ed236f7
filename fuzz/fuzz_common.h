// Checks shared by the fuzzers: parse, write, parse again; the second write must equal the first
// (the writer normalises once, then reader and writer are mirror images).
#pragma once

#include "swf/format/movie.h"

#include <cstdio>
#include <cstdlib>

namespace fuzzcheck {

// Tag codes fuzz_records picks from with its first input byte.
inline constexpr std::uint16_t kRecordCodes[] = {2,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 17,
                                                 18, 19, 20, 21, 22, 23, 24, 26, 28, 32, 33, 34, 35, 36,
                                                 37, 39, 43, 45, 46, 48, 56, 57, 58, 59, 60, 61, 62, 64,
                                                 65, 66, 69, 70, 71, 73, 74, 75, 77, 78, 83, 84};

[[noreturn]] inline void fail(const char *what) {
    std::fprintf(stderr, "mirror check failed: %s\n", what);
    std::abort();
}

inline void checkTag(std::uint16_t code, std::span<const std::uint8_t> body, int version) {
    swf::format::TagContext ctx;
    ctx.version = version;
    auto tag = swf::format::parseTag(code, body, ctx);
    if (!tag)
        return;
    auto once = swf::format::writeTagBody(*tag, version);
    auto again = swf::format::parseTag(swf::format::tagCode(*tag), once, ctx);
    if (!again)
        fail(again.error().what.c_str());
    if (swf::format::writeTagBody(*again, version) != once)
        fail("tag written twice differs");
}

} // namespace fuzzcheck
