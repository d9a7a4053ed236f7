// What the interpreter's call machinery and its opcodes share: the activation of running code and
// the objects only the interpreter makes. Not part of the engine's interface.
#pragma once

#include "swf/avm1/interpreter.h"
#include "swf/avm1/program.h"

#include <memory>
#include <vector>

namespace swf::avm1 {

inline constexpr const char *kSlowScript =
    "A script in this movie is causing the player to run slowly; its scripts are disabled.";

// Splits "path:var" / "path.var" at the rightmost separator; false for a plain name.
bool splitVariablePath(std::string_view s, std::string_view &path, std::string_view &var);
bool variablePathValid(std::string_view path);

// The activation object of a function call; also a marker for "function scope". Its `arguments`
// array is made when a script first reaches for it.
class ActivationObject : public Object {
public:
    using Object::Object;
    void deferArguments(Args args, Object *callee, Object *caller) {
        m_args.assign(args.begin(), args.end());
        m_callee = callee;
        m_caller = caller;
        m_argumentsPending = true;
    }
    void reset() {
        clearOwn();
        m_args.clear();
        m_callee = m_caller = nullptr;
        m_argumentsPending = false;
    }
    bool getSpecial(Interpreter &vm, std::string_view name, Value &out) override;
    bool setSpecial(Interpreter &, std::string_view name, const Value &) override;
    bool hasSpecial(std::string_view name) const override;
    bool removeSpecial(std::string_view name) override;
    void markChildren(Heap &heap) override;

private:
    bool isArguments(std::string_view name) const;
    std::vector<Value> m_args;
    Object *m_callee = nullptr;
    Object *m_caller = nullptr;
    bool m_argumentsPending = false;
};

// `super` inside methods: member lookups start above the method's home prototype, calls keep `this`.
class SuperObject : public Object {
public:
    SuperObject(Object *thisObj, Object *home) : Object(nullptr), thisObj(thisObj), home(home) {}
    void markChildren(Heap &heap) override {
        Object::markChildren(heap);
        heap.mark(thisObj);
        heap.mark(home);
    }
    bool isSuper() const override { return true; }
    Object *thisObj;
    Object *home;
};

inline SuperObject *asSuper(Object *o) {
    return o && o->isSuper() ? static_cast<SuperObject *>(o) : nullptr;
}
inline SuperObject *asSuper(const Value &v) {
    return asSuper(v.object());
}

struct Interpreter::Activation {
    std::shared_ptr<Program> program;
    int version = 6;
    std::shared_ptr<const std::vector<Value>> constants;
    std::vector<Object *> scope; // outermost first
    int targetScope = -1;        // index in scope of the target clip (frame code)
    Object *thisObj = nullptr;
    StageObject *baseClip = nullptr;
    StageObject *target = nullptr;
    Object *locals = nullptr;
    std::vector<Value> *regs = nullptr;
    ScriptFunction *fn = nullptr;
    Object *home = nullptr;
    Activation *caller = nullptr;
    // The function's locals became reachable from elsewhere (a closure, `this` of a local
    // function): they outlive the call.
    bool localsEscaped = false;
};

// The action being run, for its opcode's method.
struct Interpreter::Step {
    Activation &act;
    const swf::format::Action &a;
    const Program::Op *op; // the kept decoding, when there is one
    std::uint32_t begin, end;
    std::uint32_t &next; // where execution goes on; jumps and blocks move it
    Value &ret;
};

// The operand stack, inline for the opcodes. Every string a script builds passes the stack; one
// past the cap stops the movie before it doubles again.
inline Value Interpreter::pop() {
    if (m_stack.empty())
        return Value();
    Value v = std::move(m_stack.back());
    m_stack.pop_back();
    return v;
}

inline void Interpreter::push(Value v) {
    if (m_stack.size() < m_limits.maxStack &&
        (!v.isString() || v.string().size() <= m_limits.maxStringLength))
        m_stack.push_back(std::move(v));
    else
        pushChecked(std::move(v));
}

} // namespace swf::avm1
