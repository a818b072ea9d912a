// labels: tilt serial
//
// The four inclinometer protocols: the parsers on the cases that matter
// (BCD answers, folding past 90°, addresses, split frames, delimiters in the
// wrong order, checksums, raw limits), and each device played on a
// pseudo-terminal through the port pool, including two devices whose
// partial frames and noise must never mix.
#include "positioning/gestione_inclinazione.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/impostazioni.h"
#include "peers/inclinometri_peer.h"
#include "peers/pty_peer.h"
#include "positioning/porte_usate.h"

namespace velkor {
namespace {

using namespace testpeers;

Bytes concat(std::initializer_list<Bytes> parti)
{
    Bytes out;
    for (const Bytes& p : parti)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// ---- VG50 ---------------------------------------------------------------

TEST(FrameVG50, RequestsCarryTheSumOfTheBytesAfterTheStart)
{
    EXPECT_EQ(FrameLetturaVG50(3), (Bytes{0x77, 0x04, 0x03, 0x04, 0x0B}));
    EXPECT_EQ(FrameSalvaVG50(0), (Bytes{0x77, 0x04, 0x00, 0x0A, 0x0E}));
    EXPECT_EQ(FrameFrequenzaVG50(5, 0), (Bytes{0x77, 0x05, 0x05, 0x0C, 0x00, 0x16}));
}

struct CasoVG50 {
    const char* nome;
    Bytes letti;
    const char* indX;
    const char* indY;
    const char* asseX;
    const char* asseY;
    double x;
    bool okX;
    double y;
    bool okY;
    std::size_t resto;
};

class DecodificaVG50Casi : public ::testing::TestWithParam<CasoVG50> {};

TEST_P(DecodificaVG50Casi, Angles)
{
    const CasoVG50& c = GetParam();
    std::vector<std::uint8_t> resto;
    const AngoliInclinometro a = DecodificaVG50(resto, c.letti, c.indX, c.indY, c.asseX, c.asseY);
    EXPECT_EQ(a.OkX, c.okX);
    EXPECT_EQ(a.OkY, c.okY);
    EXPECT_NEAR(a.X, c.x, 1e-9);
    EXPECT_NEAR(a.Y, c.y, 1e-9);
    EXPECT_EQ(resto.size(), c.resto);
}

const Bytes kEsempio = rispostaVG50Campi(0x00, {0x10, 0x12, 0x34}, {0x00, 0x05, 0x00}, {0x00, 0x00, 0x00});

Bytes conSommaSbagliata(Bytes f)
{
    f.back() ^= 0x01;
    return f;
}

INSTANTIATE_TEST_SUITE_P(
    Tabella, DecodificaVG50Casi,
    ::testing::Values(
        CasoVG50{"BcdAnswer", kEsempio, "0", "0", "X", "Y", -12.34, true, 5.0, true, 0},
        CasoVG50{"AxesSwapped", kEsempio, "0", "0", "Y", "X", 5.0, true, -12.34, true, 0},
        CasoVG50{"FoldPositive", rispostaVG50(0, 10.0, 95.0), "0", "0", "X", "Y", 170.0, true, 95.0, true, 0},
        CasoVG50{"FoldNegative", rispostaVG50(0, -10.0, 95.0), "0", "0", "X", "Y", -170.0, true, 95.0, true, 0},
        CasoVG50{"HundredsDigitOne", rispostaVG50(0, -123.45, 0.0), "0", "", "X", "", -123.45, true, 0.0, false, 0},
        CasoVG50{"HundredsDigitTwoAddsNothing",
                 rispostaVG50Campi(0, {0x02, 0x10, 0x00}, {0x00, 0x00, 0x00}, {0x00, 0x00, 0x00}), "0", "", "X", "",
                 10.0, true, 0.0, false, 0},
        // An answer for address 1 is skipped whole: the 13 bytes after its
        // start are not kept.
        CasoVG50{"OtherAddressSkippedWhole", rispostaVG50(1, 3.0, 4.0), "0", "0", "X", "Y", 0.0, false, 0.0, false,
                 0},
        CasoVG50{"SignNibbleTwoIsInvalid",
                 rispostaVG50Campi(0, {0x21, 0x00, 0x00}, {0x00, 0x00, 0x00}, {0x00, 0x00, 0x00}), "0", "0", "X",
                 "Y", 0.0, false, 0.0, false, 13},
        CasoVG50{"DigitAboveNineIsInvalid",
                 rispostaVG50Campi(0, {0x00, 0x1A, 0x00}, {0x00, 0x00, 0x00}, {0x00, 0x00, 0x00}), "0", "0", "X",
                 "Y", 0.0, false, 0.0, false, 13},
        CasoVG50{"BadZFieldIsInvalid",
                 rispostaVG50Campi(0, {0x00, 0x10, 0x00}, {0x00, 0x00, 0x00}, {0x00, 0xA0, 0x00}), "0", "0", "X",
                 "Y", 0.0, false, 0.0, false, 13},
        CasoVG50{"BadChecksumIsInvalid", conSommaSbagliata(kEsempio), "0", "0", "X", "Y", 0.0, false, 0.0, false, 13},
        CasoVG50{"LaterAnswerOverrides", concat({rispostaVG50(0, 1.0, 2.0), rispostaVG50(0, 3.0, 4.0)}), "0", "0",
                 "X", "Y", 3.0, true, 4.0, true, 0},
        CasoVG50{"TwoAddressesTwoAxes", concat({rispostaVG50(2, 7.5, 0.0), rispostaVG50(3, 0.0, -8.25)}), "2", "3",
                 "X", "Y", 7.5, true, -8.25, true, 0},
        CasoVG50{"NoiseBeforeAndPartAfter",
                 concat({Bytes{0x01, 0x77, 0x02}, rispostaVG50(0, 1.5, 2.5), Bytes{0x77, 0x0D, 0x00}}), "0", "0", "X",
                 "Y", 1.5, true, 2.5, true, 3}),
    [](const auto& i) { return std::string(i.param.nome); });

TEST(DecodificaVG50, AnAnswerSplitOverTwoReadsDecodesOnTheSecond)
{
    std::vector<std::uint8_t> resto;
    const Bytes f = rispostaVG50(0, -12.34, 5.0);
    const Bytes primo(f.begin(), f.begin() + 6);
    const Bytes secondo(f.begin() + 6, f.end());
    EXPECT_FALSE(DecodificaVG50(resto, primo, "0", "0", "X", "Y").OkX);
    EXPECT_EQ(resto, primo);
    const AngoliInclinometro a = DecodificaVG50(resto, secondo, "0", "0", "X", "Y");
    EXPECT_TRUE(a.OkX);
    EXPECT_DOUBLE_EQ(a.X, -12.34);
    EXPECT_TRUE(resto.empty());
}

// ---- Binary stream --------------------------------------------------------

TEST(DecodificaBinario, RawValuesRoundToWholeDegrees)
{
    struct Caso {
        std::uint16_t grezzo;
        double gradi;
    };
    for (const Caso c : {Caso{0x8000, 180.0}, Caso{0x8100, -179.0}, Caso{0x0000, 0.0}, Caso{0x00B6, 1.0},
                         Caso{0xFF4A, -1.0}, Caso{0x4000, 90.0}}) {
        std::vector<std::uint8_t> resto;
        const AngoliInclinometro a = DecodificaBinario(resto, concat({frameBinario(c.grezzo, 0), frameBinario(0, 0)}));
        EXPECT_TRUE(a.OkX) << c.grezzo;
        // The second frame (0, 0) waits for what follows it.
        std::vector<std::uint8_t> r2;
        const AngoliInclinometro b = DecodificaBinario(r2, frameBinarioSomma(c.grezzo, c.grezzo));
        EXPECT_TRUE(b.OkX && b.OkY) << c.grezzo;
        EXPECT_DOUBLE_EQ(b.X, c.gradi) << c.grezzo;
        EXPECT_DOUBLE_EQ(b.Y, c.gradi) << c.grezzo;
        EXPECT_TRUE(r2.empty());
    }
}

TEST(DecodificaBinario, FramesAreCheckedAndKeptUntilWhole)
{
    const Bytes buono = frameBinarioSomma(grezzoBinario(12.0), grezzoBinario(-3.0));
    {
        // The sum byte is wrong: "55 53" inside other data is not an angle.
        Bytes guasto = buono;
        guasto[3] ^= 0x40;
        std::vector<std::uint8_t> resto;
        const AngoliInclinometro a = DecodificaBinario(resto, concat({guasto, Bytes{0x00, 0x00, 0x00}}));
        EXPECT_FALSE(a.OkX || a.OkY);
    }
    {
        // Fewer than eight bytes: all kept; then the rest completes the frame.
        std::vector<std::uint8_t> resto;
        const Bytes primo(buono.begin(), buono.begin() + 5);
        EXPECT_FALSE(DecodificaBinario(resto, primo).OkX);
        EXPECT_EQ(resto, primo);
        const AngoliInclinometro a = DecodificaBinario(resto, Bytes(buono.begin() + 5, buono.end()));
        EXPECT_TRUE(a.OkX && a.OkY);
        EXPECT_DOUBLE_EQ(a.X, 12.0);
        EXPECT_DOUBLE_EQ(a.Y, -3.0);
        EXPECT_TRUE(resto.empty());
    }
    {
        // A later frame overrides an earlier one; noise between is skipped.
        std::vector<std::uint8_t> resto;
        const AngoliInclinometro a = DecodificaBinario(
            resto, concat({buono, Bytes{0x55, 0x51, 0x01}, frameBinarioSomma(grezzoBinario(45.0), 0)}));
        EXPECT_DOUBLE_EQ(a.X, 45.0);
        EXPECT_DOUBLE_EQ(a.Y, 0.0);
    }
    {
        // Nothing but noise: at most seven bytes are kept.
        std::vector<std::uint8_t> resto;
        EXPECT_FALSE(DecodificaBinario(resto, Bytes(40, 0xAA)).OkX);
        EXPECT_LE(resto.size(), 7U);
    }
}

// ---- Text devices -----------------------------------------------------------

TEST(DecodificaRS485, NumberBetweenLettersInOrder)
{
    struct Caso {
        const char* testo;
        double x;
        bool okX;
    };
    for (const Caso c : {Caso{"A12.5B", 12.5, true}, Caso{"xxA-3.25Byy", -3.25, true},
                         Caso{"5BA12.6B", 12.6, true}, // a read that starts mid-frame
                         Caso{"B12A", 0.0, false},     // right letter only before the left
                         Caso{"A12.5", 0.0, false}, Caso{"AB", 0.0, false}, Caso{"A1x2B", 0.0, false},
                         Caso{"", 0.0, false}}) {
        const AngoliInclinometro a = DecodificaRS485(c.testo, "A", "B", "", "");
        EXPECT_EQ(a.OkX, c.okX) << c.testo;
        EXPECT_DOUBLE_EQ(a.X, c.x) << c.testo;
        EXPECT_FALSE(a.OkY) << "an axis without letters is never read";
    }
    const AngoliInclinometro due = DecodificaRS485("C1.5DE-2F", "C", "D", "E", "F");
    EXPECT_TRUE(due.OkX && due.OkY);
    EXPECT_DOUBLE_EQ(due.X, 1.5);
    EXPECT_DOUBLE_EQ(due.Y, -2.0);
    EXPECT_FALSE(DecodificaRS485("AB12C", "AB", "C", "", "").OkX) << "letters are one character";
}

TEST(DecodificaAnalogico, IntegerBetweenLetterAndCapital)
{
    EXPECT_EQ(DecodificaAnalogico("e25000Ef26000F", "e"), 25000);
    EXPECT_EQ(DecodificaAnalogico("e25000Ef26000F", "f"), 26000);
    EXPECT_EQ(DecodificaAnalogico("E1e25000", "e"), 0) << "capital before the letter";
    EXPECT_EQ(DecodificaAnalogico("e25.5E", "e"), 0) << "not an integer";
    EXPECT_EQ(DecodificaAnalogico("e25000", "e"), 0);
    EXPECT_EQ(DecodificaAnalogico("", "e"), 0);
}

// ---- Conversions ----------------------------------------------------------

TEST(Conversioni, RawReadingOverTheLimits)
{
    struct Caso {
        std::int32_t valore;
        bool inv;
        double gradi;
        bool ok;
    };
    for (const Caso c : {Caso{25000, false, 0.0, true}, Caso{37499, false, 44.9964, true},
                         Caso{37499, true, -44.9964, true}, Caso{12501, false, -44.9964, true},
                         Caso{37500, false, 0.0, false}, Caso{12500, false, 0.0, false}, Caso{0, false, 0.0, false}}) {
        double g = -1.0;
        bool ok = !c.ok;
        InclinazioneToGradiLimite(c.valore, 25000, 12500, 37500, c.inv, g, ok);
        EXPECT_EQ(ok, c.ok) << c.valore;
        EXPECT_NEAR(g, c.gradi, 1e-4) << c.valore;
    }
}

TEST(Conversioni, ReadingRelativeToTheBubble)
{
    double g = -1.0;
    bool ok = false;
    InclinazioneToGradiBolla(3.5, 1.0, true, false, g, ok);
    EXPECT_TRUE(ok);
    EXPECT_DOUBLE_EQ(g, 2.5);
    InclinazioneToGradiBolla(3.5, 1.0, true, true, g, ok);
    EXPECT_DOUBLE_EQ(g, -2.5);
    InclinazioneToGradiBolla(3.5, 1.0, false, false, g, ok);
    EXPECT_FALSE(ok);
    EXPECT_DOUBLE_EQ(g, 0.0);
}

// ---- Devices on pseudo-terminals ------------------------------------------------

class Dispositivi : public ::testing::Test {
protected:
    void SetUp() override
    {
        env_ = std::make_unique<DeviceIoEnv>(imp_, std::filesystem::temp_directory_path());
        pool_ = std::make_unique<TPorteUsate>(
            *env_, platform::PortResolver({{{"COM4", a_.slavePath()}, {"COM5", b_.slavePath()}}, {}}));
        pool_->ApriPorta("COM4", 115200);
        pool_->ApriPorta("COM5", 9600);
        gest_ = std::make_unique<TGestioneInclinazione>(*pool_);
    }

    PtyPair a_, b_;
    Impostazioni imp_;
    std::unique_ptr<DeviceIoEnv> env_;
    std::unique_ptr<TPorteUsate> pool_;
    std::unique_ptr<TGestioneInclinazione> gest_;
};

TEST_F(Dispositivi, VG50RequestsAndAnswers)
{
    gest_->IniziaInclinometroVG50("COM4");
    Bytes atteso;
    for (std::uint8_t ind = 0; ind < 6; ++ind)
        for (int volta = 0; volta < 2; ++volta)
            atteso = concat({atteso, FrameFrequenzaVG50(ind, 0), FrameSalvaVG50(ind)});
    EXPECT_EQ(a_.receive(200), comeTesto(atteso));

    gest_->InviaInclinometroVG50("COM4", "1", "");
    EXPECT_EQ(a_.receive(100), comeTesto(FrameLetturaVG50(1)));
    ASSERT_TRUE(a_.send(comeTesto(rispostaVG50(1, 2.75, -31.5))));
    const AngoliInclinometro a = gest_->RiceviInclinometroVG50("COM4", "1", "1", "X", "Y");
    EXPECT_TRUE(a.OkX && a.OkY);
    EXPECT_NEAR(a.X, 2.75, 0.005);
    EXPECT_NEAR(a.Y, -31.5, 0.005);

    ASSERT_TRUE(a_.send(comeTesto(conSommaSbagliata(rispostaVG50(1, 2.75, -31.5)))));
    const AngoliInclinometro guasto = gest_->RiceviInclinometroVG50("COM4", "1", "1", "X", "Y");
    EXPECT_FALSE(guasto.OkX || guasto.OkY);
}

TEST_F(Dispositivi, TextDevices)
{
    gest_->IniziaInclinometroRS485("COM4", "A", "CD");
    EXPECT_EQ(a_.receive(100), "AA");
    ASSERT_TRUE(a_.send("Z9A-1.75BC0.5D"));
    const AngoliInclinometro a = gest_->RiceviInclinometroRS485("COM4", "A", "B", "C", "D");
    EXPECT_TRUE(a.OkX && a.OkY);
    EXPECT_DOUBLE_EQ(a.X, -1.75);
    EXPECT_DOUBLE_EQ(a.Y, 0.5);

    ASSERT_TRUE(b_.send("e26000Ef24000F\r\n"));
    std::int32_t x = 0, y = 0;
    gest_->RiceviInclinometroAnalogico("COM5", "e", "f", x, y);
    EXPECT_EQ(x, 26000);
    EXPECT_EQ(y, 24000);
}

TEST_F(Dispositivi, TwoStreamsInterleavedWithNoiseNeverMix)
{
    // Device A streams 11-byte frames, device B short ones; each read cuts
    // frames in the middle and noise comes between them.
    const Bytes fa = frameBinarioSomma(grezzoBinario(10.0), grezzoBinario(-20.0));
    const Bytes fb1 = frameBinario(grezzoBinario(-5.0), grezzoBinario(7.0));
    const Bytes fb2 = frameBinario(grezzoBinario(-6.0), grezzoBinario(8.0));
    const Bytes rumore{0x55, 0x00, 0x53, 0x55, 0xFF, 0x12};

    ASSERT_TRUE(a_.send(comeTesto(Bytes(fa.begin(), fa.begin() + 4))));
    ASSERT_TRUE(b_.send(comeTesto(concat({rumore, fb1, Bytes(fb2.begin(), fb2.begin() + 3)}))));
    AngoliInclinometro a = gest_->RiceviInclinometroBinario("COM4");
    AngoliInclinometro b = gest_->RiceviInclinometroBinario("COM5");
    EXPECT_FALSE(a.OkX) << "device A has sent only part of a frame";
    EXPECT_TRUE(b.OkX);
    EXPECT_DOUBLE_EQ(b.X, -5.0);
    EXPECT_EQ(gest_->BufferInclBinary("COM4"), Bytes(fa.begin(), fa.begin() + 4));

    ASSERT_TRUE(a_.send(comeTesto(concat({Bytes(fa.begin() + 4, fa.end()), rumore}))));
    ASSERT_TRUE(b_.send(comeTesto(concat({Bytes(fb2.begin() + 3, fb2.end()), fb1}))));
    a = gest_->RiceviInclinometroBinario("COM4");
    b = gest_->RiceviInclinometroBinario("COM5");
    EXPECT_TRUE(a.OkX && a.OkY);
    EXPECT_DOUBLE_EQ(a.X, 10.0);
    EXPECT_DOUBLE_EQ(a.Y, -20.0);
    EXPECT_TRUE(b.OkX && b.OkY);
    EXPECT_DOUBLE_EQ(b.X, -6.0) << "B's second frame, completed by its own bytes";
    EXPECT_DOUBLE_EQ(b.Y, 8.0);
    // The port's name is one however it is written.
    EXPECT_EQ(gest_->BufferInclBinary("com5:"), gest_->BufferInclBinary("COM5"));
}

} // namespace
} // namespace velkor
