// The settings page drawn: the texts it writes (header, captions cut in
// two lines, values with their units, row numbers from the first visible
// row) and a rendering (settings_page.png in the test output folder).
// labels: settingspage

#include "display/settaggi_disegno.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "core/impostazioni.h"
#include "core/view_porta.h"
#include "display/image_files.h"
#include "display/recording_canvas.h"
#include "support/output_dir.h"

namespace velkor {
namespace {

CSettaggi pagina(int primo)
{
    Impostazioni st;
    ContestoSettaggi c;
    c.FormatiArea = {"Hectares", "Acres"};
    c.Rtk = c.Doppia = true;
    st.SensibilitaGPS.store(true);
    CSettaggi p;
    CreaRigheSettaggi(p, st, c);
    p.CreaRettangoli({0, 0, 1280, 800});
    p.FirstVisible = primo;
    return p;
}

TEST(DisegnaSettaggiGenFV, TextsOfTheVisibleRows)
{
    TViewPorta vp;
    vp.ImpostaDimensioniClient(1280, 800);
    auto canvas = std::make_unique<RecordingCanvas>();
    RecordingCanvas* rec = canvas.get();
    DrawSurface s(vp, std::move(canvas));
    s.BmpXVG().resize(1280, 800);
    s.InizioFrame();
    const CSettaggi p = pagina(1);
    DisegnaSettaggiGenFV(s, p, nullptr, 0);
    std::vector<std::string> testi;
    for (const auto& c : rec->callsOf("text"))
        testi.push_back(c.text);
    auto ha = [&](const std::string& t) { return std::find(testi.begin(), testi.end(), t) != testi.end(); };
    EXPECT_TRUE(ha("Main menu > Main settings"));
    EXPECT_FALSE(ha("1")) << "the first row is scrolled away";
    EXPECT_TRUE(ha("2"));
    EXPECT_TRUE(ha("1.00 m.")) << "a value with its unit";
    EXPECT_TRUE(ha("English"));
    // A caption wider than its box comes in two lines.
    EXPECT_FALSE(ha("Searching radius on pass hooking"));
    EXPECT_TRUE(std::any_of(testi.begin(), testi.end(), [](const std::string& t) { return t.starts_with("Searching"); }));
}

TEST(DisegnaSettaggiGenFV, RenderedPage)
{
    TViewPorta vp;
    vp.ImpostaDimensioniClient(1280, 800);
    DrawSurface s(vp);
    s.BmpXVG().resize(1280, 800, 0xFF000000u);
    s.InizioFrame();
    ASSERT_TRUE(s.Attacca());
    s.VG().clearAll(vp.Colori().ColBiancoNero);
    const CSettaggi p = pagina(0);
    DisegnaSettaggiGenFV(s, p, nullptr, 0);
    const auto file = test::outputDir() / "settings_page.png";
    ASSERT_TRUE(writePng(s.BmpXVG(), file));
    std::printf("settings page: %s\n", file.c_str());

    const Image32& img = s.BmpXVG();
    const ColoriVista& c = vp.Colori();
    auto argb = [](std::uint32_t win) {
        return 0xFF000000u | ((win & 0xFF) << 16) | (win & 0xFF00) | ((win >> 16) & 0xFF);
    };
    // The row column's background between two rows' boxes, the caption box
    // and the value box of the first row.
    const CLineaSett& r = p.Lista[0];
    EXPECT_EQ(img.pixel(r.RectDescr.Left + 2, r.RectDescr.Top + 40), argb(c.ColGialloGrigio));
    EXPECT_EQ(img.pixel(r.RectDescr.Left + 12, r.RectDescr.Top + 40), argb(c.ColMarroneNero));
    EXPECT_EQ(img.pixel(r.RectVal.Left + 10, r.RectVal.Top + 12), argb(c.ColBiancoNero));
}

} // namespace
} // namespace velkor

namespace velkor {
namespace {

// Every caption's ink stays inside its box, the two-line ones too: the
// margin round each visible row's caption box (the page's background) has
// no dark pixel.
TEST(DisegnaSettaggiGenFV, CaptionsStayInsideTheirBoxes)
{
    TViewPorta vp;
    vp.ImpostaDimensioniClient(1280, 800);
    DrawSurface s(vp);
    s.BmpXVG().resize(1280, 800, 0xFF000000u);
    s.InizioFrame();
    ASSERT_TRUE(s.Attacca());
    s.VG().clearAll(vp.Colori().ColBiancoNero);
    for (int primo = 0; primo < 30; primo += 6) {
        CSettaggi p = pagina(0);
        if (primo >= static_cast<int>(p.Lista.size()))
            break;
        p.FirstVisible = primo;
        DisegnaSettaggiGenFV(s, p, nullptr, 0);
        const Image32& img = s.BmpXVG();
        const int origY = p.Lista[static_cast<std::size_t>(primo)].RectDescr.Top -
                          p.Lista[0].RectDescr.Top;
        for (std::size_t i = static_cast<std::size_t>(primo);
             i < p.Lista.size() && i < static_cast<std::size_t>(primo + p.VisibleItems); ++i) {
            const TRect d = MoveRect(p.Lista[i].RectDescr, 0, -origY);
            if (d.Bottom > p.AreaTot.Bottom)
                break;
            int scuri = 0;
            for (int x = d.Left + p.Space + 3; x < d.Right - p.Space - 3; ++x)
                for (const int y : {d.Top, d.Top + p.Space - 2, d.Bottom - p.Space + 1, d.Bottom - 1}) {
                    const std::uint32_t px = img.pixel(x, y);
                    const int lum = (((px >> 16) & 0xFF) + ((px >> 8) & 0xFF) + (px & 0xFF)) / 3;
                    scuri += lum < 100 ? 1 : 0;
                }
            EXPECT_EQ(scuri, 0) << "row " << i + 1 << " \"" << p.Lista[i].Descr << "\" leaves its box";
        }
    }
}

} // namespace
} // namespace velkor
