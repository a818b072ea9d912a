// labels: projection
//
// Local repositioning: the translation the parser applies to every fix, the
// point files REFPTS.DAT / REFPTSBASE.DAT and the list operations, and the
// [Riposizionamento] keys of VELKOR.INI.

#include "positioning/riposizionamento.h"
#include "positioning/support/grid_files.h"

#include "core/ini_file.h"
#include "core/strumento.h"
#include "platform/file_system.h"
#include "platform/text_encoding.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace velkor {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

TBaseInfo base(bool attiva, double est, double nord, double quota)
{
    TBaseInfo b;
    b.Attiva = attiva;
    b.Est = est;
    b.Nord = nord;
    b.Quota = quota;
    return b;
}

// Sets the mode and the six coordinates; the name and the H1_Calc and H2_Calc values keep their
// defaults, and a test that needs them fills them in afterwards.
DatiRiposizionamento dati(int modo, PuntoPiano origine, PuntoPiano calc)
{
    DatiRiposizionamento d;
    d.Attivo = modo;
    d.E_Orig = origine.Est;
    d.N_Orig = origine.Nord;
    d.Q_Orig = origine.Quota;
    d.E_Calc = calc.Est;
    d.N_Calc = calc.Nord;
    d.Q_Calc = calc.Quota;
    return d;
}

// ---------------------------------------------------------------------------
// The translation

struct TranslationCase {
    const char* what;
    DatiRiposizionamento dati;
    TBaseInfo base;
    PuntoPiano orig;
    PuntoPiano expected;
};

TEST(Riposizionamento, TranslationTable)
{
    const PuntoPiano ref{1000.0, 2000.0, 100.0};
    const PuntoPiano typed{10.0, 20.0, 5.0};
    const TBaseInfo noBase = base(false, 0, 0, 0);
    const TBaseInfo baseOn = base(true, 400000.0, 5000000.0, 150.0);
    const TBaseInfo baseOff = base(false, 400000.0, 5000000.0, 150.0);
    // Lies 123.5, 456.25 and 10 from the base used below, the figures that return in the expected
    // results.
    const PuntoPiano far{400123.5, 5000456.25, 160.0};

    // Local mode gives position - origin + typed, so East 1500 becomes 1500 - 1000 + 10 = 510.
    // Base mode gives position - base + typed: 123.5 + 300 = 423.5 and 456.25 + 700 = 1156.25. The
    // origin counts as set only if all three coordinates differ from 0 by more than the tolerance,
    // in either direction; one of them at 0 or 1e-7 switches the local shift off.
    const std::vector<TranslationCase> cases = {
        {"off: unchanged", dati(0, ref, typed), noBase, far, far},
        {"off with the base active: relative to the base", dati(0, ref, typed), baseOn, far, {123.5, 456.25, 10.0}},
        // Saved at 1000, 2000, 100 with typed 10, 20, 5: every position moves
        // by -990, -1980, -95.
        {"local: the reference point itself", dati(1, ref, typed), noBase, ref, typed},
        {"local: another position", dati(1, ref, typed), noBase, {1500.0, 2600.0, 101.5}, {510.0, 620.0, 6.5}},
        {"local replaces the base shift", dati(1, ref, typed), baseOn, {1500.0, 2600.0, 101.5}, {510.0, 620.0, 6.5}},
        {"local, origin cleared: not applied", dati(1, {0, 0, 0}, typed), noBase, far, far},
        {"local, origin cleared, base active: only the base shift", dati(1, {0, 0, 0}, typed), baseOn, far,
         {123.5, 456.25, 10.0}},
        {"local, one origin coordinate 0: not set", dati(1, {1000.0, 2000.0, 0.0}, typed), noBase, far, far},
        {"local, origin at the tolerance: not set", dati(1, {1000.0, 2000.0, 1e-7}, typed), noBase, far, far},
        {"local, negative origin counts as set", dati(1, {-1000.0, -2000.0, -100.0}, typed), noBase,
         {0.0, 0.0, 0.0}, {1010.0, 2020.0, 105.0}},
        {"base mode, base active", dati(2, {0, 0, 0}, {300.0, 700.0, 50.0}), baseOn, far, {423.5, 1156.25, 60.0}},
        {"base mode ignores an origin", dati(2, ref, {300.0, 700.0, 50.0}), baseOn, far, {423.5, 1156.25, 60.0}},
        {"base mode, base not active: unchanged", dati(2, ref, {300.0, 700.0, 50.0}), baseOff, far, far},
        {"unknown mode: as off", dati(3, ref, typed), noBase, far, far},
    };
    for (const TranslationCase& c : cases) {
        const PuntoPiano got = applicaRiposizionamento(c.dati, c.orig, c.base);
        // Allows a difference of a few units in the last binary place, as the sums are not exact
        // for every input.
        EXPECT_DOUBLE_EQ(got.Est, c.expected.Est) << c.what;
        EXPECT_DOUBLE_EQ(got.Nord, c.expected.Nord) << c.what;
        EXPECT_DOUBLE_EQ(got.Quota, c.expected.Quota) << c.what;
    }
}

