// TextFormat: members with native accessors that convert what scripts store, and the format a
// text field keeps.
#include "swf/display/textformat.h"

#include "swf/avm1/names.h"
#include "swf/display/classes/support.h"
#include "swf/display/player.h"

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <span>
#include <utility>

namespace swf::display {

using avm1::Args;
using avm1::Interpreter;
using avm1::Object;
using avm1::Value;

namespace {

constexpr std::string_view kMemberNames[kFormatMembers] = {
    "align",  "blockIndent", "bold",    "bullet",    "color",      "display",       "font",
    "indent", "italic",      "kerning", "leading",   "leftMargin", "letterSpacing", "rightMargin",
    "size",   "tabStops",    "target",  "underline", "url"};

// The constructor's arguments, in order.
constexpr FormatMember kConstructorOrder[] = {
    kFormatFont,        kFormatSize,   kFormatColor,  kFormatBold,  kFormatItalic,
    kFormatUnderline,   kFormatUrl,    kFormatTarget, kFormatAlign, kFormatLeftMargin,
    kFormatRightMargin, kFormatIndent, kFormatLeading};

enum class Kind { Boolean, Number, NonNegative, Margin, Real, Colour, String, Align, Display, TabStops };

Kind kindOf(std::size_t m) {
    switch (m) {
    case kFormatBold:
    case kFormatBullet:
    case kFormatItalic:
    case kFormatUnderline:
    case kFormatKerning:
        return Kind::Boolean;
    case kFormatSize:
        return Kind::Number;
    case kFormatLeftMargin:
    case kFormatRightMargin:
        return Kind::Margin;
    case kFormatLetterSpacing:
        return Kind::Real;
    case kFormatColor:
        return Kind::Colour;
    case kFormatFont:
    case kFormatTarget:
    case kFormatUrl:
        return Kind::String;
    case kFormatAlign:
        return Kind::Align;
    case kFormatDisplay:
        return Kind::Display;
    case kFormatTabStops:
        return Kind::TabStops;
    default:
        return Kind::NonNegative;
    }
}

// A number cut to a whole number as SWF 8 TextFormat members take it: as the machine's conversion
// does, which gives -2147483648 for NaN, the infinities and anything past 32 bits.
std::int32_t machineInt(double n) {
    if (std::isnan(n) || n >= 2147483648.0 || n <= -2147483649.0)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(n);
}

// A whole-number member: before SWF 8 the script conversion, negatives raised to 0 unless
// `negatives`; from SWF 8 the machine's, which keeps negatives.
std::int32_t wholeNumber(Interpreter &vm, double n, bool negatives) {
    if (vm.version() >= 8)
        return machineInt(n);
    return negatives ? avm1::toInt32(n) : std::max(0, avm1::toInt32(n));
}

// What storing `v` in member `m` does. Every stored value but undefined and null is converted to
// a number twice and to a string once before the member takes its own conversion.
void store(Interpreter &vm, TextFormatValues &f, std::size_t m, const Value &v) {
    const Kind kind = kindOf(m);
    if (v.isNullish()) {
        // Alignment and display keep what they have.
        if (kind == Kind::TabStops || (kind != Kind::Align && kind != Kind::Display))
            f.values[m] = Value::null();
        if (kind == Kind::TabStops)
            f.tabStops.clear();
        if (kind == Kind::Display)
            f.values[m] = Value("block");
        return;
    }
    // The numbers of SWF 8 (its whole numbers and letterSpacing) are the second; the colour, and
    // every number before SWF 8, the first.
    const double first = vm.toNumber(v);
    const double second = vm.toNumber(v);
    const double n = vm.version() >= 8 ? second : first;
    const std::string s = nativeString(vm, v);
    switch (kind) {
    case Kind::Boolean:
        // The movie's own conversion: before SWF 7 a string counts by its number.
        f.values[m] = Value(vm.toBoolean(v));
        break;
    case Kind::Number:
        f.values[m] = Value(wholeNumber(vm, n, true));
        break;
    case Kind::NonNegative:
        f.values[m] = Value(wholeNumber(vm, n, false));
        break;
    case Kind::Margin:
        // From SWF 8 the margins stay at 0 for NaN and below it.
        if (vm.version() >= 8)
            f.values[m] = Value(std::isnan(n) ? 0 : machineInt(std::max(0.0, n)));
        else
            f.values[m] = Value(std::max(0, avm1::toInt32(n)));
        break;
    case Kind::Real:
        f.values[m] = Value(n);
        break;
    case Kind::Colour:
        f.values[m] = Value(static_cast<double>(avm1::toUint32(first)));
        break;
    case Kind::String:
        f.values[m] = Value(s);
        break;
    case Kind::Align:
        for (const char *a : {"left", "center", "right", "justify"})
            if (avm1::iequals(s, a))
                f.values[m] = Value(a);
        break;
    case Kind::Display: {
        const std::string d = nativeString(vm, v);
        f.values[m] = Value(d == "none" || d == "inline" ? d : std::string("block"));
        break;
    }
    case Kind::TabStops: {
        // A list: the characters of a string, the elements of anything with a length, nothing of
        // other values. An empty list leaves a format without tab stops without them.
        const bool had = !f.values[m].isNull();
        f.tabStops.clear();
        if (v.isObject()) {
            const double len = vm.toNumber(vm.getMember(v, "length"));
            const int count = std::isfinite(len) && len > 0 ? static_cast<int>(std::min(len, 10000.0)) : 0;
            for (int i = 0; i < count; ++i)
                f.tabStops.push_back(wholeNumber(vm, vm.toNumber(vm.getMember(v, std::to_string(i))), true));
        } else if (v.isString()) {
            // Each character is a stop that is no number.
            f.tabStops.assign(avm1::stringLength(v.string(), vm.version()),
                              wholeNumber(vm, avm1::kNaN, true));
        }
        f.values[m] = had || !f.tabStops.empty() ? Value(true) : Value::null();
        break;
    }
    }
}

Value loadMember(Interpreter &vm, const TextFormatValues &f, std::size_t m) {
    if (m != kFormatTabStops || f.values[m].isNull())
        return f.values[m];
    std::vector<Value> stops;
    for (std::int32_t t : f.tabStops)
        stops.push_back(Value(t));
    return Value(static_cast<Object *>(vm.newArray(std::move(stops))));
}

TextFormatObject *asFormat(const Value &v) {
    Object *o = v.object();
    return o ? dynamic_cast<TextFormatObject *>(o) : nullptr;
}

// The live text field a method is called on.
EditText *fieldOf(Interpreter &vm, const Value &t) {
    Object *o = t.object();
    return o && o->asStage() ? dynamic_cast<EditText *>(static_cast<Object *>(vm.liveClip(o->asStage())))
                             : nullptr;
}
// The range of characters the first arguments name: none, the whole text; one, that
// character; two, from the first up to the second. Starts before the text count from its
// start, ends past it stop at its end; a single position outside the text names nothing.
void range(Interpreter &vm, EditText &field, Args a, std::size_t count, std::size_t &begin,
           std::size_t &end) {
    const std::size_t len = field.textLength();
    begin = 0;
    end = len;
    if (count == 0)
        return;
    const std::int32_t b = vm.toInt32(a[0]);
    if (count == 1) {
        if (b < 0) {
            end = 0;
            return;
        }
        begin = static_cast<std::size_t>(b);
        end = begin + 1;
        return;
    }
    const std::int32_t e = vm.toInt32(a[1]);
    begin = static_cast<std::size_t>(std::max(b, 0));
    end = e < 0 ? 0 : std::min(static_cast<std::size_t>(e), len);
}

// kerning and letterSpacing came with SWF 8: older movies' formats do not have them at all.
constexpr std::uint8_t sinceOf(std::size_t m) {
    return m == kFormatKerning || m == kFormatLetterSpacing ? 8 : 0;
}

// The members of a TextFormat, each an accessor of the format the object keeps.
template <std::size_t m> Value formatGet(Interpreter &vm, const Value &t, Args) {
    TextFormatObject *f = asFormat(t);
    return f ? loadMember(vm, f->format, m) : Value();
}

template <std::size_t m> Value formatSet(Interpreter &vm, const Value &t, Args a) {
    if (TextFormatObject *f = asFormat(t))
        store(vm, f->format, m, avm1::arg(a, 0));
    return Value();
}

template <std::size_t... m>
constexpr std::array<avm1::Member, sizeof...(m)> formatAccessors(std::index_sequence<m...>) {
    return {avm1::accessor(kMemberNames[m], formatGet<m>, formatSet<m>, 0)...};
}

constexpr auto kFormatAccessors = formatAccessors(std::make_index_sequence<kFormatMembers>{});

} // namespace

std::string nativeString(Interpreter &vm, const Value &v) {
    Object *o = v.object();
    if (!o || o->asStage() || o->isFunction())
        return vm.toString(v);
    const Value r = vm.callMethod(v, "toString", {});
    return r.isString() ? std::string(r.string()) : std::string("[type Object]");
}

bool isParagraphMember(std::size_t member) {
    switch (member) {
    case kFormatAlign:
    case kFormatBlockIndent:
    case kFormatBullet:
    case kFormatIndent:
    case kFormatLeading:
    case kFormatLeftMargin:
    case kFormatRightMargin:
    case kFormatTabStops:
        return true;
    default:
        return false;
    }
}

bool sameMember(const Value &a, const Value &b) {
    if (a.type() != b.type())
        return false;
    switch (a.type()) {
    case avm1::Type::Boolean:
        return a.boolean() == b.boolean();
    case avm1::Type::Number:
        return a.number() == b.number();
    case avm1::Type::String:
        return a.string() == b.string();
    case avm1::Type::Object:
        return a.object() == b.object();
    default:
        return true;
    }
}

std::string_view formatMemberName(std::size_t member) {
    return member < kFormatMembers ? kMemberNames[member] : std::string_view();
}

TextFormatValues::TextFormatValues() {
    values.fill(Value::null());
    values[kFormatDisplay] = Value("block");
}

void TextFormatValues::merge(const TextFormatValues &other) {
    for (std::size_t m = 0; m < kFormatMembers; ++m) {
        if (other.values[m].isNull())
            continue;
        values[m] = other.values[m];
        if (m == kFormatTabStops)
            tabStops = other.tabStops;
    }
}

void Player::installTextFormatClass() {
    Interpreter &vm = *m_vm;
    Object *proto = vm.newObject();
    auto ctor = std::make_shared<Object *>(nullptr);
    *ctor = vm.defineClass(
        "TextFormat", proto,
        [ctor](Interpreter &vm, const Value &t, Args a) {
            // Each construction gives the class's prototype of the moment its accessors, once.
            if (Object *p = vm.getMember(Value(*ctor), "prototype").object(); p && !p->findOwn("align"))
                for (std::size_t m = 0; m < kFormatMembers; ++m)
                    if (sinceOf(m) <= vm.movieVersion())
                        avm1::defineMembers(vm, p, std::span(&kFormatAccessors[m], 1));
            TextFormatObject *self = asFormat(t);
            if (!self)
                return Value();
            // A bare native on each instance: no prototype, no constructor.
            auto *extent =
                vm.heap().make<avm1::NativeFunction>(nullptr, [](Interpreter &vm, const Value &, Args) {
                    Object *r = vm.newObject();
                    for (const char *n :
                         {"width", "height", "ascent", "descent", "textFieldWidth", "textFieldHeight"})
                        r->setOwn(n, Value(0));
                    return Value(r);
                });
            self->setOwn("getTextExtent", Value(static_cast<Object *>(extent)));
            for (std::size_t i = 0; i < std::size(kConstructorOrder) && i < a.size(); ++i)
                store(vm, self->format, kConstructorOrder[i], a[i]);
            return t;
        },
        [](Interpreter &vm) -> Object * { return vm.heap().make<TextFormatObject>(vm.protos().object); });
    m_textFormatClass = *ctor;
}

Value Player::newTextFormat(const TextFormatValues &values) {
    if (!m_textFormatClass)
        return Value();
    Value v = m_vm->construct(Value(m_textFormatClass), {});
    if (TextFormatObject *f = asFormat(v))
        f->format = values;
    return v;
}

void Player::installTextFieldFormats() {
    static constexpr avm1::Member kMembers[] = {
        displayMethod("setTextFormat",
                      [](Interpreter &vm, const Value &t, Args a) {
                          Player *player = &playerOf(vm);
                          EditText *field = fieldOf(vm, t);
                          TextFormatObject *f =
                              a.empty() ? nullptr : asFormat(a[std::min<std::size_t>(a.size() - 1, 2)]);
                          if (!field || !f)
                              return Value();
                          std::size_t begin = 0, end = 0;
                          range(vm, *field, a, std::min<std::size_t>(a.size() - 1, 2), begin, end);
                          field->applyFormat(begin, end, f->format);
                          player->markChanged();
                          return Value();
                      }),
        displayMethod("getTextFormat",
                      [](Interpreter &vm, const Value &t, Args a) {
                          Player *player = &playerOf(vm);
                          EditText *field = fieldOf(vm, t);
                          if (!field)
                              return Value();
                          if (a.empty() && field->textLength() == 0)
                              return player->newTextFormat(field->newTextFormat());
                          std::size_t begin = 0, end = 0;
                          range(vm, *field, a, std::min<std::size_t>(a.size(), 2), begin, end);
                          return player->newTextFormat(field->textFormat(begin, end));
                      }),
        displayMethod("setNewTextFormat",
                      [](Interpreter &vm, const Value &t, Args a) {
                          Player *player = &playerOf(vm);
                          EditText *field = fieldOf(vm, t);
                          TextFormatObject *f = a.empty() ? nullptr : asFormat(a[0]);
                          if (!field || !f)
                              return Value();
                          field->setNewTextFormat(f->format);
                          player->markChanged();
                          return Value();
                      }),
        displayMethod("getNewTextFormat",
                      [](Interpreter &vm, const Value &t, Args) {
                          Player *player = &playerOf(vm);
                          EditText *field = fieldOf(vm, t);
                          return field ? player->newTextFormat(field->newTextFormat()) : Value();
                      }),
        // replaceText came with Flash Player 7. The text between two positions of the text (the end
        // stops at the text's end) gives way to new text in the new text format.
        displayMethod(
            "replaceText",
            [](Interpreter &vm, const Value &t, Args a) {
                EditText *field = fieldOf(vm, t);
                if (!field || a.size() < 3)
                    return Value();
                const std::int32_t b = vm.toInt32(a[0]), e = vm.toInt32(a[1]);
                const std::size_t len = field->textLength();
                if (b < 0 || e < b || static_cast<std::size_t>(b) > len)
                    return Value();
                field->replaceText(static_cast<std::size_t>(b), static_cast<std::size_t>(e),
                                   avm1::toUtf16(nativeString(vm, a[2])));
                return Value();
            },
            7),
    };
    avm1::defineMembers(*m_vm, m_vm->protos().textField, kMembers);
}

} // namespace swf::display
