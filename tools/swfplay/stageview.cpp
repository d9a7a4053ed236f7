/*
 * Draws the session's scene into stageRect and forwards pointer, wheel, key and focus events to
 * the session's player. stageRect is the one source of geometry: painting, the focus rectangle and
 * toStage all derive from it, so the drawn stage and the points the movie receives always agree.
 * Each input handler returns early without a movie, converts the position to stage units, calls
 * the player, and ends in inputHandled to take the movie's pointer and repaint. The session's
 * frameShown repaints, and loaded reapplies the zoom so fixed sizes follow the new stage size.
 */
#include "tools/swfplay/stageview.h"

#include "swf/render/renderer.h"
#include "tools/swfplay/moviesession.h"
#include "tools/swfplay/stageinput.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace swfplay {

StageView::StageView(MovieSession &session, QWidget *parent) : QWidget(parent), m_session(session) {
    // Safe to skip Qt's background fill because paintEvent fills the whole rectangle first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves reach the movie without a button held, which rollovers need.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // qOverload picks the no-argument update slot out of QWidget's overloads.
    connect(&m_session, &MovieSession::frameShown, this, qOverload<>(&QWidget::update));
    connect(&m_session, &MovieSession::loaded, this, [this] { setZoom(m_zoom); });
}

void StageView::setZoom(Zoom zoom) {
    m_zoom = zoom;
    // Fit lifts the limits a fixed zoom left behind so the widget can grow and shrink with the
    // window.
    if (zoom == Zoom::Fit) {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else {
        // A fixed zoom pins the widget to exactly the drawn stage, so it does not stretch with its
        // container.
        setFixedSize(sizeHint());
    }
    updateGeometry();
    update();
}

QSize StageView::sizeHint() const {
    // Without a movie the hint is 550 by 400; at Double a 550 by 400 stage asks for 1100 by 800.
    const QSize stage = m_session.hasMovie() ? m_session.stageSize() : QSize(550, 400);
    return m_zoom == Zoom::Double ? stage * 2 : stage;
}

QRectF StageView::stageRect() const {
    const QSizeF stage = m_session.stageSize();
    // An empty stage gives an empty rectangle, so paintEvent only fills the background and toStage
    // returns the origin.
    if (stage.isEmpty())
        return {};
    if (m_zoom != Zoom::Fit)
        return {QPointF(0, 0), m_zoom == Zoom::Double ? stage * 2 : stage};
    // For a 550 by 400 stage in a 1100 by 600 widget the fitted size is 825 by 600, placed at x
    // 137.5, y 0.
    const QSizeF fitted = stage.scaled(QSizeF(size()), Qt::KeepAspectRatio);
    return {QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted};
}

void StageView::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Dark));
    const QRectF stage = stageRect();
    if (stage.isEmpty())
        return;
    // Clipping keeps anything the movie draws past its frame out of the letterbox.
    p.setClipRect(stage);
    swf::render::render(p, m_session.scene(), stage);
    paintFocusRectangle(p, stage);
}

void StageView::paintFocusRectangle(QPainter &p, const QRectF &stage) {
    swf::display::Player &player = m_session.player();
    double x0, y0, x1, y1;
    // Nothing is drawn without a movie or when the player reports no focus rectangle.
    if (!player.movie() || !player.focusRectangle(x0, y0, x1, y1))
        return;
    // The player's rectangle is in the movie's frame units; the same mapping as the scene puts it
    // over what it surrounds at any zoom.
    const QTransform toView = swf::render::stageTransform(player.movie()->frameSize, stage);
    p.setPen(QPen(QColor(255, 255, 0), 3));
    p.setBrush(Qt::NoBrush);
    p.drawRect(toView.mapRect(QRectF(QPointF(x0, y0), QPointF(x1, y1))));
}

// ---------------------------------------------------------------------------------------------
// Input

QPointF StageView::toStage(QPointF p) const {
    const QRectF stage = stageRect();
    const QSizeF size = m_session.stageSize();
    if (stage.isEmpty() || size.isEmpty())
        return {};
    // In the Fit example above, widget point (550, 300) becomes (550 − 137.5) × 550 / 825 = 275
    // and 300 × 400 / 600 = 200; points outside the stage are not clamped.
    return {(p.x() - stage.x()) * size.width() / stage.width(),
            (p.y() - stage.y()) * size.height() / stage.height()};
}

void StageView::inputHandled() {
    // The cursor is read after every event because the movie may change it while handling it.
    setCursor(cursorShape(m_session.player().cursor()));
    update();
}

void StageView::mouseMoveEvent(QMouseEvent *event) {
    if (!m_session.hasMovie())
        return;
    const QPointF p = toStage(event->position());
    m_session.player().mouseMove(p.x(), p.y());
    inputHandled();
}

void StageView::mouseButtonEvent(QMouseEvent *event, bool down) {
    if (!m_session.hasMovie())
        return;
    using swf::display::MouseButton;
    // Any button other than right or middle reaches the movie as the left button.
    const MouseButton button = event->button() == Qt::RightButton    ? MouseButton::Right
                               : event->button() == Qt::MiddleButton ? MouseButton::Middle
                                                                     : MouseButton::Left;
    const QPointF p = toStage(event->position());
    m_session.player().mouseButton(p.x(), p.y(), button, down);
    inputHandled();
}

void StageView::mousePressEvent(QMouseEvent *event) {
    // Focus is taken first, so the player hears windowFocus before the press.
    setFocus(Qt::MouseFocusReason);
    mouseButtonEvent(event, true);
}

void StageView::mouseReleaseEvent(QMouseEvent *event) {
    mouseButtonEvent(event, false);
}

void StageView::wheelEvent(QWheelEvent *event) {
    if (!m_session.hasMovie())
        return;
    // Qt counts 120 to a notch; the movie three to a notch.
    const int delta = event->angleDelta().y() * 3 / 120;
    // Integer division drops small steps: a delta of 40 gives 1, anything under 40 gives 0 and is
    // not sent.
    if (delta != 0)
        m_session.player().mouseWheel(delta);
    inputHandled();
}

void StageView::keyPressEvent(QKeyEvent *event) {
    if (!m_session.hasMovie())
        return QWidget::keyPressEvent(event);
    swf::display::Player &player = m_session.player();
    if (auto key = keyFromQt(*event))
        player.keyEvent(*key, true);
    // A key that is an editing command sends no typed text; otherwise each character except
    // control characters and 127 is typed.
    if (auto command = textCommandFromQt(*event)) {
        player.textCommand(*command);
    } else {
        for (char32_t c : event->text().toStdU32String())
            if (c >= 32 && c != 127)
                player.textInput(c);
    }
    inputHandled();
}

void StageView::keyReleaseEvent(QKeyEvent *event) {
    // Auto-repeat releases are skipped, so a held key sends repeated presses but a single release.
    if (!m_session.hasMovie() || event->isAutoRepeat())
        return;
    if (auto key = keyFromQt(*event))
        m_session.player().keyEvent(*key, false);
    inputHandled();
}

void StageView::focusInEvent(QFocusEvent *event) {
    QWidget::focusInEvent(event);
    if (m_session.hasMovie())
        m_session.player().windowFocus(true);
}

void StageView::focusOutEvent(QFocusEvent *event) {
    QWidget::focusOutEvent(event);
    if (m_session.hasMovie())
        m_session.player().windowFocus(false);
    update();
}

} // namespace swfplay
