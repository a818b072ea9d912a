// The inclinometers in the program: the protocols (GestIncl) at their place
// of the creation order, the implement inclinometer (InclinometroGen) with
// its device detection from the tool configuration, its thread started
// with the other device threads and stopped and joined at exit, its
// readings copied into the machine geometry's context, and its device page.
#pragma once

#include <memory>
#include <string_view>

#include "positioning/gestione_inclinazione.h"
#include "positioning/inclinometro_gen.h"

class QWidget;

namespace velkor {

class RegistroSistema;
struct ServiziProgramma;
struct TApp;

struct ServiziInclinometri {
    std::unique_ptr<TGestioneInclinazione> GestIncl;
    std::unique_ptr<TInclinometroGen> InclinometroGen;
};

// The steps "GestIncl" (protocols) and "InclinometroGen" (manager and
// thread).
void RegistraInclinometri(RegistroSistema& r, ServiziProgramma& s);

// The geometry's Inclinometro1 and Inclinometro2 from the published
// readings; left empty while there is no manager.
void ContestoInclinometri(ContestoGeometria& c, const ServiziProgramma& s);

// For the device transport's DeviceIoHooks::portaNonSimulata: the
// inclinometer's port while its thread runs.
bool PortaInclinometroNonSimulata(const ServiziProgramma& s, std::string_view porta);

// The inclinometer's device page (F_SetInclinometro) on the current tool
// configuration, over the machine's ports and the settings' port names; the
// tool window opens it from the implement's device slots.
void ApriPaginaInclinometro(TApp& app, ServiziProgramma& s, QWidget* parent = nullptr);

} // namespace velkor
