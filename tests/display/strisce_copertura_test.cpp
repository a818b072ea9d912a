// labels: map mapview
#include "display/strisce_copertura.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <random>
#include <set>
#include <tuple>

#include "display/agg_canvas.h"
#include "display/recording_canvas.h"
#include "guidance/crea_sezioni.h"

using namespace velkor;

namespace {

constexpr double kPi = 3.14159265358979323846;

// A 1024 x 768 window with the information column: the map is
// (0, 0, 854, 678). One metre per pixel from (0, 0): a plane point (x, y)
// is the pixel (x, 677 - y).
struct Copertura : ::testing::Test {
    Copertura()
    {
        vp.ImpostaDimensioniClient(1024, 768);
        TParamGraf pg;
        pg.Rapporto = 1.0;
        pg.MaxX = 854;
        pg.MaxY = 678;
        vp.ImpostaPG_Disegno(pg);
        auto canvas = std::make_unique<RecordingCanvas>();
        rec = canvas.get();
        s = std::make_unique<DrawSurface>(vp, std::move(canvas));
        s->BmpXVG().resize(1024, 768);
        s->InizioFrame();
        imp.TraspPass = 150;
    }

    void punto(double e, double n, double gon, int fila, const char* strisce = "-1.500;2.000", double vel = 5.0)
    {
        TPunti p;
        p.Est = e;
        p.Nord = n;
        p.Dir = gon;
        p.Fila = fila;
        p.LargAttStr = strisce;
        p.Velocita = vel;
        p.FinalColor = 0x123456;
        ASSERT_TRUE(w.LPunti.push_back(p));
    }

    std::vector<RecordedCall> facce() const { return rec->callsOf("polygon"); }
    std::vector<RecordedCall> linee() const { return rec->callsOf("polyline"); }

