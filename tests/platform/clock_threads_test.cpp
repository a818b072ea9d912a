// labels: threads
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace velkor::platform {
namespace {

TEST(FakeClockThreads, AdvancesFromTwoThreadsAreAllCounted)
{
    constexpr int perThread = 20'000;
    const Tick start = 0xFFFFF000u; // the sum crosses the wrap
    FakeClock clock(start);

    auto worker = [&clock] {
        for (int i = 0; i < perThread; ++i) {
            clock.advance(1u);
            clock.sleepFor(1u);
        }
    };
    std::thread a(worker);
    std::thread b(worker);

    // Readers see time only going forward while the writers run.
    std::uint32_t lastElapsed = 0;
    for (int i = 0; i < perThread; ++i) {
        const std::uint32_t elapsed = ticksBetween(start, clock.now());
        ASSERT_GE(elapsed, lastElapsed);
        ASSERT_LE(elapsed, 4u * perThread);
        lastElapsed = elapsed;
    }
    a.join();
    b.join();

    EXPECT_EQ(ticksBetween(start, clock.now()), 4u * perThread);
}

TEST(SystemClockThreads, SwappingTheClockWhileOthersReadIt)
{
    FakeClock fake(42u);
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop.load()) {
            Clock& clock = systemClock();
            (void)clock.now();
        }
    });
    for (int i = 0; i < 2'000; ++i) {
        setSystemClock(&fake);
        setSystemClock(nullptr);
    }
    stop.store(true);
    reader.join();
    EXPECT_EQ(fake.now(), 42u);
}

} // namespace
} // namespace velkor::platform
