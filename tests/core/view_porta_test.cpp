/*
 * Checks a map viewport in the order its data flows: window size and visibility flags give the
 * panel rectangles, the map rectangle and a scale give the pixel transforms, and Zoom works out
 * that scale from a box in world coordinates. The layout tests mostly call PannelliCalcola
 * directly, while the rest go through a TViewPorta and read back its snapshots. Messages sit in
 * slots that a Prendi call empties. A new viewport has scale 0 and a start banner already waiting,
 * so tests size the window before zooming and take the banner before checking other flash
 * messages. No viewport is shared between tests.
 */
#include "core/view_porta.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>

#include "core/traduzioni.h"

using namespace velkor;
namespace fs = std::filesystem;

namespace {

// Sets only the light bar. The info column shows because it is on by default, so a test that wants
// it hidden must clear Info itself.
TDisposizionePannelli soloLedEInfo(int W, int H)
{
    TDisposizionePannelli d;
    d.ClientW = W;
    d.ClientH = H;
    d.Led = true;
    return d;
}

// Registers the text that a refused Zoom flashes, so the tests can compare it with a known string.
struct ZoomText : ::testing::Test {
    void SetUp() override { Trad_AddVoice("StrZoomOutOfLimits", "Zoom is out of limits"); }
};

} // namespace

// ---------------------------------------------------------------------------
// Layout

TEST(PannelliCalcola, LightBarAndInfoColumnOn1024x768)
{
    // The buttons take 90 rows (768 - 90 = 678), the info column 170 columns (1024 - 170 = 854)
    // and the light bar the top 70 rows. The map gets what is left.
    const TPannelli p = PannelliCalcola(soloLedEInfo(1024, 768));
    EXPECT_EQ(p.Pnl_Disegno.Area, (TRect{0, 70, 854, 678}));
    EXPECT_EQ(p.Pnl_Buttons.Area, (TRect{0, 678, 1024, 768}));
    EXPECT_EQ(p.Pnl_Info.Area, (TRect{854, 0, 1024, 678}));
    EXPECT_EQ(p.Pnl_Led.Area, (TRect{0, 0, 854, 70}));
    // With no panel drawn over the map, the free part equals the whole map.
    EXPECT_EQ(p.Pnl_DisParz.Area, (TRect{0, 70, 854, 678}));
    // Hidden stacked panels keep their place with height 0.
    EXPECT_EQ(p.Pnl_OffSet.Area, (TRect{10, 678, 844, 678}));
    EXPECT_EQ(p.Pnl_Automatico.Area, (TRect{0, 678, 854, 678}));
    EXPECT_FALSE(p.Pnl_Sezioni.Visibile);
    EXPECT_TRUE(p.Pnl_Info.Visibile);
    EXPECT_EQ(p.PnlDisAreaW(), 854);
    // The height excludes the light bar: 678 - 70 = 608.
    EXPECT_EQ(p.PnlDisAreaH(), 608);
}

