// The pile rows at the size of a vine planting (100,000 piles: 1,000 rows
// of 100 piles, or 2 m x 1 m over 20 ha):
//  - laying the plan at point B (rows, piles, the sort by distance from A);
//  - the per-cycle target step on it: the grid's nearest pile alone, and the
//    whole step (job hold, grid check, nearest pile, offsets, published
//    record) as the computation thread runs it every 5 ms;
//  - for comparison, the plain scan of every pile the grid replaces.
// After the runs each case's median is printed against the 5 ms cycle.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "core/program_state.h"
#include "guidance/bersaglio_pali.h"
#include "guidance/modo_ab.h"
#include "piledriver/piano_pali.h"

using namespace velkor;

namespace {

constexpr double kCiclo = 0.005;

// A job with A, B and the reference pass: 1,000 rows of 100 piles.
std::shared_ptr<TWork> lavoroPali()
{
    auto w = std::make_shared<TWork>();
    w->ModPtA.Est = 500000;
    w->ModPtA.Nord = 5000000;
    w->ModPtB.Est = 500000;
    w->ModPtB.Nord = 5000100;
    w->LFile.push_back(CreaFilaAB(w->Campitor, kFilaRiferimento, 1, w->ModPtA.Est, w->ModPtA.Nord, w->ModPtB.Est,
                                  w->ModPtB.Nord));
    return w;
}

ParametriPianoPali parametri()
{
    ParametriPianoPali p;
    p.DistFile = 2.0;
    p.DistPali = 1.0;
    p.FileSx = 499;
    p.FileDx = 500;
    p.PaliAv = 50;
    p.PaliIn = 50;
    return p;
}

void BM_PlanLay100k(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto w = lavoroPali();
        state.ResumeTiming();
        VKModPiantaPaliCreaFileNuove(*w, parametri());
        benchmark::DoNotOptimize(w->LstPPali.data());
    }
    auto w = lavoroPali();
    VKModPiantaPaliCreaFileNuove(*w, parametri());
    state.counters["piles"] = static_cast<double>(w->LstPPali.size());
}
BENCHMARK(BM_PlanLay100k)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(true);

// The machine drives along the plan: a position per cycle.
double g_e = 0.0;
double g_n = 0.0;
void avanza(int i)
{
    g_e = 499500.0 + (i % 1000) * 1.0;
    g_n = 4999950.0 + (i / 1000 % 100) * 1.0;
}

void BM_NearestPileGrid100k(benchmark::State& state)
{
    auto w = lavoroPali();
    VKModPiantaPaliCreaFileNuove(*w, parametri());
    IndicePali g;
    g.Aggiorna(w->LstPPali);
    int i = 0;
    for (auto _ : state) {
        avanza(i++);
        benchmark::DoNotOptimize(g.Vicino(w->LstPPali, g_e, g_n));
    }
}
BENCHMARK(BM_NearestPileGrid100k)->Unit(benchmark::kMicrosecond)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_TargetStep100k(benchmark::State& state)
{
    auto w = lavoroPali();
    VKModPiantaPaliCreaFileNuove(*w, parametri());
    ProgramState ps;
    LavoroCorrente lavoro;
    lavoro.Sostituisci(w);
    PassoBersaglioPali passo(lavoro, ps);
    GnssSnapshot g;
    passo.Elabora(g, true, false); // the grid is made once
    int i = 0;
    for (auto _ : state) {
        avanza(i++);
        g.StatoGPS.EstLav = g_e;
        g.StatoGPS.NordLav = g_n;
        passo.Elabora(g, false, false);
    }
    state.counters["grids made"] = static_cast<double>(passo.Indice().Costruzioni());
}
BENCHMARK(BM_TargetStep100k)->Unit(benchmark::kMicrosecond)->Repetitions(3)->ReportAggregatesOnly(true);

// What each cycle cost before: every pile looked at.
void BM_NearestPileScan100k(benchmark::State& state)
{
    auto w = lavoroPali();
    VKModPiantaPaliCreaFileNuove(*w, parametri());
    int i = 0;
    for (auto _ : state) {
        avanza(i++);
        benchmark::DoNotOptimize(PaloVicinoScansione(w->LstPPali, g_e, g_n));
    }
}
BENCHMARK(BM_NearestPileScan100k)->Unit(benchmark::kMicrosecond)->Repetitions(3)->ReportAggregatesOnly(true);

class Collector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
                const double s = r.GetAdjustedCPUTime() /
                                 (r.time_unit == benchmark::kMillisecond ? 1e3 : 1e6);
                mediane[r.run_name.function_name] = s;
            }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> mediane;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Collector c;
    benchmark::RunSpecifiedBenchmarks(&c);
    std::printf("\nAgainst the %.0f ms computation cycle (median):\n", kCiclo * 1e3);
    for (const auto& [nome, s] : c.mediane)
        std::printf("  %-26s %10.4f ms  (%6.2f%% of a cycle)\n", nome.c_str(), s * 1e3, 100.0 * s / kCiclo);
    benchmark::Shutdown();
    return 0;
}
