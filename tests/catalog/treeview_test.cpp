// TreeView1 driven by real mouse clicks and keys, with the lesson-name field and OK wired as the Open
// panel wires them: the tree's click sets the field, the field's change gates OK.
#include "catalog/catalogtree.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <set>

using platform::TTreeView;

namespace {

struct OpenPanel {
    QWidget panel;
    TTreeView *tree = new TTreeView(&panel);
    QLineEdit *edit3 = new QLineEdit(QStringLiteral("*.QEV"), &panel);
    QPushButton *ok = new QPushButton(QStringLiteral("确 定"), &panel);
    QPushButton *other = new QPushButton(QStringLiteral("取 消"), &panel);
    QSignalSpy changes{edit3, &QLineEdit::textChanged};
    QSignalSpy clicks{tree, &TTreeView::onClick};

    OpenPanel() {
        panel.resize(489, 337);
        tree->setGeometry(16, 60, 457, 185);
        edit3->setGeometry(88, 260, 385, 21);
        edit3->setReadOnly(true);
        edit3->setEnabled(false);
        ok->setGeometry(144, 294, 57, 25);
        ok->setEnabled(false);
        other->setGeometry(288, 294, 57, 25);
        catalog::setUpTreeView1(*tree);
        QObject::connect(tree, &TTreeView::onClick, [this] {
            if (auto text = catalog::fieldTextAfterClick(*tree))
                edit3->setText(*text);
        });
        QObject::connect(edit3, &QLineEdit::textChanged,
                         [this](const QString &text) { ok->setEnabled(catalog::okEnabledFor(text)); });
        panel.show();
        panel.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&panel));
    }

    QTreeWidgetItem *node(int index) const { return tree->nodeAt(index); }
    std::set<int> expanded() const {
        std::set<int> open;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->isExpanded())
                open.insert(tree->absoluteIndex(tree->topLevelItem(i)));
        return open;
    }
    // A node's row brought into view, as the user would scroll to it.
    QRect shown(int index, QRect (TTreeView::*part)(const QTreeWidgetItem *) const) const {
        tree->scrollToItem(node(index));
        QRect r = (tree->*part)(node(index));
        EXPECT_FALSE(r.isEmpty()) << "node " << index << " is not shown";
        return r;
    }
};

enum class Act {
    Label,
    CtrlLabel,
    DoubleClick,
    Image,
    Button,
    Indent,
    RightOfLabel,
    Empty,
    RightButton,
    Key,
    CtrlKey
};

struct Step {
    Act act;
    int node;     // absolute index; for Key the key code
    int selected; // -1: none
    int field;    // node whose caption the field shows; -1: "*.QEV"
    std::set<int> expanded;
    int changes; // change events of Edit3 so far
    int clicks;  // click events of the tree so far
};

void perform(OpenPanel &p, const Step &s) {
    QWidget *vp = p.tree->viewport();
    switch (s.act) {
    case Act::Label:
        QTest::mouseClick(vp, Qt::LeftButton, {}, p.shown(s.node, &TTreeView::labelRect).center());
        break;
    case Act::CtrlLabel:
        QTest::mouseClick(vp, Qt::LeftButton, Qt::ControlModifier,
                          p.shown(s.node, &TTreeView::labelRect).center());
        break;
    case Act::DoubleClick: {
        // Through the window, so that the platform makes the second press a double click.
        QPoint at = vp->mapTo(vp->window(), p.shown(s.node, &TTreeView::labelRect).center());
        QTest::mouseDClick(vp->window()->windowHandle(), Qt::LeftButton, {}, at);
        break;
    }
    case Act::Image:
        QTest::mouseClick(vp, Qt::LeftButton, {}, p.shown(s.node, &TTreeView::imageRect).center());
        break;
    case Act::Button:
        QTest::mouseClick(vp, Qt::LeftButton, {}, p.shown(s.node, &TTreeView::buttonRect).center());
        break;
    case Act::Indent: {
        QRect image = p.shown(s.node, &TTreeView::imageRect);
        QTest::mouseClick(vp, Qt::LeftButton, {},
                          QPoint(image.left() - p.tree->indent() - 4, image.center().y()));
        break;
    }
    case Act::RightOfLabel: {
        QRect label = p.shown(s.node, &TTreeView::labelRect);
        QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(label.right() + 20, label.center().y()));
        break;
    }
    case Act::Empty: {
        QPoint below(vp->width() / 2, vp->height() - 3);
        ASSERT_EQ(p.tree->hitTest(below), TTreeView::HitArea::Nowhere) << "no empty space below the rows";
        QTest::mouseClick(vp, Qt::LeftButton, {}, below);
        break;
    }
    case Act::RightButton:
        QTest::mouseClick(vp, Qt::RightButton, {}, p.shown(s.node, &TTreeView::labelRect).center());
        break;
    case Act::Key:
        QTest::keyClick(p.tree, Qt::Key(s.node));
        break;
    case Act::CtrlKey:
        QTest::keyClick(p.tree, Qt::Key(s.node), Qt::ControlModifier);
        break;
    }
}

