// The shared GNSS state: the records of core/strumento.h and core/antenne.h
// under one mutex.
//
// The reader threads (and the demo replay) write a whole fix inside one
// Scrivi call, so nobody ever sees the position of one fix with the heading
// of another. Everybody else takes a Snapshot (the position group, a few
// kilobytes copied under the lock: the drawing thread takes one per frame)
// or, for the satellite tables and the other rarely read parts, reads
// inside Leggi.
#pragma once

#include <mutex>
#include <utility>

#include "core/antenne.h"
#include "core/segnale_cambio.h"
#include "core/strumento.h"

namespace velkor {

struct GnssRecords {
    TStrumento Strumento;
    TDoppiaAnt DoppioGPS; // second antenna
    TDoppiaAnt TriploGPS; // third antenna
    TNovatelAlign AlignNov;
    TUnicoreHeading HeadingU;
    TNovatelIncl InclinNov;
    CAlignAdj AlAdj;
};

// The position group: everything a reader needs of one fix, without the
// satellite tables.
struct GnssSnapshot {
    TStatoGPS StatoGPS;
    TPrecisione Precisione;
    TBaseInfo Base;
    TDoppiaAnt DoppioGPS;
    TDoppiaAnt TriploGPS;
    TNovatelAlign AlignNov;
    TUnicoreHeading HeadingU;
    TNovatelIncl InclinNov;
    std::int32_t SatUsati = 0;
    std::int32_t SatVisibili = 0;
    platform::Tick ChkCom1_LastValidMessage = 0;
    platform::Tick ChkCom2_LastValidMessage = 0;
    platform::Tick ChkCom3_LastValidMessage = 0;
};

class GnssState {
public:
    GnssState() = default;
    GnssState(const GnssState&) = delete;
    GnssState& operator=(const GnssState&) = delete;

    // Writes under the lock: f(GnssRecords&). Keep it to the fix's own work
    // (no waiting, no file or port access inside).
    template <class F>
    decltype(auto) Scrivi(F&& f)
    {
        // The drawing thread hears of the change once the lock is let go.
        struct Avvisa {
            ~Avvisa() { segnaleDisegno().Notifica(); }
        } avvisa;
        std::lock_guard lock(m_);
        return std::forward<F>(f)(r_);
    }

    // Reads under the lock: f(const GnssRecords&).
    template <class F>
    decltype(auto) Leggi(F&& f) const
    {
        std::lock_guard lock(m_);
        return std::forward<F>(f)(std::as_const(r_));
    }

    GnssSnapshot Snapshot() const;
    // A full copy, satellite tables included (for the information page).
    GnssRecords Copia() const;

private:
    mutable std::mutex m_;
    GnssRecords r_;
};

} // namespace velkor
