// labels: ftp network drawings
//
// The DXF manager page through the program's start-up and command table,
// without the window, against a real FTP server on this machine
// (pyftpdlib). In the DXF edition's tracing sub-mode: code 120 opens the
// page with the drawing groups and tracing files of the drawing folder,
// 168 fetches the group folders' files named by the DXF server list on
// the drawings' worker (a piece still waiting for its upload stays, the
// page shows what arrived), a touch chooses a group and 181 hands it to
// the new job; 169 runs the folder chooser on the window thread, and the
// folder chosen is written to the settings and listed. In the plain form
// (mode 2) the page lists drawings and job files, and 168 sends the local
// drawings to the terminal's folder and fetches the server's, and the
// drawing chosen makes the new job at once. A traced piece the server
// refused outlives its job: fetches keep it until a later job end sends it.
// A held touch keeps scrolling.

#include "app/servizi_programma.h"
#include "app/support/servizi_in_prova.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/attrezzo.h"
#include "core/coda_finestre.h"
#include "core/dxf_man.h"
#include "core/ini_file.h"
#include "core/lavoro.h"
#include "core/stato_shell.h"
#include "core/view_porta.h"
#include "jobs/conn_server.h"
#include "peers/ftp_peer.h"
#include "platform/file_system.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;
using testpeers::FtpPeer;
using testpeers::FtpPeerOptions;
using Nomi = std::vector<std::string>;

constexpr const char* kIdDxfMan = "00112233445566778899aabbccddee37";

void scriviFile(const fs::path& f, const std::string& testo)
{
    fs::create_directories(f.parent_path());
    std::ofstream(f, std::ios::binary) << testo;
}

std::string leggiFile(const fs::path& f)
{
    return platform::readFileBytes(f).value_or(std::string());
}

Nomi ordinati(Nomi v)
{
    std::sort(v.begin(), v.end());
    return v;
}

// The peer with the program's default password: the program reads the
// account from VELKOR.INI alone.
FtpPeerOptions opzioniPeer()
{
    FtpPeerOptions o;
    o.password = std::string(kPasswordServerFtpPredefinita);
    return o;
}

std::string iniServer(const FtpPeer& peer)
{
    return "[ServerFTP]\r\nHost=127.0.0.1\r\nPorta=" + std::to_string(peer.port()) + "\r\nUtente=" +
           peer.options().user + "\r\nTempoConnessioneMs=5000\r\nTempoLetturaMs=10000\r\n";
}

std::vector<std::unique_ptr<TDatiAttrezzo>> attrezzo()
{
    std::vector<std::unique_ptr<TDatiAttrezzo>> v;
    auto t = std::make_unique<TDatiAttrezzo>();
    t->Attrezzatura = "Sprayer";
    t->LargMax = 10.0;
    v.push_back(std::move(t));
    return v;
}

struct ListePagina {
    Nomi Uno, Due;
    int Sel = -1;
};

ListePagina liste(ServiziProgramma& s)
{
    ListePagina l;
    s.DxfMan->Pagina().Con([&l](CDxfManArea& a) {
        l.Uno = ordinati(a.LstDxf1);
        l.Due = ordinati(a.LstDxf2);
        l.Sel = a.SelDxf;
    });
    return l;
}

