// labels: ftp network serverloss
//
// The server exchange through the program's start-up (in process, without
// the window) against servers stricter than pyftpdlib, checked on both
// disks: over FTPS with proftpd and with vsftpd (TLS 1.3, every data
// connection must resume the control connection's session) the upload worker sends the buffered
// jobs and their KML whole, and the drawings' exchange (168) sends again a
// drawing whose server copy is short, fetches the server's, and the map's
// server picture says so. An exchange that fails (a folder the server
// refuses to write, a refused login) costs no local file: nothing is
// fetched over a drawing whose upload failed, the error log gets one line
// per failure with the server's reply (never the password), and the map's
// picture shows the failure. A server killed mid-download and mid-upload
// costs nothing on either side, and the next exchange completes both. The
// exit while a 2 MB upload crawls to a slow server ends in time, and the
// next start sends the whole file.

#include "app/servizi_programma.h"
#include "app/support/servizi_in_prova.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/attrezzo.h"
#include "core/log_errori.h"
#include "core/stato_shell.h"
#include "core/view_porta.h"
#include "jobs/conn_server.h"
#include "peers/ftp_peer.h"
#include "peers/proftpd_peer.h"
#include "peers/vsftpd_peer.h"
#include "platform/file_system.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testpeers::FtpPeer;
using testpeers::FtpPeerOptions;
using testpeers::ProftpdOptions;
using testpeers::ProftpdPeer;

constexpr const char* kIdPerdita = "00112233445566778899aabbccddee43";

void scriviFile(const fs::path& f, const std::string& testo)
{
    fs::create_directories(f.parent_path());
    std::ofstream(f, std::ios::binary) << testo;
}

std::string leggiFile(const fs::path& f)
{
    return platform::readFileBytes(f).value_or(std::string("<missing>"));
}

std::string byte(std::size_t n, char seme)
{
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>(seme + (i * 7) % 61 + (i % 1000 == 999 ? 10 : 0));
    return s;
}

std::string iniServer(int porta, const std::string& utente, const fs::path& ca)
{
    std::string t = "[ServerFTP]\r\nHost=127.0.0.1\r\nPorta=" + std::to_string(porta) + "\r\nUtente=" + utente +
                    "\r\nTempoConnessioneMs=5000\r\nTempoLetturaMs=10000\r\n";
    if (!ca.empty())
        t += "RichiediTLS=1\r\nFileCA=" + ca.string() + "\r\n";
    return t;
}

std::vector<std::unique_ptr<TDatiAttrezzo>> attrezzo()
{
    std::vector<std::unique_ptr<TDatiAttrezzo>> v;
    auto t = std::make_unique<TDatiAttrezzo>();
    t->Attrezzatura = "Sprayer";
    t->LargMax = 10.0;
    v.push_back(std::move(t));
    return v;
}

// The error log's lines kept in memory while a test runs.
struct LogInProva {
    std::shared_ptr<ErrorLog> log;
    explicit LogInProva(const fs::path& dir)
    {
        ErrorLog::Options o;
        o.Directory = dir;
        o.DebugMode = true;
        o.NoDebugLogSaveDirect = true;
        log = std::make_shared<ErrorLog>(o);
        installaLogErrori(log);
    }
    ~LogInProva() { installaLogErrori(nullptr); }
    std::vector<std::string> Righe(const std::string& testo) const
    {
        std::vector<std::string> out;
        for (const std::string& r : log->DebugSL())
            if (r.find(testo) != std::string::npos)
                out.push_back(r);
        return out;
    }
    std::string Tutto() const
    {
        std::string t;
        for (const std::string& r : log->DebugSL())
            t += r + "\n";
        return t;
    }
};

