// Per-fix machine geometry and motion: axle centre and work point from the
// antenna with offsets and tilts, the Euler rotation, jumps, odometer,
// heading sources, motion states and reverse detection.
// labels: guidance geometry

#include "positioning/geometria_macchina.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace velkor {
namespace {

constexpr double kPi = std::numbers::pi;

std::string ora(double secondi)
{
    const int h = static_cast<int>(secondi / 3600.0);
    const int m = static_cast<int>((secondi - h * 3600.0) / 60.0);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d%02d%05.2f", h, m, secondi - h * 3600.0 - m * 60.0);
    return buf;
}

// A machine on a fresh GNSS state; fixes 0.1 s apart.
struct Macchina {
    GnssRecords r;
    GeometriaMacchina g;
    ContestoGeometria c;
    double t = 36000.0;
    platform::Tick tick = 100000;

    Macchina() { c.FrequenzaGPS = 10; }
    void fix(double e, double n, double q = 100.0, double dt = 0.1)
    {
        auto& s = r.Strumento.StatoGPS;
        s.EstGPSLat = e;
        s.NordGPSLat = n;
        s.Quota = q;
        s.Ora = ora(t);
        t += dt;
        tick += static_cast<platform::Tick>(dt * 1000.0);
        g.VKCalcolaMovimento_AsseGPSCentrale(r, c, tick);
    }
    const TStatoGPS& s() const { return r.Strumento.StatoGPS; }
};

TEST(GeometriaMacchina, WorkedExampleAntennaOnTheTractor)
{
    Macchina m;
    m.c.Antenne.GPSDistLaterale = 1.0;
    m.c.Antenne.GPSDistAvanti = 0.0;
    m.c.Antenne.GPSAltezzaAnt = 3.0;
    m.c.Antenne.GPSDistPtLavoro = 2.0;
    m.r.Strumento.StatoGPS.Direz = 0.0; // north
    m.fix(1000.0, 2000.0, 50.0); // primes: beyond 1000 m from (0, 0)
    EXPECT_EQ(m.s().EstGPSCentro, 0.0);
    m.fix(1000.0, 2000.0, 50.0);
    EXPECT_NEAR(m.s().EstGPSCentro, 999.0, 1e-9);
    EXPECT_NEAR(m.s().NordGPSCentro, 2000.0, 1e-9);
    EXPECT_NEAR(m.s().QuotaGPSCentro, 47.0, 1e-9);
    EXPECT_NEAR(m.s().EstLav, 999.0, 1e-9);
    EXPECT_NEAR(m.s().NordLav, 1998.0, 1e-9);
    EXPECT_NEAR(m.s().QuotaLav, 47.0, 1e-9);
}

TEST(GeometriaMacchina, AntennaOnTheImplementPutsTheCentreAhead)
{
    Macchina m;
    m.c.VKModalita = 6; // pile-driver edition: antenna on the implement
    m.c.Antenne.GPSDistPtLavoro = 2.5;
    m.r.Strumento.StatoGPS.Direz = 100.0; // east
    m.fix(500.0, 500.0);
    m.fix(500.0, 500.0);
    EXPECT_NEAR(m.s().EstLav, 500.0, 1e-9);
    EXPECT_NEAR(m.s().NordLav, 500.0, 1e-9);
    EXPECT_NEAR(m.s().EstGPSCentro, 502.5, 1e-9);
    EXPECT_NEAR(m.s().NordGPSCentro, 500.0, 1e-9);
    // ForzaPosizioneGPS 1 puts it back on the tractor even here.
    m.c.AbilitaGPSPos = true;
    m.fix(500.0, 500.0);
    EXPECT_NEAR(m.s().EstLav, 497.5, 1e-9);
    EXPECT_NEAR(m.s().EstGPSCentro, 500.0, 1e-9);
}

TEST(GeometriaMacchina, TiltsMoveTheCentreAsTheRotationSays)
{
    // Antenna 2 m high, heading north; roll then pitch of 10 degrees from
    // the inclinometer. Hand-computed: a roll of a moves the foot by
    // h·sin a east, a pitch by h·sin a north; the height is h·cos a lower.
    const double a = 10.0 * kPi / 180.0;
    struct Caso {
        bool rollio;
        double dE, dN;
    } casi[] = {{true, 2.0 * std::sin(a), 0.0}, {false, 0.0, 2.0 * std::sin(a)}};
    for (const auto& k : casi) {
        Macchina m;
        m.c.Antenne.GPSAltezzaAnt = 2.0;
        m.c.Inclinometro1.Attiva = true;
        (k.rollio ? m.c.Inclinometro1.X : m.c.Inclinometro1.Y) = AsseInclinazione{true, 10.0, true};
        m.fix(0, 0);
        m.fix(100.0, 100.0, 10.0);
        EXPECT_NEAR(m.s().EstGPSCentro, 100.0 + k.dE, 1e-9);
        EXPECT_NEAR(m.s().NordGPSCentro, 100.0 + k.dN, 1e-9);
        EXPECT_NEAR(m.s().QuotaGPSCentro, 10.0 - 2.0 * std::cos(a), 1e-9);
    }
}

TEST(RotazioneEulero, IsAProperRotationOverRandomAngles)
{
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> ang(-2.0 * kPi, 2.0 * kPi);
    for (int k = 0; k < 200; ++k) {
        const double x = ang(gen), y = ang(gen), z = ang(gen);
        std::array<std::array<double, 3>, 3> col{};
        for (int j = 0; j < 3; ++j) {
            double o[3] = {0, 0, 0};
            o[j] = 1.0;
            RotazioneEulero(col[j][0], col[j][1], col[j][2], 0, 0, 0, o[0], o[1], o[2], x, y, z);
        }
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                const double dot = col[i][0] * col[j][0] + col[i][1] * col[j][1] + col[i][2] * col[j][2];
                EXPECT_NEAR(dot, i == j ? 1.0 : 0.0, 1e-12);
            }
        const double det = col[0][0] * (col[1][1] * col[2][2] - col[1][2] * col[2][1]) -
                           col[1][0] * (col[0][1] * col[2][2] - col[0][2] * col[2][1]) +
                           col[2][0] * (col[0][1] * col[1][2] - col[0][2] * col[1][1]);
        EXPECT_NEAR(det, 1.0, 1e-12);
    }
}

