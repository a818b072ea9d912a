// labels: serial threads
// The GNSS channels end to end on pseudo-terminal pairs, with a small peer
// playing each receiver: the set-up scripts byte for byte and at their pace,
// the opening speed, the rate adaptation on the wire, lines to the parser,
// NTRIP corrections to every active receiver, the second antenna's
// simulator, opening failures, the watchdog's repair, and a receiver that
// is pulled out and comes back.
#include "positioning/vk_io.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "core/attrezzo.h"
#include "core/gnss_state.h"
#include "core/impostazioni.h"
#include "core/program_state.h"
#include "core/suoni.h"
#include "peers/pty_peer.h"
#include "platform/serial_port.h"
#include "positioning/correzioni_ntrip.h"
#include "positioning/gnss_line_sink.h"
#include "positioning/script_ricevitore.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testpeers::PeerClock;
using testpeers::PtyPair;
using testpeers::ReceivedLine;
using testpeers::ReceiverPeer;
using B = std::vector<std::uint8_t>;

// Plays the parser: records every line and, like the parser, marks the
// channel's last accepted GGA.
class RecordingSink : public GnssLineSink {
public:
    // Runs on the channel's reader while the test thread polls lines(), so the list is kept under
    // m_. The time stamp is atomic and needs no lock; it is what lets the watchdog test tell a
    // talking receiver from a silent one.
    GnssLineOutcome OnLine(TZRCanalCom& canal, std::string_view line) override
    {
        if (line.find("GGA") != std::string_view::npos)
            canal.ThrReadLastRcv.store(platform::systemClock().now());
        std::lock_guard lock(m_);
        lines_.emplace_back(canal.Canale, std::string(line));
        return GnssLineOutcome::Done;
    }
    std::vector<std::pair<int, std::string>> lines() const
    {
        // Hands out a copy made under the lock, so a caller can walk it while the reader goes on
        // appending.
        std::lock_guard lock(m_);
        return lines_;
    }

private:
    mutable std::mutex m_;
    std::vector<std::pair<int, std::string>> lines_;
};

std::vector<std::string> texts(const std::vector<ReceivedLine>& l)
{
    std::vector<std::string> out;
    for (const auto& x : l)
        out.push_back(x.text);
    return out;
}

// Rebuilds the raw stream expected from a list of lines, for comparison with the peer's bytes.
std::string crlf(const std::vector<std::string>& lines)
{
    std::string s;
    for (const auto& l : lines)
        s += l + "\r\n";
    return s;
}

// Three pseudo-terminal pairs stand for COM1 to COM3, and the tests drive a GnssChannels built by
// canali() and read the outcome from conf_, gnss_ and the sink. canali_ is declared last so that
// it is destroyed before the objects and hooks its work depends on.
class Canali : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device rd;
        dir_ = fs::temp_directory_path() / ("velkor_vkio_" + std::to_string(rd()) + std::to_string(::getpid()));
        fs::create_directories(dir_);
        configura([](TDatiAttrezzo&) {});
    }
    void TearDown() override
    {
        // The channels go first, while everything their hooks and readers touch is still alive.
        // The sound sink is installed through a free function and outlives the fixture, so it is
        // reset here, or a test's recording sink would stay in place for the next one.
        canali_.reset();
        installaSuoni({}, nullptr);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // The current tool: receivers on COM1..COM3 at 115200, then `change`.
    void configura(const std::function<void(TDatiAttrezzo&)>& change)
    {
        // Each call starts from a new default tool, so nothing from an earlier `change` carries
        // over: a port set to "Simulator" is COM2 again after the next call. The new tool takes
        // effect at the following opening, also on channels that already exist.
        auto a = std::make_unique<TDatiAttrezzo>();
        a->GPSPort_1 = "COM1";
        a->GPSPort_2 = "COM2";
        a->GPSPort_3 = "COM3";
        a->GPSFrequency = 1;
        change(*a);
        std::vector<std::unique_ptr<TDatiAttrezzo>> lista;
        lista.push_back(std::move(a));
        attrezzo_.Sostituisci(std::move(lista), 0);
    }

    platform::PortResolverConfig porte()
    {
        return {{{"COM1", p1_.slavePath()}, {"COM2", p2_.slavePath()}, {"COM3", p3_.slavePath()}}, {dir_}};
    }

    // Builds the channels on the fixture's objects, with the fixture's three ports unless a test
    // passes its own resolver configuration. The hooks read the flags at the time they are called,
    // so a test can switch demo, second or third antenna on after this.
    GnssChannels& canali(std::optional<platform::PortResolverConfig> cfg = std::nullopt)
    {
        GnssChannelsHooks hooks;
        hooks.demoAttiva = [this] { return demo_.load(); };
        hooks.doppioGPSAttivo = [this] { return doppio_.load(); };
        hooks.triploGPSAttivo = [this] { return triplo_.load(); };
        hooks.segnalaErrore = [this](const std::string& t) {
            // m_ guards errori_ alone; a test that reads the list takes the same lock.
            std::lock_guard lock(m_);
            errori_.push_back(t);
        };
        canali_ = std::make_unique<GnssChannels>(GnssChannelsDeps{conf_, attrezzo_, gnss_, imp_, prog_, sink_, ntrip_,
                                                                  platform::PortResolver(cfg ? *cfg : porte()),
                                                                  platform::systemClock(), hooks});
        return *canali_;
    }

    PtyPair p1_, p2_, p3_;
    fs::path dir_;
    TZRCommConf conf_;
    TAttrezzo attrezzo_;
    GnssState gnss_;
    Impostazioni imp_;
    ProgramState prog_;
    RecordingSink sink_;
    CorrezioniNtrip ntrip_;
    std::atomic<bool> demo_{false}, doppio_{false}, triplo_{false};
    std::mutex m_;
    std::vector<std::string> errori_;
    std::unique_ptr<GnssChannels> canali_;
};

