#include "platform/text_encoding.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/process.h"

using namespace velkor::platform;

namespace {

// The iconv program of the system is the outside reference for conversions.
std::string iconvTool(const std::string& bytes, const std::string& from, const std::string& to)
{
    const auto dir = std::filesystem::temp_directory_path() /
                     ("velkor-enc-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
    const auto file = dir / "in.bin";
    std::ofstream(file, std::ios::binary) << bytes;
    const ProcessResult r = runProcess("/usr/bin/iconv", {"-f", from, "-t", to, file.string()},
                                       std::chrono::seconds(20));
    std::filesystem::remove_all(dir);
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.exitCode, 0) << r.error;
    return r.output;
}

std::string bytesOf(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s += static_cast<char>(v);
    return s;
}

} // namespace

TEST(TextEncoding, BomDecidesTheEncoding)
{
    struct Case {
        std::string bytes;
        TextEncoding encoding;
        std::string utf8;
    };
    const Case cases[] = {
        {bytesOf({0xFF, 0xFE, 'A', 0, '=', 0, '1', 0}), TextEncoding::Utf16LE, "A=1"},
        {"\xEF\xBB\xBF" "Caff\xC3\xA8", TextEncoding::Utf8Bom, "Caff\xC3\xA8"},
        {"Caff\xE8", TextEncoding::Ansi, "Caff\xC3\xA8"},
        {"", TextEncoding::Ansi, ""},
        {bytesOf({0xFF}), TextEncoding::Ansi, "\xC3\xBF"},
    };
    for (const Case& c : cases) {
        const DecodedText d = decodeText(c.bytes);
        EXPECT_EQ(d.encoding, c.encoding) << c.utf8;
        EXPECT_EQ(d.utf8, c.utf8);
    }
}

TEST(TextEncoding, EveryAnsiByteSurvivesARoundTrip)
{
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    const DecodedText d = decodeText(all);
    ASSERT_EQ(d.encoding, TextEncoding::Ansi);
    EXPECT_EQ(encodeText(d.utf8, TextEncoding::Ansi), all);
}

TEST(TextEncoding, AnsiAgreesWithTheIconvProgram)
{
    // Every byte that Windows-1252 defines (the five holes are ours to keep).
    std::string defined;
    for (int b = 0x20; b < 256; ++b)
        if (b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D)
            defined += static_cast<char>(b);
    const std::string reference = iconvTool(defined, "WINDOWS-1252", "UTF-8");
    EXPECT_EQ(decodeText(defined).utf8, reference);
    EXPECT_EQ(encodeText(reference, TextEncoding::Ansi), defined);
}

TEST(TextEncoding, Utf16AgreesWithTheIconvProgram)
{
    // Latin, Cyrillic, Greek, Chinese, Arabic and a character beyond the BMP.
    const std::string text = "Caff\xC3\xA8 \xD0\x9F\xD1\x80\xD0\xB8 \xCE\xA9 \xE4\xB8\xAD\xE6\x96\x87 "
                             "\xD8\xB9 \xF0\x9F\x9A\x9C=1\r\n";
    const std::string reference = iconvTool(text, "UTF-8", "UTF-16LE");
    const std::string ours = encodeText(text, TextEncoding::Utf16LE);
    ASSERT_GE(ours.size(), 2u);
    EXPECT_EQ(ours.substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(ours.substr(2), reference);
    const DecodedText back = decodeText(ours);
    EXPECT_EQ(back.encoding, TextEncoding::Utf16LE);
    EXPECT_EQ(back.utf8, text);
}

TEST(TextEncoding, WhatCannotBeHeldIsReplacedNotLost)
{
    // Cyrillic has no place in Windows-1252: one "?" per character, the rest kept.
    EXPECT_EQ(encodeText("a\xD0\x9F" "b", TextEncoding::Ansi), "a?b");
    // Invalid UTF-8 in memory does not stop the write.
    EXPECT_EQ(encodeText("a\xFF" "b", TextEncoding::Ansi), "a?b");
    // Bad UTF-16: a lone surrogate and an odd trailing byte.
    const std::string bad = bytesOf({0xFF, 0xFE, 0x00, 0xD8, 'x', 0, 'y'});
    EXPECT_EQ(decodeText(bad).utf8, "\xEF\xBF\xBDx\xEF\xBF\xBD");
}

TEST(TextEncoding, OtherCodePagesAreHonoured)
{
    // Windows-1251 (Cyrillic): 0xCF is capital Pe.
    EXPECT_EQ(decodeText("\xCF", "WINDOWS-1251").utf8, "\xD0\x9F");
    EXPECT_EQ(encodeText("\xD0\x9F", TextEncoding::Ansi, "WINDOWS-1251"), "\xCF");
    EXPECT_EQ(convertEncoding("\xE8", "WINDOWS-1252", "UTF-8"), std::optional<std::string>("\xC3\xA8"));
    EXPECT_FALSE(convertEncoding("x", "NO-SUCH-CODE-PAGE", "UTF-8").has_value());
}
