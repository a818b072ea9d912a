// labels: threads
// The main window off screen against a modem on a pseudo-terminal: CONNECT,
// the role and channel with SET PARAMETERS, the refused channel texts and a
// modem whose block is not whole.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include "app/support/qt_app.h"
#include "core/ini_file.h"
#include "radioutil/support/finestra_in_prova.h"

namespace velkor {
namespace {

using testpeers::ModemRadioPeer;
using testpeers::PtyPair;
using namespace velkor::test;

// Runs the real window against a simulated modem whose registers each test sets before connecting.
// The window is declared after the pseudo-terminal, the modem and the gate, so it is destroyed
// before them.
class FinRadioMainQt : public ::testing::Test {
protected:
    void SetUp() override
    {
        ConfigUtilitaRadio c;
        c.FileRecord = dir_.path() / "radio.txt";
        // Both roots lie in the scratch folder, which keeps the machine's own devices out of the
        // test.
        c.SysRoot = dir_.path() / "sys";
        c.DevRoot = dir_.path() / "sys";
        finestra_ = std::make_unique<TFinRadioSettingUtilityMain>(
            std::move(c), std::make_unique<CodiceSblocco>("", gate_));
        // Messages are gathered here as text, in order, so a test can also check that there were
        // none.
        finestra_->Messaggio = [this](const QString& t) { messaggi_.push_back(t.toStdString()); };
        finestra_->show();
    }

    template <typename T>
    T* c(const char* nome)
    {
        return figlio<T>(*finestra_, nome);
    }

    // Types the port's path and presses CONNECT, then lets the window work until it is no longer
    // busy. True means the exchange has ended, not that it went well: a modem with an incomplete
    // block gives true as well, and the outcome is in messaggi_ and the controls.
    bool connetti()
    {
        c<QComboBox>("ComboBoxPortaCOM")->setEditText(QString::fromStdString(pty_.slavePath()));
        c<QPushButton>("BtnConnect")->click();
        return attendi([&] { return !finestra_->Occupato(); });
    }

