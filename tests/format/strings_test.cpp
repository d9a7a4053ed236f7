/*
 * Tests the conversion between SWF string bytes and UTF-8, which depends on the SWF version and an
 * optional code page. decodeString and encodeString use UTF-8 for SWF 6 and later. Below version 6
 * they use a code page, which is windows-1252 unless one is passed. CodePage objects come from
 * names or locales, and also decode and encode on their own. decodeLoadedText and
 * decodeScriptString apply their own rules for external text and for script strings.
 */
#include "swf/format/strings.h"

#include <gtest/gtest.h>

namespace sf = swf::format;
using Bytes = std::vector<std::uint8_t>;

// Each case decodes its bytes at its version. Only the round-trip cases must encode back to the
// same bytes. In the others, each byte of an invalid UTF-8 sequence gets its own three-byte
// replacement sequence, so the overlong pair gives two and the surrogate gives three, and those
// replacements cannot give back the input bytes.
TEST(FormatStrings, DecodeByVersion) {
    struct Case {
        const char *name;
        int version;
        Bytes bytes;
        std::string utf8;
        bool roundTrips;
    };
    std::vector<Case> cases = {
        {"ASCII in SWF 5", 5, {'a', 'b'}, "ab", true},
        {"ASCII in SWF 6", 6, {'a', 'b'}, "ab", true},
        {"a character per byte of windows-1252 in SWF 5",
         5,
         {0xD6, 0xD0, 0xFF},
         "\xC3\x96\xC3\x90\xC3\xBF",
         true},
        {"windows-1252 in SWF 4", 4, {0x80, 0x94}, "\xE2\x82\xAC\xE2\x80\x9D", true},
        {"UTF-8 in SWF 6", 6, {0xE4, 0xB8, 0xAD}, "\xE4\xB8\xAD", true},
        {"GBK bytes in SWF 6 are invalid UTF-8", 6, {0xD6, 0xD0}, "\xEF\xBF\xBD\xEF\xBF\xBD", false},
        {"overlong UTF-8", 6, {0xC0, 0xAF}, "\xEF\xBF\xBD\xEF\xBF\xBD", false},
        {"UTF-16 surrogate in UTF-8", 6, {0xED, 0xA0, 0x80}, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", false},
        {"truncated UTF-8", 8, {'x', 0xE4, 0xB8}, "x\xEF\xBF\xBD\xEF\xBF\xBD", false},
        {"four-byte UTF-8", 6, {0xF0, 0x9F, 0x98, 0x80}, "\xF0\x9F\x98\x80", true},
    };
    // The same table drives both directions, so adding a case checks decoding, and also encoding
    // when roundTrips is set.
    for (const auto &c : cases) {
        // SCOPED_TRACE adds the case name to any failure reported inside this iteration.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sf::decodeString(c.bytes, c.version), c.utf8);
        if (c.roundTrips) {
            EXPECT_EQ(sf::encodeString(c.utf8, c.version), c.bytes);
        }
    }
}

// Below SWF 6, each character the code page cannot hold becomes a single '?', whatever its UTF-8
// length: the four-byte and the three-byte character in this input each give one '?'.
TEST(FormatStrings, EncodeReplacesWhatTheCodePageCannotHold) {
    EXPECT_EQ(sf::encodeString("a\xF0\x9F\x98\x80"
                               "b\xE4\xB8\xAD",
                               5),
              (Bytes{'a', '?', 'b', '?'}));
    // A character that windows-1252 holds is written as its one code-page byte rather than its two
    // UTF-8 bytes.
    EXPECT_EQ(sf::encodeString("\xC3\xA4", 5), (Bytes{0xE4}));
    // At SWF 6 the output is UTF-8, so the invalid input byte 0xFF is written as the three
    // replacement bytes instead of '?'.
    EXPECT_EQ(sf::encodeString("x\xFF", 6), (Bytes{'x', 0xEF, 0xBF, 0xBD}));
    // An explicit code page is used at version 5, so a character GBK holds becomes its two GBK
    // bytes.
    EXPECT_EQ(sf::encodeString("\xE4\xB8\xAD", 5, sf::CodePage::named("GBK").value()), (Bytes{0xD6, 0xD0}));
    // At version 6 the explicit code page is ignored and the text is written as UTF-8.
    EXPECT_EQ(sf::encodeString("\xE4\xB8\xAD", 6, sf::CodePage::named("GBK").value()),
              (Bytes{0xE4, 0xB8, 0xAD}));
}

// Each case is checked through CodePage::decode and also through decodeString at version 5. The
// two must agree, which shows that decodeString below SWF 6 goes through the given code page.
TEST(FormatStrings, CodePages) {
    const auto gbk = sf::CodePage::named("GBK").value();
    const auto latin1 = sf::CodePage::named("ISO-8859-1").value();
    const auto utf8 = sf::CodePage::named("UTF-8").value();
    const auto cyrillic = sf::CodePage::named("cp1251").value();
    // A default-constructed CodePage behaves as windows-1252 in the cases below.
    const sf::CodePage western;
    struct Case {
        const char *name;
        const sf::CodePage &codePage;
        Bytes bytes;
        std::string text;
        bool roundTrips;
    };
    // When GBK meets a byte it has no character for, or a lead byte with nothing after it, the
    // case names and results show the whole input decoded as windows-1252, not only the bad part.
    // A one-byte code page instead replaces just the byte it lacks.
    const std::vector<Case> cases = {
        {"GBK", gbk, {0xB5, 0xDA, 0xD2, 0xBB, 0xD2, 0xB3}, "第一页", true},
        {"GBK with ASCII between", gbk, {'p', '1', 0xB5, 0xDA, ' '}, "p1第 ", true},
        {"GBK's euro sign", gbk, {0x80}, "€", true},
        {"a byte GBK has no character for: windows-1252 for the whole", gbk, {0xFF, 'a'}, "ÿa", false},
        {"a lone lead byte at the end: windows-1252 for the whole", gbk, {0xB5, 0xDA, 0xB5}, "µÚµ", false},
        {"Western text on a GBK system", gbk, {'c', 'a', 'f', 0xE9}, "café", false},
        {"windows-1252", western, {0x80, 0x94, 0xE9}, "€”é", true},
        {"windows-1252's free bytes are C1 controls", western, {0x81, 0x9D}, "\xC2\x81\xC2\x9D", true},
        {"ISO-8859-1", latin1, {0x80, 0xE9}, "\xC2\x80é", true},
        {"a code page of UTF-8", utf8, {0xC3, 0xA9, 0xFF}, "é\xEF\xBF\xBD", false},
        {"windows-1251", cyrillic, {0xC0, 0xFF}, "Ая", true},
        {"a byte of a one-byte code page without a character",
         cyrillic,
         {0x98, 'a'},
         "\xEF\xBF\xBD"
         "a",
         false},
        {"empty", gbk, {}, "", true},
    };
    // decode is checked for every case, but encode only where the text can give back the same
    // bytes.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.codePage.decode(c.bytes), c.text);
        EXPECT_EQ(sf::decodeString(c.bytes, 5, c.codePage), c.text);
        if (c.roundTrips) {
            EXPECT_EQ(c.codePage.encode(c.text), c.bytes);
        }
    }
    // What a code page cannot hold becomes '?', one for each character, invalid UTF-8 too.
    EXPECT_EQ(gbk.encode("a\xF0\x9F\x98\x80"
                         "b\xE4\xB8\xAD\xFF"),
              (Bytes{'a', '?', 'b', 0xD6, 0xD0, '?'}));
    // These two characters show that the tables differ: windows-1252 puts the euro sign at 0x80
    // and has no place for the C1 control. ISO-8859-1 holds the control at 0x80 and has no euro
    // sign.
    EXPECT_EQ(western.encode("\xE4\xB8\xAD\xE2\x82\xAC\xC2\x80"), (Bytes{'?', 0x80, '?'}));
    EXPECT_EQ(latin1.encode("\xE2\x82\xAC\xC2\x80"), (Bytes{'?', 0x80}));
    // Only GBK among these pages has two-byte characters, so only it reports multibyte.
    EXPECT_TRUE(gbk.multibyte());
    EXPECT_FALSE(western.multibyte());
    EXPECT_FALSE(cyrillic.multibyte());
}

