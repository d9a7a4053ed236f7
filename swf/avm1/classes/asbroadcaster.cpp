// AsBroadcaster, and the listener methods of the objects that broadcast events.
#include "swf/avm1/classes/members.h"

namespace swf::avm1 {

namespace {

Value addListener(Interpreter &vm, const Value &t, Args a) {
    Value l = vm.getMember(t, "_listeners");
    ArrayObject *arr = asArray(l);
    if (!arr) {
        arr = vm.newArray();
        if (t.object())
            t.object()->setOwn("_listeners", Value(static_cast<Object *>(arr)), kDontEnum);
    }
    for (const Value &v : arr->elements)
        if (strictEquals(v, arg(a, 0)))
            return Value(true);
    arr->elements.push_back(arg(a, 0));
    return Value(true);
}

Value removeListener(Interpreter &vm, const Value &t, Args a) {
    ArrayObject *arr = asArray(vm.getMember(t, "_listeners"));
    if (!arr)
        return Value(false);
    for (auto it = arr->elements.begin(); it != arr->elements.end(); ++it)
        if (strictEquals(*it, arg(a, 0))) {
            arr->elements.erase(it);
            return Value(true);
        }
    return Value(false);
}

Value broadcastMessage(Interpreter &vm, const Value &t, Args a) {
    ArrayObject *arr = asArray(vm.getMember(t, "_listeners"));
    if (!arr || a.empty())
        return Value();
    std::string name = vm.toString(a[0]);
    std::vector<Value> rest(a.begin() + 1, a.end());
    std::vector<Value> ls = arr->elements;
    for (const Value &l : ls)
        vm.callMethod(l, name, rest);
    return Value();
}

constexpr Member kListenerMethods[] = {
    method("addListener", addListener),
    method("removeListener", removeListener),
};

constexpr Member kBroadcastMethods[] = {
    method("broadcastMessage", broadcastMessage),
};

Value initialize(Interpreter &vm, const Value &, Args a) {
    Object *o = arg(a, 0).object();
    if (!o)
        return Value();
    defineListenerMethods(vm, o);
    o->setOwn("_listeners", Value(static_cast<Object *>(vm.newArray())), kDontEnum);
    defineMembers(vm, o, kBroadcastMethods);
    return Value();
}

constexpr Member kStatics[] = {
    method("initialize", initialize),
};

} // namespace

void defineListenerMethods(Interpreter &vm, Object *target) {
    defineMembers(vm, target, kListenerMethods);
}

void installAsBroadcaster(Interpreter &vm) {
    Object *asb = vm.newObject();
    vm.global()->setOwn("AsBroadcaster", Value(asb), kDontEnum);
    defineMembers(vm, asb, kStatics);
}

} // namespace swf::avm1
