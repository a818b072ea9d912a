// labels: map layers
#include "display/sovrapposizioni_mappa.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/colori_vista.h"
#include "support/banco_livello.h"

using namespace velkor;

namespace {

// Checks the overlays drawn over the map: the timed message, the compass, the tilt axes with their
// excavator pictures, and the out-of-range notice. Pure helpers are called directly with boundary
// values. The drawing functions run against a bench whose recorder keeps the calls in drawing
// order, so tests pick shapes by index and compare counts, colours and coordinates. The recorder
// accumulates, so it is cleared between two drawings that are counted separately. The helper here
// packs a recorded colour as 0x00BBGGRR without its alpha, the form the palette values are
// compared in.
std::uint32_t win(const Rgba8& c)
{
    return static_cast<std::uint32_t>(c.b) << 16 | static_cast<std::uint32_t>(c.g) << 8 | c.r;
}

TEST(MessaggioAlto, TimeOutOnTheMonotonicClockAcrossMidnightAndWrap)
{
    RMessageRect m;
    // Seconds, while the ticks are milliseconds: exactly 5000 elapsed still shows, 5001 has
    // expired. In the wrapping cases the sum overflows to 904, so only an unsigned difference
    // gives the right age; comparing against a computed end time would fail.
    m.Durata = 5;
    struct Caso {
        platform::Tick inizio, ora;
        bool scaduto;
    } casi[] = {
        {86'399'000u, 86'403'000u, false},  // posted a second before midnight
        {86'399'000u, 86'404'001u, true},
        {0xFFFFF000u, 0xFFFFF000u + 5000u, false},  // the tick wraps
        {0xFFFFF000u, 0xFFFFF000u + 5001u, true},
    };
    for (const Caso& k : casi) {
        m.Inizio = k.inizio;
        EXPECT_EQ(MessaggioScaduto(m, k.ora), k.scaduto) << k.ora;
    }
    m.Durata = 0;  // until stopped
    EXPECT_FALSE(MessaggioScaduto(m, m.Inizio + 1'000'000u));
}

TEST(MessaggioAlto, AKeptBoxGrowsAndShrinksOnlyWhenItNoLongerFits)
{
    const TRect pannello{0, 0, 800, 600};
    // A fixed 10 units per byte makes the sizes exact: the 11 characters of "A long line" give
    // 110, plus 8 of border.
    const auto larghezza = [](const std::string& r) { return 10.0 * r.size(); };
    RMessageRect m;
    m.Mantieni = true;
    m.Font.Size = 20;
    m.Testo = "A long line\r\n\r\nsecond";
    BoxMessaggio b = CalcolaBoxMessaggio(m, pannello, 0, 0, larghezza);
    EXPECT_EQ(b.Righe.size(), 2u);  // the empty line is dropped
    EXPECT_EQ(b.W, 110 + 8);
    EXPECT_EQ(b.H, 2 * 24 + 8);
    // The size is kept only because the caller feeds it back: the next call sees 118 x 56 and
    // returns it, although "short" alone needs just 58 across.
    m.RectW = b.TieniW;
    m.RectH = b.TieniH;
    m.Testo = "short";
    b = CalcolaBoxMessaggio(m, pannello, 0, 0, larghezza);
    EXPECT_EQ(b.W, 118);  // kept
    EXPECT_EQ(b.H, 56);
    // Too wide for the panel: drawn, but not kept.
    m.Testo = std::string(100, 'x');
    // 100 characters need 1008, more than the panel's 800; the zero stops this width from being
    // imposed on later texts.
    b = CalcolaBoxMessaggio(m, pannello, 0, 0, larghezza);
    EXPECT_EQ(b.TieniW, 0);
}

TEST(MessaggioAlto, ADrawnMessageTimesOutAndClears)
{
    test::BancoLivello b;
    MessaggioInquadratoBox box;
    box.VKMessageRect("Hello", 0, 0, 5, 2, 255, false, false, true, 0x0000FF, 0xFFFFFF, 1000);
    DisegnaMessaggioAlto(*b.s, box, 3000, nullptr);
    ASSERT_EQ(b.Di("text").size(), 1u);
    EXPECT_EQ(b.Di("rectangle").size(), 1u);
    EXPECT_GT(box.Copia()->RectW, 0);
    b.rec->clear();
    // Posted at 1000 for 5 seconds, so 6001 is the first expired tick. The drawing call itself
    // clears the text and the stored width, so no separate timer is involved.
    DisegnaMessaggioAlto(*b.s, box, 6001, nullptr);
    EXPECT_TRUE(b.Di("text").empty());
    EXPECT_TRUE(box.Copia()->Testo.empty());
    EXPECT_EQ(box.Copia()->RectW, 0);
}

TEST(Bussola, TypeColoursAndDegrees)
{
    DatiBussola d;
    EXPECT_EQ(TipoBussola(d), 0);
    d.PreciseDir = true;
    EXPECT_EQ(TipoBussola(d), 1);
    // Both flags are set now, so the inclinations take precedence over the precise heading.
    d.Inclinazioni = true;
    EXPECT_EQ(TipoBussola(d), 2);
    EXPECT_EQ(ColoreQualita(0.5), rgb(0, 255, 0));
    EXPECT_EQ(ColoreQualita(1.0), rgb(232, 232, 0));
    EXPECT_EQ(ColoreQualita(3.0), rgb(200, 0, 0));
    // 300 gon is west: 270 degrees.
    EXPECT_EQ(TestoDirezione(300.0), "270\xC2\xB0");
}

TEST(Bussola, SmallOrLargeRingAtTheTopRight)
{
    test::BancoLivello b;
    DatiBussola d;
    DisegnaBussola(*b.s, d);
    auto anelli = b.Di("ellipse");
    // The ring must stay the first ellipse drawn, since index 0 is taken for it here and below.
    ASSERT_GE(anelli.size(), 1u);
    EXPECT_EQ(win(anelli[0].state.lineColour), rgb(64, 64, 64));
    EXPECT_DOUBLE_EQ(anelli[0].args[2], 47.5);
    const TRect p = b.s->Pannelli().Pnl_Disegno.Area;
    EXPECT_DOUBLE_EQ(anelli[0].args[0], p.Left + p.Width() - 52.5);
    b.rec->clear();
    // A precise heading enlarges the ring and lets the RMS choose its colour; without one it stays
    // grey.
    d.PreciseDir = true;
    d.DirezRMS = 0.5;
    DisegnaBussola(*b.s, d);
    anelli = b.Di("ellipse");
    ASSERT_GE(anelli.size(), 1u);
    EXPECT_EQ(win(anelli[0].state.lineColour), rgb(0, 255, 0));
    EXPECT_DOUBLE_EQ(anelli[0].args[2], 70.0);
    // The heading text in degrees.
    bool gradi = false;
    for (const RecordedCall& t : b.Di("text"))
        gradi = gradi || t.text == "0\xC2\xB0";
    EXPECT_TRUE(gradi);
}

TEST(AssiInclinati, OnlyAxesWithAValueAreDrawn)
{
    test::BancoLivello b;
    DatiAssi d;
    DisegnaAssiInclinati(*b.s, d);
    EXPECT_TRUE(b.Di("line").empty());
    // Each axis holds a tilt in degrees and a state. A default axis draws nothing, and the state's
    // sign selects the colour.
    d.TracX = {10.0, 1};
    d.ToolY = {-3.0, -1};
    DisegnaAssiInclinati(*b.s, d);
    const auto l = b.Di("line");
    ASSERT_EQ(l.size(), 2u);
    const TRect p = b.s->Pannelli().Pnl_Disegno.Area;
    // The lateral axis turned by 10 degrees, 500 pixels either side.
    EXPECT_DOUBLE_EQ(l[0].args[0], p.Width() / 2.0 - std::nearbyint(500 * std::cos(10.0 * 3.14159265358979 / 180)));
    EXPECT_EQ(win(l[1].state.lineColour), b.s->Colori().ColArancioGiallo);
}

TEST(AssiEscavatore, TiltIsClampedToAQuarterTurnHalf)
{
    const double q = 3.14159265358979323846 / 4.0;
    struct Caso {
        double gradi, radianti;
    } casi[] = {{60.0, q}, {-60.0, -q}, {45.0, q}, {10.0, 10.0 * q / 45.0}, {0.0, 0.0}};
    for (const Caso& k : casi)
        EXPECT_NEAR(AngoloEscavatore(k.gradi), k.radianti, 1e-12) << k.gradi;
    // NaN compares false with both limits, so clamping alone would let it through; it has to come
    // out as level.
    EXPECT_EQ(AngoloEscavatore(std::nan("")), 0.0);
}

TEST(AssiEscavatore, PicturesReplaceTheAxesAndFollowEachAxisState)
{
    test::BancoLivello b;
    const TRect p = b.s->Pannelli().Pnl_Disegno.Area;
    DatiAssi d;
    d.Escavatore = true;
    DisegnaAssiInclinati(*b.s, d);
    EXPECT_TRUE(b.Di("polygon").empty());
    EXPECT_TRUE(b.Di("line").empty());

    // The rear view turned by its tilt (60 degrees: 45 at most), five parts.
    d.TracX = {60.0, 1};
    DisegnaAssiInclinati(*b.s, d);
    auto f = b.Di("polygon");
    ASSERT_EQ(f.size(), 5u);
    EXPECT_TRUE(b.Di("line").empty());  // no tilt axes across the map
    // The arm's first corner (-8, -28) about (right - 384, top + 64).
    const double c = std::cos(3.14159265358979323846 / 4.0);
    // At 45 degrees sine and cosine are equal, so x becomes (-8 + 28) * c, about 14.1 right of the
    // pivot. Screen y grows downwards, so the rotated y is subtracted and the corner lands about
    // 25.5 below it.
    EXPECT_NEAR(f[0].args[0], p.Right - 384.0 + (-8.0 + 28.0) * c, 1e-9);
    EXPECT_NEAR(f[0].args[1], p.Top + 64.0 - (-8.0 - 28.0) * c, 1e-9);
    EXPECT_EQ(win(f[0].state.fillColour), 0x000080u);  // maroon
    EXPECT_EQ(win(f[3].state.lineColour), 0xFFFFFFu);  // the tracks outlined white

    // A poor reading turns the side view red; six parts.
    b.rec->clear();
    // Resetting the lateral axis removes the rear view, leaving the six polygons of the side view
    // alone to be counted.
    d.TracX = {};
    d.TracY = {5.0, -1};
    DisegnaAssiInclinati(*b.s, d);
    f = b.Di("polygon");
    ASSERT_EQ(f.size(), 6u);
    for (const RecordedCall& k : f)
        EXPECT_EQ(win(k.state.fillColour), 0x0000FFu);

    // The implement's gauges: the lateral one with two dots, the
    // longitudinal one with a dot and an arrow head, each with its value.
    b.rec->clear();
    d.TracY = {};
    d.ToolX = {12.5, 1};
    d.ToolY = {-3.0, -1};
    DisegnaAssiInclinati(*b.s, d);
    EXPECT_EQ(b.Di("line").size(), 2u);
    EXPECT_EQ(b.Di("ellipse").size(), 3u);
    EXPECT_EQ(b.Di("triangle").size(), 1u);
    std::vector<std::string> testi;
    for (const RecordedCall& k : b.Di("text"))
        testi.push_back(k.text);
    // The order matters too: lateral value first, then longitudinal, each with one decimal and its
    // sign if negative.
    EXPECT_EQ(testi, (std::vector<std::string>{"12.5\u00B0", "-3.0\u00B0"}));
    EXPECT_EQ(win(b.Di("triangle")[0].state.fillColour), b.s->Colori().ColRossoGiallo);
}

TEST(FuoriRaggio, DistanceFromTheFieldCentre)
{
    // A zero radius switches the check off, even 1000 away. Otherwise the limit is inclusive: 99.9
    // is inside a radius of 100, exactly 100 is out.
    EXPECT_FALSE(MacchinaFuoriRaggio(0.0, 0, 0, 1000, 0));
    EXPECT_FALSE(MacchinaFuoriRaggio(100.0, 0, 0, 99.9, 0));
    EXPECT_TRUE(MacchinaFuoriRaggio(100.0, 0, 0, 100.0, 0));
    test::BancoLivello b;
    DisegnaMacchinaFuoriRaggio(*b.s, nullptr, "Machine out", "Range field");
    const auto t = b.Di("text");
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].text, "Machine out");
}

} // namespace
