/*
 * Checks number parsing, formatting and rounding against tables of exact results and, for
 * fixed-point text, against the C library's own printf. The printf helpers supply the expected
 * text, so the comparisons need the "C" locale in force; the locale test therefore puts it back
 * when it ends. Random values come from fixed seeds, so a failing run can be repeated. Formatting
 * and parsing meet in the round trips, where text from the formatter must parse back to the same
 * value.
 */
#include "platform/numbers.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace velkor::platform {
namespace {

// What glibc printf writes for the same value, in the C locale.
std::string printfFixed(double v, int decimals) {
    // The largest double has 309 digits before the point; with sign, point and terminator that is
    // 312 characters, so 400 beyond the decimals is enough. It also covers a precision of -1,
    // where printf writes 6 decimals into 399 bytes.
    std::vector<char> buffer(static_cast<std::size_t>(decimals) + 400);
    std::snprintf(buffer.data(), buffer.size(), "%.*f", decimals, v);
    return buffer.data();
}

std::string printfFixedWidth(double v, int width, int decimals) {
    // A negative width means left-justified to printf, so the space needed is its absolute value;
    // adding it signed would shrink the buffer.
    std::vector<char> buffer(static_cast<std::size_t>(decimals) + 400 +
                             static_cast<std::size_t>(std::abs(width)));
    std::snprintf(buffer.data(), buffer.size(), "%*.*f", width, decimals, v);
    return buffer.data();
}

// One text with its expected result at both widths. A value in as64 beside nullopt in as32 marks a
// number that is well formed but out of 32-bit range.
struct IntCase {
    const char* text;
    std::optional<std::int64_t> as64;
    std::optional<std::int32_t> as32;
};

TEST(ParseInt, TableOfCases) {
    // Hex digits give a magnitude, not a bit pattern: 0xFFFFFFFF is 4294967295 and does not fit 32
    // bits, rather than becoming -1. Likewise 0x8000000000000000 is 2^63, one past the 64-bit
    // maximum, and is accepted only with a minus sign.
    const std::vector<IntCase> cases = {
        {"0", 0, 0},
        {"42", 42, 42},
        {"+42", 42, 42},
        {"-42", -42, -42},
        {"007", 7, 7},
        {"-0", 0, 0},
        {"0x1F", 31, 31},
        {"0X1f", 31, 31},
        {"-0x10", -16, -16},
        {"+0x10", 16, 16},
        {"2147483647", 2147483647, 2147483647},
        {"-2147483648", -2147483648LL, std::numeric_limits<std::int32_t>::min()},
        {"2147483648", 2147483648LL, std::nullopt},
        {"-2147483649", -2147483649LL, std::nullopt},
        {"0xFFFFFFFF", 4294967295LL, std::nullopt},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max(), std::nullopt},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min(), std::nullopt},
        {"-0x8000000000000000", std::numeric_limits<std::int64_t>::min(), std::nullopt},
        {"9223372036854775808", std::nullopt, std::nullopt},
        {"0x8000000000000000", std::nullopt, std::nullopt},
        {"99999999999999999999999", std::nullopt, std::nullopt},
        // Not integers.
        {"", std::nullopt, std::nullopt},
        {"+", std::nullopt, std::nullopt},
        {"-", std::nullopt, std::nullopt},
        {"+-1", std::nullopt, std::nullopt},
        {"-+1", std::nullopt, std::nullopt},
        {"++1", std::nullopt, std::nullopt},
        {"--1", std::nullopt, std::nullopt},
        {" 42", std::nullopt, std::nullopt},
        {"42 ", std::nullopt, std::nullopt},
        {"4.2", std::nullopt, std::nullopt},
        {"1e3", std::nullopt, std::nullopt},
        {"12a", std::nullopt, std::nullopt},
        {"0x", std::nullopt, std::nullopt},
        {"0x-1", std::nullopt, std::nullopt},
        {"0x+1", std::nullopt, std::nullopt},
        {"0x0x1", std::nullopt, std::nullopt},
        {"0xG", std::nullopt, std::nullopt},
        {"x1F", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // The quotes in the message make leading and trailing blanks visible, as in " 42" and "42
        // ".
        EXPECT_EQ(parseInt64(c.text), c.as64) << '"' << c.text << '"';
        EXPECT_EQ(parseInt32(c.text), c.as32) << '"' << c.text << '"';
    }
}

struct RealCase {
    const char* text;
    std::optional<double> value;
};

