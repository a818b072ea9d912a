// labels: ftp network serverloss
//
// The data server connection against a real FTP server on this machine
// (pyftpdlib): listing, existence without regard to case, upload and
// download with and without replacing, folders, delete and rename, a
// transfer broken off half-way, a closed port, TLS offered and required,
// and the account read from the settings with its password from the
// credentials file.

#include "jobs/conn_server.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/credenziali.h"
#include "core/ini_file.h"
#include "peers/ftp_peer.h"
#include "jobs/support/lavoro_prova.h"
#include "platform/file_system.h"
#include "positioning/ntrip_client.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;
using testpeers::FtpPeer;
using testpeers::FtpPeerOptions;

using Cartella = prova::CartellaTemp;

// Replaces a file that exists and makes its folders first. The stream is a temporary, closed at
// the end of the statement, so the bytes can be read by the server or the client right after.
void scrivi(const fs::path& f, const std::string& testo)
{
    fs::create_directories(f.parent_path());
    std::ofstream(f, std::ios::binary) << testo;
}

// A missing file reads as "<missing>", which keeps it apart from an empty one. The tables use this
// text as the expected content where no file should be.
std::string leggi(const fs::path& f)
{
    return platform::readFileBytes(f).value_or("<missing>");
}

// A working login for the given server. Tests that need a failure change one field of the result,
// such as the port or the password, and leave the rest valid.
platform::FtpAccount account(const FtpPeer& peer)
{
    platform::FtpAccount a;
    a.host = "127.0.0.1";
    a.port = peer.port();
    a.user = peer.options().user;
    a.password = peer.options().password;
    a.connectTimeout = std::chrono::milliseconds(5000);
    a.stallTimeout = std::chrono::milliseconds(10000);
    return a;
}

TEST(EstraiFileServerPathName, SplitsAtTheLastSlash)
{
    struct Caso {
        const char* percorso;
        const char* dir;
        const char* file;
    };
    for (const Caso& c : {Caso{"/a/b/c.VKW", "/a/b/", "c.VKW"}, Caso{"c.VKW", "", "c.VKW"}, Caso{"/a/b/", "/a/b/", ""}}) {
        // Both results start as "x", so a part that is empty must really be cleared: "c.VKW" has
        // to give an empty folder, not the old text.
        std::string d = "x";
        std::string f = "x";
        EstraiFileServerPathName(c.percorso, d, f);
        EXPECT_EQ(d, c.dir) << c.percorso;
        EXPECT_EQ(f, c.file) << c.percorso;
    }
}

// Holds no server of its own: each test starts the one it needs, with its own options and an empty
// root folder.
class ConnServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!FtpPeer::available())
            GTEST_SKIP() << "pyftpdlib is not installed (scripts/packages.txt: python3-pyftpdlib)";
    }
};

