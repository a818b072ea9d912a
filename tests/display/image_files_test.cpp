/*
 * Checks the picture code from bytes to pixels: PNG written and read back, BMP decoded, the format
 * of a file recognised, and pictures clipped or cut into pieces. BMP input is built in memory by
 * small helpers, so a test can patch one header byte and see the decoder's answer. Tests that need
 * real files put them in a temporary directory of their own. Pixels are compared as 32-bit values
 * with alpha in the top byte, then red, green and blue.
 */
#include "display/image_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>

#include "display/immagini.h"
#include "platform/file_system.h"

using namespace velkor;
namespace fs = std::filesystem;

namespace {

// Process id and a random number keep parallel runs apart. The destructor removes the directory
// even when a failed ASSERT leaves the test early.
struct TempDir {
    TempDir()
        : path(fs::temp_directory_path() / ("velkor-img-" + std::to_string(::getpid()) + "-" +
                                            std::to_string(std::random_device{}())))
    {
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
    fs::path path;
};

// Writes the low byte first whatever the host's byte order, as BMP headers require: 40 becomes 28
// 00 00 00 in hex.
void le32(std::string& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void le16(std::string& b, std::uint16_t v)
{
    b.push_back(static_cast<char>(v & 0xFF));
    b.push_back(static_cast<char>(v >> 8));
}

// A Windows bitmap with a 40-byte header; `rows` are the pixel rows as
// stored (already padded), `palette` the 8-bit palette entries.
std::string bmp(int width, int height, int bits, const std::string& rows, const std::vector<std::uint32_t>& palette = {})
{
    std::string b = "BM";
    // Pixels start after the 14-byte file header, the 40-byte info header and four bytes per
    // palette entry: 54 without a palette, 62 with two entries.
    const std::uint32_t offset = 14 + 40 + static_cast<std::uint32_t>(palette.size()) * 4;
    le32(b, offset + static_cast<std::uint32_t>(rows.size()));
    le32(b, 0);
    le32(b, offset);
    le32(b, 40);
    le32(b, static_cast<std::uint32_t>(width));
    le32(b, static_cast<std::uint32_t>(height));
    le16(b, 1);
    le16(b, static_cast<std::uint16_t>(bits));
    le32(b, 0);  // BI_RGB
    le32(b, static_cast<std::uint32_t>(rows.size()));
    le32(b, 2835);
    le32(b, 2835);
    le32(b, static_cast<std::uint32_t>(palette.size()));
    le32(b, 0);
    for (std::uint32_t p : palette)
        le32(b, p);
    return b + rows;
}

} // namespace

TEST(ImmaginiPng, RoundTripKeepsEveryPixelAndItsAlpha)
{
    Image32 img(7, 5);
    // Alpha runs from 0 to 216 across the columns while the colours stay non-zero, so a codec that
    // drops the colour of transparent pixels or premultiplies it would fail the comparison.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            img.setPixel(x, y, (static_cast<std::uint32_t>(x * 36) << 24) | (static_cast<std::uint32_t>(y * 50) << 16) |
                                   (static_cast<std::uint32_t>(x * 30) << 8) | 0x11u);
    img.setPixel(0, 0, 0xFFFFFFFFu);
    TempDir dir;
    const fs::path file = dir.path / "picture.png";
    ASSERT_TRUE(writePng(img, file));
    const auto back = readPng(file);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, img);
}

TEST(ImmaginiPng, BrokenOrEmptyInputIsRefused)
{
    std::string error;
    EXPECT_FALSE(decodePng("not a png at all", &error));
    EXPECT_FALSE(error.empty());
    const std::string good = encodePng(Image32(4, 4, 0xFF123456u));
    ASSERT_FALSE(good.empty());
    // Half a valid file has a good signature but incomplete data, a different failure from the
    // text above.
    EXPECT_FALSE(decodePng(good.substr(0, good.size() / 2)));
    EXPECT_TRUE(encodePng(Image32()).empty());
    TempDir dir;
    EXPECT_FALSE(writePng(Image32(), dir.path / "empty.png"));
    EXPECT_FALSE(readPng(dir.path / "missing.png"));
}

TEST(ImmaginiBmp, TwentyFourBitBottomUpWithPadding)
{
    // 2 x 2: bottom row blue, white; top row red, green. Rows padded to 8.
    std::string rows;
    // The explicit length is needed because the literal contains zero bytes, which would otherwise
    // end the string. Each pixel is stored blue, green, red.
    rows += std::string("\xFF\x00\x00" "\xFF\xFF\xFF" "\x00\x00", 8);
    rows += std::string("\x00\x00\xFF" "\x00\xFF\x00" "\x00\x00", 8);
    const auto img = decodeBmp(bmp(2, 2, 24, rows));
    ASSERT_TRUE(img);
    EXPECT_EQ(img->pixel(0, 0), 0xFFFF0000u);  // red, top-left
    EXPECT_EQ(img->pixel(1, 0), 0xFF00FF00u);
    EXPECT_EQ(img->pixel(0, 1), 0xFF0000FFu);
    EXPECT_EQ(img->pixel(1, 1), 0xFFFFFFFFu);
}

