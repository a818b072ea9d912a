// labels: ble e2e
//
// A Bluetooth LE receiver in the real program: the edition A program in a
// fresh folder, its main receiver on COM7 with the Bluetooth LE setting,
// COM7 standing for a link in a [SerialPorts] link folder, and the
// stand-in for the helper (tests/peers/ble_serial_peer) as the bridge's
// interpreter, with a receiver on a pseudo-terminal behind it. Checks that
// the start-up reaches the bridge: the scan and the bridge run with the
// helper's arguments, the channel then opens the bridge's pseudo-terminal
// and its set-up lines cross the bridge to the receiver; and that the
// orderly close (SIGTERM) stops the bridge and deletes its status file.

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/support/lancio_programma.h"
#include "app/support/turno_programmi.h"
#include "core/attrezzo.h"
#include "core/avvio.h"
#include "peers/pty_peer.h"
#include "tools/tool_file.h"

extern char** environ;

namespace velkor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The program, ended with SIGKILL when the test leaves early.
class Programma {
public:
    Programma(const fs::path& eseguibile, const std::map<std::string, std::string>& extra)
        : p_(test::avvia(eseguibile, extra))
    {
    }
    pid_t pid() const { return p_.pid; }
    std::optional<int> attendiFine(std::chrono::milliseconds limite)
    {
        const auto codice = test::attendiFine(p_.pid, limite);
        if (codice)
            p_.pid = -1;
        return codice;
    }

private:
    test::Processo p_;
};

std::string leggi(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// True when process `pid` has `dispositivo` open.
bool haAperto(pid_t pid, const fs::path& dispositivo)
{
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        std::error_code ec2;
        if (fs::read_symlink(e.path(), ec2) == dispositivo)
            return true;
    }
    return false;
}

TEST(BluetoothProgramma, TheStartUpOpensTheReceiverThroughTheBridgeAndTheCloseStopsIt)
{
    const test::TurnoProgrammi turno;
    int id = 0;
    FindProcess("VELKOR", id);
    if (id != 0)
        GTEST_SKIP() << "another Velkor program runs on this machine (pid " << id << ")";

    test::TempDir cartella("ble_prog");
    const fs::path programma = cartella.path() / "prog";
    const fs::path link = cartella.path() / "links" / "ble1";
    const fs::path peer = cartella.path() / "peer";
    for (const fs::path& d : {programma, link.parent_path(), peer})
        fs::create_directories(d);

    testpeers::PtyPair pty;
    testpeers::ReceiverPeer ricevitore(pty); // what the channel sends the receiver
    std::ofstream(peer / "scan.txt") << "C4:DE:E2:19:0A:11 (rssi=-61): ROVER WZK\n";
    std::ofstream(peer / "source") << pty.slavePath();

    {
        std::ofstream ini(programma / "VELKOR.INI");
        ini << "[SerialPorts]\r\nCOM7=" << link.string() << "\r\nLinkFolders=" << link.parent_path().string()
            << "\r\n[BluetoothBLE]\r\nInterprete=" << (fs::path(VELKOR_PEERS_DIR) / "ble_serial_peer").string()
            << "\r\nSecondiPerConn=20\r\n";
    }
    // The tool: its main receiver is a Bluetooth LE receiver on COM7 whose
    // set-up sends lines the receiver can see.
    {
        TAttrezzo attrezzo;
        auto t = std::make_unique<TDatiAttrezzo>();
        t->Macchina = "Tractor";
        t->Attrezzatura = "Sprayer";
        t->GPSPort_1 = "COM7";
        t->GPSBluetooth_1 = 2;
        t->GPSBaudRate_1 = 115200;
        t->GPSModelView = "D NOVATEL DOUBLE";
        t->GPSFrequency = 5;
        std::vector<std::unique_ptr<TDatiAttrezzo>> tutti;
        tutti.push_back(std::move(t));
        attrezzo.Sostituisci(std::move(tutti), 0);
        ASSERT_TRUE(ToolFileSaveList(programma / "DRV", attrezzo));
    }

    Programma prog(fs::path(VELKOR_APP_DIR) / "Velkor_A", {{"QT_QPA_PLATFORM", "offscreen"},
                                                           {"VELKOR_DIRECTORY", programma.string()},
                                                           {"VELKOR_BLE_PEER_DIR", peer.string()}});
    ASSERT_GT(prog.pid(), 0);

    // The bridge runs and the channel opens the pseudo-terminal behind the
    // link it made.
    std::optional<fs::path> pts;
    bool aperto = false;
    for (int i = 0; i < 600 && !aperto; ++i) {
        ASSERT_FALSE(prog.attendiFine(50ms)) << "the program ended";
        std::error_code ec;
        if (!pts && fs::is_symlink(link, ec))
            pts = fs::read_symlink(link, ec);
        aperto = pts && haAperto(prog.pid(), *pts);
    }
    ASSERT_TRUE(aperto) << "the channel did not open the bridge's port; helper calls:\n" << leggi(peer / "calls.txt");

    const std::string chiamate = leggi(peer / "calls.txt");
    EXPECT_NE(chiamate.find(" -m ble_serial.scan \n"), std::string::npos) << chiamate;
    EXPECT_NE(chiamate.find(" -u -m ble_serial -d C4:DE:E2:19:0A:11 -a public "), std::string::npos) << chiamate;
    EXPECT_NE(chiamate.find(" --write-with-response -p " + link.string() + " \n"), std::string::npos) << chiamate;
    const auto rigaBridge = chiamate.rfind('\n', chiamate.find(" -m ble_serial -d "));
    const pid_t bridge = static_cast<pid_t>(
        std::stoi(chiamate.substr(rigaBridge == std::string::npos ? 0 : rigaBridge + 1)));
    const fs::path status = programma / "TMP" / "Status_1.ble";
    EXPECT_NE(leggi(status).find("Running main loop!"), std::string::npos);

    // The receiver's set-up crosses the bridge.
    EXPECT_TRUE(ricevitore.waitFor([](const auto& righe) { return !righe.empty(); }, 10s))
        << "no set-up line reached the receiver";

    // The orderly close stops the bridge and deletes its status file.
    ASSERT_EQ(::kill(prog.pid(), SIGTERM), 0);
    const auto codice = prog.attendiFine(60s);
    ASSERT_TRUE(codice.has_value()) << "the program did not close";
    EXPECT_EQ(*codice, 0);
    EXPECT_NE(::kill(bridge, 0), 0) << "the bridge still runs";
    EXPECT_FALSE(fs::exists(status));
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_NE(leggi(programma / "VELKOR.INI").find("ChiudiPython=1"), std::string::npos);
}

} // namespace
} // namespace velkor
