// The device layer in the program: the port pool and the LAN boards
// (ImpostaTrasportoDispositivi with the port names and [LanBoards] of the
// settings), the fixed device names in every language of VELKOR.LAN, the
// published device set (built by CostruttoreDispositivi, published after the
// last device creation step) with the start of every serial and Industry
// 4.0 device at the threads' start and their stop at exit, and which device
// threads run, for the lower panels.
#pragma once

#include "core/funzioni_grafiche.h"

namespace velkor {

class RegistroSistema;
struct ServiziProgramma;

// The steps "NomiDispositivi" (before the tool list is read; it hands the
// fitted-device check to core), "TrasportoDispositivi" (once the settings
// are loaded), "DispositiviSeriali" and "Industria40" (started with the
// device threads, stopped at exit in two steps) and "PubblicaDispositivi"
// (the device set published after the last device creation step).
void RegistraDispositivi(RegistroSistema& r, ServiziProgramma& s);

// The running device threads as the lower panels ask for them.
TDispositiviAttivi DispositiviAttiviProgramma(const ServiziProgramma& s);

} // namespace velkor
