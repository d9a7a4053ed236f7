// PrintJob: a reader prints nothing, so every job is one the user declined.
#include "swf/avm1/classes/members.h"

namespace swf::avm1 {

namespace {

// start() asks the user; there is no printer, so the job never starts and pages go nowhere.
Value declined(Interpreter &, const Value &, Args) {
    return Value(false);
}
Value nothing(Interpreter &, const Value &, Args) {
    return Value();
}

constexpr std::uint16_t kMethodFlags = kDontEnum | kDontDelete;

constexpr Member kPrototype[] = {
    method("addPage", declined, kMethodFlags, 7),
    method("send", nothing, kMethodFlags, 7),
    method("start", declined, kMethodFlags, 7),
};

// The page and paper sizes of a job that never started, and its orientation.
constexpr const char *kAccessors[] = {"orientation", "pageHeight", "pageWidth", "paperHeight", "paperWidth"};

} // namespace

void installPrintJob(Interpreter &vm) {
    Object *proto = vm.newObject();
    // A job's properties come onto the prototype it is made with, when the first job is made
    // with it.
    NativeFunction *ctor = vm.defineClass("", proto, [](Interpreter &vm, const Value &t, Args) {
        Object *target = t.object() ? t.object()->proto() : nullptr;
        for (const char *name : kAccessors) {
            if (!target || target->findOwn(name))
                continue;
            Property &p = target->setOwn(name, Value(), 0);
            p.getter = vm.newFunction(nothing);
            p.setter = vm.newFunction(nothing);
        }
        return t;
    });
    // For SWF 7 and later movies the prototype is the class's own (its constructor is PrintJob);
    // an older movie sees the plain object the player's script made, whose constructor is Object.
    proto->setOwn("constructor",
                  vm.movieVersion() >= 7 ? Value(static_cast<Object *>(ctor))
                                         : vm.getMember(Value(vm.global()), "Object"),
                  kDontEnum | kDontDelete);
    defineMembers(vm, proto, kPrototype);
    if (Property *link = proto->findOwn("__proto__"))
        link->flags = kDontEnum | kDontDelete | kSwf7;
    vm.global()->setOwn("PrintJob", Value(static_cast<Object *>(ctor)), kDontEnum);
}

} // namespace swf::avm1
