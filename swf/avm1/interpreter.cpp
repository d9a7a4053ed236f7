#include "swf/avm1/interpreter.h"

#include "swf/avm1/exec.h"
#include "swf/avm1/names.h"
#include "swf/avm1/program.h"
#include "swf/format/actions.h"
#include "swf/format/strings.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

namespace swf::avm1 {

namespace fmt = swf::format;
using fmt::ActionCode;

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A name the player reads itself (this, _root, _levelN, length, ...): any case up to SWF 6, the
// exact spelling from SWF 7, where every name is case sensitive.
bool isKeyword(std::string_view name, std::string_view keyword, bool caseSensitive) {
    return caseSensitive ? name == keyword : iequals(name, keyword);
}

} // namespace

Interpreter::Interpreter(Host &host, int version)
    : m_host(host), m_movieVersion(version), m_version(version), m_heap(version >= 7),
      m_thisName(m_heap.names().intern("this")), m_superName(m_heap.names().intern("super")),
      m_prototypeName(m_heap.names().intern("prototype")),
      m_constructorName(m_heap.names().intern("constructor")),
      m_superConstructorName(m_heap.names().intern("__constructor__")) {
    m_tickStart = std::chrono::steady_clock::now();
    installBuiltins();
}

Interpreter::~Interpreter() = default;

void Interpreter::installBuiltins() {
    m_protos.object = m_heap.make<Object>(nullptr);
    m_protos.function = m_heap.make<Object>(m_protos.object);
    m_global = m_heap.make<Object>(nullptr); // _global has no prototype: no valueOf, no toString
    avm1::installBuiltins(*this);
}

// ---------------------------------------------------------------------------------------------
// Conversions and members

double Interpreter::toNumber(const Value &v) {
    if (v.isObject()) {
        // An object valueOf gives is no number: its string form is not tried.
        Value p = toPrimitive(v, false, false);
        if (p.isObject())
            return kNaN;
        return avm1::toNumber(p, m_version);
    }
    return avm1::toNumber(v, m_version);
}

std::string Interpreter::toString(const Value &v) {
    if (!v.isObject())
        return avm1::toString(v, m_version);
    Object *o = v.object();
    if (StageObject *s = o->asStage()) {
        if (StageObject *live = liveClip(s))
            return live->dotPath();
        return "";
    }
    if (SuperObject *sup = asSuper(o)) {
        // A script toString above the method's home runs on `this`; the built-in ones name the
        // kind of `this`; without one it is a plain object.
        Value fn = getMember(v, "toString");
        Value r;
        if (!fn.isObject() || !fn.object()->isFunction())
            return "[type Object]";
        if (dynamic_cast<ScriptFunction *>(fn.object()))
            r = callSuper(sup, "toString", {});
        else
            r = Value(sup->thisObj && sup->thisObj->isFunction() ? "[type Function]" : "[object Object]");
        return r.isObject() ? "[type Object]" : avm1::toString(r, m_version);
    }
    // A String object is its text: its toString is not called.
    Value r;
    if (o->className() == "String" && o->primitive(r))
        return avm1::toString(r, m_version);
    // A toString that is no function, or one that gives anything but text, leaves the type name.
    if (!callIfFunction(v, "toString", r) || !r.isString())
        return o->isFunction() ? "[type Function]" : "[type Object]";
    return std::string(r.string());
}

bool Interpreter::callIfFunction(const Value &obj, const PropName &name, Value &out) {
    Value fn = getMember(obj, name);
    if (!fn.isObject() || !fn.object()->isFunction())
        return false;
    out = call(fn, obj, {});
    return true;
}

