// Internals of swf_render shared between its source files.
#pragma once

#include "swf/render/scene.h"
#include "swf/render/video.h"

#include <QFont>
#include <QGlyphRun>
#include <QImage>
#include <QPainterPath>
#include <QRawFont>
#include <QSizeF>

#include <list>
#include <map>
#include <unordered_map>

namespace swf::render::detail {

// ---------------------------------------------------------------- shapes

// A path cut into groups of subpaths whose bounds do not overlap, each group keeping the fill
// rule. Qt's anti-aliasing rasterizer slows down sharply on one path spread over a large area
// (many small contours: decorations, glyph runs); filling the groups one by one covers the same
// pixels many times faster.
std::vector<QPainterPath> splitDisjoint(const QPainterPath &path);

struct FillPath {
    QPainterPath path; // shape twips
    format::FillStyle style;
    std::vector<QPainterPath> pieces; // splitDisjoint(path), what is filled
};

struct StrokePath {
    QPainterPath path;
    format::LineStyle style;
    // The stroke's outline at its own width, built on first use and filled from then on.
    mutable std::optional<std::vector<QPainterPath>> outline;
};

struct Layer {
    std::vector<FillPath> fills;     // in fill style index order
    std::vector<StrokePath> strokes; // in line style index order
};

struct CompiledShape {
    std::vector<Layer> layers;
    QPainterPath coverage; // every fill contour, non-zero rule: masks and hit tests
    QRectF bounds;
};

// Builds fill contours from edges with their two fill styles, and stroke runs.
CompiledShape compileShape(const format::ShapeStyles &styles, const std::vector<format::ShapeRecord> &records,
                           bool windingRule);
// Glyph outline (fill index 1 means the glyph) in EM units.
QPainterPath compileGlyph(const format::Shape &glyph);
// The morph at ratio as a plain shape (styles and records interpolated).
format::ShapeWithStyle interpolateMorph(const format::DefineMorphShape &morph, std::uint16_t ratio);

// ---------------------------------------------------------------- bitmaps

// Premultiplied ARGB32 image; null when the data could not be decoded.
QImage decodeBitmap(const format::Tag &definition, const std::vector<std::uint8_t> &jpegTables);

// ---------------------------------------------------------------- fonts and text

struct Font {
    std::uint16_t id = 0;
    std::string name;
    bool bold = false, italic = false;
    double emSize = 1024;             // 20480 for DefineFont3
    std::vector<QPainterPath> glyphs; // EM units, y down
    std::vector<std::uint16_t> codes; // one per glyph
    std::unordered_map<char32_t, std::uint32_t> glyphOfCode;
    std::optional<format::FontLayout> layout;
    bool hasGlyphs() const { return !glyphs.empty(); }
};

// A family list for a device font name ("宋体", "_sans", "Arial" ...).
QFont deviceFont(const std::string &name, bool bold, bool italic);

struct TextRun {
    QPainterPath path;                // for embedded glyphs, text space
    QColor color;                     // before the colour transform
    std::vector<QPainterPath> pieces; // splitDisjoint(path)
};

// Static text compiled per character: one path per colour.
struct CompiledText {
    std::vector<TextRun> runs;
    // Device-font glyphs (fonts without outlines): drawn with a system font.
    struct DeviceGlyphs {
        QFont font; // pixel size in twips
        QColor color;
        QPointF origin; // baseline start
        QString text;
        std::vector<double> xs; // pen x of each character
    };
    std::vector<DeviceGlyphs> device;
    QTransform matrix; // TextMatrix
    QPainterPath coverage;
};

// Laid-out text field, in field-local twips.
struct FieldLine {
    struct Piece {
        QString text;
        std::vector<double> xs; // per character pen x (device fonts)
        QPointF origin;         // baseline start
        QColor color;
        QFont font; // device fonts: pixel size in twips
        // Device fonts: glyphs at the layout's pen positions (field twips), one run per face;
        // characters no face has are drawn as text at their pen position.
        std::vector<QGlyphRun> glyphRuns;
        std::vector<std::pair<QPointF, QString>> loose;
        QRectF underlineRect; // device fonts, when underlined
        const Font *embedded = nullptr;
        double size = 0; // twips
        bool underline = false;
        double width = 0;
    };
    std::vector<Piece> pieces;
    double top = 0, bottom = 0;
};

struct FieldLayout {
    std::vector<FieldLine> lines;
    std::vector<std::pair<std::vector<QPainterPath>, QColor>> embeddedRuns; // glyphs per colour, split
    QRectF rect;                                                            // field rectangle after auto size
    bool outlines = false; // drawn with the glyphs of an embedded font, not the system's
};

// Device glyphs as the system's text engine hinted them at a size in pixels, of the face the key
// names (hintedFaceKey). The outline is in pixels about the pen, y down; the image is the glyph
// filled in a colour for a pen on a whole pixel, its top left at the offset from the pen (null for
// a glyph with no outline), made for sizes up to kMaxHintedImagePixels. False when the face
// cannot be hinted.
QString hintedFaceKey(const QRawFont &face);
bool hintedGlyph(const QRawFont &face, const QString &key, quint32 glyph, double pixelSize,
                 QPainterPath &outline);
struct HintedGlyphImage {
    QImage image;
    QPoint offset;
};
constexpr double kMaxHintedImagePixels = 160;
bool hintedGlyphImage(const QRawFont &face, const QString &key, quint32 glyph, double pixelSize, QRgb color,
                      HintedGlyphImage &out);

// textScale: the field's horizontal and vertical scale on the stage (device text keeps its size).
FieldLayout layoutField(const format::DefineEditText &field, const EditTextState &state,
                        const Library::Impl &lib, QSizeF textScale);

} // namespace swf::render::detail

