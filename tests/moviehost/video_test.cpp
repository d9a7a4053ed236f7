// Embedded video through the engine: a DefineVideoStream placed on the timeline shows the frame
// its placement's ratio names, decoded in stream order. The frames are Sorenson H.263, encoded here
// with libavcodec's encoder, in a movie from our writer.
#include "fixtures/avm1_assembler.h"
#include "fixtures/movie_builder.h"

#include "scene_play.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sf = swf::format;

namespace {

constexpr int kWidth = 64, kHeight = 48;

struct Yuv {
    std::uint8_t y, u, v;
};
constexpr Yuv kRedYuv{81, 90, 240}, kBlueYuv{41, 240, 110};
constexpr QRgb kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;
// Decoded colours are within a few levels of what was encoded.
constexpr int kLevels = 12;

// Frames of kWidth x kHeight encoded with libavcodec: `fill` paints frame i, `setup` sets the
// encoder's options. The first frame is a key frame; the others may be predicted from it.
template <class Setup, class Fill>
std::vector<std::vector<std::uint8_t>> encodeFrames(AVCodecID id, AVPixelFormat format, std::size_t count,
                                                    Setup setup, Fill fill) {
    std::vector<std::vector<std::uint8_t>> out;
    const AVCodec *codec = avcodec_find_encoder(id);
    if (!codec)
        return out;
    AVCodecContext *c = avcodec_alloc_context3(codec);
    c->width = kWidth;
    c->height = kHeight;
    c->pix_fmt = format;
    c->time_base = {1, 12};
    setup(c);
    AVFrame *f = av_frame_alloc();
    AVPacket *p = av_packet_alloc();
    f->format = format;
    f->width = kWidth;
    f->height = kHeight;
    if (avcodec_open2(c, codec, nullptr) == 0 && av_frame_get_buffer(f, 0) == 0) {
        auto drain = [&] {
            while (avcodec_receive_packet(c, p) == 0) {
                out.emplace_back(p->data, p->data + p->size);
                av_packet_unref(p);
            }
        };
        for (std::size_t i = 0; i < count; ++i) {
            av_frame_make_writable(f);
            fill(*f, i);
            f->pts = static_cast<std::int64_t>(i);
            if (avcodec_send_frame(c, f) == 0)
                drain();
        }
        avcodec_send_frame(c, nullptr);
        drain();
    }
    av_packet_free(&p);
    av_frame_free(&f);
    avcodec_free_context(&c);
    return out;
}

// Solid frames as a Sorenson H.263 stream, a key frame every `keyEvery` frames.
std::vector<std::vector<std::uint8_t>> encode(const std::vector<Yuv> &colours, int keyEvery = 1000) {
    auto setup = [keyEvery](AVCodecContext *c) {
        c->gop_size = keyEvery;
        c->max_b_frames = 0;
        c->flags |= AV_CODEC_FLAG_QSCALE;
        c->global_quality = FF_QP2LAMBDA * 2;
    };
    return encodeFrames(AV_CODEC_ID_FLV1, AV_PIX_FMT_YUV420P, colours.size(), setup,
                        [&](AVFrame &f, std::size_t i) {
                            for (int y = 0; y < kHeight; ++y)
                                std::fill_n(f.data[0] + y * f.linesize[0], kWidth, colours[i].y);
                            for (int y = 0; y < kHeight / 2; ++y) {
                                std::fill_n(f.data[1] + y * f.linesize[1], kWidth / 2, colours[i].u);
                                std::fill_n(f.data[2] + y * f.linesize[2], kWidth / 2, colours[i].v);
                            }
                        });
}

// Solid frames as Screen video (blocks of zlib-compressed BGR pixels).
std::vector<std::vector<std::uint8_t>> encodeScreen(const std::vector<QRgb> &colours) {
    return encodeFrames(
        AV_CODEC_ID_FLASHSV, AV_PIX_FMT_BGR24, colours.size(), [](AVCodecContext *) {},
        [&](AVFrame &f, std::size_t i) {
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    std::uint8_t *px = f.data[0] + y * f.linesize[0] + 3 * x;
                    px[0] = static_cast<std::uint8_t>(qBlue(colours[i]));
                    px[1] = static_cast<std::uint8_t>(qGreen(colours[i]));
                    px[2] = static_cast<std::uint8_t>(qRed(colours[i]));
                }
        });
}