Value Interpreter::toPrimitive(const Value &v, bool preferString, bool stringFallback) {
    if (!v.isObject())
        return v;
    Object *o = v.object();
    if (StageObject *s = o->asStage()) {
        StageObject *live = liveClip(s);
        if (!live)
            return Value();
        // A clip is its own primitive value (its path when a string is needed): no valueOf is
        // looked up on it, where a variable of that name would be found.
        return preferString ? Value(live->dotPath()) : Value(static_cast<Object *>(live));
    }
    if (preferString || o->isSuper())
        return Value(toString(v));
    // Before SWF 6 a function reaches no valueOf of Function.prototype (its __proto__ is hidden):
    // only one of its own gives it a primitive value.
    // valueOf that is no function gives undefined, but a clip stays itself (its path when a
    // string is needed). A clip valueOf gives stays too; another object leaves this object, which
    // from SWF 6 takes its string form unless it is a function.
    Value r;
    if (!callIfFunction(v, "valueOf", r))
        return o->asStage() ? v : Value();
    if (!r.isObject())
        return r;
    if (r.object()->asStage())
        return r;
    if (m_version < 6 && r.object()->isFunction())
        return Value();
    if (m_version >= 6 && !o->asStage() && !o->isFunction() && stringFallback)
        return Value(toString(v));
    return v;
}

Object *Interpreter::toObject(const Value &v) {
    switch (v.type()) {
    case Type::Object:
        return v.object();
    case Type::String: {
        // A string becomes an object of the String class the global object holds now: the
        // player's own class makes it directly, one a script put in its place is constructed.
        const Property *cls = m_global->findOwn("String");
        Object *ctor = cls && !cls->getter ? cls->value.object() : nullptr;
        if (!ctor || ctor != m_protos.stringClass) {
            Value box = construct(ctor ? Value(ctor) : Value(), Args(&v, 1));
            return box.object();
        }
        const Property *pp = ctor->findOwn("prototype");
        Object *proto = pp && !pp->getter && pp->value.object() ? pp->value.object() : m_protos.string;
        Object *o = m_heap.make<PrimitiveObject>(proto, v, "String");
        o->setOwn("length", Value(static_cast<double>(stringLength(v.string(), m_version))),
                  kDontEnum | kDontDelete);
        return o;
    }
    case Type::Number:
        return m_heap.make<PrimitiveObject>(m_protos.number, v, "Number");
    case Type::Boolean:
        return m_heap.make<PrimitiveObject>(m_protos.boolean, v, "Boolean");
    default:
        return nullptr;
    }
}

StageObject *Interpreter::liveClip(StageObject *clip) {
    if (!clip || !clip->removed())
        return clip;
    // Removed clips are found again by their path, with the name they were placed with.
    StageObject *parent = clip->stageParent();
    std::string path = parent ? parent->dotPath() + "." + clip->placedName() : clip->dotPath();
    Object *o = resolvePathIn(nullptr, path, nullptr);
    // The path may reach a variable that holds a removed clip (`var a = createEmptyMovieClip("a",
    // ...)` keeps its own reference): a removed clip counts only while its parent still holds it
    // (one that waits to unload).
    StageObject *s = o ? o->asStage() : nullptr;
    if (s && s->removed()) {
        StageObject *p = s->stageParent();
        if (!p || p->childByName(s->instanceName()) != s)
            return nullptr;
    }
    return s;
}