    CartellaProva dir_{"fin_radio"};
    PtyPair pty_;
    ModemRadioPeer modem_{pty_};
    BackoffGate gate_;
    std::unique_ptr<TFinRadioSettingUtilityMain> finestra_;
    std::vector<std::string> messaggi_;
};

TEST_F(FinRadioMainQt, ConnectShowsChannelRoleAndFrequency)
{
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    // Register 5 is the channel, 23. Register 6 holds the role in bit 3: 0x0B is 0000 1011, bit
    // set, so the base. The last two are given values of their own to show that the log hides
    // them.
    modem_.impostaRegistri({0, 0, 0, 0x62, 0x00, 23, 0x0B, 0xAA, 0xBB});
    EXPECT_FALSE(c<QRadioButton>("RadioButtonBase")->isEnabled());
    EXPECT_FALSE(c<QLabel>("lblfrequenza")->isVisible());
    ASSERT_TRUE(connetti());
    QLocale::setDefault(QLocale::c());

    EXPECT_TRUE(messaggi_.empty());
    EXPECT_EQ(c<QLineEdit>("EditChannel")->text(), "23");
    EXPECT_TRUE(c<QRadioButton>("RadioButtonBase")->isChecked());
    // The window's label follows the locale; the file never does.
    EXPECT_EQ(c<QLabel>("lblfrequenza")->text(), "Frequency : 433,125 MHz");
    EXPECT_TRUE(c<QLabel>("lblfrequenza")->isVisible());
    for (const char* n : {"RadioButtonBase", "RadioButtonBox", "EditChannel", "BtnChannel", "BtnReset", "Log"})
        EXPECT_TRUE(c<QWidget>(n)->isEnabled()) << n;
    for (const char* n : {"ComboBoxPortaCOM", "BtnConnect"})
        EXPECT_FALSE(c<QWidget>(n)->isEnabled()) << n;
    // Three bytes of answer header come first, then the nine registers: 17 is channel 23 in
    // hexadecimal, 0B the role byte, and the last two appear as asterisks in place of AA and BB.
    EXPECT_EQ(c<QPlainTextEdit>("Log")->toPlainText().toStdString(),
              "HEX: C1 00 09 00 00 00 62 00 17 0B ** **\nChannel set: 23\nRole set: Trasmitter\n"
              "Saved [BASE] in txt file");
    IniFile ini;
    ASSERT_TRUE(ini.load(dir_.path() / "radio.txt"));
    // Written with a point even though the Italian locale was active during the exchange.
    EXPECT_EQ(ini.readString("BASE", "Frequenza", ""), "433.125");
    salvaFoto(finestra_.get(), "ondaset_main_connected");
}

TEST_F(FinRadioMainQt, RefusedChannelTextsSendNothing)
{
    ASSERT_TRUE(connetti());
    // Takes away what CONNECT sent, so that the final check sees just the bytes caused by the
    // refused texts.
    modem_.prendiRicevuti();
    struct Caso {
        const char* testo;
        const char* messaggio;
    };
    // Two kinds of refusal: 84 and -1 are numbers outside the range, whereas "12a" and the empty
    // text are not numbers at all.
    const Caso casi[] = {{"84", "Error : 0<=Channel<=83"}, {"-1", "Error : 0<=Channel<=83"},
                         {"12a", "Error invalid number"}, {"", "Error invalid number"}};
    for (const auto& k : casi) {
        messaggi_.clear();
        c<QLineEdit>("EditChannel")->setText(k.testo);
        c<QPushButton>("BtnChannel")->click();
        EXPECT_EQ(messaggi_, std::vector<std::string>{k.messaggio}) << k.testo;
        // SET PARAMETERS is back at once.
        EXPECT_TRUE(c<QPushButton>("BtnChannel")->isEnabled()) << k.testo;
        EXPECT_FALSE(finestra_->Occupato());
    }
    // Lets work that a click may have queued run first; without it, a late transmission would go
    // unseen.
    QCoreApplication::processEvents();
    EXPECT_EQ(modem_.ricevuti(), "");
}

TEST_F(FinRadioMainQt, BaseWritesBit3AndRecordsTheBase)
{
    // 0x03 is 0000 0011, bit 3 clear, so the window starts on the other role with channel 5.
    modem_.impostaRegistri({0, 0, 0, 0x62, 0x00, 5, 0x03, 0, 0});
    ASSERT_TRUE(connetti());
    EXPECT_TRUE(c<QRadioButton>("RadioButtonBox")->isChecked());
    modem_.prendiRicevuti();

    c<QRadioButton>("RadioButtonBase")->click();
    c<QLineEdit>("EditChannel")->setText("23");
    c<QPushButton>("BtnChannel")->click();
    // The click returns before the modem has answered, with the button already off, so a second
    // press cannot start another exchange.
    EXPECT_FALSE(c<QPushButton>("BtnChannel")->isEnabled());
    // The window keeps answering while the modem is asked.
    EXPECT_TRUE(finestra_->Occupato());
    ASSERT_TRUE(attendi([&] { return !finestra_->Occupato(); }));
    // Two writes of one byte and a read: register 5 gets 0x17, which is 23, and register 6 gets
    // 0x03 with bit 3 added, 0x0B, the other bits kept. C1 00 09 then reads all nine back. The
    // length of 11 is given because the sequence contains a zero byte.
    EXPECT_EQ(modem_.prendiRicevuti(), std::string("\xC0\x05\x01\x17\xC0\x06\x01\x0B\xC1\x00\x09", 11));
    EXPECT_TRUE(messaggi_.empty());
    // The timer gives SET PARAMETERS back after the exchange.
    EXPECT_TRUE(attendi([&] { return c<QPushButton>("BtnChannel")->isEnabled(); }));

    IniFile ini;
    ASSERT_TRUE(ini.load(dir_.path() / "radio.txt"));
    EXPECT_EQ(ini.readString("BASE", "Canale", ""), "23");
    EXPECT_EQ(ini.readString("ROVER", "Canale", ""), "5"); // from CONNECT
    // Only the end is compared, as the log still holds the lines from CONNECT.
    EXPECT_TRUE(c<QPlainTextEdit>("Log")->toPlainText().endsWith("Role set: Trasmitter\nSaved [BASE] in txt file"));
}

TEST_F(FinRadioMainQt, AnIncompleteBlockLeavesTheControlsOff)
{
    // The three cases run on the same window, so each also shows that the one before left it able
    // to connect again.
    const ModemRadioPeer::Blocco modi[] = {ModemRadioPeer::Blocco::Corto, ModemRadioPeer::Blocco::Muto,
                                           ModemRadioPeer::Blocco::Confuso};
    for (auto modo : modi) {
        messaggi_.clear();
        modem_.impostaBlocco(modo, 9);
        ASSERT_TRUE(connetti());
        EXPECT_EQ(messaggi_, std::vector<std::string>{"Error"});
        for (const char* n : {"RadioButtonBase", "RadioButtonBox", "EditChannel", "BtnChannel", "BtnReset"})
            EXPECT_FALSE(c<QWidget>(n)->isEnabled()) << n;
        EXPECT_TRUE(c<QWidget>("BtnConnect")->isEnabled());
        // No registers are kept and no file is written, so a failed reading cannot pass for a
        // valid one later.
        EXPECT_FALSE(finestra_->Registri());
        EXPECT_FALSE(std::filesystem::exists(dir_.path() / "radio.txt"));
    }
    salvaFoto(finestra_.get(), "ondaset_main_incomplete_block");

    // CONNECT again on a modem that answers whole.
    modem_.impostaBlocco(ModemRadioPeer::Blocco::Intero);
    // The earlier failures must leave nothing behind: one whole answer is enough to bring the
    // controls back.
    messaggi_.clear();
    ASSERT_TRUE(connetti());
    EXPECT_TRUE(messaggi_.empty());
    EXPECT_TRUE(c<QWidget>("BtnChannel")->isEnabled());
}

TEST_F(FinRadioMainQt, PortMessages)
{
    c<QComboBox>("ComboBoxPortaCOM")->setEditText("");
    c<QPushButton>("BtnConnect")->click();
    // An empty port is refused within the click, so there is nothing to wait for. The next one has
    // to be tried first, and its message is there once the window is no longer busy.
    EXPECT_EQ(messaggi_, std::vector<std::string>{"Select COM!"});
    messaggi_.clear();
    // An existing file that is no serial port: the opening fails, the message names the path, and
    // CONNECT stays available for another choice.
    c<QComboBox>("ComboBoxPortaCOM")->setEditText("/etc/passwd");
    c<QPushButton>("BtnConnect")->click();
    ASSERT_TRUE(attendi([&] { return !finestra_->Occupato(); }));
    EXPECT_EQ(messaggi_, std::vector<std::string>{"COM Error: /etc/passwd"});
    EXPECT_TRUE(c<QWidget>("BtnConnect")->isEnabled());
}

} // namespace
} // namespace velkor
