// The stage: the movie drawn at 100 %, at 200 % or fitted to the view, by vector drawing at the
// device pixel ratio so that it stays sharp. Pointer, wheel and keys over it go to the movie,
// and it shows the pointer the movie asks for.
#pragma once

#include <QPainter>
#include <QWidget>

namespace swfplay {

class MovieSession;

enum class Zoom { Actual, Double, Fit };

class StageView : public QWidget {
    Q_OBJECT
public:
    explicit StageView(MovieSession &session, QWidget *parent = nullptr);

    void setZoom(Zoom zoom);
    Zoom zoom() const { return m_zoom; }
    // Where the stage is drawn, in the widget's coordinates.
    QRectF stageRect() const;
    QSize sizeHint() const override;
    // A point of the widget in stage pixels (the movie's own units at any zoom).
    QPointF toStage(QPointF widgetPoint) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    // Tab moves the focus inside the movie, not out of the stage.
    bool focusNextPrevChild(bool) override { return false; }

private:
    void mouseButtonEvent(QMouseEvent *event, bool down);
    // The yellow rectangle round what Tab gave the focus.
    void paintFocusRectangle(QPainter &p, const QRectF &stage);
    // After an event the movie handled: repaint and take the pointer it asks for.
    void inputHandled();

    MovieSession &m_session;
    Zoom m_zoom = Zoom::Fit;
};

} // namespace swfplay
