// labels: projection threads
//
// The reference data are read by the GNSS reader threads at every fix while
// the window and the settings page publish new ones: a reader must see one
// whole set, never the origin of one reference point with the coordinates of
// another.

#include "positioning/riposizionamento.h"
#include "positioning/support/grid_files.h"

#include "core/strumento.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <latch>
#include <string>
#include <thread>
#include <vector>

namespace velkor {
namespace {

// Every value of set k follows from k, with factors that a mix of two sets
// cannot satisfy.
DatiRiposizionamento set(int k, int modo)
{
    DatiRiposizionamento d;
    d.Attivo = modo;
    d.Nome = std::to_string(k);
    if (modo == RiposizionamentoLocale) {
        d.E_Orig = k + 1.0;
        d.N_Orig = 5.0 * (k + 1);
        d.Q_Orig = 7.0 * (k + 1);
    }
    d.E_Calc = 10.0 * k;
    d.N_Calc = 20.0 * k;
    d.Q_Calc = 30.0 * k;
    d.H1_Calc = k;
    d.H2_Calc = -k;
    return d;
}

bool whole(const DatiRiposizionamento& d)
{
    const int k = static_cast<int>(d.H1_Calc);
    return (d.Attivo == RiposizionamentoLocale || d.Attivo == RiposizionamentoBase) && d == set(k, d.Attivo);
}

// Applica at the plane origin with a base at 0, 0, 0: mode 1 gives
// (9k - 1, 15k - 5, 23k - 7), mode 2 (10k, 20k, 30k).
bool wholeShift(const PuntoPiano& p)
{
    const double k1 = (p.Est + 1.0) / 9.0;
    if (k1 == std::floor(k1) && p.Nord == 15.0 * k1 - 5.0 && p.Quota == 23.0 * k1 - 7.0)
        return true;
    const double k2 = p.Est / 10.0;
    return k2 == std::floor(k2) && p.Nord == 20.0 * k2 && p.Quota == 30.0 * k2;
}

TEST(RiposizionamentoThreads, ReadersNeverSeeAMixedSet)
{
    testing::TempDir dir;
    const auto ini = dir.path() / "VELKOR.INI";
    // What the settings page switches between: set 1000 in mode 1, set 2000
    // in mode 2, as stored by the window.
    {
        TRiposizionamento writer(ini, dir.path());
        ASSERT_TRUE(writer.scriviDati(set(1000, 1)));
        ASSERT_TRUE(writer.scriviDati(set(2000, 2)));
    }
    TRiposizionamento rip(ini, dir.path());
    rip.pubblica(set(1, RiposizionamentoLocale));

    TBaseInfo base;
    base.Attiva = true;  // at 0, 0, 0: mode 2 gives the known coordinates

    constexpr int kReaders = 3;  // the three GNSS channels
    constexpr int kPublications = 20000;
    constexpr int kModeSwitches = 50;
    std::atomic<int> writersLeft{2};
    std::atomic<long> mixed{0};
    std::atomic<long> reads{0};
    std::latch start(kReaders + 2);

    std::vector<std::thread> threads;
    for (int r = 0; r < kReaders; ++r)
        threads.emplace_back([&] {
            start.arrive_and_wait();
            long n = 0;
            do {
                const auto d = rip.dati();
                if (!whole(*d))
                    ++mixed;
                if (!wholeShift(rip.Applica({0.0, 0.0, 0.0}, base)))
                    ++mixed;
                ++n;
            } while (writersLeft.load() > 0);
            reads += n;
        });
    // The window: OK publishes a new set.
    threads.emplace_back([&] {
        start.arrive_and_wait();
        for (int k = 2; k < kPublications; ++k)
            rip.pubblica(set(k, k % 3 == 0 ? RiposizionamentoBase : RiposizionamentoLocale));
        --writersLeft;
    });
    // The settings page: switches the mode, reading its stored set.
    threads.emplace_back([&] {
        start.arrive_and_wait();
        for (int i = 0; i < kModeSwitches; ++i)
            rip.ImpostaModo(i % 2 == 0 ? RiposizionamentoBase : RiposizionamentoLocale);
        --writersLeft;
    });
    for (std::thread& t : threads)
        t.join();

    EXPECT_EQ(mixed.load(), 0);
    EXPECT_GT(reads.load(), 0);
    EXPECT_TRUE(whole(*rip.dati()));
}

} // namespace
} // namespace velkor
