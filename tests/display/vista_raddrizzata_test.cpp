// labels: map layers
#include "display/vista_raddrizzata.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "support/banco_livello.h"

using namespace velkor;

namespace {

constexpr std::uint32_t kGrigio = 0x808080;

// Builds a straight pass running north at easting `e`, from 0 to 100 m. Its five points lie 25 m
// apart and so make four segments, which the line counts in the tests below rely on.
TFile passata(int num, double e, std::uint8_t fatta)
{
    TFile f;
    f.Num = num;
    f.PT1.Est = f.PT2.Est = e;
    f.PT1.Nord = 0.0;
    f.PT2.Nord = 100.0;
    f.Fatta = fatta;
    for (int k = 0; k <= 4; ++k) {
        TPunti p;
        p.Est = e;
        p.Nord = 25.0 * k;
        f.LPtPrg.push_back(p);
    }
    return f;
}

// A view 100 m wide turned north-up about the work point (50, 50): the
// straightened frame then matches plane metres minus the work point.
struct Raddrizzata : ::testing::Test {
    Raddrizzata()
    {
        b.Ruota(std::numbers::pi / 2);
        // Only pass 0 is done. Pass 1, the current one, runs through the work point, with its
        // neighbours 10 m to either side.
        w.LFile = {passata(0, 40, 1), passata(1, 50, 0), passata(2, 60, 0)};
        w.FilaCorr = 1;
        b.c.Work = &w;
    }
    // The recorder is emptied first, so whatever a test counts afterwards belongs to this one
    // drawing.
    void Disegna(MembroModo m)
    {
        b.rec->clear();
        b.c.Membro = m;
        vista.VistaRadriz(*b.s, b.c, d);
    }
    // Widths are compared exactly, so callers pass the very field of `d` that the view was given.
    std::size_t Larghe(double spess) const
    {
        std::size_t n = 0;
        for (const RecordedCall& r : b.Di("line"))
            n += r.state.lineWidth == spess ? 1 : 0;
        return n;
    }
    test::BancoLivello b{-50.0, -50.0, 100.0};
    TWork w;
    DatiVistaRadriz d;
    // Must stay declared before `vista`, which is constructed from it.
    StrisceCopertura copertura;
    VistaRaddrizzata vista{copertura};
};

TEST(VistaRadrizSpessori, HeadlandStrokeFollowsTheToolAndIsCapped)
{
    // 6 / 0.05 is 120, and the expected stroke is a fifth of that. The same fifth of 36 / 0.001
    // would be 7200, so the second case meets the cap; a zero scale must give 0.
    EXPECT_DOUBLE_EQ(SpessoreCurvaTestata(6.0, 0.05, 1000.0), 24.0);
    EXPECT_DOUBLE_EQ(SpessoreCurvaTestata(36.0, 0.001, 1000.0), 2000.0);
    EXPECT_DOUBLE_EQ(SpessoreCurvaTestata(6.0, 0.0, 1000.0), 0.0);
}

TEST_F(Raddrizzata, CurrentPassIsWideAndDonePassesGreyExceptInStraightAb)
{
    struct Caso {
        MembroModo membro;
        bool grigio;
    } casi[] = {{MembroModo::PTAB, false},     {MembroModo::CurvAB, true},   {MembroModo::FreeCont, true},
                {MembroModo::PiantaPali, true}, {MembroModo::Autocad, true}, {MembroModo::DrittoCont, true}};
    for (const Caso& k : casi) {
        SCOPED_TRACE(static_cast<int>(k.membro));
        w.Fase = 1;
        Disegna(k.membro);
        EXPECT_GE(Larghe(d.VKSpessLinePassCorr), 1u);
        EXPECT_GE(Larghe(d.VKSpessLinePass), 1u);
        EXPECT_EQ(!b.DiColore("line", kGrigio).empty(), k.grigio);
    }
}

TEST_F(Raddrizzata, StraightPassesAreLengthenedAndHiddenWhileThePlotSeederRuns)
{
    b.c.DimFileProlunga = 1000;
    Disegna(MembroModo::PTAB);
    // Each pass: the long line across the view and the thin line between its ends.
    EXPECT_EQ(b.Di("line").size(), 6u);
    bool lunga = false;
    // The passes run up the screen, so the gap between the two y values is a line's length; one
    // long line is enough.
    for (const RecordedCall& r : b.Di("line"))
        lunga = lunga || std::fabs(r.args[1] - r.args[3]) > 700.0;
    EXPECT_TRUE(lunga);
    d.SeminatriceParcelle = true;
    Disegna(MembroModo::PTAB);
    EXPECT_TRUE(b.Di("line").empty());
}

TEST_F(Raddrizzata, FreeContourWithoutAContourHidesPassZero)
{
    // Three passes of four segments give 12 lines; without the contour pass 0 drops out and leaves
    // 8.
    for (const bool senza : {false, true}) {
        w.FreeSenzaCont = senza;
        Disegna(MembroModo::FreeCont);
        // Four segments per curved pass.
        EXPECT_EQ(b.Di("line").size(), senza ? 8u : 12u);
    }
}

TEST_F(Raddrizzata, PileRowsWithTheHeadLineCarryNoNumbers)
{
    b.c.DimFileProlunga = 1000;
    w.Punti_ABPPali = {{{30, 0}, {70, 0}, {70, 5}, {30, 5}}};
    // Drawn first without the head line to show that numbers do appear, so the empty result below
    // means something.
    d.Testata = false;
    Disegna(MembroModo::PiantaPali);
    EXPECT_FALSE(b.Di("text").empty());
    d.Testata = true;
    Disegna(MembroModo::PiantaPali);
    EXPECT_TRUE(b.Di("text").empty());
    EXPECT_EQ(b.Di("line").size(), 4u + 6u);  // the head line's four sides
}

TEST_F(Raddrizzata, ContourModeDrawsHookCirclesAndOnlyFlaggedHeadlands)
{
    w.Fase = 1;
    w.Campitor.LargMax = 6.0;
    CCurva testata;
    // Reuses the five points of pass 0, so drawing this headland adds exactly four lines.
    testata.LPtCurva = w.LFile[0].LPtPrg;
    testata.Disegna = false;
    w.Curve = {testata};
    Disegna(MembroModo::DrittoCont);
    // A hook circle at each end of the passes to do: the starts are in view,
    // the ends 100 m north are not.
    const auto cerchi = b.Di("ellipse");
    // Stops the test here on a wrong count, since both elements are indexed next. Pass 0 is done
    // and gets no circle, leaving eastings 50 and 60.
    ASSERT_EQ(cerchi.size(), 2u);
    EXPECT_NEAR(cerchi[0].args[0], b.Px(50), 1.0);
    EXPECT_NEAR(cerchi[1].args[0], b.Px(60), 1.0);
    const std::size_t senza = b.Di("line").size();
    w.Curve[0].Disegna = true;
    Disegna(MembroModo::DrittoCont);
    EXPECT_EQ(b.Di("line").size(), senza + 4u);
}

} // namespace
