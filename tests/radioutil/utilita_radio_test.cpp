// labels: threads
// The utility's exchanges against a modem played on a pseudo-terminal: the
// exact bytes of each command, the log, the record file, and what a silent,
// short or garbled modem leaves behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/ini_file.h"
#include "peers/modem_radio_peer.h"
#include "radioutil/utilita_radio.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;
using testpeers::ModemRadioPeer;
using testpeers::PtyPair;

// Runs UtilitaRadio without a window against a played modem and compares the three traces of each
// exchange: bytes received by the modem, log lines returned in Righe, and the record file on disk.
// The fixture gives each test its own folder, a fixed time stamp and a fresh pseudo-terminal. An
// exchange starts with Connetti; a change then sends its writes and reads the whole block back,
// and what is logged and recorded comes from that read. Tests that look at the bytes of a change
// first drop those of the connect.
std::string leggi(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// pty_ comes before modem_ because the modem is built on it. config_ can still be changed by a
// test before it makes its UtilitaRadio.
class UtilitaRadioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Process id and test name keep tests that run side by side out of each other's folders.
        dir_ = fs::temp_directory_path() / ("velkor_radio_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // An empty folder stands for /sys and /dev: no machine port is listed.
        fs::create_directories(dir_ / "sys");
        // "rec" is not created here: the first save has to make it.
        config_.FileRecord = dir_ / "rec" / "radio.txt";
        config_.SysRoot = dir_ / "sys";
        config_.DevRoot = dir_ / "sys";
        // A fixed time lets the record be compared byte for byte.
        config_.DataOra = [] { return std::string("2026-12-17 21:00:00"); };
    }
    void TearDown() override
    {
        // With an error code, a failed removal does not throw out of the tear-down.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    fs::path dir_;
    ConfigUtilitaRadio config_;
    PtyPair pty_;
    ModemRadioPeer modem_{pty_};
};

// The length is needed: without it the text would end at the zero byte.
const std::string kLettura("\xC1\x00\x09", 3);

TEST_F(UtilitaRadioTest, ConnectReadsTheBlockDecodesAndRecordsIt)
{
    // 0xA7 is 101 00 111, so 38400 and 62.5k; 0x0B has bit 3 set, so the record goes under [BASE].
    modem_.impostaRegistri({0x12, 0x34, 0x56, 0xA7, 0x00, 23, 0x0B, 0x00, 0x00});
    UtilitaRadio u(config_);
    const EsitoScambio e = u.Connetti(pty_.slavePath());
    EXPECT_FALSE(e.PortaNonAperta);
    ASSERT_TRUE(e.Registri);
    EXPECT_EQ(e.Registri->Channel, 23);
    EXPECT_EQ(e.Registri->Baud_Air_Rate, 0xA7);
    EXPECT_EQ(modem_.prendiRicevuti(), kLettura);
    // The last two registers are masked in the log even when they are zero.
    EXPECT_EQ(e.Righe, (std::vector<std::string>{"HEX: C1 00 09 12 34 56 A7 00 17 0B ** **", "Channel set: 23",
                                                  "Role set: Trasmitter", "Saved [BASE] in txt file"}));
    // Channel 23 gives 410.125 + 23 = 433.125. The raw text is compared, so the CR LF line ends
    // and the order of the keys count too.
    EXPECT_EQ(leggi(config_.FileRecord), "[BASE]\r\nCanale=23\r\nFrequenza=433.125\r\nBaudRate=38400\r\n"
                                         "AirRate=62.5k\r\nDataOra=2026-12-17 21:00:00\r\n");
}

TEST_F(UtilitaRadioTest, SetParametersWritesChannelThenRoleThenReadsBack)
{
    modem_.impostaRegistri({0, 0, 0, 0x62, 0x00, 5, 0xE3, 0, 0});
    UtilitaRadio u(config_);
    ASSERT_TRUE(u.Connetti(pty_.slavePath()).Registri);
    modem_.prendiRicevuti();

    // ConRuolo starts from the byte the modem already holds, 0xE3, and sets bit 3 alone, giving
    // 0xEB.
    const EsitoScambio e = u.ImpostaCanaleRuolo(23, ConRuolo(0xE3, true));
    ASSERT_TRUE(e.Registri);
    // Each write's echo is taken before the next command, so the block read
    // last is whole.
    EXPECT_EQ(modem_.prendiRicevuti(), std::string("\xC0\x05\x01\x17" "\xC0\x06\x01\xEB", 8) + kLettura);
    EXPECT_EQ(e.Registri->Channel, 23);
    EXPECT_EQ(e.Registri->WORRole, 0xEB); // the other bits of REG3 as they were
    EXPECT_EQ(e.Righe.back(), "Saved [BASE] in txt file");
    EXPECT_EQ(modem_.registri()[6], 0xEB);
}

TEST_F(UtilitaRadioTest, RatesKeepBits4And3AndLogTheirNames)
{
    modem_.impostaRegistri({0, 0, 0, 0xBF, 0x00, 5, 0x03, 0, 0});
    UtilitaRadio u(config_);
    ASSERT_TRUE(u.Connetti(pty_.slavePath()).Registri);
    modem_.prendiRicevuti();

    // The optional can be dereferenced directly because both indexes are within the lists.
    const EsitoScambio e = u.ApplicaConfigurazioneBaudAir(*NuovoReg0(0xBF, 3, 4));
    EXPECT_EQ(modem_.prendiRicevuti(), std::string("\xC0\x03\x01\x7C", 4) + kLettura);
    // A change of rates logs the two rate names in place of the channel and role lines that a
    // connect gives.
    EXPECT_EQ(e.Righe, (std::vector<std::string>{"HEX: C1 00 09 00 00 00 7C 00 05 03 ** **", "BaudRate set: 9600",
                                                  "AirRate set: 9.6k", "Saved [ROVER] in txt file"}));
}

TEST_F(UtilitaRadioTest, ARoleRecordKeepsTheOtherRoleSection)
{
    modem_.impostaRegistri({0, 0, 0, 0x62, 0x00, 7, 0x03, 0, 0});
    UtilitaRadio u(config_);
    ASSERT_TRUE(u.Connetti(pty_.slavePath()).Registri);  // a rover: [ROVER]
    ASSERT_TRUE(u.ImpostaCanaleRuolo(23, 0x0B).Registri); // now a base: [BASE]
    ASSERT_TRUE(u.ImpostaCanaleRuolo(30, 0x0B).Registri); // [BASE] again, rewritten
    IniFile ini;
    ASSERT_TRUE(ini.load(config_.FileRecord));
    EXPECT_EQ(ini.readString("ROVER", "Canale", ""), "7");
    EXPECT_EQ(ini.readString("ROVER", "Frequenza", ""), "417.125");
    EXPECT_EQ(ini.readString("BASE", "Canale", ""), "30");
    EXPECT_EQ(ini.readString("BASE", "Frequenza", ""), "440.125");
    // Still five keys after the second save: the section is replaced, not added to.
    EXPECT_EQ(ini.keys("BASE").size(), 5u);
}

TEST_F(UtilitaRadioTest, AFaultyAnswerIsNoBlockAndLeavesTheRecordAlone)
{
    struct Caso {
        const char* nome;
        ModemRadioPeer::Blocco modo;
        // How many bytes of the twelve-byte block are sent in mode Corto; 0 in the other modes.
        std::size_t corto;
        const char* hex;
    };
    // With 11 bytes the first masked register is there and the second is not, so the log ends in a
    // single "**".
    const Caso casi[] = {
        {"silent", ModemRadioPeer::Blocco::Muto, 0, "HEX: "},
        {"header only", ModemRadioPeer::Blocco::Corto, 3, "HEX: C1 00 09"},
        {"one byte short", ModemRadioPeer::Blocco::Corto, 11, "HEX: C1 00 09 00 00 00 62 00 05 03 **"},
        {"garbled", ModemRadioPeer::Blocco::Confuso, 0, "HEX: FF FF FF"},
    };
    modem_.impostaRegistri({0, 0, 0, 0x62, 0x00, 5, 0x03, 0, 0});
    UtilitaRadio u(config_);
    ASSERT_TRUE(u.Connetti(pty_.slavePath()).Registri);
    // The good connect above has left a record, which the faulty exchanges must not change.
    const std::string prima = leggi(config_.FileRecord);
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        modem_.impostaBlocco(c.modo, c.corto);
        // Sends the channel and role the modem already has; only the answer to the final read
        // differs between the cases.
        const EsitoScambio e = u.ImpostaCanaleRuolo(5, 0x03);
        EXPECT_FALSE(e.Registri);
        EXPECT_EQ(e.Righe, (std::vector<std::string>{c.hex, "Invalid response: data not saved"}));
        EXPECT_EQ(leggi(config_.FileRecord), prima);

        // CONNECT on such an answer fails the same way.
        const EsitoScambio c2 = u.Connetti(pty_.slavePath());
        EXPECT_FALSE(c2.PortaNonAperta);
        EXPECT_FALSE(c2.Registri);
        EXPECT_EQ(leggi(config_.FileRecord), prima);
        // Back to whole answers and a good connect, so the next case also starts from a connected
        // utility.
        modem_.impostaBlocco(ModemRadioPeer::Blocco::Intero);
        ASSERT_TRUE(u.Connetti(pty_.slavePath()).Registri);
    }
}

