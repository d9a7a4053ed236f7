/*
 * Draws a single-column tree and handles its input itself instead of using QTreeView's defaults.
 * TreeViewDelegate sizes and paints each node as a picture plus a label, and drawRow and
 * drawBranches add dotted connectors and expand buttons. All of them share one geometry chain,
 * from cellRect through labelRect, which hitTest also uses to classify clicks. Mouse and key
 * handlers select through selectByUser, which with m_autoExpand opens the new node and closes the
 * branch left behind.
 */
#include "platform/treeview.h"

#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace platform {

namespace {

// Each node keeps its picture indices into m_images in these item data roles of column 0; a
// missing value reads back as -1.
constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kSelectedImageRole = Qt::UserRole + 2;
constexpr int kButtonSize = 9;
constexpr int kImageGap = 2;     // between a node's picture and its label
constexpr int kLabelPadding = 2; // inside the label, left and right of the text
const QColor kLineColor(128, 128, 128);

bool isAncestorOrSelf(const QTreeWidgetItem *ancestor, const QTreeWidgetItem *node) {
    for (; node; node = node->parent())
        if (node == ancestor)
            return true;
    return false;
}

// Returns the sibling after node in its parent's child list, or in the tree's top-level list for a
// root; it is null for the last one.
const QTreeWidgetItem *nextSibling(const QTreeWidgetItem *node) {
    if (QTreeWidgetItem *p = node->parent()) {
        int i = p->indexOfChild(const_cast<QTreeWidgetItem *>(node));
        return i + 1 < p->childCount() ? p->child(i + 1) : nullptr;
    }
    QTreeWidget *tree = node->treeWidget();
    int i = tree->indexOfTopLevelItem(const_cast<QTreeWidgetItem *>(node));
    return i + 1 < tree->topLevelItemCount() ? tree->topLevelItem(i + 1) : nullptr;
}

// The first top-level node has nothing above it, so drawBranches leaves out the upper half of its
// vertical line.
bool isFirstRoot(const QTreeWidgetItem *node) {
    return !node->parent() &&
           node->treeWidget()->indexOfTopLevelItem(const_cast<QTreeWidgetItem *>(node)) == 0;
}

// Dotted lines with their dots on even pixel sums, so that lines of neighbouring rows join up.
void dottedVertical(QVector<QPoint> &dots, int x, int y1, int y2) {
    for (int y = y1; y <= y2; ++y)
        if (((x + y) & 1) == 0)
            dots.append(QPoint(x, y));
}

void dottedHorizontal(QVector<QPoint> &dots, int x1, int x2, int y) {
    for (int x = x1; x <= x2; ++x)
        if (((x + y) & 1) == 0)
            dots.append(QPoint(x, y));
}

// Counts node and all its descendants, collapsed or not; a leaf counts 1.
int countNodes(const QTreeWidgetItem *node) {
    int n = 1;
    for (int i = 0; i < node->childCount(); ++i)
        n += countNodes(node->child(i));
    return n;
}

} // namespace

// Paints a node the way the platform does: its picture, then its label, highlighted when selected.
class TreeViewDelegate : public QStyledItemDelegate {
public:
    // Parented to the tree, which owns it. m_tree gives the delegate the tree's geometry helpers,
    // its image list and its hide-selection flag.
    explicit TreeViewDelegate(TTreeView *tree) : QStyledItemDelegate(tree), m_tree(tree) {}

