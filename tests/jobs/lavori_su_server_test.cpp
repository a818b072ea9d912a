// labels: ftp network threads
//
// The terminal's server folder and the exchanges with it, against a real
// FTP server on this machine (pyftpdlib): the server-list matching table,
// names from a listing that must never become paths, job and drawing
// synchronisation both ways, the office computer's pick lists, and the
// upload cycle: waiting copies promoted, failures keeping their copies,
// the server going away and coming back with the tries backing off, and a
// buffer copy arriving while the cycle promotes.

#include "jobs/lavori_su_server.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "core/ini_file.h"
#include "jobs/salva_lavoro.h"
#include "peers/ftp_peer.h"
#include "platform/clock.h"
#include "jobs/support/lavoro_prova.h"
#include "platform/file_system.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;
using testpeers::FtpPeer;
using testpeers::FtpPeerOptions;

constexpr const char* kId = "0123456789abcdef0123456789abcdef";

using Cartella = prova::CartellaTemp;

void scrivi(const fs::path& f, const std::string& testo)
{
    fs::create_directories(f.parent_path());
    std::ofstream(f, std::ios::binary) << testo;
}

std::string leggi(const fs::path& f)
{
    return platform::readFileBytes(f).value_or("<missing>");
}

// A job file with a state: WSTEP 2 of a straight AB job is "running";
// two recorded points make it count.
std::string lavoro(int fase, int punti)
{
    std::string s = "[INFO]\r\nWNAME=X\r\n[STATUS]\r\nWORKMOD=1\r\nWSTEP=" + std::to_string(fase) + "\r\n[POINTS]\r\n";
    for (int i = 0; i < punti; ++i)
        s += "PT=1;2;3\r\n";
    return s + "[END]\r\n";
}

IniFile lista(const std::string& testo)
{
    IniFile f;
    f.loadBytes(testo);
    return f;
}

