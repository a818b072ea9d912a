// labels: piledriver excavator
// The pile driver's panels and the excavator bar.
// Distance panel: its lines, opacity, text heights and the meter's lines;
// no panel beyond the row and pile spacing; its button over the texts.
// Control panel: the grid's rows and columns for the functions present,
// the inversions, the direction pictures, the automatic buttons' cells and
// the orange fill of an automatic that is on.
// Excavator bar: its buttons and their states in each state of the plant
// function and the calibration, the trim and plumb texts, nothing drawn or
// registered while the cabin is known or the excavator is not enabled, and
// the bar rendered as the operator sees it.
#include "display/barra_escavatore.h"
#include "display/pannelli_pianta_pali.h"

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
#include "display/immagini.h"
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

// ------------------------------------------------------------ pile panels

TEST(PannelliPiantaPali, DistanceLinesOpacityAndHeights)
{
    struct Caso {
        const char* nome;
        DatiDistanzePiantaPali d;
        std::vector<std::string> valori;
        int opacita;
    };
    const Caso casi[] = {
        {"near", {.Edizione = true, .X = 0.2, .Y = -0.1}, {"0.20", "0.10"}, 240},
        {"half a metre", {.Edizione = true, .X = 0.5, .Y = 0.0}, {"0.50", "0.00"}, 120},
        {"beyond the spacing", {.Edizione = true, .X = 0.0, .Y = 3.1, .DistFile = 2.0, .DistPali = 3.0}, {}, 120},
        {"not F or H", {.Edizione = false, .X = 0.2}, {}, 240},
        {"meter, valid",
         {.Edizione = true, .X = 0.2, .Y = 0.1, .Z = -0.04, .Distanziometro = true, .Distanza = 1.234, .DistOK = true},
         {"0.20", "0.10", "-0.04", "1.23"},
         240},
        {"meter, refused",
         {.Edizione = true, .X = 0.2, .Y = 0.1, .Z = 0.05, .Distanziometro = true, .Distanza = 0.0, .DistOK = false},
         {"0.20", "0.10", "0.05", "0.00 R"},
         240},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        const auto righe = RigheDistanzePiantaPali(c.d);
        std::vector<std::string> valori;
        for (const RigaDistanza& r : righe)
            valori.push_back(r.Valore);
        EXPECT_EQ(valori, c.valori);
        EXPECT_EQ(OpacitaDistanze(c.d.X, c.d.Y), c.opacita);
        if (righe.size() == 4) {
            EXPECT_EQ(righe[2].Lettera, "H");
            EXPECT_EQ(righe[3].Lettera, "D");
            EXPECT_EQ(righe[3].Rossa, !c.d.DistOK);
        }
    }
    EXPECT_EQ(AltezzaTestoDistanze(2, true), 240);
    EXPECT_EQ(AltezzaTestoDistanze(4, true), 144);
    EXPECT_EQ(AltezzaTestoDistanze(2, false), 96);
    EXPECT_EQ(AltezzaTestoDistanze(4, false), 96);
}

class PannelliPali : public ::testing::Test {
protected:
    void prepara(std::unique_ptr<Canvas> canvas = std::make_unique<RecordingCanvas>())
    {
        vp_.CambiaDisposizione([&](TDisposizionePannelli& d) { d.Info = false; });
        vp_.ImpostaDimensioniClient(1024, 700);
        s_ = std::make_unique<DrawSurface>(vp_, std::move(canvas));
        s_->BmpXVG().resize(1024, 700, 0xFFFFFFFFu);
        s_->InizioFrame();
    }
    RecordingCanvas& registrato() { return dynamic_cast<RecordingCanvas&>(s_->VG()); }
    std::map<std::int32_t, TVKBtn> bottoni() const
    {
        std::map<std::int32_t, TVKBtn> m;
        for (const TVKBtn& b : set_->Copia())
            m[b.Code] = b;
        return m;
    }
    TViewPorta vp_;
    std::unique_ptr<DrawSurface> s_;
    std::unique_ptr<TButtons> set_ = std::make_unique<TButtons>();
};

