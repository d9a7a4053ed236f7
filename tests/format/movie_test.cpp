// Whole movies: the reference example byte for byte, compressed movies, and round trips of
// movies built with the fixtures.
#include "fixtures/movie_builder.h"
#include "format/example_movie.h"

#include "swf/format/bitmaps.h"
#include "swf/format/movie.h"

#include <gtest/gtest.h>

namespace sf = swf::format;

TEST(FormatMovie, ParsesTheExampleMovie) {
    // fileLength 324 is 0x144: the End tag at 0x142 plus its two bytes. The codes follow the
    // offsets in example_movie.h, so tags[4] is the DefineSprite and tags[7] the third
    // PlaceObject2.
    auto m = sf::parseMovie(testdata::exampleMovie());
    ASSERT_TRUE(m.ok()) << m.error().what;
    EXPECT_EQ(m->header.compression, sf::Compression::None);
    EXPECT_EQ(m->header.version, 6);
    EXPECT_EQ(m->header.fileLength, 324u);
    EXPECT_EQ(m->header.frameSize, (sf::Rect{0, 8000, 0, 6000}));
    EXPECT_EQ(m->header.frameRateFps(), 12.0);
    EXPECT_EQ(m->header.frameCount, 1);
    EXPECT_TRUE(m->warnings.empty());
    std::vector<std::uint16_t> codes;
    for (const auto &t : m->tags)
        codes.push_back(sf::tagCode(t));
    EXPECT_EQ(codes, (std::vector<std::uint16_t>{9, 2, 48, 37, 39, 26, 26, 26, 1, 0}));
    const auto &sprite = std::get<sf::DefineSprite>(m->tags[4]);
    EXPECT_EQ(sprite.frameCount, 3);
    EXPECT_EQ(std::get<sf::PlaceObject2>(m->tags[7]).name, "pages");
}

TEST(FormatMovie, WritesTheExampleMovieBackByteForByte) {
    auto m = sf::parseMovie(testdata::exampleMovie());
    ASSERT_TRUE(m.ok());
    // Writing uncompressed must give back the input exactly, so the parsed form may not drop or
    // alter anything the example holds.
    EXPECT_EQ(sf::writeMovie(*m, false), testdata::exampleMovie());
}

TEST(FormatMovie, CompressedMovieInflatesToTheSameBytes) {
    auto m = sf::parseMovie(testdata::exampleMovie());
    ASSERT_TRUE(m.ok());
    auto cws = sf::writeMovie(*m, true);
    ASSERT_GT(cws.size(), 8u);
    // After the signature and version 6, the length 0x44, 0x01, 0x00, 0x00 reads little-endian as
    // 0x144 = 324. That is the uncompressed size, not the compressed one.
    EXPECT_EQ(std::vector<std::uint8_t>(cws.begin(), cws.begin() + 8),
              (std::vector<std::uint8_t>{'C', 'W', 'S', 6, 0x44, 0x01, 0x00, 0x00}));
    auto raw = sf::uncompressMovie(cws);
    ASSERT_TRUE(raw.ok());
    EXPECT_EQ(*raw, testdata::exampleMovie());
    auto back = sf::parseMovie(cws);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->header.compression, sf::Compression::Zlib);
    EXPECT_TRUE(back->tags == m->tags);
}

