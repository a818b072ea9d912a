/*
 * Draws shapes, images and text on small in-memory pictures and judges the result by reading
 * pixels back, mostly as an ink count, a bounding box or one colour channel. Colours go in as
 * Windows values and come out as ARGB, so expected values are written in the other byte order.
 * Attaching a picture puts colours, line settings, clip box, alignment and flip back to their
 * defaults but keeps the font, so settings must follow each attach or reset. A separate group
 * checks which font file a Windows font name leads to.
 */
#include "display/agg_canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <numbers>

#include "display/font_files.h"

using namespace velkor;

namespace {

constexpr std::uint32_t kBlackOpaque = 0xFF000000u;
constexpr std::uint32_t kRed = 0x0000FF;    // Windows value of pure red
constexpr std::uint32_t kBlue = 0xFF0000;   // ... of pure blue
constexpr std::uint32_t kGreen = 0x00FF00;

// Shifts for an ARGB pixel: 24 gives alpha, 16 red, 8 green and 0 blue.
std::uint32_t channel(std::uint32_t argb, int shift)
{
    return (argb >> shift) & 0xFF;
}

// The bounding box of every pixel that is not the background.
struct Box {
    // The edges start inside out, so the first ink pixel sets all four, and a picture without ink
    // leaves right below left, which is what empty() tests. Width and height have a meaning only
    // when the box is not empty.
    int left = std::numeric_limits<int>::max();
    int top = std::numeric_limits<int>::max();
    int right = std::numeric_limits<int>::min();
    int bottom = std::numeric_limits<int>::min();
    bool empty() const { return right < left; }
    // Both edges belong to the box, hence the 1: columns 10 to 29 are 20 wide.
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

Box inkBox(const Image32& img, std::uint32_t background = kBlackOpaque)
{
    Box b;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != background) {
                b.left = std::min(b.left, x);
                b.top = std::min(b.top, y);
                b.right = std::max(b.right, x);
                b.bottom = std::max(b.bottom, y);
            }
    return b;
}

int countInk(const Image32& img, std::uint32_t background = kBlackOpaque)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += img.pixel(x, y) != background ? 1 : 0;
    return n;
}

// The picture is declared before the canvas that draws into it, so it is built first and destroyed
// last. GoogleTest makes a fresh fixture for each test, so no font or colour carries over from one
// to the next.
struct Tela : ::testing::Test {
    Tela() : img(100, 100, kBlackOpaque) { c.attach(img); }
    // Attaching again also undoes colours, widths, caps, clip box and noLine, so a test has to
    // repeat its settings after this call.
    void reset()
    {
        img.fill(kBlackOpaque);
        c.attach(img);
    }
    Image32 img;
    AggCanvas c;
};

} // namespace

TEST_F(Tela, AttachResetsTheDrawingStateButKeepsTheFont)
{
    ASSERT_TRUE(c.font("ARIAL", 20, true, false, 0.0));
    c.lineColor(kRed, 10);
    c.fillColor(kBlue, 20);
    c.lineWidth(7);
    c.lineCap(LineCap::Butt);
    c.clipBox(10, 10, 20, 20);
    c.textAlignment(AlignH::Center, AlignV::Top);
    c.flipText(true);
    // Switched off last, so that finding the fill on after attach shows that attach turned it back
    // on.
    c.noFill();
    c.attach(img);
    const CanvasState& s = c.state();
    EXPECT_EQ(s.lineColour, (Rgba8{0, 0, 0, 255}));
    EXPECT_EQ(s.fillColour, (Rgba8{255, 255, 255, 255}));
    EXPECT_TRUE(s.fillOn);
    EXPECT_TRUE(s.lineOn);
    EXPECT_EQ(s.lineWidth, 1.0);
    EXPECT_EQ(s.cap, LineCap::Round);
    EXPECT_EQ(s.clip, (TRect{0, 0, 100, 100}));
    EXPECT_EQ(s.alignH, AlignH::Left);
    EXPECT_EQ(s.alignV, AlignV::Bottom);
    EXPECT_FALSE(s.flipText);
    EXPECT_EQ(s.fontName, "ARIAL");
    EXPECT_GT(c.textWidth("Hello"), 10.0);  // the font is still usable
}

