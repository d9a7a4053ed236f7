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
    if (!(n > -2147483649.0 && n < 2147483648.0))
        return INT32_MIN;
    return static_cast<std::int32_t>(n);
}

// Pixels to whole twips; out of range gives the integer indefinite.
double toTwips(double px) {
    double t = std::round(px * 20);
    return t > -2147483649.0 && t < 2147483648.0 ? t : static_cast<double>(INT32_MIN);
}

// A position set by script drops the part of a twip, toward zero, so adding less than a twip
// to _x or _y never moves a clip.
double positionTwips(double px) {
    double t = std::trunc(px * 20);
    return t > -2147483649.0 && t < 2147483648.0 ? t : static_cast<double>(INT32_MIN);
}

void unionRect(double &x0, double &y0, double &x1, double &y1, double a0, double b0, double a1, double b1) {
    if (a0 > a1)
        return;
    if (x0 > x1) {
        x0 = a0;
        y0 = b0;
        x1 = a1;
        y1 = b1;
        return;
    }
    x0 = std::min(x0, a0);
    y0 = std::min(y0, b0);
    x1 = std::max(x1, a1);
    y1 = std::max(y1, b1);
}
} // namespace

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
    auto fx = [](double v) {
        return static_cast<std::int32_t>(std::lround(std::clamp(v, -32768.0, 32767.0) * 65536.0));
    };
    format::Matrix m;
    m.scaleX = fx(a);
    m.scaleY = fx(d);
    m.rotateSkew0 = fx(b);
    m.rotateSkew1 = fx(c);
    m.translateX = static_cast<std::int32_t>(std::lround(std::clamp(tx, -1e9, 1e9)));
    m.translateY = static_cast<std::int32_t>(std::lround(std::clamp(ty, -1e9, 1e9)));
    return m;
}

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

int DisplayObject::version() const {
    return m_player.movie() ? m_player.movie()->version : 6;
}

void DisplayObject::readScales() {
    m_xscale = std::sqrt(m_transform.a * m_transform.a + m_transform.b * m_transform.b) * 100;
    m_yscale = std::sqrt(m_transform.c * m_transform.c + m_transform.d * m_transform.d) * 100;
    m_rotation = std::atan2(m_transform.b, m_transform.a) * 180 / kPi;
}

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
        return Value(m_cxform.alphaMult / 256.0 * 100.0);
    case 7:
        return vm.version() <= 4 ? Value(m_visible ? 1 : 0) : Value(m_visible);
    case 8:
    case 9: {
        double x0, y0, x1, y1;
        boundsInParent(x0, y0, x1, y1);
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
        return Value("");
    case 15: {
        const MovieDef *def = isTimeline() ? static_cast<const MovieClip *>(this)->movieDef()
                              : m_parent   ? m_parent->movieDef()
                                           : m_player.movie();
        return Value(def ? def->url : std::string());
    }
    case 16:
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
        static const char *const kQuality[] = {"LOW", "MEDIUM", "HIGH", "BEST"};
        return Value(kQuality[static_cast<int>(m_player.quality)]);
    }
    case 20:
    case 21:
        return Value(0);
    default:
        return Value();
    }
}

void DisplayObject::setProperty(avm1::Interpreter &vm, int index, const Value &v) {
    auto num = [&](double &out) {
        if (v.isUndefined() || v.isNull())
            return false;
        out = vm.toNumber(v);
        return !std::isnan(out);
    };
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
            double q = std::trunc(n);
            m_player.quality = q == 0   ? Player::Quality::Low
                               : q >= 2 ? Player::Quality::Best
                                        : Player::Quality::High;
        }
        break;
    case 17:
        if (vm.version() >= 6 && m_parent) {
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
        for (int i = 0; i < 4; ++i)
            if (iequals(q, kQuality[i]))
                m_player.quality = static_cast<Player::Quality>(i);
        break;
    }
    default:
        break;
    }
}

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
    if (mask == this)
        mask = nullptr;
    m_clipDepth = 0; // a clip given a mask by script no longer masks by clip depth, even with none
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
    heap.mark(static_cast<avm1::Object *>(m_parent));
    heap.mark(static_cast<avm1::Object *>(m_mask));
    heap.mark(static_cast<avm1::Object *>(m_maskOwner));
    for (const ClipEventHandler &h : events)
        static_cast<void>(h);
}

// ---------------------------------------------------------------------------------------------

namespace {
constexpr const char *kAlignNames[] = {"left", "right", "center", "justify"};
}

EditText::EditText(Player &player, const Character *character, avm1::Object *proto)
    : DisplayObject(player, DisplayKind::EditText, character, proto) {
    if (avm1::Interpreter *vm = player.vm())
        defineNatives(*vm, vm->protos().textField);
    // A field's text starts plain: every member has a value.
    for (std::size_t m :
         {kFormatBlockIndent, kFormatIndent, kFormatLeading, kFormatLeftMargin, kFormatRightMargin})
        m_newFormat.values[m] = Value(0);
    for (std::size_t m : {kFormatBold, kFormatBullet, kFormatItalic, kFormatUnderline})
        m_newFormat.values[m] = Value(false);
    m_newFormat.values[kFormatTarget] = Value("");
    m_newFormat.values[kFormatUrl] = Value("");
    m_newFormat.values[kFormatTabStops] = Value(true);
    if (character && character->editText) {
        const format::DefineEditText &e = *character->editText;
        m_variable = e.variableName;
        m_text = e.initialText.value_or("");
        html = e.html;
        border = e.border;
        background = e.border;
        multiline = e.multiline;
        wordWrap = e.wordWrap;
        password = e.password;
        selectable = !e.noSelect;
        autoSize = e.autoSize;
        autoSizeMode = autoSize ? "left" : "none";
        input = !e.readOnly;
        embedFonts = e.useOutlines;
        if (e.textColor)
            textColor = (e.textColor->r << 16) | (e.textColor->g << 8) | e.textColor->b;
        maxChars = e.maxLength.value_or(0);
        if (e.fontHeight)
            format.size = e.fontHeight / 20.0;
        if (e.layout) {
            format.align = e.layout->align & 3;
            m_newFormat.values[kFormatLeftMargin] = Value(e.layout->leftMargin / 20.0);
            m_newFormat.values[kFormatRightMargin] = Value(e.layout->rightMargin / 20.0);
            m_newFormat.values[kFormatIndent] = Value(e.layout->indent / 20.0);
            m_newFormat.values[kFormatLeading] = Value(e.layout->leading / 20.0);
        }
        left = e.bounds.xMin;
        top = e.bounds.yMin;
        width = e.bounds.xMax - e.bounds.xMin;
        height = e.bounds.yMax - e.bounds.yMin;
    }
    m_newFormat.values[kFormatFont] = Value(format.font);
    m_newFormat.values[kFormatSize] = Value(std::round(format.size));
    m_newFormat.values[kFormatAlign] = Value(kAlignNames[std::clamp(format.align, 0, 3)]);
    m_newFormat.values[kFormatColor] = Value(static_cast<double>(textColor));
    m_baseFormat = m_newFormat;
}