    // The width reaches one pixel past the label's right edge as imageRect and labelRect place it:
    // 16-pixel pictures and 40-pixel text give 1 + 18 + 40 + 4 + 1 = 64. The height depends on no
    // node, as uniform row heights expect.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override {
        const QTreeWidgetItem *node = m_tree->itemFromIndex(index);
        QSize image = m_tree->imageSize();
        int width = 1 + (image.isEmpty() ? 0 : image.width() + kImageGap) + m_tree->textWidth(node) +
                    2 * kLabelPadding + 1;
        int height = std::max(m_tree->fontMetrics().height(), image.height()) + 2;
        return QSize(width, height);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override {
        const QTreeWidgetItem *node = m_tree->itemFromIndex(index);
        bool isSelected = node->isSelected();
        bool focused = m_tree->hasFocus();
        QRect image = m_tree->imageRect(node);
        QRect label = m_tree->labelRect(node);
        // Selected nodes show their selected picture. An index of -1 or past the end of m_images
        // draws no picture, but the label keeps its place.
        int picture = isSelected ? TTreeView::selectedImageIndex(node) : TTreeView::imageIndex(node);
        if (picture >= 0 && picture < m_tree->m_images.size())
            painter->drawPixmap(image.topLeft(), m_tree->m_images[picture]);

        const QPalette &pal = option.palette;
        QColor text =
            pal.color(m_tree->isEnabled() ? QPalette::Normal : QPalette::Disabled, QPalette::WindowText);
        if (isSelected && (focused || !m_tree->m_hideSelection)) {
            // Without focus the selection shows in a grey that does not compete with the focused one.
            painter->fillRect(label, focused ? pal.color(QPalette::Active, QPalette::Highlight)
                                             : pal.color(QPalette::Active, QPalette::Midlight));
            text = focused ? pal.color(QPalette::Active, QPalette::HighlightedText)
                           : pal.color(QPalette::Active, QPalette::WindowText);
        }
        painter->setPen(text);
        painter->setFont(m_tree->font());
        painter->drawText(label.adjusted(kLabelPadding, 0, -kLabelPadding, 0),
                          Qt::AlignLeft | Qt::AlignVCenter, node->text(0));
        if (isSelected && focused) {
            QStyleOptionFocusRect focus;
            focus.initFrom(m_tree);
            focus.rect = label;
            focus.backgroundColor = pal.color(QPalette::Highlight);
            m_tree->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, m_tree);
        }
    }

private:
    TTreeView *m_tree;
};

// Toggling on double click is left to mouseDoubleClickEvent. The header sizes its one column to
// the widest sizeHint, so long labels scroll horizontally.
TTreeView::TTreeView(QWidget *parent) : QTreeWidget(parent) {
    setColumnCount(1);
    setHeaderHidden(true);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setIndentation(19);
    setRootIsDecorated(true);
    setAnimated(false);
    setExpandsOnDoubleClick(false);
    setUniformRowHeights(true);
    setItemDelegate(new TreeViewDelegate(this));
    setReadOnly(false);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QTreeWidget::itemCollapsed, this, &TTreeView::onCollapsed);
}

TTreeView::~TTreeView() = default;

// Every node is editable and stores both picture indices in item data; the tree takes ownership
// through addTopLevelItem.
QTreeWidgetItem *TTreeView::addRoot(const QString &caption, int imageIndex, int selectedIndex) {
    auto *node = new QTreeWidgetItem(QStringList{caption});
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    node->setData(0, kImageRole, imageIndex);
    node->setData(0, kSelectedImageRole, selectedIndex);
    addTopLevelItem(node);
    return node;
}

QTreeWidgetItem *TTreeView::addChild(QTreeWidgetItem *parent, const QString &caption, int imageIndex,
                                     int selectedIndex) {
    if (!parent)
        return addRoot(caption, imageIndex, selectedIndex);
    auto *node = new QTreeWidgetItem(QStringList{caption});
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    node->setData(0, kImageRole, imageIndex);
    node->setData(0, kSelectedImageRole, selectedIndex);
    parent->addChild(node);
    return node;
}

int TTreeView::nodeCount() const {
    int n = 0;
    for (int i = 0; i < topLevelItemCount(); ++i)
        n += countNodes(topLevelItem(i));
    return n;
}

// Gives the node's position in a preorder walk of the whole tree, collapsed nodes included. With
// roots A (children A1, A2) and B, A2 gets 1 for A1's subtree plus 1 for its parent A, so 2; B
// gets 3. A null node or one from another tree gives -1.
int TTreeView::absoluteIndex(const QTreeWidgetItem *node) const {
    if (!node || node->treeWidget() != this)
        return -1;
    // Nodes before this one: all earlier siblings' subtrees, on every level up to the roots, plus the
    // ancestors.
    int index = 0;
    for (const QTreeWidgetItem *n = node; n; n = n->parent()) {
        const QTreeWidgetItem *p = n->parent();
        int position = p ? p->indexOfChild(const_cast<QTreeWidgetItem *>(n))
                         : indexOfTopLevelItem(const_cast<QTreeWidgetItem *>(n));
        for (int i = 0; i < position; ++i)
            index += countNodes(p ? p->child(i) : topLevelItem(i));
        if (p)
            ++index;
    }
    return index;
}

