// labels: settings
#include "core/impostazioni.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <unistd.h>

#include "core/ini_file.h"
#include "core/program_state.h"
#include "platform/file_system.h"
#include "platform/numbers.h"
#include "platform/process.h"
#include "platform/text_encoding.h"

using namespace velkor;
namespace fs = std::filesystem;
using I = Impostazioni;
using Val = std::variant<bool, std::int32_t, double, std::string>;

namespace {

// Each instance owns one fresh directory under the system temp path. The process id and a random
// number in the name keep test runs at the same time apart. Tests declare it ahead of the settings
// objects that use its files, so C++ destroys it after them and the directory goes last.
class TempDir {
public:
    TempDir()
        : path_(fs::temp_directory_path() /
                ("velkor-set-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}())))
    {
        // This overload throws on failure, so a test stops here instead of going on with a
        // directory that is not there.
        fs::create_directories(path_);
    }
    ~TempDir() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Switches the C locale of the whole process and puts the earlier one back at scope end, so a test
// that fails or returns early does not leave its locale to the next one.
class LocaleScope {
public:
    // A null name only asks for the current locale. The answer is copied into a string at once,
    // because the buffer setlocale returns may be overwritten by the next call.
    explicit LocaleScope(const char* name) : old_(std::setlocale(LC_ALL, nullptr))
    {
        // For a locale that is not installed setlocale returns null and changes nothing. ok() is
        // then false, and the destructor just sets the unchanged locale again.
        ok_ = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~LocaleScope() { std::setlocale(LC_ALL, old_.c_str()); }
    bool ok() const { return ok_; }

private:
    std::string old_;
    bool ok_ = false;
};

// The stream is a temporary, so it is closed and flushed when the statement ends and the file can
// be read right after the call. An existing file is replaced. Binary mode leaves line ends and
// UTF-16 bytes as given.
void writeFile(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

// Gives values of different kinds one text form, so the tests can compare and print them alike. A
// bool becomes 0 or 1, and a double has at most six significant digits, so 7.25 gives "7.25" and
// 1.0 gives "1". The stream follows the C++ global locale, which setlocale does not change, so
// LocaleScope brings no comma in here.
std::string show(const Val& v)
{
    std::ostringstream out;
    std::visit([&](const auto& x) { out << x; }, v);
    return out.str();
}

// Reads the setting a table row points to, whatever its type. The lambda names Val as its return
// type because std::visit needs the same type from each alternative.
Val get(const Impostazioni& s, const SettingField& f)
{
    return std::visit(
        [&](auto member) -> Val {
            using M = decltype(member);
            // Text settings are read with get() and the atomic ones with load(). if constexpr
            // compiles just the branch that fits the member's type.
            if constexpr (std::is_same_v<M, SharedValue<std::string> Impostazioni::*>)
                return (s.*member).get();
            else
                return (s.*member).load();
        },
        f);
}

// Writes one setting through scrivi and passes on its result. The value must be of the field's own
// kind: std::get throws on a mismatch, so a row with, say, an integer sample for a double field
// fails its test instead of being converted.
bool put(Impostazioni& s, const SettingField& f, const Val& v)
{
    return std::visit(
        [&](auto member) -> bool {
            using M = decltype(member);
            if constexpr (std::is_same_v<M, std::atomic<bool> Impostazioni::*>)
                return s.scrivi(member, std::get<bool>(v));
            else if constexpr (std::is_same_v<M, std::atomic<std::int32_t> Impostazioni::*>)
                return s.scrivi(member, std::get<std::int32_t>(v));
            else if constexpr (std::is_same_v<M, std::atomic<double> Impostazioni::*>)
                return s.scrivi(member, std::get<double>(v));
            else
                return s.scrivi(member, std::get<std::string>(v));
        },
        f);
}

Val i32(std::int32_t v) { return v; }
// Building the string explicitly keeps the char pointer from turning into the bool alternative of
// Val.
Val str(const char* v) { return std::string(v); }

// The keys as the settings file is documented: section, key, the value it
// sets, its default (working mode 1), a value to write, a stored text that
// is not of the key's kind and what that text gives (the default for keys
// read as numbers, 0 for numbers read as text; nullptr: any text is valid).
struct Row {
    const char* section;
    const char* key;
    SettingField field;
    // Must be the value for working mode 1, the mode load() uses unless told otherwise; mode 2 has
    // other defaults for two of the keys.
    Val def;
    // Has to differ from the default, or a key that is never stored would go unnoticed when read
    // back. It must also lie inside the limits applied on writing and loading: 35 for MaxSpeed
    // comes back as 35, while 500 would come back as 50.
    Val sample;
    const char* bad;
    // Left empty in the rows whose bad text is nullptr; the test that reads it passes over those
    // rows.
    Val badGives;
};

// Built on the first call and then shared by the tests. Rows of one section must stay together:
// sampleFile() and the bad value test start a new header whenever the section changes, and the
// keys under a second header of the same name would not be read.
const std::vector<Row>& rows()
{
    static const std::vector<Row> table = {
        {"GENERAL", "LastTool", &I::ListaIndexAttrezzoCorrente, i32(0), i32(2), "x", i32(0)},
        {"GENERAL", "PredictedPasses", &I::NFilePredette, i32(30), i32(12), "x", i32(30)},
        {"GENERAL", "Easy_Mode", &I::EasyMode, false, true, "x", false},
        {"GENERAL", "SimulGPS1", &I::SimulGPS1, false, true, "x", false},
        {"GENERAL", "SimulGPS2", &I::SimulGPS2, false, true, "x", false},
        {"GENERAL", "SimulGPS3", &I::SimulGPS3, false, true, "x", false},
        {"GENERAL", "SimulScheda", &I::SimulScheda, false, true, "x", false},
        {"GENERAL", "VisualizzaInvio", &I::VisualizzaInvio, false, true, "x", false},
        {"GENERAL", "VisualizzaRicezione", &I::VisualizzaRicezione, false, true, "x", false},
        {"GENERAL", "AutoStart", &I::AutoStart, false, true, "x", false},
        {"GENERAL", "AbilitaGPSPos", &I::AbilitaGPSPos, false, true, "x", false},
        {"GENERAL", "AbilitaGPS2", &I::AbilitaGPS2, false, true, "x", false},
        {"GENERAL", "AbilitaGPS3", &I::AbilitaGPS3, false, true, "x", false},
        {"GENERAL", "AbilitaFileLogNMEA", &I::AbilitaFileLogNMEA, false, true, "x", false},
        {"GENERAL", "DisabilitaBase", &I::DisabilitaBase, false, true, "x", false},
        {"GENERAL", "DisabilitaFileKML", &I::DisabilitaFileKML, false, true, "x", false},
        {"GENERAL", "SalvaLavoroOgniSec", &I::SalvaLavoroOgniSec, i32(60), i32(0), "x", i32(60)},
        {"GENERAL", "LastPassRef", &I::LastPassRef_ABCurvo, i32(1), i32(-3), "x", i32(1)},
        {"GENERAL", "NLines", &I::NLines_ABCurvo, i32(1), i32(4), "x", i32(1)},
        {"GENERAL", "Language", &I::Lingua, i32(1), i32(20), "x", i32(1)},
        {"GENERAL", "Pro", &I::Pro, false, true, "x", false},
        {"GENERAL", "WinRar", &I::WinRar, str("C:\\Program Files\\WinRAR\\WinRAR.exe"), str("/usr/bin/unrar"), nullptr, {}},
        {"GENERAL", "KeyBoard", &I::KeyBoard, str(""), str("/usr/bin/onboard"), nullptr, {}},
        {"GENERAL", "PwdSetMacchina", &I::PwdSetMacchina, str(""), str("$argon2id$v=19$m=65536$c2FsdA$aGFzaA"), nullptr, {}},
        {"GENERAL", "CodePwdMacchina", &I::CodePwdMacchina, str(""), str("$argon2id$v=19$m=65536$c2FsdA$Y29kZQ"), nullptr, {}},

        {"VIEW", "DimZoomNrm", &I::ZoomDimNorm, 6.0, 7.25, "x", 0.0},
        {"VIEW", "DimZoomTrk", &I::ZoomDimTracc, 2.0, 0.1, "x", 0.0},
        {"VIEW", "ZoomChange", &I::ZoomChange, true, false, "x", true},
        {"VIEW", "ZoomCenter", &I::ZoomCentro, false, true, "x", false},
        {"VIEW", "AllPorts", &I::ShowAllPorts, false, true, "x", false},
        {"VIEW", "NoFPorts", &I::NoForcePorts, false, true, "x", false},
        {"VIEW", "FileGPSType", &I::FileGPSType, false, true, "x", false},
        {"VIEW", "ContornoAMano", &I::ContornoAMano, false, true, "x", false},
        {"VIEW", "CurveFile", &I::CurveFile, false, true, "x", false},
        {"VIEW", "SensibilitaGPS", &I::SensibilitaGPS, false, true, "x", false},
        {"VIEW", "PulsAggancio", &I::PulsAggancio, i32(-1), i32(1), "x", i32(-1)},
        {"VIEW", "ViewMaster", &I::ViewMaster, false, true, "x", false},
        {"VIEW", "ViewSlave", &I::ViewSlave, false, true, "x", false},
        {"VIEW", "View2Master", &I::View2Master, false, true, "x", false},
        {"VIEW", "View3Master", &I::View3Master, false, true, "x", false},
        {"VIEW", "ContFree", &I::FaiCont_Free, false, true, "x", false},

        {"GRAPHIC", "Transparency", &I::Transparency, str("MEDIUM"), str("HIGH"), nullptr, {}},
        {"GRAPHIC", "TransparencyTrac", &I::TransparencyTrac, false, true, "x", false},
        {"GRAPHIC", "OffSetLarg", &I::OffSetLarg, 0.0, -0.35, "x", 0.0},
        {"GRAPHIC", "VistaFissa", &I::Draw_DirGraf, true, false, "x", true},

        {"PRECISION", "PassExtensionMode", &I::Pass_ExtensionMode, i32(0), i32(2), "x", i32(0)},
        {"PRECISION", "MinDistPt", &I::PrecPtDistMinTxt, str("0.2"), str("0.35"), "x", str("x")},
        {"PRECISION", "MinDistPtRtk", &I::PrecPtDistMinRtk, str("0.01"), str("0.05"), "x", str("x")},
        {"PRECISION", "HookDist", &I::PrecDistAggancioStr, str("1.00"), str("2.50"), "x", str("x")},
        {"PRECISION", "HookAng", &I::PrecAngStaccoStr, str("45.00"), str("60.00"), "x", str("x")},
        {"PRECISION", "OptPassRay", &I::PrecOttimizzaPass, 1.0, 2.5, "x", 0.0},
        {"PRECISION", "HookSecond", &I::SecondForAggancio, i32(1), i32(7), "x", i32(0)},
        {"PRECISION", "SecRecord", &I::IntervalRecord, i32(2), i32(9), "x", i32(0)},
        {"PRECISION", "AgganciaSempre", &I::AgganciaSempre, false, true, "x", false},
        {"PRECISION", "ShowSight", &I::MostraMirinoTrc, true, false, "x", true},
        {"PRECISION", "DirectionManager", &I::DirectionManager, i32(0), i32(1), "x", i32(0)},

        {"GPS", "Sistema", &I::GPSSistema, i32(0), i32(2), "x", i32(0)},
        {"GPS", "Zona", &I::GPSZona, i32(0), i32(35), "x", i32(0)},
        {"GPS", "Fuso", &I::GPSFuso, i32(0), i32(33), "x", i32(0)},
        {"GPS", "Receiver", &I::Receiver, str("UB"), str("Novàtel"), nullptr, {}},
        {"GPS", "UseGPNTR", &I::UseGPNTR, false, true, "x", false},
        {"GPS", "SBASType", &I::TipoSBAS, i32(0), i32(3), "x", i32(0)},
        {"GPS", "RTKRadioSpeed", &I::RadioSpeed, i32(9600), i32(38400), "x", i32(9600)},
        {"GPS", "RTKSendBaseCfg", &I::SendBaseCfg, false, true, "x", false},

        {"LOOK", "CombiColor", &I::CombineColor, i32(0), i32(1), "x", i32(0)},
        {"LOOK", "InfoLedBar", &I::InfoBarLed, true, false, "x", true},
        {"LOOK", "InfoWriteDistABD", &I::ScrittaDist, i32(0), i32(2), "x", i32(0)},
        {"LOOK", "PassColor", &I::StrColor, i32(0), i32(6), "x", i32(0)},
        {"LOOK", "GradualColor", &I::GradualColor, false, true, "x", false},
        {"LOOK", "MaxSpeed", &I::MaxSpeed, i32(20), i32(35), "x", i32(20)},
        {"LOOK", "WriteSpeed", &I::WriteSpeed, false, true, "x", false},
        {"LOOK", "LimitPercArea", &I::LimitPercArea, i32(0), i32(80), "x", i32(0)},
        {"LOOK", "PassOverlap", &I::PassOverlap, false, true, "x", false},
        {"LOOK", "SetOverlap", &I::SetOverlap, i32(0), i32(-1), "x", i32(0)},
        {"LOOK", "AutoHook", &I::AutoHook, true, false, "x", true},

        {"PIANTAPALI", "Passate", &I::Passate_ABPPali, false, true, "x", false},
        {"PIANTAPALI", "AbTestata", &I::ABTestata_ABPPali, false, true, "x", false},
        {"PIANTAPALI", "DistFile", &I::DistFile_ABPPali, 2.0, 2.75, "x", 2.0},
        {"PIANTAPALI", "DistPali", &I::DistPali_ABPPali, 3.0, 1.5, "x", 3.0},
        {"PIANTAPALI", "QuotaPali", &I::QuotaPali_ABPPali, false, true, "x", false},
        {"PIANTAPALI", "FileSx", &I::FileSx_ABPPali, i32(50), i32(20), "x", i32(50)},
        {"PIANTAPALI", "FileDx", &I::FileDx_ABPPali, i32(50), i32(21), "x", i32(50)},
        {"PIANTAPALI", "PaliAv", &I::PaliAv_ABPPali, i32(50), i32(22), "x", i32(50)},
        {"PIANTAPALI", "PaliIn", &I::PaliIn_ABPPali, i32(50), i32(23), "x", i32(50)},
        {"PIANTAPALI", "NumCampi", &I::NumCampi_ABPPali, i32(1), i32(3), "x", i32(1)},
        {"PIANTAPALI", "DistCampi", &I::DistCampi_ABPPali, 5.0, 0.1, "x", 5.0},
        {"PIANTAPALI", "DistMax", &I::DistMx_ABPPali, i32(0), i32(400), "x", i32(0)},
        {"PIANTAPALI", "OffsetPaliDX", &I::OffsetPaliDX_ABPPali, false, true, "x", false},
        {"PIANTAPALI", "OffsetColloc", &I::OffsetColloc_ABPPali, i32(0), i32(5), "x", i32(0)},

        {"GestDirezione", "GestDirezDaGPS", &I::GestDirezDaGPS, false, true, "x", false},
        {"GestDirezione", "SecondiPrecDistanza", &I::SecondiPrecDistanza, i32(1), i32(4), "x", i32(1)},
        {"GestDirezione", "SecondiPrecDirezione", &I::SecondiPrecDirezione, i32(1), i32(5), "x", i32(1)},
        {"GestDirezione", "SecondiPrecRotazione", &I::SecondiPrecRotazione, i32(1), i32(6), "x", i32(1)},
        {"GestDirezione", "GradiPrecRotazione", &I::GradiPrecRotazione, 2.0, 0.5, "x", 2.0},
    };
    return table;
}

// Loads with a throwaway program state, for tests that look at the settings alone. Five tools keep
// the sample LastTool=2 inside the list; with two or fewer it would be reset to 0 and the
// comparison with the sample would fail.
void load(Impostazioni& s, int mode = 1, int tools = 5)
{
    ProgramState state;
    VKCaricaImpostazioni(s, state, ContestoCaricamento{mode, tools});
}

// A file holding every key with its sample value, in the given section
// spelling.
std::string sampleFile()
{
    std::string text;
    std::string section;
    for (const Row& r : rows()) {
        // Starts empty, so the first row opens a section too.
        if (section != r.section) {
            section = r.section;
            text += "[" + section + "]\r\n";
        }
        std::string value = show(r.sample);
        if (std::holds_alternative<bool>(r.sample))
            value = std::get<bool>(r.sample) ? "1" : "0";
        // Doubles take the shortest exact form here, because show() would round a sample with more
        // than six digits.
        if (std::holds_alternative<double>(r.sample))
            value = platform::formatShortest(std::get<double>(r.sample));
        text += std::string(r.key) + "=" + value + "\r\n";
    }
    return text;
}

} // namespace

// Compares the program's key table with rows() in both directions, then the member behind each
// key. A key added to or removed from the program has to be changed in rows() as well.
TEST(Impostazioni, TheKeyTableIsTheDocumentedOne)
{
    std::set<std::pair<std::string, std::string>> documented;
    for (const Row& r : rows())
        documented.insert({r.section, r.key});
    std::set<std::pair<std::string, std::string>> built;
    for (const SettingKey& k : settingKeys()) {
        // insert reports false for a pair already in the set. Without this check a key listed
        // twice would vanish in the set and the comparison below would still succeed.
        EXPECT_TRUE(built.insert({std::string(k.section), std::string(k.key)}).second) << k.key << " twice";
        EXPECT_TRUE(documented.count({std::string(k.section), std::string(k.key)})) << k.key << " not documented";
    }
    // The loop above finds keys that rows() lacks; this equality also finds those that the
    // program's table lacks.
    EXPECT_EQ(built, documented);
    for (const Row& r : rows()) {
        const auto it = std::find_if(settingKeys().begin(), settingKeys().end(),
                                     [&](const SettingKey& k) { return k.section == r.section && k.key == r.key; });
        // Has to be an ASSERT: the next line dereferences the iterator, which is not allowed at
        // the end of the table.
        ASSERT_NE(it, settingKeys().end());
        // Two fields are equal when they have the same type and name the same member, so two keys
        // of one type with swapped targets are found here.
        EXPECT_TRUE(it->field == r.field) << r.key << " sets another value";
    }
}

TEST(Impostazioni, EmptyOrAbsentFileGivesEveryDefault)
{
    TempDir dir;
    const fs::path ini = dir.path() / "VELKOR.INI";
    // The absent case must come first, since the second turn creates the file and leaves it there.
    for (bool exists : {false, true}) {
        if (exists)
            writeFile(ini, "");
        I s(ini);
        load(s);
        for (const Row& r : rows())
            EXPECT_EQ(show(get(s, r.field)), show(r.def)) << r.section << " " << r.key;
    }
    // The values before loading are the same defaults.
    const I fresh;
    // A default constructed object has no file path and is not loaded, so these values come from
    // the member initialisation. It has to agree with what loading gives for mode 1.
    for (const Row& r : rows())
        EXPECT_EQ(show(get(fresh, r.field)), show(r.def)) << r.key;
    // Loading wrote nothing: a missing file stays missing.
    fs::remove(ini);
    I s(ini);
    load(s);
    EXPECT_FALSE(fs::exists(ini));
}

TEST(Impostazioni, DefaultsOfTheCurvedEdition)
{
    TempDir dir;
    // No file exists during this loop, so the values seen are the defaults of the mode. Mode 2
    // gives 5 and 3, the other listed modes 30 and 0.
    for (int mode : {1, 2, 3, 4, 6, 7, 8}) {
        I s(dir.path() / "VELKOR.INI");
        load(s, mode);
        EXPECT_EQ(s.NFilePredette, mode == 2 ? 5 : 30) << mode;
        EXPECT_EQ(s.Pass_ExtensionMode, mode == 2 ? 3 : 0) << mode;
    }
    // A stored value wins in every edition.
    writeFile(dir.path() / "VELKOR.INI", "[GENERAL]\nPredictedPasses=9\n[PRECISION]\nPassExtensionMode=1\n");
    I s(dir.path() / "VELKOR.INI");
    // The stored 9 and 1 match neither the defaults of mode 2 nor those of the other modes, so
    // they can only have come from the file.
    load(s, 2);
    EXPECT_EQ(s.NFilePredette, 9);
    EXPECT_EQ(s.Pass_ExtensionMode, 1);
}

// Writes the keys one by one with one object and loads them with another. There is no separate
// save step between them, so scrivi itself has to bring each value to the file.
TEST(Impostazioni, EveryKeyReadsBackWhatWasWritten)
{
    LocaleScope italian("it_IT.UTF-8");  // a decimal comma must not reach the file
    // Skipped rather than passed, because without a locale that uses a decimal comma the checks on
    // the number format would prove nothing.
    if (!italian.ok())
        GTEST_SKIP() << "it_IT.UTF-8 is not installed (scripts/setup.sh generates it)";
    TempDir dir;
    const fs::path ini = dir.path() / "VELKOR.INI";
    I writer(ini);
    for (const Row& r : rows()) {
        ASSERT_TRUE(put(writer, r.field, r.sample)) << r.key;
        EXPECT_EQ(show(get(writer, r.field)), show(r.sample)) << r.key;
    }
    // A second object is needed: the writer already holds the samples in memory and would show
    // them even if nothing had reached the file.
    I reader(ini);
    load(reader);
    IniFile file;
    ASSERT_TRUE(file.load(ini));
    for (const Row& r : rows()) {
        EXPECT_EQ(show(get(reader, r.field)), show(r.sample)) << r.section << " " << r.key;
        EXPECT_TRUE(file.valueExists(r.section, r.key)) << r.key;
    }
    const std::string text = *platform::readFileBytes(ini);
    EXPECT_NE(text.find("DimZoomNrm=7.25"), std::string::npos);
    EXPECT_NE(text.find("OffSetLarg=-0.35"), std::string::npos);
    // Searches the whole file, which works as long as no sample text contains a comma. Keep that
    // in mind when adding a row.
    EXPECT_EQ(text.find(','), std::string::npos);
}

// Shows the three outcomes of a text that is not a number. PredictedPasses=x gives its default 30,
// HookSecond=x gives 0 although its default is 1, and MinDistPt, which is kept as text, gives "x"
// back.
TEST(Impostazioni, BadValuesGiveDefaultsAndTextNumbersZero)
{
    TempDir dir;
    const fs::path ini = dir.path() / "VELKOR.INI";
    std::string text;
    std::string section;
    for (const Row& r : rows()) {
        if (!r.bad)
            continue;
        if (section != r.section) {
            section = r.section;
            text += "[" + section + "]\n";
        }
        // The blanks around the equals sign are on purpose: text keys are expected to give "x" and
        // not " x", so the reader has to drop them.
        text += std::string(r.key) + " = " + r.bad + "\n";
    }
    writeFile(ini, text);
    I s(ini);
    load(s);
    for (const Row& r : rows()) {
        if (r.bad) {
            EXPECT_EQ(show(get(s, r.field)), show(r.badGives)) << r.section << " " << r.key;
        }
    }
}

// Stores one out of range value at a time and checks what loading makes of it. Some keys are
// bounded, some lose their sign, and some are taken as they stand.
TEST(Impostazioni, RangeGuardsOnLoading)
{
    struct Case {
        const char* line;  // in [LOOK] unless it names its section
        SettingField field;
        std::int32_t value;
    };
    // MaxSpeed is held to 5 to 50, and 0x20 is read as hexadecimal 32. In the PIANTAPALI keys
    // listed a negative number becomes positive, -20 giving 20; the lowest 32 bit value has no
    // positive twin, so it becomes 2147483647.
    const Case cases[] = {
        {"MaxSpeed=0", &I::MaxSpeed, 5},  // would divide the speed shade by zero
        {"MaxSpeed=-7", &I::MaxSpeed, 5},
        {"MaxSpeed=500", &I::MaxSpeed, 50},
        {"MaxSpeed=0x20", &I::MaxSpeed, 32},
        {"PassColor=8", &I::StrColor, 7},
        {"PassColor=-1", &I::StrColor, 0},
        {"SetOverlap=2", &I::SetOverlap, 1},
        {"SetOverlap=-9", &I::SetOverlap, -1},
        {"InfoWriteDistABD=3", &I::ScrittaDist, 2},
        {"LimitPercArea=101", &I::LimitPercArea, 100},
        {"LimitPercArea=-1", &I::LimitPercArea, 0},
        {"[PRECISION]\nDirectionManager=4", &I::DirectionManager, 1},
        {"[PIANTAPALI]\nFileSx=-20", &I::FileSx_ABPPali, 20},
        {"[PIANTAPALI]\nOffsetColloc=-2147483648", &I::OffsetColloc_ABPPali, 2147483647},
        {"[PIANTAPALI]\nDistMax=-1", &I::DistMx_ABPPali, 1},
        {"CombiColor=5", &I::CombineColor, 5},    // not bounded: it keeps the colours
        {"[PRECISION]\nHookSecond=-3", &I::SecondForAggancio, -3},  // text keys are taken as written
    };
    TempDir dir;
    const fs::path ini = dir.path() / "VELKOR.INI";
    for (const Case& c : cases) {
        const std::string line = c.line;
        // A line that starts with a bracket brings its own header; the others are put under
        // [LOOK].
        writeFile(ini, line.front() == '[' ? line + "\n" : "[LOOK]\n" + line + "\n");
        I s(ini);
        load(s);
        EXPECT_EQ(std::get<std::int32_t>(get(s, c.field)), c.value) << c.line;
    }
    // The writers hold the same limits.
    I s(ini);
    // This object was not loaded, so MaxSpeed still has its default of 20, and the 5 expected next
    // comes from the writer bounding the 0.
    s.scrivi(&I::MaxSpeed, 0);
    EXPECT_EQ(s.MaxSpeed, 5);
    I again(ini);
    load(again);
    EXPECT_EQ(again.MaxSpeed, 5);
}

// The stored index has to lie between 0 and the number of tools minus one. Each case checks the
// setting, the copy in the program state and what the file holds afterwards.
TEST(Impostazioni, LastToolIsBroughtIntoTheToolList)
{
    struct Case {
        const char* stored;  // nullptr: no key
        int tools;
        std::int32_t index;
        const char* fileAfter;  // nullptr: no key
    };
    const Case cases[] = {
        {"7", 3, 0, "0"},    // past the last of three tools: the first, written back
        {"3", 3, 0, "0"},
        {"2", 3, 2, "2"},
        {"-1", 3, 0, "0"},   // below the first too
        {"x", 3, 0, "x"},    // not a number reads 0, which is in the list: nothing written
        {nullptr, 3, 0, nullptr},
        {"1", 0, 0, "0"},    // no tool at all: 0, and 0 in the file
    };
    TempDir dir;
    const fs::path ini = dir.path() / "VELKOR.INI";
    for (const Case& c : cases) {
        writeFile(ini, std::string("[Dir]\r\nDirData=Data\r\n[GENERAL]\r\n") +
                           (c.stored ? std::string("LastTool=") + c.stored + "\r\n" : "") + "Language=0\r\n");
        I s(ini);
        ProgramState state;
        // A number that no case expects, so the check below fails if loading leaves the state
        // untouched.
        state.NAttrezzo_NewJob = 99;
        VKCaricaImpostazioni(s, state, ContestoCaricamento{1, c.tools});
        EXPECT_EQ(s.ListaIndexAttrezzoCorrente, c.index) << (c.stored ? c.stored : "none");
        EXPECT_EQ(state.NAttrezzo_NewJob, c.index);
        IniFile after;
        ASSERT_TRUE(after.load(ini));
        // The fallback text tells a key that is absent from one that holds 0, which matters for
        // the case without a stored key: the default must not be written to the file.
        EXPECT_EQ(after.readString("GENERAL", "LastTool", "<none>"), c.fileAfter ? c.fileAfter : "<none>");
        EXPECT_EQ(after.readString("Dir", "DirData", ""), "Data");  // the rest of the file is kept
    }
}

TEST(Impostazioni, Utf16TwinReadsLikeItsAnsiFile)
{
    TempDir dir;
    const fs::path ansi = dir.path() / "ansi.ini";
    const fs::path twin = dir.path() / "VELKOR.INI";
    // The samples already hold a [GRAPHIC] section with HIGH. This second one with LOW shows which
    // of the two is used.
    const std::string text = sampleFile() + "[GRAPHIC]\r\nTransparency=LOW\r\n";
    writeFile(ansi, platform::encodeText(text, platform::TextEncoding::Ansi));
    // The twin is converted by iconv and not by the program's own encoder, so an error shared by
    // its encoding and decoding cannot hide.
    const platform::ProcessResult r = platform::runProcess(
        "/usr/bin/iconv", {"-f", "WINDOWS-1252", "-t", "UTF-16LE", ansi.string()}, std::chrono::seconds(20));
    ASSERT_EQ(r.exitCode, 0) << r.error;
    // The UTF-16LE target of iconv writes no byte order mark, so the mark is put in front by hand.
    writeFile(twin, "\xFF\xFE" + r.output);

    I a(ansi);
    I b(twin);
    load(a);
    load(b);
    for (const Row& row : rows())
        EXPECT_EQ(show(get(a, row.field)), show(get(b, row.field))) << row.key;
    // Fixed values are checked as well, because the loop above would also succeed if both files
    // were misread in the same way.
    EXPECT_EQ(b.Transparency.get(), "HIGH");  // a second [GRAPHIC] section is not read
    EXPECT_EQ(b.Receiver.get(), "Novàtel");

    // A write keeps the file in UTF-16.
    ASSERT_TRUE(b.scrivi(&I::Receiver, "Ünicore"));
    const std::string bytes = *platform::readFileBytes(twin);
    // The mark must still be there after the write, and the value read back below shows that the
    // accented letter survived it.
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    I c(twin);
    load(c);
    EXPECT_EQ(c.Receiver.get(), "Ünicore");
}

TEST(Impostazioni, SectionsAndKeysIgnoreCase)
{
    TempDir dir;
    const fs::path ini = dir.path() / "VELKOR.INI";
    // Holds the same section twice in different spelling, with Language=3 in the first and 5 in
    // the second.
    writeFile(ini,
              "[general]\r\nlanguage=3\r\n[Look]\r\nMAXSPEED=33\r\n"
              "[GENERAL]\r\nLanguage=5\r\nNLines=4\r\n");
    I s(ini);
    load(s);
    EXPECT_EQ(s.Lingua, 3);  // one section for readers: the first of its name answers
    EXPECT_EQ(s.MaxSpeed, 33);
    // A write finds the section whatever its spelling and adds no other.
    ASSERT_TRUE(s.scrivi(&I::Lingua, 7));
    IniFile file;
    ASSERT_TRUE(file.load(ini));
    // Reading takes the first section of the name, so finding 7 there means that the write went to
    // the same place a reader looks.
    EXPECT_EQ(file.readInt("GENERAL", "Language", 0), 7);
    // The file was written with three headers, but two of them differ only in case and count as
    // one name.
    EXPECT_EQ(file.sections().size(), 2u);
}

TEST(Impostazioni, ObsoleteSectionsAreDeletedOnLoading)
{
    TempDir dir;
    const fs::path ini = dir.path() / "VELKOR.INI";
    // The two obsolete sections stand between others, one of them in lower case. [GestDirezione]
    // has a similar name but is in use, so the match must be on the whole name.
    writeFile(ini,
              "[GestioneInclinazione]\r\nA=1\r\n[GENERAL]\r\nLastTool=1\r\n[gestionedirezione]\r\nB=2\r\n"
              "[GestDirezione]\r\nSecondiPrecDistanza=3\r\n[MountPoint]\r\nHost=caster\r\n");
    I s(ini);
    load(s);
    EXPECT_EQ(s.SecondiPrecDistanza, 3);
    IniFile file;
    ASSERT_TRUE(file.load(ini));
    // Read again from disk, so the deletion has to have reached the file and not just memory. The
    // remaining sections keep their order, and [MountPoint] stays although none of its keys are in
    // the settings table.
    EXPECT_EQ(file.sections(), (std::vector<std::string>{"GENERAL", "GestDirezione", "MountPoint"}));
    EXPECT_EQ(file.readString("MountPoint", "Host", ""), "caster");
}

TEST(Impostazioni, ColourSetsByCombiColor)
{
    TempDir dir;
    const fs::path ini = dir.path() / "VELKOR.INI";
    // A default constructed set, kept as the reference for values of CombiColor that select no
    // colours.
    const ColoriVista created;
    struct Case {
        const char* stored;
        Colore biancoNero;
        Colore windowNero;
    };
    const Case cases[] = {
        {"0", rgb(255, 255, 255), rgb(247, 235, 198)},
        {"1", rgb(0, 0, 0), rgb(0, 0, 0)},
        {"5", created.ColBiancoNero, created.ColWindowNero},  // keeps the colours the view was created with
        {"-1", created.ColBiancoNero, created.ColWindowNero},
    };
    for (const Case& c : cases) {
        writeFile(ini, std::string("[LOOK]\nCombiColor=") + c.stored + "\n");
        I s(ini);
        std::vector<Colore> painted;
        // Hooks must be set before load(), which calls them. Just the background hook is given, so
        // loading also has to cope with the two empty ones.
        s.setHooks(SettingsHooks{{}, [&](Colore bg) { painted.push_back(bg); }, {}});
        load(s);
        const ColoriVista colours = s.Colori.get();
        EXPECT_EQ(colours.ColBiancoNero, c.biancoNero) << c.stored;
        EXPECT_EQ(colours.ColWindowNero, c.windowNero) << c.stored;
        // Comparing the whole list checks the number of calls too: one repaint per load, already
        // with the final window colour, even when CombiColor leaves the colours unchanged.
        EXPECT_EQ(painted, std::vector<Colore>{c.windowNero}) << c.stored;
    }

    // The day/night switch from night goes back to exactly the created day set.
    I s(ini);
    // Assigning the number does not touch the colours; VKImpostaColori has to be called afterwards
    // to apply it.
    s.CombineColor = 1;
    VKImpostaColori(s);
    EXPECT_EQ(s.Colori.get().ColLimeVerde, rgb(0, 128, 0));
    EXPECT_EQ(s.Colori.get().ColGialloGrigio, rgb(47, 79, 79));
    s.CombineColor = 0;
    VKImpostaColori(s);
    // Compares the whole set, so a colour that the night set changes and the day set forgets to
    // put back is found.
    EXPECT_EQ(s.Colori.get(), created);
}

TEST(Impostazioni, LoadingRunsTheHooks)
{
    TempDir dir;
    const fs::path ini = dir.path() / "VELKOR.INI";
    for (bool simul : {false, true}) {
        writeFile(ini, std::string("[GENERAL]\nSimulScheda=") + (simul ? "1" : "0") + "\n");
        I s(ini);
        int distances = 0;
        int boardWindows = 0;
        // The first hook has to run once per load whatever the file holds, the third only when
        // SimulScheda is set.
        s.setHooks(SettingsHooks{[&] { ++distances; }, {}, [&] { ++boardWindows; }});
        load(s);
        EXPECT_EQ(distances, 1);
        EXPECT_EQ(boardWindows, simul ? 1 : 0);
    }
}

// Six keys are checked as written at exit: two in GRAPHIC, three in GPS and CombiColor in LOOK.
// Other settings reach the file through scrivi when they change.
TEST(Impostazioni, SavingAtExitWritesTheFiveValues)
{
    LocaleScope italian("it_IT.UTF-8");
    TempDir dir;
    const fs::path ini = dir.path() / "VELKOR.INI";
    writeFile(ini, "; kept\r\n[GRAPHIC]\r\nOffSetLarg=9\r\n[LOOK]\r\nMaxSpeed=33\r\n");
    I s(ini);
    load(s);
    // The members are assigned directly, so the file keeps its old contents until the save call
    // below.
    s.OffSetLarg = -1.25;
    s.Draw_DirGraf = false;
    s.GPSSistema = 2;
    s.GPSZona = 34;
    s.GPSFuso = 1;
    s.CombineColor = 1;
    s.MaxSpeed = 44;  // changed without its writer: not saved at exit
    ASSERT_TRUE(VKSalvaImpostazioni(s));

    IniFile file;
    ASSERT_TRUE(file.load(ini));
    // Compared as text because the format matters: at exit this value has three decimals and a
    // point even under a locale with a comma, while scrivi stores the shortest form, such as
    // -0.35.
    EXPECT_EQ(file.readString("GRAPHIC", "OffSetLarg", ""), "-1.250");
    EXPECT_EQ(file.readString("GRAPHIC", "VistaFissa", ""), "0");
    EXPECT_EQ(file.readInt("GPS", "Sistema", 0), 2);
    EXPECT_EQ(file.readInt("GPS", "Zona", 0), 34);
    EXPECT_EQ(file.readInt("GPS", "Fuso", 0), 1);
    EXPECT_EQ(file.readInt("LOOK", "CombiColor", 0), 1);
    EXPECT_EQ(file.readInt("LOOK", "MaxSpeed", 0), 33);
    // rfind with start position 0 can only match at the beginning, so this checks that the comment
    // line is still the first thing in the file.
    EXPECT_EQ(platform::readFileBytes(ini)->rfind("; kept\r\n", 0), 0u);
}

TEST(Impostazioni, LastWorkRemembered)
{
    TempDir dir;
    I s(dir.path() / "VELKOR.INI");
    // Nothing is stored yet, so this is the fallback name. LastWork has its own reader and writer
    // and is not part of the key table.
    EXPECT_EQ(s.VKUltimoLavoroUsato(), "Sample");
    ASSERT_TRUE(s.VKImpostaUltimoLavoroUsato("Vigna nord 2026"));
    EXPECT_EQ(s.VKUltimoLavoroUsato(), "Vigna nord 2026");
    IniFile file;
    ASSERT_TRUE(file.load(dir.path() / "VELKOR.INI"));
    EXPECT_EQ(file.readString("GENERAL", "LastWork", ""), "Vigna nord 2026");
}

TEST(Impostazioni, StripAlphaFromTransparency)
{
    // Only the three upper case words have a strip alpha of their own. Anything else, including an
    // empty text and "low", gives 255, which is fully opaque.
    const std::pair<const char*, int> cases[] = {
        {"LOW", 200}, {"MEDIUM", 150}, {"HIGH", 100}, {"NONE", 255}, {"", 255}, {"low", 255},
    };
    for (const auto& [text, alpha] : cases) {
        I s;
        s.Transparency.set(text);
        EXPECT_EQ(s.alphaStrisce(), alpha) << text;
    }
}

// A setting counts as a program only if it gives an absolute path to an existing regular file that
// may be executed; otherwise the result is empty.
TEST(Impostazioni, ProgramsFromSettingsAreAbsoluteExecutables)
{
    TempDir dir;
    const fs::path script = dir.path() / "unpack";
    writeFile(script, "#!/bin/sh\n");
    const fs::path plain = dir.path() / "plain.txt";
    writeFile(plain, "x");
    // A newly written file has no execute permission, so it is granted here. The plain file gets
    // read and write only, which makes that permission the difference between the two.
    fs::permissions(script, fs::perms::owner_all);
    fs::permissions(plain, fs::perms::owner_read | fs::perms::owner_write);

    EXPECT_EQ(programmaDaImpostazione(script.string()), script);
    std::string backslashed = script.string();
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    // Backslashes are read as slashes, so a path typed in the Windows manner still finds the file.
    EXPECT_EQ(programmaDaImpostazione(backslashed), script);
    // This is the default of the WinRar key. Even with its backslashes turned it begins with a
    // drive letter and not with a slash, so it is not absolute here.
    EXPECT_FALSE(programmaDaImpostazione("C:\\Program Files\\WinRAR\\WinRAR.exe"));
    // A bare name is refused although such a file exists in the test directory: it is relative,
    // and no search for it is made.
    EXPECT_FALSE(programmaDaImpostazione("unpack"));
    EXPECT_FALSE(programmaDaImpostazione(""));
    EXPECT_FALSE(programmaDaImpostazione(plain.string()));
    // A directory usually has execute permission as well, so that permission alone is not enough
    // to accept a path.
    EXPECT_FALSE(programmaDaImpostazione(dir.path().string()));
    EXPECT_FALSE(programmaDaImpostazione((dir.path() / "missing").string()));
}
