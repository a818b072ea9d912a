// Date and time texts shown to the operator, and the calendar date of today.
// Dates are shown in the terminal's short date format, day-month-year with
// "-" between them ("05-03-2026").
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace velkor {

struct CivilDate {
    int year = 0;
    int month = 0;
    int day = 0;
};

// A real calendar date, years 1 to 9999.
bool isValidDate(const CivilDate& d);

// Today in the local time zone.
CivilDate localToday();

// Where the "today" of the date texts and the error log comes from; tests
// hand in a fixed date.
using TodaySource = std::function<CivilDate()>;

// "dd-mm-yyyy".
std::string formatShortDate(const CivilDate& d);

// A date stored as "yyyymmdd" (each part read as a number) in the short date
// format; a text that is not a valid date gives today's date.
std::string VKData2Str(std::string_view data, const CivilDate& today);
std::string VKData2Str(std::string_view data);

// A count of seconds stored as text, as hours (not padded) ":" minutes ":"
// seconds: "3725" gives "1:02:05", "90000" gives "25:00:00". A text that is
// not a number counts as 0; a negative count is shown with a leading "-".
std::string VKTime2Str(std::string_view secondi);

} // namespace velkor
