// labels: mend
//
// Clearing a button set: the code of the last touch goes and the buttons
// leave the list, so a touch or a state written afterwards finds none, and
// the set fills again from the next registration.

#include "core/bottoni.h"

#include <gtest/gtest.h>

namespace velkor {
namespace {

TEST(TButtonsClear, TheButtonsLeaveTheList)
{
    TButtons b;
    const int a = b.ChkBtn(11, TRect{0, 0, 10, 10});
    b.ChkBtn(12, TRect{20, 0, 30, 10});
    ASSERT_EQ(b.Count(), 2);
    ASSERT_EQ(b.ClickButtonByArea(5, 5, true), a);
    ASSERT_EQ(b.LastPressed.load(), 11);

    b.Clear();
    EXPECT_EQ(b.LastPressed.load(), 0);
    EXPECT_EQ(b.Count(), 0);
    EXPECT_TRUE(b.Copia().empty());
    EXPECT_EQ(b.FindBtnIndexByCode(11), -1);
    EXPECT_EQ(b.ClickButtonByArea(5, 5, false), -1);
    EXPECT_EQ(b.LastPressed.load(), 0);
    EXPECT_FALSE(b.SetStatus(a, 3)) << "the old index names no button";

    EXPECT_EQ(b.ChkBtn(12, TRect{20, 0, 30, 10}), 0);
    EXPECT_EQ(b.Count(), 1);
}

} // namespace
} // namespace velkor
