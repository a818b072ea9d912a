// The change signal of the drawing thread: whoever changes what a frame
// shows (a fix stored in the GNSS state, a point recorded, a job put in
// place, a command code carried out, a touch) calls Notifica; the drawing
// thread composes a frame only after a change, waiting on Attendi between
// frames (with a bound, for what changes by time alone: blinking, the
// clock, a message's time-out).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stop_token>

namespace velkor {

class SegnaleCambio {
public:
    SegnaleCambio() = default;
    SegnaleCambio(const SegnaleCambio&) = delete;
    SegnaleCambio& operator=(const SegnaleCambio&) = delete;

    // A change: never blocks beyond the signal's own short lock.
    void Notifica()
    {
        {
            std::lock_guard lock(m_);
            ++n_;
        }
        cv_.notify_all();
    }

    // Changes so far.
    std::uint64_t Valore() const
    {
        std::lock_guard lock(m_);
        return n_;
    }

    // Waits until the count differs from `visto` (a change after it was
    // read), at most `limite`, returning early on a stop request; the
    // count then.
    std::uint64_t Attendi(std::uint64_t visto, std::chrono::milliseconds limite, std::stop_token stop)
    {
        std::unique_lock lock(m_);
        cv_.wait_for(lock, stop, limite, [&] { return n_ != visto; });
        return n_;
    }

private:
    mutable std::mutex m_;
    std::condition_variable_any cv_;
    std::uint64_t n_ = 0;
};

// The program's one signal for its drawing thread.
SegnaleCambio& segnaleDisegno();

} // namespace velkor
