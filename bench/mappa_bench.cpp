// One map frame at 1280 x 800 of a long day's job: straight AB passes of
// 500 m (1,000 points each) with a 12-section boom (a section now and then
// switched off), the guidance lines with their row numbers, the machine and
// the light bar, drawn by the map scene as the terminal draws it: the
// coverage from its cached tiles, the view kept on the tiles' pixel grid.
// In every timed frame the job grows by one point (the machine drives on
// along the next pass), so each frame also draws the new faces once.
//
//  - whole job in view at 150,000 and 450,000 points (150 and 450 passes);
//  - 50 m around the machine (tractor view), north up, at 150,000 and
//    450,000 points;
//  - the straightened view (the machine hooked on its pass, the view turned
//    along the line), at 150,000 points;
//  - the first frame after a job of 600,000 points is opened (the track
//    cache is made and the tiles in view are started);
//  - for comparison, the whole-job frame with the coverage drawn straight
//    (no tiles), as every frame was drawn before;
//  - a pile-row job (mode 6) of 100,000 piles over the 150-pass field: the
//    pile targets' layer and the job extent, which walks every pile, in the
//    whole-job view and 50 m around the machine;
//  - the straightened view of a 600,000-point job under a drawing of
//    20,000 DXF entities (lines, polylines, points, texts spread over the
//    field), with the map objects, the field polygon and the pile targets'
//    and notes' layers in place: the DXF-mode job of a long day.
//
// The frame budget is 16.7 ms (60 frames per second). After the runs each
// case's median time per frame (of the repetitions) is printed against the
// budget, and the share of each layer in the steady frames.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/view_porta.h"
#include "display/agg_canvas.h"
#include "display/barra_led.h"
#include "display/disegno_dxf.h"
#include "display/draw_surface.h"
#include "display/linee_guida.h"
#include "display/oggetti_mappa.h"
#include "display/pali_mappa.h"
#include "display/scena_mappa.h"
#include "display/strisce_copertura.h"
#include "display/trattore.h"
#include "display/vista_raddrizzata.h"
#include "tests/display/support/lavoro_banco.h"

using namespace velkor;

