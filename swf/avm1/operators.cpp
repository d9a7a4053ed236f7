// The opcodes that compute values: operators, conversions, variables, members, objects, and the
// simple timeline actions.
#include "swf/avm1/exec.h"
#include "swf/avm1/names.h"
#include "swf/format/actions.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace swf::avm1 {

namespace fmt = swf::format;
using fmt::ActionCode;

// The operand order is function name on top, then the argument count with its arguments, which
// popArgs takes in one call. The result of the call is always pushed, so the stack grows by
// exactly one value.
std::optional<Interpreter::Flow> Interpreter::opCallFunction(Step &st) {
    Activation &act = st.act;
    Value nameV = pop();
    PooledArgs args = popArgs(pop());
    // A function found in the scope chain runs with the object it was found on as `this`
    // (a function's own locals included); otherwise with the current target.
    Value fn;
    Object *holder = nullptr;
    if (nameV.isObject()) {
        fn = nameV;
    } else {
        std::string buf;
        NameRef hold;
        PropName name = nameOperand(nameV, buf, hold);
        // A plain name, or text with none of ':', '.' or '/', goes through the scope chain so that
        // holder is filled in. A path such as "_root.f" or "/clip:f" goes through getVarPath and
        // leaves holder null, so `this` becomes the current target.
        if ((name.name && name.name->plain) || name.text.find_first_of(":./") == std::string::npos)
            fn = lookupVariable(act, name, &holder);
        else
            fn = getVarPath(act, name);
    }
    // A call by name that reaches a super object calls the superclass constructor, which is why
    // callSuper gets a default name here.
    if (SuperObject *sup = asSuper(fn)) {
        push(callSuper(sup, {}, args)); // super(...)
        return std::nullopt;
    }
    // The base clip stands in when no target is set, so `this` is a clip whenever the activation
    // has either one.
    StageObject *t = act.target ? act.target : act.baseClip;
    // The function's own locals object is about to be handed out as `this`, and localsEscaped
    // records that.
    if (holder && holder == act.locals && act.fn)
        act.localsEscaped = true; // `this` of the call
    // Precedence is the holder, then the target or base clip, then undefined.
    Value thisv = holder ? Value(holder) : t ? Value(static_cast<Object *>(t)) : Value();
    // A function called by name is no method: it has no `super`.
    if (auto *sf = fn.isObject() ? dynamic_cast<ScriptFunction *>(fn.object()) : nullptr)
        push(m_disabled ? Value() : callNested(*sf, thisv, args, nullptr));
    else
        push(call(fn, thisv, args));
    return std::nullopt;
}

// The constructor name is popped before the arguments and resolved as a path, so a dotted or
// slashed name reaches a constructor stored on another object.
std::optional<Interpreter::Flow> Interpreter::opNewObject(Step &st) {
    Activation &act = st.act;
    std::string name = toString(pop());
    PooledArgs args = popArgs(pop());
    Value ctor = getVarPath(act, name);
    push(construct(ctor, args));
    return std::nullopt;
}

// The opcode variant tested below constructs instead of calling, and it shares the same operand
// order: name, then object, then the argument count with its arguments.
std::optional<Interpreter::Flow> Interpreter::opCallMethod(Step &st) {
    const fmt::Action &a = st.a;
    Value nameV = pop();
    Value obj = pop();
    PooledArgs args = popArgs(pop());
    std::string buf;
    NameRef hold;
    // An undefined name becomes an empty name over buf. Empty text then means the object itself is
    // the function or constructor.
    PropName name = nameV.isUndefined() ? PropName(buf) : nameOperand(nameV, buf, hold);
    if (a.code == 0x53) {
        Value ctor = name.text.empty() ? obj : getMember(obj, name);
        push(construct(ctor, args));
        return std::nullopt;
    }
    // A method called on a super object runs the superclass's method of that name against the
    // current `this`, through callSuper.
    if (SuperObject *sup = asSuper(obj)) {
        push(callSuper(sup, name, args));
        return std::nullopt;
    }
    if (name.text.empty()) {
        // An object called directly, with an empty name, gets undefined as `this`.
        push(call(obj, Value(), args));
    } else {
        push(callMethod(obj, name, args));
    }
    return std::nullopt;
}

// This handler returns Flow::Next instead of nullopt, which hands control back to the dispatcher.
std::optional<Interpreter::Flow> Interpreter::opEnd(Step &) {
    return Flow::Next;
}

// The timeline actions here act on act.target only. Unlike CallFunction they do not fall back to
// the base clip, so with no target they do nothing.
std::optional<Interpreter::Flow> Interpreter::opNextFrame(Step &st) {
    Activation &act = st.act;
    if (act.target)
        act.target->nextFrame();
    return std::nullopt;
}

