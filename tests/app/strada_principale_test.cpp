// labels: jobs e2e
//
// The main road, end to end: the edition A program in a fresh program
// folder, with automatic start on and its main receiver on a
// pseudo-terminal. The test plays an RTK receiver (GGA, GST and RMC, fix
// quality 4) along a scripted drive: from the south up to point A, 200 m
// north to point B, a U-turn, then three passes 6 m apart, the middle one
// driven 0.3 m off its line. Points A and B and the view are asked with the
// command codes an operator's touches give (through the program's test
// command file). Then it checks:
//  - the job started by itself when the start page was left;
//  - the distance the light bar showed on the off-line pass was 0.3 m
//    (within 2 cm), and about 0 on the passes driven on their line;
//  - on SIGTERM the program closes in order with exit code 0;
//  - the job file exists and reads back with points A and B, the reference
//    line and the passes, and recorded coverage on each driven pass;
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
#include "app/support/turno_programmi.h"
#include "tools/tool_file.h"

extern char** environ;

namespace velkor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr double kE0 = 500000.0;  // the AB line: the central meridian of zone 32
constexpr double kN0 = 5000000.0; // point A
constexpr double kNFine = kN0 + 205.0;
constexpr double kNRitorno = kN0 + 80.0;
constexpr double kVelocita = 5.0;  // m/s
constexpr double kPasso = 0.5;     // m per fix at 10 Hz
constexpr double kFuoriLinea = 0.3;
constexpr int kFixAlSecondo = 25;  // lines a second of wall time (2.5 x)

class TempDir {
public:
    explicit TempDir(const std::string& nome)
    {
        static std::atomic<int> n{0};
        path_ = fs::temp_directory_path() /
                ("velkor_strada_" + nome + "_" + std::to_string(::getpid()) + "_" + std::to_string(n.fetch_add(1)));
        fs::remove_all(path_);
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

pid_t avvia(const fs::path& programma, const std::map<std::string, std::string>& extra)
{
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string v(*e);
        if (extra.count(v.substr(0, v.find('='))) == 0)
            env.push_back(v);
    }
    for (const auto& [k, v] : extra)
        env.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (std::string& s : env)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string nome = programma.string();
    char* argv[] = {nome.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, nome.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
        return -1;
    return pid;
}

std::optional<int> attendiFine(pid_t pid, std::chrono::milliseconds limite)
{
    const auto fine = std::chrono::steady_clock::now() + limite;
    for (;;) {
        int stato = 0;
        if (::waitpid(pid, &stato, WNOHANG) == pid)
            return WIFEXITED(stato) ? WEXITSTATUS(stato) : 128 + WTERMSIG(stato);
        if (std::chrono::steady_clock::now() >= fine)
            return std::nullopt;
        std::this_thread::sleep_for(20ms);
    }
}

bool inEsecuzione(pid_t pid)
{
    int stato = 0;
    return ::waitpid(pid, &stato, WNOHANG) == 0;
}

// Kills the program when the test leaves early.
struct Processo {
    pid_t pid = -1;
    ~Processo()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            int stato = 0;
            ::waitpid(pid, &stato, 0);
        }
    }
};

std::string conChecksum(const std::string& corpo)
{
    unsigned char x = 0;
    for (std::size_t i = 1; i < corpo.size(); ++i)
        x ^= static_cast<unsigned char>(corpo[i]);
    char buf[8];
    std::snprintf(buf, sizeof buf, "*%02X\r\n", x);
    return corpo + buf;
}

// Degrees as NMEA "ddmm.mmmmmmmm" / "dddmm.mmmmmmmm".
std::string gradiMinuti(double gradi, int cifreGradi)
{
    const double a = std::fabs(gradi);
    const int g = static_cast<int>(a);
    const double m = (a - g) * 60.0;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%0*d%011.8f", cifreGradi, g, m);
    return buf;
}

