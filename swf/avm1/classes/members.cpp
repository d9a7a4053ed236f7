/*
 * Turns the Member tables that each class file declares into properties, and builds the
 * flash.<name> packages and the classes stored in them. defineMembers reads one table in order and
 * picks per kind: a function for a method, a getter and setter pair for an accessor, or a plain
 * value. versionFlag supplies the flag that hides names newer than a movie, while names of SWF 5
 * and older are left out entirely. definePackageClass joins both so a class is made and its
 * statics and prototype are filled in one call. installBuiltins runs each file's installer in a
 * fixed order.
 */
#include "swf/avm1/classes/members.h"

#include <cmath>

namespace swf::avm1 {

// Only 6 to 9 have a flag; any other value, such as 0 or 5, gives 0, so the name carries no hiding
// flag.
std::uint16_t versionFlag(int since) {
    switch (since) {
    case 6:
        return kSwf6;
    case 7:
        return kSwf7;
    case 8:
        return kSwf8;
    case 9:
        return kSwf9;
    default:
        return 0;
    }
}

void defineMembers(Interpreter &vm, Object *target, std::span<const Member> members) {
    for (const Member &m : members) {
        // Names of SWF 5 do not exist for earlier movies; later ones are there but hidden.
        if (m.since <= 5 && vm.movieVersion() < m.since)
            continue;
        Value v;
        switch (m.kind) {
        case Member::Kind::Accessor: {
            // The accessor's slot holds undefined; reads and writes go through the natives, and a
            // null setter leaves the property without one.
            Property &p = target->setOwn(m.name, Value(), m.flags | versionFlag(m.since));
            p.getter = vm.newFunction(m.fn);
            p.setter = m.setter ? vm.newFunction(m.setter) : nullptr;
            continue;
        }
        case Member::Kind::Method:
            v = Value(static_cast<Object *>(vm.newFunction(m.fn, {}, m.scripted)));
            break;
        case Member::Kind::Number:
            v = Value(m.number);
            break;
        case Member::Kind::String:
            v = Value(std::string(m.text));
            break;
        case Member::Kind::Boolean:
            // Booleans are kept in `number` as 1 or 0 by the boolean() helper.
            v = Value(m.number != 0);
            break;
        }
        target->setOwn(m.name, v, m.flags | versionFlag(m.since));
    }
}

// Reused if the global already holds `flash` and it, and then the package, are objects; otherwise
// a new object is stored in its place.
Object *flashPackage(Interpreter &vm, std::string_view name) {
    Object *g = vm.global();
    Property *fp = g->findOwn("flash");
    Object *flash = fp ? fp->value.object() : nullptr;
    if (!flash) {
        flash = vm.newObject();
        g->setOwn("flash", Value(flash), kDontEnum | kSwf8);
    }
    Property *pp = flash->findOwn(name);
    Object *pkg = pp ? pp->value.object() : nullptr;
    if (!pkg) {
        pkg = vm.newObject();
        flash->setOwn(name, Value(pkg));
    }
    return pkg;
}

Value add2(Interpreter &vm, const Value &a, const Value &b) {
    // The movie's version is passed on, so the addition follows the rules of the running movie.
    return vm.add(a, b, vm.version());
}

Value less2(Interpreter &vm, const Value &a, const Value &b) {
    return vm.less(a, b);
}

// The class is stored in the package before its members are set; statics go on the constructor,
// prototype members on the new prototype object.
NativeFunction *definePackageClass(Interpreter &vm, Object *package, std::string_view name,
                                   NativeFunction::Fn ctor, std::span<const Member> statics,
                                   std::span<const Member> prototype, NativeFunction::Alloc alloc) {
    Object *proto = vm.newObject();
    NativeFunction *f = vm.defineClass({}, proto, std::move(ctor), std::move(alloc));
    package->setOwn(name, Value(static_cast<Object *>(f)));
    defineMembers(vm, f, statics);
    defineMembers(vm, proto, prototype);
    return f;
}

void installBuiltins(Interpreter &vm) {
    // Function first: every function made after it gets it as constructor.
    installFunction(vm);
    // Point, Rectangle, Filters and Matrix share the flash package, made by whichever of them
    // calls flashPackage first.
    installObject(vm);
    installArray(vm);
    installString(vm);
    installNumber(vm);
    installBoolean(vm);
    installMath(vm);
    installDate(vm);
    installError(vm);
    installGlobalFunctions(vm);
    installAsBroadcaster(vm);
    installKey(vm);
    installMouse(vm);
    installStage(vm);
    installSystem(vm);
    installAccessibility(vm);
    installPoint(vm);
    installRectangle(vm);
    installFilters(vm);
    installColorTransform(vm);
    installMatrix(vm);
    installPrintJob(vm);
    installContextMenu(vm);
    installXml(vm);
}

} // namespace swf::avm1