std::optional<Interpreter::Flow> Interpreter::opPreviousFrame(Step &st) {
    Activation &act = st.act;
    if (act.target)
        act.target->prevFrame();
    return std::nullopt;
}

std::optional<Interpreter::Flow> Interpreter::opPlay(Step &st) {
    Activation &act = st.act;
    if (act.target)
        act.target->play();
    return std::nullopt;
}

std::optional<Interpreter::Flow> Interpreter::opStop(Step &st) {
    Activation &act = st.act;
    if (act.target)
        act.target->stop();
    return std::nullopt;
}

std::optional<Interpreter::Flow> Interpreter::opStopSounds(Step &) {
    m_host.stopSounds();
    return std::nullopt;
}

std::optional<Interpreter::Flow> Interpreter::opToggleQuality(Step &) {
    return std::nullopt;
}

// Both operands are always converted to numbers and never concatenated: "3" and "4" give 7, and a
// string that is not numeric gives NaN.
std::optional<Interpreter::Flow> Interpreter::opAdd(Step &) {
    Value bv = pop(), xv = pop();
    double x = toNumber(xv), b = toNumber(bv);
    push(Value(x + b));
    return std::nullopt;
}

std::optional<Interpreter::Flow> Interpreter::opSubtract(Step &) {
    Value bv = pop(), xv = pop();
    double x = toNumber(xv), b = toNumber(bv);
    push(Value(x - b));
    return std::nullopt;
}

std::optional<Interpreter::Flow> Interpreter::opMultiply(Step &) {
    Value bv = pop(), xv = pop();
    double x = toNumber(xv), b = toNumber(bv);
    push(Value(x * b));
    return std::nullopt;
}

// Before SWF 5, division by zero pushes the string "#ERROR#". From SWF 5 on, IEEE division gives
// Infinity, -Infinity, or NaN for 0/0.
std::optional<Interpreter::Flow> Interpreter::opDivide(Step &st) {
    const int ver = st.act.version;
    Value bv = pop(), xv = pop();
    double x = toNumber(xv), b = toNumber(bv);
    if (b == 0 && ver <= 4)
        push(Value("#ERROR#"));
    else
        push(Value(x / b));
    return std::nullopt;
}

// Converts the top operand first, unlike Add.
std::optional<Interpreter::Flow> Interpreter::opEquals(Step &) {
    double b = toNumber(pop()), x = toNumber(pop());
    push(Value(x == b));
    return std::nullopt;
}

// A NaN on either side makes `<` false, and a boolean is pushed. Less2 pushes undefined in that
// case.
std::optional<Interpreter::Flow> Interpreter::opLess(Step &) {
    Value bv = pop(), xv = pop();
    double x = toNumber(xv), b = toNumber(bv);
    push(Value(x < b));
    return std::nullopt;
}

// Both operands are popped and converted before combining, so there is no short-circuit:
// conversion runs for the top operand even when the lower one decides the result.
std::optional<Interpreter::Flow> Interpreter::opAnd(Step &) {
    bool b = toBoolean(pop()), x = toBoolean(pop());
    push(Value(x && b));
    return std::nullopt;
}

std::optional<Interpreter::Flow> Interpreter::opOr(Step &) {
    bool b = toBoolean(pop()), x = toBoolean(pop());
    push(Value(x || b));
    return std::nullopt;
}

std::optional<Interpreter::Flow> Interpreter::opNot(Step &) {
    bool x = toBoolean(pop());
    push(Value(!x));
    return std::nullopt;
}

// The comparison is by std::string bytes, so strings are compared in UTF-8 byte order, and the
// empty string is less than any other.
std::optional<Interpreter::Flow> Interpreter::opStringEquals(Step &) {
    std::string b = toString(pop()), x = toString(pop());
    push(Value(x == b));
    return std::nullopt;
}

std::optional<Interpreter::Flow> Interpreter::opStringLess(Step &) {
    std::string b = toString(pop()), x = toString(pop());
    push(Value(x < b));
    return std::nullopt;
}

std::optional<Interpreter::Flow> Interpreter::opStringGreater(Step &) {
    std::string b = toString(pop()), x = toString(pop());
    push(Value(x > b));
    return std::nullopt;
}

// One opcode variant measures the string through stringLength with the SWF version. The other
// counts UTF-16 code units, so a character outside the BMP counts as 2.
std::optional<Interpreter::Flow> Interpreter::opStringLength(Step &st) {
    const fmt::Action &a = st.a;
    const int ver = st.act.version;
    std::string s = toString(pop());
    std::size_t n = a.code == 0x14 ? stringLength(s, ver) : toUtf16(s).size();
    push(Value(static_cast<double>(n)));
    return std::nullopt;
}