TEST_F(Tela, WindowsColourValuesAndOpacity)
{
    c.noLine();
    const struct {
        std::uint32_t win;
        int alpha;
        std::uint32_t argb;
    } rows[] = {
        {kRed, 255, 0xFFFF0000u},
        {kGreen, 255, 0xFF00FF00u},
        {kBlue, 300, 0xFF0000FFu},     // 255 or more is opaque
        {0x00A5FF, 255, 0xFFFFA500u},  // orange: R 255, G 165, B 0
        {kRed, 0, kBlackOpaque},       // invisible
    };
    for (const auto& r : rows) {
        reset();
        // The reset in each round turns the line on again, and its stroke would otherwise be drawn
        // around the rectangle.
        c.noLine();
        c.fillColor(r.win, r.alpha);
        c.rectangle(10, 10, 20, 20);
        EXPECT_EQ(img.pixel(15, 15), r.argb) << std::hex << r.win << " " << r.alpha;
    }
    reset();
    c.noLine();
    c.fillColor(kRed, 128);
    c.rectangle(10, 10, 20, 20);
    // Red at opacity 128 over black gives 255 * 128 / 255 = 128; the tolerance of 1 leaves room
    // for integer rounding.
    EXPECT_NEAR(static_cast<int>(channel(img.pixel(15, 15), 16)), 128, 1);
    EXPECT_EQ(channel(img.pixel(15, 15), 24), 255u);  // a frame stays opaque
}

TEST_F(Tela, IntegerRectangleCoversExactlyItsPixels)
{
    c.noLine();
    c.fillColor(kRed);
    c.rectangle(10, 20, 30, 25);
    // Right and bottom are exclusive, so x 10 to 30 is 20 columns and y 20 to 25 is 5 rows. The
    // exact count also shows that no half-covered pixels spill over the edges.
    EXPECT_EQ(countInk(img), 20 * 5);
    const Box b = inkBox(img);
    EXPECT_EQ(b.left, 10);
    EXPECT_EQ(b.top, 20);
    EXPECT_EQ(b.right, 29);
    EXPECT_EQ(b.bottom, 24);
}

TEST_F(Tela, LineWidthZeroDrawsNoStroke)
{
    c.noFill();
    c.lineColor(kRed);
    c.lineWidth(0.0);
    c.rectangle(10, 10, 50, 50);
    c.line(0, 0, 99, 99);
    c.ellipse(50, 50, 20, 20);
    EXPECT_EQ(countInk(img), 0);
    // A width that is not a number counts as no stroke, just like zero.
    c.lineWidth(std::nan(""));
    c.line(0, 0, 99, 99);
    EXPECT_EQ(countInk(img), 0);
}

TEST_F(Tela, LineCapsReachDifferentlyPastTheEnds)
{
    // A horizontal line from x 20 to 40 along the middle of row 50, 6 wide.
    const auto ink = [&](LineCap cap, int x) {
        reset();
        c.lineColor(kRed);
        c.lineWidth(6);
        c.lineCap(cap);
        // The y of 50.5 is the middle of pixel row 50, so a width of 6 covers y 47.5 to 53.5 and
        // that row is fully inked.
        c.line(20, 50.5, 40, 50.5);
        return channel(img.pixel(x, 50), 16);
    };
    EXPECT_EQ(ink(LineCap::Butt, 18), 0u);
    EXPECT_EQ(ink(LineCap::Square, 18), 255u);  // half the width past the end
    EXPECT_EQ(ink(LineCap::Round, 18), 255u);
    EXPECT_EQ(ink(LineCap::Butt, 25), 255u);
    // At the corner the square cap covers, the round one does not.
    reset();
    c.lineColor(kRed);
    c.lineWidth(6);
    c.lineCap(LineCap::Square);
    c.line(20, 50.5, 40, 50.5);
    // The square cap reaches 3 pixels past x 20, to x 17, and so covers this pixel whole. The
    // pixel's centre (17.5, 48.5) is about 3.2 from the line's end, outside the round cap's radius
    // of 3, so there less than half of it is inked.
    EXPECT_EQ(channel(img.pixel(17, 48), 16), 255u);
    reset();
    c.lineColor(kRed);
    c.lineWidth(6);
    c.lineCap(LineCap::Round);
    c.line(20, 50.5, 40, 50.5);
    EXPECT_LT(channel(img.pixel(17, 48), 16), 128u);
}

