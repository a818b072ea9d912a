/*
 * Pins down how touch buttons are registered, hit and turned into commands. TButtons is a set
 * keyed by code: a touch goes from coordinates to an index, and the code of the button hit stays
 * in LastPressed until it is consumed or the set is cleared. TVkMainButtons is the question bar,
 * whose answers are percent shares of a rectangle derived from the map area; Intercept gives the
 * index of the answer touched. CodiceRispostaBarra then turns the question's identifier and that
 * index into a command code. The bar tests call SetDomanda before the first Add, because that Add
 * places the bar for the current question.
 */
#include "core/bottoni.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "core/view_porta.h"

using namespace velkor;

// The code is the key: registering 100 again returns its old index 0 and replaces the area instead
// of adding a third button, so index 1 still names code 200.
TEST(TButtons, SameCodeRegisteredTwiceKeepsOneButtonAndMovesIt)
{
    TButtons set;
    EXPECT_EQ(set.ChkBtn(100, {0, 0, 10, 10}), 0);
    EXPECT_EQ(set.ChkBtn(200, {20, 0, 30, 10}), 1);
    // A state other than the default is set before the move; with the default still in place, a
    // move that reset the state would go unnoticed.
    ASSERT_TRUE(set.SetStatus(0, kBtnAttivo));
    EXPECT_EQ(set.ChkBtn(100, {50, 50, 60, 60}), 0);
    ASSERT_EQ(set.Count(), 2);
    const TVKBtn b = set.Copia()[0];
    EXPECT_EQ(b.Area, (TRect{50, 50, 60, 60}));
    EXPECT_EQ(b.Status, kBtnAttivo);  // a move keeps the state
    EXPECT_EQ(set.FindBtnIndexByArea(5, 5), -1);
    EXPECT_EQ(set.FindBtnIndexByArea(55, 55), 0);
    EXPECT_EQ(set.FindBtnIndexByCode(200), 1);
    EXPECT_EQ(set.FindBtnIndexByCode(300), -1);
}

TEST(TButtons, NewButtonsStartWithTheDefaults)
{
    TButtons set;
    set.ChkBtn(7, {1, 2, 3, 4});
    // No state was passed to ChkBtn, so the values below are its own defaults. at(0) throws on an
    // empty copy, which fails the test instead of reading past the end.
    const TVKBtn b = set.Copia().at(0);
    EXPECT_EQ(b.Status, kBtnNormale);
    EXPECT_EQ(b.PercDim, 50);
    EXPECT_EQ(b.Transparent, 180);
    EXPECT_FALSE(b.Pressed);
    EXPECT_TRUE(b.Text.empty());
}

TEST(TButtons, HitTestAnswersOnlyInStatesTwoAndThree)
{
    TButtons set;
    // One button per state, side by side, 10 pixels wide.
    for (std::uint8_t s = 0; s < 4; ++s)
        set.ChkBtn(1000 + s, {s * 10, 0, s * 10 + 10, 10}, s);
    // Areas are half-open: the button in state 3 covers x from 30 to 39, so 39 hits it and 40
    // misses. The index equals the state because the buttons were registered in state order.
    const struct {
        int x, y;
        bool check;
        int index;
        int lastPressed;  // -1: unchanged
    } rows[] = {
        {5, 5, true, -1, -1},      // hidden
        {15, 5, true, -1, -1},     // disabled
        {25, 5, true, 2, 1002},    // normal
        {35, 5, true, 3, 1003},    // active
        {5, 5, false, 0, 1000},    // without the check every button answers
        {15, 5, false, 1, 1001},
        {40, 5, true, -1, -1},     // right edge belongs to nobody
        {39, 9, true, 3, 1003},    // last pixel inside
        {25, 10, true, -1, -1},    // bottom edge excluded
        {-1, 5, true, -1, -1},
    };
    for (const auto& r : rows) {
        // 42 is no button's code. Setting it before each row shows that a miss leaves LastPressed
        // alone rather than writing 0 or -1 to it.
        set.LastPressed = 42;
        EXPECT_EQ(set.ClickButtonByArea(r.x, r.y, r.check), r.index) << r.x << "," << r.y << " " << r.check;
        EXPECT_EQ(set.LastPressed.load(), r.lastPressed < 0 ? 42 : r.lastPressed) << r.x << "," << r.y;
    }
    // The lookup by area takes no account of the state: the disabled button at x = 15 still gives
    // its code, though a checked click there finds nothing.
    EXPECT_EQ(set.FindBtnCodeByArea(15, 5), 1001);
    EXPECT_EQ(set.FindBtnCodeByArea(99, 99), -1);
}

