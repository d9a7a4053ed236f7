// Script speed on six workloads that real movies reach, each a SWF 6 movie whose first frame
// runs the loop as timeline code (variables by name, as the authoring tool compiled it):
//   arithmetic   s = s + i * 2
//   calls        s = add(s, i)                      a two-argument function
//   appends      s += "x"
//   properties   o["p" + i % 100] = i                computed names
//   arrays       a.push((i * 7919) % n), then a.sort() and a.join(",")
//   clips        createEmptyMovieClip("c" + i, i), then _x and _y set
// Time per operation is the benchmark's figure. The same movies, which also trace the loop's
// own getTimer() difference, are written out for other players with --write-movies=DIR.
#include "fixtures/avm1_assembler.h"
#include "fixtures/movie_builder.h"
#include "swf/display/player.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using Code = swf::format::ActionCode;
using Asm = fixtures::Avm1Assembler;

struct Workload {
    const char *name;
    int iterations;
    std::function<void(Asm &)> setup; // before the loop
    std::function<void(Asm &)> body;  // once per iteration, with i the counter
    std::function<void(Asm &)> after; // after the loop, inside the timed part
};

Asm &getVar(Asm &a, const char *name) {
    return a.push(name).op(Code::GetVariable);
}

const std::vector<Workload> &workloads() {
    static const std::vector<Workload> all = {
        {"arithmetic", 200000, [](Asm &a) { a.setVar("s", 0); },
         [](Asm &a) {
             a.push("s");
             getVar(a, "s");
             getVar(a, "i").pushInt(2).op(Code::Multiply).op(Code::Add2).op(Code::SetVariable);
         },
         [](Asm &) {}},
        {"calls", 100000,
         [](Asm &a) {
             a.setVar("s", 0);
             a.beginFunction("add", {"x", "y"});
             getVar(a, "x");
             getVar(a, "y").op(Code::Add2).op(Code::Return).endFunction();
         },
         [](Asm &a) {
             a.push("s");
             getVar(a, "i");
             getVar(a, "s").pushInt(2).push("add").op(Code::CallFunction).op(Code::SetVariable);
         },
         [](Asm &) {}},
        {"appends", 20000, [](Asm &a) { a.setVar("s", ""); },
         [](Asm &a) {
             a.push("s");
             getVar(a, "s").push("x").op(Code::Add2).op(Code::SetVariable);
         },
         [](Asm &) {}},
        {"properties", 100000,
         [](Asm &a) { a.push("o").pushInt(0).op(Code::InitObject).op(Code::SetVariable); },
         [](Asm &a) {
             getVar(a, "o").push("p");
             getVar(a, "i").pushInt(100).op(Code::Modulo).op(Code::Add2);
             getVar(a, "i").op(Code::SetMember);
         },
         [](Asm &) {}},
        {"arrays", 20000, [](Asm &a) { a.push("a").pushInt(0).op(Code::InitArray).op(Code::SetVariable); },
         [](Asm &a) {
             getVar(a, "i").pushInt(7919).op(Code::Multiply).pushInt(20000).op(Code::Modulo);
             a.pushInt(1);
             getVar(a, "a").push("push").op(Code::CallMethod).op(Code::Pop);
         },
         [](Asm &a) {
             a.pushInt(0);
             getVar(a, "a").push("sort").op(Code::CallMethod).op(Code::Pop);
             a.push("j").push(",").pushInt(1);
             getVar(a, "a").push("join").op(Code::CallMethod).op(Code::SetVariable);
         }},
        {"clips", 5000, [](Asm &) {},
         [](Asm &a) {
             a.push("m");
             getVar(a, "i").push("c");
             getVar(a, "i").op(Code::Add2).pushInt(2).push("_root").op(Code::GetVariable);
             a.push("createEmptyMovieClip").op(Code::CallMethod).op(Code::SetVariable);
             getVar(a, "m").push("_x");
             getVar(a, "i").op(Code::SetMember);
             getVar(a, "m").push("_y");
             getVar(a, "i").op(Code::SetMember);
         },
         [](Asm &) {}},
    };
    return all;
}

std::vector<std::uint8_t> movieOf(const Workload &w) {
    Asm a;
    w.setup(a);
    a.push("t0").op(Code::GetTime).op(Code::SetVariable);
    a.setVar("i", 0);
    a.label("loop");
    getVar(a, "i").pushInt(w.iterations).op(Code::Less2).op(Code::Not).branchIf("done");
    w.body(a);
    a.push("i");
    getVar(a, "i").op(Code::Increment).op(Code::SetVariable);
    a.jump("loop");
    a.label("done");
    w.after(a);
    a.push(std::string(w.name) + " ms: ").op(Code::GetTime);
    getVar(a, "t0").op(Code::Subtract).op(Code::Add2).op(Code::Trace);
    a.op(Code::Stop);
    fixtures::MovieBuilder mb(6, 400, 300, 12);
    mb.doAction(a.bytes());
    mb.showFrame();
    return mb.bytes();
}

void BM_Script(benchmark::State &state, const Workload *w) {
    const auto bytes = movieOf(*w);
    for (auto _ : state) {
        swf::display::Player p;
        std::string error;
        if (!p.load(bytes, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        benchmark::DoNotOptimize(p);
    }
    state.SetItemsProcessed(state.iterations() * w->iterations);
    state.counters["ns/op"] =
        benchmark::Counter(static_cast<double>(w->iterations),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

int main(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--write-movies=", 15) != 0)
            continue;
        std::string dir = argv[i] + 15;
        for (const auto &w : workloads()) {
            auto bytes = movieOf(w);
            std::ofstream(dir + "/" + w.name + ".swf", std::ios::binary)
                .write(reinterpret_cast<const char *>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
        }
        return 0;
    }
    for (const auto &w : workloads())
        benchmark::RegisterBenchmark((std::string("BM_Script/") + w.name).c_str(), BM_Script, &w)
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
