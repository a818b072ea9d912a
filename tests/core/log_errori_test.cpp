// labels: settings
#include "core/log_errori.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <unistd.h>

#include "core/text_list.h"
#include "platform/file_system.h"

using namespace velkor;
namespace fs = std::filesystem;

namespace {

class TempDir {
public:
    TempDir()
        : path_(fs::temp_directory_path() /
                ("velkor-log-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}())))
    {
        fs::create_directories(path_);
    }
    ~TempDir() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

std::vector<std::string> linesOf(const fs::path& file)
{
    const auto bytes = platform::readFileBytes(file);
    return bytes ? splitTextLines(decodeTextList(*bytes)) : std::vector<std::string>{};
}

ErrorLog::Options options(const fs::path& dir, bool debug, bool fast = false)
{
    ErrorLog::Options o;
    o.Directory = dir;
    o.DebugMode = debug;
    o.NoDebugLogSaveDirect = fast;
    o.VKLettera = 'B';
    return o;
}

} // namespace

TEST(LogErrori, NoFileOutsideDebugMode)
{
    TempDir dir;
    for (bool fast : {false, true}) {
        ErrorLog log(options(dir.path(), false, fast), [] { return CivilDate{2026, 3, 5}; });
        EXPECT_TRUE(log.VKSalvaLOGErrori("turn curve failed"));
        EXPECT_TRUE(log.VKSalvaFileLOGGlobale("Orvalenzia B 10.00 (209)"));
        EXPECT_TRUE(log.DebugSL().empty());
    }
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(LogErrori, TwoMessagesOnOneDayGiveFourLines)
{
    TempDir dir;
    CivilDate day{2026, 3, 5};
    ErrorLog log(options(dir.path(), true), [&] { return day; });
    std::optional<LogLavoro> job;
    log.setJobSource([&] { return job; });

    EXPECT_TRUE(log.VKSalvaLOGErrori("first"));
    job = LogLavoro{"Vigna nord", 3};
    EXPECT_TRUE(log.VKSalvaLOGErrori("second: caffè"));

    const fs::path file = dir.path() / "TMP" / "VKError20260305.LOG";
    EXPECT_EQ(linesOf(file), (std::vector<std::string>{
                                 "05-03-2026  None Work",
                                 "  first",
                                 "05-03-2026  Work Name: Vigna nord  Work Mod:B  Work Fase:3",
                                 "  second: caffè",
                             }));
    // Written in the ANSI code page with CR LF, as the old log was.
    EXPECT_NE(platform::readFileBytes(file)->find("caff\xE8\r\n"), std::string::npos);

    day = CivilDate{2026, 3, 6};  // a new day starts a new file
    EXPECT_TRUE(log.VKSalvaLOGErrori("third"));
    EXPECT_EQ(linesOf(file).size(), 4u);
    EXPECT_EQ(linesOf(dir.path() / "TMP" / "VKError20260306.LOG").size(), 2u);
}

TEST(LogErrori, FastModeKeepsLinesUntilExit)
{
    TempDir dir;
    ErrorLog log(options(dir.path(), true, true), [] { return CivilDate{2026, 12, 31}; });
    log.VKSalvaLOGErrori("one");
    log.VKSalvaLOGErrori("two");
    EXPECT_EQ(log.DebugSL().size(), 4u);
    EXPECT_FALSE(fs::exists(dir.path() / "TMP"));

    EXPECT_TRUE(log.VKSalvaFileLOGGlobale("Orvalenzia B 10.00 (209)"));
    const auto lines = linesOf(dir.path() / "TMP" / "VKError20261231.LOG");
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1], "  one");
    EXPECT_EQ(lines[3], "  two");
    EXPECT_EQ(lines[4], "31-12-2026  CLOSE APP Orvalenzia B 10.00 (209)");
    EXPECT_TRUE(log.DebugSL().empty());

    // With a job open the closing line carries the date only.
    log.setJobSource([] { return std::optional<LogLavoro>(LogLavoro{"J", 1}); });
    EXPECT_TRUE(log.VKSalvaFileLOGGlobale("title"));
    EXPECT_EQ(linesOf(dir.path() / "TMP" / "VKError20261231.LOG").back(), "31-12-2026  ");
}

TEST(LogErrori, AnExistingTmpFolderOfAnotherCaseIsUsed)
{
    TempDir dir;
    fs::create_directories(dir.path() / "tmp");
    ErrorLog log(options(dir.path(), true), [] { return CivilDate{2026, 1, 2}; });
    EXPECT_TRUE(log.VKSalvaLOGErrori("x"));
    EXPECT_TRUE(fs::exists(dir.path() / "tmp" / "VKError20260102.LOG"));
    EXPECT_FALSE(fs::exists(dir.path() / "TMP"));
}

TEST(LogErrori, ProgramLogIsOffUntilInstalled)
{
    TempDir dir;
    VKSalvaLOGErrori("before");  // nothing installed: nothing happens
    auto log = std::make_shared<ErrorLog>(options(dir.path(), true), [] { return CivilDate{2026, 1, 2}; });
    installaLogErrori(log);
    VKSalvaLOGErrori("after");
    installaLogErrori(nullptr);
    VKSalvaLOGErrori("gone");
    EXPECT_EQ(linesOf(dir.path() / "TMP" / "VKError20260102.LOG"),
              (std::vector<std::string>{"02-01-2026  None Work", "  after"}));
}
