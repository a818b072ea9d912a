// The job manager page drawn into a picture (job_manager.png in the test
// output folder): twelve rows with the third selected, the counter "3\12",
// the summary lines and the scroll bar.

#include "display/job_man_disegno.h"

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

CJobManArea pagina()
{
    CJobManArea a;
    a.CalcolaAree({0, 0, 1024, 768});
    for (int i = 0; i < 12; ++i) {
        CJMRigaJob r;
        r.Job = i == 5 ? "A VERY LONG JOB NAME 2026" : "FIELD " + std::to_string(i + 1);
        r.StatoLav = i % 4 - 1;
        a.LstJob.push_back(r);
    }
    a.RicalcolaAree();
    for (CJMRigaJob& r : a.LstJob) {
        r.RectRiga.Left = a.AreaJobLst.Left + 1;
        r.RectRiga.Right = a.AreaJobLst.Right - 1;
    }
    a.CurJob = 0;
    a.LstJob[0].Current = true;
    a.CurSel = 2;
    a.LstJob[2].Selected = true;
    a.ViewDataWork.Nome = "FIELD 3";
    a.ViewDataWork.Data = "17-12-2026";
    a.ViewDataWork.Durata = "1:02:05";
    a.ViewDataWork.Modal = "AB Straight";
    a.ViewDataWork.Fase = "tracking passes";
    a.ViewDataWork.DimTool = "6.00";
    a.ViewDataWork.AreaFatta = "1.23ha";
    a.ViewDataWork.Pass = 7;
    a.JobFirstVisible = 1;
    a.JobTopY = 50;
    return a;
}

TEST(DisegnaJobManFV, CounterRowsAndSummary)
{
    TViewPorta vp;
    vp.ImpostaDimensioniClient(1024, 768);
    auto canvas = std::make_unique<RecordingCanvas>();
    RecordingCanvas* rec = canvas.get();
    DrawSurface s(vp, std::move(canvas));
    s.BmpXVG().resize(1024, 768);
    s.InizioFrame();
    const CJobManArea a = pagina();
    DisegnaJobManFV(s, a);
    std::vector<std::string> testi;
    for (const auto& c : rec->callsOf("text"))
        testi.push_back(c.text);
    auto ha = [&](const std::string& t) { return std::find(testi.begin(), testi.end(), t) != testi.end(); };
    EXPECT_TRUE(ha("3\\12"));
    EXPECT_TRUE(ha("Main menu > Job Manager"));
    EXPECT_TRUE(ha("FIELD 3"));
    EXPECT_TRUE(ha("Tool width"));
    EXPECT_TRUE(ha("6.00"));
    EXPECT_TRUE(ha("7"));
    EXPECT_FALSE(ha("FIELD 1")) << "the first row is scrolled away";
}

TEST(DisegnaJobManFV, RenderedPage)
{
    TViewPorta vp;
    vp.ImpostaDimensioniClient(1024, 768);
    DrawSurface s(vp);
    s.BmpXVG().resize(1024, 768, 0xFF000000u);
    s.InizioFrame();
    ASSERT_TRUE(s.Attacca());
    s.VG().clearAll(vp.Colori().ColBiancoNero);
    const CJobManArea a = pagina();
    DisegnaJobManFV(s, a);
    const auto file = test::outputDir() / "job_manager.png";
    ASSERT_TRUE(writePng(s.BmpXVG(), file));
    std::printf("job manager: %s\n", file.c_str());

    const Image32& img = s.BmpXVG();
    // The counter box is dark red (128, 0, 0) beside its digits.
    const int mx = (a.AreaTot.Left + a.AreaTot.Right) / 2;
    EXPECT_EQ(img.pixel(mx - 90, 25), 0xFF800000u);
    // The selected row (third, second visible) is light blue at its edge.
    const TRect& r = a.LstJob[2].RectRiga;
    const std::uint32_t azzurro = img.pixel(r.Left + 10, r.Top - a.JobTopY + 5);
    EXPECT_EQ(azzurro & 0xFFFFFF, 0x00FFFFu) << std::hex << azzurro;
    // The thumb of the scroll bar starts below the top of the bar.
    int scuri = 0;
    const int x = (a.AreaJobScroll.Left + a.AreaJobScroll.Right) / 2;
    for (int y = a.AreaJobScroll.Top + 2; y < a.AreaJobScroll.Bottom - 2; ++y)
        scuri += (img.pixel(x, y) & 0xFF) < 0xC0 ? 1 : 0;
    EXPECT_GT(scuri, 10);
}

} // namespace
} // namespace velkor