TEST(PannelliCalcola, EveryStackedPanelShown)
{
    TDisposizionePannelli d = soloLedEInfo(1280, 1200);
    // The window is 1200 high so that all the panels fit in the stack and still leave some map
    // free.
    d.OffSet = d.Escavatore = d.IndTractor = d.IndTool = d.DspCtrlSemi = d.Sezioni = d.DspAuto = d.Automatico = true;
    const TPannelli p = PannelliCalcola(d);
    // Panels stack upwards from the buttons, each bottom being the top of the one below: 1110 -
    // 100 = 1010 for the offset panel, then 910, 810 and 710, 590 after the 120 of the seed
    // monitor, 490, 330 and 210. A change to one height moves every panel above it.
    const struct {
        const char* name;
        TRect got;
        TRect want;
    } rows[] = {
        {"buttons", p.Pnl_Buttons.Area, {0, 1110, 1280, 1200}},
        {"info", p.Pnl_Info.Area, {1110, 0, 1280, 1110}},
        {"offset", p.Pnl_OffSet.Area, {10, 1010, 1100, 1110}},
        {"excavator", p.Pnl_Escavatore.Area, {0, 910, 1110, 1010}},
        {"tractor boards", p.Pnl_IndTractor.Area, {0, 810, 1110, 910}},
        {"implement boards", p.Pnl_IndTool.Area, {0, 710, 1110, 810}},
        {"seed monitor", p.Pnl_DspCtrlSemi.Area, {0, 590, 1110, 710}},
        {"sections", p.Pnl_Sezioni.Area, {0, 490, 1110, 590}},
        {"crawler", p.Pnl_DspAuto.Area, {0, 330, 1110, 490}},
        {"autosteer", p.Pnl_Automatico.Area, {0, 210, 1110, 330}},
        // The map reaches down to the sections bar; the two panels above it
        // are drawn over the map.
        {"map", p.Pnl_Disegno.Area, {0, 70, 1110, 490}},
        {"map left free", p.Pnl_DisParz.Area, {0, 70, 1110, 210}},
    };
    for (const auto& r : rows)
        EXPECT_EQ(r.got, r.want) << r.name;
}

TEST(PannelliCalcola, InfoColumnHiddenGivesTheMapTheFullWidth)
{
    TDisposizionePannelli d = soloLedEInfo(1024, 768);
    d.Info = false;
    d.Led = false;
    const TPannelli p = PannelliCalcola(d);
    EXPECT_EQ(p.Pnl_Disegno.Area, (TRect{0, 0, 1024, 678}));
    // The hidden column shrinks to zero width at the right edge, which hands its 170 columns to
    // the map.
    EXPECT_EQ(p.Pnl_Info.Area, (TRect{1024, 0, 1024, 678}));
}

TEST(PannelliCalcola, TinyWindowStillGetsAMapTheScaleCanUse)
{
    TViewPorta vp;
    // Three pixels are fewer than the buttons or the info column need, so plain subtraction would
    // make the map negative. Zoom divides by the panel size less 4 pixels, so the size needs a
    // lower bound.
    vp.ImpostaDimensioniClient(3, 3);
    const auto p = vp.Pannelli();
    EXPECT_GE(p->PnlDisAreaW(), kMinPannelloDisegno);
    EXPECT_GE(p->PnlDisAreaH(), kMinPannelloDisegno);
    ASSERT_TRUE(vp.Zoom(0, 0, 1, 1));
    const double r = vp.PG_Disegno().Rapporto;
    EXPECT_TRUE(std::isfinite(r));
    EXPECT_GT(r, 0.0);
}

TEST(TViewPorta, PanelChangesArePublishedAsANewSnapshot)
{
    TViewPorta vp;
    vp.ImpostaDimensioniClient(1024, 768);
    // Keeps hold of the old snapshot while the layout changes, as a reader in the middle of
    // drawing would.
    const auto before = vp.Pannelli();
    const auto version = vp.VersioneVista();
    vp.CambiaDisposizione([](TDisposizionePannelli& d) { d.Led = true; });
    EXPECT_EQ(before->Pnl_Disegno.Area.Top, 0);  // a reader's copy does not move
    EXPECT_EQ(vp.Pannelli()->Pnl_Disegno.Area.Top, 70);
    // The version must differ after a layout change, so that a reader can tell its view is out of
    // date.
    EXPECT_NE(vp.VersioneVista(), version);
}

// ---------------------------------------------------------------------------
// Transforms