// The steps build on one another: the folder made early is counted in a later listing and removed
// near the end, and the uploaded file is renamed, fetched and deleted in turn. Moving a step
// changes what the later ones find.
TEST_F(ConnServerTest, ListsUploadsDownloadsAndChangesFilesOnTheServer)
{
    FtpPeer peer;
    Cartella locale;
    scrivi(peer.root() / "T1" / "JOB1.vkw", "server job");
    scrivi(peer.root() / "T1" / "B.DXF", "drawing");
    TConnServer c(account(peer));
    ASSERT_TRUE(c.ConnettiAlServer()) << c.UltimoErrore();

    std::vector<std::string> nomi;
    ASSERT_TRUE(c.DirectoryServerCorrente("/T1/", 0, nomi));
    // Sorted because the order of a server's listing is not part of what is tested.
    std::sort(nomi.begin(), nomi.end());
    EXPECT_EQ(nomi, (std::vector<std::string>{"B.DXF", "JOB1.vkw"}));
    // One level up from /T1/KML/ is /T1/.
    ASSERT_TRUE(c.CreaDirectoryServer("/T1/KML"));
    // Creating a folder that is there already counts as a failure, so the caller can tell a new
    // folder from an old one.
    EXPECT_FALSE(c.CreaDirectoryServer("/T1/KML")) << "the folder exists already";
    nomi.clear();
    ASSERT_TRUE(c.DirectoryServerCorrente("/T1/KML/", 1, nomi));
    // The two files and the new KML folder: a listing includes folders as well as files.
    EXPECT_EQ(nomi.size(), 3u);
    // A folder that is not there: false, the list as it was.
    EXPECT_FALSE(c.DirectoryServerCorrente("/NONE/", 0, nomi));
    EXPECT_EQ(nomi.size(), 3u);

    // The file on the server ends in ".vkw". The downloads below ask for ".VKW" too and must still
    // get it.
    EXPECT_TRUE(c.EsistenzaFileServer("/T1/JOB1.VKW")) << "names are compared without regard to case";
    EXPECT_FALSE(c.EsistenzaFileServer("/T1/JOB2.VKW"));
    EXPECT_FALSE(c.EsistenzaFileServer("/NONE/JOB1.VKW"));

    // localeDopo is checked after failures as well: a download that returns false must leave the
    // local file with its old contents.
    struct Caso {
        const char* nome;
        const char* server;
        const char* localePrima; // nullptr: no local file
        bool sost;
        bool esito;
        const char* localeDopo;
    };
    const Caso casi[] = {
        {"new local file", "/T1/JOB1.VKW", nullptr, false, true, "server job"},
        {"existing local file kept without Sost", "/T1/JOB1.VKW", "local", false, false, "local"},
        {"existing local file replaced with Sost", "/T1/JOB1.VKW", "local", true, true, "server job"},
        {"not listed: local file untouched even with Sost", "/T1/JOB9.VKW", "local", true, false, "local"},
    };
    for (const Caso& k : casi) {
        const fs::path f = locale.path() / "sub" / "JOB.VKW";
        // Removing the folder gives each row a clean start. In the first row it is not made again,
        // so the download must create "sub" itself.
        fs::remove_all(locale.path() / "sub");
        if (k.localePrima != nullptr)
            scrivi(f, k.localePrima);
        EXPECT_EQ(c.DownloadDalServer(k.server, f, k.sost), k.esito) << k.nome << ": " << c.UltimoErrore();
        EXPECT_EQ(leggi(f), k.localeDopo) << k.nome;
    }

    // Uploads, byte for byte, with and without replacing.
    std::string binario;
    // 7 and 256 have no common factor, so i * 7 % 256 runs through all 256 byte values, zero and
    // both line-end bytes included. A transfer in text mode, or one that stops at a zero byte,
    // would change the data.
    for (int i = 0; i < 70000; ++i)
        binario += static_cast<char>(i * 7 % 256);
    scrivi(locale.path() / "A.VKW", binario);
    EXPECT_TRUE(c.UploadAlServer(locale.path() / "A.VKW", "/T1/A.VKW", false));
    EXPECT_EQ(leggi(peer.root() / "T1" / "A.VKW"), binario);
    // Different contents under the same name: without replacing, the call fails and the server
    // keeps the first version.
    scrivi(locale.path() / "A.VKW", "newer");
    EXPECT_FALSE(c.UploadAlServer(locale.path() / "A.VKW", "/T1/A.VKW", false));
    EXPECT_EQ(leggi(peer.root() / "T1" / "A.VKW"), binario);
    EXPECT_TRUE(c.UploadAlServer(locale.path() / "A.VKW", "/T1/A.VKW", true));
    EXPECT_EQ(leggi(peer.root() / "T1" / "A.VKW"), "newer");
    // Permission to replace does not help when there is no local file to send.
    EXPECT_FALSE(c.UploadAlServer(locale.path() / "MISSING.VKW", "/T1/M.VKW", true));

    // Rename, delete, remove a folder; names with spaces travel as they are.
    EXPECT_TRUE(c.RinominaFileServer("/T1/A.VKW", "/T1/FIELD 2.VKW"));
    EXPECT_EQ(leggi(peer.root() / "T1" / "FIELD 2.VKW"), "newer");
    EXPECT_TRUE(c.DownloadDalServer("/T1/FIELD 2.VKW", locale.path() / "FIELD 2.VKW", false));
    EXPECT_TRUE(c.CancellaFileServer("/T1/FIELD 2.VKW"));
    EXPECT_FALSE(fs::exists(peer.root() / "T1" / "FIELD 2.VKW"));
    // Deleting a file that is gone already is reported as a failure.
    EXPECT_FALSE(c.CancellaFileServer("/T1/FIELD 2.VKW"));
    EXPECT_TRUE(c.CancellaDirectoryServer("/T1/KML"));
    EXPECT_FALSE(fs::exists(peer.root() / "T1" / "KML"));
    // A line break never reaches the control connection.
    EXPECT_FALSE(c.CancellaFileServer("/T1/B.DXF\r\nDELE /T1/JOB1.vkw"));
    EXPECT_TRUE(fs::exists(peer.root() / "T1" / "JOB1.vkw"));
    // No temporary file stays behind.
    for (const auto& e : fs::recursive_directory_iterator(locale.path()))
        EXPECT_EQ(e.path().filename().string().find(".part."), std::string::npos) << e.path();
    // The password never shows in the server's log.
    EXPECT_EQ(peer.log().find(peer.options().password), std::string::npos);
}

