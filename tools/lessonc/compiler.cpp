/*
 * Compiles a parsed lesson into a compressed SWF movie whose root clip koj2 shows page k at frame
 * k after a blank cover at frame 0. A Compiler holds the lesson, its theme and font, and appends
 * every definition (shapes, texts, bitmaps, sprites) to m_defs in order, while the pages collect
 * placements in Containers that staticSprite turns into sprites. Text is first wrapped into lines
 * of glyphs, and each glyph entry stores the character code; run() then builds one embedded font
 * from the characters used, in code order, and rewrites those entries into glyph indices. Flow
 * state is reset for each page and advanced by each element, which fails with the lesson's line
 * when content leaves the page. writeFileAtomically puts the result on disk through a ".part" file
 * and a rename.
 */
#include "tools/lessonc/compiler.h"
#include "tools/lessonc/narration.h"

#include "tools/lessonc/font.h"

#include "swf/format/actions.h"
#include "swf/format/bitmaps.h"
#include "swf/format/movie.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <set>

namespace lessonc {

namespace sf = swf::format;

namespace {

// The one embedded font takes id 1, so the ids of all other definitions start at 2.
constexpr std::uint16_t kFontId = 1;
// Height in pixels of the title band across the top; page content may not start above it.
constexpr double kBandHeight = 44;
// Default flow box: the left edge, the top and the width of the text column, in pixels.
constexpr double kFlowX = 50, kFlowY = 68, kFlowWidth = 700;
constexpr double kBottom = 578; // content must end above the page number
constexpr double kParagraphSize = 22, kHeading1Size = 30, kHeading2Size = 25, kTableSize = 20,
                 kLabelSize = 18;

// Pixels to twips, 20 per pixel, rounded to the nearest: 22.5 px gives 450.
std::int32_t tw(double px) {
    return static_cast<std::int32_t>(std::lround(px * 20));
}
sf::Rgba rgba(Color c) {
    return {c.r, c.g, c.b, c.a};
}

struct Theme {
    Color bgTop, bgBottom, band, bandEnd, heading, text, accent, light, grid;
};

// The names "green", "orange", "purple" and "red" pick their themes; any other name, including an
// empty one, gets the last theme. The literals must parse, as the result of parseColor is
// dereferenced unchecked.
Theme themeNamed(const std::string &name) {
    auto c = [](const char *s) { return *parseColor(s); };
    if (name == "green")
        return {c("#EEF8EA"), c("#FFFFFF"), c("#3C8D3F"), c("#6DB56F"), c("#2B6B2E"),
                c("#222222"), c("#D03A20"), c("#DDF0D8"), c("#5E8F60")};
    if (name == "orange")
        return {c("#FFF4E3"), c("#FFFFFF"), c("#D9731A"), c("#F0A552"), c("#9C4E0C"),
                c("#222222"), c("#C62828"), c("#FCE3C4"), c("#B0743A")};
    if (name == "purple")
        return {c("#F4EEFB"), c("#FFFFFF"), c("#6E47A8"), c("#9C7BD0"), c("#4F2F86"),
                c("#222222"), c("#D0302A"), c("#E6DCF5"), c("#7D64A8")};
    if (name == "red")
        return {c("#FFF0EE"), c("#FFFFFF"), c("#B83228"), c("#E0675A"), c("#8E2119"),
                c("#222222"), c("#1E63C4"), c("#F8DAD6"), c("#A65A52")};
    return {c("#EAF3FF"), c("#FFFFFF"), c("#2C68B0"), c("#5B95D6"), c("#1C4A86"),
            c("#222222"), c("#D03A20"), c("#D9E8FA"), c("#5A7FB0")};
}

// ---------------------------------------------------------------- shapes

struct Seg {
    // cx and cy are the control point and are used only by Quad segments.
    enum Kind { Move, Line, Quad } kind;
    double cx, cy, x, y;
};

struct Path {
    std::vector<Seg> segs;
    // Each builder appends one segment and returns the path, so calls chain.
    Path &move(double x, double y) { return segs.push_back({Seg::Move, 0, 0, x, y}), *this; }
    Path &line(double x, double y) { return segs.push_back({Seg::Line, 0, 0, x, y}), *this; }
    Path &quad(double cx, double cy, double x, double y) {
        return segs.push_back({Seg::Quad, cx, cy, x, y}), *this;
    }

