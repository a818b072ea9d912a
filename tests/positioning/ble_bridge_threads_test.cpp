// labels: ble threads serial
// The Bluetooth LE bridge with a stand-in for the helper (tests/peers/
// ble_serial_peer, given as the interpreter): the scan, the bridge started
// with the helper's argument vector, its status watched on the worker, the
// channel opened again through the link the bridge made, NMEA from the
// receiver behind the bridge reaching the channel, the failures the operator
// is told about, and the close stopping only this run's bridges.
#include "positioning/ble_bridge.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "core/attrezzo.h"
#include "core/avvio.h"
#include "core/traduzioni.h"
#include "core/gnss_state.h"
#include "core/impostazioni.h"
#include "core/program_state.h"
#include "core/suoni.h"
#include "peers/pty_peer.h"
#include "positioning/correzioni_ntrip.h"
#include "positioning/gnss_line_sink.h"
#include "positioning/vk_io.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path kPeer = fs::path(VELKOR_PEERS_DIR) / "ble_serial_peer";
constexpr const char* kRoverScan = "4F:11:A0:00:3B:7C (rssi=-80): None\nC4:DE:E2:19:0A:11 (rssi=-61): ROVER WZK\n";

class RecordingSink : public GnssLineSink {
public:
    GnssLineOutcome OnLine(TZRCanalCom& canal, std::string_view line) override
    {
        std::lock_guard lock(m_);
        lines_.emplace_back(canal.Canale, std::string(line));
        cv_.notify_all();
        return GnssLineOutcome::Done;
    }
    bool waitFor(const std::string& line, std::chrono::milliseconds limite)
    {
        std::unique_lock lock(m_);
        return cv_.wait_for(lock, limite, [&] {
            for (const auto& l : lines_)
                if (l.second == line)
                    return true;
            return false;
        });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<std::pair<int, std::string>> lines_;
};

bool vivo(int pid)
{
    int stato = 0;
    return ::waitpid(pid, &stato, WNOHANG) == 0;
}

class BridgeBle : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device rd;
        dir_ = fs::temp_directory_path() / ("velkor_ble_" + std::to_string(rd()) + std::to_string(::getpid()));
        fs::create_directories(dir_ / "TMP");
        fs::create_directories(dir_ / "links");
        fs::create_directories(dir_ / "peer");
        ::setenv("VELKOR_BLE_PEER_DIR", (dir_ / "peer").c_str(), 1);
        // The texts the program registers at its start.
        static const bool testi = [] {
            Trad_LoadCADMain(ListaTraduzioni());
            return true;
        }();
        (void)testi;
        scrivi("source", ricevitore_.slavePath());
        impostazioni("SecondiPerConn=5\r\n");
    }
    void TearDown() override
    {
        canali_.reset();
        ble_.reset();
        installaSuoni({}, nullptr);
        ::unsetenv("VELKOR_BLE_PEER_DIR");
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    void scrivi(const std::string& nome, const std::string& testo) { std::ofstream(dir_ / "peer" / nome) << testo; }
    void impostazioni(const std::string& righe, const fs::path& interprete = kPeer)
    {
        std::ofstream(dir_ / "VELKOR.INI") << "[BluetoothBLE]\r\nInterprete=" << interprete.string() << "\r\n"
                                          << righe;
    }

    platform::PortResolverConfig porte() const
    {
        return {{{"COM7", (dir_ / "links" / "ble1").string()}, {"COM1", "/dev/null"}}, {dir_ / "links"}};
    }

    TBluetoothBLE& ble()
    {
        FinestreBle f;
        f.MostraCaricamento = [this](const std::string& t, int totale) {
            annota("mostra " + t + " " + std::to_string(totale));
        };
        f.NascondiCaricamento = [this] { annota("nascondi"); };
        f.Messaggio = [this](const std::string& t) { annota("messaggio " + t); };
        f.RiapriCanale = [this](int n) {
            annota("riapri " + std::to_string(n));
            if (canali_)
                canali_->VKApriComunicazione(n);
        };
        ble_ = std::make_unique<TBluetoothBLE>(BluetoothBLEDeps{dir_ / "VELKOR.INI", dir_ / "TMP", porte(), f});
        return *ble_;
    }

    // The channels with the main receiver on COM7, a Bluetooth LE receiver.
    GnssChannels& canali()
    {
        auto a = std::make_unique<TDatiAttrezzo>();
        a->GPSPort_1 = "COM7";
        a->GPSBluetooth_1 = 2;
        a->GPSFrequency = 1;
        std::vector<std::unique_ptr<TDatiAttrezzo>> lista;
        lista.push_back(std::move(a));
        attrezzo_.Sostituisci(std::move(lista), 0);
        GnssChannelsHooks hooks;
        hooks.connessioneBLE = [this](const std::string& porta, int canale) {
            return ble_->ConnessioneDispositivo(porta, canale);
        };
        canali_ = std::make_unique<GnssChannels>(GnssChannelsDeps{conf_, attrezzo_, gnss_, imp_, prog_, sink_, ntrip_,
                                                                  platform::PortResolver(porte()),
                                                                  platform::systemClock(), hooks});
        return *canali_;
    }

    void annota(const std::string& e)
    {
        std::lock_guard lock(m_);
        eventi_.push_back(e);
    }
    std::vector<std::string> eventi()
    {
        std::lock_guard lock(m_);
        return eventi_;
    }
    std::vector<std::string> messaggi()
    {
        std::vector<std::string> out;
        for (const std::string& e : eventi())
            if (e.rfind("messaggio ", 0) == 0)
                out.push_back(e.substr(10));
        return out;
    }
    // The peer's starts: "<pid> <args...>".
    std::vector<std::string> chiamate() const
    {
        std::ifstream in(dir_ / "peer" / "calls.txt");
        std::vector<std::string> out;
        for (std::string riga; std::getline(in, riga);)
            out.push_back(riga);
        return out;
    }
    std::vector<int> bridgeAvviati() const
    {
        std::vector<int> pid;
        for (const std::string& c : chiamate())
            if (c.find(" -m ble_serial ") != std::string::npos)
                pid.push_back(std::atoi(c.c_str()));
        return pid;
    }

    testpeers::PtyPair ricevitore_;
    fs::path dir_;
    TZRCommConf conf_;
    TAttrezzo attrezzo_;
    GnssState gnss_;
    Impostazioni imp_;
    ProgramState prog_;
    RecordingSink sink_;
    CorrezioniNtrip ntrip_;
    std::mutex m_;
    std::vector<std::string> eventi_;
    std::unique_ptr<TBluetoothBLE> ble_;
    std::unique_ptr<GnssChannels> canali_;
};

