// labels: abcontour
// The passes of the AB-inside-a-contour mode: lines cut by the inner ring
// (against Boost.Geometry and hand-worked fields), section stretches,
// offsets, headland curves, the nearest-pass search and the indexed ring
// test.
#include "guidance/passate_contorno.h"

#define BOOST_ALLOW_DEPRECATED_HEADERS
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/linestring.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "guidance/contorno_campo.h"
#include "tests/guidance/support/poligoni_casuali.h"

namespace velkor {
namespace {

namespace bg = boost::geometry;
using BPt = bg::model::d2::point_xy<double>;
using BPoly = bg::model::polygon<BPt>;
using BLine = bg::model::linestring<BPt>;
using BMultiLine = bg::model::multi_linestring<BLine>;

std::vector<TPunti> anello(const std::vector<std::pair<double, double>>& v)
{
    std::vector<TPunti> r;
    for (const auto& [e, n] : v)
        r.push_back(PuntoContorno(e, n));
    r.push_back(r.front());
    return r;
}

void campo(TWork& w, const std::vector<std::pair<double, double>>& v, double largMax, double ae, double an, double be,
           double bn)
{
    w.LContInt = anello(v);
    w.Campitor.LargMax = largMax;
    w.ModPtA = PuntoContorno(ae, an);
    w.ModPtB = PuntoContorno(be, bn);
}

// A 100 x 60 rectangle, A-B along x at y = 31, width 6.
TEST(PassateContorno, RectangleLinesPiecesAndOrder)
{
    TWork w;
    campo(w, {{0, 0}, {100, 0}, {100, 60}, {0, 60}}, 6.0, 10, 31, 90, 31);
    const PassateContorno p = CalcolaPassateContorno(w, {});
    ASSERT_EQ(p.Cosa, PassateContorno::Esito::Fatto);
    // floor(60 / 6) lines, plus the half-width line at y = 58 on the left;
    // the right one (y = -2) misses the field.
    struct Atteso {
        double y;
        std::int32_t num, pezzo;
    };
    const std::vector<Atteso> attesi = {{1, 11, 11}, {7, 10, 10}, {13, 9, 9},  {19, 8, 8},  {25, 7, 7}, {31, 1, 0},
                                        {37, 2, 1},  {43, 3, 2},  {49, 4, 3},  {55, 5, 4},  {58, 6, 6}};
    ASSERT_EQ(p.File.size(), attesi.size());
    for (std::size_t i = 0; i < attesi.size(); ++i) {
        const TFile& f = p.File[i];
        EXPECT_NEAR(f.PT1.Nord, attesi[i].y, 1e-9) << i;
        EXPECT_NEAR(f.PT2.Nord, attesi[i].y, 1e-9) << i;
        EXPECT_NEAR(f.PT1.Est, 0.0, 1e-9) << i; // PT1 towards A
        EXPECT_NEAR(f.PT2.Est, 100.0, 1e-9) << i;
        EXPECT_EQ(f.Num, attesi[i].num) << i;
        EXPECT_EQ(f.Pezzo, attesi[i].pezzo) << i;
        EXPECT_EQ(f.Fatta, 0);
        EXPECT_DOUBLE_EQ(f.DistSx, -3.0);
        EXPECT_DOUBLE_EQ(f.DistDx, 3.0);
    }
    // The two lines that missed the field are in the debug log.
    EXPECT_EQ(p.LogDebug.size(), 3u); // y = 61, y = -5, y = -2
}

// A U-shaped field: the lines across the bay give two passes each, with
// different numbers and the same piece.
TEST(PassateContorno, BayGivesTwoStretches)
{
    TWork w;
    campo(w, {{0, 0}, {100, 0}, {100, 100}, {60, 100}, {60, 40}, {40, 40}, {40, 100}, {0, 100}}, 10.0, 0, 70, 50,
          70);
    const PassateContorno p = CalcolaPassateContorno(w, {});
    std::vector<const TFile*> y70;
    for (const TFile& f : p.File)
        if (std::fabs(f.PT1.Nord - 70.0) < 1e-9)
            y70.push_back(&f);
    ASSERT_EQ(y70.size(), 2u);
    EXPECT_NE(y70[0]->Num, y70[1]->Num);
    EXPECT_EQ(y70[0]->Pezzo, y70[1]->Pezzo);
    EXPECT_NEAR(y70[0]->PT1.Est, 0.0, 1e-9);
    EXPECT_NEAR(y70[0]->PT2.Est, 40.0, 1e-9);
    EXPECT_NEAR(y70[1]->PT1.Est, 60.0, 1e-9);
    EXPECT_NEAR(y70[1]->PT2.Est, 100.0, 1e-9);
}

// A 0.3 m wide spike of the field: its stretches (no longer than
// 2 x PrecPtDistMin) give no pass.
TEST(PassateContorno, ShortStretchesAreDropped)
{
    TWork w;
    campo(w, {{0, 0}, {100, 0}, {100, 50}, {50.3, 50}, {50.3, 90}, {50, 90}, {50, 50}, {0, 50}}, 7.0, 0, 70.5, 50,
          70.5);
    const PassateContorno p = CalcolaPassateContorno(w, {});
    ASSERT_EQ(p.Cosa, PassateContorno::Esito::Fatto);
    EXPECT_EQ(p.File.size(), 8u); // y = 49.5, 42.5, ..., 0.5
    for (const TFile& f : p.File)
        EXPECT_LT(f.PT1.Nord, 50.0);
}

// A line exactly through two ring vertices crosses there once each; the
// half-width line that only touches a vertex gives nothing.
TEST(PassateContorno, LineThroughRingVertices)
{
    TWork w;
    campo(w, {{0, -10}, {10, 0}, {0, 10}, {-10, 0}}, 4.0, -5, 0, 5, 0);
    const PassateContorno p = CalcolaPassateContorno(w, {});
    ASSERT_EQ(p.File.size(), 5u);
    const double ys[] = {-8, -4, 0, 4, 8};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(p.File[i].PT1.Nord, ys[i], 1e-9);
        const double mezzo = 10.0 - std::fabs(ys[i]);
        EXPECT_NEAR(p.File[i].PT1.Est, -mezzo, 1e-9) << i;
        EXPECT_NEAR(p.File[i].PT2.Est, mezzo, 1e-9) << i;
    }
}

// Random non-convex fields: every pass is a piece of the line's
// intersection with the field (Boost.Geometry), and every piece longer than
// 0.4 m is a pass.
TEST(PassateContorno, StretchesMatchBoostIntersection)
{
    std::mt19937 rng(28);
    for (int caso = 0; caso < 12; ++caso) {
        const std::vector<test::P> poli = test::randomSimplePolygon(rng, 14, 100.0);
        TWork w;
        for (const test::P& q : poli)
            w.LContInt.push_back(PuntoContorno(q.x, q.y));
        w.Campitor.LargMax = 3.3;
        w.ModPtA = PuntoContorno(-3.17, 1.91);
        w.ModPtB = PuntoContorno(41.3, 17.77);
        const PassateContorno p = CalcolaPassateContorno(w, {});
        ASSERT_EQ(p.Cosa, PassateContorno::Esito::Fatto);
        BPoly poly;
        for (const test::P& q : poli)
            bg::append(poly.outer(), BPt(q.x, q.y));
        bg::correct(poly);
        // Group the passes by their line (the same piece number for a plain
        // implement) and compare with the line's pieces.
        std::vector<std::int32_t> pezzi;
        for (const TFile& f : p.File)
            if (std::find(pezzi.begin(), pezzi.end(), f.Pezzo) == pezzi.end())
                pezzi.push_back(f.Pezzo);
        std::size_t totaleAttesi = 0;
        for (const std::int32_t z : pezzi) {
            std::vector<const TFile*> mie;
            for (const TFile& f : p.File)
                if (f.Pezzo == z)
                    mie.push_back(&f);
            const TFile& f0 = *mie.front();
            const double dx = f0.PT2.Est - f0.PT1.Est, dy = f0.PT2.Nord - f0.PT1.Nord;
            const double l = std::hypot(dx, dy);
            const BLine linea{{f0.PT1.Est - 1000 * dx / l, f0.PT1.Nord - 1000 * dy / l},
                              {f0.PT1.Est + 1000 * dx / l, f0.PT1.Nord + 1000 * dy / l}};
            BMultiLine pezziBoost;
            bg::intersection(linea, poly, pezziBoost);
            std::vector<BLine> lunghi;
            for (const BLine& s : pezziBoost)
                if (bg::length(s) > 0.4 + 1e-6)
                    lunghi.push_back(s);
            totaleAttesi += lunghi.size();
            ASSERT_EQ(mie.size(), lunghi.size()) << caso << " piece " << z;
            for (const TFile* f : mie) {
                const bool trovato = std::any_of(lunghi.begin(), lunghi.end(), [&](const BLine& s) {
                    const BPt& a = s.front();
                    const BPt& b = s.back();
                    const auto vicino = [](const TPunti& t, const BPt& q) {
                        return std::hypot(t.Est - q.x(), t.Nord - q.y()) < 1e-6;
                    };
                    return (vicino(f->PT1, a) && vicino(f->PT2, b)) || (vicino(f->PT1, b) && vicino(f->PT2, a));
                });
                EXPECT_TRUE(trovato) << caso << " pass " << f->Num;
            }
        }
        EXPECT_EQ(p.File.size(), totaleAttesi);
    }
}

// A boom of four 2 m sections over a field whose top edge slopes
// (y = 20 + 0.2 x): each section's stretch starts where its own line meets
// the slope, measured from the trimmed PT1.
TEST(PassateContorno, SectionStretchesAndTrimmedEnds)
{
    TWork w;
    campo(w, {{0, 0}, {100, 0}, {100, 40}, {0, 20}}, 8.0, 0, 31, 100, 31);
    w.Campitor.LargSezStr = "2#2";
    w.Campitor.SezioniMax = 2;
    const PassateContorno p = CalcolaPassateContorno(w, {});
    ASSERT_EQ(p.Cosa, PassateContorno::Esito::Fatto);
    const TFile* f = nullptr;
    for (const TFile& x : p.File)
        if (std::fabs(x.PT1.Nord - 31.0) < 1e-9)
            f = &x;
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->LInfoSez.size(), 4u);
    // The outermost stretch starts where the rightmost section's line
    // (3 m to the right: y = 28) meets the slope, at x = 40.
    EXPECT_NEAR(f->PT1.Est, 40.0, 1e-9);
    EXPECT_NEAR(f->PT2.Est, 100.0, 1e-9);
    for (const TPassataSez& s : f->LInfoSez) {
        ASSERT_EQ(s.LProgSez.size(), 1u) << s.CodSez;
        const double y = 31.0 - s.DstAssMed; // positive to the right of +x is -y
        const double inizio = (y - 20.0) / 0.2;
        EXPECT_NEAR(s.LProgSez[0].ProgIniz, inizio - 40.0, 1e-9) << s.CodSez;
        EXPECT_NEAR(s.LProgSez[0].ProgFine, 60.0, 1e-9) << s.CodSez;
        EXPECT_NEAR(s.LProgSez[0].PIniz.Est, inizio, 1e-9) << s.CodSez;
    }
    // One pass per line, left to right: numbers only grow to the right.
    for (std::size_t i = 0; i + 1 < p.File.size(); ++i)
        EXPECT_GT(p.File[i].PT1.Nord, p.File[i + 1].PT1.Nord);
}

