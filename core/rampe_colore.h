// Colour ramps that turn a measured value into a colour (gauges, strip
// colours by yield or flow). Colours are 0x00BBGGRR; the top byte (a system
// colour in the old window system) is ignored.
#pragma once

#include "core/colori_vista.h"

namespace velkor {

// The position of `value` in min..max as 0..1, limited to that range; 0.5
// when max and min differ by less than 1e-7 (and for a value that is not a
// number).
double FrazioneRampa(double value, double min, double max);

// Linear ramp from colMin (at min) to colMax (at max), per channel, rounded
// halves to even.
Colore ValoreToColore1(Colore colMin, Colore colMax, double value, double min, double max);

// Two segments: colMin to colMid over the lower half of the range, colMid to
// colMax over the upper half.
Colore ValoreToColore2(Colore colMin, Colore colMid, Colore colMax, double value, double min, double max);

} // namespace velkor
