// labels: tools windows mend
//
// A tool change on the real start-up, in process:
//  - the tool window closed with OK and nothing touched leaves the open
//    job's tool (its width) and the implement position guidance uses as
//    they were, even when the current configuration differs from the job's;
//  - the same in the simplified window of easy mode;
//  - a real change committed by OK goes into the job and moves the implement
//    position every guidance routine reads (the heading a pause keeps comes
//    from the other antenna);
//  - a configuration added as a copy keeps its devices' settings, in the
//    list and in the tool file;
//  - the receiver model reaches the fix's geometry (which runs under the
//    GNSS lock) through its copy of the last line.

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/finestre_attrezzo_wiring.h"
#include "app/support/qt_app.h"
#include "app/support/servizi_in_prova.h"
#include "core/canali.h"
#include "core/gnss_state.h"
#include "core/gruppi_dispositivi.h"
#include "core/lavoro.h"
#include "guidance/direzioni.h"
#include "tools/fin_campitor.h"
#include "tools/fin_lavrendo.h"
#include "tools/tool_file.h"

namespace velkor {
namespace {

constexpr const char* kIni = "[GENERAL]\r\nAbilitaGPSPos=1\r\n";

// The configuration in use: 4 m, receiver on the tractor, an autosteer.
std::vector<std::unique_ptr<TDatiAttrezzo>> attrezzo4m()
{
    std::vector<std::unique_ptr<TDatiAttrezzo>> v;
    auto t = std::make_unique<TDatiAttrezzo>();
    t->Attrezzatura = "Sprayer 4 m";
    t->LargMax = 4.0;
    t->LargTotAttiva = 4.0;
    t->GPSPort_1 = "COM1";
    t->GPSModelView = "481-285 B UNICORE DOUBLE RTK";
    t->DevMacchina[0] = "Automatic pilot";
    t->GuidaAutomaticaDev.ComMinimo = 123;
    t->GuidaAutomaticaDev.ComMassimo = 4567;
    t->GuidaAutomaticaDev.VicinanzaDir = 7.5;
    v.push_back(std::move(t));
    return v;
}

void fixDueDirezioni(TApp& app);

// A job whose tool is the 6 m sprayer, and a fix whose two headings differ:
// 150 gon from the main receiver, 50 gon from the two antennas.
void lavoro6mEFix(TApp& app)
{
    auto w = std::make_shared<TWork>();
    w->Modalita = 1;
    w->Fase = FaseDiLavoro(1);
    w->Campitor.Attrezzatura = "Sprayer 6 m";
    w->Campitor.LargMax = 6.0;
    app.Lavoro.Sostituisci(w);
    fixDueDirezioni(app);
}

// Written again after the window: its restarts reopen the receivers.
void fixDueDirezioni(TApp& app)
{
    app.Strumento->Scrivi([](GnssRecords& r) {
        r.Strumento.StatoGPS.EstLav = 100.0;
        r.Strumento.StatoGPS.NordLav = 200.0;
        r.Strumento.StatoGPS.Direz = 150.0;
        r.DoppioGPS.Attivo = true;
        r.DoppioGPS.Preciso = true;
        r.DoppioGPS.Direz = 50.0;
    });
}

double largLavoro(TApp& app) { return app.Lavoro.Leggi()->Campitor.LargMax; }

// The heading a pause keeps: the pause command in and out again.
double direzionePausa(ServiziProgramma& s, TApp& app)
{
    s.Tabella->Esegui(InsiemeBottoni::Buttons, 201, CicloCalcoli{});
    const double d = app.Lavoro.Leggi()->PausaDir;
    s.Tabella->Esegui(InsiemeBottoni::Buttons, 201, CicloCalcoli{});
    return d;
}

TEST(CambioAttrezzoProgramma, OkWithoutAChangeKeepsTheJobsToolAndGeometry)
{
    test::ServiziInProva prova("cambio_ok", 1, kIni, attrezzo4m());
    TApp& app = *prova.App;
    ServiziProgramma& s = prova.S;
    ASSERT_TRUE(prova.Hooks.F_SetCampitor);
    ASSERT_TRUE(s.Tabella);
    lavoro6mEFix(app);
    const GnssSnapshot g = app.Strumento->Snapshot();
    ASSERT_FALSE(s.Attrezzo.PosizioneAttrezzo);
    ASSERT_DOUBLE_EQ(direzionePausa(s, app), VKTrovaDirCorrente(g, false));

    // The shell's hook opens the window; OK at once.
    bool visto = false;
    auto* t = new QTimer;
    t->setInterval(10);
    QObject::connect(t, &QTimer::timeout, [t, &visto] {
        QWidget* w = QApplication::activeModalWidget();
        if (w == nullptr || w->objectName() != QStringLiteral("FinCampitor"))
            return;
        t->stop();
        t->deleteLater();
        visto = true;
        w->findChild<QPushButton*>(QStringLiteral("ImgOK"))->click();
    });
    t->start();
    prova.Hooks.F_SetCampitor();
    ASSERT_TRUE(visto);

    EXPECT_DOUBLE_EQ(largLavoro(app), 6.0);
    EXPECT_EQ(app.Lavoro.Leggi()->Campitor.Attrezzatura, "Sprayer 6 m");
    EXPECT_FALSE(s.Attrezzo.PosizioneAttrezzo);
    fixDueDirezioni(app);
    EXPECT_DOUBLE_EQ(direzionePausa(s, app), VKTrovaDirCorrente(g, false));
}

TEST(CambioAttrezzoProgramma, TheEasyWindowsOkWithoutAChangeKeepsTheJobsTool)
{
    test::ServiziInProva prova("cambio_facile", 1, kIni, attrezzo4m());
    TApp& app = *prova.App;
    lavoro6mEFix(app);
    DipendenzeFinLavrendo d = DipendenzeLavrendoProgramma(app, prova.S);
    d.ListaSeriali = [] { return std::vector<std::string>{"COM1: - GPS (ACM)"}; };
    TFinLavrendo w(d);
    w.Mostra();
    EXPECT_TRUE(w.Conferma());
    EXPECT_DOUBLE_EQ(largLavoro(app), 6.0);
    // A real change goes in.
    w.Mostra();
    w.ImpostaDistanzaAsseSterzo(3.0);
    EXPECT_TRUE(w.Conferma());
    EXPECT_DOUBLE_EQ(largLavoro(app), 4.0);
    EXPECT_DOUBLE_EQ(app.Lavoro.Leggi()->Campitor.GPSDistAsseSterzo, 3.0);
}

TEST(CambioAttrezzoProgramma, ARealChangeGoesIntoTheJobAndMovesTheImplementPosition)
{
    test::ServiziInProva prova("cambio_vero", 1, kIni, attrezzo4m());
    TApp& app = *prova.App;
    ServiziProgramma& s = prova.S;
    lavoro6mEFix(app);
    const GnssSnapshot g = app.Strumento->Snapshot();
    ASSERT_NE(VKTrovaDirCorrente(g, false), VKTrovaDirCorrente(g, true));

    DipendenzeFinCampitor d = DipendenzeCampitorProgramma(app, s);
    d.ListaSeriali = [] { return std::vector<std::string>{"COM1: - GPS (ACM)"}; };
    TFinCampitor w(d);
    w.Mostra();
    // The receiver taken to be on the implement, then OK.
    w.PosizioneGPSClick();
    ASSERT_TRUE(app.Attrezzo->Corrente()->GPSForceTool);
    EXPECT_FALSE(s.Attrezzo.PosizioneAttrezzo) << "nothing moves before the commit";
    EXPECT_TRUE(w.Conferma());

    EXPECT_DOUBLE_EQ(largLavoro(app), 4.0);
    EXPECT_TRUE(app.Lavoro.Leggi()->Campitor.GPSForceTool);
    EXPECT_TRUE(s.Attrezzo.PosizioneAttrezzo);
    fixDueDirezioni(app);
    EXPECT_DOUBLE_EQ(direzionePausa(s, app), VKTrovaDirCorrente(g, true));
}

TEST(CambioAttrezzoProgramma, ACopiedConfigurationKeepsItsDevicesSettings)
{
    test::ServiziInProva prova("cambio_copia", 1, kIni, attrezzo4m());
    TApp& app = *prova.App;
    DipendenzeFinCampitor d = DipendenzeCampitorProgramma(app, prova.S);
    d.ListaSeriali = [] { return std::vector<std::string>{"COM1: - GPS (ACM)"}; };
    TFinCampitor w(d);
    w.Mostra();
    const TGuidaAutomaticaDev originale = app.Attrezzo->Corrente()->GuidaAutomaticaDev;
    w.Aggiungi();
    ASSERT_EQ(app.Attrezzo->Count(), 2);
    const auto copia = app.Attrezzo->Elemento(1);
    EXPECT_EQ(copia->DevMacchina[0], "Automatic pilot");
    EXPECT_TRUE(copia->GuidaAutomaticaDev == originale);
    EXPECT_EQ(copia->GuidaAutomaticaDev.ComMinimo, 123);
    EXPECT_TRUE(w.Conferma());
    TAttrezzo letto;
    ToolFileLoadList(app.Programma.DirDrv, letto);
    ASSERT_EQ(letto.Count(), 2);
    EXPECT_EQ(letto.Elemento(1)->GuidaAutomaticaDev.ComMassimo, 4567);
    EXPECT_DOUBLE_EQ(letto.Elemento(1)->GuidaAutomaticaDev.VicinanzaDir, 7.5);
}

TEST(CambioAttrezzoProgramma, TheReceiverModelReachesTheFixGeometry)
{
    struct Caso {
        const char* modello;
        bool doppia, rtk;
    } const casi[] = {
        {"481-285 B UNICORE DOUBLE RTK", true, true},
        {"593-712 UBLOX", false, false},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.modello);
        auto v = attrezzo4m();
        v.front()->GPSModelView = c.modello;
        test::ServiziInProva prova("cambio_modello", 1, kIni, std::move(v));
        TApp& app = *prova.App;
        ServiziProgramma& s = prova.S;
        ASSERT_TRUE(s.Parser);
        // Any line read takes the model outside the GNSS lock.
        s.Parser->ElaboraRiga(*app.ZRCommConf->Canale(1), "$GPTXT,01,01,02,hello*00");
        const ContestoGeometria geo = ContestoGeometriaProgramma(app, s);
        EXPECT_EQ(geo.ModelloDoppiaAntenna, c.doppia);
        EXPECT_EQ(geo.ModelloRTK, c.rtk);
    }
}

} // namespace
} // namespace velkor
