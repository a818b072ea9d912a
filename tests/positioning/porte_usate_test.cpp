// labels: serial threads
// The device port pool against pseudo-terminal pairs: shared opening with
// user counts, the turn queue in arrival order with whole-number users, the
// turn given back on every path, the text frames on the wire, and the board
// simulation.
#include "positioning/porte_usate.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "core/impostazioni.h"
#include "peers/pty_peer.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testpeers::PtyPair;

// Each test gets a pool that knows two names, COM4 on the pair a_ and COM5 on the pair b_, and
// plays the device by writing to or reading from the pair itself. The hooks store icon changes and
// trace text here under m_, since several tests call the pool from more than one thread.
class Pool : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device rd;
        // The random number together with the process id keeps apart the folders of test processes
        // that run at the same time.
        dir_ = fs::temp_directory_path() / ("velkor_pool_" + std::to_string(rd()) + std::to_string(::getpid()));
        fs::create_directories(dir_);
        DeviceIoHooks hooks;
        hooks.flashIcon = [this](int t, int s, int d) {
            std::lock_guard lock(m_);
            icone_.push_back({t, s, d});
        };
        hooks.traccia = [this](std::string_view t) {
            std::lock_guard lock(m_);
            tracce_ += t;
        };
        env_ = std::make_unique<DeviceIoEnv>(imp_, dir_, hooks);
        // The resolver maps these two names only, so a name such as COM9 finds no device.
        pool_ = std::make_unique<TPorteUsate>(
            *env_, platform::PortResolver({{{"COM4", a_.slavePath()}, {"COM5", b_.slavePath()}}, {}}));
    }
    void TearDown() override
    {
        // The pool goes first, while the environment it was built on still exists.
        pool_.reset();
        // With an error code remove_all reports a failure instead of throwing out of the teardown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Hands out a copy made under the lock, so a test can compare it without holding m_ itself.
    std::vector<std::array<int, 3>> icone()
    {
        std::lock_guard lock(m_);
        return icone_;
    }

    // The order of the members matters: destruction runs backwards, so the pairs and everything
    // the hooks write to outlive env_ and pool_.
    PtyPair a_, b_;
    Impostazioni imp_;
    fs::path dir_;
    std::mutex m_;
    std::vector<std::array<int, 3>> icone_;
    std::string tracce_;
    std::unique_ptr<DeviceIoEnv> env_;
    std::unique_ptr<TPorteUsate> pool_;
};

TEST_F(Pool, TwoUsersAtTwoSpeedsShareOnePort)
{
    pool_->ApriPorta("COM4", 9600);
    // The trailing colon is dropped before the lookup, so this finds the slot of the first call:
    // the count goes from 1 to 2 and the speed stays at the 9600 of the first opening.
    pool_->ApriPorta("COM4:", 19200); // the same port, written the old way
    const auto slot = pool_->Slot("COM4");
    ASSERT_TRUE(slot.has_value());
    EXPECT_EQ(slot->Utilizzo, 2);
    EXPECT_EQ(slot->Velocita, 9600);
    EXPECT_EQ(slot->Nome, "COM4");
    // One triple for two calls: the icon changes when the device is opened, not when a further
    // user joins.
    EXPECT_EQ(icone(), (std::vector<std::array<int, 3>>{{2, 2, 3}}));
    EXPECT_EQ(pool_->IndicePorta("COM4:"), pool_->IndicePorta("COM4"));

    pool_->ChiudiPorta("COM4");
    EXPECT_EQ(pool_->Slot("COM4")->Utilizzo, 1);
    // The second close brings the count from 1 to 0, and only then does the name lose its slot;
    // IndicePorta answers -1 for a name without one.
    pool_->ChiudiPorta("COM4:");
    EXPECT_EQ(pool_->IndicePorta("COM4"), -1);
    // The slot is free again and is reused.
    pool_->ApriPorta("COM5", 9600);
    EXPECT_EQ(pool_->IndicePorta("COM5"), 0);
}

TEST_F(Pool, PortsThatCannotOpenShowTheIcon)
{
    pool_->ApriPorta("COM9", 9600);      // no device for the name
    pool_->ApriPorta("/etc/hostname", 9600); // never opened
    pool_->ApriPorta("", 9600);          // nothing at all
    // Three calls but two triples: the first two names are reported as failures, while the empty
    // name returns without touching the icon. A failure differs from a successful opening in the
    // middle value, 4 instead of 2.
    EXPECT_EQ(icone(), (std::vector<std::array<int, 3>>{{2, 4, 3}, {2, 4, 3}}));
    EXPECT_EQ(pool_->IndicePorta("COM9"), -1);
    EXPECT_EQ(pool_->IndicePorta(""), -1);
}

