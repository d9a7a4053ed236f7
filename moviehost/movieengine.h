#pragma once

#include <QByteArray>
#include <QColor>
#include <QRectF>
#include <QString>
#include <memory>
#include <optional>

class QPainter;

namespace moviehost {

// The reader's system code page: text crosses the control in it, and SWF 5 movies, which carry
// their text as bytes of the player's code page, are read in it.
inline constexpr const char *kSystemCodePage = "GBK";

// What the movie player control needs of a movie engine. Text is UTF-16 here; the control does
// the code-page round trip the reader expects.
class MovieEngine {
public:
    virtual ~MovieEngine() = default;

    // Replaces the current movie; on failure the current movie stays and `error` says why.
    virtual bool load(const QByteArray &bytes, QString &error) = 0;
    virtual void unload() = 0;
    virtual bool hasMovie() const = 0;

    // nullopt is a failure; an undefined variable is an empty text.
    virtual std::optional<QString> getVariable(const QString &path) = 0;
    // Runs the target frame's scripts before returning; a missing target or frame does nothing.
    virtual void gotoFrame(const QString &target, int frame) = 0;
    // nullopt when the target does not exist or the property is unknown.
    virtual std::optional<QString> getProperty(const QString &target, int property) = 0;

    // Frames per second of the current movie (0 when none).
    virtual double frameRate() const = 0;
    // Plays one frame; true when the picture may have changed.
    virtual bool advance() = 0;
    // True when something changed since the last paint (gotos, loads).
    virtual bool needsRepaint() const = 0;
    // Draws the movie into `viewport` scaled with "show all", with `background` in place of the
    // movie's own background colour.
    virtual void paint(QPainter &painter, const QRectF &viewport, const QColor &background) = 0;
    // Stops every sound at once.
    virtual void stopSounds() {}
    // Some sound of the movie is playing (or decoded and dropped without a device).
    virtual bool soundPlaying() const { return false; }
};

// The engine the control makes when none is given.
std::unique_ptr<MovieEngine> CreateDefaultEngine();

} // namespace moviehost
