// The credentials store: any text reads back as written, the file is the
// owner's alone, and one damaged line does not take the others with it.
#include "core/credenziali.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>

#include "platform/file_system.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;

class Cartella {
public:
    Cartella()
    {
        static std::atomic<int> n{0};
        path_ = fs::temp_directory_path() /
                ("velkor_cred_" + std::to_string(::getpid()) + "_" + std::to_string(n.fetch_add(1)));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~Cartella()
    {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

mode_t modo(const fs::path& f)
{
    struct stat st {};
    ::stat(f.c_str(), &st);
    return st.st_mode & 0777;
}

TEST(ArchivioCredenziali, AnyTextReadsBackAndTheFileIsTheOwnersOnly)
{
    Cartella c;
    const fs::path file = c.path() / "sub" / "VELKOR.CRED";
    ArchivioCredenziali a(file);
    EXPECT_FALSE(a.Leggi("MOUNTPOINT.INF", "x"));

    struct Caso {
        std::string ambito, nome, segreto;
    };
    const Caso casi[] = {
        {"MOUNTPOINT.INF", "Casa", "s3cret"},
        {"MOUNTPOINT.INF", "a;b%c", "p;a%s\r\ns\x01"},
        {"MOUNTPOINT.INF", "", ""},
        {"VELKOR.INI", "MountPoint", "  blanks kept  "},
        {"FTP", "Caf\xc3\xa8", "\xc3\xa8\xe2\x82\xac"},
    };
    for (const Caso& k : casi)
        ASSERT_TRUE(a.Scrivi(k.ambito, k.nome, k.segreto)) << k.nome;
    EXPECT_EQ(modo(file), 0600u);

    ArchivioCredenziali b(file); // another object on the same file
    for (const Caso& k : casi)
        EXPECT_EQ(b.Leggi(k.ambito, k.nome), k.segreto) << k.nome;
    EXPECT_EQ(b.LeggiAmbito("MOUNTPOINT.INF").size(), 3u);

    // Replacing a scope leaves the others alone; removing is final.
    ASSERT_TRUE(b.SostituisciAmbito("MOUNTPOINT.INF", {{"Nuovo", "n"}}));
    EXPECT_EQ(a.LeggiAmbito("MOUNTPOINT.INF"), (std::map<std::string, std::string>{{"Nuovo", "n"}}));
    EXPECT_EQ(a.Leggi("VELKOR.INI", "MountPoint"), "  blanks kept  ");
    ASSERT_TRUE(a.Elimina("VELKOR.INI", "MountPoint"));
    EXPECT_FALSE(a.Leggi("VELKOR.INI", "MountPoint"));
    EXPECT_EQ(modo(file), 0600u);

    // No secret is written in a form a line-based reader would split.
    const auto testo = platform::readFileBytes(file);
    ASSERT_TRUE(testo);
    EXPECT_EQ(testo->find('\r'), std::string::npos);
}

TEST(ArchivioCredenziali, AWideOpenFileIsClosedUpAndDamagedLinesAreSkipped)
{
    Cartella c;
    const fs::path file = c.path() / "VELKOR.CRED";
    {
        std::ofstream f(file, std::ios::binary);
        f << "VELKOR-CREDENTIALS 1\n"
             "A;uno;1\n"
             "rotta senza separatori\n"
             "A;due;%G1\n"
             "A;tre;3\r\n";
    }
    fs::permissions(file, fs::perms::all);
    ArchivioCredenziali a(file);
    EXPECT_EQ(a.Leggi("A", "uno"), "1");
    EXPECT_EQ(modo(file) & 077, 0u);
    EXPECT_FALSE(a.Leggi("A", "due"));
    EXPECT_EQ(a.Leggi("A", "tre"), "3");
}

TEST(ArchivioCredenziali, AWriteThatCannotBeDoneIsReported)
{
    Cartella c;
    std::ofstream(c.path() / "file").put('x'); // a file where the folder should be
    ArchivioCredenziali a(c.path() / "file" / "VELKOR.CRED");
    std::string errore;
    EXPECT_FALSE(a.Scrivi("A", "x", "1", &errore));
    EXPECT_FALSE(errore.empty());
    EXPECT_FALSE(a.Leggi("A", "x"));
}

} // namespace
} // namespace velkor
