// The dispatch table of the opcodes, the loop that runs a block of code, and the opcodes of control
// flow: frames and URLs, registers, Push, jumps, function definitions, with and try.
#include "swf/avm1/exec.h"
#include "swf/avm1/names.h"
#include "swf/format/actions.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace swf::avm1 {

namespace fmt = swf::format;
using fmt::ActionCode;

// The name an operand value gives: a string as it is, with its interned record when it has one;
// anything else as its text in `buf`.
PropName Interpreter::nameOperand(const Value &v, std::string &buf, NameRef &hold) {
    // A value that already carries an interned record becomes a name directly, with no text
    // conversion and no table lookup.
    if (v.name())
        return PropName::of(v);
    // A non-string value is converted once into the caller's buf, and the name is built from buf;
    // a string value uses its own text and leaves buf untouched.
    PropName p = v.isString() ? PropName(v.string()) : PropName(buf = toString(v));
    // A name made by the script: found in the table once, so that the lookups along the chains
    // compare records. A name no slot has is looked up as text.
    if (Name *n = m_heap.names().find(p.text)) {
        // hold takes the found record as a NameRef, so the caller keeps it referenced while p.name
        // is in use; when no record is found, hold is not touched and p.name stays unset.
        hold = NameRef(n);
        p.name = n;
    }
    return p;
}

