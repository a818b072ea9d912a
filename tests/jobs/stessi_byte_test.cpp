// The job file and the KML companion keep their bytes: jobs of every mode,
// both encodings, free texts with characters the code page cannot hold, a
// point line longer than the writer's buffer, numbers at the edges of their
// formats and a track long enough to fill the buffer many times. The
// expected lengths and FNV-1a hashes are those of the bytes the terminal
// has always written for these jobs.
// labels: jobfile
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "jobs/file_lavoro.h"
#include "jobs/kml_lavoro.h"
#include "jobs/support/lavoro_prova.h"

namespace velkor {
namespace {

using prova::CartellaTemp;
using prova::LeggiFile;

struct Impronta {
    std::size_t byte = 0;
    std::uint64_t fnv = 0;
    bool operator==(const Impronta&) const = default;
};

Impronta impronta(std::string_view s)
{
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : s) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return {s.size(), h};
}

std::string testo(const Impronta& i)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "{%zu, 0x%016llxull}", i.byte, static_cast<unsigned long long>(i.fnv));
    return buf;
}

// Raw bits of a seeded generator, so the sample is the same everywhere.
double casuale(std::mt19937_64& g, double scala)
{
    const double u = static_cast<double>(g() >> 11) * 0x1.0p-53; // [0, 1)
    return (u * 2.0 - 1.0) * scala;
}

// Reals at the edges of "%.3f", "%.1f" and "%.10f": halves, negative zero,
// values that round up across a power of ten, large magnitudes, not-finite.
const double kBordi[] = {
    0.0, -0.0, 0.0005, -0.0005, 0.0015, 0.0025, 1.0005, 2.5, 0.05, 0.25, 0.95, -0.95, 9.9995, 99.9996,
    999.9999999, -999.99951, 0.00049999, 1e-11, 5e-11, -5e-11, 1.5e-10, 123456789.123456789, 4503599627370495.5,
    9007199254740993.0, 1e15, -1e15, 1e16, 1e17, 1e19, 1e20, 1e22, 1.8e19, 1e300, -1e300, 5e-324,
    std::numeric_limits<double>::max(), std::numeric_limits<double>::infinity(),
    -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
    -std::numeric_limits<double>::quiet_NaN(), 0.1, 0.7, 1.1, 2.675, 1.0 / 3.0, 45.12345678905, 9.99999999995,
};

void punteggiaBordi(TWork& w)
{
    const std::size_t n = std::size(kBordi);
    for (std::size_t i = 0; i < n; ++i) {
        TPunti p = prova::PuntoProva(static_cast<int>(i));
        p.Est = kBordi[i];
        p.Nord = kBordi[(i + 1) % n];
        p.Quota = kBordi[(i + 2) % n];
        p.Dir = kBordi[(i + 3) % n];
        p.Velocita = kBordi[(i + 4) % n];
        p.Dop = static_cast<float>(kBordi[(i + 5) % n]);
        p.Lat = kBordi[(i + 6) % n];
        p.Lon = kBordi[(i + 7) % n];
        p.Fila = static_cast<std::int32_t>(i) - 20;
        p.RunningColor = i % 2 ? std::numeric_limits<std::int32_t>::min() : std::numeric_limits<std::int32_t>::max();
        w.LPunti.push_back(p);
    }
}

// Texts the code page holds (accents), texts it cannot hold (Cyrillic, an
// emoji), and texts the writer must clean.
void testiDifficili(TWork& w, ContestoScrittura& ctx)
{
    w.Descrizione = "Vigneto \xC3\xA8 gi\xC3\xA0 = caff\xC3\xA8 \xE2\x82\xAC";
    w.Cliente = "\xD0\x9F\xD0\xBE\xD0\xBB\xD0\xB5 \xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\xD0\xBE\xD0\xB2";
    w.Operatore = "Jos\xC3\xA9 \xF0\x9F\x9A\x9C \xC2\xA7 fine";
    w.Campo = "bad \xC3 utf8 \xA7 \xE2\x82";
    w.ExtraTemps = "t\r\nu\tv";
    w.Nome += " \xC3\xA8&<>\xD0\x96"; // the one free text of the companion
    TPunti p = prova::PuntoProva(7);
    p.Nota = "Nota \xC3\xA0\xC2\xA7\xD0\x96";
    p.LargAttStr = "L1#R1 \xC3\xBC";
    w.LPunti.push_back(p);
    ctx.Oggetti[0].Testo = "oggetto \xC3\xB2";
    ctx.Poligono[0].T = "vertice \xD0\xAF";
}

