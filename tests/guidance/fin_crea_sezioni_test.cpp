// labels: sections
// The section editor's logic without widgets: opening, the panels and the
// labels, the width buttons with their floor, adding and deleting sections,
// the bar kinds, and the conversion on OK (Cancel changes nothing).
#include "guidance/fin_crea_sezioni.h"

#include <gtest/gtest.h>

#include "core/attrezzo.h"

namespace velkor {
namespace {

TDatiAttrezzo attrezzo(const std::string& larg, double largMax = 4.0)
{
    TDatiAttrezzo t;
    t.LargSezStr = larg;
    t.LargMax = largMax;
    return t;
}

TEST(CreaSezioni, TwoSectionBarBecomesThreeWithTheCentreDoubled)
{
    TFCreaSez e = TFCreaSez::Apri(attrezzo("T3.00"));
    EXPECT_EQ(e.TipoBarra, 2);
    EXPECT_EQ(e.SezStrTmp, "3.00");
    const auto p = e.Pannelli();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].Caption, "3.00");
    EXPECT_EQ(e.SezIndex, 1); // the first right panel
    EXPECT_EQ(e.Elemento(), "R0");
    EXPECT_EQ(e.TestoDatiGen(), "2 - 6.00 m.");

    e.NuovaSezione();
    EXPECT_EQ(e.TipoBarra, 1);
    const auto q = e.Pannelli();
    ASSERT_EQ(q.size(), 3u); // left, centre (drawn once), right
    EXPECT_EQ(q[1].Caption, "6.00");
    EXPECT_EQ(q[1].Width, 2 * 120 - 2); // 6 m of 12 on 480 pixels
    EXPECT_EQ(e.TestoDatiGen(), "3 - 12.00 m.");
    EXPECT_EQ(e.TestoSx(), "1 - 3.00 m.");
    const auto r = e.Conferma();
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, (TFCreaSez::Risultato{3, 12.0, "F3.00#3.00"}));
}

TEST(CreaSezioni, WidthButtonsAndTheirFloor)
{
    TFCreaSez e = TFCreaSez::Apri(attrezzo("F0.75#1.50#1.50"));
    e.Pannelli();
    EXPECT_EQ(e.SezIndex, 2); // the right panel m becomes the centre m - 1
    EXPECT_EQ(e.Elemento(), "C");
    EXPECT_DOUBLE_EQ(e.LarghezzaSelezionata(), 1.5);
    e.Passo(0.1); // the centre grows by 0.1: the half-width by 0.05
    EXPECT_EQ(e.SezStrTmp, "0.800#1.50#1.50");
    for (int i = 0; i < 5; ++i)
        e.Passo(-1);
    EXPECT_DOUBLE_EQ(e.LarghezzaSelezionata(), 1.0) << "never a centre below 1.00 m";
    e.SezIndex = 0; // the outermost left
    EXPECT_EQ(e.Elemento(), "L2");
    e.Passo(-1);
    e.Passo(-0.01);
    EXPECT_DOUBLE_EQ(e.LarghezzaSelezionata(), 0.5);
    EXPECT_EQ(e.TestoSel(), "Element: L2; Size: 0.50 m; From: 0.00 m; To: 0.50 m");
}

TEST(CreaSezioni, OkConversionCancelAndTheSevenWidthLimit)
{
    TFCreaSez e;
    e.TipoBarra = 1;
    e.SezStrTmp = "0.75#1.50#1.50";
    EXPECT_EQ(*e.Conferma(), (TFCreaSez::Risultato{5, 7.5, "F0.75#1.50#1.50"}));

    TAttrezzo lista;
    auto t = std::make_unique<TDatiAttrezzo>(attrezzo("T3.00", 6.0));
    t->Sections = 2;
    lista.Aggiungi(std::move(t));
    const auto prima = *lista.Corrente();
    TFCreaSez annullato = TFCreaSez::Apri(prima);
    annullato.NuovaSezione();
    annullato.Annulla();
    ApplicaCreaSezioni(lista, annullato);
    EXPECT_EQ(*lista.Corrente(), prima) << "Cancel leaves the implement unchanged";

    TFCreaSez sette = TFCreaSez::Apri(attrezzo("1#1#1#1#1#1#1"));
    sette.NuovaSezione();
    EXPECT_EQ(sette.SezStrTmp, "1#1#1#1#1#1#1");
    EXPECT_EQ(sette.TipoBarra, 2);

    // Add then delete on a four-section bar, the selection on the right.
    TFCreaSez e2 = TFCreaSez::Apri(attrezzo("1.00#2.00"));
    e2.Pannelli();
    e2.SezIndex = 3; // R1, the 2.00
    e2.NuovaSezione();
    EXPECT_EQ(e2.SezStrTmp, "1.00#2.00#2.00");
    EXPECT_EQ(e2.SezIndex, 5) << "the selection moves to the new outer section";
    e2.EliminaSezione(); // odd: removes the selected width
    EXPECT_EQ(e2.SezStrTmp, "1.00#2.00");
    EXPECT_EQ(e2.TipoBarra, 2);
    e2.EliminaSezione(); // even with two widths: odd
    EXPECT_EQ(e2.TipoBarra, 1);
}

TEST(CreaSezioni, BarWithoutSectionsKeepsItsWorkingWidth)
{
    struct Caso {
        const char* testo;
        double largMax;
        double attesa;
    } casi[] = {
        {"-2.00;2.00", 4.0, 4.0}, // the strip of the whole width
        {"", 3.0, 3.0},           // empty: LargMax, never 0
        {"3.00", 3.0, 3.0},       // a plain number: LargMax, not twice it
        {"-1.5;1.5", 0.0, 3.0},
    };
    for (const Caso& c : casi) {
        TFCreaSez e = TFCreaSez::Apri(attrezzo(c.testo, c.largMax));
        EXPECT_EQ(e.TipoBarra, 0) << c.testo;
        EXPECT_EQ(e.Pannelli().size(), 1u);
        EXPECT_EQ(e.Elemento(), "U");
        const auto r = e.Conferma();
        ASSERT_TRUE(r) << c.testo;
        EXPECT_EQ(r->Sections, 1);
        EXPECT_DOUBLE_EQ(r->LargMax, c.attesa) << c.testo;
    }
    // The fixed bar keeps the first width; the sections button splits it in two.
    TFCreaSez e = TFCreaSez::Apri(attrezzo("1.50#2.00"));
    e.BarraFissa();
    EXPECT_EQ(e.SezStrTmp, "1.50");
    e.BarraSezioni();
    EXPECT_EQ(e.TipoBarra, 2);
    EXPECT_EQ(e.TestoDatiGen(), "2 - 3.00 m.");
}

} // namespace
} // namespace velkor