Value Interpreter::getMember(const Value &objv, const PropName &name) {
    Object *o = nullptr;
    switch (objv.type()) {
    case Type::Undefined:
    case Type::Null:
        return Value();
    case Type::String: {
        // The member of the String object the string becomes. With the player's own String
        // class that is a member of its prototype or the text's length; no object is made.
        const Property *cls = m_global->findOwn("String");
        const Property *pp = m_protos.stringClass ? m_protos.stringClass->findOwn("prototype") : nullptr;
        if (!cls || cls->getter || cls->value.object() != m_protos.stringClass || !pp || pp->getter ||
            pp->value.object() != m_protos.string) {
            Object *box = toObject(objv);
            return box ? getMember(Value(box), name) : Value();
        }
        if (name.text.size() == 6 && isKeyword(name.text, "length", m_heap.caseSensitive()))
            return Value(static_cast<double>(stringLength(objv.string(), m_version)));
        o = m_protos.string;
        break;
    }
    case Type::Number:
        o = m_protos.number;
        break;
    case Type::Boolean:
        o = m_protos.boolean;
        break;
    case Type::Object:
        o = objv.object();
        break;
    }
    if (StageObject *s = o->asStage()) {
        o = liveClip(s);
        if (!o)
            return Value();
    }
    if (SuperObject *sup = asSuper(o)) {
        // Members from above the home prototype; their getters run on `this`.
        Object *base = sup->home ? sup->home->proto() : nullptr;
        if (!base)
            return Value();
        Object *holder = nullptr;
        if (Property *p = base->findProperty(name, &holder); p && p->getter)
            return callAccessor(p->getter, sup->thisObj ? Value(sup->thisObj) : Value(), {}, holder);
        return getMember(Value(base), name);
    }
    Value out;
    if (o->getSpecial(*this, name, out))
        return out;
    Object *holder = nullptr;
    int depth = 0;
    if (Property *p = o->findVisible(name, m_version, &holder, &depth)) {
        if (p->getter)
            return callAccessor(p->getter, objv.isObject() ? objv : Value(o), {}, holder);
        return p->value;
    }
    if (depth >= 0) {
        // A prototype chain this long is a cycle: the player stops the scripts.
        abortScripts("256 levels of prototypes were exceeded in a member lookup.");
        return Value();
    }
    // Prototype objects with special members (e.g. a clip used as __proto__).
    int guard = 0;
    for (Object *q = o->visibleProto(m_version); q && guard < kMaxProtoDepth;
         q = q->visibleProto(m_version), ++guard)
        if (!q->asStage() && q->getSpecial(*this, name, out))
            return out;
    if (StageObject *s = o->asStage())
        if (StageObject *c = s->childByName(name))
            return Value(static_cast<Object *>(c));
    // A name found nowhere goes to the object's __resolve function, if it has one.
    Value resolved;
    resolveMissing(o, name, objv.isObject() ? objv : Value(o), resolved);
    return resolved;
}

// The value of a name found nowhere on `o`, from its __resolve function: the value stored in the
// property (an accessor is not called for it). False when it has none.
bool Interpreter::resolveMissing(Object *o, const PropName &name, const Value &thisv, Value &out) {
    if (iequals(name, "__resolve"))
        return false;
    const Property *r = o->findVisible("__resolve", m_version);
    if (!r || !r->value.isObject() || !r->value.object()->isFunction())
        return false;
    Value n{std::string(name)};
    out = call(r->value, thisv, Args(&n, 1));
    return true;
}

void Interpreter::setMember(const Value &objv, const PropName &name, const Value &v, bool script) {
    Object *o = objv.object();
    if (!o)
        return;
    if (StageObject *s = o->asStage()) {
        o = liveClip(s);
        if (!o)
            return;
    }
    if (SuperObject *sup = asSuper(o)) {
        // A setter above the home prototype runs on `this`; anything else is set on `this`.
        Object *base = sup->home ? sup->home->proto() : nullptr;
        Object *holder = nullptr;
        if (Property *p = base ? base->findProperty(name, &holder) : nullptr; p && p->setter) {
            callAccessor(p->setter, sup->thisObj ? Value(sup->thisObj) : Value(), Args(&v, 1), holder);
            return;
        }
        if (sup->thisObj)
            setMember(Value(sup->thisObj), name, v);
        return;
    }
    if (o->hasWatches()) {
        if (Object::Watch *w = o->findWatch(name); w && !w->running) {
            // The callback gets the plain property's old value and gives the value to store.
            const Property *own = o->findOwn(name);
            const bool existed = own != nullptr;
            Value cbArgs[4] = {Value(std::string(name)), own ? own->value : Value(), v, w->userData};
            w->running = true;
            w->deleted = false;
            Value nv = call(Value(w->callback), Value(o), Args(cbArgs, 4));
            if ((w = o->findWatch(name))) {
                w->running = false;
                if (w->deleted) {
                    w->deleted = false;
                    return;
                }
            }
            // A property the callback deleted stays deleted.
            if (existed && !o->findOwn(name))
                return;
            setMemberUnwatched(o, name, nv, script);
            return;
        }
    }
    setMemberUnwatched(o, name, v, script);
}

