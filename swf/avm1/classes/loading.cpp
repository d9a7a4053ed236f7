// What the loading classes (LoadVars, XML) share.
#include "swf/avm1/classes/members.h"

#include <algorithm>

namespace swf::avm1 {

namespace {

constexpr std::uint16_t kHidden = kDontEnum | kDontDelete;

// Logs and gives false. It serves indexes 1 and 2 of ASnative table 301.
Value refused(Interpreter &vm, const Value &, Args) {
    vm.host().log("send request ignored");
    return Value(false);
}

} // namespace

// Parses text such as "a=1&b=x+y" into members of target. Each name and value has '+' turned into
// a space, then goes through whatever the global unescape is when this runs. For
// "a=1&b=x%20y&&=z&c" this sets a="1", b="x y" and c="". The empty pair and the pair "=z", which
// has no name, are skipped.
void decodeVariables(Interpreter &vm, Object *target, std::string_view text) {
    Value unescape = vm.getMember(Value(vm.global()), "unescape");
    auto decode = [&](std::string s) {
        std::replace(s.begin(), s.end(), '+', ' ');
        const Value args[] = {Value(s)};
        return vm.toString(vm.call(unescape, Value(), args));
    };
    std::size_t start = 0;
    // Using `<=` visits a trailing empty pair, which is then skipped. Each pair charges 1, and
    // when a charge fails the pairs already set stay.
    while (start <= text.size()) {
        if (!vm.charge(1))
            return;
        std::size_t end = text.find('&', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view pair = text.substr(start, end - start);
        const std::size_t eq = pair.find('=');
        if (!pair.empty() && eq != 0) {
            const std::string name = decode(std::string(pair.substr(0, eq)));
            const std::string value =
                eq == std::string_view::npos ? std::string() : decode(std::string(pair.substr(eq + 1)));
            vm.setMember(Value(target), name, Value(value));
        }
        start = end + 1;
    }
}

// Only when the host takes the URL are the progress members reset, hidden and undeletable. The
// result then is true.
Value loadNative(Interpreter &vm, const Value &t, Args a) {
    Object *self = t.object();
    if (!self || a.empty())
        return Value(false);
    if (!vm.host().loadData(vm, self, vm.toString(a[0]))) {
        vm.host().log("load request ignored");
        return Value(false);
    }
    self->setOwn("_bytesLoaded", Value(0.0), kHidden);
    self->setOwn("_bytesTotal", Value(), kHidden);
    self->setOwn("loaded", Value(false), kHidden);
    return Value(true);
}

Value decodeNative(Interpreter &vm, const Value &t, Args a) {
    if (Object *self = t.object())
        decodeVariables(vm, self, vm.toString(arg(a, 0)));
    return Value();
}

// Maps an index of ASnative table 301 to its native. Only 0 to 3 have one; any other index gives
// null, which asNative turns into undefined.
Native loadingNative(int index) {
    switch (index) {
    case 0:
        return loadNative;
    case 1:
    case 2:
        return refused;
    case 3:
        return decodeNative;
    default:
        return nullptr;
    }
}

// Appends name-value pairs to the object's hidden _customHeaders array, made through the global
// Array constructor when no usable one exists.
Value addRequestHeader(Interpreter &vm, const Value &t, Args a) {
    Object *self = t.object();
    if (!self || a.empty())
        return Value();
    // The list is a name of SWF 6: a SWF 5 movie's call makes it but cannot see it to add to it.
    constexpr std::uint16_t kListFlags = kHidden | kSwf6;
    Property *own = self->findOwn("_customHeaders");
    // Only an own array visible in this version is reused. In SWF 5 the list's flags hide it, so
    // each call makes a new list and returns before adding to it.
    ArrayObject *list = own && visibleIn(own->flags, vm.version()) ? asArray(own->value) : nullptr;
    if (!list) {
        list = asArray(vm.construct(vm.getMember(Value(vm.global()), "Array"), {}));
        if (!list)
            return Value();
        self->setOwn("_customHeaders", Value(static_cast<Object *>(list)), kListFlags);
        if (!visibleIn(kListFlags, vm.version()))
            return Value();
    }
    std::vector<Value> added;
    // An array argument gives its elements in pairs, dropping an odd last one: ["A", "1", "B"]
    // adds "A" and "1". Otherwise the first two arguments are the pair, and a single non-array
    // argument adds nothing.
    if (ArrayObject *pairs = asArray(a[0]))
        added.assign(pairs->elements.begin(),
                     pairs->elements.begin() + (pairs->elements.size() & ~std::size_t(1)));
    else if (a.size() >= 2)
        added = {a[0], a[1]};
    // Both the charge and the array-size limit must pass, or nothing is added.
    if (!vm.charge(added.size()) || !vm.allowArray(list->elements.size() + added.size()))
        return Value();
    list->elements.insert(list->elements.end(), added.begin(), added.end());
    return Value();
}

} // namespace swf::avm1
