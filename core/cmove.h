// Motion state of the machine: standing, forward or reverse, decided from
// about one second of fixes, and the reverse warning.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "core/antenne.h"
#include "platform/clock.h"

namespace velkor {

// Plays an event sound by its code (the program's VKSuona).
using VKSuonaFn = std::function<void(int codice)>;

inline constexpr int kSuonoRetromarcia = 700;

// Motion states.
enum : std::uint8_t {
    kMoveSconosciuto = 0, // no motion decided since the last restart
    kMoveFermo = 1,       // moved less than the minimum distance
    kMoveAvanti = 2,
    kMoveIndietro = 3,
    kMoveRiparti = 4,     // a new base was received; the next fix restarts at 0
};

struct CMoveSample {
    double E = 0.0; // axle centre
    double N = 0.0;
    double Dir = 0.0;
    double Speed = 0.0;
    std::uint8_t Stato = 0;
    double Time = 0.0; // date-time

    bool operator==(const CMoveSample&) const = default;
};

// What CalcStatus needs besides the samples.
struct CMoveContesto {
    const THeadingRicevitore* AlignNov = nullptr; // used when Attivo
    const THeadingRicevitore* HeadingU = nullptr; // else this one
    double EstGPSCentro = 0.0;                    // current axle centre
    double NordGPSCentro = 0.0;
    double PrecPtDistMin = 0.2; // minimum point distance (settings)
    platform::Tick Adesso = 0;
    VKSuonaFn Suona; // may be empty
};

class CMove {
public:
    // The sample list is a ring of fixed size: no allocation per fix. The
    // receiver rate sets how many are kept; rates above this are cut to it.
    static constexpr int kMaxCampioni = 50;

    std::int32_t MaxNumSavedData = 10;
    std::uint8_t Status = kMoveSconosciuto;
    std::int32_t LastStatus = 0;
    platform::Tick LastBackSound = 0;
    platform::Tick LastCheckGpsRate = 0;

    // Keeps one sample. Every 30 s (from the first call) the number of
    // samples kept becomes the receiver's output rate `frequenzaGPS` (fixes
    // per second, held within 1..kMaxCampioni), so the list covers about one
    // second of fixes; the oldest samples go first.
    void AddData(std::uint8_t stato, double E, double N, double dir, double speed, double time,
                 platform::Tick adesso, int frequenzaGPS);

    // Forward or reverse, and the reverse warning. `IsAlign`: the heading
    // comes from a dual-antenna receiver.
    void CalcStatus(bool IsAlign, const CMoveContesto& ctx);

    // In reverse, sound 700 at most every 3 s (the first one 3 s after the
    // reverse began).
    void Beep(platform::Tick adesso, const VKSuonaFn& suona);

    int NumCampioni() const { return count_; }
    // Sample i, 0 the oldest; i must be below NumCampioni().
    const CMoveSample& Campione(int i) const;
    void SvuotaCampioni();

private:
    std::array<CMoveSample, kMaxCampioni> ring_{};
    int first_ = 0; // index of the oldest sample
    int count_ = 0;
    bool rateChecked_ = false;

    void dropOldest();
};

} // namespace velkor
