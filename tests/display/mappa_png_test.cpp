// labels: map
//
// Rendered pictures of a straight AB job in the middle of a field: the
// passes with their numbers, the coverage of a 12-section boom with one
// section switched off, the machine and the light bar. The pictures are
// written as PNG files for a person to look at (to VELKOR_TEST_OUTPUT when
// set, else to a fresh temporary folder), and the pixels that matter are
// checked. The painted area is measured from a frame at 0.1 m per pixel and
// compared with the union of the strips computed by Boost.Geometry.
#include <gtest/gtest.h>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/multi_polygon.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "display/agg_canvas.h"
#include "display/barra_led.h"
#include "display/image_files.h"
#include "display/linee_guida.h"
#include "display/scena_mappa.h"
#include "display/sovrapposizioni_raddrizzate.h"
#include "display/strisce_copertura.h"
#include "display/trattore.h"
#include "display/vista_raddrizzata.h"
#include "guidance/crea_sezioni.h"

using namespace velkor;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kE0 = 500000.0;   // the AB line's East
constexpr double kN0 = 5000000.0;  // point A's North
constexpr double kPasso = 12.0;    // pass spacing = boom width
// Twelve sections of 1 m; on pass 1 the fourth from the left is off.
constexpr const char* kBoom = "1.00#1.00#1.00#1.00#1.00#1.00";
constexpr const char* kTutta = "-6.000;6.000";
constexpr const char* kBuco = "-6.000;-3.000#-2.000;6.000";

