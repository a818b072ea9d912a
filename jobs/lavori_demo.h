// Demo replay: a demo job (DEMO=<factor> in its [INFO]) comes with a
// recorded NMEA track, <DirLavDemo>/<job>.VKD, which is fed line by line to
// the GNSS parser as if the main receiver had sent it, paced by the GGA
// times and the speed factor, so that guidance, recording and drawing run as
// with a live receiver. While a replay is configured the job is never saved
// and the live receivers are ignored; at the end of the track the job is
// read again from its unchanged file and the replay starts over.
//
// The thread sleeps until each GGA line is due (a monotonic clock, so the
// pacing goes on across midnight) and is stopped by joining it.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/shared_value.h"
#include "platform/clock.h"

namespace velkor {

struct TLavoriDemo {
    // 0 none; > 0 a replay runs (the DEMO factor); < 0 a demo job whose
    // track is missing (minus the factor).
    std::atomic<std::int32_t> Attivo{0};
    // Speed factor 1 to 4 (the demo information cell steps it).
    std::atomic<std::int32_t> Velocita{1};
    SharedValue<std::filesystem::path> FileName;
};

// The UTC time of a GGA line in seconds of the day (hhmmss with optional
// decimals in field 2); nullopt for any other line or a bad time.
std::optional<double> TempoGGA(std::string_view riga);

// The section text of the replayed job's tool: the current implement's
// section widths (`testo`, a leading layout letter kept) scaled from its
// total width `largMaxAttrezzo` to the job's `larghezzaLavoro`, each as
// "%.3f", "#"-separated. Unchanged when the implement's width is not above
// 0.
std::string SistemaSezioni(std::string_view testo, double largMaxAttrezzo, double larghezzaLavoro);

class ThreadLavoriDemo {
public:
    struct Dipendenze {
        TLavoriDemo& Demo;
        platform::Clock& Orologio;
        // One line of the track, CR LF included, to the parser as GPS1.
        std::function<void(std::string_view)> Alimenta;
        // Before each GGA line is fed, with the GGA count of this run (0 for
        // the first).
        std::function<void(int)> PrimaDelGGA;
        // The end of the track: the job read again; false ends the replay.
        std::function<bool()> Ricarica;
    };

    explicit ThreadLavoriDemo(Dipendenze d);
    ~ThreadLavoriDemo();
    ThreadLavoriDemo(const ThreadLavoriDemo&) = delete;
    ThreadLavoriDemo& operator=(const ThreadLavoriDemo&) = delete;

    // Starts the replay of `traccia` (read whole first). False when it runs
    // already or the file cannot be read.
    bool Avvia(const std::filesystem::path& traccia);
    // Asks the thread to end and joins it; nothing when called by the
    // replay itself or when it does not run.
    void Ferma();
    bool InCorso() const { return inCorso_.load(); }
    // The replay's own thread is the caller.
    bool DalThread() const { return std::this_thread::get_id() == id_.load(); }

private:
    void esegui(std::stop_token stop, std::vector<std::string> righe);
    // Sleeps until `quando` (clock ticks) unless asked to stop; false then.
    bool attendi(std::stop_token& stop, platform::Tick quando);

    Dipendenze d_;
    std::atomic<bool> inCorso_{false};
    std::atomic<std::thread::id> id_{};
    std::jthread thread_;
};

} // namespace velkor
