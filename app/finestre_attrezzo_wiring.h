// The tool windows in the program: the tool settings window opened by the
// shell (F_SetCampitor) over the current tool list, the device threads and
// the GNSS channels it restarts after each committed change, the antenna
// alignment procedure run by the computation thread with its message frame
// queued to the open window, and the device settings windows reached from
// the device slots.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/finestre_pianta_pali_wiring.h"
#include "platform/clock.h"
#include "tools/fin_campitor.h"
#include "tools/fin_gest_dosaggio.h"
#include "tools/fin_gest_sezioni.h"
#include "tools/fin_lavrendo.h"

class QWidget;

namespace velkor {

class AllineamentoAntenne;
class FinestraTaratura;
class RegistroSistema;
class TFinCampitorDialog;
struct ServiziProgramma;
struct ShellHooks;
struct TApp;

struct ServiziFinestreAttrezzo {
    ServiziFinestreAttrezzo();
    ~ServiziFinestreAttrezzo();

    // The heading and pitch alignment (made at the tool list's place).
    std::unique_ptr<AllineamentoAntenne> Allineamento;
    // Managers built elsewhere that the restart stops and starts at their
    // places of the order: the autosteer (set by its step, "GuidaAuto") and
    // the pile driver's indicator boards (set by its step, "PiantaPaliDevice").
    std::function<void()> FermaGuidaAuto, AvviaGuidaAuto;
    std::function<void()> FermaPiantaPaliDevice, AvviaPiantaPaliDevice;
    // What the indicator boards' window reads of their manager (set with
    // the two hooks above).
    IndicatoriPiantaPaliFinestra IndicatoriPP;

    // The open tool window (window thread sets it; the computation thread
    // reads it under the lock to queue a frame).
    std::mutex m;
    TFinCampitorDialog* Aperta = nullptr;
    // The open dosing or nozzle window, which the section controller link
    // tells of its calibration and asks about the nozzle test (link thread,
    // under the same lock).
    FinestraTaratura* Taratura = nullptr;
};

// Stops (ferma) and starts (avvia) the device threads, each in this order:
// serial devices, Industry 4.0 devices, autosteer, pile driver, its
// indicator boards, implement inclinometer, section controller. All are
// stopped before any is started. Never on the computation thread.
void RiavviaDispositiviProgramma(TApp& app, ServiziProgramma& s, bool ferma, bool avvia);

// The serial port rows a device window offers: every driver, the tool's
// GNSS ports left out, the program's logical port names; the index of
// `porta`.
int righeSerialiProgramma(const TApp& a, std::vector<std::string>& righe, const std::string& porta);

// What the tool settings window works with in the program.
DipendenzeFinCampitor DipendenzeCampitorProgramma(TApp& app, ServiziProgramma& s);

// What the simplified window of easy mode works with in the program.
DipendenzeFinLavrendo DipendenzeLavrendoProgramma(TApp& app, ServiziProgramma& s);

// What the section box window works with in the program.
DipendenzeFinSezioni DipendenzeSezioniProgramma(TApp& app, ServiziProgramma& s);

// What the dosing and nozzle windows work with in the program.
DipendenzeFinDosaggio DipendenzeDosaggioProgramma(TApp& app, ServiziProgramma& s);

// The dosing window (a sprayer box) or the nozzle window (the nozzle box).
// Opened from the map, closing it copies the tool into the open job and
// writes the tool file; from the tool windows, their OK does that.
void ApriGestDosaggio(TApp& app, ServiziProgramma& s, bool dallaMappa, QWidget* parent = nullptr);
void ApriGestUgelli(TApp& app, ServiziProgramma& s, bool dallaMappa, QWidget* parent = nullptr);

// The section controller link's calls into the open dosing or nozzle
// window (its own thread).
bool PaginaTestUgelliProgramma(ServiziProgramma& s);
void TestoTaraturaProgramma(ServiziProgramma& s, const std::string& testo);
void TerminaTaraturaProgramma(ServiziProgramma& s);

// The steps "PresetAreaMacchina" (the machine-area presets of the settings,
// handed to the password checks once the settings are loaded) and
// "AllineamentoAntenne".
void RegistraFinestreAttrezzo(RegistroSistema& r, ServiziProgramma& s);

// The computation thread's alignment step of each cycle.
void AllineamentoProgramma(TApp& app, ServiziProgramma& s, platform::Tick adesso);

// The shell's F_SetCampitor (in easy mode the simplified window),
// F_SetGestDosaggio and F_SetGestUgelli.
void CollegaFinestreAttrezzo(ShellHooks& hooks, TApp& app, ServiziProgramma& s);

} // namespace velkor
