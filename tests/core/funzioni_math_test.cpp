#include "core/funzioni_math.h"

// Boost 1.74 pulls in some of its own deprecated headers; keep the build quiet.
#define BOOST_ALLOW_DEPRECATED_HEADERS
#include <boost/geometry.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iomanip>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace velkor {
namespace {

namespace bg = boost::geometry;

constexpr double kPi = std::numbers::pi;

struct Pt {
    double x;
    double y;
};

std::string describe(Pt p)
{
    return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
}

// ---------------------------------------------------------------------------
// Angles

TEST(FunzioniMath, TrovaAngoloOfEveryDirection)
{
    struct Case {
        Pt to;
        double expected;
    };
    const Case cases[] = {
        {{0, 5}, kPi / 2},        {{0, -5}, 3 * kPi / 2},   {{-5, 0}, kPi},
        {{5, -5}, 7 * kPi / 4},   {{0, 0}, 0.0},            {{5, 0}, 0.0},
        {{5, 5}, kPi / 4},        {{-5, 5}, 3 * kPi / 4},   {{-5, -5}, 5 * kPi / 4},
        {{5e-8, 5}, kPi / 2},     // |dx| below the tolerance: straight north
        {{-5e-8, -5}, 3 * kPi / 2},
        {{5e-8, 0}, 0.0},         // coincident within the tolerance
        {{-5, -1e-300}, kPi},     // a hair below west stays in 0..2π
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(describe(c.to));
        EXPECT_NEAR(TrovaAngolo(0, 0, c.to.x, c.to.y), c.expected, 1e-12);
        // The same vector anywhere in the plane.
        EXPECT_NEAR(TrovaAngolo(612345.5, 5034567.25, 612345.5 + c.to.x, 5034567.25 + c.to.y), c.expected, 1e-9);
    }
}

TEST(FunzioniMath, TrovaAngoloStaysInRange)
{
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> coord(-1000.0, 1000.0);
    for (int i = 0; i < 10000; ++i) {
        const double a = TrovaAngolo(coord(rng), coord(rng), coord(rng), coord(rng));
        ASSERT_GE(a, 0.0);
        ASSERT_LE(a, 2 * kPi);
    }
}

TEST(FunzioniMath, CalAzipOfEveryDirection)
{
    struct Case {
        Pt to;
        double expected;
    };
    const Case cases[] = {
        {{0, 5}, 0.0},          {{5, 0}, kPi / 2},      {{0, -5}, kPi},          {{-5, 0}, 3 * kPi / 2},
        {{0, 0}, 0.0},          {{5, 5}, kPi / 4},      {{5, -5}, 3 * kPi / 4},  {{-5, -5}, 5 * kPi / 4},
        {{-5, 5}, 7 * kPi / 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(describe(c.to));
        EXPECT_NEAR(Cal_Azip(0, 0, c.to.x, c.to.y), c.expected, 1e-12);
        EXPECT_NEAR(Cal_Azip(612345.5, 5034567.25, 612345.5 + c.to.x, 5034567.25 + c.to.y), c.expected, 1e-9);
    }
}

// The azimuth is the mathematical angle seen from the other axis.
TEST(FunzioniMath, CalAzipIsQuarterTurnMinusTrovaAngolo)
{
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> logMagnitude(-3.0, 3.0);
    std::uniform_real_distribution<double> offset(-1000.0, 1000.0);
    std::bernoulli_distribution negative(0.5);
    auto component = [&] {
        const double v = std::pow(10.0, logMagnitude(rng));
        return negative(rng) ? -v : v;
    };
    for (int i = 0; i < 20000; ++i) {
        const double x0 = 600000.0 + offset(rng);
        const double y0 = 5000000.0 + offset(rng);
        // Axis-parallel vectors too, where both routines take their special branches.
        double dx = component();
        double dy = component();
        if (i % 10 == 0)
            dx = 0.0;
        else if (i % 10 == 1)
            dy = 0.0;
        const double x1 = x0 + dx;
        const double y1 = y0 + dy;
        const double expected = std::remainder(kPi / 2 - TrovaAngolo(x0, y0, x1, y1), 2 * kPi);
        const double diff = std::remainder(Cal_Azip(x0, y0, x1, y1) - expected, 2 * kPi);
        ASSERT_NEAR(diff, 0.0, 1e-9) << "dx=" << dx << " dy=" << dy;
    }
}

TEST(FunzioniMath, SensoAngoliOrario)
{
    struct Case {
        double a;
        double b;
        bool clockwise;
    };
    const Case cases[] = {
        {0.1, 6.2, true},      // 0.183 rad clockwise across east
        {6.2, 0.1, false},     // the same turn the other way
        {1.0, 0.5, true},      {0.5, 1.0, false},
        {1.0, 1.0, false},     // no turn
        {0.0, kPi, false},     // exactly opposite: compared as they stand
        {kPi, 0.0, true},
        {3.0, 3.0 + kPi + 0.01, true}, // the long way round counter-clockwise is a short clockwise turn
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " -> " + std::to_string(c.b));
        EXPECT_EQ(SensoAngoliOrario(c.a, c.b), c.clockwise);
    }
}

// ---------------------------------------------------------------------------
// Distances

TEST(FunzioniMath, Distances)
{
    EXPECT_DOUBLE_EQ(Distanza2D(1, 1, 4, 5), 5.0);
    EXPECT_DOUBLE_EQ(Distanza2D(4, 5, 1, 1), 5.0);
    EXPECT_DOUBLE_EQ(Distanza2D(3, 3, 3, 3), 0.0);
    EXPECT_DOUBLE_EQ(Distanza3D(1, 1, 1, 2, 3, 3), 3.0);
    EXPECT_DOUBLE_EQ(Distanza3D(0, 0, 0, 0, 0, -7), 7.0);
}

TEST(FunzioniMath, DistPSegmentoAndDistPRetta)
{
    struct Case {
        Pt p;
        Pt a;
        Pt b;
        double toSegment;
        double toLine;
    };
    const Case cases[] = {
        {{5, 3}, {0, 0}, {10, 0}, 3.0, 3.0},
        {{12, 0}, {0, 0}, {10, 0}, 2.0, 0.0},           // beyond the end: the nearer end
        {{-3, 4}, {0, 0}, {10, 0}, 5.0, 4.0},
        {{5, 3}, {10, 0}, {0, 0}, 3.0, 3.0},            // reversed segment
        {{4, 4}, {0, 0}, {0, 10}, 4.0, 4.0},            // vertical segment
        {{-3, 14}, {0, 0}, {0, 10}, 5.0, 3.0},
        {{0, 0}, {-1, 1}, {1, -1}, 0.0, 0.0},           // on a diagonal
        {{2, 0}, {0, 0}, {1, 1}, std::sqrt(2.0), std::sqrt(2.0)},
        {{7, 7}, {7, 7}, {12, 3}, 0.0, 0.0},            // on an end point
        {{3, 4}, {0, 0}, {0, 0}, 5.0, 5.0},             // degenerate: the point itself
        {{3, 4}, {0, 0}, {5e-8, 5e-8}, 5.0, 5.0},       // coincident within the tolerance
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(describe(c.p) + " from " + describe(c.a) + "-" + describe(c.b));
        EXPECT_NEAR(DistPSegmento(c.p.x, c.p.y, c.a.x, c.a.y, c.b.x, c.b.y), c.toSegment, 1e-7);
        EXPECT_NEAR(DistPRetta(c.p.x, c.p.y, c.a.x, c.a.y, c.b.x, c.b.y), c.toLine, 1e-7);
    }
}

// ---------------------------------------------------------------------------
// Lines and segments

TEST(FunzioniMath, IntersezSegmentiR)
{
    struct Case {
        const char* what;
        Pt a, b, c, d;
        bool meets;
        Pt at;
    };
    const Case cases[] = {
        {"crossing", {0, 0}, {10, 10}, {0, 10}, {10, 0}, true, {5, 5}},
        {"shared end point", {0, 0}, {5, 5}, {5, 5}, {10, 0}, true, {5, 5}},
        {"end on the other's middle", {0, 0}, {10, 0}, {5, 0}, {5, 7}, true, {5, 0}},
        {"vertical and horizontal", {3, -1}, {3, 9}, {0, 2}, {8, 2}, true, {3, 2}},
        {"horizontal and vertical", {0, 2}, {8, 2}, {3, -1}, {3, 9}, true, {3, 2}},
        {"lines meet beyond segment 2", {0, 0}, {10, 10}, {0, 10}, {4, 6}, false, {}},
        {"lines meet beyond segment 1", {0, 0}, {4, 4}, {0, 10}, {10, 0}, false, {}},
        {"within the tolerance past an end", {0, 0}, {10, 0}, {10.00000005, -1}, {10.00000005, 1}, true,
         {10.00000005, 0}},
        {"just outside the tolerance", {0, 0}, {10, 0}, {10.000001, -1}, {10.000001, 1}, false, {}},
        {"parallel", {0, 0}, {10, 0}, {0, 1}, {10, 1}, false, {}},
        {"collinear overlapping", {0, 0}, {10, 0}, {5, 0}, {15, 0}, false, {}},
        {"collinear overlapping diagonal", {0, 0}, {10, 10}, {5, 5}, {15, 15}, false, {}},
        {"two vertical touching", {0, 0}, {0, 5}, {0, 5}, {0, 10}, false, {}},
        {"two vertical apart", {0, 0}, {0, 5}, {1, 0}, {1, 5}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        double xi = -1.0;
        double yi = -1.0;
        ASSERT_EQ(IntersezSegmentiR(c.a.x, c.a.y, c.b.x, c.b.y, c.c.x, c.c.y, c.d.x, c.d.y, xi, yi), c.meets);
        if (c.meets) {
            EXPECT_NEAR(xi, c.at.x, 1e-9);
            EXPECT_NEAR(yi, c.at.y, 1e-9);
        } else {
            // Failure leaves the out-parameters alone.
            EXPECT_EQ(xi, -1.0);
            EXPECT_EQ(yi, -1.0);
        }
    }
}

TEST(FunzioniMath, IntersezRettaSegmento)
{
    struct Case {
        const char* what;
        Pt p;
        double angle;
        Pt c, d;
        bool meets;
        Pt at;
    };
    const Case cases[] = {
        {"east through the segment", {0, 5}, 0.0, {3, 0}, {3, 10}, true, {3, 5}},
        {"passes beside the segment", {0, 5}, 0.0, {3, 6}, {3, 10}, false, {}},
        {"line runs both ways", {10, 5}, 0.0, {3, 0}, {3, 10}, true, {3, 5}},
        {"west is the same line", {0, 5}, kPi, {3, 0}, {3, 10}, true, {3, 5}},
        {"north through a horizontal segment", {2, -4}, kPi / 2, {0, 1}, {6, 1}, true, {2, 1}},
        {"diagonal", {0, 0}, kPi / 4, {0, 4}, {4, 0}, true, {2, 2}},
        {"parallel", {0, 0}, 0.0, {0, 1}, {6, 1}, false, {}},
        {"vertical line and vertical segment", {0, 0}, kPi / 2, {0, 1}, {0, 6}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        double xi = 0.0;
        double yi = 0.0;
        ASSERT_EQ(IntersezRettaSegmento(c.p.x, c.p.y, c.angle, c.c.x, c.c.y, c.d.x, c.d.y, xi, yi), c.meets);
        if (c.meets) {
            EXPECT_NEAR(xi, c.at.x, 1e-9);
            EXPECT_NEAR(yi, c.at.y, 1e-9);
        }
    }
}

TEST(FunzioniMath, IntersezRetteAAndRetteP)
{
    double xi = 0.0;
    double yi = 0.0;
    // Lines from a point and an angle.
    ASSERT_TRUE(IntersezRetteA(0, 0, kPi / 4, 10, 0, 3 * kPi / 4, xi, yi));
    EXPECT_NEAR(xi, 5.0, 1e-9);
    EXPECT_NEAR(yi, 5.0, 1e-9);
    ASSERT_TRUE(IntersezRetteA(3, 8, kPi / 2, -2, 1, 0.0, xi, yi));
    EXPECT_NEAR(xi, 3.0, 1e-9);
    EXPECT_NEAR(yi, 1.0, 1e-9);
    ASSERT_TRUE(IntersezRetteA(-2, 1, 0.0, 3, 8, 3 * kPi / 2, xi, yi));
    EXPECT_NEAR(xi, 3.0, 1e-9);
    EXPECT_NEAR(yi, 1.0, 1e-9);
    EXPECT_FALSE(IntersezRetteA(0, 0, 0.3, 5, 1, 0.3 + kPi, xi, yi));     // parallel
    EXPECT_FALSE(IntersezRetteA(0, 0, kPi / 2, 5, 1, 3 * kPi / 2, xi, yi)); // both vertical

    // Infinite lines through two points: they meet outside both pairs.
    ASSERT_TRUE(IntersezRetteP(0, 0, 1, 1, 10, 0, 9, 1, xi, yi));
    EXPECT_NEAR(xi, 5.0, 1e-9);
    EXPECT_NEAR(yi, 5.0, 1e-9);
    ASSERT_TRUE(IntersezRetteP(4, 0, 4, 1, 0, 7, 1, 7, xi, yi));
    EXPECT_NEAR(xi, 4.0, 1e-9);
    EXPECT_NEAR(yi, 7.0, 1e-9);
    EXPECT_FALSE(IntersezRetteP(0, 0, 10, 5, 0, 1, 10, 6, xi, yi));
    EXPECT_FALSE(IntersezRetteP(0, 0, 0, 5, 1, 0, 1, 5, xi, yi));
}

TEST(FunzioniMath, PerpendicularFeet)
{
    struct Case {
        const char* what;
        Pt p, a, b;
        bool onSegment;
        Pt foot;
    };
    const Case cases[] = {
        {"above the middle", {5, 3}, {0, 0}, {10, 0}, true, {5, 0}},
        {"beyond the end", {12, 3}, {0, 0}, {10, 0}, false, {12, 0}},
        {"before the start", {-1, -3}, {0, 0}, {10, 0}, false, {-1, 0}},
        {"vertical segment", {4, 4}, {0, 0}, {0, 10}, true, {0, 4}},
        {"diagonal", {0, 4}, {0, 0}, {4, 4}, true, {2, 2}},
        {"on the segment", {3, 3}, {0, 0}, {4, 4}, true, {3, 3}},
        {"on an end", {10, 0}, {0, 0}, {10, 0}, true, {10, 0}},
        {"coincident ends: horizontal line through them", {3, 4}, {1, 1}, {1, 1}, false, {3, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        double xi = 0.0;
        double yi = 0.0;
        ASSERT_EQ(IntersezPSegmento(c.p.x, c.p.y, c.a.x, c.a.y, c.b.x, c.b.y, xi, yi), c.onSegment);
        if (c.onSegment) {
            EXPECT_NEAR(xi, c.foot.x, 1e-9);
            EXPECT_NEAR(yi, c.foot.y, 1e-9);
        }
        // On the infinite line the foot always exists.
        ASSERT_TRUE(IntersezPRetta(c.p.x, c.p.y, c.a.x, c.a.y, c.b.x, c.b.y, xi, yi));
        EXPECT_NEAR(xi, c.foot.x, 1e-9);
        EXPECT_NEAR(yi, c.foot.y, 1e-9);
    }
}

TEST(FunzioniMath, IntersezCircSegmentoR)
{
    struct Case {
        const char* what;
        Pt a, b;
        int count;
        Pt first, second;
    };
    // Circle centre (0, 0), radius 5.
    const Case cases[] = {
        {"through the circle", {-10, 0}, {10, 0}, 2, {5, 0}, {-5, 0}},
        {"reversed: still the larger x first", {10, 0}, {-10, 0}, 2, {5, 0}, {-5, 0}},
        {"from the centre", {0, 0}, {10, 0}, 1, {5, 0}, {}},
        {"from the centre westward", {0, 0}, {-10, 0}, 1, {-5, 0}, {}},
        {"tangent", {-10, 5}, {10, 5}, 2, {0, 5}, {0, 5}},
        {"outside", {-10, 6}, {10, 6}, 0, {}, {}},
        {"inside", {-1, 1}, {2, 1}, 0, {}, {}},
        {"short of the circle", {6, 0}, {10, 0}, 0, {}, {}},
        {"vertical: upper point first", {0, -10}, {0, 10}, 2, {0, 5}, {0, -5}},
        {"vertical from the centre down", {0, 0}, {0, -10}, 1, {0, -5}, {}},
        {"vertical outside", {7, -10}, {7, 10}, 0, {}, {}},
        {"diagonal", {-10, -10}, {10, 10}, 2, {5 / std::sqrt(2.0), 5 / std::sqrt(2.0)},
         {-5 / std::sqrt(2.0), -5 / std::sqrt(2.0)}},
        {"chord", {-10, 3}, {10, 3}, 2, {4, 3}, {-4, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        double x1 = 99.0, y1 = 99.0, x2 = 99.0, y2 = 99.0;
        const std::uint8_t n = IntersezCircSegmentoR(0, 0, 5, c.a.x, c.a.y, c.b.x, c.b.y, x1, y1, x2, y2);
        ASSERT_EQ(n, c.count);
        if (n >= 1) {
            EXPECT_NEAR(x1, c.first.x, 1e-9);
            EXPECT_NEAR(y1, c.first.y, 1e-9);
        }
        if (n == 2) {
            EXPECT_NEAR(x2, c.second.x, 1e-9);
            EXPECT_NEAR(y2, c.second.y, 1e-9);
        } else {
            EXPECT_EQ(x2, 99.0);
            EXPECT_EQ(y2, 99.0);
        }
    }
}

// ---------------------------------------------------------------------------
// Circle through three points

TEST(FunzioniMath, CerchioCentroDa3P)
{
    struct Case {
        const char* what;
        Pt a, b, c;
        bool ok;
        Pt centre;
    };
    const Case cases[] = {
        {"three points of the radius-5 circle", {0, 5}, {5, 0}, {3, 4}, true, {0, 0}},
        {"two share an x", {0, 5}, {5, 0}, {0, -5}, true, {0, 0}},
        {"two share a y", {0, 5}, {5, 5}, {3, 1}, true, {2.5, 3.75}},
        {"right angle on the axes", {0, 0}, {4, 0}, {0, 6}, true, {2, 3}},
        {"collinear", {0, 0}, {1, 1}, {3, 3}, false, {}},
        {"collinear vertical", {2, 0}, {2, 1}, {2, 7}, false, {}},
        {"two coincide", {1, 1}, {1, 1}, {3, 4}, false, {}},
        {"all coincide", {1, 1}, {1, 1}, {1, 1}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        double xc = -1.0;
        double yc = -1.0;
        ASSERT_EQ(Cerchio_CentroDa3P(c.a.x, c.a.y, c.b.x, c.b.y, c.c.x, c.c.y, xc, yc), c.ok);
        if (c.ok) {
            EXPECT_NEAR(xc, c.centre.x, 1e-9);
            EXPECT_NEAR(yc, c.centre.y, 1e-9);
        } else {
            EXPECT_EQ(xc, -1.0);
            EXPECT_EQ(yc, -1.0);
        }
    }
}

TEST(FunzioniMath, CerchioCentroDa3PFindsTrueCentresOfRandomTriples)
{
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> offset(-2000.0, 2000.0);
    std::uniform_real_distribution<double> radius(1.0, 500.0);
    std::uniform_real_distribution<double> angle(0.0, 2 * kPi);
    for (int i = 0; i < 5000; ++i) {
        const double cx = 600000.0 + offset(rng);
        const double cy = 5000000.0 + offset(rng);
        const double r = radius(rng);
        // Three angles at least 0.3 rad apart, so the points are well apart.
        double t[3];
        t[0] = angle(rng);
        t[1] = t[0] + 0.3 + std::uniform_real_distribution<double>(0.0, 2 * kPi - 0.9)(rng);
        t[2] = t[1] + 0.3 + std::uniform_real_distribution<double>(0.0, t[0] + 2 * kPi - 0.3 - t[1] - 0.3)(rng);
        double px[3], py[3];
        for (int k = 0; k < 3; ++k) {
            px[k] = cx + r * std::cos(t[k]);
            py[k] = cy + r * std::sin(t[k]);
        }
        double xc = 0.0;
        double yc = 0.0;
        ASSERT_TRUE(Cerchio_CentroDa3P(px[0], py[0], px[1], py[1], px[2], py[2], xc, yc)) << i;
        ASSERT_NEAR(xc, cx, 1e-6) << i;
        ASSERT_NEAR(yc, cy, 1e-6) << i;
    }
}

// ---------------------------------------------------------------------------
// Precision at projected magnitudes

// A 400 m segment from `start` along `direction` turned by `turn` radians,
// and a point `side` metres to its left, off its middle. The expected values
// are worked out in long double from the very doubles handed over.
struct NearAxisFixture {
    double ax, ay, bx, by, px, py;
    long double footX, footY, dist;
    long double ux, uy; // unit direction of the segment as rounded

    NearAxisFixture(double startX, double startY, double direction, double turn, double side)
    {
        const double angle = direction + turn;
        const double cs = std::cos(angle);
        const double sn = std::sin(angle);
        ax = startX;
        ay = startY;
        bx = startX + 400.0 * cs;
        by = startY + 400.0 * sn;
        px = startX + 200.0 * cs - side * sn;
        py = startY + 200.0 * sn + side * cs;

        const long double dx = (long double)bx - ax;
        const long double dy = (long double)by - ay;
        const long double len = std::sqrt(dx * dx + dy * dy);
        ux = dx / len;
        uy = dy / len;
        const long double t = ((long double)px - ax) * ux + ((long double)py - ay) * uy;
        footX = ax + t * ux;
        footY = ay + t * uy;
        dist = std::fabs(-((long double)px - ax) * uy + ((long double)py - ay) * ux);
    }
};

void checkNearAxis(const NearAxisFixture& f, double side)
{
    constexpr double tol = 1e-7;
    EXPECT_NEAR(DistPSegmento(f.px, f.py, f.ax, f.ay, f.bx, f.by), (double)f.dist, tol);
    EXPECT_NEAR(DistPSegmento(f.px, f.py, f.bx, f.by, f.ax, f.ay), (double)f.dist, tol);
    EXPECT_NEAR(DistPRetta(f.px, f.py, f.ax, f.ay, f.bx, f.by), (double)f.dist, tol);

    double xi = 0.0;
    double yi = 0.0;
    ASSERT_TRUE(IntersezPSegmento(f.px, f.py, f.ax, f.ay, f.bx, f.by, xi, yi));
    EXPECT_NEAR(xi, (double)f.footX, tol);
    EXPECT_NEAR(yi, (double)f.footY, tol);
    // The line through two points is built from its angle with a 10 m step
    // and counts as vertical within 1e-8 rad; 200 m along, that is 2e-6 m.
    constexpr double snapTol = 200.0 * 1e-8 + tol;
    ASSERT_TRUE(IntersezPRetta(f.px, f.py, f.ax, f.ay, f.bx, f.by, xi, yi));
    EXPECT_NEAR(xi, (double)f.footX, snapTol);
    EXPECT_NEAR(yi, (double)f.footY, snapTol);

    // A crossing segment from the point through the foot and 1 m beyond,
    // as either segment.
    const double beyond = (std::fabs(side) + 1.0) / std::fabs(side);
    const double qx = f.px + beyond * ((double)f.footX - f.px);
    const double qy = f.py + beyond * ((double)f.footY - f.py);
    ASSERT_TRUE(IntersezSegmentiR(f.ax, f.ay, f.bx, f.by, f.px, f.py, qx, qy, xi, yi));
    EXPECT_NEAR(xi, (double)f.footX, tol);
    EXPECT_NEAR(yi, (double)f.footY, tol);
    ASSERT_TRUE(IntersezSegmentiR(f.px, f.py, qx, qy, f.ax, f.ay, f.bx, f.by, xi, yi));
    EXPECT_NEAR(xi, (double)f.footX, tol);
    EXPECT_NEAR(yi, (double)f.footY, tol);

    // A circle round the point, 2 m wider than its distance, crosses the
    // segment 2 m either side of the foot (1.5-2-2.5 triangle when side 1.5).
    const double r = std::sqrt(side * side + 4.0);
    double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
    ASSERT_EQ(IntersezCircSegmentoR(f.px, f.py, r, f.ax, f.ay, f.bx, f.by, x1, y1, x2, y2), 2);
    const long double along1 = ((long double)x1 - f.footX) * f.ux + ((long double)y1 - f.footY) * f.uy;
    const long double along2 = ((long double)x2 - f.footX) * f.ux + ((long double)y2 - f.footY) * f.uy;
    EXPECT_NEAR(std::fabs((double)along1), 2.0, tol);
    EXPECT_NEAR(std::fabs((double)along2), 2.0, tol);
    EXPECT_LT(along1 * along2, 0.0L); // one each side
    EXPECT_NEAR(Distanza2D(f.px, f.py, x1, y1), r, tol);
    EXPECT_NEAR(Distanza2D(f.px, f.py, x2, y2), r, tol);
}

TEST(FunzioniMath, NearlyEastWestSegmentAtProjectedMagnitudes)
{
    // The reported case: 1e-8 rad from due east. Slopes over the absolute
    // coordinates put the foot off the segment and gave 200.006 m (the
    // nearer end) instead of 1.5 m.
    const NearAxisFixture f(612345.678, 5034567.891, 0.0, 1e-8, 1.5);
    EXPECT_NEAR(DistPSegmento(f.px, f.py, f.ax, f.ay, f.bx, f.by), 1.5, 1e-7);
    checkNearAxis(f, 1.5);
}

TEST(FunzioniMath, NearlyAxisParallelSegmentsAtProjectedMagnitudes)
{
    std::mt19937_64 rng(2024);
    std::uniform_real_distribution<double> logTurn(-10.0, -6.0);
    std::uniform_real_distribution<double> offset(-5000.0, 5000.0);
    std::bernoulli_distribution negative(0.5);
    const double axes[] = {0.0, kPi / 2, kPi, 3 * kPi / 2};
    for (int i = 0; i < 2000; ++i) {
        const double direction = axes[i % 4];
        const double turn = (negative(rng) ? -1.0 : 1.0) * std::pow(10.0, logTurn(rng));
        const double side = negative(rng) ? -1.5 : 1.5;
        const NearAxisFixture f(600000.0 + offset(rng), 5000000.0 + offset(rng), direction, turn, side);
        SCOPED_TRACE("direction " + std::to_string(direction) + " turn " + std::to_string(turn) + " side " +
                     std::to_string(side));
        checkNearAxis(f, side);
        if (HasFatalFailure() || HasNonfatalFailure())
            return;
    }
}

// ---------------------------------------------------------------------------
// Differential test against Boost.Geometry at projected magnitudes.
// The reference works in long double; inputs within 1e-6 m of a decision
// boundary of the 1e-7 tolerance (an end point, near-parallel, a nearly
// axis-parallel segment) are left out, the rest must agree.

using RefPoint = bg::model::point<long double, 2, bg::cs::cartesian>;
using RefSegment = bg::model::segment<RefPoint>;

constexpr double kNearBoundary = 1e-6 + 2e-7; // past the widened box, plus the margin

RefSegment refSegment(double ax, double ay, double bx, double by)
{
    return RefSegment(RefPoint(ax, ay), RefPoint(bx, by));
}

// Position of the projection of (px, py) along a-b, in metres from a.
long double along(double px, double py, double ax, double ay, double bx, double by, long double& length)
{
    const long double dx = (long double)bx - ax;
    const long double dy = (long double)by - ay;
    length = std::sqrt(dx * dx + dy * dy);
    return (((long double)px - ax) * dx + ((long double)py - ay) * dy) / length;
}

// True when a segment's direction is within the margin of the snaps to
// vertical or horizontal (of itself or its perpendicular).
bool nearAxisSnap(double ax, double ay, double bx, double by)
{
    const double dx = std::fabs(bx - ax);
    const double dy = std::fabs(by - ay);
    const double len = std::sqrt(dx * dx + dy * dy);
    return dx < kGeometryTolerance + 1e-6 || dy < kGeometryTolerance + 1e-6 || 100.0 * dx / len < 1e-6 ||
           100.0 * dy / len < 1e-6;
}

struct RandomSegments {
    std::mt19937_64 rng{20240611};
    std::uniform_real_distribution<double> offset{-1000.0, 1000.0};
    std::uniform_real_distribution<double> length{0.5, 500.0};
    std::uniform_real_distribution<double> angle{0.0, 2 * kPi};
    std::uniform_real_distribution<double> param{-0.3, 1.3};
    std::uniform_real_distribution<double> side{-50.0, 50.0};

    void segment(double& ax, double& ay, double& bx, double& by)
    {
        ax = 600000.0 + offset(rng);
        ay = 5000000.0 + offset(rng);
        const double l = length(rng);
        const double a = angle(rng);
        bx = ax + l * std::cos(a);
        by = ay + l * std::sin(a);
    }
};

TEST(FunzioniMath, DistPSegmentoAgreesWithBoostGeometry)
{
    RandomSegments gen;
    int kept = 0;
    const int total = 5000;
    for (int i = 0; i < total; ++i) {
        double ax, ay, bx, by;
        gen.segment(ax, ay, bx, by);
        // A point near the segment, most often beside it, sometimes past an end.
        const double t = gen.param(gen.rng);
        const double s = gen.side(gen.rng);
        const double l = Distanza2D(ax, ay, bx, by);
        const double px = ax + t * (bx - ax) - s * (by - ay) / l;
        const double py = ay + t * (by - ay) + s * (bx - ax) / l;

        long double len = 0;
        const long double at = along(px, py, ax, ay, bx, by, len);
        if (std::fabs(at) < kNearBoundary || std::fabs(at - len) < kNearBoundary || nearAxisSnap(ax, ay, bx, by))
            continue;
        ++kept;
        const long double expected = bg::distance(RefPoint(px, py), refSegment(ax, ay, bx, by));
        ASSERT_NEAR(DistPSegmento(px, py, ax, ay, bx, by), (double)expected, 1e-8)
            << std::setprecision(17) << px << " " << py << " / " << ax << " " << ay << " - " << bx << " " << by;
    }
    EXPECT_GT(kept, total * 9 / 10);
}

TEST(FunzioniMath, IntersezSegmentiRAgreesWithBoostGeometry)
{
    RandomSegments gen;
    int kept = 0;
    int met = 0;
    const int total = 5000;
    for (int i = 0; i < total; ++i) {
        double ax, ay, bx, by;
        gen.segment(ax, ay, bx, by);
        // The second segment passes through a point of the first one's line,
        // inside or a little outside the first segment, and has that point
        // inside or a little outside itself.
        const double t = gen.param(gen.rng);
        const double mx = ax + t * (bx - ax);
        const double my = ay + t * (by - ay);
        const double l2 = gen.length(gen.rng);
        const double a2 = gen.angle(gen.rng);
        const double s = gen.param(gen.rng);
        const double cx = mx - s * l2 * std::cos(a2);
        const double cy = my - s * l2 * std::sin(a2);
        const double dx = cx + l2 * std::cos(a2);
        const double dy = cy + l2 * std::sin(a2);

        // Where the lines really meet, in long double, for the exclusions.
        const long double e1x = (long double)bx - ax, e1y = (long double)by - ay;
        const long double e2x = (long double)dx - cx, e2y = (long double)dy - cy;
        const long double cross = e1x * e2y - e1y * e2x;
        const long double len1 = std::sqrt(e1x * e1x + e1y * e1y);
        const long double len2 = std::sqrt(e2x * e2x + e2y * e2y);
        if (std::fabs(cross) < 1e-3L * len1 * len2 || nearAxisSnap(ax, ay, bx, by) || nearAxisSnap(cx, cy, dx, dy))
            continue;
        const long double wx = (long double)cx - ax, wy = (long double)cy - ay;
        const long double u = (wx * e2y - wy * e2x) / cross; // along segment 1, 0..1
        const long double v = (wx * e1y - wy * e1x) / cross; // along segment 2, 0..1
        if (std::fabs(u * len1) < kNearBoundary || std::fabs((u - 1) * len1) < kNearBoundary ||
            std::fabs(v * len2) < kNearBoundary || std::fabs((v - 1) * len2) < kNearBoundary)
            continue;
        ++kept;

        std::vector<RefPoint> ref;
        bg::intersection(refSegment(ax, ay, bx, by), refSegment(cx, cy, dx, dy), ref);
        double xi = 0.0;
        double yi = 0.0;
        const bool ours = IntersezSegmentiR(ax, ay, bx, by, cx, cy, dx, dy, xi, yi);
        ASSERT_EQ(ours, !ref.empty()) << std::setprecision(17) << ax << " " << ay << " " << bx << " " << by << " / "
                                      << cx << " " << cy << " " << dx << " " << dy;
        if (ours) {
            ASSERT_EQ(ref.size(), 1u);
            ++met;
            ASSERT_NEAR(xi, (double)bg::get<0>(ref[0]), 1e-8);
            ASSERT_NEAR(yi, (double)bg::get<1>(ref[0]), 1e-8);
        }
    }
    EXPECT_GT(kept, total * 9 / 10);
    EXPECT_GT(met, kept / 5); // both outcomes well represented
    EXPECT_LT(met, kept * 4 / 5);
}

TEST(FunzioniMath, IntersezPSegmentoAgreesWithBoostGeometry)
{
    RandomSegments gen;
    int kept = 0;
    int onSegment = 0;
    const int total = 5000;
    for (int i = 0; i < total; ++i) {
        double ax, ay, bx, by;
        gen.segment(ax, ay, bx, by);
        const double t = gen.param(gen.rng);
        const double s = gen.side(gen.rng);
        const double l = Distanza2D(ax, ay, bx, by);
        const double px = ax + t * (bx - ax) - s * (by - ay) / l;
        const double py = ay + t * (by - ay) + s * (bx - ax) / l;

        long double len = 0;
        const long double at = along(px, py, ax, ay, bx, by, len);
        if (std::fabs(at) < kNearBoundary || std::fabs(at - len) < kNearBoundary || nearAxisSnap(ax, ay, bx, by))
            continue;
        ++kept;
        double xi = 0.0;
        double yi = 0.0;
        const bool ours = IntersezPSegmento(px, py, ax, ay, bx, by, xi, yi);
        ASSERT_EQ(ours, at > 0 && at < len) << std::setprecision(17) << px << " " << py << " / " << ax << " " << ay
                                            << " - " << bx << " " << by;
        if (!ours)
            continue;
        ++onSegment;
        // The foot is on the segment, and it is the segment's point nearest
        // to (px, py).
        const RefSegment seg = refSegment(ax, ay, bx, by);
        EXPECT_LT((double)bg::distance(RefPoint(xi, yi), seg), 1e-8);
        ASSERT_NEAR((double)bg::distance(RefPoint(px, py), RefPoint(xi, yi)),
                    (double)bg::distance(RefPoint(px, py), seg), 1e-8);
    }
    EXPECT_GT(kept, total * 9 / 10);
    EXPECT_GT(onSegment, kept / 2);
    EXPECT_LT(onSegment, kept);
}

} // namespace
} // namespace velkor
