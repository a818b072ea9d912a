// The inclinometers as test peers: the frames each kind sends for known
// angles, and a VG50 bus on the master side of a pseudo-terminal that
// answers every read request of its addresses.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "peers/attesa.h"
#include "peers/pty_peer.h"

namespace velkor::testpeers {

using Bytes = std::vector<std::uint8_t>;

inline std::string comeTesto(const Bytes& b) { return std::string(b.begin(), b.end()); }

// One signed-BCD angle field of a VG50 answer.
inline Bytes campoVG50(double gradi)
{
    const long centesimi = std::lround(std::fabs(gradi) * 100.0);
    const auto bcd = [](long v) { return static_cast<std::uint8_t>(((v / 10) % 10) << 4 | (v % 10)); };
    const auto segno = static_cast<std::uint8_t>(gradi < 0 ? 0x10 : 0x00);
    return {static_cast<std::uint8_t>(segno | (centesimi / 10000)), bcd((centesimi / 100) % 100), bcd(centesimi % 100)};
}

// The 14-byte answer 77 0D AA 84 X Y Z CS from raw fields.
inline Bytes rispostaVG50Campi(std::uint8_t indirizzo, const Bytes& x, const Bytes& y, const Bytes& z)
{
    Bytes f{0x77, 0x0D, indirizzo, 0x84};
    for (const Bytes* c : {&x, &y, &z})
        f.insert(f.end(), c->begin(), c->end());
    unsigned somma = 0;
    for (std::size_t i = 1; i < f.size(); ++i)
        somma += f[i];
    f.push_back(static_cast<std::uint8_t>(somma & 0xFF));
    return f;
}

inline Bytes rispostaVG50(std::uint8_t indirizzo, double a1, double a2)
{
    return rispostaVG50Campi(indirizzo, campoVG50(a1), campoVG50(a2), campoVG50(0.0));
}

inline std::uint16_t grezzoBinario(double gradi)
{
    const double g = gradi < 0 ? gradi + 360.0 : gradi;
    return static_cast<std::uint16_t>(std::lround(g / 180.0 * 32768.0));
}

// The short "55 53" frame: header and X, Y, Z little endian.
inline Bytes frameBinario(std::uint16_t x, std::uint16_t y, std::uint16_t z = 0)
{
    return {0x55, 0x53, static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(x >> 8), static_cast<std::uint8_t>(y),
            static_cast<std::uint8_t>(y >> 8), static_cast<std::uint8_t>(z), static_cast<std::uint8_t>(z >> 8)};
}

// The 11-byte form with temperature and sum byte.
inline Bytes frameBinarioSomma(std::uint16_t x, std::uint16_t y, std::uint16_t z = 0, std::uint16_t t = 2500)
{
    Bytes f = frameBinario(x, y, z);
    f.push_back(static_cast<std::uint8_t>(t));
    f.push_back(static_cast<std::uint8_t>(t >> 8));
    unsigned somma = 0;
    for (std::uint8_t b : f)
        somma += b;
    f.push_back(static_cast<std::uint8_t>(somma & 0xFF));
    return f;
}

// A VG50 bus: answers each read request (77 04 AA 04 CS) of a known address
// with that address's angles; requests for other addresses go unanswered.
// Every byte the terminal sent is kept.
class BusVG50 {
public:
    explicit BusVG50(const PtyPair& pty) : pty_(pty), thread_([this](std::stop_token st) { run(st); }) {}
    ~BusVG50() { thread_.request_stop(); }

    void Imposta(std::uint8_t indirizzo, double a1, double a2)
    {
        std::lock_guard lock(m_);
        angoli_[indirizzo] = {a1, a2};
    }
    Bytes Ricevuti() const
    {
        std::lock_guard lock(m_);
        return ricevuti_;
    }
    int Richieste() const
    {
        std::lock_guard lock(m_);
        return richieste_;
    }

private:
    void run(std::stop_token st)
    {
        Bytes attesa;
        while (!st.stop_requested()) {
            pollfd p{pty_.master(), POLLIN, 0};
            ::poll(&p, 1, 5);
            std::uint8_t buf[256];
            const ssize_t n = ::read(pty_.master(), buf, sizeof buf);
            if (n <= 0)
                continue;
            std::lock_guard lock(m_);
            ricevuti_.insert(ricevuti_.end(), buf, buf + n);
            attesa.insert(attesa.end(), buf, buf + n);
            std::size_t i = 0;
            for (; i + 5 <= attesa.size(); ++i) {
                if (attesa[i] != 0x77 || attesa[i + 1] != 0x04 || attesa[i + 3] != 0x04)
                    continue;
                ++richieste_;
                const auto it = angoli_.find(attesa[i + 2]);
                if (it != angoli_.end())
                    pty_.send(comeTesto(rispostaVG50(it->first, it->second.first, it->second.second)));
                i += 4;
            }
            attesa.erase(attesa.begin(), attesa.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }

    const PtyPair& pty_;
    mutable std::mutex m_;
    std::map<std::uint8_t, std::pair<double, double>> angoli_;
    Bytes ricevuti_;
    int richieste_ = 0;
    std::jthread thread_;
};

} // namespace velkor::testpeers