// The operands, top first, are count, 1-based index, and string, and the work is done in UTF-16
// units. Example: "hello" with index 2 and count 3 gives start 1 and n 3, so the result is "ell".
// An index of 0 or less acts as 1. A start past the end clamps to the length and yields "". A
// negative or oversized count takes the rest of the string.
std::optional<Interpreter::Flow> Interpreter::opStringExtract(Step &) {
    int count = toInt32(pop());
    int index = toInt32(pop());
    std::u16string u = toUtf16(toString(pop()));
    int len = static_cast<int>(u.size());
    int start = std::max(index, 1) - 1;
    if (start > len)
        start = len;
    int n = (count < 0 || count > len - start) ? len - start : count;
    push(Value(fromUtf16(u.substr(start, n))));
    return std::nullopt;
}

std::optional<Interpreter::Flow> Interpreter::opPop(Step &) {
    pop();
    return std::nullopt;
}

std::optional<Interpreter::Flow> Interpreter::opToInteger(Step &) {
    push(Value(static_cast<double>(toInt32(pop()))));
    return std::nullopt;
}

// The name may be a path, which getVarPath resolves against the scope chain and the clip tree.
std::optional<Interpreter::Flow> Interpreter::opGetVariable(Step &st) {
    Activation &act = st.act;
    Value nameV = pop();
    std::string buf;
    NameRef hold;
    push(getVarPath(act, nameOperand(nameV, buf, hold)));
    return std::nullopt;
}

// The value is on top and the name below it. The name may be a path naming a variable on another
// clip.
std::optional<Interpreter::Flow> Interpreter::opSetVariable(Step &st) {
    Activation &act = st.act;
    Value v = pop();
    Value nameV = pop();
    std::string buf;
    NameRef hold;
    setVarPath(act, nameOperand(nameV, buf, hold), v);
    return std::nullopt;
}

// The variant with a text operand takes its path from the action itself, and an empty path or a
// missing operand resets to the base clip. The stack variant accepts a clip, undefined, or
// anything else converted to a path string.
std::optional<Interpreter::Flow> Interpreter::opSetTarget2(Step &st) {
    Activation &act = st.act;
    const fmt::Action &a = st.a;
    const int ver = st.act.version;
    StageObject *t = nullptr;
    bool reset = false;
    if (a.code == 0x8B) {
        auto *op = std::get_if<fmt::op::Text>(&a.operands);
        std::string path = op ? decodeStr(op->text, ver) : std::string();
        if (path.empty())
            reset = true;
        else
            t = resolveTarget(path, act.baseClip);
    } else {
        Value v = pop();
        // A clip reference is re-resolved through the dotPath of its live clip. A clip that
        // reaches nothing leaves t null with reset false, so "Target not found" is logged.
        if (v.isObject() && v.object()->asStage()) {
            // A clip is found again by its path: a same-named clip at a lower depth wins.
            if (StageObject *live = liveClip(v.object()->asStage()))
                t = resolveTarget(live->dotPath(), act.baseClip);
        } else if (v.isUndefined() && ver <= 6) {
            reset = true;
        } else {
            std::string path = toString(v);
            if (path.empty())
                reset = true;
            else
                t = resolveTarget(path, act.baseClip);
        }
    }
    // Every reset ends on the base clip. A path that resolves to nothing leaves the target null
    // and logs the miss.
    if (reset)
        t = act.baseClip;
    if (!t && !reset)
        m_host.log("Target not found");
    act.target = t;
    // A negative targetScope means the scope chain has no slot for the target. When the target is
    // null, the slot gets the base clip's stage root so the chain keeps an object there.
    if (act.targetScope >= 0)
        act.scope[act.targetScope] = t ? t : (act.baseClip ? act.baseClip->stageRoot() : nullptr);
    return std::nullopt;
}

// The top operand is converted first. The lower operand forms the left side of the result.
std::optional<Interpreter::Flow> Interpreter::opStringAdd(Step &) {
    const Value bv = pop();
    const Value b = bv.isString() ? bv : Value(toString(bv));
    const Value xv = pop();
    push(Value::concat(xv.isString() ? xv : Value(toString(xv)), b.string()));
    return std::nullopt;
}

// The property is chosen by an integer index. With no resolvable target the result is undefined.
std::optional<Interpreter::Flow> Interpreter::opGetProperty(Step &st) {
    Activation &act = st.act;
    int index = toInt32(pop());
    Value tv = pop();
    StageObject *t = propertyTarget(act, tv);
    push(t ? t->getProperty(*this, index) : Value());
    return std::nullopt;
}

