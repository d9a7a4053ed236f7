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
        {"GBK in SWF 5", 5, {0xD6, 0xD0, 0xCE, 0xC4}, "\xE4\xB8\xAD\xE6\x96\x87", true},
        {"GBK euro sign (code page 936)", 4, {0x80}, "\xE2\x82\xAC", true},
        {"UTF-8 in SWF 6", 6, {0xE4, 0xB8, 0xAD}, "\xE4\xB8\xAD", true},
        {"GBK bytes in SWF 6 are invalid UTF-8", 6, {0xD6, 0xD0}, "\xEF\xBF\xBD\xEF\xBF\xBD", false},
        {"lone GBK lead byte at the end", 5, {'a', 0x81}, "a\xEF\xBF\xBD", false},
        {"GBK lead byte with an invalid trail", 5, {0x81, 0x20, 'b'}, "\xEF\xBF\xBD b", false},
        {"0xFF in GBK", 5, {0xFF}, "\xEF\xBF\xBD", false},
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

TEST(FormatStrings, EncodeReplacesWhatGbkCannotHold) {
    EXPECT_EQ(sf::encodeString("a\xF0\x9F\x98\x80"
                               "b",
                               5),
              (Bytes{'a', '?', 'b'}));
    EXPECT_EQ(sf::encodeString("\xE4\xB8\xAD", 5), (Bytes{0xD6, 0xD0}));
    EXPECT_EQ(sf::encodeString("x\xFF", 6), (Bytes{'x', 0xEF, 0xBF, 0xBD}));
}
