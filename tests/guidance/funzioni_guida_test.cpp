// Guidance helpers: the direction of the nearest pass and of the track at a
// point, the travel sense of a recording, area and perimeter, the state of a
// job file, the colour schemes, and the cleaning of recorded passes.
// labels: geometry

#include "guidance/funzioni_guida.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "core/funzioni_math.h"
#include "platform/text_encoding.h"

namespace velkor {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kE = 612345.0;
constexpr double kN = 5034567.0;

TPunti pt(double x, double y, std::int32_t fila = 1, double dir = 0)
{
    TPunti p;
    p.Est = kE + x;
    p.Nord = kN + y;
    p.Fila = fila;
    p.Dir = dir;
    return p;
}

TFile pass(double x1, double y1, double x2, double y2)
{
    TFile f;
    f.PT1 = pt(x1, y1);
    f.PT2 = pt(x2, y2);
    return f;
}

TEST(FunzioniGuida, DirectionOfTheNearestPass)
{
    EXPECT_DOUBLE_EQ(VKAngoloFilaVicina(nullptr, 0, 0, 1.25), 1.25);
    TWork w;
    w.ModPtA = pt(0, 0);
    w.ModPtB = pt(-10, 0); // A-B heads west
    EXPECT_NEAR(VKAngoloFilaVicina(&w, kE, kN, 0), kPi, 1e-12);
    w.LFile = {pass(0, 0, 0, 100), pass(10, 0, 20, 100), pass(30, 0, 30, -100)};
    EXPECT_NEAR(VKAngoloFilaVicina(&w, kE + 1, kN + 50, 0), kPi / 2, 1e-12);       // the first
    EXPECT_NEAR(VKAngoloFilaVicina(&w, kE + 31, kN - 50, 0), 3 * kPi / 2, 1e-12);  // the third
    // Equally far from the first two (the second is 5 m east at y = 0):
    // the later pass wins.
    TWork tie;
    tie.LFile = {pass(0, 0, 0, 100), pass(10, 0, 10, -100)};
    EXPECT_NEAR(VKAngoloFilaVicina(&tie, kE + 5, kN, 0), 3 * kPi / 2, 1e-12);
    // Every pass 1000 m or more away: the A-B direction.
    EXPECT_NEAR(VKAngoloFilaVicina(&w, kE + 5000, kN, 0), kPi, 1e-12);
}

TEST(FunzioniGuida, MeanDirectionAtARecordedPoint)
{
    TWork w;
    EXPECT_EQ(TrovaDirezioneMediaPt(w, 0, 0.2), 0.0);
    // A pass going east then north-east; a point of another pass; an
    // isolated point whose heading is 0 gon (north).
    for (const TPunti& p : {pt(0, 0), pt(0.1, 0), pt(10, 0), pt(20, 10), pt(30, 20, 2), pt(99, 99, 3, 0.0)})
        w.LPunti.push_back(p);
    struct Case {
        std::int64_t i;
        double expected;
    } const cases[] = {
        {0, 0.0},                   // first of its pass: the forward neighbour only (0.1 m is too close)
        {2, kPi / 8},               // between east and north-east
        {3, kPi / 4},               // last of its pass: the backward neighbour only
        {4, kPi / 2},               // alone on its pass: its own heading (Dir 0: north)
        {5, kPi / 2},
        {-1, 0.0},                  // outside the track
        {6, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.i);
        EXPECT_NEAR(TrovaDirezioneMediaPt(w, c.i, 0.2), c.expected, 1e-9);
    }
    // Directions on either side of east average across it.
    TWork e;
    for (const TPunti& p : {pt(0, 1), pt(10, 0), pt(20, 1)})
        e.LPunti.push_back(p);
    EXPECT_NEAR(TrovaDirezioneMediaPt(e, 1, 0.2), 0.0, 1e-9);
}

TEST(FunzioniGuida, TravelSenseOfARecording)
{
    TWork w;
    EXPECT_FALSE(VKSensoPercContornoOrario(w));
    // Clockwise around a field at projected coordinates: up, right, down.
    for (const TPunti& p : {pt(0, 0), pt(0, 100), pt(100, 100), pt(100, 0), pt(0, 0)})
        w.LPunti.push_back(p);
    EXPECT_TRUE(VKSensoPercContornoOrario(w));
    EXPECT_TRUE(VKSensoPercContornoOrario2(w, 0, 4));
    EXPECT_FALSE(VKSensoPercContornoOrario2(w, -1, 4));
    EXPECT_FALSE(VKSensoPercContornoOrario2(w, 3, 4)); // first beyond count - 3
    EXPECT_FALSE(VKSensoPercContornoOrario2(w, 0, 5)); // last beyond the track
    // The non-convex anticlockwise field that a winding sum from an inside
    // point got wrong.
    TWork f;
    const double xy[][2] = {{-21.8, 25.3}, {-84, 35.6},   {-49, 5.1},    {-98.8, -1.1},
                            {-15.6, -88.9}, {-2.7, -13.8}, {2.6, -72.8}, {22.6, -15.3},
                            {63.9, -27.8},  {52.1, -61.4}, {76, -5.9},   {-21.8, 25.3}};
    for (const auto& p : xy)
        f.LPunti.push_back(pt(p[0], p[1]));
    EXPECT_FALSE(VKSensoPercContornoOrario(f));
}

TEST(FunzioniGuida, AreaAndPerimeterOfAPointList)
{
    const std::vector<TPunti> closed = {pt(0, 0), pt(10, 0), pt(10, 10), pt(0, 10), pt(0, 0)};
    const AreaPerimetro a = VKCalcolaAreaPerim(closed);
    EXPECT_NEAR(a.Area, 100.0, 1e-6);
    EXPECT_NEAR(a.Perimetro, 40.0, 1e-9);
    // Open: the closing side counts in both, and the coordinates' size
    // does not change the area.
    const std::vector<TPunti> open = {pt(0, 0), pt(10, 0), pt(10, 10), pt(0, 10)};
    EXPECT_NEAR(VKCalcolaAreaPerim(open).Area, 100.0, 1e-6);
    EXPECT_NEAR(VKCalcolaAreaPerim(open).Perimetro, 40.0, 1e-9);
    EXPECT_EQ(VKCalcolaAreaPerim({}).Area, 0.0);
    EXPECT_EQ(VKCalcolaAreaPerim({pt(1, 1)}).Perimetro, 0.0);
}

TEST(FunzioniGuida, ColourSchemesAndDxfMode)
{
    const std::int32_t expected[8][2] = {{0x00FF00, 0x008000}, {0xFFFFFF, 0xFFFFFF}, {0x00FFFF, 0x20A5DA},
                                         {0x00A5FF, 0x1E69D2}, {0x0045FF, 0x0000FF}, {0x13458B, 0x000080},
                                         {0xD670DA, 0x800080}, {0xE16941, 0xFF0000}};
    for (int s = 0; s < 8; ++s) {
        std::int32_t r = 1, f = 2;
        VKImpostaColorePassata(s, r, f);
        EXPECT_EQ(r, expected[s][0]);
        EXPECT_EQ(f, expected[s][1]);
    }
    for (int s : {9, -1, 8}) {
        std::int32_t r = 1, f = 2;
        VKImpostaColorePassata(s, r, f);
        EXPECT_EQ(r, 1);
        EXPECT_EQ(f, 2);
    }
    EXPECT_FALSE(VKModalitaDXFAttiva(nullptr));
    TWork w;
    EXPECT_FALSE(VKModalitaDXFAttiva(&w));
    w.FileDXFImportato = "rows.dxf";
    EXPECT_TRUE(VKModalitaDXFAttiva(&w));
}

class TempDir {
public:
    TempDir()
    {
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        path_ = std::filesystem::temp_directory_path() / ("velkor_jobs_" + std::to_string(stamp));
        std::filesystem::create_directories(path_);
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::filesystem::path write(const std::string& name, const std::string& bytes) const
    {
        const auto p = path_ / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }

private:
    std::filesystem::path path_;
};

TEST(FunzioniGuida, StateOfAJobFile)
{
    TempDir dir;
    const std::string points = "[POINTS]\r\nPT=612345.1§5034567.2§0§0§BEGIN_JOB\r\nPT=612346§5034568§0§0§\r\n";
    struct Case {
        const char* what;
        std::string text;
        bool required;
        int expected;
    } const cases[] = {
        {"contour mode finished", "[STATUS]\r\nWORKMOD=3\r\nWSTEP=4\r\n" + points, true, 2},
        {"contour mode not started", "[STATUS]\r\nWORKMOD=3\r\nWSTEP=-1\r\n" + points, true, 0},
        {"contour mode running", "[STATUS]\r\nWORKMOD=3\r\nWSTEP=0\r\n" + points, true, 1},
        {"demo whatever the status", "[STATUS]\r\nWORKMOD=3\r\nWSTEP=4\r\n" + points + "[INFO]\r\nDEMO=1\r\n", true,
         -1},
        {"free passes finished", "[STATUS]\r\nWORKMOD=4\r\nWSTEP=2\r\n" + points, true, 2},
        {"free passes not started", "[status]\r\n  wstep = -1 \r\nworkmod=4\r\n" + points, true, 0},
        {"straight mode finished", "[STATUS]\r\nWORKMOD=1\r\nWSTEP=3\r\n" + points, true, 2},
        {"straight mode not started", "[STATUS]\r\nWORKMOD=1\r\nWSTEP=0\r\n" + points, true, 0},
        {"straight mode running", "[STATUS]\r\nWORKMOD=1\r\nWSTEP=2\r\n" + points, true, 1},
        {"one point, points required", "[STATUS]\r\nWORKMOD=1\r\nWSTEP=2\r\n[POINTS]\r\nPT=1§2\r\nPT=\r\n", true,
         0},
        {"one point, not required", "[STATUS]\r\nWORKMOD=1\r\nWSTEP=2\r\n[POINTS]\r\nPT=1§2\r\n", false, 1},
        {"only the first two status keys count", "[STATUS]\r\nWSTEP=3\r\nWSTEP=1\r\nWORKMOD=3\r\n" + points, true, 1},
        {"DEMO=0", "[STATUS]\r\nWORKMOD=1\r\nWSTEP=3\r\n" + points + "[INFO]\r\nDEMO=0\r\nDEMO=1\r\n", true, 2},
        {"not a number", "[STATUS]\r\nWORKMOD=x\r\nWSTEP=y\r\n" + points, true, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto file = dir.write("job" + std::to_string(n++) + ".VKW", c.text);
        EXPECT_EQ(VKModInizioFine(file, c.required), c.expected);
    }
    // A UTF-16 file reads the same; a missing file is a job not started.
    const auto wide = dir.write("wide.VKW", platform::encodeText("[STATUS]\r\nWORKMOD=3\r\nWSTEP=4\r\n" + points,
                                                                 platform::TextEncoding::Utf16LE));
    EXPECT_EQ(VKModInizioFine(wide, true), 2);
    EXPECT_EQ(VKModInizioFine(std::filesystem::path("/nonexistent/job.VKW"), false), 0);
}

// ---------------------------------------------------------------------------
// Cleaning recorded passes

std::vector<TPunti> polyline(const std::vector<std::pair<double, double>>& xy)
{
    std::vector<TPunti> v;
    for (auto [x, y] : xy)
        v.push_back(pt(x, y));
    return v;
}

bool selfCrossing(const std::vector<TPunti>& v)
{
    for (std::size_t i = 0; i + 1 < v.size(); ++i)
        for (std::size_t j = i + 2; j + 1 < v.size(); ++j) {
            double x, y;
            if (IntersezSegmentiR(v[i].Est, v[i].Nord, v[i + 1].Est, v[i + 1].Nord, v[j].Est, v[j].Nord,
                                  v[j + 1].Est, v[j + 1].Nord, x, y))
                return true;
        }
    return false;
}

TEST(FunzioniGuida, FigureEightPassLosesItsLoop)
{
    // East along y = 0, a small loop (up, back west, down across the line
    // already driven), then on east.
    std::vector<std::pair<double, double>> xy;
    for (int i = 0; i <= 20; ++i)
        xy.push_back({i * 2.0, 0});
    xy.push_back({44, 3});
    xy.push_back({41, 6});
    xy.push_back({38, 3});
    xy.push_back({39, -3});
    for (int i = 21; i <= 40; ++i)
        xy.push_back({i * 2.0 + 2, -1});
    std::vector<TPunti> v = polyline(xy);
    ContestoOttimizza ctx;
    ctx.PrecOttimizzaPass = 0.5;
    ASSERT_TRUE(selfCrossing(v));
    EXPECT_TRUE(OttimizzaPassata(v, 0, ctx));
    EXPECT_FALSE(selfCrossing(v));
    for (const TPunti& p : v)
        EXPECT_LT(p.Nord - kN, 1.0); // the loop's points are gone
    EXPECT_NEAR(v.back().Est, kE + 82, 1e-9);
}

TEST(FunzioniGuida, ThinningAndGuards)
{
    ContestoOttimizza ctx;
    ctx.PrecOttimizzaPass = 1.0;
    std::vector<TPunti> v = polyline({{0, 0}, {0.3, 0}, {0.6, 0}, {5, 0}, {5.2, 0}, {10, 0}, {10.5, 0}});
    EXPECT_FALSE(OttimizzaPassata(v, 0, ctx));
    // From the second point on: 0.6 lies within 1 m of 0.3, 5.2 of 5; the
    // first and the last points stay.
    ASSERT_EQ(v.size(), 5u);
    EXPECT_NEAR(v[1].Est - kE, 0.3, 1e-9);
    EXPECT_NEAR(v[2].Est - kE, 5, 1e-12);
    EXPECT_NEAR(v.back().Est - kE, 10.5, 1e-12);

    std::vector<TPunti> few = polyline({{0, 0}, {1, 0}, {2, 0}});
    EXPECT_FALSE(OttimizzaPassata(few, 1, ctx));
    EXPECT_EQ(few.size(), 3u);

    // A hand-made contour of the contour mode with fewer than 12 points is
    // left alone.
    ctx.ContornoAMano = true;
    ctx.Modalita = 3;
    std::vector<TPunti> hand = polyline({{0, 0}, {0.1, 0}, {0.2, 0}, {5, 0}});
    EXPECT_FALSE(OttimizzaPassata(hand, 0, ctx));
    EXPECT_EQ(hand.size(), 4u);

    // A radius of 0 thins nothing and ends.
    ctx = {};
    ctx.PrecOttimizzaPass = 0.0;
    std::vector<TPunti> same = polyline({{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}});
    OttimizzaPassata(same, 0, ctx);
    EXPECT_GE(same.size(), 2u);
}

TEST(FunzioniGuida, OpenPassesReachTheContour)
{
    const std::vector<TPunti> square = polyline({{-50, -50}, {50, -50}, {50, 50}, {-50, 50}, {-50, -50}});
    ContestoOttimizza ctx;
    ctx.PrecOttimizzaPass = 1.0;
    ctx.PrecPtDistMin = 0.2;
    ctx.Contorno = &square;
    for (int prolunga : {1, 2, 3, 7}) {
        for (int n : {8, 30, 60}) {
            SCOPED_TRACE(testing::Message() << "Prolunga " << prolunga << ", " << n << " points");
            std::vector<std::pair<double, double>> xy;
            for (int i = 0; i < n; ++i)
                xy.push_back({-30 + 60.0 * i / (n - 1), 10});
            std::vector<TPunti> v = polyline(xy);
            OttimizzaPassata(v, prolunga, ctx);
            EXPECT_NEAR(v.front().Est - kE, -50, 1e-6);
            EXPECT_NEAR(v.front().Nord - kN, 10, 1e-6);
            EXPECT_NEAR(v.back().Est - kE, 50, 1e-6);
            EXPECT_NEAR(v.back().Nord - kN, 10, 1e-6);
        }
    }
    // Not asked for, or a closed lap: the ends stay.
    std::vector<TPunti> v = polyline({{-30, 10}, {-10, 10}, {10, 10}, {30, 10}});
    OttimizzaPassata(v, 0, ctx);
    EXPECT_NEAR(v.front().Est - kE, -30, 1e-12);
    std::vector<TPunti> lap = polyline({{-30, -30}, {30, -30}, {30, 30}, {-30, 30}, {-30, -29.5}});
    OttimizzaPassata(lap, 2, ctx);
    EXPECT_NEAR(lap.front().Nord - kN, -30, 1e-12);
    EXPECT_NEAR(lap.back().Nord - kN, -29.5, 1e-12);
    // In a bay the end goes to the nearest crossing ahead, not to the first
    // edge of the contour the ray meets.
    const std::vector<TPunti> bay =
        polyline({{-50, -50}, {80, -50}, {80, 50}, {-50, 50}, {-50, 20}, {60, 20}, {60, 0}, {-50, 0}, {-50, -50}});
    ctx.Contorno = &bay;
    std::vector<TPunti> row = polyline({{0, -10}, {10, -10}, {20, -10}, {30, -10}});
    OttimizzaPassata(row, 2, ctx);
    EXPECT_NEAR(row.back().Est - kE, 80, 1e-6);
    EXPECT_NEAR(row.front().Est - kE, -50, 1e-6);
    std::vector<TPunti> upper = polyline({{0, 30}, {10, 30}, {20, 30}, {30, 30}});
    OttimizzaPassata(upper, 2, ctx);
    EXPECT_NEAR(upper.front().Est - kE, -50, 1e-6);
    EXPECT_NEAR(upper.back().Est - kE, 80, 1e-6);
    // Heading north towards the bay: the contour lists the far shore (y 50)
    // and the bay's upper side (y 20) before its lower side (y 0), the
    // nearest.
    std::vector<TPunti> towardsBay = polyline({{0, -40}, {0, -30}, {0, -20}, {0, -10}});
    OttimizzaPassata(towardsBay, 2, ctx);
    EXPECT_NEAR(towardsBay.back().Nord - kN, 0, 1e-6);
    EXPECT_NEAR(towardsBay.front().Nord - kN, -50, 1e-6);
}

} // namespace
} // namespace velkor
