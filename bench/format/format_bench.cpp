// Parse throughput of swf/format on a large movie (about 1.6 MB uncompressed: thousands of shapes
// with over a hundred thousand edge records, hundreds of action blocks), inflate measured apart.
#include "fixtures/movie_builder.h"

#include "swf/format/actions.h"
#include "swf/format/movie.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

namespace sf = swf::format;

namespace {

// Deterministic from the fixed seed, so fws() and cws() each build the same movie and differ only
// in compression.
sf::Movie largeMovie() {
    using namespace fixtures;
    MovieBuilder b(6, 800, 600, 24);
    std::uint32_t seed = 1;
    auto rnd = [&](int range) {
        seed = seed * 1664525u + 1013904223u;
        // Drops the low 8 bits and maps the rest into [-range, range].
        return static_cast<std::int32_t>((seed >> 8) % static_cast<std::uint32_t>(2 * range + 1)) - range;
    };
    std::vector<std::uint16_t> shapes;
    // 2200 shapes, each with one start record and 120 edges: 264,000 edge records in all.
    for (int i = 0; i < 2200; ++i) {
        sf::ShapeWithStyle s;
        s.styles.fillStyles = {solidFill(rgba(0x336699C0))};
        s.styles.lineStyles = {line(20, rgb(0))};
        // start points into s.records and is filled before the next push_back, which may
        // reallocate.
        auto &start = std::get<sf::StyleChangeRecord>(
            s.records.emplace_back(std::in_place_type<sf::StyleChangeRecord>));
        start.moveX = rnd(2000);
        start.moveY = rnd(2000);
        start.fillStyle1 = 1;
        start.lineStyle = 1;
        for (int e = 0; e < 120; ++e) {
            // Edges with e % 3 == 0 are curved. Among the straight edges, those with e % 3 == 1
            // get a second delta of 0.
            if (e % 3 == 0)
                s.records.push_back(sf::CurvedEdgeRecord{rnd(400), rnd(400), rnd(400), rnd(400)});
            else
                s.records.push_back(sf::StraightEdgeRecord{rnd(600), e % 3 == 1 ? 0 : rnd(600)});
        }
        shapes.push_back(b.shape(std::move(s), {-8000, 8000, -8000, 8000}));
    }
    // An action block of about 1 KB: _root.vN = N; trace("...") repeated.
    std::vector<std::uint8_t> actions;
    for (int k = 0; k < 40; ++k) {
        // Each repetition holds the name, the number k and three framing bytes.
        std::string name = "_root.v" + std::to_string(k);
        std::vector<std::uint8_t> push = {0x00};
        push.insert(push.end(), name.begin(), name.end());
        // k goes in the first of four bytes with the rest zero, which holds because k < 40.
        push.insert(push.end(), {0x00, 0x07, static_cast<std::uint8_t>(k), 0, 0, 0});
        actions.push_back(0x96);
        // The record length takes two bytes, written here as the size followed by 0. push.size()
        // is at most 16 (nine name characters for two-digit k), so the second byte is always 0.
        actions.push_back(static_cast<std::uint8_t>(push.size()));
        actions.push_back(0);
        actions.insert(actions.end(), push.begin(), push.end());
        actions.push_back(0x1D);
    }
    // A single zero byte closes the block after the 40 repetitions.
    actions.push_back(0x00);
    // 600 frames, each with the same block and four placements at new depths f * 4 + 1 to f * 4 +
    // 4. Nothing is removed, so depths reach 2400, and shape indices wrap past 2200: depth 2400
    // uses shape 200.
    for (int f = 0; f < 600; ++f) {
        b.doAction(actions);
        for (int d = 1; d <= 4; ++d)
            b.place(static_cast<std::uint16_t>(f * 4 + d),
                    shapes[static_cast<std::size_t>(f * 4 + d) % shapes.size()],
                    scaled(1.0, rnd(8000), rnd(8000)));
        b.showFrame();
    }
    return b.movie();
}

const std::vector<std::uint8_t> &fws() {
    // false writes the uncompressed form; cws() passes true for the compressed one.
    static const auto bytes = sf::writeMovie(largeMovie(), false);
    return bytes;
}

const std::vector<std::uint8_t> &cws() {
    static const auto bytes = sf::writeMovie(largeMovie(), true);
    return bytes;
}

// Parsing alone: the records are freed outside the timed region.
void BM_ParseMovie(benchmark::State &state) {
    const auto &bytes = fws();
    for (auto _ : state) {
        auto m = sf::parseMovie(bytes);
        if (!m)
            state.SkipWithError(m.error().what.c_str());
        benchmark::DoNotOptimize(m);
        state.PauseTiming();
        // Replacing the parsed movie frees its records while the timer is paused.
        m = sf::ParseError{};
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    state.counters["movie_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_ParseMovie)->Unit(benchmark::kMillisecond);

// Parsing and freeing the records again, as a player that loads and unloads a movie does.
void BM_ParseAndFreeMovie(benchmark::State &state) {
    const auto &bytes = fws();
    for (auto _ : state) {
        auto m = sf::parseMovie(bytes);
        // m is destroyed at the end of each iteration, inside the timed region.
        benchmark::DoNotOptimize(m);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ParseAndFreeMovie)->Unit(benchmark::kMillisecond);

void BM_ParseMovieAndDecodeActions(benchmark::State &state) {
    const auto &bytes = fws();
    for (auto _ : state) {
        auto m = sf::parseMovie(bytes);
        std::vector<sf::DecodedActions> decoded;
        for (const auto &t : m->tags)
            if (const auto *a = std::get_if<sf::DoAction>(&t))
                decoded.push_back(sf::decodeActions(a->actions));
        benchmark::DoNotOptimize(decoded);
        state.PauseTiming();
        m = sf::ParseError{};
        decoded.clear();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ParseMovieAndDecodeActions)->Unit(benchmark::kMillisecond);

void BM_Inflate(benchmark::State &state) {
    const auto &bytes = cws();
    std::size_t out = 0;
    for (auto _ : state) {
        auto raw = sf::uncompressMovie(bytes);
        // Bytes processed counts the inflated size, not the compressed input.
        out = raw->size();
        benchmark::DoNotOptimize(raw);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out));
    state.counters["compressed_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_Inflate)->Unit(benchmark::kMillisecond);

void BM_WriteMovie(benchmark::State &state) {
    // Parsed once outside the loop, so only writing is timed.
    auto m = sf::parseMovie(fws());
    for (auto _ : state) {
        auto out = sf::writeMovie(*m, false);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fws().size()));
}
BENCHMARK(BM_WriteMovie)->Unit(benchmark::kMillisecond);

} // namespace

// A running player keeps its heap; without this glibc hands the freed records back to the kernel
// after every iteration and the figures measure page faults instead of parsing.
int main(int argc, char **argv) {
    // The heap is trimmed only once 256 MB sits free at its top.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    // Blocks under 64 MB come from the heap rather than from their own mappings, which would be
    // unmapped again on free.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    benchmark::Initialize(&argc, argv);
    // An unknown flag ends the run with status 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
