// The Button class; buttons share the display properties and have few methods.
#include "swf/display/classes/support.h"
#include "swf/display/player.h"

namespace swf::display {

using avm1::arg;
using avm1::Args;
using avm1::Interpreter;
using avm1::Object;
using avm1::Value;

void Player::installButtonClass() {
    Interpreter &vm = *m_vm;
    avm1::Prototypes &P = vm.protos();
    P.button = vm.newObject();
    vm.defineClass("Button", P.button, [](Interpreter &, const Value &t, Args) { return t; });
    vm.setMethod(P.button, "getDepth", [](Interpreter &vm, const Value &t, Args) {
        DisplayObject *d = thisDisplay(vm, t);
        return d ? Value(depthToScript(d->depth())) : Value();
    });
}

} // namespace swf::display
