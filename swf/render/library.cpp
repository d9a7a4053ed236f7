// The library of drawable characters and its caches; colour transforms and matrices.
#include "swf/format/strings.h"
#include "swf/render/detail.h"

#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>

namespace swf::render {

using namespace swf::format;

// ---------------------------------------------------------------- colour transforms, matrices

ColorTransform ColorTransform::fromFormat(const format::ColorTransform &c) {
    // Multipliers arrive as 8.8 fixed point and become plain factors, so a stored 128 gives 0.5
    // and 256 gives 1.0; add terms are copied unchanged in colour units.
    ColorTransform t;
    t.rMult = c.redMult / 256.0f;
    t.gMult = c.greenMult / 256.0f;
    t.bMult = c.blueMult / 256.0f;
    t.aMult = c.alphaMult / 256.0f;
    t.rAdd = c.redAdd;
    t.gAdd = c.greenAdd;
    t.bAdd = c.blueAdd;
    t.aAdd = c.alphaAdd;
    return t;
}

ColorTransform ColorTransform::alpha(float multiplier) {
    // Only the alpha multiplier departs from the default, so red, green and blue pass through and
    // alpha is scaled, e.g. 0.5 halves it.
    ColorTransform t;
    t.aMult = multiplier;
    return t;
}

bool ColorTransform::isIdentity() const {
    // True only when every field equals that of a default-constructed transform.
    return *this == ColorTransform{};
}

bool ColorTransform::isAlphaOnly() const {
    // Alpha may still be scaled by aMult, but an alpha add term counts as a colour change, so aAdd
    // must be zero as well.
    return rMult == 1 && gMult == 1 && bMult == 1 && rAdd == 0 && gAdd == 0 && bAdd == 0 && aAdd == 0;
}

ColorTransform ColorTransform::operator*(const ColorTransform &c) const {
    // The product applies c first and then this transform: (x·c.m + c.a)·m + a. With m = 0.5, a =
    // 10, c.m = 2 and c.a = 20, the result has mult 1.0 and add 0.5·20 + 10 = 20.
    ColorTransform t;
    t.rMult = rMult * c.rMult;
    t.gMult = gMult * c.gMult;
    t.bMult = bMult * c.bMult;
    t.aMult = aMult * c.aMult;
    t.rAdd = rMult * c.rAdd + rAdd;
    t.gAdd = gMult * c.gAdd + gAdd;
    t.bAdd = bMult * c.bAdd + bAdd;
    t.aAdd = aMult * c.aAdd + aAdd;
    return t;
}

namespace {
std::uint8_t clampByte(float v) {
    // Rounds to the nearest integer and clamps to the byte range, so 300.4 gives 255, -3 gives 0
    // and 127.5 gives 128.
    return std::uint8_t(std::clamp(std::lround(v), 0L, 255L));
}
} // namespace

Rgba ColorTransform::apply(Rgba c) const {
    // Each channel, alpha included, is multiplied and then offset in straight (not premultiplied)
    // colour before it is clamped.
    return {clampByte(c.r * rMult + rAdd), clampByte(c.g * gMult + gAdd), clampByte(c.b * bMult + bAdd),
            clampByte(c.a * aMult + aAdd)};
}

QColor ColorTransform::apply(const QColor &c) const {
    // The colour goes through the Rgba overload, so the rounding and clamping are the same for
    // both.
    Rgba r = apply(Rgba{std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue()),
                        std::uint8_t(c.alpha())});
    return QColor(r.r, r.g, r.b, r.a);
}

QTransform toQTransform(const Matrix &m) {
    // Matrix entries are 16.16 fixed point, so 65536 maps to 1.0. rotateSkew0 becomes m12 and
    // rotateSkew1 becomes m21. Translation stays in twips.
    return QTransform(m.scaleX / 65536.0, m.rotateSkew0 / 65536.0, m.rotateSkew1 / 65536.0,
                      m.scaleY / 65536.0, m.translateX, m.translateY);
}

EditTextState EditTextState::initial(const DefineEditText &field) {
    EditTextState s;
    // A field with no initial text starts empty.
    s.text = field.initialText.value_or(std::string());
    s.html = field.html;
    s.border = field.border;
    s.background = field.border;
    return s;
}

