/*
 * Wraps one engine player for the window: the constructor wires its trace, log, text measuring,
 * sound and clipboard hooks, load reads a file into it and builds the render library and hit test,
 * and a QTimer calls tick to play one frame per interval. Trace lines produced while loading are
 * held and only emitted after the load succeeds, so a failed load leaves the trace panel as it
 * was. setPlaying, stepForward and stepBack start and stop that timer, and frameShown follows each
 * change so the window can redraw. The sound output is created on first use and follows the volume
 * and mute state.
 */
#include "tools/swfplay/moviesession.h"

#include "tools/swfplay/codepage.h"

#include "moviehost/localfolder.h"
#include "moviehost/scenebuilder.h"

#include "swf/render/renderer.h"
#include "tools/swfplay/loadreport.h"
#include "tools/swfplay/stageinput.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <algorithm>
#include <utility>

namespace swfplay {

// The callback given to the sound bridge creates the SoundPlayer on its first call and returns the
// same one afterwards; applyVolume gives the new output the volume and mute chosen before it
// existed, since setVolume and setMuted only reach an output that is already there.
MovieSession::MovieSession(QObject *parent)
    : QObject(parent), m_soundSink([this] {
          // The audio output opens with the first sound; without a device sound is dropped.
          if (!m_sound) {
              m_sound = std::make_unique<swf::sound::SoundPlayer>(
                  swf::sound::SoundPlayer::Output::Device,
                  [this](const std::string &line) { emit logged(QString::fromStdString(line)); });
              applyVolume();
          }
          return m_sound.get();
      }) {
    // While a load runs m_holdTraces is set and lines collect in m_heldTraces instead of reaching
    // the panel; load then emits or drops them.
    m_player.setTraceHandler([this](const std::string &line) {
        if (m_holdTraces)
            m_heldTraces.append(QString::fromStdString(line));
        else
            emit traced(QString::fromStdString(line));
    });
    m_player.setTextMeasure(moviehost::deviceTextMeasure());
    m_player.setLineHeight(moviehost::deviceLineHeight());
    m_player.setLogHandler([this](const std::string &line) { emit logged(QString::fromStdString(line)); });
    m_player.setSoundSink(&m_soundSink);
    m_player.codePage = codePage();
    // Copy and paste in text fields go through the desktop's clipboard.
    m_player.setClipboard(
        [] { return QGuiApplication::clipboard()->text().toStdString(); },
        [](const std::string &t) { QGuiApplication::clipboard()->setText(QString::fromStdString(t)); });
    // Each timeout plays one frame; the interval is set per movie in load.
    connect(&m_clock, &QTimer::timeout, this, &MovieSession::tick);
}

// m_soundSink is declared after m_player and so is destroyed before it; the movie is unloaded with
// the sink still attached, then the sink is detached so the player keeps no pointer to it.
MovieSession::~MovieSession() {
    m_player.unload();
    m_player.setSoundSink(nullptr);
}

bool MovieSession::load(const QString &path, QString &error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    std::string why;
    const auto *data = reinterpret_cast<const std::uint8_t *>(bytes.constData());
    // The folder is the new file's own, so the movie reads beside itself.
    if (m_allowLocal)
        m_player.setFetch([folder = moviehost::LocalFolder::ofMovie(path.toStdString())](
                              std::string_view url) { return folder.read(url); });
    m_player.movieUrl = QFileInfo(path).fileName().toStdString();
    // Lines traced by the first frame, which runs inside load, are held here; on failure they are
    // dropped so the previous movie's output stays.
    m_holdTraces = true;
    m_heldTraces.clear();
    const bool ok =
        m_player.load(std::span<const std::uint8_t>(data, static_cast<std::size_t>(bytes.size())), why);
    m_holdTraces = false;
    if (!ok) {
        m_heldTraces.clear();
        error = QStringLiteral("%1: %2").arg(path, QString::fromStdString(why));
        return false;
    }
    // The window clears the trace panel on loading, so the held lines that follow start the new
    // movie's output.
    emit loading();
    for (const QString &line : std::exchange(m_heldTraces, {}))
        emit traced(line);
    m_damage = QString::fromStdString(describeDamage(m_player));
    // A fresh library per movie; the scene and the hit test both draw from it, so it must exist
    // before installHitTest.
    m_library = std::make_unique<swf::render::Library>(m_player.version(), m_player.codePage);
    if (const auto *parsed = m_player.parsedMovie())
        m_library->addMovie(*parsed);
    installHitTest(m_player, *m_library);
    m_path = path;
    const double fps = m_player.frameRate();
    // Whole milliseconds: 24 fps gives 1000 / 24 = 41 ms; a rate of 0 or less falls back to 12
    // fps, 83 ms.
    m_clock.setInterval(static_cast<int>(1000.0 / (fps > 0 ? fps : 12)));
    emit loaded();
    // The first frame already ran inside load, so it is shown before the clock starts.
    emit frameShown();
    setPlaying(true);
    return true;
}

void MovieSession::setPlaying(bool on) {
    // Nothing happens when the state already matches or when asked to play with no movie, so
    // playingChanged fires only on a real change.
    if (on == playing() || (on && !hasMovie()))
        return;
    if (on) {
        m_clock.start();
    } else {
        m_clock.stop();
        // A paused movie is silent; streams pick up again with the next frame played.
        m_soundSink.stopAll();
    }
    emit playingChanged(on);
}

void MovieSession::tick() {
    m_player.advance();
    emit frameShown();
}

void MovieSession::stepForward() {
    if (!hasMovie())
        return;
    setPlaying(false);
    // Pausing first keeps the clock from adding a frame of its own; tick then advances exactly
    // once.
    tick();
}

void MovieSession::stepBack() {
    if (!hasMovie())
        return;
    setPlaying(false);
    // gotoFrame counts frames from 0; the frame before the current one is currentFrame() - 2.
    // The root goes on playing or stays stopped as it was: a step is no stop().
    if (currentFrame() > 1)
        m_player.gotoFrame("/", currentFrame() - 2, m_player.root()->playing());
    emit frameShown();
}

QSize MovieSession::stageSize() const {
    const auto *movie = m_player.movie();
    if (!movie)
        return {};
    const auto &r = movie->frameSize;
    // Pixels by truncation: a width of 10010 twips gives 500 px.
    return {static_cast<int>((r.xMax - r.xMin) / 20), static_cast<int>((r.yMax - r.yMin) / 20)};
}

QRectF MovieSession::stageTwips() const {
    const auto *movie = m_player.movie();
    if (!movie)
        return {};
    const auto &r = movie->frameSize;
    return QRectF(QPointF(r.xMin, r.yMin), QPointF(r.xMax, r.yMax));
}

QImage MovieSession::frameImage() const {
    // A stage under one pixel on a side gives an empty size and so a null image.
    if (!hasMovie() || stageSize().isEmpty())
        return {};
    return swf::render::renderImage(scene(), stageSize());
}

bool MovieSession::setVariable(const QString &path, const QString &value) {
    if (!hasMovie() || !m_player.setVariable(path.toStdString(), value.toStdString()))
        return false;
    emit frameShown();
    return true;
}

void MovieSession::setVolume(int percent) {
    // Clamped first, so volume up at 100 or down at 0 is an unchanged value and emits no
    // volumeChanged.
    percent = std::clamp(percent, 0, 100);
    if (percent == m_volume)
        return;
    m_volume = percent;
    applyVolume();
    emit volumeChanged();
}

void MovieSession::setMuted(bool on) {
    if (on == m_muted)
        return;
    m_muted = on;
    applyVolume();
    emit volumeChanged();
}

void MovieSession::applyVolume() {
    // Before the first sound there is no output; the constructor's callback applies the level when
    // it creates one.
    if (m_sound)
        m_sound->setOutputVolume(outputVolume());
}

int MovieSession::currentFrame() const {
    return m_player.root() ? m_player.root()->currentFrame() : 0;
}

int MovieSession::totalFrames() const {
    return m_player.root() ? m_player.root()->totalFrames() : 0;
}

swf::render::Scene MovieSession::scene() const {
    // m_library exists only after a successful load, so the scene stays empty until then.
    if (!hasMovie() || !m_library)
        return {};
    return moviehost::BuildScene(m_player, *m_library);
}

} // namespace swfplay
