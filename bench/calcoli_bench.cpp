// Cost of the computation cycle with no job open (the floor every 5 ms
// cycle pays) and of the per-fix machine geometry step (10–20 times a
// second on the reader thread), each also given as a fraction of the 5 ms
// cycle budget (counter "frazione_5ms").
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "guidance/direzioni_geometria.h"
#include "guidance/thread_calcoli.h"
#include "positioning/geometria_macchina.h"

namespace {

using namespace velkor;

constexpr double kBudget = 5e-3; // s

void frazione(benchmark::State& state)
{
    state.counters["frazione_5ms"] = benchmark::Counter(
        kBudget, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

struct NessunComando final : EsecutoreComandi {
    void Esegui(InsiemeBottoni, std::int32_t, const CicloCalcoli&) override {}
};

void BM_CicloSenzaLavoro(benchmark::State& state)
{
    platform::FakeClock clock(100000);
    ProgramState programma;
    TViewPorta vista;
    LavoroCorrente lavoro;
    GnssState gnss;
    NessunComando comandi;
    RegistroModalita modi;
    HooksCalcoli hooks;
    hooks.Allineamento = [](platform::Tick) {};
    TCalcoli calcoli(TCalcoli::Dipendenze{clock, programma, vista, lavoro, gnss, &comandi, &modi, hooks});
    for (auto _ : state) {
        benchmark::DoNotOptimize(calcoli.Ciclo());
        clock.advance(5);
    }
    frazione(state);
}
BENCHMARK(BM_CicloSenzaLavoro);

std::string ora(double secondi)
{
    const int h = static_cast<int>(secondi / 3600.0) % 24;
    const int m = static_cast<int>(std::fmod(secondi, 3600.0) / 60.0);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d%02d%05.2f", h, m, std::fmod(secondi, 60.0));
    return buf;
}

// A tractor at 10 Hz driving a gentle curve at 3 m/s with antenna offsets,
// an inclinometer and a full minute of history.
void BM_GeometriaPerFix(benchmark::State& state)
{
    GnssRecords r;
    GeometriaMacchina g;
    ContestoGeometria c;
    CollegaDirezioniGuida(c);
    c.FrequenzaGPS = 10;
    c.Antenne.GPSAltezzaAnt = 3.0;
    c.Antenne.GPSDistLaterale = 0.2;
    c.Antenne.GPSDistAvanti = 1.1;
    c.Antenne.GPSDistPtLavoro = 2.5;
    c.Inclinometro1 = FonteInclinazione{true, {true, 1.5, true}, {true, -0.5, true}};
    double t = 36000.0;
    platform::Tick tick = 100000;
    int i = 0;
    auto fix = [&] {
        const double a = i * 0.001;
        auto& s = r.Strumento.StatoGPS;
        s.EstGPSLat = 500000.0 + 3000.0 * std::sin(a);
        s.NordGPSLat = 4500000.0 + 3000.0 * (1.0 - std::cos(a));
        s.Quota = 100.0;
        s.Ora = ora(t);
        t += 0.1;
        tick += 100;
        ++i;
        g.VKCalcolaMovimento_AsseGPSCentrale(r, c, tick);
    };
    for (int k = 0; k < 700; ++k)
        fix();
    for (auto _ : state) {
        fix();
        benchmark::DoNotOptimize(r.Strumento.StatoGPS.EstLav);
    }
    frazione(state);
}
BENCHMARK(BM_GeometriaPerFix);

} // namespace

BENCHMARK_MAIN();
