// Drawings on the data server against the pyftpdlib peer (127.0.0.1): the
// drawing groups' folders from the DXF server list, fetching the tracing
// files (a download broken off mid-way leaves every local drawing and
// piece in place), and a traced piece numbered after the pieces already on
// the server, never over them.
// labels: drawings network
#include "jobs/dxf_server.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/ini_file.h"
#include "core/lavoro.h"
#include "jobs/codec_punti.h"
#include "jobs/support/lavoro_prova.h"
#include "peers/ftp_peer.h"
#include "platform/text_encoding.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;
using prova::CartellaTemp;
using prova::LeggiFile;
using testpeers::FtpPeer;
using testpeers::FtpPeerOptions;

constexpr const char* kTerm = "TERM1";

void scrivi(const fs::path& p, std::string_view testo)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << testo;
}

TEST(DxfServer, GroupFoldersFromTheList)
{
    IniFile l;
    l.loadBytes("[A]\r\nM_1=x;MAST\r\nT_1=x;TERM1;P1,P2, ../x ,P3\r\nT_2=x;OTHER;P9\r\n"
                "[B]\r\nT_1=x;TERM2;P5\r\n[C]\r\nM_1=x;M2\r\nT_1=x;TERM2;P6\r\n");
    EXPECT_EQ(CartelleGruppiDXF(l, "/d/", kTerm, "P2"), std::vector<std::string>{"/d/MAST/P2/"});
    EXPECT_EQ(CartelleGruppiDXF(l, "/d/", kTerm, ""),
              (std::vector<std::string>{"/d/MAST/P1/", "/d/MAST/P2/", "/d/MAST/P3/"}));
    EXPECT_TRUE(CartelleGruppiDXF(l, "/d/", kTerm, "P7").empty());
    // Listed twice (a section without master does not count): no groups.
    EXPECT_EQ(CartelleGruppiDXF(l, "/d/", "TERM2", ""), std::vector<std::string>{"/d/M2/P6/"});
    IniFile due;
    due.loadBytes("[A]\r\nM_1=x;M\r\nT_1=x;TERM1;P1\r\n[B]\r\nM_1=x;N\r\nT_1=x;TERM1;P2\r\n");
    EXPECT_TRUE(CartelleGruppiDXF(due, "/d/", kTerm, "").empty());
    EXPECT_TRUE(CartelleGruppiDXF(l, "/d/", "", "").empty());
}

class DxfServerFtp : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!FtpPeer::available())
            GTEST_SKIP() << "pyftpdlib is not installed (scripts/packages.txt: python3-pyftpdlib)";
    }

    ContestoServer contesto(const FtpPeer& peer) const
    {
        ContestoServer c;
        c.Server.Account.host = "127.0.0.1";
        c.Server.Account.port = peer.port();
        c.Server.Account.user = peer.options().user;
        c.Server.Account.password = peer.options().password;
        c.Server.Account.connectTimeout = std::chrono::milliseconds(3000);
        c.Server.Account.stallTimeout = std::chrono::milliseconds(10000);
        c.Server.NomeDirServer = "/base/";
        c.IdTerminale = kTerm;
        c.Directory = dir_.path();
        c.DirDXF = dir_.path() / "DXF";
        fs::create_directories(c.DirDXF);
        scrivi(peer.root() / "base" / "OrValenziaList.INI", "[S]\r\nM_1=x;MAST\r\nT_1=x;TERM1;P1,P2\r\n");
        return c;
    }

    CartellaTemp dir_;
};

