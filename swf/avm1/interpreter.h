// The AVM1 interpreter: runs action bytecode against a scope chain, with the player's
// conversion rules for the SWF version of the running code and limits for hostile movies.
#pragma once

#include "swf/avm1/object.h"
#include "swf/avm1/stage.h"
#include "swf/avm1/value.h"
#include "swf/format/codepage.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace swf::format {
struct Action;
}

namespace swf::avm1 {

// The player's version string (getVersion, the root's $version).
inline constexpr const char *kPlayerVersion = "LNX 6,0,79,0";

struct Limits {
    std::uint64_t actionsPerTick = 200'000'000; // hard cap besides the clock
    double secondsPerTick = 1.5;                // an endless loop is stopped after this
    // Calls, frame calls, try and with blocks, clips placed inside clips: the player's 256 levels.
    int maxRecursion = 256;
    // Bytes of native stack the nested levels of scripts may take, whatever their count.
    std::size_t maxNativeStack = std::size_t(3) << 20;
    std::size_t maxStack = 1 << 20;
    std::size_t maxObjects = 4'000'000;
    // No legitimate movie builds a string this long; doubling one would take the machine's memory.
    std::size_t maxStringLength = std::size_t(1) << 26;
    // Natives that would grow an array past this stop the movie (index writes stop at kMaxLength).
    std::size_t maxArrayLength = ArrayObject::kMaxLength;
    // Code kept decoded, for all the movie's blocks together; beyond it code is read as it runs.
    std::size_t maxDecodedBytes = std::size_t(256) << 20;
};

// What the interpreter asks of the player that runs it.
class Host {
public:
    virtual ~Host() = default;
    virtual void trace(std::string_view text) = 0;
    virtual void log(std::string_view text) = 0;
    virtual StageObject *levelClip(int level) = 0;
    virtual double timerMs() = 0;
    virtual void cloneSprite(Interpreter &, StageObject * /*source*/, std::string_view /*name*/,
                             int /*depth*/) {}
    virtual void removeSprite(Interpreter &, StageObject *) {}
    // The StopSounds action.
    virtual void stopSounds() {}
    // getURL and its relatives (GetURL, GetURL2, fscommand, loadMovie, loadVariables): `flags` as
    // in GetURL2 (method in the low bits, 0x40 target is a clip, 0x80 load variables). `base` is
    // the clip the script runs in. A host that loads nothing just logs the request.
    virtual void requestUrl(Interpreter &, StageObject * /*base*/, std::string_view url,
                            std::string_view target, std::uint8_t /*flags*/) {
        log("getURL ignored: " + std::string(url) + " " + std::string(target));
    }
    // Loads the text at `url` for a script object (LoadVars, XML); on a later frame the host calls
    // receiver.onData with the text, or with undefined when the load failed. False when the host
    // loads nothing.
    virtual bool loadData(Interpreter &, Object * /*receiver*/, std::string_view /*url*/) { return false; }
    // The movie's scripts were stopped for good (a limit, a time or memory budget); once per movie.
    virtual void scriptsStopped(std::string_view why) { log(why); }
    // The user's keyboard as Key reads it; a host without input has no key down.
    virtual bool keyIsDown(int /*code*/) { return false; }
    virtual bool keyIsToggled(int /*code*/) { return false; }
    virtual int keyCode() { return 0; }
    virtual int keyAscii() { return 0; }
    // startDrag (bounds: left, top, right, bottom in the parent's pixels, or nullptr) and stopDrag.
    virtual void startDrag(Interpreter &, StageObject * /*target*/, bool /*lockCenter*/,
                           const double * /*bounds*/) {}
    virtual void stopDrag(Interpreter &) {}
    // Queues a function call for the end of the current action list (setInterval etc. run later).
};

class ActivationObject;

struct Prototypes {
    Object *object = nullptr;
    Object *function = nullptr;
    Object *array = nullptr;
    Object *string = nullptr;
    Object *number = nullptr;
    Object *boolean = nullptr;
    Object *date = nullptr;
    Object *error = nullptr;
    Object *movieClip = nullptr;
    Object *textField = nullptr;
    Object *button = nullptr;
    Object *sound = nullptr;
    Object *color = nullptr;
    Object *math = nullptr;          // the Math object ASnative(200, n) reads from
    Object *stage = nullptr;         // the Stage object whose accessors are ASnative(666, n)
    Object *functionClass = nullptr; // the constructor of every function
    Object *stringClass = nullptr;   // the player's String constructor
};

class Interpreter {
public:
    Interpreter(Host &host, int version);
    ~Interpreter();
    Interpreter(const Interpreter &) = delete;
    Interpreter &operator=(const Interpreter &) = delete;

