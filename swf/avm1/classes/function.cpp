// Function: call and apply (functions print through Object.prototype.toString).
#include "swf/avm1/classes/members.h"

namespace swf::avm1 {

namespace {

// Ignores its arguments and gives a new plain object.
Value construct(Interpreter &vm, const Value &, Args) {
    return Value(vm.newObject());
}

// The first argument is `this` and the rest are the arguments. f.call(null, 1, 2) calls f with
// `this` set to the global object and arguments 1 and 2.
Value call(Interpreter &vm, const Value &t, Args a) {
    Value thisv = arg(a, 0);
    std::vector<Value> rest;
    for (std::size_t i = 1; i < a.size(); ++i)
        rest.push_back(a[i]);
    if (thisv.isNullish())
        thisv = Value(vm.global());
    return vm.call(t, thisv, rest);
}

Value apply(Interpreter &vm, const Value &t, Args a) {
    Value thisv = arg(a, 0);
    std::vector<Value> rest;
    // Any object with a length gives the arguments, as an array does.
    Value list = arg(a, 1);
    // Holes in the array are passed as undefined.
    if (ArrayObject *arr = asArray(list)) {
        rest = arr->elements;
        for (Value &v : rest)
            if (v.isHole())
                v = Value();
    } else if (list.isObject()) {
        // Reads "length", then members "0", "1", … up to it. A length of zero or less reads
        // nothing. The length must pass allowArray and charge before any member is read.
        std::int32_t len = vm.toInt32(vm.getMember(list, "length"));
        if (len > 0 && vm.allowArray(static_cast<std::size_t>(len)) &&
            vm.charge(static_cast<std::size_t>(len)))
            for (std::int32_t i = 0; i < len; ++i)
                rest.push_back(vm.getMember(list, std::to_string(i)));
    }
    if (thisv.isNullish())
        thisv = Value(vm.global());
    return vm.call(t, thisv, rest);
}

constexpr Member kPrototype[] = {
    method("call", call, kMethod, 6),
    method("apply", apply, kMethod, 6),
};

} // namespace

// Uses the Function prototype the interpreter already has and keeps the constructor in protos().
void installFunction(Interpreter &vm) {
    Object *proto = vm.protos().function;
    NativeFunction *ctor = vm.defineClass("Function", proto, construct);
    vm.protos().functionClass = ctor;
    ctor->setOwn("constructor", Value(static_cast<Object *>(ctor)), kDontEnum | kDontDelete);
    // The kSwf6 flag is added after defineClass made the global name, so Function is visible only
    // from SWF 6.
    vm.global()->findOwn("Function")->flags |= kSwf6;
    defineMembers(vm, proto, kPrototype);
}

} // namespace swf::avm1
