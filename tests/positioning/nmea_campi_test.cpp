// labels: nmea hardening
//
// Torn and out-of-range number words through the parser: a sentence whose
// checksum passes but whose time, coordinates, speeds, angles, DOPs or
// heights are not numbers in their form is dropped and counted, and the
// position stays where the last good fix put it. The two inputs that once
// reached undefined behaviour are here as cases.

#include <gtest/gtest.h>

#include <string>

#include "positioning/nmea_frasi.h"
#include "positioning/nmea_parser.h"
#include "positioning/support/gnss_logs.h"

namespace velkor {
namespace {

using testing::conChecksum;

// A good fix at 20 37.72792 N, 103 25.73412 W.
constexpr std::string_view kBuona = "$GPGGA,193220.00,2037.72792,N,10325.73412,W,4,12,0.8,1550.3,M,-9.1,M,1.0,0001";
constexpr double kLatBuona = 20.0 + 37.72792 / 60.0;

struct Parser {
    GnssState stato;
    TClassDatum datum;
    platform::FakeClock orologio{5000};
    TZRCommConf canali;
    NmeaParserOpzioni opzioni;
    std::unique_ptr<NmeaParser> parser;

    Parser()
    {
        opzioni.Orologio = &orologio;
        opzioni.Oggi = [] { return CivilDate{2026, 3, 5}; };
        parser = std::make_unique<NmeaParser>(stato, datum, opzioni);
        stato.Scrivi([](GnssRecords& r) {
            r.Strumento.Opzioni.NMEAinGSA = true;
            r.Strumento.StatoGPS.SetMoveStatus(kMoveAvanti);
        });
    }
    RisultatoRiga riga(std::string_view s, int ch = 1)
    {
        orologio.advance(10);
        return parser->ElaboraRiga(*canali.Canale(ch), s);
    }
};

TEST(NmeaCampi, TornAndOutOfRangeSentences)
{
    enum class Atteso { Presa, Scartata };
    struct Caso {
        std::string riga; // checksum added unless it ends in "*hh"
        Atteso atteso;
    };
    const Caso casi[] = {
        // GGA.
        {"$GPGGA,193221.00,2037.72793,N,10325.73412,W,4,12,0.8,1550.3,M,-9.1,M,1.0,0001", Atteso::Presa},
        {"$GPGGA,193221.00,|2037.|72792,N,10325.73412,W,4,12,0.8,1550.3,M,-9.1,M,1.0,0001", Atteso::Scartata},
        {"$GPGGA,|19322|1.00,2037.72793,N,10325.73412,W,4,12,0.8,1550.3,M,-9.1,M,1.0,0001", Atteso::Scartata},
        {"$GPGGA,193221.00,9037.72793,N,10325.73412,W,4,12,0.8,1550.3,M,-9.1,M,1.0,0001", Atteso::Scartata},
        {"$GPGGA,193221.00,2037.72793,N,18125.73412,W,4,12,0.8,1550.3,M,-9.1,M,1.0,0001", Atteso::Scartata},
        {"$GPGGA,193221.00,2060.00000,N,10325.73412,W,4,12,0.8,1550.3,M,-9.1,M,1.0,0001", Atteso::Scartata},
        {"$GPGGA,246021.00,2037.72793,N,10325.73412,W,4,12,0.8,1550.3,M,-9.1,M,1.0,0001", Atteso::Scartata},
        {"$GPGGA,193221.00,2037.72793,X,10325.73412,W,4,12,0.8,1550.3,M,-9.1,M,1.0,0001", Atteso::Scartata},
        {"$GPGGA,193221.00,2037.72793,N,10325.73412,W,4,1x,0.8,1550.3,M,-9.1,M,1.0,0001", Atteso::Scartata},
        {"$GPGGA,193221.00,2037.72793,N,10325.73412,W,4,12,0.8|,1550.3,M,-9.1,M,1.0,0001", Atteso::Scartata},
        {"$GPGGA,193221.00,2037.72793,N,10325.73412,W,4,12,0.8,15|50.3,M,-9.1,M,1.0,0001", Atteso::Scartata},
        {"$GPGGA,193221.00,2037.72793,N,10325.73412,W,4,12,0.8,1550.3,M,-9.1,M,1e9,0001", Atteso::Scartata},
        {"$GPGGA,193221.00,2037.72793,N,10325.73412,W,17,12,0.8,1550.3,M,-9.1,M,1.0,0001", Atteso::Scartata},
        // The input that once cast a longitude of 1.3e26 degrees to an int.
        {"$GPGGA,,9,,13333333333333330003280702156,,3*60", Atteso::Scartata},
        // RMC: speed and course.
        {"$GPRMC,193221.00,A,2037.72793,N,10325.73412,W,0.02,331.5,050326,,,D", Atteso::Presa},
        {"$GPRMC,193221.00,A,2037.72793,N,10325.73412,W,0.0|2,331.5,050326,,,D", Atteso::Scartata},
        {"$GPRMC,193221.00,A,2037.72793,N,10325.73412,W,0.02,361.5,050326,,,D", Atteso::Scartata},
        {"$GPRMC,193221.00,A,2037.72793,N,10325.73412,W,-0.02,331.5,050326,,,D", Atteso::Scartata},
        {"$GPRMC,193221.00,A,20|37.72793,N,10325.73412,W,0.02,331.5,050326,,,D", Atteso::Scartata},
        {"$GPRMC,193221.00,A,2037.72793,N,10325.73412,W,0.02,331.5,05|0326,,,D", Atteso::Scartata},
        // GSA: satellites and DOPs.
        {"$GNGSA,A,3,13,16,21,15,10,29,27,20,,,,,1.05,0.64,0.83,1", Atteso::Presa},
        {"$GNGSA,A,3,13,16,21,15,10,29,27,20,,,,,1.05,0.6|4,0.83,1", Atteso::Scartata},
        {"$GNGSA,A,3,13,1?,21,15,10,29,27,20,,,,,1.05,0.64,0.83,1", Atteso::Scartata},
        // GSV: header, elevation, azimuth, signal.
        {"$GPGSV,3,1,12,05,06,110,19,10,24,284,34,13,37,124,29,15,63,083,11", Atteso::Presa},
        {"$GPGSV,3,1,12,05,96,110,19,10,24,284,34,13,37,124,29,15,63,083,11", Atteso::Scartata},
        {"$GPGSV,3,1,12,05,06,1|10,19,10,24,284,34,13,37,124,29,15,63,083,11", Atteso::Scartata},
        // The input that once overflowed the line number times four.
        {"$GPGSV,,1000000026,(*54", Atteso::Scartata},
        // GST: errors.
        {"$GPGST,193221.00,0.006,0.023,0.020,273.6,0.023,0.020,0.031", Atteso::Presa},
        {"$GPGST,193221.00,0.006,0.023,0.020,273.6,0.0|23,0.020,0.031", Atteso::Scartata},
        {"$GPGST,193221.00,0.006,0.023,0.020,273.6,-0.023,0.020,0.031", Atteso::Scartata},
    };
    for (const Caso& c : casi) {
        Parser p;
        ASSERT_EQ(p.riga(conChecksum(kBuona)).Esito, EsitoRiga::Posizione);
        const GnssRecords prima = p.stato.Copia();
        const bool haChecksum = c.riga.size() > 3 && c.riga[c.riga.size() - 3] == '*';
        const std::string riga = haChecksum ? c.riga : conChecksum(c.riga);
        ASSERT_TRUE(ChecksumNmeaValido(riga)) << riga;
        const RisultatoRiga r = p.riga(riga);
        const GnssRecords dopo = p.stato.Copia();
        if (c.atteso == Atteso::Scartata) {
            EXPECT_EQ(r.Esito, EsitoRiga::CampoErrato) << riga;
            EXPECT_EQ(p.parser->RigheScartate(), 1U) << riga;
            // Nothing the sentence carries changed.
            EXPECT_EQ(dopo.Strumento.StatoGPS.LatitSesDec, prima.Strumento.StatoGPS.LatitSesDec) << riga;
            EXPECT_EQ(dopo.Strumento.StatoGPS.LongiSesDec, prima.Strumento.StatoGPS.LongiSesDec) << riga;
            EXPECT_EQ(dopo.Strumento.StatoGPS.Ora, prima.Strumento.StatoGPS.Ora) << riga;
            EXPECT_EQ(dopo.Strumento.StatoGPS.Speed, prima.Strumento.StatoGPS.Speed) << riga;
            EXPECT_EQ(dopo.Strumento.Precisione.HDOP, prima.Strumento.Precisione.HDOP) << riga;
            EXPECT_EQ(dopo.Strumento.Precisione.RMSLat, prima.Strumento.Precisione.RMSLat) << riga;
            EXPECT_EQ(dopo.Strumento.Satelliti.SatVisTotali, prima.Strumento.Satelliti.SatVisTotali) << riga;
            EXPECT_EQ(dopo.Strumento.Precisione.NavValid, 4) << riga;
        } else {
            EXPECT_TRUE(r.Esito == EsitoRiga::Posizione || r.Esito == EsitoRiga::Gestita) << riga;
            EXPECT_EQ(p.parser->RigheScartate(), 0U) << riga;
        }
        EXPECT_NEAR(dopo.Strumento.StatoGPS.LatitSesDec, kLatBuona, 1e-4) << riga;
    }
}

// Stray bytes in pairs cancel out in the XOR: the torn sentence carries the
// checksum of the whole one, and only its fields can tell.
TEST(NmeaCampi, TornStreamKeepsTheChecksumButGivesNoPosition)
{
    const std::string intera = conChecksum("$GPGGA,193221.00,2037.72792,N,10325.73412,W,4,12,0.8,1550.3,M,-9.1,M,1.0,0001");
    std::string strappata = intera;
    strappata.insert(strappata.find("2037.") + 5, "|");
    strappata.insert(strappata.find("2037."), "|");
    ASSERT_TRUE(ChecksumNmeaValido(strappata)) << strappata;

    Parser p;
    ASSERT_EQ(p.riga(conChecksum(kBuona)).Esito, EsitoRiga::Posizione);
    EXPECT_EQ(p.riga(strappata).Esito, EsitoRiga::CampoErrato);
    std::string sbagliata = intera;
    sbagliata.back() = sbagliata.back() == '0' ? '1' : '0';
    EXPECT_EQ(p.riga(sbagliata).Esito, EsitoRiga::ChecksumErrato);
    EXPECT_EQ(p.parser->RigheScartate(), 2U);
    const GnssRecords r = p.stato.Copia();
    EXPECT_NEAR(r.Strumento.StatoGPS.LatitSesDec, kLatBuona, 1e-9);
    EXPECT_EQ(r.Strumento.StatoGPS.Ora, "193220.00");
    // The whole sentence is a position again: the torn one set no duplicate time.
    EXPECT_EQ(p.riga(intera).Esito, EsitoRiga::Posizione);
}

} // namespace
} // namespace velkor