// The value is on top, then the index, then the target. A target that cannot be resolved makes the
// assignment do nothing.
std::optional<Interpreter::Flow> Interpreter::opSetProperty(Step &st) {
    Activation &act = st.act;
    Value v = pop();
    int index = toInt32(pop());
    Value tv = pop();
    StageObject *t = propertyTarget(act, tv);
    if (t)
        t->setProperty(*this, index, v);
    return std::nullopt;
}

// The operands, top first, are depth, new name, and source. The source is either a clip object or
// a path resolved from the current target, or from the base clip when there is none.
std::optional<Interpreter::Flow> Interpreter::opCloneSprite(Step &st) {
    Activation &act = st.act;
    int depth = toInt32(pop());
    std::string name = toString(pop());
    Value src = pop();
    StageObject *s = src.isObject() && src.object()->asStage()
                         ? src.object()->asStage()
                         : resolveTarget(toString(src), act.target ? act.target : act.baseClip);
    if (s)
        m_host.cloneSprite(*this, s, name, depth);
    return std::nullopt;
}

std::optional<Interpreter::Flow> Interpreter::opRemoveSprite(Step &st) {
    Activation &act = st.act;
    Value src = pop();
    StageObject *s = src.isObject() && src.object()->asStage()
                         ? src.object()->asStage()
                         : resolveTarget(toString(src), act.target ? act.target : act.baseClip);
    if (s)
        m_host.removeSprite(*this, s);
    return std::nullopt;
}

// Undefined is spelled out here directly, so the output does not depend on toString's handling of
// undefined.
std::optional<Interpreter::Flow> Interpreter::opTrace(Step &) {
    Value v = pop();
    m_host.trace(v.isUndefined() ? std::string("undefined") : toString(v));
    return std::nullopt;
}

// Four bound values are popped only when the constrain flag is true. Otherwise bounds stays
// unfilled and a null pointer is passed instead.
std::optional<Interpreter::Flow> Interpreter::opStartDrag(Step &) {
    const Value target = pop();
    const bool lock = toBoolean(pop());
    double bounds[4];
    const bool bounded = toBoolean(pop());
    if (bounded) {
        // Pushed left, top, right, bottom: popped the other way round.
        for (int i = 3; i >= 0; --i)
            bounds[i] = toNumber(pop());
    }
    StageObject *s = nullptr;
    // Any object operand is used only as a clip: an object that is not a clip leaves s null and is
    // not resolved through its string.
    if (Object *o = target.object())
        s = o->asStage();
    else
        s = resolveTarget(toString(target), currentTarget());
    if (s)
        m_host.startDrag(*this, s, lock, bounded ? bounds : nullptr);
    return std::nullopt;
}

std::optional<Interpreter::Flow> Interpreter::opEndDrag(Step &) {
    m_host.stopDrag(*this);
    return std::nullopt;
}

// The thrown value and the pending state are stored before Flow::Throw is returned, so the
// dispatcher finds them when it unwinds.
std::optional<Interpreter::Flow> Interpreter::opThrow(Step &) {
    m_thrown = pop();
    m_pending = Pending::Throw;
    return Flow::Throw;
}

// The constructor is below the object on the stack. A failed check pushes null, not undefined.
std::optional<Interpreter::Flow> Interpreter::opCastOp(Step &) {
    Value obj = pop();
    Value ctor = pop();
    push(instanceOf(obj, ctor.object()) ? obj : Value::null());
    return std::nullopt;
}

std::optional<Interpreter::Flow> Interpreter::opImplementsOp(Step &) {
    pop();
    int n = toInt32(pop());
    for (int i = 0; i < n && !m_stack.empty(); ++i)
        pop();
    return std::nullopt;
}

// A limit of zero or less gives 0. Otherwise the result is m_rng() % max, so a limit of 10 gives
// an integer from 0 to 9.
std::optional<Interpreter::Flow> Interpreter::opRandomNumber(Step &) {
    int max = toInt32(pop());
    push(Value(max <= 0 ? 0.0 : static_cast<double>(m_rng() % static_cast<unsigned>(max))));
    return std::nullopt;
}

// The result is the first UTF-16 code unit, and an empty string gives 0.
std::optional<Interpreter::Flow> Interpreter::opCharToAscii(Step &) {
    std::u16string u = toUtf16(toString(pop()));
    push(Value(u.empty() ? 0.0 : static_cast<double>(u[0])));
    return std::nullopt;
}

