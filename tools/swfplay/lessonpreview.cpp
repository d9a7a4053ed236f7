/*
 * Shows a lesson as the reader would. A bare SWF is first wrapped into a container; the container
 * is checked against the lesson movie contract, unwrapped, written to a temporary movie file and
 * loaded into the movie control. The reader's page rules choose the first page and each page the
 * pager turns to, and they fill the caption line. Every failure goes through reject, which
 * restores the welcome screen and clears accepted, while success sets accepted and reports in the
 * status bar.
 */
#include "tools/swfplay/lessonpreview.h"

#include "moviehost/tshockwaveflash.h"
#include "platform/controls.h"
#include "platform/ctl_richedit.h"
#include "platform/ctl_scrollbar.h"
#include "platform/exceptions.h"
#include "player/pages.h"
#include "store/container.h"
#include "store/contract.h"
#include "tools/swfplay/contractpanel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QStatusBar>
#include <QTemporaryFile>
#include <QVBoxLayout>

#include <cstring>

namespace swfplay {

namespace {

// Containers are told from bare movies only by this leading signature; anything else is treated as
// a movie to wrap.
bool isContainer(const QByteArray &bytes) {
    return bytes.startsWith("QEVKOJ");
}

} // namespace

LessonPreview::LessonPreview(QWidget *parent) : QMainWindow(parent) {
    setWindowTitle(tr("swfplay: lesson preview"));
    auto *central = new QWidget(this);
    auto *columns = new QHBoxLayout(central);

    // The reader's screen: the movie takes no input, the caption line only while it scrolls.
    auto *screen = new platform::TPanel(central);
    screen->SetColor(platform::colors::clBlack);
    screen->SetBevelOuter(platform::TBevelCut::bvNone);
    // The width comes from the caption line, and the height is the 600-pixel movie plus that line,
    // which sits at y = 600 below it.
    screen->setFixedSize(player::kCaptionLineSize.width(), 600 + player::kCaptionLineSize.height());
    auto *movieHolder = new QWidget(screen);
    movieHolder->setGeometry(0, 0, 800, 600);
    movieHolder->setEnabled(false);
    m_flash = new TShockwaveFlash(movieHolder);
    m_flash->setGeometry(0, 0, 800, 600);
    m_captionPanel = new platform::TPanel(screen);
    m_captionPanel->SetColor(platform::colors::clBlack);
    m_captionPanel->SetBevelOuter(platform::TBevelCut::bvNone);
    m_captionPanel->setGeometry(QRect(QPoint(0, 600), player::kCaptionLineSize));
    m_caption = new platform::TRichEdit(m_captionPanel);
    m_caption->setGeometry(QRect(QPoint(0, 0), player::kCaptionLineSize));
    m_caption->setFont(
        platform::FormFont(QString::fromUtf8(player::kCaptionLineFace), player::kCaptionLinePixelHeight));
    m_caption->SetColor(platform::colors::clBlack);
    m_caption->SetFontColor(platform::colors::clWhite);
    m_caption->setReadOnly(true);
    // Runs on every caption change, so the panel is enabled exactly while CaptionLineScrolls
    // reports true for the current text.
    connect(m_caption, &platform::TRichEdit::onChange, this,
            [this] { m_captionPanel->setEnabled(player::CaptionLineScrolls(*m_caption)); });
    m_caption->Add(player::kWelcomeText);

    auto *bar = new QHBoxLayout;
    m_pager = new platform::TScrollBar(central);
    m_pager->setOrientation(Qt::Horizontal);
    // Starts disabled, and reject disables it again; each of its changes runs turnPage.
    m_pager->setEnabled(false);
    m_pager->setMinimumWidth(300);
    m_pager->setToolTip(QStringLiteral("前后翻页"));
    connect(m_pager, &platform::TScrollBar::onChange, this, &LessonPreview::turnPage);
    m_page = new QLabel(central);
    m_page->setObjectName(QStringLiteral("page"));
    bar->addStretch();
    bar->addWidget(m_pager);
    bar->addWidget(m_page);
    bar->addStretch();

    auto *left = new QVBoxLayout;
    left->addWidget(screen);
    left->addLayout(bar);
    left->addStretch();
    columns->addLayout(left);

    auto *right = new QVBoxLayout;
    m_verdict = new QLabel(central);
    m_verdict->setObjectName(QStringLiteral("verdict"));
    m_verdict->setWordWrap(true);
    m_verdict->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_contract = new ContractPanel(central);
    right->addWidget(new QLabel(tr("Lesson movie contract"), central));
    right->addWidget(m_verdict);
    right->addWidget(m_contract, 1);
    columns->addLayout(right, 1);

    setCentralWidget(central);
    // statusBar() creates the bar now, so report and statusText have one from the start.
    statusBar();
    resize(1280, 760);
}

LessonPreview::~LessonPreview() = default;

QString LessonPreview::statusText() const {
    return statusBar()->currentMessage();
}

void LessonPreview::report(const QString &text) {
    statusBar()->showMessage(text);
}

// A container goes straight to openContainer; anything else is wrapped first. A wrap failure
// clears the contract rows and shows the error as the verdict before rejecting. An unreadable file
// is rejected without touching the contract panel.
bool LessonPreview::open(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        reject(tr("cannot read %1: %2").arg(path, file.errorString()));
        return false;
    }
    const QByteArray bytes = file.readAll();
    // The span only views `bytes`; the container path copies it into a vector before the call.
    const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t *>(bytes.constData()),
                                             static_cast<std::size_t>(bytes.size()));
    setWindowTitle(tr("swfplay: lesson preview of %1").arg(QFileInfo(path).fileName()));
    if (isContainer(bytes))
        return openContainer({data.begin(), data.end()});
    // A movie is checked and played as the reader would take it once wrapped.
    const store::WrapResult wrapped = store::wrapMovie(data);
    if (!wrapped.ok()) {
        m_contract->clear();
        m_verdict->setText(tr("bad: %1").arg(QString::fromStdString(wrapped.error)));
        reject(tr("%1 cannot be wrapped: %2").arg(path, QString::fromStdString(wrapped.error)));
        return false;
    }
    return openContainer(wrapped.container);
}

