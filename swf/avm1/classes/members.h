// What every built-in class file declares: its members in one table, installed by one function.
#pragma once

#include "swf/avm1/interpreter.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>
#include <string_view>

namespace swf::avm1 {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using Native = Value (*)(Interpreter &, const Value &thisv, Args);

// One named member of a class, prototype or global: a method or a constant, the attribute flags it
// starts with, and the first SWF version whose movies see the name (0: all).
struct Member {
    enum class Kind : std::uint8_t { Method, Number, String, Boolean, Accessor };
    std::string_view name;
    Kind kind = Kind::Method;
    Native fn = nullptr;
    double number = 0;
    std::string_view text;
    std::uint16_t flags = kDontEnum;
    std::uint8_t since = 0;
    // Methods the player wrote in ActionScript: each function has its own prototype object.
    bool scripted = false;
    Native setter = nullptr; // of an accessor; `fn` is its getter
};

// The constants of the built-in classes (Math.PI, Number.MAX_VALUE) can be neither listed, deleted
// nor changed.
inline constexpr std::uint16_t kConstant = kDontEnum | kDontDelete | kReadOnly;

// Methods of the built-in classes can be neither listed nor deleted.
inline constexpr std::uint16_t kMethod = kDontEnum | kDontDelete;

constexpr Member method(std::string_view name, Native fn, std::uint16_t flags = kMethod,
                        std::uint8_t since = 0) {
    return {name, Member::Kind::Method, fn, 0, {}, flags, since};
}
// A method of the classes the player implements in ActionScript: a plain property whose function
// has a prototype, as every function a script defines.
constexpr Member scripted(std::string_view name, Native fn, std::uint16_t flags = 0, std::uint8_t since = 0) {
    return {name, Member::Kind::Method, fn, 0, {}, flags, since, true};
}
constexpr Member number(std::string_view name, double v, std::uint16_t flags = kConstant,
                        std::uint8_t since = 0) {
    return {name, Member::Kind::Number, nullptr, v, {}, flags, since};
}
constexpr Member text(std::string_view name, std::string_view v, std::uint16_t flags = kDontEnum,
                      std::uint8_t since = 0) {
    return {name, Member::Kind::String, nullptr, 0, v, flags, since};
}
constexpr Member boolean(std::string_view name, bool v, std::uint16_t flags = kDontEnum,
                         std::uint8_t since = 0) {
    return {name, Member::Kind::Boolean, nullptr, v ? 1.0 : 0.0, {}, flags, since};
}

// A property read and written through natives (addProperty's form); without a setter the
// property ignores writes.
constexpr Member accessor(std::string_view name, Native get, Native set, std::uint16_t flags = kDontEnum,
                          std::uint8_t since = 0) {
    return {name, Member::Kind::Accessor, get, 0, {}, flags, since, false, set};
}

// The flag that hides a name from movies before SWF `since` (0 up to SWF 5).
std::uint16_t versionFlag(int since);

// Sets the members on `target` in table order (the order for..in shows). A name from SWF 6 on is
// set with the version flag that hides it from earlier movies; one from SWF 5 is absent before.
void defineMembers(Interpreter &vm, Object *target, std::span<const Member> members);

// slice(start, end) of a sequence of `len`: negative ends count from the back; both end up in 0..len.
inline void clampSliceRange(int &start, int &end, int len) {
    if (start < 0)
        start = std::max(0, len + start);
    if (end < 0)
        end = std::max(0, len + end);
    start = std::min(start, len);
    end = std::min(end, len);
}

inline ArrayObject *asArray(const Value &v) {
    Object *o = v.object();
    return o ? dynamic_cast<ArrayObject *>(o) : nullptr;
}

// ASnative(101, n): the natives of Object.prototype by index; nullptr past the table.
Native objectNative(int index);

// The installers, one per class file, in the order the global object receives them.
void installObject(Interpreter &vm);
void installFunction(Interpreter &vm);
void installArray(Interpreter &vm);
void installString(Interpreter &vm);
void installNumber(Interpreter &vm);
void installBoolean(Interpreter &vm);
void installMath(Interpreter &vm);
void installDate(Interpreter &vm);
void installError(Interpreter &vm);
void installGlobalFunctions(Interpreter &vm);
void installKey(Interpreter &vm);
void installMouse(Interpreter &vm);
void installStage(Interpreter &vm);
void installAsBroadcaster(Interpreter &vm);
void installSystem(Interpreter &vm);
void installAccessibility(Interpreter &vm);
void installPoint(Interpreter &vm);
void installRectangle(Interpreter &vm);
void installFilters(Interpreter &vm);
void installColorTransform(Interpreter &vm);
void installMatrix(Interpreter &vm);
void installPrintJob(Interpreter &vm);
void installContextMenu(Interpreter &vm);

// The package object `flash.<name>` (flash.geom, flash.filters), made on first use; `flash` is a
// name of SWF 8.
Object *flashPackage(Interpreter &vm, std::string_view name);
// a + b as the Add2 action does it (the player's ActionScript classes add this way).
Value add2(Interpreter &vm, const Value &a, const Value &b);
// a < b as the Less2 action does it: undefined when a number is NaN.
Value less2(Interpreter &vm, const Value &a, const Value &b);
// The members of a class: a constructor with `prototype`, stored in `package` under `name`.
NativeFunction *definePackageClass(Interpreter &vm, Object *package, std::string_view name,
                                   NativeFunction::Fn ctor, std::span<const Member> statics,
                                   std::span<const Member> prototype, NativeFunction::Alloc alloc = {});

// AsBroadcaster's broadcastMessage, ASnative(101, 12).
Value broadcastMessage(Interpreter &vm, const Value &t, Args a);
void installXml(Interpreter &vm);
// addRequestHeader(name, value) or (array of names and values) of LoadVars and XML: the pairs
// are kept in the object's _customHeaders.
Value addRequestHeader(Interpreter &vm, const Value &t, Args a);
// load(url) of LoadVars and of any object given it: the host reads the file and calls the
// object's onData on a later frame; the counts start over and `loaded` is false meanwhile.
Value loadNative(Interpreter &vm, const Value &t, Args a);
// name=value pairs joined by '&', URL-encoded, set on `target` as strings.
void decodeVariables(Interpreter &vm, Object *target, std::string_view text);
Value decodeNative(Interpreter &vm, const Value &t, Args a);
// ASnative(301, n): load, send, sendAndLoad, decode; nullptr past the table.
Native loadingNative(int index);

// addListener and removeListener, which keep `_listeners` (Key, Mouse, Stage, AsBroadcaster).
void defineListenerMethods(Interpreter &vm, Object *target);
// AsBroadcaster.initialize(target): the broadcaster's methods and an empty _listeners array.
void initializeBroadcaster(Interpreter &vm, Object *target);
// The player's objects made in its own ActionScript (Key, Mouse): a plain `new Object()` with the
// constructor it records, its members, made a broadcaster, then every own property (the prototype
// link too) locked with ASSetPropFlags(o, null, 7).
Object *newBroadcasterObject(Interpreter &vm, std::span<const Member> members);

} // namespace swf::avm1
