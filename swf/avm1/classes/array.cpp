// Array: dense elements with the player's sort flags.
#include "swf/avm1/classes/members.h"

#include <algorithm>
#include <cmath>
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
    // Called as a function (`this` is no new array) it makes one as a literal does.
    ArrayObject *arr = asArray(t);
    if (!arr)
        arr = vm.newScriptArray();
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
    // Only a missing separator is a comma; an undefined one is its text.
    std::string sep = a.empty() ? "," : vm.toString(a[0]);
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

// One key of a sort: the field it reads (none: the element itself) and its flags.
struct SortKey {
    std::optional<std::string> field;
    int flags = 0;
};

// The player's comparison of two keys: a comparator's result, numbers when NUMERIC finds two,
// otherwise the texts, without case when asked. Conversions run each time: they may call script.
double compareValues(Interpreter &vm, const Value &cmp, const Value &a, const Value &b, int flags) {
    if (cmp.isObject()) {
        Value args[2] = {a, b};
        double r = vm.toNumber(vm.call(cmp, Value(), args));
        return std::isnan(r) ? 0 : r;
    }
    if (flags & kNumeric) {
        Value pa = a.isObject() ? Value(vm.toString(a)) : a;
        Value pb = b.isObject() ? Value(vm.toString(b)) : b;
        double x = vm.toNumber(pa), y = vm.toNumber(pb);
        if (!std::isnan(x) && !std::isnan(y) &&
            (pa.isNumber() || pb.isNumber() || (pa.isString() && pb.isString())))
            return x < y ? -1 : (x > y ? 1 : 0);
    }
    std::string sa = vm.toString(a), sb = vm.toString(b);
    if (flags & kCaseInsensitive) {
        sa = lower(sa);
        sb = lower(sb);
    }
    int c = sa.compare(sb);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// The player's quicksort over positions: the first element of a range is the pivot and the first
// argument of every comparison; the left scan stops at an element not below it, the right scan
// passes over equal ones. Left ranges are sorted before right ones. False once the movie's
// scripts are stopped or a script threw.
template <class Compare> bool quicksort(Interpreter &vm, std::vector<std::size_t> &idx, Compare compare) {
    std::vector<std::pair<std::ptrdiff_t, std::ptrdiff_t>> ranges;
    ranges.emplace_back(0, static_cast<std::ptrdiff_t>(idx.size()) - 1);
    while (!ranges.empty()) {
        auto [lo, hi] = ranges.back();
        ranges.pop_back();
        if (hi <= lo)
            continue;
        const std::size_t pivot = idx[lo];
        std::ptrdiff_t i = lo + 1, j = hi;
        auto cmp = [&](std::ptrdiff_t k, double &out) {
            if (!vm.charge(1) || vm.pending())
                return false;
            out = compare(pivot, idx[k]);
            return !vm.pending() && !vm.disabled();
        };
        while (true) {
            double r = 0;
            while (i < j) {
                if (!cmp(i, r))
                    return false;
                if (!(r > 0))
                    break;
                ++i;
            }
            while (j > lo) {
                if (!cmp(j, r))
                    return false;
                if (r > 0)
                    break;
                --j;
            }
            if (i >= j)
                break;
            std::swap(idx[i], idx[j]);
        }
        std::swap(idx[lo], idx[j]);
        ranges.emplace_back(j + 1, hi);
        ranges.emplace_back(lo, j - 1);
    }
    return true;
}

// Sorts a copy of the elements: comparators, getters and conversions may run script that empties
// or replaces the array meanwhile. The sorted elements are written back to the places whose
// element changed; the others are left as the scripts left them.
Value sortElements(Interpreter &vm, ArrayObject *arr, const Value &cmp, int flags,
                   const std::vector<SortKey> &keys) {
    const std::vector<Value> items = arr->elements;
    std::vector<std::size_t> idx(items.size());
    for (std::size_t i = 0; i < idx.size(); ++i)
        idx[i] = i;
    auto keyOf = [&](std::size_t i, const SortKey &k) {
        return k.field ? vm.getMember(items[i], *k.field) : items[i];
    };
    // The text of primitive elements is the same at every comparison: it is made once. Objects
    // are converted each time, as their toString may do anything.
    const bool cacheText =
        !cmp.isObject() && keys.size() == 1 && !keys[0].field && !(keys[0].flags & kNumeric);
    std::vector<std::string> text;
    std::vector<char> haveText;
    if (cacheText) {
        text.resize(items.size());
        haveText.assign(items.size(), 0);
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].isPrimitive()) {
                text[i] = vm.toString(items[i]);
                if (keys[0].flags & kCaseInsensitive)
                    text[i] = lower(text[i]);
                haveText[i] = 1;
            }
    }
    auto compare = [&](std::size_t x, std::size_t y) {
        if (cacheText && haveText[x] && haveText[y]) {
            int c = text[x].compare(text[y]);
            double r = c < 0 ? -1 : (c > 0 ? 1 : 0);
            return (keys[0].flags & kDescending) ? -r : r;
        }
        for (const SortKey &k : keys) {
            double r = compareValues(vm, cmp, keyOf(x, k), keyOf(y, k), k.flags);
            if (k.flags & kDescending)
                r = -r;
            if (r != 0 || vm.pending())
                return r;
        }
        return 0.0;
    };
    if (!quicksort(vm, idx, compare))
        return Value();
    if (flags & kDescending)
        std::reverse(idx.begin(), idx.end());
    if (flags & kUniqueSort) {
        // Equal neighbours in the result: a comparator's own values are compared as they are.
        for (std::size_t k = 1; k < idx.size(); ++k) {
            bool same;
            if (cmp.isObject())
                same = strictEquals(items[idx[k - 1]], items[idx[k]]);
            else
                same = compare(idx[k - 1], idx[k]) == 0;
            if (vm.pending() || vm.disabled())
                return Value();
            if (same)
                return Value(0);
        }
    }
    if (flags & kReturnIndexedArray) {
        std::vector<Value> out;
        for (std::size_t i : idx)
            out.push_back(Value(static_cast<double>(i)));
        return Value(static_cast<Object *>(vm.newArray(std::move(out))));
    }
    for (std::size_t k = 0; k < idx.size(); ++k) {
        if (idx[k] == k)
            continue;
        if (arr->elements.size() <= k)
            arr->elements.resize(k + 1, Value::hole());
        arr->elements[k] = items[idx[k]];
    }
    return Value(static_cast<Object *>(arr));
}