TEST_F(BridgeBle, TheChannelOpensThroughTheBridgeAndTheCloseStopsIt)
{
    scrivi("scan.txt", kRoverScan);
    TBluetoothBLE& b = ble();
    GnssChannels& c = canali();
    TZRCanalCom& canale = *conf_.Canale(1);

    c.VKApriComunicazione(1);
    // The channel's call answered at once and left it closed; a second call
    // meanwhile asks for nothing more.
    EXPECT_FALSE(canale.ThrAttiva.load());
    EXPECT_FALSE(b.ConnessioneDispositivo("COM7", 1));
    EXPECT_LT(b.ChiudiPython(), 0);
    ASSERT_TRUE(b.AttendiInattivo(20s));
    ASSERT_TRUE(canale.ThrAttiva.load()) << "the channel was not opened again";

    // The helper's argument vectors, exactly.
    const std::vector<std::string> c2 = chiamate();
    ASSERT_EQ(c2.size(), 2u);
    EXPECT_EQ(c2[0].substr(c2[0].find(' ')), " -m ble_serial.scan ");
    EXPECT_EQ(c2[1].substr(c2[1].find(' ')),
              " -u -m ble_serial -d C4:DE:E2:19:0A:11 -a public -w 0000fff2-0000-1000-8000-00805f9b34fb -r "
              "0000fff1-0000-1000-8000-00805f9b34fb --write-with-response -p " +
                  (dir_ / "links" / "ble1").string() + " ");
    const std::vector<std::string> attesi = {"mostra Bluetooth device research... 5000", "nascondi",
                                             "mostra Device connection ROVER WZK... 5000", "nascondi", "riapri 1"};
    EXPECT_EQ(eventi(), attesi);
    EXPECT_FALSE(fs::exists(dir_ / "TMP" / "Scan.ble")); // read and deleted
    EXPECT_TRUE(fs::exists(dir_ / "TMP" / "Status_1.ble"));

    // The receiver's sentences cross the bridge to the channel.
    const std::string gga = "$GPGGA,120000.00,4500.0000000,N,00900.0000000,E,4,12,0.8,100.0,M,47.0,M,1.0,0000*4B";
    bool arrivata = false;
    for (int i = 0; i < 50 && !arrivata; ++i) {
        ricevitore_.send(gga + "\r\n");
        arrivata = sink_.waitFor(gga, 100ms);
    }
    EXPECT_TRUE(arrivata);

    // Already running for that port: the channel may open at once.
    EXPECT_TRUE(b.ConnessioneDispositivo("COM7", 1));

    const std::vector<int> pid = b.PidBridge();
    ASSERT_EQ(pid.size(), 1u);
    c.VKChiudiComunicazione(0);
    b.ChiusuraPython();
    EXPECT_FALSE(vivo(pid[0]));
    EXPECT_FALSE(fs::exists(dir_ / "TMP" / "Status_1.ble"));
    // The helper leaves its link behind when stopped; it leads nowhere and goes.
    EXPECT_FALSE(fs::is_symlink(dir_ / "links" / "ble1"));
    EXPECT_TRUE(b.PidBridge().empty());
}

