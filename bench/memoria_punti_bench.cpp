// Resident memory per recorded point: 200,000 points recorded through the
// computation cycle of a straight AB job at 10 Hz (the mode's step: section
// decision over the worked ground, the hook engine, point recording), with
// the saver taking its copy of the job once a simulated minute as its timer
// does (the last copy kept, as a save in progress keeps it), and the map's
// coverage layer drawn once a simulated second with its tiles, as the
// drawing thread keeps it up to date.
//
// The growth of the resident size and of the heap in use, from the first
// cycle to the last, divided by the points. Goal: <= 300 bytes a point.
// The track's own items are printed for comparison.
#include "guidance/modo_ab.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "core/impostazioni.h"
#include "core/program_state.h"
#include "core/valori_derivati.h"
#include "core/view_porta.h"
#include "display/agg_canvas.h"
#include "display/draw_surface.h"
#include "display/strisce_copertura.h"
#include "guidance/crea_sezioni.h"
#include "jobs/salva_lavoro.h"
#include "platform/clock.h"

namespace {

using namespace velkor;

constexpr std::size_t kPunti = 200'000;
constexpr int kCicloMs = 100;               // 10 Hz
constexpr double kPasso = 0.3;              // m a cycle: 10.8 km/h
constexpr int kCicliMinuto = 60'000 / kCicloMs;
constexpr int kCicliSecondo = 1'000 / kCicloMs;
constexpr int kPassatePerLato = 20;
constexpr double kLargMax = 6.0;
constexpr double kLunghezza = 1000.0;       // m of a pass

// VmRSS of /proc/self/status, in bytes.
long residente()
{
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return 0;
    char riga[256];
    long kb = 0;
    while (std::fgets(riga, sizeof riga, f))
        if (std::strncmp(riga, "VmRSS:", 6) == 0)
            kb = std::atol(riga + 6);
    std::fclose(f);
    return kb * 1024;
}

// In use from the heap and in blocks of their own.
long heap()
{
    const auto i = mallinfo2();
    return static_cast<long>(i.uordblks + i.hblkhd);
}

struct Mondo {
    platform::FakeClock clock{1'000'000};
    ProgramState programma;
    TViewPorta vista;
    LavoroCorrente lavoro;
    GnssState gnss;
    Impostazioni imp;
    ValoriDerivati derivati;
    SezioniPubblicate sezioni;
    std::unique_ptr<MotoreAggancio> motore;
    std::unique_ptr<MotoreAggancioAB> aggancio;
    std::unique_ptr<ModoAB> modo;
    GnssSnapshot snap;
    const double est = kPassatePerLato * kLargMax + 0.2; // on pass kPassatePerLato, a little off
    double nord = 1.0;
    double verso = 1.0;

    Mondo()
    {
        auto w = std::make_shared<TWork>();
        w->Nome = "memoria";
        w->Modalita = 1;
        w->Fase = 2;
        w->SubFase = 1;
        w->Campitor.LargMax = kLargMax;
        w->Campitor.LargSezStr = "1.00#1.00#1.00"; // six 1 m sections
        w->Campitor.SezAttiveStr = "<ALL>";
        ToolExtensionCalc(w->Campitor);
        w->ModPtB.Nord = kLunghezza;
        w->LFile.push_back(CreaFilaAB(w->Campitor, kFilaRiferimento, 1, 0, 0, 0, kLunghezza));
        VKModPtABCreaFileNuove(*w, kPassatePerLato);
        w->FilaCorr = kPassatePerLato;
        w->Agganciato = 100;
        sezioni.Pubblica(TSezioni::Da(w->Campitor));
        lavoro.Sostituisci(w);

        motore = std::make_unique<MotoreAggancio>(
            MotoreAggancio::Dipendenze{lavoro, programma.LastSoundTimeHook, [](int) {}, &vista, {}});
        aggancio = AggancioABDa(*motore, lavoro, [](platform::Tick) { return CicloAggancio{}; });
        ContestoAB c;
        c.Lavoro = &lavoro;
        c.Vista = &vista;
        c.Programma = &programma;
        c.Imp = &imp;
        c.Derivati = &derivati;
        c.Gnss = &gnss;
        c.Orologio = &clock;
        c.SezioniLive = &sezioni;
        c.Aggancio = aggancio.get();
        c.Suona = [](int) {};
        c.Traduci = [](std::string_view s) { return std::string(s); };
        // A point every cycle, as a receiver at 10 Hz with no interval set.
        c.Registrazione = [](const GnssSnapshot&, platform::Tick) {
            ContestoRegistrazione r;
            r.IntervalRecord = 0;
            r.PrecPtDistMin = 0.1;
            return r;
        };
        modo = std::make_unique<ModoAB>(c);
        CollegaMotoreAggancio(*motore, *modo);
        vista.CambiaDisposizione([](TDisposizionePannelli& d) { d.Led = true; });
    }