// The spacing of the lines (300 ms, 500 ms for the third family) is the
// pacing's, tested in virtual time beside it; here the real port carries them.
TEST_F(Canali, TheSetUpScriptReachesTheReceiverByteForByte)
{
    configura([](TDatiAttrezzo& a) { a.GPSModelView = "D NOVATEL DOUBLE"; });
    ReceiverPeer peer(p1_);
    auto& c = canali();
    c.VKApriComunicazione(1);
    ASSERT_TRUE(conf_.GPS1.ThrAttiva.load());

    // The expected lines come from the script builder, given the same model and the 1 Hz rate of
    // configura. The test therefore checks the transport and leaves the script's content to the
    // builder.
    IngressoScript in;
    in.Ricevitore = RicevitoreCorrente::Da("D NOVATEL DOUBLE", 1, "", "");
    const auto atteso = ScriptCanalePrincipale(in).Righe;
    // Waiting for the count is enough to start comparing, and the 15 s leave room for a script
    // paced at 300 ms a line.
    ASSERT_TRUE(peer.waitFor([&](const auto& l) { return l.size() >= atteso.size(); }, 15s));
    const auto lines = peer.lines();
    EXPECT_EQ(texts(lines), atteso);
    // The raw bytes show what the split lines may hide, such as a bare LF or a stray byte between
    // two lines.
    EXPECT_EQ(peer.bytes(), crlf(atteso)) << "each line once, whole, with CR LF";
    EXPECT_EQ(c.VelocitaAperta(1), 115200);
    // The two values are added, so the check does not depend on which of them holds the writes at
    // this moment.
    EXPECT_GE(conf_.GPS1.ThrWriteFreqCounter.load() + conf_.GPS1.ThrWriteFreqValue.load(), 1);

    // Opening the main receiver looks for the RTK base again.
    gnss_.Leggi([](const GnssRecords& r) {
        EXPECT_FALSE(r.Strumento.Base.Attiva);
        EXPECT_FALSE(r.Strumento.Base.Prevista);
        EXPECT_TRUE(r.AlignNov.Attivo);
    });
}

