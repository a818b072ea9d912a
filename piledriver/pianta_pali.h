// The pile driver's controller (PiantaPaliGen): recognises the fitted planter
// configuration from the implement's devices, loads its channel map, and
// runs the worker that, once per cycle, measures the work point against the
// target pile, polls the boards, turns buttons, switches and automatics into
// demands for each hydraulic group and sends them to the boards.
//
// Outputs are safe on every failure: on stop, on a board that goes silent,
// on an iteration that fails, and when the output test ends, every output
// gets its neutral value and every button counts as released.
//
// Threads: AttivaThread / DisattThread run on the window thread or the
// start-up sequence. The worker is the only writer of the boards and the
// automatics' states; others read a copy (Stato) published after each
// cycle. The automatic switches are one atomic word: the map codes
// 5201..5204 (computation thread) and the board buttons (worker) toggle
// them with fetch_xor, so two toggles in one cycle never undo each other.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/servizi_dispositivi.h"
#include "piledriver/automatismi_pianta_pali.h"
#include "piledriver/configurazione_pianta_pali.h"
#include "piledriver/schede_pianta_pali.h"
#include "platform/clock.h"
#include "positioning/letture_calibrazione.h"

namespace velkor {

class TGestioneInclinazione;
class TPorteUsate;
class TSchedeLan;

// The work point against the target pile, as the cycle reads it.
struct BersaglioCiclo {
    bool Valido = false;      // a target pile or the test point
    bool LavoroAperto = false;
    std::int32_t N = 0;
    double X = 0.0, Y = 0.0;  // m
    bool BX = false, BY = false;
};

// The tilts the cycle takes from the machine geometry (degrees).
struct InclinazioniCiclo {
    double ToolX = 0.0, ToolY = 0.0, TracX = 0.0;
};

// The dual-antenna solution for the return-centring.
struct DoppioGpsCiclo {
    double Dislivello = 0.0; // m
    double DistDX = 0.0;     // m
};

// A copy of what others read.
struct StatoControllorePali {
    ConfigurazionePali Cfg;
    MappaCanali Mappa;
    std::array<int, 4> Interruttore{};
    double GradiDX = 0, GradiDY = 0, GradiTracDX = 0, GradiTracDY = 0;
    bool InclinOKDX = false, InclinOKDY = false, InclinOKTracDX = false, InclinOKTracDY = false;
    bool InclinazioneBolla = false;
    bool UsaInclinDXIncl = false, UsaInclinDYIncl = false, UsaInclinTracDXIncl = false, UsaInclinTracDYIncl = false;
    bool Vicinanza = false;
    // The bubble's readings as received (serial degrees, LAN raw counts).
    std::string InclinazioneToolDX, InclinazioneToolDY, InclinazioneTracDX, InclinazioneTracDY;
    StatoAutomatismi Automatismi;
    std::uint64_t Iterazioni = 0;
};

class TPiantaPali final : public TPiantaPaliGen {
public:
    struct Dipendenze {
        TPorteUsate* Porte = nullptr;
        TSchedeLan* Lan = nullptr;
        TGestioneInclinazione* GestIncl = nullptr;
        // The board link; when empty, the program's (port pool and LAN).
        std::shared_ptr<TrasportoSchede> Trasporto;
        // The current tool's planter settings (nullopt: no tool).
        std::function<std::optional<TPiantaPaliDev>()> Settaggi;
        // The implement's four device slots.
        std::function<std::array<std::string, 4>()> Dispositivi;
        // Is the configuration of this name fitted on the current tool?
        std::function<bool(std::string_view nome)> Montato;
        // PIANTAPALI.INF.
        std::function<std::filesystem::path()> FileMappa;
        platform::Clock* Orologio = nullptr;
        // Milliseconds of the day: the closing token of the LAN requests.
        std::function<std::uint32_t()> OraDelGiorno;
        std::function<BersaglioCiclo()> Bersaglio;
        std::function<double()> Velocita; // km/h
        std::function<InclinazioniCiclo()> Inclinazioni;
        std::function<DoppioGpsCiclo()> DoppioGps;
        // The Industry 4.0 piston board's flags; nullopt without such a board.
        std::function<std::optional<FlagsPistone>()> SchedaPistone;
        SuonoFn Suona;
        // A note for the error log.
        std::function<void(const std::string&)> Annota;
        // The shortest cycle: the boards' small web servers are never
        // asked more often than this.
        std::chrono::milliseconds PeriodoMinimo{50};
    };

