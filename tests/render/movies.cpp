/*
 * Builds the SWF byte streams of the test movies the renderer is compared on, one generator
 * function per movie, and lists them with their names and raised limits in movieCases. A generator
 * fills a MovieBuilder with tag values in the order they are written. Path writes shape records
 * from pixel coordinates, turning them into twip deltas. Helpers supply matrices, styles,
 * gradients, fonts outlined from system faces, and bitmaps encoded as lossless, JPEG or split-JPEG
 * data. bytes() appends the frame count and the End tag, so it is the last call on a builder;
 * busyLessonPage parses lessonPage's output back and appends to it before writing again.
 */
#include "render/movies.h"

#include "swf/format/bitmaps.h"
#include "swf/format/movie.h"

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QRawFont>

#include <cmath>
#include <memory>
#include <optional>

namespace render_test {
namespace {

using namespace swf::format;

// Every helper takes pixels and multiplies by this, so 40 px becomes 800 twips; positions are
// rounded or truncated to whole twips, a twentieth of a pixel.
constexpr std::int32_t kPx = 20; // twips per pixel

// ---------------------------------------------------------------- building blocks

struct MovieBuilder {
    // Tags are kept in the order they are added and written in that order, so a character must be
    // added before the PlaceObject2 that shows it.
    Movie movie;
    // The frame size is the stage in twips, e.g. the default 800 x 600 px gives {0, 16000, 0,
    // 12000}, the same rectangle as shape()'s default bounds. The background tag is always the
    // first tag.
    explicit MovieBuilder(int version = 6, int width = 800, int height = 600,
                          Rgba background = {255, 255, 255, 255}) {
        movie.header.version = std::uint8_t(version);
        movie.header.frameSize = {0, width * kPx, 0, height * kPx};
        // The frame rate is 8.8 fixed point: 12 << 8 is 12 frames per second.
        movie.header.frameRate = 12 << 8;
        movie.tags.push_back(SetBackgroundColor{background});
    }
    void add(Tag t) { movie.tags.push_back(std::move(t)); }
    // Returns a reference to the tag just pushed, so callers can set clipDepth, colorTransform,
    // ratio or move on it. The reference points into movie.tags and a later push_back may
    // reallocate the vector, so it must be used before the next tag is added.
    PlaceObject2 &place(std::uint16_t id, std::uint16_t depth, Matrix m = {}) {
        PlaceObject2 p;
        p.characterId = id;
        p.depth = depth;
        p.matrix = m;
        movie.tags.push_back(p);
        return std::get<PlaceObject2>(movie.tags.back());
    }
    // A movie with no ShowFrame gets one, so it always has at least one frame, and frameCount is
    // the number of ShowFrame tags. The End tag and the frame are appended to movie itself, which
    // is why bytes() is called only once per builder.
    std::vector<std::uint8_t> bytes() {
        int frames = 0;
        for (const Tag &t : movie.tags)
            frames += std::holds_alternative<ShowFrame>(t);
        if (frames == 0) {
            movie.tags.push_back(ShowFrame{});
            frames = 1;
        }
        movie.header.frameCount = std::uint16_t(frames);
        movie.tags.push_back(End{});
        return writeMovie(movie, true);
    }
};

// Truncates toward zero after conversion to twips, e.g. 20.5 px gives 410 twips and 20.04 px gives
// 400.
Matrix translate(double x, double y) {
    return Matrix::translation(std::int32_t(x * kPx), std::int32_t(y * kPx));
}

Matrix affine(double a, double b, double c, double d, double x, double y) {
    Matrix m;
    m.scaleX = std::int32_t(std::lround(a * 65536));
    m.rotateSkew0 = std::int32_t(std::lround(b * 65536));
    m.rotateSkew1 = std::int32_t(std::lround(c * 65536));
    m.scaleY = std::int32_t(std::lround(d * 65536));
    m.translateX = std::int32_t(x * kPx);
    m.translateY = std::int32_t(y * kPx);
    return m;
}

// Each column of the rotation is scaled by sx or sy before affine(); at 0 degrees this is a pure
// scale, e.g. rotateScale(0, 2, 2, 20, 20) doubles the size and moves the origin to (20, 20).
// Bitmap fills pass kPx * scale as the scales, because their matrices map bitmap pixels to twips.
Matrix rotateScale(double degrees, double sx, double sy, double x, double y) {
    const double r = degrees * M_PI / 180;
    return affine(sx * std::cos(r), sx * std::sin(r), -sy * std::sin(r), sy * std::cos(r), x, y);
}

// Only the colour is set; the fill type stays at FillStyle's default.
FillStyle solid(Rgba c) {
    FillStyle f;
    f.color = c;
    return f;
}

// The width is truncated to whole twips and held in 16 bits; the movies use width 0 for hairlines.
LineStyle line(double widthPx, Rgba c) {
    LineStyle l;
    l.width = std::uint16_t(widthPx * kPx);
    l.color = c;
    return l;
}

// Records in pixels, absolute positions; converted to twips with deltas from rounded positions.
struct Path {
    // x and y are the current pen position in absolute twips, after the rounding of the last move
    // or edge.
    std::vector<ShapeRecord> records;
    std::int32_t x = 0, y = 0;

