/*
 * Builds the player window around one MovieSession: a stage view in a scroll area, a lesson offer
 * bar above it, dock panels for trace() output and the display tree, a status bar with frame,
 * stage size and damage labels, and menus, toolbar and shortcuts. Dialog, recent list, drag and
 * drop and command line all open files through openMovie, which sends lesson containers to a
 * LessonPreview and other files to the session. The session's signals drive the window: frameShown
 * updates the labels and tree, playingChanged the play action and the tree's editing. Recent files
 * live in QSettings, newest first.
 */
#include "tools/swfplay/playerwindow.h"

#include "platform/filedialogs.h"
#include "tools/swfplay/clipspanel.h"
#include "tools/swfplay/displaytree.h"
#include "tools/swfplay/lessonpreview.h"
#include "tools/swfplay/moviesession.h"
#include "tools/swfplay/tracepanel.h"

#include <QActionGroup>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QSlider>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace swfplay {

namespace {

// addRecent drops the oldest paths beyond this many.
constexpr int kMaxRecent = 8;
const QString kRecentKey = QStringLiteral("recentFiles");

// The first local file among dropped URLs.
QString droppedFile(const QMimeData *data) {
    if (!data || !data->hasUrls())
        return {};
    // Non-local URLs are skipped, so a drop of only web links yields an empty path and is refused.
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            return url.toLocalFile();
    return {};
}

// Each call builds a new QSettings object on the same organisation and application names, so
// values written through one call are read back through the next.
QSettings settings() {
    return QSettings(QStringLiteral("tovaly"), QStringLiteral("swfplay"));
}

// A lesson container starts with the container's magic; whatever else it holds is the preview's
// business.
bool isLessonContainer(const QString &path) {
    // Only the first six bytes are read and compared with the container's magic; a file that
    // cannot be opened or is shorter is no container and goes on to the SWF loader.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(6) == "QEVKOJ";
}

} // namespace

