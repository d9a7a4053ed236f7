// Shape records to paths: fills assembled per fill style from edges with their two sides, strokes
// as runs of connected edges, new-styles records starting layers; morph interpolation.
#include "swf/render/detail.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>

namespace swf::render::detail {
namespace {

using namespace swf::format;

struct Point {
    std::int32_t x = 0, y = 0;
    bool operator==(const Point &) const = default;
    std::uint64_t key() const { return (std::uint64_t(std::uint32_t(x)) << 32) | std::uint32_t(y); }
};

struct Edge {
    Point from, control, to;
    bool curve = false;
    Edge reversed() const { return {to, control, from, curve}; }
};

void appendEdge(QPainterPath &path, const Edge &e) {
    if (e.curve)
        path.quadTo(e.control.x, e.control.y, e.to.x, e.to.y);
    else
        path.lineTo(e.to.x, e.to.y);
}

// Joins the edges of one fill style into closed contours by matching end to start points.
QPainterPath joinContours(const std::vector<Edge> &edges, bool windingRule) {
    // Joins the edges greedily. Each unused edge, taken in input order, starts a contour. The
    // contour then follows whichever unused edge begins where the pen stands, until the pen
    // returns to the start or no edge continues. Where several edges leave one point, the one with
    // the lowest index is taken first.
    QPainterPath path;
    path.setFillRule(windingRule ? Qt::WindingFill : Qt::OddEvenFill);
    // Built in reverse so that pop_back in takeFrom returns the lowest index first. For example,
    // if edges 2 and 5 both start at P, the list holds 5 then 2, and edge 2 is taken first.
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> byStart;
    byStart.reserve(edges.size());
    for (std::size_t i = edges.size(); i-- > 0;)
        byStart[edges[i].from.key()].push_back(i);
    std::vector<bool> used(edges.size(), false);
    // Indices already used as contour starts stay in their lists. They are discarded here lazily,
    // so that each edge lands in exactly one contour.
    auto takeFrom = [&](Point p) -> std::optional<std::size_t> {
        auto it = byStart.find(p.key());
        if (it == byStart.end())
            return std::nullopt;
        auto &list = it->second;
        while (!list.empty()) {
            std::size_t i = list.back();
            list.pop_back();
            if (!used[i])
                return i;
        }
        return std::nullopt;
    };
    for (std::size_t first = 0; first < edges.size(); ++first) {
        if (used[first])
            continue;
        used[first] = true;
        const Point start = edges[first].from;
        path.moveTo(start.x, start.y);
        appendEdge(path, edges[first]);
        Point pen = edges[first].to;
        // A chain that never returns to its start ends at the break. closeSubpath then adds the
        // straight line back to the start, so every fill contour is closed.
        while (!(pen == start)) {
            auto next = takeFrom(pen);
            if (!next)
                break; // dangling chain: closed with a straight line below
            used[*next] = true;
            appendEdge(path, edges[*next]);
            pen = edges[*next].to;
        }
        path.closeSubpath();
    }
    return path;
}

// Collects the edges of one style array. Fill and line indices are 1-based in the records and 0
// means none, so index i lives in slot i - 1.
struct LayerBuilder {
    const ShapeStyles *styles = nullptr;
    std::vector<std::vector<Edge>> fills; // per fill index - 1
    struct Run {
        std::vector<Edge> edges;
    };
    std::vector<std::vector<Run>> strokes; // per line index - 1

