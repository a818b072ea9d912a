// The pass being worked: the strips since the pass started, in the colour
// of a running pass once hooked (or of a hook attempt before), north-up or
// in the straightened frame. The coverage layer leaves exactly these points
// out (PassataCorrenteAParte), so each strip shows once.
//
// Runs on the drawing thread with the job lock held shared.
#pragma once

#include <cstdint>

#include "core/lavoro.h"
#include "display/draw_surface.h"
#include "display/griglia_box.h"
#include "display/scena_mappa.h"
#include "display/strisce_copertura.h"

namespace velkor {

struct DatiFilaCorrente {
    ImpostazioniCopertura Copertura;           // colours, opacity, widths, special faces
    std::uint32_t ColArancioGiallo = 0x00A5FF; // the hook attempt's colour
    double SpessLinePassMezz = 0.5;
    // The pile-row mode shows its current pass only while its passes are
    // guided (VKPiantaPaliPassate).
    bool PiantaPaliPassate = true;
};

// The first pair of the current pass at the end of the track: the pairs
// (e, e + 1) for e in [inizio, n - 1) are drawn.
std::size_t InizioFilaCorrente(const TWork& w);

// DisegnaFilaCorrenteNord / DisegnaFilaCorrenteRaddrizzate through the
// mode's member: nothing unless the pass is hooked or being hooked.
void DisegnaFilaCorrente(DrawSurface& s, const ContestoScena& c, const DatiFilaCorrente& d, bool raddrizzata);

} // namespace velkor