std::optional<Interpreter::Flow> Interpreter::opMBCharToAscii(Step &st) {
    const std::string s = toString(pop());
    const std::u16string u = toUtf16(s);
    // In SWF 5 a double-byte character of a multibyte code page has the code of its two bytes.
    if (st.act.version < 6 && m_codePage.multibyte() && !u.empty() && u[0] > 0xFF) {
        const auto lead = static_cast<unsigned char>(s[0]);
        const std::size_t len = std::min<std::size_t>(lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4, s.size());
        const std::vector<std::uint8_t> b = m_codePage.encode(std::string_view(s).substr(0, len));
        if (b.size() == 2) {
            push(Value(static_cast<double>((b[0] << 8) | b[1])));
            return std::nullopt;
        }
    }
    // Everything else, including SWF 6 and later, single-byte code pages and characters at or
    // below 0xFF, gives the first UTF-16 code unit.
    push(Value(u.empty() ? 0.0 : static_cast<double>(u[0])));
    return std::nullopt;
}

std::optional<Interpreter::Flow> Interpreter::opAsciiToChar(Step &st) {
    // The code is converted to an unsigned 32-bit integer before any range test.
    const std::uint32_t code = toUint32(toNumber(pop()));
    // In SWF 5 the code of two bytes that make a character of a multibyte code page gives it.
    if (st.a.code == 0x37 && st.act.version < 6 && m_codePage.multibyte() && code > 0xFF && code <= 0xFFFF) {
        const std::uint8_t b[] = {static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code)};
        if (auto text = m_codePage.decodeExact(b)) {
            push(Value(std::move(*text)));
            return std::nullopt;
        }
    }
    push(Value(charFromCode(code, st.act.version, st.a.code == 0x37)));
    return std::nullopt;
}

// The host timer is floored, so the script sees whole milliseconds.
std::optional<Interpreter::Flow> Interpreter::opGetTime(Step &) {
    push(Value(std::floor(m_host.timerMs())));
    return std::nullopt;
}

// The name is popped before the object. A non-object operand hands deleteMember whatever object()
// gives for it.
std::optional<Interpreter::Flow> Interpreter::opDelete(Step &) {
    std::string name = toString(pop());
    Value obj = pop();
    push(Value(deleteMember(obj.object(), name)));
    return std::nullopt;
}

// The scope chain is walked from its last entry toward the first, and only the first scope that
// owns the name or treats it as special is asked to delete. The result is false when no scope owns
// it.
std::optional<Interpreter::Flow> Interpreter::opDelete2(Step &st) {
    Activation &act = st.act;
    std::string name = toString(pop());
    bool done = false;
    // The first scope that holds the name itself loses it; one that inherits it is passed over
    // (a prototype never loses a member this way).
    for (auto it = act.scope.rbegin(); it != act.scope.rend() && !done; ++it)
        if (*it && ((*it)->hasSpecial(name) || (*it)->findOwn(name))) {
            push(Value(deleteMember(*it, name)));
            done = true;
        }
    if (!done)
        push(Value(false));
    return std::nullopt;
}

// The value is on top of the name. Inside a function, defineLocal puts the variable in the
// activation's locals.
std::optional<Interpreter::Flow> Interpreter::opDefineLocal(Step &st) {
    Activation &act = st.act;
    Value v = pop();
    Value nameV = pop();
    std::string buf;
    NameRef hold;
    PropName name = nameOperand(nameV, buf, hold);
    // Timeline code has no locals: `var` sets the variable as an assignment does, on a with
    // object that has it or else the current target.
    if (!act.fn) {
        setVarPath(act, name, v);
        return std::nullopt;
    }
    defineLocal(act, name, v);
    return std::nullopt;
}

// The name is declared without a value. An existing variable keeps its value, so a second `var x`
// leaves x unchanged.
std::optional<Interpreter::Flow> Interpreter::opDefineLocal2(Step &st) {
    Activation &act = st.act;
    std::string name = toString(pop());
    // In timeline code, where the locals are the base clip, a name with a path character is split
    // into path and variable. The variable is created undefined on the clip the path reaches, but
    // only if that clip lacks it.
    if (act.locals == act.baseClip && name.find_first_of(":./") != std::string::npos) {
        std::string_view path, var;
        // With no path part the variable goes on the current target. When the target is null,
        // nothing is created.
        Object *o = act.target;
        if (splitVariablePath(name, path, var) && !path.empty())
            o = resolvePathIn(&act, path, act.target ? act.target : act.baseClip);
        if (o && !hasProperty(o, var))
            setMember(Value(o), var, Value());
    } else if (act.locals && !act.locals->findOwn(name) && !act.locals->hasSpecial(name)) {
        setMember(Value(act.locals), name, Value());
    }
    return std::nullopt;
}

// The popped value is handed to the caller through st.ret, and Flow::Return ends the activation.
std::optional<Interpreter::Flow> Interpreter::opReturn(Step &st) {
    Value &ret = st.ret;
    ret = pop();
    return Flow::Return;
}