TEST(ParseReal, TableOfCases) {
    // The two ends of the range differ: 1e400 is refused because no finite double holds it, while
    // 1e-400 is accepted as zero. Hex, inf and nan, which strtod would take, are refused here.
    const std::vector<RealCase> cases = {
        {"0", 0.0},
        {"4.25", 4.25},
        {"+4.25", 4.25},
        {"-4.25", -4.25},
        {".5", 0.5},
        {"-.5", -0.5},
        {"5.", 5.0},
        {"1e3", 1000.0},
        {"1E3", 1000.0},
        {"2.5e-3", 0.0025},
        {"1e+3", 1000.0},
        {"+1e3", 1000.0},
        {"0.1", 0.1},
        {"1.7976931348623157e308", std::numeric_limits<double>::max()},
        {"4.9406564584124654e-324", std::numeric_limits<double>::denorm_min()},
        // So small that it rounds to zero: still a number.
        {"1e-400", 0.0},
        // Not numbers, or not numbers a double can hold.
        {"1e400", std::nullopt},
        {"-1e400", std::nullopt},
        {"1e999999999999999999999", std::nullopt},
        {"", std::nullopt},
        {".", std::nullopt},
        {"+", std::nullopt},
        {"+-1", std::nullopt},
        {"-+1", std::nullopt},
        {"++1", std::nullopt},
        {"4,2", std::nullopt},
        {" 4.2", std::nullopt},
        {"4.2 ", std::nullopt},
        {"1e", std::nullopt},
        {"1e+", std::nullopt},
        {"0x1F", std::nullopt},
        {"inf", std::nullopt},
        {"-inf", std::nullopt},
        {"+inf", std::nullopt},
        {"infinity", std::nullopt},
        {"nan", std::nullopt},
        {"-nan", std::nullopt},
        {"NaN", std::nullopt},
        {"1.2.3", std::nullopt},
        {"abc", std::nullopt},
    };
    for (const auto& c : cases) {
        // The comparison is exact, with no tolerance, so 0.1 must parse to the very double the
        // compiler makes of the literal.
        EXPECT_EQ(parseReal(c.text), c.value) << '"' << c.text << '"';
    }
}

// -0.0 == 0.0 is true, so the table's comparison cannot see a lost sign; signbit can.
TEST(ParseReal, KeepsTheSignOfZero) {
    // ASSERT rather than EXPECT, because the next line dereferences the optional, which is
    // undefined when it is empty.
    ASSERT_TRUE(parseReal("-0").has_value());
    EXPECT_TRUE(std::signbit(*parseReal("-0")));
    ASSERT_TRUE(parseReal("-1e-400").has_value());
    EXPECT_EQ(*parseReal("-1e-400"), 0.0);
    EXPECT_TRUE(std::signbit(*parseReal("-1e-400")));
}

struct FixedCase {
    double value;
    int decimals;
    const char* text;
};

TEST(FormatFixed, TableOfCases) {
    // Ties are judged on the stored binary value, not on the decimal text. 0.375 is stored
    // exactly, halfway between 0.37 and 0.38, and goes to the even digit 8; 1.005 is stored
    // slightly below its decimal text, so it is no tie and gives 1.00. A negative value that
    // rounds to zero keeps its minus.
    const std::vector<FixedCase> cases = {
        {0.0, 2, "0.00"},
        {1.5, 0, "2"},
        {2.5, 0, "2"},  // exact half: to even
        {3.5, 0, "4"},
        {0.125, 2, "0.12"}, // exact binary half: to even
        {0.375, 2, "0.38"},
        {2.675, 2, "2.67"}, // really 2.67499999...
        {1.005, 2, "1.00"},
        {-0.0001, 3, "-0.000"},
        {-0.0, 1, "-0.0"},
        {-1.25, 1, "-1.2"},
        {1e21, 1, "1000000000000000000000.0"},
        {123.456, -1, "123.456000"}, // negative precision: printf's default of 6
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatFixed(c.value, c.decimals), c.text) << c.value << " " << c.decimals;
        // Holding the same result against printf also checks the table itself: a mistaken expected
        // text makes one of the two comparisons fail.
        EXPECT_EQ(formatFixed(c.value, c.decimals), printfFixed(c.value, c.decimals));
    }
}

