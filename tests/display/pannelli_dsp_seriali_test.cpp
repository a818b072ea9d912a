// labels: devices serial-devices
//
// The map panels of the seed-flow board, the header scanner and the grape
// bin lasers: the seed grid's cells over its rows, the bins' purple fill,
// the unloaded total, where the humidity values go, and the panels rendered
// into a picture as the operator sees them (pixel colours at the cells and
// in the bins).
#include "display/pannelli_dsp_seriali.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/view_porta.h"
#include "display/agg_canvas.h"
#include "display/draw_surface.h"
#include "display/image_files.h"
#include "display/recording_canvas.h"
#include "support/output_dir.h"

namespace velkor {
namespace {

TEST(PannelliDspSeriali, SeedGridCellsOverTheRows)
{
    // 32 sensors in 3 rows: 11, 11 and 10 cells, numbered row by row.
    const TRect area{0, 0, 1100, 90};
    const std::vector<CellaSemi> c = GrigliaSemi(area, 32, 3);
    ASSERT_EQ(c.size(), 32u);
    EXPECT_EQ(c[0].R, (TRect{0, 0, 100, 30}));
    EXPECT_EQ(c[10].R, (TRect{1000, 0, 1100, 30}));
    EXPECT_EQ(c[11].R, (TRect{0, 30, 100, 60}));
    EXPECT_EQ(c[21].R, (TRect{1000, 30, 1100, 60}));
    EXPECT_EQ(c[22].R, (TRect{0, 60, 100, 90}));
    EXPECT_EQ(c[31].R, (TRect{900, 60, 1000, 90}));

    struct Caso {
        int n, righe, i;
        std::optional<std::pair<int, int>> posto;
    };
    const Caso casi[] = {
        {32, 1, 31, std::pair(0, 31)}, // one row: side by side
        {7, 7, 6, std::pair(6, 0)},    // as many rows as sensors: one column
        {32, 3, 22, std::pair(2, 0)},  {5, 2, 2, std::pair(0, 2)}, {5, 2, 3, std::pair(1, 0)},
        {5, 2, 5, std::nullopt},       {0, 1, 0, std::nullopt},    {3, 0, 0, std::nullopt},
    };
    for (const Caso& k : casi) {
        SCOPED_TRACE(testing::Message() << k.n << "/" << k.righe << " cell " << k.i);
        EXPECT_EQ(OttieniPosizione(k.n, k.righe, k.i), k.posto);
    }
    // Seven sensors in seven rows take the whole width; no rows count one.
    const std::vector<CellaSemi> colonna = GrigliaSemi(TRect{10, 0, 110, 70}, 7, 7);
    ASSERT_EQ(colonna.size(), 7u);
    EXPECT_EQ(colonna[6].R, (TRect{10, 60, 110, 70}));
    EXPECT_EQ(GrigliaSemi(area, 4, 0).size(), 4u);
}

TEST(PannelliDspSeriali, BinFillAndUnloadedTotal)
{
    struct Caso {
        const char* nome;
        double mis, altezza;
        std::optional<int> cima;
    };
    const Caso casi[] = {
        {"0.6 m in a 1.2 m bin: the lower 60 pixels", 0.6, 1.2, 60},
        {"above the bin's height: full", 1.5, 1.2, 0},
        {"negative: empty", -0.2, 1.2, 120},
        {"no height", 0.6, 0.0, std::nullopt},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(CimaRiempimento(c.mis, c.altezza), c.cima);
    }
    EXPECT_NEAR(SommaVolumiScarichi({"SCARICO_1.20", "SCARICO_0.85", "SCARICO_x", "senza"}), 2.05, 1e-12);
}

// A map 1024 x 768 with the seed panel shown below it.
class Pannelli : public ::testing::Test {
protected:
    void prepara(std::unique_ptr<Canvas> canvas)
    {
        vp_.CambiaDisposizione([&](TDisposizionePannelli& d) {
            d.Info = false;
            d.DspCtrlSemi = true;
        });
        vp_.ImpostaDimensioniClient(1024, 768);
        s_ = std::make_unique<DrawSurface>(vp_, std::move(canvas));
        s_->BmpXVG().resize(1024, 768, 0xFFFFFFFFu);
        s_->InizioFrame();
    }
    RecordingCanvas& registrato() { return dynamic_cast<RecordingCanvas&>(s_->VG()); }