// The stage view, scroll area, offer bar, its text and the slider start without a parent and get
// one when placed in the scroll area, the layout or the toolbar below.
PlayerWindow::PlayerWindow(QWidget *parent)
    : QMainWindow(parent), m_session(new MovieSession(this)), m_stage(new StageView(*m_session)),
      m_scroll(new QScrollArea), m_trace(new TracePanel(this)), m_clips(new ClipsPanel(this)),
      m_frame(new QLabel(this)), m_stageSize(new QLabel(this)), m_damage(new QLabel(this)),
      m_traceDock(new QDockWidget(tr("trace()"), this)),
      m_clipsDock(new QDockWidget(tr("Display tree"), this)), m_lessonOffer(new QWidget),
      m_lessonOfferText(new QLabel), m_volume(new QSlider(Qt::Horizontal)) {
    setWindowTitle(QStringLiteral("swfplay"));
    setAcceptDrops(true);
    m_scroll->setWidget(m_stage);
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);

    // A lesson movie played here shows its blank page frame: the bar offers the reader's view.
    m_lessonOffer->setObjectName(QStringLiteral("lessonOffer"));
    m_lessonOffer->setAutoFillBackground(true);
    m_lessonOffer->setBackgroundRole(QPalette::ToolTipBase);
    auto *offerRow = new QHBoxLayout(m_lessonOffer);
    offerRow->setContentsMargins(8, 4, 8, 4);
    m_lessonOfferText->setForegroundRole(QPalette::ToolTipText);
    m_lessonOfferText->setWordWrap(true);
    offerRow->addWidget(m_lessonOfferText, 1);
    auto *openLesson = new QPushButton(tr("Open in the lesson preview"), m_lessonOffer);
    openLesson->setObjectName(QStringLiteral("openLesson"));
    // The path is read when the button is clicked, so it is the file the session plays at that
    // moment.
    connect(openLesson, &QPushButton::clicked, this, [this] { openLessonPreview(m_session->path()); });
    offerRow->addWidget(openLesson);
    auto *dismiss = new QPushButton(tr("Dismiss"), m_lessonOffer);
    // Dismiss only hides the bar; the next openMovie decides again through offerLesson.
    connect(dismiss, &QPushButton::clicked, m_lessonOffer, &QWidget::hide);
    offerRow->addWidget(dismiss);
    m_lessonOffer->hide();

    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_lessonOffer);
    column->addWidget(m_scroll, 1);
    setCentralWidget(central);
    // The stage takes keyboard focus by click and by Tab.
    m_stage->setFocusPolicy(Qt::StrongFocus);

    m_traceDock->setObjectName(QStringLiteral("traceDock"));
    m_traceDock->setWidget(m_trace);
    addDockWidget(Qt::BottomDockWidgetArea, m_traceDock);
    m_clipsDock->setObjectName(QStringLiteral("clipsDock"));
    m_clipsDock->setWidget(m_clips);
    addDockWidget(Qt::RightDockWidgetArea, m_clipsDock);
    // Starting dock sizes in pixels: the tree 520 wide, the trace panel 150 high.
    resizeDocks({m_clipsDock}, {520}, Qt::Horizontal);
    resizeDocks({m_traceDock}, {150}, Qt::Vertical);

    m_frame->setObjectName(QStringLiteral("frame"));
    m_stageSize->setObjectName(QStringLiteral("stageSize"));
    m_damage->setObjectName(QStringLiteral("damage"));
    m_damage->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold"));
    m_damage->hide();
    statusBar()->addPermanentWidget(m_damage);
    statusBar()->addPermanentWidget(m_stageSize);
    statusBar()->addPermanentWidget(m_frame);

    // The panel is cleared only once a file was read and is loading, and the session emits its
    // held first-frame lines after that, so a file that cannot be read keeps the old output.
    connect(m_session, &MovieSession::loading, m_trace, &TracePanel::clear);
    connect(m_session, &MovieSession::traced, m_trace, &TracePanel::addLine);
    // m_messages counts engine messages so openMovie can tell whether the first frame logged
    // anything and keep that message on show.
    connect(m_session, &MovieSession::logged, this, [this](const QString &line) {
        ++m_messages;
        statusBar()->showMessage(line);
    });
    connect(m_session, &MovieSession::frameShown, this, &PlayerWindow::showFrame);
    connect(m_session, &MovieSession::playingChanged, this, [this](bool playing) {
        m_playAction->setText(playing ? tr("Pause") : tr("Play"));
        m_playAction->setChecked(playing);
        // Variables can be edited in the tree only while paused with a movie; the tree is
        // refreshed so it shows the state that may be edited.
        m_clips->setEditable(!playing && m_session->hasMovie());
        refreshClips();
    });
    // refreshClips skips a hidden tree, so the tree catches up here when its dock becomes visible.
    connect(m_clipsDock, &QDockWidget::visibilityChanged, this, [this](bool shown) {
        if (shown)
            refreshClips();
    });
    // A successful edit makes the session emit frameShown, which updates the labels and the tree
    // through showFrame.
    connect(m_clips, &ClipsPanel::variableEdited, this, [this](const QString &path, const QString &value) {
        if (m_session->setVariable(path, value))
            statusBar()->showMessage(tr("%1 set to %2").arg(path, value), 5000);
    });
    // Choosing a row outlines its object on the stage; a pick on the stage comes back the other
    // way through pickAt.
    connect(m_clips, &ClipsPanel::objectChosen, m_stage, &StageView::setOutlined);
    connect(m_stage, &StageView::picked, this, &PlayerWindow::pickAt);

    buildActions();
    setZoom(Zoom::Fit);
    // Before any movie this puts "no movie" in the frame label.
    showFrame();
    resize(1100, 760);
}

PlayerWindow::~PlayerWindow() = default;

