// Relations between two polygons: the documented cases as tables (near the
// origin and at projected-coordinate offsets), and the common parts against
// shapely on random crossing pairs with islands and on degenerate pairs
// (identical, shared edge, touching vertex, an island across the other
// border), which must all come back.
// labels: geometry

#include "guidance/poligoni.h"
#include "platform/process.h"
#include "support/poligoni_casuali.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace velkor {
namespace {

using test::P;

// Added to every coordinate of a test shape, so one table of small numbers runs both at the origin
// and far from it. Near y = 4987654 neighbouring doubles lie about 9e-10 apart, so rounding that
// never shows at the origin can show there.
struct Offset {
    double x;
    double y;
};
const Offset kRelOffsets[] = {{0.0, 0.0}, {612345.678, 4987654.321}};

// Vertices are stored just as listed: the ring is not closed here, so the caller repeats the first
// point at the end. Every height starts at 0, which the tests on Z rely on.
CPolig poly(const std::vector<P>& pts, Offset o = {0, 0})
{
    CPolig pol;
    for (const P& p : pts)
        pol.AddVertex(p.x + o.x, p.y + o.y, 0.0);
    return pol;
}

// With x0 < x1 and y0 < y1 the ring runs counter-clockwise from the lower left corner and holds
// five vertices, the last equal to the first.
CPolig square(double x0, double y0, double x1, double y1, Offset o = {0, 0})
{
    return poly({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}, o);
}

TEST(PoligoniRelazioni, OrderOfVertices)
{
    CPolig q = square(0, 0, 2, 2);
    const CPolig original = q;
    q.Shift(0);
    EXPECT_EQ(q, original) << "Shift by 0 leaves the polygon unchanged";
    q.Shift(7);
    EXPECT_EQ(q, original) << "beyond the last vertex: unchanged";
    // From (0,0), (2,0), (2,2), (0,2), (0,0) the ring becomes (2,2), (0,2), (0,0), (2,0), (2,2).
    // The old closing point is dropped and a new one written, so the size stays 5.
    q.Shift(2);
    ASSERT_EQ(q.Vert.size(), 5u);
    EXPECT_EQ(q.Vert[0].X, 2.0);
    EXPECT_EQ(q.Vert[0].Y, 2.0);
    EXPECT_EQ(q.Vert[4].X, 2.0);
    EXPECT_EQ(q.Vert[3].X, 2.0); // (2,0) is now the last before closing
    EXPECT_EQ(q.Vert[3].Y, 0.0);

    CPolig r = square(0, 0, 2, 2);
    const bool was = r.ClockWise();
    // The reversed ring is (0,0), (0,2), (2,2), (2,0), (0,0): the direction flips while the
    // starting vertex stays.
    r.Invert();
    EXPECT_NE(r.ClockWise(), was);
    EXPECT_EQ(r.Vert[0].X, 0.0);
    EXPECT_EQ(r.Vert[1].Y, 2.0); // (0,2) follows the first vertex
    EXPECT_EQ(r.Vert[4].X, 0.0);

    // The lookup has a tolerance: 1e-8 beside (0,2) still finds index 1. A point on an edge but
    // away from its ends, as in the next check, gives -1.
    EXPECT_EQ(r.VertexByPos(0.00000001, 2.0), 1);
    EXPECT_EQ(r.VertexByPos(0.5, 2.0), -1);
}

TEST(PoligoniRelazioni, DocumentedRelations)
{
    for (const Offset o : kRelOffsets) {
        SCOPED_TRACE(o.x);
        const CPolig a = square(0, 0, 2, 2, o);
        const CPolig b = square(1, 1, 3, 3, o);
        const CPolig big = square(0, 0, 10, 10, o);
        const CPolig small = square(2, 2, 4, 4, o);
        const CPolig corner = square(2, 2, 4, 4, o);
        const CPolig besideEdge = square(0, 2, 2, 4, o); // shares an edge with a
        const CPolig inside = square(0, 0, 1, 1, o);     // inside a, touching its border
        const CPolig far = square(5, 5, 6, 6, o);
        // a started at (2,2) and running the other way.
        const CPolig aTurned = poly({{2, 2}, {2, 0}, {0, 0}, {0, 2}, {2, 2}}, o);
        // Each relation is read from self towards other, so swapping the two matters: big against
        // small gives kDentroSenzaContatto, small against big kFuoriToccando. That last value also
        // comes back for a shared corner or edge; PolIntersect tells these apart, with
        // kBordiSeparati against kBordiToccano.
        struct Case {
            const char* what;
            const CPolig* self;
            const CPolig* other;
            int intersect;
            int inside;
        } const cases[] = {
            {"crossing squares", &a, &b, CPolig::kBordiIncrociati, CPolig::kIncrocio},
            {"small in large", &big, &small, CPolig::kBordiSeparati, CPolig::kDentroSenzaContatto},
            {"large around small", &small, &big, CPolig::kBordiSeparati, CPolig::kFuoriToccando},
            {"shared corner", &a, &corner, CPolig::kBordiToccano, CPolig::kFuoriToccando},
            {"shared edge", &a, &besideEdge, CPolig::kBordiToccano, CPolig::kFuoriToccando},
            {"inside touching", &a, &inside, CPolig::kBordiToccano, CPolig::kDentroToccando},
            {"apart", &a, &far, CPolig::kBordiSeparati, CPolig::kSeparato},
            {"same square, other start and way", &a, &aTurned, CPolig::kBordiToccano, CPolig::kUguale},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            EXPECT_EQ(c.self->PolIntersect(*c.other), c.intersect);
            EXPECT_EQ(c.self->PolInside(*c.other, true), c.inside);
        }
        EXPECT_TRUE(a.PolEqual(aTurned, false));
        EXPECT_FALSE(a.PolEqual(b, false));
        CPolig withIsle = a;
        // The two islands differ only in width, 0.5 against 1. With false as second argument
        // PolEqual looks at the borders alone, with true at the islands too.
        withIsle.AddIsle(square(0.5, 0.5, 1, 1, o));
        CPolig otherIsle = aTurned;
        otherIsle.AddIsle(square(0.5, 0.5, 1.5, 1, o));
        EXPECT_TRUE(withIsle.PolEqual(otherIsle, false));
        EXPECT_FALSE(withIsle.PolEqual(otherIsle, true)) << "islands differ";

        int in = 0, on = 0, out = 0;
        // Of b's corners (1,1) is inside a, while (3,1), (3,3) and (1,3) are outside. The counts
        // add up to 4 although five vertices are stored, so the closing point is not counted
        // twice.
        EXPECT_FALSE(a.PolVertexInside(b, true, in, on, out));
        EXPECT_EQ(in, 1); // (1,1)
        EXPECT_EQ(on, 0);
        EXPECT_EQ(out, 3);
        EXPECT_TRUE(big.PolVertexInside(small, true, in, on, out));
    }
}

TEST(PoligoniRelazioni, CommonPartsOfTheDocumentedCases)
{
    for (const Offset o : kRelOffsets) {
        SCOPED_TRACE(o.x);
        CPolig a = square(0, 0, 2, 2, o);
        a.Vert[2].Z = 7.5; // (2,2) keeps its height in the result
        a.Vert[2].SInfo = "corner";
        const CPolig b = square(1, 1, 3, 3, o);
        // PolUnion returns the ground the two polygons share, not their sum: here the unit square
        // from (1,1) to (2,2).
        const std::vector<CPolig> common = a.PolUnion(b);
        ASSERT_EQ(common.size(), 1u);
        EXPECT_TRUE(common[0].PolEqual(square(1, 1, 2, 2, o), true));
        EXPECT_TRUE(common[0].ClockWise());
        const int k = common[0].VertexByPos(2 + o.x, 2 + o.y);
        // The vertex is looked up by position because the start of the resulting ring is not
        // fixed. A miss gives -1, which the cast below would turn into a huge index, so the test
        // has to stop here.
        ASSERT_GE(k, 0);
        EXPECT_EQ(common[0].Vert[static_cast<std::size_t>(k)].Z, 7.5);
        EXPECT_EQ(common[0].Vert[static_cast<std::size_t>(k)].SInfo, "corner");
        const int c = common[0].VertexByPos(2 + o.x, 1 + o.y); // a crossing point
        ASSERT_GE(c, 0);
        EXPECT_EQ(common[0].Vert[static_cast<std::size_t>(c)].Z, 0.0);
        EXPECT_EQ(common[0].Vert[static_cast<std::size_t>(c)].SInfo, "");

        const CPolig big = square(0, 0, 10, 10, o);
        const CPolig small = square(2, 2, 4, 4, o);
        const std::vector<CPolig> nested = big.PolUnion(small);
        ASSERT_EQ(nested.size(), 1u);
        // This comparison includes the starting vertex and the direction. A nested result
        // therefore keeps the counter-clockwise run of its source, unlike the clockwise ring built
        // from crossing borders above.
        EXPECT_EQ(nested[0], small) << "a copy of the one inside";
        EXPECT_TRUE(a.PolUnion(square(5, 5, 6, 6, o)).empty());
        EXPECT_TRUE(a.PolUnion(square(2, 0, 4, 2, o)).empty()) << "a shared edge has no area";
        EXPECT_TRUE(a.PolUnion(poly({{0, 0}, {1, 0}, {2, 0}, {0, 0}}, o)).empty()) << "no area";
    }
}

TEST(PoligoniRelazioni, BorderPointsAndIslandsJoined)
{
    const CPolig a = square(0, 0, 2, 2);
    const CPolig b = square(1, 1, 3, 3);
    // The result follows a's border: up the right edge to the crossing at (2,1), the corner (2,2)
    // that lies inside b, then along the top to the crossing at (1,2). Flag is 0 on crossings and
    // 1 on the vertex of a.
    const CPolig r = a.PolFindIntersections(b, 1, "1_0");
    struct Expected {
        double x, y;
        int flag;
        double dinfo;
    } const expected[] = {{2, 1, 0, 1.0}, {2, 2, 1, 0.0}, {1, 2, 0, 1.0}};
    ASSERT_EQ(r.Vert.size(), std::size(expected));
    for (std::size_t i = 0; i < r.Vert.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r.Vert[i].X, expected[i].x);
        EXPECT_EQ(r.Vert[i].Y, expected[i].y);
        EXPECT_EQ(r.Vert[i].Flag, expected[i].flag);
        EXPECT_EQ(r.Vert[i].STmp, "1_0");
        // DInfo is compared on the crossings only; the 0.0 in the corner's row is just a filler.
        if (expected[i].flag == 0) {
            EXPECT_DOUBLE_EQ(r.Vert[i].DInfo, expected[i].dinfo);
        }
    }

