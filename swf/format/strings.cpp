/*
 * Converts between SWF string bytes and UTF-8. Below kUtf8Version the CodePage object decodes and
 * encodes; from that version on, bytes go through sanitizeUtf8, which copies each well-formed
 * sequence that sequenceLength finds and puts U+FFFD in place of each byte that starts none.
 * Script strings use decodeScriptUtf8 instead, which stops at a byte that can start no character
 * or at a character cut off by the end. Loaded text is routed by its byte-order mark, and UTF-16
 * is turned into UTF-8 here.
 */
#include "swf/format/strings.h"

#include <algorithm>
#include <cstring>

namespace swf::format {

namespace {

// U+FFFD as its three UTF-8 bytes, appended in place of each rejected byte or sequence.
constexpr char kReplacement[] = "\xEF\xBF\xBD";

// Fast path: input with no byte at 0x80 or above is valid UTF-8 as it stands and is copied whole.
bool isAscii(std::span<const std::uint8_t> bytes) {
    for (std::uint8_t b : bytes)
        if (b & 0x80)
            return false;
    return true;
}

} // namespace

namespace {

// Bytes of the well-formed UTF-8 sequence at s[i], 0 when there is none.
std::size_t sequenceLength(std::span<const std::uint8_t> s, std::size_t i) {
    std::uint8_t c = s[i];
    if (c < 0x80)
        return 1;
    // The lead byte sets the length, its payload bits and the smallest code point that length may
    // carry, so overlong forms fail: C0 80 gives cp 0, below minCp 0x80, and returns 0.
    std::size_t len = 0;
    std::uint32_t cp = 0, minCp = 0;
    if ((c & 0xE0) == 0xC0) {
        len = 2;
        cp = c & 0x1F;
        minCp = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3;
        cp = c & 0x0F;
        minCp = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4;
        cp = c & 0x07;
        minCp = 0x10000;
    }
    if (len == 0 || i + len > s.size())
        return 0;
    for (std::size_t k = 1; k < len; ++k) {
        if ((s[i + k] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    // Surrogates and values past U+10FFFF are rejected as well: ED A0 80 decodes to 0xD800 and
    // returns 0.
    if (cp < minCp || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

} // namespace

std::string sanitizeUtf8(std::span<const std::uint8_t> s) {
    if (isAscii(s))
        return std::string(s.begin(), s.end());
    std::string out;
    // A replacement turns one input byte into three, so the output can grow past the input size.
    out.reserve(s.size() + 8);
    std::size_t i = 0;
    while (i < s.size()) {
        if (std::size_t len = sequenceLength(s, i)) {
            out.append(reinterpret_cast<const char *>(&s[i]), len);
            i += len;
        } else {
            // Only one byte is consumed per failure, so E2 28 A1 becomes U+FFFD, '(' and U+FFFD.
            out += kReplacement;
            ++i;
        }
    }
    return out;
}

std::string decodeScriptUtf8(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        std::uint8_t c = bytes[i];
        // Sorts the lead byte: 0x80–0xBF is a continuation (0), 0xF8 and up starts nothing (5),
        // and the others give 1 to 4 bytes.
        std::size_t want = c < 0x80 ? 1 : c < 0xC0 ? 0 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : c < 0xF8 ? 4 : 5;
        if (want == 0) {
            // A lone continuation byte stands for itself.
            out += static_cast<char>(0xC2);
            out += static_cast<char>(c);
            ++i;
        } else if (want == 5 || i + want > bytes.size()) {
            break;
        } else if (std::size_t len = sequenceLength(bytes, i)) {
            out.append(reinterpret_cast<const char *>(&bytes[i]), len);
            i += len;
        } else {
            // A bad sequence takes the bytes its lead byte asks for, whatever they are.
            out += kReplacement;
            // Unlike sanitizeUtf8, the whole claimed length is consumed, so E2 28 A1 becomes a
            // single U+FFFD and the '(' is lost.
            i += want;
        }
    }
    return out;
}

std::string decodeScriptString(std::span<const std::uint8_t> bytes, int swfVersion,
                               const CodePage &codePage) {
    return swfVersion < kUtf8Version ? codePage.decode(bytes) : decodeScriptUtf8(bytes);
}

std::string decodeString(std::span<const std::uint8_t> bytes, int swfVersion, const CodePage &codePage) {
    return swfVersion >= kUtf8Version ? sanitizeUtf8(bytes) : codePage.decode(bytes);
}

std::string decodeLoadedText(std::span<const std::uint8_t> bytes, bool inCodePage, const CodePage &codePage) {
    const auto starts = [&](std::initializer_list<std::uint8_t> mark) {
        return bytes.size() >= mark.size() && std::equal(mark.begin(), mark.end(), bytes.begin());
    };
    if (starts({0xEF, 0xBB, 0xBF}))
        return sanitizeUtf8(bytes.subspan(3));
    if (starts({0xFF, 0xFE}) || starts({0xFE, 0xFF})) {
        const bool little = bytes[0] == 0xFF;
        std::u16string units;
        // Bytes are paired after the two-byte mark; an odd trailing byte is ignored.
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            units.push_back(static_cast<char16_t>(little ? bytes[i] | (bytes[i + 1] << 8)
                                                         : (bytes[i] << 8) | bytes[i + 1]));
        std::string out;
        for (std::size_t i = 0; i < units.size(); ++i) {
            std::uint32_t c = units[i];
            // A high surrogate followed by a low one makes one code point: D83D DE00 gives 0x10000
            // + (0x3D << 10) + 0x200 = 0x1F600. A surrogate without its partner becomes U+FFFD.
            if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
                units[i + 1] < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
                ++i;
            } else if (c >= 0xD800 && c < 0xE000) {
                c = 0xFFFD;
            }
            if (c < 0x80) {
                out += static_cast<char>(c);
            } else if (c < 0x800) {
                out += static_cast<char>(0xC0 | (c >> 6));
                out += static_cast<char>(0x80 | (c & 0x3F));
            } else if (c < 0x10000) {
                out += static_cast<char>(0xE0 | (c >> 12));
                out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (c & 0x3F));
            } else {
                out += static_cast<char>(0xF0 | (c >> 18));
                out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
                out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        return out;
    }
    return inCodePage ? codePage.decode(bytes) : sanitizeUtf8(bytes);
}

std::vector<std::uint8_t> encodeString(std::string_view utf8, int swfVersion, const CodePage &codePage) {
    if (swfVersion >= kUtf8Version) {
        // Input that is not valid UTF-8 is passed through sanitizeUtf8 first, so the written bytes
        // are valid UTF-8.
        std::string clean = sanitizeUtf8({reinterpret_cast<const std::uint8_t *>(utf8.data()), utf8.size()});
        return {clean.begin(), clean.end()};
    }
    return codePage.encode(utf8);
}

std::string asciiLower(std::string_view text) {
    std::string out(text);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return out;
}

} // namespace swf::format
