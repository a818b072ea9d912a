// labels: wiring serial
//
// What the program's start-up connects, run in-process without the window
// (the registered steps, the shell's hooks and the command table as the
// program makes them):
//  - the view paints with the settings' colour set, and the day/night
//    command changes the colours the view hands the drawing;
//  - [LOOK] PassColor reaches the pass colours, [PRECISION] MinDistPt the
//    least point spacing;
//  - with a second antenna in use, channel 2 opens on its own port and its
//    fixes reach the second antenna's record; a receiver port that cannot
//    be opened shows the flash message with the channel and port;
//  - a new job publishes its tool's sections, so the recorded strips are
//    as wide as the tool;
//  - the command table reaches the program's forwarders, the lower panels
//    hear of no running device, and the device set is published;
//  - the repositioning is read from the settings, and after each mode step
//    the hook change of the working phase is kept for the turn curve;
//  - a port repair leaves one error-log line with the channel and the time
//    it was silent;
//  - the settings page opens by its code, its touches (fresh and held)
//    write the keys, a language that cannot be written in ANSI leaves
//    VELKOR.INI in UTF-16 (an English one after it too), and closing the
//    page derives the pass colours and the point spacing again.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include "app/dispositivi_wiring.h"
#include "app/settaggi_wiring.h"
#include "app/support/lancio_programma.h"
#include "app/support/servizi_in_prova.h"
#include "display/draw_thread.h"
#include "display/recording_canvas.h"
#include "display/facce_malattie_parcelle.h"
#include "core/bottoni.h"
#include "core/canali.h"
#include "core/log_errori.h"
#include "core/messaggio_inquadrato.h"
#include "core/gruppi_dispositivi.h"
#include "core/servizi_dispositivi.h"
#include "core/stato_shell.h"
#include "guidance/crea_sezioni.h"
#include "guidance/funzioni_guida.h"
#include "guidance/salva_punto.h"
#include "peers/pty_peer.h"
#include "platform/file_system.h"