// Lookup ignores case, accepts Windows code page numbers and aliases such as GB2312, and gives
// back canonical upper-case names. Empty, unknown and unknown numeric names give no value.
TEST(FormatStrings, CodePageNames) {
    const struct {
        const char *name;
        const char *codePage; // nullptr: none
    } cases[] = {
        {"GBK", "GBK"},
        {"gbk", "GBK"},
        {"936", "GBK"},
        {"CP936", "GBK"},
        {"GB2312", "GBK"},
        {"windows-1252", "WINDOWS-1252"},
        {"1252", "WINDOWS-1252"},
        {"cp1252", "WINDOWS-1252"},
        {"latin1", "ISO-8859-1"},
        {"utf-8", "UTF-8"},
        {"65001", "UTF-8"},
        {"932", "SHIFT_JIS"},
        {"shift_jis", "SHIFT_JIS"},
        {"cp1251", "WINDOWS-1251"},
        {"", nullptr},
        {"no-such-code-page", nullptr},
        {"12345", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto cp = sf::CodePage::named(c.name);
        // ASSERT stops the whole test at the first mismatch between having a value and expecting
        // one.
        ASSERT_EQ(cp.has_value(), c.codePage != nullptr);
        if (cp) {
            EXPECT_EQ(cp->name(), c.codePage);
        }
    }
    // A page found by its number keeps its multibyte property.
    EXPECT_TRUE(sf::CodePage::named("932")->multibyte());
}

// The language and territory of the locale pick the code page, and any encoding suffix is ignored,
// so zh_CN.UTF-8 still maps to GBK. Locales with no match, including C, POSIX and the empty
// string, fall back to WINDOWS-1252.
TEST(FormatStrings, CodePageOfLocale) {
    const struct {
        const char *locale, *codePage;
    } cases[] = {
        {"zh_CN.UTF-8", "GBK"},          {"zh_CN", "GBK"},
        {"zh_CN.GB2312", "GBK"},         {"zh_SG.UTF-8", "GBK"},
        {"zh_TW.UTF-8", "BIG5"},         {"zh_HK", "BIG5"},
        {"ja_JP.UTF-8", "SHIFT_JIS"},    {"ko_KR.EUC-KR", "CP949"},
        {"ru_RU.UTF-8", "WINDOWS-1251"}, {"pl_PL", "WINDOWS-1250"},
        {"el_GR", "WINDOWS-1253"},       {"tr_TR", "WINDOWS-1254"},
        {"en_US.UTF-8", "WINDOWS-1252"}, {"de_DE@euro", "WINDOWS-1252"},
        {"C", "WINDOWS-1252"},           {"C.UTF-8", "WINDOWS-1252"},
        {"POSIX", "WINDOWS-1252"},       {"", "WINDOWS-1252"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(sf::codePageOfLocale(c.locale), c.codePage);
        // Each name that codePageOfLocale returns must also resolve through CodePage::named.
        EXPECT_TRUE(sf::CodePage::named(sf::codePageOfLocale(c.locale)).has_value());
    }
}

// A byte-order mark wins over the inCodePage flag: a UTF-8 mark is stripped and the text is read
// as UTF-8, and both UTF-16 marks decode whatever the flag says. Without a mark the flag chooses
// GBK or UTF-8. A surrogate pair joins into one four-byte character. A lone surrogate gives one
// replacement, and the odd trailing byte adds nothing.
TEST(FormatStrings, LoadedText) {
    const auto gbk = sf::CodePage::named("GBK").value();
    const struct {
        const char *name;
        Bytes bytes;
        bool inCodePage;
        std::string text;
    } cases[] = {
        {"UTF-8", {0xE7, 0xAC, 0xAC}, false, "第"},
        {"UTF-8 with its mark", {0xEF, 0xBB, 0xBF, 'a'}, true, "a"},
        {"UTF-16 little-endian", {0xFF, 0xFE, 0x2C, 0x7B, 'a', 0}, true, "第a"},
        {"UTF-16 big-endian", {0xFE, 0xFF, 0x7B, 0x2C, 0xD8, 0x3D, 0xDE, 0x00}, false, "第😀"},
        {"UTF-16 cut off and a lone surrogate", {0xFF, 0xFE, 0x00, 0xD8, 'a'}, false, "\xEF\xBF\xBD"},
        {"the code page", {0xB5, 0xDA}, true, "第"},
        {"invalid UTF-8", {0xB5, 0xDA}, false, "\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sf::decodeLoadedText(c.bytes, c.inCodePage, gbk), c.text);
    }
}

// At SWF 6, byte 0xFF or a sequence cut short at the end stops decoding. A lone continuation byte
// becomes the code point of the same value. A bad lead byte consumes as many bytes as it announces
// and yields one replacement, so 0xC1 swallows 'e'. At SWF 5 every byte maps through windows-1252
// and nothing ends early.
TEST(FormatStrings, ScriptTextAsThePlayerReadsIt) {
    struct Case {
        const char *name;
        Bytes bytes;
        std::string swf6, swf5;
    };
    const std::vector<Case> cases = {
        {"0xFF ends the text",
         {'a', 0xFF, 'b'},
         "a",
         "a\xC3\xBF"
         "b"},
        {"a cut character ends the text", {'a', 0xC3}, "a", "a\xC3\x83"},
        {"a lone continuation byte is its own character",
         {0x80, 'b'},
         "\xC2\x80"
         "b",
         "\xE2\x82\xAC"
         "b"},
        {"a bad sequence takes the bytes its lead asks for",
         {0xC1, 'e', 'n'},
         "\xEF\xBF\xBDn",
         "\xC3\x81"
         "en"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sf::decodeScriptString(c.bytes, 6), c.swf6);
        EXPECT_EQ(sf::decodeScriptString(c.bytes, 5), c.swf5);
    }
}
