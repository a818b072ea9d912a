// The job list dialog's logic over small job files: the direction from
// A and B or from a stored MODPTDIR, the list of the folder, point B along a
// direction, and the patch of another job's file that keeps its encoding.

#include "jobs/lista_lavori.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>

#include "platform/file_system.h"
#include "platform/text_encoding.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;
constexpr double kPi = std::numbers::pi;

// A point text: East and North are its first two fields.
std::string punto(double e, double n)
{
    return std::to_string(e) + "\u00A7" + std::to_string(n) + "\u00A70\u00A70\u00A70";
}

struct Cartella {
    Cartella() : dir(fs::temp_directory_path() / ("velkor_lavlist_" + std::to_string(::getpid()) + "_" + std::to_string(n++)))
    {
        fs::create_directories(dir);
    }
    ~Cartella() { fs::remove_all(dir); }
    fs::path scrivi(const std::string& nome, const std::string& testo,
                    platform::TextEncoding cod = platform::TextEncoding::Ansi)
    {
        const fs::path f = dir / nome;
        EXPECT_TRUE(platform::writeFileAtomic(f, platform::encodeText(testo, cod)));
        return f;
    }
    static inline int n = 0;
    fs::path dir;
};

TEST(ListaLavori, DirectionFromTheStatusSection)
{
    Cartella c;
    const std::string ab = "MODPTA=" + punto(1000, 2000) + "\r\nMODPTB=" + punto(1000, 2010) + "\r\n";
    struct Caso {
        const char* nome;
        std::string testo;
        bool trovata;
        double dir;
        double dist;
    };
    const Caso casi[] = {
        {"A and B", "[INFO]\r\nNAME=X\r\n[STATUS]\r\n" + ab + "[TOOL]\r\n", true, kPi / 2, 10.0},
        {"stored before A and B", "[STATUS]\r\nMODPTDIR=0.5000000000\r\n" + ab, true, 0.5, 10.0},
        {"stored after A and B", "[STATUS]\r\n" + ab + "MODPTDIR=1.2500000000\r\n", true, 1.25, 10.0},
        {"stored only", "[STATUS]\r\nMODPTDIR=2.0\r\n", true, 2.0, 0.0},
        {"A only", "[STATUS]\r\nMODPTA=" + punto(1000, 2000) + "\r\n", false, 0, 0},
        {"no status", "[INFO]\r\nMODPTDIR=1.0\r\n", false, 0, 0},
        {"A equals B", "[STATUS]\r\nMODPTA=" + punto(5, 5) + "\r\nMODPTB=" + punto(5, 5) + "\r\n", true, 0, 0},
        // Keys of a later section are not the status's.
        {"after the section", "[STATUS]\r\nX=1\r\n[OTHER]\r\nMODPTDIR=1.0\r\n", false, 0, 0},
    };
    for (const Caso& k : casi) {
        const auto d = OttieniDirezione(c.scrivi("J.VKW", k.testo));
        ASSERT_EQ(d.has_value(), k.trovata) << k.nome;
        if (!d)
            continue;
        EXPECT_NEAR(d->Direzione, k.dir, 1e-9) << k.nome;
        EXPECT_NEAR(d->Distanza, k.dist, 1e-9) << k.nome;
    }
    EXPECT_FALSE(OttieniDirezione(c.dir / "MISSING.VKW"));
}

