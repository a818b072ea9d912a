// The drawing thread as it runs in the terminal, on the map page at 1280 x
// 800 with a long day's job (150,000 points, the synthetic job of the map
// benchmark) in the tractor view (50 m around the machine): the coverage
// from its tiles, the guidance lines, the machine and the light bar.
//
//  - BM_ComposedFrame150k: one composed frame (a pass of the loop without
//    any wait: clearing, the scene, the hand-over copy), while the job
//    grows by a point a frame;
//  - BM_DrawThread150k_Driving10Hz: the thread running for 3 s while a fix
//    comes 10 times a second (a point recorded, the machine moved on, the
//    change signalled as the GNSS state does), then 3 s standing with
//    nothing changing. Reported: the drawing thread's CPU time per second
//    of driving (as a share of one core), and the frames composed per
//    second driving and standing;
//  - BM_DrawThread150k_Driving10Hz_FixedPace: the same without the change
//    signal (a frame every 16 ms whatever happens), for comparison.
#include <benchmark/benchmark.h>

#include <pthread.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <thread>

#include "core/job_lock.h"
#include "core/segnale_cambio.h"
#include "core/shared_value.h"
#include "core/view_porta.h"
#include "display/barra_led.h"
#include "display/draw_thread.h"
#include "display/frame_presenter.h"
#include "display/scena_mappa.h"
#include "display/strisce_copertura.h"
#include "display/trattore.h"
#include "tests/display/support/lavoro_banco.h"

using namespace velkor;

