/*
 * Builds the form's controls on Qt widgets. TControl is the base of the drawn controls: it keeps
 * mouse events from travelling to parents, turns presses and moves into onMouseDown and
 * onMouseMove with TMouseButton and shift state, and reacts to enable changes. Panels, images,
 * speed buttons, shapes and labels paint themselves with Frame3D and the colors palette, while the
 * edit, memo and page control wrap Qt's stock widgets behind the same setter style. The
 * window-move helpers try the window system's move first and fall back to an application event
 * filter that drags the window until every button is up.
 */
#include "platform/controls.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTabBar>
#include <QWindow>
#include <algorithm>
#include <optional>

namespace platform {

QString FontFamilyFor(const QString &face) {
    // Two face names map to substitute families; any other face passes unchanged.
    if (face == QStringLiteral("宋体"))
        return QStringLiteral("AR PL UMing CN");
    if (face == QStringLiteral("MS Sans Serif"))
        return QStringLiteral("DejaVu Sans");
    return face;
}

QFont FormFont(const QString &face, int pixelHeight, bool bold) {
    QFont font(FontFamilyFor(face));
    // Pixel size rather than points keeps text heights in form units whatever the screen
    // resolution.
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}

namespace {

// Buttons other than these three give nullopt, so mousePressEvent emits nothing for them.
std::optional<TMouseButton> vclButton(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton:
        return TMouseButton::mbLeft;
    case Qt::RightButton:
        return TMouseButton::mbRight;
    case Qt::MiddleButton:
        return TMouseButton::mbMiddle;
    default:
        return std::nullopt;
    }
}

TShiftState shiftOf(const QMouseEvent *event) {
    // Carries both the keyboard modifiers and every button still held.
    return {event->modifiers(), event->buttons()};
}

// Keeps the control's own palette colour for every colour group, so a disabled control keeps its look.
void setRole(QWidget *w, QPalette::ColorRole role, const QColor &color) {
    QPalette p = w->palette();
    p.setColor(QPalette::All, role, color);
    w->setPalette(p);
}

} // namespace

// ---- TControl

