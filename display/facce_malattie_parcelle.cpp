/*
 * Paints a coverage face in pieces instead of one colour. The disease face walks the section edges
 * of the boom and fills each section that fits in the strip; the plot face cuts the strip's
 * polygon along each separator by half-plane clipping and fills the two sides and the band. Both
 * call SvuotaPrima once, just before their first fill, so what the caller holds back lands
 * underneath, and both return false untouched when nothing applies.
 */
#include "display/facce_malattie_parcelle.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "guidance/crea_sezioni.h"
#include "platform/numbers.h"

namespace velkor {

namespace {

// The part of the polygon where h(P) >= 0 (h(P) > 0 when strict); h is
// affine, so the crossing of an edge lies where it is 0.
template <class H>
std::vector<double> fsTaglia(const std::vector<double>& xy, H h, bool stretto)
{
    std::vector<double> out;
    const std::size_t n = xy.size() / 2;
    if (n < 3)
        return out;
    out.reserve(xy.size() + 4);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        const double sx = xy[2 * i], sy = xy[2 * i + 1];
        const double ex = xy[2 * j], ey = xy[2 * j + 1];
        const double hs = h(sx, sy);
        const double he = h(ex, ey);
        // The strict and the loose test let neighbouring pieces share a border without both
        // claiming a corner that lies exactly on it.
        const bool dentroS = stretto ? hs > 0.0 : hs >= 0.0;
        const bool dentroE = stretto ? he > 0.0 : he >= 0.0;
        if (dentroS) {
            out.push_back(sx);
            out.push_back(sy);
        }
        // An edge that changes side gets a new corner where h is 0: with hs 3 and he -1, t is
        // 0.75, three quarters of the way to the end point. Unequal values also keep the divisor
        // from being 0.
        if (dentroS != dentroE && hs != he) {
            const double t = hs / (hs - he);
            out.push_back(sx + t * (ex - sx));
            out.push_back(sy + t * (ey - sy));
        }
    }
    // Fewer than three corners enclose no area, and callers take an empty result as "no piece
    // here".
    if (out.size() < 6)
        out.clear();
    return out;
}

// A polygon in the drawn metres, filled without outline.
void fsRiempi(DrawSurface& s, const std::vector<double>& xy, std::uint32_t colore, int alfa)
{
    if (xy.size() < 6 || !s.Attacca())
        return;
    const TVista& v = s.Vista();
    std::vector<double> px;
    px.reserve(xy.size());
    for (std::size_t i = 0; i + 1 < xy.size(); i += 2) {
        px.push_back(v.RXPixel(xy[i]));
        px.push_back(v.RYPixel(xy[i + 1]));
    }
    Canvas& vg = s.VG();
    vg.noLine();
    vg.fillColor(colore, alfa);
    vg.polygon(px);
}

} // namespace

std::vector<double> BordiSezioni(double LargMax, std::string_view LargSezStr)
{
    std::vector<double> bordi;
    for (const std::string& t : SezioniListaLarghezze(LargMax, LargSezStr)) {
        // An unreadable width becomes 0 rather than being dropped, so the later edges keep their
        // index and the sections their number.
        const std::optional<double> v = platform::parseReal(t);
        bordi.push_back(v ? *v : 0.0);
    }
    return bordi;
}

