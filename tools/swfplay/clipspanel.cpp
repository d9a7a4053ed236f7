/*
 * Mirrors a player's display list in a tree widget and brings it up to date in place. refresh
 * starts at the root clip and calls syncObject, which writes each object's row texts, then one row
 * for each of its sorted variables, then one for each child, recursing. childFor reuses rows by
 * key, so existing rows keep their expansion, selection and editor. While refresh runs, m_syncing
 * is set so the item-change handlers ignore the panel's own writes. Only a user edit of a
 * variable's value column emits variableEdited, and only while editing is on.
 */
#include "tools/swfplay/clipspanel.h"

#include "swf/display/player.h"
#include "tools/swfplay/displaytree.h"

#include <QHeaderView>

#include <algorithm>

namespace swfplay {

namespace sd = swf::display;

namespace {

// Column 0 holds the row's key; the path role is set only on variable rows, which is how
// currentObjectKey tells them from object rows.
constexpr int kKeyRole = Qt::UserRole;
constexpr int kPathRole = Qt::UserRole + 1; // variables: the path the player takes
// Enough for any lesson; a hostile movie with more children or variables is cut short.
constexpr int kMaxVariables = 500;

// Gives an empty name for any kind outside the switch.
QString kindName(sd::DisplayKind kind) {
    switch (kind) {
    case sd::DisplayKind::Shape:
        return QStringLiteral("shape");
    case sd::DisplayKind::MorphShape:
        return QStringLiteral("morph shape");
    case sd::DisplayKind::Bitmap:
        return QStringLiteral("bitmap");
    case sd::DisplayKind::StaticText:
        return QStringLiteral("text");
    case sd::DisplayKind::EditText:
        return QStringLiteral("text field");
    case sd::DisplayKind::Button:
        return QStringLiteral("button");
    case sd::DisplayKind::MovieClip:
        return QStringLiteral("movie clip");
    case sd::DisplayKind::Video:
        return QStringLiteral("video");
    }
    return {};
}

// Twips to pixels at 20 twips a pixel, six significant digits: 150 twips gives "7.5".
QString px(double twips) {
    return QString::number(twips / 20.0, 'g', 6);
}

} // namespace

// Double-click or the edit key starts an edit, but only rows that syncObject flagged editable
// accept one.
ClipsPanel::ClipsPanel(QWidget *parent) : QTreeWidget(parent) {
    setObjectName(QStringLiteral("clips"));
    setColumnCount(5);
    setHeaderLabels({tr("Name"), tr("Kind"), tr("Frame / value"), tr("Position"), tr("Bounds on stage")});
    header()->setSectionResizeMode(Name, QHeaderView::ResizeToContents);
    header()->setSectionResizeMode(Kind, QHeaderView::ResizeToContents);
    setUniformRowHeights(true);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    // itemChanged also fires when setTexts writes during refresh; the m_syncing test keeps those
    // writes from being reported as user edits.
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int column) {
        if (m_syncing || column != Value || !m_editable)
            return;
        const QString path = item->data(0, kPathRole).toString();
        if (!path.isEmpty())
            emit variableEdited(path, item->text(Value));
    });
    // The current row can change while refresh reorders or deletes rows; those changes emit
    // nothing.
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (!m_syncing && item)
            emit objectChosen(currentObjectKey());
    });
}

// Rows carry their editable flag until the next refresh, because syncObject sets the flag on every
// pass.
void ClipsPanel::setEditable(bool on) {
    m_editable = on;
    // Only the value column of a variable is ever edited.
    if (!on && state() == QAbstractItemView::EditingState)
        if (QTreeWidgetItem *item = currentItem())
            closePersistentEditor(item, Value);
}

// Writes only the cells that differ, so an unchanged row emits no itemChanged and is not
// repainted.
void ClipsPanel::setTexts(QTreeWidgetItem *item, const QStringList &texts) {
    for (int c = 0; c < texts.size(); ++c)
        if (item->text(c) != texts[c])
            item->setText(c, texts[c]);
}

// Looks for the key from index onward, because rows before index are already placed in this pass.
// A match further down is moved up with its subtree; keys A, B, C asked for C at 1 become A, C, B.
// Otherwise a new row is inserted. The caller removes rows left past the last index.
QTreeWidgetItem *ClipsPanel::childFor(QTreeWidgetItem *parent, int index, const QString &key) {
    for (int i = index; i < parent->childCount(); ++i) {
        QTreeWidgetItem *c = parent->child(i);
        if (c->data(0, kKeyRole).toString() != key)
            continue;
        if (i != index)
            parent->insertChild(index, parent->takeChild(i));
        return parent->child(index);
    }
    auto *item = new QTreeWidgetItem;
    item->setData(0, kKeyRole, key);
    parent->insertChild(index, item);
    return item;
}

