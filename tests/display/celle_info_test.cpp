// labels: panels mapview
//
// The information column and the texts over the map: the cells each job
// mode, phase and device gives, empty cells taking no row, the silence rule,
// area units against exact constants, the guarded divisions, the status
// letters, and a rendered picture of the column.

#include "display/celle_info.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "display/agg_canvas.h"
#include "display/image_files.h"
#include "display/recording_canvas.h"
#include "support/output_dir.h"

using namespace velkor;

namespace {

constexpr std::uint32_t kBianco = 0xFFFFFF;
constexpr std::uint32_t kRosso = 0x0000FF;

DatiInfo conLavoro(int modo, int fase)
{
    DatiInfo d;
    d.SatUsati = 12;
    d.SatVisibili = 15;
    d.Lavoro = true;
    d.Modalita = modo;
    d.VKModalita = modo;
    d.Fase = fase;
    d.LargMax = 6.0;
    return d;
}

std::vector<int> icone(const std::vector<CellaInfo>& v)
{
    std::vector<int> r;
    for (const CellaInfo& c : v)
        r.push_back(c.Icona);
    return r;
}

constexpr int kAssente = -99;

// The cell with that icon; one with icon kAssente when there is none.
CellaInfo cella(const std::vector<CellaInfo>& v, int icona)
{
    for (const CellaInfo& c : v)
        if (c.Icona == icona)
            return c;
    CellaInfo assente;
    assente.Icona = kAssente;
    return assente;
}

} // namespace

TEST(CelleInfo, ModesPhasesAndDevices)
{
    using V = std::vector<int>;
    // No job: satellites, accuracy, the two distances, the perimeter ("-").
    DatiInfo d;
    EXPECT_EQ(icone(CelleInfo(d)), (V{0, 1, 2, 3, 4}));
    EXPECT_EQ(CelleInfo(d)[3].Testo1, "-");

    // Straight AB at work: area worked, material left out (none set), tool
    // width, offset.
    d = conLavoro(1, 2);
    d.AreaFatta = 25000.0;
    d.OffSetLarg = 1.5;
    auto v = CelleInfo(d);
    EXPECT_EQ(icone(v), (V{0, 1, 2, 3, 4, 5, 10, 11}));
    EXPECT_EQ(cella(v, 5).Testo1, "2.50 ha");
    EXPECT_EQ(cella(v, 10).Testo1, "6.000");
    EXPECT_EQ(cella(v, 11).Testo1, "1.50");
    // The touch cells.
    EXPECT_EQ(v[0].Codice, 3101);
    EXPECT_EQ(v[0].Stato, kBtnNormale);
    EXPECT_EQ(v[2].Codice, 3102);

    // Contour mode with its field closed: worked, missing, percentage.
    d = conLavoro(3, 3);
    d.Area = 40000.0;
    d.AreaFatta = 10000.0;
    v = CelleInfo(d);
    EXPECT_EQ(icone(v), (V{0, 1, 2, 3, 4, 5, 10, 6, 7, 8, 11}));
    EXPECT_EQ(cella(v, 5).Testo1, "4.00 ha");
    EXPECT_EQ(cella(v, 6).Testo1, "1.00 ha");
    EXPECT_EQ(cella(v, 7).Testo1, "3.00 ha");
    EXPECT_EQ(cella(v, 8).Testo1, "25%");

    // Curved AB: no offset cell.
    d = conLavoro(2, 2);
    EXPECT_EQ(cella(CelleInfo(d), 11).Icona, kAssente);

    // Pile driver: the satellites and the pile-driver data only (and the
    // demo speed when replaying).
    d = conLavoro(6, 2);
    d.PaliFatti = 7;
    d.DemoAttiva = true;
    d.VelocitaDemo = 3;
    v = CelleInfo(d);
    ASSERT_GE(v.size(), 3u);
    EXPECT_EQ(v.front().Icona, 0);
    EXPECT_EQ(v.back().Icona, 12);
    EXPECT_EQ(v.back().Testo1, "3x");
    EXPECT_EQ(v.back().Codice, 3104);
    for (std::size_t i = 1; i + 1 < v.size(); ++i)
        EXPECT_EQ(v[i].Icona, -1) << v[i].Testo1;
    EXPECT_EQ(v[v.size() - 2].Testo1, "7 plants");
}

