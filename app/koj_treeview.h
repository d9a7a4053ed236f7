#pragma once

// The catalog tree control that TreeView1 is: the platform's tree view once the catalog is part of the
// build, a plain tree until then.
#if TOVALY_HAVE_CATALOG
#include "platform/treeview.h"
using TTreeView = platform::TTreeView;
#else
#include <QTreeWidget>
class TTreeView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TTreeView(QWidget *parent = nullptr) : QTreeWidget(parent) {
        setHeaderHidden(true);
        setAttribute(Qt::WA_NoMousePropagation);
    }
signals:
    void onClick();
};
#endif