TControl::TControl(QWidget *parent, bool drawn) : QWidget(parent), m_drawn(drawn) {
    // Mouse events end at the control instead of travelling on to its parent.
    setAttribute(Qt::WA_NoMousePropagation);
    // Tracking makes onMouseMove fire with no button held.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

void TControl::SetHint(const QString &hint) {
    m_hint = hint;
    updateToolTip();
}

void TControl::SetShowHint(bool show) {
    m_showHint = show;
    updateToolTip();
}

void TControl::updateToolTip() {
    // The hint is kept while ShowHint is off and reappears when it is turned on, in whichever
    // order the two are set.
    setToolTip(m_showHint ? m_hint : QString());
}

void TControl::mousePressEvent(QMouseEvent *event) {
    event->accept();
    if (auto button = vclButton(event->button()))
        emit onMouseDown(*button, shiftOf(event), event->position().toPoint().x(),
                         event->position().toPoint().y());
}

// Qt sends the second press of a double click as a press too.
void TControl::mouseDoubleClickEvent(QMouseEvent *event) {
    event->accept();
}

void TControl::mouseMoveEvent(QMouseEvent *event) {
    event->accept();
    emit onMouseMove(shiftOf(event), event->position().toPoint().x(), event->position().toPoint().y());
}

void TControl::mouseReleaseEvent(QMouseEvent *event) {
    // Release only accepts; clicks are produced by TSpeedButton.
    event->accept();
}

void TControl::changeEvent(QEvent *event) {
    if (event->type() == QEvent::EnabledChange) {
        // A disabled drawn control lets the mouse through to whatever lies beneath, while a panel
        // keeps catching it.
        if (m_drawn)
            setAttribute(Qt::WA_TransparentForMouseEvents, !isEnabled());
        // The subclass hook runs before the repaint, so state it resets shows at once.
        enabledChanged();
        update();
    }
    QWidget::changeEvent(event);
}

// ---- frames and panels

void Frame3D(QPainter &painter, QRect &rect, const QColor &topLeft, const QColor &bottomRight, int width) {
    // Each pass draws a one-pixel ring and shrinks rect by one per side, leaving the caller's rect
    // as the interior: 10x10 with width 2 ends as 6x6 at (2,2). The top-left colour stops one
    // pixel short, so the top-right and bottom-left corner pixels take the bottom-right colour.
    for (int i = 0; i < width && rect.width() > 0 && rect.height() > 0; ++i) {
        const int w = rect.width(), h = rect.height();
        painter.fillRect(QRect(rect.left(), rect.top(), 1, h - 1), topLeft);
        painter.fillRect(QRect(rect.left(), rect.top(), w - 1, 1), topLeft);
        painter.fillRect(QRect(rect.right(), rect.top(), 1, h - 1), bottomRight);
        painter.fillRect(QRect(rect.left(), rect.bottom(), w, 1), bottomRight);
        rect.adjust(1, 1, -1, -1);
    }
}

namespace {
void bevelColors(TBevelCut cut, QColor &topLeft, QColor &bottomRight) {
    // Lowered puts the shadow top-left; raised and any other cut put the highlight there.
    topLeft = cut == TBevelCut::bvLowered ? colors::clBtnShadow : colors::clBtnHighlight;
    bottomRight = cut == TBevelCut::bvLowered ? colors::clBtnHighlight : colors::clBtnShadow;
}
} // namespace

TPanel::TPanel(QWidget *parent) : TControl(parent, false) {}

void TPanel::SetColor(const QColor &color) {
    m_color = color;
    update();
}
void TPanel::SetBevelOuter(TBevelCut cut) {
    m_outer = cut;
    update();
}
void TPanel::SetBevelInner(TBevelCut cut) {
    m_inner = cut;
    update();
}
void TPanel::SetBevelWidth(int width) {
    m_bevelWidth = width;
    update();
}

void TPanel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    QRect r = rect();
    QColor tl, br;
    // The inner bevel sits inside the outer one, each m_bevelWidth thick, and the remaining
    // interior takes m_color.
    if (m_outer != TBevelCut::bvNone) {
        bevelColors(m_outer, tl, br);
        Frame3D(painter, r, tl, br, m_bevelWidth);
    }
    if (m_inner != TBevelCut::bvNone) {
        bevelColors(m_inner, tl, br);
        Frame3D(painter, r, tl, br, m_bevelWidth);
    }
    painter.fillRect(r, m_color);
}

// ---- images

