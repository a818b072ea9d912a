#include "platform/tcp_client.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace velkor::platform {
namespace {

using ClockTcp = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kFetta{200};

// Polls `fd` for `eventi` until the deadline, asking `ferma` every slice.
// >0 ready, 0 time out, -1 error, -2 stopped.
int attendi(int fd, short eventi, ClockTcp::time_point scadenza, const DomandaArresto& ferma, short* revents = nullptr)
{
    for (;;) {
        if (ferma && ferma())
            return -2;
        const auto resto = std::chrono::duration_cast<std::chrono::milliseconds>(scadenza - ClockTcp::now());
        if (resto.count() <= 0)
            return 0;
        pollfd p{fd, eventi, 0};
        const int n = ::poll(&p, 1, static_cast<int>(std::min(resto, kFetta).count()));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n > 0) {
            if (revents)
                *revents = p.revents;
            return 1;
        }
    }
}

void imposta(std::string* errore, std::string testo)
{
    if (errore)
        *errore = std::move(testo);
}

} // namespace

bool TcpClient::connetti(const std::string& host, std::uint16_t porta, std::chrono::milliseconds limite,
                         const DomandaArresto& ferma, std::string* errore)
{
    chiudi();
    const auto scadenza = ClockTcp::now() + limite;
    if (host.empty() || porta == 0) {
        imposta(errore, "no server or port");
        return false;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG;
    addrinfo* lista = nullptr;
    // Name look-up has no time limit of its own; addresses (the usual case)
    // resolve at once, names through the system's resolver time-outs.
    const int rc = ::getaddrinfo(host.c_str(), std::to_string(porta).c_str(), &hints, &lista);
    if (rc != 0 || lista == nullptr) {
        imposta(errore, std::string("cannot resolve the server: ") + ::gai_strerror(rc));
        return false;
    }
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> tieni(lista, &::freeaddrinfo);
    std::string ultimo = "no address";
    for (addrinfo* a = lista; a != nullptr; a = a->ai_next) {
        UniqueFd s(::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol));
        if (!s.open()) {
            ultimo = std::strerror(errno);
            continue;
        }
        if (::connect(s.get(), a->ai_addr, a->ai_addrlen) != 0) {
            if (errno != EINPROGRESS) {
                ultimo = std::strerror(errno);
                continue;
            }
            short ev = 0;
            const int w = attendi(s.get(), POLLOUT, scadenza, ferma, &ev);
            if (w == -2) {
                imposta(errore, "stopped");
                return false;
            }
            if (w == 0) {
                imposta(errore, "connection timed out");
                return false;
            }
            int so = 0;
            socklen_t len = sizeof so;
            if (w < 0 || ::getsockopt(s.get(), SOL_SOCKET, SO_ERROR, &so, &len) != 0 || so != 0) {
                ultimo = std::strerror(so != 0 ? so : errno);
                continue;
            }
        }
        int uno = 1;
        ::setsockopt(s.get(), IPPROTO_TCP, TCP_NODELAY, &uno, sizeof uno);
        fd_ = std::move(s);
        return true;
    }
    imposta(errore, "cannot connect: " + ultimo);
    return false;
}

bool TcpClient::invia(std::string_view dati, std::chrono::milliseconds limite, const DomandaArresto& ferma)
{
    const auto scadenza = ClockTcp::now() + limite;
    std::size_t fatto = 0;
    while (fatto < dati.size()) {
        if (!fd_.open())
            return false;
        const ssize_t n = ::send(fd_.get(), dati.data() + fatto, dati.size() - fatto, MSG_NOSIGNAL);
        if (n > 0) {
            fatto += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && attendi(fd_.get(), POLLOUT, scadenza, ferma) > 0)
            continue;
        chiudi();
        return false;
    }
    return true;
}

EsitoLetturaTcp TcpClient::ricevi(std::span<std::uint8_t> dest, std::size_t* letti, std::chrono::milliseconds limite,
                                  const DomandaArresto& ferma)
{
    if (letti)
        *letti = 0;
    if (!fd_.open())
        return EsitoLetturaTcp::Errore;
    if (dest.empty())
        return EsitoLetturaTcp::Tempo;
    const auto scadenza = ClockTcp::now() + limite;
    for (;;) {
        // Bytes already buffered are read before anything else, so a peer
        // that closes right after its answer never loses the answer.
        const ssize_t n = ::recv(fd_.get(), dest.data(), dest.size(), 0);
        if (n > 0) {
            if (letti)
                *letti = static_cast<std::size_t>(n);
            return EsitoLetturaTcp::Dati;
        }
        if (n == 0) {
            chiudi();
            return EsitoLetturaTcp::Chiusa;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            chiudi();
            return EsitoLetturaTcp::Errore;
        }
        const int w = attendi(fd_.get(), POLLIN, scadenza, ferma);
        if (w == 0)
            return EsitoLetturaTcp::Tempo;
        if (w == -2)
            return EsitoLetturaTcp::Fermata;
        if (w < 0) {
            chiudi();
            return EsitoLetturaTcp::Errore;
        }
    }
}

} // namespace velkor::platform
