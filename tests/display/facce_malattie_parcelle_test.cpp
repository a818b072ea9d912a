// labels: map layers
#include "display/facce_malattie_parcelle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include "core/servizi_sezioni.h"
#include "support/banco_livello.h"

using namespace velkor;

namespace {

double area(const std::vector<double>& xy)
{
    double a = 0.0;
    const std::size_t n = xy.size() / 2;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        a += xy[2 * i] * xy[2 * j + 1] - xy[2 * j] * xy[2 * i + 1];
    }
    return std::fabs(a) / 2.0;
}

std::uint32_t riempimento(const RecordedCall& c)
{
    const Rgba8 k = c.state.fillColour;
    return static_cast<std::uint32_t>(k.b) << 16 | static_cast<std::uint32_t>(k.g) << 8 | k.r;
}

// A strip of a pass driven north from (0, -10) to (0, 10), the section
// edges of a 6 m boom in three sections.
FacciaStriscia striscia(double iniz, double fine)
{
    FacciaStriscia f;
    f.X1 = 0.0;
    f.Y1 = -10.0;
    f.X2 = 0.0;
    f.Y2 = 10.0;
    f.Dir1 = f.Dir2 = 0.0;  // across: east
    f.Iniz = iniz;
    f.Fine = fine;
    const double c[8] = {fine, -10.0, iniz, -10.0, iniz, 10.0, fine, 10.0};
    std::copy(std::begin(c), std::end(c), std::begin(f.Angoli));
    return f;
}

TEST(FacceSpeciali, DiseaseFacePaintsTheSectionsWhollyInsideTheStrip)
{
    test::BancoLivello b{-50.0, -50.0, 100.0};
    DatiFacciaMalattie d;
    d.Bordi = BordiSezioni(6.0, "F1#2");
    ASSERT_EQ(d.Bordi.size(), 4u);
    EXPECT_DOUBLE_EQ(d.Bordi.front(), -3.0);
    EXPECT_DOUBLE_EQ(d.Bordi.back(), 3.0);
    // Section 2 has a disease colour; the others were never set (green).
    d.SezioneColore = [](int n) { return n == 2 ? 0x0000FF : NessunControlloSezioni{}.SezioneColore(n); };
    struct Caso {
        double iniz, fine;
        std::size_t facce;
    } casi[] = {{-3.0, 3.0, 3}, {-3.0, 1.0, 2}, {-0.5, 0.5, 0}, {-2.0, 2.0, 1}, {-1.0 + 1e-9, 3.0, 2}};
    for (const Caso& k : casi) {
        SCOPED_TRACE(k.iniz * 100 + k.fine);
        b.rec->clear();
        int svuotata = 0;
        const std::function<void()> svuota = [&] { ++svuotata; };
        FacciaStriscia f = striscia(k.iniz, k.fine);
        f.Svuota = &svuota;
        // "Drawn" only when it drew: a strip no section fits in is left to
        // the plain face.
        EXPECT_EQ(TracciaFacciaMalattie(*b.s, f, d), k.facce > 0);
        const auto p = b.Di("polygon");
        ASSERT_EQ(p.size(), k.facce);
        EXPECT_EQ(svuotata, k.facce > 0 ? 1 : 0);
        for (const RecordedCall& c : p) {
            const double xMedio = (c.args[0] + c.args[2] + c.args[4] + c.args[6]) / 4.0;
            const bool seconda = std::fabs(xMedio - b.Px(0.0)) < 2.0;
            EXPECT_EQ(riempimento(c), seconda ? 0x0000FFu : 0x00FF00u);
        }
    }
}

TEST(FacceSpeciali, PairedColourSchemes)
{
    const int attesi[8] = {4, 5, 6, 7, 0, 1, 2, 3};
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(SchemaAccoppiato(k), attesi[k]) << k;
}

TEST(FacceSpeciali, BandCutOfASquareAndAreasAddUp)
{
    const std::vector<double> quadrato = {0, 0, 4, 0, 4, 4, 0, 4};
    // The separator runs east along y = 2: its right is south.
    EXPECT_NEAR(area(TagliaBanda(quadrato, 1.0, -1, -10, 2, 10, 2)), 6.0, 1e-9);
    EXPECT_NEAR(area(TagliaBanda(quadrato, 1.0, 0, -10, 2, 10, 2)), 4.0, 1e-9);
    EXPECT_NEAR(area(TagliaBanda(quadrato, 1.0, 1, -10, 2, 10, 2)), 6.0, 1e-9);
    // Far away: no band part.
    EXPECT_TRUE(TagliaBanda(quadrato, 1.0, 0, -10, 20, 10, 20).empty());
    // Any convex face and any line: the three parts make the face.
    std::mt19937 rng(4162);
    std::uniform_real_distribution<double> u(-3.0, 3.0);
    for (int i = 0; i < 200; ++i) {
        const double cx = u(rng), cy = u(rng);
        const double ang = u(rng);
        const std::vector<double> faccia = {cx - 1, cy - 2, cx + 1.5, cy - 2, cx + 1, cy + 2, cx - 1, cy + 2.5};
        const double ax = std::cos(ang) * -10, ay = std::sin(ang) * -10 + u(rng) / 3;
        const double bx = std::cos(ang) * 10, by = std::sin(ang) * 10 + u(rng) / 3;
        const double somma = area(TagliaBanda(faccia, 1.0, -1, ax, ay, bx, by)) +
                             area(TagliaBanda(faccia, 1.0, 0, ax, ay, bx, by)) +
                             area(TagliaBanda(faccia, 1.0, 1, ax, ay, bx, by));
        EXPECT_NEAR(somma, area(faccia), 1e-9) << i;
    }
}

