/*
 * Draws the tree's three node pictures and loads a catalog into a tree view. nodePicture paints
 * each 16 x 16 picture with integer coordinates and antialiasing off. imageList1 turns the
 * pictures into pixmaps in index order, so a node's image number picks its picture. setUpTreeView1
 * applies the view settings and the pictures, then fillTree adds the nodes in catalog order. The
 * tree-level fieldTextAfterClick reads the selection and passes it to the catalog's decision.
 */
#include "catalog/catalogtree.h"

#include <QFont>
#include <QPainter>
#include <QPolygon>

namespace catalog {

namespace {

const QColor kOutline(64, 64, 64);
const QColor kFace(192, 192, 192);
const QColor kKeys(128, 128, 128);

// The screen colour fills x 3 to 12 and y 2 to 9 inside a one-pixel outline, with a lighter dot as
// glare.
void drawNotebook(QPainter &p, const QColor &screen) {
    // Lid with its screen.
    p.fillRect(2, 1, 12, 10, kOutline);
    p.fillRect(3, 2, 10, 8, screen);
    p.setPen(screen.lighter(130));
    p.drawPoint(4, 3);
    // Keyboard deck, wider towards the front.
    p.setPen(kOutline);
    p.setBrush(kFace);
    p.drawPolygon(QPolygon({QPoint(2, 11), QPoint(13, 11), QPoint(15, 14), QPoint(0, 14)}));
    p.setPen(kKeys);
    // Key dots sit on alternate pixels, and the second row is shifted one pixel to the left.
    for (int x = 3; x <= 12; x += 2)
        p.drawPoint(x, 12);
    for (int x = 2; x <= 13; x += 2)
        p.drawPoint(x, 13);
}

void drawSheet(QPainter &p) {
    p.setPen(kOutline);
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygon({QPoint(3, 1), QPoint(9, 1), QPoint(12, 4), QPoint(12, 14), QPoint(3, 14)}));
    // The folded corner.
    p.setBrush(kFace);
    p.drawPolygon(QPolygon({QPoint(9, 1), QPoint(9, 4), QPoint(12, 4)}));
}

} // namespace

QImage nodePicture(int index) {
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    switch (index) {
    case 0:
        drawNotebook(p, QColor(192, 240, 192));
        break;
    case 1:
        drawNotebook(p, QColor(0, 255, 255));
        break;
    case 2:
        drawSheet(p);
        break;
    // Any other index gives a fully transparent picture.
    default:
        break;
    }
    return image;
}

QList<QPixmap> imageList1() {
    QList<QPixmap> pictures;
    for (int i = 0; i < kImageCount; ++i)
        pictures.append(QPixmap::fromImage(nodePicture(i)));
    return pictures;
}

void fillTree(platform::TTreeView &tree, const Catalog &catalog) {
    tree.clear();
    // A lesson's folder always has a smaller index, so its item is already in items when the
    // lesson is added.
    std::vector<QTreeWidgetItem *> items(size_t(catalog.size()), nullptr);
    for (const Node &node : catalog.nodes()) {
        QTreeWidgetItem *parent = node.parent >= 0 ? items[size_t(node.parent)] : nullptr;
        items[size_t(node.index)] = parent
                                        ? tree.addChild(parent, node.caption, node.image, node.selectedImage)
                                        : tree.addRoot(node.caption, node.image, node.selectedImage);
    }
    tree.collapseAll();
    tree.clearSelection();
}

void setUpTreeView1(platform::TTreeView &tree, const Catalog &catalog) {
    tree.setReadOnly(true);
    tree.setAutoExpand(true);
    tree.setHideSelection(false);
    tree.setShowLines(true);
    tree.setShowButtons(true);
    tree.setShowRoot(true);
    tree.setIndent(19);
    QFont font;
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("AR PL UMing CN")});
    font.setPixelSize(15);
    font.setWeight(QFont::Normal);
    tree.setFont(font);
    tree.setImages(imageList1());
    fillTree(tree, catalog);
}

std::optional<QString> fieldTextAfterClick(const platform::TTreeView &tree) {
    const QTreeWidgetItem *node = tree.selected();
    // When no item is selected, an empty caption is passed along with the selected index.
    return fieldTextAfterClick(tree.selectedAbsoluteIndex(), node ? node->text(0) : QString());
}

} // namespace catalog
