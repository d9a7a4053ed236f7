// Error: name and message, thrown by scripts.
#include "swf/avm1/classes/members.h"

namespace swf::avm1 {

namespace {

Value construct(Interpreter &vm, const Value &t, Args a) {
    if (t.isObject() && !a.empty() && !a[0].isUndefined())
        vm.setMember(t, "message", a[0]);
    return t;
}

Value toString(Interpreter &vm, const Value &t, Args) {
    return Value(vm.toString(vm.getMember(t, "message")));
}

// Plain properties, as a script would set them; toString is made like a script's function.
constexpr Member kPrototype[] = {
    text("message", "Error", 0),
    text("name", "Error", 0),
};

} // namespace

void installError(Interpreter &vm) {
    Prototypes &P = vm.protos();
    P.error = vm.newObject();
    vm.defineClass("Error", P.error, construct);
    defineMembers(vm, P.error, kPrototype);
    P.error->setOwn("toString", Value(static_cast<Object *>(vm.newFunction(Native(toString), {}, true))));
}

} // namespace swf::avm1