    // The radius is clamped to half the shorter side; without a radius the rectangle is four
    // lines, otherwise straight sides joined by quadratic corners whose control point is the sharp
    // corner. A 7 by 33 bar with r = 3 keeps r = 3, while r = 10 there would become 3.5.
    static Path rect(double x, double y, double w, double h, double r = 0) {
        Path p;
        r = std::min({r, w / 2, h / 2});
        if (r <= 0)
            return p.move(x, y).line(x + w, y).line(x + w, y + h).line(x, y + h).line(x, y), p;
        p.move(x + r, y).line(x + w - r, y).quad(x + w, y, x + w, y + r).line(x + w, y + h - r);
        p.quad(x + w, y + h, x + w - r, y + h).line(x + r, y + h).quad(x, y + h, x, y + h - r).line(x, y + r);
        p.quad(x, y, x + r, y);
        return p;
    }
    // Eight quadratic arcs; the control points lie on the circumscribed octagon.
    static Path ellipse(double cx, double cy, double rx, double ry) {
        Path p;
        // Each arc spans 45 degrees, with control point at the middle angle scaled by
        // 1/cos(22.5°), about 1.082; that point is where the tangents at the arc's two ends meet.
        const double k = 1 / std::cos(std::numbers::pi / 8);
        p.move(cx + rx, cy);
        for (int i = 1; i <= 8; ++i) {
            double a = i * std::numbers::pi / 4, m = a - std::numbers::pi / 8;
            p.quad(cx + rx * k * std::cos(m), cy + ry * k * std::sin(m), cx + rx * std::cos(a),
                   cy + ry * std::sin(a));
        }
        return p;
    }
    // Closes the outline by a line back to the first point; needs at least one point, since pts[0]
    // is read unchecked.
    static Path polygon(const std::vector<std::pair<double, double>> &pts) {
        Path p;
        p.move(pts[0].first, pts[0].second);
        for (std::size_t i = 1; i < pts.size(); ++i)
            p.line(pts[i].first, pts[i].second);
        p.line(pts[0].first, pts[0].second);
        return p;
    }
};

// Starts inverted, so valid() is false until a point is added; adding an empty box changes
// nothing.
struct Box {
    double x0 = 1e18, y0 = 1e18, x1 = -1e18, y1 = -1e18;
    void add(double x, double y) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    void add(const Box &b) {
        if (b.valid())
            add(b.x0, b.y0), add(b.x1, b.y1);
    }
    bool valid() const { return x0 <= x1; }
};

// Control points are included, so the box may be larger than the curve but always contains it.
Box pathBox(const Path &p) {
    Box b;
    for (const Seg &s : p.segs) {
        b.add(s.x, s.y);
        if (s.kind == Seg::Quad)
            b.add(s.cx, s.cy);
    }
    return b;
}

// Collects any number of paths into one shape. Each path appends its own fill and line style,
// referred to by 1-based index with 0 meaning none, and edges are stored relative to a pen
// position in twips that carries over from one path to the next.
class ShapeBuilder {
public:
    void add(const Path &path, const Fill &fill, const Stroke &stroke) {
        // An empty path, or one with neither fill nor stroke, adds nothing, not even a style.
        if (path.segs.empty() || (fill.kind == Fill::Kind::None && !stroke.on))
            return;
        Box b = pathBox(path);
        std::uint32_t fillIndex = 0, lineIndex = 0;
        if (fill.kind != Fill::Kind::None) {
            m_shape.styles.fillStyles.push_back(fillStyle(fill, b));
            // The index is the list size after the push, which makes it 1-based.
            fillIndex = static_cast<std::uint32_t>(m_shape.styles.fillStyles.size());
        }
        if (stroke.on) {
            sf::LineStyle ls;
            ls.width = static_cast<std::uint16_t>(tw(stroke.width));
            ls.color = rgba(stroke.color);
            m_shape.styles.lineStyles.push_back(ls);
            lineIndex = static_cast<std::uint32_t>(m_shape.styles.lineStyles.size());
            // A stroke reaches half its width outside the path, so the bounds grow by that much on
            // every side.
            double h = stroke.width / 2;
            b.x0 -= h, b.y0 -= h, b.x1 += h, b.y1 += h;
        }
        m_box.add(b);
        bool first = true;
        for (const Seg &s : path.segs) {
            std::int32_t x = tw(s.x), y = tw(s.y);
            if (s.kind == Seg::Move) {
                sf::StyleChangeRecord r;
                r.moveX = x;
                r.moveY = y;
                // Only the path's first move sets the styles; later moves in the same path only
                // move the pen.
                if (first) {
                    r.fillStyle0 = 0;
                    r.fillStyle1 = fillIndex;
                    r.lineStyle = lineIndex;
                }
                first = false;
                m_shape.records.emplace_back(r);
            } else if (s.kind == Seg::Line) {
                // Lines that round to zero length in twips are left out.
                if (x != m_x || y != m_y)
                    m_shape.records.emplace_back(sf::StraightEdgeRecord{x - m_x, y - m_y});
            } else {
                std::int32_t cx = tw(s.cx), cy = tw(s.cy);
                // A curve whose control point falls on one of its ends, in twips, is drawn as a
                // straight edge, or left out when it also has no length.
                if ((cx == m_x && cy == m_y) || (cx == x && cy == y)) {
                    if (x != m_x || y != m_y)
                        m_shape.records.emplace_back(sf::StraightEdgeRecord{x - m_x, y - m_y});
                } else {
                    // The control delta is taken from the pen, the anchor delta from the control
                    // point.
                    m_shape.records.emplace_back(sf::CurvedEdgeRecord{cx - m_x, cy - m_y, x - cx, y - cy});
                }
            }
            m_x = x, m_y = y;
        }
    }
    bool empty() const { return m_shape.records.empty(); }
    // Bounds are the union of all paths added, stroke widths included, in the order xmin, xmax,
    // ymin, ymax.
    sf::DefineShape finish(std::uint16_t id) const {
        sf::DefineShape s;
        s.version = 3;
        s.id = id;
        s.bounds = {tw(m_box.x0), tw(m_box.x1), tw(m_box.y0), tw(m_box.y1)};
        s.shape = m_shape;
        return s;
    }
    // Fills a rectangle with a clipped bitmap. The matrix maps bitmap pixels to twips in 16.16
    // fixed point, so scale 0.5 gives 0.5 × 20 × 65536 = 655360; the translation puts the bitmap's
    // corner at the rectangle's corner.
    void addBitmapRect(std::uint16_t bitmapId, double x, double y, double w, double h, double scaleX,
                       double scaleY) {
        sf::FillStyle f;
        f.type = sf::FillStyle::ClippedBitmap;
        f.bitmapId = bitmapId;
        f.matrix.scaleX = static_cast<std::int32_t>(std::lround(scaleX * 20 * 65536));
        f.matrix.scaleY = static_cast<std::int32_t>(std::lround(scaleY * 20 * 65536));
        f.matrix.translateX = tw(x);
        f.matrix.translateY = tw(y);
        m_shape.styles.fillStyles.push_back(f);
        Fill none;
        Path p = Path::rect(x, y, w, h);
        // Attach the bitmap fill by hand: add() would make a colour fill.
        std::uint32_t index = static_cast<std::uint32_t>(m_shape.styles.fillStyles.size());
        Box b = pathBox(p);
        m_box.add(b);
        bool first = true;
        for (const Seg &s : p.segs) {
            std::int32_t px = tw(s.x), py = tw(s.y);
            if (s.kind == Seg::Move) {
                sf::StyleChangeRecord r;
                r.moveX = px;
                r.moveY = py;
                if (first) {
                    r.fillStyle0 = 0;
                    r.fillStyle1 = index;
                    r.lineStyle = 0;
                }
                first = false;
                m_shape.records.emplace_back(r);
            } else if (px != m_x || py != m_y) {
                m_shape.records.emplace_back(sf::StraightEdgeRecord{px - m_x, py - m_y});
            }
            m_x = px, m_y = py;
        }
    }

private:
    // Solid fills need only the colour. Gradients are drawn in a square 32768 twips wide, so the
    // matrix scales that square to the shape's extent and centres it on the box.
    static sf::FillStyle fillStyle(const Fill &fill, const Box &b) {
        sf::FillStyle f;
        if (fill.kind == Fill::Kind::Solid) {
            f.color = rgba(fill.a);
            return f;
        }
        f.gradient.records = {{0, rgba(fill.a)}, {255, rgba(fill.b)}};
        double cx = (b.x0 + b.x1) / 2, cy = (b.y0 + b.y1) / 2, w = b.x1 - b.x0, h = b.y1 - b.y0;
        double a = fill.angle * std::numbers::pi / 180, s;
        if (fill.kind == Fill::Kind::Linear) {
            f.type = sf::FillStyle::LinearGradient;
            // A linear gradient spans the box's extent along its angle: an 800 by 600 box at 90
            // degrees gives 600 px, a scale of 600 × 20 / 32768, about 0.366.
            double extent = std::abs(w * std::cos(a)) + std::abs(h * std::sin(a));
            s = std::max(extent, 1.0) * 20 / 32768;
        } else {
            f.type = sf::FillStyle::RadialGradient;
            // Radial gradients have no angle and span the longer side of the box; the 1 px minimum
            // keeps the scale above zero for flat boxes.
            a = 0;
            s = std::max({w, h, 1.0}) * 20 / 32768;
        }
        // 16.16 fixed point, as the matrix stores its scale and rotation terms.
        auto fix = [](double v) { return static_cast<std::int32_t>(std::lround(v * 65536)); };
        f.matrix.scaleX = fix(s * std::cos(a));
        f.matrix.scaleY = fix(s * std::cos(a));
        f.matrix.rotateSkew0 = fix(s * std::sin(a));
        f.matrix.rotateSkew1 = fix(-s * std::sin(a));
        f.matrix.translateX = tw(cx);
        f.matrix.translateY = tw(cy);
        return f;
    }

    sf::ShapeWithStyle m_shape;
    Box m_box;
    // Pen position in twips after the last segment of any path; every edge record is relative to
    // it.
    std::int32_t m_x = 0, m_y = 0;
};

// ---------------------------------------------------------------- text

bool isCjk(char32_t c) {
    // Every character from U+2E80 up counts as CJK and becomes a wrapping unit of its own.
    return c >= 0x2E80;
}
// Characters that must not begin a line.
bool closesLine(char32_t c) {
    static const std::u32string k = U"，。、；：？！）」』》〉”’…%,.;:?!)]·";
    return k.find(c) != std::u32string::npos;
}
// Characters that must not end a line; the wrapper moves them to the next line.
bool opensLine(char32_t c) {
    static const std::u32string k = U"（「『《〈“‘([";
    return k.find(c) != std::u32string::npos;
}

struct Glyph {
    char32_t code;
    double advance; // pixels
    // Emphasised glyphs are drawn in the theme's accent colour.
    bool emphasis;
};

struct Line {
    std::vector<Glyph> glyphs;
    double width = 0;
};

struct Placed {
    std::uint16_t id;
    // Position of the placed character on its parent, in pixels.
    double x = 0, y = 0;
};

struct Container {
    std::vector<Placed> items;
};

// Whole numbers, within 1e-9, print without decimals; others print with four decimals and their
// trailing zeros removed, so 2.5 gives "2.5" and 1/3 gives "0.3333".
std::string formatNumber(double v) {
    if (std::abs(v - std::round(v)) < 1e-9)
        return std::to_string(static_cast<long long>(std::llround(v)));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4f", v);
    std::string s = buf;
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s.pop_back();
    return s;
}

// Holds the state of one compilation: compileLesson builds a Compiler and calls run() once.
class Compiler {
public:
    Compiler(const Lesson &lesson, const CompileOptions &options)
        : m_lesson(lesson), m_options(options), m_theme(themeNamed(lesson.theme)),
          m_font(openFont(lesson, options)) {}

