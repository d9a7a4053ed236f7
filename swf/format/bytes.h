// Bounds-checked little-endian byte and MSB-first bit reading and writing.
//
// Reader throws ReadError on any read past its end; parsers catch it at their public entry
// points and turn it into a ParseError, so nothing escapes the library.
#pragma once

#include "swf/format/codepage.h"
#include "swf/format/types.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace swf::format {

struct ReadError {
    std::string what;
    std::size_t offset; // absolute, as given by the reader's base
};

class Reader {
public:
    // base: absolute file offset of data[0], used in errors. version and codePage: how strings
    // are read (codePage before SWF 6; nullptr is windows-1252); the code page must outlive the
    // reader.
    Reader(std::span<const std::uint8_t> data, std::size_t base = 0, int version = 6,
           const CodePage *codePage = nullptr)
        : m_begin(data.data()), m_p(data.data()), m_end(data.data() + data.size()), m_base(base),
          m_version(version), m_codePage(codePage) {}

    int version() const { return m_version; }
    const CodePage &codePage() const;
    // Byte position; a partly read bit-field byte counts as read.
    std::size_t pos() const { return static_cast<std::size_t>(m_p - m_begin) + (m_bit != 0); }
    std::size_t absPos() const { return m_base + pos(); }
    std::size_t size() const { return static_cast<std::size_t>(m_end - m_begin); }
    std::size_t remaining() const { return size() - pos(); }
    bool atEnd() const { return remaining() == 0; }
    std::span<const std::uint8_t> rest() const { return {m_begin + pos(), remaining()}; }

    [[noreturn]] void fail(std::string what) const { throw ReadError{std::move(what), absPos()}; }
    // Out of line and cold, so that the checked reads below stay small enough to inline.
    [[noreturn, gnu::cold, gnu::noinline]] void fail(const char *what) const;
    [[noreturn, gnu::cold, gnu::noinline]] void failTruncated(const char *what) const;
    void need(std::size_t n, const char *what) const {
        if (n > remaining())
            failTruncated(what);
    }

    // Byte reads drop any partial bit-field byte first (byte fields are byte-aligned).
    void align() {
        if (m_bit != 0) {
            ++m_p;
            m_bit = 0;
        }
    }
    std::uint8_t u8() {
        align();
        if (m_p == m_end)
            fail("truncated data");
        return *m_p++;
    }
    std::uint16_t u16() {
        align();
        need(2, "data");
        std::uint16_t v = static_cast<std::uint16_t>(m_p[0] | (m_p[1] << 8));
        m_p += 2;
        return v;
    }
    std::int16_t s16() { return static_cast<std::int16_t>(u16()); }
    std::uint32_t u32() {
        align();
        need(4, "data");
        std::uint32_t v = static_cast<std::uint32_t>(m_p[0]) | (static_cast<std::uint32_t>(m_p[1]) << 8) |
                          (static_cast<std::uint32_t>(m_p[2]) << 16) |
                          (static_cast<std::uint32_t>(m_p[3]) << 24);
        m_p += 4;
        return v;
    }
    std::int32_t s32() { return static_cast<std::int32_t>(u32()); }
    float f32() {
        std::uint32_t v = u32();
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }
    std::span<const std::uint8_t> bytes(std::size_t n) {
        align();
        need(n, "data");
        std::span<const std::uint8_t> s(m_p, n);
        m_p += n;
        return s;
    }
    std::vector<std::uint8_t> byteVector(std::size_t n) {
        auto s = bytes(n);
        return {s.begin(), s.end()};
    }
    std::vector<std::uint8_t> restVector() { return byteVector(remaining()); }
    void skip(std::size_t n) { bytes(n); }
    // NUL-terminated STRING, decoded by the reader's SWF version to UTF-8.
    std::string string();
    // STRING bytes without the terminator, undecoded.
    std::span<const std::uint8_t> rawString();

