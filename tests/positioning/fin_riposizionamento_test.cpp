// labels: projection
//
// The repositioning window's logic, driven without a display: the live
// positions keep their shift until OK, choosing a listed point never leaves
// the local mode shifting by the whole known coordinates, the mode buttons,
// the point list and the captions.

#include "positioning/fin_riposizionamento.h"
#include "positioning/support/grid_files.h"

#include "core/gnss_state.h"
#include "core/ini_file.h"
#include "core/traduzioni.h"
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace velkor {
namespace {

namespace fs = std::filesystem;

const TBaseInfo kNoBase{};

class FinRiposizionamentoTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The settings page registers these at start.
        Trad_AddVoice("StrPosUseBaseCoord", "Positioning using BASE coordinates");
        Trad_AddVoice("StrPROJCoordFrom%s", "PROJECT coordinate from %s");
        Trad_AddVoice("StrSetReferencePoint", "Save Reference Point");
    }

    void SetUp() override
    {
        // A local reference saved earlier: receiver at 500000, 5000000, 200
        // became the point OLD at 100, 200, 10.
        writeIni("[Riposizionamento]\r\nAbilitato=1\r\nAttivo=1\r\nNome_1=OLD\r\nE_Orig_1=500000.000\r\n"
                 "N_Orig_1=5000000.000\r\nQ_Orig_1=200.000\r\nE_Calc_1=100.000\r\nN_Calc_1=200.000\r\n"
                 "Q_Calc_1=10.000\r\nH1_Calc_1=1.000\r\nH2_Calc_1=2.000\r\nNome_2=BASE1\r\nE_Calc_2=300.000\r\n"
                 "N_Calc_2=400.000\r\nQ_Calc_2=50.000\r\n");
        writeFile(cartella() / "REFPTS.DAT", "P1;1000.000;2000.000;100.000\r\nP2;1500.000;2500.000;150.000\r\n");
        writeFile(cartella() / "REFPTSBASE.DAT", "B1;11.000;22.000;33.000\r\n");
        rip_.Create(ini(), cartella());
        riceviFix({500010.0, 5000020.0, 201.0});
    }

    fs::path ini() const { return dir_.path() / "VELKOR.INI"; }
    fs::path cartella() const { return dir_.path() / "data"; }
    void writeIni(const std::string& text) const { writeFile(ini(), text); }
    static void writeFile(const fs::path& p, const std::string& bytes)
    {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    static std::string read(const fs::path& p) { return platform::readFileBytes(p).value_or("<missing>"); }
    std::string iniKey(const std::string& key) const
    {
        IniFile f;
        EXPECT_TRUE(f.load(ini()));
        return f.readString("Riposizionamento", key, "<none>");
    }

    // The receiver's own position, as the parser leaves it.
    void riceviFix(const PuntoPiano& p)
    {
        gnss_.Scrivi([&](GnssRecords& r) {
            r.Strumento.StatoGPS.EstGPSOrig = p.Est;
            r.Strumento.StatoGPS.NordGPSOrig = p.Nord;
            r.Strumento.StatoGPS.QuotaGPSOrig = p.Quota;
        });
    }
    void base(bool attiva, double e, double n, double q)
    {
        gnss_.Scrivi([&](GnssRecords& r) {
            r.Strumento.Base.Attiva = attiva;
            r.Strumento.Base.Est = e;
            r.Strumento.Base.Nord = n;
            r.Strumento.Base.Quota = q;
        });
    }

    testing::TempDir dir_;
    TRiposizionamento rip_;
    GnssState gnss_;
};

TEST_F(FinRiposizionamentoTest, ShowsTheDataInUse)
{
    TFinRiposizionamento fin(rip_, gnss_);
    fin.Inizializza();
    const VistaRiposizionamento& v = fin.vista();
    EXPECT_EQ(v.modo, 1);
    EXPECT_EQ(v.colore, ColoreTitoloRiposizionamento::Lime);
    EXPECT_TRUE(v.pannelloVisibile);
    EXPECT_TRUE(v.localeAcceso);
    EXPECT_FALSE(v.baseAccesa);
    EXPECT_TRUE(v.salvaPuntoVisibile);
    EXPECT_FALSE(v.salvaBaseVisibile);
    EXPECT_EQ(v.titolo, "PROJECT coordinate from (500000.000,5000000.000,200.000)");
    EXPECT_TRUE(v.origineImpostata);
    EXPECT_EQ(v.testoSalvaPunto, "Save Reference Point (OLD)");
    EXPECT_EQ(v.nomi, (std::vector<std::string>{"P1", "P2"}));
    EXPECT_EQ(fin.caselle(), (CaselleRiposizionamento{"OLD", "100.000", "200.000", "10.000", "1.000", "2.000"}));
}

// Saving the reference point at 1000, 2000, 100 with the typed point 10, 20, 5
// moves every later position by -990, -1980, -95, from OK on.
TEST_F(FinRiposizionamentoTest, SavedReferencePointShiftsPositionsAfterOk)
{
    const PuntoPiano oldShift = rip_.Applica({1000.0, 2000.0, 100.0}, kNoBase);
    TFinRiposizionamento fin(rip_, gnss_);
    fin.Inizializza();

    riceviFix({1000.0, 2000.0, 100.0});
    fin.caselle() = {"NEW", "10", "20", "5", "0.5", "0.25"};
    fin.SalvaPuntoRiferimento();
    EXPECT_TRUE(fin.vista().origineImpostata);
    EXPECT_EQ(fin.vista().titolo, "PROJECT coordinate from (1000.000,2000.000,100.000)");
    EXPECT_EQ(fin.vista().testoSalvaPunto, "Save Reference Point (NEW)");

    // Not yet in use.
    EXPECT_EQ(rip_.Applica({1000.0, 2000.0, 100.0}, kNoBase), oldShift);
    EXPECT_EQ(iniKey("Nome_1"), "OLD");

    ASSERT_TRUE(fin.Ok());
    EXPECT_EQ(rip_.Applica({1000.0, 2000.0, 100.0}, kNoBase), (PuntoPiano{10.0, 20.0, 5.0}));
    const PuntoPiano later = rip_.Applica({1234.5, 2100.0, 99.0}, kNoBase);
    EXPECT_DOUBLE_EQ(later.Est, 1234.5 - 990.0);
    EXPECT_DOUBLE_EQ(later.Nord, 2100.0 - 1980.0);
    EXPECT_DOUBLE_EQ(later.Quota, 99.0 - 95.0);

    EXPECT_EQ(iniKey("Nome_1"), "NEW");
    EXPECT_EQ(iniKey("E_Orig_1"), "1000.000");
    EXPECT_EQ(iniKey("Q_Calc_1"), "5.000");
    EXPECT_EQ(iniKey("H2_Calc_1"), "0.250");
}

// Choosing a listed point clears the window's origin. The live positions
// keep their old shift until OK, and after OK the cleared origin does not
// move them by the whole known coordinates.
TEST_F(FinRiposizionamentoTest, ChoosingAListedPointNeverShiftsByTheWholeCoordinates)
{
    const PuntoPiano fix{500010.0, 5000020.0, 201.0};
    const PuntoPiano oldShift{110.0, 220.0, 11.0};
    ASSERT_EQ(rip_.Applica(fix, kNoBase), oldShift);

    TFinRiposizionamento fin(rip_, gnss_);
    fin.Inizializza();
    ASSERT_TRUE(fin.Cambia("P2"));
    EXPECT_EQ(fin.caselle().Nome, "P2");
    EXPECT_EQ(fin.caselle().Est, "1500.000");
    EXPECT_EQ(fin.caselle().Nord, "2500.000");
    EXPECT_EQ(fin.caselle().Quota, "150.000");
    EXPECT_FALSE(fin.vista().origineImpostata);
    EXPECT_EQ(fin.vista().testoSalvaPunto, "Save Reference Point");
    EXPECT_EQ(fin.vista().titolo, "PROJECT coordinate from (0.000,0.000,0.000)");

    // Still the old reference while the window is open.
    EXPECT_EQ(rip_.Applica(fix, kNoBase), oldShift);
    EXPECT_EQ(rip_.dati()->E_Orig, 500000.0);

    // OK without saving the point stores the cleared origin; the positions
    // are then not repositioned at all rather than moved by 100, 200, 10
    // (or by P2's coordinates) plus their whole plane coordinates.
    ASSERT_TRUE(fin.Ok());
    EXPECT_EQ(iniKey("E_Orig_1"), "0.000");
    EXPECT_EQ(rip_.Attivo(), 1);
    EXPECT_EQ(rip_.Applica(fix, kNoBase), fix);

    EXPECT_FALSE(fin.Cambia("NOPE"));
}

TEST_F(FinRiposizionamentoTest, ClosingWithoutOkChangesNothing)
{
    const auto before = rip_.dati();
    const std::string iniBefore = read(ini());
    {
        TFinRiposizionamento fin(rip_, gnss_);
        fin.Inizializza();
        fin.PremiModo(2);
        fin.caselle().Est = "999";
        fin.PremiModo(1);
        fin.Cambia("P1");
        fin.SalvaPuntoRiferimento();
    }
    EXPECT_EQ(*rip_.dati(), *before);
    EXPECT_EQ(read(ini()), iniBefore);
}

struct ModeCase {
    bool abilitato;
    int from;
    int button;
    int expected;
};

TEST_F(FinRiposizionamentoTest, ModeButtons)
{
    const std::vector<ModeCase> cases = {
        {false, 1, 1, 0}, {false, 1, 2, 0}, {false, 0, 1, 0}, {false, 0, 2, 0},
        {true, 1, 1, 0},  {true, 1, 2, 2},  {true, 2, 2, 0},  {true, 0, 1, 1}, {true, 2, 1, 1},
    };
    for (const ModeCase& c : cases) {
        rip_.setAbilitato(true);
        rip_.ImpostaModo(c.from);
        rip_.setAbilitato(c.abilitato);
        TFinRiposizionamento fin(rip_, gnss_);
        fin.Inizializza();
        fin.PremiModo(c.button);
        EXPECT_EQ(fin.vista().modo, c.expected) << c.abilitato << " " << c.from << " " << c.button;
        EXPECT_EQ(rip_.Attivo(), c.from) << "the mode in use changes only with OK";
    }
}

TEST_F(FinRiposizionamentoTest, BaseModeShowsItsOwnDataAndStoresTheBoxesOnOk)
{
    TFinRiposizionamento fin(rip_, gnss_);
    fin.Inizializza();
    fin.PremiModo(2);
    const VistaRiposizionamento& v = fin.vista();
    EXPECT_EQ(v.colore, ColoreTitoloRiposizionamento::Acqua);
    EXPECT_EQ(v.titolo, "Positioning using BASE coordinates");
    EXPECT_FALSE(v.salvaPuntoVisibile);
    EXPECT_TRUE(v.salvaBaseVisibile);
    EXPECT_FALSE(v.origineImpostata);
    EXPECT_EQ(v.nomi, (std::vector<std::string>{"B1"}));
    EXPECT_EQ(fin.caselle().Nome, "BASE1");
    EXPECT_EQ(fin.caselle().Est, "300.000");

    // "Save Reference Base" needs all three base coordinates.
    base(true, 0.0, 4987329.5, 120.0);
    EXPECT_FALSE(fin.SalvaBaseRiferimento());
    EXPECT_EQ(fin.caselle().Est, "300.000");
    base(true, 736446.0261, 4987329.5047, 120.25);
    EXPECT_TRUE(fin.SalvaBaseRiferimento());
    EXPECT_EQ(fin.caselle().Est, "736446.026");
    EXPECT_EQ(fin.caselle().Nord, "4987329.505");
    EXPECT_EQ(fin.caselle().Quota, "120.250");

    fin.caselle().Nome = " CORS ";
    fin.caselle().H1 = "x";
    ASSERT_TRUE(fin.Ok());
    const auto d = rip_.dati();
    EXPECT_EQ(d->Attivo, 2);
    EXPECT_EQ(d->Nome, "CORS");
    EXPECT_DOUBLE_EQ(d->E_Calc, 736446.026);
    EXPECT_EQ(d->H1_Calc, 0.0);
    EXPECT_EQ(iniKey("Nome_2"), "CORS");
    EXPECT_EQ(iniKey("N_Calc_2"), "4987329.505");
    // The base mode leaves the local mode's keys alone.
    EXPECT_EQ(iniKey("Nome_1"), "OLD");

    // Positions are relative to the base, plus the known coordinates.
    const TBaseInfo attiva = gnss_.Leggi([](const GnssRecords& r) { return r.Strumento.Base; });
    const PuntoPiano p = rip_.Applica({736446.0261 + 1.0, 4987329.5047 + 2.0, 121.25}, attiva);
    EXPECT_NEAR(p.Est, 736446.026 + 1.0, 1e-9);
    EXPECT_NEAR(p.Nord, 4987329.505 + 2.0, 1e-9);
}

TEST_F(FinRiposizionamentoTest, AddPutsANewNameFirstAndUpdatesAnOldOneInPlace)
{
    TFinRiposizionamento fin(rip_, gnss_);
    fin.Inizializza();

    fin.caselle() = {"P3", "1.5", "2.5", "3.5", "", ""};
    EXPECT_EQ(fin.Aggiungi(), TFinRiposizionamento::EsitoLista::Fatto);
    EXPECT_EQ(fin.vista().nomi, (std::vector<std::string>{"P3", "P1", "P2"}));

    fin.caselle() = {"P2", "9", "oops", "7", "", ""};
    EXPECT_EQ(fin.Aggiungi(), TFinRiposizionamento::EsitoLista::Fatto);
    EXPECT_EQ(read(cartella() / "REFPTS.DAT"),
              "P3;1.500;2.500;3.500\r\nP1;1000.000;2000.000;100.000\r\nP2;9.000;0.000;7.000\r\n");

    const std::string before = read(cartella() / "REFPTS.DAT");
    fin.caselle().Nome = "A;B";
    EXPECT_EQ(fin.Aggiungi(), TFinRiposizionamento::EsitoLista::NomeNonValido);
    fin.caselle().Nome = "  ";
    EXPECT_EQ(fin.Aggiungi(), TFinRiposizionamento::EsitoLista::NomeNonValido);
    EXPECT_EQ(read(cartella() / "REFPTS.DAT"), before);

    // Adding never touches the reference in use.
    EXPECT_EQ(rip_.dati()->Nome, "OLD");
}

TEST_F(FinRiposizionamentoTest, DeleteRewritesTheFileAndShowsTheFirstPoint)
{
    TFinRiposizionamento fin(rip_, gnss_);
    fin.Inizializza();
    fin.caselle().Nome = "P1";
    EXPECT_EQ(fin.Elimina(), TFinRiposizionamento::EsitoLista::Fatto);
    EXPECT_EQ(fin.vista().nomi, (std::vector<std::string>{"P2"}));
    EXPECT_EQ(fin.caselle().Nome, "P2");
    EXPECT_EQ(fin.caselle().Est, "1500.000");
    EXPECT_EQ(read(cartella() / "REFPTS.DAT"), "P2;1500.000;2500.000;150.000\r\n");
    // Showing the first point is not choosing it: the origin stays.
    EXPECT_TRUE(fin.vista().origineImpostata);

    fin.caselle().Nome = "P9";
    EXPECT_EQ(fin.Elimina(), TFinRiposizionamento::EsitoLista::NonTrovato);
    fin.caselle().Nome = "P2";
    EXPECT_EQ(fin.Elimina(), TFinRiposizionamento::EsitoLista::Fatto);
    EXPECT_TRUE(fin.vista().nomi.empty());
    EXPECT_EQ(read(cartella() / "REFPTS.DAT"), "");
}

TEST_F(FinRiposizionamentoTest, ListWorkNeedsAMode)
{
    rip_.ImpostaModo(0);
    TFinRiposizionamento fin(rip_, gnss_);
    fin.Inizializza();
    EXPECT_FALSE(fin.vista().pannelloVisibile);
    EXPECT_EQ(fin.vista().colore, ColoreTitoloRiposizionamento::Grigio);
    EXPECT_TRUE(fin.vista().nomi.empty());
    fin.caselle().Nome = "X";
    EXPECT_EQ(fin.Aggiungi(), TFinRiposizionamento::EsitoLista::NessunModo);
    EXPECT_EQ(fin.Elimina(), TFinRiposizionamento::EsitoLista::NessunModo);
}

TEST_F(FinRiposizionamentoTest, ListFileThatCannotBeWrittenIsReported)
{
    fs::remove(cartella() / "REFPTS.DAT");
    fs::create_directories(cartella() / "REFPTS.DAT");  // a folder in the file's place
    TFinRiposizionamento fin(rip_, gnss_);
    fin.Inizializza();
    fin.caselle() = {"P3", "1", "2", "3", "", ""};
    EXPECT_EQ(fin.Aggiungi(), TFinRiposizionamento::EsitoLista::ScritturaFallita);
    // The list shows what the file holds, not the point that was not saved.
    EXPECT_TRUE(fin.vista().nomi.empty());
}

TEST_F(FinRiposizionamentoTest, OkReportsASettingsFileThatCannotBeWritten)
{
    TRiposizionamento rip(dir_.path() / "no" / "VELKOR.INI", cartella());
    rip.setAbilitato(true);
    TFinRiposizionamento fin(rip, gnss_);
    fin.Inizializza();
    fin.PremiModo(1);
    riceviFix({1000.0, 2000.0, 100.0});
    fin.caselle() = {"P", "10", "20", "5", "", ""};
    fin.SalvaPuntoRiferimento();
    EXPECT_FALSE(fin.Ok());
    // In use all the same.
    EXPECT_EQ(rip.Applica({1000.0, 2000.0, 100.0}, kNoBase), (PuntoPiano{10.0, 20.0, 5.0}));
}

TEST_F(FinRiposizionamentoTest, AfterTheReferenceSystemDialogTheBaseIsTakenAgain)
{
    base(true, 1.0, 2.0, 3.0);
    TFinRiposizionamento fin(rip_, gnss_);
    fin.DopoSistemaDiRiferimento();
    EXPECT_FALSE(gnss_.Leggi([](const GnssRecords& r) { return r.Strumento.Base.Attiva; }));
}

} // namespace
} // namespace velkor