    // Arguments left as std::nullopt leave that style unchanged; 0 selects no fill or line, and
    // other values index the current style tables from 1.
    Path &style(std::optional<std::uint32_t> f0, std::optional<std::uint32_t> f1,
                std::optional<std::uint32_t> l = std::nullopt) {
        StyleChangeRecord s;
        s.fillStyle0 = f0;
        s.fillStyle1 = f1;
        s.lineStyle = l;
        records.push_back(s);
        return *this;
    }
    // Starts a new style layer: indices in later style changes refer to this table, not to the
    // shape's initial one.
    Path &newStyles(ShapeStyles styles) {
        StyleChangeRecord s;
        s.newStyles = std::make_shared<const ShapeStyles>(std::move(styles));
        records.push_back(s);
        return *this;
    }
    // When the last record is a style change without a move, the move is merged into it, so a
    // style change followed by moveTo becomes one record; otherwise a separate move record is
    // pushed. A move is absolute and resets the pen.
    Path &moveTo(double px, double py) {
        x = std::int32_t(std::lround(px * kPx));
        y = std::int32_t(std::lround(py * kPx));
        if (auto *s = records.empty() ? nullptr : std::get_if<StyleChangeRecord>(&records.back());
            s && !s->hasMoveTo()) {
            s->moveX = x;
            s->moveY = y;
        } else {
            StyleChangeRecord m;
            m.moveX = x;
            m.moveY = y;
            records.push_back(m);
        }
        return *this;
    }
    // Deltas are taken between rounded absolute positions, so rounding never accumulates: 10.02 px
    // rounds to 200 twips and 10.04 px to 201, giving an edge of 1 twip. An edge that rounds to
    // zero length is dropped, but the pen still moves.
    Path &lineTo(double px, double py) {
        std::int32_t nx = std::int32_t(std::lround(px * kPx)), ny = std::int32_t(std::lround(py * kPx));
        if (nx != x || ny != y)
            records.emplace_back(std::in_place_type<StraightEdgeRecord>, nx - x, ny - y);
        x = nx, y = ny;
        return *this;
    }
    // The curve is stored as two deltas, pen to control and control to anchor. Unlike lineTo, a
    // curve of zero length is still written.
    Path &curveTo(double cx, double cy, double px, double py) {
        std::int32_t ix = std::int32_t(std::lround(cx * kPx)), iy = std::int32_t(std::lround(cy * kPx));
        std::int32_t nx = std::int32_t(std::lround(px * kPx)), ny = std::int32_t(std::lround(py * kPx));
        records.emplace_back(std::in_place_type<CurvedEdgeRecord>, ix - x, iy - y, nx - ix, ny - iy);
        x = nx, y = ny;
        return *this;
    }
    // Right, down, left and back up: a closed outline that runs clockwise on screen, ending where
    // it started.
    Path &rect(double l, double t, double w, double h) {
        return moveTo(l, t).lineTo(l + w, t).lineTo(l + w, t + h).lineTo(l, t + h).lineTo(l, t);
    }
    // Clockwise on screen, eight quadratic segments.
    Path &circle(double cx, double cy, double r) {
        // k = tan(pi/8) puts each control point where the tangents at the two ends of a 45-degree
        // arc cross. For the first arc, a0 = 0, the control is (cx + r, cy + k r), about 0.414 r
        // below the start. The eight arcs begin and end at (cx + r, cy).
        const double k = std::tan(M_PI / 8);
        moveTo(cx + r, cy);
        for (int i = 0; i < 8; ++i) {
            const double a0 = i * M_PI / 4, a1 = (i + 1) * M_PI / 4;
            const double mx = std::cos(a0) - k * std::sin(a0), my = std::sin(a0) + k * std::cos(a0);
            curveTo(cx + r * mx, cy + r * my, cx + r * std::cos(a1), cy + r * std::sin(a1));
        }
        return *this;
    }
};

// edgeBounds is set to the same rectangle as bounds. The default covers the whole default stage,
// 800 x 600 px, so callers drawing outside it or on another stage pass their own.
DefineShape shape(std::uint16_t id, int version, ShapeStyles styles, const Path &p,
                  Rect bounds = {0, 16000, 0, 12000}) {
    DefineShape s;
    s.version = std::uint8_t(version);
    s.id = id;
    s.bounds = bounds;
    s.edgeBounds = bounds;
    s.shape.styles = std::move(styles);
    s.shape.records = p.records;
    return s;
}

// spread and interpolation are stored as the raw mode numbers; the callers use 0 to 2 for spread
// and 0 or 1 for interpolation.
Gradient gradient(std::vector<GradRecord> records, int spread = 0, int interpolation = 0) {
    Gradient g;
    g.records = std::move(records);
    g.spreadMode = std::uint8_t(spread);
    g.interpolationMode = std::uint8_t(interpolation);
    return g;
}

// Gradient square (32768 units) onto a box of w x h pixels at (x, y), rotated.
Matrix gradientBox(double x, double y, double w, double h, double degrees = 0) {
    const double r = degrees * M_PI / 180;
    const double sx = w * kPx / 32768.0, sy = h * kPx / 32768.0;
    Matrix m = affine(sx * std::cos(r), sx * std::sin(r), -sy * std::sin(r), sy * std::cos(r), 0, 0);
    m.translateX = std::int32_t((x + w / 2) * kPx);
    m.translateY = std::int32_t((y + h / 2) * kPx);
    return m;
}

FillStyle gradientFill(std::uint8_t type, Gradient g, Matrix m) {
    FillStyle f;
    f.type = type;
    f.gradient = std::move(g);
    f.matrix = m;
    return f;
}

// ---------------------------------------------------------------- fonts from system faces

QRawFont rawFont(const char *family) {
    QFont f(QString::fromUtf8(family));
    f.setPixelSize(1024);
    f.setHintingPreference(QFont::PreferNoHinting);
    return QRawFont::fromFont(f);
}

// These are family names handed to rawFont, not file paths.
constexpr const char *kSansFile = "DejaVu Sans";
constexpr const char *kSerifFile = "DejaVu Serif";

// A glyph outline as a SHAPE in EM units (emSize 1024 or 20480); cubic segments become two quads.
Shape glyphShape(const QPainterPath &path, double scale) {
    // Every subpath not already closed gets a straight edge back to its start, and only the first
    // move carries fillStyle1 = 1, so the whole glyph is filled with fill 1 on the right of its
    // edges. Points are scaled (1 for a 1024 em, 20 for 20480) and rounded, and deltas are taken
    // between rounded points.
    Shape s;
    std::int32_t x = 0, y = 0;
    auto pt = [&](QPointF p) {
        return std::pair{std::int32_t(std::lround(p.x() * scale)), std::int32_t(std::lround(p.y() * scale))};
    };
    StyleChangeRecord first;
    first.fillStyle1 = 1;
    bool firstMove = true;
    QPointF cur, start;
    // A curve whose control and end both round onto the pen is dropped; a curve with only one of
    // them there is kept.
    auto quad = [&](QPointF c, QPointF to) {
        auto [cx, cy] = pt(c);
        auto [nx, ny] = pt(to);
        if (cx == x && cy == y && nx == x && ny == y)
            return;
        s.records.push_back(CurvedEdgeRecord{cx - x, cy - y, nx - cx, ny - cy});
        x = nx, y = ny;
    };
    auto lineTo = [&](QPointF to) {
        auto [nx, ny] = pt(to);
        if (nx != x || ny != y)
            s.records.emplace_back(std::in_place_type<StraightEdgeRecord>, nx - x, ny - y);
        x = nx, y = ny;
    };
    for (int i = 0; i < path.elementCount(); ++i) {
        const auto e = path.elementAt(i);
        if (e.type == QPainterPath::MoveToElement) {
            // Closes the previous subpath before a new one starts; the first move has no previous
            // subpath.
            if (!firstMove && cur != start)
                lineTo(start);
            auto [nx, ny] = pt(e);
            StyleChangeRecord m = firstMove ? first : StyleChangeRecord{};
            m.moveX = nx;
            m.moveY = ny;
            s.records.push_back(m);
            x = nx, y = ny;
            cur = start = e;
            firstMove = false;
        } else if (e.type == QPainterPath::LineToElement) {
            lineTo(e);
            cur = e;
        } else if (e.type == QPainterPath::CurveToElement) {
            // A cubic in QPainterPath is a CurveToElement followed by two data elements, the
            // second control point and the end point, so the loop consumes them by skipping two.
            QPointF p0 = cur, p1 = e, p2 = path.elementAt(i + 1), p3 = path.elementAt(i + 2);
            i += 2;
            // Split at t = 0.5 and approximate each half by a quad.
            QPointF a = (p0 + p1) / 2, b = (p1 + p2) / 2, c = (p2 + p3) / 2;
            // Halves the cubic by de Casteljau at t = 0.5. Each half is replaced by the quad whose
            // control is (3 (c1 + c2) - (start + end)) / 4. For a cubic whose points are evenly
            // spaced on a line, this control is the half's midpoint.
            QPointF ab = (a + b) / 2, bc = (b + c) / 2, m = (ab + bc) / 2;
            quad((3 * (a + ab) - (p0 + m)) / 4, m);
            quad((3 * (bc + c) - (m + p3)) / 4, p3);
            cur = p3;
        }
    }
    // Closes the last subpath, which no later move closes.
    if (!firstMove && cur != start)
        lineTo(start);
    return s;
}

DefineFont2 makeFont(std::uint16_t id, const char *file, const std::string &name, const QString &chars,
                     int version = 2) {
    // Glyph i, its code and its advance share index i in the font's tables, ordered by character
    // code. Ascent and descent scale from the 1024 px face to the em, 1024 for version 2 and 20480
    // for version 3.
    QRawFont raw = rawFont(file);
    const double em = version == 3 ? 20480 : 1024;
    DefineFont2 f;
    f.version = std::uint8_t(version);
    f.id = id;
    f.name = name;
    f.wideCodes = true;
    f.languageCode = 1;
    FontLayout layout;
    layout.ascent = std::uint16_t(std::lround(raw.ascent() * em / 1024));
    layout.descent = std::uint16_t(std::lround(raw.descent() * em / 1024));
    layout.leading = 0;
    // Duplicates are dropped and codes sorted, so "aba" gives glyphs for "a" and "b" only; a code
    // is stored in 16 bits, so characters beyond that range are cut.
    std::vector<char32_t> codes;
    for (char32_t c : chars.toStdU32String())
        if (std::find(codes.begin(), codes.end(), c) == codes.end())
            codes.push_back(c);
    std::sort(codes.begin(), codes.end());
    for (char32_t c : codes) {
        QString s = QString::fromUcs4(&c, 1);
        auto glyphs = raw.glyphIndexesForString(s);
        // A character the face cannot map falls back to glyph index 0.
        quint32 g = glyphs.isEmpty() ? 0 : glyphs[0];
        f.glyphs.push_back(glyphShape(raw.pathForGlyph(g), em / 1024));
        f.codes.push_back(std::uint16_t(c));
        auto adv = raw.advancesForGlyphIndexes(QList<quint32>{g});
        // The advance is converted from 1024 px to em units and rounded; every glyph's bounds
        // entry is empty.
        layout.advances.push_back(std::int16_t(std::lround(adv.value(0).x() * em / 1024)));
        layout.bounds.push_back({});
    }
    f.layout = layout;
    return f;
}

// A DefineText line of `text` in the font at height px, pen at (x, y) px.
TextRecord textRecord(const DefineFont2 &font, const QString &text, double heightPx, double x, double y,
                      std::optional<Rgba> color) {
    // Each glyph entry is the glyph's index in the font and its advance in twips: design advance
    // times text height over the em, rounded. E.g. an advance of 600 in a 1024 em at 40 px (800
    // twips) gives 469. Characters the font lacks are skipped and add no advance.
    TextRecord r;
    r.fontId = font.id;
    r.textHeight = std::uint16_t(heightPx * kPx);
    r.xOffset = std::int16_t(x * kPx);
    r.yOffset = std::int16_t(y * kPx);
    r.color = color;
    const double em = font.version == 3 ? 20480 : 1024;
    for (char32_t c : text.toStdU32String()) {
        auto it = std::find(font.codes.begin(), font.codes.end(), std::uint16_t(c));
        if (it == font.codes.end())
            continue;
        std::size_t i = std::size_t(it - font.codes.begin());
        r.glyphs.push_back(
            {std::uint32_t(i), std::int32_t(std::lround(font.layout->advances[i] * r.textHeight / em))});
    }
    return r;
}

// The bounds are in twips from a box of w x h px at (x, y); font, height and colour are left for
// the caller. Every field is read-only and not selectable.
DefineEditText editText(std::uint16_t id, double x, double y, double w, double h, std::string text) {
    DefineEditText e;
    e.id = id;
    e.bounds = {std::int32_t(x * kPx), std::int32_t((x + w) * kPx), std::int32_t(y * kPx),
                std::int32_t((y + h) * kPx)};
    e.readOnly = true;
    e.noSelect = true;
    e.initialText = std::move(text);
    return e;
}

// ---------------------------------------------------------------- bitmaps

QImage testImage(int w, int h, bool alpha) {
    // Red ramps from 0 at the left column to 255 at the right, green likewise from top to bottom,
    // and blue alternates 0 and 200 in 8 px squares. Alpha, when asked for, falls off linearly
    // with the distance |dx| + |dy| from the centre, reaching 0 at the corners: at 64 x 48 the
    // pixel (0, 24) gets 255 - 32 * 255 / 56 = 110.
    QImage img(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int r = x * 255 / std::max(1, w - 1), g = y * 255 / std::max(1, h - 1),
                b = ((x / 8 + y / 8) % 2) * 200;
            int a =
                alpha ? std::clamp(255 - (std::abs(x - w / 2) + std::abs(y - h / 2)) * 255 / (w / 2 + h / 2),
                                   0, 255)
                      : 255;
            img.setPixel(x, y, qRgba(r, g, b, a));
        }
    return img;
}

// Rows are copied width pixels at a time, which drops any padding at the end of a scanline; pixels
// stay 32-bit premultiplied ARGB in Qt's order.
Image premultipliedPixels(const QImage &src) {
    QImage p = src.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    Image out;
    out.width = std::uint32_t(p.width());
    out.height = std::uint32_t(p.height());
    for (int y = 0; y < p.height(); ++y) {
        const auto *line = reinterpret_cast<const std::uint32_t *>(p.constScanLine(y));
        out.pixels.insert(out.pixels.end(), line, line + p.width());
    }
    return out;
}

// Alpha is dropped before encoding, since the image is converted to RGB32. If saving fails the
// result is empty.
std::vector<std::uint8_t> jpegBytes(const QImage &img, int quality = 92) {
    QByteArray data;
    QBuffer buf(&data);
    buf.open(QIODevice::WriteOnly);
    img.convertToFormat(QImage::Format_RGB32).save(&buf, "JPEG", quality);
    return {data.begin(), data.end()};
}

// Splits a complete JPEG into tables (SOI, DQT, DHT, EOI) and image data (SOI, the rest).
std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>>
splitJpeg(const std::vector<std::uint8_t> &jpeg) {
    // Each segment after SOI is FF, marker, a two-byte big-endian length that counts itself, then
    // data, so the next marker is at i + 2 + len. DQT (DB) and DHT (C4) segments go to the tables,
    // all others to the image. The walk stops after SOS (DA), and the entropy-coded data after it
    // is appended to the image unchanged. It also stops at a byte that is not FF or with fewer
    // than four bytes left.
    std::vector<std::uint8_t> tables{0xFF, 0xD8}, image{0xFF, 0xD8};
    std::size_t i = 2;
    while (i + 4 <= jpeg.size() && jpeg[i] == 0xFF) {
        const std::uint8_t marker = jpeg[i + 1];
        const std::size_t len = std::size_t(jpeg[i + 2]) << 8 | jpeg[i + 3];
        auto &dst = marker == 0xDB || marker == 0xC4 ? tables : image;
        dst.insert(dst.end(), jpeg.begin() + long(i), jpeg.begin() + long(i + 2 + len));
        i += 2 + len;
        if (marker == 0xDA)
            break;
    }
    image.insert(image.end(), jpeg.begin() + long(i), jpeg.end());
    // The tables stream ends with its own EOI, making it a complete marker sequence.
    tables.push_back(0xFF);
    tables.push_back(0xD9);
    return {tables, image};
}

FillStyle bitmapFill(std::uint8_t type, std::uint16_t bitmapId, Matrix m) {
    FillStyle f;
    f.type = type;
    f.bitmapId = bitmapId;
    f.matrix = m;
    return f;
}

// A rectangle shape filled with a bitmap shown at `scale` (pixels per bitmap pixel).
DefineShape bitmapRect(std::uint16_t id, std::uint16_t bitmapId, double x, double y, double w, double h,
                       double scale = 1, std::uint8_t type = FillStyle::ClippedBitmap, double degrees = 0) {
    // The fill matrix maps each bitmap pixel to scale px with its corner on the rectangle's top
    // left, so a 64 x 48 bitmap at scale 3 exactly covers a 192 x 144 rectangle.
    Path p;
    p.style(std::nullopt, 1).rect(x, y, w, h);
    Matrix m = rotateScale(degrees, kPx * scale, kPx * scale, x, y);
    return shape(id, 3, {{bitmapFill(type, bitmapId, m)}, {}}, p);
}

Rgba rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) {
    return {r, g, b, a};
}

// Grey 40 px squares on every other cell, the odd rows shifted by 40 px, across the default 800 x
// 600 stage; drawn under other items to show where they let it through.
DefineShape checker(std::uint16_t id) {
    Path p;
    p.style(std::nullopt, 1);
    for (int y = 0; y < 600; y += 40)
        for (int x = (y / 40) % 2 * 40; x < 800; x += 80)
            p.rect(x, y, 40, 40);
    return shape(id, 1, {{solid(rgb(200, 200, 200))}, {}}, p);
}

// ---------------------------------------------------------------- the movies

std::vector<std::uint8_t> shapeSolid() {
    // Each rectangle follows a style change that selects its fill; the last outline reselects fill
    // 1 for a quadrilateral closed back on its first point.
    MovieBuilder b;
    Path p;
    p.style(std::nullopt, 1).rect(40, 40, 200, 150).style(std::nullopt, 2).rect(280, 40, 200, 150);
    p.style(std::nullopt, 3).rect(520, 40, 240, 150);
    p.style(std::nullopt, 1)
        .moveTo(100, 300)
        .lineTo(300, 250)
        .lineTo(250, 450)
        .lineTo(60, 520)
        .lineTo(100, 300);
    b.add(shape(1, 1, {{solid(rgb(220, 30, 30)), solid(rgb(30, 160, 60)), solid(rgb(20, 40, 200))}, {}}, p));
    b.place(1, 1);
    return b.bytes();
}

// Holes, a region filled by another style inside a hole, adjacent regions sharing edges and style
// changes in the middle of an outline: the cases where naive even-odd path building fails.
std::vector<std::uint8_t> shapeHoles() {
    MovieBuilder b;
    Path p;
    // Square ring: outer clockwise with fill on its right (fill1), inner square with fill0.
    p.style(std::nullopt, 1).rect(40, 40, 300, 300);
    p.style(1, 0).moveTo(120, 120).lineTo(120, 260).lineTo(260, 260).lineTo(260, 120).lineTo(120, 120);
    // The hole's interior filled with fill 2 (the inner edges drawn once more, other side).
    p.style(0, 2).moveTo(150, 150).lineTo(230, 150).lineTo(230, 230).lineTo(150, 230).lineTo(150, 150);
    // Two regions sharing one edge: left half fill 2, right half fill 3, the shared edge has both.
    p.style(0, 2)
        .moveTo(420, 40)
        .lineTo(560, 40)
        .style(3, 2)
        .lineTo(560, 340)
        .style(0, 2)
        .lineTo(420, 340)
        .lineTo(420, 40);
    // This outline is left open, ending at (560, 340) rather than returning to (560, 40); its last
    // side is the shared edge that already has fill 3 on one side.
    p.style(0, 3).moveTo(560, 40).lineTo(740, 40).lineTo(740, 340).lineTo(560, 340);
    // Circle with a circular hole, edges of the outline given in two runs with a style change between.
    p.style(std::nullopt, 1).circle(200, 470, 110);
    p.style(1, 0).circle(200, 470, 50);
    // Overlapping figure eight: the loop shares a crossing; each lobe its own fill.
    p.style(0, 3).moveTo(420, 400).lineTo(560, 400).lineTo(560, 560).lineTo(420, 560).lineTo(420, 400);
    // Two quads bulging to the right and a straight edge back make a D-shaped lobe with fill 1.
    p.style(0, 1).moveTo(580, 400).curveTo(760, 400, 760, 480).curveTo(760, 560, 580, 560).lineTo(580, 400);
    b.add(
        shape(1, 2, {{solid(rgb(30, 90, 200)), solid(rgb(240, 180, 20)), solid(rgb(200, 40, 120))}, {}}, p));
    b.place(1, 1);
    return b.bytes();
}

// New-styles layers lie over earlier ones; strokes of a layer above its fills.
std::vector<std::uint8_t> shapeLayers() {
    MovieBuilder b;
    Path p;
    p.style(std::nullopt, 1, 1).rect(60, 60, 400, 300);
    p.newStyles({{solid(rgb(250, 120, 0, 255)), solid(rgb(0, 120, 250, 160))}, {line(6, rgb(0, 0, 0))}});
    p.style(std::nullopt, 1, 1).circle(420, 300, 160);
    p.style(std::nullopt, 2, 0).rect(300, 120, 400, 180);
    b.add(shape(1, 3, {{solid(rgb(40, 200, 40))}, {line(12, rgb(120, 0, 120))}}, p));
    b.place(1, 1);
    return b.bytes();
}

std::vector<std::uint8_t> strokes() {
    MovieBuilder b;
    Path p;
    std::vector<LineStyle> lines{line(0, rgb(0, 0, 0)), line(1, rgb(200, 0, 0)), line(4, rgb(0, 120, 0)),
                                 line(12, rgb(0, 0, 200)), line(24, rgb(120, 60, 0))};
    // Row i uses line style i + 1, whose widths are 0, 1, 4, 12 and 24 px; each row has an open
    // polyline, a curve and a closed square, all in that row's line.
    for (int i = 0; i < 5; ++i) {
        const double y = 60 + i * 100;
        p.style(std::nullopt, std::nullopt, std::uint32_t(i + 1))
            .moveTo(60, y)
            .lineTo(300, y + 40)
            .lineTo(340, y);
        // moveTo after an edge starts a separate move record, so the curve and the square keep the
        // row's line style.
        p.moveTo(420, y).curveTo(560, y - 50, 700, y + 40);
        p.rect(720, y - 20, 50, 50);
    }
    b.add(shape(1, 1, {{}, lines}, p));
    b.place(1, 1);
    // The same strokes scaled down and up: thin ones stay one pixel.
    b.add(shape(2, 1, {{}, {line(0, rgb(0, 0, 0)), line(2, rgb(200, 0, 100))}},
                Path()
                    .style(std::nullopt, std::nullopt, 1)
                    .rect(10, 10, 100, 60)
                    .style(std::nullopt, std::nullopt, 2)
                    .circle(60, 40, 25)));
    // The second shape goes on depths 2 and 3 above the first, at a quarter of its size and at
    // twice its width.
    b.place(2, 2, affine(0.25, 0, 0, 0.25, 20, 540));
    b.place(2, 3, affine(2, 0, 0, 1, 140, 520));
    return b.bytes();
}

// Caps and join are the raw style numbers, and the miter limit is 8.8 fixed point, e.g. 3 becomes
// 768.
LineStyle line2(double widthPx, Rgba c, int cap, int join, double miter = 3, bool noClose = false) {
    LineStyle l = line(widthPx, c);
    l.startCapStyle = l.endCapStyle = std::uint8_t(cap);
    l.joinStyle = std::uint8_t(join);
    l.miterLimitFactor = std::uint16_t(miter * 256);
    l.noClose = noClose;
    return l;
}

std::vector<std::uint8_t> lineStyle2() {
    // A version 8 movie, since these line styles carry caps, joins and fills.
    MovieBuilder b(8);
    std::vector<LineStyle> lines{
        line2(20, rgb(200, 0, 0), 0, 0),         line2(20, rgb(0, 150, 0), 1, 1),
        line2(20, rgb(0, 0, 200), 2, 2, 4),      line2(20, rgb(150, 0, 150), 1, 2, 1),
        line2(16, rgb(0, 0, 0), 1, 2, 10, true), line2(16, rgb(0, 100, 100), 1, 2, 10, false)};
    Path p;
    // Four chevrons 190 px apart, each drawn with line style i + 1 and so with its own cap and
    // join pair.
    for (int i = 0; i < 4; ++i) {
        const double x = 60 + i * 190;
        p.style(std::nullopt, std::nullopt, std::uint32_t(i + 1))
            .moveTo(x, 220)
            .lineTo(x + 60, 60)
            .lineTo(x + 130, 220);
    }
    // Styles 5 and 6 differ only in noClose and colour; both rectangles end on their first point,
    // where that joint lies.
    p.style(std::nullopt, std::nullopt, 5).rect(100, 320, 220, 200);
    p.style(std::nullopt, std::nullopt, 6).rect(460, 320, 220, 200);
    // A stroke painted with a gradient.
    LineStyle gl = line2(24, rgb(0, 0, 0), 0, 0);
    // The gradient box spans x 60 to 740 px, slightly beyond the stroke from 80 to 720, so the
    // stroke shows nearly the whole red-to-blue run.
    gl.fill = gradientFill(FillStyle::LinearGradient, gradient({{0, rgb(255, 0, 0)}, {255, rgb(0, 0, 255)}}),
                           gradientBox(60, 560, 680, 10));
    lines.push_back(gl);
    p.style(std::nullopt, std::nullopt, 7).moveTo(80, 570).lineTo(720, 570);
    DefineShape s = shape(1, 4, {{}, lines}, p);
    // Shape version 4 is the one that carries the scaling-strokes flag and these extended line
    // styles.
    s.usesScalingStrokes = true;
    b.add(s);
    b.place(1, 1);
    return b.bytes();
}

std::vector<std::uint8_t> gradients() {
    MovieBuilder b;
    Gradient rainbow = gradient({{0, rgb(255, 0, 0)},
                                 {64, rgb(255, 255, 0)},
                                 {128, rgb(0, 200, 0)},
                                 {192, rgb(0, 0, 255)},
                                 {255, rgb(150, 0, 150)}});
    Path p;
    // Each of the four outlines selects its own fill, in the order of the fill table below.
    p.style(std::nullopt, 1).rect(20, 20, 360, 260);
    p.style(std::nullopt, 2).rect(420, 20, 360, 260);
    p.style(std::nullopt, 3).circle(200, 440, 140);
    p.style(std::nullopt, 4).rect(420, 320, 360, 260);
    // The first box matches its rectangle exactly; the second is smaller than its rectangle and
    // turned 45 degrees; the radial stops fade to a transparent red; the fourth radial is squashed
    // to 320 x 160 and turned 30 degrees.
    b.add(shape(
        1, 3,
        {{gradientFill(FillStyle::LinearGradient, rainbow, gradientBox(20, 20, 360, 260)),
          gradientFill(FillStyle::LinearGradient, gradient({{0, rgb(0, 0, 0)}, {255, rgb(255, 255, 255)}}),
                       gradientBox(480, 40, 240, 220, 45)),
          gradientFill(
              FillStyle::RadialGradient,
              gradient({{0, rgb(255, 255, 255)}, {100, rgb(255, 200, 0, 255)}, {255, rgb(200, 0, 0, 0)}}),
              gradientBox(60, 300, 280, 280)),
          gradientFill(FillStyle::RadialGradient, gradient({{0, rgb(0, 0, 80)}, {255, rgb(80, 200, 255)}}),
                       gradientBox(440, 330, 320, 160, 30))},
         {}},
        p));
    b.place(1, 1);
    return b.bytes();
}

// Spread modes, focal gradients, linear-RGB interpolation and 15 stops (SWF 8 gradient features).
std::vector<std::uint8_t> gradientsSwf8() {
    // Gradients of version 8 need a version 8 movie.
    MovieBuilder b(8);
    auto two = [](int spread, int interp = 0) {
        return gradient({{0, rgb(255, 0, 0)}, {255, rgb(0, 0, 255)}}, spread, interp);
    };
    Gradient focal = gradient({{0, rgb(255, 255, 255)}, {255, rgb(0, 100, 0)}});
    // The focal point is signed 8.8 fixed point: 0.75 becomes 192.
    focal.focalPoint = std::int16_t(0.75 * 256);
    Gradient many;
    // Ratios i * 255 / 14 run 0, 18, 36 up to 255 for the last stop; odd stops are near black
    // between coloured ones, so each stop shows as a band.
    for (int i = 0; i < 15; ++i)
        many.records.push_back(
            {std::uint8_t(i * 255 / 14),
             i % 2 ? rgb(20, 20, 20) : rgb(std::uint8_t(i * 18), 200, std::uint8_t(255 - i * 18))});
    Path p;
    p.style(std::nullopt, 1).rect(20, 20, 240, 180);
    p.style(std::nullopt, 2).rect(280, 20, 240, 180);
    p.style(std::nullopt, 3).rect(540, 20, 240, 180);
    p.style(std::nullopt, 4).rect(20, 220, 370, 120);
    p.style(std::nullopt, 5).rect(410, 220, 370, 120);
    p.style(std::nullopt, 6).rect(20, 360, 370, 220);
    p.style(std::nullopt, 7).rect(410, 360, 370, 220);
    // The first three boxes are 80 x 100 px inside rectangles of 240 x 180 px, so most of each
    // rectangle lies beyond the gradient and shows its spread mode: 0, 1 and 2 for fills 1 to 3.
    Matrix small = gradientBox(100, 60, 80, 100);
    // Fills 4 and 5 are the same red-to-green gradient over the same-sized box, interpolated in
    // mode 0 and mode 1.
    b.add(shape(
        1, 3,
        {{gradientFill(FillStyle::LinearGradient, two(0), small),
          gradientFill(FillStyle::LinearGradient, two(1), gradientBox(360, 60, 80, 100)),
          gradientFill(FillStyle::LinearGradient, two(2), gradientBox(620, 60, 80, 100)),
          gradientFill(FillStyle::LinearGradient, gradient({{0, rgb(255, 0, 0)}, {255, rgb(0, 255, 0)}}),
                       gradientBox(20, 220, 370, 120)),
          gradientFill(FillStyle::LinearGradient,
                       gradient({{0, rgb(255, 0, 0)}, {255, rgb(0, 255, 0)}}, 0, 1),
                       gradientBox(410, 220, 370, 120)),
          gradientFill(FillStyle::FocalRadialGradient, focal, gradientBox(55, 370, 300, 200)),
          gradientFill(FillStyle::LinearGradient, many, gradientBox(410, 360, 370, 220, 20))},
         {}},
        p));
    b.place(1, 1);
    return b.bytes();
}

std::vector<std::uint8_t> bitmapsLossless() {
    MovieBuilder b;
    b.add(checker(1));
    b.place(1, 1);
    const QImage opaque = testImage(64, 48, false), alpha = testImage(64, 48, true);
    // Format 5, opaque and premultiplied alpha.
    DefineBitsLossless l5 = encodeLossless(10, premultipliedPixels(opaque), false);
    DefineBitsLossless l5a = encodeLossless(11, premultipliedPixels(alpha), true);
    // Format 3: palette (RGB / premultiplied RGBA), rows padded to 4 bytes.
    auto palette = [&](std::uint16_t id, bool withAlpha) {
        // Version 2 is the tag with alpha. colorTableSize 15 stands for 16 entries, as the loop
        // below writes; each entry is premultiplied by its alpha a = i * 17.
        DefineBitsLossless d;
        d.version = withAlpha ? 2 : 1;
        d.id = id;
        d.format = DefineBitsLossless::ColorMapped8;
        d.width = 30;
        d.height = 20;
        d.colorTableSize = 15;
        std::vector<std::uint8_t> raw;
        for (int i = 0; i < 16; ++i) {
            std::uint8_t a = withAlpha ? std::uint8_t(i * 17) : 255;
            std::uint8_t r = std::uint8_t(i * 16), g = std::uint8_t(255 - i * 16),
                         bl = std::uint8_t(i % 4 * 80);
            // Integer premultiplication, e.g. c = 128 with a = 17 gives 8; with no alpha a is 255
            // and colours stay as they are.
            auto pm = [&](std::uint8_t c) { return std::uint8_t(c * a / 255); };
            raw.insert(raw.end(), {pm(r), pm(g), pm(bl)});
            if (withAlpha)
                raw.push_back(a);
        }
        // Rows are 32 index bytes for 30 pixels, the two padding bytes zero; index (x / 2 + y) %
        // 16 draws diagonal bands two pixels wide.
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 32; ++x)
                raw.push_back(x < 30 ? std::uint8_t((x / 2 + y) % 16) : 0);
        }
        d.zlibData = deflateZlib(raw);
        return d;
    };
    // Format 4: PIX15 big-endian, rows padded to an even pixel count.
    DefineBitsLossless l4;
    // 31 pixels are padded to 32 per row, and the padding pixel gets the same formula as the
    // others.
    l4.id = 14;
    l4.format = DefineBitsLossless::Rgb15;
    l4.width = 31;
    l4.height = 20;
    {
        std::vector<std::uint8_t> raw;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 32; ++x) {
                // Each channel is 5 bits: red is x (0 to 31), green y * 31 / 19 so row 19 reaches
                // 31, blue (x + y) % 32. They are packed as r << 10 | g << 5 | b and written high
                // byte first.
                std::uint16_t r = std::uint16_t(x), g = std::uint16_t(y * 31 / 19),
                              bl = std::uint16_t((x + y) % 32);
                std::uint16_t v = std::uint16_t(r << 10 | g << 5 | bl);
                raw.push_back(std::uint8_t(v >> 8));
                raw.push_back(std::uint8_t(v));
            }
        l4.zlibData = deflateZlib(raw);
    }
    b.add(l5);
    b.add(l5a);
    b.add(palette(12, false));
    b.add(palette(13, true));
    b.add(l4);
    // The scales are chosen so each rectangle matches its bitmap: 64 x 48 at 3 is 192 x 144, 30 x
    // 20 at 6 is 180 x 120, and 31 x 20 at 6 is 186 x 120.
    b.add(bitmapRect(20, 10, 40, 40, 192, 144, 3));
    b.add(bitmapRect(21, 11, 300, 40, 192, 144, 3));
    b.add(bitmapRect(22, 12, 560, 40, 180, 120, 6));
    b.add(bitmapRect(23, 13, 40, 300, 180, 120, 6));
    b.add(bitmapRect(24, 14, 300, 300, 186, 120, 6));
    // Shapes 20 to 24 go on depths 2 to 6, above the checker at depth 1.
    for (std::uint16_t i = 0; i < 5; ++i)
        b.place(std::uint16_t(20 + i), std::uint16_t(2 + i));
    return b.bytes();
}

