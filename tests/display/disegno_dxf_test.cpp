// labels: map layers
#include "display/disegno_dxf.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "display/agg_canvas.h"
#include "display/image_files.h"
#include "jobs/dxf_lavoro.h"
#include "support/banco_livello.h"
#include "support/output_dir.h"

using namespace velkor;

namespace {

constexpr std::uint32_t kGrigio = 0x808080;
constexpr std::uint32_t kRosso = 0x0000FF;

struct Dxf : ::testing::Test {
    Dxf() { w.Modalita = 7; }
    void Disegna()
    {
        b.rec->clear();
        layer.VKModAutocadDisegnaILDXF(*b.s, w, b.c, imp);
    }
    Extent Estensione() const { return LeggiEstensioneLavoro(w); }

    test::BancoLivello b{0.0, 0.0, 100.0};
    TWork w;
    TrattiDXF tratti;
    DisegnoDXF layer{tratti};
    ImpostazioniDXF imp;
};

TEST_F(Dxf, EntitiesAreDrawnByKindAndRoadsOnlyWhenShown)
{
    w.DXFLineList = {"D_1_A_X|A|10|10|0|20|10|0", "D_1_C_X|C|10|30|0|20|30|0"};
    w.DXFPointList = {"D_1_A_X|A|40|40|0"};
    w.DXFTextList = {"D_1_A_X|A|60|60|0|Gate"};
    w.DXFVertexPolylineList = {"D_1_C_X|C|70|10|0|1", "D_1_C_X|C|80|10|0|1"};
    for (const int strade : {0, 1}) {
        SCOPED_TRACE(strade);
        w.DXFStrade = strade;
        Disegna();
        // One grey line; the road line only with roads shown.
        EXPECT_EQ(b.DiColore("line", kGrigio).size(), strade == 1 ? 2u : 1u);
        EXPECT_EQ(b.DiColore("line", kRosso).size(), strade == 1 ? 1u : 0u);
        // The point's cross: two lines of 8 m across.
        const auto neri = b.DiColore("line", 0x000000);
        ASSERT_EQ(neri.size(), 2u);
        EXPECT_NEAR(neri[0].args[0], b.Px(36.0), 1.0);
        EXPECT_NEAR(neri[0].args[1], b.Py(36.0), 1.0);
        const auto testi = b.Di("text");
        ASSERT_EQ(testi.size(), 1u);
        EXPECT_EQ(testi[0].text, "Gate");
        EXPECT_NEAR(testi[0].args[0], b.Px(60.0), 1.0);
        // Roads widen the extent only while shown.
        const Extent e = Estensione();
        EXPECT_DOUBLE_EQ(e.MinX, 10.0);
        EXPECT_DOUBLE_EQ(e.MaxX, strade == 1 ? 80.0 : 60.0);
        EXPECT_DOUBLE_EQ(e.MinY, 10.0);
        EXPECT_DOUBLE_EQ(e.MaxY, 60.0);
    }
}

TEST_F(Dxf, PolylinesAreNeverJoinedAndOneVertexDrawsNothing)
{
    w.DXFVertexPolylineList = {"D|A|10|10|0|1", "D|A|20|10|0|1", "D|A|30|50|0|2",
                               "D|A|40|50|0|2", "D|A|45|55|0|2", "D|A|90|90|0|3"};
    Disegna();
    const auto linee = b.DiColore("line", 0x000000);
    ASSERT_EQ(linee.size(), 3u);
    for (const RecordedCall& l : linee)
        EXPECT_FALSE(l.args[0] == b.Px(20.0) && l.args[2] == b.Px(30.0)) << "joined";
    // The lone vertex does not count for the extent either.
    EXPECT_DOUBLE_EQ(Estensione().MaxX, 50.0);
}

TEST_F(Dxf, TracedStripsPerPieceWithTheirSections)
{
    // Points: East § North § height § heading (gon) § piece § ... § sections (field 12).
    const auto pt = [](double e, double n, const char* pezzo, const char* sez) {
        return std::to_string(e) + "§" + std::to_string(n) + "§0§0§" + pezzo + "§§§§§§§" + sez;
    };
    w.Campitor.LargSezStr = "2#2";
    w.DXFTraccList = {pt(50, 10, "P1", "-2;0#0;2"), pt(50, 20, "P1", "-2;0#0;2"), pt(50, 30, "P2", "-2;0#0;2"),
                      pt(50, 40, "P2", ""), pt(50, 50, "P2", "0;2")};
    Disegna();
    // Pairs P1 (2 sections), P2 30->40 (2 sections), P2 40->50 (none: the
    // first point has no section string); 20->30 changes piece.
    EXPECT_EQ(b.Di("polygon").size(), 4u);
    EXPECT_EQ(b.DiColore("line", 0x000000).size(), 3u);
    // Heading 0 gon is north: the sections lie east and west of the line.
    const Extent e = Estensione();
    EXPECT_DOUBLE_EQ(e.MinX, 48.0);
    EXPECT_DOUBLE_EQ(e.MaxX, 52.0);
}

TEST_F(Dxf, ExtentFollowsTheTracedPolylineAndTheWorkingPoint)
{
    w.DXFLineList = {"D|A|0|0|0|5|5|0"};
    w.DXFVertexPolylineList = {"D|A|10|10|0|1", "D|A|20|10|0|1", "D|A|60|70|0|2", "D|A|65|80|0|2"};
    // Nothing at all: the working point (50, 50).
    TWork vuoto;
    layer.VKModAutocadDisegnaILDXF(*b.s, vuoto, b.c, imp);
    EXPECT_EQ(LeggiEstensioneLavoro(vuoto), Extent::Punto(50.0, 50.0));
    w.DXFTracciamento = 2;
    w.DXFNomeTracc = "D|2";
    Disegna();
    EXPECT_EQ(Estensione(), (Extent{50.0, 50.0, 65.0, 80.0}));
    // A trace that is not found shrinks the extent to the working point.
    w.DXFNomeTracc = "D|9";
    Disegna();
    EXPECT_EQ(Estensione(), Extent::Punto(50.0, 50.0));
}

TEST_F(Dxf, TurnedViewDrawsTurnedAndKeepsThePlaneExtent)
{
    w.DXFLineList = {"D|A|50|60|0|50|70|0"};
    b.Ruota(0.0);  // east up: a point north of the origin lies to the left
    Disegna();
    const auto l = b.DiColore("line", kGrigio);
    ASSERT_EQ(l.size(), 1u);
    // North 10 m of the work point -> x = -10 in the turned frame.
    EXPECT_NEAR(l[0].args[0], b.Px(-10.0), 1.0);
    EXPECT_NEAR(l[0].args[1], b.Py(0.0), 1.0);
    EXPECT_EQ(Estensione(), (Extent{50.0, 50.0, 50.0, 70.0}));
}

// A drawing written by ezdxf (tests/jobs/data/disegni/genera.py), imported
// into the job as the terminal does: the layer's extent is ezdxf's own
// bounding box of it, and while its POLYLINE is traced, that polyline's.
std::array<double, 4> scatolaEzdxf(const std::string& json, const char* chiave)
{
    const std::string num = R"(\s*(-?[\d.eE+-]+)\s*)";
    std::smatch m;
    const std::regex re(std::string("\"") + chiave + "\"\\s*:\\s*\\[" + num + "," + num + "," + num + "," + num + "\\]");
    if (!std::regex_search(json, m, re)) {
        ADD_FAILURE() << "no " << chiave << " in the sample's expect.json";
        return {};
    }
    return {std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])};
}

