// labels: projection threads
//
// One datum used by several threads at once, as the three GNSS readers and
// the window thread do: every result equals the one-thread result, the
// Stereo 70 grids are loaded once by whichever conversion comes first, and a
// settings change is seen whole.

#include "positioning/datum.h"
#include "positioning/support/grid_files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <latch>
#include <random>
#include <thread>
#include <vector>

namespace velkor {
namespace {

constexpr double kDeg = std::numbers::pi / 180.0;

struct Job {
    bool inverse;
    PlaneFrame frame;
    double a, b, quota; // lat, lon (forward) or east, north (inverse)
};

struct Result {
    DatumStatus status;
    double x, y, quota;
    bool operator==(const Result&) const = default;
};

Result run(const TClassDatum& datum, const Job& job)
{
    Result r{DatumStatus::Ok, 0.0, 0.0, job.quota};
    r.status = job.inverse ? datum.Piane2Geografiche(job.a, job.b, r.quota, job.frame, r.x, r.y)
                           : datum.Geografiche2Piane(job.a, job.b, r.quota, job.frame, r.x, r.y);
    return r;
}

void writeGrids(const std::filesystem::path& dir)
{
    testing::writeBytes(testing::planeGridPath(dir),
                        testing::gridBytes({100000, 900000, 150000, 850000, 10000, 10000}, 2, [](double e, double n) {
                            return std::array<double, 2>{0.4 + 1e-6 * (e - 5e5), -0.3 + 2e-6 * (n - 5e5)};
                        }));
    testing::writeBytes(testing::heightGridPath(dir),
                        testing::gridBytes({19.0, 31.0, 43.0, 49.0, 0.25, 0.25}, 1, [](double lon, double lat) {
                            return std::array<double, 2>{30.0 + 0.2 * lon + 0.1 * lat, 0.0};
                        }));
}

std::vector<Job> mixedJobs()
{
    std::vector<Job> jobs;
    std::mt19937_64 rng(99);
    std::uniform_real_distribution<double> latD(43.8, 48.1), lonD(20.5, 29.5), hD(0.0, 900.0);
    for (int i = 0; i < 40; ++i) {
        const double lat = latD(rng) * kDeg, lon = lonD(rng) * kDeg, h = hD(rng);
        jobs.push_back({false, PlaneFrame{SistemaUTM, 0, Hemisphere::Automatic}, lat, lon, h});
        jobs.push_back({false, PlaneFrame{SistemaUTM, 34, Hemisphere::South}, -lat, lon, h});
        jobs.push_back({false, PlaneFrame{SistemaStereo70, 0}, lat, lon, h});
        jobs.push_back({false, PlaneFrame{SistemaPulkovo, 0}, lat, lon, h});
    }
    // Plane coordinates across Romania, back to geographic.
    for (int i = 0; i < 40; ++i) {
        const double e = 150000.0 + 15000.0 * i, n = 250000.0 + 12000.0 * i;
        jobs.push_back({true, PlaneFrame{SistemaStereo70, 0}, e, n, 100.0});
        jobs.push_back({true, PlaneFrame{SistemaPulkovo, 0}, e, n, 100.0});
        jobs.push_back({true, PlaneFrame{SistemaUTM, 35, Hemisphere::North}, 300000.0 + 5000.0 * i, 5.0e6, 100.0});
    }
    return jobs;
}

TEST(DatumThreads, MixedSystemsMatchOneThread)
{
    testing::TempDir dir;
    writeGrids(dir.path());
    const std::vector<Job> jobs = mixedJobs();

    std::vector<Result> expected;
    {
        const TClassDatum single(dir.path());
        for (const Job& job : jobs)
            expected.push_back(run(single, job));
    }
    int ok = 0;
    for (const Result& r : expected)
        ok += r.status == DatumStatus::Ok ? 1 : 0;
    ASSERT_EQ(ok, static_cast<int>(jobs.size())) << "every job converts";

    // A fresh datum, so the first conversions also race to load the grids.
    const TClassDatum shared(dir.path());
    constexpr int kThreads = 6;
    constexpr int kRounds = 5;
    std::latch start(kThreads);
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int round = 0; round < kRounds; ++round) {
                // Each thread walks the list from its own place.
                for (std::size_t k = 0; k < jobs.size(); ++k) {
                    const std::size_t i = (k + static_cast<std::size_t>(t) * 17) % jobs.size();
                    if (!(run(shared, jobs[i]) == expected[i]))
                        mismatches.fetch_add(1);
                }
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(mismatches.load(), 0);
}

// Readers take the frame of a fix while the settings change: each frame
// comes from one whole set of settings, never from a mix.
TEST(DatumThreads, SettingsChangeIsSeenWhole)
{
    TClassDatum datum;
    const double lat = 45.0 * kDeg, lon = 12.5 * kDeg; // automatic zone 33
    const ReferenceSettings sets[] = {{0, 0, 0}, {2, 0, 0}, {0, 31, 0}, {1, 0, 0}};
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};

    std::thread writer([&] {
        for (int i = 0; i < 4000; ++i)
            datum.setReference(sets[i % 4]);
        stop.store(true);
    });
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                const PlaneFrame f = datum.frameForFix(lat, lon);
                const bool valid = f == PlaneFrame{0, 33, Hemisphere::North} || f == PlaneFrame{0, 31, Hemisphere::North} ||
                                   f == PlaneFrame{2, 0, Hemisphere::North} || f == PlaneFrame{1, 0, Hemisphere::North};
                if (!valid)
                    bad.fetch_add(1);
                const ReferenceSettings s = datum.reference();
                if (!(s == sets[0] || s == sets[1] || s == sets[2] || s == sets[3]))
                    bad.fetch_add(1);
            }
        });
    }
    writer.join();
    for (auto& r : readers)
        r.join();
    EXPECT_EQ(bad.load(), 0);
}

} // namespace
} // namespace velkor
