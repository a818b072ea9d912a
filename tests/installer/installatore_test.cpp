// labels: installer
// The installer as its program builds it, driven off-screen from the
// language page to the last page against a setup folder in a temporary
// directory; the result read back by the terminal's own loaders.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <unistd.h>

#include <cstdlib>

#include "app/support/qt_app.h"
#include "core/avvio.h"
#include "core/impostazioni.h"
#include "core/ini_file.h"
#include "core/program_state.h"
#include "installer/qt/finestre_inst.h"
#include "platform/process.h"
#include "support/setup_finto.h"

namespace velkor::inst {
namespace {

namespace fs = std::filesystem;

// Drives the real installer windows by mouse clicks, against a made-up setup folder and a home
// folder below it. SetUp points the environment there before crea() builds the options from it, so
// the proposed folders and launchers fall inside the test's own tree. A test then clicks from page
// to page, waits in finita() while the installation runs, and checks both the page texts and the
// files left behind. The last tests leave the windows aside and check process names and the
// refusal to run as root.
class InstallatoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The user's folders, as the program takes them from its environment.
        casa_ = setup_.radice() / "home";
        fs::create_directories(casa_);
        // The final 1 replaces a value already in the environment; with 0 the user's real home
        // would stay in force.
        setenv("HOME", casa_.c_str(), 1);
        setenv("XDG_DATA_HOME", (casa_ / ".local/share").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (casa_ / ".config").c_str(), 1);
    }
    void TearDown() override
    {
        for (const char* v : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
            unsetenv(v);
    }

    std::unique_ptr<FinInstallatore> crea()
    {
        auto o = OpzioniDaAmbiente(setup_.programma(), {});
        // Editions of other tests may run on this machine: the running
        // editions are looked for in an empty process table.
        o.CartellaProc = setup_.radice() / "proc";
        auto fin = CreaInstallatore(std::move(o));
        // CreaInstallatore gives a null pointer when the installer cannot start, and the last
        // window test expects exactly that from crea().
        if (fin)
            fin->show();
        return fin;
    }

    static void clic(QWidget* w)
    {
        // A simulated click on a disabled widget has no effect and reports nothing, so the state
        // is checked first. A failed check leaves only clic(), and the test carries on.
        ASSERT_TRUE(w->isVisible()) << w->objectName().toStdString();
        ASSERT_TRUE(w->isEnabled()) << w->objectName().toStdString();
        // The click lands near the left edge, on the mark of a check box or radio button or the
        // start of a link's text; the middle of a wide widget may lie beyond the part that reacts.
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(8, w->height() / 2));
    }

    static bool finita(FinInstallatore& fin)
    {
        // Ends in two cases, the installation finished or the overwrite page asking its questions,
        // so a caller that cares must check which page is shown. The wait keeps handling window
        // events and gives up after 60 s.
        return QTest::qWaitFor([&] { return fin.FinInstallazione->Finita() || fin.PaginaCorrente() == fin.FinSovrascrivi; },
                               60000);
    }

    // The proposed program folder follows XDG_DATA_HOME as set in SetUp.
    fs::path dirProg() const { return casa_ / ".local/share" / kCartellaBase / "VELKOR"; }

    test::SetupFinto setup_;
    fs::path casa_;
};

