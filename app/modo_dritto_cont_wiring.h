// The AB-inside-a-contour mode in the program: mode 3 of the computation
// thread with the hook engine's mode-3 operations, its command codes (31-33
// border, 34-39 A/B selection, 204-208 offset bar, 402 pass and job end)
// through the program's forwarder of the other modes, and the entry
// routine of a new job (a resumed job carries on from its saved phase).
#pragma once

#include <functional>
#include <memory>

#include "guidance/modo_dritto_cont.h"
#include "jobs/crea_lavoro.h"

namespace velkor {

struct ServiziProgramma;
struct TApp;

// Registers the mode as mode 3 (context `c`, as the straight mode's; the
// machine for the headland curves from `curva`), hands it to the forwarder
// of the other modes and adds its entry routine to the program's; the
// engine, the forwarder and the program's entry routine must exist.
void CollegaModoDrittoCont(ServiziProgramma& s, TApp& a, const ContestoAB& c,
                           std::function<ContestoCurva(const GnssSnapshot&)> curva);

} // namespace velkor