namespace {

constexpr int kW = 1280;
constexpr int kH = 800;
constexpr double kPi = 3.14159265358979323846;
constexpr double kBudget = 1.0 / 60.0;

enum class Vista { Lavoro, Trattore, Raddrizzata };

// Time spent in each layer of the frame, summed over the timed frames.
std::map<std::string, std::map<std::string, double>> g_quote;

// A drawing of `entita` entities over the job's field: a third lines, a
// tenth polylines of four vertices, the rest points and texts.
void disegnoDXF(TWork& w, int passate, int entita)
{
    std::mt19937 rnd(7);
    std::uniform_real_distribution<double> e(test::kBancoE0 - 50.0, test::kBancoE0 + test::kBancoPasso * passate + 50.0);
    std::uniform_real_distribution<double> n(test::kBancoN0 - 50.0, test::kBancoN0 + 550.0);
    std::uniform_real_distribution<double> passo(-15.0, 15.0);
    const auto num = [](double v) { return std::to_string(v); };
    int polilinea = 0;
    for (int i = 0; i < entita; ++i) {
        const double x = e(rnd);
        const double y = n(rnd);
        switch (i % 10) {
        case 0:
        case 1:
        case 2:
            w.DXFLineList.push_back("F_1_A_X|A|" + num(x) + "|" + num(y) + "|0|" + num(x + passo(rnd)) + "|" +
                                    num(y + passo(rnd)) + "|0");
            break;
        case 3: {
            ++polilinea;
            double px = x, py = y;
            for (int k = 0; k < 4; ++k) {
                w.DXFVertexPolylineList.push_back("F_1_A_X|A|" + num(px) + "|" + num(py) + "|0|" +
                                                  std::to_string(polilinea));
                px += passo(rnd);
                py += passo(rnd);
            }
            break;
        }
        case 4:
        case 5:
        case 6:
            w.DXFPointList.push_back("F_1_A_X|A|" + num(x) + "|" + num(y) + "|0");
            break;
        default:
            w.DXFTextList.push_back("F_1_A_X|A|" + num(x) + "|" + num(y) + "|0|T" + std::to_string(i));
            break;
        }
    }
}

struct Banco {
    Banco(Vista vista, int passate, bool tessere = true, int entitaDXF = 0, int pali = 0) : vista_(vista)
    {
        vp.CambiaDisposizione([](TDisposizionePannelli& d) { d.Led = true; });
        vp.ImpostaDimensioniClient(kW, kH);
        vp.Zoom_Type = vista == Vista::Lavoro ? ZT_Job : ZT_Tractor;
        vp.Zoom_Tractor_Larg = 25.0;  // 50 m around the machine
        vp.Zoom_Job_Larg = 10.0;
        vp.TipoCoord = vista == Vista::Raddrizzata ? 1 : 0;
        s = std::make_unique<DrawSurface>(vp, std::make_unique<AggCanvas>());
        s->BmpXVG().resize(kW, kH);
        s->InizioFrame();
        s->UsaCacheEtichette(tessere);
        w = test::LavoroBanco(passate);
        // The machine drives north on the next pass, 100 m into it.
        if (vista == Vista::Raddrizzata)
            w->SubFase = 1;  // hooked: the straightened view
        if (entitaDXF > 0) {
            // The DXF mode: the straightened view with the drawing over it.
            w->Modalita = 7;
            disegnoDXF(*w, passate, entitaDXF);
            for (int i = 0; i < 200; ++i)
                oggetti.push_back(ROgg{"_PASS_END", "", test::kBancoE0 + test::kBancoPasso * i, test::kBancoN0 + 500.0,
                                       0, 0, 0, 0, 0, 1.0, 0, 0, 0, 0, 255});
            for (int i = 0; i < 4; ++i)
                poligono.push_back(RPolygon{1, test::kBancoE0 + (i == 1 || i == 2 ? test::kBancoPasso * passate : 0.0),
                                            test::kBancoN0 + (i >= 2 ? 500.0 : 0.0), 0, ""});
        }
        if (pali > 0) {
            // Rows 1 m apart across the field, a pile every metre along them.
            w->Modalita = 6;
            const int file = pali / 500;
            const double passoFile = test::kBancoPasso * passate / file;
            for (int f = 0; f < file; ++f)
                for (int k = 0; k < 500; ++k) {
                    EntPPali p;
                    p.Numero = f * 500 + k + 1;
                    p.Fila = f;
                    p.Palo = k + 1;
                    p.Est = test::kBancoE0 + f * passoFile;
                    p.Nord = test::kBancoN0 + k;
                    p.Raggio = 0.3;
                    w->LstPPali.push_back(p);
                }
        }
        for (int i = 0; i < 200; ++i)
            avanza();
        dati.Work = w.get();
        dati.VKModalita = pali > 0 ? 6 : 1;
        copertura->UsaTessere(tessere);
        dxf.UsaTessere(tessere);

        TLivelliScena l = LivelliPredefiniti();
        l.DisegnaFile = misura("lines and row numbers", l.DisegnaFile);
        l.DisegnaFileDettNord = misura("coverage", [this](DrawSurface& sf, const ContestoScena& c) {
            if (c.Work != nullptr)
                copertura->DisegnaFileDettNord(sf, *c.Work, imp);
        });
        // The straightened view as the terminal draws it: the mode's pass
        // lines, the coverage and the current pass.
        l.VistaRadriz = misura("straightened view", [this](DrawSurface& sf, const ContestoScena& c) {
            DatiVistaRadriz d;
            d.Copertura = imp;
            VistaRaddrizzata(*copertura).VistaRadriz(sf, c, d);
        });
        l.DisegnaTrattore = misura("machine", [this](DrawSurface& sf, const ContestoScena& c) {
            DatiTrattore d;
            d.Pos = c.Pos;
            d.G = c.DirezioneSoloTrattore;
            d.TipoCoord = c.TipoCoord;
            d.DAntAsse = 2.0;
            d.DAntLav = 2.5;
            d.FaseLavorazione = true;
            trattore.DisegnaTrattore(sf, c.Dati != nullptr ? c.Dati->Work : nullptr, d);
        });
        l.DisegnaLed = misura("light bar", [](DrawSurface& sf, const ContestoScena&) {
            DatiBarraLed b;
            b.LavoroAperto = true;
            b.DistBarLed = 0.3;
            b.Modalita = 1;
            DisegnaLed(sf, b);
        });
        l.VKModAutocadDisegnaILDXF = misura("DXF drawing", [this](DrawSurface& sf, const ContestoScena& c) {
            if (c.Dati != nullptr && c.Dati->Work != nullptr)
                dxf.VKModAutocadDisegnaILDXF(sf, *c.Dati->Work, c, ImpostazioniDXF{});
        });
        l.DisegnaObj = misura("map objects", [this](DrawSurface& sf, const ContestoScena& c) {
            DisegnaObj(sf, oggetti, c, DatiOggetti{});
        });
        l.DisegnaPolygon = misura("map objects", [this](DrawSurface& sf, const ContestoScena& c) {
            DisegnaPolygon(sf, poligono, c, 1.0);
        });
        l.DisegnaNotaPunti = misura("map objects", [](DrawSurface& sf, const ContestoScena& c) {
            if (c.Work != nullptr)
                DisegnaNotaPunti(sf, *c.Work, c, DatiNote{});
        });
        l.DisegnaPiantaPali = misura("pile targets", [this](DrawSurface& sf, const ContestoScena& c) {
            DatiPali d;
            pianta.DisegnaPiantaPali(sf, c.Work, c, d);
        });
        scena = std::make_unique<ScenaMappa>(vp, l);
        scena->AllineaVista(tessere);
    }

