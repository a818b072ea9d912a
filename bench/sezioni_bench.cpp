// What a full-boom change costs per section controller kind: every section
// going from closed to open, sent as the link sends it (serial kinds one
// byte at a time with the port pool's pause, on a pseudo-terminal; LAN
// kinds as HTTP requests to a board on 127.0.0.1), against the section step
// of 1000 ms in which it should fit. The counters give the messages, the
// bytes or requests, and x_passo, the ratio of the change to the step.
#include <benchmark/benchmark.h>

#include <chrono>

#include "core/impostazioni.h"
#include "positioning/porte_usate.h"
#include "positioning/schede_lan.h"
#include "tests/peers/http_peer.h"
#include "tests/peers/pty_peer.h"
#include "tools/protocollo_sezioni.h"

namespace {

using namespace velkor;

constexpr double kPassoSezioniMs = 1000.0;

// The messages of one full-boom change of n sections (general valve
// included on sprayer boxes).
std::vector<ComandoSezioni> cambioBoom(TipoSezioni t, int n)
{
    TGestioneSezioniDev dev;
    if (!Proprieta(t).Dosaggio)
        return ComandiSezioni(t, std::vector<bool>(static_cast<std::size_t>(n), true));
    std::vector<VariazioneSezione> v = {{Valvola::Generale, 0, true}};
    StatoBox stato;
    stato.Generale = true;
    for (int i = 1; i <= n; ++i) {
        v.push_back({Valvola::Sezione, i, true});
        stato.Sezioni.push_back(true);
    }
    return ComandiVariazioni(t, v, stato, dev, 1);
}

void BM_CambioBoomSeriale(benchmark::State& state)
{
    const auto tipo = static_cast<TipoSezioni>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    testpeers::PtyPair pty;
    testpeers::ReceiverPeer peer(pty);
    Impostazioni imp;
    DeviceIoEnv env(imp, {});
    TPorteUsate pool(env, platform::PortResolver({{{"COM2", pty.slavePath()}}, {}}));
    pool.ApriPorta("COM2", 115200);
    const std::vector<ComandoSezioni> comandi = cambioBoom(tipo, n);
    std::size_t byte = 0;
    double totaleMs = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        byte = 0;
        for (const ComandoSezioni& c : comandi) {
            byte += static_cast<std::size_t>(pool.ScritturaSuSeriale("COM2", c.Testo, c.CheckSum, true));
            if (c.Risposta)
                benchmark::DoNotOptimize(pool.LetturaDaSeriale("COM2"));
        }
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        totaleMs += ms;
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["messaggi"] = static_cast<double>(comandi.size());
    state.counters["byte"] = static_cast<double>(byte);
    state.counters["x_passo"] = totaleMs / static_cast<double>(state.iterations()) / kPassoSezioniMs;
}

void BM_CambioBoomLan(benchmark::State& state)
{
    const auto tipo = static_cast<TipoSezioni>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    testpeers::HttpPeer box;
    box.answerUnknown(true);
    Impostazioni imp;
    DeviceIoEnv env(imp, {});
    OpzioniLan o;
    o.indirizzi["192.168.1.201"] = box.address();
    TSchedeLan lan(env, o);
    const std::vector<ComandoSezioni> comandi = cambioBoom(tipo, n);
    double totaleMs = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (const ComandoSezioni& c : comandi)
            benchmark::DoNotOptimize(lan.ScritturaSuLan("192.168.1.201", c.Testo));
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        totaleMs += ms;
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["richieste"] = static_cast<double>(comandi.size());
    state.counters["x_passo"] = totaleMs / static_cast<double>(state.iterations()) / kPassoSezioniMs;
}

void argomentiSeriali(benchmark::internal::Benchmark* b)
{
    for (TipoSezioni t : {TipoSezioni::Sprayer3, TipoSezioni::Sprayer4, TipoSezioni::GeoSystem,
                          TipoSezioni::Agromehanika, TipoSezioni::Hydra})
        for (int n : {10, 100})
            b->Args({static_cast<int>(t), n});
}

void argomentiLan(benchmark::internal::Benchmark* b)
{
    for (TipoSezioni t : {TipoSezioni::Sprayer1, TipoSezioni::Sprayer2, TipoSezioni::SectionEth})
        for (int n : {10, 100})
            b->Args({static_cast<int>(t), n});
}

BENCHMARK(BM_CambioBoomSeriale)
    ->Apply(argomentiSeriali)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CambioBoomLan)
    ->Apply(argomentiLan)
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
