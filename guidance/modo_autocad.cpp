/*
 * Lays parallel copies of a reference line inside a traced polygon and guides along them, leaving
 * the question bar, waits and pass closing to a wrapped ModoAB. The polygon is read from text
 * entries of the job; a shifted line is clipped to its bounding box, then moved onto its edges.
 * This laying reaches the base mode as the PassateDopoB function of the variant, so it shares the
 * base's handling of point B. The geometry functions work on their arguments alone, while the
 * class methods reach the job through Leggi to read and Scrivi to change it, inside short blocks.
 */
#include "guidance/modo_autocad.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <string_view>

#include "core/bottoni.h"
#include "core/elementi_mappa.h"
#include "core/funzioni_grafiche.h"
#include "core/funzioni_math.h"
#include "core/impostazioni.h"
#include "guidance/crea_sezioni.h"
#include "guidance/direzioni.h"
#include "guidance/passate_contorno.h"
#include "guidance/salva_punto.h"
#include "platform/numbers.h"

namespace velkor {

namespace {

constexpr double kPiDxf = std::numbers::pi;

// Splits at '|' and keeps empty fields: "a||b" gives three, an empty text gives one empty field.
// The views point into the caller's text, so that text must outlive them.
std::vector<std::string_view> campiAutocad(std::string_view s)
{
    std::vector<std::string_view> f;
    std::size_t i = 0;
    for (std::size_t p; (p = s.find('|', i)) != std::string_view::npos; i = p + 1)
        f.push_back(s.substr(i, p - i));
    f.push_back(s.substr(i));
    return f;
}

// Cross product of a and b: positive when b lies counterclockwise of a, zero when they are
// parallel. The crossing formula below depends on this sign and on the order of the arguments.
double croce(double ax, double ay, double bx, double by)
{
    return ax * by - ay * bx;
}

} // namespace

// Counting from 0, fields 0 and 5 of an entry must match the two parts of the name, and fields 2
// and 3 are the coordinates. A name without a second part gives an empty list, which the cutting
// functions treat as no polygon; entries that are too short or have unreadable numbers are
// skipped.
std::vector<PuntoDXF> DXFEstraiListaCorretta(const TWork& w)
{
    std::vector<PuntoDXF> out;
    const auto nome = campiAutocad(w.DXFNomeTracc);
    if (nome.size() < 2)
        return out;
    std::vector<std::string> visti;
    for (const std::string& e : w.DXFVertexPolylineList) {
        const auto f = campiAutocad(e);
        if (f.size() < 6 || f[0] != nome[0] || f[5] != nome[1])
            continue;
        const auto x = platform::parseReal(f[2]);
        const auto y = platform::parseReal(f[3]);
        if (!x || !y)
            continue;
        // The key is made from the parsed values, not from the entry's text, so "5.0" and "5.00"
        // count as the same position.
        std::string chiave = platform::formatShortest(*x) + "|" + platform::formatShortest(*y);
        // Looks through all the positions kept so far, not just the first one, so a polyline that
        // touches itself also loses the second visit to that vertex.
        if (std::find(visti.begin(), visti.end(), chiave) != visti.end())
            continue;
        visti.push_back(std::move(chiave));
        out.push_back({*x, *y});
    }
    return out;
}

// Expresses the line as p1 + s * (p2 - p1) and narrows s to the part inside the box. With a box
// from 0 to 10 on both axes and the line (2,5) to (4,5), s runs from -1 to 4 and the ends become
// (0,5) and (10,5). The direction from p1 to p2 is kept, and both points stay untouched on false.
bool VKMod_Autocad_Trova2Estremi(const std::vector<PuntoDXF>& pol, PuntoDXF& p1, PuntoDXF& p2)
{
    if (pol.size() < 3)
        return false;
    double minX = pol[0].X, maxX = pol[0].X, minY = pol[0].Y, maxY = pol[0].Y;
    for (const PuntoDXF& v : pol) {
        minX = std::min(minX, v.X);
        maxX = std::max(maxX, v.X);
        minY = std::min(minY, v.Y);
        maxY = std::max(maxY, v.Y);
    }
    const double dx = p2.X - p1.X;
    const double dy = p2.Y - p1.Y;
    // Written as a negated comparison so that a NaN length is refused together with a line of no
    // length.
    if (!(std::hypot(dx, dy) > 1e-9))
        return false;
    // The line's parameter range inside the box, one axis at a time.
    double sMin = -std::numeric_limits<double>::infinity();
    double sMax = std::numeric_limits<double>::infinity();
    auto asse = [&](double p, double d, double lo, double hi) {
        // A line that does not move along this axis would divide by about zero. It puts no limit
        // on s: it is either within the box's band for its whole length or misses the box.
        if (std::fabs(d) < 1e-12)
            return p >= lo && p <= hi;
        double a = (lo - p) / d;
        double b = (hi - p) / d;
        // A line running towards lower coordinates meets the high border first, so the two values
        // are put in order before they narrow the range.
        if (a > b)
            std::swap(a, b);
        sMin = std::max(sMin, a);
        sMax = std::min(sMax, b);
        return true;
    };
    // The small margin keeps a line that just touches a corner, where rounding can put sMin a hair
    // above sMax.
    if (!asse(p1.X, dx, minX, maxX) || !asse(p1.Y, dy, minY, maxY) || sMin > sMax + 1e-12)
        return false;
    const PuntoDXF a{p1.X + sMin * dx, p1.Y + sMin * dy};
    const PuntoDXF b{p1.X + sMax * dx, p1.Y + sMax * dy};
    p1 = a;
    p2 = b;
    return true;
}

// Tests the edges against the infinite line, so p1 and p2 need not reach the polygon. The results
// come in edge order, not line order: for the square (0,0), (10,0), (10,10), (0,10) and the line
// (0,5) to (10,5), p1 becomes (10,5) and p2 (0,5). Callers must not expect the direction to
// survive.
bool VKMod_Autocad_Aggiusta2Estremi(const std::vector<PuntoDXF>& pol, PuntoDXF& p1, PuntoDXF& p2)
{
    const double dx = p2.X - p1.X;
    const double dy = p2.Y - p1.Y;
    const double ld = std::hypot(dx, dy);
    if (!(ld > 1e-12))
        return false;
    PuntoDXF trovati[2];
    int n = 0;
    for (std::size_t i = 0; i < pol.size() && n < 2; ++i) {
        const PuntoDXF& v = pol[i];
        // The modulo joins the last vertex to the first, because the list carries no closing
        // repeat.
        const PuntoDXF& u = pol[(i + 1) % pol.size()];
        const double ex = u.X - v.X;
        const double ey = u.Y - v.Y;
        const double le = std::hypot(ex, ey);
        // Equals ld * le times the sine of the angle between line and edge; scaling the limit by
        // both lengths makes the parallel test depend on the angle alone.
        const double den = croce(dx, dy, ex, ey);
        // An edge parallel to the line (or of no length) is not crossed.
        if (!(le > 1e-12) || std::fabs(den) <= 1e-12 * ld * le)
            continue;
        // Position along the edge, 0 at v and 1 at u, found by requiring that v + t * e lies on
        // the line. For the edge (10,0) to (10,10) in the example above, 50 / 100 gives 0.5, the
        // point (10,5).
        const double t = croce(v.X - p1.X, v.Y - p1.Y, dx, dy) / den;
        // Half-open: the edge's start belongs to it, its end to the next.
        if (t < -1e-9 || t >= 1.0 - 1e-9)
            continue;
        trovati[n++] = {v.X + t * ex, v.Y + t * ey};
    }
    if (n < 2)
        return false;
    p1 = trovati[0];
    p2 = trovati[1];
    return true;
}

// Works on copies, so the caller's line is unchanged when either step refuses. The box clip comes
// first as a cheap rejection; a line that only touches a corner leaves two coinciding points,
// which the second step refuses for lack of length.
bool TagliaLineaPoligono(const std::vector<PuntoDXF>& pol, PuntoDXF& p1, PuntoDXF& p2)
{
    PuntoDXF a = p1, b = p2;
    if (!VKMod_Autocad_Trova2Estremi(pol, a, b) || !VKMod_Autocad_Aggiusta2Estremi(pol, a, b))
        return false;
    p1 = a;
    p2 = b;
    return true;
}

// An upper bound, not the number that will be laid: with the farthest vertex 25 m away and a width
// of 10 m it gives 3, for the copies at 0, 10 and 20 m.
std::size_t PassateAutocadLato(const std::vector<PuntoDXF>& pol, PuntoDXF da, double dir, double larg)
{
    if (pol.empty() || !(larg > 0.0))
        return 0;
    // The polygon's farthest vertex from the line through `da`, measured
    // along `dir`: no copy laid farther than that can cut it.
    const double nx = std::cos(dir);
    const double ny = std::sin(dir);
    double lontano = -std::numeric_limits<double>::infinity();
    for (const PuntoDXF& v : pol)
        lontano = std::max(lontano, (v.X - da.X) * nx + (v.Y - da.Y) * ny);
    if (!std::isfinite(lontano) || !std::isfinite(da.X) || !std::isfinite(da.Y))
        return kLineeMassimeContorno + 1;
    // The whole polygon lies behind the starting line, so shifting further in this direction only
    // moves away from it.
    if (lontano < 0.0)
        return 0;
    const double n = std::floor(lontano / larg) + 1.0;
    // Compared while still a double, because converting a value too large for std::size_t is
    // undefined.
    if (!std::isfinite(n) || n > static_cast<double>(kLineeMassimeContorno))
        return kLineeMassimeContorno + 1;
    return static_cast<std::size_t>(n);
}

// Left passes are inserted at the front and right ones appended, so LFile runs from the leftmost
// pass to the rightmost. The result counts passes, not curves. Without a usable polygon or width
// no pass is laid, but the curve part still runs on the list as it is.
int VKModAutocadCreaFileNuove(TWork& w, bool curve, const ContestoCurva& cc)
{
    if (w.LFile.empty())
        return 0;
    const std::vector<PuntoDXF> pol = DXFEstraiListaCorretta(w);
    const TFile& rif = w.LFile.front();
    const double D = TrovaAngolo(rif.PT1.Est, rif.PT1.Nord, rif.PT2.Est, rif.PT2.Nord);
    const double W = w.Campitor.LargMax;
    int aggiunte = 0;
    if (pol.size() >= 3 && W > 1e-3) {
        // Moves both ends by the same vector, so the line keeps its heading and length.
        auto sposta = [](PuntoDXF& a, PuntoDXF& b, double dist, double dir) {
            a.X += dist * std::cos(dir);
            a.Y += dist * std::sin(dir);
            b.X += dist * std::cos(dir);
            b.Y += dist * std::sin(dir);
        };
        // The copies each side can lay are bounded by the polygon's extent
        // across the line: a set beyond the bound is refused whole, before
        // any pass is laid.
        PuntoDXF a{rif.PT1.Est, rif.PT1.Nord}, b{rif.PT2.Est, rif.PT2.Nord};
        // A reference into LFile, like rif: its coordinates are copied here because the insertions
        // below can move the elements.
        const TFile& ultimo0 = w.LFile.back();
        PuntoDXF da{ultimo0.PT1.Est, ultimo0.PT1.Nord}, db{ultimo0.PT2.Est, ultimo0.PT2.Nord};
        sposta(da, db, W, D - kPiDxf / 2);
        const std::size_t sx = PassateAutocadLato(pol, a, D + kPiDxf / 2, W);
        const std::size_t dx = PassateAutocadLato(pol, da, D - kPiDxf / 2, W);
        // A side over the limit reports the limit plus one, so the sum is refused whatever the
        // other side gives.
        if (sx + dx > kLineeMassimeContorno)
            return kPassateAutocadTroppe;
        // Left: from the AB line itself.
        for (std::size_t k = 0; k < sx; ++k) {
            // The cut is made on copies while a and b go on shifting as the whole line. The first
            // copy that does not cut the polygon ends the side, so the passes of a side have no
            // gaps.
            PuntoDXF c1 = a, c2 = b;
            if (!TagliaLineaPoligono(pol, c1, c2))
                break;
            const std::int32_t num = VKModPtABTRovaNuovoNomeFila(w.LFile, false, false);
            // Putting each new pass ahead of the previous one keeps the order from left to right;
            // the number is taken before the insertion, from the list as it stood.
            w.LFile.insert(w.LFile.begin(), CreaFilaAB(w.Campitor, num, 0, c1.X, c1.Y, c2.X, c2.Y));
            ++aggiunte;
            sposta(a, b, W, D + kPiDxf / 2);
        }
        // Right: from the reference pass (the last one) one width over.
        for (std::size_t k = 0; k < dx; ++k) {
            PuntoDXF c1 = da, c2 = db;
            if (!TagliaLineaPoligono(pol, c1, c2))
                break;
            const std::int32_t num = VKModPtABTRovaNuovoNomeFila(w.LFile, true, false);
            w.LFile.push_back(CreaFilaAB(w.Campitor, num, 0, c1.X, c1.Y, c2.X, c2.Y));
            ++aggiunte;
            sposta(da, db, W, D - kPiDxf / 2);
        }
    }
    if (curve) {
        // The curves are rebuilt from the whole list, so those of an earlier layout must go first.
        w.CurveFile.clear();
        const int p = VKModPtABTrovaIndiceFila(w, kFilaRiferimento);
        const int n = static_cast<int>(w.LFile.size());
        for (int G = 0; G + 1 < n; ++G) {
            if (G == p || G == p + 1)
                continue;
            // The curves step over the reference pass and the one after it. With the reference at
            // index 3 of 7 passes, the pairs are 0-1, 1-2, 2-5 and 5-6.
            const int K = G == p - 1 ? G + 3 : G + 1;
            if (K >= n)
                continue;
            const TFile& fg = w.LFile[static_cast<std::size_t>(G)];
            const TFile& fk = w.LFile[static_cast<std::size_t>(K)];
            if (fg.Num == fk.Num)
                continue;
            // Even indices start the curve at PT1 and odd ones at PT2, so the starting end
            // alternates from pass to pass.
            const TPunti& inizio = G % 2 == 0 ? fg.PT1 : fg.PT2;
            std::vector<TPunti> punti;
            if (VKTrovaCurva(w, G, K, 0, punti, 0.0, inizio.Est, inizio.Nord, cc))
                w.CurveFile.emplace_back(fg.Num, fk.Num, std::move(punti));
        }
    }
    return aggiunte;
}

// The first group of offsets accepts the same heading, the second the opposite one, each allowing
// for angles a full turn apart. A pass at 0.1 and a heading of 6.3 differ by 6.2; taking off a
// full turn leaves about -0.08, which fits a tolerance of 0.1.
bool VKModAutocadDirezioneOK(const TFile& f, double dir, double tol)
{
    const double d = dir - TrovaAngolo(f.PT1.Est, f.PT1.Nord, f.PT2.Est, f.PT2.Nord);
    for (const double k : {0.0, 2 * kPiDxf, -2 * kPiDxf})
        if (std::fabs(d + k) < tol)
            return true;
    for (const double k : {-kPiDxf, kPiDxf, 3 * kPiDxf})
        if (std::fabs(d + k) < tol)
            return true;
    return false;
}

// Sets the question texts and codes only; PassateDopoB is added by the constructor, since it needs
// the mode object.
VarianteAB VarianteAutocad()
{
    VarianteAB v;
    v.DomandaInizio = "STRAIGHTDXF_AB_START";
    v.DomandaFine = "STRAIGHTDXF_AB_END";
    v.CodiceA = 71;
    v.CodiceB = 72;
    v.CodiceCartella = 73;
    return v;
}

// c is copied into c_ before it is moved into base_, an order fixed by the member declarations.
// The function given to base_ captures this and reads curva_, which is not built yet at that
// moment, so it must not be called during construction and the object must stay at its address.
ModoAutocad::ModoAutocad(ContestoAB c, std::function<ContestoCurva()> curva)
    : c_(c),
      base_(std::move(c),
            [this] {
                // Point B lays the passes cut to the traced polygon.
                VarianteAB v = VarianteAutocad();
                v.PassateDopoB = [this](TWork& w) -> std::string_view {
                    if (VKModAutocadCreaFileNuove(w, c_.Imp && c_.Imp->CurveFile.load(),
                                                  curva_ ? curva_() : ContestoCurva{}) == kPassateAutocadTroppe)
                        return kMsgLineeTroppe;
                    return {};
                };
                return v;
            }()),
      curva_(std::move(curva))
{
}

std::shared_ptr<ModoAutocad> RegistraModoAutocad(RegistroModalita& registro, MotoreAggancio* motore, ContestoAB c,
                                                 std::function<ContestoCurva()> curva)
{
    auto modo = std::make_shared<ModoAutocad>(std::move(c), std::move(curva));
    registro.Registra(7, modo);
    if (motore)
        motore->ImpostaOperazioniModo(7, modo->OperazioniAggancio());
    return modo;
}

// The pass-end operation captures this, so the mode must live as long as the engine can call it.
// The nearest-pass one depends only on its arguments.
OperazioniModoAB ModoAutocad::OperazioniAggancio()
{
    OperazioniModoAB op;
    op.FilaVicina = [](const TWork& w, double E, double N, bool soloNonFatte) {
        FilaVicinaTrovata t;
        int ind = -1, p1op2 = 1;
        t.Distanza = VKModPtABFilaVicina(w.LFile, E, N, soloNonFatte, false, ind, p1op2);
        t.IndFila = ind;
        t.P1oP2 = p1op2;
        return t;
    };
    op.TerminaFila = [this] { VKModAutocadTerminaFila(); };
    return op;
}

namespace {

// Read access ends on return, so callers can go on to functions that take the job themselves.
bool tracciaInCorso(LavoroCorrente* l)
{
    if (!l)
        return false;
    auto w = l->Leggi();
    return w && TracciamentoDXF(*w) > 1;
}

} // namespace

void ModoAutocad::VKModAutocad_BtSelezAB()
{
    // The A/B bar only once the polygon is confirmed.
    if (tracciaInCorso(c_.Lavoro))
        base_.VKModAB_BtSelezAB();
}

void ModoAutocad::VKModAutocadInitFase0(bool LavoroRipreso)
{
    base_.VKModPtABInitFase0(LavoroRipreso);
    // Clearing follows the base start, so buttons put up by that start are removed too while there
    // is no confirmed polygon.
    if (!tracciaInCorso(c_.Lavoro) && c_.Barra)
        c_.Barra->Clear();
}

bool ModoAutocad::VKModAutocadCompletaAB(bool LavoroRipreso)
{
    return base_.VKModPtABCompletaAB(LavoroRipreso);
}

// Closes the current pass at the point of its line that belongs to the machine's position.
// Position and time are taken once, before the job is held, so everything recorded for this pass
// end agrees.
void ModoAutocad::VKModAutocadTerminaFila()
{
    if (!c_.Lavoro)
        return;
    const GnssSnapshot g = base_.SnapshotAttuale();
    const platform::Tick adesso = base_.Adesso();
    base_.Suona(403);
    {
        auto w = c_.Lavoro->Scrivi();
        if (!w)
            return;
        base_.ChiudiFilaCorrente(*w, g, adesso, [&g](const TWork&, const TFile& f) -> std::optional<TPunti> {
            TPunti p;
            p.Est = g.StatoGPS.EstLav;
            p.Nord = g.StatoGPS.NordLav;
            IntersezPRetta(p.Est, p.Nord, f.PT1.Est, f.PT1.Nord, f.PT2.Est, f.PT2.Nord, p.Est, p.Nord);
            return p;
        });
        // Runs after the pass is closed and while the job is still held, so the function receives
        // the finished pass. It needs the tracing sub-mode, a confirmed polygon and its name.
        if (w->SubModalita == kSubModalitaTracciamento && w->DXFTracciamento == 2 && !w->DXFNomeTracc.empty() &&
            PezzoFineFila)
            PezzoFineFila(*w);
    }
    if (c_.Imp && c_.Vista && c_.Imp->ZoomChange.load()) {
        c_.Vista->Zoom_Tractor_Larg.store(c_.Imp->ZoomDimNorm.load());
        c_.Vista->Zoom_Job_Larg.store(c_.Imp->ZoomDimNorm.load());
    }
    // The exclusive block has ended here, so the message and the save do not run while this method
    // holds the job.
    base_.Flash(base_.Trad("StrGoToNewPass"));
    base_.Salva(true);
}

void ModoAutocad::VKModAutocadTerminaLavoro()
{
    // Called before exclusive access is taken, so this method never holds the job while the base
    // ends it.
    base_.VKModPtABTerminaLavoro();
    if (!c_.Lavoro)
        return;
    auto w = c_.Lavoro->Scrivi();
    if (!w)
        return;
    if (w->SubModalita == kSubModalitaTracciamento && RiprovaPezzi)
        RiprovaPezzi(*w);
    // Drops below the 2 that VKModAutocadTerminaFila asks for, so no more pieces are handed over
    // until a polygon is confirmed again.
    w->DXFTracciamento = 1;
}

void ModoAutocad::AggancioManuale()
{
    if (c_.Aggancio)
        c_.Aggancio->AggancioManuale(base_.SnapshotAttuale(), base_.Adesso());
}

// The waiting test has its own read block, closed before the common step starts. A wait in
// progress lets the cycle through even without a confirmed polygon, so the base can finish it.
void ModoAutocad::Passo(const CicloCalcoli& ciclo)
{
    if (!c_.Lavoro || !ciclo.Gnss)
        return;
    {
        auto l = c_.Lavoro->Leggi();
        if (!l)
            return;
        // Before the polygon is confirmed the mode waits (the drawing
        // looks for the polygon around the machine).
        if (l->Fase < 2 && TracciamentoDXF(*l) <= 1 && !base_.AttesaInCorso())
            return;
    }
    const EsitoPasso e = base_.PassoComune(
        ciclo,
        [](const TWork& w, const GnssSnapshot& g, bool soloNonFatte) {
            FilaVicinaTrovata f;
            int ind = -1, p1op2 = 1;
            f.Distanza = VKModPtABFilaVicina(w.LFile, g.StatoGPS.EstLav, g.StatoGPS.NordLav, soloNonFatte, false, ind,
                                             p1op2);
            f.IndFila = ind;
            f.P1oP2 = p1op2;
            return f;
        },
        true);
    // The distance is updated only when fully hooked, and the light bar is brought up after a
    // valid distance and only if it is not already there.
    if (e.Valido && e.Passate > 0 && e.Agganciato == 100) {
        const bool ok = base_.VKModABGestDist(*ciclo.Gnss, ciclo.Adesso);
        if (ok && c_.Vista && !c_.Vista->Disposizione().Led && c_.Imp)
            VKAbilitaBarraLed(*c_.Vista, c_.Imp->InfoBarLed.load(), false);
    }
}

} // namespace velkor
