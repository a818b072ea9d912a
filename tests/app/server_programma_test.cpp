// labels: ftp network
//
// The data server through the program's start-up, without the window: the
// account comes from VELKOR.INI and the password from the 0600 credentials
// file, the upload worker starts with the other threads, a save of the open
// job with two recorded points fills the upload buffer, the worker sends
// the copy to the terminal's folder on a real FTP server (pyftpdlib on this
// machine) and removes the empty buffer; at exit the worker is stopped and
// joined and the setting written back. Then the job manager through the
// command table: the page opens with the job files, the server exchange
// uploads a finished job and downloads the server's, a touch selects it, the
// reopen question is asked and answered, the job comes back from its file
// and the page closes; the delete question is asked and cancelled.
// At start, the hand-shake's worker with the program's hooks: the pick
// lists of the office computer come down (never the tool file or the NTRIP
// profiles), a newer signed build is found, accepted, downloaded, placed
// and its updater started; with the telemetry off nothing comes down.

#include "app/servizi_programma.h"
#include "app/aggiornamento_wiring.h"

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

#include "core/attrezzo.h"
#include "core/bottoni.h"
#include "core/job_man.h"
#include "core/view_porta.h"
#include "core/avvio.h"
#include "core/credenziali.h"
#include "core/impostazioni.h"
#include "core/ini_file.h"
#include "core/program_state.h"
#include "core/stato_shell.h"
#include "peers/ftp_peer.h"
#include "peers/pacchetti_aggiornamento.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "positioning/ntrip_client.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testpeers::FtpPeer;

