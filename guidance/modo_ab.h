// Straight AB guidance: the operator records point A, drives to point B, and
// the line A-B becomes the reference pass (number -100000). Predicted
// parallel passes are kept on both sides, one tool width apart (numbers 1,
// 2, ... to the right of the A-B direction, -1, -2, ... to the left); the
// nearest one is hooked, the signed cross-track distance goes to the light
// bar with its off-line alarm, the boom sections close over worked ground,
// and each pass is closed when the operator turns away or presses pass end.
//
// Two layers:
// - free functions on the pass list (nearest pass, new pass numbers, the
//   predicted passes, the cross-track distance, the section rule), pure and
//   tested against plane geometry;
// - ModoAB, the mode as the computation thread drives it: its per-cycle step
//   and the routines the command codes call (points A and B, pass end, job
//   end, the question bar).
//
// Nothing here sleeps: the short waits after point A and at the job end are
// kept as a deadline on the cycle's clock, and the step finishes the work
// once the deadline has passed. Job saves are handed to the job saver
// through a callback; the cycle never writes files.
//
// "No guidance": when the hooked pass is missing from the list, DistBarLed
// is set to NaN and the light bar is hidden, so a stale distance is never
// shown as if it were valid.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/gnss_state.h"
#include "core/lavoro.h"
#include "core/lavoro_corrente.h"
#include "core/servizi_sezioni.h"
#include "guidance/aggancio.h"
#include "guidance/attrezzo_in_guida.h"
#include "guidance/passate_lavorate.h"
#include "guidance/salva_punto.h"
#include "guidance/thread_calcoli.h"
#include "platform/clock.h"

