// labels: map yield
//
// The coverage drawn from its cached tiles against the coverage drawn
// straight, on the benchmark's job (fewer passes): the frames of the map
// scene (coverage, passes with their row numbers, machine, light bar) must
// agree on at least 99.5 % of the pixels, each channel within 8 levels, in
// the whole-job view, the 50 m view that follows the machine and the
// straightened view, after the job has grown point by point and the machine
// has driven on. The frames are written as PNG files (to VELKOR_TEST_OUTPUT,
// else the folder the test runs in) for a person to look at.
//
// Then what must leave the cached picture: the faces of a dropped hook
// attempt (the track cut back), of the pass being hooked (left to the
// current-pass layer), and of a job that was replaced; and a stretch of
// points rewritten (the yield map), for which only its tiles are redone.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>

#include "core/view_porta.h"
#include "display/agg_canvas.h"
#include "display/barra_led.h"
#include "display/draw_surface.h"
#include "display/image_files.h"
#include "display/scena_mappa.h"
#include "display/strisce_copertura.h"
#include "display/tessere_mappa.h"
#include "display/trattore.h"
#include "tests/display/support/lavoro_banco.h"
#include "tests/display/support/output_dir.h"

using namespace velkor;
using namespace velkor::test;

namespace {

constexpr int kW = 1280;
constexpr int kH = 800;
constexpr double kPi = 3.14159265358979323846;

enum class TipoVista { Lavoro, Trattore, Raddrizzata };

// One way of drawing the map: from the tiles and the label pictures, or
// straight. The view is kept on the tiles' grid either way, so both draw
// the same view.
struct Quadro {
    Quadro(TWork* lavoro, TipoVista tipo, bool cache)
    {
        vp.CambiaDisposizione([](TDisposizionePannelli& d) { d.Led = true; });
        vp.ImpostaDimensioniClient(kW, kH);
        vp.Zoom_Type = tipo == TipoVista::Lavoro ? ZT_Job : ZT_Tractor;
        vp.Zoom_Tractor_Larg = 25.0;
        vp.Zoom_Job_Larg = 10.0;
        vp.TipoCoord = tipo == TipoVista::Raddrizzata ? 1 : 0;
        s = std::make_unique<DrawSurface>(vp, std::make_unique<AggCanvas>());
        s->BmpXVG().resize(kW, kH);
        s->UsaCacheEtichette(cache);
        copertura.UsaTessere(cache);
        dati.Work = lavoro;
        dati.VKModalita = 1;

        TLivelliScena l = LivelliPredefiniti();
        l.DisegnaFileDettNord = [this](DrawSurface& sf, const ContestoScena& c) {
            if (c.Work != nullptr)
                copertura.DisegnaFileDettNord(sf, *c.Work, imp);
        };
        l.VistaRadriz = [this](DrawSurface& sf, const ContestoScena& c) {
            if (c.Work == nullptr)
                return;
            const TelaioRaddrizzato t{c.Vista.OrigEst(), c.Vista.OrigNord(), c.Vista.Direzione()};
            copertura.DisegnaFileDettRaddrizzate(sf, c.Work, t, imp);
            for (const TFile& f : c.Work->LFile) {
                const ViewPoint a = c.Vista.DaPiano(f.PT1.Est, f.PT1.Nord - 1000.0);
                const ViewPoint b = c.Vista.DaPiano(f.PT2.Est, f.PT2.Nord + 1000.0);
                sf.TracciaLineaFast1(a.x, a.y, b.x, b.y, 1.0, 0, f.Fatta == 1 ? 90 : 200);
            }
        };
        l.DisegnaTrattore = [this](DrawSurface& sf, const ContestoScena& c) {
            DatiTrattore d;
            d.Pos = c.Pos;
            d.G = c.DirezioneSoloTrattore;
            d.TipoCoord = c.TipoCoord;
            d.DAntAsse = 2.0;
            d.DAntLav = 2.5;
            d.FaseLavorazione = true;
            trattore.DisegnaTrattore(sf, c.Dati != nullptr ? c.Dati->Work : nullptr, d);
        };
        l.DisegnaLed = [](DrawSurface& sf, const ContestoScena&) {
            DatiBarraLed b;
            b.LavoroAperto = true;
            b.DistBarLed = 0.3;
            b.Modalita = 1;
            DisegnaLed(sf, b);
        };
        scena = std::make_unique<ScenaMappa>(vp, l);
        scena->AllineaVista(true);
    }

