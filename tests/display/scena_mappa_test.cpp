// labels: map
#include "display/scena_mappa.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "core/funzioni_math.h"
#include "display/agg_canvas.h"
#include "display/recording_canvas.h"
#include "guidance/funzioni_guida.h"

using namespace velkor;

namespace {

constexpr double kPi = std::numbers::pi;

TPunti punto(double e, double n)
{
    TPunti p;
    p.Est = e;
    p.Nord = n;
    return p;
}

TFile passata(int num, double e1, double n1, double e2, double n2, std::uint8_t fatta = 0)
{
    TFile f;
    f.Num = num;
    f.PT1 = punto(e1, n1);
    f.PT2 = punto(e2, n2);
    f.Fatta = fatta;
    return f;
}

// ---------------------------------------------------------------------------
// Rotated view

TEST(RotatedView, MatchesARotationMatrixAndKeepsDistances)
{
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> coord(-500.0, 500.0);
    std::uniform_real_distribution<double> ang(-10.0, 10.0);
    for (int i = 0; i < 500; ++i) {
        const double e0 = 600000.0 + coord(gen);
        const double n0 = 5000000.0 + coord(gen);
        const double D = ang(gen);
        const RotatedView v(e0, n0, D);
        const double pe = e0 + coord(gen);
        const double pn = n0 + coord(gen);
        // Turning by pi/2 - D puts the direction D on +Y.
        const double t = kPi / 2.0 - D;
        const double dx = pe - e0;
        const double dy = pn - n0;
        const ViewPoint got = v.DaPiano(pe, pn);
        EXPECT_NEAR(got.x, dx * std::cos(t) - dy * std::sin(t), 1e-9);
        EXPECT_NEAR(got.y, dx * std::sin(t) + dy * std::cos(t), 1e-9);
        EXPECT_NEAR(std::hypot(got.x, got.y), std::hypot(dx, dy), 1e-9);
        const ViewPoint back = v.APiano(got.x, got.y);
        EXPECT_NEAR(back.x, pe, 1e-6);
        EXPECT_NEAR(back.y, pn, 1e-6);
    }
}

TEST(RotatedView, AheadIsUpAndRightIsPlusX)
{
    for (const double D : {0.0, 0.5, kPi / 2.0, 2.0, kPi, 4.0, 3.0 * kPi / 2.0}) {
        const RotatedView v(1000.0, 2000.0, D);
        const double d = 25.0;
        const ViewPoint ahead = v.DaPiano(1000.0 + d * std::cos(D), 2000.0 + d * std::sin(D));
        EXPECT_NEAR(ahead.x, 0.0, 1e-9) << D;
        EXPECT_NEAR(ahead.y, d, 1e-9) << D;
        const ViewPoint right = v.DaPiano(1000.0 + d * std::cos(D - kPi / 2.0), 2000.0 + d * std::sin(D - kPi / 2.0));
        EXPECT_NEAR(right.x, d, 1e-9) << D;
        EXPECT_NEAR(right.y, 0.0, 1e-9) << D;
    }
    // The design's own form: distance d and the direction alpha from P to
    // the work point give (d cos(alpha - D - pi/2), d sin(alpha - D - pi/2)).
    const RotatedView v(10.0, 20.0, 1.1);
    const double pe = 37.0;
    const double pn = -4.0;
    const double d = Distanza2D(pe, pn, 10.0, 20.0);
    const double a = TrovaAngolo(pe, pn, 10.0, 20.0);
    const ViewPoint got = v.DaPiano(pe, pn);
    EXPECT_NEAR(got.x, d * std::cos(a - 1.1 - kPi / 2.0), 1e-9);
    EXPECT_NEAR(got.y, d * std::sin(a - 1.1 - kPi / 2.0), 1e-9);
}

// ---------------------------------------------------------------------------
// View direction

struct DirezioneCase {
    const char* name;
    int TipoCoord;
    int VKModalita;
    bool DirGraf;
    double heading;
    double offset;
    bool soloTrattore;
    double want;
};

TEST(DirezioneGrafica, Table)
{
    TWork w;
    w.ModPtA = punto(100.0, 100.0);
    w.ModPtB = punto(200.0, 200.0); // A->B at pi/4
    const double ab = kPi / 4.0;
    const DirezioneCase cases[] = {
        {"north-up view keeps the heading", 0, 1, true, 2.0, 0.3, false, 2.0},
        {"driving A to B", 1, 1, true, ab + 0.3, 0.0, false, ab},
        {"driving back along the line turns half a turn", 1, 1, true, ab + kPi - 0.2, 0.0, false, ab + kPi},
        {"driving across, just within a quarter turn", 1, 1, true, ab + 1.5, 0.0, false, ab},
        {"driving across, just beyond a quarter turn", 1, 1, true, ab + 1.7, 0.0, false, ab + kPi},
        {"free mode points east up", 1, 4, true, 2.5, 0.0, false, 0.0},
        {"DXF mode keeps the heading", 1, 7, true, 2.5, 0.4, false, 2.5},
        {"heading view adds the offset", 1, 1, false, 1.0, 0.25, false, 1.25},
        {"heading view for the tractor alone", 1, 1, false, 1.0, 0.25, true, 1.0},
        {"line-aligned ignores the offset", 1, 1, true, ab, 0.25, false, ab},
    };
    for (const DirezioneCase& c : cases) {
        DatiDirezione d;
        d.Pos_Direz = c.heading;
        d.TipoCoord = c.TipoCoord;
        d.VKModalita = c.VKModalita;
        d.Draw_DirGraf = c.DirGraf;
        d.Draw_DirOffset = c.offset;
        d.Work = &w;
        EXPECT_NEAR(DirezioneGrafica(d, c.soloTrattore), c.want, 1e-12) << c.name;
    }
}

TEST(DirezioneGrafica, WithoutAJobTheLineViewKeepsTheHeading)
{
    DatiDirezione d;
    d.TipoCoord = 1;
    d.Pos_Direz = 1.3;
    EXPECT_DOUBLE_EQ(DirezioneGrafica(d, false), 1.3);
    d.Pos_Direz = std::nan("");
    EXPECT_DOUBLE_EQ(DirezioneGrafica(d, false), 0.0);
}

TEST(DirezioneGrafica, PileRowsFollowTheNearestRowFoldedUnlessTheExcavatorRuns)
{
    TWork w;
    w.ModPtA = punto(0.0, 0.0);
    w.ModPtB = punto(100.0, 0.0);
    w.LFile.push_back(passata(1, 10.0, 0.0, 10.0, 100.0));
    DatiDirezione d;
    d.TipoCoord = 1;
    d.VKModalita = 6;
    d.Work = &w;
    d.LavEst = 11.0;
    d.LavNord = 50.0;
    d.Pos_Direz = 3.0 * kPi / 2.0 - 0.1; // driving south
    const double row = VKAngoloFilaVicina(&w, 11.0, 50.0, d.Pos_Direz);
    EXPECT_NEAR(DirezioneGrafica(d, false), PiegaSuDirezione(row, d.Pos_Direz), 1e-12);
    EXPECT_NEAR(std::fabs(std::remainder(DirezioneGrafica(d, false) - d.Pos_Direz, 2.0 * kPi)), 0.1, 1e-9);
    d.EscavatoreAttivo = true;
    EXPECT_NEAR(DirezioneGrafica(d, false), row, 1e-12);
}

TEST(DirezioneGrafica, FoldRoundsHalvesToEven)
{
    EXPECT_NEAR(PiegaSuDirezione(0.5 * kPi, 0.0), 0.5 * kPi, 1e-12);  // k = 0.5 -> 0
    EXPECT_NEAR(PiegaSuDirezione(1.5 * kPi, 0.0), -0.5 * kPi, 1e-12); // k = 1.5 -> 2
    EXPECT_NEAR(PiegaSuDirezione(2.5 * kPi, 0.0), 0.5 * kPi, 1e-12);  // k = 2.5 -> 2
    EXPECT_NEAR(PiegaSuDirezione(0.3, 0.3 + 2.0 * kPi), 0.3 + 2.0 * kPi, 1e-12);
}

// ---------------------------------------------------------------------------
// Extent and boxes

TEST(ZoomPerModo, Table)
{
    struct Case {
        int mode, F, S;
        ZoomModo want;
    };
    const Case cases[] = {
        {1, 2, 1, {true, true, false}},  {1, 2, 0, {false, true, false}}, {1, 1, 1, {false, true, false}},
        {2, 2, 1, {true, true, false}},  {5, 2, 1, {true, true, false}},  {3, 0, 1, {true, true, false}},
        {3, 0, 0, {false, true, false}}, {3, 3, 1, {true, true, false}},  {3, 2, 1, {false, true, false}},
        {4, 0, 2, {true, true, false}},  {4, 1, 1, {true, true, false}},  {4, 2, 1, {false, true, false}},
        {6, 1, 0, {false, true, true}},  {6, 2, 1, {true, false, false}}, {8, 0, 0, {false, true, true}},
        {8, 3, 1, {false, false, false}}, {7, 2, 1, {true, false, false}}, {7, 0, 0, {false, false, false}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZoomPerModo(c.mode, c.F, c.S), c.want) << c.mode << " " << c.F << " " << c.S;
}

TEST(Boxes, StraightenedTractorViewCentredForANarrowToolAheadForAWideOne)
{
    // Z = 10: a 2 m tool (h = 1, 6h < Z) is centred.
    EXPECT_EQ(BoxTrattore(true, 10.0, 1.0, false, 500.0, 600.0), (ViewBox{-21.0, -31.0, 21.0, 31.0}));
    // A 10 m tool (h = 5, 6h >= Z) gets 4Z + h ahead and 2Z + h behind.
    EXPECT_EQ(BoxTrattore(true, 10.0, 5.0, false, 500.0, 600.0), (ViewBox{-25.0, -25.0, 25.0, 45.0}));
    // ZoomCenter keeps it centred.
    EXPECT_EQ(BoxTrattore(true, 10.0, 5.0, true, 500.0, 600.0), (ViewBox{-25.0, -35.0, 25.0, 35.0}));
    // Not straightened: the square around the work point.
    EXPECT_EQ(BoxTrattore(false, 10.0, 5.0, false, 500.0, 600.0), (ViewBox{490.0, 590.0, 510.0, 610.0}));
}

TEST(Boxes, JobView)
{
    const Extent e{100.0, 200.0, 200.0, 250.0};
    EXPECT_EQ(BoxLavoro(false, e, 5.0, RotatedView()), (ViewBox{75.0, 185.0, 225.0, 265.0}));
    // Straightened: the job's corners relative to the work point in the
    // rotated view, all inside the box with the margin, whatever the turn
    // (driving south swaps the corners; a diagonal turn moves all four).
    for (const double D : {kPi / 2.0, kPi, 3.0 * kPi / 2.0, 0.3, 2.4, 5.5}) {
        const RotatedView v(150.0, 225.0, D);
        const ViewBox b = BoxLavoro(true, e, 5.0, v);
        double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
        for (const auto& [x, y] : {std::pair{100.0, 200.0}, std::pair{200.0, 250.0}, std::pair{100.0, 250.0},
                                   std::pair{200.0, 200.0}}) {
            const ViewPoint p = v.DaPiano(x, y);
            minX = std::min(minX, p.x);
            minY = std::min(minY, p.y);
            maxX = std::max(maxX, p.x);
            maxY = std::max(maxY, p.y);
        }
        EXPECT_NEAR(b.MinX, minX - 5.0, 1e-9) << D;
        EXPECT_NEAR(b.MinY, minY - 5.0, 1e-9) << D;
        EXPECT_NEAR(b.MaxX, maxX + 5.0, 1e-9) << D;
        EXPECT_NEAR(b.MaxY, maxY + 5.0, 1e-9) << D;
    }
    // North up the turned box is the plain one less the 20 % widening.
    const ViewBox n = BoxLavoro(true, e, 5.0, RotatedView(150.0, 225.0, kPi / 2.0));
    EXPECT_NEAR(n.MinX, -55.0, 1e-9);
    EXPECT_NEAR(n.MaxY, 30.0, 1e-9);
}

TEST(Boxes, PausedViewFramesTheMachineAndThePausePoint)
{
    // The machine north-east of the pause point: both must be in the box.
    const ViewBox b = BoxPausa(10.0, 540.0, 730.0, 500.0, 700.0);
    for (const auto& [x, y] : {std::pair{540.0, 730.0}, std::pair{500.0, 700.0}}) {
        EXPECT_GE(x, b.MinX + 10.0);
        EXPECT_LE(x, b.MaxX - 10.0);
        EXPECT_GE(y, b.MinY + 10.0);
        EXPECT_LE(y, b.MaxY - 10.0);
    }
    // Machine at the pause point: the square of half-side Z.
    EXPECT_EQ(BoxPausa(10.0, 5.0, 6.0, 5.0, 6.0), (ViewBox{-5.0, -4.0, 15.0, 16.0}));
}

TEST(Extent, PointsPilesPolygonAndTheWorkPoint)
{
    TrackExtentCache cache;
    TWork w;
    // Nothing: the work point.
    EXPECT_EQ(EstensioneLavoro(w, {}, 7.0, 8.0, cache), Extent::Punto(7.0, 8.0));

    std::vector<RPolygon> poly{{1, 1000.0, 1000.0, 0.0, ""}, {2, 1010.0, 990.0, 0.0, ""}};
    w.LPunti.push_back(punto(0.0, 0.0));
    w.LPunti.push_back(punto(10.0, 5.0));
    // Fewer than 4 points: the polygon alone.
    EXPECT_EQ(EstensioneLavoro(w, poly, 7.0, 8.0, cache), (Extent{1000.0, 990.0, 1010.0, 1000.0}));
    w.LPunti.push_back(punto(-3.0, 2.0));
    w.LPunti.push_back(punto(4.0, -6.0));
    // Four points: the polygon widens the track's extent.
    EXPECT_EQ(EstensioneLavoro(w, poly, 7.0, 8.0, cache), (Extent{-3.0, -6.0, 1010.0, 1000.0}));
    EXPECT_EQ(EstensioneLavoro(w, {}, 7.0, 8.0, cache), (Extent{-3.0, -6.0, 10.0, 5.0}));
    // Piles replace the points.
    EntPPali p;
    p.Est = 50.0;
    p.Nord = 60.0;
    w.LstPPali.push_back(p);
    p.Est = 55.0;
    p.Nord = 58.0;
    w.LstPPali.push_back(p);
    EXPECT_EQ(EstensioneLavoro(w, {}, 7.0, 8.0, cache), (Extent{50.0, 58.0, 55.0, 60.0}));
}

TEST(Extent, TheTrackIsWalkedOnlyForItsNewPoints)
{
    TrackExtentCache cache;
    TListaPunti punti;
    EXPECT_FALSE(cache.Estensione(punti));
    for (int i = 0; i < 100; ++i)
        punti.push_back(punto(i, -i));
    EXPECT_EQ(*cache.Estensione(punti), (Extent{0.0, -99.0, 99.0, 0.0}));
    EXPECT_EQ(cache.PuntiLetti(), 100u);
    EXPECT_EQ(*cache.Estensione(punti), (Extent{0.0, -99.0, 99.0, 0.0}));
    EXPECT_EQ(cache.PuntiLetti(), 100u);
    punti.push_back(punto(500.0, 3.0));
    EXPECT_EQ(*cache.Estensione(punti), (Extent{0.0, -99.0, 500.0, 3.0}));
    EXPECT_EQ(cache.PuntiLetti(), 101u);
    // A changed point or an emptied track is walked again.
    punti.Modifica(100).Est = 20.0;
    EXPECT_EQ(*cache.Estensione(punti), (Extent{0.0, -99.0, 99.0, 3.0}));
    EXPECT_EQ(cache.PuntiLetti(), 202u);
    punti.Svuota();
    EXPECT_FALSE(cache.Estensione(punti));
    punti.push_back(punto(1.0, 1.0));
    EXPECT_EQ(*cache.Estensione(punti), Extent::Punto(1.0, 1.0));

    // A long track: a point rewritten near its end is counted again from
    // the last mark before it (every 4,096 points), and gives the extent a
    // fresh count gives.
    for (int i = 1; i < 10000; ++i)
        punti.push_back(punto(i % 700, i / 10));
    const Extent lunga = *cache.Estensione(punti);
    const std::size_t letti = cache.PuntiLetti();
    punti.Modifica(9000).Nord = 5000.0;
    punti.Modifica(9500).Est = -4.0;
    Extent atteso = lunga;
    atteso.Allarga(-4.0, 5000.0);
    EXPECT_EQ(*cache.Estensione(punti), atteso);
    EXPECT_EQ(cache.PuntiLetti(), letti + 10000 - 8192);
    // Put back: the extent shrinks again.
    punti.Modifica(9000).Nord = 900.0;
    punti.Modifica(9500).Est = 9500 % 700;
    EXPECT_EQ(*cache.Estensione(punti), lunga);
    TrackExtentCache fresca;
    EXPECT_EQ(*fresca.Estensione(punti), lunga);
}

// ---------------------------------------------------------------------------
// The scene

// A 1024 x 768 window with the information column: the map panel is
// (0, 0, 854, 678).
struct Scena : ::testing::Test {
    Scena()
    {
        vp.ImpostaDimensioniClient(1024, 768);
        (void)vp.PrendiFlash();
        auto canvas = std::make_unique<RecordingCanvas>();
        rec = canvas.get();
        s = std::make_unique<DrawSurface>(vp, std::move(canvas));
        s->BmpXVG().resize(1024, 768);
        s->InizioFrame();
        vp.Zoom_Tractor_Larg = 10.0;
        vp.Zoom_Job_Larg = 5.0;
        d.Pos.Pos_LavEst = 1000.0;
        d.Pos.Pos_LavNord = 2000.0;
        d.Pos.Pos_Direz = kPi / 2.0;
    }

    // Every slot logs its name and the mode's member.
    TLivelliScena registra()
    {
        TLivelliScena l;
        const auto nome = [this](std::string n) {
            return [this, n](DrawSurface&, const ContestoScena& c) {
                log.push_back(n + "/" + std::to_string(static_cast<int>(c.Membro)));
            };
        };
        l.DisegnaFileDettNord = nome("Coverage");
        l.DisegnaFile = [this](DrawSurface&, const ContestoScena& c, int f, int df) {
            log.push_back("Lines(" + std::to_string(f) + "," + std::to_string(df) + ")/" +
                          std::to_string(static_cast<int>(c.Membro)));
        };
        l.DisegnaFilaCorrenteNord = nome("Current");
        l.VistaRadriz = nome("Straightened");
        l.VKModDrittoContDisegnaPtCont = nome("ContourPoints");
        l.VKModDrittoContDisegnaTuttePassataProgettoSezioni = nome("PlannedSections");
        l.VKModAutocadDisegnaILDXF = nome("Dxf");
        l.DisegnaPiantaPali = nome("Piles");
        l.DisegnaPolygon = nome("Polygon");
        l.DisegnaObj = nome("Objects");
        l.DisegnaTrattore = nome("Machine");
        l.DisegnaLed = nome("Led");
        l.DisegnaNotaPunti = nome("Notes");
        return l;
    }

    // The log without the fixed tail (polygon, objects, machine, light bar,
    // notes) and the member suffix of mode 1.
    std::vector<std::string> livelliModo() const
    {
        std::vector<std::string> out;
        for (const std::string& e : log)
            if (e.rfind("Polygon", 0) != 0 && e.rfind("Objects", 0) != 0 && e.rfind("Machine", 0) != 0 &&
                e.rfind("Led", 0) != 0 && e.rfind("Notes", 0) != 0)
                out.push_back(e.substr(0, e.find('/')));
        return out;
    }

    TViewPorta vp;
    RecordingCanvas* rec = nullptr;
    std::unique_ptr<DrawSurface> s;
    TDatiScena d;
    TWork w;
    std::vector<std::string> log;
};

TEST_F(Scena, ModeAndPhaseLayerTable)
{
    struct Case {
        int mode;
        bool paused;
        int F, S, hook;
        bool noTrack;
        std::vector<std::string> want;
    };
    using V = std::vector<std::string>;
    const Case cases[] = {
        {1, true, 2, 1, 100, false, V{"Coverage", "Lines(0,1)"}},
        {1, false, 0, 0, 0, false, V{}},
        {1, false, 1, 0, 0, false, V{"Current"}},
        {1, false, 2, 0, 0, false, V{"Coverage", "Lines(0,1)"}},
        {1, false, 2, 1, 100, false, V{"Straightened"}},
        {1, false, 3, 0, 0, false, V{"Coverage"}},
        {1, false, 4, 0, 0, false, V{}},
        {5, false, 2, 1, 0, false, V{"Straightened"}},
        {2, true, 2, 1, 0, false, V{"Coverage", "Lines(1,1)"}},
        {2, false, 2, 0, 0, false, V{"Coverage", "Lines(0,1)"}},
        {3, true, 1, 0, 0, false, V{"Lines(1,1)", "Coverage"}},
        {3, true, 1, 0, 5, false, V{"Lines(1,1)", "Current", "Coverage"}},
        {3, false, 0, 0, 0, false, V{"Current"}},
        {3, false, 0, 1, 0, false, V{"Straightened"}},
        {3, false, 1, 0, 0, false, V{"Coverage", "ContourPoints", "PlannedSections"}},
        {3, false, 2, 0, 0, false, V{"Coverage", "ContourPoints"}},
        {3, false, 3, 1, 0, false, V{"Straightened"}},
        {3, false, 4, 0, 0, false, V{"Coverage"}},
        {4, true, 1, 0, 0, false, V{"Coverage", "Lines(1,1)"}},
        {4, true, 1, 0, 100, true, V{"Coverage", "Current"}},
        {4, false, 0, 0, 0, false, V{"Current"}},
        {4, false, 0, 2, 0, false, V{"Straightened"}},
        {4, false, 1, 0, 0, false, V{"Straightened"}},
        {4, false, 2, 0, 0, false, V{"Coverage"}},
        {4, false, 3, 0, 0, false, V{}},
        {6, false, 2, 0, 0, false, V{"Coverage", "Lines(0,1)", "Piles"}},
        {6, true, 3, 0, 0, false, V{"Coverage", "Lines(0,1)", "Piles"}},
        {8, false, 1, 0, 0, false, V{"Current", "Piles"}},
        {7, false, 1, 0, 0, false, V{"Current", "Dxf"}},
        {7, false, 0, 0, 0, false, V{"Dxf"}},
        {7, true, 2, 1, 0, false, V{"Coverage", "Lines(0,1)", "Dxf"}},
    };
    ScenaMappa scena(vp, registra());
    for (const Case& c : cases) {
        log.clear();
        w.Modalita = c.mode;
        w.InPausa = c.paused;
        w.Fase = c.F;
        w.SubFase = c.S;
        w.Agganciato = c.hook;
        d.Work = &w;
        d.VKModalita = c.mode;
        d.DisabledTrackM3 = c.noTrack;
        scena.Disegna(*s, d);
        EXPECT_EQ(livelliModo(), c.want) << "mode " << c.mode << " paused " << c.paused << " F " << c.F << " S "
                                         << c.S;
    }
}

TEST_F(Scena, EachModeCallsItsOwnMember)
{
    ScenaMappa scena(vp, registra());
    const std::pair<int, MembroModo> cases[] = {
        {1, MembroModo::PTAB},       {2, MembroModo::CurvAB},     {3, MembroModo::DrittoCont},
        {4, MembroModo::FreeCont},   {5, MembroModo::PTAB},       {6, MembroModo::PiantaPali},
        {7, MembroModo::Autocad},    {8, MembroModo::PiantaPali},
    };
    for (const auto& [mode, member] : cases) {
        log.clear();
        w.Modalita = mode;
        w.InPausa = true;
        d.Work = &w;
        scena.Disegna(*s, d);
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.front(), (mode == 3 ? "Lines(1,1)/" : "Coverage/") + std::to_string(static_cast<int>(member)))
            << mode;
    }
}

TEST_F(Scena, DrawOrderAndWhatNeedsAJob)
{
    ScenaMappa scena(vp, registra());
    d.VKModalita = 6;
    d.Volante = DatiVolante{300.0, 300.0, 100.0, 0.0, false};
    scena.Disegna(*s, d);
    // No job: no mode layers, no light bar, no notes; the wheel is drawn.
    EXPECT_EQ(log, (std::vector<std::string>{"Piles/0", "Polygon/0", "Objects/0", "Machine/0"}));
    EXPECT_EQ(rec->callsOf("ellipse").size(), 1u);

    log.clear();
    w.Modalita = 1;
    w.Fase = 2;
    d.Work = &w;
    d.VKModalita = 1;
    scena.Disegna(*s, d);
    EXPECT_EQ(log, (std::vector<std::string>{"Coverage/0", "Lines(0,1)/0", "Polygon/0", "Objects/0", "Machine/0",
                                             "Led/0", "Notes/0"}));
}

TEST_F(Scena, NothingIsDrawnWithoutAScale)
{
    // A view too large for any scale: the zoom is refused and the scale of
    // a new view port stays 0.
    TViewPorta vuoto;
    vuoto.ImpostaDimensioniClient(1024, 768);
    vuoto.Zoom_Tractor_Larg = 1e15;
    DrawSurface sv(vuoto, std::make_unique<RecordingCanvas>());
    sv.BmpXVG().resize(64, 64);
    ScenaMappa scena(vuoto, registra());
    d.Work = &w;
    scena.Disegna(sv, d);
    EXPECT_EQ(vuoto.PG_Disegno().Rapporto, 0.0);
    EXPECT_TRUE(log.empty());
}

TEST_F(Scena, TractorJobAndPauseViews)
{
    ScenaMappa scena(vp);
    // No job: the square around the work point (with the zoom's 2 %).
    scena.Disegna(*s, d);
    TParamGraf pg = vp.PG_Disegno();
    EXPECT_NEAR((pg.MinX + pg.MaxX) / 2.0, 1000.0, 0.1);
    EXPECT_NEAR((pg.MinY + pg.MaxY) / 2.0, 2000.0, 0.1);
    // 20 m and 2 % on each side over the panel's height less 4 pixels.
    EXPECT_NEAR(pg.Rapporto, 20.8 / 674.0, 1e-9);

    // Job view of a job with points: the extent is stored and framed.
    w.Modalita = 1;
    w.Fase = 2;
    for (int i = 0; i < 10; ++i)
        w.LPunti.push_back(punto(1000.0 + 10.0 * i, 2000.0 + 5.0 * i));
    d.Work = &w;
    vp.Zoom_Type = ZT_Job;
    scena.Disegna(*s, d);
    EXPECT_EQ(LeggiEstensioneLavoro(w), (Extent{1000.0, 2000.0, 1090.0, 2045.0}));
    pg = vp.PG_Disegno();
    // E: 1000 - 18 - 5 .. 1090 + 18 + 5, plus 2 %: the width decides the scale.
    EXPECT_NEAR((pg.MinX + pg.MaxX) / 2.0, 1045.0, 0.5);
    EXPECT_NEAR(pg.Rapporto, 136.0 * 1.04 / (854 - 4), 1e-6);

    // The DXF mode keeps the stored extent.
    w.Modalita = 7;
    w.LPunti.push_back(punto(5000.0, 5000.0));
    scena.Disegna(*s, d);
    EXPECT_EQ(LeggiEstensioneLavoro(w), (Extent{1000.0, 2000.0, 1090.0, 2045.0}));
    // Pile rows before phase 2 store it widened by the work point.
    w.Modalita = 6;
    w.Fase = 1;
    d.Pos.Pos_LavEst = 900.0;
    scena.Disegna(*s, d);
    EXPECT_EQ(LeggiEstensioneLavoro(w), (Extent{900.0, 2000.0, 5000.0, 5000.0}));

    // Paused: the machine (north-east) and the pause point both in view.
    w.Modalita = 1;
    w.InPausa = true;
    w.PausaX = 980.0;
    w.PausaY = 1985.0;
    d.Pos.Pos_LavEst = 1000.0;
    scena.Disegna(*s, d);
    pg = vp.PG_Disegno();
    EXPECT_LT(pg.MinX, 980.0 - 9.9);
    EXPECT_GT(pg.MaxX, 1000.0 + 9.9);
    EXPECT_LT(pg.MinY, 1985.0 - 9.9);
    EXPECT_GT(pg.MaxY, 2000.0 + 9.9);
}

TEST_F(Scena, StraightenedTractorViewIsInTheRotatedFrame)
{
    ScenaMappa scena(vp);
    w.Modalita = 1;
    w.Fase = 2;
    w.SubFase = 1;
    w.Campitor.LargMax = 12.0; // h = 6: wide
    d.Work = &w;
    vp.TipoCoord = 1;
    scena.Disegna(*s, d);
    const TParamGraf pg = vp.PG_Disegno();
    // Y from -(2Z + h) = -26 to 4Z + h = 46, with 2 %; the panel is wider
    // than tall, so the height decides and the box is centred on y = 10.
    EXPECT_NEAR((pg.MinY + pg.MaxY) / 2.0, 10.0, 0.1);
    EXPECT_NEAR((pg.MinX + pg.MaxX) / 2.0, 0.0, 0.1);
    EXPECT_TRUE(scena.UltimoContesto().Raddrizzato);
    EXPECT_EQ(scena.UltimoContesto().Dati, nullptr);
}

TEST_F(Scena, PauseTextLineAndCounter)
{
    ScenaMappa scena(vp);
    w.Modalita = 1;
    w.InPausa = true;
    w.PausaX = 1000.0;
    w.PausaY = 1996.0;
    d.Work = &w;
    d.LavEstGnss = 1003.0;
    d.LavNordGnss = 2000.0;
    d.StrPause = "Pause";
    for (const platform::Tick t : {0u, 3000u, 5000u}) {
        rec->clear();
        d.Ora = t;
        scena.Disegna(*s, d);
        const auto texts = rec->callsOf("text");
        ASSERT_EQ(texts.size(), 1u) << t;
        EXPECT_EQ(texts[0].text, "Pause");
        EXPECT_EQ(texts[0].state.fontName, "Times new roman");
        EXPECT_DOUBLE_EQ(texts[0].args[0], 427.0);
        EXPECT_DOUBLE_EQ(texts[0].args[1], 578.0);
        // Phase (tick / 2000, halves to even) mod 2: 1 -> white fill with a
        // red outline, 0 -> red fill with a black outline.
        const bool fase1 = static_cast<int>(std::nearbyint(t / 2000.0)) % 2 == 1;
        EXPECT_EQ(texts[0].state.fillColour, fase1 ? coloreWin(0xFFFFFF, 180) : coloreWin(0x0000FF, 180)) << t;
        EXPECT_EQ(texts[0].state.lineColour, fase1 ? coloreWin(0x0000FF, 200) : coloreWin(0x000000, 200)) << t;
        // The red line from the pause point to the live work point.
        bool rossa = false;
        for (const RecordedCall& l : rec->callsOf("line"))
            rossa = rossa || l.state.lineColour == coloreWin(0x0000FF, 200);
        EXPECT_TRUE(rossa) << t;
        const auto counter = vp.PrendiCounter();
        ASSERT_TRUE(counter);
        EXPECT_EQ(counter->Testo, "5.00 m.");
        EXPECT_EQ(counter->Durata, 1);
    }
}

TEST_F(Scena, PauseTextOnTheBitmapPath)
{
    ScenaMappa scena(vp);
    w.InPausa = true;
    d.Work = &w;
    s->ScritteAnsi = false;
    scena.Disegna(*s, d);
    // Tahoma italic, 125 pixels high, red in phase 0, on a solid background
    // of the window colour, centred over the panel, its top 200 pixels above
    // the panel's bottom. The recording canvas measures 0.5 x height per
    // character and puts the baseline 0.9 x height below the top.
    const auto texts = rec->callsOf("text");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "Pause");
    EXPECT_EQ(texts[0].state.fontName, "Tahoma");
    EXPECT_TRUE(texts[0].state.fontItalic);
    EXPECT_FALSE(texts[0].state.fontBold);
    EXPECT_EQ(texts[0].state.fillColour, coloreWin(0x0000FF, 255));
    EXPECT_DOUBLE_EQ(texts[0].args[0], 270.0);
    EXPECT_DOUBLE_EQ(texts[0].args[1], 478.0 + 112.5);
    const auto rects = rec->callsOf("rectangle");
    ASSERT_FALSE(rects.empty());
    EXPECT_EQ(rects.back().state.fillColour, coloreWin(s->Colori().ColWindowNero, 255));
}

