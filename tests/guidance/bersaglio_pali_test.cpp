// labels: piledriver pilerows
// The target pile: the grid gives the plain scan's answers, the 20 m
// bound, the offsets in the direction of travel, the marks of a reached
// pile, and the target without a job.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "core/program_state.h"
#include "guidance/bersaglio_pali.h"

using namespace velkor;

namespace {

EntPPali palo(double e, double n, std::int32_t numero = 0, double q = 0.0)
{
    EntPPali p;
    p.Palo = numero;
    p.Numero = numero;
    p.Est = e;
    p.Nord = n;
    p.Quota = q;
    return p;
}

GnssSnapshot snap(double e, double n, double q, double gon)
{
    GnssSnapshot g;
    g.StatoGPS.EstLav = e;
    g.StatoGPS.NordLav = n;
    g.StatoGPS.QuotaLav = q;
    g.StatoGPS.Direz = gon;
    return g;
}

} // namespace

TEST(BersaglioPali, GridAnswersAsThePlainScan)
{
    std::mt19937 rng(47);
    std::uniform_real_distribution<double> u(-300.0, 300.0);
    std::vector<EntPPali> pali;
    for (int i = 0; i < 3000; ++i)
        pali.push_back(palo(std::round(u(rng)), std::round(u(rng)), i));
    // Duplicates (equal distances: the first wins), a pile without a
    // position, piles on the cell borders.
    pali.push_back(pali[10]);
    pali.push_back(palo(NAN, 5.0));
    pali.push_back(palo(20.0, 40.0));
    pali.push_back(palo(-20.0, -40.0));
    IndicePali g;
    ASSERT_TRUE(g.Aggiorna(pali));
    EXPECT_FALSE(g.Aggiorna(pali));
    for (int i = 0; i < 4000; ++i) {
        // Half the queries on whole metres: ties and the 20 m border.
        const double e = i % 2 ? u(rng) : std::round(u(rng));
        const double n = i % 2 ? u(rng) : std::round(u(rng));
        ASSERT_EQ(g.Vicino(pali, e, n), PaloVicinoScansione(pali, e, n)) << e << " " << n;
    }
    EXPECT_EQ(g.Vicino(pali, NAN, 0.0), -1);
}

TEST(BersaglioPali, ThePlanMovedOrGrownIsGriddedAgain)
{
    std::vector<EntPPali> pali{palo(0, 0, 1), palo(5, 0, 2), palo(10, 0, 3)};
    IndicePali g;
    g.Aggiorna(pali);
    for (EntPPali& p : pali)
        p.Est += 100.0; // an offset applied
    EXPECT_TRUE(g.Aggiorna(pali));
    EXPECT_EQ(g.Vicino(pali, 105, 1), 1);
    pali[1].Testo = "_OK"; // a mark is no change of the plan
    EXPECT_FALSE(g.Aggiorna(pali));
    pali.push_back(palo(500, 500, 4));
    EXPECT_TRUE(g.Aggiorna(pali));
    EXPECT_EQ(g.Vicino(pali, 510, 500), 3);
}

TEST(BersaglioPali, OnlyPilesUnderTwentyMetres)
{
    struct Caso {
        double distanza;
        int atteso;
    };
    for (const Caso c : {Caso{19.9, 0}, Caso{20.0, -1}, Caso{25.0, -1}}) {
        std::vector<EntPPali> pali{palo(c.distanza, 0)};
        IndicePali g;
        g.Aggiorna(pali);
        EXPECT_EQ(g.Vicino(pali, 0, 0), c.atteso) << c.distanza;
        EXPECT_EQ(PaloVicinoScansione(pali, 0, 0), c.atteso) << c.distanza;
    }
}

TEST(BersaglioPali, OffsetsAreSeenInTheDirectionOfTravel)
{
    // A row running east; the pile at (10, 5, 1).
    const BersaglioPalo b{7, 10.0, 5.0, 1.0, true, false};
    struct Caso {
        const char* nome;
        double e, n, q, dir;
        double x, y, z;
        bool bx, by;
    };
    const double pi = std::numbers::pi;
    const std::vector<Caso> casi = {
        {"east, right of and behind", 9.0, 4.0, 1.2, 0.0, 1.0, -1.0, 0.2, false, false},
        {"west, same point: both signs turn", 9.0, 4.0, 1.2, pi, -1.0, 1.0, 0.2, false, false},
        {"east, within the circle", 10.25, 5.0, 0.0, 0.1, 0.0, 0.25, -1.0, true, true},
        {"north counts as along the row", 10.0, 5.31, 1.0, pi / 2, -0.31, 0.0, 0.0, false, true},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        const OffsetPalo o = VKPiantaPaliDistanzaPuntoCerchio(b, c.e, c.n, c.q, c.dir, 0.0);
        EXPECT_EQ(o.N, 7);
        EXPECT_NEAR(o.X, c.x, 1e-9);
        EXPECT_NEAR(o.Y, c.y, 1e-9);
        EXPECT_NEAR(o.Z, c.z, 1e-9);
        EXPECT_EQ(o.BX, c.bx);
        EXPECT_EQ(o.BY, c.by);
    }
    const OffsetPalo nessuno = VKPiantaPaliDistanzaPuntoCerchio(BersaglioPalo{}, 0, 0, 0, 0, 0);
    EXPECT_EQ(nessuno.N, 0);
    EXPECT_FALSE(nessuno.BX || nessuno.BY);
}

