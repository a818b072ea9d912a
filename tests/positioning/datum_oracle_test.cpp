// labels: projection
//
// Our conversions against PROJ on seeded random points. The seed and the
// number of points per set come from VELKOR_PROJ_SEED and VELKOR_PROJ_COUNT
// (fixed defaults, so CI runs the same points every time).

#include "positioning/datum.h"
#include "positioning/oblique_stereographic.h"
#include "positioning/support/grid_files.h"

#include <gtest/gtest.h>
#include <proj.h>

#include <charconv>
#include <cstdio>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace velkor {
namespace {

constexpr double kDeg = std::numbers::pi / 180.0;
constexpr double kEarth = 6378137.0;

std::uint64_t envNumber(const char* name, std::uint64_t fallback)
{
    const char* text = std::getenv(name);
    if (text == nullptr)
        return fallback;
    std::uint64_t value = 0;
    const std::string_view s(text);
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size())
        return fallback;
    return value;
}

std::uint64_t seed()
{
    return envNumber("VELKOR_PROJ_SEED", 20240817);
}

int count()
{
    const auto n = envNumber("VELKOR_PROJ_COUNT", 2000);
    return static_cast<int>(n < 1 ? 1 : (n > 1000000 ? 1000000 : n));
}

// Ground distance between two geographic positions close to each other.
double groundMetres(double lat1, double lon1, double lat2, double lon2)
{
    const double dn = (lat2 - lat1) * kEarth;
    const double de = std::remainder(lon2 - lon1, 2.0 * std::numbers::pi) * std::cos(lat1) * kEarth;
    return std::hypot(dn, de);
}

// One PROJ operation with its own context.
class Proj {
public:
    explicit Proj(const std::string& definition)
    {
        ctx_ = proj_context_create();
        pj_ = proj_create(ctx_, definition.c_str());
    }
    Proj(const char* source, const char* target)
    {
        ctx_ = proj_context_create();
        PJ* raw = proj_create_crs_to_crs(ctx_, source, target, nullptr);
        if (raw != nullptr) {
            pj_ = proj_normalize_for_visualization(ctx_, raw);
            proj_destroy(raw);
        }
    }
    ~Proj()
    {
        if (pj_ != nullptr)
            proj_destroy(pj_);
        proj_context_destroy(ctx_);
    }
    Proj(const Proj&) = delete;
    Proj& operator=(const Proj&) = delete;

    bool ok() const { return pj_ != nullptr; }

    PJ_COORD run(PJ_DIRECTION dir, double a, double b, double c = 0.0)
    {
        return proj_trans(pj_, dir, proj_coord(a, b, c, 0.0));
    }

private:
    PJ_CONTEXT* ctx_ = nullptr;
    PJ* pj_ = nullptr;
};

// Largest error seen in a set, printed so the bounds reached are on record.
struct MaxError {
    std::string name;
    double value = 0.0;
    void add(double e) { value = std::fmax(value, e); }
    ~MaxError() { std::cout << "[ bound ] " << name << ": " << value * 1000.0 << " mm\n"; }
};

