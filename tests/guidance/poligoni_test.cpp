// Polygons with islands: the documented edge cases as tables (near the origin
// and at projected-coordinate offsets), and point-inside, area, perimeter and
// orientation against Boost.Geometry on random simple polygons with islands
// and on lattice polygons, where rays run along edges and through vertices.
// labels: geometry

#include "guidance/poligoni.h"
#include "support/poligoni_casuali.h"

#define BOOST_ALLOW_DEPRECATED_HEADERS
#include <boost/geometry.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

namespace velkor {
namespace {

namespace bg = boost::geometry;
using BPt = bg::model::d2::point_xy<double>;
using BPoly = bg::model::polygon<BPt, false, true>; // counter-clockwise, closed
using BRing = bg::model::ring<BPt, false, true>;
using BLine = bg::model::linestring<BPt>;
using BMulti = bg::model::multi_polygon<BPoly>;

// Translation added to each coordinate of a case, polygon and test point alike, so the expected
// answers stay the same wherever the shape is moved.
struct Offset {
    double x;
    double y;
};
// Near 5,000,000 neighbouring doubles lie about 9e-10 apart, so these offsets show whether a
// result survives the lost digits. The last pair has fractions that binary cannot hold exactly, so
// the moved coordinates get rounded as well.
const Offset kOffsets[] = {{0.0, 0.0}, {500000.0, 5000000.0}, {612345.678, 4987654.321}};

using test::P;

// Adds the vertices in the order given and does not close the ring. A list without its first point
// repeated at the end therefore gives an open polygon, which several tests depend on.
CPolig make(const std::vector<P>& pts, Offset o = {0, 0})
{
    CPolig pol;
    for (const P& p : pts)
        pol.AddVertex(p.x + o.x, p.y + o.y, 0.0);
    return pol;
}

// Counter-clockwise and closed: five entries for four corners. The vertex counts expected in the
// copy test include the repeated one.
const std::vector<P> kSquare = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};

// ---------------------------------------------------------------------------
// The documented cases

TEST(Poligoni, PointInsideCases)
{
    // Unit square; a step (L-shape) whose horizontal edges lie on the ray;
    // vertices on the ray between two edges going up, two going down, and
    // one up and one down; the square without its closing vertex.
    const std::vector<P> lShape = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}, {0, 0}};
    // From (0.5, 2) the ray to the right touches (2,2), where both edges lie below it, then
    // crosses x = 4. The touch has to count as zero or two crossings, so that the total stays odd
    // and the point is inside.
    const std::vector<P> valley = {{0, 0}, {2, 2}, {4, 0}, {4, 4}, {0, 4}, {0, 0}};   // vertex (2,2) opens upward
    const std::vector<P> peak = {{0, 0}, {4, 0}, {4, 4}, {2, 2}, {0, 4}, {0, 0}};     // vertex (2,2) opens downward
    // From (-1, 2) the ray meets (0,2) and (4,2), each joining an edge below to an edge above.
    // Each must count once: two crossings, so outside. Counting both edges at one of them would
    // make three.
    const std::vector<P> diamond = {{2, 0}, {4, 2}, {2, 4}, {0, 2}, {2, 0}};          // ray through (4,2)
    // The ray from (-0.5, 0.5) crosses just the side x = 1, because the missing closing vertex
    // leaves no side at x = 0. The expected 1 pins down that PntInside takes the ring as it is and
    // does not close it.
    const std::vector<P> openSquare = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    struct Case {
        const char* what;
        const std::vector<P>* poly;
        P pt;
        // 0 is outside, 1 inside, 2 on the outer border within 1e-7. The base line case sits 5e-7
        // above the edge, beyond that tolerance, so it expects 1 and not 2.
        int expected;
    } const cases[] = {
        {"square centre", &kSquare, {0.5, 0.5}, 1},
        {"square right edge", &kSquare, {1, 0.5}, 2},
        {"right of square", &kSquare, {1.5, 0.5}, 0},
        {"within 1e-7 of the top", &kSquare, {0.5, 1.0000000001}, 2},
        {"just beyond 1e-7 of the top", &kSquare, {0.5, 1.0000002}, 0},
        {"square corner", &kSquare, {0, 0}, 2},
        {"L inside, ray along the step", &lShape, {0.5, 1}, 1},
        {"L outside, ray along the step", &lShape, {-0.5, 1}, 0},
        {"L inside, ray along the base line", &lShape, {0.5, 0.0000005}, 1},
        {"L outer corner region", &lShape, {1.5, 1.5}, 0},
        {"valley: ray through upward vertex, inside", &valley, {0.5, 2}, 1},
        {"valley: left of polygon", &valley, {-1, 2}, 0},
        {"peak: ray through downward vertex, inside", &peak, {0.5, 2}, 1},
        {"peak: inside on the right", &peak, {3.5, 2}, 1},
        {"diamond: ray through the right vertex", &diamond, {1, 2}, 1},
        {"diamond: ray through both side vertices", &diamond, {-1, 2}, 0},
        {"open square sees no left edge", &openSquare, {-0.5, 0.5}, 1},
    };
    for (const Offset& o : kOffsets)
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << " at offset " << o.x);
            const CPolig pol = make(*c.poly, o);
            // The sum rounds at the large offsets: 5000000 + 1.0000000001 becomes exactly 5000001,
            // which lies on the top edge and still gives 2. The 2e-7 step of the next case is some
            // 200 times the spacing of doubles there, so it stays distinguishable.
            EXPECT_EQ(pol.PntInside(c.pt.x + o.x, c.pt.y + o.y, true), c.expected);
        }
}