TEST(IntersezioneRettaSuPiano3D, VerticalLineMeetsAFlatAndATiltedPlane)
{
    double x = 0, y = 0, z = 0;
    IntersezioneRettaSuPiano3D(x, y, z, 3, 4, 10, 0, 0, 0, 0, 0, 2, 0, 0, 0);
    EXPECT_NEAR(x, 3, 1e-12);
    EXPECT_NEAR(y, 4, 1e-12);
    EXPECT_NEAR(z, 2, 1e-12);
    // A plane tilted by 45 degrees about its Y axis direction: z = x.
    IntersezioneRettaSuPiano3D(x, y, z, 3, 4, 10, 0, 0, 0, 0, 0, 0, kPi / 4, 0, 0);
    EXPECT_NEAR(z, 3, 1e-9);
    // A horizontal line parallel to a flat plane never meets it.
    IntersezioneRettaSuPiano3D(x, y, z, 1, 2, 3, kPi / 2, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 2);
    EXPECT_EQ(z, 3);
}

TEST(GeometriaMacchina, FirstFixPrimesAndJumpsLeaveEverythingAsItWas)
{
    Macchina m;
    m.fix(5000.0, 5000.0);
    EXPECT_EQ(m.s().EstGPSCentro, 0.0); // only primed
    EXPECT_EQ(m.s().LastValidEstGPSLat, 5000.0);
    for (int i = 0; i < 15; ++i)
        m.fix(5000.0, 5000.0 + i);
    const TStatoGPS prima = m.s();
    m.fix(7000.0, 5014.0); // 2 km jump
    EXPECT_EQ(m.s().EstGPSCentro, prima.EstGPSCentro);
    EXPECT_EQ(m.s().ContaKM, prima.ContaKM);
    EXPECT_EQ(m.s().Direz, prima.Direz);
    EXPECT_EQ(m.g.GestDir1.NumeroPosizioni(), 15u);
    EXPECT_EQ(m.s().LastValidEstGPSLat, 7000.0);
}