bool TracciaFacciaMalattie(DrawSurface& s, const FacciaStriscia& f, const DatiFacciaMalattie& d)
{
    const double c1 = std::cos(f.Dir1), s1 = std::sin(f.Dir1);
    const double c2 = std::cos(f.Dir2), s2 = std::sin(f.Dir2);
    // Clamping comes before the narrowing, since 300 cast straight to eight bits would turn into
    // 44.
    const std::uint8_t alfa = static_cast<std::uint8_t>(std::clamp(d.TraspPass, 0, 255));
    bool disegnata = false;
    for (std::size_t i = 1; i < d.Bordi.size(); ++i) {
        const double a = d.Bordi[i - 1];
        const double b = d.Bordi[i];
        // The tolerance of 1e-7 keeps a section whose edge coincides with the strip's edge from
        // being lost to rounding. A section only partly inside is skipped.
        if (!(f.Iniz - 1e-7 < a && b < f.Fine + 1e-7))
            continue;
        if (!disegnata)
            f.SvuotaPrima();
        disegnata = true;
        // Section i lies between edges i - 1 and i, which is why the loop starts at 1. Without a
        // colour function the section is green.
        const std::int32_t colore = d.SezioneColore ? d.SezioneColore(static_cast<int>(i)) : 0x00FF00;
        const auto win = static_cast<std::uint32_t>(colore) & 0xFFFFFF;
        s.TracciaFaccia3DPienaFast2(f.X1 + a * c1, f.Y1 + a * s1, f.X1 + b * c1, f.Y1 + b * s1, f.X2 + b * c2,
                                    f.Y2 + b * s2, f.X2 + a * c2, f.Y2 + a * s2, false, win, win, 0.0, alfa);
    }
    return disegnata;
}

int SchemaAccoppiato(int StrColor)
{
    // Within 0 to 7 the pairing is its own inverse: 1 gives 5 and 5 gives 1.
    return StrColor >= 4 ? StrColor - 4 : StrColor + 4;
}

std::vector<double> TagliaBanda(const std::vector<double>& xy, double larghezza, int lato, double ax, double ay,
                                double bx, double by)
{
    // Two coinciding ends give no direction to cut along, so such a separator yields no piece.
    const double lung = std::hypot(bx - ax, by - ay);
    if (!(lung > 0.0) || !std::isfinite(lung))
        return {};
    // The direction has length 1, so sinistra gives metres: for A (0, 0) and B (0, 10) the point
    // (2, 5) gives -2, two metres to the right.
    const double ux = (bx - ax) / lung;
    const double uy = (by - ay) / lung;
    const double m = larghezza / 2.0;
    // Distance to the left of A->B.
    const auto sinistra = [=](double x, double y) { return ux * (y - ay) - uy * (x - ax); };
    if (lato < 0)
        return fsTaglia(xy, [&](double x, double y) { return -m - sinistra(x, y); }, true);
    if (lato > 0)
        return fsTaglia(xy, [&](double x, double y) { return sinistra(x, y) - m; }, false);
    // The band is what remains after two cuts, first at its right border and then at its left.
    const std::vector<double> oltreDestra =
        fsTaglia(xy, [&](double x, double y) { return sinistra(x, y) + m; }, false);
    return fsTaglia(oltreDestra, [&](double x, double y) { return m - sinistra(x, y); }, true);
}

bool TracciaFacciaPandrel(DrawSurface& s, const FacciaStriscia& f, const DatiFacciaPandrel& d)
{
    const std::vector<double> faccia(std::begin(f.Angoli), std::end(f.Angoli));
    bool disegnata = false;
    for (const TDspPandrelGen::Separatore& p : d.Parcelle) {
        ViewPoint a{p.Est1, p.Nord1};
        ViewPoint b{p.Est2, p.Nord2};
        if (d.Vista != nullptr) {
            a = d.Vista->DaPiano(a.x, a.y);
            b = d.Vista->DaPiano(b.x, b.y);
        }
        // The band is cut first because it decides whether this separator concerns the face at
        // all; the sides alone would be non-empty for a separator far away.
        const std::vector<double> banda = TagliaBanda(faccia, 1.0, 0, a.x, a.y, b.x, b.y);
        if (banda.empty())
            continue;
        if (!disegnata)
            f.SvuotaPrima();
        disegnata = true;
        fsRiempi(s, TagliaBanda(faccia, 1.0, -1, a.x, a.y, b.x, b.y), d.ColoreFinito, d.TraspPass);
        fsRiempi(s, TagliaBanda(faccia, 1.0, 1, a.x, a.y, b.x, b.y), d.ColoreFinito, d.TraspPass);
        fsRiempi(s, banda, d.ColoreBanda, d.TraspPass);
    }
    return disegnata;
}

} // namespace velkor
