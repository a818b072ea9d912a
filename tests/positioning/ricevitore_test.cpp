// labels: serial
// Receiver model queries: the model words, the family from the reported
// model, the output rate rules and the RMS colours.
#include "positioning/ricevitore.h"

#include <gtest/gtest.h>

#include "core/attrezzo.h"
#include "core/gnss_state.h"

namespace velkor {
namespace {

TEST(Ricevitore, ModelWords)
{
    // The words are found in any case and anywhere in the text: "c comnav", "double" and "rtk"
    // each set their own answer.
    const auto r = RicevitoreCorrente::Da("tractor c comnav double rtk", 5, "", "");
    EXPECT_TRUE(r.CurrentGPS_C_ComNav());
    EXPECT_TRUE(r.CurrentGPSIsRTK());
    EXPECT_TRUE(r.CurrentGPSUsePreciseDir());
    EXPECT_FALSE(r.CurrentGPS_B_ComNav());
    EXPECT_FALSE(r.CurrentGPSNoComm());

    struct Case {
        const char* model;
        // In the order of the checks in the loop below; 1 and 0 in the rows convert to true and
        // false.
        bool bUni, mUni, cCom, bCom, tCom, dNov, eAnt, ublox, rtk, dbl, noComm;
    };
    // The last row lacks the blank between letter and brand, so "BUNICORE" matches nothing, just
    // like the empty model. Among these rows only the T COMNAV and Ublox ones answer yes to
    // CurrentGPSNoComm.
    const Case cases[] = {
        {"B UNICORE", 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {"M UNICORE RTK", 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0},
        {"B COMNAV", 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0},  {"T COMNAV", 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1},
        {"D NOVATEL DOUBLE", 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0},
        {"E ANTENNA DOUBLE", 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0},
        {"Ublox M8", 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1},  {"", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"BUNICORE", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const auto q = RicevitoreCorrente::Da(c.model, 1, "", "");
        // Names the model in any failure of this pass, as the checks themselves carry no message.
        SCOPED_TRACE(c.model);
        EXPECT_EQ(q.CurrentGPS_B_Unicore(), c.bUni);
        EXPECT_EQ(q.CurrentGPS_M_Unicore(), c.mUni);
        EXPECT_EQ(q.CurrentGPS_C_ComNav(), c.cCom);
        EXPECT_EQ(q.CurrentGPS_B_ComNav(), c.bCom);
        EXPECT_EQ(q.CurrentGPS_T_ComNav(), c.tCom);
        EXPECT_EQ(q.CurrentGPS_D_Novatel(), c.dNov);
        EXPECT_EQ(q.CurrentGPS_E_Antenna(), c.eAnt);
        EXPECT_EQ(q.CurrentGPSUblox(), c.ublox);
        EXPECT_EQ(q.CurrentGPSIsRTK(), c.rtk);
        EXPECT_EQ(q.CurrentGPSUsePreciseDir(), c.dbl);
        EXPECT_EQ(q.CurrentGPSNoComm(), c.noComm);
    }
}

TEST(Ricevitore, FamilyAndConfiguredRate)
{
    struct Case {
        const char* modello;
        // 0 is the answer for a model that fits no family, be it empty or unknown like "XYZ".
        int famiglia;
    };
    // The order of the tests matters: "COM" before "UB", "UB" before "SSII".
    for (const Case& c : {Case{"", 0}, Case{"OEM617D", 1}, Case{"M6XV", 1}, Case{"L6", 1}, Case{"COMNAV K528", 1},
                          Case{"UB482", 2}, Case{"SSII 1-2-3", 3}, Case{"MB2", 4}, Case{"XYZ", 0},
                          Case{"SSII UB", 2}})
        EXPECT_EQ(FamigliaRicevitore(c.modello), c.famiglia) << c.modello;

    // Stored rates below 1 are raised to 1, so -5 and 0 both give 1; the larger ones tried here
    // come back unchanged.
    for (auto [stored, expected] : {std::pair{-5, 1}, {0, 1}, {1, 1}, {2, 2}, {10, 10}, {20, 20}})
        EXPECT_EQ(RicevitoreCorrente::Da("", stored, "", "").CurrentGPSFrequency(), expected) << stored;
}

TEST(Ricevitore, OutputRateRules)
{
    // The first text is the model entered for the tool, the second the model the receiver reports
    // about itself. A rate can depend on both as well as on the capacity text.
    struct Case {
        const char* model;
        const char* modello;
        const char* capacity;
        int hz;
    };
    // For the OEM61x rows the 8th character of the capacity decides: "ABCDEFG5" gives 5 and
    // "ABCDEFGX" falls back to 1. A "T" there gives 5 for a D NOVATEL and 20 once DOUBLE is in the
    // model. The M6XV rows go by the whole text, where "M6XV10" gives 10 but "M6XV20" only 1.
    const Case cases[] = {
        {"", "", "", 1},
        {"", "OEMV1", "", 5},
        {"", "OEMV1", "L1GT", 1},
        {"", "OEMV1", "L1T", 1},
        {"", "OEMV1", "L1GK", 20},
        {"", "K528", "", 10},
        {"D NOVATEL", "OEM617", "D2LR0RT", 1},  // 7 characters: no 8th
        {"D NOVATEL", "OEM617", "D2LR0RTT", 5}, // "T", D NOVATEL without DOUBLE
        {"D NOVATEL DOUBLE", "OEM617", "D2LR0RTT", 20},
        {"", "OEM615", "ABCDEFG5", 5},
        {"", "OEM615", "ABCDEFGX", 1},
        {"", "OEM615", "", 1},
        {"", "M6XV", "M6XV10", 10},
        {"", "M6XV", "M6XV20", 1},
        {"", "UB351", "", 10},
        {"B UNICORE", "UB370", "", 5},
        {"B UNICORE DOUBLE", "UB282", "", 10},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RicevitoreCorrente::Da(c.model, 1, c.modello, c.capacity).CurrentGPSOutputFreq(), c.hz)
            << c.model << " / " << c.modello << " / " << c.capacity;
}

TEST(Ricevitore, RmsColoursAtTheirBoundaries)
{
    // One receiver for each way of choosing the limits: DOUBLE has narrow ones, a single antenna
    // wide ones, and E ANTENNA does not take the narrow ones although its model says DOUBLE.
    const auto doppia = RicevitoreCorrente::Da("X DOUBLE", 1, "", "");
    const auto singola = RicevitoreCorrente::Da("X", 1, "", "");
    const auto eAntenna = RicevitoreCorrente::Da("E ANTENNA DOUBLE", 1, "", "");
    // Red sits in the lowest byte, so 0x0000FF is red and 0x000080 a dark red.
    constexpr std::uint32_t white = 0xFFFFFF, maroon = 0x000080, red = 0x0000FF;
    struct Case {
        const RicevitoreCorrente* r;
        double rms;
        std::uint32_t colore;
    };
    // A limit belongs to the better colour: a single antenna is still white at 5.0 and maroon at
    // 5.01, and still maroon at 8.0. An rms of 0.10 is maroon for "X DOUBLE" but white for the
    // other two.
    const Case cases[] = {
        {&doppia, 0.0, white},    {&doppia, 0.07, white}, {&doppia, 0.10, maroon},
        {&doppia, 0.15, maroon},  {&doppia, 0.16, red},   {&singola, 0.10, white},
        {&singola, 5.0, white},   {&singola, 5.01, maroon}, {&singola, 8.0, maroon},
        {&singola, 8.5, red},     {&eAntenna, 0.10, white},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.r->RicevitoreTipoRMS(c.rms), c.colore) << c.r->ModelView << " " << c.rms;
}

TEST(Ricevitore, ReadsTheCurrentToolAndTheReceiversReport)
{
    TAttrezzo attrezzo;
    GnssState gnss;
    auto a = std::make_unique<TDatiAttrezzo>();
    a->GPSModelView = "b unicore";
    a->GPSFrequency = 10;
    // Starts from an empty list, so that the two tools added next have the indexes 0 and 1.
    attrezzo.Sostituisci({}, 0);
    // An empty tool comes first; reading it instead of the current one would give an empty model.
    attrezzo.Aggiungi(std::make_unique<TDatiAttrezzo>());
    // The list takes ownership here and a is null afterwards, which is why its fields were filled
    // in before.
    attrezzo.Aggiungi(std::move(a));
    ASSERT_TRUE(attrezzo.ImpostaCorrente(1));
    gnss.Scrivi([](GnssRecords& r) {
        r.Strumento.Tipo_HwSw.Modello = "UB370";
        r.Strumento.Tipo_HwSw.Capacity = "X";
    });
    const auto r = RicevitoreCorrente::Leggi(attrezzo, gnss);
    EXPECT_EQ(r.ModelView, "B UNICORE");
    EXPECT_EQ(r.CurrentGPSFrequency(), 10);
    EXPECT_EQ(r.CurrentGPSReceiver(), 2);
    // B UNICORE without DOUBLE on a UB370 gives 5, whatever the configured rate of 10 says: the
    // two rates are independent.
    EXPECT_EQ(r.CurrentGPSOutputFreq(), 5);

    // Without a current tool the model is empty and the rate falls back to 1, even though the
    // receiver's report is still there.
    TAttrezzo vuoto;
    vuoto.Sostituisci({}, 0);
    const auto nessuno = RicevitoreCorrente::Leggi(vuoto, gnss);
    EXPECT_EQ(nessuno.ModelView, "");
    EXPECT_EQ(nessuno.CurrentGPSFrequency(), 1);
}

} // namespace
} // namespace velkor
