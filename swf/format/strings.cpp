#include "swf/format/strings.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace swf::format {

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";

bool isAscii(std::span<const std::uint8_t> bytes) {
    for (std::uint8_t b : bytes)
        if (b & 0x80)
            return false;
    return true;
}

// One iconv descriptor per thread and direction, opened on first use.
class Converter {
public:
    Converter(const char *to, const char *from) : m_cd(iconv_open(to, from)) {}
    ~Converter() {
        if (m_cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(m_cd);
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;
    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return m_cd; }

private:
    iconv_t m_cd;
};

// Converts with one-byte skips at invalid input; onBad is appended for each.
template <class Out>
void convert(iconv_t cd, const char *in, std::size_t inLeft, Out &out, std::string_view onBad,
             std::size_t badSkip) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char buf[1024];
    while (inLeft > 0) {
        char *dst = buf;
        std::size_t dstLeft = sizeof buf;
        char *src = const_cast<char *>(in);
        std::size_t r = iconv(cd, &src, &inLeft, &dst, &dstLeft);
        int err = errno;
        out.insert(out.end(), buf, dst);
        in = src;
        if (r == static_cast<std::size_t>(-1)) {
            if (err == E2BIG)
                continue;
            // EILSEQ or EINVAL (incomplete sequence at the end)
            out.insert(out.end(), onBad.begin(), onBad.end());
            std::size_t skip = std::min(badSkip, inLeft);
            in += skip;
            inLeft -= skip;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
}

} // namespace

namespace {

// Bytes of the well-formed UTF-8 sequence at s[i], 0 when there is none.
std::size_t sequenceLength(std::span<const std::uint8_t> s, std::size_t i) {
    std::uint8_t c = s[i];
    if (c < 0x80)
        return 1;
    std::size_t len = 0;
    std::uint32_t cp = 0, minCp = 0;
    if ((c & 0xE0) == 0xC0) {
        len = 2;
        cp = c & 0x1F;
        minCp = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3;
        cp = c & 0x0F;
        minCp = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4;
        cp = c & 0x07;
        minCp = 0x10000;
    }
    if (len == 0 || i + len > s.size())
        return 0;
    for (std::size_t k = 1; k < len; ++k) {
        if ((s[i + k] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    if (cp < minCp || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

} // namespace

std::string sanitizeUtf8(std::span<const std::uint8_t> s) {
    if (isAscii(s))
        return std::string(s.begin(), s.end());
    std::string out;
    out.reserve(s.size() + 8);
    std::size_t i = 0;
    while (i < s.size()) {
        if (std::size_t len = sequenceLength(s, i)) {
            out.append(reinterpret_cast<const char *>(&s[i]), len);
            i += len;
        } else {
            out += kReplacement;
            ++i;
        }
    }
    return out;
}

std::string decodeGbk(std::span<const std::uint8_t> bytes) {
    if (isAscii(bytes))
        return std::string(bytes.begin(), bytes.end());
    thread_local Converter conv("UTF-8", "CP936");
    if (!conv.valid()) {
        // No GBK converter installed: keep ASCII, replace the rest.
        std::string out;
        for (std::uint8_t b : bytes) {
            if (b < 0x80)
                out.push_back(static_cast<char>(b));
            else
                out += kReplacement;
        }
        return out;
    }
    std::string out;
    out.reserve(bytes.size() * 3 / 2);
    convert(conv.get(), reinterpret_cast<const char *>(bytes.data()), bytes.size(), out, kReplacement, 1);
    return out;
}

std::vector<std::uint8_t> encodeGbk(std::string_view utf8) {
    std::span<const std::uint8_t> in(reinterpret_cast<const std::uint8_t *>(utf8.data()), utf8.size());
    if (isAscii(in))
        return {in.begin(), in.end()};
    thread_local Converter conv("CP936", "UTF-8");
    std::string clean = sanitizeUtf8(in);
    std::vector<std::uint8_t> out;
    if (!conv.valid()) {
        for (char c : clean)
            out.push_back(static_cast<unsigned char>(c) < 0x80 ? static_cast<std::uint8_t>(c) : '?');
        return out;
    }
    // An unrepresentable character becomes '?' and its whole UTF-8 sequence is skipped.
    const char *p = clean.data();
    std::size_t left = clean.size();
    iconv(conv.get(), nullptr, nullptr, nullptr, nullptr);
    char buf[1024];
    while (left > 0) {
        char *dst = buf;
        std::size_t dstLeft = sizeof buf;
        char *src = const_cast<char *>(p);
        std::size_t r = iconv(conv.get(), &src, &left, &dst, &dstLeft);
        int err = errno;
        out.insert(out.end(), buf, dst);
        p = src;
        if (r == static_cast<std::size_t>(-1) && err != E2BIG) {
            out.push_back('?');
            std::size_t skip = 1;
            while (skip < left && (static_cast<unsigned char>(p[skip]) & 0xC0) == 0x80)
                ++skip;
            p += skip;
            left -= skip;
            iconv(conv.get(), nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

std::string decodeLatin1(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::uint8_t b : bytes) {
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
        } else {
            out.push_back(static_cast<char>(0xC0 | (b >> 6)));
            out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
        }
    }
    return out;
}

std::string decodeScriptUtf8(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        std::uint8_t c = bytes[i];
        std::size_t want = c < 0x80 ? 1 : c < 0xC0 ? 0 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : c < 0xF8 ? 4 : 5;
        if (want == 0) {
            // A lone continuation byte stands for itself.
            out += static_cast<char>(0xC2);
            out += static_cast<char>(c);
            ++i;
        } else if (want == 5 || i + want > bytes.size()) {
            break;
        } else if (std::size_t len = sequenceLength(bytes, i)) {
            out.append(reinterpret_cast<const char *>(&bytes[i]), len);
            i += len;
        } else {
            // A bad sequence takes the bytes its lead byte asks for, whatever they are.
            out += kReplacement;
            i += want;
        }
    }
    return out;
}

std::string decodeScriptString(std::span<const std::uint8_t> bytes, int swfVersion) {
    return swfVersion < kUtf8Version ? decodeLatin1(bytes) : decodeScriptUtf8(bytes);
}

std::string decodeString(std::span<const std::uint8_t> bytes, int swfVersion) {
    return swfVersion >= kUtf8Version ? sanitizeUtf8(bytes) : decodeLatin1(bytes);
}

std::vector<std::uint8_t> encodeLatin1(std::string_view utf8) {
    std::string clean = sanitizeUtf8({reinterpret_cast<const std::uint8_t *>(utf8.data()), utf8.size()});
    std::vector<std::uint8_t> out;
    out.reserve(clean.size());
    for (std::size_t i = 0; i < clean.size();) {
        auto c = static_cast<std::uint8_t>(clean[i]);
        std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        if (len == 1)
            out.push_back(c);
        else if (len == 2 && c <= 0xC3)
            out.push_back(static_cast<std::uint8_t>(((c & 0x1F) << 6) | (clean[i + 1] & 0x3F)));
        else
            out.push_back('?');
        i += len;
    }
    return out;
}

std::vector<std::uint8_t> encodeString(std::string_view utf8, int swfVersion) {
    if (swfVersion >= kUtf8Version) {
        std::string clean = sanitizeUtf8({reinterpret_cast<const std::uint8_t *>(utf8.data()), utf8.size()});
        return {clean.begin(), clean.end()};
    }
    return encodeLatin1(utf8);
}

std::string asciiLower(std::string_view text) {
    std::string out(text);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return out;
}

} // namespace swf::format
