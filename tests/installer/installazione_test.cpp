// labels: installer
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/ini_file.h"
#include "installer/installazione.h"
#include "support/setup_finto.h"

namespace velkor::inst {
namespace {

namespace fs = std::filesystem;
using test::leggiFile;
using test::scriviFile;

// Default list for the tests. A Dir entry holds section, source folder, target folder, title,
// editions to include and editions to exclude. A File entry holds source, target, question code
// with its default, then the same two filters. %1 stands for the program folder and %2 for the
// data folder. Dir3 to Dir5 yield no file and no error: EMPTY has Max#=0 although a File1 follows,
// Dir4 is blank, and Dir5 names a section that does not exist. missing.txt has no source, so a run
// that takes section ONE ends with an error.
constexpr const char* kLista =
    "[GENERAL]\r\n"
    "Dir#=5\r\n"
    "Dir1=ONE,src1\\,%1\\,Type one,AB,\r\n"
    "Dir2=TWO,src2\\,%2\\sub\\,Type two,,\r\n"
    "Dir3=EMPTY,src1\\,%1\\,Empty,,\r\n"
    "Dir4=\r\n"
    "Dir5=NOSECTION,src1\\,%1\\,None,,\r\n"
    "[ONE]\r\n"
    "Max#=4\r\n"
    "File1=a.txt,a.txt,,,\r\n"
    "File2=b.txt,b.txt,,,B\r\n"
    "File3=q.ini,q.ini,StrQ|1,,\r\n"
    "File4=missing.txt,missing.txt,,,\r\n"
    "[TWO]\r\n"
    "Max#=1\r\n"
    "File1=d.txt,d.txt,,,\r\n"
    "[EMPTY]\r\n"
    "Max#=0\r\n"
    "File1=a.txt,never.txt,,,\r\n";

// A setup folder with the list above (or another) and its sources.
class CopiaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lista(kLista);
        // The "-new" contents let a test tell a copied file from one that was there before, which
        // the tests write as "-old".
        scriviFile(velkor() / "src1/a.txt", "a-new");
        scriviFile(velkor() / "src1/b.txt", "b-new");
        scriviFile(velkor() / "src1/q.ini", "q-new");
        scriviFile(velkor() / "src2/d.txt", "d-new");
    }
    // Replaces the list written by SetUp. Tests call it before they build the Installazione.
    void lista(std::string_view testo) { scriviFile(velkor() / "List.lst", testo); }
    fs::path setup() const { return dir_.path() / "setup"; }
    fs::path velkor() const { return setup() / "VELKOR"; }
    // SetUp does not create this folder, so a test starts from nothing installed unless it writes
    // files here itself.
    fs::path prog() const { return dir_.path() / "inst/VELKOR"; }
    fs::path dati() const { return prog() / "Data"; }

    ParametriInstallazione parametri(std::string_view lettere, bool aggiornamento = false)
    {
        ParametriInstallazione p;
        p.DirSetup = setup();
        p.DirProg = prog();
        p.DirDati = dati();
        p.Aggiornamento = aggiornamento;
        // One chosen edition per letter: "AB" gives {"Ed A", "A"} and {"Ed B", "B"}.
        for (const char l : lettere)
            p.Scelte.push_back({std::string("Ed ") + l, std::string(1, l)});
        p.Lingua = 1;
        p.Collegamenti = false;
        // The check for a running edition reads this folder instead of the system's process list,
        // so programs on the test machine cannot change the result.
        p.CartellaProc = dir_.path() / "proc";
        return p;
    }

    // Every file below the installation folder but VELKOR.INI, with content.
    std::map<std::string, std::string> albero() const
    {
        // The map keeps paths in byte order, where uppercase sorts before lowercase:
        // VELKOR/Data/sub/d.txt comes before VELKOR/a.txt.
        std::map<std::string, std::string> t;
        // The iterator throws when inst does not exist, so call this after a Prepara that
        // succeeded.
        for (const auto& e : fs::recursive_directory_iterator(dir_.path() / "inst"))
            if (e.is_regular_file() && e.path().filename() != "VELKOR.INI")
                t[fs::relative(e.path(), dir_.path() / "inst").generic_string()] = leggiFile(e.path());
        return t;
    }

    // Joins the errors one per line, both for failure messages and for searching a text without
    // knowing its position.
    static std::string errori(const Installazione& i)
    {
        std::string s;
        for (const auto& e : i.Errori())
            s += e + "\n";
        return s;
    }

    test::CartellaProva dir_;
};