std::vector<std::uint8_t> bitmapsJpeg() {
    MovieBuilder b;
    b.add(checker(1));
    b.place(1, 1);
    // One 96 x 72 image is stored three ways: as DefineBits with shared JpegTables, as a complete
    // JPEG in DefineBitsJpeg2, and as the same JPEG behind an extra EOI/SOI pair.
    const QImage img = testImage(96, 72, false);
    const auto jpeg = jpegBytes(img);
    auto [tables, image] = splitJpeg(jpeg);
    b.add(JpegTables{tables});
    b.add(DefineBits{10, image});
    b.add(DefineBitsJpeg2{11, jpeg});
    // The erroneous header: an EOI/SOI pair before the real SOI.
    std::vector<std::uint8_t> odd{0xFF, 0xD9, 0xFF, 0xD8};
    odd.insert(odd.end(), jpeg.begin(), jpeg.end());
    b.add(DefineBitsJpeg2{12, odd});
    // JPEG3: colours premultiplied by the alpha plane.
    const QImage alphaImg = testImage(96, 72, true);
    QImage pm = alphaImg.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    std::vector<std::uint8_t> alpha;
    // The alpha plane holds one byte per pixel, row by row, and is zlib-compressed into the JPEG3
    // tag.
    for (int y = 0; y < pm.height(); ++y)
        for (int x = 0; x < pm.width(); ++x)
            alpha.push_back(std::uint8_t(qAlpha(pm.pixel(x, y))));
    QImage colours = pm.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < pm.height(); ++y)
        for (int x = 0; x < pm.width(); ++x) {
            // Components are read straight from the premultiplied scanline, so the colours written
            // to the JPEG stay premultiplied; the RGB32 conversion above only supplies an image of
            // the right size.
            QRgb p = reinterpret_cast<const QRgb *>(pm.constScanLine(y))[x];
            colours.setPixel(x, y, qRgb(qRed(p), qGreen(p), qBlue(p)));
        }
    b.add(DefineBitsJpeg3{13, jpegBytes(colours, 95), deflateZlib(alpha)});
    // Each 96 x 72 bitmap at scale 3 fills a 288 x 216 px rectangle, one per quarter of the stage.
    b.add(bitmapRect(20, 10, 40, 40, 288, 216, 3));
    b.add(bitmapRect(21, 11, 400, 40, 288, 216, 3));
    b.add(bitmapRect(22, 12, 40, 330, 288, 216, 3));
    b.add(bitmapRect(23, 13, 400, 330, 288, 216, 3));
    for (std::uint16_t i = 0; i < 4; ++i)
        b.place(std::uint16_t(20 + i), std::uint16_t(2 + i));
    return b.bytes();
}

