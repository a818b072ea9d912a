// The number reader of the job file and the companion gives exactly the
// double strtod gives (and FVal, LVal, lval64 their values) for every text:
// edge texts by table, then a seeded sweep over the forms the files write
// and over texts near the limits of the quick way.
// labels: jobfile
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "core/stringhe.h"
#include "jobs/formato_file.h"
#include "jobs/numeri_file.h"

namespace velkor {
namespace {

std::uint64_t bit(double v)
{
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// strtod of a plain decimal text, the whole text taken.
double conStrtod(const std::string& t)
{
    char* fine = nullptr;
    const double v = std::strtod(t.c_str(), &fine);
    EXPECT_EQ(t.c_str() + t.size(), fine) << t;
    return v;
}

TEST(NumeriFile, EdgeTextsAsFValAndStrtod)
{
    // Plain decimals: the quick way, or just past its limits.
    const char* decimali[] = {
        "0", "-0", "0.000", "-0.000", "+1.5", "1", "515000.400", "-515000.400", "5000000.013", "45.1234567890",
        "-9.2000000001", "0.1", "0.3", "2.675", "9007199254740992", "9007199254740993", "9007199254740994",
        "900719925474099.3", "900719925474099.5", "1.0000000000000000000001", "0.0000000000000000000001",
        "0.00000000000000000000001", "1234567890123456789", "12345678901234567890", "9999999999999999999",
        "18446744073709551615", "18446744073709551616", "1.7976931348623157", "0.30000000000000004",
        "123456789012.3456789", "4503599627370495.5", "4503599627370496.5", "00000000000000000000001.5",
        "1.00000000000000000000000000000", "7.2", "0.8", "100.49", "-2.5", "1e5", "1E-3",
    };
    for (const char* t : decimali) {
        EXPECT_EQ(bit(FVal(t)), bit(formato::leggiReale(t))) << t;
        EXPECT_EQ(bit(conStrtod(t)), bit(formato::leggiReale(t))) << t;
    }
    // Texts that are no plain decimal read as FVal reads them.
    const char* altri[] = {"", "-", "+", ".", "5.", ".5", "-.5", " 7.5", "7.5 ", "1e400", "1e-400", "--1", "+-1",
                           "inf", "nan", "0x1F", "4,2", "1.2.3", "12a", "\t3.25", "9e307", "-0.0e0"};
    for (const char* t : altri)
        EXPECT_EQ(bit(FVal(t)), bit(formato::leggiReale(t))) << '"' << t << '"';

    const char* interi[] = {"", "0", "-0", "+7", "18", "-18", "2147483647", "-2147483647", "2147483648", "-2147483648",
                            "-2147483649", "4294967296", "9999999999", "-999999999", "0x10", "1.5", " 3", "3 ",
                            "-", "+", "000000000012", "9223372036854775807", "-9223372036854775808",
                            "9223372036854775808", "999999999999999999", "-999999999999999999", "16777215"};
    for (const char* t : interi) {
        EXPECT_EQ(LVal(t), formato::leggiIntero(t)) << '"' << t << '"';
        EXPECT_EQ(lval64(t), formato::leggiIntero64(t)) << '"' << t << '"';
    }
}

TEST(NumeriFile, SeededSweepAsStrtod)
{
    std::mt19937_64 g(2323);
    long diversi = 0;
    long provati = 0;
    auto prova = [&](const std::string& t) {
        ++provati;
        const double atteso = conStrtod(t);
        if (bit(atteso) != bit(formato::leggiReale(t)) && ++diversi <= 10)
            ADD_FAILURE() << t << ": strtod " << std::hexfloat << atteso << ", ours " << formato::leggiReale(t);
    };
    for (int i = 0; i < 200'000; ++i) {
        // The values the files hold, written as they write them.
        const double u = static_cast<double>(g() >> 11) * 0x1.0p-53;
        const double scala = std::ldexp(1.0, static_cast<int>(g() % 80) - 30);
        const double v = (u * 2.0 - 1.0) * scala;
        for (int d : {1, 3, 6, 10}) {
            std::string s;
            formato::accodaReale(s, v, d);
            prova(s);
        }
        // Any digits, up to and past the limits of the quick way.
        const int intere = 1 + static_cast<int>(g() % 20);
        const int decimali = static_cast<int>(g() % 24);
        std::string t = (g() % 2) ? "-" : "";
        for (int k = 0; k < intere; ++k)
            t += static_cast<char>('0' + g() % 10);
        if (decimali > 0) {
            t += '.';
            for (int k = 0; k < decimali; ++k)
                t += static_cast<char>('0' + g() % 10);
        }
        prova(t);
        // Integers by the quick way and the general one.
        const auto n = static_cast<std::int64_t>(g()) >> (g() % 64);
        const std::string ti = std::to_string(n);
        if (LVal(ti) != formato::leggiIntero(ti) || lval64(ti) != formato::leggiIntero64(ti)) {
            ++diversi;
            ADD_FAILURE() << "integer " << ti;
        }
    }
    EXPECT_EQ(0, diversi) << "of " << provati;
}

} // namespace
} // namespace velkor
