// Array: dense elements with the player's sort flags.
#include "swf/avm1/classes/members.h"
#include "swf/format/strings.h"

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

// A real array whose `length` is its element count: the methods work on its elements directly.
ArrayObject *dense(const Value &t) {
    ArrayObject *a = asArray(t);
    return a && a->lengthIsCount() ? a : nullptr;
}

// Any other object (and an array given another length) is worked on through its members, as the
// player does: `length` and the elements "0", "1", ... are read and written as a script would.
std::int32_t lengthOf(Interpreter &vm, const Value &t) {
    return vm.toInt32(vm.getMember(t, "length"));
}
Value elementAt(Interpreter &vm, const Value &t, std::int64_t i) {
    return vm.getMember(t, std::to_string(i));
}
void setElement(Interpreter &vm, const Value &t, std::int64_t i, const Value &v) {
    vm.setMember(t, std::to_string(i), v);
}
void setLength(Interpreter &vm, const Value &t, std::int64_t n) {
    vm.setMember(t, "length", Value(static_cast<double>(n)));
}
// Element work over `n` members: false, with the movie's scripts stopped, past the caps.
bool allowWork(Interpreter &vm, std::int64_t n) {
    return n <= 0 || (vm.allowArray(static_cast<std::size_t>(n)) && vm.charge(static_cast<std::size_t>(n)));
}

// The elements below `length`, copied (a missing one is undefined). False when there is no object
// or the caps stopped the scripts.
bool elementsOf(Interpreter &vm, const Value &t, std::vector<Value> &out) {
    if (ArrayObject *arr = dense(t)) {
        out = arr->elements;
        return true;
    }
    if (!t.object())
        return false;
    const std::int32_t len = lengthOf(vm, t);
    if (!allowWork(vm, len))
        return false;
    out.clear();
    for (std::int32_t i = 0; i < len && !vm.pending(); ++i)
        out.push_back(elementAt(vm, t, i));
    return true;
}

