// LoadVars and the other loading classes.
#include "swf/avm1/classes/members.h"
#include "swf/display/classes/support.h"
#include "swf/display/player.h"

#include <memory>

namespace swf::display {

using avm1::arg;
using avm1::Args;
using avm1::Interpreter;
using avm1::Member;
using avm1::Object;
using avm1::Value;

namespace {

constexpr std::uint16_t kHidden = avm1::kDontEnum | avm1::kDontDelete;

Value refused(Interpreter &vm, const Value &, Args) {
    vm.host().log("LoadVars request ignored");
    return Value(false);
}

// What a load brings arrives here; by default it is decoded and onLoad hears the outcome.
Value onData(Interpreter &vm, const Value &t, Args a) {
    Object *self = t.object();
    if (!self)
        return Value();
    const bool ok = !arg(a, 0).isUndefined();
    if (ok) {
        avm1::decodeNative(vm, t, a);
        self->setOwn("loaded", Value(true), kHidden);
    }
    const Value outcome[] = {Value(ok)};
    vm.callMethod(t, "onLoad", outcome);
    return Value();
}

Value nothing(Interpreter &, const Value &, Args) {
    return Value();
}

Value bytesLoaded(Interpreter &vm, const Value &t, Args) {
    return vm.getMember(t, "_bytesLoaded");
}
Value bytesTotal(Interpreter &vm, const Value &t, Args) {
    return vm.getMember(t, "_bytesTotal");
}

// name=value pairs of the object's enumerable properties, escaped, joined with '&'.
Value toString(Interpreter &vm, const Value &t, Args) {
    Object *self = t.object();
    if (!self)
        return Value();
    Value escape = vm.getMember(Value(vm.global()), "escape");
    auto escaped = [&](const Value &v) {
        const Value args[] = {v};
        return vm.toString(vm.call(escape, Value(), args));
    };
    std::string out;
    // The pairs come in for..in order: the newest variable first.
    const std::vector<std::string> names = vm.enumerate(self);
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        const std::string &name = *it;
        if (!vm.charge(1))
            break;
        const Value v = vm.getMember(t, name);
        if (v.isObject() && v.object()->isFunction())
            continue;
        if (!out.empty())
            out += '&';
        out += escaped(Value(name)) + '=' + escaped(v);
        if (!vm.allowString(out.size()))
            return Value();
    }
    return Value(out);
}

using avm1::method;
using avm1::scripted;

// Names of SWF 6: older movies have none of them.
constexpr Member kLoadVars[] = {
    scripted("addRequestHeader", avm1::addRequestHeader, kHidden, 6),
    avm1::text("contentType", "application/x-www-form-urlencoded", kHidden, 6),
    method("decode", avm1::decodeNative, kHidden, 6),
    scripted("getBytesLoaded", bytesLoaded, kHidden, 6),
    scripted("getBytesTotal", bytesTotal, kHidden, 6),
    method("load", avm1::loadNative, kHidden, 6),
    scripted("onData", onData, kHidden, 6),
    scripted("onLoad", nothing, kHidden, 6),
    method("send", refused, kHidden, 6),
    method("sendAndLoad", refused, kHidden, 6),
    scripted("toString", toString, kHidden, 6),
};

constexpr avm1::Member kMovieClipLoader[] = {
    displayMethod("loadClip",
                  [](Interpreter &vm, const Value &t, Args a) {
                      if (!t.object() || a.size() < 2)
                          return Value(false);
                      if (!playerOf(vm).loadClip(vm, t.object(), vm.toString(a[0]), a[1])) {
                          vm.host().log("MovieClipLoader.loadClip request ignored");
                          return Value(false);
                      }
                      return Value(true);
                  }),
    displayMethod("unloadClip",
                  [](Interpreter &vm, const Value &, Args a) {
                      const Value clip = arg(a, 0);
                      if (!clip.isObject() || !clip.object()->asStage())
                          return Value(false);
                      vm.callMethod(clip, "unloadMovie", {});
                      return Value(true);
                  }),
    displayMethod("getProgress",
                  [](Interpreter &vm, const Value &, Args a) {
                      Object *progress = vm.newObject();
                      const Value clip = arg(a, 0);
                      if (clip.isObject() && clip.object()->asStage()) {
                          progress->setOwn("bytesLoaded", vm.callMethod(clip, "getBytesLoaded", {}));
                          progress->setOwn("bytesTotal", vm.callMethod(clip, "getBytesTotal", {}));
                      }
                      return Value(progress);
                  }),
};

// The classes that would talk to other programs or servers: every request is refused and logged.
struct IdleLoader {
    const char *name;
    avm1::Member members[5];
};

template <std::size_t cls> Value idleRequest(Interpreter &vm, const Value &, Args);

template <std::size_t cls> constexpr IdleLoader idleLoader(const char *name) {
    return {name,
            {displayMethod("load", idleRequest<cls>), displayMethod("send", idleRequest<cls>),
             displayMethod("sendAndLoad", idleRequest<cls>), displayMethod("connect", idleRequest<cls>),
             displayMethod("close", idleRequest<cls>)}};
}

constexpr IdleLoader kIdleLoaders[] = {
    idleLoader<0>("LocalConnection"),
    idleLoader<1>("NetConnection"),
    idleLoader<2>("XMLSocket"),
};

template <std::size_t cls> Value idleRequest(Interpreter &vm, const Value &, Args) {
    vm.host().log(std::string(kIdleLoaders[cls].name) + " request ignored");
    return Value(false);
}
} // namespace

