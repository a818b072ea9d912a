// labels: map
#include "display/numeri_fila.h"

#include <gtest/gtest.h>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/segment.hpp>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "core/funzioni_math.h"
#include "display/recording_canvas.h"

using namespace velkor;
namespace bg = boost::geometry;

namespace {

constexpr double kPi = std::numbers::pi;
using BPoint = bg::model::d2::point_xy<double>;
using BSegment = bg::model::segment<BPoint>;

const RettangoloVista kR{0.0, 0.0, 100.0, 50.0};

// The view edges in the order the labels are looked for, with the
// direction a label on them is pushed in.
struct Edge {
    BSegment seg;
    double a;
};
std::vector<Edge> edges(const RettangoloVista& r)
{
    return {{BSegment({r.VLe, r.VUp}, {r.VRi, r.VUp}), -kPi / 2.0},
            {BSegment({r.VLe, r.VDn}, {r.VRi, r.VDn}), kPi / 2.0},
            {BSegment({r.VLe, r.VDn}, {r.VLe, r.VUp}), 0.0},
            {BSegment({r.VRi, r.VDn}, {r.VRi, r.VUp}), -kPi}};
}

bool strictlyInside(const RettangoloVista& r, double x, double y)
{
    return r.VLe < x && x < r.VRi && r.VDn < y && y < r.VUp;
}

// The labels a segment should get, with the edge crossings from
// Boost.Geometry. A segment lying along an edge meets it in a stretch,
// not a point: that edge gives no label (the crossing routine treats
// parallel segments as not meeting).
std::vector<EtichettaFila> reference(const RettangoloVista& r, double x1, double y1, double x2, double y2, bool p1,
                                     bool p2, bool inter)
{
    std::vector<EtichettaFila> out;
    const double dir = TrovaAngolo(x1, y1, x2, y2);
    int ends = 0;
    if (p1 && strictlyInside(r, x1, y1)) {
        out.push_back({x1, y1, dir});
        ++ends;
    }
    if (p2 && strictlyInside(r, x2, y2)) {
        out.push_back({x2, y2, dir - kPi});
        ++ends;
    }
    if (ends == 2 || !inter)
        return out;
    const BSegment s({x1, y1}, {x2, y2});
    for (const Edge& e : edges(r)) {
        std::vector<BPoint> pts;
        bg::intersection(s, e.seg, pts);
        if (pts.size() == 1)
            out.push_back({pts[0].x(), pts[0].y(), e.a});
    }
    return out;
}

void expectSame(const std::vector<EtichettaFila>& got, const std::vector<EtichettaFila>& want, const std::string& what)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-6) << what << " label " << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-6) << what << " label " << i;
        EXPECT_NEAR(got[i].a, want[i].a, 1e-12) << what << " label " << i;
    }
}

struct SegCase {
    const char* name;
    double x1, y1, x2, y2;
    std::size_t labels;
};

TEST(PosizioniNumeroFila, SegmentCasesAgainstBoostGeometry)
{
    const SegCase cases[] = {
        {"both ends in: two labels, no edge", 10, 10, 90, 40, 2},
        {"one end in: that end and one edge", 10, 10, 150, 40, 2},
        {"one end in, the other end in as seen backwards", 150, 40, 10, 10, 2},
        {"both out across: left then right", -50, 25, 150, 25, 2},
        {"both out diagonally: top then bottom", -10, -10, 110, 60, 2},
        {"vertical across: top then bottom", 50, -10, 50, 60, 2},
        {"both out, passing by", -50, 60, 150, 80, 0},
        {"wholly inside but short", 40, 20, 41, 21, 2},
        {"ends on the edge are not inside", 0, 25, 100, 25, 2},
    };
    for (const SegCase& c : cases) {
        const auto got = PosizioniNumeroFila(kR, c.x1, c.y1, c.x2, c.y2, true, true, true);
        EXPECT_EQ(got.size(), c.labels) << c.name;
        expectSame(got, reference(kR, c.x1, c.y1, c.x2, c.y2, true, true, true), c.name);
    }
}

TEST(PosizioniNumeroFila, EndsArePushedAlongThePassEdgesInwards)
{
    const auto l = PosizioniNumeroFila(kR, 10, 10, 150, 10, true, true, true);
    ASSERT_EQ(l.size(), 2u);
    EXPECT_DOUBLE_EQ(l[0].a, 0.0); // end 1, towards end 2 (east)
    EXPECT_DOUBLE_EQ(l[1].x, 100.0);
    EXPECT_DOUBLE_EQ(l[1].a, -kPi); // right edge: pushed left
    const auto back = PosizioniNumeroFila(kR, 150, 10, 10, 10, true, true, true);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_DOUBLE_EQ(back[0].x, 10.0);
    EXPECT_NEAR(back[0].a, 0.0, 1e-12); // end 2, pushed back towards end 1 (pi - pi)
}