void PlayerWindow::buildActions() {
    // Every action also belongs to the window, so that its key works with the menus hidden.
    auto named = [this](QAction *a, const char *name, const QKeySequence &key = {}) {
        a->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty())
            a->setShortcut(key);
        addAction(a);
        return a;
    };
    QMenu *file = menuBar()->addMenu(tr("&File"));
    QAction *open =
        named(file->addAction(tr("&Open..."), this, &PlayerWindow::openByDialog), "open", QKeySequence::Open);
    m_recentMenu = file->addMenu(tr("Open &Recent"));
    connect(m_recentMenu, &QMenu::aboutToShow, this, &PlayerWindow::fillRecentMenu);
    named(file->addAction(tr("Open as &Lesson..."), this,
                          [this] {
                              // The dialog starts in the folder of the movie playing, or in its
                              // default folder when there is none.
                              const QString dir = m_session->path().isEmpty()
                                                      ? QString()
                                                      : QFileInfo(m_session->path()).absolutePath();
                              if (const auto path = platform::GetOpenFileName(
                                      tr("Open a lesson"), dir, tr("Lessons (*.qev *.swf);;All files (*)")))
                                  openLessonPreview(*path);
                          }),
          "openLesson", Qt::CTRL | Qt::Key_L);
    named(file->addAction(tr("&Save Frame as Picture..."), this, &PlayerWindow::saveFrameByDialog),
          "saveFrame", QKeySequence::Save);
    file->addSeparator();
    named(file->addAction(tr("&Quit"), this, &QWidget::close), "quit", QKeySequence::Quit);

    QMenu *play = menuBar()->addMenu(tr("&Play"));
    // The click only toggles the session; the action's text and checked state are set from
    // playingChanged, so keys, menu and toolbar agree.
    m_playAction =
        named(play->addAction(tr("Play"), this, [this] { m_session->setPlaying(!m_session->playing()); }),
              "play", Qt::Key_Space);
    m_playAction->setCheckable(true);
    QAction *back = named(play->addAction(tr("Step &back"), this, [this] { m_session->stepBack(); }),
                          "stepBack", Qt::Key_Left);
    QAction *forward = named(play->addAction(tr("Step &forward"), this, [this] { m_session->stepForward(); }),
                             "stepForward", Qt::Key_Right);
    play->addSeparator();
    // The mute action passes its checked state; volumeChanged sets it back from the session.
    m_muteAction = named(play->addAction(tr("&Mute"), this, [this](bool on) { m_session->setMuted(on); }),
                         "mute", Qt::Key_M);
    m_muteAction->setCheckable(true);
    // Steps of 10 percent; setVolume clamps, so volume up at 100 does nothing.
    named(play->addAction(tr("Volume &up"), this, [this] { m_session->setVolume(m_session->volume() + 10); }),
          "volumeUp", Qt::CTRL | Qt::Key_Up);
    named(
        play->addAction(tr("Volume &down"), this, [this] { m_session->setVolume(m_session->volume() - 10); }),
        "volumeDown", Qt::CTRL | Qt::Key_Down);
    m_volume->setObjectName(QStringLiteral("volume"));
    m_volume->setRange(0, 100);
    m_volume->setValue(m_session->volume());
    m_volume->setMaximumWidth(120);
    m_volume->setToolTip(tr("Volume"));
    // Slider and session feed each other: valueChanged sets the volume and volumeChanged sets the
    // slider; an unchanged value stops both, so the round trip ends after one pass.
    connect(m_volume, &QSlider::valueChanged, m_session, &MovieSession::setVolume);
    connect(m_session, &MovieSession::volumeChanged, this, [this] {
        m_volume->setValue(m_session->volume());
        m_muteAction->setChecked(m_session->muted());
    });

    QMenu *view = menuBar()->addMenu(tr("&View"));
    auto *zooms = new QActionGroup(this);
    // The three arrays are read together by the index i: label and zoom, key, object name.
    const std::pair<QString, Zoom> levels[] = {
        {tr("100 %"), Zoom::Actual}, {tr("200 %"), Zoom::Double}, {tr("Fit"), Zoom::Fit}};
    const QKeySequence keys[] = {Qt::CTRL | Qt::Key_1, Qt::CTRL | Qt::Key_2, Qt::CTRL | Qt::Key_0};
    const char *zoomNames[] = {"zoomActual", "zoomDouble", "zoomFit"};
    m_tools = addToolBar(tr("Player"));
    m_tools->setObjectName(QStringLiteral("tools"));
    m_tools->addAction(open);
    m_tools->addSeparator();
    m_tools->addAction(back);
    m_tools->addAction(m_playAction);
    m_tools->addAction(forward);
    m_tools->addSeparator();
    int i = 0;
    for (const auto &[name, zoom] : levels) {
        QAction *a =
            named(view->addAction(name, this, [this, z = zoom] { setZoom(z); }), zoomNames[i], keys[i]);
        a->setCheckable(true);
        // Fit is checked at start, matching the constructor's setZoom(Zoom::Fit); the exclusive
        // group keeps one zoom checked.
        a->setChecked(zoom == Zoom::Fit);
        ++i;
        zooms->addAction(a);
        m_tools->addAction(a);
    }
    view->addSeparator();
    m_fullScreenAction =
        named(view->addAction(tr("&Full Screen"), this, [this](bool on) { setFullScreen(on); }), "fullScreen",
              QKeySequence::FullScreen);
    m_fullScreenAction->setCheckable(true);
    // F11 is added as a second key unless the platform's full-screen key is already F11.
    if (m_fullScreenAction->shortcut() != QKeySequence(Qt::Key_F11))
        m_fullScreenAction->setShortcuts({m_fullScreenAction->shortcut(), QKeySequence(Qt::Key_F11)});
    // Escape leaves full screen; otherwise it is left to the widgets (an edit in the tree).
    named(new QAction(tr("Leave Full Screen"), this), "leaveFullScreen", Qt::Key_Escape)->setEnabled(false);
    // setFullScreen enables this action on entering and disables it on leaving; the check only
    // acts when the window really is full screen.
    connect(action(QStringLiteral("leaveFullScreen")), &QAction::triggered, this, [this] {
        if (isFullScreen())
            setFullScreen(false);
    });
    // Pick mode also shows the tree dock, where pickAt selects the object found.
    QAction *pick = named(view->addAction(tr("&Pick Object on Stage"), this,
                                          [this](bool on) {
                                              m_stage->setPickMode(on);
                                              if (on)
                                                  m_clipsDock->show();
                                          }),
                          "pick", Qt::CTRL | Qt::Key_P);
    pick->setCheckable(true);
    view->addSeparator();
    // The docks' own toggle actions follow their visibility; naming them gives them shortcuts that
    // work with the menus hidden.
    QAction *traceToggle = m_traceDock->toggleViewAction();
    traceToggle->setText(tr("&trace() Panel"));
    named(traceToggle, "showTrace", Qt::CTRL | Qt::Key_T);
    view->addAction(traceToggle);
    QAction *clipsToggle = m_clipsDock->toggleViewAction();
    clipsToggle->setText(tr("&Display Tree"));
    named(clipsToggle, "showClips", Qt::CTRL | Qt::Key_D);
    view->addAction(clipsToggle);
    QAction *toolsToggle = m_tools->toggleViewAction();
    toolsToggle->setText(tr("Tool&bar"));
    named(toolsToggle, "showTools");
    view->addAction(toolsToggle);

    m_tools->addSeparator();
    m_tools->addAction(pick);
    m_tools->addAction(m_fullScreenAction);
    m_tools->addSeparator();
    m_tools->addAction(m_muteAction);
    m_tools->addWidget(m_volume);
}

