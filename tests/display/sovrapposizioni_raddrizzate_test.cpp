// labels: map layers
#include "display/sovrapposizioni_raddrizzate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>

#include "support/banco_livello.h"

using namespace velkor;

namespace {

constexpr std::uint32_t kRosso = 0x0000FF;
constexpr std::uint32_t kArancio = 0x00A5FF;
constexpr std::uint32_t kAcquamarina = 0xD4FF7F;
constexpr std::uint32_t kOliva = 0x008080;
constexpr std::uint32_t kVerde = 0x008000;
constexpr std::uint32_t kGrigio = 0x808080;

TFile retta(int num, double e1, double n1, double e2, double n2)
{
    TFile f;
    f.Num = num;
    f.PT1.Est = e1;
    f.PT1.Nord = n1;
    f.PT2.Est = e2;
    f.PT2.Nord = n2;
    return f;
}

TPunti punto(double e, double n, double dirGon, int fila)
{
    TPunti p;
    p.Est = e;
    p.Nord = n;
    p.Dir = dirGon;
    p.Fila = fila;
    return p;
}

// The frame of the bench: work point (0, 0), heading north, the view turned
// so that the straightened frame is plane metres.
struct Sovrapposizioni : ::testing::Test {
    Sovrapposizioni()
    {
        b.Ruota(std::numbers::pi / 2);
        w.Modalita = 1;
        w.Fase = 2;
        b.c.Work = &w;
    }
    std::string Scritta()
    {
        b.rec->clear();
        return FaiScrittaDistanza(*b.s, b.c, d);
    }
    test::BancoLivello b{-50.0, -50.0, 100.0};
    TWork w;
    DatiScrittaDistanza d;
};

TEST_F(Sovrapposizioni, DistanceTextFollowsTheSettingHookAndMode)
{
    w.LFile = {retta(1, 3.0, -100.0, 3.0, 100.0)};
    struct Caso {
        int modalita, fase, scrittaDist, agganciato;
        const char* testo;
        bool perpendicolare;
    } casi[] = {
        {1, 2, 0, 100, "", false},        // hooked: only while not hooked
        {1, 2, 0, 0, "3.00 m >", true},   // not hooked
        {1, 2, 2, 100, "3.00 m >", true}, // always
        {1, 1, 0, 0, "", false},          // not the guided phase
        {3, 3, 0, 0, "3.00 m >", true},   // AB in a contour guides in phase 3
        {3, 2, 0, 0, "", false},
        {4, 1, 0, 0, "3.00 m >", false},  // free passes: no perpendicular
    };
    for (const Caso& k : casi) {
        SCOPED_TRACE(k.modalita * 1000 + k.fase * 100 + k.scrittaDist * 10 + k.agganciato);
        w.Modalita = k.modalita;
        w.Fase = k.fase;
        w.Agganciato = k.agganciato;
        d.ScrittaDist = k.scrittaDist;
        EXPECT_EQ(Scritta(), k.testo);
        const auto rossi = b.DiColore("line", kRosso);
        ASSERT_EQ(rossi.size(), k.perpendicolare ? 1u : 0u);
        if (k.perpendicolare) {
            // From the work point square across to the pass, 3 m to the right.
            EXPECT_NEAR(rossi[0].args[0], b.Px(0.0), 1.0);
            EXPECT_NEAR(rossi[0].args[2], b.Px(3.0), 1.0);
            EXPECT_NEAR(rossi[0].args[1], rossi[0].args[3], 1.0);
        }
    }
}

TEST_F(Sovrapposizioni, DistanceTextNearestPassEdgesAndTies)
{
    // On the pass: nothing.
    w.LFile = {retta(1, 0.005, -100.0, 0.005, 100.0)};
    EXPECT_EQ(Scritta(), "");
    // No pass, or beyond a kilometre: nothing.
    w.LFile.clear();
    EXPECT_EQ(Scritta(), "");
    w.LFile = {retta(1, 1500.0, -100.0, 1500.0, 100.0)};
    EXPECT_EQ(Scritta(), "");
    // Two passes 4 m away on either side: the later one counts.
    w.LFile = {retta(1, -4.0, -100.0, -4.0, 100.0), retta(2, 4.0, -100.0, 4.0, 100.0)};
    EXPECT_EQ(Scritta(), "4.00 m >");
    std::swap(w.LFile[0], w.LFile[1]);
    EXPECT_EQ(Scritta(), "< 4.00 m");
    // With a DXF reference file the segment counts: the pass beyond its end
    // is farther than its line.
    w.LFile = {retta(1, 2.0, 50.0, 2.0, 100.0), retta(2, -6.0, -100.0, -6.0, 100.0)};
    EXPECT_EQ(Scritta(), "2.00 m >");
    w.FileDXFImportato = "rilievo.dxf";
    EXPECT_EQ(Scritta(), "< 6.00 m");
}

TEST_F(Sovrapposizioni, DistanceTextArrowAgreesWithACrossProductOracle)
{
    std::mt19937 rng(29);
    std::uniform_real_distribution<double> u(-40.0, 40.0);
    std::uniform_real_distribution<double> ang(0.0, 2.0 * std::numbers::pi);
    int provati = 0;
    for (int i = 0; i < 300; ++i) {
        const double x1 = u(rng), y1 = u(rng), x2 = u(rng), y2 = u(rng);
        const double D = ang(rng);
        const double r = std::atan2(y2 - y1, x2 - x1);
        // Leave out headings nearly square to the pass: the side flips there.
        if (std::fabs(std::cos(D - r)) < 0.05 || std::hypot(x2 - x1, y2 - y1) < 1.0)
            continue;
        w.LFile = {retta(1, x1, y1, x2, y2)};
        b.c.Pos.Pos_Direz = D;
        const std::string t = Scritta();
        if (t.empty())
            continue;
        ++provati;
        // The pass lies on the driver's right when the foot of the
        // perpendicular is clockwise of the heading.
        const double ux = (x2 - x1), uy = (y2 - y1);
        const double k = ((0.0 - x1) * ux + (0.0 - y1) * uy) / (ux * ux + uy * uy);
        const double fx = x1 + k * ux, fy = y1 + k * uy;
        const bool destra = std::cos(D) * fy - std::sin(D) * fx < 0.0;
        EXPECT_EQ(t.back() == '>', destra) << t << " D=" << D;
        EXPECT_EQ(t.rfind("< ", 0) == 0, !destra) << t;
    }
    EXPECT_GT(provati, 200);
}

TEST_F(Sovrapposizioni, PlotSeederWritesItsOwnDistanceOnly)
{
    w.LFile = {retta(1, 3.0, -100.0, 3.0, 100.0)};
    d.SeminatriceParcelle = true;
    double risposta = 5.0;
    d.DistanzaParcellaSuccessiva = [&](double, double, double) -> std::optional<double> { return risposta; };
    EXPECT_EQ(Scritta(), "5.00 m");
    EXPECT_TRUE(b.Di("line").empty());
    risposta = 12.0;
    EXPECT_EQ(Scritta(), "");
    d.DistanzaParcellaSuccessiva = nullptr;
    EXPECT_EQ(Scritta(), "");
}

struct InternoBianco : Sovrapposizioni {
    // A square contour of side `lato` centred on (ce, cn), driven with its
    // interior on the right (clockwise), the tool 4 m wide.
    void Contorno(double ce, double cn, double lato)
    {
        w.Campitor.LargMax = 4.0;
        const double h = lato / 2.0;
        // North along the west side, east along the north side, ...
        w.LPunti.push_back(punto(ce - h, cn - h, 0.0, -1));
        w.LPunti.push_back(punto(ce - h, cn + h, 100.0, -1));
        w.LPunti.push_back(punto(ce + h, cn + h, 200.0, -1));
        w.LPunti.push_back(punto(ce + h, cn - h, 300.0, -1));
        w.LPunti.push_back(punto(ce, cn, 0.0, 1));  // a pass point: not a vertex
    }
    std::vector<RecordedCall> Riempiti()
    {
        b.rec->clear();
        interno.VKModFreeContDisegnaInternoBianco(*b.s, b.c);
        return b.Di("polygon");
    }
    InternoContorno interno;
};

TEST_F(InternoBianco, FilledWhenItsBoxMeetsTheViewAlsoWithEveryVertexOutside)
{
    // Zoomed in inside a 2 km field: no vertex in the picture, the whole
    // view is interior.
    Contorno(0.0, 0.0, 2000.0);
    auto p = Riempiti();
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].args.size(), 8u);
    EXPECT_EQ(p[0].state.lineOn, false);
    // The vertices lie half the tool inside the driven line.
    ASSERT_EQ(interno.Vertici().size(), 8u);
    EXPECT_NEAR(interno.Vertici()[0], -998.0, 1e-9);
    EXPECT_NEAR(interno.Vertici()[1], -1000.0, 1e-9);
    EXPECT_NEAR(interno.Vertici()[2], -1000.0, 1e-9);
    EXPECT_NEAR(interno.Vertici()[3], 998.0, 1e-9);
}

