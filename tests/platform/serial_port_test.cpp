// labels: serial threads
// The termios port layer against pseudo-terminal pairs: exclusive opening,
// refusal of what is not a serial device, raw transfer of every byte value,
// and the read timing the devices rely on.
#include "platform/serial_port.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "peers/pty_peer.h"

namespace velkor::platform {
namespace {

using testpeers::PtyPair;

TEST(SerialPort, OpensAPseudoTerminalOnceOnly)
{
    PtyPair pty;
    SerialOpenError err{};
    auto first = SerialPort::open(pty.slavePath(), 9600, &err);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(err, SerialOpenError::None);
    EXPECT_EQ(first->speed(), 9600);

    // Root passes TIOCEXCL; the lock still keeps a second opener out.
    auto second = SerialPort::open(pty.slavePath(), 9600, &err);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(err, SerialOpenError::Busy);

    first.reset();
    auto third = SerialPort::open(pty.slavePath(), 9600, &err);
    EXPECT_NE(third, nullptr) << "closing gives the port back";
}

TEST(SerialPort, RefusesWhatIsNotASerialDeviceAndUnknownSpeeds)
{
    struct Case {
        const char* path;
        int baud;
        SerialOpenError expected;
    };
    PtyPair pty;
    const Case cases[] = {
        {"/dev/null", 9600, SerialOpenError::NotATerminal}, // a character device, not a terminal
        {"/etc/hostname", 9600, SerialOpenError::NotATerminal},
        {"/dev/ttyUSB987654", 9600, SerialOpenError::NotFound},
        {pty.slavePath().c_str(), 12345, SerialOpenError::BadSpeed},
        {pty.slavePath().c_str(), 0, SerialOpenError::BadSpeed},
    };
    for (const auto& c : cases) {
        SerialOpenError err{};
        std::string why;
        EXPECT_EQ(SerialPort::open(c.path, c.baud, &err, &why), nullptr) << c.path;
        EXPECT_EQ(err, c.expected) << c.path << ": " << why;
    }
}

TEST(SerialPort, SpeedTable)
{
    for (int b : {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400})
        EXPECT_TRUE(serialSpeedSupported(b)) << b;
    for (int b : {0, 300, 600, 14400, 460800, -9600})
        EXPECT_FALSE(serialSpeedSupported(b)) << b;
}

TEST(SerialPort, EveryByteValuePassesUnchangedBothWays)
{
    PtyPair pty;
    auto port = SerialPort::open(pty.slavePath(), 115200);
    ASSERT_NE(port, nullptr);
    std::string all;
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<char>(i));

    EXPECT_EQ(port->write({reinterpret_cast<const std::uint8_t*>(all.data()), all.size()}, 100), all.size());
    std::string atPeer = pty.receive(200);
    EXPECT_EQ(atPeer, all);

    ASSERT_TRUE(pty.send(all));
    std::vector<std::uint8_t> buf(1024);
    std::string got;
    for (int i = 0; i < 20 && got.size() < all.size(); ++i) {
        const auto n = port->read(buf);
        got.append(reinterpret_cast<const char*>(buf.data()), n);
    }
    EXPECT_EQ(got, all) << "no CR/LF translation, no flow-control bytes eaten";
}

TEST(SerialPort, ReadEndsAtTheSilenceAfterData)
{
    PtyPair pty;
    auto port = SerialPort::open(pty.slavePath(), 9600);
    ASSERT_NE(port, nullptr);
    // The peer sends 5 bytes and the rest only once the first read has
    // returned (or after 2 s): a read that waited for more than the 10 ms
    // silence after its data would get all 8 bytes. However late this
    // thread gets the processor, the first read can only end at the silence.
    std::atomic<bool> primaLetta{false};
    std::jthread peer([&] {
        pty.send("ABCDE");
        for (int i = 0; i < 200 && !primaLetta.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        pty.send("FGH");
    });
    std::vector<std::uint8_t> buf(4096);
    std::size_t n = 0;
    for (int i = 0; i < 50 && n == 0; ++i)
        n = port->read(buf);
    primaLetta.store(true);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buf.data()), n), "ABCDE");
    peer.join();
    n = port->read(buf);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buf.data()), n), "FGH");
}

TEST(SerialPort, ReadStopsAtAFullBufferAndGivesNothingWhenSilent)
{
    PtyPair pty;
    auto port = SerialPort::open(pty.slavePath(), 9600);
    ASSERT_NE(port, nullptr);
    std::vector<std::uint8_t> buf(4);
    EXPECT_EQ(port->read(buf), 0u);

    ASSERT_TRUE(pty.send("0123456789"));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(port->read(buf), 4u);
    EXPECT_EQ(std::string(buf.begin(), buf.end()), "0123");
}

TEST(SerialPort, APeerThatHungUpIsReportedNotSpunOn)
{
    auto pty = std::make_unique<PtyPair>();
    auto port = SerialPort::open(pty->slavePath(), 9600);
    ASSERT_NE(port, nullptr);
    pty.reset(); // the master side is gone, as when a USB receiver is pulled

    EXPECT_EQ(port->waitReadable(10), SerialWait::Hangup);
    std::vector<std::uint8_t> buf(16);
    SerialWait state{};
    EXPECT_EQ(port->readAvailable(buf, &state), 0u);
    EXPECT_EQ(state, SerialWait::Hangup);
    EXPECT_EQ(port->read(buf), 0u);
}

TEST(SerialPort, FlushThrowsAwayWaitingInput)
{
    PtyPair pty;
    auto port = SerialPort::open(pty.slavePath(), 9600);
    ASSERT_NE(port, nullptr);
    ASSERT_TRUE(pty.send("stale"));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    port->flush(SerialPort::Queue::Input);
    std::vector<std::uint8_t> buf(16);
    EXPECT_EQ(port->read(buf), 0u);
}

} // namespace
} // namespace velkor::platform
