// Walks a scene and paints it: cached shape paths with solid, gradient and bitmap fills, strokes,
// text, bitmaps; colour transforms concatenated down the tree; masks from clip depths.
#include "swf/render/renderer.h"

#include "swf/render/detail.h"

#include <QLinearGradient>
#include <QPainterPathStroker>
#include <QRadialGradient>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cmath>

namespace swf::render {

using namespace swf::format;

// Fits the whole frame into the viewport without distortion and centres it, leaving bars on the
// longer side. Width and height are at least 1 twip, so an empty frame never divides by zero. For
// example, a frame of 11000 × 8000 twips in a 1100 × 600 viewport gives scale min(0.1, 0.075) =
// 0.075. The drawn width is 825, so dx = 137.5 and dy = 0. The frame is first moved so that its
// top-left corner sits at the origin.
QTransform stageTransform(const Rect &frame, const QRectF &viewport) {
    const double w = std::max(1, frame.xMax - frame.xMin);
    const double h = std::max(1, frame.yMax - frame.yMin);
    const double scale = std::min(viewport.width() / w, viewport.height() / h);
    const double dx = viewport.x() + (viewport.width() - w * scale) / 2;
    const double dy = viewport.y() + (viewport.height() - h * scale) / 2;
    return QTransform::fromTranslate(-frame.xMin, -frame.yMin) * QTransform(scale, 0, 0, scale, dx, dy);
}

namespace {

// State shared by every draw call of one render. The painter's transform is overwritten per item,
// so each drawing function sets it before painting. base maps stage twips to device pixels.
// viewScale is the device scale of base, used for strokes that do not scale. antialias carries the
// option that decides video smoothing.
struct Context {
    QPainter &p;
    const Library::Impl &lib;
    QTransform base; // stage twips to device
    double viewScale = 1;
    bool antialias = true;
};

// Mean scale factor of a transform: the square root of how much it scales areas. Scaling by (2, 8)
// gives √16 = 4, and a pure rotation gives 1.
double deviceScale(const QTransform &t) {
    return std::sqrt(std::abs(t.determinant()));
}

// sRGB decoding of a 0–255 channel to linear light in 0–1.
double toLinear(double c) {
    c /= 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
// sRGB encoding of linear light back to 0–255, clamped; callers round the result.
double fromLinear(double c) {
    c = c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
    return std::clamp(c * 255.0, 0.0, 255.0);
}

// Whether the transform clamps a channel of c (then it no longer commutes with interpolation).
bool clamps(const ColorTransform &cx, const QColor &c) {
    // Half a unit of tolerance, so a value that still rounds into 0–255 does not count as clamped.
    auto out = [](float v) { return v < -0.5f || v > 255.5f; };
    return out(c.red() * cx.rMult + cx.rAdd) || out(c.green() * cx.gMult + cx.gAdd) ||
           out(c.blue() * cx.bMult + cx.bAdd) || out(c.alpha() * cx.aMult + cx.aAdd);
}

QGradientStops gradientStops(const Gradient &g, const ColorTransform &cx) {
    // Stops in the gradient's own colours; linear RGB adds stops interpolated in linear light.
    QGradientStops raw;
    // Each record adds its own stop. In linear-RGB mode (interpolationMode 1) the stops between it
    // and the previous record are pushed first, so positions stay in order.
    for (std::size_t i = 0; i < g.records.size(); ++i) {
        const GradRecord &r = g.records[i];
        const QColor c(r.color.r, r.color.g, r.color.b, r.color.a);
        if (g.interpolationMode == 1 && i > 0) {
            const GradRecord &p = g.records[i - 1];
            const QColor a(p.color.r, p.color.g, p.color.b, p.color.a);
            // Seven stops at t = 1/8 … 7/8. Colour channels are mixed in linear light, while alpha
            // is mixed straight. For example, mixing 0 and 255 at t = 0.5 gives 0.5 linear, which
            // encodes to 188.
            constexpr int kSteps = 8;
            for (int s = 1; s < kSteps; ++s) {
                const double t = double(s) / kSteps;
                auto mix = [&](int ca, int cb) {
                    return int(std::lround(fromLinear(toLinear(ca) + (toLinear(cb) - toLinear(ca)) * t)));
                };
                raw.push_back(
                    {(p.ratio + (r.ratio - p.ratio) * t) / 255.0,
                     QColor(mix(a.red(), c.red()), mix(a.green(), c.green()), mix(a.blue(), c.blue()),
                            int(std::lround(a.alpha() + (c.alpha() - a.alpha()) * t)))});
            }
        }
        // Ratios 0–255 become Qt positions 0–1; ratio 128 lands at about 0.502.
        raw.push_back({r.ratio / 255.0, c});
    }
    // A transform that clamps is applied per pixel by the player: approximate with more stops.
    if (!cx.isIdentity() &&
        std::any_of(raw.begin(), raw.end(), [&](const auto &s) { return clamps(cx, s.second); })) {
        // Between each pair of stops, 15 straight-mixed stops are inserted at sixteenths. They
        // hold untransformed colours, because the transform is applied in the final pass.
        QGradientStops fine;
        constexpr int kSteps = 16;
        for (qsizetype i = 0; i < raw.size(); ++i) {
            if (i > 0)
                for (int s = 1; s < kSteps; ++s) {
                    const double t = double(s) / kSteps;
                    const QColor &a = raw[i - 1].second, &b = raw[i].second;
                    auto mix = [&](int ca, int cb) { return int(std::lround(ca + (cb - ca) * t)); };
                    fine.push_back({raw[i - 1].first + (raw[i].first - raw[i - 1].first) * t,
                                    QColor(mix(a.red(), b.red()), mix(a.green(), b.green()),
                                           mix(a.blue(), b.blue()), mix(a.alpha(), b.alpha()))});
                }
            fine.push_back(raw[i]);
        }
        raw = std::move(fine);
    }
    // Final pass: positions are clamped to 0–1 and made strictly increasing. Records may share a
    // ratio, so the second of two stops at 0.5 moves to 0.500001. At 1.0 the nudge cannot go
    // higher, so such stops stay equal.
    QGradientStops stops;
    double last = -1;
    for (const auto &[pos0, color] : raw) {
        double pos = std::clamp(pos0, 0.0, 1.0);
        if (pos <= last)
            pos = std::min(1.0, last + 1e-6);
        last = pos;
        // The colour transform is applied to each finished stop.
        stops.push_back({pos, cx.apply(color)});
    }
    return stops;
}

// The brush of a fill style; empty (Qt::NoBrush) when it paints nothing.
QBrush fillBrush(const Context &ctx, const FillStyle &f, const ColorTransform &cx, bool &smooth) {
    // Reset first so that every early return leaves the caller's flag false.
    smooth = false;
    if (f.type == FillStyle::Solid)
        return QBrush(cx.apply(QColor(f.color.r, f.color.g, f.color.b, f.color.a)));
    if (f.isGradient()) {
        if (f.gradient.records.empty())
            return {};
        QGradient gradient;
        if (f.type == FillStyle::LinearGradient) {
            // Gradients span a square of ±16384 units in their own space; the fill matrix set
            // below maps that square onto the shape.
            gradient = QLinearGradient(-16384, 0, 16384, 0);
        } else {
            // focalPoint / 256 is the focal position as a fraction of the radius. It is clamped to
            // ±0.998, so the focus always stays strictly inside the circle.
            const double focal = f.type == FillStyle::FocalRadialGradient
                                     ? std::clamp(f.gradient.focalPoint / 256.0, -0.998, 0.998) * 16384
                                     : 0;
            gradient = QRadialGradient(QPointF(0, 0), 16384, QPointF(focal, 0));
        }
        // Spread mode 1 reflects, 2 repeats, and every other value pads.
        gradient.setSpread(f.gradient.spreadMode == 1   ? QGradient::ReflectSpread
                           : f.gradient.spreadMode == 2 ? QGradient::RepeatSpread
                                                        : QGradient::PadSpread);
        // Stops are interpolated on straight (not premultiplied) colour.
        gradient.setInterpolationMode(QGradient::ComponentInterpolation);
        gradient.setStops(gradientStops(f.gradient, cx));
        QBrush brush(gradient);
        brush.setTransform(toQTransform(f.matrix));
        return brush;
    }
    if (f.isBitmap()) {
        // When the colour transform is not the identity, the library supplies a tinted copy of the
        // bitmap.
        const QImage *img =
            cx.isIdentity() ? ctx.lib.bitmap(f.bitmapId) : ctx.lib.tintedBitmap(f.bitmapId, cx);
        if (!img)
            return {};
        // Bitmap fills are smoothed only from SWF 8, and never for the "never smoothed" types.
        smooth = ctx.lib.version >= 8 && !(f.type & 0x02);
        QBrush brush(*img);
        brush.setTransform(toQTransform(f.matrix));
        return brush;
    }
    return {};
}

// startCapStyle is masked to two bits, so any value indexes the four-entry table; value 3 maps to
// round. Only the start cap is used, and it is applied at both ends.
Qt::PenCapStyle capStyle(const LineStyle &s) {
    static constexpr Qt::PenCapStyle kCaps[] = {Qt::RoundCap, Qt::FlatCap, Qt::SquareCap, Qt::RoundCap};
    return kCaps[s.startCapStyle & 3];
}

// 1 means bevel, 2 means miter, and anything else means round.
Qt::PenJoinStyle joinStyle(const LineStyle &s) {
    return s.joinStyle == 1 ? Qt::BevelJoin : s.joinStyle == 2 ? Qt::MiterJoin : Qt::RoundJoin;
}

// miterLimitFactor has 8 fractional bits (768 gives 3.0). The limit never drops below 1.
double miterLimit(const LineStyle &s) {
    return std::max(1.0, s.miterLimitFactor / 256.0);
}

// Each disjoint piece is filled with its own fillPath call.
void fillPieces(QPainter &p, const std::vector<QPainterPath> &pieces, const QBrush &brush) {
    for (const QPainterPath &piece : pieces)
        p.fillPath(piece, brush);
}

// Builds the stroke's outline in shape twips on first use and caches it in the stroke, so later
// frames reuse it. Because the outline's width is in twips, it scales with the object. It is used
// only for scaled strokes wider than 1.5 device pixels.
const std::vector<QPainterPath> &strokeOutline(const detail::StrokePath &stroke) {
    if (!stroke.outline) {
        QPainterPathStroker stroker;
        stroker.setWidth(stroke.style.width);
        stroker.setCapStyle(capStyle(stroke.style));
        stroker.setJoinStyle(joinStyle(stroke.style));
        stroker.setMiterLimit(miterLimit(stroke.style));
        stroker.setCurveThreshold(1.0); // twips
        QPainterPath outline = stroker.createStroke(stroke.path);
        // Winding fill, so the parts where the outline overlaps itself at joins and turns fill
        // once instead of cancelling out.
        outline.setFillRule(Qt::WindingFill);
        // A path on one straight line (a rectangle of no width, a line drawn there and back) gets
        // an outline for each way, on top of each other: their edge pixels' coverage would add up
        // and widen the line by a pixel. One outline of their union covers what one way covers.
        const QRectF bounds = stroke.path.boundingRect();
        if (bounds.width() == 0 || bounds.height() == 0)
            outline = outline.simplified();
        // The outline is cached as disjoint pieces, ready for fillPieces.
        stroke.outline = detail::splitDisjoint(outline);
    }
    return *stroke.outline;
}

void drawStroke(Context &ctx, const detail::StrokePath &stroke, const ColorTransform &cx,
                const QTransform &device) {
    const LineStyle &s = stroke.style;
    bool smooth = false;
    // A line style with its own fill uses that fill's brush; otherwise it uses its transformed
    // solid colour.
    QBrush brush = s.fill ? fillBrush(ctx, *s.fill, cx, smooth)
                          : QBrush(cx.apply(QColor(s.color.r, s.color.g, s.color.b, s.color.a)));
    if (brush.style() == Qt::NoBrush)
        return;
    ctx.p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    // The device transform passed in excludes the half-pixel shift. A translation would not change
    // the scale anyway.
    const double scale = deviceScale(device);
    // Non-scaling strokes keep their width under the object's matrix (the stage scale applies).
    const double px = s.noHScale || s.noVScale ? s.width * ctx.viewScale : s.width * scale;
    if (px <= 1.5) {
        // Hairlines and thin strokes: one device pixel, drawn by the fast cosmetic stroker.
        QPen pen(brush, 1);
        pen.setCosmetic(true);
        pen.setCapStyle(capStyle(s));
        pen.setJoinStyle(joinStyle(s));
        ctx.p.strokePath(stroke.path, pen);
    } else if (s.noHScale || s.noVScale) {
        // The pen width is given in the painter's local units, so it is divided by the object's
        // scale to come out at px device pixels. For example, 40 twips at viewScale 0.05 is 2
        // pixels; inside an object scaled 3×, the pen is 2 / 0.15 ≈ 13.3 units. The 1e-9 floor
        // keeps a collapsed object from dividing by zero.
        QPen pen(brush, px / std::max(scale, 1e-9));
        pen.setCapStyle(capStyle(s));
        pen.setJoinStyle(joinStyle(s));
        pen.setMiterLimit(miterLimit(s));
        ctx.p.strokePath(stroke.path, pen);
    } else {
        fillPieces(ctx.p, strokeOutline(stroke), brush);
    }
}

void drawShape(Context &ctx, const detail::CompiledShape &shape, const QTransform &world,
               const ColorTransform &cx) {
    QPainter &p = ctx.p;
    // world applies first, then base.
    const QTransform device = world * ctx.base;
    p.setTransform(device);
    // Layers are painted in order, each with its fills before its strokes. A layer's lines
    // therefore lie over its own fills, and later layers cover both.
    for (const detail::Layer &layer : shape.layers) {
        for (const detail::FillPath &f : layer.fills) {
            bool smooth = false;
            QBrush brush = fillBrush(ctx, f.style, cx, smooth);
            if (brush.style() == Qt::NoBrush)
                continue;
            // Set per fill, because only bitmap fills from SWF 8 on ask for smoothing.
            p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
            fillPieces(p, f.pieces, brush);
        }
        if (layer.strokes.empty())
            continue;
        // Lines sit half a device pixel right of and below their path, as the player rasterised
        // them: a line on whole pixels covers whole pixels (a hairline on x = 10 is column 10).
        p.setTransform(device * QTransform::fromTranslate(0.5, 0.5));
        for (const detail::StrokePath &s : layer.strokes)
            drawStroke(ctx, s, cx, device);
        // Restored so that the next layer's fills are not shifted.
        p.setTransform(device);
    }
}

void drawStaticText(Context &ctx, const detail::CompiledText &text, const QTransform &world,
                    const ColorTransform &cx) {
    QPainter &p = ctx.p;
    // The text's own matrix applies before the item's world matrix.
    p.setTransform(text.matrix * world * ctx.base);
    for (const detail::TextRun &r : text.runs)
        fillPieces(p, r.pieces, cx.apply(r.color));
    // Device-font text is drawn one character at a time, each at its own x on a shared baseline. A
    // surrogate pair counts as one character, and the loop stops when either the positions or the
    // characters run out.
    for (const auto &d : text.device) {
        p.setFont(d.font);
        p.setPen(cx.apply(d.color));
        qsizetype i = 0;
        for (std::size_t k = 0; k < d.xs.size() && i < d.text.size(); ++k) {
            qsizetype len = d.text[i].isHighSurrogate() ? 2 : 1;
            p.drawText(QPointF(d.xs[k], d.origin.y()), d.text.mid(i, len));
            i += len;
        }
    }
}

// How much an upright field is scaled on the stage, for its device text; (1, 1) for a turned or
// sheared one, whose text turns with it.
QSizeF fieldTextScale(const QTransform &world) {
    // Any rotation, shear or projection falls back to (1, 1). Absolute values make a mirrored
    // scale such as (2, −1) come out as (2, 1).
    if (world.type() > QTransform::TxScale)
        return QSizeF(1, 1);
    return QSizeF(std::abs(world.m11()), std::abs(world.m22()));
}

void drawEditText(Context &ctx, const DisplayItem &item, const QTransform &world,
                  const ColorTransform &given) {
    const QSizeF textScale = fieldTextScale(world);
    // The layout is looked up for this scale, so device glyphs are laid out at the size they show
    // on the stage.
    const detail::FieldLayout *layout = ctx.lib.field(item.characterId, item.editText, textScale);
    if (!layout)
        return;
    // A field of system-font text takes the colours of its transforms but not their alpha: it is
    // drawn opaque, background and border too. Only embedded glyphs can be translucent.
    ColorTransform cx = given;
    if (!layout->outlines) {
        cx.aMult = 1;
        cx.aAdd = 0;
    }
    // A field mirrored on either axis is not drawn at all.
    if (world.m11() < 0 || world.m22() < 0)
        return;
    QPainter &p = ctx.p;
    const EditTextState &st = item.editText;
    p.setTransform(world * ctx.base);
    const QRectF rect = layout->rect;
    // Unrotated fields get border and background on whole device pixels.
    const QTransform device = world * ctx.base;
    const bool aligned = device.type() <= QTransform::TxScale;
    // The field's rectangle in device space, rounded to whole pixels.
    const QRect snapped = aligned ? device.mapRect(rect).toRect() : QRect();
    if (st.background) {
        const Rgba &c = st.backgroundColor;
        const QColor color = cx.apply(QColor(c.r, c.g, c.b, c.a));
        if (aligned) {
            // Filled with an identity transform, so the rounded rectangle is in device pixels; the
            // field transform is restored afterwards.
            p.resetTransform();
            p.fillRect(snapped, color);
            p.setTransform(device);
        } else {
            p.fillRect(rect, color);
        }
    }
    // The clip and the scroll offset are undone at the matching restore, so the border below is
    // neither clipped nor scrolled.
    p.save();
    p.setClipRect(rect, Qt::IntersectClip);
    double dy = 0;
    // scroll is the 1-based number of the top line shown; 1 or out of range means no offset. For
    // lines with tops at 40, 280 and 520, scroll 3 gives dy = 40 − 520 = −480 twips.
    if (st.scroll > 1 && std::size_t(st.scroll - 1) < layout->lines.size())
        dy = layout->lines.front().top - layout->lines[std::size_t(st.scroll - 1)].top;
    // hscroll is in pixels; multiplying by 20 gives twips.
    p.translate(-st.hscroll * 20.0, dy);
    for (const auto &[pieces, color] : layout->embeddedRuns)
        fillPieces(p, pieces, cx.apply(color));
    // Device glyphs of an upright field are drawn at the size they were laid out for, unscaled, at
    // their pen positions on the stage (a field scaled to nothing shows none).
    const QTransform local = QTransform::fromTranslate(-st.hscroll * 20.0, dy) * world;
    const bool upright = world.type() <= QTransform::TxScale;
    const bool visible = textScale.width() > 1e-6 && textScale.height() > 1e-6;
    for (const detail::FieldLine &line : layout->lines)
        for (const detail::FieldLine::Piece &piece : line.pieces) {
            const QColor color = cx.apply(piece.color);
            p.setPen(color);
            // In a turned or sheared field, glyphs are drawn in field space, so they turn with it.
            if (!upright) {
                for (const QGlyphRun &run : piece.glyphRuns)
                    p.drawGlyphRun(QPointF(0, 0), run);
                if (!piece.loose.empty()) {
                    p.setFont(piece.font);
                    for (const auto &[pos, text] : piece.loose)
                        p.drawText(pos, text);
                }
            } else if (visible) {
                // Hinted glyphs at the size on the screen, pens on whole screen pixels, as the
                // system drew them; glyphs of faces that cannot be hinted as Qt draws them.
                const QTransform screen = local * ctx.base;
                // The font's pixel size times the stage's vertical scale is the size the glyph has
                // on the screen.
                const double pixels = piece.font.pixelSize() * std::abs(ctx.base.m22());
                // At or below the threshold, glyphs come as ready-coloured images. Above it, they
                // come as hinted outlines filled together. A glyph that neither path yields is
                // drawn by Qt.
                const bool images = pixels <= detail::kMaxHintedImagePixels;
                QPainterPath hinted;
                hinted.setFillRule(Qt::WindingFill);
                p.resetTransform();
                for (const QGlyphRun &run : piece.glyphRuns) {
                    const QRawFont face = run.rawFont();
                    const QString key = detail::hintedFaceKey(face);
                    const QList<QPointF> positions = run.positions();
                    const QList<quint32> indexes = run.glyphIndexes();
                    QList<QPointF> unhinted;
                    QList<quint32> unhintedIndexes;
                    for (qsizetype k = 0; k < positions.size() && k < indexes.size(); ++k) {
                        const QPointF at = screen.map(positions[k]);
                        // Each glyph's pen position is mapped to device space and rounded to a
                        // whole pixel.
                        const QPoint pen(int(std::lround(at.x())), int(std::lround(at.y())));
                        detail::HintedGlyphImage image;
                        QPainterPath outline;
                        if (images &&
                            detail::hintedGlyphImage(face, key, indexes[k], pixels, color.rgba(), image)) {
                            // A null image draws nothing, yet still counts as handled, so Qt does
                            // not draw that glyph again.
                            if (!image.image.isNull())
                                p.drawImage(pen + image.offset, image.image);
                        } else if (!images && detail::hintedGlyph(face, key, indexes[k], pixels, outline)) {
                            // The outline is placed at the device pen position; the painter has no
                            // transform here.
                            hinted.addPath(outline.translated(pen));
                        } else {
                            // Unhinted positions go through local only, because Qt draws them with
                            // the painter set to base.
                            unhinted.push_back(local.map(positions[k]));
                            unhintedIndexes.push_back(indexes[k]);
                        }
                    }
                    // A run's hinted outlines are filled in one call, then cleared for the next
                    // run.
                    if (!hinted.isEmpty()) {
                        p.fillPath(hinted, color);
                        hinted.clear();
                    }
                    if (unhinted.isEmpty())
                        continue;
                    QGlyphRun placed = run;
                    placed.setGlyphIndexes(unhintedIndexes);
                    placed.setPositions(unhinted);
                    // Qt draws the leftover glyphs through base; the transform is then reset for
                    // the next run's images and outlines.
                    p.setTransform(ctx.base);
                    p.drawGlyphRun(QPointF(0, 0), placed);
                    p.resetTransform();
                }
                p.setTransform(ctx.base);
                if (!piece.loose.empty()) {
                    p.setFont(piece.font);
                    for (const auto &[pos, text] : piece.loose)
                        p.drawText(local.map(pos), text);
                }
                // Back to scrolled field space for the underline and the next piece.
                p.setTransform(local * ctx.base);
            }
            // Reached in all branches; the underline rectangle is in field units.
            if (!piece.underlineRect.isEmpty())
                p.fillRect(piece.underlineRect, color);
        }
    p.restore();
    if (st.border) {
        const Rgba &c = st.borderColor;
        const QColor color = cx.apply(QColor(c.r, c.g, c.b, c.a));
        if (aligned) {
            // A one-pixel frame just inside the field's rectangle.
            const QRect r = snapped;
            p.resetTransform();
            const int l = r.left(), t = r.top(), w = r.width(), h = r.height();
            // Four one-pixel strips. For a snapped rectangle at (10, 20) of 100 × 50, the rows are
            // y = 20 and y = 70 and the columns are x = 10 and x = 110. Each strip is one pixel
            // longer, so the corners are covered.
            p.fillRect(QRect(l, t, w + 1, 1), color);
            p.fillRect(QRect(l, t + h, w + 1, 1), color);
            p.fillRect(QRect(l, t, 1, h + 1), color);
            p.fillRect(QRect(l + w, t, 1, h + 1), color);
        } else {
            // A rotated field gets a cosmetic one-pixel frame drawn along its rectangle in field
            // space.
            QPen pen(color, 1);
            pen.setCosmetic(true);
            pen.setJoinStyle(Qt::MiterJoin);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawRect(rect);
        }
    }
}

void drawBitmap(Context &ctx, std::uint16_t id, const QTransform &world, const ColorTransform &cx) {
    const QImage *img = cx.isIdentity() ? ctx.lib.bitmap(id) : ctx.lib.tintedBitmap(id, cx);
    if (!img)
        return;
    // Each image pixel spans 20 twips.
    ctx.p.setTransform(QTransform::fromScale(20, 20) * world * ctx.base);
    // Bitmaps are smoothed from SWF 8 on, tinted or not.
    ctx.p.setRenderHint(QPainter::SmoothPixmapTransform, ctx.lib.version >= 8);
    ctx.p.drawImage(QPointF(0, 0), *img);
}

// A video's picture stretched over the stream's rectangle. Pictures are smoothed when the stream
// asks for it, except at low quality (no anti-aliasing).
void drawVideo(Context &ctx, const DisplayItem &item, const QTransform &world, const ColorTransform &cx) {
    auto v = ctx.lib.videos.find(item.characterId);
    if (v == ctx.lib.videos.end())
        return;
    // The picture shown for the item's ratio. A stream that is not in the library, or has no
    // picture, draws nothing.
    const QImage *picture = ctx.lib.videoPicture(item.characterId, item.ratio);
    if (!picture || picture->isNull())
        return;
    const format::DefineVideoStream &d = v->second->definition();
    QImage tinted;
    if (!cx.isIdentity()) {
        // The tinted copy is local, so it lives until the drawImage below.
        tinted = detail::tint(*picture, cx);
        picture = &tinted;
    }
    // Stretches the picture to the stream's declared size in twips. A 320 × 240 stream showing a
    // 160 × 120 picture gets 40 twips per picture pixel.
    ctx.p.setTransform(
        QTransform::fromScale(d.width * 20.0 / picture->width(), d.height * 20.0 / picture->height()) *
        world * ctx.base);
    ctx.p.setRenderHint(QPainter::SmoothPixmapTransform, d.smoothing && ctx.antialias);
    ctx.p.drawImage(QPointF(0, 0), *picture);
}

// The filled area of an item in stage twips (masks).
void addCoverage(const Context &ctx, const DisplayItem &item, const QTransform &parent, QPainterPath &out) {
    // Coverage is built in the space of parent; with the chain rooted at the stage, that is stage
    // twips. Colour transforms play no part: only geometry counts.
    const QTransform world = item.matrix * parent;
    switch (item.kind) {
    case ItemKind::Container:
        // Children that are clip layers are skipped, because they mask their siblings rather than
        // cover area.
        for (const DisplayItem &child : item.children)
            if (!child.clipDepth)
                addCoverage(ctx, child, world, out);
        break;
    case ItemKind::Shape:
        if (const auto *s = ctx.lib.shape(item.characterId))
            out.addPath(world.map(s->coverage));
        break;
    case ItemKind::MorphShape:
        if (const auto *s = ctx.lib.morph(item.characterId, item.ratio))
            out.addPath(world.map(s->coverage));
        break;
    case ItemKind::StaticText:
        if (const auto *t = ctx.lib.text(item.characterId))
            out.addPath((t->matrix * world).map(t->coverage));
        break;
    case ItemKind::Drawing:
        out.addPath(
            world.map(detail::compileShape(item.drawing.styles, item.drawing.records, false).coverage));
        break;
    case ItemKind::EditText:
        // Only embedded glyphs mask; a field of device text masks everything out.
        if (const auto *f = ctx.lib.field(item.characterId, item.editText, fieldTextScale(world)))
            for (const auto &[pieces, color] : f->embeddedRuns)
                for (const QPainterPath &piece : pieces)
                    out.addPath(world.map(piece));
        break;
    case ItemKind::Bitmap:
        // A bitmap covers its whole rectangle, transparent pixels included. Its size is taken from
        // the untinted image.
        if (const QImage *img = ctx.lib.bitmap(item.characterId)) {
            QPainterPath r;
            r.addRect(QRectF(0, 0, img->width() * 20.0, img->height() * 20.0));
            out.addPath(world.map(r));
        }
        break;
    case ItemKind::Video:
        if (auto v = ctx.lib.videos.find(item.characterId); v != ctx.lib.videos.end()) {
            const format::DefineVideoStream &d = v->second->definition();
            QPainterPath r;
            // A video covers the stream's declared rectangle, whatever its picture.
            r.addRect(QRectF(0, 0, d.width * 20.0, d.height * 20.0));
            out.addPath(world.map(r));
        }
        break;
    }
}

void drawList(Context &ctx, const std::vector<DisplayItem> &items, const QTransform &parent,
              const ColorTransform &parentCx);

// Dispatches on the item's kind. An id that the library cannot resolve draws nothing.
void drawContent(Context &ctx, const DisplayItem &item, const QTransform &world, const ColorTransform &cx) {
    switch (item.kind) {
    case ItemKind::Container:
        drawList(ctx, item.children, world, cx);
        break;
    case ItemKind::Shape:
        if (const auto *s = ctx.lib.shape(item.characterId))
            drawShape(ctx, *s, world, cx);
        break;
    case ItemKind::MorphShape:
        if (const auto *s = ctx.lib.morph(item.characterId, item.ratio))
            drawShape(ctx, *s, world, cx);
        break;
    case ItemKind::StaticText:
        if (const auto *t = ctx.lib.text(item.characterId))
            drawStaticText(ctx, *t, world, cx);
        break;
    case ItemKind::EditText:
        drawEditText(ctx, item, world, cx);
        break;
    case ItemKind::Drawing:
        // Compiled afresh each time it is drawn.
        drawShape(ctx, detail::compileShape(item.drawing.styles, item.drawing.records, false), world, cx);
        break;
    case ItemKind::Bitmap:
        drawBitmap(ctx, item.characterId, world, cx);
        break;
    case ItemKind::Video:
        drawVideo(ctx, item, world, cx);
        break;
    }
}

void drawItem(Context &ctx, const DisplayItem &item, const QTransform &parent,
              const ColorTransform &parentCx) {
    // item.matrix applies first, then the parent's transform.
    const QTransform world = item.matrix * parent;
    const ColorTransform cx = parentCx * item.colorTransform;
    // With a multiplier and an offset both at or below zero, no alpha from 0 to 255 can come out
    // positive. For example, aMult 0 with aAdd −10 skips the item and all its children.
    if (cx.aMult <= 0 && cx.aAdd <= 0)
        return; // fully transparent
    if (item.mask.empty()) {
        drawContent(ctx, item, world, cx);
        return;
    }
    QPainterPath area;
    area.setFillRule(Qt::WindingFill);
    // The mask items' coverage is gathered from an identity root and clipped in stage space
    // through base. It is intersected with any clip already set, and undone by the restore.
    for (const DisplayItem &m : item.mask)
        addCoverage(ctx, m, QTransform(), area);
    ctx.p.save();
    ctx.p.setTransform(ctx.base);
    ctx.p.setClipPath(area, Qt::IntersectClip);
    drawContent(ctx, item, world, cx);
    ctx.p.restore();
}

// Paints a list of siblings in order. An item with a clip depth is not drawn: its coverage masks
// the following items, until an item deeper than that clip depth is reached. For example, a mask
// at depth 1 with clip depth 5 clips the items at depths 2–5. The item at depth 6 drops it, and
// from there the list draws unclipped.
void drawList(Context &ctx, const std::vector<DisplayItem> &items, const QTransform &parent,
              const ColorTransform &parentCx) {
    struct Mask {
        std::uint16_t clipDepth;
        QPainterPath area; // stage twips
    };
    std::vector<Mask> masks;
    bool saved = false;
    // A single clip cannot be removed from an intersection, so the previous save is restored to
    // drop every mask. A fresh save is then made, and all active masks are intersected again in
    // stage space.
    auto applyMasks = [&] {
        if (saved) {
            ctx.p.restore();
            saved = false;
        }
        if (masks.empty())
            return;
        ctx.p.save();
        saved = true;
        ctx.p.setTransform(ctx.base);
        for (const Mask &m : masks)
            ctx.p.setClipPath(m.area, Qt::IntersectClip);
    };
    for (const DisplayItem &item : items) {
        const auto before = masks.size();
        // Drops every mask whose clip depth this item's depth has passed.
        std::erase_if(masks, [&](const Mask &m) { return m.clipDepth < item.depth; });
        const bool changed = masks.size() != before;
        if (item.clipDepth) {
            Mask m{item.clipDepth, {}};
            m.area.setFillRule(Qt::WindingFill);
            // The mask's geometry is taken in the list's parent space.
            addCoverage(ctx, item, parent, m.area);
            masks.push_back(std::move(m));
            applyMasks();
            continue;
        }
        if (changed)
            applyMasks();
        // Visibility is checked only after clip layers are handled, so a hidden clip layer still
        // masks.
        if (!item.visible)
            continue;
        drawItem(ctx, item, parent, parentCx);
    }
    // Balances the save left by the last applyMasks call.
    if (saved)
        ctx.p.restore();
}

} // namespace

void render(QPainter &painter, const Scene &scene, const QRectF &viewport, const RenderOptions &options) {
    // Everything runs inside a save/restore pair, so the caller's painter state is unchanged
    // afterwards.
    painter.save();
    const QTransform entry = painter.transform();
    painter.setRenderHint(QPainter::Antialiasing, options.antialias);
    painter.setRenderHint(QPainter::TextAntialiasing, options.antialias);
    // Filled in the caller's own coordinates, before the stage transform is set.
    painter.fillRect(viewport, options.outside);
    const QTransform stage = stageTransform(scene.frameSize, viewport);
    const QRectF stageRect(scene.frameSize.xMin, scene.frameSize.yMin,
                           scene.frameSize.xMax - scene.frameSize.xMin,
                           scene.frameSize.yMax - scene.frameSize.yMin);
    // The stage transform applies before the painter's entry transform.
    painter.setTransform(stage * entry);
    const Rgba &bg = scene.background;
    // The background is drawn opaque: its alpha is not used.
    painter.fillRect(stageRect, QColor(bg.r, bg.g, bg.b));
    if (scene.library) {
        // Nothing shows outside the stage: the bars around it stay black.
        painter.setClipRect(stageRect, Qt::IntersectClip);
        // Without a library, only the background is drawn.
        Context ctx{painter, scene.library->impl(), stage * entry, deviceScale(stage * entry),
                    options.antialias};
        drawList(ctx, scene.items, QTransform(), ColorTransform{});
    }
    painter.restore();
}

// Paints the image on a thread of the global Qt pool and blocks until it is done. If the caller is
// already a pool thread, or no pool thread is free, the caller paints it itself.
void renderInto(QImage &image, const Scene &scene, const RenderOptions &options) {
    auto paint = [&] {
        QPainter painter(&image);
        // The viewport is the image's size in device-independent pixels; the painter applies the
        // image's pixel ratio.
        render(painter, scene, QRectF(QPointF(0, 0), image.deviceIndependentSize()), options);
    };
    QThreadPool *pool = QThreadPool::globalInstance();
    if (pool->contains(QThread::currentThread())) {
        paint();
        return;
    }
    QSemaphore done;
    // The task uses this frame's locals by reference. This call returns only after acquire, which
    // waits for the task's release.
    if (!pool->tryStart([&] {
            paint();
            done.release();
        }))
        paint(); // no thread free: paint here
    else
        done.acquire();
}

QImage renderImage(const Scene &scene, QSize size, qreal dpr, const RenderOptions &options) {
    // The pixel size is rounded up. For example, 101 × 50 at a ratio of 1.25 becomes 127 × 63.
    QImage image(QSize(int(std::ceil(size.width() * dpr)), int(std::ceil(size.height() * dpr))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    // The image is pre-filled with the outside colour; render fills the same viewport again.
    image.fill(options.outside);
    renderInto(image, scene, options);
    return image;
}

} // namespace swf::render
