// labels: map
#include "display/linee_guida.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "display/image_files.h"
#include "display/linee_contorno.h"
#include "display/recording_canvas.h"
#include "support/output_dir.h"

using namespace velkor;

namespace {

// The map panel of a 1024 x 768 window is (0, 0, 854, 678); one metre per
// pixel with the world box at the origin: the plane point (x, y) is the
// pixel (x, 677 - y).
struct Linee : ::testing::Test {
    Linee()
    {
        vp.ImpostaDimensioniClient(1024, 768);
        TParamGraf pg;
        pg.MaxX = 854;
        pg.MaxY = 678;
        pg.Rapporto = 1.0;
        vp.ImpostaPG_Disegno(pg);
        make();
        c.Work = &w;
        w.Modalita = 1;
    }
    void make()
    {
        auto canvas = std::make_unique<RecordingCanvas>();
        rec = canvas.get();
        s = std::make_unique<DrawSurface>(vp, std::move(canvas));
        s->BmpXVG().resize(1024, 768);
        s->InizioFrame();
    }
    void pass(int num, double x, std::uint8_t fatta)
    {
        TFile f;
        f.Num = num;
        f.PT1.Est = x;
        f.PT1.Nord = 100;
        f.PT2.Est = x;
        f.PT2.Nord = 500;
        f.Fatta = fatta;
        w.LFile.push_back(f);
    }
    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        for (const RecordedCall& t : rec->callsOf("text"))
            out.push_back(t.text);
        return out;
    }

    TViewPorta vp;
    RecordingCanvas* rec = nullptr;
    std::unique_ptr<DrawSurface> s;
    TWork w;
    ContestoScena c;
};

TEST_F(Linee, StraightPassesToDoAreDrawnDonePassesKeepTheirNumber)
{
    pass(1, 100, 1);
    pass(2, 200, 0);
    pass(3, 300, 0);
    VKModPTABDisegnaFile(*s, c, 0, 1);
    const auto lines = rec->callsOf("line");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].args[0], 200.0);
    EXPECT_EQ(lines[1].args[0], 300.0);
    for (const RecordedCall& l : lines) {
        EXPECT_EQ(l.state.lineColour, coloreWin(0x000000, 250));
        EXPECT_EQ(l.state.lineWidth, 1.0);
    }
    // Both ends in view: two numbers per pass, done or not.
    EXPECT_EQ(texts(), (std::vector<std::string>{"1", "1", "2", "2", "3", "3"}));
}

TEST_F(Linee, PassesToDoOffDrawsNumbersOnly)
{
    pass(1, 100, 0);
    VKModPTABDisegnaFile(*s, c, 1, 0);
    EXPECT_TRUE(rec->callsOf("line").empty());
    EXPECT_EQ(texts().size(), 2u);
}

TEST_F(Linee, NightSchemeDrawsWhiteLines)
{
    vp.CambiaColori([](ColoriVista& k) { applicaSchemaColori(1, k); });
    make();
    pass(1, 100, 0);
    VKModPTABDisegnaFile(*s, c, 0, 1);
    const auto lines = rec->callsOf("line");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].state.lineColour, coloreWin(0xFFFFFF, 250));
    EXPECT_EQ(rec->callsOf("text")[0].state.fillColour, coloreWin(0xFFFFFF, 150));
}

TEST_F(Linee, NoExtensionNoNumbers)
{
    pass(1, 100, 0);
    c.DimFileProlunga = 0;
    VKModPTABDisegnaFile(*s, c, 0, 1);
    EXPECT_EQ(rec->callsOf("line").size(), 1u);
    EXPECT_TRUE(texts().empty());
}

TEST_F(Linee, EmptyJobOrNoJobDrawsNothing)
{
    VKModPTABDisegnaFile(*s, c, 1, 1);
    c.Work = nullptr;
    VKModPTABDisegnaFile(*s, c, 1, 1);
    EXPECT_TRUE(rec->calls().empty());
}

TEST_F(Linee, EachStraightModeGoesToItsMember)
{
    pass(1, 100, 0);
    pass(2, 200, 1);
    // Straight AB, the DXF lines and the pile rows: the pass to do as a
    // line, the done one only by its number.
    for (const MembroModo m : {MembroModo::PTAB, MembroModo::Autocad, MembroModo::PiantaPali}) {
        rec->clear();
        c.Membro = m;
        DisegnaFileNord(*s, c, 0, 1);
        const auto lines = rec->callsOf("line");
        EXPECT_EQ(lines.size(), 1u) << static_cast<int>(m);
        EXPECT_EQ(texts(), (std::vector<std::string>{"1", "1", "2", "2"})) << static_cast<int>(m);
    }
}

