/*
 * Supplies a fallback MovieEngine: load fails with an error text, and every query reports no
 * movie, no value, a zero frame rate and nothing to paint.
 */
#include "moviehost/movieengine.h"

#include <QPainter>

namespace moviehost {

namespace {

// Stands in while no SWF engine is linked: refuses every movie.
class NoEngine : public MovieEngine {
public:
    bool load(const QByteArray &, QString &error) override
    {
        error = QStringLiteral("没有可用的影片引擎");
        return false;
    }
    void unload() override {}
    bool hasMovie() const override { return false; }
    std::optional<QString> getVariable(const QString &) override { return std::nullopt; }
    void gotoFrame(const QString &, int) override {}
    std::optional<QString> getProperty(const QString &, int) override { return std::nullopt; }
    double frameRate() const override { return 0; }
    bool advance() override { return false; }
    bool needsRepaint() const override { return false; }
    void paint(QPainter &, const QRectF &, const QColor &) override {}
};

} // namespace

#if !(defined(TOVALY_HAVE_SWF_DISPLAY) && defined(TOVALY_HAVE_SWF_RENDER))
// Built only when TOVALY_HAVE_SWF_DISPLAY and TOVALY_HAVE_SWF_RENDER are not both defined; each
// call returns a new NoEngine owned by the caller.
std::unique_ptr<MovieEngine> CreateDefaultEngine() { return std::make_unique<NoEngine>(); }
#endif

} // namespace moviehost
