// Array: dense elements with the player's sort flags.
#include "swf/avm1/classes/members.h"

#include <algorithm>
#include <optional>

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

// Each element is copied before its conversion, which may run script that changes the array.
std::string join(Interpreter &vm, ArrayObject *a, const std::string &sep) {
    std::string out;
    for (std::size_t i = 0; i < a->elements.size(); ++i) {
        if (!vm.charge(1 + out.size() / 4096) || !vm.allowString(out.size()))
            return {};
        if (i)
            out += sep;
        const Value v = a->elements[i];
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
        if (n >= 0 && n < ArrayObject::kMaxLength)
            arr->elements.resize(static_cast<std::size_t>(n), Value::hole());
    } else {
        arr->elements.assign(a.begin(), a.end());
    }
    return Value(static_cast<Object *>(arr));
}

Object *allocate(Interpreter &vm) {
    return vm.newArray();
}

Value push(Interpreter &vm, const Value &t, Args a) {
    ArrayObject *arr = asArray(t);
    if (!arr || !vm.allowArray(arr->elements.size() + a.size()))
        return Value();
    vm.charge(a.size());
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

Value shift(Interpreter &vm, const Value &t, Args) {
    ArrayObject *arr = asArray(t);
    if (!arr || arr->elements.empty() || !vm.charge(arr->elements.size()))
        return Value();
    Value v = arr->elements.front();
    arr->elements.erase(arr->elements.begin());
    return v;
}

Value unshift(Interpreter &vm, const Value &t, Args a) {
    ArrayObject *arr = asArray(t);
    if (!arr || !vm.allowArray(arr->elements.size() + a.size()) ||
        !vm.charge(arr->elements.size() + a.size()))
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

Value reverse(Interpreter &vm, const Value &t, Args) {
    ArrayObject *arr = asArray(t);
    if (arr && vm.charge(arr->elements.size()))
        std::reverse(arr->elements.begin(), arr->elements.end());
    return t;
}

Value concat(Interpreter &vm, const Value &t, Args a) {
    ArrayObject *arr = asArray(t);
    std::size_t total = arr ? arr->elements.size() : 0;
    for (const Value &v : a)
        total += asArray(v) ? asArray(v)->elements.size() : 1;
    if (!vm.allowArray(total) || !vm.charge(total))
        return Value();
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
    // The conversions may run script that changes the array: its length is read after them.
    int s = a.size() > 0 ? vm.toInt32(a[0]) : 0;
    std::optional<int> end;
    if (a.size() > 1 && !a[1].isUndefined())
        end = vm.toInt32(a[1]);
    int len = static_cast<int>(arr->elements.size());
    int e = end.value_or(len);
    clampSliceRange(s, e, len);
    std::vector<Value> out;
    vm.charge(std::size_t(std::max(0, e - s)));
    for (int i = s; i < e; ++i)
        out.push_back(arr->elements[i]);
    return Value(static_cast<Object *>(vm.newArray(std::move(out))));
}

Value splice(Interpreter &vm, const Value &t, Args a) {
    ArrayObject *arr = asArray(t);
    if (!arr || a.empty())
        return Value();
    // The conversions may run script that changes the array: its length is read after them.
    int s = vm.toInt32(a[0]);
    std::optional<int> count;
    if (a.size() > 1)
        count = vm.toInt32(a[1]);
    int len = static_cast<int>(arr->elements.size());
    if (s < 0)
        s = std::max(0, len + s);
    s = std::min(s, len);
    int n = count ? std::clamp(*count, 0, len - s) : len - s;
    const std::size_t added = a.size() > 2 ? a.size() - 2 : 0;
    if (!vm.allowArray(arr->elements.size() - n + added) || !vm.charge(arr->elements.size() + added))
        return Value();
    std::vector<Value> removed(arr->elements.begin() + s, arr->elements.begin() + s + n);
    arr->elements.erase(arr->elements.begin() + s, arr->elements.begin() + s + n);
    if (a.size() > 2)
        arr->elements.insert(arr->elements.begin() + s, a.begin() + 2, a.end());
    return Value(static_cast<Object *>(vm.newArray(std::move(removed))));
}

// Sorts a copy of the elements: comparators, getters and conversions may run script that empties
// or replaces the array meanwhile. Each comparison is charged to the time budget; once the
// movie's scripts stop, the rest of the sort compares nothing.
Value sortElements(Interpreter &vm, ArrayObject *arr, Value cmp, int flags, const std::string *field) {
    const std::vector<Value> items = arr->elements;
    std::vector<std::size_t> idx(items.size());
    for (std::size_t i = 0; i < idx.size(); ++i)
        idx[i] = i;
    auto key = [&](std::size_t i) {
        Value v = items[i];
        if (field)
            v = vm.getMember(v, *field);
        return v;
    };
    auto less = [&](std::size_t x, std::size_t y) {
        if (!vm.charge(1))
            return false;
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
        sorted.push_back(items[i]);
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