TEST(Riposizionamento, ApplicaUsesThePublishedSet)
{
    TRiposizionamento r;
    const TBaseInfo noBase = base(false, 0, 0, 0);
    // A fresh object has the mode off, so positions pass through unchanged.
    EXPECT_EQ(r.Applica({5.0, 6.0, 7.0}, noBase), (PuntoPiano{5.0, 6.0, 7.0}));

    // Publishing replaces the whole set that Applica works with; from here on the same object
    // shifts positions.
    r.pubblica(dati(1, {1000.0, 2000.0, 100.0}, {10.0, 20.0, 5.0}));
    EXPECT_EQ(r.Attivo(), 1);
    EXPECT_EQ(r.Applica({1000.0, 2000.0, 100.0}, noBase), (PuntoPiano{10.0, 20.0, 5.0}));

    // A mode no one knows is published as off.
    r.pubblica(dati(9, {1000.0, 2000.0, 100.0}, {10.0, 20.0, 5.0}));
    EXPECT_EQ(r.Attivo(), 0);
}

// ---------------------------------------------------------------------------
// Point files

struct ParseCase {
    const char* what;
    std::string text;
    std::vector<RPunto> expected;
};

TEST(Riposizionamento, PointFileParserTable)
{
    // A line needs only a name to count. Numbers that are absent or unreadable become 0 and the
    // point is kept, so "C;1,5;2;3" gives East 0, not 1 or 1.5. A repeated name overwrites the
    // earlier point in place: P1 stays ahead of P2 but takes the values 7, 8, 9.
    const std::vector<ParseCase> cases = {
        {"empty file", "", {}},
        {"a North that is not a number gives 0", "P1;1.5;abc;3\r\n", {{"P1", 1.5, 0.0, 3.0}}},
        {"blank name skipped", "  ;1;2;3\r\n\t;4;5;6\r\nP2;7;8;9\r\n", {{"P2", 7.0, 8.0, 9.0}}},
        {"repeated name replaces, keeps its place", "P1;1;2;3\nP2;4;5;6\nP1;7;8;9\n",
         {{"P1", 7.0, 8.0, 9.0}, {"P2", 4.0, 5.0, 6.0}}},
        {"names compared exactly", "p1;1;1;1\nP1;2;2;2\n", {{"p1", 1.0, 1.0, 1.0}, {"P1", 2.0, 2.0, 2.0}}},
        {"name trimmed", "  P3 \t;1;2;3", {{"P3", 1.0, 2.0, 3.0}}},
        {"last line without line end, blank lines", "\r\n\r\nA;1;2;3\r\n\r\nB;-4.25;5e2;-6",
         {{"A", 1.0, 2.0, 3.0}, {"B", -4.25, 500.0, -6.0}}},
        {"missing fields give 0", "ONLY\nTWO;12.5\n", {{"ONLY", 0.0, 0.0, 0.0}, {"TWO", 12.5, 0.0, 0.0}}},
        {"comma decimal is not a number", "C;1,5;2;3", {{"C", 0.0, 2.0, 3.0}}},
        {"blanks around numbers are trimmed, extra fields ignored", "D; 1.5 ; 2 ;3;extra;x",
         {{"D", 1.5, 2.0, 3.0}}},
    };
    for (const ParseCase& c : cases)
        EXPECT_EQ(leggiPunti(c.text), c.expected) << c.what;
}

