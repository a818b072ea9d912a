// The NMEA log: every line the main receiver sends, written as received to
// a file per minute, "yyyymmddhhnn.LOG" after the local time, in the folder
// NMEA_LOG inside the program's temporary folder. It is switched on by the
// setting AbilitaFileLogNMEA (off by default).
//
// The file of the current minute stays open until the minute changes (the
// same files as opening it for every line, without a hundred opens a
// second). Writing the log never stops the reader thread: a line that
// cannot be written is simply not logged. A new minute's file is not begun
// while the disk has less than the minimum free space left, so a forgotten
// log cannot fill the disk that the jobs are saved on.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/unique_fd.h"

namespace velkor {

// A local date and time to the minute.
struct MinutoLocale {
    int anno = 0;
    int mese = 0;
    int giorno = 0;
    int ora = 0;
    int minuto = 0;

    bool operator==(const MinutoLocale&) const = default;
};

// Where the time of the log comes from; tests hand in their own.
using OrologioLocale = std::function<MinutoLocale()>;

// The local time now.
MinutoLocale minutoLocaleAdesso();

class LogNmea {
public:
    static constexpr std::uintmax_t kSpazioMinimo = 256ULL * 1024 * 1024;

    // dirTmp: the program's temporary folder (DirTmp).
    explicit LogNmea(std::filesystem::path dirTmp, OrologioLocale orologio = minutoLocaleAdesso,
                     std::uintmax_t spazioMinimo = kSpazioMinimo);
    LogNmea(const LogNmea&) = delete;
    LogNmea& operator=(const LogNmea&) = delete;

    // "yyyymmddhhnn.LOG".
    static std::string NomeFile(const MinutoLocale& m);
    // DirTmp/NMEA_LOG.
    const std::filesystem::path& Cartella() const { return cartella_; }

    // Logs one received line of `canale`: nothing during a demo replay nor
    // for channels 2 and 3. The line is appended with CR LF to the file of
    // the current minute (folders and file created when missing). True when
    // it was written.
    bool FileLogNMEA(std::string_view riga, int canale, bool demoAttiva);

    // Closes the open file (the next line opens it again).
    void Chiudi();

private:
    bool apriMinuto(const MinutoLocale& m);

    std::filesystem::path dirTmp_;
    std::filesystem::path cartella_;
    OrologioLocale orologio_;
    std::uintmax_t spazioMinimo_;

    std::mutex m_;
    platform::UniqueFd fd_;
    MinutoLocale minuto_{};
    bool minutoSaltato_ = false; // this minute's file was not begun for want of space
    std::string buffer_;
};

} // namespace velkor