TEST_F(InternoBianco, NotFilledWhenWhollyOutsideAndFollowsTheTrack)
{
    Contorno(500.0, 500.0, 100.0);
    EXPECT_TRUE(Riempiti().empty());
    // More contour points come in: the cached polygon grows with them.
    w.LPunti.push_back(punto(0.0, 0.0, 0.0, -1));
    ASSERT_EQ(Riempiti().size(), 1u);
    EXPECT_EQ(interno.Vertici().size(), 10u);
    // Points rewritten: the polygon and its box are those read afresh (a
    // pass point turned contour, two contour vertices moved far east).
    w.LPunti.Modifica(4).Fila = -1;
    w.LPunti.Modifica(2).Est += 5000.0;
    w.LPunti.Modifica(3).Est += 5000.0;
    const std::size_t riempiti = Riempiti().size();
    InternoContorno fresco;
    fresco.VKModFreeContDisegnaInternoBianco(*b.s, b.c);
    EXPECT_EQ(interno.Vertici(), fresco.Vertici());
    EXPECT_EQ(interno.Vertici().size(), 12u);
    b.rec->clear();
    fresco.VKModFreeContDisegnaInternoBianco(*b.s, b.c);
    EXPECT_EQ(riempiti, b.Di("polygon").size());
}

TEST_F(Sovrapposizioni, ContourBordersNeedThreePointsAndTakeTheirColour)
{
    std::vector<TPunti> due = {punto(-10, 0, 0, 0), punto(10, 0, 0, 0)};
    DisegnaBordiCont(*b.s, due, 1, &b.c.Vista);
    EXPECT_TRUE(b.Di("line").empty());
    std::vector<TPunti> tre = {punto(-10, 0, 0, 0), punto(10, 0, 0, 0), punto(10, 10, 0, 0)};
    DisegnaBordiCont(*b.s, tre, 1, &b.c.Vista);
    EXPECT_EQ(b.DiColore("line", kArancio).size(), 2u);  // not closed
    b.rec->clear();
    DisegnaBordiCont(*b.s, tre, 2, nullptr);
    EXPECT_EQ(b.DiColore("line", kAcquamarina).size(), 2u);
}

