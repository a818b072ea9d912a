// labels: settings
#include "core/traduzioni.h"

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>

#include "core/text_format.h"
#include "core/text_list.h"
#include "core/translation_file.h"
#include "platform/file_system.h"
#include "platform/process.h"
#include "platform/text_encoding.h"

using namespace velkor;
namespace fs = std::filesystem;

namespace {

class TempDir {
public:
    TempDir()
        : path_(fs::temp_directory_path() /
                ("velkor-lan-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}())))
    {
        fs::create_directories(path_);
    }
    ~TempDir() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

void writeBytes(const fs::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary) << bytes;
}

// The system's iconv program is the outside reference for the encodings.
std::string iconvFile(const fs::path& file, const std::string& to)
{
    const platform::ProcessResult r =
        platform::runProcess("/usr/bin/iconv", {"-f", "UTF-8", "-t", to, file.string()}, std::chrono::seconds(20));
    EXPECT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.exitCode, 0) << r.error;
    return r.output;
}

// One record in the file layout, with the given lines between the code line
// and the record's end.
std::string record(const std::string& code, const std::vector<std::string>& body)
{
    std::string s = "  <record>\n    <source file>Unit</source file>\n    <code>" + code + "</code>\n";
    for (const std::string& line : body)
        s += line + "\n";
    return s + "  </record>\n";
}

// The line rule read literally: for each record a fresh scan of the whole
// file. The loader indexes the file instead and must answer the same.
std::string naiveTranslation(const std::vector<std::string>& lines, const std::string& code, const std::string& lang)
{
    const std::string codeTag = "<code>" + code + "</code>";
    std::size_t c = 0;
    while (c < lines.size() && lines[c].find(codeTag) == std::string::npos)
        ++c;
    if (c == lines.size() || lang.empty())
        return {};
    std::size_t end = c + 1;
    while (end < lines.size() && lines[end].find("</record>") == std::string::npos)
        ++end;
    if (end == lines.size())
        return {};
    for (std::size_t j = c + 1; j < end; ++j) {
        const std::string& line = lines[j];
        if (line.find("translate_" + lang) != std::string::npos) {
            const std::size_t gt = line.find('>');
            if (gt == std::string::npos)
                return {};
            const std::size_t lt = line.find('<', gt + 1);
            return unescapeTranslationText(line.substr(gt + 1, lt == std::string::npos ? lt : lt - gt - 1));
        }
        if (line.find("<translate>") != std::string::npos) {
            std::string text = line.substr(line.find('>') + 1);
            std::size_t k = j;
            while (text.find('<') == std::string::npos && k + 1 < lines.size())
                text += "\r\n" + lines[++k];
            return unescapeTranslationText(text.substr(0, text.find('<')));
        }
    }
    return {};
}

class LocaleScope {
public:
    explicit LocaleScope(const char* name) : old_(std::setlocale(LC_ALL, nullptr))
    {
        ok_ = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~LocaleScope() { std::setlocale(LC_ALL, old_.c_str()); }
    bool ok() const { return ok_; }

private:
    std::string old_;
    bool ok_ = false;
};

} // namespace

TEST(Lingue, TwentyFourLanguagesInTheirOrder)
{
    const auto& table = ListaLingue();
    const char* const codes[] = {"ITA", "ENG", "GER", "FRE", "SPA", "POR", "CZE", "SLO", "BUL", "JAP", "RUS", "POL",
                                 "HUN", "TUR", "ROM", "UKR", "FIN", "EST", "SER", "CHN", "GRE", "CRO", "UYG", "NLD"};
    ASSERT_EQ(table.size(), 24u);
    std::vector<int> hidden;
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].Codice, codes[i]) << i;
        EXPECT_EQ(codiceLingua(static_cast<int>(i)), codes[i]);
        if (table[i].Nome.front() == '-')
            hidden.push_back(static_cast<int>(i));
    }
    EXPECT_EQ(hidden, (std::vector<int>{12, 14, 22, 23}));
    EXPECT_EQ(table[12].Nome, "-Hungarian");
    EXPECT_EQ(table[23].Nome, "-Netherlands");
    // A language number from a damaged settings file indexes nothing.
    EXPECT_EQ(codiceLingua(-1), "");
    EXPECT_EQ(codiceLingua(24), "");
}

