// labels: nmea
//
// Receiver logs and replies: the CRC of the logs and the vendors' own
// documentation examples, reply bodies, the receiver identification with the
// commands it queues, the dual-antenna heading, and the RTK base worked out
// from the three kinds of base line, checked against PROJ.

#include "positioning/log_ricevitore.h"

#include <gtest/gtest.h>
#include <proj.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace velkor {
namespace {

constexpr double kDeg = std::numbers::pi / 180.0;

// Documentation examples of the receivers' logs, as published.
constexpr std::string_view kBslnxyz =
    "#BSLNXYZA,USB1,0,66.0,FINESTEERING,2211,232444.000,02000020,6877,16809;SOL_COMPUTED,NARROW_INT,2.9912,"
    "3.1779,3.3197,0.0070,0.0074,0.0105,\"K250\",35,16,16,15,0,01,00,33*6c019b18";
constexpr std::string_view kHeading2 =
    "#HEADING2A,COM1,0,39.5,FINESTEERING,1622,422892.200,02040000,f9bf,6521;SOL_COMPUTED,NARROW_INT,0.927607417,"
    "178.347869873,-1.3037414550,0,0.261901051,0.391376048,\"R222\",\"AAAA\",18,17,17,16,0,01,0,33*8c48d77c";
constexpr std::string_view kRefstation =
    "#REFSTATIONA,USB1,0,68.0,FINESTEERING,2211,233731.221,02000020,4e46,16809;00000000,-1632851.222,"
    "-3662162.724,4944899.271,0,NOVATELX,\"K250\"*380be9f1";
constexpr std::string_view kRefstationInfo =
    "#REFSTATIONINFOA,USB1,0,65.0,FINESTEERING,2211,233851.222,02000020,d38f,16809;51.150391053,-114.030694086,"
    "1081.916599573,WGS84,0.000,0,NOVATELX,\"K250\",\"\",\"\"*bc1b1a21";

// One PROJ operation (input and output in radians and metres).
class Proj {
public:
    explicit Proj(const char* definizione) : ctx_(proj_context_create()), pj_(proj_create(ctx_, definizione)) {}
    ~Proj()
    {
        if (pj_ != nullptr)
            proj_destroy(pj_);
        proj_context_destroy(ctx_);
    }
    Proj(const Proj&) = delete;
    Proj& operator=(const Proj&) = delete;

    PJ_COORD avanti(double a, double b, double c) const { return proj_trans(pj_, PJ_FWD, proj_coord(a, b, c, 0)); }
    PJ_COORD indietro(double a, double b, double c) const { return proj_trans(pj_, PJ_INV, proj_coord(a, b, c, 0)); }
    bool ok() const { return pj_ != nullptr; }

private:
    PJ_CONTEXT* ctx_;
    PJ* pj_;
};

TEST(Crc32Log, DocumentationExamplesPassAndCorruptionsFail)
{
    for (const std::string_view riga : {kBslnxyz, kHeading2, kRefstation, kRefstationInfo})
        EXPECT_TRUE(Crc32LogValido(riga)) << riga;

    std::string corrotta(kBslnxyz);
    corrotta[corrotta.find("2.9912")] = '3';
    EXPECT_FALSE(Crc32LogValido(corrotta));
    std::string maiuscola(kBslnxyz);
    for (std::size_t i = maiuscola.find('*'); i < maiuscola.size(); ++i)
        maiuscola[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(maiuscola[i])));
    EXPECT_TRUE(Crc32LogValido(maiuscola)); // hexadecimal of either case
    EXPECT_FALSE(Crc32LogValido(kBslnxyz.substr(0, kBslnxyz.size() - 1)));      // seven digits
    EXPECT_FALSE(Crc32LogValido(kBslnxyz.substr(0, kBslnxyz.find('*'))));        // none
    EXPECT_FALSE(Crc32LogValido(std::string(kBslnxyz) + "x"));                  // something after it
    EXPECT_FALSE(Crc32LogValido(std::string(kBslnxyz).substr(1)));               // not a log
}

