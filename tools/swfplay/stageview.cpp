#include "tools/swfplay/stageview.h"

#include "swf/render/renderer.h"
#include "tools/swfplay/displaytree.h"
#include "tools/swfplay/moviesession.h"

#include <QMouseEvent>
#include <QPainter>

namespace swfplay {

StageView::StageView(MovieSession &session, QWidget *parent) : QWidget(parent), m_session(session) {
    setAttribute(Qt::WA_OpaquePaintEvent);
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

QPointF StageView::toWidget(QPointF twips) const {
    const QRectF r = stageRect();
    const QRectF s = m_session.stageTwips();
    if (r.isEmpty() || s.isEmpty())
        return {};
    return {r.left() + (twips.x() - s.left()) * r.width() / s.width(),
            r.top() + (twips.y() - s.top()) * r.height() / s.height()};
}

QPointF StageView::toStage(QPointF widget) const {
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
    return QRectF(toWidget(b.topLeft()), toWidget(b.bottomRight()));
}

void StageView::setPickMode(bool on) {
    m_pick = on;
    setCursor(on ? Qt::CrossCursor : Qt::ArrowCursor);
}

void StageView::mousePressEvent(QMouseEvent *event) {
    if (m_pick && event->button() == Qt::LeftButton && stageRect().contains(event->position())) {
        emit picked(toStage(event->position()));
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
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

} // namespace swfplay
