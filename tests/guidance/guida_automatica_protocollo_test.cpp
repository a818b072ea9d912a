// labels: autosteer serial threads
// The autosteer's Modbus RTU frames byte for byte, the sensor replies and
// their checks, and the frames on the wire against a libmodbus slave on a
// pseudo-terminal (which refuses any frame whose CRC or framing is wrong).
#include "guidance/guida_automatica_protocollo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "core/dev_guida_automatica.h"
#include "core/impostazioni.h"
#include "peers/modbus_peer.h"
#include "peers/pty_peer.h"
#include "positioning/checksum_dispositivi.h"
#include "positioning/porte_usate.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;
using testpeers::ModbusPeer;
using testpeers::PtyPair;
using B = std::vector<std::uint8_t>;

// The whole vector is compared, so frame count and order matter as well as bytes. Path 1 uses
// registers eight above those of path 0, and the write to 0x6002 that starts the path comes last,
// after speed, accelerations and position are loaded. The position is one signed 32-bit number,
// high word first: 0003 0D40 is 200000, and FFFC F2C0 is -200000. The speed register holds only
// the magnitude, 0x012C for both 300 and -300.
TEST(ProtocolloGuida, FramesOfTheCommandSetsByteForByte)
{
    TGuidaAutomaticaDev dev; // ComAccelerate 20, ComRun 2000
    struct Caso {
        const char* nome;
        std::vector<FrameRtu> frames;
        std::vector<FrameRtu> attesi;
    } casi[] = {
        {"command 0 is the stop frame", ComandoSoftware("0", dev), {{1, 6, 0x60, 0x02, 0x00, 0x40}}},
        {"empty command builds nothing", ComandoSoftware("", dev), {}},
        {"-300 on path 1",
         ComandoSoftware("-300", dev),
         {{1, 6, 0x62, 0x0B, 0x01, 0x2C},
          {1, 6, 0x62, 0x0C, 0x00, 0x3C},
          {1, 6, 0x62, 0x0D, 0x00, 0x3C},
          {1, 6, 0x62, 0x09, 0xFF, 0xFC},
          {1, 6, 0x62, 0x0A, 0xF2, 0xC0},
          {1, 6, 0x60, 0x02, 0x00, 0x11}}},
        {"300 on path 0",
         ComandoSoftware("300", dev),
         {{1, 6, 0x62, 0x03, 0x01, 0x2C},
          {1, 6, 0x62, 0x04, 0x00, 0x3C},
          {1, 6, 0x62, 0x05, 0x00, 0x3C},
          {1, 6, 0x62, 0x01, 0x00, 0x03},
          {1, 6, 0x62, 0x02, 0x0D, 0x40},
          {1, 6, 0x60, 0x02, 0x00, 0x10}}},
        {"Ampere 0 sends 0.1 A", FramesInizializzazione(0.0),
         {{1, 6, 0x62, 0x00, 0x00, 0x41}, {1, 6, 0x62, 0x08, 0x00, 0x41}, {1, 6, 0x01, 0x91, 0x00, 0x01}}},
        {"Ampere 9 sends 5.6 A", FramesInizializzazione(9.0),
         {{1, 6, 0x62, 0x00, 0x00, 0x41}, {1, 6, 0x62, 0x08, 0x00, 0x41}, {1, 6, 0x01, 0x91, 0x00, 0x38}}},
        {"type B request on channel 3", {RichiestaSensoreB(3)}, {{1, 3, 0x00, 0x03, 0x00, 0x01}}},
    };
    // The current goes out in tenths of an ampere: 0 is raised to 1 (0.1 A) and 9 is cut to 0x38,
    // which is 56 (5.6 A).
    for (const Caso& c : casi)
        EXPECT_EQ(c.frames, c.attesi) << c.nome;

    // 70000 is beyond the speed register: 0xFFFF, its acceleration 20 % of it.
    const auto grande = ComandoSoftware("70000", dev);
    // An assertion, because the next lines index the vector and would read past the end of a
    // shorter one.
    ASSERT_EQ(grande.size(), 6u);
    EXPECT_EQ(grande[0], (FrameRtu{1, 6, 0x62, 0x03, 0xFF, 0xFF}));
    // The acceleration comes from the limited speed: 65535 x 0.20 = 13107 = 0x3333. Taken from the
    // 70000 asked for, it would be 14000, or 0x36B0.
    EXPECT_EQ(grande[1], (FrameRtu{1, 6, 0x62, 0x04, 0x33, 0x33}));

    // The CRC itself is checked by the slave of the tests below.
    EXPECT_EQ(ConCRC(FrameStop()).size(), 8u);
    // Bytes are two upper-case hex digits, with CR LF between frames and none after the last.
    EXPECT_EQ(DumpFrames({{1, 6, 0x60, 0x02, 0x00, 0x40}, {1, 6, 0x62, 0x0B, 0x01, 0x2C}}),
              "01 06 60 02 00 40\r\n01 06 62 0B 01 2C");
}

