// The pile driver's I/O boards as peers: a LAN board (an HTTP peer on
// 127.0.0.1 with a status page of buttons, pots and AUTO/MAN fields, every
// command page recorded) and a serial board on a pseudo-terminal that
// answers its prefix's poll with "In<n>=ON/OFF" lines and records every
// command line. Both decode the "all=" commands back to channel values.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "peers/http_peer.h"
#include "peers/inclinometri_peer.h"
#include "peers/pty_peer.h"

namespace velkor::testpeers {

// One channel of an "all=" command: the two numbers around its letters.
struct CanalePeer {
    int S1 = 0;
    int S2 = 0;
    bool operator==(const CanalePeer&) const = default;
};

// "…all=250A100B000C000D…&led=5&123" -> {250,100}, {0,0}, …; nullopt for
// another command.
inline std::optional<std::vector<CanalePeer>> DecodificaTutti(std::string_view cmd)
{
    const std::size_t a = cmd.find("all=");
    if (a == std::string_view::npos)
        return std::nullopt;
    std::vector<CanalePeer> out;
    std::size_t i = a + 4;
    auto numero = [&](int& v) {
        const std::size_t inizio = i;
        v = 0;
        while (i < cmd.size() && cmd[i] >= '0' && cmd[i] <= '9')
            v = v * 10 + (cmd[i++] - '0');
        return i > inizio && i < cmd.size() && cmd[i] >= 'A' && cmd[i] <= 'Z' && (++i, true);
    };
    while (i < cmd.size() && cmd[i] != '&') {
        CanalePeer c;
        if (!numero(c.S1) || !numero(c.S2))
            return std::nullopt;
        out.push_back(c);
    }
    return out;
}

// Every channel of the command at rest: both numbers 0 (the LAN format with
// no automatic on, the serial one).
inline bool TuttiNeutri(std::string_view cmd)
{
    const auto c = DecodificaTutti(cmd);
    if (!c)
        return false;
    for (const CanalePeer& x : *c)
        if (x.S1 != 0 || x.S2 != 0)
            return false;
    return true;
}

// A LAN board: buttons (and sensors) btn1..n, pots, AUTO/MAN fields.
class SchedaLanPeer {
public:
    SchedaLanPeer()
    {
        http_.answerUnknown(true); // every command page is taken
        pubblica();
    }
    std::string address() const { return http_.address(); }
    HttpPeer& http() { return http_; }

    void Pulsante(int n, bool giu)
    {
        std::lock_guard lock(m_);
        btn_[n] = giu;
        pubblicaLocked();
    }
    void Pot(int k, int valore)
    {
        std::lock_guard lock(m_);
        pot_[k] = valore;
        pubblicaLocked();
    }
    void AutoMan(const std::string& nome, const std::string& valore)
    {
        std::lock_guard lock(m_);
        autoMan_[nome] = valore;
        pubblicaLocked();
    }
    // The status page answers empty (a board that went quiet) or again.
    void Muto(bool muto)
    {
        std::lock_guard lock(m_);
        muto_ = muto;
        pubblicaLocked();
    }

    // The command pages received, in order ("leds.cgi?all=…&ms").
    std::vector<std::string> Comandi() const
    {
        std::vector<std::string> out;
        for (const std::string& r : http_.requests())
            if (r.rfind("/status.xml", 0) != 0)
                out.push_back(r.substr(1));
        return out;
    }
    std::size_t Letture() const
    {
        std::size_t n = 0;
        for (const std::string& r : http_.requests())
            n += r.rfind("/status.xml", 0) == 0 ? 1 : 0;
        return n;
    }

private:
    void pubblica()
    {
        std::lock_guard lock(m_);
        pubblicaLocked();
    }
    void pubblicaLocked()
    {
        if (muto_) {
            http_.setPage("/status.xml", "");
            return;
        }
        std::string x = "<response>";
        for (const auto& [n, giu] : btn_)
            x += "<btn" + std::to_string(n) + ">" + (giu ? "dn" : "up") + "</btn" + std::to_string(n) + ">";
        for (const auto& [k, v] : pot_)
            x += "<pot" + std::to_string(k) + ">" + std::to_string(v) + "</pot" + std::to_string(k) + ">";
        for (const auto& [nome, v] : autoMan_)
            x += "<" + nome + ">" + v + "</" + nome + ">";
        x += "</response>";
        http_.setPage("/status.xml", x);
    }

