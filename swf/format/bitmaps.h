// Bitmap payload helpers: zlib, lossless pixel conversion, JPEG clean-up. No image codecs here.
#pragma once

#include "swf/format/records.h"
#include "swf/format/types.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace swf::format {

struct Inflated {
    std::vector<std::uint8_t> data;
    bool truncated = false; // the stream ended early or was corrupt; data holds what inflated
    bool overflow = false;  // output reached maxSize; data holds the first maxSize bytes
};
// Inflates a zlib stream up to maxSize bytes; sizeHint only sets the initial reservation. The
// output starts with a copy of prefix (not counted in maxSize).
Inflated inflateZlibPartial(std::span<const std::uint8_t> data, std::size_t maxSize, std::size_t sizeHint = 0,
                            std::span<const std::uint8_t> prefix = {});

// Inflates a zlib stream, producing at most maxSize bytes. A stream that ends early yields what
// inflated cleanly when allowTruncated, an error otherwise.
ParseResult<std::vector<std::uint8_t>> inflateZlib(std::span<const std::uint8_t> data, std::size_t maxSize,
                                                   bool allowTruncated = false);
std::vector<std::uint8_t> deflateZlib(std::span<const std::uint8_t> data, int level = 9);

// Premultiplied pixels, one 32-bit value 0xAARRGGBB per pixel, row-major without padding.
struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint32_t> pixels;
};

// Inflates and converts DefineBitsLossless/2 data in every format (3, 4, 5). Palette indices out
// of range give opaque black (Lossless) or transparent (Lossless2).
ParseResult<Image> decodeLossless(const DefineBitsLossless &bitmap);
// The reverse: builds zlibData (and colorTableSize) for format 5 from premultiplied pixels.
DefineBitsLossless encodeLossless(std::uint16_t id, const Image &image, bool withAlpha);

// Removes a leading FF D9 FF D8 and one such pair before the first SOF marker.
std::vector<std::uint8_t> cleanJpeg(std::span<const std::uint8_t> jpeg);
// DefineBits image: tables (without EOI) + image (without SOI), cleaned. Empty or missing
// tables give the image alone.
std::vector<std::uint8_t> jpegWithTables(std::span<const std::uint8_t> tables,
                                         std::span<const std::uint8_t> image);

enum class ImageKind { Jpeg, Png, Gif, Unknown };
ImageKind detectImageKind(std::span<const std::uint8_t> data);

} // namespace swf::format
