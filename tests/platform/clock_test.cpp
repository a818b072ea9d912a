#include "platform/clock.h"

#include <gtest/gtest.h>

#include <ctime>

namespace velkor::platform {
namespace {

constexpr Tick nearWrap = 0xFFFFF000u;

TEST(TicksBetween, UnsignedDifferenceSurvivesTheWrap)
{
    struct Case {
        Tick from;
        Tick to;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {0u, 0u, 0u},
        {100u, 350u, 250u},
        {0xFFFFFFFFu, 0u, 1u},
        {nearWrap, 0x00000500u, 0x1500u},
        {0x80000000u, 0x7FFFFFFFu, 0xFFFFFFFFu}, // "to" is one tick behind
    };
    for (const Case& c : cases)
        EXPECT_EQ(ticksBetween(c.from, c.to), c.expected) << c.from << " -> " << c.to;
}

TEST(FakeClock, ElapsedTimesAcrossTheWrapAreRight)
{
    FakeClock clock(nearWrap);
    const Tick start = clock.now();
    EXPECT_EQ(start, nearWrap);

    clock.advance(0x0FFFu);
    EXPECT_EQ(clock.now(), 0xFFFFFFFFu);
    EXPECT_EQ(ticksBetween(start, clock.now()), 0x0FFFu);

    clock.advance(1u);
    EXPECT_EQ(clock.now(), 0u);
    EXPECT_EQ(ticksBetween(start, clock.now()), 0x1000u);

    clock.sleepFor(500u); // virtual: moves time instead of sleeping
    EXPECT_EQ(clock.now(), 500u);
    EXPECT_EQ(ticksBetween(start, clock.now()), 0x1000u + 500u);
}

// The way every time-out in the terminal is written: it must neither fire
// early nor hang when the counter wraps while waiting.
TEST(FakeClock, TimeOutAcrossTheWrapFiresOnTime)
{
    const std::uint32_t timeout = 10'000u;
    FakeClock clock(0xFFFFFFFFu - 4'000u);
    const Tick start = clock.now();
    std::uint32_t steps = 0;
    while (ticksBetween(start, clock.now()) < timeout && steps < 100'000u) {
        clock.sleepFor(5u);
        ++steps;
    }
    EXPECT_EQ(steps, timeout / 5u);
    EXPECT_LT(clock.now(), start); // really wrapped on the way
}

TEST(FakeClock, SetMovesTimeAnywhere)
{
    FakeClock clock;
    EXPECT_EQ(clock.now(), 0u);
    clock.set(1234u);
    EXPECT_EQ(clock.now(), 1234u);
    clock.set(7u); // backwards too: tests may need it
    EXPECT_EQ(clock.now(), 7u);
}

std::uint32_t monotonicMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                                      static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u);
}

TEST(SteadyClock, CountsMonotonicMilliseconds)
{
    SteadyClock clock;
    // Bracketed by two readings of CLOCK_MONOTONIC in milliseconds: catches a
    // clock in the wrong unit or on the wrong base.
    const Tick before = monotonicMs();
    const Tick reading = clock.now();
    const Tick after = monotonicMs();
    EXPECT_LE(ticksBetween(before, reading), ticksBetween(before, after));

    Tick previous = clock.now();
    for (int i = 0; i < 10'000; ++i) {
        const Tick current = clock.now();
        // A step backwards would show up as a huge unsigned difference.
        ASSERT_LT(ticksBetween(previous, current), 0x80000000u);
        previous = current;
    }
}

TEST(SteadyClock, SleepForReallySleeps)
{
    // Only the lower bound, which the system guarantees; never an upper one.
    SteadyClock clock;
    const Tick start = clock.now();
    clock.sleepFor(20u);
    EXPECT_GE(ticksBetween(start, clock.now()), 20u);
}

TEST(SystemClock, TestsCanInjectAFakeAndRestoreTheSteadyClock)
{
    FakeClock fake(nearWrap);
    setSystemClock(&fake);
    EXPECT_EQ(&systemClock(), &fake);
    systemClock().sleepFor(60'000u);
    EXPECT_EQ(fake.now(), nearWrap + 60'000u);

    setSystemClock(nullptr);
    EXPECT_NE(&systemClock(), &fake);
    EXPECT_NE(dynamic_cast<SteadyClock*>(&systemClock()), nullptr);
}

} // namespace
} // namespace velkor::platform
