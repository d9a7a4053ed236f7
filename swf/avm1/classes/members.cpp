#include "swf/avm1/classes/members.h"

namespace swf::avm1 {

void defineMembers(Interpreter &vm, Object *target, std::span<const Member> members) {
    for (const Member &m : members) {
        if (vm.movieVersion() < m.since)
            continue;
        Value v;
        switch (m.kind) {
        case Member::Kind::Method:
            v = Value(static_cast<Object *>(vm.newFunction(m.fn)));
            break;
        case Member::Kind::Number:
            v = Value(m.number);
            break;
        case Member::Kind::String:
            v = Value(std::string(m.text));
            break;
        case Member::Kind::Boolean:
            v = Value(m.number != 0);
            break;
        }
        target->setOwn(m.name, v, m.flags);
    }
}

void installBuiltins(Interpreter &vm) {
    // Function first: every function made after it gets it as constructor.
    installFunction(vm);
    installObject(vm);
    installArray(vm);
    installString(vm);
    installNumber(vm);
    installBoolean(vm);
    installMath(vm);
    installDate(vm);
    installError(vm);
    installGlobalFunctions(vm);
    installKey(vm);
    installMouse(vm);
    installStage(vm);
    installAsBroadcaster(vm);
    installSystem(vm);
    installXml(vm);
}

} // namespace swf::avm1