void Interpreter::setMemberUnwatched(Object *o, const PropName &name, const Value &v, bool script) {
    if (o->setSpecial(*this, name, v))
        return;
    if (o->isProtoName(name)) {
        // The chain follows the property.
        if (const Property *own = o->findOwn(name); own && (own->flags & kReadOnly))
            return;
        o->setOwn(name, v);
        return;
    }
    Object *holder = o;
    Property *p = o->findOwn(name);
    if (p && script && !writableIn(p->flags, m_version)) {
        // A name hidden from this version: a script's write makes it a fresh property (natives
        // write through it and leave it hidden).
        *p = Property{v, nullptr, nullptr, 0};
        return;
    }
    if (!p) {
        int depth = 0;
        p = o->findVisible(name, m_version, &holder, &depth);
        if (!p && depth >= 0) {
            abortScripts("256 levels of prototypes were exceeded in a member lookup.");
            return;
        }
    }
    if (p) {
        // A read-only property keeps its value and does not call its setter.
        if ((p->flags & kReadOnly) && (holder == o || p->setter || p->getter))
            return;
        if (p->setter) {
            // The property keeps the value written through its setter (what a watch sees as
            // the old value).
            if (holder == o)
                p->value = v;
            callAccessor(p->setter, Value(o), Args(&v, 1), holder);
            return;
        }
        if (p->getter)
            return; // a property with only a getter is read-only
        if (holder == o) {
            p->value = v;
            return;
        }
    }
    if (m_heap.count() > m_limits.maxObjects)
        return;
    o->setOwn(name, v);
}

bool Interpreter::hasProperty(Object *o, const PropName &name) {
    if (!o)
        return false;
    if (o->hasSpecial(name))
        return true;
    if (o->findVisible(name, m_version))
        return true;
    if (StageObject *s = o->asStage())
        return s->childByName(name) != nullptr;
    return false;
}

bool Interpreter::deleteMember(Object *o, std::string_view name) {
    if (!o)
        return false;
    if (o->removeSpecial(name))
        return true;
    // The write a running watch callback was called for makes a property the player has
    // already set up: deleting the name in the callback deletes it, and nothing is stored.
    if (o->hasWatches()) {
        if (Object::Watch *w = o->findWatch(name); w && w->running) {
            w->deleted = true;
            if (!o->findOwn(name) && !o->hasSpecial(name))
                return true;
        }
    }
    return o->removeOwn(name);
}

std::vector<std::string> Interpreter::enumerate(Object *o) {
    std::vector<std::string> out;
    std::unordered_set<std::string> seen;
    auto norm = [&](const std::string &s) { return m_heap.caseSensitive() ? s : foldCase(s); };
    int guard = 0;
    for (Object *q = o; q && guard < 256; q = q->proto(), ++guard) {
        std::vector<std::string> keys;
        q->specialKeys(keys);
        q->ownKeys(keys, false);
        for (auto it = keys.begin(); it != keys.end(); ++it) {
            std::string k = norm(*it);
            if (!seen.insert(k).second)
                continue;
            const Property *p = q->findOwn(*it);
            if (p && (p->flags & kDontEnum))
                continue;
            out.push_back(*it);
        }
    }
    return out;
}