TEST_F(InstallatoreTest, FromTheLanguagePageToTheLastPageAndReadByTheTerminal)
{
    auto fin = crea();
    ASSERT_TRUE(fin);
    TFinMain& m = *fin->FinMain;
    ASSERT_EQ(m.CB_Prog.size(), 7u);

    // No edition ticked: the install link does nothing.
    clic(m.LB_Installa);
    EXPECT_EQ(fin->PaginaCorrente(), &m);

    clic(m.ImgLangENG);
    // The flag of the chosen language is drawn larger than the other one, and the texts change at
    // once on the page already open.
    EXPECT_EQ(m.ImgLangENG->size(), QSize(52, 40));
    EXPECT_EQ(m.ImgLangITA->size(), QSize(48, 36));
    EXPECT_EQ(m.CB_Prog[1]->text(), "AB Curved");
    EXPECT_EQ(m.CB_Prog[3]->text(), "Free");
    EXPECT_EQ(m.LB_Installa->text(), QString::fromUtf8("\u2022 Install the program"));

    clic(m.CB_Prog[1]);  // B
    clic(m.CB_Prog[3]);  // D
    // The hand cursor shows that the link has become active, now that editions are ticked.
    EXPECT_EQ(m.LB_Installa->cursor().shape(), Qt::PointingHandCursor);
    clic(m.LB_Installa);

    TFinLicenza& l = *fin->FinLicenza;
    ASSERT_EQ(fin->PaginaCorrente(), &l);
    EXPECT_EQ(l.LB_Titolo->text(), "Licence agreement");
    EXPECT_TRUE(l.MemoLicenza->toPlainText().startsWith("LICENCE AGREEMENT"));
    // The licence page lets the operator go on only after accepting.
    EXPECT_FALSE(l.Btn_Avanti->isEnabled());
    clic(l.RB_Accetto);
    clic(l.Btn_Avanti);

    TFinDestinazione& d = *fin->FinDestinazione;
    ASSERT_EQ(fin->PaginaCorrente(), &d);
    EXPECT_FALSE(d.RB_Aggiorna->isVisible());  // nothing installed yet
    EXPECT_EQ(d.TE_DirProg->text().toStdString(), dirProg().string());
    EXPECT_EQ(d.TE_DirDati->text().toStdString(), (dirProg() / "Data").string());
    clic(d.Btn_Avanti);

    TFinInstallazione& i = *fin->FinInstallazione;
    ASSERT_EQ(fin->PaginaCorrente(), &i);
    ASSERT_TRUE(finita(*fin));
    // Checked again because finita() also returns true on the overwrite page, which a first
    // installation must not reach.
    ASSERT_EQ(fin->PaginaCorrente(), &i);
    EXPECT_TRUE(i.LB_Completata->isVisible());
    EXPECT_EQ(i.LB_Completata->text(), "Installation complete!") << i.MemoErrori->toPlainText().toStdString();
    EXPECT_EQ(i.LB_Percentuale->text(), "100 %");
    EXPECT_FALSE(i.MemoErrori->isVisible());

    // Installed: the chosen editions, runnable, their data, their launchers.
    EXPECT_EQ(fs::status(dirProg() / "Velkor_B").permissions() & fs::perms::all, fs::perms(0755));
    EXPECT_TRUE(fs::exists(dirProg() / "Velkor_D"));
    // Edition A was not ticked, so its program must not be copied.
    EXPECT_FALSE(fs::exists(dirProg() / "Velkor_A"));
    EXPECT_TRUE(fs::exists(casa_ / "Desktop/AB Curved.desktop"));
    EXPECT_TRUE(fs::exists(casa_ / ".local/share/applications/Free/Free.desktop"));

    // The terminal's start-up reads the language and finds its folders.
    ProgramState stato;
    // Set before the calls below, which take the path of the settings file from it.
    stato.Directory = dirProg();
    IniFile ini;
    ASSERT_TRUE(ini.load(stato.fileImpostazioni()));
    leggiCartelle(ini, stato);
    Impostazioni impostazioni(stato.fileImpostazioni());
    VKCaricaImpostazioni(impostazioni, stato, {});
    // 1 is English, from the flag clicked on the first page; the update test finds 0 for Italian.
    EXPECT_EQ(impostazioni.Lingua.load(), 1);
    EXPECT_EQ(stato.DirLavori, dirProg() / "Data/");
    EXPECT_TRUE(fs::exists(stato.DirLavDemo / "Demo_field.VKW"));
    EXPECT_TRUE(fs::exists(stato.DirPictures / "VELKOR_B.png"));
    EXPECT_TRUE(fs::exists(dirProg() / "Sound/Click.Wav"));  // where the edition looks for its sounds

    clic(i.Btn_Fine);
    EXPECT_FALSE(fin->isVisible());
}

