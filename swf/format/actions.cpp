/*
 * Decodes AVM1 action records from a code block into typed operands and encodes them back in the
 * same byte layout. A bounds-checked little-endian Reader feeds readOperands, which picks the
 * operand struct by action code, while Writer and writeOperands produce the mirror layout.
 * decodeAction handles one record's header and length, and decodeActions walks a whole block up to
 * End. encodeAction writes a record and patches its length in afterwards. Codes without a typed
 * operand struct keep their raw operand bytes, so they survive a round trip unchanged.
 */
#include "swf/format/actions.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace swf::format {

namespace {

// Sequential little-endian reader over one span. A read that would run past the end marks the
// reader failed and moves it to the end, so every later read fails too and yields 0 or an empty
// string. Callers can therefore read a whole record and check ok() once.
class Reader {
public:
    Reader(std::span<const std::uint8_t> data) : m_data(data) {}

    bool ok() const { return m_ok; }
    bool atEnd() const { return m_pos >= m_data.size(); }
    std::size_t pos() const { return m_pos; }

    std::uint8_t u8() {
        if (m_pos + 1 > m_data.size())
            return fail();
        return m_data[m_pos++];
    }
    std::uint16_t u16() {
        if (m_pos + 2 > m_data.size())
            return fail();
        // Low byte first: bytes 34 12 give 0x1234.
        std::uint16_t v = m_data[m_pos] | (m_data[m_pos + 1] << 8);
        m_pos += 2;
        return v;
    }
    std::uint32_t u32() {
        if (m_pos + 4 > m_data.size())
            return fail();
        std::uint32_t v = std::uint32_t(m_data[m_pos]) | (std::uint32_t(m_data[m_pos + 1]) << 8) |
                          (std::uint32_t(m_data[m_pos + 2]) << 16) | (std::uint32_t(m_data[m_pos + 3]) << 24);
        m_pos += 4;
        return v;
    }
    // A NUL-terminated string: the bytes up to the first zero, which is consumed but not returned.
    // If no zero comes before the end of the span, the read fails rather than taking the rest.
    std::string str() {
        if (m_pos >= m_data.size()) {
            fail();
            return {};
        }
        const char *start = reinterpret_cast<const char *>(m_data.data() + m_pos);
        const void *nul = std::memchr(start, 0, m_data.size() - m_pos);
        if (!nul) {
            fail();
            return {};
        }
        std::size_t len = static_cast<std::size_t>(static_cast<const char *>(nul) - start);
        m_pos += len + 1;
        return std::string(start, len);
    }

private:
    // Returns 0 so the integer readers can return it directly as their value.
    std::uint8_t fail() {
        m_ok = false;
        m_pos = m_data.size();
        return 0;
    }
    std::span<const std::uint8_t> m_data;
    std::size_t m_pos = 0;
    bool m_ok = true;
};

// Appends in the same little-endian layout the Reader reads; strings get their terminating zero
// back.
class Writer {
public:
    explicit Writer(std::vector<std::uint8_t> &out) : m_out(out) {}
    void u8(std::uint8_t v) { m_out.push_back(v); }
    void u16(std::uint16_t v) {
        m_out.push_back(v & 0xFF);
        m_out.push_back(v >> 8);
    }
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            m_out.push_back((v >> (8 * i)) & 0xFF);
    }
    void str(const std::string &s) {
        m_out.insert(m_out.end(), s.begin(), s.end());
        m_out.push_back(0);
    }

private:
    std::vector<std::uint8_t> &m_out;
};

// Number of values in a Push operand block (a bound for the ones before a malformed value).
std::size_t countPushValues(std::span<const std::uint8_t> bytes) {
    // Walks the type bytes without decoding values, only to size the reservation in readPush. A
    // string without a terminator still counts as one value, and fixed-size values count even when
    // their bytes run past the end, so the count can exceed what readPush keeps.
    std::size_t n = 0, pos = 0;
    while (pos < bytes.size()) {
        std::uint8_t type = bytes[pos++];
        switch (static_cast<PushValue::Type>(type)) {
        case PushValue::Type::String: {
            const void *nul = std::memchr(bytes.data() + pos, 0, bytes.size() - pos);
            if (!nul)
                return n + 1;
            pos = static_cast<std::size_t>(static_cast<const std::uint8_t *>(nul) - bytes.data()) + 1;
            break;
        }
        case PushValue::Type::Float:
        case PushValue::Type::Integer:
            pos += 4;
            break;
        case PushValue::Type::Register:
        case PushValue::Type::Boolean:
        case PushValue::Type::Constant8:
            pos += 1;
            break;
        case PushValue::Type::Double:
            pos += 8;
            break;
        case PushValue::Type::Constant16:
            pos += 2;
            break;
        case PushValue::Type::Null:
        case PushValue::Type::Undefined:
            break;
        default:
            return n;
        }
        ++n;
    }
    return n;
}

