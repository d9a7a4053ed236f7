// Object: the root prototype's methods and Object.registerClass.
#include "swf/avm1/classes/members.h"

#include <memory>

namespace swf::avm1 {

namespace {

// `new Object()` keeps the object `new` made (it has __constructor__); a call makes one.
Value construct(Interpreter &vm, const Value &t, Args a, Object *ctor) {
    Value v = arg(a, 0);
    if (!v.isNullish())
        return Value(vm.toObject(v));
    if (Object *o = t.object())
        if (const Property *c = o->findOwn("__constructor__"); c && c->value.object() == ctor)
            return t;
    // Called as a function without a value it makes an object with no prototype at all.
    return Value(vm.heap().make<Object>(nullptr));
}

Value toString(Interpreter &, const Value &t, Args) {
    Object *o = t.object();
    return Value(o && o->isFunction() ? "[type Function]" : "[object Object]");
}

Value valueOf(Interpreter &, const Value &t, Args) {
    return t;
}

Value hasOwnProperty(Interpreter &vm, const Value &t, Args a) {
    Object *o = t.object();
    if (!o)
        return Value(false);
    std::string n = vm.toString(arg(a, 0));
    if (const Property *p = o->findOwn(n))
        return Value(!(p->flags & kNotSwf6)); // in any version, even those that read the name
    return Value(o->hasSpecial(n));
}

Value isPrototypeOf(Interpreter &vm, const Value &t, Args a) {
    Object *o = t.object();
    Object *v = arg(a, 0).object();
    if (!o || !v)
        return Value(false);
    // From SWF 6 it drops a link flagged for the version just after the movie's, and only that
    // one (a member lookup follows such a link).
    const int version = vm.version();
    auto next = [version](const Object *q) -> Object * {
        if (version < 6)
            return q->visibleProto(version);
        const Property *link = q->findOwn("__proto__");
        if (!link || !q->proto())
            return nullptr;
        const std::uint16_t cut = version == 6 ? kSwf7 : version == 7 ? kSwf8 : version == 8 ? kSwf9 : 0;
        return (link->flags & cut) ? nullptr : q->proto();
    };
    int guard = 0;
    for (Object *q = next(v); q && guard < kMaxProtoDepth; q = next(q), ++guard)
        if (q == o)
            return Value(true);
    return Value(false);
}

Value isPropertyEnumerable(Interpreter &vm, const Value &t, Args a) {
    Object *o = t.object();
    if (!o)
        return Value(false);
    Property *p = o->findOwn(vm.toString(arg(a, 0)));
    return Value(p && !(p->flags & kDontEnum));
}

Value addProperty(Interpreter &vm, const Value &t, Args a) {
    Object *o = t.object();
    std::string name = vm.toString(arg(a, 0));
    Object *getter = arg(a, 1).object();
    Object *setter = arg(a, 2).object();
    // The setter is a function or null (read-only); anything else, or none given, is refused.
    bool setterOk = arg(a, 2).isNull() || (setter && setter->isFunction());
    if (!o || name.empty() || !getter || !getter->isFunction() || !setterOk)
        return Value(false);
    // A property that exists keeps its flags and stored value.
    Property *existing = o->findOwn(name);
    Property &p = existing ? *existing : o->setOwn(name, Value());
    p.getter = getter;
    p.setter = setter && setter->isFunction() ? setter : nullptr;
    return Value(true);
}

Value watch(Interpreter &vm, const Value &t, Args a) {
    Object *o = t.object();
    Object *cb = arg(a, 1).object();
    if (!o || a.empty() || !cb || !cb->isFunction())
        return Value(false);
    o->watch(vm.toString(a[0]), cb, arg(a, 2));
    return Value(true);
}

Value unwatch(Interpreter &vm, const Value &t, Args a) {
    Object *o = t.object();
    if (!o || a.empty())
        return Value(false);
    // A property made an accessor keeps its watch.
    std::string name = vm.toString(a[0]);
    if (const Property *p = o->findOwn(name); p && (p->getter || p->setter))
        return Value(false);
    return Value(o->unwatch(name));
}

Value registerClass(Interpreter &vm, const Value &, Args a) {
    // A symbol name and a class, or nothing is registered.
    if (a.size() < 2)
        return Value(false);
    Property *slot = vm.global()->findOwn("__registeredClasses");
    Object *reg = slot ? slot->value.object() : nullptr;
    if (!reg) {
        reg = vm.newObject();
        vm.global()->setOwn("__registeredClasses", Value(reg), kDontEnum);
    }
    reg->setOwn(vm.toString(arg(a, 0)), arg(a, 1));
    return Value(true);
}

constexpr Member kPrototype[] = {
    method("toString", toString),
    method("valueOf", valueOf),
    method("hasOwnProperty", hasOwnProperty, kMethod, 6),
    method("isPrototypeOf", isPrototypeOf, kMethod, 6),
    method("isPropertyEnumerable", isPropertyEnumerable, kMethod, 6),
    method("addProperty", addProperty, kMethod, 6),
    method("watch", watch, kMethod, 6),
    method("unwatch", unwatch, kMethod, 6),
};

constexpr Member kStatics[] = {
    method("registerClass", registerClass, kMethod, 6),
};

} // namespace

Native objectNative(int index) {
    static constexpr Native kTable[] = {watch,           unwatch,        addProperty,   valueOf,
                                        toString,        hasOwnProperty, isPrototypeOf, isPropertyEnumerable,
                                        nullptr,         nullptr,        nullptr,       nullptr,
                                        broadcastMessage};
    return index >= 0 && index < static_cast<int>(std::size(kTable)) ? kTable[index] : nullptr;
}

void installObject(Interpreter &vm) {
    Object *proto = vm.protos().object;
    auto self = std::make_shared<Object *>(nullptr);
    NativeFunction *ctor = vm.defineClass("Object", proto, [self](Interpreter &vm, const Value &t, Args a) {
        return construct(vm, t, a, *self);
    });
    *self = ctor;
    defineMembers(vm, proto, kPrototype);
    defineMembers(vm, ctor, kStatics);
}

} // namespace swf::avm1
