// labels: ble
// The Bluetooth LE bridge's readings as tables: the helper's scan lines and
// status files as it prints them, the status file names, the settings with
// the channels' device lists, and the port the bridge puts its link at.
#include "positioning/ble_bridge.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <fstream>

#include "core/ini_file.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;

TEST(BleScansione, LinesAsTheHelperPrintsThem)
{
    const std::vector<std::string> rover = {"ROVER WZK"};
    struct Caso {
        const char* cosa;
        std::string testo;
        std::vector<std::string> nomi;
        int esito;
        const char* nome;
        const char* indirizzo;
    };
    const Caso casi[] = {
        {"found",
         "Started general BLE scan\n\n4F:11:A0:00:3B:7C (rssi=-80): None\nC4:DE:E2:19:0A:11 (rssi=-61): ROVER WZK\n"
         "\nFinished general BLE scan\n",
         rover, 1, "ROVER WZK", "C4:DE:E2:19:0A:11"},
        {"name and address in any case", "c4:de:e2:19:0a:1f (rssi=-61): Rover Wzk\r\n", rover, 1, "ROVER WZK",
         "c4:de:e2:19:0a:1f"},
        {"names tried in list order", "C4:DE:E2:19:0A:11 (rssi=-61): ROVER 2 WZK\n", {"ROVER 2 WZK", "ROVER"}, 1,
         "ROVER 2 WZK", "C4:DE:E2:19:0A:11"},
        {"the earlier name of the list wins", "C4:DE:E2:19:0A:11 (rssi=-61): ROVER 2 WZK\n", {"ROVER", "ROVER 2 WZK"},
         1, "ROVER", "C4:DE:E2:19:0A:11"},
        {"the first line with a name ends the reading",
         "C4:DE:E2:19:0A:22 (rssi=-50): ROVER 2 WZK\nC4:DE:E2:19:0A:11 (rssi=-61): ROVER WZK\n",
         {"ROVER WZK", "ROVER 2 WZK"}, 1, "ROVER 2 WZK", "C4:DE:E2:19:0A:22"},
        {"a name without an address ends the reading with 0",
         "Found device ROVER WZK\nC4:DE:E2:19:0A:11 (rssi=-61): ROVER WZK\n", rover, 0, "ROVER WZK", ""},
        {"five groups are no address", "C4:DE:E2:19:0A (rssi=-61): ROVER WZK\n", rover, 0, "ROVER WZK", ""},
        {"an address glued to a word is none", "XC4:DE:E2:19:0A:11 ROVER WZK\n", rover, 0, "ROVER WZK", ""},
        {"an error line", "Started general BLE scan\n\nERROR: [org.bluez.Error.NotReady] Resource Not Ready\n", rover,
         -1, "", ""},
        {"error in any case, before the device", "bluetooth error\nC4:DE:E2:19:0A:11 (rssi=-61): ROVER WZK\n", rover,
         -1, "", ""},
        {"an error after the device is not read", "C4:DE:E2:19:0A:11 (rssi=-61): ROVER WZK\nERROR: late\n", rover, 1,
         "ROVER WZK", "C4:DE:E2:19:0A:11"},
        {"other devices only", "Started general BLE scan\n\nC4:DE:E2:19:0A:11 (rssi=-61): HC-08\n", rover, 0, "", ""},
        {"nothing found", "Started general BLE scan\n\nNo devices found\n", rover, 0, "", ""},
        {"an empty name matches nothing", "C4:DE:E2:19:0A:11 (rssi=-61): HC-08\n", {""}, 0, "", ""},
        {"empty output", "", rover, 0, "", ""},
    };
    for (const Caso& c : casi) {
        std::string nome = "stale";
        std::string indirizzo = "stale";
        EXPECT_EQ(LeggiScansioneBle(c.testo, c.nomi, nome, indirizzo), c.esito) << c.cosa;
        EXPECT_EQ(nome, c.nome) << c.cosa;
        EXPECT_EQ(indirizzo, c.indirizzo) << c.cosa;
    }
}

