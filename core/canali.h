// Serial communication records: one GNSS channel (port settings, reader
// state, receive buffers, the queue of receiver commands, the watchdog's
// repair state), the three channels GPS1..GPS3, and one slot of the device
// port pool.
//
// Sharing: a channel's buffers belong to its reader thread. The counters,
// ticks and repair fields are read by the watchdog on the window thread and
// written by both, so they are atomics. The command queue is written by the
// window and computation threads and emptied by the reader thread, so it is a
// locked queue. The port settings (Port, BaudRate, Bluetooth) are written
// only while the channel's reader thread does not run.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"

namespace velkor {

// Receiver command lines waiting to be sent, first in, first out.
class CodaComandi {
public:
    void Accoda(std::string riga);
    // The oldest line, removed; nullopt when the queue is empty.
    std::optional<std::string> Preleva();
    void Svuota();
    std::size_t Conta() const;
    bool Vuota() const { return Conta() == 0; }
    // A copy of the lines, oldest first.
    std::vector<std::string> Righe() const;

private:
    mutable std::mutex m_;
    std::deque<std::string> righe_;
};

// One GNSS channel.
class TZRCanalCom {
public:
    static constexpr std::size_t kDimBuffer = 4096;

    TZRCanalCom() = default;
    TZRCanalCom(const TZRCanalCom&) = delete;
    TZRCanalCom& operator=(const TZRCanalCom&) = delete;

    std::int32_t Canale = 0; // 1, 2 or 3
    std::string Port;        // logical name, from the tool configuration
    std::int32_t BaudRate = 0;
    std::int32_t Bluetooth = 0; // 2: Bluetooth LE receiver behind a virtual port
    std::atomic<bool> ThrAttiva{false};
    // Open port: a file descriptor, -1 when closed. (The reader thread and
    // its stop signal belong to the channel code that opens the port.)
    std::atomic<int> HandlePort{-1};
    std::atomic<std::int32_t> ThrReadFreqCounter{0};
    std::atomic<std::int32_t> ThrReadFreqValue{0};
    std::atomic<platform::Tick> ThrReadFreqStart{0};
    std::atomic<platform::Tick> ThrReadLastRcv{0};
    std::atomic<std::int32_t> ThrWriteFreqCounter{0};
    std::atomic<std::int32_t> ThrWriteFreqValue{0};
    std::atomic<platform::Tick> ThrWriteFreqStart{0};
    std::atomic<platform::Tick> ThrWriteLastSend{0};
    std::atomic<std::int32_t> ThrRepairCount{0};
    std::atomic<std::int32_t> ThrRepairDelay{10}; // s between two repairs
    std::atomic<std::int32_t> ThrRepairStatus{-1}; // -1: not yet checked
    std::atomic<platform::Tick> ThrRepairFirstInvalid{0};
    std::array<std::uint8_t, kDimBuffer> BufferRicevuti{}; // line being assembled
    std::array<std::uint8_t, kDimBuffer> BufTmpBlkRcv{};   // block read from the port
    std::atomic<std::int32_t> IndexDatRic{0}; // next write position in BufferRicevuti
    std::int32_t Tag = 0;
    CodaComandi MsgToSend;
    std::atomic<std::uint32_t> MsgToSend_Wait{300}; // ms before the next queued line
    std::atomic<platform::Tick> MsgToSend_Last{0};

    // Sentence type last handled on this channel.
    std::string NMEA_LastMsg() const;
    void SetNMEA_LastMsg(std::string tipo);

private:
    mutable std::mutex lastMsgMutex_;
    std::string lastMsg_;
};

// The three GNSS channels.
class TZRCommConf {
public:
    TZRCommConf()
    {
        GPS1.Canale = 1;
        GPS2.Canale = 2;
        GPS3.Canale = 3;
    }

    TZRCanalCom GPS1;
    TZRCanalCom GPS2;
    TZRCanalCom GPS3;

    // Channel 1..3; nullptr otherwise.
    TZRCanalCom* Canale(int numero);
};

// One slot of the device port pool (guarded by the pool).
struct TZRCommDisp {
    std::string Nome;     // port name; empty: the slot is free
    std::string Processi; // turn queue: users' numbers, each followed by ","
    std::int32_t Velocita = 0;
    std::int32_t Utilizzo = 0; // users
    int Handle = -1;           // open port, -1 when none

    // A free slot.
    void Reset();
    // The slot holds the port with its first user.
    void Assign(std::string nome, std::int32_t velocita, int handle);
};

} // namespace velkor
