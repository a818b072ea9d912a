/*
 * Writes debug-mode entries to a dated file, or keeps them in memory until the closing call. An
 * entry first collects the date and the job, then takes the mutex to append to the file or to the
 * kept lines. That order matters: currentJob locks the same non-recursive mutex, so calling it
 * with the mutex held would deadlock. The free function VKSalvaLOGErrori reaches the installed log
 * through a second mutex that guards only the pointer.
 */
#include "core/log_errori.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "core/stringhe.h"
#include "platform/file_system.h"
#include "platform/numbers.h"
#include "platform/text_encoding.h"

namespace velkor {
namespace {

std::string yyyymmdd(const CivilDate& d)
{
    // Zero padding gives names of fixed width that sort by date: year 2024, month 3, day 7 gives
    // "20240307".
    return PadL(platform::formatInt(d.year), 4, U'0') + PadL(platform::formatInt(d.month), 2, U'0') +
           PadL(platform::formatInt(d.day), 2, U'0');
}

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        // write may take only part of the bytes, so the loop drops what was written and goes on
        // with the rest.
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

struct InstalledLog {
    std::mutex mutex;
    std::shared_ptr<ErrorLog> log;
};

InstalledLog& installedLog()
{
    // Built on the first call, so logging does not depend on the order in which globals are
    // initialised.
    static InstalledLog state;
    return state;
}

} // namespace

ErrorLog::ErrorLog(Options options, TodaySource today) : options_(std::move(options)), today_(std::move(today))
{
    // Calling an empty std::function would throw, so the local date stands in for it.
    if (!today_)
        today_ = localToday;
}

void ErrorLog::setJobSource(std::function<std::optional<LogLavoro>()> source)
{
    std::lock_guard guard(mutex_);
    jobSource_ = std::move(source);
}

std::string ErrorLog::contextText(const std::optional<LogLavoro>& job, char lettera)
{
    if (!job)
        return "None Work";
    return "Work Name: " + job->NomeLavoro + "  Work Mod:" + std::string(1, lettera) +
           "  Work Fase:" + platform::formatInt(job->Fase);
}

std::filesystem::path ErrorLog::fileFor(const CivilDate& d) const
{
    // An existing "tmp" folder of another case is the same folder.
    const auto tmp = platform::findFileIgnoringCase(options_.Directory, "TMP");
    return (tmp ? *tmp : options_.Directory / "TMP") / ("VKError" + yyyymmdd(d) + ".LOG");
}

std::optional<LogLavoro> ErrorLog::currentJob() const
{
    std::function<std::optional<LogLavoro>()> source;
    {
        std::lock_guard guard(mutex_);
        source = jobSource_;
    }
    // Asked without the log's lock held, so a job that logs while it holds
    // its own lock never waits on us while we wait on it.
    return source ? source() : std::nullopt;
}

bool ErrorLog::appendLines(const std::vector<std::string>& lines, const CivilDate& day)
{
    const std::filesystem::path file = fileFor(day);
    std::error_code ec;
    // The error code is not tested: if the folder is still absent, open fails and the call returns
    // false.
    std::filesystem::create_directories(file.parent_path(), ec);
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    const std::string bytes = platform::encodeText(text, platform::TextEncoding::Ansi);

    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = writeAll(fd, bytes);
    // close stands before the && so that the descriptor is released even after a failed write.
    return ::close(fd) == 0 && ok;
}

bool ErrorLog::VKSalvaLOGErrori(std::string_view message)
{
    if (!options_.DebugMode)
        return true;
    const CivilDate day = today_();
    const std::optional<LogLavoro> job = currentJob();
    std::vector<std::string> lines{formatShortDate(day) + "  " + contextText(job, options_.VKLettera),
                                   "  " + std::string(message)};
    std::lock_guard guard(mutex_);
    if (options_.NoDebugLogSaveDirect) {
        debugSL_.insert(debugSL_.end(), lines.begin(), lines.end());
        return true;
    }
    return appendLines(lines, day);
}

bool ErrorLog::VKSalvaFileLOGGlobale(std::string_view TitoloFinP)
{
    if (!options_.DebugMode)
        return true;
    const CivilDate day = today_();
    const std::optional<LogLavoro> job = currentJob();
    std::lock_guard guard(mutex_);
    // The closing line goes into a copy: after a failed write debugSL_ is unchanged, and a second
    // call does not find an old closing line in it.
    std::vector<std::string> lines = debugSL_;
    lines.push_back(formatShortDate(day) + "  " + (job ? std::string() : "CLOSE APP " + std::string(TitoloFinP)));
    if (!appendLines(lines, day))
        return false;
    debugSL_.clear();
    return true;
}

std::vector<std::string> ErrorLog::DebugSL() const
{
    std::lock_guard guard(mutex_);
    return debugSL_;
}

void installaLogErrori(std::shared_ptr<ErrorLog> log)
{
    InstalledLog& s = installedLog();
    std::lock_guard guard(s.mutex);
    s.log = std::move(log);
}

void VKSalvaLOGErrori(std::string_view message)
{
    std::shared_ptr<ErrorLog> log;
    {
        InstalledLog& s = installedLog();
        std::lock_guard guard(s.mutex);
        // The copied pointer keeps the log alive through the call even if another thread installs
        // a different one meanwhile.
        log = s.log;
    }
    if (log)
        log->VKSalvaLOGErrori(message);
}

} // namespace velkor