    void macchina(double e, double n)
    {
        TPosizioneFrame& q = dati.Pos;
        q.Pos_Direz = q.Pos_Direz2 = kPi / 2;
        q.Pos_LavEst = e;
        q.Pos_LavNord = n;
        q.Pos_GPSCentEst = e;
        q.Pos_GPSCentNord = n + 2.5;
        q.Pos_GPSLatEst = e;
        q.Pos_GPSLatNord = n + 2.5;
    }

    const Image32& frame()
    {
        s->InizioFrame();
        if (s->Attacca())
            s->VG().clearAll(0xFFFFFF);
        scena->Disegna(*s, dati);
        return s->BmpXVG();
    }

    // Frames until the tiles in view are all drawn.
    const Image32& completo()
    {
        frame();
        for (int i = 0; i < 200 && !copertura.Completo(); ++i)
            frame();
        return s->BmpXVG();
    }

    TViewPorta vp;
    std::unique_ptr<DrawSurface> s;
    TDatiScena dati;
    ImpostazioniCopertura imp;
    StrisceCopertura copertura;
    DisegnoTrattore trattore;
    std::unique_ptr<ScenaMappa> scena;
};

// Pixels on which some channel differs by more than `livelli`; they are
// marked red on `mappa` when given.
long pixelDiversi(const Image32& a, const Image32& b, int livelli = 8, Image32* mappa = nullptr)
{
    long n = 0;
    if (mappa != nullptr)
        *mappa = Image32(a.width(), a.height(), 0xFFFFFFFFu);
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const std::uint32_t p = a.pixel(x, y);
            const std::uint32_t q = b.pixel(x, y);
            for (int sh = 0; sh < 24; sh += 8)
                if (std::abs(static_cast<int>((p >> sh) & 0xFF) - static_cast<int>((q >> sh) & 0xFF)) > livelli) {
                    ++n;
                    if (mappa != nullptr)
                        mappa->setPixel(x, y, 0xFFFF0000u);
                    break;
                }
        }
    return n;
}

struct CasoVista {
    const char* nome;
    TipoVista tipo;
};

class TessereAccordo : public ::testing::TestWithParam<CasoVista> {};

TEST_P(TessereAccordo, CachedFrameAgreesWithTheFrameDrawnStraight)
{
    const CasoVista c = GetParam();
    auto w = LavoroBanco(40);
    if (c.tipo == TipoVista::Raddrizzata)
        w->SubFase = 1;  // the straightened view
    std::size_t passo = 0;
    TPunti ultimo;
    for (; passo < 100; ++passo)
        ultimo = AvanzaSullaPassata(*w, passo);

    Quadro cache(w.get(), c.tipo, true);
    cache.macchina(ultimo.Est, ultimo.Nord);
    cache.completo();
    ASSERT_TRUE(cache.copertura.Completo());
    EXPECT_GT(cache.copertura.Tessere()->UltimoDisegno().TessereMostrate, 0u);

    // The job grows by a point a frame and the machine drives on: 25 m,
    // 400 pixels in the views that follow it.
    std::size_t aggiornate = 0;
    for (int i = 0; i < 50; ++i, ++passo) {
        ultimo = AvanzaSullaPassata(*w, passo);
        cache.macchina(ultimo.Est, ultimo.Nord);
        cache.frame();
        aggiornate += cache.copertura.Tessere()->UltimoDisegno().TessereAggiornate;
    }
    // The next pass begins: the one driven goes into the tiles.
    ++w->FilaCorr;
    for (std::size_t i = 0; i < 2; ++i) {
        ultimo = AvanzaSullaPassata(*w, i);
        cache.macchina(ultimo.Est, ultimo.Nord);
        cache.frame();
        aggiornate += cache.copertura.Tessere()->UltimoDisegno().TessereAggiornate;
    }
    EXPECT_GT(aggiornate, 0u) << "the driven pass was drawn into the tiles";
    const Image32& a = cache.completo();

    Quadro diretto(w.get(), c.tipo, false);
    diretto.macchina(ultimo.Est, ultimo.Nord);
    const Image32& b = diretto.frame();
    ASSERT_EQ(cache.vp.PG_Disegno(), diretto.vp.PG_Disegno());

    const std::string base = std::string("tessere_") + c.nome;
    EXPECT_TRUE(writePng(a, outputDir() / (base + "_cache.png")));
    EXPECT_TRUE(writePng(b, outputDir() / (base + "_diretto.png")));
    Image32 differenze;
    const long diversi = pixelDiversi(a, b, 8, &differenze);
    EXPECT_TRUE(writePng(differenze, outputDir() / (base + "_differenze.png")));
    EXPECT_LE(diversi, static_cast<long>(kW) * kH * 5 / 1000) << diversi << " pixels differ";
}

