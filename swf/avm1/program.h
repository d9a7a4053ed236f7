// Action bytes of one code block (a DoAction, an init action, a clip or button event), decoded once
// the first time they run and kept with the values of their Push records. Function bodies and the
// blocks of With and Try lie inside their block and share its decoding.
#pragma once

#include "swf/format/codepage.h"

#include "swf/avm1/value.h"
#include "swf/format/actions.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace swf::avm1 {

class Program {
public:
    Program(std::vector<std::uint8_t> bytes, int version);

    const std::vector<std::uint8_t> &bytes() const { return m_bytes; }
    std::uint32_t size() const { return static_cast<std::uint32_t>(m_bytes.size()); }
    int version() const { return m_version; }

    struct Op {
        swf::format::Action action;
        // Push: the values of the record converted once (registers and constants are resolved
        // when it runs, from the slots kept in `action`).
        std::uint32_t firstValue = 0;
        std::uint32_t valueCount = 0;
        bool simplePush = false; // every value is a literal
        // ConstantPool: its strings, converted once and shared by the code that runs after it.
        std::shared_ptr<const std::vector<Value>> pool;
    };
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    // Decodes the records one after another from the start; the first malformed record ends the
    // table (what lies beyond is decoded when a jump reaches it). Blocks larger than `maxCached`
    // are not kept decoded. Strings of the code (pushed, pooled) are names of `names` when given,
    // so lookups with them compare records. Returns the bytes of memory the table takes.
    // Strings of code before SWF 6 are text of `codePage`.
    std::size_t decode(std::size_t maxCached, NameTable *names = nullptr,
                       const format::CodePage &codePage = {});
    bool decoded() const { return m_decoded; }
    // The record starting at `offset`, or npos when no kept record starts there.
    std::size_t find(std::uint32_t offset) const;
    // The record after `index` when it starts at `offset`, else the lookup.
    std::size_t after(std::size_t index, std::uint32_t offset) const {
        return index + 1 < m_ops.size() && m_ops[index + 1].action.offset == offset ? index + 1
                                                                                    : find(offset);
    }
    const Op &op(std::size_t index) const { return m_ops[index]; }
    const Value *values(const Op &op) const { return m_values.data() + op.firstValue; }

private:
    std::vector<std::uint8_t> m_bytes;
    int m_version;
    bool m_decoded = false;
    std::vector<Op> m_ops; // by offset
    std::vector<Value> m_values;
};

// Converts a string of the file to UTF-8 as code of `version` reads it.
std::string decodeCodeString(const std::string &raw, int version, const format::CodePage &codePage = {});

} // namespace swf::avm1