// ---------------------------------------------------------------- library

Library::Library(int swfVersion, const format::CodePage &codePage) : m_impl(std::make_unique<Impl>()) {
    // This version decides, in font(), whether glyph codes are read through the code page.
    // addMovie replaces it with the movie header's version.
    m_impl->version = swfVersion;
    m_impl->codePage = codePage;
}
Library::~Library() = default;

int Library::swfVersion() const {
    return m_impl->version;
}

namespace {

std::optional<std::uint16_t> definitionId(const Tag &tag) {
    // Only the ten drawable or font definition types listed yield their id. Every other tag gives
    // nullopt, and add() then returns false for it.
    return std::visit(
        [](const auto &t) -> std::optional<std::uint16_t> {
            using T = std::decay_t<decltype(t)>;
            if constexpr (std::is_same_v<T, DefineShape> || std::is_same_v<T, DefineMorphShape> ||
                          std::is_same_v<T, DefineBits> || std::is_same_v<T, DefineBitsJpeg2> ||
                          std::is_same_v<T, DefineBitsJpeg3> || std::is_same_v<T, DefineBitsLossless> ||
                          std::is_same_v<T, DefineFont> || std::is_same_v<T, DefineFont2> ||
                          std::is_same_v<T, DefineText> || std::is_same_v<T, DefineEditText>)
                return t.id;
            else
                return std::nullopt;
        },
        tag);
}

} // namespace

bool Library::add(const Tag &tag) {
    if (const auto *t = std::get_if<JpegTables>(&tag)) {
        // The first JpegTables tag is kept and any later one is ignored.
        if (m_impl->jpegTables.empty())
            m_impl->jpegTables = t->data;
        return true;
    }
    if (const auto *info = std::get_if<DefineFontInfo>(&tag)) {
        // emplace keeps an info already stored for that font. The compiled font is dropped in any
        // case, so the next font() call rebuilds it and picks up the info's name, style and codes.
        m_impl->fontInfos.emplace(info->fontId, *info);
        m_impl->fonts.erase(info->fontId);
        return true;
    }
    if (const auto *v = std::get_if<DefineVideoStream>(&tag)) {
        // A stream is only registered when no drawable definition already uses the id, and
        // try_emplace keeps the first stream for a repeated id.
        if (!m_impl->defs.contains(v->id))
            m_impl->videos.try_emplace(v->id, std::make_unique<detail::VideoStream>(*v));
        return true;
    }
    if (const auto *f = std::get_if<VideoFrame>(&tag)) {
        auto it = m_impl->videos.find(f->streamId);
        // Frames of an unknown stream, or frames that would take the total past kVideoDataBudget,
        // are dropped, yet the tag still counts as handled.
        if (it == m_impl->videos.end() || m_impl->videoBytes + f->data.size() > Impl::kVideoDataBudget)
            return true;
        // The tally grows by the change in the stream's own byte count rather than by the frame's
        // size, so it follows whatever addFrame actually kept.
        const std::size_t before = it->second->dataBytes();
        it->second->addFrame(f->frameNum, f->data);
        m_impl->videoBytes += it->second->dataBytes() - before;
        return true;
    }
    if (const auto *sprite = std::get_if<DefineSprite>(&tag)) {
        // A clip's timeline can carry the frames of a stream defined at the top.
        for (const Tag &inner : sprite->tags)
            if (std::holds_alternative<VideoFrame>(inner))
                add(inner);
        // Only the sprite's video frames are taken; the sprite itself is not stored, so false is
        // returned.
        return false;
    }
    auto id = definitionId(tag);
    // A definition whose id belongs to a video stream is refused. Otherwise emplace keeps the
    // first definition for an id, and a duplicate still returns true.
    if (!id || m_impl->videos.contains(*id))
        return false;
    m_impl->defs.emplace(*id, tag);
    return true;
}

void Library::addMovie(const Movie &movie) {
    m_impl->version = movie.header.version;
    for (const Tag &tag : movie.tags)
        add(tag);
}