// Reads values until the operand block is used up. Each value is a type byte followed by a payload
// whose size the type fixes. Any failed read or unknown type byte fails the whole Push.
bool readPush(Reader &r, std::span<const std::uint8_t> bytes, op::Push &p) {
    p.values.reserve(countPushValues(bytes));
    while (!r.atEnd()) {
        // The value is appended before its type is checked; on failure the caller discards the
        // whole Push.
        PushValue &v = p.values.emplace_back();
        v.type = static_cast<PushValue::Type>(r.u8());
        switch (v.type) {
        case PushValue::Type::String:
            v.string = r.str();
            break;
        case PushValue::Type::Float: {
            std::uint32_t bits = r.u32();
            v.number = std::bit_cast<float>(bits);
            break;
        }
        case PushValue::Type::Null:
        case PushValue::Type::Undefined:
            break;
        case PushValue::Type::Register:
        case PushValue::Type::Boolean:
        case PushValue::Type::Constant8:
            v.index = r.u8();
            break;
        case PushValue::Type::Double: {
            // Stored as two 32-bit little-endian words, high word first: hi = 0x3FF00000 and lo =
            // 0 give 1.0.
            std::uint64_t hi = r.u32();
            std::uint64_t lo = r.u32();
            v.number = std::bit_cast<double>((hi << 32) | lo);
            break;
        }
        case PushValue::Type::Integer:
            // Reinterpreted as signed: bits 0xFFFFFFFF give -1.
            v.number = static_cast<std::int32_t>(r.u32());
            break;
        case PushValue::Type::Constant16:
            v.index = r.u16();
            break;
        default:
            return false;
        }
        // A truncated payload ends the decode with failure instead of yielding a zero-filled
        // value.
        if (!r.ok())
            return false;
    }
    return true;
}

// Mirror of readPush: each value's type byte, then its payload. Float narrows number to single
// precision and Integer converts it to 32 bits, so numbers beyond those types do not round-trip.
void writePush(Writer &w, const op::Push &p) {
    for (const PushValue &v : p.values) {
        w.u8(static_cast<std::uint8_t>(v.type));
        switch (v.type) {
        case PushValue::Type::String:
            w.str(v.string);
            break;
        case PushValue::Type::Float:
            w.u32(std::bit_cast<std::uint32_t>(static_cast<float>(v.number)));
            break;
        case PushValue::Type::Null:
        case PushValue::Type::Undefined:
            break;
        case PushValue::Type::Register:
        case PushValue::Type::Boolean:
        case PushValue::Type::Constant8:
            w.u8(static_cast<std::uint8_t>(v.index));
            break;
        // High word first, as readPush expects.
        case PushValue::Type::Double: {
            std::uint64_t bits = std::bit_cast<std::uint64_t>(v.number);
            w.u32(static_cast<std::uint32_t>(bits >> 32));
            w.u32(static_cast<std::uint32_t>(bits));
            break;
        }
        case PushValue::Type::Integer:
            w.u32(static_cast<std::uint32_t>(static_cast<std::int32_t>(v.number)));
            break;
        case PushValue::Type::Constant16:
            w.u16(static_cast<std::uint16_t>(v.index));
            break;
        }
    }
}

