// The Button class; buttons share the display properties and have few methods.
#include "swf/display/classes/support.h"
#include "swf/display/player.h"

namespace swf::display {

using avm1::Args;
using avm1::Interpreter;
using avm1::Value;

void Player::installButtonClass() {
    Interpreter &vm = *m_vm;
    avm1::Prototypes &P = vm.protos();
    P.button = vm.newObject();
    vm.defineClass("Button", P.button, [](Interpreter &, const Value &t, Args) { return t; });
    // The player's own script sets up the prototype: plain, listed properties. Drawing and focus
    // settings this player does not keep read as undefined and take no value.
    static constexpr avm1::Member kMembers[] = {
        avm1::method(
            "getDepth",
            [](Interpreter &vm, const Value &t, Args) {
                DisplayObject *d = thisDisplay(vm, t);
                return d ? Value(depthToScript(d->depth())) : Value();
            },
            0),
        avm1::boolean("enabled", true, 0),
        avm1::boolean("useHandCursor", true, 0),
        avm1::accessor("blendMode", ignoreCall, ignoreCall, 0),
        avm1::accessor("cacheAsBitmap", ignoreCall, ignoreCall, 0),
        avm1::accessor("filters", ignoreCall, ignoreCall, 0),
        avm1::accessor("scale9Grid", ignoreCall, ignoreCall, 0),
        avm1::accessor(
            "tabIndex",
            [](Interpreter &vm, const Value &t, Args) {
                auto *b = dynamic_cast<Button *>(thisDisplay(vm, t));
                return b ? b->tabIndex : Value();
            },
            [](Interpreter &vm, const Value &t, Args a) {
                if (auto *b = dynamic_cast<Button *>(thisDisplay(vm, t)))
                    b->tabIndex = arg(a, 0);
                return Value();
            },
            0),
    };
    avm1::defineMembers(vm, P.button, kMembers);
}

} // namespace swf::display