    CPolig holed = square(0, 0, 10, 10);
    holed.AddIsle(poly({{6, 6}, {6, 8}, {8, 8}, {8, 6}, {6, 6}})); // against the border's way
    // Taken before the join, since BreakIsle empties the island list: 100 - 4 = 96. Afterwards the
    // single ring still gives 96, because the island runs against the border and subtracts, and
    // the link between (10,10) and (8,8) is walked once each way.
    const double area = holed.Area(true);
    holed.BreakIsle();
    EXPECT_TRUE(holed.Isle.empty());
    ASSERT_EQ(holed.Vert.size(), 10u);
    EXPECT_EQ(holed.Vert[0].X, 10.0); // the border starts at its vertex nearest the island
    EXPECT_EQ(holed.Vert[0].Y, 10.0);
    EXPECT_EQ(holed.Vert[5].X, 8.0); // the island follows from its own nearest vertex
    EXPECT_EQ(holed.Vert[5].Y, 8.0);
    EXPECT_NEAR(holed.Area(false), area, 1e-9) << "a keyhole join keeps the area";
}

// --- Against shapely --------------------------------------------------------

std::string ringWkt(const std::vector<RPVertex>& v)
{
    std::ostringstream s;
    // 17 significant digits bring a double back unchanged when the text is read, so the other side
    // works on the same coordinates.
    s.precision(17);
    s << "(";
    for (std::size_t i = 0; i < v.size(); ++i)
        s << (i ? ", " : "") << v[i].X << " " << v[i].Y;
    s << ")";
    return s.str();
}