    CompiledLesson run();

private:
    // Every compile error becomes a LessonError with the lesson's file and the given source line.
    [[noreturn]] void fail(int line, const std::string &what) const {
        throw LessonError(m_lesson.file, line, what);
    }

    static std::unique_ptr<Font> openFont(const Lesson &lesson, const CompileOptions &options) {
        std::string name = !lesson.font.empty()    ? lesson.font
                           : !options.font.empty() ? options.font
                                                   : kDefaultFont;
        std::string path = fontPath(name);
        if (path == name && !name.empty() && name[0] != '/' && lesson.font == name)
            path = lesson.dir + "/" + name;
        try {
            return std::make_unique<Font>(path);
        } catch (const std::exception &e) {
            throw LessonError(lesson.file, 0, e.what());
        }
    }

    // Definitions are written in the order they are made, so each character is defined before the
    // sprites that place it.
    std::uint16_t define(sf::Tag tag, std::uint16_t id) {
        m_defs.push_back(std::move(tag));
        return id;
    }
    // Ids run from 2 up to 0xFFFE; asking for more fails with the lesson's line.
    std::uint16_t newId(int line) {
        if (m_nextId == 0xFFFF)
            fail(line, "the lesson has too many elements for one movie");
        return m_nextId++;
    }

    std::vector<Line> wrap(const std::vector<Span> &spans, double size, double width, int line);
    // A text block with its top-left corner at (0, 0); returns the DefineText id.
    std::uint16_t text(const std::vector<Line> &lines, double size, Color color, Align align, double width,
                       double lineHeight, int line);
    std::uint16_t textBlock(const std::vector<Span> &spans, double size, Color color, Align align,
                            double width, int line, double *height, double *usedWidth = nullptr);
    std::uint16_t shape(const ShapeBuilder &b, int line) {
        std::uint16_t id = newId(line);
        return define(b.finish(id), id);
    }
    std::uint16_t sprite(const std::vector<std::vector<sf::Tag>> &frames, int line);
    std::uint16_t staticSprite(const Container &c, int line);
    std::uint16_t animated(const Container &content, const Anim &anim, int line);
    std::uint16_t narration(const std::string &file, int line);
    std::vector<std::string> assetSearchDirs() const;
    std::uint16_t bitmap(const std::string &file, int line, int *w, int *h);

    void element(const Element &e, Container &out);
    void figureItem(const FigureItem &it, double ox, double oy, Container &out);
    std::uint16_t page(const Page &p, int index, int total);
    void backdrop(Container &root);

