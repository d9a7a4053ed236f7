// Drawing a Scene with QPainter.
#pragma once

#include "swf/render/scene.h"

#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QSize>
#include <QTransform>

#include <string>
#include <string_view>

namespace swf::render {

struct RenderOptions {
    QColor outside = Qt::black; // the whole viewport first, then the stage over it
    bool antialias = true;      // quality "High"
};

// Stage twips to painter coordinates for "ShowAll": the whole stage, aspect kept, centred.
QTransform stageTransform(const format::Rect &frameSize, const QRectF &viewport);

// Paints the viewport (painter coordinates; device pixel ratio is the painter's business) in
// options.outside, then the stage in its background colour and the scene's items over it.
// The painter's state is restored on return.
void render(QPainter &painter, const Scene &scene, const QRectF &viewport, const RenderOptions &options = {});

// Paints the scene over the whole of image (device independent size: size / devicePixelRatio).
// The painting runs on a thread of Qt's global thread pool while the caller waits: there Qt's
// raster engine fills spans itself instead of handing every large batch of spans to the pool
// and waiting for it, which costs more than the fills on a few shared cores.
void renderInto(QImage &image, const Scene &scene, const RenderOptions &options = {});

// The scene as an image of size pixels (times dpr device pixels), for PNG output and tests.
QImage renderImage(const Scene &scene, QSize size, qreal dpr = 1.0, const RenderOptions &options = {});

// The width in pixels of one line of device text as fields draw it, for the engine's measures.
double deviceLineWidth(const std::string &face, double sizePx, bool bold, bool italic,
                       std::u16string_view line);
// The height in pixels of one line of device text (ascent and descent) as fields lay it out.
double deviceLineHeight(const std::string &face, double sizePx, bool bold, bool italic);

} // namespace swf::render