    TViewPorta vp;
    RecordingCanvas* rec = nullptr;
    std::unique_ptr<DrawSurface> s;
    TWork w;
    ImpostazioniCopertura imp;
    StrisceCopertura strisce;
};

// Drawn straight and from the tiles (an empty track once made the tiled
// walk start past the end of its cache).
TEST_F(Copertura, FewerThanTwoPointsDrawNothing)
{
    for (const bool tessere : {false, true}) {
        SCOPED_TRACE(tessere ? "tiles" : "straight");
        w.LPunti.Svuota();
        StrisceCopertura c;
        c.UsaTessere(tessere);
        for (int n = 0; n < 2; ++n) {
            if (n == 1)
                punto(100, 100, 100, 1);
            w.Agganciato = 0;
            c.DisegnaFileDettNord(*s, w, imp);
            w.Agganciato = 100;
            w.FilaCorr = 1;
            c.DisegnaFileDettNord(*s, w, imp);
            c.DisegnaFileDettRaddrizzate(*s, &w, {}, imp);
            c.DisegnaFileDettRaddrizzate(*s, nullptr, {}, imp);
        }
        EXPECT_EQ(facce().size(), 0u);
        EXPECT_EQ(linee().size(), 0u);
    }
}

// Heading east (100 gon) the right of the machine is south: the strip
// "-1.5;2" reaches 2 m south and 1.5 m north, corners in the order end at
// the first point, start at the first, start at the second, end at the
// second.
TEST_F(Copertura, CornersAreBoundedByEachPointsCrosswiseLine)
{
    punto(100, 300, 100, 1);
    punto(110, 300, 100, 1);
    strisce.DisegnaFileDettNord(*s, w, imp);
    const auto f = facce();
    ASSERT_EQ(f.size(), 1u);
    const std::vector<double> want = {100, 677 - 298, 100, 677 - 301.5, 110, 677 - 301.5, 110, 677 - 298};
    ASSERT_EQ(f[0].args.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(f[0].args[i], want[i], 0.5) << i;

    // Heading north (0 gon): the right is east.
    rec->clear();
    TWork w2;
    TPunti p;
    p.LargAttStr = "-1.500;2.000";
    p.Fila = 1;
    p.Est = 200;
    p.Nord = 100;
    w2.LPunti.push_back(p);
    p.Nord = 110;
    w2.LPunti.push_back(p);
    strisce.DisegnaFileDettNord(*s, w2, imp);
    const auto g = facce();
    ASSERT_EQ(g.size(), 1u);
    EXPECT_NEAR(g[0].args[0], 202, 0.5);
    EXPECT_NEAR(g[0].args[2], 198.5, 0.5);
}

// The curved case: each end takes its own point's heading, so the face is
// a trapezoid, not a rectangle.
TEST_F(Copertura, EachEndFollowsItsOwnHeading)
{
    punto(300, 300, 100, 1, "0.000;10.000");
    punto(320, 300, 150, 1, "0.000;10.000");
    strisce.DisegnaFileDettNord(*s, w, imp);
    const auto f = facce();
    ASSERT_EQ(f.size(), 1u);
    // Second point heading 150 gon (south-east): its right is south-west.
    const double a = kPi / 2 - 150 * kPi / 200 - kPi / 2;
    EXPECT_NEAR(f[0].args[6], std::nearbyint(320 + 10 * std::cos(a)), 0.01);
    EXPECT_NEAR(f[0].args[7], 677 - std::nearbyint(300 + 10 * std::sin(a)), 0.01);
}

TEST_F(Copertura, PairsAcrossTwoPassesDrawNothing)
{
    punto(100, 100, 100, 1);
    punto(110, 100, 100, 1);
    punto(110, 110, 300, 2);
    punto(100, 110, 300, 2);
    strisce.DisegnaFileDettNord(*s, w, imp);
    EXPECT_EQ(facce().size(), 2u);
    // The centre lines of the two passes are not joined across the turn.
    const auto l = linee();
    ASSERT_EQ(l.size(), 2u);
    for (const auto& c : l)
        EXPECT_EQ(c.args.size(), 4u);
}

// 0 not hooked; 1..99 a hook attempt; 100 hooked: the current pass at the
// end of the track is left to the current-pass layer from 1 to 100.
TEST_F(Copertura, CurrentPassIsLeftOutWhileHookedOrAttempting)
{
    punto(100, 100, 100, 1);
    punto(110, 100, 100, 1);
    punto(110, 110, 300, 2);
    punto(100, 110, 300, 2);
    punto(90, 110, 300, 2);
    w.FilaCorr = 2;
    const std::tuple<int, std::size_t> casi[] = {{0, 3}, {1, 1}, {9, 1}, {10, 1}, {19, 1}, {20, 1},
                                                 {98, 1}, {99, 1}, {100, 1}, {101, 3}};
    for (const auto& [aggancio, facceAttese] : casi) {
        rec->clear();
        w.Agganciato = aggancio;
        strisce.DisegnaFileDettNord(*s, w, imp);
        EXPECT_EQ(facce().size(), facceAttese) << "Agganciato " << aggancio;
        rec->clear();
        strisce.DisegnaFileDettRaddrizzate(*s, &w, {}, imp);
        EXPECT_EQ(facce().size(), facceAttese) << "straightened, Agganciato " << aggancio;
    }
    // Unhooked, the pass shows as finished coverage.
    rec->clear();
    w.Agganciato = 0;
    strisce.DisegnaFileDettNord(*s, w, imp);
    for (const auto& f : facce())
        EXPECT_EQ(f.state.fillColour, coloreWin(imp.FinalHookColor, imp.TraspPass));
}

TEST_F(Copertura, EmptyStripTextDrawsOnlyTheCentreLine)
{
    w.Campitor.LargSezStr = "1.50#1.50";
    punto(100, 100, 100, 1, "");
    punto(110, 100, 100, 1, "");
    strisce.DisegnaFileDettNord(*s, w, imp);
    EXPECT_TRUE(facce().empty());
    const auto l = linee();
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0].state.lineColour, coloreWin(imp.ColNeroBianco, imp.TraspPass));
    EXPECT_DOUBLE_EQ(l[0].state.lineWidth, imp.SpessLinePassCorr);

    // A tool without sections gives one strip whatever the text.
    rec->clear();
    w.Campitor.LargSezStr.clear();
    strisce.DisegnaFileDettNord(*s, w, imp);
    EXPECT_EQ(facce().size(), 1u);
}

TEST_F(Copertura, OneFacePerTreatedStrip)
{
    // A boom of 12 sections with the fourth from the left switched off.
    punto(100, 300, 100, 1, "-6.000;-3.000#-2.000;6.000");
    punto(130, 300, 100, 1, "-6.000;-3.000#-2.000;6.000");
    w.Campitor.LargSezStr = "1.00#1.00#1.00#1.00#1.00#1.00";
    strisce.DisegnaFileDettNord(*s, w, imp);
    EXPECT_EQ(facce().size(), 2u);
}

