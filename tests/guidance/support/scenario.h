// A small world for the guidance scenario tests: a fake clock, a GNSS state
// fed with synthetic fixes, an open job with straight passes, a recording
// sound sink (every VKSuona of the run lands in it), the map view and the
// hook engine. A test either drives the hook routines itself (Ciclo(),
// PassoAggancio()) or runs the whole computation cycle (Calcoli(),
// PassoCalcoli()) with a stand-in straight mode that another mode can
// replace (Modi().Registra).
//
// The world installs its sink as the program's sound sink for its lifetime
// (and removes it at the end): one Scenario at a time.
//
// Positions: plane metres; headings of the fixes in gon (0 north, 100 east,
// clockwise), as the receiver gives them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "core/gnss_state.h"
#include "core/lavoro_corrente.h"
#include "core/program_state.h"
#include "core/servizi_dispositivi.h"
#include "core/suoni.h"
#include "core/view_porta.h"
#include "guidance/aggancio.h"
#include "guidance/thread_calcoli.h"
#include "platform/clock.h"

namespace velkor::test {

// Motion states of the receiver.
inline constexpr std::uint8_t kFermo = 1;
inline constexpr std::uint8_t kAvanti = 2;
inline constexpr std::uint8_t kIndietro = 3;

// Heading in gon of travel from (e1, n1) towards (e2, n2).
double GonVerso(double e1, double n1, double e2, double n2);

// One cycle's input together with the snapshot it points to; it passes
// wherever the engine takes a CicloAggancio.
struct CicloProva {
    std::shared_ptr<const GnssSnapshot> Snap;
    CicloAggancio C;
    operator const CicloAggancio&() const { return C; }
};

class Scenario {
public:
    Scenario();
    ~Scenario();
    Scenario(const Scenario&) = delete;
    Scenario& operator=(const Scenario&) = delete;

    platform::FakeClock Orologio{1'000'000};
    ProgramState Programma;
    TViewPorta Vista;
    LavoroCorrente Lavoro;
    GnssState Gnss;
    std::shared_ptr<RecordingSoundSink> Suoni = std::make_shared<RecordingSoundSink>();
    // What the engine reads each cycle (change freely between cycles).
    ImpostazioniAggancio Imp;
    ContestoRegistrazione Registrazione;
    // The devices the rules see; empty slots unless a test fills them.
    std::shared_ptr<ServiziDispositivi> Dispositivi = std::make_shared<ServiziDispositivi>();
    std::unique_ptr<MotoreAggancio> Motore;
    // A command table of the test's own for the computation cycle (set it
    // before the first Calcoli()); null: the hook button only.
    EsecutoreComandi* Comandi = nullptr;
    // [VIEW] PulsAggancio for the box rules of the computation cycle.
    std::int32_t PulsAggancio = -1;

    // ---- the job
    // Opens a new empty job (mode, phase; sub-phase 1), replacing any.
    TWork& ApriLavoro(std::int32_t modalita = 1, std::int32_t fase = 2);
    // Adds a straight pass from (e1, n1) to (e2, n2) at the end of the list.
    void AggiungiFila(std::int32_t num, double e1, double n1, double e2, double n2, bool fatta = false);
    // `quante` passes running north, from n = 0 to 1000, at e = k × passo
    // for k = 0 .. quante − 1, numbered 1 .. quante.
    void FileParallele(int quante, double passo);
    // The job under an exclusive hold for a change or a look; the hold ends
    // with the call.
    void ConLavoro(const std::function<void(TWork&)>& f);
    std::int32_t Agganciato();
    std::int32_t FilaCorr();
    std::size_t Punti();
    std::vector<TPunti> PuntiTraccia();

    // ---- the receiver
    // The next fix: work point, heading (gon), motion state, speed (km/h);
    // RTK fixed, 12 satellites, PDOP 1.2.
    void Posizione(double E, double N, double gon, std::uint8_t moto = kAvanti, double kmh = 6.0);

    // ---- hook routines, one cycle at a time
    // The cycle's input from the current fix and settings (one snapshot).
    CicloProva Ciclo() const;
    // One cycle of the straight step's hook part.
    void PassoAggancio(bool daBox = false);
    // Moves time on by `ms`.
    void Avanza(std::uint32_t ms) { Orologio.advance(ms); }
    // Drives from (e1, n1) to (e2, n2) in `passi` fixes `dtMs` apart, one
    // hook cycle after each fix (heading along the way).
    void Guida(double e1, double n1, double e2, double n2, int passi, std::uint32_t dtMs);

    // ---- the computation cycle
    // The computation thread on this world, built on first use, with the
    // stand-in straight mode as mode 1 and a command table that runs the
    // hook button (202: manual hook when free, pass end otherwise).
    TCalcoli& Calcoli();
    RegistroModalita& Modi() { return modi_; }
    // One computation cycle, then time moves on by `dtMs`.
    void PassoCalcoli(std::uint32_t dtMs = 0);

    // The stand-in mode's pass end: hook state 0, the pass done.
    void TerminaFilaProva();

    // ---- what the operator hears
    std::vector<int> CodiciSuoni() const;
    void DimenticaSuoni() { Suoni->clear(); }

private:
    std::filesystem::path cartella_;
    RegistroModalita modi_;
    std::unique_ptr<EsecutoreComandi> comandi_;
    std::unique_ptr<TCalcoli> calcoli_;
};

} // namespace velkor::test
