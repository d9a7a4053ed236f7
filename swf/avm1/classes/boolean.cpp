// Boolean: the wrapper class.
#include "swf/avm1/classes/members.h"

namespace swf::avm1 {

namespace {

bool thisBool(Interpreter &vm, const Value &t) {
    Value p;
    // A wrapper reads the primitive it holds. Any other this is converted directly.
    if (t.isObject() && t.object()->primitive(p))
        return vm.toBoolean(p);
    return vm.toBoolean(t);
}

Value construct(Interpreter &vm, const Value &t, Args a) {
    // allocate makes a PrimitiveObject for `new`. A plain call's this is not one.
    bool isNew = t.isObject() && dynamic_cast<PrimitiveObject *>(t.object());
    if (a.empty() && !isNew)
        return Value(); // Boolean() as a function
    // `new Boolean()` with no argument holds false. With an argument, both a call and `new`
    // convert it with toBoolean.
    bool b = a.empty() ? false : vm.toBoolean(a[0]);
    if (t.isObject())
        if (auto *po = dynamic_cast<PrimitiveObject *>(t.object())) {
            po->value = Value(b);
            return t;
        }
    return Value(b);
}

Object *allocate(Interpreter &vm) {
    return vm.heap().make<PrimitiveObject>(vm.protos().boolean, Value(false), "Boolean");
}

Value toString(Interpreter &vm, const Value &t, Args) {
    return Value(avm1::toString(Value(thisBool(vm, t)), vm.version()));
}

Value valueOf(Interpreter &vm, const Value &t, Args) {
    return Value(thisBool(vm, t));
}

constexpr Member kPrototype[] = {
    method("toString", toString),
    method("valueOf", valueOf),
};

} // namespace

void installBoolean(Interpreter &vm) {
    Prototypes &P = vm.protos();
    // The prototype is itself a wrapper holding false, so thisBool on it yields false.
    P.boolean = vm.heap().make<PrimitiveObject>(P.object, Value(false), "Boolean");
    vm.defineClass("Boolean", P.boolean, construct, allocate);
    defineMembers(vm, P.boolean, kPrototype);
}

} // namespace swf::avm1