// Inverse of absoluteIndex: it skips sibling subtrees that fit within the remaining count,
// otherwise spends one on the node itself and descends. For 2 in the example tree, A's subtree of
// 3 holds it, leaving 1; A1 is skipped, leaving 0, so A2 is returned. Past the last node it
// returns null.
QTreeWidgetItem *TTreeView::nodeAt(int absoluteIndex) const {
    if (absoluteIndex < 0)
        return nullptr;
    int remaining = absoluteIndex;
    QTreeWidgetItem *parent = nullptr;
    int count = topLevelItemCount();
    for (int i = 0; i < count;) {
        QTreeWidgetItem *n = parent ? parent->child(i) : topLevelItem(i);
        int size = countNodes(n);
        if (remaining >= size) {
            remaining -= size;
            ++i;
            continue;
        }
        if (remaining == 0)
            return n;
        --remaining;
        parent = n;
        count = n->childCount();
        i = 0;
    }
    return nullptr;
}

int TTreeView::imageIndex(const QTreeWidgetItem *node) {
    QVariant v = node ? node->data(0, kImageRole) : QVariant();
    return v.isValid() ? v.toInt() : -1;
}

int TTreeView::selectedImageIndex(const QTreeWidgetItem *node) {
    QVariant v = node ? node->data(0, kSelectedImageRole) : QVariant();
    return v.isValid() ? v.toInt() : -1;
}

QTreeWidgetItem *TTreeView::selected() const {
    const QList<QTreeWidgetItem *> items = selectedItems();
    return items.isEmpty() ? nullptr : items.first();
}

std::optional<int> TTreeView::selectedAbsoluteIndex() const {
    if (QTreeWidgetItem *node = selected())
        return absoluteIndex(node);
    return std::nullopt;
}

// Row sizes depend on the picture size, so the layout is redone as well as the repaint.
void TTreeView::setImages(const QList<QPixmap> &images) {
    m_images = images;
    scheduleDelayedItemsLayout();
    viewport()->update();
}

// The first picture's size stands for every node's picture slot. With no pictures there is no
// slot, and labels start one pixel into the cell.
QSize TTreeView::imageSize() const {
    return m_images.isEmpty() ? QSize() : m_images.first().size();
}

void TTreeView::setReadOnly(bool on) {
    m_readOnly = on;
    setEditTriggers(on ? QAbstractItemView::NoEditTriggers : QAbstractItemView::EditKeyPressed);
}

void TTreeView::setHideSelection(bool on) {
    m_hideSelection = on;
    viewport()->update();
}

void TTreeView::setShowLines(bool on) {
    m_showLines = on;
    viewport()->update();
}

void TTreeView::setShowButtons(bool on) {
    m_showButtons = on;
    viewport()->update();
}

// Decorated roots get their own branch column, lines and button; undecorated roots start at the
// left edge with none of these.
void TTreeView::setShowRoot(bool on) {
    setRootIsDecorated(on);
}

int TTreeView::depth(const QTreeWidgetItem *node) const {
    int d = 0;
    for (const QTreeWidgetItem *p = node->parent(); p; p = p->parent())
        ++d;
    return d;
}

int TTreeView::textWidth(const QTreeWidgetItem *node) const {
    return fontMetrics().horizontalAdvance(node->text(0));
}

// A button needs children and, for a root, decorated roots; turning m_showButtons off hides all
// buttons.
bool TTreeView::hasButton(const QTreeWidgetItem *node) const {
    return m_showButtons && node && node->childCount() > 0 && (rootIsDecorated() || node->parent());
}

QRect TTreeView::cellRect(const QTreeWidgetItem *node) const {
    return node ? visualItemRect(node) : QRect();
}

// Returns the branch column just left of the cell, one indentation wide, where the node's button
// and line crossing sit; it is empty for undecorated roots.
QRect TTreeView::ownColumnRect(const QTreeWidgetItem *node) const {
    QRect cell = cellRect(node);
    if (cell.isEmpty() || (!node->parent() && !rootIsDecorated()))
        return QRect();
    return QRect(cell.left() - indentation(), cell.top(), indentation(), cell.height());
}

