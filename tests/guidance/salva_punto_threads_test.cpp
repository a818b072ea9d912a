// Track points are appended under a shared hold while the drawing walks the
// track and reads the counters, and while a mode routine on another thread
// records its event points.
// labels: geometry threads

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "core/job_lock.h"
#include "core/lavoro_corrente.h"
#include "guidance/salva_punto.h"

namespace velkor {
namespace {

TEST(SalvaPuntoThreads, RecordingBesideTheDrawing)
{
    LavoroCorrente lavoro;
    lavoro.Sostituisci(std::make_shared<TWork>());
    constexpr int kCycles = 4000;
    std::atomic<bool> done{false};
    std::atomic<long> bad{0};

    std::thread drawing([&] {
        while (!done.load()) {
            DrawFrame frame(lavoro.Lock());
            const std::shared_ptr<TWork> w = lavoro.Work();
            for (const TPunti& p : w->LPunti) {
                if (p.LargAttStr.view() != "-2.000;2.000" && p.LargAttStr.view() != "")
                    ++bad;
            }
            // The area never runs ahead of the distance times the boom.
            if (w->AreaFatta.load() > 4.0 * w->DistFatta.load() + 1e-6)
                ++bad;
        }
    });
    std::thread events([&] {
        for (int i = 0; i < 200; ++i) {
            PuntoDaSalvare p;
            p.Nota = "PASS_END";
            p.ForzaSalvataggio = true;
            p.Fila = 1;
            ContestoRegistrazione ctx;
            VKSalvaPunto(lavoro, p, ctx);
            std::this_thread::yield();
        }
    });
    ContestoRegistrazione ctx;
    ctx.IntervalRecord = 0;
    for (int i = 1; i <= kCycles; ++i) {
        PuntoDaSalvare p;
        p.NPtEst = 500000.0 + i;
        p.NPtNord = 5000000.0;
        p.Fila = 1;
        p.LargStr = "-2.000;2.000";
        ctx.Adesso = static_cast<platform::Tick>(i);
        VKSalvaPunto(lavoro, p, ctx);
    }
    events.join();
    done = true;
    drawing.join();
    EXPECT_EQ(bad.load(), 0);
    auto r = lavoro.Leggi();
    EXPECT_EQ(r->LPunti.size(), kCycles + 200u);
}

} // namespace
} // namespace velkor