// Opcode byte to handler table, built once on first call. The immediately-invoked lambda fills a
// function-local static, which the language initialises only once even with concurrent callers.
const Interpreter::Dispatch &Interpreter::dispatch() {
    static const Dispatch table = [] {
        // Value-initialisation leaves every code without an entry as a null pointer, which
        // execBlock treats as an unknown action and skips.
        Dispatch t{};
        t[std::size_t(ActionCode::CallFunction)] = &Interpreter::opCallFunction;
        t[std::size_t(ActionCode::NewObject)] = &Interpreter::opNewObject;
        t[std::size_t(ActionCode::CallMethod)] = &Interpreter::opCallMethod;
        // Where two codes share a handler, any difference between them must come from the handler
        // reading the action's code or operands.
        t[std::size_t(ActionCode::NewMethod)] = &Interpreter::opCallMethod;
        t[std::size_t(ActionCode::End)] = &Interpreter::opEnd;
        t[std::size_t(ActionCode::NextFrame)] = &Interpreter::opNextFrame;
        t[std::size_t(ActionCode::PreviousFrame)] = &Interpreter::opPreviousFrame;
        t[std::size_t(ActionCode::Play)] = &Interpreter::opPlay;
        t[std::size_t(ActionCode::Stop)] = &Interpreter::opStop;
        t[std::size_t(ActionCode::StopSounds)] = &Interpreter::opStopSounds;
        t[std::size_t(ActionCode::ToggleQuality)] = &Interpreter::opToggleQuality;
        t[std::size_t(ActionCode::EndDrag)] = &Interpreter::opEndDrag;
        t[std::size_t(ActionCode::Add)] = &Interpreter::opAdd;
        t[std::size_t(ActionCode::Subtract)] = &Interpreter::opSubtract;
        t[std::size_t(ActionCode::Multiply)] = &Interpreter::opMultiply;
        t[std::size_t(ActionCode::Divide)] = &Interpreter::opDivide;
        t[std::size_t(ActionCode::Equals)] = &Interpreter::opEquals;
        t[std::size_t(ActionCode::Less)] = &Interpreter::opLess;
        t[std::size_t(ActionCode::And)] = &Interpreter::opAnd;
        t[std::size_t(ActionCode::Or)] = &Interpreter::opOr;
        t[std::size_t(ActionCode::Not)] = &Interpreter::opNot;
        t[std::size_t(ActionCode::StringEquals)] = &Interpreter::opStringEquals;
        t[std::size_t(ActionCode::StringLess)] = &Interpreter::opStringLess;
        t[std::size_t(ActionCode::StringGreater)] = &Interpreter::opStringGreater;
        t[std::size_t(ActionCode::StringLength)] = &Interpreter::opStringLength;
        t[std::size_t(ActionCode::MBStringLength)] = &Interpreter::opStringLength;
        t[std::size_t(ActionCode::StringExtract)] = &Interpreter::opStringExtract;
        t[std::size_t(ActionCode::MBStringExtract)] = &Interpreter::opStringExtract;
        t[std::size_t(ActionCode::Pop)] = &Interpreter::opPop;
        t[std::size_t(ActionCode::ToInteger)] = &Interpreter::opToInteger;
        t[std::size_t(ActionCode::GetVariable)] = &Interpreter::opGetVariable;
        t[std::size_t(ActionCode::SetVariable)] = &Interpreter::opSetVariable;
        t[std::size_t(ActionCode::SetTarget2)] = &Interpreter::opSetTarget2;
        t[std::size_t(ActionCode::SetTarget)] = &Interpreter::opSetTarget2;
        t[std::size_t(ActionCode::StringAdd)] = &Interpreter::opStringAdd;
        t[std::size_t(ActionCode::GetProperty)] = &Interpreter::opGetProperty;
        t[std::size_t(ActionCode::SetProperty)] = &Interpreter::opSetProperty;
        t[std::size_t(ActionCode::CloneSprite)] = &Interpreter::opCloneSprite;
        t[std::size_t(ActionCode::RemoveSprite)] = &Interpreter::opRemoveSprite;
        t[std::size_t(ActionCode::Trace)] = &Interpreter::opTrace;
        t[std::size_t(ActionCode::StartDrag)] = &Interpreter::opStartDrag;
        t[std::size_t(ActionCode::Throw)] = &Interpreter::opThrow;
        t[std::size_t(ActionCode::CastOp)] = &Interpreter::opCastOp;
        t[std::size_t(ActionCode::ImplementsOp)] = &Interpreter::opImplementsOp;
        t[std::size_t(ActionCode::RandomNumber)] = &Interpreter::opRandomNumber;
        t[std::size_t(ActionCode::CharToAscii)] = &Interpreter::opCharToAscii;
        t[std::size_t(ActionCode::MBCharToAscii)] = &Interpreter::opMBCharToAscii;
        t[std::size_t(ActionCode::AsciiToChar)] = &Interpreter::opAsciiToChar;
        t[std::size_t(ActionCode::MBAsciiToChar)] = &Interpreter::opAsciiToChar;
        t[std::size_t(ActionCode::GetTime)] = &Interpreter::opGetTime;
        t[std::size_t(ActionCode::Delete)] = &Interpreter::opDelete;
        t[std::size_t(ActionCode::Delete2)] = &Interpreter::opDelete2;
        t[std::size_t(ActionCode::DefineLocal)] = &Interpreter::opDefineLocal;
        t[std::size_t(ActionCode::DefineLocal2)] = &Interpreter::opDefineLocal2;
        t[std::size_t(ActionCode::Return)] = &Interpreter::opReturn;
        t[std::size_t(ActionCode::Modulo)] = &Interpreter::opModulo;
        t[std::size_t(ActionCode::InitArray)] = &Interpreter::opInitArray;
        t[std::size_t(ActionCode::InitObject)] = &Interpreter::opInitObject;
        t[std::size_t(ActionCode::TypeOf)] = &Interpreter::opTypeOf;
        t[std::size_t(ActionCode::TargetPath)] = &Interpreter::opTargetPath;
        t[std::size_t(ActionCode::Enumerate)] = &Interpreter::opEnumerate;
        t[std::size_t(ActionCode::Enumerate2)] = &Interpreter::opEnumerate;
        t[std::size_t(ActionCode::Add2)] = &Interpreter::opAdd2;
        t[std::size_t(ActionCode::Less2)] = &Interpreter::opLess2;
        // Less2 and Greater run the same handler, which gets the action and can read its code.
        t[std::size_t(ActionCode::Greater)] = &Interpreter::opLess2;
        t[std::size_t(ActionCode::Equals2)] = &Interpreter::opEquals2;
        t[std::size_t(ActionCode::StrictEquals)] = &Interpreter::opStrictEquals;
        t[std::size_t(ActionCode::ToNumber)] = &Interpreter::opToNumber;
        t[std::size_t(ActionCode::ToString)] = &Interpreter::opToString;
        t[std::size_t(ActionCode::PushDuplicate)] = &Interpreter::opPushDuplicate;
        t[std::size_t(ActionCode::StackSwap)] = &Interpreter::opStackSwap;
        t[std::size_t(ActionCode::GetMember)] = &Interpreter::opGetMember;
        t[std::size_t(ActionCode::SetMember)] = &Interpreter::opSetMember;
        t[std::size_t(ActionCode::Increment)] = &Interpreter::opIncrement;
        t[std::size_t(ActionCode::Decrement)] = &Interpreter::opDecrement;
        t[std::size_t(ActionCode::InstanceOf)] = &Interpreter::opInstanceOf;
        t[std::size_t(ActionCode::BitAnd)] = &Interpreter::opBitAnd;
        t[std::size_t(ActionCode::BitOr)] = &Interpreter::opBitOr;
        t[std::size_t(ActionCode::BitXor)] = &Interpreter::opBitXor;
        t[std::size_t(ActionCode::BitLShift)] = &Interpreter::opBitLShift;
        t[std::size_t(ActionCode::BitRShift)] = &Interpreter::opBitRShift;
        t[std::size_t(ActionCode::BitURShift)] = &Interpreter::opBitURShift;
        t[std::size_t(ActionCode::Extends)] = &Interpreter::opExtends;
        t[std::size_t(ActionCode::GotoFrame)] = &Interpreter::opGotoFrame;
        t[std::size_t(ActionCode::GetURL)] = &Interpreter::opGetURL;
        t[std::size_t(ActionCode::GetURL2)] = &Interpreter::opGetURL2;
        t[std::size_t(ActionCode::StoreRegister)] = &Interpreter::opStoreRegister;
        t[std::size_t(ActionCode::ConstantPool)] = &Interpreter::opConstantPool;
        t[std::size_t(ActionCode::WaitForFrame)] = &Interpreter::opWaitForFrame;
        t[std::size_t(ActionCode::WaitForFrame2)] = &Interpreter::opWaitForFrame;
        t[std::size_t(ActionCode::GoToLabel)] = &Interpreter::opGoToLabel;
        t[std::size_t(ActionCode::GotoFrame2)] = &Interpreter::opGotoFrame2;
        t[std::size_t(ActionCode::Call)] = &Interpreter::opCall;
        t[std::size_t(ActionCode::Push)] = &Interpreter::opPush;
        t[std::size_t(ActionCode::Jump)] = &Interpreter::opJump;
        // opJump reads a.code to decide whether a condition is popped before branching.
        t[std::size_t(ActionCode::If)] = &Interpreter::opJump;
        t[std::size_t(ActionCode::DefineFunction)] = &Interpreter::opDefineFunction;
        t[std::size_t(ActionCode::DefineFunction2)] = &Interpreter::opDefineFunction;
        t[std::size_t(ActionCode::With)] = &Interpreter::opWith;
        t[std::size_t(ActionCode::Try)] = &Interpreter::opTry;
        return t;
    }();
    return table;
}

