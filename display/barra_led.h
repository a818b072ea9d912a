// The light bar: the strip at the top of the map that tells the operator how
// far the machine is off the pass it follows and to which side to steer: a
// number in the middle and up to ten triangular lamps running outwards on
// the side of the error.
//
// The number shown is the cross-track distance made smaller below one metre
// (d = D x min(1, 0.7 + 0.3 |D|)): green below 0.2 m, yellow below 1 m,
// white beyond. The lamps are laid out inside the bar's own panel, wherever
// the panel stands on the screen.
#pragma once

#include <string>

#include "display/draw_surface.h"

namespace velkor {

struct DatiBarraLed {
    bool LavoroAperto = false;
    double DistBarLed = 0.0;  // signed cross-track distance (m), negative: left
    bool InfoBarLed = true;   // [LOOK] InfoLedBar: the number and the lamps
    int Modalita = 0;         // working mode; 4: free passes
};

// The distance as shown.
double DistanzaMostrata(double DistBarLed);
// The bar's text: "< " + number left, number + " >" right; the number only
// with InfoBarLed.
std::string TestoBarraLed(double d, bool InfoBarLed);
// How many lamps light for a shown distance (0 to 10).
int LampadeAccese(double d);

// Draws the bar into the light-bar panel of the frame. Nothing without a
// job or a frame picture.
void DisegnaLed(DrawSurface& s, const DatiBarraLed& dati);
// The same into a panel of an attached canvas.
void DisegnaLed(Canvas& vg, const TPannello& pannello, const DatiBarraLed& dati);

} // namespace velkor
