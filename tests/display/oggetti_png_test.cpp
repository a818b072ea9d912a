// labels: map layers
//
// Rendered pictures of what other parts put on the map: map objects with
// the notes of the recorded points, the plot seeder's grid, and the pile
// targets of a pile-row job.
// The pictures are written as PNG files for a person to look at (to
// VELKOR_TEST_OUTPUT, else the folder the test runs in); the checks are
// that each thing shows its colour where it stands and that nothing lands
// outside the map panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/colori_vista.h"
#include "core/elementi_mappa.h"
#include "display/agg_canvas.h"
#include "display/image_files.h"
#include "display/oggetti_mappa.h"
#include "display/pali_mappa.h"
#include "display/scena_mappa.h"
#include "support/output_dir.h"

using namespace velkor;

namespace {

constexpr double kE = 1000.0;  // the work point
constexpr double kN = 2000.0;
constexpr std::uint32_t kBianco = 0xFFFFFFFFu;

struct Rgb {
    int r, g, b;
};

Rgb pixelDi(const Image32& img, int x, int y)
{
    const std::uint8_t* p = img.bits() + static_cast<std::ptrdiff_t>(y) * img.stride() + 4 * x;
    return {p[2], p[1], p[0]};
}

// A 1280 x 800 frame north up, 40 m across, with the light bar's panel
// (left empty) beside the map: the scene with only the layers under test.
struct Quadro {
    Quadro()
    {
        vp.CambiaDisposizione([](TDisposizionePannelli& d) { d.Led = true; });
        vp.ImpostaDimensioniClient(1280, 800);
        vp.Zoom_Type = ZT_Tractor;
        vp.Zoom_Tractor_Larg = 40.0;
        s.BmpXVG().resize(1280, 800);
        livelli.DisegnaFile = nullptr;
        livelli.DisegnaLed = nullptr;
        dati.Pos.Pos_LavEst = kE;
        dati.Pos.Pos_LavNord = kN;
        dati.Pos.Pos_Direz = std::acos(-1.0) / 2;
    }
    const Image32& Disegna(const char* png)
    {
        ScenaMappa scena(vp, livelli);
        s.InizioFrame();
        EXPECT_TRUE(s.Attacca());
        s.VG().clearAll(0xFFFFFF);
        scena.Disegna(s, dati);
        EXPECT_TRUE(writePng(s.BmpXVG(), test::outputDir() / png));
        return s.BmpXVG();
    }
    // The pixels of the plane box (e, n) ± m metres that pass `scelta`.
    int Conta(double e, double n, double m, const std::function<bool(const Rgb&)>& scelta) const
    {
        const TVista v = vp.Vista();
        int k = 0;
        for (int y = v.RYPixel(n + m); y <= v.RYPixel(n - m); ++y)
            for (int x = v.RXPixel(e - m); x <= v.RXPixel(e + m); ++x)
                k += scelta(pixelDi(s.BmpXVG(), x, y)) ? 1 : 0;
        return k;
    }
    // Pixels outside the map panel that are not the white background.
    int FuoriMappa() const
    {
        const TRect mappa = s.Pannelli().Pnl_Disegno.Area;
        int k = 0;
        for (int y = 0; y < s.BmpXVG().height(); ++y)
            for (int x = 0; x < s.BmpXVG().width(); ++x)
                if (!mappa.Contains(x, y) && s.BmpXVG().pixel(x, y) != kBianco)
                    ++k;
        return k;
    }

