// Global functions of the display side: setInterval, setTimeout and their clears, targetPath.
#include "swf/display/classes/support.h"
#include "swf/display/player.h"

namespace swf::display {

using avm1::arg;
using avm1::Args;
using avm1::Interpreter;
using avm1::Object;
using avm1::Value;

namespace {

// setInterval(fn, ms, args...) or (object, method, ms, args...); setTimeout fires once. Timers run
// from the frame loop.
template <bool once> Value addTimer(Interpreter &vm, const Value &, Args a) {
    Player &player = playerOf(vm);
    if (a.size() >= 2 && a[0].isObject() && a[0].object()->isFunction()) {
        std::vector<Value> rest(a.begin() + 2, a.end());
        return Value(player.addInterval(a[0], Value::null(), "", vm.toNumber(a[1]), std::move(rest), once));
    }
    if (a.size() >= 3 && a[0].isObject()) {
        std::vector<Value> rest(a.begin() + 3, a.end());
        return Value(
            player.addInterval(Value(), a[0], vm.toString(a[1]), vm.toNumber(a[2]), std::move(rest), once));
    }
    return Value();
}

constexpr avm1::Member kTimerFunctions[] = {
    displayMethod("setInterval", addTimer<false>),
    displayMethod("setTimeout", addTimer<true>),
    displayMethod("clearInterval",
                  [](Interpreter &vm, const Value &, Args a) {
                      playerOf(vm).clearInterval(vm.toInt32(arg(a, 0)));
                      return Value();
                  }),
    displayMethod("targetPath",
                  [](Interpreter &vm, const Value &, Args a) {
                      DisplayObject *d = thisDisplay(vm, arg(a, 0));
                      return d ? Value(d->dotPath()) : Value();
                  }),
};

} // namespace

void Player::installTimerFunctions() {
    Object *g = m_vm->global();
    avm1::defineMembers(*m_vm, g, kTimerFunctions);
    // clearTimeout is clearInterval, the same function.
    if (const avm1::Property *clear = g->findOwn("clearInterval"))
        g->setOwn("clearTimeout", clear->value, avm1::kDontEnum);
}

} // namespace swf::display
