// The yield map on a long job (100,000 recorded points): the step that
// writes one stretch's notes and colours (300 new points, one exclusive
// hold, the newest mark kept as an index), against the same step when it
// has to look at the whole track again (what a scan of every point each
// 200 ms round would cost: find the newest note, recolour every point); and
// the map's point-note layer walking every point of that job for the yield
// texts, against the 16.7 ms frame budget.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/lavoro.h"
#include "core/lavoro_corrente.h"
#include "devices/dsp_mappe_resa.h"
#include "display/oggetti_mappa.h"

namespace {

using namespace velkor;

constexpr std::size_t kPunti = 100'000;
constexpr std::size_t kTratto = 300;

TDspMappeDiResaMietitrebbiaDev impostazioni()
{
    TDspMappeDiResaMietitrebbiaDev dev;
    dev.ListaSensori.assign(4, {});
    dev.NumSensori = 4;
    return dev;
}

struct Banco {
    LavoroCorrente lavoro;
    std::unique_ptr<TDspMappeDiResaMietitrebbia> mappa;

    Banco()
    {
        auto w = std::make_shared<TWork>();
        for (std::size_t i = 0; i < kPunti; ++i) {
            TPunti p;
            p.Est = static_cast<double>(i % 2000) * 0.4;
            p.Nord = static_cast<double>(i / 2000) * 3.0;
            w->LPunti.push_back(p);
        }
        lavoro.Sostituisci(w);
        TDspMappeDiResaMietitrebbia::Dipendenze d;
        d.Impostazioni = [] { return std::optional(impostazioni()); };
        d.Lavoro = &lavoro;
        d.FaseLavorazione = [] { return true; };
        d.UnitaArea = [] { return 10000.0; };
        mappa = std::make_unique<TDspMappeDiResaMietitrebbia>(std::move(d));
        mappa->PreparaGiri();
        mappa->Giro("COM9"); // the first mark: every point noted
    }
    void accoda()
    {
        for (std::size_t i = 0; i < kTratto; ++i)
            lavoro.AccodaPunto(TPunti{});
    }
};

// One stretch written: 300 new points noted and coloured.
void BM_YieldStretch100k(benchmark::State& state)
{
    Banco b;
    for (auto _ : state) {
        state.PauseTiming();
        b.accoda();
        state.ResumeTiming();
        b.mappa->Giro("COM9");
    }
}
BENCHMARK(BM_YieldStretch100k)->Unit(benchmark::kMicrosecond)->Iterations(100);

// The same round when the track has to be looked at again (another writer
// changed it): the newest note found, every point's colour checked.
void BM_YieldRescan100k(benchmark::State& state)
{
    Banco b;
    for (auto _ : state) {
        state.PauseTiming();
        b.accoda();
        {
            auto w = b.lavoro.Scrivi();
            w->LPunti.Modifica(0).Dop = 1.0f;
        }
        state.ResumeTiming();
        b.mappa->Giro("COM9");
    }
}
BENCHMARK(BM_YieldRescan100k)->Unit(benchmark::kMillisecond)->Iterations(20);

// The point-note layer's walk of the job for the yield texts.
void BM_NoteLayerWalk100k(benchmark::State& state)
{
    Banco b;
    DatiNote d;
    d.MappeDiResaAttiva = true;
    for (auto _ : state) {
        auto l = b.lavoro.Leggi();
        std::size_t n = 0;
        for (std::size_t i = 0; i < l->LPunti.size(); ++i)
            n += TestoNotaPunto(l->LPunti[i], d).size();
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_NoteLayerWalk100k)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

BENCHMARK_MAIN();
