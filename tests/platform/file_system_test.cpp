#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <set>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velkor::platform {
namespace {

namespace fs = std::filesystem;

class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static std::atomic<int> counter{0};
        dir_ = fs::temp_directory_path() /
               ("velkor-fs-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::create_directories(dir_);
    }

    void TearDown() override
    {
        testing_hooks::setBeforeRenameHook({});
        std::error_code ec;
        // A read-only folder left by a test must not stop the clean-up.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }

    // Writes a file the plain way, to set up the "old" state.
    void plainWrite(const fs::path& p, const std::string& bytes)
    {
        std::ofstream(p, std::ios::binary) << bytes;
    }

    std::set<std::string> namesIn(const fs::path& folder)
    {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(folder))
            names.insert(e.path().filename().string());
        return names;
    }

    static unsigned modeOf(const fs::path& p)
    {
        struct stat st {};
        EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
        return st.st_mode & 07777u;
    }

    fs::path dir_;
};

// ---- writeFileAtomic --------------------------------------------------------

TEST_F(FileSystemTest, WritesAndReplacesExactBytesLeavingNoTemporaryFiles)
{
    const fs::path target = dir_ / "VELKOR.INI";
    std::string big(3 * 1024 * 1024 + 17, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 131u % 251u);

    const std::string contents[] = {"first", std::string("nul\0inside\r\n", 12), "", big, "last"};
    for (const std::string& bytes : contents) {
        std::string error;
        ASSERT_TRUE(writeFileAtomic(target, bytes, &error)) << error;
        EXPECT_EQ(readFileBytes(target), bytes);
        EXPECT_EQ(namesIn(dir_), std::set<std::string>{"VELKOR.INI"});
    }
}

// A streamed file far longer than the stretch handed to the disk on the
// way, in pieces of every size: every byte arrives in order, once.
TEST_F(FileSystemTest, LongStreamedFileKeepsEveryByte)
{
    const fs::path target = dir_ / "GIORNATA.VKW";
    std::string atteso;
    std::string error;
    ASSERT_TRUE(writeFileAtomicStreamed(
        target,
        [&atteso](const ByteSink& write) {
            std::size_t dimensione = 1;
            while (atteso.size() < 21 * 1024 * 1024 + 5) {
                std::string pezzo(dimensione, '\0');
                for (std::size_t i = 0; i < pezzo.size(); ++i)
                    pezzo[i] = static_cast<char>((atteso.size() + i) * 131u % 251u);
                if (!write(pezzo))
                    return false;
                atteso += pezzo;
                dimensione = dimensione * 7 % (3 * 1024 * 1024) + 1;
            }
            return true;
        },
        &error))
        << error;
    EXPECT_EQ(readFileBytes(target), atteso);
    EXPECT_EQ(namesIn(dir_), std::set<std::string>{"GIORNATA.VKW"});
}

TEST_F(FileSystemTest, PermissionBitsOfNewAndReplacedFiles)
{
    constexpr auto secret = fs::perms::owner_read | fs::perms::owner_write;
    struct Case {
        const char* what;
        int oldMode; // -1: no old file
        std::optional<fs::perms> mode;
        unsigned expected;
    };
    const Case cases[] = {
        {"new file", -1, std::nullopt, 0644},
        {"0600 secrets file stays private", 0600, std::nullopt, 0600},
        {"0640 stays 0640", 0640, std::nullopt, 0640},
        {"0755 stays 0755", 0755, std::nullopt, 0755},
        {"new secret file", -1, secret, 0600},
        {"old 0644 file made secret", 0644, secret, 0600},
    };
    // The umask must not change what the caller asked for.
    const mode_t oldUmask = ::umask(0077);
    int n = 0;
    for (const Case& c : cases) {
        const fs::path target = dir_ / ("file" + std::to_string(n++));
        if (c.oldMode >= 0) {
            plainWrite(target, "old");
            ASSERT_EQ(::chmod(target.c_str(), static_cast<mode_t>(c.oldMode)), 0);
        }
        std::string error;
        const bool ok = c.mode ? writeFileAtomic(target, "new", *c.mode, &error)
                               : writeFileAtomic(target, "new", &error);
        EXPECT_TRUE(ok) << c.what << ": " << error;
        EXPECT_EQ(modeOf(target), c.expected) << c.what;
        EXPECT_EQ(readFileBytes(target), "new") << c.what;
    }
    ::umask(oldUmask);
}

TEST_F(FileSystemTest, TemporaryFileIsCompleteAndPrivateBeforeTheRename)
{
    const fs::path target = dir_ / "passwords.dat";
    plainWrite(target, "old secret");
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);

    bool hookRan = false;
    testing_hooks::setBeforeRenameHook([&](const fs::path& tmp) {
        hookRan = true;
        EXPECT_EQ(tmp.parent_path(), target.parent_path()); // rename stays on one file system
        EXPECT_EQ(tmp.filename().string().rfind(".passwords.dat.tmp.", 0), 0u) << tmp;
        EXPECT_EQ(readFileBytes(tmp), "new secret");
        EXPECT_EQ(modeOf(tmp), 0600u);
        EXPECT_EQ(readFileBytes(target), "old secret");
    });
    std::string error;
    EXPECT_TRUE(writeFileAtomic(target, "new secret", &error)) << error;
    EXPECT_TRUE(hookRan);
    EXPECT_EQ(readFileBytes(target), "new secret");
}

