// labels: devices yield
// The combine's grain panels: the tank-fill bar's geometry and colours
// (capacity 0, a full tank, 55 %, the sensors over an uncalibrated bar or
// in the information view), which source the humidity lines take, and both
// panels rendered as the operator sees them.
#include "display/pannelli_mappe_resa.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/view_porta.h"
#include "display/agg_canvas.h"
#include "display/draw_surface.h"
#include "display/image_files.h"
#include "support/output_dir.h"

namespace velkor {
namespace {

constexpr Colore kFondo = 0x00123456; // the day/night foreground
constexpr TRect kArea{0, 0, 800, 600};
// y1 = 264, bottom = 592, f = 328.

using Sensore = TDspMappeDiResaMietitrebbiaGen::StatoSensore;

// Keeps the panel's own element order, so the tests can tell texts apart by index: the quintals
// come first, then the yield, then any sensor areas.
std::vector<TestoPannello> testi(const DisegnoPannello& p)
{
    std::vector<TestoPannello> v;
    for (const auto& x : p)
        if (x.Testo)
            v.push_back(*x.Testo);
    return v;
}

// An element without a rectangle is skipped, so an index here counts rectangles only, not
// positions in the panel.
std::vector<RettangoloPannello> rettangoli(const DisegnoPannello& p)
{
    std::vector<RettangoloPannello> v;
    for (const auto& x : p)
        if (x.Rettangolo)
            v.push_back(*x.Rettangolo);
    return v;
}

TEST(PannelloResa, FillTextsAndColours)
{
    struct Caso {
        const char* nome;
        double q, capacita;
        // Upper edge of the fill, whose lower edge stays at 592. An empty tank and a capacity of 0
        // both give 592, a fill of no height, so a zero capacity must not reach a division.
        double topPieno;
        // A text turns white once the fill lies behind it. At 55 % the fill starts at 412: the
        // yield at 428 is covered and turns white, while the quintals at 390 keep the foreground
        // colour.
        Colore coloreQ, coloreResa;
        const char* testoQ;
    } casi[] = {
        {"capacity 0", 12.0, 0.0, 592.0, kFondo, kFondo, "12 q"},
        {"full", 80.0, 80.0, 264.0, 0x00FFFFFF, 0x00FFFFFF, "80 q"},
        {"55 %", 44.0, 80.0, 264.0 + 148.0, kFondo, 0x00FFFFFF, "44 q"}, // round(0.45 x 328) = 148
        {"empty", 0.0, 80.0, 592.0, kFondo, kFondo, "0 q"},
    };
    for (const Caso& c : casi) {
        DatiPannelloResa d;
        d.Quintali = c.q;
        d.Capacita = c.capacita;
        d.Resa = 63.4;
        // Areas other than zero make the bar count as calibrated, which keeps the sensors out of
        // this test.
        d.Sensori.assign(4, Sensore{false, false, 100.0});
        const DisegnoPannello p = PannelloResa(kArea, d, kFondo);
        const auto r = rettangoli(p);
        // An assertion rather than an expectation, because the indexing below needs both
        // rectangles; a failure ends the whole test, including the remaining cases.
        ASSERT_EQ(r.size(), 2u) << c.nome << ": calibrated, no sensors drawn";
        EXPECT_DOUBLE_EQ(r[0].X1, 672.0);
        EXPECT_DOUBLE_EQ(r[0].X2, 792.0);
        EXPECT_DOUBLE_EQ(r[0].Y1, c.topPieno) << c.nome;
        EXPECT_DOUBLE_EQ(r[0].Y2, 592.0);
        EXPECT_EQ(r[0].AlfaRiempi, 127);
        EXPECT_FALSE(r[1].Riempi) << "the outline is not filled";
        EXPECT_EQ(r[1].Y1, 264.0);
        const auto t = testi(p);
        ASSERT_EQ(t.size(), 2u);
        EXPECT_EQ(t[0].Testo, c.testoQ) << c.nome;
        EXPECT_EQ(t[0].Tinta, c.coloreQ) << c.nome;
        EXPECT_DOUBLE_EQ(t[0].Y, 264 + 164 - 30 - 8);
        EXPECT_EQ(t[1].Testo, "63 q/ha");
        EXPECT_EQ(t[1].Tinta, c.coloreResa) << c.nome;
        EXPECT_DOUBLE_EQ(t[1].X, 732.0);
        EXPECT_DOUBLE_EQ(t[1].Y, 264 + 164);
    }
}

TEST(PannelloResa, SensorsOverAnUncalibratedBarOrInTheInformationView)
{
    DatiPannelloResa d;
    d.Capacita = 80.0;
    // Covered, being read, area. The second sensor is both covered and being read, and the reading
    // colour wins. With all areas at 0 the bar is uncalibrated.
    d.Sensori = {{true, false, 0.0}, {true, true, 0.0}, {false, false, 0.0}};
    auto r = rettangoli(PannelloResa(kArea, d, kFondo));
    // The fill and the outline plus one rectangle per sensor; the sensors follow the fill, at
    // indices 1 to 3.
    ASSERT_EQ(r.size(), 5u);
    // From the bottom: covered (green), being read (white), free (red).
    EXPECT_EQ(*r[1].Riempi, 0x00008000u);
    EXPECT_EQ(*r[2].Riempi, 0x00FFFFFFu);
    EXPECT_EQ(*r[3].Riempi, 0x000000FFu);
    EXPECT_EQ(*r[1].Linea, 0x00000000u);
    EXPECT_DOUBLE_EQ(r[1].Y2, 592.0);
    EXPECT_DOUBLE_EQ(r[1].Y1, 592.0 - 109.0); // round(328 / 3)
    // The last sensor ends exactly at the bar's top. Three steps of the rounded 109 would stop at
    // 265, so edges must not be built by adding up rounded heights.
    EXPECT_DOUBLE_EQ(r[3].Y1, 264.0);
    EXPECT_TRUE(testi(PannelloResa(kArea, d, kFondo)).size() == 2u) << "no areas outside the information view";

    // Calibrated, in the information view: the sensors and their areas.
    d.Sensori = {{false, false, 1250.0}, {false, false, 0.0}};
    // One area of 0 beside one of 1250 still counts as calibrated: the sensors show here because
    // of this flag and vanish when it is cleared below.
    d.ModoInfo = true;
    const DisegnoPannello p = PannelloResa(kArea, d, kFondo);
    EXPECT_EQ(rettangoli(p).size(), 4u);
    const auto t = testi(p);
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[2].Testo, "1250");
    EXPECT_EQ(t[2].Tinta, 0x00000000u);
    EXPECT_DOUBLE_EQ(t[2].X, 702.0);
    EXPECT_DOUBLE_EQ(t[2].Y, 428.0 - 82.0);
    EXPECT_EQ(t[3].Testo, "0");
    EXPECT_EQ(t[3].Tinta, 0x00808080u);
    EXPECT_DOUBLE_EQ(t[3].X, 732.0);
    // Calibrated and not in the information view: no sensors.
    d.ModoInfo = false;
    EXPECT_EQ(rettangoli(PannelloResa(kArea, d, kFondo)).size(), 2u);
}

// Its readings differ from those of Mappa, so a returned value reveals which source was chosen.
class Sonda final : public TDspMappeDiResaSensoreUmiditaGen {
public:
    bool ThreadAttivo() const override { return true; }
    void AttivaThread() override {}
    void DisattThread() override {}
    double Temperatura() const override { return 25.0; }
    double Umidita() const override { return 60.0; }
};

class Mappa final : public TDspMappeDiResaMietitrebbiaGen {
public:
    // Writable so that the test can switch off the humidity reading alone, with the thread still
    // reported as active.
    std::int32_t umiditaAttivo = 1;
    bool ThreadAttivo() const override { return true; }
    void AttivaThread() override {}
    void DisattThread() override {}
    std::int32_t UmiditaAttivo() const override { return umiditaAttivo; }
    double Temperatura() const override { return 18.5; }
    double Umidita() const override { return 14.25; }
};

TEST(PannelloUmidita, SourceAndLines)
{
    Sonda sonda;
    Mappa mappa;
    auto v = FonteUmidita(&sonda, true, &mappa, true);
    ASSERT_TRUE(v);
    EXPECT_DOUBLE_EQ(v->Temperatura, 25.0) << "the stand-alone probe wins";
    // The probe is still passed and still reports an active thread; the false flag alone rules it
    // out and lets the combine's reading through.
    v = FonteUmidita(&sonda, false, &mappa, true);
    ASSERT_TRUE(v);
    EXPECT_DOUBLE_EQ(v->Umidita, 14.25);
    mappa.umiditaAttivo = 0;
    // With the reading switched off the result is empty, even though the combine's flag is true.
    EXPECT_FALSE(FonteUmidita(&sonda, false, &mappa, true));
    mappa.umiditaAttivo = 1;
    EXPECT_FALSE(FonteUmidita(nullptr, false, &mappa, false));
    EXPECT_FALSE(FonteUmidita(nullptr, false, nullptr, false));

    const auto t = testi(PannelloUmidita(kArea, {25.0, 60.0}, kFondo));
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].Testo, "25.00\u00B0C");
    EXPECT_EQ(t[1].Testo, "60.00%RH");
    EXPECT_DOUBLE_EQ(t[0].X, 8.0);
    EXPECT_DOUBLE_EQ(t[0].Y, 600.0 - 120.0);
    EXPECT_DOUBLE_EQ(t[1].Y, 600.0 - 60.0);
    EXPECT_EQ(t[1].Tinta, kFondo);
}