struct CasoFiltri {
    const char* nome;
    const char* lettere;
    // Must be in the order albero() gives, since the test compares the two lists element by
    // element.
    std::vector<std::string> file;  // installed, below inst/
    // For edition B four entries pass the filters (a.txt, q.ini, missing.txt, d.txt), so totale is
    // 4, but missing.txt cannot be copied and copiati is 3.
    std::uint64_t totale, copiati;
    bool riuscita;                  // false: the missing source was met
};

// WithParamInterface adds just the parameter. TestWithParam would bring in a second
// ::testing::Test beside the one in CopiaTest.
class FiltriTest : public CopiaTest, public ::testing::WithParamInterface<CasoFiltri> {};

TEST_P(FiltriTest, EditionFiltersDecideWhatIsCountedAndCopied)
{
    const CasoFiltri& c = GetParam();
    Installazione ins(parametri(c.lettere));
    ASSERT_TRUE(ins.Prepara()) << errori(ins);
    EXPECT_TRUE(ins.Domande().empty());  // a new installation asks nothing
    std::vector<int> percenti;
    // Progress is reported once per copied file, so a missing source adds no entry to percenti.
    // Equal percentages in a row are accepted, a falling one is not.
    ins.Completa([&](const Avanzamento& a) { percenti.push_back(a.Percento); });
    std::vector<std::string> installati;
    for (const auto& [nome, testo] : albero())
        installati.push_back(nome);
    EXPECT_EQ(installati, c.file);
    EXPECT_EQ(ins.Totale(), c.totale);
    EXPECT_EQ(ins.Copiati(), c.copiati);
    EXPECT_EQ(percenti.size(), c.copiati);
    EXPECT_TRUE(std::is_sorted(percenti.begin(), percenti.end()));
    EXPECT_EQ(ins.Riuscita(), c.riuscita) << errori(ins);
    if (!c.riuscita) {
        // The missing source must be the sole error: blank, empty and unknown sections in the list
        // may not add their own.
        ASSERT_EQ(ins.Errori().size(), 1u);
        EXPECT_NE(ins.Errori()[0].find("missing.txt"), std::string::npos);
    }
    // A directory entry applying to no chosen edition makes no folder.
    EXPECT_EQ(fs::exists(dati() / "sub"), true);
}

// The lambda takes the test name from the case. GoogleTest accepts letters, digits and underscores
// there, and the names must differ.
INSTANTIATE_TEST_SUITE_P(
    Casi, FiltriTest,
    ::testing::Values(
        // "AB" includes B; b.txt excludes B, so B alone does not get it.
        CasoFiltri{"includeABWithBAlone", "B", {"VELKOR/Data/sub/d.txt", "VELKOR/a.txt", "VELKOR/q.ini"}, 4, 3, false},
        // D is not in "AB": the entry is skipped whole, missing source unseen.
        CasoFiltri{"includeABWithDAlone", "D", {"VELKOR/Data/sub/d.txt"}, 1, 1, true},
        // With A and B, A passes b.txt's exclude.
        CasoFiltri{"excludeBWithAAndB", "AB",
                   {"VELKOR/Data/sub/d.txt", "VELKOR/a.txt", "VELKOR/b.txt", "VELKOR/q.ini"}, 4, 4, false}),
    [](const auto& info) { return std::string(info.param.nome); });

