/*
 * Converts and compares script values: number formatting, string-to-number parsing, the ToNumber,
 * ToString, ToBoolean and ToInt32 conversions, loose and strict equality, UTF-8 and UTF-16
 * transcoding, and case folding for names. A version number goes into most conversions, and
 * versions up to 4, then 5, 6 and 7 each change results; for example, undefined becomes NaN as a
 * number only from version 7. Value::concat grows a string in place when its buffer has room.
 * namesEqual settles ASCII names by fast byte checks and falls back to foldCase on both names.
 */
#include "swf/avm1/value.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace swf::avm1 {

Value Value::concat(const Value &left, std::string_view right) {
    const std::string_view l = left.string();
    // Appending empty text returns the left value itself when it is a string, or a new string of
    // its text otherwise. In this case no buffer is grown.
    if (right.empty())
        return left.isString() ? left : Value(l);
    if (l.size() + right.size() > std::numeric_limits<std::uint32_t>::max())
        return Value(std::string(l) + std::string(right)); // past what a value holds: callers cap far below
    Value out;
    out.m_type = Type::String;
    out.m_length = static_cast<std::uint32_t>(l.size() + right.size());
    Text *t = left.isString() ? left.m_text : nullptr;
    // The in-place path needs a buffer that is not interned, whose whole text is the left value,
    // and that has enough spare capacity. The text is then appended, the reference count raised,
    // and the result shares the same Text. Older values that view the shorter prefix keep their
    // own lengths, so they still read only their part.
    if (t && !t->interned && t->text.size() == l.size() &&
        t->text.capacity() - t->text.size() >= right.size()) {
        t->text.append(right); // within capacity: no byte of a shared view moves
        ++t->refs;
        out.m_text = t;
        return out;
    }
    std::string text;
    // The new buffer reserves at least twice the left length, so later concatenations onto the
    // result can take the in-place path. For example, 10 characters plus 3 reserves 20.
    text.reserve(std::max<std::size_t>(out.m_length, l.size() * 2));
    text.append(l).append(right);
    // The new Text starts with one reference, which out owns.
    out.m_text = new Text{1, false, std::move(text)};
    return out;
}

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
} // namespace

std::string numberToString(double n) {
    if (std::isnan(n))
        return "NaN";
    if (std::isinf(n))
        return n > 0 ? "Infinity" : "-Infinity";
    if (n == 0)
        return "0";
    // An integral value below 2^31 in magnitude prints as a plain integer. For example, 1e9 gives
    // "1000000000" instead of taking the exponent path below.
    if (n == std::trunc(n) && std::fabs(n) < 2147483648.0) {
        char buf[16];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<std::int64_t>(n));
        return std::string(buf, end);
    }
    char buf[64];
    // Prints 15 significant digits, one before the point and 14 after, in exponent form, which the
    // code below reshapes.
    std::snprintf(buf, sizeof buf, "%.14e", n);
    // buf: [-]d.dddddddddddddde[+-]xx
    std::string s(buf);
    // The 15 digits are rounded, unless the rounded decimal would lie past the largest number:
    // then they are cut (the largest number prints with its last digit rounded down).
    if (std::isinf(std::strtod(buf, nullptr))) {
        std::snprintf(buf, sizeof buf, "%.20e", n);
        std::string longer(buf);
        std::size_t keep = (longer[0] == '-' ? 1 : 0) + 16; // sign, digit, point and 14 digits
        s = longer.substr(0, keep) + longer.substr(longer.find('e'));
    }
    bool neg = s[0] == '-';
    if (neg)
        s.erase(0, 1);
    std::size_t e = s.find('e');
    int exp = std::atoi(s.c_str() + e + 1);
    // digits holds the significand without its point, with trailing zeros removed. For example,
    // 2.50000000000000e+00 becomes "25" with exp 0.
    std::string digits = s.substr(0, 1) + s.substr(2, e - 2);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    std::string out = neg ? "-" : "";
    // Exponent form is used from 1e15 up and below 1e-5. For example, 1.5e-7 prints "1.5e-7", and
    // 123456789012345678 prints "1.23456789012346e+17".
    if (exp >= 15 || exp < -5) {
        out += digits[0];
        if (digits.size() > 1)
            out += "." + digits.substr(1);
        out += exp > 0 ? "e+" : "e-";
        out += std::to_string(std::abs(exp));
    } else if (exp < 0) {
        // A small fraction gets -exp-1 zeros after the point. For example, 0.00012 has exp -4 and
        // digits "12", which gives "0.000" followed by "12".
        out += "0." + std::string(-exp - 1, '0') + digits;
    } else {
        // When the digits do not reach past the units place, zeros pad the number, so 5e12 gives
        // "5" followed by 12 zeros. Otherwise the point goes after exp+1 digits, so 12.5 (exp 1,
        // digits "125") gives "12.5".
        if (static_cast<int>(digits.size()) <= exp + 1) {
            out += digits + std::string(exp + 1 - digits.size(), '0');
        } else {
            out += digits.substr(0, exp + 1) + "." + digits.substr(exp + 1);
        }
    }
    return out;
}

