// labels: threads
#include "platform/process.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include <sys/wait.h>

namespace velkor::platform {
namespace {

using namespace std::chrono_literals;

// Worker threads start programs at the same time: each gets its own output,
// and a slow one timing out does not disturb the others.
TEST(ProcessThreads, ConcurrentRunsKeepTheirOwnOutput)
{
    constexpr int threads = 4;
    constexpr int runsPerThread = 10;
    std::vector<int> good(threads, 0);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([t, &good] {
            for (int i = 0; i < runsPerThread; ++i) {
                const std::string token = "worker " + std::to_string(t) + " run " + std::to_string(i);
                const ProcessResult r = runProcess("/bin/echo", {token}, 10s);
                if (r.started && r.exitCode == 0 && r.output == token + "\n")
                    ++good[static_cast<std::size_t>(t)];
            }
        });
    }
    const ProcessResult slow = runProcess("/bin/sleep", {"5"}, 200ms);
    for (std::thread& w : workers)
        w.join();

    EXPECT_TRUE(slow.timedOut);
    for (int t = 0; t < threads; ++t)
        EXPECT_EQ(good[static_cast<std::size_t>(t)], runsPerThread) << "thread " << t;
    int status = 0;
    EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1); // all reaped
}

} // namespace
} // namespace velkor::platform
