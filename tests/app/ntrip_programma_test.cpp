// labels: ntrip e2e
//
// RTK corrections through the real program: the edition A program in a
// fresh program folder, its main receiver on a pseudo-terminal, the NTRIP
// client enabled in VELKOR.INI (with an old plain password) and pointed at
// RTKLIB's str2str on this machine, a base writing RTCM 3 frames into the
// caster. Then it checks:
//  - the frames reach the receiver's serial line whole (every CRC-24Q
//    holds) and in the order the base sent them;
//  - the receiver's GGA goes up to the caster (it comes back on the
//    caster's source side);
//  - the password left VELKOR.INI for the 0600 credentials file;
//  - on SIGTERM the NTRIP worker is stopped with the others and the
//    program ends with exit code 0.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <memory>
#include <thread>

#include "app/support/lancio_programma.h"
#include "app/support/turno_programmi.h"
#include "core/attrezzo.h"
#include "core/avvio.h"
#include "core/credenziali.h"
#include "core/ini_file.h"
#include "peers/pty_peer.h"
#include "peers/rtcm3.h"
#include "peers/str2str_caster.h"
#include "platform/file_system.h"
#include "positioning/ntrip_client.h"
#include "tools/tool_file.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testpeers::Str2StrCaster;

std::string frameBase(int n)
{
    char corpo[32];
    std::snprintf(corpo, sizeof corpo, "base frame %06d\n", n);
    return testpeers::frameRtcm3(1077, std::string(corpo, 18) + std::string(n % 5, '\0'));
}

