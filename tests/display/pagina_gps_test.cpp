// labels: panels
//
// The GNSS information page: the fix-quality words against the NMEA 0183
// GGA quality table, degrees-minutes-seconds with the sign kept between -1
// and 0, the receiver requests by family, the text lines by receiver, the
// satellite symbols, and the sky plot drawn from a recorded receiver log
// (GPS and GLONASS satellites in view) into a picture.

#include "display/pagina_gps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <numbers>

#include "display/agg_canvas.h"
#include "display/image_files.h"
#include "display/recording_canvas.h"
#include "platform/clock.h"
#include "positioning/datum.h"
#include "positioning/nmea_parser.h"
#include "support/output_dir.h"

using namespace velkor;

namespace {

bool contiene(const std::vector<std::string>& v, const std::string& s)
{
    return std::find(v.begin(), v.end(), s) != v.end();
}

} // namespace

TEST(PaginaGPS, FixQualityWordsFollowTheGgaTable)
{
    // NMEA 0183 GGA quality: 0 invalid, 1 GPS fix, 2 DGPS, 3 PPS, 4 RTK
    // fixed, 5 RTK float, 6 dead reckoning, 7 manual, 8 simulator, 9 SBAS.
    const struct {
        int q;
        const char* lungo;
        const char* corto;
    } righe[] = {{0, "Not valid", "NONE"},  {1, "Fix", "FIX"},           {2, "DGPS", "DGPS"},
                 {3, "Unknown", "???"},     {4, "RTK Fixed", "OK"},      {5, "RTK Float", "FLOAT"},
                 {6, "Dead Reck Mode", "DRM"}, {7, "User Fix", "USER"}, {8, "Simulator Mode", "SIM"},
                 {9, "SBAS", "SBAS"},       {10, "None data received", ""}};
    for (const auto& r : righe) {
        EXPECT_EQ(TipoNav2LongStr(r.q), r.lungo) << r.q;
        EXPECT_EQ(TipoNav2Str(r.q), r.corto) << r.q;
    }
    THeadingRicevitore a, h;
    EXPECT_EQ(TipoDbl2Str(a, h), "None");
    a.Attivo = true;
    a.Status = "NARROW_INT";
    EXPECT_EQ(TipoDbl2Str(a, h), "OK");
    h.Attivo = true;
    h.Status = "NARROW_FLOAT";
    EXPECT_EQ(TipoDbl2Str(a, h), "NARROW_FLOAT");
}

TEST(PaginaGPS, DegreesMinutesSecondsKeepTheSign)
{
    // 45.5° = 45° 30' 0"; 7.25° = 7° 15' 0"; 0.5° = 0° 30' 0" (the sign of a
    // value between -1 and 0 stays); 12.3456° = 12° 20' 44.16".
    EXPECT_EQ(GradiMinutiSecondi(45.5), "45\xC2\xB0 30' 0.0000\"");
    EXPECT_EQ(GradiMinutiSecondi(-7.25), "-7\xC2\xB0 15' 0.0000\"");
    EXPECT_EQ(GradiMinutiSecondi(-0.5), "-0\xC2\xB0 30' 0.0000\"");
    EXPECT_EQ(GradiMinutiSecondi(0.5), "0\xC2\xB0 30' 0.0000\"");
    EXPECT_EQ(GradiMinutiSecondi(12.3456), "12\xC2\xB0 20' 44.1600\"");
}

TEST(PaginaGPS, ReceiverRequestsByFamily)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(ComandiRichiestaInfo(1, false),
              (V{"LOG VERSION", "LOG PSRDOP", "LOG SETIONOTYPE", "LOG PDPFILTER", "LOG PDPMODE", "LOG CNOUPDATE"}));
    EXPECT_EQ(ComandiRichiestaInfo(1, true)[5], "LOG PASSTOPASSMODE");
    EXPECT_EQ(ComandiRichiestaInfo(2, true), (V{"LOG VERSION", "LOG PSRDOP"}));
    const V f3 = ComandiRichiestaInfo(3, false);
    ASSERT_EQ(f3.size(), 7u);
    EXPECT_EQ(f3[0], "$PMCAG,004,902");
    EXPECT_EQ(f3[3], "$PMCAG,004,900");
    EXPECT_EQ(f3[6], "$PMCAG,005,9.6,GGA,001,GSA,001,GSV,005,RMC,000");
    EXPECT_TRUE(ComandiRichiestaInfo(0, true).empty());
    EXPECT_EQ(ComandiBloccaInfo(2), V{"UNLOG GPGSV"});
    EXPECT_EQ(ComandiBloccaInfo(3), V(3, "$PMCAG,005,9.6,GGA,001,GSA,001,GSV,000,RMC,001"));
    EXPECT_TRUE(ComandiBloccaInfo(4).empty());

    // Queued behind what waits on the channel already.
    TZRCanalCom gps1;
    gps1.MsgToSend.Accoda("LOG GPGGA ONTIME 1");
    RichiestaInfoSpecialiFV(gps1, 2, false);
    BloccaInfoSpecialiFV(gps1, 2);
    EXPECT_EQ(gps1.MsgToSend.Righe(), (V{"LOG GPGGA ONTIME 1", "LOG VERSION", "LOG PSRDOP", "UNLOG GPGSV"}));
}