TEST_F(Dxf, ExtentOfAnImportedDrawingIsEzdxfsBoundingBox)
{
    const std::filesystem::path dir = std::filesystem::path(VELKOR_SOURCE_DIR) / "tests/jobs/data/disegni";
    std::ifstream f(dir / "estensione.dxf.expect.json");
    std::stringstream json;
    json << f.rdbuf();
    const auto tutto = scatolaEzdxf(json.str(), "bbox");
    const auto traccia = scatolaEzdxf(json.str(), "traced");
    ContestoDisegni cd;
    cd.DirDXF = dir;
    VKCaricaContornoDXF(w, "estensione.dxf", cd);
    ASSERT_EQ(w.DXFLineList.size(), 2u);
    ASSERT_EQ(w.DXFPointList.size(), 2u);
    ASSERT_EQ(w.DXFTextList.size(), 2u);
    ASSERT_EQ(w.DXFVertexPolylineList.size(), 6u);
    const auto uguale = [](const Extent& e, const std::array<double, 4>& a) {
        EXPECT_NEAR(e.MinX, a[0], 1e-3);
        EXPECT_NEAR(e.MinY, a[1], 1e-3);
        EXPECT_NEAR(e.MaxX, a[2], 1e-3);
        EXPECT_NEAR(e.MaxY, a[3], 1e-3);
    };
    // The working point (50, 50) lies inside: the job's extent is the box.
    Disegna();
    ASSERT_TRUE(layer.EstensioneDisegno().has_value());
    uguale(*layer.EstensioneDisegno(), tutto);
    uguale(Estensione(), tutto);
    // The POLYLINE is the drawing's second polyline; the job names it by the
    // name and number of its entries.
    const std::string& ultimo = w.DXFVertexPolylineList.back();
    w.DXFTracciamento = 2;
    w.DXFNomeTracc = ultimo.substr(0, ultimo.find('|')) + "|" + ultimo.substr(ultimo.rfind('|') + 1);
    Disegna();
    ASSERT_TRUE(layer.EstensioneDisegno().has_value());
    uguale(*layer.EstensioneDisegno(), traccia);
    // Turned, the extent stays in plane metres.
    w.DXFTracciamento = 0;
    b.Ruota(0.7);
    Disegna();
    uguale(*layer.EstensioneDisegno(), tutto);
}

