// Communication channel records: start values, the port-pool slot, the
// command queue.
// labels: model

#include <gtest/gtest.h>

#include "core/canali.h"

namespace velkor {
namespace {

// Channels are numbered from 1 to 3, and a number on either side of that range gives a null
// pointer instead of a neighbouring channel. The non-null assertion therefore has to come before
// the fields are read.
TEST(Canali, NewChannelsAreNumberedWithTheirStartValues)
{
    TZRCommConf conf;
    for (int n = 1; n <= 3; ++n) {
        TZRCanalCom* c = conf.Canale(n);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->Canale, n);
        EXPECT_EQ(c->ThrRepairStatus.load(), -1);
        EXPECT_EQ(c->ThrRepairDelay.load(), 10);
        EXPECT_EQ(c->MsgToSend_Wait.load(), 300u);
        EXPECT_FALSE(c->ThrAttiva.load());
        EXPECT_EQ(c->HandlePort.load(), -1);
        EXPECT_TRUE(c->MsgToSend.Vuota());
        EXPECT_EQ(c->NMEA_LastMsg(), "");
        EXPECT_EQ(c->BufferRicevuti.size(), 4096u);
    }
    EXPECT_EQ(conf.Canale(0), nullptr);
    EXPECT_EQ(conf.Canale(4), nullptr);
}

// Processi and Utilizzo are given leftover values first. The second Assign must empty the list and
// put the count back to 1; adding to the old count would give 3. Reset goes further, to a count of
// 0 and a handle of -1.
TEST(Canali, AssignOnAUsedSlotStartsAFreshTurnQueue)
{
    TZRCommDisp slot;
    EXPECT_EQ(slot.Nome, "");
    slot.Assign("COM4", 9600, 7);
    slot.Processi = "11,21,";
    slot.Utilizzo = 2;
    slot.Assign("COM5", 115200, 9);
    EXPECT_EQ(slot.Nome, "COM5");
    EXPECT_EQ(slot.Processi, "");
    EXPECT_EQ(slot.Velocita, 115200);
    EXPECT_EQ(slot.Handle, 9);
    EXPECT_EQ(slot.Utilizzo, 1);
    slot.Reset();
    EXPECT_EQ(slot.Nome, "");
    EXPECT_EQ(slot.Utilizzo, 0);
    EXPECT_EQ(slot.Handle, -1);
}

// Equal commands are not merged: three identical lines and one more make 4. Preleva removes the
// oldest and leaves 3, and on an empty queue it returns no value.
TEST(Canali, CommandQueueIsFirstInFirstOut)
{
    TZRCanalCom c;
    EXPECT_FALSE(c.MsgToSend.Preleva().has_value());
    for (int i = 0; i < 3; ++i)
        c.MsgToSend.Accoda("$PMCAG,005,9.6,GGA,001,GSA,001,GSV,000,RMC,001");
    c.MsgToSend.Accoda("UNLOG GPGSV");
    EXPECT_EQ(c.MsgToSend.Conta(), 4u);
    EXPECT_EQ(c.MsgToSend.Righe().back(), "UNLOG GPGSV");
    EXPECT_EQ(*c.MsgToSend.Preleva(), "$PMCAG,005,9.6,GGA,001,GSA,001,GSV,000,RMC,001");
    EXPECT_EQ(c.MsgToSend.Conta(), 3u);
    c.MsgToSend.Svuota();
    EXPECT_TRUE(c.MsgToSend.Vuota());
}

} // namespace
} // namespace velkor
