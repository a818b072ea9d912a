// Tool configurations: start values, CopiaDa, the list with its current
// configuration and copy-on-write editing.
// labels: model

#include <gtest/gtest.h>

#include "core/attrezzo.h"

namespace velkor {
namespace {

// The start values agree with each other: the text "-2.00;2.00" spans from -2 to 2, which gives
// the 4.0 of both widths. Changing one of them means changing the others too.
TEST(DatiAttrezzo, NewConfiguration)
{
    TDatiAttrezzo t;
    EXPECT_DOUBLE_EQ(t.LargMax, 4.0);
    EXPECT_DOUBLE_EQ(t.LargTotAttiva, 4.0);
    EXPECT_EQ(t.TrattStr, "-2.00;2.00");
    EXPECT_EQ(t.SezAttiveStr, "<ALL>");
    EXPECT_EQ(t.SezPrimaPass, "<ALL>");
    EXPECT_EQ(t.GPSPort_1, "COM1");
    EXPECT_EQ(t.GPSPort_2, "");
    EXPECT_EQ(t.GPSBaudRate_3, 115200);
    EXPECT_EQ(t.GPSFrequency, 5);
    EXPECT_DOUBLE_EQ(t.GPSAlignAdjAzim, -100.0);
    EXPECT_TRUE(t.GPSApplyCorr);
    EXPECT_TRUE(t.GPS3ApplyCorr);
    EXPECT_DOUBLE_EQ(t.RaggioSM, 1.0);
    EXPECT_EQ(t.SezioniMax, 1);
    // Construction does not turn TrattStr into strips: the text already describes one, yet the
    // list is empty.
    EXPECT_TRUE(t.LargLstDenti.empty());
    // The two records start with different commands, so this start value depends on the position
    // in the array.
    EXPECT_EQ(t.Industria40Dev[0].Cmd1, "01");
    EXPECT_EQ(t.Industria40Dev[1].Cmd1, "02");
}

TEST(DatiAttrezzo, CopiaDaKeepsDeviceRecordsAndEmptiesTheStrips)
{
    TDatiAttrezzo src;
    src.Attrezzatura = "Sprayer 24";
    src.DevAttrezzatura[3] = "GuidaAuto";
    src.LargMax = 24.0;
    src.TrattStr = "-12.00;12.00";
    src.GPSPort_3 = "COM7";
    src.GPS3ApplyCorr = false;
    src.Sections = 9;
    src.LargLstDenti = {TDenti{-12, 12, 24, 9, "ABC"}};
    // Set away from the start values, so that the comparison with a fresh record below would
    // notice if they were copied.
    src.GuidaAutomaticaDev.Porta = "COM9";
    src.GuidaAutomaticaDev.SendInfo = true;

    TDatiAttrezzo dst;
    // The target gets a strip and a section count of its own, which tells the outcomes apart:
    // Sections would be 9 if copied and is 2 if left alone, and an empty strip list can come
    // neither from the source nor from the old target.
    dst.LargLstDenti = {TDenti{-1, 1, 2, 1, "X"}};
    dst.Sections = 2;
    dst.CopiaDa(src);

    EXPECT_EQ(dst.Attrezzatura, "Sprayer 24");
    EXPECT_EQ(dst.DevAttrezzatura[3], "GuidaAuto");
    EXPECT_DOUBLE_EQ(dst.LargMax, 24.0);
    EXPECT_EQ(dst.TrattStr, "-12.00;12.00");
    EXPECT_EQ(dst.GPSPort_3, "COM7");
    EXPECT_FALSE(dst.GPS3ApplyCorr);
    EXPECT_TRUE(dst.LargLstDenti.empty()); // rebuilt later from the texts
    EXPECT_EQ(dst.Sections, 2);            // not copied
    EXPECT_EQ(dst.GuidaAutomaticaDev, TGuidaAutomaticaDev()); // the autosteer stays off
    // The source keeps its strips.
    ASSERT_EQ(src.LargLstDenti.size(), 1u);
    EXPECT_EQ(src.LargLstDenti[0].SezCod, "ABC");
}

TEST(Attrezzo, CurrentConfigurationOfAnEmptyOrShortList)
{
    TAttrezzo a;
    EXPECT_EQ(a.Count(), 0);
    EXPECT_EQ(a.Corrente(), nullptr); // index 0 of an empty list
    EXPECT_EQ(a.CopiaModificabile(0), nullptr);
    EXPECT_FALSE(a.ImpostaCorrente(0));
    // The callback fails the test if it runs: without a current configuration the edit must be
    // refused before the callback is reached.
    EXPECT_FALSE(a.ModificaCorrente([](TDatiAttrezzo&) { FAIL(); }));

    std::vector<std::unique_ptr<TDatiAttrezzo>> all;
    for (const char* name : {"A", "B", "C"}) {
        all.push_back(std::make_unique<TDatiAttrezzo>());
        all.back()->Attrezzatura = name;
    }
    // Index 7 is outside the three entries. The list is still taken, but Corrente() stays null
    // until a valid index is set, so callers must check it.
    a.Sostituisci(std::move(all), 7); // the file named a tool that is gone
    EXPECT_EQ(a.Count(), 3);
    EXPECT_EQ(a.Corrente(), nullptr);
    EXPECT_TRUE(a.ImpostaCorrente(2));
    ASSERT_NE(a.Corrente(), nullptr);
    EXPECT_EQ(a.Corrente()->Attrezzatura, "C");
    // With three entries only 0 to 2 are accepted. A refused index leaves the earlier choice, 2,
    // in place.
    EXPECT_FALSE(a.ImpostaCorrente(-1));
    EXPECT_FALSE(a.ImpostaCorrente(3));
    EXPECT_EQ(a.Stato()->ListaIndexAttrezzoCorrente, 2);
    EXPECT_EQ(a.Elemento(3), nullptr);
}

TEST(Attrezzo, EditingACopyLeavesReadersTheirConfiguration)
{
    TAttrezzo a;
    const int i = a.Aggiungi(std::make_unique<TDatiAttrezzo>());
    ASSERT_TRUE(a.ImpostaCorrente(i));
    // Holding the shared pointer keeps this configuration alive and readable after another one is
    // published in its place.
    const std::shared_ptr<const TDatiAttrezzo> held = a.Corrente(); // a device thread's cycle

    std::unique_ptr<TDatiAttrezzo> copy = a.CopiaModificabile(i);
    ASSERT_NE(copy, nullptr);
    copy->LargMax = 12.0;
    copy->GestioneSezioniDev.Porta = "COM8";
    EXPECT_DOUBLE_EQ(a.Corrente()->LargMax, 4.0); // not yet committed
    // Publishing hands over ownership of the copy and replaces the entry: Corrente() then gives
    // 12.0, while the pointer taken earlier still reads 4.0.
    ASSERT_TRUE(a.Pubblica(i, std::move(copy)));

    EXPECT_DOUBLE_EQ(held->LargMax, 4.0); // the reader's snapshot is untouched
    EXPECT_EQ(held->GestioneSezioniDev.Porta, "COM2");
    EXPECT_DOUBLE_EQ(a.Corrente()->LargMax, 12.0);
    EXPECT_EQ(a.Corrente()->GestioneSezioniDev.Porta, "COM8");

    // The edit starts from the configuration published last, so LargMax goes from 12.0 to 6.0 and
    // COM8 remains.
    ASSERT_TRUE(a.ModificaCorrente([](TDatiAttrezzo& t) { t.LargMax = 6.0; }));
    EXPECT_DOUBLE_EQ(a.Corrente()->LargMax, 6.0);
    EXPECT_EQ(a.Corrente()->GestioneSezioniDev.Porta, "COM8");
    // The list has one entry, so index 5 is refused, and so is a null configuration at a valid
    // index.
    EXPECT_FALSE(a.Pubblica(5, std::make_unique<TDatiAttrezzo>()));
    EXPECT_FALSE(a.Pubblica(i, nullptr));

    a.ImpostaNomeCodice("Sprayer", "S1");
    EXPECT_EQ(a.Stato()->NomeAttrezzo, "Sprayer");
    EXPECT_EQ(a.Stato()->CodiceAttrezzo, "S1");
    EXPECT_DOUBLE_EQ(a.Corrente()->LargMax, 6.0);
}

} // namespace
} // namespace velkor

