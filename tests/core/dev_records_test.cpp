// Device settings records of a tool configuration: keys, defaults, order,
// round trips through the tool file, older key names.
// labels: model

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/attrezzo.h"
#include "core/dev_record.h"
#include "core/ini_file.h"
#include "core/machine_password.h"
#include "core/stringhe.h"
#include "platform/numbers.h"

namespace velkor {
namespace {

constexpr std::string_view kSez = "TOOL1";

// One device family, reached through the tool configuration that holds it.
struct Family {
    const char* name;
    std::string prefix; // with its "_"
    std::size_t keyCount;
    const char* firstKey;
    const char* lastKey;
    std::function<void(TDatiAttrezzo&, const IniFile&)> importa;
    std::function<void(const TDatiAttrezzo&, IniFile&)> esporta;
    std::function<bool(const TDatiAttrezzo&, const TDatiAttrezzo&)> equal;
    bool olderNames = false; // keys also read without their leading "Ind"
    // What reading an empty section gives where it is not the new record.
    std::function<void(TDatiAttrezzo&)> emptySection;
};

void PrintTo(const Family& f, std::ostream* os) { *os << f.name; }

template <auto Member>
Family fam(const char* name, const char* prefix, std::size_t count, const char* first, const char* last,
           bool older = false)
{
    return Family{
        name,
        std::string(prefix) + "_",
        count,
        first,
        last,
        [](TDatiAttrezzo& t, const IniFile& ini) { (t.*Member).Importa(ini, kSez); },
        [](const TDatiAttrezzo& t, IniFile& ini) { (t.*Member).Esporta(ini, kSez); },
        [](const TDatiAttrezzo& a, const TDatiAttrezzo& b) { return a.*Member == b.*Member; },
        older,
        {},
    };
}

// A new seeder has no blocks and no plots; a section without their keys
// gives one block and one plot of 1.0 x 1.
Family pandrel()
{
    Family f = fam<&TDatiAttrezzo::DspPandrelDev>("trial-plot seeder", "Pandrel", 15, "Pandrel_Indirizzo",
                                                  "Pandrel_TotParcelle");
    f.emptySection = [](TDatiAttrezzo& t) {
        t.DspPandrelDev.ListaBlocchi = {{1.0, 1}};
        t.DspPandrelDev.ListaParcelle = {{1.0, 1}};
    };
    return f;
}

Family industria(int tag, const char* name, const char* prefix, const char* first, const char* last)
{
    return Family{
        name,
        std::string(prefix) + "_",
        43,
        first,
        last,
        [tag](TDatiAttrezzo& t, const IniFile& ini) { t.Industria40Dev[tag].Importa(ini, kSez, tag); },
        [tag](const TDatiAttrezzo& t, IniFile& ini) { t.Industria40Dev[tag].Esporta(ini, kSez, tag); },
        [tag](const TDatiAttrezzo& a, const TDatiAttrezzo& b) { return a.Industria40Dev[tag] == b.Industria40Dev[tag]; },
        false,
        {},
    };
}

// Every family of a tool configuration, with the number of keys its record
// writes (a new record: the yield map has its 60 sensors, the trial-plot
// seeder its two empty lists) and its first and last key.
std::vector<Family> families()
{
    return {
        fam<&TDatiAttrezzo::EscavatoreSet>("excavator", "Escavatore", 9, "Escavatore_AltezzaPunta",
                                           "Escavatore_FattaCalibBasePiombo"),
        fam<&TDatiAttrezzo::InclinometroDev>("inclinometer", "Inclinometro", 33, "Inclinometro_Porta",
                                             "Inclinometro_InvBolla2DY"),
        fam<&TDatiAttrezzo::GestioneSezioniDev>("section controller", "GestioneSezioni", 433, "GestioneSezioni_Porta",
                                                "GestioneSezioni_SezSprayerP2"),
        fam<&TDatiAttrezzo::GuidaAutomaticaDev>("autosteer", "GuidaAuto", 48, "GuidaAuto_Porta", "GuidaAuto_SendInfo"),
        fam<&TDatiAttrezzo::DspCaterpillarDev>("crawler", "DspCaterpillar", 15, "DspCaterpillar_Porta",
                                               "DspCaterpillar_InvertiPos"),
        fam<&TDatiAttrezzo::DspControlloPiomboDev>("plumb lock", "DspControlloPiombo", 4, "DspControlloPiombo_Porta",
                                                   "DspControlloPiombo_LimiteBlocco"),
        fam<&TDatiAttrezzo::DspControlloSemiDev>("seed monitor", "DspControlloSemi", 5, "DspControlloSemi_Porta",
                                                 "DspControlloSemi_NumRows"),
        fam<&TDatiAttrezzo::DspDistanziometroDev>("distance meter", "DspDistanziometro", 3, "DspDistanziometro_Porta",
                                                  "DspDistanziometro_BaudRate"),
        fam<&TDatiAttrezzo::DspMappeDiResaMietitrebbiaDev>("yield map", "DspMappeDiResaMietitrebbia", 71,
                                                           "DspMappeDiResaMietitrebbia_Porta",
                                                           "DspMappeDiResaMietitrebbia_Sensore_60"),
        fam<&TDatiAttrezzo::DspMappeDiResaSensoreUmiditaDev>("humidity sensor", "DspMappeDiResaSensoreUmidita", 3,
                                                             "DspMappeDiResaSensoreUmidita_Porta",
                                                             "DspMappeDiResaSensoreUmidita_FattMoltUmidita"),
        pandrel(),
        fam<&TDatiAttrezzo::DspScannerMietitrebbiaDev>("combine scanner", "DspScannerMietitrebbia", 8,
                                                       "DspScannerMietitrebbia_Porta",
                                                       "DspScannerMietitrebbia_Utilizzati"),
        fam<&TDatiAttrezzo::DspVendemmiatriceDev>("grape-harvester laser", "DspVendemmiatrice", 16,
                                                  "DspVendemmiatrice_Porta", "DspVendemmiatrice_MisL4Dx"),
        fam<&TDatiAttrezzo::PiantaPaliDev>("pile driver", "PiantaPali", 79 + 96, "PiantaPali_Porta1",
                                           "PiantaPali_LimiteProp2MaxIncl6_2"),
        fam<&TDatiAttrezzo::PiantaPaliDeviceDev>("pile-driver boards", "PiantaPaliDevice", 17,
                                                 "PiantaPaliDevice_Porta", "PiantaPaliDevice_InvBollaDY"),
        industria(0, "Industry 4.0 board 0", "Industria40", "Industria40_Indirizzo1", "Industria40_ContatoreGiri"),
        industria(1, "Industry 4.0 board 1", "Industria40Box", "Industria40Box_Indirizzo1",
                  "Industria40Box_ContatoreGiri"),
        fam<&TDatiAttrezzo::Industria40AutoDev>("automatic implement", "Industria40Auto", 13,
                                                "Industria40Auto_LimiteTimerMinPos", "Industria40Auto_InvertiPos"),
        fam<&TDatiAttrezzo::IndFresaDev>("rotary tiller", "IndFresa", 1, "IndFresa_SecAttesa", "IndFresa_SecAttesa",
                                         true),
        fam<&TDatiAttrezzo::IndPiantatriceDev>("planter", "IndPiantatrice", 2, "IndPiantatrice_MinValorePress",
                                               "IndPiantatrice_LarghezzaBarra", true),
        fam<&TDatiAttrezzo::IndRaccogliFruttaDev>("fruit harvester", "IndRaccogliFrutta", 9,
                                                  "IndRaccogliFrutta_MinLordo", "IndRaccogliFrutta_RegistraPesata",
                                                  true),
        fam<&TDatiAttrezzo::IndRotopressaDev>("round baler", "IndRotopressa", 2, "IndRotopressa_SecAttesa1",
                                              "IndRotopressa_SecAttesa2", true),
        fam<&TDatiAttrezzo::IndVendemmiatriceDev>("harvester", "IndVendemmiatrice", 2,
                                                  "IndVendemmiatrice_SecAttesa1", "IndVendemmiatrice_SecAttesa2",
                                                  true),
    };
}

std::vector<std::string> keysWithPrefix(const IniFile& ini, const std::string& prefix)
{
    std::vector<std::string> out;
    for (const std::string& k : ini.keys(kSez))
        if (k.compare(0, prefix.size(), prefix) == 0)
            out.push_back(k);
    return out;
}

// A hash made once: hashing is slow on purpose.
const std::string& sampleHash()
{
    static const std::string h = HashSegreto("7788");
    return h;
}

// Another value of the same kind as `value`, different from it.
std::string otherValue(const std::string& key, const std::string& value, int n)
{
    if (key.find("Pwd") != std::string::npos)
        return sampleHash();
    if (value == "0")
        return "1";
    if (value == "1")
        return "0";
    if (auto i = platform::parseInt64(value))
        return platform::formatInt(*i + 7 + n);
    if (value.find(';') != std::string::npos) {
        std::vector<std::string_view> f = SplitFields(value, ";");
        if (value.find(',') != std::string::npos) { // a yield sensor
            std::string areas;
            for (int a = 0; a < 6; ++a)
                areas += (a ? "," : "") + platform::formatFixed(0.25 * (a + n), 2);
            return platform::formatInt(LVal(f[0]) + 1) + ";" + platform::formatInt(LVal(f[1]) + 2) + ";1;" + areas;
        }
        std::string out;
        for (std::size_t t = 0; t < f.size(); ++t)
            out += (t ? ";" : "") + platform::formatInt(LVal(f[t]) + 7 + n);
        return out;
    }
    if (auto d = platform::parseReal(value))
        return platform::formatShortest(*d + 0.25 + n);
    return value + "x" + std::to_string(n);
}

// Keys that give the length of a list: changing them would change the set
// of keys; they have tests of their own.
bool isListCount(const std::string& key)
{
    return key.ends_with("_NumSensori") || key.ends_with("_TotBlocchi") || key.ends_with("_TotParcelle");
}

IniFile mutatedSection(const Family& f, const IniFile& defaults)
{
    IniFile out;
    int n = 0;
    for (const std::string& k : keysWithPrefix(defaults, f.prefix)) {
        const std::string v = defaults.readString(kSez, k, "");
        out.writeString(kSez, k, isListCount(k) ? v : otherValue(k, v, n++ % 5));
    }
    return out;
}

class DeviceFamily : public ::testing::TestWithParam<Family> {};

TEST_P(DeviceFamily, EmptySectionGivesTheDefaults)
{
    const Family& f = GetParam();
    IniFile empty;
    TDatiAttrezzo read;
    f.importa(read, empty);
    TDatiAttrezzo expected;
    if (f.emptySection)
        f.emptySection(expected);
    EXPECT_TRUE(f.equal(read, expected));
}

TEST_P(DeviceFamily, NewRecordWritesItsKeysInOrder)
{
    const Family& f = GetParam();
    IniFile ini;
    f.esporta(TDatiAttrezzo(), ini);
    const std::vector<std::string> keys = keysWithPrefix(ini, f.prefix);
    ASSERT_EQ(keys.size(), f.keyCount);
    EXPECT_EQ(keys.front(), f.firstKey);
    EXPECT_EQ(keys.back(), f.lastKey);
    // Nothing else is written (the prefix is the family's only).
    EXPECT_EQ(ini.keys(kSez).size(), f.keyCount);
}

TEST_P(DeviceFamily, EveryKeyIsReadAndWrittenBack)
{
    const Family& f = GetParam();
    IniFile defaults;
    f.esporta(TDatiAttrezzo(), defaults);
    const IniFile changed = mutatedSection(f, defaults);

    TDatiAttrezzo read;
    f.importa(read, changed);
    EXPECT_FALSE(f.equal(read, TDatiAttrezzo()));

    IniFile written;
    f.esporta(read, written);
    EXPECT_EQ(written.keys(kSez), keysWithPrefix(defaults, f.prefix));
    for (const std::string& k : changed.keys(kSez))
        EXPECT_EQ(written.readString(kSez, k, "<missing>"), changed.readString(kSez, k, "")) << k;

    TDatiAttrezzo again;
    f.importa(again, written);
    EXPECT_TRUE(f.equal(again, read));
}

// The implement-model records, whose keys were once written without "Ind".
TEST(IndRecords, OlderKeyNamesAreReadWhenTheNewOnesAreMissing)
{
  for (const Family& f : families()) {
    if (!f.olderNames)
        continue;
    SCOPED_TRACE(f.name);
    IniFile defaults;
    f.esporta(TDatiAttrezzo(), defaults);
    const IniFile changed = mutatedSection(f, defaults);
    IniFile older;
    for (const std::string& k : changed.keys(kSez))
        older.writeString(kSez, k.substr(3), changed.readString(kSez, k, ""));

    TDatiAttrezzo fromNew;
    TDatiAttrezzo fromOld;
    f.importa(fromNew, changed);
    f.importa(fromOld, older);
    EXPECT_TRUE(f.equal(fromOld, fromNew));

    // The next save writes the new names; from then on they win.
    f.esporta(fromOld, older);
    for (const std::string& k : changed.keys(kSez))
        older.writeString(kSez, k.substr(3), "0");
    TDatiAttrezzo reread;
    f.importa(reread, older);
    EXPECT_TRUE(f.equal(reread, fromNew));
  }
}

INSTANTIATE_TEST_SUITE_P(AllFamilies, DeviceFamily, ::testing::ValuesIn(families()),
                         [](const ::testing::TestParamInfo<Family>& i) {
                             std::string n = i.param.name;
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return n;
                         });

// The 23 records of a configuration through a real tool file written as
// UTF-16 and read back.
TEST(ToolSection, AllRecordsSurviveTheToolFile)
{
    const auto dir = std::filesystem::temp_directory_path() /
                     ("velkor_dev_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
    const auto path = dir / "DRAVINE.INF";

    IniFile defaults;
    TDatiAttrezzo().EsportaDispositivi(defaults, kSez);
    IniFile changed;
    for (const Family& f : families()) {
        const IniFile part = mutatedSection(f, defaults);
        for (const std::string& k : part.keys(kSez))
            changed.writeString(kSez, k, part.readString(kSez, k, ""));
    }
    TDatiAttrezzo original;
    original.ImportaDispositivi(changed, kSez);

    IniFile file;
    file.setEncoding(platform::TextEncoding::Utf16LE);
    original.EsportaDispositivi(file, kSez);
    ASSERT_TRUE(file.save(path));

    IniFile loaded;
    ASSERT_TRUE(loaded.load(path));
    EXPECT_EQ(loaded.encoding(), platform::TextEncoding::Utf16LE);
    TDatiAttrezzo back;
    back.ImportaDispositivi(loaded, kSez);
    EXPECT_TRUE(back == original);
    EXPECT_FALSE(back == TDatiAttrezzo());

    // The families follow each other in the tool file's order.
    std::vector<std::string> order;
    for (const std::string& k : loaded.keys(kSez)) {
        const std::string family = k.substr(0, k.find('_'));
        if (order.empty() || order.back() != family)
            order.push_back(family);
    }
    EXPECT_EQ(order, (std::vector<std::string>{
                         "Escavatore", "Inclinometro", "GestioneSezioni", "GuidaAuto", "DspCaterpillar",
                         "DspControlloPiombo", "DspControlloSemi", "DspDistanziometro", "DspMappeDiResaMietitrebbia",
                         "DspMappeDiResaSensoreUmidita", "Pandrel", "DspScannerMietitrebbia", "DspVendemmiatrice",
                         "PiantaPali", "PiantaPaliDevice", "Industria40", "Industria40Box", "Industria40Auto",
                         "IndFresa", "IndPiantatrice", "IndRaccogliFrutta", "IndRotopressa", "IndVendemmiatrice"}));
    std::filesystem::remove_all(dir);
}

// --- The shared routines ------------------------------------------------

TEST(CaricaValore, ListsIntoPairs)
{
    struct Case {
        const char* text; // nullptr: key missing
        std::array<std::int32_t, 2> expected;
    };
    const Case cases[] = {
        {"500;25000", {500, 25000}}, {"7", {7, 7}},       {"250;", {250, 250}}, {";9", {0, 9}},
        {"x;5", {0, 5}},             {"1;2;3", {1, 2}},   {"", {0, 0}},         {nullptr, {11, 22}},
        {" 4 ; 6 ", {4, 6}},
    };
    for (const Case& c : cases) {
        IniFile ini;
        if (c.text)
            ini.writeString("S", "K", c.text);
        std::array<std::int32_t, 2> v{11, 22};
        CaricaValore(ini, "S", "K", v);
        EXPECT_EQ(v, c.expected) << (c.text ? c.text : "(missing)");
    }
    IniFile out;
    SalvaValore(out, "S", "K", std::array<std::int32_t, 2>{500, 25000});
    EXPECT_EQ(out.readString("S", "K", ""), "500;25000");
}

TEST(IndRecupera, ChoosesTheOlderKeyOnlyWhenTheNewIsAbsent)
{
    IniFile ini;
    ini.writeString("S", "Fresa_SecAttesa", "2");
    EXPECT_EQ(IndRecupera(ini, "S", "IndFresa_SecAttesa"), "Fresa_SecAttesa");
    ini.writeString("S", "IndFresa_SecAttesa", "3");
    EXPECT_EQ(IndRecupera(ini, "S", "IndFresa_SecAttesa"), "IndFresa_SecAttesa");
    // Exact spelling: a new key written in another case is not "the new
    // key", so the older one is read.
    IniFile mixed;
    mixed.writeString("S", "indfresa_secattesa", "3");
    mixed.writeString("S", "Fresa_SecAttesa", "2");
    EXPECT_EQ(IndRecupera(mixed, "S", "IndFresa_SecAttesa"), "Fresa_SecAttesa");
    // Neither: the new key (its default applies).
    EXPECT_EQ(IndRecupera(IniFile(), "S", "IndFresa_SecAttesa"), "IndFresa_SecAttesa");
}

// --- Part-specific cases ---------------------------------------------------

TEST(InclinometroDev, OnlyTheFirstSpeedKeepsTheSecondDefault)
{
    IniFile ini;
    ini.writeInt(kSez, "Inclinometro_BaudRate", 38400);
    TInclinometroDev r;
    r.Importa(ini, kSez);
    EXPECT_EQ(r.BaudRate[0], 38400);
    EXPECT_EQ(r.BaudRate[1], 9600);
}

TEST(GestioneSezioniDev, DefaultsOfTheNumberedOutputs)
{
    IniFile ini;
    ini.writeInt(kSez, "GestioneSezioni_SezSprayerN5", 77);
    TGestioneSezioniDev r;
    r.Importa(ini, kSez);
    EXPECT_EQ(r.SezDosageN.front(), 3);
    EXPECT_EQ(r.SezDosageN.back(), 102);
    EXPECT_EQ(r.SezSprayerN[4], 77);
    EXPECT_EQ(r.SezSprayerN[99], 100);
    EXPECT_EQ(r.Malattie[0].Colore, 0x00FF00);
    EXPECT_EQ(r.Indir, "192.168.1.201");

    IniFile out;
    r.Esporta(out, kSez);
    EXPECT_EQ(out.readString(kSez, "GestioneSezioni_NozzleNumber", ""), "10");
    EXPECT_EQ(out.readString(kSez, "GestioneSezioni_NozzleSpacing", ""), "0.5");
    EXPECT_EQ(out.readString(kSez, "GestioneSezioni_Malattia_Colore_100", ""), "65280");
    EXPECT_TRUE(out.valueExists(kSez, "GestioneSezioni_DescrUgello4"));
    EXPECT_TRUE(out.valueExists(kSez, "GestioneSezioni_TestStato1"));
}

TEST(MappeDiResaDev, SensorKeysAndTheirText)
{
    TDspMappeDiResaMietitrebbiaDev r;
    ASSERT_EQ(r.ListaSensori.size(), 60u);
    EXPECT_EQ(TDspMappeDiResaMietitrebbiaDev::TestoSensore(r.ListaSensori[3]), "1;4;0;0.00,0.00,0.00,0.00,0.00,0.00");
    // The three bars of 20: boards 1-3, 4-6, 7-9.
    EXPECT_EQ(r.ListaSensori[4].Indirizzo, 2);
    EXPECT_EQ(r.ListaSensori[4].Numero, 1);
    EXPECT_EQ(r.ListaSensori[19].Indirizzo, 3);
    EXPECT_EQ(r.ListaSensori[19].Numero, 8);
    EXPECT_EQ(r.ListaSensori[59].Indirizzo, 9);

    r.NumSensori = 8;
    r.ListaSensori.resize(8);
    IniFile ini;
    r.Esporta(ini, kSez);
    EXPECT_TRUE(ini.valueExists(kSez, "DspMappeDiResaMietitrebbia_Sensore_8"));
    EXPECT_FALSE(ini.valueExists(kSez, "DspMappeDiResaMietitrebbia_Sensore_08"));
    EXPECT_EQ(TDspMappeDiResaMietitrebbiaDev::ChiaveSensore(7, 60), "DspMappeDiResaMietitrebbia_Sensore_07");
    EXPECT_EQ(TDspMappeDiResaMietitrebbiaDev::ChiaveSensore(7, 100), "DspMappeDiResaMietitrebbia_Sensore_007");
}

TEST(MappeDiResaDev, SensorCountFromTheFile)
{
    struct Case {
        std::int32_t count;     // NumSensori in the file
        std::size_t startSize;  // sensors the record holds before reading
        std::size_t expected;
    };
    const Case cases[] = {
        {0, 12, 12},                     // below 1: keeps the current number
        {-5, 7, 7},                      //
        {64, 60, 64},                    // grows
        {3, 60, 3},                      // shrinks
        {2147483647, 60, 1000},          // a count from a broken file is cut
    };
    for (const Case& c : cases) {
        IniFile ini;
        ini.writeInt(kSez, "DspMappeDiResaMietitrebbia_NumSensori", c.count);
        TDspMappeDiResaMietitrebbiaDev r;
        r.ListaSensori.resize(c.startSize);
        r.Importa(ini, kSez);
        EXPECT_EQ(r.ListaSensori.size(), c.expected) << c.count;
        EXPECT_EQ(static_cast<std::size_t>(r.NumSensori), c.expected) << c.count;
    }
}

TEST(MappeDiResaDev, GrownListHoldsCompleteSensors)
{
    IniFile ini;
    ini.writeInt(kSez, "DspMappeDiResaMietitrebbia_NumSensori", 62);
    ini.writeString(kSez, "DspMappeDiResaMietitrebbia_Sensore_62", "12;5;1;1.50,2");
    ini.writeString(kSez, "DspMappeDiResaMietitrebbia_Sensore_02", "x");
    TDspMappeDiResaMietitrebbiaDev r;
    r.ListaSensori[0].Inverti = true; // a sensor whose key is missing keeps its entry
    r.Importa(ini, kSez);
    ASSERT_EQ(r.ListaSensori.size(), 62u);
    EXPECT_TRUE(r.ListaSensori[0].Inverti);
    EXPECT_EQ(r.ListaSensori[1], RMappeDiResaMietitrebbiaSensore{}); // unreadable fields read as 0
    EXPECT_EQ(r.ListaSensori[60], TDspMappeDiResaMietitrebbiaDev::SensorePredefinito(60));
    EXPECT_EQ(r.ListaSensori[60].Indirizzo, 10);
    EXPECT_EQ(r.ListaSensori[61].Indirizzo, 12);
    EXPECT_EQ(r.ListaSensori[61].Numero, 5);
    EXPECT_TRUE(r.ListaSensori[61].Inverti);
    EXPECT_DOUBLE_EQ(r.ListaSensori[61].AreaTot[0], 1.5);
    EXPECT_DOUBLE_EQ(r.ListaSensori[61].AreaTot[1], 2.0);
    EXPECT_DOUBLE_EQ(r.ListaSensori[61].AreaTot[5], 0.0);
}

TEST(ControlloSemiDev, SensorCountIsCut)
{
    IniFile ini;
    ini.writeInt(kSez, "DspControlloSemi_NumAlarms", 2000000000);
    TDspControlloSemiDev r;
    r.Importa(ini, kSez);
    EXPECT_EQ(r.NumAlarms, kMaxDevListCount);
    ini.writeInt(kSez, "DspControlloSemi_NumAlarms", 0); // no sensors: kept as it is
    r.Importa(ini, kSez);
    EXPECT_EQ(r.NumAlarms, 0);
}

TEST(PandrelDev, ListsFromTheFile)
{
    struct Case {
        const char* tot; // nullptr: key missing
        std::size_t expected;
    };
    const Case cases[] = {{nullptr, 1}, {"0", 0}, {"-3", 0}, {"2", 2}, {"99999999", 1000}};
    for (const Case& c : cases) {
        IniFile ini;
        if (c.tot)
            ini.writeString(kSez, "Pandrel_TotBlocchi", c.tot);
        TDspPandrelDev r;
        r.ListaBlocchi.assign(5, RPandrelFile{9.0, 9});
        r.Importa(ini, kSez);
        ASSERT_EQ(r.ListaBlocchi.size(), c.expected) << (c.tot ? c.tot : "(missing)");
        if (!r.ListaBlocchi.empty()) {
            EXPECT_EQ(r.ListaBlocchi.front(), (RPandrelFile{1.0, 1}));
        }
        EXPECT_EQ(r.ListaParcelle.size(), 1u); // no keys: one plot of 1.0 x 1
    }

    TDspPandrelDev r;
    r.ListaBlocchi = {{3.0, 4}, {1.5, 2}};
    r.ListaParcelle = {{10.0, 5}};
    IniFile ini;
    r.Esporta(ini, kSez);
    EXPECT_EQ(ini.readString(kSez, "Pandrel_DistBlocchi_2", ""), "1.5");
    EXPECT_EQ(ini.readString(kSez, "Pandrel_NumParcelle_1", ""), "5");
    TDspPandrelDev back;
    back.Importa(ini, kSez);
    EXPECT_EQ(back, r);
}

TEST(PiantaPaliDev, ProportionalTables)
{
    TPiantaPaliDev d;
    // channel: Min..Max, the two halves.
    EXPECT_EQ(d.LimiteProp1MaxPos[2][0], 15);
    EXPECT_EQ(d.LimiteProp2MinPos[2][0], 15);
    EXPECT_EQ(d.LimiteProp1MaxPos[3][1], 300);
    EXPECT_EQ(d.LimiteProp2MinIncl[3][1], 300);
    EXPECT_EQ(d.LimiteProp1MaxPos[6][0], 511);
    EXPECT_EQ(d.LimiteProp2MinPos[6][0], 512);
    EXPECT_EQ(d.LimiteProp2MaxIncl[6][1], 1023);
    EXPECT_EQ(d.LimitePropMinPos[8][0], 4);
    EXPECT_EQ(d.LimitePropMaxPos[0][0], 0); // channel 0 is 0 everywhere
    EXPECT_EQ(d.LimitePropLim[5], 9999);
    EXPECT_EQ(d.LimitePropScl[7], 5);

    IniFile ini;
    ini.writeInt(kSez, "PiantaPali_LimitePropMinPos1", 3);     // channel 1 is not stored
    ini.writeInt(kSez, "PiantaPali_LimitePropMinPos2_2", 8);   // channel 2, side 2
    ini.writeInt(kSez, "PiantaPali_LimitePropPisDn", 321);
    ini.writeInt(kSez, "PiantaPali_LimitePropPisUp", 123);
    TPiantaPaliDev r;
    r.LimitePropMinPos[4][0] = 55; // channels 1, 4, 7, 8 go back to their defaults
    r.Importa(ini, kSez);
    EXPECT_EQ(r.LimitePropMinPos[1][0], 0);
    EXPECT_EQ(r.LimitePropMinPos[4][0], 1);
    EXPECT_EQ(r.LimitePropMinPos[2][1], 8);
    EXPECT_EQ(r.LimitePropMinPos[2][0], 0);
    EXPECT_EQ(r.LimitePropPisGo, 321);
    EXPECT_EQ(r.LimitePropPisRt, 123);
    EXPECT_EQ(r.LimiteProp1MaxPos[6][0], 511);
}

TEST(Industria40Dev, BoxDefaultsAndPairs)
{
    IniFile ini;
    ini.writeString(kSez, "Industria40_FlussoSuLitri", "70");
    TIndustria40Dev board0;
    TIndustria40Dev board1(1);
    board1.Cmd1 = "05"; // reading board 1 puts its box defaults back first
    board0.Importa(ini, kSez, 0);
    board1.Importa(ini, kSez, 1);
    EXPECT_EQ(board0.Cmd1, "01");
    EXPECT_EQ(board1.Cmd1, "02");
    EXPECT_EQ(board1.Indirizzo1, "192.168.1.202");
    EXPECT_DOUBLE_EQ(board1.MaxBarPress, 250.0);
    EXPECT_DOUBLE_EQ(board0.MaxBarPress, 2.0);
    EXPECT_EQ(board0.FlussoSuLitri, (TIndustria40Dev::Coppia{70, 70}));
    EXPECT_EQ(board1.FlussoSuLitri, (TIndustria40Dev::Coppia{65, 1015}));

    // A new configuration's box is the box from the start.
    EXPECT_EQ(TDatiAttrezzo().Industria40Dev[1].Cmd1, "02");
}

TEST(IndRaccogliFruttaDev, OlderKeyAlone)
{
    IniFile ini;
    ini.writeInt(kSez, "RaccogliFrutta_MinLordo", 5000);
    TIndRaccogliFruttaDev r;
    r.Importa(ini, kSez);
    EXPECT_EQ(r.MinLordo, 5000);
    EXPECT_EQ(r.MaxLordo, 12000);
}

TEST(GuidaAutomaticaDev, SomeKeysChangeOnlyThose)
{
    IniFile ini;
    ini.writeString(kSez, "GuidaAuto_VolUsbMedio_2", "71000");
    ini.writeString(kSez, "GuidaAuto_VicinanzaDir", "12.5");
    TGuidaAutomaticaDev r;
    r.Importa(ini, kSez);
    TGuidaAutomaticaDev expected;
    expected.VolUsbMedio[1] = 71000;
    expected.VicinanzaDir = 12.5;
    EXPECT_EQ(r, expected);
}

} // namespace
} // namespace velkor