TEST(Poligoni, IslandsMakeHolesButTheirBorderStaysInside)
{
    for (const Offset& o : kOffsets) {
        SCOPED_TRACE(o.x);
        CPolig pol = make(kSquare, o);
        pol.AddIsle(make({{0.25, 0.25}, {0.75, 0.25}, {0.75, 0.75}, {0.25, 0.75}, {0.25, 0.25}}, o));
        // The last argument decides whether islands count as holes: the same centre point is
        // outside with true and inside with false.
        EXPECT_EQ(pol.PntInside(o.x + 0.5, o.y + 0.5, true), 0);
        EXPECT_EQ(pol.PntInside(o.x + 0.5, o.y + 0.5, false), 1);
        EXPECT_EQ(pol.PntInside(o.x + 0.25, o.y + 0.5, true), 1); // island border
        EXPECT_EQ(pol.PntInside(o.x + 0.1, o.y + 0.5, true), 1);
        // A side of 1 stays exact after each offset, so agreement to a few units in the last place
        // can be asked for. Summing raw products of the moved coordinates would not do: they reach
        // about 3e12, where doubles are roughly 5e-4 apart.
        EXPECT_DOUBLE_EQ(pol.Area(false), 1.0);
        EXPECT_NEAR(pol.Area(true), 0.75, 1e-9);
    }
}