TEST(Riposizionamento, PointFileWriterUsesThreeDecimalsAndReadsBack)
{
    const std::vector<RPunto> punti = {{"P1", 1.5, -0.25, 100.0}, {"Vertice 7", 500123.4567, 4987329.5044, 0.0}};
    // The third decimal is rounded: 500123.4567 becomes 500123.457 and 4987329.5044 becomes
    // 4987329.504. What lies beyond it is lost, so the points read back match the written text and
    // not the original numbers.
    EXPECT_EQ(scriviPunti(punti), "P1;1.500;-0.250;100.000\r\nVertice 7;500123.457;4987329.504;0.000\r\n");
    const std::vector<RPunto> back = leggiPunti(scriviPunti(punti));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].Nome, "Vertice 7");
    EXPECT_DOUBLE_EQ(back[1].Est, 500123.457);
    EXPECT_DOUBLE_EQ(back[1].Nord, 4987329.504);
}

TEST(Riposizionamento, NamesThatWouldBreakTheFileAreRefused)
{
    // Returns the trimmed name, and an empty text when the name is refused. Blanks inside a name
    // are allowed.
    EXPECT_EQ(nomePuntoValido("  P1 "), "P1");
    EXPECT_EQ(nomePuntoValido("Pietra miliare 3"), "Pietra miliare 3");
    // A semicolon would start the next field and a line end the next record, so a name holding one
    // would read back as something else.
    for (const char* bad : {"", "   ", "A;B", "A\nB", "A\rB", ";"})
        EXPECT_EQ(nomePuntoValido(bad), "") << bad;

    TRiposizionamento r;
    // Adding and inserting both apply this check, and a refusal leaves the list as it was.
    EXPECT_FALSE(r.AggiungiPunto("A;B", 1, 2, 3));
    EXPECT_FALSE(r.AggiungiPunto("A\nB", 1, 2, 3));
    EXPECT_FALSE(r.AggiungiPunto(" ", 1, 2, 3));
    EXPECT_FALSE(r.InserisciPunto(0, "X;1;2;3", 1, 2, 3));
    EXPECT_TRUE(r.ListaPunti().empty());
}

// Gives the names in list order, so one comparison checks both the content and the sequence.
std::vector<std::string> nomi(const TRiposizionamento& r)
{
    std::vector<std::string> out;
    for (const RPunto& p : r.ListaPunti())
        out.push_back(p.Nome);
    return out;
}

struct InsertCase {
    // Counted from 0. A place beyond the end appends; a negative one is refused.
    int n;
    const char* nome;
    bool accepted;
    std::vector<std::string> expected;
};

TEST(Riposizionamento, InserisciPuntoPositions)
{
    // For a name that is already there the place is ignored: inserting "C" at 0 leaves A, B, C and
    // changes only the coordinates of C.
    const std::vector<InsertCase> cases = {
        {0, "N", true, {"N", "A", "B", "C"}},
        {1, "N", true, {"A", "N", "B", "C"}},
        {2, "N", true, {"A", "B", "N", "C"}},
        {3, "N", true, {"A", "B", "C", "N"}},  // one past the last: appended
        {100, "N", true, {"A", "B", "C", "N"}},
        {0, "C", true, {"A", "B", "C"}},       // an existing name stays where it is
        {100, "A", true, {"A", "B", "C"}},
        {-1, "N", false, {"A", "B", "C"}},
        {0, "   ", false, {"A", "B", "C"}},
        {0, " N ", true, {"N", "A", "B", "C"}},
    };
    for (const InsertCase& c : cases) {
        TRiposizionamento r;
        for (const char* n : {"A", "B", "C"})
            ASSERT_TRUE(r.AggiungiPunto(n, 1.0, 1.0, 1.0));
        EXPECT_EQ(r.InserisciPunto(c.n, c.nome, 7.0, 8.0, 9.0), c.accepted) << c.n << " " << c.nome;
        EXPECT_EQ(nomi(r), c.expected) << c.n << " " << c.nome;
        if (c.accepted) {
            // The name is passed as typed, so for " N " the lookup has to trim as well to find
            // "N".
            const RPunto* p = r.trovaPunto(c.nome);
            ASSERT_NE(p, nullptr);
            // The expected point borrows its name from the one found, which leaves only the
            // coordinates to compare.
            EXPECT_EQ(*p, (RPunto{p->Nome, 7.0, 8.0, 9.0})) << "the coordinates are the new ones";
        }
    }
}

