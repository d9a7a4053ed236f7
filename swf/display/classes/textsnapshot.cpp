// The TextSnapshot class.
#include "swf/display/classes/support.h"
#include "swf/display/player.h"

#include <iterator>

namespace swf::display {

using avm1::arg;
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
    using Native = Value (*)(Interpreter &, const Value &, Args);
    const std::pair<const char *, Native> kSnapshotMethods[] = {
        {"getTextRunInfo",
         [](Interpreter &vm, const Value &, Args) { return Value(static_cast<Object *>(vm.newArray())); }},
        {"setSelectColor", [](Interpreter &, const Value &, Args) { return Value(); }},
        {"findText", [](Interpreter &, const Value &, Args) { return Value(-1); }},
        {"hitTestTextNearPos", [](Interpreter &, const Value &, Args) { return Value(-1); }},
        {"getSelectedText", [](Interpreter &, const Value &, Args) { return Value(""); }},
        {"getText", [](Interpreter &, const Value &, Args) { return Value(""); }},
        {"getSelected", [](Interpreter &, const Value &, Args) { return Value(false); }},
        {"setSelected", [](Interpreter &, const Value &, Args) { return Value(); }},
        {"getCount", [](Interpreter &, const Value &, Args) { return Value(0); }},
    };
    // Enumeration gives the newest member first.
    for (auto it = std::rbegin(kSnapshotMethods); it != std::rend(kSnapshotMethods); ++it)
        snapshot->setOwn(it->first, Value(static_cast<Object *>(vm.newFunction(it->second))), avm1::kSwf6);
}

} // namespace swf::display
