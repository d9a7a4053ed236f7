// Conversions and equality of primitives by SWF version, as the player applies them.
#include "swf/avm1/value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using swf::avm1::Value;

namespace {

// Marks an expected NaN. NaN never equals itself, so the loops test for it with std::isnan instead
// of EXPECT_EQ.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

struct NumberCase {
    Value value;
    int version;
    double expected;
};

// Each row holds a value, a SWF version and the number toNumber must give. The version decides
// several rules: undefined is 0 up to 6 and NaN in 7; "12abc" reads as 12 only in 4; "0x1F" is NaN
// in 5 and 31 in 6; "010" is 10 in 5 but octal 8 in 6, yet " 010" with a space is 10. Hex and
// octal results wrap to 32 bits, so "0xFFFFFFFF" gives -1.
TEST(Conversions, ToNumberByVersion) {
    const NumberCase cases[] = {
        {Value(), 4, 0},
        {Value(), 6, 0},
        {Value(), 7, kNaN},
        {Value::null(), 5, 0},
        {Value(true), 4, 1},
        {Value(false), 6, 0},
        {Value("12abc"), 4, 12},
        {Value("12abc"), 5, kNaN},
        {Value("12abc"), 6, kNaN},
        {Value("abc"), 4, 0},
        {Value(""), 4, 0},
        {Value(""), 6, kNaN},
        {Value(" 12"), 6, 12},
        {Value("12 "), 6, kNaN},
        {Value("1e3"), 6, 1000},
        {Value("0x1F"), 5, kNaN},
        {Value("0x1F"), 6, 31},
        {Value("010"), 5, 10},
        {Value("010"), 6, 8},
        {Value("-0x10"), 6, kNaN},
        {Value("Infinity"), 6, kNaN},
        {Value("-.5"), 6, -0.5},
        {Value("+3"), 5, 3},
        {Value("0xFFFFFFFF"), 6, -1},
        {Value("0x+1F"), 6, 31},
        {Value("0x-1F"), 6, -31},
        {Value(" 010"), 6, 10},
        {Value("-010"), 6, -8},
        {Value("037777777777"), 6, -1},
    };
    for (const auto &c : cases) {
        double n = swf::avm1::toNumber(c.value, c.version);
        // The trace names the value through toString at version 6, whatever version the case
        // itself uses.
        SCOPED_TRACE(swf::avm1::toString(c.value, 6) + " in SWF " + std::to_string(c.version));
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(n)) << n;
        else
            EXPECT_EQ(n, c.expected);
    }
}

struct StringCase {
    Value value;
    int version;
    const char *expected;
};