// Repeating and clipped fills, rotated and scaled, smoothed (SWF 8) and not.
std::vector<std::uint8_t> bitmapFills(int version) {
    // One 32 x 32 bitmap in four fills: repeating at 2x, repeating at 3 x 2 turned 30 degrees,
    // repeating unsmoothed at 4x turned -20 degrees, and clipped at 8x. The clipped bitmap spans x
    // 472 to 728 px, while the circle spans 470 to 730, so the rim of the circle lies just past
    // the bitmap.
    MovieBuilder b(version);
    b.add(encodeLossless(10, premultipliedPixels(testImage(32, 32, false)), false));
    Path p;
    p.style(std::nullopt, 1).rect(20, 20, 360, 260);
    p.style(std::nullopt, 2).rect(420, 20, 360, 260);
    p.style(std::nullopt, 3).rect(20, 320, 360, 260);
    p.style(std::nullopt, 4).circle(600, 450, 130);
    b.add(shape(
        1, 3,
        {{bitmapFill(FillStyle::RepeatingBitmap, 10, rotateScale(0, kPx * 2, kPx * 2, 20, 20)),
          bitmapFill(FillStyle::RepeatingBitmap, 10, rotateScale(30, kPx * 3, kPx * 2, 430, 30)),
          bitmapFill(FillStyle::NonSmoothedRepeatingBitmap, 10, rotateScale(-20, kPx * 4, kPx * 4, 40, 340)),
          bitmapFill(FillStyle::ClippedBitmap, 10, rotateScale(0, kPx * 8, kPx * 8, 472, 322))},
         {}},
        p));
    b.place(1, 1);
    return b.bytes();
}
std::vector<std::uint8_t> bitmapFills6() {
    return bitmapFills(6);
}
std::vector<std::uint8_t> bitmapFills8() {
    return bitmapFills(8);
}

