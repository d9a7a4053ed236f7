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

constexpr Member kPrototype[] = {
    text("name", "Error"),
    text("message", "Error"),
    method("toString", toString),
};

} // namespace

void installError(Interpreter &vm) {
    Prototypes &P = vm.protos();
    P.error = vm.newObject();
    vm.defineClass("Error", P.error, construct);
    defineMembers(vm, P.error, kPrototype);
}

} // namespace swf::avm1
