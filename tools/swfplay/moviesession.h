// One movie played in the window: the engine, what the renderer needs of it, its sound and its
// frame clock, with play, pause and single steps.
#pragma once

#include "moviehost/soundbridge.h"
#include "swf/display/player.h"
#include "swf/render/scene.h"
#include "swf/sound/player.h"

#include <QImage>
#include <QObject>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>

namespace swfplay {

class MovieSession : public QObject {
    Q_OBJECT
public:
    explicit MovieSession(QObject *parent = nullptr);
    ~MovieSession() override;

    // Replaces the current movie with the file at `path`; on failure the current movie stays (its
    // trace output too) and `error` says why. A loaded movie starts playing.
    bool load(const QString &path, QString &error);
    // What is wrong with the movie playing (truncated, tags that could not be read); empty when
    // it is whole.
    const QString &damage() const { return m_damage; }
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
    // The stage rectangle in twips; empty without a movie.
    QRectF stageTwips() const;
    int currentFrame() const; // from 1, as _currentframe
    int totalFrames() const;
    double frameRate() const { return m_player.frameRate(); }

    swf::render::Scene scene() const;
    swf::display::Player &player() { return m_player; }
    // The movie's drawable characters; nullptr without a movie.
    const swf::render::Library *library() const { return m_library.get(); }
    // The frame shown now at the stage's own size.
    QImage frameImage() const;
    // A variable set by the user while paused; the stage and the tree follow.
    bool setVariable(const QString &path, const QString &value);

    // Sound: 0 to 100 percent of the movie's own level; muting keeps the volume for later.
    void setVolume(int percent);
    int volume() const { return m_volume; }
    void setMuted(bool on);
    bool muted() const { return m_muted; }
    // The factor the output plays at now (0 while muted).
    double outputVolume() const { return m_muted ? 0.0 : m_volume / 100.0; }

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
    void volumeChanged();

private:
    void tick();
    void applyVolume();

    swf::display::Player m_player;
    std::unique_ptr<swf::render::Library> m_library;
    std::unique_ptr<swf::sound::SoundPlayer> m_sound;
    moviehost::SoundBridge m_soundSink;
    QTimer m_clock;
    QString m_path;
    QString m_damage;
    bool m_allowLocal = false;
    // Trace lines of a load are held until it succeeds: a failed one leaves the panel alone.
    bool m_holdTraces = false;
    QStringList m_heldTraces;
    int m_volume = 100;
    bool m_muted = false;
};

} // namespace swfplay