namespace {

// A movie touching every kind of record the builder offers, plus a few added by hand.
fixtures::MovieBuilder richMovie(int version) {
    using namespace fixtures;
    // The round-trip test calls this twice, once for bytes and once for the expected tags, so
    // equal calls must build equal tags.
    MovieBuilder b(version, 550, 400, 29.97);
    b.background(rgb(0x336699));
    auto rect = b.rectangle({0, 2000, 0, 1000}, solidFill(rgb(0xFF0000)), line(40, rgb(0x000000)));
    auto grad = b.rectangle({-500, 500, -500, 500},
                            linearGradient({{0, rgba(0xFF000080)}, {255, rgba(0x0000FFFF)}}, scaled(0.05)));
    auto pixels = std::vector<std::uint32_t>{0xFFFF0000, 0x80008000, 0x00000000, 0xFF0000FF};
    auto bmp = b.bitmap(2, 2, pixels, true);
    auto filled = b.circle(0, 0, 800, bitmapFill(bmp), line(20, rgba(0x00FF0080)));
    auto font = b.embeddedFont("Lesson", u"Helo 中文");
    auto device = b.deviceFont("_sans");
    auto text = b.staticText(font, u"Hello 中文", 240, rgb(0x112233), 0, 200);
    EditTextOptions eo;
    eo.fontId = device;
    eo.variableName = "caption";
    eo.initialText = version >= 6 ? "Seite \xE4\xB8\xAD" : "Seite \xC3\xBC";
    eo.border = true;
    auto field = b.editText(eo);
    SpriteBuilder s;
    s.place(1, rect, sf::Matrix::translation(10, 10), "box").doAction({0x07, 0x00}).showFrame();
    s.move(1, scaled(2.0, 100, 100)).frameLabel("two").showFrame();
    s.remove(1).showFrame();
    auto sprite = b.sprite(s);
    b.frameLabel("start");
    b.place(1, rect).place(2, grad, scaled(1.5, 3000, 3000)).place(3, filled).place(4, text);
    b.place(5, field, sf::Matrix::translation(400, 2000)).place(6, sprite, {}, "clip");
    b.doAction({0x96, 0x04, 0x00, 0x00, 'h', 'i', 0x00, 0x26, 0x00});
    b.showFrame();
    b.move(2, scaled(0.5)).showFrame();
    return b;
}

// Index and code of the first differing tag, for readable failures.
std::string firstDifference(const std::vector<sf::Tag> &a, const std::vector<sf::Tag> &b) {
    // Compares up to the shorter list. "none" means the lists are equal, and "tag count" means one
    // is a prefix of the other. The code reported comes from a.
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (!(a[i] == b[i]))
            return "tag " + std::to_string(i) + " code " + std::to_string(sf::tagCode(a[i]));
    return a.size() == b.size() ? "none" : "tag count";
}

} // namespace

TEST(FormatMovie, BuiltMoviesRoundTrip) {
    // Eight runs. frameCount is 2 from the two root ShowFrames. The parsed tags must equal the
    // builder's own, and a second write and parse may change neither the tags nor the frame size
    // and rate.
    for (int version : {4, 5, 6, 8}) {
        for (bool compress : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "version " << version << " compressed " << compress);
            auto bytes = richMovie(version).bytes(compress);
            auto m = sf::parseMovie(bytes);
            ASSERT_TRUE(m.ok()) << m.error().what << " at " << m.error().offset;
            EXPECT_TRUE(m->warnings.empty());
            EXPECT_EQ(m->header.frameCount, 2);
            auto expected = richMovie(version).movie().tags;
            EXPECT_TRUE(m->tags == expected) << firstDifference(m->tags, expected);
            auto again = sf::parseMovie(sf::writeMovie(*m, compress));
            ASSERT_TRUE(again.ok());
            EXPECT_TRUE(again->tags == m->tags);
            EXPECT_EQ(again->header.frameSize, m->header.frameSize);
            EXPECT_EQ(again->header.frameRate, m->header.frameRate);
        }
    }
}

