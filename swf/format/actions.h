// AVM1 action records: typed decoding and encoding (mirror images), bounds-checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace swf::format {

enum class ActionCode : std::uint8_t {
    End = 0x00,
    NextFrame = 0x04,
    PreviousFrame = 0x05,
    Play = 0x06,
    Stop = 0x07,
    ToggleQuality = 0x08,
    StopSounds = 0x09,
    Add = 0x0A,
    Subtract = 0x0B,
    Multiply = 0x0C,
    Divide = 0x0D,
    Equals = 0x0E,
    Less = 0x0F,
    And = 0x10,
    Or = 0x11,
    Not = 0x12,
    StringEquals = 0x13,
    StringLength = 0x14,
    StringExtract = 0x15,
    Pop = 0x17,
    ToInteger = 0x18,
    GetVariable = 0x1C,
    SetVariable = 0x1D,
    SetTarget2 = 0x20,
    StringAdd = 0x21,
    GetProperty = 0x22,
    SetProperty = 0x23,
    CloneSprite = 0x24,
    RemoveSprite = 0x25,
    Trace = 0x26,
    StartDrag = 0x27,
    EndDrag = 0x28,
    StringLess = 0x29,
    Throw = 0x2A,
    CastOp = 0x2B,
    ImplementsOp = 0x2C,
    RandomNumber = 0x30,
    MBStringLength = 0x31,
    CharToAscii = 0x32,
    AsciiToChar = 0x33,
    GetTime = 0x34,
    MBStringExtract = 0x35,
    MBCharToAscii = 0x36,
    MBAsciiToChar = 0x37,
    Delete = 0x3A,
    Delete2 = 0x3B,
    DefineLocal = 0x3C,
    CallFunction = 0x3D,
    Return = 0x3E,
    Modulo = 0x3F,
    NewObject = 0x40,
    DefineLocal2 = 0x41,
    InitArray = 0x42,
    InitObject = 0x43,
    TypeOf = 0x44,
    TargetPath = 0x45,
    Enumerate = 0x46,
    Add2 = 0x47,
    Less2 = 0x48,
    Equals2 = 0x49,
    ToNumber = 0x4A,
    ToString = 0x4B,
    PushDuplicate = 0x4C,
    StackSwap = 0x4D,
    GetMember = 0x4E,
    SetMember = 0x4F,
    Increment = 0x50,
    Decrement = 0x51,
    CallMethod = 0x52,
    NewMethod = 0x53,
    InstanceOf = 0x54,
    Enumerate2 = 0x55,
    BitAnd = 0x60,
    BitOr = 0x61,
    BitXor = 0x62,
    BitLShift = 0x63,
    BitRShift = 0x64,
    BitURShift = 0x65,
    StrictEquals = 0x66,
    Greater = 0x67,
    StringGreater = 0x68,
    Extends = 0x69,
    GotoFrame = 0x81,
    GetURL = 0x83,
    StoreRegister = 0x87,
    ConstantPool = 0x88,
    WaitForFrame = 0x8A,
    SetTarget = 0x8B,
    GoToLabel = 0x8C,
    WaitForFrame2 = 0x8D,
    DefineFunction2 = 0x8E,
    Try = 0x8F,
    With = 0x94,
    Push = 0x96,
    Jump = 0x99,
    GetURL2 = 0x9A,
    DefineFunction = 0x9B,
    If = 0x9D,
    Call = 0x9E,
    GotoFrame2 = 0x9F,
};

// One value of ActionPush. Strings are kept as the file's bytes (no terminator); the
// SWF version decides how they are decoded.
struct PushValue {
    enum class Type : std::uint8_t {
        String = 0,
        Float = 1,
        Null = 2,
        Undefined = 3,
        Register = 4,
        Boolean = 5,
        Double = 6,
        Integer = 7,
        Constant8 = 8,
        Constant16 = 9,
    };
    Type type = Type::Undefined;
    std::string string;      // String
    double number = 0;       // Float, Double, Integer
    std::uint32_t index = 0; // Register, Boolean (0/1), Constant8/16

    bool operator==(const PushValue &) const = default;
};