TEST(PaginaGPS, LinesByReceiverFamily)
{
    DatiPaginaGPS d;
    TStrumento& st = d.R.Strumento;
    st.StatoGPS.LatitSesDec = 45.5;
    st.StatoGPS.LongiSesDec = -0.25;
    st.StatoGPS.Fuso = 32;
    st.StatoGPS.Direz = 100.0;
    st.Precisione.NavValid = 4;
    st.Precisione.IsFixed = true;
    st.Satelliti.MinElev = 10.0;
    d.Famiglia = 2;
    auto v = RigheGPSInfo(d);
    EXPECT_EQ(v[1], "Lat,Lon GPS: 45\xC2\xB0 30' 0.0000\", -0\xC2\xB0 15' 0.0000\"");
    EXPECT_TRUE(contiene(v, "Heading: 100.000 g"));
    EXPECT_TRUE(contiene(v, "GPS quality: RTK Fixed (Valid)"));
    EXPECT_TRUE(contiene(v, "GPS frequency: 20 Hz"));
    EXPECT_TRUE(contiene(v, "Satellite elevation cut-off angle: 10.0\xC2\xB0"));
    EXPECT_TRUE(contiene(v, "RMS nav (m): 10.000"));
    EXPECT_FALSE(contiene(v, "Solution type: "));

    // A dual-antenna heading: degrees, labelled as such.
    d.PreciseDir = true;
    d.R.AlignNov.Attivo = true;
    d.R.AlignNov.In_DirezRMS = 0.2;
    d.R.AlignNov.In_Inclin = 10.0;
    d.R.AlignNov.In_InclinRMS = 1.0;
    d.R.AlignNov.Status = "NARROW_INT";
    v = RigheGPSInfo(d);
    EXPECT_TRUE(contiene(v, "Heading: 90.000\xC2\xB0 +/- 0.180\xC2\xB0"));
    EXPECT_TRUE(contiene(v, "Tilt: 9.000\xC2\xB0 +/- 0.900\xC2\xB0"));
    EXPECT_TRUE(contiene(v, "GPS quality: OK"));
    EXPECT_TRUE(contiene(v, "GPS quality 2: OK"));

    // Family 3: no RMS lines, its own settings.
    d = DatiPaginaGPS{};
    d.Famiglia = 3;
    d.R.Strumento.StatoGPS.CorrIono = "E";
    d.R.Strumento.StatoGPS.TipoQuota = 2;
    v = RigheGPSInfo(d);
    EXPECT_FALSE(contiene(v, "RMS nav (m): 10.000"));
    EXPECT_TRUE(contiene(v, "Tropospheric/ionospheric correction: Enabled"));
    EXPECT_TRUE(contiene(v, "Height model type: MSL - Mean Sea Level"));
}

TEST(PaginaGPS, SatelliteSymbols)
{
    using F = SimboloSatellite::Forma;
    const struct {
        const char* codice;
        double snr, elev;
        bool vivo;
        F forma;
        std::uint32_t riempi, penna;
        const char* etichetta;
    } casi[] = {
        {"7", 45, 40, true, F::Cerchio, 0x00FF00, 0x000000, "7"},
        {"33", 45, 40, true, F::Rettangolo, 0x008000, 0xFFFFFF, "120"},
        {"70", 38, 40, true, F::Quadrato, 0x00FFFF, 0x000000, "70"},
        {"170", 20, 40, true, F::Stella, 0x0000FF, 0x000000, "170"},
        {"12", 5, 40, true, F::Cerchio, 0x808080, 0xFFFFFF, "12"},
        {"12", 45, 5, true, F::Cerchio, 0xFF0000, 0xFFFFFF, "12"}, // below the mask of 10°
        {"12", 45, 40, false, F::Cerchio, 0xFFFFFF, 0x000000, "12"},
        {"120", 45, 40, true, F::Nessuna, 0x00FF00, 0x000000, ""},
    };
    for (const auto& c : casi) {
        const SimboloSatellite s = SimboloSat(c.codice, c.snr, c.elev, 10.0, c.vivo);
        EXPECT_EQ(s.forma, c.forma) << c.codice;
        EXPECT_EQ(s.Riempimento, c.riempi) << c.codice;
        EXPECT_EQ(s.Penna, c.penna) << c.codice;
        EXPECT_EQ(s.Etichetta, c.etichetta) << c.codice;
    }
}

