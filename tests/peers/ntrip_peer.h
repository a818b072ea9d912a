// A small NTRIP caster on 127.0.0.1 for the answers RTKLIB's str2str cannot
// give: tables with several mount points, a table split across segments,
// "HTTP/1.1 200 OK" streams, a caster that goes silent, a slow header.
//
// For each connection the peer reads the request (up to the empty line),
// records it, and plays the script the test's function returns for it: a
// list of pieces, each sent after its pause, then either a close or an
// open connection that sends `flusso` every `intervallo` (or nothing, when
// `flusso` is empty) until the client closes or the peer stops. Whatever the
// client sends after its request (the GGA upload) is recorded.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace velkor::testpeers {

struct PezzoNtrip {
    std::string dati;
    std::chrono::milliseconds pausa{0}; // before this piece
};

struct CopioneNtrip {
    std::vector<PezzoNtrip> pezzi;
    bool chiudi = true;                  // close after the pieces
    std::string flusso;                  // while open: sent every `intervallo`
    std::chrono::milliseconds intervallo{50};
};

class NtripPeer {
public:
    using Regista = std::function<CopioneNtrip(const std::string& richiesta)>;

    explicit NtripPeer(Regista regista) : regista_(std::move(regista))
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0)
            throw std::runtime_error("socket");
        int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 16) != 0)
            throw std::runtime_error("bind/listen");
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::jthread([this](std::stop_token st) { accetta(st); });
    }
    ~NtripPeer()
    {
        thread_.request_stop();
        if (thread_.joinable())
            thread_.join();
        {
            std::lock_guard lock(m_);
            for (auto& t : connessioni_)
                t.request_stop();
        }
        connessioni_.clear(); // joins
        ::close(fd_);
    }
    NtripPeer(const NtripPeer&) = delete;
    NtripPeer& operator=(const NtripPeer&) = delete;

    int port() const { return port_; }

    std::vector<std::string> richieste() const
    {
        std::lock_guard lock(m_);
        return richieste_;
    }
    // What clients sent after their requests, in arrival order.
    std::string caricato() const
    {
        std::lock_guard lock(m_);
        return caricato_;
    }
    // Waits until `pred()` holds (checked at each event), up to `limite`.
    bool attendi(const std::function<bool()>& pred, std::chrono::milliseconds limite) const
    {
        std::unique_lock lock(m_);
        return cv_.wait_for(lock, limite, [&] {
            lock.unlock();
            const bool ok = pred();
            lock.lock();
            return ok;
        });
    }

private:
    void accetta(std::stop_token st)
    {
        while (!st.stop_requested()) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0)
                continue;
            const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0)
                continue;
            std::lock_guard lock(m_);
            connessioni_.emplace_back([this, c](std::stop_token s) {
                servi(s, c);
                ::close(c);
            });
        }
    }

    bool invia(int c, const std::string& dati)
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

    // Reads what is there (up to `ms`); false when the client closed.
    bool leggi(int c, std::string& dove, int ms)
    {
        pollfd p{c, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0)
            return true;
        char buf[2048];
        const ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0)
            return false;
        dove.append(buf, static_cast<std::size_t>(n));
        return true;
    }

    void registra(std::string* richiesta, const std::string& dati)
    {
        {
            std::lock_guard lock(m_);
            if (richiesta != nullptr)
                richieste_.push_back(*richiesta);
            caricato_ += dati;
        }
        cv_.notify_all();
    }

    void servi(std::stop_token st, int c)
    {
        std::string req;
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (req.find("\r\n\r\n") == std::string::npos && req.size() < 65536) {
            if (st.stop_requested() || std::chrono::steady_clock::now() > limite || !leggi(c, req, 10))
                return;
        }
        const auto fine = req.find("\r\n\r\n") + 4;
        std::string richiesta = req.substr(0, fine);
        registra(&richiesta, req.substr(fine));
        const CopioneNtrip copione = regista_(richiesta);
        for (const PezzoNtrip& p : copione.pezzi) {
            const auto quando = std::chrono::steady_clock::now() + p.pausa;
            while (std::chrono::steady_clock::now() < quando) {
                std::string su;
                if (st.stop_requested() || !leggi(c, su, 5))
                    return;
                registra(nullptr, su);
            }
            if (!invia(c, p.dati))
                return;
        }
        if (copione.chiudi)
            return;
        auto prossimo = std::chrono::steady_clock::now();
        while (!st.stop_requested()) {
            if (!copione.flusso.empty() && std::chrono::steady_clock::now() >= prossimo) {
                if (!invia(c, copione.flusso))
                    return;
                prossimo += copione.intervallo;
            }
            std::string su;
            if (!leggi(c, su, 5))
                return;
            if (!su.empty())
                registra(nullptr, su);
        }
    }

    Regista regista_;
    int fd_ = -1;
    int port_ = 0;
    mutable std::mutex m_;
    mutable std::condition_variable cv_;
    std::vector<std::string> richieste_;
    std::string caricato_;
    std::list<std::jthread> connessioni_;
    std::jthread thread_;
};

} // namespace velkor::testpeers
