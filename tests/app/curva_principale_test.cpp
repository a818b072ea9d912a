// labels: jobs e2e curve wiring
//
// A curved AB job end to end: the edition B program (curved AB) in a fresh
// program folder, with automatic start on and its main receiver on a
// pseudo-terminal. The test plays an RTK receiver: from the south up to
// point A, a quarter circle of radius 60 m turning right to point B, a
// U-turn, then back along the outer curved pass (radius 66 m) against the
// A-B sense. Points A and B are asked with the command codes the question
// bar's touches give (21, 22). Then it checks:
//  - the job started by itself in the curved mode, with the curved question
//    bar in the operator's language;
//  - the outer pass was hooked on the way back and the light bar showed
//    about 0 along it;
//  - on SIGTERM the program closes in order with exit code 0;
//  - the job file reads back as a curved job with its curved passes on
//    their arcs;
//  - the map frame shows the coverage in the pass colour of [LOOK]
//    PassColor (7: blue, not the default green), and after the day/night
//    button (1105) the frame's background is dark.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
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
using namespace std::chrono_literals;
using namespace test;

constexpr double kE0 = 500000.0; // point A
constexpr double kN0 = 5000000.0;
constexpr double kRaggio = 60.0; // the reference arc, centre east of A
constexpr double kEC = kE0 + kRaggio;
constexpr double kPi = std::numbers::pi;

TEST(CurvaPrincipale, AReceiverOnASerialLineDrivesACurvedAbJob)
{
    const TurnoProgrammi turno; // no other test's program runs meanwhile
    int id = 0;
    FindProcess("VELKOR", id);
    if (id != 0)
        GTEST_SKIP() << "another Velkor program runs on this machine (pid " << id << ")";

    testpeers::PtyPair pty;
    testpeers::ReceiverPeer ascolto(pty);
    ProgrammaInProva prog("B", pty.slavePath(), "Seeder 6 m", "[LOOK]\r\nPassColor=7\r\n");
    ASSERT_TRUE(prog.Avvia());
    auto premi = [&prog](const std::string& riga) { prog.Premi(riga); };

    Ricevitore gps(pty, kE0, kN0 - 30.0);
    const std::optional<fs::path> lavoro = prog.AttendiLavoro(gps, kE0, kN0 - 30.0);
    ASSERT_TRUE(lavoro) << "no job was started when the start page was left";
    gps.fermo(1.0);

    // Up to A, then the quarter circle clockwise to B.
    gps.dritto(kE0, kN0 - 30.0, kN0 - kPassoGuida);
    premi("Buttons 21");
    gps.arco(kEC, kN0, kRaggio, kPi, kPi / 2);
    premi("Buttons 22");
    ASSERT_TRUE(prog.AttendiFase(gps, 2)) << "point B was not taken";
    // A U-turn to the north, back along the outer pass (left of A-B), and
    // on south past its end.
    gps.arco(kEC, kN0 + kRaggio + 3.0, 3.0, -kPi / 2, kPi / 2);
    gps.arco(kEC, kN0, kRaggio + 6.0, kPi / 2, kPi);
    gps.dritto(kE0 - 6.0, kN0, kN0 - 15.0);
    gps.fermo(1.0);
    premi("PNG Velkor_B_map");
    gps.fermo(1.0);
    premi("BtnsGraf 1105"); // night
    gps.fermo(1.0);
    premi("PNG Velkor_B_night");
    gps.fermo(1.0);

    ASSERT_NO_FATAL_FAILURE(ChiudiInOrdine(prog));

    const auto traccia = prog.Traccia();
    ASSERT_FALSE(traccia.empty());
    EXPECT_TRUE(BarraMostrata(traccia, "CURVEDAB_AB_START|Move to starting point A|Point A|Point B"))
        << "the curved question bar was not shown with its texts";
    // Hooked on the outer pass well inside the arc, on its line.
    std::vector<double> sulla;
    for (const RigaTraccia& r : traccia) {
        const double a = std::atan2(r.n - kN0, r.e - kEC);
        if (r.fila == -1 && r.agganciato == 100 && a > 0.6 * kPi && a < 0.9 * kPi)
            sulla.push_back(r.dist);
    }
    ASSERT_GE(sulla.size(), 10u) << "the outer curved pass was not hooked";
    for (double d : sulla)
        EXPECT_NEAR(d, 0.0, 0.03);

    TWork job;
    ContestoLettura ctx;
    const EsitoLettura esito = VKCaricaLavoro(job, *lavoro, ctx);
    ASSERT_TRUE(esito.Aperto) << esito.Errore;
    EXPECT_EQ(job.Modalita, 2);
    EXPECT_EQ(job.Fase, 2);
    EXPECT_EQ(job.PassRifM2, 1);
    EXPECT_NEAR(job.ModPtB.Est, kEC, 0.1);
    EXPECT_NEAR(job.ModPtB.Nord, kN0 + kRaggio, 0.1);
    const auto fila = std::find_if(job.LFile.begin(), job.LFile.end(), [](const TFile& f) { return f.Num == -1; });
    ASSERT_NE(fila, job.LFile.end());
    ASSERT_GE(fila->LPtPrg.size(), 50u);
    for (std::size_t k = 1; k + 1 < fila->LPtPrg.size(); ++k)
        EXPECT_NEAR(std::hypot(fila->LPtPrg[k].Est - kEC, fila->LPtPrg[k].Nord - kN0), kRaggio + 6.0, 0.05) << k;
    int coperti = 0;
    for (const TPunti& p : job.LPunti)
        if (p.Fila == -1)
            ++coperti;
    EXPECT_GE(coperti, 20) << "the outer pass was recorded";

    // The map frame of the working view: the passes drawn as curves and
    // the coverage in the pass colour of the settings, not blank.
    const fs::path giorno = prog.Uscita("_map.png");
    EXPECT_GT(PixelBlu(giorno, Zona::Mappa), 100L) << "no coverage in PassColor 7 on the map frame " << giorno;
    EXPECT_LT(PixelVerdi(giorno, Zona::Mappa), PixelBlu(giorno, Zona::Mappa)) << giorno;
    // Night: the background turned dark.
    const fs::path notte = prog.Uscita("_night.png");
    const auto frame = readPng(notte);
    ASSERT_TRUE(frame) << notte;
    const long tutti = static_cast<long>(frame->width()) * frame->height();
    EXPECT_GT(PixelScuri(notte), tutti / 3) << notte;
    EXPECT_LT(PixelScuri(giorno), tutti / 10) << giorno;
}

} // namespace
} // namespace velkor
