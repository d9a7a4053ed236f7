// The TextSnapshot class.
#include "swf/display/classes/support.h"
#include "swf/display/player.h"

namespace swf::display {

using avm1::Args;
using avm1::Interpreter;
using avm1::Object;
using avm1::Value;

void Player::installTextSnapshotClass() {
    Interpreter &vm = *m_vm;
    // TextSnapshot: the static text of a clip; one made by `new` holds no text. Its methods are
    // enumerable names of SWF 6, which SWF 5 movies list without seeing their values.
    Object *snapshot = vm.newObject();
    vm.defineClass("TextSnapshot", snapshot, [](Interpreter &, const Value &t, Args) { return t; });
    // Set in this order, for..in lists them from the last.
    static constexpr avm1::Member kMembers[] = {
        avm1::method(
            "getCount", [](Interpreter &, const Value &, Args) { return Value(0); }, 0, 6),
        avm1::method("setSelected", ignoreCall, 0, 6),
        avm1::method(
            "getSelected", [](Interpreter &, const Value &, Args) { return Value(false); }, 0, 6),
        avm1::method(
            "getText", [](Interpreter &, const Value &, Args) { return Value(""); }, 0, 6),
        avm1::method(
            "getSelectedText", [](Interpreter &, const Value &, Args) { return Value(""); }, 0, 6),
        avm1::method(
            "hitTestTextNearPos", [](Interpreter &, const Value &, Args) { return Value(-1); }, 0, 6),
        avm1::method(
            "findText", [](Interpreter &, const Value &, Args) { return Value(-1); }, 0, 6),
        avm1::method("setSelectColor", ignoreCall, 0, 6),
        avm1::method(
            "getTextRunInfo",
            [](Interpreter &vm, const Value &, Args) { return Value(static_cast<Object *>(vm.newArray())); },
            0, 6),
    };
    avm1::defineMembers(vm, snapshot, kMembers);
}

} // namespace swf::display