    explicit TPiantaPali(Dipendenze d);
    ~TPiantaPali() override;
    TPiantaPali(const TPiantaPali&) = delete;
    TPiantaPali& operator=(const TPiantaPali&) = delete;

    // --- TPiantaPaliGen / DispositivoGen
    bool ThreadAttivo() const override { return attivo_.load(std::memory_order_acquire); }
    bool ModPiantaViti() const override;
    void AttivaThread() override;
    void DisattThread() override;
    void SegnalaArresto() override;
    bool AttendiArresto(std::chrono::steady_clock::time_point scadenza) override;
    // How many times a worker was started (the settings windows' restarts
    // show in it).
    std::uint64_t Avvii() const { return avvii_.load(std::memory_order_relaxed); }

    // The automatic switches (1 position, 2 inclination, 3 piston, 4 height).
    bool Automatico(GruppoAuto g) const;
    // Map codes 5201..5204: toggles the group (the command table clicks).
    void PiantaPaliInvertiAutomatico(int quale);
    // The settings windows put the switches off and back.
    void ImpostaAutomatico(GruppoAuto g, bool on);

    // The output test window: while FaseTest is set the board buttons are
    // not read; AssegnaTest drives the named output ("PosSx", ...) for one
    // second after the last call.
    void ImpostaFaseTest(bool on);
    void AssegnaTest(const std::string& uscita);
    // The test button released: the output goes neutral at the next cycle.
    void RilasciaTest();
    std::string StatoTest() const;

    StatoControllorePali Stato() const;
    // The bubble's live readings for the inclinometer calibration pages:
    // the implement pair (page type 31) or the tractor pair (32), as
    // received or in degrees. An axis without a reading is not Ok.
    LettureAssi LettureBolla(bool trattore, bool gradi) const;
    // The bubble is the tilt source of the machine (ModBolla and a bubble
    // address).
    bool InclinazioneBolla() const;

private:
    void ciclo(std::stop_token st);
    bool iterazione(std::stop_token st);
    void calcola(StatoSchede& s, const TPiantaPaliDev& d, std::stop_token st);
    void neutro(std::stop_token st);
    void pubblica();
    std::array<bool, kConfigPali> configurazioni() const;

    Dipendenze d_;
    std::shared_ptr<TrasportoSchede> trasporto_;
    std::atomic<bool> attivo_{false};
    std::atomic<unsigned> automatici_{0};
    std::atomic<std::uint64_t> avvii_{0};
    std::jthread worker_;
    std::mutex fine_m_;
    std::condition_variable fine_cv_;
    bool finito_ = true; // under fine_m_
    std::string porta1_, porta2_; // opened ports (serial)

    // Worker's own state (and the activation's, before the worker runs).
    StatoSchede schede_;
    StatoAutomatismi aut_;
    std::array<bool, 4> turni_{true, true, true, true}; // lateral, fore-aft, X, Y
    int contCent_ = 0;
    double lastCentDX_ = 0.0;
    bool valCentramento_ = false, lastCentAuto_ = false;
    double gradi_[4]{};
    bool inclinOK_[4]{};
    bool vicinanza_ = false;
    std::uint64_t iterazioni_ = 0;

    // The test window's requests (window thread).
    mutable std::mutex test_m_;
    bool faseTest_ = false;
    std::string tipoTest_;
    platform::Tick testTimer_ = 0;
    bool testArmato_ = false;

    mutable std::mutex stato_m_;
    StatoControllorePali stato_;
};

} // namespace velkor