TEST(ImmaginiBmp, ThirtyTwoBitTopDownKeepsAlphaOnlyWhenThere)
{
    std::string rows("\x10\x20\x30\x00" "\x40\x50\x60\x00", 8);
    std::string file = bmp(2, 1, 32, rows);
    // A negative height means rows top-down.
    file[22] = static_cast<char>(0xFF);
    // Bytes 22 to 25 hold the height, so four 0xFF bytes read as -1: a single row.
    file[23] = file[24] = file[25] = static_cast<char>(0xFF);
    auto img = decodeBmp(file);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->pixel(0, 0), 0xFF302010u);  // no alpha anywhere: opaque
    // One non-zero alpha is enough to make the whole channel count, so the second pixel keeps its
    // alpha of 0 instead of turning opaque.
    rows[3] = static_cast<char>(0x80);
    img = decodeBmp(bmp(2, 1, 32, rows));
    ASSERT_TRUE(img);
    EXPECT_EQ(img->pixel(0, 0), 0x80302010u);
    EXPECT_EQ(img->pixel(1, 0), 0x00605040u);
}

TEST(ImmaginiBmp, PaletteAndBrokenFiles)
{
    // The single index byte picks palette entry 1, and three more bytes pad the row to four. The
    // entry's own top byte is 0, yet the pixel must come out opaque.
    std::string rows("\x01\x00\x00\x00", 4);
    const auto img = decodeBmp(bmp(1, 1, 8, rows, {0x000000, 0x00ABCDEF}));
    ASSERT_TRUE(img);
    EXPECT_EQ(img->pixel(0, 0), 0xFFABCDEFu);

    const std::string good = bmp(2, 2, 24, std::string(16, '\0'));
    EXPECT_FALSE(decodeBmp(good.substr(0, good.size() - 3)));  // cut short
    std::string compressed = good;
    compressed[30] = 1;  // RLE
    EXPECT_FALSE(decodeBmp(compressed));
    std::string huge = good;
    // Width sits in bytes 18 to 21, low byte first, so 2 becomes 0x007F7F02, over eight million
    // pixels.
    huge[19] = huge[20] = 0x7F;  // width far beyond any picture
    EXPECT_FALSE(decodeBmp(huge));
    std::string noPixels = good;
    // The offset changes from 54 to 240 while the file has only 70 bytes.
    noPixels[10] = static_cast<char>(0xF0);  // pixel data past the end
    EXPECT_FALSE(decodeBmp(noPixels));
    EXPECT_FALSE(decodeBmp("BM"));
}

TEST(ImmaginiFile, ReadImageFileTellsTheFormatsApart)
{
    TempDir dir;
    ASSERT_TRUE(platform::writeFileAtomic(dir.path / "a.bmp", bmp(1, 1, 24, std::string("\x00\x00\xFF\x00", 4))));
    // The content decides the decoder, so a PNG under a .bmp name must still be read.
    ASSERT_TRUE(writePng(Image32(1, 1, 0xFF00FF00u), dir.path / "b.bmp"));  // a PNG whatever its name
    EXPECT_EQ(readImageFile(dir.path / "a.bmp")->pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(readImageFile(dir.path / "b.bmp")->pixel(0, 0), 0xFF00FF00u);
    EXPECT_FALSE(readImageFile(dir.path / "none.bmp"));
}

TEST(Image32, CopyIsClippedToThePicture)
{
    Image32 img(4, 3, 0xFF000000u);
    img.setPixel(3, 2, 0xFFFFFFFFu);
    // From (2, 1) only two columns and two rows are left of the 4 x 3 picture, and its corner (3,
    // 2) lands at (1, 1).
    const Image32 c = img.copy(2, 1, 10, 10);
    EXPECT_EQ(c.width(), 2);
    EXPECT_EQ(c.height(), 2);
    EXPECT_EQ(c.pixel(1, 1), 0xFFFFFFFFu);
    EXPECT_TRUE(img.copy(5, 0, 2, 2).isNull());
    EXPECT_TRUE(Image32(0, 10).isNull());
    EXPECT_TRUE(Image32(Image32::kMaxSide + 1, 1).isNull());
    // Reading outside the picture gives 0, distinct from the opaque black fill.
    EXPECT_EQ(img.pixel(-1, 0), 0u);
}

TEST(Strisce, CutIntoPicturesAndDropTheRemainder)
{
    Image32 strip(25, 10, 0);
    // Each column carries its own number in the blue byte, which shows where a piece was cut.
    for (int x = 0; x < 25; ++x)
        strip.setPixel(x, 0, 0xFF000000u | static_cast<std::uint32_t>(x));
    const auto pics = TagliaStriscia(strip, 10, 10);
    // 25 columns hold two pieces of 10 and the last five are dropped; the second piece starts at
    // column 10, hence 0x0A.
    ASSERT_EQ(pics.size(), 2u);
    EXPECT_EQ(pics[1].pixel(0, 0), 0xFF00000Au);
    EXPECT_TRUE(TagliaStriscia(strip, 10, 9).empty());  // wrong height
    // A piece width of zero gives an empty list.
    EXPECT_TRUE(TagliaStriscia(strip, 0, 10).empty());
}