namespace {
bool isLineEnd(char16_t c) {
    return c == u'\r' || c == u'\n';
}

bool sameFormat(const TextFormatValues &a, const TextFormatValues &b) {
    for (std::size_t m = 0; m < kFormatMembers; ++m)
        if (!sameMember(a.values[m], b.values[m]))
            return false;
    return a.tabStops == b.tabStops;
}

// A run boundary at `pos` (within the runs' length); the index of the run starting there.
std::size_t splitRuns(std::vector<TextRun> &runs, std::size_t pos) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (start == pos)
            return i;
        if (pos < start + runs[i].length) {
            TextRun tail{start + runs[i].length - pos, runs[i].format};
            runs[i].length = pos - start;
            runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(tail));
            return i + 1;
        }
        start += runs[i].length;
    }
    return runs.size();
}

void joinRuns(std::vector<TextRun> &runs) {
    std::vector<TextRun> out;
    for (TextRun &r : runs) {
        if (r.length == 0)
            continue;
        if (!out.empty() && sameFormat(out.back().format, r.format))
            out.back().length += r.length;
        else
            out.push_back(std::move(r));
    }
    runs = std::move(out);
}
} // namespace

void EditText::syncRuns() {
    if (m_text == m_runsText && !(m_runs.empty() && !m_text.empty()))
        return;
    m_runs.clear();
    if (const std::size_t len = avm1::toUtf16(m_text).size())
        m_runs.push_back({len, m_newFormat});
    m_runsText = m_text;
}

void EditText::syncDrawnFormat() {
    const TextFormatValues &f = m_runs.empty() ? m_newFormat : m_runs.front().format;
    if (const Value &v = f.values[kFormatFont]; v.isString())
        format.font = v.string();
    if (const Value &v = f.values[kFormatSize]; v.isNumber())
        format.size = std::clamp(v.number(), 0.0, 1000.0);
    if (const Value &v = f.values[kFormatColor]; v.isNumber())
        textColor = static_cast<std::uint32_t>(v.number()) & 0xFFFFFF;
    if (const Value &v = f.values[kFormatAlign]; v.isString())
        for (int i = 0; i < 4; ++i)
            if (v.string() == kAlignNames[i])
                format.align = i;
}

std::size_t EditText::textLength() {
    text();
    syncRuns();
    std::size_t len = 0;
    for (const TextRun &r : m_runs)
        len += r.length;
    return len;
}

TextFormatValues EditText::textFormat(std::size_t begin, std::size_t end) {
    const std::size_t len = textLength();
    end = std::min(end, len);
    TextFormatValues out;
    bool first = true;
    std::size_t start = 0;
    for (const TextRun &r : m_runs) {
        const std::size_t stop = start + r.length;
        if (stop > begin && start < end) {
            if (first) {
                out = r.format;
                first = false;
            } else {
                for (std::size_t m = 0; m < kFormatMembers; ++m)
                    if (!sameMember(out.values[m], r.format.values[m]))
                        out.values[m] = Value::null();
                if (out.tabStops != r.format.tabStops) {
                    out.values[kFormatTabStops] = Value::null();
                    out.tabStops.clear();
                }
            }
        }
        start = stop;
    }
    return out;
}

void EditText::applyFormat(std::size_t begin, std::size_t end, const TextFormatValues &f) {
    const std::size_t len = textLength();
    end = std::min(end, len);
    if (begin >= end)
        return;
    const std::u16string u = avm1::toUtf16(m_text);
    std::size_t paraBegin = begin, paraEnd = end;
    while (paraBegin > 0 && paraBegin <= u.size() && !isLineEnd(u[paraBegin - 1]))
        --paraBegin;
    while (paraEnd < len && paraEnd <= u.size() && paraEnd > 0 && !isLineEnd(u[paraEnd - 1]))
        ++paraEnd;
    for (std::size_t cut : {paraBegin, begin, end, paraEnd})
        splitRuns(m_runs, cut);
    std::size_t start = 0;
    for (TextRun &r : m_runs) {
        const bool inRange = start >= begin && start < end;
        const bool inParagraph = start >= paraBegin && start < paraEnd;
        for (std::size_t m = 0; m < kFormatMembers; ++m) {
            if (f.values[m].isNull() || !(isParagraphMember(m) ? inParagraph : inRange))
                continue;
            r.format.values[m] = f.values[m];
            if (m == kFormatTabStops)
                r.format.tabStops = f.tabStops;
        }
        start += r.length;
    }
    joinRuns(m_runs);
    syncDrawnFormat();
    // A new format lays the text out again where it is, back at its left edge.
    hscroll = 0;
    relayout(false);
    m_player.markChanged();
}

void EditText::setNewTextFormat(const TextFormatValues &f) {
    m_newFormat.merge(f);
    if (m_runs.empty())
        syncDrawnFormat();
}

void EditText::replaceText(std::size_t begin, std::size_t end, const std::u16string &t) {
    const std::size_t len = textLength();
    end = std::min(end, len);
    if (begin > end)
        return;
    std::u16string u = avm1::toUtf16(m_text);
    u.replace(begin, end - begin, t);
    const std::size_t first = splitRuns(m_runs, begin);
    const std::size_t last = splitRuns(m_runs, end);
    m_runs.erase(m_runs.begin() + static_cast<std::ptrdiff_t>(first),
                 m_runs.begin() + static_cast<std::ptrdiff_t>(last));
    if (!t.empty())
        m_runs.insert(m_runs.begin() + static_cast<std::ptrdiff_t>(first), TextRun{t.size(), m_newFormat});
    joinRuns(m_runs);
    setText(avm1::fromUtf16(u), true);
    m_runsText = m_text;
    syncDrawnFormat();
}

std::string EditText::htmlText() {
    if (!html)
        return text();
    // No text, no markup.
    textLength();
    return m_runs.empty() ? std::string() : runsToHtml(avm1::toUtf16(m_text), m_runs);
}

void EditText::setHtmlText(const std::string &markup) {
    if (!html) {
        setText(markup);
        return;
    }
    std::u16string u;
    std::vector<TextRun> runs;
    htmlToRuns(markup, m_baseFormat, condenseWhite, u, runs, m_newFormat);
    setText(avm1::fromUtf16(u), true);
    m_runs = std::move(runs);
    m_runsText = m_text;
    syncDrawnFormat();
}

void EditText::markChildren(avm1::Heap &heap) {
    DisplayObject::markChildren(heap);
    heap.mark(styleSheet);
    heap.mark(restrict);
}

// A field given a width or height takes it as its own size at its present scale: the text keeps
// its size and is laid out again.
bool EditText::resizeBox(bool horizontal, double px) {
    const double scale = std::abs(horizontal ? m_xscale : m_yscale) / 100;
    const double twips = toTwips(scale > 0 ? px / scale : px);
    if (horizontal)
        width = twips;
    else
        height = twips;
    m_layoutValid = false;
    m_player.markChanged();
    return true;
}

void EditText::localBounds(double &x0, double &y0, double &x1, double &y1) const {
    x0 = left;
    y0 = top;
    x1 = left + width;
    y1 = top + height;
}