TEST(DxfManProgramma, TracingFormFetchesTheGroupsChoosesAndChangesTheFolder)
{
    if (!FtpPeer::available())
        GTEST_SKIP() << "pyftpdlib is not installed (scripts/packages.txt: python3-pyftpdlib)";
    FtpPeer peer(opzioniPeer());
    scriviFile(peer.root() / "OrValenziaList.INI",
               std::string("[S]\r\nM_1=x;MAST\r\nT_1=x;") + kIdDxfMan + ";P1\r\n");
    scriviFile(peer.root() / "MAST/P1/P1_1_A_X.DXF", "new drawing");
    scriviFile(peer.root() / "MAST/P1/P1_1_B_202401011.TRK", "piece of another terminal");
    statoShell().IdTerminale.set(kIdDxfMan);
    codaFinestre().Riapri();

    test::ServiziInProva prova("dxfman", 7, iniServer(peer), attrezzo());
    ServiziProgramma& s = prova.S;
    TApp& app = *prova.App;
    app.Programma.VKSubModalita = 17;
    ASSERT_TRUE(s.DxfMan && s.Disegni && app.ViewPorta);
    app.ViewPorta->ImpostaDimensioniClient(1024, 768); // as the window sizes it
    const fs::path dxf = app.Programma.DirDXF;
    scriviFile(dxf / "OLD_1_A_X.DXF", "old group");
    scriviFile(dxf / "P1_1_A_X.DXF", "old drawing");
    scriviFile(dxf / "P1_1_B_202401012.TRK", "my piece waiting for its upload");
    {
        auto w = std::make_shared<TWork>();
        w->Modalita = 7;
        w->DXFFailedList.push_back((dxf / "P1_1_B_202401012.TRK").string() +
                                   ",/MAST/P1/P1_1_B_202401012.TRK,P1_1_B_202401012");
        app.Lavoro.Sostituisci(std::move(w));
    }
    auto codice = [&](std::int32_t c) { s.Inoltro.Esegui(InsiemeBottoni::Buttons, c, CicloCalcoli{}); };

    codice(120);
    EXPECT_EQ(app.ViewPorta->FormVirtual.load(), kPaginaDxfManager);
    ListePagina l = liste(s);
    EXPECT_EQ(l.Uno, (Nomi{"OLD", "P1"}));
    EXPECT_EQ(l.Due, (Nomi{"OLD_1_A_X", "P1_1_A_X", "P1_1_B_202401012"}));

    codice(168);
    s.Disegni->Attendi();
    EXPECT_EQ(leggiFile(dxf / "P1_1_A_X.DXF"), "new drawing") << peer.log();
    EXPECT_EQ(leggiFile(dxf / "P1_1_B_202401011.TRK"), "piece of another terminal");
    EXPECT_EQ(leggiFile(dxf / "P1_1_B_202401012.TRK"), "my piece waiting for its upload");
    EXPECT_FALSE(fs::exists(dxf / "OLD_1_A_X.DXF"));
    const auto icona = app.ViewPorta->PrendiIcona();
    ASSERT_TRUE(icona);
    EXPECT_EQ(icona->SubTipo, 3);
    // The page was built anew with what arrived.
    l = liste(s);
    EXPECT_EQ(l.Uno, Nomi{"P1"});
    EXPECT_EQ(l.Due, (Nomi{"P1_1_A_X", "P1_1_B_202401011", "P1_1_B_202401012"}));

    // A touch on the group's row, then the choice goes to the new job.
    TRect riga;
    s.DxfMan->Pagina().Con([&riga](CDxfManArea& a) { riga = a.AreaDxf1Lst; });
    prova.Hooks.InterceptDxfMan(riga.Left + 20, riga.Top + 10);
    EXPECT_EQ(liste(s).Sel, 0);
    codice(181);
    EXPECT_EQ(app.Programma.FileDXFDisegnato.get(), "P1");
    EXPECT_FALSE(s.DxfMan->Pagina().Aperta());

    // The folder chooser: asked of the window thread, its folder stored.
    const fs::path altra = prova.Cartella() / "other drawings";
    scriviFile(altra / "P9_1_A_Z.DXF", "elsewhere");
    fs::path mostrata;
    s.DxfMan->Finestra = [&](const fs::path& attuale) -> std::optional<fs::path> {
        mostrata = attuale;
        return altra;
    };
    codice(120);
    codice(169);
    EXPECT_TRUE(s.Tabella->AttesaCartellaDxf());
    codaFinestre().Esegui(); // the window thread's turn
    s.Tabella->RisposteFinestre();
    EXPECT_EQ(mostrata, dxf);
    EXPECT_EQ(liste(s).Uno, Nomi{"P9"});
    IniFile ini;
    ASSERT_TRUE(ini.load(app.Programma.fileImpostazioni()));
    EXPECT_EQ(ini.readString("Dir", "DirDXF", ""), altra.string() + "/");
    EXPECT_EQ(ContestoServerDa(s.Server).DirDXF, fs::path(altra.string() + "/"));
    codice(180);
    EXPECT_EQ(app.ViewPorta->FormVirtual.load(), kPaginaMappa);
    EXPECT_FALSE(s.DxfMan->Pagina().Aperta());
    app.Lavoro.Sostituisci(nullptr);
}