TEST(TViewPortaTransforms, RoundTripStaysWithinOnePixel)
{
    // The fixed seed makes a failing round repeatable.
    std::mt19937_64 rng(20240601);
    std::uniform_real_distribution<double> coord(-1e6, 1e6);
    // Scales run from 1e-4 to 1e3 world units per pixel, spread evenly by order of magnitude.
    std::uniform_real_distribution<double> logScale(-4.0, 3.0);
    std::uniform_int_distribution<int> size(200, 2000);
    std::bernoulli_distribution coin(0.5);
    for (int round = 0; round < 200; ++round) {
        TViewPorta vp;
        vp.CambiaDisposizione([&](TDisposizionePannelli& d) {
            d.ClientW = size(rng);
            d.ClientH = size(rng);
            d.Led = coin(rng);
            d.Info = coin(rng);
            d.Btm_Led = 40 + round % 60;
        });
        TParamGraf pg;
        // Large origins make the transforms subtract nearly equal numbers, where lost precision
        // would show first.
        pg.MinX = 500000.0 + coord(rng);
        pg.MinY = 5000000.0 + coord(rng);
        pg.Rapporto = std::pow(10.0, logScale(rng));
        vp.ImpostaPG_Disegno(pg);
        const TVista v = vp.Vista();
        for (int i = 0; i < 20; ++i) {
            // The offset is at most 1e6 x 1e-3 = 1000 pixels from the origin at whatever scale was
            // drawn, so points fall on the map or near it.
            const double x = pg.MinX + coord(rng) * pg.Rapporto * 1e-3;
            const double y = pg.MinY + coord(rng) * pg.Rapporto * 1e-3;
            // Going to whole pixels and back may lose a fraction of a pixel, so the tolerance is
            // one pixel in world units.
            EXPECT_LE(std::fabs(v.PXReale(v.RXPixel(x)) - x), pg.Rapporto) << "x " << x;
            EXPECT_LE(std::fabs(v.PYReale(v.RYPixel(y)) - y), pg.Rapporto) << "y " << y;
            // A touch on a drawn pixel gives that pixel back.
            EXPECT_EQ(v.RXPixel(v.PXReale(v.RXPixel(x))), v.RXPixel(x));
            EXPECT_EQ(v.RYPixel(v.PYReale(v.RYPixel(y))), v.RYPixel(y));
        }
    }
}

TEST(TViewPortaTransforms, ExactHalvesRoundToEven)
{
    TViewPorta vp;
    vp.ImpostaDimensioniClient(1024, 768);
    vp.CambiaDisposizione([](TDisposizionePannelli& d) { d.Led = true; });
    TParamGraf pg;
    pg.Rapporto = 0.5;  // a power of two: the halves below are exact
    vp.ImpostaPG_Disegno(pg);
    const TVista v = vp.Vista();
    ASSERT_EQ(v.T, 70);
    ASSERT_EQ(v.Hd, 608);
    EXPECT_EQ(vp.RXPixel(1.25), 2);  // 2.5 -> 2; rounding away from zero would give 3
    EXPECT_EQ(vp.RXPixel(1.75), 4);  // 3.5 -> 4
    // -1.25 / 0.5 = -2.5 also goes to the even neighbour, so negative values follow the same rule.
    EXPECT_EQ(vp.RXPixel(-1.25), -2);
    // Rows grow downwards while Y grows upwards, so the 2 pixels are taken off the bottom of the
    // map: 608 + 70 - 2 - 1 = 675.
    EXPECT_EQ(vp.RYPixel(1.25), 608 + 70 - 2 - 1);
    EXPECT_EQ(vp.RYPixel(0.0), 608 + 70 - 1);  // MinY falls on the last row of the map
    EXPECT_EQ(vp.RZPixel(0.25), 0);           // 0.5 -> 0
    // The inverse of the row above: 608 + 70 - 1 = 677 leads back to Y 0.
    EXPECT_DOUBLE_EQ(vp.PYReale(677), 0.0);
}

TEST(TViewPortaTransforms, ZeroScaleSendsEveryPointFarOffTheScreen)
{
    TViewPorta vp;
    vp.ImpostaDimensioniClient(1024, 768);
    const TVista v = vp.Vista();  // scale 0 before any zoom
    // 5 / 0 is infinite, and converting that to int is undefined in C++, so the value has to be
    // clamped first. The two checks together pin it to the limit itself.
    EXPECT_LE(std::abs(v.RXPixel(5.0)), kLimitePixel);
    EXPECT_GE(std::abs(v.RXPixel(5.0) - v.L), kLimitePixel);
    EXPECT_EQ(v.RXPixel(0.0), -kLimitePixel + v.L);  // 0 x inf is not a number
}

