#include "display/flash_text.h"

#include <gtest/gtest.h>

#include <memory>

#include "display/recording_canvas.h"

using namespace velkor;

namespace {

// A 1024 x 768 window with light bar and information column: the map is
// (0, 70, 854, 678).
struct Messaggi : ::testing::Test {
    Messaggi()
    {
        vp.ImpostaDimensioniClient(1024, 768);
        vp.CambiaDisposizione([](TDisposizionePannelli& d) { d.Led = true; });
        auto canvas = std::make_unique<RecordingCanvas>();
        rec = canvas.get();
        s = std::make_unique<DrawSurface>(vp, std::move(canvas));
        s->BmpXVG().resize(1024, 768);
        s->InizioFrame();
        (void)vp.PrendiFlash();  // the start banner
    }
    // One frame of the flash message at `ms` after 0; its text calls.
    std::vector<RecordedCall> frame(platform::Tick ms)
    {
        rec->clear();
        flash.Gestione(*s, vp, ms);
        return rec->callsOf("text");
    }

    TViewPorta vp;
    RecordingCanvas* rec = nullptr;
    std::unique_ptr<DrawSurface> s;
    TFlashText flash{0};
    TFlashText counter{1};
    TFlashIcon icon;
};

} // namespace

TEST_F(Messaggi, ZeroDurationStaysUntilReplaced)
{
    vp.FlashMsg("Hook the pass", 0, 0);
    EXPECT_EQ(frame(1000).size(), 1u);
    EXPECT_EQ(frame(1000 + 3600 * 1000).size(), 1u);
    vp.FlashMsg("Another", 0, 2);
    const auto t = frame(5000000);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].text, "Another");
    EXPECT_EQ(frame(5000000 + 2000).size(), 1u);
    EXPECT_TRUE(frame(5000000 + 2001).empty());  // more than 2 s: ended
    EXPECT_FALSE(vp.Messaggi().Flash_Active);
    EXPECT_EQ(vp.Messaggi().Flash_HTxt, -1);
}

TEST_F(Messaggi, RowsOfATopAndABottomMessage)
{
    vp.FlashMsg("one\ntwo\nthree", 0, 0);
    auto t = frame(0);
    ASSERT_EQ(t.size(), 3u);
    // Height 28 for the first message; left edge 60 + 10 right of the map's
    // left on the map page; first row twice the height below the map's top.
    EXPECT_EQ(t[0].args[0], 70.0);
    EXPECT_EQ(t[0].args[1], 70 + 2 * 28);
    EXPECT_EQ(t[1].args[1], 70 + 2 * 28 + 38);
    EXPECT_EQ(t[2].args[1], 70 + 2 * 28 + 76);
    EXPECT_EQ(t[0].state.fontName, "ARIAL");
    EXPECT_EQ(t[0].state.fontHeight, 28.0);
    EXPECT_TRUE(t[0].state.fontBold);
    EXPECT_EQ(t[0].state.fillColour, (Rgba8{255, 0, 0, 180}));
    EXPECT_EQ(t[0].state.lineColour, (Rgba8{0, 0, 0, 200}));
    EXPECT_EQ(t[0].state.lineWidth, 1.0);
    EXPECT_EQ(t[0].state.alignV, AlignV::Bottom);

    // Three lines at the bottom start 110 pixels above the map's bottom.
    vp.BottomMsg("one\n  \nthree  ", 0, 0);
    t = frame(10);
    ASSERT_EQ(t.size(), 2u);  // the blank line keeps its row
    EXPECT_EQ(t[0].args[1], 678 - 110);
    EXPECT_EQ(t[1].args[1], 678 - 110 + 2 * 38);
    EXPECT_EQ(t[1].text, "three");  // right-trimmed

    // On a full-screen page the left edge is 10.
    vp.FormVirtual = kPaginaPresentazione;
    vp.FlashMsg("page", 0, 0);
    EXPECT_EQ(frame(20).at(0).args[0], 10.0);
}

TEST_F(Messaggi, BlinkingStartsDark)
{
    vp.FlashMsg("blink", 1, 0);
    const struct {
        platform::Tick ms;
        bool lit;
    } rows[] = {{0, false},   {200, false}, {499, false}, {700, true},  {1400, true},
                {1600, false}, {2400, false}, {2600, true}, {3400, true}, {3600, false}};
    (void)frame(0);  // takes the request at 0
    for (const auto& r : rows)
        EXPECT_EQ(!frame(r.ms).empty(), r.lit) << r.ms;
}

TEST_F(Messaggi, HeightFollowsTheWindowAfterTheFirstMessage)
{
    vp.FlashMsg("first", 0, 1);
    EXPECT_EQ(frame(0).at(0).state.fontHeight, 28.0);
    EXPECT_TRUE(frame(1001).empty());  // ended: automatic height from now on
    const struct {
        int width;
        double height;
    } rows[] = {{1024, 30}, {800, 30}, {799, 25}, {700, 25}, {699, 22}, {600, 22}, {599, 20}};
    for (const auto& r : rows) {
        s->BmpXVG().resize(r.width, 600);
        vp.FlashMsg("again", 0, 0);
        EXPECT_EQ(frame(2000).at(0).state.fontHeight, r.height) << r.width;
    }
}

