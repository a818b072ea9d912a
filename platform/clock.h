// Millisecond tick counter. Every timing in the terminal (cycles, heartbeats,
// time-outs) is measured in ticks of an unsigned 32-bit counter that wraps
// about every 49.7 days; elapsed times are always taken as the unsigned
// difference of two ticks, which stays right across the wrap as long as the
// interval itself is shorter than the full period.
#pragma once

#include <atomic>
#include <cstdint>

namespace velkor::platform {

using Tick = std::uint32_t;

// Milliseconds from `from` to `to`, modulo 2^32, so a reading taken after
// the counter wrapped still gives the right elapsed time.
inline std::uint32_t ticksBetween(Tick from, Tick to)
{
    return static_cast<std::uint32_t>(to - from);
}

class Clock {
public:
    virtual ~Clock();
    virtual Tick now() const = 0;
    virtual void sleepFor(std::uint32_t ms) = 0;
};

// The real clock: CLOCK_MONOTONIC in milliseconds, truncated to 32 bits.
class SteadyClock final : public Clock {
public:
    Tick now() const override;
    // Sleeps at least `ms` milliseconds, also when signals interrupt it.
    void sleepFor(std::uint32_t ms) override;
};

// A clock for tests: time moves only when told to. Safe to use from several
// threads at once.
class FakeClock final : public Clock {
public:
    explicit FakeClock(Tick start = 0) : now_(start) {}

    Tick now() const override { return now_.load(std::memory_order_acquire); }
    // Moves virtual time forward instead of sleeping.
    void sleepFor(std::uint32_t ms) override { advance(ms); }

    void advance(std::uint32_t ms) { now_.fetch_add(ms, std::memory_order_acq_rel); }
    void set(Tick t) { now_.store(t, std::memory_order_release); }

private:
    std::atomic<Tick> now_;
};

// The clock the whole process uses. Normally a SteadyClock; tests may put a
// FakeClock in its place. The installed clock must outlive its use; passing
// nullptr puts the steady clock back.
Clock& systemClock();
void setSystemClock(Clock* clock);

} // namespace velkor::platform