TEST_F(DxfServerFtp, FetchReplacesOnlyWhenEverythingArrived)
{
    FtpPeerOptions o;
    o.dropPrefix = "P2_9";
    FtpPeer peer(o);
    const ContestoServer c = contesto(peer);
    scrivi(peer.root() / "base/MAST/P1/P1_1_A_X.DXF", "new drawing");
    scrivi(peer.root() / "base/MAST/P1/P1_1_B_202401011.TRK", "piece");
    scrivi(peer.root() / "base/MAST/P1/notes.txt", "not a tracing file");
    scrivi(peer.root() / "base/MAST/P2/P2_1_C_Y.dxf", "roads");
    scrivi(peer.root() / "base/MAST/P2/P2_9_A_Z.DXF", std::string(200000, 'x'));
    scrivi(c.DirDXF / "P1_1_A_X.DXF", "old drawing");
    scrivi(c.DirDXF / "P1_1_B_202401012.TRK", "my piece waiting for its upload");
    scrivi(c.DirDXF / "OLD_1_A_X.DXF", "old");

    std::vector<std::string> cartelle;
    ASSERT_TRUE(OttieniPercorsoDXFCorretto(c, cartelle, "P2"));
    EXPECT_EQ(cartelle, std::vector<std::string>{"/base/MAST/P2/"});
    EXPECT_FALSE(fs::exists(c.DirDXF / "OrValenziaList.INI"));

    // A download broken off mid-way: every local file stays as it was.
    EXPECT_FALSE(ScaricaFileDXFDaServer(c, {"P1_1_B_202401012.TRK"}));
    EXPECT_EQ(LeggiFile(c.DirDXF / "P1_1_A_X.DXF"), "old drawing");
    EXPECT_TRUE(fs::exists(c.DirDXF / "OLD_1_A_X.DXF"));
    EXPECT_TRUE(fs::exists(c.DirDXF / "P1_1_B_202401012.TRK"));
    EXPECT_FALSE(fs::exists(c.DirDXF / "P1_1_B_202401011.TRK"));

    // Everything arrives: the server's files replace the local drawings,
    // the piece waiting for its upload stays.
    fs::remove(peer.root() / "base/MAST/P2/P2_9_A_Z.DXF");
    ASSERT_TRUE(ScaricaFileDXFDaServer(c, {"P1_1_B_202401012.TRK"}));
    EXPECT_EQ(LeggiFile(c.DirDXF / "P1_1_A_X.DXF"), "new drawing");
    EXPECT_EQ(LeggiFile(c.DirDXF / "P2_1_C_Y.dxf"), "roads");
    EXPECT_TRUE(fs::exists(c.DirDXF / "P1_1_B_202401011.TRK"));
    EXPECT_TRUE(fs::exists(c.DirDXF / "P1_1_B_202401012.TRK"));
    EXPECT_FALSE(fs::exists(c.DirDXF / "OLD_1_A_X.DXF"));
    EXPECT_FALSE(fs::exists(c.DirDXF / "notes.txt"));
}

TEST_F(DxfServerFtp, PieceTakesTheNextFreeNumber)
{
    FtpPeer peer;
    const ContestoServer c = contesto(peer);
    scrivi(peer.root() / "base/MAST/P1/P1_03_B_202403051.TRK", "one");
    scrivi(peer.root() / "base/MAST/P1/p1_03_b_202403052.trk", "two");

    TWork w;
    w.Descrizione = "trace";
    w.DXFNomeTracc = "P1_03_A_X|7";
    w.DXFVertexPolylineList = {"P1_03_A_X|A|1|2|0|5", "P1_03_A_X|A|3|4|0|7", "P1_03_A_X|A|5|6|0|7",
                               "OTHER_1_A_X|A|9|9|0|7"};
    TPunti a;
    a.Est = 10;
    a.Data = "20240305";
    a.Nota = "POINT_A";
    TPunti p;
    p.Est = 11;
    p.Nota = "P1_03_A_X";
    w.LPunti.push_back(a);
    w.LPunti.push_back(p);
    const auto pezzo = ComponiPezzoDXF(w, 32);
    ASSERT_TRUE(pezzo);
    EXPECT_EQ(w.LPunti[1].Nota.str(), "$P1_03_A_X") << "each traced point goes once";
    const EsitoPezzo e = VKSalvaPezzoDXFDaCaricare(c, *pezzo, {});
    ASSERT_TRUE(e.Caricato);
    EXPECT_EQ(e.Voce.substr(e.Voce.rfind(',') + 1), "P1_03_B_202403053");
    const std::string caricato =
        platform::decodeText(LeggiFile(peer.root() / "base/MAST/P1/P1_03_B_202403053.TRK")).utf8;
    EXPECT_EQ(LeggiFile(peer.root() / "base/MAST/P1/P1_03_B_202403051.TRK"), "one");
    EXPECT_NE(caricato.find("UTMZONE=32\r\n"), std::string::npos);
    EXPECT_NE(caricato.find("POLYLINE=P1_03_B_202403053|B|3|4|0|2\r\nPOLYLINE=P1_03_B_202403053|B|5|6|0|2\r\n"),
              std::string::npos)
        << caricato;
    TPunti atteso = p;
    atteso.Nota = "P1_03_B_202403053";
    EXPECT_NE(caricato.find("PT=" + Punto2Stringa(atteso)), std::string::npos);
    EXPECT_NE(caricato.find("PT=" + Punto2Stringa(a)), std::string::npos);
    EXPECT_TRUE(fs::exists(c.DirDXF / "P1_03_B_202403053.TRK"));

    // A failed upload of this job keeps its number; the retry never
    // replaces a piece on the server: a retry of a piece that is there
    // whole already (its reply was lost) counts as sent, nothing doubled.
    const EsitoPezzo f = VKSalvaPezzoDXFDaCaricare(c, *pezzo, {"x,y,P1_03_B_202403054"});
    EXPECT_EQ(f.Voce.substr(f.Voce.rfind(',') + 1), "P1_03_B_202403055");
    EXPECT_EQ(RiprovaPezziDXF(c, {e.Voce}), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(peer.root() / "base/MAST/P1/P1_03_B_202403054.TRK"));
    EXPECT_EQ(LeggiFile(peer.root() / "base/MAST/P1/P1_03_B_202403053.TRK"), LeggiFile(c.DirDXF / "P1_03_B_202403053.TRK"));
}