// Each failure ends in its message, the channel closed and no bridge left.
TEST_F(BridgeBle, FailuresTellTheOperatorAndLeaveNoBridge)
{
    struct Caso {
        const char* cosa;
        std::string scan;
        std::string modo;
        std::string porta;
        std::string interprete;
        const char* messaggio;
        int scansioniMin;
        int bridge;
    };
    const Caso casi[] = {
        {"no receiver of that name", "C4:DE:E2:19:0A:11 (rssi=-61): HC-08\n", "run", "COM7", "",
         "Bluetooth device not detected.", 2, 0},
        {"a name without an address, scanned again", "ROVER WZK\n", "run", "COM7", "", "Bluetooth device not detected.",
         2, 0},
        {"the scan reports an error", "ERROR: No Bluetooth adapters found.\n", "run", "COM7", "",
         "Bluetooth not connected.", 1, 0},
        {"the bridge never says it runs", kRoverScan, "silent", "COM7", "", "Connection error to device ROVER WZK.", 1,
         1},
        {"no link path for the port", kRoverScan, "run", "COM1", "", "Bluetooth not connected.", 0, 0},
        {"no interpreter", kRoverScan, "run", "COM7", "/nonexistent/python3", "Bluetooth not connected.", 0, 0},
    };
    for (const Caso& c : casi) {
        fs::remove(dir_ / "peer" / "calls.txt");
        scrivi("scan.txt", c.scan);
        scrivi("mode", c.modo);
        // Long enough for a second scan and a bridge's start on a loaded
        // machine: each failing case waits this long.
        impostazioni("SecondiPerConn=4\r\n", c.interprete.empty() ? kPeer : fs::path(c.interprete));
        {
            std::lock_guard lock(m_);
            eventi_.clear();
        }
        TBluetoothBLE& b = ble();
        EXPECT_FALSE(b.ConnessioneDispositivo(c.porta, 1)) << c.cosa;
        ASSERT_TRUE(b.AttendiInattivo(20s)) << c.cosa;
        EXPECT_EQ(messaggi(), std::vector<std::string>{c.messaggio}) << c.cosa;
        int scansioni = 0;
        for (const std::string& l : chiamate())
            scansioni += l.find("ble_serial.scan") != std::string::npos ? 1 : 0;
        EXPECT_GE(scansioni, c.scansioniMin) << c.cosa;
        const std::vector<int> bridge = bridgeAvviati();
        EXPECT_EQ(static_cast<int>(bridge.size()), c.bridge) << c.cosa;
        for (int pid : bridge)
            EXPECT_FALSE(vivo(pid)) << c.cosa << ": a bridge was left running";
        EXPECT_TRUE(b.PidBridge().empty()) << c.cosa;
        for (const std::string& e : eventi())
            EXPECT_NE(e.rfind("riapri", 0), 0u) << c.cosa;
        ble_.reset();
    }
}

