// labels: panels
//
// The bottom button bar and the offset panel: the grid, the cells each page
// and job state registers (code, rectangle, state), hidden cells that take
// no touch, the page switch that hides the cells left behind, and rendered
// pictures of the bars and the open offset panel.

#include "display/pulsanti.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "display/agg_canvas.h"
#include "display/image_files.h"
#include "display/recording_canvas.h"
#include "support/output_dir.h"

using namespace velkor;

namespace {

struct Bar : ::testing::Test {
    Bar()
    {
        vp.ImpostaDimensioniClient(1024, 768);
        auto canvas = std::make_unique<RecordingCanvas>();
        rec = canvas.get();
        s = std::make_unique<DrawSurface>(vp, std::move(canvas));
        s->BmpXVG().resize(1024, 768);
        s->InizioFrame();
    }
    TViewPorta vp;
    RecordingCanvas* rec = nullptr;
    std::unique_ptr<DrawSurface> s;
};

std::optional<TVKBtn> trova(const TButtons& set, int codice)
{
    for (const TVKBtn& b : set.Copia())
        if (b.Code == codice)
            return b;
    return std::nullopt;
}

// (code, state, picture) of the cells in column order.
struct Atteso {
    int codice;
    int stato;
    int immagine;
};

void confronta(const std::vector<CellaBarra>& celle, const std::vector<Atteso>& attese, const std::string& caso)
{
    ASSERT_EQ(celle.size(), attese.size()) << caso;
    for (std::size_t i = 0; i < celle.size(); ++i) {
        EXPECT_EQ(celle[i].Codice, attese[i].codice) << caso << " cell " << i;
        EXPECT_EQ(celle[i].Stato, attese[i].stato) << caso << " code " << celle[i].Codice;
        EXPECT_EQ(celle[i].Immagine, attese[i].immagine) << caso << " code " << celle[i].Codice;
    }
}

StatoBarra lavoro(int modo, int fase, int subFase = 0)
{
    StatoBarra st;
    st.Lavoro = true;
    st.Modalita = modo;
    st.Fase = fase;
    st.SubFase = subFase;
    return st;
}

} // namespace

TEST(Griglia, A685By90PanelGivesEightCellsOf80)
{
    const TRect p{0, 0, 685, 90};
    for (int c = 1; c <= 8; ++c)
        EXPECT_EQ(CellaGriglia(p, 8, 1, c, 1), (TRect{5 + 85 * (c - 1), 5, 85 * c, 85})) << c;
    // Two rows of the same panel, moved.
    EXPECT_EQ(CellaGriglia(TRect{100, 200, 785, 290}, 8, 2, 2, 2), (TRect{190, 247, 270, 284}));
}

