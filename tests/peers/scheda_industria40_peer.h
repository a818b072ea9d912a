// Industry 4.0 boards as test peers on the master side of a pseudo-terminal:
// one or more boards on the same serial line, each answering its read
// command ("01" + CR LF) with its scripted status lines and logging every
// counter reset ("01AZZERA2"), with VG50 inclinometers on the same line.
// A board can be silent, or answer a reset with the counter's value at that
// moment ("cnt1=33").
#pragma once

#include <poll.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "peers/inclinometri_peer.h"
#include "peers/pty_peer.h"

namespace velkor::testpeers {

class LineaSchedeIndustria40 {
public:
    explicit LineaSchedeIndustria40(const PtyPair& pty) : pty_(pty), thread_([this](std::stop_token st) { run(st); })
    {
    }
    ~LineaSchedeIndustria40() { thread_.request_stop(); }

    // The status lines board `comando` answers with (CR LF added to each).
    void Stato(const std::string& comando, std::vector<std::string> righe)
    {
        std::lock_guard lock(m_);
        stati_[comando] = std::move(righe);
    }
    // The board does not answer its read command.
    void Muta(const std::string& comando)
    {
        std::lock_guard lock(m_);
        stati_.erase(comando);
    }
    // The answer to a reset command ("01AZZERA1"), sent once per command.
    void RispostaAzzeramento(const std::string& comandoReset, std::string riga)
    {
        std::lock_guard lock(m_);
        reset_[comandoReset] = std::move(riga);
    }
    // A VG50 inclinometer on the line at `indirizzo`.
    void Inclinometro(std::uint8_t indirizzo, double a1, double a2)
    {
        std::lock_guard lock(m_);
        angoli_[indirizzo] = {a1, a2};
    }
    // Bytes sent now, without a request (a late answer).
    void Invia(const std::string& testo) { pty_.send(testo); }

    // Every text line received, in order (VG50 requests not included).
    std::vector<std::string> Comandi() const
    {
        std::lock_guard lock(m_);
        return comandi_;
    }
    int RichiesteVG50() const
    {
        std::lock_guard lock(m_);
        return vg50_;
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
            attesa.insert(attesa.end(), buf, buf + n);
            std::lock_guard lock(m_);
            std::size_t i = 0;
            std::string riga;
            std::size_t inizioRiga = 0;
            while (i < attesa.size()) {
                if (attesa[i] == 0x77 && i + 5 <= attesa.size() && attesa[i + 1] == 0x04 && attesa[i + 3] == 0x04) {
                    ++vg50_;
                    if (const auto it = angoli_.find(attesa[i + 2]); it != angoli_.end())
                        pty_.send(comeTesto(rispostaVG50(it->first, it->second.first, it->second.second)));
                    i += 5;
                    inizioRiga = i;
                    continue;
                }
                if (attesa[i] == '\n') {
                    std::string r(attesa.begin() + static_cast<std::ptrdiff_t>(inizioRiga),
                                  attesa.begin() + static_cast<std::ptrdiff_t>(i));
                    if (!r.empty() && r.back() == '\r')
                        r.pop_back();
                    rispondi(r);
                    inizioRiga = i + 1;
                }
                ++i;
            }
            attesa.erase(attesa.begin(), attesa.begin() + static_cast<std::ptrdiff_t>(inizioRiga));
        }
    }

    void rispondi(const std::string& r) // under m_
    {
        comandi_.push_back(r);
        if (const auto it = stati_.find(r); it != stati_.end()) {
            std::string out;
            for (const std::string& l : it->second)
                out += l + "\r\n";
            pty_.send(out);
        } else if (const auto rs = reset_.find(r); rs != reset_.end()) {
            pty_.send(rs->second + "\r\n");
            reset_.erase(rs);
        }
    }

    const PtyPair& pty_;
    mutable std::mutex m_;
    std::map<std::string, std::vector<std::string>> stati_;
    std::map<std::string, std::string> reset_;
    std::map<std::uint8_t, std::pair<double, double>> angoli_;
    std::vector<std::string> comandi_;
    int vg50_ = 0;
    std::jthread thread_;
};

} // namespace velkor::testpeers
