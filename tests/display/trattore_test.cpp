// labels: map
#include "display/trattore.h"

#include <gtest/gtest.h>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <tuple>

#include "display/recording_canvas.h"

using namespace velkor;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kR = 0.02;  // metres per pixel

// A 1024 x 768 window with the information column: the map is (0, 0, 854,
// 678), two centimetres per pixel, the vehicle centre (1000, 2000) near the
// middle.
struct Trattore : ::testing::Test {
    Trattore()
    {
        vp.ImpostaDimensioniClient(1024, 768);
        TParamGraf pg;
        pg.Rapporto = kR;
        pg.MinX = 1000 - 427 * kR;
        pg.MinY = 2000 - 338 * kR;
        pg.MaxX = pg.MinX + 854 * kR;
        pg.MaxY = pg.MinY + 678 * kR;
        vp.ImpostaPG_Disegno(pg);
        auto canvas = std::make_unique<RecordingCanvas>();
        rec = canvas.get();
        s = std::make_unique<DrawSurface>(vp, std::move(canvas));
        s->BmpXVG().resize(1024, 768);
        s->InizioFrame();
        orienta(kPi / 2);
    }

    // The machine at the vehicle centre (1000, 2000) heading `dir`, with the
    // work point DAntLav behind it.
    void orienta(double dir)
    {
        d.Pos.Pos_Direz = dir;
        d.Pos.Pos_Direz2 = dir;
        d.G = dir;
        d.Pos.Pos_GPSCentEst = 1000;
        d.Pos.Pos_GPSCentNord = 2000;
        d.Pos.Pos_LavEst = 1000 - d.DAntLav * std::cos(dir);
        d.Pos.Pos_LavNord = 2000 - d.DAntLav * std::sin(dir);
        d.Pos.Pos_GPSLatEst = 1000;
        d.Pos.Pos_GPSLatNord = 2000;
    }

    // A polygon's corners taken back into the machine frame about the
    // vehicle centre.
    std::vector<std::pair<double, double>> inMacchina(const RecordedCall& c) const
    {
        const TVista v = vp.Vista();
        const double cx = v.RXPixel(1000);
        const double cy = v.RYPixel(2000);
        const double a = -(d.Pos.Pos_Direz2 - kPi / 2);
        std::vector<std::pair<double, double>> out;
        for (std::size_t i = 0; i + 1 < c.args.size(); i += 2) {
            const double x = (c.args[i] - cx) * kR;
            const double y = (cy - c.args[i + 1]) * kR;
            out.emplace_back(x * std::cos(a) - y * std::sin(a), x * std::sin(a) + y * std::cos(a));
        }
        return out;
    }
    static std::pair<double, double> rangeY(const std::vector<std::pair<double, double>>& p)
    {
        double lo = 1e9, hi = -1e9;
        for (const auto& q : p) {
            lo = std::min(lo, q.second);
            hi = std::max(hi, q.second);
        }
        return {lo, hi};
    }

    void punto(double e, double n, double gon, const char* strisce, double vel)
    {
        TPunti p;
        p.Est = e;
        p.Nord = n;
        p.Dir = gon;
        p.LargAttStr = strisce;
        p.Velocita = vel;
        p.RunningColor = 0x654321;
        w.LPunti.push_back(p);
    }

    TViewPorta vp;
    RecordingCanvas* rec = nullptr;
    std::unique_ptr<DrawSurface> s;
    DatiTrattore d;
    TWork w;
    DisegnoTrattore trattore;
};

