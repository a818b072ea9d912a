// labels: soak tsan hardening
//
// The soak: the edition A program in a fresh program folder, its main
// receiver on a pseudo-terminal, left working for VELKOR_SOAK_MINUTES
// minutes of driving (2 when unset). The test plays an RTK receiver at
// 10 Hz (sent 2.5 times faster than the receiver's own time) with normal
// position noise of 2 cm and a wrong checksum every 300 lines; it sets up an
// AB line and drives 180 m passes 6 m apart, back and forth. About every
// third of the soak (at most every 3 minutes) the receiver falls silent for
// 3 s and then sends a burst of random bytes. Halfway, well inside a pass,
// the program is killed with SIGKILL and started again on the same folder:
// it goes on with its job, or starts a new one when the minute of its name
// has passed (then the AB line is set again). The job is saved every 5 s.
//
// Every 2 s the test samples the program's resident memory, CPU time,
// threads and descriptors, and the track's point count from its guidance
// trace, and reads every job file. It checks:
//  - every job file reads whole (up to its end line) at every sample, right
//    after the kill and after the orderly close;
//  - the points lost at the kill are no more than one save period's (the
//    points recorded in the save period, and a save's own time, before it);
//  - every covered point is as wide as the 6 m tool, and the worked area is
//    the tool's width times the distance worked;
//  - no job holds the same point twice (an exact copy);
//  - threads and descriptors do not grow within a run: the fewest of the
//    last samples are no more than the most of the first ones;
//  - on SIGTERM the program closes in order with exit code 0.
// It prints one line with the figures, resident memory per recorded point
// among them.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/avvio.h"
#include "core/lavoro.h"
#include "jobs/file_lavoro.h"
#include "peers/pty_peer.h"
#include "app/support/lancio_programma.h"
#include "app/support/turno_programmi.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;
using namespace test;
using Orologio = std::chrono::steady_clock;

constexpr double kE0 = 500000.0;       // the AB line
constexpr double kN0 = 5000000.0;      // point A
constexpr double kNSud = kN0 + 20.0;   // the passes' south end
constexpr double kNNord = kN0 + 200.0; // their north end, point B
constexpr double kLarghezza = 6.0;     // the tool, and the passes' spacing
constexpr int kSalvaOgniSec = 5;
constexpr auto kOgniCampione = std::chrono::seconds(2);
// The kill comes this far into a pass, so the save periods before it were
// all worked on the pass (a job is saved only while hooked to it).
constexpr double kUccisioneNellaPassata = 150.0;

double minutiSoak()
{
    const char* env = std::getenv("VELKOR_SOAK_MINUTES");
    const double m = env != nullptr ? std::strtod(env, nullptr) : 0.0;
    return m > 0.0 && m < 24 * 60 ? m : 2.0;
}

std::vector<fs::path> fileLavori(const fs::path& dati)
{
    std::vector<fs::path> v;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dati, ec))
        if (e.path().extension() == ".VKW")
            v.push_back(e.path());
    std::sort(v.begin(), v.end());
    return v;
}

struct Campione {
    Orologio::time_point t;
    RisorseProcesso r;
    long punti = 0;
};

// The samples of one run of the program while it works.
struct Corsa {
    std::vector<Campione> campioni;

    // The fewest of the last three samples against the most of the first
    // three: a figure that grows over the run.
    template <class F>
    std::pair<int, int> inizioFine(F campo) const
    {
        const std::size_t n = std::min<std::size_t>(3, campioni.size() / 2);
        int inizio = 0;
        int fine = 1 << 30;
        for (std::size_t i = 0; i < n; ++i) {
            inizio = std::max(inizio, campo(campioni[i].r));
            fine = std::min(fine, campo(campioni[campioni.size() - 1 - i].r));
        }
        return {inizio, fine};
    }
};

class Soak {
public:
    Soak(testpeers::PtyPair& pty, ProgrammaInProva& prog, Ricevitore& gps)
        : pty_(pty), prog_(prog), gps_(gps),
          durata_(std::chrono::duration_cast<Orologio::duration>(std::chrono::duration<double>(minutiSoak() * 60.0))),
          ogniDisturbo_(std::min(durata_ / 3, Orologio::duration(std::chrono::minutes(3))))
    {
    }

