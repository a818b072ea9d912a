// Drawings: the DXF, KML and shapefile readers against files written by
// independent programs (ezdxf, ogr2ogr; tests/jobs/data/disegni/genera.py),
// the reading rules' edge cases, the tracing drawings of a job's group, and
// the import into the job (DXF lists, map objects, reference passes).
// With VELKOR_DRAWING_SAMPLES naming a folder, its drawings are imported
// and compared with their <file>.expect.json too.
// labels: drawings
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <numbers>
#include <optional>
#include <regex>

#include "core/lavoro.h"
#include "core/view_porta.h"
#include "jobs/codec_punti.h"
#include "jobs/dxf_lavoro.h"
#include "jobs/dxf_letture.h"
#include "jobs/support/lavoro_prova.h"
#include "platform/numbers.h"
#include "platform/text_encoding.h"
#include "positioning/datum.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;
using prova::CartellaTemp;
using prova::LeggiFile;

// Creates the missing parent folders and writes the bytes as they are: binary mode keeps line ends
// untouched, and the length of the view lets zero bytes through.
void scrivi(const fs::path& p, std::string_view testo)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << testo;
}

// lon/lat to UTM of zone `zona` (0: the zone of each point).
GeoInPiano conversioneUtm(const TClassDatum& datum, int zona)
{
    // Holds the datum by reference, so the TClassDatum must outlive the returned function. Degrees
    // go in and are turned into radians; false means that the point could not be converted.
    return [&datum, zona](double lat, double lon, double& e, double& n) {
        // A new frame for each point. With zone 0, a zone found for one point must not carry over
        // to the next.
        PlaneFrame f;
        f.Zona = zona;
        double q = 0.0;
        return datum.Geografiche2Piane(lat * std::numbers::pi / 180, lon * std::numbers::pi / 180, q, f, e, n) ==
               DatumStatus::Ok;
    };
}

// A DXF made of pairs "code\nvalue\n".
std::string dxf(std::initializer_list<std::pair<const char*, const char*>> coppie)
{
    // Each pair becomes two lines, code and value, which is how a text DXF is laid out. Codes are
    // strings so that a test can also write one with blanks, like " 10".
    std::string s;
    for (const auto& [c, v] : coppie)
        s += std::string(c) + "\n" + v + "\n";
    return s;
}

// ---- the samples: every drawing of a folder beside its expect.json

struct Atteso {
    bool Rifiutato = false;
    // A key missing from the JSON stays empty and is not compared. Vertici counts the entries of
    // the vertex list, repeated closing vertices included; Contorni counts the separate polylines.
    std::optional<int> Contorni, Linee, Punti, Vertici, Zona;
    // Smallest x, smallest y, largest x, largest y, in the units of the imported lists.
    std::optional<std::array<double, 4>> Bbox;
};

// Picks single keys out with regular expressions instead of parsing the JSON. The first match in
// the text counts, wherever it stands, so a key name must not also appear inside a nested object.
Atteso leggiAtteso(const fs::path& p)
{
    const std::string t = LeggiFile(p);
    Atteso a;
    a.Rifiutato = std::regex_search(t, std::regex(R"("refused"\s*:\s*true)"));
    // The key goes into the pattern as it is, so it must not hold characters with a meaning in a
    // regular expression.
    auto intero = [&t](const char* k) -> std::optional<int> {
        std::smatch m;
        if (std::regex_search(t, m, std::regex(std::string("\"") + k + R"("\s*:\s*(-?\d+))")))
            return std::stoi(m[1]);
        return std::nullopt;
    };
    a.Contorni = intero("contours");
    a.Linee = intero("lines");
    a.Punti = intero("points");
    a.Vertici = intero("vertices");
    a.Zona = intero("zone");
    std::smatch m;
    const std::string num = R"(\s*(-?[\d.eE+-]+)\s*)";
    if (std::regex_search(t, m, std::regex("\"bbox\"\\s*:\\s*\\[" + num + "," + num + "," + num + "," + num + "\\]")))
        a.Bbox = std::array<double, 4>{std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])};
    return a;
}

// Splits a list entry at each '|' and keeps empty fields: "||5" gives three, the first two empty.
// The views point into s, which must live longer than the result.
std::vector<std::string_view> campi(std::string_view s)
{
    std::vector<std::string_view> f;
    std::size_t i = 0;
    for (std::size_t p; (p = s.find('|', i)) != std::string_view::npos; i = p + 1)
        f.push_back(s.substr(i, p - i));
    // What follows the last separator. It also makes an empty string give one empty field, so
    // index 0 is valid whatever the input.
    f.push_back(s.substr(i));
    return f;
}

