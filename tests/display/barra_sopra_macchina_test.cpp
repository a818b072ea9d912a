// labels: wiring
//
// The question bar stays readable over the machine: on the map page the
// frame draws the map scene (with the machine symbol) first and the
// question bar after it, so where the machine lies under an answer box the
// box's colour covers it at the box's opacity and the caption is drawn whole
// on top. Checked on frames rendered by the drawing loop with the real
// machine drawing, the machine placed where the bar of the straight AB
// mode's first question lies (the lower half of the map).

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/bottoni.h"
#include "display/draw_thread.h"
#include "display/image_files.h"
#include "display/trattore.h"
#include "support/output_dir.h"

using namespace velkor;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kR = 0.02;  // metres per pixel
constexpr std::uint32_t kArgentoWin = 0xC0C0C0;
constexpr std::uint32_t kBiancoWin = 0xFFFFFF;
constexpr int kTrasparenza = 180;  // the answer boxes' default opacity

// A 1024 x 768 window: the map is (0, 0, 854, 678) and the bar of a question
// spans y 380 .. 542 of it. The vehicle centre (1000, 2000) is drawn at
// pixel (240, 470), heading north: the rear body, the cab and the bonnet
// lie under the first answer.
struct BarraSopraMacchina : ::testing::Test {
    BarraSopraMacchina()
    {
        vp.ImpostaDimensioniClient(1024, 768);
        TParamGraf pg;
        pg.Rapporto = kR;
        pg.MinX = 1000 - 240 * kR;
        pg.MaxY = 2000 + 470 * kR;
        pg.MaxX = pg.MinX + 854 * kR;
        pg.MinY = pg.MaxY - 678 * kR;
        vp.ImpostaPG_Disegno(pg);
        bar.SetSuonoClick({});

        t.DAntAsse = 2.0;
        t.DAntLav = 1.5;
        t.G = kPi / 2;
        t.Pos.Pos_Direz = t.Pos.Pos_Direz2 = kPi / 2;
        t.Pos.Pos_GPSCentEst = t.Pos.Pos_GPSLatEst = 1000;
        t.Pos.Pos_GPSCentNord = t.Pos.Pos_GPSLatNord = 2000;
        t.Pos.Pos_LavEst = 1000;
        t.Pos.Pos_LavNord = 2000 - t.DAntLav;
        t.FaseLavorazione = true;
    }

    // One frame of the map page through the drawing loop; with `macchina`
    // the map scene draws the machine.
    Image32 frame(bool macchina)
    {
        TDrawDeps d;
        d.ViewPorta = &vp;
        d.GraphButton = &bar;
        d.Lock = &lock;
        d.AppStatus = &app;
        d.Host = &host;
        d.Presenter = &presenter;
        d.Clock = &clock;
        d.MinimoMsFrame = 0;
        if (macchina)
            d.Livelli.Disegna = [this](TDraw& s) { trattore.DisegnaTrattore(s, nullptr, t); };
        TDraw draw(std::move(d));
        std::stop_source stop;
        EXPECT_TRUE(draw.Passo(stop.get_token()));
        return presenter.Copia();
    }

    TViewPorta vp;
    TVkMainButtons bar{vp};
    JobLock lock;
    std::atomic<int> app{1};
    FramePresenter presenter;
    HostSenzaFinestra host{presenter, 1024, 768};
    platform::FakeClock clock{1000};
    DisegnoTrattore trattore;
    DatiTrattore t;
};

int canale(std::uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }

// Box colour `sopra` (0x00BBGGRR) at `alfa` over the pixel `sotto`
// (0xAARRGGBB), channel by channel.
bool coperto(std::uint32_t risultato, std::uint32_t sopra, std::uint32_t sotto, int alfa)
{
    const int s[3] = {static_cast<int>(sopra & 0xFF), static_cast<int>((sopra >> 8) & 0xFF),
                      static_cast<int>((sopra >> 16) & 0xFF)};  // R, G, B
    const int shift[3] = {16, 8, 0};
    for (int i = 0; i < 3; ++i) {
        const double atteso = (s[i] * alfa + canale(sotto, shift[i]) * (255 - alfa)) / 255.0;
        if (std::abs(canale(risultato, shift[i]) - atteso) > 4.0)
            return false;
    }
    return true;
}

TEST_F(BarraSopraMacchina, AnswerBoxesAndCaptionsAreDrawnOverTheMachine)
{
    const Image32 soloMacchina = frame(true);
    bar.SetDomanda("STRAIGHTAB_AB_START", "");
    bar.Add("Point A", -1, 50, 11, kBtnNormale, kArgentoWin, kBiancoWin);
    bar.Add("Point B", -1, 50, 12, kBtnNormale, 0x00C000, kBiancoWin);
    const Image32 soloBarra = frame(false);
    const Image32 entrambi = frame(true);
    ASSERT_EQ(entrambi.width(), 1024);
    const auto file = velkor::test::outputDir() / "question_bar_over_machine.png";
    ASSERT_TRUE(writePng(entrambi, file));
    std::printf("question bar over the machine: %s\n", file.c_str());

    // Inside the first answer box, away from its rounded corners and outline.
    const TRect box = bar.Copia().Btns[0].Area;
    const std::uint32_t sfondo = soloBarra.pixel(box.Left - 30, box.Top + 40);
    ASSERT_EQ(soloMacchina.pixel(box.Left - 30, box.Top + 40), sfondo);
    int sottoMacchina = 0;
    int scoperti = 0;
    int didascalia = 0;
    int didascaliaCoperta = 0;
    for (int y = box.Top + 12; y < box.Bottom - 12; ++y)
        for (int x = box.Left + 30; x < box.Right - 30; ++x) {
            if (soloBarra.pixel(x, y) == 0xFFFFFFFFu) {
                // A caption pixel: the same whether the machine is under it.
                ++didascalia;
                if (entrambi.pixel(x, y) != 0xFFFFFFFFu)
                    ++didascaliaCoperta;
                continue;
            }
            if (!coperto(soloBarra.pixel(x, y), kArgentoWin, sfondo, kTrasparenza))
                continue;  // the caption's outline and smoothed edge
            const std::uint32_t sotto = soloMacchina.pixel(x, y);
            if (sotto == sfondo)
                continue;
            ++sottoMacchina;
            if (!coperto(entrambi.pixel(x, y), kArgentoWin, sotto, kTrasparenza))
                ++scoperti;
        }
    EXPECT_GT(sottoMacchina, 2000) << "the machine does not lie under the first answer";
    EXPECT_EQ(scoperti, 0) << "machine pixels not covered by the answer box";
    EXPECT_GT(didascalia, 100) << "no caption drawn";
    EXPECT_EQ(didascaliaCoperta, 0) << "caption pixels hidden by the machine";
}

} // namespace
