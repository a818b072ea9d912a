// labels: industry40
// A board's answer does not depend on how its bytes arrive: each recorded
// transcript (the seeds of the board fuzz target) is fed whole, in 1-byte
// and in 7-byte reads, and gives the same text and the same field values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "devices/industria40_stato.h"

namespace velkor {
namespace {

constexpr std::size_t kTutto = 0;

std::string aLetture(const std::string& b, std::size_t passo)
{
    RispostaSeriale r;
    const std::size_t n = passo == kTutto ? std::max<std::size_t>(b.size(), 1) : passo;
    for (std::size_t i = 0; i < b.size(); i += n)
        r.Aggiungi(std::string_view(b).substr(i, n));
    return r.Testo();
}

std::vector<std::string> campi(const std::string& testo, bool ethernet)
{
    std::vector<std::string> out;
    for (const char* c : {"pot1", "pot2", "tem1", "cnt1", "flu1", "sez1", "sez2", "pr1", "ix", "iy"})
        out.push_back(ValoreDaScheda(testo, ethernet, c, "-", "C"));
    return out;
}

TEST(Industria40APezzi, TranscriptsGiveTheSameValuesInAnyReads)
{
    const std::filesystem::path cartella = std::filesystem::path(VELKOR_SOURCE_DIR) / "tests/fuzz/corpus/industria40_stato";
    int letti = 0;
    for (const auto& f : std::filesystem::directory_iterator(cartella)) {
        SCOPED_TRACE(f.path().filename().string());
        std::ifstream in(f.path(), std::ios::binary);
        const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const bool ethernet = f.path().extension() == ".xml";
        const std::string intero = aLetture(b, kTutto);
        EXPECT_EQ(intero, b);
        const std::vector<std::string> valori = campi(intero, ethernet);
        // Every transcript carries readings.
        EXPECT_GT(std::count_if(valori.begin(), valori.end(), [](const std::string& v) { return v != "-" && !v.empty(); }), 3);
        for (std::size_t passo : {std::size_t{1}, std::size_t{7}}) {
            SCOPED_TRACE(passo);
            const std::string t = aLetture(b, passo);
            EXPECT_EQ(t, intero);
            EXPECT_EQ(campi(t, ethernet), valori);
        }
        ++letti;
    }
    EXPECT_GE(letti, 4);
}

TEST(Industria40APezzi, AnswerIsCappedAndKeepsNoNul)
{
    const std::string grande(kMaxTestoStato + 100, 'x');
    EXPECT_EQ(aLetture(grande, 7).size(), kMaxTestoStato);
    EXPECT_EQ(aLetture(std::string("a=1\0\r\n", 6), 1), "a=1\r\n");
}

} // namespace
} // namespace velkor
