// The stage: the movie drawn at 100 %, at 200 % or fitted to the view, by vector drawing at the
// device pixel ratio so that it stays sharp.
#pragma once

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

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    MovieSession &m_session;
    Zoom m_zoom = Zoom::Fit;
};

} // namespace swfplay