    // Must run before addEdge. finish() empties both arrays, so until the next reset every index
    // fails the bounds checks in addEdge and its edges are dropped.
    void reset(const ShapeStyles *s) {
        styles = s;
        fills.assign(s->fillStyles.size(), {});
        strokes.assign(s->lineStyles.size(), {});
    }
    // fill1 is the style on the right of the edge as walked and gets the edge as is. fill0 gets it
    // reversed, so both regions are traced with the same orientation. Indices past the array are
    // ignored. A stroke run continues only while each edge starts where the previous edge ended
    // and no move or line change came in between.
    void addEdge(const Edge &e, std::uint32_t fill0, std::uint32_t fill1, std::uint32_t line, bool newRun) {
        if (fill1 && fill1 <= fills.size())
            fills[fill1 - 1].push_back(e);
        if (fill0 && fill0 <= fills.size())
            fills[fill0 - 1].push_back(e.reversed());
        if (line && line <= strokes.size()) {
            auto &runs = strokes[line - 1];
            // For example, edges A→B then C→D with the same line and no style change still make
            // two runs, because B is not C.
            if (newRun || runs.empty() || !(runs.back().edges.back().to == e.from))
                runs.push_back({});
            runs.back().edges.push_back(e);
        }
    }
    // Turns the collected edges into one Layer. Empty styles are skipped. A layer with nothing in
    // it is not appended. Only fills feed the coverage path; strokes do not.
    void finish(CompiledShape &out, bool windingRule) {
        if (!styles)
            return;
        Layer layer;
        for (std::size_t i = 0; i < fills.size(); ++i) {
            if (fills[i].empty())
                continue;
            FillPath f{joinContours(fills[i], windingRule), styles->fillStyles[i], {}};
            // pieces holds the fill split into groups of subpaths whose boxes do not overlap; see
            // splitDisjoint.
            f.pieces = splitDisjoint(f.path);
            out.coverage.addPath(f.path);
            layer.fills.push_back(std::move(f));
        }
        for (std::size_t i = 0; i < strokes.size(); ++i) {
            if (strokes[i].empty())
                continue;
            const LineStyle &style = styles->lineStyles[i];
            QPainterPath path;
            for (const Run &run : strokes[i]) {
                const Point start = run.edges.front().from;
                path.moveTo(start.x, start.y);
                for (const Edge &e : run.edges)
                    appendEdge(path, e);
                // A run that ends at its own start is closed, unless noClose is set, so the
                // stroker joins the two ends instead of capping each one.
                if (run.edges.back().to == start && !style.noClose)
                    path.closeSubpath();
            }
            layer.strokes.push_back({std::move(path), style, std::nullopt});
        }
        if (!layer.fills.empty() || !layer.strokes.empty())
            out.layers.push_back(std::move(layer));
        fills.clear();
        strokes.clear();
    }
};

} // namespace

// Groups the subpaths of path so that subpaths whose boxes overlap, directly or through a chain of
// others, land in one path. A path with zero or one subpath comes back unchanged. Groups come out
// in the order of their first subpath, and subpaths keep their order within a group.
std::vector<QPainterPath> splitDisjoint(const QPainterPath &path) {
    struct Sub {
        int begin, end;
        QRectF box;
    };
    std::vector<Sub> subs;
    const int n = path.elementCount();
    for (int i = 0; i < n; ++i) {
        // Any element that comes before the first move-to still opens a subpath, so every element
        // belongs to one.
        if (path.elementAt(i).isMoveTo() || subs.empty())
            subs.push_back({i, i, {}});
        subs.back().end = i + 1;
    }
    if (subs.size() <= 1)
        return {path};
    // Control points bound a subpath.
    for (Sub &s : subs) {
        // Boxes include curve control points. A Bézier curve lies inside the hull of its points,
        // so such a box is never smaller than the curve.
        double x0 = path.elementAt(s.begin).x, x1 = x0, y0 = path.elementAt(s.begin).y, y1 = y0;
        for (int i = s.begin + 1; i < s.end; ++i) {
            const QPainterPath::Element e = path.elementAt(i);
            x0 = std::min(x0, e.x), x1 = std::max(x1, e.x), y0 = std::min(y0, e.y), y1 = std::max(y1, e.y);
        }
        s.box = QRectF(QPointF(x0, y0), QPointF(x1, y1));
    }
    // Groups of transitively overlapping boxes: a sweep over x with union-find.
    std::vector<int> parent(subs.size());
    std::iota(parent.begin(), parent.end(), 0);
    // Finds the root of a set, halving the path as it goes.
    auto root = [&](int i) {
        while (parent[std::size_t(i)] != i)
            i = parent[std::size_t(i)] = parent[std::size_t(parent[std::size_t(i)])];
        return i;
    };
    std::vector<int> order(subs.size());
    std::iota(order.begin(), order.end(), 0);
    // Sorted by left edge, so a box in the active list whose right edge lies left of the current
    // box's left edge cannot reach any later box either, and is dropped.
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return subs[std::size_t(a)].box.left() < subs[std::size_t(b)].box.left();
    });
    std::vector<int> active;
    for (int i : order) {
        const QRectF &b = subs[std::size_t(i)].box;
        std::erase_if(active, [&](int a) { return subs[std::size_t(a)].box.right() < b.left(); });
        for (int a : active) {
            const QRectF &o = subs[std::size_t(a)].box;
            // Boxes that share only an edge count as overlapping, since both this test and the
            // removal above use inclusive bounds.
            if (o.top() <= b.bottom() && b.top() <= o.bottom())
                parent[std::size_t(root(a))] = root(i);
        }
        active.push_back(i);
    }
    std::vector<QPainterPath> out;
    std::unordered_map<int, std::size_t> groupOf;
    for (std::size_t k = 0; k < subs.size(); ++k) {
        const int r = root(int(k));
        auto [it, added] = groupOf.emplace(r, out.size());
        if (added) {
            out.emplace_back();
            out.back().setFillRule(path.fillRule());
        }
        QPainterPath &g = out[it->second];
        for (int i = subs[k].begin; i < subs[k].end; ++i) {
            const QPainterPath::Element e = path.elementAt(i);
            if (e.isMoveTo()) {
                g.moveTo(e);
            } else if (e.isLineTo()) {
                g.lineTo(e);
            } else if (e.isCurveTo() && i + 2 < subs[k].end) {
                g.cubicTo(e, path.elementAt(i + 1), path.elementAt(i + 2));
                i += 2;
            }
        }
    }
    return out;
}