// std::fmod keeps the sign of the dividend: -7 % 3 gives -1, 7 % -3 gives 1, and any x % 0 gives
// NaN.
std::optional<Interpreter::Flow> Interpreter::opModulo(Step &) {
    Value bv = pop(), xv = pop();
    double x = toNumber(xv), b = toNumber(bv);
    push(Value(std::fmod(x, b)));
    return std::nullopt;
}

// The count and elements that popArgs takes become the new array's values.
std::optional<Interpreter::Flow> Interpreter::opInitArray(Step &) {
    PooledArgs el = popArgs(pop());
    push(Value(static_cast<Object *>(newScriptArray(std::move(el.values)))));
    return std::nullopt;
}

std::optional<Interpreter::Flow> Interpreter::opInitObject(Step &) {
    // A negative count becomes 0, and the count is capped at (stack size + 1) / 2 pairs. For
    // example, a count of 5 with 4 values left on the stack gives 2 pairs.
    std::size_t n = static_cast<std::size_t>(std::max(0, toInt32(pop())));
    n = std::min(n, (m_stack.size() + 1) / 2);
    Object *o = newScriptObject();
    // Each pair is popped value first, then name. With a repeated name, the deeper pair, the one
    // pushed earlier, is set last and wins.
    for (std::size_t i = 0; i < n; ++i) {
        Value v = pop();
        std::string name = toString(pop());
        setMember(Value(o), name, v);
    }
    push(Value(o));
    return std::nullopt;
}

// typeName gives the basic type. Objects are refined further into "movieclip", "object" or
// "function".
std::optional<Interpreter::Flow> Interpreter::opTypeOf(Step &) {
    Value v = pop();
    const char *t = typeName(v.type());
    if (v.isObject()) {
        Object *o = v.object();
        if (StageObject *s = o->asStage()) {
            // A removed object is what its path names now; naming nothing, it counts as a clip.
            StageObject *live = liveClip(s);
            t = !live || live->isTimeline() ? "movieclip" : "object";
        } else if (o->isFunction())
            t = "function";
    }
    push(Value(t));
    return std::nullopt;
}

// The result is the dot path of the clip the reference reaches now. A non-clip operand, or a clip
// that reaches nothing, gives undefined.
std::optional<Interpreter::Flow> Interpreter::opTargetPath(Step &) {
    Value v = pop();
    if (v.isObject() && v.object()->asStage()) {
        StageObject *s = liveClip(v.object()->asStage());
        push(s ? Value(s->dotPath()) : Value());
    } else {
        push(Value());
    }
    return std::nullopt;
}

// One opcode variant takes a variable name and resolves it with getVarPath; the other takes the
// object itself.
std::optional<Interpreter::Flow> Interpreter::opEnumerate(Step &st) {
    Activation &act = st.act;
    const fmt::Action &a = st.a;
    Value v = pop();
    Object *o = nullptr;
    if (a.code == 0x46)
        o = getVarPath(act, toString(v)).object();
    else
        o = v.object();
    // Undefined is pushed first as the end marker, then each key, so a loop pops keys until it
    // meets undefined. An operand that is not an object, or a clip that reaches nothing, leaves
    // only the marker.
    push(Value());
    if (o) {
        if (StageObject *s = o->asStage())
            o = liveClip(s);
        if (o)
            for (auto &k : enumerate(o))
                push(Value(k));
    }
    return std::nullopt;
}

std::optional<Interpreter::Flow> Interpreter::opAdd2(Step &st) {
    Value b = pop(), x = pop();
    push(add(x, b, st.act.version));
    return std::nullopt;
}

// From SWF 6, Date operands pass true as toPrimitive's second argument; all other cases pass
// false. If either primitive is a string the result is concatenation, so 1 and "2" give "12";
// otherwise it is numeric addition, so 1 and true give 2.
Value Interpreter::add(const Value &x, const Value &b, int version) {
    bool dateB = b.isObject() && b.object()->className() == "Date";
    bool dateX = x.isObject() && x.object()->className() == "Date";
    // The operand on top of the stack is converted first. An object that valueOf leaves an
    // object is concatenated by its string, or else added as a number (valueOf runs again).
    Value pb = toPrimitive(b, dateB && version >= 6, false);
    Value px = toPrimitive(x, dateX && version >= 6, false);
    if (px.isString() || pb.isString()) {
        // The top operand's text first; a string on the left grows in place (Value::concat).
        const Value right = pb.isString() ? pb : Value(toString(pb));
        return Value::concat(px.isString() ? px : Value(toString(px)), right.string());
    }
    return Value(toNumber(px) + toNumber(pb));
}

