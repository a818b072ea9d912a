// A Modbus RTU slave on the master side of a pseudo-terminal pair, built on
// libmodbus: it plays the autosteer's motor driver (function 06 into its
// holding registers, the echo as reply) and the register angle sensor
// (function 03). libmodbus checks every request's CRC and framing on its
// own, so what it accepts is an independent check of the frames we send.
//
// The sensor's reply can be replaced (corrupted, three data bytes; any
// length) by a function; the peer counts the requests it accepted and
// refused, and keeps each accepted request's bytes.
//
// Several slave ids on one line (the level boards of a yield map): libmodbus
// answers one id per context and, after a request for another id, takes the
// next frame for that id's confirmation. So with several ids the peer frames
// the requests itself (8 bytes, its own CRC check) and libmodbus builds the
// replies from each id's registers.
#pragma once

#include <modbus/modbus.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <poll.h>
#include <unistd.h>
#include <thread>
#include <vector>

#include "peers/pty_peer.h"

namespace velkor::testpeers {

class ModbusPeer {
public:
    // Builds the bytes of the reply to a read request (without sending);
    // empty: the normal reply.
    using Risposta = std::function<std::vector<std::uint8_t>(const std::vector<std::uint8_t>& richiesta)>;

    explicit ModbusPeer(const PtyPair& pty, int slave = 1)
    {
        ctx_ = modbus_new_rtu("/dev/null", 115200, 'N', 8, 1);
        modbus_set_slave(ctx_, slave);
        modbus_set_socket(ctx_, pty.master());
        // Wakes the loop every 20 ms to look at the stop flag.
        modbus_set_indication_timeout(ctx_, 0, 20000);
        map_ = modbus_mapping_new_start_address(0, 0, 0, 0, 0, 0x6210, 0, 0);
        primo_ = slave;
        thread_ = std::thread([this] { ciclo(); });
    }
    // Answers every id of `slaves` (each with its own registers).
    ModbusPeer(const PtyPair& pty, const std::vector<int>& slaves)
    {
        ctx_ = modbus_new_rtu("/dev/null", 115200, 'N', 8, 1);
        modbus_set_slave(ctx_, slaves.empty() ? 1 : slaves.front());
        modbus_set_socket(ctx_, pty.master());
        modbus_set_indication_timeout(ctx_, 0, 20000);
        map_ = modbus_mapping_new_start_address(0, 0, 0, 0, 0, 0x6210, 0, 0);
        for (std::size_t k = 1; k < slaves.size(); ++k)
            altri_[slaves[k]] = modbus_mapping_new_start_address(0, 0, 0, 0, 0, 0x6210, 0, 0);
        primo_ = slaves.empty() ? 1 : slaves.front();
        thread_ = std::thread([this] { altri_.empty() ? ciclo() : cicloMulti(); });
    }
    ~ModbusPeer()
    {
        fermo_.store(true);
        thread_.join();
        modbus_mapping_free(map_);
        for (auto& [id, m] : altri_)
            modbus_mapping_free(m);
        modbus_free(ctx_); // the descriptor belongs to the pty pair
    }
    std::uint16_t Registro(int slave, std::uint16_t r) const
    {
        std::lock_guard l(m_);
        return mappa(slave)->tab_registers[r];
    }
    void ImpostaRegistro(int slave, std::uint16_t r, std::uint16_t v)
    {
        std::lock_guard l(m_);
        mappa(slave)->tab_registers[r] = v;
    }
    // The CRC-16/MODBUS of the bytes (scripted replies).
    static std::uint16_t Crc(const std::vector<std::uint8_t>& b, std::size_t n)
    {
        std::uint16_t crc = 0xFFFF;
        for (std::size_t i = 0; i < n; ++i) {
            crc ^= b[i];
            for (int k = 0; k < 8; ++k)
                crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : static_cast<std::uint16_t>(crc >> 1);
        }
        return crc;
    }
    // The bytes with their CRC appended, low byte first.
    static std::vector<std::uint8_t> ConCrc(std::vector<std::uint8_t> b)
    {
        const std::uint16_t c = Crc(b, b.size());
        b.push_back(static_cast<std::uint8_t>(c & 0xFF));
        b.push_back(static_cast<std::uint8_t>(c >> 8));
        return b;
    }
    ModbusPeer(const ModbusPeer&) = delete;
    ModbusPeer& operator=(const ModbusPeer&) = delete;