TEST_F(Copertura, SpeedShade)
{
    imp.GradualColor = true;
    imp.MaxSpeed = 20;
    const std::tuple<double, int> casi[] = {{0, 25}, {10, 140}, {20, 255}, {30, 255}};
    for (const auto& [v, alfa] : casi) {
        w.LPunti.Svuota();
        rec->clear();
        punto(100, 100, 100, 1, "-1;1", v);
        punto(110, 100, 100, 1, "-1;1", v);
        strisce.DisegnaFileDettNord(*s, w, imp);
        const auto f = facce();
        ASSERT_EQ(f.size(), 1u);
        EXPECT_EQ(f[0].state.fillColour, coloreWin(imp.RunningHookColor, alfa)) << v;
    }
    EXPECT_EQ(AlfaVelocita(10, 0, 150), 150);  // MaxSpeed 0: no shade
    EXPECT_EQ(AlfaVelocita(-50, 20, 150), 0);
}

TEST_F(Copertura, ColoursByModeSchemeAndDevice)
{
    punto(100, 100, 100, -1);
    punto(110, 100, 100, -1);
    const auto colore = [&](auto disegna) {
        rec->clear();
        disegna();
        const auto f = facce();
        return f.empty() ? Rgba8{} : f[0].state.fillColour;
    };
    const auto nord = [&] { strisce.DisegnaFileDettNord(*s, w, imp); };
    const auto radd = [&] { strisce.DisegnaFileDettRaddrizzate(*s, &w, {}, imp); };
    const auto cont = [&] { strisce.VKModFreeContDisegnaFileDettRaddrizzate(*s, &w, {}, imp); };
    const Rgba8 oliva = coloreWin(32896, imp.TraspPass);
    const Rgba8 finale = coloreWin(imp.FinalHookColor, imp.TraspPass);
    for (int modo : {3, 4}) {
        w.Modalita = modo;
        EXPECT_EQ(colore(nord), oliva) << modo;
        EXPECT_EQ(colore(cont), oliva) << modo;
        EXPECT_EQ(colore(radd), finale) << modo;  // the straightened layer has no olive case
    }
    w.Modalita = 1;
    EXPECT_EQ(colore(nord), finale);
    // Olive keeps its colour under the speed shade; the others turn to the
    // running colour.
    imp.GradualColor = true;
    w.Modalita = 4;
    EXPECT_EQ(colore(nord).r, oliva.r);
    w.Modalita = 1;
    EXPECT_EQ(colore(nord).g, 0xFF);
    imp.GradualColor = false;
    // Pass colours following a device: the point's own.
    imp.ColoriDaPunti = true;
    EXPECT_EQ(colore(nord), coloreWin(0x123456, imp.TraspPass));
    imp.ColoriDaPunti = false;
    // White scheme: white faces with white borders; else black borders.
    imp.FinalHookColor = 0xFFFFFF;
    rec->clear();
    nord();
    ASSERT_FALSE(facce().empty());
    EXPECT_EQ(facce()[0].state.lineColour, coloreWin(0xFFFFFF, 255));
    imp.FinalHookColor = 0x008000;
    rec->clear();
    nord();
    EXPECT_EQ(facce()[0].state.lineColour, coloreWin(0x000000, 255));
    EXPECT_DOUBLE_EQ(facce()[0].state.lineWidth, imp.SpessLineAree);
}

TEST_F(Copertura, SpecialFacesTakeTheFaceFirst)
{
    punto(100, 100, 100, 1);
    punto(110, 100, 100, 1);
    std::vector<std::string> chiamate;
    imp.FacciaPandrel = [&](const FacciaStriscia& f) {
        chiamate.push_back("pandrel");
        EXPECT_DOUBLE_EQ(f.Iniz, -1.5);
        EXPECT_DOUBLE_EQ(f.Fine, 2.0);
        EXPECT_NEAR(f.Dir1, -kPi / 2, 1e-9);  // east: across is south
        return false;
    };
    bool disegnata = true;
    imp.FacciaMalattie = [&](const FacciaStriscia&) {
        chiamate.push_back("malattie");
        return disegnata;
    };
    strisce.DisegnaFileDettNord(*s, w, imp);
    EXPECT_EQ(chiamate, (std::vector<std::string>{"pandrel", "malattie"}));
    EXPECT_TRUE(facce().empty());
    disegnata = false;
    strisce.DisegnaFileDettNord(*s, w, imp);
    EXPECT_EQ(facce().size(), 1u);
    // The contour variant never offers them.
    chiamate.clear();
    strisce.VKModFreeContDisegnaFileDettRaddrizzate(*s, &w, {}, imp);
    EXPECT_TRUE(chiamate.empty());
}

