// labels: nmea
//
// Sentence-level reading: checksum, words, coordinates and the values of
// each sentence type, with the limits the terminal puts on what receivers
// send.

#include "positioning/nmea_frasi.h"
#include "positioning/nmea_campi.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace velkor {
namespace {

// The NMEA 0183 reference sentence.
constexpr std::string_view kRiferimento = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47";

TEST(NmeaChecksum, ReferenceSentenceAndItsCorruptions)
{
    EXPECT_EQ(NMEAGetChecksum(kRiferimento), "47");
    struct Caso {
        std::string riga;
        bool valida;
    };
    std::string flipped(kRiferimento);
    flipped[20] = '9'; // a latitude digit
    const std::vector<Caso> casi = {
        {std::string(kRiferimento), true},
        {flipped, false},
        // A checksum with letters: only the upper-case spelling counts.
        {"$GNGSA,A,3,13,12,22,19,08,21,,,,,,,1.05,0.64,0.83,4*0B", true},
        {"$GNGSA,A,3,13,12,22,19,08,21,,,,,,,1.05,0.64,0.83,4*0b", false},
        {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", false}, // no "*"
        {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*4", false}, // one digit
        {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47junk", true},
        {"$GPHDT,,T*1B", true},
    };
    for (const Caso& c : casi) {
        EXPECT_EQ(ChecksumNmeaValido(c.riga), c.valida) << c.riga;
        // The one-pass check and split agrees with the two apart.
        bool valida = !c.valida;
        const ParoleNmea w = ParoleNmea::Frase(c.riga, valida);
        EXPECT_EQ(valida, c.valida) << c.riga;
        const ParoleNmea attese(SenzaChecksum(c.riga));
        ASSERT_EQ(w.Numero(), attese.Numero()) << c.riga;
        for (int n = 1; n <= w.Numero(); ++n)
            EXPECT_EQ(w(n), attese(n)) << c.riga << " word " << n;
    }
}

TEST(NmeaChecksum, DollarSignsAreSkippedWherever)
{
    EXPECT_EQ(ChecksumNmea("$AB$C*"), ChecksumNmea("ABC"));
    EXPECT_EQ(NMEAGetChecksum("$"), "00");
    EXPECT_EQ(NMEAGetChecksum("$\x0A"), "0A");
}

TEST(ParoleNmea, OneBasedWordsAndMissingOnesEmpty)
{
    const ParoleNmea w("$GPGGA,a,,c");
    EXPECT_EQ(w.Numero(), 4);
    EXPECT_EQ(w(1), "$GPGGA");
    EXPECT_EQ(w(2), "a");
    EXPECT_EQ(w(3), "");
    EXPECT_EQ(w(4), "c");
    EXPECT_EQ(w(0), "");
    EXPECT_EQ(w(5), "");
    EXPECT_EQ(w(-3), "");
}

TEST(ParoleNmea, LongestLineFitsAndLongerTextIsCut)
{
    const std::string commas(kRigaNmeaMax, ',');
    const ParoleNmea w(commas);
    EXPECT_EQ(w.Numero(), ParoleNmea::kMax);
    const std::string more(kRigaNmeaMax + 50, ',');
    const ParoleNmea w2(more);
    EXPECT_EQ(w2.Numero(), ParoleNmea::kMax);
}

TEST(CampoLatitudine, TableOfCoordinates)
{
    struct Caso {
        const char* valore;
        const char* emisfero;
        bool longitudine;
        CampoNmea::Stato stato;
        double gradi;
    };
    using S = CampoNmea::Stato;
    const Caso casi[] = {
        {"4530.1234", "S", false, S::Numero, -45.50205666666667},
        {"4530.1234", "N", false, S::Numero, 45.50205666666667},
        {"4530.1234", " s ", false, S::Numero, -45.50205666666667},
        {"01131.000", "E", true, S::Numero, 11.516666666666667},
        {"12118.84613", "W", true, S::Numero, -121.31410216666667},
        {"4552.65403", "S", false, S::Numero, -45.877567166666667},
        {"9000.0000", "N", false, S::Numero, 90.0},
        {"18000.0000", "W", true, S::Numero, -180.0},
        {"", "", false, S::Vuoto, 0.0},
        {"", "N", false, S::Vuoto, 0.0},
        // Torn or out of range: an error, never a 0.
        {"abc", "N", false, S::Errato, 0.0},
        {"|2037.|72792", "N", false, S::Errato, 0.0},
        {"2037.72792", "", false, S::Errato, 0.0},
        {"2037.72792", "E", false, S::Errato, 0.0},
        {"2037.72792", "NN", false, S::Errato, 0.0},
        {"-2037.72792", "N", false, S::Errato, 0.0},
        {"9000.0001", "N", false, S::Errato, 0.0},
        {"18000.0001", "E", true, S::Errato, 0.0},
        {"4560.0000", "N", false, S::Errato, 0.0},
        {"45 30.1234", "N", false, S::Errato, 0.0},
        {"4530.12.34", "N", false, S::Errato, 0.0},
        {"4.5e3", "N", false, S::Errato, 0.0},
        {"13333333333333330003280702156", "E", true, S::Errato, 0.0},
    };
    for (const Caso& c : casi) {
        const CampoNmea r = c.longitudine ? CampoLongitudine(c.valore, c.emisfero) : CampoLatitudine(c.valore, c.emisfero);
        EXPECT_EQ(r.stato, c.stato) << c.valore << " " << c.emisfero;
        EXPECT_NEAR(r.valore, c.gradi, 1e-12) << c.valore;
    }
}

TEST(CampoNmea, NumbersTimesAndIntegers)
{
    using S = CampoNmea::Stato;
    struct Caso {
        const char* testo;
        S reale, ora, intero;
    };
    // Reals within -1000..1000, times, integers within 0..1000.
    const Caso casi[] = {
        {"", S::Vuoto, S::Vuoto, S::Vuoto},
        {"545.4", S::Numero, S::Errato, S::Errato},
        {"-5", S::Numero, S::Errato, S::Errato},
        {".5", S::Numero, S::Errato, S::Errato},
        {"5.", S::Numero, S::Errato, S::Errato},
        {"12", S::Numero, S::Errato, S::Numero},
        {"123519", S::Errato, S::Numero, S::Errato},
        {"123519.00", S::Errato, S::Numero, S::Errato},
        {"235960.5", S::Errato, S::Numero, S::Errato},
        {"240000", S::Errato, S::Errato, S::Errato},
        {"126000", S::Errato, S::Errato, S::Errato},
        {"1235190", S::Errato, S::Errato, S::Errato},
        {"|19322|1.00", S::Errato, S::Errato, S::Errato},
        {"12351a", S::Errato, S::Errato, S::Errato},
        {"123519.", S::Errato, S::Numero, S::Errato},
        {".", S::Errato, S::Errato, S::Errato},
        {"-", S::Errato, S::Errato, S::Errato},
        {"+5", S::Errato, S::Errato, S::Errato},
        {" 5", S::Errato, S::Errato, S::Errato},
        {"1e2", S::Errato, S::Errato, S::Errato},
        {"1000.01", S::Errato, S::Errato, S::Errato},
        {"1000000026", S::Errato, S::Errato, S::Errato},
        {"0.12345678901234567890", S::Numero, S::Errato, S::Errato},
    };
    for (const Caso& c : casi) {
        EXPECT_EQ(CampoReale(c.testo, -1000.0, 1000.0).stato, c.reale) << c.testo;
        EXPECT_EQ(CampoOra(c.testo).stato, c.ora) << c.testo;
        EXPECT_EQ(CampoIntero(c.testo, 0, 1000).stato, c.intero) << c.testo;
    }
    // The value is the one a full decimal conversion gives.
    for (const char* t : {"545.4", "0.9", "46.9", "4807.038", "0.12345678901234567890", "-0.3"})
        EXPECT_EQ(CampoReale(t, -1e9, 1e9).valore, std::strtod(t, nullptr)) << t;
    EXPECT_DOUBLE_EQ(CampoOra("123519.5").valore, 123519.5);
}

TEST(LeggiGGA, WordsAndLimits)
{
    const FraseGGA g = LeggiGGA(ParoleNmea(SenzaChecksum(kRiferimento)));
    EXPECT_EQ(g.Ora, "123519");
    EXPECT_TRUE(g.Valida);
    EXPECT_TRUE(g.HaPosizione);
    EXPECT_NEAR(g.Latitudine, 48.1173, 1e-12);
    EXPECT_NEAR(g.Longitudine, 11.516666666666667, 1e-12);
    EXPECT_EQ(g.Qualita, 1);
    EXPECT_EQ(g.Satelliti, 8);
    EXPECT_DOUBLE_EQ(g.HDOP, 0.9);
    EXPECT_DOUBLE_EQ(g.QuotaSLM, 545.4);
    EXPECT_DOUBLE_EQ(g.DeltaEllis, 46.9);
    EXPECT_EQ(g.Latenza, -1);

    struct Caso {
        const char* riga;
        double quotaSLM, deltaEllis, hdop;
        int latenza;
        bool valida, posizione;
    };
    const Caso casi[] = {
        {"$GPGGA,235959,4807.038,N,01131.000,E,4,08,31,10000.1,M,10000,M,2.5,0001", 0.0, 10000.0, 26.0, 2, true, true},
        {"$GPGGA,000001,4807.038,N,01131.000,E,5,08,30,-5,M,-10001,M,3.5,0001", -5.0, -10001.0, 30.0, 4, true, true},
        {"$GPGGA,,,,,,0,,,,M,,M,,", 0.0, 0.0, 0.0, -1, true, false},
        {"$GPGGA,000706.00,4404.12938,N,12118.84590,W,0,00,99.99,1108.8,M,,M,,", 1108.8, 0.0, 26.0, -1, true, false},
        {"$GPGGA,000706.00,,N,12118.84590,W,1,00,1,1,M,,M,,", 1.0, 0.0, 1.0, -1, true, false},
        // A time that is no hhmmss, an exponent: the sentence is invalid.
        {"$GPGGA,1000000,4807.038,N,01131.000,E,4,08,1,1,M,1,M,,", 1.0, 1.0, 1.0, -1, false, true},
        {"$GPGGA,000706.00,4404.1,N,12118.8,W,1,00,1,1,M,,M,1e300,", 1.0, 0.0, 1.0, -1, false, true},
    };
    for (const Caso& c : casi) {
        const FraseGGA x = LeggiGGA(ParoleNmea(c.riga));
        EXPECT_EQ(x.Valida, c.valida) << c.riga;
        EXPECT_EQ(x.HaPosizione, c.posizione) << c.riga;
        if (!c.valida)
            continue;
        EXPECT_DOUBLE_EQ(x.QuotaSLM, c.quotaSLM) << c.riga;
        EXPECT_DOUBLE_EQ(x.DeltaEllis, c.deltaEllis) << c.riga;
        EXPECT_DOUBLE_EQ(x.HDOP, c.hdop) << c.riga;
        EXPECT_EQ(x.Latenza, c.latenza) << c.riga;
    }
}

TEST(LeggiRMC, SpeedCourseAndLimit)
{
    struct Caso {
        const char* nodi;
        double kmh;
    };
    const Caso casi[] = {{"25.0", 46.3}, {"120", 199.99}, {"", 0.0}, {"0.025", 0.0463}};
    for (const Caso& c : casi) {
        const std::string riga = std::string("$GPRMC,003956.00,A,4552.65403,S,17030.00668,E,") + c.nodi + ",90.0,120419";
        const FraseRMC m = LeggiRMC(ParoleNmea(riga));
        EXPECT_NEAR(m.VelocitaKmh, c.kmh, 1e-9) << c.nodi;
        EXPECT_NEAR(m.RottaGon, 100.0, 1e-12);
        EXPECT_EQ(m.Data, "120419");
    }
}

TEST(DataDaRMC, TableOfDates)
{
    const TodaySource oggi = [] { return CivilDate{2026, 3, 5}; };
    struct Caso {
        const char* parola;
        std::optional<std::string> data;
    };
    const Caso casi[] = {
        {"120419", "20190412"}, {"010100", "20000101"}, {"290224", "20240229"},
        {"0", "20260305"},      {"", "20260305"},       {"000000", "20260305"},
        {"1000000", "20260305"}, {"310219", std::nullopt}, {"290223", std::nullopt},
        {"121319", std::nullopt}, {"1204", std::nullopt},
        // Not a number reads as 0: today.
        {"12a419", "20260305"},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(DataDaRMC(c.parola, oggi), c.data) << c.parola;
}

TEST(LeggiGSA, SlotsCountedAndDopLimited)
{
    const FraseGSA g = LeggiGSA(ParoleNmea(SenzaChecksum("$GNGSA,A,3,13,16,21,15,10,29,27,20,,,,,1.05,0.64,0.83,1*03")));
    EXPECT_EQ(g.SatUsati, 8);
    EXPECT_DOUBLE_EQ(g.PDOP, 1.05);
    EXPECT_DOUBLE_EQ(g.HDOP, 0.64);
    EXPECT_DOUBLE_EQ(g.VDOP, 0.83);
    const FraseGSA h = LeggiGSA(ParoleNmea("$GPGSA,A,1,,,,,,,,,,,,,99.9,31,30"));
    EXPECT_EQ(h.SatUsati, 0);
    EXPECT_DOUBLE_EQ(h.PDOP, 26.0);
    EXPECT_DOUBLE_EQ(h.HDOP, 26.0);
    EXPECT_DOUBLE_EQ(h.VDOP, 30.0);
}

TEST(LeggiGSV, SignalIdentifierIsNoSatellite)
{
    struct Caso {
        const char* riga;
        std::vector<int> numeri;
    };
    const Caso casi[] = {
        // NMEA 4.10: the signal id after the last block.
        {"$GPGSV,3,3,12,26,04,276,,27,15,218,31,29,24,004,13,30,00,159,,1", {26, 27, 29, 30}},
        {"$GLGSV,3,3,10,87,14,030,17,88,62,024,,1", {87, 88}},
        {"$GPGSV,4,4,13,51,37,160,,1", {51}},
        {"$GPGSV,1,1,00,1", {}},
        // NMEA 2.x.
        {"$GPGSV,3,3,09,30,00,159,25", {30}},
        // A header that says nothing: the blocks that are there.
        {"$GPGSV,,,,05,06,110,19,10,24,284,34", {5, 10}},
    };
    for (const Caso& c : casi) {
        const FraseGSV g = LeggiGSV(ParoleNmea(c.riga));
        std::vector<int> numeri;
        for (int i = 0; i < g.NumSat; ++i)
            numeri.push_back(g.Sat[static_cast<std::size_t>(i)].Numero);
        EXPECT_EQ(numeri, c.numeri) << c.riga;
    }
    const FraseGSV g = LeggiGSV(ParoleNmea("$GPGSV,3,1,12,05,06,110,19,10,24,284,34,13,37,124,29,15,63,083,11,1"));
    EXPECT_EQ(g.SatInVista, 12);
    EXPECT_EQ(g.Sat[1].Testo, "10");
    EXPECT_DOUBLE_EQ(g.Sat[1].Elevazione, 24.0);
    EXPECT_DOUBLE_EQ(g.Sat[1].Azimut, 284.0);
    EXPECT_DOUBLE_EQ(g.Sat[1].SNR, 34.0);
}

TEST(Normalizza400, IntoOneTurn)
{
    EXPECT_DOUBLE_EQ(Normalizza400(410.0), 10.0);
    EXPECT_DOUBLE_EQ(Normalizza400(-10.0), 390.0);
    EXPECT_DOUBLE_EQ(Normalizza400(400.0), 0.0);
    EXPECT_DOUBLE_EQ(Normalizza400(1210.0), 10.0);
    EXPECT_DOUBLE_EQ(Normalizza400(-1e-18), 0.0);
}

TEST(ElaboraPMCAG, FixModeTexts)
{
    struct Caso {
        const char* codice;
        const char* testo;
    };
    const Caso casi[] = {
        {"3DD", "3D DGPS"},        {"3-D", "3D FIX"},        {"2DD", "2D DGPS"},
        {"2-D", "2D FIX"},         {"D-R", "Dead-Reckoning"}, {"INI", "Initialized"},
        {"NCD", "Fix invalid (no computed data)"}, {"ncd", "Fix invalid (no computed data)"},
        {"XYZ", "XYZ"},
    };
    for (const Caso& c : casi) {
        TStrumento s;
        EXPECT_TRUE(ElaboraPMCAG(ParoleNmea(std::string("$PMCAG,900,") + c.codice + ",1"), s));
        EXPECT_EQ(s.Tipo_HwSw.NomeStrZR, c.testo) << c.codice;
    }
}

TEST(ElaboraPMCAG, ModelAndSelfTest)
{
    struct Caso {
        const char* prova;
        const char* capacity;
    };
    const Caso casi[] = {
        {"63", "A-B-63 "},
        {"0", "A-B-0 RAM,Flash,EEPROM,UART,RTC,Cor/RF,"},
        {"5", "A-B-5 Flash,UART,RTC,Cor/RF,"},
        {"", "A-B- "},
    };
    for (const Caso& c : casi) {
        TStrumento s;
        EXPECT_TRUE(ElaboraPMCAG(ParoleNmea(std::string("$PMCAG,902,M1,M2,M3,A,B,") + c.prova), s));
        EXPECT_EQ(s.Tipo_HwSw.Modello, "SSII M1-M2-M3");
        EXPECT_EQ(s.Tipo_HwSw.Capacity, c.capacity) << c.prova;
    }
}

TEST(ElaboraPMCAG, SettingsAndFilter)
{
    TStrumento s;
    EXPECT_TRUE(ElaboraPMCAG(ParoleNmea("$PMCAG,908,x,y,E,klob,10.5,WGS84,SBAS,a,b,c,HIGH"), s));
    EXPECT_EQ(s.StatoGPS.TipoQuota, 2);
    EXPECT_EQ(s.StatoGPS.CorrIono, "KLOB");
    EXPECT_DOUBLE_EQ(s.Satelliti.MinElev, 10.5);
    EXPECT_EQ(s.StatoGPS.TipoDatum, "WGS84");
    EXPECT_EQ(s.StatoGPS.TipoDGPS, "SBAS");
    EXPECT_EQ(s.Opzioni.LatLonPrec, "HIGH");
    EXPECT_TRUE(ElaboraPMCAG(ParoleNmea("$PMCAG,908,x,y,M,k,1,d,g"), s));
    EXPECT_EQ(s.StatoGPS.TipoQuota, 1);

    struct Caso {
        const char* modello;
        const char* nome;
    };
    const Caso casi[] = {{"0", "User defined"}, {"2", "Tractor"}, {"6", "Rocket"}, {"15", "Unlimited"}, {"9", "9"}};
    for (const Caso& c : casi) {
        TStrumento t;
        EXPECT_TRUE(ElaboraPMCAG(ParoleNmea(std::string("$PMCAG,912,") + c.modello + ",1,x,y,50,3,s,d,f,g"), t));
        EXPECT_EQ(t.StatoGPS.Filtro, std::string(c.nome) + ",Ant:1,MaxSpeed:50,MaxAcc:3");
        EXPECT_EQ(t.StatoGPS.FiltroPassToPass, "SST:s,DRT:d,FPSM:f,FPDM:g");
    }
    TStrumento u;
    EXPECT_FALSE(ElaboraPMCAG(ParoleNmea("$PMCAG,005,9.6,GGA,001"), u));
}

} // namespace
} // namespace velkor
