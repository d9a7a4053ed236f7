// swfplay's window: the stage with its zoom, play, pause and single steps, the frame counter and
// stage size, the trace() panel, the clips-and-variables panel, engine messages in the status
// line, and movies opened by dialog, by drag and drop or from the command line, with recent files.
#pragma once

#include "tools/swfplay/stageview.h"

#include <QMainWindow>
#include <QStringList>
#include <QTimer>

class QAction;
class QLabel;
class QMenu;
class QScrollArea;

namespace swfplay {

class ClipsPanel;
class MovieSession;
class TracePanel;

class PlayerWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit PlayerWindow(QWidget *parent = nullptr);
    ~PlayerWindow() override;

    // Opens the movie at `path`; on failure the status line says why and the current movie stays.
    bool openMovie(const QString &path);
    // Asks for a movie through the file-dialog seam.
    void openByDialog();
    void setZoom(Zoom zoom);
    // Resizes the window so that the stage area is `area`, the movie fitted into it.
    void setStageArea(QSize area);

    MovieSession &session() { return *m_session; }
    StageView &stage() { return *m_stage; }
    TracePanel &tracePanel() { return *m_trace; }
    ClipsPanel &clipsPanel() { return *m_clips; }
    QStringList recentFiles() const;
    QString statusText() const;
    QString frameText() const;
    QString stageText() const;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void buildActions();
    void addRecent(const QString &path);
    void fillRecentMenu();
    void showFrame();
    void refreshClips();

    MovieSession *m_session;
    StageView *m_stage;
    QScrollArea *m_scroll;
    TracePanel *m_trace;
    ClipsPanel *m_clips;
    QLabel *m_frame;
    QLabel *m_stageSize;
    QMenu *m_recentMenu = nullptr;
    QAction *m_playAction = nullptr;
    QTimer m_clipsClock;
    int m_messages = 0; // engine messages so far
};

} // namespace swfplay
