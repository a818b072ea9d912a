// labels: shell
//
// Program start-up: the edition letter from the title (and the question when
// it has none), the command-line switches, the single-instance test over a
// process folder, the job count boundary, the placement beside the task bar
// and the keys read before the settings.

#include "core/avvio.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/impostazioni.h"
#include "core/ini_file.h"
#include "core/traduzioni.h"
#include "platform/file_system.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;

class TempDir {
public:
    TempDir()
    {
        static std::atomic<int> n{0};
        path_ = fs::temp_directory_path() /
                ("velkor_avvio_" + std::to_string(::getpid()) + "_" + std::to_string(n.fetch_add(1)));
        fs::create_directories(path_);
    }
    ~TempDir()
    {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

void scrivi(const fs::path& p, std::string_view testo)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << testo;
}

// ---------------------------------------------------------------------------
// Edition letter

TEST(ModalVal, CharacterCodeMinus64OnlyForOneCharacter)
{
    EXPECT_EQ(ModalVal("A"), 1);
    EXPECT_EQ(ModalVal("H"), 8);
    EXPECT_EQ(ModalVal("a"), 33);  // no upper-casing
    EXPECT_EQ(ModalVal(""), 0);
    EXPECT_EQ(ModalVal("AB"), 0);
    for (const char* ok : {"A", "B", "C", "D", "F", "G", "H"})
        EXPECT_TRUE(ModalOK(ok)) << ok;
    for (const char* no : {"E", "I", "@", "a", "", "AA"})
        EXPECT_FALSE(ModalOK(no)) << no;
}

struct CasoTitolo {
    const char* titolo;
    std::vector<std::optional<std::string>> risposte;  // the operator's answers, in order
    const char* lettereIni;                              // [GENERAL] Lettera before, or null
    std::optional<TipoApplicazione> atteso;
    std::vector<std::string> proposte;  // what the question proposed each time
    const char* lettereDopo;            // [GENERAL] Lettera after, or null when untouched
};

TEST(VKAppType, TitleToSoftwareLetterAndMode)
{
    const std::vector<CasoTitolo> casi{
        {"Orvalenzia B", {}, nullptr, TipoApplicazione{"Orvalenzia", 'B', 2}, {}, nullptr},
        {"Orvalenzia H", {}, nullptr, TipoApplicazione{"Orvalenzia", 'H', 8}, {}, nullptr},
        // E is no edition: the letter is asked for, "A" proposed without a
        // stored one; the lower-case answer is upper-cased and stored.
        {"Orvalenzia E", {"c"}, nullptr, TipoApplicazione{"Orvalenzia", 'C', 3}, {"A"}, "C"},
        // No second word.
        {"Orvalenzia", {"G"}, nullptr, TipoApplicazione{"Orvalenzia", 'G', 7}, {"A"}, "G"},
        // A lower-case letter in the title is no letter.
        {"Orvalenzia b", {"B"}, nullptr, TipoApplicazione{"Orvalenzia", 'B', 2}, {"A"}, "B"},
        // A lower-case letter stored by hand is only the proposed text; an
        // invalid answer is stored and asked again with it proposed.
        {"Orvalenzia", {"e", "d"}, "f", TipoApplicazione{"Orvalenzia", 'D', 4}, {"f", "E"}, "D"},
        // Cancelled: the program ends, nothing is written.
        {"Orvalenzia E", {std::nullopt}, "B", std::nullopt, {"B"}, "B"},
    };
    for (const CasoTitolo& c : casi) {
        SCOPED_TRACE(c.titolo);
        TempDir dir;
        const fs::path ini = dir.path() / "VELKOR.INI";
        if (c.lettereIni)
            scrivi(ini, std::string("[GENERAL]\r\nLettera=") + c.lettereIni + "\r\n");
        std::vector<std::string> proposte;
        std::size_t n = 0;
        const auto tipo = VKAppType(c.titolo, ini, [&](const std::string& caption, const std::string& prompt,
                                                       const std::string& proposta) -> std::optional<std::string> {
            EXPECT_EQ(caption, "Orvalenzia");
            EXPECT_EQ(prompt, "Insert Lecter:");
            proposte.push_back(proposta);
            if (n >= c.risposte.size()) {
                ADD_FAILURE() << "asked once too often";
                return std::nullopt;
            }
            return c.risposte[n++];
        });
        EXPECT_EQ(tipo, c.atteso);
        EXPECT_EQ(proposte, c.proposte);
        IniFile letto;
        ASSERT_TRUE(letto.load(ini));
        if (c.lettereDopo)
            EXPECT_EQ(letto.readString("GENERAL", "Lettera", "?"), c.lettereDopo);
        else
            EXPECT_FALSE(letto.valueExists("GENERAL", "Lettera"));
    }
}

TEST(VKAppType, SubModeAndTitle)
{
    EXPECT_EQ(SubModalita(7, true), 17);
    EXPECT_EQ(SubModalita(7, false), 0);
    EXPECT_EQ(SubModalita(1, true), 0);  // Pro is ignored in every other edition
    EXPECT_EQ(FormattaTitoloFinP("Orvalenzia", 'B', kVKVersion, kVKBuild), "Orvalenzia B 10.00 (209)");
}

// ---------------------------------------------------------------------------
// Switches

TEST(LeggiSwitch, ArgumentsToFlags)
{
    struct Caso {
        std::vector<std::string> argv;
        SwitchAvvio atteso;
    };
    auto con = [](auto... campi) {
        SwitchAvvio s;
        ((s.*campi = true), ...);
        return s;
    };
    const std::vector<Caso> casi{
        {{}, {}},
        {{"/notransp"}, con(&SwitchAvvio::NoTransp)},
        {{"/JUMPUNBLOCK"}, con(&SwitchAvvio::DebugModeSaltaSblocchi)},
        {{"/USVGA"}, con(&SwitchAvvio::VideoMode)},
        {{"/USVGA_x"}, {}},  // compared whole: nothing
        {{"/ViewInfoMode", "/EXTENDEDMODE"}, con(&SwitchAvvio::VKViewInfoMode, &SwitchAvvio::VKExtendedMode)},
        {{"/TRANSLATE", "/IGNOREACCEPT", "/IGNOREAGG"},
         con(&SwitchAvvio::DebugTranslate, &SwitchAvvio::DebugModeIgnoreAccept, &SwitchAvvio::DebugModeIgnoreAgg)},
        {{"/DEBUGMODE"}, con(&SwitchAvvio::DebugMode)},
        {{"/debugmode_fast"}, con(&SwitchAvvio::DebugMode, &SwitchAvvio::NoDebugLogSaveDirect)},
        {{"/DEBUGMODE_x"}, con(&SwitchAvvio::DebugMode)},
        {{"/SIMBASE_1", "/simsingant", "/SIMSECANT_A", "/SIMTERZANT"},
         con(&SwitchAvvio::SimBase, &SwitchAvvio::SimSingolaAnt, &SwitchAvvio::SimSecondAnt, &SwitchAvvio::SimTerzAnt)},
        {{"NOTRANSP", "-USVGA", "/DEBUG", "/SIMBASEX"}, {}},  // others are ignored
    };
    for (const Caso& c : casi) {
        std::string nome;
        for (const auto& a : c.argv)
            nome += a + " ";
        SCOPED_TRACE(nome);
        EXPECT_EQ(LeggiSwitch(c.argv), c.atteso);
    }
}

// ---------------------------------------------------------------------------
// Single instance

class ProcessiFinti : public ::testing::Test {
protected:
    void processo(int pid, std::string_view comm, char stato = 'S')
    {
        const fs::path d = dir_.path() / std::to_string(pid);
        scrivi(d / "comm", std::string(comm) + "\n");
        scrivi(d / "stat", std::to_string(pid) + " (" + std::string(comm) + ") " + stato + " 1 1 1\n");
    }
    TempDir dir_;
};

TEST_F(ProcessiFinti, AnotherCopyOfAnyEditionCounts)
{
    processo(1, "systemd");
    processo(20, "Velkor_A");
    int id = -1;
    EXPECT_FALSE(FindProcess("VELKOR", id, dir_.path()));  // only itself
    EXPECT_EQ(id, 20);

    processo(31, "velkor_b");  // any case, any edition
    EXPECT_TRUE(FindProcess("VELKOR", id, dir_.path()));
    EXPECT_EQ(id, 31);
}

TEST_F(ProcessiFinti, ZombiesNamesTooShortAndOtherEntriesDoNotCount)
{
    processo(20, "Velkor_A");
    processo(55, "Velkor_C", 'Z');  // ended, waiting to be reaped
    processo(60, "VELKO");
    processo(70, "myVelkor");
    fs::create_directories(dir_.path() / "self");
    fs::create_directories(dir_.path() / "99");  // ended meanwhile: no comm
    scrivi(dir_.path() / "123abc" / "comm", "Velkor_D\n");
    int id = -1;
    EXPECT_FALSE(FindProcess("VELKOR", id, dir_.path()));
    EXPECT_EQ(id, 20);
}

TEST(FindProcess, UnreadableProcessFolderCountsNothing)
{
    int id = 7;
    EXPECT_FALSE(FindProcess("VELKOR", id, "/nonexistent/proc"));
    EXPECT_EQ(id, 7);
}

// ---------------------------------------------------------------------------
// Jobs

TEST(ContaLavori, CountsJobFilesOfAnyCaseOnly)
{
    TempDir dir;
    EXPECT_EQ(ContaLavori(dir.path() / "missing"), 0);
    for (int i = 0; i < 100; ++i)
        scrivi(dir.path() / ("job" + std::to_string(i) + (i % 2 ? ".VKW" : ".vkw")), "x");
    scrivi(dir.path() / "other.KML", "x");
    scrivi(dir.path() / "job.VKW.bak", "x");
    fs::create_directories(dir.path() / "folder.VKW");
    EXPECT_EQ(ContaLavori(dir.path()), 100);
    EXPECT_FALSE(ContaLavori(dir.path()) > kMassimoLavoriSenzaAvviso);
    scrivi(dir.path() / "one_more.VkW", "x");
    EXPECT_EQ(ContaLavori(dir.path()), 101);
    EXPECT_TRUE(ContaLavori(dir.path()) > kMassimoLavoriSenzaAvviso);
}

// ---------------------------------------------------------------------------
// Placement

TEST(GetTaskBarPos, PositionThicknessAndWindowRectangle)
{
    struct Caso {
        const char* nome;
        std::optional<TRect> barra;
        int W, H;
        int pos, dim;
        TRect finestra;
    };
    const std::vector<Caso> casi{
        {"bottom", TRect{0, 760, 1280, 800}, 1280, 800, 1, 40, {0, 0, 1280, 760}},
        {"top", TRect{0, 0, 1280, 40}, 1280, 800, 0, 40, {0, 40, 1280, 800}},
        {"left", TRect{0, 0, 60, 800}, 1280, 800, 2, 60, {60, 0, 1280, 800}},
        {"right", TRect{1220, 0, 1280, 800}, 1280, 800, 3, 60, {0, 0, 1220, 800}},
        {"none", std::nullopt, 1280, 800, 4, 0, {0, 0, 1280, 800}},
        // The old quirk: the bottom edge against half the width, so a
        // full-height left bar on a very wide screen counts as a top bar.
        {"wide left", TRect{0, 0, 60, 800}, 2000, 800, 0, 800, {0, 800, 2000, 800}},
        {"floating", TRect{500, 500, 700, 700}, 1280, 800, 4, 0, {0, 0, 1280, 800}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        int dim = -1;
        const int pos = GetTaskBarPos(c.barra, c.W, c.H, dim);
        EXPECT_EQ(pos, c.pos);
        EXPECT_EQ(dim, c.dim);
        EXPECT_EQ(PosizioneAccantoBarra(pos, dim, c.W, c.H), c.finestra);
    }
    // The left bar on 1280 x 800: left 60, width 1220, full height.
    int dim = 0;
    const int pos = GetTaskBarPos(TRect{0, 0, 60, 800}, 1280, 800, dim);
    const TRect r = PosizioneAccantoBarra(pos, dim, 1280, 800);
    EXPECT_EQ(r.Left, 60);
    EXPECT_EQ(r.Width(), 1220);
    EXPECT_EQ(r.Height(), 800);
}

// ---------------------------------------------------------------------------
// Folders and early keys

TEST(CartellaProgramma, OverrideOrTheExecutablesFolder)
{
    EXPECT_EQ(CartellaProgramma("", "/opt/velkor/bin/Velkor_A"), fs::path("/opt/velkor/bin"));
    EXPECT_EQ(CartellaProgramma("/var/lib/velkor/", "/opt/velkor/bin/Velkor_A"), fs::path("/var/lib/velkor/"));
    EXPECT_FALSE(PercorsoEseguibile("x").empty());
}

TEST(LeggiChiaviAvvio, EarlyKeysWithTheSettingsRules)
{
    IniFile ini;
    ini.loadBytes("[GENERAL]\r\nLanguage=3\r\nPro=1\r\nWinRar=/usr/bin/unrar\r\n"
                  "[LOOK]\r\nMaxSpeed=500\r\nPassColor=x\r\nAutoHook=0\r\nLimitPercArea=12\r\n");
    Impostazioni s;
    s.SalvaLavoroOgniSec = 99;
    LeggiChiaviAvvio(ini, s, true, 1);
    EXPECT_EQ(s.Lingua.load(), 3);
    EXPECT_TRUE(s.Pro.load());
    EXPECT_EQ(s.MaxSpeed.load(), 20);  // not read in the first step
    LeggiChiaviAvvio(ini, s, false, 1);
    EXPECT_EQ(s.WinRar.get(), "/usr/bin/unrar");
    EXPECT_EQ(s.MaxSpeed.load(), 50);  // held within the settings page's range
    EXPECT_EQ(s.StrColor.load(), 0);   // not a number: the default
    EXPECT_FALSE(s.AutoHook.load());
    EXPECT_EQ(s.LimitPercArea.load(), 12);
    EXPECT_EQ(s.SalvaLavoroOgniSec.load(), 99);  // not a key of the start
}

TEST(Trad_LoadCADMain, RegistersTheUnitsTexts)
{
    Traduzioni t;
    Trad_LoadCADMain(t);
    EXPECT_EQ(t.size(), 14u);
    EXPECT_EQ(t.Trad_Fai("StrFound%sJobs:DeleteOldJobs"), "Found %s jobs: Delete old jobs");
    EXPECT_EQ(t.Trad_Fai("strpause"), "Pause");
}

} // namespace
} // namespace velkor