// Runs the actions in [begin, end) of the activation's program, from start when given (a With body
// resumed at a branch target) or from begin. It returns Flow::Next on running off the end or on a
// malformed action, or the Flow a handler returns. Before each action it checks pending throw or
// abort, the step budget and the disabled flag.
Interpreter::Flow Interpreter::execBlock(Activation &act, std::uint32_t begin, std::uint32_t end, Value &ret,
                                         std::optional<std::uint32_t> start) {
    Program &program = *act.program;
    // Decoding happens the first time a program runs. The full maxDecodedBytes is passed while the
    // running total is below it, else 0. With a limit of 1000 and 900 bytes already decoded, 1000
    // is passed (not the 100 left); with 1200 already decoded, 0 is passed.
    if (!program.decoded())
        m_decodedBytes +=
            program.decode(m_decodedBytes < m_limits.maxDecodedBytes ? m_limits.maxDecodedBytes : 0,
                           &m_heap.names(), m_codePage);
    const std::vector<std::uint8_t> &bytes = program.bytes();
    // Clamping end keeps both the loop bound and the span within the data, even when a caller's
    // block size claims more bytes than exist.
    if (end > bytes.size())
        end = static_cast<std::uint32_t>(bytes.size());
    // The span starts at offset 0, not begin, so pc stays an absolute offset into bytes; ending it
    // at end keeps decodeAction from reading past this block.
    std::span<const std::uint8_t> code(bytes.data(), end);
    const Dispatch &table = dispatch();
    std::uint32_t pc = start.value_or(begin);
    // index is the position of pc's pre-decoded record, or npos when pc starts no known record
    // (for example, after a jump into the middle of one).
    std::size_t index = program.find(pc);
    fmt::Action scratch;
    while (pc < end) {
        // A throw or abort raised by an earlier action or by a nested call stops the block before
        // another action runs; Throw travels up to the nearest opTry.
        if (m_pending != Pending::None)
            return m_pending == Pending::Abort ? Flow::Abort : Flow::Throw;
        if (budgetExceeded()) {
            stopScripts(kSlowScript);
            return Flow::Abort;
        }
        if (m_disabled)
            return Flow::Abort;
        // The pre-decoded record is preferred; scratch is used only when there is none or it does
        // not fit this block.
        const Program::Op *op = index != Program::npos ? &program.op(index) : nullptr;
        // A record that runs past its block (or one a jump reached in the middle) is read here.
        if (op && op->action.next() > end)
            op = nullptr;
        if (!op) {
            // A malformed action ends the block as though it had run off its end: the rest of the
            // block is not run and the caller carries on.
            if (auto err = fmt::decodeAction(code, pc, scratch)) {
                m_host.log("malformed action at offset " + std::to_string(err->offset) + ": " + err->what);
                return Flow::Next;
            }
        }
        const fmt::Action &a = op ? op->action : scratch;
        // next starts as the offset after this action; handlers may move it through Step to
        // branch, to skip a function body, or to skip a With or Try statement.
        std::uint32_t next = a.next();
        if (auto h = table[a.code]) {
            Step step{act, a, op, begin, end, next, ret};
            // A handler returns a Flow to end this block with it, or nullopt to go on at next.
            if (std::optional<Flow> f = (this->*h)(step))
                return *f;
            if (m_pending != Pending::None)
                return m_pending == Pending::Abort ? Flow::Abort : Flow::Throw;
        } // unknown actions are skipped
        // After a straight step or a jump inside the block, the record for the new pc is looked
        // up, from the current index when there is one, else by offset alone.
        index = index != Program::npos ? program.after(index, next) : program.find(next);
        pc = next;
    }
    return Flow::Next;
}