    TViewPorta vp_;
    std::unique_ptr<DrawSurface> s_;
};

TEST_F(Pannelli, HumidityValuesAlongTheBottom)
{
    prepara(std::make_unique<RecordingCanvas>());
    EXPECT_FALSE(DisegnaDspScannerMietitrebbia(*s_, {}));
    ASSERT_TRUE(DisegnaDspScannerMietitrebbia(*s_, {14.23, 15.06}));
    const TRect mappa = vp_.Pannelli()->Pnl_Disegno.Area;
    const auto testi = registrato().callsOf("text");
    ASSERT_EQ(testi.size(), 2u);
    EXPECT_EQ(testi[0].text, "14.2");
    EXPECT_EQ(testi[1].text, "15.1");
    EXPECT_EQ(testi[0].args[0], mappa.Left + 8);
    EXPECT_EQ(testi[1].args[0], mappa.Left + 208);
    EXPECT_EQ(testi[0].args[1], mappa.Bottom - 60);
    EXPECT_EQ(testi[0].state.fillColour.a, 2 * 32 + 127);
    const auto font = registrato().callsOf("font");
    ASSERT_FALSE(font.empty());
    EXPECT_EQ(font.back().args[0], 60);
}

TEST_F(Pannelli, RenderedAsTheOperatorSeesThem)
{
    prepara(std::make_unique<AggCanvas>());
    DatiPannelloSemi semi;
    semi.Allarmi.assign(32, false);
    semi.Allarmi[4] = true; // sensor 5
    semi.Righe = 3;
    ASSERT_TRUE(DisegnaDspControlloSemi(*s_, semi));
    DatiPannelloVendemmiatrice uva;
    uva.Sx = {true, 1.2, 0.6, 1.2};
    uva.Dx = {false, 0.0, 0.0, 1.2};
    uva.ViewInfoMode = true;
    uva.Volume = 2.05;
    ASSERT_TRUE(DisegnaDspVendemmiatrice(*s_, uva));
    EXPECT_TRUE(writePng(s_->BmpXVG(), test::outputDir() / "pannelli_dsp_seriali.png"));

    const TRect p = vp_.Pannelli()->Pnl_DspCtrlSemi.Area;
    const std::vector<CellaSemi> celle = GrigliaSemi(p, 32, 3);
    const Image32& img = s_->BmpXVG();
    // Cell 5 red, its neighbours green (sampled away from the numbers).
    const auto colore = [&](const CellaSemi& c) { return img.pixel(c.R.Left + 3, c.R.Top + 3) & 0xFFFFFFu; };
    EXPECT_EQ(colore(celle[4]), 0xFF0000u);
    EXPECT_EQ(colore(celle[3]), 0x008000u);
    EXPECT_EQ(colore(celle[31]), 0x008000u);
    // The left bin purple below the half of its height, white above.
    const TRect m = vp_.Pannelli()->Pnl_Disegno.Area;
    const int x = m.Width() / 2 - 48;
    const int y = m.Top + 8;
    const std::uint32_t sotto = img.pixel(x, y + 90) & 0xFFFFFFu;
    EXPECT_GT((sotto >> 16) & 0xFF, 0x80u); // purple at alpha 127 over white
    EXPECT_LT((sotto >> 8) & 0xFF, 0x90u);
    EXPECT_EQ(img.pixel(x, y + 30) & 0xFFFFFFu, 0xFFFFFFu);
    // The right bin's invalid measurement outlines it in red.
    // (a one-pixel line on the pixels' edge covers two pixels half each).
    const std::uint32_t bordo = img.pixel(m.Width() / 2 + 48 - 20, y + 60) & 0xFFFFFFu;
    EXPECT_EQ(bordo >> 16, 0xFFu);
    EXPECT_EQ((bordo >> 8) & 0xFF, bordo & 0xFF);
    EXPECT_LT(bordo & 0xFF, 0xC0u);
    const std::uint32_t sinistro = img.pixel(x - 20, y + 30) & 0xFFFFFFu;
    EXPECT_EQ(sinistro >> 16, (sinistro >> 8) & 0xFF); // the valid bin's outline is grey
}

} // namespace
} // namespace velkor
