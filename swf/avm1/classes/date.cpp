// Date: times in milliseconds since 1970 with calendar fields.
#include "swf/avm1/classes/members.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace swf::avm1 {

namespace {

// The player's dates reach 100 million days either side of 1970.
constexpr double kMaxTime = 8.64e15;

double makeDay(double year, double month, double date) {
    if (std::isinf(date) && std::isfinite(year) && std::isfinite(month))
        return date;
    if (!std::isfinite(year) || !std::isfinite(month) || !std::isfinite(date) || std::fabs(year) > 400000)
        return kNaN;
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
// Each field counts whole units: fractions are cut off.
double makeTime(double y, double mo, double d, double h, double mi, double s, double ms) {
    y = std::trunc(y);
    mo = std::trunc(mo);
    d = std::trunc(d);
    h = std::trunc(h);
    mi = std::trunc(mi);
    s = std::trunc(s);
    ms = std::trunc(ms);
    double t = (makeDay(y, mo, d) * 86400000.0) + h * 3600000.0 + mi * 60000.0 + s * 1000.0 + ms;
    // An infinite time stays: the date is of no day but keeps it as its value.
    return std::isinf(t) || std::fabs(t) <= kMaxTime ? t : kNaN;
}
struct DateParts {
    int year, month, date, hours, minutes, seconds, ms, day;
};
// `t` is a valid time (finite, within kMaxTime).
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

bool validTime(double t) {
    return std::isfinite(t) && std::fabs(t) <= kMaxTime;
}

// Milliseconds local time is ahead of UTC at `t`, from the machine's time zone.
double localOffset(double t) {
    if (!validTime(t))
        return 0;
    std::time_t secs = static_cast<std::time_t>(std::floor(t / 1000.0));
    std::tm tm{};
    if (!localtime_r(&secs, &tm))
        return 0;
    return static_cast<double>(tm.tm_gmtoff) * 1000.0;
}

// A local time given by its fields to the time value.
double fromLocal(double local) {
    if (!std::isfinite(local))
        return local;
    double t = local - localOffset(local);
    // Near a change of offset the first guess may be off by the change.
    return local - localOffset(t);
}

PrimitiveObject *dateOf(const Value &t) {
    auto *d = t.isObject() ? dynamic_cast<PrimitiveObject *>(t.object()) : nullptr;
    return d && d->className() == "Date" ? d : nullptr;
}

// The date's text in local time, as the player writes it.
std::string dateText(double tv) {
    if (!validTime(tv) && !std::isinf(tv))
        return "Invalid Date";
    double offset = localOffset(tv);
    // An infinite time has fields of nothing: a Sunday at the start of 1970.
    DateParts p = std::isinf(tv) ? DateParts{1970, 0, 1, 0, 0, 0, 0, 0} : split(tv + offset);
    int minutes = static_cast<int>(std::fabs(offset) / 60000.0);
    static const char *days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char *months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s %s %d %02d:%02d:%02d GMT%c%02d%02d %d", days[p.day], months[p.month],
                  p.date, p.hours, p.minutes, p.seconds, offset < 0 ? '-' : '+', minutes / 60, minutes % 60,
                  p.year);
    return buf;
}

Value construct(Interpreter &vm, const Value &t, Args a) {
    auto *d = t.isObject() ? dynamic_cast<PrimitiveObject *>(t.object()) : nullptr;
    // Called as a function, Date gives the text of the present time whatever its arguments.
    if (!d)
        return Value(dateText(std::floor(static_cast<double>(std::time(nullptr)) * 1000.0)));
    double tm;
    if (a.empty()) {
        tm = std::floor(static_cast<double>(std::time(nullptr)) * 1000.0);
    } else if (a.size() == 1) {
        tm = vm.toNumber(a[0]);
    } else {
        // The fields end at the first undefined one.
        double p[7] = {0, 0, 1, 0, 0, 0, 0};
        for (std::size_t i = 0; i < a.size() && i < 7 && !a[i].isUndefined(); ++i)
            p[i] = vm.toNumber(a[i]);
        if (p[0] >= 0 && p[0] < 100)
            p[0] += 1900;
        tm = fromLocal(makeTime(p[0], p[1], p[2], p[3], p[4], p[5], p[6]));
    }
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

// Fields 0-6 are year to milliseconds, 7 the weekday, 8 the year less 1900; in local time or UTC.
template <int Field, bool Local = true> Value getField(Interpreter &, const Value &t, Args) {
    PrimitiveObject *d = dateOf(t);
    if (!d)
        return Value(kNaN);
    double tv = d->value.number();
    // Milliseconds are read from any finite time, even one past the calendar's reach.
    if (Field == 6 && std::isfinite(tv) && !validTime(tv)) {
        double ms = std::fmod(tv, 1000.0);
        return Value(ms < 0 ? ms + 1000 : ms);
    }
    if (!validTime(tv))
        return Value(kNaN);
    DateParts p = split(Local ? tv + localOffset(tv) : tv);
    int vals[] = {p.year, p.month, p.date, p.hours, p.minutes, p.seconds, p.ms, p.day, p.year - 1900};
    return Value(vals[Field]);
}

// Sets the field and, from further arguments, the ones after it up to the end of its group
// (year to date, hours to milliseconds). setYear reads a year 0-99 as 1900-1999.
template <int Field, bool Local = true, int Count = (Field < 3 ? 3 - Field : 7 - Field),
          bool ShortYear = false>
Value setField(Interpreter &vm, const Value &t, Args a) {
    PrimitiveObject *d = dateOf(t);
    if (!d)
        return Value();
    double base = validTime(d->value.number()) ? d->value.number() : 0;
    DateParts p = split(Local ? base + localOffset(base) : base);
    double v[7] = {double(p.year),    double(p.month),   double(p.date), double(p.hours),
                   double(p.minutes), double(p.seconds), double(p.ms)};
    for (std::size_t i = 0; i < a.size() && i < static_cast<std::size_t>(Count); ++i)
        v[Field + i] = vm.toNumber(a[i]);
    if (ShortYear && v[0] >= 0 && v[0] < 100)
        v[0] = std::trunc(v[0]) + 1900;
    double tv = makeTime(v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
    d->value = Value(Local ? fromLocal(tv) : tv);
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
    // No time, or undefined, is an invalid date; a time is cut to whole milliseconds.
    double tv = a.empty() || a[0].isUndefined() ? kNaN : std::trunc(vm.toNumber(a[0]));
    d->value = Value(validTime(tv) ? tv : kNaN);
    return d->value;
}

// Minutes UTC is ahead of local time.
Value getTimezoneOffset(Interpreter &, const Value &t, Args) {
    PrimitiveObject *d = dateOf(t);
    if (!d || !validTime(d->value.number()))
        return Value(kNaN);
    return Value(-localOffset(d->value.number()) / 60000.0);
}

Value toString(Interpreter &, const Value &t, Args) {
    PrimitiveObject *d = dateOf(t);
    return Value(dateText(d ? d->value.number() : kNaN));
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
    method("getUTCFullYear", getField<0, false>),
    method("getUTCMonth", getField<1, false>),
    method("getUTCDate", getField<2, false>),
    method("getUTCHours", getField<3, false>),
    method("getUTCMinutes", getField<4, false>),
    method("getUTCSeconds", getField<5, false>),
    method("getUTCMilliseconds", getField<6, false>),
    method("getUTCDay", getField<7, false>),
    method("setFullYear", setField<0>),
    method("setMonth", setField<1>),
    method("setDate", setField<2>),
    method("setHours", setField<3>),
    method("setMinutes", setField<4>),
    method("setSeconds", setField<5>),
    method("setMilliseconds", setField<6>),
    method("setYear", setField<0, true, 3, true>),
    method("setUTCFullYear", setField<0, false>),
    method("setUTCMonth", setField<1, false>),
    method("setUTCDate", setField<2, false>),
    method("setUTCHours", setField<3, false>),
    method("setUTCMinutes", setField<4, false>),
    method("setUTCSeconds", setField<5, false>),
    method("setUTCMilliseconds", setField<6, false>),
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
