// Cold start of the reader: time from spawning a fresh process to the main window's first paint.
// The benchmark runs itself as the child: TOVALY_BENCH_CHILD names the pipe on which the child reports
// its first paint, after which it closes its window and exits through the normal shutdown.
#include "app/koj.h"
#include "app/startup.h"

#include <QApplication>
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

// Watches every application event for the first paint of Form1, reports it over the pipe and then
// starts the normal exit; m_done keeps later paints from writing a second byte or clicking again.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(int fd) : m_fd(fd) {}

protected:
    bool eventFilter(QObject *object, QEvent *event) override {
        if (!m_done && event->type() == QEvent::Paint && object == Form1) {
            m_done = true;
            // Once this paint and its flush are through.
            QTimer::singleShot(0, [fd = m_fd] {
                const char byte = 'p';
                // A failed write aborts, so the parent gets neither the byte nor a zero exit and
                // skips the run.
                if (write(fd, &byte, 1) != 1)
                    std::abort();
                Form1->SpeedButton3Click(Form1);
            });
        }
        // Returning false lets every event, the first paint included, go on to its receiver.
        return false;
    }

private:
    int m_fd;
    bool m_done = false;
};

int runChild(int fd) {
    // The filter sits on qApp, so it sees the events of every object and picks out Form1 by
    // itself.
    SetFormCreationHookForTests([fd] { qApp->installEventFilter(new FirstPaint(fd)); });
    return TovalyMain();
}

void BM_ColdStartToFirstPaint(benchmark::State &state) {
    std::string exe(4096, '\0');
    // readlink does not end the path with a terminator, so the string is cut to the returned
    // length; a failure (-1) leaves it empty and the spawn then fails.
    exe.resize(size_t(std::max<ssize_t>(0, readlink("/proc/self/exe", exe.data(), exe.size()))));
    // The child inherits this setting because env is copied from environ after it.
    if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    for (auto _ : state) {
        int fds[2];
        if (pipe(fds) != 0) {
            state.SkipWithError("pipe");
            return;
        }
        // The child inherits the write end of the pipe and learns its number from this variable.
        const std::string child = "TOVALY_BENCH_CHILD=" + std::to_string(fds[1]);
        std::vector<char *> env;
        for (char **e = environ; *e; ++e)
            env.push_back(*e);
        env.push_back(const_cast<char *>(child.c_str()));
        env.push_back(nullptr);
        char *argv[] = {exe.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);

        // The clock starts before the spawn and stops at the byte, so shutdown and waitpid are not
        // timed.
        const auto start = std::chrono::steady_clock::now();
        pid_t pid = 0;
        if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, env.data()) != 0) {
            state.SkipWithError("spawn");
            return;
        }
        // Closing the parent's write end makes read return 0 if the child exits without writing,
        // instead of blocking.
        close(fds[1]);
        char byte = 0;
        const bool painted = read(fds[0], &byte, 1) == 1;
        const auto end = std::chrono::steady_clock::now();
        close(fds[0]);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        waitpid(pid, &status, 0);
        if (!painted || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the reader did not paint its window and exit with 0");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}
// Manual time with one iteration per repetition: each of the nine runs times one fresh process.
BENCHMARK(BM_ColdStartToFirstPaint)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    if (const char *fd = std::getenv("TOVALY_BENCH_CHILD"))
        return runChild(std::atoi(fd));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
