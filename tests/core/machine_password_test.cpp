// The section controller's machine-area password and change code: salted
// hashes, migration from the old scrambled form, back-off after failures.
// labels: model

#include <gtest/gtest.h>

#include "core/dev_gestione_sezioni.h"
#include "core/funzioni_varie.h"
#include "core/ini_file.h"
#include "core/machine_password.h"
#include "platform/clock.h"

namespace velkor {
namespace {

constexpr std::string_view kSez = "TOOL1";

TEST(MachinePassword, HashIsSaltedAndVerifies)
{
    const std::string a = HashSegreto("2468");
    const std::string b = HashSegreto("2468");
    ASSERT_TRUE(IsHashSegreto(a));
    EXPECT_NE(a, b); // each hash has its own salt
    EXPECT_EQ(a.find("2468"), std::string::npos);
    EXPECT_TRUE(VerificaSegreto("2468", a));
    EXPECT_TRUE(VerificaSegreto("2468", b));
    EXPECT_FALSE(VerificaSegreto("2469", a));
    EXPECT_FALSE(VerificaSegreto("", a));
    EXPECT_FALSE(VerificaSegreto("2468", "2468"));  // a clear value is not a hash
    EXPECT_FALSE(VerificaSegreto("2468", ""));
    EXPECT_EQ(HashSegreto(""), "");
}

TEST(MachinePassword, StoredFormsFromAFile)
{
    const std::string h = HashSegreto("1357");
    EXPECT_EQ(SegretoDaFile(h), h);
    const std::string migrated = SegretoDaFile(scrambleWithBase("1357", 3));
    ASSERT_TRUE(IsHashSegreto(migrated));
    EXPECT_TRUE(VerificaSegreto("1357", migrated));
    EXPECT_EQ(SegretoDaFile("1357"), ""); // neither form: unusable
    EXPECT_EQ(SegretoDaFile(""), "");
}

TEST(MachinePassword, OldScrambledValuesAreMigratedOnceAndSavedAsHashes)
{
    IniFile ini;
    ini.writeString(kSez, "GestioneSezioni_PwdSetMacchina", Crypta("8080", 1));
    ini.writeString(kSez, "GestioneSezioni_CodePwdMacchina", Crypta("9090", 1));
    TGestioneSezioniDev r;
    r.Importa(ini, kSez);
    ASSERT_TRUE(IsHashSegreto(r.PwdSetMacchina));
    ASSERT_TRUE(IsHashSegreto(r.CodePwdMacchina));
    EXPECT_TRUE(VerificaSegreto("8080", r.PwdSetMacchina));
    EXPECT_TRUE(VerificaSegreto("9090", r.CodePwdMacchina));

    IniFile saved;
    r.Esporta(saved, kSez);
    const std::string stored = saved.readString(kSez, "GestioneSezioni_PwdSetMacchina", "");
    EXPECT_EQ(stored, r.PwdSetMacchina);
    EXPECT_EQ(Crypta(stored, 0), ""); // nothing a scrambler can undo

    // Reading the hash back does not hash it again.
    TGestioneSezioniDev again;
    again.Importa(saved, kSez);
    EXPECT_EQ(again.PwdSetMacchina, r.PwdSetMacchina);
}

TEST(MachinePassword, PresetsApplyUntilTheToolHasItsOwn)
{
    TGestioneSezioniDev r;
    EXPECT_TRUE(r.PwdSetMacchina.empty());
    EXPECT_TRUE(VerificaSegreto(kPwdSetMacchinaPredefinita, r.HashPwdSetMacchina()));
    EXPECT_TRUE(VerificaSegreto(kCodePwdMacchinaPredefinito, r.HashCodePwdMacchina()));

    ImpostaPresetAreaMacchina(Crypta("5151", 1), HashSegreto("6161"));
    EXPECT_TRUE(VerificaSegreto("5151", r.HashPwdSetMacchina()));
    EXPECT_TRUE(VerificaSegreto("6161", r.HashCodePwdMacchina()));

    ASSERT_TRUE(r.ImpostaPwdSetMacchina("7171"));
    EXPECT_TRUE(VerificaSegreto("7171", r.HashPwdSetMacchina()));
    EXPECT_FALSE(VerificaSegreto("5151", r.HashPwdSetMacchina()));
    ASSERT_TRUE(r.ImpostaPwdSetMacchina(""));
    EXPECT_TRUE(VerificaSegreto("5151", r.HashPwdSetMacchina()));

    // Unusable presets put the built-in ones back.
    ImpostaPresetAreaMacchina("", "clear");
    EXPECT_TRUE(VerificaSegreto(kPwdSetMacchinaPredefinita, r.HashPwdSetMacchina()));
    EXPECT_TRUE(VerificaSegreto(kCodePwdMacchinaPredefinito, r.HashCodePwdMacchina()));
}

// The window checks on every key stroke: typing the password key by key
// fails on every key but the last, and must still get in; trying texts
// quickly must not.
TEST(MachinePassword, BackOffAfterTooManyFailures)
{
    platform::FakeClock clock(1000);
    BackoffGate gate(clock);
    TGestioneSezioniDev r;
    ASSERT_TRUE(r.ImpostaPwdSetMacchina("4826"));

    EXPECT_EQ(r.VerificaPwdSetMacchina("4", gate), EsitoVerifica::Respinta);
    EXPECT_EQ(r.VerificaPwdSetMacchina("48", gate), EsitoVerifica::Respinta);
    EXPECT_EQ(r.VerificaPwdSetMacchina("482", gate), EsitoVerifica::Respinta);
    EXPECT_EQ(r.VerificaPwdSetMacchina("4826", gate), EsitoVerifica::Accettata);
    EXPECT_EQ(gate.Fallimenti(), 0);

    for (int i = 0; i < BackoffGate::kTentativiLiberi; ++i)
        EXPECT_EQ(r.VerificaPwdSetMacchina("0000", gate), EsitoVerifica::Respinta) << i;
    EXPECT_EQ(gate.AttesaResidua(), 0u);
    EXPECT_EQ(r.VerificaPwdSetMacchina("0001", gate), EsitoVerifica::Respinta);
    EXPECT_EQ(gate.AttesaResidua(), 1000u);
    // While shut, even the right text is not compared (nor counted).
    EXPECT_EQ(r.VerificaPwdSetMacchina("4826", gate), EsitoVerifica::Attendi);
    const int failures = gate.Fallimenti();
    clock.advance(999);
    EXPECT_EQ(r.VerificaPwdSetMacchina("0002", gate), EsitoVerifica::Attendi);
    EXPECT_EQ(gate.Fallimenti(), failures);
    clock.advance(1);
    // The next failure doubles the pause.
    EXPECT_EQ(r.VerificaPwdSetMacchina("0003", gate), EsitoVerifica::Respinta);
    EXPECT_EQ(gate.AttesaResidua(), 2000u);
    clock.advance(2000);
    EXPECT_EQ(r.VerificaPwdSetMacchina("0004", gate), EsitoVerifica::Respinta);
    EXPECT_EQ(gate.AttesaResidua(), 4000u);
    // The pause never grows beyond its longest.
    for (int i = 0; i < 10; ++i) {
        clock.advance(BackoffGate::kMassimaAttesaMs);
        EXPECT_EQ(r.VerificaPwdSetMacchina("0005", gate), EsitoVerifica::Respinta);
    }
    EXPECT_EQ(gate.AttesaResidua(), BackoffGate::kMassimaAttesaMs);
    // A success after the pause clears everything.
    clock.advance(BackoffGate::kMassimaAttesaMs);
    EXPECT_EQ(r.VerificaPwdSetMacchina("4826", gate), EsitoVerifica::Accettata);
    EXPECT_EQ(gate.Fallimenti(), 0);
    EXPECT_EQ(gate.AttesaResidua(), 0u);
    // An empty field is no attempt.
    EXPECT_EQ(r.VerificaPwdSetMacchina("", gate), EsitoVerifica::Respinta);
    EXPECT_EQ(gate.Fallimenti(), 0);
}

TEST(MachinePassword, PauseSurvivesTheTickCounterWrap)
{
    platform::FakeClock clock(0xFFFFFF00u);
    BackoffGate gate(clock);
    const std::string h = HashSegreto("1111");
    for (int i = 0; i <= BackoffGate::kTentativiLiberi; ++i)
        gate.Verifica("2222", h);
    clock.advance(500); // past the wrap
    EXPECT_EQ(gate.Verifica("1111", h), EsitoVerifica::Attendi);
    clock.advance(500);
    EXPECT_EQ(gate.Verifica("1111", h), EsitoVerifica::Accettata);
}

} // namespace
} // namespace velkor