// DAntAsse 2.0 and DAntLav 1.5: from the vehicle centre the rear body and
// the cab span -0.5 .. 1.3 m, the bonnet 1.3 .. 3.0, the wheels are centred
// at (+-0.75, 2.5) and the sight's trapezoid runs 3.0 .. 4.5 m; at any
// heading.
TEST_F(Trattore, GeometryOfTheWholeTractor)
{
    d.DAntAsse = 2.0;
    d.DAntLav = 1.5;
    d.FaseLavorazione = true;
    for (double dir : {kPi / 2, 0.65, -2.0}) {
        orienta(dir);
        rec->clear();
        trattore.DisegnaTrattore(*s, &w, d);
        EXPECT_EQ(trattore.UltimoStato(), 0);
        const auto f = rec->callsOf("polygon");
        ASSERT_EQ(f.size(), 11u) << dir;  // 2 wheels, 6 body faces, work point, 2 sight faces
        const double tol = 0.025;
        const auto y = [&](int i) { return rangeY(inMacchina(f[static_cast<std::size_t>(i)])); };
        EXPECT_NEAR(y(2).first, -0.5, tol);  // rear body
        EXPECT_NEAR(y(2).second, 1.3, tol);
        EXPECT_NEAR(y(3).first, -0.5, tol);  // cab
        EXPECT_NEAR(y(3).second, 1.3, tol);
        EXPECT_NEAR(y(5).first, 1.3, tol);   // bonnet
        EXPECT_NEAR(y(5).second, 3.0, tol);
        EXPECT_NEAR(y(0).first, 2.0, tol);   // wheel: steering axle to nose
        EXPECT_NEAR(y(0).second, 3.0, tol);
        EXPECT_NEAR(y(9).first, 3.0, tol);   // sight trapezoid
        EXPECT_NEAR(y(9).second, 4.5, tol);
        // Each wheel turns about its centre on the inner edge, 0.35 m wide outwards.
        for (int k : {0, 1}) {
            double lo = 1e9, hi = -1e9, sy = 0;
            for (const auto& p : inMacchina(f[static_cast<std::size_t>(k)])) {
                lo = std::min(lo, p.first);
                hi = std::max(hi, p.first);
                sy += p.second / 4;
            }
            EXPECT_NEAR(k == 0 ? hi : lo, k == 0 ? -0.75 : 0.75, tol);
            EXPECT_NEAR(hi - lo, 0.35, tol);
            EXPECT_NEAR(sy, 2.5, tol);
        }
        EXPECT_EQ(f[2].state.fillColour, coloreWin(0x0000FF));
        EXPECT_EQ(f[3].state.fillColour, coloreWin(0xFFFF00));
        EXPECT_EQ(f[0].state.fillColour, coloreWin(0xC0C0C0));
        EXPECT_DOUBLE_EQ(f[0].state.lineWidth, 2 * d.SpessTractor);
        EXPECT_EQ(f[9].state.fillColour, coloreWin(d.ColViolaGiallo, 80));
        EXPECT_FALSE(f[9].state.lineOn);
        // The work-point diamond sits 1.5 m behind the vehicle centre.
        const auto lav = inMacchina(f[8]);
        EXPECT_NEAR(rangeY(lav).first, -1.7, tol);
        EXPECT_NEAR(rangeY(lav).second, -1.3, tol);
    }
}

TEST_F(Trattore, NoJobNoImplementNoSight)
{
    d.FaseLavorazione = true;
    trattore.DisegnaTrattore(*s, nullptr, d);
    EXPECT_EQ(rec->callsOf("polygon").size(), 9u);  // wheels, body, work point
    EXPECT_TRUE(rec->callsOf("line").empty());
    // With a job: the hitch; with a point: the implement's sections too.
    rec->clear();
    w.Campitor.LargSezStr = "1.00#1.00";
    punto(1000, 1999, 0, "-2.000;-1.000#0.000;2.000", 5);
    trattore.DisegnaTrattore(*s, &w, d);
    // 2 section triangles before the tractor, 2 bars and the hitch.
    const auto f = rec->callsOf("polygon");
    ASSERT_EQ(f.size(), 2u + 9u + 2u);
    EXPECT_EQ(f[0].state.fillColour, coloreWin(0xFFFF00, d.TraspPass));
    EXPECT_FALSE(f[0].state.lineOn);
    EXPECT_EQ(rec->callsOf("line").size(), 3u);
    // A point without treated strips while the tool has sections: nothing for the sections.
    rec->clear();
    punto(1000, 1999, 0, "", 5);
    trattore.DisegnaTrattore(*s, &w, d);
    EXPECT_EQ(rec->callsOf("line").size(), 1u);
}

