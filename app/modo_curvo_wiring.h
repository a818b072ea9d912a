// The curved AB mode in the program: mode 2 of the computation thread with
// the hook engine's mode-2 operations, the command codes of mode 2 (21
// point A, 22 point B, 402 pass and job end) through the program's
// forwarder of the other modes (AltriModiProgramma), and the entry routines
// of curved jobs (new, resumed).
#pragma once

#include <memory>

#include "guidance/modo_curv_ab.h"
#include "jobs/crea_lavoro.h"

namespace velkor {

struct ServiziProgramma;

// Registers the curved mode as mode 2 (context `c`, as the straight mode's)
// and hands it to the program's forwarder of the other modes; the engine
// must exist.
void CollegaModoCurvo(ServiziProgramma& s, const ContestoAB& c);

// The entry routine of a curved job started or resumed.
void EntraModalitaCurva(ModoCurvAB& modo, const ChiamataModalita& ch);

} // namespace velkor