// One drawing imported and compared; the mismatches are the test's failures.
bool confronta(const fs::path& cartella, const fs::path& disegno, const TClassDatum& datum)
{
    // The suffix goes after the full name, extension included: campo_r12.dxf is checked against
    // campo_r12.dxf.expect.json.
    const Atteso a = leggiAtteso(fs::path(disegno.string() + ".expect.json"));
    ListeDisegno l;
    const GeoInPiano conv = conversioneUtm(datum, a.Zona.value_or(0));
    std::string ext = disegno.extension().string();
    // The cast comes first because toupper is undefined for negative values, which a plain char
    // can have for letters outside ASCII.
    for (char& c : ext)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    bool letto = false;
    // DXF coordinates are taken as they stand, so no conversion is passed. KML and shapefiles get
    // one, in the expected zone or, if none is given, in the zone of each point.
    if (ext == ".DXF")
        letto = VKCreaListeDXF(disegno, l);
    else if (ext == ".KML")
        letto = VKCreaListeKML(disegno, conv, l);
    else
        letto = VKCreaListeSHP(cartella, disegno.filename().string(), conv, l);
    const std::string nome = fs::relative(disegno, cartella).string();
    // A refusal needs both the false result and a reason in Errore. A missing file also gives
    // false, but with no text, and would not pass for one.
    if (a.Rifiutato) {
        EXPECT_TRUE(!letto && !l.Errore.empty()) << nome << " should be refused";
        return !letto && !l.Errore.empty();
    }
    bool ok = true;
    // Reports a difference and goes on, so one run shows the other wrong counts of the drawing as
    // well.
    auto uguale = [&](const char* k, const std::optional<int>& atteso, std::size_t visto) {
        if (atteso && static_cast<std::size_t>(*atteso) != visto) {
            ADD_FAILURE() << nome << ": " << k << " " << visto << ", expected " << *atteso;
            ok = false;
        }
    };
    EXPECT_TRUE(letto) << nome << ": " << l.Errore;
    std::size_t contorni = 0;
    std::string ultimo;
    // Starts inside out, so the first point sets both corners. For a drawing without points it
    // stays like this and cannot match an expected box.
    std::array<double, 4> box{1e300, 1e300, -1e300, -1e300};
    auto includi = [&box](std::string_view x, std::string_view y) {
        const double e = platform::parseReal(x).value_or(0);
        const double n = platform::parseReal(y).value_or(0);
        box = {std::min(box[0], e), std::min(box[1], n), std::max(box[2], e), std::max(box[3], n)};
    };
    for (const std::string& v : l.Polilinee) {
        const auto f = campi(v);
        // Field 3 is the polyline's number, and vertices of one polyline stand together. A new
        // contour is counted where the number changes: 1,1,1,1,2,2,2 gives 2.
        if (std::string(f[3]) != ultimo)
            ++contorni;
        ultimo = f[3];
        includi(f[0], f[1]);
    }
    for (const std::string& v : l.Punti)
        includi(campi(v)[0], campi(v)[1]);
    for (const std::string& v : l.Testi)
        includi(campi(v)[0], campi(v)[1]);
    for (const std::string& v : l.Linee) {
        // A line has two ends of three fields each, so the second x and y are fields 3 and 4; the
        // heights in 2 and 5 are left out of the box.
        const auto f = campi(v);
        includi(f[0], f[1]);
        includi(f[3], f[4]);
    }
    uguale("contours", a.Contorni, contorni);
    uguale("lines", a.Linee, l.Linee.size());
    uguale("points", a.Punti, l.Punti.size());
    uguale("vertices", a.Vertici, l.Polilinee.size());
    if (a.Bbox) {
        for (std::size_t i = 0; i < 4; ++i) {
            // The lists carry three decimals, so an exact comparison with the expected values
            // would fail on rounding alone.
            if (std::fabs(box[i] - (*a.Bbox)[i]) > 0.01) {
                ADD_FAILURE() << nome << ": bbox[" << i << "] " << platform::formatFixed(box[i], 3) << ", expected "
                              << (*a.Bbox)[i];
                ok = false;
            }
        }
    }
    return ok;
}

