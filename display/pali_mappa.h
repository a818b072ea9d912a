// The planned piles of a pile-row job on the map (modes 6 and 8): each pile
// near the machine as a circle of its target radius or as a short bar across
// its row, coloured by its state (orange planned, green first stage done,
// blue second stage done), with its number while the machine is within
// 10 m. Without a job the first point of the row set-up is marked instead.
//
// The piles' positions are put into a grid when the list changes, so a
// frame visits only the piles in view (a plantation holds tens of thousands).
//
// Runs on the drawing thread with the job lock held shared.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/lavoro.h"
#include "display/draw_surface.h"
#include "display/griglia_box.h"
#include "display/scena_mappa.h"

namespace velkor {

struct DatiPali {
    std::int32_t DistMx_ABPPali = 0;  // m; 0 draws every pile
    double DistFile_ABPPali = 2.0;    // row spacing: the bar's length
    bool Testata = false;             // VKPiantaPaliTestata: every pile is drawn
    bool Draw_LineCircle = false;     // map button 1106
    // The excavator is enabled, or the pile driver runs with the
    // screw-planting model: swaps the meaning of Draw_LineCircle.
    bool ModoSimbolo = false;
    // Without a job: the set-up point, its circle radius and the heading
    // (mathematical radians).
    double PointX_ABPPali = 0.0;
    double PointY_ABPPali = 0.0;
    double DimCerchio_ABPPali = 1.0;
    double DirCorrente = 0.0;
};

// The state colour of a pile (Windows value): the third "_" token "OK"
// blue, else the second green, else orange.
std::uint32_t ColorePalo(const std::string& Testo);

// The height in pixels of half a metre, or 0 when it is below a pixel; at
// most 200 pixels.
double AltezzaTestoMezzoMetro(double metriPerPixel);

class DisegnoPiantaPali {
public:
    // w may be null (no job).
    void DisegnaPiantaPali(DrawSurface& s, const TWork* w, const ContestoScena& c, const DatiPali& d);

    // Times the grid was made (for tests of the cache).
    std::size_t Griglie() const { return griglie_; }

private:
    void aggiorna(const TWork& w);

    GrigliaBox griglia_;
    std::size_t impronta_ = 0;
    bool fatta_ = false;
    std::size_t griglie_ = 0;
    double raggioMax_ = 0.0;
};

} // namespace velkor