TEST_F(Trattore, TractorViewPlacesTheSameShapes)
{
    // The tractor view: the work point is the origin and the view angle
    // points up. The view port then shows that frame.
    d.DAntAsse = 2.0;
    d.DAntLav = 1.5;
    orienta(0.4);
    d.G = 0.4;
    const PiazzamentoMacchina nord(d);
    for (int tipo : {1, 2}) {
        DatiTrattore t = d;
        t.TipoCoord = tipo;
        const PiazzamentoMacchina pm(t);
        // The work point at the origin, the vehicle centre 1.5 m straight up.
        const auto l = pm.LavRuota({0, 0});
        EXPECT_NEAR(l.x, 0, 1e-9);
        EXPECT_NEAR(l.y, 0, 1e-9);
        const auto g = pm.GpsRuota({0, 0});
        EXPECT_NEAR(g.x, 0, 1e-9);
        EXPECT_NEAR(g.y, 1.5, 1e-9);
        const auto a = pm.GpsRuota({0, 3});
        EXPECT_NEAR(a.x, 0, 1e-9);
        EXPECT_NEAR(a.y, 4.5, 1e-9);
        const auto r = pm.GpsRuota({1, 0});  // right of the machine is +x
        EXPECT_NEAR(r.x, 1, 1e-9);
    }
}

// Placement properties at random headings and views: an implement point d
// ahead of the work point and a tractor point d ahead of the vehicle centre
// land where the plane point would be drawn.
TEST(Piazzamento, MachinePointsLandWhereThePlanePointIsDrawn)
{
    std::mt19937 rnd(3);
    std::uniform_real_distribution<double> ang(-7, 7);
    std::uniform_real_distribution<double> pos(-1e5, 1e5);
    std::uniform_real_distribution<double> dist(-20, 20);
    for (int i = 0; i < 200; ++i) {
        DatiTrattore d;
        d.TipoCoord = i % 2;
        d.Pos.Pos_Direz = ang(rnd);
        d.Pos.Pos_Direz2 = d.Pos.Pos_Direz + 0.1 * dist(rnd) / 20;
        d.G = d.TipoCoord == 0 ? d.Pos.Pos_Direz : ang(rnd);
        d.DAntLav = dist(rnd) / 4;
        d.Pos.Pos_GPSCentEst = pos(rnd);
        d.Pos.Pos_GPSCentNord = pos(rnd);
        d.Pos.Pos_LavEst = d.Pos.Pos_GPSCentEst - d.DAntLav * std::cos(d.Pos.Pos_Direz);
        d.Pos.Pos_LavNord = d.Pos.Pos_GPSCentNord - d.DAntLav * std::sin(d.Pos.Pos_Direz);
        const PiazzamentoMacchina pm(d);
        const double k = dist(rnd);
        const double side = dist(rnd);
        const auto l = pm.LavRuota({side, k});
        const double aM = d.Pos.Pos_Direz;
        const auto lw = pm.RicalcoloPosizione(d.Pos.Pos_LavEst + k * std::cos(aM) + side * std::sin(aM),
                                              d.Pos.Pos_LavNord + k * std::sin(aM) - side * std::cos(aM));
        EXPECT_NEAR(l.x, lw.x, 1e-6) << i;
        EXPECT_NEAR(l.y, lw.y, 1e-6) << i;
        const auto g = pm.GpsRuota({side, k});
        const double aT = d.Pos.Pos_Direz2;
        const auto gw = pm.RicalcoloPosizione(d.Pos.Pos_GPSCentEst + k * std::cos(aT) + side * std::sin(aT),
                                              d.Pos.Pos_GPSCentNord + k * std::sin(aT) - side * std::cos(aT));
        EXPECT_NEAR(g.x, gw.x, 1e-6) << i;
        EXPECT_NEAR(g.y, gw.y, 1e-6) << i;
        // Distances are kept by the view.
        const auto o = pm.RicalcoloPosizione(0, 0);
        const auto q = pm.RicalcoloPosizione(3, 4);
        EXPECT_NEAR(std::hypot(q.x - o.x, q.y - o.y), 5, 1e-6);
    }
}