// Every DXF and KML of the folder and every N/N.SHP.
void confrontaCartella(const fs::path& cartella)
{
    TClassDatum datum;
    int file = 0;
    int confrontati = 0;
    int diversi = 0;
    std::vector<fs::path> disegni;
    // Goes through the subfolders too. A folder that does not exist makes the iterator throw,
    // which fails the test instead of passing with nothing compared.
    for (const auto& e : fs::recursive_directory_iterator(cartella)) {
        if (!e.is_regular_file())
            continue;
        std::string ext = e.path().extension().string();
        for (char& c : ext)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // A shapefile counts only when it lies exactly one folder below the top; one at the top or
        // deeper down is passed over.
        const bool shp = ext == ".SHP" && e.path().parent_path().parent_path() == cartella;
        if (ext == ".DXF" || ext == ".KML" || shp)
            disegni.push_back(e.path());
    }
    // The order of a directory walk is not defined; sorting keeps the messages in the same order
    // from run to run.
    std::sort(disegni.begin(), disegni.end());
    for (const fs::path& d : disegni) {
        ++file;
        // A drawing without an expectation is counted but not imported, so the summary shows how
        // many still lack one.
        if (!fs::exists(d.string() + ".expect.json"))
            continue;
        ++confrontati;
        if (!confronta(cartella, d, datum))
            ++diversi;
    }
    std::cout << "drawings: " << file << " files, " << confrontati << " compared, " << diversi << " mismatches\n";
}

TEST(Disegni, OwnSamplesImportAsExpected)
{
    confrontaCartella(fs::path(VELKOR_SOURCE_DIR) / "tests/jobs/data/disegni");
}

TEST(Disegni, ExtraSamplesFolder)
{
    const char* d = std::getenv("VELKOR_DRAWING_SAMPLES");
    // An empty value is treated like an unset one.
    if (!d || !*d)
        GTEST_SKIP() << "VELKOR_DRAWING_SAMPLES is not set";
    confrontaCartella(d);
}

// ---- the import DXF reader

TEST(DisegniDXF, EntitiesOfTheR12SampleAsEzdxfWroteThem)
{
    ListeDisegno l;
    ASSERT_TRUE(VKCreaListeDXF(fs::path(VELKOR_SOURCE_DIR) / "tests/jobs/data/disegni/campo_r12.dxf", l));
    // Start and end of the line, x, y and height each, with three decimals; an absent height reads
    // as 0.
    EXPECT_EQ(l.Linee, std::vector<std::string>{"10.000|20.000|0.000|30.000|40.000|0.000"});
    EXPECT_EQ(l.Punti, (std::vector<std::string>{"5.000|6.000|7.000", "50.000|60.000|0.000"}));
    // The list separator of the text cannot break the fields.
    EXPECT_EQ(l.Testi, std::vector<std::string>{"1.000|2.000|0.000|WELL/1"});
    // The first polyline is closed, so its three vertices give four entries, the last equal to the
    // first. The second is open and keeps its three. The last field numbers them from 1.
    EXPECT_EQ(l.Polilinee, (std::vector<std::string>{"100.000|100.000|0.000|1", "200.000|100.000|0.000|1",
                                                     "150.000|180.000|0.000|1", "100.000|100.000|0.000|1",
                                                     "300.000|300.000|0.000|2", "310.000|300.000|0.000|2",
                                                     "320.000|310.000|0.000|2"}));
}

