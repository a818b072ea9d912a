// Turn curves between passes (the two worked examples, continuity,
// the same turn in every orientation, push-out, fit to the machine, what the
// construction gives for passes closer than twice the turning radius), the
// unhook curve, and the crossings of a line with the field contour against
// Boost.Geometry.
// labels: geometry

#include "guidance/curve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "core/funzioni_math.h"
#include "guidance/poligoni.h"
#include "support/poligoni_casuali.h"

namespace velkor {
namespace {

namespace bg = boost::geometry;
using BPt = bg::model::d2::point_xy<double>;
using BLine = bg::model::linestring<BPt>;
using BMultiPt = bg::model::multi_point<BPt>;
using test::P;

constexpr double kPi = std::numbers::pi;
constexpr double kE = 612345.0;
constexpr double kN = 5034567.0;

TFile pass(double x1, double y1, double x2, double y2, int num = 0)
{
    TFile f;
    f.Num = num;
    f.PT1.Est = x1;
    f.PT1.Nord = y1;
    f.PT2.Est = x2;
    f.PT2.Nord = y2;
    return f;
}

// Two passes heading north, the second D to the east and Ho further north;
// the turn starts at the north end of the first. In the turn's own frame
// (y along the headland direction, x across) a point (x, y) is the plane
// point (ox + x, oy + 100 + y).
struct Turn {
    TWork work;
    ContestoCurva ctx;
    double ox;
    double oy;
    Turn(double D, double Ho, double raggio, double ox_ = kE, double oy_ = kN) : ox(ox_), oy(oy_)
    {
        work.LFile = {pass(ox, oy, ox, oy + 100, 1), pass(ox + D, oy + Ho, ox + D, oy + 100 + Ho, 2)};
        ctx.RaggioSM = raggio;
        ctx.DirTrattore = kPi / 2;
        ctx.EstGPSCentro = ox;
        ctx.NordGPSCentro = oy + 99;
    }
    std::vector<P> build(int posTrac = 0, double prolunga = 0)
    {
        std::vector<TPunti> pts;
        EXPECT_TRUE(VKTrovaCurva(work, 0, 1, posTrac, pts, prolunga, ox, oy + 100, ctx));
        std::vector<P> local;
        for (const TPunti& p : pts)
            local.push_back({p.Est - ox, p.Nord - oy - 100});
        return local;
    }
};

double largestGap(const std::vector<P>& c)
{
    double g = 0;
    for (std::size_t i = 1; i < c.size(); ++i)
        g = std::max(g, std::hypot(c[i].x - c[i - 1].x, c[i].y - c[i - 1].y));
    return g;
}

// Largest change of direction between consecutive chords. Where two arcs
// meet, a point can fall a hair from the next one; chords shorter than a
// micrometre carry no direction and are passed over.
double largestTurn(const std::vector<P>& c)
{
    double t = 0;
    bool have = false;
    double prev = 0;
    for (std::size_t i = 1; i < c.size(); ++i) {
        if (std::hypot(c[i].x - c[i - 1].x, c[i].y - c[i - 1].y) < 1e-6)
            continue;
        const double a = std::atan2(c[i].y - c[i - 1].y, c[i].x - c[i - 1].x);
        if (have) {
            double d = std::fabs(a - prev);
            d = std::min(d, 2 * kPi - d);
            t = std::max(t, d);
        }
        prev = a;
        have = true;
    }
    return t;
}

bool near(P a, P b, double tol = 1e-6)
{
    return std::hypot(a.x - b.x, a.y - b.y) < tol;
}

TEST(Curve, SemicircleWhenThePassesAreTwiceTheRadiusApart)
{
    // D 6, Ho 0, least radius 2: R = 3, a semicircle from S to E.
    Turn t(6, 0, 2);
    const std::vector<P> c = t.build();
    ASSERT_GE(c.size(), 30u);
    EXPECT_TRUE(near(c.front(), {0, 0}));
    EXPECT_TRUE(near(c.back(), {6, 0}));
    for (const P& p : c)
        EXPECT_NEAR(std::hypot(p.x - 3, p.y), 3.0, 1e-6);
    EXPECT_NEAR(std::max_element(c.begin(), c.end(), [](P a, P b) { return a.y < b.y; })->y, 3.0, 1e-6);
    EXPECT_LE(largestGap(c), 3 * kPi / 32 + 1e-6);
}

TEST(Curve, SecondArcClosesTheTurn)
{
    // D 6, Ho 2, least radius 2.5: R = 2.5, r2 = 5, α1 = atan(3/4). From E
    // around (3.5, 2) up to (3.5, 4.5), on to the tangent point (2, 4), then
    // around (5, 0) down to S.
    Turn t(6, 2, 2.5);
    const std::vector<P> c = t.build();
    ASSERT_GE(c.size(), 20u);
    EXPECT_TRUE(near(c.front(), {6, 2}));
    EXPECT_TRUE(near(c.back(), {0, 0}));
    bool top = false;
    bool secondArc = false;
    for (const P& p : c) {
        const bool onFirst = std::fabs(std::hypot(p.x - 3.5, p.y - 2) - 2.5) < 1e-6;
        const bool onSecond = std::fabs(std::hypot(p.x - 5, p.y) - 5) < 1e-6;
        EXPECT_TRUE(onFirst || onSecond) << p.x << ", " << p.y;
        top = top || near(p, {3.5, 4.5});
        secondArc = secondArc || (onSecond && !onFirst);
        if (onFirst && !near(p, {0, 0})) {
            EXPECT_GE(p.x, 2.0 - 1e-6); // the first arc stops at the tangent point
        }
    }
    EXPECT_TRUE(top);
    EXPECT_TRUE(secondArc);
    EXPECT_LE(largestGap(c), 5 * kPi / 32 + 1e-6);
    EXPECT_LE(largestTurn(c), kPi / 32 + 1e-6);
}

// Wherever the passes are more than twice the radius apart (the radius the
// construction takes below D/2),
// consecutive points are no farther apart than the larger radius's π/32 arc
// and the direction turns by at most π/32 between chords: no jump, no
// corner. The second radius is that of the circle through S tangent to the
// first arc.
TEST(Curve, ContinuousForPassesWiderThanTheTurn)
{
    int checked = 0;
    for (double raggio : {1.0, 2.0, 3.5, 5.0})
        for (double D = 2 * raggio + 0.5; D < 40; D += 2.7)
            for (double Ho : {-12.0, -5.0, -1.0, 0.0, 0.3, 3.0, 9.0}) {
                SCOPED_TRACE(testing::Message() << "R " << raggio << " D " << D << " Ho " << Ho);
                double R = std::fabs(D - std::fabs(Ho)) / 2;
                if (R < raggio || R > D / 2)
                    R = raggio;
                if (D - 2 * R < 1e-9 && Ho != 0)
                    continue; // half the distance with staggered passes: see the jumps below
                const double h = std::fabs(Ho);
                const double r2 = D - 2 * R < 1e-9 ? R : ((D - R) * (D - R) + h * h - R * R) / (2 * (D - 2 * R));
                Turn t(D, Ho, raggio);
                const std::vector<P> c = t.build();
                const P S{0, 0};
                const P E{D, Ho};
                EXPECT_TRUE(near(Ho > 0 ? c.back() : c.front(), S));
                EXPECT_TRUE(near(Ho > 0 ? c.front() : c.back(), E));
                EXPECT_LE(largestGap(c), std::max(R, r2) * 2 * std::sin(kPi / 64) + 1e-6);
                EXPECT_LE(largestTurn(c), kPi / 32 + 1e-6);
                for (const P& p : c)
                    EXPECT_GE(p.y, std::min(0.0, Ho) - 1e-6); // never into the field
                ++checked;
            }
    EXPECT_GT(checked, 200);
}

// The same turn laid in every direction is the same curve turned: the
// headland side and the pass ends do not depend on where east is. Both ends
// of the passes; the second pass is a hair askew, and some angles put the
// two pass directions on either side of east.
TEST(Curve, SameTurnInEveryOrientation)
{
    auto distanceToCurve = [](const std::vector<P>& c, P q) {
        double best = 1e9;
        for (std::size_t i = 1; i < c.size(); ++i)
            best = std::min(best, DistPSegmento(q.x, q.y, c[i - 1].x, c[i - 1].y, c[i].x, c[i].y));
        return best;
    };
    for (bool northEnd : {true, false}) {
        SCOPED_TRACE(northEnd ? "north end" : "south end");
        std::vector<P> base;
        std::vector<double> angles;
        for (int k = 0; k < 144; ++k)
            angles.push_back(k * 2 * kPi / 144 + 1e-3 * (k % 3));
        for (double e : {-1e-4, 1e-4})
            angles.insert(angles.end(), {kPi / 2 + e, 3 * kPi / 2 + e});
        for (std::size_t k = 0; k < angles.size(); ++k) {
            const double phi = angles[k];
            SCOPED_TRACE(phi);
            auto rot = [&](double x, double y) {
                return P{kE + x * std::cos(phi) - y * std::sin(phi), kN + x * std::sin(phi) + y * std::cos(phi)};
            };
            TWork w;
            const P a1 = rot(0, 0), b1 = rot(0, 100), a2 = rot(8.3, 3.1), b2 = rot(8.32, 103.1);
            w.LFile = {pass(a1.x, a1.y, b1.x, b1.y), pass(a2.x, a2.y, b2.x, b2.y)};
            ContestoCurva ctx;
            ctx.RaggioSM = 2.2;
            const P m = northEnd ? rot(0, 99) : rot(0, 1);
            ctx.EstGPSCentro = m.x;
            ctx.NordGPSCentro = m.y;
            ctx.DirTrattore = (northEnd ? kPi / 2 : -kPi / 2) + phi;
            const P start = northEnd ? b1 : a1;
            std::vector<TPunti> pts;
            ASSERT_TRUE(VKTrovaCurva(w, 0, 1, 0, pts, 0, start.x, start.y, ctx));
            std::vector<P> back; // turned back into the frame of phi = 0
            for (const TPunti& p : pts) {
                const double x = p.Est - kE, y = p.Nord - kN;
                back.push_back({x * std::cos(phi) + y * std::sin(phi), -x * std::sin(phi) + y * std::cos(phi)});
            }
            if (k == 0) {
                base = back;
                // Into the headland beyond the end, from pass 1 to pass 2.
                for (const P& q : base)
                    EXPECT_TRUE(northEnd ? q.y >= 100 - 1e-6 : q.y <= 3.1 + 1e-6);
                continue;
            }
            // Point for point but for an arc's last step, which the rounding
            // of its end angle may add or drop.
            EXPECT_LE(std::max(back.size(), base.size()) - std::min(back.size(), base.size()), 1u);
            EXPECT_TRUE(near(back.front(), base.front()));
            EXPECT_TRUE(near(back.back(), base.back()));
            for (const P& q : back)
                EXPECT_LT(distanceToCurve(base, q), 1e-6);
            for (const P& q : base)
                EXPECT_LT(distanceToCurve(back, q), 1e-6);
        }
    }
}

TEST(Curve, PushOutIntoTheHeadland)
{
    Turn t(6, 0, 2);
    const std::vector<P> plain = t.build();
    const std::vector<P> c = t.build(0, 2.5);
    ASSERT_EQ(c.size(), plain.size() + 2);
    EXPECT_TRUE(near(c.front(), {0, 0}));
    EXPECT_TRUE(near(c[1], {0, 2.5}));
    EXPECT_TRUE(near(c[c.size() - 2], {6, 2.5}));
    EXPECT_TRUE(near(c.back(), {6, 0}));
    for (std::size_t i = 1; i + 1 < c.size(); ++i)
        EXPECT_NEAR(c[i].y, plain[i - 1].y + 2.5, 1e-9);
}

TEST(Curve, StartEndChosenByTheStartPoint)
{
    // A start point equally far from both ends takes PT1: the turn is laid
    // beyond the south end.
    Turn t(6, 0, 2);
    std::vector<TPunti> pts;
    ASSERT_TRUE(VKTrovaCurva(t.work, 0, 1, 0, pts, 0, t.ox, t.oy + 50, t.ctx));
    ASSERT_FALSE(pts.empty());
    for (const TPunti& p : pts)
        EXPECT_LE(p.Nord, t.oy + 1e-6);
    EXPECT_NEAR(std::min_element(pts.begin(), pts.end(), [](auto& a, auto& b) { return a.Nord < b.Nord; })->Nord,
                t.oy - 3, 1e-6);
}

TEST(Curve, FittedToTheMachine)
{
    Turn t(6, 0, 2);
    t.ctx.EstGPSCentro = t.ox + 1;
    t.ctx.NordGPSCentro = t.oy + 101;
    std::vector<TPunti> pts;
    ASSERT_TRUE(VKTrovaCurva(t.work, 0, 1, 1, pts, 0, t.ox, t.oy + 100, t.ctx));
    double best = 1e9;
    for (std::size_t i = 1; i < pts.size(); ++i)
        best = std::min(best, DistPSegmento(t.ctx.EstGPSCentro, t.ctx.NordGPSCentro, pts[i - 1].Est, pts[i - 1].Nord,
                                            pts[i].Est, pts[i].Nord));
    EXPECT_LT(best, 1e-6); // the curve passes through the machine
}

// Passes closer than twice the least turning radius keep the construction:
// the radius stays the least one, the second arc gets a negative radius,
// swings beyond the second pass and into the field, and the curve jumps back
// to its end. Passes exactly twice the radius apart but staggered (the
// radius comes out as D/2 with Ho not 0) jump as well. These are the jumps
// it gives (the closing note quotes them); the curve still starts and ends
// at the two passes and holds no number that is not finite.
TEST(Curve, PassesCloserThanTwiceTheRadiusJump)
{
    struct Case {
        double D, Ho, R, jump;
    } const cases[] = {
        {3, 0, 5, 6.829}, {6, 0, 4, 8.871}, {4, 0, 2.5, 4.097}, {3, 0, 2, 4.436}, {3, 1, 2, 6.256}, {8, 8, 4, 8.392},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "D " << c.D << " R " << c.R);
        Turn t(c.D, c.Ho, c.R);
        const std::vector<P> curve = t.build();
        EXPECT_TRUE(near(c.Ho > 0 ? curve.back() : curve.front(), {0, 0}));
        EXPECT_TRUE(near(c.Ho > 0 ? curve.front() : curve.back(), {c.D, c.Ho}));
        for (const P& p : curve)
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
        EXPECT_NEAR(largestGap(curve), c.jump, 0.01);
    }
}

TEST(Curve, DegenerateInputsGiveFinitePoints)
{
    struct Case {
        double D, Ho, R;
    } const cases[] = {{0, 0, 2}, {0, 5, 2}, {6, 0, 0}, {6, 0, -3}, {6, 6, 3}, {1e-9, 0, 1}, {6, 0, 1e9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.D << " " << c.Ho << " " << c.R);
        Turn t(c.D, c.Ho, c.R);
        const std::vector<P> curve = t.build();
        EXPECT_FALSE(curve.empty());
        EXPECT_LE(curve.size(), 3u * kPassiMassimiArco + 4);
        for (const P& p : curve)
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    }
    Turn t(6, 0, 2);
    std::vector<TPunti> pts;
    EXPECT_FALSE(VKTrovaCurva(t.work, 0, 2, 0, pts, 0, 0, 0, t.ctx));
    EXPECT_FALSE(VKTrovaCurva(t.work, -1, 1, 0, pts, 0, 0, 0, t.ctx));
    EXPECT_TRUE(pts.empty());
}

TEST(Curve, UnhookCurve)
{
    auto job = [] {
        auto w = std::make_unique<TWork>();
        w->Modalita = 1;
        w->Campitor.LargMax = 6;
        w->LFile = {pass(kE, kN, kE, kN + 100, -1), pass(kE + 6, kN, kE + 6, kN + 100, -100000),
                    pass(kE + 12, kN, kE + 12, kN + 100, 1)};
        w->FilaCorr = 1;
        w->StatoAggancio = -1;
        return w;
    };
    ContestoCurva ctx;
    ctx.EstGPSCentro = kE + 9; // beside passes 1 and 2 (indexes), nearer than 6 m to the second
    ctx.NordGPSCentro = kN + 101;
    ctx.DirTrattore = kPi / 2;
    ctx.RaggioSM = 2;

    struct Case {
        const char* what;
        int modalita;
        int stato;
        const char* dxf;
        int pali;
        bool drawnCurve;
        std::size_t curves;
    } const cases[] = {
        {"unhook in the straight mode", 1, -1, "", 1, false, 1},
        {"hook: emptied only", 1, 1, "", 1, false, 0},
        {"curved AB mode", 2, -1, "", 1, false, 0},
        {"free passes", 4, -1, "", 1, false, 0},
        {"contour mode drawing its own curves", 3, -1, "", 1, true, 0},
        {"contour mode without", 3, -1, "", 1, false, 1},
        {"pile rows off", 6, -1, "", 0, false, 0},
        {"pile rows on", 8, -1, "", 1, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto w = job();
        w->Modalita = c.modalita;
        w->StatoAggancio = c.stato;
        w->FileDXFImportato = c.dxf;
        w->CurvaSgan.emplace_back(); // an old curve
        if (c.drawnCurve) {
            w->Curve.emplace_back();
            w->Curve.back().Disegna = true;
        }
        ctx.PiantaPaliPassate = c.pali;
        VKCalcolaCurvaScancio(*w, ctx);
        ASSERT_EQ(w->CurvaSgan.size(), c.curves);
        if (c.curves == 1) {
            // The first pass nearer than the width: pass 0 lies 9 m away,
            // pass 1 3 m, so the pair (1, 2) is taken.
            EXPECT_EQ(w->CurvaSgan[0].Pass1, -100000);
            EXPECT_EQ(w->CurvaSgan[0].Pass2, 1);
            EXPECT_FALSE(w->CurvaSgan[0].LPtCurva.empty());
        }
    }
    auto quiet = job();
    quiet->StatoAggancio = 0;
    quiet->CurvaSgan.emplace_back();
    VKCalcolaCurvaScancio(*quiet, ctx);
    EXPECT_EQ(quiet->CurvaSgan.size(), 1u); // nothing changed without a hook change
    auto dxf = job();
    dxf->FileDXFImportato = "field.dxf";
    dxf->CurvaSgan.emplace_back();
    VKCalcolaCurvaScancio(*dxf, ctx);
    EXPECT_EQ(dxf->CurvaSgan.size(), 1u);

    LavoroCorrente lavoro;
    VKCalcolaCurvaScancio(lavoro, ctx); // no job
    lavoro.Sostituisci(std::shared_ptr<TWork>(job().release()));
    VKCalcolaCurvaScancio(lavoro, ctx);
    EXPECT_EQ(lavoro.Leggi()->CurvaSgan.size(), 1u);
}

// ---------------------------------------------------------------------------
// Line against the contour

std::vector<TPunti> contour(const std::vector<P>& ring, double ox = 0, double oy = 0)
{
    std::vector<TPunti> c;
    for (const P& p : ring) {
        TPunti t;
        t.Est = p.x + ox;
        t.Nord = p.y + oy;
        c.push_back(t);
    }
    return c;
}

CPolig polygon(const std::vector<P>& ring, double ox = 0, double oy = 0)
{
    CPolig pol;
    for (const P& p : ring)
        pol.AddVertex(p.x + ox, p.y + oy, 0);
    pol.Check(0);
    return pol;
}

TEST(Curve, ContourCrossingsCases)
{
    const std::vector<P> square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const std::vector<P> triangle = {{0, 0}, {2, 0}, {1, 1}};
    struct Case {
        const char* what;
        const std::vector<P>* ring;
        P a, b;
        std::vector<P> expected; // sorted along the line
    } const cases[] = {
        {"through the middle", &square, {-1, 0.5}, {2, 0.5}, {{0, 0.5}, {1, 0.5}}},
        {"square diagonal: each corner once", &square, {-1, -1}, {2, 2}, {{0, 0}, {1, 1}}},
        {"the other diagonal, reversed", &square, {2, -1}, {-1, 2}, {{1, 0}, {0, 1}}},
        {"touching the apex from below", &triangle, {-5, 1}, {5, 1}, {}},
        {"touching the apex the other way", &triangle, {5, 1}, {-5, 1}, {}},
        {"along the base, the field on the left: both ends", &triangle, {-5, 0}, {5, 0}, {{0, 0}, {2, 0}}},
        {"along the base, the field on the right: nothing", &triangle, {5, 0}, {-5, 0}, {}},
        {"behind the first point", &square, {0.5, 0.5}, {0.5, 3}, {{0.5, 0}, {0.5, 1}}},
        {"missing the contour", &square, {-1, 5}, {5, 5}, {}},
    };
    for (double off : {0.0, 1.0}) {
        const double ox = off * kE;
        const double oy = off * kN;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << " at " << ox);
            std::vector<TPunti> out;
            TrovaIntersezioniCont(out, true, c.a.x + ox, c.a.y + oy, c.b.x + ox, c.b.y + oy, contour(*c.ring, ox, oy));
            ASSERT_EQ(out.size(), c.expected.size());
            for (std::size_t i = 0; i < out.size(); ++i) {
                EXPECT_NEAR(out[i].Est, c.expected[i].x + ox, 1e-6);
                EXPECT_NEAR(out[i].Nord, c.expected[i].y + oy, 1e-6);
            }
        }
    }
    std::vector<TPunti> out;
    TrovaIntersezioniCont(out, true, 0, 0, 0, 0, contour(square));
    EXPECT_TRUE(out.empty());
    TrovaIntersezioniCont(out, true, 0, 0, 1, 1, contour({{0, 0}}));
    EXPECT_TRUE(out.empty());
    // Sorted: Dir is the distance from the first point, negative behind it.
    TrovaIntersezioniCont(out, true, 0.5, 0.25, 0.5, 3, contour(square));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_NEAR(out[0].Dir, -0.25, 1e-9);
    EXPECT_NEAR(out[1].Dir, 0.75, 1e-9);
}