INSTANTIATE_TEST_SUITE_P(Viste, TessereAccordo,
                         ::testing::Values(CasoVista{"lavoro", TipoVista::Lavoro},
                                           CasoVista{"trattore", TipoVista::Trattore},
                                           CasoVista{"raddrizzata", TipoVista::Raddrizzata}),
                         [](const auto& info) { return std::string(info.param.nome); });

// The straightened view along the heading turns at every fix: its frames
// are the frames drawn straight, never tiles of an older turn.
TEST(TessereRaddrizzata, AViewTurningAtEveryFixIsDrawnStraight)
{
    auto w = LavoroBanco(10, 200);
    w->SubFase = 1;
    TPunti ultimo;
    for (std::size_t i = 0; i < 40; ++i)
        ultimo = AvanzaSullaPassata(*w, i);
    Quadro cache(w.get(), TipoVista::Raddrizzata, true);
    Quadro diretto(w.get(), TipoVista::Raddrizzata, false);
    for (Quadro* q : {&cache, &diretto}) {
        q->dati.Draw_DirGraf = false;  // along the heading
        q->macchina(ultimo.Est, ultimo.Nord);
    }
    cache.completo();
    for (int i = 0; i < 6; ++i) {
        const double direz = kPi / 2 + 0.01 * (i + 1);
        cache.dati.Pos.Pos_Direz = diretto.dati.Pos.Pos_Direz = direz;
        const Image32& a = cache.frame();
        const Image32& b = diretto.frame();
        EXPECT_EQ(pixelDiversi(a, b, 0), 0) << "frame " << i;
    }
}

// What must leave the picture, and the frame drawn straight it must then
// equal.
enum class Cambio { TracciaTroncata, Aggancio, NuovoLavoro };

struct CasoCambio {
    const char* nome;
    Cambio cambio;
};

class TessereInvalidazione : public ::testing::TestWithParam<CasoCambio> {};

TEST_P(TessereInvalidazione, WhatWentIsGoneFromTheFrame)
{
    const CasoCambio c = GetParam();
    // Ten passes of 200 points (2.5 m apart), then 60 points of the next
    // pass driven while not hooked: their faces are coverage.
    auto w = LavoroBanco(10, 200);
    const std::size_t prima = w->LPunti.size();
    for (std::size_t i = 0; i < 60; ++i)
        AvanzaSullaPassata(*w, 200 + i);  // from 100 m to 130 m north
    Quadro cache(w.get(), TipoVista::Lavoro, true);
    // The machine stands at the start of the first pass, away from them.
    cache.macchina(kBancoE0, kBancoN0);
    cache.completo();

    // A point 3 m right of the new pass's centre, 115 m north: green now.
    const double e = kBancoE0 + kBancoPasso * w->FilaCorr + 3.0;
    const double n = kBancoN0 + 115.0;
    const TVista v = cache.vp.Vista();
    const int px = v.RXPixel(e);
    const int py = v.RYPixel(n);
    const auto verde = [](std::uint32_t p) {
        const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        return g > r + 30 && g > b + 30;
    };
    ASSERT_TRUE(verde(cache.s->BmpXVG().pixel(px, py))) << std::hex << cache.s->BmpXVG().pixel(px, py);

    std::unique_ptr<TWork> altro;
    switch (c.cambio) {
    case Cambio::TracciaTroncata:
        // The attempt is dropped: the track goes back to where it began.
        w->LPunti.Tronca(prima);
        break;
    case Cambio::Aggancio:
        // Hooked on the pass: its points belong to the current-pass layer.
        w->Agganciato = 100;
        break;
    case Cambio::NuovoLavoro:
        // Another job with the same passes and none of the new points.
        altro = LavoroBanco(10, 200);
        cache.dati.Work = altro.get();
        break;
    }
    const Image32& a = cache.completo();
    EXPECT_FALSE(verde(a.pixel(px, py))) << std::hex << a.pixel(px, py);

    Quadro diretto(cache.dati.Work, TipoVista::Lavoro, false);
    diretto.macchina(kBancoE0, kBancoN0);
    const Image32& b = diretto.frame();
    EXPECT_LE(pixelDiversi(a, b), static_cast<long>(kW) * kH * 5 / 1000);
}