// The root row's key is empty. It is expanded only when the tree was empty, so a user's later
// collapse survives. Extra top-level rows are removed, and with no root clip the tree is cleared.
void ClipsPanel::refresh(sd::Player &player) {
    m_syncing = true;
    QTreeWidgetItem *top = invisibleRootItem();
    const bool first = top->childCount() == 0;
    if (sd::MovieClip *root = player.root()) {
        QTreeWidgetItem *item = childFor(top, 0, QString());
        syncObject(player, *root, item, QString(), 0);
        if (first)
            item->setExpanded(true);
        while (top->childCount() > 1)
            delete top->takeChild(1);
    } else {
        clear();
    }
    m_syncing = false;
}

// The row is named "_root" when the object has no parent, otherwise by its instance name, or
// "(depth N)" when that name is empty; a null bounds rectangle shows as "empty".
void ClipsPanel::syncObject(sd::Player &player, sd::DisplayObject &object, QTreeWidgetItem *item,
                            const QString &key, int nesting) {
    const bool isRoot = object.parent() == nullptr;
    const QString name = isRoot ? QStringLiteral("_root") : QString::fromStdString(object.instanceName());
    const QRectF b = stageBounds(object);
    setTexts(
        item,
        {name.isEmpty() ? tr("(depth %1)").arg(object.depth()) : name, kindName(object.kind()),
         object.isTimeline() ? tr("%1 / %2").arg(object.currentFrame()).arg(object.totalFrames()) : QString(),
         tr("%1, %2").arg(px(object.transform().tx), px(object.transform().ty)),
         b.isNull() ? tr("empty")
                    : tr("%1, %2  %3 x %4").arg(px(b.left()), px(b.top()), px(b.width()), px(b.height()))});

    // index counts the rows placed under this item: variables first, then children.
    int index = 0;
    auto *clip = dynamic_cast<sd::MovieClip *>(&object);
    // Names are sorted so the rows keep a stable order. The path prefix is "/:" for the root,
    // whose slash path is "/", and "path:" otherwise, so variable x of /a/b gives "/a/b:x". No
    // more than kMaxVariables rows are made.
    if (object.kind() == sd::DisplayKind::MovieClip) {
        std::vector<std::string> keys;
        object.scriptView()->ownKeys(keys, true);
        std::sort(keys.begin(), keys.end());
        const std::string path = object.slashPath();
        const std::string prefix = path == "/" ? "/:" : path + ":";
        for (const std::string &k : keys) {
            if (index >= kMaxVariables)
                break;
            const QString name = QString::fromStdString(k);
            QTreeWidgetItem *var = childFor(item, index++, key + QLatin1Char(':') + name);
            var->setData(0, kPathRole, QString::fromStdString(prefix + k));
            var->setFlags(m_editable ? var->flags() | Qt::ItemIsEditable
                                     : var->flags() & ~Qt::ItemIsEditable);
            setTexts(var, {name, tr("variable"),
                           QString::fromStdString(player.getVariable(prefix + k).value_or(""))});
        }
    }
    // Children are listed only while nesting is below kMaxClipNesting, so deeper clips show
    // without children; each child row is keyed by objectKey.
    if (clip && nesting < sd::kMaxClipNesting)
        for (const auto &[depth, child] : clip->children())
            if (child) {
                const QString childKey = objectKey(*child);
                syncObject(player, *child, childFor(item, index++, childKey), childKey, nesting + 1);
            }
    // Rows past index belong to variables or children that are gone, so they are deleted.
    while (item->childCount() > index)
        delete item->takeChild(index);
}

// Depth-first over every row, variable rows included, skipping the invisible root; the first row
// whose key matches is returned.
QTreeWidgetItem *ClipsPanel::itemForKey(const QString &key) const {
    QList<QTreeWidgetItem *> stack{invisibleRootItem()};
    while (!stack.isEmpty()) {
        QTreeWidgetItem *i = stack.takeLast();
        if (i != invisibleRootItem() && i->data(0, kKeyRole).toString() == key)
            return i;
        for (int c = 0; c < i->childCount(); ++c)
            stack.append(i->child(c));
    }
    return nullptr;
}

// Every ancestor is expanded so the row can actually be shown and scrolled to.
bool ClipsPanel::selectObject(const QString &key) {
    QTreeWidgetItem *item = itemForKey(key);
    if (!item)
        return false;
    for (QTreeWidgetItem *p = item->parent(); p; p = p->parent())
        p->setExpanded(true);
    setCurrentItem(item);
    scrollToItem(item);
    return true;
}

// A variable row has a path and a parent, so the key of its parent clip is returned instead.
QString ClipsPanel::currentObjectKey() const {
    QTreeWidgetItem *item = currentItem();
    if (!item)
        return {};
    if (!item->data(0, kPathRole).toString().isEmpty() && item->parent())
        item = item->parent();
    return item->data(0, kKeyRole).toString();
}

} // namespace swfplay
