// labels: devices
//
// The sections and dosing bar: the roof pictogram of each section cell, the
// cells and keys it registers (sections, nozzle dots, the dosing keys and
// when they hide), nothing while the controller is stopped or has no
// sections, and the bar rendered as an operator sees it.
#include "display/barra_sezioni.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <vector>

#include "core/bottoni.h"
#include "core/view_porta.h"
#include "display/agg_canvas.h"
#include "display/draw_surface.h"
#include "display/image_files.h"
#include "display/immagini.h"
#include "display/recording_canvas.h"
#include "support/output_dir.h"

namespace velkor {
namespace {

TEST(BarraSezioni, RoofOfEachSection)
{
    struct Caso {
        int N, n;
        TettoSezione tetto;
    };
    const Caso casi[] = {
        {5, 1, {16, 8, -1}}, {5, 2, {8, 0, -1}}, {5, 3, {0, 0, 0}}, {5, 4, {0, 8, 1}}, {5, 5, {8, 16, 1}},
        {1, 1, {0, 0, 0}},   {2, 1, {16, 0, 0}}, {2, 2, {0, 16, 1}}, {0, 1, {0, 0, 1}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(testing::Message() << c.N << "/" << c.n);
        const TettoSezione t = TettoDisSez(c.N, c.n);
        EXPECT_EQ(t.SxT, c.tetto.SxT);
        EXPECT_EQ(t.DxT, c.tetto.DxT);
        EXPECT_EQ(t.Lato, c.tetto.Lato);
    }
    EXPECT_EQ(LarghezzaCellaSezione(600, 5), 80);
    EXPECT_EQ(LarghezzaCellaSezione(600, 10), 60);
    EXPECT_EQ(LarghezzaCellaSezione(600, 0), 80);
}

// A sections panel 600 pixels wide unless said (no information column),
// one or two rows high.
class Barra : public ::testing::Test {
protected:
    void prepara(bool dosaggio, std::unique_ptr<Canvas> canvas = std::make_unique<RecordingCanvas>(), int larghezza = 600)
    {
        vp_.CambiaDisposizione([&](TDisposizionePannelli& d) {
            d.Info = false;
            d.Sezioni = true;
            d.Top_Sezioni = dosaggio ? 160 : 80;
        });
        vp_.ImpostaDimensioniClient(larghezza, 700);
        s_ = std::make_unique<DrawSurface>(vp_, std::move(canvas));
        s_->BmpXVG().resize(larghezza, 700, 0xFFFFFFFFu);
        s_->InizioFrame();
        dati_.ThreadAttivo = true;
        dati_.SezioneAperta = [this](int n) { return aperte_.count(n) > 0; };
    }
    RecordingCanvas& registrato() { return dynamic_cast<RecordingCanvas&>(s_->VG()); }
    TRect pannello() const { return vp_.Pannelli()->Pnl_Sezioni.Area; }
    std::map<std::int32_t, TVKBtn> bottoni() const
    {
        std::map<std::int32_t, TVKBtn> m;
        for (const TVKBtn& b : vp_.BtnsGraf.Copia())
            m[b.Code] = b;
        return m;
    }

    TViewPorta vp_;
    std::unique_ptr<DrawSurface> s_;
    DatiBarraSezioni dati_;
    std::set<int> aperte_;
};

TEST_F(Barra, FiveSectionCellsAndTheirRoofs)
{
    prepara(false);
    dati_.Valori.SezioniTotali = 5;
    ASSERT_TRUE(DisegnaBarraSezioni(*s_, vp_.BtnsGraf, nullptr, dati_));
    const TRect pan = pannello();
    const int y = pan.Top + (pan.Height() - 72) / 2;
    const auto b = bottoni();
    for (int i = 1; i <= 5; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(b.count(2100 + i));
        const TVKBtn& c = b.at(2100 + i);
        EXPECT_EQ(c.Area, (TRect{pan.Left + 100 + 80 * (i - 1), y, pan.Left + 180 + 80 * (i - 1), y + 72}));
        EXPECT_EQ(c.Status, kBtnNormale);
    }
    EXPECT_FALSE(b.count(2106));
    EXPECT_FALSE(b.count(2601));
    // The top edges: the first line of each pictogram.
    std::vector<RecordedCall> linee = registrato().callsOf("line");
    ASSERT_EQ(linee.size(), 5u * 7u);
    const double attese[5][2] = {{37, 29}, {29, 21}, {21, 21}, {21, 29}, {29, 37}};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const RecordedCall& l = linee[static_cast<std::size_t>(7 * i)];
        EXPECT_EQ(l.args[0], pan.Left + 100 + 80 * i + 1);
        EXPECT_EQ(l.args[1], y + attese[i][0]);
        EXPECT_EQ(l.args[3], y + attese[i][1]);
    }
    // Fewer sections next frame: the cells that went do not answer.
    dati_.Valori.SezioniTotali = 3;
    ASSERT_TRUE(DisegnaBarraSezioni(*s_, vp_.BtnsGraf, nullptr, dati_));
    EXPECT_EQ(bottoni().at(2104).Status, kBtnNascosto);
    EXPECT_EQ(bottoni().at(2103).Status, kBtnNormale);
}

TEST_F(Barra, NozzleDotsSwitchOneSectionEach)
{
    prepara(false);
    dati_.Valori.ModUgelli = true;
    dati_.Valori.NumeroUgelli = 4;
    dati_.Valori.DosTipoNodo = 3;
    ASSERT_TRUE(DisegnaBarraSezioni(*s_, vp_.BtnsGraf, nullptr, dati_));
    const TRect pan = pannello();
    const int top = pan.Top + (pan.Height() - 72) / 2 + 8;
    const int x2 = pan.Left + (pan.Width() - 4 * 80) / 2 + 80;
    for (int j = 1; j <= 3; ++j) {
        SCOPED_TRACE(j);
        const int k = 3 + j; // the second cell's sections are 4, 5, 6
        const int cy = top + 18 * j;
        EXPECT_EQ(vp_.BtnsGraf.FindBtnCodeByArea(x2 + 40, cy), 2100 + k);
    }
    EXPECT_EQ(bottoni().size(), 12u);
}

TEST_F(Barra, DosingKeysAndWhenTheProportionalOnesHide)
{
    prepara(true);
    dati_.Valori.ModDosaggio = true;
    dati_.Valori.SezioniTotali = 4;
    dati_.Valori.VolumeIdeale = 200;
    dati_.Valori.VolumeReale = 187.25;
    dati_.Speed = 7.06;
    ASSERT_TRUE(DisegnaBarraSezioni(*s_, vp_.BtnsGraf, nullptr, dati_));
    auto b = bottoni();
    const TRect pan = pannello();
    const int x0 = pan.Left + (pan.Width() - 8 * 80) / 2;
    EXPECT_EQ(b.at(2604).Area.Left, x0 + 7 * 80);
    EXPECT_EQ(b.at(2601).Area.Left, x0 + 4 * 80);
    EXPECT_EQ(b.at(2601).Status, kBtnNormale);
    EXPECT_FALSE(b.count(2602));
    EXPECT_FALSE(b.count(2603));
    // The cells stand in the second row.
    EXPECT_EQ(b.at(2101).Area.Top, pan.Top + (pan.Height() - 144) / 2 + 72);
    std::vector<std::string> testi;
    for (const RecordedCall& c : registrato().callsOf("text"))
        testi.push_back(c.text);
    for (const char* t : {"7.1", "km/h", "200.0", "187.2", "lt/ha", "lt/min"})
        EXPECT_NE(std::find(testi.begin(), testi.end(), t), testi.end()) << t;

    // The first valve's box reports open: its key answers; the test of the
    // proportional valves shows both; then neither again.
    dati_.Valori.Pro1BoxAperta = true;
    ASSERT_TRUE(DisegnaBarraSezioni(*s_, vp_.BtnsGraf, nullptr, dati_));
    b = bottoni();
    EXPECT_EQ(b.at(2602).Status, kBtnNormale);
    EXPECT_FALSE(b.count(2603));
    dati_.Valori.Pro1BoxAperta = false;
    dati_.Valori.DosTestProporz = true;
    ASSERT_TRUE(DisegnaBarraSezioni(*s_, vp_.BtnsGraf, nullptr, dati_));
    EXPECT_EQ(bottoni().at(2603).Status, kBtnNormale);
    dati_.Valori.DosTestProporz = false;
    ASSERT_TRUE(DisegnaBarraSezioni(*s_, vp_.BtnsGraf, nullptr, dati_));
    EXPECT_EQ(bottoni().at(2602).Status, kBtnNascosto);
    EXPECT_EQ(bottoni().at(2603).Status, kBtnNascosto);
    EXPECT_FALSE(StatoAccettaTocco(bottoni().at(2603).Status));
}

TEST_F(Barra, StoppedOrWithoutSectionsDrawsAndDividesByNothing)
{
    prepara(false);
    dati_.ThreadAttivo = false;
    dati_.Valori.SezioniTotali = 5;
    EXPECT_FALSE(DisegnaBarraSezioni(*s_, vp_.BtnsGraf, nullptr, dati_));
    EXPECT_TRUE(vp_.BtnsGraf.Copia().empty());
    EXPECT_TRUE(registrato().callsOf("line").empty());
    dati_.ThreadAttivo = true;
    dati_.Valori.SezioniTotali = 0;
    for (const bool ugelli : {false, true}) {
        dati_.Valori.ModUgelli = ugelli;
        dati_.Valori.NumeroUgelli = 0;
        dati_.Valori.DosTipoNodo = 0;
        EXPECT_TRUE(DisegnaBarraSezioni(*s_, vp_.BtnsGraf, nullptr, dati_));
    }
    EXPECT_TRUE(vp_.BtnsGraf.Copia().empty());
    EXPECT_TRUE(registrato().callsOf("roundedRect").empty());
}

TEST_F(Barra, RenderedAsTheOperatorSeesIt)
{
    const auto img = CreaTutteBmp(std::filesystem::path(VELKOR_SOURCE_DIR) / "data" / "Images", std::nullopt);
    ASSERT_EQ(img->Bmp_Device.size(), 6u);
    prepara(true, std::make_unique<AggCanvas>(), 1024);
    dati_.Valori.ModDosaggio = true;
    dati_.Valori.SezioniTotali = 7;
    dati_.Valori.VolumeIdeale = 200;
    dati_.Valori.VolumeReale = 187.3;
    dati_.Valori.PortataIdeale = 24.5;
    dati_.Valori.PortataReale = 23.9;
    dati_.Valori.GeneralePrgAperta = true;
    dati_.Speed = 7.1;
    aperte_ = {2, 3, 4, 5};
    ASSERT_TRUE(DisegnaBarraSezioni(*s_, vp_.BtnsGraf, img.get(), dati_));
    EXPECT_TRUE(writePng(s_->BmpXVG(), test::outputDir() / "barra_sezioni.png"));
    // A green cell and a pink one where they should be.
    const TRect c2 = bottoni().at(2102).Area;
    const TRect c1 = bottoni().at(2101).Area;
    EXPECT_EQ(s_->BmpXVG().pixel(c2.Left + 8, c2.Top + 60) & 0xFFFFFFu, 0x9AFF99u);
    EXPECT_EQ(s_->BmpXVG().pixel(c1.Left + 8, c1.Top + 60) & 0xFFFFFFu, 0xFFCACCu);
}

} // namespace
} // namespace velkor
