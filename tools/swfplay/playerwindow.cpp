#include "tools/swfplay/playerwindow.h"

#include "platform/filedialogs.h"
#include "tools/swfplay/clipspanel.h"
#include "tools/swfplay/moviesession.h"
#include "tools/swfplay/tracepanel.h"

#include <QActionGroup>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QScrollArea>
#include <QSettings>
#include <QStatusBar>
#include <QToolBar>

namespace swfplay {

namespace {

constexpr int kMaxRecent = 8;
const QString kRecentKey = QStringLiteral("recentFiles");

// The first local file among dropped URLs.
QString droppedFile(const QMimeData *data) {
    if (!data || !data->hasUrls())
        return {};
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            return url.toLocalFile();
    return {};
}

QSettings settings() {
    return QSettings(QStringLiteral("tovaly"), QStringLiteral("swfplay"));
}

} // namespace

PlayerWindow::PlayerWindow(QWidget *parent)
    : QMainWindow(parent), m_session(new MovieSession(this)), m_stage(new StageView(*m_session)),
      m_scroll(new QScrollArea(this)), m_trace(new TracePanel(this)), m_clips(new ClipsPanel(this)),
      m_frame(new QLabel(this)), m_stageSize(new QLabel(this)) {
    setWindowTitle(QStringLiteral("swfplay"));
    setAcceptDrops(true);
    m_scroll->setWidget(m_stage);
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);
    setCentralWidget(m_scroll);
    m_stage->setFocusPolicy(Qt::StrongFocus);

    auto *traceDock = new QDockWidget(tr("trace()"), this);
    traceDock->setObjectName(QStringLiteral("traceDock"));
    traceDock->setWidget(m_trace);
    addDockWidget(Qt::BottomDockWidgetArea, traceDock);
    auto *clipsDock = new QDockWidget(tr("Clips and variables"), this);
    clipsDock->setObjectName(QStringLiteral("clipsDock"));
    clipsDock->setWidget(m_clips);
    addDockWidget(Qt::RightDockWidgetArea, clipsDock);
    resizeDocks({clipsDock}, {420}, Qt::Horizontal);
    resizeDocks({traceDock}, {150}, Qt::Vertical);

    m_frame->setObjectName(QStringLiteral("frame"));
    m_stageSize->setObjectName(QStringLiteral("stageSize"));
    statusBar()->addPermanentWidget(m_stageSize);
    statusBar()->addPermanentWidget(m_frame);

    connect(m_session, &MovieSession::loading, m_trace, &TracePanel::clear);
    connect(m_session, &MovieSession::traced, m_trace, &TracePanel::addLine);
    connect(m_session, &MovieSession::logged, this, [this](const QString &line) {
        ++m_messages;
        statusBar()->showMessage(line);
    });
    connect(m_session, &MovieSession::frameShown, this, &PlayerWindow::showFrame);
    connect(m_session, &MovieSession::playingChanged, this, [this](bool playing) {
        m_playAction->setText(playing ? tr("Pause") : tr("Play"));
        m_playAction->setChecked(playing);
        if (playing)
            m_clipsClock.start();
        else
            m_clipsClock.stop();
        refreshClips();
    });
    // While playing the tree follows at a pace a reader can follow; paused, after every step.
    m_clipsClock.setInterval(1000);
    connect(&m_clipsClock, &QTimer::timeout, this, &PlayerWindow::refreshClips);

    buildActions();
    setZoom(Zoom::Fit);
    showFrame();
    resize(1100, 760);
}

PlayerWindow::~PlayerWindow() = default;

