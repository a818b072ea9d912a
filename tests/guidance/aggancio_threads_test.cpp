// Dropped attempts cut the track and the coverage while the drawing thread
// walks them.
// labels: threads hook

#include "guidance/aggancio.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "guidance/support/scenario.h"

namespace velkor {
namespace {

// Runs a reader thread over the open job's points and the view's areas while the main thread,
// forty times, starts an attempt, records five points and areas, then moves aside so the attempt
// is dropped. The state and point count must return to zero each time.
TEST(AggancioThreads, DropWhileTheDrawingReads)
{
    test::Scenario s;
    s.ApriLavoro();
    s.FileParallele(2, 6.0);
    std::atomic<bool> fine{false};
    std::atomic<long> letti{0};
    std::thread disegno([&] {
        while (!fine.load()) {
            {
                // The inner block ends the life of l before the areas are read, so the two reads
                // never overlap.
                auto l = s.Lavoro.Leggi();
                if (!l)
                    continue;
                double somma = 0.0;
                for (const TPunti& p : l->LPunti)
                    somma += p.Est + static_cast<double>(p.Nota.view().size());
                somma += l->Agganciato;
                letti.fetch_add(somma >= 0.0 ? 1 : 0);
            }
            s.Vista.VKElGr.Leggi([&](const CElemVK::Liste& l) {
                for (const RArea& a : l.LAree)
                    letti.fetch_add(a.NPass >= 0 ? 0 : 1);
            });
        }
    });
    // Never reset: each round adds 5 x 0.5, so the last ends at north 100.
    double n = 0.0;
    for (int giro = 0; giro < 40; ++giro) {
        s.Posizione(6.0, n, 0.0, test::kAvanti);
        s.PassoAggancio();
        ASSERT_EQ(s.Agganciato(), kStatoTentativo);
        for (int i = 0; i < 5; ++i) {
            s.Avanza(50);
            n += 0.5;
            s.Posizione(6.0, n, 0.0, test::kAvanti);
            auto c = s.Ciclo();
            VKSalvaPunto(s.Lavoro, PuntoTraccia(*s.Lavoro.Leggi(), *c.Snap, "", false), c.C.Registrazione);
            RArea a;
            a.NPass = 2;
            a.IsActive = true;
            s.Vista.VKElGr.AddArea(a);
            s.PassoAggancio();
        }
        s.Avanza(50);
        // East jumps from 6 to 9, which ends the attempt.
        s.Posizione(9.0, n, 0.0, test::kAvanti);
        s.PassoAggancio();
        ASSERT_EQ(s.Agganciato(), 0);
        ASSERT_EQ(s.Punti(), 0u);
        s.Avanza(3000);
    }
    // Must precede the join, or the reader would loop forever.
    fine.store(true);
    disegno.join();
    EXPECT_GT(letti.load(), 0);
}

} // namespace
} // namespace velkor