namespace velkor {
namespace {

using namespace std::chrono_literals;

std::unique_ptr<TDatiAttrezzo> attrezzo6m(const std::string& porta2, const std::string& porta3)
{
    auto t = std::make_unique<TDatiAttrezzo>();
    t->Attrezzatura = "Sprayer 6 m";
    t->LargMax = 6.0;
    t->GPSPort_1 = "COM1";
    t->GPSPort_2 = porta2;
    t->GPSPort_3 = porta3;
    return t;
}

TEST(CablaggioProgramma, ColoursSpacingSectionsAndForwarders)
{
    std::vector<std::unique_ptr<TDatiAttrezzo>> attrezzi;
    attrezzi.push_back(attrezzo6m("", ""));
    test::ServiziInProva prova("cablaggio", 1,
                               "[LOOK]\r\nPassColor=3\r\nCombiColor=0\r\n[PRECISION]\r\nMinDistPt=0.5\r\n"
                               "[Riposizionamento]\r\nAbilitato=1\r\n",
                               std::move(attrezzi));
    TApp& app = *prova.App;
    ServiziProgramma& s = prova.S;
    ShellHooks& hooks = prova.Hooks;
    ASSERT_TRUE(app.ViewPorta);
    ASSERT_TRUE(s.Tabella);

    // The view paints with the settings' day colours from the start.
    const ColoriVista giorno = app.ViewPorta->Colori();
    EXPECT_EQ(giorno, app.Settings.Colori.get());
    // The day/night button: the view's colours change with the settings'.
    CicloCalcoli ciclo;
    s.Tabella->Esegui(InsiemeBottoni::BtnsGraf, 1105, ciclo);
    EXPECT_EQ(app.Settings.CombineColor.load(), 1);
    EXPECT_EQ(app.ViewPorta->Colori(), app.Settings.Colori.get());
    EXPECT_NE(app.ViewPorta->Colori().ColNeroBianco, giorno.ColNeroBianco);
    s.Tabella->Esegui(InsiemeBottoni::BtnsGraf, 1105, ciclo);
    EXPECT_EQ(app.ViewPorta->Colori(), giorno);

    // [LOOK] PassColor, as the first showing hands it to the shell's hook.
    ASSERT_TRUE(hooks.VKImpostaColorePassata);
    hooks.VKImpostaColorePassata(app.Settings.StrColor.load());
    std::int32_t running = 0x00FF00, finished = 0x008000;
    VKImpostaColorePassata(3, running, finished);
    EXPECT_EQ(app.Programma.RunningHookColor.load(), static_cast<std::uint32_t>(running));
    EXPECT_EQ(app.Programma.FinalHookColor.load(), static_cast<std::uint32_t>(finished));
    EXPECT_NE(running, 0x00FF00);

    // [PRECISION] MinDistPt for a receiver that is not RTK.
    ASSERT_TRUE(hooks.VKCalcolaPrecPtDistMin);
    hooks.VKCalcolaPrecPtDistMin();
    EXPECT_DOUBLE_EQ(PrecPtDistMin().load(), 0.5);

    // A new job: the live sections are the tool's 6 m.
    statoShell().NomeLavoro.set("wide");
    ASSERT_TRUE(hooks.VKCreaNuovoLavoro(false));
    const auto sezioni = sezioniLavoro().Leggi();
    EXPECT_DOUBLE_EQ(TrovaDimTrattamento(sezioni->TrattStr), 6.0) << sezioni->TrattStr;
    EXPECT_DOUBLE_EQ(sezioni->LargMax, 6.0);
    // Points recorded with those sections cover 6 m x the distance.
    auto contatori = [&app] {
        auto l = app.Lavoro.Leggi();
        return l ? std::pair{l->AreaFatta.load(), l->DistFatta.load()} : std::pair{0.0, 0.0};
    };
    const auto [area0, dist0] = contatori();
    ContestoRegistrazione ctx;
    platform::Tick t = 100000;
    for (int i = 0; i < 11; ++i) {
        PuntoDaSalvare p;
        p.NPtEst = 500000.0;
        p.NPtNord = 5000000.0 + 10.0 * i;
        p.NPtOra = std::to_string(i);
        p.Fila = 1;
        p.LargStr = sezioni->TrattStr;
        p.ForzaSalvataggio = true;
        ctx.Adesso = t += 3000;
        ASSERT_TRUE(VKSalvaPunto(app.Lavoro, p, ctx));
    }
    const auto [area1, dist1] = contatori();
    EXPECT_NEAR(area1 - area0, 6.0 * (dist1 - dist0), 0.01 * 6.0 * (dist1 - dist0));
    EXPECT_GE(dist1 - dist0, 89.0);

    // The command table reaches the program's forwarders: nothing runs (the
    // serial devices are published but this tool fits none), no section is
    // driven by a box.
    const auto set = serviziDispositivi();
    ASSERT_TRUE(set);
    ASSERT_TRUE(set->DspControlloSemiGen);
    EXPECT_FALSE(set->DspControlloSemiGen->ThreadAttivo());
    EXPECT_FALSE(Dispositivi1Attivo(*set) || Dispositivi2Attivo(*set));
    ASSERT_TRUE(hooks.DispositiviAttivi);
    const TDispositiviAttivi dev = hooks.DispositiviAttivi();
    EXPECT_FALSE(dev.SezioniAttivo || dev.AutomaticoAttivo || dev.Industria40ToolAttivo);
    EXPECT_FALSE(s.Sezioni.SezioniDaScheda());
    ASSERT_TRUE(hooks.ApriChiudiSezioni);
    hooks.ApriChiudiSezioni(false);
    const auto diario = app.Diario();
    for (const char* passo : {"crea NomiDispositivi", "crea TrasportoDispositivi", "crea DispositiviSeriali",
                              "avvia DispositiviSeriali", "avvia Industria40", "crea ColoriVista",
                              "crea Riposizionamento"})
        EXPECT_NE(std::find(diario.begin(), diario.end(), passo), diario.end()) << passo;
    // The repositioning the parser applies was read from the settings.
    EXPECT_TRUE(s.Riposizionamento.Abilitato());

    // After the mode step: a job in its working phase that became hooked
    // shows the change for one cycle.
    app.Lavoro.Scrivi()->Fase = 2;
    app.Lavoro.Scrivi()->Agganciato = 100;
    CicloCalcoli dopo;
    dopo.Lavoro = &app.Lavoro;
    DopoPassoModalitaProgramma(app, dopo);
    EXPECT_EQ(app.Lavoro.Leggi()->StatoAggancio, 1);
    EXPECT_TRUE(app.Lavoro.Leggi()->LastAggancio);
    DopoPassoModalitaProgramma(app, dopo);
    EXPECT_EQ(app.Lavoro.Leggi()->StatoAggancio, 0);
    app.Lavoro.Scrivi()->Agganciato = 0;
    DopoPassoModalitaProgramma(app, dopo);
    EXPECT_EQ(app.Lavoro.Leggi()->StatoAggancio, -1);
}

TEST(CablaggioProgramma, SettingsPageByItsCodes)
{
    std::vector<std::unique_ptr<TDatiAttrezzo>> attrezzi;
    attrezzi.push_back(attrezzo6m("", ""));
    test::ServiziInProva prova("settaggi", 1,
                               "[GENERAL]\r\nLanguage=1\r\n[LOOK]\r\nPassColor=7\r\n[PRECISION]\r\nMinDistPt=0.20\r\n",
                               std::move(attrezzi));
    TApp& app = *prova.App;
    ServiziProgramma& s = prova.S;
    ASSERT_TRUE(s.Tabella);
    ASSERT_TRUE(prova.Hooks.InterceptSettaggi);
    app.ViewPorta->ImpostaDimensioniClient(1280, 800); // as the window sizes it
    const CicloCalcoli ciclo;
    s.Tabella->Esegui(InsiemeBottoni::BtnsGraf, 1104, ciclo);
    EXPECT_EQ(app.ViewPorta->FormVirtual.load(), kPaginaSettaggi);
    ASSERT_TRUE(s.Settaggi);

    // A touch on a row's box as the window sends it (page coordinates of
    // the shown rows).
    auto tocca = [&](const char* codice, TRect CLineaSett::*box) {
        const auto v = s.Settaggi->Vista();
        ASSERT_TRUE(v);
        const CLineaSett* r = v->Riga(codice);
        ASSERT_NE(r, nullptr) << codice;
        const TRect b = r->*box;
        prova.Hooks.InterceptSettaggi((b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2 - v->OrigY);
    };
    auto chiave = [&](const char* sez, const char* k) {
        IniFile ini;
        ini.load(app.Programma.fileImpostazioni());
        return ini.readString(sez, k, "");
    };

    // GPS sensibility: a touch, then a repeat of the held touch after 2 s.
    tocca("GPSSENSIBILITY", &CLineaSett::RectPiu);
    EXPECT_EQ(chiave("PRECISION", "MinDistPt"), "0.21");
    InterceptToccoProgramma(s, kPaginaSettaggi, 10);
    EXPECT_EQ(chiave("PRECISION", "MinDistPt"), "0.31");

    // The pass colour row lies below the page: scrolled to, then Blue
    // wraps to Green.
    const TRect barra = s.Settaggi->Vista()->AreaScrollBar;
    for (int i = 0; i < 30; ++i)
        prova.Hooks.InterceptSettaggi(barra.Left + 5, barra.Bottom + 20);
    EXPECT_GT(s.Settaggi->Vista()->FirstVisible, 0);
    tocca("PASSCOLOR", &CLineaSett::RectPiu);
    EXPECT_EQ(chiave("LOOK", "PassColor"), "0");
    // Back up to the language: Greek (three choices before English), then
    // its third button asks for code 141.
    for (int i = 0; i < 30; ++i)
        prova.Hooks.InterceptSettaggi(barra.Left + 5, barra.Top - 20);
    EXPECT_EQ(s.Settaggi->Vista()->FirstVisible, 0);
    auto scegliLingua = [&](int passi, bool piu) {
        for (int i = 0; i < passi; ++i)
            tocca("APPLANGUAGE", piu ? &CLineaSett::RectPiu : &CLineaSett::RectMeno);
        tocca("APPLANGUAGE", &CLineaSett::RectConfirm);
        const std::int32_t codice = app.ViewPorta->Buttons.LastPressed.exchange(0);
        EXPECT_EQ(codice, 141);
        s.Tabella->Esegui(InsiemeBottoni::Buttons, codice, ciclo);
    };
    auto utf16 = [&] {
        const auto bytes = platform::readFileBytes(app.Programma.fileImpostazioni());
        return bytes && bytes->size() > 2 && static_cast<unsigned char>((*bytes)[0]) == 0xFF &&
               static_cast<unsigned char>((*bytes)[1]) == 0xFE;
    };
    EXPECT_FALSE(utf16());
    scegliLingua(3, false);
    EXPECT_EQ(app.Settings.Lingua.load(), 20);
    EXPECT_EQ(s.Settaggi->Vista()->Riga("APPLANGUAGE")->ValoreStr, "Greek");
    EXPECT_TRUE(utf16()) << "Greek cannot be written in ANSI";
    EXPECT_EQ(chiave("GENERAL", "Language"), "20");
    scegliLingua(3, true);
    EXPECT_EQ(app.Settings.Lingua.load(), 1);
    EXPECT_TRUE(utf16()) << "the file stays UTF-16";
    EXPECT_EQ(chiave("LOOK", "PassColor"), "0") << "the keys read back from UTF-16";

    // Closing the page derives the pass colours and the point spacing again.
    s.Tabella->Esegui(InsiemeBottoni::Buttons, 140, ciclo);
    EXPECT_EQ(app.ViewPorta->FormVirtual.load(), kPaginaMappa);
    EXPECT_FALSE(s.Settaggi->Vista());
    std::int32_t running = 0, finished = 0;
    VKImpostaColorePassata(0, running, finished);
    EXPECT_EQ(app.Programma.RunningHookColor.load(), static_cast<std::uint32_t>(running));
    EXPECT_DOUBLE_EQ(PrecPtDistMin().load(), 0.31);
}

TEST(CablaggioProgramma, SecondAntennaOpensChannelTwoAndAMissingPortIsShown)
{
    testpeers::PtyPair pty1;
    testpeers::PtyPair pty2;
    testpeers::ReceiverPeer ascolto1(pty1);
    testpeers::ReceiverPeer ascolto2(pty2);
    std::vector<std::unique_ptr<TDatiAttrezzo>> attrezzi;
    attrezzi.push_back(attrezzo6m("COM2", "COM7"));
    test::ServiziInProva prova("antenne", 1,
                               "[GENERAL]\r\nAbilitaGPS2=1\r\nAbilitaGPS3=1\r\n[SerialPorts]\r\nCOM1=" +
                                   pty1.slavePath() + "\r\nCOM2=" + pty2.slavePath() +
                                   "\r\nCOM7=/dev/velkor-no-such-port\r\n",
                               std::move(attrezzi));
    TApp& app = *prova.App;
    ASSERT_TRUE(app.ViewPorta);
    (void)app.ViewPorta->PrendiFlash();

    prova.Hooks.VKApriComunicazione(0);

    // Channel 3's port does not exist: the flash message says which.
    const auto flash = app.ViewPorta->PrendiFlash();
    ASSERT_TRUE(flash) << "no flash message for the missing port";
    EXPECT_EQ(flash->Testo, "No GPS 3 data detected on port COM7");
    EXPECT_EQ(flash->BlinkRate, 1);
    EXPECT_EQ(flash->Durata, 3);

    // Channel 2 runs on its port: its fixes reach the second antenna.
    bool ricevuto = false;
    for (int i = 0; i < 200 && !ricevuto; ++i) {
        char ora[48];
        std::snprintf(ora, sizeof ora, "1000%02d.%02d", i / 10, (i % 10) * 10);
        pty1.send(test::conChecksum(std::string("$GPGGA,") + ora +
                              ",4500.00000000,N,00900.00000000,E,4,12,0.8,100.0,M,45.0,M,1.0,0001"));
        pty2.send(test::conChecksum(std::string("$GPGGA,") + ora +
                              ",4500.00100000,N,00900.00000000,E,4,12,0.8,100.0,M,45.0,M,1.0,0001"));
        std::this_thread::sleep_for(50ms);
        const GnssSnapshot g = app.Strumento->Snapshot();
        ricevuto = g.DoppioGPS.Attivo && g.DoppioGPS.Nord != 0.0 && g.StatoGPS.NordGPSLat != 0.0;
    }
    EXPECT_TRUE(ricevuto) << "no fix of the second receiver reached the second antenna's record";
    const GnssSnapshot g = app.Strumento->Snapshot();
    // 0.001' of latitude is about 1.85 m north of the main antenna.
    EXPECT_NEAR(g.DoppioGPS.Nord - g.StatoGPS.NordGPSLat, 1.85, 0.1);
    EXPECT_FALSE(g.TriploGPS.Attivo);
}

// A silent main receiver on the map page: after the repair delay the
// watchdog's check closes and reopens the port, and the error log gets one
// line for that repair, with the channel and the silence.
TEST(CablaggioProgramma, APortRepairLeavesOneLogLine)
{
    testpeers::PtyPair pty1;
    testpeers::ReceiverPeer ascolto(pty1);
    std::vector<std::unique_ptr<TDatiAttrezzo>> attrezzi;
    attrezzi.push_back(attrezzo6m("", ""));
    test::ServiziInProva prova("riparazione", 1, "[SerialPorts]\r\nCOM1=" + pty1.slavePath() + "\r\n",
                               std::move(attrezzi));
    TApp& app = *prova.App;
    ErrorLog::Options o;
    o.Directory = prova.Cartella();
    o.DebugMode = true;
    o.NoDebugLogSaveDirect = true; // the lines stay in memory
    auto log = std::make_shared<ErrorLog>(o);
    installaLogErrori(log);

    prova.Hooks.VKApriComunicazione(1);
    TZRCanalCom* c = app.ZRCommConf->Canale(1);
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(c->ThrAttiva.load()) << "the main receiver's port did not open";
    ASSERT_TRUE(prova.Hooks.ControlloCanali);
    const platform::Tick ora = 50'000'000;
    prova.Hooks.ControlloCanali(ora, true);
    prova.Hooks.ControlloCanali(ora + 5000, true);
    EXPECT_EQ(c->ThrRepairCount.load(), 0);
    prova.Hooks.ControlloCanali(ora + 10'001, true); // the 10 s delay is over
    for (int i = 0; i < 200 && c->ThrRepairCount.load() == 0; ++i)
        std::this_thread::sleep_for(20ms);
    EXPECT_EQ(c->ThrRepairCount.load(), 1);
    for (int i = 0; i < 200 && c->ThrRepairStatus.load() != -1; ++i)
        std::this_thread::sleep_for(20ms);
    prova.Hooks.ControlloCanali(ora + 10'100, true);

    int righe = 0;
    for (const std::string& r : log->DebugSL())
        if (r.find("GNSS channel") != std::string::npos) {
            ++righe;
            EXPECT_NE(r.find("GNSS channel 1 closed and opened again: no data since it was opened"), std::string::npos)
                << r;
        }
    EXPECT_EQ(righe, 1);
    EXPECT_EQ(TestoRiparazioneCanale(2, 1000, 13500), "GNSS channel 2 closed and opened again: no data for 12.5 s");
    installaLogErrori(nullptr);
}

} // namespace
} // namespace velkor

namespace velkor {
namespace {

// The map layers the start-up puts into the scene draw, in one frame of the
// drawing thread, the open job's DXF drawing, the map objects and the field
// polygon, each inside the map panel.
TEST(CablaggioProgramma, MapLayersDrawTheJobsDrawingObjectsAndPolygon)
{
    std::vector<std::unique_ptr<TDatiAttrezzo>> attrezzi;
    attrezzi.push_back(attrezzo6m("", ""));
    test::ServiziInProva prova("livelli", 1, "", std::move(attrezzi));
    TApp& app = *prova.App;
    statoShell().NomeLavoro.set("layers 1");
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
        w->Modalita = 7;
        w->DXFLineList = {"F7_1_A_X|A|" + std::to_string(E - 5) + "|" + std::to_string(N) + "|0|" +
                          std::to_string(E + 5) + "|" + std::to_string(N) + "|0"};
        w->DXFTextList = {"F7_1_A_X|A|" + std::to_string(E + 2) + "|" + std::to_string(N + 2) + "|0|Gate"};
    }
    app.ViewPorta->VKElGr.AddObj("_AGGCM", E - 3, N - 3, 0, 0, 1.0, 0, 0, 0, 0, "");
    app.ViewPorta->VKElGr.AddPolygonPoint(1, E - 8, N - 8, 0, "");
    app.ViewPorta->VKElGr.AddPolygonPoint(1, E + 8, N - 8, 0, "");
    app.ViewPorta->VKElGr.AddPolygonPoint(2, E + 8, N + 8, 0, "");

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
    TDraw t(std::move(d));
    app.ViewPorta->FormVirtual = kPaginaMappa;
    std::stop_source stop;
    MessaggioInquadrato().VKMessageRect("Framed", 0, 0, 0, 2, 255, false, false, false, 0x0000FF, 0xFFFFFF);
    // The DXF mode zooms on the extent its drawing wrote in the frame before.
    ASSERT_TRUE(t.Passo(stop.get_token()));
    auto& rec = dynamic_cast<RecordingCanvas&>(t.VG());
    rec.clear();
    ASSERT_TRUE(t.Passo(stop.get_token()));

    const TRect mappa = t.Pannelli().Pnl_Disegno.Area;
    const auto dentro = [&mappa](const RecordedCall& c) {
        const TRect& k = c.state.clip;
        return k.Left >= mappa.Left && k.Top >= mappa.Top && k.Left + k.Width() <= mappa.Left + mappa.Width() &&
               k.Top + k.Height() <= mappa.Top + mappa.Height();
    };
    const auto colore = [](const RecordedCall& c) {
        const Rgba8 k = c.state.lineColour;
        return static_cast<std::uint32_t>(k.b) << 16 | static_cast<std::uint32_t>(k.g) << 8 | k.r;
    };
    // The DXF drawing comes from the cached tiles, laid straight into the
    // frame's picture: its grey line runs through the work point, inside
    // the map panel.
    const Image32& img = t.BmpXVG();
    const TVista& v = t.Vista();
    int grigi = 0;
    for (int dx = -100; dx <= 100; dx += 20) {
        const int x = v.RXPixel(E) + dx;
        const int y = v.RYPixel(N);
        ASSERT_TRUE(x >= mappa.Left && x < mappa.Left + mappa.Width() && y >= mappa.Top &&
                    y < mappa.Top + mappa.Height());
        const std::uint32_t p = img.pixel(x, y);
        const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        grigi += std::abs(r - g) < 12 && std::abs(g - b) < 12 && r > 90 && r < 200 ? 1 : 0;
    }
    EXPECT_GE(grigi, 9);
    // The polygon's one outline segment, drawn straight.
    int nere = 0;
    for (const RecordedCall& c : rec.callsOf("line"))
        nere += colore(c) == 0x000000 && c.state.lineColour.a == 255 && dentro(c) ? 1 : 0;
    EXPECT_GE(nere, 1);
    bool cerchio = false;
    for (const RecordedCall& c : rec.callsOf("ellipse"))
        cerchio = cerchio || (c.state.fillColour.r == 255 && c.state.fillColour.g == 255 && dentro(c));
    EXPECT_TRUE(cerchio);  // the hook circle, yellow
    // The overlays: the small compass at the top right, the framed message.
    bool bussola = false;
    for (const RecordedCall& c : rec.callsOf("ellipse"))
        bussola = bussola || (colore(c) == 0x404040 && c.args[2] == 47.5);
    EXPECT_TRUE(bussola);
    bool riquadro = false;
    for (const RecordedCall& c : rec.callsOf("text"))
        riquadro = riquadro || c.text == "Framed";
    EXPECT_TRUE(riquadro);
    MessaggioInquadrato().VKMessageStop();
    // The map buttons are registered where they are drawn, at the panel's
    // top left.
    bool zoom = false;
    for (const auto& b : app.ViewPorta->BtnsGraf.Copia())
        zoom = zoom || (b.Code == 1101 && b.Area.Left == mappa.Left + 8 && b.Area.Top == mappa.Top + 8);
    EXPECT_TRUE(zoom);
    // The DXF layer set the job's extent around the drawing.
    auto l = app.Lavoro.Leggi();
    EXPECT_DOUBLE_EQ(l->RilMinX, E - 5);
    EXPECT_DOUBLE_EQ(l->RilMaxX, E + 5);
}

} // namespace
} // namespace velkor

namespace velkor {
namespace {

// The straightened view the start-up puts into the scene draws, while a
// straight pass is followed and not hooked, the red perpendicular from the
// machine to the pass and posts the distance text; an AB job inside a
// contour with the extended mode shows its contour borders. Everything
// stays inside the map panel.
TEST(CablaggioProgramma, StraightenedViewDrawsTheDistanceAndTheContourBorders)
{
    std::vector<std::unique_ptr<TDatiAttrezzo>> attrezzi;
    attrezzi.push_back(attrezzo6m("", ""));
    test::ServiziInProva prova("raddrizzata", 1, "", std::move(attrezzi));
    TApp& app = *prova.App;
    statoShell().NomeLavoro.set("straightened 1");
    ASSERT_TRUE(prova.Hooks.VKCreaNuovoLavoro(false));
    constexpr double E = 500000.0;
    constexpr double N = 5000000.0;
    app.Strumento->Scrivi([](GnssRecords& r) {
        r.Strumento.StatoGPS.EstLav = E;
        r.Strumento.StatoGPS.NordLav = N;
        r.Strumento.StatoGPS.EstGPSCentro = E;
        r.Strumento.StatoGPS.NordGPSCentro = N;
        r.Strumento.StatoGPS.Direz = 0.0;  // north
        // A tractor inclinometer reading 10 gon to the side.
        r.InclinNov.Attivo = true;
        r.InclinNov.In_InclLater = 10.0;
        r.InclinNov.In_OkLater = true;
        r.InclinNov.In_OkAvIn = true;
    });
    const auto passata = [](double e) {
        TFile f;
        f.Num = 1;
        f.PT1.Est = f.PT2.Est = e;
        f.PT1.Nord = N - 100.0;
        f.PT2.Nord = N + 100.0;
        return f;
    };
    {
        auto w = app.Lavoro.Scrivi();
        ASSERT_TRUE(w);
        w->Modalita = 1;
        w->Fase = 2;
        w->SubFase = 1;
        w->Agganciato = 0;
        w->LFile = {passata(E + 3.0)};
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
    app.ViewPorta->TipoCoord = 1;
    TDraw t(std::move(d));
    app.ViewPorta->FormVirtual = kPaginaMappa;
    std::stop_source stop;
    auto& rec = dynamic_cast<RecordingCanvas&>(t.VG());

    const auto colore = [](const RecordedCall& c) {
        const Rgba8 k = c.state.lineColour;
        return static_cast<std::uint32_t>(k.b) << 16 | static_cast<std::uint32_t>(k.g) << 8 | k.r;
    };
    const auto dentro = [&t](const RecordedCall& c) {
        const TRect mappa = t.Pannelli().Pnl_Disegno.Area;
        const TRect& k = c.state.clip;
        return k.Left >= mappa.Left && k.Top >= mappa.Top && k.Left + k.Width() <= mappa.Left + mappa.Width() &&
               k.Top + k.Height() <= mappa.Top + mappa.Height();
    };
    const auto linee = [&](std::uint32_t col) {
        int n = 0;
        for (const RecordedCall& c : rec.callsOf("line"))
            if (colore(c) == col) {
                EXPECT_TRUE(dentro(c));
                ++n;
            }
        return n;
    };
    // Two frames: the counter text posted in the first is shown by the next.
    ASSERT_TRUE(t.Passo(stop.get_token()));
    const int rossePrima = linee(0x0000FF);
    ASSERT_TRUE(t.Passo(stop.get_token()));
    EXPECT_GE(rossePrima, 1);
    // The tractor's lateral tilt axis across the map: 9 degrees, 500 pixels
    // either side of the panel's middle.
    bool asse = false;
    for (const RecordedCall& c : rec.callsOf("line"))
        if (c.state.lineColour.a == 127 &&
            std::fabs(c.args[2] - c.args[0] - 2 * std::nearbyint(500 * std::cos(9.0 * M_PI / 180))) < 1 &&
            std::fabs(c.args[1] - c.args[3] - 2 * std::nearbyint(500 * std::sin(9.0 * M_PI / 180))) < 1) {
            asse = true;
            EXPECT_TRUE(dentro(c));
        }
    EXPECT_TRUE(asse);
    bool testo = false;
    for (const RecordedCall& c : rec.callsOf("text"))
        testo = testo || c.text == "3.00 m >";
    EXPECT_TRUE(testo);

    // Hooked: no perpendicular with the default setting.
    app.Lavoro.Scrivi()->Agganciato = 100;
    rec.clear();
    ASSERT_TRUE(t.Passo(stop.get_token()));
    EXPECT_EQ(linee(0x0000FF), 0);

    // AB inside a contour, guided, with the extended mode: the inner
    // (orange) and outer (aquamarine) borders.
    app.Programma.VKExtendedMode = true;
    {
        auto w = app.Lavoro.Scrivi();
        w->Modalita = 3;
        w->Fase = 3;
        w->SubFase = 1;
        const auto p = [](double e, double n) {
            TPunti k;
            k.Est = e;
            k.Nord = n;
            return k;
        };
        w->LContInt = {p(E - 4, N - 4), p(E - 4, N + 4), p(E + 4, N + 4)};
        w->LContEst = {p(E - 6, N - 6), p(E - 6, N + 6), p(E + 6, N + 6), p(E + 6, N - 6)};
    }
    rec.clear();
    ASSERT_TRUE(t.Passo(stop.get_token()));
    EXPECT_EQ(linee(0x00A5FF), 2);
    EXPECT_EQ(linee(0xD4FF7F), 3);
    app.Programma.VKExtendedMode = false;
}

} // namespace
} // namespace velkor

namespace velkor {
namespace {

// A plot seeder that runs with one plot separator laid.
class SeminatriceInProva final : public TDspPandrelGen {
public:
    explicit SeminatriceInProva(std::vector<Separatore> p) : parcelle_(std::move(p)) {}
    bool ThreadAttivo() const override { return true; }
    void AttivaThread() override {}
    void DisattThread() override {}
    std::int32_t Automatico() const override { return 0; }
    void ImpostaAutomatico(std::int32_t) override {}
    std::int32_t DefaultIntervalRecord() const override { return 0; }
    void NuovoProgetto() override {}
    void CreaFile() override {}
    void DisegnaProgetto() override {}
    void RicalcolaLarghezzaSezione() override {}
    void RicalcolaFile(bool) override {}
    std::vector<Separatore> Parcelle() const override { return parcelle_; }

private:
    std::vector<Separatore> parcelle_;
};

// While the plot seeder runs and the tool colours its plots, the program's
// coverage shows the band around a plot separator in the paired scheme's
// colour, the two sides in the scheme's own, inside the map panel.
TEST(CablaggioProgramma, PlotSeederFacesShowTheSeparatorBand)
{
    std::vector<std::unique_ptr<TDatiAttrezzo>> attrezzi;
    attrezzi.push_back(attrezzo6m("", ""));
    test::ServiziInProva prova("parcelle", 1, "", std::move(attrezzi));
    TApp& app = *prova.App;
    statoShell().NomeLavoro.set("plots 1");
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
        w->Fase = 3;
        for (int k = 0; k < 2; ++k) {
            TPunti p;
            p.Est = E;
            p.Nord = N - 5.0 + 10.0 * k;
            p.Fila = 1;
            p.LargAttStr = "-3.000;3.000";
            ASSERT_TRUE(w->LPunti.push_back(p));
        }
    }
    const auto prima = serviziDispositivi();
    auto insieme = std::make_shared<ServiziDispositivi>(*prima);
    insieme->DspPandrelGen =
        std::make_shared<SeminatriceInProva>(std::vector<TDspPandrelGen::Separatore>{{E - 20, N, E + 20, N}});
    RegistraServiziDispositivi(insieme);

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
    TDraw t(std::move(d));
    app.ViewPorta->FormVirtual = kPaginaMappa;
    std::stop_source stop;
    auto& rec = dynamic_cast<RecordingCanvas&>(t.VG());
    ASSERT_TRUE(t.Passo(stop.get_token()));
    rec.clear();
    ASSERT_TRUE(t.Passo(stop.get_token()));
    RegistraServiziDispositivi(prima);

    std::int32_t corrente = 0, finito = 0, banda = 0;
    VKImpostaColorePassata(app.Settings.StrColor.load(), corrente, finito);
    VKImpostaColorePassata(SchemaAccoppiato(app.Settings.StrColor.load()), corrente, banda);
    const TRect mappa = t.Pannelli().Pnl_Disegno.Area;
    int lati = 0, bande = 0;
    for (const RecordedCall& c : rec.callsOf("polygon")) {
        const Rgba8 k = c.state.fillColour;
        const std::uint32_t col = static_cast<std::uint32_t>(k.b) << 16 | static_cast<std::uint32_t>(k.g) << 8 | k.r;
        const TRect& clip = c.state.clip;
        const bool dentro = clip.Left >= mappa.Left && clip.Left + clip.Width() <= mappa.Left + mappa.Width();
        lati += col == static_cast<std::uint32_t>(finito) && dentro ? 1 : 0;
        bande += col == static_cast<std::uint32_t>(banda) && dentro ? 1 : 0;
    }
    EXPECT_EQ(lati, 2);
    EXPECT_EQ(bande, 1);
}

} // namespace
} // namespace velkor
