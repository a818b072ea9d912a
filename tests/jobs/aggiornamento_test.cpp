// labels: update network
//
// The update client: which server file is offered (a table), and against a
// real FTP server on this machine (pyftpdlib) an update found, downloaded,
// proved, unpacked into a program folder and started (a stub updater that
// records it ran), and the packages that must be refused: a flipped byte,
// no signature, an older build, an old signed build under a newer name, and
// an archive whose entries would leave their folder; after each refusal the
// program folder is as it was. The packages are signed here with a key
// pair made for the test.

#include "jobs/aggiornamento.h"

#include <gtest/gtest.h>
#include <sodium.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/ini_file.h"
#include "peers/ftp_peer.h"
#include "peers/pacchetti_aggiornamento.h"
#include "platform/file_system.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;
using testpeers::FtpPeer;

// Follows a server listing through two steps: the first reduces it to one build name, the second
// decides whether that build may be installed over 10.00 build 209. "LastVelkorB_1000_210.zip" for
// edition B becomes "B_1000_210" and is offered, since 1000 matches 10.00 and 210 is above 209.
TEST(Aggiornamento, WhichServerFileIsOffered)
{
    // The two expectations are separate on purpose: trovato is what the listing must give, offerto
    // what the check must say about it. A lower build is still found by name and refused only in
    // the second step, while two candidate builds give no name at all.
    struct Caso {
        const char* cosa;
        std::vector<std::string> nomi;
        const char* lettera;
        const char* trovato;
        bool offerto;
    } const casi[] = {
        {"a higher build", {"LastVelkorB_1000_210.zip", "LastVelkorB_1000_210.zip.sig", "AggiornaVelkorB.zip"}, "B",
         "B_1000_210", true},
        {"the same build", {"LastVelkorB_1000_209.zip"}, "B", "B_1000_209", false},
        {"a lower build", {"LastVelkorB_1000_150.zip"}, "B", "B_1000_150", false},
        {"a higher version", {"LastVelkorB_1001_300.zip"}, "B", "B_1001_300", false},
        {"two builds", {"LastVelkorB_1000_210.zip", "LastVelkorB_1000_211.zip"}, "B", "", false},
        {"another edition", {"LastVelkorA_1000_999.zip"}, "B", "", false},
        {"a name that is no build", {"LastVelkorB_1000_21x.zip"}, "B", "", false},
        {"a quote in the name", {"LastVelkorB_1000_210\" -o+.zip"}, "B", "", false},
        {"nothing listed", {}, "B", "", false},
    };
    // The result of the first step goes straight into the second, empty or not, so these rows also
    // prove that an empty name is refused.
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.cosa);
        const std::string t = NomeFileAggiornamentoDaLista(c.nomi, kNomeFileUltimoCaricato, c.lettera);
        EXPECT_EQ(t, c.trovato);
        EXPECT_EQ(ControlloFileAggiornamento(t, "10.00", "209", false), c.offerto);
    }
    // The last argument opens the way to a higher version: B_1001_300, refused in the table with
    // false, is accepted here with true. Build 0 of the same version stays refused.
    EXPECT_TRUE(ControlloFileAggiornamento("B_1001_300", "10.00", "209", true));
    EXPECT_FALSE(ControlloFileAggiornamento("B_1001_0", "10.00", "209", true));
}

using testpeers::ChiaviFirma;
using testpeers::scriviZip;

