// The SWF engine behind the movie player control.
#include "moviehost/movieengine.h"
#include "moviehost/scenebuilder.h"

#include "moviehost/soundbridge.h"
#include "swf/display/player.h"
#include "swf/render/renderer.h"
#include "swf/sound/player.h"

#include <QDebug>
#include <QImage>
#include <QPainter>

#include <cmath>

namespace moviehost {

namespace {

class SwfEngine : public MovieEngine {
public:
    SwfEngine() {
        m_player.setTraceHandler([](const std::string &) {});
        m_player.codePage = swf::format::CodePage::named(kSystemCodePage).value_or(swf::format::CodePage());
        // Fields measure their text with the fonts the renderer draws it in.
        m_player.setTextMeasure(deviceTextMeasure());
        m_player.setLineHeight(deviceLineHeight());
        m_player.setLogHandler(
            [](const std::string &line) { qDebug().noquote() << "movie:" << QString::fromStdString(line); });
        // The audio output opens with the first sound; without a device sound is decoded and
        // dropped in step with the clock.
        m_soundSink = std::make_unique<SoundBridge>([this] {
            m_sound = std::make_unique<swf::sound::SoundPlayer>(
                swf::sound::SoundPlayer::Output::Device, [](const std::string &line) {
                    qDebug().noquote() << "sound:" << QString::fromStdString(line);
                });
            return m_sound.get();
        });
        m_player.setSoundSink(m_soundSink.get());
    }

    bool load(const QByteArray &bytes, QString &error) override {
        std::string why;
        const auto *data = reinterpret_cast<const std::uint8_t *>(bytes.constData());
        if (!m_player.load(std::span<const std::uint8_t>(data, static_cast<size_t>(bytes.size())), why)) {
            error = QString::fromStdString(why);
            return false;
        }
        m_library = std::make_unique<swf::render::Library>(m_player.version(), m_player.codePage);
        if (const auto *parsed = m_player.parsedMovie())
            m_library->addMovie(*parsed);
        m_player.takeChanged();
        m_scene = BuildScene(m_player, *m_library);
        m_frameValid = false;
        m_dirty = true;
        return true;
    }
    void unload() override {
        m_player.unload();
        m_library.reset();
        m_scene = {};
        m_frame = {};
        m_frameValid = false;
        m_dirty = true;
    }
    bool hasMovie() const override { return m_player.hasMovie(); }

    std::optional<QString> getVariable(const QString &path) override {
        auto v = m_player.getVariable(path.toStdString());
        noteChanges();
        if (!v)
            return std::nullopt;
        return QString::fromStdString(*v);
    }
    void gotoFrame(const QString &target, int frame) override {
        m_player.gotoFrame(target.toStdString(), frame);
        noteChanges();
    }
    std::optional<QString> getProperty(const QString &target, int property) override {
        auto v = m_player.getProperty(target.toStdString(), property);
        if (!v)
            return std::nullopt;
        return QString::fromStdString(*v);
    }
    double frameRate() const override { return m_player.frameRate(); }
    bool advance() override {
        if (!m_player.hasMovie())
            return false;
        m_player.advance();
        noteChanges();
        return m_dirty;
    }
    bool needsRepaint() const override { return m_dirty; }
    void stopSounds() override { m_player.stopSounds(); }
    bool soundPlaying() const override { return m_sound && !m_sound->idle(); }
    // The picture is kept as an image at the device's pixel ratio and drawn again as long as the
    // scene, the size and the settings stay the same (exposes and still frames cost a copy).
    void paint(QPainter &painter, const QRectF &viewport, const QColor &background) override {
        m_dirty = false;
        if (!m_library || !m_player.hasMovie())
            return;
        // Device pixels per unit: the painter's scale (a widget redirected into an image paints
        // at the image's ratio, not its screen's).
        const QTransform toDevice = painter.deviceTransform();
        const qreal dpr = toDevice.type() <= QTransform::TxScale && toDevice.m11() > 0 ? toDevice.m11()
                          : painter.device() ? painter.device()->devicePixelRatioF()
                                             : 1.0;
        const QSize pixels(static_cast<int>(std::ceil(viewport.width() * dpr)),
                           static_cast<int>(std::ceil(viewport.height() * dpr)));
        const bool antialias = painter.testRenderHint(QPainter::Antialiasing);
        if (!m_frameValid || m_frame.size() != pixels || m_frame.devicePixelRatio() != dpr ||
            m_frameBackground != background || m_frameAntialias != antialias) {
            m_scene.background = {static_cast<std::uint8_t>(background.red()),
                                  static_cast<std::uint8_t>(background.green()),
                                  static_cast<std::uint8_t>(background.blue()), 255};
            swf::render::RenderOptions options;
            options.outside = background;
            options.antialias = antialias;
            if (m_frame.size() != pixels)
                m_frame = QImage(pixels, QImage::Format_RGB32);
            m_frame.setDevicePixelRatio(dpr);
            swf::render::renderInto(m_frame, m_scene, options);
            m_frameValid = true;
            m_frameBackground = background;
            m_frameAntialias = antialias;
        }
        painter.drawImage(viewport.topLeft(), m_frame);
    }

private:
    // The player reports changes broadly (a one-frame timeline looping, a property set to its
    // value); the picture changed only when the scene did.
    void noteChanges() {
        if (!m_player.takeChanged())
            return;
        if (!m_library) {
            m_dirty = true;
            return;
        }
        swf::render::Scene next = BuildScene(m_player, *m_library);
        next.background = m_scene.background; // the control's colour, set when painting
        if (next == m_scene)
            return;
        m_scene = std::move(next);
        m_frameValid = false;
        m_dirty = true;
    }

    // Declared before the player, which tells the sink when its movie goes.
    std::unique_ptr<swf::sound::SoundPlayer> m_sound;
    std::unique_ptr<SoundBridge> m_soundSink;
    swf::display::Player m_player;
    std::unique_ptr<swf::render::Library> m_library;
    swf::render::Scene m_scene; // what the movie shows now
    QImage m_frame;             // m_scene painted, when m_frameValid
    bool m_frameValid = false;
    QColor m_frameBackground;
    bool m_frameAntialias = true;
    bool m_dirty = true;
};

} // namespace

std::unique_ptr<MovieEngine> CreateDefaultEngine() {
    return std::make_unique<SwfEngine>();
}

} // namespace moviehost
