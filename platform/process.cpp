#include "platform/process.h"
#include "platform/unique_fd.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace velkor::platform {

namespace {

using ClockProcesso = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How long a program gets to end after SIGTERM before SIGKILL.
constexpr milliseconds killGrace{500};
// Without a pidfd the end of the program is only noticed by polling.
constexpr milliseconds exitCheckSlice{10};
// Reads per wake-up, so a program that writes without pause cannot keep us
// past the time-out.
constexpr int maxReadsPerWake = 64;

std::string errnoTextProcess(int err)
{
    return std::system_category().message(err);
}

struct Pipe {
    UniqueFd read;
    UniqueFd write;
};

bool makePipe(Pipe& p, int& err)
{
    int fds[2];
    // O_CLOEXEC from birth: a program started by another thread meanwhile
    // must not inherit our ends.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        err = errno;
        return false;
    }
    p.read.reset(fds[0]);
    p.write.reset(fds[1]);
    const int flags = ::fcntl(fds[0], F_GETFL);
    if (flags < 0 || ::fcntl(fds[0], F_SETFL, flags | O_NONBLOCK) != 0) {
        err = errno;
        return false;
    }
    return true;
}

// Reads what is there without blocking; closes the end at end of file.
void readAvailable(UniqueFd& fd, std::string& out, std::size_t cap)
{
    std::array<char, 16384> buffer;
    for (int i = 0; i < maxReadsPerWake && fd.open(); ++i) {
        const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
        if (n > 0) {
            const std::size_t room = cap > out.size() ? cap - out.size() : 0;
            out.append(buffer.data(), std::min(room, static_cast<std::size_t>(n)));
        } else if (n == 0) {
            fd.reset();
        } else if (errno == EINTR) {
            continue;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return;
        } else {
            fd.reset();
        }
    }
}

int openPidFd(pid_t pid)
{
#ifdef SYS_pidfd_open
    // The descriptor is close-on-exec; it becomes readable when the program ends.
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    return fd >= 0 ? static_cast<int>(fd) : -1;
#else
    (void)pid;
    return -1;
#endif
}

// True once the program has ended; it stays a zombie (not reaped), so its
// pid and process group id cannot be reused while we may still signal them.
bool hasEnded(pid_t pid)
{
    siginfo_t info{};
    for (;;) {
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0)
            return info.si_pid != 0;
        if (errno != EINTR)
            return true; // cannot be waited for (SIGCHLD ignored): nothing to wait for
    }
}

class Runner {
public:
    Runner(pid_t pid, Pipe* out, Pipe* err, std::size_t cap) : pid_(pid), cap_(cap)
    {
        if (out != nullptr)
            out_ = &out->read;
        if (err != nullptr)
            err_ = &err->read;
        pidFd_.reset(openPidFd(pid));
    }

    // Reads output until the program ends or the deadline passes; true when
    // it ended.
    bool runUntil(ClockProcesso::time_point deadline, std::string& output, std::string& error)
    {
        for (;;) {
            if (hasEnded(pid_))
                return true;
            const auto now = ClockProcesso::now();
            if (now >= deadline)
                return false;
            auto wait = std::chrono::ceil<milliseconds>(deadline - now);
            if (!pidFd_.open())
                wait = std::min(wait, exitCheckSlice);
            waitForActivity(static_cast<int>(std::min<milliseconds::rep>(wait.count(), INT_MAX)));
            drain(output, error);
        }
    }

    void drain(std::string& output, std::string& error)
    {
        if (out_ != nullptr)
            readAvailable(*out_, output, cap_);
        if (err_ != nullptr)
            readAvailable(*err_, error, cap_);
    }

private:
    void waitForActivity(int timeoutMs)
    {
        std::array<pollfd, 3> fds{};
        nfds_t n = 0;
        const std::array<const UniqueFd*, 3> watched{out_, err_, &pidFd_};
        for (const UniqueFd* fd : watched) {
            if (fd != nullptr && fd->open())
                fds[n++] = pollfd{fd->get(), POLLIN, 0};
        }
        // EINTR only means we look again earlier.
        (void)::poll(fds.data(), n, timeoutMs);
    }

    pid_t pid_;
    std::size_t cap_;
    UniqueFd* out_ = nullptr;
    UniqueFd* err_ = nullptr;
    UniqueFd pidFd_;
};

void signalGroup(pid_t pid, int sig)
{
    // The program leads its own group; also signal it directly in case it
    // moved to another group.
    ::kill(-pid, sig);
    ::kill(pid, sig);
}