void PlayerWindow::buildActions() {
    QMenu *file = menuBar()->addMenu(tr("&File"));
    QAction *open = file->addAction(tr("&Open..."), this, &PlayerWindow::openByDialog);
    open->setShortcut(QKeySequence::Open);
    m_recentMenu = file->addMenu(tr("Open &Recent"));
    connect(m_recentMenu, &QMenu::aboutToShow, this, &PlayerWindow::fillRecentMenu);
    file->addSeparator();
    file->addAction(tr("&Quit"), this, &QWidget::close)->setShortcut(QKeySequence::Quit);

    QMenu *play = menuBar()->addMenu(tr("&Play"));
    m_playAction =
        play->addAction(tr("Play"), this, [this] { m_session->setPlaying(!m_session->playing()); });
    m_playAction->setCheckable(true);
    m_playAction->setShortcut(Qt::Key_Space);
    QAction *back = play->addAction(tr("Step &back"), this, [this] { m_session->stepBack(); });
    back->setShortcut(Qt::Key_Left);
    QAction *forward = play->addAction(tr("Step &forward"), this, [this] { m_session->stepForward(); });
    forward->setShortcut(Qt::Key_Right);

    QMenu *view = menuBar()->addMenu(tr("&View"));
    auto *zooms = new QActionGroup(this);
    const std::pair<QString, Zoom> levels[] = {
        {tr("100 %"), Zoom::Actual}, {tr("200 %"), Zoom::Double}, {tr("Fit"), Zoom::Fit}};
    const QKeySequence keys[] = {Qt::CTRL | Qt::Key_1, Qt::CTRL | Qt::Key_2, Qt::CTRL | Qt::Key_0};
    QToolBar *tools = addToolBar(tr("Player"));
    tools->setObjectName(QStringLiteral("tools"));
    tools->addAction(open);
    tools->addSeparator();
    tools->addAction(back);
    tools->addAction(m_playAction);
    tools->addAction(forward);
    tools->addSeparator();
    int i = 0;
    for (const auto &[name, zoom] : levels) {
        QAction *a = view->addAction(name, this, [this, z = zoom] { setZoom(z); });
        a->setCheckable(true);
        a->setChecked(zoom == Zoom::Fit);
        a->setShortcut(keys[i++]);
        zooms->addAction(a);
        tools->addAction(a);
    }
}

bool PlayerWindow::openMovie(const QString &path) {
    QString error;
    const int messages = m_messages;
    if (!m_session->load(path, error)) {
        statusBar()->showMessage(error);
        return false;
    }
    setWindowTitle(tr("%1 - swfplay").arg(QFileInfo(path).fileName()));
    addRecent(QFileInfo(path).absoluteFilePath());
    // What the first frame's scripts made the engine say matters more than the file name.
    if (m_messages == messages)
        statusBar()->showMessage(tr("opened %1").arg(path), 5000);
    refreshClips();
    return true;
}

void PlayerWindow::openByDialog() {
    const QString dir = m_session->path().isEmpty() ? QString() : QFileInfo(m_session->path()).absolutePath();
    if (const auto path =
            platform::GetOpenFileName(tr("Open a movie"), dir, tr("Movies (*.swf);;All files (*)")))
        openMovie(*path);
}

void PlayerWindow::setZoom(Zoom zoom) {
    m_scroll->setWidgetResizable(zoom == Zoom::Fit);
    m_stage->setZoom(zoom);
}

void PlayerWindow::setStageArea(QSize area) {
    setZoom(Zoom::Fit);
    resize(size() + area - m_scroll->viewport()->size());
}

QStringList PlayerWindow::recentFiles() const {
    return settings().value(kRecentKey).toStringList();
}

void PlayerWindow::addRecent(const QString &path) {
    QStringList list = recentFiles();
    list.removeAll(path);
    list.prepend(path);
    while (list.size() > kMaxRecent)
        list.removeLast();
    settings().setValue(kRecentKey, list);
}

void PlayerWindow::fillRecentMenu() {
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

void PlayerWindow::showFrame() {
    if (!m_session->hasMovie()) {
        m_frame->setText(tr("no movie"));
        m_stageSize->clear();
        return;
    }
    m_frame->setText(tr("frame %1 / %2").arg(m_session->currentFrame()).arg(m_session->totalFrames()));
    const QSize s = m_session->stageSize();
    m_stageSize->setText(tr("%1 x %2 px, %3 fps").arg(s.width()).arg(s.height()).arg(m_session->frameRate()));
    if (!m_session->playing())
        refreshClips();
}

void PlayerWindow::refreshClips() {
    m_clips->refresh(m_session->player());
}

void PlayerWindow::dragEnterEvent(QDragEnterEvent *event) {
    if (!droppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void PlayerWindow::dropEvent(QDropEvent *event) {
    const QString path = droppedFile(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    openMovie(path);
}

} // namespace swfplay
