// labels: wiring
//
// Every text code the program's units look up (Trad_Fai("..."),
// trad("..."), testo("...") and .Trad("...") calls in the sources of the
// libraries the program is made of, every library folder found) has an English text once the program
// has registered its units' texts: a code nobody registers shows an empty
// caption. The registration runs in the translation table's unit order.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/support/cartelle_librerie.h"
#include "app/testi_programma.h"
#include "core/traduzioni.h"
#include "platform/file_system.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;

bool carattereNome(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// The literal codes of the lookups in `testo`: `nome("` not preceded by a
// name character or a dot (a member of another object), and `.Trad("`.
void codiciUsati(const std::string& testo, std::set<std::string>& codici)
{
    struct Chiamata {
        std::string nome;
        bool membro;
    };
    const Chiamata chiamate[] = {{"Trad_Fai(\"", false}, {"trad(\"", false}, {"testo(\"", false}, {".Trad(\"", true}};
    for (const Chiamata& c : chiamate)
        for (std::size_t p = testo.find(c.nome); p != std::string::npos; p = testo.find(c.nome, p + 1)) {
            if (!c.membro && p > 0 && (carattereNome(testo[p - 1]) || testo[p - 1] == '.'))
                continue;
            const std::size_t inizio = p + c.nome.size();
            const std::size_t fine = testo.find('"', inizio);
            if (fine != std::string::npos)
                codici.insert(testo.substr(inizio, fine - inizio));
        }
}

TEST(TestiProgramma, EveryCodeTheUnitsLookUpHasAnEnglishText)
{
    std::set<std::string> codici;
    int file = 0;
    // The program itself and every library folder found; a folder that
    // builds a program of its own registers its texts with that program.
    std::vector<fs::path> cartelle = {fs::path(VELKOR_SOURCE_DIR) / "app"};
    for (const test::CartellaLibreria& c : test::CartelleLibrerie(VELKOR_SOURCE_DIR))
        if (!c.ProgrammaProprio)
            cartelle.push_back(c.Percorso);
    for (const fs::path& dir : cartelle) {
        for (const auto& e : fs::recursive_directory_iterator(dir)) {
            if (!e.is_regular_file() || e.path().extension() != ".cpp")
                continue;
            const auto testo = platform::readFileBytes(e.path());
            ASSERT_TRUE(testo) << e.path();
            codiciUsati(*testo, codici);
            ++file;
        }
    }
    ASSERT_GT(file, 50);
    // The straight AB question bar's captions are among them.
    for (const char* c : {"StrMoveToStartingPointA", "BtPointA", "BtPointB", "MsgNoDataDetected3%s"})
        EXPECT_TRUE(codici.count(c)) << c;

    Traduzioni t;
    RegistraTestiProgramma(t);
    std::vector<std::string> mancanti;
    for (const std::string& c : codici)
        if (t.Trad_Fai(c).empty())
            mancanti.push_back(c);
    EXPECT_TRUE(mancanti.empty()) << "codes without an English text: " << ::testing::PrintToString(mancanti);
}

TEST(TestiProgramma, UnitsRegisterInTheTableOrder)
{
    Traduzioni t;
    RegistraTestiProgramma(t);
    EXPECT_EQ(t.Trad_Fai("StrPause"), "Pause");
    EXPECT_EQ(t.Trad_Fai("BtPointA"), "Point A");
    EXPECT_EQ(t.Trad_Fai("StrAdjustGPSHeading?"), "Adjust GPS heading?");
    EXPECT_EQ(t.Trad_Fai("StrOK"), "OK");
    // The unit last set is the last slot filled: the straight and curved
    // modes' texts.
    EXPECT_EQ(t.Trad_Unit(), "VKMod_CurvAB");
}

} // namespace
} // namespace velkor
