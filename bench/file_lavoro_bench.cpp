// Save and load of a long working day: 600,000 recorded points (20 Hz for
// more than eight hours) with its KML companion.
//
// The floor is one plain buffered write (fopen, fwrite, fclose, no sync) of
// the same number of bytes into the same folder; the save adds the
// formatting, the encoding, the sync and the rename of both files. Also
// timed: the same floor with an fsync, the load of both files, and the copy
// of the job the saver takes under the job lock (the whole track the first
// time, one minute of new points afterwards). Prints the ratios at the end.
//
// The folder is $VELKOR_BENCH_DIR, else a sub-folder of the working folder
// (keep it on a real disk: on tmpfs the sync costs nothing).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <fcntl.h>
#include <unistd.h>

#include "jobs/file_lavoro.h"
#include "jobs/kml_lavoro.h"
#include "jobs/salva_lavoro.h"
#include "platform/text_encoding.h"

namespace {

using namespace velkor;

constexpr std::size_t kPunti = 600'000;
constexpr std::size_t kPuntiMinuto = 1'200; // 60 s at 20 Hz

std::map<std::string, double> g_ms; // mean milliseconds per iteration
std::size_t g_bytes = 0;

std::filesystem::path cartella()
{
    static const std::filesystem::path p = [] {
        const char* env = std::getenv("VELKOR_BENCH_DIR");
        std::filesystem::path d = env && *env ? std::filesystem::path(env)
                                               : std::filesystem::current_path() / "file_lavoro_bench_tmp";
        std::filesystem::create_directories(d);
        return d;
    }();
    return p;
}

TPunti punto(std::size_t i)
{
    TPunti p;
    p.Est = 515000.0 + static_cast<double>(i % 2000) * 0.4;
    p.Nord = 5000000.0 + static_cast<double>(i / 2000) * 3.0 + (i % 7) * 0.013;
    p.Quota = 100.0 + (i % 50) * 0.01;
    p.Dir = static_cast<double>((i / 2000) % 2 ? 0 : 200) + (i % 13) * 0.1;
    p.Nota = i % 2000 == 0 ? "PASS_START" : "";
    p.Data = "20261217";
    p.Ora = "10:" + std::to_string(10 + (i / 1200) % 50) + ":" + std::to_string(10 + (i / 20) % 50) + ".25";
    p.Sat = 18;
    p.Dop = 0.8f;
    p.Fila = static_cast<std::int32_t>(i / 2000);
    p.Fase = 2;
    p.LargAttStr = "L2#L1#R1#R2";
    p.Velocita = 7.2;
    p.RunningColor = 0x00FF00;
    p.FinalColor = 0x008000;
    p.Lat = 45.1 + static_cast<double>(i) * 1e-7;
    p.Lon = 9.2 + static_cast<double>(i) * 1e-7;
    return p;
}

TWork& lavoro()
{
    static TWork* w = [] {
        auto* j = new TWork();
        j->Nome = "giornata";
        j->Descrizione = "Bench";
        for (std::size_t i = 0; i < kPunti; ++i)
            j->LPunti.push_back(punto(i));
        return j;
    }();
    return *w;
}

struct Cronometro {
    std::chrono::steady_clock::time_point t0 = std::chrono::steady_clock::now();
    double ms() const
    {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
};

void registra(const char* nome, double totaleMs, benchmark::State& state)
{
    g_ms[nome] = totaleMs / static_cast<double>(state.iterations());
}

void BM_Salva(benchmark::State& state)
{
    TWork& w = lavoro();
    double tot = 0;
    for (auto _ : state) {
        Cronometro c;
        VKSalvaLavoro(w, ContestoScrittura{}, cartella(), CodificaFile{});
        VKSalvaLavKML(w, ConversioneKml{}, cartella(), CodificaFile{}, false);
        tot += c.ms();
    }
    g_bytes = std::filesystem::file_size(cartella() / "giornata.VKW") +
              std::filesystem::file_size(cartella() / "giornata.KML");
    state.counters["MB"] = static_cast<double>(g_bytes) / 1e6;
    registra("save", tot, state);
}
BENCHMARK(BM_Salva)->Unit(benchmark::kMillisecond)->Iterations(5);

// The floor: the same bytes, one buffered write, no sync.
void BM_Pavimento(benchmark::State& state)
{
    const std::string dati(g_bytes, 'x');
    double tot = 0;
    for (auto _ : state) {
        Cronometro c;
        std::FILE* f = std::fopen((cartella() / "floor.bin").c_str(), "wb");
        std::fwrite(dati.data(), 1, dati.size(), f);
        std::fclose(f);
        tot += c.ms();
    }
    registra("floor", tot, state);
}
BENCHMARK(BM_Pavimento)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same with the sync a safe save cannot do without.
void BM_PavimentoSync(benchmark::State& state)
{
    const std::string dati(g_bytes, 'x');
    double tot = 0;
    for (auto _ : state) {
        Cronometro c;
        std::FILE* f = std::fopen((cartella() / "floor.bin").c_str(), "wb");
        std::fwrite(dati.data(), 1, dati.size(), f);
        std::fflush(f);
        ::fsync(::fileno(f));
        std::fclose(f);
        tot += c.ms();
    }
    registra("floor+fsync", tot, state);
}
BENCHMARK(BM_PavimentoSync)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Carica(benchmark::State& state)
{
    double tot = 0;
    for (auto _ : state) {
        Cronometro c;
        TWork w;
        VKCaricaLavoro(w, cartella() / "giornata.VKW", ContestoLettura{});
        const long n = VKCaricaLavKML(w, cartella() / "giornata.KML", false);
        tot += c.ms();
        if (w.LPunti.size() != kPunti || n != static_cast<long>(kPunti))
            state.SkipWithError("load lost points");
    }
    registra("load", tot, state);
}
BENCHMARK(BM_Carica)->Unit(benchmark::kMillisecond)->Iterations(5);

// The copy taken under the job lock: the whole track, then one more minute.
void BM_Fotografa(benchmark::State& state)
{
    double primo = 0, minuto = 0;
    for (auto _ : state) {
        auto w = std::make_unique<TWork>();
        w->Nome = "copia";
        for (std::size_t i = 0; i < kPunti; ++i)
            w->LPunti.push_back(punto(i));
        SalvatoreLavoro saver;
        ParametriSalvataggio par;
        Cronometro c1;
        benchmark::DoNotOptimize(saver.Fotografa(*w, par));
        primo += c1.ms();
        for (std::size_t i = 0; i < kPuntiMinuto; ++i)
            w->LPunti.push_back(punto(kPunti + i));
        Cronometro c2;
        benchmark::DoNotOptimize(saver.Fotografa(*w, par));
        minuto += c2.ms();
    }
    g_ms["snapshot first"] = primo / static_cast<double>(state.iterations());
    g_ms["snapshot +1 min"] = minuto / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Fotografa)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_ms.count("save") && g_ms.count("floor") && g_ms.count("load")) {
        std::printf("\n%zu points, job file + KML = %.1f MB\n", kPunti, static_cast<double>(g_bytes) / 1e6);
        for (const auto& [k, v] : g_ms)
            std::printf("  %-16s %9.1f ms\n", k.c_str(), v);
        std::printf("save / floor          = %.2f\n", g_ms["save"] / g_ms["floor"]);
        std::printf("save / (floor+fsync)  = %.2f\n", g_ms["save"] / g_ms["floor+fsync"]);
        std::printf("load / floor          = %.2f\n", g_ms["load"] / g_ms["floor"]);
    }
    std::error_code ec;
    for (const char* f : {"giornata.VKW", "giornata.KML", "floor.bin"})
        std::filesystem::remove(cartella() / f, ec);
    return 0;
}
