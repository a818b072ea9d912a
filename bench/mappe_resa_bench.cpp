// The yield map on a long job (100,000 recorded points): the step that
// writes one stretch's notes and colours (300 new points, one exclusive
// hold, the newest mark kept as an index), against the same step when it
// has to look at the whole track again (what a scan of every point each
// 200 ms round would cost: find the newest note, recolour every point); and
// the map's point-note layer walking every point of that job for the yield
// texts, against the 16.7 ms frame budget.
//
// Then the map and the save around a stretch written into the job of the
// map benchmark (100 passes of 1,000 points, 100,000 points, the whole job
// in view at 1280 x 800, the coverage in the points' own colours from its
// tiles, the point-note layer writing the yield texts): the combine drives
// on (300 points, drawn as they come), the yield step writes their stretch,
// and the next map frames until the view is whole again (the coverage
// cache reads the changed tail, the tiles the stretch touched are drawn
// again) against the same frames without the change, and against the
// frames of a coverage that starts over (what every stretch cost while a
// change made the coverage start from point 0). The save of the job after
// a stretch against a save without one, and the stretch written while a
// save holds the points (its chunks are copied first). Finally the steady
// map frame of that job with the yield map running, against the budget.
// Runs five repetitions unless told otherwise and prints the medians side
// by side, with their ratios.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "core/lavoro.h"
#include "core/lavoro_corrente.h"
#include "core/view_porta.h"
#include "devices/dsp_mappe_resa.h"
#include "display/agg_canvas.h"
#include "display/draw_surface.h"
#include "display/oggetti_mappa.h"
#include "display/scena_mappa.h"
#include "display/strisce_copertura.h"
#include "jobs/salva_lavoro.h"
#include "tests/display/support/lavoro_banco.h"
#include "bench/mediane.h"

namespace {

using namespace velkor;

constexpr std::size_t kPunti = 100'000;
constexpr std::size_t kTratto = 300;

TDspMappeDiResaMietitrebbiaDev impostazioni()
{
    TDspMappeDiResaMietitrebbiaDev dev;
    dev.ListaSensori.assign(4, {});
    dev.NumSensori = 4;
    return dev;
}

// The yield map over the job, its first round done: every point noted.
std::unique_ptr<TDspMappeDiResaMietitrebbia> mappaResa(LavoroCorrente& lavoro)
{
    TDspMappeDiResaMietitrebbia::Dipendenze d;
    d.Impostazioni = [] { return std::optional(impostazioni()); };
    d.Lavoro = &lavoro;
    d.FaseLavorazione = [] { return true; };
    d.UnitaArea = [] { return 10000.0; };
    auto mappa = std::make_unique<TDspMappeDiResaMietitrebbia>(std::move(d));
    mappa->PreparaGiri();
    mappa->Giro("COM9");
    return mappa;
}

struct Banco {
    LavoroCorrente lavoro;
    std::unique_ptr<TDspMappeDiResaMietitrebbia> mappa;