Value sort(Interpreter &vm, const Value &t, Args a) {
    ArrayObject *arr = asArray(t);
    if (!arr)
        return Value();
    Value cmp;
    int flags = 0;
    if (!a.empty() && a[0].isObject() && a[0].object()->isFunction()) {
        cmp = a[0];
        if (a.size() > 1)
            flags = vm.toInt32(a[1]);
    } else if (!a.empty()) {
        flags = vm.toInt32(a[0]);
    }
    // The direction applies to the whole result, not to each comparison.
    return sortElements(vm, arr, cmp, flags, {SortKey{std::nullopt, flags & ~kDescending}});
}

// sortOn(field or fields, flags or one flags value per field): the first field's flags decide the
// result's form.
Value sortOn(Interpreter &vm, const Value &t, Args a) {
    ArrayObject *arr = asArray(t);
    if (!arr || a.empty())
        return Value();
    std::vector<SortKey> keys;
    if (ArrayObject *names = asArray(a[0])) {
        const std::vector<Value> list = names->elements;
        for (const Value &n : list)
            keys.push_back({vm.toString(n), 0});
    } else {
        keys.push_back({vm.toString(a[0]), 0});
    }
    if (keys.empty())
        return t;
    int flags = 0;
    if (a.size() > 1) {
        if (ArrayObject *opts = asArray(a[1])) {
            const std::vector<Value> list = opts->elements;
            if (list.size() == keys.size())
                for (std::size_t i = 0; i < list.size(); ++i)
                    keys[i].flags = vm.toInt32(list[i]);
        } else if (!a[1].isObject()) {
            // Flags come as a number or a text; any other object gives none.
            flags = vm.toInt32(a[1]);
            for (SortKey &k : keys)
                k.flags = flags & ~kDescending;
        }
    }
    if (flags == 0)
        flags = keys[0].flags & (kUniqueSort | kReturnIndexedArray);
    return sortElements(vm, arr, Value(), flags, keys);
}

// Built-in methods can be neither listed nor deleted.
constexpr std::uint16_t kNative = kDontEnum | kDontDelete;

constexpr Member kStatics[] = {
    number("CASEINSENSITIVE", kCaseInsensitive, 0),
    number("DESCENDING", kDescending, 0),
    number("UNIQUESORT", kUniqueSort, 0),
    number("RETURNINDEXEDARRAY", kReturnIndexedArray, 0),
    number("NUMERIC", kNumeric, 0),
};

constexpr Member kPrototype[] = {
    method("push", push, kNative),       method("pop", pop, kNative),
    method("shift", shift, kNative),     method("unshift", unshift, kNative),
    method("join", joinMethod, kNative), method("toString", toString, kNative),
    method("reverse", reverse, kNative), method("concat", concat, kNative),
    method("slice", slice, kNative),     method("splice", splice, kNative),
    method("sort", sort, kNative),       method("sortOn", sortOn, kNative),
};

} // namespace

void installArray(Interpreter &vm) {
    Prototypes &P = vm.protos();
    P.array = vm.heap().make<ArrayObject>(P.object);
    // The prototype lists no length of its own.
    if (Property *len = P.array->findOwn("length")) {
        len->flags = 0;
        P.array->removeOwn("length");
    }
    NativeFunction *ctor = vm.defineClass("Array", P.array, construct, allocate);
    defineMembers(vm, ctor, kStatics);
    defineMembers(vm, P.array, kPrototype);
}

} // namespace swf::avm1