// First a new installation over two old files, then two updates over its result. The three runs
// share one folder, so each starts from what the previous one left.
TEST_F(CopiaTest, NewInstallationKeepsExistingFilesAndUpdateAsksAndBacksUp)
{
    scriviFile(prog() / "a.txt", "a-old");
    scriviFile(prog() / "q.ini", "q-old");
    {
        Installazione ins(parametri("A"));
        ASSERT_TRUE(ins.Prepara());
        EXPECT_TRUE(ins.Domande().empty());
        ins.Completa({});
    }
    EXPECT_EQ(leggiFile(prog() / "a.txt"), "a-old");  // never replaced by a new installation
    EXPECT_EQ(leggiFile(prog() / "q.ini"), "q-old");
    EXPECT_EQ(leggiFile(prog() / "b.txt"), "b-new");  // missing ones are copied

    // The order matters: the refused update has to run while q.ini is still old and has no
    // q.ini.OLD. After the accepted one both checks would fail.
    for (const bool risposta : {false, true}) {
        SCOPED_TRACE(risposta);
        Installazione ins(parametri("A", true));
        ASSERT_TRUE(ins.Prepara());
        // q.ini is the one entry with a question code. "StrQ|1" splits into the code StrQ and a
        // ticked default.
        ASSERT_EQ(ins.Domande().size(), 1u);
        const Domanda& d = ins.Domande()[0];
        EXPECT_EQ(d.Codice, "StrQ");
        EXPECT_TRUE(d.Predefinita);
        EXPECT_EQ(d.Sezione, "ONE");
        EXPECT_EQ(d.Sorgente, "q.ini");
        // Domande() gives access to the stored questions, so the answer set here is the one
        // Completa uses. It has to be set between Prepara and Completa.
        ins.Domande()[0].Risposta = risposta;
        ins.Completa({});
        EXPECT_EQ(leggiFile(prog() / "a.txt"), "a-new");  // an update replaces
        if (!risposta) {
            EXPECT_EQ(leggiFile(prog() / "q.ini"), "q-old");
            EXPECT_FALSE(fs::exists(prog() / "q.ini.OLD"));
            EXPECT_EQ(ins.Copiati(), 3u);  // a, b, d: the unticked file is not counted
        } else {
            EXPECT_EQ(leggiFile(prog() / "q.ini"), "q-new");
            EXPECT_EQ(leggiFile(prog() / "q.ini.OLD"), "q-old");
            EXPECT_EQ(ins.Copiati(), 4u);
        }
    }
}

// Three replacements that must end differently: one whose backup fails, one whose backup works,
// and one whose target is refused by name.
TEST_F(CopiaTest, FailedBackupStopsTheReplacementAndTheTerminalsBackupIsNeverTouched)
{
    lista("[GENERAL]\nDir#=1\nDir1=S,src1\\,%1\\,T,,\n"
          "[S]\nMax#=3\n"
          "File1=q.ini,q.ini,StrQ|1,,\n"
          "File2=a.txt,DRAVINE.INF,StrQ|1,,\n"
          "File3=b.txt,DRAVINE.OLD,,,\n");
    scriviFile(prog() / "q.ini", "q-old");
    // Writing a file below q.ini.OLD makes that name a folder that is not empty, so q.ini cannot
    // be saved under it.
    scriviFile(prog() / "q.ini.OLD/keep", "x");  // the backup cannot be made
    scriviFile(prog() / "DRAVINE.INF", "tools");
    scriviFile(prog() / "DRAVINE.OLD", "terminal backup");

    Installazione ins(parametri("A", true));
    ASSERT_TRUE(ins.Prepara());
    // Both entries use the code StrQ and still give two questions. Neither is answered here, so
    // the ticked default applies to both.
    ASSERT_EQ(ins.Domande().size(), 2u);
    ins.Completa({});
    EXPECT_EQ(leggiFile(prog() / "q.ini"), "q-old");  // not replaced without its backup
    EXPECT_EQ(leggiFile(prog() / "DRAVINE.INF"), "a-new");
    // The suffix is added to the full name, giving DRAVINE.INF.OLD. Replacing the extension would
    // give DRAVINE.OLD, which belongs to the terminal.
    EXPECT_EQ(leggiFile(prog() / "DRAVINE.INF.OLD"), "tools");
    EXPECT_EQ(leggiFile(prog() / "DRAVINE.OLD"), "terminal backup");
    EXPECT_FALSE(ins.Riuscita());
    const std::string e = errori(ins);
    EXPECT_NE(e.find("backup of " + (prog() / "q.ini").string()), std::string::npos) << e;
    EXPECT_NE(e.find("DRAVINE.OLD"), std::string::npos) << e;
}

