#pragma once

#include "catalog/catalog.h"
#include "platform/treeview.h"

#include <QImage>
#include <QList>
#include <QPixmap>

namespace catalog {

// The pictures of ImageList1, 16 x 16 with transparency: 0 a notebook computer with a pale green
// screen (folder), 1 the same with a bright cyan screen (folder, selected), 2 a blank sheet of paper
// with a folded corner (lesson).
inline constexpr int kImageCount = 3;
QImage nodePicture(int index);
QList<QPixmap> imageList1();

// Fills the tree with the catalog's nodes, in order; every folder collapsed, nothing selected.
void fillTree(platform::TTreeView &tree, const Catalog &catalog);

// Gives TreeView1 its settings (read-only, single-expand, selection kept visible without focus,
// lines and buttons also at the roots, indent 19, 宋体 15-pixel, ImageList1) and the catalog.
void setUpTreeView1(platform::TTreeView &tree, const Catalog &catalog = Catalog::builtIn());

// TreeView1Click's decision for the tree's selection: Edit3's new text, or none when nothing is selected.
std::optional<QString> fieldTextAfterClick(const platform::TTreeView &tree);

} // namespace catalog