std::filesystem::path cartellaUscita()
{
    const char* env = std::getenv("VELKOR_TEST_OUTPUT");
    if (env != nullptr && *env != '\0') {
        std::filesystem::create_directories(env);
        return env;
    }
    std::random_device rd;
    const auto dir = std::filesystem::temp_directory_path() / ("velkor_mappa_png_" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    return dir;
}

struct Pixel {
    int r, g, b;
};

Pixel leggi(const Image32& img, int x, int y)
{
    const std::uint8_t* p = img.bits() + static_cast<std::ptrdiff_t>(y) * img.stride() + 4 * x;
    return {p[2], p[1], p[0]};
}

double gonDi(double dirMat)
{
    return (kPi / 2 - dirMat) * 200 / kPi;
}

// Passes -3 .. 3 every 12 m; pass 0 driven north, pass 1 south with a
// section off, pass 2 north as far as the machine, which stands 0.6 m right
// of it.
struct LavoroAB {
    LavoroAB()
    {
        w.Modalita = 1;
        w.Fase = 2;
        w.Campitor.LargSezStr = kBoom;
        w.Campitor.LargMax = 12.0;
        w.ModPtA.Est = kE0;
        w.ModPtA.Nord = kN0;
        w.ModPtA.Nota = "A";
        w.ModPtB.Est = kE0;
        w.ModPtB.Nord = kN0 + 200;
        w.ModPtB.Nota = "B";
        for (int k = -3; k <= 3; ++k) {
            TFile f;
            f.Num = k;
            f.PT1.Est = f.PT2.Est = kE0 + kPasso * k;
            f.PT1.Nord = kN0;
            f.PT2.Nord = kN0 + 200;
            f.Fatta = k == 0 || k == 1 ? 1 : 0;
            w.LFile.push_back(f);
        }
        passata(0, 0, 200, kTutta);
        passata(1, 200, 0, kBuco);
        passata(2, 0, 100, kTutta);
        w.FilaCorr = 2;
        w.Agganciato = 0;
    }
    void passata(int k, double da, double a, const char* strisce)
    {
        const double passo = da < a ? 2.0 : -2.0;
        const double gon = da < a ? 0.0 : 200.0;
        for (double n = da;; n += passo) {
            TPunti p;
            p.Est = kE0 + kPasso * k;
            p.Nord = kN0 + n;
            p.Dir = gon;
            p.Fila = k;
            p.Velocita = 8;
            p.LargAttStr = strisce;
            w.LPunti.push_back(p);
            if (std::fabs(n - a) < 1e-9)
                break;
        }
    }
    TWork w;
};

TEST(MappaPng, StraightAbJobMidField)
{
    const auto dir = cartellaUscita();
    TViewPorta vp;
    vp.CambiaDisposizione([](TDisposizionePannelli& d) { d.Led = true; });
    vp.ImpostaDimensioniClient(1280, 800);
    vp.Zoom_Type = ZT_Tractor;
    vp.Zoom_Tractor_Larg = 30.0;
    DrawSurface s(vp, std::make_unique<AggCanvas>());
    s.BmpXVG().resize(1280, 800);
    s.InizioFrame();

    LavoroAB job;
    const double offset = 0.6;
    TPosizioneFrame pos;
    pos.Pos_Direz = pos.Pos_Direz2 = kPi / 2;
    pos.Pos_LavEst = kE0 + 2 * kPasso + offset;
    pos.Pos_LavNord = kN0 + 100;
    pos.Pos_GPSCentEst = pos.Pos_LavEst;
    pos.Pos_GPSCentNord = pos.Pos_LavNord + 2.5;
    pos.Pos_GPSLatEst = pos.Pos_GPSCentEst;
    pos.Pos_GPSLatNord = pos.Pos_GPSCentNord;

    StrisceCopertura copertura;
    DisegnoTrattore trattore;
    ImpostazioniCopertura imp;
    TLivelliScena livelli = LivelliPredefiniti();
    livelli.DisegnaFileDettNord = [&](DrawSurface& sf, const ContestoScena& c) {
        if (c.Work != nullptr)
            copertura.DisegnaFileDettNord(sf, *c.Work, imp);
    };
    livelli.DisegnaTrattore = [&](DrawSurface& sf, const ContestoScena& c) {
        DatiTrattore d;
        d.Pos = c.Pos;
        d.G = c.DirezioneSoloTrattore;
        d.TipoCoord = c.TipoCoord;
        d.DAntAsse = 2.0;
        d.DAntLav = 2.5;
        d.FaseLavorazione = true;
        trattore.DisegnaTrattore(sf, c.Dati != nullptr ? c.Dati->Work : nullptr, d);
    };
    livelli.DisegnaLed = [&](DrawSurface& sf, const ContestoScena&) {
        DatiBarraLed b;
        b.LavoroAperto = true;
        b.DistBarLed = offset;
        b.Modalita = 1;
        DisegnaLed(sf, b);
    };
    ScenaMappa scena(vp, livelli);
    TDatiScena dati;
    dati.Work = &job.w;
    dati.Pos = pos;
    dati.VKModalita = 1;

    ASSERT_TRUE(s.Attacca());
    s.VG().clearAll(0xFFFFFF);
    scena.Disegna(s, dati);
    ASSERT_TRUE(writePng(s.BmpXVG(), dir / "mappa_ab_campo.png"));

    const TVista v = vp.Vista();
    ASSERT_GT(v.Rapporto, 0.0);
    const auto px = [&](double e, double n) { return leggi(s.BmpXVG(), v.RXPixel(e), v.RYPixel(n)); };
    // Coverage colour on pass 0, 3 m off its centre line: dark green at the
    // layer's opacity over white.
    const int a = imp.TraspPass;
    const auto sopraBianco = [a](int c) { return static_cast<int>(std::lround(255 + (c - 255) * a / 255.0)); };
    const Pixel coperto = px(kE0 + 3, kN0 + 91);
    EXPECT_NEAR(coperto.r, sopraBianco(0x00), 3);
    EXPECT_NEAR(coperto.g, sopraBianco(0x80), 3);
    EXPECT_NEAR(coperto.b, sopraBianco(0x00), 3);
    // Pass 1 is driven south: its right is west, so the section switched
    // off (-3 .. -2 m, to the left) lies 2.5 m east of its line: background.
    const Pixel buco = px(kE0 + kPasso + 2.5, kN0 + 91);
    EXPECT_EQ(buco.r, 255);
    EXPECT_EQ(buco.g, 255);
    EXPECT_EQ(buco.b, 255);
    // ... and the mirrored place west of the line is covered.
    EXPECT_NEAR(px(kE0 + kPasso - 2.5, kN0 + 91).r, sopraBianco(0x00), 3);
    // Ahead of the machine on pass 2 nothing is covered yet.
    EXPECT_EQ(px(kE0 + 2 * kPasso - 3, kN0 + 115).g, 255);
    // The tractor's rear body (red 0x0000FF, opaque) 1 m ahead of the vehicle centre.
    const Pixel corpo = px(pos.Pos_GPSCentEst + 0.9, pos.Pos_GPSCentNord + 0.5);
    EXPECT_EQ(corpo.r, 255);
    EXPECT_LT(corpo.g, 10);

    // The light bar: 0.6 m right shows 0.528 m, four lamps on the right half
    // (two green, two yellow), none on the left.
    const TRect led = s.Pannelli().Pnl_Led.Area;
    ASSERT_GT(led.Width(), 300);
    const int larg = (led.Width() / 2 - 70) / 10;
    const int ym = led.Top + led.Height() / 2;
    const auto lampada = [&](int i, int lato) {
        const int x = led.Left + led.Width() / 2 + lato * (70 + (i - 1) * larg + larg / 3);
        return leggi(s.BmpXVG(), x, ym);
    };
    EXPECT_EQ(lampada(1, 1).g, 255);
    EXPECT_EQ(lampada(1, 1).r, 0);
    EXPECT_EQ(lampada(4, 1).r, 255);
    EXPECT_EQ(lampada(4, 1).g, 255);
    EXPECT_EQ(lampada(5, 1).g, 0);
    EXPECT_EQ(lampada(1, -1).g, 0);

    // The same job from above, the whole of it.
    vp.Zoom_Type = ZT_Job;
    vp.Zoom_Job_Larg = 10.0;
    s.VG().attach(s.BmpXVG());
    s.VG().clearAll(0xFFFFFF);
    scena.Disegna(s, dati);
    ASSERT_TRUE(writePng(s.BmpXVG(), dir / "mappa_ab_lavoro.png"));
    const TVista vj = vp.Vista();
    EXPECT_NEAR(leggi(s.BmpXVG(), vj.RXPixel(kE0 + 3), vj.RYPixel(kN0 + 151)).r, sopraBianco(0x00), 3);

    // Close to the machine.
    vp.Zoom_Type = ZT_Tractor;
    vp.Zoom_Tractor_Larg = 8.0;
    s.VG().attach(s.BmpXVG());
    s.VG().clearAll(0xFFFFFF);
    scena.Disegna(s, dati);
    ASSERT_TRUE(writePng(s.BmpXVG(), dir / "mappa_ab_macchina.png"));
    const TVista vm = vp.Vista();
    // The bonnet top (yellow 0x00FFFF) 2 m ahead of the vehicle centre, the
    // implement's bar (blue 0xFF0000) at the work point 5 m to the left.
    const Pixel cofano = leggi(s.BmpXVG(), vm.RXPixel(pos.Pos_GPSCentEst), vm.RYPixel(pos.Pos_GPSCentNord + 2.0));
    EXPECT_EQ(cofano.r, 255);
    EXPECT_EQ(cofano.g, 255);
    EXPECT_LT(cofano.b, 10);
    const Pixel barra = leggi(s.BmpXVG(), vm.RXPixel(pos.Pos_LavEst - 5), vm.RYPixel(pos.Pos_LavNord));
    EXPECT_GT(barra.b, 200);
    EXPECT_LT(barra.r, 100);

    if (std::getenv("VELKOR_TEST_OUTPUT") == nullptr)
        std::filesystem::remove_all(dir);
}

// ---------------------------------------------------------------------------
// Painted area against Boost.Geometry

namespace bg = boost::geometry;
using BPt = bg::model::d2::point_xy<double>;
using BPoly = bg::model::polygon<BPt, true, true>;
using BMulti = bg::model::multi_polygon<BPoly>;

TEST(MappaPng, PaintedAreaMatchesTheUnionOfTheStrips)
{
    TViewPorta vp;
    vp.ImpostaDimensioniClient(1280, 800);
    TParamGraf pg;
    pg.Rapporto = 0.1;  // 0.1 m per pixel
    pg.MinX = kE0 - 30;
    pg.MinY = kN0 - 5;
    vp.ImpostaPG_Disegno(pg);
    DrawSurface s(vp, std::make_unique<AggCanvas>());
    s.BmpXVG().resize(1280, 800);
    s.InizioFrame();
    ASSERT_TRUE(s.Attacca());
    s.VG().clearAll(0xFFFFFF);

    // Four passes 60 m long, 11.5 m apart (half a metre of overlap); pass 1
    // with a section off, pass 3 curving gently, and a turn between passes
    // that must stay unpainted.
    TWork w;
    w.Campitor.LargSezStr = kBoom;
    const auto aggiungi = [&](double e, double n, double dirMat, int fila, const char* strisce) {
        TPunti p;
        p.Est = e;
        p.Nord = n;
        p.Dir = gonDi(dirMat);
        p.Fila = fila;
        p.LargAttStr = strisce;
        w.LPunti.push_back(p);
    };
    for (int k = 0; k < 3; ++k) {
        const bool nord = k % 2 == 0;
        for (int i = 0; i <= 30; ++i) {
            const double n = nord ? 2.0 * i : 60.0 - 2.0 * i;
            aggiungi(kE0 - 20 + 11.5 * k, kN0 + n, nord ? kPi / 2 : -kPi / 2, k, k == 1 ? kBuco : kTutta);
        }
    }
    {
        double e = kE0 - 20 + 11.5 * 3, n = kN0, dir = kPi / 2;
        for (int i = 0; i <= 30; ++i) {
            aggiungi(e, n, dir, 3, kTutta);
            dir -= 0.01;
            e += 2.0 * std::cos(dir);
            n += 2.0 * std::sin(dir);
        }
    }

    ImpostazioniCopertura imp;
    imp.SpessLinePassCorr = 0.0;  // the centre lines are not area
    StrisceCopertura copertura;
    copertura.DisegnaFileDettNord(s, w, imp);
    const std::filesystem::path dir = cartellaUscita();
    ASSERT_TRUE(writePng(s.BmpXVG(), dir / "mappa_area_01m.png"));

    // Area from the picture: each pixel counts by how much of the fill it
    // took (red falls from 255 on white to 255 - opacity under one fill).
    const TRect mappa = s.Pannelli().Pnl_Disegno.Area;
    const double pieno = imp.TraspPass;
    double pixel = 0;
    for (int y = mappa.Top; y < mappa.Bottom; ++y)
        for (int x = mappa.Left; x < mappa.Right; ++x)
            pixel += std::min(1.0, (255 - leggi(s.BmpXVG(), x, y).r) / pieno);
    const double areaQuadro = pixel * 0.01;

    // The reference: every strip quadrilateral of every pair of one pass,
    // straight from the points, joined.
    BMulti unione;
    for (std::size_t e = 0; e + 1 < w.LPunti.size(); ++e) {
        const TPunti& a = w.LPunti[e];
        const TPunti& b = w.LPunti[e + 1];
        if (a.Fila != b.Fila)
            continue;
        const double r1 = kPi / 2 - a.Dir * kPi / 200 - kPi / 2;
        const double r2 = kPi / 2 - b.Dir * kPi / 200 - kPi / 2;
        for (int i = 1; i <= ToolLargDentiNum(a.LargAttStr.view(), kBoom); ++i) {
            double in = 0, fi = 0;
            ToolLarg1Dente(a.LargAttStr.view(), kBoom, i, in, fi);
            BPoly q;
            q.outer() = {BPt(a.Est + fi * std::cos(r1), a.Nord + fi * std::sin(r1)),
                         BPt(a.Est + in * std::cos(r1), a.Nord + in * std::sin(r1)),
                         BPt(b.Est + in * std::cos(r2), b.Nord + in * std::sin(r2)),
                         BPt(b.Est + fi * std::cos(r2), b.Nord + fi * std::sin(r2))};
            bg::correct(q);
            BMulti piu;
            bg::union_(unione, q, piu);
            unione = std::move(piu);
        }
    }
    const double areaRif = bg::area(unione);
    const double perimetro = bg::perimeter(unione);
    // Corners land on whole pixels: the edges may move by half a pixel.
    const double tolleranza = perimetro * 0.05;
    EXPECT_GT(areaRif, 2500.0);
    EXPECT_NEAR(areaQuadro, areaRif, tolleranza) << "perimeter " << perimetro;
    if (std::getenv("VELKOR_TEST_OUTPUT") == nullptr)
        std::filesystem::remove_all(dir);
}

} // namespace