TEST(Traduzioni, LookupIgnoresCaseAndTheFirstRegistrationWins)
{
    Traduzioni t;
    t.setTradUnit("CADMain");
    t.Trad_AddVoice("StrOK", "OK");
    t.Trad_AddVoice("strok", "Second");
    t.setTradUnit("VKFunzioni");
    t.Trad_AddVoice("StrNo", "No");

    EXPECT_EQ(t.Trad_Fai("STROK"), "OK");
    EXPECT_EQ(t.Trad_Fai("strno"), "No");
    EXPECT_EQ(t.Trad_Fai("StrNeverRegistered"), "");
    const auto records = t.records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1].Sorgente, "CADMain");
    EXPECT_EQ(records[2].Sorgente, "VKFunzioni");
}

TEST(Traduzioni, RegistrationRoutinesRunInTheirFixedOrder)
{
    Traduzioni t;
    std::vector<std::string> ran;
    auto routine = [&](const char* name) {
        return [&ran, name](Traduzioni& table) {
            ran.push_back(name + std::string("/") + table.Trad_Unit());
            table.Trad_AddVoice(name, name);
        };
    };
    RegistrazioniTesti r;
    // Filled in another order than they must run.
    r.Trad_LoadVKMod_CurvAB = routine("CurvAB");
    r.Trad_LoadVKImpostazioni = routine("Impostazioni");
    r.Trad_LoadCADMain = routine("CADMain");
    r.Trad_LoadVKLavGest = routine("LavGest");
    r.Trad_LoadVKFunzioni = routine("Funzioni");
    r.Trad_LoadVKMod_ABCont = routine("ABCont");
    r.Trad_LoadVKLavNew = routine("LavNew");
    // VKCampitor is not built yet: its slot stays empty.
    Trad_InizializzaVoci(t, r);
    EXPECT_EQ(ran, (std::vector<std::string>{"CADMain/CADMain", "Funzioni/VKFunzioni", "LavNew/VKLavNew",
                                             "LavGest/VKLavGest", "Impostazioni/VKImpostazioni",
                                             "ABCont/VKMod_ABCont", "CurvAB/VKMod_CurvAB"}));
    EXPECT_EQ(t.records().back().Sorgente, "VKMod_CurvAB");
}

