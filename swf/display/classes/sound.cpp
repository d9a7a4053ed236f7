// The `Sound` class: sounds of the movie (exported DefineSounds) started and controlled by
// script through the sound sink, with the settings of the target clip.
#include "swf/display/classes/support.h"
#include "swf/display/player.h"
#include "swf/format/strings.h"

#include "swf/avm1/names.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace swf::display {

using avm1::Args;
using avm1::Interpreter;
using avm1::Object;
using avm1::Value;

namespace {

using avm1::arg;

using avm1::iequals;
class SoundObject : public Object {
public:
    using Object::Object;

    // The clip given to the constructor, kept as its path: the path is looked up at each call, so
    // a clip renamed or removed is no longer the sound's target while a new one at the path is.
    Value target;
    // Settings not those of the target clip: loadSound gives the object its own.
    SoundTimeline own = 0;
    std::uint16_t soundId = 0; // attachSound
    const format::DefineSound *sound = nullptr;
    SoundInstance instance = 0; // the last start()
    double stoppedAtMs = 0;     // where stop() left it

    // `duration` and `position` are computed unless script stored its own value.
    bool getSpecial(Interpreter &vm, std::string_view name, Value &out) override;
    void markChildren(avm1::Heap &heap) override {
        Object::markChildren(heap);
        heap.mark(target);
    }
    Player *player = nullptr;
};

double durationMs(const format::DefineSound &s) {
    static constexpr double kRates[] = {5512.5, 11025, 22050, 44100};
    return std::round(s.sampleCount * 1000.0 / kRates[s.rate & 3]);
}

bool SoundObject::getSpecial(Interpreter &, std::string_view name, Value &out) {
    const bool duration = iequals(name, "duration");
    if ((!duration && !iequals(name, "position")) || findOwn(name) || !sound)
        return false;
    if (duration) {
        out = Value(durationMs(*sound));
        return true;
    }
    std::optional<double> at;
    if (SoundSink *sink = player->soundSink(); sink && instance)
        at = sink->positionMs(instance);
    out = Value(std::round(at ? *at : stoppedAtMs));
    return true;
}

// What the sink plays of a channel matrix script set: the script keeps its numbers, the ears get
// at most ten times the sound.
SoundMatrix audible(SoundMatrix m) {
    for (double *v : {&m.ll, &m.lr, &m.rr, &m.rl})
        *v = std::clamp(*v, -1000.0, 1000.0);
    return m;
}

// The argument as a number, `fallback` when it is undefined; NaN and the infinities are 0.
double numberOr(Interpreter &vm, const Value &v, double fallback) {
    if (v.isUndefined())
        return fallback;
    const double n = vm.toNumber(v);
    return std::isfinite(n) ? n : 0.0;
}

using SoundNative = Value (*)(Interpreter &, SoundObject &, SoundTimeline, Args);

// A method on a Sound object, given the timeline its settings belong to; nothing when the
// target clip is gone.
template <SoundNative fn> Value soundMethod(Interpreter &vm, const Value &t, Args a) {
    auto *s = dynamic_cast<SoundObject *>(t.object());
    if (!s)
        return Value();
    std::optional<SoundTimeline> owner;
    if (s->own)
        owner = s->own;
    else
        owner = playerOf(vm).soundOwner(vm, s->target);
    return owner ? fn(vm, *s, *owner, a) : Value();
}

Value soundAttach(Interpreter &vm, SoundObject &s, SoundTimeline, Args a) {
    Player *player = &playerOf(vm);
    s.soundId = 0;
    s.sound = nullptr;
    if (const Character *c = player->exportedCharacter(vm.toString(arg(a, 0))); c && c->sound) {
        s.soundId = c->id;
        s.sound = c->sound.get();
    }
    return Value();
}

Value soundStart(Interpreter &vm, SoundObject &s, SoundTimeline owner, Args a) {
    Player *player = &playerOf(vm);
    if (!s.sound)
        return Value();
    const double offset = numberOr(vm, arg(a, 0), 0);
    const double loops = numberOr(vm, arg(a, 1), 1);
    s.stoppedAtMs = 0;
    if (SoundSink *sink = player->soundSink()) {
        s.instance = sink->startSound(owner, s.soundId, *s.sound, offset, int(std::clamp(loops, 1.0, 1e6)));
        player->watchSound(s.instance, &s);
    }
    return Value();
}

Value soundStop(Interpreter &vm, SoundObject &s, SoundTimeline owner, Args a) {
    Player *player = &playerOf(vm);
    std::optional<std::uint16_t> only;
    if (!a.empty()) {
        const Character *c = player->exportedCharacter(vm.toString(a[0]));
        if (!c || !c->sound)
            return Value();
        only = c->id;
    }
    SoundSink *sink = player->soundSink();
    if (!sink)
        return Value();
    if (s.instance)
        if (const auto at = sink->positionMs(s.instance))
            s.stoppedAtMs = *at;
    sink->stopSounds(owner, only);
    return Value();
}

// Volume, pan and the channel matrix are kept as the integers the player takes of any value
// (undefined, NaN and the infinities as 0), unclamped.
Value soundSetVolume(Interpreter &vm, SoundObject &, SoundTimeline owner, Args a) {
    Player *player = &playerOf(vm);
    Player::SoundSettings &settings = player->soundSettings(owner);
    settings.volume = vm.toInt32(arg(a, 0));
    if (SoundSink *sink = player->soundSink())
        sink->setVolume(owner, settings.volume);
    return Value();
}

Value soundGetVolume(Interpreter &vm, SoundObject &, SoundTimeline owner, Args) {
    Player *player = &playerOf(vm);
    return Value(player->soundSettings(owner).volume);
}

Value soundSetPan(Interpreter &vm, SoundObject &, SoundTimeline owner, Args a) {
    Player *player = &playerOf(vm);
    const double pan = vm.toInt32(arg(a, 0));
    SoundMatrix &m = player->soundSettings(owner).transform;
    m = SoundMatrix{};
    if (pan > 0)
        m.ll = 100 - pan;
    else
        m.rr = 100 + pan;
    if (SoundSink *sink = player->soundSink())
        sink->setTransform(owner, audible(m));
    return Value();
}

Value soundGetPan(Interpreter &vm, SoundObject &, SoundTimeline owner, Args) {
    Player *player = &playerOf(vm);
    // The pan is read back from the weaker side's own channel.
    const SoundMatrix &m = player->soundSettings(owner).transform;
    return Value(m.ll > m.rr ? std::abs(m.rr) - 100 : 100 - std::abs(m.ll));
}

Value soundSetTransform(Interpreter &vm, SoundObject &, SoundTimeline owner, Args a) {
    Player *player = &playerOf(vm);
    const Value t = arg(a, 0);
    if (!t.isObject())
        return Value();
    SoundMatrix &m = player->soundSettings(owner).transform;
    for (auto [name, field] : {std::pair{"ll", &m.ll}, {"lr", &m.lr}, {"rr", &m.rr}, {"rl", &m.rl}})
        *field = vm.toInt32(vm.getMember(t, name));
    if (SoundSink *sink = player->soundSink())
        sink->setTransform(owner, audible(m));
    return Value();
}

Value soundGetTransform(Interpreter &vm, SoundObject &, SoundTimeline owner, Args) {
    Player *player = &playerOf(vm);
    const SoundMatrix &m = player->soundSettings(owner).transform;
    Object *r = vm.newObject();
    r->setOwn("ll", Value(m.ll));
    r->setOwn("lr", Value(m.lr));
    r->setOwn("rr", Value(m.rr));
    r->setOwn("rl", Value(m.rl));
    return Value(r);
}

Value soundGetDuration(Interpreter &vm, SoundObject &s, SoundTimeline, Args) {
    return vm.getMember(Value(static_cast<Object *>(&s)), "duration");
}

Value soundGetPosition(Interpreter &vm, SoundObject &s, SoundTimeline, Args) {
    return vm.getMember(Value(static_cast<Object *>(&s)), "position");
}

// A loaded sound plays with settings of its own, fresh at each load; nothing happens while the
// target clip is gone. No sound file is loaded.
Value soundLoad(Interpreter &vm, SoundObject &s, SoundTimeline, Args) {
    Player *player = &playerOf(vm);
    if (!s.own || s.own == player->unboundSoundTimeline())
        s.own = player->newSoundTimeline();
    player->soundSettings(s.own) = Player::SoundSettings{};
    s.sound = nullptr;
    s.soundId = 0;
    vm.host().log("Sound.loadSound request ignored");
    return Value();
}

} // namespace

