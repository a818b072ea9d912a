// Number and text formatting shared by the job file and the KML companion:
// appended to one growing buffer, without the locale.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace velkor::formato {

// Room a real written by scriviReale may take: sign, 309 integer digits,
// the point and the decimals.
inline constexpr std::size_t kSpazioReale = 352;

namespace dettaglio {

inline constexpr std::uint64_t kPotenze10[] = {
    1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull, 10000000ull, 100000000ull,
    1000000000ull, 10000000000ull, 100000000000ull, 1000000000000ull, 10000000000000ull,
    100000000000000ull, 1000000000000000ull, 10000000000000000ull, 100000000000000000ull,
};

inline constexpr char kCoppie[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                  "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                  "8081828384858687888990919293949596979899";

// The decimal digits of v, without leading zeros ("0" for 0).
inline char* scriviNaturale(char* p, std::uint64_t v)
{
    char tmp[20];
    char* t = tmp + sizeof tmp;
    while (v >= 100) {
        const unsigned d = static_cast<unsigned>(v % 100) * 2;
        v /= 100;
        *--t = kCoppie[d + 1];
        *--t = kCoppie[d];
    }
    if (v >= 10) {
        const unsigned d = static_cast<unsigned>(v) * 2;
        *--t = kCoppie[d + 1];
        *--t = kCoppie[d];
    } else {
        *--t = static_cast<char>('0' + v);
    }
    const std::size_t n = static_cast<std::size_t>(tmp + sizeof tmp - t);
    std::memcpy(p, t, n);
    return p + n;
}

// Exactly `n` digits of v, with leading zeros.
inline char* scriviCifre(char* p, std::uint64_t v, int n)
{
    char* e = p + n;
    char* t = e;
    for (; n >= 2; n -= 2) {
        const unsigned d = static_cast<unsigned>(v % 100) * 2;
        v /= 100;
        *--t = kCoppie[d + 1];
        *--t = kCoppie[d];
    }
    if (n == 1)
        *--t = static_cast<char>('0' + v % 10);
    return e;
}

inline char* scriviRealeLento(char* p, double v, int decimali)
{
    const auto r = std::to_chars(p, p + kSpazioReale, v, std::chars_format::fixed, decimali);
    if (r.ec != std::errc()) {
        *p = '0';
        return p + 1;
    }
    return r.ptr;
}

// v x 10^D rounded to an integer the way printf rounds (the exact binary
// value, ties to even); false when it does not fit 64 bits or v is not
// finite.
template <int D>
inline bool scalato(double v, std::uint64_t& q)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    const int esp = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t m = bits & ((1ull << 52) - 1);
    if (esp == 0x7FF)
        return false;
    int e = -1074;
    if (esp != 0) {
        m |= 1ull << 52;
        e = esp - 1075;
    }
    // v = m x 2^e, and m x 10^D < 2^110.
    const unsigned __int128 prodotto = static_cast<unsigned __int128>(m) * kPotenze10[D];
    if (e >= 0) {
        if (e >= 64 || (prodotto >> (64 - e)) != 0)
            return false;
        q = static_cast<std::uint64_t>(prodotto << e);
        return true;
    }
    const int k = -e;
    if (k > 110) { // below half a unit of the last decimal
        q = 0;
        return true;
    }
    unsigned __int128 intero = prodotto >> k;
    const unsigned __int128 resto = prodotto - (intero << k);
    const unsigned __int128 meta = static_cast<unsigned __int128>(1) << (k - 1);
    if (resto > meta || (resto == meta && (intero & 1) != 0))
        ++intero;
    if ((intero >> 64) != 0)
        return false;
    q = static_cast<std::uint64_t>(intero);
    return true;
}

template <int D>
inline char* scriviRealeD(char* p, double v)
{
    std::uint64_t q;
    if (!scalato<D>(v, q))
        return scriviRealeLento(p, v, D);
    if (std::signbit(v))
        *p++ = '-';
    constexpr std::uint64_t s = kPotenze10[D];
    p = scriviNaturale(p, q / s);
    if constexpr (D > 0) {
        *p++ = '.';
        p = scriviCifre(p, q % s, D);
    }
    return p;
}

} // namespace dettaglio

// printf("%.*f") of v into p (room for kSpazioReale characters), returning
// the end: three decimals for "%13.3f" and "%15.3f" once their leading
// blanks are removed. The same bytes as printf for every value; scaled
// integer arithmetic for every finite value that fits 64 bits once scaled,
// std::to_chars for the rest. Not-finite values are written as printf
// writes them ("nan", "inf"); they read back as 0.
inline char* scriviReale(char* p, double v, int decimali)
{
    switch (decimali) {
    case 1:
        return dettaglio::scriviRealeD<1>(p, v);
    case 3:
        return dettaglio::scriviRealeD<3>(p, v);
    case 6:
        return dettaglio::scriviRealeD<6>(p, v);
    case 10:
        return dettaglio::scriviRealeD<10>(p, v);
    default:
        return dettaglio::scriviRealeLento(p, v, decimali);
    }
}

inline void accodaReale(std::string& out, double v, int decimali)
{
    char buf[kSpazioReale];
    out.append(buf, scriviReale(buf, v, decimali));
}

template <class I>
inline void accodaIntero(std::string& out, I v)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<std::int64_t>(v));
    out.append(buf, r.ptr);
}

// A free text, cleaned as TestoLibero does, appended.
void accodaTesto(std::string& out, std::string_view text);
// Same, and "," becomes ";".
void accodaTestoSenzaVirgole(std::string& out, std::string_view text);

// A real read back into a float: 0 when it does not fit.
inline float realeFloat(double v)
{
    if (!std::isfinite(v) || std::fabs(v) > static_cast<double>(std::numeric_limits<float>::max()))
        return 0.0f;
    return static_cast<float>(v);
}

// The low 32 bits of a 64-bit integer, as a signed 32-bit integer.
inline std::int32_t basso32(std::int64_t v)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v) & 0xFFFFFFFFu));
}

} // namespace velkor::formato