// Reads the operands of a known code from exactly its operand bytes.
bool readOperands(std::uint8_t code, std::span<const std::uint8_t> bytes, ActionOperands &out) {
    // The reader sees only this record's operand bytes, so a read past them fails even when more
    // code follows in the block.
    Reader r(bytes);
    switch (static_cast<ActionCode>(code)) {
    case ActionCode::Push:
        if (!readPush(r, bytes, out.emplace<op::Push>())) {
            // Reset so a failed Push leaves no partial value list in the record.
            out = std::monostate{};
            return false;
        }
        return true;
    case ActionCode::ConstantPool: {
        op::ConstantPool c;
        std::uint16_t n = r.u16();
        // The count comes from the file. Capping the reservation at the byte count keeps a large
        // count from allocating much, since each string needs at least its terminator byte.
        c.strings.reserve(std::min<std::size_t>(n, bytes.size()));
        // Stops at the first failed read; the failed state is reported by the final return.
        for (std::uint16_t i = 0; i < n && r.ok(); ++i)
            c.strings.push_back(r.str());
        out = std::move(c);
        break;
    }
    case ActionCode::GotoFrame:
        out = op::GotoFrame{r.u16()};
        break;
    case ActionCode::GetURL: {
        op::GetURL g;
        g.url = r.str();
        g.target = r.str();
        out = std::move(g);
        break;
    }
    case ActionCode::WaitForFrame: {
        op::WaitForFrame wf;
        wf.frame = r.u16();
        wf.skipCount = r.u8();
        out = wf;
        break;
    }
    case ActionCode::WaitForFrame2:
        out = op::WaitForFrame2{r.u8()};
        break;
    case ActionCode::SetTarget:
    case ActionCode::GoToLabel:
        out = op::Text{r.str()};
        break;
    case ActionCode::Jump:
    case ActionCode::If:
        // The stored 16 bits are two's complement, so 0xFFFE is a branch of -2 bytes.
        out = op::Branch{static_cast<std::int16_t>(r.u16())};
        break;
    case ActionCode::GetURL2:
        out = op::GetURL2{r.u8()};
        break;
    case ActionCode::GotoFrame2: {
        op::GotoFrame2 g;
        // Bit 0 asks to play after the jump; bit 1 says a 16-bit scene bias follows.
        std::uint8_t flags = r.u8();
        g.play = flags & 1;
        if (flags & 2)
            g.sceneBias = r.u16();
        out = g;
        break;
    }
    case ActionCode::StoreRegister:
        out = op::StoreRegister{r.u8()};
        break;
    case ActionCode::DefineFunction: {
        op::DefineFunction f;
        f.name = r.str();
        std::uint16_t n = r.u16();
        for (std::uint16_t i = 0; i < n && r.ok(); ++i)
            f.params.push_back(r.str());
        // Only the body's byte length belongs to the record; the body itself comes after it as
        // ordinary records.
        f.codeSize = r.u16();
        out = std::move(f);
        break;
    }
    case ActionCode::DefineFunction2: {
        op::DefineFunction2 f;
        f.name = r.str();
        // The parameter count comes before the register count and flags, while the parameters
        // themselves follow them.
        std::uint16_t n = r.u16();
        f.registerCount = r.u8();
        f.flags = r.u16();
        for (std::uint16_t i = 0; i < n && r.ok(); ++i) {
            op::DefineFunction2::Param p;
            p.reg = r.u8();
            p.name = r.str();
            f.params.push_back(std::move(p));
        }
        f.codeSize = r.u16();
        out = std::move(f);
        break;
    }
    case ActionCode::With:
        out = op::With{r.u16()};
        break;
    case ActionCode::Try: {
        op::Try t;
        // Bit 0 catch, bit 1 finally, bit 2 catch variable kept in a register rather than by name.
        std::uint8_t flags = r.u8();
        t.hasCatch = flags & 1;
        t.hasFinally = flags & 2;
        t.catchInRegister = flags & 4;
        t.trySize = r.u16();
        t.catchSize = r.u16();
        t.finallySize = r.u16();
        if (t.catchInRegister)
            t.catchRegister = r.u8();
        else
            t.catchName = r.str();
        out = std::move(t);
        break;
    }
    default:
        // Codes without a typed struct keep their operand bytes verbatim and always succeed, so
        // encodeAction writes them back unchanged.
        out = op::Unknown{std::vector<std::uint8_t>(bytes.begin(), bytes.end())};
        return true;
    }
    // Trailing bytes after the operands are tolerated (seen in real files); missing ones are not.
    return r.ok();
}