TEST(FormatMovie, FixtureShapesCloseAndBitmapsDecode) {
    fixtures::MovieBuilder b;
    // The bitmap is defined first, so it gets id 1 and sits at tags[0], with the circle's shape at
    // tags[1].
    auto bmp = b.bitmap(2, 1, {0xFF102030, 0x40101010}, true);
    b.circle(100, 100, 1000, fixtures::solidFill(fixtures::rgb(0xFF)));
    auto m = sf::parseMovie(b.bytes());
    ASSERT_TRUE(m.ok());
    auto image = sf::decodeLossless(std::get<sf::DefineBitsLossless>(m->tags[0]));
    ASSERT_TRUE(image.ok());
    EXPECT_EQ(image->pixels, (std::vector<std::uint32_t>{0xFF102030, 0x40101010}));
    EXPECT_EQ(bmp, 1);
    // The circle's edges return to the start point.
    const auto &shape = std::get<sf::DefineShape>(m->tags[1]).shape;
    // Adds the control and anchor deltas of each curved edge in 64 bits. Straight edges are left
    // out, so a zero sum means the curves alone close the outline.
    std::int64_t x = 0, y = 0;
    for (const auto &r : shape.records) {
        if (auto *c = std::get_if<sf::CurvedEdgeRecord>(&r)) {
            x += c->controlDeltaX + c->anchorDeltaX;
            y += c->controlDeltaY + c->anchorDeltaY;
        }
    }
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

TEST(FormatMovie, ToleratesAuthoringToolHabits) {
    using Bytes = std::vector<std::uint8_t>;
    const Bytes &ex = testdata::exampleMovie();
    struct Case {
        const char *name;
        Bytes file;
        std::size_t tags;
        bool warned;
    };
    // Dropping the last two bytes removes the End tag at 0x142, leaving nine tags and a warning.
    Bytes noEnd(ex.begin(), ex.end() - 2);
    Bytes overrun = noEnd;
    // Last tag (ShowFrame) claims 10 bytes that are not there.
    overrun[overrun.size() - 2] = 0x4A;
    // 0x14 is where the first tag starts, so these keep only the header. longShort adds a tag with
    // a long header on a short body. padded adds a short header whose length covers two unused
    // bytes. Each then ends with End, for two tags and no warning.
    Bytes longShort(ex.begin(), ex.begin() + 0x14);
    longShort.insert(longShort.end(), {0x7F, 0x02, 0x03, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00});
    Bytes padded(ex.begin(), ex.begin() + 0x14);
    padded.insert(padded.end(), {0x45, 0x02, 0xFF, 0xFF, 0xFF, 0xAA, 0xBB, 0x00, 0x00}); // 2 trailing bytes
    // Bytes after End and a wrong length field are both accepted silently, with all ten tags.
    Bytes trailing = ex;
    trailing.insert(trailing.end(), {1, 2, 3});
    Bytes wrongLength = ex;
    wrongLength[4] = 0x10;
    auto cws = sf::writeMovie(*sf::parseMovie(ex), true);
    // Cutting 30 bytes from the compressed stream leaves it only partly readable, so the check is
    // just an error or warnings. A CWS marked version 5 still parses all ten tags with no warning.
    Bytes cwsTruncated(cws.begin(), cws.end() - 30);
    Bytes cwsOld = cws;
    cwsOld[3] = 5;
    std::vector<Case> cases = {
        {"missing End tag", noEnd, 9, true},
        {"last tag overruns the file", overrun, 9, true},
        {"long header on a short tag", longShort, 2, false},
        {"tag with trailing padding", padded, 2, false},
        {"bytes after End", trailing, 10, false},
        {"wrong file length", wrongLength, 10, false},
        {"truncated zlib stream", cwsTruncated, 0, true},
        {"CWS below version 6", cwsOld, 10, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto m = sf::parseMovie(c.file);
        if (c.tags == 0) { // only partly readable: an error or warnings, never silence
            EXPECT_TRUE(!m.ok() || !m->warnings.empty());
            continue;
        }
        ASSERT_TRUE(m.ok()) << m.error().what;
        EXPECT_EQ(m->tags.size(), c.tags);
        EXPECT_EQ(!m->warnings.empty(), c.warned);
    }
}

TEST(FormatMovie, LenientParsingKeepsMalformedTags) {
    fixtures::MovieBuilder b;
    // The four body bytes under code 2 are rejected strictly as a short DefineShape. Leniently the
    // tag is kept as a MalformedTag with its code and error, and one warning is given. Writing the
    // movie then reproduces the input, so the bad tag keeps its body.
    b.add(sf::UnknownTag{2, {0x01, 0x00, 0x00, 0x07}}); // DefineShape cut short
    b.showFrame();
    auto bytes = b.bytes();
    EXPECT_FALSE(sf::parseMovie(bytes).ok());
    sf::ParseOptions lenient;
    lenient.lenient = true;
    auto m = sf::parseMovie(bytes, lenient);
    ASSERT_TRUE(m.ok());
    ASSERT_EQ(m->tags.size(), 3u);
    const auto *bad = std::get_if<sf::MalformedTag>(&m->tags[0]);
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(bad->code, 2);
    EXPECT_EQ(bad->error.tagCode, 2);
    EXPECT_EQ(m->warnings.size(), 1u);
    EXPECT_EQ(sf::writeMovie(*m, false), bytes);
}