// The operand frame is zero-based and gotoFrame receives it plus one, so operand 0 goes to frame
// 1; nothing happens without a target or without GotoFrame operands.
std::optional<Interpreter::Flow> Interpreter::opGotoFrame(Step &st) {
    Activation &act = st.act;
    const fmt::Action &a = st.a;
    auto *op = std::get_if<fmt::op::GotoFrame>(&a.operands);
    if (act.target && op)
        act.target->gotoFrame(*this, op->frame + 1, false);
    return std::nullopt;
}

std::optional<Interpreter::Flow> Interpreter::opGetURL(Step &st) {
    Activation &act = st.act;
    const fmt::Action &a = st.a;
    const int ver = st.act.version;
    auto *op = std::get_if<fmt::op::GetURL>(&a.operands);
    // Both strings are decoded for the activation's version; flags are always 0 here, unlike
    // GetURL2.
    if (op)
        m_host.requestUrl(*this, act.target, decodeStr(op->url, ver), decodeStr(op->target, ver), 0);
    return std::nullopt;
}

std::optional<Interpreter::Flow> Interpreter::opGetURL2(Step &st) {
    Activation &act = st.act;
    const fmt::Action &a = st.a;
    // The target is on top of the stack and the URL under it, so a script pushes the URL first.
    Value target = pop();
    Value url = pop();
    auto *op = std::get_if<fmt::op::GetURL2>(&a.operands);
    // Both values are popped and the request is made even without GetURL2 operands, in which case
    // flags are 0.
    m_host.requestUrl(*this, act.target, toString(url), toString(target), op ? op->flags : 0);
    return std::nullopt;
}

// Copies the top of the stack into a register without popping it; an empty stack stores undefined.
std::optional<Interpreter::Flow> Interpreter::opStoreRegister(Step &st) {
    Activation &act = st.act;
    const fmt::Action &a = st.a;
    auto *op = std::get_if<fmt::op::StoreRegister>(&a.operands);
    if (!op)
        return std::nullopt;
    Value v = m_stack.empty() ? Value() : m_stack.back();
    // A function with registers of its own has those alone; other code has the four global ones.
    if (act.regs) {
        // An index past the function's register count is ignored: with 3 registers, register 5 is
        // not written.
        if (op->reg < act.regs->size())
            (*act.regs)[op->reg] = v;
    } else if (op->reg < 4) {
        m_globalRegs[op->reg] = v;
    }
    return std::nullopt;
}

// A record decoded with a prebuilt pool is shared as is; otherwise a pool is built from the
// operand strings. Replacing act.constants affects later Push actions in this activation and
// functions defined after this point.
std::optional<Interpreter::Flow> Interpreter::opConstantPool(Step &st) {
    if (st.op && st.op->pool) {
        st.act.constants = st.op->pool;
        return std::nullopt;
    }
    auto *op = std::get_if<fmt::op::ConstantPool>(&st.a.operands);
    auto pool = std::make_shared<std::vector<Value>>();
    if (op)
        for (const std::string &str : op->strings)
            pool->push_back(Value(decodeStr(str, st.act.version)));
    st.act.constants = std::move(pool);
    return std::nullopt;
}

std::optional<Interpreter::Flow> Interpreter::opWaitForFrame(Step &st) {
    const fmt::Action &a = st.a;
    // Every frame is loaded: never skip.
    if (a.code == 0x8D)
        pop();
    return std::nullopt;
}

