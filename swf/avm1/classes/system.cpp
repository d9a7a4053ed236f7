// System and System.capabilities: the player this engine presents itself as.
#include "swf/avm1/classes/members.h"

namespace swf::avm1 {

namespace {

constexpr Member kSystem[] = {
    boolean("useCodepage", false, 0),
};

constexpr Member kCapabilities[] = {
    text("version", "LNX 6,0,79,0", 0),
    text("os", "Linux", 0),
    text("language", "zh-CN", 0),
};

} // namespace

void installSystem(Interpreter &vm) {
    Object *system = vm.newObject();
    vm.global()->setOwn("System", Value(system), kDontEnum);
    Object *caps = vm.newObject();
    system->setOwn("capabilities", Value(caps));
    defineMembers(vm, caps, kCapabilities);
    defineMembers(vm, system, kSystem);
}

} // namespace swf::avm1
