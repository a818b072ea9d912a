// Straight AB mode: predicted passes, nearest pass, cross-track distance and
// its alarm, section rule, points A and B, pass and job end; a whole job on
// a synthetic RTK track with the hook engine.
// labels: ab

#include "guidance/modo_ab.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "core/bottoni.h"
#include "core/servizi_dispositivi.h"
#include "core/impostazioni.h"
#include "core/program_state.h"
#include "core/valori_derivati.h"
#include "core/view_porta.h"
#include "guidance/barra_offset_ab.h"
#include "guidance/comandi.h"
#include "guidance/crea_sezioni.h"
#include "guidance/support/scenario.h"
#include "platform/clock.h"

namespace velkor {
namespace {

constexpr double kPi = std::numbers::pi;

TFile fila(std::int32_t num, double e1, double n1, double e2, double n2, std::uint8_t fatta = 0)
{
    TFile f;
    f.Num = num;
    f.PT1.Est = e1;
    f.PT1.Nord = n1;
    f.PT2.Est = e2;
    f.PT2.Nord = n2;
    f.Fatta = fatta;
    return f;
}

// A world for the mode: job, receiver, view, settings, and what it asked
// of sounds and the job saver.
struct Banco {
    platform::FakeClock clock{1'000'000};
    ProgramState programma;
    TViewPorta vista;
    LavoroCorrente lavoro;
    GnssState gnss;
    Impostazioni imp;
    ValoriDerivati derivati;
    SezioniPubblicate sezioni;
    TVkMainButtons barra{vista};
    std::vector<int> suoni;
    std::vector<RichiestaSalvataggio> salvataggi;
    std::unique_ptr<MotoreAggancio> motore;
    std::unique_ptr<MotoreAggancioAB> aggancio;
    std::shared_ptr<ModoAB> modo;
    GnssSnapshot snap;

    explicit Banco(bool conMotore = false)
    {
        barra.SetSuonoClick([](int) {});
        ContestoAB c;
        c.Lavoro = &lavoro;
        c.Vista = &vista;
        c.Programma = &programma;
        c.Imp = &imp;
        c.Derivati = &derivati;
        c.Gnss = &gnss;
        c.Orologio = &clock;
        c.Barra = &barra;
        c.SezioniLive = &sezioni;
        c.Suona = [this](int s) { suoni.push_back(s); };
        c.Salva = [this](const RichiestaSalvataggio& r) { salvataggi.push_back(r); };
        c.Traduci = [](std::string_view s) { return std::string(s); };
        if (conMotore) {
            motore = std::make_unique<MotoreAggancio>(MotoreAggancio::Dipendenze{
                lavoro, programma.LastSoundTimeHook, [this](int s) { suoni.push_back(s); }, &vista, {}});
            aggancio = AggancioABDa(*motore, lavoro, [](platform::Tick) { return CicloAggancio{}; });
            c.Aggancio = aggancio.get();
        }
        modo = std::make_shared<ModoAB>(c);
        if (motore)
            CollegaMotoreAggancio(*motore, *modo);
    }

