// The job manager's work on the job folder: rows from the job files, the
// summary of a job, deleting one or all but the five newest (never the
// open job), and the backup with the KML companions.

#include "jobs/gestione_lavori.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "jobs/support/lavoro_prova.h"
#include "platform/file_system.h"

extern char** environ;

namespace velkor {
namespace {

namespace fs = std::filesystem;

class Cartella {
public:
    Cartella() { fs::create_directories(dir_.path() / "LAVORI" / "KML"); }
    const fs::path& path() const { return dir_.path(); }
    ContestoJobMan contesto() const
    {
        ContestoJobMan c;
        c.DirLavori = dir_.path() / "LAVORI";
        c.DirLavKML = dir_.path() / "LAVORI" / "KML";
        c.VKModalita = 1;
        return c;
    }

private:
    prova::CartellaTemp dir_;
};

void scrivi(const fs::path& f, const std::string& testo)
{
    std::ofstream(f, std::ios::binary) << testo;
}

// The modification time set by touch(1), a clock independent of the code.
void tocca(const fs::path& f, const std::string& quando)
{
    std::string prog = "/usr/bin/touch";
    std::string d = "-d";
    std::string q = quando;
    std::string p = f.string();
    char* argv[] = {prog.data(), d.data(), q.data(), p.data(), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, prog.c_str(), nullptr, nullptr, argv, environ), 0);
    int st = 0;
    ::waitpid(pid, &st, 0);
    ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
}

std::string lavoro(int modo, int fase, const std::string& larghezza = "6.00")
{
    return "[INFO]\r\nWNAME=Campo Nord\r\nDATECREA=20261217\r\nTOTALSEC=3725\r\n[STATUS]\r\nFIELDTYPE=Podere\r\n"
           "WORKTYPE=Semina\r\nWORKMOD=" + std::to_string(modo) + "\r\nWSTEP=" + std::to_string(fase) +
           "\r\n[STATISTICS]\r\nPASSDONE=7\r\nAREATOT=98765.430\r\nAREADONE=12345.678\r\n[TOOL]\r\nTTOOL1=Fendt\r\n"
           "TTOOL2=Seeder\r\nWIDTHTOT=" + larghezza + "\r\n[POINTS]\r\nPT=1\r\nPT=2\r\n[END]\r\n";
}

std::vector<std::string> nomi(const CJobManArea& a)
{
    std::vector<std::string> n;
    for (const CJMRigaJob& r : a.LstJob)
        n.push_back(r.Job);
    return n;
}

TEST(FormattaArea, DecimalsByTheUnitsSize)
{
    struct Caso {
        double fattore;
        const char* simbolo;
        const char* testo;
    };
    const Caso casi[] = {
        {1.0, "ha", "1.23ha"},         {100.0, "km2", "0.012km2"}, {0.5, "x", "2.47x"},
        {0.1, "ar?", "12.3ar?"},       {0.02, "y", "61.7y"},       {0.01, "a", "123a"},
        {0.0001, "m2", "12346m2"},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(FormattaArea(12345.678, c.fattore, c.simbolo), c.testo) << c.fattore;
}

TEST(LoadFromJob, TheSummaryOfAJobFromItsHead)
{
    Cartella d;
    const ContestoJobMan c = d.contesto();
    scrivi(c.DirLavori / "A.VKW", lavoro(3, 2));
    scrivi(c.DirLavori / "B.VKW", lavoro(1, 3, "T1;T2#3"));
    CJobManArea a;
    LoadFromJob(a, "A", c);
    const CViewDataWork& v = a.ViewDataWork;
    EXPECT_EQ(v.Nome, "Campo Nord");
    EXPECT_EQ(v.Data, "17-12-2026");
    EXPECT_EQ(v.Durata, "1:02:05");
    EXPECT_EQ(v.Campo, "Podere");
    EXPECT_EQ(v.Lavoraz, "Semina");
    EXPECT_EQ(v.Modal, "AB Outline");
    EXPECT_EQ(v.Fase, "confirm AB");
    EXPECT_EQ(v.ToolName, "Fendt");
    EXPECT_EQ(v.ToolType, "Seeder");
    EXPECT_EQ(v.DimTool, "6.00");
    EXPECT_EQ(v.AreaTot, "9.88ha");
    EXPECT_EQ(v.AreaFatta, "1.23ha");
    EXPECT_EQ(v.Pass, 7);
    EXPECT_FALSE(a.DatiJobOk) << "made in mode 3, the program runs mode 1";

    LoadFromJob(a, "B", c);
    EXPECT_EQ(a.ViewDataWork.DimTool, "") << "a section string gives no width";
    EXPECT_EQ(a.ViewDataWork.AreaTot, "") << "only modes 3 and 4 show the total";
    EXPECT_EQ(a.ViewDataWork.Fase, "Finished");
    EXPECT_TRUE(a.DatiJobOk);

    LoadFromJob(a, "MISSING", c);
    EXPECT_EQ(a.ViewDataWork.Nome, "");
    EXPECT_FALSE(a.DatiJobOk);
}

TEST(CreaJobManArea, RowsTheCurrentJobAndAMissingLastJob)
{
    Cartella d;
    const ContestoJobMan c = d.contesto();
    for (const char* n : {"A", "B", "C"})
        scrivi(c.DirLavori / (std::string(n) + ".VKW"), lavoro(1, 2));
    scrivi(c.DirLavori / ".A.VKW.tmp.1.0", "half");
    scrivi(c.DirLavori / "notes.txt", "x");
    std::string ultimo = " b ";
    auto a = CreaJobManArea({0, 0, 1000, 800}, c, ultimo);
    ASSERT_EQ(a->LstJob.size(), 3u);
    ASSERT_GE(a->CurJob, 0);
    EXPECT_EQ(a->LstJob[static_cast<std::size_t>(a->CurJob)].Job, "B");
    EXPECT_TRUE(a->LstJob[static_cast<std::size_t>(a->CurJob)].Current);
    EXPECT_EQ(a->CurSel, a->CurJob);
    EXPECT_EQ(a->LstJob[static_cast<std::size_t>(a->CurSel)].StatoLav, 1);
    EXPECT_EQ(a->ViewDataWork.Nome, "Campo Nord");
    EXPECT_EQ(ultimo, " b ") << "found: the setting stays";

    // The last used job is gone: the last row becomes current and its name
    // the last used job.
    ultimo = "GONE";
    a = CreaJobManArea({0, 0, 1000, 800}, c, ultimo);
    EXPECT_EQ(a->CurJob, 2);
    EXPECT_EQ(ultimo, a->LstJob[2].Job);

    // No job at all: nothing selected.
    Cartella vuota;
    ultimo = "X";
    a = CreaJobManArea({0, 0, 1000, 800}, vuota.contesto(), ultimo);
    EXPECT_TRUE(a->LstJob.empty());
    EXPECT_EQ(a->CurSel, -1);
    EXPECT_EQ(ultimo, "X");
}

TEST(EliminaSelezionato, TheLastRowDeletedSelectsTheNewLastAndTheOpenJobStays)
{
    Cartella d;
    ContestoJobMan c = d.contesto();
    for (const char* n : {"A", "B", "C"})
        scrivi(c.DirLavori / (std::string(n) + ".VKW"), lavoro(1, 2));
    scrivi(c.DirLavKML / "C.KML", "<kml/>");
    std::string ultimo = "C";
    auto a = CreaJobManArea({0, 0, 1000, 800}, c, ultimo);
    const int ultimaRiga = static_cast<int>(a->LstJob.size()) - 1;
    SelezionaRiga(*a, ultimaRiga, c);
    const std::string via = a->LstJob[static_cast<std::size_t>(ultimaRiga)].Job;
    ASSERT_TRUE(EliminaSelezionato(*a, c));
    EXPECT_FALSE(fs::exists(c.DirLavori / (via + ".VKW")));
    EXPECT_EQ(a->LstJob.size(), 2u);
    EXPECT_EQ(a->CurSel, 1);
    EXPECT_TRUE(a->LstJob[1].Selected);
    EXPECT_EQ(a->LstJob[1].RectRiga.Top, a->AreaJobLst.Top + 5 + 50);

    c.LavoroAperto = a->LstJob[1].Job;
    EXPECT_FALSE(EliminaSelezionato(*a, c)) << "the open job's file is never deleted";
    EXPECT_TRUE(fs::exists(c.DirLavori / (c.LavoroAperto + ".VKW")));
    EXPECT_EQ(a->LstJob.size(), 2u);
}

TEST(EliminaPiuVecchi, KeepsTheFiveNewestByModificationTime)
{
    struct Caso {
        int lavori;
        const char* aperto;
        std::vector<std::string> restano;
    };
    // Job J<i> was last written on day i of the month: J1 is the oldest.
    const Caso casi[] = {
        {4, "", {"J1", "J2", "J3", "J4"}},
        {7, "", {"J3", "J4", "J5", "J6", "J7"}},
        {7, "J1", {"J1", "J3", "J4", "J5", "J6", "J7"}},
    };
    for (const Caso& k : casi) {
        Cartella d;
        ContestoJobMan c = d.contesto();
        c.LavoroAperto = k.aperto;
        // Written newest first, so the file system's order is not the age.
        for (int i = k.lavori; i >= 1; --i) {
            const fs::path f = c.DirLavori / ("J" + std::to_string(i) + ".VKW");
            scrivi(f, lavoro(1, 2));
            tocca(f, "2026-11-0" + std::to_string(i) + " 10:00:00");
        }
        std::string ultimo;
        auto a = CreaJobManArea({0, 0, 1000, 800}, c, ultimo);
        EliminaPiuVecchi(*a, c);
        std::vector<std::string> restano;
        for (const auto& e : fs::directory_iterator(c.DirLavori))
            if (e.path().extension() == ".VKW")
                restano.push_back(e.path().stem().string());
        std::sort(restano.begin(), restano.end());
        EXPECT_EQ(restano, k.restano) << k.lavori << " jobs, open " << k.aperto;
        std::vector<std::string> righe = nomi(*a);
        std::sort(righe.begin(), righe.end());
        EXPECT_EQ(righe, k.restano);
        EXPECT_TRUE(a->SelezioneValida());
        int selezionate = 0;
        for (const CJMRigaJob& r : a->LstJob)
            selezionate += r.Selected ? 1 : 0;
        EXPECT_EQ(selezionate, 1);
    }
}

TEST(CreaKmlMancanti, StartedJobsWithoutACompanion)
{
    Cartella d;
    const ContestoJobMan c = d.contesto();
    scrivi(c.DirLavori / "RUN.VKW", lavoro(1, 2));
    scrivi(c.DirLavori / "HASKML.VKW", lavoro(1, 2));
    scrivi(c.DirLavKML / "haskml.kml", "<kml/>");
    scrivi(c.DirLavori / "NEW.VKW", lavoro(1, 0));
    std::vector<std::string> scelti;
    EXPECT_EQ(CreaKmlMancanti(c,
                              [&](const fs::path& f) {
                                  scelti.push_back(f.stem().string());
                                  return true;
                              }),
              1);
    EXPECT_EQ(scelti, std::vector<std::string>{"RUN"});
}

TEST(BackupLavori, EveryJobWithItsCompanion)
{
    Cartella d;
    const ContestoJobMan c = d.contesto();
    scrivi(c.DirLavori / "A.VKW", "a");
    scrivi(c.DirLavori / "B.VKW", "b");
    scrivi(c.DirLavKML / "A.KML", "<a/>");
    const fs::path dest = d.path() / NomeCartellaBackup("Velkor", 'B', "10.0", "815", "202612171030");
    EXPECT_EQ(dest.filename(), "Backup Velkor B 10.0 815 202612171030");
    ASSERT_TRUE(BackupLavori(c, dest));
    EXPECT_EQ(platform::readFileBytes(dest / "A.VKW"), "a");
    EXPECT_EQ(platform::readFileBytes(dest / "B.VKW"), "b");
    EXPECT_EQ(platform::readFileBytes(dest / "KML" / "A.KML"), "<a/>");
    // A folder that cannot be made.
    scrivi(d.path() / "file", "x");
    EXPECT_FALSE(BackupLavori(c, d.path() / "file" / "sub"));
}

} // namespace
} // namespace velkor
