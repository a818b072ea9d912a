// One map frame at 1280 x 800 of a long day's job: 150,000 recorded points
// on 150 straight AB passes of 500 m with a 12-section boom (a section now
// and then switched off), the guidance lines, the machine and the light bar,
// drawn by the map scene north-up:
//  - zoomed to the whole job (every pass in sight: the worst case);
//  - zoomed to 50 m around the machine;
// against the frame budget of 33 ms (30 frames per second) and against a
// blank frame (clearing the picture). For comparison: the job view with the
// coverage drawn as the plain walk would (every pair, one canvas call per
// face), and the first frame after a job is opened (the cache is built).
// The ratios are printed after the runs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "core/view_porta.h"
#include "display/agg_canvas.h"
#include "display/barra_led.h"
#include "display/draw_surface.h"
#include "display/scena_mappa.h"
#include "display/strisce_copertura.h"
#include "display/trattore.h"
#include "guidance/crea_sezioni.h"

using namespace velkor;

namespace {

constexpr int kW = 1280;
constexpr int kH = 800;
constexpr double kPi = 3.14159265358979323846;
constexpr double kE0 = 500000.0;
constexpr double kN0 = 5000000.0;
constexpr int kPassate = 150;
constexpr int kPuntiPassata = 1000;  // 500 m at 0.5 m
constexpr double kPasso = 11.8;      // 12 m boom, 0.2 m overlap

// The synthetic job: N passes x M points, K = 12 sections.
std::unique_ptr<TWork> lavoro()
{
    auto w = std::make_unique<TWork>();
    w->Modalita = 1;
    w->Fase = 2;
    w->Campitor.LargSezStr = "1.00#1.00#1.00#1.00#1.00#1.00";
    w->Campitor.LargMax = 12.0;
    std::mt19937 rnd(1);
    std::normal_distribution<double> rumore(0.0, 0.02);  // RTK noise, m
    std::uniform_int_distribution<int> sezione(0, 199);
    const char* strisce[] = {"-6.000;6.000", "-6.000;-3.000#-2.000;6.000", "-6.000;4.000", "-5.000;6.000"};
    for (int k = 0; k < kPassate; ++k) {
        TFile f;
        f.Num = k;
        f.PT1.Est = f.PT2.Est = kE0 + kPasso * k;
        f.PT1.Nord = kN0;
        f.PT2.Nord = kN0 + 500;
        f.Fatta = 1;
        w->LFile.push_back(f);
        const bool nord = k % 2 == 0;
        int tipo = 0;
        for (int i = 0; i < kPuntiPassata; ++i) {
            // A section goes off or on now and then, for a while.
            if (sezione(rnd) == 0)
                tipo = tipo == 0 ? 1 + sezione(rnd) % 3 : 0;
            TPunti p;
            const double n = 0.5 * (nord ? i : kPuntiPassata - 1 - i);
            p.Est = kE0 + kPasso * k + rumore(rnd);
            p.Nord = kN0 + n + rumore(rnd);
            p.Dir = (nord ? 0.0 : 200.0) + rumore(rnd) * 20;
            p.Velocita = 9.0;
            p.Fila = k;
            p.LargAttStr = strisce[tipo];
            w->LPunti.push_back(p);
        }
    }
    // Two more passes to do.
    for (int k = kPassate; k < kPassate + 2; ++k) {
        TFile f;
        f.Num = k;
        f.PT1.Est = f.PT2.Est = kE0 + kPasso * k;
        f.PT1.Nord = kN0;
        f.PT2.Nord = kN0 + 500;
        w->LFile.push_back(f);
    }
    w->FilaCorr = kPassate;
    return w;
}

// The coverage as the plain walk draws it: every pair, every strip through
// the plane primitive, newest first.
void camminoSemplice(DrawSurface& s, const TWork& w, const ImpostazioniCopertura& imp)
{
    const std::size_t n = w.LPunti.size();
    for (std::size_t e = n - 1; e-- > 0;) {
        const TPunti& a = w.LPunti[e];
        const TPunti& b = w.LPunti[e + 1];
        if (a.Fila != b.Fila)
            continue;
        const double r1 = -a.Dir * kPi / 200;
        const double r2 = -b.Dir * kPi / 200;
        const int k = ToolLargDentiNum(a.LargAttStr.view(), w.Campitor.LargSezStr);
        for (int i = 1; i <= k; ++i) {
            double in = 0, fi = 0;
            ToolLarg1Dente(a.LargAttStr.view(), w.Campitor.LargSezStr, i, in, fi);
            s.TracciaFaccia3DPienaFast2(a.Est + fi * std::cos(r1), a.Nord + fi * std::sin(r1), a.Est + in * std::cos(r1),
                                        a.Nord + in * std::sin(r1), b.Est + in * std::cos(r2), b.Nord + in * std::sin(r2),
                                        b.Est + fi * std::cos(r2), b.Nord + fi * std::sin(r2), true, imp.FinalHookColor,
                                        0, imp.SpessLineAree, static_cast<std::uint8_t>(imp.TraspPass));
        }
        s.TracciaLineaFast1(a.Est, a.Nord, b.Est, b.Nord, imp.SpessLinePassCorr, imp.ColNeroBianco,
                            static_cast<std::uint8_t>(imp.TraspPass));
    }
}

struct Banco {
    explicit Banco(std::uint8_t zoom, bool conPunti = true, bool semplice = false)
    {
        vp.CambiaDisposizione([](TDisposizionePannelli& d) { d.Led = true; });
        vp.ImpostaDimensioniClient(kW, kH);
        vp.Zoom_Type = zoom;
        vp.Zoom_Tractor_Larg = 25.0;  // 50 m around the machine
        vp.Zoom_Job_Larg = 10.0;
        s = std::make_unique<DrawSurface>(vp, std::make_unique<AggCanvas>());
        s->BmpXVG().resize(kW, kH);
        s->InizioFrame();
        w = lavoro();
        if (!conPunti)
            w->LPunti.Svuota();
        // The machine in the middle of the job, starting the next pass.
        dati.Work = w.get();
        dati.VKModalita = 1;
        TPosizioneFrame& p = dati.Pos;
        p.Pos_Direz = p.Pos_Direz2 = kPi / 2;
        p.Pos_LavEst = kE0 + kPasso * (kPassate / 2) + 0.3;
        p.Pos_LavNord = kN0 + 250;
        p.Pos_GPSCentEst = p.Pos_LavEst;
        p.Pos_GPSCentNord = p.Pos_LavNord + 2.5;
        p.Pos_GPSLatEst = p.Pos_GPSCentEst;
        p.Pos_GPSLatNord = p.Pos_GPSCentNord;

        TLivelliScena l = LivelliPredefiniti();
        if (semplice)
            l.DisegnaFileDettNord = [this](DrawSurface& sf, const ContestoScena& c) {
                if (c.Work != nullptr)
                    camminoSemplice(sf, *c.Work, imp);
            };
        else
            l.DisegnaFileDettNord = [this](DrawSurface& sf, const ContestoScena& c) {
                if (c.Work != nullptr)
                    copertura->DisegnaFileDettNord(sf, *c.Work, imp);
            };
        l.DisegnaTrattore = [this](DrawSurface& sf, const ContestoScena& c) {
            DatiTrattore d;
            d.Pos = c.Pos;
            d.G = c.DirezioneSoloTrattore;
            d.TipoCoord = c.TipoCoord;
            d.DAntAsse = 2.0;
            d.DAntLav = 2.5;
            d.FaseLavorazione = true;
            trattore.DisegnaTrattore(sf, c.Dati != nullptr ? c.Dati->Work : nullptr, d);
        };
        l.DisegnaLed = [](DrawSurface& sf, const ContestoScena&) {
            DatiBarraLed b;
            b.LavoroAperto = true;
            b.DistBarLed = 0.3;
            b.Modalita = 1;
            DisegnaLed(sf, b);
        };
        scena = std::make_unique<ScenaMappa>(vp, l);
    }