TEST(CartellaDaListaServer, MatchesTheTerminalAndItsUserCode)
{
    struct Caso {
        const char* nome;
        const char* lista;
        const char* id;
        const char* utente;
        const char* cartella;
    };
    const Caso casi[] = {
        {"empty user field, any user code", "[A]\nT_1=A;ID7;\n", "ID7", "U2", "/b/ID7/"},
        {"empty user field, no user code", "[A]\nT_1=A;ID7;\n", "ID7", "", "/b/ID7/"},
        {"user code matches", "[A]\nT_1=A;ID7;U2\n", "ID7", "U2", "/b/ID7_U2/"},
        {"no user code on the terminal", "[A]\nT_1=A;ID7;U2\n", "ID7", "", "/b/ID7/"},
        {"another user code", "[A]\nT_1=A;ID7;U2\n", "ID7", "U3", ""},
        {"listed in two sections", "[A]\nT_1=A;ID7;\n[B]\nT_2=B;ID7;\n", "ID7", "", ""},
        {"twice in one section: the first", "[A]\nT_1=A;ID7;U2\nT_2=A;ID7;\n", "ID7", "U2", "/b/ID7_U2/"},
        {"TX and Term_1 are not terminal keys", "[A]\nTX=A;ID7;\nTerm_1=A;ID7;\n", "ID7", "", ""},
        {"T_X counts", "[A]\nOther=1\nT_X=A;ID7;\n", "ID7", "", "/b/ID7/"},
        {"another terminal", "[A]\nT_1=A;ID8;\n", "ID7", "", ""},
        {"no identifier is listed nowhere", "[A]\nT_1=A;;\n", "", "", ""},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(CartellaDaListaServer(lista(c.lista), "/b/", c.id, c.utente), c.cartella) << c.nome;
}

TEST(NomeLocaleDaServer, OnlyPlainNamesOfTheExpectedKind)
{
    struct Caso {
        const char* nome;
        const char* estensione;
        bool esatta;
        bool accettato;
    };
    const Caso casi[] = {
        {"JOB1.VKW", "VKW", false, true},      {"job1.vkw", "VKW", false, true},
        {"A.B.VKW", "VKW", false, false},      {"../X.VKW", "VKW", false, false},
        {"/T1/X.VKW", "VKW", false, false},    {"..\\X.VKW", "VKW", false, false},
        {"..", "VKW", false, false},           {".VKW", "VKW", false, false},
        {"X\x01.VKW", "VKW", false, false},    {"X.VKW\r", "VKW", false, false},
        {"WORKS.INF", "INF", true, true},      {"WORKS.inf", "INF", true, false},
        {"PLAN.DXF", "DXF", false, true},      {"PLAN.DXF", "VKW", false, false},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(NomeLocaleDaServer(c.nome, c.estensione, c.esatta).has_value(), c.accettato) << c.nome;
}

TEST(AttesaDopoFallimenti, DoublesUpToAMinute)
{
    const std::pair<int, std::uint32_t> casi[] = {{0, 0},      {1, 1000},  {2, 2000},  {3, 4000},
                                                  {6, 32000},  {7, 60000}, {40, 60000}};
    for (const auto& [n, ms] : casi)
        EXPECT_EQ(AttesaDopoFallimenti(n), ms) << n;
}

class SyncTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!FtpPeer::available())
            GTEST_SKIP() << "pyftpdlib is not installed (scripts/packages.txt: python3-pyftpdlib)";
    }

    ContestoServer contesto(const FtpPeer& peer) const
    {
        ContestoServer c;
        c.Server.Account.host = "127.0.0.1";
        c.Server.Account.port = peer.port();
        c.Server.Account.user = peer.options().user;
        c.Server.Account.password = peer.options().password;
        c.Server.Account.connectTimeout = std::chrono::milliseconds(3000);
        c.Server.Account.stallTimeout = std::chrono::milliseconds(10000);
        c.Server.NomeDirServer = "/base/";
        c.IdTerminale = kId;
        c.Directory = dir_.path();
        c.DirLavori = dir_.path() / "LAVORI";
        c.DirLavKML = dir_.path() / "LAVORI" / "KML";
        c.DirDXF = dir_.path() / "DXF";
        c.DirDrv = dir_.path() / "DRV";
        c.DirLavBuffer = dir_.path() / "BUFFER";
        for (const fs::path& p : {c.DirLavori, c.DirLavKML, c.DirDXF, c.DirDrv})
            fs::create_directories(p);
        return c;
    }

    static void elenca(const FtpPeer& peer, const std::string& righe)
    {
        scrivi(peer.root() / "base" / "OrValenziaList.INI", righe);
    }

    Cartella dir_;
};

