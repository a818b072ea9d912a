// labels: threads
#include "core/ini_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <thread>
#include <unistd.h>

using velkor::IniFile;
namespace fs = std::filesystem;

TEST(IniFileThreads, TwoWritersOfOneFileLoseNothing)
{
    const fs::path dir = fs::temp_directory_path() /
                         ("velkor-ini-thr-" + std::to_string(::getpid()) + "-" +
                          std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    const fs::path file = dir / "VELKOR.INI";
    constexpr int kUpdates = 500;

    // Each thread fills its own section, so a key missing at the end means that one update
    // overwrote the other's result.
    auto writer = [&](const char* section) {
        for (int i = 0; i < kUpdates; ++i)
            ASSERT_TRUE(IniFile::update(file, [&](IniFile& ini) {
                ini.writeInt(section, "K" + std::to_string(i), i);
                // The count is read and raised inside the callback, on the content just loaded.
                // Had the two updates overlapped, one increment would be lost and the total would
                // fall below 500.
                ini.writeInt(section, "Count", ini.readInt(section, "Count", 0) + 1);
            }));
    };
    std::thread a(writer, "ThreadA");
    std::thread b(writer, "ThreadB");
    a.join();
    b.join();

    IniFile ini;
    ASSERT_TRUE(ini.load(file));
    for (const char* section : {"ThreadA", "ThreadB"}) {
        EXPECT_EQ(ini.readInt(section, "Count", 0), kUpdates) << section;
        // 500 numbered keys plus Count make 501.
        EXPECT_EQ(ini.keys(section).size(), static_cast<std::size_t>(kUpdates + 1)) << section;
        for (int i = 0; i < kUpdates; ++i)
            EXPECT_EQ(ini.readInt(section, "K" + std::to_string(i), -1), i);
    }
    fs::remove_all(dir);
}
