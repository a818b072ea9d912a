// labels: mapview threads tsan
//
// The drawing thread of the program's start-up, in process, together with
// the computation thread, a track that grows as the computation thread
// records it, and the job replaced under them: the shipped demo job resumed
// (its replay feeds the receiver), a new job, the last job resumed again,
// and in between the drawing thread replaced as the watchdog replaces it.
// Each drawing thread owns its map layers (scene, coverage cache and tiles,
// machine drawing): under ThreadSanitizer no two threads touch them, and
// every thread draws whole frames of whichever job is open.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "app/support/servizi_in_prova.h"
#include "core/lavoro_corrente.h"
#include "core/stato_shell.h"
#include "core/view_porta.h"
#include "display/draw_thread.h"
#include "display/frame_presenter.h"
#include "guidance/thread_calcoli.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::vector<std::unique_ptr<TDatiAttrezzo>> attrezzo6m()
{
    auto t = std::make_unique<TDatiAttrezzo>();
    t->Macchina = "Tractor";
    t->Attrezzatura = "Sprayer 6 m";
    t->LargMax = 6.0;
    std::vector<std::unique_ptr<TDatiAttrezzo>> v;
    v.push_back(std::move(t));
    return v;
}

// Frames drawn to the end by the drawing thread running now, waiting (in
// bounded steps) until it has drawn `quanti` more.
bool attendiFrame(ThreadGrafico& g, std::uint64_t quanti)
{
    const auto t = g.ThrGraf();
    if (!t)
        return false;
    const std::uint64_t da = t->FrameCompleti.load();
    for (int i = 0; i < 1000 && t->FrameCompleti.load() < da + quanti; ++i)
        std::this_thread::sleep_for(5ms);
    return t->FrameCompleti.load() >= da + quanti;
}

TEST(DisegnoConcorrenteProgramma, DrawingComputationAndJobReplacementsRunTogether)
{
    test::ServiziInProva prova("disegno_concorrente", 1, "[GENERAL]\r\nLastWork=Demo_field\r\n", attrezzo6m());
    TApp& app = *prova.App;
    ServiziProgramma& s = prova.S;
    ShellHooks& hooks = prova.Hooks;
    ASSERT_TRUE(app.ViewPorta && app.Strumento);
    ASSERT_TRUE(hooks.VKWorkContinua && hooks.VKCreaNuovoLavoro);

    // The shipped demo job where the program keeps its jobs.
    const fs::path demo = fs::path(VELKOR_SOURCE_DIR) / "data" / "Demo";
    fs::create_directories(app.Programma.DirLavDemo);
    fs::copy_file(demo / "Demo_field.VKW", app.Programma.DirLavori / "Demo_field.VKW");
    fs::copy_file(demo / "Demo_field.VKD", app.Programma.DirLavDemo / "Demo_field.VKD");

    // The computation thread as the program makes it.
    TCalcoli calcoli(TCalcoli::Dipendenze{platform::systemClock(), app.Programma, *app.ViewPorta, app.Lavoro,
                                          *app.Strumento, &s.Inoltro, &s.Modi, HooksCalcoli{}});
    calcoli.Inizia();

    FramePresenter presenter;
    HostSenzaFinestra host{presenter, 800, 600};
    app.ViewPorta->ImpostaDimensioniClient(800, 600);
    app.ViewPorta->FormVirtual = kPaginaMappa;
    auto depsDisegno = [&] {
        TDrawDeps d;
        d.ViewPorta = app.ViewPorta.get();
        d.GraphButton = app.GraphButton.get();
        d.Lock = &app.Lavoro.Lock();
        d.Host = &host;
        d.Presenter = &presenter;
        d.MinimoMsFrame = 2;
        d.MinimoMsFrameMappa = 2;
        CollegaDisegno(d, app, s);
        return d;
    };
    ThreadGrafico grafico(depsDisegno);
    grafico.ThreadGraficoInizia();
    // A drawing thread the watchdog gave up on goes on drawing beside its
    // replacement: its layers are its own.
    ThreadGrafico rimasto(depsDisegno);
    rimasto.ThreadGraficoInizia();

    // The track grows meanwhile, as the recording appends to whichever job
    // is open: up and down 6 m passes around the demo's field.
    std::atomic<bool> fine{false};
    std::atomic<int> accodati{0};
    std::thread registra([&] {
        int i = 0;
        while (!fine.load()) {
            TPunti p;
            const int fila = i / 200;
            const double lungo = (fila % 2 == 0 ? i % 200 : 199 - i % 200) * 0.5;
            p.Est = 500006.0 + 6.0 * fila;
            p.Nord = 4982990.0 + lungo;
            p.Dir = fila % 2 == 0 ? 0.0 : 200.0;
            p.Velocita = 18.0;
            p.Fila = fila + 1;
            if (app.Lavoro.AccodaPunto(p))
                accodati.fetch_add(1);
            ++i;
            std::this_thread::sleep_for(1ms);
        }
    });

    // The demo job resumed: its replay starts.
    EXPECT_NO_THROW(hooks.VKWorkContinua(0));
    EXPECT_TRUE(attendiFrame(grafico, 20));
    // The watchdog's replacement: a new thread with layers of its own, the
    // old one stopped.
    const auto primo = grafico.ThrGraf();
    grafico.ThreadGraficoInizia();
    EXPECT_NE(grafico.ThrGraf(), primo);
    EXPECT_TRUE(attendiFrame(grafico, 20));
    // A new job (the replay ends), then the last job resumed.
    statoShell().NomeLavoro.set("FIELD_TWO");
    EXPECT_TRUE(hooks.VKCreaNuovoLavoro(false));
    EXPECT_TRUE(attendiFrame(grafico, 20));
    EXPECT_NO_THROW(hooks.VKWorkContinua(0));
    EXPECT_TRUE(attendiFrame(grafico, 20));
    grafico.ThreadGraficoInizia();
    EXPECT_TRUE(attendiFrame(grafico, 20));

    EXPECT_GT(rimasto.ThrGraf()->FrameCompleti.load(), 0u);
    rimasto.ThreadGraficoFerma();
    fine.store(true);
    registra.join();
    grafico.ThreadGraficoFerma();
    EXPECT_EQ(grafico.InSospeso(), 0);
    calcoli.SegnalaArresto();
    EXPECT_TRUE(calcoli.AttendiArresto(5000ms));
    EXPECT_GT(accodati.load(), 0);
    EXPECT_GT(presenter.UltimoPubblicato(), 0u);
}

} // namespace
} // namespace velkor
