// labels: nmea
//
// The position simulations of the start switches and the field centre: the
// random values, a base at the first position, a second antenna 2 m behind,
// a third one about 1 m away, the simulated dual-antenna heading.

#include "positioning/simulazione_posizione.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <string>

#include "positioning/nmea_frasi.h"
#include "positioning/nmea_parser.h"
#include "positioning/support/gnss_logs.h"

namespace velkor {
namespace {

// Checks the simulated positions and headings, first by calling the functions on hand-made records
// and then by feeding GGA sentences through NmeaParser. Each function takes its jitter from a
// random source passed in, so a stub that returns the middle, the lowest or the highest draw makes
// the result exact. Directions are in radians from east, counter-clockwise, while the course and
// the rotation offsets use a circle of 400. In the parser tests the state outlives the parser, so
// records written before a sentence decide what that sentence simulates.
constexpr double kDeg = std::numbers::pi / 180.0;

// The random source stubbed so every simulated jitter is 0.
const SorgenteCasuale kMeta = [](int massimo) { return massimo / 2; };

// An interval of 10 allows the draws 0 to 10, spread evenly about zero: the result is (draw / 10 -
// 0.5) times the width. With width 0.1 that gives eleven steps from -0.05 to 0.05; with width 4,
// draw 0 gives -2 and draw 10 gives 2.
TEST(SimulazioneValoreCasuale, ElevenValuesInHundredths)
{
    // The fixed seed makes the 5000 draws repeat from run to run.
    const SorgenteCasuale casuale = SorgenteCasualeMt(12345);
    std::set<long> visti;
    for (int i = 0; i < 5000; ++i) {
        const double v = SimulazioneValoreCasuale(casuale, 10, 0.1);
        ASSERT_GE(v, -0.05 - 1e-12);
        ASSERT_LE(v, 0.05 + 1e-12);
        const double centesimi = v * 100.0;
        ASSERT_NEAR(centesimi, std::round(centesimi), 1e-9) << v;
        // Stored as whole hundredths, because rounding noise could make equal steps count as
        // different doubles.
        visti.insert(std::lround(centesimi));
    }
    EXPECT_EQ(visti.size(), 11u);
    EXPECT_DOUBLE_EQ(SimulazioneValoreCasuale(kMeta, 10, 0.1), 0.0);
    EXPECT_DOUBLE_EQ(SimulazioneValoreCasuale([](int) { return 0; }, 10, 4), -2.0);
    EXPECT_DOUBLE_EQ(SimulazioneValoreCasuale([](int m) { return m; }, 10, 4), 2.0);
    // Out-of-range draws are held in range; no interval or source gives 0.
    EXPECT_DOUBLE_EQ(SimulazioneValoreCasuale([](int) { return 99; }, 10, 4), 2.0);
    EXPECT_DOUBLE_EQ(SimulazioneValoreCasuale(casuale, 0, 4), 0.0);
    // An empty std::function would throw if it were called, so it has to be tested for first.
    EXPECT_DOUBLE_EQ(SimulazioneValoreCasuale(SorgenteCasuale{}, 10, 4), 0.0);
}

// Builds a main antenna with a valid, fixed position and with both extra antennas switched on. The
// two RMS values differ, so that a mix-up of latitude and longitude would show.
GnssRecords principale(double e, double n, double q)
{
    GnssRecords r;
    TStatoGPS& s = r.Strumento.StatoGPS;
    s.EstGPSLat = e;
    s.NordGPSLat = n;
    s.Quota = q;
    r.Strumento.Precisione.NavValid = 4;
    r.Strumento.Precisione.IsFixed = true;
    r.Strumento.Precisione.RMSLat = 0.01;
    r.Strumento.Precisione.RMSLon = 0.02;
    r.DoppioGPS.Attivo = true;
    r.TriploGPS.Attivo = true;
    return r;
}

TEST(SimulazionePosSecondaAntenna, TwoMetresBehindOrAhead)
{
    // Not a multiple of a quarter turn, so sine and cosine cannot be swapped unnoticed. Behind the
    // main antenna this gives East 1000 - 1.9107 and North 2000 - 0.5910.
    const double a = 0.3;
    struct Caso {
        bool attrezzo, escavatore;
        double verso; // +1 ahead, -1 behind
    };
    // The second antenna is ahead when exactly one of the two flags is set; with both, the
    // reversals cancel and it is behind again.
    const Caso casi[] = {{false, false, -1.0}, {true, false, 1.0}, {false, true, 1.0}, {true, true, -1.0}};
    for (const Caso& c : casi) {
        GnssRecords r = principale(1000.0, 2000.0, 50.0);
        GeometriaSimulazione g;
        g.AntennaSuAttrezzo = c.attrezzo;
        g.EscavatoreAbilitato = c.escavatore;
        SimulazionePosSecondaAntenna(r, g, a, kMeta);
        EXPECT_NEAR(r.DoppioGPS.Est, 1000.0 + c.verso * 2.0 * std::cos(a), 1e-12);
        EXPECT_NEAR(r.DoppioGPS.Nord, 2000.0 + c.verso * 2.0 * std::sin(a), 1e-12);
        EXPECT_DOUBLE_EQ(r.DoppioGPS.Quota, 50.0);
        // The tolerance is wider here because the distance comes from coordinates in the
        // thousands, whose subtraction loses digits.
        EXPECT_NEAR(r.DoppioGPS.DistRidotta, 2.0, 1e-9);
        EXPECT_EQ(r.DoppioGPS.NavValid, 4);
        EXPECT_TRUE(r.DoppioGPS.IsFixed && r.DoppioGPS.Preciso);
        EXPECT_DOUBLE_EQ(r.DoppioGPS.RMSLon, 0.02);
    }
    // Lateral jitter: to the left of the direction for a positive draw.
    GnssRecords r = principale(0.0, 0.0, 0.0);
    SimulazionePosSecondaAntenna(r, {}, 0.0, [](int m) { return m; });
    // The highest draw leaves the 2 m along the direction unchanged; it shifts the point 0.05
    // sideways and 0.05 in height.
    EXPECT_NEAR(r.DoppioGPS.Est, -2.0, 1e-12);
    EXPECT_NEAR(r.DoppioGPS.Nord, 0.05, 1e-12);
    EXPECT_NEAR(r.DoppioGPS.Quota, 0.05, 1e-12);
    // Not in use: untouched.
    GnssRecords spenta = principale(0.0, 0.0, 0.0);
    spenta.DoppioGPS.Attivo = false;
    SimulazionePosSecondaAntenna(spenta, {}, 0.0, kMeta);
    EXPECT_DOUBLE_EQ(spenta.DoppioGPS.Est, 0.0);
    EXPECT_EQ(spenta.DoppioGPS.NavValid, 0);
}

TEST(SimulazionePosSecondaAntenna, StartPointWithADualAntennaReceiver)
{
    struct Caso {
        bool longitudinali, masterAvanti, attrezzo;
        double e; // start East before the 2 m move (move is along a = 0)
    };
    // Main antenna at 100, the receiver's second antenna at 110.
    const Caso casi[] = {
        {true, true, false, 110.0}, {true, false, true, 110.0}, {true, true, true, 100.0},
        {true, false, false, 100.0}, {false, true, false, 105.0},
    };
    // Antennas side by side start from the midpoint, (100 + 110) / 2 = 105. In line, the start is
    // the slave at 110 when masterAvanti and attrezzo differ and the main antenna at 100 when they
    // agree. The 2 m are then taken off, so 110 ends at 108.
    for (const Caso& c : casi) {
        GnssRecords r = principale(100.0, 0.0, 0.0);
        r.Strumento.StatoGPS.EstSlave = 110.0;
        GeometriaSimulazione g;
        g.DueAntenne = true;
        g.AntenneLongitudinali = c.longitudinali;
        g.MasterAvanti = c.masterAvanti;
        g.PosizioneAttrezzo = c.attrezzo;
        SimulazionePosSecondaAntenna(r, g, 0.0, kMeta);
        EXPECT_NEAR(r.DoppioGPS.Est, c.e - 2.0, 1e-12) << c.longitudinali << c.masterAvanti << c.attrezzo;
    }
}

TEST(SimulazionePosTerzaAntenna, OneMetreAlongTheTurnedDirection)
{
    GnssRecords r = principale(1000.0, 2000.0, 50.0);
    GeometriaSimulazione g;
    // With 400 units to the circle, 100 turns the eastward direction 0 to north, so the metre is
    // added to North alone.
    g.OffsetRotazioneMaster1Master3 = 100.0; // a quarter turn
    g.OffsetInclinazione13 = 0.0;
    SimulazionePosTerzaAntenna(r, g, 0.0, kMeta);
    EXPECT_NEAR(r.TriploGPS.Est, 1000.0, 1e-12);
    EXPECT_NEAR(r.TriploGPS.Nord, 2001.0, 1e-12);
    EXPECT_DOUBLE_EQ(r.TriploGPS.Quota, 50.0);
    EXPECT_EQ(r.TriploGPS.NavValid, 4);
    EXPECT_NEAR(r.TriploGPS.DistRidotta, 1.0, 1e-12);
}

TEST(SimulazioneSingolaAntenna, HeadingRecordsAndCourse)
{
    GnssRecords r;
    // Only this heading record is switched on, so HeadingU must keep its "None" below.
    r.AlignNov.Attivo = true;
    SimulazionePosSingolaAntenna(r, kMeta);
    EXPECT_DOUBLE_EQ(r.AlignNov.In_Inclin, 0.0);
    EXPECT_DOUBLE_EQ(r.AlignNov.In_DirezRMS, 0.0);
    EXPECT_DOUBLE_EQ(r.AlignNov.In_DistanzaMR, 2.0);
    EXPECT_EQ(r.AlignNov.Status, "OK");
    EXPECT_EQ(r.HeadingU.Status, "None"); // not active
    SimulazionePosSingolaAntenna(r, [](int) { return 0; });
    EXPECT_DOUBLE_EQ(r.AlignNov.In_Inclin, -2.0);
    // The nominal 2 m distance less the largest jitter of 0.05.
    EXPECT_DOUBLE_EQ(r.AlignNov.In_DistanzaMR, 1.95);

    // With a two-antenna model the heading follows the course.
    GeometriaSimulazione due;
    due.DueAntenne = true;
    due.OffsetRotazioneMasterSlave = 10.0;
    r.Strumento.StatoGPS.DirDaGPS = 150.0;
    SimulazioneDirSingolaAntenna(r, due, kMeta);
    // The incoming course of 150 is kept as the antenna heading, and the course itself becomes 150
    // - 10 = 140.
    EXPECT_DOUBLE_EQ(r.Strumento.StatoGPS.DirDaGPS, 140.0);
    EXPECT_DOUBLE_EQ(r.AlignNov.In_Direz, 150.0);
    // Without it: a jitter while moving, anything when standing.
    r.Strumento.StatoGPS.Speed = 8.0;
    r.Strumento.StatoGPS.DirDaGPS = 100.0;
    SimulazioneDirSingolaAntenna(r, {}, [](int m) { return m; });
    EXPECT_DOUBLE_EQ(r.Strumento.StatoGPS.DirDaGPS, 102.5); // 40 / 8 / 2
    r.Strumento.StatoGPS.Speed = 1.0;
    SimulazioneDirSingolaAntenna(r, {}, [](int m) { return m; });
    // When nearly standing, the previous 102.5 is ignored and the draw itself becomes the course,
    // here the highest one.
    EXPECT_DOUBLE_EQ(r.Strumento.StatoGPS.DirDaGPS, 359.0);
}

TEST(CalcolaEstNordCentroCampo, RadiusAndConversion)
{
    TClassDatum datum;
    EXPECT_FALSE(CalcolaEstNordCentroCampo(0.0, 45.5, 9.0, datum));
    // A radius this close to zero counts as not set, just like 0.
    EXPECT_FALSE(CalcolaEstNordCentroCampo(0.00000001, 45.5, 9.0, datum));
    const auto c = CalcolaEstNordCentroCampo(100.0, 45.5, 9.0, datum);
    ASSERT_TRUE(c);
    double q = 0, e = 0, n = 0;
    // The expected point comes from the same datum, which takes radians, whereas the function
    // under test takes degrees.
    ASSERT_EQ(datum.Geografiche2Piane(45.5 * kDeg, 9.0 * kDeg, q, e, n), DatumStatus::Ok);
    EXPECT_DOUBLE_EQ(c->Est, e);
    EXPECT_DOUBLE_EQ(c->Nord, n);
    // A latitude beyond 90 degrees cannot be converted, so there is no centre even with a valid
    // radius.
    EXPECT_FALSE(CalcolaEstNordCentroCampo(100.0, 95.0, 9.0, datum));
}

// --- through the parser

struct SimulazioniParser : ::testing::Test {
    // The parser is given references to the state and the datum and a pointer to the clock, so
    // these are declared before it and destroyed after it.
    GnssState stato;
    TClassDatum datum;
    platform::FakeClock orologio{1000};
    TZRCanalCom canale;
    std::unique_ptr<NmeaParser> parser;

