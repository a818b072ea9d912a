// The straightened view: while a pass is followed the map is drawn turned so
// that the view direction points up, with the machine's work point at the
// origin (the frame of the context's RotatedView). One dispatcher per
// guidance mode draws the mode's pass lines, then the coverage strips, the
// current pass and the distance text; the pass lines follow the rules of
// each mode (straight passes lengthened across the view, curved passes and
// circles, contour passes with hook circles and headland curves, pile rows
// with their head line, DXF lines).
//
// Runs on the drawing thread with the job lock held shared.
#pragma once

#include <functional>

#include "core/lavoro.h"
#include "display/draw_surface.h"
#include "display/scena_mappa.h"
#include "display/strisce_copertura.h"

namespace velkor {

struct DatiVistaRadriz {
    // Line widths (pixels).
    double VKSpessLinePass = 1.0;
    double VKSpessLinePassCorr = 2.0;
    double VKSpessLinePassMezz = 0.5;
    double VKSpessLinePassAgganc = 2.8;
    double PrecDistAggancio = 1.0;       // hook circles (m)
    bool SeminatriceParcelle = false;    // the plot seeder runs: no straight passes
    bool DisabledTrackM3 = false;
    bool VKExtendedMode = false;
    bool Testata = false;                // VKPiantaPaliTestata is 1
    int ScrittaDist = 0;                 // 1: no distance text
    ImpostazioniCopertura Copertura;
    // The layers drawn over the passes (empty: nothing): the current pass,
    // the distance text, the contour interior, the side rows, the contour
    // borders (list, 1 inner / 2 outer) and the autosteer simulator lines.
    LivelloScena FilaCorrente;
    LivelloScena ScrittaDistanza;
    LivelloScena InternoBianco;
    LivelloScena FileLaterali;
    std::function<void(DrawSurface&, const ContestoScena&, const std::vector<TPunti>&, int)> BordiCont;
    LivelloScena LineeSimulatore;
};

// The width in pixels of a headland curve: a fifth of the working width at
// the map's scale, at most twice the picture's diagonal (a wider stroke
// covers the screen all the same and only slows the rasteriser).
double SpessoreCurvaTestata(double LargMax, double Rapporto, double diagonale);

class VistaRaddrizzata {
public:
    explicit VistaRaddrizzata(StrisceCopertura& copertura) : copertura_(copertura) {}

    // The dispatcher of the job's mode (VK...VistaRadriz).
    void VistaRadriz(DrawSurface& s, const ContestoScena& c, const DatiVistaRadriz& d);

    // The pass lines of each mode, in the straightened frame.
    void VKModPTABDisegnaFileRetteRaddrizzate(DrawSurface& s, const ContestoScena& c, const DatiVistaRadriz& d);
    void VKModCurvABDisegnaFileRetteRaddrizzate(DrawSurface& s, const ContestoScena& c, const DatiVistaRadriz& d);
    void VKModFreeContDisegnaFileRetteRaddrizzate(DrawSurface& s, const ContestoScena& c, const DatiVistaRadriz& d);
    void VKModDrittoContDisegnaFileRetteRaddrizzate(DrawSurface& s, const ContestoScena& c, const DatiVistaRadriz& d);
    void VKModPiantaPaliDisegnaFileRetteRaddrizzate(DrawSurface& s, const ContestoScena& c, const DatiVistaRadriz& d);
    void VKModAutocadDisegnaFileRetteRaddrizzate(DrawSurface& s, const ContestoScena& c, const DatiVistaRadriz& d);

private:
    void polilinea(DrawSurface& s, const ContestoScena& c, const std::vector<TPunti>& punti, double spess,
                   std::uint32_t colore);
    void curve(DrawSurface& s, const ContestoScena& c, const std::vector<CCurva>& curve, double spess,
               std::uint32_t colore);
    void passeCurve(DrawSurface& s, const ContestoScena& c, const DatiVistaRadriz& d, bool saltaZero);
    void rettaProlungata(DrawSurface& s, const ContestoScena& c, const DatiVistaRadriz& d, std::size_t i,
                         double prolunga, bool numeri, std::uint32_t colore);

    StrisceCopertura& copertura_;
};

} // namespace velkor