// The server offers its root folder, while the program folder and the updater's marker lie beside
// that root, so what the client installs does not mix with what the server lists. The key pair
// signs the packages, and the client is given its public half.
class AggiornamentoFtp : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp leaves it at once and the test body is not run, so peer_ is not used
        // while it is still null.
        if (!FtpPeer::available())
            GTEST_SKIP() << "pyftpdlib is not installed";
        // std::copy does not make room in its target, so pub_ must be at least as long as the
        // public key.
        std::copy(chiavi_.pubblica.begin(), chiavi_.pubblica.end(), pub_.begin());
        peer_ = std::make_unique<FtpPeer>();
        server_ = peer_->root() / "upd";
        fs::create_directories(server_);
        prog_ = peer_->root().parent_path() / "prog";
        fs::create_directories(prog_);
        std::ofstream(prog_ / "VELKOR.INI") << "[GENERAL]\r\nLettera=B\r\n";
        // The marker lies outside prog_, or a run of the updater would add a file to the folder
        // whose contents are compared.
        marca_ = prog_.parent_path() / "updater_ran";
    }

    // Must follow the last write to the file, because a signature covers the bytes as they are at
    // that moment. The cases that rebuild an archive and mean to get past the signature check call
    // it again.
    void firma(const fs::path& f) { chiavi_.firma(f); }

    // A complete, signed update folder for build 210 of edition B.
    void cartellaValida()
    {
        // The entry has the name of the archive without its extension. The client needs that
        // match: an archive with some other build inside is refused below.
        scriviZip(server_ / "LastVelkorB_1000_210.zip", {{"LastVelkorB_1000_210", "new program"}});
        // The packed updater is a shell script that only writes the marker file, so the marker's
        // existence proves that it was unpacked and executed.
        scriviZip(server_ / "AggiornaVelkorB.zip",
                  {{"bin/AggiornaVelkorB", "#!/bin/sh\necho ran > '" + marca_.string() + "'\n"}});
        std::ofstream(server_ / "readme.txt") << "notes";
        fs::create_directories(server_ / "Sound");
        std::ofstream(server_ / "Sound" / "beep.wav") << "RIFF";
        // This settings file is signed like the rest, so when its WinRar value does not arrive, a
        // bad signature cannot be the reason.
        std::ofstream(server_ / "VELKOR.INI") << "[GENERAL]\r\nWinRar=/bin/sh\r\n";
        for (const fs::path& f : {server_ / "LastVelkorB_1000_210.zip", server_ / "AggiornaVelkorB.zip",
                                  server_ / "readme.txt", server_ / "Sound" / "beep.wav", server_ / "VELKOR.INI"})
            firma(f);
    }

    // The installed program is 10.00 build 209, one below the build on offer, so the default
    // context describes a valid update. A test passes another name, or changes one field of the
    // copy it gets, to spoil a single condition.
    ContestoAggiornamento contesto(const std::string& trovato = "B_1000_210")
    {
        ContestoAggiornamento c;
        c.Account.host = "127.0.0.1";
        c.Account.port = peer_->port();
        c.Account.user = peer_->options().user;
        c.Account.password = peer_->options().password;
        c.Account.connectTimeout = std::chrono::milliseconds(5000);
        c.Account.stallTimeout = std::chrono::milliseconds(10000);
        c.DirServer = "/upd/";
        c.DirClient = prog_;
        c.FileTrovato = trovato;
        c.Lettera = "B";
        c.VKVersion = "10.00";
        c.VKBuild = "209";
        c.Chiave = pub_;
        return c;
    }

    // The program folder unchanged: only the settings file, without AGG.
    void cartellaIntatta()
    {
        // TMP itself may stay, but not the staging folder in it. A single name is expected, so the
        // order in which the directory is read does not matter.
        std::vector<std::string> nomi;
        for (const auto& e : fs::directory_iterator(prog_))
            if (e.path().filename() != "TMP")
                nomi.push_back(e.path().filename().string());
        EXPECT_EQ(nomi, std::vector<std::string>{"VELKOR.INI"});
        EXPECT_FALSE(fs::exists(prog_ / "TMP" / "Aggiornamento")) << "the staging folder is removed";
        // The settings are read again from disk: AGG names the program to take over, and a refused
        // package must not leave it there.
        IniFile ini;
        ini.load(prog_ / "VELKOR.INI");
        EXPECT_FALSE(ini.valueExists("General", "AGG"));
    }

    ChiaveAggiornamento pub_{};
    ChiaviFirma chiavi_;
    // Held by pointer because the server may be created only after the check that it is available.
    std::unique_ptr<FtpPeer> peer_;
    fs::path server_, prog_, marca_;
};