    void apri(double largMax = 6.0, int fase = 0)
    {
        auto w = std::make_shared<TWork>();
        w->Modalita = 1;
        w->Fase = fase;
        w->Campitor.LargMax = largMax;
        w->Campitor.LargSezStr = "";
        lavoro.Sostituisci(w);
    }
    // Heading in gon (0 north, 100 east).
    void posizione(double E, double N, double gon, std::uint8_t moto = kMoveAvanti)
    {
        gnss.Scrivi([&](GnssRecords& r) {
            TStatoGPS& s = r.Strumento.StatoGPS;
            s.EstLav = s.EstGPSCentro = E;
            s.NordLav = s.NordGPSCentro = N;
            s.Direz = gon;
            s.Speed = 6.0;
            s.SetMoveStatus(moto);
        });
    }
    void passo()
    {
        snap = gnss.Snapshot();
        CicloCalcoli c;
        c.Adesso = clock.now();
        c.Gnss = &snap;
        c.Lavoro = &lavoro;
        modo->Passo(c);
    }
    template <class F>
    auto leggi(F&& f)
    {
        auto l = lavoro.Leggi();
        return f(*l);
    }
    // Points A at (0, 1) and B at (0, 101) recorded driving north (the
    // plane origin itself counts as no position).
    void registraAB()
    {
        posizione(0, 1, 0);
        modo->VKModPtABIniziaAB(false);
        clock.advance(kAttesaPuntoA);
        passo();
        for (int k = 1; k <= 10; ++k) {
            posizione(0, 1 + 10.0 * k, 0);
            clock.advance(2100);
            passo();
        }
        ASSERT_TRUE(modo->VKModPtABCompletaAB(false));
    }
    std::vector<std::int32_t> numeri()
    {
        return leggi([](const TWork& w) {
            std::vector<std::int32_t> v;
            for (const TFile& f : w.LFile)
                v.push_back(f.Num);
            return v;
        });
    }
    double estDi(std::int32_t num)
    {
        return leggi([num](const TWork& w) {
            const int i = VKModPtABTrovaIndiceFila(w, num);
            return i < 0 ? std::numeric_limits<double>::quiet_NaN() : w.LFile[static_cast<std::size_t>(i)].PT1.Est;
        });
    }
};

TEST(ModoAB, PointBLaysThirtyPassesEachSideAndAPassEndAddsOnlyTheNextOne)
{
    Banco b;
    b.apri(6.0);
    b.registraAB();
    std::vector<std::int32_t> attesi;
    for (int k = -30; k <= -1; ++k)
        attesi.push_back(k);
    attesi.push_back(kFilaRiferimento);
    for (int k = 1; k <= 30; ++k)
        attesi.push_back(k);
    EXPECT_EQ(b.numeri(), attesi);
    // A-B runs north, so the right side is east.
    EXPECT_DOUBLE_EQ(b.estDi(1), 6.0);
    EXPECT_DOUBLE_EQ(b.estDi(30), 180.0);
    EXPECT_DOUBLE_EQ(b.estDi(-1), -6.0);
    b.leggi([](const TWork& w) {
        EXPECT_EQ(w.Fase, 2);
        EXPECT_EQ(w.FileFatte, 1);
        EXPECT_EQ(w.LFile[30].Fatta, 1);
        return 0;
    });

    b.lavoro.Scrivi()->FilaCorr = 1;
    b.lavoro.Scrivi()->Agganciato = 100;
    b.posizione(6.0, 80.0, 0);
    b.modo->VKModPtABTerminaFila();
    attesi.push_back(31);
    EXPECT_EQ(b.numeri(), attesi);
    b.leggi([](const TWork& w) {
        EXPECT_EQ(w.FilaUltimaFinita, 1);
        EXPECT_EQ(w.Agganciato, 0);
        EXPECT_EQ(w.FileFatte, 2);
        const TFile& f = w.LFile[static_cast<std::size_t>(VKModPtABTrovaIndiceFila(w, 1))];
        EXPECT_EQ(f.Fatta, 1);
        EXPECT_NEAR(f.Last.Nord, 80.0, 1e-9);
        return 0;
    });
    ASSERT_FALSE(b.salvataggi.empty());
    EXPECT_TRUE(b.salvataggi.back().CopiaSuBuffer);
}

TEST(ModoAB, PassEndDuringAnAttemptDropsTheAttemptNote)
{
    Banco b;
    b.apri(6.0);
    b.registraAB();
    {
        auto w = b.lavoro.Scrivi();
        w->FilaCorr = 1;
        w->Agganciato = 5;
        w->NotaDefaultPuntiSalvati = "PASS_HOOKTRY_AUTO";
    }
    b.posizione(6.0, 80.0, 0);
    b.modo->VKModPtABTerminaFila();
    b.leggi([](const TWork& w) {
        EXPECT_EQ(w.Agganciato, 0);
        EXPECT_TRUE(w.NotaDefaultPuntiSalvati.empty());
        return 0;
    });
}

TEST(ModoAB, LeftFirstPassRuleOnACentreSectionBoom)
{
    TWork w;
    w.Campitor.LargMax = 6.0;
    w.Campitor.LargSezStr = "F2.0#1.0";
    w.Campitor.SezPrimaPass = "<LEFT>";
    w.ModPtA.Nord = 0;
    w.ModPtB.Nord = 100;
    const RegolaPrimaPassata r = CalcolaRegolaPrimaPassata(w.Campitor);
    EXPECT_DOUBLE_EQ(r.LargSezC, 2.0);
    TFile rif = CreaFilaAB(w.Campitor, kFilaRiferimento, 1, 0, 0, 0, 100);
    ApplicaRegolaPrimaPassata(r, rif);
    EXPECT_DOUBLE_EQ(rif.DistDx, 2.0);
    w.LFile.push_back(rif);
    VKModPtABCreaFileNuove(w, 2);
    EXPECT_DOUBLE_EQ(w.LFile[static_cast<std::size_t>(VKModPtABTrovaIndiceFila(w, 1))].PT1.Est, 5.0);
    EXPECT_DOUBLE_EQ(w.LFile[static_cast<std::size_t>(VKModPtABTrovaIndiceFila(w, 2))].PT1.Est, 11.0);
    EXPECT_DOUBLE_EQ(w.LFile[static_cast<std::size_t>(VKModPtABTrovaIndiceFila(w, -1))].PT1.Est, -6.0);
}

TEST(ModoAB, LockedOffsetSpacingIsKeptByNewPasses)
{
    TWork w;
    w.Campitor.LargMax = 6.0;
    w.ModPtB.Nord = 100;
    w.OffSetBlock = true;
    w.OffSetDist = -4.5;
    w.LFile.push_back(fila(kFilaRiferimento, 0, 0, 0, 100, 1));
    VKModPtABCreaFileNuove(w, 1);
    EXPECT_DOUBLE_EQ(w.LFile.front().PT1.Est, -4.5);
    EXPECT_DOUBLE_EQ(w.LFile.back().PT1.Est, 4.5);
}

TEST(ModoAB, NearestPassTieKeepsTheEarlierAndMidpointGivesTheSecondEnd)
{
    const std::vector<TFile> p{fila(-1, -3, 0, -3, 100), fila(1, 3, 0, 3, 100)};
    int ind = -1, p1op2 = 0;
    EXPECT_DOUBLE_EQ(VKModPtABFilaVicina(p, 0, 50, false, false, ind, p1op2), 3.0);
    EXPECT_EQ(ind, 0);
    EXPECT_EQ(p1op2, 2); // exactly midway between the ends
    VKModPtABFilaVicina(p, 0, 49, false, false, ind, p1op2);
    EXPECT_EQ(p1op2, 1);

    // Done passes are skipped on request; nothing left gives -1.
    const std::vector<TFile> fatte{fila(1, 3, 0, 3, 100, 1)};
    EXPECT_DOUBLE_EQ(VKModPtABFilaVicina(fatte, 0, 50, true, false, ind, p1op2), -1.0);
    EXPECT_EQ(ind, -1);
    // An imported drawing measures to the segment, not the line.
    const std::vector<TFile> corta{fila(1, 0, 0, 0, 10)};
    EXPECT_DOUBLE_EQ(VKModPtABFilaVicina(corta, 0, 20, false, true, ind, p1op2), 10.0);
    EXPECT_DOUBLE_EQ(VKModPtABFilaVicina(corta, 0, 20, false, false, ind, p1op2), 0.0);
}

TEST(ModoAB, NearestPassWithSide)
{
    const std::vector<TFile> p{fila(1, 0, 0, 0, 100)}; // runs north
    int ind = -1, lato = 9;
    VKModPtABFilaVicina2(p, 2, 50, 0.01, false, false, ind, lato);
    EXPECT_EQ(lato, 1); // east is the right of a northward pass
    VKModPtABFilaVicina2(p, -2, 50, 0.01, false, false, ind, lato);
    EXPECT_EQ(lato, -1);
    VKModPtABFilaVicina2(p, 0.005, 50, 0.01, false, false, ind, lato);
    EXPECT_EQ(lato, 0);
}

TEST(ModoAB, NewPassNumbers)
{
    const std::vector<TFile> p{fila(-2, 0, 0, 0, 1, 1), fila(kFilaRiferimento, 0, 0, 0, 1, 1), fila(3, 0, 0, 0, 1)};
    EXPECT_EQ(VKModPtABTRovaNuovoNomeFila(p, true, false), 4);
    EXPECT_EQ(VKModPtABTRovaNuovoNomeFila(p, false, false), -3);
    EXPECT_EQ(VKModPtABTRovaNuovoNomeFila(p, false, true), -1);
    EXPECT_EQ(VKModPtABTRovaNuovoNomeFila({}, true, false), 1);
}

TEST(ModoAB, CrossTrackSignTable)
{
    struct Caso {
        double y;     // machine north of (+) or south of (-) the line
        double dir;   // heading, radians
        bool inverso; // pass drawn from east to west
        bool retro;
        double atteso;
    };
    const Caso casi[] = {
        {+2, 0.0, false, false, +2},  // heading east, line on the right
        {-2, 0.0, false, false, -2},  // line on the left
        {+2, kPi, false, false, -2},  // heading west
        {-2, kPi, false, false, +2},
        {+2, 0.0, true, false, +2},   // the pass direction does not matter
        {+2, 0.0, false, true, -2},   // reverse inverts
        {-2, kPi, false, true, -2},
        {0, 0.0, false, false, 0},
    };
    for (const Caso& c : casi) {
        const TFile f = c.inverso ? fila(1, 100, 0, 0, 0) : fila(1, 0, 0, 100, 0);
        EXPECT_NEAR(DistanzaTrasversaleAB(f, 50, c.y, c.dir, 0.0, c.retro), c.atteso, 1e-9)
            << c.y << " " << c.dir << " " << c.inverso << " " << c.retro;
    }
    // The steering point lies 3 m ahead of the centre (50, -3) heading
    // north-east: at y = -3 + 3 sin 45, below the line, which is now on the
    // machine's left.
    const double atteso = 3.0 - 3.0 * std::sin(kPi / 4);
    EXPECT_NEAR(DistanzaTrasversaleAB(fila(1, 0, 0, 100, 0), 50, -3, kPi / 4, 3.0, false), -atteso, 1e-9);
}

TEST(ModoAB, OffLineAlarmThresholdsAndSpacing)
{
    const platform::Tick t = 100000;
    struct Caso {
        double d;
        platform::Tick ultimo;
        std::optional<int> atteso;
    };
    const Caso casi[] = {
        {0.5, 0, std::nullopt}, {-0.5, 0, std::nullopt}, {0.51, 0, 500}, {1.0, 0, 500},
        {-1.0, 0, 500},         {1.01, 0, 501},          {-3.0, 0, 501}, {0.8, t - 2000, std::nullopt},
        {0.8, t - 2001, 500},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(SuonoFuoriLinea(c.d, t, c.ultimo), c.atteso) << c.d << " " << c.ultimo;
}

TEST(ModoAB, OverlapRules)
{
    // SetOverlap, mean, minimum, maximum -> over worked ground.
    struct Caso {
        int set;
        bool med, min, max, atteso;
    };
    const Caso casi[] = {
        {1, true, true, true, true},    {1, true, true, false, false}, {1, false, true, true, false},
        {-1, false, false, true, true}, {-1, false, false, false, false}, {0, true, false, false, true},
        {0, false, true, true, false},  {7, false, true, true, false},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(SezioneSuLavorato(c.set, c.med, c.min, c.max), c.atteso) << c.set << c.med << c.min << c.max;
}

TEST(ModoAB, PointARefusedWithoutPositionAndBRefusedTooCloseOrTooShort)
{
    Banco b;
    b.apri();
    b.posizione(0, 0, 0);
    b.modo->VKModPtABIniziaAB(false);
    EXPECT_EQ(b.suoni, std::vector<int>{200});
    EXPECT_EQ(b.leggi([](const TWork& w) { return w.Fase; }), 0);
    EXPECT_FALSE(b.modo->AttesaInCorso());

    b.posizione(10, 10, 0);
    b.modo->VKModPtABIniziaAB(false);
    EXPECT_EQ(b.leggi([](const TWork& w) { return w.Fase; }), 1);
    // B during the wait for A is refused: A is not there yet.
    EXPECT_FALSE(b.modo->VKModPtABCompletaAB(false));
    b.clock.advance(kAttesaPuntoA);
    b.passo();
    EXPECT_DOUBLE_EQ(b.leggi([](const TWork& w) { return w.ModPtA.Est; }), 10.0);

    b.posizione(10, 11.9, 0);
    EXPECT_FALSE(b.modo->VKModPtABCompletaAB(false)); // 1.9 m from A
    b.posizione(10, 30, 0);
    const std::size_t punti = b.leggi([](const TWork& w) { return w.LPunti.size(); });
    ASSERT_LT(punti, 3u);
    EXPECT_FALSE(b.modo->VKModPtABCompletaAB(false)); // too few points
    EXPECT_EQ(b.leggi([](const TWork& w) { return w.Fase; }), 1);
    EXPECT_TRUE(b.leggi([](const TWork& w) { return w.LFile.empty(); }));
}

TEST(ModoAB, PointAWaitsOnTheCycleClockNotBySleeping)
{
    Banco b;
    b.apri();
    b.posizione(5, 5, 0);
    const platform::Tick prima = b.clock.now();
    b.modo->VKModPtABIniziaAB(false);
    EXPECT_EQ(b.clock.now(), prima); // nothing slept
    b.clock.advance(kAttesaPuntoA - 1);
    b.passo();
    EXPECT_TRUE(b.modo->AttesaInCorso());
    EXPECT_EQ(b.leggi([](const TWork& w) { return w.Agganciato; }), 0);
    b.clock.advance(1);
    b.passo();
    EXPECT_FALSE(b.modo->AttesaInCorso());
    b.leggi([](const TWork& w) {
        EXPECT_DOUBLE_EQ(w.ModPtA.Nord, 5.0);
        EXPECT_EQ(w.Agganciato, 100);
        return 0;
    });
    EXPECT_EQ(b.barra.Code(), "STRAIGHTAB_AB_END");
}

TEST(ModoAB, StartAndQuestionBarAndResumedJob)
{
    Banco b;
    b.apri(6.0, 5);
    b.modo->VKModPtABInitFase0(false);
    b.leggi([](const TWork& w) {
        EXPECT_EQ(w.Fase, 0);
        EXPECT_EQ(w.FilaCorr, kFilaRiferimento);
        EXPECT_TRUE(w.IsWorking);
        return 0;
    });
    EXPECT_EQ(b.vista.Zoom_Type.load(), ZT_Job);
    TBarraDomanda q = b.barra.Copia();
    EXPECT_EQ(q.Code, "STRAIGHTAB_AB_START");
    EXPECT_EQ(q.Title, "StrMoveToStartingPointA");
    ASSERT_EQ(q.Btns.size(), 3u);
    struct Atteso {
        std::int32_t code;
        std::uint8_t stato;
        std::uint32_t colore;
        std::int32_t perc;
    };
    const Atteso inizio[] = {{11, 3, 0x00FF00, 40}, {12, 1, 0x808080, 40}, {13, 1, 0x808080, 20}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(q.Btns[i].Code, inizio[i].code);
        EXPECT_EQ(q.Btns[i].Status, inizio[i].stato);
        EXPECT_EQ(q.Btns[i].ColorBtn, inizio[i].colore);
        EXPECT_EQ(q.Btns[i].PercDim, inizio[i].perc);
    }
    b.lavoro.Scrivi()->Fase = 1;
    b.modo->VKModAB_BtSelezAB();
    q = b.barra.Copia();
    EXPECT_EQ(q.Code, "STRAIGHTAB_AB_END");
    const Atteso fine[] = {{11, 2, 0x008000, 40}, {12, 3, 0x00FF00, 40}, {13, 3, 0x00FF00, 20}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(q.Btns[i].Code, fine[i].code);
        EXPECT_EQ(q.Btns[i].Status, fine[i].stato);
        EXPECT_EQ(q.Btns[i].ColorBtn, fine[i].colore);
    }

    // A reopened job in phase 2 keeps its points and passes.
    Banco r;
    r.apri(6.0, 2);
    {
        auto w = r.lavoro.Scrivi();
        w->ModPtA.Nord = 1;
        w->ModPtB.Nord = 101;
        w->LFile.push_back(fila(kFilaRiferimento, 0, 1, 0, 101, 1));
    }
    r.posizione(50, 50, 0);
    r.modo->VKModPtABIniziaAB(true);
    r.clock.advance(kAttesaPuntoA);
    r.passo();
    EXPECT_DOUBLE_EQ(r.leggi([](const TWork& w) { return w.ModPtA.Nord; }), 1.0);
    r.lavoro.Scrivi()->Fase = 2;
    EXPECT_TRUE(r.modo->VKModPtABCompletaAB(true));
    EXPECT_EQ(r.numeri(), std::vector<std::int32_t>{kFilaRiferimento});
    EXPECT_DOUBLE_EQ(r.leggi([](const TWork& w) { return w.ModPtB.Nord; }), 101.0);
}

TEST(ModoAB, MissingCurrentPassPublishesNoGuidance)
{
    Banco b;
    b.apri(6.0, 2);
    {
        auto w = b.lavoro.Scrivi();
        w->LFile.push_back(fila(1, 0, 0, 0, 100));
        w->FilaCorr = 1;
        w->Agganciato = 100;
        w->SubFase = 1;
    }
    b.vista.CambiaDisposizione([](TDisposizionePannelli& d) { d.Led = true; });
    b.posizione(1.5, 50, 0);
    b.passo();
    EXPECT_NEAR(b.programma.DistBarLed.load(), -1.5, 1e-9);

    b.lavoro.Scrivi()->FilaCorr = 7; // the pass is gone
    b.posizione(1.0, 60, 0);
    b.passo();
    EXPECT_TRUE(std::isnan(b.programma.DistBarLed.load()));
    EXPECT_FALSE(b.vista.Disposizione().Led);
}

TEST(ModoAB, JobEndFinishesOnTheCycleClock)
{
    Banco b;
    b.apri(6.0, 2);
    b.modo->VKModPtABTerminaLavoro();
    b.leggi([](const TWork& w) {
        EXPECT_EQ(w.Fase, 3);
        EXPECT_FALSE(w.IsWorking);
        return 0;
    });
    EXPECT_TRUE(b.salvataggi.empty());
    b.posizione(0, 0, 0, kMoveFermo);
    b.clock.advance(kAttesaFineLavoro);
    b.passo();
    ASSERT_EQ(b.salvataggi.size(), 1u);
    EXPECT_TRUE(b.salvataggi[0].CopiaSuBuffer);
    ASSERT_FALSE(b.suoni.empty());
    EXPECT_EQ(b.suoni.back(), 301);
}

// The section controller as the section rule sees it.
struct ControllerProva final : ServiziSezioni {
    bool daScheda = false;
    int chiusa = 0; // the box reports this section closed
    std::vector<std::pair<int, bool>> forzature;
    bool ThreadAttivo() const override { return daScheda; }
    bool SezioniDaScheda() const override { return daScheda; }
    bool SezioneAperta(int n) const override { return n != chiusa; }
    bool SezioneChiusaForzata(int) const override { return false; }
    void ApriChiudiSezione(int, int) override {}
    void ApriChiudiSezioni(bool) override {}
    void ForzaChiusuraSezione(int n, bool f) override { forzature.emplace_back(n, f); }
    void ForzaChiusuraSezioni(bool) override {}
    bool DosTestGeneral() const override { return false; }
    bool DosTestProporz() const override { return false; }
    void InvertiSezioneGenerale() override {}
    void ApriSezioneProporzionale(int) override {}
    bool ModUgelli() const override { return false; }
    std::int32_t SezioneColore(int) const override { return kColoreSezioneVerde; }
};

// Pass 1 (x = 0) worked 6 m wide up to y = 60; the machine hooked to pass 2
// (x = 6) heading north with a boom of six 1 m sections.
struct BancoSezioni {
    Banco b;
    ControllerProva controller;
    std::unique_ptr<ModoAB> modo;

    explicit BancoSezioni(const char* larghezze = "1.00#1.00#1.00")
    {
        ContestoAB c = b.modo->Contesto();
        c.Sezioni = &controller;
        modo = std::make_unique<ModoAB>(c);
        auto w = std::make_shared<TWork>();
        w->Modalita = 1;
        w->Fase = 2;
        w->SubFase = 1;
        w->Campitor.LargMax = 6.0;
        w->Campitor.LargSezStr = larghezze;
        w->Campitor.SezAttiveStr = "<ALL>";
        ToolExtensionCalc(w->Campitor);
        w->LFile.push_back(CreaFilaAB(w->Campitor, 1, 1, 0, 0, 0, 100));
        w->LFile.push_back(CreaFilaAB(w->Campitor, 2, 0, 6, 0, 6, 100));
        for (int k = 0; k <= 60; ++k) {
            TPunti p;
            p.Nord = k;
            p.Fila = 1;
            p.Fase = 2;
            p.LargAttStr = "-3.000;3.000";
            w->LPunti.push_back(p);
        }
        w->FilaCorr = 2;
        w->Agganciato = 100;
        b.sezioni.Pubblica(TSezioni::Da(w->Campitor));
        b.lavoro.Sostituisci(w);
    }
    std::string attiveDopo(double x)
    {
        b.posizione(x, 30, 0);
        modo->VKModPtAb_IsSectionsActive(b.gnss.Snapshot());
        return b.sezioni.Leggi()->SezAttiveStr;
    }
    static bool contiene(const std::string& attive, const std::string& codice)
    {
        return ("#" + attive + "#").find("#" + codice + "#") != std::string::npos;
    }
};

TEST(ModoABSezioni, SectionsOverWorkedGroundCloseByTheOverlapRule)
{
    struct Caso {
        double x;
        int setOverlap;
        std::vector<std::string> spente;
    };
    // At x = 4.4: L2 wholly over pass 1's strip, L1 with its outer end off
    // it, L0 beside it. At x = 3.9 L0's inner end reaches the strip.
    const Caso casi[] = {
        {4.4, 0, {"L2", "L1"}},
        {4.4, 1, {"L2"}},
        {4.4, -1, {"L2", "L1"}},
        {3.9, -1, {"L2", "L1", "L0"}},
        {3.9, 0, {"L2", "L1"}},
        {9.0, 0, {}},
    };
    for (const Caso& c : casi) {
        BancoSezioni s;
        s.b.imp.SetOverlap.store(c.setOverlap);
        const std::string attive = s.attiveDopo(c.x);
        for (const char* codice : {"L2", "L1", "L0", "R0", "R1", "R2"}) {
            const bool spenta = std::find(c.spente.begin(), c.spente.end(), codice) != c.spente.end();
            EXPECT_EQ(BancoSezioni::contiene(attive, codice), !spenta)
                << "x " << c.x << " overlap " << c.setOverlap << " " << codice << " in " << attive;
        }
        // The box is told to force closed exactly the sections over worked
        // ground (the machine is hooked).
        ASSERT_EQ(s.controller.forzature.size(), 6u);
        for (const auto& [n, forza] : s.controller.forzature)
            EXPECT_EQ(forza, n <= static_cast<int>(c.spente.size())) << n;
    }
}

TEST(ModoABSezioni, PassOverlapBoxAndToolWithoutSections)
{
    {
        BancoSezioni s;
        s.b.imp.PassOverlap.store(true);
        const std::string attive = s.attiveDopo(4.4);
        EXPECT_TRUE(BancoSezioni::contiene(attive, "L2")) << attive;
        for (const auto& [n, forza] : s.controller.forzature)
            EXPECT_FALSE(forza) << n;
    }
    {
        // A box that reports section 6 (R2) closed switches it off here.
        BancoSezioni s;
        s.controller.daScheda = true;
        s.controller.chiusa = 6;
        const std::string attive = s.attiveDopo(9.0);
        EXPECT_FALSE(BancoSezioni::contiene(attive, "R2")) << attive;
        EXPECT_TRUE(BancoSezioni::contiene(attive, "R1")) << attive;
    }
    {
        // Not hooked: every section is held closed at the box.
        BancoSezioni s;
        s.b.lavoro.Scrivi()->Agganciato = 0;
        s.attiveDopo(9.0);
        for (const auto& [n, forza] : s.controller.forzature)
            EXPECT_TRUE(forza) << n;
    }
    {
        BancoSezioni s("6.00");
        s.b.sezioni.Modifica([](TSezioni& t) { t.SezAttiveStr = ""; });
        EXPECT_FALSE(s.attiveDopo(4.4).empty());
        EXPECT_TRUE(s.controller.forzature.empty());
    }
}

struct SeminatriceProva final : TDspPandrelGen {
    std::vector<std::string> log;
    std::int32_t automatico = 1;
    bool ThreadAttivo() const override { return true; }
    void AttivaThread() override {}
    void DisattThread() override {}
    std::int32_t Automatico() const override { return automatico; }
    void ImpostaAutomatico(std::int32_t v) override { automatico = v; }
    std::int32_t DefaultIntervalRecord() const override { return 0; }
    void NuovoProgetto() override { log.push_back("NuovoProgetto"); }
    void CreaFile() override { log.push_back("CreaFile"); }
    void DisegnaProgetto() override { log.push_back("DisegnaProgetto"); }
    void RicalcolaLarghezzaSezione() override {}
    void RicalcolaFile(bool) override {}
};

TEST(ModoAB, TrialPlotSeederLaysItsOwnPasses)
{
    Banco b;
    auto seminatrice = std::make_shared<SeminatriceProva>();
    auto dispositivi = std::make_shared<ServiziDispositivi>();
    dispositivi->DspPandrelGen = seminatrice;
    ContestoAB c = b.modo->Contesto();
    c.Dispositivi = dispositivi;
    b.modo = std::make_shared<ModoAB>(c);
    b.apri();
    b.registraAB();
    EXPECT_EQ(b.numeri(), std::vector<std::int32_t>{kFilaRiferimento}); // no predicted passes
    EXPECT_EQ(seminatrice->log, (std::vector<std::string>{"NuovoProgetto", "DisegnaProgetto"}));
    EXPECT_EQ(b.leggi([](const TWork& w) { return w.LPunti.size(); }), 0u);
    b.lavoro.Scrivi()->Agganciato = 100;
    b.modo->VKModPtABTerminaFila();
    EXPECT_EQ(seminatrice->automatico, -1);
    EXPECT_EQ(b.numeri().size(), 1u);
}

// A whole job: A and B, parallel passes 6 m apart, the hook engine hooks
// pass 1 while driving it, the light bar shows the signed distance, the pass
// ends, the passes are shifted through the machine's position, the job ends.
TEST(ModoABScenario, RecordHookShiftAndEnd)
{
    Banco b(true);
    b.apri(6.0);
    b.registraAB();
    b.passo(); // sub-phase 1
    b.leggi([](const TWork& w) {
        EXPECT_EQ(w.SubFase, 1);
        return 0;
    });

    // Driving pass 1 southwards, 0.3 m east of it.
    for (int k = 0; k < 8; ++k) {
        b.posizione(6.3, 95.0 - 2.0 * k, 200);
        b.clock.advance(500);
        b.passo();
    }
    b.leggi([](const TWork& w) {
        EXPECT_EQ(w.Agganciato, 100);
        EXPECT_EQ(w.FilaCorr, 1);
        return 0;
    });
    // Heading south, the pass line (west of the machine) lies on its right.
    EXPECT_NEAR(b.programma.DistBarLed.load(), 0.3, 1e-9);
    EXPECT_TRUE(b.vista.Disposizione().Led);

    // Known offsets on the same pass.
    const double offsets[] = {-0.8, 0.0, 1.2};
    for (double dx : offsets) {
        b.posizione(6.0 + dx, 70, 200);
        b.clock.advance(100);
        b.passo();
        EXPECT_NEAR(b.programma.DistBarLed.load(), dx, 1e-9) << dx;
    }

    b.posizione(6.0, 40, 200);
    b.modo->TerminaFila();
    b.leggi([](const TWork& w) {
        EXPECT_EQ(w.Agganciato, 0);
        EXPECT_EQ(w.FilaUltimaFinita, 1);
        EXPECT_EQ(w.LFile.size(), 62u);
        return 0;
    });

    // The offset bar opened 2 m east of pass 1, applied with the lock off.
    {
        auto w = b.lavoro.Scrivi();
        ASSERT_TRUE(ApriOffsetAB(*w, 8.0, 50.0, -kPi / 2));
        EXPECT_EQ(w->OffSetPass, 1);
        EXPECT_NEAR(w->OffSetVal, 2.0, 1e-9);
        ParametriOffsetAB p;
        p.OffSetLarg = 6.0;
        p.NFilePredette = 2;
        p.PrecPtDistMin = 0.01;
        EXPECT_EQ(VKModPtABRicalcolaFile(*w, false, p, nullptr), EsitoOffsetAB::Fatto);
        std::vector<double> est;
        for (const TFile& f : w->LFile)
            est.push_back(f.PT1.Est);
        EXPECT_EQ(est, (std::vector<double>{-4.0, 0.0, 2.0, 6.0, 8.0, 14.0, 20.0}));
    }

    b.modo->VKModPtABTerminaLavoro();
    b.clock.advance(kAttesaFineLavoro);
    b.passo();
    EXPECT_EQ(b.leggi([](const TWork& w) { return w.Fase; }), 3);
    EXPECT_EQ(b.suoni.back(), 301);
}

// The same job on the scenario world: the computation cycle runs the mode
// as mode 1, the hook engine hooks and unhooks, the command table takes the
// point buttons and the job end, every sound goes through VKSuona.
TEST(ModoABScenario, ComputationCycleOnTheScenarioWorld)
{
    test::Scenario s;
    s.ApriLavoro(1, 0);
    s.ConLavoro([](TWork& w) { w.Campitor.LargMax = 6.0; });
    Impostazioni imp;
    SezioniPubblicate sezioni;
    TVkMainButtons barra(s.Vista);
    barra.SetSuonoClick([](int) {});
    std::vector<RichiestaSalvataggio> salvataggi;
    auto aggancio = AggancioABDa(*s.Motore, s.Lavoro, [&s](platform::Tick) { return s.Ciclo().C; });
    ContestoAB c;
    c.Lavoro = &s.Lavoro;
    c.Vista = &s.Vista;
    c.Programma = &s.Programma;
    c.Imp = &imp;
    c.Gnss = &s.Gnss;
    c.Orologio = &s.Orologio;
    c.Barra = &barra;
    c.SezioniLive = &sezioni;
    c.Aggancio = aggancio.get();
    c.Dispositivi = s.Dispositivi;
    c.Salva = [&salvataggi](const RichiestaSalvataggio& r) { salvataggi.push_back(r); };
    c.Traduci = [](std::string_view t) { return std::string(t); };
    c.Registrazione = [&s](const GnssSnapshot&, platform::Tick t) {
        ContestoRegistrazione r = s.Registrazione;
        r.Adesso = t;
        return r;
    };
    auto modo = RegistraModoAB(s.Modi(), c);
    CollegaMotoreAggancio(*s.Motore, *modo);
    DipendenzeComandi d;
    d.Lavoro = &s.Lavoro;
    d.Vista = &s.Vista;
    d.Programma = &s.Programma;
    d.Imp = &imp;
    d.Gnss = &s.Gnss;
    d.Barra = &barra;
    d.Modi = &s.Modi();
    d.Rettilineo = modo.get();
    d.AggancioManuale = [&s] { s.Calcoli().AggancioManuale(); };
    d.TerminaFila = [&s] { s.Calcoli().TerminaFila(); };
    Comandi comandi(d);
    const auto premi = [&](std::int32_t codice) {
        CicloCalcoli cc;
        cc.Adesso = s.Orologio.now();
        comandi.Esegui(InsiemeBottoni::Buttons, codice, cc);
    };

    // The question bar asks for A; A at (0, 1), then the drive north to B.
    s.Posizione(0, 1, 0, test::kAvanti);
    s.PassoCalcoli(100);
    EXPECT_EQ(barra.Code(), "STRAIGHTAB_AB_START");
    premi(11);
    s.PassoCalcoli(kAttesaPuntoA);
    s.PassoCalcoli(100);
    EXPECT_EQ(s.Agganciato(), 100); // the drive from A to B is recorded
    for (int k = 1; k <= 50; ++k) {
        s.Posizione(0, 1 + 2.0 * k, 0, test::kAvanti);
        s.PassoCalcoli(200);
    }
    EXPECT_GT(s.Punti(), 3u);
    premi(12);
    s.ConLavoro([](TWork& w) {
        EXPECT_EQ(w.Fase, 2);
        EXPECT_EQ(w.LFile.size(), 61u);
        EXPECT_DOUBLE_EQ(w.ModPtB.Nord, 101.0);
    });

    // Nearest pass and distance at known places between the passes.
    struct Caso {
        double x;
        std::int32_t fila;
        double distanza;
    };
    const Caso casi[] = {{2.0, kFilaRiferimento, 2.0}, {4.0, 1, 2.0}, {3.0, kFilaRiferimento, 3.0},
                         {-7.0, -1, 1.0},             {179.5, 30, 0.5}, {500.0, 30, 320.0}};
    for (const Caso& k : casi) {
        s.ConLavoro([&k](TWork& w) {
            int ind = -1, p1op2 = 0;
            const double d = VKModPtABFilaVicina(w.LFile, k.x, 50, false, false, ind, p1op2);
            ASSERT_GE(ind, 0);
            EXPECT_EQ(w.LFile[static_cast<std::size_t>(ind)].Num, k.fila) << k.x;
            EXPECT_NEAR(d, k.distanza, 1e-9) << k.x;
        });
    }

    // Pass 2 (x = 12) driven north 0.4 m east of its line: hooked, the line
    // on the machine's left.
    for (int k = 0; k < 30; ++k) {
        s.Posizione(12.4, 5.0 + 2.0 * k, 0, test::kAvanti);
        s.PassoCalcoli(200);
    }
    EXPECT_EQ(s.Agganciato(), 100);
    EXPECT_EQ(s.FilaCorr(), 2);
    EXPECT_NEAR(s.Programma.DistBarLed.load(), -0.4, 1e-9);

    // Turning away ends the pass: pass 2 done, and thirty open passes kept
    // beyond it (31 and 32 new).
    s.DimenticaSuoni();
    s.Posizione(14, 66, 100, test::kAvanti);
    s.PassoCalcoli(200);
    EXPECT_EQ(s.Agganciato(), 0);
    s.ConLavoro([](TWork& w) {
        EXPECT_EQ(w.FilaUltimaFinita, 2);
        EXPECT_EQ(w.LFile.size(), 63u);
        EXPECT_EQ(w.LFile.back().Num, 32);
    });
    const std::vector<int> suoni = s.CodiciSuoni();
    EXPECT_NE(std::find(suoni.begin(), suoni.end(), 403), suoni.end());
    ASSERT_FALSE(salvataggi.empty());

    // Job end from the command table, finished by the cycle.
    s.DimenticaSuoni();
    premi(402);
    s.PassoCalcoli(kAttesaFineLavoro);
    s.PassoCalcoli(0);
    EXPECT_EQ(s.CodiciSuoni().back(), 301);
    s.ConLavoro([](TWork& w) { EXPECT_EQ(w.Fase, 3); });
}

} // namespace
} // namespace velkor
