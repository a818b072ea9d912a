// The tool configuration file DRAVINE.INF and its backup DRAVINE.OLD: layout
// of a save, round trips, the reading rules, recovery from the backup and
// the atomic replace.
// labels: tools

#include <gtest/gtest.h>

#include <clocale>
#include <csignal>
#include <locale>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

#include "core/attrezzo.h"
#include "core/stringhe.h"
#include "platform/file_system.h"
#include "platform/text_encoding.h"
#include "support/temp_dir.h"
#include "tools/tool_file.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;
using testing::readBytes;
using testing::TempDir;
using testing::writeBytes;

// Exercises saving and loading the tool list through real files in a temporary folder. Most tests
// fill a TAttrezzo, or write DRAVINE.INF and DRAVINE.OLD by hand, call ToolFileSaveList or
// ToolFileLoadList, then check the list, the reported origin and the bytes left on disk; two parse
// text through IniFile and CaricaTools without a folder. Loading also writes: it can refresh the
// backup or restore the main file, so the order of loads and saves within a test matters. Small
// helpers convert encodings, build filled configurations and split the saved text into lines.
std::string utf16(std::string_view utf8) { return platform::encodeText(utf8, platform::TextEncoding::Utf16LE); }
std::string ansi(std::string_view utf8) { return platform::encodeText(utf8, platform::TextEncoding::Ansi); }
std::string decode(std::string_view bytes) { return platform::decodeText(bytes).utf8; }

// A configuration with a value off its default in every group of keys and in
// every one of the 23 device records.
TDatiAttrezzo fullTool(int n)
{
    // n changes only the machine name, the first GPS port, the maximum width and ImpLitro, so that
    // configurations in one list can be told apart: n = 2 gives "Trattore 2", COM2, 26 and 722.
    TDatiAttrezzo t;
    const std::string k = std::to_string(n);
    t.Macchina = "Trattore " + k;
    t.Attrezzatura = "Krone";
    t.DevMacchina = {"Automatic pilot", "Box Trattore 4.0 (280)"};
    // The empty second entry has to come back empty without moving the two names after it.
    t.DevAttrezzatura = {"Rotopressa - Krone 1", "", "Inclinometer VG50", "Hydra"};
    t.GPSModelView = "D NOVATEL DOUBLE RTK";
    t.GPSPort_1 = "COM" + k;
    t.GPSPort_2 = "COM9";
    t.GPSPort_3 = "Simulator";
    t.GPSBaudRate_1 = 38400;
    t.GPSBaudRate_2 = 57600;
    t.GPSBaudRate_3 = 9600;
    t.GPSBluetooth_1 = 2;
    t.GPSBluetooth_3 = 1;
    t.GPSForceTool = true;
    t.GPSFrequency = 10;
    t.GPSAlignAdjAzim = 12.345;
    t.GPSAlignAdjSlope = -0.0125;
    t.GPSApplyCorr = false;
    t.GPSAltezzaAnt = 3.2;
    t.GPSDistLaterale = -0.15;
    t.GPSDistAvanti = 1.05;
    t.GPS2AltezzaAnt = 3.1;
    t.GPS2DistLaterale = 0.75;
    t.GPS2DistAvanti = -2.5;
    t.GPS2DislOffset = 0.1 + 0.2;  // needs 17 digits to come back exactly
    t.GPS3AlignAdjAzim = 199.99;
    t.GPS3AlignAdjSlope = 1e-5;
    t.GPS3ApplyCorr = false;
    t.GPSDistAsseSterzo = 2.4;
    t.GPSDistPtLavoro = 3.75;
    t.SezioniMax = 7;
    t.LargSezStr = "-12;-6;0;6;12";
    t.LargMax = 24.0 + n;
    t.SectSpeedSetting = -0.5;
    t.Sections = 4;

    t.EscavatoreSet.AltezzaPunta = 1.25;
    t.InclinometroDev.Porta = "COM5";
    t.GestioneSezioniDev.ImpLitro = 720 + n;
    // The semicolon is part of the value; a reader that took it for a separator or the start of a
    // comment would cut the text to "XR".
    t.GestioneSezioniDev.DescrUgello[3] = "XR;110-02";
    // Index 99 here and in Malattie makes the round trip cover entries far into the arrays, not
    // just the first ones.
    t.GestioneSezioniDev.SezDosageN[99] = 7;
    t.GestioneSezioniDev.Malattie[99].Nome = "Peronospora";
    t.GuidaAutomaticaDev.Ampere = 3.5;
    t.GuidaAutomaticaDev.SendInfo = true;
    t.DspCaterpillarDev.LimiteMaxPos = 22.5;
    t.DspControlloPiomboDev.LimiteBlocco = 15;
    t.DspControlloSemiDev.NumRows = 3;
    // The leading zero shows that the field travels as text: passing through a number would bring
    // back "7".
    t.DspDistanziometroDev.Chr = "07";
    t.DspMappeDiResaMietitrebbiaDev.TotQuintals = 1234;
    t.DspMappeDiResaSensoreUmiditaDev.FattMolt = 4;
    t.DspPandrelDev.Colorazione = false;
    t.DspScannerMietitrebbiaDev.AreaMax = 250;
    t.DspVendemmiatriceDev.MisH1Sx = 0.35;
    t.PiantaPaliDev.Attesa = 650;
    t.PiantaPaliDeviceDev.CmdPiombo = "2";
    // Both elements are set because each is a device record of its own, with its own key prefix in
    // the file; one stored over the other would show.
    t.Industria40Dev[0].VoltAttiva = 12;
    t.Industria40Dev[1].Cmd2 = "07";
    t.Industria40AutoDev.LimitePropValPos = 610;
    t.IndFresaDev.SecAttesa = 2.5;
    t.IndPiantatriceDev.LarghezzaBarra = 9.0;
    t.IndRaccogliFruttaDev.MaxLordo = 15000;
    t.IndRotopressaDev.SecAttesa2 = 1.5;
    t.IndVendemmiatriceDev.SecAttesa1 = 0.25;
    return t;
}

