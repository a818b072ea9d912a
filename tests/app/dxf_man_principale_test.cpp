// labels: drawings
//
// The DXF manager page in the DXF edition's program (Velkor_G, off-screen):
// the new-job code 120 shows page 6 with its button bar, a touch on the
// first row chooses the drawing of the drawing folder, 181 takes it back to
// the new-job page, 122 makes the job from it, and 180 leaves the page
// without a choice.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "app/support/lancio_programma.h"
#include "app/support/turno_programmi.h"
#include "core/avvio.h"
#include "core/bottoni.h"
#include "core/view_porta.h"
#include "peers/pty_peer.h"
#include "platform/file_system.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace test;

// A 200 x 100 m field: a closed LWPOLYLINE.
const char* kCampoPrincipale = "  0\nSECTION\n  2\nENTITIES\n  0\nLWPOLYLINE\n 90\n4\n 70\n1\n"
                               " 10\n500000\n 20\n5000000\n 10\n500200\n 20\n5000000\n"
                               " 10\n500200\n 20\n5000100\n 10\n500000\n 20\n5000100\n  0\nENDSEC\n  0\nEOF\n";

// The registered buttons the program lists as <nome>.txt; nullopt when the
// list did not come within `attesa`.
std::optional<ElencoBottoni> elenco(ProgrammaInProva& prog, const std::string& nome,
                                    std::chrono::seconds attesa = 30s)
{
    const fs::path f = prog.Uscita("").parent_path() / (nome + ".txt");
    fs::remove(f);
    prog.Premi("BUTTONS " + nome);
    const auto fine = std::chrono::steady_clock::now() + attesa;
    while (!fs::exists(f) && std::chrono::steady_clock::now() < fine && prog.Vivo())
        std::this_thread::sleep_for(100ms);
    std::this_thread::sleep_for(100ms); // written whole (atomically) once it is there
    return leggiBottoni(f);
}

// The buttons once page `pagina` shows (the computation cycle takes a code
// up a moment after it is pressed); the last list when it did not come.
std::optional<ElencoBottoni> attendiPagina(ProgrammaInProva& prog, int pagina, std::chrono::seconds attesa = 60s)
{
    static int n = 0;
    const auto fine = std::chrono::steady_clock::now() + attesa;
    std::optional<ElencoBottoni> e;
    do {
        e = elenco(prog, "page" + std::to_string(n++));
        if (e && e->pagina == pagina)
            return e;
        std::this_thread::sleep_for(200ms);
    } while (std::chrono::steady_clock::now() < fine && prog.Vivo());
    return e;
}

TEST(DxfManPrincipale, TheDrawingChosenOnThePageMakesTheNewJob)
{
    const TurnoProgrammi turno; // no other test's program runs meanwhile
    int id = 0;
    FindProcess("VELKOR", id);
    if (id != 0)
        GTEST_SKIP() << "another Velkor program runs on this machine (pid " << id << ")";

    testpeers::PtyPair pty;
    ProgrammaInProva prog("G", pty.slavePath(), "Sprayer");
    fs::create_directories(prog.Cartella() / "DXF");
    std::ofstream(prog.Cartella() / "DXF" / "campo.dxf") << kCampoPrincipale;
    ASSERT_TRUE(prog.Avvia());

    auto e = attendiPagina(prog, kPaginaMappa, 120s);
    ASSERT_TRUE(e) << "the program did not take the test commands";
    ASSERT_EQ(e->pagina, kPaginaMappa);

    // Into the page and out of it without a choice.
    prog.Premi("Buttons 120");
    e = attendiPagina(prog, kPaginaDxfManager);
    ASSERT_TRUE(e);
    ASSERT_EQ(e->pagina, kPaginaDxfManager);
    for (int codice : {168, 169, 180, 181})
        EXPECT_TRUE(e->trova("Buttons", codice)) << codice;
    prog.Premi("Buttons 180");
    e = attendiPagina(prog, kPaginaMappa);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->pagina, kPaginaMappa);
    // Once a frame of the map has drawn its bar, the page's buttons are
    // gone or hidden (a page switch hides the cells of the page behind).
    for (int i = 0; i < 50 && e && e->trova("Buttons", 100) == nullptr; ++i) {
        std::this_thread::sleep_for(200ms);
        e = attendiPagina(prog, kPaginaMappa);
    }
    ASSERT_TRUE(e && e->trova("Buttons", 100)) << "the map's bar was not drawn";
    const BottoneRegistrato* scegli = e->trova("Buttons", 181);
    EXPECT_TRUE(scegli == nullptr || scegli->state == kBtnNascosto) << "181 still touchable";

    // The first row chosen by touch; back on the new-job page with it.
    prog.Premi("Buttons 120");
    e = attendiPagina(prog, kPaginaDxfManager);
    ASSERT_TRUE(e && e->pagina == kPaginaDxfManager);
    prog.Premi("TOUCH 300 160");
    prog.Premi("Buttons 181");
    e = attendiPagina(prog, kPaginaNuovoLavoro);
    ASSERT_TRUE(e);
    ASSERT_EQ(e->pagina, kPaginaNuovoLavoro);

    prog.Premi("Buttons 122");
    std::optional<fs::path> lavoro;
    for (int i = 0; i < 300 && !lavoro && prog.Vivo(); ++i) {
        std::this_thread::sleep_for(100ms);
        lavoro = fileLavoro(prog.Cartella() / "Data");
    }
    ASSERT_TRUE(lavoro) << "no job was made from the drawing";
    std::this_thread::sleep_for(500ms);
    const std::string testo = platform::readFileBytes(*lavoro).value_or("");
    EXPECT_NE(testo.find("campo.dxf"), std::string::npos) << "the job names its drawing";

    EXPECT_EQ(prog.Chiudi(), 0);
}

} // namespace
} // namespace velkor