std::string numberToRadixString(double n, int radix) {
    if (radix == 10 || radix < 2 || radix > 36)
        return numberToString(n);
    if (std::isnan(n))
        return "NaN";
    if (std::isinf(n))
        return n > 0 ? "Infinity" : "-Infinity";
    // Other radixes print the value truncated and wrapped to a signed 32-bit integer. For example,
    // 255.9 in radix 16 gives "ff", and 4294967295 gives "-1".
    std::int32_t v = toInt32(n);
    bool neg = v < 0;
    // Negating through unsigned arithmetic keeps the smallest int32 representable: -2147483648
    // becomes 2147483648 as an unsigned value.
    std::uint32_t u = neg ? std::uint32_t(0) - std::uint32_t(v) : std::uint32_t(v);
    std::string s;
    // The do-while loop emits at least one digit, so zero gives "0".
    do {
        int d = static_cast<int>(u % radix);
        s.insert(s.begin(), static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10));
        u /= radix;
    } while (u);
    return neg ? "-" + s : s;
}

// Reads the longest leading decimal number after white space. It gives NaN when no digit appears
// before or after the point; for example, "  3.5abc" gives 3.5 and ".e5" gives NaN.
double parseFloatPrefix(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && isSpace(s[i]))
        ++i;
    std::size_t start = i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    std::size_t digitsStart = i;
    while (i < s.size() && isDigit(s[i]))
        ++i;
    bool any = i > digitsStart;
    if (i < s.size() && s[i] == '.') {
        ++i;
        std::size_t f = i;
        while (i < s.size() && isDigit(s[i]))
            ++i;
        any = any || i > f;
    }
    if (!any)
        return kNaN;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            ++j;
        std::size_t k = j;
        while (k < s.size() && isDigit(s[k]))
            ++k;
        // An exponent is taken only when at least one digit follows it, so "2e" and "2e+" both
        // parse as 2.
        if (k > j)
            i = k;
    }
    // strtod sees only the characters accepted above, so forms the scan rejected, such as "0x1A"
    // (read as 0) or "inf", cannot get through.
    return std::strtod(std::string(s.substr(start, i - start)).c_str(), nullptr);
}

