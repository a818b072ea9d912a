// labels: map layers
#include "display/bottoni_mappa.h"

#include <gtest/gtest.h>

using namespace velkor;

namespace {

// The pointer leads into v itself, so it is good only as long as that vector lives; a temporary
// passed in lasts to the end of the full expression, which is enough for one check.
const BottoneMappa* trova(const std::vector<BottoneMappa>& v, std::int32_t codice)
{
    for (const BottoneMappa& b : v)
        if (b.Codice == codice)
            return &b;
    return nullptr;
}

TEST(BottoniMappa, SimplifiedModeHidesSettingsAndTheColoursMoveUp)
{
    DatiBottoni d;
    auto v = LayoutBottoniMappa(d);
    EXPECT_EQ(trova(v, 1104)->Riga, 4);
    EXPECT_EQ(trova(v, 1105)->Riga, 5);
    d.EasyMode = true;
    v = LayoutBottoniMappa(d);
    // A hidden button keeps its entry with state 0 and row 0, so it can still be looked up, and
    // 1105 moves from row 5 to row 4.
    EXPECT_EQ(trova(v, 1104)->Stato, 0);
    EXPECT_EQ(trova(v, 1104)->Riga, 0);
    EXPECT_EQ(trova(v, 1105)->Riga, 4);
    // The view button's picture follows the view.
    EXPECT_EQ(trova(v, 1103)->Immagine, 3);
    d.VistaLavoro = true;
    EXPECT_EQ(trova(LayoutBottoniMappa(d), 1103)->Immagine, 2);
}

TEST(BottoniMappa, SecondColumnOnlyWithAJobInTheRotatedView)
{
    DatiBottoni d;
    d.EsitoServer = 1;
    auto v = LayoutBottoniMappa(d);
    for (const std::int32_t c : {1106, 1107, 1108, 1109, 1110})
        EXPECT_EQ(trova(v, c)->Stato, 0) << c;
    // Without column 2 the status picture takes column 2.
    EXPECT_EQ(trova(v, 0)->Colonna, 2);
    EXPECT_EQ(trova(v, 0)->Immagine, 13);
    // These four settings together open column 2, which pushes the status picture from column 2 to
    // column 3.
    d.Lavoro = true;
    d.TipoCoord = 1;
    d.Modalita = 6;
    d.DirGraf = false;
    v = LayoutBottoniMappa(d);
    EXPECT_EQ(trova(v, 1107)->Riga, 1);
    EXPECT_EQ(trova(v, 1106)->Riga, 2);
    EXPECT_EQ(trova(v, 1108)->Stato, 2);
    EXPECT_EQ(trova(v, 1109)->Stato, 1);  // no offset to clear
    EXPECT_EQ(trova(v, 0)->Colonna, 3);
    d.Modalita = 7;
    d.EsitoServer = 0;
    v = LayoutBottoniMappa(d);
    // The job is still set here; the change of mode alone takes 1107 away, and server result 0
    // hides the status picture.
    EXPECT_EQ(trova(v, 1107)->Stato, 0);
    EXPECT_EQ(trova(v, 0)->Stato, 0);
}

TEST(BottoniMappa, CellsAndRegistration)
{
    const TRect p{0, 0, 800, 600};
    const TRect c = CellaBottone(p, 2, 3, 50, 40);
    // Columns and rows count from 1: one width of 50 plus two gaps of 8 gives 66, two heights of
    // 40 plus three gaps of 8 give 104.
    EXPECT_EQ(c.Left, 50 + 16);
    EXPECT_EQ(c.Top, 80 + 24);
    EXPECT_EQ(c.Width(), 50);
}

} // namespace