// ---------------------------------------------------------------------------
// Zoom

TEST_F(ZoomText, SinglePointIsRefusedAndFlashed)
{
    TViewPorta vp;
    vp.ImpostaDimensioniClient(1024, 768);
    // A valid zoom comes first, so that the comparison after the refusal is made against a real
    // scale and not the initial zeros.
    ASSERT_TRUE(vp.Zoom(0, 0, 100, 50));
    // Takes the banner out of the slot, so the text found later can only come from the refused
    // zoom.
    ASSERT_TRUE(vp.PrendiFlash());  // the start banner
    const TParamGraf before = vp.PG_Disegno();
    EXPECT_FALSE(vp.Zoom(7, 7, 7, 7));
    EXPECT_EQ(vp.PG_Disegno(), before);
    const TMessaggi m = vp.Messaggi();
    EXPECT_EQ(m.Flash_Txt, "Zoom is out of limits");
    EXPECT_EQ(m.Flash_Time, 5);
    EXPECT_EQ(m.Flash_BlinkRate, 0);
}

TEST_F(ZoomText, SegmentsScaleByTheirOnlyExtent)
{
    TViewPorta vp;
    vp.ImpostaDimensioniClient(1024, 768);  // map 854 x 678
    const auto p = vp.Pannelli();
    const double Wd = p->PnlDisAreaW();
    const double Hd = p->PnlDisAreaH();
    // The height of 100 grows by 2 on each side to 104, and the map offers 678 - 4 = 674 pixels.
    // The zero width must not count, nor cause a refusal as a single point does.
    ASSERT_TRUE(vp.Zoom(10, 0, 10, 100));  // vertical: height alone, 2 % margin each side
    EXPECT_DOUBLE_EQ(vp.PG_Disegno().Rapporto, 104.0 / (Hd - 4.0));
    ASSERT_TRUE(vp.Zoom(0, 5, 1000, 5));  // horizontal: width alone
    // 1000 plus 2 % on each side is 1040, over 854 - 4 = 850 pixels.
    EXPECT_DOUBLE_EQ(vp.PG_Disegno().Rapporto, 1040.0 / (Wd - 4.0));
}

TEST_F(ZoomText, BoxFitsAndIsCentredOnThePanel)
{
    TViewPorta vp;
    vp.ImpostaDimensioniClient(1024, 768);
    ASSERT_TRUE(vp.Zoom(600100, 5000200, 600000, 5000000));  // corners given in reverse
    const TParamGraf pg = vp.PG_Disegno();
    const auto p = vp.Pannelli();
    // The width needs 104 / 850 = 0.122 and the height 208 / 674 = 0.309. The larger scale wins,
    // as the smaller one would cut off the box's height.
    const double R = std::max(104.0 / (p->PnlDisAreaW() - 4.0), 208.0 / (p->PnlDisAreaH() - 4.0));
    EXPECT_DOUBLE_EQ(pg.Rapporto, R);
    // The stored limits cover the whole panel and not just the box, so width over scale gives back
    // the panel size.
    EXPECT_NEAR(pg.MaxX - pg.MinX, p->PnlDisAreaW() * R, 1e-6);
    EXPECT_NEAR(pg.MaxY - pg.MinY, p->PnlDisAreaH() * R, 1e-6);
    // The box's centre sits at the panel's middle pixel (the map starts at
    // the top of the window here).
    ASSERT_EQ(p->Pnl_Disegno.Area.Top, 0);
    EXPECT_NEAR(vp.PXReale(p->PnlDisAreaW() / 2), 600050.0, 1e-6);
    // Row 678 / 2 - 1 = 338 lies 678 - 338 - 1 = 339 pixels above the bottom row, exactly half the
    // height. Without the - 1 the result would be off by one pixel.
    EXPECT_NEAR(vp.PYReale(p->PnlDisAreaH() / 2 - 1), 5000100.0, 1e-6);
    for (double x : {600000.0, 600100.0})
        EXPECT_TRUE(vp.RXPixel(x) >= 0 && vp.RXPixel(x) < p->PnlDisAreaW());
}

