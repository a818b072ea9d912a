// Headings in mathematical radians, angle normalisation and comparison.
// labels: geometry

#include "guidance/direzioni.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace velkor {
namespace {

constexpr double kPi = std::numbers::pi;

TEST(Direzioni, A400BringsGonIntoOneTurn)
{
    struct Case {
        double in;
        double out;
    } const cases[] = {
        {-10, 390},  {800, 0},        {150000, 0}, {-150000, 0}, {399.5, 399.5}, {400, 0},
        {0, 0},      {1234.5, 34.5},  {-400, 0},   {-1e-20, 0},  {99999, 399},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        const double r = a400(c.in);
        EXPECT_NEAR(r, c.out, 1e-9);
        EXPECT_GE(r, 0.0);
        EXPECT_LT(r, 400.0);
    }
}

TEST(Direzioni, AngCheckRadBringsRadiansIntoOneTurn)
{
    struct Case {
        double in;
        double out;
    } const cases[] = {
        {-kPi / 2, 3 * kPi / 2}, {2 * kPi, 0}, {5 * kPi, kPi}, {-1e-18, 0}, {1e6, 0}, {0.25, 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        const double r = AngCheckRad(c.in);
        EXPECT_NEAR(r, c.out, 1e-12);
        EXPECT_GE(r, 0.0);
        EXPECT_LT(r, 2 * kPi);
    }
}

TEST(Direzioni, IsSimilarDirectionR)
{
    struct Case {
        double d1;
        double d2;
        bool similar;
    } const cases[] = {
        {0.1, 6.2, true},          // across east
        {6.2, 0.1, true},
        {0, kPi, false},           // opposite
        {0, kPi / 2, true},        // the bound is inclusive
        {0, kPi / 2 + 1e-9, false},
        {0.1, 4.7, false},         // 1.68 rad apart across east
        {-0.2, 0.2, true},         // a negative angle is brought in first
        {7.0, 0.5, true},          // and one above 2π
        {3.0, 3.5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.d1 << " " << c.d2);
        EXPECT_EQ(IsSimilarDirectionR(c.d1, c.d2), c.similar);
    }
}

TEST(Direzioni, HeadingInGonBecomesMathAngle)
{
    EXPECT_NEAR(headingToMathAngle(100), 0.0, 1e-15);     // east
    EXPECT_NEAR(headingToMathAngle(0), kPi / 2, 1e-15);   // north
    EXPECT_NEAR(headingToMathAngle(200), -kPi / 2, 1e-15); // south
    EXPECT_NEAR(AngCheckRad(headingToMathAngle(300)), kPi, 1e-12);
}

// Which heading each routine takes: the receiver's own, or the dual-antenna
// solution when it is active and precise, depending on where the main
// receiver sits.
TEST(Direzioni, DualAntennaHeadingByReceiverPlacement)
{
    GnssSnapshot g;
    g.StatoGPS.Direz = 100; // east
    g.StatoGPS.Rotaz = 10;
    g.DoppioGPS.Direz = 0;  // north
    g.DoppioGPS.Rotaz = 20;

    struct Case {
        bool attivo;
        bool preciso;
        bool suAttrezzo;
        double corrente;
        double trattore;
        double ruote;
    } const cases[] = {
        {true, true, false, kPi / 2, 0.0, 3.0},  // on the tractor: the current heading is the dual one
        {true, true, true, 0.0, kPi / 2, 6.0},   // on the implement: the tractor heading is the dual one
        {true, false, false, 0.0, 0.0, 3.0},     // not precise: never used
        {false, true, true, 0.0, 0.0, 3.0},      // not active: never used
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.attivo << c.preciso << c.suAttrezzo);
        g.DoppioGPS.Attivo = c.attivo;
        g.DoppioGPS.Preciso = c.preciso;
        EXPECT_NEAR(VKTrovaDirCorrente(g, c.suAttrezzo), c.corrente, 1e-15);
        EXPECT_NEAR(VKTrovaDirTrattore(g, c.suAttrezzo), c.trattore, 1e-15);
        EXPECT_NEAR(VKTrovaRotazioneRuote(g, c.suAttrezzo), c.ruote, 1e-12);
    }
}

} // namespace
} // namespace velkor
