// Lesson resource names, the Open panel's decisions, the node pictures and the filled TreeView1.
#include "catalog/catalogtree.h"

#include <QTest>
#include <gtest/gtest.h>
#include <set>

using catalog::Catalog;
using catalog::LessonResourceName;

// Index 2 reuses the name of lesson 155. The four folder indices give no name, and every other
// index gives ttkoj followed by the index.
TEST(LessonResourceName, ByAbsoluteIndex) {
    const std::vector<std::pair<int, std::optional<QString>>> cases{
        {0, "ttkoj0"},       {1, "ttkoj1"},     {2, "ttkoj155"},     {3, std::nullopt},
        {4, "ttkoj4"},       {73, "ttkoj73"},   {74, std::nullopt},  {75, "ttkoj75"},
        {145, std::nullopt}, {155, "ttkoj155"}, {226, std::nullopt}, {296, "ttkoj296"}};
    for (const auto &[index, name] : cases)
        EXPECT_EQ(LessonResourceName(index), name) << index;
}

TEST(LessonResourceName, NamesExactlyTheStoredLessons) {
    std::set<QString> names, stored;
    // Of the indices 0 to 296, removing index 2 and the four folders leaves 297 − 5 = 292 stored
    // names.
    for (int i = 0; i <= 296; ++i) {
        if (auto name = LessonResourceName(i))
            names.insert(*name);
        if (i != 2 && !catalog::isFolderIndex(i))
            stored.insert(QStringLiteral("ttkoj%1").arg(i));
    }
    EXPECT_EQ(stored.size(), 292u);
    // The sets are equal because index 2's name, ttkoj155, is already included through index 155.
    EXPECT_EQ(names, stored);
}

TEST(LessonResourceName, FolderIndicesAgreeWithTheData) {
    // isFolderIndex must be true for exactly the nodes whose kind is Folder.
    for (const catalog::Node &n : Catalog::builtIn().nodes())
        EXPECT_EQ(catalog::isFolderIndex(n.index), n.kind == catalog::NodeKind::Folder) << n.index;
}

TEST(OpenPanelDecisions, FieldTextAfterClick) {
    const QString lesson = QStringLiteral("第一讲 钟面上的时和分");
    // Each case holds the selected index (nullopt when nothing is selected), its caption and the
    // expected field text. A nullopt result means the field is left as it is. Folders give "*.QEV"
    // whatever their caption; other nodes give their caption unchanged, even when it is "*.*".
    const std::vector<std::tuple<std::optional<int>, QString, std::optional<QString>>> cases{
        {std::nullopt, QString(), std::nullopt},
        {0, QStringLiteral("电子课件演示(一)"), QStringLiteral("电子课件演示(一)")},
        {3, QStringLiteral("《小学数学(三年级)》电子课件 共70讲"), QStringLiteral("*.QEV")},
        {4, lesson, lesson},
        {74, QStringLiteral("any"), QStringLiteral("*.QEV")},
        {145, QStringLiteral("any"), QStringLiteral("*.QEV")},
        {226, QStringLiteral("any"), QStringLiteral("*.QEV")},
        {296, QStringLiteral("*.*"), QStringLiteral("*.*")},
    };
    for (const auto &[index, caption, expected] : cases)
        EXPECT_EQ(catalog::fieldTextAfterClick(index, caption), expected) << index.value_or(-1);
}

TEST(OpenPanelDecisions, OkEnabledUnlessPlaceholderByteForByte) {
    // Only the exact strings "*.QEV" and "*.*" disable OK. A change of case, added whitespace, a
    // newline, a bare "*" or an empty string all enable it.
    const std::vector<std::pair<QString, bool>> cases{{"*.QEV", false},
                                                      {"*.*", false},
                                                      {"*.qev", true},
                                                      {"*.Qev", true},
                                                      {" *.QEV", true},
                                                      {"*.QEV ", true},
                                                      {"*.* ", true},
                                                      {"*", true},
                                                      {"", true},
                                                      {"*.QEV\n", true},
                                                      {QStringLiteral("第一讲 钟面上的时和分"), true},
                                                      {QStringLiteral("电子课件演示(一)"), true}};
    for (const auto &[text, enabled] : cases)
        EXPECT_EQ(catalog::okEnabledFor(text), enabled) << text.toStdString();
}