TEST(GeometriaMacchina, OdometerTable)
{
    struct Caso {
        bool rtk, fixed;
        bool avanza;
    } casi[] = {{false, false, true}, {true, true, true}, {true, false, false}};
    for (const auto& k : casi) {
        Macchina m;
        m.c.ModelloRTK = k.rtk;
        m.r.Strumento.Precisione.IsFixed = k.fixed;
        m.r.Strumento.Precisione.RMSLat = m.r.Strumento.Precisione.RMSLon = 0.01;
        for (int i = 0; i < 21; ++i)
            m.fix(0, i * 0.5);
        EXPECT_EQ(m.s().GetMoveStatus(), kMoveAvanti);
        if (k.avanza)
            EXPECT_GT(m.s().ContaKM, 0.0);
        else
            EXPECT_EQ(m.s().ContaKM, 0.0);
    }
}

TEST(GeometriaMacchina, SpeedFromTheFixTimesDecidesMotion)
{
    // Two fixes 0.2 s apart and 1 m apart: 5 m/s against the threshold.
    for (double soglia : {4.9, 5.1}) {
        Macchina m;
        m.c.GestDirezDaGPS = true;
        m.c.PrecPtDistMin = soglia;
        m.r.Strumento.StatoGPS.SetMoveStatus(kMoveFermo);
        m.fix(0, 0, 0, 0.2);
        m.fix(0, 1, 0, 0.2);
        EXPECT_EQ(m.s().GetMoveStatus(), soglia < 5 ? kMoveAvanti : kMoveFermo) << soglia;
    }
}

TEST(GeometriaMacchina, HeadingSourceTable)
{
    struct Caso {
        bool align, headingU;
        int directionManager;
        double atteso;
    } casi[] = {
        {false, false, 0, 100.0}, // track: due east
        {true, false, 0, 30.0},
        {false, true, 0, 40.0},
        {true, true, 0, 40.0}, // HeadingU last
        {true, false, 1, 100.0},
    };
    for (const auto& k : casi) {
        Macchina m;
        m.c.DirectionManager = k.directionManager;
        m.r.AlignNov.Attivo = k.align;
        m.r.AlignNov.In_Direz = 30.0;
        m.r.HeadingU.Attivo = k.headingU;
        m.r.HeadingU.In_Direz = 40.0;
        for (int i = 0; i < 15; ++i)
            m.fix(i * 0.5, 0);
        EXPECT_NEAR(m.s().Direz, k.atteso, 1e-9) << k.align << k.headingU << k.directionManager;
    }
}

TEST(GeometriaMacchina, MotionStatesAfterANewBase)
{
    for (bool due : {false, true}) {
        Macchina m;
        m.c.ModelloDoppiaAntenna = due;
        m.fix(0, 0);
        m.r.Strumento.StatoGPS.SetMoveStatus(kMoveRiparti);
        m.fix(0, 0); // standing
        EXPECT_EQ(m.s().GetMoveStatus(), due ? kMoveFermo : kMoveSconosciuto);
        for (int i = 1; i < 15; ++i)
            m.fix(0, i * 0.5);
        EXPECT_EQ(m.s().GetMoveStatus(), kMoveAvanti);
        for (int i = 0; i < 15; ++i)
            m.fix(0, 7.0);
        EXPECT_EQ(m.s().GetMoveStatus(), kMoveFermo);
    }
}

TEST(GeometriaMacchina, ReverseWhenTheTrackLeavesTheReceiverHeadingByMoreThan50Gon)
{
    // Dual-antenna receiver reporting north; the track bearing varies.
    struct Caso {
        double traccia;
        std::uint8_t atteso;
    } casi[] = {{0, kMoveAvanti}, {40, kMoveAvanti}, {60, kMoveIndietro}, {200, kMoveIndietro}, {360, kMoveAvanti}};
    for (const auto& k : casi) {
        Macchina m;
        m.c.ModelloDoppiaAntenna = true;
        m.r.HeadingU.Attivo = true;
        m.r.HeadingU.In_Direz = 0.0;
        m.r.HeadingU.In_DirezRMS = 0.5;
        const double a = k.traccia * kPi / 200.0;
        for (int i = 0; i < 25; ++i)
            m.fix(100.0 + i * 0.5 * std::sin(a), 100.0 + i * 0.5 * std::cos(a));
        EXPECT_EQ(m.s().GetMoveStatus(), k.atteso) << k.traccia;
    }
}

