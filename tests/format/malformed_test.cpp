// Malformed input must give an error result (or, where a player tolerates the defect, a warning),
// never a crash, a hang or undefined behaviour. Run under ASan and UBSan.
#include "fixtures/movie_builder.h"
#include "format/example_movie.h"

#include "swf/format/bitmaps.h"
#include "swf/format/movie.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace sf = swf::format;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Thirteen bytes, with the version from the argument as the fourth, so the first tag that
// movieWith adds starts at offset 13.
Bytes header(int version = 6) {
    return {'F', 'W', 'S', static_cast<std::uint8_t>(version), 0, 0, 0, 0, 0x00, 0x00, 0x0C, 0x01, 0x00};
}

// Puts the supplied tags between the fixed header and a fixed four-byte tail, so only those tag
// bytes differ from case to case.
Bytes movieWith(const Bytes &tags, int version = 6) {
    Bytes m = header(version);
    m.insert(m.end(), tags.begin(), tags.end());
    m.insert(m.end(), {0x40, 0x00, 0x00, 0x00});
    return m;
}

// Passes true to appendTag, which gives the six-byte header the error-offset test counts on: a tag
// at 13 has its body at 19.
Bytes tag(std::uint16_t code, const Bytes &body) {
    Bytes out;
    sf::appendTag(out, code, body, true);
    return out;
}

// A movie with every kind of record, for truncation at every byte.
Bytes richBytes() {
    using namespace fixtures;
    // Combines a gradient shape with a line style, an embedded font with static text, a bitmap, an
    // edit text bound to v, a sprite with a frame action, and a PlaceObject2 with clip actions, so
    // cuts fall inside each kind of record.
    MovieBuilder b(6);
    b.background(rgb(0x102030));
    auto r =
        b.rectangle({0, 100, 0, 100}, linearGradient({{0, rgb(0)}, {255, rgb(0xFFFFFF)}}), line(20, rgb(0)));
    auto f = b.embeddedFont("F", u"ab");
    b.staticText(f, u"ab", 200, rgb(0));
    b.bitmap(1, 1, {0xFF00FF00});
    EditTextOptions eo;
    eo.variableName = "v";
    b.editText(eo);
    SpriteBuilder s;
    s.place(1, r, {}, "n").doAction({0x07, 0x00}).showFrame();
    auto sp = b.sprite(s);
    sf::PlaceObject2 p;
    p.depth = 2;
    p.characterId = sp;
    p.clipActions = sf::ClipActions{1, {{1, 0, {0x06, 0x00}}}};
    b.add(p);
    b.place(1, r).showFrame();
    return b.bytes();
}

} // namespace

// Every prefix, from empty to one byte short, is parsed strictly. Each must fail or at least warn,
// and an error may not point past the n bytes it was given.
TEST(FormatMalformed, EveryTruncationIsReported) {
    for (const Bytes &full : {testdata::exampleMovie(), richBytes()}) {
        for (std::size_t n = 0; n < full.size(); ++n) {
            SCOPED_TRACE(n);
            Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
            auto m = sf::parseMovie(cut);
            EXPECT_TRUE(!m.ok() || !m->warnings.empty());
            if (!m.ok()) {
                EXPECT_LE(m.error().offset, n);
            }
        }
    }
}