TEST(DisegniDXF, ReadingRules)
{
    const auto linea = std::initializer_list<std::pair<const char*, const char*>>{};
    (void)linea;
    struct Caso {
        const char* nome;
        std::string testo;
        std::vector<std::string> punti, linee, polilinee;
    };
    // A header section, whose own 70 belongs to no entity, then the start of ENTITIES. The row
    // without an ENTITIES section is the one that does not use it.
    const std::string inizio = dxf({{"0", "SECTION"}, {"2", "HEADER"}, {"9", "$X"}, {"70", "1"}, {"0", "ENDSEC"},
                                    {"0", "SECTION"}, {"2", "ENTITIES"}});
    // An entity is stored when the next code 0 arrives, which is why a missing ENDSEC loses the
    // last one. In the POLYLINE row the 70 stands on a vertex and still closes the polyline; its
    // value 3 contains bit 1, the closed flag. In the closed LWPOLYLINE, code 38 gives the height
    // 5 to each vertex.
    const std::vector<Caso> casi = {
        {"ENDSEC keeps the last entity", inizio + dxf({{"0", "POINT"}, {" 10", " 1.5 "}, {"20", "2"}, {"0", "ENDSEC"}}),
         {"1.500|2.000|0.000"}, {}, {}},
        {"no ENDSEC loses the last entity", inizio + dxf({{"0", "POINT"}, {"10", "1"}, {"20", "2"}}), {}, {}, {}},
        {"values that are not numbers read as 0", inizio + dxf({{"0", "LINE"}, {"10", "x"}, {"11", ""}, {"21", "4"},
                                                                {"0", "ENDSEC"}}),
         {}, {"0.000|0.000|0.000|0.000|4.000|0.000"}, {}},
        {"no ENTITIES section gives nothing", dxf({{"0", "SECTION"}, {"2", "BLOCKS"}, {"0", "POINT"}, {"10", "1"},
                                                   {"0", "ENDSEC"}, {"0", "EOF"}}),
         {}, {}, {}},
        {"a 70 before the polyline closes the next one",
         inizio + dxf({{"0", "POLYLINE"}, {"0", "VERTEX"}, {"10", "1"}, {"0", "VERTEX"}, {"10", "2"}, {"70", "3"},
                       {"0", "SEQEND"}, {"0", "ENDSEC"}}),
         {}, {}, {"1.000|0.000|0.000|1", "2.000|0.000|0.000|1", "1.000|0.000|0.000|1"}},
        {"a closed LWPOLYLINE", inizio + dxf({{"0", "LWPOLYLINE"}, {"90", "3"}, {"70", "1"}, {"38", "5"}, {"10", "1"},
                                               {"20", "2"}, {"10", "3"}, {"20", "4"}, {"10", "5"}, {"20", "6"},
                                               {"0", "ENDSEC"}}),
         {}, {}, {"1.000|2.000|5.000|1", "3.000|4.000|5.000|1", "5.000|6.000|5.000|1", "1.000|2.000|5.000|1"}},
        {"an open LWPOLYLINE flags nothing else closed",
         inizio + dxf({{"0", "LWPOLYLINE"}, {"70", "0"}, {"10", "1"}, {"20", "2"}, {"0", "POLYLINE"}, {"0", "VERTEX"},
                       {"10", "9"}, {"0", "SEQEND"}, {"0", "ENDSEC"}}),
         {}, {}, {"1.000|2.000|0.000|1", "9.000|0.000|0.000|2"}},
    };
    for (const Caso& c : casi) {
        // New lists for each row, so that the polyline numbers start from 1 again.
        ListeDisegno l;
        VKCreaListeDXFTesto(c.testo, l);
        EXPECT_EQ(l.Punti, c.punti) << c.nome;
        EXPECT_EQ(l.Linee, c.linee) << c.nome;
        EXPECT_EQ(l.Polilinee, c.polilinee) << c.nome;
    }
}

TEST(DisegniDXF, BinaryAndMissingFilesAreRefused)
{
    CartellaTemp t;
    const char binario[] = "AutoCAD Binary DXF\r\n\x1a\0\0\0";
    // The length is passed because the text holds zero bytes, at which a plain char pointer would
    // end. The -1 drops the terminator the compiler adds.
    scrivi(t.path() / "bin.dxf", std::string(binario, sizeof binario - 1));
    ListeDisegno l;
    EXPECT_FALSE(VKCreaListeDXF(t.path() / "bin.dxf", l));
    EXPECT_NE(l.Errore.find("binary"), std::string::npos);
    ListeDisegno m;
    EXPECT_FALSE(VKCreaListeDXF(t.path() / "none.dxf", m));
    // No reason is given for a missing file. That is how a caller can tell it from a file that was
    // found and refused.
    EXPECT_TRUE(m.Errore.empty());
}

// ---- KML

