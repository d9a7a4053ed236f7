// Prints the member table of the built-in classes (the generated columns of swf/avm1/MEMBERS.md),
// or with --update FILE brings that file's table up to the engine, keeping what was written by
// hand.
#include "member_table_doc.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

int main(int argc, char **argv) {
    const auto rows = members::builtInRows();
    if (argc == 3 && std::string(argv[1]) == "--update") {
        std::ifstream in(argv[2], std::ios::binary);
        if (!in) {
            std::cerr << "members_dump: cannot read " << argv[2] << "\n";
            return 1;
        }
        const std::string doc{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        in.close();
        std::ofstream out(argv[2], std::ios::binary);
        out << members::updatedDocument(doc, rows);
        return out ? 0 : 1;
    }
    if (argc != 1) {
        std::cerr << "usage: members_dump [--update MEMBERS.md]\n";
        return 2;
    }
    for (const auto &r : rows)
        std::cout << members::formatRow(r, " yes | | |") << "\n";
    return 0;
}
