// The stage: the movie drawn at 100 %, at 200 % or fitted to the view, by vector drawing at the
// device pixel ratio so that it stays sharp. Without a movie it says how to open one, or why the
// last one could not be opened. Pointer, wheel and keys over it go to the movie, and it shows the
// pointer the movie asks for. It can outline one object, and in pick mode a click chooses the
// object under the pointer instead of reaching the movie.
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
    // Stage twips to widget coordinates and back.
    QPointF twipsToWidget(QPointF twips) const;
    QPointF widgetToTwips(QPointF widget) const;
    QSize sizeHint() const override;
    // A point of the widget in stage pixels (the movie's own units at any zoom).
    QPointF toStage(QPointF widgetPoint) const;

    // Shown instead of the hint while there is no movie; empty gives the hint back.
    void setMessage(const QString &text);
    // What the empty stage says now.
    QString emptyText() const;
    // The object (by displaytree's key) outlined on the stage; empty for none.
    void setOutlined(const QString &key);
    const QString &outlined() const { return m_outlined; }
    // The outline in widget coordinates; empty when nothing is outlined.
    QRectF outlineRect() const;
    void setPickMode(bool on);
    bool pickMode() const { return m_pick; }

signals:
    // In pick mode: the stage point (twips) the user clicked.
    void picked(QPointF stageTwips);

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
    QString m_message;
    QString m_outlined;
    bool m_pick = false;
};

} // namespace swfplay
