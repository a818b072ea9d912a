// labels: serial-devices yield
// The grain humidity probe and the yield map without a line: the Modbus
// frames and replies, the humidity correction, the sensor bar file, the
// polling cursor, the tank fill, the yield of a stretch, its colour and the
// calibration.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/servizi_dispositivi.h"
#include "devices/dsp_mappe_resa.h"
#include "devices/dsp_mappe_resa_umidita.h"
#include "guidance/guida_automatica_protocollo.h"
#include "positioning/checksum_dispositivi.h"

namespace velkor {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes conCrc(Bytes b) { return ConCRC(b); }

TEST(ModbusRtu, CrcVectorsAndRequests)
{
    EXPECT_EQ(conCrc(RichiestaUmidita()), (Bytes{0x01, 0x03, 0x00, 0x06, 0x00, 0x02, 0x24, 0x0A}));
    RMappeDiResaMietitrebbiaSensore s;
    s.Indirizzo = 1;
    s.Numero = 1;
    EXPECT_EQ(conCrc(RichiestaSensore(s)), (Bytes{0x01, 0x03, 0x00, 0x81, 0x00, 0x01, 0xD4, 0x22}));
    const std::string cat = "123456789";
    EXPECT_EQ(CRC16Modbus(reinterpret_cast<const std::uint8_t*>(cat.data()), cat.size()), 0x4B37);
    // An address above a byte keeps its low byte; input 200 wraps.
    s.Indirizzo = 0x114;
    s.Numero = 200;
    EXPECT_EQ(RichiestaSensore(s), (Bytes{0x14, 0x03, 0x00, 0x48, 0x00, 0x01}));
}

TEST(GrainHumidity, RepliesAndCorrection)
{
    const Bytes buona = conCrc({0x01, 0x03, 0x04, 0x09, 0xC4, 0x17, 0x70});
    Bytes crcErrato = buona;
    crcErrato.back() ^= 0xFF;
    Bytes lunga = buona;
    lunga.push_back(0x00);
    struct Caso {
        const char* nome;
        Bytes risposta;
        std::int32_t fattMolt;
        double t, u;
    } casi[] = {
        {"valid", buona, 1, 25.0, 60.0},
        {"factor 3", buona, 3, 25.0, 156.0},
        {"factor 0", buona, 0, 25.0, 60.0},
        {"factor -1", buona, -1, 25.0, 60.0},
        {"8 bytes", Bytes(buona.begin(), buona.end() - 1), 1, 0.0, 0.0},
        {"10 bytes", lunga, 1, 0.0, 0.0},
        {"two data bytes", conCrc({0x01, 0x03, 0x02, 0x09, 0xC4}), 1, 0.0, 0.0},
        {"CRC wrong", crcErrato, 1, 0.0, 0.0},
        {"other slave", conCrc({0x02, 0x03, 0x04, 0x09, 0xC4, 0x17, 0x70}), 1, 0.0, 0.0},
        {"exception", conCrc({0x01, 0x83, 0x02}), 1, 0.0, 0.0},
        {"nothing", {}, 1, 0.0, 0.0},
        {"word above 32767", conCrc({0x01, 0x03, 0x04, 0xFF, 0xFF, 0x00, 0x00}), 1, 655.35, 0.0},
    };
    for (const Caso& c : casi) {
        const LetturaUmidita l = DecodificaUmidita(c.risposta, c.fattMolt);
        EXPECT_DOUBLE_EQ(l.Temperatura, c.t) << c.nome;
        EXPECT_DOUBLE_EQ(l.Umidita, c.u) << c.nome;
    }
    // Above 100 % the correction adds nothing (k is not below 0).
    EXPECT_DOUBLE_EQ(CorrezioneUmidita(120.0, 3), 120.0);
}

TEST(YieldMap, LevelSensorReplies)
{
    RMappeDiResaMietitrebbiaSensore s;
    s.Indirizzo = 4;
    s.Numero = 2;
    const auto r = [](std::uint8_t a, std::uint8_t v) { return conCrc({a, 0x03, 0x02, 0x00, v}); };
    EXPECT_TRUE(DecodificaSensore(r(4, 1), s));
    EXPECT_FALSE(DecodificaSensore(r(4, 0), s));
    EXPECT_FALSE(DecodificaSensore(r(4, 2), s));
    EXPECT_FALSE(DecodificaSensore(r(5, 1), s)) << "another board's reply";
    EXPECT_FALSE(DecodificaSensore(conCrc({4, 0x03, 0x02, 0x01, 0x01}), s));
    Bytes rotta = r(4, 1);
    rotta[4] ^= 1;
    EXPECT_FALSE(DecodificaSensore(rotta, s)) << "CRC checked";
    s.Inverti = true;
    EXPECT_FALSE(DecodificaSensore(r(4, 1), s));
    EXPECT_TRUE(DecodificaSensore(r(4, 0), s));
    EXPECT_FALSE(DecodificaSensore({}, s));
}

TEST(YieldMap, SensorBarFile)
{
    const std::string barra = "<Barra>\r\n"
                              "\t<Scheda>\r\n"
                              "\t\tIndirizzo=1\r\n"
                              "\t\t<Sensore>\r\n\t\t\tNumero=1\r\n\t\t</Sensore>\r\n"
                              "\t\t<Sensore>\r\n\t\t\tNumero=2\r\n\t\t</Sensore>\r\n"
                              "\t</Scheda>\r\n"
                              "\t<Scheda>\r\n"
                              "\t\tIndirizzo=20\r\n"
                              "\t\tInverti=SI\r\n"
                              "\t\t<Sensore>\r\n\t\t\tNumero=8\r\n\t\t</Sensore>\r\n"
                              "\t\t<Sensore>\r\n\t\t\tNumero=x\r\n\t\t</Sensore>\r\n"
                              "\t</Scheda>\r\n"
                              "</Barra>\r\n";
    // Two sensors known (the second calibrated): the file brings four.
    TDspMappeDiResaMietitrebbiaDev dev;
    dev.NumSensori = 2;
    dev.ListaSensori.resize(2);
    dev.ListaSensori[1].AreaTot[0] = 700.0;
    ASSERT_TRUE(LeggiBarraSensori(barra, dev));
    ASSERT_EQ(dev.NumSensori, 4);
    ASSERT_EQ(dev.ListaSensori.size(), 4u);
    EXPECT_EQ(dev.ListaSensori[0].Indirizzo, 1);
    EXPECT_EQ(dev.ListaSensori[1].Numero, 2);
    EXPECT_DOUBLE_EQ(dev.ListaSensori[1].AreaTot[0], 700.0) << "a known sensor keeps its calibration";
    EXPECT_FALSE(dev.ListaSensori[1].Inverti);
    EXPECT_EQ(dev.ListaSensori[2].Indirizzo, 20);
    EXPECT_EQ(dev.ListaSensori[2].Numero, 8);
    EXPECT_TRUE(dev.ListaSensori[2].Inverti);
    EXPECT_EQ(dev.ListaSensori[3].Numero, 0);
    // The standard 60 sensors cut to the file's four.
    TDspMappeDiResaMietitrebbiaDev predefinito;
    ASSERT_TRUE(LeggiBarraSensori(barra, predefinito));
    EXPECT_EQ(predefinito.NumSensori, 4);
    EXPECT_EQ(predefinito.ListaSensori.size(), 4u);
    // No sensor: nothing changes.
    const TDspMappeDiResaMietitrebbiaDev prima = dev;
    EXPECT_FALSE(LeggiBarraSensori("<Barra>\n<Scheda>\nIndirizzo=3\n</Scheda>\n</Barra>\n", dev));
    EXPECT_EQ(dev, prima);

    // The folder: a file without sensors stays; a good one is consumed with
    // every other ".xml" file, and nothing else is touched.
    const auto dir = std::filesystem::temp_directory_path() / ("velkor_barra_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto scrivi = [&](const char* nome, const std::string& testo) {
        std::ofstream(dir / nome, std::ios::binary) << testo;
    };
    scrivi("a.xml", "<Barra>\n</Barra>\n");
    scrivi("note.txt", "keep");
    TDspMappeDiResaMietitrebbiaDev d2;
    EXPECT_FALSE(SettaggiDaFile(dir, d2));
    EXPECT_TRUE(std::filesystem::exists(dir / "a.xml"));
    std::filesystem::remove(dir / "a.xml");
    scrivi("a.xml", barra);
    scrivi("b.XML", "old");
    EXPECT_TRUE(SettaggiDaFile(dir, d2));
    EXPECT_EQ(d2.NumSensori, 4);
    EXPECT_FALSE(std::filesystem::exists(dir / "a.xml"));
    EXPECT_FALSE(std::filesystem::exists(dir / "b.XML"));
    EXPECT_TRUE(std::filesystem::exists(dir / "note.txt"));
    EXPECT_FALSE(SettaggiDaFile(dir / "missing", d2));
    std::filesystem::remove_all(dir);
}

TEST(YieldMap, PollingCursor)
{
    // No sensor covered, range 3: sensors 0 to 3 over and over.
    RecordMapResaContatore c;
    std::vector<std::int32_t> letti;
    for (int k = 0; k < 9; ++k) {
        VerificaContatore(c, 10);
        letti.push_back(c.Pos);
        GestioneContatore(c, false, 10, 3);
    }
    EXPECT_EQ(letti, (std::vector<std::int32_t>{0, 1, 2, 3, 0, 1, 2, 3, 0}));

    // Grain up to sensor 5: the cursor climbs to 5 + 3 and starts again at
    // the highest covered one (5); found free there (an unload), it steps
    // down one sensor per round.
    int livello = 5;
    c = {};
    letti.clear();
    for (int k = 0; k < 14; ++k) {
        VerificaContatore(c, 10);
        letti.push_back(c.Pos);
        if (k == 9)
            livello = -1; // unloaded
        GestioneContatore(c, c.Pos <= livello, 10, 3);
    }
    EXPECT_EQ(letti, (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 5, 4, 3, 2}));
    // Last sensor covered: wraps to the highest covered one.
    c = {};
    c.Pos = 9;
    c.Last = 8;
    GestioneContatore(c, true, 10, 3);
    VerificaContatore(c, 10);
    EXPECT_EQ(c.Pos, 9);
    // An empty bar keeps the cursor at 0.
    c = {};
    VerificaContatore(c, 0);
    EXPECT_EQ(c.Pos, 0);
}