TEST(PosizioniNumeroFila, AlongAnEdgeOrThroughACornerMayRepeatALabel)
{
    // Along the top edge and beyond it: the crossings with the left and
    // right edges at the corners.
    const auto along = PosizioniNumeroFila(kR, -10, 50, 110, 50, true, true, true);
    ASSERT_EQ(along.size(), 2u);
    EXPECT_DOUBLE_EQ(along[0].x, 0.0);
    EXPECT_DOUBLE_EQ(along[1].x, 100.0);
    // Through the bottom-left corner: the bottom and the left edge at the
    // same place, plus the end inside.
    const auto corner = PosizioniNumeroFila(kR, -10, -10, 10, 10, true, true, true);
    ASSERT_EQ(corner.size(), 3u);
    EXPECT_NEAR(corner[1].x, 0.0, 1e-9);
    EXPECT_NEAR(corner[1].y, 0.0, 1e-9);
    EXPECT_NEAR(corner[2].x, 0.0, 1e-9);
    EXPECT_NEAR(corner[2].y, 0.0, 1e-9);
    EXPECT_DOUBLE_EQ(corner[1].a, kPi / 2.0);
    EXPECT_DOUBLE_EQ(corner[2].a, 0.0);
}

TEST(PosizioniNumeroFila, FlagsChooseWhatIsLabelled)
{
    // Edge labels only (the curved and free passes).
    expectSame(PosizioniNumeroFila(kR, 10, 10, 150, 40, false, false, true),
               reference(kR, 10, 10, 150, 40, false, false, true), "edges only");
    EXPECT_EQ(PosizioniNumeroFila(kR, 10, 10, 150, 40, false, false, true).size(), 1u);
    // No edges: only the end in view.
    EXPECT_EQ(PosizioniNumeroFila(kR, 10, 10, 150, 40, true, true, false).size(), 1u);
}

TEST(PosizioniNumeroFila, RandomSegmentsAgreeWithBoostGeometry)
{
    std::mt19937 gen(42);
    std::uniform_real_distribution<double> x(-80.0, 180.0);
    std::uniform_real_distribution<double> y(-60.0, 110.0);
    for (int i = 0; i < 3000; ++i) {
        const double x1 = x(gen), y1 = y(gen), x2 = x(gen), y2 = y(gen);
        const bool p1 = (i % 3) != 0;
        const bool p2 = (i % 5) != 0;
        expectSame(PosizioniNumeroFila(kR, x1, y1, x2, y2, p1, p2, true),
                   reference(kR, x1, y1, x2, y2, p1, p2, true), "random " + std::to_string(i));
    }
}

TEST(PosizioniNumeroFilaCerchi, Cases)
{
    // Inside the view, and around the whole view: no label.
    EXPECT_TRUE(PosizioniNumeroFilaCerchi(kR, 50, 25, 10).empty());
    EXPECT_TRUE(PosizioniNumeroFilaCerchi(kR, 50, 25, 200).empty());
    EXPECT_TRUE(PosizioniNumeroFilaCerchi(kR, 50, 25, 0).empty());
    EXPECT_TRUE(PosizioniNumeroFilaCerchi(kR, 50, 25, -5).empty());

    const double h = std::sqrt(75.0);
    // Over the top edge: the eastern crossing, pushed down.
    auto l = PosizioniNumeroFilaCerchi(kR, 50, 45, 10);
    ASSERT_EQ(l.size(), 1u);
    EXPECT_NEAR(l[0].x, 50 + h, 1e-9);
    EXPECT_NEAR(l[0].y, 50, 1e-9);
    EXPECT_DOUBLE_EQ(l[0].a, -kPi / 2.0);
    // Over the right edge: the upper crossing, pushed left.
    l = PosizioniNumeroFilaCerchi(kR, 95, 25, 10);
    ASSERT_EQ(l.size(), 1u);
    EXPECT_NEAR(l[0].x, 100, 1e-9);
    EXPECT_NEAR(l[0].y, 25 + h, 1e-9);
    EXPECT_DOUBLE_EQ(l[0].a, -kPi);
    // Over the top-right corner: the first crossing of each edge lies off
    // the edge, so the other one is taken; one label per edge crossed.
    l = PosizioniNumeroFilaCerchi(kR, 95, 45, 10);
    ASSERT_EQ(l.size(), 2u);
    EXPECT_NEAR(l[0].x, 95 - h, 1e-9);
    EXPECT_NEAR(l[0].y, 50, 1e-9);
    EXPECT_NEAR(l[1].x, 100, 1e-9);
    EXPECT_NEAR(l[1].y, 45 - h, 1e-9);
    // A large circle across the middle: one per edge, in the order top,
    // bottom, left, right.
    l = PosizioniNumeroFilaCerchi(kR, 50, 25, 52);
    ASSERT_EQ(l.size(), 4u);
    EXPECT_NEAR(l[0].y, 50, 1e-9);
    EXPECT_NEAR(l[1].y, 0, 1e-9);
    EXPECT_NEAR(l[2].x, 0, 1e-9);
    EXPECT_NEAR(l[3].x, 100, 1e-9);
    for (const EtichettaFila& e : l)
        EXPECT_NEAR(Distanza2D(e.x, e.y, 50, 25), 52, 1e-9);
}