// A marker with an arrow heading east: the arrow tip 60 pixels right, the
// cross arms 80 pixels to each side.
TEST_F(Trattore, MarkerArrowAndCross)
{
    d.AutosteerAttivo = true;
    orienta(0.0);
    trattore.DisegnaTrattore(*s, &w, d);
    EXPECT_EQ(trattore.UltimoStato(), 1);
    const TVista v = vp.Vista();
    const double px = v.RXPixel(d.Pos.Pos_LavEst);
    const double py = v.RYPixel(d.Pos.Pos_LavNord);
    const auto linee = rec->callsOf("line");
    ASSERT_GE(linee.size(), 2u);
    const auto& orizz = linee[0];
    EXPECT_NEAR(std::fabs(orizz.args[0] - orizz.args[2]) + std::fabs(orizz.args[1] - orizz.args[3]), 160, 1e-6);
    EXPECT_NEAR((orizz.args[0] + orizz.args[2]) / 2, px, 1e-6);
    const auto frecce = rec->callsOf("polygon");
    ASSERT_EQ(frecce.size(), 1u);  // only the work point: no tractor given (DAntLav, DAntAsse 0)
    EXPECT_NEAR(frecce[0].args[4], px + 60, 1e-6);
    EXPECT_NEAR(frecce[0].args[5], py, 1e-6);
    EXPECT_EQ(frecce[0].state.fillColour, coloreWin(0x0000FF, 160));
    EXPECT_EQ(frecce[0].state.lineColour, coloreWin(0x0000FF, 255));
    EXPECT_TRUE(rec->callsOf("ellipse").empty());

    // Heading north: the tip is 60 pixels up.
    rec->clear();
    orienta(kPi / 2);
    trattore.DisegnaTrattore(*s, &w, d);
    const auto n = rec->callsOf("polygon");
    ASSERT_EQ(n.size(), 1u);
    EXPECT_NEAR(n[0].args[5], v.RYPixel(d.Pos.Pos_LavNord) - 60, 1e-6);
}

TEST_F(Trattore, MarkersOfCentreAndAxle)
{
    d.AutosteerAttivo = true;
    struct Caso {
        double asse, lav;
        int marcatori;            // arrows drawn
        std::uint32_t coloreAsse; // of the last one
    };
    const Caso casi[] = {
        {2.0, 1.5, 3, 0x808000},
        {0.0, 1.5, 2, 0xFF0000},  // no tractor: no steering-axle marker
        {2.0, 0.0, 2, 0x00A5FF},  // work point on the centre: no centre marker, orange axle
        {0.0, 0.0, 1, 0x0000FF},
    };
    for (const Caso& c : casi) {
        rec->clear();
        d.DAntAsse = c.asse;
        d.DAntLav = c.lav;
        orienta(kPi / 2);
        trattore.DisegnaTrattore(*s, &w, d);
        const auto f = rec->callsOf("polygon");
        ASSERT_EQ(f.size(), static_cast<std::size_t>(c.marcatori)) << c.asse << " " << c.lav;
        EXPECT_EQ(f.back().state.lineColour, coloreWin(c.coloreAsse)) << c.asse << " " << c.lav;
    }
    // The excavator without cabin: only the work point.
    rec->clear();
    d.DAntAsse = 2;
    d.DAntLav = 1.5;
    d.EscavatoreAbilitato = true;
    d.CabinaAssente = true;
    trattore.DisegnaTrattore(*s, &w, d);
    EXPECT_EQ(rec->callsOf("polygon").size(), 1u);
    // Fixed cross: no arrow, a wider line.
    rec->clear();
    d.CroceFissa = true;
    trattore.DisegnaTrattore(*s, &w, d);
    EXPECT_TRUE(rec->callsOf("polygon").empty());
    ASSERT_FALSE(rec->callsOf("line").empty());
    EXPECT_DOUBLE_EQ(rec->callsOf("line")[0].state.lineWidth, 2.0);
}

