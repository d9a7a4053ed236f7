/*
 * Keeps the member table of a markdown document, between the kBegin and kEnd markers, in step with
 * the engine's rows. split cuts the document into the text through the begin marker's line, the
 * parsed member rows with their hand-written rest, and the text from kEnd on. updatedDocument
 * rewrites the generated columns in engine order while keeping each row's rest; differences lists
 * where the table and the engine disagree. The first rest cell is the built column, which these
 * functions read as yes, partial or no.
 */
#include "member_table_doc.h"

#include <map>
#include <set>
#include <sstream>

namespace members {

namespace {

struct DocRow {
    Row row;
    std::string rest;
    std::string built;
};

// The first cell of rest, trimmed of spaces: " no | note |" gives "no". Without a bar the whole of
// rest is the cell.
std::string builtCell(const std::string &rest) {
    const std::size_t bar = rest.find('|');
    std::string cell = rest.substr(0, bar);
    const auto b = cell.find_first_not_of(' ');
    const auto e = cell.find_last_not_of(' ');
    return b == std::string::npos ? std::string() : cell.substr(b, e - b + 1);
}

// The lines before the table, the table's rows, the lines after it.
bool split(const std::string &document, std::string &head, std::vector<DocRow> &table, std::string &tail) {
    const std::size_t begin = document.find(kBegin);
    const std::size_t end = document.find(kEnd);
    if (begin == std::string::npos || end == std::string::npos || end < begin)
        return false;
    // The body starts on the line after the one holding kBegin, so that whole line stays in head.
    const std::size_t bodyStart = document.find('\n', begin) + 1;
    head = document.substr(0, bodyStart);
    tail = document.substr(end);
    std::istringstream body(document.substr(bodyStart, end - bodyStart));
    std::string line;
    while (std::getline(body, line)) {
        DocRow r;
        if (parseRow(line, r.row, r.rest)) {
            r.built = builtCell(r.rest);
            table.push_back(r);
        } else {
            head += line + "\n"; // the header lines of the table
        }
    }
    return true;
}

std::string key(const Row &r) {
    return r.owner + "|" + r.name;
}

} // namespace

std::string updatedDocument(const std::string &document, const std::vector<Row> &rows) {
    std::string head, tail;
    std::vector<DocRow> table;
    // A document without both markers in order comes back unchanged.
    if (!split(document, head, table, tail))
        return document;
    std::map<std::string, DocRow> old;
    for (const DocRow &r : table)
        old[key(r.row)] = r;
    std::set<std::string> dumped;
    std::string out = head;
    for (const Row &r : rows) {
        dumped.insert(key(r));
        auto it = old.find(key(r));
        // A member new to the table gets built "yes" and two empty hand-written cells.
        std::string rest = " yes | | |";
        if (it != old.end()) {
            rest = it->second.rest;
            // A member built since it was listed as missing.
            if (it->second.built == "no" && rest.find('|') != std::string::npos)
                rest = " yes |" + rest.substr(rest.find('|') + 1);
        }
        out += formatRow(r, rest) + "\n";
    }
    // Listed members the engine lacks are dropped unless marked "no"; those keep their old line,
    // after all engine rows.
    for (const DocRow &r : table)
        if (!dumped.count(key(r.row)) && r.built == "no")
            out += formatRow(r.row, r.rest) + "\n";
    return out + tail;
}

std::vector<std::string> differences(const std::string &document, const std::vector<Row> &rows) {
    std::string head, tail;
    std::vector<DocRow> table;
    // Without the markers the only difference reported is that no table was found.
    if (!split(document, head, table, tail))
        return {"no member table between the markers"};
    std::vector<std::string> out;
    std::map<std::string, const Row *> engine;
    for (const Row &r : rows)
        engine[key(r)] = &r;
    std::set<std::string> documented;
    for (const DocRow &d : table) {
        documented.insert(key(d.row));
        auto it = engine.find(key(d.row));
        // A member the engine lacks is an error unless the table marks it "no".
        if (it == engine.end()) {
            if (d.built != "no")
                out.push_back(d.row.owner + "." + d.row.name +
                              ": listed as built, the engine has no such member");
            continue;
        }
        // A member the engine has must be marked "yes" or "partial".
        if (d.built != "yes" && d.built != "partial")
            out.push_back(d.row.owner + "." + d.row.name + ": the engine has it, listed as \"" + d.built +
                          "\"");
        // Any of the five generated columns differing reports both lines side by side.
        if (!(d.row == *it->second))
            out.push_back(d.row.owner + "." + d.row.name + ": listed as " + formatRow(d.row, "") +
                          " the engine has " + formatRow(*it->second, ""));
    }
    // Engine members absent from the table are reported last, in engine order.
    for (const Row &r : rows)
        if (!documented.count(key(r)))
            out.push_back(r.owner + "." + r.name + ": not listed (" + formatRow(r, "") + ")");
    return out;
}

} // namespace members
