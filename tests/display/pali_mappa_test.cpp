// labels: map layers
#include "display/pali_mappa.h"

#include <gtest/gtest.h>

#include <string>

#include "core/colori_vista.h"
#include "support/banco_livello.h"

using namespace velkor;

namespace {

EntPPali palo(int n, double e, double nord, std::string testo = "P")
{
    EntPPali p;
    p.Palo = n;
    p.Est = e;
    p.Nord = nord;
    p.Raggio = 0.5;
    p.Testo = std::move(testo);
    return p;
}

struct Pali : ::testing::Test {
    void Disegna(const TWork* lavoro)
    {
        b.rec->clear();
        layer.DisegnaPiantaPali(*b.s, lavoro, b.c, d);
    }
    test::BancoLivello b{0.0, 0.0, 100.0};  // work point (50, 50)
    TWork w;
    DatiPali d;
    DisegnoPiantaPali layer;
};

TEST_F(Pali, DistanceLimitAndNumbers)
{
    w.LstPPali = {palo(1, 75, 50), palo(2, 65, 50), palo(3, 58, 50)};
    d.DistMx_ABPPali = 20;
    Disegna(&w);
    // 25 m: hidden; 15 m: circle only; 8 m: circle and number.
    EXPECT_EQ(b.Di("ellipse").size(), 2u);
    const auto testi = b.Di("text");
    ASSERT_EQ(testi.size(), 1u);
    EXPECT_EQ(testi[0].text, "3");
    // Every pile with the limit off or the head lines on.
    for (const bool testata : {false, true}) {
        d.DistMx_ABPPali = testata ? 20 : 0;
        d.Testata = testata;
        Disegna(&w);
        EXPECT_EQ(b.Di("ellipse").size(), 3u);
    }
}

TEST_F(Pali, StateColours)
{
    struct Caso {
        const char* testo;
        std::uint32_t colore;
    } casi[] = {{"P", rgb(255, 165, 0)},     {"P_OK", rgb(0, 128, 0)},       {"P_OK_OK", rgb(0, 0, 255)},
                {"x_NO_OK", rgb(0, 0, 255)}, {"P_ok", rgb(255, 165, 0)}, {"", rgb(255, 165, 0)}};
    for (const Caso& k : casi)
        EXPECT_EQ(ColorePalo(k.testo), k.colore) << k.testo;
}

TEST_F(Pali, CircleOrBarByTheXorOfModeAndSwitch)
{
    w.LstPPali = {palo(1, 70, 50)};
    for (const bool modo : {false, true})
        for (const bool interr : {false, true}) {
            SCOPED_TRACE(std::to_string(modo) + std::to_string(interr));
            d.ModoSimbolo = modo;
            d.Draw_LineCircle = interr;
            Disegna(&w);
            const bool barra = modo != interr;
            EXPECT_EQ(b.Di("ellipse").size(), barra ? 0u : 1u);
            EXPECT_EQ(b.Di("line").size(), barra ? 1u : 0u);
        }
}

TEST_F(Pali, NumberHeightIsHalfAMetreWithinLimits)
{
    EXPECT_EQ(AltezzaTestoMezzoMetro(0.05), 10.0);
    EXPECT_EQ(AltezzaTestoMezzoMetro(0.3), 2.0);
    EXPECT_EQ(AltezzaTestoMezzoMetro(1.5), 0.0);  // below a pixel: no text
    EXPECT_EQ(AltezzaTestoMezzoMetro(0.001), 200.0);
    EXPECT_EQ(AltezzaTestoMezzoMetro(0.0), 0.0);
}

TEST_F(Pali, WithoutAJobTheSetUpPointIsMarked)
{
    d.PointX_ABPPali = 40;
    d.PointY_ABPPali = 45;
    d.DimCerchio_ABPPali = 2;
    d.DirCorrente = 0.0;  // east
    Disegna(nullptr);
    EXPECT_EQ(b.Di("ellipse").size(), 1u);
    const auto l = b.Di("line");
    ASSERT_EQ(l.size(), 2u);
    // Along the heading: 3 R either side.
    EXPECT_NEAR(l[0].args[0], b.Px(34), 1.0);
    EXPECT_NEAR(l[0].args[2], b.Px(46), 1.0);
}

TEST_F(Pali, ManyPilesAreGriddedOnceAndCulled)
{
    for (int i = 0; i < 10000; ++i)
        w.LstPPali.push_back(palo(i, (i % 100) * 10.0, (i / 100) * 10.0));
    Disegna(&w);
    Disegna(&w);
    EXPECT_EQ(layer.Griglie(), 1u);
    // 100 m square in view (plus the margin): about 11 x 11 piles, not 10,000.
    EXPECT_LT(b.Di("ellipse").size(), 200u);
    EXPECT_GT(b.Di("ellipse").size(), 100u);
    w.LstPPali[5000].Testo = "P_OK";  // a state change needs no new grid
    Disegna(&w);
    EXPECT_EQ(layer.Griglie(), 1u);
}

} // namespace