TEST_F(ConnServerTest, ATransferBrokenOffLeavesNoHalfFile)
{
    FtpPeerOptions o;
    // The server breaks off transfers of files whose names begin with this, so OK.VKW further down
    // goes through on the same server.
    o.dropPrefix = "BROKEN";
    FtpPeer peer(o);
    Cartella locale;
    scrivi(peer.root() / "BROKEN.VKW", std::string(200000, 'x'));
    TConnServer c(account(peer));
    const fs::path f = locale.path() / "BROKEN.VKW";
    EXPECT_FALSE(c.DownloadDalServer("/BROKEN.VKW", f, true));
    EXPECT_FALSE(fs::exists(f));
    scrivi(f, "old");
    EXPECT_FALSE(c.DownloadDalServer("/BROKEN.VKW", f, true));
    EXPECT_TRUE(leggi(f) == "old") << "the old file stays";
    // Only the old file is in the folder: the broken download left neither a temporary file nor a
    // backup.
    EXPECT_EQ(std::distance(fs::directory_iterator(locale.path()), fs::directory_iterator{}), 1);
    // The object stays usable: the next operation connects again.
    scrivi(peer.root() / "OK.VKW", "ok");
    EXPECT_TRUE(c.DownloadDalServer("/OK.VKW", locale.path() / "OK.VKW", false));
}

