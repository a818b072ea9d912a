// Worked ground under a section: the documented cases, and the grid index
// against the plain scan on a large random job that grows, changes and is
// replaced.
// labels: geometry

#include "guidance/passate_lavorate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace velkor {
namespace {

constexpr double kE = 612345.0;
constexpr double kN = 5034567.0;

TPunti pt(double x, double y, double dirGon, std::int32_t fila = 1, const char* strips = "-2.000;2.000",
          std::int32_t fase = 1)
{
    TPunti p;
    p.Est = kE + x;
    p.Nord = kN + y;
    p.Dir = dirGon;
    p.Fila = fila;
    p.Fase = fase;
    p.LargAttStr = strips;
    return p;
}

// A pass heading east along y = 0 with the given points (x), 4 m wide.
std::unique_ptr<TWork> eastbound(std::initializer_list<double> xs)
{
    auto w = std::make_unique<TWork>();
    w->Agganciato = 100;
    for (double x : xs)
        w->LPunti.push_back(pt(x, 0, 100));
    return w;
}

// The indexed answer, checked against the scan on the way.
bool worked(const TWork* w, double x, double y, double speed)
{
    IndicePassate idx;
    const bool indexed = VKSezioneDentroPassata(idx, w, kE + x, kN + y, speed);
    EXPECT_EQ(indexed, VKSezioneDentroPassataScansione(w, kE + x, kN + y, speed));
    return indexed;
}

TEST(PassateLavorate, NewestSegmentCountsOnlyInReverse)
{
    auto w = eastbound({0, 10, 20});
    EXPECT_TRUE(worked(w.get(), 5, 1, 3.0));   // over the older segment
    EXPECT_FALSE(worked(w.get(), 15, 1, 3.0)); // only over the newest: not yet
    EXPECT_FALSE(worked(w.get(), 15, 1, 0.0)); // standing counts as forward
    EXPECT_TRUE(worked(w.get(), 15, 1, -2.0)); // reversing: it counts
    EXPECT_FALSE(worked(w.get(), 5, 2.5, 3.0)); // beside the strip
    EXPECT_FALSE(worked(w.get(), 25, 0, -2.0)); // beyond the track
}

TEST(PassateLavorate, RulesOfTheSegments)
{
    struct Case {
        const char* what;
        std::vector<TPunti> track;
        int agganciato;
        double x, y;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"not hooked", {pt(0, 0, 100), pt(10, 0, 100), pt(20, 0, 100)}, 0, 5, 0, false},
        {"hook attempt counts", {pt(0, 0, 100), pt(10, 0, 100), pt(20, 0, 100)}, 1, 5, 0, true},
        {"phase 0 at the segment's start", {pt(0, 0, 100, 1, "-2;2", 0), pt(10, 0, 100), pt(20, 0, 100)}, 100, 5, 0,
         false},
        {"phase 0 at its end only", {pt(0, 0, 100), pt(10, 0, 100, 1, "-2;2", 0), pt(20, 0, 100)}, 100, 5, 0, true},
        {"pass change", {pt(0, 0, 100, 1), pt(10, 0, 100, 2), pt(20, 0, 100, 2)}, 100, 5, 0, false},
        {"empty strip text", {pt(0, 0, 100, 1, ""), pt(10, 0, 100), pt(20, 0, 100)}, 100, 5, 0, false},
        {"second strip", {pt(0, 0, 100, 1, "-3;-1#1;3"), pt(10, 0, 100), pt(20, 0, 100)}, 100, 5, 2, true},
        {"between the strips", {pt(0, 0, 100, 1, "-3;-1#1;3"), pt(10, 0, 100), pt(20, 0, 100)}, 100, 5, 0, false},
        {"left strip (north of an eastbound pass)", {pt(0, 0, 100, 1, "-3;-1"), pt(10, 0, 100), pt(20, 0, 100)}, 100,
         5, 2, true},
        {"the strips of the segment's start at both ends",
         {pt(0, 0, 100, 1, "-2;2"), pt(10, 0, 100, 1, "-8;8"), pt(20, 0, 100)}, 100, 9, 5, false},
        // Heading north at the start, east at the end: the strip's edges
        // cross and the quadrilateral is a bow-tie of two triangles.
        {"bow-tie lobe", {pt(0, 0, 0, 1, "-2;2"), pt(0, 1, 100), pt(20, 0, 100)}, 100, -0.5, 0.3, true},
        {"bow-tie waist", {pt(0, 0, 0, 1, "-2;2"), pt(0, 1, 100), pt(20, 0, 100)}, 100, 0.6, 1.7, false},
        {"standing still", {pt(0, 0, 100), pt(0, 0, 100), pt(20, 0, 100)}, 100, 0, 0.5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TWork w;
        w.Agganciato = c.agganciato;
        for (const TPunti& p : c.track)
            w.LPunti.push_back(p);
        EXPECT_EQ(worked(&w, c.x, c.y, 1.0), c.expected);
    }
    EXPECT_FALSE(worked(nullptr, 0, 0, 1.0));
}

// Consecutive quadrilaterals share an edge; a point on it belongs to one of
// them, so the treated ground has no seams.
TEST(PassateLavorate, NoSeamsAlongATrack)
{
    auto w = std::make_unique<TWork>();
    w->Agganciato = 100;
    for (int i = 0; i < 60; ++i) {
        const double a = i * 0.05; // a gentle left curve
        w->LPunti.push_back(pt(40 * std::sin(a), 40 * (1 - std::cos(a)), 100 - a * 200 / std::numbers::pi));
    }
    IndicePassate idx;
    for (int i = 1; i < 57; ++i) {
        const TPunti& p = w->LPunti[i];
        EXPECT_TRUE(VKSezioneDentroPassata(idx, w.get(), p.Est, p.Nord, 1.0)) << i;
    }
}

// ---------------------------------------------------------------------------
// Index against scan

struct RandomJob {
    std::mt19937 rng;
    double x = 0, y = 0, dir = 100;
    std::int32_t fila = 1;
    explicit RandomJob(unsigned seed) : rng(seed) {}

