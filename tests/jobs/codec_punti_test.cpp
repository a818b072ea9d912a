// Point text of the job file and cleaning of free texts.
// labels: jobfile
#include <gtest/gtest.h>

#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "jobs/codec_punti.h"
#include "jobs/formato_file.h"
#include "jobs/righe_file.h"
#include "jobs/uscita_file.h"
#include "platform/text_encoding.h"

namespace velkor {
namespace {

TPunti puntoCompleto()
{
    TPunti p;
    p.Est = 500123.4567;
    p.Nord = 4987654.3211;
    p.Quota = 123.4;
    p.Dir = 45.5;
    p.Nota = "PASS_START";
    p.Data = "20261217";
    p.Ora = "10:11:12.50";
    p.Sat = 12;
    p.Dop = 1.25f;
    p.Fila = 3;
    p.Fase = 2;
    p.LargAttStr = "L1#R1";
    p.Velocita = 7.25;
    p.RunningColor = 65280;
    p.FinalColor = 32768;
    return p;
}

TEST(PuntoTesto, SixteenFieldsWithTheFormatsOfTheFile)
{
    // Three decimals for the reals, one for DOP and speed with halves of
    // the exact binary value going to even, as printf does; field 13 empty.
    EXPECT_EQ("500123.457\xC2\xA7" "4987654.321\xC2\xA7" "123.400\xC2\xA7" "45.500\xC2\xA7PASS_START\xC2\xA7"
              "20261217\xC2\xA7" "10:11:12.50\xC2\xA7" "12\xC2\xA7" "1.2\xC2\xA7" "3\xC2\xA7" "2\xC2\xA7L1#R1\xC2\xA7\xC2\xA7"
              "7.2\xC2\xA7" "65280\xC2\xA7" "32768",
              Punto2Stringa(puntoCompleto()));
}

TEST(PuntoTesto, ReadsBackWhatItWrites)
{
    TPunti atteso = puntoCompleto();
    atteso.Est = 500123.457;
    atteso.Nord = 4987654.321;
    atteso.Dop = 1.2f;
    atteso.Velocita = 7.2;
    TPunti letto;
    letto.Lat = 45.0; // not part of the text: left alone
    Stringa2Punto(Punto2Stringa(puntoCompleto()), letto);
    atteso.Lat = 45.0;
    EXPECT_EQ(atteso, letto);
}

TEST(PuntoTesto, NegativeAndTinyNumbersAsPrintf)
{
    TPunti p;
    p.Est = -0.0004;
    p.Nord = -12.0005; // binary value just above the half: away from zero
    p.Dop = 0.75f;      // exact half: to even
    p.Velocita = -3.05;
    const std::string s = Punto2Stringa(p);
    EXPECT_EQ(0u, s.find("-0.000\xC2\xA7-12.001\xC2\xA7"));
    EXPECT_NE(std::string::npos, s.find("\xC2\xA7" "0.8\xC2\xA7"));
    EXPECT_NE(std::string::npos, s.find("\xC2\xA7\xC2\xA7-3.0\xC2\xA7")) << s; // -3.05 is -3.04999...
}

// The sixteen fields (and more) joined by the separator.
std::string unisci(std::initializer_list<std::pair<int, const char*>> campi, int quanti = 16)
{
    std::vector<std::string> f(static_cast<std::size_t>(quanti));
    for (const auto& [n, v] : campi)
        f.at(static_cast<std::size_t>(n - 1)) = v;
    std::string s;
    for (std::size_t i = 0; i < f.size(); ++i) {
        if (i > 0)
            s += kSepPunto;
        s += f[i];
    }
    return s;
}

TEST(PuntoTesto, MissingAndBadFieldsReadAsEmptyOrZero)
{
    struct Caso {
        std::string testo;
        double est;
        double nord;
        std::string nota;
        int sat;
        float dop;
        int fila;
        std::int32_t running;
        std::int32_t final;
    };
    const Caso casi[] = {
        {"", 0, 0, "", 0, 0, 0, 0, 0},
        {"12.5", 12.5, 0, "", 0, 0, 0, 0, 0},
        {unisci({{1, "1"}, {2, "x"}, {3, "3"}, {5, "nota"}}, 5), 1, 0, "nota", 0, 0, 0, 0, 0},
        // satellites keep their low 8 bits; DOP too large for a float is 0
        {unisci({{8, "300"}, {9, "1e300"}, {10, "7"}}, 10), 0, 0, "", 44, 0, 7, 0, 0},
        // colours are 64-bit numbers kept in their low 32 bits
        {unisci({{15, "4294967295"}, {16, "4294967296"}}), 0, 0, "", 0, 0, 0, -1, 0},
        // blanks around numbers are trimmed; an extra field is ignored
        {unisci({{1, " 5 "}, {2, " 6.5"}, {15, "1"}, {16, "2"}, {17, "99"}}, 17), 5, 6.5, "", 0, 0, 0, 1, 2},
        // not numbers, or too large for their type
        {unisci({{1, "1,5"}, {2, "inf"}, {10, "99999999999"}, {15, "x"}}), 0, 0, "", 0, 0, 0, 0, 0},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.testo);
        TPunti p = Stringa2Punto(c.testo);
        EXPECT_EQ(c.est, p.Est);
        EXPECT_EQ(c.nord, p.Nord);
        EXPECT_EQ(c.nota, p.Nota.str());
        EXPECT_EQ(c.sat, p.Sat);
        EXPECT_EQ(c.dop, p.Dop);
        EXPECT_EQ(c.fila, p.Fila);
        EXPECT_EQ(c.running, p.RunningColor);
        EXPECT_EQ(c.final, p.FinalColor);
    }
}

TEST(PuntoTesto, TextsWithSeparatorsDoNotShiftTheFields)
{
    TPunti p = puntoCompleto();
    p.Nota = "x\xC2\xA7y=z";
    p.Data = "17\r\n12";
    p.LargAttStr = "L1\xC2\xA7\xC2\xA7R1";
    const TPunti letto = Stringa2Punto(Punto2Stringa(p));
    EXPECT_EQ("x-y-z", letto.Nota.str());
    EXPECT_EQ("17  12", letto.Data.str());
    EXPECT_EQ("L1--R1", letto.LargAttStr.str());
    EXPECT_EQ(p.Ora, letto.Ora);
    EXPECT_EQ(p.Fila, letto.Fila);
    EXPECT_EQ(p.Fase, letto.Fase);
    EXPECT_EQ(p.RunningColor, letto.RunningColor);
    EXPECT_EQ(p.FinalColor, letto.FinalColor);
    EXPECT_EQ(std::string::npos, Punto2Stringa(p).find('='));
}

// The sign's second byte A7 also ends other letters ("\xC3\xA7" is "ç"):
// only the whole sign splits a UTF-8 text, and only the byte A7 an ANSI one.
TEST(PuntoTesto, SignLikeBytesSplitNothing)
{
    TPunti p = puntoCompleto();
    p.Nota = "gar\xC3\xA7on";
    p.Data = "\xC3\xA7";
    p.LargAttStr = "\xC3\xA7L1#R1\xC3\xA7";
    p.Ora = "\xC2\xC3\xA7";
    const TPunti letto = Stringa2Punto(Punto2Stringa(p));
    EXPECT_EQ(p.Nota, letto.Nota.view());
    EXPECT_EQ(p.Data, letto.Data.view());
    EXPECT_EQ(p.LargAttStr, letto.LargAttStr.view());
    EXPECT_EQ(p.Ora, letto.Ora);
    EXPECT_EQ(p.Sat, letto.Sat);
    EXPECT_EQ(p.Fila, letto.Fila);
    EXPECT_EQ(p.FinalColor, letto.FinalColor);

    // The same fields in an ANSI line (E7 is "ç" there), split at the byte A7.
    std::string ansi;
    for (const std::string_view campo : {"1.5", "2.5", "3.5", "4.5", "gar\xE7on", "d", "\xC2", "7", "0.8", "9",
                                         "2", "L1", "", "7.2", "65280", "32768"}) {
        if (!ansi.empty() || campo != "1.5")
            ansi += '\xA7';
        ansi += campo;
    }
    LettorePunti lettore;
    TPunti q;
    lettore.Leggi(ansi, q, "\xA7");
    EXPECT_EQ(4.5, q.Dir);
    EXPECT_EQ("gar\xE7on", q.Nota.str());
    EXPECT_EQ("\xC2", q.Ora);
    EXPECT_EQ(7, q.Sat);
    EXPECT_EQ(9, q.Fila);
    EXPECT_EQ("L1", q.LargAttStr.str());
    EXPECT_EQ(7.2, q.Velocita);
    EXPECT_EQ(32768, q.FinalColor);
}

TEST(TestoLibero, ReplacesOnlyWhatBreaksTheFile)
{
    const std::pair<std::string, std::string> casi[] = {
        {"", ""},
        {"Campo Nord", "Campo Nord"},
        {"a=b", "a-b"},
        {"a\xC2\xA7" "b", "a-b"},
        {"riga1\r\nriga2", "riga1  riga2"},
        {"tab\there\x7F", "tab here"},
        // Blanks left at the ends would be trimmed by the reader: they go at once.
        {"Concimazione\x02\x02", "Concimazione"},
        {"\r\nnota ", "nota"},
        {"\x01\x02", ""},
        {"Campo ", "Campo"},
        {" Campo", "Campo"},
        {"\xC3\xA0 \xD0\x96 \xC2\xA9", "\xC3\xA0 \xD0\x96 \xC2\xA9"}, // other letters and signs stay
        {"\xC2", "\xC2"},                                             // a cut sequence is left alone
        {"1,2", "1,2"},
    };
    for (const auto& [in, out] : casi) {
        EXPECT_EQ(out, TestoLibero(in)) << in;
        EXPECT_EQ(in == out, TestoLiberoPulito(in)) << in;
    }
    EXPECT_EQ("1;2-3", TestoLiberoSenzaVirgole("1,2=3"));
}

// The check that a text needs no cleaning agrees with the cleaning itself
// wherever the troublesome byte stands in a longer text (seeded sweep).
TEST(TestoLibero, CleanCheckAgreesAtEveryPosition)
{
    const unsigned char alfabeto[] = {'a', 'Z', '0', ' ', '=', ',', 0x01, 0x1F, 0x7F, 0x80, 0xA7, 0xC2, 0xC3, 0xFF};
    std::mt19937 g(23);
    long diversi = 0;
    for (int prova = 0; prova < 50'000; ++prova) {
        std::string t(g() % 41, 'x');
        // Mostly plain letters, a troublesome byte now and then.
        for (char& c : t)
            c = static_cast<char>(g() % 4 ? 'a' + g() % 26 : alfabeto[g() % sizeof alfabeto]);
        if ((TestoLibero(t) == t) != TestoLiberoPulito(t) && ++diversi <= 10)
            ADD_FAILURE() << '"' << t << '"';
    }
    EXPECT_EQ(0, diversi);
}

} // namespace
} // namespace velkor