// A special face drawn in the middle of a pass: the faces held for one
// shape (the newer pairs, walked first) go out before it, so they cannot
// paint over it later.
TEST_F(Copertura, ASpecialFaceSendsTheHeldShapeOutFirst)
{
    for (int k = 0; k < 4; ++k)
        punto(100 + 10 * k, 100, 100, 1);
    std::size_t primaDellaSpeciale = 99;
    imp.FacciaMalattie = [&](const FacciaStriscia& f) {
        if (f.Punto != 1)
            return false;
        f.SvuotaPrima();
        primaDellaSpeciale = facce().size();
        return true;
    };
    strisce.DisegnaFileDettNord(*s, w, imp);
    // Pair 2 was held when pair 1 came: it went out first.
    EXPECT_EQ(primaDellaSpeciale, 1u);
    EXPECT_EQ(facce().size(), 2u);
}

// In the straightened frame a point ahead of the origin is drawn at (0, d)
// and the line settings differ.
TEST_F(Copertura, StraightenedFrame)
{
    TelaioRaddrizzato t{1000, 2000, 0.3};
    double x = 0, y = 0;
    t.Trasforma(1000 + 50 * std::cos(0.3), 2000 + 50 * std::sin(0.3), x, y);
    EXPECT_NEAR(x, 0, 1e-9);
    EXPECT_NEAR(y, 50, 1e-9);
    t.Trasforma(1000 + 5 * std::cos(0.3 - kPi / 2), 2000 + 5 * std::sin(0.3 - kPi / 2), x, y);
    EXPECT_NEAR(x, 5, 1e-9);  // right of the view direction is +x
    double e = 0, n = 0;
    t.Ritorna(3, 4, e, n);
    t.Trasforma(e, n, x, y);
    EXPECT_NEAR(x, 3, 1e-9);
    EXPECT_NEAR(y, 4, 1e-9);

    // Origin at (0, 0) looking north: the frame equals the plane.
    punto(100, 100, 0, 1, "-1;1");
    punto(100, 110, 0, 1, "-1;1");
    strisce.DisegnaFileDettRaddrizzate(*s, &w, TelaioRaddrizzato{0, 0, kPi / 2}, imp);
    const auto l = linee();
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0].state.lineColour.a, 200);
    EXPECT_DOUBLE_EQ(l[0].state.lineWidth, imp.SpessLinePassMezz);
    ASSERT_EQ(facce().size(), 1u);
    EXPECT_NEAR(facce()[0].args[0], 101, 0.5);
}

// Pairs far from the origin whose midpoint is farther than the nearer end
// are skipped in the straightened layers (view width 854 m here).
TEST_F(Copertura, StraightenedDistanceCulling)
{
    TParamGraf pg = vp.PG_Disegno();
    pg.MaxX = 100;  // a view 100 m wide
    vp.ImpostaPG_Disegno(pg);
    punto(150, 0, 100, 1, "-1;1");  // going away from the origin, both beyond 100 m
    punto(160, 0, 100, 1, "-1;1");
    punto(-160, 50, 100, 2, "-1;1");  // passing the origin: the midpoint is nearer
    punto(160, 50, 100, 2, "-1;1");
    strisce.DisegnaFileDettRaddrizzate(*s, &w, TelaioRaddrizzato{0, 0, kPi / 2}, imp);
    EXPECT_EQ(strisce.UltimoDisegno().Coppie, 3u);
    const auto f = facce();
    ASSERT_EQ(f.size(), 1u);
    EXPECT_NEAR(f[0].args[1], 677 - 49, 0.5);  // the crossing pass (its first corner, 1 m south)
}

TEST_F(Copertura, FreeContourNumbersEachSegment)
{
    w.Modalita = 4;
    punto(100, 100, 100, 3);
    punto(110, 100, 100, 3);
    punto(120, 100, 100, 3);
    std::vector<int> file;
    imp.NumeroFila = [&](double, double, double, double, int fila) { file.push_back(fila); };
    strisce.VKModFreeContDisegnaFileDettRaddrizzate(*s, &w, TelaioRaddrizzato{0, 0, kPi / 2}, imp);
    EXPECT_EQ(file, (std::vector<int>{3, 3}));
    file.clear();
    w.Modalita = 3;
    strisce.VKModFreeContDisegnaFileDettRaddrizzate(*s, &w, TelaioRaddrizzato{0, 0, kPi / 2}, imp);
    EXPECT_TRUE(file.empty());
}