TEST_F(InstallatoreTest, UpdateAsksBeforeReplacingAndKeepsBackups)
{
    // The first pass installs into an empty home and the second finds that copy, so the same
    // clicks lead to an update. The order matters: the second pass needs the files of the first.
    for (const bool aggiorna : {false, true}) {
        SCOPED_TRACE(aggiorna);
        auto fin = crea();
        ASSERT_TRUE(fin);
        clic(fin->FinMain->CB_Prog[0]);  // A, Italian
        clic(fin->FinMain->LB_Installa);
        clic(fin->FinLicenza->RB_Accetto);
        clic(fin->FinLicenza->Btn_Avanti);
        TFinDestinazione& d = *fin->FinDestinazione;
        EXPECT_EQ(d.RB_Aggiorna->isVisible(), aggiorna);
        EXPECT_EQ(d.RB_Aggiorna->isChecked(), aggiorna);
        EXPECT_EQ(d.TE_DirProg->text().toStdString(), dirProg().string());
        if (aggiorna) {
            // The installed demo gets a text of its own, so that the checks at the end can tell
            // the kept backup from the file copied over it.
            test::scriviFile(dirProg() / "Data/Demo/Demo_field.VKW", "the operator's demo");
            // The program folder of an update is that of the copy, so browsing for another one is
            // off.
            EXPECT_FALSE(d.Btn_SfogliaDirProg->isEnabled());
        }
        clic(d.Btn_Avanti);
        ASSERT_TRUE(finita(*fin));
        if (aggiorna) {
            TFinSovrascrivi& s = *fin->FinSovrascrivi;
            ASSERT_EQ(fin->PaginaCorrente(), &s);
            ASSERT_EQ(s.LV_Domande->count(), 2);  // the two demo files, unticked by default
            EXPECT_EQ(s.LV_Domande->item(0)->text(), "Sovrascrivi il lavoro dimostrativo (Demo_field.VKD)");
            EXPECT_EQ(s.LV_Domande->item(0)->checkState(), Qt::Unchecked);
            // Goes through the three links in turn: all ticked, all cleared, back to the default,
            // which is unticked. The last click ticks everything again, so both demo files are
            // replaced.
            clic(s.LB_SelTutto);
            EXPECT_EQ(s.LV_Domande->item(1)->checkState(), Qt::Checked);
            clic(s.LB_DeSelTutto);
            clic(s.LB_SelDefault);
            EXPECT_EQ(s.LV_Domande->item(1)->checkState(), Qt::Unchecked);
            clic(s.LB_SelTutto);
            clic(s.Btn_Avanti);
            // The second wait covers the copying that follows the answers; the page must have
            // moved on by now, or finita() would return at once.
            ASSERT_TRUE(finita(*fin));
        }
        TFinInstallazione& i = *fin->FinInstallazione;
        EXPECT_EQ(i.LB_Completata->text(), "Installazione completata!") << i.MemoErrori->toPlainText().toStdString();
    }
    // The replaced file is kept under its full name with .OLD added, and the new one equals the
    // file in the setup folder.
    EXPECT_EQ(test::leggiFile(dirProg() / "Data/Demo/Demo_field.VKW.OLD"), "the operator's demo");
    EXPECT_EQ(test::leggiFile(dirProg() / "Data/Demo/Demo_field.VKW"),
              test::leggiFile(setup_.velkor() / "Demo/Demo_field.VKW"));
    IniFile ini;
    ASSERT_TRUE(ini.load(dirProg() / "VELKOR.INI"));
    EXPECT_EQ(ini.readInt("GENERAL", "Language", -1), 0);
}

TEST_F(InstallatoreTest, FailuresAreListedAndNeverCalledComplete)
{
    // A listed source missing from the medium.
    fs::remove(setup_.velkor() / "Sound/Click.Wav");
    auto fin = crea();
    ASSERT_TRUE(fin);
    clic(fin->FinMain->CB_Prog[2]);
    clic(fin->FinMain->LB_Installa);
    clic(fin->FinLicenza->RB_Accetto);
    clic(fin->FinLicenza->Btn_Avanti);
    clic(fin->FinDestinazione->Btn_Avanti);
    ASSERT_TRUE(finita(*fin));
    TFinInstallazione& i = *fin->FinInstallazione;
    EXPECT_TRUE(i.LB_Completata->isVisible());
    EXPECT_EQ(i.LB_Completata->text(), "The installation did not complete: 1 failure(s).");
    EXPECT_TRUE(i.MemoErrori->isVisible());
    // The message names the file, so the operator can see what is lacking.
    EXPECT_TRUE(i.MemoErrori->toPlainText().contains("File Click.Wav not found"));
    EXPECT_EQ(i.LB_Percentuale->text(), "100 %");  // went through, all but the one file
    EXPECT_TRUE(i.Btn_Fine->isEnabled());
}

