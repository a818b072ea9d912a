#include "display/presentazione.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "display/draw_thread.h"
#include "display/image_files.h"
#include "display/recording_canvas.h"
#include "support/output_dir.h"

using namespace velkor;
namespace fs = std::filesystem;

namespace {

const fs::path kData = fs::path(VELKOR_SOURCE_DIR) / "data";
constexpr const char* kAvviso = "This program is protected by copyright law; unauthorised copying is prohibited.";

} // namespace

TEST(PaginaPresentazione, RenderedStartPage)
{
    TViewPorta vp;
    vp.ImpostaDimensioniClient(1280, 800);  // map (0, 0, 1110, 710)
    vp.FormVirtual = kPaginaPresentazione;
    (void)vp.PrendiFlash();  // keep the banner out of this picture
    TVkMainButtons bar(vp);
    FramePresenter presenter;
    HostSenzaFinestra host(presenter, 1280, 800);
    platform::FakeClock clock(5000);
    TCandidatiPresentazione c;
    c.Lettera = 'B';
    const auto picture = ScegliPresentazione(kData / "Pictures", c);
    ASSERT_TRUE(picture);

    TDrawDeps deps;
    deps.ViewPorta = &vp;
    deps.GraphButton = &bar;
    deps.Host = &host;
    deps.Presenter = &presenter;
    deps.Clock = &clock;
    deps.Immagini = CreaTutteBmp(kData / "Images", picture);
    deps.TitoloFinP = [] { return std::string("Velkor B 10.00 (209)"); };
    deps.TestoAvviso = [] { return std::string(kAvviso); };
    deps.MinimoMsFrame = 0;
    TDraw draw(std::move(deps));
    std::stop_source stop;
    ASSERT_TRUE(draw.Passo(stop.get_token()));
    EXPECT_EQ(presenter.UltimoMostrato(), 1u);

    const Image32 frame = presenter.Copia();
    const auto file = test::outputDir() / "start_page.png";
    ASSERT_TRUE(writePng(frame, file));
    std::printf("start page: %s\n", file.c_str());

    // The 640 x 360 start picture centred in the page (0, 0, 1110, 710).
    const Image32& start = *draw.Deps().Immagini->Bmp_Presentazione;
    const int left = (1110 - 640) / 2;
    const int top = (710 - 360) / 2;
    for (auto [x, y] : {std::pair{10, 10}, {600, 20}, {30, 340}})
        EXPECT_EQ(frame.pixel(left + x, top + y), start.pixel(x, y)) << x << "," << y;
    const std::uint32_t window = argbFromWin(vp.Colori().ColWindowNero, 255);
    EXPECT_EQ(frame.pixel(left - 5, 300), window);
    EXPECT_EQ(frame.pixel(1200, 300), window);  // the information column, cleared
    // The green title in the middle of the page.
    int green = 0;
    for (int y = 340; y < 370; ++y)
        for (int x = 450; x < 660; ++x) {
            const std::uint32_t p = frame.pixel(x, y);
            green += ((p >> 8) & 0xFF) > 200 && ((p >> 16) & 0xFF) < 120 ? 1 : 0;
        }
    EXPECT_GT(green, 200);
    // The notice along the bottom of the map.
    int ink = 0;
    for (int y = 695; y < 710; ++y)
        for (int x = 0; x < 400; ++x)
            ink += frame.pixel(x, y) != window ? 1 : 0;
    EXPECT_GT(ink, 100);
}

TEST(PaginaPresentazione, NoticeScrollsOnePixelPerStepAndStartsOver)
{
    TViewPorta vp;
    vp.ImpostaDimensioniClient(1024, 768);
    auto canvas = std::make_unique<RecordingCanvas>();
    RecordingCanvas* rec = canvas.get();
    DrawSurface s(vp, std::move(canvas));
    s.BmpXVG().resize(1024, 768);
    s.InizioFrame();
    TAvvisoScorrevole avviso{"abcd", 0, 1000};  // 4 characters of 6.7 pixels: 26.7 wide
    DisegnaPresentazione(s, nullptr, "Title", avviso, 1020);  // 20 ms: no step
    EXPECT_EQ(avviso.Posizione, 0);
    DisegnaPresentazione(s, nullptr, "Title", avviso, 1031);
    EXPECT_EQ(avviso.Posizione, 1);
    EXPECT_EQ(avviso.UltimoPasso, 1031u);
    DisegnaPresentazione(s, nullptr, "Title", avviso, 2000);  // a long pause is still one pixel
    EXPECT_EQ(avviso.Posizione, 2);
    // It starts over on the step that takes it past its 26.7-pixel width.
    int largest = avviso.Posizione;
    int steps = 0;
    for (platform::Tick t = 2040; avviso.Posizione != 0 && steps < 1000; t += 40, ++steps) {
        DisegnaPresentazione(s, nullptr, "Title", avviso, t);
        largest = std::max(largest, avviso.Posizione);
    }
    ASSERT_EQ(avviso.Posizione, 0);
    EXPECT_EQ(largest, 26);
    EXPECT_EQ(steps, 25);  // 3 .. 26, then back to 0
    rec->clear();
    DisegnaPresentazione(s, nullptr, "Title", avviso, 100000);
    const auto texts = rec->callsOf("text");
    ASSERT_EQ(texts.size(), 2u);
    // Without a picture: the title and the notice (twice, six blanks apart),
    // its top 15 pixels above the map's bottom.
    EXPECT_TRUE(rec->callsOf("blendImage").empty());
    EXPECT_EQ(texts[0].text, "Title");
    EXPECT_EQ(texts[0].args[0], 427.0);
    EXPECT_EQ(texts[0].args[1], 339.0);
    EXPECT_EQ(texts[0].state.fontName, "TAHOMA");
    EXPECT_EQ(texts[0].state.fontHeight, 28.0);
    EXPECT_TRUE(texts[0].state.fontBold && texts[0].state.fontItalic);
    EXPECT_EQ(texts[0].state.fillColour, (Rgba8{0, 255, 0, 200}));
    EXPECT_EQ(texts[0].state.clip, (TRect{0, 0, 854, 678}));
    EXPECT_EQ(texts[1].text, "abcd      abcd");
    EXPECT_EQ(texts[1].args[0], -1.0);  // restarted at 0, then moved one pixel
    const auto bg = rec->callsOf("rectangle").back();
    EXPECT_EQ(bg.args[1], 678 - 15.0);
}
