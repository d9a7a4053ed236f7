// The global functions and constants of the player.
#include "swf/avm1/classes/members.h"
#include "swf/format/strings.h"

#include <algorithm>
#include <cmath>

namespace swf::avm1 {

namespace {

Value trace(Interpreter &vm, const Value &, Args a) {
    Value v = arg(a, 0);
    vm.host().trace(v.isUndefined() ? std::string("undefined") : vm.toString(v));
    return Value();
}

// A missing argument is NaN.
Value isNaN(Interpreter &vm, const Value &, Args a) {
    return Value(a.empty() || std::isnan(vm.toNumber(a[0])));
}

Value isFinite(Interpreter &vm, const Value &, Args a) {
    return Value(!a.empty() && std::isfinite(vm.toNumber(a[0])));
}

Value parseFloat(Interpreter &vm, const Value &, Args a) {
    return Value(parseFloatPrefix(vm.toString(arg(a, 0))));
}

Value parseInt(Interpreter &vm, const Value &, Args a) {
    std::string s = vm.toString(arg(a, 0));
    int radix = a.size() > 1 && !a[1].isUndefined() ? vm.toInt32(a[1]) : 0;
    auto isHexPrefix = [&](std::size_t at) {
        return at + 1 < s.size() && s[at] == '0' && (s[at + 1] == 'x' || s[at + 1] == 'X');
    };
    auto isSign = [&](std::size_t at) { return at < s.size() && (s[at] == '-' || s[at] == '+'); };
    std::size_t i = 0;
    bool neg = false;
    if (isHexPrefix(0)) {
        // "0x" opens the text only as its very first characters: a sign may follow it, and the
        // digits are read in the radix given, hexadecimal without one.
        i = 2;
        if (radix == 0)
            radix = 16;
        if (isSign(i))
            neg = s[i++] == '-';
    } else if (isSign(0) && isHexPrefix(1)) {
        return Value(kNaN);
    } else {
        // Blanks may lead. Without a radix, a text of octal digits that opens with a zero (after
        // a sign at most, not after blanks) is octal.
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r'))
            ++i;
        const bool blanks = i > 0;
        if (isSign(i))
            neg = s[i++] == '-';
        if (radix == 0) {
            bool octal = !blanks && i < s.size() && s[i] == '0';
            for (std::size_t k = i; octal && k < s.size(); ++k)
                octal = s[k] >= '0' && s[k] <= '7';
            radix = octal ? 8 : 10;
        }
    }
    if (radix < 2 || radix > 36)
        return Value(kNaN);
    double v = 0;
    bool any = false;
    for (; i < s.size(); ++i) {
        char c = s[i];
        int d = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'z' ? c - 'a' + 10
                : c >= 'A' && c <= 'Z' ? c - 'A' + 10
                                       : 99;
        if (d >= radix)
            break;
        v = v * radix + d;
        any = true;
    }
    if (!any)
        return Value(kNaN);
    return Value(neg ? -v : v);
}

// The bytes of a text: UTF-8, or in SWF 5 (and once System.useCodepage is set) bytes of the code
// page, where a character up to U+00FF is the byte chr() makes of its code and any other one the
// code page's bytes for it.
std::string textBytes(Interpreter &vm, const std::string &s) {
    if (!vm.bytesInCodePage(vm.version()))
        return s;
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t len = std::min<std::size_t>(c < 0x80   ? 1
                                                      : c < 0xE0 ? 2
                                                      : c < 0xF0 ? 3
                                                                 : 4,
                                                      s.size() - i);
        if (len == 1) {
            out += static_cast<char>(c);
        } else if (len == 2 && c <= 0xC3) {
            out += static_cast<char>(((c & 0x1F) << 6) | (s[i + 1] & 0x3F));
        } else {
            const std::vector<std::uint8_t> b = vm.codePage().encode(std::string_view(s).substr(i, len));
            out.append(b.begin(), b.end());
        }
        i += len;
    }
    return out;
}

// Bytes back to text, as textBytes writes them: bytes that are text of a multibyte code page are
// read in it, other bytes are the characters of their values.
std::string bytesText(Interpreter &vm, const std::string &bytes) {
    const std::span<const std::uint8_t> b(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size());
    if (!vm.bytesInCodePage(vm.version()))
        return swf::format::decodeScriptUtf8(b);
    if (vm.codePage().multibyte())
        if (auto text = vm.codePage().decodeExact(b))
            return *text;
    static const swf::format::CodePage latin1 = swf::format::CodePage::named("ISO-8859-1").value();
    return latin1.decode(b);
}

Value escape(Interpreter &vm, const Value &, Args a) {
    std::string s = textBytes(vm, vm.toString(arg(a, 0))), out;
    static const char *hex = "0123456789ABCDEF";
    for (unsigned char c : s) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            out += static_cast<char>(c);
        else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return Value(out);
}

// Escapes with no two hexadecimal digits are dropped, '+' is a space, a zero byte ends the text,
// and the bytes are read as the movie's text.
Value unescape(Interpreter &vm, const Value &, Args a) {
    std::string s = vm.toString(arg(a, 0)), out;
    if (s.empty())
        return vm.version() < swf::format::kUtf8Version ? Value() : Value("");
    s = textBytes(vm, s);
    auto hexv = [](char c) {
        return c >= '0' && c <= '9'   ? c - '0'
               : c >= 'a' && c <= 'f' ? c - 'a' + 10
               : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                      : -1;
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            // The escape ends at its first character that is no hexadecimal digit.
            if (hexv(s[i + 1]) < 0)
                i += 1;
            else if (hexv(s[i + 2]) < 0)
                i += 2;
            else {
                out += static_cast<char>(hexv(s[i + 1]) * 16 + hexv(s[i + 2]));
                i += 2;
            }
        } else {
            out += s[i] == '+' ? ' ' : s[i];
        }
    }
    out.resize(std::min(out.size(), out.find('\0')));
    return Value(bytesText(vm, out));
}

