#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace platform {

// Optional leading blanks, an optional sign, then decimal digits or a '$' / "0x" hexadecimal number;
// the value must fit in 32 bits (hexadecimal may spell the bit pattern, e.g. "$FFFFFFFF" is -1).
std::optional<int32_t> TryStrToInt(const QString &text);

// As TryStrToInt; anything else raises EConvertError quoting the text.
int32_t StrToInt(const QString &text);

QString IntToStr(int64_t value);

} // namespace platform