std::optional<ItemKind> Library::kindOf(std::uint16_t id) const {
    // Streams live outside defs, so they are checked before the definition lookup.
    if (m_impl->videos.contains(id))
        return ItemKind::Video;
    const Tag *t = m_impl->find(id);
    if (!t)
        return std::nullopt;
    if (std::holds_alternative<DefineShape>(*t))
        return ItemKind::Shape;
    if (std::holds_alternative<DefineMorphShape>(*t))
        return ItemKind::MorphShape;
    if (std::holds_alternative<DefineText>(*t))
        return ItemKind::StaticText;
    if (std::holds_alternative<DefineEditText>(*t))
        return ItemKind::EditText;
    if (std::holds_alternative<DefineBits>(*t) || std::holds_alternative<DefineBitsJpeg2>(*t) ||
        std::holds_alternative<DefineBitsJpeg3>(*t) || std::holds_alternative<DefineBitsLossless>(*t))
        return ItemKind::Bitmap;
    return std::nullopt; // fonts are not placed
}

QRectF Library::bounds(std::uint16_t id, std::uint16_t ratio) const {
    if (auto v = m_impl->videos.find(id); v != m_impl->videos.end()) {
        const DefineVideoStream &d = v->second->definition();
        // Stream width and height are in pixels; times 20 gives twips.
        return QRectF(0, 0, d.width * 20.0, d.height * 20.0);
    }
    const Tag *t = m_impl->find(id);
    if (!t)
        return {};
    auto rect = [](const Rect &r) { return QRectF(r.xMin, r.yMin, r.xMax - r.xMin, r.yMax - r.yMin); };
    if (const auto *s = std::get_if<DefineShape>(t))
        return rect(s->bounds);
    if (const auto *m = std::get_if<DefineMorphShape>(t)) {
        // Morph bounds are linearly interpolated by ratio / 65535. At ratio 32768, k is about 0.5,
        // so a start x of 0 and an end x of 200 give about 100.
        const double k = ratio / 65535.0;
        QRectF a = rect(m->startBounds), b = rect(m->endBounds);
        return QRectF(a.x() + (b.x() - a.x()) * k, a.y() + (b.y() - a.y()) * k,
                      a.width() + (b.width() - a.width()) * k, a.height() + (b.height() - a.height()) * k);
    }
    if (const auto *x = std::get_if<DefineText>(t))
        return rect(x->bounds);
    if (const auto *e = std::get_if<DefineEditText>(t))
        return rect(e->bounds);
    // Bitmap bounds need the decoded image, so asking for them decodes the bitmap and may evict
    // others. A bitmap that fails to decode has an empty rectangle.
    if (const QImage *img = m_impl->bitmap(id))
        return QRectF(0, 0, img->width() * 20.0, img->height() * 20.0);
    return {};
}

bool Library::hitTest(std::uint16_t id, QPointF p, std::uint16_t ratio, double onePixel) const {
    if (m_impl->videos.contains(id))
        return bounds(id, ratio).contains(p);
    const Tag *t = m_impl->find(id);
    if (!t)
        return false;
    const detail::CompiledShape *shape = nullptr;
    if (std::holds_alternative<DefineShape>(*t))
        shape = m_impl->shape(id);
    else if (std::holds_alternative<DefineMorphShape>(*t))
        shape = m_impl->morph(id, ratio);
    if (shape) {
        // Fills are tested first through the non-zero coverage path, and strokes only when no fill
        // contains the point.
        if (shape->coverage.contains(p))
            return true;
        for (const detail::Layer &l : shape->layers)
            for (const detail::StrokePath &s : l.strokes) {
                // The stroke is widened to at least one pixel so hairlines stay clickable. The
                // padded bounding box rejects far points before the costlier stroke outline is
                // built.
                const double w = std::max<double>(s.style.width, onePixel);
                if (!s.path.boundingRect().adjusted(-w, -w, w, w).contains(p))
                    continue;
                QPainterPathStroker stroker;
                stroker.setWidth(w);
                if (stroker.createStroke(s.path).contains(p))
                    return true;
            }
        return false;
    }
    if (std::holds_alternative<DefineText>(*t)) {
        const detail::CompiledText *text = m_impl->text(id);
        // The point is mapped back into text space through the inverted TextMatrix, where the
        // coverage was built.
        return text && text->coverage.contains(text->matrix.inverted().map(p));
    }
    // Bitmaps, edit texts and anything else are hit by their bounds rectangle.
    return bounds(id, ratio).contains(p);
}