namespace swf::render {

struct Library::Impl {
    int version = 6;
    format::CodePage codePage;
    std::vector<std::uint8_t> jpegTables;
    std::unordered_map<std::uint16_t, format::Tag> defs; // drawable definitions
    std::unordered_map<std::uint16_t, format::DefineFontInfo> fontInfos;

    // caches
    mutable std::unordered_map<std::uint16_t, detail::CompiledShape> shapes;
    mutable std::map<std::pair<std::uint16_t, std::uint16_t>, detail::CompiledShape> morphs;
    static constexpr std::size_t kMorphEdgeBudget = std::size_t(4) << 20; // edges over all ratios kept
    mutable std::size_t morphEdges = 0;
    mutable std::unordered_map<std::uint16_t, QImage> bitmaps;
    mutable std::unordered_map<std::uint16_t, std::unique_ptr<detail::Font>> fonts;
    mutable std::unordered_map<std::uint16_t, detail::CompiledText> texts;
    mutable std::map<std::string, detail::FieldLayout> fields;
    mutable std::list<std::string> fieldOrder;    // eviction order of fields
    mutable std::map<std::string, QImage> tinted; // bitmaps under colour transforms
    mutable std::list<std::string> tintedOrder;
    // Decoded and tinted pixels together stay within one budget per movie: the oldest tinted
    // copies go first, then the oldest decoded bitmaps (decoded again when next drawn). Every
    // caller uses the image it gets before it asks for another, so dropping entries is safe.
    std::size_t imageBudget = std::size_t(512) << 20;
    mutable std::size_t imageBytes = 0;
    mutable std::list<std::uint16_t> bitmapOrder;
    void makeRoom(std::size_t bytes, std::uint16_t keep) const;
    // Embedded video streams with their frames; each keeps its decoder and last picture.
    std::unordered_map<std::uint16_t, std::unique_ptr<detail::VideoStream>> videos;
    // Frame data kept over all streams; frames past it are dropped.
    static constexpr std::size_t kVideoDataBudget = std::size_t(256) << 20;
    std::size_t videoBytes = 0;

    const format::Tag *find(std::uint16_t id) const {
        auto it = defs.find(id);
        return it == defs.end() ? nullptr : &it->second;
    }
    const detail::CompiledShape *shape(std::uint16_t id) const;
    const detail::CompiledShape *morph(std::uint16_t id, std::uint16_t ratio) const;
    const QImage *bitmap(std::uint16_t id) const;
    const detail::Font *font(std::uint16_t id) const;
    // The font with glyphs of that name and style (names compare without case), if any.
    const detail::Font *fontNamed(const std::string &name, bool bold, bool italic) const;
    const detail::CompiledText *text(std::uint16_t id) const;
    const detail::FieldLayout *field(std::uint16_t id, const EditTextState &state,
                                     QSizeF textScale = QSizeF(1, 1)) const;
    const QImage *tintedBitmap(std::uint16_t id, const ColorTransform &cx) const;
    // The picture a video stream shows at `frame`, in the codec's size; null when there is none.
    const QImage *videoPicture(std::uint16_t id, std::uint16_t frame) const;
};

namespace detail {
// A copy of the premultiplied image under the colour transform (which works on straight colour).
QImage tint(const QImage &src, const ColorTransform &cx);
} // namespace detail

} // namespace swf::render
