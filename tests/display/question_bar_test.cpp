#include "display/barra_domande.h"

#include <gtest/gtest.h>

#include <memory>

#include "display/agg_canvas.h"
#include "display/image_files.h"
#include "display/recording_canvas.h"
#include "support/output_dir.h"

using namespace velkor;

namespace {

constexpr std::uint32_t kGiallo = 0x00FFFF;  // 255, 255, 0
constexpr std::uint32_t kVerde = 0x00C000;
constexpr std::uint32_t kRosso = 0x0000FF;

// 1024 x 768 with the light bar and the information column: the map is
// (0, 70, 854, 678).
struct Barra : ::testing::Test {
    Barra()
    {
        vp.ImpostaDimensioniClient(1024, 768);
        vp.CambiaDisposizione([](TDisposizionePannelli& d) { d.Led = true; });
        bar.SetSuonoClick({});
        auto canvas = std::make_unique<RecordingCanvas>();
        rec = canvas.get();
        s = std::make_unique<DrawSurface>(vp, std::move(canvas));
        s->BmpXVG().resize(1024, 768);
        s->InizioFrame();
    }
    TViewPorta vp;
    TVkMainButtons bar{vp};
    RecordingCanvas* rec = nullptr;
    std::unique_ptr<DrawSurface> s;
};

} // namespace

TEST_F(Barra, TextIsDrawnAtTheLargestHeightThatFits)
{
    // The recording canvas makes every character half the font height wide.
    const struct {
        const char* text;
        int W;
        std::optional<double> height;
    } rows[] = {
        {"Yes", 100, 50.0},                // 75 <= 100 at once
        {"Close the job", 200, 30.0},      // 325, 292.5, 260, 227.5, 195
        {"Close the job", 195, 30.0},      // exactly fitting counts
        {"Close the job", 70, 10.0},       // 97.5 at 15, 65 at 10: the last height tried
        {"A very long caption that never fits", 150, std::nullopt},
    };
    for (const auto& r : rows) {
        rec->clear();
        TestoBt(*s, kGiallo, 0, 0xC0C0C0, 100, 200, r.W, 80, r.text, 0);
        const auto t = rec->callsOf("text");
        if (!r.height) {
            EXPECT_TRUE(t.empty()) << r.text;
            EXPECT_EQ(rec->callsOf("font").back().args[0], 10.0) << "tried down to 10";
            continue;
        }
        ASSERT_EQ(t.size(), 1u) << r.text;
        EXPECT_EQ(t[0].state.fontHeight, *r.height) << r.text;
        EXPECT_EQ(t[0].args[0], 100 + r.W / 2.0);
        EXPECT_EQ(t[0].args[1], 240.0);
        EXPECT_EQ(t[0].state.alignH, AlignH::Center);
        EXPECT_EQ(t[0].state.alignV, AlignV::Center);
        EXPECT_EQ(t[0].state.fillColour, (Rgba8{255, 255, 0, 255}));
        EXPECT_EQ(t[0].state.lineWidth, 1.0);
        EXPECT_EQ(t[0].state.fontName, "TAHOMA");
        EXPECT_TRUE(t[0].state.fontBold);
    }
    rec->clear();
    TestoBt(*s, 0, 0, 0, 0, 0, 100, 100, "", 0);
    EXPECT_TRUE(rec->calls().empty());
}

