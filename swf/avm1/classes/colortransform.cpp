// flash.geom.ColorTransform: multipliers and offsets of the four channels. Its native part exists
// for SWF 8 movies only: an earlier movie's `new` makes a plain object, on which the prototype's
// accessors read nothing and a write becomes a plain property of the object.
#include "swf/avm1/classes/members.h"

#include <array>
#include <cmath>

namespace swf::avm1 {

namespace {

constexpr std::string_view kFields[] = {"redMultiplier",   "greenMultiplier", "blueMultiplier",
                                        "alphaMultiplier", "redOffset",       "greenOffset",
                                        "blueOffset",      "alphaOffset"};

class ColorTransformObject : public Object {
public:
    using Object::Object;
    std::array<double, 8> v{1, 1, 1, 1, 0, 0, 0, 0};
};

ColorTransformObject *native(const Value &t) {
    return t.object() ? dynamic_cast<ColorTransformObject *>(t.object()) : nullptr;
}

// The arguments are converted (valueOf only) in every version, kept only by a native object and
// only when all eight are given: fewer leave the identity.
Value construct(Interpreter &vm, const Value &t, Args a) {
    ColorTransformObject *c = native(t);
    for (std::size_t i = 0; i < 8 && i < a.size(); ++i) {
        double d = toNumber(vm.toPrimitive(a[i], false, false), vm.version());
        if (c && a.size() >= 8)
            c->v[i] = d;
    }
    return Value();
}

// A write the native accessor does not take lands on the object, unless it holds the accessor.
void plainWrite(const Value &t, std::string_view name, const Value &v) {
    if (Object *o = t.object(); o && !o->findOwn(name))
        o->setOwn(name, v);
}

template <std::size_t I> Value getField(Interpreter &, const Value &t, Args) {
    ColorTransformObject *c = native(t);
    return c ? Value(c->v[I]) : Value();
}

template <std::size_t I> Value setField(Interpreter &vm, const Value &t, Args a) {
    if (ColorTransformObject *c = native(t))
        c->v[I] = vm.toNumber(arg(a, 0));
    else
        plainWrite(t, kFields[I], arg(a, 0));
    return Value();
}

// The offsets wrap as 32-bit integers and are or-ed together unmasked, as 32-bit integers too: an
// offset out of 0-255 spills into the other channels and the sign.
std::uint32_t channel(double offset) {
    return static_cast<std::uint32_t>(toInt32(offset));
}

Value getRgb(Interpreter &, const Value &t, Args) {
    ColorTransformObject *c = native(t);
    if (!c)
        return Value();
    return Value(static_cast<double>(
        static_cast<std::int32_t>((channel(c->v[4]) << 16) | (channel(c->v[5]) << 8) | channel(c->v[6]))));
}

Value setRgb(Interpreter &vm, const Value &t, Args a) {
    ColorTransformObject *c = native(t);
    if (!c) {
        plainWrite(t, "rgb", arg(a, 0));
        return Value();
    }
    std::uint32_t rgb = toUint32(vm.toNumber(arg(a, 0)));
    c->v[0] = c->v[1] = c->v[2] = 0;
    c->v[4] = (rgb >> 16) & 0xFF;
    c->v[5] = (rgb >> 8) & 0xFF;
    c->v[6] = rgb & 0xFF;
    return Value();
}

// this = this followed by `second`.
Value concat(Interpreter &, const Value &t, Args a) {
    ColorTransformObject *c = native(t), *s = native(arg(a, 0));
    if (!c || !s)
        return Value();
    for (std::size_t i = 0; i < 4; ++i) {
        c->v[4 + i] += c->v[i] * s->v[4 + i];
        c->v[i] *= s->v[i];
    }
    return Value();
}

Value toString(Interpreter &vm, const Value &t, Args) {
    Value s("(");
    for (std::size_t i = 0; i < 8; ++i) {
        s = add2(vm, s, Value(std::string(i ? ", " : "") + std::string(kFields[i]) + "="));
        s = add2(vm, s, vm.getMember(t, kFields[i]));
    }
    return add2(vm, s, Value(")"));
}

constexpr Member kPrototype[] = {
    method("concat", concat, 0, 8),
    scripted("toString", toString),
};

constexpr Member kAccessors[] = {
    accessor(kFields[0], getField<0>, setField<0>, 0),
    accessor(kFields[1], getField<1>, setField<1>, 0),
    accessor(kFields[2], getField<2>, setField<2>, 0),
    accessor(kFields[3], getField<3>, setField<3>, 0),
    accessor(kFields[4], getField<4>, setField<4>, 0),
    accessor(kFields[5], getField<5>, setField<5>, 0),
    accessor(kFields[6], getField<6>, setField<6>, 0),
    accessor(kFields[7], getField<7>, setField<7>, 0),
    accessor("rgb", getRgb, setRgb, 0),
};

} // namespace

void installColorTransform(Interpreter &vm) {
    // `new` gives the object its prototype.
    NativeFunction *ctor = definePackageClass(vm, flashPackage(vm, "geom"), "ColorTransform", construct, {},
                                              kPrototype, [](Interpreter &vm) -> Object * {
                                                  return vm.movieVersion() < 8
                                                             ? nullptr
                                                             : vm.heap().make<ColorTransformObject>(nullptr);
                                              });
    Object *proto = ctor->findOwn("prototype")->value.object();
    defineMembers(vm, proto, kAccessors);
}

} // namespace swf::avm1
