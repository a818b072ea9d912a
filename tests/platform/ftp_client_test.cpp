// labels: network ftp serverloss
//
// The FTP client against real servers that are stricter than the tests'
// pyftpdlib: proftpd and vsftpd with FTPS over TLS 1.3 and their default
// rule that every data connection resumes the control connection's TLS
// session. Listings,
// uploads one after the other and retrievals on one connection, bytes equal
// and no data connection refused; a refused login says the server's reply
// and never the password; a transfer in progress ends when the program
// stops it. The server's reply lines read as they come.

#include "platform/ftp_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "peers/proftpd_peer.h"
#include "peers/vsftpd_peer.h"
#include "platform/file_system.h"

namespace velkor::platform {
namespace {

namespace fs = std::filesystem;
using testpeers::ProftpdOptions;
using testpeers::ProftpdPeer;

std::string bytes(std::size_t n, unsigned seed)
{
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 131 + seed * 7 + (i >> 9)) & 0xff);
    return s;
}

FtpAccount account(const ProftpdPeer& peer)
{
    FtpAccount a;
    a.host = "127.0.0.1";
    a.port = peer.port();
    a.user = peer.options().user;
    a.password = peer.options().password;
    a.tls = peer.options().tls ? FtpTls::Required : FtpTls::WhenOffered;
    if (peer.options().tls)
        a.caFile = peer.caFile();
    a.connectTimeout = std::chrono::milliseconds(5000);
    a.stallTimeout = std::chrono::milliseconds(10000);
    return a;
}