// Records the elevated starts; runs nothing.
class ElevazioneFinta final : public Elevazione {
public:
    platform::ProcessResult esegui(const fs::path& programma, const std::vector<std::string>&,
                                   std::chrono::milliseconds) override
    {
        programmi.push_back(programma.filename().string());
        platform::ProcessResult r;
        r.started = true;
        // The name was added just above, so the size is 2 during the second call. The installer
        // reports exit code 126 as refused.
        r.exitCode = programmi.size() == 2 ? 126 : 0;  // the second elevation is refused
        return r;
    }
    std::vector<std::string> programmi;
};

TEST_F(InstallatoreTest, SupportToolsLinkRunsTheStepsOffTheWindowThread)
{
    // Built here instead of through crea(), because the fake must be in the options before they
    // are moved into the installer.
    auto o = OpzioniDaAmbiente(setup_.programma(), {});
    auto elevazione = std::make_shared<ElevazioneFinta>();
    o.Elevatore = elevazione;
    o.Supporto.AptGet = "/bin/true";  // present; the fake never runs them
    o.Supporto.Usermod = "/bin/echo";
    auto fin = CreaInstallatore(std::move(o));
    ASSERT_TRUE(fin);
    fin->show();
    clic(fin->FinMain->LB_Librerie);
    // The steps run while this loop keeps the window alive; the outcome text marks their end, and
    // programmi is read only after that.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fin->FinMain->LB_EsitoLibrerie->text().isEmpty(); }, 60000));
    const QString esito = fin->FinMain->LB_EsitoLibrerie->text();
    // A refusal does not stop the sequence: the second step is refused and the third still gets
    // its line. That one is skipped for want of a wheel, so only two elevated starts are recorded.
    EXPECT_TRUE(esito.startsWith("apt: done\ngroups: refused")) << esito.toStdString();
    EXPECT_TRUE(esito.contains("venv: skipped (no ble_serial wheel")) << esito.toStdString();
    EXPECT_EQ(elevazione->programmi, (std::vector<std::string>{"true", "echo"}));
    EXPECT_TRUE(fin->FinMain->LB_Librerie->isEnabled());
}

TEST_F(InstallatoreTest, BrowsingIntoAnInstalledCopyUpdatesIt)
{
    const fs::path copia = setup_.radice() / "media/velkor";
    // The file has CRLF line ends and an upper-case section name, and the folder must still be
    // read as plain Archive.
    test::scriviFile(copia / "VELKOR.INI", "[DIR]\r\nDirData=Archive\r\n");
    test::scriviFile(copia / "Velkor_G", "");
    auto o = OpzioniDaAmbiente(setup_.programma(), {});
    o.CartellaProc = setup_.radice() / "proc";
    std::vector<QString> partenze;
    // Takes the place of the folder dialog: it notes where the dialog would open and answers with
    // the copy.
    o.ScegliCartella = [&](QWidget*, const QString& da) {
        partenze.push_back(da);
        return QString::fromStdString(copia.string());
    };
    auto fin = CreaInstallatore(std::move(o));
    ASSERT_TRUE(fin);
    fin->show();
    clic(fin->FinMain->CB_Prog[5]);
    clic(fin->FinMain->LB_Installa);
    clic(fin->FinLicenza->RB_Accetto);
    clic(fin->FinLicenza->Btn_Avanti);
    TFinDestinazione& d = *fin->FinDestinazione;
    clic(d.Btn_SfogliaDirProg);
    ASSERT_EQ(partenze.size(), 1u);
    // Browsing starts from the folder proposed so far.
    EXPECT_EQ(partenze[0].toStdString(), dirProg().string());
    EXPECT_EQ(d.TE_DirProg->text().toStdString(), copia.string());
    EXPECT_EQ(d.TE_DirDati->text().toStdString(), (copia / "Archive").string());
    clic(d.Btn_Avanti);
    ASSERT_TRUE(finita(*fin));
    EXPECT_TRUE(fin->Stato.Aggiornamento);
    EXPECT_EQ(fin->FinInstallazione->LB_Completata->text(), "Installazione completata!");
    EXPECT_TRUE(fs::exists(copia / "Velkor_G"));
    // Archive is relative to the program folder, so the demo data goes below the copy and not into
    // Data.
    EXPECT_TRUE(fs::exists(copia / "Archive/Demo/Demo_field.VKW"));
    IniFile ini;
    ASSERT_TRUE(ini.load(copia / "VELKOR.INI"));
    // The data folder the copy already names is kept as it stands.
    EXPECT_EQ(ini.readString("Dir", "DirData", ""), "Archive");
}