TEST(Traduzioni, LoadingFollowsTheLineRule)
{
    const std::string file = "<table>\n" +
                             record("Plain", {"    <origin>Plain</origin>", "    <translate_ITA>Semplice</translate_ITA>",
                                              "    <translate_HUN>Egyszeru</translate_HUN>"}) +
                             record("EmptyLine", {"    <translate_ITA></translate_ITA>"}) +
                             record("Blank", {"    <translate_ITA>   </translate_ITA>"}) +
                             record("Multi", {"    <translate>riga uno", "riga due", "riga tre</translate>",
                                              "    <translate_ITA>never reached</translate_ITA>"}) +
                             record("Twice", {"    <translate_ITA>Due volte</translate_ITA>"}) +
                             record("NoLanguage", {"    <translate_ENG>Only English</translate_ENG>"}) +
                             "  <record>\n    <code>Unended</code>\n    <translate_ITA>Lost</translate_ITA>\n</table>\n";
    Traduzioni t;
    const std::pair<const char*, const char*> registered[] = {
        {"Plain", "Plain E"}, {"EmptyLine", "Empty E"}, {"Blank", "Blank E"},     {"Multi", "Multi E"},
        {"Twice", "First"},   {"Twice", "Second"},      {"NoLanguage", "NoLang E"}, {"Unended", "Unended E"},
        {"NotInFile", "Not in file"},
    };
    for (const auto& [code, english] : registered)
        t.Trad_AddVoice(code, english);

    t.caricaDaBytes(file, 0);
    struct Case {
        const char* code;
        const char* shown;
    };
    const Case cases[] = {
        {"Plain", "Semplice"},
        {"EmptyLine", "Empty E"},     // an empty translation shows the English text
        {"Blank", "Blank E"},         // and so does a blank one
        {"Multi", "riga uno\r\nriga due\r\nriga tre"},
        {"Twice", "Due volte"},
        {"NoLanguage", "NoLang E"},   // no line of the language
        {"Unended", "Unended E"},     // no "</record>" after it: no record
        {"NotInFile", "Not in file"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(t.Trad_Fai(c.code), c.shown) << c.code;
    // Both registrations of a repeated code receive the translation.
    const auto records = t.records();
    EXPECT_EQ(records[4].StrFinale, "Due volte");
    EXPECT_EQ(records[5].StrFinale, "Due volte");

    // Language 12 reads the element translate_HUN.
    t.caricaDaBytes(file, 12);
    EXPECT_EQ(t.Trad_Fai("Plain"), "Egyszeru");
    EXPECT_EQ(t.Trad_Fai("Twice"), "First");
    // The "<translate>" element is the same in every language.
    EXPECT_EQ(t.Trad_Fai("Multi"), "riga uno\r\nriga due\r\nriga tre");
    // A language number outside the table gives the English texts.
    t.caricaDaBytes(file, 99);
    EXPECT_EQ(t.Trad_Fai("Plain"), "Plain E");
}

TEST(Traduzioni, IndexedLoadingAnswersAsTheLineRule)
{
    // Files where the substring test and a naive tag reader part ways.
    const std::vector<std::string> files = {
        // The code is a substring test: "<code>A</code>" inside a longer line.
        "x<code>A</code>y\n<translate_ITA>a1</translate_ITA>\n</record>\n",
        // Two codes on one line, nested tags, an empty code.
        "<code><code>B</code></code><code></code>\n<translate_ITA>b</translate_ITA>\n</record>\n"
        "<code>B</code>\n<translate_ITA>second B</translate_ITA>\n</record>\n",
        // The first matching line decides, whichever kind it is.
        "<code>C</code>\n<translate>multi\nline</x>\n<translate_ITA>c</translate_ITA>\n</record>\n",
        // A "<translate>" element that runs past its record and to the end.
        "<code>D</code>\n<translate>no end\n</record>\nmore text",
        // A text without its closing "<", and a line without ">".
        "<code>E</code>\ntranslate_ITA no tag\n</record>\n<code>F</code>\n<translate_ITA>open\n</record>\n",
        // Escapes, and an "&" that is no escape.
        "<code>G</code>\n<translate_ITA>a &lt; b &amp; R&D &#95; &#10;</translate_ITA>\n</record>\n",
        // Many tags on one line (the loader's other search path).
        std::string(200, ' ') + [] {
            std::string s;
            for (int i = 0; i < 20; ++i)
                s += "<code>X" + std::to_string(i) + "</code>";
            return s;
        }() + "<code>H</code>\n<translate_ITA>h</translate_ITA>\n</record>\n",
    };
    const std::vector<std::string> codes = {"A", "B", "", "C", "D", "E", "F", "G", "H", "X3", "<code>B</code>", "Z"};
    for (const std::string& file : files) {
        Traduzioni t;
        for (const std::string& code : codes)
            t.Trad_AddVoice(code, "english");
        t.caricaDaBytes(file, 0);
        const std::vector<std::string> lines = splitTextLines(file);
        const auto records = t.records();
        for (std::size_t i = 0; i < codes.size(); ++i)
            EXPECT_EQ(records[i].StrFinale, naiveTranslation(lines, codes[i], "ITA"))
                << "code " << codes[i] << " in\n" << file;
    }
}

TEST(Traduzioni, PlaceholderMismatchFallsBackToEnglish)
{
    const std::string file = "<table>\n" +
                             record("Found", {"<translate_ITA>Trovati %s lavori</translate_ITA>"}) +
                             record("Port", {"<translate_ITA>Nessun dato %s sulla porta %d</translate_ITA>"}) +
                             record("Extra", {"<translate_ITA>Trovati %s lavori in %s</translate_ITA>"}) +
                             record("Missing", {"<translate_ITA>Trovati lavori</translate_ITA>"}) +
                             record("Printf", {"<translate_ITA>%n%x%p Trovati %s</translate_ITA>"}) + "</table>\n";
    Traduzioni t;
    t.Trad_AddVoice("Found", "Found %s jobs");
    t.Trad_AddVoice("Port", "No %s data detected on port %s");
    t.Trad_AddVoice("Extra", "Found %s jobs");
    t.Trad_AddVoice("Missing", "Found %s jobs");
    t.Trad_AddVoice("Printf", "Found %s");
    t.caricaDaBytes(file, 0);

    EXPECT_EQ(t.Trad_Fai("Found"), "Trovati %s lavori");
    EXPECT_EQ(t.Trad_Fai("Port"), "No %s data detected on port %s");  // %d where English has %s
    EXPECT_EQ(t.Trad_Fai("Extra"), "Found %s jobs");
    EXPECT_EQ(t.Trad_Fai("Missing"), "Found %s jobs");
    // Printf conversions other than %s/%d are plain text to the formatter,
    // so they can do no harm and the translation stays.
    EXPECT_EQ(formatText(t.Trad_Fai("Printf"), {"12"}), "%n%x%p Trovati 12");
}

TEST(TextFormat, OnlyPercentSAndDAreFilled)
{
    struct Case {
        const char* pattern;
        std::vector<std::string> args;
        const char* out;
        const char* signature;
    };
    const Case cases[] = {
        {"Found %s jobs", {"101"}, "Found 101 jobs", "s"},
        {"No %s data on port %d", {"GGA", "COM3"}, "No GGA data on port COM3", "sd"},
        {"%s and %s", {"only one"}, "only one and %s", "ss"},  // a missing argument leaves the placeholder
        {"none", {"unused"}, "none", ""},
        {"100% done %", {}, "100% done %", ""},
        {"%%s", {"x"}, "%x", "s"},
        {"%s", {"%s %d"}, "%s %d", "s"},  // an argument is never read as a pattern
        {"%.2f %5s %ls", {"a"}, "%.2f %5s %ls", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatText(c.pattern, c.args), c.out) << c.pattern;
        EXPECT_EQ(placeholderSignature(c.pattern), c.signature) << c.pattern;
    }
}

TEST(Traduzioni, MissingFileShowsEnglish)
{
    TempDir dir;
    const fs::path file = dir.path() / "VELKOR.LAN";
    writeBytes(file, "<table>\n" + record("StrOK", {"<translate_ITA>Va bene</translate_ITA>"}) + "</table>\n");
    Traduzioni t;
    t.Trad_AddVoice("StrOK", "OK");
    ASSERT_TRUE(t.CaricaFileTraduzioni(file, 0));
    EXPECT_EQ(t.Trad_Fai("StrOK"), "Va bene");
    fs::remove(file);
    ASSERT_TRUE(t.CaricaFileTraduzioni(file, 0));
    EXPECT_EQ(t.Trad_Fai("StrOK"), "OK");
}

TEST(Traduzioni, ReadsEveryEncodingOfTheFile)
{
    TempDir dir;
    const std::string text = "<table>\n" +
                             record("StrCity", {"    <translate_ITA>Località più</translate_ITA>",
                                               "    <translate_RUS>Населённый</translate_RUS>"}) +
                             "</table>\n";
    const fs::path utf8 = dir.path() / "utf8.lan";
    writeBytes(utf8, text);

    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::string utf16 = iconvFile(utf8, "UTF-16");  // BOM and byte order chosen by iconv
    const std::string utf16be = iconvFile(utf8, "UTF-16BE");
    const std::string cp1252 = platform::encodeText(text, platform::TextEncoding::Ansi);
    const Case cases[] = {
        {"utf-16 by iconv", utf16},
        {"utf-16be with BOM", std::string("\xFE\xFF", 2) + utf16be},
        {"utf-8 with BOM", "\xEF\xBB\xBF" + text},
        {"utf-8 without BOM", text},
        {"cp1252", cp1252},
    };
    ASSERT_EQ(utf16.substr(0, 2), std::string("\xFF\xFE", 2));
    for (const Case& c : cases) {
        const fs::path file = dir.path() / "VELKOR.LAN";
        writeBytes(file, c.bytes);
        Traduzioni t;
        t.Trad_AddVoice("StrCity", "Place");
        ASSERT_TRUE(t.CaricaFileTraduzioni(file, 0)) << c.name;
        EXPECT_EQ(t.Trad_Fai("StrCity"), "Località più") << c.name;
        if (std::string(c.name) != "cp1252") {  // Cyrillic has no place in Windows-1252
            ASSERT_TRUE(t.CaricaFileTraduzioni(file, 10));
            EXPECT_EQ(t.Trad_Fai("StrCity"), "Населённый") << c.name;
        }
    }
}

TEST(Traduzioni, WriterLayout)
{
    Traduzioni t;
    t.setTradUnit("CADMain");
    t.Trad_AddVoice("StrOK", "OK");
    const std::string old = "<table>\n" + record("StrOK", {"<translate_GER>Gut</translate_GER>"}) + "</table>\n";
    const std::vector<std::string> lines = splitTextLines(t.testoFileTraduzioni(old));
    ASSERT_EQ(lines.size(), 1u + 1 + 3 + 24 + 1 + 1);
    EXPECT_EQ(lines[0], "<table>");
    EXPECT_EQ(lines[1], "  <record>");
    EXPECT_EQ(lines[2], "    <source file>CADMain</source file>");
    EXPECT_EQ(lines[3], "    <code>StrOK</code>");
    EXPECT_EQ(lines[4], "    <origin>OK</origin>");
    EXPECT_EQ(lines[5], "    <translate_ITA></translate_ITA>");
    EXPECT_EQ(lines[7], "    <translate_GER>Gut</translate_GER>");
    EXPECT_EQ(lines[28], "    <translate_NLD></translate_NLD>");
    EXPECT_EQ(lines[29], "  </record>");
    EXPECT_EQ(lines[30], "</table>");
    EXPECT_NE(t.testoFileTraduzioni(old).find("</table>\r\n"), std::string::npos);
}

TEST(Traduzioni, SaveAndReloadKeepsEveryLanguageWhole)
{
    LocaleScope italian("it_IT.UTF-8");  // nothing in the file may depend on the locale
    TempDir dir;
    const fs::path file = dir.path() / "VELKOR.LAN";

    // The texts a translator put in: one per language, with the characters
    // that would cut or mislead the line rule if written raw.
    auto textFor = [](std::size_t l) {
        return std::string(ListaLingue()[l].Nome) + " a<b &lt; R&D translate_ENG <translate> </record> %s";
    };
    std::vector<TranslationFileRecord> source(1);
    source[0] = {"Old", "StrJobs", "Found %s jobs", {}};
    for (std::size_t l = 0; l < kNumeroLingue; ++l)
        source[0].texts[l] = textFor(l);
    writeBytes(file, platform::encodeText(writeTranslationFile(source), platform::TextEncoding::Utf16LE));

    Traduzioni t;
    t.setTradUnit("VKLavGest");
    t.Trad_AddVoice("StrNew", "A text with\r\na line break & <tag> translate_ITA");
    t.Trad_AddVoice("StrJobs", "Found %s jobs");
    ASSERT_TRUE(t.SalvaFileTraduzioni(file));

    const std::string bytes = *platform::readFileBytes(file);
    EXPECT_EQ(bytes.substr(0, 2), std::string("\xFF\xFE", 2));  // UTF-16LE with BOM
    for (std::size_t l = 0; l < kNumeroLingue; ++l) {
        ASSERT_TRUE(t.CaricaFileTraduzioni(file, static_cast<int>(l)));
        EXPECT_EQ(t.Trad_Fai("StrJobs"), textFor(l)) << ListaLingue()[l].Codice;
        EXPECT_EQ(t.Trad_Fai("StrNew"), "A text with\r\na line break & <tag> translate_ITA");
    }
    // Saved again, the file does not change: nothing is lost or doubled.
    ASSERT_TRUE(t.SalvaFileTraduzioni(file));
    EXPECT_EQ(*platform::readFileBytes(file), bytes);
    // The English default of the new code went into <origin> escaped, and
    // comes back whole from there too.
    const TranslationFile reread = TranslationFile::fromBytes(bytes);
    const auto lines = reread.findCodeLines({"StrNew"});
    ASSERT_EQ(lines.count("StrNew"), 1u);
    const std::string origin = reread.lines()[lines.at("StrNew") + 1];
    EXPECT_EQ(unescapeTranslationText(origin.substr(origin.find('>') + 1, origin.rfind('<') - origin.find('>') - 1)),
              "A text with\r\na line break & <tag> translate_ITA");
}

TEST(Traduzioni, OldFilesWithoutEscapesReadAsBefore)
{
    const std::string file =
        "<table>\n" + record("Amp", {"<translate_ITA>R&D &nbsp; &#65; &lt</translate_ITA>"}) + "</table>\n";
    Traduzioni t;
    t.Trad_AddVoice("Amp", "x");
    t.caricaDaBytes(file, 0);
    EXPECT_EQ(t.Trad_Fai("Amp"), "R&D &nbsp; &#65; &lt");
}

TEST(Traduzioni, AnExistingFileThatCannotBeReadIsNotReplaced)
{
    TempDir dir;
    // A folder in the file's place: it exists, and reading it fails for
    // every user, root included.
    const fs::path file = dir.path() / "VELKOR.LAN";
    fs::create_directories(file / "inside");
    Traduzioni t;
    t.Trad_AddVoice("StrOK", "OK");
    EXPECT_FALSE(t.CaricaFileTraduzioni(file, 0));
    std::string error;
    EXPECT_FALSE(t.SalvaFileTraduzioni(file, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(fs::exists(file / "inside"));
}