TEST(PaginaGPS, SkyPlotFromARecordedLog)
{
    // The satellites of a recorded receiver (GPS and GLONASS sentences).
    GnssState stato;
    TClassDatum datum;
    platform::FakeClock orologio{5000};
    NmeaParserOpzioni op;
    op.Orologio = &orologio;
    NmeaParser parser(stato, datum, op);
    TZRCommConf canali;
    std::ifstream in(std::filesystem::path(VELKOR_TESTDATA_DIR) / "gnss-logs" / "bu353-glonass.log");
    ASSERT_TRUE(in);
    std::string riga;
    while (std::getline(in, riga)) {
        while (!riga.empty() && (riga.back() == '\r' || riga.back() == '\n'))
            riga.pop_back();
        if (!riga.empty() && riga[0] == '$') {
            orologio.advance(100);
            parser.ElaboraRiga(*canali.Canale(1), riga);
        }
    }
    DatiPaginaGPS d;
    d.R = stato.Copia();
    std::vector<const SDatiSat*> visibili;
    for (const SDatiSat& s : d.R.Strumento.Satelliti.DataSat)
        if (s.Visible)
            visibili.push_back(&s);
    ASSERT_GE(visibili.size(), 4u) << "no satellites in view from the log";
    const auto glonass = std::find_if(visibili.begin(), visibili.end(), [](const SDatiSat* s) {
        const int n = std::atoi(s->Codice.c_str());
        return n >= 65 && n <= 96;
    });
    ASSERT_NE(glonass, visibili.end()) << "no GLONASS satellite in view";

    // Where the plot puts them: north up, east right.
    TViewPorta vp;
    vp.ImpostaDimensioniClient(1024, 768);
    auto rc = std::make_unique<RecordingCanvas>();
    RecordingCanvas* rec = rc.get();
    DrawSurface s(vp, std::move(rc));
    s.BmpXVG().resize(1024, 768);
    s.InizioFrame();
    DisegnaGPSInfoFV(s, d, 1);
    const TRect pan = vp.Pannelli()->Pnl_Disegno.Area;
    const int lato = std::min(pan.Right - 3 - pan.Right / 2, pan.Bottom - 10 - 45);
    const double cx = pan.Right / 2 + lato / 2.0;
    const double cy = 45 + lato / 2.0;
    const double h = (lato * 9 / 10) / 2.0;
    const SDatiSat& g = **glonass;
    const double r = h - (lato * 9 / 10) / 180.0 * g.Elev;
    const double a = (g.Azim - 90.0) * std::numbers::pi / 180.0;
    const double x = cx + std::nearbyint(r * std::cos(a));
    const double y = cy + std::nearbyint(r * std::sin(a));
    const auto quadrati = rec->callsOf("rectangle");
    EXPECT_TRUE(std::any_of(quadrati.begin(), quadrati.end(), [&](const RecordedCall& c) {
        return c.args.size() == 4 && std::fabs(c.args[0] - (x - 13)) < 1e-9 && std::fabs(c.args[1] - (y - 13)) < 1e-9 &&
               std::fabs(c.args[2] - (x + 13)) < 1e-9;
    })) << "GLONASS " << g.Codice << " not drawn as a square at its place";
    // The title and the lines are there.
    const auto testi = rec->callsOf("text");
    EXPECT_TRUE(std::any_of(testi.begin(), testi.end(), [](const RecordedCall& c) { return c.text == "GNSS information"; }));
    EXPECT_TRUE(std::any_of(testi.begin(), testi.end(), [](const RecordedCall& c) { return c.text == "SATELLITE MAP"; }));

    // The picture, with the channel live and then silent (white satellites,
    // red text).
    DrawSurface vera(vp, std::make_unique<AggCanvas>());
    vera.BmpXVG().resize(1024, 768, 0xFFF7EBC6u);
    vera.InizioFrame();
    DisegnaGPSInfoFV(vera, d, 1);
    EXPECT_TRUE(writePng(vera.BmpXVG(), test::outputDir() / "gnss_page.png"));
    d.Vivo = false;
    vera.BmpXVG().resize(1024, 768, 0xFFF7EBC6u);
    DisegnaGPSInfoFV(vera, d, 0);
    EXPECT_TRUE(writePng(vera.BmpXVG(), test::outputDir() / "gnss_page_silent.png"));
}
