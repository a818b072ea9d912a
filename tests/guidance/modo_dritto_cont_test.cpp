// labels: abcontour
// The AB-inside-a-contour mode on the computation cycle: A and B on the
// map (snap, one point clearing the other), the border bar's cells, the
// section decision at the contour and the box, the area limit, and a pass
// ended at the field edge followed by its headland curve onto the next
// open pass.
#include "guidance/modo_dritto_cont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "core/bottoni.h"
#include "core/impostazioni.h"
#include "core/valori_derivati.h"
#include "guidance/contorno_campo.h"
#include "guidance/crea_sezioni.h"
#include "guidance/support/scenario.h"

namespace velkor {
namespace {

using test::kAvanti;

// A section box that remembers what it was told.
class BoxProva final : public ServiziSezioni {
public:
    bool DaScheda = false;
    std::map<int, bool> Aperte;     // what the box reports (default open)
    std::map<int, bool> Forzate;    // last forced-closed flag per section
    int ChiudiTutte = 0;            // ApriChiudiSezioni(false) calls

    bool ThreadAttivo() const override { return DaScheda; }
    bool SezioniDaScheda() const override { return DaScheda; }
    bool SezioneAperta(int n) const override
    {
        const auto i = Aperte.find(n);
        return i == Aperte.end() || i->second;
    }
    bool SezioneChiusaForzata(int n) const override
    {
        const auto i = Forzate.find(n);
        return i != Forzate.end() && i->second;
    }
    void ApriChiudiSezione(int, int) override {}
    void ApriChiudiSezioni(bool apri) override { ChiudiTutte += apri ? 0 : 1; }
    void ForzaChiusuraSezione(int n, bool forza) override { Forzate[n] = forza; }
    void ForzaChiusuraSezioni(bool forza) override
    {
        for (int n = 1; n <= 4; ++n)
            Forzate[n] = forza;
    }
    bool DosTestGeneral() const override { return false; }
    bool DosTestProporz() const override { return false; }
    void InvertiSezioneGenerale() override {}
    void ApriSezioneProporzionale(int) override {}
    bool ModUgelli() const override { return false; }
    std::int32_t SezioneColore(int) const override { return kColoreSezioneVerde; }
};

struct Dritto {
    test::Scenario s;
    Impostazioni imp;
    ValoriDerivati derivati;
    SezioniPubblicate sezioni;
    TGeneralStatus stato;
    TVkMainButtons barra{s.Vista};
    BoxProva box;
    std::vector<RichiestaSalvataggio> salvataggi;
    std::shared_ptr<ModoDrittoCont> modo;

    Dritto()
    {
        barra.SetSuonoClick([](int) {});
        imp.AutoHook.store(true);
        imp.IntervalRecord.store(0);
        imp.SecondForAggancio.store(1);
        derivati.PrecDistAggancio.store(1.0);
        s.Imp.SecondForAggancio = 1;
        ContestoDrittoCont c;
        ContestoAB& b = c.Contorno.Base;
        b.Lavoro = &s.Lavoro;
        b.Vista = &s.Vista;
        b.Programma = &s.Programma;
        b.Imp = &imp;
        b.Derivati = &derivati;
        b.Gnss = &s.Gnss;
        b.Orologio = &s.Orologio;
        b.Barra = &barra;
        b.Sezioni = &box;
        b.SezioniLive = &sezioni;
        b.Dispositivi = s.Dispositivi;
        b.Salva = [this](const RichiestaSalvataggio& r) { salvataggi.push_back(r); };
        b.Traduci = [](std::string_view t) { return std::string(t); };
        b.Registrazione = [this](const GnssSnapshot&, platform::Tick t) {
            ContestoRegistrazione r = s.Registrazione;
            r.Adesso = t;
            return r;
        };
        c.Contorno.StatoGen = &stato;
        c.Curva = [](const GnssSnapshot&) {
            ContestoCurva k;
            k.RaggioSM = 2.0;
            return k;
        };
        modo = RegistraModoDrittoCont(s.Modi(), s.Motore.get(), c, [this](platform::Tick) {
            CicloAggancio x;
            x.Imp = s.Imp;
            x.Registrazione = s.Registrazione;
            x.Dispositivi = s.Dispositivi;
            return x;
        });
    }

