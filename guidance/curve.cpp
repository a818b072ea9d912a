#include "guidance/curve.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>

#include "core/funzioni_math.h"
#include "core/log_errori.h"
#include "guidance/direzioni.h"
#include "guidance/funzioni_guida.h"

namespace velkor {

namespace {

constexpr double kPasso = std::numbers::pi / kDivisioniMezzoGiro;

struct Pt {
    double x = 0.0;
    double y = 0.0;
};

// Absolute difference of two directions, brought into [0, π]: directions on
// either side of east are close, not almost a full turn apart.
double angleBetween(double a, double b)
{
    const double d = AngCheckRad(a - b);
    return d > std::numbers::pi ? 2.0 * std::numbers::pi - d : d;
}

// One arc around (cx, cy): from angle a0 in steps of π/32 (upward or
// downward) while the angle stays below (above) `limite`, at most 100 steps;
// beyond that the arc is cut and the error logged.
void arc(std::vector<Pt>& pts, double cx, double cy, double r, double a0, double limite, bool upward,
         std::string_view riga)
{
    for (int k = 0;; ++k) {
        const double a = upward ? a0 + k * kPasso : a0 - k * kPasso;
        if (upward ? !(a < limite) : !(a > limite))
            return;
        if (k >= kPassiMassimiArco) {
            VKSalvaLOGErrori("VKTrovaCurva: ERROR Line " + std::string(riga));
            return;
        }
        pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
}

// The turn in its local frame (y along the headland direction, x to its
// right) between S = (0, 0) and E = (D, Ho), D >= 0: an arc of radius R and
// a second arc whose radius r2 closes the curve tangentially.
std::vector<Pt> localTurn(double D, double Ho, double raggioMinimo)
{
    // A radius of zero or less would turn every formula below into 0/0.
    const double RSterzMin = raggioMinimo > kGeometryTolerance ? raggioMinimo : kGeometryTolerance;
    double R = D > 0.0 ? std::fabs((1.0 - std::fabs(Ho) / D) * D / 2.0) : RSterzMin;
    if (!std::isfinite(R) || R < RSterzMin || R > D / 2.0)
        R = RSterzMin;

    const double a = D - R;
    const double b = R + std::fabs(Ho); // > 0
    const double delta = a != 0.0 ? std::atan(R / a) : std::numbers::pi / 2.0;
    const double lambda = std::atan(R / b);
    const double phi = std::numbers::pi / 2.0 - (delta + lambda);
    const double gammaP = std::numbers::pi / 2.0 - lambda;
    const double c = std::sqrt(R * R + a * a);
    const double v = std::sqrt(b * b + R * R);
    const double I = std::numbers::pi / 2.0 - phi / 2.0;
    const double t = std::tan(I) * (c - v) / (c + v); // c + v >= 2R > 0
    const double psi = I - std::atan(t);
    const double gamma = std::numbers::pi - psi - phi;
    const double thetaP = std::numbers::pi - gamma - gammaP;
    const double alpha2 = std::numbers::pi - 2.0 * thetaP;
    double alpha1 = std::numbers::pi / 2.0 - alpha2;
    const double s = std::sqrt(Ho * Ho + (D - 2.0 * R) * (D - 2.0 * R));
    const double sinAlpha2 = std::sin(alpha2);
    double r2 = sinAlpha2 != 0.0 ? R + s * std::sin(thetaP) / sinAlpha2 : R;
    if (!std::isfinite(r2) || !std::isfinite(alpha1)) {
        r2 = R;
        alpha1 = 0.0;
    }

    std::vector<Pt> pts;
    if (Ho > 0.0) {
        const Pt O1{D - R, Ho};
        const Pt O2{r2, 0.0};
        pts.push_back({D, Ho});
        arc(pts, O1.x, O1.y, R, kPasso, std::numbers::pi / 2.0, true, "1A");
        arc(pts, O1.x, O1.y, R, std::numbers::pi / 2.0, std::numbers::pi / 2.0 + alpha1, true, "2A");
        arc(pts, O2.x, O2.y, r2, std::numbers::pi / 2.0 + alpha1, std::numbers::pi, true, "3A");
        pts.push_back({0.0, 0.0});
    } else {
        const Pt O1{R, 0.0};
        const Pt O2{D - r2, Ho};
        pts.push_back({0.0, 0.0});
        arc(pts, O1.x, O1.y, R, std::numbers::pi - kPasso, std::numbers::pi / 2.0, false, "1B");
        arc(pts, O1.x, O1.y, R, std::numbers::pi / 2.0, std::numbers::pi / 2.0 - alpha1, false, "2B");
        arc(pts, O2.x, O2.y, r2, std::numbers::pi / 2.0 - alpha1, 0.0, false, "3B");
        pts.push_back({D, Ho});
    }
    return pts;
}

// Local to plane: the local x axis points along dirCurva − π/2, y along
// dirCurva.
Pt toPlane(Pt p, Pt origine, double dirCurva)
{
    const double beta = dirCurva - std::numbers::pi / 2.0;
    const double cb = std::cos(beta);
    const double sb = std::sin(beta);
    return {origine.x + p.x * cb - p.y * sb, origine.y + p.x * sb + p.y * cb};
}

void shiftToMachine(std::vector<Pt>& pts, Pt origine, double dirCurva, Pt macchina, double dirMacchina)
{
    double shift = 0.0;
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
        const Pt a = toPlane(pts[i], origine, dirCurva);
        const Pt b = toPlane(pts[i + 1], origine, dirCurva);
        double xi = 0.0;
        double yi = 0.0;
        if (!IntersezRettaSegmento(macchina.x, macchina.y, dirCurva, a.x, a.y, b.x, b.y, xi, yi))
            continue;
        shift = Distanza2D(macchina.x, macchina.y, xi, yi);
        if (std::cos(TrovaAngolo(macchina.x, macchina.y, xi, yi) - dirMacchina) > 0.0)
            shift = -shift;
        break;
    }
    for (Pt& p : pts)
        p.y += shift;
}

} // namespace

void AggPTCurva(std::vector<TPunti>& LCurva, double Est, double Nord)
{
    TPunti p;
    p.Est = Est;
    p.Nord = Nord;
    LCurva.push_back(std::move(p));
}

void CalcoloSpostamento(std::vector<TPunti>& LCurva, double xOrig, double yOrig, double dirCurva, double xMacchina,
                        double yMacchina, double dirMacchina)
{
    std::vector<Pt> pts;
    pts.reserve(LCurva.size());
    for (const TPunti& p : LCurva)
        pts.push_back({p.Est, p.Nord});
    shiftToMachine(pts, {xOrig, yOrig}, dirCurva, {xMacchina, yMacchina}, dirMacchina);
    for (std::size_t i = 0; i < pts.size(); ++i)
        LCurva[i].Nord = pts[i].y;
}

bool VKTrovaCurva(const TWork& Work, int Fila1, int Fila2, int PosTrac, std::vector<TPunti>& LCurva, double Prolunga,
                  double XInt, double YInt, const ContestoCurva& ctx)
{
    const int n = static_cast<int>(Work.LFile.size());
    if (Fila1 < 0 || Fila2 < 0 || Fila1 >= n || Fila2 >= n)
        return false;
    const TFile& pass1 = Work.LFile[static_cast<std::size_t>(Fila1)];
    const TFile& pass2 = Work.LFile[static_cast<std::size_t>(Fila2)];

    // 1. The machine.
    const Pt T{ctx.EstGPSCentro, ctx.NordGPSCentro};
    double angCorr = ctx.DirTrattore;

    // 2. The end of pass 1 where the turn starts; DirRts points out of the
    // pass into the headland.
    const TPunti& a1 = pass1.PT1;
    const TPunti& b1 = pass1.PT2;
    Pt F1;
    double dirRts = 0.0;
    double dirFila1 = 0.0;
    if (Distanza2D(XInt, YInt, a1.Est, a1.Nord) <= Distanza2D(XInt, YInt, b1.Est, b1.Nord)) {
        F1 = {a1.Est, a1.Nord};
        dirRts = TrovaAngolo(b1.Est, b1.Nord, a1.Est, a1.Nord);
        dirFila1 = TrovaAngolo(a1.Est, a1.Nord, b1.Est, b1.Nord);
    } else {
        F1 = {b1.Est, b1.Nord};
        dirRts = TrovaAngolo(a1.Est, a1.Nord, b1.Est, b1.Nord);
        dirFila1 = TrovaAngolo(b1.Est, b1.Nord, a1.Est, a1.Nord);
    }

    // 3. A machine across the pass heading towards its line turns round.
    if (std::fabs(std::sin(angCorr - dirFila1)) > std::numbers::pi / 10.0) {
        const double ax = T.x + std::cos(angCorr);
        const double ay = T.y + std::sin(angCorr);
        if (DistPRetta(ax, ay, a1.Est, a1.Nord, b1.Est, b1.Nord) < DistPRetta(T.x, T.y, a1.Est, a1.Nord, b1.Est, b1.Nord))
            angCorr += std::numbers::pi;
    }

    // 4. The matching end of pass 2: the same side of the field.
    const TPunti& a2 = pass2.PT1;
    const TPunti& b2 = pass2.PT2;
    const double dirFila2 = TrovaAngolo(a2.Est, a2.Nord, b2.Est, b2.Nord);
    Pt F2 = angleBetween(dirFila1, dirFila2) >= 0.5 ? Pt{b2.Est, b2.Nord} : Pt{a2.Est, a2.Nord};

    // 5. Fitted to the machine.
    if (PosTrac != 0) {
        if (std::cos(dirRts - angCorr) < 0.0)
            dirRts += std::numbers::pi;
        double xi = 0.0;
        double yi = 0.0;
        if (IntersezRetteA(F1.x, F1.y, dirRts, T.x, T.y, angCorr, xi, yi))
            F1 = {xi, yi};
        if (IntersezRetteA(F2.x, F2.y, dirRts, T.x, T.y, angCorr - std::numbers::pi / 2.0, xi, yi))
            F2 = {xi, yi};
        if (Distanza2D(T.x, T.y, F2.x, F2.y) < Distanza2D(T.x, T.y, F1.x, F1.y))
            F1 = T;
    }

    // 6. The curve runs from the end on the left to the one on the right.
    // The difference is not brought into one turn: a swap it asks for
    // wrongly makes D negative below, and the mirroring with the origin of
    // step 11 undoes it.
    bool swapped = false;
    const double u = dirRts - TrovaAngolo(F1.x, F1.y, F2.x, F2.y);
    if (u < 0.0 || u > std::numbers::pi) {
        std::swap(F1, F2);
        swapped = true;
    }

    // 7. Local frame.
    const double L = Distanza2D(F1.x, F1.y, F2.x, F2.y);
    const double theta = dirRts - TrovaAngolo(F1.x, F1.y, F2.x, F2.y);
    double Ho = std::cos(theta) * L;
    double D = std::sin(theta) * L;
    // Within the tolerance a run is straight across (cos(π/2) is not 0 in
    // floating point, and the sign of Ho picks the arcs' order).
    if (std::fabs(Ho) < kGeometryTolerance)
        Ho = 0.0;
    if (std::fabs(D) < kGeometryTolerance)
        D = 0.0;
    bool mirrored = false;
    if (D < 0.0) {
        D = -D;
        Ho = -Ho;
        mirrored = true;
    }

    // 8-10.
    std::vector<Pt> pts = localTurn(D, Ho, ctx.RaggioSM);

    // 11.
    const Pt origine = (swapped && mirrored) ? F2 : F1;

    // 12. Pushed into the headland with straight run-out and run-in.
    if (Prolunga > kGeometryTolerance && !pts.empty()) {
        const Pt first = pts.front();
        const Pt last = pts.back();
        for (Pt& p : pts)
            p.y += Prolunga;
        pts.insert(pts.begin(), first);
        pts.push_back(last);
    }

    // 13.
    if (PosTrac != 0)
        shiftToMachine(pts, origine, dirRts, T, angCorr);

    // 14.
    for (const Pt& p : pts) {
        const Pt q = toPlane(p, origine, dirRts);
        if (std::isfinite(q.x) && std::isfinite(q.y))
            AggPTCurva(LCurva, q.x, q.y);
    }
    return true;
}

void VKCalcolaCurvaScancio(TWork& Work, const ContestoCurva& ctx)
{
    if (VKModalitaDXFAttiva(&Work) || Work.StatoAggancio == 0)
        return;
    Work.CurvaSgan.clear();
    switch (Work.Modalita) {
    case 2:
    case 4:
        return;
    case 3:
        if (std::any_of(Work.Curve.begin(), Work.Curve.end(), [](const CCurva& c) { return c.Disegna; }))
            return;
        break;
    case 6:
    case 8:
        if (ctx.PiantaPaliPassate <= 0)
            return;
        break;
    default:
        break;
    }
    if (Work.StatoAggancio != -1)
        return;
    for (std::size_t p = 0; p + 1 < Work.LFile.size(); ++p) {
        const TFile& fp = Work.LFile[p];
        if (!(DistPRetta(ctx.EstGPSCentro, ctx.NordGPSCentro, fp.PT1.Est, fp.PT1.Nord, fp.PT2.Est, fp.PT2.Nord) <
              Work.Campitor.LargMax))
            continue;
        const std::size_t J = fp.Num == Work.FilaCorr ? p : p + 1;
        const std::size_t K = J == p ? p + 1 : p;
        std::vector<TPunti> punti;
        const TPunti& inizio = Work.LFile[J].PT1;
        VKTrovaCurva(Work, static_cast<int>(J), static_cast<int>(K), 1, punti, 0.0, inizio.Est, inizio.Nord, ctx);
        Work.CurvaSgan.emplace_back(fp.Num, Work.LFile[p + 1].Num, std::move(punti));
        return;
    }
}

void VKCalcolaCurvaScancio(LavoroCorrente& lavoro, const ContestoCurva& ctx)
{
    {
        JobReadLock hold(lavoro.Lock());
        const std::shared_ptr<TWork> w = lavoro.Work();
        if (!w || VKModalitaDXFAttiva(w.get()) || w->StatoAggancio == 0)
            return;
    }
    DrawPause pausa(lavoro.Lock());
    const std::shared_ptr<TWork> w = lavoro.Work();
    if (w)
        VKCalcolaCurvaScancio(*w, ctx);
}

namespace {

// Left (> 0) or right (< 0) of the directed line, relative to its first
// point; 0 on it.
double sideOf(double dx, double dy, double X1, double Y1, const TPunti& p)
{
    return dx * (p.Nord - Y1) - dy * (p.Est - X1);
}

} // namespace

void TrovaIntersezioniCont(std::vector<TPunti>& Lista, bool ordina, double X1, double Y1, double X2, double Y2,
                           const std::vector<TPunti>& contorno)
{
    Lista.clear();
    const double dx = X2 - X1;
    const double dy = Y2 - Y1;
    if (std::hypot(dx, dy) < kGeometryTolerance || contorno.size() < 2)
        return;

    const std::size_t n = contorno.size();
    std::vector<double> side(n);
    for (std::size_t i = 0; i < n; ++i)
        side[i] = sideOf(dx, dy, X1, Y1, contorno[i]);

    // Half-open: an edge crosses when exactly one end lies strictly left.
    struct Crossing {
        double x;
        double y;
    };
    std::vector<Crossing> found;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1 == n) ? 0 : i + 1;
        if ((side[i] > 0.0) == (side[j] > 0.0))
            continue;
        const TPunti& a = contorno[i];
        const TPunti& b = contorno[j];
        // side[i] != side[j] here; the crossing splits the edge by the side
        // values, relative to its first end.
        const double t = side[i] / (side[i] - side[j]);
        found.push_back({a.Est + t * (b.Est - a.Est), a.Nord + t * (b.Nord - a.Nord)});
    }

    // Crossings within the tolerance of each other: an odd group is one
    // crossing, an even group (a touch) none.
    std::vector<bool> used(found.size(), false);
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (used[i])
            continue;
        std::vector<std::size_t> group{i};
        for (std::size_t k = i + 1; k < found.size(); ++k)
            if (!used[k] && Distanza2D(found[i].x, found[i].y, found[k].x, found[k].y) < kGeometryTolerance)
                group.push_back(k);
        for (std::size_t k : group)
            used[k] = true;
        if (group.size() % 2 == 1) {
            TPunti p;
            p.Est = found[i].x;
            p.Nord = found[i].y;
            Lista.push_back(std::move(p));
        }
    }

    if (!ordina)
        return;
    const double d12 = Distanza2D(X1, Y1, X2, Y2);
    for (TPunti& p : Lista) {
        const double d1 = Distanza2D(X1, Y1, p.Est, p.Nord);
        const double d2 = Distanza2D(X2, Y2, p.Est, p.Nord);
        p.Dir = (d2 > d1 && d2 > d12) ? -d1 : d1;
    }
    std::stable_sort(Lista.begin(), Lista.end(), [](const TPunti& a, const TPunti& b) { return a.Dir < b.Dir; });
}

} // namespace velkor
