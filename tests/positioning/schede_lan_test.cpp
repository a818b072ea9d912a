// labels: serial threads
// LAN I/O boards against a small HTTP peer on 127.0.0.1: the status page,
// the command pages, a dead board, the addresses that are refused, and the
// board simulation. No traffic leaves this machine.
#include "positioning/schede_lan.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "core/impostazioni.h"
#include "core/ini_file.h"
#include "peers/http_peer.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testpeers::HttpPeer;

// Checks how I/O boards are read and written over HTTP, which board addresses are accepted, and
// how the LAN options come out of the ini text. The fixture gives each of its tests a temporary
// directory and a device environment whose trace text is collected in memory. A test then builds
// TSchedeLan with short time-outs and a map from a board's address to the one really contacted, so
// a fixed board number can lead to a local peer on whatever port it got.
class Lan : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The random number and the process id keep concurrent runs apart, since TearDown deletes
        // the whole folder.
        std::random_device rd;
        dir_ = fs::temp_directory_path() / ("velkor_lan_" + std::to_string(rd()) + std::to_string(::getpid()));
        fs::create_directories(dir_);
        DeviceIoHooks hooks;
        // Appends under m_, which a test also takes before it reads tracce_, so the hook may run
        // on another thread.
        hooks.traccia = [this](std::string_view t) {
            std::lock_guard lock(m_);
            tracce_ += t;
        };
        env_ = std::make_unique<DeviceIoEnv>(imp_, dir_, hooks);
    }
    void TearDown() override
    {
        // With the error_code overload a failed delete does not throw out of TearDown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    OpzioniLan rapide(std::map<std::string, std::string> indirizzi = {})
    {
        OpzioniLan o;
        o.connectTimeout = 200ms;
        o.totalTimeout = 400ms;
        o.indirizzi = std::move(indirizzi);
        return o;
    }

    Impostazioni imp_;
    fs::path dir_;
    std::mutex m_;
    std::string tracce_;
    // Declared last so that it is destroyed first, while the mutex and the string used by its
    // trace hook still exist.
    std::unique_ptr<DeviceIoEnv> env_;
};

TEST_F(Lan, StatusPageAndCommandPages)
{
    HttpPeer scheda(HttpPeer::Pages{{"/status.xml", "<response><led1>1</led1></response>"}, {"/leds.cgi", "ok"}});
    // The board keeps its address in the tool file; the settings send it
    // to the peer.
    TSchedeLan lan(*env_, rapide({{"192.168.1.201", scheda.address()}}));
    // A read adds the .xml itself ("status" asks for /status.xml), whereas a write passes its page
    // name complete.
    EXPECT_EQ(lan.LetturaDaLan("192.168.1.201", "status"), "<response><led1>1</led1></response>");
    EXPECT_TRUE(lan.ScritturaSuLan("192.168.1.201", "leds.cgi?led=1"));
    // An address without a map entry is contacted as it stands. The space becomes %20, while "?",
    // "=" and "&" keep their meaning.
    EXPECT_TRUE(lan.ScritturaSuLan(scheda.address(), "leds.cgi?led=2&x=a b"));
    EXPECT_FALSE(lan.ScritturaSuLan("192.168.1.201", "missing.cgi"));
    EXPECT_EQ(scheda.requests(), (std::vector<std::string>{"/status.xml", "/leds.cgi?led=1", "/leds.cgi?led=2&x=a%20b",
                                                           "/missing.cgi"}));
    // An empty address or page fails before a request is made, so the count below stays at four.
    EXPECT_EQ(lan.LetturaDaLan("", "status"), "");
    EXPECT_EQ(lan.LetturaDaLan("192.168.1.201", ""), "");
    EXPECT_FALSE(lan.ScritturaSuLan("", "leds.cgi"));
    EXPECT_FALSE(lan.ScritturaSuLan("192.168.1.201", ""));
    EXPECT_EQ(scheda.requests().size(), 4u);
}

