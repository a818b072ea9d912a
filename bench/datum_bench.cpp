// One million geographic points to UTM: our series against PROJ's
// proj_trans_generic on the same array in the same run. Prints both rates
// and their ratio at the end.
//
// The points lie in zone 32 (6..12 E, 36..71 N) so PROJ can convert the whole
// array with one operation, the direct "+proj=utm" (no CRS pipeline, the
// fastest way PROJ offers).

#include "positioning/datum.h"

#include <benchmark/benchmark.h>
#include <proj.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using velkor::DatumStatus;
using velkor::Hemisphere;
using velkor::PlaneFrame;
using velkor::TClassDatum;

constexpr std::size_t kPoints = 1'000'000;
constexpr double kDeg = std::numbers::pi / 180.0;

struct Points {
    std::vector<double> lat, lon; // radians
    Points()
    {
        std::mt19937_64 rng(42);
        std::uniform_real_distribution<double> latD(36.0, 71.0), lonD(6.0, 12.0);
        lat.resize(kPoints);
        lon.resize(kPoints);
        for (std::size_t i = 0; i < kPoints; ++i) {
            lat[i] = latD(rng) * kDeg;
            lon[i] = lonD(rng) * kDeg;
        }
    }
};

const Points& points()
{
    static const Points p;
    return p;
}

std::vector<double> oursE(kPoints), oursN(kPoints), projE(kPoints), projN(kPoints);

void convertOurs(const TClassDatum& datum, const PlaneFrame& frame)
{
    const Points& p = points();
    for (std::size_t i = 0; i < kPoints; ++i) {
        double q = 0.0;
        if (datum.Geografiche2Piane(p.lat[i], p.lon[i], q, frame, oursE[i], oursN[i]) != DatumStatus::Ok)
            oursE[i] = oursN[i] = std::nan("");
    }
    benchmark::DoNotOptimize(oursE.data());
    benchmark::DoNotOptimize(oursN.data());
}

void BM_Ours_UTM_Zone32(benchmark::State& state)
{
    const TClassDatum datum;
    const PlaneFrame frame{velkor::SistemaUTM, 32, Hemisphere::North};
    for (auto _ : state)
        convertOurs(datum, frame);
    state.counters["points_per_s"] =
        benchmark::Counter(static_cast<double>(kPoints) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

// The per-fix path with the automatic zone (TrovaFuso on every point).
void BM_Ours_UTM_AutomaticZone(benchmark::State& state)
{
    const TClassDatum datum;
    const PlaneFrame frame{velkor::SistemaUTM, 0, Hemisphere::Automatic};
    for (auto _ : state)
        convertOurs(datum, frame);
    state.counters["points_per_s"] =
        benchmark::Counter(static_cast<double>(kPoints) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

void BM_Proj_UTM_Zone32(benchmark::State& state)
{
    PJ_CONTEXT* ctx = proj_context_create();
    PJ* pj = proj_create(ctx, "+proj=utm +zone=32 +ellps=WGS84");
    if (pj == nullptr) {
        state.SkipWithError("PROJ operation not created");
        proj_context_destroy(ctx);
        return;
    }
    const Points& p = points();
    for (auto _ : state) {
        state.PauseTiming();
        projE = p.lon; // converted in place
        projN = p.lat;
        state.ResumeTiming();
        proj_trans_generic(pj, PJ_FWD, projE.data(), sizeof(double), kPoints, projN.data(), sizeof(double), kPoints,
                           nullptr, 0, 0, nullptr, 0, 0);
        benchmark::DoNotOptimize(projE.data());
    }
    state.counters["points_per_s"] =
        benchmark::Counter(static_cast<double>(kPoints) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    proj_destroy(pj);
    proj_context_destroy(ctx);
}

BENCHMARK(BM_Ours_UTM_Zone32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ours_UTM_AutomaticZone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Proj_UTM_Zone32)->Unit(benchmark::kMillisecond);

// Keeps the rate of every run so the ratio can be printed at the end.
class RateReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // With repetitions the median stands for the benchmark.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")
                continue;
            const auto it = run.counters.find("points_per_s");
            if (it != run.counters.end() && !run.error_occurred)
                rates[run.run_name.function_name] = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> rates;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double ours = reporter.rates["BM_Ours_UTM_Zone32"];
    const double oursAuto = reporter.rates["BM_Ours_UTM_AutomaticZone"];
    const double proj = reporter.rates["BM_Proj_UTM_Zone32"];
    // Both conversions of the same array, compared point by point.
    double maxDiff = 0.0;
    for (std::size_t i = 0; i < kPoints; ++i)
        maxDiff = std::fmax(maxDiff, std::hypot(oursE[i] - projE[i], oursN[i] - projN[i]));
    std::printf("\nUTM, %zu points\n", kPoints);
    std::printf("  ours (zone 32)         %12.0f points/s\n", ours);
    std::printf("  ours (automatic zone)  %12.0f points/s\n", oursAuto);
    std::printf("  PROJ proj_trans_generic%12.0f points/s\n", proj);
    if (proj > 0.0)
        std::printf("  ratio ours / PROJ      %12.2f (automatic zone: %.2f)\n", ours / proj, oursAuto / proj);
    std::printf("  largest difference     %12.4f mm\n", maxDiff * 1000.0);
    return 0;
}
