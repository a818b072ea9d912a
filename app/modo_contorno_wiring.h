// The free-passes mode in the program: mode 4 of the computation thread
// with the hook engine's mode-4 operations, its command codes (41 border
// start, 42 end bound, 43 new bound, 204 guidance off/on, 402 pass and job
// end) through the program's forwarder of the other modes, and the entry
// routines of free jobs (new, resumed).
#pragma once

#include <memory>

#include "guidance/modo_free_cont.h"
#include "jobs/crea_lavoro.h"

namespace velkor {

struct ServiziProgramma;
struct TApp;

// Registers the free mode as mode 4 (context `c`, as the straight mode's),
// hands it to the forwarder of the other modes and adds its entry
// routines to the program's; the engine, the forwarder and the program's
// entry routine must exist.
void CollegaModoContorno(ServiziProgramma& s, TApp& a, const ContestoAB& c);

// The entry routine of a free job started or resumed.
void EntraModalitaFree(ModoFreeCont& modo, const ChiamataModalita& ch);

} // namespace velkor