bool LessonPreview::openContainer(const std::vector<std::uint8_t> &container) {
    // The contract is checked and shown before unwrapping, so its rows stay visible even when the
    // reader then rejects the lesson. Contract problems alone do not reject: the lesson still
    // opens, and only the status message differs.
    const store::LessonCheck check = store::checkLesson(container);
    m_contract->showCheck(check, container.size());
    m_verdict->setText(m_contract->verdict());

    const store::WrapResult movie = store::unwrapContainer(container);
    if (!movie.ok()) {
        reject(QString::fromStdString(movie.error));
        return false;
    }
    // The reader hands the player a movie file, as here.
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/swfplay-lesson-XXXXXX.swf"));
    // A short write counts as a failure, just like a failed open.
    if (!file.open() || file.write(reinterpret_cast<const char *>(movie.container.data()),
                                   static_cast<qint64>(movie.container.size())) !=
                            static_cast<qint64>(movie.container.size())) {
        reject(tr("cannot write a movie file: %1").arg(file.errorString()));
        return false;
    }
    file.close();
    try {
        m_flash->SetMovie(file.fileName());
        // A marker of -1 makes the open a rejection even though the movie is already loaded;
        // reject then replaces that movie.
        if (player::ReadLessonMarker(*m_flash) == -1) {
            reject(tr("the marker koj1 is -1 or cannot be read"));
            return false;
        }
        player::ShowFirstPage(*m_flash, *m_pager, *m_caption);
    } catch (const platform::Exception &e) {
        reject(e.Message());
        return false;
    }
    m_accepted = true;
    showPageNumber();
    report(check.ok() ? tr("lesson opened on page 1")
                      : tr("the reader opens it, but the contract check found problems"));
    return true;
}

// Undoes everything an open set up, so a failed open leaves the welcome screen whatever was shown
// before. The contract rows are left as they are.
void LessonPreview::reject(const QString &why) {
    m_accepted = false;
    m_flash->SetMovie(QStringLiteral("#0#0"));
    m_pager->setEnabled(false);
    m_caption->Clear();
    m_caption->Add(player::kWelcomeText);
    m_page->clear();
    report(tr("the reader rejects it (%1): %2").arg(player::kNoLessonText, why));
}

// Runs on each pager change. If the page rules throw, the message goes to the status line and the
// page label is still refreshed from the pager.
void LessonPreview::turnPage() {
    try {
        player::ShowPagerPage(*m_flash, *m_pager, *m_caption);
    } catch (const platform::Exception &e) {
        report(e.Message());
        showPageNumber();
        return;
    }
    showPageNumber();
    report(tr("page %1 of %2").arg(m_pager->Position()).arg(m_pager->Max()));
}

// Position and Max come straight from the pager, for example "page 3 of 12".
void LessonPreview::showPageNumber() {
    m_page->setText(tr("page %1 of %2").arg(m_pager->Position()).arg(m_pager->Max()));
}

} // namespace swfplay