TEST(ListaLavori, FolderListAndPointB)
{
    Cartella c;
    c.scrivi("B.VKW", "[STATUS]\r\nMODPTDIR=" + std::to_string(kPi) + "\r\n");
    c.scrivi("a.vkw", "[STATUS]\r\nMODPTA=" + punto(1, 1) + "\r\nMODPTB=" + punto(2, 1) + "\r\n");
    c.scrivi("OPEN.VKW", "[STATUS]\r\nMODPTDIR=1\r\n");
    c.scrivi("NOLINE.VKW", "[STATUS]\r\nWSTEP=0\r\n");
    c.scrivi("NOTES.TXT", "[STATUS]\r\nMODPTDIR=1\r\n");
    const auto v = ElencoLavList(c.dir, "open");
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].Nome, "B");
    EXPECT_EQ(TestoVoceLavList(v[0]), "B;200.0\u00B0/400\u00B0");
    EXPECT_EQ(TestoVoceLavList(v[1]), "a;0.0\u00B0/400\u00B0");
    // Only the open job: nothing to offer.
    Cartella sola;
    sola.scrivi("OPEN.VKW", "[STATUS]\r\nMODPTDIR=1\r\n");
    EXPECT_TRUE(ElencoLavList(sola.dir, "OPEN").empty());

    // 0 gon is due East; a distance of 0 places B 1 m away.
    double e = 0, n = 0;
    PuntoBDaDirezione(100, 200, DirezioneLavoro{0.0, 0.0}, e, n);
    EXPECT_NEAR(e, 101, 1e-9);
    EXPECT_NEAR(n, 200, 1e-9);
    PuntoBDaDirezione(100, 200, DirezioneLavoro{kPi / 2, 25.0}, e, n);
    EXPECT_NEAR(e, 100, 1e-9);
    EXPECT_NEAR(n, 225, 1e-9);
}

TEST(ListaLavori, PatchKeepsTheEncodingAndInsertsBeforeTheNextHeader)
{
    Cartella c;
    // UTF-16 with a point text holding "§": the line goes in before [TOOL].
    const std::string testo = "[INFO]\r\nNAME=Città\r\n[STATUS]\r\nMODPTA=" + punto(1, 2) + "\r\n[TOOL]\r\nW=3\r\n";
    const fs::path u = c.scrivi("U.VKW", testo, platform::TextEncoding::Utf16LE);
    ASSERT_TRUE(ScriviDirezione(u, 1.5));
    const auto letto = platform::decodeText(*platform::readFileBytes(u));
    EXPECT_EQ(letto.encoding, platform::TextEncoding::Utf16LE);
    EXPECT_EQ(letto.utf8, "[INFO]\r\nNAME=Città\r\n[STATUS]\r\nMODPTA=" + punto(1, 2) +
                              "\r\nMODPTDIR=1.5000000000\r\n[TOOL]\r\nW=3\r\n");
    // Again: the line is replaced, not added.
    ASSERT_TRUE(ScriviDirezione(u, 0.25));
    EXPECT_NEAR(OttieniDirezione(u)->Direzione, 0.25, 1e-12);
    EXPECT_EQ(platform::decodeText(*platform::readFileBytes(u)).utf8.find("1.5000000000"), std::string::npos);

    // ANSI: the bytes outside the new line stay as they were ("§" as A7).
    const fs::path a = c.scrivi("A.VKW", testo);
    const std::string prima = *platform::readFileBytes(a);
    ASSERT_NE(prima.find('\xA7'), std::string::npos);
    ASSERT_TRUE(ScriviDirezione(a, 2.0));
    const std::string dopo = *platform::readFileBytes(a);
    std::string atteso = prima;
    atteso.insert(atteso.find("[TOOL]"), "MODPTDIR=2.0000000000\r\n");
    EXPECT_EQ(dopo, atteso);

    // [STATUS] as the last section: the line is appended; no section: refused.
    const fs::path fine = c.scrivi("E.VKW", "[STATUS]\r\nWSTEP=0\r\n");
    ASSERT_TRUE(ScriviDirezione(fine, 1.0));
    EXPECT_EQ(*platform::readFileBytes(fine), "[STATUS]\r\nWSTEP=0\r\nMODPTDIR=1.0000000000\r\n");
    const fs::path senza = c.scrivi("N.VKW", "[INFO]\r\n");
    std::string errore;
    EXPECT_FALSE(ScriviDirezione(senza, 1.0, &errore));
    EXPECT_FALSE(errore.empty());
    EXPECT_EQ(*platform::readFileBytes(senza), "[INFO]\r\n");
}

} // namespace
} // namespace velkor
