/*
 * Places display objects on the stage by composing each object's matrix with those of its parents,
 * and finds the object under a stage point by walking the display tree from the root, front to
 * back. Picking maps the point into each leaf's own space with the inverted matrix and tests it
 * against the library's drawing, or against the local bounds. Keys record the chain of depths,
 * plus an index among siblings at the same depth, and objectForKey follows that chain again from
 * the current root. The upward walks are capped by kMaxClipNesting.
 */
#include "tools/swfplay/displaytree.h"

#include "swf/display/player.h"
#include "swf/render/scene.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <vector>

namespace swfplay {

namespace sd = swf::display;

namespace {

// nullptr for anything that is not a MovieClip; only clips have children to descend into.
const sd::MovieClip *asContainer(const sd::DisplayObject &object) {
    return dynamic_cast<const sd::MovieClip *>(&object);
}

// Removes the translation, then solves the 2x2 linear part. A singular or non-finite matrix, such
// as a clip scaled to zero width, fails, so such an object is never hit. Example: a = d = 2, b = c
// = 0, tx = 100, ty = 0 and point (300, 40): x = 200, y = 40, det = 4, so out = (100, 20).
bool invert(const sd::Transform &t, QPointF p, QPointF &out) {
    const double det = t.a * t.d - t.b * t.c;
    if (!std::isfinite(det) || std::abs(det) < 1e-12)
        return false;
    const double x = p.x() - t.tx, y = p.y() - t.ty;
    // Transform maps (x, y) to (a x + c y + tx, b x + d y + ty).
    out = QPointF((t.d * x - t.c * y) / det, (-t.b * x + t.a * y) / det);
    return true;
}

// Children are tried from the highest depth down, so the first hit is the topmost. Hidden, removed
// and masking objects are skipped along with everything under them, and so is anything nested
// beyond kMaxClipNesting. A clip is never returned itself, only a leaf inside it.
sd::DisplayObject *pick(sd::DisplayObject &object, const sd::Transform &parent,
                        const swf::render::Library &library, QPointF point, int nesting) {
    if (!object.visible() || object.clipDepth() > 0 || object.removed() || nesting > sd::kMaxClipNesting)
        return nullptr;
    const sd::Transform stage = parent * object.transform();
    if (const sd::MovieClip *clip = asContainer(object)) {
        const auto &children = clip->children();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if (it->second)
                if (sd::DisplayObject *hit = pick(*it->second, stage, library, point, nesting + 1))
                    return hit;
        return nullptr;
    }
    QPointF local;
    if (!invert(stage, point, local))
        return nullptr;
    const std::uint16_t id = object.characterId();
    // Characters the library knows are tested against their drawn shape at the object's ratio.
    // Edit text and unknown characters fall back to the axis-aligned local box, which an empty box
    // (x0 > x1) never contains.
    if (object.kind() != sd::DisplayKind::EditText && library.kindOf(id))
        return library.hitTest(id, local, object.ratio()) ? &object : nullptr;
    double x0, y0, x1, y1;
    object.localBounds(x0, y0, x1, y1);
    return x0 <= x1 && local.x() >= x0 && local.x() <= x1 && local.y() >= y0 && local.y() <= y1 ? &object
                                                                                                : nullptr;
}

} // namespace

// Each parent's matrix is multiplied on the left, innermost first, so the result carries the
// object's space up through every ancestor. At most kMaxClipNesting ancestors are applied.
sd::Transform stageTransform(const sd::DisplayObject &object) {
    sd::Transform t = object.transform();
    int nesting = 0;
    for (const sd::DisplayObject *p = object.parent(); p && nesting < sd::kMaxClipNesting;
         p = p->parent(), ++nesting)
        t = p->transform() * t;
    return t;
}

// The four corners of the local box are mapped and their extremes taken, so a rotated object gives
// the upright box around it. For example, a 100 x 100 box turned 45 degrees spans about 141 twips
// each way. An inverted local box gives a null QRectF.
QRectF stageBounds(const sd::DisplayObject &object) {
    double x0, y0, x1, y1;
    object.localBounds(x0, y0, x1, y1);
    if (x0 > x1 || y0 > y1)
        return {};
    const sd::Transform t = stageTransform(object);
    double px[4], py[4];
    t.map(x0, y0, px[0], py[0]);
    t.map(x1, y0, px[1], py[1]);
    t.map(x0, y1, px[2], py[2]);
    t.map(x1, y1, px[3], py[3]);
    const double left = *std::min_element(px, px + 4), right = *std::max_element(px, px + 4);
    const double top = *std::min_element(py, py + 4), bottom = *std::max_element(py, py + 4);
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

sd::DisplayObject *objectAt(sd::Player &player, const swf::render::Library &library, QPointF stageTwips) {
    sd::MovieClip *root = player.root();
    if (!root)
        return nullptr;
    // The root gets the identity transform, so stage twips are the root's own coordinates.
    return pick(*root, sd::Transform{}, library, stageTwips, 0);
}

// Collects the object and its ancestors up to, but not including, the root, then writes them root
// first. The root itself gives "". Example: the second of two objects at depth 3 inside the clip
// at depth 5 gives "/5/3#1".
QString objectKey(const sd::DisplayObject &object) {
    std::vector<const sd::DisplayObject *> chain;
    for (const sd::DisplayObject *o = &object; o && o->parent() && chain.size() <= sd::kMaxClipNesting;
         o = o->parent())
        chain.push_back(o);
    QString key;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const sd::DisplayObject *o = *it;
        key += QLatin1Char('/') + QString::number(o->depth());
        // SWF 5 timelines may hold several objects at one depth: the n-th of them.
        const auto range = o->parent()->children().equal_range(o->depth());
        int nth = 0;
        for (auto c = range.first; c != range.second && c->second != o; ++c)
            ++nth;
        if (nth > 0)
            key += QLatin1Char('#') + QString::number(nth);
    }
    return key;
}

// Each part must land in a clip, parse as an integer depth, and index within that depth's entries.
// A missing depth, too large an index or a null child gives nullptr. An empty key gives the root
// itself.
sd::DisplayObject *objectForKey(sd::Player &player, const QString &key) {
    sd::DisplayObject *object = player.root();
    if (!object)
        return nullptr;
    const QStringList parts = key.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const sd::MovieClip *clip = asContainer(*object);
        if (!clip)
            return nullptr;
        const QStringList depthAndNth = part.split(QLatin1Char('#'));
        bool ok = false;
        const int depth = depthAndNth[0].toInt(&ok);
        const int nth = depthAndNth.size() > 1 ? depthAndNth[1].toInt() : 0;
        if (!ok)
            return nullptr;
        auto range = clip->children().equal_range(depth);
        for (int i = 0; i < nth && range.first != range.second; ++i)
            ++range.first;
        if (range.first == range.second || !range.first->second)
            return nullptr;
        object = range.first->second;
    }
    return object;
}

} // namespace swfplay