TEST_F(SyncTest, FolderJobsAndDrawingsBothWays)
{
    FtpPeer peer;
    const ContestoServer c = contesto(peer);
    elenca(peer, std::string("[Terminals]\r\nT_1=x;") + kId + ";\r\n");
    const std::string dir = OttieniPercorsoCorretto(c);
    EXPECT_EQ(dir, std::string("/base/") + kId + "/");
    EXPECT_FALSE(fs::exists(c.Directory / "OrValenziaList.INI")) << "the local copy of the list is deleted";

    // Up: the running job with its companion; not the open job, not a job
    // without points, not one the server holds already.
    scrivi(c.DirLavori / "RUN.VKW", lavoro(2, 2));
    scrivi(c.DirLavKML / "RUN.KML", "<kml/>");
    scrivi(c.DirLavori / "OPEN.VKW", lavoro(2, 2));
    scrivi(c.DirLavori / "NOPTS.VKW", lavoro(2, 1));
    scrivi(c.DirLavori / "OLD.VKW", lavoro(3, 2));
    scrivi(c.DirLavori / ".RUN.VKW.tmp.1.0", lavoro(2, 2));
    const fs::path remoto = peer.root() / "base" / kId;
    scrivi(remoto / "old.vkw", "server copy");
    EXPECT_TRUE(CaricaLavoriSuServer(c, dir, "open"));
    EXPECT_EQ(leggi(remoto / "RUN.VKW"), lavoro(2, 2));
    EXPECT_EQ(leggi(remoto / "KML" / "RUN.KML"), "<kml/>");
    EXPECT_FALSE(fs::exists(remoto / "OPEN.VKW"));
    EXPECT_FALSE(fs::exists(remoto / "NOPTS.VKW"));
    EXPECT_EQ(leggi(remoto / "old.vkw"), "server copy");
    EXPECT_FALSE(fs::exists(remoto / "OLD.VKW"));
    EXPECT_EQ(std::count_if(fs::directory_iterator(remoto), fs::directory_iterator{},
                            [](const fs::directory_entry& e) { return e.path().filename().string()[0] == '.'; }),
              0)
        << "temporaries are never uploaded";

    // Down: what the terminal lacks, never replacing; hostile names refused.
    scrivi(remoto / "NEW.VKW", "new job");
    scrivi(remoto / "KML" / "NEW.KML", "<new/>");
    scrivi(remoto / "RUN.VKW", "changed on the server");
    scrivi(remoto / "..\\EVIL.VKW", "evil");
    scrivi(remoto / "BAD\x01.VKW", "evil");
    EXPECT_TRUE(ScaricaLavoriDaServer(c, dir));
    EXPECT_EQ(leggi(c.DirLavori / "NEW.VKW"), "new job");
    EXPECT_EQ(leggi(c.DirLavKML / "NEW.KML"), "<new/>");
    EXPECT_EQ(leggi(c.DirLavori / "RUN.VKW"), lavoro(2, 2)) << "a local job is never downloaded again";
    EXPECT_EQ(leggi(c.DirLavori / "OLD.VKW"), lavoro(3, 2));
    EXPECT_FALSE(fs::exists(c.DirLavori / "old.vkw"));
    EXPECT_FALSE(fs::exists(c.DirLavori / "..\\EVIL.VKW"));
    EXPECT_FALSE(fs::exists(c.Directory / "EVIL.VKW"));
    EXPECT_FALSE(fs::exists(c.DirLavori / "BAD\x01.VKW"));

    // Drawings: up what the server lacks, down everything, replacing.
    scrivi(c.DirDXF / "MINE.DXF", "mine");
    scrivi(remoto / "THEIRS.dxf", "theirs");
    scrivi(c.DirDXF / "THEIRS.dxf", "old local");
    EXPECT_TRUE(CaricaDisegniSuServer(c, dir));
    EXPECT_EQ(leggi(remoto / "MINE.DXF"), "mine");
    EXPECT_EQ(leggi(remoto / "THEIRS.dxf"), "theirs");
    EXPECT_TRUE(ScaricaDisegniDaServer(c, dir));
    EXPECT_EQ(leggi(c.DirDXF / "THEIRS.dxf"), "theirs");

    // A folder that cannot be listed is a failure, not "nothing new".
    EXPECT_FALSE(ScaricaLavoriDaServer(c, "/base/NOFOLDER/"));
    EXPECT_FALSE(ScaricaDisegniDaServer(c, "/base/NOFOLDER/"));
    EXPECT_FALSE(CaricaLavoriSuServer(c, "", ""));
}

TEST_F(SyncTest, ATerminalListedNowhereOrTwiceHasNoFolder)
{
    FtpPeer peer;
    ContestoServer c = contesto(peer);
    EXPECT_EQ(OttieniPercorsoCorretto(c), "") << "no list on the server";
    elenca(peer, std::string("[A]\r\nT_1=x;") + kId + ";\r\n[B]\r\nT_1=y;" + kId + ";\r\n");
    EXPECT_EQ(OttieniPercorsoCorretto(c), "");
    elenca(peer, "[A]\r\nT_1=x;other;\r\n");
    EXPECT_EQ(OttieniPercorsoCorretto(c), "");
    c.IdTerminale.clear();
    elenca(peer, "[A]\r\nT_1=x;;\r\n");
    EXPECT_EQ(OttieniPercorsoCorretto(c), "");
}

