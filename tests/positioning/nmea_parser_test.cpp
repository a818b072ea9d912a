// labels: nmea
//
// The parser on the GNSS state: which lines are taken, the position in the
// datum's plane with the RTK base and repositioning shifts, the extra
// antennas, satellites, speed and date, heading records, replies and logs,
// and two real captures fed through the reader's assembly path.

#include "positioning/nmea_parser.h"

#include <gtest/gtest.h>
#include <proj.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "core/lavoro_corrente.h"
#include "positioning/gnss_line_assembler.h"
#include "positioning/nmea_frasi.h"
#include "positioning/riposizionamento.h"
#include "positioning/support/gnss_logs.h"

namespace velkor {
namespace {

using testing::conChecksum;

// Degrees to radians: the datum's conversion takes its angles in radians, while the sentences
// carry degrees and minutes.
constexpr double kDeg = std::numbers::pi / 180.0;
// Complete sentence with its own checksum. 4807.038 reads as 48 + 7.038/60 = 48.1173 degrees and
// 01131.000 as 11 + 31/60 = 11.51667; the altitude of 545.4 and the geoid separation of 46.9 add
// up to a height of 592.3.
constexpr std::string_view kRiferimento = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47";

// Builds a GGA with a valid checksum. Coordinates are in the NMEA form, so "4530.0000" is 45
// degrees 30 minutes, and the hemispheres are fixed to north and east. Altitude 100.0 plus
// separation 40.0 gives a height of 140, and the HDOP is 0.9; several tests rely on these
// constants.
std::string gga(std::string_view ora, std::string_view lat, std::string_view lon, int qualita = 1,
                std::string_view sat = "08", std::string_view tipo = "$GPGGA")
{
    return conChecksum(std::string(tipo) + "," + std::string(ora) + "," + std::string(lat) + ",N," +
                       std::string(lon) + ",E," + std::to_string(qualita) + "," + std::string(sat) +
                       ",0.9,100.0,M,40.0,M,,");
}

// A "#" log with its CRC.
std::string conCrc(std::string_view log)
{
    // Eight hex digits and the terminating null.
    char hex[9];
    // The CRC covers the text after the leading "#", hence substr(1); the log passed in must not
    // be empty. "%08x" keeps leading zeros, so the field is eight digits wide for every value.
    std::snprintf(hex, sizeof hex, "%08x", Crc32Log(log.substr(1)));
    return std::string(log) + "*" + hex;
}

// Common ground for the tests: the parser works on the state, datum, clock and channels held here,
// so a test can set them up before a line and inspect them after it. The parser is declared last
// and so destroyed first, before the objects it was built on.
struct ParserFixture : ::testing::Test {
    GnssState stato;
    TClassDatum datum;
    platform::FakeClock orologio{5000};
    TZRCommConf canali;
    // Handed out by the Contesto hook each time it is called, so a test can change it between two
    // lines without building a new parser.
    ContestoParser ctx;
    TRiposizionamento riposizionamento;
    // Calls of the geometry hook. Tests read it to tell whether a line counted as a usable
    // position of the main antenna.
    int movimenti = 0;
    std::vector<std::string> ntrip;
    NmeaParserOpzioni opzioni;
    std::unique_ptr<NmeaParser> parser;

    void SetUp() override
    {
        opzioni.Orologio = &orologio;
        // A fixed today, so the date written for an RMC without one is predictable.
        opzioni.Oggi = [] { return CivilDate{2026, 3, 5}; };
        opzioni.Riposizionamento = &riposizionamento;
        opzioni.Hooks.Contesto = [this] { return ctx; };
        opzioni.Hooks.CalcolaMovimento = [this](GnssRecords& r, platform::Tick) {
            ++movimenti;
            r.Strumento.StatoGPS.EstGPSCentro = r.Strumento.StatoGPS.EstGPSLat;
        };
        opzioni.Hooks.StringaDaInviare = [this](std::string_view s) { ntrip.emplace_back(s); };
        crea();
    }
    // Replaces the parser with one built from the current options. State, datum, channels and
    // repositioning keep their contents, but the memory of the last GGA time is gone, so the same
    // sentence can be fed again without being a duplicate. Needed after a change to the options.
    void crea() { parser = std::make_unique<NmeaParser>(stato, datum, opzioni); }

