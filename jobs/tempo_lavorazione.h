// Working-time counters: the seconds the program runs, for the open job,
// the current day, month and year, and in total. The computation thread
// calls Elabora on every cycle; a step counts only when the whole second
// changed by 1 to 60 s (many calls within a second add nothing, a jump of
// the clock or a longer pause adds nothing). The job's running time
// (TWork.SecTotali, kept in the job file) follows the job counter.
//
// A job that comes back (reopened, or open again after another one) goes
// on from the running time stored in it, never from 0.
//
// The counters are kept in [TempoLavorazione] of the settings: read at
// start, written at the close.
//
// Threads: only the computation thread calls Elabora; other threads read
// the counters (atomics) at any time.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "core/impostazioni.h"

namespace velkor {

class LavoroCorrente;

class TTempoLavorazione {
public:
    // `ora`: the current time (seconds since 1970, UTC); the system clock
    // when empty.
    explicit TTempoLavorazione(bool abilitato, std::function<std::time_t()> ora = {});

    // Read / write the nine keys (as a whole).
    void Importa(const TempiLavorazione& t);
    TempiLavorazione Esporta() const;

    // One step; `lavoro` may be null (no job store).
    void Elabora(LavoroCorrente* lavoro);

    bool Abilitato() const { return abilitato_; }

    std::atomic<std::int64_t> SecLavoro{0};
    std::atomic<std::int64_t> SecAnno{0};
    std::atomic<std::int64_t> SecMese{0};
    std::atomic<std::int64_t> SecGiorno{0};
    std::atomic<std::int64_t> SecGenerale{0};

private:
    bool abilitato_;
    std::function<std::time_t()> ora_;
    std::time_t ultimaLettura_ = 0;
    std::int64_t Timer = 0;
    std::int64_t OldTimer = 0;
    std::string Lavoro, Anno, Mese, Giorno;
};

} // namespace velkor
