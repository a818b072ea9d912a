/*
 * Lays the plan of rows and piles from A and B, and later shifts it. With head lines, rows step
 * sideways from A and are cut by the four-point polygon; without them, a counted grid is built
 * round A. Both ways hand each row to SalvaCerchio, which walks the candidate positions and
 * appends the piles. New rows and piles stay in local lists until the limits are passed, then
 * enter the job together. Preview and final shift share one displacement. Nothing here takes a
 * lock: the caller must hold the job's access.
 */
#include "piledriver/piano_pali.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "core/elementi_mappa.h"
#include "core/funzioni_math.h"
#include "core/impostazioni.h"
#include "core/interruttori_pianta_pali.h"
#include "guidance/bersaglio_pali.h"
#include "guidance/direzioni.h"
#include "guidance/modo_ab.h"
#include "guidance/passate_contorno.h"

namespace velkor {

namespace {

constexpr double kPiPiano = std::numbers::pi;
constexpr double kTolleranzaBox = 1e-7;
constexpr double kRaggioAnteprima = 10.0; // m: preview piles nearer the machine

double croceP(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// The open segments a-b and c-d cross each other.
bool segmentiSiIncrociano(PuntoTestata a, PuntoTestata b, PuntoTestata c, PuntoTestata d)
{
    // Each sign tells on which side of one segment's line an end of the other lies. For a (0,0), b
    // (2,2), c (0,2), d (2,0) the values are 4, -4, -4, 4: opposite in both pairs, so they cross.
    // A zero, an end on the line, counts as no crossing.
    const double d1 = croceP(b.E - a.E, b.N - a.N, c.E - a.E, c.N - a.N);
    const double d2 = croceP(b.E - a.E, b.N - a.N, d.E - a.E, d.N - a.N);
    const double d3 = croceP(d.E - c.E, d.N - c.N, a.E - c.E, a.N - c.N);
    const double d4 = croceP(d.E - c.E, d.N - c.N, b.E - c.E, b.N - c.N);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

PuntoTestata piu(PuntoTestata p, double k, double ux, double uy) { return {p.E + k * ux, p.N + k * uy}; }

} // namespace

ParametriPianoPali ParametriPianoPaliDa(const Impostazioni& imp, const StatoPiantaPali& stato)
{
    ParametriPianoPali p;
    p.Testata = VKPiantaPaliTestata(stato);
    p.QuotaPali = VKPiantaPaliQuotaPali(stato);
    p.NumCampi = VKPiantaPaliNumCampi(stato);
    p.DistCampi = VKPiantaPaliDistCampi(stato);
    p.DistFile = imp.DistFile_ABPPali.load();
    p.DistPali = imp.DistPali_ABPPali.load();
    p.FileSx = imp.FileSx_ABPPali.load();
    p.FileDx = imp.FileDx_ABPPali.load();
    p.PaliAv = imp.PaliAv_ABPPali.load();
    p.PaliIn = imp.PaliIn_ABPPali.load();
    return p;
}

std::string_view MessaggioPianoPali(EsitoPianoPali e)
{
    switch (e) {
    case EsitoPianoPali::Fatto:
        return {};
    case EsitoPianoPali::SpaziaturaNonValida:
    case EsitoPianoPali::TroppoGrande:
        break;
    }
    return kMsgLineeTroppe;
}

std::vector<PuntoTestata> PoligonoTestate(const std::array<std::array<double, 2>, 4>& punti)
{
    // The points come as T1 start, T1 end, T2 start, T2 end. With T1 (0,0) to (100,0) and T2
    // (0,50) to (100,50) the joining sides cross, and the swap gives the ring (0,0), (100,0),
    // (100,50), (0,50).
    std::vector<PuntoTestata> pol;
    for (const auto& p : punti)
        pol.push_back({p[0], p[1]});
    // T1 end -> T2 start and T2 end -> T1 start crossing: T2 runs the
    // same way as T1, and the polygon needs it the other way round.
    if (segmentiSiIncrociano(pol[1], pol[2], pol[3], pol[0]))
        std::swap(pol[2], pol[3]);
    return pol;
}

void Trova2Estremi(const std::vector<PuntoTestata>& pol, PuntoTestata& p1, PuntoTestata& p2)
{
    double minE = 0, maxE = 0, minN = 0, maxN = 0;
    for (std::size_t i = 0; i < pol.size(); ++i) {
        if (i == 0 || pol[i].E < minE)
            minE = pol[i].E;
        if (i == 0 || pol[i].E > maxE)
            maxE = pol[i].E;
        if (i == 0 || pol[i].N < minN)
            minN = pol[i].N;
        if (i == 0 || pol[i].N > maxN)
            maxN = pol[i].N;
    }
    // D, the diagonal of the polygon's box, is the same for every row of a plan, so candidate
    // piles, counted from the stretched start, stand abreast from row to row.
    const double D = Distanza2D(minE, minN, maxE, maxN);
    const double phi = TrovaAngolo(p1.E, p1.N, p2.E, p2.N);
    const PuntoTestata P = p1;
    p1 = piu(P, -D, std::cos(phi), std::sin(phi));
    p2 = piu(P, D, std::cos(phi), std::sin(phi));
}

bool Aggiusta2Estremi(const std::vector<PuntoTestata>& pol, PuntoTestata& p1, PuntoTestata& p2)
{
    const double dx = p2.E - p1.E;
    const double dy = p2.N - p1.N;
    const double ld = std::hypot(dx, dy);
    if (!(ld > 1e-12))
        return false;
    PuntoTestata trovati[2];
    int n = 0;
    for (std::size_t i = 0; i < pol.size() && n < 2; ++i) {
        const PuntoTestata& v = pol[i];
        const PuntoTestata& u = pol[(i + 1) % pol.size()];
        const double ex = u.E - v.E;
        const double ey = u.N - v.N;
        const double le = std::hypot(ex, ey);
        const double den = croceP(dx, dy, ex, ey);
        // An edge parallel to the line (or of no length) is not crossed.
        if (!(le > 1e-12) || std::fabs(den) <= 1e-12 * ld * le)
            continue;
        // t is the cut's place along the edge, found by putting v + t * (u - v) on the line. For
        // the line (30,0) to (30,10) and the edge (0,0) to (100,0), den is -1000, the numerator
        // -300, t 0.3 and the cut (30,0).
        const double t = croceP(v.E - p1.E, v.N - p1.N, dx, dy) / den;
        // Half-open: the edge's start belongs to it, its end to the next.
        if (!(t >= -1e-12) || t >= 1.0 - 1e-12)
            continue;
        trovati[n++] = {v.E + t * ex, v.N + t * ey};
    }
    if (n < 2)
        return false;
    // Written only on success. The cuts stand in the order of the polygon's edges, which may run
    // against A to B.
    p1 = trovati[0];
    p2 = trovati[1];
    return true;
}

// s1 and s2 carry the candidates, one every Lung from s1; p1 and p2 bound where a pile is
// accepted. With head lines the first pair is the stretched row and the second its cuts; in the
// grid the pairs coincide.
void SalvaCerchio(std::vector<EntPPali>& pali, std::int32_t Fila, std::int32_t& PointCode, PuntoTestata p1,
                  PuntoTestata p2, PuntoTestata s1, PuntoTestata s2, double Lung, double Disl, double Quota,
                  const TPunti& A)
{
    if (!(Lung > 0.0))
        return;
    const double n = std::nearbyint(Distanza2D(s1.E, s1.N, s2.E, s2.N) / Lung);
    if (!std::isfinite(n) || n < 0)
        return;
    const double psi = TrovaAngolo(s1.E, s1.N, s2.E, s2.N);
    const double ux = std::cos(psi), uy = std::sin(psi);
    const double minE = std::min(p1.E, p2.E) - kTolleranzaBox, maxE = std::max(p1.E, p2.E) + kTolleranzaBox;
    const double minN = std::min(p1.N, p2.N) - kTolleranzaBox, maxN = std::max(p1.N, p2.N) + kTolleranzaBox;
    // Only candidates between the box's corners can be accepted: start a
    // step before the nearer one, end a step after the farther.
    const double t1 = ((p1.E - s1.E) * ux + (p1.N - s1.N) * uy) / Lung;
    const double t2 = ((p2.E - s1.E) * ux + (p2.N - s1.N) * uy) / Lung;
    // With steps of 2 m and cuts at 11 m and 20 m from s1, t1 is 5.5 and t2 10: j runs from 4 to
    // 11, if n allows, and 6 to 10 are accepted, the last thanks to the margin.
    const double jlo = std::max(0.0, std::floor(std::min(t1, t2)) - 1.0);
    const double jhi = std::min(n, std::ceil(std::max(t1, t2)) + 1.0);
    std::int32_t accettati = 0;
    for (double j = jlo; j <= jhi; j += 1.0) {
        const double e = s1.E + j * Lung * ux;
        const double nn = s1.N + j * Lung * uy;
        if (!(e > minE && e < maxE && nn > minN && nn < maxN))
            continue;
        EntPPali p;
        p.Numero = static_cast<std::int32_t>(pali.size()) + 1;
        p.Fila = Fila;
        // The number follows the position j, not the count accepted: with PointCode 0, the pile at
        // j 12 is number 13. In the grid, a first field of five piles leaves PointCode at 5, so
        // the row's next field starts at 6.
        p.Palo = PointCode + static_cast<std::int32_t>(j) + 1;
        p.Est = e;
        p.Nord = nn;
        p.Quota = Quota + j * Disl;
        p.Raggio = kDimCerchioPali;
        p.DistAP = Distanza2D(A.Est, A.Nord, e, nn);
        pali.push_back(std::move(p));
        ++accettati;
    }
    PointCode += accettati;
}

EsitoPianoPali VKModPiantaPaliCreaFileNuove(TWork& w, const ParametriPianoPali& p)
{
    const auto ok = [](double v) { return std::isfinite(v) && v >= kSpaziaturaMinimaPali; };
    if (!ok(p.DistFile) || !ok(p.DistPali))
        return EsitoPianoPali::SpaziaturaNonValida;
    const TPunti A = w.ModPtA;
    const TPunti B = w.ModPtB;
    const double distAB = Distanza2D(A.Est, A.Nord, B.Est, B.Nord);
    const double dq = B.Quota - A.Quota;
    const double Larg = p.DistFile;
    double Lung = p.DistPali;
    // Here DistPali is measured along the slope and Lung is its horizontal part: A to B 40 m with
    // a rise of 30 m and a spacing of 5 m give 5 * 40 / 50 = 4, and Disl, the rise per pile, is 3.
    if (p.QuotaPali == 1 && distAB > 1e-7)
        Lung = p.DistPali * distAB / std::sqrt(distAB * distAB + dq * dq);
    const double Disl = distAB > 1e-7 ? Lung * dq / distAB : 0.0;
    const double th = TrovaAngolo(A.Est, A.Nord, B.Est, B.Nord);
    const double ux = std::cos(th), uy = std::sin(th);
    const double sxX = -uy, sxY = ux; // to the left of A -> B
    const PuntoTestata a{A.Est, A.Nord}, b{B.Est, B.Nord};

    std::vector<TFile> sx, dx; // left rows in the order they go to the front
    std::vector<EntPPali> pali;
    std::vector<PuntoTestata> poligono; // the head lines as laid (T2 turned)
    const std::size_t base = w.LstPPali.size();
    // SalvaCerchio numbers from 1 within the new list; with 120 piles already in the job, the
    // first new one becomes 121.
    auto numeroDa = [&](EntPPali& q) { q.Numero += static_cast<std::int32_t>(base); };

    if (p.Testata == 1) {
        const std::vector<PuntoTestata> pol = PoligonoTestate(w.Punti_ABPPali);
        // The rows that can cut the polygon, and their piles, bound the
        // plan before anything is laid.
        double minL = 0.0, maxL = 0.0, minE = pol[0].E, maxE = pol[0].E, minN = pol[0].N, maxN = pol[0].N;
        for (const PuntoTestata& v : pol) {
            const double l = (v.E - a.E) * sxX + (v.N - a.N) * sxY;
            minL = std::min(minL, l);
            maxL = std::max(maxL, l);
            minE = std::min(minE, v.E);
            maxE = std::max(maxE, v.E);
            minN = std::min(minN, v.N);
            maxN = std::max(maxN, v.N);
        }
        // minL and maxL start at 0, so A's own row counts. A polygon from -30 to 60 m with rows 5
        // m apart gives 90 / 5 + 2 = 20. The pile estimate takes the box diagonal for every row
        // and so runs high; the exact count is checked in lato.
        const double righeMax = (maxL - minL) / Larg + 2.0;
        const double paliRiga = Distanza2D(minE, minN, maxE, maxN) / Lung + 2.0;
        if (!std::isfinite(righeMax) || !std::isfinite(paliRiga) ||
            righeMax > static_cast<double>(kFileMassimePiano) ||
            righeMax * paliRiga > 4.0 * static_cast<double>(kPaliMassimiPiano))
            return EsitoPianoPali::TroppoGrande;
        std::int32_t sinistro = VKModPtABTRovaNuovoNomeFila(w.LFile, false, false);
        std::int32_t destro = VKModPtABTRovaNuovoNomeFila(w.LFile, true, false);
        // Lays rows to one side until one no longer cuts the polygon twice; false means a limit
        // was passed. p1 and p2 stay unstretched, since each row is stretched afresh from them.
        auto lato = [&](PuntoTestata p1, PuntoTestata p2, double verso, std::vector<TFile>& righe,
                        std::int32_t& numero, std::int32_t passo) {
            for (;;) {
                PuntoTestata e1 = p1, e2 = p2;
                Trova2Estremi(pol, e1, e2);
                PuntoTestata c1 = e1, c2 = e2;
                if (!Aggiusta2Estremi(pol, c1, c2))
                    return true;
                if (sx.size() + dx.size() >= kFileMassimePiano)
                    return false;
                // Only the stretch between the cuts can take piles.
                if (Distanza2D(c1.E, c1.N, c2.E, c2.N) / Lung > static_cast<double>(kPaliMassimiPiano))
                    return false;
                righe.push_back(CreaFilaAB(w.Campitor, numero, 0, c1.E, c1.N, c2.E, c2.N));
                std::int32_t codice = 0;
                SalvaCerchio(pali, numero, codice, c1, c2, e1, e2, Lung, 0.0, A.Quota, A);
                if (pali.size() > kPaliMassimiPiano)
                    return false;
                numero += passo;
                p1 = piu(p1, Larg * verso, sxX, sxY);
                p2 = piu(p2, Larg * verso, sxX, sxY);
            }
        };
        // The left side starts on the row through A and the right side one row over, so that row
        // is laid once.
        if (!lato(a, b, 1.0, sx, sinistro, -1) ||
            !lato(piu(a, -Larg, sxX, sxY), piu(b, -Larg, sxX, sxY), -1.0, dx, destro, 1))
            return EsitoPianoPali::TroppoGrande;
        poligono = pol;
    } else {
        const double NC = std::max<std::int32_t>(p.NumCampi, 1);
        const double DC = p.DistCampi;
        // A FileSx of 0 still means the row through A; a negative one drops it. Two rows on each
        // side make 5, and with PaliAv 10, PaliIn 3 and 2 fields that is 5 * 2 * 13 = 130 piles.
        // Counting in double keeps large settings from overflowing.
        const double righe = (p.FileSx >= 0 ? static_cast<double>(p.FileSx) + 1.0 : 0.0) +
                             std::max(0.0, static_cast<double>(p.FileDx));
        const double perCampo = static_cast<double>(std::max(p.PaliAv, 0)) + std::max(p.PaliIn, 0);
        if (righe * NC > static_cast<double>(kFileMassimePiano) ||
            righe * NC * perCampo > static_cast<double>(kPaliMassimiPiano))
            return EsitoPianoPali::TroppoGrande;
        const double N = static_cast<double>(p.PaliAv) + p.PaliIn - 1;
        auto fila = [&](double scosta, std::int32_t numero, std::vector<TFile>& dove) {
            const PuntoTestata s = piu(a, scosta, sxX, sxY);
            std::int32_t codice = 0;
            // A is the first of the PaliAv piles. With PaliIn 3, PaliAv 10 and Lung 2 the field
            // runs from -6 to 18 m: N is 12 steps, 13 piles. With DC 5 the next field starts at 23
            // m, 14.5 steps on, and the height changes by as many Disl.
            PuntoTestata inizio = piu(s, -p.PaliIn * Lung, ux, uy);
            PuntoTestata fine = piu(s, (p.PaliAv - 1) * Lung, ux, uy);
            double quota = A.Quota - p.PaliIn * Disl;
            for (std::int32_t c = 0; c < static_cast<std::int32_t>(NC); ++c) {
                if (c > 0) {
                    inizio = piu(fine, DC, ux, uy);
                    fine = piu(inizio, N * Lung, ux, uy);
                    quota += (N + DC / Lung) * Disl;
                }
                dove.push_back(CreaFilaAB(w.Campitor, numero, 0, inizio.E, inizio.N, fine.E, fine.N));
                SalvaCerchio(pali, numero, codice, inizio, fine, inizio, fine, Lung, Disl, quota, A);
            }
        };
        for (std::int32_t k = 0; k <= p.FileSx; ++k)
            fila(k * Larg, -k, sx);
        for (std::int32_t k = 1; k <= p.FileDx; ++k)
            fila(-k * Larg, k, dx);
    }

    // Into the job whole; the head lines kept as the polygon they make, so
    // the drawing and the job file show it without a crossing.
    for (std::size_t i = 0; i < poligono.size() && i < w.Punti_ABPPali.size(); ++i)
        w.Punti_ABPPali[i] = {poligono[i].E, poligono[i].N};
    // Rows go from far left to far right: for a grid with two rows a side -2, -1, 0, then the rows
    // the job had, then 1, 2.
    std::vector<TFile> file;
    file.reserve(sx.size() + w.LFile.size() + dx.size());
    file.insert(file.end(), sx.rbegin(), sx.rend());
    file.insert(file.end(), std::make_move_iterator(w.LFile.begin()), std::make_move_iterator(w.LFile.end()));
    file.insert(file.end(), std::make_move_iterator(dx.begin()), std::make_move_iterator(dx.end()));
    w.LFile = std::move(file);
    for (EntPPali& q : pali)
        numeroDa(q);
    w.LstPPali.insert(w.LstPPali.end(), std::make_move_iterator(pali.begin()), std::make_move_iterator(pali.end()));
    // Nearest to A first, equal distances in their old order. Numero was given before the sort, so
    // it does not tell the place in the list.
    std::stable_sort(w.LstPPali.begin(), w.LstPPali.end(),
                     [](const EntPPali& x, const EntPPali& y) { return x.DistAP < y.DistAP; });
    return EsitoPianoPali::Fatto;
}

namespace {

struct SpostamentoPali {
    double Offset = 0.0;
    double mx = 0.0;
    double my = 0.0;
};

SpostamentoPali spostamentoPali(const TWork& w, const ParametriOffsetPali& p)
{
    const double th = TrovaAngolo(w.ModPtA.Est, w.ModPtA.Nord, w.ModPtB.Est, w.ModPtB.Nord);
    // Driving from B towards A turns the sign, so the same setting shifts the plan to the same
    // side as seen from the machine.
    const double Offset = IsSimilarDirectionR(p.DirCorrente, th) ? p.OffSetLarg : -p.OffSetLarg;
    double L = p.OffsetPaliDX ? Offset : 0.0;
    double V = p.OffsetPaliDX ? 0.0 : Offset;
    if (!w.OffSetBlock) {
        double fe = 0.0, fn = 0.0;
        // fe, fn lies abreast of A on the work point's own line. With A (0,0), rows due north and
        // the work point (2,7) it is (2,0): L is 2, V is 7, and OffsetColloc 2 brings A onto the
        // work point. With 0 or 1 the other part keeps the plain step.
        if (IntersezRetteA(w.ModPtA.Est, w.ModPtA.Nord, th + kPiPiano / 2, p.EstLav, p.NordLav, th, fe, fn)) {
            if (p.OffsetColloc == 0 || p.OffsetColloc == 2) {
                const double d = Distanza2D(fe, fn, w.ModPtA.Est, w.ModPtA.Nord);
                L = IsSimilarDirectionR(TrovaAngolo(fe, fn, w.ModPtA.Est, w.ModPtA.Nord), AngCheckRad(th + kPiPiano / 2))
                        ? d
                        : -d;
            }
            if (p.OffsetColloc == 1 || p.OffsetColloc == 2) {
                const double d = Distanza2D(p.EstLav, p.NordLav, fe, fn);
                V = IsSimilarDirectionR(TrovaAngolo(fe, fn, p.EstLav, p.NordLav), th) ? d : -d;
            }
        }
    }
    // L counts to the right of A to B and V along it: with rows due north, L 0.3 alone gives mx
    // 0.3 and my 0.
    return {Offset, L * std::sin(th) + V * std::cos(th), -L * std::cos(th) + V * std::sin(th)};
}

} // namespace

void AnteprimaOffsetPali(const TWork& w, const ParametriOffsetPali& p, CElemVK* oggetti)
{
    if (!oggetti)
        return;
    const SpostamentoPali sp = spostamentoPali(w, p);
    const double mx = sp.mx, my = sp.my;
    {
        // The old preview goes before the block is tested, so a blocked plan leaves none on the
        // map.
        oggetti->DelAllObjsByType(tipo_ogg::Offset);
        oggetti->DelAllObjsByType(tipo_ogg::OffPnt);
        if (w.OffSetBlock)
            return;
        for (const TFile& f : w.LFile)
            oggetti->AddObjLine(tipo_ogg::Offset, f.PT1.Est + mx, f.PT1.Nord + my, 0, f.PT2.Est + mx, f.PT2.Nord + my,
                                0, 3, 0, tipo_ogg::ColOffset, 180);
        for (const EntPPali& q : w.LstPPali) {
            const double e = q.Est + mx, n = q.Nord + my;
            if (Distanza2D(p.EstLav, p.NordLav, e, n) < kRaggioAnteprima)
                oggetti->AddObjPoint(tipo_ogg::OffPnt, e, n, 0, 3, 0, tipo_ogg::ColOffset, 180);
        }
    }
}

void VKModPiantaPaliRicalcolaFile(TWork& w, bool Anteprima, const ParametriOffsetPali& p, CElemVK* oggetti)
{
    if (Anteprima) {
        AnteprimaOffsetPali(w, p, oggetti);
        return;
    }
    const auto [Offset, mx, my] = spostamentoPali(w, p);
    // The block holds only the rows; piles, A and B move in either case.
    if (!w.OffSetBlock)
        for (TFile& f : w.LFile) {
            f.PT1.Est += mx;
            f.PT1.Nord += my;
            f.PT2.Est += mx;
            f.PT2.Nord += my;
        }
    // DistAP needs no update for piles measured from this A, as both move by the same vector.
    for (EntPPali& q : w.LstPPali) {
        q.Est += mx;
        q.Nord += my;
    }
    w.OffSetDist += Offset;
    w.ModPtA.Est += mx;
    w.ModPtA.Nord += my;
    w.ModPtB.Est += mx;
    w.ModPtB.Nord += my;
}

} // namespace velkor