TEST_F(Linee, CurvedAndFreePassesAreTheirPolylinesDonePassesGrey)
{
    w.Modalita = 2;
    const auto curva = [&](int num, double x, std::uint8_t fatta) {
        TFile f;
        f.Num = num;
        f.Fatta = fatta;
        for (const auto& [e, n] : std::vector<std::pair<double, double>>{{x, 100}, {x + 30, 300}, {x, 500}}) {
            TPunti p;
            p.Est = e;
            p.Nord = n;
            f.LPtPrg.push_back(p);
        }
        w.LFile.push_back(f);
    };
    curva(1, 100, 1);
    curva(2, 300, 0);
    TFile corta; // one point: nothing, no number
    corta.Num = 3;
    corta.LPtPrg.resize(1);
    w.LFile.push_back(corta);
    c.Membro = MembroModo::CurvAB;
    DisegnaFileNord(*s, c, 0, 1);
    auto lines = rec->callsOf("line");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].args[0], 300.0);
    EXPECT_EQ(lines[1].args[0], 330.0);
    EXPECT_EQ(lines[0].state.lineColour, coloreWin(0x000000, 250));
    // Inside the view: no number at the edges.
    EXPECT_TRUE(texts().empty());

    rec->clear();
    DisegnaFileNord(*s, c, 1, 1);
    lines = rec->callsOf("line");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].state.lineColour, coloreWin(kGrigioPassaFatta, 250));
    // Free passes are drawn the same way.
    w.Modalita = 4;
    c.Membro = MembroModo::FreeCont;
    rec->clear();
    DisegnaFileNord(*s, c, 1, 1);
    lines = rec->callsOf("line");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].state.lineColour, coloreWin(kGrigioPassaFatta, 250));
    EXPECT_EQ(lines[2].args[0], 300.0);
}

TEST_F(Linee, ConcentricCirclesAroundTheJobCentre)
{
    w.Modalita = 2;
    w.SubModalita = 12;
    w.Centro.Est = 400;
    w.Centro.Nord = 300;
    for (const auto& [num, r, fatta] : std::vector<std::tuple<int, double, std::uint8_t>>{{-1, 100, 1}, {1, 400, 0}}) {
        TFile f;
        f.Num = num;
        f.PT1.Est = 400 + r;
        f.PT1.Nord = 300;
        f.Fatta = fatta;
        w.LFile.push_back(f);
    }
    VKModCurvABDisegnaFile(*s, c, 0, 1);
    auto cerchi = rec->callsOf("ellipse");
    ASSERT_EQ(cerchi.size(), 1u);
    // Centred on the job's centre, through the pass's PT1.
    EXPECT_EQ(cerchi[0].args[0], 400.0);
    EXPECT_EQ(cerchi[0].args[1], 677.0 - 300.0);
    EXPECT_EQ(cerchi[0].args[2], 400.0);
    // The outer circle leaves the view: numbered where it crosses an edge;
    // the inner one, wholly inside, has none.
    EXPECT_FALSE(texts().empty());
    for (const std::string& t : texts())
        EXPECT_EQ(t, "1");

    rec->clear();
    VKModCurvABDisegnaFile(*s, c, 1, 1);
    cerchi = rec->callsOf("ellipse");
    ASSERT_EQ(cerchi.size(), 2u);
    EXPECT_EQ(cerchi[0].args[2], 100.0);
    EXPECT_EQ(cerchi[0].state.lineColour, coloreWin(kGrigioPassaFatta, 250));
}

TEST_F(Linee, TheSceneDrawsTheLinesByDefault)
{
    pass(7, 100, 0);
    w.Fase = 2;
    TDatiScena d;
    d.Work = &w;
    d.Pos.Pos_LavEst = 100;
    d.Pos.Pos_LavNord = 300;
    vp.Zoom_Tractor_Larg = 300.0;
    ScenaMappa scena(vp);
    scena.Disegna(*s, d);
    EXPECT_EQ(rec->callsOf("line").size(), 1u);
    EXPECT_EQ(texts(), (std::vector<std::string>{"7", "7"}));
}