TEST_F(Tela, ClipBoxConfinesDrawingAndExcludesItsRightAndBottom)
{
    c.clipBox(5, 6, 10, 12);
    c.noLine();
    c.fillColor(kRed);
    c.rectangle(0, 0, 100, 100);
    const Box b = inkBox(img);
    EXPECT_EQ(b.left, 5);
    EXPECT_EQ(b.top, 6);
    EXPECT_EQ(b.right, 9);
    EXPECT_EQ(b.bottom, 11);
    EXPECT_EQ(countInk(img), 5 * 6);
    // An empty clip box draws nothing at all.
    reset();
    // After the reset the fill is on in opaque white, so the rectangle would show if the
    // zero-width box let anything through.
    c.clipBox(30, 30, 30, 40);
    c.rectangle(0, 0, 100, 100);
    c.clearClipBox(kRed);
    EXPECT_EQ(countInk(img), 0);
}

TEST_F(Tela, ClearingFillsTheClipBoxOrEverything)
{
    c.clipBox(10, 10, 20, 30);
    c.clearClipBox(kBlue);
    EXPECT_EQ(countInk(img), 10 * 20);
    EXPECT_EQ(img.pixel(15, 15), 0xFF0000FFu);
    // The clip box is still set, yet the corners outside it change colour: clearAll ignores the
    // clip.
    c.clearAll(kGreen);
    EXPECT_EQ(img.pixel(0, 0), 0xFF00FF00u);
    EXPECT_EQ(img.pixel(99, 99), 0xFF00FF00u);
}

TEST_F(Tela, HugeCoordinatesAreClippedInDoublePrecision)
{
    // Far beyond the integer clipper's +-8 million pixels.
    c.noLine();
    c.fillColor(kRed);
    const double big = 1e9;
    const double quad[] = {-big, -big, big, -big, big, big, -big, big};
    c.polygon(quad);
    EXPECT_EQ(countInk(img), 100 * 100);

    reset();
    c.lineColor(kRed);
    c.lineWidth(1.0);
    c.lineCap(LineCap::Butt);
    // Width 1 around y 40.5 covers exactly row 40, so after clipping the ink must be the 100
    // pixels of that row.
    c.line(-1e12, 40.5, 1e12, 40.5);
    for (int x : {0, 50, 99})
        EXPECT_EQ(channel(img.pixel(x, 40), 16), 255u) << x;
    EXPECT_EQ(countInk(img), 100);

    // A steep line from far above to far below still crosses the right
    // column.
    reset();
    c.lineColor(kRed);
    c.lineWidth(2.0);
    // A width of 2 around x 50 covers columns 49 and 50, so the column read below is fully inked.
    c.line(50.0, -3e13, 50.0, 3e13);
    EXPECT_EQ(channel(img.pixel(50, 0), 16), 255u);
    EXPECT_EQ(channel(img.pixel(50, 99), 16), 255u);
}

TEST_F(Tela, NonFiniteOrAbsurdCoordinatesSkipTheShape)
{
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    c.fillColor(kRed);
    c.lineColor(kRed);
    // One bad value drops the whole shape; the finite corners are not drawn on their own.
    const double withNan[] = {10, 10, 50, nan, 50, 50};
    c.polygon(withNan);
    c.line(0, 0, inf, 50);
    c.ellipse(50, 50, nan, 10);
    c.rectangle(-inf, 0, 50, 50);
    c.roundedRect(0, 0, 50, 50, inf);
    c.star(50, 50, 20, nan, 0, 4);
    c.text(nan, 50, "x");
    c.blendImage(img.view(), 1 << 30, 0);
    // This value is finite but still refused, while 3e13 is drawn in the test above, so the limit
    // lies between the two.
    const double tooFar[] = {10, 10, 2e15, 10, 10, 50};
    c.polygon(tooFar);
    EXPECT_EQ(countInk(img), 0);
}