// Writes only when the variant holds the struct that matches this code. Otherwise nothing is
// appended and the record gets a zero length.
void writeOperands(std::uint8_t code, const ActionOperands &ops, std::vector<std::uint8_t> &out) {
    Writer w(out);
    switch (static_cast<ActionCode>(code)) {
    case ActionCode::Push:
        if (auto *p = std::get_if<op::Push>(&ops))
            writePush(w, *p);
        return;
    case ActionCode::ConstantPool:
        if (auto *c = std::get_if<op::ConstantPool>(&ops)) {
            w.u16(static_cast<std::uint16_t>(c->strings.size()));
            for (const auto &s : c->strings)
                w.str(s);
        }
        return;
    case ActionCode::GotoFrame:
        if (auto *g = std::get_if<op::GotoFrame>(&ops))
            w.u16(g->frame);
        return;
    case ActionCode::GetURL:
        if (auto *g = std::get_if<op::GetURL>(&ops)) {
            w.str(g->url);
            w.str(g->target);
        }
        return;
    case ActionCode::WaitForFrame:
        if (auto *g = std::get_if<op::WaitForFrame>(&ops)) {
            w.u16(g->frame);
            w.u8(g->skipCount);
        }
        return;
    case ActionCode::WaitForFrame2:
        if (auto *g = std::get_if<op::WaitForFrame2>(&ops))
            w.u8(g->skipCount);
        return;
    case ActionCode::SetTarget:
    case ActionCode::GoToLabel:
        if (auto *t = std::get_if<op::Text>(&ops))
            w.str(t->text);
        return;
    case ActionCode::Jump:
    case ActionCode::If:
        if (auto *b = std::get_if<op::Branch>(&ops))
            w.u16(static_cast<std::uint16_t>(b->offset));
        return;
    case ActionCode::GetURL2:
        if (auto *g = std::get_if<op::GetURL2>(&ops))
            w.u8(g->flags);
        return;
    case ActionCode::GotoFrame2:
        if (auto *g = std::get_if<op::GotoFrame2>(&ops)) {
            // The scene-bias bit is derived from whether a bias is set, so decoding and encoding
            // agree.
            w.u8((g->play ? 1 : 0) | (g->sceneBias ? 2 : 0));
            if (g->sceneBias)
                w.u16(*g->sceneBias);
        }
        return;
    case ActionCode::StoreRegister:
        if (auto *s = std::get_if<op::StoreRegister>(&ops))
            w.u8(s->reg);
        return;
    case ActionCode::DefineFunction:
        if (auto *f = std::get_if<op::DefineFunction>(&ops)) {
            w.str(f->name);
            w.u16(static_cast<std::uint16_t>(f->params.size()));
            for (const auto &p : f->params)
                w.str(p);
            w.u16(f->codeSize);
        }
        return;
    case ActionCode::DefineFunction2:
        if (auto *f = std::get_if<op::DefineFunction2>(&ops)) {
            w.str(f->name);
            w.u16(static_cast<std::uint16_t>(f->params.size()));
            w.u8(f->registerCount);
            w.u16(f->flags);
            for (const auto &p : f->params) {
                w.u8(p.reg);
                w.str(p.name);
            }
            w.u16(f->codeSize);
        }
        return;
    case ActionCode::With:
        if (auto *s = std::get_if<op::With>(&ops))
            w.u16(s->size);
        return;
    case ActionCode::Try:
        if (auto *t = std::get_if<op::Try>(&ops)) {
            w.u8((t->hasCatch ? 1 : 0) | (t->hasFinally ? 2 : 0) | (t->catchInRegister ? 4 : 0));
            w.u16(t->trySize);
            w.u16(t->catchSize);
            w.u16(t->finallySize);
            if (t->catchInRegister)
                w.u8(t->catchRegister);
            else
                w.str(t->catchName);
        }
        return;
    default:
        // Unknown codes replay their raw bytes; a typed operand under an unknown code writes
        // nothing.
        if (auto *u = std::get_if<op::Unknown>(&ops))
            out.insert(out.end(), u->bytes.begin(), u->bytes.end());
        return;
    }
}

} // namespace

// Codes below 0x80 form one-byte records; other codes carry a two-byte little-endian length after
// the code byte. For 96 05 00 followed by five bytes, size is 8 and the operands are those five
// bytes.
std::optional<ActionError> decodeAction(std::span<const std::uint8_t> code, std::size_t pos, Action &out) {
    if (pos >= code.size())
        return ActionError{"action past the end of its block", pos};
    out.code = code[pos];
    out.offset = static_cast<std::uint32_t>(pos);
    // Cleared first so a record rejected before its operands are read holds no stale operands from
    // an earlier use of `out`.
    out.operands = std::monostate{};
    if (out.code < 0x80) {
        out.size = 1;
        return std::nullopt;
    }
    if (pos + 3 > code.size())
        return ActionError{"action length runs past the end of its block", pos};
    std::size_t len = code[pos + 1] | (code[pos + 2] << 8);
    if (pos + 3 + len > code.size())
        return ActionError{"action operands run past the end of its block", pos};
    out.size = static_cast<std::uint32_t>(3 + len);
    if (!readOperands(out.code, code.subspan(pos + 3, len), out.operands))
        return ActionError{std::string("malformed operands of ") + actionName(out.code), pos};
    return std::nullopt;
}

