// Math, and ASnative(table, n), the player's native tables of Math and Object functions.
#include "swf/avm1/classes/members.h"

#include <algorithm>
#include <cmath>

namespace swf::avm1 {

namespace {

// Every Math function converts its first two arguments, in order and whether it uses them or
// not; a missing argument is NaN.
struct MathArgs {
    double x, y;
};
// Both arguments are converted even when a function uses one, so conversions the script can
// observe run for the second argument too.
MathArgs mathArgs(Interpreter &vm, Args a) {
    double x = a.size() > 0 ? vm.toNumber(a[0]) : kNaN;
    double y = a.size() > 1 ? vm.toNumber(a[1]) : kNaN;
    return MathArgs{x, y};
}

template <double (*F)(double)> Value unary(Interpreter &vm, const Value &, Args a) {
    return Value(F(mathArgs(vm, a).x));
}

// The argument list is passed through so max and min can tell a call with no arguments.
template <double (*F)(Args, double, double)> Value binary(Interpreter &vm, const Value &, Args a) {
    MathArgs m = mathArgs(vm, a);
    return Value(F(a, m.x, m.y));
}

double mAbs(double x) {
    return std::fabs(x);
}
double mAcos(double x) {
    return std::acos(x);
}
double mAsin(double x) {
    return std::asin(x);
}
double mAtan(double x) {
    return std::atan(x);
}
double mCeil(double x) {
    return std::ceil(x);
}
double mCos(double x) {
    return std::cos(x);
}
double mExp(double x) {
    return std::exp(x);
}
double mFloor(double x) {
    return std::floor(x);
}
double mLog(double x) {
    return std::log(x);
}
double mRound(double x) {
    // Halves round upward: 2.5 gives 3 and -2.5 gives -2.
    return std::floor(x + 0.5);
}
double mSin(double x) {
    return std::sin(x);
}
double mSqrt(double x) {
    return std::sqrt(x);
}
double mTan(double x) {
    return std::tan(x);
}
double mAtan2(Args, double x, double y) {
    return std::atan2(x, y);
}
double mPow(Args, double x, double y) {
    return std::pow(x, y);
}
double mMax(Args a, double x, double y) {
    // Math.max() is -Infinity. Only two arguments are compared, and a missing second one is NaN,
    // so Math.max(3) is NaN.
    if (a.empty())
        return -std::numeric_limits<double>::infinity();
    if (std::isnan(x) || std::isnan(y))
        return kNaN;
    return std::max(x, y);
}
double mMin(Args a, double x, double y) {
    if (a.empty())
        return std::numeric_limits<double>::infinity();
    if (std::isnan(x) || std::isnan(y))
        return kNaN;
    return std::min(x, y);
}

// The arguments are converted and then ignored.
Value random(Interpreter &vm, const Value &, Args a) {
    mathArgs(vm, a);
    return Value(vm.random01());
}

Value unknownNative(Interpreter &vm, const Value &, Args args) {
    mathArgs(vm, args);
    return Value(kNaN);
}

// Indexes without a function convert their arguments and give NaN.
Value asNative(Interpreter &vm, const Value &, Args a) {
    // The index order of table 200: ASnative(200, 10) gives Math.round.
    static const char *const kMathTable[] = {"abs",   "min",  "max",  "sin",  "cos",   "atan2",
                                             "tan",   "exp",  "log",  "sqrt", "round", "random",
                                             "floor", "ceil", "atan", "asin", "acos",  "pow"};
    if (a.size() < 2)
        return Value();
    double table = vm.toNumber(a[0]);
    // Only four table numbers are known; any other gives undefined.
    if (table != 101 && table != 200 && table != 301 && table != 666)
        return Value();
    double n = vm.toNumber(a[1]);
    if (table == 301) {
        // Integers 0 to 15 reach loadingNative, which has functions only for 0 to 3.
        Native f = n == std::trunc(n) && n >= 0 && n < 16 ? loadingNative(static_cast<int>(n)) : nullptr;
        return f ? Value(static_cast<Object *>(vm.newFunction(f))) : Value();
    }
    if (table == 666) {
        // The Stage's accessors, a getter and a setter each from 1 on, as
        // ASSetNativeAccessor(Stage, 666, "scaleMode,align,width,height", 1) sets them.
        static const char *const kStageTable[] = {"scaleMode", "align", "width", "height"};
        // n must be an integer from 1 to 8, and the Stage prototype must exist.
        if (!(n >= 1 && n <= 2 * std::size(kStageTable)) || n != std::trunc(n) || !vm.protos().stage)
            return Value();
        // k / 2 picks the name, and k's parity picks getter or setter. n = 3 gives k = 2, the
        // getter of "align"; n = 4 gives its setter.
        const int k = static_cast<int>(n) - 1;
        Property *p = vm.protos().stage->findOwn(kStageTable[k / 2]);
        Object *fn = p ? (k % 2 == 0 ? p->getter : p->setter) : nullptr;
        return fn ? Value(fn) : Value();
    }
    if (table == 101) {
        // Integers 0 to 63 go to objectNative.
        Native f = n == std::trunc(n) && n >= 0 && n < 64 ? objectNative(static_cast<int>(n)) : nullptr;
        return f ? Value(static_cast<Object *>(vm.newFunction(f))) : Value();
    }
    // Reads Math's current member, so a replaced Math.abs is what index 0 gives. Any other n, such
    // as 18 or 1.5, gives a function that converts its arguments and gives NaN.
    if (n >= 0 && n < std::size(kMathTable) && n == std::trunc(n))
        return vm.getMember(Value(vm.protos().math), kMathTable[static_cast<int>(n)]);
    return Value(static_cast<Object *>(vm.newFunction(unknownNative)));
}

// ASSetNative(object, table, "names", first): object gets ASnative(table, first + k) as its k-th
// name. A name starting with a digit 6 to 9 is of that SWF version (the digit is no part of it).
Value asSetNative(Interpreter &vm, const Value &, Args a) {
    Object *o = arg(a, 0).object();
    if (!o || a.size() < 3)
        return Value();
    Value table = a[1];
    // Without a fourth argument the first index is 0.
    double first = a.size() > 3 ? vm.toNumber(a[3]) : 0;
    std::string names = vm.toString(a[2]);
    std::size_t p = 0;
    // Each comma-separated name, empty ones included, gets index first + k. "a,,b" with first 5
    // gives a=5, ""=6, b=7.
    for (int k = 0; p <= names.size(); ++k) {
        std::size_t q = names.find(',', p);
        if (q == std::string::npos)
            q = names.size();
        std::string name = names.substr(p, q - p);
        p = q + 1;
        std::uint16_t flags = 0;
        // "6foo" becomes foo with the SWF 6 flag. A name that is only a digit keeps the digit as
        // its name.
        if (name.size() > 1 && name[0] >= '6' && name[0] <= '9') {
            flags = versionFlag(name[0] - '0');
            name.erase(0, 1);
        }
        Value args[2] = {table, Value(first + k)};
        Value fn = asNative(vm, Value(), Args(args, 2));
        // Where asNative gives undefined, the name still gets a function, one that gives NaN.
        if (!fn.isObject())
            fn = Value(static_cast<Object *>(vm.newFunction(unknownNative)));
        o->setOwn(name, fn, flags);
    }
    return Value();
}

constexpr Member kMath[] = {
    number("E", M_E),
    number("LN10", M_LN10),
    number("LN2", M_LN2),
    number("LOG10E", M_LOG10E),
    number("LOG2E", M_LOG2E),
    number("PI", M_PI),
    number("SQRT1_2", M_SQRT1_2),
    number("SQRT2", M_SQRT2),
    method("abs", unary<mAbs>),
    method("acos", unary<mAcos>),
    method("asin", unary<mAsin>),
    method("atan", unary<mAtan>),
    method("ceil", unary<mCeil>),
    method("cos", unary<mCos>),
    method("exp", unary<mExp>),
    method("floor", unary<mFloor>),
    method("log", unary<mLog>),
    method("round", unary<mRound>),
    method("sin", unary<mSin>),
    method("sqrt", unary<mSqrt>),
    method("tan", unary<mTan>),
    method("atan2", binary<mAtan2>),
    method("pow", binary<mPow>),
    method("max", binary<mMax>),
    method("min", binary<mMin>),
    method("random", random),
};

constexpr Member kGlobals[] = {
    method("ASnative", asNative),
    method("ASSetNative", asSetNative),
};

} // namespace

// Math is stored in protos() because asNative reads its members from there. ASnative and
// ASSetNative go on the global object.
void installMath(Interpreter &vm) {
    Object *math = vm.newObject();
    vm.protos().math = math;
    vm.global()->setOwn("Math", Value(math), kDontEnum);
    defineMembers(vm, math, kMath);
    defineMembers(vm, vm.global(), kGlobals);
}

} // namespace swf::avm1
