// The utility's settings: the record path, the port names and the unlock
// code of the advanced dialog, kept as a hash and checked with a back-off.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "radioutil/impostazioni_ondaset.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;

class ImpostazioniOndasetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("velkor_ondaset_ini_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    ImpostazioniOndaset leggi(const std::string& testo)
    {
        const fs::path f = dir_ / "Ondaset.ini";
        std::ofstream(f) << testo;
        log_.clear();
        return LeggiImpostazioniOndaset(f, [this](const std::string& r) { log_.push_back(r); });
    }

    fs::path dir_;
    std::vector<std::string> log_;
};

TEST_F(ImpostazioniOndasetTest, UnlockCodeSetting)
{
    const std::string hashAltro = HashSegreto("112233445");
    struct Caso {
        std::string nome;
        std::string valore;
        std::vector<std::string> accettati;
        std::vector<std::string> respinti;
        bool errore;
    };
    const Caso casi[] = {
        {"empty: the built-in code", "", {"586409172"}, {"112233445", "58640917"}, false},
        {"a stored hash", hashAltro, {"112233445"}, {"586409172"}, false},
        // A code written in clear is refused: the built-in one applies.
        {"clear text", "112233445", {"586409172"}, {"112233445"}, true},
        {"scrambled or other text", "%&/()=?", {"586409172"}, {}, true},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        const auto s = leggi("[Ondaset]\nCodiceSblocco=" + c.valore + "\n");
        BackoffGate gate;
        CodiceSblocco codice(s.HashCodiceSblocco, gate);
        for (const auto& t : c.accettati)
            EXPECT_EQ(codice.Verifica(t), EsitoVerifica::Accettata) << t;
        for (const auto& t : c.respinti)
            EXPECT_EQ(codice.Verifica(t), EsitoVerifica::Respinta) << t;
        ASSERT_EQ(log_.size(), c.errore ? 1u : 0u);
        if (c.errore) {
            // The key is named, the value never.
            EXPECT_NE(log_[0].find("CodiceSblocco"), std::string::npos) << log_[0];
            EXPECT_EQ(log_[0].find(c.valore), std::string::npos) << log_[0];
        }
    }
}

TEST_F(ImpostazioniOndasetTest, FailuresShutTheCheckForAWhile)
{
    platform::FakeClock orologio(1000);
    BackoffGate gate(orologio);
    CodiceSblocco codice("", gate);
    for (int i = 0; i < BackoffGate::kTentativiLiberi; ++i)
        ASSERT_EQ(codice.Verifica("000000000"), EsitoVerifica::Respinta) << i;
    EXPECT_EQ(codice.Verifica("000000000"), EsitoVerifica::Respinta); // this one shuts the check
    // Even the right code is not compared while the check is shut.
    EXPECT_EQ(codice.Verifica("586409172"), EsitoVerifica::Attendi);
    orologio.advance(BackoffGate::kPrimaAttesaMs);
    EXPECT_EQ(codice.Verifica("586409172"), EsitoVerifica::Accettata);

    // The program keeps one gate: a second check (the dialog shown again)
    // shares its count.
    CodiceSblocco a("", GateCodiceSblocco());
    CodiceSblocco b("", GateCodiceSblocco());
    EXPECT_EQ(&GateCodiceSblocco(), &GateCodiceSblocco());
    const int prima = GateCodiceSblocco().Fallimenti();
    a.Verifica("1");
    b.Verifica("2");
    EXPECT_EQ(GateCodiceSblocco().Fallimenti(), prima + 2);
}

TEST_F(ImpostazioniOndasetTest, RecordPathAndPortNames)
{
    const auto predefinite = leggi("");
    EXPECT_EQ(predefinite.FileRecord, CartellaDatiOndaset() / "radio.txt");
    EXPECT_TRUE(predefinite.Porte.aliases.empty());

    const auto s = leggi("[Ondaset]\nFileRecord=/srv/radio/radio.txt\n"
                         "[SerialPorts]\nRADIO:=/dev/serial/by-id/usb-radio\nLinkFolders=/run/a; ;/run/b\n");
    EXPECT_EQ(s.FileRecord, fs::path("/srv/radio/radio.txt"));
    EXPECT_EQ(s.Porte.aliases.at("RADIO"), "/dev/serial/by-id/usb-radio");
    EXPECT_EQ(s.Porte.linkFolders, (std::vector<fs::path>{"/run/a", "/run/b"}));
    EXPECT_TRUE(log_.empty());
}

} // namespace
} // namespace velkor