    // A job in phase `fase` on the field 0..100 x 0..alto (its inner ring)
    // with A-B along y = ab, the passes laid.
    void campo(int fase, double alto, double ab, double largMax, const std::string& sezioni = "", int per = 0)
    {
        s.ApriLavoro(3, fase);
        s.ConLavoro([&](TWork& w) {
            w.Campitor.LargMax = largMax;
            w.Campitor.LargSezStr = sezioni;
            w.Campitor.SezioniMax = per;
            w.Campitor.TrattStr = "-3.00;3.00";
            for (const auto& [e, n] : std::vector<std::pair<double, double>>{{0, 0}, {100, 0}, {100, alto}, {0, alto}})
                w.LContInt.push_back(PuntoContorno(e, n));
            w.LContInt.push_back(w.LContInt.front());
            w.ModPtA = PuntoContorno(10, ab);
            w.ModPtA.Nota = InternedText("A");
            w.ModPtB = PuntoContorno(90, ab);
            w.ModPtB.Nota = InternedText("B");
            w.LFile = CalcolaPassateContorno(w, {}).File;
            w.Area = 100.0 * alto;
        });
        TSezioni t = TSezioni::Da(s.Lavoro.Leggi()->Campitor);
        ToolExtensionCalc(t);
        this->sezioni.Pubblica(t);
    }
    bool attiva(const std::string& cod)
    {
        const std::string a = "#" + sezioni.Leggi()->SezAttiveStr + "#";
        return a.find("#" + cod + "#") != std::string::npos;
    }
};

// ---- selection

TEST(ModoDrittoCont, BorderBarCellsWithAndWithoutHandMadeContour)
{
    for (const bool mano : {false, true}) {
        Dritto d;
        d.imp.ContornoAMano.store(mano);
        d.campo(0, 60, 30, 6.0);
        d.modo->VKModDrittoCont_BtABDuranteCont();
        EXPECT_EQ(d.barra.Code(), "STRAIGHTCONT_ABINBORDER[UP]");
        EXPECT_EQ(d.barra.Count(), mano ? 6 : 4);
    }
}

TEST(ModoDrittoCont, MapTouchSnapsAndAPointNearTheOtherClearsIt)
{
    Dritto d;
    d.campo(1, 60, 30, 6.0);
    d.s.ConLavoro([](TWork& w) {
        TPunti p = PuntoContorno(40, 31);
        w.LPunti.push_back(p);
    });
    // A view of 0.1 m a pixel.
    TParamGraf pg = d.s.Vista.PG_Disegno();
    pg.Rapporto = 0.1;
    d.s.Vista.ImpostaPG_Disegno(pg);
    auto tocca = [&](double e, double n, int flag) {
        const TVista v = d.s.Vista.Vista();
        d.stato.LastMouseX.store(v.RXPixel(e));
        d.stato.LastMouseY.store(v.RYPixel(n));
        d.stato.LastMouseFlag.store(flag);
        d.modo->VKModDrittoCont_AskPoint(flag);
        d.modo->VKModDrittoContCalcolaPt();
    };
    // Within 30 px (3 m) of the track point: A snaps onto it.
    tocca(42.0, 30, 1);
    {
        auto l = d.s.Lavoro.Leggi();
        EXPECT_NEAR(l->ModPtA.Est, 40, 1e-9);
        EXPECT_NEAR(l->ModPtA.Nord, 31, 1e-9);
        EXPECT_EQ(l->Fase, 1);
        EXPECT_FALSE(l->LFile.empty());
    }
    // B less than 1 m from A: A, the passes and the curves go.
    tocca(50.0, 20, 2); // beyond 3 m: where touched
    EXPECT_NEAR(d.s.Lavoro.Leggi()->ModPtB.Est, 50.0, 0.1);
    tocca(40.5, 31, 2);
    {
        auto l = d.s.Lavoro.Leggi();
        EXPECT_TRUE(l->ModPtA.Nota.view().empty());
        EXPECT_EQ(l->ModPtB.Nota.view(), "B");
        EXPECT_TRUE(l->LFile.empty());
        EXPECT_TRUE(l->Curve.empty());
    }
    // The menu: A not set, "Continue" silent.
    EXPECT_EQ(d.barra.Code(), "STRAIGHTCONT_SELECTAB[UP]");
    d.modo->VKModDrittoFineSelezione();
    EXPECT_EQ(d.s.Lavoro.Leggi()->Fase, 1);
    // Only the first entry into the menu (the border closed) saves.
    EXPECT_TRUE(d.salvataggi.empty());
    d.modo->VKModDrittoCont_A_B_Cont(true);
    EXPECT_EQ(d.salvataggi.size(), 1u);
}

// ---- sections at the contour

// The machine heads north along the east edge at x = 99.5: with a boom of
// four 2 m sections the centres lie at x = 96.5, 98.5, 100.5, 102.5 and R0
// (99.5 .. 101.5) has only its inner edge inside the field.
TEST(ModoDrittoCont, SectionDecisionAtTheContourAndTheBox)
{
    struct Caso {
        int setOverlap;
        bool boxChiudeL0;
        bool l1, l0, r0, r1;       // active afterwards
        bool fl0, fr0, fr1;        // forced closed
    };
    const Caso casi[] = {
        {0, false, true, true, false, false, false, true, true},
        {1, false, true, true, true, false, false, false, true},
        {-1, false, true, true, false, false, false, true, true},
        {0, true, true, false, false, false, false, true, true},
    };
    for (const Caso& c : casi) {
        Dritto d;
        d.imp.SetOverlap.store(c.setOverlap);
        d.box.DaScheda = true;
        if (c.boxChiudeL0)
            d.box.Aperte[2] = false;
        d.campo(3, 60, 30, 8.0, "2#2", 2);
        d.s.ConLavoro([](TWork& w) {
            w.Agganciato = kStatoAgganciato;
            w.FilaCorr = w.LFile.front().Num;
        });
        d.s.Posizione(99.5, 30, 0, kAvanti);
        d.modo->VKModDrittoCont_IsSectionsDentroCont(d.s.Gnss.Snapshot());
        const std::string quale = "SetOverlap " + std::to_string(c.setOverlap) + (c.boxChiudeL0 ? " box" : "");
        EXPECT_EQ(d.attiva("L1"), c.l1) << quale;
        EXPECT_EQ(d.attiva("L0"), c.l0) << quale;
        EXPECT_EQ(d.attiva("R0"), c.r0) << quale;
        EXPECT_EQ(d.attiva("R1"), c.r1) << quale;
        EXPECT_FALSE(d.box.Forzate[1]) << quale;
        EXPECT_EQ(d.box.Forzate[2], c.fl0) << quale;
        EXPECT_EQ(d.box.Forzate[3], c.fr0) << quale;
        EXPECT_EQ(d.box.Forzate[4], c.fr1) << quale;
    }
}

TEST(ModoDrittoCont, AreaLimitClosesEverySectionOnce)
{
    struct Caso {
        double fatta; // m² of 6000
        bool chiude;
    };
    for (const Caso c : {Caso{5340, false}, Caso{5400, true}, Caso{5700, true}, Caso{5760, false}}) {
        Dritto d;
        d.imp.LimitPercArea.store(90);
        d.campo(3, 60, 30, 8.0, "2#2", 2);
        d.s.ConLavoro([&](TWork& w) {
            w.AreaFatta.store(c.fatta);
            w.FilaCorr = -1; // the nearest open pass
        });
        d.s.Posizione(50, 30, 100, kAvanti);
        d.modo->VKModDrittoCont_IsSectionsDentroCont(d.s.Gnss.Snapshot());
        d.modo->VKModDrittoCont_IsSectionsDentroCont(d.s.Gnss.Snapshot());
        EXPECT_EQ(d.box.ChiudiTutte, c.chiude ? 1 : 0) << c.fatta;
        EXPECT_EQ(d.s.Programma.LimitPercSuperata.load(), c.chiude) << c.fatta;
    }
    // A field of area 0 is never checked.
    Dritto d;
    d.imp.LimitPercArea.store(90);
    d.campo(3, 60, 30, 8.0, "2#2", 2);
    d.s.ConLavoro([](TWork& w) {
        w.Area = 0.0;
        w.AreaFatta.store(0.0);
    });
    d.s.Posizione(50, 30, 100, kAvanti);
    d.modo->VKModDrittoCont_IsSectionsDentroCont(d.s.Gnss.Snapshot());
    EXPECT_EQ(d.box.ChiudiTutte, 0);
}

// ---- guidance

TEST(ModoDrittoCont, PassEndsAtTheFieldThenTheCurveLeadsToTheNextPass)
{
    Dritto d;
    d.campo(3, 31, 15.5, 6.0);
    auto num = [&](double y) {
        auto l = d.s.Lavoro.Leggi();
        for (const TFile& f : l->LFile)
            if (std::fabs(f.PT1.Nord - y) < 1e-9)
                return f.Num;
        return -1;
    };
    auto fix = [&](double e, double n, double gon) {
        d.s.Posizione(e, n, gon, kAvanti);
        d.s.PassoCalcoli(250);
    };
    // East along y = 9.5: an attempt, hooked after a second.
    for (int e = 20; e <= 40; ++e)
        fix(e, 9.5, 100);
    EXPECT_EQ(d.s.Agganciato(), kStatoAgganciato);
    EXPECT_EQ(d.s.FilaCorr(), num(9.5));
    // Out past the east edge (the implement's ends too): the pass ends by
    // itself, and the machine is on the headland curve with the light bar.
    for (int e = 41; e <= 104; ++e)
        fix(e, 9.5, 100);
    EXPECT_EQ(d.s.Agganciato(), kStatoCurva);
    d.s.DimenticaSuoni();
    // Round the headland to y = 15.5, heading west.
    double pe = 104, pn = 9.5;
    for (int k = 1; k <= 12; ++k) {
        const double a = -std::numbers::pi / 2 + k * std::numbers::pi / 12;
        const double e = 104 + 3 * std::cos(a), n = 12.5 + 3 * std::sin(a);
        fix(e, n, test::GonVerso(pe, pn, e, n));
        pe = e;
        pn = n;
        EXPECT_EQ(d.s.Agganciato(), kStatoCurva) << k;
        EXPECT_TRUE(std::isfinite(d.s.Programma.DistBarLed.load())) << k;
    }
    const std::vector<int> suoni = d.s.CodiciSuoni();
    EXPECT_EQ(std::count(suoni.begin(), suoni.end(), 500) + std::count(suoni.begin(), suoni.end(), 501), 0);
    for (int e = 99; e >= 80; --e)
        fix(e, 15.5, 300);
    EXPECT_EQ(d.s.Agganciato(), kStatoAgganciato);
    EXPECT_EQ(d.s.FilaCorr(), num(15.5));
    // Out past the west edge: on the curve again. The hook button there
    // only ends the curve: sound 403, no pass-end point, no pass counted.
    for (int e = 79; e >= -5; --e)
        fix(e, 15.5, 300);
    EXPECT_EQ(d.s.Agganciato(), kStatoCurva);
    const std::size_t punti = d.s.Punti();
    const std::int32_t fatte = d.s.Lavoro.Leggi()->FileFatte;
    d.s.DimenticaSuoni();
    d.modo->VKModDrittoContTerminaFila(true);
    EXPECT_EQ(d.s.Agganciato(), kStatoNonAgganciato);
    EXPECT_EQ(d.s.Punti(), punti);
    EXPECT_EQ(d.s.Lavoro.Leggi()->FileFatte, fatte);
    EXPECT_EQ(d.s.CodiciSuoni(), std::vector<int>{403});
}

} // namespace
} // namespace velkor