TEST_F(Copertura, ModeWrappers)
{
    punto(100, 100, 100, 1);
    punto(110, 100, 100, 1);
    strisce.VKModPiantaPaliDisegnaFileDettNord(*s, w, imp);
    strisce.VKModPiantaPaliDisegnaFileDettRaddrizzate(*s, &w, {}, imp);
    EXPECT_TRUE(facce().empty());
    imp.PiantaPaliPassate = true;
    strisce.VKModPiantaPaliDisegnaFileDettNord(*s, w, imp);
    EXPECT_EQ(facce().size(), 1u);
    int bordi = 0;
    imp.BordiContorno = [&] { ++bordi; };
    strisce.VKModDrittoContDisegnaFileDettNord(*s, w, imp);
    EXPECT_EQ(bordi, 0);
    imp.ExtendedMode = true;
    strisce.VKModDrittoContDisegnaFileDettNord(*s, w, imp);
    EXPECT_EQ(bordi, 1);
}

// ---------------------------------------------------------------------------
// The walk with its cache and block culling draws exactly what the plain
// walk of every pair would draw.

struct Faccia {
    std::vector<double> xy;
    Rgba8 col;
    bool operator<(const Faccia& o) const { return std::tie(xy, col.r, col.g, col.b, col.a) < std::tie(o.xy, o.col.r, o.col.g, o.col.b, o.col.a); }
    bool operator==(const Faccia& o) const { return xy == o.xy && col == o.col; }
};