// Large texts: 240 px for two lines, 144 px for four; the button covers the
// texts down to the panel's bottom; no panel, no button.
TEST_F(PannelliPali, DistancePanelTextAndButton)
{
    prepara();
    const TRect p = vp_.Pannelli()->Pnl_DisParz.Area;
    for (const bool metro : {false, true}) {
        SCOPED_TRACE(metro);
        set_ = std::make_unique<TButtons>();
        registrato().clear();
        DatiDistanzePiantaPali d{.Edizione = true, .X = 0.2, .Y = 0.1, .ScritteGrandi = true, .Distanziometro = metro};
        ASSERT_TRUE(DisegnaDistanzePiantaPali(*s_, *set_, d));
        const auto fonts = registrato().callsOf("font");
        ASSERT_FALSE(fonts.empty());
        const int H = metro ? 144 : 240;
        EXPECT_EQ(fonts.front().args[0], H);
        const int u = H / 24;
        const int n = metro ? 4 : 2;
        const TVKBtn b = bottoni().at(5101);
        EXPECT_EQ(b.Area.Left, p.Left + 24 * u);
        EXPECT_EQ(b.Area.Top, std::max(p.Top, p.Bottom - 8 * u - n * H));
        EXPECT_EQ(b.Area.Bottom, p.Bottom);
        EXPECT_GT(b.Area.Right, b.Area.Left);
        // Near the target: full opacity (fill three quarters of it).
        const auto testi = registrato().callsOf("text");
        ASSERT_FALSE(testi.empty());
        EXPECT_EQ(testi.front().state.fillColour.a, 180);
    }
    set_ = std::make_unique<TButtons>();
    DatiDistanzePiantaPali lontano{.Edizione = true, .X = 0.0, .Y = 3.1};
    EXPECT_FALSE(DisegnaDistanzePiantaPali(*s_, *set_, lontano));
    EXPECT_TRUE(set_->Copia().empty());
}

ElementoPannello trova(const std::vector<ElementoPannello>& v, int riga, int colonna)
{
    for (const ElementoPannello& e : v)
        if (e.Riga == riga && e.Colonna == colonna)
            return e;
    ADD_FAILURE() << "no element at " << riga << "," << colonna;
    return {};
}

TEST(PannelliPiantaPali, ControlPanelGrid)
{
    using T = ElementoPannello::Tipo;
    const CanalePannello fermo{true, 0, 0};
    const CanalePannello mosso{true, 600, 0};
    {
        // Height and piston only: height in row 1, piston in row 2.
        DatiAutomaticoPiantaPali d;
        d.AltSxUp = d.AltDxUp = fermo;
        d.PisGo = mosso;
        const auto v = LayoutAutomaticoPiantaPali(d);
        EXPECT_EQ(trova(v, 1, 1).Codice, 5204);
        EXPECT_EQ(trova(v, 2, 1).Codice, 5203);
        EXPECT_EQ(trova(v, 2, 2).T, T::UpDn);
        EXPECT_TRUE(trova(v, 2, 2).Giu.Attivo()); // go below
        EXPECT_FALSE(trova(v, 2, 2).Su.Assegnato);
        for (const ElementoPannello& e : v)
            EXPECT_LE(e.Riga, 2);
    }
    {
        // A hammer without sensors: its indicators in column 1; with one,
        // the lamps first.
        DatiAutomaticoPiantaPali d;
        d.MrtlGo = mosso;
        d.MrtlRt = fermo;
        auto v = LayoutAutomaticoPiantaPali(d);
        ASSERT_EQ(v.size(), 1u);
        EXPECT_EQ(trova(v, 1, 1).T, T::UpDn);
        EXPECT_TRUE(trova(v, 1, 1).Giu.Attivo());
        d.SensorMrtlEnd = true;
        d.MartelloFineCorsa = true;
        d.InvertiMrtlGR = true; // go shown above
        v = LayoutAutomaticoPiantaPali(d);
        EXPECT_EQ(trova(v, 1, 1).T, T::Sensore);
        EXPECT_TRUE(trova(v, 1, 1).SensoreGiu);
        EXPECT_TRUE(trova(v, 1, 2).Su.Attivo());
    }
    {
        // The piston's inversion counts only for a double-acting piston.
        DatiAutomaticoPiantaPali d;
        d.PisGo = mosso;
        d.InvertiPisGR = true;
        EXPECT_TRUE(trova(LayoutAutomaticoPiantaPali(d), 1, 2).Giu.Attivo());
        d.PisRt = fermo;
        EXPECT_TRUE(trova(LayoutAutomaticoPiantaPali(d), 1, 2).Su.Attivo());
    }
    {
        // Position and inclination pictures: even at rest, odd when moving;
        // a left-right channel drives both; the inversion swaps the sides.
        DatiAutomaticoPiantaPali d;
        d.PosSxDx = mosso;
        d.PosUp = fermo;
        d.InclDn = mosso;
        d.AutomaticoIncl = true;
        auto v = LayoutAutomaticoPiantaPali(d);
        EXPECT_EQ(trova(v, 1, 1).Codice, 5202);
        EXPECT_TRUE(trova(v, 1, 1).Acceso);
        EXPECT_EQ(trova(v, 1, 5).Immagine, 15);
        EXPECT_EQ(trova(v, 2, 1).Codice, 5201);
        EXPECT_EQ(trova(v, 2, 2).Immagine, 1);
        EXPECT_EQ(trova(v, 2, 3).Immagine, 3);
        EXPECT_EQ(trova(v, 2, 4).Immagine, 4);
        d.PosSxDx = {};
        d.PosSx = mosso;
        d.InvertiPosDX = true;
        v = LayoutAutomaticoPiantaPali(d);
        EXPECT_EQ(trova(v, 2, 3).Immagine, 3); // the left channel on the right
        for (const ElementoPannello& e : v)
            EXPECT_FALSE(e.Riga == 2 && e.Colonna == 2) << "no picture without a channel";
    }
}