TEST(YieldMap, TankFillAndCapacity)
{
    TDspMappeDiResaMietitrebbiaDev dev;
    dev.ListaSensori.assign(20, {});
    for (int i = 0; i < 20; ++i)
        dev.ListaSensori[static_cast<std::size_t>(i)].AreaTot[0] = 500.0 * (i + 1);
    dev.ListaSensori[3].AreaTot[2] = 4000.0; // the mean of 2000 and 4000
    dev.TotQuintals = 80;
    std::vector<RecordMapResaSensori> s(20);
    for (int i = 0; i <= 9; ++i)
        s[static_cast<std::size_t>(i)].Attivo = true;
    struct Caso {
        std::int32_t contenitori;
        double capacita, pieno;
    } casi[] = {{1, 80.0, 40.0}, {0, 80.0, 40.0}, {-3, 80.0, 40.0}, {4, 20.0, 10.0}};
    for (const Caso& c : casi) {
        dev.NumContainers = c.contenitori;
        EXPECT_DOUBLE_EQ(QuintaliScarico(dev), c.capacita) << c.contenitori;
        EXPECT_DOUBLE_EQ(QuintaliRiempiti(s, dev), c.pieno) << c.contenitori;
    }
    EXPECT_DOUBLE_EQ(AreaCalcolata(dev, 3), 3000.0);
    EXPECT_DOUBLE_EQ(AreaCalcolata(dev, -1), 0.0);
    EXPECT_DOUBLE_EQ(AreaCalcolata(dev, 20), 0.0);
    EXPECT_EQ(AreaCalibrata(dev, 1), 1);
    EXPECT_EQ(AreaCalibrata(dev, 2), 0);
    EXPECT_EQ(AreaCalibrata(dev, 0), 0);
    EXPECT_EQ(AreaCalibrata(dev, 7), 0);
    // Emptied: 0; no calibration: 0; no reference quintals: 0.
    dev.NumContainers = 1;
    EXPECT_DOUBLE_EQ(QuintaliRiempiti(std::vector<RecordMapResaSensori>(20), dev), 0.0);
    TDspMappeDiResaMietitrebbiaDev vuoto = dev;
    for (auto& x : vuoto.ListaSensori)
        x.AreaTot = {};
    EXPECT_DOUBLE_EQ(QuintaliRiempiti(s, vuoto), 0.0);
    dev.TotQuintals = 0;
    EXPECT_DOUBLE_EQ(QuintaliRiempiti(s, dev), 0.0);
    // More states than settings (or fewer): only the common sensors count.
    dev.TotQuintals = 80;
    EXPECT_DOUBLE_EQ(QuintaliRiempiti(std::span(s).first(10), dev), 80.0);
}

