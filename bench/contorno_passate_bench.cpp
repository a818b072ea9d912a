// The AB-inside-a-contour mode against the 5 ms computation cycle:
//  - laying the passes on a 500 m x 500 m non-convex field (a ring of about
//    1,000 points with a deep bay and wavy edges) at 6 m and at 0.5 m
//    spacing, for a plain implement and for a boom of 36 sections;
//  - the per-cycle section check with 36 sections in nozzle mode (three
//    points per section, SetOverlap 1) on a job of 300,000 recorded points,
//    with the indexed ring test and, for reference, the plain one.
// Each figure is the median of the repetitions, printed with its ratio to
// the cycle.
#include "guidance/passate_contorno.h"
#include "guidance/sezioni_contorno.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "core/impostazioni.h"
#include "core/lavoro_corrente.h"
#include "guidance/contorno_campo.h"
#include "guidance/crea_sezioni.h"
#include "bench/mediane.h"

namespace {

using namespace velkor;

constexpr double kCicloCont = 0.005; // s
constexpr int kPuntiTraccia = 300000;

// The field: 500 x 500 m, the north edge with a bay 100 m wide and 350 m
// deep, every edge wavy (a 2 m wave every 25 m), about 1,000 points.
std::vector<TPunti> anelloCampo()
{
    const std::vector<std::pair<double, double>> angoli = {{0, 0},     {500, 0},   {500, 500}, {300, 500},
                                                           {300, 150}, {200, 150}, {200, 500}, {0, 500}};
    std::vector<TPunti> r;
    for (std::size_t k = 0; k < angoli.size(); ++k) {
        const auto [e1, n1] = angoli[k];
        const auto [e2, n2] = angoli[(k + 1) % angoli.size()];
        const double l = std::hypot(e2 - e1, n2 - n1);
        const int n = static_cast<int>(l / 2.0);
        const double nx = -(n2 - n1) / l, ny = (e2 - e1) / l;
        for (int i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / n;
            const double onda = 2.0 * std::sin(2 * std::numbers::pi * t * l / 25.0);
            r.push_back(PuntoContorno(e1 + (e2 - e1) * t + nx * onda, n1 + (n2 - n1) * t + ny * onda));
        }
    }
    r.push_back(r.front());
    return r;
}

std::unique_ptr<TWork> campo(double largMax, bool sezioni)
{
    auto w = std::make_unique<TWork>();
    w->Modalita = 3;
    w->Fase = 3;
    w->LContInt = anelloCampo();
    w->Campitor.LargMax = largMax;
    if (sezioni) {
        std::string s;
        for (int i = 0; i < 18; ++i)
            s += (i ? "#" : "") + std::string("0.5");
        w->Campitor.LargSezStr = s;
        w->Campitor.SezioniMax = 18;
    }
    w->ModPtA = PuntoContorno(10, 3.7);
    w->ModPtB = PuntoContorno(490, 13.1);
    return w;
}

void BM_PosaPassate(benchmark::State& state)
{
    const double spaziatura = static_cast<double>(state.range(0)) / 10.0;
    const bool sezioni = state.range(1) != 0;
    const std::unique_ptr<TWork> w = campo(spaziatura, sezioni);
    std::size_t passate = 0;
    for (auto _ : state) {
        PassateContorno p = CalcolaPassateContorno(*w, {});
        passate = p.File.size();
        benchmark::DoNotOptimize(p.File.data());
    }
    state.counters["passes"] = static_cast<double>(passate);
}
BENCHMARK(BM_PosaPassate)
    ->Args({60, 0})
    ->Args({5, 0})
    ->Args({180, 1})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_CurveTesta(benchmark::State& state)
{
    const std::unique_ptr<TWork> w = campo(6.0, false);
    const std::vector<TFile> file = CalcolaPassateContorno(*w, {}).File;
    ContestoCurva ctx;
    ctx.RaggioSM = 4.0;
    for (auto _ : state) {
        std::vector<CCurva> c = CalcolaCurveContorno(file, false, 3.0, ctx);
        benchmark::DoNotOptimize(c.data());
    }
}
BENCHMARK(BM_CurveTesta)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The section check of one cycle: 36 sections on a boom of 18 m, the
// machine half over the worked ground at the field's bay.
struct Ciclo36 {
    LavoroCorrente lavoro;
    Impostazioni imp;
    SezioniPubblicate live;
    NessunControlloSezioni box;
    ContestoAB c;
    IndicePassate passate;
    IndiceAnello anello;
    GnssSnapshot g;

