#include "platform/process.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <set>
#include <sstream>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velkor::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class ProcessTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // No test may leave a child of ours behind, zombie or alive.
        int status = 0;
        EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
        EXPECT_EQ(errno, ECHILD);
        if (!dir_.empty()) {
            std::error_code ec;
            fs::remove_all(dir_, ec);
        }
    }

    const fs::path& tempDir()
    {
        if (dir_.empty()) {
            static std::atomic<int> counter{0};
            dir_ = fs::temp_directory_path() /
                   ("velkor-proc-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
            fs::create_directories(dir_);
        }
        return dir_;
    }

    static std::set<std::string> lines(const std::string& text)
    {
        std::set<std::string> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            out.insert(line);
        return out;
    }

    static std::set<std::string> openFds()
    {
        std::set<std::string> fds;
        for (const auto& e : fs::directory_iterator("/proc/self/fd"))
            fds.insert(e.path().filename().string());
        return fds;
    }

private:
    fs::path dir_;
};

TEST_F(ProcessTest, ArgumentsArriveLiterallyWithoutAShell)
{
    const std::vector<std::string> args = {
        "two words", "\"double quoted\"", "'single'", "a;b", "$(id)", "`id`",
        "*", "$HOME", "x|y", "a&&b", "", "back\\slash", "new\nline", "> out.txt"};
    const ProcessResult r = runProcess("/bin/echo", args, 10s);
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.termSignal, 0);
    std::string expected;
    for (const std::string& a : args)
        expected += (expected.empty() ? "" : " ") + a;
    EXPECT_EQ(r.output, expected + "\n");
    EXPECT_EQ(r.error, "");
}

TEST_F(ProcessTest, ExitCodesSignalsAndStandardError)
{
    struct Case {
        const char* script;
        int exitCode;
        int termSignal;
        const char* output;
        const char* error;
    };
    const Case cases[] = {
        {"exit 3", 3, 0, "", ""},
        {"exit 0", 0, 0, "", ""},
        {"echo out; echo oops >&2; exit 1", 1, 0, "out\n", "oops\n"},
        {"kill -TERM $$", -1, SIGTERM, "", ""},
        {"kill -KILL $$", -1, SIGKILL, "", ""},
    };
    for (const Case& c : cases) {
        const ProcessResult r = runProcess("/bin/sh", {"-c", c.script}, 10s);
        ASSERT_TRUE(r.started) << c.script << ": " << r.error;
        EXPECT_FALSE(r.timedOut) << c.script;
        EXPECT_EQ(r.exitCode, c.exitCode) << c.script;
        EXPECT_EQ(r.termSignal, c.termSignal) << c.script;
        EXPECT_EQ(r.output, c.output) << c.script;
        EXPECT_EQ(r.error, c.error) << c.script;
    }
}

TEST_F(ProcessTest, TimeOutStopsAndReapsTheProgram)
{
    const ProcessResult r = runProcess("/bin/sleep", {"5"}, 200ms);
    EXPECT_TRUE(r.started) << r.error;
    EXPECT_TRUE(r.timedOut);
    EXPECT_EQ(r.termSignal, SIGTERM);
    EXPECT_EQ(r.exitCode, -1);
    // TearDown checks it was reaped.
}

TEST_F(ProcessTest, ZeroTimeOutStopsTheProgramAtOnce)
{
    const ProcessResult r = runProcess("/bin/sleep", {"5"}, 0ms);
    EXPECT_TRUE(r.started) << r.error;
    EXPECT_TRUE(r.timedOut);
}

// A program that ignores SIGTERM and started a helper that ignores it too:
// after the grace both get SIGKILL.
TEST_F(ProcessTest, TimeOutEndsTheWholeGroupWithSigkillWhenSigtermIsIgnored)
{
    // Orphans of the shell come to us, so we can see how they ended.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const ProcessResult r = runProcess(
        "/bin/sh", {"-c", "trap '' TERM; /bin/sleep 30 & echo $!; wait; wait"}, 300ms);
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 0), 0);

    EXPECT_TRUE(r.started) << r.error;
    EXPECT_TRUE(r.timedOut);
    EXPECT_EQ(r.termSignal, SIGKILL);
    const pid_t helper = static_cast<pid_t>(std::atoi(r.output.c_str()));
    ASSERT_GT(helper, 1) << r.output;
    int status = 0;
    ASSERT_EQ(::waitpid(helper, &status, 0), helper);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
}

// A helper left running keeps the pipes open; the run still ends when the
// program itself ends, not at the time-out.
TEST_F(ProcessTest, ReturnsWhenTheProgramEndsEvenIfAHelperKeepsItsOutputOpen)
{
    const ProcessResult r =
        runProcess("/bin/sh", {"-c", "/bin/sleep 30 & echo $!; exit 4"}, 20s);
    const pid_t helper = static_cast<pid_t>(std::atoi(r.output.c_str()));
    if (helper > 1)
        ::kill(helper, SIGKILL);
    EXPECT_TRUE(r.started) << r.error;
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_GT(helper, 1) << r.output;
}

