// labels: settings
#include "core/data_ora.h"

#include <gtest/gtest.h>

using namespace velkor;

TEST(DataOra, Time2StrShowsUnpaddedHours)
{
    struct Case {
        const char* seconds;
        const char* shown;
    };
    const Case cases[] = {
        {"3725", "1:02:05"},   {"90000", "25:00:00"}, {"x", "0:00:00"},     {"", "0:00:00"},
        {"0", "0:00:00"},      {"59", "0:00:59"},     {"3600", "1:00:00"},  {" 61 ", "0:01:01"},
        {"12.5", "0:00:00"},   {"-61", "-0:01:01"},   {"2147483647", "596523:14:07"},
        {"-2147483648", "-596523:14:08"},  // the lowest count has no 32-bit opposite: no overflow here
        {"99999999999", "0:00:00"},        // beyond 32 bits is no number
    };
    for (const Case& c : cases)
        EXPECT_EQ(VKTime2Str(c.seconds), c.shown) << c.seconds;
}

TEST(DataOra, Data2StrGivesTodayForAnInvalidDate)
{
    const CivilDate today{2026, 3, 5};
    struct Case {
        const char* stored;
        const char* shown;
    };
    const Case cases[] = {
        {"20240315", "15-03-2024"}, {"20241315", "05-03-2026"},  // month 13
        {"20240229", "29-02-2024"}, {"20230229", "05-03-2026"},  // leap years
        {"19000229", "05-03-2026"}, {"20000229", "29-02-2000"},
        {"20240431", "05-03-2026"}, {"20240400", "05-03-2026"},
        {"00000101", "05-03-2026"}, {"2024", "05-03-2026"},
        {"abcdefgh", "05-03-2026"}, {"", "05-03-2026"},
        {"00010101", "01-01-0001"}, {"99991231", "31-12-9999"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VKData2Str(c.stored, today), c.shown) << c.stored;
}

TEST(DataOra, LocalTodayIsARealDate)
{
    EXPECT_TRUE(isValidDate(localToday()));
    EXPECT_EQ(formatShortDate(localToday()).size(), 10u);
}
