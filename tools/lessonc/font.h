// Glyph outlines and metrics of one face of a TrueType/OpenType font, read with FreeType, in the
// 1024-unit EM square of DefineFont2.
#pragma once

#include "swf/format/records.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace lessonc {

class Font {
public:
    static constexpr int kEm = 1024;

    // Throws std::runtime_error when the file cannot be read as a font.
    explicit Font(const std::string &path, int faceIndex = 0);
    ~Font();
    Font(const Font &) = delete;
    Font &operator=(const Font &) = delete;

    const std::string &familyName() const { return m_family; }
    bool has(char32_t c) const;
    // Advance width in EM units (1024 per EM).
    double advance(char32_t c) const;
    double ascent() const { return m_ascent; }
    double descent() const { return m_descent; }
    // Outline as a SWF glyph shape (y down, baseline at 0, fill index 1).
    swf::format::Shape outline(char32_t c) const;

private:
    struct Face;
    std::unique_ptr<Face> m_face;
    std::string m_family;
    double m_scale = 1;
    double m_ascent = 0, m_descent = 0;
    mutable std::map<char32_t, double> m_advances;
};

// The font files of the names @font accepts ("wqy", "uming"); a path is returned unchanged.
std::string fontPath(const std::string &nameOrPath);
inline constexpr const char *kDefaultFont = "wqy";

} // namespace lessonc
