// The pile rows in the program (modes 6 and 8, editions F and H): the mode
// of the computation thread with its command codes (61 to 67, the offset
// bar, 402), the entry routines of pile jobs (new, resumed), the pile
// switches as the settings and the pile driver's board thread give them,
// and the target step of every cycle.
#pragma once

#include "core/interruttori_pianta_pali.h"
#include "jobs/crea_lavoro.h"
#include "piledriver/modo_pianta_pali.h"
#include "platform/clock.h"

namespace velkor {

struct ServiziProgramma;
struct TApp;

// The pile switches now.
StatoPiantaPali StatoPiantaPaliProgramma(const TApp& a);

// Registers modes 6 and 8 (context `c`, as the straight mode's), hands
// the mode to the forwarder of the other modes and adds its entry routines
// to the program's; the engine and the program's entry routine must exist.
void CollegaModoPiantaPali(ServiziProgramma& s, TApp& a, const ContestoAB& c);

// The entry routine of a pile job started or resumed.
void EntraModalitaPiantaPali(ModoPiantaPali& modo, const ChiamataModalita& ch);

// The computation thread's target step (HooksCalcoli::PiantaPali).
void PassoPiantaPaliProgramma(ServiziProgramma& s, platform::Tick adesso);

} // namespace velkor
