/*
 * Tests the bitmap helpers in swf::format. The lossless cases build the inflated data by hand,
 * deflate it with deflateZlib, and decode it per format. Further tests encode and decode back,
 * repair JPEG markers, merge JPEG tables, sniff the image kind, and inflate under a size cap. Each
 * lossless case also checks that a zlib stream cut in half is refused, not decoded in part.
 */
#include "swf/format/bitmaps.h"

#include <gtest/gtest.h>

namespace sf = swf::format;
using Bytes = std::vector<std::uint8_t>;

TEST(FormatBitmaps, DecodesEveryLosslessFormat) {
    struct Case {
        const char *name;
        std::uint8_t version, format;
        std::uint16_t width, height;
        std::uint8_t colorTableSize;
        Bytes raw; // inflated data
        std::vector<std::uint32_t> pixels;
    };
    // In the first case colorTableSize 1 means a two-entry palette of six bytes. Each row of two
    // index bytes is padded to four, and index 7 lies past the palette and decodes to opaque
    // black. The second case pads rows of one index byte to four as well. In the last case red
    // 0xFF is above alpha 0x10 and comes out as 0x10.
    std::vector<Case> cases = {
        {"palette RGB, padded rows, index out of range",
         1,
         3,
         2,
         2,
         1,
         {0xFF, 0, 0, 0, 0, 0xFF, /*rows*/ 0, 1, 0, 0, 1, 7, 0, 0},
         {0xFFFF0000, 0xFF0000FF, 0xFF0000FF, 0xFF000000}},
        {"palette RGBA premultiplied, index out of range",
         2,
         3,
         1,
         2,
         0,
         {0x40, 0x20, 0x10, 0x80, /*rows*/ 0, 0, 0, 0, 3, 0, 0, 0},
         {0x80402010, 0x00000000}},
        {"PIX15 big-endian", 1, 4, 1, 1, 0, {0x7C, 0x1F, 0, 0}, {0xFFFF00FF}},
        {"PIX24 ignores the reserved byte",
         1,
         5,
         2,
         1,
         0,
         {0x12, 1, 2, 3, 0, 4, 5, 6},
         {0xFF010203, 0xFF040506}},
        {"ARGB clamps colour to alpha", 2, 5, 1, 1, 0, {0x10, 0xFF, 0x08, 0x20}, {0x10100810}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sf::DefineBitsLossless bm{
            c.version, 1, c.format, c.width, c.height, c.colorTableSize, sf::deflateZlib(c.raw)};
        auto img = sf::decodeLossless(bm);
        ASSERT_TRUE(img.ok()) << img.error().what;
        EXPECT_EQ(img->pixels, c.pixels);
        bm.zlibData.resize(bm.zlibData.size() / 2);
        EXPECT_FALSE(sf::decodeLossless(bm).ok());
    }
    // Format 4 decodes with version 1 above, but is refused when the tag is version 2.
    EXPECT_FALSE(sf::decodeLossless({2, 1, 4, 1, 1, 0, sf::deflateZlib(Bytes{0, 0, 0, 0})}).ok());
}

TEST(FormatBitmaps, EncodeLosslessIsTheInverse) {
    // Every colour channel here is at most its alpha, so the clamp seen in the ARGB case changes
    // nothing and decoding returns the same pixels.
    sf::Image img{3, 1, {0xFF000000, 0x80402010, 0x00000000}};
    auto img2 = sf::decodeLossless(sf::encodeLossless(9, img, true));
    ASSERT_TRUE(img2.ok());
    EXPECT_EQ(img2->pixels, img.pixels);
}

TEST(FormatBitmaps, JpegMarkerCleanUp) {
    const Bytes soi = {0xFF, 0xD8}, eoi = {0xFF, 0xD9};
    const Bytes dqt = {0xFF, 0xDB, 0x00, 0x03, 0x01};
    const Bytes sof = {0xFF, 0xC0, 0x00, 0x02};
    auto join = [](std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const auto &p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    Bytes clean = join({soi, dqt, sof, eoi});
    // A stray EOI before SOI and a doubled SOI are dropped. In the next line the EOI and SOI
    // between the table and frame segments are removed, joining them into one stream.
    EXPECT_EQ(sf::cleanJpeg(join({eoi, soi, soi, dqt, sof, eoi})), clean);
    EXPECT_EQ(sf::cleanJpeg(join({soi, dqt, eoi, soi, sof, eoi})), clean);
    EXPECT_EQ(sf::cleanJpeg(clean), clean);
    // Tables without EOI + image without SOI.
    EXPECT_EQ(sf::jpegWithTables(join({soi, dqt, eoi}), join({soi, sof, eoi})), clean);
    // Empty tables leave the image as it is.
    EXPECT_EQ(sf::jpegWithTables({}, clean), clean);
    EXPECT_EQ(sf::detectImageKind(clean), sf::ImageKind::Jpeg);
    EXPECT_EQ(sf::detectImageKind(Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}), sf::ImageKind::Png);
    EXPECT_EQ(sf::detectImageKind(Bytes{'G', 'I', 'F', '8', '9', 'a'}), sf::ImageKind::Gif);
    EXPECT_EQ(sf::cleanJpeg(Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0xFF, 0xFF}).size(), 6u); // bogus length: unchanged
}

TEST(FormatBitmaps, InflateLimits) {
    Bytes data(10000, 7);
    Bytes z = sf::deflateZlib(data);
    // The cap is inclusive: exactly 10000 bytes inflate under a cap of 10000 and fail under 9999.
    EXPECT_EQ(*sf::inflateZlib(z, 10000), data);
    EXPECT_FALSE(sf::inflateZlib(z, 9999).ok());
    // Dropping the last four bytes removes the zlib Adler-32 trailer. Strict inflation refuses
    // that, while passing true accepts the data already inflated.
    Bytes cut(z.begin(), z.end() - 4);
    EXPECT_FALSE(sf::inflateZlib(cut, 20000).ok());
    EXPECT_TRUE(sf::inflateZlib(cut, 20000, true).ok());
}
