// A third data server for the tests: vsftpd (Debian's package, run as the
// user that starts it, anonymous account with uploads allowed) on
// 127.0.0.1 with a temporary root, optionally FTPS required with its
// default rule that a data connection must resume the control connection's
// TLS session ("522 SSL connection failed: session reuse required").
// vsftpd and proftpd cannot both be installed as Debian packages: when
// /usr/sbin/vsftpd is not there, the program unpacked from its package by
// scripts/setup.sh (/opt/velkor-peers/vsftpd) is used.
//
// Run as the user that starts it, vsftpd does not shut the session into
// its root: server paths are this machine's paths. The tests work in the
// writable folder work() (server path workPath()).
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

// Runs a real vsftpd process for as long as the object lives, with its files in a private
// temporary directory. The constructor lays out that directory, has a certificate made when TLS is
// wanted, then tries to start the server until one attempt leaves a live pid. Each attempt picks a
// port and rewrites the configuration, so the port is settled only once construction ends. Tests
// then read what the server did from its log file, and the destructor kills the process before it
// deletes the directory.
class VsftpdPeer {
public:
    // The installed package wins over the unpacked one; an empty path means neither exists. The
    // error_code overload makes an unreadable path count as absent instead of throwing.
    static std::filesystem::path program()
    {
        std::error_code ec;
        for (const char* p : {"/usr/sbin/vsftpd", "/opt/velkor-peers/vsftpd/usr/sbin/vsftpd"})
            if (std::filesystem::exists(p, ec))
                return p;
        return {};
    }
    // TLS also needs what FtpPeer needs, because the constructor makes the certificate with its
    // Python interpreter.
    static bool available(bool tls = false) { return !program().empty() && (!tls || FtpPeer::available(true)); }

