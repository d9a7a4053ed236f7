/*
 * Checks which spellings StrToInt accepts: decimal with an optional sign and leading spaces, and
 * hexadecimal after "$" or "0x". Refused text raises EConvertError whose message quotes the text.
 */
#include "platform/exceptions.h"
#include "platform/strtoint.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(StrToInt, AcceptedSpellings) {
    // Hexadecimal is read as a 32-bit pattern, so "$FFFFFFFF" gives -1, while decimal beyond the
    // int32 range is refused.
    const struct {
        const char *text;
        int32_t value;
    } cases[] = {
        {"0", 0},
        {"7", 7},
        {"-1", -1},
        {"+12", 12},
        {"  42", 42},
        {"007", 7},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"$1F", 31},
        {"0x1f", 31},
        {"0X10", 16},
        {"-$10", -16},
        {"$FFFFFFFF", -1},
        {"$80000000", INT32_MIN},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(StrToInt(QString::fromUtf8(c.text)), c.value) << c.text;
    }
}

TEST(StrToInt, RefusedSpellingsQuoteTheText) {
    // Trailing spaces are refused though leading ones are allowed, and "$100000000" needs more
    // than 32 bits.
    const char *cases[] = {"",   " ", "abc", "1a",         "12 ",         "--1",        "+",
                           "0x", "$", "1.5", "2147483648", "-2147483649", "$100000000", "一"};
    for (const char *c : cases) {
        const QString text = QString::fromUtf8(c);
        try {
            StrToInt(text);
            ADD_FAILURE() << "accepted: " << c;
        } catch (const EConvertError &e) {
            // The text must appear between curly quotes, even when it is empty.
            EXPECT_TRUE(e.Message().contains(u'“' + text + u'”')) << e.Message().toStdString();
        }
    }
}