TEST(DisegniKML, LayoutsGiveTheSameRing)
{
    TClassDatum datum;
    const GeoInPiano conv = conversioneUtm(datum, 32);
    // Reads one text into new lists, so each layout gets ring number 1 and can be compared entry
    // by entry.
    auto vertici = [&](const std::string& testo) {
        ListeDisegno l;
        VKCreaListeKMLTesto(testo, conv, l);
        return l.Polilinee;
    };
    // The reading rules' own layout: k tuples on a line, the closing one last.
    const auto atteso = vertici("<Polygon>\n<coordinates>\n11,45,0 11.1,45,0 11.1,45.1,0 11,45,0\n</coordinates>\n"
                                "</POLYGON>\n");
    // Must stop the test on failure, since front() and back() below are undefined on an empty
    // list.
    ASSERT_EQ(atteso.size(), 4u);
    EXPECT_EQ(atteso.front(), atteso.back());
    EXPECT_TRUE(atteso.front().ends_with("|0.000|1"));
    // Each text differs from the first in one or more ways: line breaks, tabs, a missing height,
    // the case of the tags, no closing tuple. The result must be the same four entries, so the
    // reader closes an open ring itself and takes a missing height as 0.
    const std::vector<std::pair<const char*, std::string>> altri = {
        {"Google Earth: one tuple a line with a trailing blank",
         "<Polygon>\n <coordinates>\n  11,45,0 \n  11.1,45,0 \n  11.1,45.1,0 \n  11,45,0 \n </coordinates>\n</Polygon>"},
        {"on the coordinates line, tabs and several blanks",
         "<Polygon><outerBoundaryIs><LinearRing><coordinates>11,45\t11.1,45,0   11.1,45.1\n11,45</coordinates>"
         "</LinearRing></outerBoundaryIs></Polygon>"},
        {"without the closing tuple", "<polygon>\n<coordinates>11,45 11.1,45 11.1,45.1</coordinates></polygon>"},
    };
    for (const auto& [nome, testo] : altri)
        EXPECT_EQ(vertici(testo), atteso) << nome;
}

TEST(DisegniKML, RingsApartAndOnlyInsidePolygons)
{
    TClassDatum datum;
    const GeoInPiano conv = conversioneUtm(datum, 32);
    ListeDisegno l;
    // An entry numbered 4 is already there. The new rings must go on with 5 and 6, or they would
    // run together with older polylines.
    l.Polilinee.push_back("0.000|0.000|0.000|4");
    VKCreaListeKMLTesto("<LineString><coordinates>11,45 12,46</coordinates></LineString>\n"
                        "<Polygon><outerBoundaryIs><coordinates>11,45 11.1,45 11.1,45.1</coordinates></outerBoundaryIs>"
                        "<innerBoundaryIs><coordinates>11.05,45.05 11.06,45.05 11.06,45.06 bad,tuple 200,45"
                        "</coordinates></innerBoundaryIs></Polygon>",
                        conv, l);
    // The old entry, then two rings of three vertices plus the closing one. The LineString adds
    // nothing, and in the inner ring both "bad,tuple" and the longitude 200 are left out without
    // losing the rest.
    ASSERT_EQ(l.Polilinee.size(), 1u + 4 + 4);
    for (std::size_t i = 1; i <= 4; ++i)
        EXPECT_TRUE(l.Polilinee[i].ends_with("|5")) << l.Polilinee[i];
    for (std::size_t i = 5; i <= 8; ++i)
        EXPECT_TRUE(l.Polilinee[i].ends_with("|6")) << l.Polilinee[i];
}

// ---- the tracing reader and the job's drawing group

TEST(DisegniTracciamento, EntriesOfOneDrawing)
{
    // Three points with a line between the second and the third, then a text holding both '|' and
    // '='. The point with 99 stands in OBJECTS and must not be read.
    const std::string testo = dxf({{"0", "SECTION"}, {"2", "ENTITIES"},   {"0", "POINT"},  {"10", "1.25"},
                                   {"20", "2"},      {"0", "POINT"},      {"10", "3"},     {"0", "LINE"},
                                   {"11", "7"},      {"0", "POINT"},      {"10", "4"},     {"0", "TEXT"},
                                   {"1", "a|b=c"},   {"0", "ENDSEC"},     {"0", "SECTION"}, {"2", "OBJECTS"},
                                   {"0", "POINT"},   {"10", "99"},        {"0", "ENDSEC"}});
    VociDXFJob a;
    // Goes in as the last polyline number used and comes out as the new last one.
    int n = 3;
    LeggiDXFTracciamentoTesto(testo, "G_1_A_X", "A", n, a);
    // Values are kept as written in the file, 1.25 and not 1.250, and absent codes become 0. The
    // drawing's name and letter come first.
    EXPECT_EQ(a.Punti, (std::vector<std::string>{"G_1_A_X|A|1.25|2|0", "G_1_A_X|A|3|0|0", "G_1_A_X|A|4|0|0"}));
    EXPECT_EQ(a.Linee, std::vector<std::string>{"G_1_A_X|A|0|0|0|7|0|0"});
    // The '|' is replaced because it parts the fields of an entry, and '=' becomes '-'.
    EXPECT_EQ(a.Testi, std::vector<std::string>{"G_1_A_X|A|0|0|0|a/b-c"});
    EXPECT_EQ(n, 3);
    // A road drawing: points become vertices, a point after another entity
    // starts a new polyline.
    VociDXFJob c;
    LeggiDXFTracciamentoTesto(testo, "G_1_C_X", "C", n, c);
    EXPECT_TRUE(c.Punti.empty());
    // The first two points follow each other and share number 4, the one after 3. The line breaks
    // the run, so the third point gets 5.
    EXPECT_EQ(c.Polilinee, (std::vector<std::string>{"G_1_C_X|C|1.25|2|0|4", "G_1_C_X|C|3|0|0|4",
                                                     "G_1_C_X|C|4|0|0|5"}));
    EXPECT_EQ(n, 5);
}

