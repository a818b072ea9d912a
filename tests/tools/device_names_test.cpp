// Device-name lists and the rules that match a tool's device slots against
// them, including a change of the interface language.
// labels: tools

#include <gtest/gtest.h>

#include <array>

#include "core/attrezzo.h"
#include "core/ini_file.h"
#include "core/traduzioni.h"
#include "core/translation_file.h"
#include "tools/device_names.h"
#include "tools/tool_file.h"

namespace velkor {
namespace {

// Checks how device names are offered, matched, shown and stored when the same device may be
// written in several languages. Lists and published tools hold a neutral, English-based name; the
// visible name is made from it for the language in use, and a slot written in another language is
// turned back into it. Two program-wide states steer this: the current translation table, set by
// lingua, and the words of every language, set by registraTutte. The fixture resets both around
// each test.
constexpr int kIta = 0;
// English has a field of its own in a translation record, so texts is filled only for the other
// two languages.
constexpr int kEng = 1;
constexpr int kGer = 2;

// The words of the fixed names in three languages, as VELKOR.LAN holds them.
std::string fileLingue()
{
    struct Voce {
        const char* code;
        const char* eng;
        const char* ita;
        const char* ger;
    };
    // These are words and short phrases, not whole device names: "Sections Box Flowmeter Pressure"
    // is put together from three of them, so translating the parts translates the name.
    const Voce voci[] = {
        {"StrAutoGuide", "Automatic pilot", "Pilota automatico", "Autopilot"},
        {"StrInclinometer", "Inclinometer", "Inclinometro", "Neigungsmesser"},
        {"StrSectionsBox", "Sections Box", "Box Sezioni", "Teilbreitenbox"},
        {"StrFlowmeter", "Flowmeter", "Flussometro", "Durchflussmesser"},
        {"StrPressure", "Pressure", "Pressione", "Druck"},
        {"StrSections", "Sections", "Sezioni", "Teilbreiten"},
        {"StrNozzle", "Nozzle", "Ugello", "Düse"},
        {"StrPointsMarker", "Points Marker", "Segnapunti", "Punktmarkierer"},
    };
    std::vector<TranslationFileRecord> records;
    for (const Voce& v : voci) {
        TranslationFileRecord r;
        r.unit = "VKCampitor";
        r.code = v.code;
        r.english = v.eng;
        r.texts[kIta] = v.ita;
        r.texts[kGer] = v.ger;
        records.push_back(r);
    }
    // The same bytes serve lingua, which loads one language of them, and registraTutte, which
    // takes in all of them.
    return writeTranslationFile(records);
}

class DeviceNames : public ::testing::Test {
protected:
    // The codes and their English words must be known before a table in another language can be
    // applied to them.
    static void SetUpTestSuite()
    {
        // Registered once for the program, as the tool window's unit does.
        for (const auto& [code, eng] : std::vector<std::pair<const char*, const char*>>{
                 {"StrAutoGuide", "Automatic pilot"},
                 {"StrInclinometer", "Inclinometer"},
                 {"StrSectionsBox", "Sections Box"},
                 {"StrFlowmeter", "Flowmeter"},
                 {"StrPressure", "Pressure"},
                 {"StrSections", "Sections"},
                 {"StrNozzle", "Nozzle"},
                 {"StrPointsMarker", "Points Marker"}})
            Trad_AddVoice(code, eng);
    }

    void SetUp() override
    {
        lingua(kEng);
        // An empty file removes the words of the other languages, so a test knows only the current
        // one until it calls registraTutte.
        RegistraNomiDispositiviTradotti(TranslationFile());
    }
    // The translation state outlives the fixture; putting it back keeps the last language from
    // reaching tests that run later in the same process.
    void TearDown() override
    {
        lingua(kEng);
        RegistraNomiDispositiviTradotti(TranslationFile());
    }