TEST(CelleBarra, PagesModesAndJobStates)
{
    const struct {
        const char* caso;
        StatoBarra st;
        std::vector<Atteso> celle;
    } casi[] = {
        {"map without a job", StatoBarra{},
         {{100, 2, 0}, {102, 2, 2}, {101, 2, 1}, {204, 0, 6}, {202, 0, 5}, {201, 0, 4}, {203, 0, 8}, {103, 2, 3}}},
        {"straight AB waiting for A", lavoro(1, 0),
         {{100, 2, 0}, {102, 2, 2}, {101, 2, 1}, {204, 1, 6}, {202, 1, 5}, {201, 2, 4}, {203, 2, 8}, {103, 2, 3}}},
        {"straight AB working, free", lavoro(1, 2, 1),
         {{100, 2, 0}, {102, 2, 2}, {101, 2, 1}, {204, 2, 6}, {202, 1, 5}, {201, 2, 4}, {203, 2, 8}, {103, 2, 3}}},
        {"curved AB", lavoro(2, 2, 1),
         {{100, 2, 0}, {102, 2, 2}, {101, 2, 1}, {204, 0, 6}, {202, 1, 5}, {201, 2, 4}, {203, 2, 8}, {103, 2, 3}}},
        {"contour phase 3 free", lavoro(3, 3, 1),
         {{100, 2, 0}, {102, 2, 2}, {101, 2, 1}, {204, 2, 6}, {202, 1, 5}, {201, 2, 4}, {203, 2, 8}, {103, 2, 3}}},
    };
    for (const auto& c : casi)
        confronta(CelleBarra(c.st), c.celle, c.caso);

    // Hooked, paused, a pass done: the hook cell shows the hooked picture,
    // the pause cell is active.
    StatoBarra st = lavoro(1, 2, 1);
    st.Agganciato = 100;
    st.InPausa = true;
    auto v = CelleBarra(st);
    EXPECT_EQ(v[3].Stato, kBtnDisabilitato); // hooked: no offset
    EXPECT_EQ(v[4].Immagine, 7);
    EXPECT_EQ(v[4].Stato, kBtnNormale);
    EXPECT_EQ(v[5].Stato, kBtnAttivo);
    // Not hooked but a pass done: the hook button works.
    st = lavoro(1, 2, 1);
    st.FileFatte = 1;
    EXPECT_EQ(CelleBarra(st)[4].Stato, kBtnNormale);
    // The section controller's point marker changes the free hook picture.
    st.PointsMarker = true;
    EXPECT_EQ(CelleBarra(st)[4].Immagine, 25);
    // Hooking from the Industry 4.0 box hides the hook cell.
    st.AggancioDaBox = true;
    EXPECT_EQ(CelleBarra(st)[4].Stato, kBtnNascosto);
    // A DXF mode hides the offset cell of the straight modes.
    st = lavoro(1, 2, 1);
    st.ModalitaDXFAttiva = true;
    EXPECT_EQ(CelleBarra(st)[3].Stato, kBtnNascosto);
}

TEST(CelleBarra, EditionModesAndDevices)
{
    // Pile planter without tractor: the tool cell shows the planter.
    StatoBarra st;
    st.VKModalita = 8;
    EXPECT_EQ(CelleBarra(st)[2].Immagine, 26);

    // The trial-plot seeder changes the offset code outside modes 2, 3, 4, 7.
    st = lavoro(1, 2, 1);
    st.PandrelAttivo = true;
    EXPECT_EQ(CelleBarra(st)[3].Codice, 214);
    st.Modalita = 3;
    EXPECT_EQ(CelleBarra(st)[3].Codice, 204);

    // Free passes: the track picture and its Industry 4.0 rule.
    st = lavoro(4, 1);
    EXPECT_EQ(CelleBarra(st)[3].Immagine, 17);
    st.DisabledTrackM3 = true;
    EXPECT_EQ(CelleBarra(st)[3].Immagine, 16);
    EXPECT_EQ(CelleBarra(st)[3].Stato, kBtnNormale);
    st.Industria40Attivo = true;
    st.Industria40DefaultAbilitaLinee = false;
    EXPECT_EQ(CelleBarra(st)[3].Stato, kBtnNascosto);

    // Pile rows: the hook cell only with the pile-planting passes on.
    st = lavoro(6, 2);
    st.FileFatte = 1;
    EXPECT_EQ(CelleBarra(st)[4].Stato, kBtnNascosto);
    st.PiantaPaliPassate = true;
    EXPECT_EQ(CelleBarra(st)[4].Stato, kBtnNormale);

    // DXF mode: roads, letters A/B, and the start of tracing in column 7.
    st = lavoro(7, 2);
    st.DXFStrade = 0;
    st.DXFTracciamento = -1;
    st.DXFNomeTracc = "stretch 4";
    auto v = CelleBarra(st);
    EXPECT_EQ(v[3].Immagine, 18);
    EXPECT_EQ(v[3].Stato, kBtnNascosto);
    EXPECT_EQ(v[4].Immagine, 22);
    EXPECT_EQ(v[4].Stato, kBtnDisabilitato);
    EXPECT_EQ(v[6].Codice, 402);
    EXPECT_EQ(v[6].Immagine, 20);
    EXPECT_EQ(v[6].Stato, kBtnNormale);
    st.DXFNomeTracc.clear();
    EXPECT_EQ(CelleBarra(st)[6].Stato, kBtnDisabilitato);
    st.DXFTracciamento = 2;
    st.DXFStrade = 2;
    st.Agganciato = 100;
    v = CelleBarra(st);
    EXPECT_EQ(v[3].Immagine, 19);
    EXPECT_EQ(v[3].Stato, kBtnNormale);
    EXPECT_EQ(v[4].Immagine, 23);
    EXPECT_EQ(v[4].Stato, kBtnNormale);
    EXPECT_EQ(v[6].Codice, 203);
}