TEST(RispostaRicevitore, HeadersBodiesAndWords)
{
    EXPECT_EQ(IntestazioneRisposta("[COM1]<VERSION COM1 0 72.5 FINESTEERING"), RispostaAttesa::VERSION);
    EXPECT_EQ(IntestazioneRisposta("<PSRDOP COM1 0 72.5 FINESTEERING"), RispostaAttesa::PSRDOP);
    EXPECT_EQ(IntestazioneRisposta("<CNOUPDATE COM1 0"), RispostaAttesa::CNOUPDATE);
    EXPECT_EQ(IntestazioneRisposta("<ERROR:Invalid Message. Field = 1"), RispostaAttesa::Nessuna);
    EXPECT_EQ(NomeRisposta(RispostaAttesa::SETIONOTYPE), "SETIONOTYPE");
    EXPECT_EQ(ParolaSpazi("  a  bb\tc ", 2), "bb");
    EXPECT_EQ(ParolaSpazi("a b", 3), "");
    EXPECT_EQ(CorpoRisposta("<     GPSCARD \"X\"  "), "GPSCARD \"X\"");
    EXPECT_EQ(CorpoRisposta(std::string(200, 'x')).size(), 100u);
}

TEST(RispostaRicevitore, ExpectedBodies)
{
    TStrumento s;
    s.StatoGPS.Filtro = "old";
    ElaboraCorpo(RispostaAttesa::PSRDOP, "<     1.7 1.3 0.7 1.1 0.8 10.0 12", s);
    EXPECT_DOUBLE_EQ(s.Satelliti.MinElev, 10.0);
    ElaboraCorpo(RispostaAttesa::PDPFILTER, "<     ENABLE ", s);
    EXPECT_EQ(s.StatoGPS.Filtro, "ENABLE");
    ElaboraCorpo(RispostaAttesa::PDPMODE, "<     RELATIVE DYNAMIC", s);
    EXPECT_EQ(s.StatoGPS.Filtro, "ENABLE RELATIVE DYNAMIC");
    ElaboraCorpo(RispostaAttesa::PASSTOPASS, "<     ENABLE", s);
    EXPECT_EQ(s.StatoGPS.FiltroPassToPass, "ENABLE");
    ElaboraCorpo(RispostaAttesa::SETIONOTYPE, "<     AUTO", s);
    EXPECT_EQ(s.StatoGPS.CorrIono, "AUTO");
    ElaboraCorpo(RispostaAttesa::CNOUPDATE, "<     default", s);
    EXPECT_EQ(s.Opzioni.FreqStatusMode, 4);
    ElaboraCorpo(RispostaAttesa::CNOUPDATE, "<     20Hz", s);
    EXPECT_EQ(s.Opzioni.FreqStatusMode, 20);
}

constexpr std::string_view kVersioneNovatel =
    "GPSCARD \"D2LR0RCCR\" \"BFN10260117\" \"OEMV3-3.00-2T\" \"3.700\" \"3.701\" \"2007/Feb/26\" \"15:03:32\"";

TEST(ElaboraVersione, NovatelIdentityAndCommandsByRate)
{
    struct Caso {
        int frequenza;
        std::vector<std::string> righe;
    };
    const Caso casi[] = {
        {5, {"LOG GPGGA ONTIME 0.20", "LOG GPRMC ONTIME 0.20", "CNOUPDATE 20HZ"}},
        {20, {"LOG GPGGA ONTIME 0.05", "LOG GPRMC ONTIME 0.05", "CNOUPDATE 20HZ"}},
        {2, {"LOG GPGGA ONTIME 0.50", "LOG GPRMC ONTIME 0.50"}},
        {0, {"LOG GPGGA ONTIME 1.00", "LOG GPRMC ONTIME 1.00"}},
    };
    for (const Caso& c : casi) {
        TTipo_HwSw hw;
        TNovatelAlign align;
        TUnicoreHeading hu;
        const ComandiVersione out = ElaboraVersione(kVersioneNovatel, {"UB", false, c.frequenza}, hw, align, hu);
        EXPECT_FALSE(out.ImpostaUnicoreHeading);
        EXPECT_EQ(out.Righe, c.righe) << c.frequenza;
        EXPECT_EQ(hw.Capacity, "D2LR0RCCR");
        EXPECT_EQ(hw.SN, "BFN10260117");
        EXPECT_EQ(hw.Modello, "OEMV3-3.00-2T");
        EXPECT_EQ(hw.BiosMajorVer, "3.701");
        EXPECT_EQ(hw.BiosMinorVer, "3.700 - 2007/Feb/26 15:03:32");
    }
}