void run(const std::vector<Step> &steps) {
    OpenPanel p;
    EXPECT_EQ(p.expanded(), std::set<int>{});
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step &s = steps[i];
        SCOPED_TRACE("step " + std::to_string(i + 1));
        perform(p, s);
        EXPECT_EQ(p.tree->selectedAbsoluteIndex().value_or(-1), s.selected);
        const QString field = s.field < 0 ? QStringLiteral("*.QEV") : p.node(s.field)->text(0);
        EXPECT_EQ(p.edit3->text(), field);
        EXPECT_EQ(p.ok->isEnabled(), s.field >= 0);
        EXPECT_EQ(p.expanded(), s.expanded);
        EXPECT_EQ(p.changes.count(), s.changes);
        EXPECT_EQ(p.clicks.count(), s.clicks);
    }
}

} // namespace

TEST(TreeView1Clicks, FieldAndOkFollowTheClickedNode) {
    run({
        // act, node, selected, field, expanded, changes, clicks
        {Act::Label, 0, 0, 0, {}, 1, 1},
        {Act::Label, 0, 0, 0, {}, 1, 2},   // the same lesson again: no change event
        {Act::Label, 3, 3, -1, {3}, 2, 3}, // a folder opens when selected
        {Act::Label, 4, 4, 4, {3}, 3, 4},
        {Act::Image, 73, 73, 73, {3}, 4, 5},         // the picture belongs to the node
        {Act::Label, 74, 74, -1, {74}, 5, 6},        // the previous branch closes
        {Act::Button, 145, 74, -1, {74, 145}, 5, 7}, // a button opens without selecting
        {Act::Label, 146, 146, 146, {145}, 6, 8},
        {Act::Button, 145, 145, -1, {}, 7, 9}, // closing the selected lesson's folder selects it
        {Act::Empty, 0, 145, -1, {}, 7, 10},
        {Act::RightOfLabel, 226, 145, -1, {}, 7, 11},
        {Act::RightButton, 0, 145, -1, {}, 7, 11}, // right clicks neither select nor click
        {Act::Label, 145, 145, -1, {145}, 7, 12},  // the selected, closed folder opens
        {Act::Indent, 150, 145, -1, {145}, 7, 13},
        {Act::Label, 226, 226, -1, {226}, 7, 14}, // "*.QEV" again: no change event
        {Act::Label, 296, 296, 296, {226}, 8, 15},
        {Act::Label, 1, 1, 1, {}, 9, 16},
        {Act::Label, 2, 2, 2, {}, 10, 17},
        {Act::DoubleClick, 74, 74, -1, {}, 11, 19}, // the first click opens, the double click closes
        {Act::Label, 145, 145, -1, {145}, 11, 20},
        {Act::CtrlLabel, 226, 226, -1, {145, 226}, 11, 21}, // Ctrl keeps the previous branch open
    });
}

TEST(TreeView1Clicks, KeysMoveTheSelectionButNotTheField) {
    run({
        {Act::Key, Qt::Key_Down, 0, -1, {}, 0, 0}, // the first key selects the first node
        {Act::Label, 3, 3, -1, {3}, 0, 1},         // the field already reads "*.QEV"
        {Act::Label, 72, 72, 72, {3}, 1, 2},
        {Act::Key, Qt::Key_Down, 73, 72, {3}, 1, 2},
        {Act::Key, Qt::Key_Down, 74, 72, {74}, 1, 2}, // OK stays enabled on a folder
        {Act::Key, Qt::Key_Right, 75, 72, {74}, 1, 2},
        {Act::Key, Qt::Key_Left, 74, 72, {74}, 1, 2},
        {Act::Key, Qt::Key_Left, 74, 72, {}, 1, 2},
        {Act::Key, Qt::Key_Right, 74, 72, {74}, 1, 2},
        {Act::Key, Qt::Key_Up, 3, 72, {3}, 1, 2},
        {Act::Key, Qt::Key_Home, 0, 72, {}, 1, 2},
        {Act::Empty, 0, 0, 0, {}, 2, 3}, // a click takes the field to the selection
        {Act::Key, Qt::Key_End, 226, 0, {226}, 2, 3},
        {Act::Key, Qt::Key_Down, 227, 0, {226}, 2, 3},
        {Act::CtrlKey, Qt::Key_Down, 227, 0, {226}, 2, 3}, // Ctrl with a key scrolls only
        {Act::Label, 227, 227, 227, {226}, 3, 4},
    });
}