// Lines in general position against Boost's line-ring intersection, on
// random simple fields.
TEST(Curve, ContourCrossingsMatchBoost)
{
    std::mt19937 rng(31337);
    std::uniform_real_distribution<double> u(-120, 120);
    int compared = 0;
    for (int iter = 0; iter < 60; ++iter) {
        const std::vector<P> ring = test::randomSimplePolygon(rng, 6 + iter % 30, 100);
        BLine ls;
        for (const P& p : ring)
            ls.push_back(BPt(p.x, p.y));
        for (int k = 0; k < 40; ++k) {
            const P a{u(rng), u(rng)};
            const P b{u(rng), u(rng)};
            const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
            if (len < 1)
                continue;
            const BLine line{BPt(a.x - 1000 * dx / len, a.y - 1000 * dy / len),
                             BPt(b.x + 1000 * dx / len, b.y + 1000 * dy / len)};
            BMultiPt ref;
            bg::intersection(line, ls, ref);
            std::vector<TPunti> out;
            TrovaIntersezioniCont(out, false, a.x + kE, a.y + kN, b.x + kE, b.y + kN, contour(ring, kE, kN));
            ASSERT_EQ(out.size(), ref.size()) << "line " << iter << "/" << k;
            for (const BPt& r : ref) {
                const bool found = std::any_of(out.begin(), out.end(), [&](const TPunti& p) {
                    return std::hypot(p.Est - kE - r.x(), p.Nord - kN - r.y()) < 1e-6;
                });
                EXPECT_TRUE(found);
            }
            ++compared;
        }
    }
    EXPECT_GT(compared, 2000);
}