std::optional<Interpreter::Flow> Interpreter::opGoToLabel(Step &st) {
    Activation &act = st.act;
    const fmt::Action &a = st.a;
    const int ver = st.act.version;
    auto *op = std::get_if<fmt::op::Text>(&a.operands);
    // The label is decoded for the activation's version; without a target or Text operands nothing
    // happens.
    if (act.target && op)
        act.target->gotoLabel(*this, decodeStr(op->text, ver), false);
    return std::nullopt;
}

std::optional<Interpreter::Flow> Interpreter::opGotoFrame2(Step &st) {
    Activation &act = st.act;
    const fmt::Action &a = st.a;
    auto *op = std::get_if<fmt::op::GotoFrame2>(&a.operands);
    // The frame value is popped before the operands are checked, so the stack shrinks by one even
    // when there are no GotoFrame2 operands.
    Value frame = pop();
    if (op)
        doGoto(act, frame, op->play, op->sceneBias ? *op->sceneBias : 0);
    return std::nullopt;
}

std::optional<Interpreter::Flow> Interpreter::opCall(Step &st) {
    Activation &act = st.act;
    Value frame = pop();
    std::string label;
    // frameTarget resolves the popped value to a clip and may fill label; when it leaves label
    // empty, the popped value itself goes to callFrame.
    StageObject *t = frameTarget(act, frame, label);
    if (t)
        t->callFrame(*this, label.empty() ? frame : Value(label));
    return std::nullopt;
}

std::optional<Interpreter::Flow> Interpreter::opPush(Step &st) {
    // An action without Push operands pushes nothing.
    auto *op = std::get_if<fmt::op::Push>(&st.a.operands);
    if (!op)
        return std::nullopt;
    const Activation &act = st.act;
    // Values kept by the program for this record are indexed by operand position: kept[i] stands
    // for operand i.
    const Value *kept = st.op ? act.program->values(*st.op) : nullptr;
    // A record marked simplePush needs no activation state, so its kept values are pushed as they
    // are without looking at the operands.
    if (kept && st.op->simplePush) {
        for (std::uint32_t i = 0; i < st.op->valueCount; ++i)
            push(kept[i]);
        return std::nullopt;
    }
    for (std::size_t i = 0; i < op->values.size(); ++i) {
        const fmt::PushValue &pv = op->values[i];
        using T = fmt::PushValue::Type;
        switch (pv.type) {
        case T::Register:
            // Inside a function with its own registers only those are read; other code reads the
            // four global ones. Any index out of range pushes undefined, so register 4 outside
            // such a function gives undefined.
            if (act.regs)
                push(pv.index < act.regs->size() ? (*act.regs)[pv.index] : Value());
            else if (pv.index < 4)
                push(m_globalRegs[pv.index]);
            else
                push(Value());
            break;
        case T::Constant8:
        case T::Constant16:
            // Constants come from the pool in effect at this point of the activation. With no
            // pool, or an index past its size, undefined is pushed: a pool of 3 and index 3 give
            // undefined.
            if (act.constants && pv.index < act.constants->size())
                push((*act.constants)[pv.index]);
            else
                push(Value());
            break;
        case T::String:
            // A string operand uses its kept value when there is one; otherwise it is decoded now
            // for the activation's version.
            push(kept ? kept[i] : Value(decodeStr(pv.string, act.version)));
            break;
        case T::Float:
        case T::Double:
        case T::Integer:
            // All three numeric operand kinds are read from pv.number.
            push(Value(pv.number));
            break;
        case T::Null:
            push(Value::null());
            break;
        case T::Undefined:
            push(Value());
            break;
        case T::Boolean:
            // A boolean operand keeps its value in pv.index; any nonzero value is true.
            push(Value(pv.index != 0));
            break;
        }
    }
    return std::nullopt;
}

std::optional<Interpreter::Flow> Interpreter::opJump(Step &st) {
    const fmt::Action &a = st.a;
    std::uint32_t &next = st.next;
    const std::uint32_t begin = st.begin;
    const std::uint32_t end = st.end;
    auto *op = std::get_if<fmt::op::Branch>(&a.operands);
    // An action with no Branch operands still pops its condition but never moves next.
    bool take = true;
    if (a.code == 0x9D)
        take = toBoolean(pop());
    if (take && op) {
        // The target is measured from the end of this action and computed in 64 bits so that a
        // negative result is not wrapped. With next 100 and offset -20 the target is 80; with next
        // 10 and offset -30 it is -20, below any begin, so Flow::Jump is returned.
        std::int64_t target = static_cast<std::int64_t>(next) + op->offset;
        // A target equal to end finishes the block normally rather than passing a jump outward.
        if (target == static_cast<std::int64_t>(end))
            return Flow::Next;
        // Out of a With or Try block: the block is left (a finally block does not run) and the
        // block around it goes on at the target.
        if (target < static_cast<std::int64_t>(begin) || target > static_cast<std::int64_t>(end)) {
            // m_jumpTarget carries the absolute target to the enclosing With or Try handler, which
            // settles it through jumpFromBlock.
            m_jumpTarget = target;
            return Flow::Jump;
        }
        next = static_cast<std::uint32_t>(target);
    }
    return std::nullopt;
}

