/*
 * Draws the straightened view of a job: the planned passes, their row numbers, the hooking and
 * headland curves, and the calls that add coverage and the scene's optional layers. VistaRadriz is
 * the entry; it switches on the mode and runs that mode's steps in a fixed order, with planned
 * passes before worked coverage and the current pass after both. The mode methods share a few
 * helpers for polylines, lengthened straight passes and curved passes. Positions stay in plane
 * metres until the view's DaPiano turns them into view points. The job is read through the frame
 * context, and the helpers rely on their callers having checked it for null.
 */
#include "display/vista_raddrizzata.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "display/numeri_fila.h"

namespace velkor {

namespace {

// Marks a pass whose Fatta is 1. Its three channels are equal, so it reads the same in RGB and BGR
// order.
constexpr std::uint32_t kGrigioPassata = 0x808080;
constexpr std::uint8_t kAlfaPassata = 200;

// A layer that is not set is skipped, so the scene can leave out what a frame does not need.
void chiamaLivello(const LivelloScena& l, DrawSurface& s, const ContestoScena& c)
{
    if (l)
        l(s, c);
}

} // namespace

// Gives the headland line width, capped at twice the view diagonal so that a very small Rapporto
// cannot make it explode. With LargMax 6, Rapporto 0.05 and diagonal 1000 it is 0.2 * 6 / 0.05 =
// 24; with Rapporto 0.0001 the quotient is 12000 and the cap of 2000 applies.
double SpessoreCurvaTestata(double LargMax, double Rapporto, double diagonale)
{
    // The negated comparison also catches a NaN Rapporto, which a plain "<= 0" test would let
    // through to the division.
    if (!(Rapporto > 0.0) || !std::isfinite(LargMax))
        return 0.0;
    return std::min(0.2 * LargMax / Rapporto, 2.0 * diagonale);
}

void VistaRaddrizzata::VistaRadriz(DrawSurface& s, const ContestoScena& c, const DatiVistaRadriz& d)
{
    if (c.Work == nullptr)
        return;
    const TWork& w = *c.Work;
    const TelaioRaddrizzato t{c.Vista};
    // The value 1 turns the distance text off. The PiantaPali and Autocad branches do not draw
    // that text whatever the setting.
    const bool distanza = d.ScrittaDist != 1;
    // There is no default branch: a mode not listed here draws nothing.
    switch (c.Membro) {
    case MembroModo::PTAB:
        VKModPTABDisegnaFileRetteRaddrizzate(s, c, d);
        copertura_.VKModPTABDisegnaFileDettRaddrizzate(s, &w, t, d.Copertura);
        chiamaLivello(d.FilaCorrente, s, c);
        if (distanza)
            chiamaLivello(d.ScrittaDistanza, s, c);
        break;
    case MembroModo::CurvAB:
        VKModCurvABDisegnaFileRetteRaddrizzate(s, c, d);
        copertura_.VKModCurvABDisegnaFileDettRaddrizzate(s, &w, t, d.Copertura);
        chiamaLivello(d.FilaCorrente, s, c);
        if (distanza)
            chiamaLivello(d.ScrittaDistanza, s, c);
        break;
    case MembroModo::FreeCont:
        chiamaLivello(d.InternoBianco, s, c);
        // DisabledTrackM3 hides the planned passes and, because that method also draws them, the
        // contour borders. Coverage and the current pass still appear.
        if (!d.DisabledTrackM3)
            VKModFreeContDisegnaFileRetteRaddrizzate(s, c, d);
        copertura_.VKModFreeContDisegnaFileDettRaddrizzate(s, &w, t, d.Copertura);
        if (!d.DisabledTrackM3 && w.FreeSenzaCont)
            chiamaLivello(d.FileLaterali, s, c);
        chiamaLivello(d.FilaCorrente, s, c);
        if (distanza)
            chiamaLivello(d.ScrittaDistanza, s, c);
        break;
    case MembroModo::DrittoCont:
        chiamaLivello(d.InternoBianco, s, c);
        // While Fase is 0 the passes are drawn as in FreeCont, from their point lists; in later
        // phases they are straight segments from PT1 to PT2.
        if (w.Fase == 0)
            VKModFreeContDisegnaFileRetteRaddrizzate(s, c, d);
        else
            VKModDrittoContDisegnaFileRetteRaddrizzate(s, c, d);
        copertura_.VKModFreeContDisegnaFileDettRaddrizzate(s, &w, t, d.Copertura);
        chiamaLivello(d.FilaCorrente, s, c);
        // The last argument tells the two borders apart: 1 goes with LContInt, 2 with LContEst,
        // the same pairing as in the FreeCont method.
        if (d.VKExtendedMode && d.BordiCont) {
            d.BordiCont(s, c, w.LContInt, 1);
            d.BordiCont(s, c, w.LContEst, 2);
        }
        if (distanza)
            chiamaLivello(d.ScrittaDistanza, s, c);
        break;
    case MembroModo::PiantaPali:
        VKModPiantaPaliDisegnaFileRetteRaddrizzate(s, c, d);
        copertura_.VKModPiantaPaliDisegnaFileDettRaddrizzate(s, &w, t, d.Copertura);
        chiamaLivello(d.FilaCorrente, s, c);
        break;
    case MembroModo::Autocad:
        VKModAutocadDisegnaFileRetteRaddrizzate(s, c, d);
        copertura_.VKModAutocadDisegnaFileDettRaddrizzate(s, &w, t, d.Copertura);
        chiamaLivello(d.FilaCorrente, s, c);
        break;
    }
}

void VistaRaddrizzata::polilinea(DrawSurface& s, const ContestoScena& c, const std::vector<TPunti>& punti,
                                 double spess, std::uint32_t colore)
{
    // Written as k + 1 < size because size() - 1 would wrap round on an empty list. Fewer than two
    // points draw nothing, and the line is left open: n points give n - 1 segments.
    for (std::size_t k = 0; k + 1 < punti.size(); ++k) {
        const ViewPoint a = c.Vista.DaPiano(punti[k].Est, punti[k].Nord);
        const ViewPoint b = c.Vista.DaPiano(punti[k + 1].Est, punti[k + 1].Nord);
        s.TracciaLineaFast1(a.x, a.y, b.x, b.y, spess, colore, kAlfaPassata);
    }
}

void VistaRaddrizzata::curve(DrawSurface& s, const ContestoScena& c, const std::vector<CCurva>& lista, double spess,
                             std::uint32_t colore)
{
    // Each curve is drawn on its own, so the end of one is not joined to the start of the next.
    for (const CCurva& k : lista)
        polilinea(s, c, k.LPtCurva, spess, colore);
}

// One straight pass lengthened by `prolunga` metres at both ends, with its
// row numbers when asked, then the pass itself thin.
void VistaRaddrizzata::rettaProlungata(DrawSurface& s, const ContestoScena& c, const DatiVistaRadriz& d,
                                       std::size_t i, double prolunga, bool numeri, std::uint32_t colore)
{
    // Needs a non-null job and an i within LFile; neither is checked here.
    const TWork& w = *c.Work;
    const TFile& f = w.LFile[i];
    // The angle is measured from the Est axis, so the cosine goes with Est and the sine with Nord.
    // For PT1 (0, 0), PT2 (0, 10) and prolunga 5 it is 90 degrees, and the line runs from Nord -5
    // to Nord 15. If both points coincide, atan2 gives 0 and the line lies along Est.
    const double r = std::atan2(f.PT2.Nord - f.PT1.Nord, f.PT2.Est - f.PT1.Est);
    const double ce = std::cos(r) * prolunga;
    const double se = std::sin(r) * prolunga;
    // The lengthening is done before the conversion, which keeps prolunga in metres at any zoom.
    const ViewPoint p1 = c.Vista.DaPiano(f.PT1.Est - ce, f.PT1.Nord - se);
    const ViewPoint p2 = c.Vista.DaPiano(f.PT2.Est + ce, f.PT2.Nord + se);
    // The current pass is recognised by its number Num, not by its place i in the list.
    const double spess = f.Num == w.FilaCorr ? d.VKSpessLinePassCorr : d.VKSpessLinePass;
    s.TracciaLineaFast1(p1.x, p1.y, p2.x, p2.y, spess, colore, kAlfaPassata);
    if (numeri)
        FaiNumeroFilaABDritto(s, w, c.DimFileProlunga, p1.x, p1.y, p2.x, p2.y, i);
    // The true extent of the pass keeps the ColNeroBianco colour even when the lengthened line is
    // grey.
    const ViewPoint a = c.Vista.DaPiano(f.PT1.Est, f.PT1.Nord);
    const ViewPoint b = c.Vista.DaPiano(f.PT2.Est, f.PT2.Nord);
    s.TracciaLineaFast1(a.x, a.y, b.x, b.y, d.VKSpessLinePassMezz, s.Colori().ColNeroBianco, kAlfaPassata);
}

void VistaRaddrizzata::VKModPTABDisegnaFileRetteRaddrizzate(DrawSurface& s, const ContestoScena& c,
                                                            const DatiVistaRadriz& d)
{
    // SeminatriceParcelle suppresses the hooking curves and the simulator lines too, not just the
    // passes.
    if (c.Work == nullptr || d.SeminatriceParcelle)
        return;
    const TWork& w = *c.Work;
    for (std::size_t i = 0; i < w.LFile.size(); ++i)
        rettaProlungata(s, c, d, i, c.DimFileProlunga, true, s.Colori().ColNeroBianco);
    curve(s, c, w.CurvaSgan, d.VKSpessLinePassAgganc, s.Colori().ColBluAzzurro);
    chiamaLivello(d.LineeSimulatore, s, c);
}

void VistaRaddrizzata::passeCurve(DrawSurface& s, const ContestoScena& c, const DatiVistaRadriz& d, bool saltaZero)
{
    const TWork& w = *c.Work;
    const std::uint32_t nero = s.Colori().ColNeroBianco;
    for (const TFile& f : w.LFile) {
        // The test is on Num, so pass 0 is left out wherever it stands in the list.
        if (saltaZero && f.Num == 0)
            continue;
        const std::uint32_t colore = f.Fatta == 1 ? kGrigioPassata : nero;
        const double spess = f.Num == w.FilaCorr ? d.VKSpessLinePassCorr : d.VKSpessLinePass;
        const std::string testo = std::to_string(f.Num);
        // In this sub-mode the passes are concentric circles about Centro, each with its own
        // radius, and the point list LPtPrg is not used.
        if (w.SubModalita == 12) {
            const ViewPoint cc = c.Vista.DaPiano(w.Centro.Est, w.Centro.Nord);
            const double raggio = f.CalcolaRaggio(w.Centro);
            s.TracciaCerchioFast(cc.x, cc.y, raggio, spess, false, kAlfaPassata, 0, colore, colore);
            FaiNumeroFilaCerchi(s, cc.x, cc.y, raggio, colore, testo);
            continue;
        }
        for (std::size_t k = 0; k + 1 < f.LPtPrg.size(); ++k) {
            const ViewPoint a = c.Vista.DaPiano(f.LPtPrg[k].Est, f.LPtPrg[k].Nord);
            const ViewPoint b = c.Vista.DaPiano(f.LPtPrg[k + 1].Est, f.LPtPrg[k + 1].Nord);
            s.TracciaLineaFast1(a.x, a.y, b.x, b.y, spess, colore, kAlfaPassata);
            // Called for every segment, with that segment's ends, so a pass of n points makes n -
            // 1 calls.
            FaiNumeroFila(s, w.Modalita, a.x, a.y, b.x, b.y, colore, testo, false, false, true);
        }
    }
}

void VistaRaddrizzata::VKModCurvABDisegnaFileRetteRaddrizzate(DrawSurface& s, const ContestoScena& c,
                                                              const DatiVistaRadriz& d)
{
    // Pass 0 is kept here, unlike in FreeCont without a recorded contour.
    if (c.Work != nullptr)
        passeCurve(s, c, d, false);
}

void VistaRaddrizzata::VKModFreeContDisegnaFileRetteRaddrizzate(DrawSurface& s, const ContestoScena& c,
                                                                const DatiVistaRadriz& d)
{
    if (c.Work == nullptr)
        return;
    // Without a recorded contour pass 0 is no real pass.
    passeCurve(s, c, d, c.Work->FreeSenzaCont);
    if (d.VKExtendedMode && d.BordiCont) {
        d.BordiCont(s, c, c.Work->LContInt, 1);
        d.BordiCont(s, c, c.Work->LContEst, 2);
    }
}

void VistaRaddrizzata::VKModDrittoContDisegnaFileRetteRaddrizzate(DrawSurface& s, const ContestoScena& c,
                                                                  const DatiVistaRadriz& d)
{
    if (c.Work == nullptr)
        return;
    const TWork& w = *c.Work;
    const std::uint32_t nero = s.Colori().ColNeroBianco;
    for (std::size_t i = 0; i < w.LFile.size(); ++i) {
        const TFile& f = w.LFile[i];
        const std::uint32_t colore = f.Fatta == 1 ? kGrigioPassata : nero;
        const double spess = f.Num == w.FilaCorr ? d.VKSpessLinePassCorr : d.VKSpessLinePass;
        const ViewPoint a = c.Vista.DaPiano(f.PT1.Est, f.PT1.Nord);
        const ViewPoint b = c.Vista.DaPiano(f.PT2.Est, f.PT2.Nord);
        s.TracciaLineaFast1(a.x, a.y, b.x, b.y, spess, colore, kAlfaPassata);
        FaiNumeroFilaABDritto(s, w, c.DimFileProlunga, a.x, a.y, b.x, b.y, i);
        // Both ends of a pass still to be done get a filled circle of radius PrecDistAggancio;
        // they disappear once Fatta becomes 1.
        if (f.Fatta != 1) {
            s.TracciaCerchioFast(a.x, a.y, d.PrecDistAggancio, 1.0, true, 150, 100, 0xFF0000, 0xFFFF00);
            s.TracciaCerchioFast(b.x, b.y, d.PrecDistAggancio, 1.0, true, 150, 100, 0xFF0000, 0xFFFF00);
        }
        s.TracciaLineaFast1(a.x, a.y, b.x, b.y, d.VKSpessLinePassMezz, nero, kAlfaPassata);
    }
    const TVista& v = s.Vista();
    // Worked out once, since it depends on the implement and the view and not on the single curve.
    // A result of 0 leaves the headland curves out below.
    const double testata = SpessoreCurvaTestata(w.Campitor.LargMax, v.Rapporto, std::hypot(v.Wd, v.Hd));
    for (const CCurva& k : w.Curve)
        if (k.Disegna && testata > 0.0)
            polilinea(s, c, k.LPtCurva, testata, s.Colori().ColBluAzzurro);
    // These two lists ignore the Disegna flag that filters Curve.
    curve(s, c, w.CurveFile, d.VKSpessLinePass, nero);
    curve(s, c, w.CurvaSgan, d.VKSpessLinePassAgganc, s.Colori().ColBluAzzurro);
}

void VistaRaddrizzata::VKModPiantaPaliDisegnaFileRetteRaddrizzate(DrawSurface& s, const ContestoScena& c,
                                                                  const DatiVistaRadriz& d)
{
    if (c.Work == nullptr)
        return;
    const TWork& w = *c.Work;
    const std::uint32_t nero = s.Colori().ColNeroBianco;
    // The four corners hold Est in column 0 and Nord in column 1. Sides 0-1 and 2-3 take the
    // current-pass width, the other two the thin one, and the last line closes the figure. Row
    // numbers are switched off below while it is shown.
    if (d.Testata) {
        ViewPoint p[4];
        for (int i = 0; i < 4; ++i)
            p[i] = c.Vista.DaPiano(w.Punti_ABPPali[i][0], w.Punti_ABPPali[i][1]);
        s.TracciaLineaFast1(p[0].x, p[0].y, p[1].x, p[1].y, d.VKSpessLinePassCorr, nero, kAlfaPassata);
        s.TracciaLineaFast1(p[1].x, p[1].y, p[2].x, p[2].y, d.VKSpessLinePassMezz, nero, kAlfaPassata);
        s.TracciaLineaFast1(p[2].x, p[2].y, p[3].x, p[3].y, d.VKSpessLinePassCorr, nero, kAlfaPassata);
        s.TracciaLineaFast1(p[3].x, p[3].y, p[0].x, p[0].y, d.VKSpessLinePassMezz, nero, kAlfaPassata);
    }
    for (std::size_t i = 0; i < w.LFile.size(); ++i)
        rettaProlungata(s, c, d, i, 1.0, !d.Testata, w.LFile[i].Fatta == 1 ? kGrigioPassata : nero);
    curve(s, c, w.CurvaSgan, d.VKSpessLinePassAgganc, s.Colori().ColBluAzzurro);
}

void VistaRaddrizzata::VKModAutocadDisegnaFileRetteRaddrizzate(DrawSurface& s, const ContestoScena& c,
                                                               const DatiVistaRadriz& d)
{
    if (c.Work == nullptr)
        return;
    const TWork& w = *c.Work;
    const std::uint32_t nero = s.Colori().ColNeroBianco;
    // Lengthened by a fixed 1 metre instead of DimFileProlunga, and without row numbers.
    for (std::size_t i = 0; i < w.LFile.size(); ++i)
        rettaProlungata(s, c, d, i, 1.0, false, w.LFile[i].Fatta == 1 ? kGrigioPassata : nero);
    curve(s, c, w.CurveFile, d.VKSpessLinePass, nero);
    curve(s, c, w.CurvaSgan, d.VKSpessLinePassAgganc, s.Colori().ColBluAzzurro);
}

} // namespace velkor
