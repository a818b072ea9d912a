// The per-fix machine geometry plugged into the real GNSS parser: a GGA
// line becomes the axle centre and the work point.
// labels: guidance geometry

#include <gtest/gtest.h>

#include <string>

#include "core/canali.h"
#include "positioning/geometria_macchina.h"
#include "positioning/nmea_parser.h"
#include "positioning/support/gnss_logs.h"

namespace velkor {
namespace {

TEST(GeometriaParser, EveryMainFixGivesTheMachinePoints)
{
    GnssState stato;
    TClassDatum datum;
    platform::FakeClock orologio{5000};
    TZRCommConf canali;
    GeometriaMacchina geometria;
    int contesti = 0;
    NmeaParserOpzioni opzioni;
    opzioni.Orologio = &orologio;
    opzioni.Hooks.CalcolaMovimento = CollegaAlParser(geometria, [&] {
        ++contesti;
        ContestoGeometria c;
        c.Antenne.GPSDistLaterale = 1.0;
        c.Antenne.GPSAltezzaAnt = 3.0;
        c.Antenne.GPSDistPtLavoro = 2.0;
        return c;
    });
    NmeaParser parser(stato, datum, opzioni);
    auto gga = [&](const char* ora, int ch = 1) {
        orologio.advance(100);
        return parser.ElaboraRiga(*canali.Canale(ch), testing::conChecksum(std::string("$GPGGA,") + ora +
                                                                           ",4530.0000,N,00930.0000,E,1,08,0.9,"
                                                                           "100.0,M,40.0,M,,"));
    };
    ASSERT_EQ(gga("100000.00").Esito, EsitoRiga::Posizione); // primes
    ASSERT_EQ(gga("100000.10").Esito, EsitoRiga::Posizione);
    EXPECT_EQ(contesti, 2);
    const GnssRecords r = stato.Copia();
    const TStatoGPS& s = r.Strumento.StatoGPS;
    ASSERT_NE(s.EstGPSLat, 0.0);
    EXPECT_NEAR(s.EstGPSCentro, s.EstGPSLat - 1.0, 1e-6); // heading north: 1 m west
    EXPECT_NEAR(s.NordGPSCentro, s.NordGPSLat, 1e-6);
    EXPECT_NEAR(s.QuotaGPSCentro, s.Quota - 3.0, 1e-6);
    EXPECT_NEAR(s.NordLav, s.NordGPSLat - 2.0, 1e-6);
    EXPECT_EQ(geometria.GestDir1.NumeroPosizioni(), 1u);
    // A fix of another channel is not the main receiver's.
    gga("100000.20", 2);
    EXPECT_EQ(contesti, 2);
}

} // namespace
} // namespace velkor
