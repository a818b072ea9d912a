// A second data server for the tests: proftpd (Debian's proftpd-core with
// mod_tls from proftpd-mod-crypto) on 127.0.0.1 with a temporary root, one
// virtual account, and on request FTPS with TLS 1.3 only and its default
// rule that a data connection must resume the control connection's TLS
// session (the rule that libcurl's own session handling does not meet
// after an upload), and a transfer rate limit (a slow server that can be
// killed mid-transfer). Started as a program, ended with the test.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "peers/ftp_peer.h"

namespace velkor::testpeers {

namespace fs = std::filesystem;

struct ProftpdOptions {
    std::string user = "velkor";
    std::string password = "s3cret;pw";
    bool tls = false;          // FTPS required, TLS 1.3, session reuse required
    long rateBytesPerSecond = 0; // 0: no limit
};

class ProftpdPeer {
public:
    static constexpr const char* kProgram = "/usr/sbin/proftpd";

    // proftpd and its TLS module are installed (scripts/packages.txt), and
    // for FTPS the certificate maker (python3-openssl).
    static bool available(bool tls = false)
    {
        std::error_code ec;
        return fs::exists(kProgram, ec) && (!tls || (fs::exists("/usr/lib/proftpd/mod_tls.so", ec) &&
                                                     FtpPeer::available(true)));
    }

