// The readers take files block by block: whatever falls on the edge of a
// block (a CR LF, a surrogate pair, a line longer than a block) reads as the
// whole text does; a header-only read stops before the track.
// labels: jobfile
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "jobs/file_lavoro.h"
#include "jobs/kml_lavoro.h"
#include "jobs/righe_file.h"
#include "jobs/support/lavoro_prova.h"
#include "platform/text_encoding.h"

namespace velkor {
namespace {

using prova::CartellaTemp;

// Small blocks: every line end, section sign and surrogate pair of a short
// file falls on an edge somewhere.
constexpr std::size_t kBlocco = 16;

void scrivi(const std::filesystem::path& f, const std::string& bytes)
{
    std::ofstream(f, std::ios::binary) << bytes;
}

std::vector<std::string> righeFile(const std::filesystem::path& f)
{
    std::vector<std::string> r;
    formato::LeggiRigheFile(
        f, platform::kDefaultAnsiCodePage,
        [&](std::string_view riga, bool ansi) {
            std::string s;
            r.emplace_back(ansi ? formato::DecodificaRigaAnsi(riga, platform::kDefaultAnsiCodePage, s) : riga);
            return true;
        },
        kBlocco);
    return r;
}

std::vector<std::string> righeTesto(std::string_view t)
{
    std::vector<std::string> r;
    formato::RigheTesto(t, [&](std::string_view riga) {
        r.emplace_back(riga);
        return true;
    });
    return r;
}

TEST(LetturaBlocchi, EdgesOfABlockReadAsTheWholeText)
{
    CartellaTemp dir;
    const auto f = dir.path() / "b.VKW";
    // CR LF, CR alone, LF alone, empty lines, the section sign, a surrogate
    // pair and a line longer than a block, at every offset from an edge, in
    // both encodings.
    const std::string corpo = "\r\nA=\xC2\xA7x\xF0\x9F\x9A\x9C\r\r\n\n\nB=\xC3\xA8\r\nPT=1\xC2\xA7" "2\xC2\xA7\xC2\xA7"
                              "33\r\nC=" + std::string(3 * kBlocco + 5, 'y') + "\rD=\xE2\x82\xAC\r\nE=z";
    for (std::size_t sp = 0; sp < 2 * kBlocco; ++sp) {
        for (bool utf16 : {false, true}) {
            const std::string t = "[POINTS]" + std::string(sp, 'x') + corpo;
            const std::string bytes =
                platform::encodeText(t, utf16 ? platform::TextEncoding::Utf16LE : platform::TextEncoding::Ansi);
            scrivi(f, bytes);
            ASSERT_EQ(righeTesto(platform::decodeText(bytes).utf8), righeFile(f))
                << "offset " << sp << (utf16 ? " UTF-16" : " ANSI");
            // With and without the last line end.
            scrivi(f, bytes + (utf16 ? std::string("\r\0", 2) : "\r"));
            ASSERT_EQ(righeTesto(platform::decodeText(bytes).utf8), righeFile(f)) << "offset " << sp;
        }
    }
    // An odd UTF-16 file and a lone high surrogate at its end.
    scrivi(f, std::string("\xFF\xFEx\0\x3D\xD8", 6));
    EXPECT_EQ(righeTesto(platform::decodeText(std::string("\xFF\xFEx\0\x3D\xD8", 6)).utf8), righeFile(f));
    scrivi(f, std::string("\xFF\xFEx\0y", 5));
    EXPECT_EQ(righeTesto(platform::decodeText(std::string("\xFF\xFEx\0y", 5)).utf8), righeFile(f));
}

TEST(LetturaBlocchi, HeaderOnlyReadStopsBeforeTheTrack)
{
    TWork scritto;
    ContestoScrittura ctx;
    prova::RiempiLavoroGrande(scritto, ctx, 3, 5000);
    CartellaTemp dir;
    CodificaFile utf16;
    utf16.ScritteAnsi = false;
    for (const CodificaFile& c : {CodificaFile{}, utf16}) {
        ASSERT_TRUE(VKSalvaLavoro(scritto, ctx, dir.path(), c));
        const auto f = dir.path() / (scritto.Nome + ".VKW");
        TWork tutto;
        ASSERT_TRUE(VKCaricaLavoro(tutto, f, ContestoLettura{}).Aperto);
        TWork testa;
        ContestoLettura cl;
        cl.SoloIntestazione = true;
        const EsitoLettura e = VKCaricaLavoro(testa, f, cl);
        ASSERT_TRUE(e.Aperto);
        EXPECT_FALSE(e.FineTrovata);
        EXPECT_EQ(c.ScritteAnsi ? platform::TextEncoding::Ansi : platform::TextEncoding::Utf16LE, e.Codifica);
        EXPECT_EQ(0u, testa.LPunti.size());
        EXPECT_TRUE(testa.LFile.empty());
        EXPECT_EQ("", testa.ExtraPiante);
        // The header as a full read gives it, the tool's strips rebuilt.
        EXPECT_EQ(tutto.Nome, testa.Nome);
        EXPECT_EQ(tutto.Descrizione, testa.Descrizione);
        EXPECT_EQ(tutto.SecTotali, testa.SecTotali);
        EXPECT_EQ(tutto.BaseRTK.Est, testa.BaseRTK.Est);
        EXPECT_EQ(tutto.Modalita, testa.Modalita);
        EXPECT_EQ(tutto.ModPtA, testa.ModPtA);
        EXPECT_EQ(tutto.AreaFatta.load(), testa.AreaFatta.load());
        EXPECT_EQ(tutto.RilMaxY, testa.RilMaxY);
        EXPECT_EQ(tutto.Campitor.Macchina, testa.Campitor.Macchina);
        EXPECT_EQ(tutto.Campitor.LargMax, testa.Campitor.LargMax);
        EXPECT_EQ(tutto.Campitor.SezioniMax, testa.Campitor.SezioniMax);
    }
    // The same rule for a text; a file whose header sections come late
    // (hand-edited) gives what stands before the first other section.
    TWork t;
    ContestoLettura cl;
    cl.SoloIntestazione = true;
    LeggiTestoLavoro(t, "[INFO]\r\nWNAME=a\r\n[POINTS]\r\nPT=1\xC2\xA7" "2\r\n[INFO]\r\nCLIENT=b\r\n", cl);
    EXPECT_EQ("a", t.Nome);
    EXPECT_EQ("", t.Cliente);
    EXPECT_EQ(0u, t.LPunti.size());
}

} // namespace
} // namespace velkor