// Lines through vertices and along edges of lattice fields: the crossings,
// sorted along the line, pair up as (0, 1), (2, 3) … over the inside (or the
// border), and the stretches between pairs lie outside (or on the border).
TEST(Curve, ContourCrossingsPairUpThroughVertices)
{
    const std::vector<std::vector<P>> fields = {
        {{0, 0}, {4, 0}, {4, 1}, {2, 1}, {2, 3}, {4, 3}, {4, 4}, {0, 4}},        // a C: a bay on the right
        {{0, 0}, {2, 2}, {4, 0}, {4, 4}, {0, 4}},                                // a V-notch
        {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 0}, {3, 0}, {3, 2}, {0, 2}},        // comb
        {{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}},        // U
    };
    int lines = 0;
    for (const auto& f : fields) {
        for (double off : {0.0, 1.0}) {
            const double ox = off * kE, oy = off * kN;
            const CPolig pol = polygon(f, ox, oy);
            for (int dir = 0; dir < 8; ++dir)
                for (int c = -2; c <= 6; ++c) {
                    // Horizontal, vertical and diagonal lines through lattice
                    // points, in both senses.
                    const double dxs[] = {1, 0, 1, 1, -1, 0, -1, -1};
                    const double dys[] = {0, 1, 1, -1, 0, -1, -1, 1};
                    const P a = dir % 4 == 0 ? P{-10, double(c)} : dir % 4 == 1 ? P{double(c), -10} : P{double(c) - 10 * dxs[dir], -10 * dys[dir]};
                    const P b{a.x + dxs[dir], a.y + dys[dir]};
                    std::vector<TPunti> out;
                    TrovaIntersezioniCont(out, true, a.x + ox, a.y + oy, b.x + ox, b.y + oy, contour(f, ox, oy));
                    SCOPED_TRACE(testing::Message() << "line through (" << a.x << ", " << a.y << ") dir " << dir);
                    ASSERT_EQ(out.size() % 2, 0u);
                    for (std::size_t i = 0; i + 1 < out.size(); ++i) {
                        const double mx = (out[i].Est + out[i + 1].Est) / 2;
                        const double my = (out[i].Nord + out[i + 1].Nord) / 2;
                        const int in = pol.PntInside(mx, my, false);
                        if (i % 2 == 0)
                            EXPECT_NE(in, 0) << "pair " << i << " lies outside";
                        else
                            EXPECT_NE(in, 1) << "gap " << i << " lies inside";
                    }
                    ++lines;
                }
        }
    }
    EXPECT_GT(lines, 500);
}

} // namespace
} // namespace velkor