// Walks the records with an absolute pen in twips. The selected fill0, fill1 and line persist from
// record to record until a style change replaces them. A record with new styles finishes the
// current layer and resets all three selections to 0, so later layers draw over earlier ones.
CompiledShape compileShape(const ShapeStyles &styles, const std::vector<ShapeRecord> &records,
                           bool windingRule) {
    CompiledShape out;
    out.coverage.setFillRule(Qt::WindingFill);
    LayerBuilder layer;
    layer.reset(&styles);
    Point pen;
    std::uint32_t fill0 = 0, fill1 = 0, line = 0;
    // Starts true so that the first stroked edge opens a run.
    bool newRun = true;
    for (const ShapeRecord &record : records) {
        if (const auto *sc = std::get_if<StyleChangeRecord>(&record)) {
            if (sc->newStyles) {
                layer.finish(out, windingRule);
                layer.reset(sc->newStyles.get());
                fill0 = fill1 = line = 0;
            }
            if (sc->fillStyle0)
                fill0 = *sc->fillStyle0;
            if (sc->fillStyle1)
                fill1 = *sc->fillStyle1;
            if (sc->lineStyle) {
                line = *sc->lineStyle;
                // A change of line style always breaks the run, even when the next edge continues
                // from the pen.
                newRun = true;
            }
            if (sc->hasMoveTo()) {
                // Moves are absolute, not relative to the pen.
                pen = {*sc->moveX, sc->moveY};
                newRun = true;
            }
        } else if (const auto *s = std::get_if<StraightEdgeRecord>(&record)) {
            Edge e;
            e.from = pen;
            e.to = {pen.x + s->deltaX, pen.y + s->deltaY};
            // A straight edge sets its control point to its end, which keeps reversed() and the
            // bounds correct.
            e.control = e.to;
            layer.addEdge(e, fill0, fill1, line, newRun);
            newRun = false;
            pen = e.to;
        } else if (const auto *c = std::get_if<CurvedEdgeRecord>(&record)) {
            Edge e;
            e.curve = true;
            e.from = pen;
            e.control = {pen.x + c->controlDeltaX, pen.y + c->controlDeltaY};
            // The anchor delta is relative to the control point, not to the pen. With the pen at
            // (0,0), a control delta of (10,0) and an anchor delta of (0,10), the control is
            // (10,0) and the end is (10,10).
            e.to = {e.control.x + c->anchorDeltaX, e.control.y + c->anchorDeltaY};
            layer.addEdge(e, fill0, fill1, line, newRun);
            newRun = false;
            pen = e.to;
        }
    }
    layer.finish(out, windingRule);
    // Bounds unite the fill coverage with each stroke's box widened by half its width on every
    // side. For example, a stroke 40 twips wide adds 20 twips around its path.
    out.bounds = out.coverage.boundingRect();
    for (const Layer &l : out.layers)
        for (const StrokePath &s : l.strokes)
            out.bounds |= s.path.boundingRect().adjusted(-s.style.width / 2.0, -s.style.width / 2.0,
                                                         s.style.width / 2.0, s.style.width / 2.0);
    return out;
}

QPainterPath compileGlyph(const Shape &glyph) {
    // One default fill style, so glyph records that select fill style 1 are filled and other
    // indices are dropped.
    static const ShapeStyles kGlyphStyles{{FillStyle{}}, {}};
    CompiledShape shape = compileShape(kGlyphStyles, glyph.records, false);
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (const Layer &l : shape.layers)
        for (const FillPath &f : l.fills)
            path.addPath(f.path);
    // Glyph contours of one fill are oriented alike, so non-zero equals even-odd except where an
    // authored glyph overlaps itself; keep even-odd like the glyph rasteriser of the player.
    path.setFillRule(Qt::OddEvenFill);
    return path;
}

