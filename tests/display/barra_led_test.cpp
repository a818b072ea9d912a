// labels: map
#include "display/barra_led.h"

#include <gtest/gtest.h>

#include <memory>

#include "display/agg_canvas.h"
#include "display/recording_canvas.h"

using namespace velkor;

namespace {

// A panel of 800 x 70 pixels; lamps are (400 - 70) div 10 = 33 wide.
struct BarraLed : ::testing::Test {
    BarraLed()
    {
        std::vector<std::uint8_t> pix(4);
        rec.attach(pix.data(), 1200, 200, 4800);
        pannello.Area = {0, 0, 800, 70};
        pannello.Visibile = true;
        dati.LavoroAperto = true;
    }

    RecordingCanvas rec;
    TPannello pannello;
    DatiBarraLed dati;
};

TEST(BarraLedCalcoli, ShownDistanceTextAndLamps)
{
    struct Caso {
        double D;
        const char* testo;
        int lampade;
    };
    const Caso casi[] = {
        {0.0, "0.00", 0},
        {-0.6, "< 0.53", 4},   // 0.528: round(5.28) = 5 gives four lamps
        {0.3, "0.24 >", 1},    // 0.237
        {1.0, "1.0 >", 9},
        {-5.0, "< 5.0", 10},
        {12.0, "12 >", 10},
    };
    for (const Caso& c : casi) {
        const double d = DistanzaMostrata(c.D);
        EXPECT_EQ(TestoBarraLed(d, true), c.testo) << c.D;
        EXPECT_EQ(LampadeAccese(d), c.lampade) << c.D;
    }
    EXPECT_NEAR(DistanzaMostrata(0.5), 0.425, 1e-12);
    EXPECT_DOUBLE_EQ(DistanzaMostrata(-3.0), -3.0);
    // Halves go to even: 0.25 lights one lamp, 0.35 three; 1.1 and more all ten.
    EXPECT_EQ(LampadeAccese(0.25), 1);
    EXPECT_EQ(LampadeAccese(-0.35), 3);
    EXPECT_EQ(LampadeAccese(1.1), 10);
    EXPECT_EQ(LampadeAccese(0.05), 0);
    // Without the number: the arrows only.
    EXPECT_EQ(TestoBarraLed(-0.6, false), "< ");
    EXPECT_EQ(TestoBarraLed(0.6, false), " >");
    EXPECT_EQ(TestoBarraLed(0.0, false), "");
}

TEST_F(BarraLed, ZeroIsGreenWithoutLamps)
{
    DisegnaLed(rec, pannello, dati);
    ASSERT_EQ(rec.callsOf("clearClipBox").size(), 1u);
    EXPECT_EQ(rec.callsOf("clearClipBox")[0].state.clip, pannello.Area);
    const auto t = rec.callsOf("text");
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].text, "0.00");
    EXPECT_EQ(t[0].state.fillColour, coloreWin(0x00FF00));
    EXPECT_DOUBLE_EQ(t[0].args[0], 400);
    EXPECT_DOUBLE_EQ(t[0].args[1], 35);
    EXPECT_EQ(t[0].state.alignH, AlignH::Center);
    EXPECT_EQ(t[0].state.alignV, AlignV::Center);
    const auto f = rec.callsOf("font");
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].text, "ARIAL");
    EXPECT_DOUBLE_EQ(f[0].args[0], 35);
    EXPECT_TRUE(rec.callsOf("triangle").empty());
}

TEST_F(BarraLed, LeftErrorLightsMirroredLamps)
{
    dati.DistBarLed = -0.6;
    DisegnaLed(rec, pannello, dati);
    const auto t = rec.callsOf("text");
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].text, "< 0.53");
    EXPECT_EQ(t[0].state.fillColour, coloreWin(0x00FFFF));
    const auto l = rec.callsOf("triangle");
    ASSERT_EQ(l.size(), 4u);
    const std::uint32_t colori[] = {0x00FF00, 0x00FF00, 0x00FFFF, 0x00FFFF};
    for (std::size_t i = 0; i < l.size(); ++i) {
        EXPECT_EQ(l[i].state.fillColour, coloreWin(colori[i])) << i;
        // Right-half lamp i starts at 400 + 70 + i * 33; mirrored about 400.
        const double x = 800 - (470 + 33.0 * i);
        EXPECT_DOUBLE_EQ(l[i].args[0], x);
        EXPECT_DOUBLE_EQ(l[i].args[1], 5);
        EXPECT_DOUBLE_EQ(l[i].args[3], 65);
        EXPECT_DOUBLE_EQ(l[i].args[4], x - 33);  // pointing left
        EXPECT_DOUBLE_EQ(l[i].args[5], 35);
    }
}

TEST_F(BarraLed, FarErrorLightsRedLamps)
{
    dati.DistBarLed = 4.0;
    DisegnaLed(rec, pannello, dati);
    const auto l = rec.callsOf("triangle");
    ASSERT_EQ(l.size(), 10u);
    EXPECT_EQ(l[5].state.fillColour, coloreWin(0x0000FF));
    EXPECT_EQ(rec.callsOf("text")[0].state.fillColour, coloreWin(0xFFFFFF));
    // The last lamp ends at the panel's right edge, not beyond.
    EXPECT_LE(l[9].args[4], 800);
}