// Cut anywhere after its header, a movie parses leniently and says where it ends and how many
// root frames were read to their ShowFrame; whole, it says nothing.
TEST(FormatMalformed, EveryCutSaysHowMuchWasRead) {
    sf::ParseOptions lenient;
    lenient.lenient = true;
    for (const Bytes &full : {testdata::exampleMovie(), richBytes()}) {
        // The whole file, parsed leniently, reports no truncation.
        ASSERT_FALSE(sf::parseMovie(full, lenient)->truncation);
        // Where each root tag ends, and whether it is a ShowFrame.
        const auto whole = sf::parseMovie(full);
        ASSERT_TRUE(whole.ok());
        std::vector<std::pair<std::size_t, bool>> ends;
        // Walks the root tags by hand, apart from the parser. First come 8 bytes of signature,
        // version and length. Then comes the frame RECT, whose top five bits give its field width
        // n and which takes 4n + 5 bits rounded up to bytes. Then come 4 more bytes. With n = 14
        // the RECT takes (56 + 12) / 8 = 8 bytes, so the first tag is at 20, the 0x14 listed for
        // the example movie.
        std::size_t pos = 8 + ((full[8] >> 3) * 4 + 5 + 7) / 8 + 4;
        const std::size_t tagsStart = pos;
        while (pos + 2 <= full.size()) {
            // The low six bits of the 16-bit header are the length and the rest the code. A length
            // of 0x3F means a 32-bit length follows, for a six-byte header. Code 1 is the
            // ShowFrame in the example's tag list.
            const std::size_t h = full[pos] | (full[pos + 1] << 8);
            std::size_t len = h & 0x3F, head = 2;
            if (len == 0x3F) {
                len = full[pos + 2] | (full[pos + 3] << 8) | (full[pos + 4] << 16) |
                      (std::size_t(full[pos + 5]) << 24);
                head = 6;
            }
            pos += head + len;
            // A DefineSprite is skipped whole, so only root ShowFrames are counted.
            ends.push_back({pos, (h >> 6) == 1});
        }
        for (std::size_t n = tagsStart; n < full.size(); ++n) {
            SCOPED_TRACE(n);
            Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
            auto m = sf::parseMovie(cut, lenient);
            ASSERT_TRUE(m.ok()) << m.error().what;
            ASSERT_TRUE(m->truncation);
            EXPECT_EQ(m->truncation->bytesRead, n);
            EXPECT_EQ(m->truncation->declaredLength, full.size());
            int frames = 0;
            for (const auto &[end, isShowFrame] : ends)
                frames += isShowFrame && end <= n;
            EXPECT_EQ(m->truncation->framesRead, frames);
            // Compressed, the same cut reads the same.
            Bytes cws = sf::writeMovie(*whole, true);
            // Keeps only the eight-byte CWS prefix and copies in the uncompressed file's length,
            // so both forms declare the same size. The cut's bytes after its own first eight are
            // then compressed with zlib and appended.
            cws.resize(8);
            cws[4] = full[4], cws[5] = full[5], cws[6] = full[6], cws[7] = full[7];
            // compressBound of the whole cut is at least enough for the cut minus its eight header
            // bytes.
            Bytes packed(compressBound(uLong(cut.size())));
            uLongf packedSize = uLongf(packed.size());
            ASSERT_EQ(compress(packed.data(), &packedSize, cut.data() + 8, uLong(cut.size() - 8)), Z_OK);
            cws.insert(cws.end(), packed.begin(), packed.begin() + std::ptrdiff_t(packedSize));
            auto c = sf::parseMovie(cws, lenient);
            ASSERT_TRUE(c.ok());
            ASSERT_TRUE(c->truncation);
            EXPECT_EQ(c->truncation->framesRead, frames);
        }
    }
}

TEST(FormatMalformed, TruncatedCompressedMoviesAreReported) {
    Bytes cws = sf::writeMovie(*sf::parseMovie(richBytes()), true);
    // Every third prefix of the compressed rich movie, from empty upward, must fail or warn.
    for (std::size_t n = 0; n < cws.size(); n += 3) {
        Bytes cut(cws.begin(), cws.begin() + static_cast<std::ptrdiff_t>(n));
        auto m = sf::parseMovie(cut);
        EXPECT_TRUE(!m.ok() || !m->warnings.empty()) << n;
    }
}

