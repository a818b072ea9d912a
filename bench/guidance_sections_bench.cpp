// The per-cycle section check: is each of the 36 sections of an 18 m boom
// over ground already treated, on a job of 300,000 recorded points, with
// the grid index against the plain scan over every recorded segment. The
// check runs in every 5 ms cycle (three times per section with the overlap
// setting at ±1), so each result is printed with its share of the cycle.
// Also the index's own costs: following one new point, and building it
// whole for a job that is reopened.
#include "guidance/passate_lavorate.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

using velkor::IndicePassate;
using velkor::TPunti;
using velkor::TWork;

constexpr int kPunti = 300000;
constexpr int kPuntiPerPassata = 300; // 600 m passes, a point every 2 m
constexpr double kBoom = 18.0;
constexpr int kSezioni = 36;
constexpr double kCiclo = 0.005; // s
constexpr double kE = 612345.0;
constexpr double kN = 5034567.0;

// Back-and-forth passes 18 m apart heading north and south, the boom fully
// on except a few stretches with the outer sections off.
std::unique_ptr<TWork> buildJob()
{
    auto w = std::make_unique<TWork>();
    w->Agganciato = 100;
    for (int i = 0; i < kPunti; ++i) {
        const int fila = i / kPuntiPerPassata;
        const int k = i % kPuntiPerPassata;
        const bool north = fila % 2 == 0;
        TPunti p;
        p.Est = kE + fila * kBoom;
        p.Nord = kN + (north ? k : kPuntiPerPassata - 1 - k) * 2.0;
        p.Dir = north ? 0.0 : 200.0;
        p.Fila = fila + 1;
        p.Fase = 1;
        p.LargAttStr = (k / 50) % 3 == 2 ? "-7.000;2.000#4.500;9.000" : "-9.000;9.000";
        w->LPunti.push_back(p);
    }
    return w;
}

const TWork& job()
{
    static const std::unique_ptr<TWork> w = buildJob();
    return *w;
}

// The centres of the sections of the machine on the next pass, half the boom
// over the last pass driven: half the answers true, half false.
std::vector<std::pair<double, double>> sectionPoints(int perSection)
{
    const int passate = kPunti / kPuntiPerPassata;
    const double x = kE + (passate - 0.5) * kBoom;
    const double y = kN + 300.0;
    std::vector<std::pair<double, double>> pts;
    for (int s = 0; s < kSezioni; ++s) {
        const double across = -kBoom / 2 + (s + 0.5) * kBoom / kSezioni;
        for (int k = 0; k < perSection; ++k) // with overlap: also 1 m ahead and behind
            pts.push_back({x + across, y + (k - (perSection - 1) / 2.0)});
    }
    return pts;
}

void BM_SectionCheckIndexed(benchmark::State& state)
{
    const TWork& w = job();
    const auto pts = sectionPoints(static_cast<int>(state.range(0)));
    IndicePassate idx;
    idx.Aggiorna(w);
    int worked = 0;
    for (auto _ : state) {
        worked = 0;
        for (const auto& [x, y] : pts)
            worked += velkor::VKSezioneDentroPassata(idx, &w, x, y, 5.0);
        benchmark::DoNotOptimize(worked);
    }
    state.counters["worked"] = worked; // the sections over treated ground: the same for both
}
BENCHMARK(BM_SectionCheckIndexed)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

void BM_SectionCheckPlainScan(benchmark::State& state)
{
    const TWork& w = job();
    const auto pts = sectionPoints(static_cast<int>(state.range(0)));
    int worked = 0;
    for (auto _ : state) {
        worked = 0;
        for (const auto& [x, y] : pts)
            worked += velkor::VKSezioneDentroPassataScansione(&w, x, y, 5.0);
        benchmark::DoNotOptimize(worked);
    }
    state.counters["worked"] = worked; // the sections over treated ground: the same for both
}
BENCHMARK(BM_SectionCheckPlainScan)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

// One point recorded: the index takes its segment in the next check.
void BM_IndexFollowsOnePoint(benchmark::State& state)
{
    auto w = std::make_unique<TWork>();
    w->Agganciato = 100;
    IndicePassate idx;
    std::int64_t i = 0;
    for (auto _ : state) {
        TPunti p;
        p.Est = kE + (i / 1000) * kBoom;
        p.Nord = kN + (i % 1000) * 2.0;
        p.Fila = static_cast<std::int32_t>(i / 1000);
        p.Fase = 1;
        p.LargAttStr = "-9.000;9.000";
        w->LPunti.push_back(p);
        idx.Aggiorna(*w);
        ++i;
    }
}
BENCHMARK(BM_IndexFollowsOnePoint)->Unit(benchmark::kMicrosecond);

// The whole index for the 300,000 points of a reopened job.
void BM_IndexBuildWhole(benchmark::State& state)
{
    const TWork& w = job();
    for (auto _ : state) {
        IndicePassate idx;
        idx.Aggiorna(w);
        benchmark::DoNotOptimize(idx.Quadrilateri());
    }
}
BENCHMARK(BM_IndexBuildWhole)->Unit(benchmark::kMillisecond);

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                seconds_[run.benchmark_name()] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        ConsoleReporter::ReportRuns(runs);
    }
    const std::map<std::string, double>& seconds() const { return seconds_; }

private:
    std::map<std::string, double> seconds_;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\nSection check on %d recorded points, %d sections, against the %.0f ms cycle:\n", kPunti, kSezioni,
                kCiclo * 1000);
    for (const auto& [name, label] : std::map<std::string, std::string>{
             {"BM_SectionCheckIndexed/1", "indexed, 1 test per section   "},
             {"BM_SectionCheckPlainScan/1", "plain scan, 1 test per section"},
             {"BM_SectionCheckIndexed/3", "indexed, 3 tests per section  "},
             {"BM_SectionCheckPlainScan/3", "plain scan, 3 tests per section"}}) {
        const auto it = reporter.seconds().find(name);
        if (it != reporter.seconds().end())
            std::printf("  %s %14.1f us  %12.3f %% of the cycle\n", label.c_str(), it->second * 1e6,
                        it->second / kCiclo * 100);
    }
    return 0;
}
