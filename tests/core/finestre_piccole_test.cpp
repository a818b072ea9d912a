// labels: shell
//
// The small windows' logic: the progress gauge's colour and position, the
// paging of the autosteer warning (accept only at the end), and the line
// toggles and file refresh of the simulation status editor.

#include "core/finestre_piccole.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;

TEST(Caricamento, GaugeColourAndPosition)
{
    EXPECT_EQ(ColoreCaricamento(50, 100, false), kVerdeCaricamento);
    EXPECT_EQ(ColoreCaricamento(0, 100, true), kVerdeCaricamento);
    EXPECT_EQ(ColoreCaricamento(50, 100, true), kGialloCaricamento);
    EXPECT_EQ(ColoreCaricamento(100, 100, true), kRossoCaricamento);
    EXPECT_EQ(ColoreCaricamento(250, 100, true), kRossoCaricamento);  // above the maximum
    EXPECT_EQ(PosizioneCaricamento(250, 100), 100);                   // a full gauge
    EXPECT_EQ(PosizioneCaricamento(-5, 100), 0);
    EXPECT_EQ(PosizioneCaricamento(5, 0), 0);
}

TEST(DissolvenzaApertura, SeventeenStepsInAHoldAndSeventeenOut)
{
    DissolvenzaApertura d;
    int passi = 0;
    int soste = 0;
    int massimo = 0;
    std::vector<int> livelli;
    for (;;) {
        const auto p = d.Avanza();
        ++passi;
        livelli.push_back(p.Opacita);
        massimo = std::max(massimo, p.Opacita);
        if (p.SostaMs > 0) {
            ++soste;
            EXPECT_EQ(passi, 17);
            EXPECT_EQ(p.SostaMs, 2000);
        }
        if (p.Finito || passi > 100)
            break;
    }
    EXPECT_EQ(passi, 34);
    EXPECT_EQ(soste, 1);
    EXPECT_EQ(massimo, 255);
    EXPECT_EQ(livelli.front(), 15);
    EXPECT_EQ(livelli.back(), 0);
    EXPECT_TRUE(d.Avanza().Finito);
}

TEST(PaginazioneAvvertenze, AcceptOnlyOnceTheLastPageIsReached)
{
    PaginazioneAvvertenze p;  // the window's own sizes: a text taller than its panel
    p.Mostra();
    EXPECT_FALSE(p.AccettaAbilitato());
    EXPECT_EQ(p.TopCursore(), 78);
    EXPECT_EQ(p.AltezzaCursore(), 203);  // round(348 x 504 / 865)
    EXPECT_EQ(p.LeftImmagine(), 0);
    p.Muovi(-1);  // up at the top: nothing moves
    EXPECT_EQ(p.TopCursore(), 78);
    EXPECT_EQ(p.TopImmagine(), 0);
    EXPECT_FALSE(p.AccettaAbilitato());
    p.ToccoBarra(400);  // below the thumb: one page down, the last
    EXPECT_EQ(p.TopCursore(), 504 - (78 + 203));
    EXPECT_EQ(p.TopImmagine(), 504 - 865);
    EXPECT_TRUE(p.AccettaAbilitato());
    p.ToccoBarra(10);  // above it: back up; accept stays enabled
    EXPECT_EQ(p.TopCursore(), 78);
    EXPECT_EQ(p.TopImmagine(), 0);
    EXPECT_TRUE(p.AccettaAbilitato());
}

TEST(PaginazioneAvvertenze, AShortTextEnablesAcceptAtOnce)
{
    GeometriaAvvertenze g;
    g.AltezzaImmagine = 300;
    g.LarghezzaImmagine = 500;
    PaginazioneAvvertenze p(g);
    p.Mostra();
    EXPECT_TRUE(p.AccettaAbilitato());
    EXPECT_EQ(p.AltezzaCursore(), 504 - 2 * 78);  // the thumb fills the bar
    EXPECT_EQ(p.LeftImmagine(), (712 - 500) / 2);
    EXPECT_EQ(p.TopImmagine(), 0);
}

TEST(PaginazioneAvvertenze, ALongTextNeedsEveryPage)
{
    GeometriaAvvertenze g;
    g.AltezzaImmagine = 504 * 4;
    PaginazioneAvvertenze p(g);
    p.Mostra();
    EXPECT_EQ(p.AltezzaCursore(), 87);  // 348 / 4
    int pagine = 0;
    while (!p.AccettaAbilitato() && pagine < 10) {
        p.Muovi(1);
        ++pagine;
    }
    EXPECT_EQ(pagine, 3);
    EXPECT_EQ(p.TopImmagine(), 504 - 504 * 4);
    // The thumb never leaves the bar between the up and down buttons.
    EXPECT_EQ(p.TopCursore() + p.AltezzaCursore(), 504 - 78);
}

