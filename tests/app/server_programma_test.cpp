// labels: ftp network threads
//
// The data server through the program's start-up, without the window: the
// account comes from VELKOR.INI and the password from the 0600 credentials
// file, the upload worker starts with the other threads, a save of the open
// job with two recorded points fills the upload buffer, the worker sends
// the copy to the terminal's folder on a real FTP server (pyftpdlib on this
// machine) and removes the empty buffer; at exit the worker is stopped and
// joined and the setting written back.

#include "app/servizi_programma.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/attrezzo.h"
#include "core/avvio.h"
#include "core/credenziali.h"
#include "core/impostazioni.h"
#include "core/ini_file.h"
#include "core/program_state.h"
#include "core/stato_shell.h"
#include "peers/ftp_peer.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "positioning/ntrip_client.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testpeers::FtpPeer;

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
    static std::atomic<int> n{0};
    const fs::path dir = fs::temp_directory_path() /
                         ("velkor_server_prog_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
    fs::remove_all(dir);
    fs::create_directories(dir);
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
    {
        IniFile ini;
        ASSERT_TRUE(ini.load(p.fileImpostazioni()));
        leggiCartelle(ini, p);
    }
    CreaCartelle(p);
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

    platform::FakeClock orologio;
    EXPECT_TRUE(VelkorTermina(*app, registro, AspettoTermina{}, orologio, 20s));
    const auto diario = app->Diario();
    for (const char* voce : {"crea LavoriSuServer", "avvia TimerServer", "segnala TimerServer", "fermo TimerServer",
                             "libera LavoriSuServer"})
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

} // namespace
} // namespace velkor