    // The AB line from south of A to B, then the passes; false when the
    // program did not take it.
    bool ImpostaAB(const std::string& nome)
    {
        const auto bottoni = prog_.Bottoni(gps_, nome);
        if (!bottoni || !bottoni->trova("GraphButton", 11) || !bottoni->trova("GraphButton", 12))
            return false;
        const BottoneRegistrato puntoA = *bottoni->trova("GraphButton", 11);
        const BottoneRegistrato puntoB = *bottoni->trova("GraphButton", 12);
        bool premutoA = false;
        gps_.dritto(kE0, kN0 - 30.0, kNNord, [&](double n) {
            if (!premutoA && n >= kN0) {
                prog_.Tocca(puntoA);
                premutoA = true;
            }
        });
        prog_.Tocca(puntoB);
        if (!prog_.AttendiFase(gps_, 2))
            return false;
        passata_ = 1;
        n_ = kNNord;
        return true;
    }

    // Passes back and forth until the soak's time is up; the kill and the
    // new start halfway. Use with ASSERT_NO_FATAL_FAILURE.
    void Lavora()
    {
        inizio_ = Orologio::now();
        prossimoDisturbo_ = inizio_ + ogniDisturbo_;
        prossimoCampione_ = inizio_;
        corse_.emplace_back();
        while (Orologio::now() - inizio_ < durata_) {
            const double e = kE0 + kLarghezza * passata_;
            const double verso = passata_ % 2 == 1 ? -1.0 : 1.0; // odd passes south
            const double fine = verso > 0 ? kNNord : kNSud;
            for (; verso * (fine - n_) > -1e-9; n_ += verso * kPassoGuida) {
                gps_.fix(e, n_, verso > 0 ? 0.0 : 180.0, kVelocitaGuida);
                ASSERT_NO_FATAL_FAILURE(dopoFix(std::fabs(n_ - (verso > 0 ? kNSud : kNNord))));
                if (ricominciaPassata_)
                    break;
            }
            if (ricominciaPassata_) {
                ricominciaPassata_ = false;
                continue;
            }
            gps_.inversione(e, e + kLarghezza, fine, verso > 0);
            ++passata_;
            n_ = fine;
        }
        ASSERT_NO_FATAL_FAILURE(campiona());
    }

