// Calls: script and native functions, constructors, the activation and its locals.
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

// Runs calls into script and native functions, builds objects for `new`, and runs a frame's code
// on a clip. `call`, `callMethod` and `construct` choose the function, its `this` and its `home`,
// and the nesting level is checked with `enterLevel` and given back through `m_depth`.
// `callScript` builds an `Activation` with its scope chain, a locals object, optional registers
// and `this`/`arguments`/`super`. It then swaps that activation and its SWF version into
// `m_current` and `m_version` around `execute`, and trims the operand stack back to where it
// started. Locals objects, scope vectors and register vectors go back to spare pools unless a
// closure kept the locals, and the locals object builds `arguments` only when the name is first
// read. The rest pushes checked values, decodes strings, and resolves the clips named by gotos and
// property actions.
Value ScriptFunction::call(Interpreter &vm, const Value &thisv, Args args) {
    return vm.callScript(*this, thisv, args, vm.methodHome(thisv));
}

// A method's `super` is the prototype two levels above its `this`, wherever the method was found
// (and however it was called: as a member, by call or apply); `home` is the level between.
Object *Interpreter::methodHome(const Value &thisv) {
    // For a primitive `this` the home is the matching built-in prototype, so a method called on
    // "abc" gets the string prototype. Null or undefined get no home, and so no `super`.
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
    // A non-function, a disabled interpreter, or a pending throw or abort gives undefined without
    // running anything.
    if (!f || !f->isFunction() || m_disabled || m_pending != Pending::None)
        return Value();
    // When the level cannot be entered, the call is skipped and `m_depth` is left as it was.
    // Otherwise the decrement below balances it.
    if (!enterLevel())
        return Value();
    Value r = static_cast<FunctionObject *>(f)->call(*this, thisv, args);
    --m_depth;
    return r;
}

Value Interpreter::callMethod(const Value &obj, const PropName &name, Args args) {
    // A null or undefined receiver gives undefined without any lookup.
    if (obj.isNullish())
        return Value();
    Value fn = getMember(obj, name);
    if (!fn.isObject() || !fn.object()->isFunction())
        return Value();
    // From SWF 7 a script method found on a prototype further up runs as a method of that
    // prototype: its `super` is the prototype above the one that holds it.
    if (m_version >= 7 && obj.isObject() && !obj.object()->asStage() && !asSuper(obj))
        if (ScriptFunction *sf = dynamic_cast<ScriptFunction *>(fn.object())) {
            // `holder` receives the object in the prototype chain that owns the visible property.
            Object *holder = nullptr;
            const Property *p = obj.object()->findVisible(name, m_version, &holder);
            // Only a plain data property further up the chain, holding this same function and not
            // already at the default home, moves the home. For example, with obj -> A.prototype ->
            // B.prototype and the method on B.prototype, the home is B.prototype instead of
            // A.prototype.
            if (p && !p->getter && holder && holder != obj.object() && p->value.object() == sf &&
                holder != methodHome(obj))
                return callNested(*sf, obj, args, holder);
        }
    // The default path runs with `home` taken from `methodHome(obj)`.
    return call(fn, obj, args);
}

Value Interpreter::construct(const Value &ctor, Args args) {
    Object *c = ctor.object();
    if (!c || !c->isFunction())
        return Value();
    FunctionObject *f = static_cast<FunctionObject *>(c);
    // The prototype is read before allocation, so a getter on `prototype` runs first.
    Value protoV = getMember(ctor, m_prototypeName);
    // `allocate` lets a native constructor supply its own object kind. A null result falls back to
    // a plain `Object`.
    Object *obj = f->allocate(*this);
    if (obj) {
        if (protoV.isObject())
            obj->setProto(protoV.object());
    } else {
        // A constructor without a prototype object makes objects without one.
        obj = m_heap.make<Object>(protoV.isObject() ? protoV.object() : nullptr);
    }
    // `__constructor__` is set in every version, flagged hidden from enumeration and SWF 6 only.
    obj->setOwn(m_superConstructorName, ctor, kDontEnum | kSwf6);
    // From SWF 7 an object knows its constructor only as __constructor__.
    if (m_version <= 6)
        obj->setOwn(m_constructorName, ctor, kDontEnum);
    // A script constructor runs with the prototype as its home, so `super` inside it is the
    // prototype's own prototype. Its return value is ignored and the new object is always the
    // result.
    if (ScriptFunction *sf = dynamic_cast<ScriptFunction *>(f)) {
        callNested(*sf, Value(obj), args, protoV.object());
        return Value(obj);
    }
    // A native constructor's result replaces the new object only when it is an object.
    Value r = call(ctor, Value(obj), args);
    if (r.isObject())
        return r;
    return Value(obj);
}