// Builds a closure from either operand form. Its body is the codeSize bytes after this action,
// clipped to the block end, and next is moved past it so the body is not run in place. With next
// 200, size 50 and end 230, the body is [200, 230) and execution goes on at 230.
std::optional<Interpreter::Flow> Interpreter::opDefineFunction(Step &st) {
    Activation &act = st.act;
    const fmt::Action &a = st.a;
    const int ver = st.act.version;
    std::uint32_t &next = st.next;
    const std::uint32_t end = st.end;
    ScriptFunction *f = m_heap.make<ScriptFunction>(m_protos.function);
    std::uint32_t size = 0;
    if (auto *op = std::get_if<fmt::op::DefineFunction>(&a.operands)) {
        f->name = decodeStr(op->name, ver);
        for (const auto &p : op->params)
            f->params.push_back({0, m_heap.names().intern(decodeStr(p, ver))});
        size = op->codeSize;
    } else if (auto *op2 = std::get_if<fmt::op::DefineFunction2>(&a.operands)) {
        f->name = decodeStr(op2->name, ver);
        for (const auto &p : op2->params)
            f->params.push_back({p.reg, m_heap.names().intern(decodeStr(p.name, ver))});
        // The register count and flags of the second form are stored on the function, to be used
        // when it is called.
        f->isFunction2 = true;
        f->registerCount = op2->registerCount;
        f->flags = op2->flags;
        size = op2->codeSize;
    }
    f->program = act.program;
    f->begin = next;
    f->end = std::min<std::uint32_t>(next + size, end);
    f->version = ver;
    // The function keeps the pool in effect now: a later ConstantPool in the outer code gives
    // act.constants a new pool and leaves this one unchanged.
    f->constants = act.constants;
    // A function belongs to the clip whose code defines it, whatever SetTarget points at.
    f->definingClip = act.baseClip ? act.baseClip : act.target;
    // outerThis takes the object of the defining code's this value.
    f->outerThis = thisVariable(act).object();
    // Only from version 6 does the closure copy the scope chain; below 6 its scope stays as
    // constructed.
    if (ver >= 6) {
        f->scope = act.scope;
        // The chain slot at targetScope is set to baseClip in the copy, so the closure sees the
        // defining clip rather than the current SetTarget target.
        if (act.targetScope >= 0 && act.baseClip)
            f->scope[act.targetScope] = act.baseClip;
        // The closure keeps this call's locals; those of the calls around it in the source are
        // in its chain already, and were kept when this function's own closure was made.
        act.localsEscaped = true;
    }
    // The function and its prototype object take the prototypes of the global Function and
    // Object classes of the moment.
    f->setOwn("__proto__", globalClassPrototype("Function"));
    addFunctionMembers(f);
    Object *proto = newScriptObject();
    // The prototype points back to the function through constructor, and both links are hidden
    // from enumeration and cannot be deleted.
    proto->setOwn("constructor", Value(static_cast<Object *>(f)), kDontEnum | kDontDelete);
    f->setOwn("prototype", Value(proto), kDontEnum | kDontDelete);
    next = f->end;
    // An anonymous function is pushed as a value for the code that follows; a named one becomes a
    // local of this activation and leaves the stack unchanged.
    if (f->name.empty())
        push(Value(static_cast<Object *>(f)));
    else
        defineLocal(act, f->name, Value(static_cast<Object *>(f)));
    return std::nullopt;
}