    TViewPorta vp;
    DrawSurface s{vp, std::make_unique<AggCanvas>()};
    TLivelliScena livelli = LivelliPredefiniti();
    TDatiScena dati;
};

bool rossastro(const Rgb& p) { return p.r > 200 && p.g < 150 && p.b < 150; }
bool bluastro(const Rgb& p) { return p.b > 200 && p.r < 150 && p.g < 150; }
bool verdastro(const Rgb& p) { return p.g > p.r + 40 && p.g > p.b + 40; }
// A fill at low opacity over white.
bool verdePallido(const Rgb& p) { return p.g > p.r + 15 && p.g > p.b + 15; }
bool arancione(const Rgb& p) { return p.r > 200 && p.g > p.b + 40 && p.r > p.g + 20; }
bool scuro(const Rgb& p) { return p.r < 110 && p.g < 110 && p.b < 110; }

TEST(OggettiPng, MapObjectsAndPointNotes)
{
    Quadro q;
    TWork w;
    w.Modalita = 1;
    w.Fase = 2;
    // Recorded points west of the machine, each with its speed for a note.
    for (int i = 0; i < 5; ++i) {
        TPunti p;
        p.Est = kE - 12.0;
        p.Nord = kN - 8.0 + 4.0 * i;
        p.Velocita = 4.5 + i;
        w.LPunti.push_back(p);
    }
    q.dati.Work = &w;
    q.dati.VKModalita = 1;

    std::vector<ROgg> oggetti;
    ROgg testo;  // a point text: red cross, blue text beside it
    testo.Tipo = "_PT_TEXT_R";
    testo.Testo = "Well 3";
    testo.X1 = kE + 8.0;
    testo.Y1 = kN + 10.0;
    testo.DimX = 20.0;
    testo.ColOut = 0x0000FF;
    testo.ColIn = 0xFF0000;
    oggetti.push_back(testo);
    ROgg cerchio;  // a hook circle of 2 m, green inside
    cerchio.Tipo = "_AGGCMCOL";
    cerchio.X1 = kE + 10.0;
    cerchio.Y1 = kN - 8.0;
    cerchio.DimX = 2.0;
    cerchio.ColOut = 0x008000;
    cerchio.ColIn = 0x00C000;
    oggetti.push_back(cerchio);
    ROgg proiettata;  // a projected pass far longer than the map, diagonal
    proiettata.Tipo = "_PASSPROJ";
    proiettata.X1 = kE - 500.0;
    proiettata.Y1 = kN - 500.0;
    proiettata.X2 = kE + 500.0;
    proiettata.Y2 = kN + 500.0;
    proiettata.DimX = 4.0;
    proiettata.ColIn = 0x0000FF;
    oggetti.push_back(proiettata);
    ROgg fuori = testo;  // a point text far east of the map: not a pixel of it
    fuori.X1 = kE + 200.0;
    fuori.Testo = "Away";
    oggetti.push_back(fuori);

    q.livelli.DisegnaObj = [&](DrawSurface& sf, const ContestoScena& c) { DisegnaObj(sf, oggetti, c, DatiOggetti{}); };
    DatiNote note;
    note.WriteSpeed = true;
    q.livelli.DisegnaNotaPunti = [&](DrawSurface& sf, const ContestoScena& c) {
        DisegnaNotaPunti(sf, *c.Work, c, note);
    };
    q.Disegna("mappa_oggetti_note.png");

    // The point text's red cross on its point, its blue text right of it.
    EXPECT_GT(q.Conta(testo.X1, testo.Y1, 0.4, rossastro), 5);
    EXPECT_GT(q.Conta(testo.X1 + 4.0, testo.Y1, 2.5, bluastro), 20);
    EXPECT_EQ(q.Conta(testo.X1 - 4.0, testo.Y1, 2.5, bluastro), 0);
    // The hook circle's green fill at its centre.
    EXPECT_GT(q.Conta(cerchio.X1, cerchio.Y1, 0.5, verdePallido), 10);
    // The projected pass across the middle of the map.
    EXPECT_GT(q.Conta(kE + 5.0, kN + 5.0, 0.3, rossastro), 5);
    // Each note written (black) up and left of its point, the last one too.
    for (const TPunti& p : w.LPunti)
        EXPECT_GT(q.Conta(p.Est - 1.2, p.Nord + 0.7, 0.6, scuro), 3) << p.Nord;
    // The long pass is cut at the map's edge: nothing over the light bar's
    // panel or anywhere else outside the map.
    EXPECT_EQ(q.FuoriMappa(), 0);
}

// The plot seeder's grid as the seeder lays it (grey lines, 3 px): four
// passes of 3 m east of the work point's pass, plots of 10 m along them.
TEST(OggettiPng, PlotSeederGrid)
{
    Quadro q;
    TWork w;
    w.Modalita = 1;
    w.Fase = 2;
    q.dati.Work = &w;
    q.dati.VKModalita = 1;
    CElemVK elementi;
    const double est0 = kE - 1.5;
    const double nord0 = kN - 20.0;
    for (int i = 0; i <= 4; ++i)
        elementi.AddObjLine(tipo_ogg::Pandrel, est0 + 3.0 * i, nord0, 0, est0 + 3.0 * i, nord0 + 50.0, 0, 3, 0,
                            tipo_ogg::ColPandrel, 200);
    for (int i = 0; i <= 5; ++i)
        elementi.AddObjLine(tipo_ogg::Pandrel, est0, nord0 + 10.0 * i, 0, est0 + 12.0, nord0 + 10.0 * i, 0, 3, 0,
                            tipo_ogg::ColPandrel, 200);
    const std::vector<ROgg> oggetti = elementi.Copia().LOgg;
    q.livelli.DisegnaObj = [&](DrawSurface& sf, const ContestoScena& c) { DisegnaObj(sf, oggetti, c, DatiOggetti{}); };
    q.Disegna("mappa_griglia_parcelle.png");

    const auto grigio = [](const Rgb& p) {
        return p.r > 100 && p.r < 200 && std::abs(p.r - p.g) < 12 && std::abs(p.g - p.b) < 12;
    };
    // On a pass separator and on a plot separator; not inside a plot.
    EXPECT_GT(q.Conta(est0 + 3.0, kN + 5.0, 0.2, grigio), 3);
    EXPECT_GT(q.Conta(kE + 4.0, nord0 + 30.0, 0.2, grigio), 3);
    EXPECT_EQ(q.Conta(kE + 3.0, kN + 5.0, 1.0, grigio), 0);
    EXPECT_EQ(q.FuoriMappa(), 0);
}

TEST(OggettiPng, PileTargets)
{
    Quadro q;
    q.vp.Zoom_Tractor_Larg = 24.0;
    TWork w;
    w.Modalita = 6;
    w.Fase = 2;
    // The row runs north through the work point.
    TFile fila;
    fila.PT1.Est = fila.PT2.Est = kE;
    fila.PT1.Nord = kN - 50.0;
    fila.PT2.Nord = kN + 100.0;
    w.LFile.push_back(fila);
    const auto palo = [](int n, double e, double nord, const char* testo) {
        EntPPali p;
        p.Palo = n;
        p.Est = e;
        p.Nord = nord;
        p.Raggio = 0.6;
        p.Testo = testo;
        return p;
    };
    // A row north of the machine: planned, first stage done, second done,
    // and more piles beyond the map's top edge.
    w.LstPPali = {palo(1, kE, kN + 3.0, "P"), palo(2, kE, kN + 6.0, "P_OK"), palo(3, kE, kN + 9.0, "P_OK_OK")};
    for (int i = 4; i <= 12; ++i)
        w.LstPPali.push_back(palo(i, kE, kN + 3.0 * i, "P"));
    q.dati.Work = &w;
    q.dati.VKModalita = 6;
    DisegnoPiantaPali pali;
    DatiPali d;
    q.livelli.DisegnaPiantaPali = [&](DrawSurface& sf, const ContestoScena& c) {
        pali.DisegnaPiantaPali(sf, c.Work, c, d);
    };
    q.Disegna("mappa_pali.png");

    // Each pile's ring in its state colour, and not another's.
    const double anello = 0.75;
    EXPECT_GT(q.Conta(kE, kN + 3.0, anello, arancione), 10);
    EXPECT_GT(q.Conta(kE, kN + 6.0, anello, verdastro), 10);
    EXPECT_GT(q.Conta(kE, kN + 9.0, anello, bluastro), 10);
    EXPECT_EQ(q.Conta(kE, kN + 9.0, anello, arancione), 0);
    // Within 10 m the number is written at the pile (faint grey over the
    // fill, whose red stays full), not at 12 m.
    const auto numero = [](const Rgb& p) { return p.r < 235; };
    EXPECT_GT(q.Conta(kE, kN + 3.0, 0.25, numero), 2);
    EXPECT_GT(q.Conta(kE, kN + 6.0, 0.25, [](const Rgb& p) { return p.r < 200 && p.b < 200; }), 2);
    EXPECT_EQ(q.Conta(kE, kN + 12.0, 0.25, numero), 0);
    // Nothing beside the row.
    EXPECT_EQ(q.Conta(kE + 5.0, kN + 6.0, 2.0, [](const Rgb& p) { return p.r != 255 || p.g != 255 || p.b != 255; }),
              0);
    EXPECT_EQ(q.FuoriMappa(), 0);

    // Bars across the row instead of circles: the XOR of mode and switch.
    d.Draw_LineCircle = true;
    q.Disegna("mappa_pali_barre.png");
    // The bar runs across the row (east-west) through the pile, half the
    // row spacing each side; nothing along the row between the piles.
    EXPECT_GT(q.Conta(kE + 0.8, kN + 6.0, 0.15, verdastro), 2);
    EXPECT_GT(q.Conta(kE - 0.8, kN + 6.0, 0.15, verdastro), 2);
    EXPECT_EQ(q.Conta(kE, kN + 7.5, 0.5, [](const Rgb& p) { return p.r != 255 || p.g != 255 || p.b != 255; }), 0);
    EXPECT_EQ(q.FuoriMappa(), 0);
}

// The yield texts are laid from pictures of each text: the frame is the one
// the texts drawn one by one give, at every text height, for points whose
// texts alternate (a picture taken again) and repeat (the one at hand).
// Where texts overlap, blending the second over the first in one step or
// in two may round a channel apart by one.
TEST(OggettiPng, YieldTextsFromPicturesAsDrawnStraight)
{
    TWork w;
    const char* note[] = {"MappeDiResa_1_12.5_45", "MappeDiResa_1_12.5_45", "MappeDiResa_1_9.3_7.25",
                          "MappeDiResa_1_12.5_45", "Altro_1_2_3", "MappeDiResa_2_30.1_118"};
    for (int i = 0; i < 60; ++i) {
        TPunti p;
        p.Est = kE - 14.0 + 0.47 * i;
        p.Nord = kN - 9.0 + 0.31 * (i % 17);
        p.Nota = note[i % 6];
        w.LPunti.push_back(p);
    }
    for (const double larghezza : {40.0, 150.0, 400.0}) {  // texts of 10, 5 and 2 pixels
        Image32 figure[2];
        for (const bool cache : {false, true}) {
            Quadro q;
            q.vp.Zoom_Tractor_Larg = larghezza;
            q.s.UsaCacheEtichette(cache);
            q.dati.Work = &w;
            q.dati.VKModalita = 1;
            DatiNote d;
            d.MappeDiResaAttiva = true;
            q.livelli.DisegnaNotaPunti = [&](DrawSurface& sf, const ContestoScena& c) {
                DisegnaNotaPunti(sf, *c.Work, c, d);
            };
            const std::string png = std::string(cache ? "note_resa_figure_" : "note_resa_dirette_") +
                                    std::to_string(static_cast<int>(larghezza)) + ".png";
            figure[cache ? 1 : 0] = q.Disegna(png.c_str());
        }
        int diverse = 0;
        int inchiostro = 0;
        for (int y = 0; y < figure[0].height(); ++y)
            for (int x = 0; x < figure[0].width(); ++x) {
                const Rgb a = pixelDi(figure[0], x, y);
                const Rgb b = pixelDi(figure[1], x, y);
                const int d = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
                diverse += d > 1 ? 1 : 0;
                inchiostro += scuro(a) ? 1 : 0;
            }
        EXPECT_EQ(diverse, 0) << larghezza;
        EXPECT_GT(inchiostro, 5) << larghezza;
    }
}

} // namespace