TEST(CelleInfo, ReceiverKindsAndTheSilenceRule)
{
    DatiInfo d;
    d.RMSLat = 0.03;
    d.RMSLon = 0.04;
    d.NavValid = 4;
    // An RTK receiver: accuracy and fix type, white below the threshold.
    d.Ricevitore = RicevitoreCorrente::Da("RTK", 10, "OEM729", "");
    auto v = CelleInfo(d);
    ASSERT_EQ(cella(v, 1).Icona, 1);
    EXPECT_EQ(cella(v, 1).Testo1, "0.05");
    EXPECT_EQ(cella(v, 1).Testo2, "OK");
    EXPECT_EQ(cella(v, 1).Colore, kBianco);
    // "C COMNAV": three decimals.
    d.Ricevitore = RicevitoreCorrente::Da("RTK C COMNAV", 10, "", "");
    EXPECT_EQ(cella(CelleInfo(d), 1).Testo1, "0.050");
    // u-blox: the fix type alone, white.
    d.Ricevitore = RicevitoreCorrente::Da("UBLOX", 10, "", "");
    d.RMSLat = 30.0;
    v = CelleInfo(d);
    EXPECT_EQ(cella(v, 1).Testo1, "OK");
    EXPECT_TRUE(cella(v, 1).Testo2.empty());
    EXPECT_EQ(cella(v, 1).Colore, kBianco);
    // Family 3: no accuracy cell.
    d.Ricevitore = RicevitoreCorrente::Da("", 10, "SSII-P", "");
    EXPECT_EQ(cella(CelleInfo(d), 1).Icona, kAssente);

    // Silence: every text red.
    d.Vivo = false;
    for (const CellaInfo& c : CelleInfo(d))
        EXPECT_EQ(c.Colore, kRosso) << c.Testo1;
}

TEST(CelleInfo, TinyFieldsUnitsAndGuardedDivisions)
{
    // A field of 0.05 m²: "0.0 " and the symbol, "0 %", no missing-area cell.
    DatiInfo d = conLavoro(3, 3);
    d.Area = 0.05;
    d.AreaFatta = 0.0;
    auto v = CelleInfo(d);
    EXPECT_EQ(cella(v, 5).Testo1, "0.0 ha");
    EXPECT_EQ(cella(v, 6).Testo1, "0.0 ha");
    EXPECT_EQ(cella(v, 7).Icona, kAssente);
    EXPECT_EQ(cella(v, 8).Testo1, "0 %");

    // Units against exact constants: 1 ha = 10 000 m², 1 acre =
    // 0.40468564224 ha, 1 m² = 0.0001 ha.
    EXPECT_EQ(TestoArea(10000.0, 1.0, "ha"), "1.00 ha");
    EXPECT_EQ(TestoArea(4046.8564224, 0.40468564224, "ac"), "1.00 ac");
    EXPECT_EQ(TestoArea(12345.0, 0.0001, "m\xC2\xB2"), "12345 m\xC2\xB2");
    EXPECT_EQ(TestoArea(25000.0, 100.0, "km\xC2\xB2"), "0.025 km\xC2\xB2");
    EXPECT_EQ(TestoArea(1500.0, 0.1, "1000m\xC2\xB2"), "1.5 1000m\xC2\xB2");

    // Material: dose per area unit times the worked area; the flow meter's
    // litres per area unit show "-" before any area is worked.
    d = conLavoro(1, 2);
    d.AreaFatta = 20000.0;
    d.TipoMat = "Fertiliser,Urea,kg,150";
    EXPECT_EQ(cella(CelleInfo(d), 9).Testo1, "300.00 kg");
    d.LitriFlussometro = 50.0;
    EXPECT_EQ(cella(CelleInfo(d), 9).Testo1, "25.00 Lt/ha");
    d.AreaFatta = 0.0;
    EXPECT_EQ(cella(CelleInfo(d), 9).Testo1, "-");
}

TEST(CelleInfo, TiltTexts)
{
    DatiInfo d;
    d.Trattore = {true, 1.25, -2.5, 1, 1};
    auto v = CelleInfo(d);
    ASSERT_FALSE(v.empty());
    EXPECT_EQ(v.back().Testo1, "X/Y: 1.2\xC2\xB0/-2.5\xC2\xB0");
    EXPECT_EQ(v.back().Colore, kBianco);
    d.Trattore = {true, 0.0, 3.0, 0, -1};
    d.PosizioneAttrezzo = true;
    v = CelleInfo(d);
    EXPECT_EQ(v.back().Testo1, "Y: 3.0\xC2\xB0");
    EXPECT_EQ(v.back().Colore, 0x00A5FFu);
}