    // Version of the running code (the movie's version when idle).
    int version() const { return m_version; }
    int movieVersion() const { return m_movieVersion; }
    // The host's code page: the text of SWF 5 code is its bytes (windows-1252 unless set).
    const format::CodePage &codePage() const { return m_codePage; }
    void setCodePage(const format::CodePage &codePage) { m_codePage = codePage; }
    // Whether bytes the running code makes or reads as text (escape, unescape, loaded text) are
    // those of the code page: in SWF 5, and later once the movie sets System.useCodepage;
    // otherwise they are UTF-8.
    bool bytesInCodePage(int version);
    Heap &heap() { return m_heap; }
    Host &host() { return m_host; }
    Object *global() { return m_global; }
    Prototypes &protos() { return m_protos; }
    Limits &limits() { return m_limits; }

    // Runs frame or event actions with `clip` as this, target and variable scope.
    void runCode(const Code &code, StageObject *clip);
    // Calls a function value; anything else gives undefined.
    Value call(const Value &fn, const Value &thisv, Args args);
    // obj[name](args) with this = obj; undefined when there is no such function.
    Value callMethod(const Value &obj, const PropName &name, Args args);
    Value construct(const Value &ctor, Args args);

    double toNumber(const Value &v);
    std::string toString(const Value &v);
    bool toBoolean(const Value &v) { return avm1::toBoolean(v, m_version); }
    // Without stringFallback an object that valueOf gives stays (SWF 6 otherwise takes the string form).
    Value toPrimitive(const Value &v, bool preferString = false, bool stringFallback = true);
    // obj[name]() when that is a function (result in out); false otherwise.
    bool callIfFunction(const Value &obj, const PropName &name, Value &out);
    Object *toObject(const Value &v); // boxes primitives; nullptr for undefined/null
    std::int32_t toInt32(const Value &v) { return avm1::toInt32(toNumber(v)); }

    Value getMember(const Value &obj, const PropName &name);
    // `script`: the SetMember action, whose write replaces a name hidden from the running version
    // (natives write through it and keep it hidden).
    void setMember(const Value &obj, const PropName &name, const Value &v, bool script = false);
    bool hasProperty(Object *o, const PropName &name);
    bool deleteMember(Object *o, std::string_view name);
    // Enumerable names of an object and its prototypes, in the order for..in gives them.
    std::vector<std::string> enumerate(Object *o);
    bool instanceOf(const Value &v, Object *ctor);
    // x + b as the Add2 action of code of `version` adds.
    Value add(const Value &x, const Value &b, int version);
    // x < b as the Less2 action compares: undefined when a number is NaN.
    Value less(const Value &x, const Value &b);

    // Variable paths ("a", "/a/b:v", "_root.a.v", "../x") resolved from `base`.
    Value getVariable(std::string_view path, StageObject *base);
    bool setVariable(std::string_view path, const Value &v, StageObject *base);
    // A target path (slash or dot syntax) to the object it names, from `base`.
    Object *resolvePath(std::string_view path, StageObject *base);
    StageObject *resolveTarget(std::string_view path, StageObject *base);
    // A clip reference whose clip was removed finds the clip now at its path.
    StageObject *liveClip(StageObject *clip);
    // The clip the running code targets (its timeline, a function's clip, or the one SetTarget
    // chose); nullptr when no script runs.
    StageObject *currentTarget() const;

    // Object creation.
    Object *newObject();
    ArrayObject *newArray(std::vector<Value> elements = {});
    // An array as a script makes it: a literal, or Array called without `new`.
    ArrayObject *newScriptArray(std::vector<Value> elements = {});
    // An object as a script makes it ({...}): its __proto__ is what the global Object class has
    // as prototype now, whatever that is.
    Object *newScriptObject();
    // The global object's class `name` and that class's `prototype` (undefined when missing).
    Value globalClass(std::string_view name);
    Value globalClassPrototype(std::string_view name);
    NativeFunction *newFunction(NativeFunction::Fn fn, NativeFunction::Alloc alloc = {},
                                bool withPrototype = false);
    void setMethod(Object *o, std::string_view name, NativeFunction::Fn fn);
    // A constructor with `prototype` (which gets `constructor`), stored in the global object.
    NativeFunction *defineClass(std::string_view name, Object *prototype, NativeFunction::Fn call,
                                NativeFunction::Alloc alloc = {});

