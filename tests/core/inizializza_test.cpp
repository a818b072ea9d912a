// labels: shell
//
// System initialisation and termination: the creation order with the steps
// other libraries register, threads started only after every object exists,
// a start with an empty tool list, and the shut-down order (save, upload
// before any thread stops, signal all then wait, free in reverse order,
// nothing freed when a thread does not end).

#include "core/inizializza.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "core/attrezzo.h"
#include "core/impostazioni.h"
#include "core/ini_file.h"
#include "core/program_state.h"
#include "core/stato_shell.h"
#include "core/traduzioni.h"
#include "platform/clock.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;

// Holds what a start and a shut-down share: program state, settings, the step registry and a fake
// clock. The steps built by passo() keep a pointer to this fixture and report into visti_, so they
// must not be used after the test ends.
class InizializzaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The counter separates tests within one process, the process id separates processes.
        static std::atomic<int> n{0};
        dir_ = fs::temp_directory_path() /
               ("velkor_init_" + std::to_string(::getpid()) + "_" + std::to_string(n.fetch_add(1)));
        fs::create_directories(dir_);
        // The shell state is shared by the whole process, so switches left by an earlier test are
        // cleared.
        statoShell().Switch = {};
        // These fields are filled in before fileImpostazioni() is asked for the settings path
        // below.
        p_.Directory = dir_;
        p_.VKModalita = 1;
        p_.VKLettera = 'A';
        s_.setFile(p_.fileImpostazioni());
    }
    void TearDown() override
    {
        installaLogErrori(nullptr);
        std::error_code ec;
        // With an error code the removal does not throw, so a failed clean-up cannot fail the
        // test.
        fs::remove_all(dir_, ec);
    }

    // A step that records everything it is asked to do.
    PassoSistema passo(std::string nome, PassoCreazione posto, OrdineAvvio ordine = OrdineAvvio::Nessuno)
    {
        PassoSistema s;
        s.Nome = nome;
        s.Posto = posto;
        s.Ordine = ordine;
        // The name is captured by value because the step outlives this call.
        s.Crea = [this, nome](TApp& app) {
            // Every object of an earlier place already exists.
            if (app.ViewPorta)
                visti_.push_back(nome + " sees ViewPorta");
        };
        // A step without a start order has no thread, so it gets no start, signal or wait
        // function.
        if (ordine != OrdineAvvio::Nessuno) {
            s.Avvia = [this, nome](TApp& app) {
                // GraphButton is the last object created, so finding it proves that all creations
                // are done.
                if (app.GraphButton)
                    visti_.push_back(nome + " starts after everything");
            };
            s.SegnalaArresto = [](TApp&) {};
            // The name is compared when the wait runs, so a test may choose the blocked step after
            // registering it. The deadline is ignored and the answer comes at once.
            s.AttendiArresto = [this, nome](TApp&, std::chrono::steady_clock::time_point) {
                return nome != bloccato_;
            };
        }
        // It frees nothing, but a step that has this function gets a "libera" entry in the diary.
        s.Libera = [](TApp&) {};
        return s;
    }

    // The blank at the end of the prefixes used here keeps the match to a whole first word.
    std::vector<std::string> soloPassi(const std::vector<std::string>& diario, const std::string& prefisso)
    {
        std::vector<std::string> out;
        for (const std::string& v : diario)
            if (v.rfind(prefisso, 0) == 0)
                out.push_back(v);
        return out;
    }

    fs::path dir_;
    ProgramState p_;
    Impostazioni s_;
    RegistroSistema registro_;
    std::vector<std::string> visti_;
    std::string bloccato_;
    // Pauses advance this clock instead of really waiting.
    platform::FakeClock clock_{1000};
};

