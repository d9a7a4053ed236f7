// TextField.StyleSheet (SWF 7): CSS text parsed into one style object per selector, each turned
// into a TextFormat. The player wrote most of its methods in ActionScript: they reach each other
// through `this`, so a movie that replaces one changes the others.
#include "swf/avm1/classes/members.h"
#include "swf/avm1/names.h"
#include "swf/display/classes/support.h"
#include "swf/display/player.h"
#include "swf/display/textformat.h"

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace swf::display {

using avm1::Args;
using avm1::Interpreter;
using avm1::Object;
using avm1::Value;

namespace {

Value member(Interpreter &vm, const Value &o, std::string_view name) {
    return vm.getMember(o, std::string(name));
}

void setMember(Interpreter &vm, const Value &o, std::string_view name, const Value &v) {
    vm.setMember(o, std::string(name), v);
}

Value callOn(Interpreter &vm, const Value &o, std::string_view name, std::vector<Value> args = {}) {
    return vm.callMethod(o, std::string(name), Args(args.data(), args.size()));
}

// What typeof calls "object": no function, no clip.
bool isPlainObject(Interpreter &vm, const Value &v) {
    Object *o = v.object();
    if (!o || o->isFunction())
        return false;
    if (avm1::StageObject *s = o->asStage()) {
        avm1::StageObject *live = vm.liveClip(s);
        return live && !live->isTimeline();
    }
    return true;
}

// x == "text" as the Equals2 action compares a value with a string.
bool equalsText(Interpreter &vm, const Value &x, std::string_view text) {
    Value p = x.isObject() ? vm.toPrimitive(x, false, false) : x;
    if (p.isObject() && !p.object()->asStage())
        return false;
    return avm1::looseEqualsPrimitive(p, Value(std::string(text)), vm.version());
}

Value parseIntOf(Interpreter &vm, const Value &v) {
    Value fn = vm.getMember(Value(vm.global()), "parseInt");
    return vm.call(fn, Value(), Args(&v, 1));
}

// for (p in o) names, in the order the loop visits them.
std::vector<std::string> listed(Interpreter &vm, const Value &o) {
    std::vector<std::string> keys;
    if (Object *obj = o.object())
        keys = vm.enumerate(obj);
    return {keys.rbegin(), keys.rend()};
}

// The object `name` of this sheet's members `_css` or `_styles`, made when it is missing.
Value ensureTable(Interpreter &vm, const Value &t, std::string_view name) {
    Value table = member(vm, t, name);
    if (!vm.toBoolean(table)) {
        table = Value(vm.newScriptObject());
        setMember(vm, t, name, table);
        table = member(vm, t, name);
    }
    return table;
}

// _copy(style): a new object with the listed members of a style object; null for anything else.
Value copyStyle(Interpreter &vm, const Value &, Args a) {
    const Value style = avm1::arg(a, 0);
    if (!isPlainObject(vm, style))
        return Value::null();
    Value copy(vm.newScriptObject());
    for (const std::string &k : listed(vm, style))
        setMember(vm, copy, k, member(vm, style, k));
    return copy;
}

Value clearSheet(Interpreter &vm, const Value &t, Args) {
    setMember(vm, t, "_css", Value(vm.newScriptObject()));
    setMember(vm, t, "_styles", Value(vm.newScriptObject()));
    callOn(vm, t, "update");
    return Value();
}

Value getStyle(Interpreter &vm, const Value &t, Args a) {
    Value style = vm.getMember(member(vm, t, "_css"), vm.toString(avm1::arg(a, 0)));
    return callOn(vm, t, "_copy", {style});
}

Value setStyle(Interpreter &vm, const Value &t, Args a) {
    const Value name = avm1::arg(a, 0);
    Value css = ensureTable(vm, t, "_css");
    vm.setMember(css, vm.toString(name), callOn(vm, t, "_copy", {avm1::arg(a, 1)}));
    callOn(vm, t, "doTransform", {name});
    callOn(vm, t, "update");
    return Value();
}

Value getStyleNames(Interpreter &vm, const Value &t, Args) {
    std::vector<Value> names;
    for (const std::string &k : listed(vm, member(vm, t, "_css")))
        names.push_back(Value(k));
    return Value(static_cast<Object *>(vm.newScriptArray(std::move(names))));
}

Value doTransform(Interpreter &vm, const Value &t, Args a) {
    const std::string name = vm.toString(avm1::arg(a, 0));
    Value styles = ensureTable(vm, t, "_styles");
    Value style = vm.getMember(member(vm, t, "_css"), name);
    vm.setMember(styles, name, callOn(vm, t, "transform", {style}));
    return Value();
}

// transform(style): the TextFormat a style object describes, its CSS names read one by one.
Value transformStyle(Interpreter &vm, const Value &t, Args a) {
    const Value style = avm1::arg(a, 0);
    if (style.isNullish())
        return Value::null();
    Value format = vm.construct(vm.globalClass("TextFormat"), {});
    auto get = [&](std::string_view name) { return member(vm, style, name); };
    auto set = [&](std::string_view name, const Value &v) { setMember(vm, format, name, v); };
    // A two-way switch: the first word sets true, the second false, anything else leaves it.
    auto choice = [&](std::string_view css, std::string_view name, std::string_view on,
                      std::string_view off) {
        Value v = get(css);
        if (equalsText(vm, v, on))
            set(name, Value(true));
        else if (equalsText(vm, v, off))
            set(name, Value(false));
    };
    if (Value v = get("textAlign"); vm.toBoolean(v))
        set("align", v);
    choice("fontWeight", "bold", "bold", "normal");
    if (Value v = get("color"); vm.toBoolean(v)) {
        Value c = callOn(vm, t, "parseColor", {v});
        if (!c.isNullish())
            set("color", c);
    }
    set("display", get("display"));
    if (Value v = get("fontFamily"); vm.toBoolean(v))
        set("font", callOn(vm, t, "parseCSSFontFamily", {v}));
    if (Value v = get("textIndent"); vm.toBoolean(v))
        set("indent", parseIntOf(vm, v));
    choice("fontStyle", "italic", "italic", "normal");
    if (Value v = get("kerning"); equalsText(vm, v, "true"))
        set("kerning", Value(true));
    else if (equalsText(vm, v, "false"))
        set("kerning", Value(false));
    else
        set("kerning", parseIntOf(vm, v));
    if (Value v = get("leading"); vm.toBoolean(v))
        set("leading", parseIntOf(vm, v));
    if (Value v = get("marginLeft"); vm.toBoolean(v))
        set("leftMargin", parseIntOf(vm, v));
    if (Value v = get("letterSpacing"); vm.toBoolean(v))
        set("letterSpacing", parseIntOf(vm, v));
    if (Value v = get("marginRight"); vm.toBoolean(v))
        set("rightMargin", parseIntOf(vm, v));
    if (Value v = get("fontSize"); vm.toBoolean(v)) {
        Value size = parseIntOf(vm, v);
        if (vm.toNumber(size) > 0)
            set("size", size);
    }
    choice("textDecoration", "underline", "underline", "none");
    return format;
}

// parseCSS(text): the styles of the text added to the sheet; false when the text is no CSS.
Value parseCss(Interpreter &vm, const Value &t, Args a) {
    Value result = callOn(vm, t, "parseCSSInternal", {avm1::arg(a, 0)});
    if (result.isNull())
        return Value(false);
    Value css = ensureTable(vm, t, "_css");
    for (const std::string &k : listed(vm, result)) {
        vm.setMember(css, k, callOn(vm, t, "_copy", {member(vm, result, k)}));
        callOn(vm, t, "doTransform", {Value(k)});
    }
    callOn(vm, t, "update");
    return Value(true);
}

Value onLoadNothing(Interpreter &, const Value &, Args) {
    return Value();
}

// onData(text): a loaded text is parsed; `loaded` and onLoad get whether it was CSS.
Value onData(Interpreter &vm, const Value &t, Args a) {
    const Value src = avm1::arg(a, 0);
    if (src.isNullish()) {
        callOn(vm, t, "onLoad", {Value(false)});
        return Value();
    }
    Value ok = callOn(vm, t, "parse", {src});
    setMember(vm, t, "loaded", ok);
    callOn(vm, t, "onLoad", {ok});
    return Value();
}

bool isCssSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The CSS reader: selectors (separated by commas, white space between them only with a comma),
// then `name: value;` declarations up to `}`. A dashed name becomes camel case (font-size:
// fontSize). Each selector gets a fresh object, replacing one of the same name. Any error makes
// the whole text no CSS.
class CssReader {
public:
    CssReader(Interpreter &vm, std::string_view text) : m_vm(vm), m_s(text) {}

    Value read() {
        Value result(m_vm.newObject());
        skipSpace();
        while (m_i < m_s.size()) {
            bool ok;
            if (m_selectors.empty()) {
                ok = selectors(result);
            } else if (m_s[m_i] == '}') {
                m_selectors.clear();
                ++m_i;
                skipSpace();
                ok = true;
            } else {
                ok = declaration();
            }
            if (!ok)
                return Value::null();
        }
        return result;
    }

private:
    void skipSpace() {
        while (m_i < m_s.size() && isCssSpace(m_s[m_i]))
            ++m_i;
    }
    void skipSpaceAndCommas() {
        while (m_i < m_s.size() && (isCssSpace(m_s[m_i]) || m_s[m_i] == ','))
            ++m_i;
    }
    bool atEnd() const { return m_i >= m_s.size(); }

    bool selectors(const Value &result) {
        skipSpaceAndCommas();
        if (!atEnd() && m_s[m_i] == '{')
            return false;
        while (!atEnd() && m_s[m_i] != '{') {
            const std::size_t start = m_i;
            while (!atEnd() && !isCssSpace(m_s[m_i]) && m_s[m_i] != ',' && m_s[m_i] != '{')
                ++m_i;
            const std::string name(m_s.substr(start, m_i - start));
            Object *style = m_vm.newObject();
            if (avm1::Property *old = result.object()->findOwn(name))
                old->flags &= ~avm1::kReadOnly;
            m_vm.setMember(result, name, Value(style));
            m_selectors.push_back(Value(style));
            const std::size_t end = m_i;
            skipSpaceAndCommas();
            // Two names need a comma between them.
            if (!atEnd() && m_s[m_i] != '{' && m_s.substr(end, m_i - end).find(',') == std::string_view::npos)
                return false;
        }
        if (atEnd())
            return false;
        ++m_i;
        const bool spaceAfterBrace = !atEnd() && isCssSpace(m_s[m_i]);
        skipSpace();
        // Before SWF 8 a block of only white space is an error ("{}" is not).
        if (m_vm.version() < 8 && spaceAfterBrace && (atEnd() || m_s[m_i] == '}'))
            return false;
        return true;
    }

    bool declaration() {
        const std::size_t start = m_i;
        while (!atEnd() && m_s[m_i] != ':' && m_s[m_i] != ';')
            ++m_i;
        if (atEnd() || m_s[m_i] == ';')
            return false;
        const std::string name = camelCase(m_s.substr(start, m_i - start));
        ++m_i;
        skipSpace();
        if (atEnd())
            return false;
        const std::size_t vstart = m_i;
        while (!atEnd() && m_s[m_i] != ';' && m_s[m_i] != '}')
            ++m_i;
        if (atEnd())
            return false;
        const Value value(std::string(m_s.substr(vstart, m_i - vstart)));
        if (m_s[m_i] == ';') {
            ++m_i;
            skipSpace();
        }
        for (const Value &style : m_selectors)
            m_vm.setMember(style, name, value);
        return true;
    }

    // "font-size" as "fontSize": a dash before a character goes and the character is raised.
    static std::string camelCase(std::string_view name) {
        std::string out;
        for (std::size_t i = 0; i < name.size(); ++i) {
            if (name[i] == '-' && i + 1 < name.size()) {
                out += static_cast<char>(std::toupper(static_cast<unsigned char>(name[++i])));
                continue;
            }
            out += name[i];
        }
        return out;
    }

    Interpreter &m_vm;
    std::string_view m_s;
    std::size_t m_i = 0;
    std::vector<Value> m_selectors;
};

Value parseCssInternal(Interpreter &vm, const Value &, Args a) {
    const std::string text = nativeString(vm, avm1::arg(a, 0));
    if (!vm.charge(text.size()))
        return Value::null();
    return CssReader(vm, text).read();
}

// The generic CSS families as the player's device fonts; any other name stays.
Value parseCssFontFamily(Interpreter &vm, const Value &, Args a) {
    const std::string name = nativeString(vm, avm1::arg(a, 0));
    if (avm1::iequals(name, "mono"))
        return Value("_typewriter");
    if (avm1::iequals(name, "sans-serif"))
        return Value("_sans");
    if (avm1::iequals(name, "serif"))
        return Value("_serif");
    return Value(name);
}

// "#RRGGBB" as a number; null for anything else. The six characters after '#' are read as a
// C library reads a hexadecimal number (leading space, a sign and "0x" allowed) and must all
// be used.
Value parseColor(Interpreter &vm, const Value &, Args a) {
    const std::string s = nativeString(vm, avm1::arg(a, 0));
    if (s.size() != 7 || s[0] != '#')
        return Value::null();
    std::size_t i = 1;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    if (i + 2 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X') &&
        std::isxdigit(static_cast<unsigned char>(s[i + 2])))
        i += 2;
    const std::size_t digits = i;
    long long n = 0;
    while (i < s.size() && std::isxdigit(static_cast<unsigned char>(s[i]))) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
        n = n * 16 + (c <= '9' ? c - '0' : c - 'a' + 10);
        ++i;
    }
    if (i == digits || i != s.size())
        return Value::null();
    return Value(static_cast<double>(negative ? -n : n));
}

// Text fields are not restyled from sheets, so there is nothing to tell them.
Value updateNothing(Interpreter &, const Value &, Args) {
    return Value();
}

constexpr std::uint16_t kFlags = avm1::kDontEnum | avm1::kDontDelete;

constexpr avm1::Member kPrototype[] = {
    avm1::scripted("_copy", copyStyle, kFlags, 7),
    avm1::scripted("clear", clearSheet, kFlags, 7),
    avm1::scripted("getStyle", getStyle, kFlags, 7),
    avm1::scripted("setStyle", setStyle, kFlags, 7),
    avm1::scripted("getStyleNames", getStyleNames, kFlags, 7),
    avm1::scripted("doTransform", doTransform, kFlags, 7),
    avm1::scripted("transform", transformStyle, kFlags, 7),
    avm1::scripted("parseCSS", parseCss, kFlags, 7),
    avm1::method("load", avm1::loadNative, kFlags, 7),
    avm1::scripted("onLoad", onLoadNothing, kFlags, 7),
    avm1::scripted("onData", onData, kFlags, 7),
    avm1::method("update", updateNothing, kFlags, 7),
    avm1::method("parseCSSInternal", parseCssInternal, kFlags, 7),
    avm1::method("parseCSSFontFamily", parseCssFontFamily, kFlags, 7),
    avm1::method("parseColor", parseColor, kFlags, 7),
};

} // namespace

void Player::installStyleSheetClass() {
    Interpreter &vm = *m_vm;
    Object *textField = vm.getMember(Value(vm.global()), "TextField").object();
    if (!textField)
        return;
    Object *proto = vm.newObject();
    avm1::NativeFunction *ctor =
        vm.defineClass({}, proto, [](Interpreter &, const Value &t, Args) { return t; });
    avm1::defineMembers(vm, proto, kPrototype);
    // parse is the same function as parseCSS.
    proto->setOwn("parse", proto->findOwn("parseCSS")->value, kFlags | avm1::kSwf7);
    // The whole prototype, its link and constructor too, is of SWF 7.
    for (const char *name : {"__proto__", "constructor"})
        if (avm1::Property *p = proto->findOwn(name))
            p->flags |= avm1::kSwf7;
    textField->setOwn("StyleSheet", Value(static_cast<Object *>(ctor)), kFlags | avm1::kSwf7);
}

} // namespace swf::display