TEST(PassateContorno, SpacingRefusals)
{
    TWork w;
    campo(w, {{0, 0}, {500, 0}, {500, 500}, {0, 500}}, 0.0, 0, 250.2, 10, 250.2);
    EXPECT_EQ(CalcolaPassateContorno(w, {}).Cosa, PassateContorno::Esito::SpaziaturaNulla);
    w.Campitor.LargMax = 0.02;
    EXPECT_EQ(CalcolaPassateContorno(w, {}).Cosa, PassateContorno::Esito::SpaziaturaNulla);
    w.Campitor.LargMax = 0.1; // 2,500 lines a side
    EXPECT_EQ(CalcolaPassateContorno(w, {}).Cosa, PassateContorno::Esito::TroppeLinee);
    w.Campitor.LargMax = 0.5;
    const PassateContorno p = CalcolaPassateContorno(w, {});
    EXPECT_EQ(p.Cosa, PassateContorno::Esito::Fatto);
    EXPECT_EQ(p.File.size(), 1001u); // floor(500 / 0.5) and the half-width line
}

// Confirming an offset keeps the done passes, lays the open ones again from
// the shifted base pass and numbers them above every pass left.
TEST(PassateContorno, OffsetKeepsDonePassesAndPreviewChangesNothing)
{
    TWork w;
    campo(w, {{0, 0}, {100, 0}, {100, 60}, {0, 60}}, 6.0, 10, 31, 90, 31);
    w.LFile = CalcolaPassateContorno(w, {}).File;
    w.LFile[5].Fatta = 1; // number 1, y = 31
    w.LFile[6].Fatta = 1; // number 2, y = 37
    w.OffSetPass = 2;
    w.OffSetVal = 2.0; // to the right of A-B: 2 m towards -y
    w.OffSetDirTratt = 0.0;
    ParametriPassateContorno par;
    par.OffSet = true;
    par.AntePrima = true;
    par.EstLav = 50;
    par.NordLav = 36;
    const PassateContorno anteprima = CalcolaPassateContorno(w, par);
    EXPECT_TRUE(anteprima.File.empty());
    EXPECT_EQ(anteprima.Anteprima.size(), 11u);
    par.AntePrima = false;
    const PassateContorno p = CalcolaPassateContorno(w, par);
    ASSERT_EQ(p.Cosa, PassateContorno::Esito::Fatto);
    int fatte = 0;
    for (const TFile& f : p.File) {
        if (f.Fatta) {
            ++fatte;
            continue;
        }
        EXPECT_GT(f.Num, 2);
        // Lines at 35 + 6k.
        const double r = std::fmod(f.PT1.Nord - 35.0 + 600.0, 6.0);
        EXPECT_TRUE(std::fabs(r) < 1e-9 || std::fabs(r - 3.0) < 1e-9 || std::fabs(r - 6.0) < 1e-9) << f.PT1.Nord;
    }
    EXPECT_EQ(fatte, 2);
    // No pass to start from: nothing laid.
    w.LFile.clear();
    EXPECT_EQ(CalcolaPassateContorno(w, par).Cosa, PassateContorno::Esito::NessunaPassata);
}

