// The computation cycle stepped on a fake clock: held-button steps, command
// codes, heartbeat, pause trace, mode step, manual hook, held-touch repeat.
// labels: positioning geometry

#include "guidance/thread_calcoli.h"

#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace velkor {
namespace {

// Steps TCalcoli by hand on a fake clock, with no thread running, so a test decides which input
// each cycle sees. Banco owns what a cycle reads: a test puts a code, a fix or a job into it,
// calls ciclo() and looks at what came out. Codes arrive in Registro and mode steps in Modo, while
// pause markers and touch repeats land in lists through the hooks. Since ciclo() also moves the
// clock on by 5 ms, a number of cycles stands for a length of time.
struct Registro final : EsecutoreComandi {
    std::vector<std::pair<InsiemeBottoni, std::int32_t>> eseguiti;
    std::function<void(std::int32_t)> durante; // what the window thread does meanwhile
    void Esegui(InsiemeBottoni insieme, std::int32_t codice, const CicloCalcoli&) override
    {
        // Recorded before durante runs, so the callback already finds its own code in eseguiti;
        // the held-code test relies on this when it asks for size() == 1.
        eseguiti.emplace_back(insieme, codice);
        if (durante)
            durante(codice);
    }
    std::vector<std::int32_t> codici(InsiemeBottoni i = InsiemeBottoni::Buttons) const
    {
        std::vector<std::int32_t> v;
        for (const auto& [ins, c] : eseguiti)
            if (ins == i)
                v.push_back(c);
        return v;
    }
};

struct Modo final : PassoModalita {
    int passi = 0, agganci = 0, fineFila = 0, verifiche = 0;
    int lavorazione = 2;
    bool ammesso = true;
    void Passo(const CicloCalcoli& c) override
    {
        // A failed ASSERT returns from Passo at once, so a step without a snapshot is not counted.
        ASSERT_NE(c.Gnss, nullptr);
        ++passi;
    }
    int FaseLavorazione() const override { return lavorazione; }
    bool AggancioManualeAmmesso() const override { return ammesso; }
    void VerificaSezioni() override { ++verifiche; }
    void AggancioManuale() override { ++agganci; }
    void TerminaFila() override { ++fineFila; }
};

struct Banco {
    platform::FakeClock clock{100000};
    ProgramState programma;
    TViewPorta vista;
    LavoroCorrente lavoro;
    GnssState gnss;
    Registro comandi;
    RegistroModalita modi;
    std::shared_ptr<Modo> modo1 = std::make_shared<Modo>();
    std::vector<std::array<double, 3>> tracce;
    std::vector<std::pair<int, int>> intercept;
    std::optional<double> autosterzo;
    // Declared last and so destroyed first, while the objects handed to it still exist.
    std::unique_ptr<TCalcoli> calcoli;