// ---------------------------------------------------------------- morphs

namespace {

double lerp(double a, double b, double t) {
    return a + (b - a) * t;
}
// lround rounds halves away from zero: lerpI(0, 3, 0.5) gives 2. With t between 0 and 1 the result
// stays between a and b, so lerpU8 cannot leave 0..255.
std::int32_t lerpI(std::int32_t a, std::int32_t b, double t) {
    return std::int32_t(std::lround(lerp(a, b, t)));
}
std::uint8_t lerpU8(std::uint8_t a, std::uint8_t b, double t) {
    return std::uint8_t(std::lround(lerp(a, b, t)));
}

Rgba lerpColor(Rgba a, Rgba b, double t) {
    return {lerpU8(a.r, b.r, t), lerpU8(a.g, b.g, t), lerpU8(a.b, b.b, t), lerpU8(a.a, b.a, t)};
}

// Blends each component on its own rather than as a rotation. Halfway between a matrix and its
// negation, such as a 180° turn, every scale and skew term becomes 0.
Matrix lerpMatrix(const Matrix &a, const Matrix &b, double t) {
    Matrix m;
    m.scaleX = lerpI(a.scaleX, b.scaleX, t);
    m.scaleY = lerpI(a.scaleY, b.scaleY, t);
    m.rotateSkew0 = lerpI(a.rotateSkew0, b.rotateSkew0, t);
    m.rotateSkew1 = lerpI(a.rotateSkew1, b.rotateSkew1, t);
    m.translateX = lerpI(a.translateX, b.translateX, t);
    m.translateY = lerpI(a.translateY, b.translateY, t);
    return m;
}

// Type, bitmap id, spread and interpolation modes come from the morph record unchanged. Gradient
// records are blended pairwise, each record holding its own start and end ratio and colour.
FillStyle lerpFill(const MorphFillStyle &f, double t) {
    FillStyle out;
    out.type = f.type;
    out.color = lerpColor(f.startColor, f.endColor, t);
    out.matrix = lerpMatrix(f.startMatrix, f.endMatrix, t);
    out.bitmapId = f.bitmapId;
    out.gradient.spreadMode = f.spreadMode;
    out.gradient.interpolationMode = f.interpolationMode;
    out.gradient.focalPoint = std::int16_t(lerpI(f.startFocalPoint, f.endFocalPoint, t));
    for (const MorphGradRecord &g : f.gradient)
        out.gradient.records.push_back(
            {lerpU8(g.startRatio, g.endRatio, t), lerpColor(g.startColor, g.endColor, t)});
    return out;
}

// An edge in absolute coordinates. A straight edge stores its midpoint as the control point, so it
// can be blended with a curve.
struct AbsEdge {
    double cx, cy, ax, ay;
    bool straight = false;
};

} // namespace

