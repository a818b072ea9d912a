// The DXF manager page's areas in its two forms and its touches: the
// previous and next areas of each list scroll with the job manager's
// rules, a row of list 1 is chosen, list 2 has no choice.

#include "core/dxf_man.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velkor {
namespace {

// Builds a 1024 by 768 page in the form asked for and gives each list the wanted number of rows.
// The tests that use it check positions and counts, not these row names.
CDxfManArea pagina(bool tracciamento, int righe1, int righe2)
{
    CDxfManArea a;
    a.CalcolaAree({0, 0, 1024, 768}, tracciamento);
    for (int i = 0; i < righe1; ++i)
        a.LstDxf1.push_back("F" + std::to_string(i) + ".DXF");
    for (int i = 0; i < righe2; ++i)
        a.LstDxf2.push_back("G_" + std::to_string(i) + "_A_X");
    return a;
}

TEST(CDxfManArea, AreasOfThePlainAndTracingForms)
{
    const CDxfManArea piana = pagina(false, 0, 0);
    EXPECT_EQ(piana.AreaTot, (TRect{2, 50, 1022, 766}));
    EXPECT_EQ(piana.AreaDxf1Prev, (TRect{7, 55, 1019, 135}));
    EXPECT_EQ(piana.AreaDxf1Next, (TRect{7, 681, 1019, 761}));
    EXPECT_EQ(piana.AreaDxf1Lst, (TRect{2, 140, 992, 676}));
    EXPECT_EQ(piana.AreaDxf1Scroll, (TRect{995, 140, 1019, 676}));
    // The plain form leaves list 2 an empty rectangle, which is why a touch at x 800 there belongs
    // to list 1.
    EXPECT_EQ(piana.AreaDxf2Lst, TRect{});

    // The tracing form splits the page in half: 1022 - 510 = 512.
    const CDxfManArea t = pagina(true, 0, 0);
    // List 1 keeps its left edge while its right edges move 510 to the left: 992 becomes 482 and
    // 1019 becomes 509. List 2 ends where the plain form's list 1 ended.
    EXPECT_EQ(t.AreaDxf1Lst, (TRect{2, 140, 482, 676}));
    EXPECT_EQ(t.AreaDxf1Scroll, (TRect{485, 140, 509, 676}));
    EXPECT_EQ(t.AreaDxf2Prev, (TRect{517, 55, 1019, 135}));
    EXPECT_EQ(t.AreaDxf2Lst, (TRect{512, 140, 992, 676}));
    EXPECT_EQ(t.AreaDxf2Scroll, (TRect{995, 140, 1019, 676}));
}

TEST(CDxfManArea, TouchesScrollAndChoose)
{
    // The list area is 536 pixels high: 10 rows of 50 fit.
    struct Caso {
        const char* cosa;
        bool tracciamento;
        int righe1, righe2, primo1, primo2;
        int x, y;
        // suono is what Intercept returns: 101 for a touch carried out, 200 for a scroll refused,
        // 0 for a touch without effect.
        int suono, sel, primo1Dopo, primo2Dopo;
    };
    // Next is accepted while first row + 10 does not exceed the row count. With 20 rows, 10 + 10
    // passes and leaves row 11 on top with one row empty; 11 + 10 is refused, as is 0 + 10 with 3
    // rows.
    const std::vector<Caso> casi{
        {"previous at the first row", false, 20, 0, 0, 0, 300, 90, 200, 0, 0, 0},
        {"previous", false, 20, 0, 3, 0, 300, 90, 101, 0, 2, 0},
        {"next", false, 20, 0, 0, 0, 300, 700, 101, 0, 1, 0},
        {"next with one empty row showing", false, 20, 0, 10, 0, 300, 700, 101, 0, 11, 0},
        {"next refused past it", false, 20, 0, 11, 0, 300, 700, 200, 0, 11, 0},
        {"next on a short list", false, 3, 0, 0, 0, 300, 700, 200, 0, 0, 0},
        {"third visible row", false, 20, 0, 4, 0, 300, 140 + 2 * 50 + 10, 101, 6, 4, 0},
        {"below the last row", false, 3, 0, 0, 0, 300, 140 + 5 * 50, 0, 0, 0, 0},
        {"plain form: the right half is list 1", false, 20, 0, 0, 0, 800, 140 + 10, 101, 0, 0, 0},
        {"tracing: list 2 scrolls", true, 2, 20, 0, 0, 800, 700, 101, 0, 0, 1},
        {"tracing: list 2 at its first row", true, 2, 20, 0, 0, 800, 90, 200, 0, 0, 0},
        {"tracing: no choice in list 2", true, 2, 20, 0, 0, 800, 140 + 10, 0, 0, 0, 0},
        {"tracing: a group is chosen", true, 2, 20, 0, 0, 100, 140 + 60, 101, 1, 0, 0},
    };
    for (const Caso& c : casi) {
        CDxfManArea a = pagina(c.tracciamento, c.righe1, c.righe2);
        a.FirstDxf1 = c.primo1;
        a.FirstDxf2 = c.primo2;
        // A chosen row is the first row plus the whole rows above the touch: y 250 gives (250 -
        // 140) / 50 = 2, so 4 + 2 = 6. Row 0 is also the starting choice, so there only the 101
        // proves the hit.
        EXPECT_EQ(a.Intercept(c.x, c.y), c.suono) << c.cosa;
        EXPECT_EQ(a.SelDxf, c.sel) << c.cosa;
        EXPECT_EQ(a.FirstDxf1, c.primo1Dopo) << c.cosa;
        EXPECT_EQ(a.FirstDxf2, c.primo2Dopo) << c.cosa;
    }
}

TEST(CDxfManArea, TheChoiceIsRowSelOfList1)
{
    CDxfManArea a = pagina(false, 0, 0);
    // SelDxf is 0 here and no row 0 exists, so the empty list must give an empty text.
    EXPECT_EQ(a.Selezionato(), "");
    a.LstDxf1 = {"A.DXF", "B.KML"};
    a.SelDxf = 1;
    EXPECT_EQ(a.Selezionato(), "B.KML");
}

TEST(PaginaDxfMan, AReplacementNeverReopensAClosedPage)
{
    PaginaDxfMan p;
    // A replacement arriving while the page is closed is refused, and the page stays closed; only
    // Apri opens it.
    EXPECT_FALSE(p.Sostituisci(std::make_unique<CDxfManArea>()));
    EXPECT_FALSE(p.Aperta());
    auto a = std::make_unique<CDxfManArea>();
    a->LstDxf1 = {"OLD.DXF"};
    p.Apri(std::move(a));
    auto b = std::make_unique<CDxfManArea>();
    b->LstDxf1 = {"NEW.DXF"};
    EXPECT_TRUE(p.Sostituisci(std::move(b)));
    std::string visto;
    // The page is reached only inside the callback, and Con returns false without a page, as after
    // Chiudi. SelDxf still has its starting 0, so the text read is the new list's first row.
    EXPECT_TRUE(p.Con([&](CDxfManArea& x) { visto = x.Selezionato(); }));
    EXPECT_EQ(visto, "NEW.DXF");
    p.Chiudi();
    EXPECT_FALSE(p.Con([](CDxfManArea&) {}));
}

} // namespace
} // namespace velkor
