// The nozzle table NOZZLES.INF: the optimal pressure for a wanted flow, the
// file format with the profile reader's rules, and the atomic save.
// labels: tools

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <locale>

#include "platform/text_encoding.h"
#include "support/temp_dir.h"
#include "tools/ugelli.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;
using testing::readBytes;
using testing::TempDir;
using testing::writeBytes;

// Two types with fixed positions that the tests index directly: "Altro" at 0 has no descriptions,
// "XR" at 1 has three. A description is looked up by Nome1 and Nome2 joined with ";", so the three
// are asked for as "02;Giallo", "H;" and "Vuoto;".
TListaUgelli table()
{
    RUgelloDescr d02;
    d02.Nome1 = "02";
    d02.Nome2 = "Giallo";
    d02.Colore = 0x00FFFF;
    d02.ListaValori = {{2.0, 0.40}, {3.0, 0.49}, {4.0, 0.57}};
    RUgelloDescr half;
    half.Nome1 = "H";
    half.Nome2 = "";
    // The flows 0.40 and 0.50 put 0.45 halfway, which makes this the nozzle for the tie between
    // two points.
    half.ListaValori = {{2.0, 0.40}, {3.0, 0.50}};
    RUgelloDescr none;
    none.Nome1 = "Vuoto";
    RUgelloTipo xr{"XR", {d02, half, none}};
    return {RUgelloTipo{"Altro", {}}, xr};
}

// One lookup: the type and joined description to find, the wanted flow and the expected pressure.
// The text in what is printed when the case fails.
struct FlowCase {
    const char* what;
    const char* tipo;
    const char* descr;
    double flow;
    double bar;
};

// Inside the measured range the point nearest in flow is chosen and its pressure scaled by the
// square of the flow ratio. For 0.45 the distances are 0.05 to 0.40 and 0.04 to 0.49, so the
// result is 3.0 * (0.45 / 0.49)^2, about 2.53. Flows outside the range get the pressure of the end
// point, and a failed lookup, a nozzle without points or a NaN flow gives 0.0.
TEST(Ugelli, OptimalPressure)
{
    const TListaUgelli t = table();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<FlowCase> cases = {
        {"between two points, the later nearer", "XR", "02;Giallo", 0.45, 3.0 * (0.45 / 0.49) * (0.45 / 0.49)},
        {"between two points, the earlier nearer", "XR", "02;Giallo", 0.42, 2.0 * (0.42 / 0.40) * (0.42 / 0.40)},
        {"exactly on the first point", "XR", "02;Giallo", 0.40, 2.0},
        {"exactly on a middle point", "XR", "02;Giallo", 0.49, 3.0},
        {"above the last point: its pressure", "XR", "02;Giallo", 0.70, 4.0},
        {"exactly on the last point", "XR", "02;Giallo", 0.57, 4.0},
        {"just below the first point: clamped to it", "XR", "02;Giallo", 0.35, 2.0},
        {"far below the first point: clamped, not the highest", "XR", "02;Giallo", 0.1, 2.0},
        {"no flow", "XR", "02;Giallo", 0.0, 2.0},
        {"a negative flow", "XR", "02;Giallo", -1.0, 2.0},
        {"halfway takes the later point", "XR", "H;", 0.45, 3.0 * (0.45 / 0.50) * (0.45 / 0.50)},
        {"no points", "XR", "Vuoto;", 0.45, 0.0},
        {"unknown type", "XX", "02;Giallo", 0.45, 0.0},
        {"type differing in case", "xr", "02;Giallo", 0.45, 0.0},
        {"unknown description", "XR", "02;giallo", 0.45, 0.0},
        {"type without descriptions", "Altro", "02;Giallo", 0.45, 0.0},
        {"a flow that is no number", "XR", "02;Giallo", nan, 0.0},
    };
    for (const FlowCase& c : cases)
        EXPECT_NEAR(ValoreBarOttimaleUgello(t, c.tipo, c.descr, c.flow), c.bar, 1e-12) << c.what;
    // The same case as the first one, against a plain number, so that a mistake shared by the
    // formula in the table above would still show.
    EXPECT_NEAR(ValoreBarOttimaleUgello(t, "XR", "02;Giallo", 0.45), 2.53, 0.005);

    // Positions count from zero, -1 means not found, and upper and lower case are told apart.
    EXPECT_EQ(PosizioneTipoUgello(t, "XR"), 1);
    EXPECT_EQ(PosizioneTipoUgello(t, "Xr"), -1);
    EXPECT_EQ(PosizioneDescrUgello(t, "XR", "H;"), 1);
    // The separator belongs to the key even when Nome2 is empty, so "H" alone finds nothing.
    EXPECT_EQ(PosizioneDescrUgello(t, "XR", "H"), -1);
    EXPECT_EQ(PosizioneDescrUgello(t, "YY", "H;"), -1);
}