// Every main-receiver script on the wire at once, one channel set each:
// each non-empty line exactly once, in order, as the receiver must get it
// (periodic logs adapted to the rate, NMEA sentences with their two-digit
// checksum, CR LF after each).
TEST(CanaliScript, EveryMainScriptReachesItsReceiverAsSent)
{
    struct Modello {
        const char* model;
        const char* receiver;
        const char* modello;
    };
    const std::vector<Modello> modelli = {
        {"M UNICORE RTK DOUBLE", "UB", ""}, {"D NOVATEL DOUBLE RTK", "COM", ""}, {"B COMNAV DOUBLE", "COM", ""},
        {"SINGLE", "PUBX", ""},            {"SINGLE", "COM", ""},               {"RTK DOUBLE", "UB", ""},
        {"SINGLE", "COM", "SSII 1-2-3"},
    };
    // A complete set of objects for one channel, so that no state is shared between models.
    // Members are destroyed from the last up: the channels stop before the peer, the queues and
    // the pseudo-terminal they use.
    struct Banco {
        PtyPair pty;
        TZRCommConf conf;
        TAttrezzo attrezzo;
        GnssState gnss;
        Impostazioni imp;
        ProgramState prog;
        RecordingSink sink;
        CorrezioniNtrip ntrip;
        std::unique_ptr<ReceiverPeer> peer;
        std::unique_ptr<GnssChannels> canali;
        std::vector<std::string> atteso;
    };
    // Held by pointer because the channels keep working on a bench's members while the vector
    // grows, so a bench must not change address. The first loop opens them all and the second one
    // checks, which makes the total time that of the longest script and not the sum of seven.
    std::vector<std::unique_ptr<Banco>> banchi;
    for (const auto& m : modelli) {
        auto b = std::make_unique<Banco>();
        auto a = std::make_unique<TDatiAttrezzo>();
        a->GPSPort_1 = "COM1";
        a->GPSModelView = m.model;
        a->GPSFrequency = 5; // the logs go out adapted to 5 Hz
        std::vector<std::unique_ptr<TDatiAttrezzo>> lista;
        lista.push_back(std::move(a));
        b->attrezzo.Sostituisci(std::move(lista), 0);
        // The receiver type and model text must be in the state before the opening, since the
        // script is chosen from them. The same values go into IngressoScript below; if the two
        // sides differed, the comparison would be between different scripts.
        b->gnss.Scrivi([&](GnssRecords& r) {
            r.Strumento.Opzioni.Receiver = m.receiver;
            r.Strumento.Tipo_HwSw.Modello = m.modello;
        });
        IngressoScript in;
        in.Ricevitore = RicevitoreCorrente::Da(m.model, 5, m.modello, "");
        in.Opzioni.Receiver = m.receiver;
        in.Opzioni.RadioSpeed = 9600;
        // Turns the script into what should be seen on the wire. Entries that begin with
        // kSleepPort and those that adapt to an empty text are left out, as the receiver gets no
        // line for them. The last two characters, CR LF, are cut because the peer reports its
        // lines without them.
        for (const auto& riga : ScriptCanalePrincipale(in).Righe) {
            const std::string filo = RigaPerRicevitore(riga, 5);
            if (riga.rfind(kSleepPort, 0) != 0 && !filo.empty())
                b->atteso.push_back(filo.substr(0, filo.size() - 2));
        }
        b->peer = std::make_unique<ReceiverPeer>(b->pty);
        b->canali = std::make_unique<GnssChannels>(GnssChannelsDeps{
            b->conf, b->attrezzo, b->gnss, b->imp, b->prog, b->sink, b->ntrip,
            platform::PortResolver({{{"COM1", b->pty.slavePath()}}, {}}), platform::systemClock(), {}});
        b->canali->VKApriComunicazione(1);
        banchi.push_back(std::move(b));
    }
    for (std::size_t i = 0; i < banchi.size(); ++i) {
        auto& b = *banchi[i];
        SCOPED_TRACE(std::string(modelli[i].model) + " / " + modelli[i].receiver + " / " + modelli[i].modello);
        // An expectation and not an assertion, so one model that falls short does not keep the
        // others from being checked.
        EXPECT_TRUE(b.peer->waitFor([&](const auto& l) { return l.size() >= b.atteso.size(); }, 20s));
        // waitFor returns as soon as enough lines are there. The pause gives a surplus or repeated
        // line the time to arrive and fail the comparison.
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(texts(b.peer->lines()), b.atteso);
        EXPECT_EQ(b.peer->bytes(), crlf(b.atteso));
    }
}