// Pushes the popped object onto the scope chain and runs the body as a nested block. It re-enters
// the body when branches right after it lead back in, and it always pops the chain before
// returning. For null or undefined, or when the chain already holds 64 entries, the body is
// skipped entirely and nothing runs in it.
std::optional<Interpreter::Flow> Interpreter::opWith(Step &st) {
    Activation &act = st.act;
    const fmt::Action &a = st.a;
    std::uint32_t &next = st.next;
    Value &ret = st.ret;
    const std::uint32_t end = st.end;
    auto *op = std::get_if<fmt::op::With>(&a.operands);
    Value obj = pop();
    // The body is clipped to the enclosing block; an action without With operands has an empty
    // body.
    std::uint32_t bodyEnd = std::min<std::uint32_t>(next + (op ? op->size : 0), end);
    Object *o = obj.object();
    // A primitive such as a number or string is boxed with toObject; null and undefined are not.
    if (!o && !obj.isNullish())
        o = toObject(obj);
    if (o && act.scope.size() < 64) {
        // enterLevel counts nesting depth; the matching decrement of m_depth follows the body. On
        // failure the whole script aborts.
        if (!enterLevel())
            return Flow::Abort;
        act.scope.push_back(o);
        const std::uint32_t bodyBegin = next;
        std::optional<std::uint32_t> from;
        Flow fl;
        std::int64_t at = bodyEnd;
        for (;;) {
            // from is empty on the first pass, so the body starts at bodyBegin; later passes
            // resume at the branch target that led back in.
            fl = execBlock(act, bodyBegin, bodyEnd, ret, from);
            if (fl != Flow::Next && fl != Flow::Jump)
                break;
            // The body was left either by a jump (its target) or by running off its end (bodyEnd);
            // at records which.
            at = fl == Flow::Jump ? m_jumpTarget : bodyEnd;
            std::optional<std::int64_t> back = branchesBackInto(st, at, bodyBegin, bodyEnd);
            // Following branches may pop conditions and use up the budget; a throw or stop raised
            // there ends the With with Throw or Abort.
            if (m_pending != Pending::None || m_disabled) {
                fl = m_pending == Pending::Throw ? Flow::Throw : Flow::Abort;
                break;
            }
            if (!back)
                break;
            from = static_cast<std::uint32_t>(*back);
        }
        // The chain is restored and the depth released on every path out of the loop, including
        // throw and abort.
        act.scope.pop_back();
        --m_depth;
        if (fl != Flow::Next && fl != Flow::Jump)
            return fl;
        // Code goes on where the branches left off. With body [110, 150) in a block [0, 300) that
        // ends without a jump, at is 150, and jumpFromBlock sets next to 150.
        m_jumpTarget = at;
        return jumpFromBlock(st);
    }
    next = bodyEnd;
    return std::nullopt;
}

// The block of a With is left by the first action outside it that is not a branch: branches there
// still run in the block, and one that goes back into it carries on inside. `at` is where the body
// was left; on return it is where the code around goes on, or the body's offset to go on at.
std::optional<std::int64_t> Interpreter::branchesBackInto(Step &st, std::int64_t &at, std::uint32_t bodyBegin,
                                                          std::uint32_t bodyEnd) {
    // Actions are decoded afresh into a local record; the program's pre-decoded ones are not used
    // here.
    const std::vector<std::uint8_t> &bytes = st.act.program->bytes();
    const std::uint32_t end = std::min<std::uint32_t>(st.end, static_cast<std::uint32_t>(bytes.size()));
    std::span<const std::uint8_t> code(bytes.data(), end);
    fmt::Action a;
    // The walk stays inside the enclosing block; leaving it ends the walk, with at holding where
    // the code around goes on.
    while (at >= st.begin && at < end) {
        if (budgetExceeded()) {
            stopScripts(kSlowScript);
            return std::nullopt;
        }
        std::uint32_t pc = static_cast<std::uint32_t>(at);
        // A decode error or any action other than codes 0x99 and 0x9D stops the walk, leaving at
        // on that action, which the enclosing block then runs.
        if (fmt::decodeAction(code, pc, a) || (a.code != 0x99 && a.code != 0x9D))
            return std::nullopt;
        auto *op = std::get_if<fmt::op::Branch>(&a.operands);
        // Code 0x99 always branches; code 0x9D pops a condition and branches only when it is true.
        const bool take = a.code == 0x99 || toBoolean(pop());
        // A branch not taken falls through to the next action. With at 150, next 155 and offset
        // -45, a taken branch moves at to 110.
        at = take && op ? static_cast<std::int64_t>(a.next()) + op->offset : a.next();
        // bodyEnd is exclusive, so a target equal to it is not back in the body and the walk goes
        // on from there.
        if (at >= bodyBegin && at < bodyEnd)
            return at;
    }
    return std::nullopt;
}

// A jump that left an inner block lands in this one, or leaves it too.
std::optional<Interpreter::Flow> Interpreter::jumpFromBlock(Step &st) {
    // A target equal to this block's end finishes it normally. A target outside [begin, end] is
    // passed further out with m_jumpTarget unchanged; one inside sets next to go on here.
    if (m_jumpTarget == st.end)
        return Flow::Next;
    if (m_jumpTarget < st.begin || m_jumpTarget > st.end)
        return Flow::Jump;
    st.next = static_cast<std::uint32_t>(m_jumpTarget);
    return std::nullopt;
}

