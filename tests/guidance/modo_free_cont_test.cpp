// Free passes and the field border drive on the real computation cycle and
// hook engine (velkor::test::Scenario), with the contour geometry checked
// against Boost.Geometry (buffer with mitre joins, area, within):
//  - the ring test (border inside, a vertex on the ray counted once);
//  - the start-zone watch at exactly three widths, the short-pass rule, the
//    area limit;
//  - a rectangle driven clockwise and anticlockwise, an L-shaped field and
//    one with a bay: inner and outer rings, area and perimeter, and the
//    first free pass inside the field;
//  - two rings: the guidance line inside the first, the outer ring on the
//    first ring and the inner on the last loop;
//  - free passes from the last driven pass without contour (left and right,
//    a closed lap, the first-pass side rule), pass numbers rising across a
//    reopen, the short-pass erase giving back area, distance and perimeter;
//  - a contour job: leaving the inner ring ends the pass, a pass whose ends
//    both lie outside is not built, the fictitious pass.
// labels: contour

#include "guidance/modo_free_cont.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <gtest/gtest.h>

#include "core/bottoni.h"
#include "core/impostazioni.h"
#include "core/valori_derivati.h"
#include "guidance/crea_sezioni.h"
#include "guidance/support/scenario.h"

namespace velkor {
namespace {

namespace bg = boost::geometry;
using Pt = bg::model::d2::point_xy<double>;
using Poly = bg::model::polygon<Pt>;
using MultiPoly = bg::model::multi_polygon<Poly>;
using XY = std::pair<double, double>;
using test::GonVerso;
using test::kAvanti;

constexpr double kPi = std::numbers::pi;
constexpr double kLarg = 6.0;
constexpr double kPasso = 0.45; // m between fixes

TPunti P(double e, double n)
{
    TPunti p;
    p.Est = e;
    p.Nord = n;
    return p;
}

// The corners of a path walked in steps of about `passo` (the last corner
// included once).
std::vector<XY> cammino(const std::vector<XY>& angoli, double passo = kPasso)
{
    std::vector<XY> r;
    for (std::size_t k = 0; k + 1 < angoli.size(); ++k) {
        const auto [e1, n1] = angoli[k];
        const auto [e2, n2] = angoli[k + 1];
        const int n = std::max(1, static_cast<int>(std::ceil(std::hypot(e2 - e1, n2 - n1) / passo)));
        for (int i = 0; i < n; ++i)
            r.emplace_back(e1 + (e2 - e1) * i / n, n1 + (n2 - n1) * i / n);
    }
    r.push_back(angoli.back());
    return r;
}

Poly poligono(const std::vector<XY>& v)
{
    Poly p;
    for (const auto& [e, n] : v)
        bg::append(p.outer(), Pt(e, n));
    bg::correct(p);
    return p;
}

Poly poligono(const std::vector<TPunti>& v)
{
    std::vector<XY> xy;
    for (const TPunti& p : v)
        xy.emplace_back(p.Est, p.Nord);
    return poligono(xy);
}

// Area of the track polygon grown (or shrunk) by `d` with mitre joins.
double areaBuffer(const std::vector<XY>& angoli, double d)
{
    MultiPoly in, out;
    in.push_back(poligono(angoli));
    bg::buffer(in, out, bg::strategy::buffer::distance_symmetric<double>(d), bg::strategy::buffer::side_straight(),
               bg::strategy::buffer::join_miter(), bg::strategy::buffer::end_flat(),
               bg::strategy::buffer::point_square());
    return bg::area(out);
}

// A job of mode 4 whose track is `punti` (pass `fila`, heading along the way).
void traccia(TWork& w, const std::vector<XY>& punti, std::int32_t fila)
{
    for (std::size_t i = 0; i < punti.size(); ++i) {
        const XY& a = punti[i];
        const XY& b = i + 1 < punti.size() ? punti[i + 1] : punti[i];
        const XY& c = i + 1 < punti.size() ? punti[i] : punti[i - 1];
        TPunti p = P(a.first, a.second);
        p.Dir = GonVerso(c.first, c.second, b.first, b.second);
        p.Fila = fila;
        w.LPunti.push_back(p);
    }
}

// ---- pure geometry

TEST(RingTest, BorderInsideAndAVertexOnTheRayCountedOnce)
{
    const std::vector<TPunti> diamante{P(0, -1), P(1, 0), P(0, 1), P(-1, 0), P(0, -1)};
    const std::vector<TPunti> quadrato{P(0, 0), P(4, 0), P(4, 4), P(0, 4), P(0, 0)};
    struct Caso {
        const std::vector<TPunti>* anello;
        double e, n;
        bool dentro;
    };
    const Caso casi[] = {
        {&diamante, -0.5, 0.0, true}, // the ray meets the vertex (1, 0)
        {&diamante, 0.0, 0.0, true},
        {&diamante, -2.0, 0.0, false},
        {&diamante, 0.5, 0.5, true},   // on the border
        {&diamante, 0.6, 0.6, false},
        {&quadrato, 2.0, 4.0, true},   // on the top edge
        {&quadrato, 2.0, 0.0, true},
        {&quadrato, -1.0, 4.0, false}, // the ray runs along an edge
        {&quadrato, -1.0, 2.0, false},
        {&quadrato, 4.0 + 1e-6, 2.0, false},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(VKModFreeContDentro(*c.anello, false, c.e, c.n), c.dentro) << c.e << " " << c.n;
    // A job without contour: everything is inside.
    EXPECT_TRUE(VKModFreeContDentro({}, true, 1e6, 1e6));
    EXPECT_FALSE(VKModFreeContDentro({}, false, 0, 0));
}

TEST(StartZone, LeftAndEnteredOnlyStrictlyBeyondAndWithinThreeWidths)
{
    std::vector<TFile> anelli;
    const TPunti inizio = P(100, 100);
    EXPECT_EQ(PassoZonaPartenza(anelli, inizio, 7, 100, 100, kLarg), EsitoZona::PrimoAnello);
    ASSERT_EQ(anelli.size(), 1u);
    EXPECT_EQ(anelli[0].Num, 7);
    // Exactly three widths neither leaves nor enters.
    EXPECT_EQ(PassoZonaPartenza(anelli, inizio, 8, 118, 100, kLarg), EsitoZona::Nulla);
    EXPECT_EQ(PassoZonaPartenza(anelli, inizio, 9, 118.001, 100, kLarg), EsitoZona::Uscita);
    EXPECT_EQ(PassoZonaPartenza(anelli, inizio, 10, 200, 100, kLarg), EsitoZona::Nulla);
    EXPECT_EQ(PassoZonaPartenza(anelli, inizio, 11, 118, 100, kLarg), EsitoZona::Nulla);
    EXPECT_EQ(PassoZonaPartenza(anelli, inizio, 12, 117.999, 100, kLarg), EsitoZona::Rientro);
    EXPECT_EQ(PassoZonaPartenza(anelli, inizio, 13, 110, 100, kLarg), EsitoZona::AncoraDentro);
    // With no width the zone has no inside: closing is never offered.
    std::vector<TFile> senza;
    PassoZonaPartenza(senza, inizio, 0, 100, 100, 0.0);
    EXPECT_EQ(PassoZonaPartenza(senza, inizio, 1, 150, 100, 0.0), EsitoZona::Uscita);
    EXPECT_EQ(PassoZonaPartenza(senza, inizio, 2, 100, 100, 0.0), EsitoZona::Nulla);
}

TEST(ShortPass, AttemptPointsAndAreaLimit)
{
    // SecondForAggancio div IntervalRecord; no interval records every fix.
    struct {
        int sec, intervallo;
        std::int64_t punti;
    } casi[] = {{1, 2, 0}, {2, 1, 2}, {5, 2, 2}, {1, 0, 1}, {3, -4, 3}, {0, 2, 0}, {-1, 0, 0}};
    for (const auto& c : casi)
        EXPECT_EQ(PuntiTentativo(c.sec, c.intervallo), c.punti) << c.sec << " " << c.intervallo;

    struct {
        int limite, uso;
        double fatta, area;
        bool scatta;
    } limiti[] = {
        {80, 1, 79.4, 100, false}, {80, 1, 79.5, 100, true}, {80, 1, 85.4, 100, true},
        {80, 1, 85.6, 100, false}, {100, 1, 250, 100, true}, {80, -1, 80, 100, false},
        {0, 1, 80, 100, false},    {80, 1, 80, 0, false},    {1, 1, -5, 100, false},
    };
    for (const auto& l : limiti) {
        std::atomic<bool> superata{false};
        EXPECT_EQ(GestLimitPercArea(l.limite, l.uso, l.fatta, l.area, superata), l.scatta) << l.fatta;
        EXPECT_EQ(superata.load(), l.scatta);
    }
    std::atomic<bool> gia{true};
    EXPECT_FALSE(GestLimitPercArea(80, 1, 80, 100, gia));
}

// The rings of a closed border drive against the track grown and shrunk by
// half a width.
struct CasoCampo {
    const char* nome;
    std::vector<XY> angoli; // closed
};

class RingsOfAField : public ::testing::TestWithParam<CasoCampo> {};

TEST_P(RingsOfAField, InnerAndOuterRingsAreTheBorderOffsetByHalfAWidth)
{
    const CasoCampo& c = GetParam();
    for (const bool inverti : {false, true}) {
        std::vector<XY> angoli = c.angoli;
        if (inverti)
            std::reverse(angoli.begin(), angoli.end());
        TWork w;
        w.Modalita = 4;
        w.Campitor.LargMax = kLarg;
        traccia(w, cammino(angoli), -1);
        TFile r;
        r.Num = 0;
        w.LPassateCont.push_back(r);
        const auto a = CalcolaAnelliContorno(w, ParametriAnelli{});
        ASSERT_TRUE(a);
        EXPECT_EQ(a->ContOrario, !inverti) << c.nome; // every field is listed clockwise
        const double est = areaBuffer(c.angoli, kLarg / 2);
        const double inn = areaBuffer(c.angoli, -kLarg / 2);
        EXPECT_NEAR(std::fabs(bg::area(poligono(a->Est))), est, 0.01 * est) << c.nome << inverti;
        EXPECT_NEAR(std::fabs(bg::area(poligono(a->Int))), inn, 0.01 * inn) << c.nome << inverti;
        EXPECT_NEAR(a->Misure.Area, std::fabs(bg::area(poligono(a->Est))), 1e-6 * est);
        EXPECT_GT(a->Misure.Perimetro, 0.0);
        const Poly campo = poligono(c.angoli);
        for (const TPunti& p : a->Int)
            EXPECT_TRUE(bg::within(Pt(p.Est, p.Nord), campo)) << c.nome << " " << p.Est << " " << p.Nord;
        for (const TPunti& p : a->Est)
            EXPECT_FALSE(bg::within(Pt(p.Est, p.Nord), campo)) << c.nome << " " << p.Est << " " << p.Nord;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Campi, RingsOfAField,
    ::testing::Values(
        // Clockwise as listed, starting in the middle of an edge.
        CasoCampo{"clockwise rectangle", {{50, 0}, {0, 0}, {0, 50}, {100, 50}, {100, 0}, {50, 0}}},
        CasoCampo{"L shape", {{40, 0}, {0, 0}, {0, 80}, {30, 80}, {30, 30}, {80, 30}, {80, 0}, {40, 0}}},
        CasoCampo{"bay", {{50, 0}, {0, 0}, {0, 60}, {40, 60}, {40, 30}, {60, 30}, {60, 60}, {100, 60}, {100, 0},
                          {50, 0}}}),
    [](const ::testing::TestParamInfo<CasoCampo>& i) { return std::string(i.param.nome[0] == 'c' ? "Rectangle" : i.param.nome[0] == 'L' ? "LShape" : "Bay"); });

TEST(FreePasses, LeftAndRightOfTheLastRunClosedLapsAndTheFirstPassSide)
{
    TWork w;
    w.Modalita = 4;
    w.FreeSenzaCont = true;
    w.FilaCorr = 0;
    w.Campitor.LargMax = kLarg;
    const std::vector<XY> dritto = cammino({{0, 0}, {0, 100}});
    traccia(w, dritto, 0);
    int numero = 0;
    ParametriFileFree p;
    p.IntervalRecord = 0;
    p.Ottimizza.PrecOttimizzaPass = 0.1; // keeps every offset point
    p.NuovoNome = [&] { return ++numero; };
    FileFree f = CalcolaFileFree(w, -1, 0, p);
    ASSERT_EQ(f.Cosa, FileFree::Esito::Nuove);
    ASSERT_EQ(f.File.size(), 2u);
    EXPECT_EQ(f.File[0].Num, 1);
    EXPECT_EQ(f.File[1].Num, 2);
    // The offsets of a straight pass: the pass moved one width to the left
    // (west) and to the right (east), as long as it and with its heading.
    for (const auto& [k, e] : {std::pair{0, -kLarg}, std::pair{1, kLarg}}) {
        const TFile& fila = f.File[static_cast<std::size_t>(k)];
        ASSERT_EQ(fila.LPtPrg.size(), dritto.size());
        for (std::size_t i = 0; i < dritto.size(); ++i) {
            EXPECT_NEAR(fila.LPtPrg[i].Est, e, 1e-9);
            EXPECT_NEAR(fila.LPtPrg[i].Nord, dritto[i].second, 1e-9);
            EXPECT_NEAR(fila.LPtPrg[i].Dir, k == 0 ? -100.0 : 100.0, 1e-9); // heading -/+ 100 gon
        }
        EXPECT_NEAR(fila.PT1.Nord, 0.0, 1e-9);
        EXPECT_NEAR(fila.PT2.Nord, 100.0, 1e-9);
        EXPECT_FALSE(fila.LInfoSez.empty());
    }

    // The first pass of a job with a boom of sections and "<LEFT>" builds
    // the left pass only (and "<RIGHT>" the right one).
    w.FilaCorr = -1;
    w.Campitor.LargSezStr = "3#3";
    w.Campitor.SezioniMax = 1;
    ToolExtensionCheck(w.Campitor);
    ASSERT_TRUE(ToolWithSection(w.Campitor));
    const double larg = w.Campitor.LargMax;
    for (const auto& [lato, est] : {std::pair{"<LEFT>", -larg}, std::pair{"<RIGHT>", larg}}) {
        w.Campitor.SezPrimaPass = lato;
        f = CalcolaFileFree(w, -1, 0, p);
        ASSERT_EQ(f.File.size(), 1u) << lato;
        EXPECT_NEAR(f.File[0].LPtPrg[5].Est, est, 1e-9) << lato;
    }

    // A lap that ends where it began gives closed offsets.
    TWork giro;
    giro.Modalita = 4;
    giro.FreeSenzaCont = true;
    giro.FilaCorr = 3;
    giro.Campitor.LargMax = kLarg;
    std::vector<XY> cerchio;
    for (int i = 0; i <= 360; ++i)
        cerchio.emplace_back(50 * std::cos(i * kPi / 180), 50 * std::sin(i * kPi / 180));
    traccia(giro, cerchio, 3);
    f = CalcolaFileFree(giro, -1, 0, p);
    ASSERT_EQ(f.File.size(), 2u);
    for (const TFile& fila : f.File) {
        ASSERT_GE(fila.LPtPrg.size(), 3u);
        EXPECT_NEAR(fila.LPtPrg.front().Est, fila.LPtPrg.back().Est, 1e-9);
        EXPECT_NEAR(fila.LPtPrg.front().Nord, fila.LPtPrg.back().Nord, 1e-9);
        const double r = std::hypot(fila.LPtPrg[90].Est, fila.LPtPrg[90].Nord);
        EXPECT_TRUE(std::fabs(r - 44.0) < 0.05 || std::fabs(r - 56.0) < 0.05) << r;
    }

    // Too few points, and a run no longer than a hook attempt.
    TWork corto;
    corto.Modalita = 4;
    traccia(corto, {{0, 0}, {0, 1}}, 0);
    EXPECT_EQ(CalcolaFileFree(corto, -1, 0, p).Cosa, FileFree::Esito::PocoPunti);
    traccia(corto, {{0, 2}, {0, 3}}, 5);
    p.SecondForAggancio = 2;
    p.IntervalRecord = 1; // two points for an attempt: a run of 3 is erased
    EXPECT_EQ(CalcolaFileFree(corto, -1, 0, p).Cosa, FileFree::Esito::Cancellata);
    EXPECT_EQ(CalcolaFileFree(corto, -1, 0, p).Da, 2u);
}

TEST(FreePasses, InAContourOnlyPassesReachingTheFieldAndOtherwiseTheFictitiousOne)
{
    TWork w;
    w.Modalita = 4;
    w.FilaCorr = 7;
    w.Campitor.LargMax = kLarg;
    // The field: x 0..20; a pass along x = 17 has its left offset inside
    // and its right one (x = 23) outside.
    w.LContEst = {P(0, -10), P(20, -10), P(20, 110), P(0, 110), P(0, -10)};
    traccia(w, cammino({{17, 0}, {17, 100}}), 7);
    int numero = 10;
    ParametriFileFree p;
    p.IntervalRecord = 0;
    p.FaiCont_Free = true;
    p.EstGPSCentro = 17;
    p.NordGPSCentro = 100;
    p.EstLav = 17;
    p.NordLav = 101;
    p.NuovoNome = [&] { return ++numero; };
    FileFree f = CalcolaFileFree(w, -1, 0, p);
    ASSERT_EQ(f.File.size(), 1u);
    EXPECT_NEAR(f.File[0].PT1.Est, 11.0, 1e-9);
    EXPECT_EQ(f.File[0].Num, 11);
    // Both sides outside: the fictitious pass 10 km east.
    w.LContEst = {P(100, -10), P(120, -10), P(120, 110), P(100, 110), P(100, -10)};
    f = CalcolaFileFree(w, -1, 0, p);
    ASSERT_EQ(f.File.size(), 1u);
    EXPECT_EQ(f.File[0].Num, 12);
    EXPECT_NEAR(f.File[0].PT1.Est, 10017.0, 1e-9);
    ASSERT_EQ(f.File[0].LPtPrg.size(), 2u);
    EXPECT_NEAR(f.File[0].LPtPrg[1].Nord, 101.0, 1e-9);
    // A pass of 10 points or fewer leaves the passes as they are.
    TWork corto;
    corto.Modalita = 4;
    corto.LFile.push_back(TFile{});
    traccia(corto, cammino({{0, 0}, {0, 4}}), 2);
    EXPECT_EQ(CalcolaFileFree(corto, -1, 0, p).Cosa, FileFree::Esito::Invariate);
}

TEST(BorderVariants, TheContourModeDiffersOnlyWhereItsUnitDoes)
{
    const VarianteContorno libero;
    const VarianteContorno dritto = VarianteDrittoCont();
    EXPECT_EQ(libero.Modalita, 4);
    EXPECT_EQ(dritto.Modalita, 3);
    EXPECT_EQ(std::tuple(libero.DomandaInizio, libero.DomandaChiudi, libero.CodiceInizio, libero.CodiceChiudi,
                         libero.CodiceNuovo),
              std::tuple(std::string_view("FREECONT_BORDERSTART"), std::string_view("FREECONT_BORDERCLOSE[UP]"), 41,
                         42, 43));
    EXPECT_EQ(std::tuple(dritto.DomandaInizio, dritto.DomandaChiudi, dritto.CodiceInizio, dritto.CodiceChiudi,
                         dritto.CodiceNuovo),
              std::tuple(std::string_view("STRAIGHTCONT_BORDERSTART"), std::string_view("STRAIGHTCONT_BORDERCLOSE[UP]"),
                         31, 32, 33));
    EXPECT_TRUE(libero.ChiusuraLibera);
    EXPECT_FALSE(dritto.ChiusuraLibera);
    EXPECT_EQ(libero.LimiteSuonoFuoriLinea, 1000.0);
    EXPECT_TRUE(std::isinf(dritto.LimiteSuonoFuoriLinea));
    std::vector<TFile> file(3);
    file[0].Num = -2;
    file[1].Num = 4;
    file[2].Num = 1;
    EXPECT_EQ(dritto.NumeroLineaAnello(file), 5);
    EXPECT_EQ(dritto.NumeroLineaAnello({}), 1);
}

// ---- the mode on the computation cycle

struct Libero {
    test::Scenario s;
    Impostazioni imp;
    ValoriDerivati derivati;
    SezioniPubblicate sezioni;
    TGeneralStatus stato;
    TVkMainButtons barra{s.Vista};
    std::vector<RichiestaSalvataggio> salvataggi;
    std::shared_ptr<ModoFreeCont> modo;

    explicit Libero(bool contorno)
    {
        barra.SetSuonoClick([](int) {});
        imp.AutoHook.store(true);
        imp.FaiCont_Free.store(contorno);
        imp.IntervalRecord.store(0);
        imp.SecondForAggancio.store(1);
        imp.ZoomChange.store(true);
        derivati.PrecDistAggancio.store(1.0);
        s.Imp.SecondForAggancio = 1;
        ContestoContorno c;
        c.Base.Lavoro = &s.Lavoro;
        c.Base.Vista = &s.Vista;
        c.Base.Programma = &s.Programma;
        c.Base.Imp = &imp;
        c.Base.Derivati = &derivati;
        c.Base.Gnss = &s.Gnss;
        c.Base.Orologio = &s.Orologio;
        c.Base.Barra = &barra;
        c.Base.SezioniLive = &sezioni;
        c.Base.Dispositivi = s.Dispositivi;
        c.Base.Salva = [this](const RichiestaSalvataggio& r) { salvataggi.push_back(r); };
        c.Base.Traduci = [](std::string_view t) { return std::string(t); };
        c.Base.Registrazione = [this](const GnssSnapshot&, platform::Tick t) {
            ContestoRegistrazione r = s.Registrazione;
            r.Adesso = t;
            return r;
        };
        c.StatoGen = &stato;
        modo = RegistraModoFreeCont(s.Modi(), s.Motore.get(), c, [this](platform::Tick) {
            CicloAggancio x;
            x.Imp = s.Imp;
            x.Registrazione = s.Registrazione;
            x.Dispositivi = s.Dispositivi;
            return x;
        });
        TWork& w = s.ApriLavoro(4, 0);
        (void)w;
        s.ConLavoro([](TWork& l) {
            l.Campitor.LargMax = kLarg;
            l.Campitor.TrattStr = "-3.00;3.00";
        });
    }
    void fix(double e, double n, double gon)
    {
        s.Posizione(e, n, gon, kAvanti);
        s.PassoCalcoli(100);
    }
    void guida(const std::vector<XY>& p)
    {
        for (std::size_t i = 0; i < p.size(); ++i) {
            const XY& b = i + 1 < p.size() ? p[i + 1] : p[i];
            const XY& c = i + 1 < p.size() ? p[i] : p[i - 1];
            fix(p[i].first, p[i].second, GonVerso(c.first, c.second, b.first, b.second));
        }
    }
    template <class F>
    auto lavoro(F f)
    {
        auto l = s.Lavoro.Leggi();
        return f(*l);
    }
};

TEST(FreeContourJob, ARectangleDrivenBothWaysGivesRingsAreaAndAFirstPassInside)
{
    const std::vector<XY> orario{{50, 0}, {0, 0}, {0, 50}, {100, 50}, {100, 0}, {50, 0}};
    for (const bool antiorario : {false, true}) {
        Libero t(true);
        std::vector<XY> angoli = orario;
        if (antiorario)
            std::reverse(angoli.begin(), angoli.end());
        const std::vector<XY> bordo = cammino(angoli);
        EXPECT_GT(bordo.size(), 650u);
        t.s.Posizione(50, 0, GonVerso(50, 0, angoli[1].first, angoli[1].second), kAvanti);
        t.modo->VKModFreeContInitPrepara(false);
        EXPECT_EQ(t.lavoro([](const TWork& w) { return w.Fase; }), -1);
        EXPECT_EQ(t.barra.Code(), "FREECONT_BORDERSTART");
        t.modo->VKModFreeContInitFase0(false);
        EXPECT_EQ(t.lavoro([](const TWork& w) { return w.Agganciato; }), 100);
        EXPECT_FALSE(t.barra.Visible());
        bool offerta = false;
        for (std::size_t i = 0; i < bordo.size(); ++i) {
            const XY& b = i + 1 < bordo.size() ? bordo[i + 1] : bordo[i];
            const XY& c = i + 1 < bordo.size() ? bordo[i] : bordo[i - 1];
            t.fix(bordo[i].first, bordo[i].second, GonVerso(c.first, c.second, b.first, b.second));
            if (t.barra.Visible() && t.barra.Code() == "FREECONT_BORDERCLOSE[UP]") {
                // Offered only once back within three widths of the start.
                EXPECT_LT(std::hypot(bordo[i].first - 50, bordo[i].second), 3 * kLarg);
                EXPECT_GT(i, bordo.size() / 2);
                offerta = true;
            }
        }
        EXPECT_TRUE(offerta);
        const double fattaPrima = t.lavoro([](const TWork& w) { return w.AreaFatta.load(); });
        t.modo->VKModFreeContChiudiCont(false);
        t.lavoro([&](const TWork& w) {
            EXPECT_EQ(w.Fase, 1);
            EXPECT_EQ(w.Agganciato, 0);
            EXPECT_EQ(w.LPunti[w.LPunti.size() - 1].Nota.view(), kNotaClosurePoint);
            EXPECT_EQ(w.LPunti[w.LPunti.size() - 1].Ora, w.LPunti[0].Ora);
            const double est = areaBuffer(orario, kLarg / 2);
            const double inn = areaBuffer(orario, -kLarg / 2);
            EXPECT_NEAR(std::fabs(bg::area(poligono(w.LContEst))), est, 0.01 * est);
            EXPECT_NEAR(std::fabs(bg::area(poligono(w.LContInt))), inn, 0.01 * inn);
            EXPECT_NEAR(w.Area, std::fabs(bg::area(poligono(w.LContEst))), 1e-6 * est);
            EXPECT_NEAR(w.Perimetro, 2 * (106 + 56), 10.0); // corners cut, not mitred
            EXPECT_NEAR(w.AreaFatta.load(), fattaPrima / 2, 1e-6 * fattaPrima + 1e-9);
            // One pass, built on the inside only, a width from the border
            // (less at the corners, which the offset cuts).
            ASSERT_EQ(w.LFile.size(), 1u);
            int aUnaLarghezza = 0;
            for (const TPunti& p : w.LFile[0].LPtPrg) {
                const double bordoVicino = std::min({p.Est, 100 - p.Est, p.Nord, 50 - p.Nord});
                EXPECT_GT(bordoVicino, 4.0) << p.Est << " " << p.Nord;
                EXPECT_LT(bordoVicino, kLarg + 0.3) << p.Est << " " << p.Nord;
                aUnaLarghezza += std::fabs(bordoVicino - kLarg) < 0.05;
            }
            EXPECT_GT(aUnaLarghezza, 0.9 * static_cast<double>(w.LFile[0].LPtPrg.size()));
        });
        EXPECT_FALSE(t.salvataggi.empty());
    }
}

TEST(FreeContourJob, TwoRingsGuideInsideTheFirstAndEndBoundNeedsFourPoints)
{
    Libero t(true);
    t.s.Posizione(50, 0, 300, kAvanti);
    t.modo->VKModFreeContInitPrepara(false);
    t.modo->VKModFreeContInitFase0(false);
    // "End bound" with three track points: refused, still driving.
    t.fix(49.5, 0, 300);
    t.modo->VKModFreeContChiudiCont(false);
    EXPECT_EQ(t.lavoro([](const TWork& w) { return w.Fase; }), 0);
    const std::vector<XY> primo{{49.5, 0}, {0, 0}, {0, 50}, {100, 50}, {100, 0}, {50, 0}};
    t.guida(cammino(primo));
    t.modo->VKModFreeContAddNewCont();
    t.lavoro([](const TWork& w) {
        ASSERT_EQ(w.LPassateCont.size(), 2u);
        EXPECT_EQ(w.LPassateCont[0].Fatta, 2);
        EXPECT_EQ(w.SubFase, 1);
        // The guidance line lies one width inside the first ring.
        ASSERT_EQ(w.LFile.size(), 1u);
        EXPECT_NEAR(w.LFile[0].LPtPrg[0].Est, 50.0, 1e-9); // it starts at the machine
        for (std::size_t k = 1; k < w.LFile[0].LPtPrg.size(); ++k) {
            const TPunti& p = w.LFile[0].LPtPrg[k];
            const double d = std::min({p.Est, 100 - p.Est, p.Nord, 50 - p.Nord});
            EXPECT_TRUE(d > 4.0 && d < kLarg + 0.3) << p.Est << " " << p.Nord;
        }
    });
    const std::vector<XY> secondo{{50, 0}, {50, 6}, {6, 6}, {6, 44}, {94, 44}, {94, 6}, {50, 6}};
    t.guida(cammino(secondo));
    // On the inner line the light bar reads about 0.
    EXPECT_NEAR(t.s.Programma.DistBarLed.load(), 0.0, 0.05);
    t.modo->VKModFreeContChiudiCont(false);
    t.lavoro([](const TWork& w) {
        const std::vector<XY> anello1{{50, 0}, {0, 0}, {0, 50}, {100, 50}, {100, 0}, {50, 0}};
        const std::vector<XY> anello2{{50, 6}, {6, 6}, {6, 44}, {94, 44}, {94, 6}, {50, 6}};
        const double est = areaBuffer(anello1, kLarg / 2);
        const double inn = areaBuffer(anello2, -kLarg / 2);
        EXPECT_NEAR(std::fabs(bg::area(poligono(w.LContEst))), est, 0.015 * est);
        EXPECT_NEAR(std::fabs(bg::area(poligono(w.LContInt))), inn, 0.015 * inn);
        EXPECT_NEAR(w.Area, std::fabs(bg::area(poligono(w.LContEst))), 1e-6 * est);
    });
}

TEST(FreeJob, PassesFollowTheLastDrivenPassNumbersRiseAndAShortPassIsErased)
{
    Libero t(false);
    t.s.Posizione(0, 0, 0, kAvanti);
    t.modo->VKModFreeContInitPrepara(false);
    t.lavoro([](const TWork& w) {
        EXPECT_TRUE(w.FreeSenzaCont);
        EXPECT_EQ(w.Fase, 0);
        ASSERT_EQ(w.LFile.size(), 1u);
        EXPECT_EQ(w.LFile[0].Num, 0);
        EXPECT_TRUE(w.LFile[0].LInfoSez.empty());
    });
    t.fix(0, 0.5, 0);
    EXPECT_EQ(t.lavoro([](const TWork& w) { return w.Fase; }), 1);
    // The operator hooks the start pass (10 km away) by hand and drives.
    t.s.Calcoli().AggancioManuale();
    EXPECT_EQ(t.s.Agganciato(), 100);
    EXPECT_EQ(t.s.FilaCorr(), 0);
    t.guida(cammino({{0, 1}, {0, 100}}));
    t.s.Calcoli().TerminaFila();
    t.lavoro([](const TWork& w) {
        EXPECT_EQ(w.Agganciato, 0);
        ASSERT_EQ(w.LFile.size(), 2u);
        EXPECT_EQ(w.LFile[0].Num, 1);
        EXPECT_EQ(w.LFile[1].Num, 2);
        EXPECT_NEAR(w.LFile[0].LPtPrg[50].Est, -kLarg, 1e-6);
        EXPECT_NEAR(w.LFile[1].LPtPrg[50].Est, kLarg, 1e-6);
    });
    ASSERT_FALSE(t.salvataggi.empty());
    EXPECT_TRUE(t.salvataggi.back().CopiaSuBuffer);
    // A U-turn onto the right pass: the attempt, then the hook.
    t.guida(cammino({{6, 110}, {6, 100}, {6, 40}}));
    EXPECT_EQ(t.s.Agganciato(), 100);
    EXPECT_EQ(t.s.FilaCorr(), 2);
    EXPECT_NEAR(t.s.Programma.DistBarLed.load(), 0.0, 1e-6);
    t.s.Calcoli().TerminaFila();
    t.lavoro([](const TWork& w) {
        ASSERT_EQ(w.LFile.size(), 2u);
        EXPECT_EQ(w.LFile[0].Num, 3);
        EXPECT_EQ(w.LFile[1].Num, 4);
    });

    // A pass no longer than a hook attempt: erased with what it added.
    const auto conti = [&] {
        return t.lavoro([](const TWork& w) {
            return std::tuple{w.LPunti.size(), w.AreaFatta.load(), w.DistFatta.load(), w.TmpPerimParz.load()};
        });
    };
    const auto prima = conti();
    t.imp.SecondForAggancio.store(3);
    t.s.Posizione(12, 30, 200, kAvanti);
    t.s.Calcoli().AggancioManuale();
    ASSERT_EQ(t.s.Agganciato(), 100);
    t.fix(12, 29.5, 200);
    ASSERT_GT(std::get<0>(conti()), std::get<0>(prima));
    t.s.Calcoli().TerminaFila();
    const auto dopo = conti();
    EXPECT_EQ(std::get<0>(dopo), std::get<0>(prima));
    EXPECT_NEAR(std::get<1>(dopo), std::get<1>(prima), 1e-6);
    EXPECT_NEAR(std::get<2>(dopo), std::get<2>(prima), 1e-6);
    EXPECT_NEAR(std::get<3>(dopo), std::get<3>(prima), 1e-6);
    t.lavoro([](const TWork& w) {
        ASSERT_EQ(w.LFile.size(), 2u); // the passes stay
        EXPECT_EQ(w.LFile[0].Num, 3);
    });

    // No working width: no pass can be offset; the operator is told and
    // the passes stay.
    t.s.ConLavoro([](TWork& w) { w.Campitor.LargMax = 0.0; });
    while (t.s.Vista.PrendiFlash()) {
    }
    t.modo->VKModFreeContCreaFile(-1, 0);
    const auto msg = t.s.Vista.PrendiFlash();
    ASSERT_TRUE(msg);
    EXPECT_EQ(msg->Testo, "Cannot create new row: working width is zero");
    EXPECT_EQ(msg->Durata, 10);
    EXPECT_EQ(t.lavoro([](const TWork& w) { return w.LFile.size(); }), 2u);
    t.s.ConLavoro([](TWork& w) { w.Campitor.LargMax = kLarg; });

    // Reopened in phase 1 (the counter raised to the highest pass of the
    // track, as the resume routine does): the passes are built again from
    // the last run, numbered above it.
    const int massimo = t.lavoro([](const TWork& w) {
        int m = 0;
        for (std::size_t i = 0; i < w.LPunti.size(); ++i)
            m = std::max(m, static_cast<int>(w.LPunti[i].Fila));
        return m;
    });
    EXPECT_EQ(massimo, 2);
    t.stato.LastPassCodeUsed.store(massimo);
    t.modo->VKModFreeContCreaFile(-1, 0);
    t.lavoro([&](const TWork& w) {
        ASSERT_EQ(w.LFile.size(), 2u);
        EXPECT_EQ(w.LFile[0].Num, massimo + 1);
        EXPECT_NEAR(w.LFile[0].LPtPrg[5].Est, 12.0, 1e-6);
    });
    // The end of the job, and the hook button takes it up again.
    t.modo->VKModFreeContTerminaLavoro();
    t.s.PassoCalcoli(1100);
    t.s.PassoCalcoli(0);
    EXPECT_EQ(t.lavoro([](const TWork& w) { return w.Fase; }), 2);
    t.s.Calcoli().AggancioManuale();
    EXPECT_EQ(t.lavoro([](const TWork& w) { return w.Fase; }), 1);
}

TEST(FreeContourJob, LeavingTheInnerRingEndsThePassAndAReopenedBorderGoesOn)
{
    Libero t(true);
    t.s.Posizione(50, 0, 300, kAvanti);
    t.modo->VKModFreeContInitPrepara(false);
    t.modo->VKModFreeContInitFase0(false);
    t.guida(cammino({{49.5, 0}, {0, 0}, {0, 50}, {100, 50}, {100, 0}, {50, 0}}));
    t.modo->VKModFreeContChiudiCont(false);
    ASSERT_EQ(t.lavoro([](const TWork& w) { return w.LFile.size(); }), 1u);
    const int primaFila = t.lavoro([](const TWork& w) { return w.LFile[0].Num; });
    // Onto the first pass (6 m inside the bottom edge) heading west.
    t.guida(cammino({{70, 6}, {40, 6}}));
    EXPECT_EQ(t.s.Agganciato(), 100);
    EXPECT_EQ(t.s.FilaCorr(), primaFila);
    // On west across the inner ring (x = 3) and out of the field.
    t.guida(cammino({{40, 6}, {-3, 6}}));
    t.lavoro([&](const TWork& w) {
        EXPECT_EQ(w.Agganciato, 0);
        // The new passes of that run; the one outside the field is not built.
        ASSERT_FALSE(w.LFile.empty());
        for (const TFile& f : w.LFile)
            EXPECT_GT(f.Num, primaFila);
    });

    // A free job reopened in phase 0 goes on with its border: no new start.
    Libero r(true);
    r.s.Posizione(20, 0, 100, kAvanti);
    r.modo->VKModFreeContInitPrepara(false);
    r.modo->VKModFreeContInitFase0(false);
    r.guida(cammino({{20, 0}, {40, 0}}));
    const std::size_t punti = r.s.Punti();
    r.modo->VKModFreeContInitFase0(true);
    const auto note = r.s.PuntiTraccia();
    ASSERT_EQ(note.size(), punti + 1);
    EXPECT_EQ(note.back().Nota.view(), kNotaBeginJob);
    EXPECT_EQ(std::count_if(note.begin(), note.end(), [](const TPunti& p) { return p.Nota.view() == kNotaBorderStart; }),
              1);
}

} // namespace
} // namespace velkor
