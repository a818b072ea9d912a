/*
 * Finds the tail of the track that belongs to the current pass and draws it pair by pair. Each
 * pair of points becomes one quadrilateral per working section, spanned by offsets at right angles
 * to the heading of each point, and then a centre line. The special faces are offered each
 * quadrilateral first and the plain one is drawn only if they decline. All corners go through
 * inFrame, so one loop serves the north-up and the straightened view.
 */
#include "display/fila_corrente.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "display/trattore.h"
#include "guidance/crea_sezioni.h"

namespace velkor {

std::size_t InizioFilaCorrente(const TWork& w)
{
    // The complement of what the coverage draws: the pairs from the end
    // whose second point is on the current pass.
    const TListaPunti& p = w.LPunti;
    std::ptrdiff_t e = static_cast<std::ptrdiff_t>(p.size()) - 2;
    // With passes 1, 1, 2, 2 and current pass 2 the walk stops at e = 0 and the result is 1: the
    // pair that leads from the old pass into the new one is included. The index is signed because
    // it may run down to -1.
    while (e >= 0 && p[static_cast<std::size_t>(e) + 1].Fila == w.FilaCorr)
        --e;
    return static_cast<std::size_t>(e + 1);
}

void DisegnaFilaCorrente(DrawSurface& s, const ContestoScena& c, const DatiFilaCorrente& d, bool raddrizzata)
{
    if (c.Work == nullptr)
        return;
    const TWork& w = *c.Work;
    if (!PassataCorrenteAParte(w.Agganciato))
        return;
    if (c.Membro == MembroModo::PiantaPali && !d.PiantaPaliPassate)
        return;
    const TListaPunti& punti = w.LPunti;
    const std::size_t n = punti.size();
    const std::size_t inizio = InizioFilaCorrente(w);
    // A single point gives 0 + 1 >= 1 and returns. On an empty track inizio is the largest size_t,
    // so the sum wraps to 0 and the test still holds.
    if (inizio + 1 >= n)
        return;
    const ImpostazioniCopertura& imp = d.Copertura;
    const bool agganciato = raddrizzata ? w.Agganciato >= 99 : w.Agganciato == 100;
    const std::string_view larghezze = w.Campitor.LargSezStr;
    const auto inFrame = [&](double e, double nord) {
        return raddrizzata ? c.Vista.DaPiano(e, nord) : ViewPoint{e, nord};
    };
    // Pairs out of sight are skipped: north-up against the view's box in
    // plane metres; straightened against the frame's own box, whatever view
    // the context names (the plane box of a turned frame taken as the
    // frame's box would leave the whole pass out).
    const double larg = std::max(1.0, w.Campitor.LargMax);
    Extent vista = VistaInPiano(s, c, larg);
    if (raddrizzata) {
        const TVista& v = s.Vista();
        vista = Extent{v.MinX - larg, v.MinY - larg, v.MinX + v.Wd * v.Rapporto + larg,
                       v.MinY + v.Hd * v.Rapporto + larg};
    }
    // A maximum speed of 0 turns the speed shading off and leaves the fixed opacity.
    const auto alfaDi = [&](const TPunti& p) {
        return imp.GradualColor && imp.MaxSpeed != 0 ? AlfaVelocita(p.Velocita, imp.MaxSpeed, imp.TraspPass)
                                                     : imp.TraspPass;
    };
    for (std::size_t e = inizio; e + 1 < n; ++e) {
        const TPunti& a = punti[e];
        const TPunti& b = punti[e + 1];
        const ViewPoint va = inFrame(a.Est, a.Nord);
        const ViewPoint vb = inFrame(b.Est, b.Nord);
        // The box around the two points is widened by the tool width, because the sections may
        // reach into view while the track itself is outside.
        if (std::max(va.x, vb.x) + larg < vista.MinX || std::min(va.x, vb.x) - larg > vista.MaxX ||
            std::max(va.y, vb.y) + larg < vista.MinY || std::min(va.y, vb.y) - larg > vista.MaxY)
            continue;
        std::uint32_t colore = agganciato ? imp.RunningHookColor : d.ColArancioGiallo;
        RunningColorAlternativo(colore, a, imp.ColoriDaPunti);
        // The border is chosen after the alternative colour has been applied, since it depends on
        // the final fill.
        const std::uint32_t bordo = colore == 0xFFFFFF ? 0xFFFFFF : 0x000000;
        const int alfa = std::clamp(alfaDi(a), 0, 255);
        // Dir counts 400 units to the circle, clockwise from north. Dir 0 gives ha = pi/2 and the
        // right-hand vector (1, 0), east; Dir 100 gives ha = 0 and (0, -1), south.
        const double ha = std::numbers::pi / 2 - a.Dir * std::numbers::pi / 200.0;
        const double hb = std::numbers::pi / 2 - b.Dir * std::numbers::pi / 200.0;
        const double rax = std::sin(ha), ray = -std::cos(ha);
        const double rbx = std::sin(hb), rby = -std::cos(hb);
        // The sections of the first point are used at both ends, so the strip keeps the same
        // sections along its whole length.
        const std::string_view sezioni = a.LargAttStr.view();
        const int k = ToolLargDentiNum(sezioni, larghezze);
        for (int j = 1; j <= k; ++j) {
            double iniz = 0.0;
            double fine = 0.0;
            ToolLarg1Dente(sezioni, larghezze, j, iniz, fine);
            const ViewPoint p1 = inFrame(a.Est + fine * rax, a.Nord + fine * ray);
            const ViewPoint p2 = inFrame(a.Est + iniz * rax, a.Nord + iniz * ray);
            const ViewPoint p3 = inFrame(b.Est + iniz * rbx, b.Nord + iniz * rby);
            const ViewPoint p4 = inFrame(b.Est + fine * rbx, b.Nord + fine * rby);
            FacciaStriscia f;
            const ViewPoint ca = inFrame(a.Est, a.Nord);
            const ViewPoint cb = inFrame(b.Est, b.Nord);
            f.X1 = ca.x;
            f.Y1 = ca.y;
            f.X2 = cb.x;
            f.Y2 = cb.y;
            f.Iniz = iniz;
            f.Fine = fine;
            // Dir1 and Dir2 are the angles of the right-hand vectors, so the special faces can
            // place an offset from X1, Y1 themselves. giro adds the turn of the straightened frame
            // and is 0 north-up.
            const double giro = raddrizzata ? std::numbers::pi / 2 - c.Vista.Direzione() : 0.0;
            f.Dir1 = ha - std::numbers::pi / 2 + giro;
            f.Dir2 = hb - std::numbers::pi / 2 + giro;
            const double ang[8] = {p1.x, p1.y, p2.x, p2.y, p3.x, p3.y, p4.x, p4.y};
            std::copy(ang, ang + 8, f.Angoli);
            f.Punto = e;
            // The order sets the priority: the plot face, then the disease face, then the plain
            // one.
            if (imp.FacciaPandrel && imp.FacciaPandrel(f))
                continue;
            if (imp.FacciaMalattie && imp.FacciaMalattie(f))
                continue;
            s.TracciaFaccia3DPienaFast2(p1.x, p1.y, p2.x, p2.y, p3.x, p3.y, p4.x, p4.y, true, colore, bordo,
                                        imp.SpessLineAree, static_cast<std::uint8_t>(alfa));
        }
        // The centre line follows the sections of its pair so that their fill does not cover it.
        const ViewPoint ca = inFrame(a.Est, a.Nord);
        const ViewPoint cb = inFrame(b.Est, b.Nord);
        if (raddrizzata)
            s.TracciaLineaFast1(ca.x, ca.y, cb.x, cb.y, d.SpessLinePassMezz, s.Colori().ColNeroBianco, 200);
        else
            s.TracciaLineaFast1(ca.x, ca.y, cb.x, cb.y, imp.SpessLinePassCorr, s.Colori().ColNeroBianco,
                                static_cast<std::uint8_t>(std::clamp(imp.TraspPass, 0, 255)));
    }
}

} // namespace velkor
