/*
 * Lays straight guidance lines parallel to a base line over a closed ring, keeps the parts inside
 * it as passes, and answers searches on passes and points. CalcolaPassateContorno picks the base
 * line and the spacing, bounds the number of lines and hands them to a Posatore, which walks
 * outwards on both sides and gathers passes in the result and in a reversed front list until
 * chiudi joins the two. For an implement with sections, AffinaPassataSez trims a laid pass to what
 * its sections reach. IndiceAnello is a separate point-in-ring test that answers false until it is
 * built, and CalcolaCurveContorno joins consecutive passes with curves.
 */
#include "guidance/passate_contorno.h"

#include <algorithm>
#include <iterator>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>

#include "core/funzioni_math.h"
#include "core/stringhe.h"
#include "guidance/crea_sezioni.h"
#include "guidance/direzioni.h"
#include "guidance/salva_punto.h"

namespace velkor {

namespace {

constexpr double kPiCont = std::numbers::pi;
constexpr double kBordoAnello = 1e-7;     // m: on the border counts as inside
constexpr double kFasciaVicina = 0.05;    // m: tie band of the nearest-pass search
constexpr double kLatoSonda = 10.0;       // m: side probes
// Upper bound on the bands of IndiceAnello, so a ring with very many edges does not allocate a
// band list in proportion.
constexpr std::size_t kBandeMassime = 4096;

// A straight line by two points.
struct Retta {
    double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;

    // Both points get the same shift, so the direction and length of the line stay as they were. A
    // negative d moves it against dir.
    Retta spostata(double dir, double d) const
    {
        const double dx = d * std::cos(dir), dy = d * std::sin(dir);
        return {x1 + dx, y1 + dy, x2 + dx, y2 + dy};
    }
};

std::vector<TPunti> incroci(const Retta& r, const std::vector<TPunti>& anello)
{
    // Callers read the result in pairs (0-1, 2-3, ...) as entry and exit of the ring, so they
    // depend on the crossings coming in order along the line.
    std::vector<TPunti> l;
    TrovaIntersezioniCont(l, true, r.x1, r.y1, r.x2, r.y2, anello);
    return l;
}

// The width of the centre section: the number before the first "#" of the
// section text without its "F" and "T" marks.
double larghezzaSezioneCentrale(const TDatiAttrezzo& tool)
{
    // A text such as "F2.5#T3" becomes "2.5#3", and "2.5" goes to FVal. Without a "#" find gives
    // npos and substr takes the whole text.
    std::string s;
    for (char c : tool.LargSezStr)
        if (c != 'F' && c != 'T')
            s += c;
    return FVal(s.substr(0, s.find('#')));
}

// Signed position of the foot of (x, y) along A->B, from A.
double progressiva(double ax, double ay, double bx, double by, double x, double y)
{
    // Dot product with A->B divided by its length: for A (0,0), B (10,0) and the point (4,3) it is
    // 40 / 10 = 4. A foot before A gives a negative value. The negated test sends a zero or NaN
    // length to 0 instead of dividing by it.
    const double l = Distanza2D(ax, ay, bx, by);
    if (!(l > 0.0))
        return 0.0;
    return ((x - ax) * (bx - ax) + (y - ay) * (by - ay)) / l;
}

// How far the ring reaches across the direction `dir` from the line r:
// the number of spacings `w` a side may take before every line misses it.
std::size_t lineePerLato(const Retta& r, double dir, const std::vector<TPunti>& anello, double w)
{
    // (nx, ny) is the unit normal of the line, so the dot product below is a vertex's distance
    // across it; fabs lets one maximum serve both sides.
    const double nx = std::cos(dir + kPiCont / 2.0), ny = std::sin(dir + kPiCont / 2.0);
    double massimo = 0.0;
    for (const TPunti& p : anello)
        massimo = std::max(massimo, std::fabs((p.Est - r.x1) * nx + (p.Nord - r.y1) * ny));
    // A zero spacing or an infinite vertex gives a quotient that is not finite. The value returned
    // then is above the bound, so the caller refuses the set instead of casting a bad number.
    const double n = massimo / std::fabs(w);
    if (!std::isfinite(n) || n > static_cast<double>(kLineeMassimeContorno))
        return kLineeMassimeContorno + 1;
    // The cast drops the fraction and the 2 makes up for it with room for a line that misses: a
    // reach of 50 m at 20 m spacing gives 2.5, so 2 + 2 = 4 lines.
    return static_cast<std::size_t>(n) + 2;
}

// Builds one pass set; the lists and counters that the nested procedures
// of the design share.
class Posatore {
public:
    // Numbering starts above the passes already in out.File, so the kept passes must be in place
    // before the Posatore is built.
    Posatore(const TWork& w, const ParametriPassateContorno& p, PassateContorno& out)
        : w_(w), p_(p), out_(out), tool_(w.Campitor), prossimo_(VKModDrittoContTrovaNuovoNomeFila(out.File, false))
    {
    }