// A straight AB job drawn for real, for a person to look at: five passes
// running off the top and bottom of the view, the second one done. The
// passes to do are dark lines, the done one is not drawn, and every pass
// has its number at both view edges.
TEST(LineeDisegnate, StraightPassesAndTheirNumbers)
{
    TViewPorta vp;
    vp.ImpostaDimensioniClient(1024, 768);
    vp.Zoom_Tractor_Larg = 200.0;
    DrawSurface s(vp);
    s.BmpXVG().resize(1024, 768);
    s.InizioFrame();
    TWork w;
    w.Modalita = 1;
    w.Fase = 2;
    for (int i = 0; i < 5; ++i) {
        TFile f;
        f.Num = i + 1;
        f.PT1.Est = 1000.0 + 60.0 * (i - 2);
        f.PT1.Nord = 1000.0;
        f.PT2.Est = f.PT1.Est;
        f.PT2.Nord = 3000.0;
        f.Fatta = i == 1 ? 1 : 0;
        w.LFile.push_back(f);
    }
    TDatiScena d;
    d.Work = &w;
    d.Pos.Pos_LavEst = 1000.0;
    d.Pos.Pos_LavNord = 2000.0;
    ASSERT_TRUE(s.Attacca());
    s.VG().clearAll(0xFFFFFF);
    ScenaMappa scena(vp);
    scena.Disegna(s, d);
    ASSERT_TRUE(writePng(s.BmpXVG(), test::outputDir() / "linee_guida_ab.png"));

    const TVista v = vp.Vista();
    const auto dark = [&](int x, int y) {
        const std::uint32_t p = s.BmpXVG().pixel(x, y);
        return ((p >> 16) & 0xFF) < 128 && ((p >> 8) & 0xFF) < 128 && (p & 0xFF) < 128;
    };
    const int midY = v.RYPixel(2000.0);
    // The middle pass (to do) is a dark line; the done pass leaves white.
    EXPECT_TRUE(dark(v.RXPixel(1000.0), midY));
    EXPECT_FALSE(dark(v.RXPixel(940.0), midY));
    EXPECT_EQ(s.BmpXVG().pixel(v.RXPixel(940.0), midY), 0xFFFFFFFFu);
    // A number is written 18 pixels below the top edge on every pass, the
    // done one in grey: something darker than the background there.
    for (int i = 0; i < 5; ++i) {
        const int x = v.RXPixel(1000.0 + 60.0 * (i - 2));
        bool inchiostro = false;
        for (int dy = 8; dy < 30 && !inchiostro; ++dy)
            for (int dx = -12; dx <= 12 && !inchiostro; ++dx)
                inchiostro = s.BmpXVG().pixel(x + dx, dy) != 0xFFFFFFFFu && (dx < -2 || dx > 2);
        EXPECT_TRUE(inchiostro) << "pass " << i + 1;
    }
}

} // namespace

namespace {

// AB inside a contour: a done pass faint (with Fatte), one to do full.
TEST_F(Linee, ContourPassesDoneFaintToDoFull)
{
    w.Modalita = 3;
    c.Membro = MembroModo::DrittoCont;
    pass(1, 100, 1);
    pass(2, 200, 0);
    DisegnaFileNord(*s, c, 1, 1);
    const auto lines = rec->callsOf("line");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].state.lineColour, coloreWin(0x000000, 100));
    EXPECT_EQ(lines[1].state.lineColour, coloreWin(0x000000, 250));
    rec->clear();
    DisegnaFileNord(*s, c, 0, 1);
    EXPECT_EQ(rec->callsOf("line").size(), 1u);
}

// The planned passes: one face per section stretch (none for a section
// without stretch), the pass line, then the curves' segments; the
// reference line and a cross (two lines) per recorded point.
TEST_F(Linee, ContourLayersPlannedSectionsAndContourPoints)
{
    w.Modalita = 3;
    pass(1, 100, 0);
    TPassataSez a, b;
    a.DstAssMin = -2;
    a.DstAssMax = 0;
    a.LProgSez.emplace_back(0, 100, 99, 100, 99, 200);
    a.LProgSez.emplace_back(150, 300, 99, 250, 99, 400);
    b.DstAssMin = 0;
    b.DstAssMax = 2;
    w.LFile[0].LInfoSez = {a, b};
    TPunti p1, p2;
    p1.Est = 120;
    p1.Nord = 120;
    p2.Est = 125;
    p2.Nord = 140;
    w.Curve.emplace_back(1, 2, std::vector<TPunti>{p1, p2, p1});
    VKModDrittoContDisegnaTuttePassataProgettoSezioni(*s, c, ParametriDisegnoContorno{});
    EXPECT_EQ(rec->callsOf("polygon").size(), 2u);
    EXPECT_EQ(rec->callsOf("line").size(), 1u + 2u);
    rec->clear();
    // A pass without sections: one face of the working width.
    w.LFile[0].LInfoSez.clear();
    w.Campitor.LargMax = 6;
    VKModDrittoContDisegnaTuttePassataProgettoSezioni(*s, c, ParametriDisegnoContorno{});
    EXPECT_EQ(rec->callsOf("polygon").size(), 1u);
    rec->clear();

    w.LPunti.push_back(p1);
    w.LPunti.push_back(p2);
    VKModDrittoContDisegnaPtCont(*s, c);
    EXPECT_EQ(rec->callsOf("line").size(), 4u); // A or B missing: no reference line
    rec->clear();
    w.ModPtA.Nota = InternedText("A");
    w.ModPtB.Nota = InternedText("B");
    w.ModPtB.Est = 50;
    VKModDrittoContDisegnaPtCont(*s, c);
    const auto lines = rec->callsOf("line");
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].state.lineColour, coloreWin(0x0000FF, 180));
    rec->clear();
    // Only the crosses that reach into the view are drawn: one just left of
    // it still shows its arm, one far away is not handed to the canvas.
    TPunti vicino, lontano;
    vicino.Est = -5;
    vicino.Nord = 300;
    lontano.Est = 50000;
    lontano.Nord = -40000;
    w.LPunti.push_back(vicino);
    w.LPunti.push_back(lontano);
    VKModDrittoContDisegnaPtCont(*s, c);
    EXPECT_EQ(rec->callsOf("line").size(), 1u + 2u * 3u);
}

} // namespace