// ---------------------------------------------------------------- caches

const detail::CompiledShape *Library::Impl::shape(std::uint16_t id) const {
    // Compiled shapes are never evicted; each id is compiled once.
    if (auto it = shapes.find(id); it != shapes.end())
        return &it->second;
    const auto *s = std::get_if<DefineShape>(find(id));
    if (!s)
        return nullptr;
    // The winding fill rule is used only for version-4 shapes that set the flag. All others use
    // the non-zero-free default passed as false.
    auto [it, _] = shapes.emplace(id, detail::compileShape(s->shape.styles, s->shape.records,
                                                           s->version == 4 && s->usesFillWindingRule));
    return &it->second;
}

const detail::CompiledShape *Library::Impl::morph(std::uint16_t id, std::uint16_t ratio) const {
    // Entries are keyed by (id, ratio), so every distinct ratio is compiled separately.
    if (auto it = morphs.find({id, ratio}); it != morphs.end())
        return &it->second;
    const auto *m = std::get_if<DefineMorphShape>(find(id));
    if (!m)
        return nullptr;
    // A tween visits each ratio once per pass; keep the cache bounded for long-running movies, in
    // entries and in edges (a big morph at many ratios).
    const std::size_t edges = m->startEdges.records.size() + m->endEdges.records.size();
    // When past 4096 entries, or past the edge budget counted as start plus end records, the whole
    // cache is emptied at once rather than trimmed.
    if (morphs.size() > 4096 || morphEdges + edges > kMorphEdgeBudget) {
        morphs.clear();
        morphEdges = 0;
    }
    morphEdges += edges;
    ShapeWithStyle s = detail::interpolateMorph(*m, ratio);
    auto [it, _] = morphs.emplace(std::pair{id, ratio}, detail::compileShape(s.styles, s.records, false));
    return &it->second;
}

const QImage *Library::Impl::bitmap(std::uint16_t id) const {
    // A failed decode is cached as a null image, so it is not retried and keeps returning nullptr.
    if (auto it = bitmaps.find(id); it != bitmaps.end())
        return it->second.isNull() ? nullptr : &it->second;
    const Tag *t = find(id);
    if (!t)
        return nullptr;
    QImage decoded = detail::decodeBitmap(*t, jpegTables);
    // Failed decodes weigh zero bytes. The id being decoded is passed as keep, though it has no
    // entry yet.
    const std::size_t bytes = static_cast<std::size_t>(std::max<qsizetype>(decoded.sizeInBytes(), 0));
    makeRoom(bytes, id);
    if (imageBytes + bytes > imageBudget)
        decoded = QImage(); // more than the whole budget: not drawn
    else
        imageBytes += bytes;
    auto [it, _] = bitmaps.emplace(id, std::move(decoded));
    // Every new entry goes to the back of the eviction order, null images included.
    bitmapOrder.push_back(id);
    return it->second.isNull() ? nullptr : &it->second;
}

void Library::Impl::makeRoom(std::size_t bytes, std::uint16_t keep) const {
    auto size = [](const QImage &img) {
        return static_cast<std::size_t>(std::max<qsizetype>(img.sizeInBytes(), 0));
    };
    // Tinted copies go first, oldest first, until the new bytes fit.
    while (imageBytes + bytes > imageBudget && !tintedOrder.empty()) {
        auto it = tinted.find(tintedOrder.front());
        imageBytes -= size(it->second);
        tinted.erase(it);
        tintedOrder.pop_front();
    }
    // Decoded bitmaps go next, oldest first, skipping keep. The loop can end with the budget still
    // exceeded when nothing else is left, and callers check that again.
    for (auto order = bitmapOrder.begin(); imageBytes + bytes > imageBudget && order != bitmapOrder.end();) {
        if (*order == keep) {
            ++order;
            continue;
        }
        auto it = bitmaps.find(*order);
        imageBytes -= size(it->second);
        bitmaps.erase(it);
        order = bitmapOrder.erase(order);
    }
}