TEST(DisegniTracciamento, NameRule)
{
    // Four parts joined by underscores, with A, B or C as the third. B goes with TRK, A and C with
    // DXF, and the extension may be in small letters.
    for (const char* buono : {"PLOT1_03_A_X.DXF", "PLOT1_03_B_X.TRK", "PLOT2_01_C_Y.dxf", "a_b_B_d.trk"})
        EXPECT_TRUE(CorreggiListaDXF(buono)) << buono;
    // In turn: B with DXF, three parts, five parts, a dot inside the name, a blank part, a '|'
    // that would break the list entries, an unknown letter, and a wrong extension.
    for (const char* cattivo : {"PLOT1_03_B_X.DXF", "PLOT1_03_A.DXF", "PLOT1_0_3_A_X.DXF", "PLOT1.1_03_A_X.DXF",
                                "P_ _A_X.DXF", "P_1_A_X|.DXF", "P_1_D_X.DXF", "P_1_A_X.KML"})
        EXPECT_FALSE(CorreggiListaDXF(cattivo)) << cattivo;
}

TEST(DisegniTracciamento, TheJobTakesItsGroup)
{
    CartellaTemp t;
    // A closed polyline with three vertices, so each drawing made from it adds four entries.
    const std::string punto = dxf({{"0", "SECTION"}, {"2", "ENTITIES"}, {"0", "POLYLINE"}, {"70", "1"},
                                   {"0", "VERTEX"}, {"10", "1"}, {"0", "VERTEX"}, {"10", "2"}, {"0", "VERTEX"},
                                   {"20", "3"}, {"0", "SEQEND"}, {"0", "ENDSEC"}});
    scrivi(t.path() / "F7_1_A_X.DXF", punto);
    scrivi(t.path() / "F7_1_C_X.DXF", punto);
    // Has only three parts and breaks the name rule; the F8 file below keeps the rule but belongs
    // to another group. Neither may appear in the job's list.
    scrivi(t.path() / "F7_1_A.DXF", punto);
    scrivi(t.path() / "F8_1_A_X.DXF", punto);
    TWork w;
    // The group is what stands before the first underscore, F7. The rest of the job's name does
    // not occur in the drawings.
    w.Nome = "F7_24030514_1";
    TPunti registrato;
    registrato.Est = 5;
    registrato.Nota = "F7_1_A_X";
    w.LPunti.push_back(registrato);
    TPunti nuovo;
    nuovo.Est = 6;
    // Pieces are written in the ANSI code page.
    scrivi(t.path() / "F7_1_B_0503241.TRK",
           platform::encodeText("[INFO]\r\nDESCRIPT=x\r\n[DRAW_DXF]\r\nPOLYLINE=F7_B_0503241_1|B|1|2|0|7\r\nPOLYLINE=F7_B_0503241_1|B|3|4|0|7\r\n"
           "PT=" + Punto2Stringa(registrato) + "\r\nPT=" + Punto2Stringa(nuovo) + "\r\n",
                               platform::TextEncoding::Ansi));
    ContestoDisegni c;
    c.DirDXF = t.path();
    VKAggiungiDatiDXF(w, c);
    EXPECT_EQ(w.DXFDrawList, (std::vector<std::string>{"F7_1_A_X|A", "F7_1_B_0503241|B", "F7_1_C_X|C"}));
    EXPECT_EQ(w.DXFTracciamento, 1);
    EXPECT_EQ(w.DXFStrade, 1);
    // Closed polylines repeat their first vertex; numbers go on across drawings.
    ASSERT_EQ(w.DXFVertexPolylineList.size(), 4u + 2 + 4);
    // The numbers are given anew while loading: the first drawing gets 1, the piece changes from
    // its own 7 to 2, and the C drawing gets 3.
    EXPECT_EQ(w.DXFVertexPolylineList[0], "F7_1_A_X|A|1|0|0|1");
    EXPECT_EQ(w.DXFVertexPolylineList[3], "F7_1_A_X|A|1|0|0|1");
    EXPECT_EQ(w.DXFVertexPolylineList[4], "F7_B_0503241_1|B|1|2|0|2");
    EXPECT_EQ(w.DXFVertexPolylineList[9], "F7_1_C_X|C|1|0|0|3");
    // The piece's point already recorded is not added again.
    EXPECT_EQ(w.DXFTraccList, std::vector<std::string>{Punto2Stringa(nuovo)});
    // A drawing already held adds nothing; nothing while a trace runs.
    EXPECT_FALSE(VKElaboraDatiDXF(w, "F7_1_A_X", c));
    w.DXFTracciamento = 2;
    // A copy under a name not yet held. The file exists and the name is valid, so the refusal can
    // only come from the running trace.
    fs::copy_file(t.path() / "F7_1_A_X.DXF", t.path() / "F7_2_A_X.DXF");
    EXPECT_FALSE(VKElaboraDatiDXF(w, "F7_2_A_X", c));
}