// A waiting piece whose name another terminal took meanwhile is not tried
// under that name forever: it goes under the next free number, its text
// naming itself anew, the other terminal's piece untouched.
TEST_F(DxfServerFtp, AWaitingPieceWhoseNameWasTakenGoesUnderTheNextFreeNumber)
{
    FtpPeer peer;
    const ContestoServer c = contesto(peer);
    const std::string mio = "P1_03_B_202403051";
    scrivi(c.DirDXF / (mio + ".TRK"), "[DRAW_DXF]\r\nPOLYLINE=" + mio + "|B|1|2|0|1\r\n");
    scrivi(peer.root() / "base/MAST/P1" / (mio + ".TRK"), "another terminal's piece");
    scrivi(peer.root() / "base/MAST/P1/P1_03_B_202403052.TRK", "and another");
    const std::string voce = (c.DirDXF / (mio + ".TRK")).string() + ",/base/MAST/P1/" + mio + ".TRK," + mio;

    EXPECT_EQ(RiprovaPezziDXF(c, {voce}), std::vector<std::string>{});
    EXPECT_EQ(LeggiFile(peer.root() / "base/MAST/P1" / (mio + ".TRK")), "another terminal's piece");
    EXPECT_EQ(LeggiFile(peer.root() / "base/MAST/P1/P1_03_B_202403052.TRK"), "and another");
    EXPECT_EQ(LeggiFile(peer.root() / "base/MAST/P1/P1_03_B_202403053.TRK"),
              "[DRAW_DXF]\r\nPOLYLINE=P1_03_B_202403053|B|1|2|0|1\r\n");
    EXPECT_FALSE(fs::exists(c.DirDXF / (mio + ".TRK")));
    EXPECT_TRUE(fs::exists(c.DirDXF / "P1_03_B_202403053.TRK"));
}

TEST(DxfServer, TheBaseOfAPieceNameIsTheNameWithoutItsNumber)
{
    const std::pair<const char*, const char*> casi[] = {
        {"P1_03_B_202403051", "P1_03_B_20240305"},  {"P1_03_B_2024030512", "P1_03_B_20240305"},
        {"P1_03_B_01", "P1_03_B_0"},                {"P1_03_B_012", "P1_03_B_0"},
        {"P1_03_B_20240305", ""},                   {"P1_03_A_X", ""},
        {"P1_03_B_", ""},                           {"P1_03_B_2024x", ""},
    };
    for (const auto& [nome, base] : casi)
        EXPECT_EQ(BasePezzoDXF(nome), base) << nome;
}

