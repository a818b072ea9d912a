// labels: projection
//
// The Stereo 70 correction grids: file header checks, the 4 x 4 window and
// its bicubic interpolation against a known surface, the failure paths, and
// how the files are found and kept.

#include "platform/clock.h"
#include "positioning/datum.h"
#include "positioning/stereo70.h"
#include "positioning/support/grid_files.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace velkor {
namespace {

using testing::GridHeader;
using testing::gridBytes;

constexpr double kDeg = std::numbers::pi / 180.0;
constexpr double kUntouched = -12345.5;

// A surface of degree two in each direction, in local units u, v: the
// family the window's difference estimates are exact for, so the bicubic
// patch must give it back at any point. Unequal coefficients everywhere, so
// swapped axes or a misplaced node show.
double surface(double u, double v, double k)
{
    return 0.5 * k + 0.3 * u - 0.2 * k * v + 0.05 * u * u + 0.07 * k * u * v - 0.04 * v * v + 0.01 * k * u * u * v * v;
}

// Plane grid: 9 columns 1000 m apart, 7 rows 500 m apart, two values a
// node (East shift, North shift) from two different surfaces.
constexpr GridHeader kPlane{300000.0, 308000.0, 500000.0, 503000.0, 1000.0, 500.0};

double planeU(double e) { return (e - 303000.0) / 1000.0; }
double planeV(double n) { return (n - 501500.0) / 500.0; }
double shiftE(double e, double n) { return surface(planeU(e), planeV(n), 1.0); }
double shiftN(double e, double n) { return surface(planeU(e), planeV(n), -1.7); }

std::array<double, 2> planeNode(double e, double n)
{
    return {shiftE(e, n), shiftN(e, n)};
}

std::string planeBytes()
{
    return gridBytes(kPlane, 2, planeNode);
}

GrigliaCorrezione loadPlane(std::string bytes)
{
    GrigliaCorrezione g;
    EXPECT_EQ(GrigliaCorrezione::Leggi(std::move(bytes), 2, g), DatumStatus::Ok);
    return g;
}

// Byte offset of value v of node (row, col) in the plane grid.
std::size_t planeOffset(std::size_t row, std::size_t col, std::size_t v)
{
    return 48 + 8 * (2 * (row * 9 + col) + v);
}

void putDouble(std::string& bytes, std::size_t offset, double value)
{
    const auto bits = std::bit_cast<std::uint64_t>(value);
    for (std::size_t i = 0; i < 8; ++i)
        bytes[offset + i] = static_cast<char>((bits >> (8 * i)) & 0xffu);
}

TEST(Interpolation, ReproducesTheSurfaceInsideTheCell)
{
    std::array<double, 16> window{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            window[static_cast<std::size_t>(r * 4 + c)] = surface(c - 1.0, r - 1.0, 1.3);
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> off(-0.5, 0.5);
    for (int i = 0; i < 200; ++i) {
        const double x = off(rng), y = off(rng);
        EXPECT_NEAR(TClassStereo70::Interpolation(x, y, window), surface(x, y, 1.3), 1e-12) << x << " " << y;
    }
    EXPECT_EQ(TClassStereo70::Interpolation(0.0, 0.0, window), surface(0.0, 0.0, 1.3));
    EXPECT_NEAR(TClassStereo70::Interpolation(1.0, 1.0, window), surface(1.0, 1.0, 1.3), 1e-12);
}

TEST(Grid, ExactAtNodesAndOnTheSurfaceBetweenThem)
{
    const GrigliaCorrezione g = loadPlane(planeBytes());
    EXPECT_EQ(g.NrjX, 9u);
    EXPECT_EQ(g.NrjY, 7u);

    // Every node whose window fits: the node value itself.
    for (std::size_t row = 2; row <= 4; ++row) {
        for (std::size_t col = 2; col <= 6; ++col) {
            const double e = kPlane.MinE + static_cast<double>(col) * kPlane.StepE;
            const double n = kPlane.MinN + static_cast<double>(row) * kPlane.StepN;
            std::array<double, 2> v{};
            ASSERT_EQ(g.Interpola(e, n, v), DatumStatus::Ok) << row << " " << col;
            EXPECT_EQ(v[0], shiftE(e, n)) << row << " " << col;
            EXPECT_EQ(v[1], shiftN(e, n)) << row << " " << col;
        }
    }
    // Anywhere in the part of the grid a window fits.
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> eD(301000.1, 305499.9), nD(500500.1, 502249.9);
    for (int i = 0; i < 500; ++i) {
        const double e = eD(rng), n = nD(rng);
        std::array<double, 2> v{};
        ASSERT_EQ(g.Interpola(e, n, v), DatumStatus::Ok) << e << " " << n;
        EXPECT_NEAR(v[0], shiftE(e, n), 1e-9) << e << " " << n;
        EXPECT_NEAR(v[1], shiftN(e, n), 1e-9) << e << " " << n;
    }
}

TEST(Grid, BorderTable)
{
    const GrigliaCorrezione g = loadPlane(planeBytes());
    const double midE = 303300.0, midN = 501400.0;
    struct Row {
        const char* what;
        double e, n;
        DatumStatus expected;
    };
    const Row rows[] = {
        {"inside", midE, midN, DatumStatus::Ok},
        {"exactly one step inside the west border", kPlane.MinE + 1000.0, midN, DatumStatus::OutsideGrid},
        {"less than one step inside the west border", kPlane.MinE + 990.0, midN, DatumStatus::OutsideGrid},
        {"just over one step inside the west border", kPlane.MinE + 1010.0, midN, DatumStatus::Ok},
        {"exactly one step inside the south border", midE, kPlane.MinN + 500.0, DatumStatus::OutsideGrid},
        {"just over one step inside the south border", midE, kPlane.MinN + 505.0, DatumStatus::Ok},
        {"exactly one step inside the east border", kPlane.MaxE - 1000.0, midN, DatumStatus::OutsideGrid},
        // Rounds to the last column but one: the window would need a column
        // beyond the last one.
        {"1.4 steps inside the east border", kPlane.MaxE - 1400.0, midN, DatumStatus::OutsideGrid},
        {"1.6 steps inside the east border", kPlane.MaxE - 1600.0, midN, DatumStatus::Ok},
        {"1.4 steps inside the north border", midE, kPlane.MaxN - 700.0, DatumStatus::OutsideGrid},
        {"1.6 steps inside the north border", midE, kPlane.MaxN - 800.0, DatumStatus::Ok},
        {"west of the grid", 0.0, midN, DatumStatus::OutsideGrid},
        {"north of the grid", midE, 1e9, DatumStatus::OutsideGrid},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), midN, DatumStatus::InvalidInput},
    };
    for (const Row& r : rows) {
        std::array<double, 2> v{kUntouched, kUntouched};
        EXPECT_EQ(g.Interpola(r.e, r.n, v), r.expected) << r.what;
    }
}