TEST(ElaboraVersione, PendingDualAntennaConfiguration)
{
    TTipo_HwSw hw;
    TNovatelAlign align;
    align.Attivo = true;
    TUnicoreHeading hu;
    ComandiVersione out = ElaboraVersione(kVersioneNovatel, {"UB", false, 1}, hw, align, hu);
    EXPECT_EQ(out.Righe, (std::vector<std::string>{"LOG GPGGA ONTIME 1.00", "LOG GPRMC ONTIME 1.00",
                                                   "SEND COM1 \"ALIGNAUTOMATION ENABLE COM1 230400\"",
                                                   "LOG HEADINGA ONCHANGED"}));
    EXPECT_FALSE(align.ConfRicev);
    // Used up: the next identification queues no set-up.
    out = ElaboraVersione(kVersioneNovatel, {"UB", false, 1}, hw, align, hu);
    EXPECT_EQ(out.Righe.size(), 2u);

    TNovatelAlign a617;
    a617.Attivo = true;
    out = ElaboraVersione("GPSCARD \"X\" \"S\" \"OEM617D-1\" \"a\" \"b\"", {"UB", false, 1}, hw, a617, hu);
    EXPECT_EQ(out.Righe[2], "DUALANTENNAALIGN ENABLE 20 20");
    EXPECT_EQ(out.Righe[3], "LOG HEADINGA ONCHANGED");

    TNovatelAlign aCom;
    aCom.Attivo = true;
    out = ElaboraVersione("K5 \"a\" \"b\" \"c\" \"d\"", {"com", false, 1}, hw, aCom, hu);
    EXPECT_EQ(out.Righe.back(), "LOG HEADINGA ONTIME 1");
}

TEST(ElaboraVersione, OtherReceiversMoveTheHeadingSource)
{
    TTipo_HwSw hw;
    TNovatelAlign align;
    align.Attivo = true;
    TUnicoreHeading hu;
    const ComandiVersione out =
        ElaboraVersione("x\"a\"b\"CAP\"c\"SN1\"d\"UM982\"e\"R4.10\"", {"UB", true, 10}, hw, align, hu);
    EXPECT_TRUE(out.ImpostaUnicoreHeading);
    EXPECT_EQ(out.Righe, std::vector<std::string>{"LOG GPGGA ONTIME 0.10"});
    EXPECT_FALSE(align.Attivo);
    EXPECT_TRUE(hu.Attivo);
    EXPECT_EQ(hw.Capacity, "CAP");
    EXPECT_EQ(hw.SN, "SN1");
    EXPECT_EQ(hw.Modello, "UM982");
    EXPECT_EQ(hw.BiosMinorVer, "R4.10");
    EXPECT_FALSE(CorpoVersioneNovatel("x\"a\"CAP\""));
    EXPECT_TRUE(CorpoVersioneNovatel("a \"m6xv\""));
    EXPECT_TRUE(CorpoVersioneNovatel("a \"k528\" b"));
}

TEST(Heading, DocumentedExampleAndOffsets)
{
    const std::optional<LogHeading> l = LeggiHeading(kHeading2);
    ASSERT_TRUE(l);
    THeadingRicevitore h;
    ScriviHeading(h, *l, 0.0, 0.0);
    EXPECT_EQ(h.Status, "NARROW_INT");
    EXPECT_NEAR(h.In_Direz, 198.164, 0.0005);
    EXPECT_NEAR(h.In_DistanzaMR, 0.927607417, 1e-12);
    EXPECT_NEAR(h.In_Inclin, -1.3037414550 / 0.9, 1e-12);
    EXPECT_NEAR(h.In_DirezRMS, 0.261901051 / 0.9, 1e-12);
    EXPECT_NEAR(h.In_InclinRMS, 0.391376048 / 0.9, 1e-12);

    struct Caso {
        double gradi, offset, gon;
    };
    const Caso casi[] = {{90.0, 0.0, 100.0}, {359.1, 10.0, 9.0}, {0.0, -10.0, 390.0}};
    for (const Caso& c : casi)
        EXPECT_NEAR(DirezioneGon(c.gradi, c.offset), c.gon, 1e-9) << c.gradi;
    LogHeading p;
    p.InclinazioneGradi = 9.0;
    ScriviHeading(h, p, 0.0, 2.0);
    EXPECT_NEAR(h.In_Inclin, 8.0, 1e-12);
    EXPECT_FALSE(LeggiHeading("#HEADINGA without data"));
}

// --- RTK base

struct BaseFixture : ::testing::Test {
    TClassDatum datum;
    Proj cart{"+proj=cart +ellps=WGS84"};
    Proj utm11{"+proj=utm +zone=11 +ellps=WGS84"};

