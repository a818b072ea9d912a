// The map layers of the job's drawing, objects and targets, put into the
// scene's slots at start-up. Each layer object is owned by the slot that
// draws it, so it lives and dies with the scene.
#pragma once

#include "display/draw_thread.h"
#include "display/scena_mappa.h"

namespace velkor {

struct TApp;
class DisegnoTrattore;
struct ServiziProgramma;

// Fills the slots of the straightened view, the DXF drawing, the pile
// targets, the field polygon, the map objects and the point notes (the DXF
// layer shares the machine drawing's parsed polylines).
void CollegaLivelliMappa(TLivelliScena& l, TApp& app, ServiziProgramma& s, DisegnoTrattore& trattore);

// Fills the overlay slots over the map: the framed message, the map
// buttons (the webcam, offset-panel and server-status inputs are not
// connected yet: those buttons stay hidden), the compass,
// the tilt axes (their sources are not connected yet: nothing is drawn) and
// the out-of-field warning.
void CollegaSovrapposizioniMappa(TLivelliDisegno& l, TApp& app);

} // namespace velkor
