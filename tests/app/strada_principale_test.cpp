// labels: jobs e2e wiring tsan
//
// The main road, end to end: the edition A program in a fresh program
// folder, with automatic start on and its main receiver on a
// pseudo-terminal. The test plays an RTK receiver (GGA, GST and RMC, fix
// quality 4) along a scripted drive: from the south up to point A, 200 m
// north to point B, a U-turn, then three passes 6 m apart, the middle one
// driven 0.3 m off its line. Points A and B are touched on the question
// bar, the GNSS information page is opened by touching its information cell
// and closed by touching its bar button, each at the rectangle the program
// registered for that code (listed through the program's test command
// file); the whole-job view is asked with its command code. Then it checks:
//  - the job started by itself when the start page was left;
//  - the main bar of an open job and the information column register their
//    codes, and the GNSS page shows only its own bar cell;
//  - the distance the light bar showed on the off-line pass was 0.3 m
//    (within 2 cm), and about 0 on the passes driven on their line;
//  - on SIGTERM the program closes in order with exit code 0;
//  - the job file exists and reads back with points A and B, the reference
//    line and the passes, and recorded coverage on each driven pass, as
//    wide as the 6 m tool (the strips -3..3 m, the area within 1 % of the
//    tool's width times the distance worked);
//  - a frame of the map (Velkor_A_map.png in VELKOR_TEST_OUTPUT, or in a
//    temporary folder) shows the coverage.
//
// The receiver's times advance 0.1 s a line, the lines go out 2.5 times
// faster than that, so the drive of about two minutes takes under one.

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/attrezzo.h"
#include "core/avvio.h"
#include "core/lavoro.h"
#include "display/image_files.h"
#include "jobs/file_lavoro.h"
#include "peers/pty_peer.h"
#include "platform/file_system.h"
#include "positioning/datum.h"
#include "app/support/lancio_programma.h"
#include "app/support/turno_programmi.h"
#include "tools/tool_file.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace test;

constexpr double kE0 = 500000.0;  // the AB line: the central meridian of zone 32
constexpr double kN0 = 5000000.0; // point A
constexpr double kNFine = kN0 + 205.0;
constexpr double kNRitorno = kN0 + 80.0;
constexpr double kFuoriLinea = 0.3;