sf::PlaceObject2 placement(bool move, std::uint16_t ratio, std::uint16_t id) {
    sf::PlaceObject2 p;
    p.move = move;
    p.depth = 1;
    if (!move)
        p.characterId = id;
    p.ratio = ratio;
    p.matrix = sf::Matrix{};
    return p;
}

// A 200 x 150 movie with stream `id` (codec 2 unless told) scaled to the whole stage: frame i
// places or moves it at ratio ratios[i] and carries video frame i when there is one.
fixtures::MovieBuilder videoMovie(const std::vector<std::vector<std::uint8_t>> &frames,
                                  const std::vector<std::uint16_t> &ratios, std::uint8_t codec = 2,
                                  std::uint16_t width = 200, std::uint16_t height = 150) {
    fixtures::MovieBuilder m(6, 200, 150, 12);
    m.background(fixtures::rgb(0xFFFFFF));
    sf::DefineVideoStream v;
    v.id = m.nextId();
    v.numFrames = static_cast<std::uint16_t>(frames.size());
    v.width = width;
    v.height = height;
    v.codecId = codec;
    m.define(v);
    for (std::size_t i = 0; i < ratios.size(); ++i) {
        m.add(placement(i > 0, ratios[i], v.id));
        if (i < frames.size())
            m.add(sf::VideoFrame{v.id, static_cast<std::uint16_t>(i), frames[i]});
        m.showFrame();
    }
    return m;
}

// The movie's stream 1 drawn straight from one library, at a frame given each time.
struct StreamOnStage {
    explicit StreamOnStage(const fixtures::MovieBuilder &m) {
        library.addMovie(m.movie());
        scene.library = &library;
        scene.frameSize = {0, 4000, 0, 3000};
        swf::render::DisplayItem item;
        item.kind = swf::render::ItemKind::Video;
        item.characterId = 1;
        scene.items.push_back(item);
    }
    QImage draw(std::uint16_t ratio) {
        scene.items[0].ratio = ratio;
        return swf::render::renderImage(scene, QSize(200, 150)).convertToFormat(QImage::Format_RGB32);
    }
    swf::render::Library library{6};
    swf::render::Scene scene;
};

} // namespace

TEST(VideoTest, PlacementRatioChoosesTheFrameDecodedInStreamOrder) {
    const auto frames = encode({kRedYuv, kBlueYuv});
    ASSERT_EQ(frames.size(), 2u);
    const auto m = videoMovie(frames, {0, 1, 0});
    EXPECT_TRUE(near(play(m, 1), 100, 75, kRed, kLevels));
    EXPECT_TRUE(near(play(m, 2), 100, 75, kBlue, kLevels));
    // Back to the first frame: the decoder starts over.
    EXPECT_TRUE(near(play(m, 3), 100, 75, kRed, kLevels));
    // A ratio past the stream's last frame shows that last frame.
    EXPECT_TRUE(near(play(videoMovie(frames, {5}), 1), 100, 75, kRed, kLevels));
    // The picture is stretched over the stream's rectangle, not drawn at the codec's size.
    const QImage small = play(videoMovie(frames, {0, 1}, 2, 100, 75), 2);
    EXPECT_TRUE(near(small, 90, 70, kBlue, kLevels));
    EXPECT_TRUE(near(small, 150, 100, kWhite, kLevels));
}

TEST(VideoTest, ScreenVideoFramesUpdateThePicture) {
    const auto frames = encodeScreen({kRed, kBlue});
    ASSERT_EQ(frames.size(), 2u);
    const auto m = videoMovie(frames, {0, 1}, 3);
    EXPECT_TRUE(near(play(m, 1), 100, 75, kRed, kLevels));
    EXPECT_TRUE(near(play(m, 2), 100, 75, kBlue, kLevels));
}

