// One computation cycle of a straight AB job: 2,001 passes (1,000 each side
// of A-B, 6 m apart) and 300,000 recorded points. The machine is hooked to
// the pass next to the worked ground with the boom half over it; each cycle
// runs the mode's step (section decision over worked ground, the hook
// engine's supervision, point recording, cross-track distance and alarm)
// and the nearest-pass search an unhooked cycle makes. The result is printed
// as a share of the 5 ms cycle.
#include "guidance/modo_ab.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "core/impostazioni.h"
#include "core/program_state.h"
#include "core/valori_derivati.h"
#include "core/view_porta.h"
#include "guidance/crea_sezioni.h"
#include "platform/clock.h"
#include "bench/mediane.h"

namespace {

using namespace velkor;

constexpr int kPunti = 300000;
constexpr int kPuntiPerPassata = 2000; // 1000 m passes, a point every 0.5 m
constexpr int kPassatePerLato = 1000;
constexpr double kLargMax = 6.0;
constexpr double kCiclo = 0.005; // s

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
    double nord = 300.0;
    const double est;

    explicit Mondo(int setOverlap) : est(151 * kLargMax - 2.0)
    {
        imp.SetOverlap.store(setOverlap);
        auto w = std::make_shared<TWork>();
        w->Modalita = 1;
        w->Fase = 2;
        w->SubFase = 1;
        w->Campitor.LargMax = kLargMax;
        w->Campitor.LargSezStr = "1.00#1.00#1.00"; // six 1 m sections
        w->Campitor.SezAttiveStr = "<ALL>";
        ToolExtensionCalc(w->Campitor);
        w->ModPtB.Nord = 1000.0;
        w->LFile.push_back(CreaFilaAB(w->Campitor, kFilaRiferimento, 1, 0, 0, 0, 1000));
        VKModPtABCreaFileNuove(*w, kPassatePerLato);
        // Passes 1..150 worked, back and forth.
        for (int i = 0; i < kPunti; ++i) {
            const int fila = i / kPuntiPerPassata + 1;
            const int k = i % kPuntiPerPassata;
            const bool nordward = fila % 2 == 1;
            TPunti p;
            p.Est = fila * kLargMax;
            p.Nord = (nordward ? k : kPuntiPerPassata - 1 - k) * 0.5;
            p.Dir = nordward ? 0.0 : 200.0;
            p.Fila = fila;
            p.Fase = 2;
            p.LargAttStr = w->Campitor.TrattStr;
            w->LPunti.push_back(p);
        }
        w->FilaCorr = 151;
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
        modo = std::make_unique<ModoAB>(c);
        CollegaMotoreAggancio(*motore, *modo);
        vista.CambiaDisposizione([](TDisposizionePannelli& d) { d.Led = true; });
        ciclo(); // the worked-ground index is built here, once
    }

    void ciclo()
    {
        clock.advance(5);
        nord += 0.01; // about 7 km/h
        gnss.Scrivi([&](GnssRecords& r) {
            TStatoGPS& s = r.Strumento.StatoGPS;
            s.EstLav = s.EstGPSCentro = est;
            s.NordLav = s.NordGPSCentro = nord;
            s.Direz = 0.0;
            s.Speed = 7.0;
            s.SetMoveStatus(kMoveAvanti);
        });
        snap = gnss.Snapshot();
        CicloCalcoli c;
        c.Adesso = clock.now();
        c.Gnss = &snap;
        c.Lavoro = &lavoro;
        modo->Passo(c);
        // The nearest-pass search of an unhooked cycle.
        int ind = -1, p1op2 = 1;
        auto l = lavoro.Leggi();
        benchmark::DoNotOptimize(VKModPtABFilaVicina(l->LFile, est, nord, true, false, ind, p1op2));
        benchmark::DoNotOptimize(ind);
    }
};

void BM_CicloAB(benchmark::State& state)
{
    Mondo m(static_cast<int>(state.range(0)));
    for (auto _ : state)
        m.ciclo();
    state.counters["passate"] = static_cast<double>(m.lavoro.Leggi()->LFile.size());
    state.counters["punti"] = static_cast<double>(m.lavoro.Leggi()->LPunti.size());
    state.counters["DistBarLed"] = m.programma.DistBarLed.load();
}
// SetOverlap 0 (the mean point of each section) and 1 (three points).
BENCHMARK(BM_CicloAB)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    const auto mediane = velkor::bench::EseguiMediane(argc, argv);
    if (!mediane)
        return 1;
    std::printf("\nStraight AB cycle, %d passes, %d recorded points, medians against the %.0f ms cycle:\n",
                2 * kPassatePerLato + 1, kPunti, kCiclo * 1000);
    for (const auto& [nome, testo] : std::map<std::string, std::string>{{"BM_CicloAB/0", "one test per section   "},
                                                                       {"BM_CicloAB/1", "three tests per section"}}) {
        const auto it = mediane->find(nome);
        if (it != mediane->end())
            std::printf("  %s %10.1f us  ratio %.4f (%.2f %% of the cycle)\n", testo.c_str(), it->second * 1e6,
                        it->second / kCiclo, it->second / kCiclo * 100);
    }
    return 0;
}