TEST(PassateContorno, HeadlandCurvesBothEndsOrAlternating)
{
    TWork w;
    campo(w, {{0, 0}, {100, 0}, {100, 30}, {0, 30}}, 6.0, 10, 15, 90, 15);
    const std::vector<TFile> file = CalcolaPassateContorno(w, {}).File;
    ASSERT_GE(file.size(), 4u);
    ContestoCurva ctx;
    ctx.RaggioSM = 3.0;
    const std::vector<CCurva> doppie = CalcolaCurveContorno(file, false, 2.0, ctx);
    ASSERT_EQ(doppie.size(), 2 * (file.size() - 1));
    const std::vector<CCurva> alterne = CalcolaCurveContorno(file, true, 0.0, ctx);
    ASSERT_EQ(alterne.size(), file.size() - 1);
    for (std::size_t i = 0; i < alterne.size(); ++i) {
        EXPECT_EQ(alterne[i].Pass1, file[i].Num);
        EXPECT_EQ(alterne[i].Pass2, file[i + 1].Num);
        ASSERT_FALSE(alterne[i].LPtCurva.empty());
        // A serpentine: the PT1 end (x = 0) for even pairs, PT2 (x = 100)
        // for odd ones.
        const double x = alterne[i].LPtCurva.front().Est;
        EXPECT_NEAR(x, i % 2 == 0 ? 0.0 : 100.0, 10.0) << i;
        EXPECT_EQ(doppie[2 * i].Pass1, file[i].Num);
        EXPECT_NEAR(doppie[2 * i].LPtCurva.front().Est, 0.0, 10.0);
        EXPECT_NEAR(doppie[2 * i + 1].LPtCurva.front().Est, 100.0, 10.0);
    }
}

