// ContextMenu and ContextMenuItem: the menu a movie shows on a right click. The reader opens no
// such menu, so the objects only keep what the movie sets on them.
#include "swf/avm1/classes/members.h"

namespace swf::avm1 {

namespace {

// The player's own entries, each shown while its flag in builtInItems is true.
constexpr const char *kBuiltInItems[] = {"save", "zoom",   "quality",      "play",
                                         "loop", "rewind", "forward_back", "print"};

Value newBuiltInItems(Interpreter &vm) {
    Object *items = vm.newScriptObject();
    for (const char *name : kBuiltInItems)
        items->setOwn(name, Value(true));
    return Value(items);
}

// new ContextMenu(onSelect): the callback as given, no custom items, every built-in item shown.
Value construct(Interpreter &vm, const Value &t, Args a) {
    if (!t.object())
        return Value();
    vm.setMember(t, "onSelect", arg(a, 0));
    vm.setMember(t, "customItems", Value(static_cast<Object *>(vm.newScriptArray())));
    vm.setMember(t, "builtInItems", newBuiltInItems(vm));
    return Value();
}

// A new menu with the same callback, the same built-in flags object (a change to one menu's flags
// shows in the other) and a copy of each custom item.
Value copy(Interpreter &vm, const Value &t, Args) {
    Value cls = vm.getMember(Value(vm.global()), "ContextMenu");
    Value callback = vm.getMember(t, "onSelect");
    Value menu = vm.construct(cls, std::span<const Value>(&callback, 1));
    if (!menu.object())
        return Value();
    vm.setMember(menu, "builtInItems", vm.getMember(t, "builtInItems"));
    const Value items = vm.getMember(t, "customItems");
    ArrayObject *copies = vm.newScriptArray();
    const std::int32_t count = items.object() ? vm.toInt32(vm.getMember(items, "length")) : 0;
    if (count > 0 &&
        (!vm.allowArray(static_cast<std::size_t>(count)) || !vm.charge(static_cast<std::size_t>(count))))
        return Value();
    for (std::int32_t i = 0; i < count && !vm.pending(); ++i)
        copies->elements.push_back(vm.callMethod(vm.getMember(items, std::to_string(i)), "copy", {}));
    vm.setMember(menu, "customItems", Value(static_cast<Object *>(copies)));
    return menu;
}

Value hideBuiltInItems(Interpreter &vm, const Value &t, Args) {
    const Value items = vm.getMember(t, "builtInItems");
    if (!items.object())
        return Value();
    for (const char *name : kBuiltInItems)
        vm.setMember(items, name, Value(false));
    return Value();
}

// new ContextMenuItem(caption, onSelect, separatorBefore, enabled, visible): a flag not given
// takes its default (no separator, enabled, visible); anything given is kept as it is.
Value constructItem(Interpreter &vm, const Value &t, Args a) {
    if (!t.object())
        return Value();
    auto flag = [&](std::size_t i, bool absent) { return arg(a, i).isUndefined() ? Value(absent) : a[i]; };
    vm.setMember(t, "caption", arg(a, 0));
    vm.setMember(t, "onSelect", arg(a, 1));
    vm.setMember(t, "separatorBefore", flag(2, false));
    vm.setMember(t, "enabled", flag(3, true));
    vm.setMember(t, "visible", flag(4, true));
    return Value();
}

Value copyItem(Interpreter &vm, const Value &t, Args) {
    Value args[5];
    const char *names[] = {"caption", "onSelect", "separatorBefore", "enabled", "visible"};
    for (int i = 0; i < 5; ++i)
        args[i] = vm.getMember(t, names[i]);
    return vm.construct(vm.getMember(Value(vm.global()), "ContextMenuItem"), args);
}

// The classes are there for every movie from SWF 5; their methods only from SWF 7.
constexpr Member kMenuPrototype[] = {
    method("copy", copy, kMethod, 7),
    method("hideBuiltInItems", hideBuiltInItems, kMethod, 7),
};

constexpr Member kItemPrototype[] = {
    method("copy", copyItem, kMethod, 7),
};

} // namespace

void installContextMenu(Interpreter &vm) {
    if (vm.movieVersion() < 5)
        return;
    Object *menu = vm.newObject();
    vm.defineClass("ContextMenu", menu, construct);
    defineMembers(vm, menu, kMenuPrototype);
    Object *item = vm.newObject();
    vm.defineClass("ContextMenuItem", item, constructItem);
    defineMembers(vm, item, kItemPrototype);
}

} // namespace swf::avm1
