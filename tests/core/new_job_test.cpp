// labels: newjob
//
// The new-job page's rows by edition and option, stepping and its wrap, a
// stored choice that left its list, touches on the rows and the scroll bar,
// the mode options written to VELKOR.INI, and the DXF edition's proposed
// name.

#include "core/new_job.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/impostazioni.h"
#include "core/ini_file.h"
#include "core/program_state.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;
using T = TipoRigaNJ;

// All the pages in these tests are laid out in this rectangle, and the scroll test depends on its
// height: at 700 the nine rows of the curved edition don't fit, so there is something to scroll.
const TRect kPannello{0, 0, 1024, 700};

// The first four lists open with an empty text, so entry 0 there means no choice and "Seeding" is
// entry 2. The tool list has no such entry: its number 0 is already "T1 Seeder". The expected
// numbers below rely on this difference.
ContestoNewJob contesto(int modalita)
{
    ContestoNewJob c;
    c.VKModalita = modalita;
    c.Lavori = {"", "Ploughing", "Seeding"};
    // The part after the comma matters to the tapping test: the first two materials start it with
    // N, the third with O.
    c.Materiali = {"", "Urea,N46", "Urea,N27", "Manure,Organic"};
    c.Colture = {"", "Maize"};
    c.Aziende = {"", "Rossi"};
    c.Campi = {"", "North"};
    c.Attrezzi = {"T1 Seeder", "T2 Sprayer"};
    return c;
}

// Reduces a page to its row types in list order, so one comparison checks which rows exist and
// also their sequence.
std::vector<T> tipi(const CNewJobArea& a)
{
    std::vector<T> v;
    for (const CNJRiga& r : a.LstRiga)
        v.push_back(r.Tipo);
    return v;
}

// Process number and counter give each bench its own directory, so a settings file written by one
// test can't be read by another or by a parallel run. The comma expression creates the directory
// before st is given the path in it.
struct Banco {
    Banco()
        : dir(fs::temp_directory_path() / ("velkor_newjob_" + std::to_string(::getpid()) + "_" +
                                           std::to_string(n++))),
          st((fs::create_directories(dir), dir / "VELKOR.INI"))
    {
    }
    // The body runs before the members are destroyed, so the directory goes while st still exists.
    ~Banco() { fs::remove_all(dir); }
    // Builds a page from what p and st hold at this moment. Set their fields first; a page built
    // earlier has to be built again to show them. pos is the scroll position to start from.
    CNewJobArea pagina(const ContestoNewJob& c, int pos = 0) { return CNewJobArea::Create(kPannello, c, p, st, pos); }

    static inline int n = 0;
    // Must stay declared before st: members are initialised in declaration order, and the path of
    // st is made from dir.
    fs::path dir;
    ProgramState p;
    Impostazioni st;
};

TEST(NewJob, RowsByEditionAndOption)
{
    const std::vector<T> lavoro = {T::NJ_PROC, T::NJ_TOOL, T::NJ_MATE, T::NJ_CULT, T::NJ_AZIE, T::NJ_CAMP};
    // Puts the six common job rows between the rows an edition adds before and after them. The
    // free passes edition, for example, gets 1 + 6 + 1 = 8 rows. prima is taken by value because
    // it is grown and returned.
    const auto con = [&lavoro](std::vector<T> prima, std::vector<T> dopo) {
        prima.insert(prima.end(), lavoro.begin(), lavoro.end());
        prima.insert(prima.end(), dopo.begin(), dopo.end());
        return prima;
    };
    const std::vector<T> pali = {T::PP_DISTFILE, T::PP_DISTPALI, T::PP_FILESX,
                                 T::PP_FILEDX,   T::PP_PALIAV,   T::PP_PALIIN};
    // passRef goes into the settings, while the other inputs go into the context; attese is the
    // full row list in order.
    struct Caso {
        const char* nome;
        int modalita;
        int passRef;
        bool easy;
        int testata;
        int numCampi;
        std::vector<T> attese;
    };
    const std::vector<Caso> casi = {
        {"straight AB", 1, 1, false, 0, 0, lavoro},
        {"simplified", 1, 1, true, 0, 0, {}},
        {"curved, Last", 2, 1, false, 0, 0, con({}, {T::NJ_M2_PASSREFER, T::NJ_NLINES, T::PASS_EXTMODE})},
        {"curved, First", 2, 0, false, 0, 0, con({}, {T::NJ_M2_PASSREFER, T::PASS_EXTMODE})},
        {"curved, Circle", 2, 2, false, 0, 0, con({}, {T::NJ_M2_PASSREFER, T::PASS_EXTMODE})},
        {"contour", 3, 1, false, 0, 0, lavoro},
        {"free passes", 4, 1, false, 0, 0, con({T::FREE_NOCONTOUR}, {T::PASS_EXTMODE})},
        {"piles", 6, 1, false, 0, 0, pali},
        {"piles, head line and fields", 8, 1, false, -1, 2,
         [&pali] {
             // Built in place, as the head line row comes before the pile rows and the field count
             // after them.
             std::vector<T> v = {T::PP_ABTESTATA};
             v.insert(v.end(), pali.begin(), pali.end());
             v.push_back(T::PP_NUMCAMPI);
             return v;
         }()},
        {"drawings", 7, 1, false, 0, 0, lavoro},
    };
    for (const Caso& c : casi) {
        // A new bench for each case keeps the pass reference of one from reaching the next. It is
        // stored before the page is built because the lines row depends on it: 1 shows the row, 0
        // and 2 leave it out.
        Banco b;
        b.st.LastPassRef_ABCurvo = c.passRef;
        ContestoNewJob x = contesto(c.modalita);
        x.EasyMode = c.easy;
        x.VKPiantaPaliTestata = c.testata;
        x.VKPiantaPaliNumCampi = c.numCampi;
        EXPECT_EQ(tipi(b.pagina(x)), c.attese) << c.nome;
    }
}