// The characters the embedded fonts are built with; makeFont drops repeats such as the spaces and
// the second "o".
const QString kLatin = QStringLiteral(
    "The quick brown fox jumps over the lazy dog. 0123456789,;:!?()-ABCDEFGHIJKLMNOPQRSTUVWXYZ");

std::vector<std::uint8_t> staticText() {
    MovieBuilder b;
    // The same text is rendered in a version 2 font with a 1024 em and a version 3 font with a
    // 20480 em, exercising both scales in textRecord.
    DefineFont2 sans = makeFont(1, kSansFile, "DejaVu Sans", kLatin);
    DefineFont2 serif3 = makeFont(2, kSerifFile, "DejaVu Serif", kLatin, 3);
    b.add(sans);
    b.add(serif3);
    DefineText t;
    t.version = 1;
    t.id = 10;
    t.bounds = {0, 16000, 0, 12000};
    // Heights 40, 24, 32 and 12 px, pens on the left at 20 px and moving down the stage;
    // characters missing from kLatin would be skipped.
    t.records.push_back(textRecord(sans, "The quick brown fox", 40, 20, 60, rgb(0, 0, 0)));
    t.records.push_back(textRecord(sans, "jumps over the lazy dog.", 24, 20, 110, rgb(200, 0, 0)));
    t.records.push_back(textRecord(serif3, "DefineFont3 ABCDEFG 0123456789", 32, 20, 170, rgb(0, 0, 160)));
    t.records.push_back(textRecord(sans, "Small text at twelve pixels (12).", 12, 20, 200, rgb(0, 100, 0)));
    b.add(t);
    b.place(10, 1);
    // The same text rotated and scaled, semi-transparent (DefineText2).
    DefineText t2 = t;
    // Version 2 is the tag whose record colours carry alpha, used here at 160.
    t2.version = 2;
    t2.id = 11;
    t2.records = {textRecord(sans, "Rotated TEXT", 48, 0, 0, rgb(0, 0, 255, 160))};
    b.add(t2);
    b.place(11, 2, rotateScale(-20, 1.5, 1, 150, 450));
    b.place(11, 3, rotateScale(10, 1, 1, 300, 380));
    return b.bytes();
}

std::vector<std::uint8_t> editTextEmbedded() {
    MovieBuilder b;
    // Space and full stop are already in kLatin, so the font's character set is the same.
    DefineFont2 sans = makeFont(1, kSansFile, "DejaVu Sans", kLatin + " .");
    b.add(sans);
    const char *para =
        "The quick brown fox jumps over the lazy dog. The quick brown fox jumps over the lazy dog again.";
    std::uint16_t id = 10;
    // Alignments 0, 1 and 2 in fields 240 px wide at x 20, 280 and 540; each field's id is also
    // its depth, counting up from 10.
    for (int align = 0; align < 3; ++align) {
        DefineEditText e = editText(id, 20 + align * 260, 20, 240, 160, para);
        e.fontId = 1;
        e.fontHeight = 16 * kPx;
        e.useOutlines = e.wordWrap = e.multiline = true;
        e.textColor = rgb(0, 0, 0);
        e.layout = DefineEditText::Layout{std::uint8_t(align), 0, 0, 0, 0};
        e.border = true;
        b.add(e);
        b.place(id, id);
        ++id;
    }
    // Margins, indent and leading.
    DefineEditText m = editText(id, 20, 220, 360, 200, para);
    m.fontId = 1;
    m.fontHeight = 18 * kPx;
    m.useOutlines = m.wordWrap = m.multiline = true;
    m.textColor = rgb(0, 0, 150);
    m.layout = DefineEditText::Layout{0, 20 * kPx, 10 * kPx, 30 * kPx, 8 * kPx};
    m.border = true;
    b.add(m);
    b.place(id, id);
    ++id;
    // Single line without wrap, explicit line breaks in a multiline field.
    DefineEditText s =
        editText(id, 420, 220, 360, 40, "Single line, no wrap: the text runs past the edge of the field");
    s.fontId = 1;
    s.fontHeight = 20 * kPx;
    s.useOutlines = true;
    s.textColor = rgb(150, 0, 0);
    b.add(s);
    b.place(id, id);
    ++id;
    // "\r" breaks lines; the doubled one leaves the third line empty.
    DefineEditText nl = editText(id, 420, 280, 360, 140, "First line\rSecond line\r\rFourth line");
    nl.fontId = 1;
    nl.fontHeight = 20 * kPx;
    nl.useOutlines = nl.multiline = true;
    nl.textColor = rgb(0, 120, 0);
    b.add(nl);
    b.place(id, id);
    ++id;
    // Rotated embedded text.
    DefineEditText r = editText(id, 0, 0, 300, 40, "Rotated field text");
    r.fontId = 1;
    r.fontHeight = 24 * kPx;
    r.useOutlines = true;
    r.textColor = rgb(120, 0, 120);
    b.add(r);
    b.place(id, id, rotateScale(-10, 1, 1, 60, 500));
    return b.bytes();
}