// ---- into the job

TEST(DisegniImport, Mode7ListsAndOtherModesMapObjects)
{
    const fs::path dir = fs::path(VELKOR_SOURCE_DIR) / "tests/jobs/data/disegni";
    ContestoDisegni c;
    c.DirDXF = dir;
    TWork w;
    w.Modalita = 7;
    VKCaricaContornoDXF(w, "campo_r12.dxf", c);
    // The two empty fields stand where tracing entries have the drawing's name and letter, so both
    // kinds have the same layout.
    EXPECT_EQ(w.DXFLineList, std::vector<std::string>{"||10.000|20.000|0.000|30.000|40.000|0.000"});
    EXPECT_EQ(w.DXFVertexPolylineList.size(), 7u);
    EXPECT_EQ(w.DXFTextList.size(), 1u);
    EXPECT_EQ(w.DXFPointList.size(), 2u);

    TViewPorta vista;
    c.Vista = &vista;
    TWork q;
    q.Modalita = 4;
    std::vector<std::string> messaggi;
    c.Messaggio = [&messaggi](const std::string& m) { messaggi.push_back(m); };
    TClassDatum datum;
    c.Conv = conversioneUtm(datum, 32);
    // The shapefile brings a message about its datum, but it is still imported: its nine vertices
    // are counted below.
    VKCaricaContornoDXF(q, "CAMPOGB.SHP", c);
    ASSERT_EQ(messaggi.size(), 1u);
    EXPECT_NE(messaggi[0].find("Monte Mario"), std::string::npos) << messaggi[0];
    VKCaricaContornoDXF(q, "campo_r12.dxf", c);
    vista.VKElGr.Leggi([](const auto& l) {
        // Nine vertices from the shapefile and seven from the DXF: the second import adds to the
        // map and does not replace the first.
        EXPECT_EQ(l.LPolygon.size(), 9u + 7u);
        std::size_t linee = 0, punti = 0, testi = 0;
        for (const auto& o : l.LOgg) {
            linee += o.Tipo == "DXF_LINE";
            punti += o.Tipo == "DXF_POINT";
            testi += o.Tipo == "DXF_TEXT";
        }
        EXPECT_EQ(linee, 1u);
        EXPECT_EQ(punti, 2u);
        EXPECT_EQ(testi, 1u);
    });
    // Names that leave the drawing folder are not read.
    TWork r;
    r.Modalita = 7;
    // From this subfolder, "../campo_r12.dxf" leads to a file that exists and was read above, so
    // the empty result comes from the name.
    c.DirDXF = dir / "CAMPOGEO";
    VKCaricaContornoDXF(r, "../campo_r12.dxf", c);
    EXPECT_TRUE(r.DXFVertexPolylineList.empty());
}