TEST_F(Trattore, AntennaMarkersWithCirclesAndLabels)
{
    d.VKModalita = 6;
    d.ViewMaster = true;
    d.ViewSlave = true;  // shown only with the precise heading
    trattore.DisegnaTrattore(*s, &w, d);
    const auto e = rec->callsOf("ellipse");
    ASSERT_EQ(e.size(), 1u);
    EXPECT_DOUBLE_EQ(e[0].args[2], 20);
    const auto t = rec->callsOf("text");
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].text, "M");
    EXPECT_EQ(t[0].state.fontName, "TAHOMA");
    EXPECT_DOUBLE_EQ(t[0].args[0], e[0].args[0] + 20);
    EXPECT_DOUBLE_EQ(t[0].args[1], e[0].args[1] + 20);
    rec->clear();
    d.UsePreciseDir = true;
    trattore.DisegnaTrattore(*s, &w, d);
    EXPECT_EQ(rec->callsOf("ellipse").size(), 2u);
}

TEST(StatoMarcatori, ByModeAndDevice)
{
    DatiTrattore d;
    const std::tuple<int, bool, bool, int> casi[] = {
        {6, false, false, 1}, {8, false, false, 1}, {7, false, true, 1}, {7, false, false, -1},
        {1, false, false, 0}, {1, true, false, 1},  {3, true, false, 1},
    };
    for (const auto& [modo, autosteer, dentro, atteso] : casi) {
        d.VKModalita = modo;
        d.AutosteerAttivo = autosteer;
        EXPECT_EQ(StatoMarcatori(d, dentro), atteso) << modo;
    }
    d.VKModalita = 2;
    d.AutosteerAttivo = false;
    d.PiantatriceAttiva = true;
    EXPECT_EQ(StatoMarcatori(d, false), 1);
    d.PiantatriceAttiva = false;
    d.RaccogliFruttaAttiva = true;
    EXPECT_EQ(StatoMarcatori(d, false), 1);
}

TEST_F(Trattore, RunningPass)
{
    d.MoveStatus = 1;
    d.GradualColor = true;
    d.MaxSpeed = 20;
    w.Agganciato = 100;
    // The last point 3 m behind the work point (heading north).
    const std::tuple<double, int> casi[] = {{0, 25}, {20, 255}, {30, 255}};
    for (const auto& [vel, alfa] : casi) {
        w.LPunti.Svuota();
        punto(d.Pos.Pos_LavEst, d.Pos.Pos_LavNord - 3, 0, "-1.000;2.000", vel);
        rec->clear();
        trattore.DisegnaTrattore(*s, &w, d);
        const auto f = rec->callsOf("polygon");
        ASSERT_GE(f.size(), 1u);
        EXPECT_EQ(f[0].state.fillColour, coloreWin(d.RunningHookColor, alfa)) << vel;
        EXPECT_EQ(f[0].state.lineColour, coloreWin(0x000000)) << vel;
        // Corners: end and start at the work point, start and end at the point.
        const TVista v = vp.Vista();
        EXPECT_NEAR(f[0].args[0], v.RXPixel(d.Pos.Pos_LavEst + 2), 1);
        EXPECT_NEAR(f[0].args[2], v.RXPixel(d.Pos.Pos_LavEst - 1), 1);
        EXPECT_NEAR(f[0].args[5], v.RYPixel(d.Pos.Pos_LavNord - 3), 1);
    }
    // A hook attempt: orange by day, grey border.
    rec->clear();
    w.Agganciato = 5;
    d.GradualColor = false;
    trattore.DisegnaTrattore(*s, &w, d);
    auto f = rec->callsOf("polygon");
    ASSERT_GE(f.size(), 1u);
    EXPECT_EQ(f[0].state.fillColour, coloreWin(d.ColArancioGiallo, d.TraspPass));
    EXPECT_EQ(f[0].state.lineColour, coloreWin(0x808080));
    // The point's own running colour when the passes follow a device.
    rec->clear();
    d.ColoriDaPunti = true;
    trattore.DisegnaTrattore(*s, &w, d);
    EXPECT_EQ(rec->callsOf("polygon")[0].state.fillColour, coloreWin(0x654321, d.TraspPass));
    d.ColoriDaPunti = false;

    // Nothing without motion, hook, or while paused.
    const std::size_t base = [&] {
        DatiTrattore fermo = d;
        fermo.MoveStatus = 0;
        rec->clear();
        trattore.DisegnaTrattore(*s, &w, fermo);
        return rec->callsOf("polygon").size();
    }();
    rec->clear();
    trattore.DisegnaTrattore(*s, &w, d);
    EXPECT_EQ(rec->callsOf("polygon").size(), base + 1);
    w.InPausa = true;
    rec->clear();
    trattore.DisegnaTrattore(*s, &w, d);
    EXPECT_EQ(rec->callsOf("polygon").size(), base);
    w.InPausa = false;
    w.Agganciato = 0;
    rec->clear();
    trattore.DisegnaTrattore(*s, &w, d);
    EXPECT_EQ(rec->callsOf("polygon").size(), base);
}