TEST(TButtons, ClearEmptiesTheSetAndTheCode)
{
    TButtons set;
    set.ChkBtn(5, {0, 0, 10, 10});
    // The click puts 5 into LastPressed, so that the 0 read after Clear proves a reset and not
    // merely a start value.
    set.ClickButtonByArea(1, 1, true);
    ASSERT_EQ(set.LastPressed.load(), 5);
    set.Clear();
    EXPECT_EQ(set.Count(), 0);
    EXPECT_EQ(set.LastPressed.load(), 0);
    EXPECT_FALSE(set.SetStatus(0, kBtnAttivo));
}

// ConsumaLastPressed clears the code only while it still equals the one just handled. An
// unconditional reset to 0 after running 101 would lose the 102 that arrived in between.
TEST(TButtons, ConsumingKeepsACodePressedMeanwhile)
{
    TButtons set;
    set.LastPressed = 101;
    EXPECT_TRUE(set.ConsumaLastPressed(101));
    EXPECT_EQ(set.LastPressed.load(), 0);
    set.LastPressed = 102;  // pressed while 101 was being executed
    EXPECT_FALSE(set.ConsumaLastPressed(101));
    EXPECT_EQ(set.LastPressed.load(), 102);
}

namespace {

// The bar takes the view by reference, so vp has to be declared before it: members are built in
// declaration order and destroyed in reverse. The sound callback only records its code, which lets
// the tests count clicks.
struct Barra : ::testing::Test {
    Barra()
    {
        vp.ImpostaDimensioniClient(1024, 768);  // map (0, 0, 854, 678)
        bar.SetSuonoClick([this](int code) { sounds.push_back(code); });
    }
    TViewPorta vp;
    TVkMainButtons bar{vp};
    std::vector<int> sounds;
};

} // namespace

// Left and right keep 60 pixels from the map's edges: 854 - 60 = 794. In the top placement the bar
// starts at 5 and is 0.2 of the map height, so 135.6 + 5 = 140.6 gives a bottom of 141.
TEST_F(Barra, FirstAddPlacesTheBarInTheLowerHalfOrAtTheTop)
{
    EXPECT_FALSE(bar.Visible());
    bar.SetDomanda("CLOSEWORK_ASK", "Close the job?");
    bar.Add("Yes", -1, 50, 402, kBtnNormale, 0xFFFFFF, 0);
    EXPECT_TRUE(bar.Visible());
    // 0.56 x 678 = 379.68, 0.8 x 678 = 542.4
    EXPECT_EQ(bar.Copia().AreaTot, (TRect{60, 380, 794, 542}));
    bar.Clear();
    EXPECT_FALSE(bar.Visible());
    EXPECT_TRUE(bar.Code().empty());
    EXPECT_TRUE(bar.Copia().Title.empty());

    bar.SetDomanda("FREECONT_BORDERCLOSE[UP]", "");
    bar.Add("A", -1, 100, 42, kBtnNormale, 0, 0);
    // 0.2 x 678 = 135.6
    EXPECT_EQ(bar.Copia().AreaTot, (TRect{60, 5, 794, 141}));
}

// The bar is 734 pixels wide, so 30 % is 220.2 and no share but the last ends on a whole pixel.
// Each answer must start exactly where the previous one ends, without a gap or overlap, and the
// last must reach the bar's right edge.
TEST_F(Barra, ThirtyThirtyFortyFillTheBarAndASharedEdgeGoesRight)
{
    bar.SetDomanda("STRAIGHTAB_AB_START", "");
    bar.Add("A", -1, 30, 11, kBtnNormale, 0, 0);
    bar.Add("B", -1, 30, 12, kBtnNormale, 0, 0);
    bar.Add("C", -1, 40, 13, kBtnNormale, 0, 0);
    const TBarraDomanda d = bar.Copia();
    ASSERT_EQ(d.Btns.size(), 3u);
    EXPECT_EQ(d.Btns[0].Area.Left, d.AreaTot.Left);
    EXPECT_EQ(d.Btns[0].Area.Right, d.Btns[1].Area.Left);
    EXPECT_EQ(d.Btns[1].Area.Right, d.Btns[2].Area.Left);
    EXPECT_EQ(d.Btns[2].Area.Right, d.AreaTot.Right);
    EXPECT_EQ(d.BusyPerc, 100);
    for (const TVKBtn& b : d.Btns) {
        EXPECT_EQ(b.Area.Top, d.AreaTot.Top);
        EXPECT_EQ(b.Area.Bottom, d.AreaTot.Bottom);
    }
    const int edge = d.Btns[1].Area.Left;
    EXPECT_EQ(bar.Intercept(edge, d.AreaTot.Top + 1), 1);
    EXPECT_EQ(bar.Intercept(edge - 1, d.AreaTot.Top + 1), 0);
    // The sound code is 101 for both touches, although the answers carry the codes 12 and 11.
    EXPECT_EQ(sounds, (std::vector<int>{101, 101}));
}

