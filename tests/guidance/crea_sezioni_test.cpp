// Boom-section texts: the width, active-section and treated-strip grammars,
// their round trips, the documented examples and the strip properties on
// random booms.
// labels: geometry

#include "guidance/crea_sezioni.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/stringhe.h"
#include "platform/numbers.h"

namespace velkor {
namespace {

// Checks the boom-section functions on hand-written tables, then on random booms compared with an
// independent model. Most tests build a record from a width text and an active-section text, run
// ToolExtensionCheck or ToolExtensionCalc on it, and read the results back from the same record.
// Widths run from the centre outwards for one side and are mirrored, so "1#2" is a boom of 6. Both
// calls rewrite the record's texts, so checks on the raw input must come first. Positions across
// the boom are negative on the left.
std::string widthText(double v)
{
    return platform::formatFixed(v, 2);
}

// The default "<ALL>" is only a placeholder: it stays in SezAttiveStr until ToolExtensionCheck or
// ToolExtensionCalc replaces it with the codes that fit the boom.
TSezioni conLarghezze(std::string larghezze, std::string attive = "<ALL>")
{
    TSezioni t;
    t.LargSezStr = std::move(larghezze);
    t.SezAttiveStr = std::move(attive);
    return t;
}

// ---------------------------------------------------------------------------
// Width texts

TEST(CreaSezioni, WidthTexts)
{
    // kind is 0 for a plain implement, 1 for a boom with one undivided centre section and 2 for
    // one split at the centre. The total comes from the raw text, while perSide and boom come from
    // the normalised one: "1.00#0#1.00" counts 6 raw but keeps 2 per side. In an "F" text the
    // first number is half the centre section, so "F0.75#1.50#1.50" gives 2 * 3.75 = 7.5 and 2 * 3
    // - 1 = 5 sections.
    struct Case {
        const char* text;
        bool withSection;
        int kind;
        int total;
        const char* normalised;
        int perSide;
        double boom;
        const char* allOn;
    } const cases[] = {
        {"T2.50", true, 2, 2, "T2.50", 1, 5.0, "L0#R0"},
        {"F0.75#1.50#1.50", true, 1, 5, "F0.75#1.50#1.50", 3, 7.5, "L2#L1#L0#R1#R2"},
        {"3.00", false, 0, 0, "3.00", 1, 3.0, "L0#R0"},
        {"1.00#0#1.00", true, 2, 6, "1.00#1.00", 2, 4.0, "L1#L0#R0#R1"},  // zero width dropped
        {"T1#2", true, 2, 2, "1#2", 2, 6.0, "L1#L0#R0#R1"},            // "T" dropped with a "#"
        {" 1.50 # 2.00 ", true, 2, 4, "1.50#2.00", 2, 7.0, "L1#L0#R0#R1"},
        {"1.5#2.0$note#x", true, 2, 4, "1.5#2.0", 2, 7.0, "L1#L0#R0#R1"}, // "$" tail ignored
        {"1#abc#2", true, 2, 6, "1#2", 2, 6.0, "L1#L0#R0#R1"},           // not a number: dropped
        {"f0.5#1", true, 2, 4, "F0.5#1", 2, 3.0, "L1#L0#R1"},             // lower-case kept as odd? no: see below
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TSezioni t = conLarghezze(c.text);
        EXPECT_EQ(ToolWithSection(t), c.withSection);
        EXPECT_EQ(ToolTypeSection_Str(c.text), c.kind);
        EXPECT_EQ(ToolNumSection_Str(c.text), c.total);
        // For this row the loop makes only the three raw-text checks; its normalised form is
        // compared after the loop.
        if (std::string(c.text) == "f0.5#1")
            continue; // below
        // Rewrites t in place: width text, sections per side, boom width and active codes all
        // change together.
        ToolExtensionCheck(t);
        EXPECT_EQ(t.LargSezStr, c.normalised);
        EXPECT_EQ(t.SezioniMax, c.perSide);
        EXPECT_DOUBLE_EQ(t.LargMax, c.boom);
        EXPECT_EQ(t.SezAttiveStr, c.allOn);
    }
    // Only an upper-case "F" makes a boom odd; the normalisation removes the
    // letters of either case, so a lower-case one is simply dropped.
    TSezioni lower = conLarghezze("f0.5#1");
    ToolExtensionCheck(lower);
    EXPECT_EQ(lower.LargSezStr, "0.5#1");
    EXPECT_EQ(lower.SezAttiveStr, "L1#L0#R0#R1");

    // The index is 1-based from the centre outwards. The leading letter is not part of the number,
    // and an index past the last width gives 0.
    EXPECT_DOUBLE_EQ(ToolDimSection("F0.75#1.50", 1), 0.75);
    EXPECT_DOUBLE_EQ(ToolDimSection("F0.75#1.50", 2), 1.5);
    EXPECT_DOUBLE_EQ(ToolDimSection("F0.75#1.50", 3), 0.0);
    EXPECT_DOUBLE_EQ(ToolDimSection("T2.5", 1), 2.5);
}

TEST(CreaSezioni, PlaceholdersByBoomKind)
{
    // The odd centre belongs to both sides and is written L0, so it appears under "<LEFT>" and
    // "<RIGHT>" alike. A plain implement cannot be halved, so "<LEFT>" gives the full L0#R0. An
    // empty text means everything off and must not be taken for "all"; explicit codes are kept as
    // given.
    struct Case {
        const char* widths;
        const char* placeholder;
        const char* result;
    } const cases[] = {
        {"F0.5#1#1", "<LEFT>", "L2#L1#L0"},      {"F0.5#1#1", "<RIGHT>", "L0#R1#R2"},
        {"1#1", "<LEFT>", "L1#L0"},              {"1#1", "<RIGHT>", "R0#R1"},
        {"T2", "<LEFT>", "L0"},                  {"T2", "<ALL>", "L0#R0"},
        {"4.00", "<LEFT>", "L0#R0"},             {"4.00", "", ""},
        {"1#1", "L1#R0", "L1#R0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.widths << " " << c.placeholder);
        TSezioni t = conLarghezze(c.widths, c.placeholder);
        ToolExtensionCheck(t);
        EXPECT_EQ(t.SezAttiveStr, c.result);
    }
}

TEST(CreaSezioni, EqualSectionsRoundTrip)
{
    for (int n = 1; n <= 9; ++n) {
        SCOPED_TRACE(n);
        const std::string text = SectionsToString(n, 1.5);
        // A single section is written as a bare number, which is a plain implement and counts as 0
        // sections.
        EXPECT_EQ(ToolNumSection_Str(text), n == 1 ? 0 : n);
        TSezioni t = conLarghezze(text);
        ToolExtensionCalc(t);
        EXPECT_NEAR(t.LargMax, n * 1.5, 1e-9);
        EXPECT_NEAR(t.LargTotAttiva, n * 1.5, 1e-9); // everything on
    }
    // An odd count halves the centre width: 5 sections of 1.5 give 0.75 and then two of 1.50 per
    // side. Two sections need the "T", since a bare "2.50" would read as one plain implement. A
    // count of 0 gives the same text as 1.
    EXPECT_EQ(SectionsToString(5, 1.5), "F0.75#1.50#1.50");
    EXPECT_EQ(SectionsToString(2, 2.5), "T2.50");
    EXPECT_EQ(SectionsToString(4, 1), "1.00#1.00");
    EXPECT_EQ(SectionsToString(1, 3), "3.00");
    EXPECT_EQ(SectionsToString(0, 3), "3.00");
}

TEST(CreaSezioni, NozzleModeLayout)
{
    StatoUgelli u{true, true, 10, 0.5, 2};
    EXPECT_EQ(NumeroSezioniTotali(u, 7), 20);
    TSezioni t;
    TDatiAttrezzo corrente;
    corrente.LargMax = 6;
    corrente.LargSezStr = "1#2";
    // In nozzle mode the layout comes from u: the implement's own 6 and "1#2" are passed in but
    // must not show up in the result.
    ToolExtensionPre(t, u, &corrente);
    EXPECT_DOUBLE_EQ(t.LargMax, 5.0);
    EXPECT_EQ(ToolNumSection_Str(t.LargSezStr), 20);
    // Recomputes the width from the generated text, so the sections written must add up to the
    // same 5.0.
    ToolExtensionCalc(t);
    EXPECT_NEAR(t.LargMax, 5.0, 1e-9);

    // With the mode off, the section count passed in comes back unchanged and the width and its
    // text are taken from the implement.
    u.ModUgelli = false;
    EXPECT_EQ(NumeroSezioniTotali(u, 7), 7);
    ToolExtensionPre(t, u, &corrente);
    EXPECT_EQ(t.LargSezStr, "1#2");
    EXPECT_DOUBLE_EQ(t.LargMax, 6.0);
    ToolExtensionPre(t, u, nullptr); // no implement: unchanged
    EXPECT_EQ(t.LargSezStr, "1#2");
}

// ---------------------------------------------------------------------------
// Active-section texts

TEST(CreaSezioni, SwitchingSections)
{
    // Codes match as whole tokens, so switching off L1 leaves L11 alone. On an odd boom L0 and R0
    // name the same centre: switching off either removes both, and switching on R0 writes L0.
    // Switching on first removes a code already present and then appends it, so the text keeps the
    // order of switching, not the order across the boom.
    struct Case {
        const char* what;
        bool on;
        const char* active;
        const char* code;
        bool odd;
        const char* result;
    } const cases[] = {
        {"whole tokens only", false, "L11#L1#L0", "L1", false, "L11#L0"},
        {"last token", false, "L0", "L0", false, ""},
        {"absent code", false, "L1#R1", "R0", false, "L1#R1"},
        {"odd centre goes whole", false, "L1#L0#R0#R1", "L0", true, "L1#R1"},
        {"odd centre by its right code", false, "L1#L0#R1", "R0", true, "L1#R1"},
        {"even centre halves apart", false, "L0#R0", "L0", false, "R0"},
        {"case-sensitive", false, "L1#l1", "l1", false, "L1"},
        {"on: appended", true, "L1#R1", "L0", false, "L1#R1#L0"},
        {"on: moved to the end", true, "L0#L1#R1", "L0", false, "L1#R1#L0"},
        {"on: first", true, "", "R2", false, "R2"},
        {"on: odd R0 means L0", true, "L1", "R0", true, "L1#L0"},
        {"on: even R0 is R0", true, "L1", "R0", false, "L1#R0"},
        {"on: separators tidied", true, "#L1##R1#", "L0", false, "L1#R1#L0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.on ? ToolLargAttivaSez(c.active, c.code, c.odd) : ToolLargDisattivaSez(c.active, c.code, c.odd),
                  c.result);
    }
}

TEST(CreaSezioni, CheckSezTidiesSeparators)
{
    // The results match replacing each "##" by "#" in two passes: four separators go 4, 2, 1, but
    // five go 5, 3, 2.
    struct Case {
        const char* in;
        const char* out;
    } const cases[] = {
        {"L1##L0", "L1#L0"},     {"L1####L0", "L1#L0"}, {"#L1#", "L1"},    {"##L1", "L1"},
        {"", ""},                {"#", ""},             {"L1#####L0", "L1##L0"}, // runs of five keep a pair
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(ToolLargCheckSez(c.in), c.out);
    }
}

TEST(CreaSezioni, SwitchOnThenOffRestoresTheText)
{
    const std::string all = ToolLargStrAttivaAllSez(4, false);
    const std::vector<std::string> codes = {"L3", "L2", "L1", "L0", "R0", "R1", "R2", "R3"};
    for (const std::string& c : codes) {
        SCOPED_TRACE(c);
        const std::string without = ToolLargDisattivaSez(all, c, false);
        // Seven of the eight codes remain; NumToken gives 6, the number of separators between
        // them.
        EXPECT_EQ(NumToken(without, "#"), 6);
        const std::string back = ToolLargAttivaSez(without, c, false);
        EXPECT_EQ(Token(back, 8, "#"), c); // order of switching
        // Compared with the shortened text and not with the full one, because the code came back
        // at the end rather than in its old place.
        EXPECT_EQ(ToolLargDisattivaSez(back, c, false), without);
    }
}

// ---------------------------------------------------------------------------
// Treated strips

TEST(CreaSezioni, DocumentedExamplesOfStrips)
{
    // Touching active sections merge into one strip, whatever their order in the text: "R1#L1#L0"
    // on "1#1" gives -2 to 0 and 1 to 2. On a plain implement any active code turns on the whole
    // width. A null codes entry marks the row that must give no strip.
    struct Case {
        const char* widths;
        const char* active;
        const char* tratt;
        double total;
        const char* codes; // of the first strip
        double sezTot;
    } const cases[] = {
        {"1.00#1.00", "L1#R1", "-2.000;-1.000#1.000;2.000", 2.0, "L1", 1},
        {"F0.50#1.00", "L0", "-0.500;0.500", 1.0, "L0#R0", 2},
        {"F0.50#1.00", "L1#L0#R1", "-1.500;1.500", 3.0, "L1#L0#R0#R1", 4},
        {"3.00", "L1", "-1.500;1.500", 3.0, "L0#R0", 2},
        {"1#1", "L0#R0", "-1.000;1.000", 2.0, "L0#R0", 2},
        {"T2.5", "R0", "0.000;2.500", 2.5, "R0", 1},
        {"1#1", "R1#L1#L0", "-2.000;0.000#1.000;2.000", 3.0, "L1#L0", 2},
        {"1#1", "", "", 0.0, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.widths << " / " << c.active);
        TSezioni t = conLarghezze(c.widths, c.active);
        ToolExtensionCalc(t);
        EXPECT_EQ(t.TrattStr, c.tratt);
        EXPECT_NEAR(t.LargTotAttiva, c.total, 1e-12);
        if (c.codes) {
            ASSERT_FALSE(t.LargLstDenti.empty());
            EXPECT_EQ(t.LargLstDenti[0].SezCod, c.codes);
            // SezTot counts codes, not physical sections: the odd centre is listed as L0#R0 and
            // counts as 2.
            EXPECT_EQ(t.LargLstDenti[0].SezTot, c.sezTot);
        } else {
            EXPECT_TRUE(t.LargLstDenti.empty());
        }
    }
}

TEST(CreaSezioni, PlainImplementStripTextRoundTrip)
{
    TSezioni t = conLarghezze("3.00", "<ALL>");
    ToolExtensionCalc(t);
    // For a plain implement the rebuild replaces the width text with the strip text, so the next
    // call must accept "-1.500;1.500" as a width of 3.0.
    EXPECT_EQ(t.LargSezStr, "-1.500;1.500");
    EXPECT_EQ(t.SezAttiveStr, "L0#R0");
    EXPECT_FALSE(ToolWithSection(t));
    // Read back as the width, again and again.
    ToolExtensionCalc(t);
    EXPECT_DOUBLE_EQ(t.LargMax, 3.0);
    EXPECT_EQ(t.TrattStr, "-1.500;1.500");
    // All off: no strip, the width text empty, the width kept. The treated
    // width stays the whole width, as it always has.
    t.SezAttiveStr.clear();
    ToolExtensionCalc(t);
    EXPECT_EQ(t.TrattStr, "");
    EXPECT_EQ(t.LargSezStr, "");
    EXPECT_DOUBLE_EQ(t.LargMax, 3.0);
    EXPECT_DOUBLE_EQ(t.LargTotAttiva, 3.0);
    // The width text is empty by now, so the strip has to be rebuilt from the LargMax of 3.0 kept
    // in the record.
    t.SezAttiveStr = "L0";
    ToolExtensionCalc(t);
    EXPECT_EQ(t.TrattStr, "-1.500;1.500");
}

TEST(CreaSezioni, ReadingStripTexts)
{
    EXPECT_EQ(ToolLargDentiNum("", ""), 1); // an empty width text: one strip
    EXPECT_EQ(ToolLargDentiNum("", "1#1"), 0);
    EXPECT_EQ(ToolLargDentiNum("-2.000;-1.000#1.000;2.000", "1#1"), 2);
    // Starting at 9 shows that the call really writes the zeros.
    double s = 9, e = 9;
    EXPECT_TRUE(ToolLarg1Dente("", "", 1, s, e));
    EXPECT_EQ(s, 0.0);
    EXPECT_EQ(e, 0.0);
    // Strips are numbered from 1, so 2 is the right-hand one.
    EXPECT_TRUE(ToolLarg1Dente("-2.000;-1.000#1.000;2.000", "1#1", 2, s, e));
    EXPECT_EQ(s, 1.0);
    EXPECT_EQ(e, 2.0);
    // An end that is not a number reads as 0 and the call still succeeds.
    EXPECT_TRUE(ToolLarg1Dente("-2.000;x", "1#1", 1, s, e));
    EXPECT_EQ(s, -2.0);
    EXPECT_EQ(e, 0.0);
}

TEST(CreaSezioni, SectionEdgeList)
{
    using V = std::vector<std::string>;
    // A boom of n sections gives n + 1 edges, left to right. An odd boom has no edge at 0, as its
    // centre section spans it.
    EXPECT_EQ(SezioniListaLarghezze(4, "1#1"), (V{"-2.000", "-1.000", "0.000", "1.000", "2.000"}));
    EXPECT_EQ(SezioniListaLarghezze(3, "3.00"), (V{"-1.500", "1.500"}));
    EXPECT_EQ(SezioniListaLarghezze(3, "F0.5#1"), (V{"-1.500", "-0.500", "0.500", "1.500"}));
    EXPECT_EQ(SezioniListaLarghezze(5, "T2.5"), (V{"-2.500", "0.000", "2.500"}));
    // With no width text the edges come from the width argument alone: 2 gives -1 to 1.
    EXPECT_EQ(SezioniListaLarghezze(2, ""), (V{"-1.000", "1.000"}));
}

// Numbers in the texts keep "." under a locale with a decimal comma.
TEST(CreaSezioni, TextsIgnoreTheLocale)
{
    const char* old = std::setlocale(LC_ALL, nullptr);
    // Copied at once, since a later setlocale call may overwrite the string the pointer refers to.
    const std::string saved = old ? old : "C";
    if (!std::setlocale(LC_ALL, "it_IT.utf8"))
        GTEST_SKIP() << "no it_IT locale";
    TSezioni t = conLarghezze("F0.75#1.50", "<ALL>");
    ToolExtensionCalc(t);
    const std::string tratt = t.TrattStr;
    const std::string s5 = SectionsToString(5, 1.5);
    // Restored before the checks; the texts made under the other locale are already held in
    // strings.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(tratt, "-2.250;2.250");
    EXPECT_EQ(s5, "F0.75#1.50#1.50");
}

// Random booms and random switching: the strips are ordered left to right
// and apart, each is a run of active sections, the total is their sum, and
// the strip text reads back to the strips.
TEST(CreaSezioni, StripPropertiesOnRandomBooms)
{
    // A fixed seed makes each run use the same booms, so a failure can be repeated.
    std::mt19937 rng(4242);
    for (int iter = 0; iter < 2000; ++iter) {
        const bool odd = rng() % 2;
        // An odd boom needs a "#": "F0.5" alone is a plain implement.
        const int perSide = (odd ? 2 : 1) + static_cast<int>(rng() % 7);
        std::vector<double> w;
        std::string text = odd ? "F" : "";
        for (int k = 0; k < perSide; ++k) {
            // Multiples of 0.25 from 0.25 to 3.00 are exact in two decimals, so the width text
            // loses nothing against w.
            w.push_back(0.25 * (1 + rng() % 12));
            text += (k ? "#" : "") + widthText(w.back());
        }
        // Without the "T" a single width would be read as a plain implement, which has no separate
        // L0 and R0.
        if (perSide == 1 && !odd)
            text = "T" + text;
        // Section spans, left to right, with their codes.
        std::vector<double> edge(perSide);
        // edge[k] becomes the distance from the boom centre to the outer edge of section k.
        double acc = 0;
        for (int k = 0; k < perSide; ++k)
            edge[k] = (acc += w[k]);
        struct Span {
            std::string code;
            double a, b;
        };
        std::vector<Span> spans;
        // Runs from the outermost left section inwards. On an odd boom it stops at 1, because the
        // centre is added once as a single span: "F0.75#1.50" gives -2.25 to -0.75, -0.75 to 0.75
        // and 0.75 to 2.25.
        for (int k = perSide - 1; k >= (odd ? 1 : 0); --k)
            spans.push_back({"L" + std::to_string(k), -edge[k], k ? -edge[k - 1] : 0.0});
        if (odd)
            spans.push_back({"L0", -edge[0], edge[0]});
        for (int k = odd ? 1 : 0; k < perSide; ++k)
            spans.push_back({"R" + std::to_string(k), k ? edge[k - 1] : 0.0, edge[k]});

        std::string active;
        std::vector<bool> on(spans.size(), false);
        // The flags in on are the model. The text is built only through the switching functions,
        // so its codes end up in switching order, which the strips must not depend on.
        for (int s = 0; s < 12; ++s) {
            const std::size_t i = rng() % spans.size();
            on[i] = !on[i];
            active = on[i] ? ToolLargAttivaSez(active, spans[i].code, odd)
                           : ToolLargDisattivaSez(active, spans[i].code, odd);
        }
        SCOPED_TRACE(testing::Message() << text << " / " << active);
        TSezioni t = conLarghezze(text, active);
        ToolExtensionCalc(t);

        // Expected strips: runs of adjacent active spans.
        std::vector<std::pair<double, double>> expected;
        for (std::size_t i = 0; i < spans.size(); ++i) {
            if (!on[i])
                continue;
            // If the left neighbour is on, it has already opened a strip, so back() exists and
            // only its right end moves.
            if (i > 0 && on[i - 1])
                expected.back().second = spans[i].b;
            else
                expected.push_back({spans[i].a, spans[i].b});
        }
        // Must stop the test on a mismatch, as the loop below indexes both lists with the same i.
        ASSERT_EQ(t.LargLstDenti.size(), expected.size());
        double sum = 0;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const TDenti& d = t.LargLstDenti[i];
            EXPECT_NEAR(d.PrgIniz, expected[i].first, 1e-9);
            EXPECT_NEAR(d.PrgFine, expected[i].second, 1e-9);
            EXPECT_NEAR(d.Lung, d.PrgFine - d.PrgIniz, 1e-12);
            if (i > 0) {
                // Strictly greater: strips that touched would have been merged into one.
                EXPECT_GT(d.PrgIniz, t.LargLstDenti[i - 1].PrgFine);
            }
            sum += d.Lung;
            double s = 0, e = 0;
            ToolLarg1Dente(t.TrattStr, t.LargSezStr, static_cast<int>(i) + 1, s, e);
            // The strip text has three decimals, so reading it back may differ by half a
            // thousandth.
            EXPECT_NEAR(s, d.PrgIniz, 5e-4);
            EXPECT_NEAR(e, d.PrgFine, 5e-4);
        }
        EXPECT_NEAR(t.LargTotAttiva, sum, 1e-9);
        // With everything off this expects 0, which holds because the width text is not empty; two
        // empty texts would count as one strip.
        EXPECT_EQ(ToolLargDentiNum(t.TrattStr, t.LargSezStr), static_cast<int>(expected.size()));
        // A second rebuild changes nothing.
        TSezioni again = t;
        ToolExtensionCalc(again);
        EXPECT_EQ(again, t);
    }
}

TEST(CreaSezioni, ToolRecordFormsWorkOnTheRecord)
{
    TDatiAttrezzo tool;
    tool.LargSezStr = "F0.75#1.50#1.50";
    tool.SezAttiveStr = "<RIGHT>";
    ToolExtensionCalc(tool);
    EXPECT_EQ(tool.SezAttiveStr, "L0#R1#R2");
    // The odd centre reaches left to -0.75, and the right side ends at 0.75 + 1.50 + 1.50 = 3.75.
    // The three sections touch, hence the single strip checked below.
    EXPECT_EQ(tool.TrattStr, "-0.750;3.750");
    EXPECT_EQ(tool.SezioniMax, 3);
    EXPECT_EQ(ToolTypeSection(tool), 1);
    EXPECT_TRUE(ToolWithSection(tool));
    EXPECT_EQ(tool.LargLstDenti.size(), 1u);
}

} // namespace
} // namespace velkor
