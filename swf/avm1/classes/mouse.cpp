// Mouse: listeners only; the pointer is always shown.
#include "swf/avm1/classes/members.h"

namespace swf::avm1 {

namespace {

Value show(Interpreter &, const Value &, Args) {
    return Value(1);
}
Value hide(Interpreter &, const Value &, Args) {
    return Value(1);
}

constexpr Member kMouse[] = {
    method("show", show),
    method("hide", hide),
};

} // namespace

void installMouse(Interpreter &vm) {
    vm.global()->setOwn("Mouse", Value(newBroadcasterObject(vm, kMouse)), kDontEnum);
}

} // namespace swf::avm1
