// The embedding step's gate: checks that a directory holds a valid container TTKOJ<n>.qev for every
// lesson number, then writes the resource collection file that compiles them in as type "AAA".
//   check_library [--no-contract] DIR OUT.qrc DEPFILE
// Fails naming every missing or invalid lesson.
#include "lessons/library.h"
#include "store/container.h"
#include "store/contract.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Escapes the characters that would break a path inside a qrc XML element; "a&b" becomes
// "a&amp;b".
std::string xmlEscaped(const std::string &s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string depfileEscaped(const std::string &s) {
    std::string out;
    for (char c : s) {
        if (c == ' ' || c == '#' || c == '\\')
            out += '\\';
        if (c == '$')
            out += '$';
        out += c;
    }
    return out;
}

// Numbers joined as "1, 5, 9" for the error report; an empty list gives an empty string.
std::string joined(const std::vector<int> &numbers) {
    std::string s;
    for (int n : numbers)
        s += (s.empty() ? "" : ", ") + std::to_string(n);
    return s;
}

} // namespace

int main(int argc, char **argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    bool contract = true;
    // --no-contract is recognised only as the first argument; it skips checkLessonContract,
    // leaving only the container check.
    if (!args.empty() && args.front() == "--no-contract") {
        contract = false;
        args.erase(args.begin());
    }
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: check_library [--no-contract] DIR OUT.qrc DEPFILE\n");
        return 2;
    }
    // Made absolute so the paths written into the qrc and the depfile resolve from any working
    // directory.
    const fs::path dir = fs::absolute(args[0]);
    const fs::path qrc = args[1];
    const fs::path depfile = args[2];

    std::vector<int> missing, invalid;
    std::vector<std::string> reasons;
    std::string entries, deps;
    for (int n : lessons::lessonNumbers()) {
        const fs::path file = dir / lessons::containerFileName(n);
        // Every expected file is listed, missing ones too, so creating a missing container also
        // triggers this step.
        deps += " \\\n  " + depfileEscaped(file.string());
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            missing.push_back(n);
            continue;
        }
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                              std::istreambuf_iterator<char>());
        const store::ContainerCheck c = store::checkContainer(bytes);
        std::vector<std::string> problems = c.problems;
        // The contract check runs only when the container check passed, since it reads c.movie.
        if (c.ok() && contract) {
            const store::ContractCheck lesson = store::checkLessonContract(c.movie);
            problems.insert(problems.end(), lesson.problems.begin(), lesson.problems.end());
        }
        if (!problems.empty()) {
            invalid.push_back(n);
            std::string why;
            for (const std::string &p : problems)
                why += (why.empty() ? "" : "; ") + p;
            reasons.push_back("  " + lessons::containerFileName(n) + ": " + why);
            continue;
        }
        // The alias is the resource name, so under the qresource prefix each lesson is addressed
        // by its TTKOJ<n> name, not by its file path.
        entries +=
            "  <file alias=\"" + lessons::resourceName(n) + "\">" + xmlEscaped(file.string()) + "</file>\n";
    }

    // Written first: whatever the verdict, a change to any container runs this step again.
    {
        std::ofstream d(depfile, std::ios::trunc);
        d << depfileEscaped(qrc.string()) << ":" << deps << "\n";
    }
    if (!missing.empty() || !invalid.empty()) {
        std::fprintf(stderr, "lesson library %s:\n", dir.string().c_str());
        if (!missing.empty())
            std::fprintf(stderr, "missing lessons (%zu): %s\n", missing.size(), joined(missing).c_str());
        if (!invalid.empty()) {
            std::fprintf(stderr, "invalid lessons (%zu): %s\n", invalid.size(), joined(invalid).c_str());
            for (const std::string &r : reasons)
                std::fprintf(stderr, "%s\n", r.c_str());
        }
        // The old qrc is removed on failure, so the build cannot go on with a stale list of
        // lessons.
        fs::remove(qrc);
        return 1;
    }
    std::ofstream out(qrc, std::ios::trunc);
    out << "<!DOCTYPE RCC><RCC version=\"1.0\">\n<qresource prefix=\"/resources/AAA\">\n"
        << entries << "</qresource>\n</RCC>\n";
    // Closed before the stream is tested, so a failure while flushing counts as a write error.
    out.close();
    if (!out) {
        std::fprintf(stderr, "check_library: cannot write %s\n", qrc.string().c_str());
        return 1;
    }
    return 0;
}
