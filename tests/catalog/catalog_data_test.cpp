// The shape of the catalog compiled into the reader, and the parser's errors.
#include "catalog/catalog.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <set>

using catalog::Catalog;
using catalog::NodeKind;

namespace {

// Every data test reads the same built-in catalog through this reference, so a change to the
// compiled catalog shows up in all of them.
const Catalog &data() {
    return Catalog::builtIn();
}

// Lecture numbers as Chinese numerals: 一 … 十, 十一 … 十九, 二十, 二十一 … 八十.
QString numeral(int n) {
    // The digit at position n is the numeral for n; 零 is reached only when n is 0, so lecture
    // numbers never show it.
    static const QString digits = QStringLiteral("零一二三四五六七八九");
    if (n < 10)
        return digits.at(n);
    // The tens digit is left out when it is 1, so 15 gives 十五 rather than 一十五. Only values below
    // 100 fit, because 100 would index a tenth digit.
    QString tens = n / 10 == 1 ? QString() : QString(digits.at(n / 10));
    // The units digit is left out when it is zero, so 70 gives 七十.
    QString units = n % 10 == 0 ? QString() : QString(digits.at(n % 10));
    // For example, 45 gives 四 + 十 + 五 = 四十五.
    return tens + QStringLiteral("十") + units;
}

} // namespace

// The cases cover each branch: a single digit, a teen whose tens digit is dropped, a round ten
// whose units digit is dropped, and a full two-digit number.
TEST(CatalogData, NumeralsAsLectureNumbers) {
    const std::vector<std::pair<int, const char *>> cases{
        {1, "一"},    {2, "二"},      {9, "九"},    {10, "十"},     {11, "十一"},
        {15, "十五"}, {19, "十九"},   {20, "二十"}, {21, "二十一"}, {29, "二十九"},
        {30, "三十"}, {45, "四十五"}, {70, "七十"}, {80, "八十"}};
    for (const auto &[n, text] : cases)
        EXPECT_EQ(numeral(n), QString::fromUtf8(text)) << n;
}

// Each folder's lessons must sit right after it, so the next root is at index + children + 1:
// 3+70+1 = 74, 74+70+1 = 145, 145+80+1 = 226, and 226+70+1 = 297, the catalog size.
TEST(CatalogData, RootsInOrder) {
    struct Root {
        int index;
        NodeKind kind;
        const char *caption;
        int children;
        int image, selectedImage;
    };
    const std::vector<Root> roots{
        {0, NodeKind::Demonstration, "电子课件演示(一)", 0, 2, 2},
        {1, NodeKind::Demonstration, "电子课件演示(二)", 0, 2, 2},
        {2, NodeKind::Demonstration, "电子课件演示(三)", 0, 2, 2},
        {3, NodeKind::Folder, "《小学数学(三年级)》电子课件 共70讲", 70, 0, 1},
        {74, NodeKind::Folder, "《小学数学(四年级)》电子课件 共70讲", 70, 0, 1},
        {145, NodeKind::Folder, "《小学数学(五年级)》电子课件 共80讲", 80, 0, 1},
        {226, NodeKind::Folder, "《小学数学(六年级)》电子课件 共70讲", 70, 0, 1},
    };
    // This is an ASSERT so that node() is never called with an index the catalog lacks.
    ASSERT_EQ(data().size(), 297);
    std::vector<int> expectedRoots;
    for (const Root &r : roots)
        expectedRoots.push_back(r.index);
    EXPECT_EQ(data().roots(), expectedRoots);
    for (const Root &r : roots) {
        const catalog::Node &n = data().node(r.index);
        EXPECT_EQ(n.kind, r.kind) << r.index;
        EXPECT_EQ(n.caption, QString::fromUtf8(r.caption)) << r.index;
        EXPECT_EQ(n.image, r.image) << r.index;
        EXPECT_EQ(n.selectedImage, r.selectedImage) << r.index;
        EXPECT_EQ(n.parent, -1);
        std::vector<int> expectedChildren;
        // The expected children of a root are the consecutive indices index+1 … index+children.
        for (int k = 1; k <= r.children; ++k)
            expectedChildren.push_back(r.index + k);
        EXPECT_EQ(data().children(r.index), expectedChildren) << r.index;
    }
}

TEST(CatalogData, LessonCaptionsCarryTheirLectureNumber) {
    // A lesson caption is 第, a Han numeral, 讲, one space, then a topic that starts and ends with a
    // non-space character.
    const QRegularExpression form(QStringLiteral("^第(\\p{Han}+)讲 (\\S.*\\S)$"));
    int lessons = 0;
    for (int folder : catalog::kFolderIndices) {
        const std::vector<int> children = data().children(folder);
        // k counts from 1 and is both the lecture number and the lesson's offset from its folder.
        for (size_t k = 1; k <= children.size(); ++k) {
            const catalog::Node &n = data().node(children[k - 1]);
            SCOPED_TRACE(n.caption.toStdString());
            EXPECT_EQ(n.index, folder + int(k));
            EXPECT_EQ(n.kind, NodeKind::Lesson);
            EXPECT_EQ(n.image, 2);
            EXPECT_EQ(n.selectedImage, 2);
            QRegularExpressionMatch m = form.match(n.caption);
            ASSERT_TRUE(m.hasMatch());
            EXPECT_EQ(m.captured(1), numeral(int(k)));
            // Tabs and runs of two or more spaces inside a topic are rejected.
            EXPECT_FALSE(m.captured(2).contains(QRegularExpression(QStringLiteral("\\s{2}|\\t"))));
            ++lessons;
        }
    }
    // 70 + 70 + 80 + 70 lessons make 290.
    EXPECT_EQ(lessons, 290);
}