namespace {

// Before SWF 6 a font's code is a byte of the code page, or the two bytes of a double-byte
// character of a multibyte one; the character they are, or the code itself when they are none.
std::uint16_t characterOfCode(std::uint16_t code, const format::CodePage &codePage) {
    // ASCII codes are the same in every code page and are returned directly.
    if (code < 0x80)
        return code;
    std::uint8_t bytes[2];
    std::size_t n = 0;
    // A code above 0xFF is a double-byte character, lead byte first: 0x8140 becomes {0x81, 0x40},
    // while 0xE9 is the single byte 0xE9.
    if (code > 0xFF)
        bytes[n++] = static_cast<std::uint8_t>(code >> 8);
    bytes[n++] = static_cast<std::uint8_t>(code);
    const auto text = codePage.decodeExact(std::span<const std::uint8_t>(bytes, n));
    if (!text)
        return code;
    const QString s = QString::fromStdString(*text);
    // Only a result of exactly one UTF-16 unit is used. A decode to several units, or a failed
    // decode, keeps the raw code.
    return s.size() == 1 ? s[0].unicode() : code;
}

} // namespace

const detail::Font *Library::Impl::font(std::uint16_t id) const {
    if (auto it = fonts.find(id); it != fonts.end())
        return it->second.get();
    const Tag *t = find(id);
    if (!t)
        return nullptr;
    auto f = std::make_unique<detail::Font>();
    f->id = id;
    if (const auto *d = std::get_if<DefineFont>(t)) {
        // DefineFont carries outlines only. Name, style and codes come from a DefineFontInfo added
        // for the same id, and without one the font has glyphs but no codes.
        for (const Shape &g : d->glyphs)
            f->glyphs.push_back(detail::compileGlyph(g));
        if (auto info = fontInfos.find(id); info != fontInfos.end()) {
            f->name = info->second.name;
            f->bold = info->second.bold;
            f->italic = info->second.italic;
            f->codes = info->second.codes;
        }
    } else if (const auto *d2 = std::get_if<DefineFont2>(t)) {
        // Version 3 fonts are drawn on a 20480-unit EM, and older ones on 1024.
        f->emSize = d2->version == 3 ? 20480 : 1024;
        f->name = d2->name;
        f->bold = d2->bold;
        f->italic = d2->italic;
        for (const Shape &g : d2->glyphs)
            f->glyphs.push_back(detail::compileGlyph(g));
        f->codes = d2->codes;
        f->layout = d2->layout;
    } else {
        // Non-font definitions return nullptr and are not cached.
        return nullptr;
    }
    // Trailing NUL bytes are stripped so names compare equal in fontNamed and deviceFont.
    while (!f->name.empty() && f->name.back() == '\0')
        f->name.pop_back();
    if (version < 6)
        for (std::uint16_t &c : f->codes)
            c = characterOfCode(c, codePage);
    for (std::size_t i = 0; i < f->codes.size(); ++i)
        f->glyphOfCode.emplace(f->codes[i], std::uint32_t(i));
    auto [it, _] = fonts.emplace(id, std::move(f));
    return it->second.get();
}

const detail::Font *Library::Impl::fontNamed(const std::string &name, bool bold, bool italic) const {
    // Names compare after asciiLower, so only ASCII letters ignore case.
    const std::string wanted = asciiLower(name);
    const detail::Font *best = nullptr;
    for (const auto &[id, tag] : defs) {
        if (!std::holds_alternative<DefineFont>(tag) && !std::holds_alternative<DefineFont2>(tag))
            continue;
        // Every font definition is compiled through font() while searching, filling the font
        // cache.
        const detail::Font *f = font(id);
        if (!f || !f->hasGlyphs() || f->bold != bold || f->italic != italic || asciiLower(f->name) != wanted)
            continue;
        // The lowest id wins, so the result does not depend on the unordered map's iteration
        // order.
        if (!best || f->id < best->id)
            best = f; // the first one defined, whatever order the map keeps
    }
    return best;
}