// Linear search by object name over the window's actions; nullptr when no action has that name.
QAction *PlayerWindow::action(const QString &name) const {
    for (QAction *a : actions())
        if (a->objectName() == name)
            return a;
    return nullptr;
}

void PlayerWindow::setFullScreen(bool on) {
    // Returning early when the state already matches keeps the saved visibility from being
    // overwritten with the hidden state.
    if (on == isFullScreen())
        return;
    if (on) {
        // What was visible is saved before hiding so leaving restores it; menu bar and status bar
        // are shown again whatever they were.
        m_beforeFullScreen = {m_traceDock->isVisible(), m_clipsDock->isVisible(), m_tools->isVisible()};
        m_traceDock->hide();
        m_clipsDock->hide();
        m_tools->hide();
        menuBar()->hide();
        statusBar()->hide();
        // Fit makes the movie fill the screen whatever zoom was chosen.
        setZoom(Zoom::Fit);
        showFullScreen();
    } else {
        showNormal();
        menuBar()->show();
        statusBar()->show();
        m_traceDock->setVisible(m_beforeFullScreen.trace);
        m_clipsDock->setVisible(m_beforeFullScreen.clips);
        m_tools->setVisible(m_beforeFullScreen.tools);
    }
    m_fullScreenAction->setChecked(on);
    action(QStringLiteral("leaveFullScreen"))->setEnabled(on);
}

void PlayerWindow::showError(const QString &error) {
    statusBar()->showMessage(error);
    // A failed load keeps the movie already playing, so the stage message only replaces an empty
    // stage; otherwise the error shows in the status bar alone.
    if (!m_session->hasMovie())
        m_stage->setMessage(tr("Cannot open the movie.\n\n%1").arg(error));
}

