/*
 * Builds the member table by loading an empty one-frame movie for each SWF version from 8 down to
 * 4 and walking that player's global object: its own members, the classes and objects they hold,
 * their prototypes, and the packages under flash. Walk keeps one Seen per owner|name across all
 * versions, in the order first met, and adds each version in which the member is visible.
 * builtInRows turns these into Rows with version ranges and flag names. formatRow and parseRow
 * convert a Row to and from a line of the markdown table.
 */
#include "member_table.h"

#include "fixtures/movie_builder.h"
#include "swf/display/player.h"

#include <map>
#include <set>
#include <sstream>

namespace members {

namespace av = swf::avm1;

namespace {

// Each visible sighting rewrites flags and kind, so with versions walked from 8 down they end as
// those of the lowest version that sees the member; a name never visible keeps an empty kind and
// no versions.
struct Seen {
    std::string owner, name, kind;
    std::uint16_t flags = 0;
    std::set<int> versions;
};

// A getter is checked first, so a property with a getter is "accessor" whatever value it also
// holds.
std::string kindOf(const av::Property &p) {
    if (p.getter)
        return "accessor";
    if (av::Object *o = p.value.object())
        return o->isFunction() ? "method" : "object";
    return "property";
}

// These linking names are left out at every level; a function's prototype is reached through
// members instead.
bool skipped(const std::string &name) {
    return name == "__proto__" || name == "constructor" || name == "__constructor__" || name == "prototype";
}

class Walk {
public:
    // Version 8 is walked first, so names SWF 8 lacks come after all of its own.
    std::vector<std::string> order; // owner|name, first seen first
    std::map<std::string, Seen> rows;

    void movie(int version) {
        fixtures::MovieBuilder mb(version);
        mb.showFrame();
        swf::display::Player player;
        std::string error;
        if (!player.load(mb.bytes(), error))
            return;
        // m_walked is cleared for each movie: every version has its own player and objects, and a
        // stale address could match a new object and hide it.
        m_version = version;
        m_walked.clear();
        av::Object *global = player.vm()->global();
        table("_global", global, true);
    }

private:
    void add(const std::string &owner, const std::string &name, const av::Property &p) {
        const std::string key = owner + "|" + name;
        // The row is made even when the member is hidden in this version, so it is still listed,
        // with versions "none" if no version sees it.
        auto [it, fresh] = rows.try_emplace(key);
        if (fresh) {
            order.push_back(key);
            it->second.owner = owner;
            it->second.name = name;
        }
        if (!av::visibleIn(p.flags, m_version))
            return;
        it->second.versions.insert(m_version);
        // Only these three attribute bits are kept; any other bits are dropped.
        it->second.flags = p.flags & (av::kDontEnum | av::kDontDelete | av::kReadOnly);
        std::string kind = kindOf(p);
        // A constructor whose prototype holds, say, a method becomes "class"; one whose prototype
        // holds only linking names stays "method".
        if (kind == "method") {
            // A function with a prototype of members of its own is a class.
            av::Object *fn = p.value.object();
            const av::Property *proto = fn->findOwn("prototype");
            av::Object *po = proto ? proto->value.object() : nullptr;
            std::vector<std::string> keys;
            if (po)
                po->ownKeys(keys, false);
            for (const std::string &k : keys)
                if (!skipped(k))
                    kind = "class";
        }
        it->second.kind = kind;
    }

    // The members of `o` under `owner`, then the tables of its classes and objects (one level of
    // objects below a class, as System.capabilities).
    void table(const std::string &owner, av::Object *o, bool top) {
        // Hidden members and getters are not descended into. At the top every object, functions
        // included, is walked under its own key; below the top only non-function objects are,
        // under owner.key.
        std::vector<std::string> keys;
        o->ownKeys(keys, false);
        std::vector<std::pair<std::string, av::Object *>> inner;
        for (const std::string &k : keys) {
            if (skipped(k))
                continue;
            const av::Property *p = o->findOwn(k);
            if (!p)
                continue;
            add(owner, k, *p);
            av::Object *v = p->getter ? nullptr : p->value.object();
            if (!v || !av::visibleIn(p->flags, m_version))
                continue;
            if (top || !v->isFunction())
                inner.emplace_back(top ? k : owner + "." + k, v);
        }
        for (auto &[name, v] : inner) {
            // The flash object is walked as packages rather than as an ordinary object.
            if (top && name == "flash") {
                packages(v);
                continue;
            }
            members(name, v, top);
        }
    }