void TCanvas::LineTo(int x, int y) {
    // m_picture is a callback, so for TImage the image is created on first use; m_changed then
    // triggers a repaint.
    QPainter painter(&m_picture());
    // Round caps and joins make wide strokes end rounded and make successive LineTo segments meet
    // without gaps.
    QPen pen(penColor, penWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.drawLine(m_pos, QPoint(x, y));
    // The pen position advances, so the next LineTo continues from this point.
    m_pos = {x, y};
    m_changed();
}

TImage::TImage(QWidget *parent)
    : TControl(parent, true), m_canvas([this]() -> QImage & { return picture(); }, [this] { update(); }) {}

QImage &TImage::picture() {
    // The image is created at the widget's size at first use, transparent or white, and later
    // resizes do not change it.
    if (m_picture.isNull()) {
        m_picture = QImage(size(), QImage::Format_ARGB32_Premultiplied);
        m_picture.fill(m_transparent ? Qt::transparent : colors::clWhite);
    }
    return m_picture;
}

void TImage::paintEvent(QPaintEvent *) {
    // Before any canvas drawing nothing is painted, so the parent shows through.
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(0, 0, m_picture);
}

// ---- speed buttons

TSpeedButton::TSpeedButton(QWidget *parent) : TControl(parent, true) {}

void TSpeedButton::SetCaption(const QString &caption) {
    m_caption = caption;
    update();
}

void TSpeedButton::SetFlat(bool flat) {
    m_flat = flat;
    update();
}

void TSpeedButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    QRect r = rect();
    const bool enabled = isEnabled();
    // Raised buttons get two rings, and pressing swaps their colours; flat buttons get one ring,
    // only while enabled and hovered or pressed.
    if (!m_flat) {
        painter.fillRect(r, colors::clBtnFace);
        if (m_pressed) {
            Frame3D(painter, r, colors::cl3DDkShadow, colors::clBtnHighlight, 1);
            Frame3D(painter, r, colors::clBtnShadow, colors::cl3DLight, 1);
        } else {
            Frame3D(painter, r, colors::clBtnHighlight, colors::cl3DDkShadow, 1);
            Frame3D(painter, r, colors::cl3DLight, colors::clBtnShadow, 1);
        }
    } else if (enabled && (m_pressed || m_hover)) {
        if (m_pressed)
            Frame3D(painter, r, colors::clBtnShadow, colors::clBtnHighlight, 1);
        else
            Frame3D(painter, r, colors::clBtnHighlight, colors::clBtnShadow, 1);
    }
    QRect text = rect();
    // Pressed text shifts one pixel down and right.
    if (m_pressed)
        text.translate(1, 1);
    painter.setFont(font());
    const int flags = Qt::AlignCenter | Qt::TextSingleLine;
    // Disabled text is embossed: a highlight copy offset by (1, 1) under shadow-coloured text.
    if (!enabled) {
        painter.setPen(colors::clBtnHighlight);
        painter.drawText(text.translated(1, 1), flags, m_caption);
        painter.setPen(colors::clBtnShadow);
    } else {
        painter.setPen(colors::clWindowText);
    }
    painter.drawText(text, flags, m_caption);
}

void TSpeedButton::mousePressEvent(QMouseEvent *event) {
    // Only a left press on an enabled button sets the pressed look; the base still emits
    // onMouseDown for any button.
    if (event->button() == Qt::LeftButton && isEnabled()) {
        m_pressed = true;
        update();
    }
    TControl::mousePressEvent(event);
}

void TSpeedButton::mouseMoveEvent(QMouseEvent *event) {
    // While the left button is held, pressed follows whether the pointer is inside, so the button
    // pops up when dragged out and goes down again on return.
    if (event->buttons() & Qt::LeftButton) {
        const bool inside = rect().contains(event->position().toPoint());
        if (inside != m_pressed) {
            m_pressed = inside;
            update();
        }
    }
    TControl::mouseMoveEvent(event);
}

void TSpeedButton::mouseReleaseEvent(QMouseEvent *event) {
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    // A click needs both the pressed state and a release inside the button; the base release is
    // not called.
    const bool click = m_pressed && rect().contains(event->position().toPoint());
    m_pressed = false;
    update();
    if (click && isEnabled())
        emit onClick();
}

void TSpeedButton::enterEvent(QEnterEvent *event) {
    m_hover = true;
    update();
    TControl::enterEvent(event);
}

void TSpeedButton::leaveEvent(QEvent *event) {
    m_hover = false;
    update();
    TControl::leaveEvent(event);
}

void TSpeedButton::enabledChanged() {
    // Called from changeEvent on enable changes, so the button repaints neither hovered nor
    // pressed.
    m_hover = false;
    m_pressed = false;
}

// ---- shapes

TShape::TShape(QWidget *parent) : TControl(parent, true) {}

void TShape::SetShape(TShapeType shape) {
    m_shape = shape;
    update();
}
void TShape::SetPenColor(const QColor &color) {
    m_penColor = color;
    update();
}
void TShape::SetPenWidth(int width) {
    m_penWidth = width;
    update();
}
void TShape::SetBrushColor(const QColor &color) {
    m_brushColor = color;
    update();
}