// A fresh program folder.
fs::path cartellaProgramma(const std::string& prefisso)
{
    static std::atomic<int> n{0};
    const fs::path dir = fs::temp_directory_path() / (prefisso + std::to_string(::getpid()) + "_" + std::to_string(n++));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// The data folders as VELKOR.INI names them, made.
void cartelleDalleImpostazioni(ProgramState& p)
{
    IniFile ini;
    ASSERT_TRUE(ini.load(p.fileImpostazioni()));
    leggiCartelle(ini, p);
    CreaCartelle(p);
}

bool contiene(const std::vector<std::string>& v, const std::string& s)
{
    for (const std::string& x : v)
        if (x == s)
            return true;
    return false;
}

TEST(ServerProgramma, TheOpenJobReachesTheServerThroughTheUploadWorker)
{
    if (!FtpPeer::available())
        GTEST_SKIP() << "pyftpdlib is not installed (scripts/packages.txt: python3-pyftpdlib)";
    const fs::path dir = cartellaProgramma("velkor_server_prog_");
    FtpPeer peer;
    const std::string id = "00112233445566778899aabbccddeeff";
    {
        std::ofstream lista(peer.root() / "OrValenziaList.INI");
        lista << "[Terminals]\r\nT_1=cab;" << id << ";\r\n";
    }
    {
        std::ofstream ini(dir / "VELKOR.INI");
        ini << "[ServerFTP]\r\nHost=127.0.0.1\r\nPorta=" << peer.port() << "\r\nUtente=" << peer.options().user
            << "\r\nTempoConnessioneMs=5000\r\nTempoLetturaMs=10000\r\n";
    }
    ASSERT_TRUE(ArchivioCredenziali(dir / std::string(kNomeFileCredenziali))
                    .Scrivi(kAmbitoCredenzialiImpostazioni, kNomeCredenzialiServerFtp, peer.options().password));
    statoShell().IdTerminale.set(id);

    ProgramState p;
    p.Directory = dir;
    p.VKModalita = 1;
    p.VKBuild = "209";
    ASSERT_NO_FATAL_FAILURE(cartelleDalleImpostazioni(p));
    Impostazioni settings(p.fileImpostazioni());
    auto app = std::make_unique<TApp>(p, settings);
    RegistroSistema registro;
    ServiziProgramma s;
    RegistraServiziProgramma(registro, s);
    VelkorInizializza(*app, registro);
    ASSERT_TRUE(s.Server.LavoriSuServer);
    EXPECT_TRUE(s.Server.LavoriSuServer->Abilitato()) << "uploading is on by default";

    ShellHooks hooks;
    CollegaShell(hooks, *app, s);
    statoShell().NomeLavoro.set("upload 1");
    ASSERT_TRUE(hooks.VKCreaNuovoLavoro(false));
    {
        auto w = app->Lavoro.Scrivi();
        ASSERT_TRUE(w);
        for (int i = 0; i < 2; ++i) {
            TPunti pt;
            pt.Est = 500000.0 + i;
            pt.Nord = 5000000.0;
            w->LPunti.push_back(pt);
        }
    }
    SalvaLavoroCorrente(*app, s, true);
    s.Salvatore->Attendi();

    // The worker's next cycles send the copy and remove the buffer.
    const fs::path remoto = peer.root() / id / "UPLOAD 1.VKW";
    for (int i = 0; i < 300 && (!fs::exists(remoto) || fs::exists(p.DirLavBuffer)); ++i)
        std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(fs::exists(remoto)) << peer.log();
    EXPECT_EQ(platform::readFileBytes(remoto), platform::readFileBytes(p.DirLavori / "UPLOAD 1.VKW"));
    EXPECT_TRUE(fs::exists(peer.root() / id / "KML" / "UPLOAD 1.KML"));
    EXPECT_FALSE(fs::exists(p.DirLavBuffer));
    EXPECT_EQ(s.Server.LavoriSuServer->InvioRiuscito(), 1);
    EXPECT_EQ(s.Server.LavoriSuServer->DirServer(), "/" + id + "/");

    // The job manager, through the codes the computation thread executes.
    ASSERT_TRUE(s.Server.JobMan);
    auto codice = [&](std::int32_t c) { s.Inoltro.Esegui(InsiemeBottoni::Buttons, c, CicloCalcoli{}); };
    {
        std::ofstream vecchio(p.DirLavori / "OLD.VKW");
        vecchio << "[INFO]\r\nWNAME=OLD\r\n[STATUS]\r\nWORKMOD=1\r\nWSTEP=3\r\n[POINTS]\r\nPT=1\r\nPT=2\r\n";
    }
    fs::copy_file(remoto, peer.root() / id / "SERVER JOB.VKW");
    app->ViewPorta->ImpostaDimensioniClient(1024, 768);
    codice(102);
    EXPECT_EQ(app->ViewPorta->FormVirtual.load(), kPaginaJobManager);
    auto righe = [&] {
        std::vector<std::string> n;
        s.Server.JobMan->Pagina().Con([&](CJobManArea& a) {
            for (const CJMRigaJob& r : a.LstJob)
                n.push_back(r.Job);
        });
        std::sort(n.begin(), n.end());
        return n;
    };
    EXPECT_EQ(righe(), (std::vector<std::string>{"OLD", "UPLOAD 1"}));
    codice(170);
    s.Server.JobMan->AttendiLavoro();
    EXPECT_TRUE(fs::exists(peer.root() / id / "OLD.VKW")) << "the finished job went up";
    EXPECT_TRUE(fs::exists(p.DirLavKML / "OLD.KML")) << "its missing companion was written first";
    EXPECT_TRUE(fs::exists(peer.root() / id / "KML" / "OLD.KML"));
    EXPECT_TRUE(fs::exists(p.DirLavori / "SERVER JOB.VKW")) << "the server's job came down";
    EXPECT_EQ(righe(), (std::vector<std::string>{"OLD", "SERVER JOB", "UPLOAD 1"}));

    // A touch on the server job's row selects it.
    TRect riga;
    int primo = 0;
    s.Server.JobMan->Pagina().Con([&](CJobManArea& a) {
        for (const CJMRigaJob& r : a.LstJob)
            if (r.Job == "SERVER JOB")
                riga = r.RectRiga;
        primo = a.JobTopY;
    });
    ASSERT_TRUE(hooks.InterceptJobMan);
    EXPECT_FALSE(app->GraphButton->Visible()) << app->GraphButton->Copia().Title;
    hooks.InterceptJobMan(riga.Left + 20, riga.Top - primo + 20);
    std::string scelto;
    s.Server.JobMan->Pagina().Con([&](CJobManArea& a) {
        if (a.SelezioneValida())
            scelto = a.LstJob[static_cast<std::size_t>(a.CurSel)].Job;
    });
    EXPECT_EQ(scelto, "SERVER JOB");

    // Another job is open: the question first, then the reopen.
    codice(163);
    EXPECT_EQ(app->GraphButton->Code(), "REOPEN_CONFIRM");
    codice(166);
    s.Server.JobMan->AttendiLavoro();
    EXPECT_NE(app->GraphButton->Code(), "REOPEN_CONFIRM") << "the question is answered";
    EXPECT_EQ(app->ViewPorta->FormVirtual.load(), kPaginaMappa);
    EXPECT_FALSE(s.Server.JobMan->Pagina().Aperta());
    EXPECT_EQ(settings.VKUltimoLavoroUsato(), "SERVER JOB");
    {
        auto l = app->Lavoro.Leggi();
        ASSERT_TRUE(l);
        EXPECT_EQ(l->Ripreso, 2);
    }

    // Delete asked and cancelled: nothing goes.
    codice(102);
    codice(161);
    EXPECT_EQ(app->GraphButton->Code(), "DELETEFILE_CONFIRM");
    codice(165);
    EXPECT_FALSE(app->GraphButton->Visible());
    EXPECT_EQ(righe().size(), 3u);
    codice(160);
    EXPECT_EQ(app->ViewPorta->FormVirtual.load(), kPaginaMappa);

    platform::FakeClock orologio;
    EXPECT_TRUE(VelkorTermina(*app, registro, AspettoTermina{}, orologio, 20s));
    const auto diario = app->Diario();
    for (const char* voce : {"crea LavoriSuServer", "avvia TimerServer", "segnala TimerServer", "fermo TimerServer",
                             "libera LavoriSuServer", "crea JobManager", "fermo JobManager", "libera JobManager"})
        EXPECT_TRUE(contiene(diario, voce)) << voce;
    EXPECT_FALSE(s.Server.LavoriSuServer);
    IniFile ini;
    ASSERT_TRUE(ini.load(p.fileImpostazioni()));
    EXPECT_TRUE(ini.readBool("LavoriSuServer", "Abilitato", false));
    EXPECT_EQ(ini.readString("ServerFTP", "Password", ""), "");

    app.reset();
    statoShell().IdTerminale.set("");
    fs::remove_all(dir);
}

TEST(ServerProgramma, StartUpInfDownloadAndSignedUpdate)
{
    if (!FtpPeer::available())
        GTEST_SKIP() << "pyftpdlib is not installed (scripts/packages.txt: python3-pyftpdlib)";
    const fs::path dir = cartellaProgramma("velkor_agg_prog_");
    FtpPeer peer;
    const testpeers::ChiaviFirma chiavi;
    // The office computer's lists, with two files that are the terminal's own.
    const fs::path inf = peer.root() / "INF" / "PC1";
    fs::create_directories(inf);
    std::ofstream(inf / "WORKS.INF") << "Ploughing\r\nSowing\r\n";
    std::ofstream(inf / "DRAVINE.INF") << "[server]\r\n";
    std::ofstream(inf / "MOUNTPOINT.INF") << "[server]\r\n";
    // Build 210 of edition B, signed; the updater records that it ran.
    const fs::path upd = peer.root() / "upd";
    const fs::path marca = dir.parent_path() / ("velkor_agg_ran_" + std::to_string(::getpid()));
    fs::remove(marca);
    fs::create_directories(upd);
    ASSERT_TRUE(testpeers::scriviZip(upd / "LastVelkorB_1000_210.zip", {{"LastVelkorB_1000_210", "new"}}));
    ASSERT_TRUE(testpeers::scriviZip(upd / "AggiornaVelkorB.zip",
                                     {{"AggiornaVelkorB", "#!/bin/sh\necho ran > '" + marca.string() + "'\n"}}));
    chiavi.firma(upd / "LastVelkorB_1000_210.zip");
    chiavi.firma(upd / "AggiornaVelkorB.zip");
    {
        std::ofstream ini(dir / "VELKOR.INI");
        ini << "[ServerFTP]\r\nHost=127.0.0.1\r\nPorta=" << peer.port() << "\r\nUtente=" << peer.options().user
            << "\r\nCodicePC=PC1\r\nTempoConnessioneMs=5000\r\nTempoLetturaMs=10000\r\n[InfoSuServer]\r\nAbilitato=1\r\n"
            << "[Aggiornamento]\r\nCartella=/upd/\r\nChiavePubblica=" << chiavi.hex() << "\r\n";
    }
    ASSERT_TRUE(ArchivioCredenziali(dir / std::string(kNomeFileCredenziali))
                    .Scrivi(kAmbitoCredenzialiImpostazioni, kNomeCredenzialiServerFtp, peer.options().password));
    ProgramState p;
    p.Directory = dir;
    p.VKModalita = 2;
    p.VKLettera = 'B';
    p.VKVersion = "10.00";
    p.VKBuild = "209";
    ASSERT_NO_FATAL_FAILURE(cartelleDalleImpostazioni(p));
    std::ofstream(p.DirDrv / "MOUNTPOINT.INF") << "[mine]\r\n";
    Impostazioni settings(p.fileImpostazioni());
    auto app = std::make_unique<TApp>(p, settings);
    RegistroSistema registro;
    ServiziProgramma s;
    RegistraServiziProgramma(registro, s);
    VelkorInizializza(*app, registro);
    const std::string dravine = platform::readFileBytes(p.DirDrv / "DRAVINE.INF").value_or("<none>");

    // The hand-shake as the program runs it; the window accepts the update.
    ControlloAggiornamentoAvvio controllo(p, false, HooksAggiornamentoProgramma(*app, s));
    controllo.Avvia();
    for (int i = 0; i < 600 && !p.Aggiorn_FaiRichiesta.load() && !p.Aggiorn_FineProcesso.load(); ++i)
        std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(p.Aggiorn_FaiRichiesta.exchange(false)) << "no update offered";
    EXPECT_EQ(platform::readFileBytes(p.DirDrv / "WORKS.INF").value_or(""), "Ploughing\r\nSowing\r\n");
    EXPECT_EQ(platform::readFileBytes(p.DirDrv / "DRAVINE.INF").value_or("<none>"), dravine);
    EXPECT_EQ(platform::readFileBytes(p.DirDrv / "MOUNTPOINT.INF").value_or(""), "[mine]\r\n");
    p.Aggiorn_FaiDownload.store(true);
    for (int i = 0; i < 600 && !p.Aggiorn_ChiudiApp.load() && !p.Aggiorn_FineProcesso.load(); ++i)
        std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(p.Aggiorn_ChiudiApp.load()) << "the update was not installed";
    EXPECT_TRUE(controllo.AttendiArresto(std::chrono::steady_clock::now() + 10s));
    EXPECT_EQ(platform::readFileBytes(dir / "LastVelkorB_1000_210").value_or(""), "new");
    for (int i = 0; i < 200 && !fs::exists(marca); ++i)
        std::this_thread::sleep_for(25ms);
    EXPECT_TRUE(fs::exists(marca)) << "the updater did not run";
    fs::remove(marca);

    // With the telemetry off nothing comes down, and the lists are there.
    fs::remove(p.DirDrv / "WORKS.INF");
    IniFile::update(p.fileImpostazioni(), [](IniFile& ini) { ini.writeBool("InfoSuServer", "Abilitato", false); });
    EXPECT_EQ(VKScaricamentoFileInfIniziale(*app, s), 0);
    EXPECT_FALSE(fs::exists(p.DirDrv / "WORKS.INF"));

    platform::FakeClock orologio;
    EXPECT_TRUE(VelkorTermina(*app, registro, AspettoTermina{}, orologio));
    app.reset();
    fs::remove_all(dir);
}

} // namespace
} // namespace velkor