TEST_F(InstallatoreTest, BackButtonsReturnDownTheChain)
{
    auto fin = crea();
    ASSERT_TRUE(fin);
    clic(fin->FinMain->CB_Prog[0]);
    clic(fin->FinMain->LB_Installa);
    ASSERT_EQ(fin->PaginaCorrente(), fin->FinLicenza);
    clic(fin->FinLicenza->Btn_Annulla);
    ASSERT_EQ(fin->PaginaCorrente(), fin->FinMain);
    // The tick from before is still set, so the link works again without choosing an edition.
    clic(fin->FinMain->LB_Installa);
    clic(fin->FinLicenza->RB_Accetto);
    clic(fin->FinLicenza->Btn_Avanti);
    ASSERT_EQ(fin->PaginaCorrente(), fin->FinDestinazione);
    clic(fin->FinDestinazione->Btn_Indietro);
    EXPECT_EQ(fin->PaginaCorrente(), fin->FinLicenza);
    EXPECT_FALSE(fs::exists(dirProg()));  // nothing installed on the way
}

TEST_F(InstallatoreTest, EndsAtOnceWithoutTextsOrList)
{
    fs::rename(setup_.velkor() / "List.lst", setup_.velkor() / "List.old");
    EXPECT_FALSE(crea());
    // The list is put back first, so the second refusal comes from the empty text table alone.
    fs::rename(setup_.velkor() / "List.old", setup_.velkor() / "List.lst");
    test::scriviFile(setup_.setup() / "Inst.lan", "<table></table>\n");
    EXPECT_FALSE(crea());
}

TEST(IstanzaUnica, AnEditionDoesNotTakeTheInstallerForARunningTerminal)
{
    test::CartellaProva proc;
    // Writes the two files per process that Linux keeps under /proc, with the name in brackets in
    // stat.
    auto processo = [&](int pid, std::string_view comm) {
        test::scriviFile(proc.path() / std::to_string(pid) / "comm", std::string(comm) + "\n");
        test::scriviFile(proc.path() / std::to_string(pid) / "stat",
                         std::to_string(pid) + " (" + std::string(comm) + ") S 1\n");
    };
    // Both names contain Velkor but lack the underscore of the edition names. The second is
    // exactly 15 characters long, the most Linux keeps.
    processo(10, "VelkorInst");
    processo(11, "AggiornaVelkorA");
    processo(20, "Velkor_C");  // the edition asking
    int id = -1;
    // A single match is the asking edition itself, so the answer is false although id is filled
    // with 20. Only a second edition, 21 below, makes it true.
    EXPECT_FALSE(FindProcess(kNomeProcessoEdizioni, id, proc.path()));
    EXPECT_EQ(id, 20);
    processo(21, "Velkor_A");
    EXPECT_TRUE(FindProcess(kNomeProcessoEdizioni, id, proc.path()));

#ifdef VELKOR_INST_PROGRAM
    // The built program's process name (at most 15 characters) is not an
    // edition's.
    const std::string nome = fs::path(VELKOR_INST_PROGRAM).filename().string().substr(0, 15);
    EXPECT_EQ(nome, "VelkorInst");
#endif
}

#ifdef VELKOR_INST_PROGRAM
TEST(ProgrammaInstallatore, RefusesToRunAsRoot)
{
    // Without root rights the refusal cannot be provoked, so the test is skipped instead of
    // passing without a check.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only as root";
    const auto r = platform::runProcess(VELKOR_INST_PROGRAM, {}, std::chrono::seconds(60));
    ASSERT_TRUE(r.started) << r.error;
    // The exit code and the message are both checked, since a start that fails for another reason
    // could also give 1.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.error.find("not as root"), std::string::npos) << r.error;
}
#endif

} // namespace
} // namespace velkor::inst