TEST(Grid, NoDataTable)
{
    // The window of (303300, 501400): nearest node column 3, row 3 (501500),
    // so rows 2..5 and columns 2..5.
    const double e = 303300.0, n = 501400.0;
    struct Row {
        const char* what;
        std::size_t row, col, value;
        double stored;
        DatumStatus expected;
    };
    const Row rows[] = {
        {"999 in a window corner", 2, 2, 0, 999.0, DatumStatus::GridNoData},
        {"999 in the far corner", 5, 5, 0, 999.0, DatumStatus::GridNoData},
        {"999 in the North shift only", 3, 4, 1, 999.0, DatumStatus::GridNoData},
        {"rounds to 999", 4, 3, 0, 998.6, DatumStatus::GridNoData},
        {"does not round to 999", 4, 3, 0, 998.4, DatumStatus::Ok},
        {"999 just west of the window", 3, 1, 0, 999.0, DatumStatus::Ok},
        {"999 just north of the window", 6, 3, 1, 999.0, DatumStatus::Ok},
        {"not a number", 3, 3, 0, std::numeric_limits<double>::quiet_NaN(), DatumStatus::GridNoData},
    };
    for (const Row& r : rows) {
        std::string bytes = planeBytes();
        putDouble(bytes, planeOffset(r.row, r.col, r.value), r.stored);
        const GrigliaCorrezione g = loadPlane(bytes);
        std::array<double, 2> v{};
        EXPECT_EQ(g.Interpola(e, n, v), r.expected) << r.what;
    }
}