TEST(TestoNumeroFila, SpecialNumbersShowAStar)
{
    struct Case {
        const char* text;
        int mode;
        bool circle;
        const char* want;
    };
    const Case cases[] = {
        {"-100000", 1, false, "*"}, {"-1", 1, false, "-1"},     {"-1", 3, false, "*"},
        {"-1", 4, false, "*"},      {"-100000", 3, false, "-100000"}, {"-100000", 4, true, "*"},
        {"-1", 4, true, "-1"},      {"7", 1, false, "7"},       {"-100000", 7, false, "*"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TestoNumeroFila(c.text, c.mode, c.circle), c.want) << c.text << " " << c.mode << " " << c.circle;
}

// The map panel of a 1024 x 768 window is (0, 0, 854, 678); one metre per
// pixel with the world box at the origin: the plane point (x, y) is the
// pixel (x, 677 - y).
struct Etichette : ::testing::Test {
    Etichette()
    {
        vp.ImpostaDimensioniClient(1024, 768);
        TParamGraf pg;
        pg.MaxX = 854;
        pg.MaxY = 678;
        pg.Rapporto = 1.0;
        vp.ImpostaPG_Disegno(pg);
        auto canvas = std::make_unique<RecordingCanvas>();
        rec = canvas.get();
        s = std::make_unique<DrawSurface>(vp, std::move(canvas));
        s->BmpXVG().resize(1024, 768);
        s->InizioFrame();
    }
    TViewPorta vp;
    RecordingCanvas* rec = nullptr;
    std::unique_ptr<DrawSurface> s;
};

TEST_F(Etichette, ViewRectangleOfTheSurface)
{
    const RettangoloVista r = RettangoloVistaDi(*s);
    EXPECT_DOUBLE_EQ(r.VLe, 0.0);
    EXPECT_DOUBLE_EQ(r.VDn, 0.0);
    EXPECT_DOUBLE_EQ(r.VRi, 854.0);
    EXPECT_DOUBLE_EQ(r.VUp, 678.0);
}

TEST_F(Etichette, StraightPassLabelsInItsColourAndFont)
{
    TWork w;
    w.Modalita = 1;
    TFile f;
    f.Num = 12;
    f.PT1.Est = 100;
    f.PT1.Nord = 100;
    f.PT2.Est = 100;
    f.PT2.Nord = 900; // leaves through the top edge
    w.LFile.push_back(f);
    f.Num = -100000;
    f.Fatta = 1;
    f.PT1.Est = f.PT2.Est = 300;
    w.LFile.push_back(f);

    FaiNumeroFilaABDritto(*s, w, 1000, 100, 100, 100, 900, 0);
    auto t = rec->callsOf("text");
    ASSERT_EQ(t.size(), 2u);
    for (const RecordedCall& c : t) {
        EXPECT_EQ(c.text, "12");
        EXPECT_EQ(c.state.fontName, "ARIAL");
        EXPECT_EQ(c.state.fontHeight, 30.0);
        EXPECT_TRUE(c.state.fontBold);
        EXPECT_EQ(c.state.fillColour, coloreWin(s->Colori().ColNeroBianco, 150));
        EXPECT_EQ(c.state.lineColour, coloreWin(s->Colori().ColNeroBianco, 150));
        EXPECT_EQ(c.state.alignH, AlignH::Center);
        EXPECT_EQ(c.state.alignV, AlignV::Center);
    }
    // End 1 pushed north (up the screen) 18 pixels; the top crossing pushed
    // down 18 pixels.
    EXPECT_NEAR(t[0].args[0], 100.0, 1e-9);
    EXPECT_NEAR(t[0].args[1], 577.0 - 18.0, 1e-9);
    EXPECT_NEAR(t[1].args[0], 100.0, 1e-9);
    EXPECT_NEAR(t[1].args[1], s->Vista().RYPixel(678.0) + 18.0, 1e-9);

    // A done pass: grey, and its special number as "*".
    rec->clear();
    FaiNumeroFilaABDritto(*s, w, 1000, 300, 100, 300, 900, 1);
    t = rec->callsOf("text");
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].text, "*");
    EXPECT_EQ(t[0].state.fillColour, coloreWin(0x808080, 150));

    // No extension of straight passes (a DXF job): no numbers; a pass that
    // is not in the job: none either.
    rec->clear();
    FaiNumeroFilaABDritto(*s, w, 0, 100, 100, 100, 900, 0);
    FaiNumeroFilaABDritto(*s, w, 1000, 100, 100, 100, 900, 2);
    EXPECT_TRUE(rec->callsOf("text").empty());
}

TEST_F(Etichette, CircleLabels)
{
    FaiNumeroFilaCerchi(*s, 427, 339, 100, 0x00FF00, "-100000");
    EXPECT_TRUE(rec->callsOf("text").empty()); // inside the view
    FaiNumeroFilaCerchi(*s, 427, 600, 100, 0x00FF00, "-100000");
    const auto t = rec->callsOf("text");
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].text, "*");
    EXPECT_EQ(t[0].state.fillColour, coloreWin(0x00FF00, 150));
}

} // namespace
