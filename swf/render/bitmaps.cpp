// Bitmap characters to premultiplied QImages: JPEG through Qt's image readers (tables joined,
// the stray EOI/SOI pair removed), JPEG3 alpha planes, lossless pixels from the format library.
#include "swf/render/detail.h"

#include "swf/format/bitmaps.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <algorithm>

namespace swf::render::detail {
namespace {

using namespace swf::format;

constexpr std::size_t kMaxPixels = std::size_t(8192) * 8192;

// Only the reader of the format the bytes declare may see them: letting Qt guess would hand an SVG
// document (which names files) or any other plug-in's format to a decoder.
QImage readImage(std::span<const std::uint8_t> data) {
    const char *kind = nullptr;
    switch (detectImageKind(data)) {
    case ImageKind::Png:
        kind = "PNG";
        break;
    case ImageKind::Gif:
        kind = "GIF";
        break;
    default:
        kind = "JPEG";
        break;
    }
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data.data()),
                                               qsizetype(std::min<std::size_t>(data.size(), INT32_MAX)));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, kind);
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    const QSize size = reader.size();
    if (size.isValid() && std::size_t(size.width()) * std::size_t(size.height()) > kMaxPixels)
        return {};
    QImage img = reader.read();
    if (img.isNull())
        return img;
    // PNG and GIF are not premultiplied in the file; Qt premultiplies on conversion.
    return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage readJpeg(std::span<const std::uint8_t> data) {
    const ImageKind kind = detectImageKind(data);
    if (kind == ImageKind::Png || kind == ImageKind::Gif)
        return readImage(data);
    return readImage(cleanJpeg(data));
}

QImage fromImage(const format::Image &image) {
    if (image.width == 0 || image.height == 0 || std::size_t(image.width) * image.height > kMaxPixels ||
        image.pixels.size() < std::size_t(image.width) * image.height)
        return {};
    QImage img(int(image.width), int(image.height), QImage::Format_ARGB32_Premultiplied);
    for (std::uint32_t y = 0; y < image.height; ++y)
        std::copy_n(image.pixels.data() + std::size_t(y) * image.width, image.width,
                    reinterpret_cast<std::uint32_t *>(img.scanLine(int(y))));
    return img;
}

} // namespace

QImage decodeBitmap(const Tag &definition, const std::vector<std::uint8_t> &jpegTables) {
    if (const auto *b = std::get_if<DefineBits>(&definition)) {
        QImage img = readImage(jpegWithTables(jpegTables, b->jpegData));
        if (img.isNull())
            img = readJpeg(b->jpegData);
        return img;
    }
    if (const auto *b = std::get_if<DefineBitsJpeg2>(&definition))
        return readJpeg(b->imageData);
    if (const auto *b = std::get_if<DefineBitsJpeg3>(&definition)) {
        const bool jpeg = detectImageKind(b->imageData) != ImageKind::Png &&
                          detectImageKind(b->imageData) != ImageKind::Gif;
        QImage img = readJpeg(b->imageData);
        if (img.isNull() || !jpeg || b->alphaData.empty())
            return img;
        const std::size_t n = std::size_t(img.width()) * img.height();
        auto alpha = inflateZlib(b->alphaData, n, true);
        if (!alpha.ok() || alpha->size() != n)
            return img; // opaque
        // The colours are meant to be premultiplied already; clamp them to alpha.
        const std::uint8_t *a = alpha->data();
        for (int y = 0; y < img.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x, ++a) {
                const int al = *a;
                QRgb p = line[x];
                line[x] = qRgba(std::min(qRed(p), al), std::min(qGreen(p), al), std::min(qBlue(p), al), al);
            }
        }
        return img;
    }
    if (const auto *b = std::get_if<DefineBitsLossless>(&definition)) {
        if (std::size_t(b->width) * b->height > kMaxPixels)
            return {};
        auto image = decodeLossless(*b);
        if (!image.ok())
            return {};
        return fromImage(*image);
    }
    return {};
}

} // namespace swf::render::detail
