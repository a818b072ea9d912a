// The register block, its names and the command texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "radioutil/registri_radio.h"
#include "radioutil/utilita_radio.h"

namespace velkor {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Pins down the pure functions under the utility, with no port involved: hex text to bytes and
// back, the decoding of an answer, the names and new value of the rate register, and the command
// texts. An answer is a three-byte header followed by nine registers, and a write names one
// register, a count of one and the value. Malformed input yields an empty optional instead of a
// partial result, so callers can tell a refusal from an empty but valid one.
TEST(HexToBytes, OneBytePerBlankAndNothingForABadToken)
{
    struct Caso {
        const char* testo;
        std::optional<Bytes> atteso;
    };
    const Caso casi[] = {
        {"C1 00 09 ", Bytes{0xC1, 0x00, 0x09}},
        {"C1 00 09", Bytes{0xC1, 0x00}}, // the text after the last blank is no byte
        {"c0 5 01 ff ", Bytes{0xC0, 0x05, 0x01, 0xFF}},
        {"", Bytes{}},
        {"C1", Bytes{}},
        {" ", std::nullopt},          // an empty token: the empty answer decoded
        {"C1  00 ", std::nullopt},    // two blanks make an empty token
        {"C1 0G ", std::nullopt},
        {"1FF ", std::nullopt},       // more than a byte
        {"-1 ", std::nullopt},
    };
    for (const auto& c : casi)
        EXPECT_EQ(HexToBytes(c.testo), c.atteso) << '"' << c.testo << '"';
}

// HexToBytes needs a blank after each byte and BytesToHex writes none after the last, so the round
// trip over all 256 values adds one.
TEST(BytesToHex, UpperCaseSingleBlanksNoneAfter)
{
    EXPECT_EQ(BytesToHex(Bytes{}), "");
    EXPECT_EQ(BytesToHex(Bytes{0x0A}), "0A");
    EXPECT_EQ(BytesToHex(Bytes{0xC1, 0x00, 0x09, 0xAB}), "C1 00 09 AB");
    const Bytes tutti = [] {
        Bytes b;
        for (int i = 0; i < 256; ++i)
            b.push_back(static_cast<std::uint8_t>(i));
        return b;
    }();
    EXPECT_EQ(HexToBytes(BytesToHex(tutti) + " "), tutti);
}

TEST(HexPerLog, TheKeyBytesNeverShow)
{
    const Bytes blocco{0xC1, 0x00, 0x09, 0x12, 0x34, 0x56, 0x62, 0x00, 0x17, 0x03, 0xAB, 0xCD};
    // Positions 10 and 11, the last two registers, are masked; the others stay readable. The
    // shorter inputs below end before them and show nothing masked.
    EXPECT_EQ(HexPerLog(blocco), "C1 00 09 12 34 56 62 00 17 03 ** **");
    EXPECT_EQ(HexPerLog(Bytes{0xC1, 0x00, 0x09}), "C1 00 09");
    EXPECT_EQ(HexPerLog(Bytes{}), "");
}

TEST(DecodificaBlocco, OnlyAWholeBlockDecodes)
{
    // The header C1 00 09, then nine values that fill RegistriRadio in order.
    const Bytes buono{0xC1, 0x00, 0x09, 0x01, 0x02, 0x03, 0xA7, 0x05, 0x17, 0x08, 0x0A, 0x0B};
    const auto r = DecodificaBlocco(buono);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, (RegistriRadio{0x01, 0x02, 0x03, 0xA7, 0x05, 0x17, 0x08, 0x0A, 0x0B}));

    // The echo case and the last one are twelve bytes long like a good block, so it is their
    // header that has to give them away, not their length.
    const Bytes cattivi[] = {
        {},
        {0xC1, 0x00, 0x09},                                                 // the header only
        Bytes(buono.begin(), buono.end() - 1),                              // one byte short
        [&] { Bytes b = buono; b.push_back(0); return b; }(),               // one too many
        {0xFF, 0xFF, 0xFF},                                                 // bad format
        {0xC1, 0x05, 0x01, 0x17, 0xC1, 0x00, 0x09, 0, 0, 0, 0x62, 0},      // an echo in front
        [&] { Bytes b = buono; b[2] = 0x08; return b; }(),
    };
    for (const auto& c : cattivi)
        EXPECT_FALSE(DecodificaBlocco(c)) << BytesToHex(c);
}