// Boost.Geometry as the oracle of the band cut: the face intersected with
// the half-plane beyond the band (or the band itself) as a long polygon
// along A-B; the same area, and every vertex of the cut lies in that region.
// The cut's crossings come from the program's line-meeting routines, which
// are exact to a fraction of a millimetre: that is the tolerance (10 cm²
// of area, 1 mm of distance), far below a pixel of the map.
TEST(FacceSpeciali, BandCutAgreesWithBoostGeometry)
{
    namespace bg = boost::geometry;
    using Punto = bg::model::d2::point_xy<double>;
    using Poligono = bg::model::polygon<Punto, false>; // counter-clockwise
    auto poligono = [](const std::vector<double>& xy) {
        Poligono p;
        for (std::size_t i = 0; i + 1 < xy.size(); i += 2)
            bg::append(p.outer(), Punto(xy[i], xy[i + 1]));
        bg::correct(p);
        return p;
    };
    // The region of side `lato` of the band of width w along A-B, 2000 m
    // long and 1000 m deep.
    auto regione = [](double w, int lato, double ax, double ay, double bx, double by) {
        const double l = std::hypot(bx - ax, by - ay);
        const double ux = (bx - ax) / l, uy = (by - ay) / l;
        const double nx = -uy, ny = ux; // left
        const double da = lato == 0 ? -w / 2 : (lato > 0 ? w / 2 : -1000.0);
        const double a = lato == 0 ? w / 2 : (lato > 0 ? 1000.0 : -w / 2);
        const double cx = ax, cy = ay;
        return std::vector<double>{cx - 1000 * ux + da * nx, cy - 1000 * uy + da * ny,
                                   cx + 1000 * ux + da * nx, cy + 1000 * uy + da * ny,
                                   cx + 1000 * ux + a * nx,  cy + 1000 * uy + a * ny,
                                   cx - 1000 * ux + a * nx,  cy - 1000 * uy + a * ny};
    };
    std::mt19937 rng(2711);
    std::uniform_real_distribution<double> u(-3.0, 3.0);
    std::vector<std::vector<double>> facce = {
        {0, 0, 4, 0, 4, 4, 0, 4},            // square
        {0, 0, 6, 0.5, 5, 3, -1, 2},         // skewed strip piece
        {-2, -1, 2, -1, 2.1, 1, -2.2, 1.3},  // thin strip across
    };
    for (int i = 0; i < 60; ++i) {
        const double cx = u(rng), cy = u(rng);
        facce.push_back({cx - 1, cy - 2, cx + 1.5, cy - 2, cx + 1, cy + 2, cx - 1, cy + 2.5});
    }
    int casi = 0;
    for (std::size_t f = 0; f < facce.size(); ++f) {
        const double ang = u(rng);
        const double ax = std::cos(ang) * -10, ay = std::sin(ang) * -10 + u(rng) / 3;
        const double bx = std::cos(ang) * 10, by = std::sin(ang) * 10 + u(rng) / 3;
        for (const double w : {0.5, 1.0, 3.0})
            for (const int lato : {-1, 0, 1}) {
                SCOPED_TRACE(testing::Message() << "face " << f << " width " << w << " side " << lato);
                const std::vector<double> taglio = TagliaBanda(facce[f], w, lato, ax, ay, bx, by);
                const Poligono r = poligono(regione(w, lato, ax, ay, bx, by));
                std::vector<Poligono> oracolo;
                bg::intersection(poligono(facce[f]), r, oracolo);
                double atteso = 0.0;
                for (const Poligono& p : oracolo)
                    atteso += bg::area(p);
                EXPECT_NEAR(area(taglio), atteso, 1e-3);
                for (std::size_t k = 0; k + 1 < taglio.size(); k += 2)
                    EXPECT_LT(bg::distance(Punto(taglio[k], taglio[k + 1]), r), 1e-3);
                ++casi;
            }
    }
    EXPECT_EQ(casi, 63 * 9);
}

TEST(FacceSpeciali, PlotFaceSplitsAtSeparatorsInTheCallersFrame)
{
    test::BancoLivello b{-50.0, -50.0, 100.0};
    DatiFacciaPandrel d;
    d.ColoreFinito = 0x008000;
    d.ColoreBanda = 0x800000;
    // A separator across the pass at north 0 (plane metres).
    d.Parcelle = {{-20.0, 0.0, 20.0, 0.0}};
    FacciaStriscia f = striscia(-3.0, 3.0);
    EXPECT_TRUE(TracciaFacciaPandrel(*b.s, f, d));
    auto p = b.Di("polygon");
    ASSERT_EQ(p.size(), 3u);
    int bande = 0;
    for (const RecordedCall& c : p)
        bande += riempimento(c) == 0x800000 ? 1 : 0;
    EXPECT_EQ(bande, 1);
    // A face away from every separator is left to the plain face.
    b.rec->clear();
    d.Parcelle = {{-20.0, 30.0, 20.0, 30.0}};
    EXPECT_FALSE(TracciaFacciaPandrel(*b.s, f, d));
    EXPECT_TRUE(b.Di("polygon").empty());
    // Straightened: the separator 30 m north lies 30 m ahead of a work point
    // 30 m north, where the face is drawn.
    RotatedView vista(0.0, 30.0, std::numbers::pi / 2);
    d.Vista = &vista;
    EXPECT_TRUE(TracciaFacciaPandrel(*b.s, f, d));
    EXPECT_EQ(b.Di("polygon").size(), 3u);
}

} // namespace