// The channel number must match whole, so Analog12=9 is not a reading for channel 1. A value ends
// at the first CR or LF, or at the end of the text.
TEST(ProtocolloGuida, TextSensorReplies)
{
    struct Caso {
        const char* risposta;
        int canale;
        std::optional<std::int32_t> atteso;
    } casi[] = {
        {"Analog4=1234\r\n", 4, 1234},
        {"Analog3=11\r\nAnalog4=2222\r\n", 4, 2222},
        {"Analog3=11\r\n", 4, std::nullopt},
        {"Analog12=9\r\nAnalog1=5\r", 1, 5},
        {"Analog4=77", 4, 77},     // no CR: to the end
        {"Analog4=1\r234", 4, 1},  // cut at the CR
        {"Analog4", 4, std::nullopt},
        {"Analog4= 56 \r\n", 4, 56},
        // A torn or garbled value is no reading, never a 0.
        {"Analog4=\r\n", 4, std::nullopt},
        {"Analog4=12x4\r\n", 4, std::nullopt},
        {"Analog4=\x01\xff", 4, std::nullopt},
        // A bare key: its line ends there; the value of another line is
        // not its own.
        {"Analog4\nInalog4=222\r\n", 4, std::nullopt},
        {"Analog4\r\nAnalog4=7\r\n", 4, 7},
        {"Analog4=8\n9", 4, 8},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(LetturaSensoreA(c.risposta, c.canale), c.atteso) << c.risposta;
}

TEST(ProtocolloGuida, RegisterSensorRepliesAreChecked)
{
    // Each altered reply gets a CRC computed over its own bytes, so a wrong address, function or
    // byte count is refused for that reason and not for its CRC.
    auto conCrc = [](B b) { return GetCRC16(std::move(b)); };
    // Two data bytes are scaled to the 24-bit range of the three-byte reply: 0x0123 is 291, and
    // 291 x 256 = 74496 = 0x012300.
    B buona = conCrc({1, 3, 2, 0x01, 0x23});
    // Three data bytes are one number, high byte first: 0x011170 is 70000.
    B tre = conCrc({1, 3, 3, 0x01, 0x11, 0x70});
    B crc = buona;
    // One flipped bit in the last CRC byte leaves address, function, count and data intact.
    crc.back() ^= 0x01;
    struct Caso {
        const char* nome;
        B risposta;
        EsitoRispostaB esito;
        std::int32_t valore;
    } casi[] = {
        {"two data bytes: register x 256", buona, EsitoRispostaB::Valida, 0x012300},
        {"three data bytes", tre, EsitoRispostaB::Valida, 0x011170},
        {"bad CRC", crc, EsitoRispostaB::CRC, 0},
        {"other slave", conCrc({2, 3, 2, 0x01, 0x23}), EsitoRispostaB::Indirizzo, 0},
        {"exception reply", conCrc({1, 0x83, 2}), EsitoRispostaB::Funzione, 0},
        {"byte count 4", conCrc({1, 3, 4, 0, 1, 2, 3}), EsitoRispostaB::Lunghezza, 0},
        {"trailing byte", [&] { B b = buona; b.push_back(0); return b; }(), EsitoRispostaB::Lunghezza, 0},
        {"cut short", B(buona.begin(), buona.end() - 1), EsitoRispostaB::Corta, 0},
        {"empty", {}, EsitoRispostaB::Corta, 0},
    };
    for (const Caso& c : casi) {
        const RispostaSensoreB r = LetturaSensoreB(c.risposta);
        EXPECT_EQ(r.Esito, c.esito) << c.nome;
        // The value is compared only for a valid reply; a refused one is judged by its outcome
        // alone.
        if (c.esito == EsitoRispostaB::Valida) {
            EXPECT_EQ(r.Valore, c.valore) << c.nome;
        }
    }
}

TEST(ProtocolloGuida, FrameGapIsThreeAndAHalfCharacters)
{
    // A character is 11 bits, so 3.5 of them make 38.5. In microseconds, 38.5 / 2400 is 16041.7
    // and 38.5 / 1200 is 32083.3; both round up, so the gap is not shorter than required.
    EXPECT_EQ(IntervalloRtu(2400).count(), 16042);  // 38.5 bits at 2400 baud
    EXPECT_EQ(IntervalloRtu(1200).count(), 32084);
    EXPECT_EQ(IntervalloRtu(115200).count(), 1750); // the fixed gap above 19200
    // A speed of 0 cannot be divided by and takes the fixed gap.
    EXPECT_EQ(IntervalloRtu(0).count(), 1750);
}

class ProtocolloSuPeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device rd;
        dir_ = fs::temp_directory_path() / ("velkor_rtu_" + std::to_string(rd()));
        fs::create_directories(dir_);
        env_ = std::make_unique<DeviceIoEnv>(imp_, dir_, DeviceIoHooks{});
        // The resolver maps COM2 to the slave end of the pseudo-terminal, so the tests open the
        // port by its ordinary name.
        pool_ = std::make_unique<TPorteUsate>(*env_, platform::PortResolver({{{"COM2", pty_.slavePath()}}, {}}));
    }
    void TearDown() override
    {
        // The pool goes before its directory is removed, and while the environment it was built on
        // still exists.
        pool_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Members are destroyed in reverse order, so the pseudo-terminal outlives the pool and the
    // environment.
    PtyPair pty_;
    Impostazioni imp_;
    fs::path dir_;
    std::unique_ptr<DeviceIoEnv> env_;
    std::unique_ptr<TPorteUsate> pool_;
};

