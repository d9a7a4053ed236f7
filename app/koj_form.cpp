// The main window's form description: every control with its kind, parent, position, size, settings and
// events, in the order the form creates them, and the code that builds the controls from it.
#include "app/koj.h"

#include "platform/application.h"
#include "player/pages.h"

#include "catalog/catalogtree.h"

#include <QHash>
#include <optional>
#include <vector>

using namespace platform;
using namespace platform::colors;

namespace {

// What makeControl builds for a description entry; isDrawn, apply's geometry rule and the
// connection pass in buildControls also test it.
enum class Kind {
    Panel,
    Image,
    SpeedButton,
    Shape,
    Label,
    Edit,
    ScrollBar,
    RichEdit,
    PageControl,
    TabSheet,
    Memo,
    TreeView,
    MoviePlayer
};
// Default leaves the cursor unset; the other two map to Qt::PointingHandCursor and Qt::ArrowCursor
// in apply.
enum class Cursor { Default, HandPoint, Arrow };

// Aliases so that the description table reads with the form's own bevel and cursor names.
constexpr auto bvNone = TBevelCut::bvNone;
constexpr auto bvRaised = TBevelCut::bvRaised;
constexpr auto bvLowered = TBevelCut::bvLowered;
constexpr auto crHandPoint = Cursor::HandPoint;
constexpr auto crArrow = Cursor::Arrow;

// A font entry: face is UTF-8 and goes with height and bold to FormFont; color is applied only to
// labels, the rich edit and the memo, so on a speed button it has no effect.
struct Font {
    const char *face;
    int height;
    bool bold = false;
    QColor color = clWindowText;
};

// Every setting a description entry may carry; each field is read only by the kinds apply handles
// it for, and anything left out takes the default below. Designated initializers in the table must
// name the fields in this declaration order.
struct Settings {
    const char *caption = nullptr;
    QStringList lines = {};
    const char *hint = nullptr;
    bool showHint = false;
    Cursor cursor = Cursor::Default;
    std::optional<Font> font = {};
    std::optional<QColor> color = {};
    TBevelCut outer = bvRaised; // the panel's defaults
    TBevelCut inner = bvNone;
    int bevelWidth = 1;
    bool enabled = true;
    bool visible = true;
    bool flat = false;
    // Read by images only; Image1 is the one transparent image.
    bool transparent = false;
    bool readOnly = false;
    // Read by labels only; with it on, a label may give an empty size and is then only moved to
    // its position.
    bool autoSize = true;
    // Read by shapes only; unset keeps the shape's own pen color.
    std::optional<QColor> pen = {};
    int penWidth = 1;
    // Names a TabSheet of this page control; resolved in buildControls' second pass, after every
    // sheet exists.
    const char *activePage = nullptr;
};

using NotifyHandler = void (TForm1::*)(QObject *);
using MouseDownHandler = void (TForm1::*)(QObject *, TMouseButton, TShiftState, int, int);
using MouseMoveHandler = void (TForm1::*)(QObject *, TShiftState, int, int);
using KeyDownHandler = void (TForm1::*)(QObject *, int &, TShiftState);

// Member-function pointers to the form's handlers; buildControls binds each to a signal only for
// the kinds it knows: mouse events on TControl widgets, click on speed buttons and tree views,
// key-down on tree views, change on scroll bars, rich edits and edits.
struct Events {
    NotifyHandler click = nullptr;
    NotifyHandler change = nullptr;
    MouseDownHandler mouseDown = nullptr;
    MouseMoveHandler mouseMove = nullptr;
    KeyDownHandler keyDown = nullptr;
};

// One control of the form. name is its object name and the key by which parent and activePage
// entries refer to it; a parent must appear earlier in the table.
struct Control {
    const char *name;
    Kind kind;
    const char *parent; // nullptr: the window
    // Relative to the parent; with an empty size a label is only moved here, and a tab sheet
    // ignores both position and size.
    QPoint at;
    QSize size;
    Settings set;
    Events on;
};

// Memo2's nine lines, given to the memo whole through SetLines.
const QStringList kMemo2Lines = {
    QStringLiteral("         "),    QString(), QString(), QString(), QString(), QString(),
    QStringLiteral("2.限制说明："), QString(), QString(),
};

// clang-format off
const std::vector<Control> &formDescription()
{
    // Built once on the first call. The order is the creation order: every parent comes before its
    // children, TabSheet1 and TabSheet2 come after PageControl1, and Panel8, with a null parent,
    // lies directly on the window and is stacked above Panel1.
    static const std::vector<Control> form = {
        // The window.
        {"Panel1", Kind::Panel, nullptr, {0, 0}, {844, 738}, {.outer = bvRaised, .inner = bvRaised, .bevelWidth = 1}, {}},
        {"Panel4", Kind::Panel, "Panel1", {255, 710}, {340, 25}, {.outer = bvNone, .inner = bvRaised, .bevelWidth = 2},
            {.mouseDown = &TForm1::Panel3MouseDown, .mouseMove = &TForm1::Panel3MouseMove}},
        {"Panel2", Kind::Panel, "Panel1", {220, 676}, {410, 41}, {.outer = bvNone, .inner = bvRaised, .bevelWidth = 2}, {}},
        {"Image1", Kind::Image, "Panel2", {2, 2}, {406, 37}, {.transparent = true},
            {.mouseDown = &TForm1::Panel3MouseDown, .mouseMove = &TForm1::Panel3MouseMove}},
        {"Image2", Kind::Image, "Panel2", {88, 10}, {132, 35}, {.hint = "前后翻页", .showHint = true},
            {.mouseMove = &TForm1::Image2MouseMove}},
        {"SpeedButton2", Kind::SpeedButton, "Panel2", {36, 15}, {38, 20},
            {.caption = "上课", .hint = "打开电子教程", .showHint = true, .cursor = crHandPoint, .font = Font{"宋体", 12}, .flat = true},
            {.click = &TForm1::SpeedButton2Click, .mouseMove = &TForm1::SpeedButton2MouseMove}},
        {"SpeedButton3", Kind::SpeedButton, "Panel2", {233, 15}, {38, 20},
            {.caption = "下课", .hint = "退出系统", .showHint = true, .cursor = crHandPoint, .font = Font{"宋体", 12}, .flat = true},
            {.click = &TForm1::SpeedButton3Click, .mouseMove = &TForm1::SpeedButton3MouseMove}},
        {"SpeedButton4", Kind::SpeedButton, "Panel2", {324, 15}, {50, 20},
            {.caption = "说明书", .showHint = true, .cursor = crHandPoint, .font = Font{"宋体", 12}, .flat = true},
            {.click = &TForm1::SpeedButton4Click, .mouseMove = &TForm1::SpeedButton4MouseMove}},
        {"ScrollBar1", Kind::ScrollBar, "Panel2", {96, 17}, {116, 17},
            {.hint = "前后翻页", .showHint = true, .cursor = crHandPoint, .enabled = false},
            {.change = &TForm1::ScrollBar1Change}},
        {"Panel3", Kind::Panel, "Panel1", {2, 2}, {840, 688}, {.outer = bvRaised, .inner = bvNone, .bevelWidth = 2},
            {.mouseDown = &TForm1::Panel3MouseDown, .mouseMove = &TForm1::Panel3MouseMove}},
        {"SpeedButton1", Kind::SpeedButton, "Panel3", {65, 668}, {87, 17}, {.caption = "T o v a l y", .enabled = false, .flat = true}, {}},
        {"Shape1", Kind::Shape, "Panel3", {270, 677}, {6, 6}, {.pen = clYellow, .penWidth = 5}, {}},
        {"Shape2", Kind::Shape, "Panel3", {368, 677}, {6, 6}, {.pen = clYellow, .penWidth = 5}, {}},
        {"Shape3", Kind::Shape, "Panel3", {466, 677}, {6, 6}, {.pen = clYellow, .penWidth = 5}, {}},
        {"Shape4", Kind::Shape, "Panel3", {564, 677}, {6, 6}, {.pen = clYellow, .penWidth = 5}, {}},
        {"Panel6", Kind::Panel, "Panel3", {15, 18}, {810, 650}, {.color = clBlack, .outer = bvNone, .inner = bvLowered, .bevelWidth = 5}, {}},
        {"Panel10", Kind::Panel, "Panel6", {5, 5}, {800, 602}, {.color = clBlack, .outer = bvNone, .inner = bvNone, .enabled = false}, {}},
        {"ShockwaveFlash1", Kind::MoviePlayer, "Panel10", {0, 0}, {800, 600}, {.cursor = crArrow}, {}},
        {"Panel11", Kind::Panel, "Panel6", {5, 604}, {800, 41}, {.color = clBlack, .outer = bvNone, .inner = bvNone}, {}},
        {"RichEdit1", Kind::RichEdit, "Panel11", {0, 0}, player::kCaptionLineSize,
            {.lines = {player::kWelcomeText}, .cursor = crArrow,
             .font = Font{player::kCaptionLineFace, player::kCaptionLinePixelHeight, false, clWhite}, .color = clBlack, .readOnly = true},
            {.change = &TForm1::RichEdit1Change}},
        {"PageControl1", Kind::PageControl, "Panel3", {280, 212}, {289, 242}, {.font = Font{"MS Sans Serif", 11}, .visible = false, .activePage = "TabSheet2"}, {}},
        {"Panel5", Kind::Panel, "Panel1", {192, 731}, {468, 8}, {.outer = bvRaised, .inner = bvRaised, .bevelWidth = 1},
            {.mouseDown = &TForm1::Panel3MouseDown, .mouseMove = &TForm1::Panel3MouseMove}},
        {"Panel8", Kind::Panel, nullptr, {184, 160}, {489, 337}, {.outer = bvRaised, .inner = bvNone, .bevelWidth = 1, .visible = false}, {}},

        // The Open panel.
        {"Panel9", Kind::Panel, "Panel8", {1, 1}, {487, 24}, {.color = clHighlight, .outer = bvNone, .inner = bvNone}, {}},
        {"Label13", Kind::Label, "Panel9", {1, 6}, {}, {.caption = " 打开 ", .font = Font{"宋体", 13, true, clWhite}}, {}},
        {"Label17", Kind::Label, "Panel8", {16, 42}, {}, {.caption = "课件目录：  "}, {}},
        {"TreeView1", Kind::TreeView, "Panel8", {16, 60}, {457, 185}, {}, {.click = &TForm1::TreeView1Click, .keyDown = &TForm1::TreeView1KeyDown}},
        {"Label18", Kind::Label, "Panel8", {16, 264}, {}, {.caption = "课  件  名：  "}, {}},
        {"Edit3", Kind::Edit, "Panel8", {88, 260}, {385, 21}, {.caption = "*.QEV", .color = cl3DLight, .enabled = false, .readOnly = true},
            {.change = &TForm1::Edit3Change}},
        {"SpeedButton10", Kind::SpeedButton, "Panel8", {144, 294}, {57, 25}, {.caption = "确 定", .cursor = crHandPoint, .enabled = false},
            {.click = &TForm1::SpeedButton10Click}},
        {"SpeedButton11", Kind::SpeedButton, "Panel8", {288, 294}, {57, 25}, {.caption = "取 消", .cursor = crHandPoint},
            {.click = &TForm1::SpeedButton2Click}},
        {"Label21", Kind::Label, "Panel8", {16, 320}, {36, 13}, {.caption = "Label21", .visible = false, .autoSize = false}, {}},

        // The Instructions/About panel.
        {"TabSheet1", Kind::TabSheet, "PageControl1", {}, {}, {.caption = "          软件使用说明         "}, {}},
        {"Label2", Kind::Label, "TabSheet1", {14, 14}, {}, {.caption = "1、软件说明：", .font = Font{"宋体", 13, true, clGreen}}, {}},
        {"Label3", Kind::Label, "TabSheet1", {14, 36}, {}, {.caption = "   本软件是Tovaly电子课件阅读器。", .font = Font{"宋体", 13, false, clGreen}}, {}},
        {"Label4", Kind::Label, "TabSheet1", {14, 58}, {}, {.caption = "2、使用说明：", .font = Font{"宋体", 13, true, clGreen}}, {}},
        {"Label5", Kind::Label, "TabSheet1", {14, 80}, {}, {.caption = "   上课按钮------打开相应电子课件。", .font = Font{"宋体", 13, false, clGreen}}, {}},
        {"Label6", Kind::Label, "TabSheet1", {14, 102}, {}, {.caption = "   滚动按钮------前后翻页。", .font = Font{"宋体", 13, false, clGreen}}, {}},
        {"Label7", Kind::Label, "TabSheet1", {14, 124}, {}, {.caption = "   下课按钮------退出系统。", .font = Font{"宋体", 13, false, clGreen}}, {}},
        {"Label10", Kind::Label, "TabSheet1", {10, 157}, {}, {.caption = "   (具体电子课件请与Tovaly联系索取)", .font = Font{"宋体", 13, false, clGreen}}, {}},
        {"SpeedButton5", Kind::SpeedButton, "TabSheet1", {116, 182}, {48, 25}, {.caption = "关 闭", .cursor = crHandPoint},
            {.click = &TForm1::SpeedButton4Click}},
        {"TabSheet2", Kind::TabSheet, "PageControl1", {}, {}, {.caption = "          关于Tovaly         "}, {}},
        {"Label1", Kind::Label, "TabSheet2", {35, 13}, {}, {.caption = "感谢您使用Tovaly产品（单机版）", .font = Font{"宋体", 13, true, clGreen}}, {}},
        {"Memo2", Kind::Memo, "TabSheet2", {4, 100}, {272, 77},
            {.lines = kMemo2Lines, .font = Font{"宋体", 12, false, clGreen}, .color = clBtnFace, .readOnly = true}, {}},
        {"SpeedButton8", Kind::SpeedButton, "TabSheet2", {116, 182}, {48, 25}, {.caption = "关 闭", .cursor = crHandPoint},
            {.click = &TForm1::SpeedButton4Click}},
    };
    return form;
}
// clang-format on

bool isDrawn(Kind kind) {
    // The kinds raised in the first stacking pass of buildControls and so kept below their
    // windowed siblings; TabSheet is left out of both passes.
    return kind == Kind::Image || kind == Kind::SpeedButton || kind == Kind::Shape || kind == Kind::Label;
}

// Creates the widget for a kind on the given parent, which owns it as its Qt parent.
QWidget *makeControl(Kind kind, QWidget *parent) {
    switch (kind) {
    case Kind::Panel:
        return new TPanel(parent);
    case Kind::Image:
        return new TImage(parent);
    case Kind::SpeedButton:
        return new TSpeedButton(parent);
    case Kind::Shape:
        return new TShape(parent);
    case Kind::Label:
        return new TLabel(parent);
    case Kind::Edit:
        return new TEdit(parent);
    case Kind::ScrollBar:
        return new TScrollBar(parent);
    case Kind::RichEdit:
        return new TRichEdit(parent);
    case Kind::PageControl:
        return new TPageControl(parent);
    case Kind::TabSheet:
        return new TTabSheet(parent);
    case Kind::Memo:
        return new TMemo(parent);
    case Kind::TreeView:
        return new TTreeView(parent);
    case Kind::MoviePlayer:
        // The movie player comes from CreateMoviePlayer with its own geometry and cursor; apply
        // then sets them again from the table, to the same 800 x 600 and arrow.
        return CreateMoviePlayer(parent);
    }
    return nullptr;
}

// Carries one entry's settings onto its widget: the font first, then exactly one kind-specific
// branch, the first whose qobject_cast succeeds, then hint, cursor, geometry, enabled state and
// visibility for every kind.
void apply(QWidget *w, const Control &c) {
    const Settings &s = c.set;
    // A null caption gives an empty QString, which the branches below still set.
    const QString caption = s.caption ? QString::fromUtf8(s.caption) : QString();
    if (s.font) {
        // Face names are UTF-8 so that names such as 宋体 reach FormFont intact; without a font the
        // widget keeps the one inherited from its parent.
        w->setFont(FormFont(QString::fromUtf8(s.font->face), s.font->height, s.font->bold));
    }
    if (auto *panel = qobject_cast<TPanel *>(w)) {
        panel->SetBevelOuter(s.outer);
        panel->SetBevelInner(s.inner);
        panel->SetBevelWidth(s.bevelWidth);
        if (s.color)
            panel->SetColor(*s.color);
    } else if (auto *image = qobject_cast<TImage *>(w)) {
        image->SetTransparent(s.transparent);
    } else if (auto *button = qobject_cast<TSpeedButton *>(w)) {
        button->SetCaption(caption);
        button->SetFlat(s.flat);
    } else if (auto *shape = qobject_cast<TShape *>(w)) {
        // Every shape is drawn as a circle; the four 6 x 6 lights differ only by position.
        shape->SetShape(platform::TShapeType::stCircle);
        if (s.pen)
            shape->SetPenColor(*s.pen);
        shape->SetPenWidth(s.penWidth);
    } else if (auto *label = qobject_cast<TLabel *>(w)) {
        // Label21 is the only label with autoSize off; it keeps its 36 x 13 size from the table.
        label->SetAutoSize(s.autoSize);
        label->SetCaption(caption);
        if (s.font)
            label->SetFontColor(s.font->color);
    } else if (auto *edit = qobject_cast<TEdit *>(w)) {
        // An edit's caption is its starting text: Edit3 starts as *.QEV, and this happens before
        // Edit3Change is connected, so SpeedButton10 keeps its table state, disabled.
        edit->setText(caption);
        edit->SetReadOnly(s.readOnly);
        if (s.color)
            edit->SetColor(*s.color);
    } else if (auto *rich = qobject_cast<TRichEdit *>(w)) {
        if (s.color)
            rich->SetColor(*s.color);
        if (s.font)
            rich->SetFontColor(s.font->color);
        rich->setReadOnly(s.readOnly);
        // Each line is appended in turn; RichEdit1 thus starts with the welcome text without
        // RichEdit1Change running, since events are connected only after all controls exist.
        for (const QString &line : s.lines)
            rich->Add(line);
    } else if (auto *memo = qobject_cast<TMemo *>(w)) {
        memo->SetLines(s.lines);
        memo->setReadOnly(s.readOnly);
        memo->SetWordWrap(false);
        memo->SetScrollBars(TMemo::ScrollBars::ssVertical);
        if (s.color)
            memo->SetColor(*s.color);
        if (s.font)
            memo->SetFontColor(s.font->color);
    } else if (auto *sheet = qobject_cast<TTabSheet *>(w)) {
        sheet->SetCaption(caption);
        // A sheet joins its parent only when that parent is a page control; the table gives both
        // sheets PageControl1.
        if (auto *pages = qobject_cast<TPageControl *>(w->parentWidget()))
            pages->AddSheet(sheet);
    } else if (auto *tree = qobject_cast<TTreeView *>(w)) {
        // TreeView1's setup is left wholly to the catalog code; no kind-specific setting from the
        // table is applied to it.
        catalog::setUpTreeView1(*tree);
    }

    // TControl widgets keep hint and showHint separately and both are always set, an empty hint
    // when none is given; other widgets get a tooltip only when a hint is given and showHint is
    // on.
    if (auto *control = qobject_cast<TControl *>(w)) {
        control->SetHint(s.hint ? QString::fromUtf8(s.hint) : QString());
        control->SetShowHint(s.showHint);
    } else if (s.hint && s.showHint) {
        w->setToolTip(QString::fromUtf8(s.hint));
    }
    // Cursor::Default sets nothing, so the widget shows its parent's cursor.
    if (s.cursor == Cursor::HandPoint)
        w->setCursor(Qt::PointingHandCursor);
    else if (s.cursor == Cursor::Arrow)
        w->setCursor(Qt::ArrowCursor);
    // Tab sheets take no geometry, as the page control places them; a label with an empty size is
    // only moved and keeps the size it has. Example: Label13 goes to (1, 6) in Panel9, while Edit3
    // gets the rectangle at (88, 260) of 385 x 21.
    if (c.kind != Kind::TabSheet && !c.size.isEmpty())
        w->setGeometry(QRect(c.at, c.size));
    else if (c.kind == Kind::Label)
        w->move(c.at);
    // Enabled is always applied, so false here disables the widget and all its children, as for
    // Panel10 and the movie player inside it.
    w->setEnabled(s.enabled);
    // Only hiding is applied; a visible entry keeps Qt's default of showing with its parent.
    // Panel8, Label21 and PageControl1 start hidden.
    if (!s.visible)
        w->setVisible(false);
}

} // namespace