    // After the orderly close: the job files whole, wide as the tool,
    // without duplicates; the summary line.
    void Verifica()
    {
        int coperti = 0;
        std::set<std::string> larghezze;
        int duplicati = 0;
        std::string esempi;
        for (const fs::path& f : fileLavori(prog_.Cartella() / "Data")) {
            TWork job;
            ContestoLettura ctx;
            const EsitoLettura esito = VKCaricaLavoro(job, f, ctx);
            ASSERT_TRUE(esito.Aperto && esito.FineTrovata) << f << " " << esito.Errore;
            // Points at the same place and time may differ (a pass's end
            // is marked with its strips on, then off); an exact copy is a
            // point recorded twice.
            std::map<std::tuple<double, double, std::string>, std::vector<const TPunti*>> visti;
            for (const TPunti& p : job.LPunti) {
                auto& stessi = visti[{p.Est, p.Nord, p.Ora}];
                const bool copia =
                    std::any_of(stessi.begin(), stessi.end(), [&p](const TPunti* q) { return *q == p; });
                stessi.push_back(&p);
                if (copia && ++duplicati <= 5) {
                    char buf[160];
                    std::snprintf(buf, sizeof buf, "\n  %.3f %.3f %s pass %d phase %d note \"%s\" strips \"%s\"",
                                  p.Est, p.Nord, p.Ora.c_str(), p.Fila, p.Fase, p.Nota.c_str(), p.LargAttStr.c_str());
                    esempi += buf;
                }
                if (p.Fila >= 1 && !p.LargAttStr.empty()) {
                    ++coperti;
                    larghezze.insert(p.LargAttStr.str());
                }
            }
            if (job.DistFatta.load() > 0.0) {
                EXPECT_NEAR(job.AreaFatta.load(), kLarghezza * job.DistFatta.load(),
                            0.01 * kLarghezza * job.DistFatta.load())
                    << f;
            }
            punti_ += static_cast<long>(job.LPunti.size());
        }
        EXPECT_EQ(duplicati, 0) << "points recorded twice:" << esempi;
        EXPECT_GE(coperti, 200) << "too little coverage recorded";
        EXPECT_EQ(larghezze, std::set<std::string>{"-3.000;3.000"}) << "coverage not as wide as the tool";
        double larghezza = 0.0;
        if (larghezze.size() == 1) {
            double a = 0.0;
            double b = 0.0;
            if (std::sscanf(larghezze.begin()->c_str(), "%lf;%lf", &a, &b) == 2)
                larghezza = b - a;
        }

        // Threads and descriptors do not grow within a run.
        std::string threads;
        std::string descrittori;
        std::string memoria;
        double cpu = 0.0;
        double secondi = 0.0;
        for (const Corsa& c : corse_) {
            ASSERT_GE(c.campioni.size(), 4u) << "too few samples in a run";
            const auto [t0, t1] = c.inizioFine([](const RisorseProcesso& r) { return r.threads; });
            const auto [d0, d1] = c.inizioFine([](const RisorseProcesso& r) { return r.descrittori; });
            EXPECT_LE(t1, t0) << "threads grew";
            EXPECT_LE(d1, d0) << "descriptors grew";
            const Campione& a = c.campioni.front();
            const Campione& z = c.campioni.back();
            threads += (threads.empty() ? "" : ", ") + std::to_string(a.r.threads) + "->" + std::to_string(z.r.threads);
            descrittori += (descrittori.empty() ? "" : ", ") + std::to_string(a.r.descrittori) + "->" +
                           std::to_string(z.r.descrittori);
            const long nuovi = std::max(1L, z.punti - a.punti);
            char buf[128];
            std::snprintf(buf, sizeof buf, "%s%.1f->%.1f MB (%.0f B per point)", memoria.empty() ? "" : ", ",
                          a.r.rssKb / 1024.0, z.r.rssKb / 1024.0,
                          static_cast<double>(z.r.rssKb - a.r.rssKb) * 1024.0 / static_cast<double>(nuovi));
            memoria += buf;
            cpu += z.r.cpuSecondi - a.r.cpuSecondi;
            secondi += std::chrono::duration<double>(z.t - a.t).count();
        }
        std::printf("soak: %.1f min, %ld lines (%ld wrong checksums, %d silences and bursts), %ld points "
                    "saved in %zu job file(s), restart %s; kill: %ld points in the program, %ld saved, %ld lost "
                    "(one save period: %ld); job files read whole %d times; coverage width %.3f m (tool %.3f m); "
                    "duplicates %d; threads %s; descriptors %s; RSS %s; CPU %.0f %%\n",
                    minutiSoak(), gps_.Righe(), gps_.RigheGuaste(), disturbi_, punti_,
                    fileLavori(prog_.Cartella() / "Data").size(), lavoroRipreso_ ? "went on with the job" : "began a new job",
                    puntiAllaMorte_, salvatiAllaMorte_, puntiAllaMorte_ - salvatiAllaMorte_, ammessi_, letture_,
                    larghezza, kLarghezza, duplicati, threads.c_str(), descrittori.c_str(), memoria.c_str(),
                    secondi > 0 ? 100.0 * cpu / secondi : 0.0);
        std::fflush(stdout);
    }

private:
    void dopoFix(double nellaPassata)
    {
        const auto ora = Orologio::now();
        if (ora >= prossimoCampione_) {
            ASSERT_NO_FATAL_FAILURE(campiona());
            prossimoCampione_ = ora + kOgniCampione;
        }
        if (ora >= prossimoDisturbo_) {
            gps_.silenzio(3.0);
            std::string byte(256 + caso_() % 256, '\0');
            for (char& c : byte)
                c = static_cast<char>(caso_() & 0xFF);
            pty_.send(byte + "\r\n");
            ++disturbi_;
            prossimoDisturbo_ = Orologio::now() + ogniDisturbo_;
        }
        if (!ucciso_ && ora - inizio_ >= durata_ / 2 && nellaPassata >= kUccisioneNellaPassata) {
            ASSERT_NO_FATAL_FAILURE(uccidiERiavvia());
        }
    }

    // One sample: the program's figures, the track's points, every job file
    // read whole.
    void campiona()
    {
        const auto r = Risorse(prog_.Pid());
        ASSERT_TRUE(r) << "the program no longer runs";
        const auto riga = ultimaRigaTraccia(prog_.Uscita("_trace.txt")).first;
        if (riga)
            corse_.back().campioni.push_back({Orologio::now(), *r, riga->punti});
        for (const fs::path& f : fileLavori(prog_.Cartella() / "Data")) {
            TWork job;
            ContestoLettura ctx;
            const EsitoLettura esito = VKCaricaLavoro(job, f, ctx);
            ASSERT_TRUE(esito.Aperto && esito.FineTrovata) << f << " is not whole: " << esito.Errore;
            ++letture_;
        }
    }

