// A Modbus RTU slave on the master side of a pseudo-terminal pair, built on
// libmodbus: it plays the autosteer's motor driver (function 06 into its
// holding registers, the echo as reply) and the register angle sensor
// (function 03). libmodbus checks every request's CRC and framing on its
// own, so what it accepts is an independent check of the frames we send.
//
// The sensor's reply can be replaced (corrupted, three data bytes) by a
// function; the peer counts the requests it accepted and refused, and
// keeps each accepted request's bytes.
#pragma once

#include <modbus/modbus.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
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
        thread_ = std::thread([this] { ciclo(); });
    }
    ~ModbusPeer()
    {
        fermo_.store(true);
        thread_.join();
        modbus_mapping_free(map_);
        modbus_free(ctx_); // the descriptor belongs to the pty pair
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
                ::write(modbus_get_socket(ctx_), propria.data(), propria.size());
                continue;
            }
            std::lock_guard l(m_);
            modbus_reply(ctx_, req.data(), n, map_);
        }
    }

    modbus_t* ctx_ = nullptr;
    modbus_mapping_t* map_ = nullptr;
    mutable std::mutex m_;
    Risposta risposta_;
    std::vector<std::vector<std::uint8_t>> richieste_;
    std::atomic<int> rifiutate_{0};
    std::atomic<bool> fermo_{false};
    std::thread thread_;
};

} // namespace velkor::testpeers
