// The TextField class; its display properties live on the field itself.
#include "swf/display/classes/support.h"
#include "swf/display/player.h"

namespace swf::display {

using avm1::arg;
using avm1::Args;
using avm1::Interpreter;
using avm1::Object;
using avm1::Value;

void Player::installTextFieldClass() {
    Interpreter &vm = *m_vm;
    avm1::Prototypes &P = vm.protos();
    P.textField = vm.newObject();
    vm.defineClass("TextField", P.textField, [](Interpreter &, const Value &t, Args) { return t; });
    vm.setMethod(P.textField, "removeTextField", [](Interpreter &vm, const Value &t, Args) {
        DisplayObject *d = thisDisplay(vm, t);
        if (d && d->parent() && d->depth() >= 16384)
            d->parent()->removeChildAt(d->depth());
        return Value();
    });
    vm.setMethod(P.textField, "getDepth", [](Interpreter &vm, const Value &t, Args) {
        DisplayObject *d = thisDisplay(vm, t);
        return d ? Value(depthToScript(d->depth())) : Value();
    });
    vm.setMethod(P.textField, "replaceSel", [](Interpreter &, const Value &, Args) { return Value(); });
}

} // namespace swf::display
