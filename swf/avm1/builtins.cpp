// Built-in classes and global functions of the player for SWF 5-7 content.
#include "swf/avm1/interpreter.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>

namespace swf::avm1 {

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A missing argument reads as undefined, so arg(a, 5) on a two-argument call gives Value() instead
// of reading past the span.
Value arg(Args a, std::size_t i) { return i < a.size() ? a[i] : Value(); }

// `this` of String methods as text.
std::string thisString(Interpreter &vm, const Value &thisv) {
    // A wrapper such as new String("ab") gives its primitive "ab"; any other value, a plain object
    // included, goes straight through toString.
    Value p;
    if (thisv.isObject() && thisv.object()->primitive(p)) return vm.toString(p);
    return vm.toString(thisv);
}

// Lowers ASCII A-Z only, so bytes of multibyte UTF-8 sequences are never touched; the
// case-insensitive sort flag uses it.
std::string lower(std::string s) {
    for (char &c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
}

// Null when the value is no object or its object is not an ArrayObject; callers take that as "not
// an array" and mostly return undefined.
ArrayObject *thisArray(const Value &thisv) {
    Object *o = thisv.object();
    return o ? dynamic_cast<ArrayObject *>(o) : nullptr;
}

// Before version 7, undefined elements add nothing and null adds "null"; from version 7 both go
// through toString. At version 6, [1, undefined, null] joined with "," gives "1,,null".
std::string joinArray(Interpreter &vm, ArrayObject *a, const std::string &sep) {
    std::string out;
    for (std::size_t i = 0; i < a->elements.size(); ++i) {
        if (i) out += sep;
        const Value &v = a->elements[i];
        if (!v.isNullish() || vm.version() >= 7) out += vm.toString(v);
        else if (v.isNull())
            out += "null";
    }
    return out;
}

// Date helpers: local time is UTC here, so movies behave the same on every machine.
double makeDay(double year, double month, double date) {
    // Whole years are carried out of the month. Month 14 gives one more year and month 2. Month -1
    // gives one fewer year and, after the fmod fix, month 11.
    double y = year + std::floor(month / 12);
    double m = std::fmod(month, 12);
    if (m < 0) m += 12;
    static const int cum[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    // Days from 1970-01-01 to January 1 of yy with Gregorian leap days. For 1973 this is 365*3 + 1
    // = 1096, counting the 1972 leap day.
    auto daysFromYear = [](double yy) {
        return 365 * (yy - 1970) + std::floor((yy - 1969) / 4) - std::floor((yy - 1901) / 100) +
               std::floor((yy - 1601) / 400);
    };
    // The cumulative table is for a common year, so in a leap year one day is added from March (m
    // >= 2) on.
    bool leap = (std::fmod(y, 4) == 0 && std::fmod(y, 100) != 0) || std::fmod(y, 400) == 0;
    double day = daysFromYear(y) + cum[static_cast<int>(m)] + (leap && m >= 2 ? 1 : 0);
    // The date is 1-based, so makeDay(1970, 0, 1) is 0.
    return day + date - 1;
}
double makeTime(double y, double mo, double d, double h, double mi, double s, double ms) {
    // Fields are not range-checked, so hours 25 spills into the next day and minutes -1 steps back
    // into the previous hour.
    return (makeDay(y, mo, d) * 86400000.0) + h * 3600000.0 + mi * 60000.0 + s * 1000.0 + ms;
}
struct DateParts {
    int year, month, date, hours, minutes, seconds, ms, day;
};
// Inverse of makeTime. The calendar date comes from gmtime_r on the whole-day count and the time
// of day from the remainder. That remainder stays in [0, 86400000) even for negative t, because
// days is floored.
DateParts split(double t) {
    DateParts p{};
    double days = std::floor(t / 86400000.0);
    double msInDay = t - days * 86400000.0;
    // 1970-01-01 was a Thursday, day 4 with Sunday as 0. The +7 keeps earlier days in range: days
    // -5 gives fmod(-1, 7) = -1, then 6, a Saturday.
    p.day = static_cast<int>(std::fmod(days + 4, 7));
    if (p.day < 0) p.day += 7;
    // Only whole days reach gmtime_r, so the time of day can never move the date.
    std::time_t secs = static_cast<std::time_t>(days) * 86400;
    std::tm tm{};
    gmtime_r(&secs, &tm);
    p.year = tm.tm_year + 1900;
    p.month = tm.tm_mon;
    p.date = tm.tm_mday;
    int ms = static_cast<int>(msInDay);
    p.hours = ms / 3600000;
    p.minutes = (ms / 60000) % 60;
    p.seconds = (ms / 1000) % 60;
    p.ms = ms % 1000;
    return p;
}

} // namespace

// Fills the global object and the shared prototypes. Object comes first because the Array, String,
// Number, Boolean and Date prototypes are made with P.object as parent. Each later block relies on
// the prototypes set before it.
void installBuiltins(Interpreter &vm) {
    Object *g = vm.global();
    Prototypes &P = vm.protos();
    Heap &heap = vm.heap();

    // --- Object
    Object *op = P.object;
    // Object() and new Object() with null or undefined give a fresh plain object; any other
    // argument is converted by toObject.
    NativeFunction *objectCtor = vm.defineClass("Object", op, [](Interpreter &vm, const Value &, Args a) {
        Value v = arg(a, 0);
        if (v.isNullish()) return Value(vm.newObject());
        return Value(vm.toObject(v));
    });
    vm.setMethod(op, "toString", [](Interpreter &, const Value &, Args) { return Value("[object Object]"); });
    vm.setMethod(op, "valueOf", [](Interpreter &, const Value &t, Args) { return t; });
    // Counts stored own properties and the names the object answers through hasSpecial. A
    // non-object this gives false instead of being converted.
    vm.setMethod(op, "hasOwnProperty", [](Interpreter &vm, const Value &t, Args a) {
        Object *o = t.object();
        if (!o) return Value(false);
        std::string n = vm.toString(arg(a, 0));
        return Value(o->findOwn(n) != nullptr || o->hasSpecial(n));
    });
    vm.setMethod(op, "isPrototypeOf", [](Interpreter &, const Value &t, Args a) {
        Object *o = t.object();
        Object *v = arg(a, 0).object();
        if (!o || !v) return Value(false);
        // Follows at most 256 prototype links, so a cyclic chain ends with false instead of
        // looping. The argument itself is never compared, only its prototypes.
        int guard = 0;
        for (Object *q = v->proto(); q && guard < 256; q = q->proto(), ++guard)
            if (q == o) return Value(true);
        return Value(false);
    });
    vm.setMethod(op, "isPropertyEnumerable", [](Interpreter &vm, const Value &t, Args a) {
        Object *o = t.object();
        if (!o) return Value(false);
        Property *p = o->findOwn(vm.toString(arg(a, 0)));
        // Only own properties count, so an inherited name gives false even without kDontEnum.
        return Value(p && !(p->flags & kDontEnum));
    });
    // Needs a non-empty name and a getter that is a function. A setter that is not a function is
    // dropped, leaving a getter with no setter. The stored value is reset to undefined.
    vm.setMethod(op, "addProperty", [](Interpreter &vm, const Value &t, Args a) {
        Object *o = t.object();
        std::string name = vm.toString(arg(a, 0));
        Object *getter = arg(a, 1).object();
        Object *setter = arg(a, 2).object();
        if (!o || name.empty() || !getter || !getter->isFunction()) return Value(false);
        Property &p = o->setOwn(name, Value());
        p.getter = getter;
        p.setter = setter && setter->isFunction() ? setter : nullptr;
        return Value(true);
    });
    vm.setMethod(op, "watch", [](Interpreter &vm, const Value &t, Args a) {
        Object *o = t.object();
        Object *cb = arg(a, 1).object();
        // The property name is a[0] and the callback a[1]; a[2] is handed to watch as extra data.
        if (!o || a.empty() || !cb || !cb->isFunction()) return Value(false);
        o->watch(vm.toString(a[0]), cb, arg(a, 2));
        return Value(true);
    });
    vm.setMethod(op, "unwatch", [](Interpreter &vm, const Value &t, Args a) {
        Object *o = t.object();
        if (!o || a.empty()) return Value(false);
        return Value(o->unwatch(vm.toString(a[0])));
    });
    vm.setMethod(objectCtor, "registerClass", [](Interpreter &vm, const Value &, Args a) {
        // The name-to-value map lives in a hidden global __registeredClasses, created with
        // kDontEnum on first use.
        Object *reg = vm.global()->findOwn("__registeredClasses") ? vm.global()->findOwn("__registeredClasses")->value.object()
                                                                  : nullptr;
        if (!reg) {
            reg = vm.newObject();
            vm.global()->setOwn("__registeredClasses", Value(reg), kDontEnum);
        }
        reg->setOwn(vm.toString(arg(a, 0)), arg(a, 1));
        return Value(true);
    });

    // --- Function
    Object *fp = P.function;
    vm.defineClass("Function", fp, [](Interpreter &vm, const Value &, Args) { return Value(vm.newObject()); });
    // Arguments after the first become the call's arguments, and a null or undefined this becomes
    // the global object.
    vm.setMethod(fp, "call", [](Interpreter &vm, const Value &t, Args a) {
        Value thisv = arg(a, 0);
        std::vector<Value> rest;
        for (std::size_t i = 1; i < a.size(); ++i) rest.push_back(a[i]);
        if (thisv.isNullish()) thisv = Value(vm.global());
        return vm.call(t, thisv, rest);
    });
    vm.setMethod(fp, "apply", [](Interpreter &vm, const Value &t, Args a) {
        Value thisv = arg(a, 0);
        std::vector<Value> rest;
        // Only an ArrayObject supplies arguments; any other second argument, an arguments-like
        // object included, calls with none.
        if (ArrayObject *arr = thisArray(arg(a, 1))) rest = arr->elements;
        if (thisv.isNullish()) thisv = Value(vm.global());
        return vm.call(t, thisv, rest);
    });
    vm.setMethod(fp, "toString", [](Interpreter &, const Value &, Args) { return Value("[type Function]"); });

    // --- Array
    P.array = heap.make<ArrayObject>(op);
    // Array.prototype is itself an ArrayObject whose parent is Object.prototype. It is stored in
    // P.array before defineClass binds the class to it.
    Object *ap = P.array;
    // With new, this is the ArrayObject from the factory below; as a plain call this holds no
    // array and a fresh one is made.
    NativeFunction *arrayCtor = vm.defineClass(
        "Array", ap,
        [](Interpreter &vm, const Value &t, Args a) {
            ArrayObject *arr = thisArray(t);
            if (!arr) arr = vm.newArray();
            // A single numeric argument is a length. new Array(3) gives three holes, 2.5 is
            // truncated to 2, and a negative length or one of 2^24 or more leaves the array empty.
            // Any other arguments become the elements, so new Array("3") is ["3"].
            if (a.size() == 1 && a[0].isNumber()) {
                double n = a[0].number();
                if (n >= 0 && n < (1 << 24)) arr->elements.resize(static_cast<std::size_t>(n), Value::hole());
            } else {
                arr->elements.assign(a.begin(), a.end());
            }
            return Value(static_cast<Object *>(arr));
        },
        [](Interpreter &vm) -> Object * { return vm.newArray(); });
    // Of these bits sortImpl reads 1 (lower-case compare), 2 (descending), 8 (return indexes) and
    // 16 (numeric compare).
    arrayCtor->setOwn("CASEINSENSITIVE", Value(1));
    arrayCtor->setOwn("DESCENDING", Value(2));
    arrayCtor->setOwn("UNIQUESORT", Value(4));
    arrayCtor->setOwn("RETURNINDEXEDARRAY", Value(8));
    arrayCtor->setOwn("NUMERIC", Value(16));
    vm.setMethod(ap, "push", [](Interpreter &, const Value &t, Args a) {
        ArrayObject *arr = thisArray(t);
        if (!arr) return Value();
        for (const Value &v : a) arr->elements.push_back(v);
        // Returns the new length as a number; a non-array this gives undefined and nothing is
        // stored.
        return Value(static_cast<double>(arr->elements.size()));
    });
    vm.setMethod(ap, "pop", [](Interpreter &, const Value &t, Args) {
        ArrayObject *arr = thisArray(t);
        if (!arr || arr->elements.empty()) return Value();
        Value v = arr->elements.back();
        arr->elements.pop_back();
        return v;
    });
    vm.setMethod(ap, "shift", [](Interpreter &, const Value &t, Args) {
        ArrayObject *arr = thisArray(t);
        if (!arr || arr->elements.empty()) return Value();
        Value v = arr->elements.front();
        // Erasing the front moves every later element down by one.
        arr->elements.erase(arr->elements.begin());
        return v;
    });
    vm.setMethod(ap, "unshift", [](Interpreter &, const Value &t, Args a) {
        ArrayObject *arr = thisArray(t);
        if (!arr) return Value();
        // Inserts in argument order: [3].unshift(1, 2) leaves [1, 2, 3] and returns 3.
        arr->elements.insert(arr->elements.begin(), a.begin(), a.end());
        return Value(static_cast<double>(arr->elements.size()));
    });
    vm.setMethod(ap, "join", [](Interpreter &vm, const Value &t, Args a) {
        ArrayObject *arr = thisArray(t);
        if (!arr) return Value();
        // Only a missing or undefined separator means ","; null goes through toString like any
        // other value.
        std::string sep = a.empty() || a[0].isUndefined() ? "," : vm.toString(a[0]);
        return Value(joinArray(vm, arr, sep));
    });
    vm.setMethod(ap, "toString", [](Interpreter &vm, const Value &t, Args) {
        ArrayObject *arr = thisArray(t);
        if (!arr) return Value("[object Object]");
        return Value(joinArray(vm, arr, ","));
    });
    vm.setMethod(ap, "reverse", [](Interpreter &, const Value &t, Args) {
        ArrayObject *arr = thisArray(t);
        if (arr) std::reverse(arr->elements.begin(), arr->elements.end());
        // Returns this unchanged whether or not it was an array.
        return t;
    });
    vm.setMethod(ap, "concat", [](Interpreter &vm, const Value &t, Args a) {
        ArrayObject *arr = thisArray(t);
        // Copies this's elements (none when this is not an array), then flattens array arguments
        // by one level only: [1].concat([2, [3]], 4) gives [1, 2, [3], 4].
        ArrayObject *r = vm.newArray(arr ? arr->elements : std::vector<Value>{});
        for (const Value &v : a) {
            if (ArrayObject *o = thisArray(v))
                r->elements.insert(r->elements.end(), o->elements.begin(), o->elements.end());
            else
                r->elements.push_back(v);
        }
        return Value(static_cast<Object *>(r));
    });
    vm.setMethod(ap, "slice", [](Interpreter &vm, const Value &t, Args a) {
        ArrayObject *arr = thisArray(t);
        if (!arr) return Value();
        int len = static_cast<int>(arr->elements.size());
        // Negative positions count from the end. With length 5, slice(-2) sets s = 3 and e = 5 and
        // copies elements 3 and 4; slice(3, 1) copies nothing.
        int s = a.size() > 0 ? vm.toInt32(a[0]) : 0;
        int e = a.size() > 1 && !a[1].isUndefined() ? vm.toInt32(a[1]) : len;
        if (s < 0) s = std::max(0, len + s);
        if (e < 0) e = std::max(0, len + e);
        s = std::min(s, len);
        e = std::min(e, len);
        std::vector<Value> out;
        for (int i = s; i < e; ++i) out.push_back(arr->elements[i]);
        return Value(static_cast<Object *>(vm.newArray(std::move(out))));
    });
    vm.setMethod(ap, "splice", [](Interpreter &vm, const Value &t, Args a) {
        ArrayObject *arr = thisArray(t);
        // With no arguments nothing is removed and undefined is returned.
        if (!arr || a.empty()) return Value();
        int len = static_cast<int>(arr->elements.size());
        int s = vm.toInt32(a[0]);
        if (s < 0) s = std::max(0, len + s);
        s = std::min(s, len);
        // The count is clamped to what lies after s, and a missing count removes to the end. [a,
        // b, c, d].splice(1, 2, "x") returns [b, c] and leaves [a, x, d].
        int n = a.size() > 1 ? std::clamp(vm.toInt32(a[1]), 0, len - s) : len - s;
        std::vector<Value> removed(arr->elements.begin() + s, arr->elements.begin() + s + n);
        arr->elements.erase(arr->elements.begin() + s, arr->elements.begin() + s + n);
        if (a.size() > 2) arr->elements.insert(arr->elements.begin() + s, a.begin() + 2, a.end());
        return Value(static_cast<Object *>(vm.newArray(std::move(removed))));
    });
    // Sorts positions instead of values, so RETURNINDEXEDARRAY can report original indexes and the
    // array is replaced only once. stable_sort keeps elements with equal keys in their original
    // order.
    auto sortImpl = [](Interpreter &vm, ArrayObject *arr, Value cmp, int flags, const std::string *field) {
        std::vector<std::size_t> idx(arr->elements.size());
        for (std::size_t i = 0; i < idx.size(); ++i) idx[i] = i;
        auto key = [&](std::size_t i) {
            Value v = arr->elements[i];
            // sortOn reads the field from each element through getMember, which runs again at
            // every comparison.
            if (field) v = vm.getMember(v, *field);
            return v;
        };
        auto less = [&](std::size_t x, std::size_t y) {
            Value a = key(x), b = key(y);
            bool r;
            // The compare function gets undefined as this. Its result counts as "less" only when
            // it converts to a negative number, so NaN or 0 counts as not less.
            if (cmp.isObject()) {
                Value args[2] = {a, b};
                r = vm.toNumber(vm.call(cmp, Value(), args)) < 0;
            } else if (flags & 16) {
                // NaN is never less than anything, so NaN keys stay in place relative to their
                // neighbours.
                r = vm.toNumber(a) < vm.toNumber(b);
            } else {
                // Compares the UTF-8 text byte by byte, so "10" sorts before "9" and "Z" before
                // "a" unless flag 1 lowers both.
                std::string sa = vm.toString(a), sb = vm.toString(b);
                if (flags & 1) {
                    sa = lower(sa);
                    sb = lower(sb);
                }
                r = sa < sb;
            }
            return r;
        };
        // Descending swaps the operands of less instead of inverting its result, so ties still
        // keep their original order.
        auto cmpFn = [&](std::size_t x, std::size_t y) { return (flags & 2) ? less(y, x) : less(x, y); };
        std::stable_sort(idx.begin(), idx.end(), cmpFn);
        // Flag 8 returns the sorted positions and leaves the array as it was: ["b", "a"] gives [1,
        // 0].
        if (flags & 8) {
            std::vector<Value> out;
            for (std::size_t i : idx) out.push_back(Value(static_cast<double>(i)));
            return Value(static_cast<Object *>(vm.newArray(std::move(out))));
        }
        std::vector<Value> sorted;
        for (std::size_t i : idx) sorted.push_back(arr->elements[i]);
        arr->elements = std::move(sorted);
        return Value(static_cast<Object *>(arr));
    };
    vm.setMethod(ap, "sort", [sortImpl](Interpreter &vm, const Value &t, Args a) {
        ArrayObject *arr = thisArray(t);
        if (!arr) return Value();
        Value cmp;
        int flags = 0;
        // An object first argument is the compare function, with flags in the second. Otherwise
        // the first argument is the flags, so sort(2) sorts descending.
        if (!a.empty() && a[0].isObject()) {
            cmp = a[0];
            if (a.size() > 1) flags = vm.toInt32(a[1]);
        } else if (!a.empty()) {
            flags = vm.toInt32(a[0]);
        }
        return sortImpl(vm, arr, cmp, flags, nullptr);
    });
    vm.setMethod(ap, "sortOn", [sortImpl](Interpreter &vm, const Value &t, Args a) {
        ArrayObject *arr = thisArray(t);
        // No field name returns this untouched; otherwise the field is sorted with the flags and
        // never with a compare function.
        if (!arr || a.empty()) return t;
        std::string field = vm.toString(a[0]);
        int flags = a.size() > 1 ? vm.toInt32(a[1]) : 0;
        return sortImpl(vm, arr, Value(), flags, &field);
    });

    // --- String
    P.string = heap.make<PrimitiveObject>(op, Value(""), "String");
    // String.prototype is a PrimitiveObject holding "" with class name "String".
    Object *sp = P.string;
    // When this is a PrimitiveObject, as it is for new with the factory, its value becomes the
    // text and the object is returned. A plain call returns a primitive string, and String() gives
    // "".
    NativeFunction *stringCtor = vm.defineClass("String", sp, [](Interpreter &vm, const Value &t, Args a) {
        std::string s = a.empty() ? std::string() : vm.toString(a[0]);
        if (t.isObject())
            if (auto *po = dynamic_cast<PrimitiveObject *>(t.object())) {
                po->value = Value(s);
                return t;
            }
        return Value(s);
    }, [](Interpreter &vm) -> Object * { return vm.heap().make<PrimitiveObject>(vm.protos().string, Value(""), "String"); });
    vm.setMethod(stringCtor, "fromCharCode", [](Interpreter &vm, const Value &, Args a) {
        std::u16string u;
        // Each argument is cut to 16 bits, so 65 and 65601 (65536 + 65) both give "A".
        for (const Value &v : a) u.push_back(static_cast<char16_t>(toUint32(vm.toNumber(v)) & 0xFFFF));
        return Value(fromUtf16(u));
    });
    vm.setMethod(sp, "toString", [](Interpreter &vm, const Value &t, Args) { return Value(thisString(vm, t)); });
    vm.setMethod(sp, "valueOf", [](Interpreter &vm, const Value &t, Args) { return Value(thisString(vm, t)); });
    vm.setMethod(sp, "charAt", [](Interpreter &vm, const Value &t, Args a) {
        // Positions count UTF-16 units, not UTF-8 bytes; an out-of-range position gives "".
        std::u16string u = toUtf16(thisString(vm, t));
        int i = vm.toInt32(arg(a, 0));
        if (i < 0 || i >= static_cast<int>(u.size())) return Value("");
        return Value(fromUtf16(u.substr(i, 1)));
    });
    vm.setMethod(sp, "charCodeAt", [](Interpreter &vm, const Value &t, Args a) {
        std::u16string u = toUtf16(thisString(vm, t));
        int i = vm.toInt32(arg(a, 0));
        if (i < 0 || i >= static_cast<int>(u.size())) return Value(kNaN);
        return Value(static_cast<double>(u[i]));
    });
    vm.setMethod(sp, "concat", [](Interpreter &vm, const Value &t, Args a) {
        std::string s = thisString(vm, t);
        for (const Value &v : a) s += vm.toString(v);
        return Value(s);
    });
    vm.setMethod(sp, "indexOf", [](Interpreter &vm, const Value &t, Args a) {
        std::u16string u = toUtf16(thisString(vm, t));
        std::u16string n = toUtf16(vm.toString(arg(a, 0)));
        // A negative start counts as 0, and a start past the end gives -1 without searching.
        int from = a.size() > 1 ? std::max(0, vm.toInt32(a[1])) : 0;
        if (from > static_cast<int>(u.size())) return Value(-1);
        auto p = u.find(n, from);
        return Value(p == std::u16string::npos ? -1.0 : static_cast<double>(p));
    });
    vm.setMethod(sp, "lastIndexOf", [](Interpreter &vm, const Value &t, Args a) {
        std::u16string u = toUtf16(thisString(vm, t));
        std::u16string n = toUtf16(vm.toString(arg(a, 0)));
        // A missing or undefined start searches the whole string. A negative start gives -1 at
        // once, even for an empty needle.
        std::size_t from = std::u16string::npos;
        if (a.size() > 1 && !a[1].isUndefined()) {
            int f = vm.toInt32(a[1]);
            if (f < 0) return Value(-1);
            from = static_cast<std::size_t>(f);
        }
        auto p = u.rfind(n, from);
        return Value(p == std::u16string::npos ? -1.0 : static_cast<double>(p));
    });
    vm.setMethod(sp, "slice", [](Interpreter &vm, const Value &t, Args a) {
        std::u16string u = toUtf16(thisString(vm, t));
        int len = static_cast<int>(u.size());
        int s = a.size() > 0 ? vm.toInt32(a[0]) : 0;
        int e = a.size() > 1 && !a[1].isUndefined() ? vm.toInt32(a[1]) : len;
        if (s < 0) s = std::max(0, len + s);
        if (e < 0) e = std::max(0, len + e);
        s = std::min(s, len);
        e = std::min(e, len);
        // Works like Array slice on UTF-16 units; an end at or before the start gives "".
        if (e <= s) return Value("");
        return Value(fromUtf16(u.substr(s, e - s)));
    });
    vm.setMethod(sp, "substring", [](Interpreter &vm, const Value &t, Args a) {
        std::u16string u = toUtf16(thisString(vm, t));
        int len = static_cast<int>(u.size());
        // Both ends are clamped to [0, length] and swapped when out of order, so substring(4, 1)
        // equals substring(1, 4) and negatives count as 0.
        int s = a.size() > 0 ? std::clamp(vm.toInt32(a[0]), 0, len) : 0;
        int e = a.size() > 1 && !a[1].isUndefined() ? std::clamp(vm.toInt32(a[1]), 0, len) : len;
        if (s > e) std::swap(s, e);
        return Value(fromUtf16(u.substr(s, e - s)));
    });
    vm.setMethod(sp, "substr", [](Interpreter &vm, const Value &t, Args a) {
        std::u16string u = toUtf16(thisString(vm, t));
        int len = static_cast<int>(u.size());
        int s = a.size() > 0 ? vm.toInt32(a[0]) : 0;
        // A negative start counts from the end; a missing length takes the rest and a negative one
        // gives "". "hello".substr(-3, 2) sets s = 2, n = 2 and gives "ll".
        if (s < 0) s = std::max(0, len + s);
        s = std::min(s, len);
        int n = a.size() > 1 && !a[1].isUndefined() ? vm.toInt32(a[1]) : len - s;
        if (n < 0) n = 0;
        n = std::min(n, len - s);
        return Value(fromUtf16(u.substr(s, n)));
    });
    vm.setMethod(sp, "split", [](Interpreter &vm, const Value &t, Args a) {
        std::string s = thisString(vm, t);
        ArrayObject *r = vm.newArray();
        // A missing or undefined separator gives a one-element array holding the whole string.
        if (a.empty() || a[0].isUndefined()) {
            r->elements.push_back(Value(s));
            return Value(static_cast<Object *>(r));
        }
        std::u16string u = toUtf16(s), d = toUtf16(vm.toString(a[0]));
        // An empty separator gives one element per UTF-16 unit. Otherwise a separator at either
        // end yields an empty element, so "a,b,".split(",") is ["a", "b", ""].
        if (d.empty()) {
            for (char16_t c : u) r->elements.push_back(Value(fromUtf16(std::u16string(1, c))));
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
            }
        }
        if (a.size() > 1 && !a[1].isUndefined()) {
            int lim = vm.toInt32(a[1]);
            // The limit cuts the finished array; a negative limit, or one at least the element
            // count, leaves it whole.
            if (lim >= 0 && static_cast<std::size_t>(lim) < r->elements.size()) r->elements.resize(lim);
        }
        return Value(static_cast<Object *>(r));
    });
    vm.setMethod(sp, "toLowerCase", [](Interpreter &vm, const Value &t, Args) {
        std::u16string u = toUtf16(thisString(vm, t));
        // Lowers ASCII letters and the Latin-1 range 0xC0-0xDE except 0xD7, each by 32. Every
        // other character stays as it is; toUpperCase mirrors this on 0xE0-0xFE except 0xF7.
        for (char16_t &c : u)
            if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) c = static_cast<char16_t>(c + 32);
        return Value(fromUtf16(u));
    });
    vm.setMethod(sp, "toUpperCase", [](Interpreter &vm, const Value &t, Args) {
        std::u16string u = toUtf16(thisString(vm, t));
        for (char16_t &c : u)
            if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) c = static_cast<char16_t>(c - 32);
        return Value(fromUtf16(u));
    });

    // --- Number
    P.number = heap.make<PrimitiveObject>(op, Value(0), "Number");
    // Number.prototype is a PrimitiveObject holding 0; the constructor follows the String pattern.
    Object *np = P.number;
    NativeFunction *numberCtor = vm.defineClass("Number", np, [](Interpreter &vm, const Value &t, Args a) {
        double n = a.empty() ? 0 : vm.toNumber(a[0]);
        if (t.isObject())
            if (auto *po = dynamic_cast<PrimitiveObject *>(t.object())) {
                po->value = Value(n);
                return t;
            }
        return Value(n);
    }, [](Interpreter &vm) -> Object * { return vm.heap().make<PrimitiveObject>(vm.protos().number, Value(0), "Number"); });
    // MIN_VALUE is the smallest positive denormal, not the smallest normal double.
    numberCtor->setOwn("MAX_VALUE", Value(std::numeric_limits<double>::max()), kDontEnum | kReadOnly);
    numberCtor->setOwn("MIN_VALUE", Value(std::numeric_limits<double>::denorm_min()), kDontEnum | kReadOnly);
    numberCtor->setOwn("NaN", Value(kNaN), kDontEnum | kReadOnly);
    numberCtor->setOwn("NEGATIVE_INFINITY", Value(-std::numeric_limits<double>::infinity()), kDontEnum | kReadOnly);
    numberCtor->setOwn("POSITIVE_INFINITY", Value(std::numeric_limits<double>::infinity()), kDontEnum | kReadOnly);
    auto thisNumber = [](Interpreter &vm, const Value &t) {
        Value p;
        if (t.isObject() && t.object()->primitive(p)) return vm.toNumber(p);
        return vm.toNumber(t);
    };
    vm.setMethod(np, "toString", [thisNumber](Interpreter &vm, const Value &t, Args a) {
        // Radix 10 unless given; the conversion, including what a bad radix gives, is left to
        // numberToRadixString.
        int radix = a.empty() || a[0].isUndefined() ? 10 : vm.toInt32(a[0]);
        return Value(numberToRadixString(thisNumber(vm, t), radix));
    });
    vm.setMethod(np, "valueOf", [thisNumber](Interpreter &vm, const Value &t, Args) { return Value(thisNumber(vm, t)); });

    // --- Boolean
    P.boolean = heap.make<PrimitiveObject>(op, Value(false), "Boolean");
    // Boolean.prototype is a PrimitiveObject holding false.
    Object *bp = P.boolean;
    vm.defineClass("Boolean", bp, [](Interpreter &vm, const Value &t, Args a) {
        bool isNew = t.isObject() && dynamic_cast<PrimitiveObject *>(t.object());
        // Boolean() called as a plain function with no argument gives undefined, while new
        // Boolean() gives a wrapper holding false.
        if (a.empty() && !isNew) return Value(); // Boolean() as a function
        bool b = a.empty() ? false : vm.toBoolean(a[0]);
        if (t.isObject())
            if (auto *po = dynamic_cast<PrimitiveObject *>(t.object())) {
                po->value = Value(b);
                return t;
            }
        return Value(b);
    }, [](Interpreter &vm) -> Object * { return vm.heap().make<PrimitiveObject>(vm.protos().boolean, Value(false), "Boolean"); });
    auto thisBool = [](Interpreter &vm, const Value &t) {
        Value p;
        if (t.isObject() && t.object()->primitive(p)) return vm.toBoolean(p);
        return vm.toBoolean(t);
    };
    vm.setMethod(bp, "toString", [thisBool](Interpreter &vm, const Value &t, Args) {
        // The text for true and false comes from the version-aware conversion, not from a fixed
        // literal.
        return Value(avm1::toString(Value(thisBool(vm, t)), vm.version()));
    });
    vm.setMethod(bp, "valueOf", [thisBool](Interpreter &vm, const Value &t, Args) { return Value(thisBool(vm, t)); });

    // --- Math
    Object *math = vm.newObject();
    // Math is a plain hidden global object, not a class. Its constants are set kDontEnum and
    // kReadOnly.
    g->setOwn("Math", Value(math), kDontEnum);
    math->setOwn("E", Value(M_E), kDontEnum | kReadOnly);
    math->setOwn("LN10", Value(M_LN10), kDontEnum | kReadOnly);
    math->setOwn("LN2", Value(M_LN2), kDontEnum | kReadOnly);
    math->setOwn("LOG10E", Value(M_LOG10E), kDontEnum | kReadOnly);
    math->setOwn("LOG2E", Value(M_LOG2E), kDontEnum | kReadOnly);
    math->setOwn("PI", Value(M_PI), kDontEnum | kReadOnly);
    math->setOwn("SQRT1_2", Value(M_SQRT1_2), kDontEnum | kReadOnly);
    math->setOwn("SQRT2", Value(M_SQRT2), kDontEnum | kReadOnly);
    // Every Math function converts its first two arguments, in order and whether it uses them or
    // not; a missing argument is NaN.
    struct MathArgs {
        double x, y;
    };
    auto mathArgs = [](Interpreter &vm, Args a) {
        double x = a.size() > 0 ? vm.toNumber(a[0]) : kNaN;
        double y = a.size() > 1 ? vm.toNumber(a[1]) : kNaN;
        return MathArgs{x, y};
    };
    // f also gets the raw arguments, so max and min can tell a call with no arguments from one
    // whose converted value is NaN.
    auto binary = [&](const char *name, double (*f)(Args, double, double)) {
        vm.setMethod(math, name, [f, mathArgs](Interpreter &vm, const Value &, Args a) {
            MathArgs m = mathArgs(vm, a);
            return Value(f(a, m.x, m.y));
        });
    };
    auto unary = [&](const char *name, double (*f)(double)) {
        vm.setMethod(math, name, [f, mathArgs](Interpreter &vm, const Value &, Args a) {
            return Value(f(mathArgs(vm, a).x));
        });
    };
    unary("abs", [](double x) { return std::fabs(x); });
    unary("acos", [](double x) { return std::acos(x); });
    unary("asin", [](double x) { return std::asin(x); });
    unary("atan", [](double x) { return std::atan(x); });
    unary("ceil", [](double x) { return std::ceil(x); });
    unary("cos", [](double x) { return std::cos(x); });
    unary("exp", [](double x) { return std::exp(x); });
    unary("floor", [](double x) { return std::floor(x); });
    unary("log", [](double x) { return std::log(x); });
    // Halves round up: 2.5 gives 3 and -2.5 gives -2.
    unary("round", [](double x) { return std::floor(x + 0.5); });
    unary("sin", [](double x) { return std::sin(x); });
    unary("sqrt", [](double x) { return std::sqrt(x); });
    unary("tan", [](double x) { return std::tan(x); });
    // The first argument is the numerator, so Math.atan2(1, 0) is pi/2.
    binary("atan2", [](Args, double x, double y) { return std::atan2(x, y); });
    binary("pow", [](Args, double x, double y) { return std::pow(x, y); });
    // Only the first two arguments are compared, so max(1, 5, 9) gives 5. No arguments gives
    // -Infinity, and a NaN operand, including the filler for a missing second argument, gives NaN.
    binary("max", [](Args a, double x, double y) {
        if (a.empty()) return -std::numeric_limits<double>::infinity();
        if (std::isnan(x) || std::isnan(y)) return kNaN;
        return std::max(x, y);
    });
    binary("min", [](Args a, double x, double y) {
        if (a.empty()) return std::numeric_limits<double>::infinity();
        if (std::isnan(x) || std::isnan(y)) return kNaN;
        return std::min(x, y);
    });
    vm.setMethod(math, "random", [mathArgs](Interpreter &vm, const Value &, Args a) {
        // Arguments are converted only for their conversion side effects; the result ignores them.
        mathArgs(vm, a);
        return Value(vm.random01());
    });
    // ASnative(200, n): the native Math table; indexes without a function convert and give NaN.
    vm.setMethod(g, "ASnative", [math, mathArgs](Interpreter &vm, const Value &, Args a) {
        // Positions in this table match the Math member names looked up below. Any first argument
        // other than 200, or fewer than two arguments, gives undefined.
        static const char *const kMathTable[] = {"abs", "min",  "max",   "sin",    "cos",   "atan2",
                                                 "tan", "exp",  "log",   "sqrt",   "round", "random",
                                                 "floor", "ceil", "atan", "asin", "acos", "pow"};
        if (a.size() < 2 || vm.toNumber(a[0]) != 200) return Value();
        double n = vm.toNumber(a[1]);
        // Only a whole index inside the table picks a member, so ASnative(200, 3) returns the same
        // function as Math.sin while 3.5 does not.
        if (n >= 0 && n < std::size(kMathTable) && n == std::trunc(n))
            return vm.getMember(Value(math), kMathTable[static_cast<int>(n)]);
        return Value(static_cast<Object *>(vm.newFunction([mathArgs](Interpreter &vm, const Value &, Args args) {
            mathArgs(vm, args);
            return Value(kNaN);
        })));
    });

    // --- Date
    P.date = heap.make<PrimitiveObject>(op, Value(kNaN), "Date");
    // Date.prototype is a PrimitiveObject holding NaN with class name "Date", the name dateOf
    // tests for.
    Object *dp = P.date;
    NativeFunction *dateCtor = vm.defineClass(
        "Date", dp,
        [](Interpreter &vm, const Value &t, Args a) {
            auto *d = t.isObject() ? dynamic_cast<PrimitiveObject *>(t.object()) : nullptr;
            double tm;
            if (a.empty()) {
                tm = std::floor(static_cast<double>(std::time(nullptr)) * 1000.0);
            } else if (a.size() == 1) {
                tm = vm.toNumber(a[0]);
            } else {
                double p[7] = {0, 0, 1, 0, 0, 0, 0};
                for (std::size_t i = 0; i < a.size() && i < 7; ++i) p[i] = vm.toNumber(a[i]);
                // new Date(99, 0) therefore falls in 1999, while 100 and negative years are used
                // as given.
                if (p[0] >= 0 && p[0] < 100) p[0] += 1900;
                tm = makeTime(p[0], p[1], p[2], p[3], p[4], p[5], p[6]);
            }
            // Without a PrimitiveObject as this the call returns the number converted to text, not
            // a formatted date.
            if (!d) return Value(vm.toString(Value(tm)));
            d->value = Value(tm);
            return t;
        },
        [](Interpreter &vm) -> Object * { return vm.heap().make<PrimitiveObject>(vm.protos().date, Value(kNaN), "Date"); });
    // Reads fields as the constructor does but returns only the number; no object is touched.
    vm.setMethod(dateCtor, "UTC", [](Interpreter &vm, const Value &, Args a) {
        double p[7] = {0, 0, 1, 0, 0, 0, 0};
        for (std::size_t i = 0; i < a.size() && i < 7; ++i) p[i] = vm.toNumber(a[i]);
        if (p[0] >= 0 && p[0] < 100) p[0] += 1900;
        return Value(makeTime(p[0], p[1], p[2], p[3], p[4], p[5], p[6]));
    });
    // Only objects whose class name is "Date" pass, so getTime called on a Number wrapper gives
    // NaN.
    auto dateOf = [](const Value &t) -> PrimitiveObject * {
        auto *d = t.isObject() ? dynamic_cast<PrimitiveObject *>(t.object()) : nullptr;
        return d && d->className() == "Date" ? d : nullptr;
    };
    struct Getter {
        const char *name;
        int field;
    };
    // Field numbers index the vals array built below: 0-6 are year through milliseconds, 7 the
    // weekday, and 8 the year minus 1900 (2024 gives 124). Local and UTC getters share fields
    // because local time is UTC.
    static const Getter getters[] = {{"getFullYear", 0}, {"getMonth", 1},   {"getDate", 2},     {"getHours", 3},
                                     {"getMinutes", 4},  {"getSeconds", 5}, {"getMilliseconds", 6},
                                     {"getDay", 7},      {"getYear", 8},    {"getUTCFullYear", 0},
                                     {"getUTCMonth", 1}, {"getUTCDate", 2}, {"getUTCHours", 3},
                                     {"getUTCMinutes", 4}, {"getUTCSeconds", 5}, {"getUTCMilliseconds", 6},
                                     {"getUTCDay", 7}};
    for (const Getter &gt : getters) {
        int field = gt.field;
        vm.setMethod(dp, gt.name, [dateOf, field](Interpreter &, const Value &t, Args) {
            PrimitiveObject *d = dateOf(t);
            if (!d || std::isnan(d->value.number())) return Value(kNaN);
            DateParts p = split(d->value.number());
            int vals[] = {p.year, p.month, p.date, p.hours, p.minutes, p.seconds, p.ms, p.day, p.year - 1900};
            return Value(vals[field]);
        });
    }
    struct Setter {
        const char *name;
        int field;
    };
    // Each setter writes its own field and, from further arguments, the fields after it.
    // setHours(h, m, s, ms) fills 3-6, and setMonth(5, 10) also sets the date to 10.
    static const Setter setters[] = {{"setFullYear", 0}, {"setMonth", 1},   {"setDate", 2},
                                     {"setHours", 3},    {"setMinutes", 4}, {"setSeconds", 5},
                                     {"setMilliseconds", 6}, {"setYear", 0}, {"setUTCFullYear", 0},
                                     {"setUTCMonth", 1}, {"setUTCDate", 2}, {"setUTCHours", 3},
                                     {"setUTCMinutes", 4}, {"setUTCSeconds", 5}, {"setUTCMilliseconds", 6}};
    for (const Setter &st : setters) {
        int field = st.field;
        vm.setMethod(dp, st.name, [dateOf, field](Interpreter &vm, const Value &t, Args a) {
            PrimitiveObject *d = dateOf(t);
            if (!d) return Value();
            // A NaN date starts from time 0, so setting one field on it keeps the rest at
            // 1970-01-01 00:00:00.000.
            double base = std::isnan(d->value.number()) ? 0 : d->value.number();
            DateParts p = split(base);
            double v[7] = {double(p.year), double(p.month), double(p.date), double(p.hours),
                           double(p.minutes), double(p.seconds), double(p.ms)};
            for (std::size_t i = 0; i < a.size() && field + i < 7; ++i) v[field + i] = vm.toNumber(a[i]);
            // Out-of-range fields carry through makeTime: setDate(32) in January gives February 1,
            // and month 12 moves to January of the next year.
            d->value = Value(makeTime(v[0], v[1], v[2], v[3], v[4], v[5], v[6]));
            return d->value;
        });
    }
    vm.setMethod(dp, "getTime", [dateOf](Interpreter &, const Value &t, Args) {
        PrimitiveObject *d = dateOf(t);
        return d ? d->value : Value(kNaN);
    });
    vm.setMethod(dp, "valueOf", [dateOf](Interpreter &, const Value &t, Args) {
        PrimitiveObject *d = dateOf(t);
        return d ? d->value : Value(kNaN);
    });
    vm.setMethod(dp, "setTime", [dateOf](Interpreter &vm, const Value &t, Args a) {
        PrimitiveObject *d = dateOf(t);
        if (!d) return Value();
        d->value = Value(vm.toNumber(arg(a, 0)));
        return d->value;
    });
    // Always 0, which matches local time being UTC in the getters and toString.
    vm.setMethod(dp, "getTimezoneOffset", [](Interpreter &, const Value &, Args) { return Value(0); });
    vm.setMethod(dp, "toString", [dateOf](Interpreter &, const Value &t, Args) {
        PrimitiveObject *d = dateOf(t);
        if (!d || std::isnan(d->value.number())) return Value("Invalid Date");
        DateParts p = split(d->value.number());
        static const char *days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
        static const char *months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        char buf[96];
        // Time 0 formats as "Thu Jan 1 00:00:00 GMT+0000 1970"; the date is not zero-padded.
        std::snprintf(buf, sizeof buf, "%s %s %d %02d:%02d:%02d GMT+0000 %d", days[p.day], months[p.month], p.date,
                      p.hours, p.minutes, p.seconds, p.year);
        return Value(buf);
    });

    // --- Error
    P.error = vm.newObject();
    // Error.prototype is a plain object holding hidden name and message, both "Error". The
    // constructor stores message on the instance only when a defined first argument is given;
    // otherwise the prototype's "Error" shows through.
    vm.defineClass("Error", P.error, [](Interpreter &vm, const Value &t, Args a) {
        if (t.isObject() && !a.empty() && !a[0].isUndefined()) vm.setMember(t, "message", a[0]);
        return t;
    });
    P.error->setOwn("name", Value("Error"), kDontEnum);
    P.error->setOwn("message", Value("Error"), kDontEnum);
    // Gives the message alone; the name is not included.
    vm.setMethod(P.error, "toString", [](Interpreter &vm, const Value &t, Args) {
        return Value(vm.toString(vm.getMember(t, "message")));
    });

    // --- global functions
    if (vm.movieVersion() >= 5) {
        // NaN and Infinity exist as globals only for movie version 5 and later.
        g->setOwn("NaN", Value(kNaN), kDontEnum);
        g->setOwn("Infinity", Value(std::numeric_limits<double>::infinity()), kDontEnum);
    }
    vm.setMethod(g, "trace", [](Interpreter &vm, const Value &, Args a) {
        Value v = arg(a, 0);
        // undefined is written as the word "undefined" directly instead of through toString.
        vm.host().trace(v.isUndefined() ? std::string("undefined") : vm.toString(v));
        return Value();
    });
    // A missing argument is NaN.
    vm.setMethod(g, "isNaN", [](Interpreter &vm, const Value &, Args a) {
        return Value(a.empty() || std::isnan(vm.toNumber(a[0])));
    });
    vm.setMethod(g, "isFinite", [](Interpreter &vm, const Value &, Args a) {
        // Unlike isNaN, a call with no argument gives false.
        return Value(!a.empty() && std::isfinite(vm.toNumber(a[0])));
    });
    vm.setMethod(g, "parseFloat", [](Interpreter &vm, const Value &, Args a) {
        return Value(parseFloatPrefix(vm.toString(arg(a, 0))));
    });
    // Leading space, tab, CR and LF are skipped, then one sign. Radix 0 or undefined picks 16 for
    // "0x", 8 for a leading 0 followed by more text, and 10 otherwise. "  -0x1f" gives -31, and
    // "012" gives 10.
    vm.setMethod(g, "parseInt", [](Interpreter &vm, const Value &, Args a) {
        std::string s = vm.toString(arg(a, 0));
        int radix = a.size() > 1 && !a[1].isUndefined() ? vm.toInt32(a[1]) : 0;
        std::size_t i = 0;
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
        bool neg = false;
        if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
            neg = s[i] == '-';
            ++i;
        }
        if (radix == 0) {
            if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
                radix = 16;
                i += 2;
            } else if (i + 1 < s.size() && s[i] == '0') {
                // The leading 0 is not skipped here, since it parses as the digit 0 anyway; "08"
                // gives 0 because 8 stops the scan.
                radix = 8;
            } else {
                radix = 10;
            }
        } else if (radix == 16 && i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
            // An explicit radix 16 also skips a "0x" prefix.
            i += 2;
        }
        // A radix outside 2-36, such as 1 or 37, gives NaN before any digit is read.
        if (radix < 2 || radix > 36) return Value(kNaN);
        double v = 0;
        bool any = false;
        for (; i < s.size(); ++i) {
            char c = s[i];
            // 99 exceeds every allowed radix, so any character that is no letter or digit ends the
            // scan; letters count case-insensitively.
            int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'z' ? c - 'a' + 10 : c >= 'A' && c <= 'Z' ? c - 'A' + 10 : 99;
            if (d >= radix) break;
            v = v * radix + d;
            any = true;
        }
        // Parsing stops at the first bad digit, so "12abc" gives 12 while "abc" gives NaN.
        if (!any) return Value(kNaN);
        return Value(neg ? -v : v);
    });
    vm.setMethod(g, "escape", [](Interpreter &vm, const Value &, Args a) {
        std::string s = vm.toString(arg(a, 0)), out;
        static const char *hex = "0123456789ABCDEF";
        // Works on UTF-8 bytes: each byte that is no ASCII letter or digit becomes %XX in
        // upper-case hex. "a b" gives "a%20b", and a two-byte character gives two escapes.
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
    });
    vm.setMethod(g, "unescape", [](Interpreter &vm, const Value &, Args a) {
        std::string s = vm.toString(arg(a, 0)), out;
        auto hexv = [](char c) {
            return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        };
        for (std::size_t i = 0; i < s.size(); ++i) {
            // A % without two hex digits after it is copied as is, so "%zz" stays "%zz". Decoded
            // bytes are appended raw to the text.
            if (s[i] == '%' && i + 2 < s.size() && hexv(s[i + 1]) >= 0 && hexv(s[i + 2]) >= 0) {
                out += static_cast<char>(hexv(s[i + 1]) * 16 + hexv(s[i + 2]));
                i += 2;
            } else {
                out += s[i];
            }
        }
        return Value(out);
    });
    // The host timer is floored to whole milliseconds.
    vm.setMethod(g, "getTimer", [](Interpreter &vm, const Value &, Args) { return Value(std::floor(vm.host().timerMs())); });
    vm.setMethod(g, "getVersion", [](Interpreter &, const Value &, Args) { return Value("LNX 6,0,79,0"); });
    // An integer from 0 to max - 1 by remainder of the generator's output; max of 0 or less gives
    // 0.
    vm.setMethod(g, "random", [](Interpreter &vm, const Value &, Args a) {
        int max = vm.toInt32(arg(a, 0));
        return Value(max <= 0 ? 0.0 : static_cast<double>(vm.rng()() % static_cast<unsigned>(max)));
    });
    vm.setMethod(g, "int", [](Interpreter &vm, const Value &, Args a) { return Value(static_cast<double>(vm.toInt32(arg(a, 0)))); });
    // Keeps the low 16 bits as a code point, so chr(0) and chr(65536) both give "". mbchr behaves
    // the same way.
    vm.setMethod(g, "chr", [](Interpreter &vm, const Value &, Args a) {
        std::uint32_t c = toUint32(vm.toNumber(arg(a, 0))) & 0xFFFF;
        return c ? Value(codePointToUtf8(c)) : Value("");
    });
    vm.setMethod(g, "mbchr", [](Interpreter &vm, const Value &, Args a) {
        std::uint32_t c = toUint32(vm.toNumber(arg(a, 0))) & 0xFFFF;
        return c ? Value(codePointToUtf8(c)) : Value("");
    });
    vm.setMethod(g, "ord", [](Interpreter &vm, const Value &, Args a) {
        // The first UTF-16 unit, or 0 for an empty string; mbord behaves the same way.
        std::u16string u = toUtf16(vm.toString(arg(a, 0)));
        return Value(u.empty() ? 0.0 : double(u[0]));
    });
    vm.setMethod(g, "mbord", [](Interpreter &vm, const Value &, Args a) {
        std::u16string u = toUtf16(vm.toString(arg(a, 0)));
        return Value(u.empty() ? 0.0 : double(u[0]));
    });
    vm.setMethod(g, "length", [](Interpreter &vm, const Value &, Args a) {
        return Value(static_cast<double>(stringLength(vm.toString(arg(a, 0)), vm.version())));
    });
    vm.setMethod(g, "substring", [](Interpreter &vm, const Value &, Args a) {
        std::u16string u = toUtf16(vm.toString(arg(a, 0)));
        int len = static_cast<int>(u.size());
        // Positions are 1-based and a start below 1 counts as 1. A negative or overlong count
        // takes the rest, so substring("hello", 2, 3) gives "ell".
        int s = std::max(vm.toInt32(arg(a, 1)), 1) - 1;
        if (s > len) s = len;
        int n = vm.toInt32(arg(a, 2));
        if (n < 0 || s + n > len) n = len - s;
        return Value(fromUtf16(u.substr(s, n)));
    });
    // mbsubstring shares the function object just set as substring, which must therefore be
    // installed first.
    g->setOwn("mbsubstring", g->findOwn("substring")->value, kDontEnum);
    vm.setMethod(g, "ASSetPropFlags", [](Interpreter &vm, const Value &, Args a) {
        // Names come from an array, from every own key when the list is null, or from a
        // comma-separated string. Names the object does not own are skipped.
        Object *o = arg(a, 0).object();
        if (!o) return Value();
        std::vector<std::string> names;
        Value list = arg(a, 1);
        if (ArrayObject *arr = thisArray(list)) {
            for (const Value &v : arr->elements) names.push_back(vm.toString(v));
        } else if (list.isNull()) {
            o->ownKeys(names, false);
        } else {
            std::string s = vm.toString(list);
            std::size_t p = 0;
            // The <= keeps a trailing empty name: "a," yields "a" and "".
            while (p <= s.size()) {
                std::size_t q = s.find(',', p);
                if (q == std::string::npos) q = s.size();
                names.push_back(s.substr(p, q - p));
                p = q + 1;
            }
        }
        int set = vm.toInt32(arg(a, 2));
        int clear = vm.toInt32(arg(a, 3));
        // Clear bits are removed before set bits are added, so a bit in both ends up set; & 7
        // keeps only the low three flag bits.
        for (const std::string &n : names)
            if (Property *p = o->findOwn(n))
                p->flags = static_cast<std::uint8_t>((p->flags & ~clear) | set) & 7;
        return Value();
    });
    // The command is only logged; nothing is run.
    vm.setMethod(g, "fscommand", [](Interpreter &vm, const Value &, Args a) {
        vm.host().log("fscommand ignored: " + vm.toString(arg(a, 0)));
        return Value();
    });
    for (const char *name : {"getURL", "loadMovie", "loadMovieNum", "unloadMovie", "unloadMovieNum", "loadVariables",
                             "loadVariablesNum"}) {
        std::string n = name;
        // Each stub captures its own name as a string and logs "<name> ignored"; the call returns
        // undefined.
        vm.setMethod(g, name, [n](Interpreter &vm, const Value &, Args) {
            vm.host().log(n + " ignored");
            return Value();
        });
    }
    vm.setMethod(g, "updateAfterEvent", [](Interpreter &, const Value &, Args) { return Value(); });
    vm.setMethod(g, "Number", [](Interpreter &vm, const Value &, Args a) { return Value(a.empty() ? 0.0 : vm.toNumber(a[0])); });

    // Key: no input reaches the engine.
    Object *key = vm.newObject();
    // Key is a hidden global with hidden key-code constants. isDown, isToggled, getCode and
    // getAscii always give false or 0.
    g->setOwn("Key", Value(key), kDontEnum);
    struct KeyCode {
        const char *name;
        int code;
    };
    static const KeyCode keys[] = {{"BACKSPACE", 8}, {"TAB", 9},     {"ENTER", 13},  {"SHIFT", 16},  {"CONTROL", 17},
                                   {"CAPSLOCK", 20}, {"ESCAPE", 27}, {"SPACE", 32},  {"PGUP", 33},   {"PGDN", 34},
                                   {"END", 35},      {"HOME", 36},   {"LEFT", 37},   {"UP", 38},     {"RIGHT", 39},
                                   {"DOWN", 40},     {"INSERT", 45}, {"DELETEKEY", 46}};
    for (const KeyCode &k : keys) key->setOwn(k.name, Value(k.code), kDontEnum);
    vm.setMethod(key, "isDown", [](Interpreter &, const Value &, Args) { return Value(false); });
    vm.setMethod(key, "isToggled", [](Interpreter &, const Value &, Args) { return Value(false); });
    vm.setMethod(key, "getCode", [](Interpreter &, const Value &, Args) { return Value(0); });
    vm.setMethod(key, "getAscii", [](Interpreter &, const Value &, Args) { return Value(0); });
    // Installs addListener and removeListener on target. addListener creates a hidden _listeners
    // array when none is found, skips a strictly equal duplicate, and returns true either way.
    // removeListener drops the first strict match only.
    auto listeners = [](Interpreter &vm, Object *target) {
        vm.setMethod(target, "addListener", [](Interpreter &vm, const Value &t, Args a) {
            Value l = vm.getMember(t, "_listeners");
            ArrayObject *arr = thisArray(l);
            if (!arr) {
                arr = vm.newArray();
                if (t.object()) t.object()->setOwn("_listeners", Value(static_cast<Object *>(arr)), kDontEnum);
            }
            for (const Value &v : arr->elements)
                if (strictEquals(v, arg(a, 0))) return Value(true);
            arr->elements.push_back(arg(a, 0));
            return Value(true);
        });
        vm.setMethod(target, "removeListener", [](Interpreter &vm, const Value &t, Args a) {
            ArrayObject *arr = thisArray(vm.getMember(t, "_listeners"));
            if (!arr) return Value(false);
            for (auto it = arr->elements.begin(); it != arr->elements.end(); ++it)
                if (strictEquals(*it, arg(a, 0))) {
                    arr->elements.erase(it);
                    return Value(true);
                }
            return Value(false);
        });
    };
    listeners(vm, key);
    // Key and Mouse get an empty listener list at once; Stage gets one on its first addListener.
    key->setOwn("_listeners", Value(static_cast<Object *>(vm.newArray())), kDontEnum);
    Object *mouse = vm.newObject();
    g->setOwn("Mouse", Value(mouse), kDontEnum);
    listeners(vm, mouse);
    mouse->setOwn("_listeners", Value(static_cast<Object *>(vm.newArray())), kDontEnum);
    vm.setMethod(mouse, "show", [](Interpreter &, const Value &, Args) { return Value(1); });
    vm.setMethod(mouse, "hide", [](Interpreter &, const Value &, Args) { return Value(1); });
    Object *stage = vm.newObject();
    g->setOwn("Stage", Value(stage), kDontEnum);
    listeners(vm, stage);
    // These Stage properties are plain enumerable values with no effect on playback.
    stage->setOwn("scaleMode", Value("showAll"));
    stage->setOwn("align", Value(""));
    stage->setOwn("showMenu", Value(true));

    Object *asb = vm.newObject();
    g->setOwn("AsBroadcaster", Value(asb), kDontEnum);
    // Gives the object listener methods and broadcastMessage, and replaces any _listeners it had
    // with a fresh empty array.
    vm.setMethod(asb, "initialize", [listeners](Interpreter &vm, const Value &, Args a) {
        Object *o = arg(a, 0).object();
        if (!o) return Value();
        listeners(vm, o);
        o->setOwn("_listeners", Value(static_cast<Object *>(vm.newArray())), kDontEnum);
        vm.setMethod(o, "broadcastMessage", [](Interpreter &vm, const Value &t, Args a) {
            ArrayObject *arr = thisArray(vm.getMember(t, "_listeners"));
            if (!arr || a.empty()) return Value();
            std::string name = vm.toString(a[0]);
            std::vector<Value> rest(a.begin() + 1, a.end());
            // Iterates a copy of the list, so a listener that adds or removes listeners during the
            // broadcast does not disturb the loop.
            std::vector<Value> ls = arr->elements;
            // Each listener gets the method named by the first argument with the remaining
            // arguments; results are discarded and the broadcast returns undefined.
            for (const Value &l : ls) vm.callMethod(l, name, rest);
            return Value();
        });
        return Value();
    });

    Object *system = vm.newObject();
    g->setOwn("System", Value(system), kDontEnum);
    Object *caps = vm.newObject();
    system->setOwn("capabilities", Value(caps));
    // The same fixed version string getVersion returns, with fixed OS and language values.
    caps->setOwn("version", Value("LNX 6,0,79,0"));
    caps->setOwn("os", Value("Linux"));
    caps->setOwn("language", Value("zh-CN"));
    system->setOwn("useCodepage", Value(false));

}

} // namespace swf::avm1