TEST_F(Canali, ThirdFamilyReceiversOpenAt4800Baud)
{
    // The family is recognised from the model text in the state: the tool's own model is a plain
    // "SINGLE", and the default speed of 115200 is overruled. The state has to be written before
    // the opening, which is when the speed is fixed.
    gnss_.Scrivi([](GnssRecords& r) {
        r.Strumento.Tipo_HwSw.Modello = "SSII 1-2-3";
        r.Strumento.Opzioni.Receiver = "COM";
    });
    configura([](TDatiAttrezzo& a) { a.GPSModelView = "SINGLE"; });
    ReceiverPeer peer(p1_);
    auto& c = canali();
    c.VKApriComunicazione(1);
    EXPECT_EQ(c.VelocitaAperta(1), 4800);
    // At 500 ms a line, four lines need at least 1.5 s, well within the limit.
    ASSERT_TRUE(peer.waitFor([](const auto& l) { return l.size() >= 4; }, 10s));
    const auto lines = peer.lines();
    EXPECT_EQ(texts(lines)[0], "LOG VERSION");
}

TEST_F(Canali, OpeningSpeed)
{
    struct Case {
        int baud;
        const char* modello;
        const char* receiver;
        int attesa;
    };
    // A configured speed of 0 falls back to 115200, and 9600 or 230400 are kept as they are.
    // "PUBX" as receiver or a model text with "SSII" forces 4800 over the configured 38400 or
    // 115200.
    for (const Case& x : {Case{0, "", "", 115200}, Case{9600, "", "UB", 9600}, Case{38400, "", "PUBX", 4800},
                          Case{115200, "SSII 2", "", 4800}, Case{230400, "OEM617", "COM", 230400}})
        EXPECT_EQ(GnssChannels::VelocitaGPS(x.baud, x.modello, x.receiver), x.attesa);

    // The same rule through a real opening: the unset speed becomes 115200, then the changed
    // receiver type brings 4800. The speed is worked out anew at each opening and not remembered
    // from the first.
    configura([](TDatiAttrezzo& a) { a.GPSBaudRate_1 = 0; });
    auto& c = canali();
    c.VKApriComunicazione(1);
    EXPECT_EQ(c.VelocitaAperta(1), 115200);
    gnss_.Scrivi([](GnssRecords& r) { r.Strumento.Opzioni.Receiver = "PUBX"; });
    c.VKApriComunicazione(1); // an open channel is closed and opened again
    EXPECT_TRUE(conf_.GPS1.ThrAttiva.load());
    EXPECT_EQ(c.VelocitaAperta(1), 4800);
}

TEST_F(Canali, PeriodicLogsAreAdaptedToTheOutputRateOnTheWire)
{
    configura([](TDatiAttrezzo& a) {
        a.GPSModelView = "M UNICORE";
        a.GPSFrequency = 10;
    });
    // At 10 Hz the period of the logs becomes 1 / 10 = 0.1 s. Lines without a period must pass
    // untouched, such as the COM line, whose 115200 is a number too.
    ReceiverPeer peer(p1_);
    canali().VKApriComunicazione(1);
    ASSERT_TRUE(peer.waitFor([](const auto& l) { return l.size() >= 6; }, 10s));
    EXPECT_EQ(texts(peer.lines()),
              (std::vector<std::string>{"UNLOGALL", "LOG VERSION", "MODE ROVER", "COM COM2 115200",
                                        "LOG GPGGA ONTIME 0.1", "LOG GPGSA ONTIME 0.1"}));
}

TEST_F(Canali, LinesReachTheParserExceptDuringADemoReplay)
{
    configura([](TDatiAttrezzo& a) { a.GPSModelView = "T COMNAV"; });
    canali().VKApriComunicazione(1);
    // Polls for up to a second (200 times 5 ms) and returns the channel the line came in on, or 0
    // if it never did. The search is by whole text, so each sentence in this test is given a
    // different number.
    auto riceve = [&](const std::string& l) {
        for (int i = 0; i < 200; ++i) {
            for (const auto& [ch, text] : sink_.lines())
                if (text == l)
                    return ch;
            std::this_thread::sleep_for(5ms);
        }
        return 0;
    };
    ASSERT_TRUE(p1_.send("$GPGGA,000001,4530.1234,S*00\r\n"));
    EXPECT_EQ(riceve("$GPGGA,000001,4530.1234,S*00"), 1);
    demo_ = true;
    ASSERT_TRUE(p1_.send("$GPGGA,000002,DROPPED*00\r\n"));
    // The reader must take the line while the demo is still on. If the flag were cleared at once,
    // the line could be read afterwards and reach the parser rightly, failing the test by chance.
    std::this_thread::sleep_for(100ms);
    demo_ = false;
    // This sentence shows that reading resumed after the demo. As one port keeps its order, once
    // it has arrived the dropped one can no longer be on its way.
    ASSERT_TRUE(p1_.send("$GPRMC,000003,AFTER*00\r\n"));
    EXPECT_EQ(riceve("$GPRMC,000003,AFTER*00"), 1);
    EXPECT_EQ(riceve("$GPGGA,000002,DROPPED*00"), 0);
}

