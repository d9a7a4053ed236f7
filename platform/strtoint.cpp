/*
 * Parses 32-bit integers in decimal or in '$'/'0x' hexadecimal form, and StrToInt turns a failed
 * TryStrToInt into an exception.
 */
#include "platform/strtoint.h"

#include "platform/exceptions.h"

namespace platform {

std::optional<int32_t> TryStrToInt(const QString &text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Blanks are spaces and the control characters 1 to 31; NUL is not skipped.
    while (i < n && (text[i] == u' ' || (text[i].unicode() < 32 && text[i].unicode() > 0)))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    bool hex = false;
    if (i < n && text[i] == u'$') {
        hex = true;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        hex = true;
        i += 2;
    }
    // A sign or prefix with no digits after it, such as "-" or "0x", is rejected.
    if (i >= n)
        return std::nullopt;
    uint64_t value = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (hex && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (hex && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return std::nullopt;
        value = value * (hex ? 16 : 10) + digit;
        // Checked after each digit, so the 64-bit accumulator never overflows. Anything above 32
        // unsigned bits fails, e.g. "4294967296".
        if (value > 0xFFFFFFFFull)
            return std::nullopt;
    }
    if (hex) {
        // Hexadecimal spells a 32-bit pattern.
        const int32_t bits = static_cast<int32_t>(static_cast<uint32_t>(value));
        // A minus negates the pattern modulo 2^32, so "-$FFFFFFFF" gives 1.
        return negative ? static_cast<int32_t>(0u - static_cast<uint32_t>(bits)) : bits;
    }
    if (negative) {
        // Decimal allows one more magnitude when negative: "-2147483648" passes, while
        // "2147483648" fails below.
        if (value > 0x80000000ull)
            return std::nullopt;
        return static_cast<int32_t>(-static_cast<int64_t>(value));
    }
    if (value > 0x7FFFFFFFull)
        return std::nullopt;
    return static_cast<int32_t>(value);
}

int32_t StrToInt(const QString &text) {
    if (auto v = TryStrToInt(text))
        return *v;
    throw EConvertError(QStringLiteral("“%1”不是有效的整数值").arg(text));
}

QString IntToStr(int64_t value) {
    return QString::number(value);
}

} // namespace platform
