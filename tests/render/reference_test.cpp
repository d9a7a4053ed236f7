// Each test movie drawn by our renderer against the reference picture made by the reference
// renderer (tests/render/make_references.sh): a pixel is bad when a channel differs by more
// than kChannelTolerance; a movie fails when more than its maxBadShare of pixels are bad.
// Set TOVALY_RENDER_OUT to a folder to keep our pictures and the difference maps.
#include "render/movies.h"

#include "swf/format/movie.h"
#include "swf/render/renderer.h"
#include "swf/render/timeline.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using render_test::MovieCase;

// Reference pictures are looked up under TOVALY_SOURCE_DIR, or under the working directory when it
// is unset, so a run from another folder fails at the "missing reference" assertion.
QString sourceDir() {
    const char *s = std::getenv("TOVALY_SOURCE_DIR");
    return s ? QString::fromUtf8(s) : QStringLiteral(".");
}

// A parse failure is recorded as a non-fatal failure and yields a null image, which then fails the
// size assertion in the test. Otherwise the movie is shown at its 1-based frame c.frame at 800x600
// and converted to RGB32 so that compare can read each pixel as a QRgb.
QImage renderMovie(const MovieCase &c) {
    const auto bytes = c.build();
    auto movie = swf::format::parseMovie(bytes);
    if (!movie.ok()) {
        ADD_FAILURE() << c.name << ": " << movie.error().what;
        return {};
    }
    swf::render::Library library;
    library.addMovie(*movie);
    const swf::render::Scene scene = swf::render::sceneAtFrame(*movie, library, c.frame);
    return swf::render::renderImage(scene, QSize(800, 600)).convertToFormat(QImage::Format_RGB32);
}

// bad counts pixels over kChannelTolerance, maxDelta is the largest channel difference seen
// anywhere, and map is the picture saved as NAME.diff.png.
struct Difference {
    int bad = 0;
    int maxDelta = 0;
    QImage map;
};

// Both images must be RGB32 and the same size: the loops take their bounds from a alone, and the
// test asserts equal sizes first. Alpha is ignored. Pixels that are not bad show the reference's
// gray lifted into 170..255, for example gray 90 becomes 90/3 + 170 = 200, so the red bad pixels
// stand out.
Difference compare(const QImage &a, const QImage &b) {
    Difference d;
    d.map = QImage(a.size(), QImage::Format_RGB32);
    for (int y = 0; y < a.height(); ++y) {
        const QRgb *pa = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const QRgb *pb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        QRgb *pm = reinterpret_cast<QRgb *>(d.map.scanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int delta =
                std::max({std::abs(qRed(pa[x]) - qRed(pb[x])), std::abs(qGreen(pa[x]) - qGreen(pb[x])),
                          std::abs(qBlue(pa[x]) - qBlue(pb[x]))});
            d.maxDelta = std::max(d.maxDelta, delta);
            const bool bad = delta > render_test::kChannelTolerance;
            // The bool adds 0 or 1.
            d.bad += bad;
            const int g = qGray(pb[x]) / 3 + 170;
            pm[x] = bad ? qRgb(255, 0, 0) : qRgb(g, g, g);
        }
    }
    return d;
}

class ReferenceTest : public ::testing::TestWithParam<MovieCase> {};

TEST_P(ReferenceTest, MatchesReferencePicture) {
    const MovieCase &c = GetParam();
    const QString refPath =
        sourceDir() + "/tests/render/reference/" + QString::fromStdString(c.name) + ".png";
    QImage ref(refPath);
    ASSERT_FALSE(ref.isNull()) << "missing reference " << refPath.toStdString();
    ref = ref.convertToFormat(QImage::Format_RGB32);
    const QImage ours = renderMovie(c);
    ASSERT_EQ(ours.size(), ref.size());
    const Difference d = compare(ours, ref);
    // For example, 800 x 600 = 480000 pixels, so the default maxBadShare of 0.005 allows up to
    // 2400 bad pixels.
    const double share = double(d.bad) / (ref.width() * ref.height());
    if (const char *out = std::getenv("TOVALY_RENDER_OUT")) {
        QDir().mkpath(out);
        ours.save(QString::fromUtf8(out) + "/" + QString::fromStdString(c.name) + ".png");
        d.map.save(QString::fromUtf8(out) + "/" + QString::fromStdString(c.name) + ".diff.png");
    }
    RecordProperty("bad_pixels", d.bad);
    std::printf("[ %-20s ] bad pixels %6d (%.3f%%), max channel difference %d\n", c.name.c_str(), d.bad,
                share * 100, d.maxDelta);
    EXPECT_LE(share, c.maxBadShare) << c.name << ": " << d.bad << " pixels differ by more than "
                                    << render_test::kChannelTolerance;
}

// Each case is named by its movie name, so names must be unique and consist only of letters,
// digits and underscores, as googletest requires of parameter names.
INSTANTIATE_TEST_SUITE_P(Movies, ReferenceTest, ::testing::ValuesIn(render_test::movieCases()),
                         [](const auto &info) { return info.param.name; });

} // namespace