TEST_F(Barra, AnswerInsertedFirstIsIndexZeroButDrawnRightmost)
{
    bar.SetDomanda("STRAIGHTAB_AB_START", "");
    bar.Add("A", -1, 30, 11, kBtnNormale, 0, 0);
    bar.Add("B", -1, 30, 12, kBtnNormale, 0, 0);
    // The position argument sets only the place in the list. The area still starts at the share
    // used so far, 30 + 30 = 60 %, so C covers 60 % to 100 %.
    bar.Add("C", 0, 40, 13, kBtnNormale, 0, 0);
    const TBarraDomanda d = bar.Copia();
    ASSERT_EQ(d.Btns.size(), 3u);
    EXPECT_EQ(d.Btns[0].Text, "C");
    EXPECT_EQ(d.Btns[0].Area.Right, d.AreaTot.Right);
    EXPECT_EQ(bar.Intercept(d.AreaTot.Right - 1, d.AreaTot.Top), 0);
    // A position past the end appends.
    bar.Add("D", 17, 0, 14, kBtnNormale, 0, 0);
    EXPECT_EQ(bar.Copia().Btns.back().Text, "D");
}

// Whether an answer reacts depends on its state, not its code: all three carry -1, yet only OK
// returns an index and makes a sound.
TEST_F(Barra, SpacersAndDisabledAnswersTakeRoomButNeverAnswer)
{
    bar.SetDomanda("NULL_COMMAND", "");
    bar.Add("", -1, 25, -1, kBtnNascosto, 0xFFFFFF, 0);
    bar.Add("Off", -1, 25, -1, kBtnDisabilitato, 0, 0);
    bar.Add("OK", -1, 50, -1, kBtnAttivo, 0, 0);
    const TBarraDomanda d = bar.Copia();
    const int y = d.AreaTot.Top + 2;
    EXPECT_EQ(bar.Intercept(d.Btns[0].Area.Left + 1, y), -1);
    EXPECT_EQ(bar.Intercept(d.Btns[1].Area.Left + 1, y), -1);
    EXPECT_TRUE(sounds.empty());
    EXPECT_EQ(bar.Intercept(d.Btns[2].Area.Left + 1, y), 2);
    EXPECT_EQ(sounds.size(), 1u);
    EXPECT_EQ(bar.Intercept(0, 0), -1);
}

TEST_F(Barra, OverlappingAnswersClickEachAndTheLastWins)
{
    // A negative share moves the next answer back over the first one.
    bar.SetDomanda("STRAIGHTAB_AB_START", "");
    bar.Add("A", -1, 50, 11, kBtnNormale, 0, 0);
    bar.Add("B", -1, -30, 12, kBtnNormale, 0, 0);  // from 50 % back to 20 %: empty
    bar.Add("C", -1, 40, 13, kBtnNormale, 0, 0);   // 20 % to 60 %, over A
    const TBarraDomanda d = bar.Copia();
    // With a width of 734 this is 60 + 220 = 280. A reaches from 60 to about 427 and C from about
    // 207 to 500, so the point lies in both and two sounds follow.
    const int x = d.AreaTot.Left + d.AreaTot.Width() * 30 / 100;
    EXPECT_EQ(bar.Intercept(x, d.AreaTot.Top), 2);
    EXPECT_EQ(sounds.size(), 2u);
}

