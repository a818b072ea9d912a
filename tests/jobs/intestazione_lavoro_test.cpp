// The head of a job file read without its track: the same state as the
// whole-file reader gives, the summary keys, UTF-16 files, a head longer
// than the first piece read, and a file that cannot be opened.

#include "jobs/intestazione_lavoro.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include "guidance/funzioni_guida.h"
#include "jobs/support/lavoro_prova.h"
#include "platform/file_system.h"
#include "platform/text_encoding.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;

class Cartella {
public:
    fs::path scrivi(const std::string& nome, const std::string& bytes) const
    {
        std::ofstream(dir_.path() / nome, std::ios::binary) << bytes;
        return dir_.path() / nome;
    }
    const fs::path& path() const { return dir_.path(); }

private:
    prova::CartellaTemp dir_;
};

TEST(IntestazioneLavoro, StateAsTheWholeFileReaderGivesIt)
{
    Cartella dir;
    const std::string punti = "[POINTS]\r\nPT=1§2§0\r\nPT=3§4§0\r\nPT=5§6§0\r\n[PASS]\r\nNUM=1\r\n[END]\r\n";
    struct Caso {
        const char* nome;
        std::string testo;
    };
    const Caso casi[] = {
        {"straight running", "[INFO]\r\nWNAME=A\r\n[STATUS]\r\nWORKMOD=1\r\nWSTEP=2\r\n" + punti},
        {"contour finished", "[INFO]\r\nWNAME=A\r\n[STATUS]\r\nWORKMOD=3\r\nWSTEP=4\r\n" + punti},
        {"free not started", "[STATUS]\r\nworkmod=4\r\n wstep = -1\r\n" + punti},
        {"demo", "[INFO]\r\nDEMO=1\r\n[STATUS]\r\nWORKMOD=1\r\nWSTEP=3\r\n" + punti},
        {"one point", "[STATUS]\r\nWORKMOD=1\r\nWSTEP=2\r\n[POINTS]\r\nPT=1§2\r\nPT=\r\n[END]\r\n"},
        {"no points section", "[STATUS]\r\nWORKMOD=1\r\nWSTEP=3\r\n"},
        {"the golden job", platform::readFileBytes(fs::path(VELKOR_SOURCE_DIR) / "tests/jobs/data/lavoro_golden.VKW")
                               .value_or("")},
    };
    int n = 0;
    for (const Caso& c : casi) {
        for (const bool largo : {false, true}) {
            const fs::path f = dir.scrivi(
                "j" + std::to_string(n++) + ".VKW",
                largo ? platform::encodeText(c.testo, platform::TextEncoding::Utf16LE) : c.testo);
            const IntestazioneLavoro h = LeggiIntestazioneLavoro(f);
            for (const bool richiesti : {false, true})
                EXPECT_EQ(StatoLavoro(h, richiesti), VKModInizioFine(f, richiesti))
                    << c.nome << (largo ? " UTF-16" : "") << (richiesti ? " points required" : "");
        }
    }
    const IntestazioneLavoro nessuno = LeggiIntestazioneLavoro(dir.path() / "missing.VKW");
    EXPECT_FALSE(nessuno.Letto);
    EXPECT_EQ(StatoLavoro(nessuno, false), 0);
}

TEST(IntestazioneLavoro, SummaryKeysAndAHeadLongerThanTheFirstPiece)
{
    Cartella dir;
    const std::string lungo(100000, 'x');
    std::string testo = "[INFO]\r\nWNAME=Campo\r\nDATECREA=20261217\r\n[DATUM]\r\nWNAME=not info\r\n[STATUS]\r\nWORKMOD=2"
                        "\r\nWSTEP=2\r\nNOTE=" + lungo + "\r\n[STATISTICS]\r\nAREATOT=100.5\r\n[TOOL]\r\nWIDTHTOT=6.00\r\n"
                        "[POINTS]\r\n";
    for (int i = 0; i < 50000; ++i)
        testo += "PT=612345.1§5034567.2§0§0§\r\n";
    testo += "[END]\r\n";
    for (const auto enc : {platform::TextEncoding::Ansi, platform::TextEncoding::Utf16LE}) {
        const fs::path f = dir.scrivi("big.VKW", platform::encodeText(testo, enc));
        const IntestazioneLavoro h = LeggiIntestazioneLavoro(f);
        ASSERT_TRUE(h.Letto);
        EXPECT_EQ(h.Valore("INFO", "WNAME"), "Campo");
        EXPECT_EQ(h.Valore("INFO", "DATECREA"), "20261217");
        EXPECT_EQ(h.Valore("STATUS", "NOTE"), lungo);
        EXPECT_EQ(h.Valore("STATISTICS", "AREATOT"), "100.5");
        EXPECT_EQ(h.Valore("TOOL", "WIDTHTOT"), "6.00");
        EXPECT_EQ(h.Valore("DATUM", "WNAME"), "");
        EXPECT_EQ(h.Punti, 2);
        EXPECT_EQ(StatoLavoro(h, true), 1);
    }
}

} // namespace
} // namespace velkor