TEST(BersaglioPali, SortedInsertionKeepsArrivalOrderOfEqualDistances)
{
    TPunti a;
    std::vector<EntPPali> pali;
    VKModPiantaPaliAggiungiPalo(pali, 0, 1, true, 3, 0, 0, a);
    VKModPiantaPaliAggiungiPalo(pali, 0, 2, true, 1, 0, 0, a);
    VKModPiantaPaliAggiungiPalo(pali, 1, 3, true, 0, 3, 0, a);
    VKModPiantaPaliAggiungiPalo(pali, 0, 4, false, 9, 9, 0, a);
    ASSERT_EQ(pali.size(), 4u);
    EXPECT_EQ(pali[0].Palo, 2);
    EXPECT_EQ(pali[1].Palo, 1);
    EXPECT_EQ(pali[2].Palo, 3); // same distance as pile 1, arrived later
    EXPECT_EQ(pali[3].Palo, 4);
    EXPECT_EQ(pali[3].DistAP, 0.0);
    EXPECT_EQ(pali[2].Numero, 3);
    EXPECT_DOUBLE_EQ(pali[0].Raggio, kDimCerchioPali);
}

TEST(BersaglioPali, TheStepMarksAReachedPileOnceAndFollowsTheMachine)
{
    ProgramState ps;
    LavoroCorrente lavoro;
    auto w = std::make_shared<TWork>();
    TFile fila;
    fila.Num = 0;
    fila.PT1.Est = -50;
    fila.PT2.Est = 50;
    w->LFile.push_back(fila);
    w->LstPPali = {palo(0, 0, 1, 2.0), palo(3, 0, 2, 2.0)};
    w->PaliFatti = 5; // a stale count is put right
    lavoro.Sostituisci(w);
    PassoBersaglioPali passo(lavoro, ps);

    passo.Elabora(snap(0.1, 0.2, 0.0, 100), true, false); // in plan, not in height
    EXPECT_EQ(ps.Bersaglio_ABPPali.get(), (BersaglioPalo{1, 0, 0, 2.0, true, false}));
    EXPECT_EQ(ps.PointN_ABPPali.load(), 1);
    EXPECT_EQ(lavoro.Leggi()->LstPPali[0].Testo, "_OK");
    EXPECT_EQ(lavoro.Leggi()->PaliFatti, 1);
    passo.Elabora(snap(0.1, 0.2, 1.9, 100), true, false); // now in height too
    EXPECT_EQ(lavoro.Leggi()->LstPPali[0].Testo, "_OK_OK");
    passo.Elabora(snap(0.0, 0.0, 2.0, 100), true, false);
    EXPECT_EQ(lavoro.Leggi()->LstPPali[0].Testo, "_OK_OK");
    EXPECT_EQ(lavoro.Leggi()->PaliFatti, 1);
    // Without Segnare nothing is marked.
    passo.Elabora(snap(3.0, 0.0, 2.0, 100), false, false);
    EXPECT_EQ(ps.Bersaglio_ABPPali.get().Numero, 2);
    EXPECT_EQ(lavoro.Leggi()->LstPPali[1].Testo, "");
    // Beyond 20 m: no target at all.
    passo.Elabora(snap(40.0, 0.0, 2.0, 100), true, false);
    EXPECT_EQ(ps.Bersaglio_ABPPali.get(), BersaglioPalo{});
    EXPECT_EQ(ps.PointX_ABPPali.load(), 0.0);

    // The job closes near a pile: its target goes, a touched test point
    // becomes the target once, and stays until a job opens.
    passo.Elabora(snap(3.0, 0.0, 2.0, 100), false, false);
    ASSERT_TRUE(ps.Bersaglio_ABPPali.get().Valido);
    lavoro.Sostituisci(nullptr);
    passo.Elabora(snap(3.0, 0.0, 2.0, 100), false, false);
    EXPECT_EQ(ps.Bersaglio_ABPPali.get(), BersaglioPalo{});
    ps.Prova_ABPPali.set({400.0, 500.0, true});
    passo.Elabora(snap(3.0, 0.0, 7.0, 100), false, false);
    EXPECT_EQ(ps.Bersaglio_ABPPali.get(), (BersaglioPalo{0, 400.0, 500.0, 7.0, true, true}));
    EXPECT_FALSE(ps.Prova_ABPPali.get().Impostato);
    passo.Elabora(snap(3000.0, 0.0, 7.0, 100), false, false);
    EXPECT_EQ(ps.Bersaglio_ABPPali.get().X, 400.0);
}
