// The tool settings window's logic: the configuration list, the pages, the
// receivers' models, ports and rates, the device slots and the antenna
// geometry, with the restarts it asks for recorded.
// labels: tools windows

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>

#include "core/attrezzo.h"
#include "core/ini_file.h"
#include "core/traduzioni.h"
#include "platform/file_system.h"
#include "tools/fin_campitor.h"
#include "tools/fin_lavrendo.h"
#include "tools/modelli_gps.h"
#include "tools/support/temp_dir.h"
#include "tools/tool_file.h"

namespace velkor {
namespace {

// A window over a tool list, recording what it restarts ("stop", "start",
// "ch<N>" with the port of receiver 1 at that moment, "last<N>").
struct Banco {
    testing::TempDir dir;
    TAttrezzo lista;
    std::vector<std::string> log;
    ContestoEdizione edizione{'B', 2, 0};
    StatoCampitor stato;
    std::vector<std::string> seriali;
    std::vector<std::string> macchine = {"Fendt", "Same"};
    std::vector<std::string> attrezzi = {"Pandrel", "Mappe di Resa Mietitrebbia"};
    bool doppio = false;

    explicit Banco(int n = 1)
    {
        std::vector<std::unique_ptr<TDatiAttrezzo>> v;
        for (int i = 0; i < n; ++i) {
            auto t = std::make_unique<TDatiAttrezzo>();
            t->GPSPort_1 = "COM" + std::to_string(i + 1);
            t->GPSModelView = "593-712 UBLOX";
            v.push_back(std::move(t));
        }
        lista.Sostituisci(std::move(v), 0);
        Trad_LoadFinCampitor(ListaTraduzioni());
    }

