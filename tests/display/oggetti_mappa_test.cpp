// labels: map layers
#include "display/oggetti_mappa.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/colori_vista.h"
#include "support/banco_livello.h"

using namespace velkor;

namespace {

// Checks the drawing of map objects, polygons and point notes by counting and locating the calls
// that reach a recording canvas, so no pixels are compared. A test builds plain objects, draws
// them on a test bench 100 m wide or so in world units, then asks the bench for the recorded calls
// by kind or colour. Expected places go through the bench's own world-to-pixel conversion. The two
// text helpers are checked directly, without a canvas.
ROgg oggetto(std::string tipo, double x, double y, double dir = 0.0, double dim = 1.0)
{
    ROgg o;
    o.Tipo = std::move(tipo);
    o.X1 = x;
    o.Y1 = y;
    o.Dir1 = dir;
    o.DimX = dim;
    o.ColIn = 0x00FF00;
    o.ColOut = 0x0000FF;
    o.Trasp = 200;
    return o;
}

// GoogleTest builds a new fixture for each test, so a flag set in the object data by one test does
// not reach the next.
struct Oggetti : ::testing::Test {
    void Disegna(const std::vector<ROgg>& l)
    {
        // The recording is emptied first, so the counts after a call belong to that call alone,
        // even inside a loop.
        b.rec->clear();
        DisegnaObj(*b.s, l, b.c, d);
    }
    test::BancoLivello b{0.0, 0.0, 100.0};
    DatiOggetti d;
};

TEST_F(Oggetti, KindsDrawTheirShapes)
{
    // A zero is checked as strictly as a count: "_START" gives two polygons at direction 0 but
    // nothing at all at -1000.
    struct Caso {
        const char* tipo;
        double dir;
        std::size_t poligoni, linee, ellissi, testi;
    } casi[] = {
        {"_START", 0.0, 2, 0, 0, 0},      {"_START", -1000.0, 0, 0, 0, 0}, {"_PASS_END", 100.0, 2, 0, 0, 0},
        {"_PAUSETRACE", 0.0, 2, 0, 0, 0}, {"_AGGCM", 0.0, 0, 0, 1, 0},     {"_AGGCMCOL", 0.0, 0, 0, 1, 0},
        {"_PASSPROJ", 0.0, 0, 1, 0, 0},   {"X_OFFSET", 0.0, 0, 1, 0, 0},   {"A_DXF_POINT", 0.0, 0, 2, 0, 0},
        {"A_DXF_TEXT", 0.0, 0, 0, 0, 1},  {"_PT_TEXT", 0.0, 0, 2, 0, 1},   {"_PAUSE", 0.0, 0, 0, 1, 1},
        {"ROTOPRESSA_WARNING", 0.0, 0, 0, 0, 0},  // the baler does not run
    };
    for (const Caso& k : casi) {
        SCOPED_TRACE(k.tipo);
        ROgg o = oggetto(k.tipo, 50, 50, k.dir, 20.0);
        // The second point and the text are filled in for every kind, so one object serves all the
        // rows.
        o.X2 = 60;
        o.Y2 = 60;
        o.Testo = "A";
        Disegna({o});
        EXPECT_EQ(b.Di("polygon").size(), k.poligoni);
        EXPECT_EQ(b.Di("line").size(), k.linee);
        EXPECT_EQ(b.Di("ellipse").size(), k.ellissi);
        EXPECT_EQ(b.Di("text").size(), k.testi);
    }
}

TEST_F(Oggetti, PointTextGoesUpOrRightOfTheCross)
{
    for (const char* tipo : {"_PT_TEXT", "_PT_TEXT_R"}) {
        ROgg o = oggetto(tipo, 50, 50, 0.0, 20.0);
        o.Testo = "B";
        Disegna({o});
        const auto t = b.Di("text");
        ASSERT_EQ(t.size(), 1u);
        const bool destra = std::string(tipo) == "_PT_TEXT_R";
        // (20 / 2 + 12) = 22 pixels away.
        EXPECT_NEAR(t[0].args[0] - b.Px(50), destra ? 22.0 : 0.0, 1.0) << tipo;
        // Pixel rows grow downwards, so the subtraction is reversed here to make a text above the
        // cross give +22.
        EXPECT_NEAR(b.Py(50) - t[0].args[1], destra ? 0.0 : 22.0, 1.0) << tipo;
    }
}

TEST_F(Oggetti, PlanterLinesJoinThePreviousObjectOfTheirKind)
{
    d.Piantatrice = true;
    const std::vector<ROgg> l = {oggetto("PIANTATRICE_WARNING_LINE", 10, 10), oggetto("_PAUSE", 90, 90),
                                 oggetto("PIANTATRICE_WARNING_LINE", 30, 10),
                                 oggetto("PIANTATRICE_WARNING_POINTS", 40, 40),
                                 oggetto("PIANTATRICE_WARNING_LINE", 50, 10)};
    Disegna(l);
    // The filter keeps lines in the objects' ColOut. Three warning lines give two joins, as the
    // first has no predecessor: 30 back to 10, then 50 back to 30, passing over the other kinds
    // between them.
    const auto linee = b.DiColore("line", 0x0000FF);
    ASSERT_EQ(linee.size(), 2u);
    EXPECT_NEAR(linee[0].args[0], b.Px(30), 1.0);
    EXPECT_NEAR(linee[0].args[2], b.Px(10), 1.0);
    EXPECT_NEAR(linee[1].args[0], b.Px(50), 1.0);
    EXPECT_NEAR(linee[1].args[2], b.Px(30), 1.0);
}

TEST_F(Oggetti, ObjectsOutOfViewAreSkipped)
{
    std::vector<ROgg> l;
    // All of these lie far outside the view, so the single ellipse expected must come from the
    // last object.
    for (int i = 0; i < 1000; ++i)
        l.push_back(oggetto("_AGGCM", 5000.0 + i, 5000.0));
    l.push_back(oggetto("_AGGCM", 50, 50));
    Disegna(l);
    EXPECT_EQ(b.Di("ellipse").size(), 1u);
}

TEST_F(Oggetti, PolygonsAreNotJoinedNorClosed)
{
    // Points sharing N form one polygon. Three points give two segments and two points give one,
    // hence three lines; closing either polygon would add to that count, and joining them would
    // draw from 20 to 60.
    const auto v = [](int n, double x, double y) {
        RPolygon p;
        p.N = n;
        p.X = x;
        p.Y = y;
        return p;
    };
    b.rec->clear();
    DisegnaPolygon(*b.s, {v(1, 10, 10), v(1, 20, 10), v(1, 20, 20), v(2, 60, 60), v(2, 70, 60)}, b.c, 1.0);
    const auto linee = b.Di("line");
    ASSERT_EQ(linee.size(), 3u);
    for (const RecordedCall& l : linee)
        EXPECT_FALSE(l.args[2] == b.Px(60) && l.args[0] == b.Px(20));
}

TEST(NotePunti, TextsAndHeights)
{
    TPunti p;
    // The yield text is the last underscore-separated field, and only with this prefix. When both
    // flags are on the speed wins, with one decimal at 9.5 and none at 12.3.
    p.Nota = "MappeDiResa_1_12.5_7.25";
    p.Velocita = 9.5;
    EXPECT_EQ(TestoNotaPunto(p, {false, true}), "7.25");
    EXPECT_EQ(TestoNotaPunto(p, {false, false}), "");
    EXPECT_EQ(TestoNotaPunto(p, {true, true}), "9.5");
    p.Velocita = 12.3;
    EXPECT_EQ(TestoNotaPunto(p, {true, false}), "12");
    p.Nota = "Other_1_2_3";
    EXPECT_EQ(TestoNotaPunto(p, {false, true}), "");
    EXPECT_EQ(AltezzaNotePunti(0.3, false), 2.0);
    EXPECT_EQ(AltezzaNotePunti(0.15, false), 5.0);
    EXPECT_EQ(AltezzaNotePunti(0.05, false), 10.0);
    // The second flag raises the height at 0.05 from 10 to 15, but 0.08 still gives 10.
    EXPECT_EQ(AltezzaNotePunti(0.05, true), 15.0);
    EXPECT_EQ(AltezzaNotePunti(0.08, true), 10.0);
}

TEST(NotePunti, OnlyPointsWithin100mAreWritten)
{
    test::BancoLivello b(0.0, 0.0, 100.0);
    TWork w;
    for (const double e : {50.0, 140.0, 160.0}) {
        TPunti p;
        p.Est = e;
        p.Nord = 50.0;
        p.Velocita = 5.0;
        w.LPunti.push_back(p);
    }
    DisegnaNotaPunti(*b.s, w, b.c, {true, false});
    // 0 m and 90 m: written (the second off the picture, where the text's
    // own test drops it); 110 m: skipped before any drawing.
    const auto t = b.Di("text");
    ASSERT_GE(t.size(), 1u);
    EXPECT_EQ(t[0].text, "5.0");
    b.rec->clear();
    // With both flags off not even a font is set.
    DisegnaNotaPunti(*b.s, w, b.c, {false, false});
    EXPECT_TRUE(b.Di("text").empty());
    EXPECT_TRUE(b.Di("font").empty());
}

} // namespace
