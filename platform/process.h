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

} // namespace velkor::platform
