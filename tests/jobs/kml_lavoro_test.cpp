// The KML companion: exact layout, well-formed for xmllint, coordinates
// against PROJ's cs2cs (near the Greenwich meridian and the equator too, and
// with an active RTK base), and reading back by the East,North name.
// labels: jobfile
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "jobs/file_lavoro.h"
#include "jobs/kml_lavoro.h"
#include "jobs/support/lavoro_prova.h"
#include "platform/numbers.h"
#include "platform/process.h"

namespace velkor {
namespace {

using prova::CartellaTemp;
using prova::LeggiFile;

TPunti punto(double e, double n, double q = 0.0)
{
    TPunti p;
    p.Est = e;
    p.Nord = n;
    p.Quota = q;
    return p;
}

TEST(KmlLavoro, LayoutLineByLine)
{
    TWork w;
    w.Nome = "Campo";
    TPunti p = punto(500000.4567, 4987000.1, 120.25);
    p.Lat = 45.12345678901;
    p.Lon = 9.5;
    w.LPunti.push_back(p);
    const std::string atteso = "<kml>\r\n"
                               "  <Document>\r\n"
                               "    <name>Campo</name>\r\n"
                               "    <Placemark>\r\n"
                               "      <name>500000.457,4987000.100</name>\r\n"
                               "      <Point>\r\n"
                               "        <coordinates>\r\n"
                               "          45.1234567890,9.5000000000,120.250\r\n"
                               "        </coordinates>\r\n"
                               "      </Point>\r\n"
                               "    </Placemark>\r\n"
                               "  </Document>\r\n"
                               "</kml>\r\n";
    EXPECT_EQ(atteso, ComponiKml(w, ConversioneKml{}));
}

// Runs a tool the packages list installs; fails the test when it is missing.
platform::ProcessResult strumento(const char* programma, const std::vector<std::string>& args)
{
    const auto r = platform::runProcess(programma, args, std::chrono::seconds(60));
    EXPECT_TRUE(r.started) << programma << " is needed (scripts/packages.txt): " << r.error;
    return r;
}

TEST(KmlLavoro, WellFormedForXmllintInBothEncodings)
{
    TWork w;
    w.Nome = "Rossi & <Figli>";
    for (int i = 0; i < 50; ++i) {
        TPunti p = prova::PuntoProva(i);
        p.Lat = 45.0 + i * 1e-6;
        p.Lon = 9.0;
        w.LPunti.push_back(p);
    }
    CartellaTemp dir;
    for (bool ansi : {true, false}) {
        CodificaFile cod;
        cod.ScritteAnsi = ansi;
        if (!ansi)
            w.Nome = "\xD0\x9F\xD0\xBE\xD0\xBB\xD0\xB5 & 1"; // Cyrillic only in UTF-16
        ASSERT_TRUE(VKSalvaLavKML(w, ConversioneKml{}, dir.path() / "KML", cod, false));
        const auto file = dir.path() / "KML" / (w.Nome + ".KML");
        const auto r = strumento("/usr/bin/xmllint", {"--noout", file.string()});
        EXPECT_EQ(0, r.exitCode) << r.error;
        EXPECT_TRUE(r.error.empty()) << r.error;
    }
}

struct CasoProj {
    const char* nome;
    int zona;
    Hemisphere emisfero;
    double est;
    double nord;
    TBaseInfo base;
};

TEST(KmlLavoro, CoordinatesAgreeWithCs2cs)
{
    TBaseInfo base;
    base.Attiva = true;
    base.Est = 515000.0;
    base.Nord = 5000000.0;
    const CasoProj casi[] = {
        {"Po valley", 32, Hemisphere::North, 515123.456, 5000321.987, {}},
        {"just east of Greenwich", 31, Hemisphere::North, 292000.0, 5710000.0, {}},
        {"just west of Greenwich", 30, Hemisphere::North, 708000.0, 5710000.0, {}},
        {"near the equator", 32, Hemisphere::North, 522000.0, 55000.0, {}},
        {"south of the equator", 33, Hemisphere::South, 480000.0, 9950000.0, {}},
        {"with the RTK base", 32, Hemisphere::North, 10.0, -20.0, base},
    };
    TClassDatum datum;
    CartellaTemp dir;
    for (const CasoProj& c : casi) {
        SCOPED_TRACE(c.nome);
        TWork w;
        w.Nome = "proj";
        w.BaseRTK = c.base;
        w.LPunti.push_back(punto(c.est, c.nord, 100.0));
        ConversioneKml conv;
        conv.Datum = &datum;
        conv.Zona = c.zona;
        conv.Emisfero = c.emisfero;
        const std::string kml = ComponiKml(w, conv);
        const std::size_t a = kml.find("<coordinates>\r\n          ");
        ASSERT_NE(std::string::npos, a) << "no placemark";
        std::string riga = kml.substr(a + 25, kml.find("\r\n", a + 25) - (a + 25));
        double lat = 0, lon = 0, h = 0;
        char v1 = 0, v2 = 0;
        std::istringstream(riga) >> lat >> v1 >> lon >> v2 >> h;
        EXPECT_EQ(100.0, h);
        // The name keeps the stored offsets, not the base added.
        EXPECT_NE(std::string::npos, kml.find("<name>" + platform::formatFixed(c.est, 3) + "," +
                                              platform::formatFixed(c.nord, 3) + "</name>"));

        const auto in = dir.path() / "in.txt";
        std::ofstream(in) << platform::formatFixed(c.est + (c.base.Attiva ? c.base.Est : 0), 4) << " "
                          << platform::formatFixed(c.nord + (c.base.Attiva ? c.base.Nord : 0), 4) << "\n";
        const std::string utm = "+proj=utm +zone=" + std::to_string(c.zona) +
                                (c.emisfero == Hemisphere::South ? " +south" : "") + " +datum=WGS84 +units=m";
        std::vector<std::string> args{"-f", "%.12f"};
        for (const std::string& parte : {utm, std::string("+to +proj=longlat +datum=WGS84")}) {
            std::istringstream s(parte);
            for (std::string t; s >> t;)
                args.push_back(t);
        }
        args.push_back(in.string());
        const auto r = strumento("/usr/bin/cs2cs", args);
        ASSERT_EQ(0, r.exitCode) << r.error;
        double plon = 0, plat = 0;
        std::istringstream(r.output) >> plon >> plat;
        EXPECT_NEAR(plat, lat, 1e-8) << r.output;
        EXPECT_NEAR(plon, lon, 1e-8) << r.output;
    }
}

TEST(KmlLavoro, WhichPointsGetAPlacemark)
{
    TClassDatum datum;
    ConversioneKml utm;
    utm.Datum = &datum;
    utm.Zona = 31;
    struct Caso {
        const char* nome;
        TPunti p;
        ConversioneKml conv;
        bool placemark;
    };
    TPunti vicino = punto(1, 2);
    vicino.Lat = 0.5; // stored, below 1 degree: a real position
    vicino.Lon = -0.3;
    TPunti soloLat = punto(1, 2);
    soloLat.Lat = 51.0; // one stored coordinate is enough to count as stored
    TPunti nonFinito = punto(1, 2);
    nonFinito.Lat = std::nan("");
    ConversioneKml zonaZero = utm;
    zonaZero.Zona = 0;
    const Caso casi[] = {
        {"stored near zero", vicino, ConversioneKml{}, true},
        {"one stored coordinate", soloLat, ConversioneKml{}, true},
        {"stored not finite", nonFinito, utm, false},
        {"no datum", punto(292000, 5710000), ConversioneKml{}, false},
        {"UTM without zone", punto(292000, 5710000), zonaZero, false},
        {"converted near Greenwich", punto(292000, 5710000), utm, true},
        {"converted near the equator", punto(500000, 1000), utm, true},
    };
    for (const Caso& c : casi) {
        double lat = 0, lon = 0, q = 0;
        EXPECT_EQ(c.placemark, CoordinateKml(c.p, TBaseInfo{}, c.conv, lat, lon, q)) << c.nome;
        TWork w;
        w.LPunti.push_back(c.p);
        EXPECT_EQ(c.placemark, ComponiKml(w, c.conv).find("<Placemark>") != std::string::npos) << c.nome;
    }
    double lat = 0, lon = 0, q = 0;
    ASSERT_TRUE(CoordinateKml(punto(500000, 1000), TBaseInfo{}, utm, lat, lon, q));
    EXPECT_NEAR(0.009, lat, 1e-3);
    EXPECT_NEAR(3.0, lon, 1e-9);
}

TEST(KmlLavoro, SaveAndReadBackIntoAFreshJob)
{
    TClassDatum datum;
    ConversioneKml conv;
    conv.Datum = &datum;
    conv.Zona = 32;
    TWork w;
    ContestoScrittura ctx;
    w.Nome = "giro";
    for (int i = 0; i < 3000; ++i)
        w.LPunti.push_back(punto(515000.0 + i * 0.5, 5000000.0 + (i % 17), 100.0));
    w.LPunti.push_back(punto(515000.0, 5000000.0)); // same place as point 0: the first one gets it
    CartellaTemp dir;
    ASSERT_TRUE(VKSalvaLavoro(w, ctx, dir.path(), CodificaFile{}));
    ASSERT_TRUE(VKSalvaLavKML(w, conv, dir.path() / "KML", CodificaFile{}, false));

    TWork letto;
    ASSERT_TRUE(VKCaricaLavoro(letto, dir.path() / "giro.VKW", ContestoLettura{}).Aperto);
    EXPECT_EQ(3001, VKCaricaLavKML(letto, dir.path() / "KML/giro.KML", false));
    ASSERT_EQ(w.LPunti.size(), letto.LPunti.size());
    for (std::size_t i = 0; i < 3000; ++i) {
        double lat = 0, lon = 0, q = 0;
        ASSERT_TRUE(CoordinateKml(w.LPunti[i], TBaseInfo{}, conv, lat, lon, q));
        ASSERT_NEAR(lat, letto.LPunti[i].Lat, 1e-10) << i;
        ASSERT_NEAR(lon, letto.LPunti[i].Lon, 1e-10) << i;
    }
    EXPECT_EQ(0.0, letto.LPunti[3000].Lat);
    EXPECT_EQ(0.0, letto.LPunti[3000].Lon);

    // Saved again from the read job without a datum: the stored coordinates
    // are written as they are, so the companion is the same but for the
    // duplicate point, which got none.
    CartellaTemp dir2;
    ASSERT_TRUE(VKSalvaLavKML(letto, ConversioneKml{}, dir2.path(), CodificaFile{}, false));
    const std::string primo = LeggiFile(dir.path() / "KML/giro.KML");
    const std::string secondo = LeggiFile(dir2.path() / "giro.KML");
    const std::size_t ultimo = primo.rfind("    <Placemark>");
    ASSERT_NE(std::string::npos, ultimo);
    EXPECT_TRUE(primo.substr(0, ultimo) + "  </Document>\r\n</kml>\r\n" == secondo);
}

TEST(KmlLavoro, ReaderRulesAndDisabledCompanion)
{
    TWork w;
    w.LPunti.push_back(punto(10, 20));
    w.LPunti.push_back(punto(0, 5));
    w.LPunti.push_back(punto(30.0004, 40));
    const std::string testo =
        "<kml>\n<Document>\n<name>10.000,20.000</name>\n"          // the document's name: not used
        "<Placemark>\n<NAME>10,20</NAME>\n<COORDINATES>\n 1.5 , 2.5 ,3\n</COORDINATES>\n</Placemark>\n"
        "<Placemark>\n<name>0,5</name>\n<coordinates>\n9,9,9\n</coordinates>\n</Placemark>\n"   // East 0: no match
        "<Placemark>\n<name>30,40</name>\n<coordinates>\n7,8,9\n</coordinates>\n</Placemark>\n"  // 30.000 = "%.3f" of 30.0004
        "<Placemark>\n<name>x,y</name>\n<coordinates>\n6,6,6\n</coordinates>\n</Placemark>\n"
        "</Document>\n</kml>\n";
    EXPECT_EQ(2, LeggiTestoKml(w, testo));
    EXPECT_EQ(1.5, w.LPunti[0].Lat);
    EXPECT_EQ(2.5, w.LPunti[0].Lon);
    EXPECT_EQ(0.0, w.LPunti[1].Lat);
    EXPECT_EQ(7.0, w.LPunti[2].Lat);
    EXPECT_EQ(8.0, w.LPunti[2].Lon);

    CartellaTemp dir;
    const auto file = dir.path() / "k.KML";
    std::ofstream(file) << testo;
    TWork d;
    d.LPunti.push_back(punto(10, 20));
    EXPECT_EQ(0, VKCaricaLavKML(d, file, true));
    EXPECT_EQ(0.0, d.LPunti[0].Lat);
    EXPECT_EQ(0, VKCaricaLavKML(d, dir.path() / "missing.KML", false));
    EXPECT_EQ(1, VKCaricaLavKML(d, file, false));
    TWork vuoto;
    EXPECT_EQ(0, VKCaricaLavKML(vuoto, file, false));

    TWork s;
    s.Nome = "spento";
    s.LPunti.push_back(punto(10, 20));
    EXPECT_TRUE(VKSalvaLavKML(s, ConversioneKml{}, dir.path() / "KML", CodificaFile{}, true));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "KML"));
}

} // namespace
} // namespace velkor
