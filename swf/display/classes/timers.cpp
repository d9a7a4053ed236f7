// Global functions of the display side: setInterval, setTimeout and their clears, targetPath.
#include "swf/display/classes/support.h"
#include "swf/display/player.h"

namespace swf::display {

using avm1::arg;
using avm1::Args;
using avm1::Interpreter;
using avm1::Object;
using avm1::Value;

void Player::installTimerFunctions() {
    Interpreter &vm = *m_vm;
    Object *g = vm.global();
    Player *player = this;
    // Timers run from the frame loop.
    // setInterval(fn, ms, args...) or (object, method, ms, args...); setTimeout fires once.
    for (bool once : {false, true}) {
        vm.setMethod(g, once ? "setTimeout" : "setInterval",
                     [player, once](Interpreter &vm, const Value &, Args a) {
                         if (a.size() >= 2 && a[0].isObject() && a[0].object()->isFunction()) {
                             std::vector<Value> rest(a.begin() + 2, a.end());
                             return Value(player->addInterval(a[0], Value::null(), "", vm.toNumber(a[1]),
                                                              std::move(rest), once));
                         }
                         if (a.size() >= 3 && a[0].isObject()) {
                             std::vector<Value> rest(a.begin() + 3, a.end());
                             return Value(player->addInterval(Value(), a[0], vm.toString(a[1]),
                                                              vm.toNumber(a[2]), std::move(rest), once));
                         }
                         return Value();
                     });
    }
    // clearTimeout is clearInterval, the same function.
    vm.setMethod(g, "clearInterval", [player](Interpreter &vm, const Value &, Args a) {
        player->clearInterval(vm.toInt32(arg(a, 0)));
        return Value();
    });
    if (const avm1::Property *clear = g->findOwn("clearInterval"))
        g->setOwn("clearTimeout", clear->value, avm1::kDontEnum);
    vm.setMethod(g, "targetPath", [](Interpreter &vm, const Value &, Args a) {
        DisplayObject *d = thisDisplay(vm, arg(a, 0));
        return d ? Value(d->dotPath()) : Value();
    });
}

} // namespace swf::display
