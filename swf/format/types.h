// Primitive SWF types, parse errors and the result type of every parser in swf::format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>

namespace swf::format {

// Tag code used in errors that belong to no tag (file header, zlib stream).
inline constexpr int kNoTag = -1;

struct ParseError {
    std::string what;
    int tagCode = kNoTag;   // code of the tag being parsed, kNoTag outside any tag
    std::size_t offset = 0; // byte offset in the uncompressed file (header included)

    bool operator==(const ParseError &) const = default;
};

// A value or the error that prevented it.
template <class T> class ParseResult {
public:
    ParseResult(T value) : m_v(std::in_place_index<0>, std::move(value)) {}
    ParseResult(ParseError error) : m_v(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return m_v.index() == 0; }
    explicit operator bool() const { return ok(); }
    T &value() { return std::get<0>(m_v); }
    const T &value() const { return std::get<0>(m_v); }
    T &operator*() { return value(); }
    const T &operator*() const { return value(); }
    T *operator->() { return &value(); }
    const T *operator->() const { return &value(); }
    const ParseError &error() const { return std::get<1>(m_v); }

private:
    std::variant<T, ParseError> m_v;
};

// RECT, in twips.
struct Rect {
    std::int32_t xMin = 0;
    std::int32_t xMax = 0;
    std::int32_t yMin = 0;
    std::int32_t yMax = 0;

    bool operator==(const Rect &) const = default;
};

// MATRIX. Scale and rotate/skew entries are 16.16 fixed point as stored; translation in twips.
// The writer emits the scale and rotate parts only when they differ from the identity.
struct Matrix {
    static constexpr std::int32_t kOne = 65536;
    std::int32_t scaleX = kOne;
    std::int32_t scaleY = kOne;
    std::int32_t rotateSkew0 = 0;
    std::int32_t rotateSkew1 = 0;
    std::int32_t translateX = 0;
    std::int32_t translateY = 0;

    static Matrix translation(std::int32_t x, std::int32_t y) {
        Matrix m;
        m.translateX = x;
        m.translateY = y;
        return m;
    }
    bool hasScale() const { return scaleX != kOne || scaleY != kOne; }
    bool hasRotate() const { return rotateSkew0 != 0 || rotateSkew1 != 0; }
    bool operator==(const Matrix &) const = default;
};

// CXFORM / CXFORMWITHALPHA. Multipliers are 8.8 fixed (256 = 1.0), add terms colour units.
// Whether alpha terms are stored depends on the record (CXFORMWITHALPHA); the writer emits the
// mult and add parts only when they differ from the identity.
struct ColorTransform {
    std::int16_t redMult = 256;
    std::int16_t greenMult = 256;
    std::int16_t blueMult = 256;
    std::int16_t alphaMult = 256;
    std::int16_t redAdd = 0;
    std::int16_t greenAdd = 0;
    std::int16_t blueAdd = 0;
    std::int16_t alphaAdd = 0;

    bool hasMult(bool withAlpha) const {
        return redMult != 256 || greenMult != 256 || blueMult != 256 || (withAlpha && alphaMult != 256);
    }
    bool hasAdd(bool withAlpha) const {
        return redAdd != 0 || greenAdd != 0 || blueAdd != 0 || (withAlpha && alphaAdd != 0);
    }
    bool operator==(const ColorTransform &) const = default;
};

// RGB or RGBA; records stored as RGB read alpha as 255 and the writer drops it.
struct Rgba {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;

    bool operator==(const Rgba &) const = default;
};

} // namespace swf::format