TEST(GeometriaMacchina, GettersTable)
{
    ContestoGeometria c;
    c.Antenne.GPSAlignAdjSlope = 1.5;
    c.Antenne.GPS3AlignAdjSlope = 0.7;
    EXPECT_EQ(VKOffsetInclinazioneMasterSlave(c), -1.5);
    EXPECT_EQ(VKOffsetInclinazioneMaster1Master3(c), 0.7);

    struct Caso {
        bool abilita, forza;
        int edizione;
        bool autosterzo;
        int forzaAttesa;
        bool suAttrezzo;
    } casi[] = {
        {false, false, 0, false, 0, false}, {false, false, 6, false, 0, true}, {false, false, 8, false, 0, true},
        {false, false, 6, true, 0, false},  {true, false, 6, false, 1, false}, {true, true, 0, false, 2, true},
    };
    for (const auto& k : casi) {
        c.AbilitaGPSPos = k.abilita;
        c.Antenne.GPSForceTool = k.forza;
        c.VKModalita = k.edizione;
        c.AutosterzoThreadAttivo = k.autosterzo;
        EXPECT_EQ(ForzaPosizioneGPS(c), k.forzaAttesa);
        EXPECT_EQ(PosizioneSuAttrezzo(c), k.suAttrezzo);
    }
    // Antennas along the machine axis only for a dual-antenna model.
    c.ModelloDoppiaAntenna = true;
    c.Antenne.GPSAlignAdjAzim = 200.0;
    EXPECT_TRUE(VKAntenneLongitudinali(c));
    EXPECT_TRUE(VKMasterAvanti(c));
    c.Antenne.GPSAlignAdjAzim = 100.0;
    EXPECT_FALSE(VKAntenneLongitudinali(c));
    EXPECT_TRUE(VKMasterDestra(c));
}

TEST(DistanzaPosTracFila, SignedAndNearestWithinAKilometre)
{
    const SegmentoFila passate[] = {{0, 0, 0, 100}, {10, 0, 10, 100}};
    const double nord = kPi / 2;
    EXPECT_NEAR(DistanzaPosTracFila(passate, 3, 50, nord), 3.0, 1e-9);  // right of pass 1
    EXPECT_NEAR(DistanzaPosTracFila(passate, 8, 50, nord), -2.0, 1e-9); // left of pass 2
    EXPECT_NEAR(DistanzaPosTracFila(passate, 8, 50, -nord), 2.0, 1e-9); // driving south
    EXPECT_EQ(DistanzaPosTracFila(passate, 5000, 50, nord), 0.0);
    EXPECT_EQ(DistanzaPosTracFila({}, 1, 1, nord), 0.0);
}

} // namespace
} // namespace velkor

namespace velkor {
namespace {

TEST(GeometriaMacchina, TurningFromTheCourseOverGround)
{
    // With the heading from the receiver's course, the turn is the change
    // of heading between two fixes; none while standing.
    struct Caso {
        double prima, dopo;
        bool muove;
        double atteso;
    } casi[] = {{10, 5, true, 1}, {5, 10, true, -1}, {399, 3, true, -1}, {3, 399, true, 1}, {10, 11, true, 0},
                {10, 5, false, 0}};
    for (const auto& k : casi) {
        Macchina m;
        m.c.GestDirezDaGPS = true;
        m.c.PrecPtDistMin = 0.5;
        m.r.Strumento.StatoGPS.SetMoveStatus(kMoveFermo);
        m.r.Strumento.StatoGPS.DirDaGPS = k.prima;
        m.fix(0, 0);
        m.fix(0, 1);
        m.r.Strumento.StatoGPS.DirDaGPS = k.dopo;
        m.fix(0, k.muove ? 2 : 1);
        EXPECT_EQ(m.s().Rotaz, k.atteso) << k.prima << " " << k.dopo;
    }
}

} // namespace
} // namespace velkor
