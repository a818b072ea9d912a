#include "display/draw_surface.h"

#include <gtest/gtest.h>

#include <agg_basics.h>
#include <agg_clip_liang_barsky.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>

#include "display/agg_canvas.h"
#include "display/recording_canvas.h"

using namespace velkor;

namespace {

// A 1024 x 768 window with the information column: the map is
// (0, 0, 854, 678). One metre per pixel, MinX = MinY = 0: a plane point
// (x, y) is the pixel (x, 677 - y), and the guard box runs from -200 to 1224
// in x and from -200 to 877 in y.
struct Primitive : ::testing::Test {
    Primitive()
    {
        vp.ImpostaDimensioniClient(1024, 768);
        TParamGraf pg;
        pg.Rapporto = 1.0;
        vp.ImpostaPG_Disegno(pg);
        auto canvas = std::make_unique<RecordingCanvas>();
        rec = canvas.get();
        s = std::make_unique<DrawSurface>(vp, std::move(canvas));
        s->BmpXVG().resize(1024, 768);
        s->InizioFrame();
    }
    std::vector<RecordedCall> lines() const { return rec->callsOf("line"); }

    TViewPorta vp;
    RecordingCanvas* rec = nullptr;
    std::unique_ptr<DrawSurface> s;
};

struct Seg {
    double x1, y1, x2, y2;
};

// The part of the segment inside the box, if any, by AGG's Liang-Barsky
// segment clipper. That clipper leaves a segment that passes beside a corner
// with moved ends outside the box (its rasteriser clips again later), so
// ends outside the box mean "nothing inside".
std::optional<Seg> clipReference(Seg s, double left, double bottom, double right, double top)
{
    const agg::rect_d box(left, bottom, right, top);
    if (agg::clip_line_segment(&s.x1, &s.y1, &s.x2, &s.y2, box) >= 4)
        return std::nullopt;
    const auto inside = [&](double x, double y) {
        const double eps = 1e-6 * std::max({1.0, std::fabs(x), std::fabs(y)});
        return x >= left - eps && x <= right + eps && y >= bottom - eps && y <= top + eps;
    };
    if (!inside(s.x1, s.y1) || !inside(s.x2, s.y2))
        return std::nullopt;
    return s;
}

// The guard box of the fixture (plane metres).
constexpr double kGL = -200, kGB = -200, kGR = 1224, kGT = 877;

// The canvas line agrees with the reference clip of the segment: the same
// two ends, in either order, within a pixel and a half (the canvas call has
// its second end moved one pixel right and down, and the ends are rounded).
::testing::AssertionResult sameAsReference(const Seg& want, const RecordedCall& got)
{
    const double a[4] = {want.x1, 677 - want.y1, want.x2, 677 - want.y2};
    const double g[4] = {got.args[0], got.args[1], got.args[2] - 1, got.args[3] - 1};
    const auto close = [](double p, double q, double r, double t) { return std::hypot(p - r, q - t) <= 1.5; };
    if ((close(a[0], a[1], g[0], g[1]) && close(a[2], a[3], g[2], g[3])) ||
        (close(a[0], a[1], g[2], g[3]) && close(a[2], a[3], g[0], g[1])))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "drawn " << g[0] << "," << g[1] << " " << g[2] << "," << g[3]
                                         << " against " << a[0] << "," << a[1] << " " << a[2] << "," << a[3];
}

} // namespace

