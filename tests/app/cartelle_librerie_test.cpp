// labels: seams
//
// The library folders as the checks find them: every folder the dependency
// order names is there (pile driver and devices included, even while they
// are empty), and no library's engine includes Qt: the Qt side of a folder
// lives only in its qt/ subfolder.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/support/cartelle_librerie.h"
#include "platform/file_system.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;

TEST(CartelleLibrerie, EveryFolderOfTheDependencyOrderIsFound)
{
    std::vector<std::string> nomi;
    for (const test::CartellaLibreria& c : test::CartelleLibrerie(VELKOR_SOURCE_DIR))
        nomi.push_back(c.Nome);
    for (const char* attesa : {"platform", "core", "positioning", "guidance", "display", "jobs", "tools", "piledriver",
                               "devices"})
        EXPECT_NE(std::find(nomi.begin(), nomi.end(), attesa), nomi.end()) << attesa;
    // Folders that are no library are not taken for one.
    for (const char* altra : {"app", "tests", "cmake", "data", "scripts", "bench"})
        EXPECT_EQ(std::find(nomi.begin(), nomi.end(), altra), nomi.end()) << altra;
}

// A Qt include in an engine file of any library folder (outside qt/).
TEST(CartelleLibrerie, NoLibrarysEngineIncludesQt)
{
    std::vector<std::string> colpevoli;
    int file = 0;
    for (const test::CartellaLibreria& c : test::CartelleLibrerie(VELKOR_SOURCE_DIR))
        for (const auto& e : fs::recursive_directory_iterator(c.Percorso)) {
            const fs::path rel = fs::relative(e.path(), c.Percorso);
            if (!rel.empty() && *rel.begin() == "qt") {
                continue;
            }
            const std::string ext = e.path().extension().string();
            if (!e.is_regular_file() || (ext != ".h" && ext != ".cpp"))
                continue;
            const auto testo = platform::readFileBytes(e.path());
            ASSERT_TRUE(testo) << e.path();
            ++file;
            for (const char* qt : {"#include <Q", "#include <qt", "#include \"Q"})
                if (testo->find(qt) != std::string::npos) {
                    colpevoli.push_back(fs::relative(e.path(), VELKOR_SOURCE_DIR).string());
                    break;
                }
        }
    EXPECT_GT(file, 100);
    EXPECT_TRUE(colpevoli.empty()) << ::testing::PrintToString(colpevoli);
}

} // namespace
} // namespace velkor
