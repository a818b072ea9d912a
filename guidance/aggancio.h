// The hook engine: when the machine is bound to one pass of the job.
//
// Hook states (TWork::Agganciato): 0 free; 1 a hooking attempt (it stays 1
// for the whole attempt; 1 to 99 count as an attempt, or as a headland-curve
// hook at 98 and 99 in the AB-inside-contour mode); 100 hooked.
//
// An automatic hook starts as an attempt: the machine must stay within the
// hook distance of the pass line, with a heading that fits the pass in
// either sense, for SecondForAggancio seconds; the first cycle strictly after
// that confirms it. The first cycle in which distance or heading fail drops
// it, and with it the track points and coverage areas the attempt recorded
// (only those: the counts are kept when the attempt starts and the lists cut
// back to them, so earlier work on the same pass is never lost).
//
// The engine reports only by sounds (200 attempt, at most every 2 s together
// with the off-line alarm; 400 hooked; 401 attempt dropped) and the job's
// fields. It runs on the computation thread. Every routine takes the job
// lock itself: shared to look, exclusive (the drawing paused) to change the
// job. So the caller must not hold a shared hold of the job lock when
// calling (an exclusive hold of its own is fine). The routines read the
// position only from the cycle's snapshot (CicloAggancio::Gnss).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <numbers>
#include <string>

#include "core/gnss_state.h"
#include "core/lavoro_corrente.h"
#include "core/servizi_dispositivi.h"
#include "guidance/salva_punto.h"
#include "platform/clock.h"

namespace velkor {

class Impostazioni;
struct ValoriDerivati;
class TViewPorta;

inline constexpr std::int32_t kStatoNonAgganciato = 0;
inline constexpr std::int32_t kStatoTentativo = 1;
inline constexpr std::int32_t kStatoCurva98 = 98;
inline constexpr std::int32_t kStatoCurva = 99;
inline constexpr std::int32_t kStatoAgganciato = 100;

inline constexpr int kSuonoTentativoAggancio = 200;
inline constexpr int kSuonoAggancio = 400;
inline constexpr int kSuonoSgancio = 401;
// Least time between two attempt (or off-line) sounds, ms.
inline constexpr std::uint32_t kPausaSuoniAggancio = 2000;

// The settings the engine reads, taken once per cycle.
struct ImpostazioniAggancio {
    double PrecDistAggancio = 1.0;                 // m
    double PrecAngStacco = std::numbers::pi / 4.0; // rad
    std::int32_t SecondForAggancio = 1;            // s
    bool AutoHook = true;
    bool AgganciaSempre = false;
    double ZoomDimTracc = 2.0; // m
    bool ZoomChange = true;
    bool InfoBarLed = true;
    // The main receiver sits on the implement (for the current heading).
    bool PosizioneAttrezzo = false;
};

ImpostazioniAggancio ImpostazioniAggancioDa(const Impostazioni& settings, const ValoriDerivati& derivati,
                                            bool posizioneAttrezzo);

// What one cycle hands the engine.
struct CicloAggancio {
    platform::Tick Adesso = 0;
    const GnssSnapshot* Gnss = nullptr; // the cycle's snapshot; without it nothing happens
    ImpostazioniAggancio Imp;
    // The rules for the forced points of a hook (its Adesso is taken from
    // this struct's). Its PiantaPaliPassate also decides the pile modes'
    // early end of VKAgganciaAB.
    ContestoRegistrazione Registrazione;
    // The devices (the trial-plot seeder); null: the program's set.
    std::shared_ptr<const ServiziDispositivi> Dispositivi;
};

// ---- straight-pass geometry

// Distance from (E, N) to the infinite line through PT1 and PT2 of the pass.
double DistanzaDaFila(const TFile& fila, double E, double N);
// 1 when (E, N) is strictly nearer PT1 than PT2, else 2.
std::int32_t EstremoVicino(const TFile& fila, double E, double N);
// The heading `dirCorrente` lies strictly within `precAngStacco` of the
// direction `dirFila`, in either sense (radians; any number of turns).
bool DirezioneFilaOK(double dirCorrente, double dirFila, double precAngStacco);

// The nearest pass as a mode's search gives it.
struct FilaVicinaTrovata {
    std::int32_t IndFila = -1; // position in LFile; -1 none
    std::int32_t P1oP2 = 1;    // nearer end
    double Distanza = -1.0;    // m; -1 when none
    bool Trovata() const { return IndFila >= 0; }
};

// Nearest pass by the distance to its infinite line, in list order (done
// passes skipped when `soloNonFatte`); on a tie the earlier pass.
FilaVicinaTrovata FilaVicinaRetta(const TWork& Work, double E, double N, bool soloNonFatte);

// The point the computation thread records for the job at the cycle's
// position: work point, its height, heading (gon), PDOP, satellites used,
// speed, receiver time and date, the job's current pass and phase and the
// treated strips of its tool.
PuntoDaSalvare PuntoTraccia(const TWork& Work, const GnssSnapshot& gnss, std::string nota, bool forza);

// What a guidance mode lends the engine. The engine takes the operations
// of the job's mode (TWork::Modalita), the straight ones for a mode that
// lent none. Every member may be empty: the straight behaviour is used.
// The members that take the job are called under the engine's hold of
// the job lock.
struct OperazioniModoAB {
    // VKModPtABFilaVicina on the work point; empty: FilaVicinaRetta.
    std::function<FilaVicinaTrovata(const TWork& Work, double E, double N, bool soloNonFatte)> FilaVicina;
    // VKModPtABTerminaFila (called with no hold of the job lock); empty:
    // the hook state just goes to 0.
    std::function<void()> TerminaFila;
    // Distance (m, not signed) from (E, N) to the pass; empty:
    // DistanzaDaFila (the pass line).
    std::function<double(const TWork& Work, const TFile& fila, double E, double N)> DistanzaFila;
    // Direction of the pass near (E, N) that the heading `dirCorrente` is
    // compared with (radians); empty: PT1 to PT2.
    std::function<double(const TWork& Work, const TFile& fila, double E, double N, double dirCorrente)>
        DirezioneFila;
    // While hooked: the machine has left the pass past one of its ends;
    // empty: never (only the heading ends a straight pass).
    std::function<bool(const TWork& Work, const TFile& fila, double E, double N)> OltreEstremi;
    // The firm hooks (confirmed attempt, manual hook) of this job are
    // circle hooks (VKAgganciaCerchiAB); empty: never.
    std::function<bool(const TWork& Work)> AggancioCerchi;
};

// One engine serves the computation thread: its calls are not made from
// two threads at once. It keeps, besides the job, only where the running
// attempt began (for the drop).
class MotoreAggancio {
public:
    struct Dipendenze {
        LavoroCorrente& Lavoro;
        // Shared with the off-line alarm (ProgramState::LastSoundTimeHook).
        std::atomic<platform::Tick>& LastSoundTimeHook;
        // Plays an event sound; empty: VKSuona.
        std::function<void(int)> Suona;
        // Zoom widths and coverage areas; null: none (headless).
        TViewPorta* Vista = nullptr;
        OperazioniModoAB Modo;
    };

