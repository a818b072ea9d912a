// labels: map layers
#include "display/fila_corrente.h"

#include <gtest/gtest.h>

#include "support/banco_livello.h"

using namespace velkor;

namespace {

// Fixture with six recorded points five metres apart, three on pass 1 and three on pass 2. Each
// test changes the hook value, points or mode and then counts the polygons that one drawing call
// leaves on the recording canvas.
struct FilaCorrente : ::testing::Test {
    FilaCorrente()
    {
        w.Campitor.LargMax = 6.0;
        w.FilaCorr = 2;
        // Pass 1 done, then three points of pass 2 (heading north, 0 gon).
        for (int i = 0; i < 6; ++i) {
            TPunti p;
            p.Est = 50.0;
            p.Nord = 30.0 + 5.0 * i;
            p.Fila = i < 3 ? 1 : 2;
            p.LargAttStr = "-3.000;3.000";
            w.LPunti.push_back(p);
        }
        b.c.Work = &w;
        d.Copertura.RunningHookColor = 0x00FF00;
        d.ColArancioGiallo = 0x00A5FF;
    }
    std::vector<RecordedCall> Facce(bool raddrizzata)
    {
        // Cleared first, so the returned polygons belong to this call alone.
        b.rec->clear();
        DisegnaFilaCorrente(*b.s, b.c, d, raddrizzata);
        return b.Di("polygon");
    }
    test::BancoLivello b{0.0, 0.0, 100.0};
    TWork w;
    DatiFilaCorrente d;
};

TEST_F(FilaCorrente, TheCurrentPassIsWhatTheCoverageLeavesOut)
{
    // Pairs (2,3), (3,4), (4,5): the second point of each is on pass 2.
    EXPECT_EQ(InizioFilaCorrente(w), 2u);
    // Six points with the start at index 2, the last point of pass 1, give three faces.
    w.Agganciato = 100;
    EXPECT_EQ(Facce(false).size(), 3u);
}

TEST_F(FilaCorrente, AttemptColourThenRunningColourAndNothingUnhooked)
{
    // With north up, 5 and 99 still show the attempt colour and only 100 the running one;
    // straightened, 99 already counts as running.
    struct Caso {
        int agganciato;
        bool raddrizzata;
        int colore;  // 0 nothing, 1 attempt, 2 running
    } casi[] = {{0, false, 0},  {101, false, 0}, {5, false, 1}, {99, false, 1}, {100, false, 2},
                {50, true, 1}, {99, true, 2},   {100, true, 2}, {0, true, 0}};
    for (const Caso& k : casi) {
        SCOPED_TRACE(std::to_string(k.agganciato) + (k.raddrizzata ? " straightened" : " north"));
        w.Agganciato = k.agganciato;
        const auto f = Facce(k.raddrizzata);
        if (k.colore == 0) {
            EXPECT_TRUE(f.empty());
            continue;
        }
        ASSERT_FALSE(f.empty());
        const Rgba8 c = f[0].state.fillColour;
        // Repacked with red in the low byte to match the colour constants: 255, 165, 0 becomes
        // 0x00A5FF.
        const std::uint32_t win = static_cast<std::uint32_t>(c.b) << 16 | static_cast<std::uint32_t>(c.g) << 8 | c.r;
        EXPECT_EQ(win, k.colore == 2 ? 0x00FF00u : 0x00A5FFu);
    }
}

TEST_F(FilaCorrente, OnePointDrawsNothingAndFacesCanBeTakenOver)
{
    w.Agganciato = 100;
    w.LPunti.Tronca(4);  // pass 2 has one point left: pair (2,3) only
    EXPECT_EQ(Facce(false).size(), 1u);
    // Only pass 1 points remain, so no pair ends on the current pass.
    w.LPunti.Tronca(3);
    EXPECT_TRUE(Facce(false).empty());
    TPunti p = w.LPunti[2];
    p.Fila = 2;
    w.LPunti.push_back(p);
    w.LPunti.push_back(p);
    int prese = 0;
    // The callback claims every face it is offered by returning true, so no polygon may follow.
    d.Copertura.FacciaMalattie = [&prese](const FacciaStriscia&) { return ++prese > 0; };
    EXPECT_TRUE(Facce(false).empty());
    EXPECT_GE(prese, 1);
}

TEST_F(FilaCorrente, PileRowsOnlyWhileTheirPassesAreGuided)
{
    w.Agganciato = 100;
    b.c.Membro = MembroModo::PiantaPali;
    // Even at hook value 100 this mode draws nothing until the flag is set.
    d.PiantaPaliPassate = false;
    EXPECT_TRUE(Facce(false).empty());
    d.PiantaPaliPassate = true;
    EXPECT_EQ(Facce(false).size(), 3u);
}

} // namespace