// A piece of the trace of drawing P1_03_A_X (polyline 7) with one traced
// point, dated 2024-03-05.
PezzoDXF pezzoTracciatoP1(double est)
{
    TWork w;
    w.DXFNomeTracc = "P1_03_A_X|7";
    w.DXFVertexPolylineList = {"P1_03_A_X|A|1|2|0|7", "P1_03_A_X|A|3|4|0|7"};
    TPunti p;
    p.Est = est;
    p.Data = "20240305";
    p.Nota = "P1_03_A_X";
    w.LPunti.push_back(p);
    return ComponiPezzoDXF(w, 32).value();
}

// A piece the server refused, still refused at the job's end, outlives the
// job: fetches keep it, a later piece does not take its name or write over
// it, and it goes once the server takes it.
TEST_F(DxfServerFtp, APieceNotSentWaitsThroughEveryFetchUntilItGoes)
{
    FtpPeerOptions o;
    o.readOnly = {"base/MAST/P1"};
    auto rifiuta = std::make_unique<FtpPeer>(o);
    ContestoServer c = contesto(*rifiuta);
    scrivi(rifiuta->root() / "base/MAST/P1/P1_03_A_X.DXF", "drawing");

    const EsitoPezzo e = VKSalvaPezzoDXFDaCaricare(c, pezzoTracciatoP1(11), {});
    ASSERT_FALSE(e.Caricato);
    ASSERT_EQ(e.Voce.substr(e.Voce.rfind(',') + 1), "P1_03_B_202403051");
    const fs::path primo = c.DirDXF / "P1_03_B_202403051.TRK";
    const std::string testoPrimo = LeggiFile(primo);
    ASSERT_NE(testoPrimo.find("P1_03_B_202403051"), std::string::npos);
    // The job's end: the retry fails too, and the job forgets the piece.
    EXPECT_EQ(RiprovaPezziDXF(c, {e.Voce}), std::vector<std::string>{e.Voce});

    // Fetches that know of no piece waiting (another job is open, or the
    // program started again) leave it in place.
    ASSERT_TRUE(ScaricaFileDXFDaServer(c, {}));
    EXPECT_EQ(LeggiFile(c.DirDXF / "P1_03_A_X.DXF"), "drawing");
    EXPECT_EQ(LeggiFile(primo), testoPrimo);

    // A later trace of the same day takes the next number.
    const EsitoPezzo f = VKSalvaPezzoDXFDaCaricare(c, pezzoTracciatoP1(12), {});
    EXPECT_FALSE(f.Caricato);
    EXPECT_EQ(f.Voce.substr(f.Voce.rfind(',') + 1), "P1_03_B_202403052");
    EXPECT_EQ(LeggiFile(primo), testoPrimo);
    ASSERT_TRUE(ScaricaFileDXFDaServer(c, {}));
    EXPECT_TRUE(fs::exists(c.DirDXF / "P1_03_B_202403052.TRK"));

    // The server takes pieces again: a retry with nothing of its own job
    // sends both, and from then on they are the server's like any other.
    rifiuta.reset();
    FtpPeer accetta;
    c = contesto(accetta);
    scrivi(accetta.root() / "base/MAST/P1/P1_03_A_X.DXF", "drawing");
    EXPECT_TRUE(RiprovaPezziDXF(c, {}).empty());
    EXPECT_EQ(LeggiFile(accetta.root() / "base/MAST/P1/P1_03_B_202403051.TRK"), testoPrimo);
    EXPECT_TRUE(fs::exists(accetta.root() / "base/MAST/P1/P1_03_B_202403052.TRK"));
    EXPECT_TRUE(RiprovaPezziDXF(c, {}).empty()) << "nothing is sent twice";
    scrivi(accetta.root() / "base/MAST/P1/P1_03_B_202403052.TRK", "changed on the server");
    ASSERT_TRUE(ScaricaFileDXFDaServer(c, {}));
    EXPECT_EQ(LeggiFile(c.DirDXF / "P1_03_B_202403052.TRK"), "changed on the server");
    EXPECT_EQ(LeggiFile(primo), testoPrimo);
}

} // namespace
} // namespace velkor
