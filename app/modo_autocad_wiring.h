// Drawings and the DXF mode in the program: the job routines' drawing hooks
// (the tracing group's drawings, the chosen drawing into the DXF lists or
// the map, the straight mode's reference lines from a drawing) with the
// DXF folder and the job's plane frame, and mode 7 of the computation
// thread with its command codes (71 A, 72 B, 402 pass and job end) and the
// entry routines of DXF jobs (new, resumed).
#pragma once

#include <memory>

#include "guidance/modo_autocad.h"
#include "jobs/crea_lavoro.h"
#include "jobs/dxf_lavoro.h"

namespace velkor {

struct ServiziProgramma;
struct TApp;

// The drawing routines' context now: the DXF folder, lon/lat into the open
// job's frame (the GNSS state's zone once there is a fix), the heading, the
// operator's messages on the map.
ContestoDisegni ContestoDisegniDa(TApp& a, ServiziProgramma& s);

// Sets the drawing hooks of the job routines.
void CollegaDisegni(ServiziLavoro& l, TApp& a, ServiziProgramma& s);

// Registers mode 7 (context `c`, as the straight mode's), hands it to the
// forwarder of the other modes and adds its entry routines to the
// program's; the engine and the program's entry routine must exist.
void CollegaModoAutocad(ServiziProgramma& s, TApp& a, const ContestoAB& c);

// The entry routine of a DXF job started or resumed.
void EntraModalitaAutocad(ModoAutocad& modo, const ChiamataModalita& ch);

} // namespace velkor