avm1::Object *EditText::variableHolder(std::string &name) {
    avm1::Interpreter *vm = m_player.vm();
    if (m_variable.empty() || !m_parent || !vm)
        return nullptr;
    auto *base = static_cast<avm1::StageObject *>(m_parent);
    std::string_view var = m_variable;
    std::size_t sep = var.find_last_of(":.");
    if (sep == std::string_view::npos) {
        name = m_variable;
        return base;
    }
    name = std::string(var.substr(sep + 1));
    return vm->resolvePath(var.substr(0, sep), base);
}

void EditText::bind() {
    std::string name;
    avm1::Object *holder = variableHolder(name);
    if (!holder)
        return;
    avm1::Interpreter &vm = *m_player.vm();
    Value v = vm.getMember(Value(holder), name);
    if (!v.isUndefined())
        m_text = vm.toString(v);
    else if (!m_text.empty()) // an empty field leaves the variable undefined
        vm.setMember(Value(holder), name, Value(m_text));
}

std::string EditText::text() {
    // The text follows a variable of a clip while the clip exists and the variable is defined;
    // otherwise the field keeps the text it had.
    std::string name;
    avm1::Object *holder = variableHolder(name);
    if (holder && holder->asStage()) {
        avm1::Interpreter &vm = *m_player.vm();
        Value v = vm.getMember(Value(holder), name);
        if (!v.isUndefined())
            m_text = vm.toString(v);
    }
    return m_text;
}

namespace {
// The text of a field as scripts see it: the line breaks of markup are no characters of it.
std::string withoutBreaks(std::string t) {
    t.erase(std::remove(t.begin(), t.end(), '\n'), t.end());
    return t;
}
} // namespace

void EditText::setText(const std::string &given, bool markup) {
    // Text from scripts ends its lines with returns; newlines in a field's text are the line
    // breaks of markup, which its text does not show.
    std::string t = given;
    if (!markup)
        std::replace(t.begin(), t.end(), '\n', '\r');
    m_text = t;
    // New text scrolls back to its left edge and lays out again.
    hscroll = 0;
    m_layoutValid = false;
    std::string name;
    if (avm1::Object *holder = variableHolder(name))
        m_player.vm()->setMember(Value(holder), name, Value(withoutBreaks(t)));
    m_player.markChanged();
}

std::string EditText::visibleText() {
    return withoutBreaks(text());
}

void EditText::setVariable(const std::string &variable) {
    // A new binding starts from the field's initial text; a field made by script keeps its text.
    if (m_character && m_character->editText)
        m_text = m_character->editText->initialText.value_or("");
    m_variable = variable;
    bind();
    m_player.markChanged();
}

namespace {
// Without a measure from the host: the advance of a character in em of a serif text face.
double advanceEm(char32_t c) {
    if (c >= '0' && c <= '9')
        return 0.5;
    switch (c) {
    case ' ':
    case '.':
    case ',':
    case ':':
    case ';':
    case '\'':
    case '!':
    case '|':
        return 0.25;
    case 'i':
    case 'j':
    case 'l':
        return 0.28;
    case 'f':
    case 't':
    case 'r':
    case 'I':
    case '(':
    case ')':
    case '-':
        return 0.33;
    case 'm':
        return 0.78;
    case 'w':
        return 0.72;
    case 'M':
    case 'W':
        return 0.89;
    case 'J':
        return 0.39;
    default:
        break;
    }
    if (c >= 'a' && c <= 'z')
        return 0.5;
    if (c >= 'A' && c <= 'Z')
        return 0.67;
    return c < 0x80 ? 0.5 : 1.0;
}
constexpr double kGutterPx = 2; // space between a field's border and its text, each side
} // namespace

double EditText::fontSizePx() const {
    if (m_character && m_character->editText && m_character->editText->fontHeight)
        return m_character->editText->fontHeight / 20.0;
    return 12;
}

double EditText::textWidthPx() {
    // Lines are measured with the host's measure when it installs one, else by a table of a
    // serif face's advances.
    const std::u16string u = avm1::toUtf16(text());
    const Player::TextMeasure &measure = m_player.textMeasure();
    const double size = m_character ? fontSizePx() : format.size;
    double widest = 0;
    std::size_t start = 0;
    while (start <= u.size()) {
        std::size_t end = u.find_first_of(u"\r\n", start);
        if (end == std::u16string::npos)
            end = u.size();
        const std::u16string_view line = std::u16string_view(u).substr(start, end - start);
        double w = 0;
        if (measure)
            w = measure(format.font, size, line);
        else
            for (char16_t c : line)
                w += advanceEm(c) * size;
        widest = std::max(widest, w);
        start = end + 1;
    }
    return widest;
}

EditText::Lines EditText::layoutLines() {
    // The layout is kept until the text or its format changes; text a variable changed is
    // laid out when next asked for, as text set by script is.
    text();
    if (!m_layoutValid || m_text != m_layoutText)
        relayout(true);
    return m_lines;
}

void EditText::relayout(bool newText) {
    m_lines = measureLines();
    m_layoutText = m_text;
    m_layoutValid = true;
    if (newText)
        scroll = std::clamp(scroll, 1, std::max(1, m_lines.count - m_lines.visible + 1));
}

EditText::Lines EditText::measureLines() {
    const std::u16string u = avm1::toUtf16(text());
    const Player::TextMeasure &measure = m_player.textMeasure();
    const double size = m_character ? fontSizePx() : format.size;
    auto widthOf = [&](std::u16string_view s) {
        if (measure)
            return measure(format.font, size, s);
        double w = 0;
        for (char16_t c : s)
            w += advanceEm(c) * size;
        return w;
    };
    const double room = width / 20.0 - 2 * kGutterPx;
    std::unordered_map<char16_t, double> charWidths; // of the characters of broken words
    Lines out;
    out.count = 0;
    std::size_t start = 0;
    while (start <= u.size()) {
        std::size_t end = start;
        while (end < u.size() && !isLineEnd(u[end]))
            ++end;
        ++out.count;
        if (wordWrap) {
            // Greedy: words go on a line while they fit, each measured once with the space before
            // it; a word wider than a whole line is broken after its last character that fits,
            // and the next word may follow its last piece.
            const std::u16string_view all(u);
            std::size_t pos = start;
            double lineWidth = -1; // no word on the line yet
            while (pos < end) {
                std::size_t wordEnd = pos;
                while (wordEnd < end && u[wordEnd] != u' ')
                    ++wordEnd;
                const double word = widthOf(all.substr(pos, wordEnd - pos));
                if (lineWidth >= 0) {
                    const double joined = lineWidth + widthOf(all.substr(pos - 1, 1)) + word;
                    if (joined <= room) {
                        lineWidth = joined;
                        pos = std::min(end, wordEnd + 1);
                        continue;
                    }
                    ++out.count;
                }
                lineWidth = word;
                if (word > room) {
                    double piece = 0;
                    for (std::size_t k = pos; k < wordEnd && out.count < 100000; ++k) {
                        auto [it, fresh] = charWidths.try_emplace(u[k], 0.0);
                        if (fresh)
                            it->second = widthOf(all.substr(k, 1));
                        const double a = it->second;
                        if (piece > 0 && piece + a > room) {
                            ++out.count;
                            piece = 0;
                        }
                        piece += a;
                    }
                    lineWidth = piece;
                }
                pos = std::min(end, wordEnd + 1);
            }
        }
        if (end >= u.size() || out.count >= 100000)
            break;
        start = end + 1;
    }
    const double lineHeight = std::max(1.0, size * 1.15);
    out.visible =
        autoSize ? out.count : std::max(1, static_cast<int>((height / 20.0 - 2 * kGutterPx) / lineHeight));
    return out;
}

