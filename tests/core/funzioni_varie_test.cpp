/*
 * Tests small general helpers by calling them with values whose result is known. The scrambler
 * tests use seeded random texts: each one is scrambled, checked against what a settings value can
 * hold, then read back and compared with the input. The message box and the busy cursor are
 * services registered for the whole process, so the fixture registers a counting cursor before
 * each of its tests and removes both services afterwards. Objects that log or count their own
 * construction and destruction show who frees what, and in which order.
 */
#include "core/funzioni_varie.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/utf8_chars.h"

namespace velkor {
namespace {

using ::testing::_;
using ::testing::Return;
using ::testing::Throw;

TEST(IIF, PicksOneOfTwoCopies) {
    // The two choices may differ in type: a std::string and a plain literal are accepted together.
    EXPECT_EQ(IIF(true, std::string("si"), "no"), "si");
    EXPECT_EQ(IIF(false, std::string("si"), "no"), "no");
    const double mixed = IIF(true, 1, 2.5); // numbers of two kinds meet as a double
    EXPECT_EQ(mixed, 1.0);
    EXPECT_EQ(IIF(false, 1, 2.5), 2.5);
    EXPECT_FALSE(IIF(false, true, false));
    // Compared by characters, because EXPECT_EQ on two C strings would compare their addresses.
    EXPECT_STREQ(IIF(false, "si", "no"), "no");
}

// A value whose order depends on `key` only, so that we can see which of
// equal values comes back.
struct Tagged {
    int key;
    int tag;
    // The only comparison offered, so Minimo and Massimo have to work with less-than alone.
    bool operator<(const Tagged& other) const { return key < other.key; }
};

// Both lists hold two equal winners, tagged 1 and 2. A search that also replaced its candidate on
// a tie would return tag 2.
TEST(MinimoMassimo, FirstOfEqualValuesIsKept) {
    EXPECT_EQ(Minimo({Tagged{3, 0}, Tagged{1, 1}, Tagged{1, 2}}).tag, 1);
    EXPECT_EQ(Massimo({Tagged{1, 0}, Tagged{3, 1}, Tagged{3, 2}}).tag, 1);
    // 0.0 and -0.0 are equal: the first one stays.
    EXPECT_FALSE(std::signbit(Minimo({3.0, 0.0, -0.0})));
    // The sign bit is read because EXPECT_EQ cannot tell the zeros apart: -0.0 == 0.0 is true.
    EXPECT_TRUE(std::signbit(Minimo({3.0, -0.0, 0.0})));
    EXPECT_TRUE(std::signbit(Massimo({-0.0, 0.0, -1.0})));
}

TEST(MinimoMassimo, NumbersAndTexts) {
    EXPECT_EQ(Minimo({3, 1, 1}), 1);
    EXPECT_EQ(Massimo({3, 1, 7, -2}), 7);
    EXPECT_EQ(Minimo({5}), 5);
    // The element type is named because braces mixing int and double give the compiler no single
    // type to deduce. For the texts below, deduction would pick const char* and order addresses
    // instead of letters.
    EXPECT_EQ(Minimo<double>({3, 1.5, 2}), 1.5);
    EXPECT_EQ(Minimo<std::string>({"pera", "mela", "zucca"}), "mela");
    EXPECT_EQ(Massimo<std::string>({"pera", "mela", "zucca"}), "zucca");
    const std::vector<int> values = {4, -8, 15};
    EXPECT_EQ(Minimo(values), -8);
    EXPECT_EQ(Massimo(values), 15);
}

// An empty list is a valid input and yields the value-initialised element: 0, 0.0 or an empty
// string. A caller cannot tell this from a list whose minimum really is 0.
TEST(MinimoMassimo, EmptyListGivesDefaultValue) {
    EXPECT_EQ(Minimo(std::vector<int>{}), 0);
    EXPECT_EQ(Massimo(std::vector<double>{}), 0.0);
    EXPECT_EQ(Minimo(std::vector<std::string>{}), "");
    EXPECT_EQ(Massimo(std::span<const int>{}), 0);
}

TEST(Scambia, ExchangesTwoDoubles) {
    double a = 1.5;
    double b = -2.0;
    Scambia(a, b);
    EXPECT_EQ(a, -2.0);
    EXPECT_EQ(b, 1.5);
}

// Writes its id into the log when destroyed. It holds the log by reference, so the log has to
// outlive every Tracked.
struct Tracked {
    Tracked(int id, std::vector<int>& log) : id(id), log(log) {}
    ~Tracked() { log.push_back(id); }
    int id;
    std::vector<int>& log;
};

TEST(DeallocaLista, ReleasesLastToFirstRunningDestructors) {
    // Declared before the list, so it is destroyed after it and the destructors still have a log
    // to write to.
    std::vector<int> destroyed;
    std::vector<std::unique_ptr<Tracked>> list;
    for (int id = 1; id <= 3; ++id) {
        list.push_back(std::make_unique<Tracked>(id, destroyed));
    }
    DeallocaLista(list);
    EXPECT_TRUE(list.empty());
    // The reverse order has to come from DeallocaLista itself, as std::vector does not promise an
    // order when it destroys its elements.
    EXPECT_EQ(destroyed, (std::vector<int>{3, 2, 1}));

    DeallocaLista(list); // an empty list is left alone
    EXPECT_TRUE(list.empty());
    // Still three entries, so the second call destroyed nothing again.
    EXPECT_EQ(destroyed.size(), 3u);
}

// ---------------------------------------------------------------------------
// Scrambler

std::string randomText(std::mt19937& random, const std::string& alphabet, int maxLength) {
    // The bounds are inclusive, hence the minus one. The alphabet must not be empty, or 0 - 1
    // would wrap to the largest size_t. Lengths start at 0, so empty texts are drawn too.
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> length(0, maxLength);
    std::string text;
    for (int n = length(random); n > 0; --n) {
        text.push_back(alphabet[pick(random)]);
    }
    return text;
}

std::string printableAscii() {
    std::string all;
    // Runs from the space up to 0x7E, 95 characters, which include '=' and ';', the two that must
    // not appear in a scrambled value.
    for (char c = 0x20; c < 0x7F; ++c) {
        all.push_back(c);
    }
    return all;
}

// What a settings file must be able to keep in a value.
void expectFitsAnIniValue(const std::string& scrambled) {
    const auto characters = utf8::decode(scrambled);
    // A fatal assertion leaves only this helper, not the calling test, and it requires the helper
    // to return void.
    ASSERT_TRUE(characters.has_value()) << "not UTF-8";
    for (const char32_t c : *characters) {
        // The check works on decoded characters, not bytes: U+0117 is stored as C4 97, and its
        // second byte would wrongly fall in the range 0x7F to 0x9F.
        ASSERT_FALSE(c < 0x20 || (c >= 0x7F && c < 0xA0)) << "control character " << static_cast<std::uint32_t>(c);
        ASSERT_NE(c, U'=');
        ASSERT_NE(c, U';');
    }
    // Must come before the next two checks, since front() and back() are undefined on an empty
    // string.
    ASSERT_FALSE(scrambled.empty());
    ASSERT_NE(scrambled.front(), ' ');
    ASSERT_NE(scrambled.back(), ' ');
}

TEST(Crypta, RoundTripOfPrintableAndDigitTexts) {
    // A fixed seed repeats the same texts on each run, so a failure can be reproduced.
    std::mt19937 random(1104);
    const std::string printable = printableAscii();
    for (int i = 0; i < 3000; ++i) {
        // Digits are only 10 of the 95 printable characters, so a second alphabet made of digits
        // alone exercises them densely.
        for (const std::string& alphabet : {printable, std::string("0123456789")}) {
            const std::string text = randomText(random, alphabet, 40);
            const std::string scrambled = Crypta(text, 1);
            expectFitsAnIniValue(scrambled);
            // Mode 0 is given no base: it finds it in the scrambled text, where mode 1 wrote it.
            ASSERT_EQ(Crypta(scrambled, 0), text) << "scrambled " << scrambled;
        }
    }
}

TEST(Crypta, RoundTripOfAnyUnicodeTextWithEveryBase) {
    std::mt19937 random(20240611);
    // Mostly the first planes, where text lives, and now and then anything.
    std::uniform_int_distribution<std::uint32_t> low(0, 0x3000);
    // The upper bound is the last character that base 1 can shift: the shift is 0xE8 - 1 = 0xE7,
    // and 0x10FF18 + 0xE7 = 0x10FFFF, the end of Unicode.
    std::uniform_int_distribution<std::uint32_t> any(0, 0x10FF18);
    std::uniform_int_distribution<int> length(0, 20);
    for (int i = 0; i < 2000; ++i) {
        std::string text;
        for (int n = length(random); n > 0; --n) {
            // n counts down, so one draw in four comes from the whole range: with a length of 9,
            // those at n = 8 and n = 4.
            char32_t c = (n % 4 == 0) ? any(random) : low(random);
            // The wide range also covers the surrogates, which UTF-8 cannot encode. Replacing them
            // keeps the drawn length.
            if (!utf8::isScalarValue(c)) {
                c = U'x';
            }
            utf8::append(text, c);
        }
        // The base is forced here, so the same text goes through all eight instead of whichever
        // one Crypta would draw.
        for (int base = 1; base <= 8; ++base) {
            const std::string scrambled = scrambleWithBase(text, base);
            expectFitsAnIniValue(scrambled);
            ASSERT_EQ(Crypta(scrambled, 0), text) << "base " << base;
        }
    }
    // The edges of the code space that can be shifted.
    for (const char32_t c : {U'\0', U'\n', char32_t{0x7F}, char32_t{0x9F}, char32_t{0xD7FF},
                             char32_t{0xE000}, char32_t{0xFFFF}, char32_t{0x10FF18}}) {
        // Built by appending because U+0000 would end a C string. 0xD7FF is a telling edge: 0xD7FF
        // + 0xE7 = 0xD8E6 is a surrogate, yet the result must still be valid UTF-8.
        std::string text = "a";
        utf8::append(text, c);
        for (int base = 1; base <= 8; ++base) {
            const std::string scrambled = scrambleWithBase(text, base);
            expectFitsAnIniValue(scrambled);
            EXPECT_EQ(Crypta(scrambled, 0), text) << "U+" << std::hex << static_cast<std::uint32_t>(c) << " base " << base;
        }
    }
}

TEST(Crypta, FormHidesTheTextAndDrawsEveryBase) {
    std::set<char> bases;
    // With eight equally likely bases, the chance of missing one in 500 draws is negligible, so
    // the comparison with the full set below is stable.
    for (int i = 0; i < 500; ++i) {
        const std::string scrambled = Crypta("password123", 1);
        // The layout is the opening marker at 0 to 3, the base digit at 4, an underscore at 5, the
        // body, then two closing tildes. An empty text therefore takes eight characters.
        ASSERT_EQ(scrambled.substr(0, 4), "~VK~");
        ASSERT_EQ(scrambled.substr(scrambled.size() - 2), "~~");
        ASSERT_EQ(scrambled[5], '_');
        bases.insert(scrambled[4]);
        EXPECT_EQ(scrambled.find("password"), std::string::npos);
        EXPECT_EQ(scrambled.find("123"), std::string::npos);
    }
    EXPECT_EQ(bases, (std::set<char>{'1', '2', '3', '4', '5', '6', '7', '8'}));
    EXPECT_EQ(scrambleWithBase("", 3), "~VK~3_~~");
    // An empty body is valid, but the answer equals the one for unreadable input, so the result
    // alone does not tell them apart.
    EXPECT_EQ(Crypta("~VK~3_~~", 0), "");
}

TEST(Crypta, WhatItCannotReadOrWriteGivesEmptyText) {
    const std::string good = scrambleWithBase("Abc 12", 4);
    // Proves the intact text readable first, so the cut and altered copies below fail because of
    // the damage and nothing else.
    ASSERT_EQ(Crypta(good, 0), "Abc 12");
    const std::vector<std::pair<const char*, std::string>> unreadable = {
        {"plain text", "Abc 12"},
        {"empty", ""},
        {"opening marker only", "~VK~"},
        {"no base", "~VK~_~~"},
        {"base 0", "~VK~0_~~"},
        {"base 9", "~VK~9_~~"},
        {"no separator", "~VK~3x~~"},
        {"no closing marker", good.substr(0, good.size() - 2)},
        {"opening marker in lower case", "~vk~" + good.substr(4)},
        {"a character no scramble writes", "~VK~1_A~~"},
        {"a digit taken the other road", "~VK~1_\xC4\x97~~"}, // U+0117 - (0xE8 - 1) = '0'
        {"invalid UTF-8", "~VK~1_\xFF~~"},
    };
    for (const auto& [what, text] : unreadable) {
        EXPECT_EQ(Crypta(text, 0), "") << what;
    }
    // Only modes 0 and 1 exist. Any other gives an empty text, even for input that mode 0 could
    // read.
    EXPECT_EQ(Crypta("Abc", 2), "");
    EXPECT_EQ(Crypta("Abc", -1), "");
    EXPECT_EQ(Crypta(good, 2), "");
    EXPECT_EQ(scrambleWithBase("Abc", 0), "");
    EXPECT_EQ(scrambleWithBase("Abc", 9), "");
    EXPECT_EQ(Crypta("a\xFF", 1), "");             // not UTF-8
    // Crypta draws the base itself, so this refusal has to hold whichever of the eight comes out.
    EXPECT_EQ(Crypta("a\xF4\x8F\xBF\xBF", 1), ""); // U+10FFFF cannot be shifted
}

// ---------------------------------------------------------------------------
// Services of the window shell

class MockMessageBox : public MessageBoxService {
public:
    // The title comes first and the text second, the reverse of Scelta2, which takes the text
    // first and the name last.
    MOCK_METHOD(int, show, (const std::string&, const std::string&, unsigned), (override));
};

// Counts the calls instead of changing a cursor. Equal counts mean that each begin was matched by
// an end.
class RecordingCursor : public BusyCursorService {
public:
    void begin() override { ++begun; }
    void end() override { ++ended; }
    int begun = 0;
    int ended = 0;
};

class ShellServices : public ::testing::Test {
protected:
    void SetUp() override {
        // A new cursor for each test starts the counts at zero. The fixture keeps its own pointer
        // to read them while the service is registered.
        cursor = std::make_shared<RecordingCursor>();
        setBusyCursorService(cursor);
    }
    void TearDown() override {
        // The registrations outlive a test, so without this the next one would find the old
        // services still in place.
        setMessageBoxService(nullptr);
        setBusyCursorService(nullptr);
    }
    std::shared_ptr<RecordingCursor> cursor;
};

TEST_F(ShellServices, Scelta2AsksTheRegisteredMessageBox) {
    // With no message box registered there is nobody to ask, and the answer is kNoAnswer.
    EXPECT_EQ(Scelta2("Salvare?", msgbox::kYesNo, "Orvalenzia B 10.00 (209)"), msgbox::kNoAnswer);

    auto box = std::make_shared<MockMessageBox>();
    EXPECT_CALL(*box, show("Messagge Orvalenzia B 10.00 (209)", "Salvare il lavoro?",
                           msgbox::kYesNo | msgbox::kIconQuestion))
        .WillOnce(Return(msgbox::kAnswerYes));
    // An empty name leaves the title with its trailing space. The exception must not reach the
    // caller: Scelta2 turns it into kNoAnswer.
    EXPECT_CALL(*box, show("Messagge ", "Errore", msgbox::kOk))
        .WillOnce(Throw(std::runtime_error("no display")));
    setMessageBoxService(box);
    EXPECT_EQ(Scelta2("Salvare il lavoro?", msgbox::kYesNo | msgbox::kIconQuestion,
                      "Orvalenzia B 10.00 (209)"),
              msgbox::kAnswerYes);
    EXPECT_EQ(Scelta2("Errore", msgbox::kOk, ""), msgbox::kNoAnswer);

    setMessageBoxService(nullptr);
    EXPECT_EQ(Scelta2("Salvare?", msgbox::kYesNo, "x"), msgbox::kNoAnswer);
}

struct Window {
    // The counters are shared by all windows and tests, so a test that reads one resets it first.
    static inline int created = 0;
    static inline int destroyed = 0;
    explicit Window(std::string title, bool fail = false) : title(std::move(title)) {
        // Throws before counting. As C++ runs no destructor for an object whose constructor threw,
        // a failed window changes neither counter.
        if (fail) {
            throw std::runtime_error("cannot create");
        }
        ++created;
    }
    ~Window() { ++destroyed; }
    std::string title;
};

TEST_F(ShellServices, CreaFinestraCreatesOnlyIntoAnEmptyVariable) {
    Window::created = 0;
    Window::destroyed = 0;
    std::unique_ptr<Window> form;
    // What follows the variable is handed on to the Window constructor.
    ASSERT_TRUE(CreaFinestra(form, "Valore"));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->title, "Valore");
    const Window* first = form.get();

