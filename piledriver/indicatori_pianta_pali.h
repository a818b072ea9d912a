// The pile driver's indicator boards: a centring board that shows by
// letters on which side of the target pile the work point lies (across and
// along the row) and whether the machine stands level between its two
// antennas, and a plumb-bar board that shows the mast's fore-and-aft tilt
// as a bar of lights. Either board may carry a VG50 bubble whose reading
// becomes the tool tilt.
//
// One worker updates both boards every 200 ms on one serial port of the
// pool, taking turn 41; a board receives its prefix and the code with
// CR LF, and nothing is read back except the bubble's reply.
//
// Choices of this terminal:
// - each board keeps its own last code, so with both boards fitted neither
//   keeps receiving a clear at every update;
// - a tilt that is not a good reading never drives the bar as level: the
//   plumb board is switched dark (code "0") and the operator is told once;
// - the switch-off codes at the stop take the port turn like every write.
//
// Threads: AttivaThread, DisattThread, SegnalaArresto and AttendiArresto
// run on the window thread or the start-up sequence; the worker calls the
// program's readers (target, tilt); Stato() is read by the geometry of
// each fix and the windows.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/dev_pianta_pali.h"
#include "core/servizi_dispositivi.h"
#include "positioning/letture_calibrazione.h"

namespace velkor {

class TPorteUsate;
class TGestioneInclinazione;

// The device names of the "Dispositivi PP" group.
inline constexpr std::string_view kSchedaCentramento = "SCHEDA CENTRAMENTO";
inline constexpr std::string_view kScheda050237 = "SCHEDA 050 - 237";
inline constexpr int kTurnoIndicatori = 41;

// What the centring code is built from.
struct IngressiCentramento {
    double X = 0.0;      // across the row, m
    double Y = 0.0;      // along the row, m
    bool BX = false;     // X within the target circle
    bool BY = false;     // Y within the target circle
    bool DoppioAttivo = false;  // the dual-antenna solution runs
    bool DoppioPreciso = false; // and is precise
    double Dislivello = 0.0;    // height difference of the two antennas, m
};

// The letters: X letter, Y letter, Z letter (at most three).
std::string CodiceCentramento(const IngressiCentramento& i);

// The centring board's rule of sending: every change first clears the
// board with "Z", the new code follows at the next update; switching off
// sends "Z". The command to send now (without prefix), or nullopt.
std::optional<std::string> InvioCentramento(std::string& CmdLast, const std::string& codice, bool spegni);

// The plumb-bar code for tilt T (degrees; nullopt: no good reading, the
// board goes dark with "0"); FuoriEstremo is the blink counter beyond the
// range, carried from update to update.
std::string CodicePiombo(std::optional<double> T, int AngoloMin, int AngoloMax, int& FuoriEstremo);

// The tilts of the bubble after offset and inversion.
struct LetturaBolla {
    double GradiDX = 0.0, GradiDY = 0.0;
    bool InclinOKDX = false, InclinOKDY = false;
};

// What the geometry and the windows read of the manager.
struct StatoIndicatori {
    bool ThreadAttivo = false;
    bool ModSchedaCentramento = false;
    bool ModScheda050237 = false;
    bool InclinazioneBolla = false; // a board is fitted and its bubble is read
    bool UsaBollaDX = false, UsaBollaDY = false;
    double InclDblDX = 0.0, InclDblDY = 0.0; // raw readings
    bool InclDblOKDX = false, InclDblOKDY = false;
    LetturaBolla Bolla;
    std::string CmdCentramento; // the last command of each board
    std::string CmdPiombo;
};

class TPiantaPaliDeviceGen final : public DispositivoGen {
public:
    struct Dipendenze {
        TPorteUsate* Porte = nullptr;
        TGestioneInclinazione* GestIncl = nullptr; // the bubble's exchange
        // The current implement's settings; nullopt without an implement.
        std::function<std::optional<TPiantaPaliDeviceDev>()> Settaggi;
        // The device is fitted (catalogue group "Dispositivi PP" and one of
        // the implement's device slots).
        std::function<bool(std::string_view nome)> Montato;
        std::function<IngressiCentramento()> Centramento;
        // The tool's fore-and-aft tilt, degrees; nullopt without a good
        // reading.
        std::function<std::optional<double>()> InclinazioneY;
        // The diagnostic line (the last command sent); may be empty.
        std::function<void(const std::string&)> Messaggio;
        // Once when the plumb tilt is lost; may be empty.
        std::function<void()> PiomboAssente;
        std::chrono::milliseconds Periodo{200};
    };

    explicit TPiantaPaliDeviceGen(Dipendenze d);
    ~TPiantaPaliDeviceGen() override;
    TPiantaPaliDeviceGen(const TPiantaPaliDeviceGen&) = delete;
    TPiantaPaliDeviceGen& operator=(const TPiantaPaliDeviceGen&) = delete;

    bool ThreadAttivo() const override { return attivo_.load(); }
    void AttivaThread() override;
    void DisattThread() override;
    void SegnalaArresto() override;
    bool AttendiArresto(std::chrono::steady_clock::time_point scadenza) override;

    StatoIndicatori Stato() const;
    // The bubble's tilt goes to the tool tilt (a board fitted, BollaAttiva).
    bool InclinazioneBolla() const;
    std::uint64_t Aggiornamenti() const { return aggiornamenti_.load(); }
    // The bubble's raw readings (degrees, before offset and inversion) for
    // the inclinometer calibration page; no reading while the bubble is not
    // read.
    LettureAssi LettureBolla() const;

private:
    void chiudi();
    void lavora(std::stop_token st);
    void aggiorna(const TPiantaPaliDeviceDev& s, bool spegni);
    void riceviInclinazioni(const TPiantaPaliDeviceDev& s);
    void invia(const std::string& porta, const std::string& comando);

    Dipendenze d_;
    std::atomic<bool> attivo_{false};
    std::atomic<std::uint64_t> aggiornamenti_{0};
    std::mutex mThread_;
    std::jthread lavoratore_;
    std::string porta_;
    bool portaAperta_ = false;
    TPiantaPaliDeviceDev set_; // the settings of this run (worker only)
    // Worker only: each board's last code, the blink counter, the tilt state.
    std::string ultimoCentramento_, ultimoPiombo_;
    int fuoriEstremo_ = 0;
    bool piomboMancava_ = false;
    mutable std::mutex mStato_;
    StatoIndicatori stato_;
    std::mutex mFine_;
    std::condition_variable cvFine_;
    bool finito_ = true;
};

} // namespace velkor