// A pass ending while the server is down makes no piece, and its traced
// point goes with the next. A traced piece the server does not take (a
// folder stands where its upload goes) is still not sent at the job's end
// (the server is down); the job forgets it, but a fetch leaves it in place
// and a later job end sends it.
TEST(DxfManProgramma, ATracedPieceNotSentOutlivesItsJobUntilItGoes)
{
    if (!FtpPeer::available())
        GTEST_SKIP() << "pyftpdlib is not installed (scripts/packages.txt: python3-pyftpdlib)";
    FtpPeer peer(opzioniPeer());
    scriviFile(peer.root() / "OrValenziaList.INI",
               std::string("[S]\r\nM_1=x;MAST\r\nT_1=x;") + kIdDxfMan + ";P1\r\n");
    scriviFile(peer.root() / "MAST/P1/P1_1_A_X.DXF", "drawing");
    const fs::path blocco = peer.root() / "MAST/P1/P1_1_B_202403051.TRK.part";
    fs::create_directories(blocco);
    statoShell().IdTerminale.set(kIdDxfMan);

    test::ServiziInProva prova("dxfpezzo", 7, iniServer(peer), attrezzo());
    ServiziProgramma& s = prova.S;
    TApp& app = *prova.App;
    app.Programma.VKSubModalita = 17;
    ASSERT_TRUE(s.AltriModi.Autocad && s.AltriModi.Autocad->PezzoFineFila && s.Disegni);
    const fs::path pezzo = app.Programma.DirDXF / "P1_1_B_202403051.TRK";
    {
        auto w = std::make_shared<TWork>();
        w->Modalita = 7;
        w->SubModalita = 17;
        w->DXFNomeTracc = "P1_1_A_X|1";
        w->DXFVertexPolylineList = {"P1_1_A_X|A|1|2|0|1", "P1_1_A_X|A|3|4|0|1"};
        TPunti p;
        p.Est = 2;
        p.Data = "20240305";
        p.Nota = "P1_1_A_X";
        w->LPunti.push_back(p);
        app.Lavoro.Sostituisci(std::move(w));
    }
    auto fineFila = [&] {
        {
            auto w = app.Lavoro.Scrivi();
            s.AltriModi.Autocad->PezzoFineFila(*w);
        }
        s.Disegni->Attendi();
    };
    const int porta = s.Server.Contesto.Server.Account.port;
    // A pass ends while the server is down (nothing listens on port 1):
    // no piece can be numbered, and the traced point waits for the next.
    s.Server.Contesto.Server.Account.port = 1;
    fineFila();
    s.Server.Contesto.Server.Account.port = porta;
    EXPECT_FALSE(fs::exists(pezzo));
    EXPECT_EQ(app.Lavoro.Leggi()->LPunti[0].Nota.str(), "P1_1_A_X");

    fineFila();
    const std::string testo = leggiFile(pezzo);
    EXPECT_NE(testo.find("\xA7P1_1_B_202403051\xA7"), std::string::npos) << "the traced point goes with it";
    ASSERT_NE(testo.find("POLYLINE=P1_1_B_202403051|B|1|2|0|1"), std::string::npos) << testo;
    EXPECT_EQ(app.Lavoro.Leggi()->DXFFailedList.size(), 1u);
    // The job ends while the server is down.
    s.Server.Contesto.Server.Account.port = 1;
    s.AltriModi.VKModAutocadTerminaLavoro();
    s.Disegni->Attendi();
    s.Server.Contesto.Server.Account.port = porta;
    EXPECT_TRUE(app.Lavoro.Leggi()->DXFFailedList.empty());
    EXPECT_FALSE(fs::exists(peer.root() / "MAST/P1/P1_1_B_202403051.TRK"));

    // Code 168 fetches the group's files: the piece stays.
    s.Inoltro.Esegui(InsiemeBottoni::Buttons, 168, CicloCalcoli{});
    s.Disegni->Attendi();
    EXPECT_EQ(leggiFile(app.Programma.DirDXF / "P1_1_A_X.DXF"), "drawing") << peer.log();
    EXPECT_EQ(leggiFile(pezzo), testo);

    // The server takes it now: the next job end sends it.
    fs::remove_all(blocco);
    s.AltriModi.VKModAutocadTerminaLavoro();
    s.Disegni->Attendi();
    EXPECT_EQ(leggiFile(peer.root() / "MAST/P1/P1_1_B_202403051.TRK"), testo) << peer.log();
    app.Lavoro.Sostituisci(nullptr);
}

