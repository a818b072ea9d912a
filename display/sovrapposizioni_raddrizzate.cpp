/*
 * Draws guidance aids from the recorded job: the distance to the nearest pass, the filled inside
 * of a contour, the rows beside the current pass, contour borders and the simulator's lines.
 * Points are held in plane coordinates (east, north) and go through the frame's view,
 * Vista.DaPiano, before they are drawn, so these aids line up with the rest of the scene. The free
 * functions keep nothing between frames. InternoContorno does: it stores the polygon and its
 * bounding box and, before drawing, reads just the points added or changed since the last frame.
 */
#include "display/sovrapposizioni_raddrizzate.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "core/funzioni_math.h"
#include "display/numeri_fila.h"
#include "display/strisce_copertura.h"
#include "guidance/direzioni.h"
#include "guidance/funzioni_guida.h"
#include "platform/numbers.h"

namespace velkor {

namespace {

// Red is the low byte of these colours: 0x00A5FF is red 255, green 165, blue 0.
constexpr std::uint32_t kSovRossoPasso = 0x0000FF;
constexpr std::uint32_t kSovArancio = 0x00A5FF;
constexpr std::uint32_t kSovAcquamarina = 0xD4FF7F;
constexpr std::uint32_t kSovOliva = 0x008080;
constexpr std::uint32_t kSovVerde = 0x008000;
constexpr std::uint32_t kSovGrigio = 0x808080;
constexpr std::uint8_t kSovAlfa = 200;

// The heading of a recorded point (gon, clockwise from north) as a
// mathematical angle.
double sovAngoloDaGon(double gon)
{
    // North, 0 gon, becomes pi/2 and east, 100 gon, becomes 0, so cos gives the east part and sin
    // the north part.
    return std::numbers::pi / 2.0 - gon * std::numbers::pi / 200.0;
}

// The guided phase of the mode, where the distance is worth showing.
bool sovFaseGuidata(const TWork& w, bool DisabledTrackM3)
{
    if (w.Modalita == 3)
        return w.Fase == 3;
    if (w.Modalita == 4)
        return w.Fase == 1 && !DisabledTrackM3;
    return w.Fase == 2;
}

} // namespace

// Returns the label and, outside mode 4, also draws the line to the pass as a side effect. An
// empty string means there is nothing to show.
std::string FaiScrittaDistanza(DrawSurface& s, const ContestoScena& c, const DatiScrittaDistanza& d)
{
    if (c.Work == nullptr)
        return {};
    const TWork& w = *c.Work;
    if (!sovFaseGuidata(w, d.DisabledTrackM3))
        return {};
    const double X = c.Pos.Pos_LavEst;
    const double Y = c.Pos.Pos_LavNord;
    const double D = c.Pos.Pos_Direz;
    // With the plot seeder the label is the distance to the next plot, shown below 10 m; the
    // search for a pass, the line and the side arrow are all skipped.
    if (d.SeminatriceParcelle) {
        const std::optional<double> dist =
            d.DistanzaParcellaSuccessiva ? d.DistanzaParcellaSuccessiva(X, Y, D) : std::nullopt;
        if (dist && std::isfinite(*dist) && *dist < 10.0)
            return platform::formatFixed(*dist, 2) + " m";
        return {};
    }
    if (s.Pannelli().Pnl_OffSet.Visibile || (d.ScrittaDist == 0 && w.Agganciato == 100))
        return {};

    const bool segmenti = VKModalitaDXFAttiva(&w);
    double minimo = std::numeric_limits<double>::max();
    const TFile* vicina = nullptr;
    for (const TFile& f : w.LFile) {
        const double dist = segmenti ? DistPSegmento(X, Y, f.PT1.Est, f.PT1.Nord, f.PT2.Est, f.PT2.Nord)
                                     : DistPRetta(X, Y, f.PT1.Est, f.PT1.Nord, f.PT2.Est, f.PT2.Nord);
        // With equal distances the later pass wins. A NaN distance fails the comparison, so a
        // broken pass is never chosen.
        if (dist <= minimo) {
            minimo = dist;
            vicina = &f;
        }
    }
    // Closer than 1 cm the machine is on the pass and there is no side to point to; beyond 1000 m
    // the label is dropped too.
    if (vicina == nullptr || !(minimo >= 0.01) || minimo > 1000.0)
        return {};
    const TFile& f = *vicina;
    if (w.Modalita != 4) {
        // The foot is taken in the frame of the snapshot the whole frame is
        // drawn in, so the line stays square to the pass as drawn.
        double fe = 0.0;
        double fn = 0.0;
        if (IntersezPRetta(X, Y, f.PT1.Est, f.PT1.Nord, f.PT2.Est, f.PT2.Nord, fe, fn)) {
            const ViewPoint p = c.Vista.DaPiano(fe, fn);
            s.TracciaLineaFast1(0.0, 0.0, p.x, p.y, d.VKSpessLinePassAgganc, kSovRossoPasso, kSovAlfa);
        }
    }
    const double x1 = f.PT1.Est, y1 = f.PT1.Nord, x2 = f.PT2.Est, y2 = f.PT2.Nord;
    // Positive when the point is right of the direction PT1 to PT2. For a pass going north from
    // (0, 0) to (0, 10) and X = -3 it is -30, so the point is on the left.
    const double lato = (X - x1) * (y2 - y1) + (Y - y1) * (x1 - x2);
    const bool stessa = IsSimilarDirectionR(AngCheckRad(D), TrovaAngolo(x1, y1, x2, y2));
    const std::string testo = platform::formatFixed(minimo, 2) + " m";
    // The arrow points to the pass as seen by the driver. In the example above, driving north
    // gives "3.00 m >" and driving south, where `stessa` is false, gives "< 3.00 m".
    if ((lato < 0.0) != stessa)
        return "< " + testo;
    return testo + " >";
}

void InternoContorno::aggiorna(const TWork& w)
{
    const TListaPunti& punti = w.LPunti;
    const double larghezza = w.Campitor.LargMax;
    // From here on `da` is the first point to read again. The checks below can only lower it, and
    // letti_ counts the points already taken in.
    std::size_t da = letti_;
    if (punti.Generazione() != generazione_) {
        // Points changed: read again from the first changed one (from the
        // start when the list cannot tell).
        const auto cambio = punti.CambiatoDa(generazione_);
        generazione_ = cambio.Generazione;
        da = std::min(da, cambio.Primo);
    }
    // Each vertex depends on the width, so a new one restarts from the first point. Two NaN widths
    // count as equal; a plain comparison would call them different and rebuild on each frame.
    if (larghezza != larghezza_ && !(std::isnan(larghezza) && std::isnan(larghezza_)))
        da = 0;
    larghezza_ = larghezza;
    // The list may have become shorter than what was read; the vertices beyond its end are then
    // dropped below.
    da = std::min(da, punti.size());
    if (da < letti_ || da == 0) {
        // The vertices of the points before `da` stay; the box is taken
        // again from them.
        const auto via = std::lower_bound(daPunto_.begin(), daPunto_.end(), da);
        // daPunto_ holds the point index of each vertex in rising order, which the binary search
        // needs, and each entry owns two numbers in xy_. With da = 6 and indices 1, 4, 7, 9, the
        // first two stay with four numbers, and reading resumes at point 6.
        daPunto_.erase(via, daPunto_.end());
        xy_.resize(2 * daPunto_.size());
        letti_ = da;
        minE_ = minN_ = std::numeric_limits<double>::infinity();
        maxE_ = maxN_ = -std::numeric_limits<double>::infinity();
        for (std::size_t k = 0; k < xy_.size(); k += 2) {
            minE_ = std::min(minE_, xy_[k]);
            minN_ = std::min(minN_, xy_[k + 1]);
            maxE_ = std::max(maxE_, xy_[k]);
            maxN_ = std::max(maxN_, xy_[k + 1]);
        }
    }
    // Without a usable width the contour runs through the recorded points themselves.
    const double mezza = std::isfinite(larghezza) ? larghezza / 2.0 : 0.0;
    for (; letti_ < punti.size(); ++letti_) {
        const TPunti& p = punti[letti_];
        // Points of ordinary passes give no vertex but still count as read.
        if (p.Fila != -1)
            continue;
        // The vertex lies half a width to the right of the heading: going north with a width of 6
        // it is 3 m east of the point.
        const double destra = sovAngoloDaGon(p.Dir) - std::numbers::pi / 2.0;
        const double e = p.Est + mezza * std::cos(destra);
        const double n = p.Nord + mezza * std::sin(destra);
        if (!std::isfinite(e) || !std::isfinite(n))
            continue;
        xy_.push_back(e);
        xy_.push_back(n);
        daPunto_.push_back(letti_);
        minE_ = std::min(minE_, e);
        minN_ = std::min(minN_, n);
        maxE_ = std::max(maxE_, e);
        maxN_ = std::max(maxN_, n);
    }
}

void InternoContorno::VKModFreeContDisegnaInternoBianco(DrawSurface& s, const ContestoScena& c)
{
    if (c.Work == nullptr)
        return;
    const TVista& v = s.Vista();
    // Written as a negation so that NaN is turned away along with zero and negative values.
    if (!(v.Rapporto > 0.0))
        return;
    aggiorna(*c.Work);
    // Six numbers are three vertices, the least that enclose an area. The test must follow
    // aggiorna, which may have added or removed some.
    if (xy_.size() < 6)
        return;
    // The box of the polygon in the frame (its four corners turned) against
    // the picture.
    double pxMin = std::numeric_limits<double>::infinity(), pxMax = -pxMin;
    double pyMin = pxMin, pyMax = -pxMin;
    for (const double e : {minE_, maxE_})
        for (const double n : {minN_, maxN_}) {
            const ViewPoint p = c.Vista.DaPiano(e, n);
            const double px = v.RXPixel(p.x);
            const double py = v.RYPixel(p.y);
            pxMin = std::min(pxMin, px);
            pxMax = std::max(pxMax, px);
            pyMin = std::min(pyMin, py);
            pyMax = std::max(pyMax, py);
        }
    const Image32& bmp = s.BmpXVG();
    // Spares the conversion of the whole polygon when its box lies off the picture on one side.
    if (pxMax <= 0.0 || pyMax <= 0.0 || pxMin >= bmp.width() || pyMin >= bmp.height())
        return;
    // The buffer is a member, so its memory serves again in the next frame.
    pixel_.clear();
    pixel_.reserve(xy_.size());
    for (std::size_t i = 0; i + 1 < xy_.size(); i += 2) {
        const ViewPoint p = c.Vista.DaPiano(xy_[i], xy_[i + 1]);
        pixel_.push_back(v.RXPixel(p.x));
        pixel_.push_back(v.RYPixel(p.y));
    }
    if (!s.Attacca())
        return;
    Canvas& vg = s.VG();
    vg.noLine();
    vg.fillColor(s.Colori().ColBiancoNero, 255);
    vg.polygon(pixel_);
}

void VKModFreeContDisegnaFilaLateraleRaddrizzate(DrawSurface& s, const ContestoScena& c, double SpessLinePassCorr)
{
    if (c.Work == nullptr)
        return;
    const TWork& w = *c.Work;
    const TListaPunti& punti = w.LPunti;
    if (punti.size() < 2 || !PassataCorrenteAParte(w.Agganciato))
        return;
    const double W = w.Campitor.LargMax;
    const bool numeri = !w.LFile.empty();
    // The numbers the next two rows would get: after a last row 7 the left one shows 8 and the
    // right one 9. With no rows yet, the lines are drawn without numbers.
    const std::int32_t ultimo = numeri ? w.LFile.back().Num : 0;
    const std::string sinistra = std::to_string(ultimo + 1);
    const std::string destra = std::to_string(ultimo + 2);
    const std::uint32_t nero = s.Colori().ColNeroBianco;
    // Goes back from the last segment and stops at the first point of another pass. The test
    // before the decrement keeps the unsigned index from wrapping: five points give i = 3, 2, 1,
    // 0.
    for (std::size_t i = punti.size() - 1; i-- > 0;) {
        const TPunti& P = punti[i];
        if (P.Fila != w.FilaCorr)
            break;
        const TPunti& Q = punti[i + 1];
        // Each end is moved along its own right-hand direction, so the side line follows a bend.
        // The shift is a full width W, where the neighbouring pass has its centre.
        const double dp = sovAngoloDaGon(P.Dir) - std::numbers::pi / 2.0;
        const double dq = sovAngoloDaGon(Q.Dir) - std::numbers::pi / 2.0;
        for (const double lato : {-1.0, 1.0}) {
            const ViewPoint a = c.Vista.DaPiano(P.Est + lato * W * std::cos(dp), P.Nord + lato * W * std::sin(dp));
            const ViewPoint b = c.Vista.DaPiano(Q.Est + lato * W * std::cos(dq), Q.Nord + lato * W * std::sin(dq));
            s.TracciaLineaFast1(a.x, a.y, b.x, b.y, SpessLinePassCorr, kSovGrigio, kSovAlfa);
            if (numeri)
                FaiNumeroFila(s, w.Modalita, a.x, a.y, b.x, b.y, nero, lato < 0.0 ? sinistra : destra, false, false,
                              true);
        }
    }
}

void DisegnaBordiCont(DrawSurface& s, const std::vector<TPunti>& LCont, int Tipo, const RotatedView* vista)
{
    if (LCont.size() <= 2)
        return;
    const std::uint32_t colore = Tipo == 1 ? kSovArancio : kSovAcquamarina;
    // Without a view the plane coordinates are used as they are.
    const auto punto = [vista](const TPunti& p) {
        return vista != nullptr ? vista->DaPiano(p.Est, p.Nord) : ViewPoint{p.Est, p.Nord};
    };
    // Each point is converted once and carried over as the start of the next segment. The chain
    // stays open: no line is added from the last point back to the first.
    ViewPoint a = punto(LCont[0]);
    for (std::size_t k = 1; k < LCont.size(); ++k) {
        const ViewPoint b = punto(LCont[k]);
        s.TracciaLineaFast1(a.x, a.y, b.x, b.y, 2.0, colore, kSovAlfa);
        a = b;
    }
}

void DisegnaLineeSimulatore(DrawSurface& s, const ContestoScena& c, const DatiSimulatore& d)
{
    // The sign is tested before the cast, which would turn a negative index into a huge one.
    if (c.Work == nullptr || d.NumFila < 0 || static_cast<std::size_t>(d.NumFila) >= c.Work->LFile.size())
        return;
    const TFile& f = c.Work->LFile[static_cast<std::size_t>(d.NumFila)];
    const double r = TrovaAngolo(f.PT1.Est, f.PT1.Nord, f.PT2.Est, f.PT2.Nord);
    const auto linea = [&](double e1, double n1, double e2, double n2, std::uint32_t colore) {
        const ViewPoint a = c.Vista.DaPiano(e1, n1);
        const ViewPoint b = c.Vista.DaPiano(e2, n2);
        s.TracciaLineaFast1(a.x, a.y, b.x, b.y, d.VKSpessLinePassAgganc, colore, kSovAlfa);
    };
    linea(f.PT1.Est, f.PT1.Nord, f.PT2.Est, f.PT2.Nord, kSovRossoPasso);
    // Added at both ends of the offset lines but not to the pass itself: DimFileProlunga 2 makes
    // them 20 longer at each end.
    const double prolunga = 10.0 * d.DimFileProlunga;
    const double ux = std::cos(r), uy = std::sin(r);
    // Left of the pass for a positive offset.
    const double lx = std::cos(r + std::numbers::pi / 2.0), ly = std::sin(r + std::numbers::pi / 2.0);
    for (int k = 1; k <= 4; ++k) {
        // Odd k gives the right side and even k the left. With limits 3 and 5 the offsets are -3,
        // 3, -5, 5, the first two orange and the others olive.
        const double g = (k >= 3 ? d.DistFilaMax : d.DistFilaMin) * (k % 2 == 0 ? 1.0 : -1.0);
        // Skips an offset of zero, which would fall on the pass, and NaN as well.
        if (!(std::fabs(g) >= 1e-7))
            continue;
        linea(f.PT1.Est + g * lx - prolunga * ux, f.PT1.Nord + g * ly - prolunga * uy,
              f.PT2.Est + g * lx + prolunga * ux, f.PT2.Nord + g * ly + prolunga * uy,
              k <= 2 ? kSovArancio : kSovOliva);
    }
    // The steering angle in radians, added to the pass direction: a positive DistFilaDir turns
    // counterclockwise with TracDestra set and clockwise without it.
    const double t = d.DistFilaDir * (d.TracDestra ? 1.0 : -1.0);
    if (!(std::fabs(t) >= 1e-7))
        return;
    const double ce = c.Pos.Pos_GPSCentEst;
    const double cn = c.Pos.Pos_GPSCentNord;
    // The end of the pass serves as the target if the steering line and the pass have no
    // intersection.
    double xe = f.PT2.Est;
    double xn = f.PT2.Nord;
    double ie = 0.0;
    double in = 0.0;
    if (IntersezRetteA(ce, cn, r + t, f.PT1.Est, f.PT1.Nord, r, ie, in)) {
        xe = ie;
        xn = in;
    }
    linea(ce, cn, xe, xn, kSovVerde);
    // The angle is shown in degrees, as every steering angle of the terminal.
    const ViewPoint a = c.Vista.DaPiano(ce, cn);
    const double R = s.Vista().Rapporto;
    // The label's offset is scaled by this ratio; without a positive one the green line stays and
    // the angle is left out.
    if (!(R > 0.0))
        return;
    // Only the size is written, since the line itself shows the side: 0.35 rad reads 20 degrees.
    const std::string testo = platform::formatFixed(std::fabs(d.DistFilaDir) * 180.0 / std::numbers::pi, 0) + "\u00B0";
    if (s.ImpostaTestoFast("ARIAL", 30.0, 0.0, true, false, false))
        s.TracciaTestoFast1(a.x - 25.0 * R, a.y + 25.0 * R, testo, kSovVerde, kSovVerde, 150, 1.0, true, 0.0, 0.0,
                            AlignV::Center, AlignH::Center);
}

} // namespace velkor