TEST(CommutaRiga, TogglesAndKeepsLinesWithoutTheirWords)
{
    struct Caso {
        const char* riga;
        const char* dopo;
    };
    const std::vector<Caso> casi{
        {"btn1=up", "btn1=dn"},
        {"btn1=dn", "btn1=up"},
        {"<relay3>false</relay3>", "<relay3>true</relay3>"},
        {"<relay3>true</relay3>", "<relay3>false</relay3>"},
        {"automan=AUTO", "automan=MAN"},
        {"automan=MAN", "automan=AUTO"},
        {"relay=open", "relay=open"},  // a keyword without either word of its pair
        {"speed=12", "speed=12"},
        {"RELAY=false", "RELAY=false"},  // case counts
    };
    for (const Caso& c : casi) {
        EXPECT_EQ(CommutaRiga(c.riga), c.dopo) << c.riga;
        EXPECT_EQ(CommutaRiga(CommutaRiga(c.riga)), c.riga) << c.riga;
    }
    // Both words of a pair: the second becomes the first.
    EXPECT_EQ(ScambiaParole("false true", "false", "true"), "false false");
}

class SimulazioneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static std::atomic<int> n{0};
        dir_ = fs::temp_directory_path() /
               ("velkor_sim_" + std::to_string(::getpid()) + "_" + std::to_string(n.fetch_add(1)));
        fs::create_directories(dir_);
        file_ = dir_ / "SIMUL.TXT";
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path dir_;
    fs::path file_;
};

TEST_F(SimulazioneTest, LoadsOnceSavesAtMostEverySecondAndSwitchesView)
{
    std::ofstream(file_, std::ios::binary) << "192.168.1.10\r\n<relay1>false</relay1>\r\nCOM3\r\nbtn1=up\r\n";
    TSimulazioneStatus s;
    s.Aggiorna(file_, 10000);
    EXPECT_EQ(s.Vista(), 1);
    auto c = s.PrendiCaricamento();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->first, 1);
    EXPECT_EQ(c->second, (std::vector<std::string>{"192.168.1.10", "<relay1>false</relay1>", "COM3", "btn1=up"}));
    EXPECT_FALSE(s.PrendiCaricamento());

    // The operator toggles a line; the window hands the lines back.
    auto righe = s.Righe();
    righe[1] = CommutaRiga(righe[1]);
    s.ImpostaRighe(righe);
    s.Aggiorna(file_, 10500);  // too soon: nothing written
    EXPECT_EQ(*platform::readFileBytes(file_), "192.168.1.10\r\n<relay1>false</relay1>\r\nCOM3\r\nbtn1=up\r\n");
    s.Aggiorna(file_, 9000);  // a second earlier counts too (the clock moved back)
    s.Aggiorna(file_, 11000);
    EXPECT_EQ(*platform::readFileBytes(file_), "192.168.1.10\r\n<relay1>true</relay1>\r\nCOM3\r\nbtn1=up\r\n");

    // F1: the next refresh loads the file again, in the list view.
    s.CambiaVista();
    EXPECT_EQ(s.Vista(), -2);
    s.CambiaVista();  // a second F1 before the refresh changes nothing
    EXPECT_EQ(s.Vista(), -2);
    std::ofstream(file_, std::ios::binary) << "changed by a board\r\n";
    s.ImpostaRighe({"stale window line"});
    s.Aggiorna(file_, 12500);
    s.ImpostaRighe({"stale window line"});  // ignored: the load waits for the window
    c = s.PrendiCaricamento();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->first, 2);
    EXPECT_EQ(c->second, std::vector<std::string>{"changed by a board"});
    EXPECT_EQ(*platform::readFileBytes(file_), "changed by a board\r\n");
}

TEST_F(SimulazioneTest, TheFileIsCreatedByTheFirstSave)
{
    TSimulazioneStatus s;
    s.Aggiorna(file_, 500);  // just after midnight: the first call always runs
    EXPECT_TRUE(fs::exists(file_));
    EXPECT_EQ(*platform::readFileBytes(file_), "");
    EXPECT_EQ(RigheTesto("a\nb\r\n\r\nc"), (std::vector<std::string>{"a", "b", "", "c"}));
}

} // namespace
} // namespace velkor