TEST_F(Pool, OperationsOnAPortNotOpenReturnAtOnce)
{
    // COM4 is a name the resolver knows, so what is checked here is the lack of a slot, not an
    // unknown name. Each call must return a neutral value (false, empty or 0) instead of waiting.
    EXPECT_FALSE(pool_->InizioComunicazione("COM4", 1));
    pool_->FineComunicazione("COM4");
    EXPECT_TRUE(pool_->LetturaByteDaSeriale("COM4", 1000).empty());
    const std::uint8_t b = 'x';
    EXPECT_EQ(pool_->ScritturaByteSuSeriale("COM4", {&b, 1}, 1000), 0);
    EXPECT_EQ(pool_->ScritturaSuSeriale("COM4", "ABC", true, true), 0);
    EXPECT_EQ(pool_->LetturaDaSeriale("COM4"), "");
    // A guard that got no turn converts to false, which is how its user learns that it must not
    // touch the port.
    TurnGuard g(*pool_, "COM4", 11);
    EXPECT_FALSE(g);
}

TEST_F(Pool, TurnsInArrivalOrderWithWholeNumbers)
{
    pool_->ApriPorta("COM4", 9600);
    // The test's own thread holds the turn as user 1, so the three threads started below have to
    // queue.
    ASSERT_TRUE(pool_->InizioComunicazione("COM4", 1));

    std::mutex m;
    std::vector<int> ordine;
    auto utente = [&](int numero) {
        // The number is captured by value because the parameter is gone once this helper returns,
        // while the thread may still be starting.
        return std::jthread([&, numero] {
            if (pool_->InizioComunicazione("COM4", numero)) {
                {
                    // The number is recorded before the turn is given back, so the order in the
                    // vector is the order in which the turns were granted.
                    std::lock_guard lock(m);
                    ordine.push_back(numero);
                }
                pool_->FineComunicazione("COM4");
            }
        });
    };
    auto t21 = utente(21);
    // Each thread must be seen in the queue before the next one starts; otherwise the scheduler
    // would decide the arrival order. Processi lists the holder first, then the waiting users,
    // each number followed by a comma.
    while (pool_->Slot("COM4")->Processi != "1,21,")
        std::this_thread::sleep_for(1ms);
    // The numbers are picked to contain one another as text: "21," is also the end of "121,", and
    // "1," the end of "21,". A search for bare text would take one user for another.
    auto t121 = utente(121);
    while (pool_->Slot("COM4")->Processi != "1,21,121,")
        std::this_thread::sleep_for(1ms);
    auto t11 = utente(11);
    while (pool_->Slot("COM4")->Processi != "1,21,121,11,")
        std::this_thread::sleep_for(1ms);
    {
        std::lock_guard lock(m);
        EXPECT_TRUE(ordine.empty()) << "user 1 holds the port";
    }
    // Called without a number, it ends the turn of the current holder, here user 1, and the queue
    // starts to move.
    pool_->FineComunicazione("COM4");
    t21.join();
    t121.join();
    t11.join();
    // All three threads are joined, so the vector can be read without the lock.
    EXPECT_EQ(ordine, (std::vector<int>{21, 121, 11}));
    EXPECT_EQ(pool_->Slot("COM4")->Processi, "");
}

TEST_F(Pool, TwoUsersOnOnePortNeverInterleave)
{
    pool_->ApriPorta("COM4", 115200);
    testpeers::ReceiverPeer peer(a_);
    // Each user sends four frames of six equal letters and a line feed, one byte per call. The
    // many separate writes give the other user plenty of chances to cut in, which only the turn
    // prevents.
    auto utente = [&](int numero, char c) {
        return std::jthread([&, numero, c] {
            for (int i = 0; i < 4; ++i) {
                // The guard lives for one pass of the loop, so the turn is given back after every
                // frame and both users compete again for the next one.
                TurnGuard turno(*pool_, "COM4", numero);
                // A failed ASSERT returns from the lambda only: it ends this user's thread, not
                // the test.
                ASSERT_TRUE(turno);
                const std::string frame(6, c);
                for (char ch : frame) {
                    const std::uint8_t b = static_cast<std::uint8_t>(ch);
                    pool_->ScritturaByteSuSeriale("COM4", {&b, 1}, 1);
                }
                const std::uint8_t fine = '\n';
                pool_->ScritturaByteSuSeriale("COM4", {&fine, 1}, 0);
            }
        });
    };
    {
        // Both threads are joined at the end of this block, so all the frames are written before
        // the lines are examined.
        auto t1 = utente(21, 'a');
        auto t2 = utente(22, 'b');
    }
    // Two users with four frames each make 8 lines.
    ASSERT_TRUE(peer.waitFor([](const auto& l) { return l.size() >= 8; }, 5s));
    int na = 0, nb = 0;
    for (const auto& l : peer.lines()) {
        EXPECT_TRUE(l.text == "aaaaaa" || l.text == "bbbbbb") << "interleaved: " << l.text;
        // The comparison adds 1 or 0. Counting each kind also catches a lost or repeated frame,
        // which the text check alone would let through.
        na += l.text == "aaaaaa";
        nb += l.text == "bbbbbb";
    }
    EXPECT_EQ(na, 4);
    EXPECT_EQ(nb, 4);
}

