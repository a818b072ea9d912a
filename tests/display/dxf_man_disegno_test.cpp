// The DXF manager page drawn: the tracing form with two groups, the files
// of the selected group coloured by type, the counter, and the plain form
// as a picture (dxf_manager.png in the test output folder) with the
// chosen row in light blue.

#include "display/dxf_man_disegno.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "core/view_porta.h"
#include "display/canvas.h"
#include "display/draw_surface.h"
#include "display/image_files.h"
#include "display/recording_canvas.h"
#include "support/output_dir.h"

namespace velkor {
namespace {

TEST(ColoreRigaDxf2, TypeColoursOnlyForTheSelectedGroup)
{
    TViewPorta vp;
    const ColoriVista& c = vp.Colori();
    struct Caso {
        const char* nome;
        const char* gruppo;
        std::uint32_t atteso;
    };
    for (const Caso& k : {Caso{"PLOT1_03_A_X", "PLOT1", c.ColMarroneGiallo},
                          Caso{"PLOT1_03_B_X", "PLOT1", c.ColNeroBianco},
                          Caso{"PLOT2_01_C_Y", "PLOT1", c.ColArgentoGrigio},
                          Caso{"PLOT2_01_C_Y", "PLOT2", c.ColMarroneGiallo},
                          Caso{"PLOT10_01_A_Y", "PLOT1", c.ColArgentoGrigio},
                          Caso{"PLOT1_03_A_X", "", c.ColArgentoGrigio}})
        EXPECT_EQ(ColoreRigaDxf2(k.nome, k.gruppo, c), k.atteso) << k.nome << " in " << k.gruppo;
}

TEST(DisegnaDxfManFV, TracingFormDrawsBothLists)
{
    TViewPorta vp;
    vp.ImpostaDimensioniClient(1024, 768);
    auto canvas = std::make_unique<RecordingCanvas>();
    RecordingCanvas* rec = canvas.get();
    DrawSurface s(vp, std::move(canvas));
    s.BmpXVG().resize(1024, 768);
    s.InizioFrame();
    CDxfManArea a;
    a.CalcolaAree({0, 0, 1024, 768}, true);
    a.LstDxf1 = {"PLOT1", "PLOT2"};
    a.LstDxf2 = {"PLOT1_03_A_X", "PLOT1_03_B_X", "PLOT2_01_C_Y"};
    a.SelDxf = 1;
    DisegnaDxfManFV(s, a);
    std::vector<std::string> testi;
    for (const auto& k : rec->callsOf("text"))
        testi.push_back(k.text);
    auto ha = [&](const std::string& t) { return std::find(testi.begin(), testi.end(), t) != testi.end(); };
    for (const char* t : {"Main menu > Dxf Manager", "2\\2", "PLOT1", "PLOT2", "PLOT1_03_A_X", "PLOT2_01_C_Y"})
        EXPECT_TRUE(ha(t)) << t;
}

TEST(DisegnaDxfManFV, RenderedPlainPage)
{
    TViewPorta vp;
    vp.ImpostaDimensioniClient(1024, 768);
    DrawSurface s(vp);
    s.BmpXVG().resize(1024, 768, 0xFF000000u);
    s.InizioFrame();
    ASSERT_TRUE(s.Attacca());
    s.VG().clearAll(vp.Colori().ColBiancoNero);
    CDxfManArea a;
    a.CalcolaAree({0, 0, 1024, 768}, false);
    for (int i = 0; i < 14; ++i)
        a.LstDxf1.push_back("FIELD " + std::to_string(i + 1) + ".DXF");
    a.FirstDxf1 = 2;
    a.SelDxf = 3;
    DisegnaDxfManFV(s, a);
    const auto file = test::outputDir() / "dxf_manager.png";
    ASSERT_TRUE(writePng(s.BmpXVG(), file));
    std::printf("dxf manager: %s\n", file.c_str());

    const Image32& img = s.BmpXVG();
    // Row 3 is the second visible one, light blue at its edge.
    const int top = a.AreaDxf1Lst.Top + 5 + (3 - a.FirstDxf1) * a.DxfHLine;
    const std::uint32_t azzurro = img.pixel(a.AreaDxf1Lst.Left + 12, top + 5);
    EXPECT_EQ(azzurro & 0xFFFFFF, 0x00FFFFu) << std::hex << azzurro;
    // A row not chosen is not.
    const std::uint32_t altro = img.pixel(a.AreaDxf1Lst.Left + 12, top + a.DxfHLine + 5);
    EXPECT_NE(altro & 0xFFFFFF, 0x00FFFFu) << std::hex << altro;
    // The counter box is dark red beside its digits.
    const int mx = (a.AreaTot.Left + a.AreaTot.Right) / 2;
    EXPECT_EQ(img.pixel(mx - 90, 25), 0xFF800000u);
}

} // namespace
} // namespace velkor