TEST_F(Tela, ShapesFillWhereTheyShould)
{
    c.noLine();
    c.fillColor(kRed);
    c.ellipse(50, 50, 10, 10);
    EXPECT_EQ(channel(img.pixel(50, 50), 16), 255u);
    EXPECT_EQ(channel(img.pixel(50, 42), 16), 255u);
    EXPECT_EQ(channel(img.pixel(50, 38), 16), 0u);
    EXPECT_EQ(channel(img.pixel(61, 50), 16), 0u);

    reset();
    c.noLine();
    c.fillColor(kRed);
    c.roundedRect(20, 20, 80, 80, 10);
    EXPECT_EQ(channel(img.pixel(20, 20), 16), 0u);  // the corner is cut off
    EXPECT_EQ(channel(img.pixel(50, 20), 16), 255u);
    // The corner's circle has its centre at (30, 30) and radius 10. Point (25, 25) is about 7.1
    // away and filled, while the pixel at (20, 20) lies more than 12 away and stays empty.
    EXPECT_EQ(channel(img.pixel(25, 25), 16), 255u);

    // The 30 x 20 shape with radii 10 and 6.
    reset();
    c.noLine();
    c.fillColor(kRed);
    c.roundedRect(10, 10, 40, 30, 10, 6);
    EXPECT_EQ(channel(img.pixel(10, 10), 16), 0u);
    EXPECT_LT(channel(img.pixel(11, 11), 16), 64u);
    EXPECT_EQ(channel(img.pixel(25, 10), 16), 255u);

    // Four rays, radii 18 and 8, from 45 degrees: the tips lie on the
    // diagonals, the axes only reach the inner radius.
    reset();
    c.noLine();
    c.fillColor(kRed);
    c.star(50, 50, 18, 8, std::numbers::pi / 4, 4);
    EXPECT_EQ(channel(img.pixel(50, 50), 16), 255u);
    EXPECT_EQ(channel(img.pixel(50 + 10, 50 + 10), 16), 255u);  // 14 px along the diagonal
    EXPECT_EQ(channel(img.pixel(50 + 14, 50), 16), 0u);         // 14 px along the axis

    reset();
    c.noLine();
    c.fillColor(kRed);
    c.triangle(10, 10, 90, 10, 10, 90);
    // The long side runs along x + y = 100, so (20, 20) with sum 40 is inside and (80, 80) with
    // sum 160 is outside.
    EXPECT_EQ(channel(img.pixel(20, 20), 16), 255u);
    EXPECT_EQ(channel(img.pixel(80, 80), 16), 0u);
}

TEST_F(Tela, SelfCrossingPolygonFillsByTheNonZeroRule)
{
    // A pentagram drawn in one stroke: its centre is wound twice and is
    // filled under the non-zero rule (the even-odd rule would leave a hole).
    c.noLine();
    c.fillColor(kRed);
    std::vector<double> xy;
    for (int i = 0; i < 5; ++i) {
        // Each step turns by 4/5 of pi, or 144 degrees, so it skips one tip of the star and the
        // strokes cross. Starting at minus pi / 2 puts the first tip at the top, as y grows
        // downwards.
        const double a = -std::numbers::pi / 2 + i * 4 * std::numbers::pi / 5;
        xy.push_back(50 + 40 * std::cos(a));
        xy.push_back(50 + 40 * std::sin(a));
    }
    c.polygon(xy);
    EXPECT_EQ(channel(img.pixel(50, 52), 16), 255u);
}

TEST_F(Tela, ArcsAreStrokedOnly)
{
    c.fillColor(kRed);
    c.lineColor(kBlue);
    c.lineWidth(3);
    c.arc(50, 50, 30, 30, 0.0, std::numbers::pi);  // the lower half, clockwise on screen
    // The stroke is 3 wide around radius 30, so at the bottom it covers y 78.5 to 81.5 and row 80
    // is fully blue.
    EXPECT_EQ(channel(img.pixel(50, 80), 0), 255u);
    EXPECT_EQ(channel(img.pixel(50, 20), 0), 0u);
    EXPECT_EQ(channel(img.pixel(50, 60), 16), 0u);  // no fill of the chord
}