// The sum of shares stops at the largest 32-bit value, since adding the two would overflow a
// signed integer. The pixel offset is held separately, at kLimitePixel from the bar's left edge.
TEST_F(Barra, AbsurdSharesSaturateInsteadOfOverflowing)
{
    bar.SetDomanda("NULL_COMMAND", "");
    bar.Add("A", -1, std::numeric_limits<std::int32_t>::max(), -1, kBtnNormale, 0, 0);
    bar.Add("B", -1, std::numeric_limits<std::int32_t>::max(), -1, kBtnNormale, 0, 0);
    const TBarraDomanda d = bar.Copia();
    EXPECT_EQ(d.BusyPerc, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(d.Btns[1].Area.Right, d.AreaTot.Left + kLimitePixel);
}

// An empty code means the touch gives no command. Some questions accept only certain indexes, with
// gaps such as 0 and 3 in STRAIGHTCONT_ABINBORDER[UP], while others give one code for whatever
// answer was hit, as CURVEDAB_AB_END does for index 5. Index -1 is a touch that hit no answer;
// only the two confirm questions turn it into a code, the same one as their second answer.
TEST(CodiceRispostaBarra, AnswerCodeTable)
{
    const struct {
        const char* question;
        int index;
        std::optional<int> code;
    } rows[] = {
        {"NULL_COMMAND", 0, 401},
        {"NULL_COMMAND", 1, std::nullopt},
        {"CLOSEAPPLICATION_ASK", 0, 400},
        {"CLOSEAPPLICATION_ASK", 1, 401},
        {"CLOSEAPPLICATION_ASK", -1, std::nullopt},
        {"CLOSEWORK_ASK", 0, 402},
        {"CLOSEWORK_ASK", 1, 403},
        {"STRAIGHTAB_AB_START", 2, 13},
        {"STRAIGHTAB_AB_END", 1, 12},
        {"STRAIGHTAB_AB_END", 3, std::nullopt},
        {"CURVEDAB_AB_START", 0, 21},
        {"CURVEDAB_AB_END", 5, 22},
        {"CURVEDAB_AB_END", -1, std::nullopt},
        {"STRAIGHTCONT_BORDERSTART", 3, 31},
        {"STRAIGHTCONT_BORDERSTART", -1, std::nullopt},
        {"STRAIGHTCONT_BORDERCLOSE[UP]", 0, 32},
        {"STRAIGHTCONT_BORDERCLOSE[UP]", 1, 33},
        {"STRAIGHTCONT_SELECTAB[UP]", 2, 37},
        {"STRAIGHTCONT_SELECTAB[UP]", 3, std::nullopt},
        {"STRAIGHTCONT_ABINBORDER[UP]", 0, std::nullopt},
        {"STRAIGHTCONT_ABINBORDER[UP]", 1, 38},
        {"STRAIGHTCONT_ABINBORDER[UP]", 2, 39},
        {"STRAIGHTCONT_ABINBORDER[UP]", 3, std::nullopt},
        {"STRAIGHTCONT_ABINBORDER[UP]", 4, 40},
        {"FREECONT_BORDERSTART", 0, 41},
        {"FREECONT_BORDERCLOSE[UP]", 2, 43},
        {"STRAIGHTPPALI_AB_END", 2, 63},
        {"STRAIGHTT1PALI_AB_START", 0, 64},
        {"STRAIGHTT1PALI_AB_END", 1, 65},
        {"STRAIGHTT2PALI_AB_START", 4, 67},
        {"STRAIGHTDXF_AB_START", 1, 72},
        {"DELETEFILE_CONFIRM", 0, 164},
        {"DELETEFILE_CONFIRM", 1, 165},
        {"DELETEFILE_CONFIRM", 2, 171},
        {"DELETEFILE_CONFIRM", -1, 165},  // a touch beside the answers deletes nothing
        {"REOPEN_CONFIRM", 0, 166},
        {"REOPEN_CONFIRM", 3, 167},
        {"REOPEN_CONFIRM", -1, 167},
        {"SOMETHING_ELSE", 0, std::nullopt},
        {"", 0, std::nullopt},
        {"null_command", 0, std::nullopt},  // identifiers are exact
    };
    for (const auto& r : rows)
        EXPECT_EQ(CodiceRispostaBarra(r.question, r.index), r.code) << r.question << " " << r.index;
}

TEST(CodiceRispostaBarra, WhereEachQuestionIsAnswered)
{
    using Dove = RegolaRisposta::Dove;
    // The arrow needs a rule to be present, so these identifiers must stay in the table; an
    // unknown one yields an empty result, as the last check shows.
    EXPECT_EQ(RegolaRispostaBarra("CLOSEWORK_ASK")->dove, Dove::Ovunque);
    const auto straight = RegolaRispostaBarra("STRAIGHTAB_AB_START");
    EXPECT_EQ(straight->dove, Dove::MappaTranne);
    EXPECT_EQ(straight->modalita, (std::vector<int>{2, 3, 4, 6, 7, 8}));
    EXPECT_EQ(RegolaRispostaBarra("STRAIGHTPPALI_AB_START")->modalita, (std::vector<int>{6, 8}));
    EXPECT_EQ(RegolaRispostaBarra("STRAIGHTDXF_AB_END")->modalita, (std::vector<int>{7}));
    EXPECT_EQ(RegolaRispostaBarra("REOPEN_CONFIRM")->dove, Dove::JobManager);
    EXPECT_FALSE(RegolaRispostaBarra("NOPE"));
}