TEST_F(Sovrapposizioni, SideRowsWhileHookedNumberedOnlyWithPasses)
{
    w.Modalita = 4;
    w.FilaCorr = 3;
    w.Campitor.LargMax = 6.0;
    w.LPunti.push_back(punto(0, -60, 0, 2));
    // The pass runs through the view: its rows reach the view's edges,
    // where their numbers go.
    for (int k = 0; k < 4; ++k)
        w.LPunti.push_back(punto(0, -150 + 100.0 * k, 0, 3));
    for (const int aggancio : {0, 5, 50, 100}) {
        SCOPED_TRACE(aggancio);
        w.Agganciato = aggancio;
        b.rec->clear();
        VKModFreeContDisegnaFilaLateraleRaddrizzate(*b.s, b.c, 2.0);
        // Three pairs of the current pass, a row on each side.
        const auto righe = b.DiColore("line", kGrigio);
        EXPECT_EQ(righe.size(), aggancio == 0 ? 0u : 6u);
        if (!righe.empty()) {
            EXPECT_NEAR(std::min(righe[0].args[0], righe[1].args[0]), b.Px(-6.0), 1.0);
            EXPECT_NEAR(std::max(righe[0].args[0], righe[1].args[0]), b.Px(6.0), 1.0);
        }
        EXPECT_TRUE(b.Di("text").empty());
    }
    w.LFile = {retta(7, 0, 0, 0, 1)};
    b.rec->clear();
    VKModFreeContDisegnaFilaLateraleRaddrizzate(*b.s, b.c, 2.0);
    bool otto = false, nove = false;
    for (const RecordedCall& t : b.Di("text")) {
        otto = otto || t.text == "8";
        nove = nove || t.text == "9";
    }
    EXPECT_TRUE(otto);
    EXPECT_TRUE(nove);
}

TEST_F(Sovrapposizioni, SimulatorLinesByLimitsAndSteeringAngleInDegrees)
{
    w.LFile = {retta(1, 5.0, -20.0, 5.0, 20.0)};
    DatiSimulatore sim;
    sim.NumFila = 0;
    sim.DistFilaMax = 2.0;
    sim.DistFilaDir = std::numbers::pi / 12.0;  // 15 degrees
    sim.TracDestra = true;
    b.c.Pos.Pos_GPSCentEst = 0.0;
    b.c.Pos.Pos_GPSCentNord = 0.0;
    DisegnaLineeSimulatore(*b.s, b.c, sim);
    EXPECT_EQ(b.DiColore("line", kRosso).size(), 1u);
    EXPECT_EQ(b.DiColore("line", kArancio).size(), 0u);
    const auto olive = b.DiColore("line", kOliva);
    ASSERT_EQ(olive.size(), 2u);
    // Two metres either side of the reference pass.
    EXPECT_NEAR(std::fabs(olive[0].args[0] - olive[1].args[0]), b.Px(7.0) - b.Px(3.0), 1.0);
    ASSERT_EQ(b.DiColore("line", kVerde).size(), 1u);
    const auto testi = b.Di("text");
    ASSERT_EQ(testi.size(), 1u);
    EXPECT_EQ(testi[0].text, "15\u00B0");

    // With the near limits too, and no steering angle.
    b.rec->clear();
    sim.DistFilaMin = 1.0;
    sim.DistFilaDir = 0.0;
    DisegnaLineeSimulatore(*b.s, b.c, sim);
    EXPECT_EQ(b.DiColore("line", kArancio).size(), 2u);
    EXPECT_EQ(b.DiColore("line", kVerde).size(), 0u);
    // No reference pass: nothing.
    b.rec->clear();
    sim.NumFila = -1;
    DisegnaLineeSimulatore(*b.s, b.c, sim);
    sim.NumFila = 3;
    DisegnaLineeSimulatore(*b.s, b.c, sim);
    EXPECT_TRUE(b.Di("line").empty());
}

} // namespace