Value getTimer(Interpreter &vm, const Value &, Args) {
    return Value(std::floor(vm.host().timerMs()));
}

Value getVersion(Interpreter &, const Value &, Args) {
    return Value(kPlayerVersion);
}

Value random(Interpreter &vm, const Value &, Args a) {
    int max = vm.toInt32(arg(a, 0));
    return Value(max <= 0 ? 0.0 : static_cast<double>(vm.rng()() % static_cast<unsigned>(max)));
}

Value toInt(Interpreter &vm, const Value &, Args a) {
    return Value(static_cast<double>(vm.toInt32(arg(a, 0))));
}

Value chr(Interpreter &vm, const Value &, Args a) {
    std::uint32_t c = toUint32(vm.toNumber(arg(a, 0))) & 0xFFFF;
    return c ? Value(codePointToUtf8(c)) : Value("");
}

Value mbchr(Interpreter &vm, const Value &, Args a) {
    std::uint32_t c = toUint32(vm.toNumber(arg(a, 0))) & 0xFFFF;
    return c ? Value(codePointToUtf8(c)) : Value("");
}

Value ord(Interpreter &vm, const Value &, Args a) {
    std::u16string u = toUtf16(vm.toString(arg(a, 0)));
    return Value(u.empty() ? 0.0 : double(u[0]));
}

Value mbord(Interpreter &vm, const Value &, Args a) {
    std::u16string u = toUtf16(vm.toString(arg(a, 0)));
    return Value(u.empty() ? 0.0 : double(u[0]));
}

Value length(Interpreter &vm, const Value &, Args a) {
    return Value(static_cast<double>(stringLength(vm.toString(arg(a, 0)), vm.version())));
}

Value substring(Interpreter &vm, const Value &, Args a) {
    std::u16string u = toUtf16(vm.toString(arg(a, 0)));
    int len = static_cast<int>(u.size());
    int s = std::max(vm.toInt32(arg(a, 1)), 1) - 1;
    if (s > len)
        s = len;
    int n = vm.toInt32(arg(a, 2));
    if (n < 0 || s + n > len)
        n = len - s;
    return Value(fromUtf16(u.substr(s, n)));
}

