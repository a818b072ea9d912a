// Save and load of long working days with their KML companion: 150,000,
// 600,000 and 1,200,000 recorded points (600,000 is 20 Hz for more than
// eight hours).
//
// The floor is one plain buffered write of the same number of bytes into
// the same folder followed by an fsync, for each of the two files (a safe
// save cannot do without the sync). The save adds the formatting, the
// encoding and the rename of both files. Goals: save <= 1.5 x floor; load of
// 600,000 points with the companion <= 1 s, and linear in the size; peak
// memory of a save <= 1.2 x the memory of the points plus 16 MB. Also timed:
// the copy of the job the saver takes under the job lock (the whole track
// the first time, one minute of new points afterwards). Every figure is the
// median of the repetitions; the ratios are printed at the end.
//
// Peak memory is the growth of the peak resident size over a save and over
// a load, each run in a child process of its own whose peak is reset first
// (/proc/self/clear_refs), so neither the other runs nor the parent hide it.
//
// The folder is $VELKOR_BENCH_DIR, else a sub-folder of the working folder
// (keep it on a real disk: on tmpfs the sync costs nothing).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "jobs/file_lavoro.h"
#include "jobs/kml_lavoro.h"
#include "jobs/salva_lavoro.h"

namespace {

using namespace velkor;

constexpr std::size_t kTaglie[] = {150'000, 600'000, 1'200'000};
constexpr std::size_t kPuntiMinuto = 1'200; // 60 s at 20 Hz
constexpr int kRipetizioni = 5;

std::map<std::string, std::vector<double>> g_ms; // milliseconds of each repetition
std::map<std::size_t, std::size_t> g_bytes;     // both files, by size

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

std::unique_ptr<TWork> lavoro(std::size_t n)
{
    auto j = std::make_unique<TWork>();
    j->Nome = "giornata" + std::to_string(n);
    j->Descrizione = "Bench";
    for (std::size_t i = 0; i < n; ++i)
        j->LPunti.push_back(punto(i));
    return j;
}

TWork& lavoroCondiviso(std::size_t n)
{
    static std::map<std::size_t, std::unique_ptr<TWork>> lavori;
    auto& w = lavori[n];
    if (!w)
        w = lavoro(n);
    return *w;
}

std::filesystem::path file(std::size_t n, const char* est) { return cartella() / ("giornata" + std::to_string(n) + est); }

struct Cronometro {
    std::chrono::steady_clock::time_point t0 = std::chrono::steady_clock::now();
    double ms() const
    {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
};

std::string nome(const char* cosa, std::size_t n) { return std::string(cosa) + " " + std::to_string(n / 1000) + "k"; }

void salva(const TWork& w)
{
    VKSalvaLavoro(w, ContestoScrittura{}, cartella(), CodificaFile{});
    VKSalvaLavKML(w, ConversioneKml{}, cartella(), CodificaFile{}, false);
}

void BM_Salva(benchmark::State& state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    const TWork& w = lavoroCondiviso(n);
    for (auto _ : state) {
        Cronometro c;
        salva(w);
        g_ms[nome("save", n)].push_back(c.ms());
    }
    g_bytes[n] = std::filesystem::file_size(file(n, ".VKW")) + std::filesystem::file_size(file(n, ".KML"));
    state.counters["MB"] = static_cast<double>(g_bytes[n]) / 1e6;
}

// The floor: the same bytes, one buffered write and an fsync per file.
void BM_Pavimento(benchmark::State& state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::size_t vkw = std::filesystem::file_size(file(n, ".VKW"));
    const std::string dati(g_bytes[n], 'x');
    for (auto _ : state) {
        Cronometro c;
        for (const auto& [nomeFile, da, a] : {std::tuple{"floor1.bin", std::size_t{0}, vkw},
                                              std::tuple{"floor2.bin", vkw, dati.size()}}) {
            std::FILE* f = std::fopen((cartella() / nomeFile).c_str(), "wb");
            std::fwrite(dati.data() + da, 1, a - da, f);
            std::fflush(f);
            ::fsync(::fileno(f));
            std::fclose(f);
        }
        g_ms[nome("floor+fsync", n)].push_back(c.ms());
    }
}

void BM_Carica(benchmark::State& state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        Cronometro c;
        TWork w;
        VKCaricaLavoro(w, file(n, ".VKW"), ContestoLettura{});
        const long riempiti = VKCaricaLavKML(w, file(n, ".KML"), false);
        g_ms[nome("load", n)].push_back(c.ms());
        if (w.LPunti.size() != n || riempiti != static_cast<long>(n))
            state.SkipWithError("load lost points");
    }
}

// The header-only read of a job list.
void BM_Intestazione(benchmark::State& state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        Cronometro c;
        TWork w;
        ContestoLettura cl;
        cl.SoloIntestazione = true;
        VKCaricaLavoro(w, file(n, ".VKW"), cl);
        g_ms[nome("header read", n)].push_back(c.ms());
    }
}