namespace op {
struct Push {
    std::vector<PushValue> values;
    bool operator==(const Push &) const = default;
};
struct ConstantPool {
    std::vector<std::string> strings;
    bool operator==(const ConstantPool &) const = default;
};
struct GotoFrame {
    std::uint16_t frame = 0; // 0-based
    bool operator==(const GotoFrame &) const = default;
};
struct GetURL {
    std::string url, target;
    bool operator==(const GetURL &) const = default;
};
struct WaitForFrame {
    std::uint16_t frame = 0;
    std::uint8_t skipCount = 0;
    bool operator==(const WaitForFrame &) const = default;
};
struct WaitForFrame2 {
    std::uint8_t skipCount = 0;
    bool operator==(const WaitForFrame2 &) const = default;
};
// SetTarget and GoToLabel.
struct Text {
    std::string text;
    bool operator==(const Text &) const = default;
};
// Jump and If: offset relative to the next action.
struct Branch {
    std::int16_t offset = 0;
    bool operator==(const Branch &) const = default;
};
struct GetURL2 {
    std::uint8_t flags = 0; // method = flags & 3, 0x40 load target, 0x80 load variables
    bool operator==(const GetURL2 &) const = default;
};
struct GotoFrame2 {
    bool play = false;
    std::optional<std::uint16_t> sceneBias;
    bool operator==(const GotoFrame2 &) const = default;
};
struct StoreRegister {
    std::uint8_t reg = 0;
    bool operator==(const StoreRegister &) const = default;
};
struct DefineFunction {
    std::string name;
    std::vector<std::string> params;
    std::uint16_t codeSize = 0; // body follows the record
    bool operator==(const DefineFunction &) const = default;
};
struct DefineFunction2 {
    enum Flags : std::uint16_t {
        PreloadThis = 0x0001,
        SuppressThis = 0x0002,
        PreloadArguments = 0x0004,
        SuppressArguments = 0x0008,
        PreloadSuper = 0x0010,
        SuppressSuper = 0x0020,
        PreloadRoot = 0x0040,
        PreloadParent = 0x0080,
        PreloadGlobal = 0x0100,
    };
    struct Param {
        std::uint8_t reg = 0; // 0: passed by name
        std::string name;
        bool operator==(const Param &) const = default;
    };
    std::string name;
    std::uint8_t registerCount = 0;
    std::uint16_t flags = 0;
    std::vector<Param> params;
    std::uint16_t codeSize = 0;
    bool operator==(const DefineFunction2 &) const = default;
};
struct With {
    std::uint16_t size = 0;
    bool operator==(const With &) const = default;
};
struct Try {
    bool catchInRegister = false;
    bool hasFinally = false;
    bool hasCatch = false;
    std::uint16_t trySize = 0, catchSize = 0, finallySize = 0;
    std::uint8_t catchRegister = 0;
    std::string catchName;
    bool operator==(const Try &) const = default;
};
// An action with a length field that is not known (or a known one whose operands are not read).
struct Unknown {
    std::vector<std::uint8_t> bytes;
    bool operator==(const Unknown &) const = default;
};
} // namespace op

using ActionOperands =
    std::variant<std::monostate, op::Push, op::ConstantPool, op::GotoFrame, op::GetURL, op::WaitForFrame,
                 op::WaitForFrame2, op::Text, op::Branch, op::GetURL2, op::GotoFrame2, op::StoreRegister,
                 op::DefineFunction, op::DefineFunction2, op::With, op::Try, op::Unknown>;

struct Action {
    std::uint8_t code = 0;
    std::uint32_t offset = 0; // of the record within its code block
    std::uint32_t size = 0;   // of the record (code, length, operands); bodies are not counted
    ActionOperands operands;

    ActionCode actionCode() const { return static_cast<ActionCode>(code); }
    std::uint32_t next() const { return offset + size; }
    bool operator==(const Action &other) const { return code == other.code && operands == other.operands; }
};

struct ActionError {
    std::string what;
    std::size_t offset = 0;
};

// Decodes the record at `pos`. Fails on a record that runs past the block or operands that
// do not fit their length. On success `out.offset` is pos and `out.size` the record size.
std::optional<ActionError> decodeAction(std::span<const std::uint8_t> code, std::size_t pos, Action &out);

struct DecodedActions {
    std::vector<Action> actions; // in file order; bodies of functions/with/try follow their record
    std::optional<ActionError> error;
};
// Decodes records one after another up to End (included) or the end of the block.
DecodedActions decodeActions(std::span<const std::uint8_t> code);

// Appends the record; the operands of a known code are written from its typed operands
// (a mismatch between code and operand kind writes an empty operand block).
void encodeAction(const Action &action, std::vector<std::uint8_t> &out);
std::vector<std::uint8_t> encodeActions(std::span<const Action> actions);

// Human-readable name of an action code ("Push", "GetVariable", ...); "Unknown" if none.
const char *actionName(std::uint8_t code);

// Convenience constructors for encoders and tests.
Action makeAction(ActionCode code, ActionOperands operands = {});

} // namespace swf::format
