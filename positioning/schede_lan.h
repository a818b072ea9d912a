// LAN I/O boards: the status page ("http://<address>/<status>.xml") and the
// command pages ("http://<address>/<command>", for example
// "leds.cgi?led=1") over HTTP GET.
//
// A board address comes from the tool file, which may come from the server,
// so it only ever names a host: it must be an IPv4 literal with an optional
// ":port"; anything else (names, "@", "/", "?", "#", blanks) is refused.
// The settings may send a board to another address (tests send them to
// peers on 127.0.0.1). Every request has a connect and a total time-out, so
// a dead board costs its device thread a bounded wait and an empty answer.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "positioning/simulazione_scheda.h"

namespace velkor {

class IniFile;

struct OpzioniLan {
    std::chrono::milliseconds connectTimeout{1000};
    std::chrono::milliseconds totalTimeout{2000};
    // Board address -> the "host:port" that answers for it.
    std::map<std::string, std::string> indirizzi;
};

// [LanBoards] of the settings: each key a board address, its value the
// "host:port" to use instead. [LanBoards] ConnectTimeoutMs and
// TotalTimeoutMs set the time-outs (kept within 100 ms .. 30 s).
OpzioniLan LeggiOpzioniLan(const IniFile& ini);

// An IPv4 literal with an optional ":port" (1..65535), or nullopt.
std::optional<std::string> IndirizzoSchedaValido(std::string_view Address);

// The part of a URL after the host: bytes that may not stand in a URL
// (controls, blanks, non-ASCII, '"', '#', '<', '>', '\', '^', '`', '{',
// '|', '}') percent-encoded.
std::string CodificaPercorsoUrl(std::string_view testo);

class TSchedeLan {
public:
    explicit TSchedeLan(const DeviceIoEnv& env, OpzioniLan opzioni = {});

    void ImpostaOpzioni(OpzioniLan opzioni);
    OpzioniLan Opzioni() const
    {
        std::lock_guard lock(m_);
        return opzioni_;
    }

    // The text of "<Status>.xml" of the board; empty on any failure, for an
    // empty address or status, and for an address that is refused. With the
    // board simulation: the simulated answer after 10 ms.
    std::string LetturaDaLan(std::string_view Address, std::string_view Status);
    // Requests the command page; true when the request completed. False for
    // an empty address or command. With the board simulation: true after
    // 10 ms.
    bool ScritturaSuLan(std::string_view Address, std::string_view Comando);

    // The URL a request would use, nullopt when the address is refused.
    std::optional<std::string> Url(std::string_view Address, std::string_view percorso) const;

private:
    const DeviceIoEnv& env_;
    mutable std::mutex m_;
    OpzioniLan opzioni_;
};

} // namespace velkor