TEST_F(Barra, FittingMeasuresEachTextAndHeightOnce)
{
    // The fit is worked out from remembered widths after the first frame:
    // only the chosen height is set on the canvas, and the result is the
    // same. The recording canvas writes down every font choice.
    const auto fontsAndHeight = [&](int W, const char* text) {
        rec->clear();
        TestoBt(*s, kGiallo, 0, 0xC0C0C0, 100, 200, W, 80, text, 0);
        const auto t = rec->callsOf("text");
        return std::pair{rec->callsOf("font").size(), t.empty() ? 0.0 : t[0].state.fontHeight};
    };
    EXPECT_EQ(fontsAndHeight(200, "Close the job"), (std::pair<std::size_t, double>{6, 30.0}));  // 50 .. 30, then drawn
    EXPECT_EQ(fontsAndHeight(200, "Close the job"), (std::pair<std::size_t, double>{1, 30.0}));
    // Another box for the same text reuses the heights measured so far ...
    EXPECT_EQ(fontsAndHeight(250, "Close the job"), (std::pair<std::size_t, double>{1, 35.0}));
    // ... and goes on measuring below them where it must.
    EXPECT_EQ(fontsAndHeight(150, "Close the job"), (std::pair<std::size_t, double>{3, 20.0}));  // 25, 20, drawn
    // Another text is another entry, even at a height already measured.
    EXPECT_EQ(fontsAndHeight(200, "Close the jobs"), (std::pair<std::size_t, double>{7, 25.0}));
    EXPECT_EQ(fontsAndHeight(150, "Never fits at all, not even at ten"), (std::pair<std::size_t, double>{9, 0.0}));
    EXPECT_EQ(fontsAndHeight(150, "Never fits at all, not even at ten"), (std::pair<std::size_t, double>{0, 0.0}));

    // The bitmap-canvas path uses the same table: the second time only the
    // writing itself chooses the font.
    s->ScritteAnsi = false;
    rec->clear();
    TestoBt(*s, kGiallo, 0, 0xC0C0C0, 100, 200, 190, 80, "Open the job", 0);
    const auto first = rec->callsOf("text");
    const std::size_t fontsFirst = rec->callsOf("font").size();
    rec->clear();
    TestoBt(*s, kGiallo, 0, 0xC0C0C0, 100, 200, 190, 80, "Open the job", 0);
    const auto again = rec->callsOf("text");
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].args, first[0].args);
    EXPECT_EQ(again[0].state.fontHeight, first[0].state.fontHeight);
    EXPECT_LT(rec->callsOf("font").size(), fontsFirst);
}

TEST_F(Barra, PictureCodesDrawTheirPictureOrNothing)
{
    ASSERT_TRUE(s->Attacca());
    rec->clear();
    TestoBt(*s, 0, 0, 0, 100, 100, 200, 100, "IMG_FOLDER", 0);
    const auto l = rec->callsOf("line");
    ASSERT_EQ(l.size(), 7u);
    EXPECT_EQ(l[0].args, (std::vector<double>{150, 190, 170, 130}));
    EXPECT_EQ(l[0].state.lineWidth, 4.0);
    rec->clear();
    TestoBt(*s, 0, 0, 0, 100, 100, 200, 100, "IMG_SOMETHING", 0);
    EXPECT_TRUE(rec->calls().empty());
}

TEST_F(Barra, BitmapCanvasPathShrinksToTenAndWritesTopLeft)
{
    s->ScritteAnsi = false;
    TestoBt(*s, kGiallo, 0, 0xC0C0C0, 100, 200, 200, 80, "Close the job", 0);
    // Size 20 is the first that fits: 26.7-pixel font, 173 pixels wide.
    const auto t = rec->callsOf("text");
    ASSERT_EQ(t.size(), 1u);
    const double px = 20 * 96.0 / 72.0;
    EXPECT_NEAR(t[0].state.fontHeight, px, 1e-9);
    const auto bg = rec->callsOf("rectangle").back();
    EXPECT_EQ(bg.args[0], std::nearbyint(200 - 13 * 0.5 * px / 2));
    EXPECT_EQ(bg.state.fillColour, (Rgba8{0xC0, 0xC0, 0xC0, 255}));
}

TEST_F(Barra, HiddenAnswersAndNoTitleDrawNothing)
{
    bar.SetDomanda("NULL_COMMAND", "");
    bar.Add("", -1, 50, -1, kBtnNascosto, 0xFFFFFF, 0);
    bar.Add("", -1, 50, -1, kBtnNascosto, 0xFFFFFF, 0);
    VKMostraButton(*s, bar.Copia());
    EXPECT_TRUE(rec->callsOf("roundedRect").empty());
    EXPECT_TRUE(rec->callsOf("text").empty());
    bar.Clear();
    rec->clear();
    VKMostraButton(*s, bar.Copia());
    EXPECT_TRUE(rec->calls().empty());
}