// Finite nodes whose interpolation overflows (a corrupt file): the grid is
// invalid there, never an infinite correction reported as Ok.
TEST(Grid, OverflowingWindowIsInvalid)
{
    const double e = 303300.0, n = 501400.0;
    std::string bytes = planeBytes();
    for (std::size_t r = 2; r <= 5; ++r)
        for (std::size_t c = 2; c <= 5; ++c)
            putDouble(bytes, planeOffset(r, c, 0), (r + c) % 2 == 0 ? 1.7e308 : -1.7e308);
    const GrigliaCorrezione g = loadPlane(bytes);
    std::array<double, 2> v{};
    EXPECT_EQ(g.Interpola(e, n, v), DatumStatus::GridInvalid);
}

TEST(Grid, HeaderTable)
{
    const std::string good = planeBytes();
    const auto withHeader = [&good](std::size_t index, double value) {
        std::string b = good;
        putDouble(b, 8 * index, value);
        return b;
    };
    struct Row {
        const char* what;
        std::string bytes;
        int values;
        DatumStatus expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Row rows[] = {
        {"complete file", good, 2, DatumStatus::Ok},
        {"one byte short", good.substr(0, good.size() - 1), 2, DatumStatus::GridInvalid},
        {"one node short", good.substr(0, good.size() - 16), 2, DatumStatus::GridInvalid},
        {"header only", good.substr(0, 48), 2, DatumStatus::GridInvalid},
        {"shorter than the header", good.substr(0, 40), 2, DatumStatus::GridInvalid},
        {"empty", std::string(), 2, DatumStatus::GridInvalid},
        {"read with one value a node it is long enough", good, 1, DatumStatus::Ok},
        {"three values a node", good, 3, DatumStatus::GridInvalid},
        {"MinE not a number", withHeader(0, nan), 2, DatumStatus::GridInvalid},
        {"MaxN infinite", withHeader(3, std::numeric_limits<double>::infinity()), 2, DatumStatus::GridInvalid},
        {"StepE 0", withHeader(4, 0.0), 2, DatumStatus::GridInvalid},
        {"StepN negative", withHeader(5, -500.0), 2, DatumStatus::GridInvalid},
        {"MaxE below MinE", withHeader(1, 299000.0), 2, DatumStatus::GridInvalid},
        {"columns beyond the file", withHeader(1, 1e300), 2, DatumStatus::GridInvalid},
        // Three columns cannot hold a 4 x 4 window anywhere.
        {"only three columns", withHeader(1, 302000.0), 2, DatumStatus::GridInvalid},
    };
    for (const Row& r : rows) {
        GrigliaCorrezione g;
        EXPECT_EQ(GrigliaCorrezione::Leggi(r.bytes, r.values, g), r.expected) << r.what;
    }
}

TEST(EstraiReal, Table)
{
    std::string bytes(12, '\0');
    putDouble(bytes, 0, 1.0); // 00 00 00 00 00 00 F0 3F
    bytes[10] = '\x40';       // binary32 3.0 is 00 00 40 40
    bytes[11] = '\x40';
    EXPECT_EQ(TClassStereo70::EstraiReal(bytes, 0, 8), 1.0);
    EXPECT_EQ(static_cast<unsigned char>(bytes[7]), 0x3Fu);
    EXPECT_EQ(TClassStereo70::EstraiReal(bytes, 8, 4), 3.0);
    EXPECT_EQ(TClassStereo70::EstraiReal(bytes, 4, 8), std::bit_cast<double>(std::uint64_t{0x404000003FF00000u}));
    EXPECT_FALSE(TClassStereo70::EstraiReal(bytes, 5, 8));  // one byte past the end
    EXPECT_FALSE(TClassStereo70::EstraiReal(bytes, 12, 4)); // at the end
    EXPECT_FALSE(TClassStereo70::EstraiReal(bytes, 13, 4)); // beyond the end
    EXPECT_FALSE(TClassStereo70::EstraiReal(bytes, std::numeric_limits<std::size_t>::max() - 2, 8));
    EXPECT_FALSE(TClassStereo70::EstraiReal(bytes, 0, 3)); // neither 4 nor 8 bytes
    EXPECT_FALSE(TClassStereo70::EstraiReal(std::string_view(), 0, 8));
}

// ---------------------------------------------------------------------------
// Files in the support folder

// Grids that cover Romania: a plane grid in metres and a height grid in
// degrees, smooth but not linear, of the size of the real shifts.
void writeRomaniaGrids(const std::filesystem::path& dir, bool plane = true, bool height = true)
{
    if (plane) {
        testing::writeBytes(testing::planeGridPath(dir),
                            gridBytes({100000, 900000, 150000, 850000, 10000, 10000}, 2, [](double e, double n) {
                                const double u = (e - 500000.0) / 100000.0, v = (n - 500000.0) / 100000.0;
                                return std::array<double, 2>{0.4 + 0.3 * std::sin(u) + 0.1 * v * v,
                                                             -0.3 + 0.2 * std::cos(v) * u};
                            }));
    }
    if (height) {
        testing::writeBytes(testing::heightGridPath(dir),
                            gridBytes({19.0, 31.0, 43.0, 49.0, 0.25, 0.25}, 1, [](double lon, double lat) {
                                return std::array<double, 2>{30.0 + 2.0 * std::sin(lon / 3.0) + 0.5 * lat, 0.0};
                            }));
    }
}

const PlaneFrame kStereo70{SistemaStereo70, 0, Hemisphere::North};

TEST(Stereo70Files, ChainRoundTripWithCurvedGrids)
{
    testing::TempDir dir;
    writeRomaniaGrids(dir.path());
    TClassDatum datum(dir.path());
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> latD(43.8, 48.1), lonD(20.5, 29.5);
    for (int i = 0; i < 300; ++i) {
        const double lat = latD(rng) * kDeg, lon = lonD(rng) * kDeg;
        double q = 250.0, e = 0, n = 0;
        ASSERT_EQ(datum.Geografiche2Piane(lat, lon, q, kStereo70, e, n), DatumStatus::Ok);
        double la = 0, lo = 0;
        ASSERT_EQ(datum.Piane2Geografiche(e, n, q, kStereo70, la, lo), DatumStatus::Ok);
        EXPECT_LT(std::hypot(la - lat, (lo - lon) * std::cos(lat)) * 6.4e6, 1e-3);
        EXPECT_NEAR(q, 250.0, 1e-6);
    }
}

TEST(Stereo70Files, HeightComesFromTheQuasiGeoidAtTheLongitudeAndLatitude)
{
    testing::TempDir dir;
    writeRomaniaGrids(dir.path());
    const TClassStereo70 grids(dir.path());
    // At a node of the height grid (lon 25.5, lat 45.75) the value is exact.
    double e = 1, n = 2, q = 100.0;
    ASSERT_EQ(grids.TraslazGriglia(e, n, 45.75 * kDeg, 25.5 * kDeg, q, false), DatumStatus::Ok);
    EXPECT_NEAR(q, 100.0 - (30.0 + 2.0 * std::sin(25.5 / 3.0) + 0.5 * 45.75), 1e-9);
    EXPECT_EQ(e, 1);
    EXPECT_EQ(n, 2);
}

TEST(Stereo70Files, FailuresAreNotPositions)
{
    struct Row {
        const char* what;
        bool plane, height;
        double latDeg, lonDeg; // forward
        double e, n;           // inverse
        DatumStatus expected;
    };
    const Row rows[] = {
        {"both grids", true, true, 45.5, 25.5, 400000.0, 300000.0, DatumStatus::Ok},
        {"no grid files", false, false, 45.5, 25.5, 400000.0, 300000.0, DatumStatus::GridMissing},
        {"only the height grid missing", true, false, 45.5, 25.5, 400000.0, 300000.0, DatumStatus::GridMissing},
        {"only the plane grid missing", false, true, 45.5, 25.5, 400000.0, 300000.0, DatumStatus::GridMissing},
        {"north of both grids", true, true, 49.5, 25.5, 500000.0, 880000.0, DatumStatus::OutsideGrid},
        {"west of the plane grid", true, true, 43.2, 20.0, 50000.0, 300000.0, DatumStatus::OutsideGrid},
    };
    for (const Row& r : rows) {
        testing::TempDir dir;
        writeRomaniaGrids(dir.path(), r.plane, r.height);
        TClassDatum datum(dir.path());
        double q = 300.0, e = kUntouched, n = kUntouched;
        EXPECT_EQ(datum.Geografiche2Piane(r.latDeg * kDeg, r.lonDeg * kDeg, q, kStereo70, e, n), r.expected)
            << r.what;
        double qi = 300.0, la = kUntouched, lo = kUntouched;
        EXPECT_EQ(datum.Piane2Geografiche(r.e, r.n, qi, kStereo70, la, lo), r.expected) << r.what;
        if (r.expected != DatumStatus::Ok) {
            EXPECT_EQ(e, kUntouched) << r.what;
            EXPECT_EQ(n, kUntouched) << r.what;
            EXPECT_EQ(q, 300.0) << r.what;
            EXPECT_EQ(la, kUntouched) << r.what;
            EXPECT_EQ(lo, kUntouched) << r.what;
            EXPECT_EQ(qi, 300.0) << r.what;
        }
    }
}

TEST(Stereo70Files, NoDataNodeNearThePoint)
{
    testing::TempDir dir;
    writeRomaniaGrids(dir.path(), true, false);
    // The height grid with a hole at lon 25.5, lat 45.5.
    testing::writeBytes(testing::heightGridPath(dir.path()),
                        gridBytes({19.0, 31.0, 43.0, 49.0, 0.25, 0.25}, 1, [](double lon, double lat) {
                            const bool hole = std::fabs(lon - 25.5) < 1e-9 && std::fabs(lat - 45.5) < 1e-9;
                            return std::array<double, 2>{hole ? 999.0 : 35.0, 0.0};
                        }));
    TClassDatum datum(dir.path());
    double q = 300.0, e = kUntouched, n = kUntouched;
    EXPECT_EQ(datum.Geografiche2Piane(45.6 * kDeg, 25.4 * kDeg, q, kStereo70, e, n), DatumStatus::GridNoData);
    EXPECT_EQ(e, kUntouched);
    EXPECT_EQ(q, 300.0);
    EXPECT_EQ(datum.Geografiche2Piane(46.6 * kDeg, 26.4 * kDeg, q, kStereo70, e, n), DatumStatus::Ok);
    EXPECT_NEAR(q, 300.0 - 35.0, 1e-9);
}

// A truncated file is refused before any node is read (the sanitizer
// build would report a read past the loaded bytes).
TEST(Stereo70Files, TruncatedFileIsAFailure)
{
    testing::TempDir dir;
    writeRomaniaGrids(dir.path());
    const auto path = testing::planeGridPath(dir.path());
    std::string bytes = gridBytes({100000, 900000, 150000, 850000, 10000, 10000}, 2,
                                  [](double, double) { return std::array<double, 2>{0.5, 0.5}; });
    bytes.resize(bytes.size() - 8);
    testing::writeBytes(path, bytes);
    TClassDatum datum(dir.path());
    double q = 300.0, e = kUntouched, n = kUntouched;
    EXPECT_EQ(datum.Geografiche2Piane(47.9 * kDeg, 29.5 * kDeg, q, kStereo70, e, n), DatumStatus::GridInvalid);
    EXPECT_EQ(e, kUntouched);
}

// A missing file is looked for again only after the search interval;
// once loaded a grid stays, whatever happens to the file.
TEST(Stereo70Files, SearchIntervalAndLoadOnce)
{
    testing::TempDir dir;
    platform::FakeClock clock(1000);
    TClassDatum datum(dir.path(), &clock);
    const double lat = 45.5 * kDeg, lon = 25.5 * kDeg;
    double q = 0, e = 0, n = 0;
    EXPECT_EQ(datum.Geografiche2Piane(lat, lon, q, kStereo70, e, n), DatumStatus::GridMissing);

    writeRomaniaGrids(dir.path());
    EXPECT_EQ(datum.Geografiche2Piane(lat, lon, q, kStereo70, e, n), DatumStatus::GridMissing);
    clock.advance(TClassStereo70::IntervalloRicercaMs - 1);
    EXPECT_EQ(datum.Geografiche2Piane(lat, lon, q, kStereo70, e, n), DatumStatus::GridMissing);
    clock.advance(1);
    q = 0;
    ASSERT_EQ(datum.Geografiche2Piane(lat, lon, q, kStereo70, e, n), DatumStatus::Ok);
    const double e0 = e, n0 = n, q0 = q;

    std::filesystem::remove(testing::planeGridPath(dir.path()));
    std::filesystem::remove(testing::heightGridPath(dir.path()));
    q = 0;
    ASSERT_EQ(datum.Geografiche2Piane(lat, lon, q, kStereo70, e, n), DatumStatus::Ok);
    EXPECT_EQ(e, e0);
    EXPECT_EQ(n, n0);
    EXPECT_EQ(q, q0);
}

TEST(Stereo70Files, UnreadableFileIsLookedForAgainLater)
{
    testing::TempDir dir;
    writeRomaniaGrids(dir.path());
    testing::writeBytes(testing::heightGridPath(dir.path()), std::string(20, 'x'));
    platform::FakeClock clock(0);
    TClassDatum datum(dir.path(), &clock);
    double q = 0, e = 0, n = 0;
    EXPECT_EQ(datum.Geografiche2Piane(45.5 * kDeg, 25.5 * kDeg, q, kStereo70, e, n), DatumStatus::GridInvalid);
    writeRomaniaGrids(dir.path());
    EXPECT_EQ(datum.Geografiche2Piane(45.5 * kDeg, 25.5 * kDeg, q, kStereo70, e, n), DatumStatus::GridInvalid);
    clock.advance(TClassStereo70::IntervalloRicercaMs);
    EXPECT_EQ(datum.Geografiche2Piane(45.5 * kDeg, 25.5 * kDeg, q, kStereo70, e, n), DatumStatus::Ok);
}

TEST(Stereo70Files, NamesAreMatchedWithoutRegardToCase)
{
    testing::TempDir dir;
    writeRomaniaGrids(dir.path());
    std::filesystem::rename(testing::planeGridPath(dir.path()), dir.path() / "etrs89_krasovschi42_2dj.grd");
    std::filesystem::rename(testing::heightGridPath(dir.path()), dir.path() / "Egg97_QGRJ.grd");
    TClassDatum datum(dir.path());
    double q = 0, e = 0, n = 0;
    EXPECT_EQ(datum.Geografiche2Piane(45.5 * kDeg, 25.5 * kDeg, q, kStereo70, e, n), DatumStatus::Ok);
}

} // namespace
} // namespace velkor
