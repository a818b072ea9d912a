// The column of map buttons at the top left of the map panel: zoom in and
// out, tractor or job view, settings, day or night, webcam; with a job in the
// rotated view a second column (line or heading view, pile rows as lines or
// circles, the heading view's offset, the offset block); last the data
// server's status picture. Every button is registered in the map's button
// set with its code, cell and state each frame (state 0: registered, not
// drawn, takes no row).
//
// Runs on the drawing thread.
#pragma once

#include <cstdint>
#include <vector>

#include "core/bottoni.h"
#include "core/rettangoli.h"
#include "display/draw_surface.h"
#include "display/immagini.h"

namespace velkor {

struct DatiBottoni {
    bool EasyMode = false;
    bool WebcamAttiva = false;  // the webcam timer runs
    int FaseWebcam = 0;
    bool VistaLavoro = false;   // the job view is on
    bool Lavoro = false;
    int TipoCoord = 0;
    int Modalita = 0;
    int PiantaPaliPassate = 0;  // VKPiantaPaliPassate
    bool DirGraf = true;        // the rotated view follows the line
    double DirOffset = 0.0;     // the heading view's extra turn (rad)
    bool OffsetVisibile = false;
    bool BloccoOffset = false;  // the job's offset block is on
    int EsitoServer = 0;        // 1 sent, -1 failed, else nothing to show
};

struct BottoneMappa {
    std::int32_t Codice = 0;  // 0: the status picture, no command
    int Immagine = 0;
    int Colonna = 1;
    int Riga = 0;             // 0 while not drawn
    std::uint8_t Stato = 2;
};

// The buttons of a frame with their cells. Without column 2 the status
// picture moves into column 2 (the columns close up).
std::vector<BottoneMappa> LayoutBottoniMappa(const DatiBottoni& d);

// The cell of a button (pictures W x H) in the panel.
TRect CellaBottone(const TRect& pannello, int colonna, int riga, int W, int H);

void DisegnaBottoni(DrawSurface& s, TButtons& btns, const TImmagini* immagini, int CombineColor,
                    const DatiBottoni& d);

} // namespace velkor