TEST_F(InizializzaTest, CreationsInOrderThenThreadsByTheirOrder)
{
    // The steps are registered out of order on purpose: Sezioni comes first here but is created
    // tenth. Place and start order decide, not the order of registration.
    registro_.Registra(passo("Sezioni", PassoCreazione::GestioneSezioniGen, OrdineAvvio::GestioneSezioni));
    registro_.Registra(passo("Grafico", PassoCreazione::ThrGraf, OrdineAvvio::Grafico));
    registro_.Registra(passo("GestDist", PassoCreazione::GestDist));
    registro_.Registra(passo("GuidaAuto", PassoCreazione::GuidaAutomaticaGen, OrdineAvvio::GuidaAutomatica));
    registro_.Registra(passo("Calcoli", PassoCreazione::ThrCalcoli, OrdineAvvio::Calcoli));
    TApp app(p_, s_);
    VelkorInizializza(app, registro_);

    const std::vector<std::string> crea = soloPassi(app.Diario(), "crea ");
    const std::vector<std::string> attesoCrea{"crea Strumento", "crea GestDist",  "crea Attrezzo",
                                              "crea ZRCommConf", "crea ViewPorta", "crea Calcoli",
                                              "crea Grafico",   "crea StatoGen",  "crea DebugSL",
                                              "crea Sezioni",   "crea GuidaAuto", "crea GraphButton"};
    EXPECT_EQ(crea, attesoCrea);
    const std::vector<std::string> avvia = soloPassi(app.Diario(), "avvia ");
    // Starting has an order of its own: Sezioni is created before GuidaAuto yet starts after it.
    // GestDist has no thread and is absent.
    EXPECT_EQ(avvia, (std::vector<std::string>{"avvia Calcoli", "avvia Grafico", "avvia GuidaAuto", "avvia Sezioni"}));
    // The last creation comes before the first start.
    const auto diario = app.Diario();
    // Both searches run on one copy of the diary, as iterators can be compared only within the
    // same vector.
    const auto ultimaCreazione = std::find(diario.begin(), diario.end(), "crea GraphButton");
    const auto primoAvvio = std::find(diario.begin(), diario.end(), "avvia Calcoli");
    EXPECT_LT(ultimaCreazione, primoAvvio);
    // Four of the five steps have a thread, and each must have found the last object in place when
    // it started.
    EXPECT_EQ(std::count_if(visti_.begin(), visti_.end(),
                            [](const std::string& v) { return v.find("starts after everything") != std::string::npos; }),
              4);
    // The settings were loaded after the tool list (LastTool is held in it).
    EXPECT_LT(std::find(diario.begin(), diario.end(), "crea Attrezzo"),
              std::find(diario.begin(), diario.end(), "carica Impostazioni"));
}

TEST_F(InizializzaTest, AStartWithAnEmptyToolListCreatesEverythingAndStartsNoThread)
{
    TApp app(p_, s_);
    // The registry is empty, so the objects checked below are made by VelkorInizializza itself.
    VelkorInizializza(app, registro_);
    ASSERT_TRUE(app.Strumento);
    ASSERT_TRUE(app.Attrezzo);
    ASSERT_TRUE(app.ZRCommConf);
    ASSERT_TRUE(app.ViewPorta);
    ASSERT_TRUE(app.StatoGen);
    ASSERT_TRUE(app.Log);
    ASSERT_TRUE(app.GraphButton);
    EXPECT_EQ(app.Attrezzo->Count(), 0);
    EXPECT_TRUE(soloPassi(app.Diario(), "avvia ").empty());
    // The zoom widths come from the settings' normal zoom.
    EXPECT_EQ(app.ViewPorta->Zoom_Tractor_Larg.load(), s_.ZoomDimNorm.load());
    EXPECT_EQ(app.ViewPorta->Zoom_Job_Larg.load(), s_.ZoomDimNorm.load());
}