TEST_F(ZoomText, ScalesOutsideTheRangeAndBrokenNumbersAreRefused)
{
    TViewPorta vp;
    vp.ImpostaDimensioniClient(1024, 768);
    ASSERT_TRUE(vp.Zoom(0, 0, 100, 100));
    const TParamGraf before = vp.PG_Disegno();
    // 1.04e15 / 674 is about 1.5e12, over the upper limit. The tiny box in the next call gives
    // about 1.5e-9, under the lower one.
    EXPECT_FALSE(vp.Zoom(0, 0, 1e15, 1e15));               // above 1e11 m per pixel
    EXPECT_FALSE(vp.Zoom(0, 0, 1e-6, 1e-6));               // below 1e-7
    EXPECT_FALSE(vp.Zoom(0, 0, std::nan(""), 10));         // not a number
    EXPECT_FALSE(vp.Zoom(0, 0, 10, INFINITY));
    // One comparison covers all four refusals: none may leave a partly updated scale behind.
    EXPECT_EQ(vp.PG_Disegno(), before);
}

TEST(TViewPorta, ZoomTypeChangesOnlyAtTheWorkingPointsOfTheMode)
{
    // Each row gives mode, phase, sub-phase and pause flag, then whether the change is accepted.
    // No job or a paused job refuses it. Modes differ in the phases they accept: mode 3 takes
    // phases 0 and 3 but not 2, and in phase 0 it also needs a non-zero sub-phase, whereas mode 7
    // accepts phase 0 with sub-phase 0.
    const struct {
        std::optional<TFaseLavoro> job;
        bool changes;
    } rows[] = {
        {std::nullopt, false},
        {TFaseLavoro{1, 2, 1, false}, true},
        {TFaseLavoro{1, 2, 1, true}, false},  // paused
        {TFaseLavoro{1, 1, 1, false}, false}, // straight AB before phase 2
        {TFaseLavoro{1, 2, 0, false}, false},
        {TFaseLavoro{3, 0, 1, false}, true},
        {TFaseLavoro{3, 0, 0, false}, false},
        {TFaseLavoro{3, 3, 1, false}, true},
        {TFaseLavoro{3, 2, 1, false}, false},
        {TFaseLavoro{4, 0, 2, false}, true},
        {TFaseLavoro{4, 1, 1, false}, true},
        {TFaseLavoro{4, 2, 1, false}, false},
        {TFaseLavoro{7, 0, 0, false}, true},
        {TFaseLavoro{7, 2, 1, false}, true},
        {TFaseLavoro{7, 1, 1, false}, false},
        {TFaseLavoro{6, 2, 1, false}, true},
    };
    for (const auto& r : rows) {
        // A new viewport for each row starts from ZT_Tractor, so an accepted change cannot carry
        // over and hide a refusal in the next row.
        TViewPorta vp;
        vp.Zoom_CambiaTipo(ZT_Job, r.job);
        EXPECT_EQ(vp.Zoom_Type.load(), r.changes ? ZT_Job : ZT_Tractor)
            << (r.job ? r.job->Modalita : -1) << " " << (r.job ? r.job->Fase : -1) << " "
            << (r.job ? r.job->SubFase : -1) << " " << (r.job && r.job->InPausa);
    }
}

// ---------------------------------------------------------------------------
// Messages