TEST_F(Tela, ImagesBlendWithTheirOwnOpacityAndTheClip)
{
    Image32 src(3, 1);
    src.setPixel(0, 0, 0xFFFF0000u);  // opaque red
    src.setPixel(1, 0, 0x800000FFu);  // half blue
    src.setPixel(2, 0, 0x0000FF00u);  // transparent green
    c.blendImage(src.view(), 10, 10);
    EXPECT_EQ(img.pixel(10, 10), 0xFFFF0000u);
    // The source colour is not premultiplied: blue 255 at alpha 128 over black gives about 128.
    EXPECT_NEAR(static_cast<int>(channel(img.pixel(11, 10), 0)), 128, 1);
    EXPECT_EQ(img.pixel(12, 10), kBlackOpaque);
    // The right edge 21 is exclusive, so of the image placed at x 20 only its first column is
    // drawn.
    c.clipBox(0, 0, 21, 100);
    c.blendImage(src.view(), 20, 20);
    EXPECT_EQ(img.pixel(20, 20), 0xFFFF0000u);
    EXPECT_EQ(img.pixel(21, 20), kBlackOpaque);
    // Columns 0 and 1 of the source fall left of the picture, and the transparent third lands on x
    // 0, so that pixel stays black.
    c.blendImage(src.view(), -2, 30);  // partly off the picture
    EXPECT_EQ(img.pixel(0, 30), kBlackOpaque);
}

// ---------------------------------------------------------------------------
// Fonts and text

TEST(FontFiles, WindowsNamesMapToTheFreeFonts)
{
    const struct {
        const char* name;
        bool bold, italic;
        const char* file;
        bool slant;
    } rows[] = {
        {"ARIAL", false, false, "LiberationSans-Regular.ttf", false},
        {"Arial", true, false, "LiberationSans-Bold.ttf", false},
        {"ARIAL", true, true, "LiberationSans-BoldItalic.ttf", false},
        {"Times new roman", false, false, "LiberationSerif-Regular.ttf", false},
        {"COURIER NEW", false, false, "LiberationMono-Regular.ttf", false},
        {"TAHOMA", false, false, "tahoma.ttf", false},
        {"TAHOMA", true, false, "tahomabd.ttf", false},
        {"TAHOMA", true, true, "tahomabd.ttf", true},  // no italic file: slanted
    };
    for (const auto& r : rows) {
        const FontFile f = fontFileFor(r.name, r.bold, r.italic);
        // Only the file name is compared, so the folder that holds the fonts does not matter.
        EXPECT_EQ(std::filesystem::path(f.path).filename(), r.file) << r.name;
        EXPECT_EQ(f.slantItalic, r.slant) << r.name;
        EXPECT_GT(f.capHeight, 0.6);
        EXPECT_LT(f.capHeight, 0.8);
        EXPECT_GT(f.ascent + f.descent, 1.0);
    }
    // A name nobody knows still yields a file, so the caller gets a substitute instead of an empty
    // path.
    EXPECT_FALSE(fontFileFor("Some Font Nobody Has", false, false).path.empty());
}

TEST_F(Tela, TextWidthGrowsWithHeightAndMonospaceIsEven)
{
    ASSERT_TRUE(c.font("ARIAL", 20, false, false, 0.0));
    const double w20 = c.textWidth("Guidance");
    ASSERT_TRUE(c.font("ARIAL", 40, false, false, 0.0));
    // Text width scales with the font height, so twice the height gives twice the width; the half
    // pixel allows for rounding.
    EXPECT_NEAR(c.textWidth("Guidance"), 2 * w20, 0.5);
    EXPECT_GT(c.textWidth("MMMM"), c.textWidth("iiii"));
    ASSERT_TRUE(c.font("COURIER NEW", 20, false, false, 0.0));
    // In a monospaced font both strings add up four equal advances, so the widths can be compared
    // as equal doubles.
    EXPECT_DOUBLE_EQ(c.textWidth("MMMM"), c.textWidth("iiii"));
    EXPECT_EQ(c.textWidth(""), 0.0);
    EXPECT_GT(c.textWidth("\xFF\xFE broken"), 0.0);  // stray bytes measure, do not crash
    EXPECT_NEAR(c.capHeight(), 0.7 * 20, 1.5);
}