// Width is a minimum: "3.14" gets four blanks to reach 8, on the right when the width is negative,
// while the seven characters of "12345.7" exceed 3 and are not cut.
TEST(FormatFixed, WidthPadsLikePrintf) {
    EXPECT_EQ(formatFixedWidth(3.14159, 8, 2), "    3.14");
    EXPECT_EQ(formatFixedWidth(-3.14159, 8, 2), "   -3.14");
    EXPECT_EQ(formatFixedWidth(3.14159, -8, 2), "3.14    ");
    EXPECT_EQ(formatFixedWidth(12345.678, 3, 1), "12345.7");
}

// The same text as glibc's printf in the C locale, over values of every
// magnitude, exact binary halves and decimal ties that are not exact.
TEST(FormatFixed, MatchesPrintfOverManyValues) {
    // printf takes its decimal point from the process locale, so the reference text is only valid
    // once "C" is set.
    ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
    std::mt19937_64 random(20240611);
    std::vector<double> values = {0.0, -0.0, 0.5, -0.5, 1.5, 2.5, 0.125, 0.625, 2.675, 1.005,
                                  1.0e-7, -1.0e-7, 5e-324, std::numeric_limits<double>::max(),
                                  -std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN(),
                                  -std::numeric_limits<double>::quiet_NaN()};
    std::uniform_int_distribution<int> exponent(-12, 20);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    // In the loop below, numerator 1 with power 3 gives 1/8 = 0.125, an exact tie at two decimals;
    // numerator 267 gives 2675 / 1000 = 2.675, a tie only in decimal.
    std::uniform_int_distribution<std::int64_t> numerator(-1'000'000, 1'000'000);
    std::uniform_int_distribution<int> power(1, 12);
    std::uniform_int_distribution<std::uint64_t> bits;
    for (int i = 0; i < 4000; ++i) {
        values.push_back(unit(random) * std::pow(10.0, exponent(random)));
        // k / 2^m: exact binary values with a tie at some decimal place.
        values.push_back(static_cast<double>(numerator(random)) / std::ldexp(1.0, power(random)));
        // Decimal ties written in decimal, like 2.675 and 0.045.
        values.push_back(static_cast<double>(numerator(random) * 10 + 5) / 1000.0);
        // Any finite bit pattern.
        double any = std::bit_cast<double>(bits(random));
        // Random bits can form infinities and NaNs; those are already in the starting list with
        // both signs.
        if (std::isfinite(any)) {
            values.push_back(any);
        }
    }
    // Up to 20 decimals goes past the 17 significant digits that identify a double, so the digits
    // of its exact binary value must be right too.
    std::uniform_int_distribution<int> decimalsOf(0, 20);
    std::uniform_int_distribution<int> widthOf(-25, 25);
    for (const double v : values) {
        for (const int decimals : {0, 1, 2, 3, decimalsOf(random)}) {
            // The first mismatch ends the test instead of flooding the log, and the printed bits
            // let the exact value be rebuilt.
            ASSERT_EQ(formatFixed(v, decimals), printfFixed(v, decimals))
                << "value bits " << std::bit_cast<std::uint64_t>(v) << " decimals " << decimals;
        }
        const int width = widthOf(random);
        const int decimals = decimalsOf(random);
        ASSERT_EQ(formatFixedWidth(v, width, decimals), printfFixedWidth(v, width, decimals))
            << "value bits " << std::bit_cast<std::uint64_t>(v) << " width " << width;
    }
}

TEST(FormatFixed, ManyDecimalsMatchPrintf) {
    for (const double v : {5e-324, 0.1, -1.0 / 3.0, 1e300}) {
        // 5e-324 is 2^-1074 and needs 1074 decimals to be written in full: 30 shows only zeros,
        // 400 cuts into its digits, and 1100 must add zeros after the last one.
        for (const int decimals : {30, 400, 1074, 1100}) {
            EXPECT_EQ(formatFixed(v, decimals), printfFixed(v, decimals)) << v << " " << decimals;
        }
    }
}

TEST(FormatShortest, ReadsBackExactly) {
    EXPECT_EQ(formatShortest(0.1), "0.1");
    // The shorter notation wins: 1e+300 instead of 301 digits, but 100 below instead of 1e+02.
    EXPECT_EQ(formatShortest(1e300), "1e+300");
    EXPECT_EQ(formatShortest(-2.5), "-2.5");
    EXPECT_EQ(formatShortest(100.0), "100");
    std::mt19937_64 random(7);
    std::uniform_int_distribution<std::uint64_t> bits;
    for (int i = 0; i < 5000; ++i) {
        const double v = std::bit_cast<double>(bits(random));
        // parseReal refuses inf and nan, so only finite values can make the round trip.
        if (!std::isfinite(v)) {
            continue;
        }
        const auto back = parseReal(formatShortest(v));
        ASSERT_TRUE(back.has_value()) << formatShortest(v);
        // Comparing bits instead of values also catches a zero that comes back with the wrong
        // sign.
        ASSERT_EQ(std::bit_cast<std::uint64_t>(*back), std::bit_cast<std::uint64_t>(v))
            << formatShortest(v);
    }
}

