// The member table of the built-in classes as the engine gives them to movies: every class the
// global object holds (and the SWF 8 packages under `flash`), their own members and those of
// their prototypes, with the versions that see each name and its attribute flags. The columns
// swf/avm1/MEMBERS.md generates from the code.
#pragma once

#include <string>
#include <vector>

namespace members {

struct Row {
    std::string owner;    // "Math", "MovieClip.prototype", "flash.geom.Point", "_global"
    std::string name;     // the member
    std::string kind;     // method, property, accessor, object, class
    std::string versions; // "5-8", "6-8", "7-8", "5, 7-8" ...
    std::string flags;    // "DontEnum DontDelete ReadOnly" as set, "-" for none
    bool operator==(const Row &) const = default;
};

// The rows of movies of SWF 4 to 8, in the order of the global object and of each table.
std::vector<Row> builtInRows();

// One row as a line of the markdown table (the generated columns, then `rest`).
std::string formatRow(const Row &row, const std::string &rest);
// The generated columns of a line of the markdown table; false when the line is no member row.
bool parseRow(const std::string &line, Row &row, std::string &rest);

} // namespace members
