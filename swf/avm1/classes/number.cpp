// Number: the wrapper class and its constants.
#include "swf/avm1/classes/members.h"

namespace swf::avm1 {

namespace {

// A wrapper object yields its stored primitive, so Number.prototype.valueOf works on `new
// Number(5)`; anything else is converted to a number directly.
double thisNumber(Interpreter &vm, const Value &t) {
    Value p;
    if (t.isObject() && t.object()->primitive(p))
        return vm.toNumber(p);
    return vm.toNumber(t);
}

// With `new` the wrapper made by allocate takes the value and is returned; called as a function it
// returns the number itself, 0 when no argument is given.
Value construct(Interpreter &vm, const Value &t, Args a) {
    double n = a.empty() ? 0 : vm.toNumber(a[0]);
    if (t.isObject())
        if (auto *po = dynamic_cast<PrimitiveObject *>(t.object())) {
            po->value = Value(n);
            return t;
        }
    return Value(n);
}

Object *allocate(Interpreter &vm) {
    return vm.heap().make<PrimitiveObject>(vm.protos().number, Value(0), "Number");
}

Value toString(Interpreter &vm, const Value &t, Args a) {
    // A missing or undefined radix means base 10; any other is converted to an int32 before
    // formatting.
    int radix = a.empty() || a[0].isUndefined() ? 10 : vm.toInt32(a[0]);
    return Value(numberToRadixString(thisNumber(vm, t), radix));
}

Value valueOf(Interpreter &vm, const Value &t, Args) {
    return Value(thisNumber(vm, t));
}

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// MIN_VALUE is the smallest denormal, about 5e-324, not the smallest normal double.
constexpr Member kStatics[] = {
    number("MAX_VALUE", std::numeric_limits<double>::max()),
    number("MIN_VALUE", std::numeric_limits<double>::denorm_min()),
    number("NaN", kNaN),
    number("NEGATIVE_INFINITY", -kInfinity),
    number("POSITIVE_INFINITY", kInfinity),
};

constexpr Member kPrototype[] = {
    method("toString", toString),
    method("valueOf", valueOf),
};

} // namespace

void installNumber(Interpreter &vm) {
    Prototypes &P = vm.protos();
    // The prototype is itself a Number wrapper holding 0, so its valueOf gives 0.
    P.number = vm.heap().make<PrimitiveObject>(P.object, Value(0), "Number");
    NativeFunction *ctor = vm.defineClass("Number", P.number, construct, allocate);
    defineMembers(vm, ctor, kStatics);
    defineMembers(vm, P.number, kPrototype);
}

} // namespace swf::avm1
