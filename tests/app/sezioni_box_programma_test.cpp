// labels: sections network serial mend
//
// Section boxes on the real start-up, in process:
//  - a LAN box that stops answering: the operator sees the error the
//    program gives for a device whose data stopped, and the error log has
//    it once for the failure, not once per cycle;
//  - at exit a serial box with 100 sections, busy with its long messages,
//    gets its all-closed state before the stop counts as done, even though
//    its messages take longer than the common stop bound.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/servizi_programma.h"
#include "app/support/servizi_in_prova.h"
#include "core/attrezzo.h"
#include "core/stato_shell.h"
#include "core/view_porta.h"
#include "peers/http_peer.h"
#include "peers/pty_peer.h"
#include "tools/device_names.h"
#include "tools/protocollo_sezioni.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

template <class F>
bool attendi(F f, std::chrono::milliseconds limite = 15s)
{
    const auto fine = std::chrono::steady_clock::now() + limite;
    while (std::chrono::steady_clock::now() < fine) {
        if (f())
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return f();
}

// Lines holding `testo` in every file under `cartella`.
int righeCon(const fs::path& cartella, const std::string& testo)
{
    int n = 0;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(cartella, ec)) {
        if (!e.is_regular_file())
            continue;
        std::ifstream f(e.path(), std::ios::binary);
        for (std::string r; std::getline(f, r);)
            n += r.find(testo) != std::string::npos;
    }
    return n;
}

std::string nomeTipo(TipoSezioni t) { return NomiControlloriSezioni()[static_cast<std::size_t>(t)]; }

TEST(SezioniBoxProgramma, ALanBoxThatStopsAnsweringShowsTheErrorOnce)
{
    // The program writes its error log in debug mode (/DEBUGMODE).
    struct ModoDebug {
        bool prima = statoShell().Switch.DebugMode;
        ModoDebug() { statoShell().Switch.DebugMode = true; }
        ~ModoDebug() { statoShell().Switch.DebugMode = prima; }
    } debug;
    auto box = std::make_unique<testpeers::HttpPeer>();
    box->setPage("/status.xml", "<response><led0>0</led0></response>");
    box->answerUnknown(true);
    std::vector<std::unique_ptr<TDatiAttrezzo>> v;
    auto t = std::make_unique<TDatiAttrezzo>();
    t->DevAttrezzatura[0] = nomeTipo(TipoSezioni::SectionEth);
    t->LargMax = 3.0;
    t->LargSezStr = "1.00#1.00#1.00";
    t->Sections = 3;
    t->GestioneSezioniDev.Indir = "192.168.1.201";
    t->GestioneSezioniDev.MillisecSezAttesa = 50;
    t->GestioneSezioniDev.MillisecGenAttesa = 50;
    v.push_back(std::move(t));
    test::ServiziInProva prova("box_lan", 1,
                               "[LanBoards]\r\n192.168.1.201=" + box->address() +
                                   "\r\nConnectTimeoutMs=100\r\nTotalTimeoutMs=200\r\n",
                               std::move(v));
    TApp& app = *prova.App;
    ASSERT_TRUE(prova.S.GestioneSezioni && prova.S.GestioneSezioni->ThreadAttivo());
    ASSERT_TRUE(attendi([&] {
        const auto r = box->requests();
        return std::count(r.begin(), r.end(), "/status.xml") >= 3;
    }));
    const std::string atteso = "No " + nomeTipo(TipoSezioni::SectionEth) + " data detected on port 192.168.1.201";
    EXPECT_EQ(app.ViewPorta->Messaggi().Flash_Txt.find(atteso), std::string::npos) << "no error while it answers";
    const fs::path registro = prova.Cartella();
    EXPECT_EQ(righeCon(registro, atteso), 0);

    box.reset(); // the box is gone
    EXPECT_TRUE(attendi([&] { return app.ViewPorta->Messaggi().Flash_Txt == atteso; }))
        << app.ViewPorta->Messaggi().Flash_Txt;
    // Several cycles later the log still has it once.
    std::this_thread::sleep_for(600ms);
    EXPECT_EQ(righeCon(registro, atteso), 1);
}

