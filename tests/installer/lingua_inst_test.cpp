// labels: installer
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installer/lingua_inst.h"
#include "installer/lista_install.h"
#include "support/setup_finto.h"

namespace velkor::inst {
namespace {

// The position in the list is the language number that impostaLingua takes and that the settings
// file stores. Moving or inserting a code would change the meaning of numbers already saved, so
// the order is checked at both ends and at some points between.
TEST(CreaListaLingue, TwentyFourCodesInTheTerminalsOrder)
{
    const auto l = CreaListaLingue();
    ASSERT_EQ(l.size(), 24u);
    EXPECT_EQ(l[0].Lingua, "ITA");
    EXPECT_EQ(l[1].Lingua, "ENG");
    EXPECT_EQ(l[10].Lingua, "RUS");
    EXPECT_EQ(l[22].Lingua, "UYG");
    EXPECT_EQ(l[23].Lingua, "NLD");
    for (std::size_t i = 0; i < l.size(); ++i)
        EXPECT_EQ(l[i].Numero, static_cast<int>(i));
}

// One lookup: the raw lines of a language file, the language number, the code to look up and the
// text expected back.
struct CasoTesto {
    const char* nome;
    std::vector<std::string> righe;
    int lingua;
    const char* codice;
    const char* atteso;
};

class TraduciTestoTest : public ::testing::TestWithParam<CasoTesto> {};

// The lines are parsed into records, the records go to the translator, and the language is chosen
// before the lookup.
TEST_P(TraduciTestoTest, ReadsTheRecordsLineByLine)
{
    const CasoTesto& c = GetParam();
    Traduttore t(LeggiRigheInstLan(c.righe));
    t.impostaLingua(c.lingua);
    EXPECT_EQ(t.TraduciTesto(c.codice), c.atteso);
}

// Two records whose codes differ only in case, to show which one a lookup finds. The GER
// translation holds nothing but spaces.
const std::vector<std::string> kDueRecord = {
    "<table>",
    "<record>",
    "  <code>StrQuit</code>",
    "  <origin>Esci</origin>",
    "  <translate_ITA>Esci</translate_ITA>",
    "  <translate_ENG>Quit</translate_ENG>",
    "  <translate_GER>   </translate_GER>",
    "</record>",
    "<record>",
    "  <code>STRQUIT</code>",
    "  <origin>second</origin>",
    "  <translate_ENG>Second</translate_ENG>",
    "</record>",
    "</table>",
};

// The lookup falls back in steps: the translation in the chosen language, then the origin text if
// that is absent or blank, then an empty string for an unknown code. With kDueRecord, language 1
// is ENG and gives "Quit", while language 3 has no element and gives "Esci".
INSTANTIATE_TEST_SUITE_P(
    Casi, TraduciTestoTest,
    ::testing::Values(
        CasoTesto{"english", kDueRecord, 1, "StrQuit", "Quit"},
        CasoTesto{"codeInAnyCaseFirstRecordWins", kDueRecord, 1, "strquit", "Quit"},
        CasoTesto{"blankTranslationGivesOrigin", kDueRecord, 2, "StrQuit", "Esci"},
        CasoTesto{"missingTranslationGivesOrigin", kDueRecord, 3, "StrQuit", "Esci"},
        CasoTesto{"unknownCodeIsEmpty", kDueRecord, 1, "StrNone", ""},
        CasoTesto{"recordOnOneLine",
                  {"<record><code>StrNext</code><origin>Avanti</origin><translate_ENG>Next</translate_ENG></record>"},
                  1, "StrNext", "Next"},
        // The text is cut at the next "<" and taken as it stands.
        CasoTesto{"noUnescaping",
                  {"<record>", "<code>StrA</code>", "<origin>a</origin>",
                   "<translate_ENG>Tom &amp; Jerry</translate_ENG>", "</record>"},
                  1, "StrA", "Tom &amp; Jerry"},
        // An element before its predecessor is ignored: a translation
        // before the origin line is not taken.
        CasoTesto{"orderOfElements",
                  {"<record>", "<code>StrB</code>", "<translate_ENG>early</translate_ENG>", "<origin>b</origin>",
                   "</record>"},
                  1, "StrB", "b"},
        // A record that never closes is not added.
        CasoTesto{"unclosedRecord", {"<record>", "<code>StrC</code>", "<origin>c</origin>"}, 0, "StrC", ""}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST(CaricaInstLan, Utf16FileAndMissingFile)
{
    test::CartellaProva dir;
    // UTF-16LE with its BOM, as a Windows editor saves it.
    const std::u16string testo = u"<record>\r\n<code>StrQuit</code>\r\n<origin>Esci</origin>\r\n"
                                 u"<translate_RUS>\u0412\u044b\u0445\u043e\u0434</translate_RUS>\r\n</record>\r\n";
    std::string byte = "\xFF\xFE";
    for (const char16_t c : testo) {
        // Low byte first, as UTF-16LE requires: U+0412 becomes 0x12 0x04. All characters in the
        // text fit in one 16-bit unit, so no surrogate pairs arise.
        byte += static_cast<char>(c & 0xFF);
        byte += static_cast<char>(c >> 8);
    }
    test::scriviFile(dir.path() / "Inst.lan", byte);
    Traduttore t(CaricaInstLan(dir.path() / "Inst.lan"));
    // Number 10 is RUS, so the lookup reads translate_RUS.
    t.impostaLingua(10);
    EXPECT_EQ(t.TraduciTesto("StrQuit"), "\u0412\u044b\u0445\u043e\u0434");
    // A file that cannot be found gives an empty list rather than an error, and lookups on it then
    // find no code.
    EXPECT_TRUE(CaricaInstLan(dir.path() / "missing.lan").empty());
}

// The names are changed in place, in the list itself. D and H keep theirs in both languages.
TEST(TraduciEdizioni, TranslatesABCFGAndKeepsDAndH)
{
    test::SetupFinto setup;
    Traduttore t(CaricaInstLan(setup.setup() / "Inst.lan"));
    auto ed = CreaListaEdizioni();
    t.impostaLingua(1);
    TraduciEdizioni(ed, t);
    std::vector<std::string> nomi;
    for (const auto& e : ed)
        nomi.push_back(e.Lettera + "=" + e.Nome);
    EXPECT_EQ(nomi, (std::vector<std::string>{"A=AB Straight", "B=AB Curved", "C=AB Outline", "D=Free",
                                              "F=Pile Planting", "G=Boundaries", "H=Pile Drivers"}));
    // The second call works on names already in English and must still reach the Italian ones, so
    // a user can switch language more than once. There is no edition E, which puts B at index 1
    // and H at index 6.
    t.impostaLingua(0);
    TraduciEdizioni(ed, t);
    EXPECT_EQ(ed[1].Nome, "AB Curvo");
    EXPECT_EQ(ed[6].Nome, "Pile Drivers");
}

} // namespace
} // namespace velkor::inst