TEST(StradaPrincipale, AReceiverOnASerialLineDrivesAStraightAbJob)
{
    const test::TurnoProgrammi turno; // no other test's program runs meanwhile
    int id = 0;
    FindProcess("VELKOR", id);
    if (id != 0)
        GTEST_SKIP() << "another Velkor program runs on this machine (pid " << id << ")";

    testpeers::PtyPair pty;
    testpeers::ReceiverPeer ascolto(pty); // takes what the program sends the receiver
    ProgrammaInProva prog("A", pty.slavePath(), "Sprayer 6 m");
    ASSERT_TRUE(prog.Avvia());
    auto premi = [&prog](const std::string& riga) { prog.Premi(riga); };

    // Standing south of A until the job has started by itself.
    Ricevitore gps(pty, kE0, kN0 - 30.0);
    const std::optional<fs::path> lavoro = prog.AttendiLavoro(gps, kE0, kN0 - 30.0);
    ASSERT_TRUE(lavoro) << "no job was started when the start page was left";
    const std::string nome = lavoro->stem().string();
    EXPECT_EQ(nome.size(), 16u) << nome; // yyyy_mm_dd_hh_nn
    gps.fermo(1.0);

    // The cells of the open job, waiting for A: the main bar, the question
    // bar, the information column.
    const auto prima = prog.Bottoni(gps, "Velkor_A_buttons_job");
    ASSERT_TRUE(prima) << "the program did not list its buttons";
    EXPECT_EQ(prima->pagina, 0);
    const struct {
        const char* set;
        int code;
        int state;
    } attese[] = {{"Buttons", 100, 2}, {"Buttons", 102, 2}, {"Buttons", 101, 2}, {"Buttons", 204, 1},
                  {"Buttons", 202, 1}, {"Buttons", 201, 2}, {"Buttons", 203, 2}, {"Buttons", 103, 2},
                  {"GraphButton", 11, 3}, {"GraphButton", 12, 1}, {"BtnsInfo", 3101, 2}, {"BtnsInfo", 3102, 2}};
    for (const auto& a : attese) {
        const BottoneRegistrato* b = prima->trova(a.set, a.code);
        ASSERT_NE(b, nullptr) << a.set << " " << a.code << " is not registered";
        EXPECT_EQ(b->state, a.state) << a.set << " " << a.code;
        EXPECT_GT(b->r, b->l);
        EXPECT_GT(b->b, b->t);
    }
    const BottoneRegistrato puntoA = *prima->trova("GraphButton", 11);
    const BottoneRegistrato puntoB = *prima->trova("GraphButton", 12);
    const BottoneRegistrato cellaGps = *prima->trova("BtnsInfo", 3101);

    // Up to A (point A), on to 200 m further north (point B).
    bool premutoA = false;
    gps.dritto(kE0, kN0 - 30.0, kNFine, [&](double n) {
        if (!premutoA && n >= kN0) {
            prog.Tocca(puntoA);
            premutoA = true;
        }
    });
    prog.Tocca(puntoB);
    // Standing at B until the program has taken it (the passes exist).
    ASSERT_TRUE(prog.AttendiFase(gps, 2)) << "point B was not taken";
    // Pass 1 south on its line, pass 2 north 0.3 m east of its line, pass 3
    // south on its line.
    gps.inversione(kE0, kE0 + 6.0, kNFine, true);
    gps.dritto(kE0 + 6.0, kNFine, kNRitorno);
    gps.inversione(kE0 + 6.0, kE0 + 12.0 + kFuoriLinea, kNRitorno, false);
    gps.dritto(kE0 + 12.0 + kFuoriLinea, kNRitorno, kNFine);
    gps.inversione(kE0 + 12.0 + kFuoriLinea, kE0 + 18.0, kNFine, true);
    bool zoom = false;
    gps.dritto(kE0 + 18.0, kNFine, kNRitorno, [&](double n) {
        if (!zoom && n < kNFine - 60.0) {
            premi("BtnsGraf 1103"); // the whole job in view
            zoom = true;
        }
    });
    gps.fermo(2.0);
    premi("PNG Velkor_A_map");
    gps.fermo(1.0);

    // The GNSS information page by its cell, and back by its bar button
    // (once the page has drawn its bar).
    prog.Tocca(cellaGps);
    std::optional<ElencoBottoni> pagina;
    for (int i = 0; i < 20 && !(pagina && pagina->pagina == 2 && pagina->trova("Buttons", 150)); ++i)
        pagina = prog.Bottoni(gps, "Velkor_A_buttons_gnss");
    ASSERT_TRUE(pagina && pagina->pagina == 2) << "the GNSS page did not open";
    const BottoneRegistrato* chiudi = pagina->trova("Buttons", 150);
    ASSERT_NE(chiudi, nullptr);
    EXPECT_EQ(chiudi->state, 2);
    for (const BottoneRegistrato& b : pagina->bottoni) {
        if (b.set == "Buttons" && b.code != 150) {
            EXPECT_EQ(b.state, 0) << "cell " << b.code << " of the map is still touchable on the GNSS page";
        }
    }
    premi("PNG Velkor_A_gnss");
    gps.fermo(0.5);
    prog.Tocca(*chiudi);
    std::optional<ElencoBottoni> ritorno;
    for (int i = 0; i < 20 && !(ritorno && ritorno->pagina == 0); ++i)
        ritorno = prog.Bottoni(gps, "Velkor_A_buttons_back");
    ASSERT_TRUE(ritorno && ritorno->pagina == 0) << "the GNSS page did not close";
    gps.fermo(0.5);

    // The orderly close.
    const auto codice = prog.Chiudi();
    ASSERT_TRUE(codice) << "the program did not end after SIGTERM";
    EXPECT_EQ(*codice, 0);
    const auto chiusura = platform::readFileBytes(prog.Uscita("_close.txt"));
    ASSERT_TRUE(chiusura);
    EXPECT_NE(chiusura->find("salva ListeAttrezzi\n"), std::string::npos);
    EXPECT_NE(chiusura->find("fermo Lavori\n"), std::string::npos);
    EXPECT_NE(chiusura->find("libera CanaliGNSS\n"), std::string::npos);
    EXPECT_NE(chiusura->find("CodiceUscita=0\n"), std::string::npos);

    // What the light bar showed, pass by pass, well inside each pass.
    const auto traccia = prog.Traccia();
    ASSERT_FALSE(traccia.empty());
    // The question bar before A spoke the operator's language.
    EXPECT_TRUE(std::any_of(traccia.begin(), traccia.end(), [](const RigaTraccia& r) {
        return r.barra == "STRAIGHTAB_AB_START|Move to starting point A|Point A|Point B|IMG_FOLDER";
    })) << "the question bar's texts are missing";
    auto campioni = [&](int fila) {
        std::vector<double> v;
        for (const RigaTraccia& r : traccia)
            if (r.fila == fila && r.agganciato == 100 && r.n > kNRitorno + 25.0 && r.n < kNFine - 25.0)
                v.push_back(r.dist);
        return v;
    };
    const auto fuori = campioni(2);
    ASSERT_GE(fuori.size(), 10u) << "the off-line pass was not hooked";
    for (double d : fuori)
        EXPECT_NEAR(std::fabs(d), kFuoriLinea, 0.02);
    for (int fila : {1, 3}) {
        const auto sulla = campioni(fila);
        ASSERT_GE(sulla.size(), 10u) << "pass " << fila << " was not hooked";
        for (double d : sulla)
            EXPECT_NEAR(d, 0.0, 0.02) << "pass " << fila;
    }

    // The job file reads back with its points, lines and coverage.
    TWork job;
    ContestoLettura ctx;
    const EsitoLettura esito = VKCaricaLavoro(job, *lavoro, ctx);
    ASSERT_TRUE(esito.Aperto) << esito.Errore;
    EXPECT_TRUE(esito.FineTrovata);
    EXPECT_EQ(job.Nome, nome);
    EXPECT_EQ(job.Modalita, 1);
    EXPECT_EQ(job.Fase, 2);
    EXPECT_NEAR(job.ModPtA.Est, kE0, 0.05);
    EXPECT_NEAR(job.ModPtB.Est, kE0, 0.05);
    EXPECT_GT(job.ModPtA.Nord, kN0 - 1.0);
    EXPECT_GT(job.ModPtB.Nord - job.ModPtA.Nord, 150.0);
    auto fila = [&](int num) -> const TFile* {
        for (const TFile& f : job.LFile)
            if (f.Num == num)
                return &f;
        return nullptr;
    };
    ASSERT_NE(fila(-100000), nullptr);
    for (int num : {1, 2, 3}) {
        const TFile* f = fila(num);
        ASSERT_NE(f, nullptr) << "pass " << num;
        EXPECT_NEAR(f->PT1.Est, kE0 + 6.0 * num, 0.05) << "pass " << num;
        // Coverage: points of the pass with treated strips.
        int coperti = 0;
        for (const TPunti& p : job.LPunti)
            if (p.Fila == num && !p.LargAttStr.empty()) {
                ++coperti;
                EXPECT_EQ(p.LargAttStr, "-3.000;3.000") << "pass " << num;
            }
        EXPECT_GE(coperti, 20) << "pass " << num;
    }
    EXPECT_TRUE(fila(1)->Fatta == 1 && fila(2)->Fatta == 1) << "the passes left behind are done";
    EXPECT_GT(job.DistFatta.load(), 250.0);
    EXPECT_NEAR(job.AreaFatta.load(), 6.0 * job.DistFatta.load(), 0.01 * 6.0 * job.DistFatta.load());

    // The map frame: coverage shows as a green wash over a good part of it.
    const auto mappa = readPng(prog.Uscita("_map.png"));
    ASSERT_TRUE(mappa);
    EXPECT_GT(PixelVerdi(prog.Uscita("_map.png"), Zona::Mappa), static_cast<long>(mappa->width()) * mappa->height() / 100)
        << "no coverage on the map frame " << prog.Uscita("_map.png");
}

} // namespace
} // namespace velkor