TEST_F(Scena, BaseAndReceiverSymbols)
{
    ScenaMappa scena(vp);
    d.BasePrevista = true;
    d.Pos.Pos_LavEst = 0.0;
    d.Pos.Pos_LavNord = 0.0;
    scena.Disegna(*s, d);
    // The base at the plane origin: a 1 m circle, opacity 150 fill, and the
    // three arms.
    auto ellipses = rec->callsOf("ellipse");
    ASSERT_EQ(ellipses.size(), 1u);
    EXPECT_EQ(ellipses[0].state.fillColour, coloreWin(s->Colori().ColBluAzzurro, 150));
    EXPECT_EQ(ellipses[0].state.lineColour, coloreWin(rgb(240, 248, 255), 255));
    EXPECT_EQ(rec->callsOf("line").size(), 3u);

    // Pile modes draw no base.
    rec->clear();
    d.VKModalita = 6;
    scena.Disegna(*s, d);
    EXPECT_TRUE(rec->callsOf("ellipse").empty());

    // The receiver diagnostics: two circles, six arms and the joining line
    // unless the heading is precise.
    rec->clear();
    d.VKModalita = 1;
    d.BasePrevista = false;
    d.VKExtendedMode = true;
    d.Pos.Pos_GPSLatEst = 2.0;
    d.Pos.Pos_GPSCentEst = -2.0;
    scena.Disegna(*s, d);
    EXPECT_EQ(rec->callsOf("ellipse").size(), 2u);
    EXPECT_EQ(rec->callsOf("line").size(), 7u);
    rec->clear();
    d.DirezionePrecisa = true;
    scena.Disegna(*s, d);
    EXPECT_EQ(rec->callsOf("line").size(), 6u);
}

