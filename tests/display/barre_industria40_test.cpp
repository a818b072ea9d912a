// labels: devices panels
//
// The Industry 4.0 bars and the automatic bar below the map: the cells'
// grid, the round buttons' places and states, which codes answer a touch in
// every panel state (a hidden panel's flow meter never does), and the bars
// rendered as the operator sees them.
#include "display/barre_industria40.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <optional>
#include <vector>

#include "core/bottoni.h"
#include "core/view_porta.h"
#include "display/agg_canvas.h"
#include "display/draw_surface.h"
#include "display/image_files.h"
#include "display/recording_canvas.h"
#include "support/output_dir.h"

namespace velkor {
namespace {

TEST(BarreIndustria40, CellGridRowsAndColumns)
{
    const TRect area{0, 500, 1000, 660}; // 160 high: two boards
    struct Caso {
        const char* nome;
        int tipo, riga, colonna, righe, colonne;
        std::optional<TRect> r;
    };
    const Caso casi[] = {
        {"first cell", 0, 1, 1, 2, 5, TRect{340, 500, 396, 572}},
        {"second board, last column", 0, 2, 5, 2, 5, TRect{596, 580, 652, 652}},
        {"one board: the whole height", 0, 1, 3, 1, 5, TRect{468, 500, 524, 652}},
        {"tractor box slot 3 is row 1", 1, 3, 1, 2, 5, TRect{340, 500, 396, 572}},
        {"tractor box slot 4 is row 2", 1, 4, 2, 2, 5, TRect{404, 580, 460, 652}},
        {"implement slot on the tractor panel", 1, 1, 1, 2, 5, std::nullopt},
        {"row past the boards", 0, 3, 1, 2, 5, std::nullopt},
        {"column past the values", 0, 1, 6, 2, 5, std::nullopt},
        {"column 0", 0, 1, 0, 2, 5, std::nullopt},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(RettangoloCellaIndustria(area, c.tipo, c.riga, c.colonna, c.righe, c.colonne), c.r);
    }
    // More columns than the panel is wide: the grid starts left of the
    // panel (the half rounded toward zero).
    EXPECT_EQ(RettangoloCellaIndustria(TRect{0, 0, 101, 80}, 0, 1, 1, 1, 3), (TRect{-45, 0, 11, 72}));
}

TEST(BarreIndustria40, RoundButtonsPlacesAndStates)
{
    const TRect dspAuto{0, 400, 1000, 560}; // r 76, centre y 480
    const TRect automatico{0, 560, 1000, 680}; // r 56, centre y 620
    DatiBarraAutomatico d;
    d.Caterpillar.Attivo = true;
    d.Caterpillar.Automatico = 1;
    d.Caterpillar.PremutoSx = true;
    d.Caterpillar.TestoSx = "120";
    d.SeminatriceAttiva = true;
    d.SeminatriceAutomatico = -1;
    d.AutosterzoAttivo = true;
    d.AutosterzoAutomatico = 1;
    const std::vector<BottoneTondo> b = BottoniAutomatico(d, dspAuto, automatico, 80, 72);
    ASSERT_EQ(b.size(), 6u);
    struct Atteso {
        std::int32_t codice;
        double x, y;
        std::uint8_t stato;
        bool pieno;
    };
    const Atteso attesi[] = {
        {6131, 500, 480, kBtnNormale, false}, // a jog is active: not filled
        {6132, 500 - 3 * 76, 480, kBtnNormale, true},
        {6133, 500 + 3 * 76, 480, kBtnNormale, false},
        {6141, 4 + 56, 620, kBtnNormale, false}, // available, off
        {6111, 4 + 3 * 56, 620, kBtnNormale, true}, // k = 2 with the seeder
        {6112, 4 + 5 * 56, 620, kBtnNormale, false},
    };
    for (std::size_t i = 0; i < b.size(); ++i) {
        SCOPED_TRACE(attesi[i].codice);
        EXPECT_EQ(b[i].Codice, attesi[i].codice);
        EXPECT_EQ(b[i].X, attesi[i].x);
        EXPECT_EQ(b[i].Y, attesi[i].y);
        EXPECT_EQ(b[i].Stato, attesi[i].stato);
        EXPECT_EQ(b[i].Pieno, attesi[i].pieno);
    }
    EXPECT_EQ(b[0].Area, (TRect{424, 404, 576, 556}));
    EXPECT_EQ(b[1].Testo, "120");
    EXPECT_EQ(b[3].Direzioni.size(), 4u);
    // The settings picture: its left edge at the position, centred.
    EXPECT_EQ(b[5].Area, (TRect{284, 584, 364, 656}));

    // Without the seeder the autosteer moves to positions 1 and 3; an
    // automatic not available (0) leaves its buttons inert.
    d.SeminatriceAttiva = false;
    d.Caterpillar.Automatico = 0;
    const std::vector<BottoneTondo> c = BottoniAutomatico(d, dspAuto, automatico, 80, 72);
    ASSERT_EQ(c.size(), 5u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(c[static_cast<std::size_t>(i)].Stato, kBtnNascosto);
    EXPECT_EQ(c[3].X, 4 + 56);
    EXPECT_EQ(c[4].Area.Left, 4 + 3 * 56);
}

// A 1024 x 768 window with the bars below the map.
class Barre : public ::testing::Test {
protected:
    void prepara(std::unique_ptr<Canvas> canvas, bool industria, bool dspAuto)
    {
        vp_.CambiaDisposizione([&](TDisposizionePannelli& d) {
            d.Info = false;
            d.IndTool = industria;
            d.IndTractor = industria;
            d.Top_IndTool = 160;
            d.Top_IndTractor = 80;
            d.DspAuto = dspAuto;
            d.Automatico = true;
        });
        vp_.ImpostaDimensioniClient(1024, 768);
        s_ = std::make_unique<DrawSurface>(vp_, std::move(canvas));
        s_->BmpXVG().resize(1024, 768, 0xFFFFFFFFu);
        s_->InizioFrame();
    }
    static DatiBarraIndustria schede()
    {
        // Two implement boards with 3 and 5 values, a tractor box with 1;
        // the flow meter on board 1, column 2.
        DatiBarraIndustria d;
        d.Attivo = true;
        d.Colonne = 5;
        d.RigheAttrezzo = 2;
        d.RigheTrattore = 1;
        d.Celle = {
            {1, 1, 0x00FF00, "12.5", "V", 0},   {1, 2, 0x00FFFF, "340", "L", kCodiceFlussometro},
            {1, 3, 0x0000FF, "ON", "P", 0},     {2, 5, 0xC0C0C0, "3", "Cnt", 0},
            {3, 1, 0x00A5FF, "2.0", "Incl", 0},
        };
        return d;
    }

    TViewPorta vp_;
    std::unique_ptr<DrawSurface> s_;
};

TEST_F(Barre, OnlyAShownPanelsFlowMeterAnswers)
{
    // Shown: the flow meter's cell answers a touch, inert cells register
    // nothing.
    prepara(std::make_unique<RecordingCanvas>(), true, false);
    TButtons set;
    const DatiBarraIndustria d = schede();
    ASSERT_TRUE(DisegnaBarreIndustria(*s_, set, d));
    const TRect pannello = vp_.Pannelli()->Pnl_IndTool.Area;
    const auto cella = RettangoloCellaIndustria(pannello, 0, 1, 2, 2, 5);
    ASSERT_TRUE(cella);
    EXPECT_EQ(set.Count(), 1);
    EXPECT_EQ(set.ClickButtonByArea(cella->Left + 5, cella->Top + 5, true), 0);
    EXPECT_EQ(set.LastPressed.load(), kCodiceFlussometro);
    set.Clear();

    // The row following takes the implement panel's place: the flow meter
    // is parked (no area, hidden) and the jog drawn where it was answers.
    prepara(std::make_unique<RecordingCanvas>(), false, true);
    EXPECT_FALSE(DisegnaBarreIndustria(*s_, set, d));
    const TVKBtn flusso = set.Copia()[0];
    EXPECT_EQ(flusso.Status, kBtnNascosto);
    EXPECT_EQ(flusso.Area, TRect{});
    DatiBarraAutomatico a;
    a.Automatico40.Attivo = true;
    a.Automatico40.Automatico = -1;
    ASSERT_TRUE(DisegnaBarraAutomatico(*s_, set, nullptr, a));
    for (const BottoneTondo& b :
         BottoniAutomatico(a, vp_.Pannelli()->Pnl_DspAuto.Area, vp_.Pannelli()->Pnl_Automatico.Area)) {
        SCOPED_TRACE(b.Codice);
        set.LastPressed = 0;
        EXPECT_GE(set.ClickButtonByArea(static_cast<int>(b.X), static_cast<int>(b.Y), true), 0);
        EXPECT_EQ(set.LastPressed.load(), b.Codice);
    }
    set.LastPressed = 0;
    EXPECT_EQ(set.ClickButtonByArea(cella->Left + 5, cella->Top + 5, true), -1);

    // No Industry 4.0 thread: nothing shown and nothing answers.
    prepara(std::make_unique<RecordingCanvas>(), true, false);
    DatiBarraIndustria spento = d;
    spento.Attivo = false;
    EXPECT_FALSE(DisegnaBarreIndustria(*s_, set, spento));
    EXPECT_EQ(set.Copia()[0].Status, kBtnNascosto);
}

TEST_F(Barre, AutomaticButtonsOfADeviceThatStopsAreParked)
{
    prepara(std::make_unique<RecordingCanvas>(), false, true);
    TButtons set;
    DatiBarraAutomatico a;
    a.Caterpillar.Attivo = true;
    a.Caterpillar.Automatico = 1;
    a.AutosterzoAttivo = true;
    a.AutosterzoAutomatico = -1;
    ASSERT_TRUE(DisegnaBarraAutomatico(*s_, set, nullptr, a));
    const auto stato = [&](std::int32_t codice) {
        const int i = set.FindBtnIndexByCode(codice);
        return i < 0 ? std::uint8_t{99} : set.Copia()[static_cast<std::size_t>(i)].Status;
    };
    for (const std::int32_t c : {6131, 6132, 6133, 6111, 6112})
        EXPECT_EQ(stato(c), kBtnNormale) << c;
    for (const std::int32_t c : {6141, 6151, 6152, 6153})
        EXPECT_EQ(stato(c), kBtnNascosto) << c;
    // The autosteer not available (0) and the crawler stopped: nothing
    // answers.
    a.Caterpillar.Attivo = false;
    a.AutosterzoAutomatico = 0;
    EXPECT_FALSE(DisegnaBarraAutomatico(*s_, set, nullptr, a));
    for (const std::int32_t c : CodiciBarraAutomatico())
        EXPECT_EQ(stato(c), kBtnNascosto) << c;
}

TEST_F(Barre, RenderedAsTheOperatorSeesThem)
{
    prepara(std::make_unique<AggCanvas>(), true, true);
    TButtons set;
    ASSERT_TRUE(DisegnaBarreIndustria(*s_, set, schede()));
    DatiBarraAutomatico a;
    a.Automatico40.Attivo = true;
    a.Automatico40.Automatico = 1;
    a.Automatico40.PremutoDx = true;
    a.Automatico40.TestoDx = "200";
    a.SeminatriceAttiva = true;
    a.SeminatriceAutomatico = 1;
    a.AutosterzoAttivo = true;
    a.AutosterzoAutomatico = 1;
    ASSERT_TRUE(DisegnaBarraAutomatico(*s_, set, nullptr, a));
    EXPECT_TRUE(writePng(s_->BmpXVG(), test::outputDir() / "barre_industria40.png"));

    const Image32& img = s_->BmpXVG();
    const auto colore = [&](int x, int y) { return img.pixel(x, y) & 0xFFFFFFu; };
    // Cells in their colours (sampled inside, left of the texts).
    const auto v = RettangoloCellaIndustria(vp_.Pannelli()->Pnl_IndTool.Area, 0, 1, 1, 2, 5);
    const auto incl = RettangoloCellaIndustria(vp_.Pannelli()->Pnl_IndTractor.Area, 1, 3, 1, 1, 5);
    ASSERT_TRUE(v && incl);
    EXPECT_EQ(colore(v->Left + 3, v->Bottom - 12), 0x00FF00u);
    EXPECT_EQ(colore(incl->Left + 3, incl->Bottom - 12), 0xFFA500u);
    // The right jog filled orange-red, the engaged autosteer green (both at
    // alpha 200 over white), the left jog empty.
    const std::vector<BottoneTondo> b =
        BottoniAutomatico(a, vp_.Pannelli()->Pnl_DspAuto.Area, vp_.Pannelli()->Pnl_Automatico.Area);
    ASSERT_EQ(b.size(), 6u);
    const auto dentro = [&](const BottoneTondo& t) {
        return colore(static_cast<int>(t.X), static_cast<int>(t.Y + t.R * 0.8));
    };
    const std::uint32_t dx = dentro(b[2]);
    EXPECT_EQ(dx >> 16, 0xFFu);
    EXPECT_LT((dx >> 8) & 0xFF, 0xA0u);
    EXPECT_EQ(dentro(b[1]), 0xFFFFFFu);
    const std::uint32_t volante = dentro(b[4]);
    EXPECT_EQ((volante >> 8) & 0xFF, 0xFFu);
    EXPECT_LT(volante >> 16, 0xA0u);
}

} // namespace
} // namespace velkor
