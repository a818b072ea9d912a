// Correction bytes on their way from the NTRIP client to the receivers.
//
// Each GNSS channel has its own queue: the NTRIP thread pushes a copy of
// every block into the queue of each receiver that takes corrections, and
// each reader thread drains only its own. So a new block never overwrites
// bytes a slower channel has not written yet, and no two threads share an
// unguarded buffer.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

namespace velkor {

// Bytes first in, first out, bounded: when full, the oldest bytes go (old
// corrections are worth less than new ones).
class CodaCorrezioni {
public:
    explicit CodaCorrezioni(std::size_t capacita = 64 * 1024);

    void Aggiungi(std::span<const std::uint8_t> dati);
    // Moves up to dest.size() bytes out, oldest first; the count.
    std::size_t Preleva(std::span<std::uint8_t> dest);
    std::size_t Conta() const;
    void Svuota();
    // Bytes dropped because the queue was full.
    std::size_t Persi() const;

private:
    mutable std::mutex m_;
    std::vector<std::uint8_t> buf_;
    std::size_t testa_ = 0; // index of the oldest byte
    std::size_t conta_ = 0;
    std::size_t persi_ = 0;
};

class CorrezioniNtrip {
public:
    // The NTRIP client keeps these in step with its own state: its worker
    // runs (corrections are forwarded only then), and it is enabled in the
    // settings (the set-up scripts leave the radio port alone then).
    std::atomic<bool> ThreadEnabled{false};
    std::atomic<bool> Abilitato{false};

    // The queue of channel 1..3; nullptr for any other number.
    CodaCorrezioni* Coda(int canale);

    // One block read from the caster: to GPS1 always, to GPS2 and GPS3 when
    // their antennas are in use.
    void Distribuisci(std::span<const std::uint8_t> blocco, bool gps2, bool gps3);

private:
    std::array<CodaCorrezioni, 3> code_;
};

} // namespace velkor