// Goes the whole way of an update: look up the name, download and place the files, start the
// updater, then delete it as the next start would.
TEST_F(AggiornamentoFtp, AProvedUpdateIsPlacedAndItsUpdaterStarted)
{
    cartellaValida();
    const ContestoAggiornamento c = contesto();
    EXPECT_EQ(NomeFileAggiornamento(c.Account, c.DirServer, kNomeFileUltimoCaricato, "B"), "B_1000_210");
    std::string motivo;
    ASSERT_TRUE(DownloadFileAggiornamento(c, motivo)) << motivo;
    EXPECT_EQ(platform::readFileBytes(prog_ / "LastVelkorB_1000_210").value_or(""), "new program");
    EXPECT_EQ(platform::readFileBytes(prog_ / "readme.txt").value_or(""), "notes");
    EXPECT_EQ(platform::readFileBytes(prog_ / "Sound" / "beep.wav").value_or(""), "RIFF") << "sub-folders too";
    IniFile ini;
    ini.load(prog_ / "VELKOR.INI");
    EXPECT_EQ(ini.readString("General", "AGG", ""), (prog_ / "LastVelkorB_1000_210").string());
    EXPECT_EQ(ini.readString("GENERAL", "WinRar", "<none>"), "<none>") << "the settings are never replaced";
    EXPECT_FALSE(fs::exists(prog_ / "LastVelkorB_1000_210.zip"));
    EXPECT_FALSE(fs::exists(prog_ / "AggiornaVelkorB.zip")) << "the packages are not copied as files";

    ASSERT_TRUE(AvviaAggiornatore(prog_, "B"));
    // The script runs in a process of its own, so its marker may appear after the call has
    // returned. The wait is at most 200 times 25 ms, which is 5 seconds, and ends as soon as the
    // file is there.
    for (int i = 0; i < 200 && !fs::exists(marca_); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    EXPECT_TRUE(fs::exists(marca_)) << "the updater did not run";
    // The next start deletes the updater the update left.
    EXPECT_TRUE(EliminaFileAggiornamento(prog_, kNomeFileAggiorn, "B"));
    EXPECT_FALSE(fs::exists(prog_ / "AggiornaVelkorB"));
}

TEST_F(AggiornamentoFtp, AFolderThatCannotBeListedIsAFailureNotNoUpdate)
{
    // cartellaValida is not called here, so /upd/ exists on the server but is empty.
    const ContestoAggiornamento c = contesto();
    // Listed, nothing there: no newer build.
    EXPECT_EQ(NomeFileAggiornamento(c.Account, c.DirServer, kNomeFileUltimoCaricato, "B"), std::optional<std::string>(""));
    // Not listed at all: a failure the caller sees as such.
    EXPECT_EQ(NomeFileAggiornamento(c.Account, "/missing/", kNomeFileUltimoCaricato, "B"), std::nullopt);
    ContestoAggiornamento spento = c;
    spento.Account.port = 1; // nothing listens there
    // A short limit, so that the test does not wait long if the connection attempt gets no answer.
    spento.Account.connectTimeout = std::chrono::milliseconds(500);
    EXPECT_EQ(NomeFileAggiornamento(spento.Account, c.DirServer, kNomeFileUltimoCaricato, "B"), std::nullopt);
}

TEST_F(AggiornamentoFtp, PackagesThatAreRefused)
{
    // perche is a piece of the expected reason. Without it a case could pass because the package
    // was refused for something other than what it prepares.
    struct Caso {
        const char* cosa;
        std::function<void()> prepara;
        std::string trovato;
        std::string perche;
    };
    const fs::path pacco = server_ / "LastVelkorB_1000_210.zip";
    const Caso casi[] = {
        {"a flipped byte", [&] {
             // Flipping the lowest bit of the middle byte leaves the length as it was, so only the
             // contents can give the change away.
             std::string d = platform::readFileBytes(pacco).value_or("");
             d[d.size() / 2] ^= 0x01;
             std::ofstream(pacco, std::ios::binary | std::ios::trunc) << d;
         }, "B_1000_210", "signature"},
        {"no signature", [&] { fs::remove(pacco.string() + ".sig"); }, "B_1000_210", "signature"},
        {"a signature of another key", [&] {
             ChiaviFirma().firma(pacco); // the terminal keeps its own key
         }, "B_1000_210", "signature"},
        {"an old signed build under a newer name", [&] {
             // Signed again with the right key, so the signature holds. The refusal must come from
             // the contents: build 210 was asked for and the archive has only build 205.
             scriviZip(pacco, {{"LastVelkorB_1000_205", "old program"}});
             firma(pacco);
         }, "B_1000_210", "is not in it"},
        {"an entry that leaves its folder", [&] {
             // The right program is in the archive too, which shows that one bad entry is enough
             // to refuse the whole package.
             scriviZip(pacco, {{"../../escaped", "x"}, {"LastVelkorB_1000_210", "new program"}});
             firma(pacco);
         }, "B_1000_210", "leave its folder"},
        {"a link in the archive", [&] {
             // With the third value true the entry is a link and its text is the target. The name
             // is the expected one, so only the kind of entry can cause the refusal.
             scriviZip(pacco, {{"LastVelkorB_1000_210", "/bin/sh", true}});
             firma(pacco);
         }, "B_1000_210", "leave its folder"},
        {"an older build", [] {}, "B_1000_150", "not a newer build"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.cosa);
        // Writes and signs the server folder afresh, undoing what the case before removed or
        // replaced. The program folder is not rebuilt, so a file left there by one case would show
        // up in those after it.
        cartellaValida();
        c.prepara();
        const ContestoAggiornamento ctx = contesto(c.trovato);
        std::string motivo;
        EXPECT_FALSE(DownloadFileAggiornamento(ctx, motivo));
        EXPECT_NE(motivo.find(c.perche), std::string::npos) << motivo;
        cartellaIntatta();
        EXPECT_FALSE(fs::exists(peer_->root().parent_path() / "escaped"));
        EXPECT_FALSE(fs::exists(prog_.parent_path() / "escaped"));
    }
    // Without a key in the settings nothing is ever installed.
    cartellaValida();
    ContestoAggiornamento senza = contesto();
    // Everything else in this context is valid, so the missing key alone must stop the
    // installation.
    senza.Chiave.reset();
    std::string motivo;
    EXPECT_FALSE(DownloadFileAggiornamento(senza, motivo));
    cartellaIntatta();
}

} // namespace
} // namespace velkor