QRect TTreeView::buttonRect(const QTreeWidgetItem *node) const {
    if (!hasButton(node))
        return QRect();
    QRect column = ownColumnRect(node);
    if (column.isEmpty())
        return QRect();
    // Centres the 9-pixel box in the column. With indentation 19 and a 16-pixel row the box spans
    // +5..+13 by +4..+12, so its centre (+9, +8) meets lines drawn at step / 2 and height / 2.
    return QRect(column.left() + (column.width() - kButtonSize + 1) / 2,
                 column.top() + (column.height() - kButtonSize + 1) / 2, kButtonSize, kButtonSize);
}

QRect TTreeView::imageRect(const QTreeWidgetItem *node) const {
    QRect cell = cellRect(node);
    QSize size = imageSize();
    if (cell.isEmpty() || size.isEmpty())
        return QRect();
    return QRect(cell.left() + 1, cell.top() + (cell.height() - size.height()) / 2, size.width(),
                 size.height());
}

QRect TTreeView::labelRect(const QTreeWidgetItem *node) const {
    QRect cell = cellRect(node);
    if (cell.isEmpty())
        return QRect();
    QRect image = imageRect(node);
    // Without pictures the label starts one pixel into the cell; otherwise it starts kImageGap
    // pixels after the picture.
    int left = image.isEmpty() ? cell.left() + 1 : image.right() + 1 + kImageGap;
    return QRect(left, cell.top(), textWidth(node) + 2 * kLabelPadding, cell.height());
}

// Classifies a viewport point for the mouse handlers and stores the row's node through nodeOut, or
// null for Nowhere. The whole branch column counts as Button, not just the box; after that come
// Indent, Image (gap included), Label up to its last pixel, and Right.
TTreeView::HitArea TTreeView::hitTest(const QPoint &pos, QTreeWidgetItem **nodeOut) const {
    if (nodeOut)
        *nodeOut = nullptr;
    // The row under the point, wherever the point lies across it.
    QModelIndex index = indexAt(QPoint(header()->sectionViewportPosition(0), pos.y()));
    QTreeWidgetItem *node = index.isValid() ? itemFromIndex(index) : nullptr;
    if (!node || !viewport()->rect().contains(pos))
        return HitArea::Nowhere;
    if (nodeOut)
        *nodeOut = node;
    if (hasButton(node) && ownColumnRect(node).contains(pos))
        return HitArea::Button;
    QRect image = imageRect(node);
    QRect label = labelRect(node);
    int left = image.isEmpty() ? label.left() : image.left();
    if (pos.x() < left)
        return HitArea::Indent;
    if (!image.isEmpty() && pos.x() < label.left())
        return HitArea::Image;
    if (pos.x() <= label.right())
        return HitArea::Label;
    return HitArea::Right;
}

// The previous selection is read before the change. The selection moves before singleExpand, so
// the collapses that follow do not pull it back through onCollapsed.
void TTreeView::selectByUser(QTreeWidgetItem *node, bool keepPreviousBranch) {
    QTreeWidgetItem *previous = selected();
    setCurrentItem(node, 0, QItemSelectionModel::ClearAndSelect);
    if (m_autoExpand)
        singleExpand(previous, node, keepPreviousBranch);
}

// Collapses previous and its ancestors up to the first one that also contains next, unless
// keepPreviousBranch is set, and then opens next. From A1 to B, A1 and A close and B opens; from
// A1 to A2, only A1 closes.
void TTreeView::singleExpand(QTreeWidgetItem *previous, QTreeWidgetItem *next, bool keepPreviousBranch) {
    if (!keepPreviousBranch) {
        for (QTreeWidgetItem *p = previous; p && !isAncestorOrSelf(p, next); p = p->parent())
            if (p->isExpanded())
                collapseItem(p);
    }
    if (next->childCount() > 0 && !next->isExpanded())
        expandItem(next);
}

void TTreeView::onCollapsed(QTreeWidgetItem *node) {
    // A selection hidden by a collapse moves to the collapsed node.
    QTreeWidgetItem *current = selected();
    // Collapsing the selected node itself leaves the selection where it is.
    if (current && current != node && isAncestorOrSelf(node, current))
        setCurrentItem(node, 0, QItemSelectionModel::ClearAndSelect);
}

void TTreeView::toggle(QTreeWidgetItem *node) {
    if (node->isExpanded())
        collapseItem(node);
    else
        expandItem(node);
}

