// One 800x600 frame of a busy lesson page (gradient background, panels, two bitmaps, one masked,
// an embedded-font title, a page of Chinese device text, a decoration of 3200 curved edges with
// strokes), and the frames of an animated movie (morph tween, 20 rotating fading gradient shapes).
#include "render/movies.h"

#include "swf/format/movie.h"
#include "swf/render/renderer.h"
#include "swf/render/timeline.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

struct Loaded {
    swf::format::Movie movie;
    swf::render::Library library;
    explicit Loaded(const std::vector<std::uint8_t> &bytes) : movie(swf::format::parseMovie(bytes).value()) {
        library.addMovie(movie);
    }
};

void paintFrame(QImage &target, const swf::render::Scene &scene) {
    swf::render::renderInto(target, scene);
}

void BM_LessonPage(benchmark::State &state) {
    Loaded page(render_test::busyLessonPage());
    const swf::render::Scene scene = swf::render::sceneAtFrame(page.movie, page.library, 1);
    QImage target(800, 600, QImage::Format_ARGB32_Premultiplied);
    paintFrame(target, scene); // paths, bitmaps and text layout are cached from here on
    for (auto _ : state) {
        paintFrame(target, scene);
        benchmark::DoNotOptimize(target.constBits());
    }
}
// Process CPU time: the painting runs on a pool thread.
BENCHMARK(BM_LessonPage)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_AnimatedMovie(benchmark::State &state) {
    Loaded anim(render_test::animatedMovie());
    std::vector<swf::render::Scene> frames;
    for (int f = 1; f <= 60; ++f)
        frames.push_back(swf::render::sceneAtFrame(anim.movie, anim.library, f));
    QImage target(800, 600, QImage::Format_ARGB32_Premultiplied);
    std::size_t i = 0;
    for (auto _ : state) {
        paintFrame(target, frames[i++ % frames.size()]);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AnimatedMovie)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace

int main(int argc, char **argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