    // The passes laid at the front go before the list (kept in reverse
    // while laying, so that no insertion moves the whole list).
    void chiudi()
    {
        // Passes laid in front as 5, 6, 7 come out as 7, 6, 5 before the rest, which puts the
        // outermost one first. Until this runs the front passes are missing from out_.File, so it
        // has to follow the last laying call.
        std::vector<TFile> tutte;
        tutte.reserve(fronte_.size() + out_.File.size());
        std::move(fronte_.rbegin(), fronte_.rend(), std::back_inserter(tutte));
        std::move(out_.File.begin(), out_.File.end(), std::back_inserter(tutte));
        out_.File = std::move(tutte);
        fronte_.clear();
    }

    void debug(const char* lato)
    {
        out_.LogDebug.push_back(std::string("UNIT:VKMOD_ABCONT PROC:VKModABContCreaFile() ERROR: ") + lato +
                                " LInters.Count <= 0");
    }

    // In both lists the pass laid last is at the back. affina, togli and the half-boom code in
    // multisezioni rely on that to reach it.
    std::vector<TFile>& lista(bool inFondo) { return inFondo ? out_.File : fronte_; }

    void aggiungi(TFile f, bool inFondo) { lista(inFondo).push_back(std::move(f)); }

    // The next pass number: above every pass in the list.
    std::int32_t nuovoNome() { return prossimo_++; }

    // Cuts the line into the stretches inside the ring; false when it has
    // fewer than two crossings.
    bool taglia(const Retta& r, bool inFondo, std::int32_t pezzo, const char* lato)
    {
        // A ring with an inward bend can cut one line into several stretches; they become separate
        // passes with their own numbers but the same pezzo.
        const std::vector<TPunti> l = incroci(r, w_.LContInt);
        if (l.size() < 2) {
            debug(lato);
            return false;
        }
        // With the default PrecPtDistMin of 0.2 m, stretches of 0.4 m or less are dropped.
        const double minimo = 2.0 * p_.PrecPtDistMin;
        // The step of 2 leaves out the gaps between stretches, and the bound ignores an unpaired
        // last crossing.
        for (std::size_t j = 0; j + 1 < l.size(); j += 2) {
            const TPunti& a = l[j];
            const TPunti& b = l[j + 1];
            if (!(Distanza2D(a.Est, a.Nord, b.Est, b.Nord) > minimo))
                continue;
            if (p_.AntePrima) {
                out_.Anteprima.push_back({a.Est, a.Nord, b.Est, b.Nord});
                continue;
            }
            aggiungi(VKCreaFila(tool_, nuovoNome(), 0, pezzo, a.Est, a.Nord, b.Est, b.Nord), inFondo);
        }
        // True even when every stretch was too short: what ends the walk in semplice is a line
        // that misses the ring, not one that yields no pass.
        return true;
    }

    // CalcolaPassateSemplice from the base line `base`, spacing `w`.
    void semplice(const Retta& base, double w, std::size_t limite)
    {
        // Counts the lines, not the passes, and runs on from one side to the other without a
        // reset.
        std::int32_t pezzo = 0;
        taglia(base, true, pezzo, "MEZ");
        const double d = TrovaAngolo(base.x1, base.y1, base.x2, base.y2);
        struct Lato {
            double dir;
            bool inFondo;
            const char* nome;
        };
        // The first side appends to the list and the second fills the front list, so after chiudi
        // the passes lie in order across the field. A negative w, possible with a blocked offset,
        // swaps the sides the lines go to.
        for (const Lato lato : {Lato{d + kPiCont / 2.0, true, "DX"}, Lato{d - kPiCont / 2.0, false, "SX"}}) {
            Retta r = base;
            std::size_t n = 0;
            bool incrocia = true;
            // The walk ends at the first line that misses the ring; limite bounds it in case that
            // does not happen.
            while (incrocia && n++ < limite) {
                ++pezzo;
                r = r.spostata(lato.dir, w);
                incrocia = taglia(r, lato.inFondo, pezzo, lato.nome);
            }
            // r is now the line that missed, so half a spacing back is tried to cover a strip left
            // at the edge. With w 20 and lines at 20 and 40 crossing but 60 missing, the extra
            // line lies at 50.
            ++pezzo;
            taglia(r.spostata(lato.dir, -w / 2.0), lato.inFondo, pezzo, lato.nome);
        }
    }

