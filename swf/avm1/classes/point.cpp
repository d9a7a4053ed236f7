// flash.geom.Point, a class of SWF 8 players written in ActionScript: x and y are plain
// properties, arithmetic follows the actions (a string coordinate concatenates).
#include "swf/avm1/classes/members.h"

#include <cmath>

namespace swf::avm1 {

namespace {

Value get(Interpreter &vm, const Value &o, std::string_view name) {
    return vm.getMember(o, name);
}

double num(Interpreter &vm, const Value &o, std::string_view name) {
    return vm.toNumber(vm.getMember(o, name));
}

// new flash.geom.Point(x, y), found by name as the player's own code finds it.
Value makePoint(Interpreter &vm, const Value &x, const Value &y) {
    // Looked up through the global each time, so a replaced flash.geom.Point is the class used for
    // results.
    Value flash = vm.global()->findOwn("flash") ? vm.global()->findOwn("flash")->value : Value();
    Value ctor = vm.getMember(vm.getMember(flash, "geom"), "Point");
    Value args[2] = {x, y};
    return vm.construct(ctor, Args(args, 2));
}

// No arguments gives (0, 0); otherwise x and y are stored as given, not converted, so later
// arithmetic through add2 can concatenate strings.
Value construct(Interpreter &vm, const Value &t, Args a) {
    if (a.empty()) {
        vm.setMember(t, "x", Value(0));
        vm.setMember(t, "y", Value(0));
    } else {
        vm.setMember(t, "x", a[0]);
        vm.setMember(t, "y", arg(a, 1));
    }
    return Value();
}

// (3, 4) has length 5.
double length(Interpreter &vm, const Value &t) {
    double x = num(vm, t, "x"), y = num(vm, t, "y");
    return std::sqrt(x * x + y * y);
}

Value lengthGetter(Interpreter &vm, const Value &t, Args) {
    return Value(length(vm, t));
}

Value toString(Interpreter &vm, const Value &t, Args) {
    Value s = add2(vm, Value("(x="), get(vm, t, "x"));
    s = add2(vm, add2(vm, s, Value(", y=")), get(vm, t, "y"));
    return add2(vm, s, Value(")"));
}

Value clone(Interpreter &vm, const Value &t, Args) {
    return makePoint(vm, get(vm, t, "x"), get(vm, t, "y"));
}

// Uses add2, so a string coordinate concatenates: x "1" plus x 2 gives "12".
Value add(Interpreter &vm, const Value &t, Args a) {
    Value p = arg(a, 0);
    return makePoint(vm, add2(vm, get(vm, t, "x"), get(vm, p, "x")),
                     add2(vm, get(vm, t, "y"), get(vm, p, "y")));
}

// Unlike add, both sides are converted to numbers first, so "5" minus 2 gives 3.
Value subtract(Interpreter &vm, const Value &t, Args a) {
    Value p = arg(a, 0);
    return makePoint(vm, Value(num(vm, t, "x") - num(vm, p, "x")), Value(num(vm, t, "y") - num(vm, p, "y")));
}

// The same object is equal at once; otherwise the argument must be an instance of this point's
// constructor, and then x and y are compared as numbers.
Value equals(Interpreter &vm, const Value &t, Args a) {
    Value p = arg(a, 0);
    if (p.isObject() && p.object() == t.object())
        return Value(true);
    Value ctor = vm.getMember(t, "constructor");
    if (!p.isObject() || !vm.instanceOf(p, ctor.object()))
        return Value(false);
    return Value(num(vm, p, "x") == num(vm, t, "x") && num(vm, p, "y") == num(vm, t, "y"));
}

// Scales the point to the given length: (3, 4) with 10 gives f = 2 and (6, 8). A point of length 0
// is left as it is.
Value normalize(Interpreter &vm, const Value &t, Args a) {
    double l = length(vm, t);
    if (l > 0) {
        double f = vm.toNumber(arg(a, 0)) / l;
        vm.setMember(t, "x", Value(num(vm, t, "x") * f));
        vm.setMember(t, "y", Value(num(vm, t, "y") * f));
    }
    return Value();
}

// Adds with add2, so string coordinates or arguments concatenate as in add.
Value offset(Interpreter &vm, const Value &t, Args a) {
    vm.setMember(t, "x", add2(vm, get(vm, t, "x"), arg(a, 0)));
    vm.setMember(t, "y", add2(vm, get(vm, t, "y"), arg(a, 1)));
    return Value();
}

// Static: `this` is ignored and both points are passed.
Value distance(Interpreter &vm, const Value &, Args a) {
    Value p = arg(a, 0), q = arg(a, 1);
    double dx = num(vm, p, "x") - num(vm, q, "x"), dy = num(vm, p, "y") - num(vm, q, "y");
    return Value(std::sqrt(dx * dx + dy * dy));
}

// The point at `f` of the way from p2 to p1.
Value interpolate(Interpreter &vm, const Value &, Args a) {
    Value p1 = arg(a, 0), p2 = arg(a, 1);
    double f = vm.toNumber(arg(a, 2));
    // p2's coordinate is added raw with add2, so f = 0 returns p2's values unchanged; p1 = (10,
    // 0), p2 = (0, 0), f = 0.25 gives (2.5, 0).
    Value x = add2(vm, get(vm, p2, "x"), Value((num(vm, p1, "x") - num(vm, p2, "x")) * f));
    Value y = add2(vm, get(vm, p2, "y"), Value((num(vm, p1, "y") - num(vm, p2, "y")) * f));
    return makePoint(vm, x, y);
}

Value polar(Interpreter &vm, const Value &, Args a) {
    // Angle in radians: polar(2, 0) gives (2, 0).
    double len = vm.toNumber(arg(a, 0)), angle = vm.toNumber(arg(a, 1));
    return makePoint(vm, Value(len * std::cos(angle)), Value(len * std::sin(angle)));
}

constexpr Member kStatics[] = {
    scripted("distance", distance),
    scripted("interpolate", interpolate),
    scripted("polar", polar),
};

constexpr Member kPrototype[] = {
    scripted("add", add),           scripted("clone", clone),
    scripted("equals", equals),     scripted("normalize", normalize),
    scripted("offset", offset),     scripted("subtract", subtract),
    scripted("toString", toString),
};

} // namespace

void installPoint(Interpreter &vm) {
    NativeFunction *ctor =
        definePackageClass(vm, flashPackage(vm, "geom"), "Point", construct, kStatics, kPrototype);
    Object *proto = vm.getMember(Value(static_cast<Object *>(ctor)), "prototype").object();
    // `length` is a prototype property with flags 0 and only a getter, computed from x and y on
    // each read.
    proto->setOwn("length", Value(), 0).getter = vm.newFunction(lengthGetter);
}

} // namespace swf::avm1