TEST(NewJob, ChoicesShownSteppedAndStored)
{
    Banco b;
    b.p.TipoLav_NewJob.set("Seeding");
    b.p.TipoMat_NewJob.set("Lime"); // no longer in the list
    b.p.NAttrezzo_NewJob = 7;       // outside the tool list
    // The stored choices are looked up while the page is built, so they are set above. The
    // references proc and mate below point into this page's row list.
    CNewJobArea a = b.pagina(contesto(1));
    CNJRiga& proc = a.LstRiga[0];
    EXPECT_EQ(proc.ValoreNum, 2);
    EXPECT_EQ(proc.ValoreStr, "Seeding");
    // Tool 7 lies outside a list of two and falls back to entry 0, a real tool. The unknown
    // material also falls back to entry 0, which is the empty text in its list.
    EXPECT_EQ(a.LstRiga[1].ValoreNum, 0);
    EXPECT_EQ(a.LstRiga[1].ValoreStr, "T1 Seeder");
    EXPECT_EQ(a.LstRiga[2].ValoreNum, 0);
    EXPECT_EQ(a.LstRiga[2].ValoreStr, "");

    // "+" on the last entry wraps to the empty one, "-" on it to the last.
    ASSERT_TRUE(ModificaValore(proc, true));
    EXPECT_EQ(proc.ValoreStr, "");
    ASSERT_TRUE(ModificaValore(proc, false));
    EXPECT_EQ(proc.ValoreStr, "Seeding");
    // The result tells whether the change alters the set of rows, so that the page must be built
    // again. A new work type doesn't; the pass reference in the next test does.
    EXPECT_FALSE(Salvataggio(proc, b.p, b.st));
    EXPECT_EQ(b.p.TipoLav_NewJob.get(), "Seeding");

    // Tapping the materials value: the first entry, then the next whose
    // second field starts otherwise, then back to none.
    CNJRiga& mate = a.LstRiga[2];
    // The taps go from entry 0 to 1, then skip 2, whose second field also starts with N, and reach
    // 3; from there they return to 0.
    ASSERT_TRUE(CliccaggioValore(mate));
    EXPECT_EQ(mate.ValoreStr, "Urea,N46");
    ASSERT_TRUE(CliccaggioValore(mate));
    EXPECT_EQ(mate.ValoreStr, "Manure,Organic");
    ASSERT_TRUE(CliccaggioValore(mate));
    EXPECT_EQ(mate.ValoreNum, 0);
    // The work type row has no action for a tap on its value.
    EXPECT_FALSE(CliccaggioValore(proc));

    // The tool row stores the entry number.
    ASSERT_TRUE(ModificaValore(a.LstRiga[1], true));
    Salvataggio(a.LstRiga[1], b.p, b.st);
    EXPECT_EQ(b.p.NAttrezzo_NewJob.load(), 1);
}

