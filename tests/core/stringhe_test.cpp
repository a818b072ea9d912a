/*
 * Runs the text helpers against tables of inputs and expected results, plus one comparison over
 * random texts. The loop under a table calls the helpers for each row and adds the row's name or
 * text to a failure, so a new case needs just a row. The checks hold to a few shared conventions:
 * positions and field numbers start at 1, lengths count characters and not bytes, case is changed
 * for ASCII letters alone, and unusable arguments give an empty, zero or unchanged result instead
 * of an exception.
 */
#include "core/stringhe.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace velkor {
namespace {

// The call is stored as a function, so the helper runs within the loop's check and not while the
// table is built. Results become text, which lets helpers with different return types share one
// table.
struct EdgeCase {
    const char* what;
    std::function<std::string()> actual;
    std::string expected;
};

std::string str(int v) { return std::to_string(v); }
std::string str(double v) { return std::to_string(v); }

// The edge cases the helpers have always had to get right.
TEST(Stringhe, EdgeCases) {
    // Token gives an empty text both for an empty field and for one that does not exist, so fields
    // 3 and 5 of a,b,,c look alike. NumToken counts separators, not fields: 1;2;3 gives 2. Both
    // pad functions cut from the right, so 12345 to 3 is 123 either way.
    const std::vector<EdgeCase> cases = {
        {"Token a,b,,c 3", [] { return Token("a,b,,c", 3, ","); }, ""},
        {"Token a,b,,c 4", [] { return Token("a,b,,c", 4, ","); }, "c"},
        {"Token a,b,,c 5", [] { return Token("a,b,,c", 5, ","); }, ""},
        {"Token a,b,,c 0", [] { return Token("a,b,,c", 0, ","); }, ""},
        {"Token abc 2", [] { return Token("abc", 2, ","); }, ""},
        {"Token abc 1", [] { return Token("abc", 1, ","); }, "abc"},
        {"Token a;b 2 empty separator", [] { return Token("a;b", 2, ""); }, ""},
        {"Token a,b 2 empty separator", [] { return Token("a,b", 2, ""); }, "b"},
        {"NumToken 1;2;3", [] { return str(NumToken("1;2;3", ";")); }, "2"},
        {"NumToken empty text", [] { return str(NumToken("", ";")); }, "0"},
        {"PadL 7 to 2 with 0", [] { return PadL("7", 2, U'0'); }, "07"},
        {"PadL 12345 to 3", [] { return PadL("12345", 3, U'0'); }, "123"},
        {"PadR 7 to 3", [] { return PadR("7", 3, U'*'); }, "7**"},
        {"PadR 12345 to 3", [] { return PadR("12345", 3, U'*'); }, "123"},
        {"LVal  42 ", [] { return str(LVal(" 42 ")); }, "42"},
        {"LVal 4.2", [] { return str(LVal("4.2")); }, "0"},
        {"LVal beyond 32 bits", [] { return str(LVal("2147483648")); }, "0"},
        {"FVal 4,2", [] { return str(FVal("4,2")); }, str(0.0)},
        {"FVal 4.25", [] { return str(FVal("4.25")); }, str(4.25)},
        {"StrTran not case-sensitive", [] { return StrTran("aXbxc", "x", "y", false, 1, 5); }, "aYbYc"},
        {"StrTran case-sensitive", [] { return StrTran("aXbxc", "x", "y", true, 1, 5); }, "aXbyc"},
        {"StrTran start 2", [] { return StrTran("aXbxc", "x", "y", false, 2, 5); }, "aXbYc"},
        {"DirSlash with blank", [] { return DirSlash("C:\\Data "); }, "C:\\Data\\"},
        {"DirSlash ending with backslash", [] { return DirSlash("C:\\Data\\"); }, "C:\\Data\\"},
        {"DirSlash empty", [] { return DirSlash(""); }, "\\"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.actual(), c.expected) << c.what;
    }
}

// One text as five readers take it. isInteger follows the 64-bit range, so 2147483648 counts as an
// integer although LVal gives 0 for it. As 0 is also the answer for unreadable text, the two flags
// are what tells a real zero apart.
struct NumberCase {
    const char* text;
    std::int32_t lval;
    std::int64_t lval64;
    double fval;
    bool isInteger;
    bool isFloat;
};

// How every number reader of the helpers takes the same texts.
TEST(Stringhe, NumberParsing) {
    // Blanks, tabs and line ends are dropped at the ends but not inside. Hexadecimal is for the
    // integer readers only: 0x1F is 1 * 16 + 15 = 31, while FVal gives 0. 9223372036854775808 is
    // one past the 64-bit maximum, so only the floating-point readers take it.
    const std::vector<NumberCase> cases = {
        {"42", 42, 42, 42.0, true, true},
        {"+42", 42, 42, 42.0, true, true},
        {" 42 ", 42, 42, 42.0, true, true},
        {"\t-7\r\n", -7, -7, -7.0, true, true},
        {"4.2", 0, 0, 4.2, false, true},
        {"2147483647", 2147483647, 2147483647, 2147483647.0, true, true},
        {"-2147483648", INT32_MIN, -2147483648LL, -2147483648.0, true, true},
        {"2147483648", 0, 2147483648LL, 2147483648.0, true, true},
        {"9223372036854775808", 0, 0, 9223372036854775808.0, false, true},
        {"1e3", 0, 0, 1000.0, false, true},
        {"+4.25", 0, 0, 4.25, false, true},
        {" 4.25 ", 0, 0, 4.25, false, true},
        {"4,2", 0, 0, 0.0, false, false},
        {"", 0, 0, 0.0, false, false},
        {"   ", 0, 0, 0.0, false, false},
        {"nan", 0, 0, 0.0, false, false},
        {"inf", 0, 0, 0.0, false, false},
        {"-inf", 0, 0, 0.0, false, false},
        {"1e400", 0, 0, 0.0, false, false},
        {"0x1F", 31, 31, 0.0, true, false},
        {"-0x10", -16, -16, 0.0, true, false},
        {".5", 0, 0, 0.5, false, true},
        {"5.", 0, 0, 5.0, false, true},
        {"+-1", 0, 0, 0.0, false, false},
        {"4 2", 0, 0, 0.0, false, false},
        {"12abc", 0, 0, 0.0, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LVal(c.text), c.lval) << '"' << c.text << '"';
        EXPECT_EQ(lval64(c.text), c.lval64) << '"' << c.text << '"';
        EXPECT_EQ(FVal(c.text), c.fval) << '"' << c.text << '"';
        EXPECT_EQ(Isinteger(c.text), c.isInteger) << '"' << c.text << '"';
        EXPECT_EQ(IsFloat(c.text), c.isFloat) << '"' << c.text << '"';
    }
}

// start counts occurrences, not positions, and count limits the replacements made from there on:
// with xxxxx, start 2 and count 2 the first x is skipped and the next two change, giving xyyxx.
struct StrTranCase {
    const char* what;
    const char* text;
    const char* search;
    const char* replace;
    bool caseSensitive;
    int start;
    int count;
    const char* expected;
};

TEST(StrTran, ReplacementRules) {
    // The search goes on behind the text just put in, so replacing a with aa comes to an end and
    // turns aXa into aaXaa. Without case sensitivity the replacement itself is raised, nuova to
    // NUOVA, while the rest of the text is kept. With INT_MAX as count, start + count would
    // overflow an int.
    const std::vector<StrTranCase> cases = {
        {"replacement holds the search", "aXa", "a", "aa", true, 1, 1000, "aaXaa"},
        {"replacement is the search", "abab", "ab", "ab", true, 1, INT_MAX, "abab"},
        {"empty search", "abc", "", "x", true, 1, 5, "abc"},
        {"empty search, not case-sensitive", "abc", "", "x", false, 1, 5, "abc"},
        {"start beyond the occurrences", "axbxc", "x", "y", true, 3, 5, "axbxc"},
        {"start on the last occurrence", "axbxc", "x", "y", true, 2, 5, "axbyc"},
        {"start below 1 skips nothing", "axbxc", "x", "y", true, -4, 5, "aybyc"},
        {"count 0", "axbxc", "x", "y", true, 1, 0, "axbxc"},
        {"negative count", "axbxc", "x", "y", true, 1, -1, "axbxc"},
        {"count limits", "xxxx", "x", "y", true, 1, 2, "yyxx"},
        {"skip then count", "xxxxx", "x", "y", true, 2, 2, "xyyxx"},
        {"occurrences do not overlap", "aaaa", "aa", "b", true, 1, 9, "bb"},
        {"longer replacement stays aligned", "aaaa", "aa", "xyz", true, 1, 9, "xyzxyz"},
        {"removal", "a-b-c", "-", "", true, 1, 9, "abc"},
        {"not case-sensitive puts the replacement in upper case", "Città vecchia", "VECCHIA",
         "nuova", false, 1, 1, "Città NUOVA"},
        {"non-ASCII search and replacement", "perché, perché", "é", "è", true, 1, 9,
         "perchè, perchè"},
        {"non-ASCII letters are not folded", "È è", "è", "e", false, 1, 9, "È E"},
        {"search longer than the text", "ab", "abc", "x", true, 1, 9, "ab"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StrTran(c.text, c.search, c.replace, c.caseSensitive, c.start, c.count),
                  c.expected)
            << c.what;
    }
}

// Positions and lengths count characters, so a text is never cut inside one.
TEST(Stringhe, PositionsCountCharacters) {
    // The s of sì is the eighth character but the ninth byte, because é takes two bytes. A result
    // of 0 stands for not found and for an empty search.
    EXPECT_EQ(At("perché sì", "sì"), 8);
    EXPECT_EQ(At("perché sì", "per"), 1);
    EXPECT_EQ(At("perché sì", "no"), 0);
    EXPECT_EQ(At("abc", ""), 0);
    EXPECT_EQ(Copy("perché", 5, 2), "hé");
    EXPECT_EQ(PadR("città", 4, U' '), "citt");
    EXPECT_EQ(PadR("città", 5, U' '), "città");
    EXPECT_EQ(PadL("è", 3, U'·'), "··è");
    EXPECT_EQ(PadL("àé", 1, U'0'), "à");
    EXPECT_EQ(Stuff("città", 5, 1, "a'"), "citta'");
    // A byte that is not UTF-8 counts as one character and is kept as it is.
    EXPECT_EQ(Copy("a\xFF" "b", 2, 1), "\xFF");
    // The literal is split because b is a hexadecimal digit and would otherwise become part of the
    // \xFF escape.
    EXPECT_EQ(At("a\xFF" "b", "b"), 3);
    // A pad character that is no Unicode character.
    EXPECT_EQ(PadL("x", 2, char32_t{0xD800}), "\xEF\xBF\xBDx");
}

TEST(Stringhe, CopyAndStuffNeverThrow) {
    EXPECT_EQ(Copy("abc", 1, 2), "ab");
    // A start below 1 is taken as 1 and the length is left as it is, so start -5 with length 2
    // still gives two characters.
    EXPECT_EQ(Copy("abc", 0, 2), "ab");
    EXPECT_EQ(Copy("abc", -5, 2), "ab");
    EXPECT_EQ(Copy("abc", 3, 5), "c");
    EXPECT_EQ(Copy("abc", 4, 1), "");
    EXPECT_EQ(Copy("abc", INT_MAX, INT_MAX), "");
    EXPECT_EQ(Copy("abc", INT_MIN, INT_MAX), "abc");
    EXPECT_EQ(Copy("abc", 2, 0), "");
    EXPECT_EQ(Copy("abc", 2, -1), "");
    EXPECT_EQ(Copy("", 1, 1), "");

    // Takes out bcd and puts XY in its place. A length of zero or less removes nothing and just
    // inserts; a start past the end appends.
    EXPECT_EQ(Stuff("abcdef", 2, 3, "XY"), "aXYef");
    EXPECT_EQ(Stuff("abcdef", 2, 0, "XY"), "aXYbcdef");
    EXPECT_EQ(Stuff("abcdef", 2, -3, "XY"), "aXYbcdef");
    EXPECT_EQ(Stuff("abcdef", 5, 99, ""), "abcd");
    EXPECT_EQ(Stuff("abcdef", 7, 2, "XY"), "abcdefXY");
    EXPECT_EQ(Stuff("abcdef", INT_MAX, INT_MAX, "XY"), "abcdefXY");
    EXPECT_EQ(Stuff("abcdef", 0, 1, "XY"), "XYbcdef");
    EXPECT_EQ(Stuff("", 1, 1, "XY"), "XY");
}

TEST(Stringhe, PadAndReplicateHaveNoLengthLimit) {
    // The width is the final length, so zero or less leaves nothing of the text.
    EXPECT_EQ(PadL("7", 0, U'0'), "");
    EXPECT_EQ(PadL("7", -3, U'0'), "");
    EXPECT_EQ(PadR("", 2, U'-'), "--");
    EXPECT_EQ(PadL("7", 300, U'0').size(), 300u);
    EXPECT_EQ(Replicate("ab", 3), "ababab");
    EXPECT_EQ(Replicate("ab", 0), "");
    EXPECT_EQ(Replicate("ab", -1), "");
    EXPECT_EQ(Replicate("", 1000), "");
    EXPECT_EQ(Replicate("ab", 300).size(), 600u);
}

TEST(Stringhe, TrimUpperAndIsDigit) {
    EXPECT_EQ(TRIMALL("\t\r\n x y \x7F\x01"), "x y");
    EXPECT_EQ(TRIMALL(" \t "), "");
    EXPECT_EQ(TRIMALL("città\xC2\xA0"), "città\xC2\xA0"); // no-break space is no blank here
    // Only ASCII letters are raised, so à stays as it is.
    EXPECT_EQ(Upper("àbc-z {1}"), "àBC-Z {1}");
    EXPECT_EQ(Upper("straße").size(), std::string("straße").size());
    // The first character alone decides, and no blank is skipped before it.
    EXPECT_TRUE(IsDigit("7x"));
    EXPECT_TRUE(IsDigit("0"));
    EXPECT_FALSE(IsDigit(""));
    EXPECT_FALSE(IsDigit("x7"));
    EXPECT_FALSE(IsDigit(" 7"));
}

TEST(Stringhe, DirSlashKeepsThePathsOwnSeparator) {
    EXPECT_EQ(DirSlash("/opt/velkor"), "/opt/velkor/");
    EXPECT_EQ(DirSlash(" /opt/velkor/ "), "/opt/velkor/");
    EXPECT_EQ(DirSlash("/"), "/");
    // Without a separator in the text, or with both kinds as in the next line, a backslash is
    // added; /opt/velkor, which has slashes alone, gets a slash.
    EXPECT_EQ(DirSlash("Lavori"), "Lavori\\");
    EXPECT_EQ(DirSlash("C:/Data\\Lavori"), "C:/Data\\Lavori\\");
    EXPECT_EQ(DirSlash(" \t"), "\\");
}

TEST(Token, SeparatorIsOneCharacter) {
    EXPECT_EQ(Token("a;b;x", 2, ";x"), "b");
    EXPECT_EQ(NumToken("a;b;x", ";x"), 2);
    EXPECT_EQ(Token("1·2·3", 3, "·"), "3");
    EXPECT_EQ(NumToken("1·2·3", "·"), 2);
    EXPECT_EQ(Token("a,b", 2), "b");
    EXPECT_EQ(Token("", 1, ","), "");
    EXPECT_EQ(Token(",", 2, ","), "");
    EXPECT_EQ(Token("a,b", INT_MAX, ","), "");
    EXPECT_EQ(NumToken("a,b,c", ""), 2);
}

// SplitFields and Token split alike, whatever the text.
TEST(Token, SplitFieldsAgreesWithToken) {
    // The fixed seed repeats the same texts on each run, so a failure can be followed up.
    std::mt19937 random(1104);
    // The comma stands twice, giving it two chances in five and so many empty fields; length 0
    // covers the empty text.
    const std::string alphabet = "ab,;,";
    std::uniform_int_distribution<std::size_t> letter(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> length(0, 12);
    for (int i = 0; i < 2000; ++i) {
        std::string text;
        for (int n = length(random); n > 0; --n) {
            text.push_back(alphabet[letter(random)]);
        }
        for (const std::string_view sep : {",", ";", ""}) {
            const auto fields = SplitFields(text, sep);
            // There is one field more than separators, so even an empty text has one field, the
            // empty one.
            ASSERT_EQ(fields.size(), static_cast<std::size_t>(NumToken(text, sep)) + 1) << text;
            for (std::size_t f = 0; f < fields.size(); ++f) {
                ASSERT_EQ(fields[f], Token(text, static_cast<int>(f) + 1, sep)) << text;
            }
            ASSERT_EQ(Token(text, static_cast<int>(fields.size()) + 1, sep), "") << text;
        }
    }
}

} // namespace
} // namespace velkor