// A script function called one level deeper, as a method of `home`.
Value Interpreter::callNested(ScriptFunction &fn, const Value &thisv, Args args, Object *home) {
    // This mirrors `call`'s level guard but passes an explicit home instead of `methodHome`.
    if (!enterLevel())
        return Value();
    Value r = callScript(fn, thisv, args, home);
    --m_depth;
    return r;
}

Value Interpreter::callScript(ScriptFunction &fn, const Value &thisv, Args args, Object *home) {
    // Nothing runs while the interpreter is disabled or a throw or abort is pending.
    if (m_disabled || m_pending != Pending::None)
        return Value();
    Activation act;
    act.program = fn.program;
    act.version = fn.version;
    act.constants = fn.constants;
    act.fn = &fn;
    act.home = home;
    act.caller = m_current;
    // A primitive `this` is boxed with `toObject`. Null or undefined leave `thisObj` null.
    Object *thisObj = thisv.object();
    if (!thisObj && !thisv.isNullish())
        thisObj = toObject(thisv);
    act.thisObj = thisObj;
    // SWF 6 functions belong to the clip that defined them; SWF 5 ones run on the clip of `this`
    // or else the caller's target.
    StageObject *clip = fn.definingClip;
    // For example, a SWF 5 function called with a clip as `this` runs on that clip. Called any
    // other way, it runs on the caller's target if there is one, else on its defining clip.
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
    // SWF 6 and later reuse the scope chain captured at definition. SWF 5 gets only the global
    // object and the target clip.
    if (fn.version >= 6) {
        act.scope.reserve(fn.scope.size() + 2);
        act.scope.assign(fn.scope.begin(), fn.scope.end());
    } else {
        act.scope.reserve(4);
        act.scope.push_back(m_global);
        if (StageObject *t = act.target ? act.target : clip)
            act.scope.push_back(t);
    }
    // The locals object goes on top of the chain for every function version.
    act.scope.push_back(locals);
    // The extra three slots are for `this`, `arguments` and `super`.
    locals->reserveOwn(fn.params.size() + 3);

    ArrayObject *arguments = nullptr;
    // This builds the `arguments` array at most once per call and reuses it after that.
    auto argumentsObj = [&]() {
        if (!arguments)
            arguments = makeArguments(args, &fn, m_current && m_current->fn ? m_current->fn : nullptr);
        return Value(static_cast<Object *>(arguments));
    };
    // This hands the raw arguments to the locals object, which builds the array on the first read
    // of the name.
    auto deferArguments = [&]() {
        locals->deferArguments(args, &fn, m_current && m_current->fn ? m_current->fn : nullptr);
    };
    Object *superObj = nullptr;
    // A `super` object exists only for SWF 6 and later functions with a home, and it is built at
    // most once.
    auto superValue = [&]() {
        if (!superObj && home && fn.version >= 6)
            superObj = makeSuper(thisObj, home);
        return superObj ? Value(superObj) : Value();
    };

    std::vector<Value> regs = fn.isFunction2 ? takeSpare(m_spareArgs) : std::vector<Value>();
    if (fn.isFunction2) {
        // A function that asks for no registers uses the movie's four, as other code does.
        regs.resize(fn.registerCount);
        // Register 0 is never preloaded. Preloads fill from register 1 in this flag order: this,
        // arguments, super, _root, _parent, _global. For example, PreloadThis with PreloadGlobal
        // puts `this` in r1 and `_global` in r2. `put` drops a value past the register count but
        // still advances.
        int r = 1;
        using F = fmt::op::DefineFunction2;
        auto put = [&](Value v) {
            if (r < static_cast<int>(regs.size()))
                regs[r] = std::move(v);
            ++r;
        };
        // A suppressed `this` is not preloaded either; `arguments` is, suppressed or not.
        if ((fn.flags & F::PreloadThis) && !(fn.flags & F::SuppressThis))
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
            // `_parent` uses a register only when the base clip has a parent, so later preloads
            // shift down when it does not.
            if (p)
                put(Value(static_cast<Object *>(p)));
        }
        if (fn.flags & F::PreloadGlobal)
            put(Value(m_global));
        // Values that are neither preloaded nor suppressed become hidden locals instead.
        if (!(fn.flags & F::SuppressThis) && !(fn.flags & F::PreloadThis))
            locals->setOwn(m_thisName, thisObj ? Value(thisObj) : Value(), kDontEnum);
        if (!(fn.flags & F::SuppressArguments) && !(fn.flags & F::PreloadArguments))
            deferArguments();
        if (!(fn.flags & F::SuppressSuper) && !(fn.flags & F::PreloadSuper) && home && fn.version >= 6)
            locals->setOwn(m_superName, superValue(), kDontEnum);
        for (std::size_t i = 0; i < fn.params.size(); ++i) {
            Value a = i < args.size() ? args[i] : Value();
            // A parameter with register 0, or a register past the count, is stored as a named
            // local.
            if (fn.params[i].reg && fn.params[i].reg < regs.size())
                regs[fn.params[i].reg] = a;
            else
                locals->setOwn(fn.params[i].name, a);
        }
        // Without registers of its own the function uses the global ones.
        if (fn.registerCount > 0)
            act.regs = &regs;
    } else {
        // A plain function always gets `this` and a deferred `arguments`, plus `super` when it has
        // a home and is SWF 6 or later.
        locals->setOwn(m_thisName, thisObj ? Value(thisObj) : Value(), kDontEnum);
        deferArguments();
        if (home && fn.version >= 6)
            locals->setOwn(m_superName, superValue(), kDontEnum);
        for (std::size_t i = 0; i < fn.params.size(); ++i)
            locals->setOwn(fn.params[i].name, i < args.size() ? args[i] : Value());
    }

    // Version and activation are restored after `execute`, so the caller goes on under its own
    // version.
    int savedVersion = m_version;
    Activation *savedCurrent = m_current;
    m_version = fn.version;
    m_current = &act;
    std::size_t stackBase = m_stack.size();
    Value ret;
    Flow flow = execute(act, fn.begin, fn.end, ret);
    // This drops any values the function body left on the operand stack.
    if (m_stack.size() > stackBase)
        m_stack.resize(stackBase);
    m_current = savedCurrent;
    m_version = savedVersion;
    // Locals marked as escaped are still referenced elsewhere, so they are not recycled.
    if (!act.localsEscaped)
        releaseActivation(locals);
    recycle(std::move(act.scope), m_spareScopes);
    recycle(std::move(regs));
    // Only an explicit return gives a value. Falling off the end, a throw or an abort gives
    // undefined.
    if (flow == Flow::Return)
        return ret;
    return Value();
}