TEST_F(Canali, CorrectionsReachEveryActiveReceiverUnchanged)
{
    // u-blox receivers take no commands: the queued script is dropped, so
    // the peers see nothing but corrections.
    configura([](TDatiAttrezzo& a) { a.GPSModelView = "UBLOX"; });
    // Both flags are needed before the opening: argument 0 opens the main channel and those of the
    // other antennas that are switched on.
    doppio_ = true;
    triplo_ = true;
    ReceiverPeer g1(p1_), g2(p2_), g3(p3_);
    auto& c = canali();
    c.VKApriComunicazione(0);
    ASSERT_TRUE(conf_.GPS1.ThrAttiva && conf_.GPS2.ThrAttiva && conf_.GPS3.ThrAttiva);
    gnss_.Leggi([](const GnssRecords& r) {
        EXPECT_TRUE(r.DoppioGPS.Attivo);
        EXPECT_TRUE(r.TriploGPS.Attivo);
    });
    ntrip_.ThreadEnabled = true;

    // The fixed seed gives the same blocks on each run. They are 1 to 600 bytes long and of
    // arbitrary content, so CR, LF and zero bytes occur in them and would expose a path that
    // treats corrections as text.
    std::mt19937 rng(7);
    std::string a1, a2, a3;
    for (int i = 0; i < 40; ++i) {
        B blocco(1 + rng() % 600);
        for (auto& b : blocco)
            b = static_cast<std::uint8_t>(rng());
        // The main receiver gets every block, the other two a different share: block 0 goes to all
        // three, block 1 skips the second, block 2 the third, and block 5 skips both (5 % 4 = 1, 5
        // % 3 = 2). A block sent to the wrong channel therefore changes that channel's total.
        const bool due = i % 4 != 1, tre = i % 3 != 2;
        ntrip_.Distribuisci(blocco, due, tre);
        const std::string s(blocco.begin(), blocco.end());
        a1 += s;
        if (due)
            a2 += s;
        if (tre)
            a3 += s;
        std::this_thread::sleep_for(2ms);
    }
    // Waits up to 2 s for the expected length, then 50 ms more so that surplus bytes show up, and
    // compares the whole stream. Order and content count, while the way the blocks were cut up in
    // transit does not.
    auto arriva = [](const ReceiverPeer& p, const std::string& atteso) {
        for (int i = 0; i < 400 && p.bytes().size() < atteso.size(); ++i)
            std::this_thread::sleep_for(5ms);
        std::this_thread::sleep_for(50ms);
        return p.bytes() == atteso;
    };
    EXPECT_TRUE(arriva(g1, a1));
    EXPECT_TRUE(arriva(g2, a2));
    EXPECT_TRUE(arriva(g3, a3));
    // The script was taken off the queue and discarded, not left waiting behind the corrections.
    EXPECT_TRUE(conf_.GPS1.MsgToSend.Vuota());

    // Without a running NTRIP client nothing is forwarded.
    ntrip_.ThreadEnabled = false;
    // The block is accepted but stays put: the peer's total does not change and the three bytes
    // are still counted in the first receiver's queue.
    ntrip_.Distribuisci(B{1, 2, 3}, true, true);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(g1.bytes().size(), a1.size());
    EXPECT_EQ(ntrip_.Coda(1)->Conta(), 3u);
}

