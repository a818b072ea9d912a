// labels: mapview e2e wiring
//
// The pass being driven as the operator sees it, on the real program: the
// shipped demo replays (a 6 m sprayer up and down straight passes, a track
// point every few metres) and frame after frame the map must show the
// ground covered on that pass, right up to the implement. Frames are taken
// about twice a second while the machine drives a straight pass; in each,
// the column a metre inside the implement's left end is followed from just
// behind the implement down to the bottom of the map (the tractor view
// shows some 7 m behind it) or to where the pass began: every pixel there
// is the coverage colour but for thin borders between strips. Then the program is closed in order and
// started again on the same folder (the job resumed at start) and the same
// holds.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "app/support/lancio_programma.h"
#include "app/support/turno_programmi.h"
#include "core/avvio.h"
#include "display/image_files.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace test;

constexpr double kE0 = 500000.0;   // the demo's AB line
constexpr double kN0 = 4983000.0;  // its point A
constexpr double kNFine = 4983150.0; // its point B

bool verde(int r, int g, int b) { return g > r + 30 && g > b + 30; }
bool bluPieno(int r, int g, int b) { return b > 180 && r < 80 && g < 80; }

// What one frame shows behind the implement.
struct Dietro {
    bool barra = false;  // the implement's bar was found
    int righe = 0;       // pixels followed
    int verdi = 0;       // of them in the coverage colour
    int buco = 0;        // longest run of other pixels
};

// The implement's bar is the one long pure-blue row of the map; the column
// followed is an eighth of its length inside its left end (clear of the
// machine, the centre line and the texts).
// `metri`: how far behind the implement the pass has been driven.
Dietro dietroAttrezzo(const Image32& m, double metri)
{
    Dietro d;
    const int x1 = m.width() * 3 / 4;
    const int y0 = m.height() / 10;
    const int y1 = m.height() * 17 / 20;
    auto px = [&m](int x, int y) {
        const std::uint8_t* p = m.bits() + static_cast<std::ptrdiff_t>(y) * m.stride() + 4 * x;
        return std::array<int, 3>{p[2], p[1], p[0]};
    };
    int rigaBarra = -1;
    int migliore = 0;
    int sx = 0, dx = 0;
    for (int y = y0; y < y1; ++y) {
        int n = 0, primo = -1, ultimo = -1;
        for (int x = 0; x < x1; ++x) {
            const auto c = px(x, y);
            if (bluPieno(c[0], c[1], c[2])) {
                ++n;
                if (primo < 0)
                    primo = x;
                ultimo = x;
            }
        }
        if (n > migliore) {
            migliore = n;
            rigaBarra = y;
            sx = primo;
            dx = ultimo;
        }
    }
    if (rigaBarra < 0 || migliore < 40)
        return d;
    d.barra = true;
    const int colonna = sx + (dx - sx) / 8;
    const double pixelMetro = (dx - sx) / 6.0;  // the bar is the 6 m boom
    const int fino = std::min(y1, rigaBarra + static_cast<int>(std::min(metri, 20.0) * pixelMetro));
    int corsa = 0;
    for (int y = rigaBarra + 4; y < fino; ++y) {
        const auto c = px(colonna, y);
        ++d.righe;
        if (verde(c[0], c[1], c[2])) {
            ++d.verdi;
            corsa = 0;
        } else {
            d.buco = std::max(d.buco, ++corsa);
        }
    }
    return d;
}

class Demo {
public:
    Demo(const fs::path& programma, const fs::path& uscita, const fs::path& comandi)
        : uscita_(uscita), comandi_(comandi)
    {
        std::ofstream(comandi_).close();
        fs::remove(uscita_ / "Velkor_A_trace.txt");
        pid_ = avvia(fs::path(VELKOR_APP_DIR) / "Velkor_A", {{"QT_QPA_PLATFORM", "offscreen"},
                                                            {"VELKOR_DIRECTORY", programma.string()},
                                                            {"VELKOR_TEST_OUTPUT", uscita_.string()},
                                                            {"VELKOR_TEST_COMMANDS", comandi_.string()}});
    }
    ~Demo()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            attendiFine(pid_, 10s);
        }
    }
    bool Vivo() const { return pid_ > 0 && inEsecuzione(pid_); }
    std::optional<RigaTraccia> Ultima() const { return ultimaRigaTraccia(uscita_ / "Velkor_A_trace.txt").first; }
    // The frame shown now, as a picture; nullopt when it did not come.
    std::optional<Image32> Frame(const std::string& nome)
    {
        const fs::path png = uscita_ / (nome + ".png");
        fs::remove(png);
        std::ofstream(comandi_, std::ios::app) << "PNG " << nome << "\n";
        for (int i = 0; i < 100 && Vivo(); ++i) {
            std::this_thread::sleep_for(20ms);
            if (fs::exists(png))
                if (auto m = readPng(png))
                    return m;
        }
        return std::nullopt;
    }
    // SIGTERM and the orderly end.
    std::optional<int> Chiudi()
    {
        ::kill(pid_, SIGTERM);
        const auto codice = attendiFine(pid_, 60s);
        if (codice)
            pid_ = -1;
        return codice;
    }

