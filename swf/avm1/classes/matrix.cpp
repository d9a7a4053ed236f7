// flash.geom.Matrix and flash.geom.Transform of SWF 8 players. Matrix is written in ActionScript
// by the player: a, b, c, d, tx and ty are plain properties. Transform reads a clip's matrix and
// colours through native accessors; this engine's Transform objects are not bound to a clip, so
// the accessors read nothing and a write becomes a plain property of the object.
#include "swf/avm1/classes/members.h"

#include <cmath>

namespace swf::avm1 {

namespace {

// Field names in matrix order; setAll, read, construct, toString and clone all index this table
// with 0..5, so position i always pairs with m[i].
constexpr std::string_view kFields[] = {"a", "b", "c", "d", "tx", "ty"};

double num(Interpreter &vm, const Value &o, std::string_view name) {
    return vm.toNumber(vm.getMember(o, name));
}

// Resolves flash.geom.<name> through the global object each time it is called, so a script that
// replaces the class sees its own version used; without an own `flash` on the global the lookup
// starts from an empty Value.
Value geomClass(Interpreter &vm, std::string_view name) {
    Value flash = vm.global()->findOwn("flash") ? vm.global()->findOwn("flash")->value : Value();
    return vm.getMember(vm.getMember(flash, "geom"), name);
}

void setAll(Interpreter &vm, const Value &t, const double (&m)[6]) {
    for (std::size_t i = 0; i < 6; ++i)
        vm.setMember(t, kFields[i], Value(m[i]));
}

void read(Interpreter &vm, const Value &t, double (&m)[6]) {
    for (std::size_t i = 0; i < 6; ++i)
        m[i] = num(vm, t, kFields[i]);
}

// With no arguments it calls `identity` as a method of the new object, so an identity on the
// prototype changed by a script is the one that runs; otherwise each of the six fields is set from
// the argument at its position without conversion to a number.
Value construct(Interpreter &vm, const Value &t, Args a) {
    if (a.empty()) {
        vm.callMethod(t, "identity", {});
        return Value();
    }
    for (std::size_t i = 0; i < 6; ++i)
        vm.setMember(t, kFields[i], arg(a, i));
    return Value();
}

// Joins with add2, so each field shows as ActionScript adds it, giving "(a=1, b=0, c=0, d=1, tx=0,
// ty=0)" for an identity matrix; only the first field has no ", " before it.
Value toString(Interpreter &vm, const Value &t, Args) {
    Value s("(");
    for (std::size_t i = 0; i < 6; ++i) {
        s = add2(vm, s, Value(std::string(i ? ", " : "") + std::string(kFields[i]) + "="));
        s = add2(vm, s, vm.getMember(t, kFields[i]));
    }
    return add2(vm, s, Value(")"));
}

Value identity(Interpreter &vm, const Value &t, Args) {
    setAll(vm, t, {1, 0, 0, 1, 0, 0});
    return Value();
}

// The six fields are passed as they are stored, not converted, to a new flash.geom.Matrix found by
// name when clone is called.
Value clone(Interpreter &vm, const Value &t, Args) {
    std::vector<Value> args;
    for (std::string_view f : kFields)
        args.push_back(vm.getMember(t, f));
    return vm.construct(geomClass(vm, "Matrix"), args);
}

// this = this followed by m.
Value concat(Interpreter &vm, const Value &t, Args a) {
    // Points are row vectors (x, y, 1), so p followed by q is p times q: with p a translation by
    // tx 5 and q a scale by 2, the new tx is 5 * 2 + 0 = 10.
    double p[6], q[6];
    read(vm, t, p);
    read(vm, arg(a, 0), q);
    setAll(vm, t,
           {p[0] * q[0] + p[1] * q[2], p[0] * q[1] + p[1] * q[3], p[2] * q[0] + p[3] * q[2],
            p[2] * q[1] + p[3] * q[3], p[4] * q[0] + p[5] * q[2] + q[4], p[4] * q[1] + p[5] * q[3] + q[5]});
    return Value();
}

// Same product as concat, with the right-hand matrix given as numbers; translate, scale, rotate
// and createBox build on it, so each applies after what the matrix already does.
void concatWith(Interpreter &vm, const Value &t, const double (&q)[6]) {
    double p[6];
    read(vm, t, p);
    setAll(vm, t,
           {p[0] * q[0] + p[1] * q[2], p[0] * q[1] + p[1] * q[3], p[2] * q[0] + p[3] * q[2],
            p[2] * q[1] + p[3] * q[3], p[4] * q[0] + p[5] * q[2] + q[4], p[4] * q[1] + p[5] * q[3] + q[5]});
}

Value translate(Interpreter &vm, const Value &t, Args a) {
    concatWith(vm, t, {1, 0, 0, 1, vm.toNumber(arg(a, 0)), vm.toNumber(arg(a, 1))});
    return Value();
}

Value scale(Interpreter &vm, const Value &t, Args a) {
    concatWith(vm, t, {vm.toNumber(arg(a, 0)), 0, 0, vm.toNumber(arg(a, 1)), 0, 0});
    return Value();
}

Value rotate(Interpreter &vm, const Value &t, Args a) {
    // The angle is in radians: r = pi/2 gives c = 0 and s = 1, and transformPoint then maps (1, 0)
    // to (0, 1).
    double r = vm.toNumber(arg(a, 0)), c = std::cos(r), s = std::sin(r);
    concatWith(vm, t, {c, s, -s, c, 0, 0});
    return Value();
}

// Inverse of the 2x2 part by its determinant; the translation is then the old one carried through
// that inverse and negated, so a matrix times its inverse gives the identity. With det 0 the four
// scale and skew fields become 0 and only tx and ty are negated.
Value invert(Interpreter &vm, const Value &t, Args) {
    double m[6];
    read(vm, t, m);
    double det = m[0] * m[3] - m[1] * m[2];
    if (det == 0) {
        setAll(vm, t, {0, 0, 0, 0, -m[4], -m[5]});
        return Value();
    }
    double a = m[3] / det, b = -m[1] / det, c = -m[2] / det, d = m[0] / det;
    setAll(vm, t, {a, b, c, d, -(a * m[4] + c * m[5]), -(b * m[4] + d * m[5])});
    return Value();
}

Value createBox(Interpreter &vm, const Value &t, Args a) {
    double sx = vm.toNumber(arg(a, 0)), sy = vm.toNumber(arg(a, 1));
    double r = a.size() > 2 ? vm.toNumber(a[2]) : 0;
    double tx = a.size() > 3 ? vm.toNumber(a[3]) : 0, ty = a.size() > 4 ? vm.toNumber(a[4]) : 0;
    // Starts from identity and appends rotation, then scale, then translation, so a point is
    // rotated first and moved last: createBox(2, 2, 0, 10, 0) gives a = d = 2, tx = 10.
    setAll(vm, t, {1, 0, 0, 1, 0, 0});
    concatWith(vm, t, {std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0});
    concatWith(vm, t, {sx, 0, 0, sy, 0, 0});
    concatWith(vm, t, {1, 0, 0, 1, tx, ty});
    return Value();
}

// The box of a gradient: the unit gradient square (1638.4 twips a side) scaled to width x height.
Value createGradientBox(Interpreter &vm, const Value &t, Args a) {
    double w = vm.toNumber(arg(a, 0)), h = vm.toNumber(arg(a, 1));
    double r = a.size() > 2 ? vm.toNumber(a[2]) : 0;
    double tx = a.size() > 3 ? vm.toNumber(a[3]) : 0, ty = a.size() > 4 ? vm.toNumber(a[4]) : 0;
    // w = 100, h = 50 gives a scale of about 0.061 by 0.031, and the box's centre is moved to (tx
    // + 50, ty + 25).
    Value args[5] = {Value(w / 1638.4), Value(h / 1638.4), Value(r), Value(tx + w / 2), Value(ty + h / 2)};
    return createBox(vm, t, Args(args, 5));
}

// Builds the result through flash.geom.Point found by name, as clone does for Matrix.
Value point(Interpreter &vm, double x, double y) {
    Value args[2] = {Value(x), Value(y)};
    return vm.construct(geomClass(vm, "Point"), Args(args, 2));
}

Value transformPoint(Interpreter &vm, const Value &t, Args a) {
    double m[6];
    read(vm, t, m);
    // Only x and y of the argument are read, each converted to a number.
    double x = num(vm, arg(a, 0), "x"), y = num(vm, arg(a, 0), "y");
    return point(vm, m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]);
}

Value deltaTransformPoint(Interpreter &vm, const Value &t, Args a) {
    double m[6];
    read(vm, t, m);
    double x = num(vm, arg(a, 0), "x"), y = num(vm, arg(a, 0), "y");
    // Like transformPoint without tx and ty, so only scale, skew and rotation act on the vector.
    return point(vm, m[0] * x + m[2] * y, m[1] * x + m[3] * y);
}

// Flags 0 from scripted: these methods are plain properties that for..in lists and delete can
// remove.
constexpr Member kMatrix[] = {
    scripted("clone", clone),
    scripted("concat", concat),
    scripted("createBox", createBox),
    scripted("createGradientBox", createGradientBox),
    scripted("deltaTransformPoint", deltaTransformPoint),
    scripted("identity", identity),
    scripted("invert", invert),
    scripted("rotate", rotate),
    scripted("scale", scale),
    scripted("toString", toString),
    scripted("transformPoint", transformPoint),
    scripted("translate", translate),
};

Value transformConstruct(Interpreter &, const Value &, Args) {
    return Value();
}

Value unbound(Interpreter &, const Value &, Args) {
    return Value();
}

// The order of this table must match kTransformSetters, since installMatrix pairs name i with
// setter i.
constexpr std::string_view kTransformFields[] = {"colorTransform", "concatenatedColorTransform",
                                                 "concatenatedMatrix", "matrix", "pixelBounds"};

// Stores the value as an own property named kTransformFields[I] only while the object has none of
// that name; if one is there already, nothing is written.
template <int I> Value plainWrite(Interpreter &, const Value &t, Args a) {
    if (Object *o = t.object(); o && !o->findOwn(kTransformFields[I]))
        o->setOwn(kTransformFields[I], arg(a, 0));
    return Value();
}

constexpr Native kTransformSetters[] = {plainWrite<0>, plainWrite<1>, plainWrite<2>, plainWrite<3>,
                                        plainWrite<4>};

} // namespace

// Matrix gets its table of methods; Transform gets no statics or prototype methods, but each of
// its five names on the prototype becomes an accessor whose getter returns undefined and whose
// setter is the matching plainWrite.
void installMatrix(Interpreter &vm) {
    Object *geom = flashPackage(vm, "geom");
    definePackageClass(vm, geom, "Matrix", construct, {}, kMatrix);
    NativeFunction *transform = definePackageClass(vm, geom, "Transform", transformConstruct, {}, {});
    Object *proto = transform->findOwn("prototype")->value.object();
    for (std::size_t i = 0; i < std::size(kTransformFields); ++i) {
        Property &p = proto->setOwn(kTransformFields[i], Value(), 0);
        p.getter = vm.newFunction(unbound);
        p.setter = vm.newFunction(kTransformSetters[i]);
    }
}

} // namespace swf::avm1