class SpawnSetup {
public:
    SpawnSetup()
    {
        faOk_ = ::posix_spawn_file_actions_init(&fa_) == 0;
        attrOk_ = ::posix_spawnattr_init(&attr_) == 0;
    }
    ~SpawnSetup()
    {
        if (faOk_)
            ::posix_spawn_file_actions_destroy(&fa_);
        if (attrOk_)
            ::posix_spawnattr_destroy(&attr_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    bool ok() const { return faOk_ && attrOk_; }
    posix_spawn_file_actions_t* actions() { return &fa_; }
    posix_spawnattr_t* attr() { return &attr_; }

private:
    posix_spawn_file_actions_t fa_{};
    posix_spawnattr_t attr_{};
    bool faOk_ = false;
    bool attrOk_ = false;
};

// outFd and errFd become the program's standard output and error; -1 for
// both sends them to /dev/null.
int prepare(SpawnSetup& setup, const std::filesystem::path& workingDir, int outFd, int errFd)
{
    auto* fa = setup.actions();
    int rc = ::posix_spawn_file_actions_addopen(fa, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (rc == 0 && outFd >= 0 && errFd >= 0) {
        rc = ::posix_spawn_file_actions_adddup2(fa, outFd, STDOUT_FILENO);
        if (rc == 0)
            rc = ::posix_spawn_file_actions_adddup2(fa, errFd, STDERR_FILENO);
    } else if (rc == 0) {
        rc = ::posix_spawn_file_actions_addopen(fa, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        if (rc == 0)
            rc = ::posix_spawn_file_actions_addopen(fa, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    // Whatever else is open in this process (files, sockets, descriptors
    // opened by libraries without O_CLOEXEC) stays with us.
    if (rc == 0)
        rc = ::posix_spawn_file_actions_addclosefrom_np(fa, STDERR_FILENO + 1);
    if (rc == 0 && !workingDir.empty())
        rc = ::posix_spawn_file_actions_addchdir_np(fa, workingDir.c_str());

    // A clean signal state (our ignored or blocked signals are not the
    // program's business) and a process group of its own, so a time-out can
    // stop everything it started.
    auto* attr = setup.attr();
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    if (rc == 0)
        rc = ::posix_spawnattr_setsigmask(attr, &none);
    if (rc == 0)
        rc = ::posix_spawnattr_setsigdefault(attr, &all);
    if (rc == 0)
        rc = ::posix_spawnattr_setpgroup(attr, 0);
    if (rc == 0)
        rc = ::posix_spawnattr_setflags(
            attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    return rc;
}

bool holdsNul(std::string_view s)
{
    return s.find('\0') != std::string_view::npos;
}

// Why `program` may not be started with these values; empty when it may.
std::string refusal(const std::filesystem::path& program, const std::filesystem::path& workingDir,
                    const std::vector<std::string>& args)
{
    if (program.empty() || !program.is_absolute())
        return "refused to start \"" + program.string() + "\": not an absolute path";
    if (holdsNul(program.native()) || holdsNul(workingDir.native()) ||
        std::any_of(args.begin(), args.end(), [](const std::string& a) { return holdsNul(a); })) {
        // The program would get a cut argument, not the one we were given.
        return "refused to start " + program.string() + ": an argument holds a NUL";
    }
    return {};
}

std::vector<char*> argumentVector(const std::filesystem::path& program, const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// Reaps an ended (or killed) program and says how it ended.
void reap(pid_t pid, int& exitCode, int& termSignal)
{
    int status = 0;
    pid_t waited;
    do {
        waited = ::waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited == pid) {
        if (WIFEXITED(status))
            exitCode = WEXITSTATUS(status);
        else if (WIFSIGNALED(status))
            termSignal = WTERMSIG(status);
    }
}

} // namespace

ProcessResult runProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                         std::chrono::milliseconds timeout, const ProcessOptions& opts)
{
    ProcessResult result;
    result.error = refusal(program, opts.workingDir, args);
    if (!result.error.empty())
        return result;
    std::vector<char*> argv = argumentVector(program, args);

    Pipe outPipe;
    Pipe errPipe;
    int err = 0;
    if (opts.captureOutput && (!makePipe(outPipe, err) || !makePipe(errPipe, err))) {
        result.error = "cannot start " + program.string() + ": " + errnoTextProcess(err);
        return result;
    }
    Pipe* out = opts.captureOutput ? &outPipe : nullptr;
    Pipe* errp = opts.captureOutput ? &errPipe : nullptr;

    pid_t pid = -1;
    {
        SpawnSetup setup;
        int rc = setup.ok() ? prepare(setup, opts.workingDir, out != nullptr ? out->write.get() : -1,
                                      errp != nullptr ? errp->write.get() : -1)
                            : ENOMEM;
        // posix_spawn, not posix_spawnp: no PATH search, and since glibc 2.15
        // no retry through /bin/sh for files that are not executables.
        if (rc == 0)
            rc = ::posix_spawn(&pid, program.c_str(), setup.actions(), setup.attr(), argv.data(),
                               environ);
        if (rc != 0) {
            result.error = "cannot start " + program.string() + ": " + errnoTextProcess(rc);
            return result;
        }
    }
    result.started = true;
    // Only the program holds the write ends now, so end of file means it (or
    // whatever it left running) closed them.
    outPipe.write.reset();
    errPipe.write.reset();

    Runner runner(pid, out, errp, opts.maxOutputBytes);
    const auto deadline = ClockProcesso::now() + std::max(timeout, milliseconds::zero());
    if (!runner.runUntil(deadline, result.output, result.error)) {
        result.timedOut = true;
        signalGroup(pid, SIGTERM);
        runner.runUntil(ClockProcesso::now() + killGrace, result.output, result.error);
        // Also ends what the program started and left in its group. The
        // program is not reaped yet, so its group id still names it.
        signalGroup(pid, SIGKILL);
    }
    // What it wrote before ending is still in the pipes. Helpers it left
    // running may keep the pipes open: we do not wait for them.
    runner.drain(result.output, result.error);

    reap(pid, result.exitCode, result.termSignal);
    return result;
}

ChildProcess::~ChildProcess()
{
    if (valid())
        stop();
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept : pid_(other.pid_)
{
    other.pid_ = -1;
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept
{
    if (this != &other) {
        if (valid())
            stop();
        pid_ = other.pid_;
        other.pid_ = -1;
    }
    return *this;
}

ChildProcess ChildProcess::start(const std::filesystem::path& program, const std::vector<std::string>& args,
                                 const std::filesystem::path& outputFile, std::string* error,
                                 const std::filesystem::path& workingDir)
{
    auto fail = [error](std::string why) {
        if (error != nullptr)
            *error = std::move(why);
        return ChildProcess();
    };
    if (std::string why = refusal(program, workingDir, args); !why.empty())
        return fail(std::move(why));
    if (outputFile.empty() || holdsNul(outputFile.native()))
        return fail("refused to start " + program.string() + ": no valid output file");

    // A link planted at the output's name must not redirect what we write.
    UniqueFd out(::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out.open())
        return fail("cannot create " + outputFile.string() + ": " + errnoTextProcess(errno));
    (void)::fchmod(out.get(), 0600); // an older file of that name keeps no wider rights

    std::vector<char*> argv = argumentVector(program, args);
    pid_t pid = -1;
    SpawnSetup setup;
    int rc = setup.ok() ? prepare(setup, workingDir, out.get(), out.get()) : ENOMEM;
    if (rc == 0)
        rc = ::posix_spawn(&pid, program.c_str(), setup.actions(), setup.attr(), argv.data(), environ);
    if (rc != 0)
        return fail("cannot start " + program.string() + ": " + errnoTextProcess(rc));
    return ChildProcess(pid);
}

bool ChildProcess::running() const
{
    return valid() && !hasEnded(pid_);
}

void ChildProcess::requestStop()
{
    // Not reaped yet, so its pid and group id still name it.
    if (valid())
        signalGroup(pid_, SIGTERM);
}

ChildProcess::End ChildProcess::finishStop(std::chrono::steady_clock::time_point deadline)
{
    End end;
    if (!valid())
        return end;
    UniqueFd pidFd(openPidFd(pid_));
    while (!hasEnded(pid_)) {
        const auto now = ClockProcesso::now();
        if (now >= deadline) {
            end.killed = true;
            break;
        }
        auto wait = std::chrono::ceil<milliseconds>(deadline - now);
        if (pidFd.open()) {
            pollfd p{pidFd.get(), POLLIN, 0};
            (void)::poll(&p, 1, static_cast<int>(std::min<milliseconds::rep>(wait.count(), INT_MAX)));
        } else {
            ::usleep(static_cast<useconds_t>(std::min(wait, exitCheckSlice).count() * 1000));
        }
    }
    // Also ends what it left behind in its group.
    signalGroup(pid_, SIGKILL);
    reap(pid_, end.exitCode, end.termSignal);
    pid_ = -1;
    return end;
}

ChildProcess::End ChildProcess::stop(std::chrono::milliseconds grace)
{
    requestStop();
    return finishStop(ClockProcesso::now() + std::max(grace, milliseconds::zero()));
}

void ChildProcess::release()
{
    pid_ = -1;
}

} // namespace velkor::platform
