// The planter's settings windows in the program: the tool window's device
// slots open the planter settings window ("PiantaPali") over the running
// controller, and the indicator boards' window ("Dispositivi PP"); both edit
// the current tool and restart what they changed on the window thread.
#pragma once

#include <functional>

#include "piledriver/finestre_pianta_pali.h"

class QWidget;

namespace velkor {

class RegistroSistema;
struct ServiziProgramma;
struct TApp;

// What the indicator boards' manager tells their window: which boards are
// in use and the bubble's live readings. Set by the indicator boards' step;
// empty: nothing in use, no reading.
struct IndicatoriPiantaPaliFinestra {
    std::function<bool()> ModBolla;
    std::function<bool()> ModScheda050237;
    SorgenteLetture Letture;
};

// What the indicator boards' window works with in the program.
DipendenzeFinPiantaPaliDevice DipendenzeFinPiantaPaliDeviceProgramma(TApp& app, ServiziProgramma& s);

// The two windows (nothing opens without a tool, or for the planter
// without its controller).
void ApriSetPiantaPali(TApp& app, ServiziProgramma& s, QWidget* parent = nullptr);
void ApriSetPiantaPaliDevice(TApp& app, ServiziProgramma& s, QWidget* parent = nullptr);

// The step "FinestrePiantaPali": registers the two windows with the tool
// window's device slots.
void RegistraFinestrePiantaPali(RegistroSistema& r, ServiziProgramma& s);

} // namespace velkor
