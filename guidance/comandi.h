// The command table: what each integer code of the three button sets (and
// each answer of the question bar) does when the computation thread runs
// it. Codes that act on the job are ignored while no job is open; a code
// that is not in the table does nothing.
//
// Codes whose owners are other parts of the terminal call the interfaces of
// guidance/servizi_comandi.h. A window the computation thread needs (the DXF
// folder) is asked of the window thread through the window queue; the table
// goes on when the answer is there (RisposteFinestre, at every code and from
// the cycle), never waiting for it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>

#include "core/coda_finestre.h"
#include "core/funzioni_grafiche.h"
#include "core/job_lock.h"
#include "core/servizi_sezioni.h"
#include "guidance/modo_ab.h"
#include "guidance/servizi_comandi.h"
#include "guidance/thread_calcoli.h"

namespace velkor {

struct DipendenzeComandi {
    LavoroCorrente* Lavoro = nullptr;
    TViewPorta* Vista = nullptr;
    ProgramState* Programma = nullptr;
    Impostazioni* Imp = nullptr;
    GnssState* Gnss = nullptr;
    TVkMainButtons* Barra = nullptr;      // the question bar
    const RegistroModalita* Modi = nullptr; // for the working phase of a mode
    ModoAB* Rettilineo = nullptr;         // the straight AB mode
    ServiziSezioni* Sezioni = nullptr;    // null: no section controller
    ServiziPagine* Pagine = nullptr;      // null: the doing-nothing defaults
    ServiziLavori* Lavori = nullptr;
    ServiziAltriModi* AltriModi = nullptr;
    ServiziDispositiviComandi* Dispositivi = nullptr;
    CodaFinestre* Finestre = nullptr;     // null: codaFinestre()
    // The computation thread's manual hook and pass end (202).
    std::function<void()> AggancioManuale;
    std::function<void()> TerminaFila;
    std::function<void(int)> Suona;       // empty: VKSuona
    std::function<void(const RichiestaSalvataggio&)> Salva; // job saver
    std::function<TDispositiviAttivi()> DispositiviAttivi;  // for the lower panels
    std::function<void()> ApplicaColori;  // empty: VKImpostaColori on Imp
    ValoreAttrezzo PosizioneAttrezzo;     // shares the modes' cell
};

// Next demo replay speed: 4 -> 1, otherwise + 1.
int ProssimaVelocitaDemo(int v);

// The codes that act on the job (ignored without one).
bool CodiceRichiedeLavoro(InsiemeBottoni insieme, std::int32_t codice);

class Comandi final : public EsecutoreComandi {
public:
    explicit Comandi(DipendenzeComandi d);
    ~Comandi() override;

    void Esegui(InsiemeBottoni insieme, std::int32_t codice, const CicloCalcoli& ciclo) override;
    // Goes on with a window whose answer has arrived (DXF folder).
    void RisposteFinestre();

    bool AttesaCartellaDxf() const { return cartellaDxf_.valid(); }
    bool ScenaMappaSospesa() const { return scena_.has_value(); }

private:
    void buttons(std::int32_t codice, const CicloCalcoli& ciclo);
    void btnsGraf(std::int32_t codice, const CicloCalcoli& ciclo);
    void btnsInfo(std::int32_t codice);

    void pausa();
    void barraOffset(int modo);
    void ricalcolaOffset(int modo, bool anteprima);
    void ricalcolaAB(bool anteprima);
    void fineLavoro(int modo);
    void agganciaOSgancia();

    void click() const;
    void suona(int c) const;
    void pannelliInteri();
    void pannelliMappa();
    bool barraOffsetVisibile() const;
    int modoLavoro() const; // -1 without a job
    GnssSnapshot snapshot() const;

    ServiziPagine& pagine() const;
    ServiziLavori& lavori() const;
    ServiziAltriModi& altri() const;
    ServiziDispositiviComandi& dispositivi() const;
    ServiziSezioni& sezioni() const;

    DipendenzeComandi d_;
    std::future<std::optional<std::filesystem::path>> cartellaDxf_;
    std::optional<MapSceneHold> scena_;
};

} // namespace velkor