    // CalcolaPassataSez: one pass from the first to the last crossing of the
    // line (or of the line of one half of the boom); the side that crossed.
    int passataSez(const Retta& r, bool inFondo)
    {
        // Tries the line itself, then the line half a working width to its right, then the one to
        // its left. The result is 0, 2 or 1 for the one that crossed and -1 for none. The pass is
        // stored on the line that crossed, which for 1 and 2 is the shifted one.
        const double w = tool_.LargMax;
        const double dir = TrovaAngolo(r.x1, r.y1, r.x2, r.y2);
        int lati = -1;
        Retta provata = r;
        std::vector<TPunti> l = incroci(provata, w_.LContInt);
        if (l.size() >= 2) {
            lati = 0;
        } else {
            provata = r.spostata(dir - kPiCont / 2.0, w / 2.0);
            l = incroci(provata, w_.LContInt);
            if (l.size() >= 2) {
                lati = 2;
            } else {
                provata = r.spostata(dir + kPiCont / 2.0, w / 2.0);
                l = incroci(provata, w_.LContInt);
                if (l.size() >= 2)
                    lati = 1;
            }
        }
        if (lati == -1) {
            debug("MEZ");
            return lati;
        }
        // From the first to the last crossing, so unlike in taglia the gaps of a ring with bends
        // stay inside a single pass; the stretches per section are worked out later by affina.
        aggiungi(VKCreaFila(tool_, nuovoNome(), 0, 0, l.front().Est, l.front().Nord, l.back().Est, l.back().Nord),
                 inFondo);
        return lati;
    }

    // Refines the pass just made at the end (or front) and removes it when
    // no section crosses the ring.
    void affina(bool inFondo, int lati)
    {
        // Call it only after passataSez returned 0 or more for the same list, otherwise it would
        // refine an older pass a second time.
        std::vector<TFile>& l = lista(inFondo);
        if (l.empty())
            return;
        if (AffinaPassataSez(l.back(), lati, w_.LContInt))
            return;
        ++out_.ErroriMinMax;
        l.pop_back();
    }

    void togli(bool inFondo)
    {
        // Takes back a trial pass. Its number stays used up, so the numbers of a set can have
        // gaps.
        std::vector<TFile>& l = lista(inFondo);
        if (!l.empty())
            l.pop_back();
    }

