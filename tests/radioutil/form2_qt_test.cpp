// labels: threads
// The advanced dialog off screen, opened from the main window on a modem
// peer: locked until the unlock code is right, then the rates written over
// REG0 with its bits 4-3 kept.
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/support/qt_app.h"
#include "radioutil/qt/form2.h"
#include "radioutil/support/finestra_in_prova.h"

namespace velkor {
namespace {

using testpeers::ModemRadioPeer;
using testpeers::PtyPair;
using namespace velkor::test;

// Drives the advanced dialog through the main window that opens it, with a played modem at the far
// end of a pseudo-terminal. SetUp connects first and waits for the register block, because the
// dialog shows the rates held in it. A test hands its steps to apriDialogo, which runs them while
// the modal dialog keeps the button's click from returning. Messages to the operator gather in
// messaggi_ and sent bytes in the modem, so both can be checked once the dialog is closed.
class Form2Qt : public ::testing::Test {
protected:
    void SetUp() override
    {
        ConfigUtilitaRadio c;
        c.FileRecord = dir_.path() / "radio.txt";
        c.SysRoot = dir_.path() / "sys";
        c.DevRoot = dir_.path() / "sys";
        // The hash belongs to a code other than the built-in one, and the gate is the fixture's
        // own, so failed tries here do not add to the program-wide count.
        finestra_ = std::make_unique<TFinRadioSettingUtilityMain>(
            std::move(c), std::make_unique<CodiceSblocco>(HashSegreto("246813579"), gate_));
        finestra_->Messaggio = [this](const QString& t) { messaggi_.push_back(t.toStdString()); };
        finestra_->show();
        // Index 3 is REG0, index 5 the channel and index 6 the role byte.
        modem_.impostaRegistri({0, 0, 0, 0xBF, 0x00, 5, 0x03, 0, 0});
        figlio<QComboBox>(*finestra_, "ComboBoxPortaCOM")->setEditText(QString::fromStdString(pty_.slavePath()));
        figlio<QPushButton>(*finestra_, "BtnConnect")->click();
        ASSERT_TRUE(attendi([&] { return !finestra_->Occupato(); }));
        ASSERT_TRUE(finestra_->Registri());
        // Drops the read command that CONNECT sent, so later checks see only what the dialog
        // causes.
        modem_.prendiRicevuti();
    }

    // Opens ADVANCED and runs `passi` on the shown dialog (modal: the steps
    // run inside its event loop).
    void apriDialogo(const std::function<void(TForm2&)>& passi)
    {
        // `passi` is held by reference: the click below returns only when the dialog closes, so it
        // outlives the steps. A later call replaces the hook before it clicks.
        finestra_->DialogoAperto = [&](TForm2& d) { QTimer::singleShot(0, &d, [&d, &passi] { passi(d); }); };
        figlio<QPushButton>(*finestra_, "BtnReset")->click();
    }

    // Order matters: modem_ is built on pty_, and the window, declared later, is destroyed before
    // the gate, the modem and the folder it works with.
    CartellaProva dir_{"form2"};
    PtyPair pty_;
    ModemRadioPeer modem_{pty_};
    BackoffGate gate_;
    std::unique_ptr<TFinRadioSettingUtilityMain> finestra_;
    std::vector<std::string> messaggi_;
};

TEST_F(Form2Qt, AWrongCodeKeepsTheRatesLocked)
{
    bool visto = false;
    apriDialogo([&](TForm2& d) {
        EXPECT_EQ(figlio<QComboBox>(d, "ComboBaud")->currentText(), "38400"); // REG0 0xBF: 101 11 111
        EXPECT_EQ(figlio<QComboBox>(d, "ComboAir")->currentText(), "62.5k");
        EXPECT_EQ(figlio<QComboBox>(d, "ComboBaud")->count(), 8);
        EXPECT_FALSE(figlio<QComboBox>(d, "ComboBaud")->isEditable());
        // The built-in code, the right code without its last digit, and no code at all.
        for (const char* codice : {"586409172", "24681357", ""}) {
            figlio<QLineEdit>(d, "EditPass")->setText(codice);
            figlio<QPushButton>(d, "btnsblocca")->click();
            for (const char* n : {"ComboBaud", "ComboAir", "BtnSet"})
                EXPECT_FALSE(figlio<QWidget>(d, n)->isEnabled()) << n << " " << codice;
            EXPECT_TRUE(figlio<QLineEdit>(d, "EditPass")->isEnabled());
        }
        salvaFoto(&d, "ondaset_advanced_locked");
        visto = true;
        // Ends the modal loop; without it the click in apriDialogo would not return.
        d.reject();
    });
    EXPECT_TRUE(visto);
    EXPECT_EQ(messaggi_, (std::vector<std::string>{"Wrong password", "Wrong password", "Wrong password"}));
    EXPECT_EQ(modem_.ricevuti(), "");
}

TEST_F(Form2Qt, TheRightCodeUnlocksAndTheRatesKeepBits4And3)
{
    apriDialogo([&](TForm2& d) {
        figlio<QLineEdit>(d, "EditPass")->setText("246813579");
        figlio<QPushButton>(d, "btnsblocca")->click();
        for (const char* n : {"ComboBaud", "ComboAir", "BtnSet"})
            EXPECT_TRUE(figlio<QWidget>(d, n)->isEnabled()) << n;
        EXPECT_FALSE(figlio<QLineEdit>(d, "EditPass")->isEnabled());
        EXPECT_FALSE(figlio<QPushButton>(d, "btnsblocca")->isEnabled());
        figlio<QComboBox>(d, "ComboBaud")->setCurrentIndex(3);
        figlio<QComboBox>(d, "ComboAir")->setCurrentIndex(4);
        salvaFoto(&d, "ondaset_advanced_unlocked");
        // The steps have no reject, so this click has to close the dialog itself.
        figlio<QPushButton>(d, "BtnSet")->click();
    });
    ASSERT_TRUE(attendi([&] { return !finestra_->Occupato(); }));
    EXPECT_TRUE(messaggi_.empty());
    // One write of 0x7C (011 11 100: entries 3 and 4 around the kept bits) to register 3, then the
    // read back. The length is given because the text holds a zero byte.
    EXPECT_EQ(modem_.prendiRicevuti(), std::string("\xC0\x03\x01\x7C\xC1\x00\x09", 7));
    EXPECT_EQ(finestra_->Registri()->Baud_Air_Rate, 0x7C);
    EXPECT_TRUE(figlio<QPlainTextEdit>(*finestra_, "Log")
                    ->toPlainText()
                    .endsWith("BaudRate set: 9600\nAirRate set: 9.6k\nSaved [ROVER] in txt file"));

    // Shown again, the dialog is locked again.
    apriDialogo([&](TForm2& d) {
        EXPECT_FALSE(figlio<QWidget>(d, "BtnSet")->isEnabled());
        EXPECT_EQ(figlio<QComboBox>(d, "ComboBaud")->currentText(), "9600");
        d.reject();
    });
}

} // namespace
} // namespace velkor
