#pragma once

#include <QList>
#include <QPixmap>
#include <QTreeWidget>
#include <optional>

namespace platform {

// The platform's tree view over QTreeWidget: one column, one selected node (or none), node pictures
// from an image list (one for the normal and one for the selected state), Windows-style dotted lines
// and +/- buttons, the selection painted on the label only, and a click event that fires on every left
// click in the tree (on a node, a button or empty space) after the click has moved the selection.
//
// Selection changes only by the user: a left press on a node's picture or label, the navigation keys,
// or the collapse of a branch holding the selected node (the selection moves to the collapsed node).
// Presses left or right of a node's picture and label, right and middle presses select nothing.
//
// With autoExpand on (single-expand mode), a node expands when the user selects it and the previous
// selection's branch collapses up to the common ancestor; Ctrl held keeps the previous branch open; a
// click on the selected, collapsed node expands it. Expanding or collapsing by button never does.
//
// Defaults are the platform's: not read-only, autoExpand off, hideSelection on, lines, buttons and
// root lines shown, indent 19.
class TTreeView : public QTreeWidget {
    Q_OBJECT
public:
    enum class HitArea { Nowhere, Indent, Button, Image, Label, Right };

    explicit TTreeView(QWidget *parent = nullptr);
    ~TTreeView() override;

    // Nodes; captions are the items' text.
    QTreeWidgetItem *addRoot(const QString &caption, int imageIndex = -1, int selectedIndex = -1);
    QTreeWidgetItem *addChild(QTreeWidgetItem *parent, const QString &caption, int imageIndex = -1,
                              int selectedIndex = -1);
    int nodeCount() const;
    // Depth-first, pre-order position over the whole tree, from 0; -1 for nullptr.
    int absoluteIndex(const QTreeWidgetItem *node) const;
    QTreeWidgetItem *nodeAt(int absoluteIndex) const;
    static int imageIndex(const QTreeWidgetItem *node);
    static int selectedImageIndex(const QTreeWidgetItem *node);

    // The selected node, or nullptr; its absolute index.
    QTreeWidgetItem *selected() const;
    std::optional<int> selectedAbsoluteIndex() const;

    // Pictures of the image list; out-of-range image indices draw nothing.
    void setImages(const QList<QPixmap> &images);
    const QList<QPixmap> &images() const { return m_images; }
    QSize imageSize() const;

    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool on);
    bool autoExpand() const { return m_autoExpand; }
    void setAutoExpand(bool on) { m_autoExpand = on; }
    bool hideSelection() const { return m_hideSelection; }
    void setHideSelection(bool on);
    bool showLines() const { return m_showLines; }
    void setShowLines(bool on);
    bool showButtons() const { return m_showButtons; }
    void setShowButtons(bool on);
    bool showRoot() const { return rootIsDecorated(); }
    void setShowRoot(bool on);
    int indent() const { return indentation(); }
    void setIndent(int pixels) { setIndentation(pixels); }

    // Geometry in viewport coordinates; empty rectangles for nodes that are not shown.
    QRect buttonRect(const QTreeWidgetItem *node) const;
    QRect imageRect(const QTreeWidgetItem *node) const;
    QRect labelRect(const QTreeWidgetItem *node) const;
    HitArea hitTest(const QPoint &viewportPos, QTreeWidgetItem **node = nullptr) const;

signals:
    // A left click anywhere in the tree, after the selection has been moved by the click.
    void onClick();
    // A key pressed while the tree has the focus, before the tree acts on it; a handler that sets
    // key to 0 keeps the tree from acting on it.
    void onKeyDown(int &key, Qt::KeyboardModifiers modifiers);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option,
                 const QModelIndex &index) const override;
    void drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const override;

private:
    friend class TreeViewDelegate;

    void selectByUser(QTreeWidgetItem *node, bool keepPreviousBranch);
    void singleExpand(QTreeWidgetItem *previous, QTreeWidgetItem *next, bool keepPreviousBranch);
    void onCollapsed(QTreeWidgetItem *node);
    void toggle(QTreeWidgetItem *node);
    bool hasButton(const QTreeWidgetItem *node) const;
    int depth(const QTreeWidgetItem *node) const;
    int textWidth(const QTreeWidgetItem *node) const;
    QRect cellRect(const QTreeWidgetItem *node) const;
    QRect ownColumnRect(const QTreeWidgetItem *node) const;

    QList<QPixmap> m_images;
    bool m_readOnly = false;
    bool m_autoExpand = false;
    bool m_hideSelection = true;
    bool m_showLines = true;
    bool m_showButtons = true;
    bool m_leftPressed = false;
};

} // namespace platform
