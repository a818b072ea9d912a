// Crash safety of the save: a child process saves a growing job again and
// again and is killed with SIGKILL at random moments; after every kill the
// job file must load whole and be exactly one of the versions the child
// saved, never older than the one seen before.
// labels: jobfile
#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "jobs/salva_lavoro.h"
#include "jobs/support/lavoro_prova.h"

namespace velkor {
namespace {

constexpr int kUccisioni = 220;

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

// The child: saves versions start, start+1, ... through the saver until it
// is killed.
[[noreturn]] void figlio(const CartelleLavoro& cartelle, int start)
{
    try {
        SalvatoreLavoro saver;
        ParametriSalvataggio par;
        par.Cartelle = cartelle;
        for (int k = start;; ++k) {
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
            if (!saver.AccodaSalvataggio(std::move(snap), par).get().Ok)
                ::_exit(2);
        }
    } catch (...) {
        ::_exit(3);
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
    std::mt19937 rng(20261217);
    std::uniform_int_distribution<int> attesa(0, 120000); // microseconds before the kill
    int ultima = 0;
    int cambiate = 0;
    for (int n = 0; n < kUccisioni; ++n) {
        const pid_t pid = ::fork();
        ASSERT_NE(-1, pid);
        if (pid == 0)
            figlio(cartelle, ultima + 1);
        std::this_thread::sleep_for(std::chrono::microseconds(attesa(rng)));
        ASSERT_EQ(0, ::kill(pid, SIGKILL));
        int stato = 0;
        ASSERT_EQ(pid, ::waitpid(pid, &stato, 0));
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
        if (k != ultima)
            ++cambiate;
        ultima = k;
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
        // Temporary files of the killed writes are not ours to keep.
        for (const auto& d : {cartelle.DirLavori, cartelle.DirLavKML})
            for (const auto& f : std::filesystem::directory_iterator(d, ec))
                if (f.path().filename() != "crash.VKW" && f.path().filename() != "crash.KML")
                    std::filesystem::remove(f.path(), ec);
    }
    // The kills fell both between and inside saves: the versions moved on.
    EXPECT_GT(cambiate, 0);
    std::cout << "versions seen to change " << cambiate << " times in " << kUccisioni << " kills, last "
              << ultima << "\n";
}

} // namespace
} // namespace velkor