TEST_F(ProcessTest, RefusesWhatCannotBeStartedSafely)
{
    const fs::path dir = tempDir();
    const fs::path notExecutable = dir / "data.txt";
    std::ofstream(notExecutable) << "echo hi\n";
    // Executable bit but no executable format: a shell would run it, we don't.
    const fs::path script = dir / "script-without-interpreter";
    std::ofstream(script) << "echo hi\n";
    ASSERT_EQ(::chmod(script.c_str(), 0755), 0);

    struct Case {
        fs::path program;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"", {}},
        {"echo", {"hi"}},
        {"bin/echo", {"hi"}},
        {"./echo", {"hi"}},
        {"/nonexistent/program", {}},
        {dir, {}},
        {notExecutable, {}},
        {script, {}},
        {"/bin/echo", {std::string("cut\0here", 8)}},
    };
    for (const Case& c : cases) {
        const ProcessResult r = runProcess(c.program, c.args, 10s);
        EXPECT_FALSE(r.started) << c.program;
        EXPECT_FALSE(r.error.empty()) << c.program;
        EXPECT_FALSE(r.timedOut) << c.program;
        EXPECT_EQ(r.exitCode, -1) << c.program;
        EXPECT_EQ(r.output, "") << c.program;
    }
}

TEST_F(ProcessTest, OutputIsCappedPerStreamAndTheProgramStillEnds)
{
    // Far more than a pipe holds: the rest must be read and dropped, or the
    // program would block and time out.
    struct Case {
        const char* script;
        std::size_t cap;
        std::size_t output;
        std::size_t error;
    };
    const Case cases[] = {
        {"/usr/bin/head -c 300000 /dev/zero", 1000, 1000, 0},
        {"/usr/bin/head -c 300000 /dev/zero >&2", 1000, 0, 1000},
        {"/usr/bin/head -c 300000 /dev/zero; /usr/bin/head -c 10 /dev/zero >&2", 1000, 1000, 10},
        {"/usr/bin/head -c 999 /dev/zero", 1000, 999, 0},
        {"/usr/bin/head -c 300000 /dev/zero", 0, 0, 0},
    };
    for (const Case& c : cases) {
        ProcessOptions opts;
        opts.maxOutputBytes = c.cap;
        const ProcessResult r = runProcess("/bin/sh", {"-c", c.script}, 30s, opts);
        EXPECT_FALSE(r.timedOut) << c.script;
        EXPECT_EQ(r.exitCode, 0) << c.script;
        EXPECT_EQ(r.output.size(), c.output) << c.script;
        EXPECT_EQ(r.error.size(), c.error) << c.script;
    }
}

TEST_F(ProcessTest, OutputNotCapturedGoesNowhere)
{
    ProcessOptions opts;
    opts.captureOutput = false;
    const ProcessResult r = runProcess("/bin/sh", {"-c", "echo out; echo err >&2; exit 2"}, 10s, opts);
    EXPECT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(r.error, "");
}

TEST_F(ProcessTest, WorkingFolder)
{
    ProcessOptions opts;
    opts.workingDir = tempDir();
    ProcessResult r = runProcess("/bin/pwd", {"-P"}, 10s, opts);
    EXPECT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.output, fs::canonical(tempDir()).string() + "\n");

    opts.workingDir = tempDir() / "missing";
    r = runProcess("/bin/pwd", {}, 10s, opts);
    EXPECT_FALSE(r.started);
    EXPECT_FALSE(r.error.empty());
}

TEST_F(ProcessTest, TheProgramGetsOnlyItsOwnStandardFiles)
{
    // A descriptor of ours opened without O_CLOEXEC, as some libraries do.
    const int leaky = ::fcntl(STDERR_FILENO, F_DUPFD, 100);
    ASSERT_GE(leaky, 100);

    const ProcessResult r = runProcess("/bin/ls", {"/proc/self/fd"}, 10s);
    ::close(leaky);
    ASSERT_EQ(r.exitCode, 0) << r.error;
    // 0, 1, 2 and the descriptor ls opened to list the folder.
    EXPECT_EQ(lines(r.output), (std::set<std::string>{"0", "1", "2", "3"}));

    const ProcessResult in = runProcess("/bin/readlink", {"/proc/self/fd/0"}, 10s);
    EXPECT_EQ(in.output, "/dev/null\n");
}

TEST_F(ProcessTest, NoDescriptorOfOursIsLeftOpen)
{
    const std::set<std::string> before = openFds();
    runProcess("/bin/echo", {"hi"}, 10s);
    runProcess("/bin/sleep", {"5"}, 50ms);
    runProcess("/nonexistent/program", {}, 10s);
    runProcess("/bin/sh", {"-c", "/usr/bin/head -c 300000 /dev/zero"}, 10s);
    EXPECT_EQ(openFds(), before);
}

} // namespace
} // namespace velkor::platform
