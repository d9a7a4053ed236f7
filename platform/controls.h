#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPoint>
#include <QTabWidget>
#include <QWidget>
#include <functional>

// Controls with the semantics the reader's handlers rely on: drawn controls (panels, images, speed
// buttons, shapes, labels) and the edit field, memo and page control. See ctl_scrollbar.h and
// ctl_richedit.h for the pager and the caption line.
namespace platform {

// System colours, as the reader's form names them.
namespace colors {
inline const QColor clBtnFace{240, 240, 240};
inline const QColor clBtnShadow{160, 160, 160};
inline const QColor clBtnHighlight{255, 255, 255};
inline const QColor cl3DLight{227, 227, 227};
inline const QColor cl3DDkShadow{105, 105, 105};
inline const QColor clHighlight{0, 120, 215};
inline const QColor clGrayText{109, 109, 109};
inline const QColor clWindowText{0, 0, 0};
inline const QColor clWindow{255, 255, 255};
inline const QColor clBlack{0, 0, 0};
inline const QColor clWhite{255, 255, 255};
inline const QColor clGreen{0, 128, 0};
inline const QColor clYellow{255, 255, 0};
inline const QColor clLime{0, 255, 0};
} // namespace colors

// A font named as the form names it ("宋体", "MS Sans Serif") mapped to an installed face; the height is
// the character height in pixels.
QFont FormFont(const QString &face, int pixelHeight, bool bold = false);
// The installed family a form face name maps to.
QString FontFamilyFor(const QString &face);

enum class TMouseButton { mbLeft, mbRight, mbMiddle };
struct TShiftState {
    Qt::KeyboardModifiers keys;
    Qt::MouseButtons buttons;
};

// Base of the drawn controls and panels: mouse-down and mouse-move events with the control's
// coordinates, a pointer that never reaches the parent (a press on a control without a handler does
// nothing), and for drawn controls, a disabled control that lets the pointer through to what lies
// under it.
class TControl : public QWidget {
    Q_OBJECT
public:
    explicit TControl(QWidget *parent, bool drawn);

    // Hint shown as a tooltip only while ShowHint is on.
    void SetHint(const QString &hint);
    void SetShowHint(bool show);
    const QString &Hint() const { return m_hint; }
    bool ShowHint() const { return m_showHint; }

signals:
    void onMouseDown(platform::TMouseButton button, platform::TShiftState shift, int x, int y);
    void onMouseMove(platform::TShiftState shift, int x, int y);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;
    virtual void enabledChanged() {}

private:
    void updateToolTip();

    bool m_drawn;
    QString m_hint;
    bool m_showHint = false;
};

enum class TBevelCut { bvNone, bvLowered, bvRaised };

// Draws the platform's 3-D frame of `width` lines inside `rect` and shrinks `rect` by it.
void Frame3D(class QPainter &painter, QRect &rect, const QColor &topLeft, const QColor &bottomRight,
             int width);

class TPanel : public TControl {
    Q_OBJECT
public:
    explicit TPanel(QWidget *parent = nullptr);