int EditText::maxScroll() {
    const Lines l = layoutLines();
    return std::max(1, l.count - l.visible + 1);
}

void EditText::updateLayout() {
    if (autoSize)
        relayout(true);
}

int EditText::maxHScroll() {
    if (wordWrap)
        return 0;
    double over = textWidthPx() - (width / 20.0 - 2 * kGutterPx);
    return over > 0 ? static_cast<int>(std::ceil(over - 1e-9)) : 0;
}

namespace {
constexpr const char *kTextProps[] = {"text",
                                      "htmlText",
                                      "html",
                                      "variable",
                                      "border",
                                      "background",
                                      "borderColor",
                                      "backgroundColor",
                                      "textColor",
                                      "multiline",
                                      "wordWrap",
                                      "password",
                                      "selectable",
                                      "type",
                                      "maxChars",
                                      "length",
                                      "scroll",
                                      "maxscroll",
                                      "hscroll",
                                      "maxhscroll",
                                      "bottomScroll",
                                      "autoSize",
                                      "embedFonts",
                                      "textWidth",
                                      "textHeight",
                                      "condenseWhite",
                                      "mouseWheelEnabled",
                                      "restrict",
                                      "styleSheet"};

// Members that take text or objects ask an object for its value first, and drop the answer.
void askValueOf(avm1::Interpreter &vm, const Value &v) {
    if (v.isObject())
        vm.callMethod(v, "valueOf", {});
}

// Flags take a value's truth; an object is asked for its number first, as the player does.
bool fieldFlag(avm1::Interpreter &vm, const Value &v) {
    if (v.isObject()) {
        vm.toNumber(v);
        return true;
    }
    return vm.toBoolean(v);
}

// The members of a text field as accessors of the class's prototype: each reads or writes the
// field's own member of that name.
template <std::size_t i> Value textGet(avm1::Interpreter &vm, const Value &t, avm1::Args) {
    Value out;
    avm1::Object *o = t.object();
    if (auto *field = o ? dynamic_cast<EditText *>(o) : nullptr)
        field->getSpecial(vm, kTextProps[i], out);
    return out;
}

template <std::size_t i> Value textSet(avm1::Interpreter &vm, const Value &t, avm1::Args a) {
    avm1::Object *o = t.object();
    if (auto *field = o ? dynamic_cast<EditText *>(o) : nullptr)
        field->setSpecial(vm, kTextProps[i], avm1::arg(a, 0));
    return Value();
}

template <std::size_t... i>
constexpr std::array<avm1::Member, sizeof...(i)> textAccessors(std::index_sequence<i...>) {
    return {avm1::accessor(kTextProps[i], textGet<i>, textSet<i>, avm1::kDontEnum | avm1::kDontDelete)...};
}

constexpr auto kTextFieldAccessors = textAccessors(std::make_index_sequence<std::size(kTextProps)>{});
} // namespace

void EditText::defineNatives(avm1::Interpreter &vm, avm1::Object *proto) {
    // The class's members come into being with its first field, as accessors of the prototype.
    if (!proto || proto->findOwn("text"))
        return;
    avm1::defineMembers(vm, proto, kTextFieldAccessors);
}

bool EditText::hasSpecial(std::string_view name) const {
    for (const char *p : kTextProps)
        if (iequals(name, p))
            return true;
    return DisplayObject::hasSpecial(name);
}

bool EditText::getSpecial(avm1::Interpreter &vm, std::string_view name, Value &out) {
    if (DisplayObject::getSpecial(vm, name, out))
        return true;
    if (iequals(name, "text")) {
        out = Value(visibleText());
    } else if (iequals(name, "htmlText")) {
        out = Value(htmlText());
    } else if (iequals(name, "html")) {
        out = Value(html);
    } else if (iequals(name, "variable")) {
        out = m_variable.empty() ? Value::null() : Value(m_variable);
    } else if (iequals(name, "border")) {
        out = Value(border);
    } else if (iequals(name, "background")) {
        out = Value(background);
    } else if (iequals(name, "borderColor")) {
        out = Value(static_cast<double>(borderColor));
    } else if (iequals(name, "backgroundColor")) {
        out = Value(static_cast<double>(backgroundColor));
    } else if (iequals(name, "textColor")) {
        out = Value(static_cast<double>(textColor));
    } else if (iequals(name, "multiline")) {
        out = Value(multiline);
    } else if (iequals(name, "wordWrap")) {
        out = Value(wordWrap);
    } else if (iequals(name, "password")) {
        out = Value(password);
    } else if (iequals(name, "selectable")) {
        out = Value(selectable);
    } else if (iequals(name, "type")) {
        out = Value(input ? "input" : "dynamic");
    } else if (iequals(name, "maxChars")) {
        out = maxChars ? Value(maxChars) : Value::null();
    } else if (iequals(name, "length")) {
        out = Value(static_cast<double>(avm1::stringLength(text(), 6)));
    } else if (iequals(name, "scroll")) {
        out = Value(scroll);
    } else if (iequals(name, "maxscroll")) {
        out = Value(maxScroll());
    } else if (iequals(name, "bottomScroll")) {
        const int visible = layoutLines().visible; // may bring scroll within new text
        out = Value(scroll + visible - 1);
    } else if (iequals(name, "hscroll")) {
        out = Value(hscroll);
    } else if (iequals(name, "maxhscroll")) {
        out = Value(maxHScroll());
    } else if (iequals(name, "autoSize")) {
        out = Value(autoSizeMode);
    } else if (iequals(name, "embedFonts")) {
        out = Value(embedFonts);
    } else if (iequals(name, "condenseWhite")) {
        out = Value(condenseWhite);
    } else if (iequals(name, "mouseWheelEnabled")) {
        out = Value(mouseWheelEnabled);
    } else if (iequals(name, "restrict")) {
        out = restrict;
    } else if (iequals(name, "styleSheet")) {
        out = styleSheet;
    } else if (iequals(name, "textWidth")) {
        out = Value(std::round(textWidthPx()));
    } else if (iequals(name, "textHeight")) {
        out = Value(0);
    } else {
        return false;
    }
    return true;
}

