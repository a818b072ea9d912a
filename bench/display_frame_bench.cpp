// One frame of the drawing thread at 1280 x 800: the drawn start page and an
// empty map page (no job), against clearing the same picture, the least any
// frame costs. After the runs the ratio of each frame to the clear is
// printed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <stop_token>
#include <string>

#include "core/bottoni.h"
#include "core/view_porta.h"
#include "display/agg_canvas.h"
#include "display/draw_thread.h"
#include "display/immagini.h"

using namespace velkor;

namespace {

constexpr int kW = 1280;
constexpr int kH = 800;
// The source tree, found from this file (benchmarks get no source-folder define).
const std::filesystem::path kData = std::filesystem::path(__FILE__).parent_path().parent_path() / "data";

struct Scena {
    explicit Scena(int page)
    {
        vp.ImpostaDimensioniClient(kW, kH);
        vp.FormVirtual = page;
        (void)vp.PrendiFlash();
        TCandidatiPresentazione c;
        c.Lettera = 'A';
        TDrawDeps deps;
        deps.ViewPorta = &vp;
        deps.GraphButton = &bar;
        deps.Host = &host;
        deps.Clock = &clock;
        deps.Immagini = CreaTutteBmp(kData / "Images", ScegliPresentazione(kData / "Pictures", c));
        deps.TitoloFinP = [] { return std::string("Velkor A 10.00 (209)"); };
        deps.TestoAvviso = [] {
            return std::string("This program is protected by copyright law; unauthorised copying is prohibited.");
        };
        deps.MinimoMsFrame = 0;
        draw = std::make_unique<TDraw>(std::move(deps));
    }
    TViewPorta vp;
    TVkMainButtons bar{vp};
    FramePresenter presenter;
    HostSenzaFinestra host{presenter, kW, kH};
    platform::FakeClock clock{1000};
    std::unique_ptr<TDraw> draw;
};

void BM_ClearFrame(benchmark::State& state)
{
    Image32 img(kW, kH, 0xFF000000u);
    AggCanvas canvas;
    for (auto _ : state) {
        canvas.attach(img);
        canvas.clearAll(0xC6EBF7);
        benchmark::DoNotOptimize(img.bits());
    }
}
BENCHMARK(BM_ClearFrame)->Unit(benchmark::kMicrosecond);

void frame(benchmark::State& state, int page)
{
    Scena s(page);
    std::stop_source stop;
    for (auto _ : state) {
        s.clock.advance(40);  // the notice of the start page moves every frame
        s.draw->Passo(stop.get_token());
        benchmark::DoNotOptimize(s.draw->BmpXVG().bits());
    }
}

void BM_StartPageFrame(benchmark::State& state)
{
    frame(state, kPaginaPresentazione);
}
BENCHMARK(BM_StartPageFrame)->Unit(benchmark::kMicrosecond);

void BM_EmptyMapFrame(benchmark::State& state)
{
    frame(state, kPaginaMappa);
}
BENCHMARK(BM_EmptyMapFrame)->Unit(benchmark::kMicrosecond);

// Keeps the time per iteration of each benchmark for the ratios.
class Collector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.iterations > 0 && r.run_type == Run::RT_Iteration)
                perIteration[r.benchmark_name()] = r.real_accumulated_time / static_cast<double>(r.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> perIteration;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Collector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto floor = reporter.perIteration.find("BM_ClearFrame");
    if (floor == reporter.perIteration.end() || floor->second <= 0.0)
        return 0;
    for (const auto& [name, t] : reporter.perIteration)
        if (name != "BM_ClearFrame")
            std::printf("%-20s %8.1f us  = %.2f x clearing the frame (%.1f us)\n", name.c_str(), t * 1e6,
                        t / floor->second, floor->second * 1e6);
    return 0;
}