TEST(NtripProgramma, CorrectionsFromARealCasterReachTheReceiversSerialLine)
{
    if (!Str2StrCaster::disponibile())
        GTEST_SKIP() << "RTKLIB's str2str is not installed (scripts/packages.txt: rtklib)";
    const test::TurnoProgrammi turno;
    int id = 0;
    FindProcess("VELKOR", id);
    if (id != 0)
        GTEST_SKIP() << "another Velkor program runs on this machine (pid " << id << ")";

    test::TempDir programma("ntrip_prog");
    Str2StrCaster caster("usr", "pwd", "MNT1");
    testpeers::PtyPair pty;
    testpeers::ReceiverPeer ricevitore(pty);
    {
        std::ofstream ini(programma.path() / "VELKOR.INI");
        ini << "[GENERAL]\r\nAutoStart=1\r\n"
            << "[SerialPorts]\r\nCOM1=" << pty.slavePath() << "\r\n"
            << "[MountPoint]\r\nAbilitato=1\r\nName=Prova\r\nMountPoint=MNT1\r\nServer=127.0.0.1\r\nPort="
            << caster.portaNtrip() << "\r\nUserName=usr\r\nPassword=pwd\r\n";
    }
    {
        TAttrezzo attrezzo;
        auto t = std::make_unique<TDatiAttrezzo>();
        t->Macchina = "Tractor";
        t->Attrezzatura = "Sprayer 6 m";
        t->LargMax = 6.0;
        t->GPSPort_1 = "COM1";
        t->GPSBaudRate_1 = 115200;
        t->GPSFrequency = 10;
        std::vector<std::unique_ptr<TDatiAttrezzo>> tutti;
        tutti.push_back(std::move(t));
        attrezzo.Sostituisci(std::move(tutti), 0);
        ASSERT_TRUE(ToolFileSaveList(programma.path() / "DRV", attrezzo));
    }
    test::TempDir uscita("ntrip_out");

    test::Processo prog;
    prog.pid = test::avvia(fs::path(VELKOR_APP_DIR) / "Velkor_A",
                                    {{"QT_QPA_PLATFORM", "offscreen"},
                                     {"VELKOR_DIRECTORY", programma.path().string()},
                                     {"VELKOR_TEST_OUTPUT", uscita.path().string()}});
    ASSERT_GT(prog.pid, 0);

    // The receiver sends an RTK fix ten times a second; the base a frame
    // every 50 ms. Until the frames have come through, at most 60 s.
    int fix = 0;
    int inviati = 0;
    std::vector<std::string> frame;
    bool ggaSalito = false;
    const auto limite = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < limite && (frame.size() < 20 || !ggaSalito)) {
        ASSERT_TRUE(test::inEsecuzione(prog.pid)) << "the program ended";
        const int s = fix / 10;
        char ora[32];
        std::snprintf(ora, sizeof ora, "10%02d%02d.%02d", (s / 60) % 60, s % 60, (fix % 10) * 10);
        pty.send(test::conChecksum("$GPGGA," + std::string(ora) +
                                   ",4500.0000000,N,00900.0000000,E,4,14,0.7,100.000,M,45.000,M,1.0,0001"));
        ++fix;
        if (caster.scrivi(frameBase(inviati)))
            ++inviati;
        std::this_thread::sleep_for(50ms);
        frame = testpeers::frameValidi(ricevitore.bytes());
        ggaSalito = caster.ritorno().find("$GPGGA,10") != std::string::npos;
    }
    ASSERT_GE(frame.size(), 20u) << "the corrections did not reach the receiver";
    EXPECT_TRUE(ggaSalito) << "the receiver's GGA did not reach the caster";
    // Whole and in order: the frames the receiver got are consecutive
    // frames of the base.
    int primo = -1;
    for (int n = 0; n < inviati && primo < 0; ++n)
        if (frame[0] == frameBase(n))
            primo = n;
    ASSERT_GE(primo, 0);
    for (std::size_t i = 0; i < frame.size(); ++i)
        EXPECT_EQ(frame[i], frameBase(primo + static_cast<int>(i))) << i;
    // The upload is the sentence and the empty line.
    const std::string su = caster.ritorno();
    const auto g = su.find("$GPGGA,10");
    ASSERT_NE(g, std::string::npos);
    const auto fine = su.find('\r', g);
    ASSERT_NE(fine, std::string::npos);
    EXPECT_EQ(su.substr(fine, 4), "\r\n\r\n");

    // The old plain password moved into the owner's file.
    IniFile ini;
    ASSERT_TRUE(ini.load(programma.path() / "VELKOR.INI"));
    EXPECT_EQ(ini.readString("MountPoint", "Password", "?"), "");
    struct stat st {};
    ASSERT_EQ(::stat((programma.path() / std::string(kNomeFileCredenziali)).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    ASSERT_EQ(::kill(prog.pid, SIGTERM), 0);
    const auto codice = test::attendiFine(prog.pid, 60s);
    ASSERT_TRUE(codice) << "the program did not end after SIGTERM";
    prog.pid = -1;
    EXPECT_EQ(*codice, 0);
    const auto chiusura = platform::readFileBytes(uscita.path() / "Velkor_A_close.txt");
    ASSERT_TRUE(chiusura);
    for (const char* voce : {"crea MountPoint\n", "avvia ThreadMountPoint\n", "segnala ThreadMountPoint\n",
                             "libera MountPoint\n", "CodiceUscita=0\n"})
        EXPECT_NE(chiusura->find(voce), std::string::npos) << voce;
    // The settings written at exit keep the password out.
    ASSERT_TRUE(ini.load(programma.path() / "VELKOR.INI"));
    EXPECT_EQ(ini.readString("MountPoint", "Password", "?"), "");
    EXPECT_EQ(ini.readString("MountPoint", "MountPoint", ""), "MNT1");
    EXPECT_TRUE(ini.readBool("MountPoint", "Abilitato", false));
    EXPECT_EQ(ArchivioCredenziali(programma.path() / std::string(kNomeFileCredenziali))
                  .Leggi(kAmbitoCredenzialiImpostazioni, kNomeCredenzialiMountPoint),
              "pwd");
}

} // namespace
} // namespace velkor