bool EditText::setSpecial(avm1::Interpreter &vm, std::string_view name, const Value &v) {
    if (DisplayObject::setSpecial(vm, name, v))
        return true;
    if (iequals(name, "text")) {
        setText(nativeString(vm, v));
    } else if (iequals(name, "htmlText")) {
        setHtmlText(nativeString(vm, v));
    } else if (iequals(name, "html")) {
        html = fieldFlag(vm, v);
    } else if (iequals(name, "variable")) {
        askValueOf(vm, v);
        setVariable(v.isNullish() ? std::string() : nativeString(vm, v));
    } else if (iequals(name, "condenseWhite")) {
        condenseWhite = fieldFlag(vm, v);
    } else if (iequals(name, "mouseWheelEnabled")) {
        mouseWheelEnabled = fieldFlag(vm, v);
    } else if (iequals(name, "embedFonts")) {
        embedFonts = fieldFlag(vm, v);
    } else if (iequals(name, "restrict")) {
        // No characters leave a field without a restriction without one.
        if (v.isNullish()) {
            restrict = Value::null();
        } else {
            askValueOf(vm, v);
            const std::string chars = nativeString(vm, v);
            if (!chars.empty() || !restrict.isNull())
                restrict = Value(chars);
        }
    } else if (iequals(name, "styleSheet")) {
        askValueOf(vm, v);
        styleSheet = v.isObject() && !v.object()->asStage() ? v : Value();
    } else if (iequals(name, "type")) {
        // Only the two names change it, in any case.
        askValueOf(vm, v);
        const std::string t = nativeString(vm, v);
        if (iequals(t, "input") || iequals(t, "dynamic"))
            input = iequals(t, "input");
    } else if (iequals(name, "border")) {
        border = fieldFlag(vm, v);
    } else if (iequals(name, "background")) {
        background = fieldFlag(vm, v);
    } else if (iequals(name, "borderColor")) {
        borderColor = avm1::toUint32(vm.toNumber(v)) & 0xFFFFFF;
    } else if (iequals(name, "backgroundColor")) {
        backgroundColor = avm1::toUint32(vm.toNumber(v)) & 0xFFFFFF;
    } else if (iequals(name, "textColor")) {
        // The colour of all the text and of what is added.
        TextFormatValues colour;
        colour.values[kFormatColor] = Value(static_cast<double>(avm1::toUint32(vm.toNumber(v)) & 0xFFFFFF));
        m_newFormat.merge(colour);
        applyFormat(0, textLength(), colour);
        syncDrawnFormat();
    } else if (iequals(name, "multiline")) {
        multiline = fieldFlag(vm, v);
    } else if (iequals(name, "wordWrap")) {
        wordWrap = fieldFlag(vm, v);
    } else if (iequals(name, "password")) {
        password = fieldFlag(vm, v);
    } else if (iequals(name, "selectable")) {
        selectable = fieldFlag(vm, v);
    } else if (iequals(name, "hscroll")) {
        // Pixels, as a 32-bit integer, within what the text leaves to scroll.
        hscroll = std::clamp(avm1::toInt32(vm.toNumber(v)), 0, maxHScroll());
    } else if (iequals(name, "scroll")) {
        // A line of the text, within what it leaves to scroll; NaN leaves it.
        const double n = vm.toNumber(v);
        if (!std::isnan(n))
            scroll = std::clamp(avm1::toInt32(n), 1, maxScroll());
    } else if (iequals(name, "maxChars")) {
        // Any value but undefined and null is taken as a number twice; 0 is no limit.
        if (v.isNullish()) {
            maxChars = 0;
        } else {
            vm.toNumber(v);
            maxChars = avm1::toInt32(vm.toNumber(v));
        }
    } else if (iequals(name, "autoSize")) {
        // true is "left"; a name other than the three sides (in any case) is "none".
        autoSizeMode = "none";
        if (v.isBoolean()) {
            autoSizeMode = v.boolean() ? "left" : "none";
        } else {
            askValueOf(vm, v);
            const std::string mode = nativeString(vm, v);
            for (const char *side : {"left", "center", "right"})
                if (iequals(mode, side))
                    autoSizeMode = side;
        }
        autoSize = autoSizeMode != std::string_view("none");
    } else if (iequals(name, "length") || iequals(name, "maxscroll") || iequals(name, "maxhscroll") ||
               iequals(name, "bottomScroll") || iequals(name, "textWidth") || iequals(name, "textHeight")) {
        // read-only
    } else {
        return false;
    }
    m_player.markChanged();
    return true;
}

// ---------------------------------------------------------------------------------------------

MovieClip::MovieClip(Player &player, const Character *character, const TimelineDef *timeline,
                     avm1::Object *proto)
    : DisplayObject(player, DisplayKind::MovieClip, character, proto), m_timeline(timeline),
      m_soundTimeline(player.newSoundTimeline()) {}

avm1::StageObject *MovieClip::childByName(std::string_view name) const {
    bool cs = caseSensitive();
    DisplayObject *found = nullptr;
    for (const auto &[depth, child] : m_children) {
        if (child->m_name.empty())
            continue;
        if (!child->isScriptable())
            continue;
        if (cs ? child->m_name == name : avm1::namesEqual(child->m_name, name)) {
            found = child;
            break;
        }
    }
    return found ? found->scriptView() : nullptr;
}

void MovieClip::specialKeys(std::vector<std::string> &out) const {
    for (const auto &[depth, child] : m_children)
        if (!child->m_name.empty() && child->isScriptable())
            out.push_back(child->m_name);
}

bool MovieClip::getSpecial(avm1::Interpreter &vm, std::string_view name, Value &out) {
    if (iequals(name, "_lockroot")) {
        out = Value(m_lockRoot);
        return true;
    }
    return DisplayObject::getSpecial(vm, name, out);
}

bool MovieClip::setSpecial(avm1::Interpreter &vm, std::string_view name, const Value &v) {
    if (iequals(name, "_lockroot")) {
        m_lockRoot = vm.toBoolean(v);
        return true;
    }
    return DisplayObject::setSpecial(vm, name, v);
}

bool MovieClip::hasSpecial(std::string_view name) const {
    return iequals(name, "_lockroot") || DisplayObject::hasSpecial(name);
}

void MovieClip::markChildren(avm1::Heap &heap) {
    DisplayObject::markChildren(heap);
    for (const auto &[depth, child] : m_children)
        heap.mark(static_cast<avm1::Object *>(child));
}

