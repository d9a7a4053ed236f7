/*
 * Script access to a display object's properties, plus the affine transform those properties read
 * and write. getSpecial and setSpecial map a name to a property number with propertyIndex, then
 * dispatch to getProperty or setProperty. Scale and rotation are kept beside the matrix:
 * readScales derives them from it, and setProperty rebuilds the matrix's linear part from them.
 * Bounds use x0 > x1 to mean an empty box. setMask keeps the mask and its owner pointing at each
 * other, and markChildren marks those links for the heap.
 */
#include "swf/display/displayobject.h"

#include "swf/avm1/classes/members.h"
#include "swf/avm1/names.h"
#include "swf/display/player.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <utility>

namespace swf::display {

using avm1::Value;

namespace {
constexpr double kPi = 3.14159265358979323846;

// The index is the case number that getProperty and setProperty switch on.
struct PropName {
    const char *name;
    int index;
};
constexpr PropName kProps[] = {{"_x", 0},
                               {"_y", 1},
                               {"_xscale", 2},
                               {"_yscale", 3},
                               {"_currentframe", 4},
                               {"_totalframes", 5},
                               {"_alpha", 6},
                               {"_visible", 7},
                               {"_width", 8},
                               {"_height", 9},
                               {"_rotation", 10},
                               {"_target", 11},
                               {"_framesloaded", 12},
                               {"_name", 13},
                               {"_droptarget", 14},
                               {"_url", 15},
                               {"_highquality", 16},
                               {"_focusrect", 17},
                               {"_soundbuftime", 18},
                               {"_quality", 19},
                               {"_xmouse", 20},
                               {"_ymouse", 21}};

using avm1::iequals;
// Matching ignores case, so "_X" and "_x" both give 0. Names without a leading underscore are
// rejected before the table is searched.
int propertyIndex(std::string_view name) {
    if (name.empty() || name[0] != '_')
        return -1;
    for (const PropName &p : kProps)
        if (iequals(name, p.name))
            return p.index;
    return -1;
}

// A double to a 32-bit integer as the player's x86 conversion gives it: truncated, and the
// integer indefinite (INT32_MIN) for NaN, infinities and values out of range.
std::int32_t truncInt32(double n) {
    // The negated range test also catches NaN, since every comparison with NaN is false: NaN, 3e9
    // and -Infinity all give INT32_MIN.
    if (!(n > -2147483649.0 && n < 2147483648.0))
        return INT32_MIN;
    return static_cast<std::int32_t>(n);
}

// Pixels to whole twips; out of range gives the integer indefinite.
// A position set by script drops the part of a twip, toward zero, so adding less than a twip
// to _x or _y never moves a clip.
double positionTwips(double px) {
    // For example, 10.04 px is 200.8 twips, which truncates to 200, so _x reads back as 10.
    double t = std::trunc(px * 20);
    return t > -2147483649.0 && t < 2147483648.0 ? t : static_cast<double>(INT32_MIN);
}

} // namespace

// Scale and skew are 16.16 fixed point, so 65536 becomes 1.0. Translation stays in twips.
Transform Transform::fromFormat(const format::Matrix &m) {
    Transform t;
    t.a = m.scaleX / 65536.0;
    t.d = m.scaleY / 65536.0;
    t.b = m.rotateSkew0 / 65536.0;
    t.c = m.rotateSkew1 / 65536.0;
    t.tx = m.translateX;
    t.ty = m.translateY;
    return t;
}

format::Matrix Transform::toFormat() const {
    // Clamping keeps v * 65536 within int32: -32768 gives exactly INT32_MIN, and 32767 gives
    // 2147418112.
    auto fx = [](double v) {
        return static_cast<std::int32_t>(std::lround(std::clamp(v, -32768.0, 32767.0) * 65536.0));
    };
    format::Matrix m;
    m.scaleX = fx(a);
    m.scaleY = fx(d);
    m.rotateSkew0 = fx(b);
    m.rotateSkew1 = fx(c);
    // Translation is clamped to ±1e9 twips so lround's result fits in int32.
    m.translateX = static_cast<std::int32_t>(std::lround(std::clamp(tx, -1e9, 1e9)));
    m.translateY = static_cast<std::int32_t>(std::lround(std::clamp(ty, -1e9, 1e9)));
    return m;
}

// The product applies o first and then this, so r.map(p) equals this->map(o->map(p)).
Transform Transform::operator*(const Transform &o) const {
    Transform r;
    r.a = a * o.a + c * o.b;
    r.b = b * o.a + d * o.b;
    r.c = a * o.c + c * o.d;
    r.d = b * o.c + d * o.d;
    r.tx = a * o.tx + c * o.ty + tx;
    r.ty = b * o.tx + d * o.ty + ty;
    return r;
}

// The a,b column scales x and the c,d column scales y, then the translation is added.
void Transform::map(double x, double y, double &ox, double &oy) const {
    ox = a * x + c * y + tx;
    oy = b * x + d * y + ty;
}

// ---------------------------------------------------------------------------------------------

DisplayObject::DisplayObject(Player &player, DisplayKind kind, const Character *character,
                             avm1::Object *proto)
    : StageObject(proto), m_player(player), m_kind(kind), m_character(character) {}

avm1::StageObject *DisplayObject::stageParent() const {
    return m_parent;
}

// The parent seen by scripts goes through scriptView, so before SWF 6 a button or text field
// parent is passed over for its clip.
avm1::StageObject *DisplayObject::scriptParent() const {
    return m_parent ? m_parent->scriptView() : nullptr;
}

avm1::StageObject *DisplayObject::scriptView() {
    // Before SWF 6 buttons and text fields are no script objects: scripts reach the clip that
    // holds them.
    if ((m_kind == DisplayKind::Button || m_kind == DisplayKind::EditText) && version() < 6 && m_parent)
        return m_parent->scriptView();
    return this;
}

// With no movie loaded, rules default to SWF 6.
int DisplayObject::version() const {
    return m_player.movie() ? m_player.movie()->version : 6;
}

// Scales are the lengths of the matrix columns, so they are never negative. Rotation comes from
// the first column: a=0, b=2 gives _xscale 200 and _rotation 90.
void DisplayObject::readScales() {
    m_xscale = std::sqrt(m_transform.a * m_transform.a + m_transform.b * m_transform.b) * 100;
    m_yscale = std::sqrt(m_transform.c * m_transform.c + m_transform.d * m_transform.d) * 100;
    m_rotation = std::atan2(m_transform.b, m_transform.a) * 180 / kPi;
}

// Character bounds are used unless the character is missing, inverted or all zero. In those cases
// the box (1,1)-(0,0) signals empty.
void DisplayObject::localBounds(double &x0, double &y0, double &x1, double &y1) const {
    if (m_character && m_character->bounds.xMin <= m_character->bounds.xMax &&
        !(m_character->bounds.xMin == 0 && m_character->bounds.xMax == 0 && m_character->bounds.yMin == 0 &&
          m_character->bounds.yMax == 0)) {
        x0 = m_character->bounds.xMin;
        x1 = m_character->bounds.xMax;
        y0 = m_character->bounds.yMin;
        y1 = m_character->bounds.yMax;
        return;
    }
    x0 = y0 = 1;
    x1 = y1 = 0;
}

// All four corners are mapped because rotation or skew can move any of them to an extreme. The
// result is their axis-aligned box.
void DisplayObject::boundsInParent(double &x0, double &y0, double &x1, double &y1) const {
    double a0, b0, a1, b1;
    localBounds(a0, b0, a1, b1);
    x0 = y0 = 1;
    x1 = y1 = 0;
    if (a0 > a1)
        return;
    double px[4], py[4];
    m_transform.map(a0, b0, px[0], py[0]);
    m_transform.map(a1, b0, px[1], py[1]);
    m_transform.map(a0, b1, px[2], py[2]);
    m_transform.map(a1, b1, px[3], py[3]);
    x0 = *std::min_element(px, px + 4);
    x1 = *std::max_element(px, px + 4);
    y0 = *std::min_element(py, py + 4);
    y1 = *std::max_element(py, py + 4);
}

Value DisplayObject::getProperty(avm1::Interpreter &vm, int index) {
    updateLayout();
    switch (index) {
    case 0:
        // The matrix holds twips; dividing by 20 gives pixels.
        return Value(m_transform.tx / 20.0);
    case 1:
        return Value(m_transform.ty / 20.0);
    case 2:
        return Value(m_xscale);
    case 3:
        return Value(m_yscale);
    case 4:
        return isTimeline() ? Value(currentFrame()) : Value();
    case 5:
        return isTimeline() ? Value(totalFrames()) : Value();
    case 6:
        // alphaMult is 8.8 fixed point, so 256 reads as 100.
        return Value(m_cxform.alphaMult / 256.0 * 100.0);
    case 7:
        // SWF 4 and earlier scripts get 1 or 0 rather than a boolean.
        return vm.version() <= 4 ? Value(m_visible ? 1 : 0) : Value(m_visible);
    case 8:
    case 9: {
        double x0, y0, x1, y1;
        boundsInParent(x0, y0, x1, y1);
        // An empty box reads 0. Otherwise, x0 = 0.4 and x1 = 200.6 round to 0 and 201, giving a
        // _width of 10.05.
        if (x0 > x1)
            return Value(0);
        // The player measures the box in whole twips.
        return Value((index == 8 ? std::round(x1) - std::round(x0) : std::round(y1) - std::round(y0)) / 20.0);
    }
    case 10:
        return Value(m_rotation);
    case 11:
        return Value(slashPath());
    case 12:
        return isTimeline() ? Value(framesLoaded()) : Value();
    case 13:
        return Value(m_name);
    case 14:
        // The clip last dragged tells where it was dropped.
        return Value(m_player.lastDragged() == this ? m_player.dropTarget() : std::string());
    case 15: {
        // The URL comes from the timeline's own movie definition, or else the parent's, or else
        // the player's movie.
        const MovieDef *def = isTimeline() ? static_cast<const MovieClip *>(this)->movieDef()
                              : m_parent   ? m_parent->movieDef()
                                           : m_player.movie();
        return Value(def ? def->url : std::string());
    }
    case 16:
        // Low reads 0, Best reads 2, and both Medium and High read 1.
        return Value(m_player.quality == Player::Quality::Low    ? 0
                     : m_player.quality == Player::Quality::Best ? 2
                                                                 : 1);
    case 17:
        if (vm.version() <= 5)
            return Value(m_player.focusRect ? 1 : 0);
        // A level's is the stage's; any other clip's is its own, null while it has none.
        if (m_parent)
            return ownFocusRect < 0 ? Value::null() : Value(ownFocusRect != 0);
        return Value(m_player.focusRect);
    case 18:
        return Value(m_player.soundBufferTime);
    case 19: {
        // The table follows the order of the Quality enumerators, which the cast relies on.
        static const char *const kQuality[] = {"LOW", "MEDIUM", "HIGH", "BEST"};
        return Value(kQuality[static_cast<int>(m_player.quality)]);
    }
    case 20:
    case 21:
        return m_player.mouseIn(this, index == 21);
    default:
        return Value();
    }
}

void DisplayObject::setProperty(avm1::Interpreter &vm, int index, const Value &v) {
    // Undefined, null and anything converting to NaN return false, so the property keeps its
    // value.
    auto num = [&](double &out) {
        if (v.isUndefined() || v.isNull())
            return false;
        out = vm.toNumber(v);
        return !std::isnan(out);
    };
    // Recomputes the 2x2 part from scale and rotation, dropping any skew from the placed matrix;
    // translation is untouched. For example, rotation 90 with _xscale 100 gives a ≈ 0, b = 1.
    auto rebuild = [&]() {
        double r = m_rotation * kPi / 180;
        double sx = m_xscale / 100, sy = m_yscale / 100;
        m_transform.a = sx * std::cos(r);
        m_transform.b = sx * std::sin(r);
        m_transform.c = -sy * std::sin(r);
        m_transform.d = sy * std::cos(r);
        scriptTransformed = true;
        m_player.markChanged();
    };
    double n = 0;
    switch (index) {
    case 0:
        if (num(n)) {
            m_transform.tx = positionTwips(n);
            scriptTransformed = true;
            m_player.markChanged();
        }
        break;
    case 1:
        if (num(n)) {
            m_transform.ty = positionTwips(n);
            scriptTransformed = true;
            m_player.markChanged();
        }
        break;
    case 2:
        if (num(n)) {
            m_xscale = n;
            rebuild();
        }
        break;
    case 3:
        if (num(n)) {
            m_yscale = n;
            rebuild();
        }
        break;
    case 6:
        if (num(n)) {
            // An 8.8 multiplier: the converted integer's low 16 bits.
            m_cxform.alphaMult = static_cast<std::int16_t>(truncInt32(n * 256.0 / 100.0) & 0xFFFF);
            scriptTransformed = true;
            m_player.markChanged();
        }
        break;
    case 7:
        // A number: values that convert to NaN leave it as it is.
        if (num(n)) {
            m_visible = n != 0;
            m_player.markChanged();
        }
        break;
    case 8:
    case 9:
        // Negative and NaN sizes are ignored. When resizeBox returns true, the scale is left as it
        // is.
        if (num(n) && n >= 0) {
            if (resizeBox(index == 8, n))
                break;
            double x0, y0, x1, y1;
            // The scale grows by the ratio of the new size to the box the parent sees now (a
            // rotated object does not end at that size); with no such box, to its own box. An
            // object with nothing in it yet is scaled to nothing.
            boundsInParent(x0, y0, x1, y1);
            const double seen = x0 > x1 ? 0 : (index == 8 ? x1 - x0 : y1 - y0) / 20.0;
            localBounds(x0, y0, x1, y1);
            const double size = x0 > x1 ? 0 : (index == 8 ? x1 - x0 : y1 - y0) / 20.0;
            const double current = std::abs(index == 8 ? m_xscale : m_yscale);
            // For example, a box seen at 100 px with _xscale 50, set to 200, gives 200 / 100 * 50
            // = 100.
            const double scale = seen > 0 ? n / seen * current : size > 0 ? n / size * 100 : 0;
            if (index == 8)
                m_xscale = scale;
            else
                m_yscale = scale;
            rebuild();
        }
        break;
    case 10:
        if (num(n)) {
            // fmod keeps the sign of n, so the two corrections bring it into -180..180. For
            // example, 370 becomes 10, 190 becomes -170, and -190 becomes 170.
            n = std::fmod(n, 360);
            if (n > 180)
                n -= 360;
            if (n < -180)
                n += 360;
            m_rotation = n;
            rebuild();
        }
        break;
    case 13:
        if (v.isObject() && !v.object()->asStage()) {
            // An object names the clip by its toString result when that is a string.
            Value r = vm.callMethod(v, "toString", {});
            m_name = r.isString() ? std::string(r.string()) : "[type Object]";
        } else {
            m_name = vm.toString(v);
        }
        break;
    case 16:
        if (num(n)) {
            // After truncation, 0.5 gives Low, 1 and negatives give High, and 2 or more gives
            // Best. Medium can only be set through _quality.
            double q = std::trunc(n);
            m_player.quality = q == 0   ? Player::Quality::Low
                               : q >= 2 ? Player::Quality::Best
                                        : Player::Quality::High;
        }
        break;
    case 17:
        if (vm.version() >= 6 && m_parent) {
            // Stored as -1 for null or undefined, otherwise as 1 or 0; getProperty reads -1 back
            // as null.
            ownFocusRect = v.isNullish() ? -1 : vm.toBoolean(v) ? 1 : 0;
            break;
        }
        // Objects turn it off without being converted.
        if (v.isObject())
            m_player.focusRect = false;
        else if (num(n))
            m_player.focusRect = n != 0;
        break;
    case 18:
        if (num(n))
            m_player.soundBufferTime = truncInt32(n);
        break;
    case 19: {
        static const char *const kQuality[] = {"LOW", "MEDIUM", "HIGH", "BEST"};
        std::string q = vm.toString(v);
        // The name match ignores case; an unknown name leaves the quality unchanged.
        for (int i = 0; i < 4; ++i)
            if (iequals(q, kQuality[i]))
                m_player.quality = static_cast<Player::Quality>(i);
        break;
    }
    default:
        break;
    }
}

// Table properties come first, then _parent and _root. A false result leaves the name to ordinary
// member lookup.
bool DisplayObject::getSpecial(avm1::Interpreter &vm, std::string_view name, Value &out) {
    int idx = propertyIndex(name);
    if (idx >= 0) {
        out = getProperty(vm, idx);
        return true;
    }
    if (!name.empty() && name[0] == '_') {
        if (clipKeyword(name, "_parent")) {
            avm1::StageObject *p = scriptParent();
            out = p ? Value(static_cast<avm1::Object *>(p)) : Value();
            return true;
        }
        if (clipKeyword(name, "_root")) {
            out = Value(static_cast<avm1::Object *>(scriptRoot()));
            return true;
        }
    }
    return false;
}

// Only table properties are handled here; _parent and _root cannot be assigned through this path.
bool DisplayObject::setSpecial(avm1::Interpreter &vm, std::string_view name, const Value &v) {
    int idx = propertyIndex(name);
    if (idx < 0)
        return false;
    setProperty(vm, idx, v);
    return true;
}

bool DisplayObject::hasSpecial(std::string_view name) const {
    return propertyIndex(name) >= 0 || clipKeyword(name, "_parent") || clipKeyword(name, "_root");
}

// _parent and _root are names, not properties of the GetProperty table: from SWF 7 only their
// exact spelling reaches them.
bool DisplayObject::clipKeyword(std::string_view name, std::string_view keyword) const {
    return caseSensitive() ? name == keyword : iequals(name, keyword);
}

void DisplayObject::setMask(DisplayObject *mask) {
    // Masking itself is treated as removing the mask.
    if (mask == this)
        mask = nullptr;
    m_clipDepth = 0; // a clip given a mask by script no longer masks by clip depth, even with none
    // These steps keep the links one-to-one. The old mask is released, the new mask is taken from
    // its previous owner, and if the new mask was masked by this object that link is dropped. So
    // after A masks B, calling B.setMask(A) clears A's mask.
    if (m_mask)
        m_mask->m_maskOwner = nullptr;
    if (mask && mask->m_maskOwner)
        mask->m_maskOwner->m_mask = nullptr;
    if (mask && mask->m_mask == this)
        mask->m_mask = nullptr; // a pair does not mask both ways
    m_mask = mask;
    if (mask)
        mask->m_maskOwner = this;
    m_player.markChanged();
}

void DisplayObject::markChildren(avm1::Heap &heap) {
    StageObject::markChildren(heap);
    // Parent, mask and mask owner are marked so the heap keeps them alive while this object refers
    // to them.
    heap.mark(static_cast<avm1::Object *>(m_parent));
    heap.mark(static_cast<avm1::Object *>(m_mask));
    heap.mark(static_cast<avm1::Object *>(m_maskOwner));
    for (const ClipEventHandler &h : events)
        static_cast<void>(h);
}

} // namespace swf::display
