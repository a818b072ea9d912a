// labels: settings
#include "core/formati.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>

#include "core/ini_file.h"

using namespace velkor;
namespace fs = std::filesystem;

namespace {

// A directory for one test, removed with its contents when the object goes out of scope. The
// process number and a random number in the name keep tests running at the same time apart.
class TempDir {
public:
    TempDir()
        : path_(fs::temp_directory_path() /
                ("velkor-um-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}())))
    {
        fs::create_directories(path_);
    }
    ~TempDir() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Binary mode keeps the line ends exactly as given. The temporary stream closes at the end of the
// statement, so the file is complete before the next call reads it; an existing file is replaced.
void writeFile(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

// The codes come in list order, so a code's place here is the index that the Sup_ methods take and
// return.
std::vector<std::string> codesOf(const CFormati& f)
{
    std::vector<std::string> codes;
    for (const RElFormato& u : f.Sup_List())
        codes.push_back(u.Codice);
    return codes;
}

} // namespace

TEST(Formati, ReadsALineOfTheUnitFile)
{
    // The fields are code, local name, name, note, factor and an optional symbol. Blanks around
    // them are dropped, and the local name goes in brackets after the name.
    const auto u = leggiRigaFormato("ITA_SM, metro quadro, Square meter, SI, 0.0001");
    ASSERT_TRUE(u);
    EXPECT_EQ(u->Codice, "ITA_SM");
    EXPECT_EQ(u->Nome, "Square meter (metro quadro)");
    EXPECT_EQ(u->Nota, "SI");
    EXPECT_EQ(u->FattMolt, 0.0001);
    EXPECT_EQ(u->Simbolo, "Sq");  // the blank after the third comma is one of the three characters

    struct Case {
        const char* line;
        bool kept;
        const char* name;
        const char* symbol;
    };
    // Without a sixth field the symbol is cut from the name: Morgen gives "Mor". In "0,5" the
    // factor field is just 0, which is refused, and the 5 lands in the symbol's place.
    const Case cases[] = {
        {"INT_AC,,Acre,US,0.40468564224,ac", true, "Acre", "ac"},
        {"GER_MG,  ,Morgen,old,0.25", true, "Morgen", "Mor"},  // a blank local name adds nothing
        {"ITA_PT,pertica,Pertica milanese,,0.0654,  pt  ", true, "Pertica milanese (pertica)", "pt"},
        {"CHN_MU,亩,Mǔ unit,,0.0666667", true, "Mǔ unit (亩)", "Mǔ"},
        {"  ; comment", false, "", ""},
        {"# comment", false, "", ""},
        {"   ", false, "", ""},
        // A factor that is missing, not a number, zero, negative or out of
        // range would make every area inf or NaN: such a line is skipped.
        {"ITA_X,,Broken", false, "", ""},
        {"ITA_X,,Broken,,abc", false, "", ""},
        {"ITA_X,,Broken,,0", false, "", ""},
        {"ITA_X,,Broken,,-1", false, "", ""},
        {"ITA_X,,Broken,,1e999", false, "", ""},
        {"ITA_X,,Broken,,0,5", false, "", ""},  // a decimal comma splits the field
    };
    for (const Case& c : cases) {
        const auto unit = leggiRigaFormato(c.line);
        // name and symbol count only for lines that are kept; a skipped line gives no unit at all.
        ASSERT_EQ(unit.has_value(), c.kept) << c.line;
        if (unit) {
            EXPECT_EQ(unit->Nome, c.name) << c.line;
            EXPECT_EQ(unit->Simbolo, c.symbol) << c.line;
            EXPECT_TRUE(std::isfinite(unit->FattMolt) && unit->FattMolt > 0);
        }
    }
}

TEST(Formati, BuiltInUnitsWithoutTheFile)
{
    TempDir dir;
    CFormati f(dir.path());
    const auto list = f.Sup_List();
    // With no unit file in the directory three built-in units stand in. None of them is chosen
    // yet, which the index -1 says.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(codesOf(f), (std::vector<std::string>{"INT_HA", "INT_SM", "INT_MU"}));
    EXPECT_EQ(list[0].Nome, "Hectare");
    EXPECT_EQ(list[0].Simbolo, "ha");
    EXPECT_EQ(list[0].Nota, "100x100 m");
    EXPECT_EQ(list[1].FattMolt, 0.0001);
    EXPECT_EQ(list[2].FattMolt, 0.0666667);
    EXPECT_EQ(f.Sup_ActualIndex(), -1);
}

TEST(Formati, AllCommentFileGivesTheHectareAlone)
{
    TempDir dir;
    writeFile(dir.path() / "obmeas.inf", "; units\r\n# none yet\r\n\r\n");  // any case of the name
    CFormati f(dir.path());
    // A file that exists but holds no unit does not bring back the three built-in ones. The list
    // stays empty until Sup_ReadSett adds the hectare, so that a current unit exists afterwards.
    EXPECT_TRUE(f.Sup_List().empty());
    EXPECT_EQ(f.Sup_ReadSett(dir.path() / "VELKOR.INI", 1), 0);
    EXPECT_EQ(codesOf(f), (std::vector<std::string>{"INT_HA"}));
    EXPECT_EQ(f.unitaCorrente()->FattMolt, 1.0);
}

TEST(Formati, ChosenUnitComesFromTheSettingsFile)
{
    TempDir dir;
    writeFile(dir.path() / "OBMEAS.INF",
              "INT_HA,,Hectare,100x100 m,1,ha\n"
              "ITA_SM, metro quadro, Square meter, SI, 0.0001\n"
              "INT_SM,,Square meter,SI,0.0001,sm\n"
              "ITA_BIO,biolca,Biolca,Emilia,0.2913,bi\n");
    // The settings file does not exist yet, so the first three reads go by language alone. In the
    // list above ITA_SM is at 1, INT_SM at 2 and ITA_BIO at 3.
    const fs::path ini = dir.path() / "VELKOR.INI";
    CFormati f(dir.path());

    // No key: language 0 looks up ITA_SM, the others INT_SM.
    EXPECT_EQ(f.Sup_ReadSett(ini, 0), 1);
    EXPECT_EQ(f.Sup_ReadSett(ini, 1), 2);
    EXPECT_EQ(f.Sup_ReadSett(ini, 5), 2);

    // Section and key are found in any case. Each Sup_ReadSett reads the file again, so the
    // rewritten text counts at once.
    writeFile(ini, "[format]\r\nareafmt = ITA_BIO\r\n");
    EXPECT_EQ(f.Sup_ReadSett(ini, 1), 3);
    writeFile(ini, "[FORMAT]\r\nAreaFmt=ita_bio\r\n");  // codes are compared exactly
    // A key with an unknown code gives the first unit, index 0, not the language's own choice of 2
    // that an absent key gives.
    EXPECT_EQ(f.Sup_ReadSett(ini, 1), 0);

    ASSERT_TRUE(f.setSup_ActualIndex(3));
    EXPECT_EQ(f.Sup_WriteSett(ini), 3);
    // A separate reader shows that the unit's code is saved, not its position, so the choice does
    // not depend on the order of the unit file.
    IniFile written;
    ASSERT_TRUE(written.load(ini));
    EXPECT_EQ(written.readString("FORMAT", "AreaFmt", ""), "ITA_BIO");
    // Four units make 0 to 3 the valid indexes; both neighbours of that range are refused.
    EXPECT_FALSE(f.setSup_ActualIndex(4));
    EXPECT_FALSE(f.setSup_ActualIndex(-1));
}

TEST(Formati, UnitsOfferedByLanguage)
{
    TempDir dir;
    writeFile(dir.path() / "OBMEAS.INF",
              "INT_HA,,Hectare,,1,ha\n"
              "ITA_SM,,Metro quadro,,0.0001,mq\n"
              "ITA_BIO,,Biolca,,0.2913,bi\n"
              "INT_SM,,Square meter,,0.0001,sm\n");
    CFormati f(dir.path());
    std::vector<std::string> names;

    // The chosen unit is set by its index in the whole list, while Sup_LoadList2ListString returns
    // its position in the shortened one: Biolca is 2 in the first and 1 in the second.
    ASSERT_TRUE(f.setSup_ActualIndex(2));
    EXPECT_EQ(f.Sup_LoadList2ListString(names, 0), 1);  // Biolca is second among the Italian units
    EXPECT_EQ(names, (std::vector<std::string>{"Metro quadro", "Biolca"}));
    // These codes run parallel to the names just loaded, so a position picked among the names
    // leads back to its unit.
    EXPECT_EQ(f.Sup_TmpStrLst(), (std::vector<std::string>{"ITA_SM", "ITA_BIO"}));

    // No unit of that language: all of them.
    EXPECT_EQ(f.Sup_LoadList2ListString(names, 2), 2);
    // The names are replaced at each call, not added to: 4 here, not 2 + 4.
    EXPECT_EQ(names.size(), 4u);

    // No language chosen: the international units; the chosen one is not
    // among them, so position 0.
    EXPECT_EQ(f.Sup_LoadList2ListString(names, -1), 0);
    EXPECT_EQ(f.Sup_TmpStrLst(), (std::vector<std::string>{"INT_HA", "INT_SM"}));
}

TEST(Formati, AddingAndLookingUp)
{
    CFormati f;
    // Texts are trimmed when a unit is added, and the result is its index, or -1 for a refused
    // factor. NaN needs its own case because every ordered comparison with it is false.
    EXPECT_EQ(f.Sup_LstAddEl("  INT_X ", " X ", " d ", " x ", 2.5), 0);
    EXPECT_EQ(f.Sup_LstAddEl("INT_Z", "Z", "", "z", 0.0), -1);  // no unit of size 0
    EXPECT_EQ(f.Sup_LstAddEl("INT_N", "N", "", "n", std::nan("")), -1);
    EXPECT_EQ(f.Sup_Code2Index("INT_X"), 0);
    // Looking up does not trim: the stored code has no leading blank, so this one is not found.
    EXPECT_EQ(f.Sup_Code2Index(" INT_X"), -1);
    EXPECT_EQ(f.Sup_Code2Index("INT_Y"), -1);
    EXPECT_EQ(f.Sup_List()[0].Nome, "X");
    // None chosen: the first unit is written.
    TempDir dir;
    EXPECT_EQ(f.Sup_WriteSett(dir.path() / "VELKOR.INI"), 0);
    CFormati empty;
    // With no units there is nothing to write and no current unit; unlike Sup_ReadSett, writing
    // does not add the hectare.
    EXPECT_EQ(empty.Sup_WriteSett(dir.path() / "VELKOR.INI"), -1);
    EXPECT_FALSE(empty.unitaCorrente());
}
