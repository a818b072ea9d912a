// labels: jobs abcontour
//
// The AB-inside-a-contour mode in the program without the window: the
// start-up steps register it as mode 3, a new job of edition C's mode
// waits for the border, and the codes of the real command table drive it:
// border start (31), A and B from the machine's position on the way round
// (38, 39), end bound (32), "Continue" (37). The mode's own step then hooks
// the machine onto a pass inside the field, and leaving the field ends the
// pass onto the headland curve.

#include "app/servizi_programma.h"
#include "app/support/servizi_in_prova.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/attrezzo.h"
#include "core/bottoni.h"
#include "core/stato_shell.h"
#include "guidance/aggancio.h"
#include "guidance/salva_punto.h"
#include "platform/clock.h"

namespace velkor {
namespace {

constexpr double kE0 = 500000.0;
constexpr double kN0 = 5000000.0;

TEST(ModoDrittoContWiring, BorderABSelectionAndAPassEndedAtTheField)
{
    std::vector<std::unique_ptr<TDatiAttrezzo>> attrezzi;
    auto t = std::make_unique<TDatiAttrezzo>();
    t->Attrezzatura = "Harrow";
    t->LargMax = 6.0;
    attrezzi.push_back(std::move(t));
    test::ServiziInProva prova("drittocont", 3, "", std::move(attrezzi));
    auto& app = prova.App;
    ServiziProgramma& s = prova.S;
    ASSERT_TRUE(s.AltriModi.DrittoCont);
    PassoModalita* modo = s.Modi.Trova(3);
    ASSERT_EQ(modo, s.AltriModi.DrittoCont.get());
    ASSERT_TRUE(s.Tabella);

    statoShell().NomeLavoro.set("contour 1");
    ASSERT_TRUE(prova.Hooks.VKCreaNuovoLavoro(false));
    ASSERT_TRUE(app->GraphButton);
    EXPECT_EQ(app->GraphButton->Code(), "STRAIGHTCONT_BORDERSTART");

    platform::Tick adesso = 1'000'000;
    GnssSnapshot snap;
    auto posizione = [&](double e, double n, double gon) {
        app->Strumento->Scrivi([&](GnssRecords& r) {
            TStatoGPS& x = r.Strumento.StatoGPS;
            x.EstLav = x.EstGPSCentro = kE0 + e;
            x.NordLav = x.NordGPSCentro = kN0 + n;
            x.Direz = x.DirDaGPS = gon;
            x.Speed = 7.2;
            x.SetMoveStatus(2);
            x.Ora = "120000.00";
            x.Data = "20261217";
            r.Strumento.Precisione.IsFixed = true;
            r.Strumento.Precisione.NavValid = 4;
            r.Strumento.Satelliti.SatUsati = 12;
        });
        snap = app->Strumento->Snapshot();
    };
    auto ciclo = [&] {
        adesso += 500;
        return CicloCalcoli{adesso, &snap, &app->Lavoro};
    };
    auto codice = [&](int c) { s.Tabella->Esegui(InsiemeBottoni::Buttons, c, ciclo()); };
    auto passo = [&] { modo->Passo(ciclo()); };
    auto stato = [&] {
        auto l = app->Lavoro.Leggi();
        return std::pair{l->Fase, l->Agganciato};
    };

    // The border: start on the south edge heading east, A and B on the
    // way, once round a 100 x 62 m field anticlockwise, back to the start.
    posizione(50, 0, 100);
    codice(31);
    EXPECT_EQ(stato().first, 0);
    EXPECT_EQ(app->GraphButton->Code(), "STRAIGHTCONT_ABINBORDER[UP]");
    struct Lato {
        double e1, n1, e2, n2, gon;
    };
    const Lato giro[] = {{50, 0, 100, 0, 100}, {100, 0, 100, 62, 0}, {100, 62, 0, 62, 300},
                         {0, 62, 0, 0, 200},   {0, 0, 50, 0, 100}};
    for (const Lato& l : giro) {
        const int n = static_cast<int>(std::hypot(l.e2 - l.e1, l.n2 - l.n1));
        for (int i = 1; i <= n; ++i) {
            posizione(l.e1 + (l.e2 - l.e1) * i / n, l.n1 + (l.n2 - l.n1) * i / n, l.gon);
            passo();
            if (l.gon == 100 && l.e1 == 50 && i == 10)
                codice(38); // A at (60, 0)
            if (l.gon == 100 && l.e1 == 50 && i == 40)
                codice(39); // B at (90, 0)
        }
    }
    EXPECT_EQ(app->GraphButton->Code(), "STRAIGHTCONT_BORDERCLOSE[UP]");
    codice(32);
    EXPECT_EQ(stato().first, 1);
    EXPECT_EQ(app->GraphButton->Code(), "STRAIGHTCONT_SELECTAB[UP]");
    {
        auto l = app->Lavoro.Leggi();
        EXPECT_NEAR(l->ModPtA.Est, kE0 + 60, 1e-6);
        EXPECT_NEAR(l->ModPtB.Est, kE0 + 90, 1e-6);
        EXPECT_FALSE(l->LContInt.empty());
        // Lines every 6 m north of A-B inside the ring (y = 3 .. 59), and
        // the half-width line at 57.
        ASSERT_EQ(l->LFile.size(), 10u);
        for (const TFile& f : l->LFile) {
            EXPECT_GT(f.PT1.Nord, kN0 + 3);
            EXPECT_LT(f.PT1.Nord, kN0 + 59);
            EXPECT_NEAR(f.PT1.Est, kE0 + 3, 0.5);
            EXPECT_NEAR(f.PT2.Est, kE0 + 97, 0.5);
        }
        EXPECT_FALSE(l->Curve.empty());
        EXPECT_GT(l->Area, 0.0);
        EXPECT_GT(l->AreaFatta.load(), 0.0);
    }

    // "Continue": guidance.
    codice(37);
    EXPECT_EQ(stato().first, 3);

    // Along the pass at y = 6 heading east: an attempt, then hooked.
    int num = 0;
    for (int e = 10; e <= 30; ++e) {
        posizione(e, 6, 100);
        passo();
    }
    EXPECT_EQ(stato().second, kStatoAgganciato);
    {
        auto l = app->Lavoro.Leggi();
        num = l->FilaCorr;
    }
    // Out of the field past its east edge: the pass ends by itself and the
    // machine follows the headland curve.
    std::size_t punti = 0;
    for (int e = 31; e <= 106; ++e) {
        posizione(e, 6, 100);
        passo();
        if (e == 96) {
            auto l = app->Lavoro.Leggi();
            punti = l->LPunti.size();
        }
    }
    EXPECT_EQ(stato().second, kStatoCurva);
    {
        auto l = app->Lavoro.Leggi();
        bool fatta = false;
        for (const TFile& f : l->LFile)
            if (f.Num == num)
                fatta = f.Fatta == 1;
        EXPECT_TRUE(fatta);
        int fine = 0;
        for (std::size_t i = punti; i < l->LPunti.size(); ++i)
            fine += l->LPunti[i].Nota == kNotaPassEnd ? 1 : 0;
        EXPECT_EQ(fine, 2);
    }
    EXPECT_TRUE(std::isfinite(app->Programma.DistBarLed.load()));

    // The close-job answer ends the job.
    codice(402);
    EXPECT_EQ(stato().first, 4);
}

} // namespace
} // namespace velkor