    // The rover's fix near Calgary, in our plane frame.
    FixPerBase rover(double lat, double lon, double h, bool fixed = true, double rms = 0.1) const
    {
        FixPerBase f;
        double q = h;
        EXPECT_EQ(datum.Geografiche2Piane(lat * kDeg, lon * kDeg, q, f.EstGPSOrig, f.NordGPSOrig), DatumStatus::Ok);
        f.QuotaGPSOrig = q;
        f.Latitudine = lat;
        f.Fuso = TClassDatum::TrovaFuso(lon * kDeg);
        f.IsFixed = fixed;
        f.RMSNav = rms;
        return f;
    }
    static TBaseInfo attesa()
    {
        TBaseInfo b;
        b.Prevista = true;
        return b;
    }
};

TEST_F(BaseFixture, BslnxyzDocumentedExample)
{
    ASSERT_TRUE(cart.ok() && utm11.ok());
    const double lat = 51.1504, lon = -114.0306, h = 1085.0;
    const FixPerBase f = rover(lat, lon, h);
    ASSERT_EQ(f.Fuso, 11);
    TBaseInfo b = attesa();
    ASSERT_TRUE(BaseLinePrecision(b, f, datum, kBslnxyz));
    EXPECT_TRUE(b.Attiva);
    EXPECT_EQ(b.StazID, "K250");
    EXPECT_EQ(b.Status, "OK"); // deviations 0.0146 m long
    EXPECT_EQ(b.TimeReadStr, "232444.000");
    EXPECT_DOUBLE_EQ(b.TimeRead, 232444.0);

    // PROJ: rover to geocentric, less the base line, back to UTM.
    const PJ_COORD r = cart.avanti(lon * kDeg, lat * kDeg, h);
    const double bx = r.xyz.x - 2.9912, by = r.xyz.y - 3.1779, bz = r.xyz.z - 3.3197;
    EXPECT_NEAR(b.X, bx, 0.001);
    EXPECT_NEAR(b.Y, by, 0.001);
    EXPECT_NEAR(b.Z, bz, 0.001);
    const PJ_COORD g = cart.indietro(bx, by, bz);
    const PJ_COORD u = utm11.avanti(g.lpz.lam, g.lpz.phi, 0);
    EXPECT_NEAR(b.Est, u.enu.e, 0.001);
    EXPECT_NEAR(b.Nord, u.enu.n, 0.001);
    EXPECT_NEAR(b.Quota, g.lpz.z, 0.001);
}

TEST_F(BaseFixture, BslnxyzStatusByDeviationsAndFix)
{
    const auto riga = [](const char* tipo, const char* sx, const char* sy, const char* sz) {
        return std::string("#BSLNXYZA,COM1,0,66.0,FINESTEERING,2211,1.000,0,0,0;SOL_COMPUTED,") + tipo +
               ",1.0,1.0,1.0," + sx + "," + sy + "," + sz + ",\"K250\",35";
    };
    struct Caso {
        std::string riga;
        bool fixed;
        double rms;
        const char* status;
        bool posizione;
    };
    const Caso casi[] = {
        {riga("NARROW_INT", "0.1", "0.1", "0.1"), true, 0.2, "OK", true},
        {riga("NARROW_INT", "0.2", "0.1", "0.1"), true, 0.2, "NARROW_INT", true},
        {riga("L1_INT", "0.01", "0.01", "0.01"), true, 0.1, "OK", true},
        {riga("NARROW_FLOAT", "0.01", "0.01", "0.01"), true, 0.1, "NARROW_FLOAT", true},
        {riga("NARROW_INT", "0.01", "0.01", "0.01"), false, 0.1, "OK", false},
        {riga("NARROW_INT", "0.01", "0.01", "0.01"), true, 0.21, "OK", false},
    };
    for (const Caso& c : casi) {
        TBaseInfo b = attesa();
        EXPECT_EQ(BaseLinePrecision(b, rover(45.0, 9.0, 100.0, c.fixed, c.rms), datum, c.riga), c.posizione)
            << c.riga;
        EXPECT_EQ(b.Status, c.status) << c.riga;
        EXPECT_EQ(b.Attiva, c.posizione);
        EXPECT_EQ(b.StazID, "K250");
    }
}

TEST_F(BaseFixture, NothingUnlessABaseIsExpectedAndNotKnown)
{
    const FixPerBase f = rover(45.0, 9.0, 100.0);
    TBaseInfo nonPrevista;
    EXPECT_FALSE(BaseLinePrecision(nonPrevista, f, datum, kBslnxyz));
    EXPECT_TRUE(nonPrevista.StazID.empty());
    TBaseInfo giaNota = attesa();
    giaNota.Attiva = true;
    giaNota.Est = 7.0;
    EXPECT_FALSE(BaseLineUnicore(giaNota, f, datum, kRefstation));
    EXPECT_DOUBLE_EQ(giaNota.Est, 7.0);
    EXPECT_TRUE(giaNota.StazID.empty());
    // A UTM fix without a zone yet.
    FixPerBase senzaFuso = f;
    senzaFuso.Fuso = 0;
    TBaseInfo b = attesa();
    EXPECT_FALSE(BaseLineComNav(b, senzaFuso, datum, "$GPNTR,1,4,1,1,1,1,7"));
    EXPECT_TRUE(b.StazID.empty());
}