std::vector<std::unique_ptr<TDatiAttrezzo>> tools(std::initializer_list<TDatiAttrezzo> list)
{
    // Elements of an initializer_list are const and cannot be moved from, so each configuration is
    // copied into an object that the returned vector owns.
    std::vector<std::unique_ptr<TDatiAttrezzo>> out;
    for (const TDatiAttrezzo& t : list)
        out.push_back(std::make_unique<TDatiAttrezzo>(t));
    return out;
}

// The lines of a file, split at CR LF only (so a lone LF would show).
std::vector<std::string> crlfLines(std::string_view text)
{
    std::vector<std::string> out;
    std::size_t pos = 0;
    // A last line without CR LF is still returned, but a closing CR LF adds no empty line:
    // "a\r\nb\r\n" gives "a" and "b".
    while (pos < text.size()) {
        const std::size_t end = text.find("\r\n", pos);
        if (end == std::string_view::npos) {
            out.emplace_back(text.substr(pos));
            break;
        }
        out.emplace_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return out;
}

// A line without "=" comes back whole, since find then gives npos; a section header is thus its
// own key.
std::string keyOf(const std::string& line) { return line.substr(0, line.find('=')); }

TEST(ToolFile, SaveWritesUtf16WithCrLfSectionsInOrderAndTheToolKeysFirst)
{
    TempDir dir;
    TAttrezzo a;
    a.Sostituisci(tools({fullTool(1), fullTool(2), TDatiAttrezzo()}), 0);
    std::string error;
    ASSERT_TRUE(ToolFileSaveList(dir.path(), a, &error)) << error;

    const std::string bytes = readBytes(dir / "DRAVINE.INF");
    ASSERT_GE(bytes.size(), 2u);
    // FF FE is the UTF-16 byte order mark in little-endian order.
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(platform::decodeText(bytes).encoding, platform::TextEncoding::Utf16LE);
    const std::string text = decode(bytes);
    EXPECT_EQ(text.find('\n', 0), text.find("\r\n") + 1) << "first line end is CR LF";
    // A single LF without its CR, anywhere in the text, makes the two counts differ.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), std::count(text.begin(), text.end(), '\r'));
    ASSERT_EQ(text.substr(text.size() - 2), "\r\n");

    const std::vector<std::string> lines = crlfLines(text);
    // Any line that starts with a bracket is collected, so an unexpected section would fail the
    // comparison too. The third tool has only default values and must still get its section.
    std::vector<std::string> headers;
    for (const std::string& l : lines)
        if (!l.empty() && l.front() == '[')
            headers.push_back(l);
    EXPECT_EQ(headers, (std::vector<std::string>{"[TOOL1]", "[TOOL2]", "[TOOL3]"}));

    // The tool-level keys, in their order, right after the header.
    const std::vector<std::string> toolKeys = {
        "Tool1", "Tool2", "Tool1Dev1", "Tool1Dev2", "Tool2Dev1", "Tool2Dev2", "Tool2Dev3", "Tool2Dev4",
        "GPSModel", "GPSPort", "GPSPort2", "GPSPort3", "GPSBaud", "GPSBaud2", "GPSBaud3", "GPSBluetooth",
        "GPSBluetooth2", "GPSBluetooth3", "GPSForceTool", "GPSFrequency", "GPSAdjAzim", "GPSAdjSlope",
        "GPSApplyCorr", "GPSHAnt", "GPSLatOffset", "GPSAvOffset", "GPS2HAnt", "GPS2LatOffset", "GPS2AvOffset",
        "GPS2DislOffset", "GPS3AdjAzim", "GPS3AdjSlope", "GPS3ApplyCorr", "GPSSteerDist", "GPSWorkPtDist",
        "SectMax", "WidthStr", "WidthMax", "SectSpeedSetting", "Sections"};
    // Stops the test here if the file is too short, because the checks below index into lines
    // without testing the range.
    ASSERT_GT(lines.size(), toolKeys.size() + 1);
    ASSERT_EQ(lines[0], "[TOOL1]");
    for (std::size_t i = 0; i < toolKeys.size(); ++i)
        EXPECT_EQ(keyOf(lines[i + 1]), toolKeys[i]) << i;
    EXPECT_EQ(lines[1], "Tool1=Trattore 1");
    // The line index is the key's place in toolKeys plus one for the header: GPSForceTool is at
    // 18, hence 19. Flags are written as 1 and 0.
    EXPECT_EQ(lines[19], "GPSForceTool=1");
    EXPECT_EQ(lines[23], "GPSApplyCorr=0");

    // Then the 23 device records, each record's keys together, in the
    // file's order of families.
    const std::vector<std::string> prefixes = {
        "Escavatore_", "Inclinometro_", "GestioneSezioni_", "GuidaAuto_", "DspCaterpillar_",
        "DspControlloPiombo_", "DspControlloSemi_", "DspDistanziometro_", "DspMappeDiResaMietitrebbia_",
        "DspMappeDiResaSensoreUmidita_", "Pandrel_", "DspScannerMietitrebbia_", "DspVendemmiatrice_",
        "PiantaPali_", "PiantaPaliDevice_", "Industria40_", "Industria40Box_", "Industria40Auto_", "IndFresa_",
        "IndPiantatrice_", "IndRaccogliFrutta_", "IndRotopressa_", "IndVendemmiatrice_"};
    std::vector<std::string> seen;
    for (std::size_t i = toolKeys.size() + 1; i < lines.size() && lines[i] != "[TOOL2]"; ++i) {
        const std::string key = keyOf(lines[i]);
        // The prefix runs up to and including the first underscore. For a key without one, npos +
        // 1 wraps to 0 and the prefix is empty, which then shows up as a wrong entry in seen.
        std::string prefix = key.substr(0, key.find('_') + 1);
        // Malattia_ keys belong to the section controller's record.
        if (prefix == "Malattia_")
            prefix = "GestioneSezioni_";
        // Only a change of prefix is recorded. A family whose keys were split by another family
        // would appear twice and fail the comparison.
        if (seen.empty() || seen.back() != prefix)
            seen.push_back(prefix);
    }
    EXPECT_EQ(seen, prefixes);
}

TEST(ToolFile, RoundTripKeepsEveryFieldAndTheBytes)
{
    TempDir dir;
    TAttrezzo a;
    // The default configuration sits between filled ones, so a value leaking from one section into
    // the next would show.
    const std::vector<TDatiAttrezzo> written = {fullTool(1), fullTool(2), TDatiAttrezzo(), fullTool(4)};
    a.Sostituisci(tools({written[0], written[1], written[2], written[3]}), 0);
    ASSERT_TRUE(ToolFileSaveList(dir.path(), a));
    const std::string first = readBytes(dir / "DRAVINE.INF");

    TAttrezzo b;
    const EsitoCaricamentoAttrezzi esito = ToolFileLoadList(dir.path(), b);
    EXPECT_EQ(esito.origine, OrigineAttrezzi::File);
    ASSERT_EQ(b.Count(), 4);
    for (int i = 0; i < 4; ++i) {
        TDatiAttrezzo expected = written[static_cast<std::size_t>(i)];
        if (i == 2) {
            // A new configuration is saved with its own values, so it reads
            // back as it was, not with the file's defaults.
            EXPECT_DOUBLE_EQ(b.Elemento(i)->LargMax, 4.0);
        }
        EXPECT_TRUE(*b.Elemento(i) == expected) << "tool " << i;
    }
    // Compared exactly, not within a tolerance: 0.1 + 0.2 is 0.30000000000000004, and text
    // shortened to 0.3 would read back as another double.
    EXPECT_EQ(b.Elemento(1)->GPS2DislOffset, 0.1 + 0.2);
    EXPECT_EQ(b.Elemento(3)->GPS3AlignAdjSlope, 1e-5);

    // Loading refreshed the backup; saving what was loaded gives the same
    // bytes.
    EXPECT_EQ(readBytes(dir / "DRAVINE.OLD"), first);
    // Saving the loaded list over its own file checks that reading and writing settle at once: no
    // key changes its place or its number format on the second pass.
    ASSERT_TRUE(ToolFileSaveList(dir.path(), b));
    EXPECT_EQ(readBytes(dir / "DRAVINE.INF"), first);
}

TEST(ToolFile, NumbersIgnoreTheLocale)
{
    // Copied into a string because the pointer setlocale returns may be overwritten by the next
    // call.
    const std::string oldC = std::setlocale(LC_ALL, nullptr);
    // A failed setlocale changes nothing, so the skip has no locale to put back.
    if (!std::setlocale(LC_ALL, "it_IT.UTF-8"))
        GTEST_SKIP() << "it_IT.UTF-8 is not installed";
    // The C and the C++ locale are both switched, since number conversion may depend on either.
    // Italian writes a decimal comma, which would turn 12.5 into 12,5.
    const std::locale oldGlobal = std::locale::global(std::locale("it_IT.UTF-8"));

    TempDir dir;
    TAttrezzo a;
    TDatiAttrezzo t;
    t.LargMax = 12.5;
    t.GPSAlignAdjAzim = -100.25;
    a.Sostituisci(tools({t}), 0);
    ASSERT_TRUE(ToolFileSaveList(dir.path(), a));
    const std::string text = decode(readBytes(dir / "DRAVINE.INF"));
    TAttrezzo b;
    ToolFileLoadList(dir.path(), b);

    // Restored before the checks below, so that a failing one does not leave the Italian locale to
    // later tests. The C locale comes last because std::locale::global can set it as well.
    std::locale::global(oldGlobal);
    std::setlocale(LC_ALL, oldC.c_str());

    // The line ends on both sides pin the whole line, so neither "12,5" nor "12.50" would match.
    EXPECT_NE(text.find("\r\nWidthMax=12.5\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nGPSAdjAzim=-100.25\r\n"), std::string::npos);
    ASSERT_EQ(b.Count(), 1);
    EXPECT_DOUBLE_EQ(b.Elemento(0)->LargMax, 12.5);
}

// Small files and what the list holds after loading them.
struct ReadCase {
    const char* what;
    std::string inf;        // bytes of DRAVINE.INF, or "-" for no file
    std::string old;        // bytes of DRAVINE.OLD, or "-"
    OrigineAttrezzi origine;
    std::vector<std::string> machines;  // Tool1 of every configuration, in order
};

TEST(ToolFile, ReadingRules)
{
    const std::string threeTools = utf16("[TOOL1]\r\nTool1=A\r\n[TOOL2]\r\nTool1=B\r\n[TOOL3]\r\nTool1=C\r\n");
    // The garbage case passes its length, 16, because the text begins with a zero byte and would
    // otherwise be taken as empty. The truncated case keeps 7 bytes, an odd number and fewer than
    // the 14 that "[TOOL1]" needs in UTF-16, so it ends in half a character with no complete
    // header. Where no tool is found at all, the expected list is one configuration with an empty
    // name, not an empty list.
    const std::vector<ReadCase> cases = {
        {"sections kept in file order, number not read", utf16("[TOOL7]\r\nTool1=seven\r\n[GENERAL]\r\nTool1=g\r\n"
                                                               "[TOOL2]\r\nTool1=two\r\n"),
         "-", OrigineAttrezzi::File, {"seven", "two"}},
        {"TOOL in capitals only, any ending", utf16("[tool1]\r\nTool1=lower\r\n[TOOLS]\r\nTool1=s\r\n"
                                                    "[Tool2]\r\nTool1=mixed\r\n"),
         "-", OrigineAttrezzi::File, {"s"}},
        {"empty file, backup with three", "", threeTools, OrigineAttrezzi::Backup, {"A", "B", "C"}},
        {"no TOOL section, backup with three", utf16("[GENERAL]\r\nX=1\r\n"), threeTools, OrigineAttrezzi::Backup,
         {"A", "B", "C"}},
        {"missing file, backup with three", "-", threeTools, OrigineAttrezzi::Backup, {"A", "B", "C"}},
        {"garbage, backup with three", std::string("\x00\x13\xFE\x7F garbage \x01\x02", 16), threeTools,
         OrigineAttrezzi::Backup, {"A", "B", "C"}},
        {"truncated inside the first header", utf16("[TOOL1]\r\nTool1=A\r\n").substr(0, 7), threeTools,
         OrigineAttrezzi::Backup, {"A", "B", "C"}},
        {"neither file", "-", "-", OrigineAttrezzi::Predefinito, {""}},
        {"both without a tool", "", utf16("[GENERAL]\r\n"), OrigineAttrezzi::Predefinito, {""}},
        {"ANSI file", ansi("[TOOL1]\r\nTool1=Trattore città\r\n"), "-", OrigineAttrezzi::File, {"Trattore città"}},
        {"UTF-8 file with BOM", "\xEF\xBB\xBF[TOOL1]\r\nTool1=Ä\r\n", "-", OrigineAttrezzi::File, {"Ä"}},
        {"main file wins over the backup", utf16("[TOOL1]\r\nTool1=main\r\n"), threeTools, OrigineAttrezzi::File,
         {"main"}},
    };
    for (const ReadCase& c : cases) {
        // Loading can write both files, so every case needs a folder of its own.
        TempDir dir;
        if (c.inf != "-")
            writeBytes(dir / "DRAVINE.INF", c.inf);
        if (c.old != "-")
            writeBytes(dir / "DRAVINE.OLD", c.old);
        TAttrezzo a;
        const EsitoCaricamentoAttrezzi esito = ToolFileLoadList(dir.path(), a);
        EXPECT_EQ(esito.origine, c.origine) << c.what;
        EXPECT_EQ(esito.numero, a.Count()) << c.what;
        std::vector<std::string> machines;
        for (int i = 0; i < a.Count(); ++i)
            machines.push_back(a.Elemento(i)->Macchina);
        EXPECT_EQ(machines, c.machines) << c.what;

        switch (c.origine) {
        case OrigineAttrezzi::File:
            // The backup is compared with the raw input: it is a byte copy in the original
            // encoding, not a new save, and it replaces whatever the old backup held, as in the
            // last case.
            EXPECT_EQ(readBytes(dir / "DRAVINE.OLD"), c.inf) << c.what << ": the backup is the file loaded";
            break;
        case OrigineAttrezzi::Backup:
            EXPECT_EQ(readBytes(dir / "DRAVINE.INF"), c.old) << c.what << ": the backup was copied back";
            // Restoring copies the backup and does not move it, so both files exist afterwards.
            EXPECT_EQ(readBytes(dir / "DRAVINE.OLD"), c.old) << c.what;
            break;
        case OrigineAttrezzi::Predefinito:
            // Nothing is written until the first save.
            if (c.inf == "-")
                EXPECT_FALSE(fs::exists(dir / "DRAVINE.INF")) << c.what;
            else
                EXPECT_EQ(readBytes(dir / "DRAVINE.INF"), c.inf) << c.what;
            break;
        }
    }
}

TEST(ToolFile, AnsiFileBecomesUtf16AtTheNextSave)
{
    TempDir dir;
    writeBytes(dir / "DRAVINE.INF", ansi("[TOOL1]\r\nTool1=Trattore città\r\nWidthMax=8\r\n"));
    TAttrezzo a;
    ToolFileLoadList(dir.path(), a);
    ASSERT_TRUE(ToolFileSaveList(dir.path(), a));
    const std::string bytes = readBytes(dir / "DRAVINE.INF");
    EXPECT_EQ(platform::decodeText(bytes).encoding, platform::TextEncoding::Utf16LE);
    // The accented letter checks that the text itself was converted, not just the encoding
    // detected.
    EXPECT_NE(decode(bytes).find("Tool1=Trattore città\r\n"), std::string::npos);
    // A whole number is written without a decimal part.
    EXPECT_NE(decode(bytes).find("WidthMax=8\r\n"), std::string::npos);
}

TEST(ToolFile, NeitherFileGivesOneNewConfiguration)
{
    TempDir dir;
    TAttrezzo a;
    EXPECT_EQ(ToolFileLoadList(dir.path(), a).origine, OrigineAttrezzi::Predefinito);
    ASSERT_EQ(a.Count(), 1);
    const TDatiAttrezzo& t = *a.Elemento(0);
    EXPECT_TRUE(t == TDatiAttrezzo());
    // 4 is the width of a newly made configuration. A section read from a file without WidthMax
    // gets 6 instead, so the two sets of defaults must be kept apart.
    EXPECT_DOUBLE_EQ(t.LargMax, 4.0);
    EXPECT_EQ(t.SezAttiveStr, "<ALL>");
    EXPECT_EQ(t.SezPrimaPass, "<ALL>");
    EXPECT_EQ(t.GPSPort_1, "COM1");
    EXPECT_EQ(t.GPSBaudRate_1, 115200);
    EXPECT_EQ(t.GPSFrequency, 5);
    EXPECT_DOUBLE_EQ(t.GPSAlignAdjAzim, -100.0);
    // Falling back to a new configuration creates neither the main file nor the backup.
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(ToolFile, MissingAndBadKeysTakeTheFileDefaults)
{
    IniFile ini;
    ini.loadBytes("[TOOL1]\r\nTool1=Only\r\n"
                  "[TOOL2]\r\nGPSApplyCorr=2\r\nGPS3ApplyCorr=0\r\nWidthMax=wide\r\nSectMax=3.5\r\n"
                  "GPSAdjAzim=1E-5\r\nGPSAdjSlope=2.5e+01\r\nGPSFrequency=x\r\n");
    // CaricaTools works on parsed text alone, so no backup or fallback can hide what a bad key
    // does.
    const auto list = CaricaTools(ini);
    ASSERT_EQ(list.size(), 2u);

    const TDatiAttrezzo& only = *list[0];
    EXPECT_EQ(only.Macchina, "Only");
    EXPECT_EQ(only.Attrezzatura, "");
    EXPECT_DOUBLE_EQ(only.LargMax, 6.0);  // not the new configuration's 4
    EXPECT_EQ(only.LargSezStr, "-3;3");
    EXPECT_EQ(only.SezioniMax, 1);
    EXPECT_EQ(only.Sections, 1);
    EXPECT_DOUBLE_EQ(only.SectSpeedSetting, 1.5);
    // A missing correction flag reads as on; only a stored 0 turns it off, as GPS3ApplyCorr in the
    // second section shows.
    EXPECT_TRUE(only.GPSApplyCorr);
    EXPECT_TRUE(only.GPS3ApplyCorr);
    EXPECT_DOUBLE_EQ(only.GPSAlignAdjAzim, -100.0);
    // Keys the file does not hold keep the new configuration's values.
    EXPECT_EQ(only.TrattStr, "-2.00;2.00");
    EXPECT_EQ(only.SezAttiveStr, "<ALL>");
    EXPECT_DOUBLE_EQ(only.RaggioSM, 1.0);
    // Every device record as a new one has it.
    TDatiAttrezzo fresh;
    EXPECT_TRUE(only.GestioneSezioniDev == fresh.GestioneSezioniDev);
    EXPECT_TRUE(only.Industria40Dev == fresh.Industria40Dev);
    EXPECT_TRUE(only.IndVendemmiatriceDev == fresh.IndVendemmiatriceDev);

    const TDatiAttrezzo& bad = *list[1];
    EXPECT_TRUE(bad.GPSApplyCorr);  // any integer but 0
    EXPECT_FALSE(bad.GPS3ApplyCorr);
    // Text that is not a number counts as a missing key: "wide" gives the file default of 6, not
    // 0.
    EXPECT_DOUBLE_EQ(bad.LargMax, 6.0);
    // 3.5 is not an integer, so the whole value is refused and the default 1 used; it is not cut
    // down to 3.
    EXPECT_EQ(bad.SezioniMax, 1);
    EXPECT_DOUBLE_EQ(bad.GPSAlignAdjAzim, 1e-5);  // the old writer's exponent form
    EXPECT_DOUBLE_EQ(bad.GPSAlignAdjSlope, 25.0);
    EXPECT_EQ(bad.GPSFrequency, 5);
}

TEST(ToolFile, AFileFromOutsideGivesAtMostTheCap)
{
    std::string text;
    for (std::size_t i = 1; i <= kMaxAttrezzi + 50; ++i)
        text += "[TOOL" + std::to_string(i) + "]\r\nTool1=T" + std::to_string(i) + "\r\n";
    IniFile ini;
    ini.loadBytes(text);
    const auto list = CaricaTools(ini);
    ASSERT_EQ(list.size(), kMaxAttrezzi);
    // The cap keeps the first sections and drops the tail, so the last one kept carries the number
    // of the cap itself.
    EXPECT_EQ(list.back()->Macchina, "T" + std::to_string(kMaxAttrezzi));
}

TEST(ToolFile, AFileLargerThanAnyToolFileIsNotRead)
{
    TempDir dir;
    writeBytes(dir / "DRAVINE.INF", "[TOOL1]\r\nTool1=big\r\n");
    // Growing the file pads it with zero bytes and leaves the valid section at its start, so its
    // size, one byte over the limit, is what rules it out.
    fs::resize_file(dir / "DRAVINE.INF", kMaxDimensioneFileAttrezzi + 1);
    writeBytes(dir / "DRAVINE.OLD", "[TOOL1]\r\nTool1=backup\r\n");
    TAttrezzo a;
    EXPECT_EQ(ToolFileLoadList(dir.path(), a).origine, OrigineAttrezzi::Backup);
    ASSERT_EQ(a.Count(), 1);
    EXPECT_EQ(a.Elemento(0)->Macchina, "backup");
}

TEST(ToolFile, AnUnreadableMainFileIsNotReplacedByABackupWithoutTools)
{
    TempDir dir;
    // A directory where the file should be cannot be read (or replaced).
    fs::create_directory(dir / "DRAVINE.INF");
    writeBytes(dir / "DRAVINE.OLD", "[TOOL1]\r\nTool1=backup\r\n");
    TAttrezzo a;
    // The tools from the backup are in use even though the copy back onto a directory cannot
    // succeed.
    EXPECT_EQ(ToolFileLoadList(dir.path(), a).origine, OrigineAttrezzi::Backup);
    EXPECT_EQ(a.Elemento(0)->Macchina, "backup");

    TempDir dir2;
    const std::string damaged = "[GENERAL]\r\nnot a tool file\r\n";
    writeBytes(dir2 / "DRAVINE.INF", damaged);
    writeBytes(dir2 / "DRAVINE.OLD", "[GENERAL]\r\n");
    TAttrezzo b;
    EXPECT_EQ(ToolFileLoadList(dir2.path(), b).origine, OrigineAttrezzi::Predefinito);
    // The backup has no tool to offer either, so copying it over the main file would only destroy
    // what is left there.
    EXPECT_EQ(readBytes(dir2 / "DRAVINE.INF"), damaged);
}

TEST(ToolFile, FileNamesInAnyCaseAreUsedAndKept)
{
    TempDir dir;
    writeBytes(dir / "dravine.inf", utf16("[TOOL1]\r\nTool1=lower\r\n"));
    TAttrezzo a;
    ASSERT_EQ(ToolFileLoadList(dir.path(), a).origine, OrigineAttrezzi::File);
    EXPECT_EQ(a.Elemento(0)->Macchina, "lower");
    ASSERT_TRUE(a.Modifica(0, [](TDatiAttrezzo& t) { t.Macchina = "changed"; }));
    ASSERT_TRUE(ToolFileSaveList(dir.path(), a));
    std::set<std::string> names;
    // The folder is listed because opening a file by name would not show a second DRAVINE.INF
    // written beside the lower-case one.
    for (const auto& e : fs::directory_iterator(dir.path()))
        names.insert(e.path().filename().string());
    // The backup did not exist before and gets its standard name, while the main file keeps the
    // case it had. Comparing the full set also catches a temporary file left behind.
    EXPECT_EQ(names, (std::set<std::string>{"DRAVINE.OLD", "dravine.inf"}));
    EXPECT_NE(decode(readBytes(dir / "dravine.inf")).find("Tool1=changed"), std::string::npos);
}

TEST(ToolFile, SaveKeepsThePreviousFileAsTheBackup)
{
    TempDir dir;
    writeBytes(dir / "DRAVINE.INF", utf16("[TOOL1]\r\nTool1=first\r\n"));
    TAttrezzo a;
    ToolFileLoadList(dir.path(), a);

    ASSERT_TRUE(a.Modifica(0, [](TDatiAttrezzo& t) { t.Macchina = "second"; }));
    ASSERT_TRUE(ToolFileSaveList(dir.path(), a));
    const std::string second = readBytes(dir / "DRAVINE.INF");
    EXPECT_EQ(readBytes(dir / "DRAVINE.OLD"), utf16("[TOOL1]\r\nTool1=first\r\n"));

    ASSERT_TRUE(a.Modifica(0, [](TDatiAttrezzo& t) { t.Macchina = "third"; }));
    ASSERT_TRUE(ToolFileSaveList(dir.path(), a));
    // The backup stays one save behind: with "third" in the main file it holds "second". This
    // check shows the save renewing it, since "first" was already put there by the load.
    EXPECT_EQ(readBytes(dir / "DRAVINE.OLD"), second);

    // Lost main file: the previous save comes back.
    fs::remove(dir / "DRAVINE.INF");
    TAttrezzo b;
    EXPECT_EQ(ToolFileLoadList(dir.path(), b).origine, OrigineAttrezzi::Backup);
    EXPECT_EQ(b.Elemento(0)->Macchina, "second");
}

TEST(ToolFile, SaveNeverMakesADamagedFileTheBackup)
{
    TempDir dir;
    const std::string damaged = "\x01\x02 not a tool file";
    writeBytes(dir / "DRAVINE.INF", damaged);
    TAttrezzo a;
    EXPECT_EQ(ToolFileLoadList(dir.path(), a).origine, OrigineAttrezzi::Predefinito);
    ASSERT_TRUE(ToolFileSaveList(dir.path(), a));
    // The damaged file held no tool, so the save replaces it without copying it to the backup,
    // where it could displace a usable one.
    EXPECT_FALSE(fs::exists(dir / "DRAVINE.OLD"));
    TAttrezzo b;
    EXPECT_EQ(ToolFileLoadList(dir.path(), b).origine, OrigineAttrezzi::File);
}

TEST(ToolFile, SaveCreatesTheToolFolder)
{
    TempDir dir;
    TAttrezzo a;
    a.Aggiungi(std::make_unique<TDatiAttrezzo>());
    std::string error;
    // TempDir creates only its own directory, so DRV does not exist until the save makes it.
    ASSERT_TRUE(ToolFileSaveList(dir / "DRV", a, &error)) << error;
    EXPECT_TRUE(fs::exists(dir / "DRV" / "DRAVINE.INF"));
}

TEST(ToolFile, CurrentIndexIsKeptWhenInsideTheNewList)
{
    TempDir dir;
    // A header with no keys under it still counts as a configuration.
    writeBytes(dir / "DRAVINE.INF", utf16("[TOOL1]\r\n[TOOL2]\r\n[TOOL3]\r\n"));
    TAttrezzo a;
    a.Sostituisci(tools({TDatiAttrezzo(), TDatiAttrezzo(), TDatiAttrezzo()}), 2);
    ToolFileLoadList(dir.path(), a);
    EXPECT_EQ(a.Stato()->ListaIndexAttrezzoCorrente, 2);

    writeBytes(dir / "DRAVINE.INF", utf16("[TOOL1]\r\n"));
    ToolFileLoadList(dir.path(), a);
    // Index 2 lies outside a list of one, so the selection falls back to the first configuration
    // and Corrente stays usable.
    EXPECT_EQ(a.Stato()->ListaIndexAttrezzoCorrente, 0);
    EXPECT_NE(a.Corrente(), nullptr);
}

// A save killed at the worst moments: the main file holds the old content
// or the new, never a part, and the next start loads it.
TEST(ToolFile, KilledDuringASaveLeavesAWholeFile)
{
    for (int killAt : {1, 2}) {  // 1: writing the backup, 2: replacing the file
        TempDir dir;
        TAttrezzo a;
        a.Sostituisci(tools({fullTool(1), fullTool(2)}), 0);
        ASSERT_TRUE(ToolFileSaveList(dir.path(), a));
        const std::string before = readBytes(dir / "DRAVINE.INF");

        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The hook is set in the child alone, so the parent's later calls run without it. The
        // child must end by the signal or by _exit: a normal return would run the destructor of
        // its copy of dir and delete the folder the parent is about to check.
        if (child == 0) {
            int calls = 0;
            platform::testing_hooks::setBeforeRenameHook([&](const fs::path&) {
                // SIGKILL cannot be caught, so no cleanup runs. The hook fires before a rename: at
                // the first call the backup is not yet in place, at the second it is, but the main
                // file is still the old one.
                if (++calls == killAt)
                    ::raise(SIGKILL);
            });
            TAttrezzo changed;
            changed.Sostituisci(tools({fullTool(7), fullTool(8), fullTool(9)}), 0);
            ToolFileSaveList(dir.path(), changed);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // If the save made fewer renames than killAt, the child would reach _exit and end
        // normally; this check then fails instead of letting the test pass without a kill.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << killAt;

        EXPECT_EQ(readBytes(dir / "DRAVINE.INF"), before) << killAt;
        TAttrezzo b;
        // The origin must be File: the main file has to load by itself, without help from the
        // backup. The count of 2 is the old list; the interrupted save had 3.
        EXPECT_EQ(ToolFileLoadList(dir.path(), b).origine, OrigineAttrezzi::File) << killAt;
        EXPECT_EQ(b.Count(), 2) << killAt;
    }
}

} // namespace
} // namespace velkor
