// labels: jobs demo e2e wiring
//
// The shipped demo, end to end, as the README's run command starts it: a
// new program folder prepared by scripts/prepare_folder.sh from the data
// beside the edition programs, then the edition A program on it with no
// receiver at all. Checks that:
//  - the automatic start resumed the demo job (no job of the day was made)
//    and its track replays: the work point drives up the first pass, hooked,
//    and the job records points;
//  - the demo cell (the replay speed, code 3104) is shown to the operator;
//  - a frame of the whole job (Velkor_A_demo.png in VELKOR_TEST_OUTPUT, or
//    a temporary folder) shows the coverage;
//  - on SIGTERM the program closes in order with exit code 0, and no job
//    file was written: the demo job's file is as shipped, nothing else is in
//    the jobs folder or the upload buffer.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/support/lancio_programma.h"
#include "app/support/turno_programmi.h"
#include "core/avvio.h"
#include "platform/file_system.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace test;

constexpr const char* kDemo = "Demo_field";
constexpr double kE0 = 500000.0;  // the demo's AB line
constexpr double kN0 = 4983000.0; // its point A

std::string citato(const fs::path& p)
{
    return "'" + p.string() + "'";
}

// Files in `dir` and below.
std::vector<fs::path> fileIn(const fs::path& dir)
{
    std::vector<fs::path> v;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file())
            v.push_back(fs::relative(it->path(), dir));
    return v;
}

TEST(DemoProgramma, TheShippedDemoReplaysAtStartPaintsCoverageAndSavesNothing)
{
    const test::TurnoProgrammi turno;
    int id = 0;
    FindProcess("VELKOR", id);
    if (id != 0)
        GTEST_SKIP() << "another Velkor program runs on this machine (pid " << id << ")";

    TempDir cartella("demo");
    TempDir temp("demo_out");
    const fs::path uscita = cartellaUscita(temp);
    const fs::path comandi = temp.path() / "comandi.txt";
    std::ofstream(comandi).close();
    for (const char* f : {"Velkor_A_trace.txt", "Velkor_A_demo.png", "Velkor_A_close.txt"})
        fs::remove(uscita / f);

    // The folder as scripts/start.sh prepares it on a first start.
    const fs::path programma = cartella.path() / "Velkor_A";
    const std::string prepara = "bash " + citato(fs::path(VELKOR_SOURCE_DIR) / "scripts" / "prepare_folder.sh") +
                                " " + citato(programma) + " " + citato(fs::path(VELKOR_APP_DIR));
    ASSERT_EQ(std::system(prepara.c_str()), 0) << prepara;
    const fs::path lavoro = programma / "Data" / (std::string(kDemo) + ".VKW");
    const auto spedito = platform::readFileBytes(lavoro);
    ASSERT_TRUE(spedito) << "the demo job was not put in the jobs folder";
    ASSERT_TRUE(fs::exists(programma / "Data" / "Demo" / (std::string(kDemo) + ".VKD")));

    Processo prog(avvia(fs::path(VELKOR_APP_DIR) / "Velkor_A", {{"QT_QPA_PLATFORM", "offscreen"},
                                                               {"VELKOR_DIRECTORY", programma.string()},
                                                               {"VELKOR_TEST_OUTPUT", uscita.string()},
                                                               {"VELKOR_TEST_COMMANDS", comandi.string()}}));
    ASSERT_GT(prog.pid, 0);
    auto premi = [&comandi](const std::string& riga) { std::ofstream(comandi, std::ios::app) << riga << "\n"; };

    // The replay drives up the first pass (6 m east of the AB line) from
    // 25 m south of A: wait until the work point is hooked well inside the
    // field there, with points recorded.
    const fs::path traccia = uscita / "Velkor_A_trace.txt";
    std::optional<RigaTraccia> ultima;
    bool agganciato = false;
    // Bounded generously: a sanitizer build starts and draws far slower.
    for (int i = 0; i < 2400 && inEsecuzione(prog.pid); ++i) {
        std::this_thread::sleep_for(100ms);
        ultima = ultimaRigaTraccia(traccia).first;
        if (ultima && ultima->agganciato == 100 && ultima->n > kN0 + 90.0) {
            agganciato = true;
            break;
        }
    }
    ASSERT_TRUE(inEsecuzione(prog.pid)) << "the program ended during the replay";
    ASSERT_TRUE(agganciato) << "the replay did not drive hooked up the first pass"
                            << (ultima ? " (last: N=" + std::to_string(ultima->n) +
                                             " hooked=" + std::to_string(ultima->agganciato) + ")"
                                       : std::string(" (no trace)"));
    EXPECT_NEAR(ultima->e, kE0 + 6.0, 0.5);
    EXPECT_EQ(ultima->fase, 2);
    EXPECT_GT(ultima->punti, 10);

    // The demo cell is there for the operator.
    const fs::path bottoni = uscita / "Velkor_A_buttons_demo.txt";
    fs::remove(bottoni);
    premi("BUTTONS Velkor_A_buttons_demo");
    for (int i = 0; i < 100 && !fs::exists(bottoni); ++i)
        std::this_thread::sleep_for(100ms);
    const auto elenco = leggiBottoni(bottoni);
    ASSERT_TRUE(elenco) << "the program did not list its buttons";
    const BottoneRegistrato* cella = elenco->trova("BtnsInfo", 3104);
    ASSERT_NE(cella, nullptr) << "no demo cell";
    EXPECT_EQ(cella->state, 2);

    // The whole job in view, then a frame of it.
    premi("BtnsGraf 1103");
    std::this_thread::sleep_for(1500ms);
    const fs::path png = uscita / "Velkor_A_demo.png";
    premi("PNG Velkor_A_demo");
    for (int i = 0; i < 100 && !fs::exists(png); ++i)
        std::this_thread::sleep_for(100ms);
    std::this_thread::sleep_for(300ms);

    // The orderly close.
    ASSERT_EQ(::kill(prog.pid, SIGTERM), 0);
    const auto codice = attendiFine(prog.pid, 60s);
    ASSERT_TRUE(codice) << "the program did not end after SIGTERM";
    prog.pid = -1;
    EXPECT_EQ(*codice, 0);
    const auto chiusura = platform::readFileBytes(uscita / "Velkor_A_close.txt");
    ASSERT_TRUE(chiusura);
    EXPECT_NE(chiusura->find("fermo LavoriDemo\n"), std::string::npos) << *chiusura;
    EXPECT_NE(chiusura->find("CodiceUscita=0\n"), std::string::npos);

    // Nothing was saved: the demo job as shipped, no other job, no KML, no
    // upload.
    const auto dopo = platform::readFileBytes(lavoro);
    ASSERT_TRUE(dopo);
    EXPECT_TRUE(*dopo == *spedito) << "the demo job's file was written";
    std::vector<fs::path> attesi{fs::path(std::string(kDemo) + ".VKW"),
                                 fs::path("Demo") / (std::string(kDemo) + ".VKD")};
    auto presenti = fileIn(programma / "Data");
    std::sort(attesi.begin(), attesi.end());
    std::sort(presenti.begin(), presenti.end());
    EXPECT_EQ(presenti, attesi);
    EXPECT_TRUE(fileIn(programma / "Data_Buffer").empty());

    // The coverage on the frame.
    const auto mappa = readPng(png);
    ASSERT_TRUE(mappa) << "no frame " << png;
    EXPECT_GT(PixelVerdi(png, Zona::Mappa), static_cast<long>(mappa->width()) * mappa->height() / 200)
        << "no coverage on the map frame " << png;
}

} // namespace
} // namespace velkor