double stringToNumber(std::string_view s, int version) {
    // Up to version 4 a string converts by its numeric prefix, and a string without one becomes 0.
    // For example, "12px" gives 12 and "abc" gives 0.
    if (version <= 4) {
        double d = parseFloatPrefix(s);
        return std::isnan(d) ? 0 : d;
    }
    std::size_t i = 0;
    while (i < s.size() && isSpace(s[i]))
        ++i;
    std::string_view t = s.substr(i);
    // From version 5 an empty or all-white-space string is NaN.
    if (t.empty())
        return kNaN;
    if (version >= 6) {
        // Hexadecimal only without leading white space (" 0x2" is no number).
        if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
            if (i > 0)
                return kNaN;
            std::uint32_t v = 0;
            // A sign may follow the prefix.
            bool negHex = t.size() > 3 && t[2] == '-';
            bool signed_ = t.size() > 3 && (t[2] == '-' || t[2] == '+');
            for (std::size_t k = signed_ ? 3 : 2; k < t.size(); ++k) {
                char c = t[k];
                int d;
                if (isDigit(c))
                    d = c - '0';
                else if (c >= 'a' && c <= 'f')
                    d = c - 'a' + 10;
                else if (c >= 'A' && c <= 'F')
                    d = c - 'A' + 10;
                else
                    return kNaN;
                v = v * 16 + d;
            }
            // The accumulated value wraps modulo 2^32 and is then read as a signed 32-bit value.
            // For example, "0xFFFFFFFF" gives -1 and "0x-10" gives -16, while "0x" alone falls
            // through to the decimal path and becomes NaN.
            return negHex ? -static_cast<double>(static_cast<std::int32_t>(v)) : static_cast<std::int32_t>(v);
        }
        std::string_view o = t;
        bool neg = false;
        if (!o.empty() && (o[0] == '-' || o[0] == '+')) {
            neg = o[0] == '-';
            o = o.substr(1);
        }
        // Octal only without leading white space (" 010" is ten).
        if (i == 0 && o.size() > 1 && o[0] == '0') {
            // The octal value also wraps to a signed 32-bit integer. For example, "010" gives 8
            // and "-010" gives -8, while "019" is not octal and parses below as decimal 19.
            bool octal = true;
            for (char c : o)
                if (c < '0' || c > '7')
                    octal = false;
            if (octal) {
                std::uint32_t v = 0;
                for (char c : o)
                    v = v * 8 + (c - '0');
                double r = static_cast<std::int32_t>(v);
                return neg ? -r : r;
            }
        }
    }
    // On the decimal path the whole string after leading white space must be a number. For
    // example, "12 " and "12px" are NaN from version 5.
    std::size_t k = 0;
    if (k < t.size() && (t[k] == '+' || t[k] == '-'))
        ++k;
    std::size_t d0 = k;
    while (k < t.size() && isDigit(t[k]))
        ++k;
    bool any = k > d0;
    if (k < t.size() && t[k] == '.') {
        ++k;
        std::size_t f = k;
        while (k < t.size() && isDigit(t[k]))
            ++k;
        any = any || k > f;
    }
    if (!any)
        return kNaN;
    if (k < t.size() && (t[k] == 'e' || t[k] == 'E')) {
        ++k;
        if (k < t.size() && (t[k] == '+' || t[k] == '-'))
            ++k;
        std::size_t e0 = k;
        while (k < t.size() && isDigit(t[k]))
            ++k;
        // An 'e' with no exponent digits makes the whole string NaN here, unlike in
        // parseFloatPrefix.
        if (k == e0)
            return kNaN;
    }
    if (k != t.size())
        return kNaN;
    return std::strtod(std::string(t).c_str(), nullptr);
}

double toNumber(const Value &v, int version) {
    switch (v.type()) {
    // Undefined and null become 0 before version 7 and NaN from 7. An object becomes 0 only up to
    // version 4 and NaN afterwards.
    case Type::Undefined:
    case Type::Null:
        return version >= 7 ? kNaN : 0;
    case Type::Boolean:
        return v.boolean() ? 1 : 0;
    case Type::Number:
        return v.number();
    case Type::String:
        return stringToNumber(v.string(), version);
    case Type::Object:
        return version <= 4 ? 0 : kNaN;
    }
    return kNaN;
}