    explicit MotoreAggancio(Dipendenze d);
    MotoreAggancio(const MotoreAggancio&) = delete;
    MotoreAggancio& operator=(const MotoreAggancio&) = delete;

    // Sets the straight mode's operations (when the mode is built after
    // the engine): those of every mode that lent none.
    void ImpostaOperazioniModo(OperazioniModoAB modo);
    // Sets the operations of the jobs of mode `modalita`.
    void ImpostaOperazioniModo(std::int32_t modalita, OperazioniModoAB modo);

    // Hooks onto pass `IndFila` of LFile: an attempt (`Tentativo`) or for
    // good; `Automatico` tells whether the program or the operator made
    // it. `P1oP2` goes to PInizFila. The work point projected onto the pass
    // line becomes the pass's First point and is returned in PosX, PosY.
    // An index outside the list does nothing.
    void VKAgganciaAB(const CicloAggancio& c, std::int32_t IndFila, std::int32_t P1oP2, bool Tentativo, double& PosX,
                      double& PosY, bool Automatico);
    // The circle hook: as VKAgganciaAB, except that all sections are
    // switched on at every call, the hook point is recorded at every call
    // (forced on a first hook), PInizFila and the pass's First stay, the
    // zoom follows ZoomChange alone, and no pile or seeder step follows.
    void VKAgganciaCerchiAB(const CicloAggancio& c, std::int32_t IndFila, bool Tentativo, bool Automatico);
    // Drops the running attempt: state 0 (FilaCorr stays), the attempt's
    // points and areas removed, sound 401, all sections off.
    void VKSganciaDaTentativoAB(const CicloAggancio& c);

    // The current heading fits pass `IndFila` (false for an index outside
    // the list). The caller holds the job lock.
    bool VKModPtABDirezioneOK(const CicloAggancio& c, const TWork& Work, std::int32_t IndFila) const;
    // Per-cycle supervision of an attempt: drop or confirm.
    void VKModPTABAgganciaTentativoContinua(const CicloAggancio& c);
    // Per-cycle supervision of a firm hook: the pass ends when the heading
    // no longer fits or the pass is gone.
    void VKModPtABGestioneAggancio(const CicloAggancio& c);
    // The operator's hook: the nearest open pass within the hook distance,
    // else any pass within twice that distance (a done pass is opened
    // again).
    void VKModPtABAggancioManuale(const CicloAggancio& c);

    // The hook part of the straight AB step (phase 2, sub-phase 1): with the
    // state 0, the machine driving, AutoHook on and hooking not driven by
    // the implement box, an attempt on a near pass with a fitting heading;
    // otherwise the supervision of the state (1..99 with AutoHook, 100).
    void PassoAggancioAB(const CicloAggancio& c, bool aggancioDaBox);

private:
    struct InizioTentativo;
    void suona(int codice) const;
    FilaVicinaTrovata filaVicina(const TWork& w, double E, double N, bool soloNonFatte) const;
    const OperazioniModoAB& operazioni(const TWork& w) const;
    // The common start of a hook: sounds, current pass, where an attempt
    // began, the first-hook point and the hook state.
    struct InizioAggancio {
        bool Primo = false; // a first hook
        ContestoRegistrazione Registrazione;
        std::string Nota;
    };
    InizioAggancio inizioAggancio(const CicloAggancio& c, TWork& W, std::int32_t IndFila, bool Tentativo,
                                  bool Automatico);
    double distanzaFila(const TWork& w, const TFile& f, double E, double N) const;
    // The firm hook of the job's mode (straight or circle).
    void agganciaFermo(const CicloAggancio& c, std::int32_t IndFila, std::int32_t P1oP2, bool Automatico);

    Dipendenze d_;
    std::map<std::int32_t, OperazioniModoAB> perModo_;
    std::shared_ptr<InizioTentativo> inizio_;
};

} // namespace velkor