// The variant tested here swaps the operands, computing x > b as b < x with the same conversion
// rules.
std::optional<Interpreter::Flow> Interpreter::opLess2(Step &st) {
    const fmt::Action &a = st.a;
    Value b = pop(), x = pop();
    if (a.code == 0x67)
        std::swap(b, x);
    push(less(x, b));
    return std::nullopt;
}

// The result is a boolean or, when either number is NaN, undefined. Two empty strings compare
// false, and "a" against "" compares true.
Value Interpreter::less(const Value &x, const Value &b) {
    // An object that valueOf leaves an object (a clip aside) is less than nothing and nothing is
    // less than it: the comparison ends there, the other operand unconverted.
    auto unordered = [](const Value &p) { return p.isObject() && !p.object()->asStage(); };
    Value px = toPrimitive(x, false, false);
    Value pb = unordered(px) ? Value() : toPrimitive(b, false, false);
    if (unordered(px) || unordered(pb))
        return Value(false);
    if (px.isString() && pb.isString()) {
        // The empty string orders after every other one here (StringLess orders it first).
        const std::string_view l = px.string(), r = pb.string();
        return Value(l.empty() || r.empty() ? r.empty() && !l.empty() : l < r);
    }
    double nx = toNumber(px), nb = toNumber(pb);
    if (std::isnan(nx) || std::isnan(nb))
        return Value();
    return Value(nx < nb);
}

// A true return means the clip rules decided and the answer is in equal. A false return leaves
// equal untouched, and the caller must compare by other rules.
bool Interpreter::compareClips(const Value &x, const Value &b, bool &equal) {
    StageObject *sx = x.isObject() ? x.object()->asStage() : nullptr;
    StageObject *sb = b.isObject() ? b.object()->asStage() : nullptr;
    if (!sx && !sb)
        return false;
    if (sx && sb) {
        // Two references to clips are equal when they reach the same clip now; two that reach
        // none (removed, nothing at their path) are equal too.
        equal = sx == sb || liveClip(sx) == liveClip(sb);
        return true;
    }
    // A clip, even one that reaches nothing, is never undefined or null.
    if ((sx ? b : x).isNullish()) {
        equal = false;
        return true;
    }
    return false;
}

// r is set on every branch. The first branch is empty because compareClips writes r itself.
std::optional<Interpreter::Flow> Interpreter::opEquals2(Step &st) {
    const int ver = st.act.version;
    Value b = pop(), x = pop();
    bool r;
    // From SWF 6 an object against an object is the same one or not; against a clip (which is
    // its own primitive) the other is converted.
    if (compareClips(x, b, r)) {
    } else if (x.isObject() && !x.object()->asStage() && b.isObject() && !b.object()->asStage() && ver >= 6) {
        r = x.object() == b.object();
    } else {
        // The operand on top of the stack is converted first.
        Value pb = b.isObject() ? toPrimitive(b, false, false) : b;
        Value px = x.isObject() ? toPrimitive(x, false, false) : x;
        auto unconverted = [](const Value &p) { return p.isObject() && !p.object()->asStage(); };
        if (unconverted(px) && unconverted(pb)) {
            r = px.object() == pb.object();
        } else {
            // An object that valueOf leaves an object is unequal to anything else; before SWF 6
            // it is taken as a number first (valueOf runs again).
            bool asNumber = false;
            if (unconverted(px) && ver < 6) {
                px = Value(toNumber(x));
                asNumber = true;
            }
            if (unconverted(pb) && ver < 6) {
                pb = Value(toNumber(b));
                asNumber = true;
            }
            // Such a number that is NaN equals nothing, another NaN neither.
            r = asNumber && ((px.isNumber() && std::isnan(px.number())) ||
                             (pb.isNumber() && std::isnan(pb.number())))
                    ? false
                    : looseEqualsPrimitive(px, pb, ver);
        }
    }
    push(Value(r));
    return std::nullopt;
}

// The clip rules from compareClips come first. All other values go to strictEquals, with no
// conversion.
std::optional<Interpreter::Flow> Interpreter::opStrictEquals(Step &) {
    Value b = pop(), x = pop();
    bool r;
    push(Value(compareClips(x, b, r) ? r : strictEquals(x, b)));
    return std::nullopt;
}

std::optional<Interpreter::Flow> Interpreter::opToNumber(Step &) {
    push(Value(toNumber(pop())));
    return std::nullopt;
}

std::optional<Interpreter::Flow> Interpreter::opToString(Step &) {
    push(Value(toString(pop())));
    return std::nullopt;
}