TEST_F(ProtocolloSuPeer, EveryFrameReachesTheSlaveOnItsOwnAtLowSpeed)
{
    ModbusPeer peer(pty_);
    pool_->ApriPorta("COM2", 2400);
    TGuidaAutomaticaDev dev;
    std::vector<FrameRtu> frames = FramesInizializzazione(dev.Ampere);
    for (auto& f : ComandoSoftware("-300", dev))
        frames.push_back(f);
    for (const auto& f : frames)
        EXPECT_TRUE(InviaFrameRtu(*pool_, "COM2", f));
    // The slave answers in its own time, so the registers are read only once all nine frames,
    // three of set-up and six of command, have been accepted. Frames run together would leave the
    // count short.
    ASSERT_TRUE(peer.Attendi([&] { return peer.Accettate() == frames.size(); }));
    EXPECT_EQ(peer.Rifiutate(), 0);
    EXPECT_EQ(peer.Registro(0x6200), 0x41);
    EXPECT_EQ(peer.Registro(0x0191), 40);
    EXPECT_EQ(peer.Registro(0x620B), 300);
    EXPECT_EQ(peer.Registro(0x620C), 60);
    EXPECT_EQ(peer.Registro(0x6209), 0xFFFC);
    EXPECT_EQ(peer.Registro(0x620A), 0xF2C0);
    EXPECT_EQ(peer.Registro(0x6002), 0x11);

    // A frame whose CRC is wrong is refused by the slave.
    B rotto = ConCRC(FrameStop());
    // Byte 6 is the first of the two CRC bytes that follow the six of the frame.
    rotto[6] ^= 0xFF;
    pool_->ScritturaByteSuSeriale("COM2", rotto, 0);
    ASSERT_TRUE(peer.Attendi([&] { return peer.Rifiutate() == 1; }));
    // The refused stop frame carried 0x40; the register still holds the path 1 start.
    EXPECT_EQ(peer.Registro(0x6002), 0x11);
    pool_->ChiudiPorta("COM2");
}

TEST_F(ProtocolloSuPeer, RegisterSensorReadThroughTheSlave)
{
    ModbusPeer peer(pty_);
    pool_->ApriPorta("COM2", 9600);
    TGuidaAutomaticaDev dev;
    // Index 1 belongs to the register sensor, the type passed as 1 below; its channel is the
    // register number requested.
    dev.VolUsbCanale[1] = 2;
    peer.ImpostaRegistro(2, 0x0123);
    // Stale bytes waiting on the port (an echo, another device) are thrown
    // away before the request.
    pty_.send("\x01\x06\x62\x03garbage");
    // Gives the stale bytes time to reach the port, so that they are there to be discarded before
    // the request.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(LeggiSensoreAngolo(*pool_, "COM2", 1, dev), 0x012300);

    // A corrupted reply keeps no reading.
    peer.ImpostaRisposta([](const B&) { return B{1, 3, 2, 0x01, 0x23, 0x00, 0x00}; });
    EXPECT_EQ(LeggiSensoreAngolo(*pool_, "COM2", 1, dev), std::nullopt);
    // Three data bytes, checked.
    peer.ImpostaRisposta([](const B&) { return GetCRC16({1, 3, 3, 0x01, 0x11, 0x70}); });
    EXPECT_EQ(LeggiSensoreAngolo(*pool_, "COM2", 1, dev), 0x011170);
    pool_->ChiudiPorta("COM2");
}

TEST_F(ProtocolloSuPeer, TextSensorRequestAndReply)
{
    // The peer answers only the exact text READ, so a reading also proves that the configured
    // command was sent.
    testpeers::ReceiverPeer sensore(pty_, [this](const testpeers::ReceivedLine& l) {
        if (l.text == "READ")
            pty_.send("Analog3=9\r\nAnalog4=1500\r\n");
    });
    pool_->ApriPorta("COM2", 115200);
    TGuidaAutomaticaDev dev;
    dev.CmdUsbSensAng = "READ";
    EXPECT_EQ(LeggiSensoreAngolo(*pool_, "COM2", 0, dev), 1500);
    dev.VolUsbCanale[0] = 7;
    // The reply has no Analog7, so there is no reading, rather than the value of another channel.
    EXPECT_EQ(LeggiSensoreAngolo(*pool_, "COM2", 0, dev), std::nullopt);
    pool_->ChiudiPorta("COM2");
}

} // namespace
} // namespace velkor