TEST_F(Scena, BaseIsTurnedInTheRotatedView)
{
    ScenaMappa scena(vp);
    d.BasePrevista = true;
    d.Pos.Pos_LavEst = 0.0;
    d.Pos.Pos_LavNord = -5.0; // the base 5 m north of the machine
    d.Pos.Pos_Direz = 0.0;    // heading east
    d.Draw_DirGraf = false;
    vp.TipoCoord = 1;
    scena.Disegna(*s, d);
    // East up: the base (north) is on the left, at (-5, 0) of the rotated
    // view, which is the centre of the tractor view here (no job: the square
    // is around the work point's plane coordinates, so compare through the
    // view port).
    const auto ellipses = rec->callsOf("ellipse");
    ASSERT_EQ(ellipses.size(), 1u);
    const TVista v = vp.Vista();
    EXPECT_EQ(ellipses[0].args[0], v.RXPixel(-5.0));
    EXPECT_EQ(ellipses[0].args[1], v.RYPixel(0.0));
}

TEST_F(Scena, SteeringWheel)
{
    ScenaMappa scena(vp);
    d.Volante = DatiVolante{300.0, 200.0, 100.0, kPi / 6.0, false};
    scena.Disegna(*s, d);
    const auto e = rec->callsOf("ellipse");
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].args, (std::vector<double>{300.0, 200.0, 100.0, 100.0}));
    EXPECT_FALSE(e[0].state.fillOn);
    EXPECT_EQ(e[0].state.lineWidth, 40.0);
    EXPECT_EQ(e[0].state.lineColour, coloreWin(rgb(0, 255, 0), 63));
    const auto l = rec->callsOf("line");
    ASSERT_EQ(l.size(), 2u);
    // r = 60: the cross bar through the centre at the wheel angle, y down.
    const double c = std::nearbyint(60.0 * std::cos(kPi / 6.0));
    const double sn = std::nearbyint(60.0 * std::sin(kPi / 6.0));
    EXPECT_EQ(l[0].args, (std::vector<double>{300.0 - c, 200.0 + sn, 300.0 + c, 200.0 - sn}));
    EXPECT_EQ(l[1].args, (std::vector<double>{300.0 + std::nearbyint(40.0 * 0.5), 200.0 + std::nearbyint(40.0 * std::cos(kPi / 6.0)),
                                              300.0 + sn, 200.0 + c}));

    rec->clear();
    d.Volante->ControSterzata = true;
    scena.Disegna(*s, d);
    EXPECT_EQ(rec->callsOf("ellipse")[0].state.lineColour, coloreWin(rgb(255, 0, 0), 127));

    rec->clear();
    d.Volante->RaggioVolante = 0.0;
    scena.Disegna(*s, d);
    EXPECT_TRUE(rec->callsOf("ellipse").empty());
}