TEST_F(Canali, AComNavCReceiverTakesCorrectionsInAutomaticInterfaceMode)
{
    configura([](TDatiAttrezzo& a) { a.GPSModelView = "C COMNAV"; });
    ReceiverPeer peer(p1_);
    canali().VKApriComunicazione(1);
    ntrip_.ThreadEnabled = true;
    // The block holds a zero, a CR LF pair and 0xFF, which must arrive as they are between the two
    // mode commands and must not be taken for the end of a line.
    ntrip_.Distribuisci(B{0xD3, 0x00, 0x13, '\r', '\n', 0xFF}, false, false);
    // The zero is added as a separate string because a literal converted to std::string would end
    // at it. The commands carry their own CR LF, while nothing is added after the block's last
    // byte.
    const std::string atteso = "INTERFACEMODE AUTO AUTO ON\r\n\xD3" + std::string(1, '\0') +
                               "\x13\r\n\xFFINTERFACEMODE COMPASS COMPASS ON\r\n";
    // The set-up script shares the port, so the sequence is searched for inside the stream instead
    // of compared with all of it. Finding it in one piece also proves that no script line slipped
    // in between the commands and the block.
    for (int i = 0; i < 400 && peer.bytes().find(atteso) == std::string::npos; ++i)
        std::this_thread::sleep_for(5ms);
    EXPECT_NE(peer.bytes().find(atteso), std::string::npos);
}

TEST_F(Canali, SecondAntennaOnTheSimulatorOrNotConfigured)
{
    // With the second antenna switched off, opening channel 2 leaves it inactive. Switched on with
    // the port "Simulator", it counts as active although no port is opened: no reader, handle -1
    // and speed 0. Code that needs a real port must look at ThrAttiva, not at DoppioGPS.Attivo.
    configura([](TDatiAttrezzo& a) { a.GPSPort_2 = "Simulator"; });
    auto& c = canali();
    c.VKApriComunicazione(2);
    gnss_.Leggi([](const GnssRecords& r) { EXPECT_FALSE(r.DoppioGPS.Attivo); });
    doppio_ = true;
    c.VKApriComunicazione(2);
    gnss_.Leggi([](const GnssRecords& r) { EXPECT_TRUE(r.DoppioGPS.Attivo); });
    EXPECT_FALSE(conf_.GPS2.ThrAttiva.load());
    EXPECT_EQ(conf_.GPS2.HandlePort.load(), -1);
    EXPECT_EQ(c.VelocitaAperta(2), 0);
    // The second antenna gets the secondary script.
    configura([](TDatiAttrezzo& a) { a.GPSModelView = "M UNICORE DOUBLE"; });
    // configura has put COM2 back, so the same channels object now opens a real port. The
    // secondary script sets the COM line first and then clears the logs, the reverse of the main
    // script's order.
    ReceiverPeer peer(p2_);
    c.VKApriComunicazione(2);
    ASSERT_TRUE(peer.waitFor([](const auto& l) { return l.size() >= 4; }, 5s));
    EXPECT_EQ(texts(peer.lines()),
              (std::vector<std::string>{"COM COM2 115200", "UNLOGALL", "LOG GPGGA ONTIME 1", "LOG GPGST ONTIME 1"}));
}

TEST_F(Canali, OpeningFailuresAreReported)
{
    // The recording sink takes the place of real playback, so a stub of four bytes is enough under
    // the name that fileSuono gives for code 601.
    auto suoni = std::make_shared<RecordingSoundSink>();
    fs::create_directories(dir_ / "Sound");
    std::ofstream(dir_ / "Sound" / std::string(*fileSuono(601))) << "RIFF";
    installaSuoni(dir_, suoni);
    // Two ways to fail: COM8 has no entry in the resolver's map, and /etc/hostname exists but is a
    // regular file and no terminal. The second antenna is not switched on, so it adds no message.
    configura([](TDatiAttrezzo& a) {
        a.GPSPort_1 = "COM8";
        a.GPSPort_3 = "/etc/hostname";
    });
    triplo_ = true;
    auto& c = canali();
    c.VKApriComunicazione(0);
    EXPECT_FALSE(conf_.GPS1.ThrAttiva.load());
    EXPECT_FALSE(conf_.GPS3.ThrAttiva.load());
    {
        // One message for each failed channel, in channel order. The text names the port as
        // configured, and the main channel goes without a number.
        std::lock_guard lock(m_);
        EXPECT_EQ(errori_, (std::vector<std::string>{"No GPS data detected on port COM8",
                                                     "No GPS 3 data detected on port /etc/hostname"}));
    }
    ASSERT_EQ(suoni->played().size(), 2u);
    EXPECT_EQ(suoni->played()[0].code, 601);
    EXPECT_FALSE(c.VKChiudiGPSPorta(conf_.GPS1)) << "nothing was open";
    // Unlike the simulator, a real port that fails leaves the antenna inactive even though it is
    // switched on.
    gnss_.Leggi([](const GnssRecords& r) { EXPECT_FALSE(r.TriploGPS.Attivo); });
}