// One point whose line is longer than any buffer the writer may use.
void puntoLunghissimo(TWork& w)
{
    TPunti p = prova::PuntoProva(3);
    std::string nota;
    for (int i = 0; nota.size() < 1'300'000; ++i)
        nota += i % 97 == 0 ? "\xC3\xA9" : "ab";
    p.Nota = nota;
    w.LPunti.push_back(p);
}

// A long track of seeded random points: many buffers in both files.
void tracciaLunga(TWork& w, std::size_t n)
{
    std::mt19937_64 g(20261217);
    for (std::size_t i = 0; i < n; ++i) {
        TPunti p = prova::PuntoProva(static_cast<int>(i));
        const double scala = i % 5 == 0 ? 1e3 : i % 5 == 1 ? 1e7 : 1e6;
        p.Est = casuale(g, scala);
        p.Nord = casuale(g, scala);
        p.Quota = casuale(g, 500.0);
        p.Dir = casuale(g, 400.0);
        p.Velocita = casuale(g, 40.0);
        p.Dop = static_cast<float>(casuale(g, 10.0));
        p.Lat = casuale(g, 90.0);
        p.Lon = casuale(g, 180.0);
        w.LPunti.push_back(p);
    }
}

struct Caso {
    const char* nome;
    int modalita;
    void (*extra)(TWork&, ContestoScrittura&);
    // Job file ANSI, UTF-16, KML ANSI, UTF-16, UTF-8 texts of both.
    Impronta vkwAnsi, vkwUtf16, kmlAnsi, kmlUtf16, testoVkw, testoKml;
    // What the readers give back: from the ANSI files, from the UTF-16
    // files, and from a companion with its placemarks shuffled.
    Impronta lettoAnsi, lettoUtf16, lettoRimescolato;
};