    // Errors thrown by script (Throw) or raised by the limits.
    void throwValue(const Value &v);
    bool pending() const { return m_pending != Pending::None; }

    // Budget per tick; once exceeded, script execution stops for the movie.
    void beginTick();
    bool disabled() const { return m_disabled; }
    void setDisabled(bool d) { m_disabled = d; }
    // Stops the movie's scripts for good and tells the host why, once.
    void stopScripts(std::string_view why);
    // After a failure escaped a script (out of memory) the interpreter's frames are gone: forget
    // them and stop the movie's scripts.
    void recover(std::string_view why);
    std::uint64_t actionCount() const { return m_totalActions; }
    // Natives charge their work (elements moved, compared, characters copied) to the same time
    // budget as actions; false once the movie's scripts are stopped, and the native returns early.
    bool charge(std::size_t units);
    // Growth caps of the memory budget: false, with the movie's scripts stopped, past the cap.
    bool allowString(std::size_t length);
    bool allowArray(std::size_t length);

    // Frees unreachable objects; the player marks its own roots (display list, queues).
    void collectGarbage(const std::function<void(Heap &)> &markRoots);
    void clearGlobalRegisters();

    double random01();
    std::mt19937 &rng() { return m_rng; }
    // Movie clip and text field classes are installed by the display library.
    std::function<void(Interpreter &)> onInstallDisplayClasses;

    struct Activation;
    Value callScript(ScriptFunction &fn, const Value &thisv, Args args, Object *home);
    Value callNested(ScriptFunction &fn, const Value &thisv, Args args, Object *home);
    Object *methodHome(const Value &thisv);
    // The `arguments` array of a call.
    ArrayObject *makeArguments(Args args, Object *callee, Object *caller);
    int callDepth() const { return m_depth; }

private:
    enum class Pending { None, Throw, Abort };
    // Jump: a branch left the block for m_jumpTarget.
    enum class Flow { Next, Return, Throw, Abort, Jump };