namespace velkor {
namespace {

TEST(CodificaFile, ShortcutsGiveWhatTheGeneralConversionGives)
{
    const std::string testi[] = {
        "", "PT=1\xC2\xA7" "2", "\xC2\xA7\xC2\xA7", "Citt\xC3\xA0 \xC2\xA7", "\xD0\x9F\xC2\xA7", "x\xC2", "\xE2\x82\xAC",
        "\xF0\x9F\x9A\x9C\xC3", "\xFF\xFE",
    };
    // A code page that cannot be opened turns every character into "?".
    for (const char* cp : {"WINDOWS-1252", "WINDOWS-1251", "WINDOWS-1250", "NO-SUCH-PAGE"}) {
        for (bool ansi : {true, false}) {
            for (std::size_t blocco : {std::size_t{1}, formato::UscitaFile::kBlocco}) {
                std::string tutto;
                std::string scritto;
                formato::UscitaFile out(formato::formaPer(ansi, cp), cp, [&](std::string_view b) {
                    scritto += b;
                    return true;
                }, blocco);
                for (const std::string& t : testi) {
                    out.testoPulito(t);
                    out.fineRiga();
                    tutto += t + "\r\n";
                }
                ASSERT_TRUE(out.chiudi());
                const auto forma = ansi ? platform::TextEncoding::Ansi : platform::TextEncoding::Utf16LE;
                EXPECT_EQ(platform::encodeText(tutto, forma, cp), scritto) << cp << " " << ansi << " " << blocco;
            }
        }
        for (const std::string& t : testi) {
            const std::string riga = platform::encodeText(t, platform::TextEncoding::Ansi, cp);
            std::string letta;
            EXPECT_EQ(platform::decodeText("A" + riga, cp).utf8.substr(1),
                      formato::DecodificaRigaAnsi(riga, cp, letta)) << cp << " " << t;
        }
    }
}

} // namespace
} // namespace velkor
