// labels: settingspage
//
// Uyghur and Chinese captions: the script found, the glyph run against the
// one HarfBuzz gives for the same font (Uyghur right to left, in joined
// forms), and both drawn by the canvas into uyghur_chinese.png (test output
// folder) for a look: ink where the runs are, as wide as measured. Latin
// text keeps the canvas's own engine.

#include "display/testo_sagomato.h"

#include <gtest/gtest.h>
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/utf8_chars.h"
#include "display/agg_canvas.h"
#include "display/image32.h"
#include "display/image_files.h"
#include "support/output_dir.h"

namespace velkor {
namespace {

const std::string kUiguro = "\u0626\u06C7\u064A\u063A\u06C7\u0631\u0686\u06D5"; // "Uyghurche"
const std::string kCinese = "\u4E2D\u6587\u8BBE\u7F6E";                         // "Chinese settings"

// The run HarfBuzz gives on its own for the text and font.
std::vector<unsigned> runDiHarfBuzz(const std::string& testo, const std::string& font, double altezza,
                                    std::vector<unsigned>* nominali = nullptr)
{
    FT_Library lib = nullptr;
    FT_Init_FreeType(&lib);
    FT_Face face = nullptr;
    FT_New_Face(lib, font.c_str(), 0, &face);
    FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(altezza * 64), 72, 72);
    hb_font_t* f = hb_ft_font_create_referenced(face);
    hb_buffer_t* b = hb_buffer_create();
    hb_buffer_add_utf8(b, testo.data(), static_cast<int>(testo.size()), 0, static_cast<int>(testo.size()));
    hb_buffer_guess_segment_properties(b);
    hb_shape(f, b, nullptr, 0);
    unsigned n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(b, &n);
    std::vector<unsigned> run;
    for (unsigned i = 0; i < n; ++i)
        run.push_back(info[i].codepoint);
    if (nominali != nullptr) {
        // The isolated glyphs of the characters, in text order.
        std::size_t at = 0;
        while (at < testo.size()) {
            const std::size_t k = utf8::charSize(testo, at);
            nominali->push_back(FT_Get_Char_Index(face, (*utf8::decode(testo.substr(at, k)))[0]));
            at += k;
        }
    }
    hb_buffer_destroy(b);
    hb_font_destroy(f);
    FT_Done_FreeType(lib);
    return run;
}

TEST(TestoSagomato, ScriptsAndRuns)
{
    EXPECT_EQ(ScritturaDi(U"Led Bar"), Scrittura::Latina);
    EXPECT_EQ(ScritturaDi(U"\u0626\u06C7"), Scrittura::Araba);
    EXPECT_EQ(ScritturaDi(U"GPS \u4E2D"), Scrittura::Cjk);

    const std::string araba = FontPerScrittura(Scrittura::Araba, false);
    const std::string cjk = FontPerScrittura(Scrittura::Cjk, false);
    ASSERT_FALSE(araba.empty()) << "fonts-noto-core is not installed";
    ASSERT_FALSE(cjk.empty()) << "fonts-wqy-microhei is not installed";

    Sagomatore sag;
    TestoSagomato t;
    ASSERT_TRUE(sag.Sagoma(kUiguro, araba, 40, t));
    std::vector<unsigned> nominali;
    const std::vector<unsigned> atteso = runDiHarfBuzz(kUiguro, araba, 40, &nominali);
    std::vector<unsigned> run;
    for (const GlifoSagomato& g : t.glifi)
        run.push_back(g.indice);
    EXPECT_EQ(run, atteso);
    EXPECT_TRUE(t.destraSinistra);
    // Right to left: the leftmost glyph is the text's last letter.
    ASSERT_GE(t.glifi.size(), 2u);
    EXPECT_GT(t.glifi.front().cluster, t.glifi.back().cluster);
    // Joined forms: letters in the middle of the word are not their
    // isolated glyphs.
    int uniti = 0;
    for (const GlifoSagomato& g : t.glifi)
        uniti += std::find(nominali.begin(), nominali.end(), g.indice) == nominali.end() ? 1 : 0;
    EXPECT_GE(uniti, 3);
    EXPECT_GT(t.larghezza, 40.0);

    ASSERT_TRUE(sag.Sagoma(kCinese, cjk, 40, t));
    EXPECT_FALSE(t.destraSinistra);
    ASSERT_EQ(t.glifi.size(), 4u);
    for (const GlifoSagomato& g : t.glifi)
        EXPECT_NE(g.indice, 0u) << "a missing glyph";
    EXPECT_NEAR(t.larghezza, 160.0, 8.0) << "four full-width ideographs";

    // A file that is no font is refused each time it is asked for; a font
    // asked for after it still shapes. The lookup of a script's font gives
    // the same file every time.
    const std::string nonFont = (test::outputDir() / "not_a_font.ttf").string();
    {
        std::FILE* f = std::fopen(nonFont.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("not a font", f);
        std::fclose(f);
    }
    EXPECT_FALSE(sag.Sagoma(kCinese, nonFont, 40, t));
    EXPECT_FALSE(sag.Sagoma(kCinese, nonFont, 40, t));
    EXPECT_TRUE(t.glifi.empty());
    ASSERT_TRUE(sag.Sagoma(kCinese, cjk, 40, t));
    EXPECT_EQ(t.glifi.size(), 4u);
    EXPECT_EQ(FontPerScrittura(Scrittura::Cjk, false), cjk);
    EXPECT_EQ(FontPerScrittura(Scrittura::Latina, true), "");
}

TEST(TestoSagomato, DrawnByTheCanvas)
{
    Image32 img;
    img.resize(640, 200, 0xFFFFFFFFu);
    AggCanvas vg;
    vg.attach(img);
    ASSERT_TRUE(vg.font("ARIAL", 40, false, false, 0.0));
    vg.noLine();
    vg.fillColor(0x000000, 255);
    vg.textAlignment(AlignH::Left, AlignV::Bottom);
    const double wU = vg.textWidth(kUiguro);
    const double wC = vg.textWidth(kCinese);
    vg.text(20, 70, kUiguro);
    vg.text(20, 160, kCinese);
    const auto file = test::outputDir() / "uyghur_chinese.png";
    ASSERT_TRUE(writePng(img, file));
    std::printf("Uyghur and Chinese captions: %s\n", file.c_str());

    // Ink inside each run's measured width and none beyond it.
    auto inchiostro = [&](int x0, int x1, int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += (img.pixel(x, y) & 0xFFu) < 0x80u ? 1 : 0;
        return n;
    };
    EXPECT_GT(inchiostro(20, 20 + static_cast<int>(wU), 20, 90), 300);
    EXPECT_EQ(inchiostro(30 + static_cast<int>(wU), 640, 20, 90), 0);
    EXPECT_GT(inchiostro(20, 20 + static_cast<int>(wC), 110, 175), 300);
    EXPECT_EQ(inchiostro(30 + static_cast<int>(wC), 640, 110, 175), 0);
}

} // namespace
} // namespace velkor