bool PlayerWindow::openMovie(const QString &path) {
    if (isLessonContainer(path)) {
        // A container is not a SWF movie: the preview unwraps and checks it as the reader would.
        openLessonPreview(path);
        statusBar()->showMessage(tr("%1 is a lesson container: opened in the lesson preview").arg(path));
        return true;
    }
    QString error;
    // Message count before the load: if the first frame logs something, that message stays in the
    // status bar instead of "opened".
    const int messages = m_messages;
    if (!m_session->load(path, error)) {
        showError(error);
        return false;
    }
    m_stage->setMessage({});
    setWindowTitle(tr("%1 - swfplay").arg(QFileInfo(path).fileName()));
    // Stored absolute so a recent entry opens from any working folder and the same file is not
    // listed twice under two spellings.
    addRecent(QFileInfo(path).absoluteFilePath());
    const QString damage = m_session->damage();
    // The label shows a short word; the full description sits in its tooltip, which damageText
    // reads back.
    m_damage->setText(damage.isEmpty() ? QString() : tr("damaged movie"));
    m_damage->setToolTip(damage);
    m_damage->setVisible(!damage.isEmpty());
    // A damaged movie says so first; then what the first frame's scripts made the engine say,
    // which matters more than the file name.
    if (!damage.isEmpty())
        statusBar()->showMessage(tr("%1: %2").arg(QFileInfo(path).fileName(), damage));
    else if (m_messages == messages)
        statusBar()->showMessage(tr("opened %1").arg(path), 5000);
    // The marker variables offerLesson reads were set by the first frame, which ran inside load.
    offerLesson();
    refreshClips();
    return true;
}

bool PlayerWindow::openFromCommandLine(const QString &path) {
    return openMovie(path);
}

void PlayerWindow::offerLesson() {
    // What the reader asks of a lesson: a marker that is not -1 and a page clip.
    auto &player = m_session->player();
    // A movie without koj1 gives an empty marker and no offer; a lesson also needs getProperty on
    // koj2 to return a value.
    const std::string marker = player.getVariable("koj1").value_or("");
    const bool lesson = !marker.empty() && marker != "-1" && player.getProperty("koj2", 5).has_value();
    if (lesson)
        m_lessonOfferText->setText(
            tr("This movie is a lesson: the reader shows its pages through the page clip koj2, which "
               "stands on a blank frame here."));
    // Setting visibility either way hides a bar left from a previous lesson movie.
    m_lessonOffer->setVisible(lesson);
}

LessonPreview *PlayerWindow::openLessonPreview(const QString &path) {
    // One preview window, created on first use and reused while it exists.
    if (!m_preview) {
        m_preview = new LessonPreview(this);
        m_preview->setAttribute(Qt::WA_DeleteOnClose);
    }
    // The window's movie and its sound pause while the lesson plays there.
    m_session->setPlaying(false);
    m_preview->open(path);
    m_preview->show();
    m_preview->raise();
    m_preview->activateWindow();
    return m_preview;
}

LessonPreview *PlayerWindow::lessonPreview() const {
    return m_preview;
}

void PlayerWindow::saveFrameByDialog() {
    if (!m_session->hasMovie()) {
        statusBar()->showMessage(tr("no movie to save a frame of"), 5000);
        return;
    }
    const QFileInfo movie(m_session->path());
    // Proposed name beside the movie: intro.swf at frame 12 gives intro-frame12.png in the same
    // folder.
    const QString proposed = movie.absolutePath() + QLatin1Char('/') + movie.completeBaseName() +
                             QStringLiteral("-frame%1.png").arg(m_session->currentFrame());
    if (const auto path = platform::GetSaveFileName(tr("Save the frame as a picture"), proposed,
                                                    tr("PNG pictures (*.png);;All files (*)")))
        saveFrame(*path);
}

bool PlayerWindow::saveFrame(const QString &path) {
    const QImage image = m_session->frameImage();
    // A null image, from no movie or an empty stage, is reported like a failed write.
    if (image.isNull() || !image.save(path, "PNG")) {
        statusBar()->showMessage(tr("cannot write %1").arg(path));
        return false;
    }
    statusBar()->showMessage(tr("frame %1 saved as %2").arg(m_session->currentFrame()).arg(path), 5000);
    return true;
}

void PlayerWindow::openByDialog() {
    const QString dir = m_session->path().isEmpty() ? QString() : QFileInfo(m_session->path()).absolutePath();
    if (const auto path =
            platform::GetOpenFileName(tr("Open a movie"), dir, tr("Movies (*.swf *.qev);;All files (*)")))
        openMovie(*path);
}

