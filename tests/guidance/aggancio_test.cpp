// The hook engine driven through the scenario world: attempts held and
// confirmed, dropped on distance, heading or a vanished pass, manual hooks,
// the box driving the hook button, and what the operator hears.
// labels: hook

#include "guidance/aggancio.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include <gtest/gtest.h>

#include "core/gruppi_dispositivi.h"
#include "core/impostazioni.h"
#include "core/valori_derivati.h"
#include "guidance/crea_sezioni.h"
#include "guidance/funzioni_guida.h"
#include "guidance/support/scenario.h"

namespace velkor {
namespace {

using test::kAvanti;
using test::kFermo;
using test::Scenario;

constexpr double kPi = std::numbers::pi;

int conta(const std::vector<int>& v, int codice) { return static_cast<int>(std::count(v.begin(), v.end(), codice)); }

// Three passes running north, 6 m apart (numbers 1, 2, 3 at e = 0, 6, 12).
struct Campo : Scenario {
    Campo()
    {
        ApriLavoro();
        FileParallele(3, 6.0);
    }
    // Drives north along e from n, one hook cycle every `dt` ms, `passi`
    // times, 0.5 m a cycle.
    void Lungo(double e, double& n, int passi, std::uint32_t dt = 100)
    {
        for (int i = 0; i < passi; ++i) {
            Avanza(dt);
            n += 0.5;
            Posizione(e, n, 0.0, kAvanti);
            PassoAggancio();
        }
    }
};

// ---- heading fit

struct CasoDirezione {
    double corrente;
    double fila;
    bool atteso;
};

TEST(DirezioneFilaOK, BothSensesStrictAcrossTheWrap)
{
    const double lim = kPi / 4.0;
    const double d44 = 44.0 * kPi / 180.0;
    const double d46 = 46.0 * kPi / 180.0;
    const CasoDirezione casi[] = {
        {0.1, 2 * kPi - 0.1, true},            // either side of 0 / 2π
        {2 * kPi - 0.2, 0.2, true},
        {-0.1, 0.1, true},                     // a heading below 0
        {kPi - 0.1, -kPi + 0.1, true},         // either side of ±π
        {3 * kPi + 0.1, kPi, true},            // more than a turn
        {0.0, lim, false},                     // exactly 45° off: no fit
        {0.0, -lim, false},
        {lim, 0.0, false},
        {1.0, 1.0 + d44, true},
        {1.0, 1.0 + kPi + d44, true},          // opposite sense, 180° + 44°
        {1.0, 1.0 + kPi - d44, true},          // 180° − 44°
        {0.05, kPi + 0.05 + d44, true},        // opposite sense across the wrap
        {1.0, 1.0 + kPi / 2.0, false},         // across the pass
        {0.0, kPi + d46, false},               // 180° + 46°: no fit either
        {std::nan(""), 0.0, false},
    };
    for (const auto& c : casi)
        EXPECT_EQ(DirezioneFilaOK(c.corrente, c.fila, lim), c.atteso) << c.corrente << " vs " << c.fila;
}

TEST(FilaVicinaRetta, NearestLineEarlierOnTieNearerEnd)
{
    TWork w;
    auto fila = [&](int num, double e, bool fatta) {
        TFile f;
        f.Num = num;
        f.PT1.Est = e;
        f.PT2.Est = e;
        f.PT2.Nord = 100.0;
        f.Fatta = fatta;
        w.LFile.push_back(f);
    };
    fila(1, 0.0, false);
    fila(2, 6.0, true);
    fila(3, 12.0, false);
    // Between passes 2 and 3, nearer 2 (done).
    auto t = FilaVicinaRetta(w, 7.0, 80.0, false);
    EXPECT_EQ(t.IndFila, 1);
    EXPECT_NEAR(t.Distanza, 1.0, 1e-9);
    EXPECT_EQ(t.P1oP2, 2);
    t = FilaVicinaRetta(w, 7.0, 20.0, true);
    EXPECT_EQ(t.IndFila, 2);
    EXPECT_EQ(t.P1oP2, 1);
    // Tie between 1 and 3 at e = 6 (pass 2 skipped): the earlier wins; the
    // exact middle of the pass gives the PT2 end.
    t = FilaVicinaRetta(w, 6.0, 50.0, true);
    EXPECT_EQ(t.IndFila, 0);
    EXPECT_EQ(t.P1oP2, 2);
    TWork vuoto;
    EXPECT_FALSE(FilaVicinaRetta(vuoto, 0.0, 0.0, false).Trovata());
}

TEST(ImpostazioniAggancio, TakenFromTheSettingsAndDerivedValues)
{
    Impostazioni imp;
    ValoriDerivati der;
    imp.PrecDistAggancioStr.set("0.75");
    imp.PrecAngStaccoStr.set("30");
    VKCalcolaPrecDistAggancio(imp, der);
    VKCalcolaPrecAngStacco(imp, der);
    imp.SecondForAggancio.store(4);
    imp.AutoHook.store(false);
    imp.AgganciaSempre.store(true);
    imp.ZoomDimTracc.store(3.5);
    imp.ZoomChange.store(false);
    imp.InfoBarLed.store(false);
    const ImpostazioniAggancio i = ImpostazioniAggancioDa(imp, der, true);
    EXPECT_DOUBLE_EQ(i.PrecDistAggancio, 0.75);
    EXPECT_NEAR(i.PrecAngStacco, kPi / 6.0, 1e-12);
    EXPECT_EQ(i.SecondForAggancio, 4);
    EXPECT_FALSE(i.AutoHook);
    EXPECT_TRUE(i.AgganciaSempre);
    EXPECT_DOUBLE_EQ(i.ZoomDimTracc, 3.5);
    EXPECT_FALSE(i.ZoomChange);
    EXPECT_FALSE(i.InfoBarLed);
    EXPECT_TRUE(i.PosizioneAttrezzo);
}

// ---- the attempt

TEST(Aggancio, AttemptStartsWithPointSoundAndZoom)
{
    Campo s;
    s.Vista.Zoom_Tractor_Larg.store(30.0);
    s.Posizione(6.4, 10.0, 0.0, kAvanti);
    s.PassoAggancio();
    EXPECT_EQ(s.Agganciato(), kStatoTentativo);
    EXPECT_EQ(s.FilaCorr(), 2);
    const auto punti = s.PuntiTraccia();
    ASSERT_EQ(punti.size(), 1u);
    EXPECT_EQ(punti[0].Nota, "PASS_HOOKTRY_AUTO");
    EXPECT_EQ(punti[0].Fila, 2);
    EXPECT_DOUBLE_EQ(punti[0].Est, 6.4);
    s.ConLavoro([](TWork& w) {
        EXPECT_EQ(w.PInizFila, 1);
        EXPECT_NEAR(w.LFile[1].First.Est, 6.0, 1e-9);
        EXPECT_NEAR(w.LFile[1].First.Nord, 10.0, 1e-9);
    });
    EXPECT_EQ(s.CodiciSuoni(), std::vector<int>{kSuonoTentativoAggancio});
    EXPECT_EQ(s.Programma.LastSoundTimeHook.load(), s.Orologio.now());
    EXPECT_DOUBLE_EQ(s.Vista.Zoom_Tractor_Larg.load(), 2.0);
    EXPECT_DOUBLE_EQ(s.Vista.Zoom_Job_Larg.load(), 2.0);
}

TEST(Aggancio, NoAttemptWhenStandingStillBoxDrivenFarOrAcross)
{
    struct Caso {
        const char* nome;
        double e;
        double gon;
        std::uint8_t moto;
        bool box;
        bool autoHook;
    } casi[] = {
        {"stopped", 6.2, 0.0, kFermo, false, true},
        {"box drives", 6.2, 0.0, kAvanti, true, true},
        {"AutoHook off", 6.2, 0.0, kAvanti, false, false},
        {"just beyond 1 m", 7.0001, 0.0, kAvanti, false, true},
        {"across the pass", 6.2, 100.0, kAvanti, false, true},
        {"51 gon off", 6.2, 51.0, kAvanti, false, true},
    };
    for (const auto& c : casi) {
        Campo s;
        s.Imp.AutoHook = c.autoHook;
        s.Posizione(c.e, 10.0, c.gon, c.moto);
        s.PassoAggancio(c.box);
        EXPECT_EQ(s.Agganciato(), 0) << c.nome;
        EXPECT_EQ(s.Punti(), 0u) << c.nome;
        EXPECT_TRUE(s.CodiciSuoni().empty()) << c.nome;
    }
}

TEST(Aggancio, ReverseAndOppositeSenseHookToo)
{
    Campo s;
    s.Posizione(6.2, 10.0, 200.0, test::kIndietro); // southwards, reversing
    s.PassoAggancio();
    EXPECT_EQ(s.Agganciato(), kStatoTentativo);
}

TEST(Aggancio, ConfirmedInFirstCycleStrictlyAfterTheHeldTime)
{
    for (int secondi : {1, 3}) {
        Campo s;
        s.Imp.SecondForAggancio = secondi;
        double n = 10.0;
        s.Posizione(6.3, n, 0.0, kAvanti);
        s.PassoAggancio();
        const platform::Tick inizio = s.Orologio.now();
        // Exactly the held time: still an attempt.
        s.Orologio.set(inizio + static_cast<platform::Tick>(secondi) * 1000 - 5);
        s.PassoAggancio();
        s.Orologio.set(inizio + static_cast<platform::Tick>(secondi) * 1000);
        s.PassoAggancio();
        EXPECT_EQ(s.Agganciato(), kStatoTentativo) << secondi;
        const std::size_t punti = s.Punti();
        s.Avanza(5);
        s.PassoAggancio();
        EXPECT_EQ(s.Agganciato(), kStatoAgganciato) << secondi;
        EXPECT_EQ(s.Punti(), punti) << "a confirmation records no point";
        s.ConLavoro([&](TWork& w) {
            EXPECT_EQ(w.PInizFila, -1);
            EXPECT_EQ(w.TickStart, s.Orologio.now());
            EXPECT_TRUE(w.NotaDefaultPuntiSalvati.empty());
        });
        EXPECT_EQ(s.CodiciSuoni().back(), kSuonoAggancio);
    }
}

TEST(Aggancio, AttemptSoundsTwoSecondsApartAndDefaultNote)
{
    Campo s;
    s.Imp.SecondForAggancio = 5;
    double n = 10.0;
    s.Posizione(6.0, n, 0.0, kAvanti);
    s.PassoAggancio();
    s.Lungo(6.0, n, 1);
    s.ConLavoro([](TWork& w) { EXPECT_EQ(w.NotaDefaultPuntiSalvati, "PASS_HOOKTRY_AUTO"); });
    s.Lungo(6.0, n, 49); // 5.0 s into the attempt
    EXPECT_EQ(s.Agganciato(), kStatoTentativo);
    // At 0, then more than 2 s later: 2.1 s and 4.2 s.
    EXPECT_EQ(conta(s.CodiciSuoni(), kSuonoTentativoAggancio), 3);
    s.Lungo(6.0, n, 1);
    EXPECT_EQ(s.Agganciato(), kStatoAgganciato);
    EXPECT_EQ(s.CodiciSuoni().back(), kSuonoAggancio);
}

TEST(Aggancio, OffLineAlarmTimeHoldsBackTheAttemptSound)
{
    Campo s;
    s.Imp.SecondForAggancio = 3;
    double n = 10.0;
    s.Posizione(6.0, n, 0.0, kAvanti);
    s.PassoAggancio();
    s.Lungo(6.0, n, 15);
    // The off-line alarm sounded just now: the next attempt sound waits.
    s.Programma.LastSoundTimeHook.store(s.Orologio.now());
    s.DimenticaSuoni();
    s.Lungo(6.0, n, 14); // 1.4 s
    EXPECT_EQ(conta(s.CodiciSuoni(), kSuonoTentativoAggancio), 0);
}

// ---- dropping

struct Lavorato : Campo {
    // Pass 2 worked from n = 0 to 20 (points and coverage areas), then the
    // machine hooked off; now it starts an attempt on pass 2 again at n = 30.
    std::size_t puntiPrima = 0;
    double areaPrima = 0.0;
    double distPrima = 0.0;
    Lavorato()
    {
        Imp.AgganciaSempre = true;
        for (int i = 0; i <= 20; ++i) {
            Avanza(100);
            Posizione(6.0, i, 0.0, kAvanti);
            ConLavoro([](TWork& w) { w.FilaCorr = 2; });
            VKSalvaPunto(Lavoro, PuntoTraccia(*Lavoro.Leggi(), *Ciclo().Snap, "", false), Ciclo().C.Registrazione);
        }
        Vista.VKElGr.AddArea(area(2, true));
        Vista.VKElGr.AddArea(area(2, true));
        puntiPrima = Punti();
        areaPrima = Lavoro.Leggi()->AreaFatta.load();
        distPrima = Lavoro.Leggi()->DistFatta.load();
        ConLavoro([](TWork& w) { w.Campitor.SezAttiveStr = "<ALL>"; });
        Avanza(5000);
        n = 30.0;
        Posizione(6.0, n, 0.0, kAvanti);
        PassoAggancio();
    }
    static RArea area(int pass, bool attiva)
    {
        RArea a;
        a.NPass = pass;
        a.IsActive = attiva;
        return a;
    }
    std::size_t aree()
    {
        return Vista.VKElGr.Leggi([](const CElemVK::Liste& l) { return l.LAree.size(); });
    }
    // A cycle that also records a point and a coverage area, as the step
    // does while the attempt runs.
    void Registra()
    {
        auto c = Ciclo();
        VKSalvaPunto(Lavoro, PuntoTraccia(*Lavoro.Leggi(), *c.Snap, "", false), c.C.Registrazione);
        Vista.VKElGr.AddArea(area(2, true));
    }
    double n = 0.0;
};

TEST(Aggancio, DropOnDistanceRemovesOnlyTheAttemptsWork)
{
    Lavorato s;
    ASSERT_EQ(s.Agganciato(), kStatoTentativo);
    ASSERT_EQ(s.Punti(), s.puntiPrima + 1);
    const std::uint64_t generazione = s.Lavoro.Leggi()->LPunti.Generazione();
    for (int i = 0; i < 4; ++i) {
        s.Lungo(6.0, s.n, 1);
        s.Registra();
    }
    EXPECT_GT(s.Punti(), s.puntiPrima + 3);
    EXPECT_EQ(s.aree(), 6u);
    // Sideways beyond the hook distance.
    s.Avanza(100);
    s.Posizione(7.2, s.n, 0.0, kAvanti);
    s.PassoAggancio();
    EXPECT_EQ(s.Agganciato(), 0);
    EXPECT_EQ(s.FilaCorr(), 2) << "the pass number stays";
    EXPECT_EQ(s.Punti(), s.puntiPrima) << "earlier points of the same pass stay";
    EXPECT_EQ(s.aree(), 2u) << "earlier areas of the same pass stay";
    s.ConLavoro([&](TWork& w) {
        EXPECT_EQ(w.LPunti.back()->Nord, 20.0);
        EXPECT_NE(w.LPunti.Generazione(), generazione);
        EXPECT_NEAR(w.AreaFatta.load(), s.areaPrima, 1e-9);
        EXPECT_NEAR(w.DistFatta.load(), s.distPrima, 1e-9);
        EXPECT_EQ(w.Campitor.SezAttiveStr, ToolLargStrDisattivaAllSez());
        EXPECT_TRUE(w.NotaDefaultPuntiSalvati.empty());
    });
    EXPECT_EQ(s.CodiciSuoni().back(), kSuonoSgancio);
}

TEST(Aggancio, DropOnHeadingBeyondTheLimit)
{
    Lavorato s;
    s.Lungo(6.0, s.n, 3);
    s.Avanza(100);
    s.Posizione(6.0, s.n, 349.0, kAvanti); // 51 gon left of north: beyond 45°
    s.PassoAggancio();
    EXPECT_EQ(s.Agganciato(), 0);
    EXPECT_EQ(s.Punti(), s.puntiPrima);
    EXPECT_EQ(s.CodiciSuoni().back(), kSuonoSgancio);
}

TEST(Aggancio, DropWhenThePassVanishes)
{
    // During the attempt, and exactly at the confirmation.
    for (bool allaConferma : {false, true}) {
        Lavorato s;
        if (allaConferma)
            s.Avanza(1001);
        s.ConLavoro([](TWork& w) { w.LFile.erase(w.LFile.begin() + 1); });
        s.Lungo(6.0, s.n, 1, 5);
        EXPECT_EQ(s.Agganciato(), 0) << allaConferma;
        EXPECT_EQ(s.Punti(), s.puntiPrima) << allaConferma;
        EXPECT_EQ(s.CodiciSuoni().back(), kSuonoSgancio) << allaConferma;
    }
}

TEST(Aggancio, DropWithoutTheStartCountCutsBackToTheAttemptPoint)
{
    // The engine that started the attempt is gone (the thread restarted):
    // the attempt's own start point still marks where its work began.
    Lavorato s;
    s.Lungo(6.0, s.n, 3);
    s.Registra();
    s.Motore = std::make_unique<MotoreAggancio>(
        MotoreAggancio::Dipendenze{s.Lavoro, s.Programma.LastSoundTimeHook, {}, &s.Vista, {}});
    s.Motore->VKSganciaDaTentativoAB(s.Ciclo());
    EXPECT_EQ(s.Punti(), s.puntiPrima);
    // Without such a point nothing of the pass is removed.
    s.ConLavoro([](TWork& w) { w.Agganciato = 1; });
    s.Motore->VKSganciaDaTentativoAB(s.Ciclo());
    EXPECT_EQ(s.Punti(), s.puntiPrima);
}

TEST(Aggancio, AutoHookOffFreezesTheAttempt)
{
    Lavorato s;
    s.Imp.AutoHook = false;
    s.Lungo(6.0, s.n, 30);
    EXPECT_EQ(s.Agganciato(), kStatoTentativo);
    s.Avanza(100);
    s.Posizione(20.0, s.n, 100.0, kAvanti);
    s.PassoAggancio();
    EXPECT_EQ(s.Agganciato(), kStatoTentativo);
}

TEST(Aggancio, DonePassesIgnoredUnlessAgganciaSempre)
{
    for (bool sempre : {false, true}) {
        Scenario s;
        s.ApriLavoro();
        s.AggiungiFila(1, 0.0, 0.0, 0.0, 1000.0, true);
        s.AggiungiFila(2, 6.0, 0.0, 6.0, 1000.0);
        s.Imp.AgganciaSempre = sempre;
        s.Posizione(0.3, 10.0, 0.0, kAvanti);
        s.PassoAggancio();
        EXPECT_EQ(s.Agganciato(), sempre ? kStatoTentativo : 0) << sempre;
    }
}

// ---- firm hook

TEST(Aggancio, FirmHookEndsWhenHeadingFailsOrPassIsGone)
{
    for (bool sparita : {false, true}) {
        Campo s;
        int terminate = 0;
        OperazioniModoAB op;
        op.TerminaFila = [&] {
            ++terminate;
            s.TerminaFilaProva();
        };
        s.Motore->ImpostaOperazioniModo(std::move(op));
        double n = 10.0;
        s.Posizione(6.0, n, 0.0, kAvanti);
        s.PassoAggancio();
        s.Lungo(6.0, n, 11);
        ASSERT_EQ(s.Agganciato(), kStatoAgganciato);
        s.Lungo(6.0, n, 5);
        EXPECT_EQ(terminate, 0);
        s.Avanza(100);
        if (sparita)
            s.ConLavoro([](TWork& w) { w.LFile.erase(w.LFile.begin() + 1); });
        else
            s.Posizione(6.0, n, 100.0, kAvanti);
        s.PassoAggancio();
        EXPECT_EQ(terminate, 1) << sparita;
        EXPECT_EQ(s.Agganciato(), 0) << sparita;
    }
}

// ---- manual hook

TEST(Aggancio, ManualHookRecordsTwoForcedPoints)
{
    Campo s;
    s.Posizione(12.5, 900.0, 0.0, kFermo);
    s.Motore->VKModPtABAggancioManuale(s.Ciclo());
    EXPECT_EQ(s.Agganciato(), kStatoAgganciato);
    EXPECT_EQ(s.FilaCorr(), 3);
    const auto punti = s.PuntiTraccia();
    ASSERT_EQ(punti.size(), 2u);
    EXPECT_EQ(punti[0].Nota, "PASS_START_FORCED");
    EXPECT_EQ(punti[1].Nota, "PASS_START_FORCED");
    s.ConLavoro([](TWork& w) { EXPECT_EQ(w.PInizFila, 2); });
    EXPECT_EQ(s.CodiciSuoni(), std::vector<int>{kSuonoAggancio});
}

TEST(Aggancio, ManualHookReopensADonePassWithinTwiceTheDistance)
{
    struct Caso {
        const char* nome;
        double e;
        bool fatta;
        std::int32_t stato;
        std::int32_t fatteDopo;
        int suoni400;
    } casi[] = {
        {"done pass at 1.5 m", 1.5, true, kStatoAgganciato, 1, 2},
        {"done pass at 2.0 m", 2.0, true, 0, 2, 0},
        {"open pass at 1.5 m", 1.5, false, kStatoAgganciato, 1, 2},
    };
    for (const auto& c : casi) {
        Scenario s;
        s.ApriLavoro();
        s.AggiungiFila(1, 0.0, 0.0, 0.0, 1000.0, c.fatta);
        s.AggiungiFila(2, 50.0, 0.0, 50.0, 1000.0, true); // keeps the done count at 1 for the open case
        if (!c.fatta)
            s.ConLavoro([](TWork& w) { w.FileFatte = 1; });
        s.Posizione(c.e, 10.0, 0.0, kFermo);
        s.Motore->VKModPtABAggancioManuale(s.Ciclo());
        EXPECT_EQ(s.Agganciato(), c.stato) << c.nome;
        s.ConLavoro([&](TWork& w) {
            EXPECT_EQ(w.FileFatte, c.fatteDopo) << c.nome;
            if (c.stato == kStatoAgganciato) {
                EXPECT_EQ(w.LFile[0].Fatta, 0) << c.nome;
            }
        });
        EXPECT_EQ(conta(s.CodiciSuoni(), kSuonoAggancio), c.suoni400) << c.nome;
    }
}

TEST(Aggancio, ManualHookWithEveryPassDone)
{
    Scenario s;
    s.ApriLavoro();
    s.AggiungiFila(1, 0.0, 0.0, 0.0, 1000.0, true);
    s.Posizione(0.5, 10.0, 0.0, kFermo);
    s.Motore->VKModPtABAggancioManuale(s.Ciclo());
    EXPECT_EQ(s.Agganciato(), kStatoAgganciato);
    s.ConLavoro([](TWork& w) { EXPECT_EQ(w.FileFatte, 0); });
}

TEST(Aggancio, NoJobNoSnapshotOrBadIndexDoNothing)
{
    Scenario s;
    s.Motore->PassoAggancioAB(s.Ciclo(), false);
    s.Motore->VKModPtABAggancioManuale(s.Ciclo());
    s.ApriLavoro();
    s.FileParallele(2, 6.0);
    double x = -1.0;
    double y = -1.0;
    for (std::int32_t bad : {-1, 2, 1000})
        s.Motore->VKAgganciaAB(s.Ciclo(), bad, 1, true, x, y, true);
    CicloAggancio senza = s.Ciclo().C;
    senza.Gnss = nullptr;
    s.Motore->VKAgganciaAB(senza, 0, 1, true, x, y, true);
    s.Motore->VKModPtABAggancioManuale(senza);
    EXPECT_EQ(s.Agganciato(), 0);
    EXPECT_EQ(s.Punti(), 0u);
    EXPECT_DOUBLE_EQ(x, -1.0);
}

// ---- modes and devices

TEST(Aggancio, PileModesWithoutPassesSkipZoomAndSeeder)
{
    struct Pandrel final : TDspPandrelGen {
        bool ThreadAttivo() const override { return true; }
        void AttivaThread() override {}
        void DisattThread() override {}
        std::int32_t Automatico() const override { return automatico; }
        void ImpostaAutomatico(std::int32_t v) override { automatico = v; }
        std::int32_t DefaultIntervalRecord() const override { return 0; }
        void NuovoProgetto() override {}
        void CreaFile() override {}
        void DisegnaProgetto() override {}
        void RicalcolaLarghezzaSezione() override { ++ricalcoli; }
        void RicalcolaFile(bool) override {}
        std::int32_t automatico = -1;
        int ricalcoli = 0;
    };
    for (int passate : {1, -1}) {
        Scenario s;
        auto pandrel = std::make_shared<Pandrel>();
        s.Dispositivi->DspPandrelGen = pandrel;
        s.ApriLavoro(6, 2);
        s.FileParallele(2, 6.0);
        s.Registrazione.PiantaPaliPassate = passate;
        s.Vista.Zoom_Tractor_Larg.store(30.0);
        s.Posizione(0.0, 10.0, 0.0, kFermo);
        double x = 0.0;
        double y = 0.0;
        s.Motore->VKAgganciaAB(s.Ciclo(), 0, 1, false, x, y, false);
        EXPECT_EQ(s.Agganciato(), kStatoAgganciato) << passate;
        EXPECT_EQ(s.Vista.Zoom_Tractor_Larg.load(), passate == 1 ? 2.0 : 30.0) << passate;
        EXPECT_EQ(pandrel->ricalcoli, passate == 1 ? 1 : 0) << passate;
        EXPECT_EQ(pandrel->automatico, passate == 1 ? 1 : -1) << passate;
    }
}

TEST(Aggancio, AttemptFromAHeadlandCurveIsNoFirstHook)
{
    Scenario s;
    s.ApriLavoro(3, 3);
    s.FileParallele(2, 6.0);
    s.ConLavoro([](TWork& w) { w.Agganciato = kStatoCurva; });
    s.Posizione(6.0, 10.0, 0.0, kAvanti);
    double x = 0.0;
    double y = 0.0;
    s.Motore->VKAgganciaAB(s.Ciclo(), 1, 1, true, x, y, true);
    EXPECT_EQ(s.Agganciato(), kStatoTentativo);
    EXPECT_EQ(s.Punti(), 0u);
}

TEST(ColorePassate, SeedAlarmSchemeThroughTheRealSetter)
{
    struct Semi final : TDspControlloSemiGen {
        bool ThreadAttivo() const override { return true; }
        void AttivaThread() override {}
        void DisattThread() override {}
        bool AllarmeAttivo() const override { return true; }
    };
    ServiziDispositivi d;
    d.DspControlloSemiGen = std::make_shared<Semi>();
    std::int32_t atteso1 = 1;
    std::int32_t atteso2 = 2;
    VKImpostaColorePassata(2, atteso1, atteso2);
    std::int32_t r = 1;
    std::int32_t f = 2;
    GestioneColorePassate(d, 6, VKImpostaColorePassata, r, f);
    EXPECT_EQ(r, atteso1);
    EXPECT_EQ(f, atteso2);
    r = 77;
    f = 88;
    GestioneColorePassate(d, 4, VKImpostaColorePassata, r, f);
    EXPECT_EQ(r, 77);
    EXPECT_EQ(f, 88);
}

// ---- through the computation cycle

TEST(AggancioCiclo, ApproachHoldHookAtTheStatedSecond)
{
    Campo s;
    double n = 0.0;
    // Approach pass 2 from the side, then run along it.
    s.Posizione(9.0, n, 0.0, kAvanti);
    s.PassoCalcoli(5);
    EXPECT_EQ(s.Agganciato(), 0);
    s.Posizione(6.5, n, 0.0, kAvanti);
    s.PassoCalcoli();
    ASSERT_EQ(s.Agganciato(), kStatoTentativo);
    const platform::Tick inizio = s.Orologio.now();
    while (s.Agganciato() == kStatoTentativo && s.Orologio.now() - inizio < 5000) {
        s.Avanza(5);
        n += 0.01;
        s.Posizione(6.5, n, 0.0, kAvanti);
        s.PassoCalcoli();
    }
    EXPECT_EQ(s.Agganciato(), kStatoAgganciato);
    EXPECT_EQ(s.Orologio.now() - inizio, 1005u);
    s.ConLavoro([](TWork& w) {
        EXPECT_EQ(w.StatoAggancio, 0);
        EXPECT_TRUE(w.LastAggancio);
    });
    const auto punti = s.PuntiTraccia();
    ASSERT_FALSE(punti.empty());
    EXPECT_EQ(punti.front().Nota, "PASS_HOOKTRY_AUTO");
    EXPECT_EQ(s.CodiciSuoni(), (std::vector<int>{kSuonoTentativoAggancio, kSuonoAggancio}));
}

TEST(AggancioCiclo, DriveAwayOrTurnDropsTheAttempt)
{
    struct Caso {
        const char* nome;
        double e;
        double gon;
    } casi[] = {{"drive away", 7.1, 0.0}, {"turn", 6.2, 55.0}};
    for (const auto& c : casi) {
        Campo s;
        s.Posizione(6.2, 10.0, 0.0, kAvanti);
        s.PassoCalcoli(100);
        ASSERT_EQ(s.Agganciato(), kStatoTentativo) << c.nome;
        s.Posizione(6.2, 10.5, 0.0, kAvanti);
        s.PassoCalcoli(100);
        EXPECT_EQ(s.Agganciato(), kStatoTentativo) << c.nome;
        s.Posizione(c.e, 11.0, c.gon, kAvanti);
        s.PassoCalcoli(100);
        EXPECT_EQ(s.Agganciato(), 0) << c.nome;
        EXPECT_EQ(s.Punti(), 0u) << c.nome;
        EXPECT_EQ(s.CodiciSuoni(), (std::vector<int>{kSuonoTentativoAggancio, kSuonoSgancio})) << c.nome;
        s.ConLavoro([](TWork& w) { EXPECT_EQ(w.StatoAggancio, -1); });
    }
}

TEST(AggancioCiclo, HookButtonHooksManuallyAndEndsThePass)
{
    Campo s;
    s.Posizione(0.4, 50.0, 0.0, kFermo);
    s.Vista.Buttons.LastPressed.store(kCodicePulsanteAggancio);
    s.PassoCalcoli(5);
    EXPECT_EQ(s.Agganciato(), kStatoAgganciato);
    EXPECT_EQ(s.FilaCorr(), 1);
    s.Vista.Buttons.LastPressed.store(kCodicePulsanteAggancio);
    s.PassoCalcoli(5);
    EXPECT_EQ(s.Agganciato(), 0);
    s.ConLavoro([](TWork& w) {
        EXPECT_EQ(w.LFile[0].Fatta, 1);
        EXPECT_EQ(w.StatoAggancio, -1);
    });
}

TEST(AggancioCiclo, TillerSensorDrivesTheHookOnce)
{
    struct Box final : DispositivoGen {
        bool ThreadAttivo() const override { return true; }
        void AttivaThread() override {}
        void DisattThread() override {}
    };
    struct Fresa final : TIndFresaGen {
        bool ThreadAttivo() const override { return true; }
        void AttivaThread() override {}
        void DisattThread() override {}
        bool AggancioAttivo() const override { return chiuso; }
        bool chiuso = false;
    };
    Campo s;
    auto fresa = std::make_shared<Fresa>();
    s.Dispositivi->IndBoxAttrezzo40Gen = std::make_shared<Box>();
    s.Dispositivi->IndFresaGen = fresa;
    s.PulsAggancio = 0; // the hook button is not used: the box drives
    s.Posizione(6.3, 40.0, 0.0, kAvanti);
    // Driving right on the pass: no automatic attempt while the box drives.
    s.PassoCalcoli(5);
    EXPECT_EQ(s.Agganciato(), 0);
    EXPECT_EQ(s.Vista.Buttons.LastPressed.load(), 0);
    fresa->chiuso = true;
    s.PassoCalcoli(5);
    EXPECT_EQ(s.Vista.Buttons.LastPressed.load(), kCodicePulsanteAggancio);
    EXPECT_EQ(s.Agganciato(), 0);
    s.PassoCalcoli(5);
    EXPECT_EQ(s.Agganciato(), kStatoAgganciato);
    for (int i = 0; i < 20; ++i)
        s.PassoCalcoli(5);
    EXPECT_EQ(s.Agganciato(), kStatoAgganciato);
    EXPECT_EQ(s.Vista.Buttons.LastPressed.load(), 0);
    EXPECT_EQ(conta(s.CodiciSuoni(), kSuonoClick), 1);
    // The sensor opens: the pass ends through the same button.
    fresa->chiuso = false;
    s.PassoCalcoli(5);
    s.PassoCalcoli(5);
    EXPECT_EQ(s.Agganciato(), 0);
    EXPECT_EQ(conta(s.CodiciSuoni(), kSuonoClick), 2);
}

} // namespace
} // namespace velkor