    Ciclo36()
    {
        std::shared_ptr<TWork> w = campo(18.0, true);
        w->LFile = CalcolaPassateContorno(*w, {}).File;
        w->Agganciato = 100;
        w->FilaCorr = w->LFile[w->LFile.size() / 2].Num;
        for (int i = 0; i < kPuntiTraccia; ++i) {
            const int fila = i / 250;
            const int k = i % 250;
            TPunti p;
            p.Est = 5.0 + (fila % 28) * 18.0;
            p.Nord = (fila % 2 == 0 ? k : 249 - k) * 2.0;
            p.Fila = fila + 1;
            p.Fase = 3;
            p.LargAttStr = "-9.000;9.000";
            w->LPunti.push_back(p);
        }
        w->Area = 250000.0;
        lavoro.Sostituisci(w);
        imp.SetOverlap.store(1);
        TSezioni t = TSezioni::Da(w->Campitor);
        t.SezAttiveStr = "<ALL>";
        ToolExtensionCalc(t);
        live.Pubblica(t);
        c.Lavoro = &lavoro;
        c.Imp = &imp;
        c.Sezioni = &box;
        TStatoGPS& s = g.StatoGPS;
        s.EstLav = 255.0; // the west side of the bay, half the boom outside
        s.NordLav = 300.0;
        s.Speed = 8.0;
        s.SetMoveStatus(2);
    }

    void controlla(bool indicizzato)
    {
        ControlloSezioniContorno k;
        k.C = &c;
        k.Live = &live;
        k.Passate = &passate;
        k.Anello = indicizzato ? &anello : nullptr;
        k.Dir = std::numbers::pi / 2;
        k.Fila = [](const TWork& w, double, double) { return VKModDrittoContTrovaIndiceFila(w.LFile, w.FilaCorr); };
        VKModDrittoCont_IsSectionsDentroCont(k, g);
    }
};

Ciclo36& ciclo36()
{
    static Ciclo36 c;
    return c;
}

void BM_Controllo36Sezioni(benchmark::State& state)
{
    Ciclo36& c = ciclo36();
    const bool indicizzato = state.range(0) != 0;
    c.controlla(indicizzato); // the indexes are built once, as in the first cycle
    for (auto _ : state)
        c.controlla(indicizzato);
}
BENCHMARK(BM_Controllo36Sezioni)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The nearest-pass search of the automatic hook over the passes of the
// 0.5 m set (about 1,000 passes).
void BM_FilaVicina(benchmark::State& state)
{
    const std::unique_ptr<TWork> w = campo(0.5, false);
    const std::vector<TFile> file = CalcolaPassateContorno(*w, {}).File;
    for (auto _ : state)
        benchmark::DoNotOptimize(VKModDrittoContFilaVicina(file, 250.0, 300.0, true));
}
BENCHMARK(BM_FilaVicina)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    const auto mediane = velkor::bench::EseguiMediane(argc, argv);
    if (!mediane)
        return 1;
    std::printf("\nMedians against the %.0f ms computation cycle:\n", kCicloCont * 1000);
    for (const auto& [nome, testo] : std::map<std::string, std::string>{
             {"BM_PosaPassate/60/0", "passes, 500 m field, 6 m, plain implement  "},
             {"BM_PosaPassate/5/0", "passes, 500 m field, 0.5 m, plain implement"},
             {"BM_PosaPassate/180/1", "passes, 500 m field, 18 m, 36 sections    "},
             {"BM_CurveTesta", "headland curves of the 6 m set            "},
             {"BM_Controllo36Sezioni/1", "section check, 36 sections, indexed ring  "},
             {"BM_Controllo36Sezioni/0", "section check, 36 sections, plain ring    "},
             {"BM_FilaVicina", "nearest pass among the 0.5 m set          "}}) {
        const auto it = mediane->find(nome);
        if (it != mediane->end())
            std::printf("  %s %12.1f us  ratio to the cycle %8.3f\n", testo.c_str(), it->second * 1e6,
                        it->second / kCicloCont);
    }
    return 0;
}
