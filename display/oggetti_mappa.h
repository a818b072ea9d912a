// What the other parts of the terminal put on the map: the typed map
// objects of the view port's store (pass arrows, pause marks, hook circles,
// projected passes, offset lines, DXF entities, point texts, the markers of
// the Industry 4.0 implements), the field polygon's outlines, and the value
// written next to the recorded points near the machine (yield or speed).
//
// The objects are drawn within one walk of the store (CElemVK::Leggi), not
// copied. Objects that lie wholly outside the view are skipped by a box test
// before any drawing call.
//
// Runs on the drawing thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/elementi_mappa.h"
#include "core/lavoro.h"
#include "display/draw_surface.h"
#include "display/griglia_box.h"
#include "display/scena_mappa.h"

namespace velkor {

// Which implements run (their markers show only then).
struct DatiOggetti {
    bool RaccogliFrutta = false;   // fruit picker
    bool Rotopressa = false;       // baler
    bool Piantatrice = false;      // planter
    bool Vendemmiatrice = false;   // grape harvester
};

// DisegnaObj: every object of the list, in its order, by its kind.
void DisegnaObj(DrawSurface& s, const std::vector<ROgg>& oggetti, const ContestoScena& c, const DatiOggetti& d);

// DisegnaPolygon: each polygon number's outline, never joined to the next
// one and not closed unless its last vertex repeats the first.
void DisegnaPolygon(DrawSurface& s, const std::vector<RPolygon>& poligono, const ContestoScena& c,
                    double VKSpessLinePass);

struct DatiNote {
    bool WriteSpeed = false;        // [LOOK] WriteSpeed
    bool MappeDiResaAttiva = false; // the yield-map device runs
};

// The text of a point's note: the yield (fourth token of a "MappeDiResa"
// note) while the yield map runs, replaced by the speed when WriteSpeed is
// on ("%.1f" below 10 km/h, "%.0f" from 10).
std::string TestoNotaPunto(const TPunti& p, const DatiNote& d);
// The notes' font height for the metres per pixel R.
double AltezzaNotePunti(double R, bool ruotata);

// DisegnaNotaPunti: the text of every recorded point within 100 m of the
// work point.
void DisegnaNotaPunti(DrawSurface& s, const TWork& w, const ContestoScena& c, const DatiNote& d);

} // namespace velkor
