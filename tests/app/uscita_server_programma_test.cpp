// labels: ftp network serverloss
//
// The launched program (offscreen) closed while the upload worker sends a
// 2 MB job to a slow server (proftpd at 64 KiB/s): SIGTERM ends it in
// order, exit code 0 and the close record saying so; the cut upload stands
// under no job name on the server, the buffered copy waits, and the next
// start sends it whole.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "app/support/lancio_programma.h"
#include "app/support/turno_programmi.h"
#include "core/avvio.h"
#include "core/titolo_tastiera.h"
#include "jobs/conn_server.h"
#include "peers/proftpd_peer.h"
#include "peers/pty_peer.h"
#include "platform/file_system.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace test;
using testpeers::ProftpdOptions;
using testpeers::ProftpdPeer;

TEST(UscitaServerProgramma, ClosedDuringALargeUploadItEndsWithCodeZeroAndTheNextStartSendsIt)
{
    if (!ProftpdPeer::available(false))
        GTEST_SKIP() << "proftpd is not installed (scripts/packages.txt: proftpd-core)";
    // The program names itself after this machine's identifier.
    const std::string id = IdentificativoTerminale();
    if (id.empty())
        GTEST_SKIP() << "this machine has no /etc/machine-id";
    const TurnoProgrammi turno; // no other test's program runs meanwhile
    int altro = 0;
    FindProcess("VELKOR", altro);
    if (altro != 0)
        GTEST_SKIP() << "another Velkor program runs on this machine (pid " << altro << ")";

    ProftpdOptions o;
    o.password = std::string(kPasswordServerFtpPredefinita);
    o.rateBytesPerSecond = 64 * 1024; // 2 MB would take half a minute
    ProftpdPeer peer(o);
    {
        std::ofstream lista(peer.root() / "OrValenziaList.INI");
        lista << "[Terminals]\r\nT_1=cab;" << id << ";\r\n";
    }
    testpeers::PtyPair pty;
    testpeers::ReceiverPeer ascolto(pty);
    ProgrammaInProva prog("A", pty.slavePath(), "Sprayer 6 m",
                          "[ServerFTP]\r\nHost=127.0.0.1\r\nPorta=" + std::to_string(peer.port()) + "\r\nUtente=" +
                              o.user + "\r\nTempoConnessioneMs=5000\r\nTempoLetturaMs=10000\r\n");
    // The job save's copy waiting in the upload buffer.
    std::string grande(2'000'000, '\0');
    for (std::size_t i = 0; i < grande.size(); ++i)
        grande[i] = static_cast<char>('A' + (i * 7) % 26);
    const fs::path buffer = prog.Cartella() / "Data_Buffer";
    fs::create_directories(buffer);
    std::ofstream(buffer / "BIG.VKW", std::ios::binary) << grande;
    const fs::path remoto = peer.root() / id / "BIG.VKW";

    ASSERT_TRUE(prog.Avvia());
    bool parte = false;
    for (int i = 0; i < 600 && !parte && prog.Vivo(); ++i) {
        std::error_code ec;
        parte = fs::file_size(remoto.parent_path() / ".BIG.VKW.part", ec) > 0 && !ec;
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(parte) << peer.log();
    ASSERT_NO_FATAL_FAILURE(ChiudiInOrdine(prog));
    EXPECT_FALSE(fs::exists(remoto)) << "a cut upload never stands under the job's name";
    EXPECT_EQ(platform::readFileBytes(buffer / "BIG.VKW"), grande) << "the buffered copy waits";

    peer.stop();
    peer.options().rateBytesPerSecond = 0;
    peer.start();
    ASSERT_TRUE(prog.Avvia());
    for (int i = 0; i < 600 && fs::exists(buffer) && prog.Vivo(); ++i)
        std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(fs::exists(buffer)) << peer.log();
    EXPECT_EQ(platform::readFileBytes(remoto), grande);
    ASSERT_NO_FATAL_FAILURE(ChiudiInOrdine(prog));
}

} // namespace
} // namespace velkor
