// Accessibility: no screen reader is ever attached.
#include "swf/avm1/classes/members.h"

namespace swf::avm1 {

namespace {

Value isActive(Interpreter &, const Value &, Args) {
    return Value(false);
}
// Shared by sendEvent and updateProperties: each accepts any arguments and returns undefined.
Value nothing(Interpreter &, const Value &, Args) {
    return Value();
}

constexpr std::uint16_t kFixed = kDontDelete | kReadOnly;

constexpr Member kAccessibility[] = {
    method("isActive", isActive, kFixed, 6),
    method("sendEvent", nothing, kFixed, 6),
    method("updateProperties", nothing, kFixed, 6),
};

} // namespace

void installAccessibility(Interpreter &vm) {
    Object *acc = vm.newObject();
    // Takes the global Object's current value, so the lookup must find it before this runs.
    acc->setOwn("constructor", Value(vm.global()->findOwn("Object")->value), kDontEnum);
    // Locks both members; the lookup is dereferenced unchecked, so __proto__ must already be an
    // own member of a new object.
    for (const char *name : {"__proto__", "constructor"})
        acc->findOwn(name)->flags = kDontEnum | kDontDelete | kReadOnly;
    vm.global()->setOwn("Accessibility", Value(acc), kDontEnum);
    defineMembers(vm, acc, kAccessibility);
}

} // namespace swf::avm1