    void members(const std::string &name, av::Object *v, bool deeper) {
        // Each object is walked once per version, under the first name that reaches it, which also
        // ends any cycle.
        if (m_walked.count(v))
            return;
        m_walked.insert(v);
        std::vector<std::string> keys;
        v->ownKeys(keys, false);
        for (const std::string &k : keys) {
            if (skipped(k))
                continue;
            if (const av::Property *p = v->findOwn(k)) {
                add(name, k, *p);
                av::Object *inner = p->getter ? nullptr : p->value.object();
                // With deeper set, one level of visible non-function members is walked, as
                // System.capabilities; those walks pass false and stop there.
                if (deeper && inner && !inner->isFunction() && av::visibleIn(p->flags, m_version))
                    members(name + "." + k, inner, false);
            }
        }
        // The prototype key is skipped above, so a function's prototype is walked here, as
        // name.prototype.
        if (v->isFunction())
            if (const av::Property *proto = v->findOwn("prototype"))
                if (av::Object *po = proto->value.object())
                    members(name + ".prototype", po, false);
    }

    // Every package and every class in it gets a row; class members are walked with deeper set.
    // table only calls this for a flash visible in the version.
    void packages(av::Object *flash) {
        std::vector<std::string> names;
        flash->ownKeys(names, false);
        for (const std::string &pkg : names) {
            const av::Property *p = flash->findOwn(pkg);
            av::Object *po = p ? p->value.object() : nullptr;
            if (!po || skipped(pkg))
                continue;
            add("flash", pkg, *p);
            std::vector<std::string> classes;
            po->ownKeys(classes, false);
            for (const std::string &c : classes) {
                const av::Property *cp = po->findOwn(c);
                if (!cp || skipped(c))
                    continue;
                add("flash." + pkg, c, *cp);
                if (av::Object *co = cp->value.object())
                    members("flash." + pkg + "." + c, co, true);
            }
        }
    }

    int m_version = 0;
    std::set<av::Object *> m_walked;
};

// Runs of consecutive versions become ranges: {5, 7, 8} gives "5", then 7 breaks the run, then ",
// 7-8", so "5, 7-8".
std::string versionText(const std::set<int> &versions) {
    if (versions.empty())
        return "none";
    std::ostringstream out;
    auto it = versions.begin();
    while (it != versions.end()) {
        int first = *it, last = *it;
        for (++it; it != versions.end() && *it == last + 1; ++it)
            last = *it;
        // tellp is 0 only before the first range, so the comma goes between ranges.
        if (out.tellp() > 0)
            out << ", ";
        out << first;
        if (last != first)
            out << "-" << last;
    }
    return out.str();
}

// Names come in a fixed order whatever the bit order, and "-" stands for no flags.
std::string flagText(std::uint16_t flags) {
    std::string out;
    const auto add = [&](const char *name) { out += out.empty() ? name : std::string(" ") + name; };
    if (flags & av::kDontEnum)
        add("DontEnum");
    if (flags & av::kDontDelete)
        add("DontDelete");
    if (flags & av::kReadOnly)
        add("ReadOnly");
    return out.empty() ? "-" : out;
}

// Only spaces are trimmed; a string of spaces alone gives an empty string.
std::string trim(const std::string &s) {
    const auto b = s.find_first_not_of(' ');
    const auto e = s.find_last_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

} // namespace

std::vector<Row> builtInRows() {
    Walk walk;
    // Highest version first, so the table's order is that of the SWF 8 global object.
    for (int version = 8; version >= 4; --version)
        walk.movie(version);
    std::vector<Row> out;
    for (const std::string &key : walk.order) {
        const Seen &s = walk.rows.at(key);
        // A member never visible has no kind and prints as "property".
        out.push_back({s.owner, s.name, s.kind.empty() ? "property" : s.kind, versionText(s.versions),
                       flagText(s.flags)});
    }
    return out;
}

// A Row {Math, abs, method, 5-8, DontEnum} with rest " yes | |" gives "| Math | `abs` | method |
// 5-8 | DontEnum | yes | |".
std::string formatRow(const Row &row, const std::string &rest) {
    return "| " + row.owner + " | `" + row.name + "` | " + row.kind + " | " + row.versions + " | " +
           row.flags + " |" + rest;
}

// The inverse of formatRow: "| Math | `abs` | method | 5-8 | DontEnum | yes | |" gives that row
// back, with rest " yes | |".
bool parseRow(const std::string &line, Row &row, std::string &rest) {
    if (line.size() < 2 || line[0] != '|')
        return false;
    std::vector<std::string> cells;
    std::size_t pos = 1;
    // Reads five cells, each ended by a bar; a line with fewer bars is no row.
    for (int i = 0; i < 5; ++i) {
        const std::size_t bar = line.find('|', pos);
        if (bar == std::string::npos)
            return false;
        cells.push_back(trim(line.substr(pos, bar - pos)));
        pos = bar + 1;
    }
    std::string name = cells[1];
    // The name cell must be backticked, which rejects the header and separator lines of the table.
    if (name.size() < 2 || name.front() != '`' || name.back() != '`')
        return false;
    row = {cells[0], name.substr(1, name.size() - 2), cells[2], cells[3], cells[4]};
    // rest is everything after the fifth cell's closing bar, kept with its spaces so it can be
    // written back unchanged.
    rest = line.substr(pos);
    return true;
}

} // namespace members