TEST_F(Primitive, GuardBoxClippingCases)
{
    const struct {
        const char* what;
        Seg seg;
        std::optional<std::array<double, 4>> line;  // the canvas call, or none
    } rows[] = {
        {"zero length: one pixel east", {100, 100, 100, 100}, std::array<double, 4>{100, 577, 102, 578}},
        {"inside: unchanged", {10, 20, 300, 400}, std::array<double, 4>{10, 657, 301, 278}},
        {"far west to far east", {-1e6, 300, 1e6, 300}, std::array<double, 4>{-200, 377, 1225, 378}},
        {"far east to far west", {1e6, 300, -1e6, 300}, std::array<double, 4>{-200, 377, 1225, 378}},
        {"outside, crossing nothing", {2000, 300, 3000, 400}, std::nullopt},
        {"between 200 and 210 beyond", {-205, 100, -205, 200}, std::array<double, 4>{-205, 577, -204, 478}},
        {"beyond 210, crossing nothing", {-215, 100, -215, 200}, std::nullopt},
        {"one end 205 beyond", {500, 300, -205, 300}, std::array<double, 4>{500, 377, -199, 378}},
        {"one end far south", {300, 300, 300, -1e9}, std::array<double, 4>{300, 377, 301, 878}},
    };
    for (const auto& r : rows) {
        rec->clear();
        s->TracciaLineaFast1(r.seg.x1, r.seg.y1, r.seg.x2, r.seg.y2, 2.0, 0x0000FF, 255);
        const auto got = lines();
        if (!r.line) {
            EXPECT_TRUE(got.empty()) << r.what;
            continue;
        }
        ASSERT_EQ(got.size(), 1u) << r.what;
        EXPECT_EQ(got[0].args, std::vector<double>(r.line->begin(), r.line->end())) << r.what;
        // Whatever the reference clipper keeps of the segment is what was
        // drawn; the only segments it drops that are drawn lie just beyond
        // the guard box.
        if (const auto want = clipReference(r.seg, kGL, kGB, kGR, kGT)) {
            EXPECT_TRUE(sameAsReference(*want, got[0])) << r.what;
        } else {
            EXPECT_STREQ(r.what, "between 200 and 210 beyond");
        }
        EXPECT_EQ(got[0].state.cap, LineCap::Square) << r.what;
        EXPECT_EQ(got[0].state.lineWidth, 2.0) << r.what;
        EXPECT_EQ(got[0].state.lineColour, (Rgba8{255, 0, 0, 255})) << r.what;
    }
}

TEST_F(Primitive, GuardBoxClippingAgreesWithAReferenceClipper)
{
    std::mt19937_64 rng(4102);
    std::uniform_real_distribution<double> near(-600.0, 1800.0);
    std::uniform_real_distribution<double> far(-1e7, 1e7);
    std::bernoulli_distribution coin(0.3);
    const double L = kGL, B = kGB, R = kGR, T = kGT;
    int drawn = 0;
    for (int i = 0; i < 3000; ++i) {
        Seg seg{coin(rng) ? far(rng) : near(rng), coin(rng) ? far(rng) : near(rng),
                coin(rng) ? far(rng) : near(rng), coin(rng) ? far(rng) : near(rng)};
        rec->clear();
        s->TracciaLineaFast1(seg.x1, seg.y1, seg.x2, seg.y2, 1.0, 0, 255);
        const auto got = lines();
        const auto want = clipReference(seg, L, B, R, T);
        const auto insideWide = [&](double x, double y) { return x >= L - 10 && x <= R + 10 && y >= B - 10 && y <= T + 10; };
        if (!want) {
            // Only a segment lying just beyond the guard box is drawn as it is.
            EXPECT_EQ(got.empty(), !(insideWide(seg.x1, seg.y1) && insideWide(seg.x2, seg.y2))) << i;
            continue;
        }
        ASSERT_EQ(got.size(), 1u) << i;
        ++drawn;
        EXPECT_TRUE(sameAsReference(*want, got[0])) << i;
        for (double c : got[0].args)
            EXPECT_LT(std::fabs(c), 2000.0) << i;
    }
    EXPECT_GT(drawn, 500);
}

