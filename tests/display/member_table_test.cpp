// swf/avm1/MEMBERS.md stays true to the code: every member the engine gives movies of SWF 4 to 8
// is listed with the versions that see it and its flags, and every member listed as built exists.
// (members_dump --update swf/avm1/MEMBERS.md brings the table up to the engine.)
#include "member_table_doc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

TEST(MemberTable, TheDocumentListsTheEnginesMembers) {
    const char *source = std::getenv("TOVALY_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    std::ifstream in(std::string(source) + "/swf/avm1/MEMBERS.md", std::ios::binary);
    ASSERT_TRUE(in);
    const std::string doc{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto rows = members::builtInRows();
    EXPECT_GT(rows.size(), 500u);
    const auto differences = members::differences(doc, rows);
    std::string report;
    for (const auto &d : differences)
        report += d + "\n";
    EXPECT_TRUE(differences.empty()) << differences.size() << " differences:\n" << report;
}

TEST(MemberTable, UpdateKeepsWhatWasWrittenByHand) {
    const std::vector<members::Row> rows = {
        {
            "Math",
            "abs",
            "method",
            "5-8",
            "DontEnum DontDelete",
        },
        {"Math", "max", "method", "5-8", "DontEnum DontDelete"},
    };
    const std::string doc = std::string("intro\n") + members::kBegin +
                            "\n| owner | member | kind | versions | flags | built | conversions | test |\n"
                            "|---|---|---|---|---|---|---|---|\n"
                            "| Math | `abs` | method | 4-8 | - | yes | ToNumber | classes_test |\n"
                            "| Math | `gone` | method | 5-8 | - | yes | | |\n"
                            "| Math | `later` | method | 5-8 | - | no | from the reference | |\n" +
                            members::kEnd + "\nend\n";
    EXPECT_EQ(members::differences(doc, rows).size(), 3u); // abs differs, gone is not built, max not listed
    const std::string updated = members::updatedDocument(doc, rows);
    EXPECT_EQ(updated,
              std::string("intro\n") + members::kBegin +
                  "\n| owner | member | kind | versions | flags | built | conversions | test |\n"
                  "|---|---|---|---|---|---|---|---|\n"
                  "| Math | `abs` | method | 5-8 | DontEnum DontDelete | yes | ToNumber | classes_test |\n"
                  "| Math | `max` | method | 5-8 | DontEnum DontDelete | yes | | |\n"
                  "| Math | `later` | method | 5-8 | - | no | from the reference | |\n" +
                  members::kEnd + "\nend\n");
    EXPECT_TRUE(members::differences(updated, rows).empty());
}
