/*
 * Moves bitmap payloads between their stored SWF forms and usable pixel or file data. All zlib
 * inflation goes through inflateZlibPartial, which grows its buffer in steps up to a caller's cap
 * and reports truncation and overflow as flags. inflateZlib turns those flags into errors, and
 * decodeLossless calls the partial form with the exact expected size. decodeLossless and
 * encodeLossless convert between lossless bitmap records and premultiplied 0xAARRGGBB images, and
 * every decoded channel is clamped to its alpha. cleanJpeg and jpegWithTables rebuild one JPEG
 * stream by removing stray end/start marker pairs, and detectImageKind checks a payload's leading
 * signature bytes.
 */
#include "swf/format/bitmaps.h"

#include <algorithm>
#include <cstring>
#include <zlib.h>

namespace swf::format {

Inflated inflateZlibPartial(std::span<const std::uint8_t> data, std::size_t maxSize, std::size_t sizeHint,
                            std::span<const std::uint8_t> prefix) {
    Inflated out;
    z_stream zs{};
    // If zlib cannot start, the result is the prefix alone, flagged truncated.
    if (inflateInit(&zs) != Z_OK) {
        out.truncated = true;
        out.data.assign(prefix.begin(), prefix.end());
        return out;
    }
    // Sizes below count inflated bytes; they follow the prefix in out.data.
    const std::size_t base = prefix.size();
    // The hint comes from the file: trust it only up to a modest first allocation.
    std::size_t capacity = std::min({std::max<std::size_t>(sizeHint, 4096), maxSize, std::size_t(4) << 20});
    // Example of the capacity above: a hint of 0 with maxSize 100 gives 100, while a hint of 10
    // MiB with maxSize 256 MiB starts at 4 MiB and grows later.
    out.data.resize(base + capacity);
    std::copy(prefix.begin(), prefix.end(), out.data.begin());
    std::size_t produced = 0;
    const std::uint8_t *in = data.data();
    std::size_t inLeft = data.size();
    int rc = Z_OK;
    for (;;) {
        if (produced == capacity) {
            // At maxSize, one probe byte tells an exact fit from a longer stream. A filled probe
            // means more data existed, so overflow; an unfilled probe without stream end means
            // truncated. With maxSize 0 this path runs at once.
            if (capacity >= maxSize) {
                // Full: overflow only if the stream has more to give.
                if (rc != Z_STREAM_END) {
                    std::uint8_t probe;
                    zs.next_out = &probe;
                    zs.avail_out = 1;
                    int r2 = inflate(&zs, Z_NO_FLUSH);
                    if (zs.avail_out == 0)
                        out.overflow = true;
                    else if (r2 != Z_STREAM_END)
                        out.truncated = true;
                }
                break;
            }
            // Doubling keeps reallocations few, for example 4096, 8192 and so on, never past
            // maxSize.
            capacity = std::min(maxSize, std::max<std::size_t>(capacity * 2, 4096));
            out.data.resize(base + capacity);
        }
        zs.next_in = const_cast<Bytef *>(in);
        // zlib counts are uInt, so each call gets at most 1 GiB of input or output space, and
        // later passes feed the rest.
        zs.avail_in = static_cast<uInt>(std::min<std::size_t>(inLeft, 1u << 30));
        std::size_t inBefore = zs.avail_in;
        zs.next_out = out.data.data() + base + produced;
        zs.avail_out = static_cast<uInt>(std::min<std::size_t>(capacity - produced, 1u << 30));
        std::size_t outBefore = zs.avail_out;
        rc = inflate(&zs, Z_NO_FLUSH);
        // Progress comes from the counts zlib left unused, which keeps the pointers and totals in
        // step after each call.
        std::size_t consumed = inBefore - zs.avail_in;
        in += consumed;
        inLeft -= consumed;
        produced += outBefore - zs.avail_out;
        if (rc == Z_STREAM_END)
            break;
        // Any error other than Z_BUF_ERROR, which only means no progress was possible, ends
        // decoding with what was produced.
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            out.truncated = true;
            break;
        }
        // Z_BUF_ERROR with output room left means zlib needs input that is not there. With the
        // buffer full instead, the loop goes round and grows it.
        if (rc == Z_BUF_ERROR && inLeft == 0 && zs.avail_out > 0) {
            out.truncated = true; // input exhausted before the end of the stream
            break;
        }
    }
    inflateEnd(&zs);
    // Drops the unfilled tail and keeps the prefix plus the produced bytes.
    out.data.resize(base + produced);
    return out;
}

ParseResult<std::vector<std::uint8_t>> inflateZlib(std::span<const std::uint8_t> data, std::size_t maxSize,
                                                   bool allowTruncated) {
    Inflated r = inflateZlibPartial(data, maxSize);
    // Overflow is an error even when allowTruncated is set, because the output would be cut at
    // maxSize.
    if (r.overflow)
        return ParseError{"inflated data larger than " + std::to_string(maxSize) + " bytes", kNoTag, 0};
    if (r.truncated && !allowTruncated)
        return ParseError{"zlib stream truncated or corrupt", kNoTag, 0};
    return std::move(r.data);
}