// North-up, the sight ends at the edge of the view, however far north the
// field lies (the view top is a northing of millions of metres).
TEST_F(Trattore, SightEndsAtTheViewEdge)
{
    TParamGraf pg;
    pg.Rapporto = 0.05;
    pg.MinX = 500000 - 20;
    pg.MinY = 5000000 - 15;
    pg.MaxX = pg.MinX + 854 * 0.05;
    pg.MaxY = pg.MinY + 678 * 0.05;
    vp.ImpostaPG_Disegno(pg);
    d.FaseLavorazione = true;
    orienta(1.0);
    d.Pos.Pos_GPSCentEst = 500000;
    d.Pos.Pos_GPSCentNord = 5000000;
    d.Pos.Pos_LavEst = 500000;
    d.Pos.Pos_LavNord = 5000000;
    trattore.DisegnaTrattore(*s, &w, d);
    const auto f = rec->callsOf("polygon");
    ASSERT_EQ(f.size(), 11u);
    const auto& striscia = f[10];
    double far = 0;
    for (std::size_t i = 0; i + 1 < striscia.args.size(); i += 2) {
        EXPECT_GE(striscia.args[i], -10);
        EXPECT_LE(striscia.args[i], 864);
        EXPECT_GE(striscia.args[i + 1], -10);
        EXPECT_LE(striscia.args[i + 1], 688);
        far = std::max(far, std::hypot(striscia.args[i] - 400, striscia.args[i + 1] - 377));
    }
    EXPECT_GT(far, 300);  // it does reach the edge
    // Without the setting or the working phase: no sight.
    rec->clear();
    d.MostraMirinoTrc = false;
    trattore.DisegnaTrattore(*s, &w, d);
    EXPECT_EQ(rec->callsOf("polygon").size(), 9u);
}

// ---------------------------------------------------------------------------
// DXF stretches

namespace bg = boost::geometry;
using BPt = bg::model::d2::point_xy<double>;
using BPoly = bg::model::polygon<BPt, false, false>;

std::string voce(const char* nome, char tipo, double e, double n, int numero)
{
    return std::string(nome) + "|" + tipo + "|" + std::to_string(e) + "|" + std::to_string(n) + "|0|" +
           std::to_string(numero);
}

TEST(TrattiDXF, StretchTestAgreesWithBoostGeometry)
{
    TWork w;
    // Three stretches: a triangle, an L-shaped polygon and a star-like one.
    const std::vector<std::vector<std::pair<double, double>>> forme = {
        {{0, 0}, {50, 0}, {20, 40}},
        {{60, 0}, {100, 0}, {100, 10}, {70, 10}, {70, 50}, {60, 50}},
        {{0, 60}, {40, 55}, {20, 70}, {45, 90}, {10, 80}, {-5, 95}},
    };
    for (std::size_t k = 0; k < forme.size(); ++k)
        for (const auto& [x, y] : forme[k])
            w.DXFVertexPolylineList.push_back(voce(("T" + std::to_string(k)).c_str(), 'A', x, y, static_cast<int>(k) + 1));
    std::vector<BPoly> rif;
    for (const auto& f : forme) {
        BPoly p;
        for (const auto& [x, y] : f)
            p.outer().push_back(BPt(x, y));
        bg::correct(p);
        rif.push_back(p);
    }
    TrattiDXF t;
    std::mt19937 rnd(11);
    std::uniform_real_distribution<double> u(-10, 110);
    int dentro = 0;
    for (int i = 0; i < 2000; ++i) {
        const double x = u(rnd);
        const double y = u(rnd);
        std::string atteso;
        for (std::size_t k = 0; k < rif.size(); ++k)
            if (bg::within(BPt(x, y), rif[k])) {
                atteso = "T" + std::to_string(k) + "|" + std::to_string(k + 1);
                break;
            }
        w.DXFTracciamento = 1;
        const bool trovato = t.AttivaTriangolo(w, x, y);
        EXPECT_EQ(trovato, !atteso.empty()) << x << "," << y;
        EXPECT_EQ(w.DXFNomeTracc, atteso) << x << "," << y;
        EXPECT_EQ(w.DXFTracciamento, atteso.empty() ? 1 : -1);
        dentro += trovato ? 1 : 0;
    }
    EXPECT_GT(dentro, 200);
    EXPECT_EQ(t.Analisi(), 1u);  // parsed once for all those frames
    w.DXFVertexPolylineList.pop_back();
    t.AttivaTriangolo(w, 0, 0);
    EXPECT_EQ(t.Analisi(), 2u);
}