// ISO 10625 flat-fan sizes: the flow at 3 bar. Each nozzle's points follow
// the square law, rounded to the file's two decimals; the pressure the table
// advises must match the law computed straight from the size within the
// rounding of the points.
TEST(Ugelli, PressuresFollowTheSquareLawOfIsoSizes)
{
    // A size code with its flow in litres per minute at 3 bar, the reference every other point is
    // computed from.
    struct Size {
        const char* code;
        double lmin3bar;
    };
    const Size sizes[] = {{"01", 0.4}, {"015", 0.6}, {"02", 0.8}, {"025", 1.0},
                          {"03", 1.2}, {"04", 1.6}, {"05", 2.0}, {"06", 2.4}, {"08", 3.2}};
    TListaUgelli t{RUgelloTipo{"ISO", {}}};
    for (const Size& s : sizes) {
        RUgelloDescr d;
        d.Nome1 = s.code;
        for (double bar : {1.5, 2.0, 3.0, 4.0, 5.0}) {
            // Size 02 at 2 bar gives 0.8 * sqrt(2 / 3) = 0.653, stored as 0.65. At 3 bar the root
            // is 1, so the stored flow is the size itself and can be compared exactly.
            const double flow = std::round(s.lmin3bar * std::sqrt(bar / 3.0) * 100.0) / 100.0;
            d.ListaValori.push_back({bar, flow});
        }
        t[0].ListaDescr.push_back(d);
    }
    for (const Size& s : sizes) {
        const std::string descr = std::string(s.code) + ";";
        // On the 3 bar point itself the law is exact.
        EXPECT_DOUBLE_EQ(ValoreBarOttimaleUgello(t, "ISO", descr, s.lmin3bar), 3.0) << s.code;
        // Within the measured range (1.5 to 5 bar: 0.71 to 1.29 times the
        // 3 bar flow).
        for (double wanted : {0.75, 0.85, 0.95, 1.1, 1.25}) {
            const double flow = s.lmin3bar * wanted;
            const double law = 3.0 * (flow / s.lmin3bar) * (flow / s.lmin3bar);
            // The 4 percent margin comes from the rounding of the points. It moves a flow by at
            // most 0.005, which is 1.8 percent of the smallest one, 0.28 for size 01 at 1.5 bar,
            // and squaring the ratio roughly doubles that to 3.6 percent.
            EXPECT_NEAR(ValoreBarOttimaleUgello(t, "ISO", descr, flow), law, law * 0.04)
                << s.code << " at " << flow << " l/min";
        }
        // Outside it, the end points.
        EXPECT_DOUBLE_EQ(ValoreBarOttimaleUgello(t, "ISO", descr, s.lmin3bar * 1.7), 5.0) << s.code;
        EXPECT_DOUBLE_EQ(ValoreBarOttimaleUgello(t, "ISO", descr, s.lmin3bar * 0.5), 1.5) << s.code;
    }
}

// A value as it stands after the key in the file, with the description it must be parsed into.
struct ValueCase {
    const char* value;
    RUgelloDescr descr;
};

