// Row numbers on the map: the number of a pass written next to it, at its
// ends when they are in view and where the pass leaves the view, so that
// every pass in view can be read even when its ends lie far away.
//
// The coordinates are those the caller draws in (plane metres north up, or
// metres of the rotated view); the view rectangle is the view port's world
// box of the moment in the same coordinates. A label is pushed 18 pixels
// (0.6 x the 30-pixel text height) from its anchor: along the pass at an
// end, into the view at an edge crossing.
//
// The anchors are computed apart from the drawing (PosizioniNumeroFila,
// PosizioniNumeroFilaCerchi), so they can be checked on their own.
// Duplicates are kept: a segment along an edge or through a corner may be
// labelled twice at the same place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/lavoro.h"
#include "display/draw_surface.h"

namespace velkor {

// Label text height in pixels, and how far a label is pushed from its
// anchor.
inline constexpr double kAltezzaNumeroFila = 30.0;
inline constexpr double kSpintaNumeroFila = 0.6 * kAltezzaNumeroFila;

// The view rectangle in the caller's coordinates.
struct RettangoloVista {
    double VLe = 0.0; // left
    double VDn = 0.0; // bottom
    double VRi = 0.0; // right
    double VUp = 0.0; // top
};

// The rectangle the surface shows now: left and bottom of the world box,
// right = left + panel width x scale, top = bottom + panel height x scale.
RettangoloVista RettangoloVistaDi(DrawSurface& s);

// One label: its anchor and the direction (mathematical radians) it is
// pushed in.
struct EtichettaFila {
    double x = 0.0;
    double y = 0.0;
    double a = 0.0;
};

// The labels of a segment: end 1 (pushed towards end 2) when FaiP1 and it
// lies strictly inside; end 2 likewise; then, unless both ends were
// labelled and when FaiInt, the crossings with the top, bottom, left and
// right edges, in that order, pushed into the view.
std::vector<EtichettaFila> PosizioniNumeroFila(const RettangoloVista& r, double x1, double y1, double x2,
                                               double y2, bool FaiP1, bool FaiP2, bool FaiInt);
// The labels of a circle: one per edge that it crosses, in the same order
// and directions; the eastern crossing first on the top and bottom edges,
// the upper one on the left and right edges, the other when the first lies
// off the edge. A radius that is not above 0 gives none.
std::vector<EtichettaFila> PosizioniNumeroFilaCerchi(const RettangoloVista& r, double xc, double yc,
                                                     double Raggio);

// The text shown for a row number: "*" for the rows that are not real rows
// (-100000, or -1 in the modes 3 and 4; on circles always -100000).
std::string TestoNumeroFila(std::string_view StrFila, int Modalita, bool cerchio);

// Writes the labels of a segment with the colour at opacity 150, "ARIAL"
// bold 30 pixels, centred. Modalita is the job's mode (for "*").
void FaiNumeroFila(DrawSurface& s, int Modalita, double x1, double y1, double x2, double y2,
                   std::uint32_t Colore, std::string_view StrFila, bool FaiP1, bool FaiP2, bool FaiInt);
// The labels of pass `Fila` of the job (its index in LFile): grey when it is
// done, the foreground colour otherwise; both ends and the edges. Nothing
// when DimFileProlunga is 0 or Fila is no pass of the job.
void FaiNumeroFilaABDritto(DrawSurface& s, const TWork& Work, int DimFileProlunga, double x1, double y1,
                           double x2, double y2, std::size_t Fila);
// The labels of a circle pass at the view edges.
void FaiNumeroFilaCerchi(DrawSurface& s, double xc, double yc, double Raggio, std::uint32_t Colore,
                         std::string_view StrFila);

} // namespace velkor