bool Interpreter::instanceOf(const Value &v, Object *ctor) {
    Object *o = v.object();
    if (!o || !ctor)
        return false;
    Value protoV = getMember(Value(ctor), "prototype");
    Object *proto = protoV.object();
    if (!proto)
        return false;
    int guard = 0;
    for (Object *q = o->visibleProto(m_version); q && guard < 256; q = q->visibleProto(m_version), ++guard)
        if (q == proto)
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Objects

Object *Interpreter::newObject() {
    return m_heap.make<Object>(m_protos.object);
}

ArrayObject *Interpreter::newArray(std::vector<Value> elements) {
    ArrayObject *a = m_heap.make<ArrayObject>(m_protos.array);
    // Every array has `length` of its own (hidden, permanent); its value is the elements' count.
    a->setOwn("length", Value(), kDontEnum | kDontDelete);
    a->elements = std::move(elements);
    return a;
}

Value Interpreter::globalClass(std::string_view name) {
    const Property *cls = m_global->findOwn(name);
    return cls && !cls->getter ? cls->value : Value();
}

Value Interpreter::globalClassPrototype(std::string_view name) {
    Object *ctor = globalClass(name).object();
    const Property *pp = ctor ? ctor->findOwn("prototype") : nullptr;
    return pp && !pp->getter ? pp->value : Value();
}

ArrayObject *Interpreter::newScriptArray(std::vector<Value> elements) {
    ArrayObject *a = newArray(std::move(elements));
    // The array belongs to the Array class the global object holds now: its prototype, and the
    // class as a hidden, permanent `constructor`.
    a->setOwn("__proto__", globalClassPrototype("Array"));
    a->setOwn("constructor", globalClass("Array"), kDontEnum | kDontDelete);
    return a;
}

Object *Interpreter::newScriptObject() {
    Object *o = newObject();
    o->setOwn("__proto__", globalClassPrototype("Object"));
    return o;
}

NativeFunction *Interpreter::newFunction(NativeFunction::Fn fn, NativeFunction::Alloc alloc,
                                         bool withPrototype) {
    NativeFunction *f = m_heap.make<NativeFunction>(m_protos.function, std::move(fn), std::move(alloc));
    addFunctionMembers(f);
    if (withPrototype) {
        Object *p = newObject();
        p->setOwn("constructor", Value(static_cast<Object *>(f)), kDontEnum | kDontDelete);
        f->setOwn("prototype", Value(p), kDontEnum | kDontDelete);
    }
    return f;
}

// Every function has the constructor Function; SWF 5 movies do not see its __proto__.
void Interpreter::addFunctionMembers(Object *f) {
    if (Property *p = f->findOwn("__proto__"))
        p->flags |= kSwf6;
    if (m_protos.functionClass)
        f->setOwn("constructor", Value(m_protos.functionClass), kDontEnum | kDontDelete);
}

void Interpreter::setMethod(Object *o, std::string_view name, NativeFunction::Fn fn) {
    o->setOwn(name, Value(static_cast<Object *>(newFunction(std::move(fn)))), kDontEnum);
}

NativeFunction *Interpreter::defineClass(std::string_view name, Object *prototype, NativeFunction::Fn fn,
                                         NativeFunction::Alloc alloc) {
    NativeFunction *f = newFunction(std::move(fn), std::move(alloc));
    f->setOwn("prototype", Value(prototype), kDontEnum | kDontDelete);
    prototype->setOwn("constructor", Value(static_cast<Object *>(f)), kDontEnum | kDontDelete);
    if (!name.empty())
        m_global->setOwn(name, Value(static_cast<Object *>(f)), kDontEnum);
    return f;
}

void Interpreter::throwValue(const Value &v) {
    m_thrown = v;
    m_pending = Pending::Throw;
}

void Interpreter::beginTick() {
    m_tickActions = 0;
    m_tickStart = std::chrono::steady_clock::now();
}

bool Interpreter::budgetExceeded() {
    ++m_totalActions;
    if (++m_tickActions > m_limits.actionsPerTick)
        return true;
    if ((m_tickActions & 0xFFF) == 0) {
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_tickStart).count();
        if (s > m_limits.secondsPerTick)
            return true;
        if (m_heap.count() > m_limits.maxObjects)
            stopScripts("This movie made more than " + std::to_string(m_limits.maxObjects) +
                        " objects; its scripts are stopped.");
    }
    return false;
}

bool Interpreter::charge(std::size_t units) {
    if (m_disabled)
        return false;
    m_nativeWork += units;
    // The clock is read about every 64k units of work, a few milliseconds at most.
    if (m_nativeWork >= (1u << 16)) {
        m_nativeWork = 0;
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_tickStart).count();
        if (s > m_limits.secondsPerTick)
            stopScripts(kSlowScript);
    }
    return !m_disabled;
}

bool Interpreter::allowString(std::size_t length) {
    if (length <= m_limits.maxStringLength)
        return true;
    stopScripts("A string in this movie exceeded " + std::to_string(m_limits.maxStringLength) +
                " characters; its scripts are stopped.");
    return false;
}

bool Interpreter::allowArray(std::size_t length) {
    if (length <= m_limits.maxArrayLength)
        return true;
    stopScripts("An array in this movie exceeded " + std::to_string(m_limits.maxArrayLength) +
                " elements; its scripts are stopped.");
    return false;
}