    void frame()
    {
        s->InizioFrame();
        if (s->Attacca())
            s->VG().clearAll(0xFFFFFF);
        scena->Disegna(*s, dati);
    }

    TViewPorta vp;
    std::unique_ptr<DrawSurface> s;
    std::unique_ptr<TWork> w;
    TDatiScena dati;
    ImpostazioniCopertura imp;
    std::unique_ptr<StrisceCopertura> copertura = std::make_unique<StrisceCopertura>();
    DisegnoTrattore trattore;
    std::unique_ptr<ScenaMappa> scena;
};

void BM_BlankFrame(benchmark::State& state)
{
    Image32 img(kW, kH, 0xFF000000u);
    AggCanvas canvas;
    for (auto _ : state) {
        canvas.attach(img);
        canvas.clearAll(0xFFFFFF);
        benchmark::DoNotOptimize(img.bits());
    }
}
BENCHMARK(BM_BlankFrame)->Unit(benchmark::kMillisecond);

void corsa(benchmark::State& state, Banco& b)
{
    b.frame();  // the first frame builds the caches
    for (auto _ : state) {
        b.frame();
        benchmark::DoNotOptimize(b.s->BmpXVG().bits());
    }
    state.counters["faces"] = static_cast<double>(b.copertura->UltimoDisegno().Facce);
    state.counters["shapes"] = static_cast<double>(b.copertura->UltimoDisegno().Forme);
}

void BM_MapNoPoints_Job(benchmark::State& state)
{
    Banco b(ZT_Job, false);
    corsa(state, b);
}
BENCHMARK(BM_MapNoPoints_Job)->Unit(benchmark::kMillisecond);

void BM_Map150k_Job(benchmark::State& state)
{
    Banco b(ZT_Job);
    corsa(state, b);
}
BENCHMARK(BM_Map150k_Job)->Unit(benchmark::kMillisecond);

void BM_Map150k_Tractor50m(benchmark::State& state)
{
    Banco b(ZT_Tractor);
    corsa(state, b);
}
BENCHMARK(BM_Map150k_Tractor50m)->Unit(benchmark::kMillisecond);

void BM_Map150k_Job_PlainWalk(benchmark::State& state)
{
    Banco b(ZT_Job, true, true);
    corsa(state, b);
}
BENCHMARK(BM_Map150k_Job_PlainWalk)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Map150k_Tractor50m_PlainWalk(benchmark::State& state)
{
    Banco b(ZT_Tractor, true, true);
    corsa(state, b);
}
BENCHMARK(BM_Map150k_Tractor50m_PlainWalk)->Unit(benchmark::kMillisecond)->Iterations(5);

// The first frame of an opened job: the coverage cache is built from the
// whole track.
void BM_Map150k_Job_FirstFrame(benchmark::State& state)
{
    Banco b(ZT_Job);
    b.frame();
    for (auto _ : state) {
        b.copertura = std::make_unique<StrisceCopertura>();
        b.frame();
        benchmark::DoNotOptimize(b.s->BmpXVG().bits());
    }
}
BENCHMARK(BM_Map150k_Job_FirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

class Collector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.iterations > 0 && r.run_type == Run::RT_Iteration)
                perIteration[r.benchmark_name()] = r.real_accumulated_time / static_cast<double>(r.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> perIteration;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Collector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto blank = reporter.perIteration.find("BM_BlankFrame");
    const double budget = 0.033;
    for (const auto& [name, t] : reporter.perIteration) {
        if (name == "BM_BlankFrame")
            continue;
        std::printf("%-36s %9.2f ms = %6.2f x the 33 ms budget", name.c_str(), t * 1e3, t / budget);
        if (blank != reporter.perIteration.end() && blank->second > 0.0)
            std::printf(" = %7.1f x a blank frame (%.2f ms)", t / blank->second, blank->second * 1e3);
        std::printf("\n");
    }
    return 0;
}