    Banco()
    {
        auto w = std::make_shared<TWork>();
        for (std::size_t i = 0; i < kPunti; ++i) {
            TPunti p;
            p.Est = static_cast<double>(i % 2000) * 0.4;
            p.Nord = static_cast<double>(i / 2000) * 3.0;
            w->LPunti.push_back(p);
        }
        lavoro.Sostituisci(w);
        mappa = mappaResa(lavoro);
    }
    void accoda()
    {
        for (std::size_t i = 0; i < kTratto; ++i)
            lavoro.AccodaPunto(TPunti{});
    }
};

// One stretch written: 300 new points noted and coloured.
void BM_YieldStretch100k(benchmark::State& state)
{
    Banco b;
    for (auto _ : state) {
        state.PauseTiming();
        b.accoda();
        state.ResumeTiming();
        b.mappa->Giro("COM9");
    }
}
BENCHMARK(BM_YieldStretch100k)->Unit(benchmark::kMicrosecond)->Iterations(100);

// The same round when the track has to be looked at again (another writer
// changed it): the newest note found, every point's colour checked.
void BM_YieldRescan100k(benchmark::State& state)
{
    Banco b;
    for (auto _ : state) {
        state.PauseTiming();
        b.accoda();
        {
            auto w = b.lavoro.Scrivi();
            w->LPunti.Modifica(0).Dop = 1.0f;
        }
        state.ResumeTiming();
        b.mappa->Giro("COM9");
    }
}
BENCHMARK(BM_YieldRescan100k)->Unit(benchmark::kMillisecond)->Iterations(20);

// The point-note layer's walk of the job for the yield texts.
void BM_NoteLayerWalk100k(benchmark::State& state)
{
    Banco b;
    DatiNote d;
    d.MappeDiResaAttiva = true;
    for (auto _ : state) {
        auto l = b.lavoro.Leggi();
        std::size_t n = 0;
        for (std::size_t i = 0; i < l->LPunti.size(); ++i)
            n += TestoNotaPunto(l->LPunti[i], d).size();
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_NoteLayerWalk100k)->Unit(benchmark::kMillisecond)->Iterations(20);

// ---------------------------------------------------------------------------
// The map and the save around a stretch.

constexpr int kW = 1280;
constexpr int kH = 800;
constexpr double kPi = 3.14159265358979323846;

struct Campo {
    LavoroCorrente lavoro;
    std::unique_ptr<TDspMappeDiResaMietitrebbia> mappa;
    TViewPorta vp;
    std::unique_ptr<DrawSurface> s;
    TDatiScena dati;
    ImpostazioniCopertura imp;
    std::unique_ptr<StrisceCopertura> copertura = std::make_unique<StrisceCopertura>();
    std::unique_ptr<ScenaMappa> scena;
    std::size_t passo = 0;  // points driven since the field was made
    int fila = 100;
    bool testiResa = true;  // the point-note layer writes the yield texts

    Campo()
    {
        std::shared_ptr<TWork> w = test::LavoroBanco(100);  // 100,000 points
        w->Nome = "resa100k";
        lavoro.Sostituisci(w);
        mappa = mappaResa(lavoro);

        vp.ImpostaDimensioniClient(kW, kH);
        vp.Zoom_Type = ZT_Job;
        vp.Zoom_Job_Larg = 10.0;
        s = std::make_unique<DrawSurface>(vp, std::make_unique<AggCanvas>());
        s->BmpXVG().resize(kW, kH);
        s->UsaCacheEtichette(true);
        imp.ColoriDaPunti = true;  // the yield map's colours
        copertura->UsaTessere(true);
        dati.VKModalita = 1;
        TLivelliScena l = LivelliPredefiniti();
        l.DisegnaFileDettNord = [this](DrawSurface& sf, const ContestoScena& c) {
            if (c.Work != nullptr)
                copertura->DisegnaFileDettNord(sf, *c.Work, imp);
        };
        l.DisegnaNotaPunti = [this](DrawSurface& sf, const ContestoScena& c) {
            DatiNote n;
            n.MappeDiResaAttiva = testiResa;
            if (c.Work != nullptr)
                DisegnaNotaPunti(sf, *c.Work, c, n);
        };
        scena = std::make_unique<ScenaMappa>(vp, l);
        scena->AllineaVista(true);
        completa();
    }

    // One map frame, the job held shared as the drawing thread holds it.
    void frame()
    {
        const auto l = lavoro.Leggi();
        dati.Work = const_cast<TWork*>(l.get());
        s->InizioFrame();
        if (s->Attacca())
            s->VG().clearAll(0xFFFFFF);
        scena->Disegna(*s, dati);
        benchmark::DoNotOptimize(s->BmpXVG().bits());
    }
    // Frames until the view is whole again (the coverage read, every tile
    // in view drawn); how many.
    int completa()
    {
        int n = 0;
        do {
            frame();
            ++n;
        } while (!copertura->Completo() && n < 1000);
        return n;
    }

    // The combine drives on: passes of 1,000 points (0.5 m apart) east of
    // the field, a frame every 50 points; the machine on the newest.
    void guida(std::size_t punti, bool finisci = true)
    {
        for (std::size_t i = 0; i < punti; ++i, ++passo) {
            const std::size_t k = passo % 1000;
            if (k == 0 && passo > 0)
                ++fila;
            TPunti p;
            p.Est = test::kBancoE0 + test::kBancoPasso * fila;
            p.Nord = test::kBancoN0 + 0.5 * static_cast<double>(fila % 2 == 0 ? k : 999 - k);
            p.Dir = fila % 2 == 0 ? 0.0 : 200.0;
            p.Velocita = 9.0;
            p.Fila = fila;
            p.LargAttStr = test::kBancoStrisce[0];
            lavoro.AccodaPunto(p);
            TPosizioneFrame& q = dati.Pos;
            q.Pos_Direz = q.Pos_Direz2 = kPi / 2;
            q.Pos_LavEst = q.Pos_GPSCentEst = q.Pos_GPSLatEst = p.Est;
            q.Pos_LavNord = p.Nord;
            q.Pos_GPSCentNord = q.Pos_GPSLatNord = p.Nord + 2.5;
            if (i % 50 == 49)
                frame();
        }
        if (finisci)
            completa();
    }
};

// The frames after a stretch was written (first arg 1), or after the same
// points came without one (0); the second arg 1: with the point-note
// layer's yield texts, 0 without (the coverage and its tiles alone).
void BM_FramesAfterStretch100k(benchmark::State& state)
{
    const bool scrivi = state.range(0) != 0;
    Campo c;
    c.testiResa = state.range(1) != 0;
    double frames = 0.0;
    double scartate = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        c.guida(kTratto);
        if (scrivi)
            c.mappa->Giro("COM9");
        state.ResumeTiming();
        frames += c.completa();
        scartate += static_cast<double>(c.copertura->Tessere()->UltimoDisegno().TessereScartate);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["frames"] = frames / n;
    state.counters["tiles shown"] = static_cast<double>(c.copertura->Tessere()->UltimoDisegno().TessereMostrate);
}
BENCHMARK(BM_FramesAfterStretch100k)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30)
    ->ReportAggregatesOnly(true);

// The frames of a coverage that starts over on the same job: the cache read
// from point 0 and every tile in view drawn again (no yield texts).
void BM_FramesCoverageStartsOver100k(benchmark::State& state)
{
    Campo c;
    c.testiResa = false;
    double frames = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        c.guida(kTratto);
        c.mappa->Giro("COM9");
        c.copertura = std::make_unique<StrisceCopertura>();
        c.copertura->UsaTessere(true);
        state.ResumeTiming();
        frames += c.completa();
    }
    state.counters["frames"] = frames / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FramesCoverageStartsOver100k)->Unit(benchmark::kMillisecond)->Iterations(10)->ReportAggregatesOnly(true);