// The receiver played along the drive, one fix per call.
class Ricevitore {
public:
    explicit Ricevitore(const testpeers::PtyPair& pty) : pty_(pty) {}

    // One fix at plane (E, N) with the course in degrees from north.
    void fix(double E, double N, double corso, double velocita)
    {
        double quota = 100.0;
        double lat = 0.0;
        double lon = 0.0;
        const PlaneFrame zona{SistemaUTM, 32, Hemisphere::North};
        ASSERT_EQ(datum_.Piane2Geografiche(E, N, quota, zona, lat, lon), DatumStatus::Ok);
        lat *= 180.0 / std::numbers::pi;
        lon *= 180.0 / std::numbers::pi;
        const int decimi = decimi_++;
        const int s = decimi / 10;
        char ora[48];
        std::snprintf(ora, sizeof ora, "%02d%02d%02d.%02d", 10 + s / 3600, (s / 60) % 60, s % 60, (decimi % 10) * 10);
        const std::string la = gradiMinuti(lat, 2);
        const std::string lo = gradiMinuti(lon, 3);
        const std::string gga = conChecksum("$GPGGA," + std::string(ora) + "," + la + ",N," + lo +
                                            ",E,4,14,0.7,100.000,M,45.000,M,1.0,0001");
        char vel[64];
        std::snprintf(vel, sizeof vel, "%.3f,%.2f", velocita / 0.514444, std::fmod(corso + 360.0, 360.0));
        const std::string rmc =
            conChecksum("$GPRMC," + std::string(ora) + ",A," + la + ",N," + lo + ",E," + vel + ",171226,,,R");
        // The receiver's error estimate: an RTK fix is good to a centimetre.
        const std::string gst = conChecksum("$GPGST," + std::string(ora) + ",0.02,0.01,0.01,0.0,0.010,0.010,0.020");
        pty_.send(gga + gst + rmc);
        ultimoE_ = E;
        ultimoN_ = N;
        std::this_thread::sleep_for(std::chrono::microseconds(1000000 / kFixAlSecondo));
    }

    void fermo(double secondi)
    {
        for (int i = 0; i < static_cast<int>(secondi * 10); ++i)
            fix(ultimoE_, ultimoN_, ultimoCorso_, 0.0);
    }

    // Straight north (verso +1) or south (-1) along E from N1 to N2;
    // `evento` is called at every fix with the northing.
    void dritto(double E, double N1, double N2, const std::function<void(double)>& evento = {})
    {
        const double verso = N2 > N1 ? 1.0 : -1.0;
        ultimoCorso_ = verso > 0 ? 0.0 : 180.0;
        for (double n = N1; verso * (N2 - n) > -1e-9; n += verso * kPasso) {
            fix(E, n, ultimoCorso_, kVelocita);
            if (evento)
                evento(n);
        }
    }

    // Half a circle from (E1, N) to (E2, N): at the north end from heading
    // north to heading south (alto), at the south end the other way.
    void inversione(double E1, double E2, double N, bool alto)
    {
        const double r = (E2 - E1) / 2.0;
        const double ec = E1 + r;
        const int passi = std::max(4, static_cast<int>(std::numbers::pi * r / kPasso));
        for (int i = 1; i <= passi; ++i) {
            const double t = std::numbers::pi * i / passi; // 0 .. pi
            const double e = ec - r * std::cos(t);
            const double n = alto ? N + r * std::sin(t) : N - r * std::sin(t);
            // Clockwise seen from above at the north end: course 0 -> 180.
            ultimoCorso_ = alto ? t * 180.0 / std::numbers::pi : 180.0 - t * 180.0 / std::numbers::pi;
            fix(e, n, ultimoCorso_, kVelocita);
        }
    }

private:
    const testpeers::PtyPair& pty_;
    TClassDatum datum_;
    int decimi_ = 0;
    double ultimoE_ = kE0;
    double ultimoN_ = kN0 - 30.0;
    double ultimoCorso_ = 0.0;
};

