// Cost of DistPSegmento over a pass of about 1000 vertices at projected
// magnitudes, against Boost.Geometry's point-to-segment distance on the same
// data. The hook engine and the drawing thread do this for every pass, every
// cycle. The last line printed is the time ratio ours / Boost.
#include "core/funzioni_math.h"

#include <benchmark/benchmark.h>
// Boost 1.74 pulls in some of its own deprecated headers; keep the build quiet.
#define BOOST_ALLOW_DEPRECATED_HEADERS
#include <boost/geometry.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

namespace bg = boost::geometry;
using BoostPoint = bg::model::d2::point_xy<double>;
using BoostSegment = bg::model::referring_segment<const BoostPoint>;

constexpr int kVertices = 1000;
constexpr int kQueries = 64;

struct Pt {
    double x;
    double y;
};

// A gently curving pass of 5 m steps, as recorded by a tractor, and points
// of the machine within 20 m of it.
struct Pass {
    std::vector<Pt> vertices;
    std::vector<Pt> queries;
    std::vector<BoostPoint> boostVertices;
    std::vector<BoostPoint> boostQueries;

    Pass()
    {
        std::mt19937_64 rng(42);
        std::uniform_real_distribution<double> bend(-0.01, 0.01);
        std::uniform_real_distribution<double> offset(-20.0, 20.0);
        std::uniform_int_distribution<int> pick(0, kVertices - 1);
        double x = 612345.678;
        double y = 5034567.891;
        double heading = 0.3;
        for (int i = 0; i < kVertices; ++i) {
            vertices.push_back({x, y});
            heading += bend(rng);
            x += 5.0 * std::cos(heading);
            y += 5.0 * std::sin(heading);
        }
        for (int i = 0; i < kQueries; ++i) {
            const Pt& v = vertices[static_cast<std::size_t>(pick(rng))];
            queries.push_back({v.x + offset(rng), v.y + offset(rng)});
        }
        for (const Pt& v : vertices)
            boostVertices.emplace_back(v.x, v.y);
        for (const Pt& q : queries)
            boostQueries.emplace_back(q.x, q.y);
    }
};

const Pass& pass()
{
    static const Pass p;
    return p;
}

void BM_DistPSegmento(benchmark::State& state)
{
    const Pass& p = pass();
    std::size_t q = 0;
    for (auto _ : state) {
        const Pt& pt = p.queries[q];
        q = (q + 1) % p.queries.size();
        double best = std::numeric_limits<double>::max();
        for (std::size_t i = 1; i < p.vertices.size(); ++i) {
            const Pt& a = p.vertices[i - 1];
            const Pt& b = p.vertices[i];
            best = std::min(best, velkor::DistPSegmento(pt.x, pt.y, a.x, a.y, b.x, b.y));
        }
        benchmark::DoNotOptimize(best);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(p.vertices.size() - 1));
}
BENCHMARK(BM_DistPSegmento);

void BM_BoostDistance(benchmark::State& state)
{
    const Pass& p = pass();
    std::size_t q = 0;
    for (auto _ : state) {
        const BoostPoint& pt = p.boostQueries[q];
        q = (q + 1) % p.boostQueries.size();
        double best = std::numeric_limits<double>::max();
        for (std::size_t i = 1; i < p.boostVertices.size(); ++i) {
            const BoostSegment seg(p.boostVertices[i - 1], p.boostVertices[i]);
            best = std::min(best, static_cast<double>(bg::distance(pt, seg)));
        }
        benchmark::DoNotOptimize(best);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(p.boostVertices.size() - 1));
}
BENCHMARK(BM_BoostDistance);

// Console output as usual, plus the CPU time per iteration of each benchmark
// for the ratio printed at the end: the mean over repetitions when there are
// repetitions, else the single run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const std::string& name = run.run_name.function_name;
            if (run.run_type == Run::RT_Iteration) {
                iterationSum_[name] += run.GetAdjustedCPUTime();
                iterationCount_[name] += 1;
            } else if (run.aggregate_name == "mean") {
                mean_[name] = run.GetAdjustedCPUTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    double time(const std::string& name) const
    {
        if (const auto it = mean_.find(name); it != mean_.end())
            return it->second;
        const auto sum = iterationSum_.find(name);
        const auto count = iterationCount_.find(name);
        if (sum == iterationSum_.end() || count == iterationCount_.end() || count->second == 0)
            return 0.0;
        return sum->second / count->second;
    }

private:
    std::map<std::string, double> iterationSum_;
    std::map<std::string, int> iterationCount_;
    std::map<std::string, double> mean_;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double ours = reporter.time("BM_DistPSegmento");
    const double reference = reporter.time("BM_BoostDistance");
    if (ours > 0.0 && reference > 0.0)
        std::printf("DistPSegmento / boost::geometry::distance time ratio: %.2f\n", ours / reference);
    return 0;
}
