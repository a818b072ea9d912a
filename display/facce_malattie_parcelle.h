// The two faces that replace the plain coverage face (ImpostazioniCopertura::
// FacciaMalattie and FacciaPandrel):
//  - the disease face: while the section controller runs with a points
//    marker, the strip is painted section by section in each section's
//    disease colour;
//  - the plot-seeder face: while the seeder colours its plots, a face that
//    a plot separator crosses is split by a band 1 m wide around the
//    separator: the two sides in the finished-pass colour of the colour
//    scheme, the band in that of the paired scheme.
// Each returns true when it drew the face (the plain face is then left
// out) and sends out what the caller holds back before it draws.
//
// The faces come in the caller's coordinates (plane metres north-up, or the
// straightened frame); the separators are taken into the same frame.
// Drawing thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "core/servizi_dispositivi.h"
#include "display/draw_surface.h"
#include "display/strisce_copertura.h"
#include "display/vista_ruotata.h"

namespace velkor {

// The section edges across the boom (one more than sections) from the
// tool's working width and section widths, parsed once per frame.
std::vector<double> BordiSezioni(double LargMax, std::string_view LargSezStr);

struct DatiFacciaMalattie {
    std::vector<double> Bordi;                       // BordiSezioni of the job's tool
    std::function<std::int32_t(int)> SezioneColore;  // section 1..n, 0x00BBGGRR
    int TraspPass = 150;
};

// Every section lying wholly within the strip is filled in its colour; true
// only when one was (a strip no section fits in is left to the plain face,
// so treated ground always shows).
bool TracciaFacciaMalattie(DrawSurface& s, const FacciaStriscia& f, const DatiFacciaMalattie& d);

struct DatiFacciaPandrel {
    std::vector<TDspPandrelGen::Separatore> Parcelle;  // plane metres
    // The caller's straightened frame; null north-up.
    const RotatedView* Vista = nullptr;
    std::uint32_t ColoreFinito = 0x008000;  // the scheme's finished pass
    std::uint32_t ColoreBanda = 0x008000;   // the paired scheme's
    int TraspPass = 150;
};

// The colour scheme paired with a scheme: four places away (0-4 ... 3-7).
int SchemaAccoppiato(int StrColor);

// The part of the polygon `xy` (x, y pairs) on one side of the band of width
// `larghezza` centred on the line A-B: lato -1 right of the band (right of
// A->B), 1 left of it, 0 inside it. Empty when there is none.
std::vector<double> TagliaBanda(const std::vector<double>& xy, double larghezza, int lato, double ax, double ay,
                                double bx, double by);

// True when a separator's band touched the face (then drawn split).
bool TracciaFacciaPandrel(DrawSurface& s, const FacciaStriscia& f, const DatiFacciaPandrel& d);

} // namespace velkor