std::vector<std::uint8_t> editTextDevice() {
    MovieBuilder b;
    // A font with a name and no glyphs, so the fields using it are drawn from system faces.
    DefineFont2 dev;
    dev.id = 1;
    dev.name = "_sans";
    b.add(dev);
    std::uint16_t id = 10;
    const char *texts[] = {"Device text in the sans face.", "Second field, bigger and blue.",
                           "Wrapped device text that needs more than one line in this narrow field."};
    const double sizes[] = {16, 24, 14};
    for (int i = 0; i < 3; ++i) {
        // The third field is 240 x 100 px and wraps; the first two are 560 x 40 px on one line.
        DefineEditText e = editText(id, 20, 20 + i * 80, i == 2 ? 240 : 560, i == 2 ? 100 : 40, texts[i]);
        e.fontId = 1;
        e.fontHeight = std::uint16_t(sizes[i] * kPx);
        e.wordWrap = e.multiline = i == 2;
        e.textColor = i == 1 ? rgb(0, 0, 200) : rgb(0, 0, 0);
        b.add(e);
        b.place(id, id);
        ++id;
    }
    return b.bytes();
}

// Device text in bordered fields under scaling placements: the boxes scale, the glyphs keep their
// size (a field scaled in height takes a font that much bigger), and an embedded-font field beside
// them scales with its box.
std::vector<std::uint8_t> editTextDeviceScaled() {
    // Font 1 has no glyphs and is drawn from the system; font 2 is embedded with only the
    // characters of its one field.
    MovieBuilder b;
    DefineFont2 dev;
    dev.id = 1;
    dev.name = "_sans";
    b.add(dev);
    b.add(makeFont(2, kSansFile, "Embedded Sans", QStringLiteral("Scaled embedded text")));
    struct Field {
        double w, h, sizePx, sx, sy, x, y;
        std::uint16_t font;
        const char *text;
    };
    // Each field's box times its placement scale gives its size on stage: 100 x 2 and 400 x 0.5
    // are both 200 px wide, and the 15 px box with an 8 px font under a height scale of 2 matches
    // the unscaled 30 px field with 16 px text.
    const Field fields[] = {
        {200, 30, 16, 1, 1, 20, 20, 1, "Device text unscaled"},
        {100, 30, 16, 2, 1, 20, 80, 1, "Twice as wide"},
        {400, 30, 16, 0.5, 1, 20, 140, 1, "Half as wide"},
        {200, 15, 8, 1, 2, 20, 200, 1, "Twice as tall"},
        {200, 30, 16, 1.5, 1.5, 20, 270, 1, "Both one and a half"},
        {200, 30, 16, 2, 1, 20, 360, 2, "Scaled embedded text"},
    };
    std::uint16_t id = 10;
    for (const Field &f : fields) {
        DefineEditText e = editText(id, 0, 0, f.w, f.h, f.text);
        e.fontId = f.font;
        e.fontHeight = std::uint16_t(f.sizePx * kPx);
        // Only the field in font 2 draws embedded outlines; the others use device text.
        e.useOutlines = f.font == 2;
        e.border = true;
        e.textColor = rgb(0, 0, 0);
        b.add(e);
        b.place(id, id, affine(f.sx, 0, 0, f.sy, f.x, f.y));
        ++id;
    }
    return b.bytes();
}

std::vector<std::uint8_t> editTextChinese() {
    MovieBuilder b;
    // A device font chosen by its Chinese family name, without glyphs.
    DefineFont2 song;
    song.id = 1;
    song.name = "宋体";
    b.add(song);
    // Three lines broken by "\r" in a 560 x 200 px field at 24 px, then a narrower 12 px field
    // that wraps.
    DefineEditText e = editText(10, 20, 20, 560, 200,
                                "第一课 汉语拼音\r学习目标：认识声母和韵母，会读会写。\r请跟着老师一起读。");
    e.fontId = 1;
    e.fontHeight = 24 * kPx;
    e.multiline = e.wordWrap = true;
    e.textColor = rgb(0, 0, 0);
    b.add(e);
    b.place(10, 1);
    DefineEditText e2 = editText(11, 20, 260, 300, 60, "中文 12 号字：天地人，你我他。");
    e2.fontId = 1;
    e2.fontHeight = 12 * kPx;
    e2.multiline = e2.wordWrap = true;
    e2.textColor = rgb(180, 0, 0);
    b.add(e2);
    b.place(11, 2);
    return b.bytes();
}

std::vector<std::uint8_t> editTextHtml() {
    MovieBuilder b;
    DefineFont2 dev;
    dev.id = 1;
    dev.name = "_sans";
    b.add(dev);
    // With html set, the text is parsed as markup: paragraph alignment, font colour, size and
    // face, underline, bold, italic, line breaks and the &amp;, &lt; and &gt; entities.
    DefineEditText e =
        editText(10, 20, 20, 560, 300,
                 "<p align=\"left\">Plain <font color=\"#FF0000\">red</font> and <u>underlined</u>.</p>"
                 "<p align=\"center\"><font size=\"24\">Centred big</font></p>"
                 "<p align=\"right\">Right &amp; done &lt;ok&gt;</p>"
                 "<p>Line one<br>Line two after br</p>"
                 "<p><b>Bold</b>, <i>italic</i>, <b><i>both</i></b> and "
                 "<font face=\"_serif\" color=\"#0000C0\">a serif face</font>.</p>");
    e.fontId = 1;
    e.fontHeight = 16 * kPx;
    e.html = e.multiline = e.wordWrap = true;
    e.textColor = rgb(0, 0, 0);
    b.add(e);
    b.place(10, 1);
    // Border, background and a password field.
    DefineEditText pw = editText(11, 20, 360, 300, 40, "secret");
    pw.fontId = 1;
    pw.fontHeight = 20 * kPx;
    pw.password = true;
    pw.border = true;
    pw.textColor = rgb(0, 0, 0);
    b.add(pw);
    b.place(11, 2);
    return b.bytes();
}

std::vector<std::uint8_t> colorTransforms() {
    MovieBuilder b;
    Path p;
    // A 160 x 120 px gradient rectangle with a yellow circle in the middle; the bounds passed
    // below are that size in twips.
    p.style(std::nullopt, 1).rect(0, 0, 160, 120).style(std::nullopt, 2).circle(80, 60, 40);
    b.add(shape(
        1, 3,
        {{gradientFill(FillStyle::LinearGradient, gradient({{0, rgb(255, 0, 0)}, {255, rgb(0, 0, 255)}}),
                       gradientBox(0, 0, 160, 120)),
          solid(rgb(255, 255, 0))},
         {}},
        p, {0, 3200, 0, 2400}));
    b.add(encodeLossless(5, premultipliedPixels(testImage(40, 30, true)), true));
    // The 40 x 30 px alpha bitmap at scale 4 gives a 160 x 120 px rectangle, the same size as the
    // shape.
    b.add(bitmapRect(2, 5, 0, 0, 160, 120, 4));
    auto cx = [](int rm, int gm, int bm, int am, int ra, int ga, int ba, int aa) {
        swf::format::ColorTransform c;
        c.redMult = std::int16_t(rm), c.greenMult = std::int16_t(gm), c.blueMult = std::int16_t(bm),
        c.alphaMult = std::int16_t(am);
        c.redAdd = std::int16_t(ra), c.greenAdd = std::int16_t(ga), c.blueAdd = std::int16_t(ba),
        c.alphaAdd = std::int16_t(aa);
        return c;
    };
    // Multipliers are 8.8 fixed point, 256 being 1.0: identity, half brightness, red plus 100 and
    // green minus 50, colour multipliers 0 with green plus 200, and half alpha.
    const swf::format::ColorTransform cxs[] = {
        cx(256, 256, 256, 256, 0, 0, 0, 0), cx(128, 128, 128, 256, 0, 0, 0, 0),
        cx(256, 256, 256, 256, 100, -50, 0, 0), cx(0, 0, 0, 256, 0, 200, 0, 0),
        cx(256, 256, 256, 128, 0, 0, 0, 0)};
    b.add(checker(3));
    b.place(3, 1);
    std::uint16_t depth = 2;
    // Each transform goes on the shape in the top row and the bitmap in the second, columns 155 px
    // apart, on depths 2 to 11 above the checker at depth 1.
    for (int i = 0; i < 5; ++i) {
        // The colour transform is set through the reference place() returns, before the next
        // place() pushes another tag.
        b.place(1, depth++, translate(20 + i * 155, 30)).colorTransform = cxs[i];
        b.place(2, depth++, translate(20 + i * 155, 200)).colorTransform = cxs[i];
    }
    // Nested: a sprite with a transform holding an instance with another one.
    DefineSprite sprite;
    // The sprite's instance halves green; the two placements below add their own transforms on
    // top: halved blue with alpha 200/256 and red plus 30, then half alpha under a double width.
    sprite.id = 4;
    sprite.frameCount = 1;
    PlaceObject2 inner;
    inner.characterId = 1;
    inner.depth = 1;
    inner.matrix = Matrix{};
    inner.colorTransform = cx(256, 128, 256, 256, 0, 0, 0, 0);
    sprite.tags = {inner, ShowFrame{}, End{}};
    b.add(sprite);
    b.place(4, depth++, translate(40, 400)).colorTransform = cx(256, 256, 128, 200, 30, 0, 0, 0);
    b.place(4, depth++, affine(2, 0, 0, 1, 300, 400)).colorTransform = cx(256, 256, 256, 128, 0, 0, 0, 0);
    return b.bytes();
}

