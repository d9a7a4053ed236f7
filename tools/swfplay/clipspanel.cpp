#include "tools/swfplay/clipspanel.h"

#include "swf/display/player.h"

#include <QHeaderView>
#include <QSet>

#include <algorithm>

namespace swfplay {

namespace sd = swf::display;

namespace {

constexpr int kPathRole = Qt::UserRole;
// Enough for any lesson; a hostile movie with more children or variables is cut short.
constexpr int kMaxVariables = 500;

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

void collectExpanded(QTreeWidgetItem *item, QSet<QString> &out) {
    if (item->isExpanded())
        out.insert(item->data(0, kPathRole).toString());
    for (int i = 0; i < item->childCount(); ++i)
        collectExpanded(item->child(i), out);
}

void restoreExpanded(QTreeWidgetItem *item, const QSet<QString> &paths) {
    if (paths.contains(item->data(0, kPathRole).toString()))
        item->setExpanded(true);
    for (int i = 0; i < item->childCount(); ++i)
        restoreExpanded(item->child(i), paths);
}

} // namespace

ClipsPanel::ClipsPanel(QWidget *parent) : QTreeWidget(parent) {
    setObjectName(QStringLiteral("clips"));
    setColumnCount(3);
    setHeaderLabels({tr("Name"), tr("Kind"), tr("Frame / value")});
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    setUniformRowHeights(true);
}

void ClipsPanel::refresh(sd::Player &player) {
    QSet<QString> expanded;
    for (int i = 0; i < topLevelItemCount(); ++i)
        collectExpanded(topLevelItem(i), expanded);
    const bool first = topLevelItemCount() == 0;
    setUpdatesEnabled(false);
    clear();
    if (sd::MovieClip *root = player.root())
        addObject(player, *root, nullptr);
    for (int i = 0; i < topLevelItemCount(); ++i) {
        if (first)
            topLevelItem(i)->setExpanded(true);
        restoreExpanded(topLevelItem(i), expanded);
    }
    setUpdatesEnabled(true);
}

void ClipsPanel::addObject(sd::Player &player, sd::DisplayObject &object, QTreeWidgetItem *parent) {
    const std::string path = object.slashPath();
    const bool isRoot = parent == nullptr;
    auto *item = isRoot ? new QTreeWidgetItem(this) : new QTreeWidgetItem(parent);
    const QString name = isRoot ? QStringLiteral("_root") : QString::fromStdString(object.instanceName());
    item->setText(0, name.isEmpty() ? tr("(depth %1)").arg(object.depth()) : name);
    item->setText(1, kindName(object.kind()));
    item->setData(0, kPathRole, QString::fromStdString(path));
    if (object.isTimeline())
        item->setText(2, tr("%1 / %2").arg(object.currentFrame()).arg(object.totalFrames()));

    if (object.kind() != sd::DisplayKind::MovieClip)
        return;
    std::vector<std::string> keys;
    object.scriptView()->ownKeys(keys, true);
    std::sort(keys.begin(), keys.end());
    const std::string prefix = path == "/" ? "/:" : path + ":";
    int shown = 0;
    for (const std::string &key : keys) {
        if (++shown > kMaxVariables)
            break;
        auto *var = new QTreeWidgetItem(item);
        var->setText(0, QString::fromStdString(key));
        var->setText(1, tr("variable"));
        var->setText(2, QString::fromStdString(player.getVariable(prefix + key).value_or("")));
        var->setData(0, kPathRole, QString::fromStdString(prefix + key));
    }
    for (const auto &[depth, child] : static_cast<sd::MovieClip &>(object).children())
        if (child)
            addObject(player, *child, item);
}

} // namespace swfplay