// Runs the try body, then the catch body on a throw when there is one, then the finally body, as
// nested blocks. Pending throw state is saved around the finally body and restored after it.
std::optional<Interpreter::Flow> Interpreter::opTry(Step &st) {
    Activation &act = st.act;
    const fmt::Action &a = st.a;
    const int ver = st.act.version;
    std::uint32_t &next = st.next;
    Value &ret = st.ret;
    const std::uint32_t end = st.end;
    auto *op = std::get_if<fmt::op::Try>(&a.operands);
    if (!op)
        return std::nullopt;
    // Without the catch flag the finally block is read from the end of the try block, whatever
    // the catch size says; the statement ends after all three sizes.
    std::uint32_t tryEnd = std::min<std::uint32_t>(next + op->trySize, end);
    std::uint32_t catchEnd = std::min<std::uint32_t>(tryEnd + op->catchSize, end);
    std::uint32_t finallyStart = op->hasCatch ? catchEnd : tryEnd;
    std::uint32_t finallyEnd = std::min<std::uint32_t>(finallyStart + op->finallySize, end);
    std::uint32_t statementEnd = std::min<std::uint32_t>(catchEnd + op->finallySize, end);
    if (!enterLevel())
        return Flow::Abort;
    // Leave's destructor releases the level taken by enterLevel on every return path below.
    struct Leave {
        int &depth;
        ~Leave() { --depth; }
    } leave{m_depth};
    Flow fl = execBlock(act, next, tryEnd, ret);
    // A jump out of the try body is settled at once, so neither the catch nor the finally body
    // runs.
    if (fl == Flow::Jump)
        return jumpFromBlock(st);
    if (fl == Flow::Next && m_deferredThrow) {
        // A call in this block returned from a finally block while it was throwing: the throw
        // goes on from the end of the block, without its value.
        m_deferredThrow = false;
        m_thrown = Value();
        m_pending = Pending::Throw;
        fl = Flow::Throw;
    }
    // The thrown value is taken and the pending throw cleared before the catch body runs, so that
    // body runs as ordinary code and may throw again.
    if (fl == Flow::Throw && op->hasCatch) {
        Value ex = m_thrown;
        m_thrown = Value();
        m_pending = Pending::None;
        if (op->catchInRegister) {
            if (act.regs) {
                // The exception goes to the function's own registers or to one of the four global
                // ones. An index out of range drops it, as does a named catch in code with no
                // locals object.
                if (op->catchRegister < act.regs->size())
                    (*act.regs)[op->catchRegister] = ex;
            } else if (op->catchRegister < 4) {
                m_globalRegs[op->catchRegister] = ex;
            }
        } else if (act.locals) {
            setMember(Value(act.locals), decodeStr(op->catchName, ver), ex);
        }
        fl = execBlock(act, tryEnd, catchEnd, ret);
        if (fl == Flow::Jump)
            return jumpFromBlock(st);
    }
    // The finally body runs after the try or catch body ends with Next, Throw or Return, but never
    // after an abort.
    if (op->hasFinally && fl != Flow::Abort) {
        Pending savedPending = m_pending;
        Value savedThrown = m_thrown;
        Value savedRet = ret;
        // The pending state is cleared so the finally body runs; fret keeps a finally body that
        // does not return from overwriting ret.
        m_pending = Pending::None;
        Value fret;
        Flow ff = execBlock(act, finallyStart, finallyEnd, fret);
        if (ff == Flow::Jump)
            return jumpFromBlock(st);
        // A finally body that ends with Return, Throw or Abort replaces the outcome of the try and
        // catch bodies, and its return value becomes ret.
        if (ff != Flow::Next) {
            // A return from the finally block of a throwing block returns, and the throw is
            // still due to the caller's try block.
            if (ff == Flow::Return && savedPending == Pending::Throw)
                m_deferredThrow = true;
            ret = fret;
            return ff;
        }
        // After a normal finally body a saved throw resumes propagating and a saved return keeps
        // its value.
        m_pending = savedPending;
        m_thrown = savedThrown;
        ret = savedRet;
    }
    // A throw without a catch, or a return or throw from the try or catch body, is passed up only
    // after the finally body has run.
    if (fl != Flow::Next)
        return fl;
    // After a normal finish, execution skips to the end of the whole statement.
    next = statementEnd;
    return std::nullopt;
}

} // namespace swf::avm1
