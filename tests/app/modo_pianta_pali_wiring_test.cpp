// labels: piledriver pilerows
//
// The pile rows in the program without the window: the start-up steps
// register modes 6 and 8; in mode 6 a job from the new-job page's code,
// the head lines and points A and B through the command table lay the
// plan between the head lines, the job saved and resumed from its file
// keeps the plan and the head lines, a row is hooked and guided by the
// computation cycle and the cycle's target step publishes the pile nearest
// the machine; in mode 8 a job from a drawing takes its points as piles
// and the map draws them.

#include "app/servizi_programma.h"
#include "app/support/servizi_in_prova.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/attrezzo.h"
#include "core/bottoni.h"
#include "core/cmove.h"
#include "core/stato_shell.h"
#include "guidance/bersaglio_pali.h"
#include "guidance/modo_ab.h"
#include "guidance/thread_calcoli.h"
#include "jobs/crea_lavoro.h"
#include "platform/clock.h"

namespace velkor {
namespace {

std::vector<std::unique_ptr<TDatiAttrezzo>> attrezzo()
{
    std::vector<std::unique_ptr<TDatiAttrezzo>> v;
    auto t = std::make_unique<TDatiAttrezzo>();
    t->Attrezzatura = "Pile driver";
    t->LargMax = 2.0;
    v.push_back(std::move(t));
    return v;
}

// The machine at (e, n) heading `gon` (clockwise from north), moving ahead.
void posizione(TApp& app, double e, double n, double gon = 0.0)
{
    app.Strumento->Scrivi([e, n, gon](GnssRecords& r) {
        r.Strumento.StatoGPS.EstLav = e;
        r.Strumento.StatoGPS.NordLav = n;
        r.Strumento.StatoGPS.EstGPSCentro = e;
        r.Strumento.StatoGPS.NordGPSCentro = n;
        r.Strumento.StatoGPS.Direz = gon;
        r.Strumento.StatoGPS.SetMoveStatus(kMoveAvanti);
    });
}

std::unique_ptr<TCalcoli> calcoliDelProgramma(test::ServiziInProva& prova)
{
    TApp& app = *prova.App;
    HooksCalcoli h;
    CollegaCalcoli(h, app, prova.S);
    return std::make_unique<TCalcoli>(TCalcoli::Dipendenze{platform::systemClock(), app.Programma, *app.ViewPorta,
                                                           app.Lavoro, *app.Strumento, &prova.S.Inoltro,
                                                           &prova.S.Modi, h});
}

TEST(ModoPiantaPaliWiring, ModeSixHeadLinesPlanResumeHookAndTarget)
{
    test::ServiziInProva prova("pali6", 6,
                               "[PIANTAPALI]\r\nPassate=1\r\nAbTestata=1\r\nDistFile=2.0\r\nDistPali=3.0\r\n",
                               attrezzo(), {.Lettera = 'F', .Passi = {}});
    TApp& app = *prova.App;
    ServiziProgramma& s = prova.S;
    ASSERT_TRUE(s.AltriModi.PiantaPali);
    EXPECT_EQ(s.Modi.Trova(6), s.AltriModi.PiantaPali.get());
    EXPECT_EQ(s.Modi.Trova(8), s.AltriModi.PiantaPali.get());
    ASSERT_TRUE(s.Tabella);
    auto esegui = [&](std::int32_t codice) {
        CicloCalcoli ciclo;
        ciclo.Adesso = platform::systemClock().now();
        ciclo.Lavoro = &app.Lavoro;
        s.Tabella->Esegui(InsiemeBottoni::Buttons, codice, ciclo);
    };

    // The new-job page's confirmation: the job starts on the T1 bar.
    statoShell().NomeLavoro.set("rows 6");
    posizione(app, 1000.0, 1990.0);
    esegui(122);
    {
        auto l = app.Lavoro.Leggi();
        ASSERT_TRUE(l);
        EXPECT_EQ(l->Modalita, 6);
        EXPECT_EQ(l->Fase, 0);
    }
    EXPECT_EQ(app.GraphButton->Code(), "STRAIGHTT1PALI_AB_START");

    // T1 along the south side west to east, T2 along the north side in
    // the same sense (the polygon is turned right), then the A/B bar.
    const std::pair<double, double> testate[] = {{990, 2000}, {1030, 2000}, {990, 2040}, {1030, 2040}};
    const char* barre[] = {"STRAIGHTT1PALI_AB_END", "STRAIGHTT2PALI_AB_START", "STRAIGHTT2PALI_AB_END",
                           "STRAIGHTPPALI_AB_START"};
    for (int i = 0; i < 4; ++i) {
        posizione(app, testate[i].first, testate[i].second);
        esegui(64 + i);
        EXPECT_EQ(app.GraphButton->Code(), barre[i]);
    }
    EXPECT_EQ(app.Lavoro.Leggi()->Fase, 1);

    // A, then B 30 m north.
    posizione(app, 1000.0, 2005.0);
    esegui(61);
    s.AltriModi.PiantaPali->Base().EseguiAttese(platform::systemClock().now() + 2 * kAttesaPuntoA);
    EXPECT_EQ(app.GraphButton->Code(), "STRAIGHTPPALI_AB_END");
    posizione(app, 1000.0, 2035.0);
    // A row spacing of nothing (a hand-edited VELKOR.INI) is refused at B
    // with nothing changed; put right, B lays the plan.
    app.Settings.DistFile_ABPPali = 0.0;
    esegui(62);
    {
        auto l = app.Lavoro.Leggi();
        EXPECT_EQ(l->Fase, 1);
        EXPECT_TRUE(l->LFile.empty());
        EXPECT_TRUE(l->LstPPali.empty());
    }
    app.Settings.DistFile_ABPPali = 2.0;
    esegui(62);
    std::size_t file = 0, pali = 0;
    {
        auto l = app.Lavoro.Leggi();
        ASSERT_EQ(l->Fase, 2);
        // Rows every 2 m from x = 992 to 1028, the ones on the polygon's
        // sides left out, and the reference pass.
        file = l->LFile.size();
        EXPECT_EQ(file, 20u);
        EXPECT_EQ(l->LFile.front().Num, -5);
        EXPECT_EQ(l->LFile.back().Num, 14);
        pali = l->LstPPali.size();
        ASSERT_GT(pali, 19u * 10u);
        for (const EntPPali& p : l->LstPPali) {
            EXPECT_GT(p.Est, 990.0);
            EXPECT_LT(p.Est, 1030.0);
            EXPECT_GE(p.Nord, 2000.0 - 1e-6);
            EXPECT_LE(p.Nord, 2040.0 + 1e-6);
        }
    }

    // Saved and resumed: the plan and the head lines come back.
    SalvaLavoroCorrente(app, s, false);
    s.Salvatore->Attendi();
    prova.Hooks.VKWorkContinua(6);
    {
        auto l = app.Lavoro.Leggi();
        ASSERT_TRUE(l);
        EXPECT_EQ(l->Fase, 2);
        EXPECT_EQ(l->LFile.size(), file);
        EXPECT_EQ(l->LstPPali.size(), pali);
        EXPECT_NEAR(l->Punti_ABPPali[1][0], 1030.0, 1e-3);
        EXPECT_NEAR(l->Punti_ABPPali[3][1], 2040.0, 1e-3);
    }

    // The operator hooks row 1 (x = 1002) 0.3 m east of it, driving north;
    // the cycle guides along it and publishes the nearest pile.
    auto calcoli = calcoliDelProgramma(prova);
    posizione(app, 1002.3, 2010.0, 0.0);
    calcoli->AggancioManuale();
    {
        auto l = app.Lavoro.Leggi();
        EXPECT_EQ(l->Agganciato, 100);
        EXPECT_EQ(l->FilaCorr, 1);
    }
    ASSERT_TRUE(calcoli->Ciclo());
    EXPECT_NEAR(app.Programma.DistBarLed.load(), -0.3, 1e-6);
    const BersaglioPalo b = app.Programma.Bersaglio_ABPPali.get();
    ASSERT_TRUE(b.Valido);
    {
        auto l = app.Lavoro.Leggi();
        const int i = PaloVicinoScansione(l->LstPPali, 1002.3, 2010.0);
        ASSERT_GE(i, 0);
        const EntPPali& p = l->LstPPali[static_cast<std::size_t>(i)];
        EXPECT_EQ(b, (BersaglioPalo{p.Palo, p.Est, p.Nord, p.Quota, true, false}));
        EXPECT_EQ(p.Fila, 1);
    }

    // The job closed: the cycle clears its target.
    esegui(402);
    s.AltriModi.PiantaPali->Base().EseguiAttese(platform::systemClock().now() + 2 * kAttesaFineLavoro);
    EXPECT_EQ(app.Lavoro.Leggi()->Fase, 3);
}

// A drawing with one line and three points, near (500000, 5000000).
const char* kDisegnoPali = "  0\nSECTION\n  2\nENTITIES\n"
                           "  0\nLINE\n 10\n500000\n 20\n5000000\n 30\n0\n 11\n500000\n 21\n5000030\n 31\n0\n"
                           "  0\nPOINT\n 10\n500000\n 20\n5000020\n 30\n1.5\n"
                           "  0\nPOINT\n 10\n500000\n 20\n5000005\n 30\n1.0\n"
                           "  0\nPOINT\n 10\n500000\n 20\n5000010\n 30\n1.2\n"
                           "  0\nENDSEC\n  0\nEOF\n";

TEST(ModoPiantaPaliWiring, ModeEightDrawingPointsBecomePilesTheCycleTargetsAndTheMapDraws)
{
    test::ServiziInProva prova("pali8", 8, "[PIANTAPALI]\r\nAbTestata=1\r\n", attrezzo(), {.Lettera = 'H', .Passi = {}});
    TApp& app = *prova.App;
    ServiziProgramma& s = prova.S;
    ASSERT_TRUE(s.EntraModalita);
    statoShell().NomeLavoro.set("rows 8");
    posizione(app, 500000.5, 5000004.0);
    ASSERT_TRUE(prova.Hooks.VKCreaNuovoLavoro(false));
    // Mode 8 never uses head lines: the A/B bar at once.
    EXPECT_EQ(app.GraphButton->Code(), "STRAIGHTPPALI_AB_START");

    test::DisegnoInProva disegno(prova);
    app.ViewPorta->FormVirtual = kPaginaMappa;
    ASSERT_TRUE(disegno.Frame());
    const std::size_t senzaPali = disegno.Canvas().callsOf("ellipse").size();

    // The job's drawing: its line is a row, its points the piles of row 0
    // in file order.
    std::filesystem::create_directories(app.Programma.DirDXF);
    std::ofstream(app.Programma.DirDXF / "pali.dxf") << kDisegnoPali;
    TWork* w = nullptr;
    {
        auto l = app.Lavoro.Scrivi();
        l->FileDXFImportato = "pali.dxf";
        w = l.get();
    }
    s.EntraModalita(*w, AvvioModalita(8));
    {
        auto l = app.Lavoro.Leggi();
        EXPECT_EQ(l->Fase, 2);
        ASSERT_EQ(l->LstPPali.size(), 3u);
        const double nord[] = {5000020, 5000005, 5000010};
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(l->LstPPali[i].Fila, 0);
            EXPECT_EQ(l->LstPPali[i].Palo, static_cast<int>(i) + 1);
            EXPECT_NEAR(l->LstPPali[i].Nord, nord[i], 1e-6);
        }
        EXPECT_FALSE(l->LFile.empty());
    }

    // The cycle's target step: the pile 1 m ahead, in editions F and H only.
    auto calcoli = calcoliDelProgramma(prova);
    ASSERT_TRUE(calcoli->Ciclo());
    const BersaglioPalo b = app.Programma.Bersaglio_ABPPali.get();
    EXPECT_TRUE(b.Valido);
    EXPECT_EQ(b.Numero, 2);
    EXPECT_NEAR(b.Z, 1.0, 1e-6);
    const OffsetPalo o = VKPiantaPaliDistanzaPuntoCerchio(app.Programma, app.Lavoro.Leggi().get(),
                                                          app.Strumento->Snapshot(), false);
    EXPECT_NEAR(o.Y, -1.0, 1e-6); // behind the pile, driving north along the row
    EXPECT_NEAR(o.X, 0.5, 1e-6);

    // The map draws the piles around the machine.
    ASSERT_TRUE(disegno.Frame());
    EXPECT_GE(disegno.Canvas().callsOf("ellipse").size(), senzaPali + 3);
}

} // namespace
} // namespace velkor