void PlayerWindow::setZoom(Zoom zoom) {
    // Only Fit lets the scroll area resize the stage to its viewport; the fixed zooms keep the
    // stage's own size and scroll.
    m_scroll->setWidgetResizable(zoom == Zoom::Fit);
    m_stage->setZoom(zoom);
}

void PlayerWindow::setStageArea(QSize area) {
    setZoom(Zoom::Fit);
    // The window grows by the difference between the wanted area and the viewport now: a viewport
    // of 780x560 and an area of 800x600 add 20x40.
    resize(size() + area - m_scroll->viewport()->size());
}

QStringList PlayerWindow::recentFiles() const {
    return settings().value(kRecentKey).toStringList();
}

void PlayerWindow::addRecent(const QString &path) {
    QStringList list = recentFiles();
    // A reopened path moves to the front instead of being listed twice.
    list.removeAll(path);
    list.prepend(path);
    while (list.size() > kMaxRecent)
        list.removeLast();
    settings().setValue(kRecentKey, list);
}

void PlayerWindow::fillRecentMenu() {
    // Rebuilt each time the menu opens, so it lists what is stored at that moment.
    m_recentMenu->clear();
    const QStringList list = recentFiles();
    for (const QString &path : list)
        m_recentMenu->addAction(path, this, [this, path] { openMovie(path); });
    if (list.isEmpty())
        m_recentMenu->addAction(tr("(none)"))->setEnabled(false);
}

QString PlayerWindow::statusText() const {
    return statusBar()->currentMessage();
}
QString PlayerWindow::frameText() const {
    return m_frame->text();
}
QString PlayerWindow::stageText() const {
    return m_stageSize->text();
}
QString PlayerWindow::damageText() const {
    // isVisibleTo(this) asks whether the label would show if the window did, so the answer does
    // not depend on the window being on screen.
    return m_damage->isVisibleTo(this) ? m_damage->toolTip() : QString();
}

void PlayerWindow::showFrame() {
    if (!m_session->hasMovie()) {
        m_frame->setText(tr("no movie"));
        m_stageSize->clear();
        return;
    }
    // The current frame counts from 1, as _currentframe: "frame 3 / 40".
    m_frame->setText(tr("frame %1 / %2").arg(m_session->currentFrame()).arg(m_session->totalFrames()));
    const QSize s = m_session->stageSize();
    m_stageSize->setText(tr("%1 x %2 px, %3 fps").arg(s.width()).arg(s.height()).arg(m_session->frameRate()));
    // The tree shows the frame the counter shows.
    refreshClips();
}

void PlayerWindow::refreshClips() {
    // A hidden tree costs nothing; it catches up when shown.
    if (m_clipsDock->isHidden())
        return;
    m_clips->refresh(m_session->player());
}

void PlayerWindow::pickAt(QPointF stageTwips) {
    const auto *library = m_session->library();
    // Without a library no movie is loaded and nothing can be hit.
    swf::display::DisplayObject *object =
        library ? objectAt(m_session->player(), *library, stageTwips) : nullptr;
    if (!object) {
        m_stage->setOutlined({});
        statusBar()->showMessage(
            tr("nothing drawn at %1, %2").arg(stageTwips.x() / 20).arg(stageTwips.y() / 20), 5000);
        return;
    }
    const QString key = objectKey(*object);
    // The tree is refreshed first so the key names a row of the frame shown now.
    refreshClips();
    m_clips->selectObject(key);
    m_stage->setOutlined(key);
    // An object with no parent is reported as in /.
    const std::string path = object->parent() ? object->parent()->slashPath() : "/";
    statusBar()->showMessage(
        tr("picked %1 at depth %2 in %3")
            .arg(m_clips->currentItem() ? m_clips->currentItem()->text(ClipsPanel::Kind) : QString())
            .arg(object->depth())
            .arg(QString::fromStdString(path)),
        5000);
}

void PlayerWindow::dragEnterEvent(QDragEnterEvent *event) {
    // Drags are accepted only when they carry a local file, so anything else shows as refused.
    if (!droppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void PlayerWindow::dropEvent(QDropEvent *event) {
    const QString path = droppedFile(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    // A dropped file takes the same route as an opened one, lesson containers included.
    openMovie(path);
}

} // namespace swfplay
