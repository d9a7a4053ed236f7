// One lesson opening's work in the store: stage, build and discard a 600 KB container.
#include "platform/files.h"
#include "platform/resources.h"
#include "store/store.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

static void StageBuildDiscard600K(benchmark::State &state) {
    QTemporaryDir tmp;
    // The drive base points into a temporary directory for the run and is cleared again at the
    // end.
    platform::SetDriveBaseForTests(tmp.path() + "/private");
    // The container's size is read once and feeds the byte rate: iterations times this size.
    const qsizetype size = platform::FindResource("aaa", "ttkoj600").size();
    store::CaptionStandIn label21;
    std::int32_t movieCounter = 0;
    for (auto _ : state) {
        store::StageLesson("ttkoj600");
        // A build that gives no movie file ends the loop with an error instead of timing a partial
        // run.
        if (store::BuildMovieFile(label21, movieCounter) != store::BuildResult::MovieFile) {
            state.SkipWithError("no lesson container");
            break;
        }
        store::DiscardMovieFile(label21, movieCounter);
    }
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["container_bytes"] = static_cast<double>(size);
    platform::SetDriveBaseForTests({});
}
BENCHMARK(StageBuildDiscard600K)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