INSTANTIATE_TEST_SUITE_P(Cambi, TessereInvalidazione,
                         ::testing::Values(CasoCambio{"TracciaTroncata", Cambio::TracciaTroncata},
                                           CasoCambio{"Aggancio", Cambio::Aggancio},
                                           CasoCambio{"NuovoLavoro", Cambio::NuovoLavoro}),
                         [](const auto& info) { return std::string(info.param.nome); });

// A yield stretch written into the job's points (its notes and colours, as
// the yield map writes them under one exclusive hold): one change of the
// list, from the stretch's first point; the coverage cache reads only the
// tail from there and the tiles that the stretch touched are drawn again,
// the others kept, and the frame is the frame of tiles made anew. A save
// that took the points before keeps them as they were.
TEST(TessereTrattoRiscritto, OnlyTheTailAndItsTilesAreRedone)
{
    auto w = LavoroBanco(10, 200);  // passes of 200 points, 2.5 m apart
    Quadro cache(w.get(), TipoVista::Lavoro, true);
    cache.imp.ColoriDaPunti = true;  // the yield map's colours show
    cache.copertura.Tessere()->ImpostaFetta(std::chrono::seconds(10));
    cache.macchina(kBancoE0, kBancoN0);
    cache.completo();
    ASSERT_TRUE(cache.copertura.Completo());
    const std::size_t mostrate = cache.copertura.Tessere()->UltimoDisegno().TessereMostrate;
    const auto prima = cache.copertura.UltimoDisegno();
    const std::uint64_t g0 = w->LPunti.Generazione();
    const auto salvataggio = w->LPunti.Condividi();

    // Pass 8 from 125 m north on, and the first points of pass 9 (the pass
    // still outside the tiles): red, with the stretch's note.
    constexpr std::size_t kDa = 8 * 200 + 50;
    constexpr std::size_t kA = 9 * 200 + 40;
    constexpr std::int32_t kRosso = 0x0000FF;  // BGR
    const InternedText nota("MappeDiResa_22500.00_40.00_60");
    for (std::size_t i = kDa; i < kA; ++i) {
        TPunti& p = w->LPunti.Modifica(i);
        p.Nota = nota;
        p.RunningColor = p.FinalColor = kRosso;
    }
    const auto cambio = w->LPunti.CambiatoDa(g0);
    EXPECT_EQ(cambio.Primo, kDa) << "one change, from the stretch's first point";
    for (std::size_t i = kDa; i < kA; ++i)
        ASSERT_TRUE(w->LPunti[i].Nota == nota && w->LPunti[i].FinalColor == kRosso) << i;

    std::size_t scartate = 0;
    std::size_t disegnate = 0;
    cache.frame();
    for (int i = 0; i < 50; ++i) {
        scartate += cache.copertura.Tessere()->UltimoDisegno().TessereScartate;
        disegnate += cache.copertura.Tessere()->UltimoDisegno().TessereDisegnate;
        if (cache.copertura.Completo())
            break;
        cache.frame();
    }
    ASSERT_TRUE(cache.copertura.Completo());
    EXPECT_EQ(cache.copertura.UltimoDisegno().Ricostruzioni, prima.Ricostruzioni) << "the cache did not start over";
    EXPECT_EQ(cache.copertura.UltimoDisegno().Code, prima.Code + 1);
    EXPECT_GT(scartate, 0u);
    EXPECT_EQ(disegnate, scartate) << "the tiles the stretch touched, and only those, are drawn again";
    EXPECT_LT(disegnate, mostrate);

    // Red where the stretch is, exactly the frame of tiles made anew.
    const TVista v = cache.vp.Vista();
    const std::uint32_t px =
        cache.s->BmpXVG().pixel(v.RXPixel(kBancoE0 + kBancoPasso * 8 + 3.0), v.RYPixel(kBancoN0 + 300.0));
    EXPECT_TRUE(((px >> 16) & 0xFF) > ((px >> 8) & 0xFF) + 30) << std::hex << px;
    Quadro nuovo(w.get(), TipoVista::Lavoro, true);
    nuovo.imp.ColoriDaPunti = true;
    nuovo.macchina(kBancoE0, kBancoN0);
    const Image32& b = nuovo.completo();
    ASSERT_EQ(cache.vp.PG_Disegno(), nuovo.vp.PG_Disegno());
    EXPECT_EQ(pixelDiversi(cache.s->BmpXVG(), b, 0), 0);

    // The save's points are those it took.
    ASSERT_EQ(salvataggio.N, w->LPunti.size());
    std::size_t i = 0;
    salvataggio.PerOgni([&](const TPunti& p) {
        if (i >= kDa && i < kA) {
            EXPECT_TRUE(p.Nota.view().empty()) << i;
            EXPECT_NE(p.FinalColor, kRosso) << i;
        }
        ++i;
    });
}

