/*
 * Draws the piles of a job around the machine, or the set-up point when there is no job. A call
 * first refreshes the cached grid through aggiorna, then asks the grid for the piles in a widened
 * view zone and draws symbol and number for those within the distance limit. The grid returns
 * indexes into the job's pile list, so the list must not change between the refresh and the end of
 * the visit.
 */
#include "display/pali_mappa.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/colori_vista.h"
#include "display/campi_testo.h"
#include "guidance/funzioni_guida.h"

namespace velkor {

namespace {

constexpr double kDistNumero = 10.0;  // m: the pile's number shows nearer than this

} // namespace

// The later stage is tested first, because a pile with both stages done must come out blue and not
// green.
std::uint32_t ColorePalo(const std::string& Testo)
{
    if (CampoTesto(Testo, "_", 3) == "OK")
        return rgb(0, 0, 255);
    if (CampoTesto(Testo, "_", 2) == "OK")
        return rgb(0, 128, 0);
    return rgb(255, 165, 0);
}

// Half a metre divided by the metres per pixel, rounded: 0.01 gives 50 pixels, while 0.002 gives
// 250 and is capped at 200. The negated test also rejects NaN.
double AltezzaTestoMezzoMetro(double metriPerPixel)
{
    if (!(metriPerPixel > 0.0) || !std::isfinite(metriPerPixel))
        return 0.0;
    const double h = std::nearbyint(1.0 / (2.0 * metriPerPixel));
    return h < 1.0 ? 0.0 : std::min(h, 200.0);
}

// Rebuilds the grid only when the fingerprint of count, positions and radii changes. The
// fingerprint depends on list order, as it must, since the grid hands back list indexes. State
// text and pile number are left out: they are read from the list while drawing, so a colour change
// needs no rebuild.
void DisegnoPiantaPali::aggiorna(const TWork& w)
{
    const std::hash<double> hd;
    std::size_t h = w.LstPPali.size();
    for (const EntPPali& p : w.LstPPali)
        h = (h * 1000003u ^ hd(p.Est)) * 1000003u ^ hd(p.Nord) ^ hd(p.Raggio);
    // fatta_ is needed because an empty list hashes to 0, the initial value of impronta_.
    if (fatta_ && h == impronta_)
        return;
    fatta_ = true;
    impronta_ = h;
    ++griglie_;
    raggioMax_ = 0.0;
    std::vector<Extent> boxes;
    boxes.reserve(w.LstPPali.size());
    for (const EntPPali& p : w.LstPPali) {
        boxes.push_back(Extent::Punto(p.Est, p.Nord));
        // A radius that is not finite is skipped, since it would spoil the margin added to the
        // view zone.
        if (std::isfinite(p.Raggio))
            raggioMax_ = std::max(raggioMax_, std::fabs(p.Raggio));
    }
    griglia_.Costruisci(boxes);
}

void DisegnoPiantaPali::DisegnaPiantaPali(DrawSurface& s, const TWork* w, const ContestoScena& c, const DatiPali& d)
{
    if (!s.Attacca())
        return;
    const double E = c.Pos.Pos_LavEst;
    const double N = c.Pos.Pos_LavNord;
    if (w == nullptr) {
        // The set-up point goes to the drawing calls as it is, without the InDisegno conversion
        // used for piles. The cross reaches 3 radii each way along the heading and 1.5 across it.
        const double R = d.DimCerchio_ABPPali;
        const double x = d.PointX_ABPPali;
        const double y = d.PointY_ABPPali;
        const double h = d.DirCorrente;
        const std::uint32_t rosso = rgb(255, 0, 0);
        const std::uint32_t segno = s.Colori().ColNeroBianco;
        s.TracciaCerchioFast(x, y, R, 2.0, true, 150, 30, rosso, rosso);
        s.TracciaLineaFast1(x - 3 * R * std::cos(h), y - 3 * R * std::sin(h), x + 3 * R * std::cos(h),
                            y + 3 * R * std::sin(h), 1.0, segno, 150);
        s.TracciaLineaFast1(x + 1.5 * R * std::sin(h), y - 1.5 * R * std::cos(h), x - 1.5 * R * std::sin(h),
                            y + 1.5 * R * std::cos(h), 1.0, segno, 150);
        return;
    }
    aggiorna(*w);
    const TVista& v = s.Vista();
    if (!(v.Rapporto > 0.0))
        return;
    const double r = VKAngoloFilaVicina(w, E, N, c.Pos.Pos_Direz);
    // True when exactly one flag is set: that draws bars, while both set or both clear draw
    // circles.
    const bool barra = d.ModoSimbolo != d.Draw_LineCircle;
    const double mezza = d.DistFile_ABPPali / 2.0;
    const bool tutti = d.DistMx_ABPPali == 0 || d.Testata;
    // Widened by the largest radius, half a bar and one pixel, so a pile centred just outside the
    // view still shows the part that reaches in.
    Extent zona = VistaInPiano(s, c, raggioMax_ + std::fabs(mezza) + v.Rapporto);
    if (!tutti) {
        const double m = d.DistMx_ABPPali;
        zona.MinX = std::max(zona.MinX, E - m);
        zona.MinY = std::max(zona.MinY, N - m);
        zona.MaxX = std::min(zona.MaxX, E + m);
        zona.MaxY = std::min(zona.MaxY, N + m);
    }
    // The view widened by a pixel, in the drawn coordinates.
    const double vMaxX = v.MinX + v.Wd * v.Rapporto + v.Rapporto;
    const double vMaxY = v.MinY + v.Hd * v.Rapporto + v.Rapporto;
    const auto inVista = [&](const ViewPoint& p) {
        return p.x >= v.MinX - v.Rapporto && p.x <= vMaxX && p.y >= v.MinY - v.Rapporto && p.y <= vMaxY;
    };
    const double altezza = AltezzaTestoMezzoMetro(v.Rapporto);
    bool fontPronto = false;
    griglia_.Visita(zona, [&](std::size_t i) {
        const EntPPali& p = w->LstPPali[i];
        const double dist = std::hypot(p.Est - E, p.Nord - N);
        // The zone above is a square around the machine; this test cuts its corners to a true
        // circle.
        if (!tutti && !(dist < d.DistMx_ABPPali))
            return;
        const std::uint32_t col = ColorePalo(p.Testo);
        const ViewPoint q = InDisegno(c, p.Est, p.Nord);
        if (barra) {
            // The ends lie half a row spacing either side of the pile, at right angles to r: with
            // r = 0 and a spacing of 2 m they are 1 m south and 1 m north.
            const ViewPoint a = InDisegno(c, p.Est + mezza * std::sin(r), p.Nord - mezza * std::cos(r));
            const ViewPoint b = InDisegno(c, p.Est - mezza * std::sin(r), p.Nord + mezza * std::cos(r));
            if (inVista(a) || inVista(b))
                s.TracciaLineaFast1(a.x, a.y, b.x, b.y, 2.0, col, 150);
        } else {
            s.TracciaCerchioFast(q.x, q.y, p.Raggio, 2.0, true, 150, 30, col, col);
        }
        if (dist < kDistNumero && altezza > 0.0) {
            // The font is set at the first number needed, so a frame without near piles never asks
            // for it.
            if (!fontPronto)
                fontPronto = s.ImpostaTestoFast("ARIAL", altezza, 0.0, true, false, false);
            if (fontPronto)
                s.TracciaTestoFast1(q.x, q.y, std::to_string(p.Palo), 0x000000, 0x000000, 50, 1.0, false, 0.0, 0.0,
                                    AlignV::Bottom, AlignH::Left);
        }
    });
}

} // namespace velkor
