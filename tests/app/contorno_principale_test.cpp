// labels: jobs e2e contour
//
// A free-passes job with a field contour end to end: the edition D program
// (free passes) in a fresh program folder with [VIEW] ContFree=1, automatic
// start on and its main receiver on a pseudo-terminal. The test plays an
// RTK receiver: to the middle of the south edge of a 100 x 50 m field,
// "Start bound" (41), once round the field clockwise, "End bound" (42),
// then along the first free pass one width inside the south edge, heading
// west, and on out of the field. Then it checks:
//  - the job started by itself waiting for the border, with the border bar
//    in the operator's language, and the close-or-new bar was offered when
//    the machine came back to the start;
//  - after the border the first pass was hooked and the light bar showed
//    about 0 along it; leaving the field ended the pass;
//  - on SIGTERM the program closes in order with exit code 0;
//  - the job file reads back as a free job with its outer ring, the field's
//    area and perimeter, and new passes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/support/lancio_programma.h"
#include "app/support/turno_programmi.h"
#include "core/avvio.h"
#include "core/lavoro.h"
#include "jobs/file_lavoro.h"
#include "peers/pty_peer.h"
#include "platform/file_system.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;
using namespace test;

constexpr double kE0 = 500000.0; // the field's south-west corner
constexpr double kN0 = 5000000.0;
constexpr double kLarghezza = 6.0;

TEST(ContornoPrincipale, AReceiverDrivesAFieldBorderAndTheFirstFreePass)
{
    const TurnoProgrammi turno; // no other test's program runs meanwhile
    int id = 0;
    FindProcess("VELKOR", id);
    if (id != 0)
        GTEST_SKIP() << "another Velkor program runs on this machine (pid " << id << ")";

    testpeers::PtyPair pty;
    testpeers::ReceiverPeer ascolto(pty);
    ProgrammaInProva prog("D", pty.slavePath(), "Sprayer 6 m", "ContFree=1\r\n");
    ASSERT_TRUE(prog.Avvia());

    const double inizioE = kE0 + 50.0;
    Ricevitore gps(pty, inizioE + 20.0, kN0);
    const std::optional<fs::path> lavoro = prog.AttendiLavoro(gps, inizioE + 20.0, kN0);
    ASSERT_TRUE(lavoro) << "no job was started when the start page was left";
    ASSERT_TRUE(prog.AttendiFase(gps, -1));

    // West to the start, "Start bound", and once round clockwise.
    const auto ovest = [&](double e1, double e2, double n) {
        for (double e = e1; e >= e2 - 1e-9; e -= kPassoGuida)
            gps.fix(e, n, 270.0, kVelocitaGuida);
    };
    const auto est = [&](double e1, double e2, double n) {
        for (double e = e1; e <= e2 + 1e-9; e += kPassoGuida)
            gps.fix(e, n, 90.0, kVelocitaGuida);
    };
    ovest(inizioE + 20.0, inizioE, kN0);
    prog.Premi("Buttons 41");
    gps.fermo(0.5);
    ASSERT_TRUE(prog.AttendiFase(gps, 0)) << "the border drive did not start";
    ovest(inizioE, kE0 + kPassoGuida, kN0);
    gps.dritto(kE0, kN0, kN0 + 50.0 - kPassoGuida);
    est(kE0, kE0 + 100.0 - kPassoGuida, kN0 + 50.0);
    gps.dritto(kE0 + 100.0, kN0 + 50.0, kN0 + kPassoGuida);
    ovest(kE0 + 100.0, inizioE, kN0);
    prog.Premi("Buttons 42");
    ASSERT_TRUE(prog.AttendiFase(gps, 1)) << "the border was not closed";

    // A U-turn inside, then west along the first pass and out of the field.
    gps.arco(inizioE, kN0 + 3.0, 3.0, -std::numbers::pi / 2, std::numbers::pi / 2);
    ovest(inizioE, kE0 - 10.0, kN0 + kLarghezza);
    gps.fermo(1.0);
    prog.Premi("PNG Velkor_D_map");
    gps.fermo(1.0);

    ASSERT_NO_FATAL_FAILURE(ChiudiInOrdine(prog));

    const auto traccia = prog.Traccia();
    ASSERT_FALSE(traccia.empty());
    EXPECT_TRUE(BarraMostrata(traccia, "FREECONT_BORDERSTART|Move to external pass|Start bound"))
        << "the border-start bar was not shown with its texts";
    EXPECT_TRUE(std::any_of(traccia.begin(), traccia.end(), [&](const RigaTraccia& r) {
        return r.fase == 0 && r.barra == "FREECONT_BORDERCLOSE[UP]||End bound|New bound" &&
               std::hypot(r.e - inizioE, r.n - kN0) < 3 * kLarghezza;
    })) << "the close-or-new bar was not offered back at the start";
    // Hooked on the first pass well inside the field, on its line.
    std::vector<double> sulla;
    int filaAgganciata = 0;
    for (const RigaTraccia& r : traccia) {
        if (r.fase == 1 && r.agganciato == 100 && r.e < inizioE - 10.0 && r.e > kE0 + 15.0) {
            sulla.push_back(r.dist);
            filaAgganciata = r.fila;
        }
    }
    ASSERT_GE(sulla.size(), 10u) << "the first free pass was not hooked";
    for (double d : sulla)
        EXPECT_NEAR(d, 0.0, 0.05);
    // Out of the field the pass has ended.
    const RigaTraccia& ultima = traccia.back();
    EXPECT_EQ(ultima.fase, 1);
    EXPECT_EQ(ultima.agganciato, 0);

    TWork job;
    ContestoLettura ctx;
    const EsitoLettura esito = VKCaricaLavoro(job, *lavoro, ctx);
    ASSERT_TRUE(esito.Aperto) << esito.Errore;
    EXPECT_EQ(job.Modalita, 4);
    EXPECT_EQ(job.Fase, 1);
    EXPECT_FALSE(job.FreeSenzaCont);
    EXPECT_FALSE(job.LContEst.empty());
    // The outer ring half a width outside the border (corners cut).
    EXPECT_NEAR(job.Area, 106.0 * 56.0, 0.01 * 106.0 * 56.0);
    EXPECT_NEAR(job.Perimetro, 2 * (106.0 + 56.0), 10.0);
    ASSERT_FALSE(job.LFile.empty());
    for (const TFile& f : job.LFile)
        EXPECT_GT(f.Num, filaAgganciata);
    int sullaFila = 0;
    for (const TPunti& p : job.LPunti)
        sullaFila += p.Fila == filaAgganciata;
    EXPECT_GE(sullaFila, 20) << "the first pass was recorded";

    EXPECT_GT(PixelVerdi(prog.Uscita("_map.png"), Zona::Mappa), 100L) << "no coverage on the map frame " << prog.Uscita("_map.png");
}

} // namespace
} // namespace velkor