    StageObject *propertyTarget(Activation &act, const Value &tv);
    // Runs the block [begin, end) from `start` (its beginning unless given).
    Flow execBlock(Activation &act, std::uint32_t begin, std::uint32_t end, Value &ret,
                   std::optional<std::uint32_t> start = std::nullopt);
    Flow execute(Activation &act, std::uint32_t begin, std::uint32_t end, Value &ret);
    struct Step;
    using Dispatch = std::array<std::optional<Flow> (Interpreter::*)(Step &), 256>;
    static const Dispatch &dispatch();
    std::optional<Flow> jumpFromBlock(Step &st);
    std::optional<std::int64_t> branchesBackInto(Step &st, std::int64_t &at, std::uint32_t bodyBegin,
                                                 std::uint32_t bodyEnd);
    // The opcodes, one method each (ops.cpp); a method returns a flow to leave the block.
    std::optional<Flow> opAdd(Step &st);
    std::optional<Flow> opAdd2(Step &st);
    std::optional<Flow> opAnd(Step &st);
    std::optional<Flow> opAsciiToChar(Step &st);
    std::optional<Flow> opBitAnd(Step &st);
    std::optional<Flow> opBitLShift(Step &st);
    std::optional<Flow> opBitOr(Step &st);
    std::optional<Flow> opBitRShift(Step &st);
    std::optional<Flow> opBitURShift(Step &st);
    std::optional<Flow> opBitXor(Step &st);
    std::optional<Flow> opCall(Step &st);
    std::optional<Flow> opCallFunction(Step &st);
    std::optional<Flow> opCallMethod(Step &st);
    std::optional<Flow> opCastOp(Step &st);
    std::optional<Flow> opCharToAscii(Step &st);
    std::optional<Flow> opCloneSprite(Step &st);
    std::optional<Flow> opConstantPool(Step &st);
    std::optional<Flow> opDecrement(Step &st);
    std::optional<Flow> opDefineFunction(Step &st);
    std::optional<Flow> opDefineLocal(Step &st);
    std::optional<Flow> opDefineLocal2(Step &st);
    std::optional<Flow> opDelete(Step &st);
    std::optional<Flow> opDelete2(Step &st);
    std::optional<Flow> opDivide(Step &st);
    std::optional<Flow> opEnd(Step &st);
    std::optional<Flow> opEnumerate(Step &st);
    std::optional<Flow> opEquals(Step &st);
    std::optional<Flow> opEquals2(Step &st);
    // Equality where a clip reference takes part; false when neither value is one.
    bool compareClips(const Value &x, const Value &b, bool &equal);
    std::optional<Flow> opExtends(Step &st);
    std::optional<Flow> opGetMember(Step &st);
    std::optional<Flow> opGetProperty(Step &st);
    std::optional<Flow> opGetTime(Step &st);
    std::optional<Flow> opGetURL(Step &st);
    std::optional<Flow> opGetURL2(Step &st);
    std::optional<Flow> opGetVariable(Step &st);
    std::optional<Flow> opGoToLabel(Step &st);
    std::optional<Flow> opGotoFrame(Step &st);
    std::optional<Flow> opGotoFrame2(Step &st);
    std::optional<Flow> opImplementsOp(Step &st);
    std::optional<Flow> opIncrement(Step &st);
    std::optional<Flow> opInitArray(Step &st);
    std::optional<Flow> opInitObject(Step &st);
    std::optional<Flow> opInstanceOf(Step &st);
    std::optional<Flow> opJump(Step &st);
    std::optional<Flow> opLess(Step &st);
    std::optional<Flow> opLess2(Step &st);
    std::optional<Flow> opMBCharToAscii(Step &st);
    std::optional<Flow> opModulo(Step &st);
    std::optional<Flow> opMultiply(Step &st);
    std::optional<Flow> opNewObject(Step &st);
    std::optional<Flow> opNextFrame(Step &st);
    std::optional<Flow> opNot(Step &st);
    std::optional<Flow> opOr(Step &st);
    std::optional<Flow> opPlay(Step &st);
    std::optional<Flow> opPop(Step &st);
    std::optional<Flow> opPreviousFrame(Step &st);
    std::optional<Flow> opPush(Step &st);
    std::optional<Flow> opPushDuplicate(Step &st);
    std::optional<Flow> opRandomNumber(Step &st);
    std::optional<Flow> opRemoveSprite(Step &st);
    std::optional<Flow> opReturn(Step &st);
    std::optional<Flow> opSetMember(Step &st);
    std::optional<Flow> opSetProperty(Step &st);
    std::optional<Flow> opSetTarget2(Step &st);
    std::optional<Flow> opSetVariable(Step &st);
    std::optional<Flow> opStackSwap(Step &st);
    std::optional<Flow> opStartDrag(Step &st);
    std::optional<Flow> opEndDrag(Step &st);
    std::optional<Flow> opStop(Step &st);
    std::optional<Flow> opStopSounds(Step &st);
    std::optional<Flow> opStoreRegister(Step &st);
    std::optional<Flow> opStrictEquals(Step &st);
    std::optional<Flow> opStringAdd(Step &st);
    std::optional<Flow> opStringEquals(Step &st);
    std::optional<Flow> opStringExtract(Step &st);
    std::optional<Flow> opStringGreater(Step &st);
    std::optional<Flow> opStringLength(Step &st);
    std::optional<Flow> opStringLess(Step &st);
    std::optional<Flow> opSubtract(Step &st);
    std::optional<Flow> opTargetPath(Step &st);
    std::optional<Flow> opThrow(Step &st);
    std::optional<Flow> opToInteger(Step &st);
    std::optional<Flow> opToNumber(Step &st);
    std::optional<Flow> opToString(Step &st);
    std::optional<Flow> opToggleQuality(Step &st);
    std::optional<Flow> opTrace(Step &st);
    std::optional<Flow> opTry(Step &st);
    std::optional<Flow> opTypeOf(Step &st);
    std::optional<Flow> opWaitForFrame(Step &st);
    std::optional<Flow> opWith(Step &st);
    Value pop();
    void setMemberUnwatched(Object *o, const PropName &name, const Value &v, bool script = false);
    void push(Value v);
    void pushChecked(Value v); // push past the stack's or a string's limit
    Value lookupVariable(Activation &act, const PropName &name, Object **holder = nullptr);
    // The scopes' variable `name`, innermost first (leaving _global out unless `global`).
    bool findInScopes(Activation &act, const PropName &name, Value &out, Object **holder, bool global);
    Value thisVariable(Activation &act);
    Object *deadTargetScope(Activation &act);
    Object *scopeObject(Activation &act, std::size_t index);
    bool resolveMissing(Object *o, const PropName &name, const Value &thisv, Value &out);
    void assignVariable(Activation &act, const PropName &name, const Value &v);
    void defineLocal(Activation &act, const PropName &name, const Value &v);
    // The name an operand value gives; `buf` and `hold` keep what it refers to for the access.
    PropName nameOperand(const Value &v, std::string &buf, NameRef &hold);
    Value getVarPath(Activation &act, const PropName &path);
    void setVarPath(Activation &act, const PropName &path, const Value &v);
    // How a path is read: as the path of a variable (its syntax checked), its first name found
    // along the scope chain, every name a clip.
    enum PathHow { kPathOfVariable = 1, kPathScopeFirst = 2, kPathClipsOnly = 4 };
    Object *resolvePathIn(Activation *act, std::string_view path, StageObject *base, int how = 0);
    Object *scopePathStart(Activation &act, std::string_view name, bool &found);
    StageObject *frameTarget(Activation &act, const Value &frameValue, std::string &frameOut);
    void doGoto(Activation &act, const Value &frame, bool play, int bias);
    std::string decodeStr(const std::string &raw, int version);
    void abortScripts(std::string_view why);
    // One more script level (call, frame call, block); false, with the action list aborted, past the limit.
    bool enterLevel();
    // Arguments popped for a call, in a vector the next call reuses.
    struct PooledArgs {
        Interpreter &vm;
        std::vector<Value> values;
        PooledArgs(Interpreter &vm, std::vector<Value> &&v) : vm(vm), values(std::move(v)) {}
        PooledArgs(PooledArgs &&o) noexcept : vm(o.vm), values(std::move(o.values)) {}
        PooledArgs &operator=(PooledArgs &&) = delete;
        ~PooledArgs() { vm.recycle(std::move(values)); }
        operator Args() const { return values; }
    };
    PooledArgs popArgs(const Value &count);
    template <class T> void recycle(std::vector<T> &&v, std::vector<std::vector<T>> &spare) {
        if (spare.size() < 64 && v.capacity() && v.capacity() <= 256) {
            v.clear();
            spare.push_back(std::move(v));
        }
    }
    void recycle(std::vector<Value> &&v) { recycle(std::move(v), m_spareArgs); }
    template <class T> static std::vector<T> takeSpare(std::vector<std::vector<T>> &spare) {
        if (spare.empty())
            return {};
        std::vector<T> v = std::move(spare.back());
        spare.pop_back();
        return v;
    }
    Object *makeSuper(Object *thisObj, Object *home);
    Value callSuper(Object *superObj, std::string_view name, Args args);
    Value callAccessor(Object *fn, const Value &thisv, Args args, Object *home);
    bool budgetExceeded();
    ActivationObject *takeActivation();
    void releaseActivation(ActivationObject *o);
    void installBuiltins();
    void addFunctionMembers(Object *f);