    const Lesson &m_lesson;
    CompileOptions m_options;
    Theme m_theme;
    std::unique_ptr<Font> m_font;
    std::vector<sf::Tag> m_defs;
    std::uint16_t m_nextId = kFontId + 1;
    // Every character that went through wrap; being ordered by code, it fixes the font's glyph
    // order.
    std::set<char32_t> m_used;
    // Pictures already defined, keyed by resolved path: id, width and height, so a picture used
    // twice is stored once.
    std::map<std::string, std::tuple<std::uint16_t, int, int>> m_bitmaps;
    // Flow state of the page being laid out.
    double m_flowX = kFlowX, m_flowY = kFlowY, m_flowW = kFlowWidth;
};

// Breaks spans into lines no wider than width pixels. Words are never split unless one alone is
// wider than a line; closing punctuation stays with the line before it, opening punctuation moves
// down with the text after it, and blanks at line ends are dropped.
std::vector<Line> Compiler::wrap(const std::vector<Span> &spans, double size, double width, int line) {
    // Units that are never split: a CJK character, a blank, or a run of other characters (a word).
    struct Unit {
        std::vector<Glyph> glyphs;
        double width = 0;
        bool blank = false;
    };
    std::vector<Unit> units;
    for (const Span &span : spans) {
        for (char32_t c : span.text) {
            // Newlines and other control characters are rejected; a caller that wants several
            // lines passes them as separate texts.
            if (c < 0x20)
                fail(line, "control character U+" + std::to_string(static_cast<unsigned>(c)) + " in text");
            // Characters beyond U+FFFF are refused, as the font stores 16-bit codes, and so is
            // every character the font cannot draw.
            if (c > 0xFFFF || !m_font->has(c)) {
                char buf[16];
                std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
                fail(line, std::string("the font ") + m_font->familyName() + " has no glyph for \"" +
                               toUtf8(std::u32string(1, c)) + "\" (" + buf + ")");
            }
            m_used.insert(c);
            // The advance comes in font units per em and is scaled to pixels at this size.
            Glyph g{c, m_font->advance(c) * size / Font::kEm, span.emphasis};
            bool blank = c == U' ';
            // A non-blank, non-CJK character after another one joins its word; every blank and
            // every CJK character starts a unit of its own.
            bool joins = !units.empty() && !blank && !units.back().blank && !isCjk(c) &&
                         !isCjk(units.back().glyphs.back().code);
            if (!joins)
                units.push_back({});
            units.back().glyphs.push_back(g);
            units.back().width += g.advance;
            units.back().blank = blank;
        }
    }
    // Starts with one empty line, so empty text gives one empty line and not none.
    std::vector<Line> lines(1);
    for (std::size_t i = 0; i < units.size(); ++i) {
        Unit &u = units[i];
        Line &cur = lines.back();
        // The 0.01 px slack keeps floating-point sums that equal the width from breaking.
        bool fits = cur.width + u.width <= width + 0.01;
        bool glued = !u.glyphs.empty() && closesLine(u.glyphs.front().code);
        bool keepWithNext = !cur.glyphs.empty() && opensLine(cur.glyphs.back().code);
        // A blank never starts a new line, and a unit that opens with closing punctuation stays on
        // the current line even when it overflows.
        if (!fits && !cur.glyphs.empty() && !glued && !u.blank) {
            std::vector<Glyph> carry;
            if (keepWithNext) {
                carry.push_back(cur.glyphs.back());
                cur.width -= carry.back().advance;
                cur.glyphs.pop_back();
            }
            // Spaces at the end of the finished line are removed and take no width.
            while (!cur.glyphs.empty() && cur.glyphs.back().code == U' ') {
                cur.width -= cur.glyphs.back().advance;
                cur.glyphs.pop_back();
            }
            lines.push_back({});
            for (const Glyph &g : carry)
                lines.back().glyphs.push_back(g), lines.back().width += g.advance;
        }
        Line &dst = lines.back();
        // A blank at the start of a line is skipped.
        if (u.blank && dst.glyphs.empty())
            continue;
        // Still too wide on a fresh line: the word is split between characters, so a 250 px word
        // in 100 px lines fills lines of up to 100 px each.
        if (dst.width + u.width > width + 0.01 && !glued) {
            // A word longer than the line: split it by characters.
            for (const Glyph &g : u.glyphs) {
                if (lines.back().width + g.advance > width + 0.01 && !lines.back().glyphs.empty())
                    lines.push_back({});
                lines.back().glyphs.push_back(g);
                lines.back().width += g.advance;
            }
            continue;
        }
        for (const Glyph &g : u.glyphs)
            dst.glyphs.push_back(g);
        dst.width += u.width;
    }
    while (!lines.back().glyphs.empty() && lines.back().glyphs.back().code == U' ') {
        lines.back().width -= lines.back().glyphs.back().advance;
        lines.back().glyphs.pop_back();
    }
    return lines;
}

// Builds one DefineText for the wrapped lines, each line in a cell lineHeight tall with the glyphs
// centred vertically in it. Glyph entries keep the character code in place of the glyph index
// until run() rewrites them.
std::uint16_t Compiler::text(const std::vector<Line> &lines, double size, Color color, Align align,
                             double width, double lineHeight, int line) {
    sf::DefineText t;
    t.version = 2;
    t.id = newId(line);
    double glyphBox = (m_font->ascent() + m_font->descent()) * size / Font::kEm;
    // The ascent-plus-descent box is centred in the cell: at size 22 and a line height of 32, with
    // ascent plus descent of one em, the baseline lies 5 px plus the scaled ascent below the
    // cell's top.
    double baseline0 = (lineHeight - glyphBox) / 2 + m_font->ascent() * size / Font::kEm;
    Box box;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line &l = lines[i];
        double x = align == Align::Left     ? 0
                   : align == Align::Center ? (width - l.width) / 2
                                            : width - l.width;
        double y = i * lineHeight + baseline0;
        // Advances are differences of rounded cumulative positions, so rounding never drifts: two
        // advances of 10.03 px give pens of 201 and 401 twips, advances of 201 and 200.
        std::int32_t pen = tw(x);
        double exact = x;
        std::size_t g = 0;
        while (g < l.glyphs.size()) {
            sf::TextRecord r;
            r.fontId = kFontId;
            r.textHeight = static_cast<std::uint16_t>(tw(size));
            // A new record starts at each change of emphasis and after 255 glyphs.
            bool emphasis = l.glyphs[g].emphasis;
            r.color = rgba(emphasis ? m_theme.accent : color);
            r.xOffset = static_cast<std::int16_t>(pen);
            // Offsets are 16-bit; the check on the box below keeps them under 32768 twips.
            r.yOffset = static_cast<std::int16_t>(tw(y));
            while (g < l.glyphs.size() && l.glyphs[g].emphasis == emphasis && r.glyphs.size() < 255) {
                exact += l.glyphs[g].advance;
                std::int32_t next = tw(exact);
                r.glyphs.push_back({static_cast<std::uint32_t>(l.glyphs[g].code), next - pen});
                pen = next;
                ++g;
            }
            t.records.push_back(std::move(r));
        }
        // The box covers whole line cells, not only the ink.
        box.add(x, i * lineHeight);
        box.add(x + l.width, (i + 1) * lineHeight);
    }
    // Text with no lines still gets a point at the origin as its bounds.
    if (!box.valid())
        box.add(0, 0);
    // 32767 twips, about 1638 px, is the largest offset the records can hold.
    if (tw(box.y1) > 32767 || tw(box.x1) > 32767)
        fail(line, "the text block is too large");
    t.bounds = {tw(box.x0), tw(box.x1), tw(box.y0), tw(box.y1)};
    std::uint16_t id = t.id;
    return define(std::move(t), id);
}

// Wraps and defines a block with a line height of round(1.45 × size), 32 for size 22; height
// receives that times the line count, usedWidth the widest line.
std::uint16_t Compiler::textBlock(const std::vector<Span> &spans, double size, Color color, Align align,
                                  double width, int line, double *height, double *usedWidth) {
    auto lines = wrap(spans, size, width, line);
    double lh = std::round(size * 1.45);
    if (height)
        *height = lh * lines.size();
    if (usedWidth) {
        *usedWidth = 0;
        for (const Line &l : lines)
            *usedWidth = std::max(*usedWidth, l.width);
    }
    return text(lines, size, color, align, width, lh, line);
}

// One ShowFrame closes each frame's tags, and frameCount is the number of frames given.
std::uint16_t Compiler::sprite(const std::vector<std::vector<sf::Tag>> &frames, int line) {
    sf::DefineSprite s;
    s.id = newId(line);
    s.frameCount = static_cast<std::uint16_t>(frames.size());
    for (const auto &f : frames) {
        s.tags.insert(s.tags.end(), f.begin(), f.end());
        s.tags.emplace_back(sf::ShowFrame{});
    }
    s.tags.emplace_back(sf::End{});
    std::uint16_t id = s.id;
    return define(std::move(s), id);
}

// A matrix is written only when the offset is not zero in twips.
sf::PlaceObject2 place(std::uint16_t depth, std::uint16_t id, double x, double y) {
    sf::PlaceObject2 p;
    p.depth = depth;
    p.characterId = id;
    if (tw(x) != 0 || tw(y) != 0)
        p.matrix = sf::Matrix::translation(tw(x), tw(y));
    return p;
}

// Items get depths from 1 in order, so later items are drawn over earlier ones.
std::uint16_t Compiler::staticSprite(const Container &c, int line) {
    std::vector<sf::Tag> frame;
    std::uint16_t depth = 1;
    for (const Placed &p : c.items)
        frame.emplace_back(place(depth++, p.id, p.x, p.y));
    return sprite({frame}, line);
}

// Appends the End action that closes every action list.
std::vector<std::uint8_t> actions(std::vector<sf::Action> list) {
    list.push_back(sf::makeAction(sf::ActionCode::End));
    return sf::encodeActions(list);
}

sf::PushValue pushString(const std::string &s) {
    sf::PushValue v;
    v.type = sf::PushValue::Type::String;
    v.string = s;
    return v;
}

sf::DoAction doAction(std::vector<sf::Action> list) {
    return sf::DoAction{actions(std::move(list))};
}

// Pushes the name and then the value; the caller follows with a SetVariable action to store it.
sf::Action setVariable(const std::string &name, const std::string &value) {
    return sf::makeAction(sf::ActionCode::Push, sf::op::Push{{pushString(name), pushString(value)}});
}

// The content sits in a sprite of its own; a second sprite moves and fades it frame by frame
// and stops on its last frame, where the content is in its final place.
std::uint16_t Compiler::animated(const Container &content, const Anim &anim, int line) {
    // The animation runs length() + 1 frames. Both progresses count from the delay and are clamped
    // to 0..1, and the eased move brings the offset from (dx, dy) to zero: with a delay of 2 and 4
    // move frames, frame 4 has tm = 0.5, em = 0.75 and a quarter of the offset left.
    std::uint16_t inner = staticSprite(content, line);
    int frames = anim.length() + 1;
    std::vector<std::vector<sf::Tag>> tags(frames);
    for (int f = 0; f < frames; ++f) {
        double tf = anim.fadeFrames > 0 ? std::clamp(double(f - anim.delay) / anim.fadeFrames, 0.0, 1.0) : 1;
        double tm = anim.moveFrames > 0 ? std::clamp(double(f - anim.delay) / anim.moveFrames, 0.0, 1.0) : 1;
        // Ease out: fast start, gentle arrival.
        double em = 1 - (1 - tm) * (1 - tm);
        sf::PlaceObject2 p;
        p.depth = 1;
        // Frame 0 places the inner sprite; later frames only move the one at depth 1.
        p.move = f > 0;
        if (f == 0)
            p.characterId = inner;
        p.matrix = sf::Matrix::translation(tw(anim.dx * (1 - em)), tw(anim.dy * (1 - em)));
        if (anim.fadeFrames > 0) {
            sf::ColorTransform cx;
            // An alpha multiplier of 256 is fully opaque.
            cx.alphaMult = static_cast<std::int16_t>(std::lround(256 * tf));
            p.colorTransform = cx;
        }
        tags[f].emplace_back(p);
    }
    tags.back().emplace_back(doAction({sf::makeAction(sf::ActionCode::Stop)}));
    return sprite(tags, line);
}

// Narration streams with the frames of a clip of its own that stops on its last frame; the clip
// sits on the page, so turning the page removes it and its sound stops.
std::uint16_t Compiler::narration(const std::string &file, int line) {
    // The lesson's directory is searched first, then the asset directories in order; the first
    // regular file wins.
    std::string path;
    for (const std::string &d : assetSearchDirs()) {
        const std::string p = d + "/" + file;
        if (std::filesystem::is_regular_file(p)) {
            path = p;
            break;
        }
    }
    if (path.empty())
        fail(line, "narration \"" + file + "\" not found beside the source" +
                       (m_options.assetDirs.empty() ? std::string() : " or in the asset directories"));
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly))
        fail(line, "cannot read the narration \"" + file + "\"");
    const QByteArray bytes = f.readAll();
    Narration n;
    try {
        // Streaming at the movie's frame rate gives a stream head and one sound block per frame.
        n = streamNarration({reinterpret_cast<const std::uint8_t *>(bytes.constData()),
                             static_cast<std::size_t>(bytes.size())},
                            kFrameRate);
    } catch (const std::runtime_error &e) {
        fail(line, "the narration \"" + file + "\" cannot be streamed: " + e.what());
    }
    std::vector<std::vector<sf::Tag>> frames(n.blocks.size());
    // The head goes into the first frame, before that frame's first block.
    frames[0].emplace_back(n.head);
    for (std::size_t k = 0; k < n.blocks.size(); ++k)
        frames[k].emplace_back(std::move(n.blocks[k]));
    frames.back().emplace_back(doAction({sf::makeAction(sf::ActionCode::Stop)}));
    return sprite(frames, line);
}