TEST(TreeView1Clicks, ReadOnly) {
    OpenPanel p;
    QTest::mouseClick(p.tree->viewport(), Qt::LeftButton, {}, p.shown(0, &TTreeView::labelRect).center());
    QTest::keyClick(p.tree, Qt::Key_F2);
    QTest::mouseDClick(p.tree->viewport(), Qt::LeftButton, {}, p.shown(0, &TTreeView::labelRect).center());
    EXPECT_EQ(p.tree->viewport()->findChild<QLineEdit *>(), nullptr);
    EXPECT_EQ(p.node(0)->text(0), QStringLiteral("电子课件演示(一)"));
}

// A colour as it comes out of painting into the screen's 8-bit format.
QColor asPainted(const QColor &c) {
    QImage pixel(1, 1, QImage::Format_RGB32);
    pixel.fill(c);
    return pixel.pixelColor(0, 0);
}

TEST(TreeView1Painting, SelectionStaysVisibleWithoutFocus) {
    OpenPanel p;
    QTest::mouseClick(p.tree->viewport(), Qt::LeftButton, {}, p.shown(74, &TTreeView::labelRect).center());
    ASSERT_TRUE(p.tree->hasFocus());
    const QRect label = p.tree->labelRect(p.node(74));
    const QPoint inLabel(label.left() + 1, label.center().y());
    const QPoint onScreen = p.tree->imageRect(p.node(74)).topLeft() + QPoint(8, 6);
    const QPalette &pal = p.tree->palette();

    struct Case {
        bool focused, hideSelection;
        QColor labelColour;
    };
    const std::vector<Case> cases{
        {true, false, pal.color(QPalette::Active, QPalette::Highlight)},
        {false, false, pal.color(QPalette::Active, QPalette::Midlight)},
        {false, true, pal.color(QPalette::Active, QPalette::Base)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.focused) + std::to_string(c.hideSelection));
        p.tree->setHideSelection(c.hideSelection);
        if (c.focused)
            p.tree->setFocus();
        else
            p.other->setFocus();
        QImage shot = p.tree->viewport()->grab().toImage();
        EXPECT_EQ(shot.pixelColor(inLabel), asPainted(c.labelColour));
        EXPECT_EQ(shot.pixelColor(onScreen), QColor(0, 255, 255)) << "selected folder picture";
    }
    EXPECT_NE(pal.color(QPalette::Active, QPalette::Midlight), pal.color(QPalette::Active, QPalette::Base));
    // The folder that is not selected shows the pale green screen.
    QImage shot = p.tree->viewport()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(p.tree->imageRect(p.node(3)).topLeft() + QPoint(8, 6)),
              catalog::nodePicture(0).pixelColor(8, 6));
}

TEST(TreeView1Painting, ButtonsAndLinesAtTheRoots) {
    OpenPanel p;
    auto pixel = [&](QPoint at) { return p.tree->viewport()->grab().toImage().pixelColor(at); };
    const QColor base = p.tree->palette().color(QPalette::Base);
    const QRect box = p.tree->buttonRect(p.node(145));
    ASSERT_FALSE(box.isEmpty());
    EXPECT_EQ(box.size(), QSize(9, 9));
    const QPoint c = box.center();
    EXPECT_NE(pixel(box.topLeft()), base) << "box outline";
    EXPECT_NE(pixel(QPoint(c.x(), c.y() - 2)), base) << "plus while closed";
    QTest::mouseClick(p.tree->viewport(), Qt::LeftButton, {}, c);
    EXPECT_TRUE(p.node(145)->isExpanded());
    EXPECT_EQ(pixel(QPoint(c.x(), c.y() - 2)), base) << "minus while open";
    EXPECT_NE(pixel(QPoint(c.x() + 2, c.y())), base);
    // Demonstration lessons have no button; a dotted line joins the roots.
    EXPECT_TRUE(p.tree->buttonRect(p.node(0)).isEmpty());
    const QRect between = p.tree->visualItemRect(p.node(1));
    int dots = 0;
    QImage shot = p.tree->viewport()->grab().toImage();
    for (int y = between.top(); y <= between.bottom(); ++y)
        dots += shot.pixelColor(c.x(), y) != base;
    EXPECT_GE(dots, between.height() / 2 - 1);
    EXPECT_LE(dots, between.height() / 2 + 1);
}