    // UB[n], n <= 32.
    [[gnu::always_inline]] std::uint32_t ub(int n) {
        if (n == 0)
            return 0;
        if (n > 32)
            fail("bit field wider than 32 bits");
        if (m_end - m_p < 8)
            return ubNearEnd(n);
        // Eight bytes ahead are in bounds: take the field from one big-endian load.
        auto field = static_cast<std::uint32_t>(window() >> (64 - n));
        skipBits(n);
        return field;
    }
    // Bulk bit access for hot loops. With a window available (eight bytes ahead of the current
    // byte), window() holds the next windowBits() >= 57 bits, left-aligned; skipBits(n) consumes
    // n <= windowBits() of them.
    bool hasWindow() const { return m_end - m_p >= 8; }
    std::uint64_t window() const {
        std::uint64_t v;
        std::memcpy(&v, m_p, 8);
        if constexpr (std::endian::native == std::endian::little)
            v = __builtin_bswap64(v);
        return v << m_bit;
    }
    int windowBits() const { return 64 - m_bit; }
    void skipBits(int n) {
        int consumed = m_bit + n;
        m_p += consumed >> 3;
        m_bit = consumed & 7;
    }
    // SB[n], n <= 32.
    [[gnu::always_inline]] std::int32_t sb(int n) {
        if (n == 0)
            return 0;
        std::uint32_t v = ub(n);
        std::uint32_t sign = std::uint32_t(1) << (n - 1);
        return static_cast<std::int32_t>((v ^ sign) - sign);
    }
    bool flag() { return ub(1) != 0; }

    Rect rect();
    Matrix matrix();
    ColorTransform colorTransform(bool withAlpha);
    Rgba rgb();
    Rgba rgba();

private:
    std::uint32_t ubNearEnd(int n);

    const std::uint8_t *m_begin;
    const std::uint8_t *m_p; // current byte; m_bit of its bits (from the top) are read
    const std::uint8_t *m_end;
    std::size_t m_base;
    int m_version;
    const CodePage *m_codePage;
    int m_bit = 0;
};

class Writer {
public:
    // Strings are written by `version`, before SWF 6 in `codePage` (nullptr: windows-1252), which
    // must outlive the writer.
    explicit Writer(int version = 6, const CodePage *codePage = nullptr)
        : m_version(version), m_codePage(codePage) {}

    int version() const { return m_version; }
    const CodePage &codePage() const;
    std::size_t size() { return m_buf.size(); }
    std::vector<std::uint8_t> &buffer() { return m_buf; }
    std::vector<std::uint8_t> take() {
        align();
        return std::move(m_buf);
    }

    // Pads a partial bit-field byte with zero bits.
    void align() {
        if (m_nbits > 0) {
            m_buf.push_back(static_cast<std::uint8_t>(m_bits << (8 - m_nbits)));
            m_nbits = 0;
            m_bits = 0;
        }
    }
    void u8(std::uint8_t v) {
        align();
        m_buf.push_back(v);
    }
    void u16(std::uint16_t v) {
        align();
        m_buf.push_back(static_cast<std::uint8_t>(v));
        m_buf.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    void s16(std::int16_t v) { u16(static_cast<std::uint16_t>(v)); }
    void u32(std::uint32_t v) {
        align();
        for (int i = 0; i < 4; ++i)
            m_buf.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void s32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void f32(float f) {
        std::uint32_t v;
        std::memcpy(&v, &f, 4);
        u32(v);
    }
    void bytes(std::span<const std::uint8_t> b) {
        align();
        m_buf.insert(m_buf.end(), b.begin(), b.end());
    }
    // STRING: encoded by the writer's SWF version, NUL-terminated.
    void string(std::string_view utf8);
    // Patches a UI16/UI32 written earlier at byte position pos.
    void patchU16(std::size_t pos, std::uint16_t v) {
        m_buf[pos] = static_cast<std::uint8_t>(v);
        m_buf[pos + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    void patchU32(std::size_t pos, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            m_buf[pos + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }

    void ub(int n, std::uint32_t v) {
        if (n == 0)
            return;
        m_bits = (m_bits << n) | (v & ((std::uint64_t(1) << n) - 1));
        m_nbits += n;
        while (m_nbits >= 8) {
            m_nbits -= 8;
            m_buf.push_back(static_cast<std::uint8_t>(m_bits >> m_nbits));
        }
    }
    void sb(int n, std::int32_t v) { ub(n, static_cast<std::uint32_t>(v)); }
    void flag(bool b) { ub(1, b ? 1 : 0); }

    void rect(const Rect &r);
    void matrix(const Matrix &m);
    void colorTransform(const ColorTransform &c, bool withAlpha);
    void rgb(const Rgba &c);
    void rgba(const Rgba &c);

private:
    std::vector<std::uint8_t> m_buf;
    std::uint64_t m_bits = 0;
    int m_nbits = 0;
    int m_version;
    const CodePage *m_codePage;
};

// Smallest n such that SB[n] holds v (0 for 0).
int signedBits(std::int32_t v);
// Smallest n such that UB[n] holds v.
int unsignedBits(std::uint32_t v);

} // namespace swf::format
