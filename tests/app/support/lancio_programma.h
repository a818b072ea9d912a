// What the tests that start edition programs share: starting a program with
// the test's environment plus its own variables (its error output into a
// file when asked), waiting for its end with a bound, killing it when the
// test leaves early; a temporary program folder; an RTK receiver played on
// a pseudo-terminal along a scripted drive (GGA, GST and RMC, fix quality
// 4; receiver time 0.1 s a line, sent 2.5 times faster; on request with
// position noise and a wrong checksum every so many lines); the guidance
// trace the program writes in its test output folder; one edition program
// in a fresh program folder (ProgrammaInProva), which may be killed and
// started again on the same folder; what the kernel tells of a running
// program (resident memory, CPU time, threads, descriptors).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <numbers>
#include <optional>
#include <random>
#include <utility>
#include <string>
#include <thread>
#include <vector>

#include "core/attrezzo.h"
#include "display/image_files.h"
#include "peers/pty_peer.h"
#include "platform/file_system.h"
#include "positioning/datum.h"
#include "tools/tool_file.h"

extern char** environ;

namespace velkor::test {

namespace fs = std::filesystem;

inline constexpr double kVelocitaGuida = 5.0; // m/s
inline constexpr double kPassoGuida = 0.5;    // m per fix at 10 Hz
inline constexpr int kFixAlSecondo = 25;      // lines a second of wall time (2.5 x)

class TempDir {
public:
    explicit TempDir(const std::string& nome)
    {
        static std::atomic<int> n{0};
        path_ = fs::temp_directory_path() /
                ("velkor_" + nome + "_" + std::to_string(::getpid()) + "_" + std::to_string(n.fetch_add(1)));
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

// Starts `programma` with `extra` in its environment (and its error output
// into `errori` when given); its pid, or -1.
inline pid_t avvia(const fs::path& programma, const std::map<std::string, std::string>& extra,
                   const fs::path& errori = {})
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
    posix_spawn_file_actions_t azioni;
    posix_spawn_file_actions_init(&azioni);
    if (!errori.empty())
        posix_spawn_file_actions_addopen(&azioni, STDERR_FILENO, errori.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string nome = programma.string();
    char* argv[] = {nome.data(), nullptr};
    pid_t pid = -1;
    const int r = posix_spawn(&pid, nome.c_str(), &azioni, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&azioni);
    return r == 0 ? pid : -1;
}

// The exit code (128 + signal when a signal ended it); nullopt when the
// program still runs after `limite`.
inline std::optional<int> attendiFine(pid_t pid, std::chrono::milliseconds limite)
{
    const auto fine = std::chrono::steady_clock::now() + limite;
    for (;;) {
        int stato = 0;
        if (::waitpid(pid, &stato, WNOHANG) == pid)
            return WIFEXITED(stato) ? WEXITSTATUS(stato) : 128 + WTERMSIG(stato);
        if (std::chrono::steady_clock::now() >= fine)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

inline bool inEsecuzione(pid_t pid)
{
    int stato = 0;
    return ::waitpid(pid, &stato, WNOHANG) == 0;
}

// Kills the program when the test leaves early.
struct Processo {
    pid_t pid = -1;
    Processo() = default;
    explicit Processo(pid_t p) : pid(p) {}
    Processo(const Processo&) = delete;
    Processo& operator=(const Processo&) = delete;
    ~Processo()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            int stato = 0;
            ::waitpid(pid, &stato, 0);
        }
    }
};

inline std::string conChecksum(const std::string& corpo)
{
    unsigned char x = 0;
    for (std::size_t i = 1; i < corpo.size(); ++i)
        x ^= static_cast<unsigned char>(corpo[i]);
    char buf[8];
    std::snprintf(buf, sizeof buf, "*%02X\r\n", x);
    return corpo + buf;
}

// Degrees as NMEA "ddmm.mmmmmmmm" / "dddmm.mmmmmmmm".
inline std::string gradiMinuti(double gradi, int cifreGradi)
{
    // Rounded to the printed 1e-8 minute first, so a value just under a
    // whole degree carries into the degrees instead of printing 60 minutes.
    const double minuti = std::round(std::fabs(gradi) * 60.0 * 1e8) / 1e8;
    int g = static_cast<int>(minuti / 60.0);
    double m = minuti - g * 60.0;
    if (m >= 60.0 - 0.5e-8) {
        ++g;
        m -= 60.0;
    }
    m = std::max(0.0, m);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%0*d%011.8f", cifreGradi, g, m);
    return buf;
}

// The receiver played along the drive, one fix per call (plane metres of
// UTM zone 32 north).
class Ricevitore {
public:
    Ricevitore(const testpeers::PtyPair& pty, double E, double N) : pty_(pty), ultimoE_(E), ultimoN_(N) {}

    // From now on every fix is off by a normal error of `sigma` metres
    // east and north (a fixed seed: the same drive every run), and one line
    // in every `ogniRighe` (0: none) goes out with a wrong checksum.
    void Disturbi(double sigma, int ogniRighe)
    {
        sigma_ = sigma;
        ogniRighe_ = ogniRighe;
    }
    // Lines sent, and of those with a wrong checksum.
    long Righe() const { return righe_; }
    long RigheGuaste() const { return guaste_; }

    // One fix at plane (E, N) with the course in degrees from north.
    void fix(double E, double N, double corso, double velocita)
    {
        ultimoE_ = E;
        ultimoN_ = N;
        if (sigma_ > 0.0) {
            E += rumore_(caso_) * sigma_;
            N += rumore_(caso_) * sigma_;
        }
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
        pty_.send(riga(gga) + riga(gst) + riga(rmc));
        std::this_thread::sleep_for(std::chrono::microseconds(1000000 / kFixAlSecondo));
    }

    // `secondi` of silence (of wall time, and as much receiver time), the
    // machine standing.
    void silenzio(double secondi)
    {
        decimi_ += static_cast<int>(secondi * 10);
        std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long>(secondi * 1000000)));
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
        for (double n = N1; verso * (N2 - n) > -1e-9; n += verso * kPassoGuida) {
            fix(E, n, ultimoCorso_, kVelocitaGuida);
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
        const int passi = std::max(4, static_cast<int>(std::numbers::pi * r / kPassoGuida));
        for (int i = 1; i <= passi; ++i) {
            const double t = std::numbers::pi * i / passi; // 0 .. pi
            const double e = ec - r * std::cos(t);
            const double n = alto ? N + r * std::sin(t) : N - r * std::sin(t);
            // Clockwise seen from above at the north end: course 0 -> 180.
            ultimoCorso_ = alto ? t * 180.0 / std::numbers::pi : 180.0 - t * 180.0 / std::numbers::pi;
            fix(e, n, ultimoCorso_, kVelocitaGuida);
        }
    }

    // Along an arc around (EC, NC) of radius R from angle a1 to a2 (radians,
    // counter-clockwise from east), about one fix every half metre;
    // `evento` gets the angle at every fix.
    void arco(double EC, double NC, double R, double a1, double a2, const std::function<void(double)>& evento = {})
    {
        const int passi = std::max(4, static_cast<int>(std::fabs(a2 - a1) * R / kPassoGuida));
        const double verso = a2 > a1 ? 1.0 : -1.0;
        for (int i = 0; i <= passi; ++i) {
            const double a = a1 + (a2 - a1) * i / passi;
            // The tangent in the sense of travel, as a course from north.
            const double tangente = a + verso * std::numbers::pi / 2.0;
            ultimoCorso_ = 90.0 - tangente * 180.0 / std::numbers::pi;
            fix(EC + R * std::cos(a), NC + R * std::sin(a), ultimoCorso_, kVelocitaGuida);
            if (evento)
                evento(a);
        }
    }

private:
    // The line as sent: every `ogniRighe_`-th with its checksum's last
    // digit changed.
    std::string riga(std::string s)
    {
        ++righe_;
        if (ogniRighe_ > 0 && righe_ % ogniRighe_ == 0) {
            char& c = s[s.size() - 3];
            c = c == '0' ? '1' : '0';
            ++guaste_;
        }
        return s;
    }

    const testpeers::PtyPair& pty_;
    TClassDatum datum_;
    std::mt19937 caso_{20261217u};
    std::normal_distribution<double> rumore_{0.0, 1.0};
    double sigma_ = 0.0;
    int ogniRighe_ = 0;
    long righe_ = 0;
    long guaste_ = 0;
    int decimi_ = 0;
    double ultimoE_ = 0.0;
    double ultimoN_ = 0.0;
    double ultimoCorso_ = 0.0;
};

// One line of the program's guidance trace.
struct RigaTraccia {
    double dist = 0.0;
    int fase = 0;
    int fila = 0;
    int agganciato = 0;
    double e = 0.0;
    double n = 0.0;
    long punti = 0;    // points of the job's track
    std::string barra; // code|title|captions of the question bar; empty when hidden
};

inline std::optional<RigaTraccia> leggiRigaTraccia(const std::string& riga)
{
    RigaTraccia r;
    int subFase = 0;
    if (std::sscanf(riga.c_str(), "DistBarLed=%lf Fase=%d SubFase=%d FilaCorr=%d Agganciato=%d E=%lf N=%lf Punti=%ld",
                    &r.dist, &r.fase, &subFase, &r.fila, &r.agganciato, &r.e, &r.n, &r.punti) < 7)
        return std::nullopt;
    if (const auto b = riga.find(" Barra="); b != std::string::npos)
        r.barra = riga.substr(b + 7);
    return r;
}

inline std::vector<RigaTraccia> leggiTraccia(const fs::path& f)
{
    std::vector<RigaTraccia> v;
    std::ifstream in(f);
    std::string riga;
    while (std::getline(in, riga))
        if (auto r = leggiRigaTraccia(riga))
            v.push_back(*r);
    return v;
}

// The last whole line of the trace (read from its end, however long it
// grew), and the trace's length in bytes.
inline std::pair<std::optional<RigaTraccia>, std::uintmax_t> ultimaRigaTraccia(const fs::path& f)
{
    std::ifstream in(f, std::ios::binary);
    if (!in)
        return {std::nullopt, 0};
    in.seekg(0, std::ios::end);
    const auto lunghezza = static_cast<std::uintmax_t>(in.tellg());
    const auto da = lunghezza > 4096 ? lunghezza - 4096 : 0;
    in.seekg(static_cast<std::streamoff>(da));
    std::string coda((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto fine = coda.rfind('\n');
    if (fine == std::string::npos)
        return {std::nullopt, lunghezza};
    const auto inizio = coda.rfind('\n', fine == 0 ? 0 : fine - 1);
    const std::size_t primo = inizio == std::string::npos || inizio == fine ? 0 : inizio + 1;
    return {leggiRigaTraccia(coda.substr(primo, fine - primo)), lunghezza};
}

inline std::optional<fs::path> fileLavoro(const fs::path& dir)
{
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.path().extension() == ".VKW")
            return e.path();
    return std::nullopt;
}

inline fs::path cartellaUscita(const TempDir& temp)
{
    const char* env = std::getenv("VELKOR_TEST_OUTPUT");
    if (env != nullptr && *env != '\0') {
        fs::create_directories(env);
        return env;
    }
    return temp.path();
}

// Where the pixels are counted: the whole frame, or only the map's own
// area (left of the information column, between the light bar and the
// button bar), so the coloured buttons and cells do not count.
enum class Zona { Tutto, Mappa };

// Pixels of a saved frame for which `scelto`(r, g, b) holds; -1 when the
// picture cannot be read.
inline long ContaPixel(const fs::path& png, const std::function<bool(int r, int g, int b)>& scelto,
                       Zona zona = Zona::Tutto)
{
    const auto mappa = readPng(png);
    if (!mappa)
        return -1;
    const bool soloMappa = zona == Zona::Mappa;
    const int x1 = soloMappa ? mappa->width() * 3 / 4 : mappa->width();
    const int y0 = soloMappa ? mappa->height() / 10 : 0;
    const int y1 = soloMappa ? mappa->height() * 17 / 20 : mappa->height();
    long n = 0;
    for (int y = y0; y < y1; ++y) {
        const std::uint8_t* riga = mappa->bits() + static_cast<std::ptrdiff_t>(y) * mappa->stride();
        for (int x = 0; x < x1; ++x)
            if (scelto(riga[4 * x + 2], riga[4 * x + 1], riga[4 * x]))
                ++n;
    }
    return n;
}

// Pixels that are clearly green (the coverage in the default pass colour).
inline long PixelVerdi(const fs::path& png, Zona zona = Zona::Tutto)
{
    return ContaPixel(png, [](int r, int g, int b) { return g > r + 30 && g > b + 30; }, zona);
}

// Pixels that are clearly blue (the coverage with PassColor 7).
inline long PixelBlu(const fs::path& png, Zona zona = Zona::Tutto)
{
    return ContaPixel(png, [](int r, int g, int b) { return b > r + 30 && b > g + 30; }, zona);
}

// Pixels that are near black (the night background).
inline long PixelScuri(const fs::path& png)
{
    return ContaPixel(png, [](int r, int g, int b) { return r < 50 && g < 50 && b < 50; });
}

// The buttons a program registered, as its test command "BUTTONS <name>"
// lists them: the page shown, then (set, code, rectangle, state) lines.
struct BottoneRegistrato {
    std::string set;
    int code = 0;
    int l = 0, t = 0, r = 0, b = 0;
    int state = 0;
};
struct ElencoBottoni {
    int pagina = -1;
    std::vector<BottoneRegistrato> bottoni;

    const BottoneRegistrato* trova(const std::string& set, int code) const
    {
        for (const BottoneRegistrato& x : bottoni)
            if (x.set == set && x.code == code)
                return &x;
        return nullptr;
    }
};

inline std::optional<ElencoBottoni> leggiBottoni(const fs::path& f)
{
    std::ifstream in(f);
    std::string riga;
    if (!std::getline(in, riga))
        return std::nullopt;
    ElencoBottoni e;
    if (std::sscanf(riga.c_str(), "FormVirtual=%d", &e.pagina) != 1)
        return std::nullopt;
    while (std::getline(in, riga)) {
        BottoneRegistrato x;
        char set[32] = {};
        if (std::sscanf(riga.c_str(), "%31s %d %d %d %d %d %d", set, &x.code, &x.l, &x.t, &x.r, &x.b, &x.state) == 7) {
            x.set = set;
            e.bottoni.push_back(x);
        }
    }
    return e;
}

// One edition program under test in a fresh program folder: automatic
// start, the main receiver on `porta`, a point at every move of the
// machine, the zoom left where the operator puts it, and one tool (a 6 m
// implement, the receiver on COM1 at 10 Hz, the antenna over the work
// point); `iniExtra` is added to its VELKOR.INI, `generaleExtra` to its
// [GENERAL] section. Its outputs go to
// VELKOR_TEST_OUTPUT (or a temporary folder); Premi writes a line of the
// test command file the program reads.
class ProgrammaInProva {
public:
    ProgrammaInProva(std::string lettera, const std::string& porta, const std::string& attrezzatura,
                     const std::string& iniExtra = {}, const std::string& generaleExtra = {})
        : lettera_(std::move(lettera)), programma_("prog" + lettera_), temp_("out" + lettera_),
          uscita_(cartellaUscita(temp_)), comandi_(temp_.path() / "comandi.txt")
    {
        for (const char* f : {"_trace.txt", "_map.png", "_close.txt"})
            fs::remove(Uscita(f));
        {
            std::ofstream ini(programma_.path() / "VELKOR.INI");
            ini << "[GENERAL]\r\nAutoStart=1\r\n" << generaleExtra
                << "[SerialPorts]\r\nCOM1=" << porta << "\r\n"
                << "[PRECISION]\r\nSecRecord=0\r\n"
                << "[VIEW]\r\nZoomChange=0\r\n" << iniExtra;
        }
        TAttrezzo attrezzo;
        auto t = std::make_unique<TDatiAttrezzo>();
        t->Macchina = "Tractor";
        t->Attrezzatura = attrezzatura;
        t->LargMax = 6.0;
        t->LargSezStr = "";
        t->GPSPort_1 = "COM1";
        t->GPSBaudRate_1 = 115200;
        t->GPSFrequency = 10;
        std::vector<std::unique_ptr<TDatiAttrezzo>> tutti;
        tutti.push_back(std::move(t));
        attrezzo.Sostituisci(std::move(tutti), 0);
        pronto_ = ToolFileSaveList(programma_.path() / "DRV", attrezzo);
        std::ofstream(comandi_).close();
    }

    // The files are in place and the program started (again after Uccidi,
    // on the same folder).
    bool Avvia()
    {
        if (!pronto_)
            return false;
        prog_.pid = avvia(fs::path(VELKOR_APP_DIR) / ("Velkor_" + lettera_),
                          {{"QT_QPA_PLATFORM", "offscreen"},
                           {"VELKOR_DIRECTORY", programma_.path().string()},
                           {"VELKOR_TEST_OUTPUT", uscita_.string()},
                           {"VELKOR_TEST_COMMANDS", comandi_.string()}});
        return prog_.pid > 0;
    }
    void Premi(const std::string& riga) const
    {
        std::ofstream f(comandi_, std::ios::app);
        f << riga << "\n";
    }
    // The registered buttons now (listed by the program as <nome>.txt in the
    // output folder), standing at the last fix meanwhile; nullopt when the
    // list did not come.
    std::optional<ElencoBottoni> Bottoni(Ricevitore& gps, const std::string& nome)
    {
        const fs::path f = uscita_ / (nome + ".txt");
        fs::remove(f);
        Premi("BUTTONS " + nome);
        for (int i = 0; i < 100 && !fs::exists(f); ++i) {
            if (!Vivo())
                return std::nullopt;
            gps.fermo(0.1);
        }
        return leggiBottoni(f);
    }
    // A touch at the middle of a registered button, as the window passes it.
    void Tocca(const BottoneRegistrato& b) const
    {
        Premi("TOUCH " + std::to_string((b.l + b.r) / 2) + " " + std::to_string((b.t + b.b) / 2));
    }
    // Velkor_<letter><suffix> in the output folder.
    fs::path Uscita(const std::string& suffisso) const { return uscita_ / ("Velkor_" + lettera_ + suffisso); }
    std::vector<RigaTraccia> Traccia() const { return leggiTraccia(Uscita("_trace.txt")); }
    // Fixes at (E, N), standing, until the job the program started by
    // itself has its file; nullopt when it did not come or the program
    // ended.
    std::optional<fs::path> AttendiLavoro(Ricevitore& gps, double E, double N)
    {
        for (int i = 0; i < 600; ++i) {
            if (!inEsecuzione(prog_.pid))
                return std::nullopt;
            gps.fix(E, N, 0.0, 0.0);
            if (auto f = fileLavoro(programma_.path() / "Data"))
                return f;
        }
        return std::nullopt;
    }
    // Stands still until the trace shows the job in `fase`.
    bool AttendiFase(Ricevitore& gps, int fase)
    {
        for (int i = 0; i < 60 && Vivo(); ++i) {
            gps.fermo(0.5);
            const auto t = Traccia();
            if (!t.empty() && t.back().fase == fase)
                return true;
        }
        return false;
    }
    // SIGKILL, and the end collected.
    void Uccidi()
    {
        if (prog_.pid <= 0)
            return;
        ::kill(prog_.pid, SIGKILL);
        int stato = 0;
        ::waitpid(prog_.pid, &stato, 0);
        prog_.pid = -1;
    }
    pid_t Pid() const { return prog_.pid; }
    // Whether the program still runs; when it has ended by itself, says how
    // (a sanitizer stops it with its own exit code) and the waits give up.
    bool Vivo()
    {
        if (prog_.pid <= 0)
            return false;
        int stato = 0;
        if (::waitpid(prog_.pid, &stato, WNOHANG) == 0)
            return true;
        if (WIFEXITED(stato))
            std::fprintf(stderr, "the program ended by itself with code %d\n", WEXITSTATUS(stato));
        else if (WIFSIGNALED(stato))
            std::fprintf(stderr, "the program was ended by signal %d\n", WTERMSIG(stato));
        prog_.pid = -1;
        return false;
    }
    // The program folder; its jobs are in Data.
    const fs::path& Cartella() const { return programma_.path(); }
    // SIGTERM, then the exit code (nullopt when it did not end in 60 s).
    std::optional<int> Chiudi()
    {
        if (::kill(prog_.pid, SIGTERM) != 0)
            return std::nullopt;
        const auto codice = attendiFine(prog_.pid, std::chrono::seconds(60));
        if (codice)
            prog_.pid = -1;
        return codice;
    }

private:
    std::string lettera_;
    TempDir programma_;
    TempDir temp_;
    fs::path uscita_;
    fs::path comandi_;
    Processo prog_;
    bool pronto_ = false;
};

// What the kernel tells of a running program.
struct RisorseProcesso {
    long rssKb = 0;       // resident memory
    int threads = 0;
    int descrittori = 0;  // open file descriptors
    double cpuSecondi = 0; // user + system time so far
};

inline std::optional<RisorseProcesso> Risorse(pid_t pid)
{
    const fs::path dir = fs::path("/proc") / std::to_string(pid);
    RisorseProcesso r;
    std::ifstream status(dir / "status");
    std::string riga;
    bool letto = false;
    while (std::getline(status, riga)) {
        if (std::sscanf(riga.c_str(), "VmRSS: %ld", &r.rssKb) == 1)
            letto = true;
        std::sscanf(riga.c_str(), "Threads: %d", &r.threads);
    }
    // utime and stime are the 14th and 15th fields; the 2nd, the name in
    // brackets, may hold spaces.
    std::ifstream stat(dir / "stat");
    std::string testo((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto chiusa = testo.rfind(')');
    unsigned long long utime = 0;
    unsigned long long stime = 0;
    if (chiusa == std::string::npos ||
        std::sscanf(testo.c_str() + chiusa + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime,
                    &stime) != 2)
        return std::nullopt;
    r.cpuSecondi = static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    std::error_code ec;
    for (auto it = fs::directory_iterator(dir / "fd", ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        ++r.descrittori;
    if (!letto || r.threads == 0 || ec)
        return std::nullopt;
    return r;
}

// SIGTERM, then the orderly close: exit code 0, and the close record says
// so. Use with ASSERT_NO_FATAL_FAILURE.
inline void ChiudiInOrdine(ProgrammaInProva& prog)
{
    const auto codice = prog.Chiudi();
    ASSERT_TRUE(codice) << "the program did not end after SIGTERM";
    EXPECT_EQ(*codice, 0);
    const auto chiusura = platform::readFileBytes(prog.Uscita("_close.txt"));
    ASSERT_TRUE(chiusura);
    EXPECT_NE(chiusura->find("CodiceUscita=0\n"), std::string::npos);
}

// The trace shows the question bar "code|title|captions" at least once.
inline bool BarraMostrata(const std::vector<RigaTraccia>& traccia, const std::string& barra)
{
    return std::any_of(traccia.begin(), traccia.end(), [&](const RigaTraccia& r) { return r.barra == barra; });
}

} // namespace velkor::test
