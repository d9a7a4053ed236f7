// One movie played in the window: the engine, what the renderer needs of it, its sound and its
// frame clock, with play, pause and single steps.
#pragma once

#include "moviehost/soundbridge.h"
#include "swf/display/player.h"
#include "swf/render/scene.h"
#include "swf/sound/player.h"

#include <QObject>
#include <QSize>
#include <QString>
#include <QTimer>

#include <memory>

namespace swfplay {

class MovieSession : public QObject {
    Q_OBJECT
public:
    explicit MovieSession(QObject *parent = nullptr);
    ~MovieSession() override;

    // Replaces the current movie with the file at `path`; on failure the current movie stays and
    // `error` says why. A loaded movie starts playing.
    bool load(const QString &path, QString &error);
    // Movies opened from now on may load files from their own folder (swfplay --allow-local).
    void setAllowLocal(bool on) { m_allowLocal = on; }
    bool hasMovie() const { return m_player.hasMovie(); }
    const QString &path() const { return m_path; }

    bool playing() const { return m_clock.isActive(); }
    void setPlaying(bool on);
    // One frame forward (the frame loop's tick) or back (the root timeline to its previous frame).
    void stepForward();
    void stepBack();

    // The stage in pixels; empty without a movie.
    QSize stageSize() const;
    int currentFrame() const; // from 1, as _currentframe
    int totalFrames() const;
    double frameRate() const { return m_player.frameRate(); }

    swf::render::Scene scene() const;
    swf::display::Player &player() { return m_player; }

signals:
    // A movie file was read and its first frame is about to run (it may still fail to load).
    void loading();
    void loaded();
    // After every frame shown, by the clock, a step or a load.
    void frameShown();
    void traced(const QString &line);
    // Engine messages: a stopped script, a limit hit, an ignored call.
    void logged(const QString &line);
    void playingChanged(bool playing);

private:
    void tick();

    swf::display::Player m_player;
    std::unique_ptr<swf::render::Library> m_library;
    std::unique_ptr<swf::sound::SoundPlayer> m_sound;
    moviehost::SoundBridge m_soundSink;
    QTimer m_clock;
    QString m_path;
    bool m_allowLocal = false;
};

} // namespace swfplay