TEST(PannelliMappeDiResa, RenderedAsTheOperatorSeesThem)
{
    TViewPorta vp;
    vp.ImpostaDimensioniClient(800, 600);
    DrawSurface s(vp, std::make_unique<AggCanvas>());
    // White background, sized to the client area before the frame starts; the panels are drawn
    // only once the surface is attached.
    s.BmpXVG().resize(800, 600, 0xFFFFFFFFu);
    s.InizioFrame();
    ASSERT_TRUE(s.Attacca());
    const TRect area{0, 0, 800, 600};
    DatiPannelloResa d;
    d.Quintali = 44.0;
    d.Capacita = 80.0;
    d.Resa = 63.0;
    // Twelve sensors with area 0, so the bar is uncalibrated and draws them without the
    // information view. Sensors 0 to 5 are covered, 6 is being read and 7 to 11 are free.
    for (int i = 0; i < 12; ++i)
        d.Sensori.push_back({i < 6, i == 6, 0.0});
    DisegnaPannello(s.VG(), PannelloResa(area, d, 0x000000));
    DisegnaPannello(s.VG(), PannelloUmidita(area, {25.0, 60.0}, 0x000000));
    EXPECT_TRUE(writePng(s.BmpXVG(), test::outputDir() / "pannelli_mappe_resa.png"));
    // A covered sensor green, the one being read white, a free one red.
    const auto pixel = [&](int x, int y) { return s.BmpXVG().pixel(x, y) & 0xFFFFFFu; };
    EXPECT_EQ(pixel(700, 585), 0x008000u);
    // Each sensor is about 27.3 pixels high, so sensor 6 spans roughly 401 to 428 and contains
    // this row; 585 falls in sensor 0 and 300 in sensor 10.
    EXPECT_EQ(pixel(700, 415), 0xFFFFFFu);
    EXPECT_EQ(pixel(700, 300), 0xFF0000u);
}

} // namespace
} // namespace velkor