namespace velkor {

class Impostazioni;
class SezioniPubblicate;
class TVkMainButtons;
struct ValoriDerivati;

inline constexpr std::int32_t kFilaRiferimento = -100000; // the A-B pass
inline constexpr double kDistanzaMinimaAB = 2.0;            // m between A and B
inline constexpr platform::Tick kAttesaPuntoA = 1100;       // ms
inline constexpr platform::Tick kAttesaFineLavoro = 1000;   // ms
inline constexpr platform::Tick kIntervalloAllarme = 2000;  // ms between off-line sounds
inline constexpr int kSuonoFuoriLinea = 500;
inline constexpr int kSuonoMoltoFuoriLinea = 501;

// ---- the pass list

// List position of pass number `Codice`, or -1.
int VKModPtABTrovaIndiceFila(const std::vector<TFile>& passate, std::int32_t Codice);
int VKModPtABTrovaIndiceFila(const TWork& Work, std::int32_t Codice);

// Next free pass number on one side: to the right the largest positive
// number + 1 (1 when none), to the left the smallest negative number - 1 (-1
// when none); the reference pass never counts, done passes not when
// SoloPassateNonFatte.
std::int32_t VKModPtABTRovaNuovoNomeFila(const std::vector<TFile>& passate, bool VersoDestra,
                                         bool SoloPassateNonFatte);

// Nearest pass to (E, N): distance to the infinite pass line, or to the
// segment PT1-PT2 when `segmento` (a job with an imported drawing). A tie
// keeps the earlier pass. IndFila -1 and result -1.0 when no pass counts;
// P1oP2 1 when the point is strictly nearer PT1 than PT2, else 2.
double VKModPtABFilaVicina(const std::vector<TFile>& passate, double E, double N, bool SoloPassateNonFatte,
                           bool segmento, int& IndFila, int& P1oP2);

// The same search from (PosX, PosY), with the side: Lato 0 when the best
// distance is below Precisione (or no pass), else -1 when the point lies to
// the left of the pass seen from PT1 to PT2, 1 to the right.
double VKModPtABFilaVicina2(const std::vector<TFile>& passate, double PosX, double PosY, double Precisione,
                            bool SoloPassateNonFatte, bool segmento, int& IndFila, int& Lato);

// A pass from A to B with the tool's half widths and section layout.
TFile CreaFilaAB(const TDatiAttrezzo& tool, std::int32_t Num, std::uint8_t Fatta, double AEst, double ANord,
                 double BEst, double BNord);

// The first-pass width rule: with a tool with sections and SezPrimaPass
// "<LEFT>" the first pass covers up to +LargSezC on its right (LargSezC:
// half the centre section on a boom with one, else 0) and its right
// neighbour lies LargMax/2 + LargSezC away; "<RIGHT>" mirrors it. Otherwise
// both spacings are LargMax.
struct RegolaPrimaPassata {
    bool Sinistra = false;
    bool Destra = false;
    double LargSezC = 0.0;
    double SpaziaturaSx = 0.0; // from the first pass to its left neighbour
    double SpaziaturaDx = 0.0;
};
RegolaPrimaPassata CalcolaRegolaPrimaPassata(const TDatiAttrezzo& tool);
void ApplicaRegolaPrimaPassata(const RegolaPrimaPassata& r, TFile& fila);

// Keeps `NFilePredette` open passes beyond the outermost done pass on each
// side, one spacing apart (the first-pass spacing next to the reference
// pass, |OffSetDist| while the offset lock is on). Returns the passes added.
int VKModPtABCreaFileNuove(TWork& Work, int NFilePredette);

// ---- cross-track distance

// Signed distance of the steering point (vehicle centre moved L ahead along
// dir) from the pass line: positive when the line lies to the right of the
// machine, negative to the left; inverted in reverse.
double DistanzaTrasversaleAB(const TFile& fila, double EstCentro, double NordCentro, double dir, double L,
                             bool retromarcia);

// The off-line sound due now (500 beyond 0.5 m, 501 beyond 1 m, at most one
// every 2 s), or nullopt.
std::optional<int> SuonoFuoriLinea(double d, platform::Tick adesso, platform::Tick ultimoSuono);

// A section counts as over worked ground: SetOverlap 1 all three points,
// -1 any of them, other values the mean point alone.
bool SezioneSuLavorato(int SetOverlap, bool medio, bool minimo, bool massimo);

// ---- the mode

// A job save asked by the mode: the saver takes the job under a shared hold
// of the job lock and writes on its own thread, so the call returns at once.
struct RichiestaSalvataggio {
    bool CopiaSuBuffer = false; // also copied to the upload buffer
};

// The hook engine as the mode uses it (straight AB members).
class MotoreAggancioAB {
public:
    virtual ~MotoreAggancioAB() = default;
    virtual bool DirezioneOK(int IndFila, const GnssSnapshot& gnss) = 0;
    virtual void Aggancia(int IndFila, int P1oP2, bool Tentativo, bool Automatico, const GnssSnapshot& gnss,
                          platform::Tick adesso) = 0;
    virtual void TentativoContinua(const GnssSnapshot& gnss, platform::Tick adesso) = 0;
    virtual void GestioneAggancio(const GnssSnapshot& gnss, platform::Tick adesso) = 0;
    virtual void AggancioManuale(const GnssSnapshot& gnss, platform::Tick adesso) = 0;
};

// What the mode works with. Pointers may be null where told.
struct ContestoAB {
    LavoroCorrente* Lavoro = nullptr;
    TViewPorta* Vista = nullptr;
    ProgramState* Programma = nullptr;
    Impostazioni* Imp = nullptr;
    ValoriDerivati* Derivati = nullptr; // null: the program's
    GnssState* Gnss = nullptr;          // for routines called outside the step
    platform::Clock* Orologio = nullptr;
    TVkMainButtons* Barra = nullptr;         // the question bar; null: none
    ServiziSezioni* Sezioni = nullptr;       // null: no section controller
    SezioniPubblicate* SezioniLive = nullptr; // null: sezioniLavoro()
    MotoreAggancioAB* Aggancio = nullptr;    // null: no hooking
    std::function<void(int)> Suona;          // empty: VKSuona
    std::function<void(const RichiestaSalvataggio&)> Salva; // empty: no saver
    std::function<std::string(std::string_view)> Traduci;  // empty: Trad_Fai
    std::function<double()> DistAsseSterzo;  // empty: 0
    std::function<bool()> AggancioDaBox;     // hooking follows the implement box
    // The devices (the trial-plot seeder lays its own passes); null: the
    // program's set.
    std::shared_ptr<const ServiziDispositivi> Dispositivi;
    // The imported drawing's lines made passes of the job (job loader);
    // called under the job's exclusive hold. Empty: none.
    std::function<void(TWork&)> CaricaLineeDXF;
    ValoreAttrezzo PosizioneAttrezzo;        // the main receiver sits on the implement
    // Recording settings of the cycle; empty: defaults with the cycle's tick.
    std::function<ContestoRegistrazione(const GnssSnapshot&, platform::Tick)> Registrazione;
};

// What the curved mode changes of the straight routines it shares (the
// question bar, point A, the waits, the section rule, the job end).
struct VarianteAB {
    std::string_view DomandaInizio = "STRAIGHTAB_AB_START";
    std::string_view DomandaFine = "STRAIGHTAB_AB_END";
    std::int32_t CodiceA = 11;
    std::int32_t CodiceB = 12;
    std::int32_t LarghezzaBottoni = 40; // % each for A and B
    bool BottoneCartella = true;        // the folder picture
    std::int32_t CodiceCartella = 13;
    // The passes laid at point B (the job held exclusively, the reference
    // pass in place); empty: the straight mode's predicted passes. What it
    // gives, when not empty, is shown in place of the "go to the new pass"
    // message (a pass set refused).
    std::function<std::string_view(TWork&)> PassateDopoB;
    // Point A's first forced point, and whether it is recorded only when
    // the motion state is known.
    std::string_view NotaInizio = kNotaBeginJob;
    bool NotaInizioSoloInMoto = true;
    // Point B asks for a few recorded points first (the pile rows record
    // only points A and B while their passes are off).
    bool PuntiMinimiB = true;
    // A pass nearby is hooked by itself (the pile rows are hooked only by
    // the operator).
    bool AggancioAutomatico = true;
    // Whether the passes are guided now (sections, hooks, track points in
    // phase 2); empty: always.
    std::function<bool()> PassateGuidate;
};

// The curved mode's variant of the shared routines.
VarianteAB VarianteCurvAB();

// The nearest pass a mode's step tries to hook, from the cycle's work
// point (done passes skipped when soloNonFatte).
using CercaFilaModo = std::function<FilaVicinaTrovata(const TWork& Work, const GnssSnapshot& g, bool soloNonFatte)>;

// What the shared part of a step leaves: the hook state and the pass count
// after it (Valido false when there was no job).
struct EsitoPasso {
    bool Valido = false;
    std::int32_t Agganciato = 0;
    std::size_t Passate = 0;
};

class ModoAB final : public PassoModalita {
public:
    explicit ModoAB(ContestoAB c, VarianteAB v = {});