    void uccidiERiavvia()
    {
        ucciso_ = true;
        ASSERT_NO_FATAL_FAILURE(campiona());
        const Orologio::time_point morte = Orologio::now();
        prog_.Uccidi();
        const auto [riga, lunghezza] = ultimaRigaTraccia(prog_.Uscita("_trace.txt"));
        ASSERT_TRUE(riga) << "no guidance trace before the kill";
        puntiAllaMorte_ = riga->punti;
        // The job as the kill left it: whole, and with the points of all
        // but the last save period.
        const auto lavori = fileLavori(prog_.Cartella() / "Data");
        ASSERT_EQ(lavori.size(), 1u);
        TWork job;
        ContestoLettura ctx;
        const EsitoLettura esito = VKCaricaLavoro(job, lavori.front(), ctx);
        ASSERT_TRUE(esito.Aperto && esito.FineTrovata) << "the job is not whole after the kill: " << esito.Errore;
        salvatiAllaMorte_ = static_cast<long>(job.LPunti.size());
        // What the program recorded in one save period and a save's own
        // time (up to 3 s) before the kill.
        const auto prima = morte - std::chrono::seconds(kSalvaOgniSec + 3);
        const std::vector<Campione>& c = corse_.back().campioni;
        const auto it = std::find_if(c.rbegin(), c.rend(), [&](const Campione& x) { return x.t <= prima; });
        ASSERT_NE(it, c.rend()) << "the kill came too early";
        ammessi_ = puntiAllaMorte_ - it->punti;
        EXPECT_LE(puntiAllaMorte_ - salvatiAllaMorte_, ammessi_) << "more than one save period lost at the kill";
        EXPECT_GT(salvatiAllaMorte_, 0);

        // Again on the same folder, standing where the kill came, until the
        // trace shows a job open again.
        const auto pausa = Orologio::now();
        ASSERT_TRUE(prog_.Avvia());
        std::optional<RigaTraccia> dopo;
        for (int i = 0; i < 240 && !dopo; ++i) {
            gps_.fermo(0.5);
            ASSERT_TRUE(inEsecuzione(prog_.Pid())) << "the program ended after its new start";
            const auto [r, l] = ultimaRigaTraccia(prog_.Uscita("_trace.txt"));
            if (l > lunghezza && r)
                dopo = r;
        }
        ASSERT_TRUE(dopo) << "no job open after the new start";
        corse_.emplace_back();
        lavoroRipreso_ = dopo->fase == 2;
        if (!lavoroRipreso_) {
            ASSERT_TRUE(ImpostaAB("Velkor_A_buttons_again")) << "the AB line of the new job was not taken";
            ricominciaPassata_ = true;
        }
        // The soak's time does not count the new start.
        const auto ferma = Orologio::now() - pausa;
        inizio_ += ferma;
        prossimoDisturbo_ += ferma;
    }

    testpeers::PtyPair& pty_;
    ProgrammaInProva& prog_;
    Ricevitore& gps_;
    const Orologio::duration durata_;
    const Orologio::duration ogniDisturbo_;
    std::mt19937 caso_{1217u};
    Orologio::time_point inizio_;
    Orologio::time_point prossimoDisturbo_;
    Orologio::time_point prossimoCampione_;
    std::vector<Corsa> corse_;
    int passata_ = 1;
    double n_ = kNNord;
    bool ucciso_ = false;
    bool ricominciaPassata_ = false;
    bool lavoroRipreso_ = false;
    int disturbi_ = 0;
    int letture_ = 0;
    long punti_ = 0;
    long puntiAllaMorte_ = 0;
    long salvatiAllaMorte_ = 0;
    long ammessi_ = 0;
};

TEST(Soak, TheProgramWorksOnThroughNoiseSilencesGarbageAndAKill)
{
    const test::TurnoProgrammi turno; // no other test's program runs meanwhile
    int id = 0;
    FindProcess("VELKOR", id);
    if (id != 0)
        GTEST_SKIP() << "another Velkor program runs on this machine (pid " << id << ")";

    testpeers::PtyPair pty;
    testpeers::ReceiverPeer ascolto(pty); // takes what the program sends the receiver
    ProgrammaInProva prog("A", pty.slavePath(), "Sprayer 6 m", {},
                          "SalvaLavoroOgniSec=" + std::to_string(kSalvaOgniSec) + "\r\n");
    ASSERT_TRUE(prog.Avvia());
    Ricevitore gps(pty, kE0, kN0 - 30.0);
    gps.Disturbi(0.02, 300);
    ASSERT_TRUE(prog.AttendiLavoro(gps, kE0, kN0 - 30.0)) << "no job was started when the start page was left";
    gps.fermo(1.0);

    Soak soak(pty, prog, gps);
    ASSERT_TRUE(soak.ImpostaAB("Velkor_A_buttons_soak")) << "the AB line was not taken";
    ASSERT_NO_FATAL_FAILURE(soak.Lavora());
    gps.fermo(1.0);
    ASSERT_NO_FATAL_FAILURE(ChiudiInOrdine(prog));
    soak.Verifica();
}

} // namespace
} // namespace velkor
