// Text encoding of SWF strings by version: UTF-8 from SWF 6; in SWF 5 and earlier, bytes of the
// code page of the system that plays the movie (codepage.h), windows-1252 unless the host says
// otherwise. Decoding never fails: invalid UTF-8 becomes U+FFFD.
#pragma once

#include "swf/format/codepage.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace swf::format {

// Version from which strings are UTF-8.
inline constexpr int kUtf8Version = 6;

// File bytes (no terminator) to UTF-8.
std::string decodeString(std::span<const std::uint8_t> bytes, int swfVersion, const CodePage &codePage = {});
// UTF-8 to file bytes (no terminator). Characters the code page cannot represent become '?'.
std::vector<std::uint8_t> encodeString(std::string_view utf8, int swfVersion, const CodePage &codePage = {});

// The strings of scripts: as decodeString, except that from SWF 6 they are read as the player
// reads UTF-8: a byte that can start no character (0xF8 and up) or a character cut off by the end
// ends the text, a lone continuation byte is the character of its value, and a bad sequence
// becomes U+FFFD.
std::string decodeScriptString(std::span<const std::uint8_t> bytes, int swfVersion,
                               const CodePage &codePage = {});
std::string decodeScriptUtf8(std::span<const std::uint8_t> bytes);

std::string sanitizeUtf8(std::span<const std::uint8_t> bytes);

// Text a movie loads from outside (variables, XML, LoadVars): a byte-order mark says UTF-8 or
// UTF-16 and is dropped; without one the text is UTF-8, or bytes of the code page when
// `inCodePage` (SWF 5 movies, and later ones that set System.useCodepage).
std::string decodeLoadedText(std::span<const std::uint8_t> bytes, bool inCodePage, const CodePage &codePage);

// The text with ASCII capitals made small, other bytes kept (names the player compares without
// case: export names, font names, markup tags).
std::string asciiLower(std::string_view text);

} // namespace swf::format