    HttpPeer http_;
    std::mutex m_;
    std::map<int, bool> btn_;
    std::map<int, int> pot_;
    std::map<std::string, std::string> autoMan_;
    bool muto_ = false;
};

// A serial board on a pseudo-terminal: answers the poll "<prefix>" with
// "<prefix>" and its "In<n>" / "Sens<n>" lines, optionally cut into pieces.
class SchedaSerialePeer {
public:
    explicit SchedaSerialePeer(std::string prefisso)
        : prefisso_(std::move(prefisso)), peer_(pty_, [this](const ReceivedLine& l) { riga(l); })
    {
    }
    const std::string& slavePath() const { return pty_.slavePath(); }

    void Ingresso(const std::string& chiave, bool on)
    {
        std::lock_guard lock(m_);
        ingressi_[chiave] = on;
    }
    // Replies go out in pieces of this many bytes (0: whole), with a pause
    // between pieces.
    void Pezzi(std::size_t n, std::chrono::milliseconds pausa)
    {
        std::lock_guard lock(m_);
        pezzo_ = n;
        pausa_ = pausa;
    }
    void Muto(bool muto)
    {
        std::lock_guard lock(m_);
        muto_ = muto;
    }
    // Answers the poll as another board would (its own prefix first).
    void RispondeCome(std::string prefisso)
    {
        std::lock_guard lock(m_);
        eco_ = std::move(prefisso);
    }
    // Plays a VG50 bubble on the same line: every read request
    // (77 04 AA 04 CS) is answered with these two angles.
    void Bolla(double x, double y)
    {
        {
            std::lock_guard lock(m_);
            bollaX_ = x;
            bollaY_ = y;
        }
        if (!bolla_.joinable())
            bolla_ = std::jthread([this](std::stop_token st) { rispondiBolla(st); });
    }
    // Command lines received (without the prefix).
    std::vector<std::string> Comandi() const
    {
        std::vector<std::string> out;
        for (const ReceivedLine& l : peer_.lines())
            if (l.text.size() > prefisso_.size() && l.text.rfind(prefisso_, 0) == 0)
                out.push_back(l.text.substr(prefisso_.size()));
        return out;
    }

private:
    void rispondiBolla(std::stop_token st)
    {
        std::size_t visti = 0;
        while (!st.stop_requested()) {
            const std::string b = peer_.bytes();
            for (; visti + 5 <= b.size(); ++visti) {
                const auto u = [&](std::size_t i) { return static_cast<std::uint8_t>(b[visti + i]); };
                if (u(0) != 0x77 || u(1) != 0x04 || u(3) != 0x04)
                    continue;
                double x = 0, y = 0;
                {
                    std::lock_guard lock(m_);
                    x = bollaX_;
                    y = bollaY_;
                }
                pty_.send(comeTesto(rispostaVG50(u(2), x, y)));
                visti += 4;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    void riga(const ReceivedLine& l)
    {
        std::string risposta;
        std::size_t pezzo = 0;
        std::chrono::milliseconds pausa{0};
        {
            std::lock_guard lock(m_);
            if (l.text != prefisso_ || muto_)
                return;
            risposta = (eco_.empty() ? prefisso_ : eco_) + "\r\n";
            for (const auto& [k, on] : ingressi_)
                risposta += k + "=" + (on ? "ON" : "OFF") + "\r\n";
            pezzo = pezzo_;
            pausa = pausa_;
        }
        if (pezzo == 0) {
            pty_.send(risposta);
            return;
        }
        for (std::size_t i = 0; i < risposta.size(); i += pezzo) {
            pty_.send(risposta.substr(i, pezzo));
            std::this_thread::sleep_for(pausa);
        }
    }

    std::string prefisso_;
    PtyPair pty_;
    std::mutex m_;
    std::map<std::string, bool> ingressi_;
    std::size_t pezzo_ = 0;
    std::chrono::milliseconds pausa_{0};
    bool muto_ = false;
    std::string eco_;
    double bollaX_ = 0.0, bollaY_ = 0.0;
    ReceiverPeer peer_;
    std::jthread bolla_; // stops before the peer it reads
};

} // namespace velkor::testpeers