    // One more point on the machine's pass; the machine stands on it.
    void avanza()
    {
        const TPunti p = test::AvanzaSullaPassata(*w, passo_++);
        TPosizioneFrame& q = dati.Pos;
        q.Pos_Direz = q.Pos_Direz2 = kPi / 2;
        q.Pos_LavEst = p.Est;
        q.Pos_LavNord = p.Nord;
        q.Pos_GPSCentEst = p.Est;
        q.Pos_GPSCentNord = p.Nord + 2.5;
        q.Pos_GPSLatEst = q.Pos_GPSCentEst;
        q.Pos_GPSLatNord = q.Pos_GPSCentNord;
    }

    template <class F>
    void quota(const std::string& nome, F&& f)
    {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        if (misurando_)
            quote_[nome] += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    LivelloScena misura(const std::string& nome, LivelloScena l)
    {
        return [this, nome, l](DrawSurface& sf, const ContestoScena& c) { quota(nome, [&] { l(sf, c); }); };
    }
    LivelloLinee misura(const std::string& nome, LivelloLinee l)
    {
        return [this, nome, l](DrawSurface& sf, const ContestoScena& c, int a, int b) {
            quota(nome, [&] { l(sf, c, a, b); });
        };
    }

    void frame()
    {
        const auto t0 = std::chrono::steady_clock::now();
        s->InizioFrame();
        if (s->Attacca())
            s->VG().clearAll(0xFFFFFF);
        if (misurando_)
            quote_["clear"] += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        scena->Disegna(*s, dati);
        if (misurando_)
            quote_["whole frame"] += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }

    // Frames until the tiles in view are all drawn (the view is complete).
    int completa()
    {
        int n = 0;
        do {
            frame();
            ++n;
        } while (!copertura->Completo() && n < 1000);
        return n;
    }

    void inizia() { misurando_ = true; }
    void registra(const std::string& caso)
    {
        auto& q = g_quote[caso];
        for (const auto& [k, v] : quote_)
            q[k] += v;
        quote_.clear();
    }

    Vista vista_;
    std::size_t passo_ = 0;
    bool misurando_ = false;
    std::map<std::string, double> quote_;
    TViewPorta vp;
    std::unique_ptr<DrawSurface> s;
    std::unique_ptr<TWork> w;
    TDatiScena dati;
    ImpostazioniCopertura imp;
    std::unique_ptr<StrisceCopertura> copertura = std::make_unique<StrisceCopertura>();
    DisegnoTrattore trattore;
    DisegnoDXF dxf{trattore.Tratti()};
    DisegnoPiantaPali pianta;
    std::vector<ROgg> oggetti;
    std::vector<RPolygon> poligono;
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
BENCHMARK(BM_BlankFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Steady frames while the job grows by one point a frame.
void corsa(benchmark::State& state, const char* caso, Vista vista, int passate, bool tessere = true,
           int entitaDXF = 0, int pali = 0)
{
    Banco b(vista, passate, tessere, entitaDXF, pali);
    state.counters["frames to complete"] = b.completa();
    b.inizia();
    for (auto _ : state) {
        b.avanza();
        b.frame();
        benchmark::DoNotOptimize(b.s->BmpXVG().bits());
    }
    b.registra(caso);
    if (auto* t = b.copertura->Tessere())
        state.counters["tiles shown"] = static_cast<double>(t->UltimoDisegno().TessereMostrate);
}

void BM_Map150k_Job(benchmark::State& state) { corsa(state, "BM_Map150k_Job", Vista::Lavoro, 150); }
void BM_Map450k_Job(benchmark::State& state) { corsa(state, "BM_Map450k_Job", Vista::Lavoro, 450); }
void BM_Map150k_Tractor50m(benchmark::State& state) { corsa(state, "BM_Map150k_Tractor50m", Vista::Trattore, 150); }
void BM_Map450k_Tractor50m(benchmark::State& state) { corsa(state, "BM_Map450k_Tractor50m", Vista::Trattore, 450); }
void BM_Map150k_Straightened(benchmark::State& state) { corsa(state, "BM_Map150k_Straightened", Vista::Raddrizzata, 150); }
void BM_Map600k_Straightened_Dxf20k(benchmark::State& state)
{
    corsa(state, "BM_Map600k_Straightened_Dxf20k", Vista::Raddrizzata, 600, true, 20000);
}
void BM_Map600k_Job_Dxf20k(benchmark::State& state)
{
    corsa(state, "BM_Map600k_Job_Dxf20k", Vista::Lavoro, 600, true, 20000);
}
void BM_Map150k_Job_Piles100k(benchmark::State& state)
{
    corsa(state, "BM_Map150k_Job_Piles100k", Vista::Lavoro, 150, true, 0, 100000);
}
void BM_Map150k_Tractor50m_Piles100k(benchmark::State& state)
{
    corsa(state, "BM_Map150k_Tractor50m_Piles100k", Vista::Trattore, 150, true, 0, 100000);
}
void BM_Map150k_Job_NoTiles(benchmark::State& state) { corsa(state, "BM_Map150k_Job_NoTiles", Vista::Lavoro, 150, false); }

BENCHMARK(BM_Map150k_Job)->Unit(benchmark::kMillisecond)->Iterations(200)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Map450k_Job)->Unit(benchmark::kMillisecond)->Iterations(200)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Map150k_Tractor50m)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_Map450k_Tractor50m)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_Map150k_Straightened)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_Map600k_Straightened_Dxf20k)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(100)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_Map600k_Job_Dxf20k)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(100)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_Map150k_Job_Piles100k)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(100)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_Map150k_Tractor50m_Piles100k)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(100)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_Map150k_Job_NoTiles)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// The first frame after a job of 600,000 points is opened: the track cache
// is made from the whole track and the tiles in view are started within the
// frame's slice; "frames to complete" counts the frames until the view is
// whole.
void BM_Map600k_Job_FirstFrame(benchmark::State& state)
{
    Banco b(Vista::Lavoro, 600);
    b.frame();
    int completa = 0;
    double msCompleta = 0.0;
    for (auto _ : state) {
        b.copertura = std::make_unique<StrisceCopertura>();
        b.copertura->UsaTessere(true);
        const auto t0 = std::chrono::steady_clock::now();
        b.frame();
        benchmark::DoNotOptimize(b.s->BmpXVG().bits());
        state.PauseTiming();
        completa = 1 + b.completa();
        msCompleta = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        state.ResumeTiming();
    }
    // Frames, and their drawing time, until the view is whole; at 60 frames
    // a second the view is whole after the larger of this time and the
    // frames x 16.7 ms.
    state.counters["frames to complete"] = completa;
    state.counters["ms drawing to complete"] = msCompleta;
}
BENCHMARK(BM_Map600k_Job_FirstFrame)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// Medians of the repetitions, by case.
class Collector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                mediane[r.run_name.function_name] = r.GetAdjustedCPUTime() / 1e3;  // ms -> s
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> mediane;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Collector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("\nMedian CPU time per frame against the 16.7 ms budget (60 frames per second):\n");
    for (const auto& [name, t] : reporter.mediane)
        std::printf("%-28s %9.2f ms = %5.2f x the budget\n", name.c_str(), t * 1e3, t / kBudget);
    std::printf("\nShare of each layer in the timed frames (wall time):\n");
    for (const auto& [caso, q] : g_quote) {
        const auto tutto = q.find("whole frame");
        if (tutto == q.end() || !(tutto->second > 0.0))
            continue;
        std::printf("%s:", caso.c_str());
        double resto = tutto->second;
        for (const auto& [k, v] : q)
            if (k != "whole frame") {
                std::printf("  %s %.0f%%", k.c_str(), 100.0 * v / tutto->second);
                resto -= v;
            }
        std::printf("  rest of the scene %.0f%%\n", 100.0 * std::max(0.0, resto) / tutto->second);
    }
    return 0;
}