private:
    fs::path uscita_;
    fs::path comandi_;
    pid_t pid_ = -1;
};

// On a straight pass well past its start: along the first pass north or
// the second south, 10 m or more inside the field.
bool suPassataDritta(const RigaTraccia& r)
{
    if (r.agganciato != 100)
        return false;
    const bool prima = std::fabs(r.e - (kE0 + 6.0)) < 0.3 && r.n > kN0 + 10.0 && r.n < kNFine + 20.0;
    const bool seconda = std::fabs(r.e - (kE0 + 12.0)) < 0.3 && r.n < kNFine + 10.0 && r.n > kN0;
    return prima || seconda;
}

// Frames about twice a second until `voluti` were taken on a straight
// pass (at most `limite`); each must show the coverage behind the
// implement.
void controllaFrames(Demo& demo, const std::string& prefisso, int voluti, std::chrono::seconds limite)
{
    const auto fine = std::chrono::steady_clock::now() + limite;
    int presi = 0;
    // Where each pass was first seen hooked (by its easting): the stretch
    // behind the implement is checked back to there at most.
    std::map<long, double> inizio;
    for (int i = 0; presi < voluti && std::chrono::steady_clock::now() < fine; ++i) {
        ASSERT_TRUE(demo.Vivo()) << "the program ended during the replay";
        std::this_thread::sleep_for(400ms);
        const auto prima = demo.Ultima();
        const std::string nome = prefisso + std::to_string(i);
        const auto frame = demo.Frame(nome);
        const auto dopo = demo.Ultima();
        if (!frame || !prima || !dopo || !suPassataDritta(*prima) || !suPassataDritta(*dopo) ||
            std::fabs(prima->e - dopo->e) > 0.3)
            continue;
        const double partenza = inizio.emplace(std::lround(prima->e), prima->n).first->second;
        // Less a margin: the pass's coverage begins at its first recorded
        // point, which comes a moment after the trace shows the hook; on a
        // busy machine that moment is a second or more, metres at the
        // demo's 18 km/h. The stretch right behind the implement, which the
        // running strip paints, is checked whatever the margin.
        const double guidati = std::fabs(prima->n - partenza) - 8.0;
        if (guidati < 3.0)
            continue;
        // The implement's bar shows while the boom works: a frame without it
        // (the hook let go at a pass end) has nothing to cover.
        const Dietro d = dietroAttrezzo(*frame, guidati);
        if (!d.barra)
            continue;
        ++presi;
        ASSERT_GT(d.righe, 20) << nome;
        // Borders between strips are a pixel or two; a stretch left
        // unpainted is metres.
        EXPECT_GE(d.verdi * 100, d.righe * 95)
            << "frame " << nome << ": " << d.verdi << " of " << d.righe << " pixels behind the implement covered";
        EXPECT_LE(d.buco, 4) << "frame " << nome << ": a stretch of " << d.buco
                             << " pixels behind the implement is not painted";
    }
    EXPECT_GE(presi, voluti) << "too few frames on a straight pass";
}

// Waits (bounded) until the replay drives hooked on the first pass.
bool attendiAgganciato(Demo& demo)
{
    for (int i = 0; i < 2400 && demo.Vivo(); ++i) {
        std::this_thread::sleep_for(100ms);
        if (const auto r = demo.Ultima(); r && suPassataDritta(*r))
            return true;
    }
    return false;
}

TEST(PassataCorrenteProgramma, TheDrivenPassIsPaintedUpToTheImplementInEveryFrameAlsoAfterAResume)
{
    const TurnoProgrammi turno;
    int id = 0;
    FindProcess("VELKOR", id);
    if (id != 0)
        GTEST_SKIP() << "another Velkor program runs on this machine (pid " << id << ")";

    TempDir cartella("passata");
    TempDir temp("passata_out");
    const fs::path uscita = cartellaUscita(temp);
    const fs::path comandi = temp.path() / "comandi.txt";
    const fs::path programma = cartella.path() / "Velkor_A";
    const std::string prepara = "bash '" + (fs::path(VELKOR_SOURCE_DIR) / "scripts" / "prepare_folder.sh").string() +
                                "' '" + programma.string() + "' '" + fs::path(VELKOR_APP_DIR).string() + "'";
    ASSERT_EQ(std::system(prepara.c_str()), 0) << prepara;

    {
        Demo demo(programma, uscita, comandi);
        ASSERT_TRUE(attendiAgganciato(demo)) << "the replay did not drive hooked up the first pass";
        ASSERT_NO_FATAL_FAILURE(controllaFrames(demo, "passata_", 40, 90s));
        const auto codice = demo.Chiudi();
        ASSERT_TRUE(codice) << "the program did not end after SIGTERM";
        EXPECT_EQ(*codice, 0);
    }
    // Started again on the same folder: the job is resumed and replays.
    {
        Demo demo(programma, uscita, comandi);
        ASSERT_TRUE(attendiAgganciato(demo)) << "the resumed job did not drive hooked";
        ASSERT_NO_FATAL_FAILURE(controllaFrames(demo, "ripresa_", 20, 40s));
        const auto codice = demo.Chiudi();
        ASSERT_TRUE(codice);
        EXPECT_EQ(*codice, 0);
    }
}

} // namespace
} // namespace velkor