std::string toString(const Value &v, int version) {
    switch (v.type()) {
    case Type::Undefined:
        // Before version 7 undefined converts to the empty string.
        return version >= 7 ? "undefined" : "";
    case Type::Null:
        return "null";
    case Type::Boolean:
        if (version <= 4)
            return v.boolean() ? "1" : "0";
        return v.boolean() ? "true" : "false";
    case Type::Number:
        return numberToString(v.number());
    case Type::String:
        return std::string(v.string());
    case Type::Object:
        // In this function every object converts to this fixed text, whatever it holds.
        return "[object Object]";
    }
    return {};
}

bool toBoolean(const Value &v, int version) {
    switch (v.type()) {
    case Type::Undefined:
    case Type::Null:
        return false;
    case Type::Boolean:
        return v.boolean();
    case Type::Number:
        return v.number() != 0 && !std::isnan(v.number());
    case Type::String: {
        // From version 7 a string is true when it is non-empty. Earlier it goes through
        // stringToNumber, so "abc" is false before 7 (0 or NaN) but true from 7.
        if (version >= 7)
            return !v.string().empty();
        double d = stringToNumber(v.string(), version);
        return d != 0 && !std::isnan(d);
    }
    case Type::Object:
        return true;
    }
    return false;
}

std::int32_t toInt32(double n) {
    return static_cast<std::int32_t>(toUint32(n));
}

// NaN and the infinities give 0. Any other value is truncated and reduced into [0, 2^32); for
// example, -1.7 becomes -1, then 4294967295, which toInt32 reads back as -1.
std::uint32_t toUint32(double n) {
    if (std::isnan(n) || std::isinf(n))
        return 0;
    double t = std::trunc(n);
    double m = std::fmod(t, 4294967296.0);
    if (m < 0)
        m += 4294967296.0;
    return static_cast<std::uint32_t>(m);
}

bool looseEqualsPrimitive(const Value &a, const Value &b, int version) {
    Type ta = a.type(), tb = b.type();
    if (ta == tb) {
        switch (ta) {
        case Type::Undefined:
        case Type::Null:
            return true;
        case Type::Boolean:
            return a.boolean() == b.boolean();
        case Type::Number:
            // Two numbers that are both NaN are equal; a NaN made from a string is not (below).
            if (std::isnan(a.number()) && std::isnan(b.number()))
                return true;
            return a.number() == b.number();
        case Type::String:
            return a.string() == b.string();
        case Type::Object:
            return a.object() == b.object();
        }
    }
    // For mixed types, undefined and null equal each other and nothing else.
    if (a.isNullish() && b.isNullish())
        return true;
    if (a.isNullish() || b.isNullish())
        return false;
    // A boolean becomes 1 or 0 and the comparison runs again, so true == "1" ends in the
    // string-number rule.
    if (ta == Type::Boolean)
        return looseEqualsPrimitive(Value(a.boolean() ? 1.0 : 0.0), b, version);
    if (tb == Type::Boolean)
        return looseEqualsPrimitive(a, Value(b.boolean() ? 1.0 : 0.0), version);
    // The string converts by the rules of the version, so a NaN made from a string never equals
    // anything, not even a NaN number.
    if (ta == Type::Number && tb == Type::String)
        return a.number() == stringToNumber(b.string(), version);
    if (ta == Type::String && tb == Type::Number)
        return stringToNumber(a.string(), version) == b.number();
    // Any other mixed pair, such as an object and a primitive, is unequal.
    return false;
}

bool strictEquals(const Value &a, const Value &b) {
    if (a.type() != b.type())
        return false;
    switch (a.type()) {
    case Type::Undefined:
    case Type::Null:
        return true;
    case Type::Boolean:
        return a.boolean() == b.boolean();
    case Type::Number:
        // NaN is strictly equal to NaN in the player.
        return a.number() == b.number() || (std::isnan(a.number()) && std::isnan(b.number()));
    case Type::String:
        return a.string() == b.string();
    case Type::Object:
        return a.object() == b.object();
    }
    return false;
}

