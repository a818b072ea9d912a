#include "platform/numbers.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

namespace velkor::platform {

namespace {

struct SignedText {
    bool negative = false;
    std::string_view rest;
};

// One optional sign, by hand: from_chars knows "-" but not "+", and must not
// see a second sign ("+-1", "--1") that we would otherwise let through.
std::optional<SignedText> splitSign(std::string_view text) {
    SignedText out;
    out.rest = text;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        out.negative = text.front() == '-';
        out.rest.remove_prefix(1);
    }
    if (out.rest.empty() || out.rest.front() == '+' || out.rest.front() == '-') {
        return std::nullopt;
    }
    return out;
}

bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// from_chars reports both overflow and underflow as out of range. A number so
// small that it rounds to zero is still a number (it reads as 0); only one too
// large for a double is refused. The two are told apart by the decimal
// exponent of the first significant digit: at least +309 for an overflow, at
// most -323 for an underflow, so its sign is enough.
bool isTooSmallRatherThanTooLarge(std::string_view unsignedNumber) {
    std::size_t i = 0;
    std::int64_t leadExponent = 0;
    bool seenSignificant = false;
    std::int64_t integerDigits = 0;
    while (i < unsignedNumber.size() && isDecimalDigit(unsignedNumber[i])) {
        if (unsignedNumber[i] != '0' || seenSignificant) {
            seenSignificant = true;
            ++integerDigits;
        }
        ++i;
    }
    if (seenSignificant) {
        leadExponent = integerDigits;
    } else if (i < unsignedNumber.size() && unsignedNumber[i] == '.') {
        ++i;
        std::int64_t zeros = 0;
        while (i < unsignedNumber.size() && unsignedNumber[i] == '0') {
            ++zeros;
            ++i;
        }
        leadExponent = -zeros;
    }
    // Skip the rest of the mantissa up to the exponent.
    while (i < unsignedNumber.size() && unsignedNumber[i] != 'e' && unsignedNumber[i] != 'E') {
        ++i;
    }
    std::int64_t exponent = 0;
    if (i < unsignedNumber.size()) {
        ++i;
        bool negativeExponent = false;
        if (i < unsignedNumber.size() && (unsignedNumber[i] == '+' || unsignedNumber[i] == '-')) {
            negativeExponent = unsignedNumber[i] == '-';
            ++i;
        }
        constexpr std::int64_t kSaturation = 1'000'000'000;
        while (i < unsignedNumber.size() && isDecimalDigit(unsignedNumber[i])) {
            if (exponent < kSaturation) {
                exponent = exponent * 10 + (unsignedNumber[i] - '0');
            }
            ++i;
        }
        if (negativeExponent) {
            exponent = -exponent;
        }
    }
    return leadExponent + exponent <= 0;
}

// A double has at most 309 integer digits and 1074 significant fraction
// digits; beyond that printf only writes zeros.
constexpr int kMaxExactDecimals = 1074;
constexpr int kDefaultDecimals = 6; // printf with a negative precision

} // namespace

std::optional<std::int64_t> parseInt64(std::string_view text) {
    const auto signedText = splitSign(text);
    if (!signedText) {
        return std::nullopt;
    }
    std::string_view digits = signedText->rest;
    int base = 10;
    if (digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.remove_prefix(2);
    }
    // Unsigned magnitude first, so that "-0x8000000000000000" (the least
    // int64) reads as well as its decimal twin.
    std::uint64_t magnitude = 0;
    if (digits.empty()) {
        return std::nullopt;
    }
    const char* first = digits.data();
    const char* last = first + digits.size();
    const auto [ptr, ec] = std::from_chars(first, last, magnitude, base);
    if (ec != std::errc{} || ptr != last) {
        return std::nullopt;
    }
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (signedText->negative) {
        if (magnitude > kMax + 1) {
            return std::nullopt;
        }
        if (magnitude == kMax + 1) {
            return std::numeric_limits<std::int64_t>::min();
        }
        return -static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > kMax) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(magnitude);
}

std::optional<std::int32_t> parseInt32(std::string_view text) {
    const auto value = parseInt64(text);
    if (!value || *value < std::numeric_limits<std::int32_t>::min() ||
        *value > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(*value);
}

std::optional<double> parseReal(std::string_view text) {
    const auto signedText = splitSign(text);
    if (!signedText) {
        return std::nullopt;
    }
    const std::string_view number = signedText->rest;
    // A digit or the decimal point must come first: this keeps out "inf",
    // "nan" and "infinity", which from_chars would take.
    if (!isDecimalDigit(number.front()) && number.front() != '.') {
        return std::nullopt;
    }
    double value = 0.0;
    const char* first = number.data();
    const char* last = first + number.size();
    const auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ptr != last) {
        return std::nullopt; // "0x1F", "1e", "4,2", trailing blanks
    }
    if (ec == std::errc::result_out_of_range) {
        if (!isTooSmallRatherThanTooLarge(number)) {
            return std::nullopt;
        }
        value = 0.0;
    } else if (ec != std::errc{}) {
        return std::nullopt;
    }
    return signedText->negative ? -value : value;
}

std::string formatFixed(double v, int decimals) {
    if (decimals < 0) {
        decimals = kDefaultDecimals;
    }
    const int exactDecimals = decimals < kMaxExactDecimals ? decimals : kMaxExactDecimals;
    // Sign, 309 integer digits, point, the decimals and some room.
    std::string out(static_cast<std::size_t>(exactDecimals) + 320, '\0');
    char* first = out.data();
    char* last = first + out.size();
    const auto result = std::to_chars(first, last, v, std::chars_format::fixed, exactDecimals);
    if (result.ec != std::errc{}) {
        return {}; // cannot happen with the room given above
    }
    out.resize(static_cast<std::size_t>(result.ptr - first));
    if (decimals > exactDecimals && std::isfinite(v)) {
        out.append(static_cast<std::size_t>(decimals - exactDecimals), '0');
    }
    return out;
}

std::string formatFixedWidth(double v, int width, int decimals) {
    std::string out = formatFixed(v, decimals);
    // printf takes a negative width as a left-aligned field.
    const bool leftAligned = width < 0;
    const std::size_t field =
        leftAligned ? static_cast<std::size_t>(-static_cast<std::int64_t>(width))
                    : static_cast<std::size_t>(width);
    if (out.size() < field) {
        if (leftAligned) {
            out.append(field - out.size(), ' ');
        } else {
            out.insert(0, field - out.size(), ' ');
        }
    }
    return out;
}

std::string formatShortest(double v) {
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), v);
    if (result.ec != std::errc{}) {
        return {};
    }
    return std::string(buffer.data(), result.ptr);
}

std::string formatInt(std::int64_t v) {
    std::array<char, 24> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), v);
    if (result.ec != std::errc{}) {
        return {};
    }
    return std::string(buffer.data(), result.ptr);
}

double roundHalfEven(double v) {
    // From 2^52 on every double is a whole number (and NaN and infinities
    // stay as they are).
    constexpr double kAllWhole = 4503599627370496.0; // 2^52
    if (!(std::fabs(v) < kAllWhole)) {
        return v;
    }
    // Work on the magnitude: floor and the subtraction below are exact (the
    // two operands are within a factor of two of each other, or the whole
    // part is 0), so nothing depends on the thread's rounding mode.
    const double magnitude = std::fabs(v);
    const double whole = std::floor(magnitude);
    const double fraction = magnitude - whole;
    double rounded = whole;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) {
        rounded = whole + 1.0; // exact below 2^52
    }
    return std::copysign(rounded, v);
}

} // namespace velkor::platform
