// AVM1 values and the conversions of primitives, which depend on the SWF version of the code.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace swf::avm1 {

class Object;
class NameTable;

// The counted text block string values share (see Value). A block of an interned name is a Name.
struct TextBlock {
    std::uint32_t refs;
    bool interned = false;
    std::string text;
};

// A property name interned in its heap's table (object.h): one record per distinct text, which
// knows the form case-insensitive objects compare (`folded`, the record of the folded text; the
// record itself when the text is folded already). String values made from a name share its block,
// so a lookup with such a value finds the record without hashing the text again. The text of a
// name never changes (appends to it make a new block).
struct Name : TextBlock {
    NameTable *table = nullptr; // nullptr when the name is in no table (or the table is gone)
    Name *folded = nullptr;     // counted by this name unless it is this name
    std::uint32_t hash = 0;     // of the text
    bool plain = false;         // no path separator ('/', ':', '.') in the text: no variable path
};
// Frees a name whose last reference went (and takes it out of its table).
void destroyName(Name *n) noexcept;

enum class Type : std::uint8_t { Undefined, Null, Boolean, Number, String, Object };

// Strings are UTF-8.
class Value {
public:
    Value() = default;
    Value(bool b) : m_type(Type::Boolean), m_bool(b) {}
    Value(double n) : m_type(Type::Number), m_number(n) {}
    Value(int n) : m_type(Type::Number), m_number(n) {}
    Value(std::string s)
        : m_type(Type::String), m_length(static_cast<std::uint32_t>(s.size())),
          m_text(s.empty() ? nullptr : new Text{1, false, std::move(s)}) {}
    Value(std::string_view s)
        : m_type(Type::String), m_length(static_cast<std::uint32_t>(s.size())),
          m_text(s.empty() ? nullptr : new Text{1, false, std::string(s)}) {}
    // A string value sharing the block of an interned name (the empty name has none).
    explicit Value(Name *n)
        : m_type(Type::String), m_length(n ? static_cast<std::uint32_t>(n->text.size()) : 0),
          m_text(n && !n->text.empty() ? n : nullptr) {
        if (m_text)
            ++m_text->refs;
    }
    Value(const char *s) : Value(std::string_view(s)) {}
    Value(Object *o) : m_type(o ? Type::Object : Type::Null), m_object(o) {}
    Value(const Value &o) : m_type(o.m_type), m_hole(o.m_hole), m_length(o.m_length) {
        copyPayload(o);
        if (m_type == Type::String && m_text)
            ++m_text->refs;
    }
    Value(Value &&o) noexcept : m_type(o.m_type), m_hole(o.m_hole), m_length(o.m_length) {
        copyPayload(o);
        o.m_type = Type::Undefined;
    }
    Value &operator=(const Value &o) {
        if (this != &o) {
            Value copy(o);
            swap(copy);
        }
        return *this;
    }
    Value &operator=(Value &&o) noexcept {
        if (this != &o) {
            release();
            m_type = o.m_type;
            m_hole = o.m_hole;
            m_length = o.m_length;
            copyPayload(o);
            o.m_type = Type::Undefined;
        }
        return *this;
    }
    ~Value() { release(); }
    void swap(Value &o) noexcept {
        std::swap(m_type, o.m_type);
        std::swap(m_hole, o.m_hole);
        std::swap(m_length, o.m_length);
        unsigned char mine[sizeof m_number];
        std::memcpy(mine, &m_number, sizeof m_number);
        std::memcpy(static_cast<void *>(&m_number), &o.m_number, sizeof m_number);
        std::memcpy(static_cast<void *>(&o.m_number), mine, sizeof m_number);
    }
    static Value null() {
        Value v;
        v.m_type = Type::Null;
        return v;
    }
    // An array slot that was never written: reads as undefined, is no key of the array.
    static Value hole() {
        Value v;
        v.m_hole = true;
        return v;
    }
    bool isHole() const { return m_hole; }

    Type type() const { return m_type; }
    bool isUndefined() const { return m_type == Type::Undefined; }
    bool isNull() const { return m_type == Type::Null; }
    bool isNullish() const { return m_type == Type::Undefined || m_type == Type::Null; }
    bool isBoolean() const { return m_type == Type::Boolean; }
    bool isNumber() const { return m_type == Type::Number; }
    bool isString() const { return m_type == Type::String; }
    bool isObject() const { return m_type == Type::Object; }
    bool isPrimitive() const { return m_type != Type::Object; }

