// Job names, creating a job from the new-job choices and resuming the last
// job: the name check as one table, what creation does to the open job, the
// mode entry by mode and phase, and the "File not found" question.

#include "jobs/crea_lavoro.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <unistd.h>
#include <string>
#include <vector>

#include "core/attrezzo.h"
#include "core/bottoni.h"
#include "core/gnss_state.h"
#include "core/impostazioni.h"
#include "core/ini_file.h"
#include "core/lavoro.h"
#include "core/lavoro_corrente.h"
#include "core/program_state.h"
#include "core/stato_shell.h"
#include "core/view_porta.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;

// Each call gives a new, empty folder under the system's temporary folder. The process id in the
// name keeps test programs running side by side apart, and the counter does the same for calls
// within one program. The caller has to remove the folder.
fs::path cartellaTemporanea()
{
    static std::atomic<int> n{0};
    const fs::path d = fs::temp_directory_path() /
                       ("velkor_crea_lavoro_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
    // Process ids come round again, so a run that ended early may have left a folder of the same
    // name. Its files would make the "already exist" checks fail.
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

// Makes a small job file for its presence alone: the resume tests put their own loader in place,
// which never opens it. The parent folder must exist, since ofstream does not create one.
void tocca(const fs::path& f)
{
    std::ofstream(f) << "[END]\r\n";
}

// ---------------------------------------------------------------------------
// The name check

struct CasoNome {
    std::string nome;
    // Whether a job file of the same name is a reason to refuse; the last row has JOB1 on disk and
    // still passes with this off.
    bool checkIfExist;
    // The whole message, compared to the letter; empty means that the name is accepted.
    std::string atteso;
};

// One call can break several rules, but only the first is reported. The rows fix that order: blank
// name, listed characters, characters Windows refuses, and last the file already there.
TEST(WorkNewCheck, EveryRuleInItsOrder)
{
    const fs::path dir = cartellaTemporanea();
    const fs::path lavori = dir / "Data";
    fs::create_directories(lavori);
    // The only job on disk. The three JOB1 rows depend on it, one of them in lower case.
    tocca(lavori / "JOB1.VKW");

    // A control character is spelled as \x09 or \x7F where it is named, yet stays raw in the
    // quoted name. The literal "A\x7F" "B" is split because B is a hex digit and would otherwise
    // become part of the escape.
    const std::vector<CasoNome> casi = {
        {"", false, "Invalid job name: it is empty"},
        {" \t ", false, "Invalid job name: it is empty"},
        {"  field 3 ", true, ""},
        {"A/B", false, "Invalid character: \"/\" in \"A/B\""},
        {"A.B", false, "Invalid character: \".\" in \"A.B\""},
        // Both a comma and a full stop: the full stop comes first in the list.
        {"A,B.C", false, "Invalid character: \".\" in \"A,B.C\""},
        {"A\\B", false, "Invalid character: \"\\\" in \"A\\B\""},
        {"..", false, "Invalid character: \".\" in \"..\""},
        {"C:job", false, "Invalid character: \":\" in \"C:job\""},
        {"A\u00A7B", false, "Invalid character: \"\u00A7\" in \"A\u00A7B\""},
        {"10\u00B0", false, "Invalid character: \"\u00B0\" in \"10\u00B0\""},
        {"\u00A3 5", false, "Invalid character: \"\u00A3\" in \"\u00A3 5\""},
        {"a(b)", false, "Invalid character: \"(\" in \"a(b)\""},
        {"a)b", false, "Invalid character: \")\" in \"a)b\""},
        // Names Windows cannot store, refused too.
        {"A*B", false, "Invalid character: \"*\" in \"A*B\""},
        {"A?B", false, "Invalid character: \"?\" in \"A?B\""},
        {"say \"hi\"", false, "Invalid character: \"\"\" in \"say \"hi\"\""},
        {"A\tB", false, "Invalid character: \"\\x09\" in \"A\tB\""},
        {"A\x7F" "B", false, "Invalid character: \"\\x7F\" in \"A\x7F" "B\""},
        // A listed character wins over a Windows one, wherever it stands.
        {"*A+", false, "Invalid character: \"+\" in \"*A+\""},
        // Spaces and other letters are fine.
        {"NEW FIELD_2 \u00C0", true, ""},
        // An existing job file, in any case of the name.
        {"JOB1", true, "Job JOB1 already exist!"},
        {"job1", true, "Job job1 already exist!"},
        {"JOB1", false, ""},
    };
    for (const CasoNome& c : casi)
        EXPECT_EQ(WorkNewCheck(c.nome, c.checkIfExist, lavori), c.atteso) << "name [" << c.nome << "]";
    fs::remove_all(dir);
}

// Runs over the list the check itself uses, so a character added there is tested without a change
// here. Entries are strings, not chars: one that takes two bytes in UTF-8 has to be named whole.
TEST(WorkNewCheck, EachListedCharacterIsNamed)
{
    const fs::path dir = cartellaTemporanea();
    for (std::string_view c : kCaratteriVietatiLavoro) {
        const std::string nome = "X" + std::string(c) + "Y";
        EXPECT_EQ(WorkNewCheck(nome, false, dir), "Invalid character: \"" + std::string(c) + "\" in \"" + nome + "\"");
    }
    fs::remove_all(dir);
}

// The check does more than look: asking about a name also creates the jobs folder when it is
// missing. Only a blank path, or one where no folder can be made, gives "Job dir not found".
TEST(WorkNewCheck, TheJobsFolder)
{
    const fs::path dir = cartellaTemporanea();
    // Blank: no folder.
    EXPECT_EQ(WorkNewCheck("A", false, ""), "Job dir not found");
    EXPECT_FALSE(WorkDirOK(""));
    EXPECT_FALSE(WorkDirOK("   "));
    // Missing: made with its parents.
    const fs::path nuova = dir / "a" / "b" / "Data";
    // Three levels are missing here. The folder has just been made and is empty, so the search for
    // an existing job finds nothing and the name passes.
    EXPECT_EQ(WorkNewCheck("A", true, nuova), "");
    EXPECT_TRUE(fs::is_directory(nuova));
    // A file in its place cannot be a folder.
    const fs::path file = dir / "file";
    tocca(file);
    EXPECT_FALSE(WorkDirOK(file));
    EXPECT_EQ(WorkNewCheck("A", false, file), "Job dir not found");
    // A bad name is reported before the folder.
    EXPECT_EQ(WorkNewCheck("A/B", false, ""), "Invalid character: \"/\" in \"A/B\"");
    fs::remove_all(dir);
}

// ---------------------------------------------------------------------------
// The mode entry table

TEST(ModalitaLavoro, StartAndResumeRoutinesByModeAndPhase)
{
    using F = FamigliaModalita;
    using R = RoutineModalita;
    using C = ChiamataModalita;
    // Starting gives a call for each mode tried here, with the last member false throughout. Modes
    // 0 and 5 go the same way as 1, and 8 the same way as 6.
    EXPECT_EQ(AvvioModalita(1), (C{F::PtAB, R::InitFase0, false}));
    EXPECT_EQ(AvvioModalita(0), (C{F::PtAB, R::InitFase0, false}));
    EXPECT_EQ(AvvioModalita(5), (C{F::PtAB, R::InitFase0, false}));
    EXPECT_EQ(AvvioModalita(2), (C{F::CurvAB, R::InitFase0, false}));
    // Modes 3 and 4 start from InitPrepara, where the others go straight to InitFase0.
    EXPECT_EQ(AvvioModalita(3), (C{F::DrittoCont, R::InitPrepara, false}));
    EXPECT_EQ(AvvioModalita(4), (C{F::FreeCont, R::InitPrepara, false}));
    EXPECT_EQ(AvvioModalita(6), (C{F::PiantaPali, R::InitFase0, false}));
    EXPECT_EQ(AvvioModalita(8), (C{F::PiantaPali, R::InitFase0, false}));
    EXPECT_EQ(AvvioModalita(7), (C{F::Autocad, R::InitFase0, false}));

    // Pairs a mode with the family its calls must name. Mode 9 has no family of its own and falls
    // to PtAB.
    struct Riga {
        int modalita;
        F famiglia;
    };
    // The rows of the straight, curved, pile and DXF modes are alike.
    for (const Riga r : {Riga{1, F::PtAB}, Riga{0, F::PtAB}, Riga{5, F::PtAB}, Riga{9, F::PtAB}, Riga{2, F::CurvAB},
                         Riga{6, F::PiantaPali}, Riga{8, F::PiantaPali}, Riga{7, F::Autocad}}) {
        // The same six checks run for eight modes, so a failure needs the mode number to be traced
        // back to its row.
        SCOPED_TRACE(r.modalita);
        // Phases -1 and 4 lie just outside the range 0 to 3 that has routines. No value means that
        // nothing is to be called, which is not an error for the resume.
        EXPECT_EQ(RipresaModalita(r.modalita, -1), std::nullopt);
        EXPECT_EQ(RipresaModalita(r.modalita, 0), (C{r.famiglia, R::InitFase0, false}));
        // Phases 1 and 2 are the ones that set the last member to true in these families; in mode
        // 4 it is phase 0.
        EXPECT_EQ(RipresaModalita(r.modalita, 1), (C{r.famiglia, R::IniziaAB, true}));
        EXPECT_EQ(RipresaModalita(r.modalita, 2), (C{r.famiglia, R::CompletaAB, true}));
        EXPECT_EQ(RipresaModalita(r.modalita, 3), (C{r.famiglia, R::TerminaLavoro, false}));
        EXPECT_EQ(RipresaModalita(r.modalita, 4), std::nullopt);
    }
    // Mode 3 can be started but has no routine to resume, whatever the phase from -1 to 4.
    for (int fase = -1; fase <= 4; ++fase)
        EXPECT_EQ(RipresaModalita(3, fase), std::nullopt) << fase;
    // Mode 4 is shifted by one against the others: it already has a call at phase -1, ends its job
    // at 2 instead of 3, and has nothing left at 3.
    EXPECT_EQ(RipresaModalita(4, -1), (C{F::FreeCont, R::InitPrepara, false}));
    EXPECT_EQ(RipresaModalita(4, 0), (C{F::FreeCont, R::InitFase0, true}));
    EXPECT_EQ(RipresaModalita(4, 1), (C{F::FreeCont, R::CreaFile, false}));
    EXPECT_EQ(RipresaModalita(4, 2), (C{F::FreeCont, R::TerminaLavoro, false}));
    EXPECT_EQ(RipresaModalita(4, 3), std::nullopt);
}

// ---------------------------------------------------------------------------
// Creation and resume

class LavoroTest : public ::testing::Test {
protected:
    // Joins real state objects to callbacks that only record. The tests then compare the diary,
    // the sounds and the mode calls to see what happened and in which order.
    void SetUp() override
    {
        dir_ = cartellaTemporanea();
        p_.Directory = dir_;
        // The path is set but the folder is not made. Creation makes it through the name check;
        // tests that need a job file on disk must create it first.
        p_.DirLavori = dir_ / "Data";
        p_.VKBuild = "209";
        p_.VKModalita = 1;
        // The same path that leggiIni opens, so a value found there has really been written to
        // disk.
        settings_.setFile(p_.fileImpostazioni());
        vp_ = std::make_unique<TViewPorta>();
        bar_ = std::make_unique<TVkMainButtons>(*vp_);
        bar_->SetSuonoClick([](int) {});

        auto t0 = std::make_unique<TDatiAttrezzo>();
        t0->Attrezzatura = "Tool zero";
        auto t1 = std::make_unique<TDatiAttrezzo>();
        t1->Attrezzatura = "Tool one";
        std::vector<std::unique_ptr<TDatiAttrezzo>> tutti;
        tutti.push_back(std::move(t0));
        tutti.push_back(std::move(t1));
        // Two tools with different names, row 0 current. A test that picks row 1 can then see both
        // the copied tool and the changed current row.
        attrezzo_.Sostituisci(std::move(tutti), 0);

        // This state is not a member of the fixture, so a name typed in the test before could
        // still be there.
        statoShell().NomeLavoro.set("");
        s_.ViewPorta = vp_.get();
        s_.GraphButton = bar_.get();
        s_.Attrezzo = &attrezzo_;
        s_.Gnss = &gnss_;
        s_.StatoGen = &statoGen_;
        s_.Suona = [this](int c) { suoni_.push_back(c); };
        // A fixed day, so that the start date of a new job can be compared.
        s_.Oggi = [] { return std::string("20261217"); };
        // Writes no file. It notes the name of the job open at the moment of the call, or "-" for
        // none, which shows whether a save came before or after the switch of jobs.
        s_.VKSalvaLavoroCorrente = [this] {
            auto r = lavoro_.Leggi();
            diario_.push_back("salva " + (r ? r->Nome : std::string("-")));
        };
        s_.VKCopiaLavoroSuBuffer = [this] { diario_.push_back("buffer"); };
        s_.FermaDemo = [this] { diario_.push_back("ferma demo"); };
        s_.EntraModalita = [this](TWork& w, const ChiamataModalita& c) {
            chiamate_.push_back(c);
            // The routine sees the job in place, with the drawing paused.
            EXPECT_TRUE(lavoro_.Lock().HeldExclusiveByMe());
            // Compares addresses: the routine must be given the open job itself, not a copy whose
            // changes would be lost.
            EXPECT_EQ(lavoro_.Work().get(), &w);
            diario_.push_back("entra " + w.Nome);
        };
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string leggiIni(const char* sezione, const char* chiave)
    {
        IniFile ini;
        ini.load(p_.fileImpostazioni());
        return ini.readString(sezione, chiave, "<none>");
    }

    // Opens a job directly, as if it had been created before.
    std::shared_ptr<TWork> apri(const std::string& nome, int modalita, int fase)
    {
        // The returned pointer shares ownership with lavoro_. A test that wants to see the job
        // released must keep only a weak_ptr to it.
        auto w = std::make_shared<TWork>();
        w->Nome = nome;
        w->Modalita = modalita;
        w->Fase = fase;
        lavoro_.Sostituisci(w);
        return w;
    }

    fs::path dir_;
    ProgramState p_;
    Impostazioni settings_;
    LavoroCorrente lavoro_;
    std::unique_ptr<TViewPorta> vp_;
    // Built on *vp_, so it stands after vp_: members are destroyed in reverse order and the bar
    // goes first.
    std::unique_ptr<TVkMainButtons> bar_;
    TAttrezzo attrezzo_;
    GnssState gnss_;
    TGeneralStatus statoGen_;
    // Must stay below the three members it is built from, because members are initialised in the
    // order of their declaration.
    ServiziLavoro s_{p_, settings_, lavoro_};
    // Sound codes in the order they were asked for: 300 after a creation, 200 after a refusal that
    // shows a message.
    std::vector<int> suoni_;
    // One line for each recorded callback, in call order; tests compare it whole to fix the
    // sequence.
    std::vector<std::string> diario_;
    std::vector<ChiamataModalita> chiamate_;
};

TEST_F(LavoroTest, CreationFillsTheJobFromTheChoicesAndStartsTheMode)
{
    // Blanks at the ends and small letters on purpose: the job must come out as "FIELD 3", trimmed
    // and in capitals, and LastWork must store that form.
    statoShell().NomeLavoro.set("  field 3 ");
    p_.NAttrezzo_NewJob = 1;
    p_.TipoLav_NewJob.set("Sowing");
    p_.Campo_NewJob.set("North");
    p_.Cliente_NewJob.set("Rossi");
    p_.FileDXFImportato.set("ref.dxf");
    // Two fields are called North. The second has zeros for its centre, so taking the wrong one
    // would show at once; the radius of the first, -120, must become 120.
    s_.Campi = [] {
        return std::vector<TListaFileCampi>{{"South", 1, 2, 3}, {"North", 45.5, 9.25, -120.0}, {"North", 0, 0, 1}};
    };
    // A value other than zero, so that the 0.0 read after the creation proves a reset.
    gnss_.Scrivi([](GnssRecords& r) { r.Strumento.StatoGPS.ContaKM = 1234.0; });
    // An object on the map from before, which the creation has to clear away.
    vp_->VKElGr.AddObjPoint("DXF_POINT", 1, 2, 0, 1, 0, 0, 0);

    ASSERT_TRUE(VKCreaNuovoLavoro(s_, true));

    auto r = lavoro_.Leggi();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Nome, "FIELD 3");
    EXPECT_EQ(r->DataIniz, "20261217");
    EXPECT_EQ(r->Ver_BuildCrea, "209");
    EXPECT_EQ(r->Modalita, 1);
    EXPECT_EQ(r->Ripreso, 0);
    EXPECT_EQ(r->TipoLav, "Sowing");
    EXPECT_EQ(r->Cliente, "Rossi");
    EXPECT_EQ(r->NAttrezzo, 1);
    EXPECT_EQ(r->Campitor.Attrezzatura, "Tool one");
    EXPECT_EQ(r->Campitor.SezPrimaPass, "<ALL>");
    // The first field of that name, its radius made positive.
    EXPECT_DOUBLE_EQ(r->LatCentroCampo, 45.5);
    EXPECT_DOUBLE_EQ(r->LonCentroCampo, 9.25);
    EXPECT_DOUBLE_EQ(r->RaggioCampo, 120.0);
    EXPECT_EQ(r->FileDXFImportato, "ref.dxf");
    // The drawing's name moves into the job and is taken off the choices, so the next new job does
    // not inherit it.
    EXPECT_EQ(p_.FileDXFImportato.get(), "");
    EXPECT_EQ(attrezzo_.Stato()->ListaIndexAttrezzoCorrente, 1);
    EXPECT_EQ(leggiIni("GENERAL", "LastWork"), "FIELD 3");
    EXPECT_EQ(leggiIni("GENERAL", "LastTool"), "1");
    EXPECT_EQ(suoni_, std::vector<int>{300});
    EXPECT_TRUE(vp_->VKElGr.Leggi([](const CElemVK::Liste& l) { return l.LOgg.empty(); }));
    EXPECT_EQ(gnss_.Copia().Strumento.StatoGPS.ContaKM, 0.0);
    // No job was open: no save before; the mode starts, then one save.
    EXPECT_EQ(diario_, (std::vector<std::string>{"ferma demo", "entra FIELD 3", "salva FIELD 3"}));
    EXPECT_EQ(chiamate_, (std::vector<ChiamataModalita>{{FamigliaModalita::PtAB, RoutineModalita::InitFase0, false}}));
}

TEST_F(LavoroTest, TheOpenJobIsSavedFirstAndReleasedAfterwards)
{
    // The pointer returned by apri dies at the end of this statement, which leaves lavoro_ as the
    // only owner of the old job.
    std::weak_ptr<TWork> vecchio = apri("OLD", 1, 2); // in its working phase
    statoShell().NomeLavoro.set("NEW");
    ASSERT_TRUE(VKCreaNuovoLavoro(s_, true));
    // The save must come before the switch, because the callback saves whichever job is open;
    // afterwards it would write NEW and lose OLD. The copy to the buffer comes only for a job in
    // its working phase, here mode 1 at phase 2.
    EXPECT_EQ(diario_, (std::vector<std::string>{"salva OLD", "buffer", "ferma demo", "entra NEW", "salva NEW"}));
    // Nobody holds the old job any more: it is gone, not leaked.
    EXPECT_TRUE(vecchio.expired());

    // Not in its working phase: saved, not buffered.
    diario_.clear();
    // Put in place without a save, so NEW leaves no line in the diary and the first entry belongs
    // to OLD2.
    apri("OLD2", 4, 0);
    statoShell().NomeLavoro.set("NEW2");
    ASSERT_TRUE(VKCreaNuovoLavoro(s_, true));
    EXPECT_EQ(diario_.front(), "salva OLD2");
    EXPECT_EQ(diario_[1], "ferma demo");
}

TEST_F(LavoroTest, AReaderKeepsTheOldJobAliveAcrossTheSwitch)
{
    apri("OLD", 1, 0);
    std::shared_ptr<TWork> tenuto;
    {
        // Work() is read under the lock, and the block ends before the creation starts: the switch
        // needs the lock exclusively and could not get it while this hold lasts. Only the pointer
        // is kept.
        JobReadLock hold(lavoro_.Lock());
        tenuto = lavoro_.Work();
    }
    statoShell().NomeLavoro.set("NEW");
    ASSERT_TRUE(VKCreaNuovoLavoro(s_, false));
    EXPECT_EQ(tenuto->Nome, "OLD");
    // The test is now the last owner, so nothing else has kept the old job.
    EXPECT_EQ(tenuto.use_count(), 1);
}

TEST_F(LavoroTest, ARefusedNameLeavesTheOpenJobSavedAndInPlace)
{
    auto vecchio = apri("OLD", 1, 0);
    statoShell().NomeLavoro.set("A/B");
    EXPECT_FALSE(VKCreaNuovoLavoro(s_, true));
    EXPECT_EQ(lavoro_.Leggi().get(), vecchio.get());
    // The save runs before the name is checked, so a refusal does not undo it. "ferma demo" is
    // missing because the refusal comes earlier than that step.
    EXPECT_EQ(diario_, std::vector<std::string>{"salva OLD"});
    EXPECT_EQ(suoni_, std::vector<int>{200});
    const auto msg = vp_->PrendiFlash();
    ASSERT_TRUE(msg);
    EXPECT_EQ(msg->Testo, "Invalid character: \"/\" in \"A/B\"");
    EXPECT_TRUE(msg->Bottom);
    EXPECT_EQ(msg->Durata, 10);
    EXPECT_EQ(msg->BlinkRate, 0);
    EXPECT_EQ(leggiIni("GENERAL", "LastWork"), "<none>");

    // An existing job of that name with the check on.
    fs::create_directories(p_.DirLavori);
    tocca(p_.DirLavori / "DONE.VKW");
    // Typed in small letters but reported as DONE: creation puts the name in capitals before
    // checking it, while a direct call of WorkNewCheck quotes it as given.
    statoShell().NomeLavoro.set("done");
    suoni_.clear();
    EXPECT_FALSE(VKCreaNuovoLavoro(s_, true));
    EXPECT_EQ(suoni_, std::vector<int>{200});
    EXPECT_EQ(vp_->PrendiFlash()->Testo, "Job DONE already exist!");
    // Without the check (automatic start) the job of that name is made anew.
    EXPECT_TRUE(VKCreaNuovoLavoro(s_, false));
    EXPECT_EQ(lavoro_.Leggi()->Nome, "DONE");

    // An empty name: nothing at all is shown.
    suoni_.clear();
    // WorkNewCheck has a message for a blank name, but creation keeps it back and makes no sound
    // either.
    statoShell().NomeLavoro.set("   ");
    EXPECT_FALSE(VKCreaNuovoLavoro(s_, true));
    EXPECT_TRUE(suoni_.empty());
    EXPECT_FALSE(vp_->PrendiFlash());
}

TEST_F(LavoroTest, PileRowsIgnoreTheToolRowAndTheField)
{
    p_.VKModalita = 6;
    p_.NAttrezzo_NewJob = 1;
    p_.Campo_NewJob.set("North");
    statoShell().NomeLavoro.set("ROWS");
    ASSERT_TRUE(VKCreaNuovoLavoro(s_, true));
    auto r = lavoro_.Leggi();
    // Row 1 was chosen, yet the job takes row 0, and LastTool below stores the row used and not
    // the one chosen.
    EXPECT_EQ(r->NAttrezzo, 0);
    EXPECT_EQ(r->Campitor.Attrezzatura, "Tool zero");
    EXPECT_EQ(r->Campo, "");
    EXPECT_EQ(leggiIni("GENERAL", "LastTool"), "0");
    EXPECT_EQ(chiamate_.at(0).Famiglia, FamigliaModalita::PiantaPali);
}

TEST_F(LavoroTest, AToolRowOutsideTheListTakesTheFirst)
{
    // The list has rows 0 and 1 only, so 7 is out of range and falls back to row 0 instead of
    // stopping the creation.
    p_.NAttrezzo_NewJob = 7;
    statoShell().NomeLavoro.set("T");
    ASSERT_TRUE(VKCreaNuovoLavoro(s_, true));
    EXPECT_EQ(lavoro_.Leggi()->NAttrezzo, 0);
    EXPECT_EQ(lavoro_.Leggi()->Campitor.Attrezzatura, "Tool zero");
}

TEST_F(LavoroTest, CurvedCirclesBecomeSubModeTwelve)
{
    p_.VKModalita = 2;
    // The value 2 shows up twice in the job: as it is in PassRifM2, and as sub-mode 12. The line
    // count 4 comes out as NLast 5, one more.
    settings_.LastPassRef_ABCurvo = 2;
    settings_.NLines_ABCurvo = 4;
    statoShell().NomeLavoro.set("C");
    ASSERT_TRUE(VKCreaNuovoLavoro(s_, true));
    auto r = lavoro_.Leggi();
    EXPECT_EQ(r->SubModalita, 12);
    EXPECT_EQ(r->PassRifM2, 2);
    EXPECT_EQ(r->NLast, 5);
    EXPECT_EQ(chiamate_.at(0), (ChiamataModalita{FamigliaModalita::CurvAB, RoutineModalita::InitFase0, false}));
}

TEST_F(LavoroTest, AMissingLastJobAsksWithFileNotFound)
{
    auto vecchio = apri("OPEN", 1, 2);
    // No last job has been stored, so the search falls back on the name Sample. The result is
    // false and the open job stays, with the question on the button bar.
    EXPECT_FALSE(VKWorkContinua(s_, 2));
    EXPECT_EQ(lavoro_.Leggi().get(), vecchio.get());
    const TBarraDomanda b = bar_->Copia();
    EXPECT_TRUE(b.Visible);
    EXPECT_EQ(b.Code, "NULL_COMMAND");
    EXPECT_EQ(b.Title, "File not found " + (p_.DirLavori / "Sample.VKW").string());
    ASSERT_EQ(b.Btns.size(), 1u);
    EXPECT_EQ(b.Btns[0].Text, "OK");
    EXPECT_EQ(b.Btns[0].Code, 100);
    EXPECT_TRUE(chiamate_.empty());

    // A stored name that would leave the jobs folder is not looked for.
    fs::create_directories(dir_ / "Data");
    // The file does exist, one level above the jobs folder. The refusal can therefore only come
    // from the name, and the loader must never be reached.
    tocca(dir_ / "ESCAPE.VKW");
    settings_.VKImpostaUltimoLavoroUsato("../ESCAPE");
    bool letto = false;
    s_.VKCaricaLavoro = [&](TWork&, const fs::path&) { return letto = true; };
    EXPECT_FALSE(VKWorkContinua(s_, 2));
    EXPECT_FALSE(letto);
    EXPECT_EQ(bar_->Copia().Title, "File not found " + (p_.DirLavori / "../ESCAPE.VKW").string());
}

TEST_F(LavoroTest, ResumeReEntersTheModeAtItsPhase)
{
    fs::create_directories(p_.DirLavori);
    // On disk in small letters, stored in capitals: the file is found whatever the case and opened
    // under its real name, while the job keeps the stored one.
    tocca(p_.DirLavori / "field_a.VKW");
    settings_.VKImpostaUltimoLavoroUsato("FIELD_A");
    struct Caso {
        int modalita, fase;
        // No value: the resume succeeds and the job is open, but no mode routine is called.
        std::optional<ChiamataModalita> attesa;
    };
    using F = FamigliaModalita;
    using R = RoutineModalita;
    const std::vector<Caso> casi = {
        {1, 0, ChiamataModalita{F::PtAB, R::InitFase0, false}},
        {1, 1, ChiamataModalita{F::PtAB, R::IniziaAB, true}},
        {1, 2, ChiamataModalita{F::PtAB, R::CompletaAB, true}},
        {1, 3, ChiamataModalita{F::PtAB, R::TerminaLavoro, false}},
        {1, -1, std::nullopt},
        {3, 3, std::nullopt},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(std::to_string(c.modalita) + "/" + std::to_string(c.fase));
        chiamate_.clear();
        fs::path letto;
        // Takes the place of reading the file: it notes the path and gives the job the row's mode
        // and phase. It holds locals of this round by reference, so each round installs its own.
        s_.VKCaricaLavoro = [&](TWork& w, const fs::path& f) {
            letto = f;
            w.Modalita = c.modalita;
            w.Fase = c.fase;
            return true;
        };
        bool kml = false;
        s_.VKCaricaLavKML = [&](TWork& w) {
            EXPECT_EQ(w.Modalita, c.modalita); // after the job file
            kml = true;
        };
        gnss_.Scrivi([](GnssRecords& r) { r.Strumento.StatoGPS.ContaKM = 5.0; });
        ASSERT_TRUE(VKWorkContinua(s_, 2));
        EXPECT_EQ(letto, p_.DirLavori / "field_a.VKW");
        EXPECT_TRUE(kml);
        auto r = lavoro_.Leggi();
        EXPECT_EQ(r->Nome, "FIELD_A");
        // The second argument of VKWorkContinua ends up here.
        EXPECT_EQ(r->Ripreso, 2);
        EXPECT_EQ(gnss_.Copia().Strumento.StatoGPS.ContaKM, 0.0);
        if (c.attesa)
            EXPECT_EQ(chiamate_, std::vector<ChiamataModalita>{*c.attesa});
        else
            EXPECT_TRUE(chiamate_.empty());
    }
}

TEST_F(LavoroTest, FreePassesGoOnAfterTheHighestRecordedPass)
{
    fs::create_directories(p_.DirLavori);
    tocca(p_.DirLavori / "FREE.VKW");
    settings_.VKImpostaUltimoLavoroUsato("FREE");
    // The loader reads this by reference, so changing it later changes what the next resume loads.
    bool senzaContorno = false;
    s_.VKCaricaLavoro = [&](TWork& w, const fs::path&) {
        w.Modalita = 4;
        w.Fase = 1;
        w.FreeSenzaCont = senzaContorno;
        // The highest pass stands in the middle, so taking the first or the last one would give a
        // wrong count.
        for (int fila : {3, 7, 5}) {
            TPunti pt;
            pt.Fila = fila;
            w.LPunti.push_back(pt);
        }
        return true;
    };
    // With contour the larger number wins: 2 against the recorded 7 gives 7, while 10 further down
    // stays 10.
    statoGen_.LastPassCodeUsed = 2;
    ASSERT_TRUE(VKWorkContinua(s_, 2));
    EXPECT_EQ(statoGen_.LastPassCodeUsed.load(), 7);
    statoGen_.LastPassCodeUsed = 10;
    ASSERT_TRUE(VKWorkContinua(s_, 2));
    EXPECT_EQ(statoGen_.LastPassCodeUsed.load(), 10);
    // Without contour the count starts again from the recorded passes.
    senzaContorno = true;
    ASSERT_TRUE(VKWorkContinua(s_, 2));
    EXPECT_EQ(statoGen_.LastPassCodeUsed.load(), 7);
    EXPECT_EQ(chiamate_.back(), (ChiamataModalita{FamigliaModalita::FreeCont, RoutineModalita::CreaFile, false}));
}

TEST_F(LavoroTest, AFileThatCannotBeReadLeavesTheOpenJob)
{
    fs::create_directories(p_.DirLavori);
    tocca(p_.DirLavori / "BAD.VKW");
    settings_.VKImpostaUltimoLavoroUsato("BAD");
    auto vecchio = apri("OPEN", 1, 2);
    // Changes the job it is given and then fails. The open job must stay the same object, so
    // loading has to work on another one.
    s_.VKCaricaLavoro = [](TWork& w, const fs::path&) {
        w.Fase = 2;
        return false;
    };
    EXPECT_FALSE(VKWorkContinua(s_, 2));
    EXPECT_EQ(lavoro_.Leggi().get(), vecchio.get());
    // A loader that throws is not turned into false: the exception reaches the caller, and the
    // open job is still in place. The return type is written out because a body that only throws
    // would be taken as void.
    s_.VKCaricaLavoro = [](TWork&, const fs::path&) -> bool { throw std::runtime_error("bad line"); };
    EXPECT_THROW(VKWorkContinua(s_, 2), std::runtime_error);
    EXPECT_EQ(lavoro_.Leggi().get(), vecchio.get());
    EXPECT_TRUE(chiamate_.empty());
}

TEST_F(LavoroTest, ResumeReleasesTheJobItReplaces)
{
    fs::create_directories(p_.DirLavori);
    tocca(p_.DirLavori / "R.VKW");
    settings_.VKImpostaUltimoLavoroUsato("R");
    std::weak_ptr<TWork> vecchio = apri("OPEN", 1, 2);
    s_.VKCaricaLavoro = [](TWork&, const fs::path&) { return true; };
    ASSERT_TRUE(VKWorkContinua(s_, 2));
    // The job was held by lavoro_ alone, so an expired pointer shows that the resume kept no copy
    // of it.
    EXPECT_TRUE(vecchio.expired());
}

} // namespace
} // namespace velkor