ArrayObject *Interpreter::makeArguments(Args args, Object *callee, Object *caller) {
    // `callee` is undefined when absent, while `caller` is null when there is no calling function.
    // Both are hidden from enumeration.
    ArrayObject *a = newArray(std::vector<Value>(args.begin(), args.end()));
    a->setOwn("callee", callee ? Value(callee) : Value(), kDontEnum);
    a->setOwn("caller", caller ? Value(caller) : Value::null(), kDontEnum);
    return a;
}

bool ActivationObject::isArguments(std::string_view name) const {
    // The length check rejects most names before the text is compared with or without case.
    return name.size() == 9 && (caseSensitive() ? name == "arguments" : iequals(name, "arguments"));
}

bool ActivationObject::getSpecial(Interpreter &vm, std::string_view name, Value &) {
    // The first read builds the array, unless a local of that name already exists, such as a
    // parameter called `arguments`. Returning false lets normal lookup then find the stored
    // property.
    if (m_argumentsPending && isArguments(name)) {
        m_argumentsPending = false;
        if (!findOwn(name))
            setOwn("arguments", Value(vm.makeArguments(m_args, m_callee, m_caller)), kDontEnum);
        m_args.clear();
    }
    return false;
}

bool ActivationObject::setSpecial(Interpreter &, std::string_view name, const Value &) {
    // Assigning to `arguments` cancels the deferred array, and the assignment then goes through as
    // an ordinary local.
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
    // The return value reports whether the pending arguments were the only thing of that name.
    return !findOwn(name); // a parameter of that name is removed as a plain local
}