    void SetColor(const QColor &color);
    QColor Color() const { return m_color; }
    void SetBevelOuter(TBevelCut cut);
    void SetBevelInner(TBevelCut cut);
    void SetBevelWidth(int width);
    TBevelCut BevelOuter() const { return m_outer; }
    TBevelCut BevelInner() const { return m_inner; }
    int BevelWidth() const { return m_bevelWidth; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color = colors::clBtnFace;
    TBevelCut m_outer = TBevelCut::bvRaised;
    TBevelCut m_inner = TBevelCut::bvNone;
    int m_bevelWidth = 1;
};

// Pen drawing on an image's picture.
class TCanvas {
public:
    explicit TCanvas(std::function<QImage &()> picture, std::function<void()> changed)
        : m_picture(std::move(picture)), m_changed(std::move(changed)) {}
    QColor penColor = colors::clBlack;
    int penWidth = 1;
    void MoveTo(int x, int y) { m_pos = {x, y}; }
    void LineTo(int x, int y);

private:
    std::function<QImage &()> m_picture;
    std::function<void()> m_changed;
    QPoint m_pos;
};

// An image control. Without a picture it draws nothing; the first use of its canvas gives it a picture of
// its own size, all transparent, so only what is drawn shows.
class TImage : public TControl {
    Q_OBJECT
public:
    explicit TImage(QWidget *parent = nullptr);
    TCanvas &Canvas() { return m_canvas; }
    const QImage &Picture() const { return m_picture; }
    void SetTransparent(bool on) { m_transparent = on; }
    bool Transparent() const { return m_transparent; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage &picture();
    QImage m_picture;
    TCanvas m_canvas;
    bool m_transparent = false;
};

// A speed button: a drawn button that takes no focus, clicks on a left press released inside it, draws
// its frame only while the pointer is over it when flat, and when disabled draws an embossed caption and
// passes the pointer on.
class TSpeedButton : public TControl {
    Q_OBJECT
public:
    explicit TSpeedButton(QWidget *parent = nullptr);
    void SetCaption(const QString &caption);
    const QString &Caption() const { return m_caption; }
    void SetFlat(bool flat);
    bool Flat() const { return m_flat; }

signals:
    void onClick();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void enabledChanged() override;

private:
    QString m_caption;
    bool m_flat = false;
    bool m_hover = false;
    bool m_pressed = false;
};

enum class TShapeType { stRectangle, stCircle };

// A shape whose pen colour is its state.
class TShape : public TControl {
    Q_OBJECT
public:
    explicit TShape(QWidget *parent = nullptr);
    void SetShape(TShapeType shape);
    void SetPenColor(const QColor &color);
    void SetPenWidth(int width);
    void SetBrushColor(const QColor &color);
    QColor PenColor() const { return m_penColor; }
    int PenWidth() const { return m_penWidth; }
    TShapeType Shape() const { return m_shape; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TShapeType m_shape = TShapeType::stRectangle;
    QColor m_penColor = colors::clBlack;
    QColor m_brushColor = colors::clWhite;
    int m_penWidth = 1;
};

// A label; with AutoSize on it takes the size of its text.
class TLabel : public TControl {
    Q_OBJECT
public:
    explicit TLabel(QWidget *parent = nullptr);
    void SetCaption(const QString &caption);
    const QString &Caption() const { return m_caption; }
    void SetAutoSize(bool on);
    bool AutoSize() const { return m_autoSize; }
    // The font colour; the font itself is the widget's.
    void SetFontColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void adjustToText();
    QString m_caption;
    bool m_autoSize = true;
    QColor m_fontColor = colors::clWindowText;
};

// An edit field whose change event runs only when the text really changes.
class TEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TEdit(QWidget *parent = nullptr);
    void SetText(const QString &text);
    QString Text() const { return text(); }
    void SetColor(const QColor &color);
    void SetReadOnly(bool on) { setReadOnly(on); }

signals:
    void onChange();
};

// A multi-line edit: lines as given, optional read-only, wrapping and scroll bars.
class TMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    enum class ScrollBars { ssNone, ssVertical };
    explicit TMemo(QWidget *parent = nullptr);
    void SetLines(const QStringList &lines);
    QStringList Lines() const;
    void SetWordWrap(bool on);
    void SetScrollBars(ScrollBars bars);
    void SetColor(const QColor &color);
    void SetFontColor(const QColor &color);
};

class TTabSheet : public QWidget {
    Q_OBJECT
public:
    explicit TTabSheet(QWidget *parent = nullptr);
    QString Caption() const { return m_caption; }
    void SetCaption(const QString &caption) { m_caption = caption; }

private:
    QString m_caption;
};

// A page control with tab sheets; the user switches pages by the tabs.
class TPageControl : public QTabWidget {
    Q_OBJECT
public:
    explicit TPageControl(QWidget *parent = nullptr);
    void AddSheet(TTabSheet *sheet);
    TTabSheet *ActivePage() const;
    void SetActivePage(TTabSheet *sheet);
    int PageCount() const { return count(); }
    TTabSheet *Pages(int i) const;
};

// Moves a borderless window with the pointer, as a press on a title bar does: the window system's own
// move where it offers one, otherwise the window follows the pointer until the mouse buttons are
// released. `globalPressPos` is where the press happened.
void StartWindowMove(QWidget *window, QPoint globalPressPos);
// Tests: replaces the move; an empty function restores it.
void SetWindowMoveForTests(std::function<void(QWidget *window, QPoint globalPressPos)> move);
// The fallback used when the window system offers no move of its own.
void FollowPointerMove(QWidget *window, QPoint globalPressPos);
// Ends the mouse capture that a control holds.
void ReleaseCapture();

} // namespace platform
