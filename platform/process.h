// Starting external programs (helpers, the archiver, installers). No shell is
// ever involved: the program is given by its absolute path and its arguments
// reach it exactly as passed, whatever quotes, blanks, ";" or "$(...)" they
// hold. Every run has a time-out after which the program is stopped.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace velkor::platform {

struct ProcessOptions {
    std::filesystem::path workingDir; // empty: the caller's working folder
    // When false, the program's standard output and error go to /dev/null.
    bool captureOutput = true;
    // Limit for each of output and error; what goes beyond is read and
    // dropped, so a talkative program never blocks on a full pipe.
    std::size_t maxOutputBytes = 1 << 20;
};

struct ProcessResult {
    bool started = false;  // false: the program never ran, `error` says why
    bool timedOut = false; // stopped because the time-out ran out
    int exitCode = -1;     // exit status when the program ended normally, else -1
    int termSignal = 0;    // the signal that ended it, else 0
    std::string output;    // its standard output
    // Its standard error; when it could not be started, the reason instead.
    std::string error;
};

// Runs `program` (an absolute path; no PATH search) with `args` as argv[1..]
// (argv[0] is the program path). The standard input is /dev/null; the program
// gets none of the caller's other open files and starts in a process group of
// its own. It returns when the program has ended, or when `timeout` has
// passed: then the group gets SIGTERM, SIGKILL after a short grace, and the
// program is always reaped before returning.
// A relative path, an argument holding a NUL, a missing or non-executable
// file, or a missing working folder give started == false and the reason in
// `error`; a file that is not a valid executable is not handed to a shell.
// Safe to call from several threads at once.
ProcessResult runProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                         std::chrono::milliseconds timeout, const ProcessOptions& opts = {});

// A program that keeps running after the call that started it (the
// Bluetooth LE bridge helper). It starts by the rules of runProcess (an
// absolute path, the arguments as given, no shell, standard input
// /dev/null, none of our other files, a process group of its own); its
// standard output and error both go to `outputFile`, which is created anew
// (truncated, mode 0600, never through a link).
// Its owner stops it: SIGTERM to its group, SIGKILL to the group when it has
// not ended by the deadline, and it is always reaped. An owner that goes
// while it runs stops it the same way, unless it was let go with release().
// Not thread-safe: one owner at a time.
class ChildProcess {
public:
    // How long a stopped program gets between SIGTERM and SIGKILL.
    static constexpr std::chrono::milliseconds kStopGrace{10000};

    struct End {
        int exitCode = -1;   // exit status when the program ended normally, else -1
        int termSignal = 0;  // the signal that ended it, else 0
        bool killed = false; // it had to be ended with SIGKILL
    };

    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts the program; an empty object (valid() false) with the reason in
    // *error when it cannot be started (the refusals of runProcess, or the
    // output file cannot be created).
    static ChildProcess start(const std::filesystem::path& program, const std::vector<std::string>& args,
                              const std::filesystem::path& outputFile, std::string* error = nullptr,
                              const std::filesystem::path& workingDir = {});

    // Started and not yet stopped, reaped or let go.
    bool valid() const { return pid_ > 0; }
    int pid() const { return pid_; }
    // True while the program runs; never blocks.
    bool running() const;
    // SIGTERM to its group, without waiting.
    void requestStop();
    // Waits for its end until `deadline`; past it, SIGKILL to its group.
    // Then reaps it; the object is empty afterwards.
    End finishStop(std::chrono::steady_clock::time_point deadline);
    // requestStop, then finishStop after `grace`.
    End stop(std::chrono::milliseconds grace = kStopGrace);
    // Leaves the program running on its own: nobody stops or reaps it any
    // more (it outlives this process).
    void release();

private:
    explicit ChildProcess(int pid) : pid_(pid) {}
    int pid_ = -1;
};

} // namespace velkor::platform