TEST(ScritteInfo, PassCounterAccuracyAndSkipRules)
{
    ColoriVista c;
    DatiInfo d = conLavoro(3, 3);
    d.FileFatte = 4;
    d.NumeroFile = 9;
    d.Speed = 7.26;
    auto s = ScritteInfo(d, c);
    ASSERT_GE(s.Righe.size(), 2u);
    EXPECT_EQ(s.Righe[0], (ScrittaMappa{0, 2, c.ColNeroBianco, "7.3 Km/h"}));
    EXPECT_EQ(s.Righe[1], (ScrittaMappa{1, 2, c.ColNeroBianco, "4/10"}));
    EXPECT_FALSE(s.VelocitaSuBarraLaterale);

    // RTK, not fixed, no job: accuracy, fix type and the warning in red.
    DatiInfo r;
    r.Ricevitore = RicevitoreCorrente::Da("RTK", 10, "OEM729", "");
    r.RMSLat = 0.3;
    r.RMSLon = 0.4;
    r.NavValid = 5;
    s = ScritteInfo(r, c);
    ASSERT_EQ(s.Righe.size(), 4u);
    EXPECT_EQ(s.Righe[1], (ScrittaMappa{2, 2, c.ColRossoGiallo, "0.50"}));
    EXPECT_EQ(s.Righe[2], (ScrittaMappa{3, 2, c.ColRossoGiallo, "FLOAT"}));
    EXPECT_EQ(s.Righe[3].Riga, 5);
    // A second antenna moves both to the smaller rows.
    r.Doppio.Attiva = true;
    r.Doppio.NavValid = 4;
    s = ScritteInfo(r, c);
    EXPECT_EQ(s.Righe[1], (ScrittaMappa{3, 1, c.ColRossoGiallo, "0.50/0.00"}));
    EXPECT_EQ(s.Righe[2], (ScrittaMappa{4, 1, c.ColRossoGiallo, "FLOAT/OK"}));

    // Pile driver modes and the crawler: nothing over the map, the speed in
    // the column; dosing: nothing, and no speed in the column.
    d = conLavoro(8, 2);
    s = ScritteInfo(d, c);
    EXPECT_TRUE(s.Salta);
    EXPECT_TRUE(s.VelocitaSuBarraLaterale);
    d = conLavoro(1, 2);
    d.ModDosaggio = true;
    s = ScritteInfo(d, c);
    EXPECT_TRUE(s.Salta);
    EXPECT_FALSE(s.VelocitaSuBarraLaterale);
}

// The fruit picker: its cart cells after the job distance while the bin
// is empty or loaded (the last one the points-per-kilo button, code 6121),
// none while it moves; its weight over the map in place of the speed.
TEST(CelleInfo, FruitPickerCartCellsAndWeight)
{
    ColoriVista c;
    DatiInfo d = conLavoro(4, 1);
    d.Speed = 3.0;
    d.RaccogliFruttaAttivo = true;
    d.Carrello.Tara = 5000;
    d.Carrello.Lordo = 9000;
    d.Carrello.Netto = 4000;
    d.Carrello.Kili = 363.64;
    d.Carrello.PuntiSuKili = 8.0;
    struct Caso {
        int fase;
        bool celle;
        const char* peso;
    };
    for (const Caso& k : {Caso{0, true, "364 Kg"}, Caso{1, true, "364 Kg"}, Caso{2, false, ""}, Caso{3, false, ""}}) {
        SCOPED_TRACE(k.fase);
        d.Carrello.Fase = k.fase;
        const auto v = CelleInfo(d);
        std::vector<std::string> testi;
        for (const CellaInfo& x : v)
            if (x.Icona == -1)
                testi.push_back(x.Testo1);
        if (k.celle) {
            ASSERT_EQ(testi, (std::vector<std::string>{"T 5000", "L 9000", "N 4000", "P/K 8.00"}));
            EXPECT_EQ(v.back().Codice, 6121);
            EXPECT_EQ(v.back().Stato, kBtnNormale);
            EXPECT_EQ(v[v.size() - 2].Codice, 0);
        } else {
            EXPECT_TRUE(testi.empty());
        }
        const auto s = ScritteInfo(d, c);
        ASSERT_FALSE(s.Righe.empty());
        EXPECT_EQ(s.Righe[0], (ScrittaMappa{0, 2, c.ColNeroBianco, k.peso}));
    }
}