    // CalcolaPassateMultisezioni from the base line `base`, spacing `w`.
    void multisezioni(Retta base, double w, std::size_t limite)
    {
        // The later shifts of the base keep its direction, so d stays valid throughout.
        const double d = TrovaAngolo(base.x1, base.y1, base.x2, base.y2);
        const bool centrale = ToolTypeSection(tool_) == 1;
        const double c = centrale ? larghezzaSezioneCentrale(tool_) : 0.0;
        if (centrale) {
            // A trial on the base line that only finds out which half of the boom reaches the
            // ring. The pass is removed at once, and the base moves a full spacing towards that
            // half before the real pass is laid.
            const int lati = passataSez(base, true);
            if (lati != -1)
                togli(true);
            if (lati == 2)
                base = base.spostata(d - kPiCont / 2.0, w);
            else if (lati == 1)
                base = base.spostata(d + kPiCont / 2.0, w);
        }
        const int lati0 = passataSez(base, true);
        if (lati0 >= 0)
            affina(true, lati0);
        struct Lato {
            double dir;
            bool inFondo;
            int latiPositivo; // the Lati that moves the half-boom line outwards
        };
        // The right-hand side goes to the end of the list and the left-hand side to the front, the
        // reverse of the order in semplice.
        for (const Lato lato : {Lato{d - kPiCont / 2.0, true, 1}, Lato{d + kPiCont / 2.0, false, 2}}) {
            Retta r = base;
            std::size_t n = 0;
            int lati = 0;
            while (lati != -1 && n++ < limite) {
                r = r.spostata(lato.dir, w);
                lati = passataSez(r, lato.inFondo);
                // The centre line missed but a half-boom line crossed: the pass is dropped and the
                // line laid again, shifted by half a spacing plus the centre section.
                if (lati > 0 && centrale) {
                    togli(lato.inFondo);
                    // With w 20 and c 4 the shift is 14 m, outwards when lati equals latiPositivo
                    // and otherwise back. A step back leaves a net advance of only 20 - 14 = 6 m,
                    // so limite is needed to bound the walk.
                    const double s = lati == lato.latiPositivo ? 1.0 : -1.0;
                    r = r.spostata(lato.dir, (w / 2.0 + c) * s);
                    lati = passataSez(r, lato.inFondo);
                    if (lati != -1) {
                        TFile& f = lista(lato.inFondo).back();
                        // The pass covers the half boom on the field's side
                        // and the centre section.
                        if (lato.inFondo) {
                            f.DistSx = -c;
                            f.DistDx = tool_.LargMax / 2.0;
                        } else {
                            f.DistSx = -tool_.LargMax / 2.0;
                            f.DistDx = c;
                        }
                    }
                }
                // affina may remove the pass again, but lati keeps its value, so a line whose
                // sections find no stretch does not end the walk on this side.
                if (lati >= 0)
                    affina(lato.inFondo, lati);
            }
        }
    }

private:
    // The job, the parameters and the result are held by reference and must outlive the Posatore.
    const TWork& w_;
    const ParametriPassateContorno& p_;
    PassateContorno& out_;
    const TDatiAttrezzo& tool_;
    std::int32_t prossimo_;
    // Passes for the front of the list, nearest to the base first; chiudi turns them round.
    std::vector<TFile> fronte_;
};

} // namespace

// ---------------------------------------------------------------------------
// Ring index

void IndiceAnello::Costruisci(const std::vector<TPunti>& anello)
{
    lati_.clear();
    bande_.clear();
    // Starting from infinities lets the first edge set the box. A NaN coordinate loses these
    // comparisons and leaves the box alone.
    xMin_ = yMin_ = std::numeric_limits<double>::infinity();
    xMax_ = yMax_ = -std::numeric_limits<double>::infinity();
    // The edges join neighbouring points only; there is no edge from the last point back to the
    // first, which is why the ring must be stored closed.
    for (std::size_t i = 0; i + 1 < anello.size(); ++i) {
        const TPunti& a = anello[i];
        const TPunti& b = anello[i + 1];
        lati_.push_back({a.Est, a.Nord, b.Est, b.Nord});
        xMin_ = std::min({xMin_, a.Est, b.Est});
        xMax_ = std::max({xMax_, a.Est, b.Est});
        yMin_ = std::min({yMin_, a.Nord, b.Nord});
        yMax_ = std::max({yMax_, a.Nord, b.Nord});
    }
    // An empty ring or one with an infinite extent gets an empty box with the maximum below the
    // minimum and no edges, so Dentro answers false for any point.
    if (lati_.empty() || !std::isfinite(yMax_ - yMin_) || !std::isfinite(xMax_ - xMin_)) {
        lati_.clear();
        xMax_ = yMax_ = -1.0;
        xMin_ = yMin_ = 0.0;
        return;
    }
    // One band for two edges, within 1 and the maximum: 100 edges give 50 bands, 3 edges give 1.
    const std::size_t n = std::clamp<std::size_t>(lati_.size() / 2, 1, kBandeMassime);
    // The bands start and end two tolerances beyond the ring, so points on its lowest and highest
    // border still fall inside them.
    y0_ = yMin_ - 2.0 * kBordoAnello;
    const double alto = (yMax_ + 2.0 * kBordoAnello) - y0_;
    passo_ = alto / static_cast<double>(n);
    // For a flat ring at very large coordinates the padding can be lost in rounding; a step of 1
    // then avoids a division by zero.
    if (!(passo_ > 0.0))
        passo_ = 1.0;
    bande_.assign(n, {});
    for (std::uint32_t i = 0; i < lati_.size(); ++i) {
        const Lato& l = lati_[i];
        // Widened by the border tolerance so that an edge that touches a
        // band within it is found there too.
        const double lo = std::min(l.y1, l.y2) - 2.0 * kBordoAnello;
        const double hi = std::max(l.y1, l.y2) + 2.0 * kBordoAnello;
        // An edge without a position (a vertex read as "nan") is neither
        // border nor crossing for the plain test; it has no band either.
        if (!std::isfinite(lo) || !std::isfinite(hi))
            continue;
        // Clamping comes before the cast because a negative or too large double has no valid
        // size_t value. With y0_ 0 and a step of 10, an edge from 12 to 31 is entered in bands 1
        // to 3.
        const auto da = static_cast<std::size_t>(std::clamp((lo - y0_) / passo_, 0.0, static_cast<double>(n - 1)));
        const auto a = static_cast<std::size_t>(std::clamp((hi - y0_) / passo_, 0.0, static_cast<double>(n - 1)));
        for (std::size_t b = da; b <= a; ++b)
            bande_[b].push_back(i);
    }
}

bool IndiceAnello::CostruitoSu(const std::vector<TPunti>& anello) const
{
    // An exact comparison of coordinates in order, without tolerance. A ring with a NaN vertex
    // does not match even itself, since NaN differs from NaN, and so counts as not indexed.
    const std::size_t n = anello.size() < 2 ? 0 : anello.size() - 1;
    if (n != lati_.size())
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (lati_[i].x1 != anello[i].Est || lati_[i].y1 != anello[i].Nord || lati_[i].x2 != anello[i + 1].Est ||
            lati_[i].y2 != anello[i + 1].Nord)
            return false;
    return true;
}

bool IndiceAnello::Dentro(double x, double y) const
{
    // The comparisons are negated so that a NaN position is rejected here and does not reach the
    // cast below.
    if (lati_.empty() || !(x >= xMin_ - 2.0 * kBordoAnello) || !(x <= xMax_ + 2.0 * kBordoAnello) ||
        !(y >= yMin_ - 2.0 * kBordoAnello) || !(y <= yMax_ + 2.0 * kBordoAnello))
        return false;
    // The same formula as in Costruisci, so the band found holds the edges that can touch or cross
    // the point's height.
    const auto b = static_cast<std::size_t>(
        std::clamp((y - y0_) / passo_, 0.0, static_cast<double>(bande_.size() - 1)));
    int incroci = 0;
    // The same arithmetic as the plain test, edge by edge.
    for (const std::uint32_t i : bande_[b]) {
        const Lato& l = lati_[i];
        // The border test comes first: a point on an edge is inside whatever the count of
        // crossings would say.
        if (DistPSegmento(x, y, l.x1, l.y1, l.x2, l.y2) < kBordoAnello)
            return true;
        const double xi = l.x1 - x, yi = l.y1 - y, xj = l.x2 - x, yj = l.y2 - y;
        // A vertex at exactly the point's height counts as not above. With neighbours 5 m above
        // and 5 m below, one of its two edges is counted and the other skipped, so the ray does
        // not count the vertex twice.
        if ((yi > 0.0) == (yj > 0.0))
            continue;
        // Where the edge meets the ray going east, relative to the point; yj - yi cannot be 0
        // after the test above. An edge from (2,-1) to (4,1) gives 2 + 1 * 2 / 2 = 3, a crossing.
        const double xc = xi + (0.0 - yi) * (xj - xi) / (yj - yi);
        if (xc > 0.0)
            ++incroci;
    }
    return (incroci % 2) == 1;
}

// ---------------------------------------------------------------------------
// Numbers and searches

std::int32_t VKModDrittoContTrovaNuovoNomeFila(const std::vector<TFile>& LFile, bool soloNonFatte)
{
    // Starting at 0 hides negative numbers: 3, 7 and -2 give 8, while -2 alone gives 1.
    std::int32_t massimo = 0;
    for (const TFile& f : LFile)
        if ((!soloNonFatte || f.Fatta == 0) && f.Num > massimo)
            massimo = f.Num;
    return massimo + 1;
}

int VKModDrittoContTrovaIndiceFila(const std::vector<TFile>& LFile, std::int32_t Codice)
{
    for (std::size_t i = 0; i < LFile.size(); ++i)
        if (LFile[i].Num == Codice)
            return static_cast<int>(i);
    return -1;
}

FilaContornoVicina VKModDrittoContFilaVicina(const std::vector<TFile>& LFile, double E, double N, bool soloNonFatte)
{
    FilaContornoVicina r;
    double estremo = 0.0;
    for (std::size_t i = 0; i < LFile.size(); ++i) {
        const TFile& f = LFile[i];
        if (soloNonFatte && f.Fatta != 0)
            continue;
        const double d = DistPRetta(E, N, f.PT1.Est, f.PT1.Nord, f.PT2.Est, f.PT2.Nord);
        const double e = std::min(Distanza2D(E, N, f.PT1.Est, f.PT1.Nord), Distanza2D(E, N, f.PT2.Est, f.PT2.Nord));
        // The band is taken round the current winner, not the smallest distance met. With a best
        // of 1.00 m and its end 30 m away, a pass at 1.04 m with an end at 12 m wins, and the band
        // then lies round 1.04. The order of the list can therefore decide. The first candidate
        // wins by distance, as the start value is huge.
        const bool vince = std::fabs(d - r.Distanza) < kFasciaVicina ? e < estremo : d < r.Distanza;
        if (vince) {
            r.Distanza = d;
            r.IndFila = static_cast<int>(i);
            estremo = e;
        }
    }
    if (r.IndFila >= 0) {
        const TFile& f = LFile[static_cast<std::size_t>(r.IndFila)];
        // Equal distances to both ends give 2.
        r.P1oP2 = Distanza2D(E, N, f.PT1.Est, f.PT1.Nord) < Distanza2D(E, N, f.PT2.Est, f.PT2.Nord) ? 1 : 2;
    }
    return r;
}

FilaContornoVicina VKModDrittoContFilaVicina2(const std::vector<TFile>& LFile, double E, double N,
                                              bool soloNonFatte, double precisione)
{
    FilaContornoVicina r = VKModDrittoContFilaVicina(LFile, E, N, soloNonFatte);
    if (r.IndFila < 0 || r.Distanza < precisione)
        return r;
    const TFile& f = LFile[static_cast<std::size_t>(r.IndFila)];
    const double dir = TrovaAngolo(f.PT1.Est, f.PT1.Nord, f.PT2.Est, f.PT2.Nord);
    double fx = E, fy = N;
    IntersezPRetta(E, N, f.PT1.Est, f.PT1.Nord, f.PT2.Est, f.PT2.Nord, fx, fy);
    // Two probes stand 10 m to the left and right of the foot, and the nearer one names the side.
    // For a pass heading east and a point 3 m north of it they are 7 m and 13 m away, so Lato is
    // -1.
    const double lx = fx + kLatoSonda * std::cos(dir + kPiCont / 2.0);
    const double ly = fy + kLatoSonda * std::sin(dir + kPiCont / 2.0);
    const double rx = fx + kLatoSonda * std::cos(dir - kPiCont / 2.0);
    const double ry = fy + kLatoSonda * std::sin(dir - kPiCont / 2.0);
    r.Lato = Distanza2D(rx, ry, E, N) > Distanza2D(lx, ly, E, N) ? -1 : 1;
    return r;
}

TPunti PuntoAgganciatoTraccia(const TWork& w, double x, double y, double raggio)
{
    // Only Est and Nord are taken over from the track point; the other fields keep their defaults.
    TPunti t;
    t.Est = x;
    t.Nord = y;
    // Also caps the search: a point this far away does not win even with a larger raggio. Of
    // equally near points the first one stays.
    double migliore = 10000000.0;
    for (std::size_t i = 0; i < w.LPunti.size(); ++i) {
        const TPunti& p = w.LPunti[i];
        const double d = Distanza2D(x, y, p.Est, p.Nord);
        if (d < raggio && d < migliore) {
            migliore = d;
            t.Est = p.Est;
            t.Nord = p.Nord;
        }
    }
    return t;
}

std::int64_t InizioUltimoAnello(const std::vector<TFile>& anelli)
{
    // With records of Num 1, 240 and 515 the result is 515 when the last has Fatta 2, otherwise
    // 240. A single record that is not finished gives 0.
    const std::size_t k = anelli.size();
    if (k >= 1 && anelli[k - 1].Fatta == 2)
        return anelli[k - 1].Num;
    if (k >= 2)
        return anelli[k - 2].Num;
    return 0;
}

// ---------------------------------------------------------------------------
// Passes

bool AffinaPassataSez(TFile& fila, int lati, const std::vector<TPunti>& anello)
{
    // The ends are copied first because PT1 and PT2 are overwritten below while the progressives
    // still refer to the old PT1.
    const double ax = fila.PT1.Est, ay = fila.PT1.Nord, bx = fila.PT2.Est, by = fila.PT2.Nord;
    const double dir = TrovaAngolo(ax, ay, bx, by);
    // The extremes start crossed over, so minimum above maximum at the end means that no stretch
    // was found.
    double minProg = 999999.0, maxProg = -999999.0;
    for (TPassataSez& sez : fila.LInfoSez) {
        const double largS = sez.DstAssMed;
        if ((lati == 2 && largS > 0.0) || (lati == 1 && largS < 0.0))
            continue;
        const Retta r = Retta{ax, ay, bx, by}.spostata(dir - kPiCont / 2.0, largS);
        const std::vector<TPunti> l = incroci(r, anello);
        for (std::size_t j = 0; j + 1 < l.size(); j += 2) {
            TProgPassSez t(progressiva(ax, ay, bx, by, l[j].Est, l[j].Nord),
                           progressiva(ax, ay, bx, by, l[j + 1].Est, l[j + 1].Nord), l[j].Est, l[j].Nord,
                           l[j + 1].Est, l[j + 1].Nord);
            // The end points are swapped together with the progressives so that PIniz stays the
            // point of ProgIniz.
            if (t.ProgIniz > t.ProgFine) {
                std::swap(t.ProgIniz, t.ProgFine);
                std::swap(t.PIniz, t.PFine);
            }
            minProg = std::min(minProg, t.ProgIniz);
            maxProg = std::max(maxProg, t.ProgFine);
            // Stretches are added without clearing LProgSez, so the function expects a pass that
            // has not been refined yet.
            sez.LProgSez.push_back(std::move(t));
        }
    }
    if (minProg > maxProg)
        return false;
    const double l = Distanza2D(ax, ay, bx, by);
    // A pass without length has no direction to move its ends along, so they stay where they are.
    if (l > 1e-7) {
        const double ux = (bx - ax) / l, uy = (by - ay) / l;
        // The ends can move outwards as well as inwards: on a pass of 100 m with stretches from -4
        // to 97, PT1 goes back 4 m and PT2 stops at 97.
        fila.PT1.Est = ax + minProg * ux;
        fila.PT1.Nord = ay + minProg * uy;
        fila.PT2.Est = ax + maxProg * ux;
        fila.PT2.Nord = ay + maxProg * uy;
    }
    // Shifts the progressives so that 0 lies at the new PT1; in that example -4 to 97 becomes 0 to
    // 101.
    for (TPassataSez& sez : fila.LInfoSez)
        for (TProgPassSez& t : sez.LProgSez) {
            t.ProgIniz -= minProg;
            t.ProgFine -= minProg;
        }
    return true;
}

PassateContorno CalcolaPassateContorno(const TWork& w, const ParametriPassateContorno& p)
{
    PassateContorno out;
    const TDatiAttrezzo& tool = w.Campitor;
    Retta base{w.ModPtA.Est, w.ModPtA.Nord, w.ModPtB.Est, w.ModPtB.Nord};
    double spaziatura = tool.LargMax;
    if (p.OffSet) {
        // A preview copies the open passes too, because the offset may start from one of them; the
        // copy is dropped again below.
        for (const TFile& f : w.LFile)
            if (p.AntePrima || f.Fatta != 0)
                out.File.push_back(f);
        const double dirAB = AngCheckRad(TrovaAngolo(w.ModPtA.Est, w.ModPtA.Nord, w.ModPtB.Est, w.ModPtB.Nord));
        const double larg = p.OffSetLarg <= 0.01 ? 0.01 : p.OffSetLarg;
        // The sign follows the driving direction: a width of 3 gives +3 when it agrees with A->B
        // and -3 when it does not. Positive moves the base to the right of A->B.
        out.OffSetDist = IsSimilarDirectionR(dirAB, w.OffSetDirTratt) ? larg : -larg;
        const double r = w.OffSetBlock ? out.OffSetDist : w.OffSetVal;
        // The search only establishes that there is a pass to start from; the pass used is the one
        // numbered OffSetPass. This also guarantees that index 0, the fallback below, exists.
        if (VKModDrittoContFilaVicina2(out.File, p.EstLav, p.NordLav, false, p.PrecPtDistMin).IndFila < 0) {
            out.Cosa = PassateContorno::Esito::NessunaPassata;
            return out;
        }
        int i = VKModDrittoContTrovaIndiceFila(out.File, w.OffSetPass);
        if (i < 0)
            i = 0;
        const TFile& f = out.File[static_cast<std::size_t>(i)];
        // The base is computed before out.File is cleared, since f refers to an element of that
        // list.
        base = Retta{f.PT1.Est, f.PT1.Nord, f.PT2.Est, f.PT2.Nord}.spostata(dirAB - kPiCont / 2.0, r);
        // A blocked offset also becomes the spacing between the lines and may be negative here.
        if (w.OffSetBlock)
            spaziatura = r;
        if (p.AntePrima)
            out.File.clear(); // a preview changes no pass
    }
    // fabs admits a negative spacing, and the negated comparison refuses NaN as well.
    if (!(std::fabs(spaziatura) >= kSpaziaturaMinimaContorno)) {
        out.Cosa = PassateContorno::Esito::SpaziaturaNulla;
        out.File.clear();
        return out;
    }
    const double d = TrovaAngolo(base.x1, base.y1, base.x2, base.y2);
    const std::size_t limite = lineePerLato(base, d, w.LContInt, spaziatura);
    // Both sides are counted: at 0.05 m spacing a reach of 150 m needs about 3000 lines a side,
    // some 6000 in all, and is refused.
    if (2 * limite > kLineeMassimeContorno) {
        out.Cosa = PassateContorno::Esito::TroppeLinee;
        out.File.clear();
        return out;
    }
    Posatore posa(w, p, out);
    if (ToolWithSection(tool) && !p.AntePrima) {
        posa.multisezioni(base, spaziatura, limite);
    } else if (ToolWithSection(tool)) {
        // The preview of an implement with sections: the lines it would lay.
        PassateContorno prova;
        // The trial set fills its own result, so its passes, debug lines and error count stay out
        // of the preview; only the trimmed ends are copied.
        ParametriPassateContorno q = p;
        q.AntePrima = false;
        Posatore posaProva(w, q, prova);
        posaProva.multisezioni(base, spaziatura, limite);
        posaProva.chiudi();
        for (const TFile& f : prova.File)
            out.Anteprima.push_back({f.PT1.Est, f.PT1.Nord, f.PT2.Est, f.PT2.Nord});
    } else {
        posa.semplice(base, spaziatura, limite);
    }
    posa.chiudi();
    return out;
}

// ---------------------------------------------------------------------------
// Headland curves

std::vector<CCurva> CalcolaCurveContorno(const std::vector<TFile>& LFile, bool curveFile, double prolunga,
                                         const ContestoCurva& ctx)
{
    std::vector<CCurva> curve;
    if (LFile.size() < 2)
        return curve;
    // VKTrovaCurva reads the passes of a job: a job of our own, aside.
    TWork aside;
    // A copy of the passes in an otherwise default job, so the list given by the caller is not
    // touched.
    aside.LFile = LFile;
    for (std::size_t i = 0; i + 1 < aside.LFile.size(); ++i) {
        const TFile& a = aside.LFile[i];
        const TFile& b = aside.LFile[i + 1];
        if (a.Num == b.Num)
            continue;
        const int i1 = static_cast<int>(i), i2 = static_cast<int>(i + 1);
        if (!curveFile) {
            for (const TPunti* e : {&a.PT1, &a.PT2}) {
                std::vector<TPunti> pts;
                VKTrovaCurva(aside, i1, i2, 0, pts, prolunga, e->Est, e->Nord, ctx);
                curve.emplace_back(a.Num, b.Num, std::move(pts));
            }
        } else {
            // Passes 0-1 are joined at PT1, 1-2 at PT2, 2-3 at PT1, as when driving back and
            // forth. The end follows the position in the list, so a skipped pair still counts in
            // the alternation.
            const TPunti& e = (i % 2 == 0) ? a.PT1 : a.PT2;
            std::vector<TPunti> pts;
            VKTrovaCurva(aside, i1, i2, 0, pts, 0.0, e.Est, e.Nord, ctx);
            curve.emplace_back(a.Num, b.Num, std::move(pts));
        }
    }
    return curve;
}

} // namespace velkor
