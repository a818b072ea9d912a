// labels: serial threads
// Correction bytes per channel: order, bounds, and copies that never share
// a buffer, also while the NTRIP thread and the readers run at once.
#include "positioning/correzioni_ntrip.h"

#include <gtest/gtest.h>

#include <numeric>
#include <thread>

namespace velkor {
namespace {

using B = std::vector<std::uint8_t>;

B drain(CodaCorrezioni& q, std::size_t chunk = 7)
{
    B out, buf(chunk);
    while (std::size_t n = q.Preleva(buf))
        out.insert(out.end(), buf.begin(), buf.begin() + static_cast<long>(n));
    return out;
}

TEST(CodaCorrezioni, KeepsOrderAndDropsTheOldestWhenFull)
{
    CodaCorrezioni q(8);
    q.Aggiungi(B{1, 2, 3, 4, 5});
    q.Aggiungi(B{6, 7, 8, 9, 10});
    EXPECT_EQ(q.Conta(), 8u);
    EXPECT_EQ(q.Persi(), 2u);
    EXPECT_EQ(drain(q, 3), (B{3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(q.Conta(), 0u);

    q.Aggiungi(B{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}); // one block larger than the queue
    EXPECT_EQ(drain(q), (B{4, 5, 6, 7, 8, 9, 10, 11}));
    q.Aggiungi(B{1});
    q.Svuota();
    EXPECT_EQ(drain(q), B{});
}

TEST(CorrezioniNtrip, EachChannelGetsItsOwnCopy)
{
    CorrezioniNtrip c;
    EXPECT_EQ(c.Coda(0), nullptr);
    EXPECT_EQ(c.Coda(4), nullptr);
    c.Distribuisci(B{1, 2, 3}, false, false);
    c.Distribuisci(B{4, 5}, true, false);
    c.Distribuisci(B{6}, true, true);
    c.Distribuisci(B{}, true, true);
    EXPECT_EQ(drain(*c.Coda(1)), (B{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(drain(*c.Coda(2)), (B{4, 5, 6}));
    EXPECT_EQ(drain(*c.Coda(3)), (B{6}));
}

TEST(CorrezioniNtrip, ProducerAndThreeReadersAtOnce)
{
    CorrezioniNtrip c;
    constexpr int kBlocchi = 2000;
    std::atomic<bool> fine{false};
    std::array<B, 3> ricevuti;
    std::vector<std::jthread> lettori;
    for (int n = 1; n <= 3; ++n)
        lettori.emplace_back([&, n] {
            B buf(64);
            auto& out = ricevuti[static_cast<std::size_t>(n - 1)];
            for (;;) {
                const bool ultimo = fine.load();
                while (std::size_t k = c.Coda(n)->Preleva(buf))
                    out.insert(out.end(), buf.begin(), buf.begin() + static_cast<long>(k));
                if (ultimo)
                    break;
                std::this_thread::yield();
            }
        });
    B atteso;
    for (int i = 0; i < kBlocchi; ++i) {
        const B blocco{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8), 0xD3};
        atteso.insert(atteso.end(), blocco.begin(), blocco.end());
        c.Distribuisci(blocco, true, true);
    }
    fine.store(true);
    lettori.clear();
    for (const auto& r : ricevuti)
        EXPECT_EQ(r, atteso);
}

} // namespace
} // namespace velkor