TEST_F(Canali, ClosingStopsTheReaderAndReleasesThePort)
{
    auto& c = canali();
    // Closing a channel that was never opened does nothing and returns false; true means that
    // something was really closed.
    EXPECT_FALSE(c.VKChiudiGPSPorta(conf_.GPS1));
    c.VKApriComunicazione(1);
    ASSERT_TRUE(conf_.GPS1.ThrAttiva.load());
    EXPECT_GE(conf_.GPS1.HandlePort.load(), 0);
    // The port is held exclusively, so a second open gets nullptr even within this process. The
    // same call after the close succeeds, which proves the descriptor was released and not just
    // marked as closed.
    EXPECT_EQ(platform::SerialPort::open(p1_.slavePath(), 9600), nullptr) << "held by the channel";
    EXPECT_TRUE(c.VKChiudiGPSPorta(conf_.GPS1));
    EXPECT_FALSE(conf_.GPS1.ThrAttiva.load());
    EXPECT_EQ(conf_.GPS1.HandlePort.load(), -1);
    EXPECT_NE(platform::SerialPort::open(p1_.slavePath(), 9600), nullptr) << "given back";
    // The queue outlives the close: what is still queued goes out at the
    // next opening, behind nothing.
    EXPECT_FALSE(conf_.GPS1.MsgToSend.Vuota());
}

