// Date: times in milliseconds since 1970 with calendar fields.
#include "swf/avm1/classes/members.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace swf::avm1 {

namespace {

// Local time is UTC here, so movies behave the same on every machine.
double makeDay(double year, double month, double date) {
    double y = year + std::floor(month / 12);
    double m = std::fmod(month, 12);
    if (m < 0)
        m += 12;
    static const int cum[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    auto daysFromYear = [](double yy) {
        return 365 * (yy - 1970) + std::floor((yy - 1969) / 4) - std::floor((yy - 1901) / 100) +
               std::floor((yy - 1601) / 400);
    };
    bool leap = (std::fmod(y, 4) == 0 && std::fmod(y, 100) != 0) || std::fmod(y, 400) == 0;
    double day = daysFromYear(y) + cum[static_cast<int>(m)] + (leap && m >= 2 ? 1 : 0);
    return day + date - 1;
}
double makeTime(double y, double mo, double d, double h, double mi, double s, double ms) {
    return (makeDay(y, mo, d) * 86400000.0) + h * 3600000.0 + mi * 60000.0 + s * 1000.0 + ms;
}
struct DateParts {
    int year, month, date, hours, minutes, seconds, ms, day;
};
DateParts split(double t) {
    DateParts p{};
    double days = std::floor(t / 86400000.0);
    double msInDay = t - days * 86400000.0;
    p.day = static_cast<int>(std::fmod(days + 4, 7));
    if (p.day < 0)
        p.day += 7;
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

PrimitiveObject *dateOf(const Value &t) {
    auto *d = t.isObject() ? dynamic_cast<PrimitiveObject *>(t.object()) : nullptr;
    return d && d->className() == "Date" ? d : nullptr;
}

Value construct(Interpreter &vm, const Value &t, Args a) {
    auto *d = t.isObject() ? dynamic_cast<PrimitiveObject *>(t.object()) : nullptr;
    double tm;
    if (a.empty()) {
        tm = std::floor(static_cast<double>(std::time(nullptr)) * 1000.0);
    } else if (a.size() == 1) {
        tm = vm.toNumber(a[0]);
    } else {
        double p[7] = {0, 0, 1, 0, 0, 0, 0};
        for (std::size_t i = 0; i < a.size() && i < 7; ++i)
            p[i] = vm.toNumber(a[i]);
        if (p[0] >= 0 && p[0] < 100)
            p[0] += 1900;
        tm = makeTime(p[0], p[1], p[2], p[3], p[4], p[5], p[6]);
    }
    if (!d)
        return Value(vm.toString(Value(tm)));
    d->value = Value(tm);
    return t;
}

Object *allocate(Interpreter &vm) {
    return vm.heap().make<PrimitiveObject>(vm.protos().date, Value(kNaN), "Date");
}

Value utc(Interpreter &vm, const Value &, Args a) {
    double p[7] = {0, 0, 1, 0, 0, 0, 0};
    for (std::size_t i = 0; i < a.size() && i < 7; ++i)
        p[i] = vm.toNumber(a[i]);
    if (p[0] >= 0 && p[0] < 100)
        p[0] += 1900;
    return Value(makeTime(p[0], p[1], p[2], p[3], p[4], p[5], p[6]));
}

// Fields 0-6 are year to milliseconds, 7 the weekday, 8 the year less 1900.
template <int Field> Value getField(Interpreter &, const Value &t, Args) {
    PrimitiveObject *d = dateOf(t);
    if (!d || std::isnan(d->value.number()))
        return Value(kNaN);
    DateParts p = split(d->value.number());
    int vals[] = {p.year, p.month, p.date, p.hours, p.minutes, p.seconds, p.ms, p.day, p.year - 1900};
    return Value(vals[Field]);
}

// Sets the field and, from further arguments, the ones after it.
template <int Field> Value setField(Interpreter &vm, const Value &t, Args a) {
    PrimitiveObject *d = dateOf(t);
    if (!d)
        return Value();
    double base = std::isnan(d->value.number()) ? 0 : d->value.number();
    DateParts p = split(base);
    double v[7] = {double(p.year),    double(p.month),   double(p.date), double(p.hours),
                   double(p.minutes), double(p.seconds), double(p.ms)};
    for (std::size_t i = 0; i < a.size() && Field + i < 7; ++i)
        v[Field + i] = vm.toNumber(a[i]);
    d->value = Value(makeTime(v[0], v[1], v[2], v[3], v[4], v[5], v[6]));
    return d->value;
}

Value getTime(Interpreter &, const Value &t, Args) {
    PrimitiveObject *d = dateOf(t);
    return d ? d->value : Value(kNaN);
}

Value setTime(Interpreter &vm, const Value &t, Args a) {
    PrimitiveObject *d = dateOf(t);
    if (!d)
        return Value();
    d->value = Value(vm.toNumber(arg(a, 0)));
    return d->value;
}

Value getTimezoneOffset(Interpreter &, const Value &, Args) {
    return Value(0);
}

Value toString(Interpreter &, const Value &t, Args) {
    PrimitiveObject *d = dateOf(t);
    if (!d || std::isnan(d->value.number()))
        return Value("Invalid Date");
    DateParts p = split(d->value.number());
    static const char *days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char *months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s %s %d %02d:%02d:%02d GMT+0000 %d", days[p.day], months[p.month],
                  p.date, p.hours, p.minutes, p.seconds, p.year);
    return Value(buf);
}

constexpr Member kStatics[] = {
    method("UTC", utc),
};

constexpr Member kPrototype[] = {
    method("getFullYear", getField<0>),
    method("getMonth", getField<1>),
    method("getDate", getField<2>),
    method("getHours", getField<3>),
    method("getMinutes", getField<4>),
    method("getSeconds", getField<5>),
    method("getMilliseconds", getField<6>),
    method("getDay", getField<7>),
    method("getYear", getField<8>),
    method("getUTCFullYear", getField<0>),
    method("getUTCMonth", getField<1>),
    method("getUTCDate", getField<2>),
    method("getUTCHours", getField<3>),
    method("getUTCMinutes", getField<4>),
    method("getUTCSeconds", getField<5>),
    method("getUTCMilliseconds", getField<6>),
    method("getUTCDay", getField<7>),
    method("setFullYear", setField<0>),
    method("setMonth", setField<1>),
    method("setDate", setField<2>),
    method("setHours", setField<3>),
    method("setMinutes", setField<4>),
    method("setSeconds", setField<5>),
    method("setMilliseconds", setField<6>),
    method("setYear", setField<0>),
    method("setUTCFullYear", setField<0>),
    method("setUTCMonth", setField<1>),
    method("setUTCDate", setField<2>),
    method("setUTCHours", setField<3>),
    method("setUTCMinutes", setField<4>),
    method("setUTCSeconds", setField<5>),
    method("setUTCMilliseconds", setField<6>),
    method("getTime", getTime),
    method("valueOf", getTime),
    method("setTime", setTime),
    method("getTimezoneOffset", getTimezoneOffset),
    method("toString", toString),
};

} // namespace

void installDate(Interpreter &vm) {
    Prototypes &P = vm.protos();
    P.date = vm.heap().make<PrimitiveObject>(P.object, Value(kNaN), "Date");
    NativeFunction *ctor = vm.defineClass("Date", P.date, construct, allocate);
    defineMembers(vm, ctor, kStatics);
    defineMembers(vm, P.date, kPrototype);
}

} // namespace swf::avm1
