#include "tools/swfplay/stageview.h"

#include "swf/render/renderer.h"
#include "tools/swfplay/moviesession.h"

#include <QPainter>

namespace swfplay {

StageView::StageView(MovieSession &session, QWidget *parent) : QWidget(parent), m_session(session) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&m_session, &MovieSession::frameShown, this, qOverload<>(&QWidget::update));
    connect(&m_session, &MovieSession::loaded, this, [this] { setZoom(m_zoom); });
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

void StageView::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Dark));
    const QRectF stage = stageRect();
    if (stage.isEmpty())
        return;
    p.setClipRect(stage);
    swf::render::render(p, m_session.scene(), stage);
}

} // namespace swfplay
