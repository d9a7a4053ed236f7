// Paths and variables: slash and dot paths, the scope chain, and the variables they name.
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
// code from SWF 6 then finds the `this` of the scope that defined the function, SWF 5 code nothing.
Value Interpreter::thisVariable(Activation &act) {
    using F = fmt::op::DefineFunction2;
    // A call's `this` is a variable of its locals, so a parameter named `this` takes its place.
    if (act.fn && act.locals)
        if (const Property *p = act.locals->findOwn(m_thisName))
            return p->value;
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

} // namespace swf::avm1
