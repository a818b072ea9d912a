// The nearest-pass search an unhooked cycle of a curved AB job makes: 10
// and 100 curved passes of 1 km (gentle S-curves 6 m apart, thinned at
// 1 m: about 1,000 segments each), the machine driving north among them.
// Measured with the mode's segment-box index (as the program runs it) and
// with the plain scan over every segment, reported as medians of
// repetitions against the 5 ms cycle.
#include "guidance/passate_curve.h"
#include "bench/mediane.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

using namespace velkor;

constexpr double kCiclo = 0.005; // s
constexpr double kLunghezza = 1000.0;
constexpr double kLarg = 6.0;

std::unique_ptr<TWork> lavoro(int passate)
{
    auto w = std::make_unique<TWork>();
    w->Modalita = 2;
    for (int k = 0; k < passate; ++k) {
        TFile f;
        f.Num = k + 1;
        for (double y = 0; y <= kLunghezza; y += 1.0) {
            TPunti p;
            p.Est = kLarg * k + 20.0 * std::sin(y / 80.0);
            p.Nord = y;
            f.LPtPrg.push_back(p);
        }
        f.PT1 = f.LPtPrg.front();
        f.PT2 = f.LPtPrg.back();
        w->LFile.push_back(std::move(f));
    }
    return w;
}

void cerca(benchmark::State& state, bool conIndice)
{
    const int passate = static_cast<int>(state.range(0));
    const auto w = lavoro(passate);
    IndiceFileCurve indice;
    indice.Costruisci(*w);
    // Between two passes in the middle of the field.
    const double e0 = kLarg * (passate / 2) + 2.5;
    double nord = 100.0;
    for (auto _ : state) {
        nord += 0.01;
        if (nord > kLunghezza - 100.0)
            nord = 100.0;
        int ind = -1, p = 1;
        const double est = e0 + 20.0 * std::sin(nord / 80.0);
        benchmark::DoNotOptimize(
            VKModCurvABFilaVicina(*w, est, nord, true, ind, p, conIndice ? &indice : nullptr));
        benchmark::DoNotOptimize(ind);
    }
}

void BM_FilaVicinaIndice(benchmark::State& state) { cerca(state, true); }
void BM_FilaVicinaScansione(benchmark::State& state) { cerca(state, false); }

BENCHMARK(BM_FilaVicinaIndice)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_FilaVicinaScansione)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    const auto mediane = velkor::bench::EseguiMediane(argc, argv);
    if (!mediane)
        return 1;
    std::printf("\nCurved nearest-pass search, 1 km passes at 1 m, median against the %.0f ms cycle:\n", kCiclo * 1000);
    for (const auto& [nome, testo] : std::map<std::string, std::string>{
             {"BM_FilaVicinaIndice/10", " 10 passes, box index"},
             {"BM_FilaVicinaIndice/100", "100 passes, box index"},
             {"BM_FilaVicinaScansione/10", " 10 passes, full scan"},
             {"BM_FilaVicinaScansione/100", "100 passes, full scan"}}) {
        const auto it = mediane->find(nome);
        if (it != mediane->end())
            std::printf("  %s %10.2f us  ratio %.5f (%.3f %% of the cycle)\n", testo.c_str(), it->second * 1e6,
                        it->second / kCiclo, it->second / kCiclo * 100);
    }
    return 0;
}
