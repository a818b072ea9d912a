// labels: jobs serial newjob demo
//
// The program's start-up wiring without the window: the registered steps
// load the tool list and set the datum from the settings, the main
// receiver's channel opens on the port the settings name and its fixes reach
// the GNSS state, the shell's automatic-start hooks create a straight AB job
// (saved, waiting for point A) and resume it, the GNSS information page's
// requests reach the receiver byte for byte, and the exit saves the tool
// list, waits for the saver and frees the channels. In every mode whose
// routines are in the program, a job is made from the new-job page (its
// rows touched as the window passes touches on) and resumed; the working
// times count the open job and are kept in the settings at the close. A
// demo job resumed replays its track into the GNSS state, is never saved,
// and a new job ends the replay.

#include "app/servizi_programma.h"
#include "app/support/lancio_programma.h"
#include "app/support/servizi_in_prova.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/attrezzo.h"
#include "core/avvio.h"
#include "core/bottoni.h"
#include "core/impostazioni.h"
#include "core/ini_file.h"
#include "core/program_state.h"
#include "core/stato_shell.h"
#include "core/view_porta.h"
#include "guidance/crea_sezioni.h"
#include "peers/pty_peer.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/text_encoding.h"
#include "tools/pick_lists.h"
#include "tools/tool_file.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool contiene(const std::vector<std::string>& v, const std::string& s)
{
    for (const std::string& x : v)
        if (x == s)
            return true;
    return false;
}