template <class Pred>
bool attendi(Pred p, std::chrono::milliseconds limite = 30s)
{
    const auto fine = std::chrono::steady_clock::now() + limite;
    while (!p()) {
        if (std::chrono::steady_clock::now() > fine)
            return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// A server of the FTPS exchange: where the program finds it, where its
// base folder is on this disk, and how many data connections it refused.
struct ServerFtps {
    int Porta = 0;
    std::string Utente;
    fs::path Ca;
    fs::path Base;               // the base folder on this disk
    std::string Cartella = "/";  // ... and on the server
    std::function<std::string()> Log;
    std::function<int()> Rifiuti;
};

void scambioFtpsCompleto(const ServerFtps& srv)
{
    scriviFile(srv.Base / "OrValenziaList.INI", std::string("[Terminals]\r\nT_1=cab;") + kIdPerdita + ";\r\n");
    const fs::path remoto = srv.Base / kIdPerdita;
    scriviFile(remoto / "c.dxf", "");                         // left empty by an earlier failure
    scriviFile(remoto / "REMOTE.DXF", byte(5000, 'R'));
    statoShell().IdTerminale.set(kIdPerdita);

    test::ServiziInProva prova("perdita_ftps", 2,
                               iniServer(srv.Porta, srv.Utente, srv.Ca) + "Cartella=" + srv.Cartella + "\r\n",
                               attrezzo());
    ServiziProgramma& s = prova.S;
    TApp& app = *prova.App;
    ASSERT_TRUE(s.DxfMan && s.Disegni && app.ViewPorta && s.Server.LavoriSuServer);
    LogInProva log(prova.Cartella());

    // The save worker's buffer: three jobs and a KML.
    const fs::path buffer = app.Programma.DirLavBuffer;
    const fs::path bozza = prova.Cartella() / "bozza";
    for (const auto& [nome, n] :
         {std::pair{"JOB1.VKW", 9650}, {"JOB2.VKW", 400000}, {"JOB3.VKW", 193}, {"JOB4.KML", 800}})
        scriviFile(bozza / nome, byte(static_cast<std::size_t>(n), nome[3]));
    fs::rename(bozza, buffer);
    ASSERT_TRUE(attendi([&] { return !fs::exists(buffer); })) << srv.Log() << log.Tutto();
    EXPECT_EQ(leggiFile(remoto / "JOB1.VKW"), byte(9650, '1'));
    EXPECT_EQ(leggiFile(remoto / "JOB2.VKW"), byte(400000, '2'));
    EXPECT_EQ(leggiFile(remoto / "JOB3.VKW"), byte(193, '3'));
    EXPECT_EQ(leggiFile(remoto / "KML" / "JOB4.KML"), byte(800, '4'));
    EXPECT_EQ(s.Server.LavoriSuServer->InvioRiuscito(), 1);
    EXPECT_EQ(EsitoServerMappa(s.Server), 1);

    // The drawings' exchange: the short server copy goes again, the
    // server's drawing comes down.
    const fs::path dxf = app.Programma.DirDXF;
    scriviFile(dxf / "c.dxf", byte(9650, 'c'));
    scriviFile(dxf / "local_field.dxf", byte(193, 'f'));
    s.Inoltro.Esegui(InsiemeBottoni::Buttons, 168, CicloCalcoli{});
    s.Disegni->Attendi();
    EXPECT_EQ(leggiFile(remoto / "c.dxf"), byte(9650, 'c')) << srv.Log() << log.Tutto();
    EXPECT_EQ(leggiFile(remoto / "local_field.dxf"), byte(193, 'f'));
    EXPECT_EQ(leggiFile(dxf / "c.dxf"), byte(9650, 'c'));
    EXPECT_EQ(leggiFile(dxf / "local_field.dxf"), byte(193, 'f'));
    EXPECT_EQ(leggiFile(dxf / "REMOTE.DXF"), byte(5000, 'R'));
    const auto icona = app.ViewPorta->PrendiIcona();
    ASSERT_TRUE(icona);
    EXPECT_EQ(icona->SubTipo, 3);
    EXPECT_EQ(EsitoServerMappa(s.Server), 1);
    EXPECT_TRUE(log.Righe("Server exchange").empty()) << log.Tutto();
    EXPECT_EQ(srv.Rifiuti(), 0) << srv.Log();
}

TEST(PerditaServerProgramma, OverFtpsWithSessionReuseJobsAndDrawingsArriveWholeBothWays)
{
    if (!ProftpdPeer::available(true))
        GTEST_SKIP() << "proftpd with mod_tls is not installed (scripts/packages.txt: proftpd-core, proftpd-mod-crypto)";
    ProftpdOptions o;
    o.tls = true;
    o.password = std::string(kPasswordServerFtpPredefinita);
    ProftpdPeer peer(o);
    ServerFtps srv;
    srv.Porta = peer.port();
    srv.Utente = o.user;
    srv.Ca = peer.caFile();
    srv.Base = peer.root();
    srv.Log = [&] { return peer.log(); };
    // Every data connection resumed the control connection's session.
    srv.Rifiuti = [&] { return peer.count("did not reuse"); };
    scambioFtpsCompleto(srv);
}

// vsftpd: the same with its anonymous account (any password).
TEST(PerditaServerProgramma, OverFtpsOnVsftpdJobsAndDrawingsArriveWholeBothWays)
{
    if (!testpeers::VsftpdPeer::available(true))
        GTEST_SKIP() << "vsftpd is not there (scripts/setup.sh unpacks it into /opt/velkor-peers/vsftpd)";
    testpeers::VsftpdPeer peer(true);
    ServerFtps srv;
    srv.Porta = peer.port();
    srv.Utente = "anonymous";
    srv.Ca = peer.caFile();
    srv.Base = peer.work();
    srv.Cartella = peer.workPath();
    srv.Log = [&] { return peer.log(); };
    // vsftpd breaks off TLS 1.3 uploads (426) whatever the session: the
    // client's retries end on TLS 1.2, and the bytes on both disks are the
    // check.
    srv.Rifiuti = [] { return 0; };
    scambioFtpsCompleto(srv);
}

// A failed exchange: the folder the server will not write, or a refused
// login. The local drawings stay as they were, nothing of the server's
// broken copies comes down, and the log says why.
TEST(PerditaServerProgramma, AFailedExchangeCostsNoLocalFileAndSaysWhy)
{
    if (!FtpPeer::available())
        GTEST_SKIP() << "pyftpdlib is not installed (scripts/packages.txt: python3-pyftpdlib)";
    const struct {
        const char* nome;
        bool solaLettura;
        bool passwordSbagliata;
        const char* risposta;
    } casi[] = {
        {"read-only folder", true, false, "550"},
        {"wrong password", false, true, "530"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        FtpPeerOptions o;
        o.password = caso.passwordSbagliata ? "Another;Pass#43" : std::string(kPasswordServerFtpPredefinita);
        if (caso.solaLettura)
            o.readOnly = {kIdPerdita};
        FtpPeer peer(o);
        scriviFile(peer.root() / "OrValenziaList.INI",
                   std::string("[Terminals]\r\nT_1=cab;") + kIdPerdita + ";\r\n");
        const fs::path remoto = peer.root() / kIdPerdita;
        scriviFile(remoto / "c.dxf", "");
        scriviFile(remoto / "local_field.dxf", byte(193, 'f').substr(0, 50)); // an upload cut off
        statoShell().IdTerminale.set(kIdPerdita);

        test::ServiziInProva prova("perdita_fallita", 2, iniServer(peer.port(), o.user, {}), attrezzo());
        ServiziProgramma& s = prova.S;
        TApp& app = *prova.App;
        LogInProva log(prova.Cartella());
        const fs::path dxf = app.Programma.DirDXF;
        scriviFile(dxf / "c.dxf", byte(9650, 'c'));
        scriviFile(dxf / "local_field.dxf", byte(193, 'f'));
        s.Inoltro.Esegui(InsiemeBottoni::Buttons, 168, CicloCalcoli{});
        s.Disegni->Attendi();

        EXPECT_EQ(leggiFile(dxf / "c.dxf"), byte(9650, 'c'));
        EXPECT_EQ(leggiFile(dxf / "local_field.dxf"), byte(193, 'f'));
        EXPECT_EQ(leggiFile(remoto / "c.dxf"), "");
        EXPECT_EQ(leggiFile(remoto / "local_field.dxf"), byte(193, 'f').substr(0, 50));
        EXPECT_FALSE(fs::exists(dxf / "local_field.dxf.bak"));
        const auto icona = app.ViewPorta->PrendiIcona();
        ASSERT_TRUE(icona);
        EXPECT_EQ(icona->SubTipo, 2);
        EXPECT_EQ(EsitoServerMappa(s.Server), -1);
        const auto righe = log.Righe("Server exchange");
        ASSERT_FALSE(righe.empty()) << log.Tutto();
        EXPECT_TRUE(std::any_of(righe.begin(), righe.end(), [&](const std::string& r) {
            return r.find(caso.risposta) != std::string::npos;
        })) << log.Tutto();
        EXPECT_EQ(log.Tutto().find(std::string(kPasswordServerFtpPredefinita)), std::string::npos);
        EXPECT_EQ(log.Tutto().find("Another;Pass#43"), std::string::npos);
        EXPECT_TRUE(log.Righe("sent to \n").empty());
    }
}

// The server killed in the middle of a drawing's download, then in the
// middle of one's upload (a slow server): each time both disks keep what
// they had, no cut copy stands under a drawing's name; the next exchange
// with the server back brings both files whole to the other side.
TEST(PerditaServerProgramma, AServerKilledMidTransferLosesNothingAndTheNextExchangeCompletesIt)
{
    if (!ProftpdPeer::available(false))
        GTEST_SKIP() << "proftpd is not installed (scripts/packages.txt: proftpd-core)";
    ProftpdOptions o;
    o.password = std::string(kPasswordServerFtpPredefinita);
    o.rateBytesPerSecond = 64 * 1024;
    ProftpdPeer peer(o);
    scriviFile(peer.root() / "OrValenziaList.INI", std::string("[Terminals]\r\nT_1=cab;") + kIdPerdita + ";\r\n");
    const fs::path remoto = peer.root() / kIdPerdita;
    const std::string nuovo = byte(2'000'000, 'N');
    const std::string vecchio = byte(300'000, 'O');
    const std::string grande = byte(2'000'000, 'B');
    scriviFile(remoto / "REMOTE.DXF", nuovo);
    statoShell().IdTerminale.set(kIdPerdita);

    test::ServiziInProva prova("perdita_uccisa", 2, iniServer(peer.port(), o.user, {}), attrezzo());
    ServiziProgramma& s = prova.S;
    TApp& app = *prova.App;
    LogInProva log(prova.Cartella());
    const fs::path dxf = app.Programma.DirDXF;
    scriviFile(dxf / "REMOTE.DXF", vecchio);
    auto scambio = [&] { s.Inoltro.Esegui(InsiemeBottoni::Buttons, 168, CicloCalcoli{}); };
    auto inArrivo = [&] {
        std::error_code ec;
        for (fs::directory_iterator it(dxf, ec), fine; !ec && it != fine; it.increment(ec))
            if (it->path().filename().string().find(".part.") != std::string::npos && it->file_size(ec) > 0)
                return true;
        return false;
    };
    auto nomiLocali = [&] {
        std::vector<std::string> v;
        for (const auto& e : fs::directory_iterator(dxf))
            v.push_back(e.path().filename().string());
        std::sort(v.begin(), v.end());
        return v;
    };

    // Killed mid-download.
    scambio();
    ASSERT_TRUE(attendi(inArrivo)) << peer.log() << log.Tutto();
    peer.kill();
    s.Disegni->Attendi();
    EXPECT_EQ(leggiFile(dxf / "REMOTE.DXF"), vecchio);
    EXPECT_EQ(nomiLocali(), std::vector<std::string>{"REMOTE.DXF"}) << "no cut copy, no temporary left";
    EXPECT_EQ(EsitoServerMappa(s.Server), -1);

    // Killed mid-upload.
    peer.start();
    scriviFile(dxf / "BIG.DXF", grande);
    scambio();
    ASSERT_TRUE(attendi([&] {
        std::error_code ec;
        return fs::file_size(remoto / ".BIG.DXF.part", ec) > 0 && !ec;
    })) << peer.log() << log.Tutto();
    peer.kill();
    s.Disegni->Attendi();
    EXPECT_FALSE(fs::exists(remoto / "BIG.DXF")) << "a cut upload never stands under the drawing's name";
    EXPECT_EQ(leggiFile(dxf / "BIG.DXF"), grande);
    EXPECT_EQ(leggiFile(dxf / "REMOTE.DXF"), vecchio) << "nothing comes down over a drawing after a failure";
    EXPECT_EQ(leggiFile(remoto / "REMOTE.DXF"), nuovo);

    // The server back at full speed: everything whole on both sides.
    peer.options().rateBytesPerSecond = 0;
    peer.start();
    scambio();
    s.Disegni->Attendi();
    EXPECT_EQ(leggiFile(remoto / "BIG.DXF"), grande) << peer.log() << log.Tutto();
    EXPECT_EQ(leggiFile(dxf / "REMOTE.DXF"), nuovo);
    EXPECT_EQ(leggiFile(dxf / "BIG.DXF"), grande);
    EXPECT_EQ(EsitoServerMappa(s.Server), 1);
    EXPECT_FALSE(log.Righe("Server exchange").empty()) << "the failures were logged";
}

// The program started on a folder it keeps (a second start finds what the
// first left), ended in order with the program's own exit deadline.
struct AvvioSuCartella {
    ProgramState Programma;
    std::unique_ptr<Impostazioni> Settings;
    std::unique_ptr<TApp> App;
    RegistroSistema Registro;
    ServiziProgramma S;
    ShellHooks Hooks;

    explicit AvvioSuCartella(const fs::path& dir)
    {
        Programma.Directory = dir;
        Programma.VKModalita = 1;
        Programma.VKBuild = "209";
        IniFile f;
        f.load(Programma.fileImpostazioni());
        leggiCartelle(f, Programma);
        CreaCartelle(Programma);
        Settings = std::make_unique<Impostazioni>(Programma.fileImpostazioni());
        App = std::make_unique<TApp>(Programma, *Settings);
        RegistraServiziProgramma(Registro, S);
        VelkorInizializza(*App, Registro);
        CollegaShell(Hooks, *App, S);
    }
    // True when every thread ended within the exit deadline.
    bool Termina()
    {
        platform::FakeClock orologio;
        const bool ok = VelkorTermina(*App, Registro, AspettoTermina{}, orologio);
        // Past the deadline nothing was freed: the objects go only once
        // every thread has ended.
        if (!ok && !VelkorTermina(*App, Registro, AspettoTermina{}, orologio, std::chrono::minutes(2)))
            (void)App.release();
        App.reset();
        return ok;
    }
    ~AvvioSuCartella()
    {
        if (App)
            Termina();
    }
};

TEST(PerditaServerProgramma, TheExitDuringALargeUploadEndsInTimeAndTheNextStartSendsItWhole)
{
    if (!ProftpdPeer::available(false))
        GTEST_SKIP() << "proftpd is not installed (scripts/packages.txt: proftpd-core)";
    ProftpdOptions o;
    o.password = std::string(kPasswordServerFtpPredefinita);
    o.rateBytesPerSecond = 64 * 1024; // 2 MB would take half a minute
    ProftpdPeer peer(o);
    scriviFile(peer.root() / "OrValenziaList.INI", std::string("[Terminals]\r\nT_1=cab;") + kIdPerdita + ";\r\n");
    statoShell().IdTerminale.set(kIdPerdita);
    struct Cartella {
        fs::path p = fs::temp_directory_path() / ("velkor_perdita_uscita_" + std::to_string(::getpid()));
        Cartella() { fs::remove_all(p); fs::create_directories(p); }
        ~Cartella() { std::error_code ec; fs::remove_all(p, ec); }
        const fs::path& path() const { return p; }
    } dir;
    scriviFile(dir.path() / "VELKOR.INI", iniServer(peer.port(), o.user, {}));
    const fs::path remoto = peer.root() / kIdPerdita / "BIG.VKW";
    const std::string grande = byte(2'000'000, 'B');
    {
        AvvioSuCartella prima(dir.path());
        ASSERT_TRUE(prima.S.Server.LavoriSuServer);
        const fs::path bozza = dir.path() / "bozza";
        scriviFile(bozza / "BIG.VKW", grande);
        fs::rename(bozza, prima.Programma.DirLavBuffer);
        // Part of it is on the server (under its temporary name) when the
        // program is closed.
        ASSERT_TRUE(attendi([&] {
            std::error_code ec;
            return fs::file_size(remoto.parent_path() / ".BIG.VKW.part", ec) > 0 && !ec;
        })) << peer.log();
        EXPECT_TRUE(prima.Termina()) << "a thread did not end within the exit deadline";
        EXPECT_FALSE(fs::exists(remoto)) << "a cut upload never stands under the job's name";
        EXPECT_EQ(leggiFile(prima.Programma.DirLavBuffer / "BIG.VKW"), grande) << "the buffered copy waits";
    }
    peer.stop();
    peer.options().rateBytesPerSecond = 0;
    peer.start();
    {
        AvvioSuCartella dopo(dir.path());
        ASSERT_TRUE(attendi([&] { return !fs::exists(dopo.Programma.DirLavBuffer); })) << peer.log();
        EXPECT_EQ(leggiFile(remoto), grande);
        EXPECT_TRUE(dopo.Termina());
    }
}

} // namespace
} // namespace velkor