    bool boolean() const { return m_bool; }
    double number() const { return m_number; }
    // The text of a string value. The view stays valid while the value lives: text is never
    // changed, only extended past the ends of the values that share it.
    std::string_view string() const {
        return m_type == Type::String && m_text ? std::string_view(m_text->text.data(), m_length)
                                                : std::string_view();
    }
    // left + right, for string values that grow by appending: when left ends where its block's
    // text ends and the block has room, right is written after it and the result shares the
    // block; otherwise the result gets a new block with room to grow. Either way an append costs
    // the appended characters, not the whole text, most of the time.
    static Value concat(const Value &left, std::string_view right);
    // The interned name whose block this string value shares, if any.
    const Name *name() const {
        return m_type == Type::String && m_text && m_text->interned && m_length == m_text->text.size()
                   ? static_cast<const Name *>(m_text)
                   : nullptr;
    }
    Object *object() const { return m_type == Type::Object ? m_object : nullptr; }

private:
    // Text is shared by every copy of a value, so copying a string value (a push, a variable
    // read, an argument) costs a count, not the characters. A value is its block's first
    // m_length characters; appends may extend the block past them (concat). Values belong to one
    // interpreter and never cross threads, so the count is a plain integer. The empty string
    // has no block.
    using Text = TextBlock;
    // The payload's bytes, whichever member is live.
    void copyPayload(const Value &o) noexcept {
        std::memcpy(static_cast<void *>(&m_number), &o.m_number, sizeof m_number);
    }
    void release() noexcept {
        if (m_type == Type::String && m_text && --m_text->refs == 0) {
            if (m_text->interned)
                destroyName(static_cast<Name *>(m_text));
            else
                delete m_text;
        }
    }

    Type m_type = Type::Undefined;
    bool m_hole = false;
    std::uint32_t m_length = 0; // of a string
    union {
        bool m_bool;
        double m_number = 0;
        Object *m_object;
        Text *m_text;
    };
};
static_assert(sizeof(double) >= sizeof(void *), "a value copies its payload as the bytes of m_number");

// Number to text as the player prints it: up to 15 significant digits, exponent form from 1e15
// and below 1e-5.
std::string numberToString(double n);
// Number to text in a radix 2..36 (Number.prototype.toString).
std::string numberToRadixString(double n, int radix);

// Conversions of primitive values (objects are converted by the interpreter, which may call
// valueOf/toString; here an object counts as NaN / "[object Object]" / true).
double toNumber(const Value &v, int version);
double stringToNumber(std::string_view s, int version);
std::string toString(const Value &v, int version);
bool toBoolean(const Value &v, int version);
std::int32_t toInt32(double n);
std::uint32_t toUint32(double n);
// parseFloat-like numeric prefix; NaN when there is none.
double parseFloatPrefix(std::string_view s);

// Abstract equality of two primitives (Equals2) and strict equality of any two values.
bool looseEqualsPrimitive(const Value &a, const Value &b, int version);
bool strictEquals(const Value &a, const Value &b);

// Length in UTF-16 code units in every version: the text of a SWF 5 movie has a character per
// byte of the file.
std::size_t stringLength(std::string_view s, int version);

// UTF-8 <-> UTF-16 helpers for String methods.
std::u16string toUtf16(std::string_view s);
std::string fromUtf16(std::u16string_view s);
std::string codePointToUtf8(std::uint32_t cp);

// The character AsciiToChar, MBAsciiToChar and String.fromCharCode make of a code: from SWF 6 the
// UTF-16 unit; before, a byte: the low byte of the code, or with `multibyte` a code past 0xFF as
// its two bytes, high first. A zero byte ends the text there.
std::string charFromCode(std::uint32_t code, int version, bool multibyte);

const char *typeName(Type t);

// Names compared without case as the player does: ASCII, and beyond it the letters of the Latin,
// Greek, Cyrillic and Armenian scripts and the full-width Latin letters (none added after
// Unicode 3.2).
std::uint32_t foldCase(std::uint32_t cp);
std::string foldCase(std::string_view name);
bool namesEqual(std::string_view a, std::string_view b);

} // namespace swf::avm1