// The fields are Nome1, Nome2, the colour, the white-font flag and then one "pressure,flow" pair
// per point. Missing or non-numeric parts become zero or false instead of failing the whole value.
// A trailing ";" opens one more point, which reads as 0.0 and 0.0. The comma parts the two numbers
// of a point, so "2,5" is 2.0 bar with a flow of 5.0, and a flag written " 1" with a blank does
// not count as set.
TEST(Ugelli, DescriptionValues)
{
    const std::vector<ValueCase> cases = {
        {"A;B;255;1;2.0,0.40;", {"A", "B", 255, true, {{2.0, 0.40}, {0.0, 0.0}}}},
        {"A;B;255;1;2.0,0.40", {"A", "B", 255, true, {{2.0, 0.40}}}},
        {"Solo", {"Solo", "", 0, false, {}}},
        {"A;B;rosso;bianco", {"A", "B", 0, false, {}}},
        {"A;B;12;0;x,y;3", {"A", "B", 12, false, {{0.0, 0.0}, {3.0, 0.0}}}},
        {"A;B;12; 1;2,5;3.5,1.25", {"A", "B", 12, false, {{2.0, 5.0}, {3.5, 1.25}}}},
        {";;;", {"", "", 0, false, {}}},
    };
    for (const ValueCase& c : cases)
        EXPECT_EQ(DescrUgelloDaValore(c.value), c.descr) << c.value;

    // Pressures are written with one decimal and flows with two. As doubles, 2.95 lies just above
    // its halfway mark and 0.565 just below, hence 3.0 and 0.56.
    EXPECT_EQ(ValoreDaDescrUgello(RUgelloDescr{"02", "Giallo", 65535, true, {{2.0, 0.4}, {2.95, 0.565}}}),
              "02;Giallo;65535;1;2.0,0.40;3.0,0.56");
    // Without points the value ends after the flag. A ";" there would come back as an empty point.
    EXPECT_EQ(ValoreDaDescrUgello(RUgelloDescr{"X", "", 0, false, {}}), "X;;0;0");
}

// Three of the five sections count as types: "Nozzle_01", "Nozzle" and "Nozzle_99". The prefix
// must match in case and be followed by "_" or nothing, so "nozzle_02" and "NozzleX_1" are passed
// over, and the same rule drops the keys "DescrX" and "DESCR_02".
TEST(Ugelli, ReadingFollowsTheProfileReader)
{
    const std::string longName(3000, 'n');
    IniFile ini;
    ini.loadBytes("[Nozzle_01]\r\nType = XR \r\nDescr_01=\"02;Giallo;65535;0;3.0,0.80\"\r\n"
                  "Descr=plain;;0;0\r\nDescrX=not;a;description\r\nDESCR_02=case;of;key;0\r\n"
                  "Descr_01=duplicate;;0;0\r\n"
                  "[nozzle_02]\r\nType=lower case section\r\n"
                  "[Nozzle]\r\nType='quoted'\r\nDescr_01='one quote\r\n"
                  "[NozzleX_1]\r\nType=not a type\r\n"
                  "[Nozzle_99]\r\nType=" + longName + "\r\n");
    const TListaUgelli t = LeggiUgelli(ini);
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].Nome, "XR");
    ASSERT_EQ(t[0].ListaDescr.size(), 2u);  // Descr_01 (first one wins), Descr
    EXPECT_EQ(t[0].ListaDescr[0], (RUgelloDescr{"02", "Giallo", 65535, false, {{3.0, 0.80}}}));
    EXPECT_EQ(t[0].ListaDescr[1].Nome1, "plain");
    EXPECT_EQ(t[1].Nome, "quoted");
    ASSERT_EQ(t[1].ListaDescr.size(), 1u);
    // A quote without a partner at the other end is part of the name and stays.
    EXPECT_EQ(t[1].ListaDescr[0].Nome1, "'one quote");
    // An overlong value is cut to the limit; the type itself is kept.
    EXPECT_EQ(t[2].Nome, std::string(kMaxLunghezzaValoreUgello, 'n'));
}

