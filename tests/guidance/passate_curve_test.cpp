// Curved passes and circles as geometry: the reference run, offsets checked
// against analytic oracles (concentric arcs, exact parallels) and against
// Boost.Geometry's point-to-line distance on a free-form curve, the "last"
// kind driven backwards, thinning, end extension, the top-up of both sides,
// the nearest-pass search with and without its box index, the end-of-pass
// rule, and the circles: centre from three points, radii, signed distance.
// labels: curve

#include "guidance/passate_curve.h"

#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <vector>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/linestring.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <gtest/gtest.h>

#include "core/funzioni_math.h"
#include "guidance/modo_ab.h"

namespace velkor {
namespace {

namespace bg = boost::geometry;
using PuntoBG = bg::model::d2::point_xy<double>;
using LineaBG = bg::model::linestring<PuntoBG>;

constexpr double kPi = std::numbers::pi;

TPunti punto(double e, double n, std::int32_t fila = kFilaRiferimento)
{
    TPunti p;
    p.Est = e;
    p.Nord = n;
    p.Fila = fila;
    return p;
}

// A job with a 6 m tool, A and B, and the reference pass.
std::unique_ptr<TWork> lavoro(int passRif, double ae, double an, double be, double bn)
{
    auto w = std::make_unique<TWork>();
    w->Modalita = 2;
    w->PassRifM2 = passRif;
    w->NLast = 2;
    w->Campitor.LargMax = 6.0;
    w->ModPtA = punto(ae, an);
    w->ModPtB = punto(be, bn);
    TFile rif = CreaFilaAB(w->Campitor, kFilaRiferimento, 1, ae, an, be, bn);
    w->LFile.push_back(rif);
    return w;
}

// Track points along f(t), t from 0 to 1 in `n` steps.
void traccia(TWork& w, int n, std::int32_t fila, const std::function<TPunti(double)>& f)
{
    for (int i = 0; i <= n; ++i) {
        TPunti p = f(static_cast<double>(i) / n);
        p.Fila = fila;
        w.LPunti.push_back(p);
    }
}

ParametriPassateCurve parametri(int estensione, int n = 3)
{
    ParametriPassateCurve p;
    p.NFilePredette = n;
    p.Pass_ExtensionMode = estensione;
    p.PrecOttimizzaPass = 1.0;
    p.DimFileProlunga = 1000.0;
    p.PrecPtDistMin = 0.2;
    return p;
}

const TFile& fila(const TWork& w, std::int32_t num)
{
    const int i = VKModPtABTrovaIndiceFila(w, num);
    EXPECT_GE(i, 0) << "pass " << num;
    return w.LFile.at(static_cast<std::size_t>(std::max(i, 0)));
}

std::vector<std::int32_t> numeri(const TWork& w)
{
    std::vector<std::int32_t> v;
    for (const TFile& f : w.LFile)
        v.push_back(f.Num);
    return v;
}

// A counter-clockwise arc of radius 100 around the origin, driven north
// along x ~ 100 (A at -0.5 rad, B at +0.5 rad).
std::unique_ptr<TWork> arco(int passRif)
{
    const double R = 100.0;
    auto w = lavoro(passRif, R * std::cos(-0.5), R * std::sin(-0.5), R * std::cos(0.5), R * std::sin(0.5));
    traccia(*w, 200, kFilaRiferimento, [R](double t) {
        const double a = -0.5 + t;
        return punto(R * std::cos(a), R * std::sin(a));
    });
    return w;
}

TEST(PassateCurve, ArcOffsetsAreConcentricArcsOneWidthApart)
{
    for (int estensione : {0, 3}) {
        auto w = arco(0);
        ASSERT_EQ(ApplicaFileNuove(*w, CalcolaFileNuoveCurve(*w, parametri(estensione))), 6);
        EXPECT_EQ(numeri(*w), (std::vector<std::int32_t>{-3, -2, -1, kFilaRiferimento, 1, 2, 3}));
        // Driving counter-clockwise, the left is towards the centre.
        for (const auto& [num, raggio] : std::vector<std::pair<int, double>>{
                 {-1, 94.0}, {-2, 88.0}, {-3, 82.0}, {1, 106.0}, {2, 112.0}, {3, 118.0}}) {
            const TFile& f = fila(*w, num);
            ASSERT_GE(f.LPtPrg.size(), 60u);
            // The extended ends leave the circle; everything between stays on it.
            const std::size_t da = estensione == 0 ? 0 : 1;
            for (std::size_t k = da; k + da < f.LPtPrg.size(); ++k)
                EXPECT_NEAR(std::hypot(f.LPtPrg[k].Est, f.LPtPrg[k].Nord), raggio, 2e-3)
                    << "pass " << num << " point " << k;
            // Stored from the A side (south) to the B side (north).
            EXPECT_LT(f.LPtPrg.front().Nord, f.LPtPrg.back().Nord);
        }
        EXPECT_DOUBLE_EQ(w->SumOffSetSx, 18.0);
        EXPECT_DOUBLE_EQ(w->SumOffSetDx, 18.0);
    }
}

TEST(PassateCurve, StraightReferenceGivesExactParallels)
{
    const double dir = 0.7; // any heading
    auto w = lavoro(0, 0, 0, 150 * std::cos(dir), 150 * std::sin(dir));
    traccia(*w, 300, kFilaRiferimento, [dir](double t) { return punto(150 * t * std::cos(dir), 150 * t * std::sin(dir)); });
    ApplicaFileNuove(*w, CalcolaFileNuoveCurve(*w, parametri(0)));
    const double bx = w->ModPtB.Est, by = w->ModPtB.Nord;
    for (int num : {-3, -2, -1, 1, 2, 3}) {
        const TFile& f = fila(*w, num);
        for (const TPunti& p : f.LPtPrg) {
            EXPECT_NEAR(DistPRetta(p.Est, p.Nord, 0, 0, bx, by), 6.0 * std::abs(num), 1e-9);
            // Left of A-B is counter-clockwise from it: a positive cross product.
            const double croce = bx * p.Nord - by * p.Est;
            EXPECT_EQ(croce > 0, num < 0) << "pass " << num;
        }
    }
}

TEST(PassateCurve, FreeFormOffsetAgreesWithBoostGeometryDistance)
{
    // A headland-like curve: a gentle S with a bend, 0.4 m between points.
    auto w = lavoro(1, 0, 0, 0, 0);
    const auto curva = [](double t) {
        const double y = 200.0 * t;
        return punto(12.0 * std::sin(y / 40.0) + 0.002 * y * y, y);
    };
    traccia(*w, 500, kFilaRiferimento, curva);
    w->ModPtB = punto(curva(1.0).Est, curva(1.0).Nord);
    ApplicaFileNuove(*w, CalcolaFileNuoveCurve(*w, parametri(0)));
    LineaBG rif;
    for (const TPunti& p : w->LPunti)
        bg::append(rif, PuntoBG(p.Est, p.Nord));
    // The outer offsets follow the curve at their distance, away from the
    // ends where the offset of a bend can be nearer another part.
    for (int num : {-2, -1, 1, 2}) {
        const TFile& f = fila(*w, num);
        for (std::size_t k = 5; k + 5 < f.LPtPrg.size(); ++k) {
            const double d = bg::distance(PuntoBG(f.LPtPrg[k].Est, f.LPtPrg[k].Nord), rif);
            EXPECT_NEAR(d, 6.0 * std::abs(num), 0.02) << "pass " << num << " point " << k;
        }
    }
    // Every pass of the list is done in the "last" kind.
    EXPECT_EQ(fila(*w, kFilaRiferimento).Fatta, 1);
}

// A reference A (0,0) to B (0,100) and pass 1 (x = 6) driven back south.
std::unique_ptr<TWork> ultimaAlContrario(int puntiFila1)
{
    auto w = lavoro(1, 0, 0, 0, 100);
    traccia(*w, 200, kFilaRiferimento, [](double t) { return punto(0, 100 * t); });
    TFile f1 = CreaFilaAB(w->Campitor, 1, 0, 6, 0, 6, 100);
    w->LFile.push_back(f1);
    traccia(*w, puntiFila1, 1, [](double t) { return punto(6, 100 - 100 * t); });
    return w;
}

TEST(PassateCurve, LastKindDrivenFromBToAKeepsTheAToBSense)
{
    auto w = ultimaAlContrario(200);
    ApplicaFileNuove(*w, CalcolaFileNuoveCurve(*w, parametri(0)));
    EXPECT_EQ(numeri(*w), (std::vector<std::int32_t>{-2, -1, kFilaRiferimento, 1, 2, 3}));
    for (const TFile& f : w->LFile) {
        if (f.Num == kFilaRiferimento || f.Num == 1) {
            EXPECT_EQ(f.Fatta, 1) << "pass " << f.Num;
        }
    }
    // Left of A-B (west) of the pass just driven, one and two widths out.
    for (const auto& [num, est] : std::vector<std::pair<int, double>>{{-1, 0.0}, {-2, -6.0}, {2, 12.0}, {3, 18.0}}) {
        const TFile& f = fila(*w, num);
        EXPECT_EQ(f.Fatta, 0);
        for (const TPunti& p : f.LPtPrg)
            EXPECT_NEAR(p.Est, est, 1e-9) << "pass " << num;
        EXPECT_NEAR(f.LPtPrg.front().Nord, 0.0, 1e-9);
        EXPECT_NEAR(f.LPtPrg.back().Nord, 100.0, 1e-9);
        EXPECT_NEAR(f.PT1.Nord, 0.0, 1e-9);
        EXPECT_NEAR(f.PT2.Nord, 100.0, 1e-9);
    }
}

TEST(PassateCurve, ShortLastRunKeepsItsPointsAndMakesNoPass)
{
    auto w = ultimaAlContrario(8); // 9 positions
    const std::size_t punti = w->LPunti.size();
    const FileNuove n = CalcolaFileNuoveCurve(*w, parametri(0));
    EXPECT_FALSE(n.Generate);
    EXPECT_EQ(ApplicaFileNuove(*w, n), 0);
    EXPECT_EQ(w->LPunti.size(), punti);
    EXPECT_EQ(w->LFile.size(), 2u);
    EXPECT_EQ(w->LFile[1].Fatta, 0);
}

TEST(PassateCurve, ReferenceRunEdges)
{
    EstremiFila e;
    auto w = lavoro(0, 0, 0, 0, 10);
    EXPECT_TRUE(VKModCurvABTrovaPTEstremiFila(*w, kFilaRiferimento, 1.0, e)) << "no track";
    traccia(*w, 2, 7, [](double t) { return punto(0, 10 * t); });
    EXPECT_TRUE(VKModCurvABTrovaPTEstremiFila(*w, kFilaRiferimento, 1.0, e)) << "no point of the pass";
    EXPECT_TRUE(VKModCurvABTrovaPTEstremiFila(*w, 7, 1.0, e)) << "too few points";
    // Only the first run of a pass counts.
    traccia(*w, 20, 5, [](double t) { return punto(0, 20 * t); });
    traccia(*w, 3, 6, [](double t) { return punto(1, 20 * t); });
    traccia(*w, 20, 5, [](double t) { return punto(2, 20 * t); });
    ASSERT_FALSE(VKModCurvABTrovaPTEstremiFila(*w, 5, 1.0, e));
    EXPECT_EQ(e.Primo, 3);
    EXPECT_EQ(e.Secondo, 4);
    EXPECT_EQ(e.Ultimo, 23);
    EXPECT_EQ(e.Penult, 22);
}

TEST(PassateCurve, ThinningKeepsTheLastPoint)
{
    auto w = lavoro(0, 0, 0, 0, 100.1);
    traccia(*w, 334, kFilaRiferimento, [](double t) { return punto(0, 100.2 * t); }); // 0.3 m apart
    ApplicaFileNuove(*w, CalcolaFileNuoveCurve(*w, parametri(0, 1)));
    const std::vector<TPunti>& P = fila(*w, 1).LPtPrg;
    ASSERT_GE(P.size(), 3u);
    for (std::size_t k = 0; k + 2 < P.size(); ++k)
        EXPECT_GE(P[k + 1].Nord - P[k].Nord, 1.0 - 1e-9) << k;
    EXPECT_NEAR(P.back().Nord, 100.2, 1e-9);
}

TEST(PassateCurve, EndExtensionModes)
{
    struct Caso {
        int modo;
        double prolunga;
        double inizio, fine; // northing of the new ends of pass 1
    };
    // The reference runs north from 0 to 100, its used points 1 m apart.
    const Caso casi[] = {
        {0, 1000, 0, 100},   {1, 1000, -1000, 1100}, {2, 1000, -1000, 1100},
        {3, 1000, -997, 1097}, // past the last three points
        {3, 0, 3, 97},          // a DXF job: onto the anchors
        {1, 0, 0, 100},
    };
    for (const Caso& c : casi) {
        auto w = lavoro(0, 0, 0, 0, 100);
        traccia(*w, 200, kFilaRiferimento, [](double t) { return punto(0, 100 * t); });
        ParametriPassateCurve p = parametri(c.modo, 1);
        p.DimFileProlunga = c.prolunga;
        ApplicaFileNuove(*w, CalcolaFileNuoveCurve(*w, p));
        const TFile& f = fila(*w, 1);
        EXPECT_NEAR(f.LPtPrg.front().Nord, c.inizio, 1e-9) << "mode " << c.modo << " x " << c.prolunga;
        EXPECT_NEAR(f.LPtPrg.back().Nord, c.fine, 1e-9) << "mode " << c.modo << " x " << c.prolunga;
        EXPECT_NEAR(f.LPtPrg.front().Est, 6.0, 1e-9);
        EXPECT_NEAR(f.LPtPrg.back().Est, 6.0, 1e-9);
        // The pass's ends are those of the offset track.
        EXPECT_NEAR(f.PT1.Nord, 0.0, 1e-9);
        EXPECT_NEAR(f.PT2.Nord, 100.0, 1e-9);
    }
}

TEST(PassateCurve, FirstKindTopsUpBothSidesAtEachPassEnd)
{
    auto w = arco(0);
    ApplicaFileNuove(*w, CalcolaFileNuoveCurve(*w, parametri(0)));
    // A pass end with no new pass done adds nothing on either side.
    EXPECT_EQ(ApplicaFileNuove(*w, CalcolaFileNuoveCurve(*w, parametri(0))), 0);
    // The innermost open pass on the left done: one more beyond the last.
    w->LFile[2].Fatta = 1; // pass -1
    ASSERT_EQ(ApplicaFileNuove(*w, CalcolaFileNuoveCurve(*w, parametri(0))), 1);
    EXPECT_EQ(w->LFile.front().Num, -4);
    EXPECT_NEAR(std::hypot(w->LFile.front().LPtPrg[50].Est, w->LFile.front().LPtPrg[50].Nord), 76.0, 2e-3);
    EXPECT_DOUBLE_EQ(w->SumOffSetSx, 24.0);
    EXPECT_DOUBLE_EQ(w->SumOffSetDx, 18.0);
}

// Ten S-shaped passes 6 m apart, 1 m between points.
std::unique_ptr<TWork> diecipassate(double lunghezza)
{
    auto w = lavoro(1, 0, 0, 0, lunghezza);
    w->LFile.clear();
    for (int k = 0; k < 10; ++k) {
        TFile f;
        f.Num = k + 1;
        for (double y = 0; y <= lunghezza; y += 1.0)
            f.LPtPrg.push_back(punto(6.0 * k + 15.0 * std::sin(y / 60.0), y));
        f.PT1 = f.LPtPrg.front();
        f.PT2 = f.LPtPrg.back();
        w->LFile.push_back(f);
    }
    return w;
}

TEST(PassateCurve, NearestPassWithTheBoxIndexIsTheFullScan)
{
    auto w = diecipassate(1000);
    w->LFile[3].Fatta = 1;
    IndiceFileCurve indice;
    EXPECT_TRUE(indice.Superato(*w));
    indice.Costruisci(*w);
    EXPECT_FALSE(indice.Superato(*w));
    std::mt19937 rng(26);
    std::uniform_real_distribution<double> ex(-40.0, 110.0), ny(-50.0, 1050.0);
    for (int i = 0; i < 800; ++i) {
        const double E = ex(rng), N = ny(rng);
        for (bool solo : {false, true}) {
            int i1 = -1, p1 = 0, i2 = -1, p2 = 0;
            const double d1 = VKModCurvABFilaVicina(*w, E, N, solo, i1, p1);
            const double d2 = VKModCurvABFilaVicina(*w, E, N, solo, i2, p2, &indice);
            ASSERT_EQ(i1, i2) << E << " " << N;
            ASSERT_EQ(d1, d2);
            ASSERT_EQ(p1, p2);
            if (solo) {
                ASSERT_NE(i1, 3);
            }
        }
    }
    // A pass list that changed is noticed.
    w->LFile[5].LPtPrg.push_back(punto(0, 2000));
    EXPECT_TRUE(indice.Superato(*w));
}

TEST(PassateCurve, NearestPassTiesAndEmptyPasses)
{
    auto w = lavoro(1, 0, 0, 0, 10);
    w->LFile.clear();
    for (double e : {-3.0, 3.0}) {
        TFile f;
        f.Num = e < 0 ? -1 : 1;
        f.LPtPrg = {punto(e, 0), punto(e, 10)};
        f.PT1 = f.LPtPrg.front();
        f.PT2 = f.LPtPrg.back();
        w->LFile.push_back(f);
    }
    TFile vuota;
    vuota.Num = 9; // one point: never found
    vuota.LPtPrg = {punto(0, 5)};
    w->LFile.insert(w->LFile.begin(), vuota);
    int ind = -1, p = 0;
    EXPECT_DOUBLE_EQ(VKModCurvABFilaVicina(*w, 0, 2, false, ind, p), 3.0);
    EXPECT_EQ(ind, 1);
    EXPECT_EQ(p, 1);
    w->LFile[1].Fatta = w->LFile[2].Fatta = 1;
    EXPECT_DOUBLE_EQ(VKModCurvABFilaVicina(*w, 0, 2, true, ind, p), -1.0);
    EXPECT_EQ(ind, -1);
}

TEST(PassateCurve, PointOnAPassTakesTheSegmentAlongTheTravel)
{
    auto w = lavoro(1, 0, 0, 100, 0);
    TFile f;
    f.Num = 4;
    f.LPtPrg = {punto(0, 0), punto(50, 0), punto(100, 10)};
    w->LFile.push_back(f);
    double x = 0, y = 0, dir = 9;
    EXPECT_DOUBLE_EQ(VKModCurvABPuntoDiFilaVicina(*w, 4, 20, 2, 0.0, 1000, x, y, dir), 2.0);
    EXPECT_DOUBLE_EQ(x, 20.0);
    EXPECT_DOUBLE_EQ(y, 0.0);
    EXPECT_DOUBLE_EQ(dir, 0.0); // east, along the pass
    VKModCurvABPuntoDiFilaVicina(*w, 4, 20, -2, kPi, 1000, x, y, dir);
    EXPECT_DOUBLE_EQ(dir, kPi); // west, against it
    x = y = 7;
    EXPECT_DOUBLE_EQ(VKModCurvABPuntoDiFilaVicina(*w, 5, 20, 2, 0.0, 1000, x, y, dir), -1.0);
    EXPECT_EQ(dir, 0.0);
    EXPECT_EQ(x, 7.0);
}

TEST(PassateCurve, LeavingAPassPastEitherEnd)
{
    TFile dritta;
    dritta.LPtPrg = {punto(0, 0), punto(0, 50), punto(0, 100)};
    EXPECT_FALSE(OltreEstremiFilaCurva(dritta, 0, 50));
    EXPECT_FALSE(OltreEstremiFilaCurva(dritta, 0, 95));
    EXPECT_TRUE(OltreEstremiFilaCurva(dritta, 0, 101));
    EXPECT_TRUE(OltreEstremiFilaCurva(dritta, 0.5, -1));
    // A U-shaped headland pass whose ends are 8 m apart: 5 m into its first
    // leg it already counts as left behind (the rule compares with the
    // chord, not the length).
    TFile u;
    u.LPtPrg = {punto(0, 0), punto(0, 50), punto(8, 50), punto(8, 0)};
    EXPECT_TRUE(OltreEstremiFilaCurva(u, 0, 5));
    EXPECT_FALSE(OltreEstremiFilaCurva(u, 0, 25));
    // Nothing to follow ends the hook.
    EXPECT_TRUE(OltreEstremiFilaCurva(TFile{}, 0, 0));
}

TEST(PassateCurve, CircleCentreFromThreePoints)
{
    struct Caso {
        double x1, y1, x2, y2, x3, y3;
        bool ok;
        double xc, yc;
    };
    const Caso casi[] = {
        {15, 20, 10, 25, 5, 20, true, 10, 20},  // first and last share a north value
        {10, 25, 15, 20, 10, 15, true, 10, 20}, // first and last share an east value
        {0, 5, 5, 5, 3, 1, true, 2.5, 3.75},
        {500030, 5000000, 500000, 5000030, 499970, 5000000, true, 500000, 5000000},
        {0, 0, 1, 1, 2, 2, false, 0, 0}, // in a line
        {0, 0, 0, 0, 2, 3, false, 0, 0}, // two alike
    };
    for (const Caso& c : casi) {
        TPunti centro = punto(-1, -1);
        EXPECT_EQ(CentroCerchioAB(punto(c.x1, c.y1), punto(c.x2, c.y2), punto(c.x3, c.y3), centro), c.ok);
        if (c.ok) {
            EXPECT_NEAR(centro.Est, c.xc, 1e-6);
            EXPECT_NEAR(centro.Nord, c.yc, 1e-6);
        }
    }
}

TEST(PassateCurve, CirclesOneWidthApartAndNoneBelowTwoMetres)
{
    auto w = lavoro(2, 10, 0, 0, 10);
    w->SubModalita = kSubModalitaCerchi;
    w->Centro = punto(0, 0);
    w->Campitor.LargMax = 3.0;
    w->LFile.front().PT1 = punto(10, 0);
    traccia(*w, 10, kFilaRiferimento, [](double t) { return punto(10 * std::cos(t), 10 * std::sin(t)); });
    // The "first kind" settings do not matter to circles.
    ApplicaFileNuove(*w, CalcolaFileNuoveCurve(*w, parametri(3, 30)));
    EXPECT_EQ(numeri(*w), (std::vector<std::int32_t>{-2, -1, kFilaRiferimento, 1, 2, 3, 4, 5}));
    const double attesi[] = {4, 7, 10, 13, 16, 19, 22, 25};
    for (std::size_t i = 0; i < w->LFile.size(); ++i) {
        EXPECT_NEAR(w->LFile[i].CalcolaRaggio(w->Centro), attesi[i], 1e-9);
        EXPECT_NEAR(w->LFile[i].PT1.Nord, 0.0, 1e-9); // towards A from the centre
    }
    EXPECT_DOUBLE_EQ(w->SumOffSetSx, 6.0);
    EXPECT_DOUBLE_EQ(w->SumOffSetDx, 15.0);
}

TEST(PassateCurve, CircleDistanceIsSignedAndTheTangentFollowsTheTravel)
{
    auto w = lavoro(2, 10, 0, 0, 10);
    w->SubModalita = kSubModalitaCerchi;
    w->Centro = punto(100, 200);
    w->LFile.front().PT1 = punto(110, 200);
    double x = 0, y = 0, dir = 0;
    // East of the centre, heading north: counter-clockwise.
    EXPECT_NEAR(VKModCerchiABPuntoDiFilaVicina(*w, kFilaRiferimento, 111, 200, kPi / 2, x, y, dir), 1.0, 1e-9);
    EXPECT_NEAR(dir, kPi / 2, 1e-9);
    EXPECT_NEAR(x, 110, 1e-9);
    EXPECT_NEAR(VKModCerchiABPuntoDiFilaVicina(*w, kFilaRiferimento, 109, 200, 3 * kPi / 2, x, y, dir), -1.0, 1e-9);
    EXPECT_NEAR(dir, 3 * kPi / 2, 1e-9);
    EXPECT_FALSE(SensoOrarioCerchio(*w, 111, 200, kPi / 2));
    EXPECT_TRUE(SensoOrarioCerchio(*w, 111, 200, 3 * kPi / 2));
    int ind = -1, senso = -1;
    EXPECT_NEAR(VKModCerchiABFilaVicina(*w, 100, 190.5, 0.0, false, ind, senso), 0.5, 1e-9);
    EXPECT_EQ(ind, 0);
    EXPECT_EQ(senso, 0); // south of the centre heading east: counter-clockwise
}

} // namespace
} // namespace velkor