namespace {

constexpr int kW = 1280;
constexpr int kH = 800;
constexpr double kPi = 3.14159265358979323846;

double cpuSecondi(clockid_t id)
{
    timespec t{};
    if (clock_gettime(id, &t) != 0)
        return 0.0;
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The map page's world: the view, the job, the layers of the scene.
struct Mondo {
    Mondo()
    {
        vp.CambiaDisposizione([](TDisposizionePannelli& d) { d.Led = true; });
        vp.ImpostaDimensioniClient(kW, kH);
        vp.Zoom_Type = ZT_Tractor;
        vp.Zoom_Tractor_Larg = 25.0;
        vp.FormVirtual = kPaginaMappa;
        (void)vp.PrendiFlash();  // the view port's first message: nothing blinks
        w = test::LavoroBanco(150);
        for (int i = 0; i < 200; ++i)
            avanza();
        copertura = std::make_shared<StrisceCopertura>();
        copertura->UsaTessere(true);
        TLivelliScena l = LivelliPredefiniti();
        l.DisegnaFileDettNord = [this](DrawSurface& sf, const ContestoScena& c) {
            if (c.Work != nullptr)
                copertura->DisegnaFileDettNord(sf, *c.Work, ImpostazioniCopertura{});
        };
        l.DisegnaTrattore = [this](DrawSurface& sf, const ContestoScena& c) {
            DatiTrattore d;
            d.Pos = c.Pos;
            d.G = c.DirezioneSoloTrattore;
            d.TipoCoord = c.TipoCoord;
            d.DAntAsse = 2.0;
            d.DAntLav = 2.5;
            d.FaseLavorazione = true;
            d.MoveStatus = 2;
            trattore.DisegnaTrattore(sf, c.Dati != nullptr ? c.Dati->Work : nullptr, d);
        };
        l.DisegnaLed = [](DrawSurface& sf, const ContestoScena&) {
            DatiBarraLed b;
            b.LavoroAperto = true;
            b.DistBarLed = 0.3;
            b.Modalita = 1;
            DisegnaLed(sf, b);
        };
        scena = std::make_shared<ScenaMappa>(vp, l);
        scena->AllineaVista(true);
    }

    // A fix: one more point on the machine's pass (appended under the job
    // lock held shared, as the recording does), the machine on it.
    void avanza()
    {
        TPunti p;
        {
            JobReadLock hold(lock);
            p = test::AvanzaSullaPassata(*w, passo++);
        }
        TPosizioneFrame q;
        q.Pos_Direz = q.Pos_Direz2 = kPi / 2;
        q.Pos_LavEst = p.Est;
        q.Pos_LavNord = p.Nord;
        q.Pos_GPSCentEst = p.Est;
        q.Pos_GPSCentNord = p.Nord + 2.5;
        q.Pos_GPSLatEst = q.Pos_GPSCentEst;
        q.Pos_GPSLatNord = q.Pos_GPSCentNord;
        pos.set(q);
    }

    TDrawDeps deps(SegnaleCambio* cambio)
    {
        TDrawDeps d;
        d.ViewPorta = &vp;
        d.Lock = &lock;
        d.Host = &host;
        d.Presenter = &presenter;
        d.Cambio = cambio;
        d.Posizione = [this] { return pos.get(); };
        d.Livelli.Disegna = [this, sc = scena](TDraw& t) {
            filo.store(true);
            if (!idFilo) {
                clockid_t id{};
                if (pthread_getcpuclockid(pthread_self(), &id) == 0)
                    idFilo = id;
            }
            TDatiScena dati;
            dati.Work = w.get();
            dati.VKModalita = 1;
            dati.Pos = t.Pos;
            sc->Disegna(t, dati);
        };
        return d;
    }

    TViewPorta vp;
    JobLock lock;
    FramePresenter presenter;
    HostSenzaFinestra host{presenter, kW, kH};
    std::unique_ptr<TWork> w;
    std::size_t passo = 0;
    SharedValue<TPosizioneFrame> pos;
    std::shared_ptr<StrisceCopertura> copertura;
    DisegnoTrattore trattore;
    std::shared_ptr<ScenaMappa> scena;
    std::atomic<bool> filo{false};
    std::optional<clockid_t> idFilo;  // written by the drawing thread before `filo`
};

void BM_ComposedFrame150k(benchmark::State& state)
{
    Mondo m;
    TDrawDeps d = m.deps(nullptr);
    d.MinimoMsFrame = 0;
    d.MinimoMsFrameMappa = 0;
    TDraw t(std::move(d));
    std::stop_source stop;
    // Until the tiles in view are made.
    for (int i = 0; i < 100 && !m.copertura->Completo(); ++i)
        t.Passo(stop.get_token());
    for (auto _ : state) {
        m.avanza();
        t.Passo(stop.get_token());
    }
}
BENCHMARK(BM_ComposedFrame150k)->Unit(benchmark::kMillisecond)->Iterations(100)->Repetitions(3)->ReportAggregatesOnly(true);

void guida(benchmark::State& state, bool conSegnale)
{
    Mondo m;
    SegnaleCambio cambio;
    ThreadGrafico thr([&] { return m.deps(conSegnale ? &cambio : nullptr); });
    thr.ThreadGraficoInizia();
    const auto draw = thr.ThrGraf();
    // The first frames, until the tiles in view are made.
    for (int i = 0; i < 500 && !(m.filo.load() && m.copertura->Completo()); ++i) {
        m.avanza();
        cambio.Notifica();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const clockid_t id = m.idFilo.value_or(CLOCK_THREAD_CPUTIME_ID);
    constexpr double kSecondi = 3.0;
    for (auto _ : state) {
        const double c0 = cpuSecondi(id);
        const std::uint64_t f0 = draw->FrameCompleti.load();
        auto prossimo = std::chrono::steady_clock::now();
        for (int i = 0; i < static_cast<int>(kSecondi * 10); ++i) {
            m.avanza();
            cambio.Notifica();
            prossimo += std::chrono::milliseconds(100);
            std::this_thread::sleep_until(prossimo);
        }
        const double c1 = cpuSecondi(id);
        const std::uint64_t f1 = draw->FrameCompleti.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(kSecondi * 1000)));
        const std::uint64_t f2 = draw->FrameCompleti.load();
        state.counters["cpu share driving"] = (c1 - c0) / kSecondi;
        state.counters["frames/s driving"] = static_cast<double>(f1 - f0) / kSecondi;
        state.counters["frames/s standing"] = static_cast<double>(f2 - f1) / kSecondi;
        state.counters["ms cpu per frame driving"] = f1 > f0 ? 1e3 * (c1 - c0) / static_cast<double>(f1 - f0) : 0.0;
    }
    thr.ThreadGraficoFerma();
}

void BM_DrawThread150k_Driving10Hz(benchmark::State& state) { guida(state, true); }
void BM_DrawThread150k_Driving10Hz_FixedPace(benchmark::State& state) { guida(state, false); }
BENCHMARK(BM_DrawThread150k_Driving10Hz)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_DrawThread150k_Driving10Hz_FixedPace)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
