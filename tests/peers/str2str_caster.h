// RTKLIB's str2str as a real NTRIP caster on this machine:
//   str2str -in tcpsvr://:P1 -out ntripc://user:pass@:P2/MOUNT -b 1
// The test is the correction source on P1: what it writes there is what
// the caster streams to its NTRIP clients on P2, and with "-b 1" what the
// clients send the caster (their GGA) comes back on P1. Ports are picked
// free on this machine; the caster can be stopped and started again on the
// same ports. The program's output goes to /dev/null.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace velkor::testpeers {

class Str2StrCaster {
public:
    static constexpr const char* kProgramma = "/usr/bin/str2str";
    static bool disponibile() { return ::access(kProgramma, X_OK) == 0; }

    Str2StrCaster(std::string utente, std::string password, std::string mount)
        : utente_(std::move(utente)), password_(std::move(password)), mount_(std::move(mount)),
          portaSorgente_(portaLibera()), portaNtrip_(portaLibera())
    {
        // A port found free may be taken by another test before the caster
        // binds it: then new ports.
        for (int i = 0; i < 3 && !avvia(); ++i) {
            ferma();
            portaSorgente_ = portaLibera();
            portaNtrip_ = portaLibera();
        }
    }
    ~Str2StrCaster()
    {
        chiudiSorgente();
        ferma();
    }
    Str2StrCaster(const Str2StrCaster&) = delete;
    Str2StrCaster& operator=(const Str2StrCaster&) = delete;

    int portaNtrip() const { return portaNtrip_; }
    int portaSorgente() const { return portaSorgente_; }

    // Starts the caster and waits until both ports accept (false when they
    // did not within 10 s).
    bool avvia()
    {
        if (pid_ > 0)
            return true;
        const std::string in = "tcpsvr://:" + std::to_string(portaSorgente_);
        const std::string out =
            "ntripc://" + utente_ + ":" + password_ + "@:" + std::to_string(portaNtrip_) + "/" + mount_;
        std::vector<std::string> args{kProgramma, "-in", in, "-out", out, "-b", "1"};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        const int rc = posix_spawn(&pid_, kProgramma, &fa, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        if (rc != 0) {
            pid_ = -1;
            return false;
        }
        const auto fine = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < fine) {
            if (accetta(portaNtrip_) && collegaSorgente())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    void ferma()
    {
        chiudiSorgente();
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGTERM);
        const auto fine = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        int stato = 0;
        while (::waitpid(pid_, &stato, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > fine) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &stato, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        pid_ = -1;
    }

    // Writes correction bytes into the caster (connecting its source side
    // first when needed). False when they could not be written.
    bool scrivi(std::string_view dati)
    {
        std::lock_guard lock(sorgenteM_);
        if (sorgente_ < 0 && !collegaSorgente())
            return false;
        std::size_t fatto = 0;
        while (fatto < dati.size()) {
            const ssize_t n = ::send(sorgente_, dati.data() + fatto, dati.size() - fatto, MSG_NOSIGNAL);
            if (n <= 0) {
                chiudiSorgente();
                return false;
            }
            fatto += static_cast<std::size_t>(n);
        }
        return true;
    }

    // What came back on the source side so far (the clients' uploads).
    const std::string& ritorno()
    {
        if (sorgente_ >= 0) {
            char buf[4096];
            for (;;) {
                pollfd p{sorgente_, POLLIN, 0};
                if (::poll(&p, 1, 0) <= 0)
                    break;
                const ssize_t n = ::recv(sorgente_, buf, sizeof buf, 0);
                if (n <= 0) {
                    chiudiSorgente();
                    break;
                }
                ritorno_.append(buf, static_cast<std::size_t>(n));
            }
        }
        return ritorno_;
    }

private:
    static int portaLibera()
    {
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
        ::close(s);
        return ntohs(a.sin_port);
    }

    static int collega(int porta)
    {
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<std::uint16_t>(porta));
        if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(s);
            return -1;
        }
        return s;
    }

    static bool accetta(int porta)
    {
        const int s = collega(porta);
        if (s < 0)
            return false;
        ::close(s);
        return true;
    }

    bool collegaSorgente()
    {
        std::lock_guard lock(sorgenteM_);
        chiudiSorgente();
        sorgente_ = collega(portaSorgente_);
        return sorgente_ >= 0;
    }

    // The source socket is written by a test's thread while the test may
    // stop the caster: one lock (taken again by the calls inside scrivi).
    void chiudiSorgente()
    {
        std::lock_guard lock(sorgenteM_);
        if (sorgente_ >= 0)
            ::close(sorgente_);
        sorgente_ = -1;
    }

    std::recursive_mutex sorgenteM_;
    std::string utente_, password_, mount_;
    int portaSorgente_;
    int portaNtrip_;
    pid_t pid_ = -1;
    int sorgente_ = -1;
    std::string ritorno_;
};

} // namespace velkor::testpeers
