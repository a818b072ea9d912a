// A radio modem in configuration mode, played on the master side of a
// pseudo-terminal pair: it holds the nine configuration registers, answers
// the read command C1 00 09 with C1 00 09 and the registers, takes a write
// C0 <first> <count> <values> and echoes it with C1 in front, and answers a
// command it does not know with FF FF FF, as the real module does. Every
// byte the code under test sent is kept, so a test can assert the exact
// commands.
//
// The block answer can be made faulty (silent, cut short, garbled) and sent
// in small pieces, to play a modem that misbehaves or a line that splits.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "peers/pty_peer.h"

namespace velkor::testpeers {

class ModemRadioPeer {
public:
    enum class Blocco {
        Intero,  // C1 00 09 + the nine registers
        Muto,    // no answer at all
        Corto,   // only the first `corto` bytes of the answer
        Confuso, // FF FF FF in place of the block
    };

    explicit ModemRadioPeer(const PtyPair& pty) : pty_(pty), thread_([this](std::stop_token st) { run(st); }) {}
    ~ModemRadioPeer() { stop(); }

    void stop()
    {
        thread_.request_stop();
        if (thread_.joinable())
            thread_.join();
    }

    void impostaRegistri(const std::array<std::uint8_t, 9>& r)
    {
        std::lock_guard lock(m_);
        reg_ = r;
    }
    std::array<std::uint8_t, 9> registri() const
    {
        std::lock_guard lock(m_);
        return reg_;
    }
    // How the next block answers are given; `pezzo` > 0 sends them in
    // pieces of that many bytes, a short pause between pieces.
    void impostaBlocco(Blocco modo, std::size_t corto = 0, std::size_t pezzo = 0)
    {
        std::lock_guard lock(m_);
        modo_ = modo;
        corto_ = corto;
        pezzo_ = pezzo;
    }
    // Everything received since the last call, as bytes.
    std::string prendiRicevuti()
    {
        std::lock_guard lock(m_);
        std::string r;
        r.swap(ricevuti_);
        return r;
    }
    std::string ricevuti() const
    {
        std::lock_guard lock(m_);
        return ricevuti_;
    }
    // Waits until `n` commands have been answered (bounded).
    bool attendiComandi(int n, std::chrono::milliseconds limite = std::chrono::seconds(10)) const
    {
        std::unique_lock lock(m_);
        return cv_.wait_for(lock, limite, [&] { return comandi_ >= n; });
    }
    int comandi() const
    {
        std::lock_guard lock(m_);
        return comandi_;
    }

private:
    void invia(const std::string& dati, std::size_t pezzo)
    {
        if (pezzo == 0) {
            pty_.send(dati);
            return;
        }
        for (std::size_t i = 0; i < dati.size(); i += pezzo) {
            pty_.send(dati.substr(i, pezzo));
            // Far inside the 200 ms the reader waits after a byte, yet
            // long enough for each piece to arrive on its own.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // One whole command at the front of `buf` answered and removed; false
    // while it is not whole yet.
    bool rispondi(std::string& buf)
    {
        const auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(buf[i]); };
        std::string risposta;
        std::size_t usati = 0;
        std::size_t pezzo = 0;
        if (b(0) == 0xC1) {
            if (buf.size() < 3)
                return false;
            usati = 3;
            std::lock_guard lock(m_);
            pezzo = pezzo_;
            const std::size_t primo = b(1);
            const std::size_t quanti = b(2);
            if (primo + quanti > reg_.size() || quanti == 0) {
                risposta = "\xFF\xFF\xFF";
            } else {
                risposta = buf.substr(0, 3);
                for (std::size_t i = 0; i < quanti; ++i)
                    risposta.push_back(static_cast<char>(reg_[primo + i]));
                switch (modo_) {
                case Blocco::Intero: break;
                case Blocco::Muto: risposta.clear(); break;
                case Blocco::Corto: risposta.resize(std::min(corto_, risposta.size())); break;
                case Blocco::Confuso: risposta = "\xFF\xFF\xFF"; break;
                }
            }
        } else if (b(0) == 0xC0) {
            if (buf.size() < 3 || buf.size() < 3 + static_cast<std::size_t>(b(2)))
                return false;
            const std::size_t primo = b(1);
            const std::size_t quanti = b(2);
            usati = 3 + quanti;
            std::lock_guard lock(m_);
            if (primo + quanti > reg_.size() || quanti == 0) {
                risposta = "\xFF\xFF\xFF";
            } else {
                for (std::size_t i = 0; i < quanti; ++i)
                    reg_[primo + i] = b(3 + i);
                risposta = "\xC1" + buf.substr(1, usati - 1);
            }
        } else {
            usati = buf.size();
            risposta = "\xFF\xFF\xFF";
        }
        buf.erase(0, usati);
        invia(risposta, pezzo);
        {
            std::lock_guard lock(m_);
            ++comandi_;
        }
        cv_.notify_all();
        return true;
    }

    void run(std::stop_token st)
    {
        std::string buf;
        while (!st.stop_requested()) {
            pollfd p{pty_.master(), POLLIN, 0};
            ::poll(&p, 1, 5);
            char tmp[256];
            const ssize_t n = ::read(pty_.master(), tmp, sizeof tmp);
            if (n <= 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            {
                std::lock_guard lock(m_);
                ricevuti_.append(tmp, static_cast<std::size_t>(n));
            }
            buf.append(tmp, static_cast<std::size_t>(n));
            while (!buf.empty() && rispondi(buf)) {
            }
        }
    }

    const PtyPair& pty_;
    mutable std::mutex m_;
    mutable std::condition_variable cv_;
    std::array<std::uint8_t, 9> reg_{0x00, 0x00, 0x00, 0x62, 0x00, 0x17, 0x03, 0x00, 0x00};
    Blocco modo_ = Blocco::Intero;
    std::size_t corto_ = 0;
    std::size_t pezzo_ = 0;
    std::string ricevuti_;
    int comandi_ = 0;
    std::jthread thread_;
};

} // namespace velkor::testpeers