TEST(FormatMalformed, BadInputsGiveErrors) {
    struct Case {
        const char *name;
        Bytes file;
        int tagCode;
        const char *what; // substring of the error
    };
    Bytes deep;
    // Each pass puts the previous bytes after a fixed four-byte prefix inside a new tag 39. After
    // 20 passes the outer sprite holds 20 levels, which must be refused with a nesting error
    // carrying code 39.
    for (int i = 0; i < 20; ++i) { // sprites nested 20 deep
        Bytes body = {0x01, 0x00, 0x01, 0x00};
        body.insert(body.end(), deep.begin(), deep.end());
        deep = tag(39, body);
    }
    Bytes zws = {'Z', 'W', 'S', 13, 100, 0, 0, 0, 0, 0, 0, 0, 0x5D, 0, 0, 0, 0};
    Bytes badSig = {'F', 'X', 'S', 6, 20, 0, 0, 0};
    Bytes shortHeader = {'F', 'W', 'S', 6, 20, 0, 0, 0, 0xF8};
    // Header-level failures carry kNoTag, and the others carry the code of the tag being parsed.
    // The raw two-byte cases use short, zero-length headers, unlike tag(), which writes a six-byte
    // header.
    std::vector<Case> cases = {
        {"LZMA movie", zws, sf::kNoTag, "ZWS"},
        {"bad signature", badSig, sf::kNoTag, "signature"},
        {"file shorter than the header", {'F', 'W', 'S'}, sf::kNoTag, "too short"},
        {"RECT bits beyond the data", shortHeader, sf::kNoTag, "truncated"},
        {"zero-length DefineShape", movieWith({0x80, 0x00}), 2, "truncated"},
        {"zero-length PlaceObject2", movieWith({0x80, 0x06}), 26, "truncated"},
        {"zero-length DefineSprite", movieWith({0xC0, 0x09}), 39, "truncated"},
        {"zero-length DefineEditText", movieWith({0x40, 0x09}), 37, "truncated"},
        {"unknown fill style type", movieWith(tag(2, {0x01, 0x00, 0x00, 0x01, 0x33, 0, 0, 0, 0, 0x10, 0x00})),
         2, "fill style"},
        {"fill style count beyond the data", movieWith(tag(22, {0x01, 0x00, 0x00, 0xFF, 0xFF, 0xFF})), 22,
         "count"},
        {"shape records cut off", movieWith(tag(2, {0x01, 0x00, 0x00, 0x00, 0x00, 0x11, 0xFF})), 2,
         "bit field"},
        {"text glyph bits above 32",
         movieWith(tag(11, {0x01, 0x00, 0x00, 0x00, 40, 8, 0x80 | 0x01, 0, 0, 1, 0xFF})), 11, "32"},
        {"DefineFont2 glyph offset out of range",
         movieWith(tag(48, {0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x04, 0x00, 0xF0, 0x00, 0x10, 0x00})),
         48, "offset"},
        {"DefineFont2 glyph count beyond the data",
         movieWith(tag(48, {0x01, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF})), 48, "truncated"},
        {"DefineButton2 action offset out of range", movieWith(tag(34, {0x01, 0x00, 0x00, 0xFF, 0x00, 0x00})),
         34, "offset"},
        {"morph end edges offset out of range",
         movieWith(tag(46, {0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00})), 46,
         "offset"},
        {"lossless format unknown", movieWith(tag(20, {0x01, 0x00, 0x07, 0x01, 0x00, 0x01, 0x00})), 20,
         "format"},
        {"JPEG3 alpha offset beyond the tag", movieWith(tag(35, {0x01, 0x00, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF})),
         35, "truncated"},
        {"clip action size beyond the tag",
         movieWith(tag(26, {0x82, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0, 0, 0, 0x01, 0, 0, 0, 0xFF,
                            0xFF, 0xFF, 0x0F}),
                   6),
         26, "truncated"},
        {"unterminated string", movieWith(tag(43, {'a', 'b', 'c'})), 43, "unterminated"},
        {"export count beyond the data", movieWith(tag(56, {0xFF, 0xFF, 0x01, 0x00, 'a', 0x00})), 56,
         "count"},
        {"sound envelope beyond the data", movieWith(tag(15, {0x01, 0x00, 0x08, 0xFF, 0x00})), 15,
         "envelope"},
        {"unknown filter type", movieWith(tag(70, {0x02, 0x01, 0x01, 0x00, 0x01, 0x00, 0x01, 0x09})), 70,
         "filter"},
        {"sprites nested too deeply", movieWith(deep), 39, "nested"},
        {"long tag header cut off",
         Bytes{'F', 'W', 'S', 6, 0, 0, 0, 0, 0x00, 0x00, 0x0C, 0x01, 0x00, 0xFF, 0x00, 0x01}, 0x3,
         "long tag header"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto m = sf::parseMovie(c.file);
        ASSERT_FALSE(m.ok());
        EXPECT_NE(m.error().what.find(c.what), std::string::npos) << m.error().what;
        EXPECT_EQ(m.error().tagCode, c.tagCode);
        // Besides the message and the tag code, each error's offset must stay within the file.
        EXPECT_LE(m.error().offset, c.file.size());
    }
}

TEST(FormatMalformed, ErrorOffsetsPointIntoTheFile) {
    // DefineShape at file offset 13: body starts at 19 (long header); the bad fill type byte is at 23.
    Bytes file = movieWith(tag(2, {0x01, 0x00, 0x00, 0x01, 0x33, 0, 0, 0, 0, 0x10, 0x00}));
    auto m = sf::parseMovie(file);
    ASSERT_FALSE(m.ok());
    EXPECT_EQ(m.error().offset, 24u); // just after the type byte
}

TEST(FormatMalformed, HugeDeclaredSizesDoNotAllocate) {
    // CWS declaring 4 GB; the inflated body is small.
    Bytes body = sf::deflateZlib(Bytes{0x00, 0x00, 0x0C, 0x01, 0x00, 0x40, 0x00, 0x00, 0x00});
    // The declared 0xFFFFFFFF is kept as read even though the inflated body is nine bytes, and the
    // parse must still succeed.
    Bytes cws = {'C', 'W', 'S', 6, 0xFF, 0xFF, 0xFF, 0xFF};
    cws.insert(cws.end(), body.begin(), body.end());
    auto m = sf::parseMovie(cws);
    ASSERT_TRUE(m.ok());
    EXPECT_EQ(m->header.fileLength, 0xFFFFFFFFu);
    // A zlib bomb beyond the cap is refused.
    Bytes zeros(1 << 20, 0);
    // The length is little-endian, as the tag-cap test writes it. 0x10 in the third length byte is
    // 0x10 << 16 = 1 MiB, the size of zeros, so the 4096-byte cap, not a short declaration, is
    // what refuses it.
    Bytes bomb = {'C', 'W', 'S', 6, 0, 0, 0x10, 0};
    Bytes z = sf::deflateZlib(zeros);
    bomb.insert(bomb.end(), z.begin(), z.end());
    sf::ParseOptions small;
    small.maxUncompressedSize = 4096;
    auto refused = sf::parseMovie(bomb, small);
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().what.find("larger"), std::string::npos);
    // A lossless bitmap claiming 65535 x 65535 pixels.
    sf::DefineBitsLossless big{2, 1, 5, 0xFFFF, 0xFFFF, 0, body};
    EXPECT_FALSE(sf::decodeLossless(big).ok());
}