TEST(YieldMap, StretchYieldNoteAndColour)
{
    EXPECT_DOUBLE_EQ(ResaTratto(22500.0, 40.0, 20000.0, 25.0, 10000.0).value(), 60.0);
    EXPECT_EQ(NotaMappeDiResa(22500.0, 40.0, 60.0), "MappeDiResa_22500.00_40.00_60");
    // Acres (0.4047 ha): the same stretch per acre.
    EXPECT_NEAR(ResaTratto(22500.0, 40.0, 20000.0, 25.0, 4047.0).value(), 15.0 / (2500.0 / 4047.0), 1e-9);
    EXPECT_DOUBLE_EQ(ResaTratto(20000.0, 40.0, 20000.0, 25.0, 10000.0).value(), 0.0) << "no area";
    EXPECT_EQ(ResaTratto(22500.0, 3.0, 20000.0, 25.0, 10000.0), std::nullopt) << "an unload between";
    const auto n = LeggiNotaResa("MappeDiResa_12500.00_18.40_147");
    ASSERT_TRUE(n);
    EXPECT_DOUBLE_EQ(n->Area, 12500.0);
    EXPECT_DOUBLE_EQ(n->Quintali, 18.4);
    EXPECT_DOUBLE_EQ(n->Resa, 147.0);
    EXPECT_FALSE(LeggiNotaResa("PASS_START"));
    EXPECT_FALSE(LeggiNotaResa("MappeDiResaX_1_2_3"));
    // The ramp: yellow, orange, red; clamped outside; equal limits halfway.
    EXPECT_EQ(ColoreResa(100.0, 100.0, 1000.0), 0x0000FFFFu);
    EXPECT_EQ(ColoreResa(550.0, 100.0, 1000.0), 0x0000A5FFu);
    EXPECT_EQ(ColoreResa(1000.0, 100.0, 1000.0), 0x000000FFu);
    EXPECT_EQ(ColoreResa(-5.0, 100.0, 1000.0), 0x0000FFFFu);
    EXPECT_EQ(ColoreResa(5000.0, 100.0, 1000.0), 0x000000FFu);
    EXPECT_EQ(ColoreResa(7.0, 100.0, 100.0), 0x0000A5FFu);
}