TEST(NewJob, ModeOptionsGoToTheSettingsFile)
{
    Banco b;
    CNewJobArea a = b.pagina(contesto(2));
    // Index 6 is the first row after the six job rows; the type check stops the test if that order
    // changes.
    CNJRiga& ref = a.LstRiga[6];
    ASSERT_EQ(ref.Tipo, T::NJ_M2_PASSREFER);
    EXPECT_EQ(ref.ValoreStr, "Last");
    ASSERT_TRUE(ModificaValore(ref, true));
    EXPECT_EQ(ref.ValoreStr, "Circle");
    EXPECT_TRUE(Salvataggio(ref, b.p, b.st)); // the lines row goes
    // A separate reader loads the file from disk, which shows that the choice was written and not
    // merely kept in st.
    IniFile ini;
    ASSERT_TRUE(ini.load(b.st.file()));
    EXPECT_EQ(ini.readString("GENERAL", "LastPassRef", ""), "2");
    EXPECT_EQ(b.st.LastPassRef_ABCurvo.load(), 2);
    // Going from "Last" to "Circle" removes the lines row, so nine rows become eight.
    EXPECT_EQ(tipi(b.pagina(contesto(2))).size(), 8u);

    // A pile distance typed in the editor: held in range, two decimals.
    CNewJobArea p = b.pagina(contesto(6));
    CNJRiga& dist = p.LstRiga[0];
    ASSERT_EQ(dist.Tipo, T::PP_DISTFILE);
    EXPECT_EQ(dist.ValoreStr, "2.00");
    EXPECT_EQ(EditazioneValore(dist).Cosa, EditazioneNJ::Tipo::Reale);
    ImpostaValore(dist, 2.456);
    EXPECT_EQ(dist.ValoreStr, "2.46");
    Salvataggio(dist, b.p, b.st);
    // Loaded again because the reader was filled before the pile distance was saved.
    ASSERT_TRUE(ini.load(b.st.file()));
    EXPECT_EQ(ini.readString("PIANTAPALI", "DistFile", ""), "2.46");
    CNJRiga& av = p.LstRiga[4];
    ASSERT_EQ(av.Tipo, T::PP_PALIAV);
    ImpostaValore(av, 0); // the front count starts at 1
    EXPECT_EQ(av.ValoreStr, "1");
}

TEST(NewJob, TouchesOnRowsAndScrollBar)
{
    Banco b;
    // With "Last" the lines row is present, which brings the page to the nine rows needed for
    // scrolling.
    b.st.LastPassRef_ABCurvo = 1;
    // Nine rows, seven fit under the name band ((698 - 130) / 80).
    CNewJobArea a = b.pagina(contesto(2));
    ASSERT_EQ(a.LstRiga.size(), 9u);
    EXPECT_EQ(a.VisibleItems, 7);
    ASSERT_GT(a.AreaScrollBar.Width(), 0);
    const CNJRiga& r0 = a.LstRiga[0];
    const auto centro = [](const TRect& r) { return std::pair{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; };
    for (const auto& [box, cosa] : {std::pair{r0.RectMeno, ToccoNewJob::Azione::Meno},
                                     std::pair{r0.RectPiu, ToccoNewJob::Azione::Piu},
                                     std::pair{r0.RectEdit, ToccoNewJob::Azione::Modifica},
                                     std::pair{r0.RectVal, ToccoNewJob::Azione::Valore}}) {
        const auto [x, y] = centro(box);
        const ToccoNewJob t = a.Intercept(x, y);
        EXPECT_EQ(t.Cosa, cosa);
        EXPECT_EQ(t.Riga, 0);
    }
    // The lower half scrolls down one row, never past the last page.
    const int yBasso = a.AreaScrollBar.Bottom - 5;
    const int x = a.AreaScrollBar.Left + 5;
    // Taken before any scrolling, as the row rectangles themselves move with the page.
    const int top = a.LstRiga[2].RectRiga.Top;
    // Five touches are more than the way there is to go: nine rows less seven visible leave 2 as
    // the last position.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(a.Intercept(x, yBasso).Cosa, ToccoNewJob::Azione::Scorri);
    EXPECT_EQ(a.PosBarraLavoro, 2);
    EXPECT_EQ(a.LstRiga[2].RectRiga.Top, top - 2 * CNewJobArea::HRiga);
    a.Intercept(x, a.AreaScrollBar.Top + 5);
    EXPECT_EQ(a.PosBarraLavoro, 1);
    // A page built again keeps the position.
    EXPECT_EQ(b.pagina(contesto(2), a.PosBarraLavoro).LstRiga[1].RectRiga.Top, a.AreaSett.Top);
}

TEST(NewJob, DrawingEditionNameTakesTheFirstFreeNumber)
{
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 2 appear as 24 and 03 in the name,
    // followed by day 05 and hour 14.
    std::tm t{};
    t.tm_year = 124;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 14;
    // Stands in for the search among stored jobs: just the first FIELD7 name is taken, so that
    // drawing moves on to 2 while FIELD8 keeps 1.
    const auto esiste = [](const std::string& n) { return n == "FIELD7_24030514_1"; };
    EXPECT_EQ(NomeLavoroDxf("FIELD7.DXF", t, esiste), "FIELD7_24030514_2");
    // Folder and extension are dropped, with a backslash as separator and an extension in small
    // letters too.
    EXPECT_EQ(NomeLavoroDxf("C:\\Drawings\\FIELD8.dxf", t, esiste), "FIELD8_24030514_1");
    EXPECT_EQ(NomeLavoroDxf("", t, esiste), "");
}

} // namespace
} // namespace velkor
