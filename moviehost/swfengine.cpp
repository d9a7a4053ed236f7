// The SWF engine behind the movie player control.
#if defined(TOVALY_HAVE_SWF_DISPLAY) && defined(TOVALY_HAVE_SWF_RENDER)
#include "moviehost/movieengine.h"
#include "moviehost/scenebuilder.h"

#include "swf/display/player.h"
#include "swf/render/renderer.h"

#include <QDebug>
#include <QPainter>

namespace moviehost {

namespace {

class SwfEngine : public MovieEngine {
public:
    SwfEngine()
    {
        m_player.setTraceHandler([](const std::string &) {});
        m_player.setLogHandler([](const std::string &line) { qDebug().noquote() << "movie:" << QString::fromStdString(line); });
    }

    bool load(const QByteArray &bytes, QString &error) override
    {
        std::string why;
        const auto *data = reinterpret_cast<const std::uint8_t *>(bytes.constData());
        if (!m_player.load(std::span<const std::uint8_t>(data, static_cast<size_t>(bytes.size())), why)) {
            error = QString::fromStdString(why);
            return false;
        }
        m_library = std::make_unique<swf::render::Library>(m_player.version());
        if (const auto *parsed = m_player.parsedMovie())
            m_library->addMovie(*parsed);
        m_dirty = true;
        return true;
    }
    void unload() override
    {
        m_player.unload();
        m_library.reset();
        m_dirty = true;
    }
    bool hasMovie() const override { return m_player.hasMovie(); }

    std::optional<QString> getVariable(const QString &path) override
    {
        auto v = m_player.getVariable(path.toStdString());
        noteChanges();
        if (!v)
            return std::nullopt;
        return QString::fromStdString(*v);
    }
    void gotoFrame(const QString &target, int frame) override
    {
        m_player.gotoFrame(target.toStdString(), frame);
        noteChanges();
    }
    std::optional<QString> getProperty(const QString &target, int property) override
    {
        auto v = m_player.getProperty(target.toStdString(), property);
        if (!v)
            return std::nullopt;
        return QString::fromStdString(*v);
    }
    double frameRate() const override { return m_player.frameRate(); }
    bool advance() override
    {
        if (!m_player.hasMovie())
            return false;
        m_player.advance();
        noteChanges();
        return m_dirty;
    }
    bool needsRepaint() const override { return m_dirty; }
    void paint(QPainter &painter, const QRectF &viewport, const QColor &background) override
    {
        m_dirty = false;
        if (!m_library || !m_player.hasMovie())
            return;
        m_scene = BuildScene(m_player, *m_library);
        swf::render::RenderOptions options;
        m_scene.background = {static_cast<std::uint8_t>(background.red()), static_cast<std::uint8_t>(background.green()),
                              static_cast<std::uint8_t>(background.blue()), 255};
        options.outside = background;
        options.antialias = painter.testRenderHint(QPainter::Antialiasing);
        swf::render::render(painter, m_scene, viewport, options);
    }

private:
    void noteChanges()
    {
        if (m_player.takeChanged())
            m_dirty = true;
    }

    swf::display::Player m_player;
    std::unique_ptr<swf::render::Library> m_library;
    swf::render::Scene m_scene;
    bool m_dirty = true;
};

} // namespace

std::unique_ptr<MovieEngine> CreateDefaultEngine() { return std::make_unique<SwfEngine>(); }

} // namespace moviehost

#endif
