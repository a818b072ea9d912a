// Programs that keep running after they are started (the bridge helper):
// output to a file, stopped with SIGTERM then SIGKILL, always reaped.
#include "platform/process.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velkor::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class ChildProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static std::atomic<int> counter{0};
        dir_ = fs::temp_directory_path() /
               ("velkor-child-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::create_directories(dir_);
    }
    void TearDown() override
    {
        // No test may leave a child of ours behind, zombie or alive.
        int status = 0;
        EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
        EXPECT_EQ(errno, ECHILD);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    static std::string read(const fs::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Waits (bounded) until `file` holds `text`.
    static bool waitForText(const fs::path& file, const std::string& text)
    {
        for (int i = 0; i < 500; ++i) {
            if (read(file).find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    fs::path dir_;
};

TEST_F(ChildProcessTest, KeepsRunningWithBothStreamsInTheFileUntilStopped)
{
    const fs::path out = dir_ / "Status_1.ble";
    std::ofstream(out) << "old text of an earlier run\n";
    std::string error;
    ChildProcess p = ChildProcess::start(
        "/bin/sh", {"-c", "echo \"out $1\"; echo err >&2; exec /bin/sleep 30", "sh", "a;b $(id)"}, out, &error);
    ASSERT_TRUE(p.valid()) << error;
    EXPECT_TRUE(waitForText(out, "err\n"));
    EXPECT_TRUE(p.running());
    EXPECT_EQ(read(out), "out a;b $(id)\nerr\n"); // the old text is gone, the argument arrived as given
    EXPECT_EQ(fs::status(out).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    const ChildProcess::End end = p.stop(5s);
    EXPECT_EQ(end.termSignal, SIGTERM);
    EXPECT_FALSE(end.killed);
    EXPECT_FALSE(p.valid());
    EXPECT_FALSE(p.running());
}

TEST_F(ChildProcessTest, AProgramThatEndsByItselfIsReapedWithItsExitCode)
{
    ChildProcess p = ChildProcess::start("/bin/sh", {"-c", "exit 4"}, dir_ / "out.txt");
    ASSERT_TRUE(p.valid());
    for (int i = 0; i < 500 && p.running(); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(p.running());
    const ChildProcess::End end = p.stop(5s);
    EXPECT_EQ(end.exitCode, 4);
    EXPECT_EQ(end.termSignal, 0);
    EXPECT_FALSE(end.killed);
}

// A helper that ignores SIGTERM and left a child of its own: after the grace
// the whole group gets SIGKILL.
TEST_F(ChildProcessTest, SigtermIgnoredEndsTheWholeGroupWithSigkillAfterTheGrace)
{
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const fs::path out = dir_ / "out.txt";
    ChildProcess p = ChildProcess::start(
        "/bin/sh", {"-c", "trap '' TERM; /bin/sleep 30 & echo $!; echo ready; wait; wait"}, out);
    ASSERT_TRUE(p.valid());
    ASSERT_TRUE(waitForText(out, "ready\n"));
    const ChildProcess::End end = p.stop(200ms);
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 0), 0);
    EXPECT_TRUE(end.killed);
    EXPECT_EQ(end.termSignal, SIGKILL);

    const pid_t helper = static_cast<pid_t>(std::atoi(read(out).c_str()));
    ASSERT_GT(helper, 1);
    int status = 0;
    ASSERT_EQ(::waitpid(helper, &status, 0), helper);
    EXPECT_TRUE(WIFSIGNALED(status)); // SIGTERM (not ignored by sleep) or SIGKILL
}

TEST_F(ChildProcessTest, SeveralAreStoppedWithinOneCommonDeadline)
{
    std::vector<ChildProcess> figli;
    for (int i = 0; i < 3; ++i) {
        figli.push_back(ChildProcess::start("/bin/sleep", {"30"}, dir_ / ("o" + std::to_string(i))));
        ASSERT_TRUE(figli.back().valid());
    }
    for (ChildProcess& f : figli)
        f.requestStop();
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    for (ChildProcess& f : figli) {
        const ChildProcess::End end = f.finishStop(deadline);
        EXPECT_EQ(end.termSignal, SIGTERM);
        EXPECT_FALSE(end.killed);
    }
}

TEST_F(ChildProcessTest, TheOwnerGoingStopsItUnlessReleased)
{
    pid_t pid = -1;
    {
        ChildProcess p = ChildProcess::start("/bin/sleep", {"30"}, dir_ / "a");
        ASSERT_TRUE(p.valid());
        pid = p.pid();
        ChildProcess moved = std::move(p);
        EXPECT_FALSE(p.valid());
        EXPECT_TRUE(moved.running());
    }
    EXPECT_NE(::kill(pid, 0), 0); // stopped and reaped by the owner

    pid_t released = -1;
    {
        ChildProcess p = ChildProcess::start("/bin/sleep", {"30"}, dir_ / "b");
        ASSERT_TRUE(p.valid());
        released = p.pid();
        p.release();
        EXPECT_FALSE(p.valid());
    }
    EXPECT_EQ(::kill(released, 0), 0) << "a released program keeps running";
    ::kill(released, SIGKILL);
    int status = 0;
    EXPECT_EQ(::waitpid(released, &status, 0), released);
}

TEST_F(ChildProcessTest, RefusesWhatCannotBeStartedSafely)
{
    const fs::path target = dir_ / "target.txt";
    std::ofstream(target) << "keep me\n";
    const fs::path link = dir_ / "link.txt";
    fs::create_symlink(target, link);

    struct Case {
        const char* what;
        fs::path program;
        std::vector<std::string> args;
        fs::path output;
    };
    const Case cases[] = {
        {"relative program", "sleep", {"1"}, dir_ / "o"},
        {"NUL in an argument", "/bin/sleep", {std::string("1\0 2", 4)}, dir_ / "o"},
        {"missing program", dir_ / "nothing-here", {}, dir_ / "o"},
        {"output through a link", "/bin/echo", {"x"}, link},
        {"output in a missing folder", "/bin/echo", {"x"}, dir_ / "none" / "o"},
        {"no output file", "/bin/echo", {"x"}, fs::path()},
    };
    for (const Case& c : cases) {
        std::string error;
        ChildProcess p = ChildProcess::start(c.program, c.args, c.output, &error);
        EXPECT_FALSE(p.valid()) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    EXPECT_EQ(read(target), "keep me\n");
}

} // namespace
} // namespace velkor::platform
