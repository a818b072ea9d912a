// The job manager page's areas, scrolling and selection by touch.

#include "core/job_man.h"

#include <gtest/gtest.h>

namespace velkor {
namespace {

// Ten rows in a list area 270 pixels high: five fit.
CJobManArea dieciRighe()
{
    CJobManArea a;
    a.CalcolaAree({0, 0, 1000, 800});
    a.AreaJobLst.Bottom = a.AreaJobLst.Top + 270;
    for (int i = 0; i < 10; ++i) {
        CJMRigaJob r;
        r.Job = "J" + std::to_string(i);
        a.LstJob.push_back(r);
    }
    a.RicalcolaAree();
    return a;
}

TEST(CJobManArea, AreasFollowTheDrawingPanel)
{
    CJobManArea a;
    a.CalcolaAree({0, 0, 1000, 800});
    EXPECT_EQ(a.AreaTot.Left, 2);
    EXPECT_EQ(a.AreaTot.Top, 50);
    EXPECT_EQ(a.AreaTot.Right, 998);
    EXPECT_EQ(a.AreaTot.Bottom, 798);
    // ALeft = 998 - round(0.43 x 996) = 570.
    EXPECT_EQ(a.AreaJobPrev.Left, 575);
    EXPECT_EQ(a.AreaJobPrev.Bottom, 135);
    EXPECT_EQ(a.AreaJobLst.Top, 140);
    EXPECT_EQ(a.AreaJobLst.Right, 968);
    EXPECT_EQ(a.AreaJobNext.Top, 713);
    EXPECT_EQ(a.AreaJobScroll.Left, 971);
    EXPECT_EQ(a.AreaJobData.Right, 565);
}

TEST(CJobManArea, ScrollingTenJobsInFiveRows)
{
    CJobManArea a = dieciRighe();
    ASSERT_EQ(a.RigheVisibili(), 5);
    // Creation never starts beyond 5, whatever the current row.
    for (const auto& [corrente, primo] : {std::pair{0, 0}, std::pair{3, 3}, std::pair{9, 5}}) {
        a.CurJob = corrente;
        a.CalcolaPrimoVisibile();
        EXPECT_EQ(a.JobFirstVisible, primo) << corrente;
        EXPECT_EQ(a.JobTopY, primo * 50);
    }
    a.JobFirstVisible = 0;
    const int nx = a.AreaJobNext.Left + 10;
    const int ny = a.AreaJobNext.Top + 10;
    // Next: up to 6 (one empty row may show), then refused.
    for (int atteso = 1; atteso <= 6; ++atteso) {
        const auto e = a.Intercept(nx, ny);
        EXPECT_EQ(e.Suono, 101);
        EXPECT_EQ(a.JobFirstVisible, atteso);
    }
    EXPECT_EQ(a.Intercept(nx, ny).Suono, 200);
    EXPECT_EQ(a.JobFirstVisible, 6);
    EXPECT_EQ(a.JobTopY, 300);
    // Previous back to 0, then refused.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(a.Intercept(a.AreaJobPrev.Left + 10, a.AreaJobPrev.Top + 10).Suono, 101);
    EXPECT_EQ(a.Intercept(a.AreaJobPrev.Left + 10, a.AreaJobPrev.Top + 10).Suono, 200);
    EXPECT_EQ(a.JobFirstVisible, 0);
}

TEST(CJobManArea, TouchesSelectRowsAndATouchBelowClearsTheHighlight)
{
    CJobManArea a = dieciRighe();
    a.LstJob.resize(3);
    a.CurSel = 0;
    a.LstJob[0].Selected = true;
    const int x = a.AreaJobLst.Left + 20;
    auto e = a.Intercept(x, a.AreaJobLst.Top + 2 * 50 + 10);
    EXPECT_EQ(e.Suono, 101);
    EXPECT_EQ(e.Carica, 2);
    EXPECT_EQ(a.CurSel, 2);
    EXPECT_FALSE(a.LstJob[0].Selected);
    EXPECT_TRUE(a.LstJob[2].Selected);
    // Below the last row: the highlight goes, the selection index stays.
    e = a.Intercept(x, a.AreaJobLst.Top + 4 * 50 + 10);
    EXPECT_EQ(e.Suono, 0);
    EXPECT_EQ(e.Carica, -1);
    EXPECT_EQ(a.CurSel, 2);
    EXPECT_FALSE(a.LstJob[2].Selected);
    // Outside every area nothing happens.
    e = a.Intercept(a.AreaJobData.Left + 5, a.AreaJobData.Top + 5);
    EXPECT_EQ(e.Suono, 0);
}

TEST(PaginaJobMan, TheObjectExistsOnlyWhileThePageIsOpen)
{
    PaginaJobMan p;
    EXPECT_FALSE(p.Con([](CJobManArea&) { FAIL(); }));
    p.Apri(std::make_unique<CJobManArea>());
    EXPECT_TRUE(p.Aperta());
    int n = 0;
    EXPECT_TRUE(p.Con([&](CJobManArea&) { ++n; }));
    EXPECT_EQ(n, 1);
    p.Chiudi();
    EXPECT_FALSE(p.Aperta());
}

} // namespace
} // namespace velkor