TEST(Riposizionamento, AggiungiAndEliminaMatchNamesExactly)
{
    TRiposizionamento r;
    ASSERT_TRUE(r.AggiungiPunto("A", 1, 1, 1));
    ASSERT_TRUE(r.AggiungiPunto("a", 2, 2, 2));
    // Replaces the first "A" with the values 3, 3, 3, and "a" stays a point of its own: the list
    // has two entries, not three.
    ASSERT_TRUE(r.AggiungiPunto("A", 3, 3, 3));
    EXPECT_EQ(nomi(r), (std::vector<std::string>{"A", "a"}));
    EXPECT_EQ(r.ListaPunti()[0].Est, 3.0);

    EXPECT_FALSE(r.EliminaPunto("B"));
    EXPECT_FALSE(r.EliminaPunto(""));
    EXPECT_TRUE(r.EliminaPunto("a"));
    EXPECT_EQ(nomi(r), (std::vector<std::string>{"A"}));
    // The name is trimmed before the search, although upper and lower case do count.
    EXPECT_TRUE(r.EliminaPunto(" A "));
    EXPECT_TRUE(r.ListaPunti().empty());
}

// The fixture gives paths inside a temporary folder but creates neither the settings file nor the
// data folder. Both exist only once a test writes them, so the cases without them start from a
// real absence.
class RiposizionamentoFiles : public ::testing::Test {
protected:
    fs::path ini() const { return dir_.path() / "VELKOR.INI"; }
    fs::path cartella() const { return dir_.path() / "data"; }

    static void write(const fs::path& p, const std::string& bytes)
    {
        // Makes the data folder on the way, so a test can write a point file straight away.
        fs::create_directories(p.parent_path());
        // Binary mode keeps the CR LF in the literals exactly as written, which the byte
        // comparisons depend on.
        std::ofstream(p, std::ios::binary) << bytes;
    }
    static std::string read(const fs::path& p) { return platform::readFileBytes(p).value_or("<missing>"); }

    TempDir dir_;
};

TEST_F(RiposizionamentoFiles, EachModeHasItsOwnFile)
{
    write(cartella() / "REFPTS.DAT", "L1;1;2;3\r\n");
    write(cartella() / "REFPTSBASE.DAT", "B1;4;5;6\r\nB2;7;8;9\r\n");
    TRiposizionamento r(ini(), cartella());

    ASSERT_TRUE(r.ImportaPunti(1));
    EXPECT_EQ(nomi(r), (std::vector<std::string>{"L1"}));
    // The import replaces the list: L1 from the local file is gone.
    ASSERT_TRUE(r.ImportaPunti(2));
    EXPECT_EQ(nomi(r), (std::vector<std::string>{"B1", "B2"}));
    // Mode 0 has no file and leaves the list as it is.
    EXPECT_TRUE(r.ImportaPunti(0));
    EXPECT_EQ(nomi(r), (std::vector<std::string>{"B1", "B2"}));

    ASSERT_TRUE(r.InserisciPunto(0, "B0", 0.5, 0.25, 0.125));
    // The mode passed in picks the file. All of its lines are rewritten with three decimals, so
    // "B1;4;5;6" becomes "B1;4.000;5.000;6.000", while the file of the other mode keeps its bytes.
    ASSERT_TRUE(r.EsportaPunti(2));
    EXPECT_EQ(read(cartella() / "REFPTSBASE.DAT"),
              "B0;0.500;0.250;0.125\r\nB1;4.000;5.000;6.000\r\nB2;7.000;8.000;9.000\r\n");
    EXPECT_EQ(read(cartella() / "REFPTS.DAT"), "L1;1;2;3\r\n");
    // Unlike the import, which accepts mode 0 and does nothing, the export reports that there is
    // no file to write.
    EXPECT_FALSE(r.EsportaPunti(0));
}