TEST(Ugelli, NamesInTheirOwnQuotesComeBackFromASave)
{
    // The reader drops one pair of quotes; what it gave must survive a save.
    using namespace std::string_literals;
    // Matching, mismatched and lone quotes, blanks at the edges and embedded NULs. The s suffix is
    // needed for the last two, because a plain C string would end at its first NUL.
    for (const std::string& nome : {"\"XR\""s, "'XR'"s, "\"\""s, "\""s, "'XR\""s, "a\"b"s, " XR "s, "\tXR"s,
                                   "\0\"XR\""s, "XR\0\0"s}) {
        TListaUgelli t(1);
        t[0].Nome = nome;
        // The value begins with a quote that is never closed, so descriptions go through the same
        // round trip as type names.
        t[0].ListaDescr.push_back(DescrUgelloDaValore("'A;B;0;0"));
        IniFile ini;
        ini.loadBytes(DocumentoUgelli(t).toBytes());
        EXPECT_EQ(LeggiUgelli(ini), t) << nome;
    }
}

TEST(Ugelli, FileRoundTripInAnsiWithAnyLocale)
{
    TListaUgelli written = table();
    // The accented letter has different bytes in ANSI and in UTF-8, so the encoding check further
    // down has something to tell apart.
    written[1].ListaDescr[1].Nome2 = "Verde più";
    written[1].ListaDescr[1].FontBianco = true;
    // A value read with a trailing ";" keeps its empty point through a save.
    written[1].ListaDescr.push_back(DescrUgelloDaValore("A;B;255;1;2.0,0.40;"));

    // Copied into a string at once, because a later setlocale call may overwrite the buffer the
    // pointer refers to.
    const std::string oldC = std::setlocale(LC_ALL, nullptr);
    // Italian uses a decimal comma. Numbers written by that locale would turn 2.0 into "2,0",
    // which reads as a pressure and a flow. Where the locale is not installed the test still runs
    // under the current one.
    const bool italian = std::setlocale(LC_ALL, "it_IT.UTF-8") != nullptr;
    std::locale oldGlobal;
    if (italian)
        oldGlobal = std::locale::global(std::locale("it_IT.UTF-8"));

    TempDir dir;
    TTabellaUgelli tab;
    tab.Pubblica(written);
    std::string error;
    const bool saved = tab.ToolUgelliSaveList(dir.path(), &error);

    // Restored before the first ASSERT, which would leave the function with the locale still
    // changed. The C++ locale goes first because setting it can also set the C one, which then
    // gets its own saved name back.
    if (italian) {
        std::locale::global(oldGlobal);
        std::setlocale(LC_ALL, oldC.c_str());
    }
    ASSERT_TRUE(saved) << error;

    const std::string bytes = readBytes(dir / "NOZZLES.INF");
    EXPECT_EQ(platform::decodeText(bytes).encoding, platform::TextEncoding::Ansi);
    // The colour 0x00FFFF appears in decimal, numbering starts at 01 for types and descriptions
    // alike, and a type without descriptions keeps its section so that later types hold their
    // positions.
    EXPECT_EQ(platform::decodeText(bytes).utf8,
              "[Nozzle_01]\r\nType=Altro\r\n"
              "[Nozzle_02]\r\nType=XR\r\n"
              "Descr_01=02;Giallo;65535;0;2.0,0.40;3.0,0.49;4.0,0.57\r\n"
              "Descr_02=H;Verde più;0;1;2.0,0.40;3.0,0.50\r\n"
              "Descr_03=Vuoto;;0;0\r\n"
              "Descr_04=A;B;255;1;2.0,0.40;0.0,0.00\r\n");

    TTabellaUgelli back;
    ASSERT_TRUE(back.ToolUgelliLoadList(dir.path()));
    EXPECT_EQ(*back.Tipi(), written);
    EXPECT_EQ(back.PosizioneDescrUgello("XR", "H;Verde più"), 1);
    EXPECT_NEAR(back.ValoreBarOttimaleUgello("XR", "02;Giallo", 0.45), 2.53, 0.005);
}