// t runs from 0 at ratio 0 to exactly 1 at 65535. Edges of the start shape are paired in order
// with the edges of the end shape. Style changes come only from the start records; those of the
// end records only move the end pen. End edges left over after the start's last edge are ignored.
ShapeWithStyle interpolateMorph(const DefineMorphShape &morph, std::uint16_t ratio) {
    const double t = ratio / 65535.0;
    ShapeWithStyle out;
    for (const MorphFillStyle &f : morph.fillStyles)
        out.styles.fillStyles.push_back(lerpFill(f, t));
    for (const MorphLineStyle &l : morph.lineStyles) {
        LineStyle s;
        s.width = std::uint16_t(std::lround(lerp(l.startWidth, l.endWidth, t)));
        s.color = lerpColor(l.startColor, l.endColor, t);
        s.startCapStyle = l.startCapStyle;
        s.joinStyle = l.joinStyle;
        s.noHScale = l.noHScale;
        s.noVScale = l.noVScale;
        s.pixelHinting = l.pixelHinting;
        s.noClose = l.noClose;
        s.endCapStyle = l.endCapStyle;
        s.miterLimitFactor = l.miterLimitFactor;
        if (l.fill)
            s.fill = lerpFill(*l.fill, t);
        out.styles.lineStyles.push_back(std::move(s));
    }

    const auto &start = morph.startEdges.records;
    const auto &end = morph.endEdges.records;
    std::size_t ei = 0;
    double sx = 0, sy = 0, ex = 0, ey = 0; // pens
    // Output edges are written as deltas from this rounded pen rather than from the exact one, so
    // rounding does not add up along a contour. Each emitted point lands exactly on its own
    // rounded position.
    std::int32_t ox = 0, oy = 0;           // pen of the output (rounded absolute positions)
    auto nextEndEdge = [&]() -> std::optional<AbsEdge> {
        while (ei < end.size()) {
            const ShapeRecord &r = end[ei++];
            if (const auto *sc = std::get_if<StyleChangeRecord>(&r)) {
                if (sc->hasMoveTo()) {
                    ex = *sc->moveX;
                    ey = sc->moveY;
                }
                continue;
            }
            if (const auto *s = std::get_if<StraightEdgeRecord>(&r)) {
                AbsEdge e{ex + s->deltaX / 2.0, ey + s->deltaY / 2.0, ex + s->deltaX, ey + s->deltaY, true};
                ex = e.ax, ey = e.ay;
                return e;
            }
            const auto &c = std::get<CurvedEdgeRecord>(r);
            AbsEdge e{ex + c.controlDeltaX, ey + c.controlDeltaY, 0, 0};
            e.ax = e.cx + c.anchorDeltaX;
            e.ay = e.cy + c.anchorDeltaY;
            ex = e.ax, ey = e.ay;
            return e;
        }
        return std::nullopt;
    };
    std::vector<ShapeRecord> records;
    for (std::size_t si = 0; si < start.size(); ++si) {
        const ShapeRecord &r = start[si];
        if (const auto *sc = std::get_if<StyleChangeRecord>(&r)) {
            StyleChangeRecord copy = *sc;
            // Morphs have one style array, so any new-styles record is dropped.
            copy.newStyles.reset(); // morphs have one style array
            if (sc->hasMoveTo()) {
                sx = *sc->moveX;
                sy = sc->moveY;
                // The end shape's move-to that corresponds to this one.
                if (ei < end.size()) {
                    if (const auto *esc = std::get_if<StyleChangeRecord>(&end[ei])) {
                        if (esc->hasMoveTo()) {
                            ex = *esc->moveX;
                            ey = esc->moveY;
                        }
                        ++ei;
                    }
                }
                // The pens are truncated to integers here, then blended and rounded.
                ox = lerpI(std::int32_t(sx), std::int32_t(ex), t);
                oy = lerpI(std::int32_t(sy), std::int32_t(ey), t);
                copy.moveX = ox;
                copy.moveY = oy;
            }
            records.push_back(std::move(copy));
            continue;
        }
        AbsEdge se;
        bool straight = false;
        if (const auto *s = std::get_if<StraightEdgeRecord>(&r)) {
            se = {sx + s->deltaX / 2.0, sy + s->deltaY / 2.0, sx + s->deltaX, sy + s->deltaY};
            straight = true;
        } else {
            const auto &c = std::get<CurvedEdgeRecord>(r);
            se = {sx + c.controlDeltaX, sy + c.controlDeltaY, 0, 0};
            se.ax = se.cx + c.anchorDeltaX;
            se.ay = se.cy + c.anchorDeltaY;
        }
        sx = se.ax, sy = se.ay;
        auto ee = nextEndEdge();
        // The start shape alone, but with the already interpolated styles.
        if (!ee) {
            // Unequal edge counts: the start shape alone.
            ShapeWithStyle alone{out.styles, start};
            return alone;
        }
        // Each point is rounded on both sides before blending, and the blend is rounded again.
        std::int32_t cx = lerpI(std::int32_t(std::lround(se.cx)), std::int32_t(std::lround(ee->cx)), t);
        std::int32_t cy = lerpI(std::int32_t(std::lround(se.cy)), std::int32_t(std::lround(ee->cy)), t);
        std::int32_t ax = lerpI(std::int32_t(std::lround(se.ax)), std::int32_t(std::lround(ee->ax)), t);
        std::int32_t ay = lerpI(std::int32_t(std::lround(se.ay)), std::int32_t(std::lround(ee->ay)), t);
        // Only a straight edge paired with a straight edge stays straight. Any other pairing
        // becomes a curve, with the straight side's midpoint standing as its control. The curve's
        // anchor is written relative to its control, as compileShape reads it.
        if (straight && ee->straight)
            records.push_back(StraightEdgeRecord{ax - ox, ay - oy});
        else
            records.push_back(CurvedEdgeRecord{cx - ox, cy - oy, ax - cx, ay - cy});
        ox = ax, oy = ay;
    }
    out.records = std::move(records);
    return out;
}

} // namespace swf::render::detail
