/*
 * Checks how INI documents are parsed, queried, edited and stored. The in-memory cases feed raw
 * bytes through parse() and compare toBytes() with exact text, so line ends, spacing, comments and
 * encoding count as part of the result. The disk cases use load, save and the static update, which
 * reads a file, lets a callback edit it and writes it back. Two rules run through them: names
 * ignore case, and the first of several equal sections or keys is the one read.
 */
#include "core/ini_file.h"

#include <gtest/gtest.h>

#include <clocale>
#include <csignal>
#include <filesystem>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/file_system.h"

using velkor::IniFile;
using velkor::platform::TextEncoding;
namespace fs = std::filesystem;

namespace {

class TempDir {
public:
    TempDir()
        : path_(fs::temp_directory_path() / ("velkor-ini-" + std::to_string(::getpid()) + "-" +
                                             std::to_string(std::random_device{}())))
    {
        fs::create_directories(path_);
    }
    ~TempDir() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// The encoding is taken from the bytes themselves, so a test can feed ANSI or UTF-16 text without
// naming it.
IniFile parse(std::string_view bytes)
{
    IniFile ini;
    ini.loadBytes(bytes);
    return ini;
}

// Language occurs three times, as 2, as 9 in the same section and as 7 in a repeated section, so a
// wrong choice of duplicate shows up in the value read.
const char* const kSettings =
    "; terminal settings\r\n"
    "[GENERAL]\r\n"
    "Language = 2\r\n"
    "Mask=0x1F\r\n"
    "Big=2147483648\r\n"
    "Neg=-2147483648\r\n"
    "Path=C:\\Velkor\\Data=old\r\n"
    "Half=0,5\r\n"
    "Real=0.5\r\n"
    "Plus=+4.25\r\n"
    "language=9\r\n"
    "B2=2\r\n"
    "Bm1=-1\r\n"
    "B0=0\r\n"
    "Bx=x\r\n"
    "Bempty=\r\n"
    "Nan=nan\r\n"
    "no equals sign here\r\n"
    "\r\n"
    "[general]\r\n"
    "Language=7\r\n"
    "Second=only here\r\n";

} // namespace

TEST(IniFile, TypedReadsFollowTheFileRules)
{
    const IniFile ini = parse(kSettings);
    struct IntCase {
        const char* key;
        int def;
        int expected;
    };
    // Mask gives 16 + 15 = 31. The smallest int is spelled -2147483647 - 1 because 2147483648 does
    // not fit an int literal. Half is not cut to 0: text that is not wholly an integer yields the
    // default.
    const IntCase ints[] = {
        {"Language", -1, 2},      // trimmed value; the first duplicate wins over "language=9"
        {"LANGUAGE", -1, 2},      // keys ignore case
        {"Mask", -1, 31},         // 0x hex
        {"Big", -1, -1},          // beyond 32 bits: the default
        {"Neg", 0, -2147483647 - 1},
        {"Half", -1, -1},
        {"Missing", 42, 42},
    };
    for (const IntCase& c : ints)
        EXPECT_EQ(ini.readInt("general", c.key, c.def), c.expected) << c.key;

    struct BoolCase {
        const char* key;
        bool def;
        bool expected;
    };
    // A number other than 0 is true, negative ones included. Text that is no number, or no text,
    // yields the default; Bx is asked with both defaults to show that the answer follows them.
    const BoolCase bools[] = {
        {"B2", false, true}, {"Bm1", false, true}, {"B0", true, false},
        {"Bx", true, true},  {"Bx", false, false}, {"Bempty", true, true},
    };
    for (const BoolCase& c : bools)
        EXPECT_EQ(ini.readBool("GENERAL", c.key, c.def), c.expected) << c.key << " def " << c.def;

    // Exact comparison is fine here, since 0.5, 4.25 and -1 have exact binary forms.
    EXPECT_EQ(ini.readFloat("GENERAL", "Real", -1), 0.5);
    EXPECT_EQ(ini.readFloat("GENERAL", "Plus", -1), 4.25);
    EXPECT_EQ(ini.readFloat("GENERAL", "Half", -1), -1);  // "," is not a separator here
    EXPECT_EQ(ini.readFloat("GENERAL", "Nan", -1), -1);
    EXPECT_EQ(ini.readString("GENERAL", "Half", "?"), "0,5");
    EXPECT_EQ(ini.readString("GENERAL", "Path", ""), "C:\\Velkor\\Data=old");  // after the first "="
    // A line without "=" is not a key, so even its full text finds nothing.
    EXPECT_EQ(ini.readString("GENERAL", "no equals sign here", "dflt"), "dflt");

    // "[general]" repeats "[GENERAL]": the first section is the one read.
    EXPECT_EQ(ini.readString("General", "Second", "absent"), "absent");
}

TEST(IniFile, ListsSectionsAndKeysInFileOrderAsWritten)
{
    const IniFile ini = parse("[Tool1]\nB=1\na=2\nB=3\n[tool2]\nx=1\n[TOOL1]\nz=9\n");
    // The later "[TOOL1]" is not listed again, and its key z stays hidden from keys() and
    // valueExists(). In the first section B is listed once although it occurs twice.
    EXPECT_EQ(ini.sections(), (std::vector<std::string>{"Tool1", "tool2"}));
    EXPECT_EQ(ini.keys("TOOL1"), (std::vector<std::string>{"B", "a"}));
    EXPECT_TRUE(ini.sectionExists("TOOL2"));
    EXPECT_TRUE(ini.valueExists("tool1", "A"));
    EXPECT_FALSE(ini.valueExists("tool1", "z"));
    EXPECT_TRUE(ini.keys("none").empty());
}

TEST(IniFile, Utf16AndAnsiTwinsReadTheSame)
{
    IniFile model;
    // Strings passed in and out are UTF-8: the two bytes C3 A8 are one accented letter, which the
    // ANSI form stores as the single byte E8.
    model.writeString("GENERAL", "Operator", "Caff\xC3\xA8");
    model.writeFloat("GENERAL", "Speed", 12.5);

    model.setEncoding(TextEncoding::Ansi);
    const std::string ansi = model.toBytes();
    model.setEncoding(TextEncoding::Utf16LE);
    const std::string utf16 = model.toBytes();
    EXPECT_EQ(ansi, "[GENERAL]\r\nOperator=Caff\xE8\r\nSpeed=12.5\r\n");
    // FF FE is the UTF-16 little-endian byte order mark.
    ASSERT_EQ(utf16.substr(0, 2), "\xFF\xFE");

    for (const std::string* bytes : {&ansi, &utf16}) {
        const IniFile twin = parse(*bytes);
        EXPECT_EQ(twin.readString("general", "operator", ""), "Caff\xC3\xA8");
        EXPECT_EQ(twin.readFloat("general", "speed", 0), 12.5);
        EXPECT_EQ(twin.toBytes(), *bytes);  // read and written back unchanged
    }
    EXPECT_EQ(parse(utf16).encoding(), TextEncoding::Utf16LE);
    EXPECT_EQ(parse(ansi).encoding(), TextEncoding::Ansi);
}

TEST(IniFile, AWriteChangesOnlyItsLineAndKeepsTheEncoding)
{
    // Mixed line ends, spacing, comments and a last line without a line end.
    const std::string original = "; comment\n[A]\r\nx = 1\r\n  y=2  \n\r\n[B]\nk=v";
    IniFile ini = parse(original);
    // The rewritten line keeps the file's spelling "y" and its bare LF, but loses its indent and
    // trailing blanks.
    ASSERT_TRUE(ini.writeInt("a", "Y", 5));
    EXPECT_EQ(ini.toBytes(), "; comment\n[A]\r\nx = 1\r\ny=5\n\r\n[B]\nk=v");

    // A new key goes after the last key of its section, before the blank line.
    ASSERT_TRUE(ini.writeString("A", "New", "n"));
    // The new line ends in LF like the y line before it, not in CRLF like the x line further up.
    EXPECT_EQ(ini.toBytes(), "; comment\n[A]\r\nx = 1\r\ny=5\nNew=n\n\r\n[B]\nk=v");

    // Appending to the last section gives the old last line its line end.
    ASSERT_TRUE(ini.writeString("B", "k2", "w"));
    ASSERT_TRUE(ini.writeString("C", "c", "1"));
    EXPECT_EQ(ini.toBytes(), "; comment\n[A]\r\nx = 1\r\ny=5\nNew=n\n\r\n[B]\nk=v\nk2=w\n[C]\nc=1\n");

    // Writing the same value again changes nothing at all.
    const std::string before = ini.toBytes();
    // "x = 1" already reads as "1", so the line is left alone. Rewriting it would have dropped the
    // blanks around "=".
    ASSERT_TRUE(ini.writeString("A", "x", "1"));
    EXPECT_EQ(ini.toBytes(), before);

    IniFile wide;
    wide.setEncoding(TextEncoding::Utf16LE);
    wide.writeString("S", "k", "1");
    // The encoding survives a full round trip: it is found again on parsing and kept by the write
    // that follows.
    IniFile reread = parse(wide.toBytes());
    reread.writeString("S", "k", "2");
    EXPECT_EQ(reread.encoding(), TextEncoding::Utf16LE);
    EXPECT_EQ(parse(reread.toBytes()).readInt("S", "k", 0), 2);
}

TEST(IniFile, WritesKeepTheKeySpellingAndRefuseWhatCannotBeStored)
{
    IniFile ini = parse("[Dev]\nSez_Attive=1\n");
    ASSERT_TRUE(ini.writeInt("DEV", "SEZ_ATTIVE", 3));
    EXPECT_EQ(ini.toBytes(), "[Dev]\nSez_Attive=3\n");

    // Each of these names would read back as something else: "=" ends a key early, a line feed
    // splits the line and "]" closes the section name. Empty names are refused as well.
    EXPECT_FALSE(ini.writeString("Dev", "a=b", "1"));
    EXPECT_FALSE(ini.writeString("Dev", "", "1"));
    EXPECT_FALSE(ini.writeString("Dev", "a\nb", "1"));
    EXPECT_FALSE(ini.writeString("D]ev", "a", "1"));
    EXPECT_FALSE(ini.writeString("", "a", "1"));
    // A value can never make lines of its own.
    ASSERT_TRUE(ini.writeString("Dev", "Note", "one\r\n[Evil]\r\nx=1"));
    EXPECT_FALSE(ini.sectionExists("Evil"));
    // CR and LF each become one blank, hence the two blanks on either side of "[Evil]".
    EXPECT_EQ(ini.readString("Dev", "Note", ""), "one  [Evil]  x=1");
    EXPECT_EQ(ini.toBytes(), "[Dev]\nSez_Attive=3\nNote=one  [Evil]  x=1\n");
}

TEST(IniFile, NumbersAreWrittenShortestAndWithAPoint)
{
    IniFile ini;
    // 0.1 has no exact binary form, so it shows that the shortest text which reads back to the
    // same value is written, not a long run of digits.
    ini.writeFloat("P", "a", 0.1);
    ini.writeFloat("P", "b", 1e21);
    ini.writeFloat("P", "c", -2.5);
    ini.writeInt("P", "d", -7);
    ini.writeBool("P", "e", true);
    ini.writeBool("P", "f", false);
    EXPECT_EQ(ini.toBytes(), "[P]\r\na=0.1\r\nb=1e+21\r\nc=-2.5\r\nd=-7\r\ne=1\r\nf=0\r\n");
}

TEST(IniFile, LocaleWithADecimalCommaChangesNothing)
{
    if (!std::setlocale(LC_ALL, "it_IT.UTF-8"))
        GTEST_SKIP() << "it_IT.UTF-8 is not installed (scripts/setup.sh generates it)";
    // Both the write and the read happen while the comma locale is active. The "C" locale is put
    // back before the checks, so later tests do not inherit it.
    IniFile ini;
    ini.writeFloat("P", "v", 1234.5);
    const std::string bytes = ini.toBytes();
    const double back = parse(bytes).readFloat("P", "v", 0);
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(bytes, "[P]\r\nv=1234.5\r\n");
    EXPECT_EQ(back, 1234.5);
}

TEST(IniFile, EraseSectionAndDeleteKey)
{
    IniFile ini = parse("[A]\nk=1\nk=2\nj=3\n[B]\nx=1\n[a]\nk=9\n");
    // Both k lines must go. Removing just the first would let k=2 take its place as the value
    // read.
    ini.deleteKey("A", "K");
    EXPECT_EQ(ini.keys("A"), (std::vector<std::string>{"j"}));
    EXPECT_FALSE(ini.valueExists("A", "k"));
    ini.eraseSection("a");
    EXPECT_FALSE(ini.sectionExists("A"));  // every "[A]" goes, so no older copy resurfaces
    EXPECT_EQ(ini.toBytes(), "[B]\nx=1\n");
}

TEST(IniFile, SaveLoadAndImmediateUpdateOnDisk)
{
    TempDir dir;
    const fs::path file = dir.path() / "VELKOR.INI";

    IniFile missing;
    ASSERT_TRUE(missing.load(file));  // a missing file is an empty document
    EXPECT_TRUE(missing.sections().empty());

    ASSERT_TRUE(IniFile::update(file, [](IniFile& ini) { ini.writeInt("GENERAL", "Language", 3); }));
    // The second update must keep what the first one stored, which holds because update edits the
    // file's present content.
    ASSERT_TRUE(IniFile::update(file, [](IniFile& ini) { ini.writeString("Dir", "Data", "D:\\Jobs"); }));
    IniFile ini;
    ASSERT_TRUE(ini.load(file));
    EXPECT_EQ(ini.readInt("general", "language", 0), 3);
    EXPECT_EQ(ini.readString("dir", "data", ""), "D:\\Jobs");

    const fs::path wide = dir.path() / "DRAVINE.INF";
    // The file does not exist yet, so the encoding passed here decides its form. Later saves keep
    // the encoding found on loading.
    ASSERT_TRUE(IniFile::update(
        wide, [](IniFile& i) { i.writeString("TOOL1", "Name", "Sprayer"); }, nullptr,
        TextEncoding::Utf16LE));
    IniFile doc;
    ASSERT_TRUE(doc.load(wide));
    EXPECT_EQ(doc.encoding(), TextEncoding::Utf16LE);
    doc.writeString("TOOL2", "Name", "Seeder");
    ASSERT_TRUE(doc.save(wide));
    auto bytes = velkor::platform::readFileBytes(wide);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(parse(*bytes).sections(), (std::vector<std::string>{"TOOL1", "TOOL2"}));
}

TEST(IniFile, PowerCutBetweenTempWriteAndRenameLeavesTheOldFile)
{
    TempDir dir;
    const fs::path file = dir.path() / "VELKOR.INI";
    ASSERT_TRUE(IniFile::update(file, [](IniFile& ini) { ini.writeInt("GENERAL", "Language", 1); }));
    const auto before = velkor::platform::readFileBytes(file);
    ASSERT_TRUE(before);

    // The kill has to hit a separate process, or it would end the test run itself.
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // The hook is set in the child's own copy of memory, so the parent's later update still
        // renames normally.
        velkor::platform::testing_hooks::setBeforeRenameHook(
            [](const fs::path&) { ::raise(SIGKILL); });
        IniFile::update(file, [](IniFile& ini) {
            for (int i = 0; i < 1000; ++i)
                ini.writeInt("GENERAL", "Key" + std::to_string(i), i);
        });
        ::_exit(0);  // not reached
    }
    int status = 0;
    // Waiting for the child's end ensures that nothing writes the file any more when it is
    // compared.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);

    // Not one of the child's 1000 keys may appear: the old content stays whole until the rename.
    EXPECT_EQ(velkor::platform::readFileBytes(file), before);
    // The next write still works.
    ASSERT_TRUE(IniFile::update(file, [](IniFile& ini) { ini.writeInt("GENERAL", "Language", 2); }));
    IniFile ini;
    ASSERT_TRUE(ini.load(file));
    EXPECT_EQ(ini.readInt("GENERAL", "Language", 0), 2);
}
