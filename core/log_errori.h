// The error log of debug mode (/DEBUGMODE). Every entry is two lines in the
// day's file TMP/VKError<yyyymmdd>.LOG of the program folder: the date and
// what the terminal was doing (job, edition, phase), then the message. With
// /DEBUGMODE_FAST the lines are kept in memory (DebugSL) and written once at
// exit by VKSalvaFileLOGGlobale. Outside debug mode nothing is ever written.
//
// The log is a program-wide service called from several threads: one mutex
// guards both the file and DebugSL, and the file is opened in append mode, so
// entries never interleave and nothing is read back.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/data_ora.h"

namespace velkor {

// The job the log mentions, when one is open.
struct LogLavoro {
    std::string NomeLavoro;
    int Fase = 0;
};

class ErrorLog {
public:
    struct Options {
        std::filesystem::path Directory;    // program folder
        bool DebugMode = false;             // /DEBUGMODE
        bool NoDebugLogSaveDirect = false;  // /DEBUGMODE_FAST
        char VKLettera = ' ';               // edition letter
    };

    explicit ErrorLog(Options options, TodaySource today = localToday);

    // Hook for the job model: the open job, or nullopt when none is. It is
    // called by the thread that logs, without the log's lock, and must not
    // wait for a lock that thread may already hold (keep a copy to hand).
    void setJobSource(std::function<std::optional<LogLavoro>()> source);

    // "Work Name: <job>  Work Mod:<letter>  Work Fase:<phase>", or "None Work".
    static std::string contextText(const std::optional<LogLavoro>& job, char lettera);

    // The day's file for a date.
    std::filesystem::path fileFor(const CivilDate& d) const;

    // One entry; false only when debug mode writes directly and the file
    // cannot be written (the program does not report it).
    bool VKSalvaLOGErrori(std::string_view message);

    // In debug mode: the kept lines and a closing line ("CLOSE APP " and the
    // window title when no job is open) go to the day's file; the kept lines
    // are then dropped.
    bool VKSalvaFileLOGGlobale(std::string_view TitoloFinP);

    std::vector<std::string> DebugSL() const;

private:
    std::optional<LogLavoro> currentJob() const;
    bool appendLines(const std::vector<std::string>& lines, const CivilDate& day);

    Options options_;
    TodaySource today_;
    mutable std::mutex mutex_;
    std::function<std::optional<LogLavoro>()> jobSource_;
    std::vector<std::string> debugSL_;
};

// The program's log, used by VKSalvaLOGErrori from anywhere; until one is
// installed the log is off.
void installaLogErrori(std::shared_ptr<ErrorLog> log);
void VKSalvaLOGErrori(std::string_view message);

} // namespace velkor
