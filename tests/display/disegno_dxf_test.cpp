// labels: map layers
#include "display/disegno_dxf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/banco_livello.h"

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