TEST_F(UtilitaRadioTest, ABlockInPiecesReadsTheSameAsWhole)
{
    modem_.impostaRegistri({0x01, 0x02, 0x03, 0xA7, 0x05, 42, 0x0B, 0x00, 0x00});
    std::vector<std::optional<RegistriRadio>> letti;
    // 0 sends the block whole and serves as the reference, 1 sends it byte by byte, and 7 splits
    // the twelve bytes into 7 and 5.
    for (std::size_t pezzo : {0, 1, 7}) {
        modem_.impostaBlocco(ModemRadioPeer::Blocco::Intero, 0, pezzo);
        UtilitaRadio u(config_);
        letti.push_back(u.Connetti(pty_.slavePath()).Registri);
        ASSERT_TRUE(letti.back()) << "pieces of " << pezzo;
    }
    EXPECT_EQ(letti[1], letti[0]);
    EXPECT_EQ(letti[2], letti[0]);
}

TEST_F(UtilitaRadioTest, OnlyPermittedPortsOpen)
{
    // A link to a port that works, so a refusal below is due to the name and not to the device
    // behind it.
    fs::create_symlink(pty_.slavePath(), dir_ / "ttyV0");
    UtilitaRadio u(config_);
    // A link in a folder not listed, a relative path, a port name without an entry in the
    // settings, and a path that is no port.
    for (const std::string& nome : {(dir_ / "ttyV0").string(), std::string("./ttyV0"), std::string("RADIO"),
                                   (dir_ / "radio.txt").string()}) {
        const EsitoScambio e = u.Connetti(nome);
        EXPECT_TRUE(e.PortaNonAperta) << nome;
        EXPECT_TRUE(e.Righe.empty()) << nome;
    }
    // The refusals come before anything is sent.
    EXPECT_EQ(modem_.ricevuti(), "");

    // A link reaches the modem through a port name of the settings or a
    // link folder.
    config_.Porte.aliases["RADIO"] = (dir_ / "ttyV0").string();
    config_.Porte.linkFolders.push_back(dir_);
    // Settings are handed over at construction, so a new utility is made after the change.
    UtilitaRadio con(config_);
    EXPECT_TRUE(con.Connetti("RADIO").Registri);
    EXPECT_TRUE(con.Connetti((dir_ / "ttyV0").string()).Registri);
    // The port name is listed; the link in the link folder can be opened but does not appear, and
    // the empty sys folder adds no machine port.
    EXPECT_EQ(con.CaricaPorte(), (std::vector<std::string>{"RADIO"}));
}

TEST_F(UtilitaRadioTest, ARecordThatCannotBeWrittenIsSaidSo)
{
    modem_.impostaRegistri({0, 0, 0, 0x62, 0x00, 5, 0x03, 0, 0});
    // The record's folder is a file: nothing can be made there.
    std::ofstream(dir_ / "file") << "x";
    config_.FileRecord = dir_ / "file" / "radio.txt";
    UtilitaRadio u(config_);
    // The exchange itself succeeds: the block is returned and the failed save shows only as the
    // last log line.
    const EsitoScambio e = u.Connetti(pty_.slavePath());
    ASSERT_TRUE(e.Registri);
    // Only the start is compared, since the rest of the text may depend on the system.
    EXPECT_EQ(e.Righe.back().rfind("Save error: ", 0), 0u) << e.Righe.back();
}

} // namespace
} // namespace velkor