// The border comes first and the islands follow as holes. The POLYGON keyword is left to the
// caller, so the same text also serves as a member of a MULTIPOLYGON.
std::string polyWkt(const CPolig& p)
{
    std::string s = "(" + ringWkt(p.Vert);
    for (const CPolig& i : p.Isle)
        s += ", " + ringWkt(i.Vert);
    return s + ")";
}

std::string multiWkt(const std::vector<CPolig>& parts)
{
    if (parts.empty())
        return "MULTIPOLYGON EMPTY";
    std::string s = "MULTIPOLYGON (";
    for (std::size_t i = 0; i < parts.size(); ++i)
        s += (i ? ", " : "") + polyWkt(parts[i]);
    return s + ")";
}

// A small triangle around a random point of p, added as an island when it
// lies well inside.
void addRandomIsle(std::mt19937& rng, CPolig& p, Offset o)
{
    std::uniform_real_distribution<double> u(-8, 8);
    for (int attempt = 0; attempt < 20; ++attempt) {
        const double cx = o.x + u(rng);
        const double cy = o.y + u(rng);
        // No offset is passed here because cx and cy already contain it; adding it again would
        // move the triangle far away from p.
        CPolig t = poly({{cx - 1, cy - 1}, {cx + 1, cy - 1}, {cx, cy + 1}, {cx - 1, cy - 1}});
        bool ok = true;
        for (const RPVertex& v : t.Vert)
            ok = ok && p.PntInside(v.X, v.Y, true) == CPolig::kDentro && p.PntDistance(v.X, v.Y) > 0.05;
        // Three vertices inside are not enough: a notch of the border may still cut through a side
        // of the triangle, so the borders must be separate as well. After 20 failed attempts p
        // simply stays without an island.
        if (ok && p.PolIntersect(t) == CPolig::kBordiSeparati) {
            p.AddIsle(t);
            return;
        }
    }
}

