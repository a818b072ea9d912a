// The curved AB mode on the real computation cycle and hook engine
// (velkor::test::Scenario): a recorded S-curve becomes the reference and
// its offsets the passes; hooking and the cross-track distance on a curved
// pass driven against its A-B sense, the pass end and the next passes, the
// distance that follows the last pass while unhooked, leaving a pass past
// its end, point B refused or taken again on a resumed job, a missing pass,
// and the circles: centre, concentric passes, the circle hook and the
// signed light bar.
// labels: curve

#include "guidance/modo_curv_ab.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/bottoni.h"
#include "core/impostazioni.h"
#include "core/valori_derivati.h"
#include "guidance/crea_sezioni.h"
#include "guidance/passate_lavorate.h"
#include "guidance/support/scenario.h"

namespace velkor {
namespace {

using test::GonVerso;
using test::kAvanti;
using test::kFermo;
using test::kIndietro;

constexpr double kPi = std::numbers::pi;

struct Curvo {
    test::Scenario s;
    Impostazioni imp;
    ValoriDerivati derivati;
    SezioniPubblicate sezioni;
    TVkMainButtons barra{s.Vista};
    std::vector<RichiestaSalvataggio> salvataggi;
    std::unique_ptr<MotoreAggancioAB> aggancio;
    std::shared_ptr<ModoCurvAB> modo;

    Curvo()
    {
        barra.SetSuonoClick([](int) {});
        imp.AutoHook.store(true);
        imp.NFilePredette.store(5);
        imp.Pass_ExtensionMode.store(3);
        imp.ZoomChange.store(true);
        derivati.PrecDistAggancio.store(1.0);
        aggancio = AggancioABDa(*s.Motore, s.Lavoro, [this](platform::Tick) {
            CicloAggancio c;
            c.Imp = s.Imp;
            c.Registrazione = s.Registrazione;
            c.Dispositivi = s.Dispositivi;
            return c;
        });
        ContestoAB c;
        c.Lavoro = &s.Lavoro;
        c.Vista = &s.Vista;
        c.Programma = &s.Programma;
        c.Imp = &imp;
        c.Derivati = &derivati;
        c.Gnss = &s.Gnss;
        c.Orologio = &s.Orologio;
        c.Barra = &barra;
        c.SezioniLive = &sezioni;
        c.Aggancio = aggancio.get();
        c.Dispositivi = s.Dispositivi;
        c.Salva = [this](const RichiestaSalvataggio& r) { salvataggi.push_back(r); };
        c.Traduci = [](std::string_view t) { return std::string(t); };
        c.Registrazione = [this](const GnssSnapshot&, platform::Tick t) {
            ContestoRegistrazione r = s.Registrazione;
            r.Adesso = t;
            return r;
        };
        modo = RegistraModoCurvAB(s.Modi(), s.Motore.get(), c);
    }