// The plain walk: every pair of one pass, each strip a face through the
// plane primitive of the drawing surface.
std::vector<Faccia> camminoSemplice(const TWork& w, const ImpostazioniCopertura& imp, TViewPorta& vp)
{
    auto canvas = std::make_unique<RecordingCanvas>();
    RecordingCanvas* rec = canvas.get();
    DrawSurface s(vp, std::move(canvas));
    s.BmpXVG().resize(1024, 768);
    s.InizioFrame();
    const std::size_t n = w.LPunti.size();
    for (std::size_t e = n - 1; e-- > 0;) {
        const TPunti& a = w.LPunti[e];
        const TPunti& b = w.LPunti[e + 1];
        if (a.Fila != b.Fila)
            continue;
        const double r1 = kPi / 2 - a.Dir * kPi / 200 - kPi / 2;
        const double r2 = kPi / 2 - b.Dir * kPi / 200 - kPi / 2;
        const int k = ToolLargDentiNum(a.LargAttStr.view(), w.Campitor.LargSezStr);
        for (int i = 1; i <= k; ++i) {
            double in = 0, fi = 0;
            ToolLarg1Dente(a.LargAttStr.view(), w.Campitor.LargSezStr, i, in, fi);
            s.TracciaFaccia3DPienaFast2(a.Est + fi * std::cos(r1), a.Nord + fi * std::sin(r1), a.Est + in * std::cos(r1),
                                        a.Nord + in * std::sin(r1), b.Est + in * std::cos(r2), b.Nord + in * std::sin(r2),
                                        b.Est + fi * std::cos(r2), b.Nord + fi * std::sin(r2), true, imp.FinalHookColor,
                                        0, imp.SpessLineAree, static_cast<std::uint8_t>(imp.TraspPass));
        }
    }
    std::vector<Faccia> out;
    for (const auto& c : rec->callsOf("polygon"))
        out.push_back({c.args, c.state.fillColour});
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(Copertura, CacheAndCullingDrawWhatThePlainWalkDraws)
{
    std::mt19937 rnd(7);
    std::uniform_real_distribution<double> turn(-8, 8);
    std::uniform_int_distribution<int> gap(0, 9);
    w.Campitor.LargSezStr = "1.00#1.00#1.00";
    // A wandering track of 40 passes, far larger than the view.
    double e = -500, n = -200, dir = 100;
    for (int fila = 1; fila <= 40; ++fila) {
        for (int i = 0; i < 120; ++i) {
            dir += turn(rnd);
            const double a = kPi / 2 - dir * kPi / 200;
            e += 15 * std::cos(a);
            n += 15 * std::sin(a);
            punto(e, n, dir, fila, gap(rnd) == 0 ? "-3.000;-1.000#0.000;3.000" : "-3.000;3.000");
        }
    }
    const auto nostre = [&] {
        rec->clear();
        strisce.DisegnaFileDettNord(*s, w, imp);
        std::vector<Faccia> out;
        for (const auto& c : rec->callsOf("polygon"))
            if (c.state.fillOn)  // the outlines of runs of thin faces are strokes only
                out.push_back({c.args, c.state.fillColour});
        std::sort(out.begin(), out.end());
        return out;
    };
    auto attese = camminoSemplice(w, imp, vp);
    ASSERT_GT(attese.size(), 50u);
    EXPECT_EQ(nostre(), attese);
    EXPECT_GT(strisce.UltimoDisegno().BlocchiScartati, 0u);
    const std::size_t ricostruzioni = strisce.UltimoDisegno().Ricostruzioni;

    // Appending follows the track without starting over.
    for (int i = 0; i < 100; ++i)
        punto(100 + i * 3, 300, 100, 41, "-3.000;3.000");
    EXPECT_EQ(nostre(), camminoSemplice(w, imp, vp));
    EXPECT_EQ(strisce.UltimoDisegno().Ricostruzioni, ricostruzioni);

    // A point changed in place is seen: the cache reads the tail from it
    // again, without starting over; so too a point well back in the track.
    const std::size_t code = strisce.UltimoDisegno().Code;
    w.LPunti.Modifica(w.LPunti.size() - 1).Est += 40;
    EXPECT_EQ(nostre(), camminoSemplice(w, imp, vp));
    w.LPunti.Modifica(w.LPunti.size() / 3).Nord -= 25;
    w.LPunti.Modifica(w.LPunti.size() / 2).LargAttStr = "-3.000;-1.000#0.000;3.000";
    EXPECT_EQ(nostre(), camminoSemplice(w, imp, vp));
    EXPECT_EQ(strisce.UltimoDisegno().Ricostruzioni, ricostruzioni);
    EXPECT_EQ(strisce.UltimoDisegno().Code, code + 2);
    // Points cut off and others appended in their place.
    w.LPunti.Tronca(w.LPunti.size() - 150);
    for (int i = 0; i < 20; ++i)
        punto(100 + i * 3, 280, 100, 42, "-3.000;3.000");
    EXPECT_EQ(nostre(), camminoSemplice(w, imp, vp));
    EXPECT_EQ(strisce.UltimoDisegno().Ricostruzioni, ricostruzioni);

    // Another view.
    TParamGraf pg = vp.PG_Disegno();
    pg.MinX = -900;
    pg.MinY = -600;
    pg.Rapporto = 2.5;
    vp.ImpostaPG_Disegno(pg);
    EXPECT_EQ(nostre(), camminoSemplice(w, imp, vp));

    // The job's section text emptied: one strip per point from now on.
    w.Campitor.LargSezStr.clear();
    EXPECT_EQ(nostre(), camminoSemplice(w, imp, vp));
}

// The same in the straightened frame: the plain walk takes every pair into
// the frame and skips the far ones by the distance rule.
TEST_F(Copertura, StraightenedWalkDrawsWhatThePlainWalkDraws)
{
    std::mt19937 rnd(5);
    std::uniform_real_distribution<double> turn(-8, 8);
    double e = -400, n = -300, dir = 50;
    for (int fila = 1; fila <= 30; ++fila)
        for (int i = 0; i < 100; ++i) {
            dir += turn(rnd);
            const double a = kPi / 2 - dir * kPi / 200;
            e += 12 * std::cos(a);
            n += 12 * std::sin(a);
            punto(e, n, dir, fila, "-3.000;3.000");
        }
    TParamGraf pg;
    pg.Rapporto = 0.3;
    pg.MinX = -128;
    pg.MinY = -60;
    pg.MaxX = 128;
    pg.MaxY = pg.MinY + 678 * 0.3;
    vp.ImpostaPG_Disegno(pg);
    const TelaioRaddrizzato t{w.LPunti[1500].Est, w.LPunti[1500].Nord, 0.7};

    std::vector<Faccia> attese;
    {
        auto canvas = std::make_unique<RecordingCanvas>();
        RecordingCanvas* r = canvas.get();
        DrawSurface ds(vp, std::move(canvas));
        ds.BmpXVG().resize(1024, 768);
        ds.InizioFrame();
        for (std::size_t k = w.LPunti.size() - 1; k-- > 0;) {
            const TPunti& a = w.LPunti[k];
            const TPunti& b = w.LPunti[k + 1];
            if (a.Fila != b.Fila)
                continue;
            double x1, y1, x2, y2;
            t.Trasforma(a.Est, a.Nord, x1, y1);
            t.Trasforma(b.Est, b.Nord, x2, y2);
            const double d1 = std::hypot(x1, y1), d2 = std::hypot(x2, y2);
            const double dm = std::hypot((x1 + x2) / 2, (y1 + y2) / 2);
            if (dm > std::min(d1, d2) && d1 > 256 && d2 > 256)
                continue;
            const double r1 = -a.Dir * kPi / 200, r2 = -b.Dir * kPi / 200;
            double c[8];
            t.Trasforma(a.Est + 3 * std::cos(r1), a.Nord + 3 * std::sin(r1), c[0], c[1]);
            t.Trasforma(a.Est - 3 * std::cos(r1), a.Nord - 3 * std::sin(r1), c[2], c[3]);
            t.Trasforma(b.Est - 3 * std::cos(r2), b.Nord - 3 * std::sin(r2), c[4], c[5]);
            t.Trasforma(b.Est + 3 * std::cos(r2), b.Nord + 3 * std::sin(r2), c[6], c[7]);
            ds.TracciaFaccia3DPienaFast2(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], true, imp.FinalHookColor, 0,
                                         imp.SpessLineAree, static_cast<std::uint8_t>(imp.TraspPass));
        }
        for (const auto& call : r->callsOf("polygon"))
            attese.push_back({call.args, call.state.fillColour});
        std::sort(attese.begin(), attese.end());
    }
    strisce.DisegnaFileDettRaddrizzate(*s, &w, t, imp);
    std::vector<Faccia> nostre;
    for (const auto& call : rec->callsOf("polygon"))
        if (call.state.fillOn)  // the outlines of runs of thin faces are strokes only
            nostre.push_back({call.args, call.state.fillColour});
    std::sort(nostre.begin(), nostre.end());
    ASSERT_GT(attese.size(), 20u);
    EXPECT_EQ(nostre, attese);
    EXPECT_GT(strisce.UltimoDisegno().BlocchiScartati, 0u);
}

