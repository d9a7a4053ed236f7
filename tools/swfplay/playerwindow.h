// swfplay's window: the stage with its zoom, full screen, play, pause and single steps, volume and
// mute, the frame counter and stage size, the trace() panel, the display tree (with picking on
// the stage and variables edited while paused), engine messages and damaged movies in the status
// line, frames saved as pictures, and movies opened by dialog, by drag and drop or from the
// command line, with recent files. Lesson containers open in the lesson preview; a lesson movie
// played here offers it.
#pragma once

#include "tools/swfplay/stageview.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>

class QAction;
class QDockWidget;
class QLabel;
class QMenu;
class QScrollArea;
class QSlider;
class QToolBar;

namespace swfplay {

class ClipsPanel;
class LessonPreview;
class MovieSession;
class TracePanel;

class PlayerWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit PlayerWindow(QWidget *parent = nullptr);
    ~PlayerWindow() override;

    // Opens the movie at `path`; on failure the status line says why and the current movie stays.
    // A lesson container opens in the lesson preview.
    bool openMovie(const QString &path);
    // As openMovie, for the file named on the command line: the empty stage says why it failed.
    bool openFromCommandLine(const QString &path);
    // The lesson preview of `path` in a window of its own.
    LessonPreview *openLessonPreview(const QString &path);
    LessonPreview *lessonPreview() const;
    // Writes the frame shown as a PNG picture; asks for the file through the file-dialog seam.
    void saveFrameByDialog();
    bool saveFrame(const QString &path);
    // Asks for a movie through the file-dialog seam.
    void openByDialog();
    void setZoom(Zoom zoom);
    // Resizes the window so that the stage area is `area`, the movie fitted into it.
    void setStageArea(QSize area);

    MovieSession &session() { return *m_session; }
    StageView &stage() { return *m_stage; }
    TracePanel &tracePanel() { return *m_trace; }
    ClipsPanel &clipsPanel() { return *m_clips; }
    QDockWidget &traceDock() { return *m_traceDock; }
    QDockWidget &clipsDock() { return *m_clipsDock; }
    QWidget &lessonOffer() { return *m_lessonOffer; }
    QSlider &volumeSlider() { return *m_volume; }
    // An action of the window's menus by its object name ("fullScreen", "mute", "pick" ...).
    QAction *action(const QString &name) const;
    void setFullScreen(bool on);
    // The warning on a damaged movie, kept in the status bar while it plays.
    QString damageText() const;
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
    void pickAt(QPointF stageTwips);
    void offerLesson();
    void showError(const QString &error);

    MovieSession *m_session;
    StageView *m_stage;
    QScrollArea *m_scroll;
    TracePanel *m_trace;
    ClipsPanel *m_clips;
    QLabel *m_frame;
    QLabel *m_stageSize;
    QLabel *m_damage;
    QDockWidget *m_traceDock;
    QDockWidget *m_clipsDock;
    QToolBar *m_tools = nullptr;
    QWidget *m_lessonOffer;
    QLabel *m_lessonOfferText;
    QSlider *m_volume;
    QMenu *m_recentMenu = nullptr;
    QAction *m_playAction = nullptr;
    QAction *m_muteAction = nullptr;
    QAction *m_fullScreenAction = nullptr;
    QPointer<LessonPreview> m_preview;
    // What was shown before full screen, given back after it.
    struct Shown {
        bool trace = true, clips = true, tools = true;
    } m_beforeFullScreen;
    int m_messages = 0; // engine messages so far
};

} // namespace swfplay