std::vector<std::string> Compiler::assetSearchDirs() const {
    std::vector<std::string> dirs{m_lesson.dir};
    dirs.insert(dirs.end(), m_options.assetDirs.begin(), m_options.assetDirs.end());
    return dirs;
}

// Finds the picture as narration is found, reuses an earlier definition of the same path, and
// otherwise defines it as JPEG or lossless data, returning its pixel size through w and h.
std::uint16_t Compiler::bitmap(const std::string &file, int line, int *w, int *h) {
    std::vector<std::string> dirs{m_lesson.dir};
    dirs.insert(dirs.end(), m_options.assetDirs.begin(), m_options.assetDirs.end());
    std::string path;
    for (const std::string &d : dirs) {
        std::string p = d + "/" + file;
        if (std::filesystem::is_regular_file(p)) {
            path = p;
            break;
        }
    }
    if (path.empty())
        fail(line, "picture \"" + file + "\" not found beside the source" +
                       (m_options.assetDirs.empty() ? std::string() : " or in the asset directories"));
    auto it = m_bitmaps.find(path);
    if (it != m_bitmaps.end()) {
        *w = std::get<1>(it->second);
        *h = std::get<2>(it->second);
        return std::get<0>(it->second);
    }
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly))
        fail(line, "cannot read the picture \"" + file + "\"");
    QByteArray bytes = f.readAll();
    QImage image;
    std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t *>(bytes.constData()),
                                       static_cast<std::size_t>(bytes.size()));
    // The format is judged by the bytes, not by the file name; anything but a PNG or JPEG that Qt
    // can decode fails.
    sf::ImageKind kind = sf::detectImageKind(data);
    if ((kind != sf::ImageKind::Jpeg && kind != sf::ImageKind::Png) ||
        !image.loadFromData(bytes, kind == sf::ImageKind::Jpeg ? "JPEG" : "PNG"))
        fail(line, "the picture \"" + file + "\" is no PNG or JPEG image that can be read");
    if (image.width() > 2880 || image.height() > 2880)
        fail(line, "the picture \"" + file + "\" is larger than 2880 pixels");
    // The id is taken only after every check has passed, so a rejected picture uses none.
    std::uint16_t id = newId(line);
    // Baseline JPEG is kept as it is; progressive JPEG is re-encoded, as old players draw only baseline.
    bool progressive = false;
    // Any byte pair 0xFF 0xC2, the JPEG progressive frame marker, counts as progressive.
    for (qsizetype i = 0; i + 1 < bytes.size(); ++i)
        if (static_cast<std::uint8_t>(bytes[i]) == 0xFF && static_cast<std::uint8_t>(bytes[i + 1]) == 0xC2)
            progressive = true;
    if (kind == sf::ImageKind::Jpeg) {
        if (progressive) {
            QByteArray again;
            QBuffer buf(&again);
            buf.open(QIODevice::WriteOnly);
            // Re-encoded with Qt as a baseline JPEG at quality 90.
            image.convertToFormat(QImage::Format_RGB32).save(&buf, "JPEG", 90);
            bytes = again;
        }
        sf::DefineBitsJpeg2 jpeg;
        jpeg.id = id;
        jpeg.imageData.assign(bytes.begin(), bytes.end());
        define(std::move(jpeg), id);
    } else {
        // Premultiplied ARGB is what the lossless encoder is handed, pixel by pixel.
        QImage argb = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        sf::Image img;
        img.width = static_cast<std::uint32_t>(argb.width());
        img.height = static_cast<std::uint32_t>(argb.height());
        img.pixels.resize(std::size_t(img.width) * img.height);
        bool alpha = false;
        for (int y = 0; y < argb.height(); ++y) {
            auto *row = reinterpret_cast<const std::uint32_t *>(argb.constScanLine(y));
            for (int x = 0; x < argb.width(); ++x) {
                img.pixels[std::size_t(y) * img.width + x] = row[x];
                // The alpha flag is set when any pixel is less than fully opaque.
                alpha = alpha || (row[x] >> 24) != 0xFF;
            }
        }
        sf::DefineBitsLossless l = sf::encodeLossless(id, img, alpha);
        define(std::move(l), id);
    }
    *w = image.width();
    *h = image.height();
    m_bitmaps[path] = {id, *w, *h};
    return id;
}