TEST(DxfManProgramma, PlainFormListsAndSynchronisesTheTerminalFolder)
{
    if (!FtpPeer::available())
        GTEST_SKIP() << "pyftpdlib is not installed (scripts/packages.txt: python3-pyftpdlib)";
    FtpPeer peer(opzioniPeer());
    scriviFile(peer.root() / "OrValenziaList.INI", std::string("[Terminals]\r\nT_1=cab;") + kIdDxfMan + ";\r\n");
    scriviFile(peer.root() / kIdDxfMan / "REMOTE.DXF", "from the office");
    statoShell().IdTerminale.set(kIdDxfMan);

    test::ServiziInProva prova("dxfman_plain", 2, iniServer(peer), attrezzo());
    ServiziProgramma& s = prova.S;
    TApp& app = *prova.App;
    ASSERT_TRUE(s.DxfMan && s.Disegni && app.ViewPorta);
    app.ViewPorta->ImpostaDimensioniClient(1024, 768); // as the window sizes it
    const fs::path dxf = app.Programma.DirDXF;
    scriviFile(dxf / "LOCAL.DXF", "drawn here");
    scriviFile(dxf / "field.kml", "<kml/>");
    scriviFile(dxf / "OTHER.VKW", "a job");
    auto codice = [&](std::int32_t c) { s.Inoltro.Esegui(InsiemeBottoni::Buttons, c, CicloCalcoli{}); };

    codice(120);
    EXPECT_EQ(liste(s).Uno, (Nomi{"LOCAL.DXF", "OTHER.VKW"}));
    EXPECT_TRUE(liste(s).Due.empty());

    codice(168);
    s.Disegni->Attendi();
    EXPECT_EQ(leggiFile(peer.root() / kIdDxfMan / "LOCAL.DXF"), "drawn here") << peer.log();
    EXPECT_EQ(leggiFile(dxf / "REMOTE.DXF"), "from the office");
    EXPECT_EQ(liste(s).Uno, (Nomi{"LOCAL.DXF", "OTHER.VKW", "REMOTE.DXF"}));
    const auto icona = app.ViewPorta->PrendiIcona();
    ASSERT_TRUE(icona);
    EXPECT_EQ(icona->SubTipo, 3);

    // The row of the drawing that arrived, touched, is the file to import.
    int riga = -1;
    TRect lista;
    s.DxfMan->Pagina().Con([&](CDxfManArea& a) {
        lista = a.AreaDxf1Lst;
        for (std::size_t i = 0; i < a.LstDxf1.size(); ++i)
            if (a.LstDxf1[i] == "REMOTE.DXF")
                riga = static_cast<int>(i);
    });
    ASSERT_GE(riga, 0);
    prova.Hooks.InterceptDxfMan(lista.Left + 20, lista.Top + riga * 50 + 10);
    EXPECT_EQ(liste(s).Sel, riga);
    statoShell().NomeLavoro.set("imported 2");
    codice(181);
    EXPECT_FALSE(s.DxfMan->Pagina().Aperta());
    {
        // The job is made at once, from the drawing chosen.
        auto w = app.Lavoro.Leggi();
        ASSERT_TRUE(w);
        EXPECT_EQ(w->Nome, "IMPORTED 2");
        EXPECT_EQ(w->FileDXFImportato, "REMOTE.DXF");
    }
    EXPECT_EQ(app.ViewPorta->FormVirtual.load(), kPaginaMappa);

    codice(120);
    EXPECT_EQ(app.ViewPorta->FormVirtual.load(), kPaginaDxfManager);
    codice(180);
    EXPECT_EQ(app.ViewPorta->FormVirtual.load(), kPaginaMappa);
    EXPECT_FALSE(s.DxfMan->Pagina().Aperta());
}

TEST(DxfManProgramma, AHeldTouchKeepsScrolling)
{
    test::ServiziInProva prova("dxfman_hold", 2, "", attrezzo());
    ServiziProgramma& s = prova.S;
    TApp& app = *prova.App;
    ASSERT_TRUE(s.DxfMan && app.ViewPorta);
    app.ViewPorta->ImpostaDimensioniClient(1024, 768); // as the window sizes it
    for (int i = 0; i < 14; ++i)
        scriviFile(app.Programma.DirDXF / ("F" + std::to_string(i) + ".DXF"), "x");
    s.Inoltro.Esegui(InsiemeBottoni::Buttons, 120, CicloCalcoli{});
    TRect prev, next, lista;
    auto primo = [&s] {
        int f = -1;
        s.DxfMan->Pagina().Con([&f](CDxfManArea& a) { f = a.FirstDxf1; });
        return f;
    };
    s.DxfMan->Pagina().Con([&](CDxfManArea& a) {
        prev = a.AreaDxf1Prev;
        next = a.AreaDxf1Next;
        lista = a.AreaDxf1Lst;
    });
    // Rows shown; the list goes down to one empty row below the last.
    const int ultimo = 14 - lista.Height() / 50 + 1;
    ASSERT_GT(lista.Height() / 50, 4) << "a page of at least five rows";
    prova.Hooks.InterceptDxfMan(next.Left + 10, next.Top + 10);
    EXPECT_EQ(primo(), 1);
    // The computation thread's repeats while the touch is held: one row
    // each, up to the last.
    for (int i = 0; i < 12; ++i)
        InterceptToccoProgramma(s, kPaginaDxfManager, 10);
    EXPECT_EQ(primo(), ultimo);
    prova.Hooks.InterceptDxfMan(prev.Left + 10, prev.Top + 10);
    InterceptToccoProgramma(s, kPaginaDxfManager, 1);
    EXPECT_EQ(primo(), ultimo - 2);
    // Another page's repeat leaves the list alone.
    InterceptToccoProgramma(s, kPaginaSettaggi, 1);
    EXPECT_EQ(primo(), ultimo - 2);
}

} // namespace
} // namespace velkor