TEST_F(Tela, BadFontHeightsGiveNoFont)
{
    EXPECT_FALSE(c.font("ARIAL", 0.5, false, false, 0.0));
    EXPECT_FALSE(c.font("ARIAL", std::nan(""), false, false, 0.0));
    EXPECT_FALSE(c.font("ARIAL", 5000, false, false, 0.0));
    // The fixture has had no valid font so far, so a refused one leaves nothing to measure or draw
    // with. The width is then 0 and text() returns without ink.
    EXPECT_EQ(c.textWidth("abc"), 0.0);
    c.fillColor(kRed);
    c.text(50, 50, "abc");
    EXPECT_EQ(countInk(img), 0);
}

TEST(TelaTesto, AlignmentPlacesTheTextAroundItsAnchor)
{
    Image32 img(300, 200, kBlackOpaque);
    AggCanvas c;
    // Attach comes first, since it would undo the colour and alignment set after it. The letters H
    // and E have flat tops and feet and no descenders, so the ink box runs from the baseline to
    // the cap height.
    const auto draw = [&](AlignH h, AlignV v) {
        img.fill(kBlackOpaque);
        c.attach(img);
        EXPECT_TRUE(c.font("ARIAL", 40, true, false, 0.0));
        c.fillColor(kRed);
        c.noLine();
        c.textAlignment(h, v);
        c.text(150, 100, "HEH");
        return inkBox(img);
    };
    c.attach(img);
    ASSERT_TRUE(c.font("ARIAL", 40, true, false, 0.0));
    const double width = c.textWidth("HEH");
    const double cap = c.capHeight();

    Box b = draw(AlignH::Left, AlignV::Bottom);  // the default: baseline
    EXPECT_NEAR(b.bottom + 1, 100, 1);
    EXPECT_NEAR(b.top, 100 - cap, 1.5);
    EXPECT_NEAR(b.left, 150, 4);  // the letters' side bearing

    b = draw(AlignH::Right, AlignV::Top);
    EXPECT_NEAR(b.top, 100, 1.5);
    EXPECT_NEAR(b.right + 1, 150, 4);

    b = draw(AlignH::Center, AlignV::Center);
    // The bottom row belongs to the box, so 1 is added before halving: rows 86 to 113 give (86 +
    // 113 + 1) / 2 = 100.
    EXPECT_NEAR((b.top + b.bottom + 1) / 2.0, 100, 1.5);
    EXPECT_NEAR((b.left + b.right + 1) / 2.0, 150, 1.5);
    // The measured width includes the blank space beside the outer letters, so the ink may be a
    // few pixels narrower.
    EXPECT_NEAR(b.width(), width, 8);
}

TEST(TelaTesto, RoundOffAndOffsets)
{
    Image32 a(200, 100, kBlackOpaque);
    Image32 b(200, 100, kBlackOpaque);
    AggCanvas c;
    c.attach(a);
    ASSERT_TRUE(c.font("ARIAL", 30, false, false, 0.0));
    c.fillColor(kRed);
    // The anchor becomes (50 + 10, 60 - 5) = (60, 55), the point given directly for the second
    // picture.
    c.text(50.4, 60.4, "Ab", true, 10, -5);  // rounded to (50, 60), then moved
    c.attach(b);
    // Attaching b reset the fill colour but kept the font, so only the colour is set again.
    c.fillColor(kRed);
    c.text(60, 55, "Ab");
    EXPECT_EQ(a, b);
}

TEST(TelaTesto, OutlineUsesTheLineColourWhenWidthIsAboveZero)
{
    Image32 img(200, 100, kBlackOpaque);
    AggCanvas c;
    c.attach(img);
    ASSERT_TRUE(c.font("ARIAL", 50, true, false, 0.0));
    c.fillColor(kRed);
    c.lineColor(kBlue);
    c.lineWidth(0.0);
    c.text(10, 80, "W");
    int blue = 0;
    // Channel 0 is blue, which the red fill on black does not contain, so what is counted here can
    // come only from the outline. The threshold of 100 leaves out faint edge pixels.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            blue += channel(img.pixel(x, y), 0) > 100 ? 1 : 0;
    EXPECT_EQ(blue, 0);
    c.lineWidth(2.0);
    c.text(10, 80, "W");
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            blue += channel(img.pixel(x, y), 0) > 100 ? 1 : 0;
    EXPECT_GT(blue, 50);
}