TEST_F(Lan, ADeadBoardGivesAnEmptyAnswerWithinTheTimeOut)
{
    int chiusa = 0;
    {
        // This peer only lends a port number: it is destroyed at the end of the block, before the
        // port is tried.
        HttpPeer andata;
        chiusa = andata.port();
    }
    HttpPeer muta({}, /*silent=*/true);
    TSchedeLan lan(*env_, rapide());
    imp_.VisualizzaInvio = true;
    EXPECT_EQ(lan.LetturaDaLan("127.0.0.1:" + std::to_string(chiusa), "status"), "");
    EXPECT_EQ(lan.LetturaDaLan(muta.address(), "status"), "");
    EXPECT_FALSE(lan.ScritturaSuLan(muta.address(), "leds.cgi?led=1"));
    std::lock_guard lock(m_);
    // The one block comes from the failed write; the two failed reads before it add nothing.
    EXPECT_EQ(tracce_, "[SEND " + muta.address() + "]\nNo Data Send\n");
}

TEST(SchedeLanAddresses, OnlyIPv4LiteralsWithAnOptionalPort)
{
    for (const char* ok : {"192.168.1.201", "127.0.0.1:8080", "0.0.0.0", "255.255.255.255:65535", "10.0.0.1:1"})
        EXPECT_TRUE(IndirizzoSchedaValido(ok).has_value()) << ok;
    // Ports 0 and 65536 lie just outside the accepted range 1 to 65535. A user part, path, query
    // or fragment would change the meaning of the URL built from the address, and a leading zero
    // can be read as octal.
    for (const char* no : {"", "localhost", "example.com", "192.168.1", "192.168.1.1.1", "256.1.1.1", "1.2.3.4:0",
                           "1.2.3.4:65536", "1.2.3.4:", "1.2.3.4:80/x", "user@1.2.3.4", "1.2.3.4/evil", "1.2.3.4?x",
                           "1.2.3.4#x", " 1.2.3.4", "1.2.3.4 ", "01.2.3.4", "1.2.3.-4", "[::1]", "1.2.3.4:8a",
                           "evil.com@1.2.3.4"})
        EXPECT_FALSE(IndirizzoSchedaValido(no).has_value()) << no;
}

TEST_F(Lan, RefusedAddressesAreNeverFetched)
{
    TSchedeLan lan(*env_, rapide({{"192.168.1.202", "evil.example:80"}}));
    EXPECT_EQ(lan.Url("user@127.0.0.1", "status.xml"), std::nullopt);
    EXPECT_EQ(lan.Url("192.168.1.202", "status.xml"), std::nullopt) << "a redirection to a name is refused too";
    // Left unescaped, the "#" would start a fragment and cut the page name short.
    EXPECT_EQ(lan.Url("192.168.1.201", "st atus#1.xml"), "http://192.168.1.201/st%20atus%231.xml");
    EXPECT_EQ(lan.LetturaDaLan("127.0.0.1/evil", "status"), "");
}

TEST_F(Lan, TheBoardSimulationAnswersWithoutTraffic)
{
    // The first line names the board and the rest is its answer, which comes back with CR LF line
    // ends.
    std::ofstream(dir_ / "status.xml") << "192.168.1.201\n<response><ana0>512</ana0></response>\n";
    imp_.SimulScheda = true;
    TSchedeLan lan(*env_, rapide({{"192.168.1.201", "127.0.0.1:9"}}));
    EXPECT_EQ(lan.LetturaDaLan("192.168.1.201", "status"), "<response><ana0>512</ana0></response>\r\n");
    EXPECT_TRUE(lan.ScritturaSuLan("192.168.1.201", "leds.cgi?led=1"));
}

TEST(SchedeLanSettings, BoardAddressesAndTimeOuts)
{
    IniFile ini;
    ini.loadBytes("[LanBoards]\r\n192.168.1.201=127.0.0.1:18080\r\nConnectTimeoutMs=5\r\nTotalTimeoutMs=1500\r\n");
    const auto o = LeggiOpzioniLan(ini);
    // Time-outs and board addresses share one section; a size of 1 shows that the time-out keys
    // are not taken for boards.
    EXPECT_EQ(o.indirizzi.size(), 1u);
    EXPECT_EQ(o.indirizzi.at("192.168.1.201"), "127.0.0.1:18080");
    // The configured 5 ms is raised to 100 ms, while the 1500 ms below is kept.
    EXPECT_EQ(o.connectTimeout, 100ms);
    EXPECT_EQ(o.totalTimeout, 1500ms);
}

} // namespace
} // namespace velkor