// An upload counts only whole: it goes under a temporary name, is renamed,
// and a listed name counts as sent unless the server's copy is a cut one
// (shorter, the start of the local file). A whole download shorter than the local file (or empty) keeps
// the local one aside under a backup name.
TEST_F(ConnServerTest, FilesCountOnlyWholeAndAShorterDownloadKeepsTheLocalFileAside)
{
    FtpPeer peer;
    Cartella locale;
    TConnServer c(account(peer));
    const fs::path job = locale.path() / "JOB1.VKW";
    // The length matters below: a server copy is judged by comparing its size, and for a shorter
    // one its contents, with these 9650 bytes.
    scrivi(job, std::string(9650, 'j'));
    scrivi(peer.root() / "T1" / "JOB1.VKW", "");                       // empty: not sent
    scrivi(peer.root() / "T1" / "job2.vkw", std::string(4000, 'j'));   // cut off: not sent
    scrivi(peer.root() / "T1" / "JOB3.VKW", std::string(9650, 'k'));   // as long: there
    scrivi(peer.root() / "T1" / "JOB5.VKW", "the office's own");       // another file: left alone
    // Read once, before the upload, and passed to the check for each name.
    std::vector<std::string> elenco;
    ASSERT_TRUE(c.DirectoryServerCorrente("/T1/", 0, elenco));
    const struct {
        const char* nome;
        bool intero;
    } casi[] = {{"JOB1.VKW", false}, {"JOB2.VKW", false}, {"JOB3.VKW", true}, {"JOB4.VKW", false},
                {"JOB5.VKW", true}};
    // JOB2 is found as "job2.vkw", and its 4000 bytes equal the start of the local file, so it is
    // a cut copy. JOB3 counts as there by its equal size although its bytes differ. JOB5 is
    // shorter but begins differently, so it is not a piece of this file and must not be taken for
    // a failed upload. JOB4 is not listed.
    for (const auto& caso : casi) {
        scrivi(locale.path() / caso.nome, std::string(9650, 'j'));
        EXPECT_EQ(c.CopiaCompletaSulServer(elenco, "/T1/", locale.path() / caso.nome), caso.intero) << caso.nome;
    }

    ASSERT_TRUE(c.UploadAlServer(job, "/T1/JOB1.VKW", true)) << c.UltimoErrore();
    EXPECT_EQ(leggi(peer.root() / "T1" / "JOB1.VKW"), std::string(9650, 'j'));
    EXPECT_FALSE(fs::exists(peer.root() / "T1" / ".JOB1.VKW.part"));
    // The temporary name must appear in the server's log, which shows that the file was sent under
    // it although nothing of it remains.
    EXPECT_GE(peer.count(".JOB1.VKW.part"), 1) << "sent aside first";
    EXPECT_EQ(c.DimensioneFileServer("/T1/JOB1.VKW"), std::optional<std::uintmax_t>(9650));

    // The sizes decide: 0 and 5 bytes arriving over 193 keep a backup, while 9 over 9 and 16 over
    // 4 replace the file without one.
    const struct {
        const char* server;
        std::size_t locale;
        bool copia;
    } scarichi[] = {{"", 193, true}, {"short", 193, true}, {"same size", 9, false}, {"longer than here", 4, false}};
    // Numbered names give each row its own file and backup, so one row's backup cannot satisfy the
    // check of another. The first, d0.dxf, is used again after the loop.
    int n = 0;
    for (const auto& d : scarichi) {
        const std::string nome = "d" + std::to_string(n++) + ".dxf";
        scrivi(peer.root() / "D" / nome, d.server);
        const fs::path qui = locale.path() / "D" / nome;
        scrivi(qui, std::string(d.locale, 'L'));
        ASSERT_TRUE(c.DownloadDalServer("/D/" + nome, qui, true)) << c.UltimoErrore();
        EXPECT_EQ(leggi(qui), d.server) << nome;
        EXPECT_EQ(fs::exists(qui.string() + ".bak"), d.copia) << nome;
        if (d.copia) {
            EXPECT_EQ(leggi(qui.string() + ".bak"), std::string(d.locale, 'L')) << nome;
        }
    }
    // A second shorter copy does not write over the first backup.
    scrivi(locale.path() / "D" / "d0.dxf", std::string(50, 'M'));
    // The server's d0.dxf is still empty, so the 50 bytes are set aside once more. ".bak" is
    // taken, and the new backup goes to ".bak1".
    ASSERT_TRUE(c.DownloadDalServer("/D/d0.dxf", locale.path() / "D" / "d0.dxf", true));
    EXPECT_EQ(leggi(locale.path() / "D" / "d0.dxf.bak"), std::string(193, 'L'));
    EXPECT_EQ(leggi(locale.path() / "D" / "d0.dxf.bak1"), std::string(50, 'M'));
}

TEST_F(ConnServerTest, AClosedPortOrAWrongPasswordGivesFalse)
{
    // A port nobody listens on.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address leaves the port at 0, which lets the system choose a free one. The number
    // is read back with getsockname, and once the socket is closed nothing listens there.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    const int chiusa = ntohs(a.sin_port);
    ::close(s);

    FtpPeer peer;
    Cartella locale;
    scrivi(locale.path() / "A.VKW", "a");
    platform::FtpAccount ac = account(peer);
    ac.port = chiusa;
    // Each operation is tried, not only the connection: with no server they must all return false
    // by themselves.
    TConnServer giu(ac);
    std::vector<std::string> nomi;
    EXPECT_FALSE(giu.ConnettiAlServer());
    EXPECT_FALSE(giu.DirectoryServerCorrente("/", 0, nomi));
    EXPECT_FALSE(giu.UploadAlServer(locale.path() / "A.VKW", "/A.VKW", true));
    EXPECT_FALSE(giu.DownloadDalServer("/A.VKW", locale.path() / "B.VKW", true));

    ac = account(peer);
    ac.password = "wrong";
    TConnServer rifiutato(ac);
    EXPECT_FALSE(rifiutato.ConnettiAlServer());
    // The error text may reach a screen or a log, so the password that was tried must not be in
    // it.
    EXPECT_EQ(rifiutato.UltimoErrore().find("wrong"), std::string::npos);
    // The account replaced on the same object.
    rifiutato.ImpostaAccount(account(peer));
    // There is no call to ConnettiAlServer in between: the upload has to connect by itself with
    // the new account, in spite of the refused login before.
    EXPECT_TRUE(rifiutato.UploadAlServer(locale.path() / "A.VKW", "/A.VKW", true));
}

