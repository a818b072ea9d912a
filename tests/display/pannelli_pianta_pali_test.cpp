// labels: piledriver excavator
// The excavator bar: its buttons and their states in each state of the
// plant function and the calibration, the trim and plumb texts, nothing
// drawn or registered while the cabin is known or the excavator is not
// enabled, and the bar rendered as the operator sees it.
#include "display/barra_escavatore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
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

class BarraEscavatore : public ::testing::Test {
protected:
    void prepara(std::unique_ptr<Canvas> canvas = std::make_unique<RecordingCanvas>())
    {
        vp_.CambiaDisposizione([&](TDisposizionePannelli& d) {
            d.Info = false;
            d.Escavatore = true;
            d.Top_Escavatore = 100;
        });
        vp_.ImpostaDimensioniClient(1024, 700);
        s_ = std::make_unique<DrawSurface>(vp_, std::move(canvas));
        s_->BmpXVG().resize(1024, 700, 0xFFFFFFFFu);
        s_->InizioFrame();
        d_.Abilitato = true;
        d_.CabinaAssente = true;
        d_.PiantaAbilitata = -1;
    }
    RecordingCanvas& registrato() { return dynamic_cast<RecordingCanvas&>(s_->VG()); }
    TRect pannello() const { return vp_.Pannelli()->Pnl_Escavatore.Area; }
    std::map<std::int32_t, TVKBtn> bottoni() const
    {
        std::map<std::int32_t, TVKBtn> m;
        for (const TVKBtn& b : vp_.BtnsGraf.Copia())
            m[b.Code] = b;
        return m;
    }
    std::vector<std::string> testi()
    {
        std::vector<std::string> v;
        for (const RecordedCall& c : registrato().callsOf("text"))
            v.push_back(c.text);
        return v;
    }
    bool disegna()
    {
        registrato().clear();
        return DisegnaBarraEscavatore(*s_, vp_.BtnsGraf, d_);
    }

    TViewPorta vp_;
    std::unique_ptr<DrawSurface> s_;
    DatiBarraEscavatore d_;
};

TEST_F(BarraEscavatore, ButtonsAndTheirStates)
{
    prepara();
    const TRect p = pannello();
    ASSERT_GT(p.Height(), 0);
    const int k = p.Height() / 2;
    const int r = k - 4;
    const int cy = p.Top + k;
    const auto quadrato = [&](int cx) { return TRect{cx - r, cy - r, cx + r, cy + r}; };
    const int c4101 = p.Left + k;
    const int c4102 = c4101 + r + 4 + k;
    const int c = c4102 + r + 8;
    struct Caso {
        const char* nome;
        int pianta, terra;
        bool fatta;
        double disl;
        std::uint8_t s4102, sTrim;
        std::vector<std::string> testi;
    };
    const Caso casi[] = {
        // Plant off, never calibrated: only the calibration answers; the
        // trim 0 in grey, no plumb height.
        {"fresh", -1, 0, false, 0.0, kBtnNormale, kBtnNascosto, {"0"}},
        // Calibrated and trimmed three times up: the trim and the plumb.
        {"trimmed", -1, 0, true, 0.03, kBtnNormale, kBtnNormale, {"3", "-0.12"}},
        {"trimmed down", -1, 0, true, 0.01, kBtnNormale, kBtnNormale, {"1", "-0.12"}},
        // Plant on: calibration and trims grey and dead, the trim still shown.
        {"plant on", 1, 1, true, 0.03, kBtnNascosto, kBtnNascosto, {"3"}},
    };
    for (const Caso& k2 : casi) {
        SCOPED_TRACE(k2.nome);
        d_.PiantaAbilitata = k2.pianta;
        d_.PosizioneTerra = k2.terra;
        d_.FattaCalibBasePiombo = k2.fatta;
        d_.DislCalibBasePiombo = k2.disl;
        d_.AltezzaPiomboDaTerra = -0.123;
        ASSERT_TRUE(disegna());
        const auto b = bottoni();
        ASSERT_EQ(b.size(), 4u);
        EXPECT_EQ(b.at(4101).Area, quadrato(c4101));
        EXPECT_EQ(b.at(4101).Status, kBtnNormale);
        EXPECT_EQ(b.at(4102).Area, quadrato(c4102));
        EXPECT_EQ(b.at(4102).Status, k2.s4102);
        EXPECT_EQ(b.at(4103).Area, quadrato(c + r));
        EXPECT_EQ(b.at(4104).Area, quadrato(c + 5 * r));
        EXPECT_EQ(b.at(4103).Status, k2.sTrim);
        EXPECT_EQ(b.at(4104).Status, k2.sTrim);
        EXPECT_EQ(testi(), k2.testi);
    }

    // A kind without a plant function: no 4101 (its old area stays dead),
    // the calibration at the left edge.
    d_.PiantaAbilitata = 0;
    d_.PosizioneTerra = 0;
    ASSERT_TRUE(disegna());
    EXPECT_EQ(bottoni().at(4102).Area, quadrato(p.Left + k));
}