// Draws one figure item at an offset of (ox, oy), the figure's corner. All outlines of one item
// share one shape; an animated item collects its parts in a local container, which becomes one
// animated sprite on the page.
void Compiler::figureItem(const FigureItem &it, double ox, double oy, Container &page) {
    Container local;
    Container &out = it.anim.any() ? local : page;
    using K = FigureItem::Kind;
    const auto &v = it.v;
    ShapeBuilder sb;
    switch (it.kind) {
    case K::Rect:
        sb.add(Path::rect(ox + v[0], oy + v[1], v[2], v[3], it.radius), it.fill, it.stroke);
        break;
    case K::Circle:
        // A circle uses v[2] as both radii.
        sb.add(Path::ellipse(ox + v[0], oy + v[1], v[2], v[2]), it.fill, it.stroke);
        break;
    case K::Ellipse:
        sb.add(Path::ellipse(ox + v[0], oy + v[1], v[2], v[3]), it.fill, it.stroke);
        break;
    case K::Polygon: {
        auto pts = it.points;
        for (auto &p : pts)
            p.first += ox, p.second += oy;
        sb.add(Path::polygon(pts), it.fill, it.stroke);
        break;
    }
    case K::Line:
    case K::Arrow: {
        double x1 = ox + v[0], y1 = oy + v[1], x2 = ox + v[2], y2 = oy + v[3];
        double len = std::hypot(x2 - x1, y2 - y1);
        if (len < 0.5)
            fail(it.line, "the line has no length");
        // The head is at least 10 px, or four stroke widths; the arrow's shaft stops 0.8 of a head
        // short, so its end lies under the triangle. A 2 px stroke gives a 10 px head, a shaft cut
        // by 8 px and a triangle 9 px wide.
        double ux = (x2 - x1) / len, uy = (y2 - y1) / len, head = std::max(10.0, it.stroke.width * 4);
        double ex = x2, ey = y2;
        if (it.kind == K::Arrow)
            ex -= ux * head * 0.8, ey -= uy * head * 0.8;
        Path line;
        line.move(x1, y1).line(ex, ey);
        sb.add(line, Fill{}, it.stroke);
        if (it.kind == K::Arrow) {
            Fill f;
            f.kind = Fill::Kind::Solid;
            f.a = it.stroke.color;
            double bx = x2 - ux * head, by = y2 - uy * head, hw = head * 0.45;
            sb.add(Path::polygon({{x2, y2}, {bx - uy * hw, by + ux * hw}, {bx + uy * hw, by - ux * hw}}), f,
                   Stroke{});
        }
        break;
    }
    case K::NumberLine: {
        // The values are x, y, length, from and to. Values run from 10 px past the start to 20 px
        // before the end: with a length of 430 from 0 to 10, the unit is 40 px and 5 sits at x +
        // 210.
        double x = ox + v[0], y = oy + v[1], len = v[2], from = v[3], to = v[4];
        int steps = static_cast<int>(std::llround((to - from) / it.step));
        double unit = (len - 30) / (to - from);
        auto at = [&](double value) { return x + 10 + (value - from) * unit; };
        Path axis;
        // The axis stops 8 px short of its end, under the 12 px arrowhead.
        axis.move(x, y).line(x + len - 8, y);
        sb.add(axis, Fill{}, it.stroke);
        Fill head;
        head.kind = Fill::Kind::Solid;
        head.a = it.stroke.color;
        sb.add(Path::polygon({{x + len, y}, {x + len - 12, y - 6}, {x + len - 12, y + 6}}), head, Stroke{});
        Stroke tick = it.stroke;
        for (int i = 0; i <= steps; ++i) {
            double tx = at(from + i * it.step);
            Path t;
            t.move(tx, y - 7).line(tx, y + 7);
            sb.add(t, Fill{}, tick);
        }
        Stroke jump;
        jump.on = true;
        jump.color = m_theme.accent;
        jump.width = 2;
        for (auto [a, b] : it.jumps) {
            // The control point lies twice the height above the ends, so the arc's top reaches the
            // height itself, at most 40 px.
            double xa = at(a), xb = at(b), hgt = std::min(40.0, std::abs(xb - xa) * 0.45 + 10);
            Path arc;
            arc.move(xa, y - 3).quad((xa + xb) / 2, y - 3 - hgt * 2, xb, y - 3);
            sb.add(arc, Fill{}, jump);
            double dir = xb > xa ? 1 : -1;
            Fill f;
            f.kind = Fill::Kind::Solid;
            f.a = m_theme.accent;
            // The small head points along the jump, toward its end value.
            sb.add(Path::polygon({{xb, y - 3}, {xb - dir * 9, y - 12}, {xb - dir * 2, y - 14}}), f, Stroke{});
        }
        Fill dot;
        dot.kind = Fill::Kind::Solid;
        dot.a = m_theme.accent;
        for (double m : it.marks) {
            // Marks outside the range fail, with 1e-9 of slack for rounding.
            if (m < from - 1e-9 || m > to + 1e-9)
                fail(it.line, "mark " + formatNumber(m) + " lies outside the number line");
            sb.add(Path::ellipse(at(m), y, 5.5, 5.5), dot, Stroke{});
        }
        for (auto [a, b] : it.jumps)
            if (std::min(a, b) < from - 1e-9 || std::max(a, b) > to + 1e-9)
                fail(it.line, "a jump leaves the number line");
        // The number line's shape is placed before its labels, so the labels sit on top; the
        // shared push after the switch leaves number lines out so the shape is not placed twice.
        out.items.push_back({shape(sb, it.line), 0, 0});
        if (it.labels) {
            for (int i = 0; i <= steps; ++i) {
                std::u32string label =
                    it.tickLabels.empty() ? toUtf32(formatNumber(from + i * it.step)) : it.tickLabels[i];
                double h, w;
                std::uint16_t id =
                    textBlock({{label, false}}, kLabelSize, m_theme.text, Align::Center, 80, it.line, &h, &w);
                // Each label is an 80 px block centred on its tick, 10 px below the axis.
                out.items.push_back({id, at(from + i * it.step) - 40, y + 10});
            }
        }
        break;
    }
    case K::Label: {
        double size = it.style.size.value_or(kLabelSize + 2);
        Align align = it.style.align.value_or(Align::Left);
        double h, w;
        double width = 760;
        std::uint16_t id =
            textBlock(it.text, size, it.style.color.value_or(m_theme.text), align, width, it.line, &h, &w);
        // v[0] is the label's left edge, centre or right edge, by its alignment within the 760 px
        // block.
        double x = ox + v[0] - (align == Align::Left ? 0 : align == Align::Center ? width / 2 : width);
        out.items.push_back({id, x, oy + v[1]});
        break;
    }
    case K::Picture: {
        int w, h;
        std::uint16_t bm = bitmap(it.file, it.line, &w, &h);
        // A third value gives the drawn width; the height keeps the picture's proportions.
        double scale = v.size() > 2 ? v[2] / w : 1;
        sb.addBitmapRect(bm, ox + v[0], oy + v[1], w * scale, h * scale, scale, scale);
        break;
    }
    }
    if (!sb.empty() && it.kind != K::NumberLine)
        out.items.push_back({shape(sb, it.line), 0, 0});
    if (it.anim.any())
        page.items.push_back({animated(local, it.anim, it.line), 0, 0});
}