// A polyline of two vertices is no polygon and does not lend its vertices to
// the next polyline.
TEST(TrattiDXF, ShortPolylineDoesNotJoinTheNext)
{
    TWork w;
    w.DXFVertexPolylineList = {
        voce("line", 'A', 0, 0, 1), voce("line", 'A', 100, 0, 1),
        voce("sq", 'A', 40, 40, 2), voce("sq", 'A', 60, 40, 2), voce("sq", 'A', 60, 60, 2), voce("sq", 'A', 40, 60, 2),
    };
    TrattiDXF t;
    w.DXFTracciamento = 1;
    // Inside the square.
    EXPECT_TRUE(t.AttivaTriangolo(w, 50, 50));
    EXPECT_EQ(w.DXFNomeTracc, "sq|2");
    // Between the line and the square: inside the polygon the two would make together.
    EXPECT_FALSE(t.AttivaTriangolo(w, 50, 20));
    EXPECT_EQ(w.DXFNomeTracc, "");
    EXPECT_EQ(w.DXFTracciamento, 1);
    EXPECT_FALSE(t.AttivaTriangoloPro(w, 50, 20));
    EXPECT_TRUE(t.AttivaTriangoloPro(w, 50, 50));
}

TEST(TrattiDXF, StateRules)
{
    TWork w;
    w.DXFVertexPolylineList = {voce("a", 'A', 0, 0, 1), voce("a", 'A', 10, 0, 1), voce("a", 'A', 10, 10, 1),
                               voce("a", 'A', 0, 10, 1)};
    TrattiDXF t;
    // 2 is never changed by the plain test; the working phase 3 keeps the state.
    w.DXFTracciamento = 2;
    w.DXFNomeTracc = "x";
    EXPECT_TRUE(t.AttivaTriangolo(w, 5, 5));
    EXPECT_EQ(w.DXFTracciamento, 2);
    EXPECT_EQ(w.DXFNomeTracc, "x");
    w.DXFTracciamento = 1;
    w.Fase = 3;
    EXPECT_TRUE(t.AttivaTriangolo(w, 5, 5));
    EXPECT_EQ(w.DXFTracciamento, 1);
    w.Fase = 1;
    EXPECT_TRUE(t.AttivaTriangolo(w, 5, 5));
    EXPECT_EQ(w.DXFTracciamento, -1);
    EXPECT_EQ(w.DXFNomeTracc, "a|1");
    // The typed test changes only +-1.
    for (int stato : {0, 2, -2}) {
        w.DXFTracciamento = stato;
        t.AttivaTriangoloPro(w, 5, 5);
        EXPECT_EQ(w.DXFTracciamento, stato);
    }
    w.DXFTracciamento = -1;
    EXPECT_FALSE(t.AttivaTriangoloPro(w, 50, 50));
    EXPECT_EQ(w.DXFTracciamento, 1);
    EXPECT_EQ(w.DXFNomeTracc, "");
    // Without a list nothing is found.
    TWork vuoto;
    EXPECT_FALSE(t.AttivaTriangolo(vuoto, 0, 0));
}