TEST_F(Primitive, LongLineAtHighZoomIsDrawnAcrossTheScreen)
{
    // A micrometre per pixel: the ends of this line would be a billion
    // pixels away without the guard box.
    TParamGraf pg;
    pg.MinX = 600000.0;
    pg.MinY = 5000000.0;
    pg.Rapporto = 1e-6;
    vp.ImpostaPG_Disegno(pg);
    auto canvas = std::make_unique<AggCanvas>();
    DrawSurface agg(vp, std::move(canvas));
    agg.BmpXVG().resize(1024, 768, 0xFF000000u);
    agg.InizioFrame();
    const double y = pg.MinY + 300e-6;
    agg.TracciaLineaFast1(pg.MinX - 1000.0, y, pg.MinX + 1000.0, y, 3.0, 0x0000FF, 255);
    const int row = 677 - 300;
    for (int x : {0, 400, 1023})
        EXPECT_EQ((agg.BmpXVG().pixel(x, row) >> 16) & 0xFF, 255u) << x;
}

TEST_F(Primitive, CircleRadiusRule)
{
    const struct {
        double radius;
        std::optional<double> pixels;
    } rows[] = {{1.4, std::nullopt}, {1.0, std::nullopt}, {1.5, 2.0}, {1.6, 2.0}, {2.5, 2.0}, {3.5, 4.0}, {40.0, 40.0}};
    for (const auto& r : rows) {
        rec->clear();
        s->TracciaCerchioFast(100, 100, r.radius, 2.0, true, 200, 100, 0x0000FF, 0x00FF00);
        const auto e = rec->callsOf("ellipse");
        if (!r.pixels) {
            EXPECT_TRUE(e.empty()) << r.radius;
            continue;
        }
        ASSERT_EQ(e.size(), 1u) << r.radius;
        EXPECT_EQ(e[0].args, (std::vector<double>{100, 577, *r.pixels, *r.pixels})) << r.radius;
        EXPECT_EQ(e[0].state.lineColour, (Rgba8{255, 0, 0, 200}));
        EXPECT_EQ(e[0].state.fillColour, (Rgba8{0, 255, 0, 100}));
    }
    rec->clear();
    s->TracciaCerchioFast(100, 100, 10, 1.0, false, 255, 255, 0, 0);
    ASSERT_EQ(rec->callsOf("ellipse").size(), 1u);
    EXPECT_FALSE(rec->callsOf("ellipse")[0].state.fillOn);
    rec->clear();
    s->TracciaCerchioFast(1500, 100, 10, 1.0, false, 255, 255, 0, 0);  // beyond the guard box
    s->TracciaCerchioFast(1200, 100, 30, 1.0, false, 255, 255, 0, 0);  // reaches into it: drawn
    EXPECT_EQ(rec->callsOf("ellipse").size(), 1u);
}

TEST_F(Primitive, QuadrilateralIsSkippedOnlyWhenWhollyToOneSide)
{
    s->TracciaFaccia3DPienaFast2(-50, 10, -1, 10, -1, 50, -50, 50, true, 0x00FF00, 0x0000FF, 0.3, 120);
    s->TracciaFaccia3DPienaFast2(10, 700, 50, 700, 50, 900, 10, 900, true, 0x00FF00, 0x0000FF, 0.3, 120);  // above
    EXPECT_TRUE(rec->callsOf("polygon").empty());
    s->TracciaFaccia3DPienaFast2(-50, 10, 2000, 10, 2000, 50, -50, 50, false, 0x00FF00, 0x0000FF, 0.3, 120);
    s->TracciaFaccia3DPienaFast2(10, 10, 20, 10, 20, 20, 10, 20, true, 0x00FF00, 0x0000FF, 0.3, 120);
    const auto p = rec->callsOf("polygon");
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].args, (std::vector<double>{-50, 667, 2000, 667, 2000, 627, -50, 627}));
    EXPECT_FALSE(p[0].state.lineOn);
    EXPECT_EQ(p[0].state.fillColour, (Rgba8{0, 255, 0, 120}));
    EXPECT_TRUE(p[1].state.lineOn);
    EXPECT_EQ(p[1].state.lineColour, (Rgba8{255, 0, 0, 255}));  // the border is opaque
    EXPECT_EQ(p[1].state.lineWidth, 0.3);
}