std::u16string toUtf16(std::string_view s) {
    // Decodes UTF-8 leniently. A byte that cannot start a sequence becomes U+FFFD and decoding
    // goes on at the next byte. A sequence cut off by the end of the string emits one U+FFFD and
    // stops, and continuation bytes are read without checks.
    std::u16string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = s[i];
        std::uint32_t cp;
        int n;
        if (c < 0x80) {
            cp = c;
            n = 1;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            n = 2;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            n = 3;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            n = 4;
        } else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        if (i + n > s.size()) {
            out.push_back(0xFFFD);
            break;
        }
        for (int k = 1; k < n; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        i += n;
        // A code point from 0x10000 becomes a surrogate pair. For example, U+1F600 minus 0x10000
        // is 0xF600, which gives 0xD83D followed by 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

// Picks one to four bytes by the size of cp. For example, 0xE9 gives the bytes C3 A9.
std::string codePointToUtf8(std::uint32_t cp) {
    std::string out;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    return out;
}

std::string fromUtf16(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        std::uint32_t c = s[i];
        // A high surrogate followed by a low one combines into one code point. A surrogate without
        // its pair is encoded as its own value.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        out += codePointToUtf8(c);
    }
    return out;
}

// Counts UTF-16 units: each byte that is not a continuation byte counts once, and a lead byte of
// 0xF0 or above counts twice for its surrogate pair. For example, "é" is 1 and a four-byte
// character is 2.
std::size_t stringLength(std::string_view s, int) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        unsigned char c = s[i];
        if ((c & 0xC0) != 0x80)
            n += (c >= 0xF0) ? 2 : 1;
    }
    return n;
}

std::string charFromCode(std::uint32_t code, int version, bool multibyte) {
    // From version 6 the code is cut to 16 bits and encoded as one character, with 0 giving the
    // empty string. For example, 0x10041 gives "A".
    if (version >= 6) {
        code &= 0xFFFF;
        return code ? codePointToUtf8(code) : std::string();
    }
    // Before version 6 the low byte becomes one character. For multibyte text with a code above
    // 0xFF, the high byte becomes another character in front of it, and a zero high byte gives the
    // empty string. Each byte is encoded as the code point of that value.
    std::string out;
    if (multibyte && code > 0xFF) {
        std::uint32_t high = (code >> 8) & 0xFF;
        if (!high)
            return out;
        out = codePointToUtf8(high);
    }
    if (code & 0xFF)
        out += codePointToUtf8(code & 0xFF);
    return out;
}

// Folds one UTF-16 unit by fixed ranges: most ranges add a constant. In a paired range only the
// member of the marked parity gains 1; for example, pair(0x100, 0x12F, true) folds 0x100 to 0x101
// and leaves 0x101 as it is. A unit outside every range is returned unchanged.
std::uint32_t foldCase(std::uint32_t c) {
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c + 32 : c;
    auto pair = [c](std::uint32_t first, std::uint32_t last, bool evenUpper) {
        return c >= first && c <= last && ((c % 2 == 0) == evenUpper);
    };
    // Units 0xC0 to 0xDE, except 0xD7, add 32; for example, 0xC9 gives 0xE9.
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return c + 32;
    if (c < 0x100)
        return c;
    if (c == 0x130)
        return 'i';
    if (c == 0x178)
        return 0xFF;
    if (pair(0x100, 0x12F, true) || pair(0x132, 0x137, true) || pair(0x139, 0x148, false) ||
        pair(0x14A, 0x177, true) || pair(0x179, 0x17E, false))
        return c + 1;
    // Letters with three case forms (DŽ Dž dž ...) fold to the small one.
    if (c >= 0x1C4 && c <= 0x1CB)
        return c - (c - 0x1C4) % 3 + 2;
    // As with the three-form block above, where 0x1C5 gives 0x1C5 - 1 + 2 = 0x1C6, both 0x1F1 and
    // 0x1F2 fold to 0x1F3.
    if (c == 0x1F1 || c == 0x1F2)
        return 0x1F3;
    if (pair(0x1CD, 0x1DC, false) || pair(0x1DE, 0x1EF, true) || pair(0x1F4, 0x1F5, true) ||
        pair(0x1F8, 0x21F, true) || pair(0x222, 0x233, true))
        return c + 1;
    if (c == 0x386)
        return 0x3AC;
    if (c >= 0x388 && c <= 0x38A)
        return c + 37;
    if (c == 0x38C)
        return 0x3CC;
    if (c == 0x38E || c == 0x38F)
        return c + 63;
    if ((c >= 0x391 && c <= 0x3A1) || (c >= 0x3A3 && c <= 0x3AB))
        return c + 32;
    if (pair(0x3DA, 0x3EF, true))
        return c + 1;
    if (c >= 0x400 && c <= 0x40F)
        return c + 80;
    if (c >= 0x410 && c <= 0x42F)
        return c + 32;
    if (pair(0x460, 0x481, true) || pair(0x48A, 0x4BF, true) || pair(0x4C1, 0x4CC, false) ||
        pair(0x4D0, 0x4F5, true) || pair(0x4F8, 0x4F9, true))
        return c + 1;
    if (c >= 0x531 && c <= 0x556)
        return c + 48;
    if (pair(0x1E00, 0x1E95, true) || pair(0x1EA0, 0x1EF9, true))
        return c + 1;
    if (c >= 0xFF21 && c <= 0xFF3A)
        return c + 32;
    return c;
}