TEST_F(FileSystemTest, PowerCutBeforeTheRenameLeavesTheOldFile)
{
    const fs::path target = dir_ / "DRAVINE.INF";
    const std::string oldBytes = "[GENERAL]\r\nLettera=B\r\n";
    ASSERT_TRUE(writeFileAtomic(target, oldBytes));

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        testing_hooks::setBeforeRenameHook([](const fs::path&) { ::raise(SIGKILL); });
        writeFileAtomic(target, std::string(100'000, 'N'));
        ::_exit(0); // only reached when the hook did not run
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

    EXPECT_EQ(readFileBytes(target), oldBytes);
    // The dead writer's temporary file may stay behind, complete.
    const std::string leftoverPrefix = ".DRAVINE.INF.tmp." + std::to_string(child) + ".";
    int leftovers = 0;
    for (const std::string& name : namesIn(dir_)) {
        if (name.rfind(leftoverPrefix, 0) == 0) {
            ++leftovers;
            EXPECT_EQ(readFileBytes(dir_ / name), std::string(100'000, 'N'));
        }
    }
    EXPECT_EQ(leftovers, 1);

    std::string error;
    ASSERT_TRUE(writeFileAtomic(target, "after restart", &error)) << error;
    EXPECT_EQ(readFileBytes(target), "after restart");
}

// After a reboot a new process may get the pid of the one that died during a
// write, and with it the name of the stale temporary file.
TEST_F(FileSystemTest, StaleTemporaryFilesWithTheSameNameDoNotBlockWriting)
{
    const fs::path target = dir_ / "job.vkw";
    fs::path lastTmp;
    testing_hooks::setBeforeRenameHook([&](const fs::path& tmp) { lastTmp = tmp; });
    ASSERT_TRUE(writeFileAtomic(target, "one"));

    // ".job.vkw.tmp.<pid>.<counter>": occupy the next few counters.
    const std::string name = lastTmp.filename().string();
    const std::size_t dot = name.rfind('.');
    ASSERT_NE(dot, std::string::npos);
    const unsigned long counter = std::stoul(name.substr(dot + 1));
    std::set<std::string> stale;
    for (unsigned long i = 1; i <= 5; ++i) {
        stale.insert(name.substr(0, dot + 1) + std::to_string(counter + i));
        plainWrite(dir_ / *stale.rbegin(), "stale");
    }

    std::string error;
    ASSERT_TRUE(writeFileAtomic(target, "two", &error)) << error;
    EXPECT_EQ(readFileBytes(target), "two");
    for (const std::string& s : stale)
        EXPECT_EQ(readFileBytes(dir_ / s), "stale") << s;
}

TEST_F(FileSystemTest, FailuresReportAReasonAndKeepTheOldState)
{
    const fs::path regular = dir_ / "regular.txt";
    plainWrite(regular, "keep");
    const fs::path folderTarget = dir_ / "Jobs";
    fs::create_directory(folderTarget);
    plainWrite(folderTarget / "inside.txt", "inside");

    const fs::path targets[] = {
        regular / "child.txt",     // parent is a regular file
        dir_ / "missing" / "a.txt", // parent does not exist
        folderTarget,              // rename over a folder fails
        dir_ / "..",               // not a file name
    };
    for (const fs::path& target : targets) {
        std::string error;
        EXPECT_FALSE(writeFileAtomic(target, "new", &error)) << target;
        EXPECT_FALSE(error.empty()) << target;
    }
    EXPECT_EQ(readFileBytes(regular), "keep");
    EXPECT_EQ(readFileBytes(folderTarget / "inside.txt"), "inside");
    // The failed rename removed its temporary file.
    EXPECT_EQ(namesIn(dir_), (std::set<std::string>{"Jobs", "regular.txt"}));
    // A null error pointer is allowed.
    EXPECT_FALSE(writeFileAtomic(regular / "child.txt", "new"));
}

TEST_F(FileSystemTest, ReadOnlyFolderFailsAndKeepsTheOldFile)
{
    const fs::path target = dir_ / "settings.ini";
    plainWrite(target, "old");
    ASSERT_EQ(::chmod(dir_.c_str(), 0555), 0);
    if (::geteuid() != 0) {
        std::string error;
        EXPECT_FALSE(writeFileAtomic(target, "new", &error));
        EXPECT_FALSE(error.empty());
    } else {
        // Root writes into read-only folders: the write is tried by a child
        // that has become the unprivileged user "nobody" (65534).
        enum : int { kRefused = 0, kWritten = 1, kNoMessage = 2, kStillRoot = 3 };
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(kStillRoot);
            std::string error;
            const bool written = writeFileAtomic(target, "new", &error);
            ::_exit(written ? kWritten : error.empty() ? kNoMessage : kRefused);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == kStillRoot)
            GTEST_SKIP() << "running as root, which writes into read-only folders, and the check cannot "
                            "become the unprivileged user nobody (65534) here";
        EXPECT_EQ(WEXITSTATUS(status), kRefused) << "1: the write went through; 2: it failed without a message";
    }
    EXPECT_EQ(readFileBytes(target), "old");
    EXPECT_EQ(namesIn(dir_), std::set<std::string>{"settings.ini"});
}

// ---- readFileBytes -----------------------------------------------------------

TEST_F(FileSystemTest, ReadFileBytesIsNulloptWhenThereIsNothingToRead)
{
    EXPECT_EQ(readFileBytes(dir_ / "missing.txt"), std::nullopt);
    EXPECT_EQ(readFileBytes(dir_), std::nullopt);
    plainWrite(dir_ / "empty.txt", "");
    EXPECT_EQ(readFileBytes(dir_ / "empty.txt"), std::string());
}

// ---- names ignoring case -----------------------------------------------------

TEST_F(FileSystemTest, FindFileIgnoringCase)
{
    for (const char* name : {"DRAVINE.INF", "Dravine.inf", "readme.TXT", "città.txt"})
        plainWrite(dir_ / name, name);
    fs::create_directory(dir_ / "Sound");
    plainWrite(dir_.parent_path() / (dir_.filename().string() + "-outside.txt"), "x");

    struct Case {
        std::string name;
        std::optional<std::string> found;
    };
    const Case cases[] = {
        {"Dravine.inf", "Dravine.inf"}, // exact match wins
        {"DRAVINE.INF", "DRAVINE.INF"},
        {"dravine.inf", "DRAVINE.INF"}, // no exact match: first in byte order
        {"README.txt", "readme.TXT"},
        {"sound", "Sound"},             // folders are entries too
        {"CITTà.TXT", "città.txt"},
        {"CITTÀ.TXT", std::nullopt},    // only ASCII letters fold
        {"missing.inf", std::nullopt},
        {"dravine.in", std::nullopt},
        // Not plain names: they could leave the folder.
        {"", std::nullopt},
        {".", std::nullopt},
        {"..", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {"Sound/readme.txt", std::nullopt},
        {"..\\" + dir_.filename().string() + "-outside.txt", std::nullopt},
        {std::string("readme.TXT\0x", 12), std::nullopt},
    };
    for (const Case& c : cases) {
        const auto found = findFileIgnoringCase(dir_, c.name);
        if (c.found)
            EXPECT_EQ(found, dir_ / *c.found) << c.name;
        else
            EXPECT_EQ(found, std::nullopt) << c.name;
    }
    EXPECT_EQ(findFileIgnoringCase(dir_ / "missing", "readme.txt"), std::nullopt);
    fs::remove(dir_.parent_path() / (dir_.filename().string() + "-outside.txt"));
}

TEST_F(FileSystemTest, ResolvePathIgnoringCase)
{
    fs::create_directories(dir_ / "base" / "Sound" / "Sub");
    plainWrite(dir_ / "base" / "Sound" / "Click.wav", "click");
    plainWrite(dir_ / "base" / "Sound" / "Sub" / "Deep.DAT", "deep");
    plainWrite(dir_ / "outside.txt", "outside");
    const fs::path base = dir_ / "base";

    struct Case {
        std::string relative;
        std::optional<fs::path> found;
    };
    const Case cases[] = {
        {"Sound\\Click.Wav", base / "Sound" / "Click.wav"},
        {"sound/click.WAV", base / "Sound" / "Click.wav"},
        {"SOUND\\sub/deep.dat", base / "Sound" / "Sub" / "Deep.DAT"},
        {"sound", base / "Sound"},
        {"Sound\\Missing.wav", std::nullopt},
        {"Sound\\Click.wav\\more", std::nullopt}, // a file is no folder
        // Paths that are empty, absolute or could climb out of base.
        {"", std::nullopt},
        {"\\Sound\\Click.wav", std::nullopt},
        {base.string() + "/Sound/Click.wav", std::nullopt},
        {"C:\\Sound\\Click.wav", std::nullopt},
        {"..\\outside.txt", std::nullopt},
        {"Sound\\..\\..\\outside.txt", std::nullopt},
        {".\\Sound\\Click.wav", std::nullopt},
        {"Sound\\\\Click.wav", std::nullopt},
        {"Sound\\", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto found = resolvePathIgnoringCase(base, c.relative);
        if (c.found)
            EXPECT_EQ(found, *c.found) << c.relative;
        else
            EXPECT_EQ(found, std::nullopt) << c.relative;
    }
}

TEST(ToNativeSeparators, TurnsBackslashesIntoSlashes)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Sound\\Click.Wav", "Sound/Click.Wav"},
        {"a/b\\c\\\\d", "a/b/c//d"},
        {"", ""},
        {"plain.txt", "plain.txt"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(toNativeSeparators(in), out) << in;
}

} // namespace
} // namespace velkor::platform