// Flow and Space only move the pen; every other element places its parts at the pen and moves it
// down. After any element the pen must not lie below the bottom limit.
void Compiler::element(const Element &e, Container &page) {
    using K = Element::Kind;
    if (e.kind == K::Flow) {
        m_flowX = e.v[0], m_flowY = e.v[1], m_flowW = e.v[2];
        // The flow box must lie within the page width, and its top between the band and the bottom
        // limit.
        if (m_flowX < 0 || m_flowX + m_flowW > kStageWidth || m_flowY < kBandHeight || m_flowY > kBottom)
            fail(e.line, "the flow box lies outside the page");
        return;
    }
    if (e.kind == K::Space) {
        m_flowY += e.v[0];
        return;
    }
    Container local;
    Container &out = e.anim.any() ? local : page;
    double h = 0;
    switch (e.kind) {
    case K::Heading1: {
        double size = e.style.size.value_or(kHeading1Size);
        ShapeBuilder bar;
        Fill f;
        f.kind = Fill::Kind::Linear;
        f.a = m_theme.band;
        f.b = m_theme.bandEnd;
        // The 7 px bar, 1.1 × size tall and 0.22 × size below the pen, marks the heading; the text
        // starts 18 px to its right.
        bar.add(Path::rect(m_flowX, m_flowY + size * 0.22, 7, size * 1.1, 3), f, Stroke{});
        out.items.push_back({shape(bar, e.line), 0, 0});
        std::uint16_t id = textBlock(e.spans, size, e.style.color.value_or(m_theme.heading),
                                     e.style.align.value_or(Align::Left), m_flowW - 18, e.line, &h);
        out.items.push_back({id, m_flowX + 18, m_flowY});
        m_flowY += h + 8;
        break;
    }
    case K::Heading2:
    case K::Paragraph: {
        bool heading = e.kind == K::Heading2;
        double size = e.style.size.value_or(heading ? kHeading2Size : kParagraphSize);
        Color color = e.style.color.value_or(heading ? m_theme.heading : m_theme.text);
        std::uint16_t id =
            textBlock(e.spans, size, color, e.style.align.value_or(Align::Left), m_flowW, e.line, &h);
        out.items.push_back({id, m_flowX, m_flowY});
        // Headings are followed by 6 px, paragraphs by 0.4 × size.
        m_flowY += h + (heading ? 6 : size * 0.4);
        break;
    }
    case K::Bullet:
    case K::Numbered: {
        // Bullets indent the text 26 px, numbered items 36, room for the dot or the number.
        double size = e.style.size.value_or(kParagraphSize), indent = e.kind == K::Bullet ? 26 : 36;
        double lh = std::round(size * 1.45);
        if (e.kind == K::Bullet) {
            ShapeBuilder dot;
            Fill f;
            f.kind = Fill::Kind::Solid;
            f.a = m_theme.band;
            // The dot is centred on the first line of the item.
            dot.add(Path::ellipse(m_flowX + 9, m_flowY + lh / 2, 4.5, 4.5), f, Stroke{});
            out.items.push_back({shape(dot, e.line), 0, 0});
        } else {
            std::u32string n = toUtf32(std::to_string(e.number) + ".");
            std::uint16_t id =
                textBlock({{n, false}}, size, m_theme.band, Align::Left, indent, e.line, nullptr);
            out.items.push_back({id, m_flowX, m_flowY});
        }
        std::uint16_t id = textBlock(e.spans, size, m_theme.text, Align::Left, m_flowW - indent, e.line, &h);
        out.items.push_back({id, m_flowX + indent, m_flowY});
        m_flowY += h + size * 0.25;
        break;
    }
    case K::Table: {
        // Rows are round(1.9 × size) tall, 38 px at size 20; the column count comes from the first
        // row, so a table needs at least one row.
        double size = e.style.size.value_or(kTableSize), rowH = std::round(size * 1.9);
        std::size_t cols = e.rows.front().size();
        std::vector<double> widths(cols, e.cellWidth);
        // Without a set cell width each column is as wide as its widest cell on one line, plus 1.4
        // × size of padding.
        if (e.cellWidth <= 0) {
            for (const auto &row : e.rows)
                for (std::size_t c = 0; c < cols; ++c) {
                    double w;
                    auto lines = wrap(row[c], size, 1e6, e.line);
                    w = lines.front().width;
                    widths[c] = std::max(widths[c], w + size * 1.4);
                }
        }
        double total = 0;
        for (double w : widths)
            total += w;
        if (total > m_flowW + 0.5)
            fail(e.line, "the table is " + formatNumber(std::round(total)) + " pixels wide, wider than the " +
                             formatNumber(m_flowW) + " pixels of the text column");
        Align align = e.style.align.value_or(Align::Center);
        // The table is placed left, centred or right in the column, centred by default.
        double x0 = align == Align::Left     ? m_flowX
                    : align == Align::Center ? m_flowX + (m_flowW - total) / 2
                                             : m_flowX + m_flowW - total;
        double y0 = m_flowY;
        ShapeBuilder grid;
        Fill body;
        body.kind = Fill::Kind::Solid;
        body.a = {255, 255, 255};
        // One shape holds the white body, the header row's fill and the grid: one line more than
        // there are rows, and one more than there are columns.
        grid.add(Path::rect(x0, y0, total, rowH * e.rows.size()), body, Stroke{});
        if (e.header) {
            Fill head;
            head.kind = Fill::Kind::Solid;
            head.a = m_theme.light;
            grid.add(Path::rect(x0, y0, total, rowH), head, Stroke{});
        }
        Stroke line;
        line.on = true;
        line.color = m_theme.grid;
        line.width = 1.5;
        for (std::size_t r = 0; r <= e.rows.size(); ++r) {
            Path p;
            p.move(x0, y0 + r * rowH).line(x0 + total, y0 + r * rowH);
            grid.add(p, Fill{}, line);
        }
        double cx = x0;
        for (std::size_t c = 0; c <= cols; ++c) {
            Path p;
            p.move(cx, y0).line(cx, y0 + rowH * e.rows.size());
            grid.add(p, Fill{}, line);
            if (c < cols)
                cx += widths[c];
        }
        out.items.push_back({shape(grid, e.line), 0, 0});
        for (std::size_t r = 0; r < e.rows.size(); ++r) {
            cx = x0;
            for (std::size_t c = 0; c < cols; ++c) {
                if (!e.rows[r][c].empty()) {
                    double th;
                    Color color = e.header && r == 0 ? m_theme.heading : e.style.color.value_or(m_theme.text);
                    // Cells wrap at their column's width less 6 px, and must fit on one line.
                    auto lines = wrap(e.rows[r][c], size, widths[c] - 6, e.line);
                    if (lines.size() > 1)
                        fail(e.line, "a table cell is wider than its column");
                    // A cell is drawn as a one-line text as tall as its row, which centres it
                    // vertically in the row.
                    std::uint16_t id = text(lines, size, color, Align::Center, widths[c], rowH, e.line);
                    th = rowH;
                    out.items.push_back({id, cx, y0 + r * rowH + (rowH - th) / 2});
                }
                cx += widths[c];
            }
        }
        m_flowY += rowH * e.rows.size() + 12;
        break;
    }
    case K::Figure:
    case K::Picture: {
        // A picture's width wins over its height, which wins over its natural size; a flowing
        // picture wider than the column shrinks to fit, so 1000 px in a 700 px column gets a scale
        // of 0.7.
        double w = e.width, hgt = e.height;
        int pw = 0, ph = 0;
        std::uint16_t bm = 0;
        if (e.kind == K::Picture) {
            bm = bitmap(e.file, e.line, &pw, &ph);
            double scale = e.width > 0 ? e.width / pw : e.height > 0 ? e.height / ph : 1;
            if (!e.at && pw * scale > m_flowW)
                scale = m_flowW / pw;
            w = pw * scale;
            hgt = ph * scale;
        }
        double x, y;
        // Elements with a position of their own do not move the pen.
        if (e.at) {
            x = e.at->first;
            y = e.at->second;
        } else {
            Align align = e.style.align.value_or(Align::Center);
            x = align == Align::Left     ? m_flowX
                : align == Align::Center ? m_flowX + (m_flowW - w) / 2
                                         : m_flowX + m_flowW - w;
            y = m_flowY;
            m_flowY += hgt + 10;
        }
        // The element must lie between the band and the bottom limit and within the page width,
        // with half a pixel of slack.
        if (x < -0.5 || y < kBandHeight - 0.5 || x + w > kStageWidth + 0.5 || y + hgt > kBottom + 0.5)
            fail(e.line, std::string(e.kind == K::Figure ? "the figure" : "the picture") +
                             " does not fit on the page (it spans " + formatNumber(std::round(x)) + "," +
                             formatNumber(std::round(y)) + " to " + formatNumber(std::round(x + w)) + "," +
                             formatNumber(std::round(y + hgt)) + ")");
        if (e.kind == K::Picture) {
            ShapeBuilder sb;
            // Separate scales for width and height stretch the bitmap to fill the rectangle.
            sb.addBitmapRect(bm, x, y, w, hgt, w / pw, hgt / ph);
            out.items.push_back({shape(sb, e.line), 0, 0});
        } else {
            for (const FigureItem &it : e.items)
                figureItem(it, x, y, out);
        }
        break;
    }
    case K::Space:
    case K::Flow:
        break;
    }
    if (e.anim.any())
        page.items.push_back({animated(local, e.anim, e.line), 0, 0});
    // The overrun is rounded up: a pen at 590.2 reports 13 pixels below the bottom.
    if (m_flowY > kBottom + 0.5)
        fail(e.line, "the page's content runs " + formatNumber(std::ceil(m_flowY - kBottom)) +
                         " pixels below the bottom of the page");
}

// Lays out page index of total from a fresh pen: an optional background below the band (a fully
// transparent colour means none), the elements, the page number at the bottom right and, last, the
// narration clip.
std::uint16_t Compiler::page(const Page &p, int index, int total) {
    m_flowX = kFlowX, m_flowY = kFlowY, m_flowW = kFlowWidth;
    Container c;
    if (p.background.a != 0) {
        ShapeBuilder bg;
        Fill f;
        f.kind = Fill::Kind::Solid;
        f.a = p.background;
        bg.add(Path::rect(0, kBandHeight, kStageWidth, kStageHeight - kBandHeight), f, Stroke{});
        c.items.push_back({shape(bg, p.line), 0, 0});
    }
    for (const Element &e : p.elements)
        element(e, c);
    double h, w;
    std::u32string number = toUtf32(std::to_string(index) + " / " + std::to_string(total));
    std::uint16_t id = textBlock({{number, false}}, 15, m_theme.grid, Align::Right, 120, p.line, &h, &w);
    // The number is right-aligned in a 120 px block that ends 20 px from the right edge, 24 px
    // above the bottom.
    c.items.push_back({id, kStageWidth - 20 - 120, kStageHeight - 24});
    if (!p.narration.empty())
        c.items.push_back({narration(p.narration, p.narrationLine), 0, 0});
    return staticSprite(c, p.line);
}

