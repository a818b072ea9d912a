// Numbers of the job file and the companion read back: the same values as
// FVal, LVal and lval64 give, found without the general parser for the
// plain forms the files hold ("-515000.400", "45.1234567890", "18").
//
// A decimal with at most 19 digits, at most 22 of them after the point and
// a value of at most 2^53 units of its last digit is that integer divided
// by a power of ten, both exact as doubles; one division rounds it
// correctly, as strtod does. Blanks around it are skipped as FVal skips
// them; every other text (an exponent, more digits, hex, anything odd) goes
// the general way.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/stringhe.h"

namespace velkor::formato {

namespace dettaglio {

inline constexpr double kPotenze10Reali[] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22,
};

inline bool cifra(char c) { return static_cast<unsigned char>(c - '0') < 10; }
inline bool bianco(char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; }

// [sign] digits: the magnitude of at most 18 digits and the sign; false
// for anything else.
inline bool naturaleSemplice(std::string_view t, std::uint64_t& m, bool& negativo)
{
    const char* p = t.data();
    const char* e = p + t.size();
    negativo = false;
    if (p < e && (*p == '-' || *p == '+')) {
        negativo = *p == '-';
        ++p;
    }
    if (p == e || e - p > 18)
        return false;
    m = 0;
    for (; p < e; ++p) {
        if (!cifra(*p))
            return false;
        m = m * 10 + static_cast<unsigned>(*p - '0');
    }
    return true;
}

} // namespace dettaglio

// FVal(t), the same double.
inline double leggiReale(std::string_view t)
{
    using dettaglio::cifra;
    const char* p = t.data();
    const char* e = p + t.size();
    // Blanks and control characters around the number, as FVal trims them.
    while (p < e && dettaglio::bianco(*p))
        ++p;
    while (e > p && dettaglio::bianco(e[-1]))
        --e;
    bool negativo = false;
    if (p < e && (*p == '-' || *p == '+')) {
        negativo = *p == '-';
        ++p;
    }
    const char* inizio = p;
    std::uint64_t m = 0;
    while (p < e && cifra(*p) && p - inizio < 19)
        m = m * 10 + static_cast<unsigned>(*p++ - '0');
    const long intere = p - inizio;
    long decimali = 0;
    if (p < e && *p == '.') {
        ++p;
        const char* d = p;
        while (p < e && cifra(*p) && intere + (p - d) < 19)
            m = m * 10 + static_cast<unsigned>(*p++ - '0');
        decimali = p - d;
        if (decimali == 0)
            return FVal(t);
    }
    if (p != e || intere == 0 || decimali > 22 || m > (std::uint64_t{1} << 53))
        return FVal(t);
    const double v = static_cast<double>(m) / dettaglio::kPotenze10Reali[decimali];
    return negativo ? -v : v;
}

// LVal(t), the same integer.
inline std::int32_t leggiIntero(std::string_view t)
{
    std::uint64_t m = 0;
    bool negativo = false;
    if (t.size() > 10 || !dettaglio::naturaleSemplice(t, m, negativo))
        return LVal(t);
    // At most nine digits after a sign, or ten without one: only the latter
    // can leave the 32-bit range.
    if (m > 0x7FFFFFFFu)
        return LVal(t);
    return negativo ? -static_cast<std::int32_t>(m) : static_cast<std::int32_t>(m);
}

// lval64(t), the same integer.
inline std::int64_t leggiIntero64(std::string_view t)
{
    std::uint64_t m = 0;
    bool negativo = false;
    if (!dettaglio::naturaleSemplice(t, m, negativo))
        return lval64(t);
    return negativo ? -static_cast<std::int64_t>(m) : static_cast<std::int64_t>(m);
}

} // namespace velkor::formato