TEST(TViewPortaMessaggi, StartBannerIsTheFirstRequest)
{
    TViewPorta vp;
    const auto r = vp.PrendiFlash();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Testo, kBannerAvvio);
    EXPECT_EQ(r->Durata, 10);
    EXPECT_EQ(vp.Messaggi().Flash_HTxt, 28);
    // A request is handed out once, so a second take finds nothing.
    EXPECT_FALSE(vp.PrendiFlash());
}

TEST(TViewPortaMessaggi, TakingARequestEmptiesTheSlotAndMarksItActive)
{
    TViewPorta vp;
    (void)vp.PrendiFlash();
    vp.BottomMsg("bottom", 2, 7);
    const auto r = vp.PrendiFlash();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Testo, "bottom");
    EXPECT_TRUE(r->Bottom);
    EXPECT_EQ(r->BlinkRate, 2);
    EXPECT_EQ(r->Durata, 7);
    // Taking clears the text, time and bottom flag but sets the active flag, which stays on until
    // FineFlash. An empty slot therefore does not mean that nothing is on screen.
    const TMessaggi m = vp.Messaggi();
    EXPECT_TRUE(m.Flash_Txt.empty());
    EXPECT_EQ(m.Flash_Time, 0);
    EXPECT_FALSE(m.Flash_Bottom);
    EXPECT_TRUE(m.Flash_Active);
    vp.FineFlash();
    EXPECT_FALSE(vp.Messaggi().Flash_Active);
    EXPECT_EQ(vp.Messaggi().Flash_HTxt, -1);

    // The counter takes the flash message's blink rate, as it always did.
    vp.FlashMsg("x", 3, 0);
    // The 1 passed here is not the blink rate: the counter reports the 3 left by the flash request
    // above, which has not been taken.
    vp.CounterMsg("12 m", 1);
    const auto c = vp.PrendiCounter();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->Testo, "12 m");
    EXPECT_EQ(c->BlinkRate, 3);
    EXPECT_TRUE(vp.Messaggi().Counter_Active);
}

TEST(TViewPortaMessaggi, IconTypeZeroWithZeroSecondsHidesAtOnce)
{
    TViewPorta vp;
    vp.FlashIcon(2, 4, 1, 0, 0);  // shown until replaced
    const auto r = vp.PrendiIcona();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Tipo, 2);
    EXPECT_EQ(r->SubTipo, 4);
    EXPECT_EQ(r->Durata, 0);
    EXPECT_TRUE(vp.Messaggi().FlashIcon_Active);
    // The call is ignored as a whole: the icon already on screen stays active and nothing is
    // queued.
    vp.FlashIcon(0, 9, 9, 9, 5);  // type 0 with a duration is no request
    EXPECT_TRUE(vp.Messaggi().FlashIcon_Active);
    EXPECT_FALSE(vp.PrendiIcona());
    // With a last argument of 0, type 0 clears the active flag directly, with no request for a
    // reader to take.
    vp.FlashIcon(0, 1, 2, 3, 0);
    EXPECT_FALSE(vp.Messaggi().FlashIcon_Active);
    EXPECT_FALSE(vp.PrendiIcona());
}

TEST(TViewPorta, ForcedDelayComesFromTheSettingsFile)
{
    // The process id and a random number give each run its own directory, so no settings file from
    // elsewhere can be picked up.
    const fs::path dir =
        fs::temp_directory_path() / ("velkor-vp-" + std::to_string(::getpid()) + "-" +
                                     std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    {
        std::ofstream(dir / "VELKOR.INI") << "[GRAPHIC]\r\nForcedDelay=250\r\n";
    }
    // The constructor reads the delay from the file it is given. With a missing file the rate is
    // 0, and construction still succeeds.
    EXPECT_EQ(TViewPorta(dir / "VELKOR.INI").GrpMain_RefreshRate.load(), 250);
    EXPECT_EQ(TViewPorta(dir / "MISSING.INI").GrpMain_RefreshRate.load(), 0);
    fs::remove_all(dir);
}