TEST_F(BaseFixture, RefstationAgreesWithTheReceiversOwnGeographicReport)
{
    TBaseInfo b = attesa();
    ASSERT_TRUE(BaseLineUnicore(b, rover(51.15, -114.03, 1080.0), datum, kRefstation));
    EXPECT_EQ(b.StazID, "K250");
    EXPECT_EQ(b.Status, "OK");
    EXPECT_EQ(b.TimeReadStr, "233731.221");
    EXPECT_DOUBLE_EQ(b.X, -1632851.222);
    // REFSTATIONINFO reports the same base as 51.150391053, -114.030694086,
    // 1081.9166 m.
    const PJ_COORD u = utm11.avanti(-114.030694086 * kDeg, 51.150391053 * kDeg, 0);
    EXPECT_NEAR(b.Est, u.enu.e, 0.002);
    EXPECT_NEAR(b.Nord, u.enu.n, 0.002);
    EXPECT_NEAR(b.Quota, 1081.9166, 0.002);
    // And against PROJ's own geocentric conversion of the same numbers.
    const PJ_COORD g = cart.indietro(-1632851.222, -3662162.724, 4944899.271);
    const PJ_COORD v = utm11.avanti(g.lpz.lam, g.lpz.phi, 0);
    EXPECT_NEAR(b.Est, v.enu.e, 0.001);
    EXPECT_NEAR(b.Nord, v.enu.n, 0.001);
    EXPECT_NEAR(b.Quota, g.lpz.z, 0.001);
}

TEST_F(BaseFixture, RefstationStatus)
{
    struct Caso {
        const char* dati;
        const char* status;
        bool posizione;
    };
    const Caso casi[] = {
        {"00000001,-1632851.222,-3662162.724,4944899.271,0,NOVATELX,\"K250\"", "Single", true},
        {"00000000,0,0,0,0,NOVATELX,\"K250\"", "Single", false}, // the Earth's centre is no base
    };
    for (const Caso& c : casi) {
        TBaseInfo b = attesa();
        const std::string riga = std::string("#REFSTATIONA,COM1,0,1,FINE,1,2.0,0,0,0;") + c.dati;
        EXPECT_EQ(BaseLineUnicore(b, rover(51.15, -114.03, 1080.0), datum, riga), c.posizione) << c.dati;
        EXPECT_EQ(b.Status, c.status);
    }
}

TEST_F(BaseFixture, ComNavBaseLineAndStatus)
{
    struct Caso {
        const char* modo;
        const char* status;
    };
    const Caso casi[] = {{"4", "OK"}, {"5", "Float"}, {"1", "Single"}};
    for (const Caso& c : casi) {
        const FixPerBase f = rover(45.0, 9.0, 100.0, true, 0.2);
        TBaseInfo b = attesa();
        const std::string riga = std::string("$GPNTR,021150.00,") + c.modo + ",12.5,3.0,4.0,-1.5,0004";
        // The base is still taken while the rover itself is fixed.
        ASSERT_TRUE(BaseLineComNav(b, f, datum, riga)) << c.modo;
        EXPECT_EQ(b.Status, c.status);
        EXPECT_EQ(b.StazID, "0004");
        EXPECT_EQ(b.TimeReadStr, "021150.00");
        EXPECT_NEAR(b.Est, f.EstGPSOrig - 4.0, 1e-9);
        EXPECT_NEAR(b.Nord, f.NordGPSOrig - 3.0, 1e-9);
        EXPECT_NEAR(b.Quota, f.QuotaGPSOrig + 1.5, 1e-9);
        // Its geocentric position against PROJ.
        const PJ_COORD g = Proj("+proj=utm +zone=32 +ellps=WGS84").indietro(b.Est, b.Nord, 0);
        const PJ_COORD x = cart.avanti(g.lpz.lam, g.lpz.phi, b.Quota);
        EXPECT_NEAR(b.X, x.xyz.x, 0.001);
        EXPECT_NEAR(b.Y, x.xyz.y, 0.001);
        EXPECT_NEAR(b.Z, x.xyz.z, 0.001);
    }
}

} // namespace
} // namespace velkor
