// labels: sections network
//
// The section controller link in the program's real start-up: the implement
// carries a sections box on the LAN (reached through [LanBoards] on
// 127.0.0.1); the link starts with the device threads, the command table's
// section keys, job creation, the straight AB mode's section rule and the
// close routine all drive the real link, and the box hears each change; at
// exit the link is joined and the box is left with every section closed.

#include "app/servizi_programma.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/sezioni_wiring.h"
#include "app/support/servizi_in_prova.h"
#include "display/draw_thread.h"
#include "display/recording_canvas.h"
#include "core/attrezzo.h"
#include "core/avvio.h"
#include "core/gnss_state.h"
#include "core/impostazioni.h"
#include "core/ini_file.h"
#include "core/program_state.h"
#include "core/stato_shell.h"
#include "guidance/crea_sezioni.h"
#include "peers/http_peer.h"
#include "platform/clock.h"
#include "tools/device_names.h"
#include "tools/tool_file.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

template <class F>
bool attendi(F f)
{
    const auto fine = std::chrono::steady_clock::now() + 15s;
    while (std::chrono::steady_clock::now() < fine) {
        if (f())
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return f();
}

bool contiene(const std::vector<std::string>& v, const std::string& s)
{
    return std::find(v.begin(), v.end(), s) != v.end();
}

TEST(SezioniProgramma, CommandsJobsGuidanceAndTheCloseDriveTheBox)
{
    testpeers::HttpPeer box;
    box.answerUnknown(true); // takes every command; its status page is missing
    std::vector<std::unique_ptr<TDatiAttrezzo>> tutti;
    {
        auto t = std::make_unique<TDatiAttrezzo>();
        t->Attrezzatura = "Sprayer";
        t->DevAttrezzatura[0] = NomiControlloriSezioni()[4]; // sections box Ethernet
        t->LargMax = 6.0;
        t->LargSezStr = "1.00#1.00#1.00";
        t->Sections = 6;
        t->GestioneSezioniDev.Indir = "192.168.1.201";
        t->GestioneSezioniDev.MillisecSezAttesa = 100;
        tutti.push_back(std::move(t));
    }
    test::OpzioniProva o;
    o.Lettera = 'A';
    auto prova = std::make_unique<test::ServiziInProva>(
        "sezioni", 1, "[LanBoards]\r\n192.168.1.201=" + box.address() + "\r\n", std::move(tutti), o);
    TApp* app = prova->App.get();
    ServiziProgramma& s = prova->S;
    ShellHooks& hooks = prova->Hooks;

    // The link runs, started with the device threads.
    ASSERT_TRUE(s.GestioneSezioni);
    EXPECT_TRUE(s.GestioneSezioni->ThreadAttivo());
    EXPECT_TRUE(contiene(app->Diario(), "avvia GestioneSezioniGen"));
    ASSERT_TRUE(hooks.DispositiviAttivi);
    EXPECT_TRUE(hooks.DispositiviAttivi().SezioniAttivo);
    EXPECT_FALSE(hooks.DispositiviAttivi().SezioniDosaggio);

    auto ricevuta = [&](const std::string& r) { return attendi([&] { return contiene(box.requests(), r); }); };

    // The section keys of the map (2100 + i) through the command table.
    ASSERT_TRUE(s.Tabella);
    CicloCalcoli ciclo;
    s.Tabella->Esegui(InsiemeBottoni::BtnsGraf, 2102, ciclo);
    EXPECT_TRUE(ricevuta("//leds.cgi?mot=010000"));
    s.Tabella->Esegui(InsiemeBottoni::BtnsGraf, 2101, ciclo);
    EXPECT_TRUE(ricevuta("//leds.cgi?mot=110000"));

    // A new job opens every section and forces them closed until guidance
    // releases them; a forced section's key does nothing.
    statoShell().NomeLavoro.set("field 1");
    ASSERT_TRUE(hooks.VKCreaNuovoLavoro);
    ASSERT_TRUE(hooks.VKCreaNuovoLavoro(false));
    EXPECT_TRUE(ricevuta("//leds.cgi?mot=000000"));
    EXPECT_TRUE(s.GestioneSezioni->SezioneChiusaForzata(3));
    s.Tabella->Esegui(InsiemeBottoni::BtnsGraf, 2103, ciclo);
    EXPECT_TRUE(s.GestioneSezioni->Sezione(3)->PrgAperta.load());

    // Straight AB, hooked to pass 2 beside the worked pass 1: the two
    // sections over worked ground stay forced closed, the others open.
    {
        auto w = app->Lavoro.Scrivi();
        ASSERT_TRUE(w);
        w->Modalita = 1;
        w->Fase = 2;
        w->SubFase = 1;
        w->Campitor.LargMax = 6.0;
        w->Campitor.LargSezStr = "1.00#1.00#1.00";
        w->Campitor.SezAttiveStr = "<ALL>";
        ToolExtensionCalc(w->Campitor);
        w->LFile.clear();
        w->LFile.push_back(CreaFilaAB(w->Campitor, 1, 1, 0, 0, 0, 100));
        w->LFile.push_back(CreaFilaAB(w->Campitor, 2, 0, 6, 0, 6, 100));
        for (int k = 0; k <= 60; ++k) {
            TPunti pt;
            pt.Nord = k;
            pt.Fila = 1;
            pt.Fase = 2;
            pt.LargAttStr = "-3.000;3.000";
            w->LPunti.push_back(pt);
        }
        w->FilaCorr = 2;
        w->Agganciato = 100;
        sezioniLavoro().Pubblica(TSezioni::Da(w->Campitor));
    }
    app->Strumento->Scrivi([](GnssRecords& r) {
        TStatoGPS& st = r.Strumento.StatoGPS;
        st.EstLav = st.EstGPSCentro = 4.4;
        st.NordLav = st.NordGPSCentro = 30;
        st.Direz = 0;
        st.Speed = 6.0;
        st.SetMoveStatus(kMoveAvanti);
    });
    ASSERT_TRUE(s.AB);
    s.AB->VKModPtAb_IsSectionsActive(app->Strumento->Snapshot());
    EXPECT_TRUE(s.GestioneSezioni->SezioneChiusaForzata(1));
    EXPECT_TRUE(s.GestioneSezioni->SezioneChiusaForzata(2));
    EXPECT_TRUE(s.GestioneSezioni->SezioneAperta(3));
    EXPECT_TRUE(ricevuta("//leds.cgi?mot=001111"));

    // The close routine closes every section; the exit joins the link.
    ASSERT_TRUE(hooks.ApriChiudiSezioni);
    hooks.ApriChiudiSezioni(false);
    EXPECT_FALSE(s.GestioneSezioni->SezioneAperta(3));
    EXPECT_TRUE(prova->Termina());
    const auto diario = app->Diario();
    EXPECT_TRUE(contiene(diario, "fermo GestioneSezioniGen"));
    EXPECT_TRUE(contiene(diario, "libera GestioneSezioniGen"));
    EXPECT_FALSE(s.GestioneSezioni);
    const auto richieste = box.requests();
    const auto ultimo = std::find_if(richieste.rbegin(), richieste.rend(),
                                     [](const std::string& r) { return r != "/status.xml"; });
    ASSERT_NE(ultimo, richieste.rend());
    EXPECT_EQ(*ultimo, "//leds.cgi?mot=000000");

    prova.reset();
}

} // namespace
} // namespace velkor

