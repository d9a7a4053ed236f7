// Text encoding of SWF strings by version: UTF-8 from SWF 6, the 8-bit code page GBK (code page
// 936) in SWF 5 and earlier. Decoding never fails: invalid sequences become U+FFFD.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace swf::format {

// Version from which strings are UTF-8.
inline constexpr int kUtf8Version = 6;

// File bytes (no terminator) to UTF-8.
std::string decodeString(std::span<const std::uint8_t> bytes, int swfVersion);
// UTF-8 to file bytes (no terminator). Characters GBK cannot represent become '?'.
std::vector<std::uint8_t> encodeString(std::string_view utf8, int swfVersion);

// The two halves, usable alone.
std::string sanitizeUtf8(std::span<const std::uint8_t> bytes);
std::string decodeGbk(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> encodeGbk(std::string_view utf8);

} // namespace swf::format