    explicit ProftpdPeer(ProftpdOptions o = {}) : o_(std::move(o))
    {
        static std::atomic<int> n{0};
        dir_ = fs::temp_directory_path() /
               ("velkor_proftpd_" + std::to_string(::getpid()) + "_" + std::to_string(n.fetch_add(1)));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "root");
        if (o_.tls) {
            if (!run({FtpPeer::kPython, std::string(VELKOR_SOURCE_DIR) + "/tests/peers/ftp_server.py", "--make-cert",
                      dir_.string()}))
                throw std::runtime_error("no certificate for proftpd");
            ::chmod((dir_ / "key.pem").c_str(), 0600);
        }
        writeAccount();
        start();
    }
    ~ProftpdPeer()
    {
        stop();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    ProftpdPeer(const ProftpdPeer&) = delete;
    ProftpdPeer& operator=(const ProftpdPeer&) = delete;

    int port() const { return port_; }
    const ProftpdOptions& options() const { return o_; }
    // Changed options take effect at the next start.
    ProftpdOptions& options() { return o_; }
    fs::path root() const { return dir_ / "root"; }
    fs::path caFile() const { return dir_ / "cert.pem"; }
    // The server's and its TLS module's logs together.
    std::string log() const { return read(dir_ / "server.log") + read(dir_ / "tls.log"); }
    int count(const std::string& text) const
    {
        std::istringstream s(log());
        int k = 0;
        for (std::string line; std::getline(s, line);)
            k += line.find(text) != std::string::npos ? 1 : 0;
        return k;
    }

    // Kills the server and every session process (a server that dies: the
    // connections break off).
    void kill()
    {
        if (pid_ <= 0)
            return;
        // The sessions are children in the server's process group.
        ::kill(-pid_, SIGKILL);
        ::kill(pid_, SIGKILL);
        int st = 0;
        ::waitpid(pid_, &st, 0);
        pid_ = -1;
    }
    void stop()
    {
        if (pid_ <= 0)
            return;
        ::kill(-pid_, SIGTERM);
        ::kill(pid_, SIGTERM);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int st = 0;
        while (::waitpid(pid_, &st, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end) {
                kill();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        pid_ = -1;
    }

    // Starts it (again on the same port once it had one).
    void start()
    {
        for (int attempt = 0; attempt < 20 && pid_ <= 0; ++attempt) {
            if (port_ == 0 || attempt > 0) {
                if (attempt > 0 && keepPort_)
                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
                else
                    port_ = freePort();
            }
            writeConfig();
            std::vector<std::string> args = {kProgram, "-n", "-q", "-c", (dir_ / "proftpd.conf").string()};
            std::vector<char*> argv;
            for (std::string& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            posix_spawnattr_t at;
            posix_spawnattr_init(&at);
            posix_spawnattr_setflags(&at, POSIX_SPAWN_SETPGROUP);
            posix_spawnattr_setpgroup(&at, 0);
            posix_spawn_file_actions_t fa;
            posix_spawn_file_actions_init(&fa);
            posix_spawn_file_actions_addopen(&fa, 1, (dir_ / "stdout.log").c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                             0644);
            posix_spawn_file_actions_adddup2(&fa, 1, 2);
            if (posix_spawn(&pid_, kProgram, &fa, &at, argv.data(), environ) != 0)
                pid_ = -1;
            posix_spawn_file_actions_destroy(&fa);
            posix_spawnattr_destroy(&at);
            if (pid_ <= 0)
                break;
            if (waitListening())
                break;
            kill();
        }
        keepPort_ = true;
        if (pid_ <= 0)
            throw std::runtime_error("proftpd did not start: " + read(dir_ / "stdout.log"));
    }

private:
    static std::string read(const fs::path& f)
    {
        std::ifstream in(f);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    static bool run(std::vector<std::string> args, const fs::path& out = {})
    {
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        if (!out.empty())
            posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = -1;
        const bool spawned = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&fa);
        if (!spawned)
            return false;
        int st = 0;
        ::waitpid(pid, &st, 0);
        return WIFEXITED(st) && WEXITSTATUS(st) == 0;
    }

    static int freePort()
    {
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t l = sizeof a;
        int p = 0;
        if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &l) == 0)
            p = ntohs(a.sin_port);
        ::close(s);
        return p;
    }

    bool waitListening()
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            int st = 0;
            if (::waitpid(pid_, &st, WNOHANG) == pid_) {
                pid_ = -1;
                return false;
            }
            const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(static_cast<std::uint16_t>(port_));
            const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
            ::close(s);
            if (ok)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    void writeAccount()
    {
        // A virtual account owned by whoever runs the test; the password as
        // a SHA-512 crypt hash.
        if (!run({"openssl", "passwd", "-6", "-salt", "velkorpeer", o_.password}, dir_ / "hash"))
            throw std::runtime_error("no password hash for proftpd (openssl)");
        std::string hash = read(dir_ / "hash");
        while (!hash.empty() && (hash.back() == '\n' || hash.back() == '\r'))
            hash.pop_back();
        {
            std::ofstream f(dir_ / "passwd");
            f << o_.user << ":" << hash << ":" << ::getuid() << ":" << ::getgid() << "::" << root().string()
              << ":/bin/sh\n";
        }
        {
            std::ofstream f(dir_ / "group");
            f << "velkorpeer:x:" << ::getgid() << ":\n";
        }
        ::chmod((dir_ / "passwd").c_str(), 0600);
        ::chmod((dir_ / "group").c_str(), 0600);
    }

    void writeConfig()
    {
        const std::string d = dir_.string();
        std::ofstream f(dir_ / "proftpd.conf");
        f << "ServerType standalone\nDefaultServer on\nServerName \"velkor test\"\n"
          << "Port " << port_ << "\nDefaultAddress 127.0.0.1\nSocketBindTight on\nUseIPv6 off\n"
          << "RootLogin on\nRequireValidShell off\nDefaultRoot ~\nUseReverseDNS off\nWtmpLog off\n"
          << "AuthOrder mod_auth_file.c\nAuthUserFile " << d << "/passwd\nAuthGroupFile " << d << "/group\n"
          << "PidFile " << d << "/proftpd.pid\nScoreboardFile " << d << "/scoreboard\nDelayTable none\n"
          << "ServerLog " << d << "/server.log\nSystemLog " << d << "/server.log\nTransferLog none\n"
          << "MaxLoginAttempts 3\nAllowOverwrite on\nUmask 022\n"
          << "<Directory />\n  AllowOverwrite on\n</Directory>\n";
        if (o_.rateBytesPerSecond > 0) {
            const long kb = std::max(1L, o_.rateBytesPerSecond / 1024);
            f << "TransferRate RETR,STOR " << kb << "\n";
        }
        if (o_.tls)
            f << "ModulePath /usr/lib/proftpd\nLoadModule mod_tls.c\n<IfModule mod_tls.c>\nTLSEngine on\n"
              << "TLSLog " << d << "/tls.log\nTLSProtocol TLSv1.3\nTLSRequired on\nTLSVerifyClient off\n"
              << "TLSRSACertificateFile " << d << "/cert.pem\nTLSRSACertificateKeyFile " << d << "/key.pem\n"
              << "</IfModule>\n";
    }

    ProftpdOptions o_;
    fs::path dir_;
    pid_t pid_ = -1;
    int port_ = 0;
    bool keepPort_ = false;
};

} // namespace velkor::testpeers