    // Feeds one line as if it had just arrived on the given channel. The clock moves 10 ticks
    // before the call, so timestamps written while parsing equal orologio.now() afterwards and two
    // successive lines are 10 ticks apart.
    RisultatoRiga riga(std::string_view s, int ch = 1)
    {
        orologio.advance(10);
        return parser->ElaboraRiga(*canali.Canale(ch), s);
    }
    GnssRecords copia() const { return stato.Copia(); }
    // Chooses where satellites used and DOP come from: the GSA sentences when true, the GGA itself
    // when false.
    void opzioniStrumento(bool nmeaInGSA)
    {
        stato.Scrivi([&](GnssRecords& r) { r.Strumento.Opzioni.NMEAinGSA = nmeaInGSA; });
    }
    // Sets the motion status, which decides whether the speed of an RMC is kept or forced to zero.
    void statoMoto(std::uint8_t st)
    {
        stato.Scrivi([&](GnssRecords& r) { r.Strumento.StatoGPS.SetMoveStatus(st); });
    }
};

TEST_F(ParserFixture, ReferenceSentenceTakenCorruptionsDropped)
{
    std::string flipped(kRiferimento);
    // Index 22 is the comma after the latitude. Putting a 9 there changes the XOR by 0x2C ^ 0x39 =
    // 0x15, so the sum would have to be 52 while the sentence still says 47.
    flipped[22] = '9';
    EXPECT_EQ(riga(flipped).Esito, EsitoRiga::ChecksumErrato);
    EXPECT_EQ(copia().Strumento.Precisione.NavValid, 0);
    // Altitude 545.8 instead of 545.4 changes the checksum from 47 to 4B. A letter is needed here,
    // because digits have no lower case to try.
    std::string minuscolo = conChecksum("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.8,M,46.9,M,,");
    // Guards the test itself: with a checksum made of digits alone the lowering below would change
    // nothing.
    ASSERT_TRUE(std::any_of(minuscolo.end() - 2, minuscolo.end(), [](char c) { return c >= 'A'; }));
    for (auto it = minuscolo.end() - 2; it != minuscolo.end(); ++it)
        *it = static_cast<char>(std::tolower(static_cast<unsigned char>(*it)));
    // The value 4b is numerically right, but the checksum is accepted in upper case only.
    EXPECT_EQ(riga(minuscolo).Esito, EsitoRiga::ChecksumErrato);

    EXPECT_EQ(riga(kRiferimento).Esito, EsitoRiga::Posizione);
    const GnssRecords r = copia();
    EXPECT_EQ(r.Strumento.Precisione.NavValid, 1);
    EXPECT_NEAR(r.Strumento.StatoGPS.LatitSesDec, 48.1173, 1e-12);
    EXPECT_NEAR(r.Strumento.StatoGPS.LongiSesDec, 11.516666666666667, 1e-12);
    EXPECT_EQ(r.Strumento.StatoGPS.Ora, "123519");
    EXPECT_DOUBLE_EQ(r.Strumento.StatoGPS.Quota, 545.4 + 46.9);
    // Zone from the longitude: 11.5 / 6 gives 1 whole step east of Greenwich, and 31 + 1 = 32.
    EXPECT_EQ(r.Strumento.StatoGPS.Fuso, 32);
    EXPECT_EQ(r.Strumento.Satelliti.SatUsati, 0); // NMEAinGSA is on by default: satellites come from GSA
    EXPECT_EQ(movimenti, 1);
}

// A GGA is judged by its time field, per channel. The sequences show that neither the talker nor
// the sentences in between play a part, so a receiver sending nothing but GGA is still followed.
TEST_F(ParserFixture, GgaTakenUnlessItRepeatsThePreviousTime)
{
    struct Passo {
        std::string riga;
        int canale;
        EsitoRiga esito;
    };
    const std::string t1 = gga("100000.00", "4530.0000", "00900.0000");
    const std::string t2 = gga("100000.20", "4530.0001", "00900.0000");
    // Same time as t1 under the GN talker: still a duplicate, since the comparison is on the time
    // and not on the sentence name.
    const std::string t1gn = gga("100000.00", "4530.0000", "00900.0000", 1, "08", "$GNGGA");
    const std::string rmc = conChecksum("$GPRMC,100000.00,A,4530.0,N,00900.0,E,1.0,0.0,050326,,");
    const std::string senzaFix = "$GPGGA,,,,,,0,,,,M,,M,,*66";
    const std::vector<std::vector<Passo>> sequenze = {
        // Consecutive GGAs with nothing between them are all taken.
        {{t1, 1, EsitoRiga::Posizione}, {t2, 1, EsitoRiga::Posizione}},
        // The same time again is a duplicate, whatever came between.
        {{t1, 1, EsitoRiga::Posizione}, {t1, 1, EsitoRiga::Duplicata}},
        {{t1, 1, EsitoRiga::Posizione}, {rmc, 1, EsitoRiga::Gestita}, {t1gn, 1, EsitoRiga::Duplicata}},
        // No time: never a duplicate.
        {{senzaFix, 1, EsitoRiga::SenzaFix}, {senzaFix, 1, EsitoRiga::SenzaFix}, {senzaFix, 1, EsitoRiga::SenzaFix}},
        // Each channel keeps its own.
        {{t1, 1, EsitoRiga::Posizione}, {t1, 2, EsitoRiga::Posizione}, {t1, 3, EsitoRiga::Posizione},
         {t1, 2, EsitoRiga::Duplicata}},
    };
    for (std::size_t i = 0; i < sequenze.size(); ++i) {
        // A fresh parser for each sequence; otherwise the t1 that ends the second one would make
        // the t1 opening the third a duplicate.
        crea();
        for (const Passo& p : sequenze[i])
            EXPECT_EQ(riga(p.riga, p.canale).Esito, p.esito) << "sequence " << i << ": " << p.riga;
    }
    // A reopened port forgets the last time.
    crea();
    EXPECT_EQ(riga(t1).Esito, EsitoRiga::Posizione);
    // Reopening clears the remembered time of the channel, so the receiver's first sentence is
    // taken even if it carries the time seen before the port closed.
    parser->RiapriCanale(1);
    EXPECT_EQ(riga(t1).Esito, EsitoRiga::Posizione);
}

TEST_F(ParserFixture, FixQualityAndRtk)
{
    struct Caso {
        int qualita;
        bool fixed;
    };
    // Quality 4 is the one that counts as fixed. Quality 5, the float solution, has a higher
    // number but is not, so a test such as "4 or more" would be wrong.
    const Caso casi[] = {{1, false}, {2, false}, {4, true}, {5, false}};
    int n = 0;
    for (const Caso& c : casi) {
        // The counter gives each sentence its own time, 100000 to 100003, so that none is dropped
        // as a duplicate.
        ASSERT_EQ(riga(gga("10000" + std::to_string(n++), "4530.0", "00900.0", c.qualita)).Esito, EsitoRiga::Posizione);
        const TPrecisione p = copia().Strumento.Precisione;
        EXPECT_EQ(p.NavValid, c.qualita);
        EXPECT_EQ(p.IsFixed, c.fixed) << c.qualita;
    }
}

// Three ways to have no fix: everything empty, quality 0 with coordinates present, and quality 1
// with an empty latitude. In each case validity is cleared and the link stays alive, but the last
// good coordinates are kept.
TEST_F(ParserFixture, NoFixGgaIsNoPosition)
{
    // With GSA as the source the satellite count and HDOP of these GGAs would not be stored, and
    // the checks at the end of the test could not see them.
    opzioniStrumento(false);
    // Starts from a fixed solution with 12 satellites, so that the loss of NavValid and IsFixed
    // and the new satellite count are visible changes.
    ASSERT_EQ(riga(gga("100000", "4530.0000", "00900.0000", 4, "12")).Esito, EsitoRiga::Posizione);
    const GnssRecords prima = copia();
    const std::int32_t contatore = canali.GPS1.ThrReadFreqCounter.load();

    for (const std::string& senzaFix :
         {std::string("$GPGGA,,,,,,0,,,,M,,M,,*66"),
          conChecksum("$GPGGA,100001,4530.5000,N,00930.0000,E,0,03,99.0,120.0,M,40.0,M,,"),
          conChecksum("$GPGGA,100002,,N,00930.0000,E,1,03,2.0,120.0,M,40.0,M,,")}) {
        EXPECT_EQ(riga(senzaFix).Esito, EsitoRiga::SenzaFix) << senzaFix;
        const GnssRecords r = copia();
        // Zero even for the third sentence, whose quality field says 1: without a latitude that
        // quality is not believed.
        EXPECT_EQ(r.Strumento.Precisione.NavValid, 0);
        EXPECT_FALSE(r.Strumento.Precisione.IsFixed);
        // The position stays where it was: no (0, 0) converted.
        EXPECT_DOUBLE_EQ(r.Strumento.StatoGPS.EstGPSLat, prima.Strumento.StatoGPS.EstGPSLat);
        EXPECT_DOUBLE_EQ(r.Strumento.StatoGPS.NordGPSLat, prima.Strumento.StatoGPS.NordGPSLat);
        EXPECT_DOUBLE_EQ(r.Strumento.StatoGPS.LatitSesDec, prima.Strumento.StatoGPS.LatitSesDec);
        EXPECT_DOUBLE_EQ(r.Strumento.StatoGPS.Quota, prima.Strumento.StatoGPS.Quota);
        // The receiver is alive: the link watchdog sees it.
        EXPECT_EQ(r.Strumento.ChkCom1_LastValidMessage, orologio.now());
        EXPECT_EQ(canali.GPS1.ThrReadLastRcv.load(), orologio.now());
    }
    // From the last of the three: a GGA without a position still delivers its satellites and HDOP.
    EXPECT_EQ(copia().Strumento.Satelliti.SatUsati, 3);
    EXPECT_DOUBLE_EQ(copia().Strumento.Precisione.HDOP, 2.0);
    // The frequency counter measures sentences received, so those without a fix count too.
    EXPECT_EQ(canali.GPS1.ThrReadFreqCounter.load(), contatore + 3);
    EXPECT_EQ(movimenti, 1); // no geometry for a fix that is not one
}

// When the datum cannot convert a fix, the line is reported as an invalid position and validity is
// cleared, although the receiver itself declared a fixed solution. The geometry hook is not
// reached.
TEST_F(ParserFixture, FailedConversionIsAnInvalidPosition)
{
    ASSERT_EQ(datum.setReference({SistemaStereo70, 0, 0}), DatumStatus::Ok);
    // No Stereo 70 grids in the (empty) support folder.
    EXPECT_EQ(riga(gga("100000", "4530.0000", "02500.0000", 4)).Esito, EsitoRiga::PosizioneNonValida);
    const GnssRecords r = copia();
    EXPECT_EQ(r.Strumento.Precisione.NavValid, 0);
    EXPECT_FALSE(r.Strumento.Precisione.IsFixed);
    EXPECT_EQ(movimenti, 0);

    // A zone forced far beyond what the projection covers.
    ASSERT_EQ(datum.setReference({SistemaUTM, 1, 0}), DatumStatus::Ok);
    // The central meridian of UTM zone 1 is 177 west, about 93 degrees of longitude away from this
    // point at 90 east.
    EXPECT_EQ(riga(gga("100001", "4530.0000", "09000.0000", 4)).Esito, EsitoRiga::PosizioneNonValida);
    EXPECT_EQ(copia().Strumento.Precisione.NavValid, 0);
    EXPECT_EQ(movimenti, 0);
}

// The range check applies to the shifted coordinates, not just to the converted ones: the same
// place is accepted first and refused once the repositioning throws it out of range.
TEST_F(ParserFixture, PlanePositionBeyondTenThousandKilometresIsInvalid)
{
    ASSERT_EQ(riga(gga("100000", "4530.0000", "00900.0000", 4)).Esito, EsitoRiga::Posizione);
    ASSERT_EQ(movimenti, 1);
    // A repositioning whose known point is absurdly far away.
    DatiRiposizionamento d;
    d.Attivo = RiposizionamentoLocale;
    // A nonzero origin is what makes mode 1 take effect; left at its defaults, the shift would not
    // be applied and the position would stay valid.
    d.E_Orig = 1.0;
    d.N_Orig = 1.0;
    d.Q_Orig = 1.0;
    // The point is at 9 degrees east, the central meridian of zone 32, so its east is 500000. The
    // shifted east is 500000 - 1 + 20000000 = 20499999 m, past the limit of 10000000.
    d.E_Calc = 20000000.0;
    riposizionamento.pubblica(d);
    EXPECT_EQ(riga(gga("100001", "4530.0000", "00900.0000", 4)).Esito, EsitoRiga::PosizioneNonValida);
    const GnssRecords r = copia();
    EXPECT_EQ(r.Strumento.Precisione.NavValid, 0);
    EXPECT_FALSE(r.Strumento.Precisione.IsFixed);
    // Here the coordinates are zeroed instead of kept, north included although just the east was
    // out of range. The centre, filled by the geometry hook on the first fix, goes to zero with
    // them.
    EXPECT_DOUBLE_EQ(r.Strumento.StatoGPS.EstGPSLat, 0.0);
    EXPECT_DOUBLE_EQ(r.Strumento.StatoGPS.NordGPSLat, 0.0);
    EXPECT_DOUBLE_EQ(r.Strumento.StatoGPS.EstGPSCentro, 0.0);
    EXPECT_EQ(movimenti, 1);
}

// Checks how the two shifts combine. The base makes the position relative to it; mode 2 adds the
// known point to that relative position; mode 1 measures from its own origin and puts the known
// point there, leaving the base out.
TEST_F(ParserFixture, BaseAndRepositioningShifts)
{
    const std::string g = gga("100000", "4530.0000", "00900.0000");
    double e0 = 0, n0 = 0, q0 = 0;
    {
        // The expected unshifted position comes from the same sentence through the same datum, so
        // the cases below test the shifts alone. The height is 100 + 40 = 140.
        const FraseGGA f = LeggiGGA(ParoleNmea(SenzaChecksum(g)));
        q0 = f.QuotaSLM + f.DeltaEllis;
        ASSERT_EQ(datum.Geografiche2Piane(f.Latitudine * kDeg, f.Longitudine * kDeg, q0, e0, n0), DatumStatus::Ok);
    }
    struct Caso {
        const char* nome;
        bool base;
        int modo;
        bool origine;
        double e, n, q; // expected EstGPSLat, NordGPSLat, Quota
    };
    // Base at (e0 - 10, n0 - 20, q0 - 3); known point (1000, 2000, 30);
    // origin of mode 1 at (e0 - 1, n0 - 2, q0 - 0.5).
    const Caso casi[] = {
        {"nothing", false, 0, false, e0, n0, q0},
        {"base", true, 0, false, 10, 20, 3},
        {"base, mode 2", true, 2, false, 1010, 2020, 33},
        {"mode 2 without a base", false, 2, false, e0, n0, q0},
        {"mode 1", false, 1, true, 1001, 2002, 30.5},
        {"mode 1 replaces the base shift", true, 1, true, 1001, 2002, 30.5},
        {"mode 1 without its origin", true, 1, false, 10, 20, 3},
    };
    for (const Caso& c : casi) {
        DatiRiposizionamento d;
        d.Attivo = c.modo;
        d.E_Calc = 1000;
        d.N_Calc = 2000;
        d.Q_Calc = 30;
        // Otherwise the origin keeps its defaults, which is how the last case presents a mode 1
        // that was never given one.
        if (c.origine) {
            d.E_Orig = e0 - 1;
            d.N_Orig = n0 - 2;
            d.Q_Orig = q0 - 0.5;
        }
        riposizionamento.pubblica(d);
        stato.Scrivi([&](GnssRecords& r) {
            // Start from an empty base, so nothing taken in an earlier case carries over.
            r.Strumento.Base = TBaseInfo{};
            r.Strumento.Base.Attiva = c.base;
            r.Strumento.Base.Est = e0 - 10;
            r.Strumento.Base.Nord = n0 - 20;
            r.Strumento.Base.Quota = q0 - 3;
        });
        // The sentence is the same in every case; with the old parser the second case would
        // already be a duplicate.
        crea();
        ASSERT_EQ(riga(g).Esito, EsitoRiga::Posizione) << c.nome;
        const TStatoGPS s = copia().Strumento.StatoGPS;
        // The Orig fields keep the converted position before any shift, whatever the mode. They
        // are the reference from which the other antennas derive the same shift.
        EXPECT_NEAR(s.EstGPSOrig, e0, 1e-9) << c.nome;
        EXPECT_NEAR(s.EstGPSLat, c.e, 1e-6) << c.nome;
        EXPECT_NEAR(s.NordGPSLat, c.n, 1e-6) << c.nome;
        EXPECT_NEAR(s.Quota, c.q, 1e-9) << c.nome;
        EXPECT_NEAR(s.QuotaGPSOrig, q0, 1e-9) << c.nome;
    }
}

// Channels 2 and 3 convert their own fix and then apply the shift of the main antenna, the
// difference between its Lat and Orig coordinates, so that all three lie in one frame.
TEST_F(ParserFixture, ExtraAntennasShiftedLikeTheMainOne)
{
    stato.Scrivi([&](GnssRecords& r) {
        r.Strumento.Base.Attiva = true;
        r.Strumento.Base.Est = 500000.0;
        r.Strumento.Base.Nord = 5000000.0;
        r.Strumento.Base.Quota = 100.0;
    });
    ctx.Macchina.OffsetDislivello12 = 0.25;
    ASSERT_EQ(riga(gga("100000", "4530.0000", "00900.0000", 4)).Esito, EsitoRiga::Posizione);
    const std::string a2 = gga("100000", "4530.0010", "00900.0000", 4);
    ASSERT_EQ(riga(a2, 2).Esito, EsitoRiga::Posizione);
    // 0.002 minutes of longitude at 45.5 north is about 2.6 m, which is why the distance below
    // must exceed 2. Quality 5 makes this antenna valid but not precise.
    ASSERT_EQ(riga(gga("100000", "4530.0000", "00900.0020", 5), 3).Esito, EsitoRiga::Posizione);

    const GnssRecords r = copia();
    const TStatoGPS& s = r.Strumento.StatoGPS;
    double e2 = 0, n2 = 0, q2 = 140.0;
    // Converts the second antenna independently: 4530.0010 is 45.5 degrees plus 0.001/60.
    ASSERT_EQ(datum.Geografiche2Piane((45.5 + 0.001 / 60) * kDeg, 9.0 * kDeg, q2, e2, n2), DatumStatus::Ok);
    EXPECT_NEAR(r.DoppioGPS.Est, e2 - s.EstGPSOrig + s.EstGPSLat, 1e-6);
    EXPECT_NEAR(r.DoppioGPS.Nord, n2 - s.NordGPSOrig + s.NordGPSLat, 1e-6);
    EXPECT_NEAR(r.DoppioGPS.Nord - s.NordGPSLat, 1.853, 0.01); // 0.001 minutes north
    EXPECT_NEAR(r.DoppioGPS.Quota, s.Quota, 1e-9);
    EXPECT_EQ(r.DoppioGPS.NavValid, 4);
    EXPECT_TRUE(r.DoppioGPS.Preciso);
    // Both antennas report the same height, so the result is the configured offset of 0.25 with
    // its sign reversed.
    EXPECT_NEAR(r.DoppioGPS.Dislivello, -0.25, 1e-9); // ElabConDislOffset ran
    EXPECT_EQ(r.TriploGPS.NavValid, 5);
    EXPECT_FALSE(r.TriploGPS.Preciso);
    EXPECT_GT(r.TriploGPS.DistRidotta, 2.0);
    // The channel 2 line came one call before the channel 3 line, hence 10 ticks earlier.
    EXPECT_EQ(r.Strumento.ChkCom2_LastValidMessage, orologio.now() - 10);
    EXPECT_EQ(r.Strumento.ChkCom3_LastValidMessage, orologio.now());
    EXPECT_EQ(movimenti, 1); // only the main antenna moves the machine

    // A channel 2 GGA without a fix.
    ASSERT_EQ(riga("$GPGGA,,,,,,0,,,,M,,M,,*66", 2).Esito, EsitoRiga::SenzaFix);
    // Losing the fix on channel 2 clears the validity and precision of that antenna.
    EXPECT_EQ(copia().DoppioGPS.NavValid, 0);
    EXPECT_FALSE(copia().DoppioGPS.Preciso);
}

// GSA sentences come in groups, one per constellation. They are summed aside and published when a
// GGA or RMC arrives, so readers don't see a half counted group.
TEST_F(ParserFixture, SatellitesUsedAndDopFromGsa)
{
    opzioniStrumento(true);
    // 8 satellites here and 3 in the next sentence: 11 to publish.
    riga(conChecksum("$GNGSA,A,3,13,16,21,15,10,29,27,20,,,,,1.05,0.64,0.83,1"));
    riga(conChecksum("$GNGSA,A,3,82,66,81,,,,,,,,,,1.05,0.64,0.83,2"));
    // Not yet published while the group goes on.
    EXPECT_EQ(copia().Strumento.Satelliti.SatUsati, 0);
    // Its own count of 30 and its HDOP of 0.9 must not win over the GSA values.
    riga(gga("100000", "4530.0", "00900.0", 1, "30"));
    GnssRecords r = copia();
    EXPECT_EQ(r.Strumento.Satelliti.SatUsati, 11);
    EXPECT_DOUBLE_EQ(r.Strumento.Precisione.HDOP, 0.64); // not the GGA's 0.9
    EXPECT_DOUBLE_EQ(r.Strumento.Precisione.PDOP, 1.05);
    EXPECT_DOUBLE_EQ(r.Strumento.Precisione.VDOP, 0.83);

    // Two satellites under GN, followed by three under GP. A GP sentence starts the count over, so
    // the result is 3 and not 5.
    riga(conChecksum("$GNGSA,A,3,01,02,,,,,,,,,,,1.0,31.0,0.5,1"));
    riga(conChecksum("$GPGSA,A,3,01,02,03,,,,,,,,,,1.0,31.0,0.5")); // replaces
    riga(conChecksum("$GPRMC,100001,A,4530.0,N,00900.0,E,1.0,0.0,050326,,"));
    r = copia();
    EXPECT_EQ(r.Strumento.Satelliti.SatUsati, 3);
    // The sentence said 31.0: the HDOP is capped at 26.
    EXPECT_DOUBLE_EQ(r.Strumento.Precisione.HDOP, 26.0);

    // Without NMEAinGSA the GGA gives them and GSA is not read.
    opzioniStrumento(false);
    EXPECT_EQ(riga(conChecksum("$GNGSA,A,3,13,16,,,,,,,,,,,1.05,0.64,0.83,1")).Esito, EsitoRiga::Ignorata);
    riga(gga("100002", "4530.0", "00900.0", 1, "17"));
    r = copia();
    EXPECT_EQ(r.Strumento.Satelliti.SatUsati, 17);
    EXPECT_DOUBLE_EQ(r.Strumento.Precisione.HDOP, 0.9);
    // The GGA has a single dilution figure, its HDOP, and GDOP takes the same value.
    EXPECT_DOUBLE_EQ(r.Strumento.Precisione.GDOP, 0.9);
}

// Knots become km/h by 1.852: 25 gives 46.3. 120 would give 222.24 and is held at 199.99. With
// status 0 or 1 the speed is zero whatever the receiver says, while the course is still read.
TEST_F(ParserFixture, RmcSpeedByMotionStatus)
{
    struct Caso {
        std::uint8_t moto;
        const char* nodi;
        double kmh;
    };
    const Caso casi[] = {
        {0, "25.0", 0.0},   {1, "25.0", 0.0},    {2, "25.0", 46.3}, {2, "120", 199.99},
        {3, "25.0", 46.3}, {0, "120", 0.0},
    };
    int n = 0;
    for (const Caso& c : casi) {
        statoMoto(c.moto);
        riga(conChecksum(std::string("$GPRMC,10000") + std::to_string(n++) + ",A,4530.0,N,00900.0,E," + c.nodi +
                         ",45.0,050326,,"));
        const TStatoGPS s = copia().Strumento.StatoGPS;
        EXPECT_NEAR(s.Speed, c.kmh, 1e-9) << int(c.moto) << " " << c.nodi;
        // Course is stored in gradians, 400 to the turn: 45 / 0.9 = 50.
        EXPECT_NEAR(s.DirDaGPS, 50.0, 1e-12);
    }
    // A demo replay run backwards: speed made positive, course turned.
    statoMoto(2);
    ctx.DemoAttivo = 1;
    // The factor multiplies the speed: 10 knots are 18.52 km/h, times -2 is -37.04, stored as
    // 37.04. The minus sign turns the course by half a circle: 45 + 180 = 225 degrees, or 250
    // gradians.
    ctx.DemoVelocita = -2.0;
    riga(conChecksum("$GPRMC,100010,A,4530.0,N,00900.0,E,10.0,45.0,050326,,"));
    TStatoGPS s = copia().Strumento.StatoGPS;
    EXPECT_NEAR(s.Speed, 37.04, 1e-9);
    EXPECT_NEAR(s.DirDaGPS, 250.0, 1e-12);
    riga(conChecksum("$GPRMC,100011,A,4530.0,N,00900.0,E,10.0,270.0,050326,,"));
    s = copia().Strumento.StatoGPS;
    // The turned course wraps: 270 + 180 = 450, less 360 is 90 degrees, or 100 gradians.
    EXPECT_NEAR(s.DirDaGPS, 100.0, 1e-12);
}

// The field is ddmmyy and is stored as yyyymmdd. An impossible date leaves the previous one in
// place, whereas an empty field takes today's date from the Oggi hook.
TEST_F(ParserFixture, RmcDate)
{
    riga(conChecksum("$GPRMC,100000,A,4530.0,N,00900.0,E,1.0,0.0,120419,,"));
    EXPECT_EQ(copia().Strumento.StatoGPS.Data, "20190412");
    riga(conChecksum("$GPRMC,100001,A,4530.0,N,00900.0,E,1.0,0.0,310219,,")); // no such day
    EXPECT_EQ(copia().Strumento.StatoGPS.Data, "20190412");
    riga(conChecksum("$GPRMC,100002,A,4530.0,N,00900.0,E,1.0,0.0,,,"));
    EXPECT_EQ(copia().Strumento.StatoGPS.Data, "20260305");
}

// Satellites in view are collected in ContSat while the group arrives and moved to DataSat by the
// next GGA. A satellite listed again for a second signal is counted once, and its SNR is updated
// just where the new sentence has one.
TEST_F(ParserFixture, SatellitesInViewByGroup)
{
    const std::vector<std::string> gruppo = {
        conChecksum("$GPGSV,2,1,06,05,06,110,19,10,24,284,34,13,37,124,29,15,63,083,,1"),
        conChecksum("$GPGSV,2,2,06,16,11,248,10,20,52,273,,1"),
        // The same satellites again for another signal (NMEA 4.10).
        conChecksum("$GPGSV,2,1,06,05,06,110,,10,24,284,,13,37,124,,15,63,083,41,6"),
        conChecksum("$GPGSV,2,2,06,16,11,248,,20,52,273,,6"),
        conChecksum("$GLGSV,1,1,02,65,53,144,,66,58,305,32,1"),
    };
    for (const std::string& l : gruppo)
        ASSERT_EQ(riga(l).Esito, EsitoRiga::Gestita);
    GnssRecords r = copia();
    EXPECT_EQ(r.Strumento.Satelliti.SatVisibili, 0); // not yet published
    // 6 GPS and 2 GLONASS; the repeated GPS sentences for the second signal add nothing.
    EXPECT_EQ(r.Strumento.Satelliti.SatContTotali, 8);
    // This count covers satellites with a signal strength: 20 and 65 have none in any sentence and
    // stay out.
    EXPECT_EQ(r.Strumento.Satelliti.SatContatore, 6); // 05, 10, 13, 15 (second signal), 16, 66
    EXPECT_DOUBLE_EQ(r.Strumento.Satelliti.ContSat[5].SNR, 19.0);  // an empty signal hides nothing
    EXPECT_DOUBLE_EQ(r.Strumento.Satelliti.ContSat[15].SNR, 41.0);

    riga(gga("100000", "4530.0", "00900.0"));
    r = copia();
    EXPECT_EQ(r.Strumento.Satelliti.SatVisibili, 8); // 6 GPS once, 2 GLONASS
    EXPECT_TRUE(r.Strumento.Satelliti.DataSat[66].Visible);
    EXPECT_EQ(r.Strumento.Satelliti.DataSat[66].Codice, "66");
    EXPECT_DOUBLE_EQ(r.Strumento.Satelliti.DataSat[66].Elev, 58.0);
    EXPECT_DOUBLE_EQ(r.Strumento.Satelliti.DataSat[66].Azim, 305.0);

    // The next group starts clean; numbers beyond the table are skipped.
    riga(conChecksum("$BDGSV,1,1,02,201,10,20,30,05,10,20,30"));
    r = copia();
    // Of the two satellites listed, 201 is skipped and 05 is stored.
    EXPECT_EQ(r.Strumento.Satelliti.SatContTotali, 1);
    EXPECT_FALSE(r.Strumento.Satelliti.ContSat[66].Visible);
    EXPECT_EQ(r.Strumento.Satelliti.SatVisTotali, 2);
}

// GST errors go to the antenna of the channel they arrive on: the instrument's own precision for
// channel 1, the second and third antenna for the others.
TEST_F(ParserFixture, PositionErrorsByChannel)
{
    const std::string gst = conChecksum("$GPGST,100000,1.0,2,3,4,0.3,0.4,1.2");
    riga(gst);
    riga(conChecksum("$GNGST,100000,1.0,2,3,4,0.5,0.6,1.2"), 2);
    riga(conChecksum("$GNGST,100000,1.0,2,3,4,0.7,0.8,1.2"), 3);
    const GnssRecords r = copia();
    EXPECT_DOUBLE_EQ(r.Strumento.Precisione.RMSLat, 0.3);
    EXPECT_DOUBLE_EQ(r.Strumento.Precisione.RMSLon, 0.4);
    EXPECT_DOUBLE_EQ(r.Strumento.Precisione.RMSAlt, 1.2);
    // Root of the sum of the squares: 0.09 + 0.16 + 1.44 = 1.69, whose root is 1.3.
    EXPECT_NEAR(r.Strumento.Precisione.RMSNav, 1.3, 1e-12);
    EXPECT_DOUBLE_EQ(r.DoppioGPS.RMSLat, 0.5);
    EXPECT_DOUBLE_EQ(r.DoppioGPS.RMSLon, 0.6);
    EXPECT_DOUBLE_EQ(r.TriploGPS.RMSLat, 0.7);
    EXPECT_DOUBLE_EQ(r.TriploGPS.RMSLon, 0.8);
    EXPECT_EQ(canali.GPS1.NMEA_LastMsg(), "$GPGST");
    // The GST received on channel 2 leaves no trace in that channel's last message.
    EXPECT_EQ(canali.GPS2.NMEA_LastMsg(), "");
}

// Three sentence formats end up in the same fields. Angles are turned from degrees into gradians,
// then the rotation offset is added to the direction and the tilt offset subtracted from the
// inclination.
TEST_F(ParserFixture, DualAntennaHeadingFromEverySource)
{
    ctx.Macchina.OffsetRotazioneMasterSlave = 10.0;
    ctx.OffsetInclinazioneMasterSlave = 1.0;
    // Both receivers are made active, because a heading is written just to those that are.
    stato.Scrivi([](GnssRecords& r) {
        r.AlignNov.Attivo = true;
        r.HeadingU.Attivo = true;
    });
    struct Caso {
        std::string riga;
        TipoRiga tipo;
        double direz, inclin;
    };
    // TRA: 90 degrees is 100 gradians, plus 10 is 110; 9 degrees is 10, less 1 is 9. PASHR: 359.1
    // is 399, plus 10 is 409, wrapped to 9; -0.9 is -1, less 1 is -2. HEADINGA: 180 is 200, plus
    // 10 is 210; 0.9 is 1, less 1 is 0.
    const Caso casi[] = {
        {conChecksum("$GPTRA,100000,90.0,9.0,0.0,4,12,1.0,0001"), TipoRiga::TRA, 110.0, 9.0},
        {conChecksum("$PASHR,ATT,100000,359.1,-0.9,0.0,0.2,0.4,0"), TipoRiga::PASHR, 9.0, -2.0},
        {conCrc("#HEADINGA,COM1,0,1,FINE,1,2.0,0,0,0;SOL_COMPUTED,NARROW_INT,1.5,180.0,0.9,0,0.09,0.18"),
         TipoRiga::LogHeading, 210.0, 0.0},
    };
    for (const Caso& c : casi) {
        const RisultatoRiga esito = riga(c.riga);
        EXPECT_EQ(esito.Esito, EsitoRiga::Gestita) << c.riga;
        EXPECT_EQ(esito.Tipo, c.tipo);
        const GnssRecords r = copia();
        // The casts to the common base give the list one element type; the two addresses have
        // different types and would not deduce.
        for (const THeadingRicevitore* h : {static_cast<const THeadingRicevitore*>(&r.AlignNov),
                                             static_cast<const THeadingRicevitore*>(&r.HeadingU)}) {
            EXPECT_NEAR(h->In_Direz, c.direz, 1e-9) << c.riga;
            EXPECT_NEAR(h->In_Inclin, c.inclin, 1e-9) << c.riga;
        }
    }
    const GnssRecords r = copia();
    EXPECT_EQ(r.AlignNov.Status, "NARROW_INT");
    // The error figures are converted as well: 0.09 degrees is 0.1 gradians.
    EXPECT_NEAR(r.AlignNov.In_DirezRMS, 0.1, 1e-12);
    EXPECT_NEAR(r.HeadingU.In_InclinRMS, 0.2, 1e-12);
    // A log whose CRC is wrong changes nothing.
    std::string rotto = conCrc("#HEADINGA,COM1,0,1,FINE,1,2.0,0,0,0;SOL_COMPUTED,NARROW_INT,1.5,10.0,0.9,0,0.1,0.2");
    // The direction now reads 20.0 while the CRC was computed over 10.0.
    rotto[rotto.find("10.0")] = '2';
    EXPECT_EQ(riga(rotto).Esito, EsitoRiga::ChecksumErrato);
    EXPECT_NEAR(copia().AlignNov.In_Direz, 210.0, 1e-9);
    // Not active: untouched.
    stato.Scrivi([](GnssRecords& x) { x.HeadingU.Attivo = false; });
    riga(conChecksum("$GNTRA,100000,45.0,9.0,0.0,4,12,1.0,0001"));
    // 45 degrees is 50 gradians, plus the offset of 10 is 60. The inactive receiver keeps the 210
    // of the last log.
    EXPECT_NEAR(copia().AlignNov.In_Direz, 60.0, 1e-9);
    EXPECT_NEAR(copia().HeadingU.In_Direz, 210.0, 1e-9);
}

// These lines carry no checksum and are accepted with a comma or an underscore between the values;
// the text from the backslash on is ignored. The first angle goes to In_InclAvIn and the second to
// In_InclLater, each divided by 90: 18 gives 0.2 and -9 gives -0.1.
TEST_F(ParserFixture, InertialTilt)
{
    riga("$&IMU,18.0,-9.0\\rest,of,line");
    TNovatelIncl i = copia().InclinNov;
    EXPECT_TRUE(i.Attivo);
    EXPECT_DOUBLE_EQ(i.In_InclLater, -0.1);
    EXPECT_DOUBLE_EQ(i.In_InclAvIn, 0.2);
    EXPECT_TRUE(i.In_OkLater && i.In_OkAvIn);
    riga("$&IMU_45.0_90.0");
    i = copia().InclinNov;
    EXPECT_DOUBLE_EQ(i.In_InclLater, 1.0);
    EXPECT_DOUBLE_EQ(i.In_InclAvIn, 0.5);
}

// A reply takes two lines: a header that names it and a body that is read according to that name.
// The parser remembers the header between calls, and ProssimoMessaggio shows what it is waiting
// for. The order of the lines in this test is therefore essential.
TEST_F(ParserFixture, RepliesOnlyOnTheMainChannel)
{
    stato.Scrivi([](GnssRecords& r) { r.Strumento.Opzioni.Receiver = "UB"; });
    // Ten outputs per second, which become the period 1/10 = 0.10 in the commands queued below.
    ctx.FrequenzaUscita = 10;
    // The port prompt in front of the "<" does not prevent the header from being recognised.
    EXPECT_EQ(riga("[COM1]<VERSION COM1 0 72.5 FINESTEERING").Tipo, TipoRiga::Risposta);
    EXPECT_EQ(parser->ProssimoMessaggio(), RispostaAttesa::VERSION);
    EXPECT_EQ(copia().Strumento.StatoGPS.InternalPort, "COM1");
    // A log between the header and the body is not the body.
    riga(conCrc("#HEADINGA,COM1,0,1,FINE,1,2.0,0,0,0;SOL_COMPUTED,NARROW_INT,1.5,180.0,0.9,0,0.09,0.18"));
    // The log cancelled the wait, so the header has to be sent again before a body can be read.
    EXPECT_EQ(parser->ProssimoMessaggio(), RispostaAttesa::Nessuna);
    EXPECT_EQ(riga("<VERSION COM1 0 72.5 FINESTEERING").Tipo, TipoRiga::Risposta);
    // Nor is anything from another channel.
    EXPECT_EQ(riga("<     GPSCARD \"JUNK\" \"X\" \"OEMV\"", 2).Esito, EsitoRiga::ChecksumErrato);
    EXPECT_EQ(riga("<PSRDOP COM2 0 72.5 FINESTEERING", 2).Esito, EsitoRiga::ChecksumErrato);
    // Lines on channel 2 are refused and leave the pending header of the main channel in place.
    EXPECT_EQ(parser->ProssimoMessaggio(), RispostaAttesa::VERSION);
    EXPECT_EQ(riga("<     GPSCARD \"D2LR0RCCR\" \"BFN10260117\" \"OEMV3-3.00-2T\" \"3.700\" \"3.701\"").Tipo,
              TipoRiga::Risposta);
    EXPECT_EQ(parser->ProssimoMessaggio(), RispostaAttesa::Nessuna);
    EXPECT_EQ(copia().Strumento.Tipo_HwSw.Modello, "OEMV3-3.00-2T");
    // Reading the identification also queues the output requests, on the main channel alone.
    EXPECT_EQ(canali.GPS1.MsgToSend.Righe(),
              (std::vector<std::string>{"LOG GPGGA ONTIME 0.10", "LOG GPRMC ONTIME 0.10", "CNOUPDATE 20HZ"}));
    EXPECT_TRUE(canali.GPS2.MsgToSend.Vuota());

    riga("<PSRDOP COM1 0 72.5 FINESTEERING");
    riga("<     1.7 1.3 0.7 1.1 0.8 10.0 12");
    // The sixth number of the body.
    EXPECT_DOUBLE_EQ(copia().Strumento.Satelliti.MinElev, 10.0);
    // An unknown reply is dropped on its own.
    EXPECT_EQ(riga("<ERROR:Invalid Message").Esito, EsitoRiga::ChecksumErrato);
}

// Once the model is identified as a UM982 and a precise direction is wanted, the hook runs before
// the GGA request is queued, so its commands leave first. Heading then moves from AlignNov to
// HeadingU.
TEST_F(ParserFixture, UnicoreIdentificationRunsTheHeadingScript)
{
    int script = 0;
    opzioni.Hooks.VKImpostaUnicoreHeading = [&](TZRCanalCom& c) {
        ++script;
        c.MsgToSend.Accoda("HEADING SCRIPT");
    };
    // The parser from SetUp was built before the hook was set.
    crea();
    ctx.UsaDirezionePrecisa = true;
    stato.Scrivi([](GnssRecords& r) { r.AlignNov.Attivo = true; });
    riga("<VERSION COM3 0 72.5 FINESTEERING");
    // The quoted parts are what counts: the model is the fourth of them.
    riga("<     x\"a\"b\"CAP\"c\"SN1\"d\"UM982\"e\"R4.10\"");
    EXPECT_EQ(script, 1);
    EXPECT_EQ(canali.GPS1.MsgToSend.Righe(), (std::vector<std::string>{"HEADING SCRIPT", "LOG GPGGA ONTIME 0.20"}));
    EXPECT_TRUE(copia().HeadingU.Attivo);
    EXPECT_FALSE(copia().AlignNov.Attivo);
}

// The first usable base line fixes the base position; from the next GGA on, coordinates are
// relative to it. The base must be expected (Prevista), and the fixed position it is computed from
// has to be there before the NTR arrives.
TEST_F(ParserFixture, RtkBaseTakenOnceAndPositionsBecomeRelative)
{
    stato.Scrivi([](GnssRecords& r) {
        r.Strumento.Base.Prevista = true;
        r.Strumento.StatoGPS.SetMoveStatus(kMoveAvanti);
    });
    riga(conChecksum("$GPGST,100000,1.0,2,3,4,0.01,0.01,0.02"));
    ASSERT_EQ(riga(gga("100000", "4530.0000", "00900.0000", 4)).Esito, EsitoRiga::Posizione);
    const TStatoGPS prima = copia().Strumento.StatoGPS;
    // 3.0 is the north component, 4.0 the east and -1.5 the height, all from base to rover. The
    // base is therefore the rover position minus these.
    EXPECT_EQ(riga(conChecksum("$GPNTR,100000,4,12.5,3.0,4.0,-1.5,0004")).Tipo, TipoRiga::NTR);
    GnssRecords r = copia();
    EXPECT_TRUE(r.Strumento.Base.Attiva);
    EXPECT_EQ(r.Strumento.Base.Status, "OK");
    // The coordinates are about to jump to a new origin, so motion goes from forward to restart.
    EXPECT_EQ(r.Strumento.StatoGPS.GetMoveStatus(), kMoveRiparti);
    EXPECT_NEAR(r.Strumento.Base.Est, prima.EstGPSOrig - 4.0, 1e-9);
    EXPECT_EQ(canali.GPS1.NMEA_LastMsg(), "$GPNTR");

    // A new time, since the GGA would otherwise be dropped as a duplicate and the shift not seen.
    ASSERT_EQ(riga(gga("100001", "4530.0000", "00900.0000", 4)).Esito, EsitoRiga::Posizione);
    r = copia();
    EXPECT_NEAR(r.Strumento.StatoGPS.EstGPSLat, 4.0, 1e-6);
    EXPECT_NEAR(r.Strumento.StatoGPS.NordGPSLat, 3.0, 1e-6);
    EXPECT_NEAR(r.Strumento.StatoGPS.Quota, -1.5, 1e-9);
    // Later base lines change nothing until the port opens again.
    riga(conCrc("#REFSTATIONA,COM1,0,68.0,FINESTEERING,2211,1.0,0,0,0;00000000,-1632851.222,-3662162.724,"
                "4944899.271,0,NOVATELX,\"K250\""));
    // The reference station log has another station, but the identifier is still that of the NTR.
    EXPECT_EQ(copia().Strumento.Base.StazID, "0004");
}

// With a float solution the base is not activated, because its position would inherit the rover's
// error. Status and station are recorded all the same, so the reason for the wait can be shown.
TEST_F(ParserFixture, RtkBaseNotTakenWhileTheRoverIsNotFixed)
{
    stato.Scrivi([](GnssRecords& r) { r.Strumento.Base.Prevista = true; });
    riga(conChecksum("$GPGST,100000,1.0,2,3,4,0.01,0.01,0.02"));
    riga(gga("100000", "4530.0000", "00900.0000", 5));
    riga(conChecksum("$GPNTR,100000,5,12.5,3.0,4.0,-1.5,0004"));
    const TBaseInfo b = copia().Strumento.Base;
    EXPECT_FALSE(b.Attiva);
    EXPECT_EQ(b.Status, "Float");
    EXPECT_EQ(b.StazID, "0004");
}

TEST_F(ParserFixture, NtripGetsTheMainGgaAndCountersRun)
{
    ctx.NtripAttivo = true;
    const std::string g1 = gga("100000", "4530.0", "00900.0");
    riga(g1);
    riga(gga("100000", "4530.0", "00900.0"), 2);
    // The sentence is passed on unchanged, checksum included, and the one from channel 2 is not.
    EXPECT_EQ(ntrip, std::vector<std::string>{g1});
    ctx.NtripAttivo = false;
    riga(gga("100001", "4530.0", "00900.0"));
    EXPECT_EQ(ntrip.size(), 1u);

    // Fixes per second over the last full second.
    crea();
    canali.GPS1.ThrReadFreqStart = 0;
    canali.GPS1.ThrReadFreqCounter = 0;
    // One fix every 100 ms: the eleventh comes a full second after the
    // first, and closes that second with the ten before it.
    for (int i = 0; i < 11; ++i) {
        // With the 10 ticks added by riga each step is 100.
        orologio.advance(90);
        riga(gga("2000" + std::to_string(10 + i), "4530.0", "00900.0"));
    }
    EXPECT_EQ(canali.GPS1.ThrReadFreqValue.load(), 10);
    // The eleventh sentence is the first of the new second.
    EXPECT_EQ(canali.GPS1.ThrReadFreqCounter.load(), 1);
}

// The centre of the job's field is stored as latitude and longitude and converted with each
// position. Using the coordinates of the GGA itself makes the expected result the unshifted
// position of the antenna.
TEST_F(ParserFixture, FieldCentreOfTheJob)
{
    LavoroCorrente lavoro;
    auto work = std::make_shared<TWork>();
    work->RaggioCampo = 150.0;
    work->LatCentroCampo = 45.5;
    work->LonCentroCampo = 9.0;
    lavoro.Sostituisci(work);
    // Set in the options before the parser is rebuilt, so that it knows the job.
    opzioni.Lavoro = &lavoro;
    crea();
    riga(gga("100000", "4530.0000", "00900.0000"));
    const GnssRecords r = copia();
    EXPECT_NEAR(work->EstCentroCampo, r.Strumento.StatoGPS.EstGPSOrig, 1e-6);
    EXPECT_NEAR(work->NordCentroCampo, r.Strumento.StatoGPS.NordGPSOrig, 1e-6);
    // A field without a radius is left alone.
    work->RaggioCampo = 0.0;
    // A recognisable value: were the centre converted again, it would become about 500000.
    work->EstCentroCampo = 1.0;
    riga(gga("100001", "4530.0000", "00900.0000"));
    EXPECT_DOUBLE_EQ(work->EstCentroCampo, 1.0);
}

// Runs whole lines through the assembler instead of calling the parser directly: a wrong checksum
// costs that one line, and the sentences that follow in the same block are still read.
TEST_F(ParserFixture, BadLineDroppedAloneInTheStream)
{
    std::string blocco = std::string(kRiferimento) + "\r\n";
    std::string rotta(kRiferimento);
    // The latitude becomes 4807.008 under the old checksum.
    rotta[20] = '0';
    // The characters before the "$" of the RMC must not cost the sentence: its date is checked
    // below.
    blocco = rotta + "\r\n" + "noise" + conChecksum("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W") +
             "\r\n" + std::string(kRiferimento) + "\r\n";
    const GnssLineOutcome esito =
        AssemblaBlocco(canali.GPS1, std::span(reinterpret_cast<const std::uint8_t*>(blocco.data()), blocco.size()),
                       *parser);
    EXPECT_EQ(esito, GnssLineOutcome::Done); // nothing purged
    const GnssRecords r = copia();
    EXPECT_EQ(r.Strumento.Precisione.NavValid, 1);
    EXPECT_EQ(r.Strumento.StatoGPS.Data, "20940323"); // the year is always 2000 + yy
    // Of the two GGAs in the block, the one with the wrong checksum is not counted.
    EXPECT_EQ(canali.GPS1.ThrReadFreqCounter.load(), 1);
}

// --- real captures

TEST_F(ParserFixture, UbloxF9pEveryGgaTakenAndSatellitesSummed)
{
    const std::string bytes = testing::leggiFile(testing::cartellaGnssLogs() / "ublox-zed-f9p-nmea.log");
    // An unreadable capture should fail here and not further down as a wrong count.
    ASSERT_FALSE(bytes.empty());
    opzioniStrumento(true);
    int gga = 0;
    std::vector<int> usati;
    // Sits between the assembler and the parser to look at each result. A local class cannot use
    // the variables of the enclosing function, so it reaches them through pointers.
    struct Conta final : GnssLineSink {
        ParserFixture* f;
        int* gga;
        std::vector<int>* usati;
        GnssLineOutcome OnLine(TZRCanalCom& c, std::string_view l) override
        {
            const RisultatoRiga r = f->parser->ElaboraRiga(c, l);
            if (r.Tipo == TipoRiga::GGA && r.GGAPresa())
                ++*gga;
            // Recorded after the line was processed, so the value is the one this GGA has just
            // published.
            if (r.Tipo == TipoRiga::GGA)
                usati->push_back(f->copia().Strumento.Satelliti.SatUsati);
            return GnssLineOutcome::Done;
        }
    } sink;
    sink.f = this;
    sink.gga = &gga;
    sink.usati = &usati;
    // A fixed seed keeps the run repeatable.
    std::mt19937 rng(7);
    testing::alimenta(canali.GPS1, sink, bytes, rng);
    EXPECT_EQ(gga, 29);
    // The four $GNGSA lines of an epoch summed: 8 + 3 + 3 + 6 (published at
    // the next epoch's GGA).
    ASSERT_GE(usati.size(), 2u);
    // The second entry: the first GGA comes before the GSA sentences of its own epoch.
    EXPECT_EQ(usati[1], 20);
}

// Compares the datum with PROJ used directly, on a southern position, which the sentences built by
// the helper do not cover.
TEST_F(ParserFixture, UbloxF9pFirstFixAgainstProj)
{
    const std::string bytes = testing::leggiFile(testing::cartellaGnssLogs() / "ublox-zed-f9p-nmea.log");
    const std::size_t at = bytes.find("$GNGGA");
    ASSERT_NE(at, std::string::npos);
    const std::string primo = bytes.substr(at, bytes.find('\n', at) - at);
    ASSERT_EQ(riga(primo).Esito, EsitoRiga::Posizione);
    const TStatoGPS s = copia().Strumento.StatoGPS;
    // 170.5 / 6 gives 28 whole steps, and 31 + 28 = 59.
    EXPECT_EQ(s.Fuso, 59);

    PJ_CONTEXT* ctxp = proj_context_create();
    // WGS 84 geographic to UTM zone 59 south.
    PJ* raw = proj_create_crs_to_crs(ctxp, "EPSG:4326", "EPSG:32759", nullptr);
    ASSERT_NE(raw, nullptr);
    // EPSG:4326 is defined with latitude first; normalising gives longitude, latitude in and east,
    // north out. It returns a new object, so the raw one can be destroyed at once.
    PJ* pj = proj_normalize_for_visualization(ctxp, raw);
    proj_destroy(raw);
    // The coordinates of the first GGA written out by hand, negative for south, so the check does
    // not lean on the parser's own reading.
    const double lat = -(45.0 + 52.65403 / 60.0);
    const double lon = 170.0 + 30.00668 / 60.0;
    const PJ_COORD u = proj_trans(pj, PJ_FWD, proj_coord(lon, lat, 0, 0));
    proj_destroy(pj);
    proj_context_destroy(ctxp);
    // Agreement within a millimetre.
    EXPECT_NEAR(s.EstGPSOrig, u.enu.e, 0.001);
    EXPECT_NEAR(s.NordGPSOrig, u.enu.n, 0.001);
}

TEST_F(ParserFixture, HemisphereCaptureEveryGgaTaken)
{
    // GGA, HDT, VTG and ZDA: 194 GGAs without a fix, then 21 with one. A
    // GGA rule keyed on the previous sentence type would take only the
    // first of them.
    const std::string bytes = testing::leggiFile(testing::cartellaGnssLogs() / "hemi.log");
    ASSERT_FALSE(bytes.empty());
    int prese = 0, posizioni = 0;
    struct Conta final : GnssLineSink {
        NmeaParser* p;
        int* prese;
        int* posizioni;
        GnssLineOutcome OnLine(TZRCanalCom& c, std::string_view l) override
        {
            const RisultatoRiga r = p->ElaboraRiga(c, l);
            *prese += r.GGAPresa() ? 1 : 0;
            *posizioni += r.Esito == EsitoRiga::Posizione ? 1 : 0;
            return GnssLineOutcome::Done;
        }
    } sink;
    sink.p = parser.get();
    sink.prese = &prese;
    sink.posizioni = &posizioni;
    std::mt19937 rng(11);
    testing::alimenta(canali.GPS1, sink, bytes, rng);
    // A GGA without a fix counts as taken, so 194 + 21 = 215.
    EXPECT_EQ(prese, 215);
    EXPECT_EQ(posizioni, 21);
    // One call of the geometry hook for each real position, none for the 194 others.
    EXPECT_EQ(movimenti, 21);
}

} // namespace
} // namespace velkor