    // Replaces the parser but keeps stato, so a test that calls this twice must reset the records
    // it does not want to carry over.
    void crea(SwitchSimulazione sim)
    {
        NmeaParserOpzioni op;
        op.Orologio = &orologio;
        op.Simulazioni = sim;
        op.Casuale = kMeta;
        // The two hooks point in different directions so that the resulting position shows which
        // one was used.
        op.Hooks.DirezioneTrattore = [](const GnssRecords&) { return std::numbers::pi / 2.0; }; // north
        op.Hooks.DirezioneCorrente = [](const GnssRecords&) { return 0.0; };                  // east
        canale.Canale = 1;
        parser = std::make_unique<NmeaParser>(stato, datum, op);
    }
    void gga(std::string_view ora, std::string_view lat, std::string_view lon)
    {
        // The clock moves on before each sentence, so that successive fixes do not share one time.
        orologio.advance(100);
        const std::string l = testing::conChecksum("$GPGGA," + std::string(ora) + "," + std::string(lat) + ",N," +
                                                   std::string(lon) + ",E,4,12,0.9,100.0,M,40.0,M,,");
        // A failed ASSERT leaves this helper only; the calling test carries on.
        ASSERT_EQ(parser->ElaboraRiga(canale, l).Esito, EsitoRiga::Posizione);
    }
};

TEST_F(SimulazioniParser, BaseAtTheFirstPosition)
{
    crea({.SimBase = true});
    // Has to be set before the first sentence, because the simulated base takes its place at that
    // fix.
    stato.Scrivi([](GnssRecords& r) { r.Strumento.Base.Prevista = true; });
    gga("100000", "4530.0000", "00900.0000");
    GnssRecords r = stato.Copia();
    EXPECT_TRUE(r.Strumento.Base.Attiva);
    EXPECT_EQ(r.Strumento.Base.StazID, "Simulation");
    EXPECT_EQ(r.Strumento.Base.Status, "OK");
    const double e0 = r.Strumento.StatoGPS.EstGPSOrig, n0 = r.Strumento.StatoGPS.NordGPSOrig;

    gga("100001", "4530.0010", "00900.0000");
    r = stato.Copia();
    // (0, 0) plus the distance moved since the first.
    EXPECT_NEAR(r.Strumento.StatoGPS.EstGPSLat, r.Strumento.StatoGPS.EstGPSOrig - e0, 1e-9);
    EXPECT_NEAR(r.Strumento.StatoGPS.NordGPSLat, r.Strumento.StatoGPS.NordGPSOrig - n0, 1e-9);
    // 0.0010 minutes of latitude is about 1.85 m, a minute being roughly 1852 m.
    EXPECT_NEAR(r.Strumento.StatoGPS.NordGPSLat, 1.853, 0.01);
    // Both sentences carry the same altitude, so the height relative to the base stays 0.
    EXPECT_NEAR(r.Strumento.StatoGPS.Quota, 0.0, 1e-9);

    // Without an RTK model nothing is simulated.
    crea({.SimBase = true});
    // Clears Prevista along with the base left by the first part; the new parser must then not
    // create one.
    stato.Scrivi([](GnssRecords& x) { x.Strumento.Base = TBaseInfo{}; });
    gga("100002", "4530.0000", "00900.0000");
    EXPECT_FALSE(stato.Copia().Strumento.Base.Attiva);
}

TEST_F(SimulazioniParser, SecondAntennaBehindTheTractorAntenna)
{
    crea({.SimSecondAnt = true, .SimTerzAnt = true});
    stato.Scrivi([](GnssRecords& r) {
        r.DoppioGPS.Attivo = true;
        r.TriploGPS.Attivo = true;
    });
    gga("100000", "4530.0000", "00900.0000");
    const GnssRecords r = stato.Copia();
    const TStatoGPS& s = r.Strumento.StatoGPS;
    // The tractor heads north: 2 m south of the main antenna.
    EXPECT_NEAR(r.DoppioGPS.Est, s.EstGPSLat, 1e-9);
    EXPECT_NEAR(r.DoppioGPS.Nord, s.NordGPSLat - 2.0, 1e-9);
    EXPECT_EQ(r.DoppioGPS.NavValid, 4); // this fix's validity
    // The third antenna's offset is left at its default, so its metre goes straight ahead, to the
    // north.
    EXPECT_NEAR(r.TriploGPS.Nord, s.NordGPSLat + 1.0, 1e-9);
}

} // namespace
} // namespace velkor
