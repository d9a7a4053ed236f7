/*
 * Reads one face of a font file through FreeType and turns its glyphs into SWF shapes and advance
 * widths in the 1024-unit EM square. The constructor loads the face and derives one scale factor
 * from units_per_EM, which advance, ascent, descent and outline all multiply by. outline loads an
 * unscaled, unhinted glyph and walks it with FT_Outline_Decompose, whose callbacks feed an
 * OutlineSink that rounds each point, flips y downward and emits style-change, straight and curved
 * edge records. Advances are cached per character in a mutable map, so repeated lookups skip
 * FreeType.
 */
#include "tools/lessonc/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <stdexcept>

namespace lessonc {

// Owns the FreeType library and face; the destructor frees the face before the library that
// created it, and either may still be null when the constructor threw partway.
struct Font::Face {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~Face() {
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};

namespace {

// Collects an outline as SWF shape records in 1024-unit EM space; points are rounded to whole units
// and every delta is taken between rounded points, so rounding never accumulates.
struct OutlineSink {
    // Multiplier from font units to EM units, copied from the Font.
    double scale;
    swf::format::Shape shape;
    // Last point emitted, already rounded and with y negated; every edge delta is measured from
    // it.
    std::int32_t x = 0, y = 0;
    // Only the first move of a glyph selects fill style 1; later contours keep that fill.
    bool first = true;

    std::int32_t px(FT_Pos v) const { return static_cast<std::int32_t>(std::lround(v * scale)); }
    // Negated because font outlines have y up and SWF shapes y down; with scale 0.5 a point at y =
    // 1400 becomes -700.
    std::int32_t py(FT_Pos v) const { return static_cast<std::int32_t>(std::lround(-v * scale)); }

    void moveTo(std::int32_t nx, std::int32_t ny) {
        swf::format::StyleChangeRecord r;
        r.moveX = nx;
        r.moveY = ny;
        if (first)
            r.fillStyle1 = 1;
        first = false;
        shape.records.emplace_back(r);
        x = nx;
        y = ny;
    }
    void lineTo(std::int32_t nx, std::int32_t ny) {
        // Rounding can collapse close points onto one, so zero-length segments are dropped.
        if (nx == x && ny == y)
            return;
        shape.records.emplace_back(swf::format::StraightEdgeRecord{nx - x, ny - y});
        x = nx;
        y = ny;
    }
    void curveTo(std::int32_t cx, std::int32_t cy, std::int32_t nx, std::int32_t ny) {
        // A control point lying on either end makes the curve straight, so it is emitted as a
        // line, or dropped when both ends also meet.
        if ((cx == x && cy == y) || (cx == nx && cy == ny)) {
            lineTo(nx, ny);
            return;
        }
        shape.records.emplace_back(swf::format::CurvedEdgeRecord{cx - x, cy - y, nx - cx, ny - cy});
        x = nx;
        y = ny;
    }

