// The map layers of the job's drawing, objects and targets, put into the
// scene's slots at start-up. Each layer object is owned by the slot that
// draws it, so it lives and dies with the scene.
#pragma once

#include <memory>

#include "display/draw_thread.h"
#include "display/scena_mappa.h"
#include "display/strisce_copertura.h"

namespace velkor {

struct TApp;
class DisegnoTrattore;
struct ServiziProgramma;

// Fills the slots of the straightened view, the DXF drawing, the pile
// targets, the field polygon, the map objects and the point notes (the DXF
// layer shares the machine drawing's parsed polylines).
// `copertura`: the calling drawing thread's own coverage layer.
void CollegaLivelliMappa(TLivelliScena& l, TApp& app, ServiziProgramma& s,
                         std::shared_ptr<StrisceCopertura> copertura, DisegnoTrattore& trattore);

// The special coverage faces of the frame: the disease face while the
// section controller runs with a points marker, the plot face while the
// plot seeder runs and the current tool colours its plots; left empty
// otherwise. `vista`: the caller's straightened frame, null north-up. The
// faces draw on `sf` and hold the frame's data: use them within the frame.
void ImpostaFacceSpeciali(ImpostazioniCopertura& imp, DrawSurface& sf, TApp& app, ServiziProgramma& s,
                          const TWork& w, const RotatedView* vista);

// Fills the overlay slots over the map: the framed message, the map
// buttons (the webcam, offset-panel and server-status inputs are not
// connected yet: those buttons stay hidden), the compass, the tilt axes of
// the tractor and the implement (the excavator's pictures replace them
// once the excavator manager, not built yet, says it is enabled) and the
// out-of-field warning.
void CollegaSovrapposizioniMappa(TLivelliDisegno& l, TApp& app, ServiziProgramma& s);

} // namespace velkor
