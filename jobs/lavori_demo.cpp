/*
 * Feeds the lines of a recorded NMEA track to a callback at the pace of their GGA times. Avvia
 * reads the whole track and hands it to a thread running esegui, which takes each time from
 * TempoGGA, waits in attendi until the line is due and then passes it on. A stop request, Attivo
 * at 0 or below, or a Ricarica that is missing or returns false ends the run. The atomics inCorso_
 * and id_ tell other threads that a run exists and which thread it is. SistemaSezioni stands apart
 * and only rescales section widths.
 */
#include "jobs/lavori_demo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

#include "core/log_errori.h"
#include "core/stringhe.h"
#include "core/text_list.h"

namespace velkor {

namespace {

// The longest sleep between two looks at the stop request.
constexpr std::uint32_t kPassoAttesaMs = 50;
// A gap between two GGA times longer than this is a cut in the recording:
// the next line goes at once instead of stalling the replay.
constexpr double kSaltoMassimoS = 3600.0;

// Returns -1 for any character that is not a digit, so signs and blanks are refused. Empty text
// gives 0, which lets a time ending in its decimal point pass in TempoGGA.
int cifre(std::string_view t)
{
    int v = 0;
    for (const char c : t) {
        if (c < '0' || c > '9')
            return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

} // namespace

std::optional<double> TempoGGA(std::string_view riga)
{
    if (riga.find("GPGGA") == std::string_view::npos && riga.find("GNGGA") == std::string_view::npos)
        return std::nullopt;
    const std::string t = Token(riga, 2, ",");
    if (t.size() < 6)
        return std::nullopt;
    const int h = cifre(std::string_view(t).substr(0, 2));
    const int m = cifre(std::string_view(t).substr(2, 2));
    const int s = cifre(std::string_view(t).substr(4, 2));
    // Second 60 is accepted because UTC can carry a leap second.
    if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 60)
        return std::nullopt;
    double dec = 0.0;
    if (t.size() > 6) {
        if (t[6] != '.' || cifre(std::string_view(t).substr(7)) < 0)
            return std::nullopt;
        // The added zero turns ".50" into "0.50", so 123519.50 becomes 43200 + 2100 + 19 + 0.5 =
        // 45319.5.
        dec = FVal("0" + t.substr(6));
    }
    return h * 3600.0 + m * 60.0 + s + dec;
}

std::string SistemaSezioni(std::string_view testo, double largMaxAttrezzo, double larghezzaLavoro)
{
    // The negated comparison also catches NaN, and a width of 0 never reaches the division below.
    if (!(largMaxAttrezzo > 0.0) || !std::isfinite(largMaxAttrezzo) || !std::isfinite(larghezzaLavoro))
        return std::string(testo);
    std::string prefisso;
    if (!testo.empty() && (testo[0] < '0' || testo[0] > '9')) {
        prefisso = testo.substr(0, 1);
        testo.remove_prefix(1);
    }
    std::string risultato;
    // "D2.000#4.000" with a tool of 6 m and a job of 3 m gives "D1.000#2.000". A trailing "#" adds
    // no section.
    while (!testo.empty()) {
        const std::size_t fine = testo.find('#');
        const std::string_view larghezza = testo.substr(0, fine);
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.3f", FVal(std::string(larghezza)) * larghezzaLavoro / largMaxAttrezzo);
        if (!risultato.empty())
            risultato += '#';
        risultato += buf;
        if (fine == std::string_view::npos)
            break;
        testo.remove_prefix(fine + 1);
    }
    return prefisso + risultato;
}

ThreadLavoriDemo::ThreadLavoriDemo(Dipendenze d) : d_(std::move(d)) {}

ThreadLavoriDemo::~ThreadLavoriDemo()
{
    Ferma();
}

bool ThreadLavoriDemo::Avvia(const std::filesystem::path& traccia)
{
    if (inCorso_.load())
        return false;
    auto righe = readTextList(traccia);
    if (!righe)
        return false;
    if (thread_.joinable())
        thread_.join();
    // Set before the thread exists, so a second Avvia is refused at once; the thread clears it on
    // its way out.
    inCorso_.store(true);
    thread_ = std::jthread([this, r = std::move(*righe)](std::stop_token stop) mutable { esegui(stop, std::move(r)); });
    return true;
}

void ThreadLavoriDemo::Ferma()
{
    // A callback may call this from the replay thread, which cannot join itself.
    if (DalThread() || !thread_.joinable())
        return;
    thread_.request_stop();
    thread_.join();
}

bool ThreadLavoriDemo::attendi(std::stop_token& stop, platform::Tick quando)
{
    for (;;) {
        if (stop.stop_requested() || d_.Demo.Attivo.load() <= 0)
            return false;
        // The signed difference stays right when the tick count wraps, and a time already past
        // gives 0 or less, so there is no wait.
        const std::int32_t resto = static_cast<std::int32_t>(quando - d_.Orologio.now());
        if (resto <= 0)
            return true;
        d_.Orologio.sleepFor(std::min<std::uint32_t>(static_cast<std::uint32_t>(resto), kPassoAttesaMs));
    }
}

void ThreadLavoriDemo::esegui(std::stop_token stop, std::vector<std::string> righe)
{
    id_.store(std::this_thread::get_id());
    struct Fine {
        ThreadLavoriDemo& t;
        ~Fine()
        {
            t.id_.store(std::thread::id{});
            t.inCorso_.store(false);
        }
    } fine{*this};
    for (;;) {
        // Each pass starts without a previous time, so the jump from the last GGA back to the
        // first is not waited for.
        std::optional<platform::Tick> pcPrec;
        double ggaPrec = 0.0;
        int contaGGA = 0;
        for (const std::string& r : righe) {
            if (stop.stop_requested() || d_.Demo.Attivo.load() <= 0)
                return;
            try {
                if (const auto gga = TempoGGA(r)) {
                    if (pcPrec) {
                        // From 86399 to 1 the difference is -86398, corrected to 2 s; a small step
                        // back stays negative and becomes 0.
                        double dt = *gga - ggaPrec;
                        if (dt < -43200.0)
                            dt += 86400.0; // the recording passed midnight
                        if (dt < 0.0 || dt > kSaltoMassimoS)
                            dt = 0.0;
                        // Read at each GGA, so a new speed acts from the next one: 1 s at factor 4
                        // waits 250 ms. The floor of 1 prevents a division by zero.
                        const double v = std::max<std::int32_t>(1, d_.Demo.Velocita.load());
                        const auto ms = static_cast<std::uint32_t>(std::lround(dt * 1000.0 / v));
                        if (!attendi(stop, *pcPrec + ms))
                            return;
                    }
                    pcPrec = d_.Orologio.now();
                    ggaPrec = *gga;
                    if (d_.PrimaDelGGA)
                        d_.PrimaDelGGA(contaGGA);
                    ++contaGGA;
                }
                if (d_.Alimenta)
                    d_.Alimenta(r + "\r\n");
            } catch (const std::exception& e) {
                // A line that fails is skipped; the replay goes on.
                VKSalvaLOGErrori(std::string("Demo replay: ") + e.what());
            }
        }
        // The end of the track: the job from its file again, then over.
        if (stop.stop_requested() || d_.Demo.Attivo.load() <= 0 || !d_.Ricarica || !d_.Ricarica())
            return;
    }
}

} // namespace velkor