const detail::CompiledText *Library::Impl::text(std::uint16_t id) const {
    if (auto it = texts.find(id); it != texts.end())
        return &it->second;
    const auto *d = std::get_if<DefineText>(find(id));
    if (!d)
        return nullptr;
    detail::CompiledText out;
    out.matrix = toQTransform(d->matrix);
    out.coverage.setFillRule(Qt::WindingFill);
    const detail::Font *f = nullptr;
    double height = 0, x = 0, y = 0;
    QColor color = Qt::black;
    // Font, height, colour and pen position carry over from record to record until a record
    // changes them.
    for (const TextRecord &r : d->records) {
        if (r.fontId) {
            f = font(*r.fontId);
            height = r.textHeight;
        }
        if (r.color)
            color = QColor(r.color->r, r.color->g, r.color->b, d->version == 1 ? 255 : r.color->a);
        if (r.xOffset)
            x = *r.xOffset;
        if (r.yOffset)
            y = *r.yOffset;
        // Without a font, glyphs still advance the pen so that later records line up.
        if (!f) {
            for (const GlyphEntry &g : r.glyphs)
                x += g.advance;
            continue;
        }
        // EM units scale to the text height: a 240-twip height on a 1024-unit EM gives k of about
        // 0.234.
        const double k = height / f->emSize;
        detail::CompiledText::DeviceGlyphs *device = nullptr;
        for (const GlyphEntry &g : r.glyphs) {
            if (g.index < f->glyphs.size() && !f->glyphs[g.index].isEmpty()) {
                // Consecutive glyphs of one colour share a run, and a colour change starts a new
                // one.
                if (out.runs.empty() || out.runs.back().color != color)
                    out.runs.push_back({QPainterPath(), color, {}});
                QTransform t(k, 0, 0, k, x, y);
                QPainterPath glyph = t.map(f->glyphs[g.index]);
                out.runs.back().path.addPath(glyph);
                out.coverage.addPath(glyph);
            } else if (g.index < f->codes.size()) {
                // No outline: the character from the font's code table in a system font.
                if (!device) {
                    // Each record opens at most one device group, with its origin at the first
                    // such glyph. The pixel size is the height in twips, at least 1.
                    out.device.push_back({});
                    device = &out.device.back();
                    device->font = detail::deviceFont(f->name, f->bold, f->italic);
                    device->font.setPixelSize(std::max(1, int(std::lround(height))));
                    device->color = color;
                    device->origin = QPointF(x, y);
                }
                char32_t c = f->codes[g.index];
                device->text += QString::fromUcs4(&c, 1);
                device->xs.push_back(x);
                // The hit area of a device character is a box reaching 0.8 of the height above the
                // baseline, one advance wide.
                out.coverage.addRect(QRectF(x, y - height * 0.8, g.advance, height));
            }
            x += g.advance;
        }
    }
    for (detail::TextRun &r : out.runs)
        r.pieces = detail::splitDisjoint(r.path);
    auto [it, _] = texts.emplace(id, std::move(out));
    return &it->second;
}