    // PassoModalita
    void Passo(const CicloCalcoli& ciclo) override;
    int FaseLavorazione() const override { return 2; }
    void VerificaSezioni() override;
    void AggancioManuale() override;
    void TerminaFila() override;

    // The question bar of phases 0 and 1 (codes 11, 12, 13); `fase`: as
    // for that phase, whatever the job's.
    void VKModAB_BtSelezAB(std::optional<int> fase = std::nullopt);
    void VKModPtABInitFase0(bool LavoroRipreso);
    void VKModPtABIniziaAB(bool LavoroRipreso);
    // False when refused (B too close, too few points, A still pending).
    bool VKModPtABCompletaAB(bool LavoroRipreso);
    void VKModPtABTerminaFila();
    void VKModPtABTerminaLavoro();
    // The cross-track distance into DistBarLed; false when there is no
    // guidance (current pass missing).
    bool VKModABGestDist(const GnssSnapshot& gnss, platform::Tick adesso);
    void VKModPtAb_IsSectionsActive(const GnssSnapshot& gnss);
    // A track point now, as the step records it (code 40).
    void RegistraPuntoOra(const GnssSnapshot& gnss, platform::Tick adesso) { registraPunto(gnss, adesso); }

    // A deferred step is waiting for its deadline.
    bool AttesaInCorso() const { return inAttesa(); }
    // Point A is waiting for its deadline.
    bool AttesaPuntoA() const;
    // Finishes a deferred step whose deadline has passed (the step does it
    // first of all).
    void EseguiAttese(platform::Tick adesso);