void Player::installSoundClass() {
    Interpreter &vm = *m_vm;
    Player *player = this;
    Object *proto = vm.newObject();
    vm.protos().sound = proto;
    vm.defineClass(
        "Sound", proto,
        [player](Interpreter &vm, const Value &t, Args a) {
            auto *s = dynamic_cast<SoundObject *>(t.object());
            if (!s)
                return t;
            // Without an argument the object controls all the movie's sounds. In SWF 5 movies an
            // undefined target, or none while the calling code targets no clip, gives settings
            // that all such objects share and no timeline follows.
            s->target = arg(a, 0);
            if (vm.version() < 6 && (a.empty() ? !vm.currentTarget() : a[0].isUndefined()))
                s->own = player->unboundSoundTimeline();
            if (Object *o = s->target.object(); o && o->asStage()) {
                avm1::StageObject *clip = vm.liveClip(o->asStage());
                s->target = clip ? Value(clip->dotPath()) : Value::null();
            }
            return t;
        },
        [player](Interpreter &vm) -> Object * {
            auto *s = vm.heap().make<SoundObject>(vm.protos().sound);
            s->player = player;
            return s;
        });

    // The prototype's members can be neither listed, deleted nor replaced; the streaming and
    // loading ones came with Flash Player 6 and the access check with 9. Nothing keeps a movie's
    // sounds from it; the policy file setting reads as undefined and takes no value.
    constexpr std::uint16_t kLocked = avm1::kDontEnum | avm1::kDontDelete | avm1::kReadOnly;
    static constexpr avm1::Member kMembers[] = {
        avm1::method("attachSound", soundMethod<soundAttach>, kLocked),
        avm1::method("start", soundMethod<soundStart>, kLocked),
        avm1::method("stop", soundMethod<soundStop>, kLocked),
        avm1::method("setVolume", soundMethod<soundSetVolume>, kLocked),
        avm1::method("getVolume", soundMethod<soundGetVolume>, kLocked),
        avm1::method("setPan", soundMethod<soundSetPan>, kLocked),
        avm1::method("getPan", soundMethod<soundGetPan>, kLocked),
        avm1::method("setTransform", soundMethod<soundSetTransform>, kLocked),
        avm1::method("getTransform", soundMethod<soundGetTransform>, kLocked),
        avm1::method("getDuration", soundMethod<soundGetDuration>, kLocked, 6),
        avm1::method("getPosition", soundMethod<soundGetPosition>, kLocked, 6),
        avm1::method("setDuration", ignoreCall, kLocked, 6),
        avm1::method("setPosition", ignoreCall, kLocked, 6),
        avm1::method("getBytesLoaded", ignoreCall, kLocked, 6),
        avm1::method("getBytesTotal", ignoreCall, kLocked, 6),
        avm1::method("loadSound", soundMethod<soundLoad>, kLocked, 6),
        avm1::method(
            "areSoundsInaccessible", [](Interpreter &, const Value &, Args) { return Value(false); }, kLocked,
            9),
        avm1::accessor("checkPolicyFile", ignoreCall, ignoreCall, avm1::kDontEnum | avm1::kDontDelete),
    };
    avm1::defineMembers(vm, proto, kMembers);
    for (const char *name : {"__proto__", "constructor"})
        if (avm1::Property *p = proto->findOwn(name))
            p->flags = kLocked;
}

