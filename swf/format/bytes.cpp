/*
 * Out-of-line half of the bit and byte Reader and Writer: width helpers, error throwing, the slow
 * bit read near the buffer's end, strings, and SWF compound records. Each compound record starts
 * and ends byte-aligned, so reader and writer call align() on both sides, and the bit fields in
 * between share the partial byte. Writers size each group with signedBits, clamp the width to what
 * its width field holds, and write fields in the order the matching Reader method reads them.
 */
#include "swf/format/bytes.h"

#include "swf/format/strings.h"

#include <algorithm>
#include <bit>

namespace swf::format {

int unsignedBits(std::uint32_t v) {
    // Bit length of v: 5 (binary 101) gives 3, and 0 gives 0.
    return v == 0 ? 0 : 32 - std::countl_zero(v);
}

int signedBits(std::int32_t v) {
    if (v == 0)
        return 0;
    // Negatives are complemented so only the magnitude bits count, plus one sign bit. So 5 gives
    // 4, -4 gives 3 (SB[3] spans -4..3), and -1 gives 1.
    std::uint32_t u = v < 0 ? ~static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
    return unsignedBits(u) + 1;
}

void Reader::fail(const char *what) const {
    throw ReadError{what, absPos()};
}

void Reader::failTruncated(const char *what) const {
    throw ReadError{std::string("truncated ") + what, absPos()};
}

// Slow path of ub() for the last seven bytes, where the eight-byte window load would read past the
// end.
std::uint32_t Reader::ubNearEnd(int n) {
    // Bits left are the whole bytes times 8 minus the bits already used in the current byte.
    std::size_t available = static_cast<std::size_t>(m_end - m_p) * 8 - static_cast<std::size_t>(m_bit);
    if (static_cast<std::size_t>(n) > available)
        fail("truncated bit field");
    std::uint64_t field = 0;
    while (n > 0) {
        int take = std::min(n, 8 - m_bit);
        // Shifting by m_bit and truncating to a byte drops consumed bits, so the wanted bits sit
        // at the top. With m_bit 5 and n 6, three bits come from this byte and three from the
        // next.
        std::uint32_t byte = static_cast<std::uint8_t>(*m_p << m_bit);
        field = (field << take) | (byte >> (8 - take));
        n -= take;
        m_bit += take;
        if (m_bit == 8) {
            ++m_p;
            m_bit = 0;
        }
    }
    return static_cast<std::uint32_t>(field);
}

std::span<const std::uint8_t> Reader::rawString() {
    align();
    // After align, remaining() is exactly the bytes from m_p to the end, so the search stays in
    // bounds. The NUL is consumed but left out of the span.
    const std::uint8_t *nul = static_cast<const std::uint8_t *>(std::memchr(m_p, 0, remaining()));
    if (!nul)
        fail("unterminated string");
    std::span<const std::uint8_t> s(m_p, static_cast<std::size_t>(nul - m_p));
    m_p = nul + 1;
    return s;
}

namespace {
// A shared default-constructed CodePage stands in when none was given.
const CodePage &orWestern(const CodePage *codePage) {
    static const CodePage western;
    return codePage ? *codePage : western;
}
} // namespace

const CodePage &Reader::codePage() const {
    return orWestern(m_codePage);
}

const CodePage &Writer::codePage() const {
    return orWestern(m_codePage);
}

std::string Reader::string() {
    return decodeString(rawString(), m_version, codePage());
}

Rect Reader::rect() {
    align();
    // RECT is a 5-bit width shared by four signed fields.
    int n = static_cast<int>(ub(5));
    Rect r;
    r.xMin = sb(n);
    r.xMax = sb(n);
    r.yMin = sb(n);
    r.yMax = sb(n);
    align();
    return r;
}

Matrix Reader::matrix() {
    align();
    Matrix m;
    // Scale and rotate are optional, each with its own width. Translation is always present, and
    // width 0 reads both values as zero.
    if (flag()) {
        int n = static_cast<int>(ub(5));
        m.scaleX = sb(n);
        m.scaleY = sb(n);
    }
    if (flag()) {
        int n = static_cast<int>(ub(5));
        m.rotateSkew0 = sb(n);
        m.rotateSkew1 = sb(n);
    }
    int n = static_cast<int>(ub(5));
    m.translateX = sb(n);
    m.translateY = sb(n);
    align();
    return m;
}

ColorTransform Reader::colorTransform(bool withAlpha) {
    align();
    ColorTransform c;
    // Flags come add first, but values are stored multiply first, and all share one 4-bit width.
    bool hasAdd = flag();
    bool hasMult = flag();
    int n = static_cast<int>(ub(4));
    if (hasMult) {
        c.redMult = static_cast<std::int16_t>(sb(n));
        c.greenMult = static_cast<std::int16_t>(sb(n));
        c.blueMult = static_cast<std::int16_t>(sb(n));
        if (withAlpha)
            c.alphaMult = static_cast<std::int16_t>(sb(n));
    }
    if (hasAdd) {
        c.redAdd = static_cast<std::int16_t>(sb(n));
        c.greenAdd = static_cast<std::int16_t>(sb(n));
        c.blueAdd = static_cast<std::int16_t>(sb(n));
        if (withAlpha)
            c.alphaAdd = static_cast<std::int16_t>(sb(n));
    }
    align();
    return c;
}

Rgba Reader::rgb() {
    auto b = bytes(3);
    return Rgba{b[0], b[1], b[2], 255};
}

Rgba Reader::rgba() {
    auto b = bytes(4);
    return Rgba{b[0], b[1], b[2], b[3]};
}

void Writer::string(std::string_view utf8) {
    // The encoded bytes are followed by a NUL terminator.
    bytes(encodeString(utf8, m_version, codePage()));
    u8(0);
}

void Writer::rect(const Rect &r) {
    align();
    // The width is the widest of the four values, clamped to 31, the largest a 5-bit field stores.
    int n = std::min(
        31, std::max({signedBits(r.xMin), signedBits(r.xMax), signedBits(r.yMin), signedBits(r.yMax)}));
    ub(5, static_cast<std::uint32_t>(n));
    sb(n, r.xMin);
    sb(n, r.xMax);
    sb(n, r.yMin);
    sb(n, r.yMax);
    align();
}

void Writer::matrix(const Matrix &m) {
    align();
    flag(m.hasScale());
    // Each optional group is flagged, then sized on its own, mirroring Reader::matrix.
    if (m.hasScale()) {
        int n = std::min(31, std::max(signedBits(m.scaleX), signedBits(m.scaleY)));
        ub(5, static_cast<std::uint32_t>(n));
        sb(n, m.scaleX);
        sb(n, m.scaleY);
    }
    flag(m.hasRotate());
    if (m.hasRotate()) {
        int n = std::min(31, std::max(signedBits(m.rotateSkew0), signedBits(m.rotateSkew1)));
        ub(5, static_cast<std::uint32_t>(n));
        sb(n, m.rotateSkew0);
        sb(n, m.rotateSkew1);
    }
    int n = std::min(31, std::max(signedBits(m.translateX), signedBits(m.translateY)));
    ub(5, static_cast<std::uint32_t>(n));
    sb(n, m.translateX);
    sb(n, m.translateY);
    align();
}

void Writer::colorTransform(const ColorTransform &c, bool withAlpha) {
    align();
    bool hasAdd = c.hasAdd(withAlpha);
    bool hasMult = c.hasMult(withAlpha);
    int n = 0;
    // The width covers only fields actually written. Below it is capped at 15, the 4-bit field's
    // maximum.
    auto widen = [&](std::int16_t v) { n = std::max(n, signedBits(v)); };
    if (hasMult) {
        widen(c.redMult);
        widen(c.greenMult);
        widen(c.blueMult);
        if (withAlpha)
            widen(c.alphaMult);
    }
    if (hasAdd) {
        widen(c.redAdd);
        widen(c.greenAdd);
        widen(c.blueAdd);
        if (withAlpha)
            widen(c.alphaAdd);
    }
    n = std::min(n, 15);
    // Flags go out add first, matching the reader's order.
    flag(hasAdd);
    flag(hasMult);
    ub(4, static_cast<std::uint32_t>(n));
    if (hasMult) {
        sb(n, c.redMult);
        sb(n, c.greenMult);
        sb(n, c.blueMult);
        if (withAlpha)
            sb(n, c.alphaMult);
    }
    if (hasAdd) {
        sb(n, c.redAdd);
        sb(n, c.greenAdd);
        sb(n, c.blueAdd);
        if (withAlpha)
            sb(n, c.alphaAdd);
    }
    align();
}

void Writer::rgb(const Rgba &c) {
    // No alpha is written; Reader::rgb reads it back as 255.
    u8(c.r);
    u8(c.g);
    u8(c.b);
}

void Writer::rgba(const Rgba &c) {
    u8(c.r);
    u8(c.g);
    u8(c.b);
    u8(c.a);
}

} // namespace swf::format
