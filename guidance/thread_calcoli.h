// The computation thread (ThrCalcoli): about every 5 ms it runs the command
// codes the window thread left in the three button sets, one guidance step
// of the open job's mode, the pause trace, the pile driver's target search
// and the antenna alignment, the held-touch repeat, and beats the heartbeat
// that the main window's watchdog watches.
//
// Nothing long runs inside a cycle: job saves and downloads belong to
// workers, a command that needs a window asks the window thread through its
// request flags and goes on when the answer arrives. So the heartbeat
// keeps beating while a window is open.
//
// Command codes: each set's LastPressed is taken with an atomic exchange at
// the start of the cycle. A code the window thread writes during the cycle
// stays for the next one; the adjust codes 206 and 207 are put back while
// the button is held, unless a newer code arrived meanwhile.
//
// Tests step one cycle with Ciclo() on a fake clock; the thread itself runs
// Esegui() with a stop token.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

#include "core/gnss_state.h"
#include "core/lavoro_corrente.h"
#include "core/program_state.h"
#include "core/thread_sorvegliato.h"
#include "core/view_porta.h"
#include "platform/clock.h"

namespace velkor {

// Which button set a code came from.
enum class InsiemeBottoni : std::uint8_t { Buttons, BtnsGraf, BtnsInfo };

inline constexpr std::int32_t kCodiceRegolaMeno = 206; // held adjust buttons
inline constexpr std::int32_t kCodiceRegolaPiu = 207;

// What one cycle hands the mode step.
struct CicloCalcoli {
    platform::Tick Adesso = 0;
    const GnssSnapshot* Gnss = nullptr; // the position group taken for this cycle
    LavoroCorrente* Lavoro = nullptr;
};

// The command-code table (one code of one set).
class EsecutoreComandi {
public:
    virtual ~EsecutoreComandi() = default;
    virtual void Esegui(InsiemeBottoni insieme, std::int32_t codice, const CicloCalcoli& ciclo) = 0;
};

// One guidance mode, as the cycle and the manual hook see it.
class PassoModalita {
public:
    virtual ~PassoModalita() = default;
    // The step of the open job's mode (job open and not paused).
    virtual void Passo(const CicloCalcoli& ciclo) = 0;
    // The phase in which the mode works (2 straight/curved/pile/DXF, 3
    // contour, 1 free passes).
    virtual int FaseLavorazione() const = 0;
    // False when the manual hook does nothing at all (pile rows while their
    // passes are off).
    virtual bool AggancioManualeAmmesso() const { return true; }
    // The section check the manual hook runs first.
    virtual void VerificaSezioni() {}
    // The mode's manual hook, in its working phase.
    virtual void AggancioManuale() = 0;
    // Manual end of the current pass (the mode decides by its phase).
    virtual void TerminaFila() = 0;
};

// Modes by job mode number; an unknown number takes mode 1 (straight AB).
class RegistroModalita {
public:
    void Registra(int modalita, std::shared_ptr<PassoModalita> passo);
    PassoModalita* Trova(int modalita) const;

private:
    std::map<int, std::shared_ptr<PassoModalita>> modi_;
};

// The parts of the cycle that other subsystems fill; each may stay empty.
struct HooksCalcoli {
    std::function<void()> TempoLavorazione;           // working-time counter step
    std::function<void()> ClearGrafBtn;               // clears the pop-up bar
    // After the mode step (box hook, hook status, curve at the pass end).
    std::function<void(const CicloCalcoli&)> DopoPassoModalita;
    // The autosteer's own signed cross-track distance while it is engaged.
    std::function<std::optional<double>()> DistanzaAutosterzo;
    std::function<void(platform::Tick)> PiantaPali;   // editions 6 and 8
    std::function<void(platform::Tick)> Allineamento; // antenna alignment step
    // A pause-trace marker at (E, N) with the heading in gon.
    std::function<void(double E, double N, double direz)> TracciaPausa;
    // The page object takes the held touch again (pages 1, 5, 6); the
    // multiplier is for the settings page.
    std::function<void(int pagina, int moltiplicatore)> InterceptTocco;
    std::function<void()> VKTogliBarraOffset;         // hides the offset bar
};

// A pause-trace marker is due: the work point is more than 10 m from the
// last one; then the last point becomes the work point.
bool PausaTracciaDovuta(double& PausaLastX, double& PausaLastY, double E, double N);

// Step of a held adjust button: 0 while less than 250 ms have passed since
// TimeElab; else by the time held: 0.01 up to 0.6 s, 0.1 up to 3.6 s, 0.5 up
// to 6.6 s, 1.0 up to 9.6 s, then 0; TimeElab := now. Unsigned tick
// differences.
double DiffByTime(std::atomic<std::uint32_t>& TimeStart, std::atomic<std::uint32_t>& TimeElab, platform::Tick now);

class TCalcoli final : public ThreadSorvegliato {
public:
    struct Dipendenze {
        platform::Clock& Orologio;
        ProgramState& Programma;
        TViewPorta& ViewPorta;
        LavoroCorrente& Lavoro;
        GnssState& Gnss;
        EsecutoreComandi* Comandi = nullptr;
        const RegistroModalita* Modi = nullptr;
        HooksCalcoli Hooks;
    };

    explicit TCalcoli(Dipendenze d);
    ~TCalcoli() override; // stops and joins the thread
    TCalcoli(const TCalcoli&) = delete;
    TCalcoli& operator=(const TCalcoli&) = delete;

    // One cycle (steps 3 to 14, without the sleep).
    // False when the program is closing (the loop ends).
    bool Ciclo();
    // The thread body: 500 ms, then cycles every 5 ms until asked to stop
    // or the program closes.
    void Esegui(std::stop_token stop);

    // Manual hook (command 202 while not hooked, and the autosteer).
    void AggancioManuale();
    // Manual end of the current pass (command 202 while hooked).
    void TerminaFila();

    // Heartbeat and cycle frequency.
    std::atomic<platform::Tick> ThrLastTick{0};
    std::atomic<std::int32_t> ThrFreqValue{0};

    // ThreadSorvegliato: the watchdog's face.
    platform::Tick UltimoBattito() const override { return ThrLastTick.load(); }
    void Inizia() override;
    void SegnalaArresto() override;
    bool AttendiArresto(std::chrono::milliseconds limite) override;
    bool InEsecuzione() const;

private:
    void comandi(TButtons& set, InsiemeBottoni quale, const CicloCalcoli& ciclo, bool mantieniRegola);
    void passoLavoro(CicloCalcoli& ciclo, GnssSnapshot& snap);
    void ripetizioneTocco(platform::Tick adesso);

    Dipendenze d_;
    std::int32_t ThrFreqCounter = 0;
    platform::Tick ThrFreqStart = 0;

    mutable std::mutex threadMutex_;
    std::condition_variable fineCv_;
    bool inCorso_ = false;
    std::jthread thread_;
};

// The watchdog's two calls on the global computation thread.
// ThreadCalcoliFerma: asks the thread to stop and waits for it (bounded);
// false when it did not end in time (then nothing it uses may be freed).
bool ThreadCalcoliFerma(TCalcoli& t, std::chrono::milliseconds limite = std::chrono::milliseconds(2000));
// ThreadCalcoliInizia: stops a running thread, then starts a new one.
bool ThreadCalcoliInizia(TCalcoli& t, std::chrono::milliseconds limite = std::chrono::milliseconds(2000));

} // namespace velkor
