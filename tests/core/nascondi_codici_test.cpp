// labels: seams
#include "core/bottoni.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace velkor;

// A panel not drawn this frame: its codes are hidden and no longer answer
// a touch; other buttons and codes the set does not hold are left alone.
TEST(TButtons, CodesOfAHiddenPanelDoNotAnswer)
{
    TButtons set;
    set.ChkBtn(2101, {0, 0, 10, 10}, kBtnNormale);
    set.ChkBtn(2102, {20, 0, 30, 10}, kBtnAttivo);
    set.ChkBtn(150, {40, 0, 50, 10}, kBtnNormale);
    const std::int32_t pannello[] = {2101, 2102, 2199};
    NascondiCodici(set, pannello);
    const struct {
        int x;
        std::int32_t atteso;
    } tocchi[] = {{5, 0}, {25, 0}, {45, 150}};
    for (const auto& t : tocchi) {
        set.LastPressed.store(0);
        set.ClickButtonByArea(t.x, 5, true);
        EXPECT_EQ(set.LastPressed.load(), t.atteso) << t.x;
    }
    EXPECT_EQ(set.Count(), 3);
    // Drawn again, the panel's key answers again.
    set.ChkBtn(2101, {0, 0, 10, 10}, kBtnNormale);
    set.LastPressed.store(0);
    set.ClickButtonByArea(5, 5, true);
    EXPECT_EQ(set.LastPressed.load(), 2101);
}