    void ciclo(int n)
    {
        clock.advance(kCicloMs);
        // Up and down the pass.
        nord += verso * kPasso;
        if (nord > kLunghezza - 1.0 || nord < 1.0)
            verso = -verso;
        char ora[16];
        std::snprintf(ora, sizeof ora, "%02d:%02d:%02d.%d", (n / 36000) % 24, (n / 600) % 60, (n / 10) % 60, n % 10);
        gnss.Scrivi([&](GnssRecords& r) {
            TStatoGPS& s = r.Strumento.StatoGPS;
            s.EstLav = s.EstGPSCentro = est;
            s.NordLav = s.NordGPSCentro = nord;
            s.Direz = verso > 0 ? 0.0 : 200.0;
            s.Speed = kPasso * 3.6 * 1000.0 / kCicloMs;
            s.SetMoveStatus(kMoveAvanti);
            s.Ora = ora;
            s.Data = "20261217";
        });
        snap = gnss.Snapshot();
        CicloCalcoli c;
        c.Adesso = clock.now();
        c.Gnss = &snap;
        c.Lavoro = &lavoro;
        modo->Passo(c);
    }
};

struct Misura {
    std::size_t punti = 0;
    long cicli = 0;
    double residentePerPunto = 0.0;
    double heapPerPunto = 0.0;
};
std::optional<Misura> g_misura;

void BM_RegistraPunti(benchmark::State& state)
{
    for (auto _ : state) {
        Mondo m;
        // The coverage layer on a terminal's screen, the whole job in view.
        m.vista.ImpostaDimensioniClient(1280, 800);
        m.vista.Zoom_Type = ZT_Job;
        DrawSurface superficie(m.vista, std::make_unique<AggCanvas>());
        superficie.BmpXVG().resize(1280, 800);
        StrisceCopertura copertura;
        copertura.UsaTessere(true);
        const ImpostazioniCopertura impCopertura;
        auto disegna = [&] {
            superficie.InizioFrame();
            auto l = m.lavoro.Leggi();
            copertura.DisegnaFileDettNord(superficie, *l, impCopertura);
        };
        SalvatoreLavoro saver;
        ParametriSalvataggio par;
        par.Cartelle.DirLavori = "/nonexistent"; // the copy only: nothing is written
        std::optional<InstantaneaLavoro> copia;
        m.ciclo(0);
        disegna();
        const long r0 = residente();
        const long h0 = heap();
        const std::size_t p0 = m.lavoro.Leggi()->LPunti.size();
        long n = 1;
        std::size_t punti = p0;
        for (; punti - p0 < kPunti && n < 4 * static_cast<long>(kPunti); ++n) {
            m.ciclo(static_cast<int>(n));
            if (n % kCicliSecondo == 0)
                disegna();
            if (n % kCicliMinuto == 0) {
                auto l = m.lavoro.Leggi();
                copia.reset();
                copia = saver.Fotografa(*l, par);
            }
            if (n % 1000 == 0)
                punti = m.lavoro.Leggi()->LPunti.size();
        }
        punti = m.lavoro.Leggi()->LPunti.size() - p0;
        Misura mi;
        mi.punti = punti;
        mi.cicli = n;
        mi.residentePerPunto = static_cast<double>(residente() - r0) / static_cast<double>(punti ? punti : 1);
        mi.heapPerPunto = static_cast<double>(heap() - h0) / static_cast<double>(punti ? punti : 1);
        g_misura = mi;
        state.counters["punti"] = static_cast<double>(punti);
        state.counters["B/pt RSS"] = mi.residentePerPunto;
    }
}
BENCHMARK(BM_RegistraPunti)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!g_misura)
        return 0;
    const Misura& m = *g_misura;
    std::printf("\n%zu points recorded in %ld cycles at 10 Hz, saver copy once a minute:\n", m.punti, m.cicli);
    std::printf("  resident growth %8.1f bytes a point   goal <= 300   ratio %.2f\n", m.residentePerPunto,
                m.residentePerPunto / 300.0);
    std::printf("  heap in use     %8.1f bytes a point\n", m.heapPerPunto);
    std::printf("  the point item itself: %zu bytes\n", sizeof(TPunti));
    return 0;
}
