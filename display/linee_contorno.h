// The two map layers of the AB-inside-a-contour mode (working mode 3): the
// planned passes with the stretches where each section will work and the
// headland curves, and the reference line A-B with a cross on every
// recorded contour point. Both draw north up in the drawing thread, reading
// the job under the frame's shared lock; nothing is kept between frames.
#pragma once

#include <functional>

#include "display/draw_surface.h"
#include "display/scena_mappa.h"

namespace velkor {

// The program values the layers draw with.
struct ParametriDisegnoContorno {
    int TraspPass = 150;        // VKTraspPass
    double SpessLineSez = 0.5;  // VKSpessLineSez
};

// Planned passes: per section stretch a rectangle as wide as the section
// (faces red and yellow by pass, silver border); a pass without sections
// as one rectangle of the working width, coloured by piece; then the pass
// line, and after all passes the headland curves.
void VKModDrittoContDisegnaTuttePassataProgettoSezioni(DrawSurface& s, const ContestoScena& c,
                                                       const ParametriDisegnoContorno& p);
// The line A-B in red when both are set, and a cross of 10 pixels' half
// side on every recorded point.
void VKModDrittoContDisegnaPtCont(DrawSurface& s, const ContestoScena& c);

// Fills the two mode-3 slots of the map scene.
void ImpostaLivelliDrittoCont(TLivelliScena& l, std::function<ParametriDisegnoContorno()> parametri);

} // namespace velkor