    Host &m_host;
    int m_movieVersion;
    int m_version;
    format::CodePage m_codePage;
    Heap m_heap;
    // Names every call or construction sets, kept interned between them.
    NameRef m_thisName, m_superName, m_prototypeName, m_constructorName, m_superConstructorName;
    Object *m_global = nullptr;
    Prototypes m_protos;
    Limits m_limits;
    std::vector<Value> m_stack;
    Value m_globalRegs[4];
    Pending m_pending = Pending::None;
    Value m_thrown;
    // A return from a finally block left a throw for the caller's try block.
    bool m_deferredThrow = false;
    bool m_disabled = false;
    int m_depth = 0;
    std::uint64_t m_tickActions = 0;
    std::uint64_t m_nativeWork = 0;
    std::uintptr_t m_stackTop = 0; // frame address of the outermost level
    std::uint64_t m_totalActions = 0;
    std::size_t m_decodedBytes = 0;
    std::int64_t m_jumpTarget = 0;
    std::chrono::steady_clock::time_point m_tickStart;
    std::mt19937 m_rng{12345};
    Activation *m_current = nullptr;
    std::vector<ActivationObject *> m_spareActivations;
    // Emptied argument and scope vectors kept for the next call.
    std::vector<std::vector<Value>> m_spareArgs;
    std::vector<std::vector<Object *>> m_spareScopes;
};

void installBuiltins(Interpreter &vm);

} // namespace swf::avm1