// Full precision in PROJ definitions.
std::string num(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

std::string utmDefinition(int zone, bool south)
{
    return "+proj=utm +zone=" + std::to_string(zone) + (south ? " +south" : "") + " +ellps=WGS84";
}

// ---------------------------------------------------------------------------
// UTM

struct RandomSet {
    const char* name;
    double latMin, latMax, lonMin, lonMax;
};

class UtmOracle : public ::testing::TestWithParam<RandomSet> {};

TEST_P(UtmOracle, ForwardInverseAndRoundTripAgreeWithProj)
{
    const RandomSet set = GetParam();
    std::mt19937_64 rng(seed());
    std::uniform_real_distribution<double> latD(set.latMin, set.latMax), lonD(set.lonMin, set.lonMax),
        hD(-100.0, 3000.0);
    TClassDatum datum;
    MaxError fwd{std::string("UTM forward, ") + set.name}, inv{std::string("UTM inverse, ") + set.name},
        trip{std::string("UTM round trip, ") + set.name};

    for (int i = 0; i < count(); ++i) {
        const double lat = latD(rng) * kDeg, lon = lonD(rng) * kDeg, h = hD(rng);
        const PlaneFrame frame = datum.frameForFix(lat, lon);
        ASSERT_EQ(frame.Zona, TClassDatum::TrovaFuso(lon));
        const bool south = frame.emisfero == Hemisphere::South;

        double q = h, e = 0, n = 0;
        ASSERT_EQ(datum.Geografiche2Piane(lat, lon, q, frame, e, n), DatumStatus::Ok);
        EXPECT_EQ(q, h);

        Proj ref(utmDefinition(frame.Zona, south));
        ASSERT_TRUE(ref.ok());
        const PJ_COORD p = ref.run(PJ_FWD, lon, lat);
        const double err = std::hypot(e - p.xy.x, n - p.xy.y);
        fwd.add(err);
        EXPECT_LT(err, 1e-3) << "lat " << lat / kDeg << " lon " << lon / kDeg;

        // Our inverse of PROJ's plane coordinates.
        double la = 0, lo = 0, q2 = h;
        ASSERT_EQ(datum.Piane2Geografiche(p.xy.x, p.xy.y, q2, frame, la, lo), DatumStatus::Ok);
        EXPECT_EQ(q2, h);
        const double errInv = groundMetres(lat, lon, la, lo);
        inv.add(errInv);
        EXPECT_LT(errInv, 1e-3) << "lat " << lat / kDeg << " lon " << lon / kDeg;

        // Our own round trip.
        ASSERT_EQ(datum.Piane2Geografiche(e, n, q2, frame, la, lo), DatumStatus::Ok);
        const double errTrip = groundMetres(lat, lon, la, lo);
        trip.add(errTrip);
        EXPECT_LT(errTrip, 1e-3);
    }
}

INSTANTIATE_TEST_SUITE_P(Sets, UtmOracle,
                         ::testing::Values(RandomSet{"Europe", 35.0, 71.0, -10.0, 40.0},
                                           RandomSet{"north", 0.0, 84.0, -180.0, 180.0},
                                           RandomSet{"south", -80.0, -0.001, -180.0, 180.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A job pins the zone of its first fix, so later fixes can lie beyond the
// zone's 3 degrees. The series is an approximation of the exact projection
// whose error grows quickly with the distance from the central meridian, most
// near the equator; these are the bounds it keeps there.
TEST(UtmOracle, PinnedZoneFarFromTheCentralMeridian)
{
    struct Band {
        double fromDeg, toDeg, bound;
    };
    const Band bands[] = {{3.0, 4.5, 2e-3}, {4.5, 6.0, 12e-3}, {6.0, 8.0, 90e-3}};
    std::mt19937_64 rng(seed() + 1);
    std::uniform_real_distribution<double> latD(-80.0, 84.0), zoneD(1.0, 60.999), side(0.0, 1.0);
    TClassDatum datum;

    for (const Band& band : bands) {
        std::uniform_real_distribution<double> offD(band.fromDeg, band.toDeg);
        MaxError exact{"UTM forward, pinned zone, " + num(band.fromDeg) + "-" + num(band.toDeg) +
                       " deg from the central meridian"};
        for (int i = 0; i < count() / 2 + 1; ++i) {
            const int zone = static_cast<int>(zoneD(rng));
            const double cm = 6.0 * zone - 183.0;
            const double lonDeg = cm + (side(rng) < 0.5 ? -1.0 : 1.0) * offD(rng);
            const double lat = latD(rng) * kDeg;
            const double lon = lonDeg * kDeg;
            const bool south = lat < 0.0;
            const PlaneFrame frame{SistemaUTM, zone, south ? Hemisphere::South : Hemisphere::North};
            double q = 0, e = 0, n = 0;
            ASSERT_EQ(datum.Geografiche2Piane(lat, lon, q, frame, e, n), DatumStatus::Ok);

            Proj ref(utmDefinition(zone, south));
            const PJ_COORD p = ref.run(PJ_FWD, lon, lat);
            const double err = std::hypot(e - p.xy.x, n - p.xy.y);
            exact.add(err);
            EXPECT_LT(err, band.bound) << "lat " << lat / kDeg << " off " << lonDeg - cm;
        }
    }
}

// ---------------------------------------------------------------------------
// Earth-centred cartesian

TEST(EcefOracle, ForwardAndInverseOnTheThreeEllipsoids)
{
    struct Ellipsoid {
        int sistema;
        const char* proj;
    };
    const Ellipsoid ellipsoids[] = {{SistemaUTM, "WGS84"}, {SistemaStereo70, "GRS80"}, {SistemaPulkovo, "krass"}};
    std::mt19937_64 rng(seed() + 2);
    std::uniform_real_distribution<double> latD(-90.0, 90.0), lonD(-180.0, 180.0), hD(-500.0, 9000.0);
    for (const Ellipsoid& el : ellipsoids) {
        Proj ref(std::string("+proj=cart +ellps=") + el.proj);
        ASSERT_TRUE(ref.ok());
        MaxError fwd{std::string("ECEF forward ") + el.proj}, inv{std::string("ECEF inverse ") + el.proj};
        for (int i = 0; i < count(); ++i) {
            const double lat = latD(rng) * kDeg, lon = lonD(rng) * kDeg, h = hD(rng);
            double x = 0, y = 0, z = 0;
            ASSERT_EQ(TClassDatum::Geografiche2Cartesiane(lat, lon, h, el.sistema, x, y, z), DatumStatus::Ok);
            const PJ_COORD p = ref.run(PJ_FWD, lon, lat, h);
            const double err = std::hypot(x - p.xyz.x, y - p.xyz.y, z - p.xyz.z);
            fwd.add(err);
            EXPECT_LT(err, 1e-4);

            double la = 0, lo = 0, hh = 0;
            ASSERT_EQ(TClassDatum::Cartesiane2Geografiche(p.xyz.x, p.xyz.y, p.xyz.z, el.sistema, la, lo, hh),
                      DatumStatus::Ok);
            const double errInv = std::hypot(groundMetres(lat, lon, la, lo), hh - h);
            inv.add(errInv);
            EXPECT_LT(errInv, 1e-3) << "lat " << lat / kDeg << " h " << h;
        }
    }
}

// ---------------------------------------------------------------------------
// Transformations and the oblique stereographic projection

TEST(TransformOracle, SevenParametersAgreeWithProjHelmertBothWays)
{
    Proj ref("+proj=helmert +x=2.329 +y=-147.042 +z=-92.08 +rx=0.309 +ry=-0.325 +rz=-0.497 +s=5.69 "
             "+convention=coordinate_frame");
    ASSERT_TRUE(ref.ok());
    std::mt19937_64 rng(seed() + 3);
    std::uniform_real_distribution<double> c(-6.4e6, 6.4e6);
    for (int i = 0; i < count(); ++i) {
        const double x0 = c(rng), y0 = c(rng), z0 = c(rng);
        for (const bool inverti : {false, true}) {
            double x = x0, y = y0, z = z0;
            ASSERT_EQ(TClassDatum::Cartesiane2Cartesiane(x, y, z, SistemaPulkovo, 0, inverti), DatumStatus::Ok);
            const PJ_COORD p = ref.run(inverti ? PJ_INV : PJ_FWD, x0, y0, z0);
            EXPECT_LT(std::hypot(x - p.xyz.x, y - p.xyz.y, z - p.xyz.z), 1e-4);
        }
    }
}

TEST(TransformOracle, PlaneSimilarityAgreesWithProjAffine)
{
    // The Stereo 70 similarity with negated parameters, as an affine map.
    Proj ref("+proj=affine +xoff=119.7358 +yoff=31.8051 +s11=1.0000001155993024 +s22=1.0000001155993024 "
             "+s12=1.1024521847639958e-06 +s21=-1.1024521847639958e-06");
    ASSERT_TRUE(ref.ok());
    std::mt19937_64 rng(seed() + 4);
    std::uniform_real_distribution<double> c(0.0, 1.0e6);
    for (int i = 0; i < count(); ++i) {
        const double e0 = c(rng), n0 = c(rng);
        double e = e0, n = n0;
        ASSERT_EQ(TClassDatum::Piane2Piane(e, n, SistemaStereo70, 0, true), DatumStatus::Ok);
        const PJ_COORD p = ref.run(PJ_FWD, e0, n0);
        EXPECT_LT(std::hypot(e - p.xy.x, n - p.xy.y), 1e-4);
        // The stored parameters take it back to a fraction of a millimetre.
        ASSERT_EQ(TClassDatum::Piane2Piane(e, n, SistemaStereo70, 0, false), DatumStatus::Ok);
        EXPECT_LT(std::hypot(e - e0, n - n0), 1e-3);
    }
}

TEST(TransformOracle, ObliqueStereographicAgreesWithProjSterea)
{
    struct Case {
        TClassEllissoide ellis;
        const char* proj;
    };
    const Case cases[] = {{EllissoideKrasovsky, "krass"}, {EllissoideGRS80, "GRS80"}};
    std::mt19937_64 rng(seed() + 5);
    std::uniform_real_distribution<double> latD(43.0, 49.0), lonD(19.0, 31.0);
    for (const Case& c : cases) {
        Proj ref(std::string("+proj=sterea +lat_0=46 +lon_0=25 +k=0.99975 +x_0=500000 +y_0=500000 +ellps=") + c.proj);
        ASSERT_TRUE(ref.ok());
        MaxError fwd{std::string("oblique stereographic forward ") + c.proj},
            trip{std::string("oblique stereographic round trip ") + c.proj};
        for (int i = 0; i < count(); ++i) {
            const double lat = latD(rng) * kDeg, lon = lonD(rng) * kDeg;
            double e = 0, n = 0;
            ASSERT_EQ(obliqueStereographicForward(c.ellis, ProiezioneStereo70, lat, lon, e, n), DatumStatus::Ok);
            const PJ_COORD p = ref.run(PJ_FWD, lon, lat);
            const double err = std::hypot(e - p.xy.x, n - p.xy.y);
            fwd.add(err);
            EXPECT_LT(err, 1e-4);
            double la = 0, lo = 0;
            ASSERT_EQ(obliqueStereographicInverse(c.ellis, ProiezioneStereo70, e, n, la, lo), DatumStatus::Ok);
            const double errTrip = groundMetres(lat, lon, la, lo);
            trip.add(errTrip);
            EXPECT_LT(errTrip, 1e-6);
        }
    }
}

// ---------------------------------------------------------------------------
// Pulkovo and Stereo 70 chains

const char* const kPulkovoPipeline =
    "+proj=pipeline +step +proj=cart +ellps=WGS84 "
    "+step +inv +proj=helmert +x=2.329 +y=-147.042 +z=-92.08 +rx=0.309 +ry=-0.325 +rz=-0.497 +s=5.69 "
    "+convention=coordinate_frame "
    "+step +inv +proj=cart +ellps=krass "
    "+step +proj=sterea +lat_0=46 +lon_0=25 +k=0.99975 +x_0=500000 +y_0=500000 +ellps=krass";

TEST(PulkovoOracle, ChainAgreesWithProjBothWays)
{
    Proj chain(kPulkovoPipeline);
    ASSERT_TRUE(chain.ok());
    // The registered operation from WGS 84 to Stereo 70 (Pulkovo 1942(58)):
    // plane coordinates only, heights are not part of it.
    Proj registered("EPSG:4326", "EPSG:3844");
    ASSERT_TRUE(registered.ok());

    std::mt19937_64 rng(seed() + 6);
    std::uniform_real_distribution<double> latD(43.7, 48.2), lonD(20.3, 29.6), hD(-50.0, 2500.0);
    TClassDatum datum;
    const PlaneFrame frame{SistemaPulkovo, 0, Hemisphere::North};
    MaxError fwd{"Pulkovo forward (E, N, h)"}, reg{"Pulkovo forward against EPSG:4326 to EPSG:3844"},
        inv{"Pulkovo inverse (ground, h)"}, trip{"Pulkovo round trip"};

    for (int i = 0; i < count(); ++i) {
        const double lat = latD(rng) * kDeg, lon = lonD(rng) * kDeg, h = hD(rng);
        double q = h, e = 0, n = 0;
        ASSERT_EQ(datum.Geografiche2Piane(lat, lon, q, frame, e, n), DatumStatus::Ok);
        const PJ_COORD p = chain.run(PJ_FWD, lon, lat, h);
        const double err = std::hypot(e - p.xyz.x, n - p.xyz.y, q - p.xyz.z);
        fwd.add(err);
        EXPECT_LT(err, 1e-2) << "lat " << lat / kDeg << " lon " << lon / kDeg;

        const PJ_COORD r = registered.run(PJ_FWD, lon / kDeg, lat / kDeg, h);
        const double errReg = std::hypot(e - r.xy.x, n - r.xy.y);
        reg.add(errReg);
        EXPECT_LT(errReg, 1e-2);

        const PJ_COORD back = chain.run(PJ_FWD, lon, lat, h);
        double la = 0, lo = 0, q2 = back.xyz.z;
        ASSERT_EQ(datum.Piane2Geografiche(back.xyz.x, back.xyz.y, q2, frame, la, lo), DatumStatus::Ok);
        const double errInv = std::hypot(groundMetres(lat, lon, la, lo), q2 - h);
        inv.add(errInv);
        EXPECT_LT(errInv, 1e-2);

        q2 = q;
        ASSERT_EQ(datum.Piane2Geografiche(e, n, q2, frame, la, lo), DatumStatus::Ok);
        const double errTrip = std::hypot(groundMetres(lat, lon, la, lo), q2 - h);
        trip.add(errTrip);
        EXPECT_LT(errTrip, 1e-3);
    }
}

// Synthetic grids: plane shifts linear in East and North (the bicubic
// reproduces them exactly, and PROJ can add them as an affine step) and a
// constant quasi-geoid height.
constexpr double kA0 = 0.3, kA1 = 2.0e-5, kA2 = -1.0e-5;
constexpr double kB0 = -0.2, kB1 = 0.6e-5, kB2 = 1.1e-5;
constexpr double kZeta = 37.25;

void writeLinearGrids(const std::filesystem::path& dir)
{
    using testing::gridBytes;
    testing::writeBytes(testing::planeGridPath(dir),
                        gridBytes({100000, 900000, 150000, 850000, 10000, 10000}, 2, [](double e, double n) {
                            return std::array<double, 2>{kA0 + kA1 * e + kA2 * n, kB0 + kB1 * e + kB2 * n};
                        }));
    testing::writeBytes(testing::heightGridPath(dir),
                        gridBytes({19.0, 31.0, 43.0, 49.0, 0.25, 0.25}, 1,
                                  [](double, double) { return std::array<double, 2>{kZeta, 0.0}; }));
}

TEST(Stereo70Oracle, ChainWithGridsAgreesWithProjBothWays)
{
    testing::TempDir dir;
    writeLinearGrids(dir.path());
    const std::string gridStep = "+step +proj=affine +xoff=" + num(kA0) + " +s11=" + num(1.0 + kA1) +
                                 " +s12=" + num(kA2) + " +yoff=" + num(kB0) + " +s21=" + num(kB1) +
                                 " +s22=" + num(1.0 + kB2) + " +zoff=" + num(-kZeta);
    Proj chain("+proj=pipeline "
               "+step +proj=sterea +lat_0=46 +lon_0=25 +k=0.99975 +x_0=500000 +y_0=500000 +ellps=GRS80 "
               "+step +proj=affine +xoff=119.7358 +yoff=31.8051 +s11=1.0000001155993024 "
               "+s22=1.0000001155993024 +s12=1.1024521847639958e-06 +s21=-1.1024521847639958e-06 " +
               gridStep);
    ASSERT_TRUE(chain.ok());

    std::mt19937_64 rng(seed() + 7);
    std::uniform_real_distribution<double> latD(43.7, 48.2), lonD(20.3, 29.6), hD(-50.0, 2500.0);
    TClassDatum datum(dir.path());
    const PlaneFrame frame{SistemaStereo70, 0, Hemisphere::North};
    MaxError fwd{"Stereo 70 forward (E, N, h)"}, inv{"Stereo 70 inverse (ground, h)"}, trip{"Stereo 70 round trip"};

    for (int i = 0; i < count(); ++i) {
        const double lat = latD(rng) * kDeg, lon = lonD(rng) * kDeg, h = hD(rng);
        double q = h, e = 0, n = 0;
        ASSERT_EQ(datum.Geografiche2Piane(lat, lon, q, frame, e, n), DatumStatus::Ok);
        const PJ_COORD p = chain.run(PJ_FWD, lon, lat, h);
        const double err = std::hypot(e - p.xyz.x, n - p.xyz.y, q - p.xyz.z);
        fwd.add(err);
        EXPECT_LT(err, 1e-2) << "lat " << lat / kDeg << " lon " << lon / kDeg;

        double la = 0, lo = 0, q2 = p.xyz.z;
        ASSERT_EQ(datum.Piane2Geografiche(p.xyz.x, p.xyz.y, q2, frame, la, lo), DatumStatus::Ok);
        const double errInv = std::hypot(groundMetres(lat, lon, la, lo), q2 - h);
        inv.add(errInv);
        EXPECT_LT(errInv, 1e-2);

        q2 = q;
        ASSERT_EQ(datum.Piane2Geografiche(e, n, q2, frame, la, lo), DatumStatus::Ok);
        const double errTrip = std::hypot(groundMetres(lat, lon, la, lo), q2 - h);
        trip.add(errTrip);
        EXPECT_LT(errTrip, 1e-3);
    }
}

// ---------------------------------------------------------------------------
// Published reference values

TEST(ReferenceValues, Table)
{
    TClassDatum datum;
    struct Row {
        const char* what;
        double latDeg, lonDeg;
        PlaneFrame frame;
        double e, n;
    };
    const Row rows[] = {
        {"UTM 45N 12E zone 32", 45.0, 12.0, {SistemaUTM, 32, Hemisphere::North}, 736446.0261, 4987329.5047},
    };
    for (const Row& r : rows) {
        double q = 0, e = 0, n = 0;
        ASSERT_EQ(datum.Geografiche2Piane(r.latDeg * kDeg, r.lonDeg * kDeg, q, r.frame, e, n), DatumStatus::Ok)
            << r.what;
        // The series is 0.25 mm off the exact projection here (45 N, 3 deg
        // off the meridian).
        EXPECT_NEAR(e, r.e, 3e-4) << r.what;
        EXPECT_NEAR(n, r.n, 3e-4) << r.what;
    }

    double x = 0, y = 0, z = 0;
    ASSERT_EQ(TClassDatum::Geografiche2Cartesiane(46.0 * kDeg, 25.0 * kDeg, 100.0, SistemaUTM, x, y, z),
              DatumStatus::Ok);
    EXPECT_NEAR(x, 4022547.0306, 1e-4);
    EXPECT_NEAR(y, 1875744.4857, 1e-4);
    EXPECT_NEAR(z, 4565319.4748, 1e-4);

    struct Sterea {
        TClassEllissoide ellis;
        double latDeg, lonDeg, e, n;
    };
    const Sterea stereo[] = {
        {EllissoideKrasovsky, 44.43, 26.1, 587581.7031, 326143.0425},
        {EllissoideGRS80, 44.43, 26.1, 587580.2408, 326146.0281},
        {EllissoideKrasovsky, 46.0, 25.0, 500000.0, 500000.0},
        {EllissoideGRS80, 46.0, 25.0, 500000.0, 500000.0},
    };
    for (const Sterea& s : stereo) {
        double e = 0, n = 0;
        ASSERT_EQ(obliqueStereographicForward(s.ellis, ProiezioneStereo70, s.latDeg * kDeg, s.lonDeg * kDeg, e, n),
                  DatumStatus::Ok);
        EXPECT_NEAR(e, s.e, 1e-4) << s.latDeg << " " << s.lonDeg;
        EXPECT_NEAR(n, s.n, 1e-4) << s.latDeg << " " << s.lonDeg;
    }
}

} // namespace
} // namespace velkor
