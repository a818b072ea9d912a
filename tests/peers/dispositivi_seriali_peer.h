// A serial implement board on the master side of a pseudo-terminal pair: it
// answers the ASCII requests (a line ended by CR LF) through a script, and
// plays laser distance meters on the same line (the one-byte wake-up "X",
// 9-byte requests starting 0xAA answered by 13-byte frames). Every line and
// every binary request is recorded with the time it arrived; replies can be
// sent in pieces with a pause between them, as a slow adapter hands them on.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "peers/pty_peer.h"

namespace velkor::testpeers {

// A laser meter's reply frame for `indirizzo` carrying `mm` millimetres.
inline std::string FrameDistanza(std::uint8_t indirizzo, std::uint32_t mm)
{
    std::string f = {'\xAA',
                     static_cast<char>(indirizzo),
                     '\0',
                     '\x22',
                     '\0',
                     '\x03',
                     static_cast<char>(mm >> 24),
                     static_cast<char>(mm >> 16),
                     static_cast<char>(mm >> 8),
                     static_cast<char>(mm),
                     '\0',
                     '\0',
                     '\0'};
    return f;
}

struct Ricevuto {
    std::string testo;  // a line without CR LF, or a binary request's bytes
    bool binario = false;
    PeerClock::time_point quando;
};

class SchedaSerialePeer {
public:
    // The reply to one ASCII line (empty: silence).
    using Risposta = std::function<std::string(const std::string& riga)>;
    // The reply to a meter's request by address (nullopt: silence).
    using RispostaMetro = std::function<std::optional<std::string>(std::uint8_t indirizzo)>;

    explicit SchedaSerialePeer(const PtyPair& pty) : pty_(pty), thread_([this](std::stop_token st) { run(st); }) {}
    ~SchedaSerialePeer() { stop(); }

    void stop()
    {
        thread_.request_stop();
        if (thread_.joinable())
            thread_.join();
    }

    // A new script; it returns once a call of the old one under way has
    // ended, so the old one's captures may go.
    void risposta(Risposta r)
    {
        std::lock_guard c(mChiamata_);
        risposta_ = std::move(r);
    }
    void rispostaMetro(RispostaMetro r)
    {
        std::lock_guard c(mChiamata_);
        metro_ = std::move(r);
    }

    // Drops the scripts when it goes (declare it after what they capture).
    struct Scollega {
        SchedaSerialePeer& peer;
        ~Scollega()
        {
            peer.risposta({});
            peer.rispostaMetro({});
        }
    };
    // Replies go out `pezzo` bytes at a time (0: whole) with `pausa` between.
    void pezzi(std::size_t pezzo, std::chrono::milliseconds pausa)
    {
        std::lock_guard l(m_);
        pezzo_ = pezzo;
        pausa_ = pausa;
    }

    std::vector<Ricevuto> ricevuti() const
    {
        std::lock_guard l(m_);
        return ricevuti_;
    }
    int risvegli() const
    {
        std::lock_guard l(m_);
        return risvegli_;
    }
    bool attendi(const std::function<bool(const std::vector<Ricevuto>&)>& pred,
                 std::chrono::milliseconds limite = std::chrono::seconds(10)) const
    {
        std::unique_lock l(m_);
        return cv_.wait_for(l, limite, [&] { return pred(ricevuti_); });
    }

private:
    void invia(const std::string& r)
    {
        std::size_t pezzo = 0;
        std::chrono::milliseconds pausa{};
        {
            std::lock_guard l(m_);
            pezzo = pezzo_;
            pausa = pausa_;
        }
        if (pezzo == 0) {
            pty_.send(r);
            return;
        }
        for (std::size_t i = 0; i < r.size(); i += pezzo) {
            if (i > 0)
                std::this_thread::sleep_for(pausa);
            pty_.send(std::string_view(r).substr(i, pezzo));
        }
    }

    void run(std::stop_token st)
    {
        std::string buf;
        while (!st.stop_requested()) {
            pollfd p{pty_.master(), POLLIN, 0};
            ::poll(&p, 1, 5);
            char tmp[512];
            const ssize_t n = ::read(pty_.master(), tmp, sizeof tmp);
            if (n <= 0) {
                if (n < 0 && errno == EIO)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            buf.append(tmp, static_cast<std::size_t>(n));
            while (!buf.empty()) {
                if (static_cast<unsigned char>(buf[0]) == 0x58) {
                    buf.erase(0, 1);
                    std::lock_guard l(m_);
                    ++risvegli_;
                    cv_.notify_all();
                    continue;
                }
                if (static_cast<unsigned char>(buf[0]) == 0xAA) {
                    if (buf.size() < 9)
                        break;
                    const std::string req = buf.substr(0, 9);
                    buf.erase(0, 9);
                    {
                        std::lock_guard l(m_);
                        ricevuti_.push_back({req, true, PeerClock::now()});
                        cv_.notify_all();
                    }
                    std::optional<std::string> r;
                    {
                        std::lock_guard c(mChiamata_);
                        if (metro_)
                            r = metro_(static_cast<std::uint8_t>(req[1]));
                    }
                    if (r)
                        invia(*r);
                    continue;
                }
                const std::size_t fine = buf.find("\r\n");
                if (fine == std::string::npos)
                    break;
                const std::string riga = buf.substr(0, fine);
                buf.erase(0, fine + 2);
                {
                    std::lock_guard l(m_);
                    ricevuti_.push_back({riga, false, PeerClock::now()});
                    cv_.notify_all();
                }
                std::string r;
                {
                    std::lock_guard c(mChiamata_);
                    if (risposta_)
                        r = risposta_(riga);
                }
                if (!r.empty())
                    invia(r);
            }
        }
    }

    const PtyPair& pty_;
    std::mutex mChiamata_; // the scripts, held while one is called
    mutable std::mutex m_;
    mutable std::condition_variable cv_;
    Risposta risposta_;
    RispostaMetro metro_;
    std::size_t pezzo_ = 0;
    std::chrono::milliseconds pausa_{};
    std::vector<Ricevuto> ricevuti_;
    int risvegli_ = 0;
    std::jthread thread_;
};

} // namespace velkor::testpeers