TEST(VideoTest, OneLibraryDecodesForwardAndStartsOverWhenTheMovieGoesBack) {
    const auto frames = encode({kRedYuv, kBlueYuv, kBlueYuv});
    ASSERT_EQ(frames.size(), 3u);
    StreamOnStage stage(videoMovie(frames, {0, 0, 0}));
    for (std::uint16_t ratio : {2, 1, 0, 2, 0}) {
        const QImage img = stage.draw(ratio);
        EXPECT_TRUE(near(img, 100, 75, ratio == 0 ? kRed : kBlue, kLevels)) << "ratio " << ratio;
    }
}

// Frames 0-279 red, 280-299 blue, drawn from one library.
TEST(VideoTest, LongLeapsStartAtTheLastKeyFrameAndCatchUpInBoundedSteps) {
    std::vector<Yuv> colours(300, kRedYuv);
    std::fill(colours.begin() + 280, colours.end(), kBlueYuv);
    struct Case {
        const char *what;
        int keyEvery;
        std::vector<QRgb> pictures; // at frame 299, asked for again and again
    };
    const Case cases[] = {
        // Only the first frame is a key: the first picture has the first 256 frames decoded.
        {"one key frame", 1000, {kRed, kBlue, kBlue}},
        {"a key frame every 10", 10, {kBlue, kBlue}},
    };
    for (const Case &c : cases) {
        const auto frames = encode(colours, c.keyEvery);
        ASSERT_EQ(frames.size(), 300u) << c.what;
        StreamOnStage stage(videoMovie(frames, std::vector<std::uint16_t>(300, 0)));
        for (QRgb want : c.pictures) {
            const QImage img = stage.draw(299);
            EXPECT_TRUE(near(img, 100, 75, want, kLevels)) << c.what;
        }
    }
}

TEST(VideoTest, BrokenFramesAndUnknownCodecsDrawNothing) {
    const auto good = encode({kRedYuv});
    ASSERT_EQ(good.size(), 1u);
    std::vector<std::uint8_t> garbage(good[0].size(), 0xA5);
    std::vector<std::uint8_t> cut(good[0].begin(),
                                  good[0].begin() + static_cast<std::ptrdiff_t>(good[0].size() / 8));
    struct Case {
        const char *what;
        std::vector<std::vector<std::uint8_t>> frames;
        std::uint8_t codec;
        std::uint16_t width, height;
    };
    const Case cases[] = {
        {"garbage H.263", {garbage}, 2, 200, 150},
        {"no frame data", {{}}, 2, 200, 150},
        {"an unknown codec", good, 9, 200, 150},
        {"garbage VP6", {garbage}, 4, 200, 150},
        {"garbage VP6 with alpha", {garbage}, 5, 200, 150},
        {"garbage screen video", {garbage}, 3, 200, 150},
        {"a stream of no size", good, 2, 0, 0},
        {"a stream of the largest size", {garbage}, 2, 65535, 65535},
    };
    for (const Case &c : cases) {
        const QImage img = play(videoMovie(c.frames, {0}, c.codec, c.width, c.height), 1);
        EXPECT_EQ(img.pixel(100, 75), kWhite) << c.what;
    }
    // A frame cut short shows what decodes of it, and nothing breaks.
    play(videoMovie({cut}, {0}), 1);
}

TEST(VideoTest, AVideoCoversItsStreamsRectangle) {
    fixtures::MovieBuilder m(6, 200, 150, 12);
    sf::DefineVideoStream v;
    v.id = m.nextId();
    v.width = 100;
    v.height = 75;
    v.codecId = 2;
    m.define(v);
    sf::PlaceObject2 p = placement(false, 0, v.id);
    p.name = "v";
    m.add(p);
    fixtures::Avm1Assembler a;
    a.push("v")
        .op(sf::ActionCode::GetVariable)
        .push("_width")
        .op(sf::ActionCode::GetMember)
        .op(sf::ActionCode::Trace);
    a.push("v")
        .op(sf::ActionCode::GetVariable)
        .push("_height")
        .op(sf::ActionCode::GetMember)
        .op(sf::ActionCode::Trace);
    m.doAction(a.bytes()).showFrame();
    swf::display::Player player;
    std::vector<std::string> traces;
    player.setTraceHandler([&](const std::string &s) { traces.push_back(s); });
    std::string error;
    ASSERT_TRUE(player.load(m.bytes(), error)) << error;
    EXPECT_EQ(traces, (std::vector<std::string>{"100", "75"}));
}