TEST(BleStato, StatusFileTexts)
{
    const std::string avvio = "10:00:00.001 | INFO | linux_pty.py: Port endpoint created on /run/ble/ble1 -> "
                              "/dev/pts/7\n10:00:00.002 | INFO | ble_interface.py: Receiver set up\n";
    struct Caso {
        std::string testo;
        int stato;
    };
    const Caso casi[] = {
        {"", 0},
        {avvio, 0},
        {avvio + "10:00:02.000 | INFO | main.py: Running main loop!\n", 1},
        {avvio + "10:00:02.000 | ERROR | main.py: Bluetooth connection failed: Device was not found.\n", -1},
        // Running wins over a later error, as the whole file is read.
        {avvio + "Running main loop!\n10:09:00.000 | ERROR | main.py: Unexpected Error\n", 1},
        {"running", 1},
        {"error in lower case is not the helper's error", 0},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(StatoBridgeBle(c.testo), c.stato) << c.testo;
}

TEST(BleStato, StatusFileNames)
{
    struct Caso {
        const char* modello;
        int canale;
        const char* nome;
    };
    const Caso casi[] = {
        {"Status.ble", 1, "Status_1.ble"}, {"Status.ble", 3, "Status_3.ble"}, {"Status.ble", 0, "Status_*.ble"},
        {"Bridge_x.txt", 2, "Bridge_2.txt"}, {"Bridge_x_y.txt", 1, "Bridge_1.txt"}, {"Bridge", 3, "Bridge_3"},
        {"a.b.log", 2, "a.b_2.log"},         {"_x.ble", 1, "_1.ble"},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(NomeStatusBle(c.modello, c.canale), c.nome) << c.modello << " " << c.canale;

    struct Nome {
        const char* nome;
        bool semplice;
    };
    const Nome nomi[] = {{"Status.ble", true}, {"", false},         {".", false},          {"..", false},
                         {"../x", false},      {"/etc/x", false},   {"a\\b", false},       {"..x", true}};
    for (const Nome& n : nomi)
        EXPECT_EQ(NomeFileSemplice(n.nome), n.semplice) << n.nome;
}

// A status file setting that is not a plain name never leaves the
// temporary folder: the default name is used.
TEST(BleStato, AStatusSettingOutsideTheTemporaryFolderFallsBackToTheDefault)
{
    const fs::path dir = fs::temp_directory_path() / ("velkor_ble_nomi_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (const char* valore : {"../Status.ble", "/tmp/x_1.ble", "sub\\x.ble", "Status.ble"}) {
        {
            std::ofstream ini(dir / "VELKOR.INI");
            ini << "[BluetoothBLE]\r\nFileStatusBle=" << valore << "\r\n";
        }
        TBluetoothBLE ble({dir / "VELKOR.INI", dir, {}, {}});
        EXPECT_EQ(ble.TrovaStatusBleDaCanale(2), "Status_2.ble") << valore;
    }
    fs::remove_all(dir);
}

TEST(BleImpostazioni, DeviceListsAndChiudiPython)
{
    using Liste = std::array<std::vector<std::string>, 3>;
    const Liste predefinite = {{{"ROVER WZK"}, {"ROVER 2 WZK"}, {"ROVER 3 WZK"}}};
    struct Caso {
        const char* cosa;
        std::string sezione;
        Liste liste;
        int chiudi;
    };
    const Caso casi[] = {
        {"no section: the defaults", "", predefinite, 1},
        {"k = 1 replaces the default, then k = 2 adds", "Dispositivo_1_1=A\r\nDispositivo_2_1=B\r\n",
         {{{"A", "B"}, {"ROVER 2 WZK"}, {"ROVER 3 WZK"}}}, 1},
        {"file order: a 2 before the 1 adds to the default, the 1 then empties",
         "Dispositivo_2_1=B\r\nDispositivo_1_1=A\r\n", {{{"A"}, {"ROVER 2 WZK"}, {"ROVER 3 WZK"}}}, 1},
        {"a gap is ignored", "Dispositivo_1_2=X\r\nDispositivo_3_2=Z\r\nDispositivo_2_2=Y\r\n",
         {{{"ROVER WZK"}, {"X", "Y"}, {"ROVER 3 WZK"}}}, 1},
        {"channels outside 1..3 are ignored",
         "Dispositivo_1_0=Q\r\nDispositivo_1_4=Q\r\nDispositivo_1_x=Q\r\nDispositivo_x_1=Q\r\n", predefinite, 1},
        {"other keys and short keys are ignored", "Device_1_1=Q\r\nDispositivo_1=Q\r\nDispositivo=Q\r\n", predefinite,
         1},
        {"key names in any case", "dispositivo_1_3=lower\r\n", {{{"ROVER WZK"}, {"ROVER 2 WZK"}, {"lower"}}}, 1},
        {"ChiudiPython 0", "ChiudiPython=0\r\n", predefinite, 0},
        {"a stored -1 is read as 1", "ChiudiPython=-1\r\n", predefinite, 1},
        {"a stored -5 is read as 5", "ChiudiPython=-5\r\n", predefinite, 5},
        {"the lowest integer", "ChiudiPython=-2147483648\r\n", predefinite, INT_MAX},
    };
    for (const Caso& c : casi) {
        IniFile ini;
        ini.loadBytes("[BluetoothBLE]\r\n" + c.sezione);
        const ImpostazioniBle imp = LeggiImpostazioniBle(ini);
        EXPECT_EQ(imp.ListaDispositiviBle, c.liste) << c.cosa;
        EXPECT_EQ(imp.ChiudiPython, c.chiudi) << c.cosa;

        // Written and read again: the same lists, and nothing of a longer
        // older list survives.
        IniFile scritto;
        scritto.loadBytes("[BluetoothBLE]\r\nDispositivo_1_1=old\r\nDispositivo_2_1=old\r\nDispositivo_3_1=old\r\n");
        ScriviImpostazioniBle(imp, scritto);
        const ImpostazioniBle riletto = LeggiImpostazioniBle(scritto);
        EXPECT_EQ(riletto.ListaDispositiviBle, c.liste) << c.cosa;
        EXPECT_EQ(riletto.ChiudiPython, c.chiudi) << c.cosa;
    }
}

TEST(BleImpostazioni, SettingsRoundTripWithTheNegativeMarkStoredAsItsAbsoluteValue)
{
    IniFile ini;
    ini.loadBytes("[BluetoothBLE]\r\nSecondiPerConn=12\r\nNotaCom=A\r\nNotaBle=B\r\nFileStatusBle=Bridge_x.txt\r\n"
                  "FileScanBle=S.txt\r\nInterprete=/opt/ble/bin/python3\r\nCartellaBle=/opt/ble\r\n");
    ImpostazioniBle imp = LeggiImpostazioniBle(ini);
    EXPECT_EQ(imp.SecondiPerConn, 12);
    EXPECT_EQ(imp.NotaCom, "A");
    EXPECT_EQ(imp.NotaBle, "B");
    EXPECT_EQ(imp.FileStatusBle, "Bridge_x.txt");
    EXPECT_EQ(imp.FileScanBle, "S.txt");
    EXPECT_EQ(imp.Interprete, "/opt/ble/bin/python3");
    EXPECT_EQ(imp.CartellaBle, "/opt/ble");
    imp.ChiudiPython = -3;
    IniFile out;
    ScriviImpostazioniBle(imp, out);
    EXPECT_EQ(out.readInt("BluetoothBLE", "ChiudiPython", 0), 3);
    EXPECT_EQ(out.readString("BluetoothBLE", "Dispositivo_1_2", "?"), "ROVER 2 WZK");
    EXPECT_EQ(out.readString("BluetoothBLE", "Interprete", "?"), "/opt/ble/bin/python3");

    const ImpostazioniBle predefinite = LeggiImpostazioniBle(IniFile());
    EXPECT_EQ(predefinite.SecondiPerConn, 30);
    EXPECT_EQ(predefinite.NotaCom, "COM0COM1");
    EXPECT_EQ(predefinite.NotaBle, "COM0COM2");
    EXPECT_EQ(predefinite.FileStatusBle, "Status.ble");
    EXPECT_EQ(predefinite.FileScanBle, "Scan.ble");
    EXPECT_EQ(predefinite.Interprete, "/usr/bin/python3");
}

TEST(BlePorta, TheBridgePortIsTheAliasInsideALinkFolder)
{
    platform::PortResolverConfig porte;
    porte.aliases = {{"COM7", "/run/velkor/ble/ble1"},  {"COM8", "/dev/ttyUSB0"},
                     {"COM9", "/run/velkor/ble/"},      {"COM10", "/run/velkor/ble/../x"},
                     {"COM11", "/run/velkor/ble/sub/x"}, {"COM12", "relative/ble1"}};
    porte.linkFolders = {"/run/velkor/ble"};
    struct Caso {
        const char* porta;
        std::optional<fs::path> link;
    };
    const Caso casi[] = {
        {"COM7", fs::path("/run/velkor/ble/ble1")},
        {"com7:", fs::path("/run/velkor/ble/ble1")},
        {" /run/velkor/ble/ble2 ", fs::path("/run/velkor/ble/ble2")},
        {"COM8", std::nullopt},  // a serial device, not a link folder's link
        {"COM9", std::nullopt},  // the folder itself
        {"COM10", std::nullopt}, // leaves the folder
        {"COM11", std::nullopt}, // below it
        {"COM12", std::nullopt},
        {"COM13", std::nullopt}, // no alias
        {"", std::nullopt},
        {"/tmp/ble1", std::nullopt},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(PortaBridgeBle(porte, c.porta), c.link) << c.porta;

    porte.linkFolders.clear();
    EXPECT_EQ(PortaBridgeBle(porte, "COM7"), std::nullopt);
}

} // namespace
} // namespace velkor