namespace velkor {
namespace {

TEST(AttrezzoElimina, RemovesOneKeepingTheCurrentInside)
{
    TAttrezzo a;
    std::vector<std::unique_ptr<TDatiAttrezzo>> v;
    for (const char* n : {"A", "B", "C"}) {
        v.push_back(std::make_unique<TDatiAttrezzo>());
        v.back()->Macchina = n;
    }
    // The last entry is made current, so that removing it leaves the index past the end.
    a.Sostituisci(std::move(v), 2);
    const auto prima = a.Stato();
    EXPECT_FALSE(a.Elimina(3));
    // Two entries remain, at 0 and 1, so the current index drops from 2 to 1, which is "B".
    EXPECT_TRUE(a.Elimina(2));
    EXPECT_EQ(a.Count(), 2);
    EXPECT_EQ(a.Corrente()->Macchina, "B") << "the current index stays inside the list";
    EXPECT_EQ(prima->ListaAttrezzi.size(), 3u) << "a published list never changes";
    // Removing an entry before the current one moves "B" from position 1 to 0, and it must still
    // be the current one afterwards.
    EXPECT_TRUE(a.Elimina(0));
    EXPECT_FALSE(a.Elimina(0)) << "the last configuration stays";
    EXPECT_EQ(a.Corrente()->Macchina, "B");
}

} // namespace
} // namespace velkor