TEST_F(Messaggi, CounterTimeoutLeavesTheFlashMessageRunning)
{
    vp.FlashMsg("flash", 0, 0);
    vp.CounterMsg("123 m", 1);
    flash.Gestione(*s, vp, 0);
    counter.Gestione(*s, vp, 0);
    rec->clear();
    counter.Gestione(*s, vp, 500);
    auto t = rec->callsOf("text");
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].text, "123 m");
    // Tahoma bold italic 100, centred on the map.
    EXPECT_EQ(t[0].args[0], 427.0);
    EXPECT_EQ(t[0].args[1], 70 + 304.0);
    EXPECT_EQ(t[0].state.fontName, "TAHOMA");
    EXPECT_EQ(t[0].state.fontHeight, 100.0);
    EXPECT_TRUE(t[0].state.fontItalic);
    EXPECT_EQ(t[0].state.alignH, AlignH::Center);
    EXPECT_EQ(t[0].state.alignV, AlignV::Center);
    EXPECT_EQ(t[0].state.fillColour, (Rgba8{255, 165, 0, 180}));
    rec->clear();
    counter.Gestione(*s, vp, 1500);
    EXPECT_TRUE(rec->callsOf("text").empty());
    EXPECT_TRUE(vp.Messaggi().Flash_Active);
    EXPECT_EQ(frame(1500).size(), 1u);

    vp.SetCounter_HTxt(-1);
    vp.CounterMsg("x", 0);
    rec->clear();
    counter.Gestione(*s, vp, 2000);
    EXPECT_EQ(rec->callsOf("text").at(0).state.fontHeight, 150.0);
}

TEST_F(Messaggi, UnicodeLanguagesUseTheBitmapCanvas)
{
    s->ScritteAnsi = false;
    vp.FlashMsg("Привет\nмир", 0, 0);
    const auto t = frame(0);
    ASSERT_EQ(t.size(), 2u);
    const auto r = rec->callsOf("rectangle");
    ASSERT_EQ(r.size(), 2u);
    // Arial bold of size 28: a 37.3-pixel font; each line's cell starts at
    // the line's row, on the window colour.
    EXPECT_NEAR(t[0].state.fontHeight, 28 * 96.0 / 72.0, 1e-9);
    EXPECT_EQ(r[0].args[0], 70.0);
    EXPECT_EQ(r[0].args[1], 70 + 56.0);
    EXPECT_EQ(r[1].args[1], 70 + 56.0 + 38);
    EXPECT_EQ(r[0].state.fillColour, (Rgba8{0xF7, 0xEB, 0xC6, 255}));
    EXPECT_EQ(t[0].state.fillColour, (Rgba8{255, 0, 0, 255}));
}

TEST_F(Messaggi, IconAlternatesOrBlinks)
{
    // Picture i is 100 + i pixels wide, so the drawn one can be told apart.
    TImmagini pics;
    for (int i = 0; i < 4; ++i) {
        pics.Bmp_FlashIconServer.emplace_back(100 + i, 192, 0xFF000000u);
        pics.Bmp_FlashIcon.emplace_back(100 + i, 256, 0xFF000000u);
    }
    const auto shown = [&](platform::Tick ms) -> int {
        rec->clear();
        icon.Gestione(*s, vp, &pics, ms);
        const auto b = rec->callsOf("blendImage");
        if (b.empty())
            return -1;
        EXPECT_EQ(b[0].args[0], 1024 / 2 - 128);
        EXPECT_EQ(b[0].args[1], 768 / 2 - 128);
        return static_cast<int>(b[0].args[2]) - 100;
    };
    vp.FlashIcon(1, 1, 1, 1, 0);  // picture 1, alternate 1 back: picture 0
    EXPECT_EQ(shown(0), 0);       // even phase: the alternate picture
    EXPECT_EQ(shown(1000), 1);    // odd phase
    EXPECT_EQ(shown(2000), 0);
    EXPECT_EQ(shown(3000), 1);

    vp.FlashIcon(2, 3, 1, 0, 0);  // no alternate: blinks on and off
    EXPECT_EQ(shown(5000), -1);
    EXPECT_EQ(shown(6000), 3);
    EXPECT_EQ(shown(7000), -1);

    // Type 0 for 0 s hides the icon at once.
    vp.FlashIcon(0, 0, 0, 0, 0);
    EXPECT_EQ(shown(8000), -1);
    EXPECT_EQ(shown(9000), -1);
}

TEST_F(Messaggi, IconTimesOutAndStopsTheRequest)
{
    TImmagini pics;
    pics.Bmp_FlashIcon.assign(5, Image32(256, 256, 0xFF000000u));
    vp.FlashIcon(2, 4, 0, 0, 2);
    rec->clear();
    icon.Gestione(*s, vp, &pics, 100);
    EXPECT_EQ(rec->callsOf("blendImage").size(), 1u);
    icon.Gestione(*s, vp, &pics, 2101);
    EXPECT_FALSE(icon.Enabled);
    EXPECT_FALSE(vp.Messaggi().FlashIcon_Active);
    rec->clear();
    icon.Gestione(*s, vp, &pics, 3000);
    EXPECT_TRUE(rec->callsOf("blendImage").empty());
    // A sub-type past the list draws nothing.
    vp.FlashIcon(2, 9, 0, 0, 0);
    icon.Gestione(*s, vp, &pics, 4000);
    EXPECT_TRUE(rec->callsOf("blendImage").empty());
}

TEST(FaseLampeggio, RoundsHalvesToEven)
{
    EXPECT_EQ(FaseLampeggio(500, 1), 0);   // 0.5 s -> 0
    EXPECT_EQ(FaseLampeggio(1500, 1), 2);  // 1.5 s -> 2
    EXPECT_EQ(FaseLampeggio(2500, 1), 2);
    EXPECT_EQ(FaseLampeggio(1000, 2), 0);  // 1 / 2 = 0.5 -> 0
    EXPECT_EQ(FaseLampeggio(3000, 2), 2);  // 1.5 -> 2
    EXPECT_EQ(FaseLampeggio(6000, 4), 2);  // 1.5 -> 2
}
