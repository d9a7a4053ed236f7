// Array: dense elements with the player's sort flags.
#include "swf/avm1/classes/members.h"

#include <algorithm>

namespace swf::avm1 {

namespace {

enum SortFlags {
    kCaseInsensitive = 1,
    kDescending = 2,
    kUniqueSort = 4,
    kReturnIndexedArray = 8,
    kNumeric = 16
};

std::string lower(std::string s) {
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return s;
}

std::string join(Interpreter &vm, ArrayObject *a, const std::string &sep) {
    std::string out;
    for (std::size_t i = 0; i < a->elements.size(); ++i) {
        if (i)
            out += sep;
        const Value &v = a->elements[i];
        if (!v.isNullish() || vm.version() >= 7)
            out += vm.toString(v);
        else if (v.isNull())
            out += "null";
    }
    return out;
}

Value construct(Interpreter &vm, const Value &t, Args a) {
    ArrayObject *arr = asArray(t);
    if (!arr)
        arr = vm.newArray();
    if (a.size() == 1 && a[0].isNumber()) {
        double n = a[0].number();
        if (n >= 0 && n < (1 << 24))
            arr->elements.resize(static_cast<std::size_t>(n), Value::hole());
    } else {
        arr->elements.assign(a.begin(), a.end());
    }
    return Value(static_cast<Object *>(arr));
}

Object *allocate(Interpreter &vm) {
    return vm.newArray();
}

Value push(Interpreter &, const Value &t, Args a) {
    ArrayObject *arr = asArray(t);
    if (!arr)
        return Value();
    for (const Value &v : a)
        arr->elements.push_back(v);
    return Value(static_cast<double>(arr->elements.size()));
}

Value pop(Interpreter &, const Value &t, Args) {
    ArrayObject *arr = asArray(t);
    if (!arr || arr->elements.empty())
        return Value();
    Value v = arr->elements.back();
    arr->elements.pop_back();
    return v;
}

Value shift(Interpreter &, const Value &t, Args) {
    ArrayObject *arr = asArray(t);
    if (!arr || arr->elements.empty())
        return Value();
    Value v = arr->elements.front();
    arr->elements.erase(arr->elements.begin());
    return v;
}

Value unshift(Interpreter &, const Value &t, Args a) {
    ArrayObject *arr = asArray(t);
    if (!arr)
        return Value();
    arr->elements.insert(arr->elements.begin(), a.begin(), a.end());
    return Value(static_cast<double>(arr->elements.size()));
}

Value joinMethod(Interpreter &vm, const Value &t, Args a) {
    ArrayObject *arr = asArray(t);
    if (!arr)
        return Value();
    std::string sep = a.empty() || a[0].isUndefined() ? "," : vm.toString(a[0]);
    return Value(join(vm, arr, sep));
}

Value toString(Interpreter &vm, const Value &t, Args) {
    ArrayObject *arr = asArray(t);
    if (!arr)
        return Value("[object Object]");
    return Value(join(vm, arr, ","));
}

Value reverse(Interpreter &, const Value &t, Args) {
    ArrayObject *arr = asArray(t);
    if (arr)
        std::reverse(arr->elements.begin(), arr->elements.end());
    return t;
}

Value concat(Interpreter &vm, const Value &t, Args a) {
    ArrayObject *arr = asArray(t);
    ArrayObject *r = vm.newArray(arr ? arr->elements : std::vector<Value>{});
    for (const Value &v : a) {
        if (ArrayObject *o = asArray(v))
            r->elements.insert(r->elements.end(), o->elements.begin(), o->elements.end());
        else
            r->elements.push_back(v);
    }
    return Value(static_cast<Object *>(r));
}

Value slice(Interpreter &vm, const Value &t, Args a) {
    ArrayObject *arr = asArray(t);
    if (!arr)
        return Value();
    int len = static_cast<int>(arr->elements.size());
    int s = a.size() > 0 ? vm.toInt32(a[0]) : 0;
    int e = a.size() > 1 && !a[1].isUndefined() ? vm.toInt32(a[1]) : len;
    if (s < 0)
        s = std::max(0, len + s);
    if (e < 0)
        e = std::max(0, len + e);
    s = std::min(s, len);
    e = std::min(e, len);
    std::vector<Value> out;
    for (int i = s; i < e; ++i)
        out.push_back(arr->elements[i]);
    return Value(static_cast<Object *>(vm.newArray(std::move(out))));
}

Value splice(Interpreter &vm, const Value &t, Args a) {
    ArrayObject *arr = asArray(t);
    if (!arr || a.empty())
        return Value();
    int len = static_cast<int>(arr->elements.size());
    int s = vm.toInt32(a[0]);
    if (s < 0)
        s = std::max(0, len + s);
    s = std::min(s, len);
    int n = a.size() > 1 ? std::clamp(vm.toInt32(a[1]), 0, len - s) : len - s;
    std::vector<Value> removed(arr->elements.begin() + s, arr->elements.begin() + s + n);
    arr->elements.erase(arr->elements.begin() + s, arr->elements.begin() + s + n);
    if (a.size() > 2)
        arr->elements.insert(arr->elements.begin() + s, a.begin() + 2, a.end());
    return Value(static_cast<Object *>(vm.newArray(std::move(removed))));
}

Value sortElements(Interpreter &vm, ArrayObject *arr, Value cmp, int flags, const std::string *field) {
    std::vector<std::size_t> idx(arr->elements.size());
    for (std::size_t i = 0; i < idx.size(); ++i)
        idx[i] = i;
    auto key = [&](std::size_t i) {
        Value v = arr->elements[i];
        if (field)
            v = vm.getMember(v, *field);
        return v;
    };
    auto less = [&](std::size_t x, std::size_t y) {
        Value a = key(x), b = key(y);
        bool r;
        if (cmp.isObject()) {
            Value args[2] = {a, b};
            r = vm.toNumber(vm.call(cmp, Value(), args)) < 0;
        } else if (flags & kNumeric) {
            r = vm.toNumber(a) < vm.toNumber(b);
        } else {
            std::string sa = vm.toString(a), sb = vm.toString(b);
            if (flags & kCaseInsensitive) {
                sa = lower(sa);
                sb = lower(sb);
            }
            r = sa < sb;
        }
        return r;
    };
    auto cmpFn = [&](std::size_t x, std::size_t y) {
        return (flags & kDescending) ? less(y, x) : less(x, y);
    };
    std::stable_sort(idx.begin(), idx.end(), cmpFn);
    if (flags & kReturnIndexedArray) {
        std::vector<Value> out;
        for (std::size_t i : idx)
            out.push_back(Value(static_cast<double>(i)));
        return Value(static_cast<Object *>(vm.newArray(std::move(out))));
    }
    std::vector<Value> sorted;
    for (std::size_t i : idx)
        sorted.push_back(arr->elements[i]);
    arr->elements = std::move(sorted);
    return Value(static_cast<Object *>(arr));
}

Value sort(Interpreter &vm, const Value &t, Args a) {
    ArrayObject *arr = asArray(t);
    if (!arr)
        return Value();
    Value cmp;
    int flags = 0;
    if (!a.empty() && a[0].isObject()) {
        cmp = a[0];
        if (a.size() > 1)
            flags = vm.toInt32(a[1]);
    } else if (!a.empty()) {
        flags = vm.toInt32(a[0]);
    }
    return sortElements(vm, arr, cmp, flags, nullptr);
}

Value sortOn(Interpreter &vm, const Value &t, Args a) {
    ArrayObject *arr = asArray(t);
    if (!arr || a.empty())
        return Value();
    std::string field = vm.toString(a[0]);
    int flags = a.size() > 1 ? vm.toInt32(a[1]) : 0;
    return sortElements(vm, arr, Value(), flags, &field);
}

constexpr Member kStatics[] = {
    number("CASEINSENSITIVE", kCaseInsensitive, 0),
    number("DESCENDING", kDescending, 0),
    number("UNIQUESORT", kUniqueSort, 0),
    number("RETURNINDEXEDARRAY", kReturnIndexedArray, 0),
    number("NUMERIC", kNumeric, 0),
};

constexpr Member kPrototype[] = {
    method("push", push),       method("pop", pop),         method("shift", shift),
    method("unshift", unshift), method("join", joinMethod), method("toString", toString),
    method("reverse", reverse), method("concat", concat),   method("slice", slice),
    method("splice", splice),   method("sort", sort),       method("sortOn", sortOn),
};

} // namespace

void installArray(Interpreter &vm) {
    Prototypes &P = vm.protos();
    P.array = vm.heap().make<ArrayObject>(P.object);
    NativeFunction *ctor = vm.defineClass("Array", P.array, construct, allocate);
    defineMembers(vm, ctor, kStatics);
    defineMembers(vm, P.array, kPrototype);
}

} // namespace swf::avm1