const detail::FieldLayout *Library::Impl::field(std::uint16_t id, const EditTextState &state,
                                                QSizeF textScale) const {
    // A definition held in the state overrides the library's, so its layout fields must enter the
    // key too.
    const auto *d = state.definition ? &*state.definition : std::get_if<DefineEditText>(find(id));
    if (!d)
        return nullptr;
    // The key holds the id, html flag, any override fields, the colour override, the scale to four
    // significant digits and finally the text, e.g. "12p|1,1|Hi".
    std::string key = std::to_string(id) + (state.html ? "h" : "p");
    if (state.definition) {
        const auto &b = d->bounds;
        const Rgba c = d->textColor.value_or(Rgba{});
        const auto l = d->layout.value_or(DefineEditText::Layout{});
        for (long v : {long(b.xMin), long(b.xMax), long(b.yMin), long(b.yMax), long(d->wordWrap),
                       long(d->multiline), long(d->autoSize), long(d->password), long(d->fontHeight),
                       long(c.r), long(c.g), long(c.b), long(c.a), long(l.align), long(l.leftMargin),
                       long(l.rightMargin), long(l.indent), long(l.leading)})
            key += std::to_string(v) + ',';
        key += d->fontClass.value_or(std::string()) + '|';
    }
    if (state.textColor)
        key += std::to_string(state.textColor->r) + "," + std::to_string(state.textColor->g) + "," +
               std::to_string(state.textColor->b) + "," + std::to_string(state.textColor->a);
    char scale[64];
    std::snprintf(scale, sizeof scale, "|%.4g,%.4g|", textScale.width(), textScale.height());
    key += scale;
    key += state.text;
    if (auto it = fields.find(key); it != fields.end())
        return &it->second;
    // At 512 entries the oldest inserted layout goes. Hits do not reorder fieldOrder, so eviction
    // follows insertion order.
    if (fields.size() >= 512) {
        fields.erase(fieldOrder.front());
        fieldOrder.pop_front();
    }
    auto [it, _] = fields.emplace(key, detail::layoutField(*d, state, *this, textScale));
    fieldOrder.push_back(key);
    return &it->second;
}

const QImage *Library::Impl::tintedBitmap(std::uint16_t id, const ColorTransform &cx) const {
    // Decoding the source first can evict tinted copies and older bitmaps.
    const QImage *src = bitmap(id);
    if (!src)
        return nullptr;
    char buf[160];
    // The key prints each term with %g, so transforms that differ past six significant digits
    // share an entry.
    std::snprintf(buf, sizeof buf, "%u:%g,%g,%g,%g,%g,%g,%g,%g", unsigned(id), cx.rMult, cx.gMult, cx.bMult,
                  cx.aMult, cx.rAdd, cx.gAdd, cx.bAdd, cx.aAdd);
    std::string key = buf;
    if (auto it = tinted.find(key); it != tinted.end())
        return &it->second;
    // Independently of the byte budget, at most 64 tinted copies are kept, and the oldest is
    // dropped first.
    if (tinted.size() >= 64) {
        auto oldest = tinted.find(tintedOrder.front());
        imageBytes -= static_cast<std::size_t>(std::max<qsizetype>(oldest->second.sizeInBytes(), 0));
        tinted.erase(oldest);
        tintedOrder.pop_front();
    }
    // A tinted copy has the source's size, so the source's byte count is what is reserved.
    const std::size_t bytes = static_cast<std::size_t>(std::max<qsizetype>(src->sizeInBytes(), 0));
    // keep = id protects the source bitmap, which the tint is about to read.
    makeRoom(bytes, id);
    if (imageBytes + bytes > imageBudget)
        return src; // no room for a tinted copy: drawn untinted rather than not at all
    QImage img = detail::tint(*src, cx);
    imageBytes += bytes;
    auto [it, _] = tinted.emplace(key, std::move(img));
    tintedOrder.push_back(key);
    return &it->second;
}

const QImage *Library::Impl::videoPicture(std::uint16_t id, std::uint16_t frame) const {
    auto it = videos.find(id);
    return it == videos.end() ? nullptr : it->second->picture(frame);
}

} // namespace swf::render

namespace swf::render::detail {

QImage tint(const QImage &src, const ColorTransform &cx) {
    // The source is copied, so the cached decoded image stays untouched.
    QImage img = src.copy();
    for (int y = 0; y < img.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            QRgb p = line[x];
            const int a = qAlpha(p);
            // The transform works on straight colour.
            Rgba c = a == 0 ? Rgba{0, 0, 0, 0}
                            : Rgba{std::uint8_t(qRed(p) * 255 / a), std::uint8_t(qGreen(p) * 255 / a),
                                   std::uint8_t(qBlue(p) * 255 / a), std::uint8_t(a)};
            c = cx.apply(c);
            // The result is premultiplied again to match the library's image format.
            line[x] = qPremultiply(qRgba(c.r, c.g, c.b, c.a));
        }
    }
    return img;
}

} // namespace swf::render::detail
