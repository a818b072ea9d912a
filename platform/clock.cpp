#include "platform/clock.h"

#include <cerrno>
#include <ctime>

namespace velkor::platform {

namespace {

std::atomic<Clock*> injectedClock{nullptr};

SteadyClock& steadyClock()
{
    static SteadyClock clock;
    return clock;
}

} // namespace

Clock::~Clock() = default;

Tick SteadyClock::now() const
{
    timespec ts{};
    // CLOCK_MONOTONIC cannot fail on Linux with a valid pointer.
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const auto ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                    static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<Tick>(ms); // keep the low 32 bits: the counter wraps
}

void SteadyClock::sleepFor(std::uint32_t ms)
{
    // An absolute deadline, so a signal that wakes us early does not make the
    // total sleep longer or shorter.
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += static_cast<time_t>(ms / 1000u);
    deadline.tv_nsec += static_cast<long>(ms % 1000u) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

Clock& systemClock()
{
    Clock* clock = injectedClock.load(std::memory_order_acquire);
    return clock != nullptr ? *clock : steadyClock();
}

void setSystemClock(Clock* clock)
{
    injectedClock.store(clock, std::memory_order_release);
}

} // namespace velkor::platform