void nulla(TWork&, ContestoScrittura&) {}
void bordi(TWork& w, ContestoScrittura&) { punteggiaBordi(w); }
void lunghissimo(TWork& w, ContestoScrittura&) { puntoLunghissimo(w); }
void lunga(TWork& w, ContestoScrittura&) { tracciaLunga(w, 30'000); }

const Caso kCasi[] = {
    {"mode1", 1, nulla,
     {78754, 0xb79e26ca3380ade4ull}, {157510, 0x9eb442440f2e19a7ull}, {10779, 0xb4c5effdae6d5780ull}, {21560, 0xae447dedc6b7b79full}, {88777, 0x7e990a9eae0cca8aull}, {10779, 0xb4c5effdae6d5780ull},
     {87928, 0xac24e39ef0ce6afeull}, {87928, 0xac24e39ef0ce6afeull}, {87783, 0xfc82a7357c19aa53ull}},
    {"mode2", 2, nulla,
     {78754, 0x5e7fa85b9f5d71d0ull}, {157510, 0x0f53220b16d4b707ull}, {10779, 0xdc2ff477963b841dull}, {21560, 0x7977355dc5d87144ull}, {88777, 0x1ac789a451bf0aceull}, {10779, 0xdc2ff477963b841dull},
     {87928, 0x56866555f0f0a974ull}, {87928, 0x56866555f0f0a974ull}, {87783, 0x3c72f317b8277835ull}},
    {"mode3", 3, nulla,
     {78754, 0xed5b31515d209d68ull}, {157510, 0xc594e510a44aa8a7ull}, {10779, 0x6cc8b36a42d0d956ull}, {21560, 0xc8b1310ee4c73c4dull}, {88777, 0xc544b4c2ec3e18b6ull}, {10779, 0x6cc8b36a42d0d956ull},
     {87928, 0x29d2ec1e0fb93e62ull}, {87928, 0x29d2ec1e0fb93e62ull}, {87783, 0x8940881d46690247ull}},
    {"mode4", 4, nulla,
     {78754, 0xc5992d0a0ef6345cull}, {157510, 0x501782087b659f07ull}, {10779, 0xd5d7b5844ec61c63ull}, {21560, 0x62cf8dcede4394b2ull}, {88777, 0x50637cc2bb011e92ull}, {10779, 0xd5d7b5844ec61c63ull},
     {87928, 0x93922e36c4e8e374ull}, {87928, 0x93922e36c4e8e374ull}, {87783, 0x5172c0935009d635ull}},
    {"mode5", 5, nulla,
     {78754, 0x94723734c60849bcull}, {157510, 0x0a1595c40eab6727ull}, {10779, 0x688da7af64248d9cull}, {21560, 0x1dac11d1a795f27bull}, {88777, 0x4a7f5d00c8329bb2ull}, {10779, 0x688da7af64248d9cull},
     {87928, 0x4b8a91e67b4d2d1eull}, {87928, 0x4b8a91e67b4d2d1eull}, {87783, 0x8f88059d64d65873ull}},
    {"mode6", 6, nulla,
     {80258, 0x75e94ec2a382d9a0ull}, {160518, 0xbdb5ad043eb63821ull}, {10779, 0x664a1ae8b81a3f69ull}, {21560, 0xd865eb1cfe3ba7a0ull}, {90281, 0xf4856dec96d8bd32ull}, {10779, 0x664a1ae8b81a3f69ull},
     {89433, 0x59c500ba4e5a31a2ull}, {89433, 0x59c500ba4e5a31a2ull}, {89288, 0x84e4b38a38e23207ull}},
    {"mode7", 7, nulla,
     {79129, 0x6039f0537f72f52eull}, {158260, 0xde49bbfc55e1ae93ull}, {10779, 0xb7c1aabf8135e7b2ull}, {21560, 0xf380b19a74778029ull}, {89152, 0x889567db8921a8a8ull}, {10779, 0xb7c1aabf8135e7b2ull},
     {88366, 0x8265f34edb41ca1bull}, {88366, 0x8265f34edb41ca1bull}, {88221, 0x395f7fc821ceca1cull}},
    {"mode8", 8, nulla,
     {80258, 0x5bd10cb92a73ef3cull}, {160518, 0x6565f89822c587d1ull}, {10779, 0xb02e54159579002full}, {21560, 0x7a26a9e53406f7feull}, {90281, 0x1928bf4391d6c346ull}, {10779, 0xb02e54159579002full},
     {89433, 0x0fe215e291d050a2ull}, {89433, 0x0fe215e291d050a2ull}, {89288, 0x7d88fc42e3c2d707ull}},
    {"edgeNumbers", 3, bordi,
     {88621, 0x91e1d969bf90ed28ull}, {177244, 0xa18e775fdd5f8cfbull}, {20875, 0x2d69d57fbe2f9ebeull}, {41752, 0x99552a8b06cb96afull}, {99349, 0x8c0896c1c270d1e8ull}, {20875, 0x2d69d57fbe2f9ebeull},
     {99737, 0x53e843b867b0e7d3ull}, {99737, 0x53e843b867b0e7d3ull}, {99548, 0xfd5042a1378449b5ull}},
    {"hardTexts", 7, testiDifficili,
     {79302, 0x83ae71426b90ce5dull}, {158608, 0x6163cadb2a79e9aaull}, {10799, 0xf6bf02a3b25d6094ull}, {21600, 0x6b760e488342f714ull}, {89366, 0x074637ce9cd3c4d1ull}, {10801, 0x3187c1080d086eeeull},
     {88562, 0x27f6264ec2e2df47ull}, {88585, 0x281738f3c8fc22e7ull}, {88417, 0x8f84729c3283b4b0ull}},
    {"lineLongerThanTheBuffer", 1, lunghissimo,
     {1372167, 0x14bfa23c32753ea1ull}, {2744336, 0xd164773ff9dabc9aull}, {10797, 0x4de487005f283057ull}, {21596, 0xd3b0e42b836f07d4ull}, {1388907, 0xe8067dce1cb4de65ull}, {10797, 0x4de487005f283057ull},
     {1388072, 0x54beeb7a0d4c0247ull}, {1388072, 0x54beeb7a0d4c0247ull}, {1387927, 0x40495d4f8e8845b0ull}},
    {"longTrack", 3, lunga,
     {3073521, 0x0713ddce1497e29aull}, {6147044, 0xc8636f1067065aa5ull}, {6117119, 0x76eaf0c315986bf0ull}, {12234240, 0x471b73efc8e33673ull}, {3533544, 0x20a2a55e7aacc512ull}, {6117119, 0x76eaf0c315986bf0ull},
     {4818734, 0xadf88cdf631374afull}, {4818734, 0xadf88cdf631374afull}, {4725121, 0x6a974fe73448bef5ull}},
};

void costruisci(const Caso& c, TWork& w, ContestoScrittura& ctx)
{
    prova::RiempiLavoroGrande(w, ctx, c.modalita, 60);
    w.Nome = std::string("same_") + c.nome;
    for (std::size_t i = 0; i < w.LPunti.size(); ++i) {
        TPunti& p = w.LPunti.Modifica(i);
        p.Lat = 45.0 + static_cast<double>(i) * 1.25e-7;
        p.Lon = i % 9 == 4 ? 0.0 : 9.0 - static_cast<double>(i) * 3.5e-8;
        if (i % 9 == 4)
            p.Lat = 0.0; // no coordinates: no placemark
    }
    c.extra(w, ctx);
}

class StessiByte : public ::testing::TestWithParam<Caso> {};

TEST_P(StessiByte, WrittenFilesAndTextsKeepTheirBytes)
{
    const Caso& c = GetParam();
    TWork w;
    ContestoScrittura ctx;
    costruisci(c, w, ctx);
    CartellaTemp dir;
    CodificaFile ansi;
    CodificaFile utf16;
    utf16.ScritteAnsi = false;
    ASSERT_TRUE(VKSalvaLavoro(w, ctx, dir.path() / "a", ansi));
    ASSERT_TRUE(VKSalvaLavoro(w, ctx, dir.path() / "u", utf16));
    ASSERT_TRUE(VKSalvaLavKML(w, ConversioneKml{}, dir.path() / "a", ansi, false));
    ASSERT_TRUE(VKSalvaLavKML(w, ConversioneKml{}, dir.path() / "u", utf16, false));
    const Impronta attuali[] = {
        impronta(LeggiFile(dir.path() / "a" / (w.Nome + ".VKW"))),
        impronta(LeggiFile(dir.path() / "u" / (w.Nome + ".VKW"))),
        impronta(LeggiFile(dir.path() / "a" / (w.Nome + ".KML"))),
        impronta(LeggiFile(dir.path() / "u" / (w.Nome + ".KML"))),
        impronta(ComponiFileLavoro(w, ctx)),
        impronta(ComponiKml(w, ConversioneKml{})),
    };
    const Impronta attese[] = {c.vkwAnsi, c.vkwUtf16, c.kmlAnsi, c.kmlUtf16, c.testoVkw, c.testoKml};
    std::string tutte;
    for (const Impronta& i : attuali)
        tutte += testo(i) + ", ";
    for (std::size_t i = 0; i < std::size(attese); ++i)
        EXPECT_EQ(attese[i], attuali[i]) << "file " << i << " of " << c.nome << ": " << tutte;
}

// What a reader got: the job written again as text, and the latitude and
// longitude of every point in hexadecimal.
std::string ritratto(const TWork& w, long riempiti)
{
    std::string s = ComponiFileLavoro(w, ContestoScrittura{});
    char buf[96];
    for (const TPunti& p : w.LPunti) {
        std::snprintf(buf, sizeof buf, "%a %a\n", p.Lat, p.Lon);
        s += buf;
    }
    return s + std::to_string(riempiti);
}

// The companion's placemarks shuffled, some left out, some twice (the second
// copy with other coordinates), as an older or hand-edited file may have them.
std::string rimescola(const std::string& kml)
{
    const std::size_t inizio = kml.find("    <Placemark>");
    const std::size_t fine = kml.rfind("  </Document>");
    std::vector<std::string> blocchi;
    for (std::size_t a = inizio; a < fine;) {
        const std::size_t b = kml.find("    </Placemark>\r\n", a) + 18;
        blocchi.push_back(kml.substr(a, b - a));
        a = b;
    }
    std::mt19937_64 g(7);
    std::vector<std::string> fuori;
    for (std::size_t i = 0; i < blocchi.size(); ++i) {
        const std::uint64_t r = g();
        if (r % 11 == 0)
            continue; // missing
        fuori.push_back(blocchi[i]);
        if (r % 7 == 0) { // twice, the copy pointing elsewhere
            std::string copia = blocchi[i];
            const std::size_t c = copia.find("          ") + 10;
            copia.insert(c, "1");
            fuori.push_back(copia);
        }
    }
    for (std::size_t i = fuori.size(); i > 1; --i)
        if (g() % 3 != 0)
            std::swap(fuori[i - 1], fuori[g() % i]);
    std::string s = kml.substr(0, inizio);
    for (const std::string& b : fuori)
        s += b;
    return s + kml.substr(fine);
}

TEST_P(StessiByte, ReadersGiveWhatTheyAlwaysGave)
{
    const Caso& c = GetParam();
    TWork w;
    ContestoScrittura ctx;
    costruisci(c, w, ctx);
    CartellaTemp dir;
    CodificaFile utf16;
    utf16.ScritteAnsi = false;
    ASSERT_TRUE(VKSalvaLavoro(w, ctx, dir.path() / "a", CodificaFile{}));
    ASSERT_TRUE(VKSalvaLavoro(w, ctx, dir.path() / "u", utf16));
    ASSERT_TRUE(VKSalvaLavKML(w, ConversioneKml{}, dir.path() / "a", CodificaFile{}, false));
    ASSERT_TRUE(VKSalvaLavKML(w, ConversioneKml{}, dir.path() / "u", utf16, false));
    std::string tutte;
    std::vector<Impronta> attuali;
    for (const char* sotto : {"a", "u"}) {
        TWork letto;
        ContestoLettura cl;
        ASSERT_TRUE(VKCaricaLavoro(letto, dir.path() / sotto / (w.Nome + ".VKW"), cl).Aperto);
        const long n = VKCaricaLavKML(letto, dir.path() / sotto / (w.Nome + ".KML"), false);
        attuali.push_back(impronta(ritratto(letto, n)));
    }
    {
        TWork letto;
        ASSERT_TRUE(VKCaricaLavoro(letto, dir.path() / "a" / (w.Nome + ".VKW"), ContestoLettura{}).Aperto);
        const std::string kml = rimescola(ComponiKml(w, ConversioneKml{}));
        const long n = LeggiTestoKml(letto, kml);
        attuali.push_back(impronta(ritratto(letto, n)));
    }
    for (const Impronta& i : attuali)
        tutte += testo(i) + ", ";
    const Impronta attese[] = {c.lettoAnsi, c.lettoUtf16, c.lettoRimescolato};
    for (std::size_t i = 0; i < std::size(attese); ++i)
        EXPECT_EQ(attese[i], attuali[i]) << "read " << i << " of " << c.nome << ": " << tutte;
}

INSTANTIATE_TEST_SUITE_P(Casi, StessiByte, ::testing::ValuesIn(kCasi),
                         [](const auto& info) { return std::string(info.param.nome); });

} // namespace
} // namespace velkor
