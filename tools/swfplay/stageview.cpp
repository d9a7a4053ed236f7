#include "tools/swfplay/stageview.h"

#include "swf/render/renderer.h"
#include "tools/swfplay/displaytree.h"
#include "tools/swfplay/moviesession.h"
#include "tools/swfplay/stageinput.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace swfplay {

StageView::StageView(MovieSession &session, QWidget *parent) : QWidget(parent), m_session(session) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    connect(&m_session, &MovieSession::frameShown, this, qOverload<>(&QWidget::update));
    connect(&m_session, &MovieSession::loaded, this, [this] {
        m_outlined.clear();
        setZoom(m_zoom);
    });
}

void StageView::setZoom(Zoom zoom) {
    m_zoom = zoom;
    if (zoom == Zoom::Fit) {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else {
        setFixedSize(sizeHint());
    }
    updateGeometry();
    update();
}

QSize StageView::sizeHint() const {
    const QSize stage = m_session.hasMovie() ? m_session.stageSize() : QSize(550, 400);
    return m_zoom == Zoom::Double ? stage * 2 : stage;
}

QRectF StageView::stageRect() const {
    const QSizeF stage = m_session.stageSize();
    if (stage.isEmpty())
        return {};
    if (m_zoom != Zoom::Fit)
        return {QPointF(0, 0), m_zoom == Zoom::Double ? stage * 2 : stage};
    const QSizeF fitted = stage.scaled(QSizeF(size()), Qt::KeepAspectRatio);
    return {QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted};
}

QPointF StageView::twipsToWidget(QPointF twips) const {
    const QRectF r = stageRect();
    const QRectF s = m_session.stageTwips();
    if (r.isEmpty() || s.isEmpty())
        return {};
    return {r.left() + (twips.x() - s.left()) * r.width() / s.width(),
            r.top() + (twips.y() - s.top()) * r.height() / s.height()};
}

QPointF StageView::widgetToTwips(QPointF widget) const {
    const QRectF r = stageRect();
    const QRectF s = m_session.stageTwips();
    if (r.isEmpty() || s.isEmpty())
        return {};
    return {s.left() + (widget.x() - r.left()) * s.width() / r.width(),
            s.top() + (widget.y() - r.top()) * s.height() / r.height()};
}

void StageView::setMessage(const QString &text) {
    m_message = text;
    update();
}

QString StageView::emptyText() const {
    if (!m_message.isEmpty())
        return m_message;
    return tr("Open a movie with File > Open (Ctrl+O), or drop a SWF movie or a lesson file here.");
}

void StageView::setOutlined(const QString &key) {
    m_outlined = key;
    update();
}

QRectF StageView::outlineRect() const {
    if (m_outlined.isNull() || !m_session.hasMovie())
        return {};
    const swf::display::DisplayObject *object = objectForKey(m_session.player(), m_outlined);
    if (!object)
        return {};
    const QRectF b = stageBounds(*object);
    if (b.isNull())
        return {};
    return QRectF(twipsToWidget(b.topLeft()), twipsToWidget(b.bottomRight()));
}

void StageView::setPickMode(bool on) {
    m_pick = on;
    setCursor(on ? Qt::CrossCursor : Qt::ArrowCursor);
}

void StageView::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Dark));
    const QRectF stage = stageRect();
    if (stage.isEmpty() || !m_session.hasMovie()) {
        p.setPen(palette().color(QPalette::BrightText));
        p.drawText(rect().adjusted(24, 24, -24, -24), Qt::AlignCenter | Qt::TextWordWrap, emptyText());
        return;
    }
    p.save();
    p.setClipRect(stage);
    swf::render::render(p, m_session.scene(), stage);
    paintFocusRectangle(p, stage);
    p.restore();
    const QRectF outline = outlineRect();
    if (!outline.isEmpty()) {
        // Two colours, so that the outline shows on light and dark movies alike.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::white, 3));
        p.drawRect(outline);
        p.setPen(QPen(QColor(255, 0, 160), 1, Qt::DashLine));
        p.drawRect(outline);
    }
}

void StageView::paintFocusRectangle(QPainter &p, const QRectF &stage) {
    swf::display::Player &player = m_session.player();
    double x0, y0, x1, y1;
    if (!player.movie() || !player.focusRectangle(x0, y0, x1, y1))
        return;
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
    return {(p.x() - stage.x()) * size.width() / stage.width(),
            (p.y() - stage.y()) * size.height() / stage.height()};
}

void StageView::inputHandled() {
    setCursor(m_pick ? QCursor(Qt::CrossCursor) : QCursor(cursorShape(m_session.player().cursor())));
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
    const MouseButton button = event->button() == Qt::RightButton    ? MouseButton::Right
                               : event->button() == Qt::MiddleButton ? MouseButton::Middle
                                                                     : MouseButton::Left;
    const QPointF p = toStage(event->position());
    m_session.player().mouseButton(p.x(), p.y(), button, down);
    inputHandled();
}

void StageView::mousePressEvent(QMouseEvent *event) {
    if (m_pick && event->button() == Qt::LeftButton && stageRect().contains(event->position())) {
        emit picked(widgetToTwips(event->position()));
        event->accept();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    mouseButtonEvent(event, true);
}

void StageView::mouseReleaseEvent(QMouseEvent *event) {
    // A click that picked an object never reached the movie: neither does its release.
    if (m_pick && event->button() == Qt::LeftButton)
        return;
    mouseButtonEvent(event, false);
}

void StageView::wheelEvent(QWheelEvent *event) {
    if (!m_session.hasMovie())
        return;
    // Qt counts 120 to a notch; the movie three to a notch.
    const int delta = event->angleDelta().y() * 3 / 120;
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
