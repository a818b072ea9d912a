// The autosteer in the program: the manager (GuidaAutomaticaGen) made at its
// place of the creation order over the port pool, the tool list, the GNSS
// state and the open job, its thread started with the device threads and
// stopped and joined at exit (the stop frame going out on the way), code
// 6111, the light bar's distance, the tilt of its inclinometer, the wheel
// and message on the map, the simulated wheel, the warning refusal, and its
// settings window.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/main_shell.h"
#include "core/traduzioni.h"
#include "guidance/guida_automatica.h"

class QWidget;

namespace velkor {

class RegistroSistema;
struct ServiziProgramma;
struct ContestoGeometria;
struct DatiVolante;
struct DatiTrattore;
struct TApp;

struct ServiziGuidaAutomatica {
    std::unique_ptr<TGuidaAutomaticaGen> Gen;
    std::unique_ptr<SimulatoreVolante> Volante;
};

// The step "GuidaAuto".
void RegistraGuidaAutomatica(RegistroSistema& r, ServiziProgramma& s);

// The operator's text of a disengage (the translation table's).
std::string TestoDisinserimentoGuida(CausaDisinserimento c);
// The disengage messages' and the autosteer warning window's texts into the
// translation table.
void Trad_LoadGuidaAutomatica(Traduzioni& t);

// The thread runs.
bool GuidaAutomaticaAttiva(const ServiziProgramma& s);
// The light bar's distance while engaged (HooksCalcoli::DistanzaAutosterzo).
std::optional<double> DistanzaAutosterzoProgramma(const ServiziProgramma& s);
// AutosteerThreadAttivo and its inclinometer for the machine geometry.
void ContestoGuidaAutomatica(ContestoGeometria& c, const ServiziProgramma& s);
// The drawn wheel (while the thread runs) and the tractor's wheel angle.
std::optional<DatiVolante> VolanteScena(const TApp& app, const ServiziProgramma& s);
void DatiTrattoreGuida(DatiTrattore& t, const ServiziProgramma& s);

// F_SetGuidaAuto, the warning refusal and the simulated wheel of the shell.
void CollegaShellGuidaAutomatica(ShellHooks& hooks, TApp& app, ServiziProgramma& s);

// The settings window (F_SetGuidaAuto) on the current tool configuration,
// over the machine's ports; opened from the map (DaGrafica: the tool list
// is saved afterwards) or from the tool window.
void ApriFinestraGuidaAutomatica(TApp& app, ServiziProgramma& s, bool DaGrafica, QWidget* parent = nullptr);

// The refusal of the safety warning: the autosteer stops and its device
// leaves the tractor slots of the current tool configuration.
void RifiutaAvvertenzeGuida(TApp& app, ServiziProgramma& s);

} // namespace velkor