// ---------------------------------------------------------------------------
// Pixels

struct Pixel {
    int r, g, b;
};

Pixel leggi(const Image32& img, int x, int y)
{
    const std::uint8_t* p = img.bits() + static_cast<std::ptrdiff_t>(y) * img.stride() + 4 * x;
    return {p[2], p[1], p[0]};
}

// Faces of one pass that share a slanted edge: no seam along it. Two passes
// lying on each other still blend twice, as two translucent fills do.
TEST(CoperturaPixel, NoSeamInsideAPassOverlapsOfPassesBlendTwice)
{
    TViewPorta vp;
    vp.ImpostaDimensioniClient(1024, 768);
    TParamGraf pg;
    pg.Rapporto = 0.1;
    vp.ImpostaPG_Disegno(pg);
    DrawSurface s(vp, std::make_unique<AggCanvas>());
    s.BmpXVG().resize(1024, 768);
    s.InizioFrame();
    ASSERT_TRUE(s.Attacca());
    s.VG().clearAll(0xFFFFFF);

    TWork w;
    // A pass heading 30 degrees off north, points every 3 m: the crosswise
    // edges between faces are slanted.
    const double gon = 30 / 0.9;
    const double a = kPi / 2 - gon * kPi / 200;
    for (int i = 0; i < 12; ++i) {
        TPunti p;
        p.Est = 20 + 3 * i * std::cos(a);
        p.Nord = 10 + 3 * i * std::sin(a);
        p.Dir = gon;
        p.Fila = 1;
        p.LargAttStr = "-3.000;3.000";
        w.LPunti.push_back(p);
    }
    ImpostazioniCopertura imp;
    imp.SpessLineAree = 0.0;  // no borders: only the fill can make a seam
    imp.SpessLinePassCorr = 0.0;
    StrisceCopertura strisce;
    strisce.DisegnaFileDettNord(s, w, imp);
    EXPECT_EQ(strisce.UltimoDisegno().Forme, 1u);

    // Along the crosswise line of the sixth point, 2 m right of the centre.
    const double xe = 20 + 15 * std::cos(a) + 2 * std::cos(a - kPi / 2);
    const double ye = 10 + 15 * std::sin(a) + 2 * std::sin(a - kPi / 2);
    const TVista v = vp.Vista();
    const Pixel interno = leggi(s.BmpXVG(), v.RXPixel(xe + 1.0 * std::cos(a)), v.RYPixel(ye + 1.0 * std::sin(a)));
    ASSERT_LT(interno.r, 200);  // covered
    for (int d = -3; d <= 6; ++d) {
        const double t = d * 0.2;  // from 2.6 to 0.8 m right of the centre: inside the strip
        const Pixel p = leggi(s.BmpXVG(), v.RXPixel(xe - t * std::cos(a - kPi / 2)),
                              v.RYPixel(ye - t * std::sin(a - kPi / 2)));
        EXPECT_NEAR(p.r, interno.r, 1) << d;
        EXPECT_NEAR(p.g, interno.g, 1) << d;
        EXPECT_NEAR(p.b, interno.b, 1) << d;
    }

    // A second pass over the first one.
    TWork w2;
    for (int fila = 1; fila <= 2; ++fila)
        for (int i = 0; i < 3; ++i) {
            TPunti p;
            p.Est = 80 + 3 * i;
            p.Nord = 60;
            p.Dir = 100;
            p.Fila = fila;
            p.LargAttStr = "-3.000;3.000";
            w2.LPunti.push_back(p);
        }
    s.VG().clearAll(0xFFFFFF);
    strisce.DisegnaFileDettNord(s, w2, imp);
    const Pixel doppio = leggi(s.BmpXVG(), v.RXPixel(83), v.RYPixel(60.5));
    const int alfa = imp.TraspPass;
    // White under green 0x008000 at alpha 150, twice.
    const double una = 255 * (1 - alfa / 255.0);
    EXPECT_NEAR(doppio.r, una * (1 - alfa / 255.0), 3);
}

} // namespace

