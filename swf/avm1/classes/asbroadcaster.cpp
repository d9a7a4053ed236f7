// AsBroadcaster, and the listener methods of the objects that broadcast events.
#include "swf/avm1/classes/members.h"

namespace swf::avm1 {

namespace {

// Reads _listeners with getMember, so an inherited array counts too. When it is missing or not an
// array, a new array is made and kept as a hidden own property, but only when this is an object. A
// listener already present by strict equality is not added again, yet the call still returns true.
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

// Only the first strictly equal entry is erased. It returns straight after the erase, so the
// iterator that the erase invalidates is never advanced.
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

} // namespace

// ASnative(101, 12). True when there were listeners to call.
Value broadcastMessage(Interpreter &vm, const Value &t, Args a) {
    // The listeners are whatever object _listeners holds: its length and elements are read as
    // members, before any listener runs.
    const Value listeners = vm.getMember(t, "_listeners");
    // With no _listeners object, or no event name as the first argument, the result is undefined
    // rather than false.
    if (!listeners.object() || a.empty())
        return Value();
    std::string name = vm.toString(a[0]);
    // Every argument after the event name goes unchanged to each listener.
    std::vector<Value> rest(a.begin() + 1, a.end());
    std::vector<Value> ls;
    // For a real array whose lengthIsCount holds, the element vector is copied. Listeners added or
    // removed while the broadcast runs therefore do not change this round.
    if (ArrayObject *arr = asArray(listeners); arr && arr->lengthIsCount()) {
        ls = arr->elements;
    } else {
        // Any other object is read as array-like through length and indexed members. A zero or
        // negative length collects nothing. A positive length must pass allowArray and charge, or
        // nothing is called. Reading stops early once vm.pending() is true.
        const std::int32_t len = vm.toInt32(vm.getMember(listeners, "length"));
        if (len > 0 &&
            (!vm.allowArray(static_cast<std::size_t>(len)) || !vm.charge(static_cast<std::size_t>(len))))
            return Value();
        for (std::int32_t i = 0; i < len && !vm.pending(); ++i)
            ls.push_back(vm.getMember(listeners, std::to_string(i)));
    }
    // The result of each call is ignored. The call is made by method name on each entry.
    for (const Value &l : ls)
        vm.callMethod(l, name, rest);
    // A call counts as a success when entries were collected, even if none had the method. Two
    // entries without it still give true.
    return ls.empty() ? Value() : Value(true);
}

namespace {

constexpr Member kListenerMethods[] = {
    method("addListener", addListener),
    method("removeListener", removeListener),
};

// As the player's ActionScript does it: the methods are looked up by name when it runs, so a
// movie that replaces AsBroadcaster's methods or ASnative changes what objects get.
Value initialize(Interpreter &vm, const Value &, Args a) {
    Value o = arg(a, 0);
    Object *obj = o.object();
    if (!obj)
        return Value();
    // These are the arguments for ASnative(101, 12), looked up in globals at run time. The call
    // yields whatever function that currently returns.
    Value native[2] = {Value(101), Value(12)};
    vm.setMember(o, "broadcastMessage",
                 vm.call(vm.getMember(Value(vm.global()), "ASnative"), Value(), native));
    Value asb = vm.getMember(Value(vm.global()), "AsBroadcaster");
    vm.setMember(o, "addListener", vm.getMember(asb, "addListener"));
    vm.setMember(o, "removeListener", vm.getMember(asb, "removeListener"));
    // Each call makes a new array, so initialized objects never share their listeners.
    ArrayObject *listeners = vm.newArray();
    listeners->setOwn("constructor", vm.getMember(Value(vm.global()), "Array"), kDontEnum | kDontDelete);
    vm.setMember(o, "_listeners", Value(static_cast<Object *>(listeners)));
    // The flags are overwritten only after the setMember calls, so the properties are stored
    // first. Names that setMember did not make own properties are skipped.
    for (const char *n : {"broadcastMessage", "addListener", "removeListener", "_listeners"})
        if (Property *p = obj->findOwn(n))
            p->flags = kDontEnum | kDontDelete | kSwf6;
    return Value();
}

Value construct(Interpreter &, const Value &, Args) {
    return Value();
}

constexpr std::uint16_t kStaticFlags = kDontEnum | kDontDelete | kSwf6;

constexpr Member kStatics[] = {
    scripted("addListener", addListener, kStaticFlags),
    method("broadcastMessage", broadcastMessage, kStaticFlags),
    scripted("initialize", initialize, kStaticFlags),
    scripted("removeListener", removeListener, kStaticFlags),
};

} // namespace

void initializeBroadcaster(Interpreter &vm, Object *target) {
    // The player's own script sees every name, whatever the movie's version.
    auto own = [](Object *o, std::string_view name) {
        // findOwn bypasses getters and the SWF-version hiding of names. A missing AsBroadcaster
        // gives a null object, and its methods then read as undefined.
        Property *p = o ? o->findOwn(name) : nullptr;
        return p ? p->value : Value();
    };
    Object *asb = own(vm.global(), "AsBroadcaster").object();
    constexpr std::uint16_t flags = kDontEnum | kDontDelete | kSwf6;
    // Unlike initialize, this binds a new native function directly instead of going through
    // ASnative.
    target->setOwn("broadcastMessage", Value(static_cast<Object *>(vm.newFunction(broadcastMessage))), flags);
    target->setOwn("addListener", own(asb, "addListener"), flags);
    target->setOwn("removeListener", own(asb, "removeListener"), flags);
    ArrayObject *listeners = vm.newArray();
    listeners->setOwn("constructor", own(vm.global(), "Array"), kDontEnum | kDontDelete);
    target->setOwn("_listeners", Value(static_cast<Object *>(listeners)), flags);
}

void defineListenerMethods(Interpreter &vm, Object *target) {
    defineMembers(vm, target, kListenerMethods);
}

Object *newBroadcasterObject(Interpreter &vm, std::span<const Member> members) {
    Object *o = vm.newObject();
    // Key and Mouse keep their constructor property (Object) in every version, unlike what a
    // script's `new Object()` makes from SWF 7.
    o->setOwn("constructor", vm.getMember(Value(vm.global()), "Object"), kDontEnum);
    defineMembers(vm, o, members);
    initializeBroadcaster(vm, o);
    std::vector<std::string> names;
    o->ownKeys(names, false);
    // Flags are added to any already present, so every own property, including the broadcaster
    // ones, ends up hidden, undeletable and read-only.
    for (const std::string &n : names)
        if (Property *p = o->findOwn(n))
            p->flags = static_cast<std::uint16_t>(p->flags | kDontEnum | kDontDelete | kReadOnly);
    return o;
}

void installAsBroadcaster(Interpreter &vm) {
    NativeFunction *asb = vm.defineClass("AsBroadcaster", vm.newObject(), construct);
    defineMembers(vm, asb, kStatics);
    // This dereferences findOwn without a check, so it relies on defineClass having created both
    // properties.
    for (const char *n : {"__proto__", "prototype"})
        asb->findOwn(n)->flags = kStaticFlags;
}

} // namespace swf::avm1