TEST(LettereStato, ChannelsAndSlotsAtTheirOffsets)
{
    ColoriVista c;
    DatiInfo d;
    d.StatoCanali = {2, 1, 0};
    d.SlotTrattore = {0, 1};
    d.SlotAttrezzo = {2, 0, 0, 1};
    const auto v = LettereStato(d, c);
    ASSERT_EQ(v.size(), 9u);
    const int offset[] = {8, 24, 40, 64, 80, 104, 120, 136, 152};
    const char lettere[] = {'V', 'X', '_', '_', 'X', 'V', '_', '_', 'X'};
    for (std::size_t i = 0; i < v.size(); ++i) {
        EXPECT_EQ(v[i].Offset, offset[i]) << i;
        EXPECT_EQ(v[i].Lettera, lettere[i]) << i;
    }
    EXPECT_EQ(v[0].Colore, 0x00FF00u);
    EXPECT_EQ(v[1].Colore, 0x0000FFu);
    // Silence does not change the letters; the start page has none.
    d.Vivo = false;
    EXPECT_EQ(LettereStato(d, c), v);
    d.Pagina = kPaginaPresentazione;
    EXPECT_TRUE(LettereStato(d, c).empty());
}

TEST(DisegnaInfo, RegistersTheTouchCellsAndRendersTheColumn)
{
    const auto img = CreaTutteBmp(std::filesystem::path(VELKOR_SOURCE_DIR) / "data" / "Images", std::nullopt);
    ASSERT_EQ(img->Bmp_Info.size(), 13u);
    TViewPorta vp;
    vp.ImpostaDimensioniClient(1024, 768);
    DrawSurface s(vp, std::make_unique<AggCanvas>());
    s.BmpXVG().resize(1024, 768, 0xFF000000u);
    s.InizioFrame();
    DatiInfo d = conLavoro(3, 3);
    d.Area = 40000.0;
    d.AreaFatta = 10000.0;
    d.StatoCanali = {2, 0, 0};
    d.InvioGPS = true;
    d.DemoAttiva = true;
    DisegnaInfo(s, vp.BtnsInfo, img.get(), d);
    EXPECT_TRUE(writePng(s.BmpXVG(), test::outputDir() / "info_column.png"));
    const TRect pan = vp.Pannelli()->Pnl_Info.Area;
    const int h = img->Bmp_Info[0].height();
    std::vector<int> codici;
    for (const TVKBtn& b : vp.BtnsInfo.Copia())
        codici.push_back(b.Code);
    EXPECT_EQ(codici, (std::vector<int>{3101, 3102, 3104}));
    const TVKBtn sat = vp.BtnsInfo.Copia()[0];
    EXPECT_EQ(sat.Area, (TRect{pan.Left + 4, pan.Top + 4, pan.Right - 4, pan.Top + 4 + h}));
    // The distance counter is the third cell (after the accuracy).
    EXPECT_EQ(vp.BtnsInfo.Copia()[1].Area.Top, pan.Top + 4 + 2 * (h + 4));
}

// Languages the outline font cannot draw write the column's texts through
// the canvas: each text sits on the panel itself, with no box of the
// canvas colour behind it (that colour is not the panel's); the texts are
// there (ink of the cells' colours in the panel).
TEST(DisegnaInfo, CanvasTextsOfOtherScriptsHaveNoBoxBehindThem)
{
    const auto img = CreaTutteBmp(std::filesystem::path(VELKOR_SOURCE_DIR) / "data" / "Images", std::nullopt);
    TViewPorta vp;
    vp.ImpostaDimensioniClient(1024, 768);
    DrawSurface s(vp, std::make_unique<AggCanvas>());
    s.BmpXVG().resize(1024, 768, 0xFF000000u);
    s.InizioFrame();
    s.ScritteAnsi = false;  // Chinese
    DatiInfo d = conLavoro(1, 2);
    d.Area = 40000.0;
    d.AreaFatta = 10000.0;
    d.StatoCanali = {2, 1, 0};
    DisegnaInfo(s, vp.BtnsInfo, img.get(), d);
    EXPECT_TRUE(writePng(s.BmpXVG(), test::outputDir() / "info_column_canvas.png"));
    const TRect pan = vp.Pannelli()->Pnl_Info.Area;
    const std::uint32_t box = s.Colori().ColBluGrigio;  // 0x00BBGGRR
    const int br = box & 0xFF, bg = (box >> 8) & 0xFF, bb = (box >> 16) & 0xFF;
    int scatola = 0;
    int inchiostro = 0;
    for (int y = pan.Top; y < pan.Bottom; ++y)
        for (int x = pan.Left; x < pan.Right; ++x) {
            const std::uint32_t p = s.BmpXVG().pixel(x, y);
            const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            scatola += std::abs(r - br) < 6 && std::abs(g - bg) < 6 && std::abs(b - bb) < 6 ? 1 : 0;
            inchiostro += r < 40 && g < 40 && b < 40 ? 1 : 0;
        }
    EXPECT_EQ(scatola, 0) << "pixels of the canvas box colour in the column";
    EXPECT_GT(inchiostro, 100) << "the texts were not written";
}