void Interpreter::abortScripts(std::string_view why) {
    m_host.log(why);
    m_pending = Pending::Abort;
}

void Interpreter::stopScripts(std::string_view why) {
    if (!m_disabled)
        m_host.scriptsStopped(why);
    m_disabled = true;
    m_pending = Pending::Abort;
}

void Interpreter::recover(std::string_view why) {
    m_depth = 0;
    m_current = nullptr;
    m_stack.clear();
    m_version = m_movieVersion;
    stopScripts(why);
    m_pending = Pending::None;
    m_thrown = Value();
    m_deferredThrow = false;
}

bool Interpreter::enterLevel() {
    // The native stack a level takes depends on the path (getters, conversions, blocks) and the
    // build (sanitizers triple it): the levels also stop when the scripts' stack passes its share.
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    if (m_depth == 0)
        m_stackTop = here;
    if (m_depth >= m_limits.maxRecursion ||
        (m_stackTop > here && m_stackTop - here > m_limits.maxNativeStack)) {
        abortScripts("256 levels of recursion were exceeded in one action list.");
        return false;
    }
    ++m_depth;
    return true;
}

// Arguments beyond the stack would be undefined; not materialising them keeps a count of 2^30 cheap.
Interpreter::PooledArgs Interpreter::popArgs(const Value &count) {
    std::size_t n = static_cast<std::size_t>(std::max(0, toInt32(count)));
    n = std::min(n, m_stack.size());
    PooledArgs args{*this, takeSpare(m_spareArgs)};
    args.values.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        args.values.push_back(pop());
    return args;
}

void Interpreter::collectGarbage(const std::function<void(Heap &)> &markRoots) {
    m_heap.collect([&](Heap &h) {
        h.mark(m_global);
        Object **protos = reinterpret_cast<Object **>(&m_protos);
        for (std::size_t i = 0; i < sizeof(Prototypes) / sizeof(Object *); ++i)
            h.mark(protos[i]);
        for (const Value &v : m_stack)
            h.mark(v);
        for (const Value &v : m_globalRegs)
            h.mark(v);
        h.mark(m_thrown);
        for (ActivationObject *o : m_spareActivations)
            h.mark(o);
        if (markRoots)
            markRoots(h);
    });
}

void Interpreter::clearGlobalRegisters() {
    for (Value &v : m_globalRegs)
        v = Value();
}

double Interpreter::random01() {
    return std::uniform_real_distribution<double>(0.0, 1.0)(m_rng);
}

Object *Interpreter::makeSuper(Object *thisObj, Object *home) {
    return m_heap.make<SuperObject>(thisObj, home);
}

// Getters and setters of addProperty run as methods of the object that holds them (for `super`).
Value Interpreter::callAccessor(Object *fn, const Value &thisv, Args args, Object *home) {
    ScriptFunction *sf = dynamic_cast<ScriptFunction *>(fn);
    if (!sf || !home)
        return call(Value(fn), thisv, args);
    if (m_disabled || m_pending != Pending::None)
        return Value();
    return callNested(*sf, thisv, args, home);
}

// super(args) with an empty name calls the constructor of the prototype above the method's home,
// super.name(args) the method found from there; both keep `this`.
Value Interpreter::callSuper(Object *superObj, std::string_view name, Args args) {
    SuperObject *sup = static_cast<SuperObject *>(superObj);
    Object *base = sup->home ? sup->home->proto() : nullptr;
    Value fn;
    Object *home = nullptr;
    if (name.empty()) {
        fn = sup->home ? getMember(Value(sup->home), "__constructor__") : Value();
        home = base;
    } else if (base) {
        // The method runs one level above the caller's, wherever in the chain it was found: a
        // method inherited from further up sees its `super` from there.
        fn = getMember(Value(base), name);
        home = base;
    }
    Value thisv = sup->thisObj ? Value(sup->thisObj) : Value();
    ScriptFunction *sf = fn.isObject() ? dynamic_cast<ScriptFunction *>(fn.object()) : nullptr;
    if (!sf)
        return call(fn, thisv, args);
    return callNested(*sf, thisv, args, home);
}

} // namespace swf::avm1