Value ASSetPropFlags(Interpreter &vm, const Value &, Args a) {
    Object *o = arg(a, 0).object();
    if (!o)
        return Value();
    std::vector<std::string> names;
    Value list = arg(a, 1);
    if (ArrayObject *arr = asArray(list)) {
        for (const Value &v : arr->elements)
            names.push_back(vm.toString(v));
    } else if (list.isNull()) {
        o->ownKeys(names, false);
    } else {
        std::string s = vm.toString(list);
        std::size_t p = 0;
        while (p <= s.size()) {
            std::size_t q = s.find(',', p);
            if (q == std::string::npos)
                q = s.size();
            names.push_back(s.substr(p, q - p));
            p = q + 1;
        }
    }
    int set = vm.toInt32(arg(a, 2));
    int clear = vm.toInt32(arg(a, 3));
    for (const std::string &n : names)
        if (Property *p = o->findOwn(n))
            p->flags = static_cast<std::uint16_t>((p->flags & ~clear) | set);
    return Value();
}

Value fscommand(Interpreter &vm, const Value &, Args a) {
    vm.host().requestUrl(vm, nullptr, "FSCommand:" + vm.toString(arg(a, 0)), vm.toString(arg(a, 1)), 0);
    return Value();
}

// Movies cannot reach out: loading and URLs only log.
constexpr const char *kIgnored[] = {"getURL",         "loadMovie",     "loadMovieNum",    "unloadMovie",
                                    "unloadMovieNum", "loadVariables", "loadVariablesNum"};
template <int I> Value ignored(Interpreter &vm, const Value &, Args) {
    vm.host().log(std::string(kIgnored[I]) + " ignored");
    return Value();
}

Value updateAfterEvent(Interpreter &, const Value &, Args) {
    return Value();
}

constexpr Member kGlobals[] = {
    number("NaN", kNaN, kDontEnum, 5),
    number("Infinity", std::numeric_limits<double>::infinity(), kDontEnum, 5),
    method("trace", trace),
    method("isNaN", isNaN),
    method("isFinite", isFinite),
    method("parseFloat", parseFloat),
    method("parseInt", parseInt),
    method("escape", escape),
    method("unescape", unescape),
    method("getTimer", getTimer),
    method("getVersion", getVersion),
    method("random", random),
    method("int", toInt),
    method("chr", chr),
    method("mbchr", mbchr),
    method("ord", ord),
    method("mbord", mbord),
    method("length", length),
    method("substring", substring),
    method("mbsubstring", substring),
    method("ASSetPropFlags", ASSetPropFlags),
    method("fscommand", fscommand),
    method("getURL", ignored<0>),
    method("loadMovie", ignored<1>),
    method("loadMovieNum", ignored<2>),
    method("unloadMovie", ignored<3>),
    method("unloadMovieNum", ignored<4>),
    method("loadVariables", ignored<5>),
    method("loadVariablesNum", ignored<6>),
    method("updateAfterEvent", updateAfterEvent),
};

} // namespace

void installGlobalFunctions(Interpreter &vm) {
    defineMembers(vm, vm.global(), kGlobals);
    // The player's global object has a hidden `o` that is null, and a few functions that do
    // nothing here: AsSetupError (a class), showRedrawRegions, and enableDebugConsole, a function
    // with no members and no prototype at all.
    Object *g = vm.global();
    g->setOwn("o", Value::null(), kDontEnum);
    auto nothing = [](Interpreter &, const Value &, Args) { return Value(); };
    g->setOwn("AsSetupError", Value(static_cast<Object *>(vm.newFunction(nothing, {}, true))), kDontEnum);
    vm.setMethod(g, "showRedrawRegions", nothing);
    g->setOwn("enableDebugConsole",
              Value(static_cast<Object *>(vm.heap().make<NativeFunction>(nullptr, nothing))), kDontEnum);
}

} // namespace swf::avm1
