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
    // The player's own script sets up the prototype: plain, listed properties.
    P.button->setOwn("getDepth",
                     Value(static_cast<Object *>(vm.newFunction([](Interpreter &vm, const Value &t, Args) {
                         DisplayObject *d = thisDisplay(vm, t);
                         return d ? Value(depthToScript(d->depth())) : Value();
                     }))));
    P.button->setOwn("enabled", Value(true));
    P.button->setOwn("useHandCursor", Value(true));
    // Drawing and focus settings this player does not keep: they read as undefined and take no
    // value.
    for (const char *name : {"blendMode", "cacheAsBitmap", "filters", "scale9Grid", "tabIndex"}) {
        avm1::Property &p = P.button->setOwn(name, Value(), 0);
        p.getter = vm.newFunction([](Interpreter &, const Value &, Args) { return Value(); });
        p.setter = vm.newFunction([](Interpreter &, const Value &, Args) { return Value(); });
    }
}

} // namespace swf::display