TEST_F(Pool, AUserThatFailsOrIsStoppedGivesItsTurnBack)
{
    pool_->ApriPorta("COM4", 9600);
    // A failing exchange: the guard gives the turn back on the way out.
    try {
        // The exception leaves the scope of the guard, whose destructor runs before the catch
        // block is entered; the queue is therefore already empty at the check that follows.
        TurnGuard turno(*pool_, "COM4", 31);
        ASSERT_TRUE(turno);
        throw std::runtime_error("board did not answer");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(pool_->Slot("COM4")->Processi, "");

    // A thread stopped while waiting leaves the queue.
    ASSERT_TRUE(pool_->InizioComunicazione("COM4", 1));
    // -1 means the call has not returned yet, 0 that it came back without the turn, 1 that it got
    // it.
    std::atomic<int> esito{-1};
    // The jthread passes its own stop token as the first argument, so request_stop() below reaches
    // the wait inside the pool.
    std::jthread attesa([&](std::stop_token st) { esito = pool_->InizioComunicazione("COM4", 41, st) ? 1 : 0; });
    // The stop must arrive while user 41 is really queued, so its entry is awaited first.
    while (pool_->Slot("COM4")->Processi != "1,41,")
        std::this_thread::sleep_for(1ms);
    attesa.request_stop();
    attesa.join();
    EXPECT_EQ(esito.load(), 0);
    // Only the stopped user is gone; user 1 keeps the turn it holds.
    EXPECT_EQ(pool_->Slot("COM4")->Processi, "1,");
    pool_->FineComunicazione("COM4");
    EXPECT_TRUE(pool_->InizioComunicazione("COM4", 32)) << "nobody blocks the port";
    pool_->FineComunicazione("COM4", 32);

    // Closing the port wakes its waiters without the turn.
    ASSERT_TRUE(pool_->InizioComunicazione("COM4", 1));
    std::jthread chiusa([&] { esito = pool_->InizioComunicazione("COM4", 51) ? 1 : 0; });
    while (pool_->Slot("COM4")->Processi != "1,51,")
        std::this_thread::sleep_for(1ms);
    // The port was opened once, so this close is the last one and takes the slot away even though
    // user 1 still holds the turn.
    pool_->ChiudiPorta("COM4");
    chiusa.join();
    EXPECT_EQ(esito.load(), 0);
}

TEST_F(Pool, FineComunicazioneOfAWaitingUserKeepsTheOthersOrder)
{
    pool_->ApriPorta("COM4", 9600);
    ASSERT_TRUE(pool_->InizioComunicazione("COM4", 1));
    std::jthread w2([&] {
        if (pool_->InizioComunicazione("COM4", 2))
            pool_->FineComunicazione("COM4", 2);
    });
    while (pool_->Slot("COM4")->Processi != "1,2,")
        std::this_thread::sleep_for(1ms);
    // Ending by number removes user 1 from "1,2," and leaves user 2 at the head, which wakes it;
    // it then removes itself in the same way and the queue ends empty.
    pool_->FineComunicazione("COM4", 1);
    w2.join();
    EXPECT_EQ(pool_->Slot("COM4")->Processi, "");
}

TEST_F(Pool, TextCommandsOnTheWire)
{
    pool_->ApriPorta("COM4", 9600);
    testpeers::ReceiverPeer peer(a_);
    // The setting is changed after the opening and still takes effect, as it is looked at when a
    // command is sent.
    imp_.VisualizzaInvio = true;
    // "$AK": the exclusive-or of "AK" is 10, written as the single digit A.
    EXPECT_EQ(pool_->ScritturaSuSeriale("COM4", "$AK", true, true), 7);
    // The first flag adds the checksum and the second the line end. With both, "$AK" grows by "*A"
    // and CR LF to 3 + 2 + 2 = 7 bytes; with neither, the 5 bytes go out as given.
    EXPECT_EQ(pool_->ScritturaSuSeriale("COM4:", "PLAIN", false, false), 5);
    // An empty command gets no checksum and no line end either: nothing reaches the wire or the
    // trace.
    EXPECT_EQ(pool_->ScritturaSuSeriale("COM4", "", true, true), 0);
    std::string got;
    // Polls for at most 200 times 5 ms, about a second, until the 7 + 5 = 12 expected bytes are
    // in.
    for (int i = 0; i < 200 && got.size() < 12; ++i) {
        got = peer.bytes();
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(got, "$AK*A\r\nPLAIN");
    std::lock_guard lock(m_);
    EXPECT_EQ(tracce_, "[SEND COM4]\n$AK*A\r\n\n[SEND COM4]\nPLAIN\n");
}

TEST_F(Pool, ReadsGiveWhatTheDeviceSent)
{
    pool_->ApriPorta("COM5", 9600);
    ASSERT_TRUE(b_.send("OK,12.5\r\n"));
    // The read returns what has already arrived, so the bytes need a moment to cross the pair.
    std::this_thread::sleep_for(20ms);
    imp_.VisualizzaRicezione = true;
    EXPECT_EQ(pool_->LetturaDaSeriale("COM5"), "OK,12.5\r\n");
    // The second read finds nothing and returns an empty text, yet it still leaves its own entry
    // in the trace.
    EXPECT_EQ(pool_->LetturaDaSeriale("COM5"), "");
    std::lock_guard lock(m_);
    EXPECT_EQ(tracce_, "[RECEIVE COM5]\nOK,12.5\r\n\n[RECEIVE COM5]\nNo Data Receive\n");
}

// A device that streams bytes which never make a whole reply: the reply
// read reads on while its rule asks, and no further once its stop is asked,
// whether before the read or during it.
TEST_F(Pool, AReplyReadReadsOnNoFurtherOnceItsStopIsAsked)
{
    pool_->ApriPorta("COM4", 115200);
    // One byte every 5 ms means the line does not fall silent, so silence cannot be what ends a
    // read. The thread is stopped and joined when the test body ends, before the teardown.
    std::jthread flusso([this](std::stop_token st) {
        while (!st.stop_requested()) {
            a_.send("x");
            std::this_thread::sleep_for(5ms);
        }
    });
    struct Caso {
        const char* nome;
        int interaAllaVolta; // the rule says whole at this call (0: never)
        // The value -1 stands for no stop at all, because the calls are counted from 1 and 0 is
        // tested apart.
        int arrestoAllaVolta; // the stop is asked at this call (0: before the read)
        int volte;           // calls of the rule
    };
    // In the third case the rule asks for the stop during its second call and still answers
    // Incompleta; the read must not ask it a third time, hence 2 calls.
    for (const Caso c : {Caso{"no stop: it reads on", 3, -1, 3}, Caso{"stop before the read", 0, 0, 0},
                         Caso{"stop during the read", 0, 2, 2}}) {
        std::stop_source arresto;
        if (c.arrestoAllaVolta == 0)
            arresto.request_stop();
        int volte = 0;
        const std::vector<std::uint8_t> letti = pool_->LetturaRispostaDaSeriale(
            "COM4",
            [&](std::span<const std::uint8_t>) {
                ++volte;
                if (volte == c.arrestoAllaVolta)
                    arresto.request_stop();
                return volte == c.interaAllaVolta ? Completezza::Intera : Completezza::Incompleta;
            },
            0, arresto.get_token());
        EXPECT_EQ(volte, c.volte) << c.nome;
        // Even with the stop asked beforehand, the bytes already there are handed back, although
        // the rule is not consulted.
        EXPECT_FALSE(letti.empty()) << c.nome;
    }
}

TEST_F(Pool, TheBoardSimulationAnswersFromTheStatusFile)
{
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the simulation reads it.
    std::ofstream(dir_ / "STATUS.XML") << "192.168.1.201\r\n<led0>1</led0>\r\ncom5\r\nANSWER,1\r\n\r\nANSWER,2\r\n";
    std::atomic<int> finestre{0};
    // Works on a copy of the present hooks, so the icon and trace hooks of the fixture stay in
    // place when the set is put back.
    auto hooks = env_->hooks();
    hooks.mostraStatoSimulazione = [&] { ++finestre; };
    hooks.portaNonSimulata = [](std::string_view p) { return p == "COM4"; };
    env_->ImpostaHooks(hooks);
    imp_.SimulScheda = true;
    pool_->ApriPorta("COM5", 9600);
    pool_->ApriPorta("COM4", 9600);
    EXPECT_EQ(pool_->LetturaDaSeriale("COM5"), "");      // the section is "com5", not "COM5"
    ASSERT_TRUE(a_.send("REAL\r\n"));
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(pool_->LetturaDaSeriale("COM4"), "REAL\r\n"); // the port kept real
    // A blank line does not end a section: it is left out and the lines on both sides of it are
    // joined.
    EXPECT_EQ(env_->SimulazioneScheda("com5"), "ANSWER,1\r\nANSWER,2\r\n");
    // This section stops at the line "com5", which is the title of the next one.
    EXPECT_EQ(env_->SimulazioneScheda("192.168.1.201"), "<led0>1</led0>\r\n");
    EXPECT_GE(finestre.load(), 1);
    imp_.SimulScheda = false;
    // With the simulation off the answer is empty, although the section is still in the file.
    EXPECT_EQ(env_->SimulazioneScheda("192.168.1.201"), "");
}

// A device unplugged and plugged back in behind the same link (as
// /dev/serial/by-id holds it): the port is opened again by its name, with
// its users; while it is gone, writes do nothing at once.
TEST(PoolRiapertura, APortWhoseDeviceWentAwayIsOpenedAgainBehindItsName)
{
    std::random_device rd;
    const fs::path dir = fs::temp_directory_path() / ("velkor_riapri_" + std::to_string(rd()));
    const fs::path link = dir / "ttyBox";
    fs::create_directories(dir);
    auto pty = std::make_unique<PtyPair>();
    // The pool is given the link only. Unplugging is played by removing it, plugging in by
    // pointing it at the slave of a new pair.
    fs::create_symlink(pty->slavePath(), link);
    Impostazioni imp;
    DeviceIoEnv env(imp, dir, DeviceIoHooks{});
    TPorteUsate pool(env, platform::PortResolver({{{"COM6", link.string()}}, {dir}}));
    pool.ApriPorta("COM6", 9600);
    // Opened twice, so that the count of 2 can be followed through the loss and the return of the
    // device.
    pool.ApriPorta("COM6", 9600);
    ASSERT_GE(pool.IndicePorta("COM6"), 0);
    EXPECT_TRUE(pool.RiapriPortaCaduta("COM6")) << "nothing went: kept as it is";
    EXPECT_FALSE(pool.RiapriPortaCaduta("COM9")) << "not open in the pool";

    // Unplugged.
    pty.reset();
    fs::remove(link);
    EXPECT_FALSE(pool.RiapriPortaCaduta("COM6"));
    EXPECT_EQ(pool.ScritturaSuSeriale("COM6", "X", false, false), 0);
    EXPECT_TRUE(pool.LetturaDaSeriale("COM6").empty());
    // The slot outlives its device, so users who opened the port can still close it later.
    ASSERT_TRUE(pool.Slot("COM6").has_value());
    EXPECT_EQ(pool.Slot("COM6")->Utilizzo, 2);

    // Back.
    pty = std::make_unique<PtyPair>();
    fs::create_symlink(pty->slavePath(), link);
    // The name is resolved again and now leads to the new pair, while count and speed come from
    // the kept slot.
    EXPECT_TRUE(pool.RiapriPortaCaduta("COM6"));
    EXPECT_EQ(pool.Slot("COM6")->Utilizzo, 2);
    EXPECT_EQ(pool.Slot("COM6")->Velocita, 9600);
    // No checksum but a line end: 2 + 2 = 4 bytes.
    EXPECT_EQ(pool.ScritturaSuSeriale("COM6", "OK", false, true), 4);
    EXPECT_EQ(pty->receive(100), "OK\r\n");
    ASSERT_TRUE(pty->send("A\r\n"));
    EXPECT_EQ(pool.LetturaDaSeriale("COM6"), "A\r\n");
    pool.ChiudiPorta("COM6");
    pool.ChiudiPorta("COM6");
    fs::remove_all(dir);
}

TEST(SimulazioneScheda, Sections)
{
    const std::string file = "junk before\n10.0.0.1\nA\n\nB\nCOM3\nC\n10.0.0.1\nD\n1.2.3\nE\n";
    EXPECT_EQ(RispostaSimulata(file, "10.0.0.1"), "A\r\nB\r\nD\r\n1.2.3\r\nE\r\n"); // "1.2.3": two dots, a line
    EXPECT_EQ(RispostaSimulata(file, "COM3"), "C\r\n");
    EXPECT_EQ(RispostaSimulata(file, "COM4"), "");
    // An empty name must not match the blank lines of the file.
    EXPECT_EQ(RispostaSimulata(file, ""), "");
}

} // namespace
} // namespace velkor
