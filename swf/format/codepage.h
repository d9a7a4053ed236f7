// The host's 8-bit code page. Movies of SWF 5 and older carry their text as bytes of the code
// page of the system that plays them (a file has no marker of its own); from SWF 6 they carry
// UTF-8, and only text loaded from outside is read in the code page when a movie asks for it
// (System.useCodepage). The host chooses the code page; the engine uses it wherever it turns such
// bytes into text or text into bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace swf::format {

class CodePage {
public:
    // windows-1252, the code page of a Western system.
    CodePage() = default;
    // A code page by name: windows-1252, ISO-8859-1, GBK, UTF-8, a Windows code page number
    // ("936", "cp1251") or any name the system's converters know ("SHIFT_JIS"). nullopt when
    // there is no such code page.
    static std::optional<CodePage> named(std::string_view name);

    // The name the code page was made with, as the system's converters spell it.
    const std::string &name() const { return m_name; }
    // Two or more bytes can make one character (GBK, Shift-JIS, Big5 ...).
    bool multibyte() const { return m_multibyte; }

    // Bytes to UTF-8. A string that is no text of a multibyte code page (a byte no character
    // starts with, a character cut off by the end) is read as windows-1252 as a whole, so that
    // Western text in a movie played on an East Asian system stays readable; in a one-byte code
    // page a byte without a character becomes U+FFFD.
    std::string decode(std::span<const std::uint8_t> bytes) const;
    // The text of bytes that are text of the code page; nullopt when a byte has no character.
    std::optional<std::string> decodeExact(std::span<const std::uint8_t> bytes) const;
    // UTF-8 to bytes; a character the code page cannot hold becomes '?', invalid UTF-8 too.
    std::vector<std::uint8_t> encode(std::string_view utf8) const;

    bool operator==(const CodePage &other) const { return m_name == other.m_name; }

private:
    enum class Kind : std::uint8_t { Windows1252, Latin1, Utf8, Converter };
    Kind m_kind = Kind::Windows1252;
    std::string m_name = "WINDOWS-1252";
    std::string m_converter; // the system converter's name, for Kind::Converter
    bool m_multibyte = false;
};

// The code page a Windows system set to this locale's language and country uses for 8-bit text,
// whatever the locale's own character set ("zh_CN.UTF-8" and "zh_CN.GB2312" give GBK, "ja_JP"
// SHIFT_JIS, "ru_RU" WINDOWS-1251; "en_US", "C", empty and unknown ones WINDOWS-1252).
std::string codePageOfLocale(std::string_view locale);

} // namespace swf::format