TEST(Poligoni, CheckCleansAndClosesTheRing)
{
    for (const Offset& o : kOffsets) {
        SCOPED_TRACE(o.x);
        CPolig open = make({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, o);
        // Check returns 2 when it had to change the ring and 1 when nothing needed changing, so
        // the second call on the same polygon gives 1.
        EXPECT_EQ(open.Check(0), 2);
        ASSERT_EQ(open.Vert.size(), 5u);
        // Exact comparison is right here: the closing vertex has to equal the first one bit for
        // bit, not merely lie near it.
        EXPECT_EQ(open.Vert.back().X, o.x);
        EXPECT_EQ(open.Vert.back().Y, o.y);
        EXPECT_EQ(open.Check(0), 1);

        // Sides of 5e-8 are below the 1e-7 tolerance, so the vertices collapse into each other and
        // the result is 10, the same code that two vertices give further down.
        CPolig tiny = make({{0, 0}, {5e-8, 0}, {5e-8, 5e-8}, {0, 5e-8}, {0, 0}}, o);
        EXPECT_EQ(tiny.Check(0), 10);

        // Seven vertices with one repeated leave six. The closing vertex equals the first but must
        // survive the cleaning.
        CPolig dup = make({{0, 0}, {1, 0}, {1, 0.5}, {1, 0.5}, {1, 1}, {0, 1}, {0, 0}}, o);
        EXPECT_EQ(dup.Check(0), 2);
        EXPECT_EQ(dup.Vert.size(), 6u);

        // Removes every vertex closer than the precision to its next one.
        CPolig coarse = make({{0, 0}, {0.3, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, o);
        // The first step, 0.3, is shorter than 0.5 and the next, 0.7, is not. One vertex goes, and
        // the one at x = 1 moves to index 1 whichever of the first two was dropped.
        EXPECT_EQ(coarse.EliminaDoppi(0.5), 1);
        EXPECT_EQ(coarse.Vert[1].X, o.x + 1);

        // The outer ring is good, so the 12 comes from the island, whose two vertices cannot
        // enclose anything.
        CPolig badIsle = make(kSquare, o);
        badIsle.AddIsle(make({{0.2, 0.2}, {0.3, 0.3}}, o));
        EXPECT_EQ(badIsle.Check(0), 12);
    }
    CPolig empty;
    EXPECT_EQ(empty.Check(0), 11);
    EXPECT_EQ(make({{0, 0}, {1, 1}}).Check(0), 10);
    EXPECT_EQ(empty.EliminaDoppi(0), 0);
}

TEST(Poligoni, MeasuresOfSmallPolygons)
{
    for (const Offset& o : kOffsets) {
        SCOPED_TRACE(o.x);
        CPolig sq = make({{0, 0}, {2, 0}, {2, 1}, {0, 1}}, o);
        EXPECT_NEAR(sq.Area(false), 2.0, 1e-9); // closed by Check first
        // 2 + 1 + 2 + 1: the sum includes the side that closes the ring, which was not among the
        // vertices added.
        EXPECT_NEAR(sq.Perimeter(), 6.0, 1e-9);
        double x0, y0, x1, y1;
        sq.Limits(x0, y0, x1, y1);
        EXPECT_EQ(x0, o.x);
        EXPECT_EQ(x1, o.x + 2);
        EXPECT_EQ(y1, o.y + 1);
        double cx, cy;
        sq.Center(cx, cy);
        EXPECT_NEAR(cx, o.x + 1, 1e-9);
        EXPECT_NEAR(cy, o.y + 0.5, 1e-9);
        // A plain mean that took the closing vertex as a fifth point would give 4/5 = 0.8 for x
        // instead of 1.
        sq.Barycenter(cx, cy);
        EXPECT_NEAR(cx, o.x + 1, 1e-9);
        EXPECT_NEAR(cy, o.y + 0.5, 1e-9);
        EXPECT_NEAR(sq.PntDistance(o.x + 1, o.y + 3), 2.0, 1e-9);
    }
    CPolig none;
    EXPECT_EQ(none.PntDistance(1, 1), CPolig::kDistanzaNessunLato);
    EXPECT_EQ(none.Area(true), 0.0);
    EXPECT_EQ(none.Perimeter(), 0.0);
    // Starting from 9 shows that Barycenter writes its outputs even with no vertices, instead of
    // leaving the caller's values in place.
    double x = 9, y = 9;
    none.Barycenter(x, y);
    EXPECT_EQ(x, 0.0);
    CPolig one = make({{3, 4}});
    one.Barycenter(x, y); // no division by zero
    EXPECT_EQ(x, 0.0);
    double a, b, c, d;
    one.Limits(a, b, c, d);
    EXPECT_EQ(a, 3.0);
    EXPECT_EQ(d, 4.0);
}

TEST(Poligoni, ClockWiseCases)
{
    // The anticlockwise field whose inside point sees the border crossed
    // five times to its right.
    const std::vector<P> field = {{-21.8, 25.3}, {-84, 35.6},  {-49, 5.1},    {-98.8, -1.1},
                                  {-15.6, -88.9}, {-2.7, -13.8}, {2.6, -72.8}, {22.6, -15.3},
                                  {63.9, -27.8},  {52.1, -61.4}, {76, -5.9}};
    // Reversing the order keeps the outline and flips the orientation, so the two field cases must
    // give opposite answers.
    std::vector<P> fieldRev(field.rbegin(), field.rend());
    std::vector<P> sqRev(kSquare.rbegin(), kSquare.rend());
    struct Case {
        const char* what;
        std::vector<P> pts;
        // False covers more than counter-clockwise: shapes with no orientation, such as two
        // vertices or points on one line, are expected to give false too.
        bool cw;
    } const cases[] = {
        {"square up-right-down", {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}}, true},
        {"square reversed", {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, false},
        {"non-convex anticlockwise field", field, false},
        {"the same field clockwise", fieldRev, true},
        {"open triangle is closed first", {{0, 0}, {0, 1}, {1, 0}}, true},
        {"two vertices", {{0, 0}, {1, 1}}, false},
        {"degenerate: all on one line", {{0, 0}, {1, 0}, {2, 0}, {0, 0}}, false},
    };
    for (const Offset& o : kOffsets)
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << " at " << o.x);
            // A fresh polygon is built for each check, since ClockWise may close the ring it is
            // called on.
            EXPECT_EQ(make(c.pts, o).ClockWise(), c.cw);
        }
}

TEST(Poligoni, CopiesAndIslandIndexes)
{
    CPolig src = make(kSquare);
    src.Name = "n";
    src.Info = "i";
    src.Color = 0x123456;
    src.LineT = 3;
    src.Isle.emplace_back(); // an empty island keeps its place
    // Index -1 opens a new island, here at 1 because the empty one holds 0. Index 1 then exists
    // and receives the next vertex, while 7 is past the end and opens island 2. The return value
    // is the index really used.
    src.AddIsleVertex(-1, 0.2, 0.2, 0, 1.5, "t", 1, 2, 3, "s");
    EXPECT_EQ(src.AddIsleVertex(1, 0.3, 0.2, 0, 0, "", 0, 0, 0, ""), 1);
    EXPECT_EQ(src.AddIsleVertex(7, 0.3, 0.3, 0, 0, "", 0, 0, 0, ""), 2);
    src.Isle[1].Name = "island names are not copied";

    CPolig dst = make({{9, 9}});
    // A copy that cleared its target before reading the source would lose everything here. The
    // later comparisons cannot show it, as dst is overwritten next, but the call must at least
    // survive.
    dst.CopyTo(dst, true); // copying onto itself changes nothing
    src.CopyTo(dst, true);
    EXPECT_EQ(dst.Name, "n");
    EXPECT_EQ(dst.Color, 0x123456);
    EXPECT_EQ(dst.Vert, src.Vert);
    ASSERT_EQ(dst.Isle.size(), 3u);
    EXPECT_TRUE(dst.Isle[0].Vert.empty());
    EXPECT_EQ(dst.Isle[1].Vert, src.Isle[1].Vert);
    EXPECT_EQ(dst.Isle[1].Name, "");
    EXPECT_EQ(dst.Isle[1].Vert[0].STmp, "t");

    CPolig other = make({{5, 5}});
    other.AddIsle(src);
    src.CopyTo(other, false); // keeps its own island
    EXPECT_EQ(other.Isle.size(), 1u);
    EXPECT_EQ(other.Isle[0].Name, "n");

    CPolig self = make({{1, 1}, {2, 2}});
    // Source and target are the same vector, so the append has to stop at the original two
    // vertices and cope with storage that moves as it grows: 2 + 2 = 4.
    self.AddFromPol(self);
    EXPECT_EQ(self.Vert.size(), 4u);
    // AddToPol appends to its argument, the opposite direction of AddFromPol: the five vertices of
    // src bring self from 4 to 9.
    src.AddToPol(self);
    EXPECT_EQ(self.Vert.size(), 9u);
    self.Clear(false);
    EXPECT_TRUE(self.Vert.empty());
    EXPECT_EQ(self.Color, kColoreBianco);
}

// ---------------------------------------------------------------------------
// Against Boost.Geometry

using test::randomSimplePolygon;

// Keeps the order of the points and corrects nothing, so the sign of the ring's area still tells
// the orientation of the input.
BRing toRing(const std::vector<P>& pts)
{
    BRing r;
    for (const P& p : pts)
        r.push_back(BPt(p.x, p.y));
    return r;
}

struct Shape {
    std::vector<P> outer;
    std::vector<std::vector<P>> isles;
};

BPoly toBoost(const Shape& s)
{
    BPoly poly;
    poly.outer() = toRing(s.outer);
    for (const auto& isle : s.isles)
        poly.inners().push_back(toRing(isle));
    // Closes the rings and turns the outer one counter-clockwise and the holes clockwise, as BPoly
    // requires. Without it, clockwise input would give negative areas and fail the validity check.
    bg::correct(poly);
    return poly;
}

// Measures to the rings as lines because the distance from a point to a polygon is zero everywhere
// inside it. A linestring has no implied last side, so a closing side counts when the closing
// vertex is in the list.
double borderDistance(const Shape& s, double x, double y)
{
    auto dist = [&](const std::vector<P>& ring) {
        BLine l;
        for (const P& p : ring)
            l.push_back(BPt(p.x, p.y));
        return bg::distance(BPt(x, y), l);
    };
    double d = dist(s.outer);
    for (const auto& isle : s.isles)
        d = std::min(d, dist(isle));
    return d;
}

CPolig toCPolig(const Shape& s, Offset o)
{
    CPolig pol = make(s.outer, o);
    for (const auto& isle : s.isles)
        pol.AddIsle(make(isle, o));
    return pol;
}

// Compares everything at every offset: the reference is Boost on the shape
// near the origin, where its own arithmetic loses nothing.
void compareWithBoost(const Shape& s, const std::vector<P>& testPoints, int& compared)
{
    const BPoly ref = toBoost(s);
    ASSERT_TRUE(bg::is_valid(ref));
    BRing outerOnly = toRing(s.outer);
    // Must be taken before the ring is corrected, which would make the area positive and hide a
    // clockwise input.
    const double signedOuter = bg::area(outerOnly); // positive when counter-clockwise
    BRing corrected = outerOnly;
    bg::correct(corrected);
    const double refPerimeter = bg::perimeter(corrected);
    for (const Offset& o : kOffsets) {
        SCOPED_TRACE(o.x);
        CPolig pol = toCPolig(s, o);
        EXPECT_EQ(pol.ClockWise(), signedOuter < 0);
        for (const P& p : testPoints) {
            const double d = borderDistance(s, p.x, p.y);
            // On the border the two libraries differ by definition: within() says no, PntInside
            // may say 2, or 1 on an island. The 1e-6 margin is ten times the 1e-7 tolerance and
            // far above the rounding of the offsets.
            if (d < 1e-6)
                continue;
            const int expected = bg::within(BPt(p.x, p.y), ref) ? 1 : 0;
            const int got = pol.PntInside(p.x + o.x, p.y + o.y, true);
            if (got != expected)
                ADD_FAILURE() << "point (" << p.x << ", " << p.y << ") gives " << got << ", Boost " << expected;
            // Counts once per offset, so one test point can add up to three.
            ++compared;
        }
        // Relative tolerance with a floor: an area of 10000 may differ by 0.01, while anything
        // below 1 is held to 1e-6.
        EXPECT_NEAR(pol.Area(true), bg::area(ref), 1e-6 * std::max(1.0, bg::area(ref)));
        EXPECT_NEAR(pol.Perimeter(), refPerimeter, 1e-7 * std::max(1.0, refPerimeter));
    }
}

TEST(Poligoni, RandomSimplePolygonsWithIslandsMatchBoost)
{
    std::mt19937 rng(20240611);
    int compared = 0;
    int orientationCw = 0;
    for (int iter = 0; iter < 60; ++iter) {
        SCOPED_TRACE(iter);
        Shape s;
        s.outer = randomSimplePolygon(rng, 8 + iter % 25, 100.0);
        const BPoly outer = toBoost(Shape{s.outer, {}});
        if (!bg::is_valid(outer))
            continue;
        // Uses the uncorrected ring, since outer has already been turned counter-clockwise.
        if (bg::area(toRing(s.outer)) < 0)
            ++orientationCw;
        // Small triangles and squares inside, kept when they lie within the
        // field and apart from each other.
        std::uniform_real_distribution<double> u(-100, 100);
        BMulti placed;
        for (int k = 0; k < 6; ++k) {
            const double cx = std::round(u(rng)), cy = std::round(u(rng)), r = 3;
            // Odd k gives a counter-clockwise triangle, even k a clockwise square, so the area
            // with holes must come out right whichever way an island runs.
            std::vector<P> isle = (k % 2) ? std::vector<P>{{cx - r, cy - r}, {cx + r, cy - r}, {cx, cy + r}, {cx - r, cy - r}}
                                          : std::vector<P>{{cx - r, cy - r}, {cx - r, cy + r}, {cx + r, cy + r}, {cx + r, cy - r}, {cx - r, cy - r}};
            BPoly ip = toBoost(Shape{isle, {}});
            if (!bg::within(ip, outer) || !bg::disjoint(ip, placed) || bg::distance(ip, BLine(outer.outer().begin(), outer.outer().end())) < 1)
                continue;
            placed.push_back(ip);
            s.isles.push_back(isle);
        }
        std::vector<P> pts;
        std::uniform_real_distribution<double> q(-110, 110);
        for (int k = 0; k < 300; ++k)
            pts.push_back({q(rng), q(rng)});
        // Points on the horizontal lines through the vertices: the ray runs
        // through them.
        for (const P& v : s.outer)
            for (double dx : {-150.0, -30.0, -3.0, 0.5, 7.0})
                pts.push_back({v.x + dx, v.y});
        compareWithBoost(s, pts, compared);
    }
    // Invalid shapes and border points are skipped silently, so these minimums keep the test from
    // passing after comparing next to nothing.
    EXPECT_GT(compared, 30000);
    EXPECT_GT(orientationCw, 10); // both orientations were met
}

// Lattice polygons (as drawings and rectangles give): unions of unit cells,
// with holes, where the rays of the test points run along horizontal edges
// and through vertices.
TEST(Poligoni, LatticePolygonsMatchBoost)
{
    std::mt19937 rng(777);
    int compared = 0;
    for (int iter = 0; iter < 40; ++iter) {
        SCOPED_TRACE(iter);
        std::vector<std::pair<int, int>> cells = {{5, 5}};
        std::uniform_int_distribution<int> dir(0, 3);
        while (cells.size() < 45) {
            std::uniform_int_distribution<std::size_t> pick(0, cells.size() - 1);
            // The binding is a copy, so stepping cx and cy to a neighbour leaves the picked cell
            // unchanged. Each new cell shares a side with an existing one, which keeps the whole
            // shape connected.
            auto [cx, cy] = cells[pick(rng)];
            const int d = dir(rng);
            cx += d == 0 ? 1 : d == 1 ? -1 : 0;
            cy += d == 2 ? 1 : d == 3 ? -1 : 0;
            if (cx < 0 || cy < 0 || cx > 10 || cy > 10)
                continue;
            if (std::find(cells.begin(), cells.end(), std::make_pair(cx, cy)) == cells.end())
                cells.emplace_back(cx, cy);
        }
        BMulti shape;
        for (auto [cx, cy] : cells) {
            BPoly cell;
            bg::read_wkt("POLYGON((" + std::to_string(cx) + " " + std::to_string(cy) + "," + std::to_string(cx + 1) +
                             " " + std::to_string(cy) + "," + std::to_string(cx + 1) + " " + std::to_string(cy + 1) +
                             "," + std::to_string(cx) + " " + std::to_string(cy + 1) + "," + std::to_string(cx) + " " +
                             std::to_string(cy) + "))",
                         cell);
            bg::correct(cell);
            // union_ adds its result to the output collection, so each step needs an empty one.
            BMulti out;
            bg::union_(shape, cell, out);
            shape = out;
        }
        for (const BPoly& poly : shape) {
            Shape s;
            for (const BPt& p : poly.outer())
                s.outer.push_back({p.x(), p.y()});
            for (const auto& inner : poly.inners()) {
                s.isles.emplace_back();
                for (const BPt& p : inner)
                    s.isles.back().push_back({p.x(), p.y()});
            }
            std::vector<P> pts;
            // Integer y puts the rays on the lattice lines. Every third x is moved by 0.001: i = 4
            // gives exactly 1, i = 12 gives 3.001, just beside a possible vertical edge yet well
            // outside the 1e-6 margin.
            for (int j = -1; j <= 12; ++j)
                for (int i = -4; i <= 48; ++i)
                    pts.push_back({i * 0.25 + 0.001 * (i % 3 == 0), static_cast<double>(j)});
            for (int j = -1; j <= 12; ++j)
                for (int i = -1; i <= 12; ++i)
                    pts.push_back({i + 0.5, j + 0.5});
            compareWithBoost(s, pts, compared);
        }
    }
    EXPECT_GT(compared, 20000);
}

TEST(Poligoni, InsidePointIsInside)
{
    std::mt19937 rng(99);
    int found = 0;
    for (int iter = 0; iter < 80; ++iter) {
        SCOPED_TRACE(iter);
        const std::vector<P> pts = randomSimplePolygon(rng, 6 + iter % 30, 50.0);
        for (const Offset& o : kOffsets) {
            CPolig pol = make(pts, o);
            double x = 0, y = 0;
            // Finding no point is tolerated for a single shape. The minimum after the loop limits
            // how often: more than 200 of 80 × 3 = 240 attempts must succeed.
            if (pol.PntGetInt(0.0, true, x, y)) {
                ++found;
                EXPECT_EQ(pol.PntInside(x, y, true), 1);
            }
        }
    }
    EXPECT_GT(found, 200);
    // A square with a large island: the centre falls in the island, a point
    // between the borders is found instead.
    CPolig ring = make({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    // Leaves a band 1 wide between the borders, so a method that tried just the centre (5,5) would
    // fail.
    ring.AddIsle(make({{1, 1}, {9, 1}, {9, 9}, {1, 9}, {1, 1}}));
    double x = 0, y = 0;
    ASSERT_TRUE(ring.PntGetInt(0.2, true, x, y));
    EXPECT_EQ(ring.PntInside(x, y, true), 1);
    EXPECT_FALSE(make({{0, 0}, {1, 1}}).PntGetInt(0, true, x, y));
}

} // namespace
} // namespace velkor