// The base press handling never runs, so Qt's click selection does not happen. Only left presses
// act, and clicks on Indent, Right or Nowhere select nothing.
void TTreeView::mousePressEvent(QMouseEvent *event) {
    event->accept();
    if (focusPolicy() & Qt::ClickFocus)
        setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton)
        return;
    m_leftPressed = true;
    QTreeWidgetItem *node = nullptr;
    switch (hitTest(event->position().toPoint(), &node)) {
    case HitArea::Button:
        toggle(node);
        break;
    case HitArea::Image:
    case HitArea::Label:
        // Clicking the already selected node opens it when auto-expand is on and it has closed
        // children; a click never closes it.
        if (node != selected())
            selectByUser(node, event->modifiers() & Qt::ControlModifier);
        else if (m_autoExpand && node->childCount() > 0 && !node->isExpanded())
            expandItem(node);
        break;
    default:
        break;
    }
}

// With auto-expand on, the first press of a double click has already selected and opened a closed
// parent, so this toggle closes it again.
void TTreeView::mouseDoubleClickEvent(QMouseEvent *event) {
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    m_leftPressed = true;
    QTreeWidgetItem *node = nullptr;
    switch (hitTest(event->position().toPoint(), &node)) {
    case HitArea::Button:
        toggle(node);
        break;
    case HitArea::Image:
    case HitArea::Label:
        if (node != selected())
            selectByUser(node, event->modifiers() & Qt::ControlModifier);
        if (node->childCount() > 0)
            toggle(node);
        break;
    default:
        break;
    }
}

// onClick follows only a left press or double click handled here; a release of another button, or
// one without such a press, emits nothing.
void TTreeView::mouseReleaseEvent(QMouseEvent *event) {
    event->accept();
    if (event->button() == Qt::LeftButton && m_leftPressed) {
        m_leftPressed = false;
        emit onClick();
    }
}

void TTreeView::mouseMoveEvent(QMouseEvent *event) {
    // No drag selection: a pressed button only leads to the click on release.
    if (event->buttons() != Qt::NoButton) {
        event->accept();
        return;
    }
    QTreeWidget::mouseMoveEvent(event);
}

void TTreeView::keyPressEvent(QKeyEvent *event) {
    int key = event->key();
    // onKeyDown sees every key first, including the keys swallowed below.
    emit onKeyDown(key, event->modifiers());
    if (key == 0) {
        event->accept();
        return;
    }
    const bool navigation = key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left ||
                            key == Qt::Key_Right || key == Qt::Key_Home || key == Qt::Key_End ||
                            key == Qt::Key_PageUp || key == Qt::Key_PageDown;
    if (navigation && (event->modifiers() & Qt::ControlModifier)) {
        // Ctrl with a navigation key scrolls and leaves the selection alone.
        QScrollBar *bar =
            (key == Qt::Key_Left || key == Qt::Key_Right) ? horizontalScrollBar() : verticalScrollBar();
        static const QMap<int, QAbstractSlider::SliderAction> actions{
            {Qt::Key_Up, QAbstractSlider::SliderSingleStepSub},
            {Qt::Key_Down, QAbstractSlider::SliderSingleStepAdd},
            {Qt::Key_Left, QAbstractSlider::SliderSingleStepSub},
            {Qt::Key_Right, QAbstractSlider::SliderSingleStepAdd},
            {Qt::Key_Home, QAbstractSlider::SliderToMinimum},
            {Qt::Key_End, QAbstractSlider::SliderToMaximum},
            {Qt::Key_PageUp, QAbstractSlider::SliderPageStepSub},
            {Qt::Key_PageDown, QAbstractSlider::SliderPageStepAdd}};
        bar->triggerAction(actions.value(key));
        event->accept();
        return;
    }
    // Space and Ctrl+A are kept from the base class, so they leave the selection alone.
    if (key == Qt::Key_Space || (key == Qt::Key_A && (event->modifiers() & Qt::ControlModifier))) {
        event->accept();
        return;
    }
    QTreeWidgetItem *before = selected();
    if (navigation && !before) {
        // Nothing selected yet: the first navigation key selects the first node.
        if (topLevelItemCount() > 0)
            selectByUser(topLevelItem(0), false);
        event->accept();
        return;
    }
    // Left and Right are handled here in full; before is non-null because a navigation key with no
    // selection returned above.
    if (key == Qt::Key_Left || key == Qt::Key_Right) {
        // Left closes an open node or goes to the parent; Right opens a closed node or goes to its first
        // child.
        if (key == Qt::Key_Left && before->isExpanded())
            collapseItem(before);
        else if (key == Qt::Key_Left && before->parent())
            selectByUser(before->parent(), false);
        else if (key == Qt::Key_Right && before->childCount() > 0 && !before->isExpanded())
            expandItem(before);
        else if (key == Qt::Key_Right && before->childCount() > 0)
            selectByUser(before->child(0), false);
        scrollToItem(selected());
        event->accept();
        return;
    }
    // Up, Down, Home, End and the page keys go to the base class; a changed selection then gets
    // auto-expand as a click would.
    QTreeWidget::keyPressEvent(event);
    QTreeWidgetItem *after = selected();
    if (m_autoExpand && after && after != before)
        singleExpand(before, after, false);
}