    static int move(const FT_Vector *to, void *user) {
        auto *s = static_cast<OutlineSink *>(user);
        s->moveTo(s->px(to->x), s->py(to->y));
        return 0;
    }
    static int line(const FT_Vector *to, void *user) {
        auto *s = static_cast<OutlineSink *>(user);
        s->lineTo(s->px(to->x), s->py(to->y));
        return 0;
    }
    static int conic(const FT_Vector *c, const FT_Vector *to, void *user) {
        auto *s = static_cast<OutlineSink *>(user);
        s->curveTo(s->px(c->x), s->py(c->y), s->px(to->x), s->py(to->y));
        return 0;
    }
    // Cubic segments (CFF fonts) become two quadratic ones, split at the middle.
    static int cubic(const FT_Vector *c1, const FT_Vector *c2, const FT_Vector *to, void *user) {
        auto *s = static_cast<OutlineSink *>(user);
        // Start point recovered in font units by undoing the scale and the y flip of the stored
        // rounded position.
        double x0 = s->x / s->scale, y0 = -s->y / s->scale;
        auto mid = [](double a, double b) { return (a + b) / 2; };
        // One step of halving the cubic at t = 1/2: a, b and c are the midpoints of its three
        // legs.
        double ax = mid(x0, c1->x), ay = mid(y0, c1->y), bx = mid(c1->x, c2->x), by = mid(c1->y, c2->y);
        double cx = mid(c2->x, to->x), cy = mid(c2->y, to->y);
        double abx = mid(ax, bx), aby = mid(ay, by), bcx = mid(bx, cx), bcy = mid(by, cy);
        // m is the curve point at t = 1/2, where the two halves meet.
        double mx = mid(abx, bcx), my = mid(aby, bcy);
        auto r = [s](double v) { return static_cast<std::int32_t>(std::lround(v * s->scale)); };
        // Each half's quadratic control point: (3 (P1 + P2) - P0 - P3) / 4 of that half.
        s->curveTo(r((3 * (ax + abx) - x0 - mx) / 4), r(-(3 * (ay + aby) - y0 - my) / 4), r(mx), r(-my));
        // The second half ends exactly on the original end point, converted the same way as other
        // callbacks convert it.
        s->curveTo(r((3 * (bcx + cx) - mx - to->x) / 4), r(-(3 * (bcy + cy) - my - to->y) / 4), s->px(to->x),
                   s->py(to->y));
        return 0;
    }
};

} // namespace

Font::Font(const std::string &path, int faceIndex) : m_face(std::make_unique<Face>()) {
    if (FT_Init_FreeType(&m_face->library))
        throw std::runtime_error("cannot start FreeType");
    if (FT_New_Face(m_face->library, path.c_str(), faceIndex, &m_face->face))
        throw std::runtime_error("cannot read the font " + path);
    FT_Face f = m_face->face;
    // Bitmap-only faces are refused, as is a zero units_per_EM, which the scale below would divide
    // by.
    if (!FT_IS_SCALABLE(f) || f->units_per_EM == 0)
        throw std::runtime_error("the font " + path + " has no outlines");
    m_family = f->family_name ? f->family_name : "";
    // A font with 2048 units per EM gets scale 0.5, one with 1000 gets 1.024.
    m_scale = double(kEm) / f->units_per_EM;
    m_ascent = f->ascender * m_scale;
    // FreeType gives the descender as a negative value, so negating it yields a positive descent.
    m_descent = -f->descender * m_scale;
}

Font::~Font() = default;

bool Font::has(char32_t c) const {
    // A space counts as present whatever glyph the font maps it to.
    return c == U' ' || FT_Get_Char_Index(m_face->face, c) != 0;
}

double Font::advance(char32_t c) const {
    auto it = m_advances.find(c);
    if (it != m_advances.end())
        return it->second;
    // A glyph that fails to load caches an advance of 0, so the load is not retried.
    double adv = 0;
    FT_UInt index = FT_Get_Char_Index(m_face->face, c);
    // NO_SCALE keeps the advance in font units; m_scale turns it into EM units.
    if (FT_Load_Glyph(m_face->face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0)
        adv = m_face->face->glyph->advance.x * m_scale;
    m_advances.emplace(c, adv);
    return adv;
}

swf::format::Shape Font::outline(char32_t c) const {
    OutlineSink sink;
    sink.scale = m_scale;
    FT_UInt index = FT_Get_Char_Index(m_face->face, c);
    // Characters the font lacks, glyphs that fail to load and non-outline glyphs all give an empty
    // shape.
    if (index == 0 ||
        FT_Load_Glyph(m_face->face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
        m_face->face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return {};
    FT_Outline_Funcs funcs{};
    funcs.move_to = &OutlineSink::move;
    funcs.line_to = &OutlineSink::line;
    funcs.conic_to = &OutlineSink::conic;
    funcs.cubic_to = &OutlineSink::cubic;
    FT_Outline_Decompose(&m_face->face->glyph->outline, &funcs, &sink);
    return std::move(sink.shape);
}

// The two short names map to fixed system paths; any other value is taken as a file path.
std::string fontPath(const std::string &nameOrPath) {
    if (nameOrPath == "wqy")
        return "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
    if (nameOrPath == "uming")
        return "/usr/share/fonts/truetype/arphic/uming.ttc";
    return nameOrPath;
}

} // namespace lessonc
