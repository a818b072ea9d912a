/*
 * Turns stored date and duration texts into display texts. A date text is cut into year, month and
 * day, checked against the calendar and formatted, with the given fallback date taking over when
 * the check fails.
 */
#include "core/data_ora.h"

#include <cstdint>
#include <ctime>

#include "core/stringhe.h"
#include "platform/numbers.h"

namespace velkor {
namespace {

bool isLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m == 2 && isLeapYear(y))
        return 29;
    // The month must be 1 to 12 here; isValidDate tests that earlier in its && chain.
    return kDays[m - 1];
}

std::string twoDigits(std::int64_t v) { return PadL(platform::formatInt(v), 2, U'0'); }

} // namespace

bool isValidDate(const CivilDate& d)
{
    return d.year >= 1 && d.year <= 9999 && d.month >= 1 && d.month <= 12 && d.day >= 1 &&
           d.day <= daysInMonth(d.year, d.month);
}

CivilDate localToday()
{
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    if (!localtime_r(&now, &parts))
        return CivilDate{1970, 1, 1};
    return CivilDate{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday};
}

std::string formatShortDate(const CivilDate& d)
{
    return twoDigits(d.day) + "-" + twoDigits(d.month) + "-" + PadL(platform::formatInt(d.year), 4, U'0');
}

std::string VKData2Str(std::string_view data, const CivilDate& today)
{
    // Copy counts from 1, so "20260305" splits into 2026, 3 and 5.
    const CivilDate d{LVal(Copy(data, 1, 4)), LVal(Copy(data, 5, 2)), LVal(Copy(data, 7, 2))};
    return formatShortDate(isValidDate(d) ? d : today);
}

std::string VKData2Str(std::string_view data) { return VKData2Str(data, localToday()); }

std::string VKTime2Str(std::string_view secondi)
{
    const std::int64_t total = LVal(secondi);
    const std::int64_t s = total < 0 ? -total : total;
    // The sign goes in front once, and the parts use the absolute count: -3725 gives "-1:02:05".
    return std::string(total < 0 ? "-" : "") + platform::formatInt(s / 3600) + ":" + twoDigits((s % 3600) / 60) +
           ":" + twoDigits(s % 60);
}

} // namespace velkor
