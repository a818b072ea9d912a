// Crash safety of the save: a child process saves a growing job again and
// again and is killed with SIGKILL at random moments; after every kill the
// job file must load whole and be exactly one of the versions the child
// saved, never older than the one seen before.
//
// The kill times are spread over the measured length of a whole save (the
// job file, the KML and the buffer copy): half of the kills fall anywhere
// from the child's start, the other half after the child reported its first
// complete save, inside the saves that follow, so every phase of a save is
// hit on a fast disk and on a slow one alike. VELKOR_CRASH_KILLS sets the
// number of kills. Each child goes on from the version on disk, so over
// the kills the job grows as over a long drive and many versions are
// reached. A version the child reported saved whole before it was killed
// must be the one on disk or older than it: one behind it is a version
// lost. The test prints the kills, the distinct versions it saw and the
// versions lost, and fails on a loss or when fewer than a quarter of the
// kills landed after a complete save.
// labels: jobfile hardening
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <random>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "jobs/salva_lavoro.h"
#include "jobs/support/lavoro_prova.h"

namespace velkor {
namespace {

int uccisioni()
{
    const char* t = std::getenv("VELKOR_CRASH_KILLS");
    const int n = t != nullptr ? std::atoi(t) : 0;
    return n > 0 ? n : 220;
}

std::size_t puntiDellaVersione(int k) { return 300 + static_cast<std::size_t>(k) * 7; }

// Version k of the job: every section filled, the track growing with k.
std::shared_ptr<TWork> versione(int k, ContestoScrittura& ctx)
{
    auto w = std::make_shared<TWork>();
    prova::RiempiLavoroGrande(*w, ctx, 1, puntiDellaVersione(k));
    w->Nome = "crash";
    w->Descrizione = "versione " + std::to_string(k);
    w->SecTotali = k;
    return w;
}

// One whole save of version k through the saver, as the program does it:
// the job file, its KML, and the copy of both into the upload buffer.
bool salvaVersione(SalvatoreLavoro& saver, const ParametriSalvataggio& par, int k)
{
    ContestoScrittura ctx;
    LavoroCorrente lc;
    lc.Sostituisci(versione(k, ctx));
    InstantaneaLavoro snap;
    {
        auto r = lc.Leggi();
        snap = saver.Fotografa(*r, par);
    }
    snap.Contesto.Oggetti = ctx.Oggetti;
    snap.Contesto.Poligono = ctx.Poligono;
    snap.Contesto.Pandrel = ctx.Pandrel;
    snap.Contesto.PiantaPaliTestata = ctx.PiantaPaliTestata;
    return saver.AccodaSalvataggio(std::move(snap), par).get().Ok && saver.AccodaCopiaBuffer("crash", par).get().Ok;
}

// The child: saves versions start, start+1, ... through the saver until it
// is killed, writing one byte to `avviso` after each complete save.
[[noreturn]] void figlio(const CartelleLavoro& cartelle, int start, int avviso)
{
    try {
        SalvatoreLavoro saver;
        ParametriSalvataggio par;
        par.Cartelle = cartelle;
        for (int k = start;; ++k) {
            if (!salvaVersione(saver, par, k))
                ::_exit(2);
            const char b = 1;
            if (::write(avviso, &b, 1) != 1)
                ::_exit(4);
        }
    } catch (...) {
        ::_exit(3);
    }
}

// The length of one whole save here, microseconds: the median of three.
long durataSalvataggio(const std::filesystem::path& dir)
{
    SalvatoreLavoro saver;
    ParametriSalvataggio par;
    par.Cartelle = CartelleLavoro{dir / "Data", dir / "KML", dir / "Buffer"};
    std::vector<long> durate;
    for (int i = 0; i < 3; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!salvaVersione(saver, par, 40))
            return 100000;
        durate.push_back(static_cast<long>(
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count()));
    }
    std::sort(durate.begin(), durate.end());
    return std::max(durate[1], 1000L);
}

// Bytes waiting in the pipe (saves the child completed), without blocking.
int salvataggiFatti(int fd)
{
    int n = 0;
    char buf[64];
    for (;;) {
        const ssize_t r = ::read(fd, buf, sizeof buf);
        if (r <= 0)
            return n;
        n += static_cast<int>(r);
    }
}

TEST(SalvataggioCrash, KilledSavesLeaveOneWholeVersion)
{
    prova::CartellaTemp dir;
    const CartelleLavoro cartelle{dir.path() / "Data", dir.path() / "KML", dir.path() / "Buffer"};
    {
        // Version 0 is on disk before the first child starts.
        ContestoScrittura ctx;
        auto w = versione(0, ctx);
        ASSERT_TRUE(VKSalvaLavoro(*w, ctx, cartelle.DirLavori, CodificaFile{}));
    }
    const auto file = cartelle.DirLavori / "crash.VKW";
    const int kUccisioni = uccisioni();
    const long durata = durataSalvataggio(dir.path() / "misura");
    std::mt19937 rng(20261217);
    // From the child's start: its set-up and first save, and the next one.
    std::uniform_int_distribution<long> daAvvio(0, 3 * durata);
    // After a complete save: anywhere inside the next.
    std::uniform_int_distribution<long> dentro(0, durata);
    int ultima = 0;
    int cambiate = 0;
    int dopoSalvataggio = 0;
    int perse = 0;
    std::set<int> versioni{0};
    for (int n = 0; n < kUccisioni; ++n) {
        int tubo[2];
        ASSERT_EQ(0, ::pipe(tubo));
        const pid_t pid = ::fork();
        ASSERT_NE(-1, pid);
        if (pid == 0) {
            ::close(tubo[0]);
            figlio(cartelle, ultima + 1, tubo[1]);
        }
        ::close(tubo[1]);
        if (n % 2 == 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(daAvvio(rng)));
        } else {
            // Wait for the first complete save (bounded: a child that
            // never saves is caught below), then a moment inside the next.
            pollfd p{tubo[0], POLLIN, 0};
            (void)::poll(&p, 1, 60000);
            std::this_thread::sleep_for(std::chrono::microseconds(dentro(rng)));
        }
        ASSERT_EQ(0, ::kill(pid, SIGKILL));
        int stato = 0;
        ASSERT_EQ(pid, ::waitpid(pid, &stato, 0));
        ::fcntl(tubo[0], F_SETFL, O_NONBLOCK);
        const int fatti = salvataggiFatti(tubo[0]);
        if (fatti > 0)
            ++dopoSalvataggio;
        // The child saved versions ultima + 1 ... ultima + fatti whole.
        const int ultimaSalvata = ultima + fatti;
        ::close(tubo[0]);
        ASSERT_TRUE(WIFSIGNALED(stato) && WTERMSIG(stato) == SIGKILL)
            << "the child ended by itself: " << (WIFEXITED(stato) ? WEXITSTATUS(stato) : -1);

        SCOPED_TRACE("kill " + std::to_string(n));
        TWork letto;
        const EsitoLettura e = VKCaricaLavoro(letto, file, ContestoLettura{});
        ASSERT_TRUE(e.Aperto) << e.Errore;
        ASSERT_TRUE(e.FineTrovata) << "a cut file";
        ASSERT_EQ(0u, letto.Descrizione.rfind("versione ", 0)) << letto.Descrizione;
        const int k = std::stoi(letto.Descrizione.substr(9));
        ASSERT_GE(k, ultima) << "an older version came back";
        if (k < ultimaSalvata)
            ++perse;
        EXPECT_GE(k, ultimaSalvata) << "version " << ultimaSalvata << " was saved whole, " << k << " came back";
        if (k != ultima)
            ++cambiate;
        ultima = k;
        versioni.insert(k);
        ContestoScrittura ctx;
        const auto atteso = versione(k, ctx);
        prova::ExpectStessoContenuto(*atteso, letto);
        ASSERT_FALSE(HasFailure());

        // The companion, written after the job file, is whole too.
        std::error_code ec;
        if (std::filesystem::exists(cartelle.DirLavKML / "crash.KML", ec)) {
            const std::string kml = prova::LeggiFile(cartelle.DirLavKML / "crash.KML");
            ASSERT_GE(kml.size(), 9u);
            EXPECT_EQ("</kml>\r\n", kml.substr(kml.size() - 8));
        }
        // The buffer copies are whole files too: they end as a job file and
        // as a KML end.
        for (const auto& [nome, fine] : {std::pair{"crash.VKW", "[END]\r\n"}, std::pair{"crash.WAIT_VKW", "[END]\r\n"},
                                          std::pair{"crash.KML", "</kml>\r\n"}, std::pair{"crash.WAIT_KML", "</kml>\r\n"}}) {
            const auto copia = cartelle.DirLavBuffer / nome;
            if (!std::filesystem::exists(copia, ec))
                continue;
            const std::string testo = prova::LeggiFile(copia);
            const std::string_view attesa(fine);
            ASSERT_TRUE(testo.size() >= attesa.size() && testo.substr(testo.size() - attesa.size()) == attesa)
                << "a cut buffer copy " << nome;
        }
        // Temporary files of the killed writes are not ours to keep.
        for (const auto& d : {cartelle.DirLavori, cartelle.DirLavKML, cartelle.DirLavBuffer})
            for (const auto& f : std::filesystem::directory_iterator(d, ec)) {
                const std::string n = f.path().filename().string();
                if (n != "crash.VKW" && n != "crash.KML" && n != "crash.WAIT_VKW" && n != "crash.WAIT_KML")
                    std::filesystem::remove(f.path(), ec);
            }
    }
    // The kills fell both between and inside saves: the versions moved on,
    // and enough kills came after a complete save to reach its later phases.
    EXPECT_GT(cambiate, 0);
    EXPECT_GE(dopoSalvataggio * 4, kUccisioni) << "kills after a complete save: " << dopoSalvataggio;
    EXPECT_EQ(perse, 0);
    std::cout << "kills " << kUccisioni << ", a whole save " << durata << " us, kills after a complete save "
              << dopoSalvataggio << ", distinct saved versions seen " << versioni.size() << ", last " << ultima
              << ", versions lost " << perse << "\n";
}

} // namespace
} // namespace velkor
