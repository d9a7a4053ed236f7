// Quitting the reader: time from the click on "下课" to the end of the process, with nothing open and
// with a narrated lesson playing. The benchmark runs itself as the child: TOVALY_BENCH_CHILD names
// the pipe on which the child says it is about to click "下课"; the parent waits for the process.
#include "app/koj.h"
#include "app/startup.h"

#include <QTimer>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

void clickExit(int fd) {
    const char byte = 'q';
    if (write(fd, &byte, 1) != 1)
        std::abort();
    Form1->SpeedButton3Click(Form1->SpeedButton3);
}

// With a lesson: "上课", the first demonstration lesson, "确 定", a second of it playing, "下课".
int runChild(int fd, bool lesson) {
    SetShownHookForTests([fd, lesson] {
        if (!lesson) {
            clickExit(fd);
            return;
        }
        Form1->SpeedButton2Click(Form1->SpeedButton2);
        Form1->TreeView1->setCurrentItem(Form1->TreeView1->nodeAt(0));
        Form1->TreeView1Click(Form1->TreeView1);
        Form1->SpeedButton10Click(Form1->SpeedButton10);
        QTimer::singleShot(1000, [fd] { clickExit(fd); });
    });
    return TovalyMain();
}

void BM_QuitFromExitClick(benchmark::State &state) {
    std::string exe(4096, '\0');
    exe.resize(size_t(std::max<ssize_t>(0, readlink("/proc/self/exe", exe.data(), exe.size()))));
    if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    for (auto _ : state) {
        int fds[2];
        if (pipe(fds) != 0) {
            state.SkipWithError("pipe");
            return;
        }
        const std::string child = "TOVALY_BENCH_CHILD=" + std::to_string(fds[1]);
        const std::string what = std::string("TOVALY_BENCH_LESSON=") + (state.range(0) ? "1" : "0");
        std::vector<char *> env;
        for (char **e = environ; *e; ++e)
            env.push_back(*e);
        env.push_back(const_cast<char *>(child.c_str()));
        env.push_back(const_cast<char *>(what.c_str()));
        env.push_back(nullptr);
        char *argv[] = {exe.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        pid_t pid = 0;
        if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, env.data()) != 0) {
            state.SkipWithError("spawn");
            return;
        }
        close(fds[1]);
        char byte = 0;
        const bool clicked = read(fds[0], &byte, 1) == 1;
        const auto start = std::chrono::steady_clock::now();
        int status = 0;
        waitpid(pid, &status, 0);
        const auto end = std::chrono::steady_clock::now();
        close(fds[0]);
        posix_spawn_file_actions_destroy(&actions);
        if (!clicked || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the reader did not quit with 0 after 下课");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}
BENCHMARK(BM_QuitFromExitClick)
    ->ArgName("lesson")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    if (const char *fd = std::getenv("TOVALY_BENCH_CHILD")) {
        const char *lesson = std::getenv("TOVALY_BENCH_LESSON");
        return runChild(std::atoi(fd), lesson && lesson[0] == '1');
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