void TShape::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    // The pen's line is centred on the outline that lies half a pen width inside the control.
    const int inset = m_penWidth / 2;
    // For a 50x30 control with pen 4, the outline extents are w=47 and h=27, inset 2.
    const int w = width() - m_penWidth + 1, h = height() - m_penWidth + 1;
    if (m_shape == TShapeType::stCircle) {
        const int s = std::max(0, std::min(w, h));
        // In that case s=27, and the centre is (2+10+13.5, 2+0+13.5) = (25.5, 15.5) with outer
        // radius 15.5 and inner 11.5; the pen ring is a filled disc with the brush disc drawn over
        // it.
        const QPointF centre(inset + (w - s) / 2 + s / 2.0, inset + (h - s) / 2 + s / 2.0);
        const qreal outer = s / 2.0 + m_penWidth / 2.0, inner = s / 2.0 - m_penWidth / 2.0;
        painter.setBrush(m_penColor);
        painter.drawEllipse(centre, outer, outer);
        // When the pen is as wide as the diameter, the inner radius is not positive and the whole
        // disc stays pen-coloured.
        if (inner > 0) {
            painter.setBrush(m_brushColor);
            painter.drawEllipse(centre, inner, inner);
        }
    } else {
        // Every non-circle shape is a rectangle: pen colour over the whole control, then brush
        // colour inset by a full pen width.
        painter.fillRect(rect(), m_penColor);
        painter.fillRect(rect().adjusted(m_penWidth, m_penWidth, -m_penWidth, -m_penWidth), m_brushColor);
    }
}

// ---- labels

TLabel::TLabel(QWidget *parent) : TControl(parent, true) {}

void TLabel::SetCaption(const QString &caption) {
    m_caption = caption;
    adjustToText();
    update();
}

void TLabel::SetAutoSize(bool on) {
    m_autoSize = on;
    adjustToText();
}

void TLabel::SetFontColor(const QColor &color) {
    m_fontColor = color;
    update();
}

void TLabel::adjustToText() {
    // With AutoSize off, the label keeps its size.
    if (!m_autoSize)
        return;
    const QFontMetrics fm(font());
    // Width is the caption's advance and height is the font's line height.
    resize(fm.horizontalAdvance(m_caption), fm.height());
}

void TLabel::changeEvent(QEvent *event) {
    // A font change resizes an autosized label.
    if (event->type() == QEvent::FontChange)
        adjustToText();
    TControl::changeEvent(event);
}

void TLabel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(isEnabled() ? m_fontColor : colors::clGrayText);
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, m_caption);
}

// ---- edit field and memo

TEdit::TEdit(QWidget *parent) : QLineEdit(parent) {
    setAttribute(Qt::WA_NoMousePropagation);
    // textEdited fires only for user edits; programmatic changes through SetText emit onChange
    // themselves.
    connect(this, &QLineEdit::textEdited, this, [this] { emit onChange(); });
}

void TEdit::SetText(const QString &text) {
    // Setting the same text emits nothing.
    if (text == this->text())
        return;
    setText(text);
    emit onChange();
}

void TEdit::SetColor(const QColor &color) {
    setRole(this, QPalette::Base, color);
}

TMemo::TMemo(QWidget *parent) : QPlainTextEdit(parent) {
    setAttribute(Qt::WA_NoMousePropagation);
    // QPlainTextEdit gets its mouse events on the viewport, so both carry the flag.
    viewport()->setAttribute(Qt::WA_NoMousePropagation);
}

void TMemo::SetLines(const QStringList &lines) {
    setPlainText(lines.join(QLatin1Char('\n')));
}

QStringList TMemo::Lines() const {
    // Empty text splits into one empty line, so SetLines({}) followed by Lines() gives {""}.
    return toPlainText().split(QLatin1Char('\n'));
}

void TMemo::SetWordWrap(bool on) {
    setLineWrapMode(on ? WidgetWidth : NoWrap);
}