// The copy taken under the job lock: the whole track, then one more minute.
void BM_Fotografa(benchmark::State& state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        auto w = lavoro(n);
        SalvatoreLavoro saver;
        ParametriSalvataggio par;
        Cronometro c1;
        benchmark::DoNotOptimize(saver.Fotografa(*w, par));
        g_ms[nome("snapshot first", n)].push_back(c1.ms());
        for (std::size_t i = 0; i < kPuntiMinuto; ++i)
            w->LPunti.push_back(punto(n + i));
        Cronometro c2;
        benchmark::DoNotOptimize(saver.Fotografa(*w, par));
        g_ms[nome("snapshot +1 min", n)].push_back(c2.ms());
    }
}

void perTaglia(benchmark::internal::Benchmark* b)
{
    for (std::size_t n : kTaglie)
        b->Arg(static_cast<long>(n));
}

BENCHMARK(BM_Salva)->Apply(perTaglia)->Unit(benchmark::kMillisecond)->Iterations(kRipetizioni);
BENCHMARK(BM_Pavimento)->Apply(perTaglia)->Unit(benchmark::kMillisecond)->Iterations(kRipetizioni);
BENCHMARK(BM_Carica)->Apply(perTaglia)->Unit(benchmark::kMillisecond)->Iterations(kRipetizioni);
BENCHMARK(BM_Intestazione)->Arg(600'000)->Unit(benchmark::kMillisecond)->Iterations(kRipetizioni);
BENCHMARK(BM_Fotografa)->Arg(600'000)->Unit(benchmark::kMillisecond)->Iterations(3);

double mediana(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2.0;
}

// VmRSS or VmHWM of /proc/self/status, in kB.
long statoKb(const char* chiave)
{
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return 0;
    char riga[256];
    long kb = 0;
    const std::size_t n = std::strlen(chiave);
    while (std::fgets(riga, sizeof riga, f))
        if (std::strncmp(riga, chiave, n) == 0)
            kb = std::atol(riga + n);
    std::fclose(f);
    return kb;
}

// Starts the peak resident size again from the present size.
void azzeraPicco()
{
    if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

// Growth of the peak resident size, in MB, over `f` in a child process
// that has already built what it needs with `prima`.
template <class Prima, class F>
double piccoInFiglio(Prima prima, F f)
{
    int tubo[2];
    if (::pipe(tubo) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(tubo[0]);
        auto stato = prima();
        azzeraPicco();
        const long prima_kb = statoKb("VmRSS:");
        f(stato);
        const double mb = static_cast<double>(statoKb("VmHWM:") - prima_kb) / 1024.0;
        (void)!::write(tubo[1], &mb, sizeof mb);
        ::_exit(0);
    }
    ::close(tubo[1]);
    double mb = -1;
    (void)!::read(tubo[0], &mb, sizeof mb);
    ::close(tubo[0]);
    int st = 0;
    ::waitpid(pid, &st, 0);
    return mb;
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\nMedians of %d repetitions (ms):\n", kRipetizioni);
    for (const auto& [k, v] : g_ms)
        std::printf("  %-22s %9.1f\n", k.c_str(), mediana(v));
    std::printf("\n%-9s %9s %11s %11s %9s %12s\n", "points", "MB", "save/floor", "goal", "load ms", "load us/pt");
    for (std::size_t n : kTaglie) {
        const double s = mediana(g_ms[nome("save", n)]);
        const double f = mediana(g_ms[nome("floor+fsync", n)]);
        const double l = mediana(g_ms[nome("load", n)]);
        if (f <= 0)
            continue;
        std::printf("%-9zu %9.1f %11.2f %11s %9.1f %12.3f\n", n, static_cast<double>(g_bytes[n]) / 1e6, s / f,
                    "<= 1.50", l, l * 1000.0 / static_cast<double>(n));
    }
    const double l600 = mediana(g_ms[nome("load", 600'000)]);
    if (l600 > 0)
        std::printf("load of 600k / goal 1000 ms = %.2f\n", l600 / 1000.0);

    // Peak memory of one save and one load of 600,000 points.
    constexpr std::size_t n = 600'000;
    const double puntiMb = static_cast<double>(n * sizeof(TPunti)) / (1024.0 * 1024.0);
    const double salvaMb = piccoInFiglio([] { return lavoro(n); }, [](const auto& w) { salva(*w); });
    const double caricaMb = piccoInFiglio([] { return 0; }, [](int) {
        TWork w;
        VKCaricaLavoro(w, file(n, ".VKW"), ContestoLettura{});
        VKCaricaLavKML(w, file(n, ".KML"), false);
    });
    std::printf("\npeak memory, 600k points (points themselves %.1f MB):\n", puntiMb);
    std::printf("  save: +%.1f MB over the job in memory (goal <= 1.2 x points + 16 MB, in all %.1f MB: %.1f MB)\n",
                salvaMb, 1.2 * puntiMb + 16.0, puntiMb + salvaMb);
    std::printf("  load: +%.1f MB, the loaded job included\n", caricaMb);

    std::error_code ec;
    for (std::size_t t : kTaglie)
        for (const char* e : {".VKW", ".KML"})
            std::filesystem::remove(file(t, e), ec);
    for (const char* f : {"floor1.bin", "floor2.bin"})
        std::filesystem::remove(cartella() / f, ec);
    return 0;
}
