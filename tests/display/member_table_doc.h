// swf/avm1/MEMBERS.md against the engine: its table between the markers holds one row per member,
// the generated columns first, then built (yes, partial, no), conversions and test.
#pragma once

#include "member_table.h"

#include <string>
#include <vector>

namespace members {

inline constexpr const char *kBegin =
    "<!-- members: generated columns, see tests/display/members_dump.cpp -->";
inline constexpr const char *kEnd = "<!-- end of members -->";

// The document with its table brought up to the engine: generated columns from `rows`, the other
// columns kept, rows of members not built ("no") kept, rows of members gone dropped.
std::string updatedDocument(const std::string &document, const std::vector<Row> &rows);
// What differs between the document's table and the engine, one line each; empty when true.
std::vector<std::string> differences(const std::string &document, const std::vector<Row> &rows);

} // namespace members