    EXPECT_TRUE(CreaFinestra(form, "Altro")); // an existing window is kept
    EXPECT_EQ(form.get(), first);
    EXPECT_EQ(form->title, "Valore");
    EXPECT_EQ(Window::created, 1);
    // Two calls but one window: the cursor is switched on and off even when there is nothing to
    // create.
    EXPECT_EQ(cursor->begun, 2);
    EXPECT_EQ(cursor->ended, 2);
}

TEST_F(ShellServices, CreaFinestraAnswersFalseAndRestoresTheCursorOnFailure) {
    std::unique_ptr<Window> form;
    // The last argument makes the constructor throw. The exception becomes false, the variable
    // stays empty, and the cursor must still be ended.
    EXPECT_FALSE(CreaFinestra(form, "Valore", true));
    EXPECT_EQ(form, nullptr);
    EXPECT_EQ(cursor->begun, 1);
    EXPECT_EQ(cursor->ended, 1);
}

TEST_F(ShellServices, DistruggiFinestraFreesAndEmptiesTheVariable) {
    Window::destroyed = 0;
    std::unique_ptr<Window> form = std::make_unique<Window>("Valore");
    EXPECT_TRUE(DistruggiFinestra(form));
    EXPECT_EQ(form, nullptr);
    EXPECT_EQ(Window::destroyed, 1);
    EXPECT_TRUE(DistruggiFinestra(form)); // nothing to free
    EXPECT_EQ(Window::destroyed, 1);
    // The second call frees nothing, yet it still begins and ends the cursor.
    EXPECT_EQ(cursor->begun, 2);
    EXPECT_EQ(cursor->ended, 2);
}

// A plain TEST, because the fixture would register a cursor.
TEST(ShellServicesAbsent, WindowsWorkWithoutACursor) {
    setBusyCursorService(nullptr);
    std::unique_ptr<Window> form;
    EXPECT_TRUE(CreaFinestra(form, "Valore"));
    EXPECT_NE(form, nullptr);
    EXPECT_TRUE(DistruggiFinestra(form));
    EXPECT_EQ(form, nullptr);
}

} // namespace
} // namespace velkor