void TMemo::SetScrollBars(ScrollBars bars) {
    // Only ssVertical shows a vertical bar; the horizontal bar is never shown.
    setVerticalScrollBarPolicy(bars == ScrollBars::ssVertical ? Qt::ScrollBarAlwaysOn
                                                              : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void TMemo::SetColor(const QColor &color) {
    setRole(this, QPalette::Base, color);
}

void TMemo::SetFontColor(const QColor &color) {
    setRole(this, QPalette::Text, color);
}

// ---- page control

TTabSheet::TTabSheet(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_NoMousePropagation);
    // The sheet fills its background with the button-face colour.
    setAutoFillBackground(true);
    setRole(this, QPalette::Window, colors::clBtnFace);
}

TPageControl::TPageControl(QWidget *parent) : QTabWidget(parent) {
    setAttribute(Qt::WA_NoMousePropagation);
    tabBar()->setAttribute(Qt::WA_NoMousePropagation);
    // Tab captions are never elided and the tab bar never scrolls.
    setElideMode(Qt::ElideNone);
    setUsesScrollButtons(false);
    setFocusPolicy(Qt::TabFocus);
}

void TPageControl::AddSheet(TTabSheet *sheet) {
    // The tab text is taken from the sheet's caption when the sheet is added.
    addTab(sheet, sheet->Caption());
}

TTabSheet *TPageControl::ActivePage() const {
    // Null when there is no current page or it is not a TTabSheet.
    return qobject_cast<TTabSheet *>(currentWidget());
}

void TPageControl::SetActivePage(TTabSheet *sheet) {
    setCurrentWidget(sheet);
}

TTabSheet *TPageControl::Pages(int i) const {
    return qobject_cast<TTabSheet *>(widget(i));
}

// ---- moving the window

namespace {

// When set, the test hook replaces the whole window move.
std::function<void(QWidget *, QPoint)> g_moveForTests;

// Follows the pointer with the window until every mouse button is up; eats the moves meanwhile, as the
// window system's own move does.
class PointerFollower : public QObject {
public:
    // Parented to the window, the follower dies with it; the application-wide filter sees mouse
    // events for every widget.
    PointerFollower(QWidget *window, QPoint press) : QObject(window), m_window(window), m_press(press) {
        m_origin = window->pos();
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::MouseMove) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            // A move with no button held ends the drag and lets that event through.
            if (mouse->buttons() == Qt::NoButton) {
                finish();
                return false;
            }
            // Press at (100,100) with the window at (40,40) and the pointer at (130,90) moves the
            // window to (70,30).
            m_window->move(m_origin + mouse->globalPosition().toPoint() - m_press);
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            // A release ends the drag only once no button remains held.
            if (static_cast<QMouseEvent *>(event)->buttons() == Qt::NoButton)
                finish();
        }
        return false;
    }

private:
    void finish() {
        qApp->removeEventFilter(this);
        // Deleted later because finish runs inside the follower's own eventFilter.
        deleteLater();
    }

    QWidget *m_window;
    QPoint m_press;
    QPoint m_origin;
};

// QPointer becomes null once the follower is deleted.
QPointer<PointerFollower> g_follower;

} // namespace

void FollowPointerMove(QWidget *window, QPoint globalPressPos) {
    // Only one follower exists at a time; the previous one is removed and deleted at once.
    if (g_follower) {
        qApp->removeEventFilter(g_follower);
        delete g_follower;
    }
    g_follower = new PointerFollower(window, globalPressPos);
}

void StartWindowMove(QWidget *window, QPoint globalPressPos) {
    if (g_moveForTests) {
        g_moveForTests(window, globalPressPos);
        return;
    }
    // startSystemMove returns false where the window system cannot move the window, and the filter
    // takes over.
    if (QWindow *handle = window->windowHandle(); handle && handle->startSystemMove())
        return;
    FollowPointerMove(window, globalPressPos);
}

void SetWindowMoveForTests(std::function<void(QWidget *, QPoint)> move) {
    g_moveForTests = std::move(move);
}

void ReleaseCapture() {
    // Only a widget currently grabbing the mouse is released.
    if (QWidget *grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
}

} // namespace platform
