// labels: installer
#include <gtest/gtest.h>

#include <chrono>

#include "installer/collegamenti.h"
#include "installer/installazione.h"
#include "platform/process.h"
#include "support/setup_finto.h"

namespace velkor::inst {
namespace {

namespace fs = std::filesystem;

// desktop-file-validate (desktop-file-utils) is the oracle: silent and 0
// for a valid file.
void valida(const fs::path& file)
{
    const fs::path validatore = "/usr/bin/desktop-file-validate";
    // A failed ASSERT leaves only this function; the calling test goes on with its next launcher.
    ASSERT_TRUE(fs::exists(validatore)) << "desktop-file-utils is not installed";
    const auto r = platform::runProcess(validatore, {file.string()}, std::chrono::seconds(30));
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.exitCode, 0) << file << "\n" << r.output << r.error;
    // The exit code alone is not enough, because the validator can print warnings or hints about a
    // file it accepts.
    EXPECT_EQ(r.output, "") << file;
}

// None of these folders is created here, so the code under test has to make them. Programs and
// StartMenu share one folder.
CartelleCollegamenti cartelle(const fs::path& base)
{
    CartelleCollegamenti c;
    c.Desktop = base / "Desktop";
    c.Programs = base / "applications";
    c.StartMenu = base / "applications";
    c.StartUp = base / "autostart";
    return c;
}

TEST(CreaCollegamento, LaunchersAreValidAndQuoteTheirPaths)
{
    test::CartellaProva dir;
    auto c = cartelle(dir.path());
    std::vector<fs::path> segnati;
    c.segnaAffidabile = [&](const fs::path& f) { segnati.push_back(f); };
    struct Caso {
        const char* nome;
        const char* luogo;
        fs::path programma;
        const char* file;  // expected, below dir
    };
    // Holds the characters that need care inside a quoted Exec value: double quote, dollar,
    // percent, backtick and a single backslash (doubled here for C++), besides spaces and an
    // apostrophe. The program itself is never created; the launcher only names it.
    const fs::path strano = dir.path() / "Zurno dir/it's \"$HOME\" 100% `x` \\ ok/Velkor_A";
    // A backslash in the name separates folders, and the last part names the file. A slash within
    // a part becomes a dash and a part of two dots becomes an underscore, so the fourth launcher
    // stays below autostart.
    for (const Caso& k : {Caso{"AB Curvo", "Desktop", dir.path() / "Zurno/VELKOR/Velkor_B", "Desktop/AB Curvo.desktop"},
                          Caso{"AB Curvo\\AB Curvo", "Programs", dir.path() / "Zurno/VELKOR/Velkor_B",
                               "applications/AB Curvo/AB Curvo.desktop"},
                          Caso{"One\\Two\\Three", "StartMenu", strano, "applications/One/Two/Three.desktop"},
                          Caso{"A/B\\..", "StartUp", strano, "autostart/A-B/_.desktop"}}) {
        SCOPED_TRACE(k.nome);
        std::string errore;
        const fs::path f = CreaCollegamento(c, k.programma, k.nome, k.luogo, dir.path() / "ICO_OA.png", &errore);
        ASSERT_EQ(f, dir.path() / k.file) << errore;
        EXPECT_EQ(fs::status(f).permissions() & fs::perms::all, fs::perms(0755));
        valida(f);
    }
    const std::string testo = test::leggiFile(dir.path() / "applications/One/Two/Three.desktop");
    // Escaping happens twice. Quoting puts a backslash before a quote, dollar, backtick or
    // backslash; the string rules of the file then double every backslash. A quote thus ends up
    // behind two backslashes, and one backslash becomes four. The percent sign is doubled so that
    // it does not start a field code.
    EXPECT_NE(testo.find("Exec=\"" + dir.path().string() +
                         "/Zurno dir/it's \\\\\"\\\\$HOME\\\\\" 100%% \\\\`x\\\\` \\\\\\\\ ok/Velkor_A\"\n"),
              std::string::npos)
        << testo;
    // Of the four launchers only the one on the Desktop is handed to segnaAffidabile.
    EXPECT_EQ(segnati, (std::vector<fs::path>{dir.path() / "Desktop/AB Curvo.desktop"}));
}

TEST(CreaCollegamento, InstallationMakesDesktopAndMenuLaunchersUnlessSwitchedOffInExactCase)
{
    // The switch counts only as a whole word in this exact case; a lowercase form or a trailing s
    // leaves the launchers on.
    EXPECT_FALSE(CreaCollegamentiAmmessi({"/NoCreateShortcut"}));
    EXPECT_TRUE(CreaCollegamentiAmmessi({"/nocreateshortcut"}));
    EXPECT_TRUE(CreaCollegamentiAmmessi({"/NoCreateShortcuts", "x"}));

    for (const bool crea : {true, false}) {
        SCOPED_TRACE(crea);
        // A new setup for each pass, so the pass without launchers cannot find those of the pass
        // before.
        test::SetupFinto setup;
        ParametriInstallazione p;
        p.DirSetup = setup.setup();
        p.DirProg = setup.radice() / "Zurno/VELKOR";
        p.DirDati = p.DirProg / "Data";
        p.Scelte = {{"AB Curvo", "B"}, {"Free", "D"}};
        p.Collegamenti = crea;
        p.Cartelle = cartelle(setup.radice());
        // Running editions are looked for here, not among the processes of the test machine.
        p.CartellaProc = setup.radice() / "noproc";
        Installazione ins(p);
        ASSERT_TRUE(ins.Prepara());
        ins.Completa({});
        EXPECT_TRUE(ins.Riuscita());
        const std::vector<fs::path> attesi = {setup.radice() / "Desktop/AB Curvo.desktop",
                                              setup.radice() / "applications/AB Curvo/AB Curvo.desktop",
                                              setup.radice() / "Desktop/Free.desktop",
                                              setup.radice() / "applications/Free/Free.desktop"};
        for (const fs::path& f : attesi) {
            EXPECT_EQ(fs::exists(f), crea) << f;
            if (crea)
                valida(f);
        }
        if (crea) {
            const std::string t = test::leggiFile(attesi[0]);
            EXPECT_NE(t.find("Exec=\"" + (p.DirProg / "Velkor_B").string() + "\"\n"), std::string::npos) << t;
            EXPECT_NE(t.find("Path=" + p.DirProg.string() + "\n"), std::string::npos) << t;
            EXPECT_NE(t.find("Icon=" + (p.DirProg / "ICO_OB.png").string() + "\n"), std::string::npos) << t;
            EXPECT_TRUE(fs::exists(p.DirProg / "ICO_OB.png"));  // the list ships the icon
        }
    }
}

} // namespace
} // namespace velkor::inst