TEST(ImageList1, PicturesMatchTheirDescriptions) {
    // Pictures 0, 1 and 2 are the picture indices that the catalog's image and selectedImage
    // fields use.
    const QImage folder = catalog::nodePicture(0), selectedFolder = catalog::nodePicture(1),
                 sheet = catalog::nodePicture(2);
    for (const QImage &p : {folder, selectedFolder, sheet}) {
        EXPECT_EQ(p.size(), QSize(16, 16));
        EXPECT_TRUE(p.hasAlphaChannel());
        EXPECT_EQ(qAlpha(p.pixel(0, 0)), 0) << "transparent around the picture";
    }
    // The two notebooks differ in their screens only: pale green, bright cyan.
    const QColor pale = folder.pixelColor(8, 6), cyan = selectedFolder.pixelColor(8, 6);
    EXPECT_GT(pale.green(), pale.red());
    EXPECT_GT(pale.green(), pale.blue());
    EXPECT_GT(pale.red(), 150);
    EXPECT_EQ(cyan, QColor(0, 255, 255));
    int differing = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (folder.pixel(x, y) != selectedFolder.pixel(x, y)) {
                ++differing;
                // The two notebook pictures may differ only within x 3–12 and y 2–9.
                EXPECT_TRUE(QRect(3, 2, 10, 8).contains(x, y)) << x << "," << y;
            }
    EXPECT_GT(differing, 60);
    EXPECT_EQ(folder.pixelColor(8, 12).alpha(), 255) << "the keyboard below the screen";
    // The sheet: white, with its top right corner folded over and cut away.
    EXPECT_EQ(sheet.pixelColor(7, 9), QColor(Qt::white));
    // Pixel (12, 1) lies in the cut-away corner, and pixel (10, 3) on the opaque, non-white fold.
    EXPECT_EQ(qAlpha(sheet.pixel(12, 1)), 0);
    EXPECT_NE(sheet.pixelColor(10, 3), QColor(Qt::white));
    EXPECT_EQ(sheet.pixelColor(10, 3).alpha(), 255);
}

TEST(TreeView1, FilledFromTheCatalogCollapsedAndUnselected) {
    platform::TTreeView tree;
    catalog::setUpTreeView1(tree);
    const Catalog &c = Catalog::builtIn();
    // The tree holds one item per catalog node, and its seven top-level items match the seven
    // roots.
    ASSERT_EQ(tree.nodeCount(), 297);
    EXPECT_EQ(tree.topLevelItemCount(), 7);
    EXPECT_EQ(tree.selected(), nullptr);
    EXPECT_EQ(tree.selectedAbsoluteIndex(), std::nullopt);
    EXPECT_TRUE(tree.readOnly());
    EXPECT_TRUE(tree.autoExpand());
    EXPECT_FALSE(tree.hideSelection());
    EXPECT_TRUE(tree.showLines() && tree.showButtons() && tree.showRoot());
    EXPECT_EQ(tree.indent(), 19);
    EXPECT_EQ(tree.font().pixelSize(), 15);
    EXPECT_EQ(tree.images().size(), 3);
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        EXPECT_FALSE(tree.topLevelItem(i)->isExpanded());

    // Each node must map to an item and back to its index, with matching caption and pictures. A
    // root's nullptr parent must map to −1.
    auto check = [&] {
        for (const catalog::Node &n : c.nodes()) {
            QTreeWidgetItem *item = tree.nodeAt(n.index);
            ASSERT_NE(item, nullptr) << n.index;
            EXPECT_EQ(tree.absoluteIndex(item), n.index);
            EXPECT_EQ(item->text(0), n.caption);
            EXPECT_EQ(platform::TTreeView::imageIndex(item), n.image);
            EXPECT_EQ(platform::TTreeView::selectedImageIndex(item), n.selectedImage);
            EXPECT_EQ(tree.absoluteIndex(item->parent()), n.parent);
        }
        // Indices outside 0 to 296 have no item.
        EXPECT_EQ(tree.nodeAt(297), nullptr);
        EXPECT_EQ(tree.nodeAt(-1), nullptr);
    };
    check();
    // The absolute index does not depend on which folders are open.
    tree.expandAll();
    check();
    tree.nodeAt(74)->setExpanded(false);
    check();
}
