// A plain TCP client for stream protocols (the NTRIP caster): connect with a
// time-out, bounded sends and bounded reads. Every call that may wait takes
// a time limit and a "stop" question it asks at least every 200 ms, so a
// thread that owns the connection can always be stopped within that time.
//
// One owner thread; the object is not shared.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "platform/unique_fd.h"

namespace velkor::platform {

// Answers true when the caller wants the wait to end early.
using DomandaArresto = std::function<bool()>;

enum class EsitoLetturaTcp {
    Dati,      // bytes were read
    Tempo,     // nothing arrived within the limit (the connection is still open)
    Chiusa,    // the peer closed the connection (after everything it sent was read)
    Errore,    // a socket error; the connection is closed
    Fermata,   // the stop question answered true
};

class TcpClient {
public:
    TcpClient() = default;
    TcpClient(const TcpClient&) = delete;
    TcpClient& operator=(const TcpClient&) = delete;

    // Resolves `host` (name or address) and connects to the first address
    // that answers within `limite` in all. False with the reason in *errore.
    bool connetti(const std::string& host, std::uint16_t porta, std::chrono::milliseconds limite,
                  const DomandaArresto& ferma = {}, std::string* errore = nullptr);
    bool connesso() const { return fd_.open(); }
    void chiudi() { fd_.reset(); }

    // Sends all of `dati` within `limite`; on failure the connection is closed.
    bool invia(std::string_view dati, std::chrono::milliseconds limite, const DomandaArresto& ferma = {});

    // Waits up to `limite` for the first byte, then takes what is already
    // there, at most dest.size() bytes. *letti holds the count on Dati.
    EsitoLetturaTcp ricevi(std::span<std::uint8_t> dest, std::size_t* letti, std::chrono::milliseconds limite,
                           const DomandaArresto& ferma = {});

private:
    UniqueFd fd_;
};

} // namespace velkor::platform
