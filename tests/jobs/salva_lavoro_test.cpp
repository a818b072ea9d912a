// Saving the open job through the one saver: the copy under the job lock,
// the writing on the worker, the upload-buffer rules, and saves asked for
// from several threads while the track grows.
// labels: jobfile threads
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "jobs/salva_lavoro.h"
#include "jobs/support/lavoro_prova.h"
#include "platform/file_system.h"

namespace velkor {
namespace {

using prova::CartellaTemp;
using prova::LeggiFile;

struct Banco {
    CartellaTemp dir;
    LavoroCorrente lavoro;
    SalvatoreLavoro saver;
    ParametriSalvataggio par;

    Banco()
    {
        par.Cartelle = {dir.path() / "Data", dir.path() / "Data/KML", dir.path() / "Data_Buffer"};
        par.LavoriSuServer = true;
        par.VKModalita = 1;
    }
    void apri(const std::string& nome, int punti)
    {
        auto w = std::make_shared<TWork>();
        w->Nome = nome;
        for (int i = 0; i < punti; ++i) {
            TPunti p = prova::PuntoProva(i);
            p.Lat = 45.0;
            p.Lon = 9.0;
            w->LPunti.push_back(p);
        }
        lavoro.Sostituisci(w);
    }
    EsitoSalvataggio salva() { return VKSalvaLavoroCorrente(saver, lavoro, par).get(); }
    EsitoSalvataggio copia() { return VKCopiaLavoroSuBuffer(saver, lavoro, par).get(); }
    std::set<std::string> buffer() const
    {
        std::set<std::string> s;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(par.Cartelle.DirLavBuffer, ec))
            s.insert(e.path().filename().string());
        return s;
    }
    std::unique_ptr<TWork> carica(const std::string& nome) const
    {
        auto w = std::make_unique<TWork>();
        const EsitoLettura e = VKCaricaLavoro(*w, par.Cartelle.DirLavori / (nome + ".VKW"), ContestoLettura{});
        EXPECT_TRUE(e.FineTrovata) << e.Errore;
        return w;
    }
};

using Files = std::set<std::string>;

TEST(SalvaLavoro, UploadBufferRules)
{
    Banco b;
    b.apri("N", 1);
    EXPECT_TRUE(b.salva().Ok);
    EXPECT_FALSE(b.copia().Eseguito) << "one point: no copy";
    EXPECT_TRUE(b.buffer().empty());

    b.apri("N", 2);
    ASSERT_TRUE(b.salva().Ok);
    EXPECT_TRUE(b.copia().Ok);
    EXPECT_EQ((Files{"N.KML", "N.VKW"}), b.buffer());
    EXPECT_EQ(LeggiFile(b.par.Cartelle.DirLavori / "N.VKW"), LeggiFile(b.par.Cartelle.DirLavBuffer / "N.VKW"));

    // A second copy while the first waits goes to the WAIT names; a third
    // replaces them.
    b.apri("N", 3);
    ASSERT_TRUE(b.salva().Ok);
    b.copia();
    EXPECT_EQ((Files{"N.KML", "N.VKW", "N.WAIT_KML", "N.WAIT_VKW"}), b.buffer());
    b.apri("N", 4);
    ASSERT_TRUE(b.salva().Ok);
    b.copia();
    EXPECT_EQ((Files{"N.KML", "N.VKW", "N.WAIT_KML", "N.WAIT_VKW"}), b.buffer());
    EXPECT_EQ(4u, b.carica("N")->LPunti.size());
    TWork attesa;
    VKCaricaLavoro(attesa, b.par.Cartelle.DirLavBuffer / "N.WAIT_VKW", ContestoLettura{});
    EXPECT_EQ(4u, attesa.LPunti.size());
    TWork prima;
    VKCaricaLavoro(prima, b.par.Cartelle.DirLavBuffer / "N.VKW", ContestoLettura{});
    EXPECT_EQ(2u, prima.LPunti.size());
}

TEST(SalvaLavoro, WhenNothingIsSavedOrCopied)
{
    struct Caso {
        const char* nome;
        std::function<void(ParametriSalvataggio&)> imposta;
        bool salva;
        Files buffer;
    };
    const Caso casi[] = {
        {"edition 6", [](ParametriSalvataggio& p) { p.VKModalita = 6; }, true, {}},
        {"edition 7", [](ParametriSalvataggio& p) { p.VKModalita = 7; }, true, {}},
        {"edition 8", [](ParametriSalvataggio& p) { p.VKModalita = 8; }, true, {}},
        {"uploading off", [](ParametriSalvataggio& p) { p.LavoriSuServer = false; }, true, {}},
        {"demo replay", [](ParametriSalvataggio& p) { p.DemoConfigurata = true; }, false, {}},
        {"no companion", [](ParametriSalvataggio& p) { p.DisabilitaFileKML = true; }, true, {"J.VKW"}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        Banco b;
        c.imposta(b.par);
        b.apri("J", 5);
        const EsitoSalvataggio s = b.salva();
        EXPECT_EQ(c.salva, s.Eseguito);
        EXPECT_EQ(c.salva, std::filesystem::exists(b.par.Cartelle.DirLavori / "J.VKW"));
        EXPECT_EQ(c.salva && !b.par.DisabilitaFileKML, std::filesystem::exists(b.par.Cartelle.DirLavKML / "J.KML"));
        b.copia();
        EXPECT_EQ(c.buffer, b.buffer());
    }

    Banco vuoto; // no job open
    EXPECT_FALSE(vuoto.salva().Eseguito);
    EXPECT_FALSE(vuoto.copia().Eseguito);
    EXPECT_FALSE(std::filesystem::exists(vuoto.par.Cartelle.DirLavori));
}

TEST(SalvaLavoro, TheCopyTakesTheReceiverBaseAndLeavesTheLiveJobAlone)
{
    Banco b;
    GnssState gnss;
    gnss.Scrivi([](GnssRecords& r) {
        r.Strumento.Base.Attiva = true;
        r.Strumento.Base.Est = 12.5;
        r.Strumento.Base.Nord = -3.25;
        r.Strumento.Base.TimeReadStr = "101010";
        r.Strumento.StatoGPS.Fuso = 33;
    });
    b.par.Gnss = &gnss;
    b.apri("base", 3);
    {
        auto s = b.lavoro.Scrivi();
        s->BaseRTK.Prevista = true;
    }
    ASSERT_TRUE(b.salva().Ok);
    const auto letto = b.carica("base");
    EXPECT_TRUE(letto->BaseRTK.Prevista) << "kept from the job";
    EXPECT_TRUE(letto->BaseRTK.Attiva);
    EXPECT_EQ(12.5, letto->BaseRTK.Est);
    EXPECT_EQ("101010", letto->BaseRTK.TimeReadStr);
    EXPECT_NE(std::string::npos, LeggiFile(b.par.Cartelle.DirLavori / "base.VKW").find("UTMZONE=33\r\n"));
    EXPECT_FALSE(b.lavoro.Leggi()->BaseRTK.Attiva);
}

TEST(SalvaLavoro, TheExtentIsCopiedWhileTheDrawingThreadMovesIt)
{
    // The drawing thread widens the job's extent while it holds the job lock
    // shared, writing the four fields as atomics; saves copy the job meanwhile.
    Banco b;
    b.apri("estensione", 20);
    std::atomic<bool> fine{false};
    std::thread disegno([&] {
        for (int i = 1; !fine.load(); ++i) {
            auto letto = b.lavoro.Leggi();
            auto& w = const_cast<TWork&>(*letto);
            std::atomic_ref<double>(w.RilMinX).store(-i, std::memory_order_relaxed);
            std::atomic_ref<double>(w.RilMaxY).store(i, std::memory_order_relaxed);
        }
    });
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(b.salva().Ok);
    fine = true;
    disegno.join();
    ASSERT_TRUE(b.salva().Ok);
    const auto letto = b.carica("estensione");
    EXPECT_EQ(letto->RilMinX, -letto->RilMaxY);
    EXPECT_LT(letto->RilMinX, 0.0);
}

TEST(SalvaLavoro, TheDxfStretchIsCopiedWhileTheDrawingThreadSetsIt)
{
    // In mode 7 the drawing thread sets the stretch under the vehicle while it
    // holds the job shared; saves copy the job meanwhile and must see a whole
    // name, never one half written.
    Banco b;
    b.apri("tratto", 5);
    const std::string dentro = "DISEGNO_2026_01_01_A|7";
    std::atomic<bool> fine{false};
    std::thread disegno([&] {
        for (int i = 0; !fine.load(); ++i) {
            auto letto = b.lavoro.Leggi();
            auto& w = const_cast<TWork&>(*letto);
            if (i % 2 == 0)
                ImpostaTracciamentoDXF(w, -1, dentro);
            else
                ImpostaTracciamentoDXF(w, 1, "");
        }
    });
    for (int i = 0; i < 20; ++i) {
        auto letto = b.lavoro.Leggi();
        const std::string nome = NomeTracciamentoDXF(*letto);
        EXPECT_TRUE(nome.empty() || nome == dentro) << nome;
        TWork copia;
        CopiaLavoroSenzaTraccia(*letto, copia);
        EXPECT_TRUE(copia.DXFNomeTracc.empty() || copia.DXFNomeTracc == dentro) << copia.DXFNomeTracc;
    }
    fine = true;
    disegno.join();
}

TEST(SalvaLavoro, EachSaveHasTheTrackAsItWasWhenAsked)
{
    Banco b;
    b.apri("T", 10);
    ASSERT_TRUE(b.salva().Ok);
    EXPECT_EQ(10u, b.carica("T")->LPunti.size());

    for (int i = 10; i < 25; ++i)
        b.lavoro.AccodaPunto(prova::PuntoProva(i));
    ASSERT_TRUE(b.salva().Ok);
    auto letto = b.carica("T");
    ASSERT_EQ(25u, letto->LPunti.size());
    EXPECT_EQ(prova::PuntoProva(24).Est, letto->LPunti[24].Est);

    // A point changed in place: the next copy takes the track again.
    {
        auto s = b.lavoro.Scrivi();
        s->LPunti.Modifica(3).Nota = "CAMBIATO";
    }
    ASSERT_TRUE(b.salva().Ok);
    EXPECT_EQ("CAMBIATO", b.carica("T")->LPunti[3].Nota.str());

    // Emptied and refilled with fewer points.
    {
        auto s = b.lavoro.Scrivi();
        s->LPunti.Svuota();
        s->LPunti.push_back(prova::PuntoProva(100));
    }
    ASSERT_TRUE(b.salva().Ok);
    letto = b.carica("T");
    ASSERT_EQ(1u, letto->LPunti.size());
    EXPECT_EQ(prova::PuntoProva(100).Est, letto->LPunti[0].Est);

    // Another job in its place.
    b.apri("T", 4);
    ASSERT_TRUE(b.salva().Ok);
    EXPECT_EQ(4u, b.carica("T")->LPunti.size());
}

TEST(SalvaLavoro, SavesFromSeveralThreadsRunOneAtATimeInOrder)
{
    Banco b;
    b.apri("G", 0);
    std::mutex m;
    std::set<std::thread::id> scrittori;
    platform::testing_hooks::setBeforeRenameHook([&](const std::filesystem::path&) {
        std::lock_guard l(m);
        scrittori.insert(std::this_thread::get_id());
    });

    std::atomic<bool> fine{false};
    std::atomic<int> aggiunti{0};
    // The computation thread appends under its shared hold all along.
    std::thread calcoli([&] {
        for (int i = 0; !fine.load() || i < 200; ++i) {
            b.lavoro.AccodaPunto(prova::PuntoProva(i));
            aggiunti.fetch_add(1);
            if (i % 64 == 0)
                std::this_thread::yield();
        }
    });
    // The save timer and the pass ends ask for saves at the same time.
    std::vector<std::shared_future<EsitoSalvataggio>> richieste[2];
    std::vector<std::size_t> contati[2];
    std::thread richiedenti[2];
    for (int t = 0; t < 2; ++t)
        richiedenti[t] = std::thread([&, t] {
            for (int k = 0; k < 15; ++k) {
                richieste[t].push_back(VKSalvaLavoroCorrente(b.saver, b.lavoro, b.par));
                if (k % 5 == 0)
                    richieste[t].push_back(VKCopiaLavoroSuBuffer(b.saver, b.lavoro, b.par));
            }
        });
    for (auto& t : richiedenti)
        t.join();
    fine = true;
    calcoli.join();
    for (auto& r : richieste)
        for (auto& f : r)
            EXPECT_TRUE(f.get().Ok) << f.get().Errore;

    // One last save after everything: the file holds the whole track, in order.
    ASSERT_TRUE(b.salva().Ok);
    b.saver.Attendi();
    platform::testing_hooks::setBeforeRenameHook({});
    EXPECT_EQ(1u, scrittori.size()) << "every file is written by the saver's one worker";
    EXPECT_FALSE(scrittori.count(std::this_thread::get_id()));
    const auto letto = b.carica("G");
    ASSERT_EQ(static_cast<std::size_t>(aggiunti.load()), letto->LPunti.size());
    for (std::size_t i = 0; i < letto->LPunti.size(); i += 97)
        EXPECT_EQ(prova::PuntoProva(static_cast<int>(i)).Est, letto->LPunti[i].Est);
    // No temporary file is left behind.
    for (const auto& e : std::filesystem::directory_iterator(b.par.Cartelle.DirLavori)) {
        if (e.is_regular_file()) {
            EXPECT_EQ("G.VKW", e.path().filename().string());
        }
    }
}

TEST(SalvaLavoro, WritingFailureIsReportedAndTheOldFileStays)
{
    Banco b;
    b.apri("F", 3);
    ASSERT_TRUE(b.salva().Ok);
    const std::string prima = LeggiFile(b.par.Cartelle.DirLavori / "F.VKW");
    b.apri("F", 7);
    platform::testing_hooks::setBeforeRenameHook([](const std::filesystem::path& tmp) {
        std::filesystem::remove(tmp); // as if the disk lost it: the rename fails
    });
    const EsitoSalvataggio e = b.salva();
    platform::testing_hooks::setBeforeRenameHook({});
    EXPECT_FALSE(e.Ok);
    EXPECT_FALSE(e.Errore.empty());
    EXPECT_EQ(prima, LeggiFile(b.par.Cartelle.DirLavori / "F.VKW"));
}

} // namespace
} // namespace velkor
