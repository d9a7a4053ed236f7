// String: methods count UTF-16 units of the text.
#include "swf/avm1/classes/members.h"

#include <algorithm>

namespace swf::avm1 {

namespace {

// `this` of String methods as text; every method's work is proportional to it, charged here.
std::string thisString(Interpreter &vm, const Value &thisv) {
    // A String object gives its text; any other `this` its string form, which may call script.
    std::string s = vm.toString(thisv);
    vm.charge(s.size() / 16);
    return s;
}

Value construct(Interpreter &vm, const Value &t, Args a) {
    std::string s = a.empty() ? std::string() : vm.toString(a[0]);
    if (t.isObject())
        if (auto *po = dynamic_cast<PrimitiveObject *>(t.object())) {
            // The text's length is a plain property of the object (hidden, permanent).
            po->setOwn("length", Value(static_cast<double>(stringLength(s, vm.version()))),
                       kDontEnum | kDontDelete);
            po->value = Value(std::move(s));
            return t;
        }
    return Value(s);
}

Object *allocate(Interpreter &vm) {
    return vm.heap().make<PrimitiveObject>(vm.protos().string, Value(""), "String");
}

// Code 0 ends the text.
Value fromCharCode(Interpreter &vm, const Value &, Args a) {
    std::u16string u;
    for (const Value &v : a) {
        std::u16string c = toUtf16(charFromCode(toUint32(vm.toNumber(v)) & 0xFFFF, vm.version(), true));
        if (c.empty())
            break;
        u += c;
    }
    // Surrogate halves given one by one make one character.
    return Value(fromUtf16(u));
}

Value toString(Interpreter &vm, const Value &t, Args) {
    return Value(thisString(vm, t));
}

Value valueOf(Interpreter &vm, const Value &t, Args) {
    return Value(thisString(vm, t));
}

Value charAt(Interpreter &vm, const Value &t, Args a) {
    std::u16string u = toUtf16(thisString(vm, t));
    int i = vm.toInt32(arg(a, 0));
    if (i < 0 || i >= static_cast<int>(u.size()))
        return Value("");
    return Value(fromUtf16(u.substr(i, 1)));
}

Value charCodeAt(Interpreter &vm, const Value &t, Args a) {
    std::u16string u = toUtf16(thisString(vm, t));
    int i = vm.toInt32(arg(a, 0));
    // SWF 5 reads the terminating zero past the end.
    if (i >= static_cast<int>(u.size()) && vm.version() <= 5)
        return Value(0);
    if (i < 0 || i >= static_cast<int>(u.size()))
        return Value(kNaN);
    return Value(static_cast<double>(u[i]));
}

Value concat(Interpreter &vm, const Value &t, Args a) {
    std::string s = thisString(vm, t);
    for (const Value &v : a) {
        s += vm.toString(v);
        if (!vm.allowString(s.size()))
            return Value();
    }
    return Value(s);
}

// Without arguments indexOf, lastIndexOf, substr and substring give undefined.
Value indexOf(Interpreter &vm, const Value &t, Args a) {
    if (a.empty())
        return Value();
    std::u16string u = toUtf16(thisString(vm, t));
    std::u16string n = toUtf16(vm.toString(arg(a, 0)));
    int from = a.size() > 1 ? std::max(0, vm.toInt32(a[1])) : 0;
    if (from > static_cast<int>(u.size()))
        return Value(-1);
    auto p = u.find(n, from);
    return Value(p == std::u16string::npos ? -1.0 : static_cast<double>(p));
}

Value lastIndexOf(Interpreter &vm, const Value &t, Args a) {
    if (a.empty())
        return Value();
    std::u16string u = toUtf16(thisString(vm, t));
    std::u16string n = toUtf16(vm.toString(arg(a, 0)));
    std::size_t from = std::u16string::npos;
    if (a.size() > 1 && !a[1].isUndefined()) {
        int f = vm.toInt32(a[1]);
        if (f < 0)
            return Value(-1);
        from = static_cast<std::size_t>(f);
    }
    auto p = u.rfind(n, from);
    return Value(p == std::u16string::npos ? -1.0 : static_cast<double>(p));
}

// Without a start there is no slice.
Value slice(Interpreter &vm, const Value &t, Args a) {
    if (a.empty())
        return Value();
    std::u16string u = toUtf16(thisString(vm, t));
    int len = static_cast<int>(u.size());
    int s = a.size() > 0 ? vm.toInt32(a[0]) : 0;
    int e = a.size() > 1 && !a[1].isUndefined() ? vm.toInt32(a[1]) : len;
    clampSliceRange(s, e, len);
    if (e <= s)
        return Value("");
    return Value(fromUtf16(u.substr(s, e - s)));
}

Value substring(Interpreter &vm, const Value &t, Args a) {
    if (a.empty())
        return Value();
    std::u16string u = toUtf16(thisString(vm, t));
    int len = static_cast<int>(u.size());
    int s = a.size() > 0 ? std::clamp(vm.toInt32(a[0]), 0, len) : 0;
    int e = a.size() > 1 && !a[1].isUndefined() ? std::clamp(vm.toInt32(a[1]), 0, len) : len;
    // A start at the end gives nothing, whatever the end.
    if (s >= len)
        return Value("");
    if (s > e)
        std::swap(s, e);
    return Value(fromUtf16(u.substr(s, e - s)));
}

Value substr(Interpreter &vm, const Value &t, Args a) {
    if (a.empty())
        return Value();
    std::u16string u = toUtf16(thisString(vm, t));
    int len = static_cast<int>(u.size());
    int s = a.size() > 0 ? vm.toInt32(a[0]) : 0;
    if (s < 0)
        s = std::max(0, len + s);
    s = std::min(s, len);
    int n = a.size() > 1 && !a[1].isUndefined() ? vm.toInt32(a[1]) : len - s;
    // A negative count is counted back from the length, and reaching the end gives nothing.
    if (n < 0) {
        n += len;
        if (s + n >= len)
            n = 0;
    }
    if (n < 0)
        n = 0;
    n = std::min(n, len - s);
    return Value(fromUtf16(u.substr(s, n)));
}

Value split(Interpreter &vm, const Value &t, Args a) {
    std::string s = thisString(vm, t);
    ArrayObject *r = vm.newArray();
    // Without a separator SWF 5 splits at commas; later versions keep the text whole.
    const bool noSeparator = a.empty() || a[0].isUndefined();
    if (noSeparator && vm.version() >= 6) {
        r->elements.push_back(Value(s));
        return Value(static_cast<Object *>(r));
    }
    std::u16string u = toUtf16(s), d = noSeparator ? u"," : toUtf16(vm.toString(a[0]));
    // SWF 5 converts a separator that is not empty a second time, to split with it.
    if (vm.version() <= 5 && !noSeparator && a[0].isObject() && !d.empty())
        d = toUtf16(vm.toString(a[0]));
    // SWF 5 splits at single characters only: an empty separator leaves the text whole, a longer
    // one too unless the limit keeps nothing.
    if (vm.version() <= 5 && d.size() != 1) {
        if (d.empty() || a.size() < 2 || a[1].isUndefined() || vm.toInt32(a[1]) > 0)
            r->elements.push_back(Value(s));
        return Value(static_cast<Object *>(r));
    }
    if (d.empty() && !vm.allowArray(u.size()))
        return Value();
    if (d.empty()) {
        for (char16_t c : u)
            r->elements.push_back(Value(fromUtf16(std::u16string(1, c))));
    } else {
        std::size_t p = 0;
        while (true) {
            std::size_t q = u.find(d, p);
            if (q == std::u16string::npos) {
                r->elements.push_back(Value(fromUtf16(u.substr(p))));
                break;
            }
            r->elements.push_back(Value(fromUtf16(u.substr(p, q - p))));
            p = q + d.size();
            if (!vm.allowArray(r->elements.size()))
                return Value();
        }
    }
    // A limit below 0 keeps nothing; from SWF 6 the empty string splits into itself whatever the
    // limit.
    if (a.size() > 1 && !a[1].isUndefined()) {
        int lim = std::max(0, vm.toInt32(a[1]));
        if ((!s.empty() || vm.version() <= 5) && static_cast<std::size_t>(lim) < r->elements.size())
            r->elements.resize(lim);
    }
    return Value(static_cast<Object *>(r));
}

Value toLowerCase(Interpreter &vm, const Value &t, Args) {
    std::u16string u = toUtf16(thisString(vm, t));
    for (char16_t &c : u)
        if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
            c = static_cast<char16_t>(c + 32);
    return Value(fromUtf16(u));
}

Value toUpperCase(Interpreter &vm, const Value &t, Args) {
    std::u16string u = toUtf16(thisString(vm, t));
    for (char16_t &c : u)
        if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
            c = static_cast<char16_t>(c - 32);
    return Value(fromUtf16(u));
}

// Built-in methods can be neither listed nor deleted.
constexpr std::uint16_t kNative = kDontEnum | kDontDelete;

constexpr Member kStatics[] = {
    method("fromCharCode", fromCharCode, kNative),
};

constexpr Member kPrototype[] = {
    method("toString", toString, kNative),
    method("valueOf", valueOf, kNative),
    method("charAt", charAt, kNative),
    method("charCodeAt", charCodeAt, kNative),
    method("concat", concat, kNative),
    method("indexOf", indexOf, kNative),
    method("lastIndexOf", lastIndexOf, kNative),
    method("slice", slice, kNative),
    method("substring", substring, kNative),
    method("substr", substr, kNative),
    method("split", split, kNative),
    method("toLowerCase", toLowerCase, kNative),
    method("toUpperCase", toUpperCase, kNative),
};

} // namespace

void installString(Interpreter &vm) {
    Prototypes &P = vm.protos();
    P.string = vm.heap().make<PrimitiveObject>(P.object, Value(""), "String");
    NativeFunction *ctor = vm.defineClass("String", P.string, construct, allocate);
    P.stringClass = ctor;
    defineMembers(vm, ctor, kStatics);
    defineMembers(vm, P.string, kPrototype);
}

} // namespace swf::avm1
