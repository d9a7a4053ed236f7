/*
 * Fills a three-column tree with one row per checked part of a lesson and keeps the one-line
 * verdict for the window to show. Each call to showCheck clears the earlier rows. A failed
 * container lists only its own problems; otherwise the contract items are listed, and the movie's
 * problems appear only when there are no items.
 */
#include "tools/swfplay/contractpanel.h"

#include "store/contract.h"

#include <QHeaderView>

namespace swfplay {

namespace {

// The verdict cell is green for ok and red otherwise, and the found text is repeated as its
// tooltip for cells too narrow to show it.
void addRow(QTreeWidget *tree, const QString &what, const QString &found, bool ok) {
    auto *item = new QTreeWidgetItem(tree, {what, found, ok ? QObject::tr("ok") : QObject::tr("bad")});
    item->setForeground(2, ok ? QColor(0, 128, 0) : QColor(200, 0, 0));
    item->setToolTip(1, found);
}

} // namespace

ContractPanel::ContractPanel(QWidget *parent) : QTreeWidget(parent) {
    setObjectName(QStringLiteral("contract"));
    setColumnCount(3);
    setHeaderLabels({tr("Part"), tr("Found"), tr("Verdict")});
    setRootIsDecorated(false);
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(1, QHeaderView::Stretch);
}

void ContractPanel::showCheck(const store::LessonCheck &check, std::size_t containerSize) {
    clear();
    // The verdict is taken before the early return below, so it is kept even for a bad container.
    m_verdict = QString::fromStdString(store::verdictLine(check, containerSize));
    if (!check.container.ok()) {
        for (const std::string &p : check.container.problems)
            addRow(this, tr("container"), QString::fromStdString(p), false);
        return;
    }
    for (const store::ContractItem &item : check.contract.items)
        addRow(this, QString::fromStdString(item.what), QString::fromStdString(item.found), item.ok);
    if (check.contract.items.empty())
        for (const std::string &p : check.contract.problems)
            addRow(this, tr("movie"), QString::fromStdString(p), false);
}

} // namespace swfplay
