// labels: shell wiring
//
// A second copy of the terminal: while another process whose name starts
// with "Velkor" runs, the edition program ends at once with exit code 0,
// opens no window and touches neither its program folder nor the test
// output, and says on its error output that the terminal is already running.
//
// The running copy is played by a child of this test renamed "Velkor_prova"
// (the process name is what the single-instance check reads), so the test
// costs no full start of a program.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_system.h"
#include "app/support/lancio_programma.h"
#include "app/support/turno_programmi.h"


namespace velkor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

fs::path cartellaProva(const std::string& nome)
{
    static std::atomic<int> n{0};
    return fs::temp_directory_path() /
           ("velkor_copia_" + nome + "_" + std::to_string(::getpid()) + "_" + std::to_string(n.fetch_add(1)));
}

// A child process named `nome` that lives until the object goes.
class ProcessoFinto {
public:
    explicit ProcessoFinto(const char* nome)
    {
        int p[2];
        if (::pipe(p) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(p[1]);
            ::prctl(PR_SET_NAME, nome, 0, 0, 0);
            char c;
            while (::read(p[0], &c, 1) < 0) {
            }
            ::_exit(0);
        }
        ::close(p[0]);
        scrittura_ = p[1];
    }
    ~ProcessoFinto()
    {
        if (scrittura_ >= 0)
            ::close(scrittura_);  // the child's read ends: it leaves
        if (pid_ > 0) {
            int stato = 0;
            ::waitpid(pid_, &stato, 0);
        }
    }
    ProcessoFinto(const ProcessoFinto&) = delete;
    ProcessoFinto& operator=(const ProcessoFinto&) = delete;

    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int scrittura_ = -1;
};

TEST(SecondaCopia, EndsAtOnceAndSaysTheTerminalIsAlreadyRunning)
{
    const test::TurnoProgrammi turno;  // no other test's program runs meanwhile
    const ProcessoFinto primo("Velkor_prova");
    ASSERT_GT(primo.pid(), 0);
    // The child has taken its name once the process table shows it.
    const fs::path nome = fs::path("/proc") / std::to_string(primo.pid()) / "comm";
    const auto limite = std::chrono::steady_clock::now() + 10s;
    while (platform::readFileBytes(nome).value_or("") != "Velkor_prova\n" &&
           std::chrono::steady_clock::now() < limite)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(platform::readFileBytes(nome).value_or(""), "Velkor_prova\n");

    const fs::path programma = cartellaProva("prog");
    const fs::path uscita = cartellaProva("out");
    fs::create_directories(uscita);
    const fs::path errori = uscita.parent_path() / (uscita.filename().string() + "_stderr.txt");
    test::Processo prog(test::avvia(fs::path(VELKOR_APP_DIR) / "Velkor_C",
                                    {{"QT_QPA_PLATFORM", "offscreen"},
                                     {"VELKOR_DIRECTORY", programma.string()},
                                     {"VELKOR_TEST_OUTPUT", uscita.string()}},
                                    errori));
    ASSERT_GT(prog.pid, 0);
    const auto codice = test::attendiFine(prog.pid, 60s);
    if (codice)
        prog.pid = -1;
    EXPECT_EQ(codice, std::optional<int>(0));

    const std::string testo = platform::readFileBytes(errori).value_or("");
    EXPECT_EQ(testo, "Orvalenzia C: the terminal is already running; this copy ends.\n");
    EXPECT_FALSE(fs::exists(programma)) << "the second copy made its program folder";
    EXPECT_TRUE(fs::is_empty(uscita));

    std::error_code ec;
    fs::remove_all(programma, ec);
    fs::remove_all(uscita, ec);
    fs::remove(errori, ec);
}

} // namespace
} // namespace velkor