    TPunti next()
    {
        static const char* strips[] = {"-2.000;2.000", "-9.000;-3.000#1.500;9.000", "-0.500;0.500", "",
                                       "4;4",          "-12.000;12.000",             "x;y",          "-6;0#0;6"};
        std::uniform_real_distribution<double> u(0, 1);
        const double r = u(rng);
        if (r < 0.01) { // a new pass somewhere else
            ++fila;
            x = u(rng) * 600 - 300;
            y = u(rng) * 600 - 300;
            dir = u(rng) * 400;
        } else if (r < 0.03) {
            dir += 100 + u(rng) * 100; // a sharp turn between two points
        } else {
            dir += (u(rng) - 0.5) * 8;
        }
        const double step = r < 0.05 ? 0.0 : u(rng) * 5; // standing now and then
        const double a = (100 - dir) * std::numbers::pi / 200;
        x += step * std::cos(a);
        y += step * std::sin(a);
        const int phase = u(rng) < 0.05 ? 0 : 1;
        return pt(x, y, dir, fila, strips[static_cast<int>(u(rng) * 8) % 8], phase);
    }
};

// Query points: anywhere, and right on the corners and edges of the
// quadrilaterals and on the recorded points, where the half-open rule
// decides.
std::vector<std::pair<double, double>> queries(const TWork& w, std::mt19937& rng, int n)
{
    std::vector<std::pair<double, double>> q;
    std::uniform_real_distribution<double> u(-320, 320);
    std::uniform_int_distribution<std::size_t> pick(0, w.LPunti.size() - 2);
    for (int i = 0; i < n; ++i) {
        const TPunti& a = w.LPunti[pick(rng)];
        const double k = a.Dir * std::numbers::pi / 200;
        const double rx = std::cos(k), ry = -std::sin(k);
        switch (i % 5) {
        case 0:
            q.push_back({kE + u(rng), kN + u(rng)});
            break;
        case 1:
            q.push_back({a.Est, a.Nord});
            break;
        case 2: // a strip edge at the point
            q.push_back({a.Est + 2.0 * rx, a.Nord + 2.0 * ry});
            break;
        case 3:
            q.push_back({a.Est - 9.0 * rx, a.Nord - 9.0 * ry});
            break;
        default: // near the point
            q.push_back({a.Est + (u(rng) / 40), a.Nord + (u(rng) / 40)});
        }
    }
    return q;
}

void compareAll(IndicePassate& idx, const TWork& w, std::mt19937& rng, int n, int& trues, int& total)
{
    for (const auto& [x, y] : queries(w, rng, n)) {
        for (double speed : {1.0, -1.0}) {
            const bool scan = VKSezioneDentroPassataScansione(&w, x, y, speed);
            const bool indexed = VKSezioneDentroPassata(idx, &w, x, y, speed);
            if (scan != indexed)
                ADD_FAILURE() << "at (" << x - kE << ", " << y - kN << ") speed " << speed << ": scan " << scan
                              << ", index " << indexed;
            trues += scan;
            ++total;
        }
    }
}

TEST(PassateLavorate, IndexAnswersAsThePlainScan)
{
    struct Run {
        double cell;
        int batch; // points appended between query rounds
    };
    for (const Run run : {Run{10.0, 5000}, Run{3.0, 1500}}) {
        SCOPED_TRACE(run.cell);
        RandomJob gen(2024);
        std::mt19937 rng(7);
        IndicePassate idx(run.cell);
        auto work = std::make_unique<TWork>();
        work->Agganciato = 100;
        int trues = 0, total = 0;

        // Growing: the index follows the appends.
        for (int step = 0; step < 4; ++step) {
            for (int i = 0; i < run.batch; ++i)
                work->LPunti.push_back(gen.next());
            compareAll(idx, *work, rng, 60, trues, total);
        }
        EXPECT_EQ(idx.PuntiIndicizzati(), work->LPunti.size());

        // A point in the middle changes pass, another its strips, one at
        // the end its heading: the index rebuilds from the first of them.
        const std::size_t n = work->LPunti.size();
        work->LPunti.Modifica(n / 3).Fila = 999;
        work->LPunti.Modifica(n / 2).LargAttStr = "-30;30";
        work->LPunti.Modifica(n - 2).Dir += 50;
        compareAll(idx, *work, rng, 60, trues, total);
        // A change that leaves the predicate's inputs alone keeps the index.
        const std::size_t quads = idx.Quadrilateri();
        work->LPunti.Modifica(100).Nota = "MappeDiResa_1_2_3";
        compareAll(idx, *work, rng, 20, trues, total);
        EXPECT_EQ(idx.Quadrilateri(), quads);

        // Another job, then the same one emptied and refilled.
        auto other = std::make_unique<TWork>();
        other->Agganciato = 100;
        RandomJob gen2(99);
        for (int i = 0; i < 3000; ++i)
            other->LPunti.push_back(gen2.next());
        compareAll(idx, *other, rng, 60, trues, total);
        other->LPunti.Svuota();
        for (int i = 0; i < 2000; ++i)
            other->LPunti.push_back(gen.next());
        compareAll(idx, *other, rng, 60, trues, total);
        EXPECT_EQ(idx.PuntiIndicizzati(), 2000u);

        // Both answers occur often enough for the comparison to mean something.
        EXPECT_GT(trues, total / 10);
        EXPECT_LT(trues, total * 9 / 10);
    }
}

// Bad positions do not break the grid: a jump of 100 km and a strip of a
// kilometre are kept aside and still tested.
TEST(PassateLavorate, HugeQuadrilateralsStayFindable)
{
    TWork w;
    w.Agganciato = 100;
    w.LPunti.push_back(pt(0, 0, 100, 1, "-500;500"));
    w.LPunti.push_back(pt(100000, 0, 100, 1, "-500;500"));
    w.LPunti.push_back(pt(100010, 0, 100));
    w.LPunti.push_back(pt(100020, 0, std::nan("")));
    w.LPunti.push_back(pt(100030, 0, 100));
    IndicePassate idx;
    for (double x : {50000.0, 3.0, 99999.0, 100015.0, 100025.0, -5.0})
        for (double y : {0.0, 400.0, -499.0, 600.0}) {
            SCOPED_TRACE(testing::Message() << x << ", " << y);
            EXPECT_EQ(VKSezioneDentroPassata(idx, &w, kE + x, kN + y, 1.0),
                      VKSezioneDentroPassataScansione(&w, kE + x, kN + y, 1.0));
        }
    EXPECT_TRUE(VKSezioneDentroPassata(idx, &w, kE + 50000, kN + 400, 1.0));
    EXPECT_FALSE(VKSezioneDentroPassata(idx, &w, std::nan(""), kN, 1.0));
}

} // namespace
} // namespace velkor