TEST(TelaTesto, FlipRotationAndSlant)
{
    Image32 img(200, 200, kBlackOpaque);
    AggCanvas c;
    const auto ink = [&](double angle, bool flip, const char* font, bool italic, const char* text) {
        img.fill(kBlackOpaque);
        c.attach(img);
        // The flip has to be set after attach, which clears it.
        c.flipText(flip);
        EXPECT_TRUE(c.font(font, 40, false, italic, angle));
        c.fillColor(kRed);
        c.text(100, 100, text);
        return inkBox(img);
    };
    Box upright = ink(0.0, false, "ARIAL", false, "HHHH");
    EXPECT_LE(upright.bottom, 100);  // above the baseline on a y-down picture
    Box flipped = ink(0.0, true, "ARIAL", false, "HHHH");
    EXPECT_GE(flipped.top, 99);      // mirrored below it
    Box turned = ink(std::numbers::pi / 2, false, "ARIAL", false, "HHHH");
    // Upright, the four letters are wider than they are high, so a quarter turn in either
    // direction makes the box higher than wide.
    EXPECT_GT(turned.height(), turned.width());
    // Tahoma has no italic file: the slant is made, so the top of an "l"
    // leans to the right of its foot.
    const auto leanOf = [&](bool italic) {
        ink(0.0, false, "TAHOMA", italic, "l");
        int topX = -1;
        int footX = -1;
        const Box b = inkBox(img);
        // Finds the leftmost ink one row inside the top and one row inside the foot, because the
        // outermost rows may be only partly covered. Without ink the loop does not run and both
        // stay at -1, which gives a lean of 0 and fails the slanted case.
        for (int x = b.left; x <= b.right; ++x) {
            if (img.pixel(x, b.top + 1) != kBlackOpaque && topX < 0)
                topX = x;
            if (img.pixel(x, b.bottom - 1) != kBlackOpaque && footX < 0)
                footX = x;
        }
        return topX - footX;
    };
    EXPECT_LE(leanOf(false), 1);
    EXPECT_GE(leanOf(true), 4);
}

TEST(TelaTesto, DetachedCanvasDrawsNothing)
{
    AggCanvas c;
    // A stride of 400 bytes fits 100 pixels of 4 bytes, so the null buffer alone makes the canvas
    // detached. The calls below have no picture to check; they pass by returning without touching
    // memory.
    c.attach(nullptr, 100, 100, 400);
    EXPECT_FALSE(c.attached());
    c.fillColor(kRed);
    c.rectangle(0, 0, 10, 10);
    c.clearAll(kRed);
    c.text(1, 1, "x");
    Image32 empty;
    c.attach(empty);
    EXPECT_FALSE(c.attached());
}

// Fonts that carry hand-made bitmap strikes for small sizes (Tahoma has them
// from 8 to 16 px) must still be drawn from their outlines at those sizes.
TEST(TelaTesto, FontsWithBitmapStrikesDrawAtEverySize)
{
    if (fontFileFor("TAHOMA", false, false).path.empty())
        GTEST_SKIP() << "no Tahoma";
    // The first four sizes fall in the range with strikes and 24 lies above it, for comparison.
    for (const double px : {11.0, 13.0, 15.0, 16.0, 24.0}) {
        SCOPED_TRACE(px);
        // A new picture and canvas for each size keep the ink of one size out of the count of the
        // next.
        Image32 img(120, 40, kBlackOpaque);
        AggCanvas c;
        c.attach(img);
        ASSERT_TRUE(c.font("TAHOMA", px, false, false, 0.0));
        c.fillColor(0xFFFFFF);
        c.noLine();
        EXPECT_GT(c.textWidth("Map 15"), 0.0);
        c.text(5, 30, "Map 15");
        EXPECT_GT(countInk(img), 20);
    }
}
