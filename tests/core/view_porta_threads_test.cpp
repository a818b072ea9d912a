// labels: threads
// The drawn-screen model under the threads that share it: posts from several
// threads while the drawing thread takes them over, button registrations
// while touches are hit-tested, layout changes while frames read the panels.
#include "core/view_porta.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace velkor;

TEST(ViewPortaThreads, EveryTakenMessageIsOneWholePost)
{
    TViewPorta vp;
    (void)vp.PrendiFlash();
    std::atomic<bool> done{false};
    std::vector<std::thread> posters;
    for (int t = 0; t < 3; ++t)
        posters.emplace_back([&vp, t] {
            for (int i = 1; i <= 2000; ++i) {
                // Text, blink rate and duration of one post belong together.
                const int n = t * 10000 + i;
                vp.FlashMsg("message " + std::to_string(n), n % 7, n);
                vp.FlashIcon(1 + n % 2, n, 0, 0, n);
            }
        });
    int taken = 0;
    std::thread drawing([&] {
        // One more round after the posters end, so the last post is always
        // taken even when this thread was not scheduled before they finished.
        for (bool last = false; !last;) {
            last = done.load();
            if (auto r = vp.PrendiFlash()) {
                ++taken;
                const int n = std::stoi(r->Testo.substr(8));
                EXPECT_EQ(r->Durata, n);
                EXPECT_EQ(r->BlinkRate, n % 7);
            }
            if (auto i = vp.PrendiIcona()) {
                EXPECT_EQ(i->Durata, i->SubTipo);
            }
        }
    });
    for (auto& p : posters)
        p.join();
    done = true;
    drawing.join();
    EXPECT_GT(taken, 0);
}

TEST(ViewPortaThreads, ButtonsRegisteredWhileTouchesAreTested)
{
    TViewPorta vp;
    std::atomic<bool> done{false};
    std::thread drawing([&] {
        for (int frame = 0; frame < 3000; ++frame) {
            for (int c = 0; c < 8; ++c)
                vp.Buttons.ChkBtn(100 + c, {c * 10, 0, c * 10 + 10, 10}, c % 2 == 0 ? kBtnNormale : kBtnDisabilitato);
            if (frame % 100 == 0)
                vp.Buttons.Clear();
        }
        done = true;
    });
    std::set<int> seen;
    std::thread window([&] {
        int x = 0;
        while (!done.load()) {
            if (vp.Buttons.ClickButtonByArea(x, 5, true) >= 0)
                seen.insert(vp.Buttons.LastPressed.load());
            x = (x + 7) % 80;
        }
    });
    std::thread computation([&] {
        while (!done.load()) {
            const int code = vp.Buttons.LastPressed.load();
            if (code != 0)
                vp.Buttons.ConsumaLastPressed(code);
        }
    });
    drawing.join();
    window.join();
    computation.join();
    // Only buttons in state 2 ever answered.
    for (int code : seen) {
        if (code != 0) {
            EXPECT_EQ((code - 100) % 2, 0) << code;
        }
    }
}

TEST(ViewPortaThreads, LayoutAndViewChangesWhileFramesRead)
{
    TViewPorta vp;
    vp.ImpostaDimensioniClient(1024, 768);
    std::atomic<bool> done{false};
    std::thread frames([&] {
        while (!done.load()) {
            const auto p = vp.Pannelli();
            const TVista v = vp.Vista();
            // A snapshot is always a whole layout.
            EXPECT_EQ(p->Pnl_Disegno.Area.Right, p->Pnl_Info.Area.Left);
            EXPECT_EQ(p->Pnl_Disegno.Area.Top, p->Pnl_Led.Area.Bottom);
            (void)v.RXPixel(12.0);
        }
    });
    for (int i = 0; i < 2000; ++i) {
        vp.CambiaDisposizione([i](TDisposizionePannelli& d) {
            d.Led = i % 2 == 0;
            d.Info = i % 3 != 0;
        });
        vp.Zoom(0, 0, 10 + i, 10 + i);
        vp.ImpostaDimensioniClient(800 + i % 200, 600);
    }
    done = true;
    frames.join();
}