TEST(CelleBarra, PageBars)
{
    const struct {
        int pagina;
        int VKModalita;
        bool datiJobOk;
        std::vector<Atteso> celle;
    } casi[] = {
        {kPaginaGPS, 1, false, {{150, 2, 9}}},
        {kPaginaSettaggi, 1, false, {{140, 2, 9}}},
        {kPaginaNuovoLavoro, 1, false, {{120, 2, 2}, {121, 2, 10}, {122, 2, 9}}},
        {kPaginaNuovoLavoro, 3, false, {{120, 0, 2}, {121, 2, 10}, {122, 2, 9}}},
        {kPaginaJobManager, 1, false, {{170, 2, 21}, {161, 2, 12}, {162, 2, 13}, {163, 1, 14}, {160, 2, 9}}},
        {kPaginaJobManager, 1, true, {{170, 2, 21}, {161, 2, 12}, {162, 2, 13}, {163, 2, 14}, {160, 2, 9}}},
        {kPaginaDxfManager, 1, false, {{168, 2, 21}, {169, 2, 24}, {180, 2, 10}, {181, 2, 9}}},
    };
    for (const auto& c : casi) {
        StatoBarra st;
        st.Pagina = c.pagina;
        st.VKModalita = c.VKModalita;
        st.DatiJobOk = c.datiJobOk;
        confronta(CelleBarra(st), c.celle, "page " + std::to_string(c.pagina));
    }
    StatoBarra gps;
    gps.Pagina = kPaginaGPS;
    EXPECT_EQ(CelleBarra(gps)[0].Colonna, 8);
}

TEST_F(Bar, RegistersEveryCellAndHiddenOnesTakeNoTouch)
{
    DisegnaAreaPulsanti(*s, vp.Buttons, nullptr, StatoBarra{}, "Orvalenzia A");
    ASSERT_EQ(vp.Buttons.Count(), 8);
    const TRect bar = vp.Pannelli()->Pnl_Buttons.Area;
    for (int c = 1; c <= 8; ++c) {
        const TVKBtn b = vp.Buttons.Copia()[static_cast<std::size_t>(c - 1)];
        EXPECT_EQ(b.Area, CellaGriglia(bar, 8, 1, c, 1)) << b.Code;
    }
    // Without a job only columns 1, 2, 3 and 8 are drawn (each a grey cell).
    EXPECT_EQ(rec->callsOf("rectangle").size(), 4u);
    const auto chiusura = trova(vp.Buttons, 203);
    ASSERT_TRUE(chiusura);
    EXPECT_EQ(chiusura->Status, kBtnNascosto);
    const int x = (chiusura->Area.Left + chiusura->Area.Right) / 2;
    const int y = (chiusura->Area.Top + chiusura->Area.Bottom) / 2;
    EXPECT_EQ(vp.Buttons.ClickButtonByArea(x, y, true), -1);
    EXPECT_EQ(vp.Buttons.LastPressed.load(), 0);
    const auto nuovo = trova(vp.Buttons, 100);
    ASSERT_TRUE(nuovo);
    EXPECT_GE(vp.Buttons.ClickButtonByArea(nuovo->Area.Left + 1, nuovo->Area.Top + 1, true), 0);
    EXPECT_EQ(vp.Buttons.LastPressed.load(), 100);
}