TEST_F(ConnServerTest, TlsIsUsedWhenOfferedRequiredByTheSettingAndCertificatesAreChecked)
{
    // A server with TLS needs more than the plain one, so this is asked for separately from the
    // check in SetUp.
    if (!FtpPeer::available(true))
        GTEST_SKIP() << "python3-openssl is not installed";
    FtpPeerOptions o;
    o.tls = true;
    FtpPeer sicuro(o);
    FtpPeer chiaro;
    Cartella locale;
    scrivi(locale.path() / "A.VKW", "over tls");

    struct Caso {
        const char* nome;
        bool tls;      // the server offers TLS
        bool richiesto;
        bool conCA;    // the client trusts the server's certificate
        bool esito;
    };
    // Failure must not turn into a plain connection: a certificate that is not trusted stops the
    // transfer even where TLS is optional, and so does a missing offer where TLS is required. Only
    // a server without TLS and a setting that does not ask for it give a plain transfer.
    const Caso casi[] = {
        {"offered and trusted", true, false, true, true},
        {"offered, certificate not trusted", true, false, false, false},
        {"required and offered", true, true, true, true},
        {"not offered, plain allowed", false, false, false, true},
        {"not offered, required", false, true, false, false},
    };
    for (const Caso& k : casi) {
        FtpPeer& peer = k.tls ? sicuro : chiaro;
        platform::FtpAccount ac = account(peer);
        ac.tls = k.richiesto ? platform::FtpTls::Required : platform::FtpTls::WhenOffered;
        if (k.conCA)
            ac.caFile = sicuro.caFile(); // otherwise the system's store, which does not know it
        TConnServer c(ac);
        // Both servers are used by several rows, so the file of an earlier success must go, or the
        // check after the upload would find it.
        fs::remove(peer.root() / "A.VKW");
        EXPECT_EQ(c.UploadAlServer(locale.path() / "A.VKW", "/A.VKW", true), k.esito) << k.nome << ": " << c.UltimoErrore();
        EXPECT_EQ(fs::exists(peer.root() / "A.VKW"), k.esito) << k.nome;
    }
    // The TLS server saw the login protected.
    EXPECT_GT(sicuro.count("<- AUTH TLS"), 0);
}

TEST(ImpostazioniServer, AccountFromTheSettingsPasswordFromTheCredentialsFile)
{
    Cartella dir;
    // Nothing is stored in it yet, so the first reading has to fall back on the default password.
    ArchivioCredenziali cred(dir.path() / "VELKOR.CRED");
    IniFile ini;
    ini.writeString("ServerFTP", "Host", "127.0.0.1");
    ini.writeString("ServerFTP", "Porta", "2121");
    ini.writeString("ServerFTP", "Utente", "terminal");
    ini.writeString("ServerFTP", "RichiediTLS", "1");
    ini.writeString("ServerFTP", "Cartella", "/base");
    ini.writeString("ServerFTP", "CodiceUtente", " U2 ");

    // Values are put in order while they are read: "/base" gets its closing slash, so file names
    // can be appended directly, and " U2 " loses its blanks. The computer code was not set and
    // comes back empty.
    ImpostazioniServer s = LeggiImpostazioniServer(ini, cred);
    EXPECT_EQ(s.Account.host, "127.0.0.1");
    EXPECT_EQ(s.Account.port, 2121);
    EXPECT_EQ(s.Account.user, "terminal");
    EXPECT_EQ(s.Account.tls, platform::FtpTls::Required);
    EXPECT_EQ(s.NomeDirServer, "/base/");
    EXPECT_EQ(s.CodiceUtente, "U2");
    EXPECT_EQ(s.CodicePC, "");
    EXPECT_EQ(s.Account.password, kPasswordServerFtpPredefinita) << "the shipped default";

    ASSERT_TRUE(cred.Scrivi(kAmbitoCredenzialiImpostazioni, kNomeCredenzialiServerFtp, "per-terminal"));
    // Empty settings show the defaults: port 21, TLS when offered and the server's root folder.
    // The password is still found, because it is looked up in the credentials file and does not
    // depend on the settings.
    s = LeggiImpostazioniServer(IniFile{}, cred);
    EXPECT_EQ(s.Account.password, "per-terminal");
    EXPECT_EQ(s.Account.port, 21);
    EXPECT_EQ(s.Account.tls, platform::FtpTls::WhenOffered);
    EXPECT_EQ(s.NomeDirServer, "/");
}

} // namespace
} // namespace velkor
