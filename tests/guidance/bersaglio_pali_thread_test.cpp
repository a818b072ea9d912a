// labels: piledriver pilerows threads
// A reader on another thread takes the published target while the step
// moves it between two piles: it sees one pile or the other, never the
// East of one with the North or height of the other.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/program_state.h"
#include "guidance/bersaglio_pali.h"

using namespace velkor;

TEST(BersaglioPaliThread, AReaderNeverSeesAMixedPile)
{
    ProgramState ps;
    LavoroCorrente lavoro;
    auto w = std::make_shared<TWork>();
    EntPPali a, b;
    a.Palo = 1;
    a.Est = 0;
    a.Nord = 0;
    a.Quota = 1;
    b.Palo = 2;
    b.Est = 10;
    b.Nord = 4;
    b.Quota = 3;
    w->LstPPali = {a, b};
    lavoro.Sostituisci(w);
    PassoBersaglioPali passo(lavoro, ps);

    std::atomic<bool> fine{false};
    std::atomic<int> misti{0}, letti{0};
    std::thread lettore([&] {
        while (!fine.load()) {
            const BersaglioPalo t = ps.Bersaglio_ABPPali.get();
            const bool uno = t.Numero == 1 && t.X == 0 && t.Y == 0 && t.Z == 1;
            const bool due = t.Numero == 2 && t.X == 10 && t.Y == 4 && t.Z == 3;
            if (t.Valido && !uno && !due)
                misti.fetch_add(1);
            letti.fetch_add(1);
        }
    });
    GnssSnapshot g;
    for (int i = 0; i < 20000; ++i) {
        g.StatoGPS.EstLav = i % 2 ? 9.0 : 1.0;
        g.StatoGPS.NordLav = i % 2 ? 4.0 : 0.0;
        passo.Elabora(g, false, false);
    }
    fine.store(true);
    lettore.join();
    EXPECT_EQ(misti.load(), 0);
    EXPECT_GT(letti.load(), 0);
}