struct RigaTraccia {
    double dist = 0.0;
    int fase = 0;
    int fila = 0;
    int agganciato = 0;
    double e = 0.0;
    double n = 0.0;
};

std::vector<RigaTraccia> leggiTraccia(const fs::path& f)
{
    std::vector<RigaTraccia> v;
    std::ifstream in(f);
    std::string riga;
    while (std::getline(in, riga)) {
        RigaTraccia r;
        int subFase = 0;
        if (std::sscanf(riga.c_str(), "DistBarLed=%lf Fase=%d SubFase=%d FilaCorr=%d Agganciato=%d E=%lf N=%lf",
                        &r.dist, &r.fase, &subFase, &r.fila, &r.agganciato, &r.e, &r.n) == 7)
            v.push_back(r);
    }
    return v;
}

std::optional<fs::path> fileLavoro(const fs::path& dir)
{
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.path().extension() == ".VKW")
            return e.path();
    return std::nullopt;
}

fs::path cartellaUscita(const TempDir& temp)
{
    const char* env = std::getenv("VELKOR_TEST_OUTPUT");
    if (env != nullptr && *env != '\0') {
        fs::create_directories(env);
        return env;
    }
    return temp.path();
}

TEST(StradaPrincipale, AReceiverOnASerialLineDrivesAStraightAbJob)
{
    const test::TurnoProgrammi turno; // no other test's program runs meanwhile
    int id = 0;
    FindProcess("VELKOR", id);
    if (id != 0)
        GTEST_SKIP() << "another Velkor program runs on this machine (pid " << id << ")";

    TempDir programma("prog");
    TempDir temp("out");
    const fs::path uscita = cartellaUscita(temp);
    for (const char* f : {"Velkor_A_trace.txt", "Velkor_A_map.png", "Velkor_A_close.txt"})
        fs::remove(uscita / f);
    testpeers::PtyPair pty;
    testpeers::ReceiverPeer ascolto(pty); // takes what the program sends the receiver

    // The settings: automatic start, the main receiver's port, a point at
    // every move of the machine, the zoom left where the operator puts it.
    {
        std::ofstream ini(programma.path() / "VELKOR.INI");
        ini << "[GENERAL]\r\nAutoStart=1\r\n"
            << "[SerialPorts]\r\nCOM1=" << pty.slavePath() << "\r\n"
            << "[PRECISION]\r\nSecRecord=0\r\n"
            << "[VIEW]\r\nZoomChange=0\r\n";
    }
    // The tool: a 6 m boom, the receiver on COM1 at 10 Hz, the antenna over
    // the work point.
    {
        TAttrezzo attrezzo;
        auto t = std::make_unique<TDatiAttrezzo>();
        t->Macchina = "Tractor";
        t->Attrezzatura = "Sprayer 6 m";
        t->LargMax = 6.0;
        t->LargSezStr = "";
        t->GPSPort_1 = "COM1";
        t->GPSBaudRate_1 = 115200;
        t->GPSFrequency = 10;
        std::vector<std::unique_ptr<TDatiAttrezzo>> tutti;
        tutti.push_back(std::move(t));
        attrezzo.Sostituisci(std::move(tutti), 0);
        ASSERT_TRUE(ToolFileSaveList(programma.path() / "DRV", attrezzo));
    }
    const fs::path comandi = temp.path() / "comandi.txt";
    std::ofstream(comandi).close();
    auto premi = [&](const std::string& riga) {
        std::ofstream f(comandi, std::ios::app);
        f << riga << "\n";
    };

    Processo prog;
    prog.pid = avvia(fs::path(VELKOR_APP_DIR) / "Velkor_A",
                     {{"QT_QPA_PLATFORM", "offscreen"},
                      {"VELKOR_DIRECTORY", programma.path().string()},
                      {"VELKOR_TEST_OUTPUT", uscita.string()},
                      {"VELKOR_TEST_COMMANDS", comandi.string()}});
    ASSERT_GT(prog.pid, 0);

    // Standing south of A until the job has started by itself.
    Ricevitore gps(pty);
    const fs::path dati = programma.path() / "Data";
    std::optional<fs::path> lavoro;
    for (int i = 0; i < 600 && !lavoro; ++i) {
        ASSERT_TRUE(inEsecuzione(prog.pid)) << "the program ended";
        gps.fix(kE0, kN0 - 30.0, 0.0, 0.0);
        lavoro = fileLavoro(dati);
    }
    ASSERT_TRUE(lavoro) << "no job was started when the start page was left";
    const std::string nome = lavoro->stem().string();
    EXPECT_EQ(nome.size(), 16u) << nome; // yyyy_mm_dd_hh_nn
    gps.fermo(1.0);

    // Up to A (point A), on to 200 m further north (point B).
    bool premutoA = false;
    gps.dritto(kE0, kN0 - 30.0, kNFine, [&](double n) {
        if (!premutoA && n >= kN0) {
            premi("Buttons 11");
            premutoA = true;
        }
    });
    premi("Buttons 12");
    // Standing at B until the program has taken it (the passes exist).
    bool puntoB = false;
    for (int i = 0; i < 60 && !puntoB; ++i) {
        gps.fermo(0.5);
        const auto t = leggiTraccia(uscita / "Velkor_A_trace.txt");
        puntoB = !t.empty() && t.back().fase == 2;
    }
    ASSERT_TRUE(puntoB) << "point B was not taken";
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

    // The orderly close.
    ASSERT_EQ(::kill(prog.pid, SIGTERM), 0);
    const auto codice = attendiFine(prog.pid, 60s);
    ASSERT_TRUE(codice) << "the program did not end after SIGTERM";
    prog.pid = -1;
    EXPECT_EQ(*codice, 0);
    const auto chiusura = platform::readFileBytes(uscita / "Velkor_A_close.txt");
    ASSERT_TRUE(chiusura);
    EXPECT_NE(chiusura->find("salva ListeAttrezzi\n"), std::string::npos);
    EXPECT_NE(chiusura->find("fermo Lavori\n"), std::string::npos);
    EXPECT_NE(chiusura->find("libera CanaliGNSS\n"), std::string::npos);
    EXPECT_NE(chiusura->find("CodiceUscita=0\n"), std::string::npos);

    // What the light bar showed, pass by pass, well inside each pass.
    const auto traccia = leggiTraccia(uscita / "Velkor_A_trace.txt");
    ASSERT_FALSE(traccia.empty());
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
            if (p.Fila == num && !p.LargAttStr.empty())
                ++coperti;
        EXPECT_GE(coperti, 20) << "pass " << num;
    }
    EXPECT_TRUE(fila(1)->Fatta == 1 && fila(2)->Fatta == 1) << "the passes left behind are done";
    EXPECT_GT(job.DistFatta.load(), 250.0);
    EXPECT_GT(job.AreaFatta.load(), 6.0 * 250.0 * 0.8);

    // The map frame: coverage shows as a green wash over a good part of it.
    const auto mappa = readPng(uscita / "Velkor_A_map.png");
    ASSERT_TRUE(mappa);
    long verdi = 0;
    for (int y = 0; y < mappa->height(); ++y) {
        const std::uint8_t* riga = mappa->bits() + static_cast<std::ptrdiff_t>(y) * mappa->stride();
        for (int x = 0; x < mappa->width(); ++x) {
            const int b = riga[4 * x], g = riga[4 * x + 1], r = riga[4 * x + 2];
            if (g > r + 30 && g > b + 30)
                ++verdi;
        }
    }
    EXPECT_GT(verdi, static_cast<long>(mappa->width()) * mappa->height() / 100)
        << "no coverage on the map frame " << (uscita / "Velkor_A_map.png");
}

} // namespace
} // namespace velkor