void MovieClip::localBounds(double &x0, double &y0, double &x1, double &y1) const {
    x0 = y0 = 1;
    x1 = y1 = 0;
    for (const auto &[depth, child] : m_children) {
        double a0, b0, a1, b1;
        child->boundsInParent(a0, b0, a1, b1);
        unionRect(x0, y0, x1, y1, a0, b0, a1, b1);
    }
    if (!drawing.empty()) {
        // What the lines and curves cover, from the pen's place to their ends and through a
        // curve's turning points; a stroke reaches half the line's thickness further (a hairline
        // and no line reach nothing). A move alone draws nothing.
        double half = 0, px = 0, py = 0;
        auto cover = [&](double x, double y) {
            unionRect(x0, y0, x1, y1, x * 20 - half, y * 20 - half, x * 20 + half, y * 20 + half);
        };
        for (const DrawCommand &d : drawing) {
            switch (d.kind) {
            case DrawCommand::LineStyle:
                half = d.width > 0 ? std::min(d.width, 255.0) * 10 : 0;
                break;
            case DrawCommand::CurveTo:
                // The extreme of a quadratic along each axis, where it lies within the curve.
                for (int axis = 0; axis < 2; ++axis) {
                    const double a = axis ? py : px, c = axis ? d.cy : d.cx, b = axis ? d.y : d.x;
                    const double den = a - 2 * c + b;
                    if (den == 0)
                        continue;
                    const double t = (a - c) / den;
                    if (t > 0 && t < 1) {
                        const double u = 1 - t;
                        const double qx = u * u * px + 2 * u * t * d.cx + t * t * d.x;
                        const double qy = u * u * py + 2 * u * t * d.cy + t * t * d.y;
                        cover(qx, qy);
                    }
                }
                [[fallthrough]];
            case DrawCommand::LineTo:
                cover(px, py);
                cover(d.x, d.y);
                [[fallthrough]];
            case DrawCommand::MoveTo:
                px = d.x;
                py = d.y;
                break;
            default:
                break;
            }
        }
    }
}

int depthFromScript(std::int32_t scriptDepth) {
    return static_cast<int>(std::min<std::int64_t>(std::int64_t(scriptDepth) + 16384, INT32_MAX));
}

double depthToScript(int depth) {
    return double(depth) - 16384;
}

bool MovieClip::canHold(const Character *c) const {
    int level = 0;
    for (const MovieClip *p = this; p; p = p->parent()) {
        if (++level >= kMaxClipNesting)
            return false;
        if (c && c->kind != CharacterKind::Shape && p->character() == c)
            return false;
    }
    return true;
}

void MovieClip::insertChild(int depth, DisplayObject *child) {
    child->m_parent = this;
    child->m_depth = depth;
    m_children.emplace_hint(m_children.lower_bound(depth), depth, child);
}

void MovieClip::eraseChild(DisplayObject *child) {
    auto [first, last] = m_children.equal_range(child->m_depth);
    for (auto it = first; it != last; ++it)
        if (it->second == child) {
            m_children.erase(it);
            return;
        }
}

void MovieClip::placeChild(DisplayObject *child, int depth) {
    DisplayObject *existing = childAt(depth);
    if (existing == child)
        return;
    if (existing)
        removeChildAt(depth);
    child->m_placedName = child->m_name;
    insertChild(depth, child);
    m_player.markChanged();
}

void MovieClip::joinChild(DisplayObject *child, int depth) {
    child->m_placedName = child->m_name;
    insertChild(depth, child);
    m_player.markChanged();
}

DisplayObject *MovieClip::childAt(int depth) const {
    auto it = m_children.lower_bound(depth);
    return it == m_children.end() || it->first != depth ? nullptr : it->second;
}

namespace {
void markRemoved(Player &player, DisplayObject *o) {
    if (auto *clip = dynamic_cast<MovieClip *>(o))
        for (const auto &[d, c] : clip->children())
            markRemoved(player, c);
}
} // namespace

void MovieClip::removeChildAt(int depth) {
    if (DisplayObject *child = childAt(depth))
        removeChild(child);
}

void MovieClip::removeChild(DisplayObject *child) {
    if (child->parent() != this || child->removed())
        return;
    const int depth = child->m_depth;
    eraseChild(child);
    // A clip that runs script as it unloads stays reachable until then, moved below every depth
    // a timeline or script can use.
    const int below = 16384 - 32769 - (depth - 16384);
    if (depth >= 0 && m_player.hasUnloadHandler(child) && !childAt(below)) {
        child->m_unloadPending = true;
        insertChild(below, child);
    }
    m_player.queueUnload(child);
    m_player.markChanged();
}

void MovieClip::swapChildren(int depthA, int depthB) {
    DisplayObject *a = childAt(depthA);
    DisplayObject *b = childAt(depthB);
    if (a)
        eraseChild(a);
    if (b)
        eraseChild(b);
    if (a)
        insertChild(depthB, a);
    if (b)
        insertChild(depthA, b);
    m_player.markChanged();
}

int MovieClip::nextHighestDepth() const {
    std::int64_t d = 16384;
    for (const auto &[depth, c] : m_children)
        d = std::max<std::int64_t>(d, std::int64_t(depth) + 1);
    return static_cast<int>(std::min<std::int64_t>(d, INT32_MAX));
}

DisplayObject *MovieClip::applyPlace(const PlaceCommand &cmd, int frame, std::vector<MovieClip *> &created) {
    DisplayObject *existing = childAt(cmd.depth);
    auto applyProps = [&](DisplayObject *o, bool fresh) {
        if (cmd.matrix && (fresh || !o->scriptTransformed)) {
            o->m_transform = Transform::fromFormat(*cmd.matrix);
            o->readScales();
        }
        if (cmd.colorTransform && (fresh || !o->scriptTransformed))
            o->m_cxform = *cmd.colorTransform;
        if (cmd.ratio)
            o->m_ratio = *cmd.ratio;
        if (cmd.name)
            o->m_name = *cmd.name;
        if (cmd.clipDepth)
            o->m_clipDepth = *cmd.clipDepth;
    };
    if (cmd.move && existing) {
        if (cmd.characterId && *cmd.characterId != existing->characterId() && !existing->isTimeline()) {
            if (const Character *c = movieDef()->character(*cmd.characterId)) {
                if (c->kind != CharacterKind::Sprite && c->kind != CharacterKind::EditText &&
                    c->kind != CharacterKind::Button && !existing->isTextField() &&
                    existing->kind() != DisplayKind::Button) {
                    existing->m_character = c;
                    existing->m_kind = c->kind == CharacterKind::MorphShape   ? DisplayKind::MorphShape
                                       : c->kind == CharacterKind::Bitmap     ? DisplayKind::Bitmap
                                       : c->kind == CharacterKind::StaticText ? DisplayKind::StaticText
                                                                              : DisplayKind::Shape;
                }
            }
        }
        applyProps(existing, false);
        m_player.markChanged();
        return existing;
    }
    // A placement at a taken depth leaves the object there alone, except in SWF 5 movies, where the
    // new object joins it; a move to an empty depth does nothing.
    if (cmd.move || !cmd.characterId)
        return nullptr;
    const bool join = existing != nullptr;
    if (join && movieDef()->version >= 6)
        return nullptr;
    const Character *c = movieDef()->character(*cmd.characterId);
    if (!c || !canHold(c))
        return nullptr;
    DisplayObject *o = m_player.instantiate(c, *cmd.characterId);
    if (!o)
        return nullptr;
    applyProps(o, true);
    o->placement = Placement{frame, *cmd.characterId, cmd.ratio.value_or(0)};
    if (o->kind() == DisplayKind::MovieClip)
        o->events = cmd.events; // clip actions belong to sprites only
    if (o->m_name.empty() && o->isScriptable())
        o->m_name = m_player.nextInstanceName();
    if (join)
        joinChild(o, cmd.depth);
    else
        placeChild(o, cmd.depth);
    if (auto *clip = dynamic_cast<MovieClip *>(o)) {
        m_player.registerClip(clip);
        created.push_back(clip);
    }
    if (auto *et = dynamic_cast<EditText *>(o))
        et->bind();
    return o;
}

