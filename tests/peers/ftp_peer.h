// The data server for the tests: pyftpdlib (tests/peers/ftp_server.py) on
// 127.0.0.1 with a temporary root, started as a program and ended with the
// test. It can be stopped and started again on the same port (a server that
// goes away mid-run), serve FTPS with a self-signed certificate, keep a
// folder read-only and break off retrievals of chosen files. Its log holds
// one line per connection, login and command.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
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

extern char** environ;

namespace velkor::testpeers {

struct FtpPeerOptions {
    std::string user = "velkor";
    std::string password = "s3cret;pw";
    bool tls = false;
    std::vector<std::string> readOnly; // folders under the root
    std::string dropPrefix;            // retrievals of files named so break off
};

class FtpPeer {
public:
    static constexpr const char* kPython = "/usr/bin/python3";

    // True when pyftpdlib (and, for FTPS, python3-openssl) is installed.
    static bool available(bool tls = false)
    {
        std::string prog = std::string("import pyftpdlib") + (tls ? ", OpenSSL" : "");
        return run({kPython, "-c", prog});
    }

    explicit FtpPeer(FtpPeerOptions o = {}) : o_(std::move(o))
    {
        static std::atomic<int> n{0};
        dir_ = std::filesystem::temp_directory_path() /
               ("velkor_ftp_" + std::to_string(::getpid()) + "_" + std::to_string(n.fetch_add(1)));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "root");
        if (o_.tls && !run({kPython, script(), "--make-cert", dir_.string()}))
            throw std::runtime_error("no certificate for the FTP peer");
        start();
    }
    ~FtpPeer()
    {
        stop();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    FtpPeer(const FtpPeer&) = delete;
    FtpPeer& operator=(const FtpPeer&) = delete;

    int port() const { return port_; }
    const FtpPeerOptions& options() const { return o_; }
    std::filesystem::path root() const { return dir_ / "root"; }
    std::filesystem::path caFile() const { return dir_ / "cert.pem"; }

    std::string log() const
    {
        std::ifstream f(dir_ / "server.log");
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    // How many lines of the log hold `text`.
    int count(const std::string& text) const
    {
        std::istringstream s(log());
        int n = 0;
        for (std::string line; std::getline(s, line);)
            n += line.find(text) != std::string::npos ? 1 : 0;
        return n;
    }

    // Ends the server (its port closes: connections are refused).
    void stop()
    {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGTERM);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int st = 0;
        while (::waitpid(pid_, &st, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &st, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        pid_ = -1;
    }

    // Starts it (again, on the same port once it had one).
    void start()
    {
        std::vector<std::string> args = {kPython, script(), root().string(), std::to_string(port_), o_.user,
                                          o_.password, (dir_ / "server.log").string()};
        if (o_.tls) {
            args.push_back("--tls");
            args.push_back((dir_ / "cert.pem").string());
            args.push_back((dir_ / "key.pem").string());
        }
        for (const std::string& r : o_.readOnly) {
            args.push_back("--readonly");
            args.push_back(r);
        }
        if (!o_.dropPrefix.empty()) {
            args.push_back("--drop");
            args.push_back(o_.dropPrefix);
        }
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        // The same port may still be in TIME_WAIT after a stop: a few tries.
        for (int attempt = 0; attempt < 20 && pid_ <= 0; ++attempt) {
            int out[2];
            if (::pipe2(out, O_CLOEXEC) != 0)
                throw std::runtime_error("pipe");
            posix_spawn_file_actions_t fa;
            posix_spawn_file_actions_init(&fa);
            posix_spawn_file_actions_adddup2(&fa, out[1], 1);
            const bool spawned = posix_spawn(&pid_, kPython, &fa, nullptr, argv.data(), environ) == 0;
            posix_spawn_file_actions_destroy(&fa);
            ::close(out[1]); // a server that dies gives end-of-file at once
            const std::string line = spawned ? readLine(out[0], std::chrono::seconds(20)) : std::string();
            ::close(out[0]);
            if (!spawned) {
                pid_ = -1;
                break;
            }
            if (line.rfind("PORT ", 0) == 0) {
                port_ = std::stoi(line.substr(5));
                break;
            }
            int st = 0;
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &st, 0);
            pid_ = -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        if (pid_ <= 0)
            throw std::runtime_error("the FTP peer did not start");
    }

private:
    static std::string script() { return std::string(VELKOR_SOURCE_DIR) + "/tests/peers/ftp_server.py"; }

    static bool run(std::vector<std::string> args)
    {
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        const bool spawned = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&fa);
        if (!spawned)
            return false;
        int st = 0;
        ::waitpid(pid, &st, 0);
        return WIFEXITED(st) && WEXITSTATUS(st) == 0;
    }

    static std::string readLine(int fd, std::chrono::seconds limit)
    {
        std::string line;
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            char c = 0;
            if (::read(fd, &c, 1) != 1)
                break;
            if (c == '\n')
                return line;
            line += c;
        }
        return line;
    }

    FtpPeerOptions o_;
    std::filesystem::path dir_;
    pid_t pid_ = -1;
    int port_ = 0;
};

} // namespace velkor::testpeers