// The scene as the drawing thread's map layer: it gets the thread's copy of
// the position, and its data are gathered while the frame holds the job
// lock.
TEST(ScenaNelThread, TheMapLayerDrawsTheSceneWithTheFramesPosition)
{
    TViewPorta vp;
    vp.ImpostaDimensioniClient(1024, 768);
    JobLock lock;
    FramePresenter presenter;
    HostSenzaFinestra host{presenter, 1024, 768};
    platform::FakeClock clock{1000};
    TWork w;
    w.Modalita = 1;
    w.Fase = 2;
    ScenaMappa scena(vp);
    std::vector<double> est;
    bool sottoLock = false;
    scena.Livelli().DisegnaTrattore = [&](DrawSurface&, const ContestoScena& c) {
        est.push_back(c.Pos.Pos_LavEst);
    };
    TDrawDeps deps;
    deps.ViewPorta = &vp;
    deps.Lock = &lock;
    deps.Host = &host;
    deps.Presenter = &presenter;
    deps.Clock = &clock;
    deps.MinimoMsFrame = 0;
    deps.CreaCanvas = [] { return std::make_unique<RecordingCanvas>(); };
    deps.Posizione = [] {
        TPosizioneFrame p;
        p.Pos_LavEst = 321.0;
        p.Pos_LavNord = 654.0;
        return p;
    };
    deps.Livelli.Disegna = scena.Livello([&](const TDraw&) {
        sottoLock = lock.HeldByMe();
        TDatiScena d;
        d.Work = &w;
        return d;
    });
    TDraw draw(std::move(deps));
    std::stop_source stop;
    ASSERT_TRUE(draw.Passo(stop.get_token()));
    EXPECT_EQ(draw.FrameCompleti.load(), 1u);
    EXPECT_TRUE(sottoLock);
    EXPECT_EQ(est, (std::vector<double>{321.0}));
    // The tractor view around the frame's work point.
    const TParamGraf pg = vp.PG_Disegno();
    EXPECT_NEAR((pg.MinX + pg.MaxX) / 2.0, 321.0, 0.1);
    EXPECT_NEAR((pg.MinY + pg.MaxY) / 2.0, 654.0, 0.1);
}