TEST(FormatInt, Extremes) {
    EXPECT_EQ(formatInt(0), "0");
    EXPECT_EQ(formatInt(-42), "-42");
    // The minimum has no positive counterpart in 64 bits, so a formatter that simply negates it
    // would overflow.
    EXPECT_EQ(formatInt(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
    EXPECT_EQ(parseInt64(formatInt(std::numeric_limits<std::int64_t>::max())),
              std::numeric_limits<std::int64_t>::max());
}

TEST(RoundHalfEven, TableUnderEveryRoundingMode) {
    // 0.49999999999999994 is the double just below 0.5, where adding 0.5 and flooring would
    // wrongly give 1. 4503599627370495.5 is 2^52 - 0.5, the last double with a half; its lower
    // neighbour is odd, so it goes up to 2^52.
    const std::vector<std::pair<double, double>> cases = {
        {0.5, 0.0},   {1.5, 2.0},    {2.5, 2.0},     {3.5, 4.0},   {-0.5, -0.0},
        {-1.5, -2.0}, {-2.5, -2.0},  {2.4999999999999996, 2.0},    {2.5000000000000004, 3.0},
        {-0.3, -0.0}, {0.49999999999999994, 0.0},    {4503599627370495.5, 4503599627370496.0},
        {1e300, 1e300}, {7.0, 7.0},  {-7.7, -8.0},
    };
    // The rounding mode belongs to the thread and would carry over into later tests, so it is
    // saved here and put back after the loop.
    const int savedMode = std::fegetround();
    // std::nearbyint follows the current mode and would turn 0.5 into 1 under FE_UPWARD; the
    // results here must be the same under all four.
    for (const int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        ASSERT_EQ(std::fesetround(mode), 0);
        for (const auto& [in, out] : cases) {
            const double got = roundHalfEven(in);
            EXPECT_EQ(got, out) << in << " mode " << mode;
            EXPECT_EQ(std::signbit(got), std::signbit(out)) << in << " mode " << mode;
        }
        // NaN compares unequal even to itself, so it cannot stand in the table.
        EXPECT_TRUE(std::isnan(roundHalfEven(std::numeric_limits<double>::quiet_NaN())));
        EXPECT_EQ(roundHalfEven(-std::numeric_limits<double>::infinity()),
                  -std::numeric_limits<double>::infinity());
    }
    std::fesetround(savedMode);
}

// Sets a locale for the scope of a test and puts "C" back whatever happens.
class LocaleScope {
public:
    // setlocale returns null for a locale that is not installed and leaves the current one in
    // place; ok() lets the test skip in that case.
    explicit LocaleScope(const char* name) : ok_(std::setlocale(LC_ALL, name) != nullptr) {}
    ~LocaleScope() { std::setlocale(LC_ALL, "C"); }
    // A copy's destructor would put "C" back while the original scope is still running.
    LocaleScope(const LocaleScope&) = delete;
    LocaleScope& operator=(const LocaleScope&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_;
};

TEST(NumbersUnderItalianLocale, StillUseThePoint) {
    LocaleScope italian("it_IT.UTF-8");
    if (!italian.ok()) {
        GTEST_SKIP() << "locale it_IT.UTF-8 is not installed (scripts/setup.sh generates it)";
    }
    // The locale really is in force: printf writes a comma here.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", 1.5);
    ASSERT_STREQ(buffer, "1,5");

    EXPECT_EQ(formatFixed(1.5, 1), "1.5");
    // Rounded to three decimals the number takes nine characters, so three blanks fill the width
    // of 12; no thousands separator appears.
    EXPECT_EQ(formatFixedWidth(-1234.5678, 12, 3), "   -1234.568");
    EXPECT_EQ(formatShortest(0.1), "0.1");
    EXPECT_EQ(formatInt(1234567), "1234567");
    EXPECT_EQ(parseReal("1.5"), 1.5);
    // The comma form is refused outright, neither read as 1.5 nor cut short to 1.
    EXPECT_EQ(parseReal("1,5"), std::nullopt);
    EXPECT_EQ(parseInt32("1234567"), 1234567);
}

} // namespace
} // namespace velkor::platform
