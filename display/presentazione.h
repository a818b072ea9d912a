// The start page (page 3): the start picture centred, the program title in
// the middle, and a legal notice scrolling along the bottom.
#pragma once

#include <string>

#include "display/draw_surface.h"
#include "display/immagini.h"
#include "platform/clock.h"

namespace velkor {

// The scrolling notice: its text, how far it has scrolled (pixels) and when
// it last moved. Moved only by the drawing thread.
struct TAvvisoScorrevole {
    std::string Testo;
    int Posizione = 0;
    platform::Tick UltimoPasso = 0;
};

// Draws the page. The notice moves one pixel when more than 30 ms passed
// since its last step (at most one pixel per frame) and starts over once it
// has moved past its own width.
void DisegnaPresentazione(DrawSurface& s, const TImmagini* immagini, const std::string& TitoloFinP,
                          TAvvisoScorrevole& avviso, platform::Tick now);

} // namespace velkor