TEST(PoligoniRelazioni, CommonPartsAgreeWithShapely)
{
    std::mt19937 rng(4242);
    std::vector<std::pair<CPolig, CPolig>> pairs;
    std::uniform_real_distribution<double> shift(-5, 5);
    for (int i = 0; pairs.size() < 40 && i < 400; ++i) {
        const Offset o = kRelOffsets[i % 2];
        CPolig a = poly(test::randomSimplePolygon(rng, 9, 10), o);
        CPolig b = poly(test::randomSimplePolygon(rng, 9, 10), {o.x + shift(rng), o.y + shift(rng)});
        addRandomIsle(rng, a, o);
        addRandomIsle(rng, b, {o.x, o.y});
        // Only pairs whose borders really cross are kept. A skipped pair still uses up one of the
        // 400 attempts, so the loop ends even if few pairs qualify.
        if (a.PolIntersect(b) != CPolig::kBordiIncrociati)
            continue;
        pairs.emplace_back(std::move(a), std::move(b));
    }
    // Marks where the random pairs end, so it must be read before the degenerate ones are
    // appended.
    const std::size_t randomPairs = pairs.size();
    // Degenerate pairs: identical, shared edge, a vertex touching an edge,
    // an island crossing the other border, collinear overlapping edges.
    pairs.emplace_back(square(0, 0, 4, 4), square(0, 0, 4, 4));
    pairs.emplace_back(square(0, 0, 4, 4), square(4, 0, 8, 4));
    pairs.emplace_back(square(0, 0, 4, 4), poly({{4, 2}, {8, 0}, {8, 4}, {4, 2}}));
    CPolig holed = square(0, 0, 10, 10);
    holed.AddIsle(square(3, 3, 7, 7));
    pairs.emplace_back(holed, square(5, -2, 12, 12));
    pairs.emplace_back(square(0, 0, 4, 4), square(2, 0, 6, 3));
    // The island lies wholly inside the second square, so the common part has to carry it as a
    // hole: 36 - 16 = 20.
    pairs.emplace_back(holed, square(2, 2, 8, 8));
    ASSERT_GE(pairs.size(), 40u);

    const auto file = std::filesystem::temp_directory_path() /
                      ("velkor_intersezioni_" + std::to_string(::getpid()) + ".txt");
    std::vector<std::vector<CPolig>> results;
    {
        // The stream lives in its own block so that it is flushed and closed before the script
        // opens the file.
        std::ofstream out(file);
        for (const auto& [a, b] : pairs) {
            results.push_back(a.PolIntersection(b));
            for (const CPolig& part : results.back()) {
                // The current result is already in the list: with 40 random pairs the last of them
                // sees size 40 and is still checked, the first degenerate one sees 41 and is not.
                if (results.size() > randomPairs)
                    break; // a copy of a nested polygon runs as it ran
                EXPECT_TRUE(part.ClockWise());
                for (const CPolig& i : part.Isle)
                    EXPECT_FALSE(i.ClockWise());
            }
            out << "POLYGON " << polyWkt(a) << "|POLYGON " << polyWkt(b) << "|" << multiWkt(results.back())
                << "\n";
        }
    }
    const auto r = platform::runProcess(
        "/usr/bin/python3", {VELKOR_SOURCE_DIR "/tests/guidance/support/intersezione_shapely.py", file.string()},
        std::chrono::seconds(120));
    // Removed before the exit code is asserted, since a failed ASSERT leaves the test at once and
    // the file would stay behind.
    std::filesystem::remove(file);
    ASSERT_EQ(r.exitCode, 0) << r.error;
    std::istringstream lines(r.output);
    std::size_t n = 0;
    double ratio = 0.0;
    double area = 0.0;
    // Reading stops at the first text that is not a number, so a broken or short output shows up
    // as a wrong n after the loop.
    while (lines >> ratio >> area) {
        ASSERT_LT(n, pairs.size());
        EXPECT_LE(ratio, 1e-6) << "pair " << n << " expected area " << area;
        ++n;
    }
    EXPECT_EQ(n, pairs.size());
}

} // namespace
} // namespace velkor