// Numbers print with up to 15 significant digits, e.g. 1/3 as 0.333333333333333 and 0.1 + 0.2 as
// 0.3. Exponent form starts at 1e15 and below 0.00001: that value itself stays plain, while
// 9.99e-6 does not. -0 prints as 0. Booleans print as 1 before SWF 5, and undefined prints as the
// empty string before SWF 7.
TEST(Conversions, ToStringByVersion) {
    const StringCase cases[] = {
        {Value(), 6, ""},
        {Value(), 7, "undefined"},
        {Value::null(), 5, "null"},
        {Value(true), 4, "1"},
        {Value(true), 5, "true"},
        {Value(false), 6, "false"},
        {Value(0.1 + 0.2), 6, "0.3"},
        {Value(1.0 / 3), 6, "0.333333333333333"},
        {Value(100000.12345678912), 6, "100000.123456789"},
        {Value(1e15), 6, "1e+15"},
        {Value(123456789012345680000.0), 6, "1.23456789012346e+20"},
        {Value(2.0 / 3), 6, "0.666666666666667"},
        {Value(std::numeric_limits<double>::max()), 6, "1.79769313486231e+308"},
        {Value(-std::numeric_limits<double>::max()), 6, "-1.79769313486231e+308"},
        {Value(1.7976931348623e308), 6, "1.7976931348623e+308"},
        {Value(0.00001), 6, "0.00001"},
        {Value(9.99e-6), 6, "9.99e-6"},
        {Value(-0.0), 6, "0"},
        {Value(kNaN), 6, "NaN"},
        {Value(-std::numeric_limits<double>::infinity()), 6, "-Infinity"},
        {Value(2147483647.0), 6, "2147483647"},
        {Value(-2147483648.0), 6, "-2147483648"},
        {Value(4294967296.0), 6, "4294967296"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(swf::avm1::toString(c.value, c.version), c.expected);
}

struct BoolCase {
    Value value;
    int version;
    bool expected;
};

// Up to SWF 6 a string is as true as the number it converts to, so "abc" and "0" are false and "1"
// is true. From SWF 7 any non-empty string is true. The version's number rules carry over: "12abc"
// is true in 4, where it reads as 12, and false in 6, where it is NaN; "0x10" is true only in 6.
TEST(Conversions, ToBooleanByVersion) {
    const BoolCase cases[] = {
        {Value("abc"), 6, false},   {Value("abc"), 7, true},   {Value("1"), 6, true},
        {Value("0"), 6, false},     {Value("true"), 5, false}, {Value("12abc"), 4, true},
        {Value("12abc"), 6, false}, {Value(""), 7, false},     {Value(kNaN), 6, false},
        {Value(-1), 6, true},       {Value(), 6, false},       {Value::null(), 7, false},
        {Value("0x10"), 6, true},   {Value("0x10"), 5, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(swf::avm1::toBoolean(c.value, c.version), c.expected)
            << swf::avm1::toString(c.value, 6) << " in SWF " << c.version;
}

// Holds the expected results of the version-dependent loose comparison and of the strict
// comparison for the same pair.
struct EqualsCase {
    Value a, b;
    int version;
    bool loose, strict;
};

TEST(Conversions, EqualityByVersion) {
    const EqualsCase cases[] = {
        {Value(), Value::null(), 6, true, false},     {Value(1), Value("1"), 6, true, false},
        {Value(1), Value(true), 6, true, false},      {Value("1"), Value(true), 5, true, false},
        {Value(0), Value(""), 5, false, false}, // "" is NaN from SWF 5
        {Value(16), Value("0x10"), 6, true, false},   {Value(16), Value("0x10"), 5, false, false},
        {Value(kNaN), Value(kNaN), 6, true, true},    {Value(kNaN), Value(kNaN), 5, true, true},
        {Value("NaN"), Value(kNaN), 6, false, false}, // a NaN made from text equals nothing
        {Value(kNaN), Value("abc"), 5, false, false}, {Value("a"), Value("a"), 6, true, true},
        {Value(), Value(0), 6, false, false},         {Value::null(), Value(false), 6, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(swf::avm1::toString(c.a, 6) + " vs " + swf::avm1::toString(c.b, 6) + " in SWF " +
                     std::to_string(c.version));
        EXPECT_EQ(swf::avm1::looseEqualsPrimitive(c.a, c.b, c.version), c.loose);
        // strictEquals takes no version, so the strict column is checked the same way whatever the
        // case's version.
        EXPECT_EQ(swf::avm1::strictEquals(c.a, c.b), c.strict);
    }
}

// namesEqual takes no version; NamesAndTheirCase shows where the version decides whether folding
// applies at all. A title-case letter must fold with both its capital and its small form.
TEST(Conversions, NamesWithoutCase) {
    const struct {
        const char *a, *b;
        bool equal;
    } cases[] = {
        {"FOO", "foo", true},
        {"\xC3\x84", "\xC3\xA4", true},      // Ä ä
        {"\xD3\xA4", "\xD3\xA5", true},      // Cyrillic I with diaeresis
        {"\xC7\xB1", "\xC7\xB2", true},      // DZ Dz
        {"\xC7\xB2", "\xC7\xB3", true},      // Dz dz
        {"\xCE\x91", "\xCE\xB1", true},      // Alpha
        {"\xC8\xBA", "\xE2\xB1\xA5", false}, // A with stroke: added after Unicode 3.2
        {"\xCF\xB7", "\xCF\xB8", false},     // Greek sho: likewise
        {"\xC3\x97", "\xC3\xB7", false},     // x and division sign are no letters
        {"abc", "abd", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(swf::avm1::namesEqual(c.a, c.b), c.equal) << c.a << " " << c.b;
}

// toInt32 truncates toward zero and then wraps by 2^32. 4294967297 is 2^32 + 1, which gives 1.
// -1.9 gives -1 and NaN gives 0. 2^31 wraps to the smallest int32, written as -2147483647 - 1
// because the literal 2147483648 does not fit an int.
TEST(Conversions, Int32WrapsModulo2To32) {
    EXPECT_EQ(swf::avm1::toInt32(4294967297.0), 1);
    EXPECT_EQ(swf::avm1::toInt32(-1.9), -1);
    EXPECT_EQ(swf::avm1::toInt32(kNaN), 0);
    EXPECT_EQ(swf::avm1::toInt32(2147483648.0), -2147483647 - 1);
}

// A SWF 5 movie's text has a character per byte of the file, so lengths count characters in
// every version.
TEST(Conversions, StringLengthCountsCodeUnits) {
    // Two UTF-8 letters of two bytes each count as 2, even at SWF 5.
    EXPECT_EQ(swf::avm1::stringLength("\xC3\xA4\xC3\xB6", 5), 2u);
    EXPECT_EQ(swf::avm1::stringLength("中文", 6), 2u);
    // A four-byte UTF-8 character outside the basic plane counts as 2, as a UTF-16 surrogate pair
    // would.
    EXPECT_EQ(swf::avm1::stringLength("\xF0\x9F\x98\x80", 6), 2u);
}

} // namespace

// Copies of a string value share its text; every way of replacing, moving or swapping values of
// different kinds keeps each holder's value and frees the text once (checked by the sanitizers).
TEST(Conversions, ValuesShareTextAcrossCopies) {
    // held outlives the inner block, so s is destroyed before the checks below run. Values read
    // after the block prove that each copy still owns live text.
    std::vector<Value> held;
    {
        Value s(std::string(100, 'x'));
        for (int i = 0; i < 3; ++i)
            held.push_back(s);
        // Equal data pointers show the three copies share one buffer rather than each holding its
        // own text.
        EXPECT_EQ(held[0].string().data(), held[2].string().data());
        held.push_back(Value(2.5));
        held.push_back(Value(""));
        held.push_back(Value::null());
        // s gives up its share of the text here, while held[0] to held[2] still hold it.
        s = held[3]; // string replaced by a number
        EXPECT_EQ(s.number(), 2.5);
        // Self-assignment, both on a plain variable and on a vector element, must leave the value
        // intact and must not free the shared text.
        s = s;
        held[1] = held[1];
        // The moved-from element becomes undefined, as the next check requires, and held[4]'s
        // empty string is replaced.
        held[4] = std::move(held[0]); // empty string replaced by a moved string
        EXPECT_TRUE(held[0].isUndefined());
        // After the swap held[2] holds the number and held[3] holds the shared string; the checks
        // after the block rely on this.
        std::swap(held[2], held[3]);
        held[5] = Value("tail");
    }
    EXPECT_EQ(held[1].string(), std::string(100, 'x'));
    EXPECT_EQ(held[2].number(), 2.5);
    EXPECT_EQ(held[3].string(), std::string(100, 'x'));
    EXPECT_EQ(held[4].string(), std::string(100, 'x'));
    EXPECT_EQ(held[5].string(), "tail");
    // Empty text stays a string. So does a default string_view, which has no data pointer.
    EXPECT_EQ(Value("").string(), "");
    EXPECT_EQ(Value(std::string_view()).type(), swf::avm1::Type::String);
}

// Appending extends a shared block in place while the left text ends where the block does; every
// value keeps its own text, whichever of those sharing the block appends next.
TEST(Conversions, AppendsGrowSharedTextWithoutChangingOtherValues) {
    // b appends to a's block in place because a ends where its block does. c must then copy, since
    // b already extends that block. e appends d's own text to d, so the source may lie inside the
    // block being grown.
    const Value a("ab");
    const Value b = Value::concat(a, "cd");
    const Value c = Value::concat(a, "XY"); // a no longer ends its block: a copy
    const Value d = Value::concat(b, "ef");
    const Value e = Value::concat(d, d.string());
    EXPECT_EQ(a.string(), "ab");
    EXPECT_EQ(b.string(), "abcd");
    EXPECT_EQ(c.string(), "abXY");
    EXPECT_EQ(d.string(), "abcdef");
    EXPECT_EQ(e.string(), "abcdefabcdef");
    // A non-string left operand contributes no text here: concatenating 2.0 and "x" gives just
    // "x".
    EXPECT_EQ(Value::concat(Value(2.0), "x").string(), "x");
    std::vector<Value> kept;
    Value s("");
    std::string want;
    // Runs 10000 one-letter appends, each replacing s, and keeps a copy at i = 0, 1000, ..., 9000.
    // kept[k] was taken at i = k * 1000 and so holds k * 1000 + 1 letters; e.g. kept[2] holds
    // 2001. Later appends to the shared block must not show through in any kept copy.
    for (int i = 0; i < 10000; ++i) {
        const std::string piece(1, char('a' + i % 26));
        s = Value::concat(s, piece);
        want += piece;
        if (i % 1000 == 0)
            kept.push_back(s);
    }
    EXPECT_EQ(s.string(), want);
    for (std::size_t k = 0; k < kept.size(); ++k)
        EXPECT_EQ(kept[k].string(), std::string_view(want).substr(0, k * 1000 + 1));
}