TEST_F(SyncTest, PickListsFromTheOfficeComputerOnlyTheSevenLists)
{
    FtpPeer peer;
    ContestoServer c = contesto(peer);
    EXPECT_EQ(ScaricaFileInfDaServer(c), 0) << "no office-PC code";
    c.Server.CodicePC = "PC1";
    EXPECT_EQ(ScaricaFileInfDaServer(c), -1) << "a folder that cannot be listed";
    const fs::path inf = peer.root() / "base" / "INF" / "PC1";
    scrivi(inf / "NOTES.TXT", "x");
    EXPECT_EQ(ScaricaFileInfDaServer(c), 0);
    scrivi(inf / "WORKS.INF", "works from the office");
    scrivi(inf / "FIELDS.inf", "lower-case extension");
    scrivi(inf / "DRAVINE.INF", "tools from the office");
    scrivi(inf / "MOUNTPOINT.INF", "profiles from the office");
    scrivi(c.DirDrv / "DRAVINE.INF", "own tools");
    scrivi(c.DirDrv / "Works.inf", "old works");
    EXPECT_EQ(ScaricaFileInfDaServer(c), 1);
    EXPECT_EQ(leggi(c.DirDrv / "Works.inf"), "works from the office");
    EXPECT_EQ(leggi(c.DirDrv / "DRAVINE.INF"), "own tools");
    EXPECT_FALSE(fs::exists(c.DirDrv / "MOUNTPOINT.INF"));
    EXPECT_FALSE(fs::exists(c.DirDrv / "FIELDS.inf"));
    c.Server.CodicePC = "../x";
    EXPECT_EQ(ScaricaFileInfDaServer(c), -1);
}

TEST_F(SyncTest, TheUploadCycleSendsPromotesAndKeepsWhatFailed)
{
    FtpPeerOptions o;
    o.readOnly = {std::string("base/") + kId + "_RO"};
    FtpPeer peer(o);
    fs::create_directories(peer.root() / "base" / (std::string(kId) + "_RO"));
    ContestoServer c = contesto(peer);
    elenca(peer, std::string("[A]\r\nT_1=x;") + kId + ";\r\n");
    platform::FakeClock orologio;
    TLavoriSuServer servizio([&] { return c; }, {}, orologio);

    // Nothing to do without the buffer folder.
    EXPECT_FALSE(servizio.InviaSuServer());
    EXPECT_EQ(servizio.InvioRiuscito(), 0);

    scrivi(c.DirLavBuffer / "A.VKW", "v1");
    scrivi(c.DirLavBuffer / "A.WAIT_VKW", "v2");
    scrivi(c.DirLavBuffer / "A.KML", "k1");
    scrivi(c.DirLavBuffer / ".A.VKW.tmp.9.0", "half");
    EXPECT_TRUE(servizio.InviaSuServer());
    EXPECT_EQ(servizio.InvioRiuscito(), 1);
    EXPECT_TRUE(servizio.Connesso());
    const fs::path remoto = peer.root() / "base" / kId;
    EXPECT_EQ(leggi(remoto / "A.VKW"), "v1");
    EXPECT_EQ(leggi(remoto / "KML" / "A.KML"), "k1");
    EXPECT_EQ(leggi(c.DirLavBuffer / "A.VKW"), "v2") << "the waiting copy goes with the next cycle";
    EXPECT_FALSE(fs::exists(c.DirLavBuffer / "A.WAIT_VKW"));
    EXPECT_FALSE(fs::exists(c.DirLavBuffer / "A.KML"));
    EXPECT_FALSE(fs::exists(remoto / ".A.VKW.tmp.9.0"));

    fs::remove(c.DirLavBuffer / ".A.VKW.tmp.9.0");
    EXPECT_TRUE(servizio.InviaSuServer());
    EXPECT_EQ(leggi(remoto / "A.VKW"), "v2");
    EXPECT_FALSE(fs::exists(c.DirLavBuffer)) << "the empty buffer folder is removed";

    // A folder the server refuses: the first upload fails, nothing more is
    // sent, and every copy stays for the next try.
    c.Server.CodiceUtente = "RO";
    elenca(peer, std::string("[A]\r\nT_1=x;") + kId + ";RO\r\n");
    TLavoriSuServer rifiutato([&] { return c; }, {}, orologio);
    const int stor = peer.count("<- STOR");
    scrivi(c.DirLavBuffer / "A.VKW", "v3");
    scrivi(c.DirLavBuffer / "B.VKW", "b1");
    EXPECT_FALSE(rifiutato.InviaSuServer());
    EXPECT_EQ(rifiutato.InvioRiuscito(), -1);
    EXPECT_EQ(leggi(c.DirLavBuffer / "A.VKW"), "v3");
    EXPECT_EQ(leggi(c.DirLavBuffer / "B.VKW"), "b1");
    EXPECT_EQ(peer.count("<- STOR") - stor, 1) << "after the first failure nothing more is sent";
}

