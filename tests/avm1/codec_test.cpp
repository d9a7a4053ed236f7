// The action decoder and encoder are mirror images; bad bytes give an error, never a crash.
#include "swf/format/actions.h"

#include <gtest/gtest.h>

#include <random>

namespace fmt = swf::format;
using fmt::ActionCode;

namespace {

// One round-trip case: the label shown by SCOPED_TRACE, one complete record as it appears in a
// block, and the Action it must decode to. The same pair is checked in both directions, so the
// decoder and the encoder must agree byte for byte, header included.
struct Vector {
    const char *what;
    std::vector<std::uint8_t> bytes;
    fmt::Action action;
};

// Only the type and the text are set; every other field keeps PushValue's defaults.
fmt::PushValue str(const char *s) {
    fmt::PushValue v;
    v.type = fmt::PushValue::Type::String;
    v.string = s;
    return v;
}
// Sets the type together with both numeric fields. Callers pass 0 for whichever field a type does
// not use, e.g. Boolean true is typed(Boolean, 0, 1) and Register 2 is typed(Register, 0, 2). The
// whole value is then compared with what the decoder produced.
fmt::PushValue typed(fmt::PushValue::Type t, double n = 0, std::uint32_t index = 0) {
    fmt::PushValue v;
    v.type = t;
    v.number = n;
    v.index = index;
    return v;
}

// Builds the table anew on each call. Each entry is a single record, so its byte count is also the
// size the decoder must report for it.
std::vector<Vector> vectors() {
    using T = fmt::PushValue::Type;
    return {
        {"stop", {0x07}, fmt::makeAction(ActionCode::Stop)},
        {"gotoAndStop(2)",
         {0x81, 0x02, 0x00, 0x01, 0x00},
         fmt::makeAction(ActionCode::GotoFrame, fmt::op::GotoFrame{1})},
        {"push \"hi\"",
         {0x96, 0x04, 0x00, 0x00, 0x68, 0x69, 0x00},
         fmt::makeAction(ActionCode::Push, fmt::op::Push{{str("hi")}})},
        {"push 1.5 as double with swapped halves",
         {0x96, 0x09, 0x00, 0x06, 0x00, 0x00, 0xF8, 0x3F, 0x00, 0x00, 0x00, 0x00},
         fmt::makeAction(ActionCode::Push, fmt::op::Push{{typed(T::Double, 1.5)}})},
        {"push int, bool, null, undefined, register, constants",
         {0x96, 0x10, 0x00, 0x07, 0xFF, 0xFF, 0xFF, 0xFF, 0x05, 0x01, 0x02, 0x03, 0x04, 0x02, 0x08, 0x03,
          0x09, 0x00, 0x01},
         fmt::makeAction(ActionCode::Push,
                         fmt::op::Push{{typed(T::Integer, -1), typed(T::Boolean, 0, 1), typed(T::Null),
                                        typed(T::Undefined), typed(T::Register, 0, 2),
                                        typed(T::Constant8, 0, 3), typed(T::Constant16, 0, 256)}})},
        {"constant pool [\"x\"]",
         {0x88, 0x04, 0x00, 0x01, 0x00, 0x78, 0x00},
         fmt::makeAction(ActionCode::ConstantPool, fmt::op::ConstantPool{{"x"}})},
        {"jump -5", {0x99, 0x02, 0x00, 0xFB, 0xFF}, fmt::makeAction(ActionCode::Jump, fmt::op::Branch{-5})},
        {"gotoFrame2 play with bias",
         {0x9F, 0x03, 0x00, 0x03, 0x02, 0x00},
         fmt::makeAction(ActionCode::GotoFrame2, fmt::op::GotoFrame2{true, 2})},
        {"getURL",
         {0x83, 0x04, 0x00, 0x61, 0x00, 0x62, 0x00},
         fmt::makeAction(ActionCode::GetURL, fmt::op::GetURL{"a", "b"})},
        {"define function f(a) size 1",
         {0x9B, 0x08, 0x00, 0x66, 0x00, 0x01, 0x00, 0x61, 0x00, 0x01, 0x00},
         fmt::makeAction(ActionCode::DefineFunction, fmt::op::DefineFunction{"f", {"a"}, 1})},
        {"define function2",
         {0x8E, 0x0B, 0x00, 0x00, 0x01, 0x00, 0x03, 0x41, 0x00, 0x02, 0x61, 0x00, 0x05, 0x00},
         fmt::makeAction(ActionCode::DefineFunction2, fmt::op::DefineFunction2{"", 3, 0x41, {{2, "a"}}, 5})},
        {"with size 3", {0x94, 0x02, 0x00, 0x03, 0x00}, fmt::makeAction(ActionCode::With, fmt::op::With{3})},
        {"try catch(e) finally",
         {0x8F, 0x09, 0x00, 0x03, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x65, 0x00},
         fmt::makeAction(ActionCode::Try, fmt::op::Try{false, true, true, 1, 2, 3, 0, "e"})},
        {"try catch in register",
         {0x8F, 0x08, 0x00, 0x05, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04},
         fmt::makeAction(ActionCode::Try, fmt::op::Try{true, false, true, 1, 0, 0, 4, ""})},
        {"storeRegister 1",
         {0x87, 0x01, 0x00, 0x01},
         fmt::makeAction(ActionCode::StoreRegister, fmt::op::StoreRegister{1})},
        {"waitForFrame",
         {0x8A, 0x03, 0x00, 0x04, 0x00, 0x02},
         fmt::makeAction(ActionCode::WaitForFrame, fmt::op::WaitForFrame{4, 2})},
        {"unknown long action kept raw",
         {0xC0, 0x02, 0x00, 0xAB, 0xCD},
         [] {
             // An action with no named operand form: the code is set as a plain number and its
             // operand bytes are kept verbatim in Unknown, so encoding must write back exactly the
             // bytes that were read.
             fmt::Action a;
             a.code = 0xC0;
             a.operands = fmt::op::Unknown{{0xAB, 0xCD}};
             return a;
         }()},
    };
}

// Each vector is decoded from offset 0, and its expected action is encoded into a fresh buffer.
TEST(ActionCodec, VectorsDecodeAndEncodeBothWays) {
    for (const Vector &v : vectors()) {
        SCOPED_TRACE(v.what);
        fmt::Action decoded;
        // A failed decode returns an error that carries a message in what; success returns none.
        auto err = fmt::decodeAction(v.bytes, 0, decoded);
        // ASSERT ends the whole test, not only this vector, because a failed decode leaves nothing
        // to compare.
        ASSERT_FALSE(err) << err->what;
        EXPECT_EQ(decoded, v.action);
        // The reported size covers the entire record, so the decoder must have consumed every byte
        // of the vector.
        EXPECT_EQ(decoded.size, v.bytes.size());
        std::vector<std::uint8_t> out;
        // The encoder starts from the expected action rather than the decoded one, so a decoder
        // fault cannot hide a matching encoder fault.
        fmt::encodeAction(v.action, out);
        EXPECT_EQ(out, v.bytes);
    }
}

// Each input is short or inconsistent in exactly one way. The test requires only that an error
// value comes back, not which error it is.
TEST(ActionCodec, MalformedRecordsAreErrors) {
    const std::vector<std::vector<std::uint8_t>> bad = {
        {0x96},                               // length missing
        {0x96, 0x05, 0x00, 0x00, 0x61},       // length past the end
        {0x96, 0x02, 0x00, 0x00, 0x61},       // string without terminator
        {0x96, 0x02, 0x00, 0x06, 0x00},       // truncated double
        {0x96, 0x01, 0x00, 0x0A},             // unknown push type
        {0x88, 0x03, 0x00, 0x02, 0x00, 0x61}, // pool shorter than its count
    };
    for (const auto &b : bad) {
        fmt::Action a;
        EXPECT_TRUE(fmt::decodeAction(b, 0, a).has_value());
    }
}

TEST(ActionCodec, RandomBytesNeverCrash) {
    // The fixed seed makes the 2000 random buffers, each 0 to 39 bytes long, the same on every
    // run.
    std::mt19937 rng(7);
    for (int i = 0; i < 2000; ++i) {
        std::vector<std::uint8_t> b(rng() % 40);
        for (auto &x : b)
            x = static_cast<std::uint8_t>(rng());
        // decodeActions reads the whole buffer. Whatever it returns, no action may report an end
        // position past the buffer.
        auto decoded = fmt::decodeActions(b);
        for (const auto &a : decoded.actions)
            EXPECT_LE(a.next(), b.size());
        std::vector<std::uint8_t> re = fmt::encodeActions(decoded.actions);
        // Re-encoding may grow each decoded action by at most three bytes; e.g. a 10-byte buffer
        // read as 2 actions may re-encode to at most 16 bytes.
        EXPECT_LE(re.size(), b.size() + 3 * decoded.actions.size());
    }
}

} // namespace