TEST_F(RiposizionamentoFiles, MissingFileGivesAnEmptyListAndTheFolderIsMadeOnWriting)
{
    TRiposizionamento r(ini(), cartella());
    // The point is there to be lost: an import without a file succeeds and must empty the list,
    // not keep the old entries.
    ASSERT_TRUE(r.AggiungiPunto("X", 1, 2, 3));
    EXPECT_TRUE(r.ImportaPunti(1));
    EXPECT_TRUE(r.ListaPunti().empty());

    ASSERT_TRUE(r.AggiungiPunto("X", 1, 2, 3));
    // The data folder does not exist until this call, which has to create it.
    ASSERT_TRUE(r.EsportaPunti(1));
    EXPECT_EQ(read(cartella() / "REFPTS.DAT"), "X;1.000;2.000;3.000\r\n");
}

TEST_F(RiposizionamentoFiles, FileNameCaseFromWindowsIsKept)
{
    // The name differs from REFPTS.DAT only in case. The import must find it, and the export must
    // write to that same file; a second one beside it would leave two lists that drift apart.
    write(cartella() / "RefPts.dat", "OLD;1;2;3\r\n");
    TRiposizionamento r(ini(), cartella());
    ASSERT_TRUE(r.ImportaPunti(1));
    EXPECT_EQ(nomi(r), (std::vector<std::string>{"OLD"}));
    ASSERT_TRUE(r.AggiungiPunto("NEW", 4, 5, 6));
    ASSERT_TRUE(r.EsportaPunti(1));
    EXPECT_EQ(read(cartella() / "RefPts.dat"), "OLD;1.000;2.000;3.000\r\nNEW;4.000;5.000;6.000\r\n");
    EXPECT_FALSE(fs::exists(cartella() / "REFPTS.DAT"));
}

TEST_F(RiposizionamentoFiles, RewriteIsAtomic)
{
    const std::string old = "A;1.000;2.000;3.000\r\nB;4.000;5.000;6.000\r\n";
    write(cartella() / "REFPTS.DAT", old);
    TRiposizionamento r(ini(), cartella());
    ASSERT_TRUE(r.ImportaPunti(1));
    // Changes the list, so that the old and the new text can be told apart inside the hook.
    ASSERT_TRUE(r.InserisciPunto(0, "C", 7, 8, 9));

    // Shows that the hook was called; without this flag an export that skipped the rename would
    // also skip the checks inside it unnoticed.
    bool hookRan = false;
    platform::testing_hooks::setBeforeRenameHook([&](const fs::path& tmp) {
        hookRan = true;
        // The new text is complete beside the old file, which is untouched
        // until the rename.
        EXPECT_EQ(tmp.parent_path(), cartella());
        EXPECT_EQ(read(cartella() / "REFPTS.DAT"), old);
        EXPECT_EQ(read(tmp), "C;7.000;8.000;9.000\r\n" + old);
    });
    const bool written = r.EsportaPunti(1);
    // The hook is global and refers to locals of this test, so it is taken out right after the
    // export, before any later write could call it.
    platform::testing_hooks::setBeforeRenameHook({});
    EXPECT_TRUE(written);
    EXPECT_TRUE(hookRan);
    EXPECT_EQ(read(cartella() / "REFPTS.DAT"), "C;7.000;8.000;9.000\r\n" + old);
}

TEST_F(RiposizionamentoFiles, WriteFailureIsReported)
{
    // The data folder cannot be made: a file stands in its way.
    write(dir_.path() / "blocked", "x");
    // The folder would have to be created below a regular file, which fails, and the export must
    // pass that on as false.
    TRiposizionamento r(ini(), dir_.path() / "blocked" / "data");
    ASSERT_TRUE(r.AggiungiPunto("A", 1, 2, 3));
    EXPECT_FALSE(r.EsportaPunti(1));

    // A folder where the file should be cannot be replaced either.
    fs::create_directories(cartella() / "REFPTS.DAT");
    TRiposizionamento s(ini(), cartella());
    ASSERT_TRUE(s.AggiungiPunto("A", 1, 2, 3));
    EXPECT_FALSE(s.EsportaPunti(1));
    // The failed export leaves what was there in place.
    EXPECT_TRUE(fs::is_directory(cartella() / "REFPTS.DAT"));
}