TEST(DisegniImport, ReferencePassesFromLinesAndFromAnotherJob)
{
    CartellaTemp t;
    scrivi(t.path() / "linee.dxf", dxf({{"0", "SECTION"}, {"2", "ENTITIES"}, {"0", "LINE"}, {"10", "1"}, {"20", "2"},
                                        {"11", "3"}, {"21", "4"}, {"0", "LINE"}, {"10", "5"}, {"20", "6"}, {"11", "7"},
                                        {"21", "8"}, {"0", "ENDSEC"}}));
    ContestoDisegni c;
    c.DirDXF = t.path();
    TWork w;
    w.Modalita = 2;
    VKCaricaLineeDXF(w, "linee.dxf", c);
    ASSERT_EQ(w.LFile.size(), 2u);
    // The first line in the file gives both reference points: A at its start (1, 2), B at its end
    // (3, 4). The second line does not change them.
    EXPECT_EQ(w.ModPtA.Est, 1);
    EXPECT_EQ(w.ModPtB.Nord, 4);
    // Each pass went in at the front.
    EXPECT_EQ(w.LFile[0].Num, 2);
    EXPECT_EQ(w.LFile[1].Num, 1);
    EXPECT_EQ(w.LFile[1].PT2.Est, 3);

    // The byte that parts the fields of a PT line. Written as one raw byte, since the file is in
    // the ANSI code page and not in UTF-8.
    const std::string s = "\xA7";
    scrivi(t.path() / "altro.VKW", "[POINTS]\r\nPT=10" + s + "10" + s + "0" + s + "x" + s + "PASS_START\r\nPT=20" + s +
                                       "10" + s + "0" + s + "x" + s + "\r\nPT=30" + s + "10" + s + "0\r\nPT=40" + s +
                                       "10" + s + "0" + s + "x" + s + "PASS_END\r\n[OTHER]\r\n");
    TWork v;
    VKCaricaLineeDXF(v, "altro.vkw", c);
    // Four points in one pass give three lines, each from a point to the next: 10 to 20, 20 to 30
    // and 30 to 40. The third point has fewer fields and still counts.
    ASSERT_EQ(v.LFile.size(), 3u);
    EXPECT_EQ(v.ModPtA.Est, 10);
    EXPECT_EQ(v.ModPtB.Est, 20);
    EXPECT_TRUE(v.LstPPali.empty()); // piles only in the pile-row modes

    // In the pile-row modes the B end of line N is pile N of row N, in
    // file order; a drawing's points are the piles of row 0.
    TWork p;
    p.Modalita = 6;
    VKCaricaLineeDXF(p, "altro.vkw", c);
    ASSERT_EQ(p.LstPPali.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(p.LstPPali[i].Fila, static_cast<int>(i) + 1);
        EXPECT_EQ(p.LstPPali[i].Palo, static_cast<int>(i) + 1);
        // The B ends of those lines, 20, 30 and 40. The first point, 10, is only a start and gives
        // no pile.
        EXPECT_EQ(p.LstPPali[i].Est, 20.0 + 10.0 * static_cast<double>(i));
        EXPECT_EQ(p.LstPPali[i].DistAP, 0.0);
    }
    scrivi(t.path() / "punti.dxf", dxf({{"0", "SECTION"}, {"2", "ENTITIES"}, {"0", "POINT"}, {"10", "9"}, {"20", "9"},
                                        {"30", "1.5"}, {"0", "POINT"}, {"10", "1"}, {"20", "1"}, {"0", "LINE"},
                                        {"10", "1"}, {"20", "2"}, {"11", "3"}, {"21", "4"}, {"0", "ENDSEC"}}));
    TWork q;
    q.Modalita = 8;
    VKCaricaLineeDXF(q, "punti.dxf", c);
    EXPECT_EQ(q.LFile.size(), 1u);
    ASSERT_EQ(q.LstPPali.size(), 2u);
    // The point (1, 1) lies nearer to A at (1, 2) than (9, 9) does, so sorting would have put it
    // first.
    EXPECT_EQ(q.LstPPali[0].Est, 9.0); // not sorted by the distance from A
    EXPECT_EQ(q.LstPPali[0].Quota, 1.5);
    EXPECT_EQ(q.LstPPali[1].Palo, 2);
    EXPECT_EQ(q.LstPPali[1].Fila, 0);
}

} // namespace
} // namespace velkor
