// labels: projection
//
// The datum facade's own rules: automatic and pinned zones, hemispheres,
// settings, ECEF edge cases, and inputs that must not become positions.

#include "positioning/datum.h"
#include "positioning/oblique_stereographic.h"
#include "positioning/support/grid_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velkor {
namespace {

constexpr double kDeg = std::numbers::pi / 180.0;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// Outputs a failed conversion must leave alone.
constexpr double kUntouched = -12345.5;

PlaneFrame utm(int zone, Hemisphere h = Hemisphere::North)
{
    return PlaneFrame{SistemaUTM, zone, h};
}

TEST(TrovaFuso, Table)
{
    struct Row {
        double lonDeg;
        int zone;
    };
    const Row rows[] = {
        {9.0, 32},    {-3.5, 30},   {0.0, 31},    {-0.0, 31},  {5.999999, 31}, {6.0, 32},
        {-180.0, 1},  {-179.5, 1},  {179.999, 60}, {180.0, 1},  {186.0, 2},     {-186.0, 60},
        {540.0, 1},   {-540.0, 1},
    };
    for (const Row& r : rows)
        EXPECT_EQ(TClassDatum::TrovaFuso(r.lonDeg * kDeg), r.zone) << r.lonDeg;
    EXPECT_EQ(TClassDatum::TrovaFuso(kNaN), 0);
    EXPECT_EQ(TClassDatum::TrovaFuso(kInf), 0);
    // Longitudes far beyond one turn (a corrupt receiver word): a zone, and
    // no integer conversion out of range on the way (UBSan checks that).
    for (const double lon : {1.3333333333333333e26, -1.3333333333333333e26, 1e308, -1e308}) {
        const int zona = TClassDatum::TrovaFuso(lon * kDeg);
        EXPECT_GE(zona, 1) << lon;
        EXPECT_LE(zona, 60) << lon;
    }
}

TEST(Utm, EdgeCases)
{
    TClassDatum datum;
    double q = 123.25, e = 0, n = 0;

    // On the central meridian the easting is the false easting exactly; on
    // the equator the northing is 0.
    ASSERT_EQ(datum.Geografiche2Piane(45.0 * kDeg, 9.0 * kDeg, q, utm(32), e, n), DatumStatus::Ok);
    EXPECT_EQ(e, 500000.0);
    ASSERT_EQ(datum.Geografiche2Piane(0.0, 10.0 * kDeg, q, utm(32), e, n), DatumStatus::Ok);
    EXPECT_EQ(n, 0.0);
    EXPECT_EQ(q, 123.25);

    // The pole: the quarter meridian scaled by 0.9996, on the meridian.
    ASSERT_EQ(datum.Geografiche2Piane(90.0 * kDeg, 10.0 * kDeg, q, utm(32), e, n), DatumStatus::Ok);
    EXPECT_NEAR(e, 500000.0, 1e-6);
    EXPECT_NEAR(n, 9997964.943, 1e-3);

    // Automatic zone: 3.5 W falls in zone 30 (meridian 3 W), west of it.
    double eAuto = 0, nAuto = 0, eForced = 0, nForced = 0;
    ASSERT_EQ(datum.Geografiche2Piane(40.0 * kDeg, -3.5 * kDeg, q, utm(0, Hemisphere::Automatic), eAuto, nAuto),
              DatumStatus::Ok);
    ASSERT_EQ(datum.Geografiche2Piane(40.0 * kDeg, -3.5 * kDeg, q, utm(30), eForced, nForced), DatumStatus::Ok);
    EXPECT_EQ(eAuto, eForced);
    EXPECT_EQ(nAuto, nForced);
    EXPECT_LT(eAuto, 500000.0);

    // A fixed zone is used as given: 9 E in zone 33 lies 6 degrees west of
    // its meridian, far outside the usual eastings.
    ASSERT_EQ(datum.Geografiche2Piane(45.0 * kDeg, 9.0 * kDeg, q, utm(33), e, n), DatumStatus::Ok);
    EXPECT_LT(e, 100000.0);

    // Southern latitudes: 10,000,000 + y with y the (negative) northing of the
    // northern frame.
    double eN = 0, nN = 0, eS = 0, nS = 0;
    ASSERT_EQ(datum.Geografiche2Piane(-33.9 * kDeg, 18.4 * kDeg, q, utm(34), eN, nN), DatumStatus::Ok);
    ASSERT_EQ(datum.Geografiche2Piane(-33.9 * kDeg, 18.4 * kDeg, q, utm(34, Hemisphere::Automatic), eS, nS),
              DatumStatus::Ok);
    EXPECT_LT(nN, 0.0);
    EXPECT_EQ(eS, eN);
    EXPECT_DOUBLE_EQ(nS, 10000000.0 + nN);
    EXPECT_EQ(q, 123.25);
}

// The forward conversion writes southern northings below 10,000,000; going
// back needs the frame's hemisphere, not a guess from the number.
TEST(Utm, SouthernRoundTripUsesTheFrameHemisphere)
{
    TClassDatum datum;
    const double lat = -33.9 * kDeg, lon = 18.4 * kDeg;
    const PlaneFrame frame = [&] {
        TClassDatum d;
        return d.frameForFix(lat, lon);
    }();
    ASSERT_EQ(frame, utm(34, Hemisphere::South));

    double q = 50.0, e = 0, n = 0;
    ASSERT_EQ(datum.Geografiche2Piane(lat, lon, q, frame, e, n), DatumStatus::Ok);
    double la = 0, lo = 0;
    ASSERT_EQ(datum.Piane2Geografiche(e, n, q, frame, la, lo), DatumStatus::Ok);
    EXPECT_NEAR(la, lat, 1e-9);
    EXPECT_NEAR(lo, lon, 1e-9);
    EXPECT_EQ(q, 50.0);

    // The same numbers read in the northern half are a different place.
    ASSERT_EQ(datum.Piane2Geografiche(e, n, q, utm(34, Hemisphere::North), la, lo), DatumStatus::Ok);
    EXPECT_GT(la, 0.0);

    // Without a hemisphere the way back is refused.
    la = lo = kUntouched;
    EXPECT_EQ(datum.Piane2Geografiche(e, n, q, utm(34, Hemisphere::Automatic), la, lo),
              DatumStatus::UnknownHemisphere);
    EXPECT_EQ(la, kUntouched);
}

// A field straddling the edge between zones 32 and 33 (12 E): fixes
// converted in the frame of the job's first fix stay in one plane frame,
// while the automatic zone jumps by hundreds of kilometres.
TEST(Utm, PinnedFrameKeepsAFieldAcrossAZoneEdgeInOnePlane)
{
    TClassDatum datum;
    const double lat = 46.0 * kDeg;
    const double west = 11.9995 * kDeg, east = 12.0005 * kDeg;

    const PlaneFrame pinned = datum.frameForFix(lat, west);
    ASSERT_EQ(pinned, utm(32));
    EXPECT_EQ(datum.frameForFix(lat, east), utm(33));

    double q = 0, eWest = 0, nWest = 0, eEast = 0, nEast = 0;
    ASSERT_EQ(datum.Geografiche2Piane(lat, west, q, pinned, eWest, nWest), DatumStatus::Ok);
    ASSERT_EQ(datum.Geografiche2Piane(lat, east, q, pinned, eEast, nEast), DatumStatus::Ok);
    // 0.001 degree of longitude at 46 N is about 77.5 m on the grid (turned
    // by the meridian convergence, 2 degrees here).
    EXPECT_NEAR(std::hypot(eEast - eWest, nEast - nWest), 77.5, 0.5);
    EXPECT_LT(std::fabs(nEast - nWest), 5.0);

    double eAuto = 0, nAuto = 0;
    ASSERT_EQ(datum.Geografiche2Piane(lat, east, q, eAuto, nAuto), DatumStatus::Ok);
    EXPECT_GT(std::fabs(eAuto - eWest), 400000.0);

    // A job pinned in the north keeps its frame for a fix just south of the
    // equator: a small negative northing, not 10,000 km away.
    const PlaneFrame north = datum.frameForFix(0.0001 * kDeg, 10.0 * kDeg);
    ASSERT_EQ(north, utm(32));
    double e = 0, n = 0;
    ASSERT_EQ(datum.Geografiche2Piane(-0.0001 * kDeg, 10.0 * kDeg, q, north, e, n), DatumStatus::Ok);
    EXPECT_NEAR(n, -11.06, 0.01);
}

TEST(Settings, ValidationTable)
{
    struct Row {
        ReferenceSettings s;
        DatumStatus expected;
    };
    const Row rows[] = {
        {{0, 0, 0}, DatumStatus::Ok},
        {{0, 1, 0}, DatumStatus::Ok},
        {{0, 60, 0}, DatumStatus::Ok},
        {{0, 61, 0}, DatumStatus::InvalidZone},
        {{0, -1, 0}, DatumStatus::InvalidZone},
        {{0, 32, 7}, DatumStatus::Ok}, // the other systems' zone is not used by UTM
        {{1, 0, 0}, DatumStatus::Ok},
        {{1, 0, 1}, DatumStatus::InvalidZone},
        {{2, 0, 0}, DatumStatus::Ok},
        {{2, 0, -3}, DatumStatus::InvalidZone},
        {{2, 61, 0}, DatumStatus::InvalidZone},
        {{3, 0, 0}, DatumStatus::InvalidSystem},
        {{-1, 0, 0}, DatumStatus::InvalidSystem},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(TClassDatum::validateReference(r.s), r.expected)
            << r.s.GPSSistema << " " << r.s.GPSFuso << " " << r.s.GPSZona;
        TClassDatum datum;
        const ReferenceSettings before{0, 33, 0};
        ASSERT_EQ(datum.setReference(before), DatumStatus::Ok);
        EXPECT_EQ(datum.setReference(r.s), r.expected);
        EXPECT_EQ(datum.reference(), r.expected == DatumStatus::Ok ? r.s : before);
    }
}

TEST(Settings, FrameFollowsTheSettings)
{
    TClassDatum datum;
    const double lat = 45.0 * kDeg, lon = 12.5 * kDeg;
    EXPECT_EQ(datum.frameForFix(lat, lon), utm(33));
    EXPECT_EQ(datum.frameForFix(-lat, lon), utm(33, Hemisphere::South));

    ASSERT_EQ(datum.setReference({0, 32, 0}), DatumStatus::Ok);
    EXPECT_EQ(datum.frameForFix(lat, lon), utm(32));
    double q = 0, e = 0, n = 0, eExplicit = 0, nExplicit = 0;
    ASSERT_EQ(datum.Geografiche2Piane(lat, lon, q, e, n), DatumStatus::Ok);
    ASSERT_EQ(datum.Geografiche2Piane(lat, lon, q, utm(32), eExplicit, nExplicit), DatumStatus::Ok);
    EXPECT_EQ(e, eExplicit);
    EXPECT_EQ(n, nExplicit);

    ASSERT_EQ(datum.setReference({2, 0, 0}), DatumStatus::Ok);
    EXPECT_EQ(datum.frameForFix(lat, lon).Sistema, SistemaPulkovo);
    double qp = 100.0;
    ASSERT_EQ(datum.Geografiche2Piane(45.5 * kDeg, 25.5 * kDeg, qp, e, n), DatumStatus::Ok);
    double qx = 100.0;
    ASSERT_EQ(datum.Geografiche2Piane(45.5 * kDeg, 25.5 * kDeg, qx, PlaneFrame{SistemaPulkovo, 0}, eExplicit,
                                      nExplicit),
              DatumStatus::Ok);
    EXPECT_EQ(e, eExplicit);
    EXPECT_EQ(n, nExplicit);
    EXPECT_EQ(qp, qx);
}

// Inputs that cannot be converted: the status says why, and nothing is
// written, so no (0, 0) and no height 0 ever reach a caller as a position.
TEST(InvalidPositions, ForwardTable)
{
    testing::TempDir noGrids;
    TClassDatum datum(noGrids.path());
    struct Row {
        const char* what;
        double lat, lon, quota;
        PlaneFrame frame;
        DatumStatus expected;
    };
    const double lat = 45.5 * kDeg, lon = 25.5 * kDeg;
    const Row rows[] = {
        {"latitude NaN", kNaN, lon, 0, utm(35), DatumStatus::InvalidInput},
        {"longitude infinite", lat, kInf, 0, utm(35), DatumStatus::InvalidInput},
        {"latitude beyond the pole", 90.001 * kDeg, lon, 0, utm(35), DatumStatus::InvalidInput},
        {"height NaN", lat, lon, kNaN, utm(35), DatumStatus::InvalidInput},
        {"UTM zone 61", lat, lon, 0, utm(61), DatumStatus::InvalidZone},
        {"UTM zone -1", lat, lon, 0, utm(-1), DatumStatus::InvalidZone},
        {"UTM a quarter globe from the meridian", lat, (27.0 + 91.0) * kDeg, 0, utm(35), DatumStatus::InvalidInput},
        {"system 3", lat, lon, 0, PlaneFrame{3, 0}, DatumStatus::InvalidSystem},
        {"system -1", lat, lon, 0, PlaneFrame{-1, 0}, DatumStatus::InvalidSystem},
        {"Stereo 70 zone 1", lat, lon, 0, PlaneFrame{SistemaStereo70, 1}, DatumStatus::InvalidZone},
        {"Pulkovo zone 2", lat, lon, 0, PlaneFrame{SistemaPulkovo, 2}, DatumStatus::InvalidZone},
        {"Stereo 70 without grid files", lat, lon, 0, PlaneFrame{SistemaStereo70, 0}, DatumStatus::GridMissing},
    };
    for (const Row& r : rows) {
        double q = r.quota, e = kUntouched, n = kUntouched;
        EXPECT_EQ(datum.Geografiche2Piane(r.lat, r.lon, q, r.frame, e, n), r.expected) << r.what;
        EXPECT_EQ(e, kUntouched) << r.what;
        EXPECT_EQ(n, kUntouched) << r.what;
        if (!std::isnan(r.quota)) {
            EXPECT_EQ(q, r.quota) << r.what;
        }
    }
}

TEST(InvalidPositions, InverseTable)
{
    testing::TempDir noGrids;
    TClassDatum datum(noGrids.path());
    struct Row {
        const char* what;
        double e, n;
        PlaneFrame frame;
        DatumStatus expected;
    };
    const Row rows[] = {
        {"east NaN", kNaN, 5000000.0, utm(32), DatumStatus::InvalidInput},
        {"north infinite", 500000.0, kInf, utm(32), DatumStatus::InvalidInput},
        {"UTM automatic zone", 500000.0, 5000000.0, utm(0), DatumStatus::InvalidZone},
        {"UTM zone 61", 500000.0, 5000000.0, utm(61), DatumStatus::InvalidZone},
        {"UTM hemisphere unknown", 500000.0, 5000000.0, utm(32, Hemisphere::Automatic),
         DatumStatus::UnknownHemisphere},
        {"UTM northing beyond the pole", 500000.0, 10500000.0, utm(32), DatumStatus::InvalidInput},
        {"system 5", 500000.0, 500000.0, PlaneFrame{5, 0}, DatumStatus::InvalidSystem},
        {"Stereo 70 without grid files", 500000.0, 500000.0, PlaneFrame{SistemaStereo70, 0},
         DatumStatus::GridMissing},
        {"Pulkovo zone 1", 500000.0, 500000.0, PlaneFrame{SistemaPulkovo, 1}, DatumStatus::InvalidZone},
    };
    for (const Row& r : rows) {
        double q = 10.0, la = kUntouched, lo = kUntouched;
        EXPECT_EQ(datum.Piane2Geografiche(r.e, r.n, q, r.frame, la, lo), r.expected) << r.what;
        EXPECT_EQ(la, kUntouched) << r.what;
        EXPECT_EQ(lo, kUntouched) << r.what;
        EXPECT_EQ(q, 10.0) << r.what;
    }
}

TEST(Ecef, EdgeCases)
{
    double x = 0, y = 0, z = 0;
    ASSERT_EQ(TClassDatum::Geografiche2Cartesiane(0.0, 0.0, 0.0, SistemaUTM, x, y, z), DatumStatus::Ok);
    EXPECT_EQ(x, 6378137.0);
    EXPECT_EQ(y, 0.0);
    EXPECT_EQ(z, 0.0);
    double lat = 1, lon = 1, h = 1;
    ASSERT_EQ(TClassDatum::Cartesiane2Geografiche(x, y, z, SistemaUTM, lat, lon, h), DatumStatus::Ok);
    EXPECT_EQ(lat, 0.0);
    EXPECT_EQ(lon, 0.0);
    EXPECT_NEAR(h, 0.0, 1e-9);

    // The centre of the Earth has no position.
    lat = lon = h = kUntouched;
    EXPECT_EQ(TClassDatum::Cartesiane2Geografiche(0.0, 0.0, 0.0, SistemaUTM, lat, lon, h), DatumStatus::InvalidInput);
    EXPECT_EQ(lat, kUntouched);
    EXPECT_EQ(h, kUntouched);
    EXPECT_EQ(TClassDatum::Cartesiane2Geografiche(kNaN, 0.0, 0.0, SistemaUTM, lat, lon, h),
              DatumStatus::InvalidInput);
}

// Round trips on both sides of the 67.5 degree switch of the height formula,
// at the poles (no horizontal distance) and at heights from below sea level
// to flight level, on each ellipsoid.
TEST(Ecef, RoundTripTable)
{
    const double lats[] = {-90.0, -67.6, -67.4, -30.0, 0.0, 45.0, 67.4, 67.5, 67.6, 89.9, 90.0};
    const double heights[] = {-400.0, 0.0, 1500.0, 12000.0};
    for (int sistema : {SistemaUTM, SistemaStereo70, SistemaPulkovo}) {
        for (double latDeg : lats) {
            for (double h : heights) {
                const double lat = latDeg * kDeg, lon = 25.0 * kDeg;
                double x = 0, y = 0, z = 0;
                ASSERT_EQ(TClassDatum::Geografiche2Cartesiane(lat, lon, h, sistema, x, y, z), DatumStatus::Ok);
                double la = 0, lo = 0, hh = 0;
                ASSERT_EQ(TClassDatum::Cartesiane2Geografiche(x, y, z, sistema, la, lo, hh), DatumStatus::Ok);
                EXPECT_NEAR(la, lat, 1e-4 / 6.4e6) << sistema << " " << latDeg << " " << h;
                EXPECT_NEAR(hh, h, 1e-4) << sistema << " " << latDeg << " " << h;
                if (std::fabs(latDeg) < 90.0) {
                    EXPECT_NEAR(lo, lon, 1e-12);
                }
            }
        }
    }
    // At the pole X = Y = 0 and Z is the semi-minor axis plus the height.
    double x = 1, y = 1, z = 0;
    ASSERT_EQ(TClassDatum::Geografiche2Cartesiane(90.0 * kDeg, 0.0, 10.0, SistemaUTM, x, y, z), DatumStatus::Ok);
    EXPECT_NEAR(x, 0.0, 1e-9);
    EXPECT_NEAR(z, EllissoideWGS84.B + 10.0, 1e-6);
}

TEST(Transformations, SystemsTheyDoNotBelongTo)
{
    double e = 500000, n = 500000, x = 4e6, y = 1e6, z = 4e6, lat = 0.8, lon = 0.4, h = 0;
    // The Pulkovo parameters are spatial, the Stereo 70 ones planar.
    EXPECT_EQ(TClassDatum::Piane2Piane(e, n, SistemaPulkovo, 0, true), DatumStatus::InvalidSystem);
    EXPECT_EQ(TClassDatum::Cartesiane2Cartesiane(x, y, z, SistemaStereo70, 0, true), DatumStatus::InvalidSystem);
    EXPECT_EQ(TClassDatum::Geografiche2Geografiche(lat, lon, h, SistemaStereo70, 0, true),
              DatumStatus::InvalidSystem);
    EXPECT_EQ(TClassDatum::Piane2Piane(e, n, SistemaStereo70, 1, true), DatumStatus::InvalidZone);
    EXPECT_EQ(TClassDatum::Cartesiane2Cartesiane(x, y, z, SistemaPulkovo, 3, false), DatumStatus::InvalidZone);
    EXPECT_EQ(e, 500000);
    EXPECT_EQ(x, 4e6);
    EXPECT_EQ(lat, 0.8);

    // UTM has no transformation: identity.
    ASSERT_EQ(TClassDatum::Piane2Piane(e, n, SistemaUTM, 32, true), DatumStatus::Ok);
    EXPECT_EQ(e, 500000);
    ASSERT_EQ(TClassDatum::Cartesiane2Cartesiane(x, y, z, SistemaUTM, 0, false), DatumStatus::Ok);
    EXPECT_EQ(x, 4e6);
}

// WGS84 to Krasovsky and back returns close to the start, not bit for bit.
TEST(Transformations, DatumShiftThereAndBack)
{
    const double lat0 = 45.7 * kDeg, lon0 = 24.3 * kDeg, h0 = 420.0;
    double lat = lat0, lon = lon0, h = h0;
    ASSERT_EQ(TClassDatum::Geografiche2Geografiche(lat, lon, h, SistemaPulkovo, 0, true), DatumStatus::Ok);
    // Pulkovo 1942(58) lies some 100 m from WGS84 in Romania.
    EXPECT_GT(std::hypot((lat - lat0) * 6.4e6, (lon - lon0) * 6.4e6 * std::cos(lat0)), 50.0);
    ASSERT_EQ(TClassDatum::Geografiche2Geografiche(lat, lon, h, SistemaPulkovo, 0, false), DatumStatus::Ok);
    EXPECT_NEAR(lat, lat0, 1e-4 / 6.4e6);
    EXPECT_NEAR(lon, lon0, 1e-4 / 6.4e6);
    EXPECT_NEAR(h, h0, 1e-4);
}

TEST(ObliqueStereographic, OriginAndRoundTrip)
{
    for (const TClassEllissoide& el : {EllissoideGRS80, EllissoideKrasovsky}) {
        double e = 0, n = 0;
        ASSERT_EQ(obliqueStereographicForward(el, ProiezioneStereo70, 46.0 * kDeg, 25.0 * kDeg, e, n),
                  DatumStatus::Ok);
        EXPECT_NEAR(e, 500000.0, 1e-9);
        EXPECT_NEAR(n, 500000.0, 1e-9);

        // Forward then inverse without the datum shift, across and beyond
        // Romania.
        for (double latDeg : {40.0, 43.6, 46.0, 48.3, 52.0}) {
            for (double lonDeg : {18.0, 20.2, 25.0, 29.7, 33.0}) {
                ASSERT_EQ(obliqueStereographicForward(el, ProiezioneStereo70, latDeg * kDeg, lonDeg * kDeg, e, n),
                          DatumStatus::Ok);
                double la = 0, lo = 0;
                ASSERT_EQ(obliqueStereographicInverse(el, ProiezioneStereo70, e, n, la, lo), DatumStatus::Ok);
                EXPECT_NEAR(la, latDeg * kDeg, 1e-7 / 6.4e6);
                EXPECT_NEAR(lo, lonDeg * kDeg, 1e-7 / 6.4e6);
            }
        }
    }
    // The north pole projects onto the origin's meridian and comes back as
    // the pole, through the quotients the inverse would otherwise divide by 0.
    double e = 0, n = 0, la = 0, lo = 0;
    ASSERT_EQ(obliqueStereographicForward(EllissoideGRS80, ProiezioneStereo70, 90.0 * kDeg, 25.0 * kDeg, e, n),
              DatumStatus::Ok);
    ASSERT_EQ(obliqueStereographicInverse(EllissoideGRS80, ProiezioneStereo70, e, n, la, lo), DatumStatus::Ok);
    EXPECT_DOUBLE_EQ(la, 90.0 * kDeg);

    // The point opposite the origin has no image (on a sphere it is exactly
    // 46 S, 155 W).
    const TClassEllissoide sphere = TClassEllissoide::Imposta(6371000.0, 0.0);
    e = n = kUntouched;
    EXPECT_EQ(obliqueStereographicForward(sphere, ProiezioneStereo70, -46.0 * kDeg, -155.0 * kDeg, e, n),
              DatumStatus::InvalidInput);
    EXPECT_EQ(e, kUntouched);
    EXPECT_EQ(obliqueStereographicInverse(EllissoideGRS80, ProiezioneStereo70, kNaN, 0.0, la, lo),
              DatumStatus::InvalidInput);
}

TEST(Parameters, ZonesAndSystems)
{
    EXPECT_FALSE(TClassDatum::ImpostaProiezione(SistemaUTM, 0));
    EXPECT_FALSE(TClassDatum::ImpostaProiezione(SistemaUTM, 61));
    ASSERT_TRUE(TClassDatum::ImpostaProiezione(SistemaUTM, 1));
    EXPECT_DOUBLE_EQ(TClassDatum::ImpostaProiezione(SistemaUTM, 1)->OrigLongi, -177.0 * kDeg);
    EXPECT_DOUBLE_EQ(TClassDatum::ImpostaProiezione(SistemaUTM, 60)->OrigLongi, 177.0 * kDeg);
    EXPECT_FALSE(TClassDatum::ImpostaProiezione(SistemaStereo70, 1));
    EXPECT_FALSE(TClassDatum::ImpostaProiezione(7, 0));
    ASSERT_TRUE(TClassDatum::ImpostaProiezione(SistemaPulkovo, 0));
    EXPECT_EQ(TClassDatum::ImpostaProiezione(SistemaPulkovo, 0)->Scala, 0.99975);

    // Inverti negates all seven values.
    const auto stored = TClassDatum::ImpostaScala(SistemaPulkovo, 0, false);
    const auto negated = TClassDatum::ImpostaScala(SistemaPulkovo, 0, true);
    ASSERT_TRUE(stored && negated);
    EXPECT_EQ(negated->Delta_Y, -stored->Delta_Y);
    EXPECT_EQ(negated->Rotaz_Z, -stored->Rotaz_Z);
    EXPECT_EQ(negated->Stiram, -stored->Stiram);

    EXPECT_EQ(TClassDatum::ImpostaEllissoide(SistemaPulkovo).A, 6378245.0);
    EXPECT_EQ(TClassDatum::ImpostaEllissoide(SistemaStereo70).F, EllissoideGRS80.F);
    EXPECT_EQ(TClassDatum::ImpostaEllissoide(9).A, 6378137.0);
    // The receivers' flattening 1/298.2572235, not 1/298.257223563.
    EXPECT_NEAR(EllissoideWGS84.Ecce_Sec, 0.00669437999155, 1e-13);
    EXPECT_NEAR(EllissoideWGS84.B, 6356752.3142, 1e-4);
}

} // namespace
} // namespace velkor
