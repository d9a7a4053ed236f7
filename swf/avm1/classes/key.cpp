// Key: the keys held and the last key pressed, as the host reports them.
#include "swf/avm1/classes/members.h"

namespace swf::avm1 {

namespace {

// The key code is converted with toInt32, and the host answers.
Value isDown(Interpreter &vm, const Value &, Args a) {
    return Value(vm.host().keyIsDown(vm.toInt32(arg(a, 0))));
}
Value isToggled(Interpreter &vm, const Value &, Args a) {
    return Value(vm.host().keyIsToggled(vm.toInt32(arg(a, 0))));
}
// getCode and getAscii hold no state here: both come from the host on each call.
Value getCode(Interpreter &vm, const Value &, Args) {
    return Value(vm.host().keyCode());
}
Value getAscii(Interpreter &vm, const Value &, Args) {
    return Value(vm.host().keyAscii());
}
// Keys pressed in this movie are its own to read.
Value isAccessible(Interpreter &, const Value &, Args) {
    // Always true, whatever the arguments.
    return Value(true);
}

// Key codes as hidden constants (LEFT is 37, ENTER 13), beside methods that stay enumerable.
constexpr Member kKey[] = {
    number("BACKSPACE", 8, kDontEnum),  number("TAB", 9, kDontEnum),
    number("ENTER", 13, kDontEnum),     number("SHIFT", 16, kDontEnum),
    number("CONTROL", 17, kDontEnum),   number("ALT", 18, kDontEnum),
    number("CAPSLOCK", 20, kDontEnum),  number("ESCAPE", 27, kDontEnum),
    number("SPACE", 32, kDontEnum),     number("PGUP", 33, kDontEnum),
    number("PGDN", 34, kDontEnum),      number("END", 35, kDontEnum),
    number("HOME", 36, kDontEnum),      number("LEFT", 37, kDontEnum),
    number("UP", 38, kDontEnum),        number("RIGHT", 39, kDontEnum),
    number("DOWN", 40, kDontEnum),      number("INSERT", 45, kDontEnum),
    number("DELETEKEY", 46, kDontEnum), method("isDown", isDown),
    method("isToggled", isToggled),     method("getCode", getCode),
    method("getAscii", getAscii),       method("isAccessible", isAccessible),
};

} // namespace

void installKey(Interpreter &vm) {
    // Key is a broadcaster object carrying kKey's members, kept out of enumeration of the global
    // object.
    vm.global()->setOwn("Key", Value(newBroadcasterObject(vm, kKey)), kDontEnum);
}

} // namespace swf::avm1