std::filesystem::path cartellaSalvataggi()
{
    const char* env = std::getenv("VELKOR_BENCH_DIR");
    std::filesystem::path d = env && *env ? std::filesystem::path(env) : std::filesystem::current_path() / "mappe_resa_bench_tmp";
    std::filesystem::create_directories(d);
    return d;
}

// The job saved (job file and companion) after a stretch was written (arg
// 1) or after the same points came without one (arg 0).
void BM_SaveAfterStretch100k(benchmark::State& state)
{
    const bool scrivi = state.range(0) != 0;
    Campo c;
    SalvatoreLavoro saver;
    ParametriSalvataggio par;
    par.Cartelle.DirLavori = par.Cartelle.DirLavKML = cartellaSalvataggi();
    for (auto _ : state) {
        state.PauseTiming();
        c.guida(kTratto);
        if (scrivi)
            c.mappa->Giro("COM9");
        state.ResumeTiming();
        std::shared_future<EsitoSalvataggio> f;
        {
            const auto l = c.lavoro.Leggi();
            f = saver.AccodaSalvataggio(saver.Fotografa(*l, par), par);
        }
        if (!f.get().Ok)
            state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_SaveAfterStretch100k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10)->ReportAggregatesOnly(true);

// A stretch written while a save holds the points: the chunks it touches
// are copied first (the save keeps what it took).
void BM_YieldStretchDuringSave100k(benchmark::State& state)
{
    Campo c;
    SalvatoreLavoro saver;
    ParametriSalvataggio par;
    for (auto _ : state) {
        state.PauseTiming();
        c.guida(kTratto);
        InstantaneaLavoro presa;
        {
            const auto l = c.lavoro.Leggi();
            presa = saver.Fotografa(*l, par);
        }
        state.ResumeTiming();
        c.mappa->Giro("COM9");
        state.PauseTiming();
        presa = {};
        state.ResumeTiming();
    }
}
BENCHMARK(BM_YieldStretchDuringSave100k)->Unit(benchmark::kMicrosecond)->Iterations(30)->ReportAggregatesOnly(true);

// The steady map frame of the job with the yield map running (arg 1): a
// point a frame, the coverage from its tiles, the point-note layer walking
// every point for the yield texts; arg 0: the same frame while the yield
// map does not run (no yield texts). Budget 16.7 ms.
void BM_MapFrameYield100k(benchmark::State& state)
{
    Campo c;
    c.testiResa = state.range(0) != 0;
    c.guida(kTratto);
    c.mappa->Giro("COM9");
    c.completa();
    for (auto _ : state) {
        state.PauseTiming();
        c.guida(1, false);
        state.ResumeTiming();
        c.frame();
    }
}
BENCHMARK(BM_MapFrameYield100k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(100)->ReportAggregatesOnly(true);


constexpr double kBudgetFrame = 1.0 / 60.0;

} // namespace

int main(int argc, char** argv)
{
    const auto mediane = velkor::bench::EseguiMediane(argc, argv);
    if (!mediane)
        return 1;
    const auto& m = *mediane;
    const auto riga = [&](const char* testo, const char* a, const char* b, double rif, const char* nomeRif) {
        const auto ia = m.find(a);
        if (ia == m.end())
            return;
        double d = rif;
        if (b != nullptr) {
            const auto ib = m.find(b);
            if (ib == m.end())
                return;
            d = ib->second;
        }
        std::printf("  %-58s %10.3f ms  ratio to %-28s %7.2f\n", testo, ia->second * 1e3, nomeRif, ia->second / d);
    };
    std::printf("\nMedians of the repetitions:\n");
    riga("steady map frame, yield map running (yield texts)", "BM_MapFrameYield100k/1", nullptr, kBudgetFrame,
         "the 16.7 ms frame budget");
    riga("steady map frame, yield map not running", "BM_MapFrameYield100k/0", nullptr, kBudgetFrame,
         "the 16.7 ms frame budget");
    riga("frames after a stretch (coverage, tiles)", "BM_FramesAfterStretch100k/1/0",
         "BM_FramesAfterStretch100k/0/0", 0.0, "the frames without a change");
    riga("frames after a stretch, with the yield texts", "BM_FramesAfterStretch100k/1/1",
         "BM_FramesAfterStretch100k/0/1", 0.0, "the frames without a change");
    riga("frames of a coverage that starts over", "BM_FramesCoverageStartsOver100k",
         "BM_FramesAfterStretch100k/1/0", 0.0, "the frames after a stretch");
    riga("job save after a stretch", "BM_SaveAfterStretch100k/1", "BM_SaveAfterStretch100k/0", 0.0,
         "the save without a change");
    riga("stretch written while a save holds the points", "BM_YieldStretchDuringSave100k", "BM_YieldStretch100k",
         0.0, "the plain stretch write");
    riga("yield step looking at the whole track again", "BM_YieldRescan100k", "BM_YieldStretch100k", 0.0,
         "the plain stretch write");
    return 0;
}