// Tries paths that leave the permitted folders, by "..", by absolute path, by drive letter and
// through a symbolic link, on both the source and the target side.
TEST_F(CopiaTest, HostileListWritesNothingOutsideTheInstallationFolders)
{
    const fs::path fuori = dir_.path() / "outside";
    fs::create_directories(fuori);
    fs::create_directories(prog());
    // By its text link\a.txt lies inside the program folder. Resolving the link shows that it
    // leads outside.
    fs::create_symlink(fuori, prog() / "link");
    // Dir2 shows how a target escapes: from inst/VELKOR, "..\..\outside" climbs to the test root
    // and lands in outside. Section S is shared by the refused entries and by Dir1, whose own
    // folders are valid, so its files are then judged one by one.
    lista("[GENERAL]\nDir#=6\n"
          "Dir1=S,src1\\,%1\\,T,,\n"
          "Dir2=S,src1\\,%1\\..\\..\\outside\\,T,,\n"
          "Dir3=S,src1\\,/tmp/,T,,\n"
          "Dir4=S,..\\..\\,%1\\,T,,\n"
          "Dir5=S,src1\\,C:\\Zurno\\,T,,\n"
          "Dir6=GOOD,src1\\,%1\\,T,,\n"
          "[S]\nMax#=4\n"
          "File1=a.txt,..\\..\\outside\\a.txt,,,\n"
          "File2=a.txt,/tmp/velkor-a.txt,,,\n"
          "File3=a.txt,link\\a.txt,,,\n"
          "File4=..\\..\\..\\..\\etc\\hostname,h.txt,,,\n"
          "[GOOD]\nMax#=1\nFile1=a.txt,a.txt,,,\n");
    Installazione ins(parametri("A"));
    // Refused entries do not make Prepara fail. They are collected as errors and the rest of the
    // list goes on.
    ASSERT_TRUE(ins.Prepara());
    ins.Completa({});
    EXPECT_TRUE(fs::is_empty(fuori));
    EXPECT_FALSE(fs::exists("/tmp/velkor-a.txt"));
    EXPECT_FALSE(fs::exists(prog() / "h.txt"));
    EXPECT_EQ(leggiFile(prog() / "a.txt"), "a-new");  // the sound entry still installs
    // Refused entries are left out of the total, which counts just the file of section GOOD.
    EXPECT_EQ(ins.Totale(), 1u);
    // Four directory entries refused, then four file entries of Dir1.
    EXPECT_EQ(ins.Errori().size(), 8u) << errori(ins);
    EXPECT_FALSE(ins.Riuscita());
}

TEST_F(CopiaTest, FailingCopyIsCountedAndListed)
{
    // A folder that is not empty stands where a.txt should go, so the file cannot take its place.
    scriviFile(prog() / "a.txt/occupied", "a folder where the file goes");
    Installazione ins(parametri("A", true));
    ASSERT_TRUE(ins.Prepara());
    for (auto& d : ins.Domande())
        d.Risposta = true;
    ins.Completa({});
    EXPECT_FALSE(ins.Riuscita());
    const std::string e = errori(ins);
    // missing.txt fails in this run too, so Riuscita() alone would prove nothing about a.txt. The
    // message does.
    EXPECT_NE(e.find("Cannot copy a.txt"), std::string::npos) << e;
    EXPECT_EQ(leggiFile(prog() / "b.txt"), "b-new");  // the others still go
}

TEST_F(CopiaTest, FoldersAreMadeOrTheInstallationStops)
{
    auto p = parametri("D");
    // None of these levels exists yet, and the path ends with a slash. Prepara has to create the
    // whole chain before the data folder below it.
    p.DirProg = dir_.path() / "inst/one/two/three/";
    p.DirDati = dir_.path() / "inst/one/two/three/Data";
    Installazione ins(p);
    ASSERT_TRUE(ins.Prepara());
    EXPECT_TRUE(fs::is_directory(dir_.path() / "inst/one/two/three/Data"));

    // The data folder is made one level deep, as the list expects its parent.
    auto q = parametri("D");
    q.DirDati = dir_.path() / "nowhere/deep/Data";
    Installazione no(q);
    EXPECT_FALSE(no.Prepara());
    ASSERT_EQ(no.Errori().size(), 1u);
    // Completa after a failed Prepara must write no settings and must not turn the result into a
    // success.
    no.Completa({});
    EXPECT_FALSE(no.Riuscita());
    EXPECT_FALSE(fs::exists(prog() / "VELKOR.INI"));
}

// The update must reproduce the first tree exactly. These entries have no question code, so a
// leftover .OLD file would show up as a difference.
TEST_F(CopiaTest, NewThenUpdateGiveTheSameTreeWithExecutableModes)
{
    lista("[GENERAL]\nDir#=2\nDir1=P,src1\\,%1\\,Programs,,\nDir2=T,src2\\,%2\\sub\\,Data,,\n"
          "[P]\nMax#=2\nFile1=a.txt,Velkor_A,,A,\nFile2=b.txt,notes\\b.txt,,,\n"
          "[T]\nMax#=1\nFile1=d.txt,d.txt,,,\n");
    // With the source at 0600, the 0755 expected below cannot come from copying its mode.
    fs::permissions(velkor() / "src1/a.txt", fs::perms(0600));
    {
        Installazione ins(parametri("A"));
        ASSERT_TRUE(ins.Prepara());
        ins.Completa({});
        EXPECT_TRUE(ins.Riuscita()) << errori(ins);
    }
    const auto nuovo = albero();
    {
        Installazione ins(parametri("A", true));
        ASSERT_TRUE(ins.Prepara());
        ins.Completa({});
        EXPECT_TRUE(ins.Riuscita()) << errori(ins);
    }
    EXPECT_EQ(albero(), nuovo);
    EXPECT_EQ(nuovo.size(), 3u);
    // albero() compares names and contents, not modes, so these are checked apart, after the
    // update has replaced the files.
    EXPECT_EQ(fs::status(prog() / "Velkor_A").permissions() & fs::perms::all, fs::perms(0755));
    EXPECT_EQ(fs::status(prog() / "notes/b.txt").permissions() & fs::perms::all, fs::perms(0644));
}