bool MovieClip::runFrameTags(int frame, bool actions, std::vector<MovieClip *> &created,
                             const std::vector<const PlaceCommand *> *skip) {
    if (!m_timeline || frame < 1 || frame > static_cast<int>(m_timeline->frames.size()))
        return true;
    for (const FrameCommand &fc : m_timeline->frames[frame - 1]) {
        if (auto *p = std::get_if<PlaceCommand>(&fc)) {
            // A placement that names no character and moves nothing ends the frame: the timeline
            // stops short of it.
            if (!p->move && !p->characterId)
                return false;
            if (skip && std::binary_search(skip->begin(), skip->end(), p))
                continue;
            applyPlace(*p, frame, created);
        } else if (auto *r = std::get_if<RemoveCommand>(&fc)) {
            removeChildAt(r->depth);
        } else if (auto *a = std::get_if<ActionCommand>(&fc)) {
            if (actions)
                m_player.queueCode(this, a->code);
        } else if (auto *ia = std::get_if<InitActionCommand>(&fc)) {
            if (!m_player.initActionsDone(ia)) {
                m_player.setInitActionsDone(ia);
                m_player.queueCode(this, ia->code, Player::Priority::High);
            }
        } else if (auto *bg = std::get_if<BackgroundCommand>(&fc)) {
            m_player.setBackground(bg->color);
        } else if (auto *snd = std::get_if<StartSoundCommand>(&fc)) {
            if (actions)
                m_player.startEventSound(this, *snd);
        }
    }
    return true;
}

void MovieClip::enterFirstFrame() {
    hasRunFrame = true;
    m_currentFrame = 1;
    std::vector<MovieClip *> created;
    runFrameTags(1, true, created);
    if (m_playing)
        playInto(1);
    m_player.runCreatedFirstFrames(created);
}

const MovieDef *MovieClip::movieDef() const {
    for (const MovieClip *c = this; c; c = c->parent())
        if (c->m_ownDef)
            return c->m_ownDef;
    return m_player.movie();
}

void MovieClip::replaceTimeline(const MovieDef *def) {
    std::vector<DisplayObject *> all;
    for (const auto &[d, c] : m_children)
        all.push_back(c);
    for (DisplayObject *c : all)
        removeChild(c);
    stopStream();
    drawing.clear();
    m_ownDef = def;
    m_timeline = def ? &def->root : nullptr;
    m_currentFrame = 0;
    m_playing = true;
    m_player.markChanged();
    if (def) {
        m_player.queueEvent(this, format::clipevent::kLoad);
        enterFirstFrame();
    }
}

void MovieClip::playInto(int frame) {
    SoundSink *sink = m_player.soundSink();
    if (sink && m_timeline && m_timeline->stream)
        sink->streamEnterFrame(m_soundTimeline, *m_timeline->stream, frame);
}

void MovieClip::stopStream() {
    SoundSink *sink = m_player.soundSink();
    if (sink && m_timeline && m_timeline->stream)
        sink->stopStream(m_soundTimeline);
}

void MovieClip::stop() {
    if (m_playing)
        stopStream();
    m_playing = false;
}

void MovieClip::gotoFrameInternal(int frame) {
    if (!m_timeline)
        return;
    frame = std::clamp(frame, 1, playFrames());
    if (frame == m_currentFrame)
        return;
    // Gotos across long timelines in a loop are native work of the script that asks for them.
    if (avm1::Interpreter *vm = m_player.vm())
        vm->charge(std::size_t(std::abs(frame - m_currentFrame)) * 16);
    std::vector<MovieClip *> created;
    if (frame > m_currentFrame) {
        // Placements that a later frame of the jump removes again are never made.
        std::vector<const PlaceCommand *> skip;
        const int last = std::min(frame, static_cast<int>(m_timeline->frames.size()));
        if (last > m_currentFrame + 1) {
            std::vector<bool> removedLater(0x10000);
            for (int f = last; f > m_currentFrame; --f) {
                const auto &commands = m_timeline->frames[f - 1];
                for (auto it = commands.rbegin(); it != commands.rend(); ++it) {
                    if (auto *r = std::get_if<RemoveCommand>(&*it))
                        removedLater[r->depth] = true;
                    else if (auto *p = std::get_if<PlaceCommand>(&*it); p && removedLater[p->depth])
                        skip.push_back(p);
                }
            }
            std::sort(skip.begin(), skip.end());
        }
        int reached = m_currentFrame;
        for (int f = m_currentFrame + 1; f <= frame; ++f) {
            if (!runFrameTags(f, f == frame, created, &skip)) {
                m_playing = false;
                break;
            }
            reached = f;
        }
        m_currentFrame = reached;
        m_player.runCreatedFirstFrames(created);
        m_player.markChanged();
        return;
    }
    // Backward: rebuild the timeline's children from frame 1. Each depth keeps pointers to the
    // commands that last set each field, so no command is copied while merging.
    struct Merged {
        int depth = 0;
        int frame = 0;
        const PlaceCommand *create = nullptr;
        const PlaceCommand *character = nullptr;
        const PlaceCommand *matrix = nullptr;
        const PlaceCommand *colorTransform = nullptr;
        const PlaceCommand *ratio = nullptr;
        const PlaceCommand *name = nullptr;
        const PlaceCommand *clipDepth = nullptr;
        std::uint16_t createChar = 0;
        std::uint16_t createRatio = 0;
    };
    std::vector<Merged> merged; // sorted by depth
    auto findDepth = [&merged](int depth) {
        return std::lower_bound(merged.begin(), merged.end(), depth,
                                [](const Merged &m, int d) { return m.depth < d; });
    };
    for (int f = 1; f <= frame && f <= static_cast<int>(m_timeline->frames.size()); ++f) {
        for (const FrameCommand &fc : m_timeline->frames[f - 1]) {
            if (auto *p = std::get_if<PlaceCommand>(&fc)) {
                auto it = findDepth(p->depth);
                const bool found = it != merged.end() && it->depth == p->depth;
                if (!p->move || !found) {
                    if (!p->characterId)
                        continue;
                    Merged m;
                    m.depth = p->depth;
                    m.frame = f;
                    m.create = m.character = m.matrix = m.colorTransform = m.ratio = m.name = m.clipDepth = p;
                    m.createChar = *p->characterId;
                    m.createRatio = p->ratio.value_or(0);
                    if (found)
                        *it = m;
                    else
                        merged.insert(it, m);
                } else {
                    if (p->characterId)
                        it->character = p;
                    if (p->matrix)
                        it->matrix = p;
                    if (p->colorTransform)
                        it->colorTransform = p;
                    if (p->ratio)
                        it->ratio = p;
                    if (p->name)
                        it->name = p;
                    if (p->clipDepth)
                        it->clipDepth = p;
                }
            } else if (auto *r = std::get_if<RemoveCommand>(&fc)) {
                auto it = findDepth(r->depth);
                if (it != merged.end() && it->depth == r->depth)
                    merged.erase(it);
            }
        }
    }
    // The merged placement as one command: a move for a survivor, a place for a new one.
    auto commandOf = [](const Merged &m, bool move) {
        PlaceCommand c;
        c.depth = static_cast<std::uint16_t>(m.depth);
        c.move = move;
        if (!move) {
            c.characterId = m.character->characterId;
            c.events = m.create->events;
        }
        c.matrix = m.matrix->matrix;
        c.colorTransform = m.colorTransform->colorTransform;
        c.ratio = m.ratio->ratio;
        c.name = m.name->name;
        c.clipDepth = m.clipDepth->clipDepth;
        return c;
    };
    // Timeline children that do not survive go first.
    std::vector<DisplayObject *> all;
    for (const auto &[d, c] : m_children)
        all.push_back(c);
    for (DisplayObject *c : all) {
        if (c->removed() || c->parent() != this)
            continue;
        const int d = c->depth();
        // Script-made objects go too when they sit among the timeline's depths.
        if (c->placement.frame == 0) {
            if (d >= 0 && d < 16384)
                removeChild(c);
            continue;
        }
        auto it = findDepth(d);
        bool keep = childAt(d) == c && it != merged.end() && it->depth == d && c->placement.frame <= frame &&
                    c->placement.characterId == it->createChar && c->placement.ratio == it->createRatio;
        if (!keep)
            removeChild(c);
    }
    m_currentFrame = frame;
    // Survivors take the frame's properties; the others are placed anew.
    std::vector<const Merged *> toCreate;
    for (const Merged &m : merged) {
        DisplayObject *c = childAt(m.depth);
        if (c && c->placement.frame != 0) {
            applyPlace(commandOf(m, true), m.frame, created);
        } else if (!c) {
            toCreate.push_back(&m);
        }
    }
    // The target frame's actions run before the clips it creates load.
    for (const FrameCommand &fc : m_timeline->frames[frame - 1]) {
        if (auto *a = std::get_if<ActionCommand>(&fc))
            m_player.queueCode(this, a->code);
        if (auto *snd = std::get_if<StartSoundCommand>(&fc))
            m_player.startEventSound(this, *snd);
        if (auto *ia = std::get_if<InitActionCommand>(&fc))
            if (!m_player.initActionsDone(ia)) {
                m_player.setInitActionsDone(ia);
                m_player.queueCode(this, ia->code, Player::Priority::High);
            }
    }
    for (const Merged *m : toCreate) {
        DisplayObject *o = applyPlace(commandOf(*m, false), m->frame, created);
        if (o)
            o->placement = Placement{m->frame, m->createChar, m->createRatio};
    }
    m_player.runCreatedFirstFrames(created);
    m_player.markChanged();
}

