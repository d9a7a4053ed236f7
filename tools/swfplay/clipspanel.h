// The display tree: every object by depth with its kind, position and bounds on the stage, each
// movie clip with its current and total frames and its variables. Brought up to date in place,
// so that expanded branches, the chosen object and an edit in progress survive each frame. While
// editing is allowed a variable's value can be changed.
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
    enum Column { Name, Kind, Value, Position, Bounds };

    explicit ClipsPanel(QWidget *parent = nullptr);
    void refresh(swf::display::Player &player);
    // Variables take edits only while this is on (the movie paused).
    void setEditable(bool on);
    bool editable() const { return m_editable; }
    // The row of an object (by displaytree's key) or of a variable ("key:name"); nullptr if none.
    QTreeWidgetItem *itemForKey(const QString &key) const;
    // Makes the object's row current and visible; false when the tree does not show it.
    bool selectObject(const QString &key);
    // The key of the current row's object (a variable's row gives its clip); empty for none.
    QString currentObjectKey() const;

signals:
    // The user gave a variable a new value (path as the player's getVariable takes it).
    void variableEdited(const QString &path, const QString &value);
    void objectChosen(const QString &key);

private:
    void syncObject(swf::display::Player &player, swf::display::DisplayObject &object, QTreeWidgetItem *item,
                    const QString &key, int nesting);
    QTreeWidgetItem *childFor(QTreeWidgetItem *parent, int index, const QString &key);
    void setTexts(QTreeWidgetItem *item, const QStringList &texts);

    bool m_editable = false;
    bool m_syncing = false;
};

} // namespace swfplay