// The existing file spells its section GENERAL. The chosen language must replace Language there, 0
// becoming 1, and leave LastTool alone.
TEST_F(CopiaTest, LanguagePresetIsReadUnderGeneralInAnyCase)
{
    scriviFile(prog() / "VELKOR.INI", "[GENERAL]\r\nLastTool=3\r\nLanguage=0\r\n");
    Installazione ins(parametri("D"));
    ASSERT_TRUE(ins.Prepara());
    ins.Completa({});
    ASSERT_TRUE(ins.Riuscita()) << errori(ins);
    IniFile ini;
    ASSERT_TRUE(ini.load(prog() / "VELKOR.INI"));
    EXPECT_EQ(ini.readInt("GENERAL", "Language", -1), 1);
    EXPECT_EQ(ini.readInt("GENERAL", "LastTool", -1), 3);
    // A case-sensitive lookup would add a second section, General, beside this one.
    EXPECT_EQ(ini.sections(), (std::vector<std::string>{"GENERAL"}));  // nothing else written
}

// The language decides the encoding of the new file: number 10, RUS, gives UTF-16LE, while 1 and 0
// give Ansi. DirData is written when the data folder is not the default one.
TEST_F(CopiaTest, SettingsFileOfANewInstallation)
{
    struct Caso {
        int lingua;
        std::string dati;  // empty: <program>/Data
        platform::TextEncoding codifica;
        bool dirData;
    };
    for (const Caso& c : {Caso{1, "", platform::TextEncoding::Ansi, false},
                          Caso{10, "", platform::TextEncoding::Utf16LE, false},
                          Caso{0, "elsewhere", platform::TextEncoding::Ansi, true}}) {
        SCOPED_TRACE(c.lingua);
        // Removes the previous case's VELKOR.INI. Otherwise the next case would update a file that
        // already has an encoding.
        fs::remove_all(dir_.path() / "inst");
        auto p = parametri("D");
        p.Lingua = c.lingua;
        if (!c.dati.empty()) {
            p.DirDati = dir_.path() / "inst" / c.dati;
            // inst was just removed, so the parent of this data folder has to be made again as
            // well.
            fs::create_directories(p.DirDati);
        }
        Installazione ins(p);
        ASSERT_TRUE(ins.Prepara());
        ins.Completa({});
        IniFile ini;
        ASSERT_TRUE(ini.load(prog() / "VELKOR.INI"));
        EXPECT_EQ(ini.encoding(), c.codifica);
        EXPECT_EQ(ini.readInt("General", "Language", -1), c.lingua);
        EXPECT_EQ(ini.valueExists("Dir", "DirData"), c.dirData);
    }
}

// Builds a small process folder in the layout of Linux /proc, with comm and stat files for each
// process id.
TEST_F(CopiaTest, SettingsAreNotWrittenWhileAnEditionRuns)
{
    const fs::path proc = dir_.path() / "proc";
    auto processo = [&](int pid, std::string_view comm) {
        scriviFile(proc / std::to_string(pid) / "comm", std::string(comm) + "\n");
        scriviFile(proc / std::to_string(pid) / "stat", std::to_string(pid) + " (" + std::string(comm) + ") S 1\n");
    };
    processo(40, "VelkorInst");  // the installer itself does not count
    EXPECT_FALSE(EdizioneInEsecuzione(proc));
    processo(41, "Velkor_B");
    EXPECT_TRUE(EdizioneInEsecuzione(proc));

    // Velkor_B is running while edition D is installed: an edition other than the chosen one also
    // blocks the settings file.
    Installazione ins(parametri("D"));
    ASSERT_TRUE(ins.Prepara());
    ins.Completa({});
    EXPECT_FALSE(ins.Riuscita());
    EXPECT_FALSE(fs::exists(prog() / "VELKOR.INI"));
    EXPECT_NE(errori(ins).find("the terminal is running"), std::string::npos);
}

} // namespace
} // namespace velkor::inst