    explicit VsftpdPeer(bool tls) : tls_(tls)
    {
        // The pid separates test processes and the counter separates peers within one: process
        // 1234 gets velkor_vsftpd_1234_0, then velkor_vsftpd_1234_1.
        static std::atomic<int> n{0};
        dir_ = std::filesystem::temp_directory_path() /
               ("velkor_vsftpd_" + std::to_string(::getpid()) + "_" + std::to_string(n.fetch_add(1)));
        std::filesystem::remove_all(dir_);
        // The root ends up read-only (0555), so uploads belong in "w", which is open to writing.
        std::filesystem::create_directories(dir_ / "root" / "w");
        std::filesystem::create_directories(dir_ / "empty");
        ::chmod((dir_ / "root").c_str(), 0555);
        ::chmod((dir_ / "root" / "w").c_str(), 0777);
        ::chmod((dir_ / "empty").c_str(), 0555);
        if (tls_) {
            std::vector<std::string> args = {FtpPeer::kPython,
                                             std::string(VELKOR_SOURCE_DIR) + "/tests/peers/ftp_server.py",
                                             "--make-cert", dir_.string()};
            std::vector<char*> argv;
            for (std::string& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            pid_t pid = -1;
            int st = 0;
            // The order matters: waitpid runs only after a successful spawn, and st is read only
            // once the child has been reaped.
            if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0 ||
                ::waitpid(pid, &st, 0) != pid || !WIFEXITED(st) || WEXITSTATUS(st) != 0)
                throw std::runtime_error("no certificate for vsftpd");
            ::chmod((dir_ / "key.pem").c_str(), 0600);
        }
        // A failed start() leaves pid_ at -1, which keeps the loop going; the next attempt takes a
        // fresh port in case another process grabbed the last one.
        for (int attempt = 0; attempt < 20 && pid_ <= 0; ++attempt)
            start();
        if (pid_ <= 0)
            throw std::runtime_error("vsftpd did not start");
    }
    ~VsftpdPeer()
    {
        // The guard is essential: kill with -1 would signal every process this user may signal.
        // The negative pid reaches the whole process group, including session processes vsftpd has
        // forked.
        if (pid_ > 0) {
            ::kill(-pid_, SIGKILL);
            ::kill(pid_, SIGKILL);
            int st = 0;
            ::waitpid(pid_, &st, 0);
        }
        std::error_code ec;
        // Without write permission on "root" an ordinary user could not remove "w" from it, and
        // the directory would stay behind.
        std::filesystem::permissions(dir_ / "root", std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(dir_, ec);
    }
    VsftpdPeer(const VsftpdPeer&) = delete;
    VsftpdPeer& operator=(const VsftpdPeer&) = delete;

    int port() const { return port_; }
    bool tls() const { return tls_; }
    // Where the tests work, and its server path ("/tmp/.../w/").
    std::filesystem::path work() const { return dir_ / "root" / "w"; }
    std::string workPath() const { return work().string() + "/"; }
    // The same certificate the configuration hands to vsftpd, so it is meaningful only with TLS
    // on.
    std::filesystem::path caFile() const { return dir_ / "cert.pem"; }
    // Reads the file afresh on each call; a log that does not exist yet gives an empty string.
    std::string log() const
    {
        std::ifstream f(dir_ / "vsftpd.log");
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    // Counts matching lines, not occurrences: a line holding the text twice adds 1.
    int count(const std::string& text) const
    {
        std::istringstream s(log());
        int k = 0;
        for (std::string line; std::getline(s, line);)
            k += line.find(text) != std::string::npos ? 1 : 0;
        return k;
    }

private:
    void start()
    {
        {
            // Port 0 in the zeroed address lets the kernel choose a free port, which getsockname
            // reads back; closing the socket frees it for vsftpd.
            const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t l = sizeof a;
            if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &l) == 0)
                port_ = ntohs(a.sin_port);
            ::close(s);
        }
        const std::string d = dir_.string();
        {
            std::ofstream f(dir_ / "vsftpd.conf");
            // background=NO keeps the listener in the spawned process, so pid_ stays valid for
            // waitpid and kill. log_ftp_protocol puts commands and replies in the log that count()
            // searches.
            f << "listen=YES\nlisten_address=127.0.0.1\nlisten_port=" << port_ << "\nbackground=NO\n"
              << "run_as_launching_user=YES\nanonymous_enable=YES\nlocal_enable=NO\nwrite_enable=YES\n"
              << "anon_upload_enable=YES\nanon_mkdir_write_enable=YES\nanon_other_write_enable=YES\n"
              << "anon_umask=022\nno_anon_password=YES\nanon_root=" << d << "/root\n"
              << "secure_chroot_dir=" << d << "/empty\nseccomp_sandbox=NO\npasv_address=127.0.0.1\n"
              << "vsftpd_log_file=" << d << "/vsftpd.log\nxferlog_enable=YES\ndual_log_enable=YES\n"
              << "log_ftp_protocol=YES\n";
            // require_ssl_reuse is not set, which leaves the session reuse rule on.
            if (tls_)
                f << "ssl_enable=YES\nallow_anon_ssl=YES\nforce_anon_logins_ssl=YES\nforce_anon_data_ssl=YES\n"
                  << "rsa_cert_file=" << d << "/cert.pem\nrsa_private_key_file=" << d << "/key.pem\n";
        }
        ::chmod((dir_ / "vsftpd.conf").c_str(), 0600);
        const std::string prog = program().string();
        std::vector<std::string> args = {prog, d + "/vsftpd.conf"};
        // argv points into the strings of args, so args must stay unchanged until the spawn.
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawnattr_t at;
        posix_spawnattr_init(&at);
        // Group 0 makes the child leader of a new group numbered by its own pid, which the
        // destructor's group kill relies on.
        posix_spawnattr_setflags(&at, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&at, 0);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, (dir_ / "stdout.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2(&fa, 1, 2);
        if (posix_spawn(&pid_, prog.c_str(), &fa, &at, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        posix_spawnattr_destroy(&at);
        if (pid_ <= 0)
            return;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            int st = 0;
            // An early exit, for example on a taken port, is reaped here and pid_ is reset, so
            // nobody later signals a recycled pid.
            if (::waitpid(pid_, &st, WNOHANG) == pid_) {
                pid_ = -1;
                return;
            }
            const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(static_cast<std::uint16_t>(port_));
            const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
            ::close(s);
            // An accepted connection means the server is listening; pid_ stays positive and ends
            // the constructor's loop.
            if (ok)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::kill(pid_, SIGKILL);
        int st = 0;
        ::waitpid(pid_, &st, 0);
        pid_ = -1;
    }

    bool tls_ = false;
    std::filesystem::path dir_;
    // Positive only while a started server has not been reaped.
    pid_t pid_ = -1;
    int port_ = 0;
};

} // namespace velkor::testpeers