// A panel that does not start at the left edge: the lamps stay inside it,
// both to the right and mirrored to the left.
TEST_F(BarraLed, LampsStayInsideAPanelAwayFromTheLeftEdge)
{
    pannello.Area = {300, 10, 1100, 80};
    for (double D : {5.0, -5.0}) {
        rec.clear();
        dati.DistBarLed = D;
        DisegnaLed(rec, pannello, dati);
        const auto l = rec.callsOf("triangle");
        ASSERT_EQ(l.size(), 10u);
        for (const auto& c : l)
            for (int k : {0, 2, 4}) {
                EXPECT_GE(c.args[k], 300) << D;
                EXPECT_LE(c.args[k], 1100) << D;
            }
        const double primo = D > 0 ? 700 + 70 : 700 - 70;
        EXPECT_DOUBLE_EQ(l[0].args[0], primo) << D;
        EXPECT_DOUBLE_EQ(l[0].args[1], 15);
        EXPECT_DOUBLE_EQ(rec.callsOf("text")[0].args[0], 700);
    }
}

TEST_F(BarraLed, FreeModeFarAwayShowsOnlyTheStrip)
{
    dati.Modalita = 4;
    dati.DistBarLed = 12;
    DisegnaLed(rec, pannello, dati);
    EXPECT_EQ(rec.callsOf("clearClipBox").size(), 1u);
    EXPECT_TRUE(rec.callsOf("text").empty());
    EXPECT_TRUE(rec.callsOf("triangle").empty());
    // Other modes show it.
    rec.clear();
    dati.Modalita = 1;
    DisegnaLed(rec, pannello, dati);
    EXPECT_EQ(rec.callsOf("text")[0].text, "12 >");
}

TEST_F(BarraLed, InfoOffShowsArrowsOnly)
{
    dati.InfoBarLed = false;
    dati.DistBarLed = -0.6;
    DisegnaLed(rec, pannello, dati);
    ASSERT_EQ(rec.callsOf("text").size(), 1u);
    EXPECT_EQ(rec.callsOf("text")[0].text, "< ");
    EXPECT_TRUE(rec.callsOf("triangle").empty());
}

TEST_F(BarraLed, HiddenPanelIsOnlyCleared)
{
    pannello.Visibile = false;
    dati.DistBarLed = 1;
    DisegnaLed(rec, pannello, dati);
    EXPECT_EQ(rec.callsOf("clearClipBox").size(), 1u);
    EXPECT_TRUE(rec.callsOf("text").empty());
    rec.clear();
    dati.LavoroAperto = false;
    pannello.Visibile = true;
    DisegnaLed(rec, pannello, dati);
    EXPECT_TRUE(rec.calls().empty());
}

TEST_F(BarraLed, TallPanelUsesRegularWeight)
{
    pannello.Area = {0, 0, 800, 60};
    DisegnaLed(rec, pannello, dati);
    ASSERT_EQ(rec.callsOf("font").size(), 1u);
    EXPECT_DOUBLE_EQ(rec.callsOf("font")[0].args[0], 30);
    EXPECT_FALSE(rec.callsOf("font")[0].state.fontBold);
    rec.clear();
    pannello.Area = {0, 0, 800, 54};
    DisegnaLed(rec, pannello, dati);
    EXPECT_TRUE(rec.callsOf("font")[0].state.fontBold);
}

// Through the frame's own panel with the real canvas: the lamp lights at the
// expected place.
TEST(BarraLedPixel, LampAtItsPlace)
{
    TViewPorta vp;
    vp.CambiaDisposizione([](TDisposizionePannelli& d) {
        d.Led = true;
        d.ClientW = 1024;
        d.ClientH = 768;
    });
    vp.ImpostaDimensioniClient(1024, 768);
    DrawSurface s(vp, std::make_unique<AggCanvas>());
    s.BmpXVG().resize(1024, 768);
    s.InizioFrame();
    const TRect r = s.Pannelli().Pnl_Led.Area;
    ASSERT_GT(r.Width(), 300);
    DatiBarraLed d;
    d.LavoroAperto = true;
    d.DistBarLed = 0.8;  // shown 0.752: round(7.52) = 8, seven lamps
    DisegnaLed(s, d);
    const int w = (r.Width() / 2 - 70) / 10;
    const auto pixel = [&](int x, int y) {
        const std::uint8_t* p = s.BmpXVG().bits() + static_cast<std::ptrdiff_t>(y) * s.BmpXVG().stride() + 4 * x;
        return std::array<int, 3>{p[2], p[1], p[0]};
    };
    const int ym = r.Top + r.Height() / 2;
    // Lamp 1 green, lamp 4 yellow, lamp 7 red, lamp 8 dark.
    const auto centro = [&](int i) { return r.Left + r.Width() / 2 + 70 + (i - 1) * w + w / 3; };
    EXPECT_EQ(pixel(centro(1), ym), (std::array<int, 3>{0, 255, 0}));
    EXPECT_EQ(pixel(centro(4), ym), (std::array<int, 3>{255, 255, 0}));
    EXPECT_EQ(pixel(centro(7), ym), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(pixel(centro(8), ym), (std::array<int, 3>{0, 0, 0}));
    // Nothing on the left half.
    EXPECT_EQ(pixel(r.Left + r.Width() / 2 - 70 - w / 2, ym), (std::array<int, 3>{0, 0, 0}));
}

} // namespace
