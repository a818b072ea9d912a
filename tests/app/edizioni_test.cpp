// labels: core shell
//
// The seven edition programs end to end, off-screen, each in a fresh
// temporary program folder with no VELKOR.INI: the program reaches the start
// page with every default and writes its frame, a second copy of another
// edition ends at once without a window, and SIGTERM closes the program in
// order (settings saved, threads stopped, objects freed) with exit code 0.
//
// One test only: the programs must not run beside each other (a second copy
// of any edition ends at once), and ctest runs the tests of a file in
// parallel.

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/avvio.h"
#include "core/ini_file.h"
#include "display/image_files.h"
#include "platform/file_system.h"
#include "app/support/lancio_programma.h"
#include "app/support/turno_programmi.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::attendiFine;
using test::avvia;
using test::TempDir;

bool attendiFile(const fs::path& f, pid_t pid, std::chrono::milliseconds limite)
{
    const auto fine = std::chrono::steady_clock::now() + limite;
    while (std::chrono::steady_clock::now() < fine) {
        if (fs::exists(f))
            return true;
        int stato = 0;
        if (::waitpid(pid, &stato, WNOHANG) == pid)
            return fs::exists(f);  // it ended by itself
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

std::map<std::string, std::string> chiavi(const fs::path& f)
{
    std::map<std::string, std::string> m;
    const auto testo = platform::readFileBytes(f);
    if (!testo)
        return m;
    std::size_t i = 0;
    while (i < testo->size()) {
        const std::size_t e = testo->find('\n', i);
        const std::string riga = testo->substr(i, e == std::string::npos ? std::string::npos : e - i);
        const std::size_t uguale = riga.find('=');
        if (uguale != std::string::npos)
            m[riga.substr(0, uguale)] = riga.substr(uguale + 1);
        if (e == std::string::npos)
            break;
        i = e + 1;
    }
    return m;
}

void termina(pid_t pid)
{
    ::kill(pid, SIGKILL);
    int stato = 0;
    ::waitpid(pid, &stato, 0);
}

TEST(Edizioni, EachProgramStartsOnItsStartPageAndClosesInOrderOnSigterm)
{
    const test::TurnoProgrammi turno; // no other test's program runs meanwhile
    int id = 0;
    FindProcess("VELKOR", id);
    if (id != 0)
        GTEST_SKIP() << "another Velkor program runs on this machine (pid " << id << ")";

    const std::map<std::string, std::string> base{
        {"QT_QPA_PLATFORM", "offscreen"},
        {"ASAN_OPTIONS", "detect_leaks=1"},
    };
    struct Edizione {
        char lettera;
        int modalita;
    };
    for (const Edizione e : {Edizione{'A', 1}, Edizione{'B', 2}, Edizione{'C', 3}, Edizione{'D', 4},
                             Edizione{'F', 6}, Edizione{'G', 7}, Edizione{'H', 8}}) {
        const std::string L(1, e.lettera);
        SCOPED_TRACE("Velkor_" + L);
        TempDir programma("prog" + L);
        TempDir uscita("out" + L);
        std::map<std::string, std::string> env = base;
        env["VELKOR_DIRECTORY"] = programma.path().string();
        env["VELKOR_TEST_OUTPUT"] = uscita.path().string();

        const pid_t pid = avvia(fs::path(VELKOR_APP_DIR) / ("Velkor_" + L), env);
        ASSERT_GT(pid, 0);
        const fs::path inizio = uscita.path() / ("Velkor_" + L + "_start.txt");
        if (!attendiFile(inizio, pid, 120s)) {
            termina(pid);
            FAIL() << "the program did not reach its start page";
        }
        const auto stato = chiavi(inizio);
        EXPECT_EQ(stato.at("AppStatus"), "1");
        EXPECT_EQ(stato.at("FormVirtual"), "3");
        EXPECT_EQ(stato.at("VKLettera"), L);
        EXPECT_EQ(stato.at("VKModalita"), std::to_string(e.modalita));
        EXPECT_EQ(stato.at("VKSubModalita"), "0");
        EXPECT_EQ(stato.at("TitoloFinP"), "Orvalenzia " + L + " 10.00 (209)");
        EXPECT_EQ(stato.at("Lingua"), "1");
        EXPECT_EQ(stato.at("SalvaLavoroOgniSec"), "60");
        EXPECT_EQ(stato.at("MaxSpeed"), "20");
        EXPECT_EQ(stato.at("AutoHook"), "1");
        EXPECT_EQ(fs::path(stato.at("Directory")), programma.path());
        const auto frame = readPng(uscita.path() / ("Velkor_" + L + "_start.png"));
        ASSERT_TRUE(frame);
        EXPECT_EQ(std::to_string(frame->width()) + "x" + std::to_string(frame->height()), stato.at("Frame"));
        EXPECT_TRUE(fs::is_directory(programma.path() / "Data"));

        if (e.lettera == 'A') {
            // A second copy, of another edition, ends at once without a window.
            TempDir uscita2("second");
            std::map<std::string, std::string> env2 = env;
            env2["VELKOR_TEST_OUTPUT"] = uscita2.path().string();
            const pid_t secondo = avvia(fs::path(VELKOR_APP_DIR) / "Velkor_B", env2);
            ASSERT_GT(secondo, 0);
            const auto fine = attendiFine(secondo, 60s);
            if (!fine)
                termina(secondo);
            EXPECT_EQ(fine, std::optional<int>(0));
            EXPECT_TRUE(fs::is_empty(uscita2.path()));
        }

        ASSERT_EQ(::kill(pid, SIGTERM), 0);
        const auto codice = attendiFine(pid, 120s);
        if (!codice)
            termina(pid);
        EXPECT_EQ(codice, std::optional<int>(0));
        const fs::path chiusura = uscita.path() / ("Velkor_" + L + "_close.txt");
        const auto testo = platform::readFileBytes(chiusura);
        ASSERT_TRUE(testo);
        EXPECT_NE(testo->find("salva Impostazioni\n"), std::string::npos);
        EXPECT_NE(testo->find("fermo ThrGraf\n"), std::string::npos);
        EXPECT_NE(testo->find("fermo ThrCalcoli\n"), std::string::npos);
        EXPECT_NE(testo->find("libera Strumento\n"), std::string::npos);
        EXPECT_NE(testo->find("AppStatus=3\n"), std::string::npos);
        EXPECT_NE(testo->find("CodiceUscita=0\n"), std::string::npos);
        // The settings of the exit were written into the new VELKOR.INI.
        IniFile ini;
        ASSERT_TRUE(ini.load(programma.path() / "VELKOR.INI"));
        EXPECT_TRUE(ini.valueExists("GRAPHIC", "OffSetLarg"));
    }
}

} // namespace
} // namespace velkor