TEST(SezioniBoxProgramma, AtExitAHundredSectionSerialBoxGetsItsAllClosedState)
{
    testpeers::PtyPair pty;
    testpeers::ReceiverPeer peer(pty);
    std::vector<std::unique_ptr<TDatiAttrezzo>> v;
    auto t = std::make_unique<TDatiAttrezzo>();
    t->DevAttrezzatura[0] = nomeTipo(TipoSezioni::Sprayer3);
    std::string sezioni = "0.10";
    for (int i = 1; i < 100; ++i)
        sezioni += "#0.10";
    t->LargSezStr = sezioni;
    t->LargMax = 10.0;
    t->Sections = 100;
    t->GestioneSezioniDev.Porta = "COM5";
    t->GestioneSezioniDev.BaudRate = 115200;
    t->GestioneSezioniDev.MillisecSezAttesa = 10;
    t->GestioneSezioniDev.MillisecGenAttesa = 100000;
    v.push_back(std::move(t));
    const std::string chiuso = "01cmd=" + std::string(100, 'A') + "AXX";
    {
        test::ServiziInProva prova("box_seriale", 1, "[SerialPorts]\r\nCOM5=" + pty.slavePath() + "\r\n",
                                   std::move(v));
        ASSERT_TRUE(prova.S.GestioneSezioni && prova.S.GestioneSezioni->ThreadAttivo());
        EXPECT_GE(prova.S.GestioneSezioni->SezioniTotali(), 100);
        // The box is busy with its whole state, step after step.
        ASSERT_TRUE(peer.waitFor(
            [](const auto& l) {
                return std::count_if(l.begin(), l.end(), [](const auto& r) { return r.text.starts_with("01cmd="); }) >= 2;
            },
            20s));
        // The exit (the destructor's VelkorTermina, which expects every
        // thread stopped within its bounds).
    }
    const auto righe = peer.lines();
    ASSERT_FALSE(righe.empty());
    auto ultimo = std::find_if(righe.rbegin(), righe.rend(), [](const auto& r) { return r.text.starts_with("01cmd="); });
    ASSERT_NE(ultimo, righe.rend());
    EXPECT_EQ(ultimo->text, chiuso);
}

TEST(SezioniBoxProgramma, TheClosingBoundCoversTheBoxsMessages)
{
    // 100 nozzles of a Sprayer 4 box, one tip per body, at 9600 baud: every
    // nozzle entry twice ("01a0" and CR LF), the general valve and
    // the two proportional entries; 10 ms after every byte plus its own
    // time on the wire.
    TDatiAttrezzo t;
    t.GestioneSezioniDev.BaudRate = 9600;
    TipiSezioni tipi;
    tipi.Imposta(TipoSezioni::Sprayer4, true);
    const double byteMs = 10.0 + 10'000.0 / 9600.0;
    // Nozzle 100 is body "100": one byte more.
    const double attesi = 2 * (99 * 6 + 7) + (9 + 2) + 2 * (12 + 2);
    const auto limite = TGestioneSezioniGen::TempoChiusura(t, tipi, 100, 1, 2000ms);
    // The longest message under way at the stop: a proportional entry (14
    // bytes) against a reply read's 210 ms (the read under way, 200 ms at
    // most once the stop is asked, and its 10 ms pause).
    EXPECT_NEAR(static_cast<double>(limite.count()), attesi * byteMs + 1000.0 + 210.0, 1.0);
    // A LAN box: one request time-out per message and one for a read under way.
    TipiSezioni lan;
    lan.Imposta(TipoSezioni::SectionEth, true);
    EXPECT_EQ(TGestioneSezioniGen::TempoChiusura(t, lan, 100, 1, 300ms).count(), 1000 + 300 + 300);
    // Never beyond the cap.
    t.GestioneSezioniDev.BaudRate = 1;
    EXPECT_EQ(TGestioneSezioniGen::TempoChiusura(t, tipi, 100, 1, 2000ms), TGestioneSezioniGen::kChiusuraMassima);
}

} // namespace
} // namespace velkor