TEST_F(Barra, TitleBoxAndAnswerBoxes)
{
    bar.SetDomanda("CLOSEWORK_ASK", "Close the job?");
    bar.Add("Yes", -1, 40, 402, kBtnNormale, kVerde, 0xFFFFFF);
    bar.Add("Maybe", -1, 20, -1, kBtnDisabilitato, kGiallo, 0);
    bar.Add("No", -1, 40, 403, kBtnAttivo, kRosso, 0xFFFFFF);
    const TBarraDomanda d = bar.Copia();
    VKMostraButton(*s, d);
    const auto boxes = rec->callsOf("roundedRect");
    ASSERT_EQ(boxes.size(), 4u);
    const int T = d.Btns[0].Area.Top;
    EXPECT_EQ(boxes[0].args, (std::vector<double>{75, T - 120.0, 854 - 75, T - 30.0, 10, 10}));
    EXPECT_EQ(boxes[0].state.fillColour, (Rgba8{192, 192, 192, 180}));
    EXPECT_EQ(boxes[0].state.lineColour, (Rgba8{0, 0, 0, 250}));
    EXPECT_EQ(boxes[0].state.lineWidth, 2.0);
    EXPECT_EQ(boxes[1].args[0], d.Btns[0].Area.Left + 15);  // half the 30-pixel distance
    EXPECT_EQ(boxes[1].args[2], d.Btns[0].Area.Right - 15);
    EXPECT_EQ(boxes[1].state.fillColour, (Rgba8{0, 0xC0, 0, 180}));
    // The disabled answer: grey on silver whatever its own colours.
    EXPECT_EQ(boxes[2].state.fillColour, (Rgba8{192, 192, 192, 180}));
    const auto texts = rec->callsOf("text");
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0].text, "Close the job?");
    EXPECT_EQ(texts[2].text, "Maybe");
    EXPECT_EQ(texts[2].state.fillColour, (Rgba8{128, 128, 128, 255}));
    EXPECT_EQ(texts[3].state.fillColour, (Rgba8{255, 255, 255, 255}));
}

TEST_F(Barra, RenderedBarLooksLikeTheQuestion)
{
    TViewPorta view;
    view.ImpostaDimensioniClient(1024, 768);
    view.CambiaDisposizione([](TDisposizionePannelli& d) { d.Led = true; });
    TVkMainButtons question(view);
    question.SetDomanda("STRAIGHTAB_AB_START", "Set point A");
    question.Add("Point A", -1, 35, 11, kBtnAttivo, kVerde, 0xFFFFFF);
    question.Add("Point B", -1, 30, 12, kBtnDisabilitato, kVerde, 0xFFFFFF);
    question.Add("Line", -1, 35, 13, kBtnNormale, 0xFF8000, 0xFFFFFF);
    DrawSurface agg(view);
    agg.BmpXVG().resize(1024, 768, 0xFF000000u);
    agg.InizioFrame();
    ASSERT_TRUE(agg.Attacca());
    agg.VG().clearAll(view.Colori().ColWindowNero);
    const TBarraDomanda d = question.Copia();
    VKMostraButton(agg, d);
    const auto file = test::outputDir() / "question_bar.png";
    ASSERT_TRUE(writePng(agg.BmpXVG(), file));
    std::printf("question bar: %s\n", file.c_str());

    const Image32& img = agg.BmpXVG();
    const auto at = [&](const TRect& r, int dx, int dy) { return img.pixel(r.Left + dx, r.Top + dy); };
    // Green at 180 over the window colour, near the top-left of the first
    // answer (left of its caption).
    const std::uint32_t green = at(d.Btns[0].Area, 25, 6);
    EXPECT_GT((green >> 8) & 0xFF, 140u);
    EXPECT_LT((green >> 16) & 0xFF, 90u);
    // The disabled answer is silver-grey, not green.
    const std::uint32_t grey = at(d.Btns[1].Area, 25, 6);
    EXPECT_NEAR(static_cast<int>((grey >> 8) & 0xFF), static_cast<int>((grey >> 16) & 0xFF), 20);
    // Between two answers the window colour shows through.
    EXPECT_EQ(img.pixel(d.Btns[1].Area.Left, d.Btns[1].Area.Top + 40), 0xFFF7EBC6u);
    // Captions are drawn: the middle of each enabled answer holds text pixels
    // (white) somewhere.
    for (int i : {0, 2}) {
        const TRect& r = d.Btns[static_cast<std::size_t>(i)].Area;
        int white = 0;
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x)
                white += img.pixel(x, y) == 0xFFFFFFFFu ? 1 : 0;
        EXPECT_GT(white, 100) << i;
    }
    // The title box stands above the answers.
    EXPECT_NE(img.pixel(100, d.Btns[0].Area.Top - 100), 0xFFF7EBC6u);
}