TEST_F(RiposizionamentoFiles, EncodingIsKeptAndNamesAreNotLost)
{
    // An ANSI file from the Windows terminal: "Cà" in Windows-1252.
    write(cartella() / "REFPTS.DAT", "C\xE0;1;2;3\r\n");
    TRiposizionamento r(ini(), cartella());
    ASSERT_TRUE(r.ImportaPunti(1));
    // In memory the names are UTF-8: the single byte E0 of the file has become the two bytes C3
    // A0.
    EXPECT_EQ(nomi(r), (std::vector<std::string>{"C\xC3\xA0"}));
    ASSERT_TRUE(r.EsportaPunti(1));
    // The encoding found on reading is used again for writing, so the name returns to the one byte
    // E0.
    EXPECT_EQ(read(cartella() / "REFPTS.DAT"), "C\xE0;1.000;2.000;3.000\r\n");

    // A Romanian name ANSI cannot hold: the file becomes UTF-8 with a BOM
    // instead of turning the name into "?".
    const std::string romanian = "Bra\xC8\x99ov";  // Brașov
    ASSERT_TRUE(r.AggiungiPunto(romanian, 4, 5, 6));
    ASSERT_TRUE(r.EsportaPunti(1));
    EXPECT_EQ(read(cartella() / "REFPTS.DAT").substr(0, 3), "\xEF\xBB\xBF");
    // A new object knows nothing of the earlier encoding and has to recognise UTF-8 from the file
    // alone. Both names must survive, the one that was ANSI before included.
    TRiposizionamento s(ini(), cartella());
    ASSERT_TRUE(s.ImportaPunti(1));
    EXPECT_EQ(nomi(s), (std::vector<std::string>{"C\xC3\xA0", romanian}));
}

// ---------------------------------------------------------------------------
// VELKOR.INI [Riposizionamento]

TEST_F(RiposizionamentoFiles, CreateReadsTheModeAndItsData)
{
    // Each mode keeps its own keys, told apart by the suffix _1 or _2, and Attivo says which set
    // is loaded. N_Calc_1 is no number and Q_Calc_1 is left out, to show that both are read as 0.
    write(ini(), "[GPS]\r\nSistema=0\r\n[Riposizionamento]\r\nAbilitato=1\r\nAttivo=1\r\nNome_1=Pilastro\r\n"
                 "E_Orig_1=1000.000\r\nN_Orig_1=2000.000\r\nQ_Orig_1=100.000\r\nE_Calc_1=10.000\r\n"
                 "N_Calc_1=abc\r\nH1_Calc_1=1.5\r\nNome_2=Base\r\nE_Calc_2=99\r\n");
    TRiposizionamento r(ini(), cartella());
    EXPECT_TRUE(r.Abilitato());
    const auto d = r.dati();
    EXPECT_EQ(d->Attivo, 1);
    EXPECT_EQ(d->Nome, "Pilastro");
    EXPECT_EQ(d->E_Orig, 1000.0);
    EXPECT_EQ(d->N_Orig, 2000.0);
    EXPECT_EQ(d->Q_Orig, 100.0);
    EXPECT_EQ(d->E_Calc, 10.0);
    EXPECT_EQ(d->N_Calc, 0.0);  // not a number
    EXPECT_EQ(d->Q_Calc, 0.0);  // missing
    EXPECT_EQ(d->H1_Calc, 1.5);
    // True because all three origin coordinates are different from 0.
    EXPECT_TRUE(d->origineImpostata());

    // The settings page switches to the base mode: its own keys, no origin.
    r.ImpostaModo(2);
    // The data is fetched again after the change of mode; d still refers to the set obtained
    // before it.
    const auto b = r.dati();
    EXPECT_EQ(b->Attivo, 2);
    EXPECT_EQ(b->Nome, "Base");
    EXPECT_EQ(b->E_Calc, 99.0);
    // The origin of 1000 from the local mode must not be carried over into the base mode.
    EXPECT_EQ(b->E_Orig, 0.0);
}