TEST_F(Primitive, ZeroScaleDrawsNothing)
{
    vp.ImpostaPG_Disegno(TParamGraf{});
    s->TracciaLineaFast1(0, 0, 10, 10, 1, 0, 255);
    s->TracciaCerchioFast(0, 0, 10, 1, true, 255, 255, 0, 0);
    s->TracciaFaccia3DPienaFast2(0, 0, 1, 0, 1, 1, 0, 1, true, 0, 0, 1, 255);
    ASSERT_TRUE(s->ImpostaTestoFast("ARIAL", 20, 0, false, false, false));
    EXPECT_FALSE(s->TracciaTestoFast2(0, 0, "x", 0, 255));
    EXPECT_TRUE(rec->callsOf("line").empty());
    EXPECT_TRUE(rec->callsOf("ellipse").empty());
    EXPECT_TRUE(rec->callsOf("polygon").empty());
    EXPECT_TRUE(rec->callsOf("text").empty());
}

TEST_F(Primitive, TextsAreAnchoredAlignedAndCulled)
{
    EXPECT_FALSE(s->TracciaTestoFast1(100, 100, "", 0, 0, 255, 1, true, 0, 0, AlignV::Bottom, AlignH::Left));
    ASSERT_TRUE(s->ImpostaTestoFast("ARIAL", 20, 0.0, true, false, false));
    const RecordedCall font = rec->callsOf("font").back();
    EXPECT_EQ(font.text, "ARIAL");
    EXPECT_EQ(font.args, (std::vector<double>{20, 1, 0, 0}));
    EXPECT_FALSE(font.state.textHints);

    ASSERT_TRUE(s->TracciaTestoFast1(100, 100, "Pass 12", 0x0000FF, 0x000000, 180, 1.0, false, 3, -4, AlignV::Top,
                                     AlignH::Center));
    RecordedCall t = rec->callsOf("text").back();
    EXPECT_EQ(t.text, "Pass 12");
    EXPECT_EQ(t.args, (std::vector<double>{100, 577, 0, 3, -4}));
    EXPECT_EQ(t.state.alignH, AlignH::Center);
    EXPECT_EQ(t.state.alignV, AlignV::Top);
    EXPECT_EQ(t.state.fillColour, (Rgba8{255, 0, 0, 180}));
    EXPECT_EQ(t.state.lineColour, (Rgba8{0, 0, 0, 180}));
    EXPECT_EQ(t.state.lineWidth, 1.0);

    ASSERT_TRUE(s->TracciaTestoFast2(100, 100, "x", 0x00FF00, 255));
    t = rec->callsOf("text").back();
    EXPECT_EQ(t.args[2], 1.0);  // rounded anchor
    EXPECT_EQ(t.state.alignH, AlignH::Right);
    EXPECT_EQ(t.state.alignV, AlignV::Bottom);
    EXPECT_EQ(t.state.lineWidth, 0.0);
    ASSERT_TRUE(s->TracciaTestoFast3(100, 100, "x", 0x00FF00, 255));
    EXPECT_EQ(rec->callsOf("text").back().state.alignH, AlignH::Center);
    ASSERT_TRUE(s->TracciaTestoFastCentrato(100, 100, "x", 0x00FF00, 255));
    EXPECT_EQ(rec->callsOf("text").back().state.alignV, AlignV::Center);

    // "ABCD" is 40 pixels wide here: visible while it reaches into the guard
    // box (right edge 1224).
    EXPECT_TRUE(s->TracciaTestoFast2(1224 + 39, 100, "ABCD", 0, 255));
    EXPECT_FALSE(s->TracciaTestoFast2(1224 + 41, 100, "ABCD", 0, 255));
    EXPECT_FALSE(s->TracciaTestoFast2(100, -1e6, "ABCD", 0, 255));
}

TEST_F(Primitive, EveryPrimitiveStartsFromTheDefaultState)
{
    ASSERT_TRUE(s->Attacca());
    s->Clippa({10, 10, 20, 20});
    s->VG().textAlignment(AlignH::Right, AlignV::Top);
    s->TracciaLineaFast1(0, 0, 50, 50, 1, 0, 255);
    const RecordedCall l = lines().back();
    EXPECT_EQ(l.state.clip, (TRect{0, 0, 1024, 768}));
    EXPECT_EQ(l.state.alignH, AlignH::Left);
    EXPECT_EQ(rec->callsOf("clipBox").back().args, (std::vector<double>{10, 10, 20, 20}));
}

