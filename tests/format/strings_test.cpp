#include "swf/format/strings.h"

#include <gtest/gtest.h>

namespace sf = swf::format;
using Bytes = std::vector<std::uint8_t>;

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
        {"a character per byte in SWF 5", 5, {0xD6, 0xD0, 0xFF}, "\xC3\x96\xC3\x90\xC3\xBF", true},
        {"control bytes in SWF 4", 4, {0x80}, "\xC2\x80", true},
        {"UTF-8 in SWF 6", 6, {0xE4, 0xB8, 0xAD}, "\xE4\xB8\xAD", true},
        {"GBK bytes in SWF 6 are invalid UTF-8", 6, {0xD6, 0xD0}, "\xEF\xBF\xBD\xEF\xBF\xBD", false},
        {"overlong UTF-8", 6, {0xC0, 0xAF}, "\xEF\xBF\xBD\xEF\xBF\xBD", false},
        {"UTF-16 surrogate in UTF-8", 6, {0xED, 0xA0, 0x80}, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", false},
        {"truncated UTF-8", 8, {'x', 0xE4, 0xB8}, "x\xEF\xBF\xBD\xEF\xBF\xBD", false},
        {"four-byte UTF-8", 6, {0xF0, 0x9F, 0x98, 0x80}, "\xF0\x9F\x98\x80", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sf::decodeString(c.bytes, c.version), c.utf8);
        if (c.roundTrips) {
            EXPECT_EQ(sf::encodeString(c.utf8, c.version), c.bytes);
        }
    }
}

TEST(FormatStrings, EncodeReplacesWhatTheCodePageCannotHold) {
    EXPECT_EQ(sf::encodeString("a\xF0\x9F\x98\x80"
                               "b\xE4\xB8\xAD",
                               5),
              (Bytes{'a', '?', 'b', '?'}));
    EXPECT_EQ(sf::encodeString("\xC3\xA4", 5), (Bytes{0xE4}));
    EXPECT_EQ(sf::encodeString("x\xFF", 6), (Bytes{'x', 0xEF, 0xBF, 0xBD}));
    EXPECT_EQ(sf::encodeGbk("\xE4\xB8\xAD"), (Bytes{0xD6, 0xD0}));
}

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
         "\xC2\x80"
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