TEST_F(RiposizionamentoFiles, UnknownOrMissingModeIsOff)
{
    // There is no settings file at this point, so the defaults apply: not enabled, mode off.
    TRiposizionamento none(ini(), cartella());
    EXPECT_FALSE(none.Abilitato());
    EXPECT_EQ(none.Attivo(), 0);

    // The number 7 is no known mode and is read as 0, the same treatment pubblica gives to unknown
    // modes.
    write(ini(), "[Riposizionamento]\r\nAbilitato=1\r\nAttivo=7\r\n");
    TRiposizionamento r(ini(), cartella());
    EXPECT_EQ(r.Attivo(), 0);
}

TEST_F(RiposizionamentoFiles, EsportaDatiWritesTheKeysOfTheMode)
{
    // E_Orig_2 is planted for the last part of the test, which checks that a write in mode 2
    // leaves it at 5.
    write(ini(), "[GPS]\r\nSistema=1\r\n[Riposizionamento]\r\nAbilitato=1\r\nAttivo=0\r\nE_Orig_2=5\r\n");
    TRiposizionamento r(ini(), cartella());
    const std::string before = read(ini());

    // Mode 0 writes nothing.
    EXPECT_TRUE(r.EsportaDati());
    EXPECT_EQ(read(ini()), before);

    DatiRiposizionamento d = dati(1, {1000.0, 2000.0, 100.0}, {10.0, 20.0, 5.0});
    d.Nome = "P";
    d.H2_Calc = 2.25;
    // Publishing changes the set in memory only; the keys reach the file with EsportaDati, under
    // the suffix of the published mode.
    r.pubblica(d);
    ASSERT_TRUE(r.EsportaDati());
    IniFile f;
    ASSERT_TRUE(f.load(ini()));
    // The default "?" shows a key that is not in the file, which an empty default would hide.
    EXPECT_EQ(f.readString("Riposizionamento", "Nome_1", "?"), "P");
    EXPECT_EQ(f.readString("Riposizionamento", "E_Orig_1", "?"), "1000.000");
    EXPECT_EQ(f.readString("Riposizionamento", "Q_Calc_1", "?"), "5.000");
    EXPECT_EQ(f.readString("Riposizionamento", "H2_Calc_1", "?"), "2.250");
    // The mode itself is the settings page's key; the rest of the file stays.
    EXPECT_EQ(f.readString("Riposizionamento", "Attivo", "?"), "0");
    EXPECT_EQ(f.readString("GPS", "Sistema", "?"), "1");
    EXPECT_EQ(f.readString("Riposizionamento", "E_Orig_2", "?"), "5");

    // Mode 2 has no origin keys.
    DatiRiposizionamento b = dati(2, {7.0, 7.0, 7.0}, {300.0, 700.0, 50.0});
    // Writes the set passed in, without publishing it first.
    ASSERT_TRUE(r.scriviDati(b));
    ASSERT_TRUE(f.load(ini()));
    EXPECT_EQ(f.readString("Riposizionamento", "E_Calc_2", "?"), "300.000");
    EXPECT_EQ(f.readString("Riposizionamento", "E_Orig_2", "?"), "5");

    // The values read back as written.
    EXPECT_EQ(r.leggiDati(1), d);
}

TEST_F(RiposizionamentoFiles, SettingsWriteFailureIsReported)
{
    // The folder of the settings file is not created on writing, unlike the data folder of the
    // point files, so the export fails.
    TRiposizionamento r(dir_.path() / "missing" / "VELKOR.INI", cartella());
    r.pubblica(dati(1, {1000.0, 2000.0, 100.0}, {10.0, 20.0, 5.0}));
    EXPECT_FALSE(r.EsportaDati());
    // Built without paths, the object has no settings file to write to, and it must say so even
    // though publishing works.
    TRiposizionamento unset;
    unset.pubblica(dati(1, {1000.0, 2000.0, 100.0}, {10.0, 20.0, 5.0}));
    EXPECT_FALSE(unset.EsportaDati());
}

} // namespace
} // namespace velkor