void MovieClip::advanceFrame() {
    if (!m_playing || playFrames() <= 1)
        return;
    SoundSink *sink = m_player.soundSink();
    if (sink && m_timeline && m_timeline->stream) {
        // While its streaming sound plays the timeline follows it: it holds while the sound is
        // on the current frame and plays through the frames the sound has passed, their scripts
        // running in order, without drawing them.
        if (const auto heard = sink->streamSyncFrame(m_soundTimeline)) {
            const int target = std::min(*heard, playFrames());
            for (bool first = true; m_currentFrame < target && m_playing && !removed(); first = false) {
                if (!first)
                    m_player.runQueue();
                if (!m_playing || removed())
                    break;
                const int next = m_currentFrame + 1;
                gotoFrameInternal(next);
                playInto(next);
            }
            return;
        }
    }
    int next = m_currentFrame + 1;
    if (next > playFrames()) {
        if (!m_timeline->loops)
            return;
        next = 1;
    }
    gotoFrameInternal(next);
    playInto(next);
}

void MovieClip::nextFrame() {
    stop();
    if (m_currentFrame < playFrames())
        gotoFrameInternal(m_currentFrame + 1);
}

void MovieClip::prevFrame() {
    stop();
    if (m_currentFrame > 1)
        gotoFrameInternal(m_currentFrame - 1);
}

bool MovieClip::gotoFrame(avm1::Interpreter &, int frame, bool play) {
    if (!play)
        stop();
    m_playing = play;
    if (frame <= 0)
        return false;
    if (frame > playFrames())
        frame = playFrames();
    if (frame == m_currentFrame)
        return false;
    // A jump stops the stream; playing on resumes it at the target frame's block.
    stopStream();
    gotoFrameInternal(frame);
    if (m_playing)
        playInto(frame);
    return true;
}

bool MovieClip::gotoLabel(avm1::Interpreter &vm, std::string_view label, bool play) {
    int f = m_timeline ? m_timeline->frameOfLabel(label) : 0;
    if (f == 0) {
        // A number in string form.
        double n = avm1::stringToNumber(label, 6);
        if (std::isnan(n))
            return false;
        f = static_cast<int>(n);
    }
    return gotoFrame(vm, f, play);
}

void MovieClip::callFrame(avm1::Interpreter &vm, const Value &frame) {
    if (!m_timeline)
        return;
    int f = 0;
    if (frame.isString()) {
        f = m_timeline->frameOfLabel(frame.string());
        if (f == 0) {
            double n = avm1::stringToNumber(frame.string(), 6);
            if (!std::isnan(n))
                f = static_cast<int>(n);
        }
    } else {
        f = vm.toInt32(frame);
    }
    if (f < 1 || f > static_cast<int>(m_timeline->frames.size()))
        return;
    for (const FrameCommand &fc : m_timeline->frames[f - 1])
        if (auto *a = std::get_if<ActionCommand>(&fc))
            vm.runCode(a->code, this);
}

// ---------------------------------------------------------------------------------------------

Button::Button(Player &player, const Character *character, avm1::Object *proto)
    : MovieClip(player, character, nullptr, proto) {
    m_kind = DisplayKind::Button;
}

void Button::enterFirstFrame() {
    hasRunFrame = true;
    m_currentFrame = 1;
    if (!m_character || !m_character->button)
        return;
    std::vector<MovieClip *> created;
    for (const format::ButtonRecord &r : m_character->button->records) {
        if (!r.stateUp || childAt(r.depth))
            continue;
        const Character *c = movieDef()->character(r.characterId);
        if (!c || c->kind == CharacterKind::Button || !canHold(c))
            continue;
        DisplayObject *o = m_player.instantiate(c, r.characterId);
        if (!o)
            continue;
        o->m_transform = Transform::fromFormat(r.matrix);
        o->readScales();
        o->m_cxform = r.colorTransform;
        o->placement = Placement{1, r.characterId, 0};
        if (o->isTimeline() || o->isTextField())
            o->m_name = m_player.nextInstanceName();
        placeChild(o, r.depth);
        if (auto *clip = dynamic_cast<MovieClip *>(o)) {
            m_player.registerClip(clip);
            created.push_back(clip);
        }
        if (auto *et = dynamic_cast<EditText *>(o))
            et->bind();
    }
    m_player.runCreatedFirstFrames(created);
}

} // namespace swf::display
