/*
 * Decodes one block of action bytes once into a table of ops kept in byte-offset order, converting
 * Push literals and ConstantPool strings into values up front so running code reads them instead
 * of parsing them again. decode walks the records from the start and appends one Op per record.
 * Push values go into a single shared value array, and each Op refers to its own run of that array
 * by firstValue and valueCount. find locates an op by offset with a binary search, which works
 * only because ops are appended in increasing offset order. Strings are converted to UTF-8 and,
 * when short and non-empty, interned in the given name table.
 */
#include "swf/avm1/program.h"

#include "swf/avm1/object.h"
#include "swf/format/strings.h"

#include <algorithm>
#include <span>

namespace swf::avm1 {

namespace fmt = swf::format;

// A string whose bytes are all below 0x80 is returned unchanged without conversion. A single byte
// at 0x80 or above sends the whole string through decodeScriptString with the version and code
// page.
std::string decodeCodeString(const std::string &raw, int version, const fmt::CodePage &codePage) {
    bool ascii =
        std::all_of(raw.begin(), raw.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii)
        return raw;
    return fmt::decodeScriptString(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t *>(raw.data()), raw.size()),
        version, codePage);
}

Program::Program(std::vector<std::uint8_t> bytes, int version)
    : m_bytes(std::move(bytes)), m_version(version) {}

namespace {
// Code strings up to this length are interned: longer ones are text, not names.
constexpr std::size_t kMaxInternedLength = 256;

// A string stays a plain text value when no table is given, when it is empty, or when it is longer
// than kMaxInternedLength. For example, a 300-byte string is kept as text even when a table is
// passed.
Value codeString(std::string text, NameTable *names) {
    if (!names || text.empty() || text.size() > kMaxInternedLength)
        return Value(std::move(text));
    return Value(names->intern(text).get());
}
} // namespace

// Runs at most once. m_decoded is set before the size check, so a block larger than maxCached
// counts as decoded yet keeps no ops. A later call then returns 0 without trying again.
std::size_t Program::decode(std::size_t maxCached, NameTable *names, const fmt::CodePage &codePage) {
    if (m_decoded)
        return 0;
    m_decoded = true;
    if (m_bytes.size() > maxCached)
        return 0;
    std::span<const std::uint8_t> code(m_bytes);
    std::size_t pos = 0;
    fmt::Action a;
    while (pos < code.size()) {
        // A true result ends the loop, so no record after the first failing one enters the table.
        if (fmt::decodeAction(code, pos, a))
            break;
        Op op;
        if (auto *push = std::get_if<fmt::op::Push>(&a.operands)) {
            // firstValue is read before any value of this record is appended. The record's values
            // are therefore the valueCount entries of m_values that start at that index.
            op.firstValue = static_cast<std::uint32_t>(m_values.size());
            op.valueCount = static_cast<std::uint32_t>(push->values.size());
            op.simplePush = true;
            using T = fmt::PushValue::Type;
            for (const fmt::PushValue &pv : push->values) {
                switch (pv.type) {
                case T::String:
                    m_values.push_back(codeString(decodeCodeString(pv.string, m_version, codePage), names));
                    break;
                case T::Float:
                case T::Double:
                case T::Integer:
                    m_values.emplace_back(pv.number);
                    break;
                case T::Null:
                    m_values.push_back(Value::null());
                    break;
                case T::Boolean:
                    m_values.emplace_back(pv.index != 0);
                    break;
                case T::Undefined:
                    m_values.emplace_back();
                    break;
                // Register and constant-pool references cannot be resolved at decode time. An
                // undefined placeholder keeps the later values at their indexes, and clearing
                // simplePush makes the runner read these slots from the action.
                case T::Register:
                case T::Constant8:
                case T::Constant16:
                    m_values.emplace_back();
                    op.simplePush = false;
                    break;
                }
            }
        }
        if (auto *cp = std::get_if<fmt::op::ConstantPool>(&a.operands)) {
            auto pool = std::make_shared<std::vector<Value>>();
            pool->reserve(cp->strings.size());
            for (const std::string &str : cp->strings)
                pool->push_back(codeString(decodeCodeString(str, m_version, codePage), names));
            op.pool = std::move(pool);
        }
        // The next position has to be read before the action is moved into the op.
        pos = a.next();
        op.action = std::move(a);
        m_ops.push_back(std::move(op));
        // The moved-from action is reset so that the next decodeAction starts from a fresh object.
        a = fmt::Action();
    }
    // The size returned below is taken from the capacities after shrinking, so it reports the
    // memory the table actually holds.
    m_ops.shrink_to_fit();
    m_values.shrink_to_fit();
    return m_ops.capacity() * sizeof(Op) + m_values.capacity() * sizeof(Value);
}

std::size_t Program::find(std::uint32_t offset) const {
    // An offset that falls inside a record, or past the last kept record, finds no exact match and
    // gives npos.
    auto it = std::lower_bound(m_ops.begin(), m_ops.end(), offset,
                               [](const Op &op, std::uint32_t off) { return op.action.offset < off; });
    if (it == m_ops.end() || it->action.offset != offset)
        return npos;
    return static_cast<std::size_t>(it - m_ops.begin());
}

} // namespace swf::avm1
