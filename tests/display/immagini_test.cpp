#include "display/immagini.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>

#include "display/image_files.h"

using namespace velkor;
namespace fs = std::filesystem;

namespace {

const fs::path kData = fs::path(VELKOR_SOURCE_DIR) / "data";

struct TempDir {
    TempDir()
        : path(fs::temp_directory_path() / ("velkor-pict-" + std::to_string(::getpid()) + "-" +
                                            std::to_string(std::random_device{}())))
    {
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
    void touch(const std::string& name) const { EXPECT_TRUE(writePng(Image32(2, 2, 0xFF00FF00u), path / name)); }
    fs::path path;
};

} // namespace

TEST(CreaTutteBmp, ShippedListsHoldTheirPicturesAtTheirSizes)
{
    const auto img = CreaTutteBmp(kData / "Images", std::nullopt);
    const struct {
        const char* name;
        const std::vector<Image32>& list;
        std::size_t count;
        int w, h;
    } rows[] = {
        {"buttons 80", img->Bmp_Pulsanti, 27, 80, 80},
        {"info 40", img->Bmp_Info, 13, 40, 40},
        {"server icons", img->Bmp_FlashIconServer, 8, 192, 192},
        {"general icons", img->Bmp_FlashIcon, 5, 256, 256},
        {"small icons", img->Bmp_FlashIconSmall, 2, 96, 96},
        {"check marks", img->Bmp_Check, 6, 64, 64},
        {"contacts", img->Bmp_Contatti, 3, 24, 24},
        {"devices", img->Bmp_Device, 6, 80, 72},
        {"manual 80", img->Bmp_Manuale_80, 10, 80, 80},
        {"manual 40", img->Bmp_Manuale_40, 16, 40, 40},
    };
    for (const auto& r : rows) {
        ASSERT_EQ(r.list.size(), r.count) << r.name;
        for (const Image32& p : r.list) {
            EXPECT_EQ(p.width(), r.w) << r.name;
            EXPECT_EQ(p.height(), r.h) << r.name;
            EXPECT_TRUE(ImgCheckPFormat(p));
        }
    }
    EXPECT_EQ(img->Bmp_PulsGraf.size(), 15u);
    EXPECT_EQ(img->Bmp_PulsMod.size(), 9u);
    EXPECT_FALSE(img->Bmp_Presentazione);
    // Each picture is drawn: no list holds a blank one.
    for (const Image32& p : img->Bmp_Pulsanti) {
        int opaque = 0;
        for (int y = 0; y < p.height(); ++y)
            for (int x = 0; x < p.width(); ++x)
                opaque += (p.pixel(x, y) >> 24) == 255 ? 1 : 0;
        EXPECT_GT(opaque, 80 * 80 / 2);
    }
}

TEST(CreaTutteBmp, DayAndNightPicturesFollowThePalette)
{
    const auto img = CreaTutteBmp(kData / "Images", std::nullopt);
    const Image32* day = img->Bmp_PulsGraf_DN(0, 0);
    const Image32* night = img->Bmp_PulsGraf_DN(0, 1);
    ASSERT_NE(day, nullptr);
    ASSERT_NE(night, nullptr);
    EXPECT_NE(*day, *night);
    EXPECT_EQ(img->Bmp_PulsGraf_DN(15, 0), nullptr);
    EXPECT_EQ(img->Bmp_PulsGraf_DN(-1, 0), nullptr);
    EXPECT_EQ(img->Bmp_PulsMod_DN(0, 2), nullptr);
    EXPECT_NE(img->Bmp_PulsMod_DN(8, 1), nullptr);
}

TEST(CreaTutteBmp, MissingFolderGivesEmptyListsNotAFailure)
{
    const auto img = CreaTutteBmp("/nonexistent/folder", std::nullopt);
    EXPECT_TRUE(img->Bmp_Pulsanti.empty());
    EXPECT_EQ(img->Bmp_PulsGraf_DN(0, 0), nullptr);
}

TEST(CreaTutteBmp, StartPictureIsFlattenedOntoWhite)
{
    TempDir dir;
    Image32 pic(2, 1);
    pic.setPixel(0, 0, 0x00000000u);  // transparent: white
    pic.setPixel(1, 0, 0x80000000u);  // half black: grey
    ASSERT_TRUE(writePng(pic, dir.path / "VELKOR_A.png"));
    const auto img = CreaTutteBmp(dir.path, dir.path / "VELKOR_A.png");
    ASSERT_TRUE(img->Bmp_Presentazione);
    EXPECT_EQ(img->Bmp_Presentazione->pixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(img->Bmp_Presentazione->pixel(1, 0), 0xFF7F7F7Fu);
}

TEST(ScegliPresentazione, NameRules)
{
    TempDir dir;
    dir.touch("VELKOR_B.png");
    dir.touch("SEMINATRICE.BMP");
    dir.touch("Fendt.bmp");
    TCandidatiPresentazione c;
    c.Lettera = 'B';
    EXPECT_EQ(ScegliPresentazione(dir.path, c)->filename(), "VELKOR_B.png");
    c.Lettera = 'C';
    EXPECT_FALSE(ScegliPresentazione(dir.path, c));

    // Industry 4.0: its picture name, else the tractor's name.
    c.Industria40Attivo = true;
    c.Industria40Picture = "  nothing  ";
    c.Macchina = "fendt";
    EXPECT_EQ(ScegliPresentazione(dir.path, c)->filename(), "Fendt.bmp");
    // The seeder's implement wins when its picture exists.
    c.PandrelAttivo = true;
    c.Attrezzatura = "Seminatrice";
    EXPECT_EQ(ScegliPresentazione(dir.path, c)->filename(), "SEMINATRICE.BMP");
    // Names never leave the folder.
    c = {};
    c.Industria40Attivo = true;
    c.Industria40Picture = "../" + dir.path.filename().string() + "/Fendt";
    c.Lettera = 'B';
    EXPECT_EQ(ScegliPresentazione(dir.path, c)->filename(), "VELKOR_B.png");
}

TEST(ScegliPresentazione, ShippedStartPicturesExistForEveryEdition)
{
    for (char letter : {'A', 'B', 'C', 'D', 'F', 'G', 'H'}) {
        TCandidatiPresentazione c;
        c.Lettera = letter;
        const auto file = ScegliPresentazione(kData / "Pictures", c);
        ASSERT_TRUE(file) << letter;
        EXPECT_TRUE(readImageFile(*file)) << letter;
    }
}
