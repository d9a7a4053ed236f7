/*
 * Converts text between UTF-8 and a host code page of one of four kinds. windows-1252 uses a
 * table, ISO-8859-1 maps each byte to its own code point, UTF-8 is checked and copied, and any
 * other code page goes through the system iconv converters. CodePage::named normalises the name
 * and picks the kind. For a converter code page it also opens both directions and probes whether
 * some byte only starts a character. decode and decodeExact return ASCII-only input unchanged and
 * otherwise branch on the kind; converter code pages fetch their cached per-thread Converter by
 * name on each call. codePageOfLocale maps a locale's language and territory to a code page name.
 */
#include "swf/format/codepage.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <iconv.h>
#include <map>
#include <memory>

namespace swf::format {

namespace {

// UTF-8 bytes written in place of each input byte that has no character.
constexpr char kReplacement[] = "\xEF\xBF\xBD";

// windows-1252 from 0x80 to 0x9F; the five bytes it leaves free stand for the C1 controls of
// their value, as Windows reads them.
constexpr char16_t kWindows1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                           0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                           0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                           0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Encodes one code point as UTF-8 in one to four bytes; the callers here pass bytes or table
// entries, so at most three are produced. Example: 0xE9 is below 0x800, giving 0xC0|(0xE9>>6)=0xC3
// and then 0x80|(0xE9&0x3F)=0xA9.
void appendUtf8(std::string &out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The code point of the well-formed UTF-8 sequence at s[i] and its length; length 0 when there
// is none.
std::uint32_t nextCodePoint(std::string_view s, std::size_t i, std::size_t &len) {
    // Precondition: i < s.size().
    const auto c = static_cast<std::uint8_t>(s[i]);
    len = 0;
    if (c < 0x80) {
        len = 1;
        return c;
    }
    // A lead byte of 0x80–0xBF or 0xF8–0xFF matches no branch and leaves want at 0, so a stray
    // continuation byte has no code point.
    std::size_t want = 0;
    std::uint32_t cp = 0, minCp = 0;
    if ((c & 0xE0) == 0xC0) {
        want = 2;
        cp = c & 0x1F;
        minCp = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        want = 3;
        cp = c & 0x0F;
        minCp = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        want = 4;
        cp = c & 0x07;
        minCp = 0x10000;
    }
    // A sequence that would run past the end is rejected here, before any of its continuation
    // bytes is read.
    if (want == 0 || i + want > s.size())
        return 0;
    for (std::size_t k = 1; k < want; ++k) {
        const auto t = static_cast<std::uint8_t>(s[i + k]);
        if ((t & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (t & 0x3F);
    }
    // Overlong forms, values past 0x10FFFF and surrogate halves are refused; C0 80, for example,
    // builds cp 0, below minCp 0x80, and so gets length 0.
    if (cp < minCp || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    len = want;
    return cp;
}

bool isAscii(std::span<const std::uint8_t> bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b < 0x80; });
}

// Bytes 0x80–0x9F go through the table and every other byte is its own code point, so every byte
// yields a character; 0x80 becomes U+20AC, three UTF-8 bytes.
std::string decodeWindows1252(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    for (std::uint8_t b : bytes)
        appendUtf8(out, b >= 0x80 && b < 0xA0 ? kWindows1252High[b - 0x80] : b);
    return out;
}

// One system converter per thread, name and direction, opened on first use and kept.
class Converter {
public:
    // iconv_open reports failure as (iconv_t)-1, which valid() tests, and a converter that failed
    // to open is not closed.
    Converter(const std::string &to, const std::string &from) : m_cd(iconv_open(to.c_str(), from.c_str())) {}
    ~Converter() {
        if (valid())
            iconv_close(m_cd);
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;
    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    // Converts as much as it can: false at the first input it cannot convert, with `in` and
    // `left` at that input and `incomplete` telling a sequence cut off by the end.
    bool run(const char *&in, std::size_t &left, std::string &out, bool &incomplete) {
        // Resets the conversion state, so a call starts fresh even when an earlier call on this
        // cached converter stopped mid-sequence.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char buf[1024];
        incomplete = false;
        while (left > 0) {
            char *dst = buf;
            std::size_t room = sizeof buf;
            char *src = const_cast<char *>(in);
            // iconv moves src and left past what it converted and dst past what it wrote, so
            // output is appended and `in` moved even when it stops with an error.
            const std::size_t r = iconv(m_cd, &src, &left, &dst, &room);
            const int err = errno;
            out.append(buf, dst);
            in = src;
            // E2BIG only means the 1024-byte buffer filled; the loop drains it and goes on. Any
            // other error ends the run, and EINVAL marks a sequence cut off by the end of input.
            if (r == static_cast<std::size_t>(-1) && err != E2BIG) {
                incomplete = err == EINVAL;
                return false;
            }
        }
        return true;
    }

private:
    iconv_t m_cd;
};

Converter *converter(const std::string &to, const std::string &from) {
    thread_local std::map<std::pair<std::string, std::string>, std::unique_ptr<Converter>> converters;
    // Keyed by (to, from) within a thread. A converter that failed to open stays in the map, so a
    // name the system lacks is tried once per thread and then gives nullptr on every call.
    auto &slot = converters[{to, from}];
    if (!slot)
        slot = std::make_unique<Converter>(to, from);
    return slot->valid() ? slot.get() : nullptr;
}

// Upper-cases ASCII letters only and does not consult the C locale, so names compare the same
// whatever locale is set.
std::string upper(std::string_view s) {
    std::string out(s);
    for (char &c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return out;
}

} // namespace

std::optional<CodePage> CodePage::named(std::string_view name) {
    std::string n = upper(name);
    if (n.empty())
        return std::nullopt;
    // Windows code page numbers, alone or as CPnnnn.
    if (n.size() > 2 && n.compare(0, 2, "CP") == 0 && std::isdigit(static_cast<unsigned char>(n[2])))
        n.erase(0, 2);
    // After a CP prefix is stripped, an all-digit name must be in this table: "cp1251" becomes
    // "1251" and then "WINDOWS-1251", while an unlisted number such as "437" gives nullopt.
    if (std::all_of(n.begin(), n.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        static const std::map<std::string, std::string> numbers = {
            {"874", "CP874"},         {"932", "SHIFT_JIS"},     {"936", "GBK"},
            {"949", "CP949"},         {"950", "BIG5"},          {"1250", "WINDOWS-1250"},
            {"1251", "WINDOWS-1251"}, {"1252", "WINDOWS-1252"}, {"1253", "WINDOWS-1253"},
            {"1254", "WINDOWS-1254"}, {"1255", "WINDOWS-1255"}, {"1256", "WINDOWS-1256"},
            {"1257", "WINDOWS-1257"}, {"1258", "WINDOWS-1258"}, {"28591", "ISO-8859-1"},
            {"65001", "UTF-8"}};
        auto it = numbers.find(n);
        if (it == numbers.end())
            return std::nullopt;
        n = it->second;
    }
    CodePage cp;
    // A default-constructed CodePage already is windows-1252, so this name, "1252" or "cp1252"
    // returns it as it is.
    if (n == "WINDOWS-1252")
        return cp;
    if (n == "ISO-8859-1" || n == "LATIN1" || n == "ISO8859-1" || n == "LATIN-1") {
        cp.m_kind = Kind::Latin1;
        cp.m_name = "ISO-8859-1";
        return cp;
    }
    if (n == "UTF-8" || n == "UTF8") {
        cp.m_kind = Kind::Utf8;
        cp.m_name = "UTF-8";
        return cp;
    }
    // GBK as Windows has it: with the euro sign at 0x80, which glibc's CP936 holds.
    const bool gbk = n == "GBK" || n == "GB2312" || n == "MS936" || n == "WINDOWS-936";
    // Any other name goes to iconv upper-cased as given. The GBK aliases all get the name GBK, so
    // operator== treats them as equal.
    cp.m_kind = Kind::Converter;
    cp.m_name = gbk ? "GBK" : n;
    cp.m_converter = gbk ? "CP936" : n;
    // Both directions must open now. They stay cached for this thread, and decode, decodeExact and
    // encode fetch them again through m_converter.
    if (!converter("UTF-8", cp.m_converter) || !converter(cp.m_converter, "UTF-8"))
        return std::nullopt;
    // Multibyte when some byte only starts a character.
    Converter *c = converter("UTF-8", cp.m_converter);
    // Each byte 0x80–0xFF is converted alone. A byte that only starts a longer character fails as
    // incomplete (EINVAL), while a byte with no character fails otherwise and does not count; the
    // first incomplete byte ends the probe.
    for (int b = 0x80; b <= 0xFF && !cp.m_multibyte; ++b) {
        const char byte = static_cast<char>(b);
        const char *in = &byte;
        std::size_t left = 1;
        std::string out;
        bool incomplete = false;
        if (!c->run(in, left, out, incomplete) && incomplete)
            cp.m_multibyte = true;
    }
    return cp;
}

std::string CodePage::decode(std::span<const std::uint8_t> bytes) const {
    // ASCII-only input is returned as it is for every kind, without calling a converter.
    if (isAscii(bytes))
        return std::string(bytes.begin(), bytes.end());
    switch (m_kind) {
    case Kind::Windows1252:
        return decodeWindows1252(bytes);
    case Kind::Latin1: {
        std::string out;
        out.reserve(bytes.size() * 2);
        for (std::uint8_t b : bytes)
            appendUtf8(out, b);
        return out;
    }
    case Kind::Utf8: {
        std::string out;
        const std::string_view s(reinterpret_cast<const char *>(bytes.data()), bytes.size());
        // Each invalid byte costs one replacement. A three-byte sequence cut to E2 82 at the end
        // gives two: E2 runs past the end, and 0x82 starts nothing.
        for (std::size_t i = 0; i < s.size();) {
            std::size_t len = 0;
            nextCodePoint(s, i, len);
            if (len == 0) {
                out += kReplacement;
                ++i;
            } else {
                out.append(s.substr(i, len));
                i += len;
            }
        }
        return out;
    }
    case Kind::Converter:
        break;
    }
    Converter *c = converter("UTF-8", m_converter);
    // Without a converter on this thread, the text is read as windows-1252.
    if (!c)
        return decodeWindows1252(bytes);
    std::string out;
    out.reserve(bytes.size() * 3 / 2);
    const char *in = reinterpret_cast<const char *>(bytes.data());
    std::size_t left = bytes.size();
    bool incomplete = false;
    // In a one-byte code page, each failure replaces the byte at `in` and the run resumes after
    // it, keeping the output already converted. In a multibyte code page, any failure discards
    // that output and the whole input is reread as windows-1252.
    while (!c->run(in, left, out, incomplete)) {
        if (m_multibyte)
            return decodeWindows1252(bytes);
        out += kReplacement;
        ++in;
        --left;
    }
    return out;
}

std::optional<std::string> CodePage::decodeExact(std::span<const std::uint8_t> bytes) const {
    if (isAscii(bytes))
        return std::string(bytes.begin(), bytes.end());
    switch (m_kind) {
    // windows-1252 and ISO-8859-1 give every byte a character, so these never return nullopt.
    case Kind::Windows1252:
    case Kind::Latin1:
        return decode(bytes);
    case Kind::Utf8: {
        const std::string_view s(reinterpret_cast<const char *>(bytes.data()), bytes.size());
        // Each call sets len before the loop adds it, and a zero length returns at the first
        // invalid byte.
        for (std::size_t i = 0, len = 0; i < s.size(); i += len)
            if (nextCodePoint(s, i, len); len == 0)
                return std::nullopt;
        return std::string(s);
    }
    case Kind::Converter:
        break;
    }
    Converter *c = converter("UTF-8", m_converter);
    std::string out;
    const char *in = reinterpret_cast<const char *>(bytes.data());
    std::size_t left = bytes.size();
    bool incomplete = false;
    // Unlike decode, a missing converter or any byte without a character, including one cut off by
    // the end, gives nullopt instead of a fallback.
    if (!c || !c->run(in, left, out, incomplete))
        return std::nullopt;
    return out;
}

std::vector<std::uint8_t> CodePage::encode(std::string_view utf8) const {
    std::vector<std::uint8_t> out;
    out.reserve(utf8.size());
    // Non-converter kinds, and converter code pages given pure ASCII, are encoded here without
    // iconv; ASCII is copied byte for byte in every kind.
    if (m_kind != Kind::Converter ||
        std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        for (std::size_t i = 0; i < utf8.size();) {
            std::size_t len = 0;
            const std::uint32_t c = nextCodePoint(utf8, i, len);
            if (len == 0) {
                out.push_back('?');
                ++i;
                continue;
            }
            // UTF-8 copies each valid sequence. The one-byte kinds keep code points below 0x80 and
            // 0xA0–0xFF directly, and ISO-8859-1 also keeps 0x80–0x9F.
            if (m_kind == Kind::Utf8) {
                out.insert(out.end(), utf8.begin() + static_cast<std::ptrdiff_t>(i),
                           utf8.begin() + static_cast<std::ptrdiff_t>(i + len));
            } else if (c < 0x80 || (c >= 0xA0 && c < 0x100) || (m_kind == Kind::Latin1 && c < 0x100)) {
                out.push_back(static_cast<std::uint8_t>(c));
            } else {
                // windows-1252 looks up the code point's index in the table and writes 0x80 plus
                // that index: U+20AC is at index 0 and gives 0x80. A miss, and any ISO-8859-1 code
                // point from 0x100 up, becomes '?'.
                const auto *hit = std::find(std::begin(kWindows1252High), std::end(kWindows1252High), c);
                out.push_back(m_kind == Kind::Windows1252 && hit != std::end(kWindows1252High)
                                  ? static_cast<std::uint8_t>(0x80 + (hit - std::begin(kWindows1252High)))
                                  : '?');
            }
            i += len;
        }
        return out;
    }
    Converter *c = converter(m_converter, "UTF-8");
    std::string bytes;
    const char *whole = utf8.data();
    std::size_t wholeLeft = utf8.size();
    bool incomplete = false;
    // The whole string is tried in one run first; only when that run fails is its partial output
    // dropped for the slower pass.
    if (c && c->run(whole, wholeLeft, bytes, incomplete))
        return {bytes.begin(), bytes.end()};
    // Again one character at a time, so that each one the code page lacks becomes one '?'.
    bytes.clear();
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t len = 0;
        nextCodePoint(utf8, i, len);
        if (len == 0) {
            bytes += '?';
            ++i;
            continue;
        }
        const char *in = utf8.data() + i;
        std::size_t left = len;
        const std::size_t before = bytes.size();
        // When the converter rejects a character, any bytes it wrote for that character are cut
        // back to `before` and a single '?' takes its place.
        if (!c || !c->run(in, left, bytes, incomplete)) {
            bytes.resize(before);
            bytes += '?';
        }
        i += len;
    }
    out.assign(bytes.begin(), bytes.end());
    return out;
}

std::string codePageOfLocale(std::string_view locale) {
    // language[_TERRITORY][.charset][@modifier]
    const std::size_t end = locale.find_first_of(".@");
    // Only language and territory count: the charset after '.' and the modifier after '@' are cut
    // off first. "zh_TW.UTF-8" gives base "zh_TW", language "zh" and territory "TW", hence BIG5.
    const std::string_view base = locale.substr(0, end);
    const std::string_view language = base.substr(0, base.find('_'));
    const std::string_view territory =
        base.find('_') == std::string_view::npos ? std::string_view() : base.substr(base.find('_') + 1);
    // Chinese is the one language whose territory matters: TW, HK and MO get BIG5, and any other
    // territory, or none, gets GBK.
    if (language == "zh")
        return territory == "TW" || territory == "HK" || territory == "MO" ? "BIG5" : "GBK";
    static const std::map<std::string_view, const char *> byLanguage = {
        {"ja", "SHIFT_JIS"},    {"ko", "CP949"},        {"th", "CP874"},        {"ru", "WINDOWS-1251"},
        {"uk", "WINDOWS-1251"}, {"be", "WINDOWS-1251"}, {"bg", "WINDOWS-1251"}, {"mk", "WINDOWS-1251"},
        {"sr", "WINDOWS-1251"}, {"kk", "WINDOWS-1251"}, {"ky", "WINDOWS-1251"}, {"tt", "WINDOWS-1251"},
        {"mn", "WINDOWS-1251"}, {"pl", "WINDOWS-1250"}, {"cs", "WINDOWS-1250"}, {"sk", "WINDOWS-1250"},
        {"hu", "WINDOWS-1250"}, {"ro", "WINDOWS-1250"}, {"hr", "WINDOWS-1250"}, {"sl", "WINDOWS-1250"},
        {"sq", "WINDOWS-1250"}, {"bs", "WINDOWS-1250"}, {"el", "WINDOWS-1253"}, {"tr", "WINDOWS-1254"},
        {"az", "WINDOWS-1254"}, {"he", "WINDOWS-1255"}, {"iw", "WINDOWS-1255"}, {"ar", "WINDOWS-1256"},
        {"fa", "WINDOWS-1256"}, {"ur", "WINDOWS-1256"}, {"et", "WINDOWS-1257"}, {"lv", "WINDOWS-1257"},
        {"lt", "WINDOWS-1257"}, {"vi", "WINDOWS-1258"}};
    auto it = byLanguage.find(language);
    // The lookup is by language alone, so "pt_BR" and "de_DE" both get WINDOWS-1252.
    return it != byLanguage.end() ? it->second : "WINDOWS-1252";
}

} // namespace swf::format
