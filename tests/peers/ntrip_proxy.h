// A recording proxy between an NTRIP client and a real caster (str2str) on
// 127.0.0.1, for the link faults. Each connection is played in the mode set
// when the client connects:
//  - Passa: every byte both ways, unchanged;
//  - Stallo: the caster's answer line, then nothing more (the connection
//    stays open, the caster's stream is read and thrown away);
//  - Goccia: the answer line, then one zero byte every `intervallo` in place
//    of the corrections;
//  - Corrompi: the corrections with noise before every piece and one byte
//    changed in every third piece;
//  - Rifiuta: the caster is not asked; "HTTP/1.0 401 Unauthorized" and close.
// It counts the connections and records, per connection, the mode played.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <list>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace velkor::testpeers {

class ProxyNtrip {
public:
    enum class Modo { Passa, Stallo, Goccia, Corrompi, Rifiuta };

    explicit ProxyNtrip(int portaCaster, std::chrono::milliseconds intervallo = std::chrono::milliseconds(500))
        : portaCaster_(portaCaster), intervallo_(intervallo)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0)
            throw std::runtime_error("socket");
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 16) != 0)
            throw std::runtime_error("bind/listen");
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        porta_ = ntohs(a.sin_port);
        thread_ = std::jthread([this](std::stop_token st) { accetta(st); });
    }
    ~ProxyNtrip()
    {
        thread_.request_stop();
        if (thread_.joinable())
            thread_.join();
        std::list<std::jthread> c;
        {
            std::lock_guard lock(m_);
            c.swap(connessioni_);
        }
        for (auto& t : c)
            t.request_stop();
        c.clear(); // joins
        ::close(fd_);
    }
    ProxyNtrip(const ProxyNtrip&) = delete;
    ProxyNtrip& operator=(const ProxyNtrip&) = delete;

    int porta() const { return porta_; }
    void imposta(Modo m) { modo_.store(m); }
    // The connections so far and the mode each was played in.
    std::vector<Modo> connessioni() const
    {
        std::lock_guard lock(m_);
        return modi_;
    }
    // Ends every open connection (the next ones are played as set).
    void chiudiTutte()
    {
        std::list<std::jthread> c;
        {
            std::lock_guard lock(m_);
            c.swap(connessioni_);
        }
        for (auto& t : c)
            t.request_stop();
    }

private:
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

    static bool invia(int c, const std::string& dati)
    {
        std::size_t fatto = 0;
        while (fatto < dati.size()) {
            const ssize_t n = ::send(c, dati.data() + fatto, dati.size() - fatto, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            fatto += static_cast<std::size_t>(n);
        }
        return true;
    }

    // What is there on `c` within `ms`: false when it closed.
    static bool leggi(int c, std::string& dove, int ms)
    {
        pollfd p{c, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0)
            return true;
        char buf[4096];
        const ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0)
            return false;
        dove.append(buf, static_cast<std::size_t>(n));
        return true;
    }

    void accetta(std::stop_token st)
    {
        while (!st.stop_requested()) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0)
                continue;
            const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0)
                continue;
            const Modo m = modo_.load();
            std::lock_guard lock(m_);
            modi_.push_back(m);
            connessioni_.emplace_back([this, c, m](std::stop_token s) {
                servi(s, c, m);
                ::close(c);
            });
        }
    }

    void servi(std::stop_token st, int c, Modo modo)
    {
        if (modo == Modo::Rifiuta) {
            std::string req;
            for (int i = 0; i < 200 && req.find("\r\n\r\n") == std::string::npos; ++i)
                if (st.stop_requested() || !leggi(c, req, 10))
                    return;
            invia(c, "HTTP/1.0 401 Unauthorized\r\n\r\n");
            return;
        }
        const int u = collega(portaCaster_);
        if (u < 0)
            return; // the caster is down: the client sees the connection close
        bool intestazione = false; // the caster's answer line went through
        std::uint32_t caso = 12345;
        int pezzi = 0;
        auto prossimaGoccia = std::chrono::steady_clock::now();
        while (!st.stop_requested()) {
            std::string su, giu;
            if (!leggi(c, su, 5))
                break;
            if (!su.empty() && !invia(u, su))
                break;
            if (!leggi(u, giu, 5))
                break;
            if (!intestazione && !giu.empty()) {
                // The answer line comes first and alone from str2str.
                intestazione = true;
                const auto fine = giu.find("\r\n");
                const std::size_t n = fine == std::string::npos ? giu.size() : fine + 2;
                if (!invia(c, giu.substr(0, n)))
                    break;
                giu.erase(0, n);
            }
            if (!intestazione || giu.empty()) {
                if (modo == Modo::Goccia && intestazione && std::chrono::steady_clock::now() >= prossimaGoccia) {
                    if (!invia(c, std::string(1, '\0')))
                        break;
                    prossimaGoccia += intervallo_;
                }
                continue;
            }
            switch (modo) {
            case Modo::Passa:
                if (!invia(c, giu))
                    { ::close(u); return; }
                break;
            case Modo::Corrompi: {
                std::string rumore(37, '\0');
                for (char& b : rumore) {
                    caso = caso * 1103515245u + 12345u;
                    b = static_cast<char>(caso >> 16);
                }
                if (++pezzi % 3 == 0)
                    giu[giu.size() / 2] = static_cast<char>(giu[giu.size() / 2] ^ 0x21);
                if (!invia(c, rumore + giu))
                    { ::close(u); return; }
                break;
            }
            case Modo::Stallo:
            case Modo::Goccia:
            case Modo::Rifiuta:
                break; // the corrections go nowhere
            }
            if (modo == Modo::Goccia && std::chrono::steady_clock::now() >= prossimaGoccia) {
                if (!invia(c, std::string(1, '\0')))
                    break;
                prossimaGoccia += intervallo_;
            }
        }
        ::close(u);
    }

    int portaCaster_;
    std::chrono::milliseconds intervallo_;
    int fd_ = -1;
    int porta_ = 0;
    std::atomic<Modo> modo_{Modo::Passa};
    mutable std::mutex m_;
    std::vector<Modo> modi_;
    std::list<std::jthread> connessioni_;
    std::jthread thread_;
};

} // namespace velkor::testpeers