// Each element is read just before its conversion, which may run script that changes the
// array: an array that shrinks meanwhile ends the text.
std::string join(Interpreter &vm, const Value &t, const std::string &sep) {
    ArrayObject *arr = dense(t);
    const std::int32_t len = arr ? 0 : lengthOf(vm, t);
    if (!arr && !allowWork(vm, len))
        return {};
    std::string out;
    for (std::int32_t i = 0; arr ? static_cast<std::size_t>(i) < arr->elements.size() : i < len; ++i) {
        if (!vm.charge(1 + out.size() / 4096) || !vm.allowString(out.size()))
            return {};
        if (i)
            out += sep;
        const Value v = arr ? arr->elements[static_cast<std::size_t>(i)] : elementAt(vm, t, i);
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

// The elements go in at `length`, which is then set on any object.
Value push(Interpreter &vm, const Value &t, Args a) {
    if (ArrayObject *arr = dense(t)) {
        if (!vm.allowArray(arr->elements.size() + a.size()))
            return Value();
        vm.charge(a.size());
        for (const Value &v : a)
            arr->elements.push_back(v);
        return Value(static_cast<double>(arr->elements.size()));
    }
    if (!t.object())
        return Value();
    const std::int64_t len = lengthOf(vm, t);
    if (!allowWork(vm, len + static_cast<std::int64_t>(a.size())))
        return Value();
    for (std::size_t i = 0; i < a.size(); ++i)
        setElement(vm, t, len + static_cast<std::int64_t>(i), a[i]);
    setLength(vm, t, len + static_cast<std::int64_t>(a.size()));
    return Value(static_cast<double>(len + static_cast<std::int64_t>(a.size())));
}

// pop, shift and unshift change the length of arrays only; other objects keep theirs.
Value pop(Interpreter &vm, const Value &t, Args) {
    if (ArrayObject *arr = dense(t)) {
        if (arr->elements.empty())
            return Value();
        Value v = arr->elements.back();
        arr->elements.pop_back();
        return v;
    }
    Object *o = t.object();
    if (!o)
        return Value();
    const std::int32_t len = lengthOf(vm, t);
    if (len <= 0)
        return Value();
    Value v = elementAt(vm, t, len - 1);
    vm.deleteMember(o, std::to_string(len - 1));
    if (asArray(t))
        setLength(vm, t, len - 1);
    return v;
}

Value shift(Interpreter &vm, const Value &t, Args) {
    if (ArrayObject *arr = dense(t)) {
        if (arr->elements.empty() || !vm.charge(arr->elements.size()))
            return Value();
        Value v = arr->elements.front();
        arr->elements.erase(arr->elements.begin());
        return v;
    }
    if (!t.object())
        return Value();
    const std::int32_t len = lengthOf(vm, t);
    if (len <= 0 || !allowWork(vm, len))
        return Value();
    Value v = elementAt(vm, t, 0);
    for (std::int32_t i = 1; i < len && !vm.pending(); ++i)
        setElement(vm, t, i - 1, elementAt(vm, t, i));
    if (asArray(t))
        setLength(vm, t, len - 1);
    return v;
}

Value unshift(Interpreter &vm, const Value &t, Args a) {
    if (ArrayObject *arr = dense(t)) {
        if (!vm.allowArray(arr->elements.size() + a.size()) || !vm.charge(arr->elements.size() + a.size()))
            return Value();
        arr->elements.insert(arr->elements.begin(), a.begin(), a.end());
        return Value(static_cast<double>(arr->elements.size()));
    }
    if (!t.object())
        return Value();
    const std::int64_t len = lengthOf(vm, t), n = static_cast<std::int64_t>(a.size());
    if (!allowWork(vm, len + n))
        return Value();
    for (std::int64_t i = len - 1; i >= 0 && !vm.pending(); --i)
        setElement(vm, t, i + n, elementAt(vm, t, i));
    for (std::int64_t i = 0; i < n; ++i)
        setElement(vm, t, i, a[static_cast<std::size_t>(i)]);
    if (asArray(t))
        setLength(vm, t, len + n);
    return vm.getMember(t, "length");
}

Value joinMethod(Interpreter &vm, const Value &t, Args a) {
    if (!t.object())
        return Value();
    // Only a missing separator is a comma; an undefined one is its text.
    std::string sep = a.empty() ? "," : vm.toString(a[0]);
    return Value(join(vm, t, sep));
}

Value toString(Interpreter &vm, const Value &t, Args) {
    if (!t.object())
        return Value("[object Object]");
    return Value(join(vm, t, ","));
}

Value reverse(Interpreter &vm, const Value &t, Args) {
    if (ArrayObject *arr = dense(t)) {
        if (vm.charge(arr->elements.size()))
            std::reverse(arr->elements.begin(), arr->elements.end());
        return t;
    }
    std::vector<Value> elements;
    if (!elementsOf(vm, t, elements))
        return t;
    const std::int64_t len = static_cast<std::int64_t>(elements.size());
    for (std::int64_t i = 0; i < len && !vm.pending(); ++i)
        setElement(vm, t, i, elements[static_cast<std::size_t>(len - 1 - i)]);
    return t;
}

// The elements of `this` (any object), then each argument: an array's elements, anything else itself.
Value concat(Interpreter &vm, const Value &t, Args a) {
    std::vector<Value> out;
    if (t.object() && !elementsOf(vm, t, out))
        return Value();
    for (const Value &v : a) {
        if (asArray(v)) {
            std::vector<Value> more;
            if (!elementsOf(vm, v, more))
                return Value();
            if (!vm.allowArray(out.size() + more.size()) || !vm.charge(more.size()))
                return Value();
            out.insert(out.end(), more.begin(), more.end());
        } else {
            if (!vm.allowArray(out.size() + 1))
                return Value();
            out.push_back(v);
        }
    }
    return Value(static_cast<Object *>(vm.newArray(std::move(out))));
}

Value slice(Interpreter &vm, const Value &t, Args a) {
    if (!t.object())
        return Value();
    // The conversions may run script that changes the array: its length is read after them.
    int s = a.size() > 0 ? vm.toInt32(a[0]) : 0;
    std::optional<int> end;
    if (a.size() > 1 && !a[1].isUndefined())
        end = vm.toInt32(a[1]);
    std::vector<Value> elements;
    if (!elementsOf(vm, t, elements))
        return Value();
    int len = static_cast<int>(elements.size());
    int e = end.value_or(len);
    clampSliceRange(s, e, len);
    std::vector<Value> out;
    vm.charge(std::size_t(std::max(0, e - s)));
    for (int i = s; i < e; ++i)
        out.push_back(elements[i]);
    return Value(static_cast<Object *>(vm.newArray(std::move(out))));
}

// The elements from the start on are written back and the length is set, on any object.
Value splice(Interpreter &vm, const Value &t, Args a) {
    if (!t.object() || a.empty())
        return Value();
    // The conversions may run script that changes the array: its length is read after them.
    int s = vm.toInt32(a[0]);
    std::optional<int> count;
    if (a.size() > 1)
        count = vm.toInt32(a[1]);
    ArrayObject *arr = dense(t);
    std::vector<Value> generic;
    if (!arr && !elementsOf(vm, t, generic))
        return Value();
    std::vector<Value> &elements = arr ? arr->elements : generic;
    int len = static_cast<int>(elements.size());
    if (s < 0)
        s = std::max(0, len + s);
    s = std::min(s, len);
    int n = count ? std::clamp(*count, 0, len - s) : len - s;
    const std::size_t added = a.size() > 2 ? a.size() - 2 : 0;
    if (!vm.allowArray(elements.size() - n + added) || !vm.charge(elements.size() + added))
        return Value();
    std::vector<Value> removed(elements.begin() + s, elements.begin() + s + n);
    elements.erase(elements.begin() + s, elements.begin() + s + n);
    if (a.size() > 2)
        elements.insert(elements.begin() + s, a.begin() + 2, a.end());
    if (!arr) {
        const std::int64_t newLen = static_cast<std::int64_t>(generic.size());
        for (std::int64_t i = s; i < newLen && !vm.pending(); ++i)
            setElement(vm, t, i, generic[static_cast<std::size_t>(i)]);
        setLength(vm, t, newLen);
    }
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
        sa = format::asciiLower(sa);
        sb = format::asciiLower(sb);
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
Value sortElements(Interpreter &vm, const Value &self, const Value &cmp, int flags,
                   const std::vector<SortKey> &keys) {
    std::vector<Value> items;
    if (!elementsOf(vm, self, items))
        return Value();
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
                    text[i] = format::asciiLower(text[i]);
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
        if (ArrayObject *arr = dense(self)) {
            if (arr->elements.size() <= k)
                arr->elements.resize(k + 1, Value::hole());
            arr->elements[k] = items[idx[k]];
        } else {
            setElement(vm, self, static_cast<std::int64_t>(k), items[idx[k]]);
        }
    }
    return self;
}

// sort(comparator, flags) or sort(flags): a first argument that is neither sorts nothing.
Value sort(Interpreter &vm, const Value &t, Args a) {
    if (!t.object())
        return Value();
    Value cmp;
    int flags = 0;
    if (!a.empty() && a[0].isObject() && a[0].object()->isFunction()) {
        cmp = a[0];
        if (a.size() > 1)
            flags = vm.toInt32(a[1]);
    } else if (!a.empty()) {
        if (!a[0].isNumber())
            return Value();
        flags = vm.toInt32(a[0]);
    }
    // The direction applies to the whole result, not to each comparison.
    return sortElements(vm, t, cmp, flags, {SortKey{std::nullopt, flags & ~kDescending}});
}

// sortOn(field or fields, flags or one flags value per field): the first field's flags decide the
// result's form.
Value sortOn(Interpreter &vm, const Value &t, Args a) {
    if (!t.object() || a.empty())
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
    return sortElements(vm, t, Value(), flags, keys);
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
    // The prototype is a plain object holding the methods: it has no length and no elements.
    P.array = vm.heap().make<Object>(P.object);
    NativeFunction *ctor = vm.defineClass("Array", P.array, construct, allocate);
    defineMembers(vm, ctor, kStatics);
    defineMembers(vm, P.array, kPrototype);
}

} // namespace swf::avm1
