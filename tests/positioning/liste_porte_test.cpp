// labels: serial
// The port, speed and LAN address lists of the settings windows, from a
// fixture sysfs and /dev (never the machine's own), and the port names of
// the settings.
#include "positioning/liste_porte.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "core/ini_file.h"
#include "peers/pty_peer.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;
using V = std::vector<std::string>;

class Macchina : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device rd;
        root_ = fs::temp_directory_path() / ("velkor_liste_" + std::to_string(rd()) + std::to_string(::getpid()));
        fs::create_directories(root_ / "sys" / "class" / "tty");
        fs::create_directories(root_ / "dev" / "serial" / "by-id");
        src_.sysRoot = root_ / "sys";
        src_.devRoot = root_ / "dev";
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    void tty(const std::string& name, const std::string& driver)
    {
        const fs::path t = root_ / "sys" / "class" / "tty" / name;
        fs::create_directories(t / "device");
        fs::create_directories(root_ / "sys" / "drivers" / driver);
        fs::create_symlink(root_ / "sys" / "drivers" / driver, t / "device" / "driver");
        std::ofstream(root_ / "dev" / name).put('x');
    }
    std::string dev(const std::string& name) const { return (root_ / "dev" / name).string(); }

    fs::path root_;
    SorgentePorte src_;
};

TEST(ListePorte, Labels)
{
    struct Case {
        const char* nodo;
        const char* driver;
        const char* label;
    };
    const Case cases[] = {
        {"ttyS0", "serial8250", "Serial port"}, {"ttyS4", "port", "Serial port"},
        {"ttyAMA0", "uart-pl011", "Serial port"}, {"ttyUSB0", "pl2303", "Prolific port"},
        {"rfcomm0", "", "Bluetooth (BTH)"},     {"ttyACM0", "cdc_acm", "GPS (ACM)"},
        {"ttyUSB1", "ch341-uart", "GPS (WCH)"}, {"ttyUSB2", "cp210x", "Silicon labs"},
        {"ttyUSB3", "ftdi_sio", "Virtual port"}, {"ttyUSB4", "option1", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EtichettaPorta(c.nodo, c.driver, false), c.label) << c.nodo;
    EXPECT_EQ(EtichettaPorta("ttyUSB4", "option1", true), "( option1 )");
}

TEST_F(Macchina, PortListWithLabelsAndSettingsNames)
{
    tty("ttyS0", "serial8250");
    tty("ttyACM0", "cdc_acm");
    tty("ttyUSB0", "ftdi_sio");
    tty("ttyUSB1", "option1");
    fs::create_symlink("../../ttyACM0", root_ / "dev" / "serial" / "by-id" / "usb-u-blox_GNSS-if00");
    src_.config.aliases["COM3"] = dev("ttyUSB0");

    V lista{"stale entry"};
    InserisciListaSeriali(lista, false, src_);
    EXPECT_EQ(lista, (V{(root_ / "dev" / "serial" / "by-id" / "usb-u-blox_GNSS-if00").string() + ": - GPS (ACM)",
                        dev("ttyS0") + ": - Serial port", "COM3: - Virtual port"}));
    InserisciListaSeriali(lista, true, src_);
    EXPECT_EQ(lista.size(), 4u);
    EXPECT_EQ(lista.back(), dev("ttyUSB1") + ": - ( option1 )");
}

TEST_F(Macchina, TheBridgeLinksAreBluetoothLE)
{
    testpeers::PtyPair pty;
    const fs::path links = root_ / "links";
    fs::create_directories(links);
    fs::create_symlink(pty.slavePath(), links / "ttyBLE0");
    fs::create_symlink("/etc/hostname", links / "notaport");
    src_.config.linkFolders = {links};
    V lista;
    InserisciListaSeriali(lista, false, src_);
    EXPECT_EQ(lista, V{(links / "ttyBLE0").string() + ": - Bluetooth (BLE)"});
    src_.config.aliases["COM9"] = (links / "ttyBLE0").string();
    InserisciListaSeriali(lista, false, src_);
    EXPECT_EQ(lista, V{"COM9: - Bluetooth (BLE)"});
}

TEST_F(Macchina, CreaListaSeriali)
{
    tty("ttyUSB0", "ftdi_sio");
    tty("ttyUSB1", "cp210x");
    tty("ttyUSB2", "ch341");
    src_.config.aliases = {{"COM1", dev("ttyUSB0")}, {"COM2", dev("ttyUSB1")}, {"COM5", dev("ttyUSB2")}};
    V lst;
    // The receivers' ports are left out, the second antenna's too even when
    // only the first is in use; "COM2:" is the port COM2.
    EXPECT_EQ(CreaListaSeriali(lst, "com5", false, true, false, {"COM1", "COM2:", ""}, src_), 0);
    EXPECT_EQ(lst, V{"COM5: - GPS (WCH)"});
    EXPECT_EQ(CreaListaSeriali(lst, "COM5:", false, true, true, {"COM1", "COM2", ""}, src_), 1);
    EXPECT_EQ(lst, (V{"", "COM5: - GPS (WCH)"}));
    EXPECT_EQ(CreaListaSeriali(lst, "COM7", false, false, false, {}, src_), -1);
    EXPECT_EQ(lst.size(), 3u);
}

TEST_F(Macchina, AMachineWithoutPortsOffersTheStoredOne)
{
    V lst{"old"};
    EXPECT_EQ(CreaListaSeriali(lst, "COM4", false, false, false, {}, src_), 0);
    EXPECT_EQ(lst, V{"COM4"});
    EXPECT_EQ(CreaListaSeriali(lst, "COM4", false, true, true, {"COM4"}, src_), -1);
    EXPECT_EQ(lst, V{""});
}

TEST(ListePorte, SpeedsAndLanAddresses)
{
    V baud{"x"};
    OttieniListaBaudRate(baud);
    EXPECT_EQ(baud, (V{"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"}));

    V lan;
    EXPECT_EQ(CreaListaEthernet(lan, "192.168.1.203", true), 3);
    EXPECT_EQ(lan, (V{"", "192.168.1.201", "192.168.1.202", "192.168.1.203", "192.168.1.204", "192.168.1.205"}));
    // The list is not cleared: a caller that refills it clears it first.
    EXPECT_EQ(CreaListaEthernet(lan, "10.0.0.1", false), -1);
    EXPECT_EQ(lan.size(), 11u);
}

TEST(ListePorte, PortNamesOfTheSettings)
{
    IniFile ini;
    ini.loadBytes("[SerialPorts]\r\nCOM3=/dev/serial/by-id/usb-x-if00\r\nCOM4:= /dev/ttyUSB1 \r\n"
                  "LinkFolders=/run/velkor/ble; /tmp/links ;\r\nCOM9=\r\n");
    const auto cfg = LeggiConfigPorte(ini);
    EXPECT_EQ(cfg.aliases.size(), 2u);
    EXPECT_EQ(cfg.aliases.at("COM3"), "/dev/serial/by-id/usb-x-if00");
    EXPECT_EQ(cfg.aliases.at("COM4"), "/dev/ttyUSB1");
    EXPECT_EQ(cfg.linkFolders, (std::vector<fs::path>{"/run/velkor/ble", "/tmp/links"}));
}

} // namespace
} // namespace velkor