    // A new curved job waiting for point A (kind 0 first, 1 last, 2 circle).
    void apri(int passRif)
    {
        TWork& w = s.ApriLavoro(2, 0);
        s.ConLavoro([&](TWork& l) {
            l.PassRifM2 = passRif;
            l.NLast = 2;
            l.SubModalita = passRif == 2 ? kSubModalitaCerchi : 0;
            l.Campitor.LargMax = 6.0;
        });
        (void)w;
        modo->VKModCurvABInitFase0(false);
    }
    // One fix at (e, n) heading towards (e2, n2), then one cycle 100 ms later.
    void fix(double e, double n, double gon, std::uint8_t moto = kAvanti)
    {
        s.Posizione(e, n, gon, moto);
        s.PassoCalcoli(100);
    }
    // Drives along the points (heading to the next one each time).
    void guida(const std::vector<TPunti>& p, std::uint8_t moto = kAvanti)
    {
        for (std::size_t i = 0; i < p.size(); ++i) {
            const TPunti& a = p[i];
            const TPunti& b = i + 1 < p.size() ? p[i + 1] : p[i];
            const TPunti& c = i + 1 < p.size() ? p[i] : p[i - 1];
            double gon = GonVerso(c.Est, c.Nord, b.Est, b.Nord);
            if (moto == kIndietro)
                gon = std::fmod(gon + 200.0, 400.0);
            fix(a.Est, a.Nord, gon, moto);
        }
    }
    // Point A at p.front(), the drive, point B at p.back().
    bool registra(const std::vector<TPunti>& p)
    {
        const double gon = GonVerso(p[0].Est, p[0].Nord, p[1].Est, p[1].Nord);
        s.Posizione(p[0].Est, p[0].Nord, gon, kAvanti);
        modo->VKModCurvABIniziaAB(false);
        s.Avanza(kAttesaPuntoA);
        s.PassoCalcoli(100);
        guida(p);
        return modo->VKModCurvABCompletaAB(false);
    }
    LavoroCorrente::Lettura lavoro() { return s.Lavoro.Leggi(); }
    const TFile* fila(const TWork& w, std::int32_t num)
    {
        const int i = VKModPtABTrovaIndiceFila(w, num);
        return i < 0 ? nullptr : &w.LFile[static_cast<std::size_t>(i)];
    }
    double barraLed() { return s.Programma.DistBarLed.load(); }
};

TPunti pt(double e, double n)
{
    TPunti p;
    p.Est = e;
    p.Nord = n;
    return p;
}

// An S-curve north from (100, 0) to (100, 150), a point every 0.5 m of
// northing (the plane origin itself counts as no position).
std::vector<TPunti> curvaS()
{
    std::vector<TPunti> v;
    for (double y = 0; y <= 150.0 + 1e-9; y += 0.5)
        v.push_back(pt(100.0 + 8.0 * std::sin(2.0 * kPi * y / 150.0), y));
    return v;
}

// The points of a polyline every `passo` metres between the arc lengths
// `da` and `a` (from its first point), moved `lato` metres to the left.
std::vector<TPunti> lungo(const std::vector<TPunti>& P, double da, double a, double passo, double lato = 0.0)
{
    std::vector<TPunti> v;
    double s0 = 0.0;
    double prossimo = da;
    for (std::size_t k = 0; k + 1 < P.size() && prossimo <= a; ++k) {
        const double l = std::hypot(P[k + 1].Est - P[k].Est, P[k + 1].Nord - P[k].Nord);
        const double dir = std::atan2(P[k + 1].Nord - P[k].Nord, P[k + 1].Est - P[k].Est);
        while (prossimo <= s0 + l && prossimo <= a) {
            const double t = (prossimo - s0) / l;
            v.push_back(pt(P[k].Est + t * (P[k + 1].Est - P[k].Est) + lato * std::cos(dir + kPi / 2),
                           P[k].Nord + t * (P[k + 1].Nord - P[k].Nord) + lato * std::sin(dir + kPi / 2)));
            prossimo += passo;
        }
        s0 += l;
    }
    return v;
}

std::vector<TPunti> rovescia(std::vector<TPunti> v)
{
    std::reverse(v.begin(), v.end());
    return v;
}

TEST(ModoCurvAB, QuestionBarPointsAAndBAndTheFirstPasses)
{
    Curvo t;
    t.apri(1);
    t.fix(100, -10, 0, kFermo);
    ASSERT_TRUE(t.barra.Visible());
    {
        const TBarraDomanda b = t.barra.Copia();
        EXPECT_EQ(b.Code, "CURVEDAB_AB_START");
        ASSERT_EQ(b.Btns.size(), 2u); // no folder picture
        EXPECT_EQ(b.Btns[0].Text, "BtPointA");
        EXPECT_EQ(b.Btns[1].PercDim, 50);
    }
    // Point B before anything was recorded is refused.
    t.s.Posizione(100, 0, 0, kFermo);
    t.modo->VKModCurvABIniziaAB(false);
    EXPECT_FALSE(t.modo->VKModCurvABCompletaAB(false)) << "A is still pending";
    t.s.Avanza(kAttesaPuntoA);
    t.s.PassoCalcoli(100);
    EXPECT_EQ(t.barra.Copia().Code, "CURVEDAB_AB_END");
    EXPECT_FALSE(t.modo->VKModCurvABCompletaAB(false)) << "B on A";
    {
        auto l = t.lavoro();
        EXPECT_EQ(l->Fase, 1);
        EXPECT_EQ(l->Agganciato, 100);
        // The pass start is recorded even before the machine moved.
        ASSERT_GE(l->LPunti.size(), 1u);
        EXPECT_EQ(l->LPunti[0].Nota, kNotaPassStart);
    }
    const auto curva = curvaS();
    t.guida(curva);
    ASSERT_TRUE(t.modo->VKModCurvABCompletaAB(false));
    EXPECT_FALSE(t.barra.Visible());
    ASSERT_FALSE(t.salvataggi.empty());
    auto l = t.lavoro();
    EXPECT_EQ(l->Fase, 2);
    EXPECT_NEAR(l->ModPtB.Nord, 150.0, 1e-9);
    // Reference, and two passes each side (NLast) one and two widths out.
    ASSERT_EQ(l->LFile.size(), 5u);
    for (const TFile& f : l->LFile) {
        if (f.Num == kFilaRiferimento)
            continue;
        ASSERT_GE(f.LPtPrg.size(), 100u);
        // The passes reach far beyond the field (extension mode 3).
        EXPECT_LT(f.LPtPrg.front().Nord, -900.0);
        EXPECT_GT(f.LPtPrg.back().Nord, 1000.0);
    }
}

TEST(ModoCurvAB, HookingACurvedPassAgainstItsSenseAndTheCrossTrack)
{
    Curvo t;
    t.apri(1);
    const auto curva = curvaS();
    ASSERT_TRUE(t.registra(curva));
    std::vector<TPunti> fila1;
    {
        auto l = t.lavoro();
        const TFile* f = t.fila(*l, 1);
        ASSERT_NE(f, nullptr);
        // Without the straight runs added at its ends.
        fila1.assign(f->LPtPrg.begin() + 1, f->LPtPrg.end() - 1);
    }
    // From B back towards A along pass 1, on its line, then 0.4 m east of
    // it.
    const auto ritorno = rovescia(lungo(fila1, 0.0, 150.0, 0.5));
    t.guida(std::vector<TPunti>(ritorno.begin(), ritorno.begin() + 100));
    ASSERT_EQ(t.s.FilaCorr(), 1);
    ASSERT_EQ(t.s.Agganciato(), 100) << "driving against A-B hooks";
    EXPECT_NEAR(t.barraLed(), 0.0, 0.02);
    const auto scostato = rovescia(lungo(fila1, 0.0, 100.0, 0.5, -0.4));
    t.guida(std::vector<TPunti>(scostato.begin() + 20, scostato.begin() + 60));
    EXPECT_EQ(t.s.Agganciato(), 100);
    // Southbound, the pass (west) lies to the right of the machine.
    EXPECT_NEAR(t.barraLed(), 0.4, 0.03);
    const auto codici = t.s.CodiciSuoni();
    EXPECT_NE(std::find(codici.begin(), codici.end(), 400), codici.end());

    // Turning away ends the pass; the next passes follow pass 1.
    t.guida({pt(scostato[60].Est, scostato[60].Nord), pt(scostato[60].Est - 5, scostato[60].Nord),
             pt(scostato[60].Est - 10, scostato[60].Nord)});
    EXPECT_EQ(t.s.Agganciato(), 0);
    {
        auto l = t.lavoro();
        const TFile* f1 = t.fila(*l, 1);
        ASSERT_NE(f1, nullptr);
        EXPECT_EQ(f1->Fatta, 1);
        EXPECT_EQ(l->FilaUltimaFinita, 1);
        // In the "last" kind every pass is done and two more come each side
        // of pass 1, still stored from the A side.
        const TFile* f3 = t.fila(*l, 3);
        ASSERT_NE(f3, nullptr);
        EXPECT_EQ(f3->Fatta, 0);
        EXPECT_LT(f3->LPtPrg.front().Nord, f3->LPtPrg.back().Nord);
        for (const TFile& f : l->LFile) {
            if (f.Num != 3 && f.Num != 4 && f.Num != -3 && f.Num != -4) {
                EXPECT_EQ(f.Fatta, 1) << f.Num;
            }
        }
    }
    // Unhooked, the light bar keeps the distance to the last pass.
    t.fix(scostato[60].Est - 10, scostato[60].Nord, 300.0);
    EXPECT_TRUE(std::isfinite(t.barraLed()));
    EXPECT_GT(std::fabs(t.barraLed()), 9.0);
}

TEST(ModoCurvAB, LeavingAPassPastItsEndUnhooksWithAFittingHeading)
{
    Curvo t;
    t.imp.Pass_ExtensionMode.store(0); // the passes end where the track ended
    t.apri(0);
    // A quarter of a circle of radius 80, counter-clockwise.
    std::vector<TPunti> arco;
    for (double a = 0; a <= kPi / 2 + 1e-9; a += 0.5 / 80.0)
        arco.push_back(pt(80 * std::cos(a), 80 * std::sin(a)));
    ASSERT_TRUE(t.registra(arco));
    std::vector<TPunti> fila1;
    {
        auto l = t.lavoro();
        fila1 = t.fila(*l, 1)->LPtPrg; // radius 86
    }
    ASSERT_NEAR(std::hypot(fila1.back().Est, fila1.back().Nord), 86.0, 0.01);
    t.guida(lungo(fila1, 0.0, 120.0, 0.5));
    ASSERT_EQ(t.s.Agganciato(), 100);
    ASSERT_EQ(t.s.FilaCorr(), 1);
    // On along the circle past the end: the heading still fits the pass.
    const double fine = std::atan2(fila1.back().Nord, fila1.back().Est);
    int sganciato = -1;
    for (int i = 1; i <= 40 && sganciato < 0; ++i) {
        const double a = fine - 5.0 / 86.0 + i * 0.5 / 86.0;
        t.fix(86 * std::cos(a), 86 * std::sin(a), GonVerso(0, 0, -std::sin(a), std::cos(a)));
        if (t.s.Agganciato() == 0)
            sganciato = i;
    }
    EXPECT_GE(sganciato, 10) << "not before the end";
    EXPECT_LE(sganciato, 14) << "just past the end";
}

TEST(ModoCurvAB, ResumedPhaseTwoJobNearAIsTakenUpAgain)
{
    Curvo t;
    t.apri(1);
    ASSERT_TRUE(t.registra(curvaS()));
    // The job comes back from its file with the machine standing at A.
    t.s.ConLavoro([](TWork& w) { w.TickStart = 0; });
    t.s.Posizione(100.5, 0, 0, kFermo);
    t.barra.SetDomanda("X", "x");
    t.barra.Add("x", -1, 50, 1, kBtnAttivo, 0, 0);
    const std::size_t salvati = t.salvataggi.size();
    EXPECT_TRUE(t.modo->VKModCurvABCompletaAB(true));
    EXPECT_FALSE(t.barra.Visible());
    EXPECT_EQ(t.lavoro()->TickStart, t.s.Orologio.now());
    EXPECT_EQ(t.salvataggi.size(), salvati + 1);
    EXPECT_EQ(t.lavoro()->LFile.size(), 5u) << "nothing made again";
}

TEST(ModoCurvAB, MissingPassEndsTheHookAndGivesNoGuidance)
{
    Curvo t;
    t.apri(1);
    ASSERT_TRUE(t.registra(curvaS()));
    t.s.ConLavoro([](TWork& w) {
        w.FilaCorr = 77;
        w.Agganciato = 100;
    });
    t.fix(120, 75, 0);
    t.fix(120, 75.5, 0);
    EXPECT_EQ(t.s.Agganciato(), 0);
    EXPECT_TRUE(std::isnan(t.barraLed()));
}

TEST(ModoCurvAB, CircleJobCentreConcentricPassesAndTheCircleHook)
{
    Curvo t;
    t.apri(2);
    // Counter-clockwise around (1000, 2000), radius 30, from A on its east.
    const double ce = 1000, cn = 2000;
    std::vector<TPunti> arco;
    for (double a = 0; a <= 1.2; a += 0.5 / 30.0)
        arco.push_back(pt(ce + 30 * std::cos(a), cn + 30 * std::sin(a)));
    ASSERT_TRUE(t.registra(arco));
    {
        auto l = t.lavoro();
        EXPECT_EQ(l->Fase, 2);
        EXPECT_NEAR(l->Centro.Est, ce, 1e-3);
        EXPECT_NEAR(l->Centro.Nord, cn, 1e-3);
        std::vector<double> raggi;
        for (const TFile& f : l->LFile)
            raggi.push_back(std::round(f.CalcolaRaggio(l->Centro) * 1000) / 1000);
        EXPECT_EQ(raggi, (std::vector<double>{6, 12, 18, 24, 30, 36, 42, 48, 54, 60}));
        const TFile* rif = t.fila(*l, kFilaRiferimento);
        ASSERT_NE(rif, nullptr);
        EXPECT_NEAR(rif->First.Est, ce, 1e-3); // the centre
    }
    bool c = false;
    t.s.Vista.VKElGr.Leggi([&](const CElemVK::Liste& l) {
        for (const auto& o : l.LOgg)
            c = c || o.Testo == "C";
        return 0;
    });
    EXPECT_TRUE(c) << "the centre is on the map";

    // Clockwise on the 36 m circle: hooked with the whole boom on.
    std::vector<TPunti> giro;
    for (double a = 2.0; a >= 1.0; a -= 0.5 / 36.0)
        giro.push_back(pt(ce + 36 * std::cos(a), cn + 36 * std::sin(a)));
    t.guida(giro);
    EXPECT_EQ(t.s.Agganciato(), 100);
    EXPECT_EQ(t.s.FilaCorr(), 1);
    EXPECT_NEAR(t.barraLed(), 0.0, 0.01);
    {
        auto l = t.lavoro();
        EXPECT_EQ(l->Campitor.SezAttiveStr,
                  ToolLargStrAttivaAllSez(l->Campitor.SezioniMax, ToolTypeSection(l->Campitor) == 1));
    }
}

TEST(ModoCurvAB, CircleLightBarSignTable)
{
    Curvo t;
    t.apri(2);
    t.s.ConLavoro([](TWork& w) {
        w.Fase = 2;
        w.Centro = pt(0, 0);
        TFile f;
        f.Num = 1;
        f.PT1 = pt(20, 0);
        w.LFile.push_back(f);
        w.FilaCorr = 1;
    });
    struct Caso {
        double raggio; // where the machine is, on the east of the centre
        bool orario;
        std::uint8_t moto;
        double atteso;
    };
    // Heading south is clockwise there, north counter-clockwise.
    const Caso casi[] = {
        {21, true, kAvanti, 1.0},    {21, false, kAvanti, -1.0},  {19, true, kAvanti, -1.0},
        {19, false, kAvanti, 1.0},   {21, true, kIndietro, -1.0}, {20, true, kAvanti, 0.0},
        {20, false, kAvanti, 0.0},
    };
    for (const Caso& c : casi) {
        t.s.Posizione(c.raggio, 0, c.orario ? 200.0 : 0.0, c.moto);
        ASSERT_TRUE(t.modo->VKModCurvABGestDist(t.s.Gnss.Snapshot(), t.s.Orologio.now()));
        EXPECT_NEAR(t.barraLed(), c.atteso, 1e-9) << c.raggio << (c.orario ? " clockwise" : " anticlockwise");
    }
}

TEST(ModoCurvAB, CircleFromPointsInALineIsRefusedAndTheJobStaysInPhaseOne)
{
    Curvo t;
    t.apri(2);
    std::vector<TPunti> dritto;
    for (double y = 0; y <= 30; y += 0.5)
        dritto.push_back(pt(5, y));
    EXPECT_FALSE(t.registra(dritto));
    auto l = t.lavoro();
    EXPECT_EQ(l->Fase, 1);
    EXPECT_TRUE(l->LFile.empty());
    EXPECT_EQ(t.s.Vista.Messaggi().Flash_Txt, "StrRecordMorePoints");
}

} // namespace
} // namespace velkor