// Roads ("C" polylines) count within 6 m of a segment, only with DXFStrade.
TEST(TrattiDXF, RoadRuleOfSixMetres)
{
    TWork w;
    w.DXFVertexPolylineList = {voce("road", 'C', 0, 0, 7), voce("road", 'C', 100, 0, 7)};
    TrattiDXF t;
    w.DXFTracciamento = 1;
    EXPECT_FALSE(t.AttivaTriangoloPro(w, 50, 5.9));
    w.DXFStrade = 1;
    const std::tuple<double, double, bool> casi[] = {
        {50, 5.9, true}, {50, -5.9, true}, {50, 6.1, false}, {-5.9, 0, true}, {104, 4, true}, {105, 4.5, false},
    };
    for (const auto& [x, y, atteso] : casi) {
        EXPECT_EQ(t.AttivaTriangoloPro(w, x, y), atteso) << x << "," << y;
        // A road is no traced area: the state says outside.
        EXPECT_EQ(w.DXFTracciamento, 1);
    }
}

// In the DXF mode the frame decides the markers from the vehicle centre.
TEST_F(Trattore, DxfModeDecidesTheMarkers)
{
    d.VKModalita = 7;
    w.DXFVertexPolylineList = {voce("a", 'A', 990, 1990, 1), voce("a", 'A', 1010, 1990, 1),
                               voce("a", 'A', 1010, 2010, 1), voce("a", 'A', 990, 2010, 1)};
    w.DXFTracciamento = 1;
    trattore.DisegnaTrattore(*s, &w, d);
    EXPECT_EQ(trattore.UltimoStato(), 1);
    EXPECT_EQ(w.DXFTracciamento, -1);
    EXPECT_EQ(w.DXFNomeTracc, "a|1");
    d.Pos.Pos_GPSCentEst = 1050;
    rec->clear();
    trattore.DisegnaTrattore(*s, &w, d);
    EXPECT_EQ(trattore.UltimoStato(), -1);
    EXPECT_EQ(w.DXFTracciamento, 1);
    EXPECT_EQ(rec->callsOf("ellipse").size(), 1u);  // the work point, with a circle
}

} // namespace

#include "core/colori_vista.h"
#include "core/impostazioni.h"
#include "core/program_state.h"

namespace {

TEST(DatiTrattoreImpostazioni, TakenFromTheProgram)
{
    Impostazioni imp;
    ProgramState stato;
    ColoriVista colori;
    imp.ViewSlave = true;
    imp.MostraMirinoTrc = false;
    imp.Transparency.set("HIGH");
    imp.GradualColor = true;
    imp.MaxSpeed = 30;
    stato.RunningHookColor = 0x112233;
    applicaSchemaColori(1, colori);
    DatiTrattore d;
    d.ImpostaDaProgramma(imp, stato, colori, 0.7);
    EXPECT_TRUE(d.ViewSlave);
    EXPECT_FALSE(d.ViewMaster);
    EXPECT_FALSE(d.MostraMirinoTrc);
    EXPECT_EQ(d.TraspPass, 100);
    EXPECT_TRUE(d.GradualColor);
    EXPECT_EQ(d.MaxSpeed, 30);
    EXPECT_EQ(d.RunningHookColor, 0x112233u);
    EXPECT_EQ(d.ColArancioGiallo, colori.ColArancioGiallo);
    EXPECT_EQ(d.ColViolaGiallo, colori.ColViolaGiallo);
    EXPECT_DOUBLE_EQ(d.SpessTractor, 0.7);
}

} // namespace

namespace {

TEST(ColoriAlternativi, ThePointsOwnColourOnlyWhenAsked)
{
    TPunti p;
    p.RunningColor = 0x0A0B0C;
    p.FinalColor = 0x01020304;  // only the colour bytes count
    std::uint32_t c = 0x00FF00;
    RunningColorAlternativo(c, p, false);
    EXPECT_EQ(c, 0x00FF00u);
    RunningColorAlternativo(c, p, true);
    EXPECT_EQ(c, 0x0A0B0Cu);
    FinalColorAlternativo(c, p, true);
    EXPECT_EQ(c, 0x020304u);
}

} // namespace
