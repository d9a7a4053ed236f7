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

constexpr std::size_t kMaxPathName = 127;

// A name the player reads itself (this, _root, _levelN, length, ...): any case up to SWF 6, the
// exact spelling from SWF 7, where every name is case sensitive.
bool isKeyword(std::string_view name, std::string_view keyword, bool caseSensitive) {
    return caseSensitive ? name == keyword : iequals(name, keyword);
}

bool levelNumber(std::string_view s, int &n, bool caseSensitive) {
    if (s.size() <= 6 || !isKeyword(s.substr(0, 6), "_level", caseSensitive))
        return false;
    n = 0;
    for (char c : s.substr(6)) {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + (c - '0');
        if (n > 100000)
            return false;
    }
    return true;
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
// Paths

Object *Interpreter::resolvePathIn(Activation *act, std::string_view path, StageObject *base, int how) {
    const bool scopeFirst = how & kPathScopeFirst;
    if ((how & kPathOfVariable) && !variablePathValid(path))
        return nullptr;
    if (!base)
        base = m_host.levelClip(0);
    Object *cur = base;
    std::size_t i = 0;
    bool first = true;
    if (!path.empty() && path[0] == '/') {
        if (!base)
            return nullptr;
        cur = base->stageRoot();
        i = 1;
        first = false;
    }
    while (i < path.size()) {
        if (!cur)
            return nullptr;
        std::string_view elem;
        bool cut = false;
        if (path.compare(i, 2, "..") == 0) {
            elem = "..";
            i += 2;
        } else {
            // The player reads a name of the path into 127 characters: the rest of a longer
            // one is the next name.
            std::size_t j = i;
            while (j < path.size() && path[j] != '/' && path[j] != '.' && path[j] != ':' &&
                   j - i < kMaxPathName)
                ++j;
            cut = j - i == kMaxPathName && j < path.size() && path[j] != '/' && path[j] != '.' &&
                  path[j] != ':';
            elem = path.substr(i, j - i);
            i = j;
        }
        const bool slashNext = i < path.size() && path[i] == '/';
        if (i < path.size() && !cut)
            ++i; // separator
        if (elem.empty()) {
            if (slashNext && elem.data() != path.data())
                return nullptr; // "//": an empty name between slashes names nothing
            continue;
        }
        StageObject *s = cur->asStage();
        int lvl;
        const bool cs = m_heap.caseSensitive();
        if (elem == ".." || isKeyword(elem, "_parent", cs)) {
            cur = s ? static_cast<Object *>(s->scriptParent()) : nullptr;
        } else if (isKeyword(elem, "_root", cs)) {
            cur = s ? static_cast<Object *>(s->scriptRoot()) : nullptr;
        } else if (isKeyword(elem, "this", cs)) {
            if (first && act)
                cur = act->thisObj;
        } else if (isKeyword(elem, "_global", cs)) {
            cur = m_global;
        } else if (levelNumber(elem, lvl, cs)) {
            cur = m_host.levelClip(lvl);
        } else {
            Object *next = nullptr;
            bool found = false;
            if (first && act && scopeFirst)
                next = scopePathStart(*act, elem, found);
            if (!found && s)
                next = s->childByName(elem);
            if (!found && !next) {
                Value v = getMember(Value(cur), elem);
                next = v.object();
                if (!next && first && act)
                    next = lookupVariable(*act, elem).object();
            }
            cur = next;
        }
        // A slash path alone names a clip: every name on it must be one.
        if ((how & kPathClipsOnly) && cur && !cur->asStage())
            return nullptr;
        first = false;
    }
    return cur;
}

// The first name of the path of a "path:variable" is looked up along the scope chain: a with
// object or the locals may hold it, and a clip there offers its child of that name first.
Object *Interpreter::scopePathStart(Activation &act, std::string_view name, bool &found) {
    for (std::size_t i = act.scope.size(); i-- > 0;) {
        Object *o = scopeObject(act, i);
        if (!o)
            continue;
        if (act.scope[i]->asStage()) {
            if (StageObject *c = o->asStage() ? o->asStage()->childByName(name) : nullptr) {
                found = true;
                return c;
            }
        }
        if (hasProperty(o, name)) {
            found = true;
            return getMember(Value(o), name).object();
        }
    }
    return nullptr;
}

Object *Interpreter::resolvePath(std::string_view path, StageObject *base) {
    return resolvePathIn(m_current, path, base);
}

StageObject *Interpreter::resolveTarget(std::string_view path, StageObject *base) {
    Object *o = resolvePathIn(m_current, path, base);
    return o ? o->asStage() : nullptr;
}

// The variable of a path is after its last colon or dot, whatever stands around it ("a/.." is
// the variable "" of "a/.").
bool splitVariablePath(std::string_view s, std::string_view &path, std::string_view &var) {
    std::size_t k = s.find_last_of(":.");
    if (k == std::string_view::npos)
        return false;
    path = s.substr(0, k);
    var = s.substr(k + 1);
    return true;
}

// The paths GetVariable and SetVariable accept. Names are separated by '/', ':' or '.'; a leading
// '/' is the root. A path names nothing when: ".." follows a name or is followed by anything but
// '/' or ':'; a '/' or '.' follows another separator (or a '.' starts it); a '.' comes after a
// '/' or ".." (slash syntax has no dots); it ends in two separators; it has no name and no root.
bool variablePathValid(std::string_view p) {
    enum Kind { None, Name, Sep };
    const std::size_t n = p.size();
    const bool rooted = n > 0 && p[0] == '/';
    bool slashSyntax = rooted, hasName = false;
    Kind prev = rooted ? Sep : None, prevPrev = None;
    std::size_t i = rooted ? 1 : 0;
    auto add = [&](Kind k) {
        prevPrev = prev;
        prev = k;
    };
    auto isSep = [](char c) { return c == '/' || c == '.' || c == ':'; };
    while (i < n) {
        if (p.compare(i, 2, "..") == 0) {
            if (prev == Name)
                return false;
            i += 2;
            if (i < n && p[i] != '/' && p[i] != ':')
                return false;
            slashSyntax = hasName = true;
            add(Name);
        } else if (isSep(p[i])) {
            const char c = p[i++];
            if (c == '/')
                slashSyntax = true;
            if (c == '.' && slashSyntax)
                return false;
            if (c != ':' && prev != Name)
                return false;
            add(Sep);
        } else {
            while (i < n && !isSep(p[i]))
                ++i;
            hasName = true;
            add(Name);
        }
    }
    if (prev == Sep && prevPrev == Sep)
        return false;
    return hasName || rooted;
}

Value Interpreter::getVarPath(Activation &act, const PropName &name) {
    if (name.name && name.name->plain)
        return lookupVariable(act, name);
    std::string_view path, var;
    if (splitVariablePath(name, path, var)) {
        Object *o = resolvePathIn(&act, path, act.target ? act.target : act.baseClip,
                                  kPathOfVariable | kPathScopeFirst);
        if (!o)
            return Value();
        return getMember(Value(o), var);
    }
    if (name.text.find('/') != std::string_view::npos) {
        // A slash path is a clip; one that names none is a variable of that literal name.
        Object *o = resolvePathIn(&act, name, act.target ? act.target : act.baseClip,
                                  kPathOfVariable | kPathClipsOnly);
        return o ? Value(o) : lookupVariable(act, name);
    }
    return lookupVariable(act, name);
}

void Interpreter::setVarPath(Activation &act, const PropName &name, const Value &v) {
    std::string_view path, var;
    if (!(name.name && name.name->plain) && splitVariablePath(name, path, var)) {
        Object *o = resolvePathIn(&act, path, act.target ? act.target : act.baseClip,
                                  kPathOfVariable | kPathScopeFirst);
        if (o)
            setMember(Value(o), var, v);
        return;
    }
    assignVariable(act, name, v);
}

// `this` by name. A DefineFunction2 that preloads or suppresses `this` has no such variable:
// SWF 6 code then finds the `this` of the scope that defined the function, SWF 5 code nothing.
Value Interpreter::thisVariable(Activation &act) {
    using F = fmt::op::DefineFunction2;
    ScriptFunction *fn = act.fn;
    if (fn && fn->isFunction2 && (fn->flags & (F::PreloadThis | F::SuppressThis)))
        return fn->version >= 6 && fn->outerThis ? Value(fn->outerThis) : Value();
    return act.thisObj ? Value(act.thisObj) : Value();
}

// A target clip that was removed (and no clip took its path) leaves the variables of the root,
// as a SetTarget to a missing clip does.
Object *Interpreter::deadTargetScope(Activation &act) {
    return act.baseClip ? act.baseClip->stageRoot() : nullptr;
}

// The object a scope entry stands for now: a clip as the live clip of its path, the removed
// target clip as the root; null when the entry names nothing.
Object *Interpreter::scopeObject(Activation &act, std::size_t index) {
    Object *o = act.scope[index];
    if (!o)
        return nullptr;
    if (StageObject *s = o->asStage()) {
        o = liveClip(s);
        if (!o && static_cast<int>(index) == act.targetScope)
            o = deadTargetScope(act);
    }
    return o;
}

Value Interpreter::lookupVariable(Activation &act, const PropName &name, Object **holder) {
    if (!name.text.empty() && (name.text[0] == '_' || name.text[0] == 't' || name.text[0] == 'T')) {
        int lvl;
        const bool cs = m_heap.caseSensitive();
        if (isKeyword(name, "this", cs))
            return thisVariable(act);
        if (isKeyword(name, "_global", cs) && m_version >= 6)
            return Value(m_global);
        StageObject *t = act.target ? act.target : act.baseClip;
        if (isKeyword(name, "_root", cs))
            return t ? Value(static_cast<Object *>(t->scriptRoot())) : Value();
        if (isKeyword(name, "_parent", cs)) {
            StageObject *p = t ? t->scriptParent() : nullptr;
            return p ? Value(static_cast<Object *>(p)) : Value();
        }
        if (levelNumber(name, lvl, cs)) {
            // A variable of that name in the scopes below _global hides the level; a clip of that
            // name does not.
            if (Value v; findInScopes(act, name, v, holder, false))
                return v;
            StageObject *l = m_host.levelClip(lvl);
            return l ? Value(static_cast<Object *>(l)) : Value();
        }
    }
    Value v;
    if (findInScopes(act, name, v, holder, true))
        return v;
    // A name found nowhere goes to the __resolve function of the innermost scope that has one.
    for (auto it = act.scope.rbegin(); it != act.scope.rend(); ++it) {
        Object *o = *it;
        if (o && !o->asStage() && resolveMissing(o, name, Value(o), v))
            return v;
    }
    return Value();
}

bool Interpreter::findInScopes(Activation &act, const PropName &name, Value &out, Object **holder,
                               bool global) {
    for (std::size_t i = act.scope.size(); i-- > 0;) {
        Object *o = scopeObject(act, i);
        if (!o || (!global && o == m_global))
            continue;
        // Without _global (a level name) only properties count: a child clip is no variable then.
        if (global ? hasProperty(o, name) : (o->hasSpecial(name) || o->findVisible(name, m_version))) {
            if (holder)
                *holder = o;
            out = getMember(Value(o), name);
            return true;
        }
    }
    return false;
}

void Interpreter::assignVariable(Activation &act, const PropName &name, const Value &v) {
    // The outermost clip of the chain is the timeline; a clip further in was given to `with`
    // and, like any with object, only takes a variable it has.
    std::size_t timeline = act.scope.size();
    for (std::size_t i = 0; i < act.scope.size(); ++i)
        if (act.scope[i] && act.scope[i]->asStage()) {
            timeline = i;
            break;
        }
    for (std::size_t i = act.scope.size(); i-- > 0;) {
        StageObject *s = act.scope[i] ? act.scope[i]->asStage() : nullptr;
        Object *o = scopeObject(act, i);
        if (!o)
            continue;
        if (s && i != timeline && static_cast<int>(i) != act.targetScope)
            s = nullptr;
        if (s || o == m_global) {
            if (o == m_global)
                break;
            // Past the locals and with objects a variable is set on the current target, which
            // SetTarget may have moved away from the clip of the scope chain.
            if (act.fn && act.target && act.target != s)
                if (StageObject *t = liveClip(act.target))
                    o = t;
            setMember(Value(o), name, v);
            return;
        }
        // A with object or locals take the variable when it is their own; one they only
        // inherit is set further out.
        if (o->hasSpecial(name) || o->findOwn(name)) {
            setMember(Value(o), name, v);
            return;
        }
    }
    // No timeline in the chain: the innermost local scope gets it.
    Object *o = act.locals ? act.locals : (act.baseClip ? act.baseClip : nullptr);
    if (o)
        setMember(Value(o), name, v);
}

// `var name = v`: in a function a local of that literal name; in timeline code a path names the
// variable of another clip.
void Interpreter::defineLocal(Activation &act, const PropName &name, const Value &v) {
    if (act.locals == act.baseClip && name.text.find_first_of(":./") != std::string::npos)
        setVarPath(act, name, v);
    else if (act.locals)
        setMember(Value(act.locals), name, v);
}

Value Interpreter::getVariable(std::string_view path, StageObject *base) {
    Activation act;
    act.version = m_movieVersion;
    act.scope = {m_global, base};
    act.thisObj = base;
    act.baseClip = base;
    act.target = base;
    act.locals = base;
    int saved = m_version;
    m_version = m_movieVersion;
    Value v = getVarPath(act, path);
    m_version = saved;
    return v;
}

bool Interpreter::setVariable(std::string_view path, const Value &v, StageObject *base) {
    Activation act;
    act.version = m_movieVersion;
    act.scope = {m_global, base};
    act.thisObj = base;
    act.baseClip = base;
    act.target = base;
    act.locals = base;
    setVarPath(act, path, v);
    return true;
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

// ---------------------------------------------------------------------------------------------
// Calls

Value ScriptFunction::call(Interpreter &vm, const Value &thisv, Args args) {
    return vm.callScript(*this, thisv, args, vm.methodHome(thisv));
}

// A method's `super` is the prototype two levels above its `this`, wherever the method was found
// (and however it was called: as a member, by call or apply); `home` is the level between.
Object *Interpreter::methodHome(const Value &thisv) {
    switch (thisv.type()) {
    case Type::Object:
        return thisv.object()->proto();
    case Type::String:
        return m_protos.string;
    case Type::Number:
        return m_protos.number;
    case Type::Boolean:
        return m_protos.boolean;
    default:
        return nullptr;
    }
}

Value Interpreter::call(const Value &fn, const Value &thisv, Args args) {
    Object *f = fn.object();
    if (!f || !f->isFunction() || m_disabled || m_pending != Pending::None)
        return Value();
    if (!enterLevel())
        return Value();
    Value r = static_cast<FunctionObject *>(f)->call(*this, thisv, args);
    --m_depth;
    return r;
}

Value Interpreter::callMethod(const Value &obj, const PropName &name, Args args) {
    if (obj.isNullish())
        return Value();
    Value fn = getMember(obj, name);
    if (!fn.isObject() || !fn.object()->isFunction())
        return Value();
    return call(fn, obj, args);
}

Value Interpreter::construct(const Value &ctor, Args args) {
    Object *c = ctor.object();
    if (!c || !c->isFunction())
        return Value();
    FunctionObject *f = static_cast<FunctionObject *>(c);
    Value protoV = getMember(ctor, m_prototypeName);
    Object *obj = f->allocate(*this);
    if (obj) {
        if (protoV.isObject())
            obj->setProto(protoV.object());
    } else {
        // A constructor without a prototype object makes objects without one.
        obj = m_heap.make<Object>(protoV.isObject() ? protoV.object() : nullptr);
    }
    obj->setOwn(m_superConstructorName, ctor, kDontEnum | kSwf6);
    if (m_version <= 6 || !dynamic_cast<ScriptFunction *>(f))
        obj->setOwn(m_constructorName, ctor, kDontEnum);
    if (ScriptFunction *sf = dynamic_cast<ScriptFunction *>(f)) {
        callNested(*sf, Value(obj), args, protoV.object());
        return Value(obj);
    }
    Value r = call(ctor, Value(obj), args);
    if (r.isObject())
        return r;
    return Value(obj);
}

// A script function called one level deeper, as a method of `home`.
Value Interpreter::callNested(ScriptFunction &fn, const Value &thisv, Args args, Object *home) {
    if (!enterLevel())
        return Value();
    Value r = callScript(fn, thisv, args, home);
    --m_depth;
    return r;
}

Value Interpreter::callScript(ScriptFunction &fn, const Value &thisv, Args args, Object *home) {
    if (m_disabled || m_pending != Pending::None)
        return Value();
    Activation act;
    act.program = fn.program;
    act.version = fn.version;
    act.constants = fn.constants;
    act.fn = &fn;
    act.home = home;
    act.caller = m_current;
    Object *thisObj = thisv.object();
    if (!thisObj && !thisv.isNullish())
        thisObj = toObject(thisv);
    act.thisObj = thisObj;
    // SWF 6 functions belong to the clip that defined them; SWF 5 ones run on the clip of `this`
    // or else the caller's target.
    StageObject *clip = fn.definingClip;
    if (fn.version < 6) {
        if (thisObj && thisObj->asStage())
            clip = thisObj->asStage();
        else if (m_current && m_current->target)
            clip = m_current->target;
    } else if (!clip && thisObj && thisObj->asStage()) {
        clip = thisObj->asStage();
    }
    act.baseClip = clip;
    act.target = clip;

    ActivationObject *locals = takeActivation();
    act.locals = locals;
    act.scope = takeSpare(m_spareScopes);
    if (fn.version >= 6) {
        act.scope.reserve(fn.scope.size() + 2);
        act.scope.assign(fn.scope.begin(), fn.scope.end());
    } else {
        act.scope.reserve(4);
        act.scope.push_back(m_global);
        if (StageObject *t = act.target ? act.target : clip)
            act.scope.push_back(t);
    }
    act.scope.push_back(locals);
    locals->reserveOwn(fn.params.size() + 3);

    ArrayObject *arguments = nullptr;
    auto argumentsObj = [&]() {
        if (!arguments)
            arguments = makeArguments(args, &fn, m_current && m_current->fn ? m_current->fn : nullptr);
        return Value(static_cast<Object *>(arguments));
    };
    auto deferArguments = [&]() {
        locals->deferArguments(args, &fn, m_current && m_current->fn ? m_current->fn : nullptr);
    };
    Object *superObj = nullptr;
    auto superValue = [&]() {
        if (!superObj && home && fn.version >= 6)
            superObj = makeSuper(thisObj, home);
        return superObj ? Value(superObj) : Value();
    };

    std::vector<Value> regs = fn.isFunction2 ? takeSpare(m_spareArgs) : std::vector<Value>();
    if (fn.isFunction2) {
        // A function that asks for no registers uses the movie's four, as other code does.
        regs.resize(fn.registerCount);
        int r = 1;
        using F = fmt::op::DefineFunction2;
        auto put = [&](Value v) {
            if (r < static_cast<int>(regs.size()))
                regs[r] = std::move(v);
            ++r;
        };
        if (fn.flags & F::PreloadThis)
            put(thisObj ? Value(thisObj) : Value());
        if (fn.flags & F::PreloadArguments)
            put(argumentsObj());
        if (fn.flags & F::PreloadSuper)
            put(superValue());
        StageObject *base = clip;
        if (fn.flags & F::PreloadRoot)
            put(base ? Value(static_cast<Object *>(base->scriptRoot())) : Value());
        if (fn.flags & F::PreloadParent) {
            StageObject *p = base ? base->stageParent() : nullptr;
            if (p)
                put(Value(static_cast<Object *>(p)));
        }
        if (fn.flags & F::PreloadGlobal)
            put(Value(m_global));
        if (!(fn.flags & F::SuppressThis) && !(fn.flags & F::PreloadThis))
            locals->setOwn(m_thisName, thisObj ? Value(thisObj) : Value(), kDontEnum);
        if (!(fn.flags & F::SuppressArguments) && !(fn.flags & F::PreloadArguments))
            deferArguments();
        if (!(fn.flags & F::SuppressSuper) && !(fn.flags & F::PreloadSuper) && home && fn.version >= 6)
            locals->setOwn(m_superName, superValue(), kDontEnum);
        for (std::size_t i = 0; i < fn.params.size(); ++i) {
            Value a = i < args.size() ? args[i] : Value();
            if (fn.params[i].reg && fn.params[i].reg < regs.size())
                regs[fn.params[i].reg] = a;
            else
                locals->setOwn(fn.params[i].name, a);
        }
        // Without registers of its own the function uses the global ones.
        if (fn.registerCount > 0)
            act.regs = &regs;
    } else {
        locals->setOwn(m_thisName, thisObj ? Value(thisObj) : Value(), kDontEnum);
        deferArguments();
        if (home && fn.version >= 6)
            locals->setOwn(m_superName, superValue(), kDontEnum);
        for (std::size_t i = 0; i < fn.params.size(); ++i)
            locals->setOwn(fn.params[i].name, i < args.size() ? args[i] : Value());
    }

    int savedVersion = m_version;
    Activation *savedCurrent = m_current;
    m_version = fn.version;
    m_current = &act;
    std::size_t stackBase = m_stack.size();
    Value ret;
    Flow flow = execute(act, fn.begin, fn.end, ret);
    if (m_stack.size() > stackBase)
        m_stack.resize(stackBase);
    m_current = savedCurrent;
    m_version = savedVersion;
    if (!act.localsEscaped)
        releaseActivation(locals);
    recycle(std::move(act.scope), m_spareScopes);
    recycle(std::move(regs));
    if (flow == Flow::Return)
        return ret;
    return Value();
}

ArrayObject *Interpreter::makeArguments(Args args, Object *callee, Object *caller) {
    ArrayObject *a = newArray(std::vector<Value>(args.begin(), args.end()));
    a->setOwn("callee", callee ? Value(callee) : Value(), kDontEnum);
    a->setOwn("caller", caller ? Value(caller) : Value::null(), kDontEnum);
    return a;
}

bool ActivationObject::isArguments(std::string_view name) const {
    return name.size() == 9 && (caseSensitive() ? name == "arguments" : iequals(name, "arguments"));
}

bool ActivationObject::getSpecial(Interpreter &vm, std::string_view name, Value &) {
    if (m_argumentsPending && isArguments(name)) {
        m_argumentsPending = false;
        if (!findOwn(name))
            setOwn("arguments", Value(vm.makeArguments(m_args, m_callee, m_caller)), kDontEnum);
        m_args.clear();
    }
    return false;
}

bool ActivationObject::setSpecial(Interpreter &, std::string_view name, const Value &) {
    if (m_argumentsPending && isArguments(name)) {
        m_argumentsPending = false;
        m_args.clear();
    }
    return false;
}

bool ActivationObject::hasSpecial(std::string_view name) const {
    return m_argumentsPending && isArguments(name);
}

bool ActivationObject::removeSpecial(std::string_view name) {
    if (!m_argumentsPending || !isArguments(name))
        return false;
    m_argumentsPending = false;
    m_args.clear();
    return !findOwn(name); // a parameter of that name is removed as a plain local
}

void ActivationObject::markChildren(Heap &heap) {
    Object::markChildren(heap);
    for (const Value &v : m_args)
        heap.mark(v);
    heap.mark(m_callee);
    heap.mark(m_caller);
}

// Locals that no closure or value kept are reused by the next call, so that a call in a loop
// does not leave an object behind each time.
ActivationObject *Interpreter::takeActivation() {
    if (m_spareActivations.empty())
        return m_heap.make<ActivationObject>(nullptr);
    ActivationObject *o = m_spareActivations.back();
    m_spareActivations.pop_back();
    return o;
}

void Interpreter::releaseActivation(ActivationObject *o) {
    if (m_spareActivations.size() >= 64)
        return;
    o->reset();
    m_spareActivations.push_back(o);
}

StageObject *Interpreter::currentTarget() const {
    return m_current ? m_current->target : nullptr;
}

void Interpreter::runCode(const Code &code, StageObject *clip) {
    if (m_disabled || !code.program || !clip)
        return;
    // A frame's code run from a script (Call, a goto) is one more level of that script.
    const bool nested = m_current != nullptr;
    if (nested && !enterLevel())
        return;
    Activation act;
    act.program = code.program;
    act.version = code.version;
    act.scope = {m_global, clip};
    act.targetScope = 1;
    act.thisObj = clip;
    act.baseClip = clip;
    act.target = clip;
    act.locals = clip;
    act.caller = m_current;
    int savedVersion = m_version;
    Activation *savedCurrent = m_current;
    m_version = code.version;
    m_current = &act;
    std::size_t stackBase = m_stack.size();
    Value ret;
    Flow flow = execute(act, 0, code.program->size(), ret);
    if (flow == Flow::Throw || m_pending == Pending::Throw) {
        m_host.log("uncaught exception: " + toString(m_thrown));
        m_pending = Pending::None;
        m_thrown = Value();
    }
    if (m_pending == Pending::Abort && !savedCurrent)
        m_pending = Pending::None;
    if (!savedCurrent)
        m_deferredThrow = false;
    if (m_stack.size() > stackBase)
        m_stack.resize(stackBase);
    m_current = savedCurrent;
    m_version = savedVersion;
    if (nested)
        --m_depth;
}

// ---------------------------------------------------------------------------------------------
// Execution

void Interpreter::pushChecked(Value v) {
    if (m_stack.size() >= m_limits.maxStack) {
        abortScripts("stack overflow in an action list");
        return;
    }
    if (v.isString() && !allowString(v.string().size()))
        return;
    m_stack.push_back(std::move(v));
}

std::string Interpreter::decodeStr(const std::string &raw, int version) {
    return decodeCodeString(raw, version);
}

Interpreter::Flow Interpreter::execute(Activation &act, std::uint32_t begin, std::uint32_t end, Value &ret) {
    Flow f = execBlock(act, begin, end, ret);
    if (f == Flow::Jump)
        f = Flow::Next; // out of the function or the frame's code: its end
    if (m_pending == Pending::Abort)
        return Flow::Abort;
    if (m_pending == Pending::Throw)
        return Flow::Throw;
    return f;
}

StageObject *Interpreter::frameTarget(Activation &act, const Value &frameValue, std::string &frameOut) {
    // After a SetTarget to a missing clip, expression gotos act on the root as variables do.
    StageObject *t = act.target ? act.target : (act.baseClip ? act.baseClip->stageRoot() : nullptr);
    if (frameValue.isString()) {
        const std::string_view s = frameValue.string();
        std::size_t colon = s.rfind(':');
        if (colon != std::string::npos) {
            t = resolveTarget(s.substr(0, colon), act.target ? act.target : act.baseClip);
            frameOut = s.substr(colon + 1);
            return t;
        }
    }
    frameOut.clear();
    return t;
}

void Interpreter::doGoto(Activation &act, const Value &frame, bool play, int bias) {
    std::string label;
    StageObject *t = frameTarget(act, frame, label);
    if (!t)
        return;
    Value fv = frame;
    if (!label.empty() || (frame.isString() && frame.string().find(':') != std::string::npos))
        fv = Value(label);
    if (fv.isString()) {
        double n = stringToNumber(fv.string(), 6);
        if (!std::isnan(n) && n == std::trunc(n)) {
            t->gotoFrame(*this, static_cast<int>(n) + bias, play);
        } else {
            t->gotoLabel(*this, fv.string(), play);
        }
        return;
    }
    double n = toNumber(fv);
    if (std::isnan(n))
        return;
    t->gotoFrame(*this, static_cast<int>(n) + bias, play);
}

// The clip a GetProperty or SetProperty names: a clip value, or a path from the current target
// (empty: the current target itself).
StageObject *Interpreter::propertyTarget(Activation &act, const Value &tv) {
    if (tv.isObject() && tv.object()->asStage())
        return liveClip(tv.object()->asStage());
    std::string path = toString(tv);
    return path.empty() ? act.target : resolveTarget(path, act.target ? act.target : act.baseClip);
}

} // namespace swf::avm1