// A stretch 0.05 m farther but with a nearer end wins; beyond the band the
// nearer line wins.
TEST(PassateContorno, NearestPassTieBand)
{
    std::vector<TFile> file(3);
    file[0].Num = 1;
    file[0].PT1 = PuntoContorno(0, 0);
    file[0].PT2 = PuntoContorno(40, 0);
    file[1].Num = 2;
    file[1].PT1 = PuntoContorno(60, 0.04);
    file[1].PT2 = PuntoContorno(100, 0.04);
    file[2].Num = 3;
    file[2].PT1 = PuntoContorno(0, 6);
    file[2].PT2 = PuntoContorno(100, 6);
    FilaContornoVicina v = VKModDrittoContFilaVicina(file, 70, 1, true);
    EXPECT_EQ(v.IndFila, 1);
    EXPECT_NEAR(v.Distanza, 0.96, 1e-9);
    EXPECT_EQ(v.P1oP2, 1);
    file[1].PT1.Nord = file[1].PT2.Nord = -0.06; // outside the band
    v = VKModDrittoContFilaVicina(file, 70, 1, true);
    EXPECT_EQ(v.IndFila, 0);
    file[0].Fatta = 1;
    EXPECT_EQ(VKModDrittoContFilaVicina(file, 70, 1, true).IndFila, 1);
    EXPECT_EQ(VKModDrittoContFilaVicina({}, 70, 1, true).IndFila, -1);
    EXPECT_EQ(VKModDrittoContFilaVicina({}, 70, 1, true).Distanza, 1.7e308);
    // Sides seen from PT1 to PT2 (+x): y above is left.
    EXPECT_EQ(VKModDrittoContFilaVicina2(file, 50, 8, false, 0.2).Lato, -1);
    EXPECT_EQ(VKModDrittoContFilaVicina2(file, 50, 4, false, 0.2).Lato, 1);
    EXPECT_EQ(VKModDrittoContFilaVicina2(file, 50, 6.1, false, 0.2).Lato, 0);
    EXPECT_EQ(VKModDrittoContTrovaNuovoNomeFila(file, false), 4);
    EXPECT_EQ(VKModDrittoContTrovaNuovoNomeFila(file, true), 4);
    EXPECT_EQ(VKModDrittoContTrovaNuovoNomeFila({}, true), 1);
}

