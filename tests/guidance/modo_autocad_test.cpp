// The DXF mode (mode 7): passes cut to the traced polygon (the worked
// example of the reading rules, grid-aligned rectangles and a concave field
// against shapely's crossings, tests/guidance/data/passate_dxf_shapely.py),
// the headland curve pairing, the heading test, and the mode on the real
// computation cycle and hook engine: the question bar only once the polygon
// is confirmed, points A and B laying the passes, the hook and the job end.
// labels: drawings

#include "guidance/modo_autocad.h"

#include <cmath>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/bottoni.h"
#include "core/impostazioni.h"
#include "core/valori_derivati.h"
#include "guidance/crea_sezioni.h"
#include "guidance/passate_contorno.h"
#include "guidance/passate_lavorate.h"
#include "guidance/support/scenario.h"
#include "platform/numbers.h"

namespace velkor {
namespace {

using test::GonVerso;
using test::kAvanti;

constexpr double kPi = std::numbers::pi;

// A job of mode 7 whose traced polygon (imported drawing, polyline 1) has
// the vertices `v`, with the reference pass A-B and implement width `w`.
void lavoroDXF(TWork& l, const std::vector<PuntoDXF>& v, PuntoDXF a, PuntoDXF b, double w)
{
    l.Modalita = 7;
    l.Campitor.LargMax = w;
    for (const PuntoDXF& p : v)
        l.DXFVertexPolylineList.push_back("||" + platform::formatShortest(p.X) + "|" + platform::formatShortest(p.Y) +
                                          "|0|1");
    l.DXFVertexPolylineList.push_back(l.DXFVertexPolylineList.front());
    // Another polyline that must not count.
    l.DXFVertexPolylineList.push_back("||0|0|0|2");
    l.DXFNomeTracc = "|1";
    l.LFile.push_back(CreaFilaAB(l.Campitor, kFilaRiferimento, 1, a.X, a.Y, b.X, b.Y));
}

std::vector<std::int32_t> numeri(const TWork& w)
{
    std::vector<std::int32_t> n;
    for (const TFile& f : w.LFile)
        n.push_back(f.Num);
    return n;
}

const TFile& fila(const TWork& w, std::int32_t num)
{
    const int i = VKModPtABTrovaIndiceFila(w, num);
    EXPECT_GE(i, 0) << num;
    return w.LFile.at(static_cast<std::size_t>(std::max(i, 0)));
}

TEST(ModoAutocad, WorkedExampleOfTheCuttingRules)
{
    TWork w;
    lavoroDXF(w, {{1000, 1000}, {1100, 1020}, {1080, 1120}, {980, 1100}}, {1030, 1040}, {1060, 1070}, 10);
    ASSERT_EQ(DXFEstraiListaCorretta(w).size(), 4u);
    EXPECT_EQ(VKModAutocadCreaFileNuove(w, false, {}), 14);
    EXPECT_EQ(numeri(w), (std::vector<std::int32_t>{-8, -7, -6, -5, -4, -3, -2, -1, kFilaRiferimento, 1, 2, 3, 4, 5, 6}));
    struct Atteso {
        std::int32_t num;
        double x1, y1, x2, y2;
    };
    for (const Atteso& a : {Atteso{-1, 1085.0, 1095.0, 998.333, 1008.333}, Atteso{1, 1005.178, 1001.036, 1087.357, 1083.215},
                            Atteso{6, 1093.566, 1018.713, 1099.142, 1024.289}}) {
        const TFile& f = fila(w, a.num);
        EXPECT_NEAR(f.PT1.Est, a.x1, 5e-4) << a.num;
        EXPECT_NEAR(f.PT1.Nord, a.y1, 5e-4) << a.num;
        EXPECT_NEAR(f.PT2.Est, a.x2, 5e-4) << a.num;
        EXPECT_NEAR(f.PT2.Nord, a.y2, 5e-4) << a.num;
        EXPECT_EQ(f.Fatta, 0);
    }
    // An AB line that misses the polygon, with the polygon on its left.
    TWork fuori;
    lavoroDXF(fuori, {{1000, 1000}, {1100, 1020}, {1080, 1120}, {980, 1100}}, {1200, 900}, {1210, 910}, 10);
    EXPECT_EQ(VKModAutocadCreaFileNuove(fuori, false, {}), 0);
    EXPECT_EQ(fuori.LFile.size(), 1u);
}

// Shapely's crossings: case -> side -> k -> points.
using Incroci = std::map<std::string, std::map<std::string, std::map<int, std::vector<PuntoDXF>>>>;

Incroci leggiIncroci()
{
    Incroci out;
    std::ifstream f(std::string(VELKOR_SOURCE_DIR) + "/tests/guidance/data/passate_dxf_shapely.txt");
    std::string riga;
    while (std::getline(f, riga)) {
        std::istringstream s(riga);
        std::string caso, lato;
        int k = 0, n = 0;
        s >> caso >> lato >> k >> n;
        std::vector<PuntoDXF>& v = out[caso][lato][k];
        for (int i = 0; i < n; ++i) {
            PuntoDXF p;
            s >> p.X >> p.Y;
            v.push_back(p);
        }
    }
    return out;
}

TEST(ModoAutocad, RectanglesAndAConcaveFieldAgainstShapely)
{
    const Incroci incroci = leggiIncroci();
    ASSERT_EQ(incroci.size(), 3u);
    struct Caso {
        const char* nome;
        std::vector<PuntoDXF> poligono;
        PuntoDXF a, b;
        double w;
    };
    const std::vector<PuntoDXF> rettangolo = {{500000, 5000000}, {500200, 5000000}, {500200, 5000100}, {500000, 5000100}};
    const std::vector<Caso> casi = {
        {"rettangolo_x", rettangolo, {500010, 5000005}, {500100, 5000005}, 10},
        {"rettangolo_y", rettangolo, {500005, 5000010}, {500005, 5000090}, 10},
        {"concavo", {{1000, 1000}, {1100, 1000}, {1100, 1040}, {1040, 1040}, {1040, 1100}, {1000, 1100}}, {1002, 1090},
         {1090, 1002}, 7},
    };
    for (const Caso& c : casi) {
        TWork w;
        lavoroDXF(w, c.poligono, c.a, c.b, c.w);
        VKModAutocadCreaFileNuove(w, false, {});
        const auto& lati = incroci.at(c.nome);
        std::size_t attese = 1;
        for (const auto& [lato, linee] : lati) {
            for (const auto& [k, punti] : linee) {
                const std::int32_t num = lato == "L" ? -(k + 1) : k;
                const int i = VKModPtABTrovaIndiceFila(w, num);
                if (punti.size() < 2) {
                    EXPECT_LT(i, 0) << c.nome << " " << num << " should miss";
                    continue;
                }
                ++attese;
                ASSERT_GE(i, 0) << c.nome << " pass " << num;
                const TFile& f = w.LFile[static_cast<std::size_t>(i)];
                // Both ends are crossings shapely found; on a rectangle
                // (two crossings) the pass is the whole chord.
                for (const TPunti* e : {&f.PT1, &f.PT2}) {
                    bool trovato = false;
                    for (const PuntoDXF& p : punti)
                        trovato = trovato || std::hypot(p.X - e->Est, p.Y - e->Nord) < 1e-6;
                    EXPECT_TRUE(trovato) << c.nome << " pass " << num << " end " << e->Est << "," << e->Nord;
                }
                EXPECT_GT(std::hypot(f.PT2.Est - f.PT1.Est, f.PT2.Nord - f.PT1.Nord), 1e-6) << c.nome << " " << num;
            }
        }
        EXPECT_EQ(w.LFile.size(), attese) << c.nome;
    }
}

// A pass set the implement cannot cover in a bounded number of passes is
// refused whole, before any pass is laid: a stray vertex millions of metres
// off (as in the drawings a fuzz run found, each of which took minutes), a
// width near zero, a vertex too far to measure. Within the bound the count
// follows the polygon's extent across the line.
TEST(ModoAutocad, APassSetBeyondTheBoundIsRefusedWhole)
{
    struct Caso {
        const char* nome;
        std::vector<PuntoDXF> poligono;
        double w;
        int attese; // passes added, or kPassateAutocadTroppe
    };
    const std::vector<PuntoDXF> quadro = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    const std::vector<Caso> casi = {
        {"stray vertex far south", {{-20, 50}, {-20, -2222221}, {1, 50}}, 0.5, kPassateAutocadTroppe},
        {"stray vertex far north", {{0, 0}, {100, 0}, {100, 100}, {50, 3.0e6}, {0, 100}}, 4, kPassateAutocadTroppe},
        {"width near zero", quadro, 0.002, kPassateAutocadTroppe},
        {"vertex beyond measure", {{0, 0}, {100, 0}, {1e308, 1e308}, {-1e308, 1e308}}, 10, kPassateAutocadTroppe},
        {"just within the bound", {{0, -0.5}, {100, -0.5}, {100, 4998.9}, {0, 4998.9}}, 1, 4999},
        {"ten metres across", {{0, -5}, {100, -5}, {100, 95}, {0, 95}}, 10, 10},
    };
    for (const Caso& c : casi) {
        TWork w;
        // The reference line runs east along y = 0.
        lavoroDXF(w, c.poligono, {0, 0}, {1, 0}, c.w);
        const bool rifiutato = c.attese == kPassateAutocadTroppe;
        EXPECT_EQ(VKModAutocadCreaFileNuove(w, rifiutato, {}), c.attese) << c.nome;
        if (rifiutato) {
            EXPECT_EQ(numeri(w), std::vector<std::int32_t>{kFilaRiferimento}) << c.nome;
            EXPECT_TRUE(w.CurveFile.empty()) << c.nome;
        } else {
            EXPECT_EQ(w.LFile.size(), static_cast<std::size_t>(c.attese) + 1) << c.nome;
        }
    }
}

TEST(ModoAutocad, HeadlandCurvesPairing)
{
    // Passes -2, -1, reference, 1, 2, 3 across a grid-aligned field.
    TWork w;
    lavoroDXF(w, {{0, 5}, {200, 5}, {200, 52}, {0, 52}}, {10, 41}, {150, 41}, 10);
    VKModAutocadCreaFileNuove(w, true, {});
    ASSERT_EQ(numeri(w), (std::vector<std::int32_t>{-2, -1, kFilaRiferimento, 1, 2, 3}));
    std::vector<std::pair<std::int32_t, std::int32_t>> coppie;
    for (const CCurva& c : w.CurveFile) {
        coppie.emplace_back(c.Pass1, c.Pass2);
        EXPECT_FALSE(c.LPtCurva.empty());
    }
    EXPECT_EQ(coppie, (std::vector<std::pair<std::int32_t, std::int32_t>>{{-2, -1}, {-1, 2}, {2, 3}}));
}

TEST(ModoAutocad, HeadingAlongThePassEitherWay)
{
    TFile f;
    f.PT1.Est = 0;
    f.PT2.Est = 10;
    f.PT2.Nord = 10; // 45 degrees
    struct Caso {
        double dir;
        bool ok;
    };
    for (const Caso c : {Caso{kPi / 4, true}, Caso{kPi / 4 + 2 * kPi, true}, Caso{kPi / 4 + kPi, true},
                         Caso{kPi / 4 - kPi, true}, Caso{kPi / 4 + kPi / 2, false}, Caso{kPi / 4 + 0.7, true},
                         Caso{kPi / 4 + 0.8, false}})
        EXPECT_EQ(VKModAutocadDirezioneOK(f, c.dir, kPi / 4), c.ok) << c.dir;
}

struct Dxf {
    test::Scenario s;
    Impostazioni imp;
    ValoriDerivati derivati;
    SezioniPubblicate sezioni;
    TVkMainButtons barra{s.Vista};
    std::vector<RichiestaSalvataggio> salvataggi;
    std::unique_ptr<MotoreAggancioAB> aggancio;
    std::shared_ptr<ModoAutocad> modo;