std::string foldCase(std::string_view name) {
    std::string out(name);
    bool ascii = true;
    for (char &ch : out) {
        if (static_cast<unsigned char>(ch) >= 0x80)
            ascii = false;
        else if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch + 32);
    }
    if (ascii)
        return out;
    // A non-ASCII name is folded through UTF-16 one unit at a time. Surrogates are skipped, so
    // characters from 0x10000 pass through unchanged.
    std::u16string u = toUtf16(name);
    for (char16_t &ch : u)
        if (ch < 0xD800 || ch >= 0xE000)
            ch = static_cast<char16_t>(foldCase(ch));
    return fromUtf16(u);
}

bool namesEqual(std::string_view a, std::string_view b) {
    // Names whose first characters are ASCII and differ when folded differ: folding keeps an
    // ASCII character where it is.
    if (!a.empty() && !b.empty()) {
        unsigned char x = a[0], y = b[0];
        if (x < 0x80 && y < 0x80) {
            if (x >= 'A' && x <= 'Z')
                x += 32;
            if (y >= 'A' && y <= 'Z')
                y += 32;
            if (x != y)
                return false;
        }
    }
    // For equal lengths, ASCII bytes are compared without case and decide the result at once. The
    // first non-ASCII byte sends the pair to full folding.
    if (a.size() == b.size()) {
        bool ascii = true;
        std::size_t i = 0;
        for (; i < a.size(); ++i) {
            unsigned char x = a[i], y = b[i];
            if (x >= 0x80 || y >= 0x80) {
                ascii = false;
                break;
            }
            if (x >= 'A' && x <= 'Z')
                x += 32;
            if (y >= 'A' && y <= 'Z')
                y += 32;
            if (x != y)
                return false;
        }
        if (ascii)
            return true;
    } else {
        // Folding keeps the length of ASCII names: two of different lengths differ.
        auto ascii = [](std::string_view s) {
            for (unsigned char c : s)
                if (c >= 0x80)
                    return false;
            return true;
        };
        if (ascii(a) && ascii(b))
            return false;
    }
    // Non-ASCII names compare by their folded forms, so "ÉTÉ" and "été" are equal.
    return foldCase(a) == foldCase(b);
}

// Any value outside the listed types gives "undefined".
const char *typeName(Type t) {
    switch (t) {
    case Type::Undefined:
        return "undefined";
    case Type::Null:
        return "null";
    case Type::Boolean:
        return "boolean";
    case Type::Number:
        return "number";
    case Type::String:
        return "string";
    case Type::Object:
        return "object";
    }
    return "undefined";
}

} // namespace swf::avm1