    DipendenzeFinCampitor dip()
    {
        DipendenzeFinCampitor d;
        d.Attrezzo = &lista;
        d.DirDrv = dir.path();
        d.Edizione = [this] { return edizione; };
        d.Stato = [this] { return stato; };
        d.DoppioGPSAttivo = [this] { return doppio; };
        d.ListaSeriali = [this] { return seriali; };
        d.Macchine = [this] { return macchine; };
        d.Attrezzature = [this] { return attrezzi; };
        d.AggAntennaGPS = [this](int c) { log.push_back("ch" + std::to_string(c) + ":" + lista.Corrente()->GPSPort_1); };
        d.RiavviaDispositivi = [this](bool f, bool a) {
            if (f)
                log.push_back("stop");
            if (a)
                log.push_back("start");
        };
        d.ScriviLastTool = [this](int i) { log.push_back("last" + std::to_string(i)); };
        return d;
    }
};

TEST(FinCampitor, ConfigurationListOperations)
{
    {
        Banco b(1);
        TFinCampitor w(b.dip());
        w.Mostra();
        EXPECT_EQ(w.TestoContatore(), "1 / 1");
        EXPECT_FALSE(w.ContatoreAbilitato());
        EXPECT_FALSE(w.DomandaEliminazione());
        w.Elimina();
        EXPECT_EQ(b.lista.Count(), 1);
        b.log.clear();
        w.Aggiungi();
        EXPECT_EQ(w.TestoContatore(), "2 / 2");
        EXPECT_TRUE(w.ContatoreAbilitato());
        EXPECT_EQ(b.log, (std::vector<std::string>{"stop", "last1", "ch0:COM1", "start"}));
        EXPECT_EQ(b.lista.Corrente()->GPSPort_1, "COM1") << "a copy of the current one";
        // Saved before the switch.
        TAttrezzo letto;
        ToolFileLoadList(b.dir.path(), letto);
        EXPECT_EQ(letto.Count(), 2);
    }
    {
        Banco b(3);
        b.lista.ImpostaCorrente(2);
        TFinCampitor w(b.dip());
        w.Mostra();
        b.log.clear();
        w.Elimina();
        EXPECT_EQ(w.TestoContatore(), "2 / 2");
        EXPECT_EQ(b.log, (std::vector<std::string>{"stop", "last1", "ch0:COM2", "start"}));
    }
    {
        Banco b(3);
        TFinCampitor w(b.dip());
        w.Mostra();
        b.log.clear();
        w.Elimina();
        EXPECT_EQ(w.TestoContatore(), "1 / 2");
        EXPECT_EQ(b.lista.Corrente()->GPSPort_1, "COM2") << "the former second is current and its port opened";
        EXPECT_EQ(b.log, (std::vector<std::string>{"stop", "last0", "ch0:COM2", "start"}));
        b.log.clear();
        w.ConfigurazioneScelta(0);
        EXPECT_TRUE(b.log.empty()) << "choosing the current one does nothing";
        w.ConfigurazioneScelta(1);
        EXPECT_EQ(b.log, (std::vector<std::string>{"stop", "last1", "ch0:COM3", "start"}));
        const auto voci = w.VociConfigurazioni();
        ASSERT_EQ(voci.size(), 2u);
        EXPECT_EQ(voci[0], "Setting 1\r\nTractor: No selected\r\nTool: No selected");
    }
}

TEST(FinCampitor, DeleteQuestionHeightFollowsItsLines)
{
    Banco b(2);
    TFinCampitor w(b.dip());
    auto q = w.DomandaEliminazione();
    ASSERT_TRUE(q);
    EXPECT_EQ(q->Testo, "Delete current setting?");
    EXPECT_EQ(q->Altezza, 132);
    EXPECT_TRUE(q->Centrato);
    b.lista.ModificaCorrente([](TDatiAttrezzo& t) {
        t.Macchina = "Fendt";
        t.DevMacchina[1] = "Automatic pilot";
    });
    q = w.DomandaEliminazione();
    ASSERT_TRUE(q);
    EXPECT_EQ(q->Righe, 4);
    EXPECT_EQ(q->Altezza, 276);
    EXPECT_FALSE(q->Centrato);
    EXPECT_EQ(q->Testo, "Delete current setting?\r\n\r\nTractor: Fendt\r\nDevice 2: Automatic pilot");
}

TEST(FinCampitor, PagesTurnOverTheVisibleOnes)
{
    Banco b;
    b.stato.TriploAttivo = true;
    TFinCampitor w(b.dip());
    w.Mostra();
    EXPECT_EQ(w.TestoNumeroPagina(), "1 / 5"); // tractor, tool, port, master 1, master 1/3
    w.GiraPagina(-1);
    EXPECT_EQ(w.PaginaAttiva(), PaginaCampitor::GPSMaster1Master3);
    EXPECT_EQ(w.TestoNumeroPagina(), "5 / 5");
    w.GiraPagina(-1);
    EXPECT_EQ(w.PaginaAttiva(), PaginaCampitor::GPSSettaggioMaster1);
    EXPECT_EQ(w.TitoloPagina(PaginaCampitor::GPSSettaggioMaster1), "GPS - Setting Master 1");
    w.GiraPagina(1);
    w.GiraPagina(1);
    EXPECT_EQ(w.PaginaAttiva(), PaginaCampitor::Trattore);

    b.edizione = {'H', 8, 0};
    b.stato = {};
    w.Mostra();
    EXPECT_EQ(w.PaginaAttiva(), PaginaCampitor::Attrezzo) << "no tractor page in working mode 8";
    for (int i = 0; i < 6; ++i) {
        w.GiraPagina(1);
        EXPECT_NE(w.PaginaAttiva(), PaginaCampitor::Trattore);
    }
    EXPECT_TRUE(w.NomiMacchine() == std::vector<std::string>{""});
}

TEST(FinCampitor, ReceiverPortRules)
{
    struct Caso {
        const char* cosa;
        std::vector<std::string> seriali;
        std::array<std::string, 3> memorizzate;
        bool noForce;
        std::array<std::string, 3> attese;
        bool riaperti;
    };
    const Caso casi[] = {
        {"missing port moves to the GNSS port", {"COM1: - Serial port", "COM4: - GPS (ACM)"}, {"COM7", "", ""}, false,
         {"COM4", "", ""}, true},
        {"NoFPorts: COM1 first is skipped", {"COM1: - Serial port", "COM4: - GPS (ACM)"}, {"COM7", "", ""}, true,
         {"COM4", "", ""}, true},
        {"two serial ports: the first", {"COM3: - Serial port", "COM4: - Serial port"}, {"COM7", "", ""}, false,
         {"COM3", "", ""}, true},
        {"no port at all keeps the stored one", {}, {"COM7", "", ""}, false, {"COM7", "", ""}, false},
        {"receiver 2 on the same port is dropped", {"COM4: - GPS (ACM)", "COM5: - Serial port"}, {"COM4", "com4", ""},
         false, {"COM4", "", ""}, true},
        {"receiver 2 moves to a free GNSS port", {"COM4: - GPS (ACM)", "COM5: - Serial port", "COM6: - GPS (WCH)"},
         {"COM4", "COM5", ""}, false, {"COM4", "COM6", ""}, true},
        {"settled ports change nothing", {"COM4: - GPS (ACM)", "COM6: - GPS (WCH)"}, {"COM4", "COM6", ""}, false,
         {"COM4", "COM6", ""}, false},
    };
    for (const Caso& c : casi) {
        Banco b;
        b.seriali = c.seriali;
        b.lista.ModificaCorrente([&](TDatiAttrezzo& t) {
            t.GPSPort_1 = c.memorizzate[0];
            t.GPSPort_2 = c.memorizzate[1];
            t.GPSPort_3 = c.memorizzate[2];
        });
        auto d = b.dip();
        d.NoForcePorts = c.noForce;
        TFinCampitor w(d);
        w.Mostra();
        const auto t = b.lista.Corrente();
        EXPECT_EQ((std::array<std::string, 3>{t->GPSPort_1, t->GPSPort_2, t->GPSPort_3}), c.attese) << c.cosa;
        EXPECT_EQ(std::count(b.log.begin(), b.log.end(), "ch0:" + c.attese[0]) > 0, c.riaperti) << c.cosa;
    }
}

TEST(FinCampitor, PortChoiceStoresBluetoothKindAndReopens)
{
    Banco b;
    b.seriali = {"COM4: - GPS (ACM)", "BLE0: - Bluetooth (BLE)", "COM9: - Bluetooth (BTH)"};
    b.lista.ModificaCorrente([](TDatiAttrezzo& t) { t.GPSPort_1 = "COM4"; });
    TFinCampitor w(b.dip());
    w.Mostra();
    b.log.clear();
    w.PortaCambiata(1, 1);
    EXPECT_EQ(b.lista.Corrente()->GPSPort_1, "BLE0");
    EXPECT_EQ(b.lista.Corrente()->GPSBluetooth_1, 2);
    EXPECT_EQ(b.log, std::vector<std::string>{"ch0:BLE0"});
    w.PortaCambiata(2, 2); // the same port as receiver 1
    EXPECT_EQ(b.lista.Corrente()->GPSPort_2, "");
    EXPECT_EQ(w.PortaScelta(2), 0);
    w.PortaCambiata(2, 3);
    EXPECT_EQ(b.lista.Corrente()->GPSPort_2, "COM9");
    EXPECT_EQ(b.lista.Corrente()->GPSBluetooth_2, 1);
}

TEST(FinCampitor, ModelListAndRates)
{
    Banco b;
    b.lista.ModificaCorrente([](TDatiAttrezzo& t) {
        t.GPSModelView = "K803 B COMNAV";
        t.GPSFrequency = 7;
    });
    std::ofstream(b.dir / "GPSTYPE.INF") << "MY RECEIVER\r\n";
    b.edizione = {'F', 6, 1};
    {
        TFinCampitor w(b.dip()); // FileGPSType off: the file is ignored
        w.Mostra();
        EXPECT_EQ(w.Modelli().size(), 5u);
        EXPECT_EQ(b.lista.Corrente()->GPSModelView, "481-285 B UNICORE DOUBLE RTK");
        EXPECT_EQ(b.lista.Corrente()->GPSFrequency, 1);
        EXPECT_EQ(*platform::readFileBytes(b.dir / "GPSTYPE.INF"), "MY RECEIVER\r\n");
        EXPECT_GE(std::count(b.log.begin(), b.log.end(), "ch0:COM1"), 2) << "model and rate reopen the channels";
        w.FrequenzaCambiata(3);
        EXPECT_EQ(b.lista.Corrente()->GPSFrequency, 10);
    }
    std::filesystem::remove(b.dir / "GPSTYPE.INF");
    EXPECT_EQ(CaricaModelliGPS(b.dir.path(), {true, 6, false}).size(), 5u);
    const std::string scritto = *platform::readFileBytes(b.dir / "GPSTYPE.INF");
    EXPECT_EQ(scritto.substr(0, 30), "481-285 B UNICORE DOUBLE RTK\r\n");
    EXPECT_EQ(CaricaModelliGPS(b.dir.path(), {true, 2, false}).size(), 5u) << "a later start keeps the file";
    EXPECT_EQ(CaricaModelliGPS(b.dir.path(), {false, 2, false}).size(), 18u);
    EXPECT_EQ(CaricaModelliGPS(b.dir.path(), {false, 8, true}).size(), 18u) << "simulated board: not filtered";
}

TEST(FinCampitor, DeviceSlotsOfferOneCategoryPerSlot)
{
    Banco b;
    b.lista.ModificaCorrente([](TDatiAttrezzo& t) {
        t.Attrezzatura = "Pandrel";
        t.DevAttrezzatura[0] = "Inclinometer VG50";
    });
    TFinCampitor w(b.dip());
    w.Mostra();
    auto offre = [&w](int slot, const char* nome) {
        const auto& l = w.ListaSlot(false, slot);
        return std::find(l.begin(), l.end(), nome) != l.end();
    };
    EXPECT_TRUE(offre(0, "Inclinometer RS485"));
    for (int s = 1; s < 4; ++s)
        EXPECT_FALSE(offre(s, "Inclinometer RS485")) << s;
    EXPECT_EQ(w.ColoreAttrezzatura("Inclinometer VG50"), 0x7FD2FF);
    EXPECT_EQ(w.ColoreAttrezzatura("Ombrivo - Sprayer 3 - Sections"), 0x40BBFF);
    EXPECT_EQ(w.ColoreAttrezzatura(""), kColoreInfoBk);
    EXPECT_EQ(TFinCampitor::ColoreMacchina("Automatic pilot", b.edizione), 0x55C3FF);
    EXPECT_EQ(w.VociSlot(false, 1).front(), "$" + std::to_string(kColoreInfoBk));
    EXPECT_EQ(w.FinestreDelBox(false, 1), std::vector<FinestraDispositivo>{FinestraDispositivo::Inclinometro});

    // The slot emptied: another slot may take the inclinometer.
    b.log.clear();
    w.DispositivoScelto(false, 1, std::string());
    EXPECT_EQ(b.log, (std::vector<std::string>{"stop", "start"}));
    EXPECT_TRUE(offre(2, "Inclinometer RS485"));
    // A cancelled chooser still restarts the threads.
    b.log.clear();
    w.DispositivoScelto(false, 2, std::nullopt);
    EXPECT_EQ(b.log, (std::vector<std::string>{"stop", "start"}));

    // A catalogue device, then another implement: the slot is cleared.
    const std::string seme = w.ListaSlot(false, 0).at(1);
    w.DispositivoScelto(false, 1, seme);
    EXPECT_EQ(b.lista.Corrente()->DevAttrezzatura[0], seme);
    b.log.clear();
    w.AttrezzaturaScelta(std::string("Mappe di Resa Mietitrebbia"));
    if (!NomeDispositivoInLista(seme, w.ListaSlot(false, 0))) {
        EXPECT_EQ(b.lista.Corrente()->DevAttrezzatura[0], "");
        EXPECT_EQ(std::count(b.log.begin(), b.log.end(), "stop"), 2);
    }

    // Scrolling stops at 0 and 2.
    w.Scorri(false, -1);
    EXPECT_EQ(w.PosDeviceTool(), 0);
    for (int i = 0; i < 4; ++i)
        w.Scorri(false, 1);
    EXPECT_EQ(w.PosDeviceTool(), 2);
    EXPECT_EQ(w.SlotDelBox(false, 1), 2);
    EXPECT_EQ(w.SlotDelBox(false, 2), 3);
    EXPECT_EQ(w.SlotDelBox(true, 3), -1);
}

TEST(FinCampitor, NamesNotOfferedAreCleared)
{
    Banco b;
    b.lista.ModificaCorrente([](TDatiAttrezzo& t) {
        t.Macchina = "Deutz";
        t.Attrezzatura = "same";
    });
    b.macchine = {"Fendt"};
    b.attrezzi = {"Same"};
    TFinCampitor w(b.dip());
    w.Mostra();
    EXPECT_EQ(b.lista.Corrente()->Macchina, "");
    EXPECT_EQ(b.lista.Corrente()->Attrezzatura, "same") << "compared upper-cased";
    EXPECT_EQ(TestoSezioni(6.0, 4), "6.00 m. (4)");
    EXPECT_EQ(TestoSezioni(6.0, 1), "6.00 m.");
}

TEST(FinCampitor, AntennaGeometry)
{
    const std::pair<double, double> quarti[] = {{0, 100}, {100, 200}, {200, -100}, {-100, 0}, {37.5, 100}, {-150, -100}};
    for (const auto& [da, a] : quarti)
        EXPECT_EQ(QuartoDiGiro(da), a) << da;

    Banco b;
    TFinCampitor w(b.dip());
    w.Mostra();
    w.ImpostaValore(CampoCampitor::GPSAlignAdjAzim, 45.0);
    EXPECT_NEAR(b.lista.Corrente()->GPSAlignAdjAzim, 50.0, 1e-9);
    EXPECT_NEAR(w.Valore(CampoCampitor::GPSAlignAdjAzim), 45.0, 1e-9);
    w.ImpostaValore(CampoCampitor::GPSAlignAdjSlope, 2.0);
    EXPECT_NEAR(b.lista.Corrente()->GPSAlignAdjSlope, 2.2222, 1e-4);
    w.ImpostaValore(CampoCampitor::GPSAltezzaAnt, -3.0);
    EXPECT_EQ(b.lista.Corrente()->GPSAltezzaAnt, 0.0) << "the editor's range";

    w.ImpostaValore(CampoCampitor::GPSAlignAdjAzim, 0.0);
    for (double gradi : {90.0, 180.0, -90.0, 0.0}) {
        w.QuartoDiGiroAzim(false);
        EXPECT_NEAR(w.Valore(CampoCampitor::GPSAlignAdjAzim), gradi, 1e-9);
    }
    w.ImpostaValore(CampoCampitor::GPSAlignAdjAzim, 30.0); // 33.33 gon
    w.CalcolaOffsetLaterale(2.0);
    const double a = (30.0 / 0.9) * std::acos(-1.0) / 200.0;
    EXPECT_NEAR(b.lista.Corrente()->GPSDistLaterale, std::sin(a), 1e-9);
    EXPECT_NEAR(b.lista.Corrente()->GPSDistAvanti, std::cos(a), 1e-9);
    w.CalcolaAnt3Azim();
    EXPECT_EQ(b.lista.Corrente()->GPS3AlignAdjAzim, 100.0);
    w.CalcolaSlope(0.5, true, 9.0, false);
    EXPECT_NEAR(b.lista.Corrente()->GPSAlignAdjSlope, 2.2222 - 0.5, 1e-4);
}

TEST(FinCampitor, AlignmentFrame)
{
    const DisposizioneCornice due = DisponiCornice(792, 80, "HEADING_INIZIA", "ANNULLA");
    EXPECT_TRUE(due.OkVisibile && due.CancelVisibile);
    EXPECT_EQ(due.OkLeft, 792 - 80 - 8);
    EXPECT_EQ(due.CancelLeft, 8);
    const DisposizioneCornice una = DisponiCornice(792, 80, "", "HEADING_ANNULLA");
    EXPECT_FALSE(una.OkVisibile);
    EXPECT_EQ(una.CancelLeft, 356);

    Banco b;
    TFinCampitor w(b.dip());
    w.MostraCornice("Adjust GPS heading?", "HEADING_INIZIA", "ANNULLA");
    EXPECT_TRUE(w.CorniceVisibile());
    EXPECT_EQ(w.CorniceCancel(), "") << "ANNULLA starts nothing";
    EXPECT_FALSE(w.CorniceVisibile());
    w.MostraCornice("Heading adjustment 12/100 m", "HEADING_FINE", "HEADING_ANNULLA");
    EXPECT_EQ(w.CorniceOk(), "HEADING_FINE");
    EXPECT_EQ(w.CodiceOk(), "");
}

} // namespace
} // namespace velkor

