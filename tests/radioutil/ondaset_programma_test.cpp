// labels: threads
// Ondaset end to end: the main window as the program makes it from its
// settings file, driven off screen against the modem peer (port typed,
// CONNECT, role and channel set, radio.txt written); and the built program
// started off screen on a settings file whose unlock code is in clear.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/support/qt_app.h"
#include "core/ini_file.h"
#include "radioutil/qt/programma_ondaset.h"
#include "radioutil/support/finestra_in_prova.h"

// Checks the program from its settings file outwards, at two depths. The first test builds the
// window in this process and follows one operator session: the controls send commands, the modem's
// registers change, and the record file gains a section for the role in use. The second spawns the
// built executable with a private environment and reads its standard error from a file. That
// environment is made from environ, which POSIX leaves to the program to declare.
extern char** environ;

namespace velkor {
namespace {

using testpeers::ModemRadioPeer;
using testpeers::PtyPair;
using namespace velkor::test;

TEST(OndasetProgramma, TypedPortConnectRoleChannelAndRecord)
{
    CartellaProva dir("ondaset");
    // The folder "dati" does not exist yet, so saving the record has to create it.
    const fs::path record = dir.path() / "dati" / "radio.txt";
    std::ofstream(dir.path() / "Ondaset.ini") << "[Ondaset]\nFileRecord=" << record.string() << "\n";
    PtyPair pty;
    ModemRadioPeer modem(pty);
    // 0x62 gives 9600 and 2.4k; 0x43 has bit 3 clear, which is the rover role.
    modem.impostaRegistri({0x00, 0x01, 0x00, 0x62, 0x00, 12, 0x43, 0x00, 0x00});

    std::vector<std::string> errori;
    auto finestra = CreaFinestraOndaset(dir.path() / "Ondaset.ini",
                                        [&](const std::string& r) { errori.push_back(r); });
    std::vector<std::string> messaggi;
    finestra->Messaggio = [&](const QString& t) { messaggi.push_back(t.toStdString()); };
    finestra->show();

    figlio<QComboBox>(*finestra, "ComboBoxPortaCOM")->setEditText(QString::fromStdString(pty.slavePath()));
    figlio<QPushButton>(*finestra, "BtnConnect")->click();
    // The button is enabled once the block has been read, so the fields checked below are filled
    // by then.
    ASSERT_TRUE(attendi([&] { return figlio<QPushButton>(*finestra, "BtnChannel")->isEnabled(); }));
    EXPECT_EQ(figlio<QLineEdit>(*finestra, "EditChannel")->text(), "12");
    EXPECT_TRUE(figlio<QRadioButton>(*finestra, "RadioButtonBox")->isChecked());

    figlio<QRadioButton>(*finestra, "RadioButtonBase")->click();
    figlio<QLineEdit>(*finestra, "EditChannel")->setText("40");
    figlio<QPushButton>(*finestra, "BtnChannel")->click();
    // Four commands: the read at CONNECT, the channel write, the role write and the read back.
    ASSERT_TRUE(attendi([&] { return modem.comandi() >= 4 && !finestra->Occupato(); }));
    EXPECT_TRUE(messaggi.empty());
    EXPECT_TRUE(errori.empty());
    EXPECT_EQ(modem.registri()[5], 40);
    // 0x43 with bit 3 set; the other bits stay.
    EXPECT_EQ(modem.registri()[6], 0x4B);

    IniFile ini;
    ASSERT_TRUE(ini.load(record));
    // Written at CONNECT, while the modem was still a rover on channel 12.
    EXPECT_EQ(ini.readString("ROVER", "Canale", ""), "12");
    EXPECT_EQ(ini.readString("BASE", "Canale", ""), "40");
    // 410.125 plus the channel, 40.
    EXPECT_EQ(ini.readString("BASE", "Frequenza", ""), "450.125");
    EXPECT_EQ(ini.readString("BASE", "BaudRate", ""), "9600");
    EXPECT_EQ(ini.readString("BASE", "AirRate", ""), "2.4k");
    // The time varies, so only the length of "YYYY-MM-DD HH:MM:SS" is checked.
    EXPECT_EQ(ini.readString("BASE", "DataOra", "").size(), 19u);
    salvaFoto(finestra.get(), "ondaset_program_base_40");
}

TEST(OndasetProgramma, TheBuiltProgramStartsAndNamesOnlyTheKeyOfAClearCode)
{
    CartellaProva dir("ondaset_prog");
    fs::create_directories(dir.path() / "cfg" / "Velkor");
    std::ofstream(dir.path() / "cfg" / "Velkor" / "Ondaset.ini") << "[Ondaset]\nCodiceSblocco=975318642\n";
    const fs::path errori = dir.path() / "stderr.txt";

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string v(*e);
        // rfind at position 0 is a prefix test. The inherited values are left out so that the ones
        // added below are not second entries for the same names.
        if (v.rfind("QT_QPA_PLATFORM=", 0) != 0 && v.rfind("XDG_", 0) != 0 && v.rfind("HOME=", 0) != 0)
            env.push_back(v);
    }
    env.push_back("QT_QPA_PLATFORM=offscreen");
    env.push_back("HOME=" + dir.path().string());
    env.push_back("XDG_CONFIG_HOME=" + (dir.path() / "cfg").string());
    env.push_back("XDG_DATA_HOME=" + (dir.path() / "data").string());
    env.push_back("XDG_RUNTIME_DIR=" + dir.path().string());
    std::vector<char*> envp;
    // The pointers lead into the strings of `env`, which must not change from here until the
    // spawn.
    for (auto& v : env)
        envp.push_back(v.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t azioni;
    posix_spawn_file_actions_init(&azioni);
    // Descriptor 2 of the child goes to the file that the wait below polls.
    posix_spawn_file_actions_addopen(&azioni, 2, errori.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string programma = VELKOR_ONDASET;
    char* argv[] = {programma.data(), nullptr};
    pid_t pid = -1;
    // posix_spawn returns the error number itself, so 0 means started.
    ASSERT_EQ(posix_spawn(&pid, programma.c_str(), &azioni, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&azioni);

    const bool scritto = attendi([&] { return leggiFile(errori).find("CodiceSblocco") != std::string::npos; },
                                 std::chrono::seconds(30));
    // Still running: the window is up and waits for the operator.
    int stato = 0;
    // With WNOHANG, 0 means that the child exists and has not ended.
    EXPECT_EQ(::waitpid(pid, &stato, WNOHANG), 0);
    ::kill(pid, SIGTERM);
    ::waitpid(pid, &stato, 0);

    // Read again after the child has ended, so the check covers all it wrote.
    const std::string testo = leggiFile(errori);
    EXPECT_TRUE(scritto) << testo;
    EXPECT_EQ(testo.find("975318642"), std::string::npos) << testo;
}

} // namespace
} // namespace velkor
