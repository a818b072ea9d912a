// labels: installer
#include <gtest/gtest.h>

#include "installer/destinazione.h"
#include "support/setup_finto.h"

namespace velkor::inst {
namespace {

namespace fs = std::filesystem;
using test::scriviFile;

// Checks which program and data folders the installer proposes, with copies laid out under two
// base folders of a temporary directory. TrovaCopie lists the copies below the bases, and
// StatoIniziale turns that list into the first proposal. ScegliOperazione and DopoSfoglia then
// give a new state when a row is picked or a folder is browsed to.
class DestinazioneTest : public ::testing::Test {
protected:
    fs::path base(int i) const { return dir_.path() / ("base" + std::to_string(i)) / kCartellaBase; }
    std::vector<fs::path> basi() const { return {base(1), base(2)}; }
    // An installed copy: its settings file and one edition program.
    void copia(const fs::path& cartella, std::string_view ini = "[GENERAL]\nLanguage=1\n")
    {
        scriviFile(cartella / "VELKOR.INI", ini);
        scriviFile(cartella / "Velkor_C", "");
    }
    test::CartellaProva dir_;
};

TEST_F(DestinazioneTest, NoCopyFound)
{
    fs::create_directories(base(1) / "VELKOR");  // a folder without a copy
    scriviFile(base(1) / "Other/VELKOR.INI", "");  // settings without a program
    const auto copie = TrovaCopie(basi());
    EXPECT_TRUE(copie.empty());
    const auto s = StatoIniziale(basi(), copie);
    EXPECT_FALSE(s.MostraLista);
    EXPECT_FALSE(s.MostraOperazioni);
    EXPECT_FALSE(s.Aggiornamento);
    // The folder exists but holds no copy, and with no copy anywhere it is still proposed; no
    // number is added to its name.
    EXPECT_EQ(s.DirProg, base(1) / "VELKOR");
    EXPECT_EQ(s.DirDati, base(1) / "VELKOR/Data");
}

TEST_F(DestinazioneTest, OneCopyIsUpdatedWithItsOwnDataFolder)
{
    copia(base(2) / "VELKOR", "[Dir]\nDirData=Archive\\Jobs\n");
    scriviFile(base(2) / "VELKOR/VERSION", "10.00\n209\n");
    // The first base does not exist at all in this test, and the search simply goes on to the
    // second.
    const auto copie = TrovaCopie(basi());
    ASSERT_EQ(copie.size(), 1u);
    // The first line of VERSION gives the version and the second the number in brackets. Without
    // the file the text is "ver. ?", as in the next test.
    EXPECT_EQ(copie[0].Versione, "ver. 10.00 (209)");
    const auto s = StatoIniziale(basi(), copie);
    EXPECT_FALSE(s.MostraLista);
    EXPECT_TRUE(s.MostraOperazioni);
    EXPECT_TRUE(s.Aggiornamento);
    EXPECT_FALSE(s.Sfoglia);
    EXPECT_EQ(s.DirProg, base(2) / "VELKOR");
    EXPECT_EQ(s.DirDati, base(2) / "VELKOR/Archive/Jobs");  // relative to the program folder, as the terminal reads it
}

TEST_F(DestinazioneTest, TwoCopiesProposeANewFolderBesideTheFirst)
{
    copia(base(1) / "VELKOR");
    copia(base(1) / "VELKOR3", "[DIR]\nDirData=D:\\Velkor\\Data\n");
    fs::create_directories(base(1) / "VELKOR2");  // taken, though no copy
    const auto copie = TrovaCopie(basi());
    ASSERT_EQ(copie.size(), 2u);
    EXPECT_EQ(copie[0].Versione, "ver. ?");
    auto s = StatoIniziale(basi(), copie);
    EXPECT_TRUE(s.MostraLista);
    EXPECT_FALSE(s.Aggiornamento);
    EXPECT_TRUE(s.Sfoglia);
    // VELKOR and VELKOR3 are copies and VELKOR2 is a plain folder, so 4 is the first free number.
    EXPECT_EQ(s.DirProg, base(1) / "VELKOR4");
    EXPECT_EQ(s.DirDati, base(1) / "VELKOR4/Data");

    // Rows count from 0, so row 1 is VELKOR3.
    s = ScegliOperazione(copie, true, 1);
    EXPECT_EQ(s.DirProg, base(1) / "VELKOR3");
    EXPECT_EQ(s.DirDati, base(1) / "VELKOR3/Data");  // a drive path names nothing here
    EXPECT_EQ(ScegliOperazione(copie, true, 7).DirProg, base(1) / "VELKOR");  // no row: the first
}

TEST_F(DestinazioneTest, BrowsingIntoACopySwitchesToUpdate)
{
    const fs::path altrove = dir_.path() / "media/velkor";
    copia(altrove, "[dir]\ndirdata=/srv/velkor-data\n");
    // The browsed copy lies outside both bases, so DopoSfoglia has to recognise it from the folder
    // itself.
    const StatoDestinazione prima = StatoIniziale(basi(), {});
    auto s = DopoSfoglia(altrove, prima);
    EXPECT_TRUE(s.Aggiornamento);
    EXPECT_EQ(s.DirDati, fs::path("/srv/velkor-data"));
    s = DopoSfoglia(dir_.path() / "empty", s);
    EXPECT_FALSE(s.Aggiornamento);
    // Leaving the copy also drops its data folder; the path under /srv does not carry over to the
    // new choice.
    EXPECT_EQ(s.DirDati, dir_.path() / "empty/Data");
}

} // namespace
} // namespace velkor::inst