// The indexed ring test answers as the plain one, also on vertices, edges
// and their tolerance band.
TEST(PassateContorno, IndexedRingTestMatchesPlainScan)
{
    std::mt19937 rng(2828);
    std::uniform_real_distribution<double> u(-120.0, 120.0);
    for (int caso = 0; caso < 6; ++caso) {
        const std::vector<test::P> poli = test::randomSimplePolygon(rng, 60, 100.0);
        std::vector<TPunti> r;
        for (const test::P& q : poli)
            r.push_back(PuntoContorno(q.x, q.y));
        const IndiceAnello indice(r);
        EXPECT_TRUE(indice.CostruitoSu(r));
        std::vector<std::pair<double, double>> punti;
        for (int i = 0; i < 1500; ++i)
            punti.emplace_back(u(rng), u(rng));
        for (std::size_t i = 0; i + 1 < r.size(); ++i) {
            punti.emplace_back(r[i].Est, r[i].Nord);
            punti.emplace_back((r[i].Est + r[i + 1].Est) / 2, (r[i].Nord + r[i + 1].Nord) / 2);
            punti.emplace_back(r[i].Est + 5e-8, r[i].Nord);
            punti.emplace_back(r[i].Est - 3e-7, r[i].Nord);
            punti.emplace_back(r[i].Est + 1.0, r[i].Nord);
        }
        for (const auto& [x, y] : punti)
            ASSERT_EQ(indice.Dentro(x, y), VKModFreeContDentro(r, false, x, y)) << caso << " " << x << " " << y;
        r[3].Est += 0.5;
        EXPECT_FALSE(indice.CostruitoSu(r));
    }
    const IndiceAnello vuoto(std::vector<TPunti>{});
    EXPECT_FALSE(vuoto.Dentro(0, 0));

    // A ring with a vertex that has no position (a job file's "nan"): the
    // index is built and asked without a crash (the band of such an edge
    // was a NaN cast to an index), and a point away from the ring is out.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const auto& [e, n] : {std::pair{nan, 5.0}, std::pair{5.0, nan}, std::pair{nan, nan}}) {
        std::vector<TPunti> r;
        for (const auto& [x, y] : {std::pair{0.0, 0.0}, std::pair{10.0, 0.0}, std::pair{e, n},
                                   std::pair{10.0, 10.0}, std::pair{0.0, 10.0}, std::pair{0.0, 0.0}})
            r.push_back(PuntoContorno(x, y));
        const IndiceAnello indice(r);
        int dentro = 0;
        for (double x = -1.0; x <= 11.0; x += 0.5)
            for (double y = -1.0; y <= 11.0; y += 0.5)
                dentro += indice.Dentro(x, y) ? 1 : 0;
        EXPECT_LT(dentro, 25 * 25) << e << " " << n;
        EXPECT_FALSE(indice.Dentro(50.0, 5.0)) << e << " " << n;
        EXPECT_FALSE(indice.Dentro(5.0, -50.0)) << e << " " << n;
        EXPECT_FALSE(indice.Dentro(nan, 5.0)) << e << " " << n;
    }
}

TEST(PassateContorno, SnapToTheTrackWithinTheRadius)
{
    TWork w;
    TPunti a = PuntoContorno(10, 10), b = PuntoContorno(12, 10);
    w.LPunti.push_back(a);
    w.LPunti.push_back(b);
    TPunti t = PuntoAgganciatoTraccia(w, 11.2, 10.5, 3.0);
    EXPECT_DOUBLE_EQ(t.Est, 12.0);
    t = PuntoAgganciatoTraccia(w, 11.0, 10.0, 3.0); // equal distances: the first
    EXPECT_DOUBLE_EQ(t.Est, 10.0);
    t = PuntoAgganciatoTraccia(w, 20.0, 10.0, 3.0);
    EXPECT_DOUBLE_EQ(t.Est, 20.0);
    EXPECT_DOUBLE_EQ(t.Nord, 10.0);
}

} // namespace
} // namespace velkor
