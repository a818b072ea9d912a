// labels: jobs drawings
//
// The program's wiring of drawings and the DXF mode without the window:
// the start-up steps register mode 7, a new job of edition 7 made from a
// DXF drawing of the DXF folder takes the drawing into its DXF lists and
// starts in the DXF routines, the command table's forwarder reaches points
// A and B (the passes cut to the drawing's field), and the job saved and
// resumed from its file comes back with its passes.

#include "app/servizi_programma.h"
#include "app/support/servizi_in_prova.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/attrezzo.h"
#include "core/bottoni.h"
#include "core/stato_shell.h"
#include "guidance/modo_ab.h"
#include "platform/clock.h"

namespace velkor {
namespace {

// A 200 x 100 m field with its corner at (500000, 5000000): a closed
// LWPOLYLINE, as CAD programs write it.
const char* kCampo = "  0\nSECTION\n  2\nENTITIES\n  0\nLWPOLYLINE\n 90\n4\n 70\n1\n"
                     " 10\n500000\n 20\n5000000\n 10\n500200\n 20\n5000000\n"
                     " 10\n500200\n 20\n5000100\n 10\n500000\n 20\n5000100\n  0\nENDSEC\n  0\nEOF\n";

TEST(ModoAutocadWiring, DxfJobFromTheDrawingStartsLaysPassesAndResumes)
{
    std::vector<std::unique_ptr<TDatiAttrezzo>> attrezzi;
    auto t = std::make_unique<TDatiAttrezzo>();
    t->Attrezzatura = "Sprayer";
    t->LargMax = 10.0;
    attrezzi.push_back(std::move(t));
    test::ServiziInProva prova("dxf", 7, "", std::move(attrezzi));
    auto& app = prova.App;
    ServiziProgramma& s = prova.S;
    ShellHooks& hooks = prova.Hooks;
    ASSERT_TRUE(s.AltriModi.Autocad);
    EXPECT_EQ(s.Modi.Trova(7), s.AltriModi.Autocad.get());
    ASSERT_TRUE(s.Lavori && s.Lavori->VKCaricaContornoDXF && s.Lavori->VKAggiungiDatiDXF);

    std::filesystem::create_directories(app->Programma.DirDXF);
    std::ofstream(app->Programma.DirDXF / "campo.dxf") << kCampo;
    app->Programma.FileDXFDisegnato.set("campo.dxf");
    statoShell().NomeLavoro.set("field 7");
    ASSERT_TRUE(hooks.VKCreaNuovoLavoro(false));
    {
        auto l = app->Lavoro.Leggi();
        ASSERT_TRUE(l);
        EXPECT_EQ(l->Modalita, 7);
        EXPECT_EQ(l->FileDXFDisegnato, "campo.dxf");
        ASSERT_EQ(l->DXFVertexPolylineList.size(), 5u);
        EXPECT_EQ(l->DXFVertexPolylineList.front(), "||500000.000|5000000.000|0.000|1");
        // The DXF start: phase 0, no pass, working; no A/B bar until the
        // polygon is confirmed.
        EXPECT_EQ(l->Fase, 0);
        EXPECT_EQ(l->FilaCorr, kFilaRiferimento);
        EXPECT_TRUE(l->IsWorking);
    }
    EXPECT_NE(app->GraphButton->Code(), "STRAIGHTDXF_AB_START");

    // The polygon around the machine confirmed, then A and B through the
    // forwarder, driving east along y = 5000005.
    {
        auto w = app->Lavoro.Scrivi();
        w->DXFNomeTracc = "|1";
        w->DXFTracciamento = 2;
    }
    auto posizione = [&app](double e, double n) {
        app->Strumento->Scrivi([e, n](GnssRecords& r) {
            r.Strumento.StatoGPS.EstLav = e;
            r.Strumento.StatoGPS.NordLav = n;
        });
    };
    posizione(500010.0, 5000005.0);
    s.AltriModi.VKModAutocadIniziaAB();
    s.AltriModi.Autocad->Base().EseguiAttese(platform::systemClock().now() + 2 * kAttesaPuntoA);
    EXPECT_EQ(app->GraphButton->Code(), "STRAIGHTDXF_AB_END");
    {
        auto w = app->Lavoro.Scrivi();
        EXPECT_EQ(w->Fase, 1);
        for (int i = 0; i < 3; ++i) {
            TPunti p;
            p.Est = 500020.0 + 10 * i;
            p.Nord = 5000005.0;
            w->LPunti.push_back(p);
        }
    }
    posizione(500060.0, 5000005.0);
    s.AltriModi.VKModAutocadCompletaAB();
    std::size_t passate = 0;
    {
        auto l = app->Lavoro.Leggi();
        EXPECT_EQ(l->Fase, 2);
        // y = 5000005, 15, ..., 95 on the left; nothing on the right.
        passate = l->LFile.size();
        EXPECT_EQ(passate, 11u);
        EXPECT_EQ(l->LFile.front().Num, -10);
        EXPECT_EQ(l->LFile.back().Num, kFilaRiferimento);
    }

    // Saved and resumed from the file: phase 2 comes back with its passes.
    SalvaLavoroCorrente(*app, s, false);
    s.Salvatore->Attendi();
    hooks.VKWorkContinua(7);
    auto l = app->Lavoro.Leggi();
    ASSERT_TRUE(l);
    EXPECT_EQ(l->Ripreso, 7);
    EXPECT_EQ(l->Fase, 2);
    EXPECT_EQ(l->LFile.size(), passate);
    EXPECT_EQ(l->DXFVertexPolylineList.size(), 5u);
}

} // namespace
} // namespace velkor