void ActivationObject::markChildren(Heap &heap) {
    Object::markChildren(heap);
    // The pending raw arguments, callee and caller are kept alive until the array is built or
    // dropped.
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
    // The pool holds at most 64 locals objects. Past that, a released object is not reset or kept.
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
    // Frame code uses the clip itself as its locals, so its variables become clip variables.
    // `targetScope` is the clip's index in this two-entry chain.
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
    // An uncaught throw is logged and cleared at the frame level, so it does not reach later
    // frames.
    if (flow == Flow::Throw || m_pending == Pending::Throw) {
        m_host.log("uncaught exception: " + toString(m_thrown));
        m_pending = Pending::None;
        m_thrown = Value();
    }
    // An abort is cleared only at the outermost level, so a nested run still unwinds the scripts
    // above it.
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
    // Reaching the stack limit aborts every running script. A string that `allowString` refuses is
    // dropped without a push.
    if (m_stack.size() >= m_limits.maxStack) {
        abortScripts("stack overflow in an action list");
        return;
    }
    if (v.isString() && !allowString(v.string().size()))
        return;
    m_stack.push_back(std::move(v));
}

std::string Interpreter::decodeStr(const std::string &raw, int version) {
    return decodeCodeString(raw, version, m_codePage);
}

bool Interpreter::bytesInCodePage(int version) {
    // Before SWF 6 strings always use the code page. From SWF 6 they do only when
    // `System.useCodepage` is a plain data property that converts to true.
    if (version < 6)
        return true;
    const Property *system = m_global ? m_global->findOwn("System") : nullptr;
    Object *s = system ? system->value.object() : nullptr;
    const Property *use = s ? s->findOwn("useCodepage") : nullptr;
    return use && !use->getter && avm1::toBoolean(use->value, version);
}

Interpreter::Flow Interpreter::execute(Activation &act, std::uint32_t begin, std::uint32_t end, Value &ret) {
    Flow f = execBlock(act, begin, end, ret);
    // A jump that leaves the range just ends the block normally.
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
        // A "path:frame" string is split on its last colon. For example, "/a/b:5" targets "/a/b"
        // and frame "5".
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
    // After a split the frame part replaces the value, even when it is empty.
    if (!label.empty() || (frame.isString() && frame.string().find(':') != std::string::npos))
        fv = Value(label);
    if (fv.isString()) {
        // A numeric string with a whole value is a frame number plus `bias`, so "3" with bias 0
        // goes to frame 3. "3.5" or "intro" is treated as a label.
        double n = stringToNumber(fv.string(), 6);
        if (!std::isnan(n) && n == std::trunc(n)) {
            t->gotoFrame(*this, static_cast<int>(n) + bias, play);
        } else {
            t->gotoLabel(*this, fv.string(), play);
        }
        return;
    }
    double n = toNumber(fv);
    // A non-string frame that converts to NaN does nothing.
    if (std::isnan(n))
        return;
    t->gotoFrame(*this, static_cast<int>(n) + bias, play);
}

// The clip a GetProperty or SetProperty names: a clip value, or a path from the current target
// (empty: the current target itself).
StageObject *Interpreter::propertyTarget(Activation &act, const Value &tv) {
    // A clip value is passed through `liveClip` before use.
    if (tv.isObject() && tv.object()->asStage())
        return liveClip(tv.object()->asStage());
    std::string path = toString(tv);
    // A non-empty path is resolved from the current target, or from the base clip when there is no
    // target.
    return path.empty() ? act.target : resolveTarget(path, act.target ? act.target : act.baseClip);
}

} // namespace swf::avm1