TEST(FormatMalformed, MillionsOfTinyTagsAreCutAtTheTagCap) {
    // A CWS of a few kilobytes holding 1.2 million ShowFrame tags.
    Bytes body = {0x00, 0x00, 0x0C, 0x01, 0x00};
    for (int i = 0; i < 1200000; ++i)
        body.insert(body.end(), {0x40, 0x00});
    Bytes z = sf::deflateZlib(body);
    Bytes cws = {'C', 'W', 'S', 6};
    const std::uint32_t length = static_cast<std::uint32_t>(body.size() + 8);
    for (int i = 0; i < 4; ++i)
        cws.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
    cws.insert(cws.end(), z.begin(), z.end());
    ASSERT_LT(cws.size(), 16384u);
    sf::ParseOptions lenient;
    lenient.lenient = true;
    auto m = sf::parseMovie(cws, lenient);
    ASSERT_TRUE(m.ok());
    // Leniently the parse stops at kMaxTagsPerTimeline tags and warns. Strictly the same limit is
    // an error with the same wording.
    EXPECT_EQ(m->tags.size(), sf::kMaxTagsPerTimeline);
    bool warned = false;
    for (const auto &w : m->warnings)
        warned = warned || w.what.find("tags in one timeline") != std::string::npos;
    EXPECT_TRUE(warned);
    auto strict = sf::parseMovie(cws);
    ASSERT_FALSE(strict.ok());
    EXPECT_NE(strict.error().what.find("tags in one timeline"), std::string::npos);
}

TEST(FormatMalformed, RandomBytesInEveryTagNeverCrash) {
    // Deterministic noise in each known tag code's body, strict and lenient.
    std::uint32_t seed = 12345;
    // A linear congruential generator with a fixed seed, so every run feeds the same bytes. Each
    // output is bits 16 to 23 of the new seed.
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<std::uint8_t>(seed >> 16);
    };
    for (std::uint16_t code = 0; code < 100; ++code) {
        for (int round = 0; round < 20; ++round) {
            // Bodies are 0 to 63 bytes long. With 100 codes, 20 rounds each and versions 5 and 6,
            // that makes 4000 parseTag calls.
            Bytes body(static_cast<std::size_t>(next() % 64));
            for (auto &b : body)
                b = next();
            for (int v : {5, 6}) {
                sf::TagContext ctx;
                ctx.version = v;
                auto t = sf::parseTag(code, body, ctx);
                // Whatever parses is also written back, so the writer runs on odd values too. Its
                // result is discarded.
                if (t.ok())
                    (void)sf::writeTag(*t, v);
            }
        }
    }
}
