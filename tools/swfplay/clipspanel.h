// The display list as a tree: every object by depth, each movie clip with its current and total
// frames and its variables. Rebuilt on request; expanded branches stay expanded.
#pragma once

#include <QTreeWidget>

namespace swf::display {
class Player;
class DisplayObject;
} // namespace swf::display

namespace swfplay {

class ClipsPanel : public QTreeWidget {
    Q_OBJECT
public:
    explicit ClipsPanel(QWidget *parent = nullptr);
    void refresh(swf::display::Player &player);

private:
    void addObject(swf::display::Player &player, swf::display::DisplayObject &object,
                   QTreeWidgetItem *parent);
};

} // namespace swfplay