    // Switches the language from memory, without a file on disk.
    static void lingua(int n) { ListaTraduzioni().caricaDaBytes(fileLingue(), n); }
    // From here on a name written in any of the three languages is recognised, whichever one is
    // current.
    static void registraTutte() { RegistraNomiDispositiviTradotti(TranslationFile::fromBytes(fileLingue())); }
};

struct MatchCase {
    const char* name;
    const char* slot;
    bool same;
    // The slot as the comparison leaves it. It takes the name's spelling when the two match
    // through the optional "1"; a difference in case or outer blanks alone matches without a
    // rewrite.
    const char* slotAfter;
};

// A trailing "1" stands for the first device of its kind, so "X" and "X 1" are the same one while
// "X 2" is another. "Hydra11" loses one "1" and is still "Hydra1", so it does not match "Hydra".
// An empty or blank slot matches nothing.
TEST_F(DeviceNames, SameDeviceRule)
{
    const std::vector<MatchCase> cases = {
        {"Rotopressa - Krone 1", "Rotopressa - Krone", true, "Rotopressa - Krone 1"},
        {"Rotopressa - Krone", "Rotopressa - Krone 1", true, "Rotopressa - Krone"},
        {"Rotopressa - Krone 1", "rotopressa - krone 1 ", true, "rotopressa - krone 1 "},
        {"Rotopressa - Krone 1", "  ROTOPRESSA - KRONE 1", true, "  ROTOPRESSA - KRONE 1"},
        {"Rotopressa - Krone 1", "Rotopressa - Krone 2", false, "Rotopressa - Krone 2"},
        {"Rotopressa - Krone 1", "rotopressa - krone", true, "Rotopressa - Krone 1"},
        // Blanks around the number do not count.
        {"GeoSystem 260", "GeoSystem 260 1", true, "GeoSystem 260"},
        {"Kolmira Viti", "Kolmira Viti1 ", true, "Kolmira Viti"},
        {"Kolmira Viti 1 ", "kolmira viti", true, "Kolmira Viti 1 "},
        // Only one "1" goes.
        {"Hydra", "Hydra11", false, "Hydra11"},
        {"Hydra", "", false, ""},
        {"Hydra", "   ", false, "   "},
        // Upper-casing is ASCII only.
        {"Sensore umidità", "SENSORE UMIDITà", true, "SENSORE UMIDITà"},
        {"Sensore umidità", "SENSORE UMIDITÀ", false, "SENSORE UMIDITÀ"},
    };
    for (const MatchCase& c : cases) {
        // A copy, because the comparison may rewrite it.
        std::string slot = c.slot;
        EXPECT_EQ(ConfrontoDispositivo(c.name, slot), c.same) << c.name << " / '" << c.slot << "'";
        EXPECT_EQ(slot, c.slotAfter) << c.name << " / '" << c.slot << "'";
    }
}

TEST_F(DeviceNames, SlotsAreLookedAtInOrderSkippingTheIgnoredOne)
{
    std::array<std::string, 4> slots = {"", "Hydra", "Rotopressa - Krone", "Rotopressa - Krone"};
    // Only the first two slots are passed, so the matching ones further on are out of reach.
    EXPECT_FALSE(ConfrontoDispositivi("Rotopressa - Krone 1", std::span<std::string>(slots).first(2), -1));

    std::array<std::string, 4> only2 = {"", "", "Hydra", ""};
    // The one slot that holds the device is the one to skip.
    EXPECT_FALSE(ConfrontoDispositivi("Hydra", only2, 2));
    EXPECT_TRUE(ConfrontoDispositivi("Hydra", only2, -1));
    EXPECT_TRUE(ConfrontoDispositivi("Hydra", only2, 7));  // an index past the slots skips none

    // The first match ends the walk: only its slot is rewritten.
    EXPECT_TRUE(ConfrontoDispositivi("Rotopressa - Krone 1", slots, -1));
    // The fourth slot would match as well but keeps its old spelling.
    EXPECT_EQ(slots, (std::array<std::string, 4>{"", "Hydra", "Rotopressa - Krone 1", "Rotopressa - Krone"}));
}

TEST_F(DeviceNames, NamesInAList)
{
    const std::vector<std::string> sezioni = NomiControlloriSezioni();
    EXPECT_FALSE(NomeDispositivoInLista("Hydra", {}));
    // Case and outer blanks are ignored here, as they are for slots.
    EXPECT_TRUE(NomeDispositivoInLista(" hydra ", sezioni));
    EXPECT_FALSE(NomeDispositivoInLista("Hydra1", sezioni));  // the "1" rule is only for slots

    // The result is the text of the slot, trailing blank included, not the spelling of the list.
    const std::array<std::string, 4> slots = {"", "GeoSystem 260 ", "", ""};
    EXPECT_EQ(NomeDispositiviInLista(slots, sezioni), "GeoSystem 260 ");  // as written
    EXPECT_EQ(NomeDispositiviInLista(slots, {}), "");
    // Both are in the list; the order of the slots decides, not that of the list, where
    // Agromehanika comes before Hydra.
    const std::array<std::string, 2> two = {"Hydra", "Agromehanika"};
    EXPECT_EQ(NomeDispositiviInLista(two, sezioni), "Hydra");

    // Three of these slots name a listed device, but a call empties only the first one it finds.
    std::array<std::string, 4> twice = {"Hydra", "HYDRA", "", "Agromehanika"};
    EXPECT_TRUE(EliminaDispositiviDaLista(twice, sezioni));
    EXPECT_EQ(twice, (std::array<std::string, 4>{"", "HYDRA", "", "Agromehanika"}));
    std::array<std::string, 2> none = {"Trattore", ""};
    EXPECT_FALSE(EliminaDispositiviDaLista(none, sezioni));
    EXPECT_EQ(none[0], "Trattore");

    // The single-slot form empties the slot it is given, again whatever the case.
    std::string slot = "8 input box ethernet";
    EXPECT_TRUE(EliminaDispositivoDaLista(slot, sezioni));
    EXPECT_EQ(slot, "");
}

// Lists by side, mode and category.
struct ListCase {
    const char* what;
    // Edition letter, mode and a third value. In the mode 6 cases below, sections are offered when
    // that value is 1 and not when it is 0 or -1.
    ContestoEdizione ctx;
    // Chooses the function under test; the tractor one takes no implement, so the next field is
    // left empty in those cases.
    bool tractor;
    const char* implement;
    // A result follows the order in which the categories are asked for, which the reversed cases
    // prove.
    std::vector<std::string_view> categories;
    std::vector<std::string> names;
};

TEST_F(DeviceNames, ListsBySideModeAndCategory)
{
    const std::vector<std::string> inclinometers = {"Inclinometer VG50", "Inclinometer RS485",
                                                    "Inclinometer 2020 B USB", "Inclinometer 2020 A USB",
                                                    "Inclinometer 2019 A USB"};
    // Whole vectors are compared, so the order of the entries is part of what is checked.
    const std::vector<std::string> sections = {"Sections Box Flowmeter Pressure",
                                               "Ombrivo - Sprayer 2 - Sections Ethernet",
                                               "Ombrivo - Sprayer 3 - Sections",
                                               "Ombrivo - Sprayer 4 - Nozzle",
                                               "Sections Box Ethernet",
                                               "Points Marker",
                                               "8 Input Box Ethernet",
                                               "GeoSystem 260",
                                               "Agromehanika",
                                               "Hydra"};
    const std::vector<std::string> boxes = {"Box Trattore 4.0 (298)", "Box Trattore 4.0 (280)",
                                            "Box Trattore 4.0 (278)"};
    // Same boxes with the pilot at the end; the reversed case needs the pilot in front and builds
    // its own list.
    std::vector<std::string> boxesAndPilot = boxes;
    boxesAndPilot.push_back("Automatic pilot");

    const std::vector<ListCase> cases = {
        {"tractor, both categories in the order asked", {'B', 2, 0}, true, "", {kCatIndustria40, kCatGuidaAuto},
         boxesAndPilot},
        {"tractor, reversed order", {'B', 2, 0}, true, "", {kCatGuidaAuto, kCatIndustria40},
         [&] {
             std::vector<std::string> v = {"Automatic pilot"};
             v.insert(v.end(), boxes.begin(), boxes.end());
             return v;
         }()},
        {"mode 8: no tractor", {'H', 8, 0}, true, "", {kCatIndustria40, kCatGuidaAuto}, {}},
        {"tractor, other categories", {'D', 4, 0}, true, "", {kCatSezioni, kCatInclinometro}, {}},
        {"unknown implement: fixed names only", {'D', 4, 0}, false, "Seminatrice ignota",
         {kCatPiantaPali, kCatDispositivi1, kCatDispositivi2, kCatDispositiviPP, kCatIndustria40, kCatInclinometro},
         inclinometers},
        {"sections in mode 2", {'B', 2, 0}, false, "", {kCatSezioni}, sections},
        {"mode 6, pile passes off", {'F', 6, -1}, false, "", {kCatSezioni}, {}},
        {"mode 6, board thread running", {'F', 6, 0}, false, "", {kCatSezioni}, {}},
        {"mode 6, pile passes on", {'F', 6, 1}, false, "", {kCatSezioni}, sections},
        {"mode 8", {'H', 8, 0}, false, "", {kCatSezioni}, {}},
        {"two catalogue categories in order", {'A', 1, 0}, false, "Mappe di Resa Mietitrebbia",
         {kCatDispositivi1, kCatDispositivi2}, {"050 - 653", "Sensore umidità"}},
        {"two catalogue categories reversed", {'A', 1, 0}, false, "Mappe di Resa Mietitrebbia",
         {kCatDispositivi2, kCatDispositivi1}, {"Sensore umidità", "050 - 653"}},
        {"category names are exact", {'A', 1, 0}, false, "Pandrel", {"dispositivi 1", "Sezioni ", "GuidaAuto"}, {}},
    };
    for (const ListCase& c : cases) {
        const std::span<const std::string_view> cats(c.categories);
        const std::vector<std::string> got =
            c.tractor ? OttieniDispMacchine(c.ctx, cats) : OttieniDispAttrezzature(c.ctx, c.implement, cats);
        EXPECT_EQ(got, c.names) << c.what;
    }
}

// Makes a tool with two tractor slots and four implement slots, ready to be handed to Aggiungi.
std::unique_ptr<TDatiAttrezzo> toolWith(std::string implement, std::array<std::string, 2> tractor,
                                        std::array<std::string, 4> slots)
{
    auto t = std::make_unique<TDatiAttrezzo>();
    t->Attrezzatura = std::move(implement);
    t->DevMacchina = std::move(tractor);
    t->DevAttrezzatura = std::move(slots);
    return t;
}

// Asking whether a device is in use can also correct its slot. The correction goes into a new
// published tool, so a reader that still holds the earlier pointer sees no change. A device that
// the edition does not offer counts as not in use, even when a slot names it.
TEST_F(DeviceNames, FamilyInUseBringsTheSlotInLineForEveryone)
{
    TAttrezzo a;
    a.Aggiungi(toolWith("Krone", {"", ""}, {"", "rotopressa - krone", "", ""}));
    // Keeps the tool as published before the correction, for the comparison further down.
    const std::shared_ptr<const TDatiAttrezzo> before = a.Corrente();

    EXPECT_FALSE(DispositivoInUso(a, {'B', 2, 0}, LatoDispositivo::Attrezzo, kCatIndustria40, "Rotopressa - Krone 1"))
        << "not offered in edition B";
    EXPECT_TRUE(DispositivoInUso(a, {'D', 4, 0}, LatoDispositivo::Attrezzo, kCatIndustria40, "Rotopressa - Krone 1"));
    EXPECT_EQ(a.Corrente()->DevAttrezzatura[1], "Rotopressa - Krone 1");
    EXPECT_EQ(before->DevAttrezzatura[1], "rotopressa - krone") << "a published tool never changes";
    EXPECT_FALSE(DispositivoInUso(a, {'D', 4, 0}, LatoDispositivo::Attrezzo, kCatIndustria40, "Rotopressa - Krone 2"));
    // The side decides which slots are searched: the press is on the implement, not on the
    // tractor.
    EXPECT_FALSE(DispositivoInUso(a, {'D', 4, 0}, LatoDispositivo::Trattore, kCatIndustria40, "Rotopressa - Krone 1"));

    // Nothing to bring in line: the tool is not published again.
    const std::shared_ptr<const TDatiAttrezzo> same = a.Corrente();
    EXPECT_TRUE(DispositivoInUso(a, {'D', 4, 0}, LatoDispositivo::Attrezzo, kCatIndustria40, "Rotopressa - Krone 1"));
    // Pointer equality: the slot already had the right spelling, so no new tool was made.
    EXPECT_EQ(a.Corrente(), same);

    // With no tool added there is no slot to search, and the answer is a plain no.
    TAttrezzo empty;
    EXPECT_FALSE(DispositivoInUso(empty, {'D', 4, 0}, LatoDispositivo::Attrezzo, kCatSezioni, "Hydra"));
}

TEST_F(DeviceNames, AutosteerOnTheTractorButNotInModeEight)
{
    TAttrezzo a;
    // The pilot sits in the second tractor slot, so the search has to go past an empty first one.
    a.Aggiungi(toolWith("", {"", "Automatic pilot"}, {"", "", "", ""}));
    EXPECT_TRUE(DispositivoInUso(a, {'B', 2, 0}, LatoDispositivo::Trattore, kCatGuidaAuto, NomeGuidaAutomatica()));
    // The slot still holds the pilot, but mode 8 offers nothing for the tractor, and that decides.
    EXPECT_FALSE(DispositivoInUso(a, {'H', 8, 0}, LatoDispositivo::Trattore, kCatGuidaAuto, NomeGuidaAutomatica()));
    EXPECT_FALSE(DispositivoInUso(a, {'B', 2, 0}, LatoDispositivo::Attrezzo, kCatGuidaAuto, NomeGuidaAutomatica()));
}

TEST_F(DeviceNames, ChangingTheLanguageKeepsTheConfiguredDevices)
{
    TAttrezzo a;
    a.Aggiungi(toolWith("", {"Automatic pilot", ""}, {"Sections Box Flowmeter Pressure", "", "Inclinometer VG50", ""}));
    const std::string sprayer = "Sections Box Flowmeter Pressure";

    // Ends on English again, so going back from another language is covered as well as leaving it.
    for (int lang : {kEng, kIta, kGer, kEng}) {
        lingua(lang);
        // The lists and the slots stay language-neutral...
        EXPECT_EQ(OttieniDispMacchine({'B', 2, 0}, {kCatGuidaAuto}), std::vector<std::string>{"Automatic pilot"})
            << lang;
        EXPECT_EQ(OttieniDispAttrezzature({'B', 2, 0}, "", {kCatSezioni}).front(), sprayer) << lang;
        EXPECT_TRUE(DispositivoInUso(a, {'B', 2, 0}, LatoDispositivo::Trattore, kCatGuidaAuto, NomeGuidaAutomatica()))
            << lang;
        EXPECT_TRUE(DispositivoInUso(a, {'B', 2, 0}, LatoDispositivo::Attrezzo, kCatSezioni, sprayer)) << lang;
        EXPECT_TRUE(DispositivoInUso(a, {'B', 2, 0}, LatoDispositivo::Attrezzo, kCatInclinometro,
                                     "Inclinometer VG50"))
            << lang;
        // The searches above may rewrite a slot, so this also shows that no translated text got
        // into the tool.
        EXPECT_EQ(a.Corrente()->DevMacchina[0], "Automatic pilot") << lang;
        EXPECT_EQ(a.Corrente()->DevAttrezzatura[0], sprayer) << lang;
    }

    // ... and are shown in the current language.
    const std::vector<std::pair<int, std::vector<std::string>>> shown = {
        {kEng, {"Automatic pilot", "Sections Box Flowmeter Pressure", "Ombrivo - Sprayer 4 - Nozzle",
                "Inclinometer 2019 A USB", "Hydra", "Rotopressa - Krone 1"}},
        {kIta, {"Pilota automatico", "Box Sezioni Flussometro Pressione", "Ombrivo - Sprayer 4 - Ugello",
                "Inclinometro 2019 A USB", "Hydra", "Rotopressa - Krone 1"}},
        {kGer, {"Autopilot", "Teilbreitenbox Durchflussmesser Druck", "Ombrivo - Sprayer 4 - Düse",
                "Neigungsmesser 2019 A USB", "Hydra", "Rotopressa - Krone 1"}},
    };
    // Matched by position with the texts above. "Hydra" and the press contain none of the fixed
    // words and look the same in all three languages.
    const std::vector<std::string> neutral = {"Automatic pilot", sprayer, "Ombrivo - Sprayer 4 - Nozzle",
                                              "Inclinometer 2019 A USB", "Hydra", "Rotopressa - Krone 1"};
    for (const auto& [lang, texts] : shown) {
        lingua(lang);
        for (std::size_t i = 0; i < neutral.size(); ++i)
            EXPECT_EQ(NomeDispositivoVisibile(neutral[i]), texts[i]) << lang;
    }
}

TEST_F(DeviceNames, SlotsWrittenInALanguageAreRecognisedAndMadeNeutral)
{
    // Under the language the slot was written in.
    lingua(kIta);
    // Lower case on purpose: a translated name is recognised regardless of case, and the neutral
    // one replaces it whole.
    std::string slot = "box sezioni flussometro pressione";
    EXPECT_EQ(NomeDispositivoCanonico(slot), "Sections Box Flowmeter Pressure");
    EXPECT_TRUE(ConfrontoDispositivo("Sections Box Flowmeter Pressure", slot));
    EXPECT_EQ(slot, "Sections Box Flowmeter Pressure");

    // Under another language, once every language's words are known.
    lingua(kEng);
    // An Italian name while English is current: unknown at first, because only the words of the
    // current language are loaded, then found after registraTutte.
    const std::array<std::string, 4> slots = {"", "Pilota automatico", "", ""};
    EXPECT_EQ(NomeDispositiviInLista(slots, OttieniDispMacchine({'B', 2, 0}, {kCatGuidaAuto})), "");
    registraTutte();
    // The list gives the neutral name, yet the slot's own Italian text comes back: this search
    // does not rewrite.
    EXPECT_EQ(NomeDispositiviInLista(slots, OttieniDispMacchine({'B', 2, 0}, {kCatGuidaAuto})), "Pilota automatico");

    TAttrezzo a;
    // German on the tractor and Italian on the implement, with English current: each slot is
    // recognised by itself.
    a.Aggiungi(toolWith("", {"Autopilot", ""}, {"Ombrivo - Sprayer 3 - Sezioni", "", "", ""}));
    EXPECT_TRUE(DispositivoInUso(a, {'B', 2, 0}, LatoDispositivo::Trattore, kCatGuidaAuto, NomeGuidaAutomatica()));
    // DispositivoInUso, unlike the list search above, puts the neutral name into the published
    // tool.
    EXPECT_EQ(a.Corrente()->DevMacchina[0], "Automatic pilot");
    EXPECT_TRUE(DispositivoInUso(a, {'B', 2, 0}, LatoDispositivo::Attrezzo, kCatSezioni,
                                 "Ombrivo - Sprayer 3 - Sections"));
    EXPECT_EQ(a.Corrente()->DevAttrezzatura[0], "Ombrivo - Sprayer 3 - Sections");

    // Removal recognises translated names too, again whatever the case.
    std::array<std::string, 2> tractor = {"Pilota Automatico", ""};
    EXPECT_TRUE(EliminaDispositiviDaLista(tractor, OttieniDispMacchine({'B', 2, 0}, {kCatGuidaAuto})));
    EXPECT_EQ(tractor[0], "");

    // Names that are no fixed name stay as they are.
    EXPECT_EQ(NomeDispositivoCanonico("Rotopressa - Krone 1"), "Rotopressa - Krone 1");
    // An English name that differs only in case and blanks is returned untouched; only wording in
    // another language is replaced.
    EXPECT_EQ(NomeDispositivoCanonico("automatic PILOT "), "automatic PILOT ");
    EXPECT_EQ(NomeDispositivoCanonico(""), "");
}

TEST_F(DeviceNames, TheToolFileStoresNeutralNames)
{
    // The section mixes Italian and German while English is current, so the words of all languages
    // are needed for the import to recognise them.
    registraTutte();
    IniFile ini;
    // Tool1 keys fill the tractor slots and Tool2 keys the implement slots; the number after Dev
    // counts from 1, so Tool1Dev2 lands in DevMacchina[1].
    ini.loadBytes("[TOOL1]\r\nTool1Dev2=Pilota automatico\r\nTool2Dev1=Neigungsmesser RS485\r\n"
                  "Tool2Dev2=Rotopressa - Krone\r\nTool2Dev3=Hydra\r\n");
    const auto t = ImportaTool(ini, "TOOL1");
    EXPECT_EQ(t->DevMacchina[1], "Automatic pilot");
    // "Rotopressa - Krone" stays without its "1": the import translates names but leaves that rule
    // to the comparison. The missing fourth key gives an empty slot.
    EXPECT_EQ(t->DevAttrezzatura,
              (std::array<std::string, 4>{"Inclinometer RS485", "Rotopressa - Krone", "Hydra", ""}));
}

} // namespace
} // namespace velkor