TEST(NomiRegistri, BaudAndAirRateOfReg0)
{
    struct Caso {
        std::uint8_t reg0;
        const char* baud;
        const char* air;
    };
    // Bits 7-5 choose the baud rate and bits 2-0 the air rate: 0x84 is 100 00 100, entry 4 of both
    // lists. 0x1B is 000 11 011, and its middle bits change neither name.
    const Caso casi[] = {
        {0xA7, "38400", "62.5k"}, {0x02, "1200", "2.4k"}, {0x62, "9600", "2.4k"},
        {0xFF, "115200", "62.5k"}, {0x1B, "1200", "4.8k"}, {0x84, "19200", "9.6k"},
    };
    for (const auto& c : casi) {
        EXPECT_EQ(NomeBaud(c.reg0), c.baud) << int(c.reg0);
        EXPECT_EQ(NomeAir(c.reg0), c.air) << int(c.reg0);
    }
    // The frequency is 410.125 plus the channel number, here at both ends of the channel range.
    EXPECT_DOUBLE_EQ(FrequenzaCanale(0), 410.125);
    EXPECT_DOUBLE_EQ(FrequenzaCanale(83), 493.125);
}

TEST(NuovoReg0, KeepsBits4And3AndRefusesARateOutsideTheLists)
{
    // 3 shifted left by 5 is 0x60, the kept bits are 0x18 and the air index is 4: together 0x7C.
    EXPECT_EQ(NuovoReg0(0xBF, 3, 4), 0x7C);
    EXPECT_EQ(NuovoReg0(0x00, 7, 7), 0xE7);
    EXPECT_EQ(NuovoReg0(0x18, 0, 0), 0x18);
    // An index that matches no entry would otherwise set 115200 and 62.5k.
    for (auto [b, a] : {std::pair{-1, 0}, {0, -1}, {8, 0}, {0, 8}})
        EXPECT_FALSE(NuovoReg0(0x62, b, a)) << b << "," << a;
}

// The role is bit 3 of its byte: setting it turns 0x03 into 0x0B, clearing it turns 0xFF into
// 0xF7. The remaining bits must pass through unchanged.
TEST(Comandi, BytesOfEachCommand)
{
    EXPECT_EQ(HexToBytes(ComandoLettura()), (Bytes{0xC1, 0x00, 0x09}));
    EXPECT_EQ(HexToBytes(ComandoCanale(23)), (Bytes{0xC0, 0x05, 0x01, 0x17}));
    EXPECT_EQ(HexToBytes(ComandoRuolo(ConRuolo(0x03, true))), (Bytes{0xC0, 0x06, 0x01, 0x0B}));
    EXPECT_EQ(HexToBytes(ComandoRuolo(ConRuolo(0xFF, false))), (Bytes{0xC0, 0x06, 0x01, 0xF7}));
    EXPECT_EQ(HexToBytes(ComandoBaudAir(0x7C)), (Bytes{0xC0, 0x03, 0x01, 0x7C}));
}

TEST(LeggiCanale, NumbersInRangeOnly)
{
    struct Caso {
        const char* testo;
        int canale; // -1: refused
        const char* messaggio;
    };
    // A whole number outside 0-83 gets the range message; text that is no whole number, or one too
    // large for an int, gets the other.
    const Caso casi[] = {
        {"0", 0, ""},
        {"83", 83, ""},
        {"23", 23, ""},
        {"84", -1, "Error : 0<=Channel<=83"},
        {"-1", -1, "Error : 0<=Channel<=83"},
        {"12a", -1, "Error invalid number"},
        {"", -1, "Error invalid number"},
        {"1.5", -1, "Error invalid number"},
        {"99999999999", -1, "Error invalid number"},
    };
    for (const auto& c : casi) {
        const auto l = UtilitaRadio::LeggiCanale(c.testo);
        if (c.canale < 0)
            EXPECT_FALSE(l.canale) << c.testo;
        else
            EXPECT_EQ(l.canale, c.canale) << c.testo;
        EXPECT_EQ(l.messaggio, c.messaggio) << c.testo;
    }
}

} // namespace
} // namespace velkor