// ---- the simplified window of easy mode

namespace velkor {
namespace {

struct BancoLavrendo {
    testing::TempDir dir;
    TAttrezzo lista;
    std::vector<std::string> log;
    ContestoEdizione edizione{'B', 2, 0};

    explicit BancoLavrendo(const std::function<void(TDatiAttrezzo&)>& prepara)
    {
        std::vector<std::unique_ptr<TDatiAttrezzo>> v;
        v.push_back(std::make_unique<TDatiAttrezzo>());
        v.back()->GPSPort_1 = "COM4";
        prepara(*v.back());
        lista.Sostituisci(std::move(v), 0);
        Trad_LoadFinCampitor(ListaTraduzioni());
    }
    DipendenzeFinLavrendo dip()
    {
        DipendenzeFinLavrendo d;
        d.Attrezzo = &lista;
        d.DirDrv = dir.path();
        d.Edizione = [this] { return edizione; };
        d.ListaSeriali = [] { return std::vector<std::string>{"COM1: - Serial port", "COM4: - GPS (ACM)"}; };
        d.AggAntennaGPS = [this](int c) { log.push_back("ch" + std::to_string(c)); };
        d.RiavviaSezioni = [this] { log.push_back("sections"); };
        return d;
    }
};

TEST(FinLavrendo, SimplifiesOnlyOnConfirmation)
{
    struct Caso {
        const char* cosa;
        std::function<void(TDatiAttrezzo&)> prepara;
        ContestoEdizione edizione;
        std::size_t rimossi;
        std::vector<std::string> restartOk;
    };
    const Caso casi[] = {
        {"three receivers lose 2 and 3", [](TDatiAttrezzo& t) { t.GPSPort_2 = "COM5"; t.GPSPort_3 = "COM6"; },
         {'B', 2, 0}, 2, {"ch0"}},
        {"another device in slot 1", [](TDatiAttrezzo& t) { t.DevAttrezzatura[0] = "Inclinometer VG50"; },
         {'B', 2, 0}, 1, {"sections"}},
        {"the sprayer in a pile edition without passes",
         [](TDatiAttrezzo& t) { t.DevAttrezzatura[0] = "Ombrivo - Sprayer 3 - Sections"; }, {'F', 6, -1}, 1,
         {"sections"}},
        {"the sprayer stays", [](TDatiAttrezzo& t) { t.DevAttrezzatura[0] = "Ombrivo - Sprayer 3 - Sections"; },
         {'B', 2, 0}, 0, {}},
    };
    for (const Caso& c : casi) {
        for (bool ok : {false, true}) {
            BancoLavrendo b(c.prepara);
            b.edizione = c.edizione;
            const TDatiAttrezzo prima = *b.lista.Corrente();
            TFinLavrendo w(b.dip());
            w.Mostra();
            EXPECT_EQ(w.DaRimuovere().size(), c.rimossi) << c.cosa;
            EXPECT_EQ(*b.lista.Corrente(), prima) << c.cosa << ": opening changes nothing";
            if (!ok) {
                w.Annulla();
                EXPECT_EQ(*b.lista.Corrente(), prima) << c.cosa;
                EXPECT_TRUE(b.log.empty()) << c.cosa;
                continue;
            }
            EXPECT_TRUE(w.Conferma());
            EXPECT_EQ(b.log, c.restartOk) << c.cosa;
            const auto t = b.lista.Corrente();
            EXPECT_EQ(t->GPSPort_2 + t->GPSPort_3, "") << c.cosa;
            if (c.rimossi > 0 && c.restartOk == std::vector<std::string>{"sections"}) {
                EXPECT_EQ(t->DevAttrezzatura[0], "") << c.cosa;
            }
            TAttrezzo letto;
            ToolFileLoadList(b.dir.path(), letto);
            EXPECT_EQ(*letto.Corrente(), *t) << c.cosa;
        }
    }
}

TEST(FinLavrendo, SprayerCheckPortAndCancel)
{
    BancoLavrendo b([](TDatiAttrezzo& t) { t.GPSPort_1 = "COM7"; });
    TFinLavrendo w(b.dip());
    w.Mostra();
    EXPECT_EQ(b.lista.Corrente()->GPSPort_1, "COM4") << "receiver 1's rule: the GNSS port";
    EXPECT_EQ(w.NomeSprayer(), "Ombrivo - Sprayer 3 - Sections");
    b.log.clear();
    w.SprayerClick();
    EXPECT_EQ(b.lista.Corrente()->DevAttrezzatura[0], w.NomeSprayer());
    w.SprayerClick();
    EXPECT_EQ(b.lista.Corrente()->DevAttrezzatura[0], "");
    EXPECT_EQ(b.log, (std::vector<std::string>{"sections", "sections"}));
    w.SprayerClick();
    w.ImpostaDistanzaPtLavoro(-250.0);
    EXPECT_EQ(b.lista.Corrente()->GPSDistPtLavoro, -100.0);
    b.log.clear();
    w.Annulla();
    EXPECT_EQ(b.lista.Corrente()->GPSPort_1, "COM7");
    EXPECT_EQ(b.lista.Corrente()->DevAttrezzatura[0], "");
    EXPECT_EQ(b.log, (std::vector<std::string>{"ch0", "sections"}));
    EXPECT_FALSE(w.ImpostaSprayerVisibile()) << "the controller does not run";
}

} // namespace
} // namespace velkor
