// Locale-free number parsing and formatting for everything the terminal reads
// from or writes to files and devices. The user's locale (a "," decimal
// separator under it_IT or de_DE) never changes what is written or read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velkor::platform {

// Integers: optional sign ("+" or "-"), then decimal digits, or "0x"/"0X"
// followed by hex digits. No blanks, nothing after the number. nullopt when
// the text is not such a number or does not fit the type.
std::optional<std::int64_t> parseInt64(std::string_view text);
std::optional<std::int32_t> parseInt32(std::string_view text);

// Reals with "." as decimal separator: optional sign ("+" or "-"), digits with
// an optional fraction (".5" and "5." are numbers), optional exponent. No
// blanks, no "," separator, no hex, no "inf"/"nan"; nullopt also when the
// value overflows a double.
std::optional<double> parseReal(std::string_view text);

// printf("%.*f", decimals, v) without the locale: "." separator, halves of the
// exact binary value rounded to even as printf does.
std::string formatFixed(double v, int decimals);

// printf("%*.*f", width, decimals, v): right-aligned, padded with blanks.
std::string formatFixedWidth(double v, int width, int decimals);

// Shortest text that reads back to exactly the same double ("0.1", "1e+300").
std::string formatShortest(double v);

// Decimal text of an integer.
std::string formatInt(std::int64_t v);

// Round to the nearest integer, halves to even (2.5 -> 2, 3.5 -> 4), whatever
// the current rounding mode of the thread.
double roundHalfEven(double v);

} // namespace velkor::platform
