// labels: jobs curve
//
// The program's wiring of the curved AB mode without the window: the
// start-up steps register it as mode 2, a new job of edition B's mode
// starts in the curved routines (the curved question bar), the command
// table's forwarder reaches point A, and a job saved in phase 1 and resumed
// from its file re-enters the curved point A (which records its pass
// start whatever the motion state, unlike the straight one).

#include "app/servizi_programma.h"
#include "app/support/servizi_in_prova.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/attrezzo.h"
#include "core/avvio.h"
#include "core/bottoni.h"
#include "core/impostazioni.h"
#include "core/ini_file.h"
#include "core/program_state.h"
#include "core/stato_shell.h"
#include "guidance/salva_punto.h"
#include "platform/clock.h"
#include "tools/tool_file.h"

namespace velkor {
namespace {

TEST(ModoCurvoWiring, CurvedJobsStartAndResumeInTheCurvedRoutines)
{
    std::vector<std::unique_ptr<TDatiAttrezzo>> attrezzi;
    auto t = std::make_unique<TDatiAttrezzo>();
    t->Attrezzatura = "Seeder";
    t->LargMax = 6.0;
    attrezzi.push_back(std::move(t));
    test::ServiziInProva prova("curvo", 2, "", std::move(attrezzi));
    auto& app = prova.App;
    ServiziProgramma& s = prova.S;
    ShellHooks& hooks = prova.Hooks;
    ASSERT_TRUE(s.CurvAB);
    EXPECT_EQ(s.Modi.Trova(2), s.CurvAB.get());
    ASSERT_EQ(s.AltriModi.CurvAB, s.CurvAB);

    // A new job: the curved start shows the curved question bar.
    statoShell().NomeLavoro.set("curve 1");
    ASSERT_TRUE(hooks.VKCreaNuovoLavoro(false));
    ASSERT_TRUE(app->GraphButton);
    EXPECT_EQ(app->GraphButton->Code(), "CURVEDAB_AB_START");
    {
        auto l = app->Lavoro.Leggi();
        ASSERT_TRUE(l);
        EXPECT_EQ(l->Modalita, 2);
        EXPECT_EQ(l->PassRifM2, 1);
        EXPECT_EQ(l->NLast, 2);
    }

    // Point A through the command table's forwarder (code 21), standing
    // still with the motion not known yet.
    app->Strumento->Scrivi([](GnssRecords& r) {
        r.Strumento.StatoGPS.EstLav = 500000.0;
        r.Strumento.StatoGPS.NordLav = 5000000.0;
    });
    s.AltriModi.VKModCurvABIniziaAB();
    std::size_t punti = 0;
    {
        auto l = app->Lavoro.Leggi();
        EXPECT_EQ(l->Fase, 1);
        punti = l->LPunti.size();
        ASSERT_GE(punti, 1u);
        EXPECT_EQ(l->LPunti[punti - 1].Nota, kNotaPassStart);
    }

    // Point A's short wait is over (the computation thread is not running
    // here); saved in phase 1 and resumed from the file: point A again.
    s.CurvAB->Base().EseguiAttese(platform::systemClock().now() + 2 * kAttesaPuntoA);
    EXPECT_FALSE(s.CurvAB->Base().AttesaInCorso());
    SalvaLavoroCorrente(*app, s, false);
    s.Salvatore->Attendi();
    hooks.VKWorkContinua(2);
    {
        auto l = app->Lavoro.Leggi();
        ASSERT_TRUE(l);
        EXPECT_EQ(l->Ripreso, 2);
        EXPECT_EQ(l->Fase, 1);
        ASSERT_EQ(l->LPunti.size(), punti + 1);
        EXPECT_EQ(l->LPunti[punti].Nota, kNotaPassStart);
    }
}

} // namespace
} // namespace velkor