TEST_F(InizializzaTest, ShutDownUploadsBeforeAnyStopSignalsAllBeforeWaitingAndFreesInReverse)
{
    PassoSistema guida = passo("GuidaAuto", PassoCreazione::GuidaAutomaticaGen, OrdineAvvio::GuidaAutomatica);
    // An empty function is enough here: its presence alone produces the "prima dell'arresto"
    // entry, which the steps without one do not get.
    guida.PrimaDellArresto = [](TApp&) {};
    PassoSistema strumenti = passo("ListeAttrezzi", PassoCreazione::ListeAttrezzi);
    strumenti.Salva = [](TApp&) {};
    registro_.Registra(passo("Grafico", PassoCreazione::ThrGraf, OrdineAvvio::Grafico));
    registro_.Registra(std::move(guida));
    registro_.Registra(std::move(strumenti));
    registro_.Registra(passo("Seriali", PassoCreazione::DispositiviSeriali, OrdineAvvio::DispositiviSeriali));
    TApp app(p_, s_);
    VelkorInizializza(app, registro_);
    // Changed after the settings were loaded, so the file can hold this value only if the
    // shut-down saves it.
    s_.OffSetLarg = 1.25;

    std::vector<int> opacita;
    std::vector<std::string> cursore;
    AspettoTermina aspetto;
    aspetto.ImpostaOpacita = [&](int a) { opacita.push_back(a); };
    aspetto.CursoreAttesa = [&](bool on) { cursore.push_back(on ? "hourglass" : "normal"); };
    // The diary still holds the entries of the start; those up to this size are cut off before
    // comparing.
    const std::size_t inizio = app.Diario().size();
    const platform::Tick t0 = clock_.now();
    EXPECT_TRUE(VelkorTermina(app, registro_, aspetto, clock_));
    std::vector<std::string> diario = app.Diario();
    diario.erase(diario.begin(), diario.begin() + static_cast<std::ptrdiff_t>(inizio));

    // Signals and waits follow the start order, while freeing runs backwards through creation:
    // Seriali was created last of the steps and goes first, Strumento goes last. All signals come
    // before the first wait, so the threads can wind down together.
    const std::vector<std::string> atteso{
        "salva ListeAttrezzi", "salva Impostazioni", "prima dell'arresto GuidaAuto",
        "segnala Grafico",     "segnala GuidaAuto",  "segnala Seriali",
        "fermo Grafico",       "fermo GuidaAuto",    "fermo Seriali",
        "libera Seriali",      "libera GuidaAuto",   "libera Grafico",
        "libera ZRCommConf",   "libera ListeAttrezzi", "libera Attrezzo",
        "libera Strumento",
    };
    EXPECT_EQ(diario, atteso);
    // The window fades in four steps of 30, from 190 down to 100.
    EXPECT_EQ(opacita, (std::vector<int>{190, 160, 130, 100}));
    EXPECT_EQ(cursore, (std::vector<std::string>{"hourglass", "normal"}));
    // The whole shut-down takes 1000 ticks of the fake clock.
    EXPECT_EQ(clock_.now() - t0, 1000u);
    EXPECT_FALSE(app.Strumento);
    EXPECT_FALSE(app.ZRCommConf);
    // The window may still repaint: the view port and the bar stay.
    EXPECT_TRUE(app.ViewPorta);
    EXPECT_TRUE(app.GraphButton);
    // The settings of the exit were written.
    IniFile ini;
    ASSERT_TRUE(ini.load(p_.fileImpostazioni()));
    // Read as text to check the three decimals as well: 1.25 is stored as "1.250".
    EXPECT_EQ(ini.readString("GRAPHIC", "OffSetLarg", ""), "1.250");
}

TEST_F(InizializzaTest, NothingIsFreedWhenAThreadDoesNotEnd)
{
    registro_.Registra(passo("Grafico", PassoCreazione::ThrGraf, OrdineAvvio::Grafico));
    registro_.Registra(passo("Ntrip", PassoCreazione::ThreadMountPoint, OrdineAvvio::MountPoint));
    bloccato_ = "Ntrip";
    TApp app(p_, s_);
    VelkorInizializza(app, registro_);
    // The empty appearance has no callbacks set, so the shut-down must work without them.
    EXPECT_FALSE(VelkorTermina(app, registro_, {}, clock_));
    const auto diario = app.Diario();
    // Grafico did stop, yet it is not freed either: a thread still running may use any of the
    // objects.
    EXPECT_EQ(std::count_if(diario.begin(), diario.end(), [](const std::string& v) { return v.rfind("libera", 0) == 0; }),
              0);
    EXPECT_TRUE(app.Strumento);
    EXPECT_NE(std::find(diario.begin(), diario.end(), "non fermo Ntrip"), diario.end());
}

TEST(Trad_LoadVKFunzioni, RegistersTheProgramWideTexts)
{
    Traduzioni t;
    Trad_LoadVKFunzioni(t);
    EXPECT_EQ(t.Trad_Fai("StrCloseApplication?"), "Close application?");
    EXPECT_EQ(t.Trad_Fai("RangeField"), "Range field");
    EXPECT_EQ(t.size(), 29u);  // the 28 of the table and the scrolling notice
}

} // namespace
} // namespace velkor
