// The plumb lock of the pile drivers (board "050 - 327"): while the machine
// stands still and the distance meter runs, the mast's lead is locked when
// the tip (the work point's height above the target pile's planned height,
// less the meter's distance) has gone more than LimiteBlocco cm below the
// planned height. The board is only written to: the lower-cased Cmd and
// "1023" (locked) or "0" (released), each line ended by CR LF.
//
// The board never answers, so a lost line could leave the mast unlocked
// while the program says locked: the line of the current state goes out at
// every change and again every kRipetiPiomboMs (it is the same command, the
// board may take it any number of times). The stop, and a cycle that
// failed, release the lock on the board.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "core/dev_seriali.h"
#include "core/servizi_dispositivi.h"
#include "devices/dsp_seriale.h"

namespace velkor {

inline constexpr std::chrono::milliseconds kRipetiPiomboMs{1000};

// What the lock is decided from.
struct IngressiPiombo {
    double VelocitaKmh = 0.0;
    bool MetroAttivo = false;  // the distance meter runs
    bool DistOK = false;       // its last reply was valid
    double Distanza = 0.0;     // m
    double Dz = 0.0;           // m, work point height minus the planned pile height
    std::int32_t LimiteBlocco = 10; // cm
};

// The lock state: standing still (below 0.5 km/h) with the meter running,
// locked when dz - Distanza < -LimiteBlocco / 100 (exactly at the limit is
// not locked). While the meter's last reply was rejected there is no
// distance to judge by: a standing machine keeps the state it had.
bool DecisioneBloccoPiombo(const IngressiPiombo& in, bool bloccato);

// The board's line (without CR LF): Cmd lower-cased, then "1023" or "0".
std::string ComandoPiombo(std::string_view cmd, bool blocca);

class TDspControlloPiombo final : public TDspSeriale<DispositivoGen> {
public:
    static constexpr std::string_view kModello050327 = "050 - 327";
    static constexpr int kTurno = 151;

    struct Dipendenze {
        DipendenzeDspSeriale Base;
        std::function<std::optional<TDspControlloPiomboDev>()> Impostazioni;
        // The inputs of the decision but LimiteBlocco (the meter's state,
        // the speed, the target's dz).
        std::function<IngressiPiombo()> Ingressi;
        std::chrono::milliseconds Ripeti = kRipetiPiomboMs;
    };

    explicit TDspControlloPiombo(Dipendenze d);
    ~TDspControlloPiombo() override;

    bool Mod050327() const { return mod_.load(); }
    bool PiomboBloccato() const { return bloccato_.load(); }

protected:
    bool RiconosciModelli() override;
    std::optional<PortaDispositivo> PortaCorrente() const override;
    int Turno() const override { return kTurno; }
    void Ciclo(std::string_view porta, std::stop_token st) override;
    void Riposo(std::string_view porta) override;
    bool HaUscite() const override { return true; }

private:
    void invia(std::string_view porta, bool blocca);

    Dipendenze d_;
    std::atomic<bool> mod_{false};
    std::atomic<bool> bloccato_{false};
    // Worker only: when the current state's line went out.
    std::optional<std::chrono::steady_clock::time_point> inviato_;
};

} // namespace velkor