// An empty stack duplicates undefined, so exactly one value is always pushed.
std::optional<Interpreter::Flow> Interpreter::opPushDuplicate(Step &) {
    Value v = m_stack.empty() ? Value() : m_stack.back();
    push(v);
    return std::nullopt;
}

std::optional<Interpreter::Flow> Interpreter::opStackSwap(Step &) {
    Value b = pop(), x = pop();
    push(b);
    push(x);
    return std::nullopt;
}

// The name is on top of the object. The name operand may be a number or string, which nameOperand
// turns into a property name.
std::optional<Interpreter::Flow> Interpreter::opGetMember(Step &) {
    Value name = pop();
    Value obj = pop();
    std::string buf;
    NameRef hold;
    push(getMember(obj, nameOperand(name, buf, hold)));
    return std::nullopt;
}

std::optional<Interpreter::Flow> Interpreter::opSetMember(Step &) {
    Value v = pop();
    Value name = pop();
    Value obj = pop();
    std::string buf;
    NameRef hold;
    setMember(obj, nameOperand(name, buf, hold), v, true);
    return std::nullopt;
}

// The operand is converted to a number first, so "5" gives 6 and a non-numeric string gives NaN.
std::optional<Interpreter::Flow> Interpreter::opIncrement(Step &) {
    push(Value(toNumber(pop()) + 1));
    return std::nullopt;
}

std::optional<Interpreter::Flow> Interpreter::opDecrement(Step &) {
    push(Value(toNumber(pop()) - 1));
    return std::nullopt;
}

// The constructor is on top, the object below. A non-object constructor is passed as whatever
// object() gives for it.
std::optional<Interpreter::Flow> Interpreter::opInstanceOf(Step &) {
    Value ctor = pop();
    Value obj = pop();
    push(Value(instanceOf(obj, ctor.object())));
    return std::nullopt;
}

// Both operands are converted to 32-bit integers, and the result is stored as a double. For
// example, -1 & 255 gives 255.
std::optional<Interpreter::Flow> Interpreter::opBitAnd(Step &) {
    std::int32_t b = toInt32(pop()), x = toInt32(pop());
    push(Value(static_cast<double>(x & b)));
    return std::nullopt;
}

std::optional<Interpreter::Flow> Interpreter::opBitOr(Step &) {
    std::int32_t b = toInt32(pop()), x = toInt32(pop());
    push(Value(static_cast<double>(x | b)));
    return std::nullopt;
}

std::optional<Interpreter::Flow> Interpreter::opBitXor(Step &) {
    std::int32_t b = toInt32(pop()), x = toInt32(pop());
    push(Value(static_cast<double>(x ^ b)));
    return std::nullopt;
}

std::optional<Interpreter::Flow> Interpreter::opBitLShift(Step &) {
    std::int32_t b = toInt32(pop()), x = toInt32(pop());
    // The shift count uses its low 5 bits only, so 33 acts as 1. The shift is done unsigned and
    // then reinterpreted as signed, so 1 << 31 gives -2147483648.
    push(Value(static_cast<double>(static_cast<std::int32_t>(static_cast<std::uint32_t>(x) << (b & 31)))));
    return std::nullopt;
}

std::optional<Interpreter::Flow> Interpreter::opBitRShift(Step &) {
    std::int32_t b = toInt32(pop()), x = toInt32(pop());
    // The shift keeps the sign, so -8 >> 1 gives -4. Again only the low 5 bits of the count are
    // used.
    push(Value(static_cast<double>(x >> (b & 31))));
    return std::nullopt;
}

std::optional<Interpreter::Flow> Interpreter::opBitURShift(Step &) {
    std::int32_t b = toInt32(pop());
    // The left operand is read as unsigned 32 bits, so -1 >>> 1 gives 2147483647, while -1 >>> 0
    // stays -1.
    std::uint32_t x = toUint32(toNumber(pop()));
    // A shift by nothing leaves the signed value.
    if ((b & 31) == 0)
        push(Value(static_cast<double>(static_cast<std::int32_t>(x))));
    else
        push(Value(static_cast<double>(x >> (b & 31))));
    return std::nullopt;
}

std::optional<Interpreter::Flow> Interpreter::opExtends(Step &) {
    Value super = pop();
    Value sub = pop();
    // The subclass's prototype is replaced by a new object made from the superclass's prototype,
    // so members on the old prototype are no longer reached through it. __constructor__ is stored
    // with kDontEnum | kSwf6. If either operand is not an object, nothing changes.
    if (sub.isObject() && super.isObject()) {
        Object *p = m_heap.make<Object>(getMember(super, "prototype").object());
        p->setOwn("__constructor__", super, kDontEnum | kSwf6);
        setMember(sub, "prototype", Value(p));
    }
    return std::nullopt;
}
} // namespace swf::avm1