std::optional<SoundTimeline> Player::soundOwner(Interpreter &vm, const Value &target) {
    if (target.isUndefined())
        return kGlobalSound;
    avm1::StageObject *s = nullptr;
    if (target.isObject() && target.object()->asStage()) {
        s = vm.liveClip(target.object()->asStage());
    } else if (!target.isNull()) {
        // A path names a clip from the timeline of the code that calls.
        avm1::StageObject *base = vm.currentTarget();
        s = vm.resolveTarget(vm.toString(target), base ? base : m_root);
    }
    auto *object = s ? dynamic_cast<DisplayObject *>(static_cast<Object *>(s)) : nullptr;
    // Other display objects play with the settings of the clip they are in.
    if (object && !object->removed() && !object->isTimeline())
        object = object->parent();
    auto *clip = dynamic_cast<MovieClip *>(object);
    if (!clip || clip->removed())
        return std::nullopt;
    return clip->soundTimeline();
}

const Character *Player::exportedCharacter(std::string_view name) const {
    if (!m_movie)
        return nullptr;
    const auto it = m_movie->exports.find(format::asciiLower(name));
    return it == m_movie->exports.end() ? nullptr : m_movie->character(it->second);
}

void Player::watchSound(SoundInstance instance, Object *sound) {
    std::erase_if(m_watchedSounds, [&](const auto &e) { return e.second == sound; });
    if (instance)
        m_watchedSounds[instance] = sound;
}

void Player::deliverSoundCompletions() {
    if (!m_sound)
        return;
    for (const FinishedSoundInstance &f : m_sound->takeFinished()) {
        const auto it = m_watchedSounds.find(f.instance);
        if (it == m_watchedSounds.end())
            continue;
        Object *sound = it->second;
        m_watchedSounds.erase(it);
        if (auto *s = dynamic_cast<SoundObject *>(sound))
            s->stoppedAtMs = s->sound ? durationMs(*s->sound) : 0;
        m_vm->callMethod(Value(sound), "onSoundComplete", {});
        runQueue();
    }
}

} // namespace swf::display