TEST(YieldMap, Calibration)
{
    TDspMappeDiResaMietitrebbiaDev dev;
    dev.ListaSensori.assign(60, {});
    std::vector<RecordMapResaSensori> s(60);
    // OK with the highest stamped sensor at 43 or 45 of 60 (75 %: 45 needed).
    for (const auto [alto, tenuta] : {std::pair{43, false}, std::pair{44, false}, std::pair{45, true}}) {
        RecordMapResaCalibrazione cal;
        cal.AreaSens.assign(60, 0.0);
        for (int i = 0; i <= alto; ++i)
            cal.AreaSens[static_cast<std::size_t>(i)] = 100.0 * (i + 1);
        TDspMappeDiResaMietitrebbiaDev d = dev;
        const EsitoCalibrazione e = CalibrazioneRiempimento(2, 2, cal, s, 0, 0.0, 0.0, 3.0, d);
        EXPECT_TRUE(e.Terminata) << alto;
        EXPECT_EQ(AreaCalibrata(d, 2), tenuta ? 1 : 0) << alto;
        EXPECT_TRUE(cal.AreaSens.empty());
    }
    // A run: the first round starts the record; then area from the moves
    // and each covered sensor stamped once; every sensor reached closes the
    // window and keeps the slot.
    std::vector<RecordMapResaSensori> tre(3);
    TDspMappeDiResaMietitrebbiaDev d;
    d.ListaSensori.assign(3, {});
    RecordMapResaCalibrazione cal;
    EsitoCalibrazione e = CalibrazioneRiempimento(1, 4, cal, tre, 0, 10.0, 0.0, 3.0, d);
    EXPECT_EQ(e.Percentuale, "0%");
    EXPECT_FALSE(e.Terminata);
    tre[0].Attivo = true;
    e = CalibrazioneRiempimento(1, 4, cal, tre, 0, 110.0, 0.0, 3.0, d);
    EXPECT_EQ(e.Percentuale, "33%");
    EXPECT_EQ(e.Area, "300 mq.");
    e = CalibrazioneRiempimento(4, 4, cal, tre, 1, 500.0, 0.0, 3.0, d); // paused: follows, no area
    EXPECT_FALSE(e.Terminata);
    tre[1].Attivo = true;
    e = CalibrazioneRiempimento(1, 4, cal, tre, 1, 600.0, 0.0, 3.0, d);
    EXPECT_EQ(e.Area, "600 mq.");
    EXPECT_FALSE(e.ChiudiCalibrazione);
    tre[2].Attivo = true;
    e = CalibrazioneRiempimento(1, 4, cal, tre, 2, 650.0, 0.0, 3.0, d);
    EXPECT_TRUE(e.ChiudiCalibrazione);
    EXPECT_TRUE(e.Terminata);
    EXPECT_EQ(e.Percentuale, "100%");
    EXPECT_DOUBLE_EQ(d.ListaSensori[0].AreaTot[3], 300.0);
    EXPECT_DOUBLE_EQ(d.ListaSensori[1].AreaTot[3], 600.0);
    EXPECT_DOUBLE_EQ(d.ListaSensori[2].AreaTot[3], 750.0);
    // Reset clears the slot of every sensor; cancel keeps nothing.
    e = CalibrazioneRiempimento(5, 4, cal, tre, 0, 0.0, 0.0, 3.0, d);
    EXPECT_TRUE(e.Terminata);
    EXPECT_EQ(AreaCalibrata(d, 4), 0);
    cal.AreaSens = {5.0, 5.0, 5.0};
    e = CalibrazioneRiempimento(3, 4, cal, tre, 0, 0.0, 0.0, 3.0, d);
    EXPECT_TRUE(e.Terminata);
    EXPECT_EQ(AreaCalibrata(d, 4), 0);
}

} // namespace
} // namespace velkor