// The result keeps every record decoded before the first error, plus that error.
DecodedActions decodeActions(std::span<const std::uint8_t> code) {
    DecodedActions result;
    // Count the records first so the list is allocated once.
    std::size_t count = 0;
    // Mirrors the decode loop's stopping points. End is counted and ends the scan, and a record
    // whose length header is cut off is counted as the slot its failing decode occupies.
    for (std::size_t pos = 0; pos < code.size(); ++count) {
        std::uint8_t c = code[pos];
        if (c == 0) {
            ++count;
            break;
        }
        if (c < 0x80) {
            ++pos;
        } else {
            if (pos + 3 > code.size()) {
                ++count;
                break;
            }
            // A length that runs past the block just ends this loop; the decode loop reports it.
            pos += 3 + (code[pos + 1] | (code[pos + 2] << 8));
        }
    }
    result.actions.reserve(count);
    std::size_t pos = 0;
    while (pos < code.size()) {
        Action &a = result.actions.emplace_back();
        if (auto err = decodeAction(code, pos, a)) {
            // The failed record is dropped, so actions holds only complete records.
            result.actions.pop_back();
            result.error = std::move(err);
            break;
        }
        // next() is offset plus record size and excludes function, with and try bodies, so those
        // bodies are decoded as the records that follow.
        pos = a.next();
        // End stops decoding; any bytes after it are not decoded.
        if (a.code == 0)
            break;
    }
    return result;
}

// Reserves two length bytes, writes the operands, then patches in their byte count. GotoFrame with
// frame 5 gives 81 02 00 05 00.
void encodeAction(const Action &action, std::vector<std::uint8_t> &out) {
    out.push_back(action.code);
    if (action.code < 0x80)
        return;
    std::size_t lenPos = out.size();
    out.push_back(0);
    out.push_back(0);
    writeOperands(action.code, action.operands, out);
    // Byte count of what writeOperands appended after the placeholder.
    std::size_t len = out.size() - lenPos - 2;
    out[lenPos] = len & 0xFF;
    out[lenPos + 1] = (len >> 8) & 0xFF;
}

// Concatenates the records as given; no End record is added.
std::vector<std::uint8_t> encodeActions(std::span<const Action> actions) {
    std::vector<std::uint8_t> out;
    for (const Action &a : actions)
        encodeAction(a, out);
    return out;
}

// offset and size stay 0. They only matter for decoded records, and Action equality ignores them.
Action makeAction(ActionCode code, ActionOperands operands) {
    Action a;
    a.code = static_cast<std::uint8_t>(code);
    a.operands = std::move(operands);
    return a;
}

// Each N(x) expands to a case that returns the enumerator's name. A code that is not one of the
// enumerators falls through to Unknown.
const char *actionName(std::uint8_t code) {
    switch (static_cast<ActionCode>(code)) {
        // clang-format off
#define N(x)                                                                                                 \
    case ActionCode::x:                                                                                      \
        return #x;
        N(End) N(NextFrame) N(PreviousFrame) N(Play) N(Stop) N(ToggleQuality) N(StopSounds) N(Add) N(Subtract)
        N(Multiply) N(Divide) N(Equals) N(Less) N(And) N(Or) N(Not) N(StringEquals) N(StringLength)
        N(StringExtract) N(Pop) N(ToInteger) N(GetVariable) N(SetVariable) N(SetTarget2) N(StringAdd)
        N(GetProperty) N(SetProperty) N(CloneSprite) N(RemoveSprite) N(Trace) N(StartDrag) N(EndDrag)
        N(StringLess) N(Throw) N(CastOp) N(ImplementsOp) N(RandomNumber) N(MBStringLength) N(CharToAscii)
        N(AsciiToChar) N(GetTime) N(MBStringExtract) N(MBCharToAscii) N(MBAsciiToChar) N(Delete) N(Delete2)
        N(DefineLocal) N(CallFunction) N(Return) N(Modulo) N(NewObject) N(DefineLocal2) N(InitArray)
        N(InitObject) N(TypeOf) N(TargetPath) N(Enumerate) N(Add2) N(Less2) N(Equals2) N(ToNumber) N(ToString)
        N(PushDuplicate) N(StackSwap) N(GetMember) N(SetMember) N(Increment) N(Decrement) N(CallMethod)
        N(NewMethod) N(InstanceOf) N(Enumerate2) N(BitAnd) N(BitOr) N(BitXor) N(BitLShift) N(BitRShift)
        N(BitURShift) N(StrictEquals) N(Greater) N(StringGreater) N(Extends) N(GotoFrame) N(GetURL)
        N(StoreRegister) N(ConstantPool) N(WaitForFrame) N(SetTarget) N(GoToLabel) N(WaitForFrame2)
        N(DefineFunction2) N(Try) N(With) N(Push) N(Jump) N(GetURL2) N(DefineFunction) N(If) N(Call)
            // clang-format on
            N(GotoFrame2)
#undef N
    }
    return "Unknown";
}

} // namespace swf::format