std::vector<std::uint8_t> deflateZlib(std::span<const std::uint8_t> data, int level) {
    // compressBound is zlib's worst-case size, so one call suffices, and compress2 writes the real
    // size back. A failure gives an empty vector.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::vector<std::uint8_t> out(size);
    if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), level) != Z_OK)
        return {};
    out.resize(size);
    return out;
}

namespace {

// Clamping each colour to alpha keeps the pixel valid as premultiplied colour: a=128 with r=200
// yields r=128.
std::uint32_t premultipliedPixel(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    r = std::min(r, a);
    g = std::min(g, a);
    b = std::min(b, a);
    return (std::uint32_t(a) << 24) | (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | b;
}

constexpr std::size_t kMaxBitmapBytes = std::size_t(256) << 20;

} // namespace

ParseResult<Image> decodeLossless(const DefineBitsLossless &bm) {
    // code is the tag number reported in errors. Version 2 adds alpha to palette entries and to
    // 32-bit pixels.
    const int code = bm.version >= 2 ? 36 : 20;
    const bool alpha = bm.version >= 2;
    Image img;
    img.width = bm.width;
    img.height = bm.height;
    std::size_t w = bm.width, h = bm.height;
    std::size_t paletteBytes = 0, stride = 0;
    switch (bm.format) {
    case DefineBitsLossless::ColorMapped8:
        // colorTableSize holds entries minus one, so 0 means one entry.
        paletteBytes = (std::size_t(bm.colorTableSize) + 1) * (alpha ? 4 : 3);
        // Rows are padded to a multiple of four bytes: width 5 gives stride 8.
        stride = (w + 3) & ~std::size_t(3);
        break;
    case DefineBitsLossless::Rgb15:
        if (alpha)
            return ParseError{"15-bit format in DefineBitsLossless2", code, 0};
        // Two bytes per pixel with the same padding: width 3 gives 6, rounded to 8.
        stride = (w * 2 + 3) & ~std::size_t(3);
        break;
    case DefineBitsLossless::Rgb32:
        stride = w * 4;
        break;
    default:
        return ParseError{"unknown lossless bitmap format", code, 0};
    }
    std::size_t expected = paletteBytes + stride * h;
    // Both limits are checked before inflating. The second bounds the output pixel buffer at four
    // bytes per pixel.
    if (expected > kMaxBitmapBytes || w * h * 4 > kMaxBitmapBytes)
        return ParseError{"bitmap too large", code, 0};
    // Asking for exactly expected bytes ignores any surplus. A truncated stream is still accepted
    // if it yields every expected byte.
    Inflated raw = inflateZlibPartial(bm.zlibData, expected, expected);
    if (raw.data.size() < expected)
        return ParseError{"bitmap data shorter than its size", code, 0};
    const std::uint8_t *d = raw.data.data();
    img.pixels.resize(w * h);
    for (std::size_t y = 0; y < h; ++y) {
        std::uint32_t *out = img.pixels.data() + y * w;
        if (bm.format == DefineBitsLossless::ColorMapped8) {
            const std::uint8_t *row = d + paletteBytes + y * stride;
            std::size_t entries = std::size_t(bm.colorTableSize) + 1;
            for (std::size_t x = 0; x < w; ++x) {
                std::size_t i = row[x];
                // An index past the palette gives transparent black for version 2 and opaque black
                // otherwise.
                if (i >= entries) {
                    out[x] = alpha ? 0 : 0xFF000000u;
                } else if (alpha) {
                    const std::uint8_t *p = d + i * 4;
                    out[x] = premultipliedPixel(p[3], p[0], p[1], p[2]);
                } else {
                    const std::uint8_t *p = d + i * 3;
                    out[x] = premultipliedPixel(255, p[0], p[1], p[2]);
                }
            }
        } else if (bm.format == DefineBitsLossless::Rgb15) {
            const std::uint8_t *row = d + y * stride;
            for (std::size_t x = 0; x < w; ++x) {
                // Each pixel is 16 bits big-endian: bits 10-14 red, 5-9 green, 0-4 blue.
                unsigned v = (unsigned(row[2 * x]) << 8) | row[2 * x + 1];
                // Scales 0-31 to 0-255 with rounding: 31 gives 255, and 16 gives (4080+15)/31 =
                // 132.
                auto c = [](unsigned c5) { return static_cast<std::uint8_t>((c5 * 255 + 15) / 31); };
                out[x] = premultipliedPixel(255, c((v >> 10) & 31), c((v >> 5) & 31), c(v & 31));
            }
        } else {
            const std::uint8_t *row = d + y * stride;
            for (std::size_t x = 0; x < w; ++x) {
                const std::uint8_t *p = row + 4 * x;
                // Bytes are A, R, G, B. Without alpha the first byte is ignored and the pixel is
                // opaque.
                out[x] = premultipliedPixel(alpha ? p[0] : 255, p[1], p[2], p[3]);
            }
        }
    }
    return img;
}

DefineBitsLossless encodeLossless(std::uint16_t id, const Image &image, bool withAlpha) {
    DefineBitsLossless bm;
    bm.version = withAlpha ? 2 : 1;
    bm.id = id;
    // Rgb32 pixels are four bytes, so rows need no padding.
    bm.format = DefineBitsLossless::Rgb32;
    bm.width = static_cast<std::uint16_t>(image.width);
    bm.height = static_cast<std::uint16_t>(image.height);
    std::vector<std::uint8_t> raw;
    raw.reserve(image.pixels.size() * 4);
    for (std::uint32_t p : image.pixels) {
        // Without alpha the leading byte is written as zero. Channels are copied as given, already
        // premultiplied.
        raw.push_back(withAlpha ? static_cast<std::uint8_t>(p >> 24) : 0);
        raw.push_back(static_cast<std::uint8_t>(p >> 16));
        raw.push_back(static_cast<std::uint8_t>(p >> 8));
        raw.push_back(static_cast<std::uint8_t>(p));
    }
    bm.zlibData = deflateZlib(raw);
    return bm;
}

namespace {
bool isSof(std::uint8_t m) {
    // JPEG SOF markers are C0-CF minus C4 (DHT), C8 (JPG) and CC (DAC), which share that range.
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}
bool startsWithEoiSoi(std::span<const std::uint8_t> d, std::size_t at) {
    return at + 4 <= d.size() && d[at] == 0xFF && d[at + 1] == 0xD9 && d[at + 2] == 0xFF && d[at + 3] == 0xD8;
}
} // namespace

std::vector<std::uint8_t> cleanJpeg(std::span<const std::uint8_t> jpeg) {
    if (startsWithEoiSoi(jpeg, 0))
        jpeg = jpeg.subspan(4);
    std::vector<std::uint8_t> out(jpeg.begin(), jpeg.end());
    // Data that still does not start with SOI is returned unchanged.
    if (out.size() < 2 || out[0] != 0xFF || out[1] != 0xD8)
        return out;
    std::size_t pos = 2;
    // Walks the marker segments after SOI. The scan stops at the first frame or scan header, at a
    // non-marker byte, or when fewer than four bytes remain.
    while (pos + 4 <= out.size() && out[pos] == 0xFF) {
        std::uint8_t m = out[pos + 1];
        if (isSof(m) || m == 0xDA)
            break;
        // Only one EOI/SOI pair inside the header is removed, and the scan ends there.
        if (startsWithEoiSoi(out, pos)) {
            out.erase(out.begin() + static_cast<std::ptrdiff_t>(pos),
                      out.begin() + static_cast<std::ptrdiff_t>(pos + 4));
            break;
        }
        // Standalone markers have no length: SOI and RSTn take two bytes, an FF fill byte takes
        // one.
        if (m == 0xD8 || m == 0xFF || (m >= 0xD0 && m <= 0xD7)) {
            pos += m == 0xFF ? 1 : 2;
            continue;
        }
        // The big-endian length counts its own two bytes but not the marker: FF DB 00 43 advances
        // 2 + 0x43 = 69 bytes.
        pos += 2 + ((std::size_t(out[pos + 2]) << 8) | out[pos + 3]);
    }
    return out;
}

std::vector<std::uint8_t> jpegWithTables(std::span<const std::uint8_t> tables,
                                         std::span<const std::uint8_t> image) {
    if (startsWithEoiSoi(tables, 0))
        tables = tables.subspan(4);
    // Fewer than four bytes cannot hold a table segment, so the tables count as missing.
    if (tables.size() < 4)
        return cleanJpeg(image);
    if (startsWithEoiSoi(image, 0))
        image = image.subspan(4);
    std::vector<std::uint8_t> joined(tables.begin(), tables.end());
    // The tables' trailing EOI and the image's leading SOI are dropped, so the join has a single
    // SOI. cleanJpeg then removes any pair still left inside.
    if (joined.size() >= 2 && joined[joined.size() - 2] == 0xFF && joined.back() == 0xD9)
        joined.resize(joined.size() - 2);
    std::size_t skip = image.size() >= 2 && image[0] == 0xFF && image[1] == 0xD8 ? 2 : 0;
    joined.insert(joined.end(), image.begin() + static_cast<std::ptrdiff_t>(skip), image.end());
    return cleanJpeg(joined);
}

ImageKind detectImageKind(std::span<const std::uint8_t> d) {
    static const std::uint8_t png[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (d.size() >= 8 && std::memcmp(d.data(), png, 8) == 0)
        return ImageKind::Png;
    if (d.size() >= 6 && std::memcmp(d.data(), "GIF8", 4) == 0 && (d[4] == '9' || d[4] == '7') && d[5] == 'a')
        return ImageKind::Gif;
    // FF D9 is accepted too, for payloads that begin with the stray EOI/SOI pair.
    if (d.size() >= 2 && d[0] == 0xFF && (d[1] == 0xD8 || d[1] == 0xD9))
        return ImageKind::Jpeg;
    return ImageKind::Unknown;
}

} // namespace swf::format