TEST_F(BridgeBle, ABridgeThatReportsAnErrorIsStartedAgain)
{
    scrivi("scan.txt", kRoverScan);
    scrivi("mode", "error-once");
    TBluetoothBLE& b = ble();
    EXPECT_FALSE(b.ConnessioneDispositivo("COM7", 1));
    ASSERT_TRUE(b.AttendiInattivo(20s));
    EXPECT_TRUE(messaggi().empty());
    const std::vector<int> bridge = bridgeAvviati();
    ASSERT_EQ(bridge.size(), 2u);
    EXPECT_FALSE(vivo(bridge[0])); // the failed one is reaped
    EXPECT_EQ(b.PidBridge(), std::vector<int>{bridge[1]});
    EXPECT_EQ(eventi().back(), "riapri 1");
}

// The close's rules: only with ChiudiPython set and a connection attempted
// are bridges stopped, and only this run's status files are deleted.
TEST_F(BridgeBle, TheCloseStopsOnlyThisRunsBridgesWhenAsked)
{
    scrivi("scan.txt", kRoverScan);
    struct Caso {
        const char* chiudi;
        bool tentata;
        bool fermati;
        const char* scritto; // ChiudiPython written back
    };
    const Caso casi[] = {
        {"1", true, true, "1"},
        {"-1", true, true, "1"},
        {"0", true, false, "0"},
        {"1", false, false, "1"},
    };
    for (const Caso& c : casi) {
        impostazioni(std::string("ChiudiPython=") + c.chiudi + "\r\n");
        std::ofstream(dir_ / "TMP" / "Status_3.ble") << "someone else's\n";
        std::ofstream(dir_ / "TMP" / "Status_x.ble") << "someone else's\n";
        TBluetoothBLE& b = ble();
        EXPECT_EQ(b.ChiudiPython(), std::abs(std::atoi(c.chiudi)));
        std::vector<int> pid;
        if (c.tentata) {
            b.ConnessioneDispositivo("COM7", 1);
            ASSERT_TRUE(b.AttendiInattivo(20s));
            pid = b.PidBridge();
            ASSERT_EQ(pid.size(), 1u) << c.chiudi;
        }
        b.ChiusuraPython();
        for (int p : pid) {
            EXPECT_EQ(vivo(p), !c.fermati) << c.chiudi;
            if (vivo(p)) { // left running on purpose: the test ends it
                ::kill(p, SIGKILL);
                ::waitpid(p, nullptr, 0);
            }
        }
        EXPECT_EQ(fs::exists(dir_ / "TMP" / "Status_1.ble"), c.tentata && !c.fermati) << c.chiudi;
        EXPECT_TRUE(fs::exists(dir_ / "TMP" / "Status_3.ble")) << c.chiudi;
        EXPECT_TRUE(fs::exists(dir_ / "TMP" / "Status_x.ble")) << c.chiudi;
        ble_.reset(); // writes the settings back
        std::ifstream in(dir_ / "VELKOR.INI");
        std::stringstream s;
        s << in.rdbuf();
        EXPECT_NE(s.str().find(std::string("ChiudiPython=") + c.scritto + "\r\n"), std::string::npos) << s.str();
        fs::remove(dir_ / "links" / "ble1");
        fs::remove(dir_ / "TMP" / "Status_1.ble");
    }
}

} // namespace
} // namespace velkor
