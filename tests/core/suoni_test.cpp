// labels: settings
#include "core/suoni.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <unistd.h>

#include "platform/file_system.h"
#include "platform/process.h"

using namespace velkor;
namespace fs = std::filesystem;

namespace {

class TempDir {
public:
    TempDir()
        : path_(fs::temp_directory_path() /
                ("velkor-snd-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}())))
    {
        fs::create_directories(path_);
    }
    ~TempDir() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

const fs::path kShipped = fs::path(VELKOR_SOURCE_DIR) / "data";

struct Expected {
    int code;
    const char* file;
};
const Expected kTable[] = {
    {100, "Intro.Wav"},      {101, "Click.Wav"},      {200, "MsgWarning.Wav"}, {201, "MsgError.Wav"},
    {300, "WorkNew.Wav"},    {301, "WorkEnd.Wav"},    {400, "PassHook.Wav"},   {401, "PassDrop.Wav"},
    {402, "PassBegin.Wav"},  {403, "PassEnd.Wav"},    {500, "DistError1.Wav"}, {501, "DistError2.Wav"},
    {600, "GPSError1.Wav"},  {601, "GPSError2.Wav"},  {700, "Back.Wav"},
};

} // namespace

TEST(Suoni, EveryCodePlaysItsFileAndUnknownCodesNothing)
{
    auto sink = std::make_shared<RecordingSoundSink>();
    installaSuoni(kShipped, sink);
    for (const Expected& e : kTable)
        VKSuona(e.code);
    for (int unknown : {0, -1, 102, 202, 302, 404, 502, 602, 701, 1000})
        VKSuona(unknown);

    const auto played = sink->played();
    ASSERT_EQ(played.size(), std::size(kTable));
    for (std::size_t i = 0; i < played.size(); ++i) {
        EXPECT_EQ(played[i].code, kTable[i].code);
        EXPECT_EQ(played[i].file, kShipped / "Sound" / kTable[i].file);
    }
    EXPECT_EQ(tabellaSuoni().size(), std::size(kTable));
    installaSuoni({}, nullptr);
}

TEST(Suoni, MissingFileOrNoSinkPlaysNothing)
{
    TempDir dir;
    fs::create_directories(dir.path() / "sound");
    std::ofstream(dir.path() / "sound" / "click.wav") << "RIFF";  // other case, as copied by hand

    auto sink = std::make_shared<RecordingSoundSink>();
    installaSuoni(dir.path(), sink);
    VKSuona(101);  // found whatever the case
    VKSuona(200);  // its file is missing
    const auto played = sink->played();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].file, dir.path() / "sound" / "click.wav");

    installaSuoni(dir.path(), nullptr);
    VKSuona(101);  // no sink installed: silent, no failure
    EXPECT_EQ(sink->played().size(), 1u);
}

TEST(Suoni, ShippedSoundsDecodeAndDiffer)
{
    const fs::path sox = "/usr/bin/sox";
    ASSERT_TRUE(fs::exists(sox)) << "sox is needed (scripts/packages.txt)";
    std::set<std::string> contents;
    for (const Expected& e : kTable) {
        const fs::path file = kShipped / "Sound" / e.file;
        ASSERT_TRUE(fs::exists(file)) << file;
        const platform::ProcessResult info = platform::runProcess(sox, {"--i", file.string()}, std::chrono::seconds(30));
        ASSERT_TRUE(info.started) << info.error;
        EXPECT_EQ(info.exitCode, 0) << e.file << ": " << info.error;
        EXPECT_NE(info.output.find("Sample Encoding: 16-bit Signed Integer PCM"), std::string::npos) << e.file;
        // It must also decode to the end, not only have a good header.
        const platform::ProcessResult decode =
            platform::runProcess(sox, {file.string(), "-n", "stat"}, std::chrono::seconds(30));
        EXPECT_EQ(decode.exitCode, 0) << e.file << ": " << decode.error;
        EXPECT_NE(decode.error.find("Length (seconds)"), std::string::npos) << e.file;
        contents.insert(*platform::readFileBytes(file));
    }
    EXPECT_EQ(contents.size(), std::size(kTable)) << "two events share the same sound";
}

// A generated tone goes to the sink as a request and returns at once; a
// tone of no length or frequency asks for nothing.
TEST(Suoni, ToneRequestsReachTheSink)
{
    auto sink = std::make_shared<RecordingSoundSink>();
    installaSuoni(fs::temp_directory_path(), sink);
    VKTono(1000, 500);
    VKTono(1000, 0);
    VKTono(0, 300);
    VKTono(1000, -5);
    VKTono(1000, 1000);
    const auto toni = sink->tones();
    ASSERT_EQ(toni.size(), 2u);
    EXPECT_EQ(toni[0].frequency, 1000);
    EXPECT_EQ(toni[0].durationMs, 500);
    EXPECT_EQ(toni[1].durationMs, 1000);
    EXPECT_TRUE(sink->played().empty());
    installaSuoni(fs::temp_directory_path(), nullptr);
    VKTono(1000, 500);
    EXPECT_EQ(sink->tones().size(), 2u);
}