TEST_F(Bar, APageSwitchLeavesNoCellOfThePageBehindTouchable)
{
    MemoriaPagina memoria;
    StatoBarra mappa = lavoro(1, 2, 1);
    ASSERT_TRUE(memoria.Cambiata(mappa.Pagina));
    DisegnaAreaPulsanti(*s, vp.Buttons, nullptr, mappa, "");
    // The GNSS page registers only its close cell; the map's cells stay in
    // the set, hidden.
    StatoBarra gps = mappa;
    gps.Pagina = kPaginaGPS;
    ASSERT_TRUE(memoria.Cambiata(gps.Pagina));
    NascondiTutti(vp.Buttons);
    DisegnaAreaPulsanti(*s, vp.Buttons, nullptr, gps, "");
    EXPECT_FALSE(memoria.Cambiata(gps.Pagina));
    for (const TVKBtn& b : vp.Buttons.Copia())
        EXPECT_EQ(b.Status, b.Code == 150 ? kBtnNormale : kBtnNascosto) << b.Code;
    const auto pausa = trova(vp.Buttons, 201);
    ASSERT_TRUE(pausa);
    EXPECT_EQ(vp.Buttons.ClickButtonByArea(pausa->Area.Left + 2, pausa->Area.Top + 2, true), -1);
}

TEST(CelleOffset, ClosedOpenLockedAndSeeder)
{
    const auto codici = [](const std::vector<CellaBarra>& v) {
        std::vector<std::pair<int, int>> r;
        for (const CellaBarra& c : v)
            r.emplace_back(c.Codice, c.Stato);
        return r;
    };
    using V = std::vector<std::pair<int, int>>;
    StatoOffset st;
    EXPECT_EQ(codici(CelleOffset(st)), (V{{205, 0}, {206, 0}, {0, 0}, {207, 0}, {208, 0}, {209, 0}}));
    st.Visibile = true;
    EXPECT_EQ(codici(CelleOffset(st)), (V{{205, 2}, {206, 1}, {0, 1}, {207, 1}, {208, 2}, {209, 2}}));
    EXPECT_EQ(CelleOffset(st)[0].Immagine, 8);
    st.OffSetBlock = true;
    EXPECT_EQ(codici(CelleOffset(st)), (V{{205, 2}, {206, 2}, {0, 2}, {207, 2}, {208, 2}, {209, 2}}));
    EXPECT_EQ(CelleOffset(st)[0].Immagine, 7);
    st.Pandrel = true;
    EXPECT_EQ(codici(CelleOffset(st)), (V{{205, 0}, {206, 0}, {0, 0}, {207, 0}, {218, 2}, {219, 2}}));

    StatoOffset valore;
    valore.OffSetVal = 1.5;
    valore.OffSetLarg = 0.25;
    EXPECT_EQ(TestoOffset(valore), "1.50");
    valore.OffSetBlock = true;
    EXPECT_EQ(TestoOffset(valore), "0.25");
}