struct Temp {
    fs::path dir;
    Temp()
    {
        static std::atomic<int> n{0};
        dir = fs::temp_directory_path() / ("velkor_ftpc_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~Temp()
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

void write(const fs::path& p, const std::string& s)
{
    std::ofstream(p, std::ios::binary) << s;
}

TEST(FtpClientReply, TheLastCompleteReplyOfTheLines)
{
    const struct {
        const char* lines;
        int code;
        const char* text;
    } cases[] = {
        {"", 0, ""},
        {"220 ready\r\n331 password please\r\n530 Login incorrect.\r\n", 530, "530 Login incorrect."},
        {"230-Welcome\r\n230-more\r\n230 User logged in\r\n", 230, "230 User logged in"},
        {"425 Unable to build data connection: Operation not permitted\n", 425,
         "425 Unable to build data connection: Operation not permitted"},
        {"522 SSL connection failed: session reuse required\r\n", 522,
         "522 SSL connection failed: session reuse required"},
        {"230-Welcome\r\n", 0, ""},            // a reply not ended yet
        {"Content-Length: 12\r\n", 0, ""},     // not a reply
        {"99 too short\r\n600 no class\r\n", 0, ""},
        {"550\r\n", 550, "550"},
        {"550 a\x01" "b\r\n", 550, "550 a b"}, // no control characters in a log
    };
    for (const auto& c : cases) {
        const FtpReply r = parseFtpLastReply(c.lines);
        EXPECT_EQ(r.code, c.code) << c.lines;
        EXPECT_EQ(r.text, c.text) << c.lines;
    }
    EXPECT_EQ(parseFtpNameList("a\r\nb c\n\r\n\nD.VKW"), (std::vector<std::string>{"a", "b c", "D.VKW"}));
}

TEST(FtpClientProftpd, FtpsWithSessionReuseRequiredListsStoresAndRetrievesWholeFiles)
{
    if (!ProftpdPeer::available(true))
        GTEST_SKIP() << "proftpd with mod_tls is not installed (scripts/packages.txt: proftpd-core, proftpd-mod-crypto)";
    ProftpdOptions o;
    o.tls = true;
    ProftpdPeer peer(o);
    Temp t;
    FtpClient ftp(account(peer));
    ASSERT_TRUE(ftp.makeFolder("/T1")) << ftp.lastError();
    std::vector<std::string> names;
    ASSERT_TRUE(ftp.listNames("/T1/", names)) << ftp.lastError() << peer.log();
    // Uploads one after the other (each spends the session's ticket), a
    // listing and a retrieval between them, on one client.
    const std::vector<std::pair<std::string, std::size_t>> files = {
        {"JOB1.VKW", 9650}, {"JOB2.VKW", 0}, {"with space.dxf", 200000}, {"JOB3.VKW", 193}};
    for (const auto& [name, size] : files) {
        write(t.dir / name, bytes(size, static_cast<unsigned>(name.size())));
        ASSERT_TRUE(ftp.upload(t.dir / name, "/T1/" + name)) << name << ": " << ftp.lastError() << peer.log();
        std::uint64_t n = 0;
        ASSERT_TRUE(ftp.size("/T1/" + name, n)) << ftp.lastError();
        EXPECT_EQ(n, size) << name;
    }
    ASSERT_TRUE(ftp.listNames("/T1/", names)) << ftp.lastError();
    EXPECT_EQ(names.size(), files.size());
    for (const auto& [name, size] : files) {
        EXPECT_EQ(readFileBytes(peer.root() / "T1" / name), readFileBytes(t.dir / name)) << name;
        ASSERT_TRUE(ftp.download("/T1/" + name, t.dir / ("back_" + name), true)) << ftp.lastError();
        EXPECT_EQ(readFileBytes(t.dir / ("back_" + name)), readFileBytes(t.dir / name)) << name;
        ASSERT_TRUE(ftp.upload(t.dir / name, "/T1/again_" + name)) << ftp.lastError();
    }
    // Every data connection resumed the control connection's session: none
    // was refused and tried again.
    EXPECT_EQ(peer.count("did not reuse"), 0) << peer.log();
    EXPECT_GT(peer.count("client reused"), 8);
}

TEST(FtpClientVsftpd, FtpsWithSessionReuseRequiredStoresAndRetrievesWholeFiles)
{
    if (!testpeers::VsftpdPeer::available(true))
        GTEST_SKIP() << "vsftpd is not there (scripts/setup.sh unpacks it into /opt/velkor-peers/vsftpd)";
    testpeers::VsftpdPeer peer(true);
    Temp t;
    FtpAccount a;
    a.host = "127.0.0.1";
    a.port = peer.port();
    a.user = "anonymous";
    a.password = "terminal";
    a.tls = FtpTls::Required;
    a.caFile = peer.caFile();
    a.connectTimeout = std::chrono::milliseconds(5000);
    a.stallTimeout = std::chrono::milliseconds(10000);
    FtpClient ftp(a);
    const std::vector<std::pair<std::string, std::size_t>> files = {
        {"JOB1.VKW", 9650}, {"JOB2.VKW", 1}, {"c.dxf", 200000}, {"JOB3.VKW", 193}};
    for (const auto& [name, size] : files) {
        write(t.dir / name, bytes(size, static_cast<unsigned>(name.size())));
        ASSERT_TRUE(ftp.upload(t.dir / name, peer.workPath() + name)) << name << ": " << ftp.lastError() << peer.log();
    }
    std::vector<std::string> names;
    ASSERT_TRUE(ftp.listNames(peer.workPath(), names)) << ftp.lastError();
    EXPECT_EQ(names.size(), files.size());
    for (const auto& [name, size] : files) {
        EXPECT_EQ(readFileBytes(peer.work() / name), readFileBytes(t.dir / name)) << name;
        ASSERT_TRUE(ftp.download(peer.workPath() + name, t.dir / ("back_" + name), true)) << ftp.lastError();
        EXPECT_EQ(readFileBytes(t.dir / ("back_" + name)), readFileBytes(t.dir / name)) << name;
        ASSERT_TRUE(ftp.upload(t.dir / name, peer.workPath() + "again_" + name)) << ftp.lastError();
        std::uint64_t n = 0;
        ASSERT_TRUE(ftp.size(peer.workPath() + "again_" + name, n)) << ftp.lastError();
        EXPECT_EQ(n, size);
    }
    // No data connection was refused for want of the session's reuse (its
    // breaking off of TLS 1.3 uploads is met by the TLS 1.2 fallback).
    EXPECT_EQ(peer.count("session reuse required"), 0) << peer.log();
}

TEST(FtpClientProftpd, ARefusedLoginSaysTheRepliesCodeAndNeverThePassword)
{
    if (!ProftpdPeer::available(false))
        GTEST_SKIP() << "proftpd is not installed (scripts/packages.txt: proftpd-core)";
    ProftpdPeer peer;
    FtpAccount a = account(peer);
    a.password = "wrong;Secret#1";
    FtpClient ftp(a);
    std::vector<std::string> names;
    EXPECT_FALSE(ftp.listNames("/", names));
    EXPECT_EQ(ftp.lastReplyCode(), 530);
    EXPECT_NE(ftp.lastError().find("530"), std::string::npos) << ftp.lastError();
    EXPECT_EQ(ftp.lastError().find("wrong;Secret#1"), std::string::npos);
}

TEST(FtpClientProftpd, AStopEndsATransferInProgressWithoutWaitingForTheServer)
{
    if (!ProftpdPeer::available(false))
        GTEST_SKIP() << "proftpd is not installed (scripts/packages.txt: proftpd-core)";
    ProftpdOptions o;
    o.rateBytesPerSecond = 64 * 1024; // 2 MB would take half a minute
    ProftpdPeer peer(o);
    Temp t;
    write(t.dir / "big.dxf", bytes(2000000, 3));
    std::atomic<bool> stop{false};
    FtpAccount a = account(peer);
    a.abort = &stop;
    // A server busy with the cut transfer answers QUIT late: the closing
    // connection must not wait for it (nor for these time-outs).
    a.stallTimeout = std::chrono::milliseconds(120000);
    auto ftp = std::make_unique<FtpClient>(a);
    std::atomic<bool> done{false};
    bool ok = true;
    std::string error;
    std::vector<std::string> names;
    bool listed = true;
    std::thread upload([&] {
        ok = ftp->upload(t.dir / "big.dxf", "/big.dxf");
        error = ftp->lastError();
        // A stopped client makes no new call.
        listed = ftp->listNames("/", names);
        ftp.reset();
        done = true;
    });
    // Once part of it is on the server, the program stops.
    for (int i = 0; i < 400 && !done; ++i) {
        std::error_code ec;
        if (fs::file_size(peer.root() / "big.dxf", ec) > 0 && !ec)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    stop = true;
    ftpStopTransfers(stop);
    // Far less than the server's pace or the time-outs would take.
    for (int i = 0; i < 600 && !done; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    EXPECT_TRUE(done) << "the stopped client still waits for the server";
    upload.join();
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, "stopped");
    EXPECT_FALSE(listed);
}

} // namespace
} // namespace velkor::platform
