// labels: settings threads
// The settings file, the error log, the translation table and the sounds are
// used by the window thread and the computation thread at once.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <random>
#include <thread>
#include <unistd.h>

#include "core/impostazioni.h"
#include "core/ini_file.h"
#include "core/log_errori.h"
#include "core/program_state.h"
#include "core/suoni.h"
#include "core/text_list.h"
#include "core/traduzioni.h"
#include "platform/file_system.h"

using namespace velkor;
namespace fs = std::filesystem;

namespace {

class TempDir {
public:
    // The process id and a random number make a name clash with another test process unlikely.
    TempDir()
        : path_(fs::temp_directory_path() /
                ("velkor-thr-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}())))
    {
        fs::create_directories(path_);
    }
    // Each test declares its directory first, so it is destroyed last, after the settings or log
    // objects that use its files.
    ~TempDir() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

} // namespace

TEST(SettingsThreads, WritesOfTwoThreadsAreAllKept)
{
    TempDir dir;
    const fs::path ini = dir.path() / "VELKOR.INI";
    Impostazioni s(ini);
    constexpr int kSteps = 60;
    std::atomic<bool> stop{false};
    // The values read are dropped: these reads exist to overlap the writes of both other threads,
    // on a number and on two more fields.
    std::thread reader([&] {
        while (!stop) {
            (void)s.MaxSpeed.load();
            (void)s.PrecDistAggancioStr.get();
            (void)s.Colori.get();
        }
    });
    std::thread window([&] {
        for (int i = 1; i <= kSteps; ++i) {
            s.scrivi(&Impostazioni::MaxSpeed, 5 + i % 40);
            s.scrivi(&Impostazioni::PrecDistAggancioStr, "1." + std::to_string(i));
        }
    });
    std::thread computation([&] {
        for (int i = 1; i <= kSteps; ++i) {
            s.scrivi(&Impostazioni::LimitPercArea, i);
            s.CombineColor = i % 2;
            VKImpostaColori(s);
        }
    });
    // The writers are joined before the flag is set, so the reader runs during all their writes.
    // Joining the reader first would hang, since it loops until stop is true.
    window.join();
    computation.join();
    stop = true;
    reader.join();

    // A second object on the same file sees what reached the disk, not what the first one holds in
    // memory. The last turn, i = 60, leaves 5 + 20 = 25, "1.60" and 60.
    Impostazioni again(ini);
    ProgramState state;
    VKCaricaImpostazioni(again, state, ContestoCaricamento{1, 1});
    EXPECT_EQ(again.MaxSpeed, 5 + kSteps % 40);
    EXPECT_EQ(again.PrecDistAggancioStr.get(), "1." + std::to_string(kSteps));
    EXPECT_EQ(again.LimitPercArea, kSteps);
}

TEST(SettingsThreads, LogEntriesNeverInterleave)
{
    TempDir dir;
    ErrorLog::Options o;
    o.Directory = dir.path();
    o.DebugMode = true;
    o.VKLettera = 'C';
    // A fixed date makes the file name (20260601) and the heading of the entries (01-06-2026)
    // predictable.
    ErrorLog log(o, [] { return CivilDate{2026, 6, 1}; });
    constexpr int kThreads = 4;
    constexpr int kEach = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i)
                log.VKSalvaLOGErrori("thread " + std::to_string(t) + " entry " + std::to_string(i));
        });
    for (auto& t : threads)
        t.join();

    const auto lines = splitTextLines(*platform::readFileBytes(dir.path() / "TMP" / "VKError20260601.LOG"));
    // An entry is two lines, a heading and its text, so 4 threads with 50 entries each give 400
    // lines.
    ASSERT_EQ(lines.size(), 2u * kThreads * kEach);
    // The threads may log in any order, so just the start of each text is compared. A mixed entry
    // would put a text where a heading belongs.
    for (std::size_t i = 0; i < lines.size(); i += 2) {
        EXPECT_EQ(lines[i], "01-06-2026  None Work");
        EXPECT_EQ(lines[i + 1].rfind("  thread ", 0), 0u) << lines[i + 1];
    }
}

TEST(SettingsThreads, LookupsWhileTheLanguageChanges)
{
    Traduzioni t;
    t.Trad_AddVoice("StrOK", "OK");
    const std::string file = "<code>StrOK</code>\n<translate_ITA>Va bene</translate_ITA>\n"
                             "<translate_GER>Gut</translate_GER>\n</record>\n";
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop) {
            // The lookup ignores case. During a reload it may give the built-in text or either
            // translation, but never an empty or partial one.
            const std::string text = t.Trad_Fai("strok");
            ASSERT_TRUE(text == "OK" || text == "Va bene" || text == "Gut") << text;
        }
    });
    // The language number runs 0, 2, 1, 0 and so on, so every load switches it under the reader.
    for (int i = 0; i < 200; ++i)
        t.caricaDaBytes(file, i % 3 == 0 ? 0 : (i % 3 == 1 ? 2 : 1));
    stop = true;
    reader.join();
}

TEST(SettingsThreads, SoundsWhileTheSinkChanges)
{
    const fs::path data = fs::path(VELKOR_SOURCE_DIR) / "data";
    auto first = std::make_shared<RecordingSoundSink>();
    auto second = std::make_shared<RecordingSoundSink>();
    installaSuoni(data, first);
    std::thread player([&] {
        for (int i = 0; i < 300; ++i)
            VKSuona(101);
    });
    for (int i = 0; i < 50; ++i)
        installaSuoni(data, i % 2 ? first : second);
    player.join();
    installaSuoni({}, nullptr);
    // Each of the 300 plays must land in exactly one sink. Which one depends on timing, so the sum
    // is checked.
    EXPECT_EQ(first->played().size() + second->played().size(), 300u);
}