TEST(CatalogData, TopicsDistinctWithinAGrade) {
    for (int folder : catalog::kFolderIndices) {
        std::set<QString> topics;
        for (int i : data().children(folder)) {
            // The topic is everything after the first space, so later spaces stay part of it.
            QString topic = data().node(i).caption.section(QLatin1Char(' '), 1);
            // insert reports false in second when the topic is already in the set, which catches
            // duplicates within one grade.
            EXPECT_TRUE(topics.insert(topic).second) << topic.toStdString();
        }
    }
}

TEST(CatalogData, PartsNumberedInOrderAndThreeInAsciiParentheses) {
    // A topic taught in parts ends in its part number; the parts follow each other from 1.
    const QRegularExpression part(QStringLiteral("^(.*)(（(\\d)）|\\((\\d)\\))$"));
    auto topicOf = [](int i) { return data().node(i).caption.section(QLatin1Char(' '), 1); };
    int ascii = 0;
    for (int folder : catalog::kFolderIndices) {
        const std::vector<int> lessons = data().children(folder);
        for (size_t k = 0; k < lessons.size(); ++k) {
            const QString topic = topicOf(lessons[k]);
            SCOPED_TRACE(topic.toStdString());
            QRegularExpressionMatch m = part.match(topic);
            if (!m.hasMatch()) {
                // A topic without a part mark may not contain an ASCII opening parenthesis
                // anywhere.
                EXPECT_FALSE(topic.contains(QLatin1Char('(')));
                continue;
            }
            const bool isAscii = !m.captured(4).isEmpty();
            ascii += isAscii;
            // Only one of groups 3 and 4 is non-empty, so joining them yields the single digit.
            const int number = (m.captured(3) + m.captured(4)).toInt();
            auto partName = [&](int n) {
                return m.captured(1) + (isAscii ? QStringLiteral("(%1)") : QStringLiteral("（%1）")).arg(n);
            };
            // Part n must directly follow part n−1 written in the same style. Part 1 must be
            // followed by part 2, so a lone part 1 fails.
            if (number > 1)
                EXPECT_TRUE(k > 0 && topicOf(lessons[k - 1]) == partName(number - 1));
            else
                EXPECT_TRUE(k + 1 < lessons.size() && topicOf(lessons[k + 1]) == partName(2));
        }
    }
    // Exactly three of the part marks use ASCII parentheses.
    EXPECT_EQ(ascii, 3);
}

TEST(CatalogData, ParsedFromCommentedTextWithAnyLineEnd) {
    // Lines starting with # are skipped but still counted. CRLF and LF endings are mixed, and the
    // last line has no line end. The fields are index, kind, caption, image and selected image.
    const Catalog c =
        Catalog::parse("# header\r\n0\tdemo\tA\t2\t2\r\n1\tfolder\tB\t0\t1\n# note\n2\tlesson\tC\t2\t2\n"
                       "3\tlesson\tD\t2\t2\n4\tdemo\tE\t2\t2");
    ASSERT_EQ(c.size(), 5);
    // Lessons 2 and 3 belong to folder 1, which comes before them; demo 4 is a root again.
    EXPECT_EQ(c.roots(), (std::vector<int>{0, 1, 4}));
    EXPECT_EQ(c.children(1), (std::vector<int>{2, 3}));
    EXPECT_EQ(c.node(1).caption, QStringLiteral("B"));
    EXPECT_EQ(c.node(3).parent, 1);
}

TEST(CatalogData, BadTextsGiveErrorsThatNameTheLine) {
    // Line numbers count comment lines and the empty line left by "\n\n". The image bound allows 0
    // to 2. A negative value is reported as not a number. A demo after a folder ends that folder,
    // so a lesson after the demo is outside a folder.
    const std::vector<std::pair<QByteArray, std::string>> cases{
        {"0\tdemo\tA\t2", "line 1: 4 fields instead of 5"},
        {"0\tdemo\tA\t2\t2\t9", "line 1: 6 fields instead of 5"},
        {"1\tdemo\tA\t2\t2", "line 1: absolute index 1 where 0 comes next"},
        {"x\tdemo\tA\t2\t2", "line 1: absolute index \"x\" is not a number"},
        {"0\tdemo\tA\t2\t2\n\n", "line 2: empty line"},
        {"0\tbook\tA\t2\t2", "line 1: unknown kind \"book\""},
        {"0\tdemo\t\t2\t2", "line 1: empty caption"},
        {"0\tdemo\t\xff\xfe\t2\t2", "line 1: caption is not UTF-8"},
        {"0\tdemo\tA\t3\t2", "line 1: image index beyond the 3 pictures"},
        {"0\tdemo\tA\t2\t-1", "line 1: selected image \"-1\" is not a number"},
        {"# c\n0\tlesson\tA\t2\t2", "line 2: lesson outside a folder"},
        {"0\tfolder\tF\t0\t1\n1\tdemo\tD\t2\t2\n2\tlesson\tA\t2\t2", "line 3: lesson outside a folder"},
    };
    for (const auto &[text, message] : cases) {
        SCOPED_TRACE(text.toStdString());
        try {
            Catalog::parse(text);
            // Reaching this point means parse returned without throwing.
            ADD_FAILURE() << "no error";
        } catch (const catalog::CatalogError &e) {
            EXPECT_EQ(std::string(e.what()), "catalog " + message);
        }
    }
}