std::vector<std::uint8_t> masks() {
    MovieBuilder b;
    b.add(checker(1));
    Path stripes;
    stripes.style(std::nullopt, 1);
    for (int i = 0; i < 20; ++i)
        stripes.rect(i * 40, 0, 20, 600);
    // Twenty vertical blue stripes 20 px wide every 40 px across the stage.
    b.add(shape(2, 1, {{solid(rgb(0, 100, 200))}, {}}, stripes));
    b.add(shape(3, 1, {{solid(rgb(0, 0, 0))}, {}}, Path().style(std::nullopt, 1).circle(250, 300, 200)));
    b.add(shape(4, 1, {{solid(rgb(0, 0, 0))}, {}}, Path().style(std::nullopt, 1).rect(100, 150, 500, 120)));
    b.add(shape(5, 1, {{solid(rgb(240, 60, 0))}, {}}, Path().style(std::nullopt, 1).rect(0, 0, 800, 600)));
    b.place(1, 1);
    b.place(3, 2).clipDepth = 5; // circle masks depths 3..5
    b.place(2, 3);
    b.place(4, 4).clipDepth = 5; // a nested mask: stripes cut further
    b.place(5, 5);
    b.place(2, 6, translate(10, 0)); // above the masks: unmasked
    // A mask inside a sprite, the sprite moved.
    DefineSprite s;
    // Inside the sprite a circle at half size masks the full-stage red rectangle at depth 2, so
    // only a circle of radius 100 px shows, centred at (645, 350) after the sprite's translation.
    s.id = 6;
    s.frameCount = 1;
    PlaceObject2 m;
    m.characterId = 3;
    m.depth = 1;
    m.matrix = affine(0.5, 0, 0, 0.5, 0, 0);
    m.clipDepth = 2;
    PlaceObject2 c;
    c.characterId = 5;
    c.depth = 2;
    c.matrix = Matrix{};
    s.tags = {m, c, ShowFrame{}, End{}};
    b.add(s);
    b.place(6, 7, translate(520, 200));
    return b.bytes();
}

DefineMorphShape morphShape() {
    // A square with an inner square morphing into a circle with a diamond inside; the solid fill
    // goes from red to half-transparent blue and the line from 2 px black to 10 px green.
    DefineMorphShape m;
    m.id = 1;
    m.startBounds = {0, 8000, 0, 8000};
    m.endBounds = {0, 8000, 0, 8000};
    MorphFillStyle f;
    f.type = FillStyle::Solid;
    f.startColor = rgb(255, 0, 0);
    f.endColor = rgb(0, 0, 255, 128);
    MorphFillStyle g;
    g.type = FillStyle::LinearGradient;
    g.startMatrix = gradientBox(0, 0, 200, 200);
    // The gradient's end matrix is the start box turned 90 degrees, so its direction turns as the
    // ratio grows.
    g.endMatrix = gradientBox(0, 0, 200, 200, 90);
    g.gradient = {{0, rgb(255, 255, 0), 0, rgb(0, 255, 0)}, {255, rgb(0, 0, 0), 200, rgb(255, 0, 255)}};
    m.fillStyles = {f, g};
    MorphLineStyle l;
    l.startWidth = 2 * kPx;
    l.endWidth = 10 * kPx;
    l.startColor = rgb(0, 0, 0);
    l.endColor = rgb(0, 150, 0);
    m.lineStyles = {l};
    Path s;
    s.style(std::nullopt, 1, 1)
        .moveTo(20, 20)
        .lineTo(180, 20)
        .lineTo(180, 180)
        .lineTo(20, 180)
        .lineTo(20, 20);
    s.style(std::nullopt, 2, 0)
        .moveTo(60, 60)
        .lineTo(140, 60)
        .lineTo(140, 140)
        .lineTo(60, 140)
        .lineTo(60, 60);
    Path e;
    // The end outline has no style changes; the records line up one for one with the start ones, a
    // move and four edges for each figure, the square's straight edges against the circle's quads.
    e.moveTo(100, 0)
        .curveTo(200, 0, 200, 100)
        .curveTo(200, 200, 100, 200)
        .curveTo(0, 200, 0, 100)
        .curveTo(0, 0, 100, 0);
    e.moveTo(80, 40).lineTo(160, 100).lineTo(80, 160).lineTo(40, 100).lineTo(80, 40);
    m.startEdges.records = s.records;
    m.endEdges.records = e.records;
    return m;
}

std::vector<std::uint8_t> morphs() {
    MovieBuilder b;
    b.add(morphShape());
    // Ratios 0, a quarter, a half, three quarters and 65535, the last being the end shape;
    // instances step 155 px right and 60 px down.
    const std::uint16_t ratios[] = {0, 16384, 32768, 49152, 65535};
    for (int i = 0; i < 5; ++i)
        b.place(1, std::uint16_t(i + 1), translate(20 + i * 155, 40 + i * 60)).ratio = ratios[i];
    return b.bytes();
}

std::vector<std::uint8_t> nestedMatrices() {
    MovieBuilder b;
    // A rectangle centred on the origin with a line from the centre to its right side, which shows
    // each instance's orientation; the bounds are 55 x 35 px either way of the origin, enough for
    // the 3 px stroke.
    b.add(shape(1, 1, {{solid(rgb(0, 120, 200))}, {line(3, rgb(0, 0, 0))}},
                Path()
                    .style(std::nullopt, 1, 1)
                    .rect(-50, -30, 100, 60)
                    .style(std::nullopt, 0, 1)
                    .moveTo(0, 0)
                    .lineTo(50, 0),
                {-1100, 1100, -700, 700}));
    DefineSprite inner;
    inner.id = 2;
    inner.frameCount = 1;
    PlaceObject2 a;
    a.characterId = 1;
    a.depth = 1;
    // Inside sprite 2 the shape is placed turned 30 degrees at (60, 0) and once more skewed;
    // sprite 3 then places sprite 2 turned and scaled, and again mirrored.
    a.matrix = rotateScale(30, 1, 1, 60, 0);
    PlaceObject2 c = a;
    c.depth = 2;
    c.matrix = affine(0.5, 0.3, 0, 0.8, -60, 40); // skew
    inner.tags = {a, c, ShowFrame{}, End{}};
    b.add(inner);
    DefineSprite outer;
    outer.id = 3;
    outer.frameCount = 1;
    PlaceObject2 o;
    o.characterId = 2;
    o.depth = 1;
    o.matrix = rotateScale(-45, 1.5, 1.5, 0, 0);
    PlaceObject2 o2 = o;
    o2.depth = 2;
    o2.matrix = affine(-1, 0, 0, 1, 200, 0); // mirrored
    outer.tags = {o, o2, ShowFrame{}, End{}};
    b.add(outer);
    b.place(3, 1, translate(250, 200));
    b.place(3, 2, rotateScale(90, 0.7, 1.2, 500, 400));
    // The factor c = 0.5 shifts x by half of y, a horizontal shear of sprite 2 placed straight on
    // the stage.
    b.place(2, 3, affine(1, 0, 0.5, 1, 150, 480));
    return b.bytes();
}

// Stage of another size and a background colour: scaled to fit, centred, black bars.
std::vector<std::uint8_t> showAll() {
    // A 550 x 400 stage with a cream background; squares in two opposite corners and a circle at
    // the centre mark where its edges and middle land once scaled.
    MovieBuilder b(6, 550, 400, rgb(255, 250, 220));
    b.add(shape(
        1, 1, {{solid(rgb(0, 100, 0))}, {line(2, rgb(200, 0, 0))}},
        Path().style(std::nullopt, 1, 1).rect(0, 0, 100, 100).rect(450, 300, 100, 100).circle(275, 200, 80)));
    b.place(1, 1);
    return b.bytes();
}

std::vector<std::uint8_t> alphaOverlap() {
    // A half-transparent red circle (alpha 128) under an opaque blue circle with a black stroke.
    MovieBuilder b;
    b.add(
        shape(1, 3, {{solid(rgb(255, 0, 0, 128))}, {}}, Path().style(std::nullopt, 1).circle(300, 250, 150)));
    b.add(shape(2, 3, {{solid(rgb(0, 0, 255, 255))}, {line(10, rgb(0, 0, 0, 255))}},
                Path().style(std::nullopt, 1, 1).circle(450, 330, 150)));
    b.place(1, 1);
    b.place(2, 2).colorTransform = [] {
        swf::format::ColorTransform c;
        // alphaMult 100 is 100/256, about 0.39 of the blue circle's and its stroke's alpha.
        c.alphaMult = 100;
        return c;
    }();
    return b.bytes();
}