    Banco()
    {
        modi.Registra(1, modo1);
        HooksCalcoli h;
        h.TracciaPausa = [this](double e, double n, double d) { tracce.push_back({e, n, d}); };
        h.InterceptTocco = [this](int p, int m) { intercept.emplace_back(p, m); };
        h.DistanzaAutosterzo = [this] { return autosterzo; };
        calcoli = std::make_unique<TCalcoli>(TCalcoli::Dipendenze{clock, programma, vista, lavoro, gnss, &comandi, &modi, h});
    }
    void apriLavoro(int modalita, int fase, bool pausa = false)
    {
        auto w = std::make_shared<TWork>();
        w->Modalita = modalita;
        w->Fase = fase;
        w->InPausa = pausa;
        lavoro.Sostituisci(w);
    }
    int fase() { return lavoro.Leggi()->Fase; }
    void ciclo()
    {
        // The clock moves after the cycle, so the beat of the latest cycle is now() - 5.
        calcoli->Ciclo();
        clock.advance(5);
    }
};

TEST(DiffByTime, HeldAdjustStepsOverTen)
{
    platform::FakeClock clock(100000);
    std::atomic<std::uint32_t> inizio{clock.now()};
    std::atomic<std::uint32_t> elab{0}; // the touch handler's reset
    std::vector<std::pair<std::uint32_t, double>> passi;
    for (std::uint32_t t = 0; t <= 10500; t += 5) {
        // elab is 0 while the clock shows 100000, so the first step is due at once, at t = 0; each
        // step then moves elab to its own time.
        const double d = DiffByTime(inizio, elab, clock.now());
        if (d != 0.0)
            passi.emplace_back(t, d);
        clock.advance(5);
    }
    std::vector<std::pair<std::uint32_t, double>> attesi;
    // The steps come 250 ms apart: 0.01 at 0, 250 and 500, 0.1 from 750 to 3500, 0.5 from 3750 to
    // 6500, 1.0 from 6750 to 9500. The loop above runs on to 10500, which shows that no step
    // follows at 9750 or later.
    for (std::uint32_t t = 0; t < 9600; t += 250)
        attesi.emplace_back(t, t < 600 ? 0.01 : t < 3600 ? 0.1 : t < 6600 ? 0.5 : 1.0);
    EXPECT_EQ(passi, attesi);
    // Across the wrap of the tick counter.
    std::atomic<std::uint32_t> s{0xFFFFFF00u}, e{0xFFFFFF00u};
    // The unsigned difference 0x100 - 0xFFFFFF00 is 0x200, or 512 ms: past the 250 ms interval and
    // still under 600, hence the smallest step.
    EXPECT_EQ(DiffByTime(s, e, 0x00000100u), 0.01);
    EXPECT_EQ(e.load(), 0x100u);
}

TEST(TCalcoliComandi, ACodeWrittenDuringTheCycleIsRunInTheNext)
{
    Banco b;
    // The window thread writes the next code while the first one runs:
    // once another code, once the same code again (a double tap).
    int volte = 0;
    b.comandi.durante = [&](std::int32_t c) {
        // 77 is tested first, so the BtnsInfo code does not use up one of the two writes.
        if (c != 77 && volte++ < 2)
            b.vista.Buttons.LastPressed.store(11);
    };
    b.vista.Buttons.LastPressed.store(10);
    b.vista.BtnsInfo.LastPressed.store(77);
    for (int i = 0; i < 5; ++i)
        b.ciclo();
    // Cycle 1 runs 10 while 11 is written, cycle 2 runs it while 11 is written again, cycle 3 runs
    // that one, and cycles 4 and 5 find 0. Clearing the slot after running a code would lose the
    // touches written meanwhile.
    EXPECT_EQ(b.comandi.codici(), (std::vector<std::int32_t>{10, 11, 11}));
    EXPECT_EQ(b.comandi.codici(InsiemeBottoni::BtnsInfo), std::vector<std::int32_t>{77});
    EXPECT_EQ(b.vista.Buttons.LastPressed.load(), 0);
}

TEST(TCalcoliComandi, HeldAdjustCodesRepeatWhileHeldOnly)
{
    for (std::int32_t codice : {kCodiceRegolaMeno, kCodiceRegolaPiu}) {
        Banco b;
        b.vista.ButtonHold.store(true);
        b.vista.Buttons.LastPressed.store(codice);
        for (int i = 0; i < 4; ++i)
            b.ciclo();
        b.vista.ButtonHold.store(false);
        for (int i = 0; i < 4; ++i)
            b.ciclo();
        // Four runs while held and a fifth after release: the last held cycle left the code in the
        // slot, and the next one takes it for good.
        EXPECT_EQ(b.comandi.codici(), std::vector<std::int32_t>(5, codice));
        EXPECT_EQ(b.vista.Buttons.LastPressed.load(), 0);
    }
    // Other codes and other sets are not kept while held; a newer code
    // wins over the held one.
    Banco b;
    b.vista.ButtonHold.store(true);
    b.vista.BtnsGraf.LastPressed.store(kCodiceRegolaPiu);
    b.vista.Buttons.LastPressed.store(kCodiceRegolaPiu);
    // The 300 arrives while the held code is being run, so keeping that code must not overwrite
    // it. 300 then runs once, although the button stays held.
    b.comandi.durante = [&](std::int32_t c) {
        if (c == kCodiceRegolaPiu && b.comandi.eseguiti.size() == 1)
            b.vista.Buttons.LastPressed.store(300);
    };
    b.ciclo();
    b.ciclo();
    b.ciclo();
    EXPECT_EQ(b.comandi.codici(), (std::vector<std::int32_t>{kCodiceRegolaPiu, 300}));
    EXPECT_EQ(b.comandi.codici(InsiemeBottoni::BtnsGraf), std::vector<std::int32_t>{kCodiceRegolaPiu});
}

TEST(TCalcoliCiclo, HeartbeatFrequencyAndClosing)
{
    Banco b;
    EXPECT_EQ(b.calcoli->UltimoBattito(), 0u);
    b.ciclo();
    EXPECT_EQ(b.calcoli->UltimoBattito(), 100000u);
    for (int i = 0; i < 250; ++i)
        b.ciclo();
    EXPECT_EQ(b.calcoli->ThrFreqValue.load(), 200); // 5 ms cycles
    EXPECT_EQ(b.calcoli->UltimoBattito(), b.clock.now() - 5);
    b.programma.AppStatus.store(3);
    const auto battito = b.calcoli->UltimoBattito();
    // A closing program makes Ciclo() return false without a new beat.
    EXPECT_FALSE(b.calcoli->Ciclo());
    EXPECT_EQ(b.calcoli->UltimoBattito(), battito);
}

TEST(TCalcoliCiclo, ModeStepOnlyWithAnOpenJobNotPaused)
{
    Banco b;
    b.ciclo();
    EXPECT_EQ(b.modo1->passi, 0);
    b.apriLavoro(5, 2); // no mode 5 registered: straight AB steps it
    b.ciclo();
    EXPECT_EQ(b.modo1->passi, 1);
    b.autosterzo = -0.42;
    b.ciclo();
    EXPECT_EQ(b.programma.DistBarLed.load(), -0.42);
    b.apriLavoro(1, 2, true);
    b.ciclo();
    // Still 2, the count left by the cycle that set DistBarLed: the paused job adds no step.
    EXPECT_EQ(b.modo1->passi, 2);
}

TEST(TCalcoliCiclo, PauseTraceAboutEveryTenMetres)
{
    Banco b;
    b.apriLavoro(1, 2, true);
    // The fix moves north 1 m per cycle. 10 m from the last marker is not enough but 11 m is, so
    // markers fall at 2000, 2011 and 2022; the next would be at 2033, past the end of the drive.
    for (int m = 0; m <= 25; ++m) {
        b.gnss.Scrivi([&](GnssRecords& r) {
            r.Strumento.StatoGPS.EstLav = 1000.0;
            r.Strumento.StatoGPS.NordLav = 2000.0 + m;
            r.Strumento.StatoGPS.Direz = 7.0;
        });
        b.ciclo();
    }
    // The first marker is where the pause began (far from 0, 0).
    ASSERT_EQ(b.tracce.size(), 3u);
    EXPECT_EQ(b.tracce[1][1], 2011.0);
    EXPECT_EQ(b.tracce[2][1], 2022.0);
    EXPECT_EQ(b.tracce[2][2], 7.0);
    EXPECT_EQ(b.lavoro.Leggi()->PausaLastY, 2022.0);
}

TEST(TCalcoliAggancio, ManualHookByPhase)
{
    Banco b;
    b.vista.TipoCoord.store(0);
    b.vista.Zoom_Type.store(0);
    b.apriLavoro(1, 3); // finished straight AB job
    b.calcoli->AggancioManuale();
    // On a finished job the first call only reopens it, in the phase FaseLavorazione() gives; the
    // mode's own hook waits for the second call. VerificaSezioni runs in both, hence the 2 below.
    EXPECT_EQ(b.fase(), 2);
    EXPECT_EQ(b.modo1->agganci, 0);
    EXPECT_EQ(b.vista.TipoCoord.load(), 1);
    EXPECT_EQ(b.vista.Zoom_Type.load(), ZT_Tractor);
    b.calcoli->AggancioManuale();
    EXPECT_EQ(b.modo1->agganci, 1);
    EXPECT_EQ(b.modo1->verifiche, 2);
    // Pile rows with their passes off (edition 8): nothing at all.
    b.modo1->ammesso = false;
    b.calcoli->AggancioManuale();
    EXPECT_EQ(b.modo1->agganci, 1);
    EXPECT_EQ(b.modo1->verifiche, 2);
    // ammesso is still false here: it holds back the manual hook, not the pass end.
    b.calcoli->TerminaFila();
    EXPECT_EQ(b.modo1->fineFila, 1);
    // No job: nothing.
    b.lavoro.Sostituisci(nullptr);
    b.calcoli->TerminaFila();
    b.calcoli->AggancioManuale();
    EXPECT_EQ(b.modo1->fineFila, 1);
}

TEST(TCalcoliCiclo, HeldTouchRepeatOnTheSettingsPages)
{
    Banco b;
    b.vista.FormVirtual.store(1);
    b.vista.ButtonHold.store(true);
    b.vista.ButtonTimeStart.store(b.clock.now());
    b.vista.ButtonTimeElab.store(b.clock.now());
    for (int i = 0; i < 600; ++i) // 3 s
        b.ciclo();
    ASSERT_FALSE(b.intercept.empty());
    // Nothing up to 500 ms, then every 255 ms (more than 250 in 5 ms
    // cycles): 505, 760, ... 2800 ms; ×10 after 2 s.
    EXPECT_EQ(b.intercept.size(), 10u);
    EXPECT_EQ(b.intercept.front(), std::make_pair(1, 1));
    EXPECT_EQ(b.intercept.back(), std::make_pair(1, 10));
    b.vista.FormVirtual.store(0); // the map: no repeat
    const auto n = b.intercept.size();
    // With the button still held, this further second would have brought repeats at 3055, 3310,
    // 3565 and 3820 ms.
    for (int i = 0; i < 200; ++i)
        b.ciclo();
    EXPECT_EQ(b.intercept.size(), n);
}

} // namespace
} // namespace velkor