TEST_F(Dxf, ListsAreReadOnceAndOnlyWhatIsInViewIsDrawn)
{
    for (int i = 0; i < 2000; ++i)
        w.DXFLineList.push_back("D|A|" + std::to_string(i * 50) + "|5|0|" + std::to_string(i * 50 + 10) + "|5|0");
    Disegna();
    Disegna();
    EXPECT_EQ(layer.Letture(), 1u);
    // 100 m in view plus the guard band: a handful of lines, not 2000.
    EXPECT_LT(b.DiColore("line", kGrigio).size(), 20u);
    EXPECT_GE(b.DiColore("line", kGrigio).size(), 2u);
    EXPECT_DOUBLE_EQ(Estensione().MaxX, 1999 * 50 + 10);
    w.DXFLineList.pop_back();
    Disegna();
    EXPECT_EQ(layer.Letture(), 2u);
    EXPECT_DOUBLE_EQ(Estensione().MaxX, 1998 * 50 + 10);
}

} // namespace

namespace {

// The drawing over a job, north up in the whole-job view: from the cached
// tiles and drawn straight, the pictures agree (and go to
// VELKOR_TEST_OUTPUT for a person to look at).
Image32 quadroDXF(TWork& w, bool tessere)
{
    TViewPorta vp;
    vp.ImpostaDimensioniClient(800, 600);
    vp.Zoom_Type = ZT_Job;
    vp.Zoom_Job_Larg = 5.0;
    DrawSurface s(vp, std::make_unique<AggCanvas>());
    s.BmpXVG().resize(800, 600);
    TrattiDXF tratti;
    DisegnoDXF dxf(tratti);
    dxf.UsaTessere(tessere);
    if (dxf.Tessere() != nullptr)
        dxf.Tessere()->ImpostaFetta(std::chrono::seconds(10));
    TLivelliScena l = LivelliPredefiniti();
    l.VKModAutocadDisegnaILDXF = [&](DrawSurface& sf, const ContestoScena& c) {
        dxf.VKModAutocadDisegnaILDXF(sf, *c.Dati->Work, c, ImpostazioniDXF{});
    };
    ScenaMappa scena(vp, l);
    scena.AllineaVista(true);
    TDatiScena d;
    d.Work = &w;
    d.Pos.Pos_LavEst = 1000.0;
    d.Pos.Pos_LavNord = 2000.0;
    d.Pos.Pos_Direz = 1.0;
    // The first frame writes the extent, the second zooms on it.
    for (int i = 0; i < 3; ++i) {
        s.InizioFrame();
        if (s.Attacca())
            s.VG().clearAll(0xFFFFFF);
        scena.Disegna(s, d);
    }
    if (tessere) {
        EXPECT_GT(dxf.Tessere()->UltimoDisegno().TessereMostrate, 0u);
    }
    return s.BmpXVG();
}

TEST(DxfTessere, CachedDrawingAgreesWithTheDrawingDrawnStraight)
{
    TWork w;
    w.Modalita = 7;
    w.Fase = 2;
    w.DXFStrade = 1;
    const auto num = [](double v) { return std::to_string(v); };
    for (int i = 0; i < 40; ++i) {
        const double x = 1000.0 + 5.0 * i;
        w.DXFLineList.push_back("D|A|" + num(x) + "|2000|0|" + num(x + 3) + "|2150|0");
        w.DXFPointList.push_back("D|A|" + num(x) + "|1990|0");
        w.DXFVertexPolylineList.push_back("D|C|" + num(x) + "|" + num(2160.0 + (i % 2) * 8) + "|0|1");
    }
    w.DXFTextList = {"D|A|1050|2100|0|Gate 1", "D|A|1150|2050|0|Well"};
    const Image32 a = quadroDXF(w, true);
    const Image32 b = quadroDXF(w, false);
    ASSERT_EQ(a.width(), b.width());
    int diversi = 0;
    int inchiostro = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const std::uint32_t p = a.pixel(x, y);
            const std::uint32_t q = b.pixel(x, y);
            inchiostro += q != 0xFFFFFFFFu ? 1 : 0;
            for (int sh = 0; sh < 24; sh += 8)
                if (std::abs(static_cast<int>((p >> sh) & 0xFF) - static_cast<int>((q >> sh) & 0xFF)) > 8) {
                    ++diversi;
                    break;
                }
        }
    EXPECT_GT(inchiostro, 2000);
    EXPECT_LT(diversi, a.width() * a.height() / 200);
    EXPECT_TRUE(writePng(a, test::outputDir() / "dxf_sul_lavoro.png"));
}

} // namespace