// Builds every control from the table in five steps: create and configure each in order, set the
// page control's active page, stack siblings, bind the members, then connect the events, each step
// needing the previous one complete.
void TForm1::buildControls() {
    // The window's font and palette come first; controls given no font of their own inherit this
    // one.
    setFont(FormFont(QStringLiteral("MS Sans Serif"), 11));
    QPalette palette = this->palette();
    palette.setColor(QPalette::All, QPalette::Window, clBtnFace);
    palette.setColor(QPalette::All, QPalette::WindowText, clWindowText);
    setPalette(palette);

    // Maps object names to widgets for the parent lookups and all later passes.
    QHash<QString, QWidget *> controls;
    const auto &form = formDescription();
    for (const Control &c : form) {
        const QString name = QString::fromLatin1(c.name);
        // A parent must have been created earlier in the table: if Panel9 came before Panel8, the
        // lookup would give nullptr and construction would throw, naming both controls.
        QWidget *parent = c.parent ? controls.value(QString::fromLatin1(c.parent)) : this;
        if (!parent)
            throw EInvalidOperation(
                QStringLiteral("控件“%1”的父控件“%2”不存在").arg(name, QString::fromLatin1(c.parent)));
        QWidget *w = makeControl(c.kind, parent);
        w->setObjectName(name);
        apply(w, c);
        // A repeated name would replace the earlier entry here, so later lookups would find only
        // the last widget of that name.
        controls.insert(name, w);
    }
    // Runs after the whole table because PageControl1 names TabSheet2, which is created later.
    for (const Control &c : form) {
        QWidget *w = controls.value(QString::fromLatin1(c.name));
        if (c.kind == Kind::PageControl && c.set.activePage)
            static_cast<TPageControl *>(w)->SetActivePage(
                qobject_cast<TTabSheet *>(controls.value(QString::fromLatin1(c.set.activePage))));
    }

    // Within a parent, the drawn controls lie below those with a window of their own, each group in the
    // order of creation.
    for (bool drawn : {true, false})
        for (const Control &c : form)
            if (isDrawn(c.kind) == drawn && c.kind != Kind::TabSheet)
                controls.value(QString::fromLatin1(c.name))->raise();

    // Fills a member from the table, taking the target type from the member itself; a name that is
    // absent, or a widget of another type, throws, so each member bound through get is non-null
    // once construction succeeds.
    auto get = [&controls](auto *&member, const char *name) {
        using T = std::remove_pointer_t<std::remove_reference_t<decltype(member)>>;
        member = qobject_cast<T *>(controls.value(QString::fromLatin1(name)));
        if (!member)
            throw EInvalidOperation(QStringLiteral("窗体描述中缺少控件“%1”").arg(QString::fromLatin1(name)));
    };
    get(Panel1, "Panel1");
    get(Panel2, "Panel2");
    get(Panel3, "Panel3");
    get(Panel4, "Panel4");
    get(Panel5, "Panel5");
    get(Panel6, "Panel6");
    get(Panel8, "Panel8");
    get(Panel9, "Panel9");
    get(Panel10, "Panel10");
    get(Panel11, "Panel11");
    get(Image1, "Image1");
    get(Image2, "Image2");
    get(SpeedButton1, "SpeedButton1");
    get(SpeedButton2, "SpeedButton2");
    get(SpeedButton3, "SpeedButton3");
    get(SpeedButton4, "SpeedButton4");
    get(SpeedButton5, "SpeedButton5");
    get(SpeedButton8, "SpeedButton8");
    get(SpeedButton10, "SpeedButton10");
    get(SpeedButton11, "SpeedButton11");
    get(Shape1, "Shape1");
    get(Shape2, "Shape2");
    get(Shape3, "Shape3");
    get(Shape4, "Shape4");
    get(ScrollBar1, "ScrollBar1");
    get(RichEdit1, "RichEdit1");
    get(PageControl1, "PageControl1");
    get(TabSheet1, "TabSheet1");
    get(TabSheet2, "TabSheet2");
    get(Label1, "Label1");
    get(Label2, "Label2");
    get(Label3, "Label3");
    get(Label4, "Label4");
    get(Label5, "Label5");
    get(Label6, "Label6");
    get(Label7, "Label7");
    get(Label10, "Label10");
    get(Label13, "Label13");
    get(Label17, "Label17");
    get(Label18, "Label18");
    get(Label21, "Label21");
    get(Memo2, "Memo2");
    get(Edit3, "Edit3");
    get(TreeView1, "TreeView1");
    ShockwaveFlash1 = static_cast<TMoviePlayer *>(controls.value(QStringLiteral("ShockwaveFlash1")));

    // Events, once every control has its settings from the form.
    for (const Control &c : form) {
        QWidget *w = controls.value(QString::fromLatin1(c.name));
        const Events &on = c.on;
        // Mouse events are connected only on TControl widgets; each lambda passes w as Sender,
        // which Panel3MouseDown uses to map its local point to the screen. The table gives Image1,
        // Panel4 and Panel5 Panel3's drag and light handlers.
        if (auto *control = qobject_cast<TControl *>(w)) {
            if (auto h = on.mouseDown)
                ConnectGuarded(
                    control, &TControl::onMouseDown, this,
                    [this, h, w](TMouseButton b, TShiftState s, int x, int y) { (this->*h)(w, b, s, x, y); });
            if (auto h = on.mouseMove)
                ConnectGuarded(control, &TControl::onMouseMove, this,
                               [this, h, w](TShiftState s, int x, int y) { (this->*h)(w, s, x, y); });
        }
        // Clicks are connected only for speed buttons and the tree; SpeedButton11 shares
        // SpeedButton2Click, and SpeedButton5 and SpeedButton8 share SpeedButton4Click, each
        // passing itself as Sender so toggle can tell opening from closing.
        if (auto h = on.click) {
            if (auto *button = qobject_cast<TSpeedButton *>(w))
                ConnectGuarded(button, &TSpeedButton::onClick, this, [this, h, w] { (this->*h)(w); });
            else if (auto *tree = qobject_cast<TTreeView *>(w))
                ConnectGuarded(tree, &TTreeView::onClick, this, [this, h, w] { (this->*h)(w); });
        }
        // The key is passed by reference so a handler can set it to 0 to consume it; the modifiers
        // become a TShiftState with an empty second part.
        if (auto h = on.keyDown) {
            if (auto *tree = qobject_cast<TTreeView *>(w))
                ConnectGuarded(tree, &TTreeView::onKeyDown, this,
                               [this, h, w](int &key, Qt::KeyboardModifiers keys) {
                                   (this->*h)(w, key, TShiftState{keys, {}});
                               });
        }
        // Change is tried for scroll bar, rich edit and edit in that order, and the first matching
        // cast takes it.
        if (auto h = on.change) {
            if (auto *bar = qobject_cast<TScrollBar *>(w))
                ConnectGuarded(bar, &TScrollBar::onChange, this, [this, h, w] { (this->*h)(w); });
            else if (auto *rich = qobject_cast<TRichEdit *>(w))
                ConnectGuarded(rich, &TRichEdit::onChange, this, [this, h, w] { (this->*h)(w); });
            else if (auto *edit = qobject_cast<TEdit *>(w))
                ConnectGuarded(edit, &TEdit::onChange, this, [this, h, w] { (this->*h)(w); });
        }
    }
}