TEST_F(Canali, TheWatchdogRepairsASilentChannelOnce)
{
    configura([](TDatiAttrezzo& a) { a.GPSModelView = "M UNICORE"; });
    std::atomic<bool> parla{true};
    std::atomic<int> aperture{0};
    // Plays a receiver that recovers when it is set up again. The first UNLOGALL belongs to the
    // normal opening (fetch_add returns 0) and changes nothing; the second (it returns 1) comes
    // from the repair and makes the receiver talk again.
    ReceiverPeer peer(p1_, [&](const ReceivedLine& l) {
        if (l.text == "UNLOGALL") {
            // The script starts again: the channel was reopened.
            if (aperture.fetch_add(1) >= 1)
                parla = true;
        }
    });
    // Declared after the peer and the flags, so on leaving the test it is stopped and joined
    // before they go. It keeps running while silent and only skips the sending, so the channel
    // sees a quiet line and not a hang-up.
    std::jthread ricevitore([&](std::stop_token st) {
        int n = 0;
        while (!st.stop_requested()) {
            if (parla)
                p1_.send("$GPGGA," + std::to_string(100000 + n++) + ",4530.1234,N,00911.0000,E,4,12,0.8*00\r\n");
            std::this_thread::sleep_for(200ms); // 5 Hz
        }
    });
    // A short delay, set before the channel opens, so that the silence needed for a repair fits in
    // the test.
    conf_.GPS1.ThrRepairDelay = 1;
    auto& c = canali();
    c.VKApriComunicazione(1);
    ASSERT_TRUE(conf_.GPS1.ThrAttiva.load());

    // The window thread's watchdog, ticking faster than its 1 s so the test
    // stays short; it never waits for the port.
    auto veglia = [&](std::chrono::milliseconds durata, const std::function<bool()>& fine) {
        // Ticks about every 50 ms until the time is up or `fine` says so. An empty function means
        // the full time, which is what the checks that nothing happens need.
        const auto fino = PeerClock::now() + durata;
        while (PeerClock::now() < fino && !(fine && fine())) {
            ThreadGPSControllo(conf_.GPS1, c, platform::systemClock().now(), true, false);
            std::this_thread::sleep_for(50ms);
        }
    };
    veglia(1500ms, {});
    EXPECT_EQ(conf_.GPS1.ThrRepairCount.load(), 0) << "fresh GGA: no repair";
    // From here there are no new GGA sentences. The wait ends with the first repair, and the 10 s
    // are just the upper limit.
    parla = false;
    veglia(10s, [&] { return conf_.GPS1.ThrRepairCount.load() >= 1; });
    EXPECT_EQ(conf_.GPS1.ThrRepairCount.load(), 1);
    // Kept ticking after the repair: a watchdog that did not take account of the new sentences
    // would count a second one in this time.
    veglia(2500ms, {});
    EXPECT_EQ(conf_.GPS1.ThrRepairCount.load(), 1) << "the receiver talks again: no second repair";
    EXPECT_EQ(peer.hangups(), 1) << "closed once";
    EXPECT_EQ(aperture.load(), 2) << "opened again once, with its script";
    EXPECT_TRUE(conf_.GPS1.ThrAttiva.load());
    // Both values are accepted, since which of them is seen depends on the moment.
    EXPECT_EQ(conf_.GPS1.ThrRepairStatus.load() == 0 || conf_.GPS1.ThrRepairStatus.load() == 1, true);

    // A simulated channel or another page holds the repair off.
    parla = false;
    const int prima = conf_.GPS1.ThrRepairCount.load();
    // The receiver is silent again, so a repair would be due with the flags true and false used
    // above. Each call changes one of them, and for 2 s neither combination may start a repair.
    for (int i = 0; i < 40; ++i) {
        ThreadGPSControllo(conf_.GPS1, c, platform::systemClock().now(), false, false);
        ThreadGPSControllo(conf_.GPS1, c, platform::systemClock().now(), true, true);
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(conf_.GPS1.ThrRepairCount.load(), prima);
}

// CPU time of the whole process, user and system together, in seconds. It covers the reader
// thread, whichever thread asks.
double cpuSeconds()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

TEST_F(Canali, APulledReceiverLeavesTheReaderTickingAndARepairFindsItAgain)
{
    // The receiver is reached through a link, as a re-plugged USB receiver
    // is through /dev/serial/by-id.
    auto primo = std::make_unique<PtyPair>();
    const fs::path link = dir_ / "ttyGPS";
    fs::create_symlink(primo->slavePath(), link);
    platform::PortResolverConfig cfg{{{"COM1", link.string()}}, {dir_}};
    configura([](TDatiAttrezzo& a) { a.GPSModelView = "T COMNAV"; });
    auto& c = canali(cfg);
    c.VKApriComunicazione(1);
    ASSERT_TRUE(conf_.GPS1.ThrAttiva.load());

    primo.reset(); // pulled out
    // Lets the reader notice the hang-up first, so that the measurement covers its steady state.
    std::this_thread::sleep_for(100ms);
    const double prima = cpuSeconds();
    std::this_thread::sleep_for(1s);
    // Over one second of wall time a thread that spins would use close to a full second of CPU,
    // while one that waits between attempts uses almost none. The limit of 0.5 lies between the
    // two and leaves room for other work in the process.
    EXPECT_LT(cpuSeconds() - prima, 0.5) << "the reader must not spin on a port that hung up";
    EXPECT_TRUE(conf_.GPS1.ThrAttiva.load()) << "recovery is the watchdog's";

    // Plugged in again (a new device behind the same link): the repair
    // finds it.
    PtyPair secondo;
    // The configuration still names the link, so a repair reaches the new device only if the path
    // is followed again at the opening.
    fs::remove(link);
    fs::create_symlink(secondo.slavePath(), link);
    // The model is changed to one whose script starts with UNLOGALL, the line looked for at the
    // end.
    configura([](TDatiAttrezzo& a) {
        a.GPSModelView = "M UNICORE";
        a.GPSPort_1 = "COM1";
    });
    ReceiverPeer peer(secondo);
    // The request returns before the repair is done, which is why the second one finds it pending
    // and is refused, and why the count is polled below for up to 4 s.
    ASSERT_TRUE(c.RichiediRiparazione(1));
    EXPECT_FALSE(c.RichiediRiparazione(1)) << "one repair at a time";
    for (int i = 0; i < 400 && conf_.GPS1.ThrRepairCount.load() == 0; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(conf_.GPS1.ThrRepairCount.load(), 1);
    EXPECT_EQ(conf_.GPS1.ThrRepairStatus.load(), -1);
    EXPECT_TRUE(conf_.GPS1.ThrAttiva.load());
    // The script arriving on the new pair proves that the channel was opened on it and did not
    // just report success.
    EXPECT_TRUE(peer.waitFor([](const auto& l) { return !l.empty() && l.front().text == "UNLOGALL"; }, 5s));
}

} // namespace
} // namespace velkor