// The automatic buttons' cells at the bottom-right of the map; an
// automatic that is on is filled orange; a panel not drawn registers
// nothing.
TEST_F(PannelliPali, ControlPanelButtonsAndPicture)
{
    prepara(std::make_unique<AggCanvas>());
    const auto img = CreaTutteBmp(std::filesystem::path(VELKOR_SOURCE_DIR) / "data" / "Images", std::nullopt);
    DatiAutomaticoPiantaPali d;
    d.ThreadAttivo = true;
    d.AltSxUp = d.AltSxDn = d.AltDxUp = d.AltDxDn = {true, 0, 0};
    d.AltDxUp.Valore = 400;
    d.PisGo = {true, 0, 0};
    d.PisRt = {true, 0, 0};
    d.SensorPstn = true;
    d.PistoneRientro = true;
    d.PosSxDx = {true, -300, 0};
    d.AutomaticoAlt = true;
    ASSERT_TRUE(DisegnaAutomaticoPiantaPali(*s_, *set_, img.get(), d));
    EXPECT_TRUE(writePng(s_->BmpXVG(), test::outputDir() / "pannello_pianta_pali.png"));
    const TRect mappa = vp_.Pannelli()->Pnl_Disegno.Area;
    const auto b = bottoni();
    EXPECT_EQ(b.at(5204).Area, CellaPannello(mappa, 1, 1));
    EXPECT_EQ(b.at(5203).Area, CellaPannello(mappa, 2, 1));
    EXPECT_EQ(b.at(5201).Area, CellaPannello(mappa, 3, 1));
    EXPECT_EQ(b.at(5204).Status, kBtnNormale);
    EXPECT_FALSE(b.count(5202));
    EXPECT_EQ(CellaPannello(mappa, 1, 1), (TRect{mappa.Right - 110, mappa.Bottom - 100, mappa.Right - 10, mappa.Bottom}));
    // The height automatic is on: orange (over white, alpha 200) inside its
    // circle, away from the arrows; the piston's is off: white.
    const TRect h = b.at(5204).Area;
    const std::uint32_t dentro = s_->BmpXVG().pixel(h.Left + 50 - 30, h.Top + 50) & 0xFFFFFFu;
    EXPECT_EQ(dentro >> 16, 0xFFu);
    EXPECT_NEAR(static_cast<int>((dentro >> 8) & 0xFF), 0x5F + (255 - 0x5F) * 55 / 255, 3);
    const TRect pis = b.at(5203).Area;
    EXPECT_EQ(s_->BmpXVG().pixel(pis.Left + 50 - 30, pis.Top + 50) & 0xFFFFFFu, 0xFFFFFFu);

    // The controller stops: no panel, nothing registered by it.
    set_ = std::make_unique<TButtons>();
    d.ThreadAttivo = false;
    EXPECT_FALSE(DisegnaAutomaticoPiantaPali(*s_, *set_, img.get(), d));
    EXPECT_TRUE(set_->Copia().empty());
}

TEST_F(PannelliPali, DistancePanelRendered)
{
    prepara(std::make_unique<AggCanvas>());
    DatiDistanzePiantaPali d{.Edizione = true, .X = 0.2, .Y = -0.1, .Z = 0.03, .Distanziometro = true,
                             .Distanza = 1.5, .DistOK = false, .Seno = 1.0};
    ASSERT_TRUE(DisegnaDistanzePiantaPali(*s_, *set_, d));
    EXPECT_TRUE(writePng(s_->BmpXVG(), test::outputDir() / "distanze_pianta_pali.png"));
    // Something dark was drawn inside the button, nothing outside the panel.
    const TRect b = bottoni().at(5101).Area;
    bool scuro = false;
    for (int y = b.Top; y < b.Bottom && !scuro; y += 2)
        for (int x = b.Left; x < b.Right && !scuro; x += 2)
            scuro = (s_->BmpXVG().pixel(x, y) & 0xFFu) < 0x80u;
    EXPECT_TRUE(scuro);
}

} // namespace
} // namespace velkor