    Dxf()
    {
        barra.SetSuonoClick([](int) {});
        imp.AutoHook.store(true);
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
        modo = RegistraModoAutocad(s.Modi(), s.Motore.get(), c);
    }

    void fix(double e, double n, double gon)
    {
        s.Posizione(e, n, gon, kAvanti);
        s.PassoCalcoli(100);
    }
};

TEST(ModoAutocad, ConfirmedPolygonPointsAAndBLayThePassesThenHookAndEnd)
{
    Dxf t;
    t.s.ApriLavoro(7, 0);
    t.s.ConLavoro([](TWork& w) {
        TWork d;
        lavoroDXF(d, {{0, 0}, {100, 0}, {100, 60}, {0, 60}}, {0, 0}, {1, 0}, 10);
        w.DXFVertexPolylineList = d.DXFVertexPolylineList;
        w.DXFNomeTracc = d.DXFNomeTracc;
        w.Campitor.LargMax = 10;
        w.DXFTracciamento = 1;
        w.SubModalita = kSubModalitaTracciamento;
        w.DXFFailedList = {"earlier piece"};
    });
    // The tracing sub-mode hands its pieces over at each pass end and its
    // failed uploads at the job end.
    int pezzi = 0;
    std::vector<std::string> riprovati;
    t.modo->PezzoFineFila = [&pezzi](TWork&) { ++pezzi; };
    t.modo->RiprovaPezzi = [&riprovati](TWork& w) { riprovati = std::move(w.DXFFailedList); };
    t.modo->VKModAutocadInitFase0(false);
    t.fix(50, 5, 100);
    EXPECT_FALSE(t.barra.Visible()) << "no A/B bar before the polygon is confirmed";
    t.s.ConLavoro([](TWork& w) { w.DXFTracciamento = 2; });
    t.fix(50, 5, 100);
    ASSERT_TRUE(t.barra.Visible());
    {
        const TBarraDomanda b = t.barra.Copia();
        EXPECT_EQ(b.Code, "STRAIGHTDXF_AB_START");
        ASSERT_EQ(b.Btns.size(), 3u);
        EXPECT_EQ(b.Btns[0].Code, 71);
        EXPECT_EQ(b.Btns[1].Code, 72);
        EXPECT_EQ(b.Btns[2].Code, 73);
    }
    // Point A, a drive east along y = 5, point B.
    t.s.Posizione(10, 5, 100);
    t.modo->VKModAutocadIniziaAB(false);
    t.s.Avanza(kAttesaPuntoA);
    t.s.PassoCalcoli(100);
    EXPECT_EQ(t.barra.Copia().Code, "STRAIGHTDXF_AB_END");
    for (double x = 11; x <= 60; x += 1)
        t.fix(x, 5, 100);
    ASSERT_TRUE(t.modo->VKModAutocadCompletaAB(false));
    EXPECT_FALSE(t.barra.Visible());
    {
        auto l = t.s.Lavoro.Leggi();
        EXPECT_EQ(l->Fase, 2);
        // Left of east is north: y = 5, 15, ..., 55; nothing to the right.
        EXPECT_EQ(numeri(*l), (std::vector<std::int32_t>{-6, -5, -4, -3, -2, -1, kFilaRiferimento}));
        EXPECT_NEAR(fila(*l, -1).PT1.Nord, 5.0, 1e-9);
        EXPECT_NEAR(fila(*l, -3).PT2.Nord, 25.0, 1e-9);
    }
    // Driving west on y = 25 hooks pass -3 and guides on it.
    t.s.Imp.PrecDistAggancio = 1.0;
    for (double x = 90; x >= 60; x -= 1)
        t.fix(x, 25.3, 300);
    t.s.Avanza(2000);
    t.fix(59, 25.3, 300);
    t.fix(58, 25.3, 300);
    EXPECT_EQ(t.s.Agganciato(), 100);
    EXPECT_EQ(t.s.FilaCorr(), -3);
    EXPECT_NEAR(std::fabs(t.s.Programma.DistBarLed.load()), 0.3, 1e-6);
    t.modo->VKModAutocadTerminaFila();
    {
        auto l = t.s.Lavoro.Leggi();
        EXPECT_EQ(l->Agganciato, 0);
        EXPECT_EQ(fila(*l, -3).Fatta, 1);
    }
    EXPECT_EQ(pezzi, 1);
    t.modo->VKModAutocadTerminaLavoro();
    auto l = t.s.Lavoro.Leggi();
    EXPECT_EQ(l->Fase, 3);
    EXPECT_EQ(l->DXFTracciamento, 1);
    EXPECT_EQ(riprovati, std::vector<std::string>{"earlier piece"});
}

// Point B over a polygon with a stray vertex far off: the mode lays no
// pass beyond the reference one and tells the operator why, in place of
// "go to the new pass".
TEST(ModoAutocad, PointBOverAStrayVertexTellsTheOperatorAndLaysNothing)
{
    Dxf t;
    t.s.ApriLavoro(7, 0);
    t.s.ConLavoro([](TWork& w) {
        TWork d;
        lavoroDXF(d, {{0, 0}, {100, 0}, {100, 60}, {50, 2222221}, {0, 60}}, {0, 0}, {1, 0}, 10);
        w.DXFVertexPolylineList = d.DXFVertexPolylineList;
        w.DXFNomeTracc = d.DXFNomeTracc;
        w.Campitor.LargMax = 10;
        w.DXFTracciamento = 2;
    });
    t.modo->VKModAutocadInitFase0(false);
    t.s.Posizione(10, 5, 100);
    t.modo->VKModAutocadIniziaAB(false);
    t.s.Avanza(kAttesaPuntoA);
    t.s.PassoCalcoli(100);
    for (double x = 11; x <= 60; x += 1)
        t.fix(x, 5, 100);
    ASSERT_TRUE(t.modo->VKModAutocadCompletaAB(false));
    EXPECT_EQ(t.s.Vista.Messaggi().Flash_Txt, kMsgLineeTroppe);
    auto l = t.s.Lavoro.Leggi();
    EXPECT_EQ(l->Fase, 2);
    EXPECT_EQ(numeri(*l), std::vector<std::int32_t>{kFilaRiferimento});
}

} // namespace
} // namespace velkor