TEST_F(Primitive, RettangoloDrawsTheFourEdges)
{
    s->Rettangolo({10, 20, 30, 40});
    const auto l = lines();
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(l[0].args, (std::vector<double>{10, 20, 10, 40}));
    EXPECT_EQ(l[1].args, (std::vector<double>{30, 20, 30, 40}));
    EXPECT_EQ(l[2].args, (std::vector<double>{10, 20, 30, 20}));
    EXPECT_EQ(l[3].args, (std::vector<double>{10, 40, 30, 40}));
}

TEST_F(Primitive, ViewChangesMidFrameAreSeenByThePrimitives)
{
    s->TracciaCerchioFast(100, 100, 10, 1, false, 255, 255, 0, 0);
    TParamGraf pg;
    pg.Rapporto = 0.5;
    vp.ImpostaPG_Disegno(pg);  // a zoom of the map scene
    s->TracciaCerchioFast(100, 100, 10, 1, false, 255, 255, 0, 0);
    const auto e = rec->callsOf("ellipse");
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].args[2], 10.0);
    EXPECT_EQ(e[1].args[0], 200.0);
    EXPECT_EQ(e[1].args[2], 20.0);
}

TEST_F(Primitive, BitmapCanvasTextPath)
{
    s->ImpostaTestoDelphi("", 0, 0x0000FF, 0xC6EBF7, true, false);
    EXPECT_EQ(s->StileTestoDelphi().Font, "TAHOMA");
    EXPECT_EQ(s->StileTestoDelphi().Size, 2);
    s->ImpostaTestoDelphi("ARIAL", 30, 0x0000FF, 0xC6EBF7, true, false);
    s->ScriviTestoDelphi(10, 20, "Hi");
    // Size 30 points is a 40-pixel font; the background cell is the text's
    // width by its line height, then the text on its baseline.
    EXPECT_EQ(rec->callsOf("font").back().args[0], 40.0);
    const auto r = rec->callsOf("rectangle");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].args, (std::vector<double>{10, 20, 10 + 2 * 20, 20 + 0.9 * 40 + 0.2 * 40}));
    EXPECT_EQ(r[0].state.fillColour, (Rgba8{0xF7, 0xEB, 0xC6, 255}));
    const RecordedCall t = rec->callsOf("text").back();
    EXPECT_EQ(t.args[1], 20 + 0.9 * 40);
    EXPECT_EQ(t.state.fillColour, (Rgba8{255, 0, 0, 255}));
    EXPECT_EQ(AltezzaPixelDelphi(-25), 25.0);
}

TEST_F(Primitive, CaptionOnOneOrTwoLines)
{
    // Size -20: 20-pixel font, 10 pixels per character on the recording
    // canvas; the box less its insets is 94 x 46 pixels.
    s->ImpostaTestoDelphi("ARIAL", -20, 0, 0xFFFFFF, false, false);
    s->Scritta1o2Righe("Short", {100, 100, 200, 160}, true);
    auto t = rec->callsOf("text");
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].args[0], 103 + (94 - 50) / 2 + 1);
    rec->clear();
    s->Scritta1o2Righe("Short", {100, 100, 200, 160}, false);
    EXPECT_EQ(rec->callsOf("text")[0].args[0], 103);

    rec->clear();
    s->Scritta1o2Righe("Close the job now", {100, 100, 200, 160}, true);
    t = rec->callsOf("text");
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].text, "Close the");
    EXPECT_EQ(t[1].text, "job now");
    // Each line clipped to its half of the box.
    EXPECT_EQ(t[0].state.clip, (TRect{103, 107, 197, 130}));
    EXPECT_EQ(t[1].state.clip, (TRect{103, 130, 197, 153}));
    EXPECT_LT(t[0].args[1], t[1].args[1]);
}