// Laying a tile gives the frame drawn straight: a translucent face over a
// coloured frame, once drawn on it and once drawn on a clear tile that is
// then laid over it.
TEST(CompositaPremoltiplicata, LayingATileEqualsDrawingStraight)
{
    Image32 diretto(64, 64, 0xFF3080C0u);
    Image32 frame = diretto;
    Image32 tessera(64, 64, 0);
    AggCanvas vg;
    for (Image32* img : {&diretto, &tessera}) {
        vg.attach(*img);
        vg.fillColor(0x008000, 150);
        vg.lineColor(0x000000, 255);
        vg.lineWidth(0.3);
        const double xy[] = {5.5, 3.25, 50.0, 10.0, 40.0, 60.0, 8.0, 40.0};
        vg.polygon(xy);
        vg.fillColor(0xFFFFFF, 90);
        vg.ellipse(30, 30, 20, 12);
    }
    CompositaPremoltiplicata(frame, tessera, 0, 0, {0, 0, 64, 64});
    EXPECT_EQ(pixelDiversi(frame, diretto, 2), 0);
    // The clip holds.
    Image32 fuori(64, 64, 0xFF3080C0u);
    CompositaPremoltiplicata(fuori, tessera, 0, 0, {0, 0, 10, 64});
    EXPECT_EQ(fuori.pixel(30, 30), 0xFF3080C0u);
}

// Pixel by pixel, wherever a pixel falls in a row: a transparent source
// pixel leaves the frame (whatever its colour bits), an opaque one replaces
// it, a translucent one adds the frame scaled by what it lets through,
// rounded, each channel at most 255.
TEST(CompositaPremoltiplicata, EachPixelByTheRule)
{
    const std::uint32_t sorgenti[] = {0x00000000u, 0x00FF00FFu, 0xFF102030u, 0x96406080u,
                                      0x01010101u, 0x80FFFFFFu, 0x7F000000u, 0xFEFEFEFEu};
    const std::uint32_t fondo = 0xC8F0783Cu;
    const auto atteso = [](std::uint32_t p, std::uint32_t q) {
        const std::uint32_t a = p >> 24;
        if (a == 0)
            return q;
        std::uint32_t out = 0;
        for (int sh = 0; sh < 32; sh += 8) {
            const double lascia = static_cast<double>((q >> sh) & 0xFF) * (255 - a) / 255.0;
            const auto c = std::min<long>(255, static_cast<long>((p >> sh) & 0xFF) + std::lround(lascia));
            out |= static_cast<std::uint32_t>(c) << sh;
        }
        return out;
    };
    // Rows of 21 pixels: two blocks of eight and a tail; one row wholly
    // transparent; laid at a few offsets, some cut by the clip.
    Image32 src(21, 3, 0);
    for (int x = 0; x < 21; ++x) {
        src.setPixel(x, 0, sorgenti[static_cast<std::size_t>(x) % std::size(sorgenti)]);
        src.setPixel(x, 2, sorgenti[static_cast<std::size_t>(x * 5 + 3) % std::size(sorgenti)]);
    }
    for (const int ox : {0, 3, -5, 30}) {
        SCOPED_TRACE(ox);
        Image32 frame(40, 4, fondo);
        const TRect clip{0, 0, 36, 4};
        CompositaPremoltiplicata(frame, src, ox, 1, clip);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 40; ++x) {
                const int sx = x - ox;
                const bool sopra = clip.Contains(x, y) && sx >= 0 && sx < 21 && y >= 1;
                const std::uint32_t e = sopra ? atteso(src.pixel(sx, y - 1), fondo) : fondo;
                ASSERT_EQ(frame.pixel(x, y), e) << x << "," << y;
            }
    }
}

} // namespace