void Player::installLoadingClasses() {
    Interpreter &vm = *m_vm;
    Object *loadVars = vm.newObject();
    vm.defineClass("LoadVars", loadVars, [](Interpreter &, const Value &t, Args) { return t; });
    avm1::defineMembers(vm, loadVars, kLoadVars);
    if (vm.version() < 6) {
        // SWF 5 movies see a prototype that is a plain object of Object's, linked to nothing they
        // can see, with Object's toString of its own.
        Object *objectProto = vm.protos().object;
        loadVars->setOwn("constructor", vm.getMember(Value(vm.global()), "Object"), kHidden);
        const avm1::Property *inherited = objectProto->findOwn("toString");
        avm1::Property &own = loadVars->setOwn("toString", inherited ? inherited->value : Value(), kHidden);
        own.flags = kHidden;
        if (avm1::Property *link = loadVars->findOwn("__proto__"))
            link->flags |= avm1::kSwf6;
    }
    // MovieClipLoader (Flash Player 7): loads movies into clips and levels and tells its
    // listeners, itself first, how each went.
    Object *loader = vm.newObject();
    auto loaderClass = std::make_shared<Object *>(nullptr);
    *loaderClass =
        vm.defineClass("MovieClipLoader", loader, [loaderClass](Interpreter &vm, const Value &t, Args) {
            // Called as a plain function on another object it does nothing: only an object made
            // from the class (or a subclass) becomes a loader.
            Object *self = t.object();
            if (!self || !vm.instanceOf(t, *loaderClass))
                return Value();
            avm1::ArrayObject *listeners = vm.newArray();
            listeners->elements.push_back(t);
            self->setOwn("_listeners", Value(static_cast<Object *>(listeners)), avm1::kDontEnum);
            return t;
        });
    vm.global()->findOwn("MovieClipLoader")->flags = avm1::kDontEnum | avm1::kSwf7;
    const Value asBroadcaster = vm.getMember(Value(vm.global()), "AsBroadcaster");
    for (const char *name : {"addListener", "removeListener", "broadcastMessage"})
        loader->setOwn(name, vm.getMember(asBroadcaster, name), kHidden);
    avm1::defineMembers(vm, loader, kMovieClipLoader);
    // Other loading classes exist but load nothing (XML is a script class of its own).
    for (std::size_t i = 0; i < std::size(kIdleLoaders); ++i) {
        Object *proto = vm.newObject();
        vm.defineClass(kIdleLoaders[i].name, proto, [](Interpreter &, const Value &t, Args) { return t; });
        avm1::defineMembers(vm, proto, kIdleLoaders[i].members);
    }
    // NetConnection.connect(null) opens no connection: it readies the object for streams read
    // straight from files, and says so to onStatus at once. Any other address is refused.
    if (Object *proto = vm.getMember(vm.getMember(Value(vm.global()), "NetConnection"), "prototype").object())
        vm.setMethod(proto, "connect", [](Interpreter &vm, const Value &t, Args a) {
            if (!arg(a, 0).isNull())
                return idleRequest<1>(vm, t, a);
            Object *info = vm.newObject();
            info->setOwn("code", Value("NetConnection.Connect.Success"));
            info->setOwn("level", Value("status"));
            const Value infoV(info);
            vm.callMethod(t, "onStatus", avm1::Args(&infoV, 1));
            return Value(true);
        });
}

} // namespace swf::display