// A missing file is a valid empty table: the load returns true and replaces what was published
// before. A file that exists but can't be read returns false.
TEST(Ugelli, MissingUnreadableAndLargeTables)
{
    TempDir dir;
    TTabellaUgelli tab;
    tab.Pubblica(table());
    EXPECT_TRUE(tab.ToolUgelliLoadList(dir.path()));
    EXPECT_TRUE(tab.Tipi()->empty());
    EXPECT_EQ(tab.ValoreBarOttimaleUgello("XR", "02;Giallo", 0.45), 0.0);

    // A directory under the file's name stands for the unreadable file. Its lower-case spelling
    // also shows that the lookup ignores case.
    fs::create_directory(dir / "nozzles.inf");
    EXPECT_FALSE(tab.ToolUgelliLoadList(dir.path()));
    EXPECT_TRUE(tab.Tipi()->empty());
    fs::remove(dir / "nozzles.inf");

    // More than 99 types: numbered on with three digits and read back.
    TListaUgelli many;
    for (int i = 1; i <= 101; ++i)
        many.push_back(RUgelloTipo{"T" + std::to_string(i), {RUgelloDescr{"D", "", 0, false, {{1.0, 0.5}}}}});
    tab.Pubblica(many);
    ASSERT_TRUE(tab.ToolUgelliSaveList(dir.path()));
    const std::string text = readBytes(dir / "NOZZLES.INF");
    // Numbers are padded to two digits, so 9 is written "09", while 101 simply takes the three it
    // needs.
    EXPECT_NE(text.find("[Nozzle_09]\r\n"), std::string::npos);
    EXPECT_NE(text.find("[Nozzle_101]\r\nType=T101\r\nDescr_01=D;;0;0;1.0,0.50\r\n"), std::string::npos);
    TTabellaUgelli back;
    ASSERT_TRUE(back.ToolUgelliLoadList(dir.path()));
    EXPECT_EQ(*back.Tipi(), many);

    // A file from outside with more types than the cap.
    std::string big;
    for (std::size_t i = 1; i <= kMaxTipiUgello + 10; ++i)
        big += "[Nozzle_" + std::to_string(i) + "]\r\nType=T\r\n";
    writeBytes(dir / "NOZZLES.INF", big);
    // Types past the cap are dropped without making the load fail.
    ASSERT_TRUE(back.ToolUgelliLoadList(dir.path()));
    EXPECT_EQ(back.Tipi()->size(), kMaxTipiUgello);
}

// The loaded table has two types and the saved one has one. The second section must vanish from
// the file, which an update key by key would leave behind.
TEST(Ugelli, SaveReplacesTheFileWhole)
{
    TempDir dir;
    writeBytes(dir / "nozzles.inf", "[Nozzle_01]\r\nType=old\r\n[Nozzle_02]\r\nType=gone\r\n");
    TTabellaUgelli tab;
    ASSERT_TRUE(tab.ToolUgelliLoadList(dir.path()));
    ASSERT_EQ(tab.Tipi()->size(), 2u);
    // Edited as a copy and then published, since Tipi() hands out the table that other threads may
    // be reading.
    TListaUgelli changed = *tab.Tipi();
    changed.pop_back();
    changed[0].Nome = "new";
    tab.Pubblica(changed);
    ASSERT_TRUE(tab.ToolUgelliSaveList(dir.path()));
    // On a case-sensitive file system the save must reuse the existing lower-case file and not add
    // a second one. Where case is ignored both spellings exist but name the same file, which the
    // equivalence test allows for.
    EXPECT_FALSE(fs::exists(dir / "NOZZLES.INF") && !fs::equivalent(dir / "NOZZLES.INF", dir / "nozzles.inf"));
    EXPECT_EQ(readBytes(dir / "nozzles.inf"), "[Nozzle_01]\r\nType=new\r\n");

    std::string error;
    // The save does not create a missing folder; it fails and fills in the error text.
    EXPECT_FALSE(tab.ToolUgelliSaveList(dir / "missing", &error));
    EXPECT_FALSE(error.empty());
}

} // namespace
} // namespace velkor
