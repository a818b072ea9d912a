// labels: settings
#include "core/program_state.h"

#include <gtest/gtest.h>

#include "core/ini_file.h"

using namespace velkor;
namespace fs = std::filesystem;

// Checks a state that has read no settings file, so these are the values in force wherever nothing
// is stored.
TEST(ProgramState, StartValues)
{
    const ProgramState s;
    EXPECT_EQ(s.AppStatus, 0);
    EXPECT_EQ(s.NomeIni, "VELKOR.INI");
    EXPECT_EQ(s.TipoPannelloDistribuzione, 2);
    EXPECT_EQ(s.RunningHookColor, 0x00FF00u);
    EXPECT_EQ(s.FinalHookColor, 0x008000u);
    EXPECT_EQ(s.VKSpessLinePassAgganc, 2.8);
    EXPECT_EQ(s.StrPause.get(), "Pause");
    EXPECT_TRUE(s.Aggiorn_InizioProcesso);
    EXPECT_FALSE(s.Aggiorn_FineProcesso);
    EXPECT_EQ(s.FormatUM.Sup_ActualIndex(), -1);
}

TEST(ProgramState, StoredFoldersForThisSystem)
{
    const fs::path base = "/srv/velkor";
    struct Case {
        const char* stored;
        const char* folder;  // nullptr: the default is used
    };
    // Relative folders are joined to the base and backslashes turned into slashes. Dots are
    // resolved: "..\shared\" climbs out of /srv/velkor to /srv/shared/. A missing final slash is
    // not added to an absolute path.
    const Case cases[] = {
        {"Data\\", "/srv/velkor/Data/"},
        {"Lavori\\2026\\", "/srv/velkor/Lavori/2026/"},
        {"/mnt/usb/Jobs", "/mnt/usb/Jobs"},
        {"  /mnt/usb/Jobs/  ", "/mnt/usb/Jobs/"},
        {"..\\shared\\", "/srv/shared/"},
        {"C:\\Velkor\\Data\\", nullptr},  // a Windows drive names nothing here
        {"d:/data", nullptr},
        {"", nullptr},
        {"   ", nullptr},
    };
    for (const Case& c : cases) {
        const auto folder = cartellaDaImpostazione(c.stored, base);
        // Stops here on a mismatch, before the stream or the comparison below can use the wrong
        // kind of result.
        ASSERT_EQ(folder.has_value(), c.folder != nullptr) << c.stored;
        if (folder) {
            EXPECT_EQ(folder->string(), c.folder) << c.stored;
        }
    }
}

TEST(ProgramState, FoldersOfTheSettingsFile)
{
    ProgramState s;
    s.Directory = "/srv/velkor/";
    IniFile ini;
    // The section is found although its name is in small letters. DirData names a Windows drive,
    // so the default Data/ is used; DirDrv is relative and is joined to Directory.
    ini.loadBytes("[dir]\r\nDirData=D:\\Old\\Data\\\r\nDirDrv=Drivers\\\r\n[Dir]\r\nDirTmp=/tmp/vk\r\n");
    leggiCartelle(ini, s);
    EXPECT_EQ(s.DirLavori, "/srv/velkor/Data/");
    EXPECT_EQ(s.DirLavBuffer, "/srv/velkor/Data_Buffer/");
    EXPECT_EQ(s.DirLavKML, "/srv/velkor/Data/KML/");
    EXPECT_EQ(s.DirLavDemo, "/srv/velkor/Data/Demo/");
    EXPECT_EQ(s.DirDrv, "/srv/velkor/Drivers/");
    // Keys that are not in the file give default folders under Directory.
    EXPECT_EQ(s.DirDXF, "/srv/velkor/DXF/");
    EXPECT_EQ(s.DirPictures, "/srv/velkor/Pictures/");
    EXPECT_EQ(s.DirSupport, "/srv/velkor/SUPPORT/");
    EXPECT_EQ(s.DirTmp, "/srv/velkor/TMP/");  // the second [Dir] section is not read

    // Moving the data folder moves the KML and demo folders with it.
    IniFile moved;
    moved.loadBytes("[Dir]\nDirData=/media/usb/Lavori\\\n");
    // The same state is filled a second time, so folders derived from the earlier data folder
    // would show up here if they were kept. The settings file stays in Directory and doesn't
    // follow the data folder.
    leggiCartelle(moved, s);
    EXPECT_EQ(s.DirLavori, "/media/usb/Lavori/");
    EXPECT_EQ(s.DirLavKML, "/media/usb/Lavori/KML/");
    EXPECT_EQ(s.DirLavDemo, "/media/usb/Lavori/Demo/");
    EXPECT_EQ(s.fileImpostazioni(), "/srv/velkor/VELKOR.INI");
}