namespace velkor {
namespace {

// A points marker on the LAN: the program's map draws the treated strips
// section by section in the disease colours (never set: green), one face per
// section instead of one per strip, inside the map panel.
TEST(SezioniProgramma, PointsMarkerPaintsTheCoverageBySection)
{
    testpeers::HttpPeer box;
    box.answerUnknown(true);
    std::string marcatore;
    for (const std::string& n : NomiControlloriSezioni())
        if (n.find("Points Marker") != std::string::npos)
            marcatore = n;
    ASSERT_FALSE(marcatore.empty());
    std::vector<std::unique_ptr<TDatiAttrezzo>> attrezzi;
    auto t = std::make_unique<TDatiAttrezzo>();
    t->Attrezzatura = "Marker";
    t->DevAttrezzatura[0] = marcatore;
    t->LargMax = 6.0;
    t->LargSezStr = "F1#2";  // three sections of 2 m
    t->Sections = 3;
    t->GestioneSezioniDev.Indir = "192.168.1.201";
    attrezzi.push_back(std::move(t));
    test::ServiziInProva prova("malattie", 1, "[LanBoards]\r\n192.168.1.201=" + box.address() + "\r\n",
                               std::move(attrezzi));
    TApp& app = *prova.App;
    ASSERT_TRUE(prova.S.GestioneSezioni);
    ASSERT_TRUE(prova.S.GestioneSezioni->ThreadAttivo());
    ASSERT_TRUE(prova.S.GestioneSezioni->ModPointsMarker());
    statoShell().NomeLavoro.set("disease 1");
    ASSERT_TRUE(prova.Hooks.VKCreaNuovoLavoro(false));
    constexpr double E = 500000.0;
    constexpr double N = 5000000.0;
    app.Strumento->Scrivi([](GnssRecords& r) {
        r.Strumento.StatoGPS.EstLav = E;
        r.Strumento.StatoGPS.NordLav = N;
    });
    {
        auto w = app.Lavoro.Scrivi();
        ASSERT_TRUE(w);
        w->Modalita = 1;
        w->Fase = 3;  // north up, the coverage only
        w->Agganciato = 0;
        w->Campitor.LargMax = 6.0;
        w->Campitor.LargSezStr = "F1#2";
        for (int k = 0; k < 2; ++k) {
            TPunti p;
            p.Est = E;
            p.Nord = N - 5.0 + 10.0 * k;
            p.Dir = 0.0;
            p.Fila = 1;
            p.LargAttStr = "-3.000;3.000";
            ASSERT_TRUE(w->LPunti.push_back(p));
        }
    }

    FramePresenter presenter;
    HostSenzaFinestra host{presenter, 1024, 768};
    TDrawDeps d;
    d.ViewPorta = app.ViewPorta.get();
    d.GraphButton = app.GraphButton.get();
    d.Lock = &app.Lavoro.Lock();
    d.Host = &host;
    d.Presenter = &presenter;
    d.MinimoMsFrame = 0;
    d.CreaCanvas = [] { return std::make_unique<RecordingCanvas>(); };
    CollegaDisegno(d, app, prova.S);
    app.ViewPorta->ImpostaDimensioniClient(1024, 768);
    TDraw draw(std::move(d));
    app.ViewPorta->FormVirtual = kPaginaMappa;
    std::stop_source stop;
    auto& rec = dynamic_cast<RecordingCanvas&>(draw.VG());
    ASSERT_TRUE(draw.Passo(stop.get_token()));
    rec.clear();
    ASSERT_TRUE(draw.Passo(stop.get_token()));
    const TRect mappa = draw.Pannelli().Pnl_Disegno.Area;
    int sezioni = 0;
    for (const RecordedCall& c : rec.callsOf("polygon")) {
        const Rgba8 k = c.state.fillColour;
        if (!(k.r == 0 && k.g == 255 && k.b == 0) || c.args.size() != 8)
            continue;
        const TRect& clip = c.state.clip;
        EXPECT_TRUE(clip.Left >= mappa.Left && clip.Left + clip.Width() <= mappa.Left + mappa.Width());
        ++sezioni;
    }
    EXPECT_EQ(sezioni, 3);
}

} // namespace
} // namespace velkor