    std::uint16_t Registro(std::uint16_t r) const
    {
        std::lock_guard l(m_);
        return map_->tab_registers[r];
    }
    void ImpostaRegistro(std::uint16_t r, std::uint16_t v)
    {
        std::lock_guard l(m_);
        map_->tab_registers[r] = v;
    }
    void ImpostaRisposta(Risposta f)
    {
        std::lock_guard l(m_);
        risposta_ = std::move(f);
    }
    // Accepted requests, in order of arrival.
    std::vector<std::vector<std::uint8_t>> Richieste() const
    {
        std::lock_guard l(m_);
        return richieste_;
    }
    // Writes of `valore` to register `r` accepted so far.
    int Scritture(std::uint16_t r, std::uint16_t valore) const
    {
        std::lock_guard l(m_);
        int n = 0;
        for (const auto& q : richieste_)
            if (q.size() >= 6 && q[1] == 0x06 && ((q[2] << 8) | q[3]) == r && ((q[4] << 8) | q[5]) == valore)
                ++n;
        return n;
    }
    // Scripted replies go out in pieces of `byte` bytes, `pausa` apart (a
    // USB adapter handing a reply on in pieces); 0: whole.
    void ImpostaPezzi(std::size_t byte, std::chrono::milliseconds pausa)
    {
        std::lock_guard l(m_);
        pezzo_ = byte;
        pausa_ = pausa;
    }
    int Rifiutate() const { return rifiutate_.load(); }
    std::size_t Accettate() const
    {
        std::lock_guard l(m_);
        return richieste_.size();
    }
    // Waits (bounded) until `pred` holds.
    bool Attendi(const std::function<bool()>& pred, int ms = 5000) const
    {
        const auto fine = PeerClock::now() + std::chrono::milliseconds(ms);
        while (PeerClock::now() < fine) {
            if (pred())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return pred();
    }

private:
    void ciclo()
    {
        std::vector<std::uint8_t> req(MODBUS_RTU_MAX_ADU_LENGTH);
        while (!fermo_.load()) {
            const int n = modbus_receive(ctx_, req.data());
            if (n == 0)
                continue; // a request for another slave
            if (n < 0) {
                if (errno == EMBBADCRC || errno == EMBBADDATA || errno == EMBXILFUN)
                    rifiutate_.fetch_add(1);
                else
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            std::vector<std::uint8_t> q(req.begin(), req.begin() + n);
            std::vector<std::uint8_t> propria;
            {
                std::lock_guard l(m_);
                richieste_.push_back(q);
                if (q[1] == 0x03 && risposta_)
                    propria = risposta_(q);
            }
            if (!propria.empty()) {
                scrivi(modbus_get_socket(ctx_), propria);
                continue;
            }
            std::lock_guard l(m_);
            modbus_reply(ctx_, req.data(), n, map_);
        }
    }

    void scrivi(int fd, const std::vector<std::uint8_t>& b)
    {
        std::size_t pezzo = 0;
        std::chrono::milliseconds pausa{0};
        {
            std::lock_guard l(m_);
            pezzo = pezzo_;
            pausa = pausa_;
        }
        if (pezzo == 0)
            pezzo = b.size();
        for (std::size_t i = 0; i < b.size(); i += pezzo) {
            if (i > 0)
                std::this_thread::sleep_for(pausa);
            ::write(fd, b.data() + i, std::min(pezzo, b.size() - i));
        }
    }

    modbus_mapping_t* mappa(int slave) const
    {
        if (slave == primo_)
            return map_;
        const auto it = altri_.find(slave);
        return it == altri_.end() ? map_ : it->second;
    }

    // Several ids: frames of 8 bytes (functions 03 and 06) cut by the peer,
    // checked by their CRC; a partial frame is dropped after 20 ms of
    // silence.
    void cicloMulti()
    {
        const int fd = modbus_get_socket(ctx_);
        std::vector<std::uint8_t> buf;
        while (!fermo_.load()) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) {
                if (!buf.empty())
                    rifiutate_.fetch_add(1);
                buf.clear();
                continue;
            }
            std::uint8_t tmp[256];
            const ssize_t n = ::read(fd, tmp, sizeof tmp);
            if (n <= 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            buf.insert(buf.end(), tmp, tmp + n);
            while (buf.size() >= 8) {
                std::vector<std::uint8_t> q(buf.begin(), buf.begin() + 8);
                buf.erase(buf.begin(), buf.begin() + 8);
                const std::uint16_t c = Crc(q, 6);
                if ((q[1] != 0x03 && q[1] != 0x06) || q[6] != (c & 0xFF) || q[7] != (c >> 8)) {
                    rifiutate_.fetch_add(1);
                    buf.clear();
                    break;
                }
                if (q[0] != primo_ && !altri_.count(q[0]))
                    continue; // another id: silence, as on a real line
                std::vector<std::uint8_t> propria;
                {
                    std::lock_guard l(m_);
                    richieste_.push_back(q);
                    if (q[1] == 0x03 && risposta_)
                        propria = risposta_(q);
                }
                if (!propria.empty()) {
                    scrivi(fd, propria);
                    continue;
                }
                std::lock_guard l(m_);
                modbus_reply(ctx_, q.data(), static_cast<int>(q.size()), mappa(q[0]));
            }
        }
    }

    modbus_t* ctx_ = nullptr;
    std::map<int, modbus_mapping_t*> altri_;
    std::size_t pezzo_ = 0;
    std::chrono::milliseconds pausa_{0};
    int primo_ = 1;
    modbus_mapping_t* map_ = nullptr;
    mutable std::mutex m_;
    Risposta risposta_;
    std::vector<std::vector<std::uint8_t>> richieste_;
    std::atomic<int> rifiutate_{0};
    std::atomic<bool> fermo_{false};
    std::thread thread_;
};

} // namespace velkor::testpeers
