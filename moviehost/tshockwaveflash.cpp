/*
 * Hosts a movie engine in a widget. SetMovie reads the whole file, hands its bytes to the engine
 * and restarts a timer paced by the engine's frame rate, and each tick advances the movie and
 * schedules a repaint. GetVariable, TGotoFrame and TGetProperty reach the engine only while it
 * holds a movie, and their text passes through the system code page in both directions. Failures
 * come back either as EOleException carrying kFailureCode or, for the two getters, through the
 * question box of checkResult. paintEvent fills the BGColor background and lets the engine draw
 * over it.
 */
#include "moviehost/tshockwaveflash.h"

#include "platform/application.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/messages.h"

#include <QFile>
#include <QPaintEvent>
#include <QPainter>
#include <QStringDecoder>
#include <QStringEncoder>
#include <cmath>

namespace {

// Text crosses the control as 8-bit text of the system code page: what it cannot represent
// becomes its default character.
QString ansiRoundTrip(const QString &text) {
    QStringEncoder encoder(moviehost::kSystemCodePage);
    QStringDecoder decoder(moviehost::kSystemCodePage);
    // If either side of the code page is unavailable, the text passes unchanged instead of being
    // lost.
    if (!encoder.isValid() || !decoder.isValid())
        return text;
    const QByteArray bytes = encoder.encode(text);
    return decoder.decode(bytes);
}

bool isDrivePath(const QString &path) {
    // A letter followed by a colon, as in "C:\movie.swf", counts as a drive path; ":x" or a single
    // character does not.
    return path.size() >= 2 && path[1] == u':' && path[0].isLetter();
}

QByteArray readMovieFile(const QString &path) {
    // Drive paths go through the platform reader; any other path is opened with QFile, and its
    // failure becomes EFOpenError with Qt's error text.
    if (isDrivePath(path))
        return platform::ReadWholeFile(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw platform::EFOpenError(QStringLiteral("无法打开文件“%1”：%2").arg(path, file.errorString()));
    return file.readAll();
}

QColor backgroundOf(const QString &bgColor) {
    bool ok = false;
    // BGColor is hex without a prefix, so "FF8000" gives red 255, green 128, blue 0 at full alpha;
    // text that does not parse paints black.
    const uint rgb = bgColor.toUInt(&ok, 16);
    return ok ? QColor::fromRgb(rgb) : QColor(Qt::black);
}

} // namespace

TShockwaveFlash::TShockwaveFlash(QWidget *parent, std::unique_ptr<moviehost::MovieEngine> engine)
    : QWidget(parent), m_engine(engine ? std::move(engine) : moviehost::CreateDefaultEngine()) {
    setObjectName(QStringLiteral("ShockwaveFlash1"));
    resize(800, 600);
    // paintEvent fills the whole rectangle itself, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::ArrowCursor);
    m_clock.setTimerType(Qt::PreciseTimer);
    // Through ConnectGuarded, an exception from tick reaches the default report instead of Qt's
    // event loop.
    platform::ConnectGuarded(&m_clock, &QTimer::timeout, this, [this](auto &&...) { tick(); });
}

TShockwaveFlash::~TShockwaveFlash() {
    m_clock.stop();
    if (m_engine)
        m_engine->stopSounds();
}

void TShockwaveFlash::SetMovie(const QString &path) {
    // Unloading leaves no movie, so restartClock keeps the clock stopped, and Movie then reports
    // "#0#0".
    if (path == QStringLiteral("#0#0")) {
        m_engine->stopSounds();
        m_engine->unload();
        m_movie = path;
        restartClock();
        update();
        return;
    }
    QByteArray bytes;
    try {
        bytes = readMovieFile(path);
    } catch (const platform::Exception &e) {
        // Read failures keep their message but carry the control's failure code.
        throw platform::EOleException(e.Message(), kFailureCode);
    }
    QString error;
    // Sounds stop before the load even when it then fails; on failure m_movie keeps the previous
    // path.
    m_engine->stopSounds();
    if (!m_engine->load(bytes, error))
        throw platform::EOleException(QStringLiteral("“%1”不是有效的影片：%2").arg(path, error),
                                      kFailureCode);
    m_movie = path;
    restartClock();
    update();
}

// Builds "'call': unspecified error @ file/line". No returns an empty string that the getter
// passes back as its result; Yes and Cancel both throw.
QString TShockwaveFlash::checkResult(const char *call, int line) {
    const QString where = QStringLiteral("moviehost/tshockwaveflash.cpp");
    const QString message = QStringLiteral("'%1': %2 @ %3/%4")
                                .arg(QString::fromLatin1(call), QStringLiteral("未指定的错误"), where)
                                .arg(line);
    const QString text =
        message + QStringLiteral("\nPress [Y]es to terminate, [N]o to continue and [C]ancel to Debug");
    const platform::BoxAnswer answer = platform::ShowBox(
        platform::BoxKind::Question, platform::BoxButtons::YesNoCancel, QStringLiteral("HRCHECK: "), text);
    if (answer == platform::BoxAnswer::No)
        return QString();
    // Cancel has no debugger to go to: it terminates the call as Yes does.
    throw platform::EOleException(message, kFailureCode);
}

QString TShockwaveFlash::GetVariable(const QString &name) {
    std::optional<QString> value;
    // No movie and a missing value both end in checkResult.
    if (m_engine->hasMovie())
        value = m_engine->getVariable(ansiRoundTrip(name));
    if (!value)
        return checkResult("GetVariable", __LINE__);
    // Reading a variable can leave the engine wanting a repaint.
    if (m_engine->needsRepaint())
        update();
    return ansiRoundTrip(*value);
}

void TShockwaveFlash::TGotoFrame(const QString &target, int32_t frameNum) {
    // Without a movie the call is silently ignored, unlike the getters.
    if (!m_engine->hasMovie())
        return;
    m_engine->gotoFrame(ansiRoundTrip(target), frameNum);
    if (m_engine->needsRepaint())
        update();
}

QString TShockwaveFlash::TGetProperty(const QString &target, int32_t property) {
    std::optional<QString> value;
    if (m_engine->hasMovie())
        value = m_engine->getProperty(ansiRoundTrip(target), property);
    if (!value)
        return checkResult("TGetProperty", __LINE__);
    return ansiRoundTrip(*value);
}

void TShockwaveFlash::restartClock() {
    m_clock.stop();
    if (!m_engine->hasMovie())
        return;
    const double fps = m_engine->frameRate();
    // At 24 fps, 1000/24 = 41.67 rounds to 42 ms; at 5000 fps the 0.2 ms rounds to 0 and is raised
    // to 1 ms; a rate of zero or less ticks once a second.
    const int interval = fps > 0 ? std::max(1, static_cast<int>(std::lround(1000.0 / fps))) : 1000;
    m_clock.start(interval);
}

void TShockwaveFlash::tick() {
    if (m_engine->advance() || m_engine->needsRepaint())
        update();
}

void TShockwaveFlash::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // The background is filled even with no movie loaded.
    const QColor background = backgroundOf(BGColor);
    painter.fillRect(rect(), background);
    if (!m_engine->hasMovie())
        return;
    painter.setRenderHint(QPainter::Antialiasing,
                          Quality.compare(QStringLiteral("Low"), Qt::CaseInsensitive) != 0);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    m_engine->paint(painter, QRectF(rect()), background);
}