TEST_F(Bar, OffsetTabPointsAtTheOffsetCellWhereverItIsInTheSet)
{
    vp.CambiaDisposizione([](TDisposizionePannelli& d) { d.OffSet = true; });
    s->InizioFrame();
    // Another page registered other codes first: the offset cell is not the
    // fourth of the set.
    vp.Buttons.ChkBtn(170, TRect{0, 0, 10, 10}, kBtnNascosto);
    vp.Buttons.ChkBtn(161, TRect{0, 0, 10, 10}, kBtnNascosto);
    DisegnaAreaPulsanti(*s, vp.Buttons, nullptr, lavoro(1, 2, 1), "");
    rec->clear();
    StatoOffset st;
    st.Visibile = true;
    st.OffSetVal = 1.5;
    DisegnaOffSet(*s, vp.Buttons, nullptr, st);
    const auto poligoni = rec->callsOf("polygon");
    ASSERT_EQ(poligoni.size(), 1u);
    const TRect cella = trova(vp.Buttons, 204)->Area;
    const auto& xy = poligoni[0].args;
    ASSERT_EQ(xy.size(), 16u);
    EXPECT_EQ(xy[2], cella.Left - 5);
    EXPECT_EQ(xy[4], cella.Left + 5);
    EXPECT_EQ(xy[6], cella.Right - 5);
    EXPECT_EQ(xy[8], cella.Right + 5);
    EXPECT_EQ(poligoni[0].state.lineWidth, 1.0);
    // The value box: the applied offset, grey while the lock is off.
    const auto testi = rec->callsOf("text");
    const auto box = std::find_if(testi.begin(), testi.end(), [](const RecordedCall& c) { return c.text == "1.50"; });
    ASSERT_NE(box, testi.end());
    EXPECT_EQ(box->state.fillColour, coloreWin(0x808080, 180));
    // Registered in the same set as the bar, above it.
    const auto piu = trova(vp.Buttons, 207);
    ASSERT_TRUE(piu);
    EXPECT_EQ(piu->Status, kBtnDisabilitato);
    EXPECT_LT(piu->Area.Bottom, vp.Pannelli()->Pnl_Buttons.Area.Top);
}

TEST(BarPictures, RenderedBarsAndOffsetPanel)
{
    const auto img = CreaTutteBmp(std::filesystem::path(VELKOR_SOURCE_DIR) / "data" / "Images", std::nullopt);
    ASSERT_EQ(img->Bmp_Pulsanti.size(), 27u);
    TViewPorta vp;
    vp.ImpostaDimensioniClient(1024, 768);
    vp.CambiaDisposizione([](TDisposizionePannelli& d) { d.OffSet = true; });
    DrawSurface s(vp, std::make_unique<AggCanvas>());
    s.BmpXVG().resize(1024, 768, 0xFF000000u);
    s.InizioFrame();
    StatoBarra st = lavoro(1, 2, 1);
    st.InPausa = true;
    DisegnaAreaPulsanti(s, vp.Buttons, img.get(), st, "Orvalenzia A");
    StatoOffset off;
    off.Visibile = true;
    off.OffSetBlock = true;
    off.OffSetLarg = 1.5;
    DisegnaOffSet(s, vp.Buttons, img.get(), off);
    const auto file = test::outputDir() / "bar_map_offset.png";
    ASSERT_TRUE(writePng(s.BmpXVG(), file));
    // The picture of the new-job cell shows in its cell: not every pixel of
    // the cell is the cell's grey.
    const TRect c1 = trova(vp.Buttons, 100)->Area;
    const std::uint8_t* px = s.BmpXVG().bits();
    int diversi = 0;
    for (int y = c1.Top + 1; y < c1.Bottom - 1; ++y)
        for (int x = c1.Left + 1; x < c1.Right - 1; ++x) {
            const std::uint8_t* p = px + y * s.BmpXVG().stride() + 4 * x;
            if (p[0] != 0x80 || p[1] != 0x80 || p[2] != 0x80)
                ++diversi;
        }
    EXPECT_GT(diversi, 1000) << file;

    // The page bar of the job manager with its text block.
    s.BmpXVG().resize(1024, 768, 0xFF000000u);
    StatoBarra jm;
    jm.Pagina = kPaginaJobManager;
    DisegnaAreaPulsanti(s, vp.Buttons, img.get(), jm, "Orvalenzia A 2.0");
    EXPECT_TRUE(writePng(s.BmpXVG(), test::outputDir() / "bar_job_manager.png"));
}