TEST_F(SyncTest, TheServerGoneAndBackNothingLostAndTheTriesBackOff)
{
    FtpPeer peer;
    ContestoServer c = contesto(peer);
    elenca(peer, std::string("[A]\r\nT_1=x;") + kId + ";\r\n");
    platform::FakeClock orologio;
    TLavoriSuServer servizio([&] { return c; }, {}, orologio);
    scrivi(c.DirLavBuffer / "A.VKW", "v1");
    ASSERT_TRUE(servizio.InviaSuServer());

    peer.stop();
    scrivi(c.DirLavBuffer / "A.VKW", "v2");
    // Twenty cycles, one a second, against a closed port.
    for (int i = 0; i < 20; ++i) {
        servizio.InviaSuServer();
        orologio.advance(1000);
    }
    EXPECT_EQ(leggi(c.DirLavBuffer / "A.VKW"), "v2") << "the copy waits for the server";
    EXPECT_EQ(servizio.InvioRiuscito(), -1);

    peer.start();
    const int primaDi = peer.count("<- STOR");
    // The back-off ends (at most a minute), then the copy goes.
    for (int i = 0; i < 61 && fs::exists(c.DirLavBuffer / "A.VKW"); ++i) {
        servizio.InviaSuServer();
        orologio.advance(1000);
    }
    EXPECT_EQ(leggi(peer.root() / "base" / kId / "A.VKW"), "v2");
    EXPECT_EQ(peer.count("<- STOR"), primaDi + 1);
    EXPECT_EQ(servizio.InvioRiuscito(), 1);

    // Not listed: the server sees the list fetched at 0, 1, 3, 7 and 15 s
    // of twenty seconds, not twenty times.
    TLavoriSuServer estraneo([&] {
        ContestoServer x = c;
        x.IdTerminale = "unlisted";
        return x;
    }, {}, orologio);
    scrivi(c.DirLavBuffer / "B.VKW", "b");
    const int liste = peer.count("<- RETR OrValenziaList.INI");
    for (int i = 0; i < 20; ++i) {
        estraneo.InviaSuServer();
        orologio.advance(1000);
    }
    EXPECT_EQ(peer.count("<- RETR OrValenziaList.INI") - liste, 5);
    EXPECT_EQ(estraneo.InvioRiuscito(), 0);
    EXPECT_EQ(leggi(c.DirLavBuffer / "B.VKW"), "b");
}

TEST_F(SyncTest, ACopyArrivingDuringThePromotionIsNotLost)
{
    FtpPeer peer;
    ContestoServer c = contesto(peer);
    elenca(peer, std::string("[A]\r\nT_1=x;") + kId + ";\r\n");
    platform::FakeClock orologio;
    TLavoriSuServer servizio([&] { return c; }, {}, orologio);
    scrivi(c.DirLavBuffer / "A.VKW", "v1");
    scrivi(c.DirLavBuffer / "A.WAIT_VKW", "v2");
    scrivi(c.DirLavori / "A.VKW", "v3");
    const CartelleLavoro cartelle{c.DirLavori, c.DirLavKML, c.DirLavBuffer};

    std::future<EsitoSalvataggio> copia;
    servizio.PrimaDellaPromozione = [&] {
        // The sent A.VKW is gone: a save copying now must wait for the
        // promotion, or the older waiting copy would replace it.
        copia = std::async(std::launch::async, [&] { return CopiaSuBuffer("A", cartelle); });
        EXPECT_EQ(copia.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    };
    EXPECT_TRUE(servizio.InviaSuServer());
    ASSERT_TRUE(copia.valid());
    EXPECT_TRUE(copia.get().Ok);
    EXPECT_EQ(leggi(c.DirLavBuffer / "A.VKW"), "v2");
    EXPECT_EQ(leggi(c.DirLavBuffer / "A.WAIT_VKW"), "v3");
}

} // namespace
} // namespace velkor