// ---------------------------------------------------------------------------
// The straightened view inside a contour

namespace {

// An AB job inside a 2 km field contour, guided in the straightened view
// with the machine well inside the field: every contour vertex lies far out
// of the picture, yet the interior covers it all and is filled.
TEST(MappaPng, StraightenedViewInsideAContourShowsItsOverlays)
{
    const auto dir = cartellaUscita();
    TViewPorta vp;
    vp.ImpostaDimensioniClient(1280, 800);
    vp.Zoom_Type = ZT_Tractor;
    vp.Zoom_Tractor_Larg = 30.0;
    vp.TipoCoord = 1;
    DrawSurface s(vp, std::make_unique<AggCanvas>());
    s.BmpXVG().resize(1280, 800);
    s.InizioFrame();

    TWork w;
    w.Modalita = 3;
    w.Fase = 3;
    w.SubFase = 1;
    w.Campitor.LargMax = 12.0;
    w.ModPtA.Est = w.ModPtB.Est = kE0 + 5.0;
    w.ModPtA.Nord = kN0 - 500.0;
    w.ModPtB.Nord = kN0 + 500.0;
    TFile f;
    f.Num = 1;
    f.PT1 = w.ModPtA;
    f.PT2 = w.ModPtB;
    w.LFile.push_back(f);
    // The contour driven clockwise (the field on the right), 6 m inside the
    // field's edge at +-1000 m.
    const double h = 1000.0;
    const double vertici[][3] = {{-h, -h, 0.0}, {-h, h, 100.0}, {h, h, 200.0}, {h, -h, 300.0}};
    for (const auto& v : vertici) {
        TPunti p;
        p.Est = kE0 + v[0];
        p.Nord = kN0 + v[1];
        p.Dir = v[2];
        p.Fila = -1;
        w.LPunti.push_back(p);
    }
    const auto punto = [](double e, double n) {
        TPunti p;
        p.Est = kE0 + e;
        p.Nord = kN0 + n;
        return p;
    };
    w.LContInt = {punto(-8, -50), punto(-8, 50), punto(30, 50)};

    TPosizioneFrame pos;
    pos.Pos_Direz = pos.Pos_Direz2 = kPi / 2;
    pos.Pos_LavEst = pos.Pos_GPSCentEst = pos.Pos_GPSLatEst = kE0;
    pos.Pos_LavNord = pos.Pos_GPSCentNord = pos.Pos_GPSLatNord = kN0;

    StrisceCopertura copertura;
    VistaRaddrizzata vista(copertura);
    InternoContorno interno;
    std::string scritta;
    TLivelliScena livelli = LivelliPredefiniti();
    livelli.VistaRadriz = [&](DrawSurface& sf, const ContestoScena& c) {
        DatiVistaRadriz d;
        d.VKExtendedMode = true;
        d.InternoBianco = [&](DrawSurface& sf2, const ContestoScena& c2) {
            interno.VKModFreeContDisegnaInternoBianco(sf2, c2);
        };
        d.BordiCont = [](DrawSurface& sf2, const ContestoScena& c2, const std::vector<TPunti>& l, int tipo) {
            DisegnaBordiCont(sf2, l, tipo, &c2.Vista);
        };
        d.ScrittaDistanza = [&](DrawSurface& sf2, const ContestoScena& c2) {
            scritta = FaiScrittaDistanza(sf2, c2, DatiScrittaDistanza{});
        };
        vista.VistaRadriz(sf, c, d);
    };
    ScenaMappa scena(vp, livelli);
    TDatiScena dati;
    dati.Work = &w;
    dati.Pos = pos;
    dati.VKModalita = 1;
    dati.VKExtendedMode = true;

    ASSERT_TRUE(s.Attacca());
    s.VG().clearAll(0xA0A0A0);  // grey: what the interior does not cover
    scena.Disegna(s, dati);
    ASSERT_TRUE(writePng(s.BmpXVG(), dir / "mappa_raddrizzata_contorno.png"));
    EXPECT_EQ(scritta, "5.00 m >");

    const TVista v = vp.Vista();
    ASSERT_GT(v.Rapporto, 0.0);
    const RotatedView fr(kE0, kN0, kPi / 2);
    const auto px = [&](double e, double n) {
        const ViewPoint p = fr.DaPiano(kE0 + e, kN0 + n);
        return leggi(s.BmpXVG(), v.RXPixel(p.x), v.RYPixel(p.y));
    };
    // The interior: white where nothing else is drawn.
    const Pixel bianco = px(-3.0, 8.0);
    EXPECT_EQ(bianco.r, 255);
    EXPECT_EQ(bianco.g, 255);
    EXPECT_EQ(bianco.b, 255);
    // The red perpendicular to the pass 5 m to the right.
    const Pixel rosso = px(2.5, 0.0);
    EXPECT_EQ(rosso.r, 255);
    EXPECT_LT(rosso.g, 80);
    EXPECT_LT(rosso.b, 80);
    // The inner contour border (orange) 8 m to the left.
    const Pixel arancio = px(-8.0, 10.0);
    EXPECT_GT(arancio.r, 240);
    EXPECT_GT(arancio.g, 150);
    EXPECT_LT(arancio.g, 215);
    EXPECT_LT(arancio.b, 80);
    // Nothing of the map outside the map panel: the information column
    // keeps the background.
    const TRect p = s.Pannelli().Pnl_Disegno.Area;
    if (p.Right + 5 < 1280) {
        const Pixel fuori = leggi(s.BmpXVG(), p.Right + 5, p.Top + p.Height() / 2);
        EXPECT_EQ(fuori.r, 0xA0);
    }

    if (std::getenv("VELKOR_TEST_OUTPUT") == nullptr)
        std::filesystem::remove_all(dir);
}

} // namespace