// Each layer of the scene stays inside its panel, however often its
// primitives attach the canvas: a pass line that runs down the whole view
// stops at the map panel's bottom, above the button bar.
TEST(ScenaClip, PassLinesStopAtTheMapPanel)
{
    TViewPorta vp;
    vp.ImpostaDimensioniClient(640, 480);
    DrawSurface s(vp, std::make_unique<AggCanvas>());
    s.BmpXVG().resize(640, 480);
    s.InizioFrame();
    ASSERT_TRUE(s.Attacca());
    s.VG().clearAll(0xFFFFFF);
    TWork w;
    w.Modalita = 1;
    w.Fase = 2;
    TFile f;
    f.Num = 1;
    f.PT1.Est = f.PT2.Est = 100.0;
    f.PT1.Nord = -5000.0;
    f.PT2.Nord = 5000.0;
    w.LFile.push_back(f);
    ScenaMappa scena(vp);
    TDatiScena d;
    d.Work = &w;
    d.Pos.Pos_LavEst = 100.0;
    d.Pos.Pos_LavNord = 0.0;
    scena.Disegna(s, d);
    const TPannelli p = *vp.Pannelli();
    const int x = vp.Vista().RXPixel(100.0);
    const auto inchiostro = [&](int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int dx = -2; dx <= 2; ++dx)
                n += (s.BmpXVG().pixel(x + dx, y) & 0xFFFFFF) != 0xFFFFFF;
        return n;
    };
    EXPECT_GT(inchiostro(p.Pnl_Disegno.Area.Top, p.Pnl_Disegno.Area.Bottom), 100);
    EXPECT_EQ(inchiostro(p.Pnl_Disegno.Area.Bottom, 480), 0);
}

} // namespace