namespace {

// At a small scale consecutive points fall on one pixel. A face that shrinks
// to an edge (no area) whose edge is already in the shape adds nothing to
// its fill or outline and is left out; every face with an area is drawn.
TEST(CoperturaPixel, OnlyFacesShrunkOntoAnEdgeOfTheShapeAreLeftOut)
{
    TViewPorta vp;
    vp.ImpostaDimensioniClient(1024, 768);
    TParamGraf pg;
    pg.Rapporto = 2.0;
    pg.MinX = -100;
    pg.MinY = -100;
    vp.ImpostaPG_Disegno(pg);
    TWork w;
    const double gon = 30 / 0.9;
    const double a = kPi / 2 - gon * kPi / 200;
    for (int i = 0; i < 400; ++i) {
        TPunti p;
        p.Est = 0.5 * i * std::cos(a);
        p.Nord = 0.5 * i * std::sin(a);
        p.Dir = gon;
        p.Fila = 1;
        p.LargAttStr = i % 97 < 60 ? "-6.000;6.000" : "-6.000;-3.000#-2.000;6.000";
        w.LPunti.push_back(p);
    }
    ImpostazioniCopertura imp;
    auto canvas = std::make_unique<RecordingCanvas>();
    RecordingCanvas* rec = canvas.get();
    DrawSurface s(vp, std::move(canvas));
    s.BmpXVG().resize(1024, 768);
    s.InizioFrame();
    StrisceCopertura strisce;
    strisce.DisegnaFileDettNord(s, w, imp);
    std::vector<Faccia> nostre;
    for (const auto& c : rec->callsOf("polygon"))
        if (c.state.fillOn)  // the outlines of runs of thin faces are strokes only
            nostre.push_back({c.args, c.state.fillColour});
    const std::vector<Faccia> tutte = camminoSemplice(w, imp, vp);
    ASSERT_LT(nostre.size(), tutte.size() / 2);
    std::sort(nostre.begin(), nostre.end());
    std::vector<Faccia> tolte;
    std::set_difference(tutte.begin(), tutte.end(), nostre.begin(), nostre.end(), std::back_inserter(tolte));
    EXPECT_EQ(tolte.size() + nostre.size(), tutte.size());  // ours are all among the plain walk's
    for (const Faccia& f : tolte) {
        const auto& q = f.xy;
        EXPECT_EQ(q[0], q[6]);
        EXPECT_EQ(q[1], q[7]);
        EXPECT_EQ(q[2], q[4]);
        EXPECT_EQ(q[3], q[5]);
        const bool presente = std::any_of(nostre.begin(), nostre.end(), [&](const Faccia& g) {
            return g.xy[0] == q[0] && g.xy[1] == q[1] && g.xy[2] == q[2] && g.xy[3] == q[3];
        });
        EXPECT_TRUE(presente);
    }
}

} // namespace

#include "core/colori_vista.h"
#include "core/impostazioni.h"
#include "core/program_state.h"

namespace {

TEST(ImpostazioniCopertura, TakenFromTheProgram)
{
    Impostazioni imp;
    ProgramState stato;
    ColoriVista colori;
    applicaSchemaColori(1, colori);  // night: white centre lines
    imp.Transparency.set("LOW");
    imp.GradualColor = true;
    imp.MaxSpeed = 40;
    stato.FinalHookColor = 0x010203;
    stato.RunningHookColor = 0x040506;
    stato.VKExtendedMode = true;
    const ImpostazioniCopertura c = ImpostazioniCopertura::DaProgramma(imp, stato, colori);
    EXPECT_EQ(c.TraspPass, 200);
    EXPECT_TRUE(c.GradualColor);
    EXPECT_EQ(c.MaxSpeed, 40);
    EXPECT_EQ(c.FinalHookColor, 0x010203u);
    EXPECT_EQ(c.RunningHookColor, 0x040506u);
    EXPECT_EQ(c.ColNeroBianco, colori.ColNeroBianco);
    EXPECT_EQ(c.ColNeroBianco, 0xFFFFFFu);
    EXPECT_TRUE(c.ExtendedMode);
}

} // namespace
