// The real formatter of the job file and the companion gives exactly the
// bytes of printf("%.Nf") for the decimals the files use: edge values by
// table, then a seeded sweep over every magnitude and over values a hair
// either side of a rounding tie.
// labels: jobfile
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "jobs/formato_file.h"

namespace velkor {
namespace {

constexpr int kDecimali[] = {1, 3, 6, 10};

std::string conPrintf(double v, int d)
{
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*f", d, v);
    return buf;
}

std::string nostro(double v, int d)
{
    std::string s;
    formato::accodaReale(s, v, d);
    return s;
}

double daBit(std::uint64_t b)
{
    double v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

TEST(FormatoReali, EdgeValuesAsPrintf)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double casi[] = {
        0.0, -0.0, 0.5, -0.5, 1.5, 2.5, 0.05, 0.15, 0.25, 0.35, 0.0005, 0.0015, 0.0025, -0.0025, 1.0005,
        2.675, 0.125, 0.375, 1e-11, 5e-11, 5e-7, 4.9999999e-4, 9.95, 9.9995, 99.95, 999.9995, -999.9995,
        9.99999999995, 0.99999999995, 99999.95, 0.1, 0.2, 0.3, 1.0 / 3.0, 2.0 / 3.0, 123456.0005,
        515000.4375, 4987000.0625, 1844674407370955.0, 1844674407370.9551615, 184467440737.09551615,
        1e15, 1e16, 1e17, 1e18, 1.8446744073709552e19, 1e19, 1e20, 1e22, 1e23, 1e100, 1e300, -1e300,
        std::numeric_limits<double>::max(), std::numeric_limits<double>::min(), std::numeric_limits<double>::denorm_min(),
        -std::numeric_limits<double>::denorm_min(), inf, -inf, std::numeric_limits<double>::quiet_NaN(),
        -std::numeric_limits<double>::quiet_NaN(), 4503599627370495.5, 4503599627370496.5, 9007199254740993.0,
        std::nextafter(0.0005, 0.0), std::nextafter(0.0005, 1.0), std::nextafter(2.5, 0.0), std::nextafter(2.5, 3.0),
    };
    for (double v : casi)
        for (int d : kDecimali)
            EXPECT_EQ(conPrintf(v, d), nostro(v, d)) << "value " << std::hexfloat << v << " decimals " << d;
    // Decimals the files do not use still go the general way.
    EXPECT_EQ(conPrintf(2.5, 0), nostro(2.5, 0));
    EXPECT_EQ(conPrintf(1.0 / 7.0, 2), nostro(1.0 / 7.0, 2));
    EXPECT_EQ(conPrintf(1.0 / 7.0, 20), nostro(1.0 / 7.0, 20));
}

TEST(FormatoReali, SeededSweepAsPrintf)
{
    std::mt19937_64 g(4242);
    long diversi = 0;
    long provati = 0;
    auto prova = [&](double v) {
        for (int d : kDecimali) {
            ++provati;
            if (conPrintf(v, d) != nostro(v, d) && ++diversi <= 10)
                ADD_FAILURE() << "value " << std::hexfloat << v << " decimals " << d << ": printf "
                              << conPrintf(v, d) << ", ours " << nostro(v, d);
        }
    };
    for (int i = 0; i < 60'000; ++i) {
        // Any bit pattern: every exponent, subnormals, not-finite values.
        prova(daBit(g()));
        // Coordinates, heights, headings and speeds as the files hold them.
        const double u = static_cast<double>(g() >> 11) * 0x1.0p-53;
        const double scala = std::ldexp(1.0, static_cast<int>(g() % 70) - 20);
        prova((u * 2.0 - 1.0) * scala);
        // A hair either side of a tie of 1, 3, 6 or 10 decimals.
        const int d = kDecimali[g() % 4];
        const double meta = (static_cast<double>(g() % 2'000'000) + 0.5) / std::pow(10.0, d) * ((g() % 2) ? 1 : 1000);
        prova(meta);
        prova(std::nextafter(meta, 0.0));
        prova(std::nextafter(meta, 1e30));
    }
    EXPECT_EQ(0, diversi) << "of " << provati;
}

} // namespace
} // namespace velkor