    // The step up to the cross-track distance: the waits, the question bar
    // of phases 0 and 1, the distance from A (when `perimetro`), phase 2's
    // start, section rule and hook step with `cerca`, and the track point.
    EsitoPasso PassoComune(const CicloCalcoli& ciclo, const CercaFilaModo& cerca, bool perimetro);

    // The pass end common to the straight and curved modes (exclusive hold
    // of the job): the pass-end points, the current pass done with its end
    // point from `fine` (none: unchanged), every section off, the hook
    // state 0 and the attempt's note gone.
    using PuntoFineFila = std::function<std::optional<TPunti>(const TWork& w, const TFile& fila)>;
    void ChiudiFilaCorrente(TWork& w, const GnssSnapshot& g, platform::Tick adesso, const PuntoFineFila& fine);

    // Helpers the curved mode shares.
    void Suona(int codice) const { suona(codice); }
    std::string Trad(std::string_view codice) const { return trad(codice); }
    void Flash(std::string_view testo) const { flash(testo); }
    void Salva(bool copiaSuBuffer) const { salva(copiaSuBuffer); }
    void SezioniTutteSpente() const { sezioniTutteSpente(); }
    // A forced track point (the caller holds the job exclusively).
    void PuntoForzato(TWork& w, const GnssSnapshot& g, std::string_view nota, platform::Tick adesso) const
    {
        puntoForzato(w, g, nota, adesso);
    }

    const ContestoAB& Contesto() const { return c_; }
    // The snapshot and tick for routines called outside the step.
    GnssSnapshot SnapshotAttuale() const;
    platform::Tick Adesso() const;

private:
    enum class Differito { PuntoA, FineLavoro };
    struct Attesa {
        Differito cosa;
        platform::Tick scadenza;
        bool ripreso;
    };

    void suona(int codice) const;
    std::string trad(std::string_view codice) const;
    void flash(std::string_view testo) const;
    void salva(bool copiaSuBuffer) const;
    SezioniPubblicate& sezioniLive() const;
    std::shared_ptr<TDspPandrelGen> pandrel() const; // null unless its thread runs
    void sezioniTutteSpente() const;
    void puntoForzato(TWork& w, const GnssSnapshot& g, std::string_view nota, platform::Tick adesso) const;
    void completaPuntoA(bool ripreso, platform::Tick adesso);
    void completaFineLavoro();
    void registraPunto(const GnssSnapshot& g, platform::Tick adesso);

    // The wait is set by a routine that may run on the window thread (a job
    // started or resumed by itself) and taken by the cycle's step.
    bool inAttesa() const;
    bool attesaDi(Differito cosa) const;
    void attendi(const Attesa& a);
    std::optional<Attesa> prendiAttesaScaduta(platform::Tick adesso);

    ContestoAB c_;
    VarianteAB v_;
    mutable std::mutex attesaM_;
    std::optional<Attesa> attesa_;
    IndicePassate indice_;
};

// The hook engine behind the mode's interface. `ciclo` gives the engine's
// settings, recording rules and devices for a cycle; the adapter adds the
// tick and the snapshot.
std::unique_ptr<MotoreAggancioAB> AggancioABDa(MotoreAggancio& motore, LavoroCorrente& lavoro,
                                               std::function<CicloAggancio(platform::Tick)> ciclo);
// Lends the engine the mode's nearest-pass search and pass end.
void CollegaMotoreAggancio(MotoreAggancio& motore, ModoAB& modo);

// Registers the straight AB mode as mode 1 (the mode every unknown number
// falls back to). The mode is handed back for the command table.
std::shared_ptr<ModoAB> RegistraModoAB(RegistroModalita& registro, ContestoAB contesto);

} // namespace velkor