// A lesson page: background gradient, decorated panels, two bitmaps, embedded title, device
// Chinese text, a masked picture, buttons.
std::vector<std::uint8_t> lessonPage() {
    // Depths: 1 the background gradient, 2 and 3 two panels, 4 the lossless bitmap, 5 a circle
    // masking the JPEG at 6, 7 the embedded title and 8 the Chinese body field.
    MovieBuilder b(6, 800, 600, rgb(255, 255, 255));
    // The gradient box is turned 90 degrees, so the colour changes from top to bottom.
    b.add(shape(1, 3,
                {{gradientFill(FillStyle::LinearGradient,
                               gradient({{0, rgb(230, 240, 255)}, {255, rgb(160, 190, 240)}}),
                               gradientBox(0, 0, 800, 600, 90))},
                 {}},
                Path().style(std::nullopt, 1).rect(0, 0, 800, 600)));
    b.place(1, 1);
    // Panel with rounded corners and a stroke.
    Path panel;
    // Each corner is a quad with its control point on the corner itself, rounding it by 20 px.
    panel.style(std::nullopt, 1, 1)
        .moveTo(40, 100)
        .lineTo(380, 100)
        .curveTo(400, 100, 400, 120)
        .lineTo(400, 560)
        .curveTo(400, 580, 380, 580)
        .lineTo(40, 580)
        .curveTo(20, 580, 20, 560)
        .lineTo(20, 120)
        .curveTo(20, 100, 40, 100);
    b.add(shape(2, 3, {{solid(rgb(255, 255, 255, 220))}, {line(2, rgb(60, 90, 160))}}, panel));
    b.place(2, 2);
    // The same panel, moved 400 px right.
    b.place(2, 3, translate(400, 0));
    // Bitmaps.
    b.add(encodeLossless(10, premultipliedPixels(testImage(120, 90, false)), false));
    b.add(DefineBitsJpeg2{11, jpegBytes(testImage(160, 120, false))});
    // The lossless 120 x 90 and the JPEG 160 x 120 at scale 2 give rectangles of 240 x 180 and 320
    // x 240 px.
    b.add(bitmapRect(3, 10, 440, 120, 240, 180, 2));
    b.add(bitmapRect(4, 11, 440, 320, 320, 240, 2));
    b.place(3, 4);
    b.add(shape(5, 1, {{solid(rgb(0, 0, 0))}, {}}, Path().style(std::nullopt, 1).circle(600, 440, 110)));
    // The circle at depth 5 clips depth 6, the JPEG rectangle.
    b.place(5, 5).clipDepth = 6;
    b.place(4, 6);
    // Title in an embedded font.
    DefineFont2 sans = makeFont(20, kSansFile, "DejaVu Sans", "Lesson 1: Pinyin initials and finals");
    b.add(sans);
    DefineText title;
    title.id = 21;
    title.bounds = {0, 16000, 0, 2000};
    title.records = {textRecord(sans, "Lesson 1: Pinyin initials and finals", 32, 30, 60, rgb(20, 40, 120))};
    b.add(title);
    b.place(21, 7);
    // Body in a Chinese device font.
    DefineFont2 song;
    song.id = 22;
    song.name = "宋体";
    b.add(song);
    DefineEditText body =
        editText(23, 30, 110, 360, 460,
                 "声母：b p m f d t n l g k h j q x zh ch sh r z c s y w\r"
                 "韵母：a o e i u ü ai ei ui ao ou iu ie üe er an en in un ün ang eng ing ong\r"
                 "请跟着老师一起读，注意每个音的口形。读准声母和韵母以后，再练习拼读音节。");
    body.fontId = 22;
    body.fontHeight = 18 * kPx;
    body.multiline = body.wordWrap = true;
    body.textColor = rgb(0, 0, 0);
    body.layout = DefineEditText::Layout{0, 0, 0, 0, 6 * kPx};
    b.add(body);
    b.place(23, 8);
    return b.bytes();
}

// Raised limits, each for a known difference of the reference renderer, not of ours. It
// anti-aliases like 4x MSAA (three levels between inside and outside), so an edge pixel may differ
// by up to about 64 from analytic coverage: flat areas match, but where a movie is mostly edges
// (thin strokes, text) more than 0.5% of its pixels are edge pixels. The bad pixels of these
// movies lie on glyph and stroke edges only (difference maps); glyph positions match to the pixel.
// Measured share of bad pixels in brackets.
constexpr double kAaText = 0.008;   // [0.64%] DefineText glyph edges, 12-48 px
constexpr double kAaFields = 0.019; // [1.58%] seven fields of 16-24 px embedded-font text
// [1.59%] Device text in DejaVu Sans, 14-24 px: edges, and the reference spaces glyphs by their
// design advances where the player (and ours) takes the hinted whole-pixel widths, so glyphs drift
// apart by up to a few pixels along a line.
constexpr double kAaDevice = 0.019;
constexpr double kAaChinese = 0.013; // [1.07%] Chinese device text: dense strokes, 12-22 px
// [1.57%] Device text edges; the reference spaces every line after the 24 px paragraph by that
// size (the player by each line's own text, as ours does), so its lines sit 7-20 px lower; and it
// draws <b> and <i> device text in the regular face (it picks no bold or oblique face).
constexpr double kAaHtml = 0.018;
// The reference draws lines centred on their path; the player drew them half a pixel right of and
// below it (its Flash-recorded pictures show it), as ours does. Every stroke edge of these movies
// then differs by up to half a pixel's coverage; their fills match. Measured share in brackets.
constexpr double kStrokeLayers = 0.011; // [0.87%] outlined shapes in three layers
constexpr double kStrokeLines =
    0.027; // [2.19%] long thin strokes and hairlines (0.82% of them anti-aliasing)
constexpr double kStrokeStyle2 = 0.021;  // [1.72%] wide strokes with caps and joins
constexpr double kStrokeMorphs = 0.015;  // [1.23%] outlined morph shapes
constexpr double kStrokeNested = 0.019;  // [1.54%] outlined shapes under nested matrices
constexpr double kStrokeShowAll = 0.012; // [0.91%] outlined shapes scaled to the stage
constexpr double kStrokePage = 0.032;    // [2.69%] lesson page: Chinese text (1.39%) and rounded frames

} // namespace

// Reuses lessonPage: its bytes come from bytes(), which appended a ShowFrame and then End, so the
// two pops remove those before the extra shape is added.
std::vector<std::uint8_t> busyLessonPage() {
    auto bytes = lessonPage();
    auto movie = parseMovie(bytes);
    // Calls value() on the parse result, so lessonPage's bytes must parse.
    Movie m = std::move(movie.value());
    m.tags.pop_back(); // End
    m.tags.pop_back(); // ShowFrame
    // Decoration: 400 small circles of 8 curves each in two alternating fills, plus a stroke.
    Path p;
    for (int i = 0; i < 400; ++i) {
        p.style(std::nullopt, std::uint32_t(1 + i % 2), 1)
            .circle(10 + (i % 40) * 20, 10 + (i / 40) * 60 % 600, 6);
    }
    m.tags.push_back(
        shape(90, 3,
              {{solid(rgb(255, 200, 0, 160)), solid(rgb(0, 160, 255, 160))}, {line(1, rgb(60, 60, 60))}}, p));
    PlaceObject2 place;
    place.characterId = 90;
    // Depth 100 lies above every lessonPage depth, so the decoration is drawn over the page.
    place.depth = 100;
    place.matrix = Matrix{};
    m.tags.push_back(place);
    m.tags.push_back(ShowFrame{});
    m.tags.push_back(End{});
    return writeMovie(m, true);
}

// Sixty frames: the morph at depth 1 and twenty balls at depths 10 to 29. From the second frame
// on, each placement moves the existing depth, without a character id.
std::vector<std::uint8_t> animatedMovie() {
    MovieBuilder b;
    b.add(morphShape());
    b.add(shape(
        2, 3,
        {{gradientFill(FillStyle::RadialGradient, gradient({{0, rgb(255, 255, 255)}, {255, rgb(0, 80, 200)}}),
                       gradientBox(-40, -40, 80, 80))},
         {line(2, rgb(0, 0, 0))}},
        Path().style(std::nullopt, 1, 1).circle(0, 0, 40), {-900, 900, -900, 900}));
    const int frames = 60;
    for (int f = 0; f < frames; ++f) {
        // m is used before the inner loop calls place() again.
        auto &m = b.place(1, 1, translate(300, 200));
        m.move = f > 0;
        if (f > 0)
            m.characterId.reset();
        // The ratio climbs linearly to 65535 at the last frame: f = 59 gives 59 * 65535 / 59.
        m.ratio = std::uint16_t(f * 65535 / (frames - 1));
        for (int i = 0; i < 20; ++i) {
            // Ball i turns 6 degrees a frame from a start of i * 18, has a height scale from 0.5
            // to 1.45, sits at x 40 + 38 i, and swings up to 200 px either side of y 300.
            auto &s = b.place(2, std::uint16_t(10 + i),
                              rotateScale(f * 6 + i * 18, 1, 0.5 + i * 0.05, 40 + i * 38,
                                          300 + 200 * std::sin((f + i) * 0.1)));
            s.move = f > 0;
            if (f > 0)
                s.characterId.reset();
            swf::format::ColorTransform c;
            // The alpha multiplier swings between 1 and 255 on an 8.8 scale, so balls fade in and
            // out.
            c.alphaMult = std::int16_t(128 + 127 * std::sin((f + i) * 0.2));
            s.colorTransform = c;
        }
        // One ShowFrame per frame, so bytes() adds none and sets frameCount to 60.
        b.add(ShowFrame{});
    }
    return b.bytes();
}

// The table is built on the first call and reused. Each entry names a movie and its generator; the
// longer entries also pass 1, a RefFonts choice and one of the raised limits above, and the rest
// keep MovieCase's defaults. busyLessonPage and animatedMovie are not entries.
const std::vector<MovieCase> &movieCases() {
    static const std::vector<MovieCase> cases = {
        {"shape_solid", shapeSolid},
        {"shape_holes", shapeHoles},
        {"shape_layers", shapeLayers, 1, RefFonts::None, kStrokeLayers},
        {"strokes", strokes, 1, RefFonts::None, kStrokeLines},
        {"linestyle2", lineStyle2, 1, RefFonts::None, kStrokeStyle2},
        {"gradients", gradients},
        {"gradients_swf8", gradientsSwf8},
        {"bitmaps_lossless", bitmapsLossless},
        {"bitmaps_jpeg", bitmapsJpeg},
        {"bitmap_fills_swf6", bitmapFills6},
        {"bitmap_fills_swf8", bitmapFills8},
        {"static_text", staticText, 1, RefFonts::None, kAaText},
        {"edittext_embedded", editTextEmbedded, 1, RefFonts::None, kAaFields},
        {"edittext_device", editTextDevice, 1, RefFonts::Sans, kAaDevice},
        {"edittext_device_scaled", editTextDeviceScaled, 1, RefFonts::Sans, kAaDevice},
        {"edittext_chinese", editTextChinese, 1, RefFonts::Song, kAaChinese},
        {"edittext_html", editTextHtml, 1, RefFonts::Sans, kAaHtml},
        {"color_transforms", colorTransforms},
        {"masks", masks},
        {"morphs", morphs, 1, RefFonts::None, kStrokeMorphs},
        {"nested_matrices", nestedMatrices, 1, RefFonts::None, kStrokeNested},
        {"show_all", showAll, 1, RefFonts::None, kStrokeShowAll},
        {"alpha_overlap", alphaOverlap},
        {"lesson_page", lessonPage, 1, RefFonts::Song, kStrokePage},
    };
    return cases;
}

} // namespace render_test
