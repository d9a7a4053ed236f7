// LoadVars and the other loading classes.
#include "swf/display/classes/support.h"
#include "swf/display/player.h"

namespace swf::display {

using avm1::arg;
using avm1::Args;
using avm1::Interpreter;
using avm1::Object;
using avm1::Value;

void Player::installLoadingClasses() {
    Interpreter &vm = *m_vm;
    Player *player = this;
    // LoadVars: what a load brings arrives through onData, which by default decodes it and calls
    // onLoad with the outcome.
    Object *loadVars = vm.newObject();
    vm.defineClass("LoadVars", loadVars, [](Interpreter &, const Value &t, Args) { return t; });
    vm.setMethod(loadVars, "load", [](Interpreter &vm, const Value &t, Args a) {
        Object *self = t.object();
        if (!self || a.empty())
            return Value(false);
        // Older movies' LoadVars is inert.
        if (vm.version() < 6 || !vm.host().loadData(vm, self, vm.toString(a[0]))) {
            vm.host().log("LoadVars request ignored");
            return Value(false);
        }
        vm.setMember(t, "loaded", Value(false));
        return Value(true);
    });
    vm.setMethod(loadVars, "decode", [player](Interpreter &vm, const Value &t, Args a) {
        if (Object *self = t.object())
            player->decodeVariables(self, vm.toString(arg(a, 0)));
        return Value();
    });
    vm.setMethod(loadVars, "onData", [player](Interpreter &vm, const Value &t, Args a) {
        Object *self = t.object();
        if (!self)
            return Value();
        const bool ok = !arg(a, 0).isUndefined();
        if (ok) {
            player->decodeVariables(self, vm.toString(arg(a, 0)));
            vm.setMember(t, "loaded", Value(true));
        }
        const Value outcome[] = {Value(ok)};
        vm.callMethod(t, "onLoad", outcome);
        return Value();
    });
    for (const char *m : {"send", "sendAndLoad"})
        vm.setMethod(loadVars, m, [](Interpreter &vm, const Value &, Args) {
            vm.host().log("LoadVars request ignored");
            return Value(false);
        });
    // Other loading classes exist but load nothing (XML is a script class of its own).
    for (const char *cls : {"LocalConnection", "SharedObject", "NetConnection", "XMLSocket"}) {
        Object *proto = vm.newObject();
        std::string name = cls;
        vm.defineClass(cls, proto, [](Interpreter &, const Value &t, Args) { return t; });
        for (const char *m : {"load", "send", "sendAndLoad", "connect", "close"})
            vm.setMethod(proto, m, [name](Interpreter &vm, const Value &, Args) {
                vm.host().log(name + " request ignored");
                return Value(false);
            });
    }
}

} // namespace swf::display
