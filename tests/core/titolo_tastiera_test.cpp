// labels: shell
//
// The caption, the terminal identifier, the on-screen keyboard chain over a
// fake set of programs, and the close questions (which replace a question
// already shown).

#include "core/titolo_tastiera.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "core/bottoni.h"
#include "core/view_porta.h"
#include "platform/file_system.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;

TEST(ComponiTitolo, ExtendedModeIdentifierAndTheJobsNonEmptyParts)
{
    EXPECT_EQ(ComponiTitolo("Orvalenzia B 10.00 (209)", false, "abc", std::nullopt), "Orvalenzia B 10.00 (209) - abc");
    EXPECT_EQ(ComponiTitolo("T", true, "abc", std::nullopt), "T (Extended Mode) - abc");
    EXPECT_EQ(ComponiTitolo("T", false, "id", DatiTitoloLavoro{"Spraying", "Tractor", "Boom 24m", ""}),
              "T - id - Spraying - Tractor - Boom 24m");  // an empty material is left out
    EXPECT_EQ(ComponiTitolo("T", false, "id", DatiTitoloLavoro{"", "", "Drill", "Wheat"}), "T - id - Drill - Wheat");
}

TEST(IdentificativoTerminale, StablePerMachineAndNotTheRawIdentifier)
{
    const std::string raw = "0123456789abcdef0123456789abcdef";
    const std::string id = IdentificativoDaMachineId(raw + "\n");
    ASSERT_EQ(id.size(), 32u);
    EXPECT_EQ(id, IdentificativoDaMachineId(raw));
    EXPECT_EQ(id, IdentificativoDaMachineId("0123456789ABCDEF0123456789ABCDEF"));
    EXPECT_NE(id, raw);
    EXPECT_NE(id, IdentificativoDaMachineId("1123456789abcdef0123456789abcdef"));
    EXPECT_EQ(id[12], '4');  // a version-4 identifier
    EXPECT_EQ(IdentificativoDaMachineId(""), "");
    EXPECT_EQ(IdentificativoDaMachineId("0123456789abcdef0123456789abcdeX"), "");
    EXPECT_EQ(IdentificativoDaMachineId("0123"), "");
    EXPECT_EQ(IdentificativoTerminale("/nonexistent/machine-id"), "");
    if (fs::exists("/etc/machine-id") && !IdentificativoTerminale().empty()) {
        EXPECT_EQ(IdentificativoTerminale(), IdentificativoTerminale());
    }
}

TEST(ScegliTastiera, SettingThenTabletThenSystemThenOnboard)
{
    std::set<std::string> esistenti;
    auto esiste = [&](const fs::path& p) { return esistenti.count(p.string()) > 0; };
    const std::string tabtip = "C:\\Program Files\\Common Files\\microsoft shared\\ink\\TabTip.exe";
    const std::string osk = "C:\\Windows\\System32\\osk.exe";

    EXPECT_FALSE(ScegliTastiera("/opt/kbd/bin/kbd", esiste));
    esistenti = {"/usr/bin/onboard"};
    EXPECT_EQ(ScegliTastiera("/opt/kbd/bin/kbd", esiste)->Programma, "/usr/bin/onboard");
    esistenti.insert(osk);
    EXPECT_EQ(ScegliTastiera("/opt/kbd/bin/kbd", esiste)->Programma, osk);
    esistenti.insert(tabtip);
    EXPECT_EQ(ScegliTastiera("/opt/kbd/bin/kbd", esiste)->Programma, tabtip);
    esistenti.insert("/opt/kbd/bin/kbd");
    EXPECT_EQ(ScegliTastiera("  \\opt\\kbd\\bin\\kbd ", esiste)->Programma, "/opt/kbd/bin/kbd");
    EXPECT_TRUE(ScegliTastiera("/opt/kbd/bin/kbd", esiste)->Argomenti.empty());
    esistenti.clear();
    EXPECT_FALSE(ScegliTastiera("", esiste));
}

TEST(MostraTastiera, StartsWithAnArgumentVectorAndReportsFailures)
{
    std::vector<std::string> avviati;
    auto avvia = [&](const fs::path& p, const std::vector<std::string>& a) {
        avviati.push_back(p.string() + " " + std::to_string(a.size()));
        return true;
    };
    EXPECT_FALSE(MostraTastiera("", avvia, [](const fs::path&) { return false; }));
    EXPECT_TRUE(avviati.empty());
    EXPECT_TRUE(MostraTastiera("/x/kbd", avvia, [](const fs::path& p) { return p == "/x/kbd"; }));
    EXPECT_EQ(avviati, std::vector<std::string>{"/x/kbd 0"});
    EXPECT_FALSE(MostraTastiera("/x/kbd", [](const fs::path&, const std::vector<std::string>&) -> bool { throw 1; },
                                [](const fs::path&) { return true; }));
    // The real check wants an absolute path to an executable file.
    EXPECT_FALSE(ProgrammaEseguibile("sh"));
    const fs::path file = fs::temp_directory_path() / ("velkor_not_a_program_" + std::to_string(::getpid()));
    ASSERT_TRUE(platform::writeFileAtomic(file, "text"));
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(ProgrammaEseguibile(file));
    fs::remove(file);
    EXPECT_TRUE(ProgrammaEseguibile("/bin/sh"));
}

TEST(CloseQuestions, AskingReplacesTheQuestionShown)
{
    TViewPorta vp;
    vp.ImpostaDimensioniClient(1024, 768);
    TVkMainButtons bar(vp);
    bar.SetDomanda("DELETEFILE_CONFIRM", "Delete?");
    bar.Add("a", -1, 30, 1, kBtnNormale, 0, 0);
    bar.Add("b", -1, 30, 2, kBtnNormale, 0, 0);
    bar.Add("c", -1, 40, 3, kBtnNormale, 0, 0);

    CloseApp_Ask(bar);
    TBarraDomanda d = bar.Copia();
    EXPECT_TRUE(d.Visible);
    EXPECT_EQ(d.Code, "CLOSEAPPLICATION_ASK");
    EXPECT_EQ(d.Title, "Close application?");
    ASSERT_EQ(d.Btns.size(), 2u);
    EXPECT_EQ(d.Btns[0].Text, "Yes");
    EXPECT_EQ(d.Btns[0].ColorBtn, 255u);
    EXPECT_EQ(d.Btns[0].Code, 400);
    EXPECT_EQ(d.Btns[0].PercDim, 50);
    EXPECT_EQ(d.Btns[1].Text, "No");
    EXPECT_EQ(d.Btns[1].ColorBtn, 65280u);
    EXPECT_EQ(d.Btns[1].Code, 401);
    for (const TVKBtn& b : d.Btns) {
        EXPECT_EQ(b.ColorTxt, 0u);
        EXPECT_EQ(b.Status, kBtnNormale);
    }
    // The two halves share the bar exactly.
    EXPECT_EQ(d.Btns[0].Area.Right, d.Btns[1].Area.Left);

    CloseWork_Ask(bar);
    d = bar.Copia();
    EXPECT_EQ(d.Code, "CLOSEWORK_ASK");
    EXPECT_EQ(d.Title, "Close Work?");
    ASSERT_EQ(d.Btns.size(), 2u);
    EXPECT_EQ(d.Btns[0].Code, 402);
    EXPECT_EQ(d.Btns[1].Code, 403);
}

} // namespace
} // namespace velkor
