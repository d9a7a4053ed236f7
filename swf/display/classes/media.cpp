// The camera, video and storage classes of the player: no camera is ever attached, no video
// stream plays and nothing is stored, but the classes and their members are there as movies
// look for them.
#include "swf/avm1/classes/members.h"
#include "swf/display/player.h"

namespace swf::display {

using avm1::Args;
using avm1::Interpreter;
using avm1::Member;
using avm1::Value;

namespace {

Value nothing(Interpreter &, const Value &, Args) {
    return Value();
}
// Camera.get and SharedObject.getLocal: there is none to give.
Value none(Interpreter &, const Value &, Args) {
    return Value::null();
}
Value construct(Interpreter &, const Value &t, Args) {
    return t;
}
Value noSupport(Interpreter &, const Value &, Args) {
    return Value(false);
}

using avm1::kMethod;
using avm1::method;
using avm1::scripted;

constexpr Member kCameraStatics[] = {
    scripted("get", none),
};
constexpr Member kCamera[] = {
    method("setCursor", nothing, kMethod, 6),      method("setKeyFrameInterval", nothing, kMethod, 6),
    method("setLoopback", nothing, kMethod, 6),    method("setMode", nothing, kMethod, 6),
    method("setMotionLevel", nothing, kMethod, 6), method("setQuality", nothing, kMethod, 6),
};

constexpr Member kVideo[] = {
    method("attachVideo", nothing, kMethod, 6),
    method("clear", nothing, kMethod, 6),
};

constexpr Member kRemoteLsoStatics[] = {
    scripted("getURLPageSupport", noSupport, avm1::kDontEnum),
};

constexpr Member kSharedObjectStatics[] = {
    scripted("deleteAll", noSupport, avm1::kDontEnum),
    scripted("getDiskUsage", nothing, avm1::kDontEnum),
    scripted("getLocal", none),
    scripted("getRemote", none),
};
constexpr Member kSharedObject[] = {
    method("clear", nothing, kMethod, 6),     method("close", nothing, kMethod, 6),
    method("connect", noSupport, kMethod, 6), method("flush", noSupport, kMethod, 6),
    method("getSize", nothing, kMethod, 6),   method("send", nothing, kMethod, 6),
    method("setFps", noSupport, kMethod, 6),
};

avm1::ArrayObject *newListeners(Interpreter &vm);

// FileReferenceList: every list broadcasts to listeners of its own and holds no files.
Value newFileList(Interpreter &vm, const Value &t, Args) {
    avm1::Object *self = t.object();
    if (!self)
        return t;
    self->setOwn("_listeners", Value(static_cast<avm1::Object *>(newListeners(vm))));
    self->setOwn("fileList", vm.construct(vm.getMember(Value(vm.global()), "Array"), {}));
    return t;
}

constexpr Member kFileReferenceList[] = {
    method("browse", noSupport, kMethod, 8),
};

avm1::ArrayObject *newListeners(Interpreter &vm) {
    avm1::ArrayObject *listeners = vm.newArray();
    listeners->setOwn("constructor", vm.getMember(Value(vm.global()), "Array"),
                      avm1::kDontEnum | avm1::kDontDelete);
    return listeners;
}

// FileReference: no file is ever chosen, so what describes the file reads undefined and cannot be
// set; postData starts as the text of an undefined value.
Value newFileReference(Interpreter &vm, const Value &t, Args) {
    avm1::Object *self = t.object();
    if (!self)
        return t;
    self->setOwn("_listeners", Value(static_cast<avm1::Object *>(newListeners(vm))));
    for (const char *name : {"creationDate", "creator", "modificationDate", "name", "size", "type"}) {
        avm1::Property &p = self->setOwn(name, Value(), 0);
        p.getter = vm.newFunction(nothing);
        p.setter = vm.newFunction(nothing);
    }
    self->setOwn("postData", Value("undefined"));
    return t;
}

constexpr Member kFileReference[] = {
    method("browse", noSupport, kMethod, 8),
    method("cancel", nothing, kMethod, 8),
    method("download", noSupport, kMethod, 8),
    method("upload", noSupport, kMethod, 8),
};

} // namespace

void Player::installMediaClasses() {
    Interpreter &vm = *m_vm;
    struct Class {
        const char *name;
        std::span<const Member> statics, members;
    };
    const Class classes[] = {
        {"Camera", kCameraStatics, kCamera},
        {"Video", {}, kVideo},
        {"RemoteLSOUsage", kRemoteLsoStatics, {}},
        {"SharedObject", kSharedObjectStatics, kSharedObject},
    };
    for (const Class &c : classes) {
        avm1::definePackageClass(vm, vm.global(), c.name, construct, c.statics, c.members);
        vm.global()->findOwn(c.name)->flags = avm1::kDontEnum;
    }
    // The file dialogs of the flash.net package, which SWF 5 movies do not have.
    avm1::Object *net = avm1::flashPackage(vm, "net");
    const struct {
        const char *name;
        avm1::Native construct;
        std::span<const Member> members;
    } fileClasses[] = {
        {"FileReference", newFileReference, kFileReference},
        {"FileReferenceList", newFileList, kFileReferenceList},
    };
    for (const auto &c : fileClasses) {
        avm1::NativeFunction *cls = avm1::definePackageClass(vm, net, c.name, c.construct, {}, c.members);
        net->findOwn(c.name)->flags = avm1::kSwf6;
        // Both broadcast to their listeners, as AsBroadcaster makes an object do.
        const Value prototype = vm.getMember(Value(static_cast<avm1::Object *>(cls)), "prototype");
        const Value asBroadcaster = vm.getMember(Value(vm.global()), "AsBroadcaster");
        const Value target[] = {prototype};
        vm.callMethod(asBroadcaster, "initialize", target);
        if (avm1::Object *proto = prototype.object())
            for (const char *name : {"_listeners", "addListener", "removeListener", "broadcastMessage"})
                if (avm1::Property *p = proto->findOwn(name))
                    p->flags = avm1::kDontEnum | avm1::kDontDelete;
    }
}

} // namespace swf::display