// The backdrop is one shape with the page's gradient, the title band and a 3 px rule under the
// band; the title follows in white, centred vertically in the band.
void Compiler::backdrop(Container &root) {
    ShapeBuilder bg;
    Fill f;
    f.kind = Fill::Kind::Linear;
    f.a = m_theme.bgTop;
    f.b = m_theme.bgBottom;
    bg.add(Path::rect(0, 0, kStageWidth, kStageHeight), f, Stroke{});
    Fill band;
    band.kind = Fill::Kind::Linear;
    band.angle = 0;
    band.a = m_theme.band;
    band.b = m_theme.bandEnd;
    bg.add(Path::rect(0, 0, kStageWidth, kBandHeight), band, Stroke{});
    Fill rule;
    rule.kind = Fill::Kind::Solid;
    rule.a = m_theme.light;
    bg.add(Path::rect(0, kBandHeight, kStageWidth, 3), rule, Stroke{});
    root.items.push_back({shape(bg, m_lesson.titleLine), 0, 0});
    double h, w;
    std::uint16_t title = textBlock({{toUtf32(m_lesson.title), false}}, 21, {255, 255, 255}, Align::Left, 760,
                                    m_lesson.titleLine, &h, &w);
    root.items.push_back({title, 20, (kBandHeight - h) / 2});
}

CompiledLesson Compiler::run() {
    Container root;
    backdrop(root);
    // koj2: frame 0 is the blank cover; frame k shows page k, sets _root.tt and stops.
    std::vector<std::vector<sf::Tag>> frames(1);
    int total = static_cast<int>(m_lesson.pages.size());
    // A start page beyond the lesson fails; a start page above zero makes the cover jump at once
    // to that page's frame and stop there.
    if (m_options.startPage > total)
        fail(0, "--start-page " + std::to_string(m_options.startPage) + ": the lesson has " +
                    std::to_string(total) + " pages");
    if (m_options.startPage > 0)
        frames[0].emplace_back(
            doAction({sf::makeAction(sf::ActionCode::GotoFrame,
                                     sf::op::GotoFrame{static_cast<std::uint16_t>(m_options.startPage)}),
                      sf::makeAction(sf::ActionCode::Stop)}));
    else
        frames[0].emplace_back(doAction({sf::makeAction(sf::ActionCode::Stop)}));
    for (int i = 0; i < total; ++i) {
        const Page &p = m_lesson.pages[i];
        std::uint16_t id = page(p, i + 1, total);
        std::vector<sf::Tag> f;
        // Each page frame removes the previous page from depth 1 and places its own; the first
        // page has nothing to remove.
        if (i > 0)
            f.emplace_back(sf::RemoveObject2{1});
        f.emplace_back(place(1, id, 0, 0));
        std::string caption;
        for (std::size_t l = 0; l < p.caption.size(); ++l)
            caption += (l ? "\n" : "") + p.caption[l];
        // Each page frame stores its caption lines, joined by newlines, in _root.tt and stops, so
        // the clip shows one page until sent to another.
        f.emplace_back(
            doAction({setVariable("_root.tt", caption), sf::makeAction(sf::ActionCode::SetVariable),
                      sf::makeAction(sf::ActionCode::Stop)}));
        frames.push_back(std::move(f));
    }
    // The 16000 frames count the cover.
    if (frames.size() > 16000)
        fail(0, "too many pages");
    std::uint16_t pages = sprite(frames, 0);

    // The font holds the glyphs used, in code order; texts refer to glyphs by index.
    sf::DefineFont2 font;
    font.version = 2;
    font.id = kFontId;
    font.name = m_font->familyName();
    font.languageCode = 4; // Simplified Chinese
    font.wideCodes = true;
    // Glyph i is the i-th smallest code used, as m_used is ordered.
    std::map<char32_t, std::uint32_t> index;
    sf::FontLayout layout;
    layout.ascent = static_cast<std::uint16_t>(std::lround(m_font->ascent()));
    layout.descent = static_cast<std::uint16_t>(std::lround(m_font->descent()));
    for (char32_t c : m_used) {
        index[c] = static_cast<std::uint32_t>(font.glyphs.size());
        font.glyphs.push_back(m_font->outline(c));
        font.codes.push_back(static_cast<std::uint16_t>(c));
        layout.advances.push_back(static_cast<std::int16_t>(std::lround(m_font->advance(c))));
        layout.bounds.push_back({});
    }
    font.layout = layout;
    // Every code in a text record came through wrap, which recorded it in m_used, so each lookup
    // finds its glyph.
    for (sf::Tag &t : m_defs)
        if (auto *text = std::get_if<sf::DefineText>(&t))
            for (sf::TextRecord &r : text->records)
                for (sf::GlyphEntry &g : r.glyphs)
                    g.index = index.at(static_cast<char32_t>(g.index));

    sf::Movie movie;
    movie.header.compression = sf::Compression::Zlib;
    movie.header.version = 6;
    // The stage size in twips.
    movie.header.frameSize = {0, kStageWidth * 20, 0, kStageHeight * 20};
    // The frame rate is 8.8 fixed point, whole frames per second in the high byte.
    movie.header.frameRate = kFrameRate << 8;
    // The root has a single frame; pages turn inside koj2.
    movie.header.frameCount = 1;
    movie.tags.emplace_back(sf::SetBackgroundColor{{255, 255, 255, 255}});
    // The font comes before every text, and m_defs keeps the order in which definitions were made.
    movie.tags.emplace_back(std::move(font));
    for (sf::Tag &t : m_defs)
        movie.tags.push_back(std::move(t));
    // Backdrop items take depths from 1, and koj2 sits on top at the next depth.
    std::uint16_t depth = 1;
    for (const Placed &p : root.items)
        movie.tags.emplace_back(place(depth++, p.id, p.x, p.y));
    sf::PlaceObject2 clip = place(depth, pages, 0, 0);
    clip.name = "koj2";
    movie.tags.emplace_back(clip);
    // The root frame sets koj1 to the lesson's number, so the lesson must have one, and tt to its
    // title, then stops.
    movie.tags.emplace_back(
        doAction({setVariable("koj1", std::to_string(*m_lesson.number)),
                  sf::makeAction(sf::ActionCode::SetVariable), setVariable("tt", m_lesson.title),
                  sf::makeAction(sf::ActionCode::SetVariable), sf::makeAction(sf::ActionCode::Stop)}));
    movie.tags.emplace_back(sf::ShowFrame{});
    movie.tags.emplace_back(sf::End{});

    CompiledLesson out;
    out.swf = sf::writeMovie(movie, true);
    out.pages = total;
    out.glyphs = static_cast<int>(m_used.size());
    return out;
}

} // namespace

CompiledLesson compileLesson(const Lesson &lesson, const CompileOptions &options) {
    return Compiler(lesson, options).run();
}

// Writes the bytes to path + ".part" and renames it over path, so path never holds a half-written
// file; on any failure the temporary file is removed and a runtime_error names path.
void writeFileAtomically(const std::string &path, const std::vector<std::uint8_t> &bytes) {
    std::string tmp = path + ".part";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::remove(tmp.c_str());
            throw std::runtime_error("cannot write " + path);
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        std::remove(tmp.c_str());
        throw std::runtime_error("cannot write " + path + ": " + ec.message());
    }
}

} // namespace lessonc