TEST(ServiziProgramma, StartUpWiringFromSettingsToJobsAndBack)
{
    static std::atomic<int> n{0};
    const fs::path dir = fs::temp_directory_path() /
                         ("velkor_servizi_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
    fs::remove_all(dir);
    fs::create_directories(dir);
    testpeers::PtyPair pty;
    testpeers::ReceiverPeer ascolto(pty);

    {
        std::ofstream ini(dir / "VELKOR.INI");
        ini << "[GPS]\r\nSistema=2\r\n[SerialPorts]\r\nCOM1=" << pty.slavePath() << "\r\n";
    }
    ProgramState p;
    p.Directory = dir;
    p.VKModalita = 1;
    p.VKBuild = "209";
    {
        IniFile ini;
        ASSERT_TRUE(ini.load(p.fileImpostazioni()));
        leggiCartelle(ini, p);
    }
    CreaCartelle(p);
    // What saves killed half-way left behind, and files that are not theirs.
    const fs::path orfani[] = {p.DirLavori / ".OLD.VKW.tmp.1.0", p.DirLavKML / ".OLD.kml.tmp.4194304.12",
                               p.DirLavBuffer / ".OLD.WAIT_VKW.tmp.1.3"};
    const fs::path estranei[] = {p.DirLavori / ".VELKOR.INI.tmp.1.0", p.DirLavori / ".OLD.VKW.tmp.x.0",
                                 p.DirLavori / "OLD.VKW.tmp.1.0"};
    for (const auto* lista : {&orfani, &estranei})
        for (const fs::path& f : *lista)
            std::ofstream(f) << "half";
    {
        TAttrezzo due;
        std::vector<std::unique_ptr<TDatiAttrezzo>> tutti;
        for (const char* nome : {"Seeder", "Sprayer"}) {
            auto t = std::make_unique<TDatiAttrezzo>();
            t->Attrezzatura = nome;
            t->GPSPort_1 = "COM1";
            t->LargMax = 6.0;
            tutti.push_back(std::move(t));
        }
        due.Sostituisci(std::move(tutti), 0);
        ASSERT_TRUE(ToolFileSaveList(p.DirDrv, due));
    }
    const auto scrittoPrima = fs::last_write_time(p.DirDrv / "DRAVINE.INF");

    Impostazioni settings(p.fileImpostazioni());
    auto app = std::make_unique<TApp>(p, settings);
    RegistroSistema registro;
    ServiziProgramma s;
    RegistraServiziProgramma(registro, s);
    VelkorInizializza(*app, registro);

    for (const fs::path& f : orfani)
        EXPECT_FALSE(fs::exists(f)) << f;
    for (const fs::path& f : estranei)
        EXPECT_TRUE(fs::exists(f)) << f;

    // The tool list and the datum from the files.
    ASSERT_TRUE(app->Attrezzo);
    EXPECT_EQ(app->Attrezzo->Count(), 2);
    ASSERT_TRUE(s.Datum);
    EXPECT_EQ(s.Datum->reference().GPSSistema, 2);
    // Straight AB is the mode every job number falls back to.
    ASSERT_TRUE(s.AB);
    EXPECT_EQ(s.Modi.Trova(1), s.AB.get());
    EXPECT_EQ(s.Modi.Trova(9), s.AB.get());

    // The main receiver on the port the settings name.
    ShellHooks hooks;
    CollegaShell(hooks, *app, s);
    ASSERT_TRUE(hooks.VKApriComunicazione);
    hooks.VKApriComunicazione(0);
    bool posizione = false;
    for (int i = 0; i < 200 && !posizione; ++i) {
        char ora[48];
        std::snprintf(ora, sizeof ora, "1000%02d.%02d", i / 10, (i % 10) * 10);
        pty.send(test::conChecksum(std::string("$GPGGA,") + ora + ",4500.00000000,N,00900.00000000,E,4,12,0.8,100.0,M,"
                                                              "45.0,M,1.0,0001"));
        std::this_thread::sleep_for(50ms);
        posizione = app->Strumento->Snapshot().StatoGPS.NordGPSLat != 0.0;
    }
    EXPECT_TRUE(posizione) << "no fix from the receiver reached the GNSS state";

    // The GNSS information page by its information cell: the page shows and
    // the receiver (a NovAtel-type one) gets the page's requests, in order;
    // closing it switches the satellite sentences off.
    app->Strumento->Scrivi([](GnssRecords& r) { r.Strumento.Tipo_HwSw.Modello = "OEM729"; });
    for (int i = 0; i < 200 && !app->ZRCommConf->GPS1.MsgToSend.Vuota(); ++i)
        std::this_thread::sleep_for(50ms); // the set-up script goes out first
    std::this_thread::sleep_for(400ms);
    const std::size_t giaRicevute = ascolto.lines().size();
    ASSERT_TRUE(s.Tabella);
    s.Tabella->Esegui(InsiemeBottoni::BtnsInfo, 3101, CicloCalcoli{});
    EXPECT_EQ(app->ViewPorta->FormVirtual.load(), kPaginaGPS);
    s.Tabella->Esegui(InsiemeBottoni::Buttons, 150, CicloCalcoli{});
    EXPECT_EQ(app->ViewPorta->FormVirtual.load(), kPaginaMappa);
    const std::vector<std::string> attese = {"LOG VERSION",   "LOG PSRDOP",  "LOG SETIONOTYPE", "LOG PDPFILTER",
                                             "LOG PDPMODE",   "LOG CNOUPDATE", "UNLOG GPGSV"};
    const bool arrivate = ascolto.waitFor(
        [&](const std::vector<testpeers::ReceivedLine>& l) { return l.size() >= giaRicevute + attese.size(); }, 10s);
    EXPECT_TRUE(arrivate) << "the page's requests did not reach the receiver";
    std::vector<std::string> nuove;
    const auto tutte = ascolto.lines();
    for (std::size_t i = giaRicevute; i < tutte.size(); ++i)
        nuove.push_back(tutte[i].text);
    EXPECT_EQ(nuove, attese);

    // The automatic start: a new job of that name, saved, waiting for A.
    statoShell().NomeLavoro.set("field 1");
    ASSERT_TRUE(hooks.VKCreaNuovoLavoro);
    EXPECT_TRUE(hooks.VKCreaNuovoLavoro(false));
    s.Salvatore->Attendi();
    EXPECT_TRUE(fs::exists(p.DirLavori / "FIELD 1.VKW"));
    {
        auto l = app->Lavoro.Leggi();
        ASSERT_TRUE(l);
        EXPECT_EQ(l->Nome, "FIELD 1");
        EXPECT_EQ(l->Fase, 0);
        EXPECT_EQ(l->Campitor.Attrezzatura, "Seeder");
        EXPECT_EQ(l->Ripreso, 0);
    }
    EXPECT_EQ(settings.VKUltimoLavoroUsato(), "FIELD 1");

    // The same job again, resumed from its file.
    hooks.VKWorkContinua(2);
    {
        auto l = app->Lavoro.Leggi();
        ASSERT_TRUE(l);
        EXPECT_EQ(l->Nome, "FIELD 1");
        EXPECT_EQ(l->Ripreso, 2);
        EXPECT_EQ(l->Modalita, 1);
    }

    // The exit: tools saved, saver waited for, channels closed and freed.
    hooks.VKChiudiComunicazione(0);
    platform::FakeClock orologio;
    EXPECT_TRUE(VelkorTermina(*app, registro, AspettoTermina{}, orologio));
    const auto diario = app->Diario();
    EXPECT_TRUE(contiene(diario, "salva ListeAttrezzi"));
    EXPECT_TRUE(contiene(diario, "fermo Lavori"));
    EXPECT_TRUE(contiene(diario, "libera CanaliGNSS"));
    EXPECT_FALSE(s.Canali);
    EXPECT_FALSE(s.Salvatore);
    EXPECT_GE(fs::last_write_time(p.DirDrv / "DRAVINE.INF"), scrittoPrima);
    TAttrezzo riletto;
    EXPECT_EQ(ToolFileLoadList(p.DirDrv, riletto).numero, 2);

    app.reset();
    fs::remove_all(dir);
}

// The centre of a box of the new-job page.
std::pair<int, int> centro(const TRect& r)
{
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
}

TEST(ServiziProgramma, NewJobPageCreatesAndResumesAJobInEveryMode)
{
    ListePick().SostituisciLista(ListaPick::Lavori, std::vector<std::string>{"Seeding"});
    struct Caso {
        int modalita;
        int fase; // the phase the mode's start routine leaves
    };
    for (const Caso& c : {Caso{1, 0}, Caso{2, 0}, Caso{3, -1}, Caso{4, 0}, Caso{7, 0}}) {
        SCOPED_TRACE(c.modalita);
        std::vector<std::unique_ptr<TDatiAttrezzo>> attrezzi;
        for (const char* nome : {"Seeder", "Sprayer"}) {
            auto t = std::make_unique<TDatiAttrezzo>();
            t->Attrezzatura = nome;
            t->LargMax = 6.0;
            attrezzi.push_back(std::move(t));
        }
        test::ServiziInProva prova("newjob", c.modalita, "", std::move(attrezzi));
        TApp& app = *prova.App;
        ServiziProgramma& s = prova.S;
        ASSERT_TRUE(s.Tabella);
        ASSERT_TRUE(s.NewJob);
        ASSERT_TRUE(prova.Hooks.InterceptNewJob);
        app.ViewPorta->ImpostaDimensioniClient(1280, 800); // as the window's first resize

        if (c.modalita == 7) {
            // The DXF edition reaches the page from the DXF manager's
            // confirm, which proposes a name after the drawing.
            app.Programma.FileDXFDisegnato.set("FIELD7");
            s.NewJob->MostraNewJobVF(true);
            ASSERT_EQ(app.ViewPorta->FormVirtual.load(), kPaginaNuovoLavoro);
            EXPECT_EQ(statoShell().NomeLavoro.get().rfind("FIELD7_", 0), 0u) << statoShell().NomeLavoro.get();
        } else {
            // Code 100 shows the page with a proposed name of this minute.
            s.Tabella->Esegui(InsiemeBottoni::Buttons, 100, CicloCalcoli{});
            ASSERT_EQ(app.ViewPorta->FormVirtual.load(), kPaginaNuovoLavoro);
            EXPECT_EQ(statoShell().NomeLavoro.get().size(), 16u);
        }
        auto pagina = s.NewJob->Pagina();
        ASSERT_TRUE(pagina);
        // The operator types a name and steps the work and the tool rows.
        statoShell().NomeLavoro.set(" field " + std::to_string(c.modalita) + " ");
        const auto riga = [&](TipoRigaNJ t) -> const CNJRiga& {
            for (const CNJRiga& r : s.NewJob->Pagina()->LstRiga)
                if (r.Tipo == t)
                    return r;
            ADD_FAILURE() << "no row";
            return s.NewJob->Pagina()->LstRiga.front();
        };
        for (TipoRigaNJ t : {TipoRigaNJ::NJ_PROC, TipoRigaNJ::NJ_TOOL}) {
            const auto [x, y] = centro(riga(t).RectPiu);
            prova.Hooks.InterceptNewJob(x, y);
        }
        EXPECT_EQ(riga(TipoRigaNJ::NJ_PROC).ValoreStr, "Seeding");
        EXPECT_EQ(app.Programma.NAttrezzo_NewJob.load(), 1);

        // Code 122 makes the job and closes the page.
        s.Tabella->Esegui(InsiemeBottoni::Buttons, 122, CicloCalcoli{});
        EXPECT_EQ(app.ViewPorta->FormVirtual.load(), kPaginaMappa);
        EXPECT_FALSE(s.NewJob->Pagina());
        const std::string nome = "FIELD " + std::to_string(c.modalita);
        {
            auto l = app.Lavoro.Leggi();
            ASSERT_TRUE(l);
            EXPECT_EQ(l->Nome, nome);
            EXPECT_EQ(l->Modalita, c.modalita);
            EXPECT_EQ(l->Fase, c.fase);
            EXPECT_EQ(l->TipoLav, "Seeding");
            EXPECT_EQ(l->Campitor.Attrezzatura, "Sprayer");
            EXPECT_EQ(l->Ripreso, 0);
        }
        s.Salvatore->Attendi();
        EXPECT_TRUE(fs::exists(app.Programma.DirLavori / (nome + ".VKW")));

        // The working time counts the open job.
        ASSERT_TRUE(s.TempoLavorazione);
        std::time_t ora = 1700000000;
        s.TempoLavorazione = std::make_unique<TTempoLavorazione>(true, [&ora] { return ora; });
        for (int i = 0; i < 4; ++i, ++ora)
            s.TempoLavorazione->Elabora(&app.Lavoro);
        EXPECT_EQ(app.Lavoro.Leggi()->SecTotali, 3);

        // Resumed from its file in the same mode and phase.
        prova.Hooks.VKWorkContinua(2);
        {
            auto l = app.Lavoro.Leggi();
            ASSERT_TRUE(l);
            EXPECT_EQ(l->Nome, nome);
            EXPECT_EQ(l->Modalita, c.modalita);
            EXPECT_EQ(l->Fase, c.fase);
            EXPECT_EQ(l->Ripreso, 2);
        }
    }
}

TEST(ServiziProgramma, WorkingTimesKeptAcrossAClose)
{
    const std::string ini = "[TempoLavorazione]\r\nSecGenerale=100\r\nSecLavoro=7\r\nLavoro=OLD\r\n";
    {
        test::ServiziInProva prova("tempo", 1, ini, {});
        ASSERT_TRUE(prova.S.TempoLavorazione);
        EXPECT_EQ(prova.S.TempoLavorazione->SecGenerale.load(), 100);
        prova.S.TempoLavorazione->SecGenerale.fetch_add(5);
        // The close's save of the step writes the section.
        for (const PassoSistema& p : prova.Registro.Passi())
            if (p.Nome == "TempoLavorazione" && p.Salva)
                p.Salva(*prova.App);
        EXPECT_EQ(prova.Settings->LeggiTempoLavorazione().SecGenerale, 105);
        EXPECT_EQ(prova.Settings->LeggiTempoLavorazione().Lavoro, "OLD");
    }
}

TEST(ServiziProgramma, DemoJobReplaysItsTrackAndIsNeverSaved)
{
    std::vector<std::unique_ptr<TDatiAttrezzo>> attrezzi;
    attrezzi.push_back(std::make_unique<TDatiAttrezzo>());
    // Two sections of 3 m a side: 12 m (the widths are of the half boom).
    attrezzi.back()->LargMax = 12.0;
    attrezzi.back()->LargSezStr = "3#3";
    test::ServiziInProva prova("demo", 1, "[GPS]\r\nSistema=0\r\n", std::move(attrezzi));
    TApp& app = *prova.App;
    ServiziProgramma& s = prova.S;
    const ProgramState& p = prova.Programma;

    // A job made here, then turned into a demo job with its track.
    statoShell().NomeLavoro.set("demo1");
    ASSERT_TRUE(prova.Hooks.VKCreaNuovoLavoro(false));
    s.Salvatore->Attendi();
    const fs::path file = p.DirLavori / "DEMO1.VKW";
    auto testo = platform::decodeText(*platform::readFileBytes(file));
    const auto info = testo.utf8.find("[INFO]\r\n");
    ASSERT_NE(info, std::string::npos);
    testo.utf8.insert(info + 8, "DEMO=1\r\n");
    ASSERT_TRUE(platform::writeFileAtomic(file, platform::encodeText(testo.utf8, testo.encoding)));
    const std::string salvato = *platform::readFileBytes(file);
    fs::create_directories(p.DirLavDemo);
    {
        std::ofstream t(p.DirLavDemo / "DEMO1.VKD", std::ios::binary);
        for (int i = 0; i < 40; ++i) {
            char ora[32];
            std::snprintf(ora, sizeof ora, "1200%02d.00", i);
            t << test::conChecksum(std::string("$GPGGA,") + ora + ",4500." + std::to_string(10000 + i * 10) +
                                   ",N,00900.00000,E,4,12,0.8,100.0,M,45.0,M,1.0,0001")
              << "\r\n";
        }
    }
    // Four GGA a second.
    s.Demo.Velocita = 4;
    // The implement now in use: 1 m and 2 m a side, 6 m.
    {
        std::vector<std::unique_ptr<TDatiAttrezzo>> altro;
        altro.push_back(std::make_unique<TDatiAttrezzo>());
        altro.back()->LargMax = 6.0;
        altro.back()->LargSezStr = "1#2";
        app.Attrezzo->Sostituisci(std::move(altro), 0);
    }

    // Resumed: the replay runs and its fixes reach the GNSS state.
    ASSERT_TRUE(app.Settings.VKImpostaUltimoLavoroUsato("DEMO1"));
    prova.Hooks.VKWorkContinua(2);
    EXPECT_EQ(s.Demo.Attivo.load(), 1);
    ASSERT_TRUE(s.ThreadDemo);
    EXPECT_TRUE(s.ThreadDemo->InCorso());
    bool posizione = false;
    for (int i = 0; i < 200 && !posizione; ++i) {
        std::this_thread::sleep_for(25ms);
        posizione = app.Strumento->Snapshot().StatoGPS.NordGPSLat != 0.0;
    }
    EXPECT_TRUE(posizione) << "no replayed fix reached the GNSS state";
    // The replayed job's tool took the implement's sections, scaled to the
    // job's 12 m.
    {
        const auto l = app.Lavoro.Leggi();
        ASSERT_TRUE(l);
        const std::string sezioni = l->Campitor.LargSezStr;
        EXPECT_NEAR(ToolDimSection(sezioni, 1), 2.0, 1e-3) << sezioni;
        EXPECT_NEAR(ToolDimSection(sezioni, 2), 4.0, 1e-3) << sezioni;
        EXPECT_NEAR(l->Campitor.LargMax, 12.0, 1e-3);
    }
    // Saving does nothing while the replay is configured.
    prova.Hooks.VKSalvaLavoroCorrente();
    s.Salvatore->Attendi();
    EXPECT_EQ(*platform::readFileBytes(file), salvato);

    // A new job ends the replay (its thread joined) and is saved again.
    statoShell().NomeLavoro.set("after demo");
    ASSERT_TRUE(prova.Hooks.VKCreaNuovoLavoro(false));
    EXPECT_EQ(s.Demo.Attivo.load(), 0);
    EXPECT_FALSE(s.ThreadDemo->InCorso());
    s.Salvatore->Attendi();
    EXPECT_TRUE(fs::exists(p.DirLavori / "AFTER DEMO.VKW"));

    // A demo job whose track is missing: nothing replays, nothing is saved.
    fs::remove(p.DirLavDemo / "DEMO1.VKD");
    ASSERT_TRUE(app.Settings.VKImpostaUltimoLavoroUsato("DEMO1"));
    prova.Hooks.VKWorkContinua(2);
    EXPECT_EQ(s.Demo.Attivo.load(), -1);
    EXPECT_FALSE(s.ThreadDemo->InCorso());
    prova.Hooks.VKSalvaLavoroCorrente();
    s.Salvatore->Attendi();
    EXPECT_EQ(*platform::readFileBytes(file), salvato);
}

} // namespace
} // namespace velkor
