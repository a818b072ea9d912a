// labels: shell
//
// The value editor and the list chooser without their windows: range and
// step rules, clamping on showing, the hidden step pairs, typed text; the
// list lines, wrap-around arrows, equal texts and the cases that show no
// window.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "core/aggiorna_valore.h"
#include "core/scegli_elemento.h"

namespace velkor {
namespace {

// ---------------------------------------------------------------------------
// Value editor

struct Azione {
    // Only Passo reads bottone and only Digita reads testo. The UpBig in the Digita entries merely
    // fills the place before the text.
    enum Tipo { Passo, Zero, Inverti, Digita } tipo;
    BottoneValore bottone = BottoneValore::UpBig;
    const char* testo = "";
};

// One editing session: the constructor's values, the actions in order, then the number held and
// the text shown. The last two are separate because rounding for display leaves the number alone.
struct CasoValore {
    const char* nome;
    double valore, min, max, small, medium, big;
    int decimali;
    bool intero;
    std::vector<Azione> azioni;
    double atteso;
    const char* testo;
};

TEST(TAggiornaValore, EditsWithinTheRangeWithTheStepsGiven)
{
    using A = Azione;
    // Each action's result is brought back into the range: 1 - 5 = -4 becomes 0, and zero in the
    // range 2 to 10 becomes 2. Steps lose their sign first, so -2 and -0.5 give 5 - 2 + 0.5 = 3.5.
    // Text that is no number counts as 0 before clamping: "abc" ends at the minimum 3, while "7,5"
    // stays 0 because its range starts at -1.
    const std::vector<CasoValore> casi{
        {"plain", 5, 0, 10, 0.1, 1, 5, 2, false, {}, 5, "5.00"},
        {"min and max the wrong way round", 5, 10, 0, 0.1, 1, 5, 1, false, {{A::Passo, BottoneValore::UpBig}}, 10, "10.0"},
        {"a value outside is clamped on showing", 42, 0, 10, 1, 1, 1, 0, false, {}, 10, "10"},
        {"below the minimum", -3, 0, 10, 1, 1, 1, 0, false, {}, 0, "0"},
        {"negative steps count as positive", 5, 0, 10, -0.5, -1, -2, 1, false,
         {{A::Passo, BottoneValore::DownBig}, {A::Passo, BottoneValore::UpSmall}}, 3.5, "3.5"},
        {"medium pair", 5, 0, 10, 0.1, 1, 5, 2, false, {{A::Passo, BottoneValore::UpMedium}}, 6, "6.00"},
        {"down past the minimum", 1, 0, 10, 0.1, 1, 5, 2, false, {{A::Passo, BottoneValore::DownBig}}, 0, "0.00"},
        {"zero button", 5, -10, 10, 1, 1, 1, 0, false, {{A::Zero}}, 0, "0"},
        {"zero outside the range gives the minimum", 5, 2, 10, 1, 1, 1, 0, false, {{A::Zero}}, 2, "2"},
        {"sign button", 4, -10, 10, 1, 1, 1, 0, false, {{A::Inverti}}, -4, "-4"},
        {"sign button clamps", 4, 0, 10, 1, 1, 1, 0, false, {{A::Inverti}}, 0, "0"},
        {"typed number", 5, 0, 10, 1, 1, 1, 3, false, {{A::Digita, BottoneValore::UpBig, "7.25"}}, 7.25, "7.250"},
        {"typed letters give the minimum", 5, 3, 10, 1, 1, 1, 1, false, {{A::Digita, BottoneValore::UpBig, "abc"}}, 3, "3.0"},
        {"typed with a comma is no number", 5, -1, 10, 1, 1, 1, 1, false, {{A::Digita, BottoneValore::UpBig, "7,5"}}, 0, "0.0"},
        {"decimals held to six", 1.0 / 3, 0, 1, 0.1, 0.1, 0.1, 9, false, {}, 1.0 / 3, "0.333333"},
        {"negative decimals are none", 2.6, 0, 10, 1, 1, 1, -3, false, {}, 2.6, "3"},
        {"integer editing shows the rounded value", 2.5, 0, 10, 1, 1, 1, 2, true, {}, 2.5, "2"},
        {"integer steps", 3, 0, 10, 1, 2, 5, 0, true, {{A::Passo, BottoneValore::UpMedium}}, 5, "5"},
    };
    for (const CasoValore& c : casi) {
        SCOPED_TRACE(c.nome);
        // The first two flags after the decimals show the zero and sign buttons. The last one
        // turns on integer editing, which shows 2.5 as "2" even with two decimals asked for.
        TAggiornaValore v(c.valore, c.min, c.max, c.small, c.medium, c.big, c.decimali, true, true, false, c.intero);
        // Showing must come before the checks: the cases without actions, such as 42 in the range
        // 0 to 10, depend on it for their clamping.
        v.Mostra();
        for (const Azione& a : c.azioni) {
            switch (a.tipo) {
            case Azione::Passo:
                v.Passo(a.bottone);
                break;
            case Azione::Zero:
                v.Azzera();
                break;
            case Azione::Inverti:
                v.Inverti();
                break;
            case Azione::Digita:
                v.TestoDigitato(a.testo);
                break;
            }
        }
        // Steps such as 0.5 add up in floating point, so the number is compared with a small
        // tolerance and the text exactly.
        EXPECT_DOUBLE_EQ(v.Valore, c.atteso);
        EXPECT_EQ(v.Testo(), c.testo);
    }
}

TEST(TAggiornaValore, StepPairsHideAtTinyStepsAndTheResultNeedsOK)
{
    // The steps 0 and 1e-7 hide their buttons and 2e-7 does not, so the limit lies from 1e-7 up to
    // below 2e-7. Each pair is judged by its own step.
    TAggiornaValore v(5, 0, 10, 0, 1e-7, 2e-7, 2, false, true, true);
    EXPECT_FALSE(v.CoppiaVisibile(CoppiaPassi::Small));
    EXPECT_FALSE(v.CoppiaVisibile(CoppiaPassi::Medium));
    EXPECT_TRUE(v.CoppiaVisibile(CoppiaPassi::Big));
    EXPECT_FALSE(v.ZeroVisibile());
    EXPECT_TRUE(v.ReverseVisibile());
    v.Mostra();
    // The step changes the value being edited at once, but Risultato goes on giving the starting 5
    // until Conferma. A tiny visible step is applied in full, even though two decimals cannot show
    // it.
    v.Passo(BottoneValore::UpBig);
    EXPECT_EQ(v.Risultato(), 5.0);  // cancelled: the value given
    v.Conferma();
    EXPECT_DOUBLE_EQ(v.Risultato(), 5.0000002);
}

TEST(TAggiornaValore, IntegerResultRoundsHalvesToEvenAndStaysInRange)
{
    // 2.5 lies halfway between 2 and 3 and goes to the even one; rounding halves upwards would
    // give 3.
    TAggiornaValore v(2.5, 0, 10, 1, 1, 1, 0, false, false, false, true);
    v.Mostra();
    v.Conferma();
    EXPECT_EQ(v.RisultatoIntero(), 2);
    // The range reaches 1e12, so 9e11 passes the clamping unchanged. It is the conversion to a
    // 32-bit integer that has to stop at 2147483647.
    TAggiornaValore w(0, -1e12, 1e12, 1, 1, 1, 0, false, false, false, true);
    w.TestoDigitato("9e11");
    w.Conferma();
    EXPECT_EQ(w.RisultatoIntero(), std::numeric_limits<std::int32_t>::max());
    TAggiornaValore x(7, 0, 10, 1, 1, 1, 0, false, false, false, true);
    // The step takes the edited value to 8, and the unconfirmed result is still the 7 given at the
    // start.
    x.Passo(BottoneValore::UpSmall);
    EXPECT_EQ(x.RisultatoIntero(), 7);  // not confirmed
}

// ---------------------------------------------------------------------------
// List chooser

TEST(ElementoDaRiga, TextColourAndWhiteFlag)
{
    // A line is text, colour and white flag, separated by dollar signs. An empty or absent colour
    // means none, but a colour that is not a number, such as "red", becomes 0, which counts as a
    // colour. Of the flags tried here only "1" sets white; line breaks stay in the text.
    EXPECT_EQ(ElementoDaRiga("Sprayer$255$1"), (RElemList{"Sprayer", 255, true}));
    EXPECT_EQ(ElementoDaRiga("Seeder$$0"), (RElemList{"Seeder", std::nullopt, false}));
    EXPECT_EQ(ElementoDaRiga("Plain"), (RElemList{"Plain", std::nullopt, false}));
    EXPECT_EQ(ElementoDaRiga("Odd$red$x"), (RElemList{"Odd", 0, false}));
    EXPECT_EQ(ElementoDaRiga("Two\nlines$65280$1"), (RElemList{"Two\nlines", 65280, true}));
}

TEST(TScegliElemento, ByTextStartsOnTheMatchOrTheFirstAndWraps)
{
    const std::vector<std::string> righe{"Alpha$255$1", "Beta", "Gamma\nlong$65280$0"};
    TScegliElemento s(righe, TScegliElemento::Tipo::PerTesto, true, false);
    ASSERT_TRUE(s.DaMostrare());
    // By text, the first argument picks the start. Beta is at position 1 counted from 0, and the
    // label counts from 1, hence "2 / 3".
    s.Mostra("Beta", 0);
    EXPECT_EQ(s.Posizione, 1);
    EXPECT_EQ(s.TestoNumero, "2 / 3");
    EXPECT_EQ(s.DimensioneCarattere, 24);
    EXPECT_FALSE(s.Sfondo);
    s.Destra();
    EXPECT_EQ(s.Elemento, "Gamma\nlong");
    // The text with a line break is shown at size 16, where the single-line Beta had 24.
    EXPECT_EQ(s.DimensioneCarattere, 16);
    EXPECT_EQ(s.Sfondo, 65280u);
    s.Destra();  // wraps to the first
    EXPECT_EQ(s.Elemento, "Alpha");
    EXPECT_TRUE(s.Bianco);
    s.Sinistra();  // wraps to the last
    EXPECT_EQ(s.Posizione, 2);

    // The same object can be shown again: the position starts afresh from the new text, wherever
    // the arrows had left it.
    s.Mostra("Delta", 0);  // not in the list: the first item
    EXPECT_EQ(s.Posizione, 0);
    // Without Conferma the caller's own text comes back, even though Delta is not in the list and
    // Alpha is the item on show.
    EXPECT_EQ(RisultatoScegliElemento(s, "Delta"), "Delta");  // cancelled
    s.Destra();
    s.Conferma();
    EXPECT_EQ(RisultatoScegliElemento(s, "Delta"), "Beta");
}

TEST(TScegliElemento, EqualTextsAlwaysContinueFromTheFirstOfThem)
{
    TScegliElemento s({"A", "Same", "B", "Same", "C"}, TScegliElemento::Tipo::PerTesto, false, false);
    s.Mostra("B", 0);
    // Each arrow looks up the current text again and moves from its first occurrence. From B at 2
    // the first press reaches 3; the second finds "Same" at 1 and goes to 2. Pressing right alone
    // therefore never arrives at C.
    s.Destra();
    EXPECT_EQ(s.Posizione, 3);
    s.Destra();  // found again as the first "Same": goes to "B", not "C"
    EXPECT_EQ(s.Elemento, "B");
}

TEST(TScegliElemento, ByPositionAndTheCasesWithoutAWindow)
{
    // With nothing to choose from no window is due, and the caller's text is the result.
    TScegliElemento vuoto({}, TScegliElemento::Tipo::PerTesto, false, false);
    EXPECT_FALSE(vuoto.DaMostrare());
    EXPECT_EQ(RisultatoScegliElemento(vuoto, "kept"), "kept");

    TScegliElemento uno({"Only"}, TScegliElemento::Tipo::PerPosizione, false, false);
    EXPECT_FALSE(uno.DaMostrare());
    // A list of one item is not shown either, and the position given comes back unchecked: 7 stays
    // 7 although the list has only position 0.
    EXPECT_EQ(RisultatoScegliPosizione(uno, 7), 7);

    TScegliElemento s({"A", "B", "C"}, TScegliElemento::Tipo::PerPosizione, true, false);
    ASSERT_TRUE(s.DaMostrare());
    // By position, the second argument picks the start. Valid values run from 0 to 2; 3 and -1
    // both fall back to 0.
    s.Mostra("", 2);
    EXPECT_EQ(s.Elemento, "C");
    s.Mostra("", 3);  // beyond the list: the first
    EXPECT_EQ(s.Posizione, 0);
    s.Mostra("", -1);
    EXPECT_EQ(s.Posizione, 0);
    // Left from position 0 wraps to 2, so the confirmed result differs from the 0 passed as the
    // value for a cancelled choice.
    s.Sinistra();
    s.Conferma();
    EXPECT_EQ(RisultatoScegliPosizione(s, 0), 2);
}

} // namespace
} // namespace velkor
