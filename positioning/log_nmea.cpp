/*
 * Each accepted line takes the local minute from the clock, makes sure the open descriptor belongs
 * to that minute, and goes out with CR LF in one buffer. FileLogNMEA drives this: it filters
 * first, then holds m_ while it touches the descriptor, its minute, the skip flag and the buffer.
 * apriMinuto changes the same state and relies on its caller holding that lock. Failures come back
 * as false, and a later line gets another chance.
 */
#include "positioning/log_nmea.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <system_error>

namespace velkor {
namespace {

void dueCifre(std::string& s, int v)
{
    // Clamping keeps every field at exactly two digits, so a name has a fixed length whatever the
    // clock returns.
    v = std::clamp(v, 0, 99);
    s.push_back(char('0' + v / 10));
    s.push_back(char('0' + v % 10));
}

bool scriviTutto(int fd, const char* p, std::size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            // A signal can interrupt the call before anything is written, so the same bytes are
            // tried again.
            if (errno == EINTR)
                continue;
            return false;
        }
        if (w == 0)
            return false;
        // A write may take only part of the data; the loop goes on from the first byte not yet
        // written.
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

} // namespace

MinutoLocale minutoLocaleAdesso()
{
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    if (localtime_r(&t, &tm) == nullptr)
        return {};
    // tm counts years from 1900 and months from 0.
    return MinutoLocale{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min};
}

LogNmea::LogNmea(std::filesystem::path dirTmp, OrologioLocale orologio, std::uintmax_t spazioMinimo)
    : dirTmp_(std::move(dirTmp)),
      cartella_(dirTmp_ / "NMEA_LOG"),
      orologio_(orologio ? std::move(orologio) : OrologioLocale(minutoLocaleAdesso)),
      spazioMinimo_(spazioMinimo)
{
}

std::string LogNmea::NomeFile(const MinutoLocale& m)
{
    std::string s;
    s.reserve(16);
    // The year goes out as two pairs: 2024 gives 20 and 24.
    const int anno = std::clamp(m.anno, 0, 9999);
    dueCifre(s, anno / 100);
    dueCifre(s, anno % 100);
    dueCifre(s, m.mese);
    dueCifre(s, m.giorno);
    dueCifre(s, m.ora);
    dueCifre(s, m.minuto);
    s += ".LOG";
    return s;
}

bool LogNmea::apriMinuto(const MinutoLocale& m)
{
    fd_.reset();
    // The minute is recorded before any step that can fail, so minutoSaltato_ refers to this
    // minute.
    minuto_ = m;
    minutoSaltato_ = false;
    std::error_code ec;
    std::filesystem::create_directories(cartella_, ec);
    if (ec)
        return false;
    const std::filesystem::space_info spazio = std::filesystem::space(cartella_, ec);
    // When the free space cannot be read, the file is opened all the same.
    if (!ec && spazio.available < spazioMinimo_) {
        minutoSaltato_ = true;
        return false;
    }
    const std::filesystem::path file = cartella_ / NomeFile(m);
    // O_APPEND lets a file reopened within its minute continue after the lines it already holds.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    fd_.reset(fd);
    return true;
}

bool LogNmea::FileLogNMEA(std::string_view riga, int canale, bool demoAttiva)
{
    if (demoAttiva || canale == 2 || canale == 3)
        return false;
    const MinutoLocale adesso = orologio_();
    std::lock_guard lock(m_);
    if (!fd_.open() || !(adesso == minuto_)) {
        // Only the lack of space is remembered for the rest of the minute; other failures to open
        // are tried again at the next line.
        if (adesso == minuto_ && minutoSaltato_)
            return false;
        if (!apriMinuto(adesso))
            return false;
    }
    buffer_.assign(riga);
    buffer_ += "\r\n";
    if (!scriviTutto(fd_.get(), buffer_.data(), buffer_.size())) {
        // Try a fresh open at the next line (the file may have been removed,
        // or the disk freed).
        fd_.reset();
        return false;
    }
    return true;
}

void LogNmea::Chiudi()
{
    std::lock_guard lock(m_);
    fd_.reset();
}

} // namespace velkor