// Repaints because the delegate picks selection colours and the focus frame by focus state.
void TTreeView::focusInEvent(QFocusEvent *event) {
    QTreeWidget::focusInEvent(event);
    viewport()->update();
}

void TTreeView::focusOutEvent(QFocusEvent *event) {
    QTreeWidget::focusOutEvent(event);
    viewport()->update();
}

// The branch area ends at the cell's left edge, one indentation per ancestor plus one for
// decorated roots: a depth-2 node then gets 3 × 19 = 57 pixels.
void TTreeView::drawRow(QPainter *painter, const QStyleOptionViewItem &option,
                        const QModelIndex &index) const {
    // Branch area and node only: no row background, the label carries the selection.
    const QTreeWidgetItem *node = itemFromIndex(index);
    QRect cell = visualRect(index);
    int branchWidth = (depth(node) + (rootIsDecorated() ? 1 : 0)) * indentation();
    drawBranches(painter,
                 QRect(cell.left() - branchWidth, option.rect.top(), branchWidth, option.rect.height()),
                 index);
    QStyleOptionViewItem cellOption = option;
    cellOption.rect = cell;
    itemDelegate()->paint(painter, cellOption, index);
}

// Branch columns count from 0 at the left edge. The node's own column holds its connector and
// button, and each column to its left belongs to one ancestor.
void TTreeView::drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const {
    const QTreeWidgetItem *node = itemFromIndex(index);
    const int firstLevel = rootIsDecorated() ? 0 : 1;
    const int own = depth(node) - firstLevel; // the node's own column in the branch area
    if (own < 0)
        return;
    const int step = indentation();
    const int midY = rect.top() + rect.height() / 2;
    auto centreX = [&](int column) { return rect.left() + column * step + step / 2; };

    if (m_showLines) {
        QVector<QPoint> dots;
        const QTreeWidgetItem *ancestor = node;
        // An ancestor's column gets a full-height line when that ancestor has a later sibling,
        // since its connector runs on past this row.
        for (int column = own - 1; column >= 0; --column) {
            ancestor = ancestor->parent();
            if (nextSibling(ancestor))
                dottedVertical(dots, centreX(column), rect.top(), rect.bottom());
        }
        const int x = centreX(own);
        // The horizontal arm runs from the column centre to the column's right edge, where the
        // cell begins.
        dottedHorizontal(dots, x, rect.left() + (own + 1) * step - 1, midY);
        if (!isFirstRoot(node))
            dottedVertical(dots, x, rect.top(), midY);
        // The lower half continues only toward a later sibling, so the last child ends in an L
        // shape.
        if (nextSibling(node))
            dottedVertical(dots, x, midY, rect.bottom());
        painter->setPen(kLineColor);
        painter->drawPoints(dots.constData(), int(dots.size()));
    }

    // Drawn after the lines, so the Base-filled box covers their crossing; the vertical stroke of
    // the plus appears only while the node is closed.
    if (hasButton(node)) {
        const QRect box = buttonRect(node); // centred on the lines' crossing
        painter->fillRect(box, palette().color(QPalette::Base));
        painter->setPen(kLineColor);
        painter->drawRect(box.adjusted(0, 0, -1, -1));
        painter->setPen(palette().color(QPalette::WindowText));
        const QPoint c = box.center();
        painter->drawLine(c.x() - 2, c.y(), c.x() + 2, c.y());
        if (!node->isExpanded())
            painter->drawLine(c.x(), c.y() - 2, c.x(), c.y() + 2);
    }
}

} // namespace platform
