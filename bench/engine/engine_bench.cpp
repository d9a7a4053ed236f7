// Movie engine figures: a 1.5 MB lesson movie from bytes to ready (inflate, parse, first frame's
// scripts), and one goto + variable read on a 100-page clip (targets: 15 ms and 0.2 ms).
#include "fixtures/avm1_assembler.h"
#include "fixtures/movie_builder.h"
#include "swf/display/player.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

using Code = swf::format::ActionCode;

std::vector<std::uint8_t> lesson(std::size_t bitmapBytes) {
    fixtures::MovieBuilder mb(6, 800, 600, 12);
    // Noise does not compress: the movie is about as large as its bitmap.
    std::uint32_t side = 1;
    while (side * side * 4 < bitmapBytes) ++side;
    std::vector<std::uint32_t> pixels(side * side);
    std::mt19937 rng(1);
    for (auto &p : pixels) p = rng() | 0xFF000000u;
    std::uint16_t bmp = mb.bitmap(side, side, pixels);
    std::uint16_t rect = mb.rectangle({0, 2000, 0, 2000}, fixtures::bitmapFill(bmp));
    fixtures::SpriteBuilder pages;
    for (int f = 0; f < 100; ++f) {
        pages.doAction(fixtures::Avm1Assembler()
                           .constants({"_root.tt", "Page caption number "})
                           .pushConstant(0)
                           .pushConstant(1)
                           .pushInt(f)
                           .op(Code::Add2)
                           .op(Code::SetVariable)
                           .op(Code::Stop)
                           .bytes());
        if (f == 0) pages.place(1, rect);
        pages.showFrame();
    }
    std::uint16_t id = mb.sprite(pages);
    mb.place(1, id, {}, "koj2");
    mb.doAction(fixtures::Avm1Assembler().setVar("koj1", "1").bytes());
    mb.showFrame();
    return mb.bytes(true);
}

void BM_LoadLessonToReady(benchmark::State &state) {
    std::vector<std::uint8_t> bytes = lesson(1700 * 1024);
    for (auto _ : state) {
        swf::display::Player p;
        std::string error;
        if (!p.load(bytes, error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(p.getVariable("koj1"));
    }
    state.counters["movie_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_LoadLessonToReady)->Unit(benchmark::kMillisecond);

void BM_GotoFrameAndGetVariable(benchmark::State &state) {
    std::vector<std::uint8_t> bytes = lesson(1024);
    swf::display::Player p;
    std::string error;
    p.load(bytes, error);
    int page = 1;
    for (auto _ : state) {
        p.gotoFrame("koj2", page);
        benchmark::DoNotOptimize(p.getVariable("tt"));
        page = page % 99 + 1;
    }
}
BENCHMARK(BM_GotoFrameAndGetVariable)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