// The cabin known again, or the excavator no longer enabled: nothing drawn,
// nothing registered; the map's slot then hides the codes of the frame
// before (NascondiCodici), which the test does as the slot would.
TEST_F(BarraEscavatore, NoBarNoButtons)
{
    prepara();
    d_.CabinaAssente = false;
    EXPECT_FALSE(disegna());
    EXPECT_TRUE(vp_.BtnsGraf.Copia().empty());
    EXPECT_TRUE(registrato().callsOf("ellipse").empty());
    d_.CabinaAssente = true;
    d_.Abilitato = false;
    EXPECT_FALSE(disegna());
    EXPECT_TRUE(vp_.BtnsGraf.Copia().empty());

    d_.Abilitato = true;
    d_.FattaCalibBasePiombo = true;
    ASSERT_TRUE(disegna());
    ASSERT_EQ(bottoni().at(4104).Status, kBtnNormale);
    d_.Abilitato = false;
    ASSERT_FALSE(disegna());
    const std::vector<std::int32_t> codici = CodiciBarraEscavatore();
    NascondiCodici(vp_.BtnsGraf, codici);
    for (const auto& [codice, b] : bottoni()) {
        SCOPED_TRACE(codice);
        EXPECT_EQ(b.Status, kBtnNascosto);
    }
}

TEST_F(BarraEscavatore, RenderedAsTheOperatorSeesIt)
{
    prepara(std::make_unique<AggCanvas>());
    d_.PiantaAbilitata = 1;
    d_.PosizioneTerra = 1;
    d_.FattaCalibBasePiombo = false;
    ASSERT_TRUE(DisegnaBarraEscavatore(*s_, vp_.BtnsGraf, d_));
    EXPECT_TRUE(writePng(s_->BmpXVG(), test::outputDir() / "barra_escavatore_pianta.png"));
    const auto b = bottoni();
    const TRect a1 = b.at(4101).Area;
    const TRect a2 = b.at(4102).Area;
    const int cy = (a1.Top + a1.Bottom) / 2;
    const int r = a1.Width() / 2;
    // The plant switch on: lime ring, green core; the calibration never
    // made: silver with its grey core.
    const ColoriVista& col = vp_.Colori();
    const auto rgb = [](std::uint32_t bgr) {
        return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
    };
    EXPECT_EQ(s_->BmpXVG().pixel(a1.Left + r + r / 4, cy) & 0xFFFFFFu, rgb(col.ColVerdeLime));
    EXPECT_EQ(s_->BmpXVG().pixel(a1.Left + r + 3 * r / 4, cy) & 0xFFFFFFu, rgb(col.ColLimeVerde));
    EXPECT_EQ(s_->BmpXVG().pixel(a2.Left + r + r / 4, cy) & 0xFFFFFFu, rgb(col.ColGrigioArgento));
    EXPECT_EQ(s_->BmpXVG().pixel(a2.Left + r + 3 * r / 4, cy) & 0xFFFFFFu, rgb(col.ColArgentoGrigio));
    // Nothing outside the bar's panel.
    const TRect p = pannello();
    EXPECT_EQ(s_->BmpXVG().pixel(p.Left + 10, p.Top - 2) & 0xFFFFFFu, 0xFFFFFFu);

    // Calibrated, plant off: the trims in red and yellow, the plumb height.
    s_->BmpXVG().resize(1024, 700, 0xFFFFFFFFu);
    d_.PiantaAbilitata = -1;
    d_.PosizioneTerra = 0;
    d_.FattaCalibBasePiombo = true;
    d_.DislCalibBasePiombo = 0.03;
    d_.AltezzaPiomboDaTerra = 0.27;
    ASSERT_TRUE(DisegnaBarraEscavatore(*s_, vp_.BtnsGraf, d_));
    EXPECT_TRUE(writePng(s_->BmpXVG(), test::outputDir() / "barra_escavatore_calibrata.png"));
    const TRect giu = bottoni().at(4103).Area;
    const TRect su = bottoni().at(4104).Area;
    // Inside each plumb bob's body, below (above) its middle.
    EXPECT_EQ(s_->BmpXVG().pixel((giu.Left + giu.Right) / 2, cy + r / 4) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(s_->BmpXVG().pixel((su.Left + su.Right) / 2, cy - r / 4) & 0xFFFFFFu, 0xFFFF00u);
}

} // namespace
} // namespace velkor
